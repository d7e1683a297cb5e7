// The directory searches as a person runs them: conditions chosen with the mouse and the keyboard, the search
// started with its button, the pages turned with theirs. The places are those of each window's first opening
// on the desk's screen.
#include "e2e/ProgramDesk.h"

namespace {

class SearchPathTest : public ProgramDesk
{
protected:
    // A part of a window's picture, once it has stopped changing.
    QImage Part(const QString& window, QRect part)
    {
        QImage last;
        WaitUntil(
            [&] {
                const QImage now = WindowPicture(window).copy(part);
                const bool same = !last.isNull() && now == last;
                last = now;
                return same;
            },
            5000);
        return last;
    }

    bool Click(const QString& window, QPoint at, const char* what)
    {
        const bool done = desk.Click(window, at);
        Shot(QString::fromLatin1(what));
        return done;
    }
};

// In the category search window, from its client's top left.
const QPoint MajorMedical(49, 223);   // 大分類 "医療･福祉"
const QPoint MinorDentist(193, 275);  // 小分類 "歯科"
const QPoint AreaCombo(777, 139);     // 地域
const QPoint CityNone(539, 164);      // the first row of the municipalities: "指定しない"
const QPoint SearchButton(483, 320);
const QPoint PriorButton(586, 320);
const QPoint NextButton(688, 320);
const QRect Results(14, 400, 930, 270);
const QRect PageStatus(700, 697, 240, 18);  // 表示ページ and 検索総件数
const QRect NextPart(645, 310, 86, 20);

TEST_F(SearchPathTest, CategorySearchForDentistsFindsThemAndPagesForwardAndBack)
{
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+c")}));
    const QString window = WaitWindow(QStringLiteral("^カテゴリ検索"), QStringLiteral("category search opened"));
    ASSERT_FALSE(window.isEmpty());
    const QImage noResults = Part(window, Results);
    const QImage noPages = Part(window, PageStatus);
    const QImage nextDisabled = Part(window, NextPart);

    ASSERT_TRUE(Click(window, MajorMedical, "major category"));
    ASSERT_TRUE(Click(window, MinorDentist, "dentists"));
    // 東京都 is the fourth region; 港区 comes after 武蔵野市's page, two rows up.
    ASSERT_TRUE(Click(window, AreaCombo, "area list"));
    ASSERT_TRUE(desk.Keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(Click(window, CityNone, "municipalities"));
    ASSERT_TRUE(desk.Keys(QStringList(6, QStringLiteral("Page_Down")) + QStringList{QStringLiteral("Up"), QStringLiteral("Up")}));
    ASSERT_TRUE(Click(window, SearchButton, "search in Minato"));
    const bool hits = WaitUntil([&] { return Part(window, Results) != noResults && Part(window, PageStatus) != noPages; }, 60000);
    Shot(QStringLiteral("hits in Minato"));
    ASSERT_TRUE(hits) << "the search for dentists in 港区 shows no hits";
    // The towers of 港区 list a dentist on many floors: more than one page.
    const bool more = WaitUntil([&] { return Part(window, NextPart) != nextDisabled; }, 60000);
    ASSERT_TRUE(more) << "the search in 港区 offers no next page";
    const QImage first = Part(window, PageStatus);

    ASSERT_TRUE(Click(window, NextButton, "next page"));
    const bool paged = WaitUntil([&] { return Part(window, PageStatus) != first; }, 60000);
    Shot(QStringLiteral("page two"));
    ASSERT_TRUE(paged) << "次ページ does not turn the page";
    ASSERT_TRUE(Click(window, PriorButton, "prior page"));
    const bool back = WaitUntil([&] { return Part(window, PageStatus) == first; }, 60000);
    Shot(QStringLiteral("page one again"));
    EXPECT_TRUE(back) << "前ページ does not come back to the first page";
}

// In the name and address search window.
const QPoint NameField(529, 32);
const QPoint NameSearchButton(556, 333);
const QRect NameResults(14, 420, 930, 250);
const QRect NamePageStatus(700, 692, 240, 18);

TEST_F(SearchPathTest, NameSearchFindsWhatIsPastedAsTheName)
{
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
    const QString window = WaitWindow(QStringLiteral("^名称住所検索"), QStringLiteral("name search opened"));
    ASSERT_FALSE(window.isEmpty());
    const QImage noResults = Part(window, NameResults);
    const QImage noPages = Part(window, NamePageStatus);

    ASSERT_TRUE(Click(window, NameField, "name field"));
    Paste(QStringLiteral("高田"));
    ASSERT_TRUE(Click(window, NameSearchButton, "search"));
    const bool hits = WaitUntil(
        [&] { return Part(window, NameResults) != noResults && Part(window, NamePageStatus) != noPages; }, 60000);
    Shot(QStringLiteral("hits"));
    EXPECT_TRUE(hits) << "the name search for 高田 shows no hits";
}

} // namespace
