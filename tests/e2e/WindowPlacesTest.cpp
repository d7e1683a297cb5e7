// Windows that keep their place, opened and closed twenty times with the keyboard and the mouse: each comes
// back where it was the first time, frame and all, instead of creeping by its title bar.
#include "e2e/ProgramDesk.h"

namespace {

constexpr int Openings = 20;

class WindowPlaceTest : public ProgramDesk
{
protected:
    // The frame's top left on the screen, from the client area and the window manager's frame extents.
    QPoint FramePlace(const QString& window) const
    {
        const QRect client = desk.Geometry(window);
        const QList<int> extents = desk.FrameExtents(window);
        EXPECT_FALSE(extents.isEmpty()) << "the window manager framed no window";
        return extents.isEmpty() ? client.topLeft() : client.topLeft() - QPoint(extents[0], extents[2]);
    }

    // Opens and closes the window the given number of times; each frame place is compared with the first.
    void ExpectStays(const QString& name, const std::function<QString(int)>& open,
                     const std::function<void(const QString&)>& close, const QString& title,
                     int openings = Openings)
    {
        QPoint first;
        for (int n = 0; n < openings; ++n) {
            const QString window = open(n);
            ASSERT_FALSE(window.isEmpty());
            // The window manager frames the window after mapping it; wait until it has.
            WaitUntil([&] { return !desk.FrameExtents(window).isEmpty(); });
            const QPoint place = FramePlace(window);
            if (n == 0)
                first = place;
            const QPoint off = place - first;
            ASSERT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 2)
                << name.toStdString() << " opening " << n + 1 << " at " << place.x() << ',' << place.y()
                << ", first at " << first.x() << ',' << first.y();
            close(window);
            ASSERT_TRUE(WaitGone(title, name + QStringLiteral(" closed ") + QString::number(n + 1)));
        }
    }
};

TEST_F(WindowPlaceTest, RecordCardComesBackWhereItWas)
{
    const QString card = QStringLiteral("^アドレス帳情報登録");
    ExpectStays(
        QStringLiteral("record card"),
        [&](int n) {
            // The number search opens an empty card beneath its own dialog; Escape cancels the search.
            FocusList();
            EXPECT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
            const QString search = WaitWindow(QStringLiteral("^検索 "),
                                              QStringLiteral("number search ") + QString::number(n + 1));
            const QString window = WaitWindow(card, QStringLiteral("record card ") + QString::number(n + 1));
            if (search.isEmpty() || window.isEmpty())
                return QString();
            desk.Activate(search);
            desk.Keys({QStringLiteral("Escape")});
            WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled"));
            return window;
        },
        [&](const QString& window) {
            desk.Activate(window);
            desk.Keys({QStringLiteral("Escape")});
        },
        card);
}

TEST_F(WindowPlaceTest, NameSearchComesBackWhereItWas)
{
    const QString title = QStringLiteral("^名称住所検索");
    ExpectStays(
        QStringLiteral("name search"),
        [&](int n) {
            FocusList();
            EXPECT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
            return WaitWindow(title, QStringLiteral("name search ") + QString::number(n + 1));
        },
        // Each opening reads the directory: ten keep the case within the suite's time limit.
        [&](const QString& window) { desk.ClickFrameClose(window); }, title, 10);
}

TEST_F(WindowPlaceTest, AddressPrintingComesBackWhereItWas)
{
    const QString title = QStringLiteral("^宛名印刷( — Tovarel)?$");
    ExpectStays(
        QStringLiteral("address printing"),
        [&](int n) {
            // Its start menu is cancelled: the window stays, empty.
            FocusList();
            EXPECT_TRUE(desk.Keys({QStringLiteral("alt+p"), QStringLiteral("a")}));
            const QString menu =
                WaitWindow(QStringLiteral("^宛名印刷　メニュー"),
                           QStringLiteral("address printing menu ") + QString::number(n + 1));
            if (menu.isEmpty())
                return QString();
            desk.Keys({QStringLiteral("Escape")});
            WaitGone(QStringLiteral("^宛名印刷　メニュー"),
                     QStringLiteral("address printing menu cancelled"));
            return WaitWindow(title, QStringLiteral("address printing ") + QString::number(n + 1));
        },
        [&](const QString& window) { desk.ClickFrameClose(window); }, title);
}

} // namespace
