// Every window of the address list's menus, used as a person does: opened from the menu with the keyboard,
// typed into, and closed with the mouse, once with the × of the window manager's frame and once with the
// window's own button.
#include "e2e/ProgramDesk.h"

namespace {

struct WindowCase
{
    const char* name;
    QStringList open;     // keys on the address list
    QString title;        // pattern of the window's title
    bool typing;          // whether it opens with a text field to type into
    QPoint field;         // where to click before typing, from the client's top left; null: the focus as it opens
    QPoint ownClose;      // the window's own closing button from the client's top left, or when negative, from its
                          // bottom right (where the button row of a dialog stays whatever its size)
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

QStringList K(const char* keys)
{
    return QString::fromLatin1(keys).split(u' ');
}

class ListWindowTest : public ProgramDesk, public ::testing::WithParamInterface<WindowCase>
{
protected:
    QString Open(const WindowCase& c, const QString& step)
    {
        FocusList();
        EXPECT_TRUE(desk.Keys(c.open));
        return WaitWindow(c.title, QString::fromLatin1(c.name) + u' ' + step);
    }
};

TEST_P(ListWindowTest, TakesTypingAndClosesWithTheMouse)
{
    const WindowCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    QString window = Open(c, QStringLiteral("opened"));
    ASSERT_FALSE(window.isEmpty());

    if (c.typing)
        ExpectTypingArrives(window, c.field, name);

    const QRect client = desk.Geometry(window);
    const QPoint button = c.ownClose.x() < 0 ? client.bottomRight() + c.ownClose : client.topLeft() + c.ownClose;
    ASSERT_TRUE(desk.ClickScreen(button));
    ASSERT_TRUE(WaitGone(c.title, name + QStringLiteral(" closed by its button")));

    window = Open(c, QStringLiteral("opened again"));
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(desk.ClickFrameClose(window));
    WaitGone(c.title, name + QStringLiteral(" closed by the frame"));
}

// The commands that need records (copy, export, delete, list printing and the data maintenance of the options
// menu) are disabled on the fresh, empty address book and are left out.
const WindowCase Cases[] = {
    {"CreateBook", K("alt+f c"), QStringLiteral("^アドレス帳の作成"), true, {}, {-52, -22}},
    {"SwitchBook", K("alt+f o"), QStringLiteral("^アドレス帳の切り替え"), false, {}, {-52, -22}},
    {"GroupNames", K("alt+f g"), QStringLiteral("^グループ名の設定"), true, {}, {-52, -22}},
    {"TextImport", K("alt+f i"), QStringLiteral("^テキストファイルの取り込み"), true, {391, 75}, {-52, -22}},
    {"NameSearch", K("ctrl+s"), QStringLiteral("^名称住所検索"), true, {529, 32}, {899, 333}},
    {"CategorySearch", K("ctrl+c"), QStringLiteral("^カテゴリ検索"), true, {539, 30}, {892, 320}},
    {"NumberSearch", K("alt+s n"), QStringLiteral("^検索 "), true, {}, {-52, -22}},
    {"WordSearch", K("alt+s w"), QStringLiteral("^一覧内のワード検索"), true, {}, {-52, -22}},
    {"NarrowDown", K("alt+v s"), QStringLiteral("^絞り込み"), true, {219, 49}, {-52, -22}},
    {"Duplicates", K("alt+v d"), QStringLiteral("^重複"), false, {}, {-52, -22}},
    {"KeywordItems", K("alt+v k"), QStringLiteral("^キーワード"), true, {}, {-52, -22}},
    {"ProtectedMemoItems", K("alt+v p"), QStringLiteral("^保護メモ"), true, {}, {-52, -22}},
    {"ViewColumns", K("alt+v v"), QStringLiteral("^表示項目"), false, {}, {-52, -22}},
    {"Environment", K("ctrl+e"), QStringLiteral("^環境設定"), false, {}, {-52, -22}},
    {"Backup", K("alt+o b"), QStringLiteral("^バックアップ"), true, {}, {-52, -22}},
    {"Restore", K("alt+o r"), QStringLiteral("^復元"), true, {}, {-52, -22}},
    {"Version", K("alt+h a"), QStringLiteral("^バージョン"), false, {}, {-30, -15}},
};

INSTANTIATE_TEST_SUITE_P(Menus, ListWindowTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The record card for a new record, which the number search of the list opens beneath its own dialog.
TEST_F(ProgramDesk, RecordCardTakesTypingAndClosesWithTheMouse)
{
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
    const QString search = WaitWindow(QStringLiteral("^検索 "), QStringLiteral("number search opened"));
    ASSERT_FALSE(search.isEmpty());
    const QString card = WaitWindow(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card opened"));
    ASSERT_FALSE(card.isEmpty());
    ASSERT_TRUE(desk.ClickScreen(desk.Geometry(search).bottomRight() - QPoint(52, 22)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled")));

    ExpectTypingArrives(card, {132, 370}, QStringLiteral("record card name"));
    ASSERT_TRUE(desk.ClickFrameClose(card));
    // What was typed is not kept: "いいえ" of the question about the data being entered.
    const QString question = WaitWindow(QStringLiteral("^Tovarel$"), QStringLiteral("record card asks"));
    ASSERT_FALSE(question.isEmpty());
    ASSERT_TRUE(desk.ClickScreen(desk.Geometry(question).bottomRight() - QPoint(137, 15)));
    WaitGone(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card closed by the frame"));
}

} // namespace
