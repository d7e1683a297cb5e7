// Windows that keep their place, opened and closed twenty times with the keyboard and the mouse: each comes
// back where it was the first time, frame and all, instead of creeping by its title bar; places saved on a
// larger screen open wholly on a smaller one.
#include "e2e/ProgramDesk.h"
#include "support/ElidedText.h"

#include <QDir>
#include <QFile>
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

// A control of a shown window, as the program's window map tells it.
struct TMappedControl
{
    QRect whole, inside;
    bool squeezed = false, scrolled = false;
    QString kind, text, tip;
};

// Places saved on a 1920×1080 screen, the program started on an 800×600 one: each window opens wholly on the
// screen, frame and all, with every button, caption and drop-down inside it at the width its text needs, and
// a window of the list's own stays above the list when the list is clicked. The disc drive lies deep in a
// folder with blanks and Japanese in its name, whatever folder the suite runs in: its box shows it elided.
class SmallScreenTest : public ProgramDesk
{
protected:
    QSize ScreenSize() const override { return QSize(800, 600); }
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
        place("CATEGORY SEARCH", 700, 300, 960, 727);
        place("FILE IMPORT", 1100, 300, 0, 0);
        place("LAYOUT", 1215, 380, 690, 680);
        place("LABEL", 1100, 200, 690, 680);
        place("DESIGN", 1200, 350, 760, 700);
        place("LIST PRINT", 575, 324, 0, 0);
    }
    void PrepareEnvironment(QProcessEnvironment& env) override
    {
        env.insert(QStringLiteral("TOVAREL_WINDOW_MAP"), MapFile());
        const QString deep =
            Root() + QStringLiteral("利用者 の フォルダー/ずっと長い名前のプロジェクト置き場 with blanks/");
        ASSERT_TRUE(QDir().mkpath(deep));
        ASSERT_TRUE(QFile::link(QStringLiteral(TOVAREL_E2E_DISC), deep + QStringLiteral("VK318D")));
        env.insert(QStringLiteral("TOVAREL_DRIVES"), deep + QStringLiteral("VK318D"));
    }
    QString MapFile() const { return Root() + QStringLiteral("window-map.txt"); }

    // The screen less what panels keep for themselves.
    QRect WorkArea() const
    {
        const QStringList v =
            desk.Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
                .value_or(QString())
                .section(u'=', 1)
                .split(u',', Qt::SkipEmptyParts);
        return v.size() >= 4 ? QRect(v[0].trimmed().toInt(), v[1].trimmed().toInt(), v[2].trimmed().toInt(),
                                     v[3].trimmed().toInt())
                             : QRect(QPoint(0, 0), ScreenSize());
    }

    // The controls of the mapped window whose client area is the given one; empty while the map does not
    // show it yet.
    QList<TMappedControl> MappedControls(const QRect& client) const
    {
        QFile file(MapFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<TMappedControl> controls;
        bool mine = false, found = false;
        const auto rect = [](const QStringList& f, int at) {
            return QRect(f[at].toInt(), f[at + 1].toInt(), f[at + 2].toInt(), f[at + 3].toInt());
        };
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QStringList f = line.split(u'\t');
            if (f.value(0) == QLatin1String("W") && f.size() >= 5) {
                mine = rect(f, 1) == client;
                found = found || mine;
            } else if (mine && f.value(0) == QLatin1String("C") && f.size() >= 14) {
                controls.append({rect(f, 1), rect(f, 5), f[9] == QLatin1String("1"),
                                 f[10] == QLatin1String("1"), f[11], f[12], f[13]});
            }
        }
        return found ? controls : QList<TMappedControl>{};
    }

    // The window's frame lies in the work area; each of its controls lies wholly in the client area, uncut by
    // its parents (a scrolling part excepted), at least as wide and high as its text needs; a path too long
    // for its box shows elided in the middle, whole in the tooltip.
    void ExpectWhole(const QString& window, const QString& name)
    {
        ASSERT_FALSE(window.isEmpty()) << name.toStdString();
        QRect framed, client;
        QList<TMappedControl> controls;
        WaitUntil([&] {
            framed = desk.FramedGeometry(window);
            client = desk.Geometry(window);
            return !framed.isNull() && !(controls = MappedControls(client)).isEmpty();
        });
        const QRect work = WorkArea();
        EXPECT_TRUE(work.contains(framed)) << name.toStdString() << " at " << framed.x() << ',' << framed.y()
                                           << ' ' << framed.width() << 'x' << framed.height();
        EXPECT_FALSE(controls.isEmpty()) << name.toStdString() << ": not in the window map";
        QStringList faults;
        for (const TMappedControl& c : controls) {
            const QString what = c.kind + QStringLiteral(" \"") + c.text + u'"';
            if (!c.scrolled && (c.inside != c.whole || !client.contains(c.whole)))
                faults << what + QStringLiteral(" cut");
            if (c.squeezed)
                faults << what + QStringLiteral(" narrower than its text");
            if (c.kind.startsWith(QLatin1String("TPath")) && c.text != c.tip &&
                !ElidedInTheMiddle(c.text, c.tip))
                faults << what + QStringLiteral(" elided other than in the middle of its tooltip \"") +
                              c.tip + u'"';
        }
        EXPECT_TRUE(faults.isEmpty())
            << name.toStdString() << ": " << faults.join(QStringLiteral(", ")).toStdString();
    }

    // The settings dialog's drive box: the deep drive's start and end, with its label.
    void ExpectDriveLabelShown(const QString& window)
    {
        bool found = false;
        for (const TMappedControl& c : MappedControls(desk.Geometry(window)))
            if (c.tip.endsWith(QLatin1String("/VK318D [VK318D]"))) {
                found = true;
                EXPECT_TRUE(ElidedInTheMiddle(c.text, c.tip));
                EXPECT_TRUE(c.text.endsWith(QLatin1String("[VK318D]"))) << c.text.toStdString();
            }
        EXPECT_TRUE(found) << "no drive box in the settings dialog";
    }

    // Clicks the window's control that shows the text, found in the window map.
    bool ClickControl(const QString& window, const QString& text)
    {
        for (const TMappedControl& c : MappedControls(desk.Geometry(window)))
            if (c.text == text)
                return desk.ClickScreen(c.inside.center());
        ADD_FAILURE() << "no control \"" << text.toStdString() << "\" in "
                      << desk.Title(window).toStdString();
        return false;
    }

    // The list clicked where the window leaves its rows uncovered: the window stays above it.
    void ExpectAboveTheList(const QString& window, const QString& name)
    {
        const QRect over = desk.FramedGeometry(window), under = desk.Geometry(list);
        QPoint free;
        // Upwards from above the status bar: the rows of the list and their frame, never its toolbar's
        // buttons.
        for (int y = under.bottom() - 30; y > under.top() + 110 && free.isNull(); y -= 10)
            for (int x = under.left() + 4; x < under.right(); x += 10)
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
};

TEST_F(SmallScreenTest, WindowsSavedOnALargerScreenOpenWhollyOnIt)
{
    enum TClose { Escape, FrameClose, Register, Designer };
    const struct
    {
        QString name;
        QString title;
        QStringList keys;
        TClose close;
        bool aboveList;
    } windows[] = {
        {QStringLiteral("address list"), QStringLiteral("^Tovarel - "), {}, FrameClose, false},
        // The number search opens the lookup dialog over an empty record card.
        {QStringLiteral("lookup dialog"),
         QStringLiteral("^検索 "),
         {QStringLiteral("alt+s"), QStringLiteral("n")},
         Escape,
         false},
        // One record registered, for the export and the list printing.
        {QStringLiteral("record card"), QStringLiteral("^アドレス帳情報登録"), {}, Register, true},
        {QStringLiteral("name search"),
         QStringLiteral("^名称住所検索"),
         {QStringLiteral("ctrl+s")},
         FrameClose,
         false},
        {QStringLiteral("category search"),
         QStringLiteral("^カテゴリ検索"),
         {QStringLiteral("ctrl+c")},
         FrameClose,
         false},
        {QStringLiteral("import"),
         QStringLiteral("^テキストファイルの取り込み"),
         {QStringLiteral("alt+f"), QStringLiteral("i")},
         Escape,
         false},
        {QStringLiteral("export"),
         QStringLiteral("^テキストファイルの出力"),
         {QStringLiteral("alt+f"), QStringLiteral("e")},
         Escape,
         false},
        {QStringLiteral("list printing"),
         QStringLiteral("^一覧表の印刷"),
         {QStringLiteral("alt+p"), QStringLiteral("l")},
         FrameClose,
         true},
        {QStringLiteral("backup wizard"),
         QStringLiteral("^バックアップ"),
         {QStringLiteral("alt+o"), QStringLiteral("b")},
         Escape,
         false},
        {QStringLiteral("restore wizard"),
         QStringLiteral("^復元"),
         {QStringLiteral("alt+o"), QStringLiteral("r")},
         Escape,
         false},
        {QStringLiteral("settings dialog"),
         QStringLiteral("^環境設定"),
         {QStringLiteral("ctrl+e")},
         Escape,
         false},
        {QStringLiteral("宛名印刷"),
         QStringLiteral("^宛名印刷( — Tovarel)?$"),
         {QStringLiteral("alt+p"), QStringLiteral("a")},
         Designer,
         true},
        {QStringLiteral("ラベル印刷"),
         QStringLiteral("^ラベル印刷( — Tovarel)?$"),
         {QStringLiteral("alt+p"), QStringLiteral("b")},
         Designer,
         true},
        {QStringLiteral("文面印刷"),
         QStringLiteral("^文面印刷( — Tovarel)?$"),
         {QStringLiteral("alt+p"), QStringLiteral("d")},
         Designer,
         true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name.toStdString());
        if (!w.keys.isEmpty()) {
            FocusList();
            ASSERT_TRUE(desk.Keys(w.keys));
        }
        if (w.close == Designer) {
            // Its start menu is cancelled: the window stays, empty.
            const QString menu = WaitWindow(w.title.section(u'(', 0, 0) + QStringLiteral("　メニュー"),
                                            w.name + QStringLiteral(" menu"));
            ASSERT_FALSE(menu.isEmpty());
            desk.Keys({QStringLiteral("Escape")});
            WaitGone(w.title.section(u'(', 0, 0) + QStringLiteral("　メニュー"),
                     w.name + QStringLiteral(" menu cancelled"));
        }
        const QString window = w.name == QLatin1String("address list") ? list : WaitWindow(w.title, w.name);
        ExpectWhole(window, w.name);
        if (w.name == QLatin1String("settings dialog"))
            ExpectDriveLabelShown(window);
        if (window.isEmpty() || window == list)
            continue;
        if (w.aboveList)
            ExpectAboveTheList(window, w.name);
        switch (w.close) {
        case Escape:
            ASSERT_TRUE(desk.Activate(window));
            desk.Keys({QStringLiteral("Escape")});
            break;
        case Register:
            ASSERT_TRUE(desk.Activate(window));
            ASSERT_TRUE(desk.Click(window, QPoint(132, 370)));
            ASSERT_TRUE(desk.Type(QStringLiteral("Oikawa")));
            ASSERT_TRUE(ClickControl(window, QStringLiteral("登録")));
            break;
        case FrameClose:
        case Designer:
            desk.ClickFrameClose(window);
            break;
        }
        ASSERT_TRUE(WaitGone(w.title, w.name + QStringLiteral(" closed")));
    }
}

} // namespace
