// Windows that keep their place, opened and closed twenty times with the keyboard and the mouse: each comes
// back where it was the first time, frame and all, instead of creeping by its title bar; places saved on a
// larger screen open wholly on a smaller one.
#include "e2e/ProgramDesk.h"

#include <QTest>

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

namespace {

// Places saved on a 1920×1080 screen, the program started on a 1024×768 one: each window opens wholly on the
// screen, frame and all, and a window of the list's own stays above the list when the list is clicked.
class SmallScreenTest : public ProgramDesk
{
protected:
    QSize ScreenSize() const override { return QSize(1024, 768); }
    void PrepareSettings(TMemIniFile& ini) override
    {
        const auto place = [&ini](const char* section, int left, int top, int width, int height) {
            const QString s = QString::fromLatin1(section);
            ini.WriteInteger(s, QStringLiteral("Left"), left);
            ini.WriteInteger(s, QStringLiteral("Top"), top);
            if (width > 0) {
                ini.WriteInteger(s, QStringLiteral("Width"), width);
                ini.WriteInteger(s, QStringLiteral("Height"), height);
            }
        };
        place("ADRS LIST", 480, 254, 960, 572);
        place("DATA INQUIRY", 1500, 700, 0, 0);
        place("NAMEADRS SEARCH", 900, 500, 960, 560);
        place("LAYOUT", 1215, 380, 690, 680);
        place("LABEL", 1100, 200, 690, 680);
        place("DESIGN", 1200, 350, 760, 700);
        place("LIST PRINT", 575, 324, 0, 0);
    }

    void ExpectOnScreen(const QString& window, const QString& name)
    {
        ASSERT_FALSE(window.isEmpty()) << name.toStdString();
        QRect framed;
        WaitUntil([&] { return !(framed = desk.FramedGeometry(window)).isNull(); });
        const QRect screen(QPoint(0, 0), ScreenSize());
        EXPECT_TRUE(screen.contains(framed)) << name.toStdString() << " at " << framed.x() << ','
                                             << framed.y() << ' ' << framed.width() << 'x' << framed.height();
    }

    // The list clicked where the window leaves its rows uncovered: the window stays above it.
    void ExpectAboveTheList(const QString& window, const QString& name)
    {
        const QRect over = desk.FramedGeometry(window), under = desk.Geometry(list);
        QPoint free;
        // Upwards from above the status bar: the rows of the list, never its toolbar's buttons.
        for (int y = under.bottom() - 60; y > under.top() + 120 && free.isNull(); y -= 20)
            for (int x = under.left() + 20; x < under.right(); x += 20)
                if (!over.contains(x, y)) {
                    free = QPoint(x, y);
                    break;
                }
        ASSERT_FALSE(free.isNull()) << name.toStdString() << " covers the whole list";
        ASSERT_TRUE(desk.ClickScreen(free));
        QTest::qWait(500);
        const QStringList stack = desk.Stacking();
        Shot(name + QStringLiteral(" list clicked"));
        EXPECT_GT(stack.indexOf(window), stack.indexOf(list))
            << name.toStdString() << " went behind the list once the list was clicked";
    }

    QString OpenDesigner(const QString& key, const QString& caption)
    {
        FocusList();
        EXPECT_TRUE(desk.Keys({QStringLiteral("alt+p"), key}));
        const QString menu =
            WaitWindow(u'^' + caption + QStringLiteral("　メニュー"), caption + QStringLiteral(" menu"));
        if (menu.isEmpty())
            return QString();
        desk.Keys({QStringLiteral("Escape")});
        WaitGone(u'^' + caption + QStringLiteral("　メニュー"), caption + QStringLiteral(" menu cancelled"));
        return WaitWindow(u'^' + caption + QStringLiteral("( — Tovarel)?$"), caption);
    }
};

TEST_F(SmallScreenTest, WindowsSavedOnALargerScreenOpenWhollyOnIt)
{
    ExpectOnScreen(list, QStringLiteral("address list"));

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
    const QString search = WaitWindow(QStringLiteral("^検索 "), QStringLiteral("number search"));
    const QString card = WaitWindow(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card"));
    ASSERT_FALSE(search.isEmpty());
    desk.Activate(search);
    desk.Keys({QStringLiteral("Escape")});
    WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled"));
    ExpectOnScreen(card, QStringLiteral("record card"));
    ExpectAboveTheList(card, QStringLiteral("record card"));
    // One record registered, for the list printing.
    ASSERT_TRUE(desk.Activate(card));
    ASSERT_TRUE(desk.Click(card, QPoint(132, 370)));
    ASSERT_TRUE(desk.Type(QStringLiteral("Oikawa")));
    ASSERT_TRUE(desk.ClickScreen(desk.Geometry(card).bottomRight() - QPoint(299, 18)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record registered")));

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+p"), QStringLiteral("l")}));
    const QString printing = WaitWindow(QStringLiteral("^一覧表の印刷"), QStringLiteral("list printing"));
    ExpectOnScreen(printing, QStringLiteral("list printing"));
    ExpectAboveTheList(printing, QStringLiteral("list printing"));
    desk.ClickFrameClose(printing);
    WaitGone(QStringLiteral("^一覧表の印刷"), QStringLiteral("list printing closed"));

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
    const QString names = WaitWindow(QStringLiteral("^名称住所検索"), QStringLiteral("name search"));
    ExpectOnScreen(names, QStringLiteral("name search"));
    desk.ClickFrameClose(names);
    WaitGone(QStringLiteral("^名称住所検索"), QStringLiteral("name search closed"));

    const struct
    {
        const char* key;
        QString caption;
    } designers[] = {{"a", QStringLiteral("宛名印刷")},
                     {"b", QStringLiteral("ラベル印刷")},
                     {"d", QStringLiteral("文面印刷")}};
    for (const auto& d : designers) {
        const QString window = OpenDesigner(QString::fromLatin1(d.key), d.caption);
        ExpectOnScreen(window, d.caption);
        if (window.isEmpty())
            continue;
        ExpectAboveTheList(window, d.caption);
        desk.ClickFrameClose(window);
        WaitGone(u'^' + d.caption + QStringLiteral("( — Tovarel)?$"), d.caption + QStringLiteral(" closed"));
    }
}

} // namespace
