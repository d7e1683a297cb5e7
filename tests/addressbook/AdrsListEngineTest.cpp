// Address list engine over real tables: orders, group filter, narrowing, duplicate view, selection,
// notifications, senders and the cell texts.
#include "addressbook/AdrsListEngine.h"
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "support/AdrsTableFixture.h"
#include "support/AnsiText.h"
#include "support/FakeAdrsRow.h"
#include "support/HolderProcess.h"
#include "support/MessageRecorder.h"
#include "support/NarrowDownItems.h"
#include "support/TableFaults.h"

#include <QFile>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// Helper mode of this executable: deletes rows of a table and ends. Environment: ADRS_DELETE_PATH (the
// table file), ADRS_DELETE_RECNOS (RecNo values separated by ","). Prints "deleted".
const int g_deleteHelper = [] {
    // This runs while the program's globals are initialised, before main, so a helper process
    // reaches no test. Without the variable it returns at once and the tests run normally.
    const QByteArray path = qgetenv("ADRS_DELETE_PATH");
    if (path.isEmpty())
        return 0;
    Table t;
    t.setTableName(QString::fromLocal8Bit(path));
    t.open();
    // Numbers that are not in the table are passed over.
    for (const QByteArray& recNo : qgetenv("ADRS_DELETE_RECNOS").split(','))
        if (t.findKey({recNo.toInt()}))
            t.deleteRecord();
    t.close();
    // The flush is needed because _Exit does not write out buffered output, and the parent waits
    // for this word.
    std::cout << "deleted" << std::endl;
    // Ends the process without running destructors or tests, which is why the table is closed by
    // hand above.
    std::_Exit(0);
}();

std::vector<qint32> Shown(const TAdrsListEngine& engine)
{
    return engine.RecNoList();
}

// Counts the notifications by kind, so that a test can check both that one came and that no extra
// one did.
struct CountingObserver : TAdrsListObserver
{
    int refreshData = 0, afterEdit = 0, afterDelete = 0, dataRange = 0;
    void RefreshData() override { ++refreshData; }
    void RefreshDataAfterEdit() override { ++afterEdit; }
    void RefreshDataAfterDelete() override { ++afterDelete; }
    void UpdateDataRange() override { ++dataRange; }
};

// Stands in for the main window and the card. The counts start at -1, a value no report can give,
// so a zero in a test proves that the engine reported it.
struct RecordingHost : TAdrsListHost
{
    int selected = -1, shown = -1;
    bool actions = true;
    // One flag answers both questions: a card that exists here also walks the list.
    bool card = false;
    qint32 cardRecNo = -1;
    int navigationUpdates = 0;
    qint32 cardSender = -1;
    void ShowCounts(int s, int n) override { selected = s, shown = n; }
    void EnableRecordActions(bool on) override { actions = on; }
    bool CardExists() const override { return card; }
    bool CardWalksList() const override { return card; }
    qint32 CardLoadedRecNo() const override { return cardRecNo; }
    void CardUpdateNavigation() override { ++navigationUpdates; }
    void CardSetRecordSender(qint32 s) override { cardSender = s; }
};

} // namespace

// Sort type 7 orders by NameKana and 2 by Tel. Going down is the exact mirror of going up, ties
// included: by Tel, up gives r4 (empty), r2 and r3 (equal, so by RecNo), r1, and down gives r1,
// r3, r2, r4.
TEST(AdrsListEngine, SortOrdersBothWaysWithRecNoTies)
{
    AdrsTableFixture db;
    // NameKana compares without regard to ASCII case, so "a" and "A" tie and RecNo breaks the tie.
    const qint32 r1 = db.add({{"NameKana", QByteArray("B")}, {"Tel", QByteArray("0300000002")}});
    const qint32 r2 = db.add({{"NameKana", QByteArray("A")}, {"Tel", QByteArray("0300000001")}});
    const qint32 r3 = db.add({{"NameKana", QByteArray("B")}, {"Tel", QByteArray("0300000001")}});
    const qint32 r4 = db.add({{"NameKana", QByteArray("a")}});
    struct Case
    {
        int sortType;
        bool ascending;
        std::vector<qint32> expected;
    } cases[] = {
        {0, true, {r1, r2, r3, r4}},  {0, false, {r4, r3, r2, r1}}, {7, true, {r2, r4, r1, r3}},
        {7, false, {r3, r1, r4, r2}}, {2, true, {r4, r2, r3, r1}},  {2, false, {r1, r3, r2, r4}},
    };
    TAdrsListEngine engine(db.adrs());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sort " << c.sortType << (c.ascending ? " up" : " down"));
        // The view state takes effect with the RefreshList that follows, which reads the rows
        // again.
        engine.SetViewState(0, c.sortType, c.ascending);
        engine.RefreshList(true, true, false);
        EXPECT_EQ(Shown(engine), c.expected);
    }
}

TEST(AdrsListEngine, GroupChoiceAndUserChoices)
{
    AdrsTableFixture db;
    const qint32 g0 = db.add({{"Group", 0}});
    const qint32 g2 = db.add({{"Group", 2}});
    const qint32 g1 = db.add({{"Group", 1}});
    const qint32 g2b = db.add({{"Group", 2}});
    TAdrsListEngine engine(db.adrs());
    // Choice 0 shows all groups; a higher choice shows the group numbered one less, so 1 is group
    // 0 and 3 is group 2. Choice 11 asks for group 10, which has no rows.
    struct Case
    {
        int viewGroup;
        std::vector<qint32> expected;
    } cases[] = {{0, {g0, g2, g1, g2b}}, {1, {g0}}, {2, {g1}}, {3, {g2, g2b}}, {11, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewGroup);
        engine.SetViewState(c.viewGroup, 0, true);
        engine.RefreshList(true, true, false);
        EXPECT_EQ(Shown(engine), c.expected);
    }

    // Choosing a group keeps the current record selected and tells the designers.
    CountingObserver designers;
    engine.AddObserver(&designers);
    engine.SetViewState(0, 0, true);
    engine.RefreshList(true, true, false);
    // g2b stands at index 3 in the full list. After the choice it is the second of two rows, so
    // the current index has to follow the record to 1.
    engine.SetCurrentIndex(engine.IndexOfRecNo(g2b));
    engine.ChooseGroup(3);
    EXPECT_EQ(Shown(engine), (std::vector<qint32>{g2, g2b}));
    EXPECT_EQ(engine.CurrentIndex(), 1);
    EXPECT_EQ(engine.GetFirstSelectedIndex(), 1);
    EXPECT_GE(designers.refreshData, 1);
    // Remembers the count, because choosing the group already in effect must not notify again.
    const int before = designers.refreshData;
    engine.ChooseGroup(3); // the same group: nothing
    EXPECT_EQ(designers.refreshData, before);

    // Both rows left have an empty NameKana, so RecNo alone orders them and flipping the direction
    // swaps them.
    engine.ChooseSortType(7);
    EXPECT_TRUE(engine.SortDir());
    engine.FlipSortDir();
    EXPECT_FALSE(engine.SortDir());
    EXPECT_EQ(Shown(engine), (std::vector<qint32>{g2b, g2}));
}

TEST(AdrsListEngine, NarrowingAndOrWithProtectedNumber)
{
    AdrsTableFixture db;
    // Items 32, 1 and 10 of the condition below test Note, Tel and MyNumber. The row named all
    // meets the three of them, noNumber and damaged fail on the number, otherTel on the telephone,
    // and none on everything.
    auto add = [&](const char* note, const char* tel, const AnsiString& myNumber) {
        return db.add({{"Note", A(note)}, {"Tel", QByteArray(tel)}, {"MyNumber", myNumber}});
    };
    const AnsiString number = EncryptFieldText("123456789012", FieldCipherKey);
    const qint32 all = add("取引先です", "0312345678", number);
    const qint32 noNumber = add("取引先", "0398765432", {});
    const qint32 otherTel = add("取引先", "0612345678", number);
    const qint32 damaged = add("取引先", "0311111111", "ZZ-not-a-cipher");
    const qint32 none = add("", "", {});

    TAdrsListEngine engine(db.adrs());
    TNarrowDownCondition cond;
    cond.items = {TextItem(32, A("取引"), TNarrowDownItem::Contains),
                  TextItem(1, "03", TNarrowDownItem::BeginsWith),
                  TextItem(10, "3456", TNarrowDownItem::Contains)};
    // The number takes part when no administrator password is set or administrator mode is on.
    // While it is hidden its condition holds for no row, so AND shows nothing, whereas OR still
    // finds the four rows through their notes. Suspending the search shows all five.
    struct Case
    {
        const char* name;
        bool andFlag;
        bool passwordSet;
        bool adminMode;
        bool disabled;
        std::vector<qint32> expected;
    } cases[] = {
        {"AND, no administrator password", true, false, false, false, {all}},
        {"AND, administrator mode", true, true, true, false, {all}},
        {"AND, protected number hidden", true, true, false, false, {}},
        {"OR, protected number hidden", false, true, false, false, {all, noNumber, otherTel, damaged}},
        {"OR, administrator mode", false, true, true, false, {all, noNumber, otherTel, damaged}},
        {"suspended", true, true, false, true, {all, noNumber, otherTel, damaged, none}},
    };
    // One engine serves all the cases, so each case sets every switch again before the reload.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cond.andFlag = c.andFlag;
        engine.SetNarrowCondition(cond);
        engine.CellContext().AdminPasswordSet = c.passwordSet;
        engine.CellContext().AdminMode = c.adminMode;
        engine.SetDisableSearch(c.disabled);
        engine.RefreshList(true, true, false);
        EXPECT_EQ(Shown(engine), c.expected);
    }

    // Only the number item, over a damaged cipher text: the row fails, the load goes on.
    cond.items = {TextItem(10, "", TNarrowDownItem::NotUsed)};
    engine.SetNarrowCondition(cond);
    engine.SetDisableSearch(false);
    engine.CellContext().AdminPasswordSet = false;
    engine.RefreshList(true, true, false);
    // A number that cannot be deciphered counts as not used, so the damaged row appears beside the
    // two that have no number.
    EXPECT_EQ(Shown(engine), (std::vector<qint32>{noNumber, damaged, none}));
}

TEST(AdrsListEngine, DuplicateRunsWithAndWithoutGroup)
{
    // The three t rows share one number and the two s rows another, u has a number of its own, and
    // e1 and e2 have none. Equal empty numbers do not make a duplicate, so neither e row is
    // expected in a duplicate view.
    AdrsTableFixture db;
    const qint32 t1 = db.add({{"Tel", QByteArray("0311112222")}, {"Group", 1}});
    const qint32 u = db.add({{"Tel", QByteArray("0399999999")}, {"Group", 1}});
    const qint32 t2 = db.add({{"Tel", QByteArray("0311112222")}, {"Group", 2}});
    const qint32 e1 = db.add({{"Group", 1}});
    const qint32 e2 = db.add({{"Group", 1}});
    const qint32 t3 = db.add({{"Tel", QByteArray("0311112222")}, {"Group", 1}});
    const qint32 s1 = db.add({{"Tel", QByteArray("0200000000")}, {"Group", 2}});
    const qint32 s2 = db.add({{"Tel", QByteArray("0200000000")}, {"Group", 2}});
    (void)u, (void)e1, (void)e2;

    TAdrsListEngine engine(db.adrs());
    // Item 1 compares Tel; 0 means that there is no second item.
    engine.SetDuplicateItems(1, 0);
    // The s rows come first although they were added last, since 0200000000 sorts before
    // 0311112222. The group filter is applied before partners are sought: t2 is alone in group 2
    // and drops out there.
    struct Case
    {
        int viewGroup;
        std::vector<qint32> expected;
    } cases[] = {
        {0, {s1, s2, t1, t2, t3}}, // runs in key order, each in registration order
        {2, {t1, t3}},             // group 1 only: t2 is in group 2
        {3, {s1, s2}},             // group 2: t2 has no partner there
        {1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewGroup);
        engine.SetViewState(c.viewGroup, 7, false); // the sort has no say in the duplicate view
        engine.RefreshList(true, true, false);
        EXPECT_EQ(Shown(engine), c.expected);
    }

    // Suspended: the normal list.
    engine.SetViewState(0, 0, true);
    // The switch that suspends narrowing suspends the duplicate view as well, so all eight rows
    // return in registration order.
    engine.SetDisableSearch(true);
    engine.RefreshList(true, true, false);
    EXPECT_EQ(engine.GetRecordCount(), 8);
    EXPECT_EQ(engine.NarrowPanelState(), TNarrowPanelState::DuplicatesSuspended);
}

TEST(AdrsListEngine, DuplicateViewOnAddressAndName)
{
    AdrsTableFixture db;
    // Splits the address over two fields so that the same joined address can be built in different
    // ways.
    auto add = [&](const char* tdfkn, const char* adrs1, const char* name) {
        return db.add({{"Tdfkn", A(tdfkn)}, {"Adrs1", A(adrs1)}, {"NameKanji", A(name)}});
    };
    const qint32 a = add("東京都", "千代田区", "佐藤");
    const qint32 b = add("東京都", "千代田区", "鈴木");
    const qint32 c = add("", "東京都千代田区", "佐藤"); // the joined address is what counts
    const qint32 d = add("", "", "鈴木");               // empty address, name alone is enough
    const qint32 e = add("", "", "鈴木");
    (void)b;
    TAdrsListEngine engine(db.adrs());
    // Items 2 and 4 compare address and name together, so b finds no partner: it shares its
    // address with a and c, but not its name.
    engine.SetDuplicateItems(2, 4);
    engine.RefreshList(true, true, false);
    // The keys run in order of address first, and an empty address sorts before any text, so d and
    // e precede a and c.
    EXPECT_EQ(Shown(engine), (std::vector<qint32>{d, e, a, c}));
    EXPECT_EQ(engine.NarrowPanelState(), TNarrowPanelState::Duplicates);
}

TEST(AdrsListEngine, DuplicateKeysCompareWholeAndByByte)
{
    struct Row
    {
        QByteArray key1, key2;
    };
    // In the first case all three pairs join to "ABC" but differ as pairs, so no run is found. In
    // the last, key A with 1 holds rows 2, 4 and 6, the double-byte key holds 1 and 3, and row 5
    // is alone because its second key is 2.
    struct Case
    {
        const char* name;
        bool twoKeys;
        std::vector<Row> rows; // RecNo is the position + 1
        std::vector<qint32> expected;
    } cases[] = {
        {"where one key ends and the next begins counts", true, {{"AB", "C"}, {"A", "BC"}, {"ABC", ""}}, {}},
        {"the second key is ignored with one item", false, {{"A", "x"}, {"A", "y"}}, {1, 2}},
        {"rows without keys take no part", true, {{"", ""}, {"", ""}, {"", "Z"}, {"", "Z"}}, {3, 4}},
        // Double-byte characters order after ASCII, as unsigned bytes.
        {"runs in byte order, each in the order added",
         true,
         {{"\x88\x9f", "1"}, {"A", "1"}, {"\x88\x9f", "1"}, {"A", "1"}, {"A", "2"}, {"A", "1"}},
         {2, 4, 6, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys are made anew for each case, as the constructor fixes whether the second key
        // counts.
        TDupliKeys keys(c.twoKeys);
        for (size_t i = 0; i < c.rows.size(); ++i)
            keys.Add(qint32(i + 1), c.rows[i].key1, c.rows[i].key2);
        EXPECT_EQ(DuplicateRuns(keys), c.expected);
    }

    // Many rows: every run found whole, whatever their hashes.
    TDupliKeys keys;
    std::vector<qint32> expected;
    // 20000 rows share 9973 keys: the first 54 keys get three rows and the others two, so no row
    // is without a partner. Adding 100000 gives each key six digits, which makes byte order equal
    // to number order.
    for (int i = 0; i < 20000; ++i)
        keys.Add(i + 1, QByteArray::number(i % 9973 + 100000));
    // Builds the expected list key by key, with the rows of a key in the order they were added: 1,
    // 9974, 19947, then 2, 9975 and so on.
    for (int k = 0; k < 9973; ++k)
        for (int i = k; i < 20000; i += 9973)
            expected.push_back(i + 1);
    EXPECT_EQ(DuplicateRuns(keys), expected);
}

TEST(AdrsListEngine, SelectionAccessorsAndClamping)
{
    AdrsTableFixture db;
    TAdrsListEngine engine(db.adrs());
    RecordingHost host;
    CountingObserver others;
    engine.SetHost(&host);
    engine.AddObserver(&others);

    // Empty book.
    engine.RefreshList(true, true, false);
    EXPECT_EQ(engine.GetRecordCount(), 0);
    // A load that finds nothing still reports to the host: both counts are zero and the record
    // actions are switched off.
    EXPECT_EQ(host.selected, 0);
    EXPECT_EQ(host.shown, 0);
    EXPECT_FALSE(host.actions);
    EXPECT_EQ(others.dataRange, 1); // told that the list is empty
    // With no rows there is nothing to clamp to, so the call selects nothing.
    engine.SelectIndex(3, true, true);
    EXPECT_EQ(engine.GetSelectedCount(), 0);
    // An empty list is at both ends at once.
    EXPECT_TRUE(engine.IsAtFirst());
    EXPECT_TRUE(engine.IsAtLast());

    for (int i = 0; i < 10; ++i)
        db.add({{"Group", 0}});
    engine.RefreshList(true, true, false);
    EXPECT_TRUE(host.actions);
    EXPECT_EQ(host.shown, 10);

    // An index outside the list is clamped to the nearest row: -5 becomes 0, and 10 and 1000
    // become 9. Focus and selection move together.
    struct Case
    {
        int index;
        int expected;
    } cases[] = {{-5, 0}, {4, 4}, {10, 9}, {1000, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        engine.SelectIndex(c.index, true, false);
        EXPECT_EQ(engine.GetSelectedCount(), 1);
        EXPECT_EQ(engine.GetFirstSelectedIndex(), c.expected);
        EXPECT_EQ(engine.GetFocusedIndex(), c.expected);
    }
    // Passing false keeps row 9 from the last case, so rows 2 and 9 are now selected and the host
    // hears of two.
    engine.SelectIndex(2, false, false);
    EXPECT_EQ(engine.GetFirstSelectedIndex(), 2);
    EXPECT_EQ(engine.GetLastSelectedIndex(), 9);
    EXPECT_EQ(host.selected, 2);

    // Lookups do not clamp as SelectIndex does: a place outside the list, or a RecNo that is not
    // shown, gives -1.
    EXPECT_EQ(engine.GetRecNo(-1), -1);
    EXPECT_EQ(engine.GetRecNo(10), -1);
    EXPECT_EQ(engine.IndexOfRecNo(-3), -1);
    EXPECT_EQ(engine.IndexOfRecNo(engine.GetRecNo(7)), 7);
    EXPECT_FALSE(engine.IsSelected(-1));
    EXPECT_FALSE(engine.IsSelected(10));

    // Selecting rows did not set a current record, so it is still -1 here, and an index past the
    // end leaves it so.
    engine.SetCurrentIndex(10); // out of range: unchanged
    EXPECT_EQ(engine.CurrentIndex(), -1);
    TAdrsDataRec rec;
    ASSERT_TRUE(engine.ReadLastRecord(rec));
    EXPECT_EQ(rec.RecNo, engine.GetRecNo(9));
    EXPECT_TRUE(engine.IsAtLast());
    // At the last row the move fails and the current record stays, which is why the prior one is
    // found at 8.
    EXPECT_FALSE(engine.ReadNextRecord(rec));
    ASSERT_TRUE(engine.ReadPriorRecord(rec));
    EXPECT_EQ(engine.CurrentIndex(), 8);
    // Reading by a move also selects the row alone, replacing rows 2 and 9.
    EXPECT_EQ(engine.GetSelectedCount(), 1);
    EXPECT_EQ(engine.GetFirstSelectedIndex(), 8);
    ASSERT_TRUE(engine.ReadFirstRecord(rec));
    EXPECT_FALSE(engine.ReadPriorRecord(rec));

    // A reload keeps the current record where it went.
    engine.SetViewState(0, 0, false);
    // The record read first was at index 0; in descending order the same record is at 9. The
    // reload does not select it again.
    engine.RefreshList(false, true, false);
    EXPECT_EQ(engine.CurrentIndex(), 9);
    EXPECT_EQ(engine.GetSelectedCount(), 0);
}

TEST(AdrsListEngine, RangeReportsMirrorTheNewState)
{
    AdrsTableFixture db;
    for (int i = 0; i < 8; ++i)
        db.add({{"Group", 0}});
    TAdrsListEngine engine(db.adrs());
    CountingObserver copy;
    engine.AddObserver(&copy);
    engine.RefreshList(true, true, false);

    // Both ends count, so 1 to 6 is six rows.
    engine.RangeSelectionChanged(1, 6, true);
    EXPECT_EQ(engine.GetSelectedCount(), 6);
    // Deselecting a range clears it: copy, batch edit and export must not act on those rows.
    engine.RangeSelectionChanged(5, 2, false);
    // The range was given backwards; 5 to 2 still clears rows 2, 3, 4 and 5, which leaves 1 and 6.
    EXPECT_EQ(engine.GetSelectedCount(), 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(engine.IsSelected(i), i == 1 || i == 6) << i;

    // A drag adds to what is selected.
    engine.SelectRange(3, 4, 4);
    EXPECT_EQ(engine.GetSelectedCount(), 4);
    // The third argument of SelectRange names the row that takes the focus.
    EXPECT_EQ(engine.GetFocusedIndex(), 4);
    const int ranges = copy.dataRange;
    engine.AllSelectionCleared();
    EXPECT_EQ(engine.GetSelectedCount(), 0);
    EXPECT_EQ(copy.dataRange, ranges); // nothing selected: nothing to tell

    // A change of selection by the user forgets where the word search would have continued; -1
    // makes it start afresh.
    engine.SetNextWordIndex(5);
    engine.ItemSelectionChanged(2, true);
    EXPECT_EQ(engine.NextWordIndex(), -1);
}

TEST(AdrsListEngine, RefreshTailRunsWhenTheLoadFails)
{
    AdrsTableFixture db;
    db.add({{"Group", 0}});
    TAdrsListEngine engine(db.adrs());
    RecordingHost host;
    CountingObserver copy;
    engine.SetHost(&host);
    engine.AddObserver(&copy);
    engine.RefreshList(true, true, false);
    // The counts must be non-zero first, or the zeros after the failed load would prove nothing.
    ASSERT_EQ(host.shown, 1);
    ASSERT_TRUE(host.actions);

    // Renaming the file makes the next load fail on opening the table.
    ASSERT_TRUE(QFile::rename(db.folder() + "Adrs.DB", db.folder() + "Adrs.moved"));
    // The exception reaches the caller, but the work at the end of a refresh is done first: the
    // list is emptied, the host gets its counts with the actions off, and the observers are told
    // once.
    EXPECT_THROW(engine.RefreshList(false, true, false), TableMissingError);
    EXPECT_EQ(engine.GetRecordCount(), 0);
    EXPECT_EQ(host.shown, 0);
    EXPECT_FALSE(host.actions);
    EXPECT_EQ(copy.dataRange, 1);
    EXPECT_EQ(engine.GetSelectedCount(), 0);
}

// The panel state follows from the narrowing condition and the suspend switch, without loading the
// list. Text and colour are then derived from the state alone.
TEST(AdrsListEngine, NarrowPanel)
{
    AdrsTableFixture db;
    TAdrsListEngine engine(db.adrs());
    EXPECT_EQ(engine.NarrowPanelState(), TNarrowPanelState::None);
    EXPECT_EQ(NarrowPanelText(TNarrowPanelState::None), QString());
    TNarrowDownCondition cond;
    cond.items = {TextItem(0, "A", TNarrowDownItem::BeginsWith)};
    engine.SetNarrowCondition(cond);
    EXPECT_EQ(engine.NarrowPanelState(), TNarrowPanelState::Narrowing);
    EXPECT_EQ(NarrowPanelText(engine.NarrowPanelState()), QStringLiteral("絞り込み中"));
    // Suspending keeps the condition, so the panel shows a suspended narrowing and not None.
    engine.SetDisableSearch(true);
    EXPECT_EQ(engine.NarrowPanelState(), TNarrowPanelState::NarrowingSuspended);
    EXPECT_EQ(NarrowPanelColor(engine.NarrowPanelState()), QColor(143, 191, 143));
}

TEST(AdrsListEngine, NotificationsAndCard)
{
    AdrsTableFixture db;
    const qint32 r1 = db.add({{"Group", 0}});
    const qint32 r2 = db.add({{"Group", 0}});
    TAdrsListEngine engine(db.adrs());
    RecordingHost host;
    host.card = true;
    // The card has the second record loaded, so the refresh makes that row current in place of
    // none, and the card updates its navigation once.
    host.cardRecNo = r2;
    CountingObserver designer;
    engine.SetHost(&host);
    engine.AddObserver(&designer);
    engine.RefreshList(true, true, false);
    EXPECT_EQ(engine.CurrentIndex(), 1); // the card's record
    EXPECT_EQ(host.navigationUpdates, 1);

    // The second, identical call leaves the first selected row as it was, so the total stays at
    // one.
    engine.SelectIndex(0, true, false);
    engine.SelectIndex(0, true, false);
    EXPECT_EQ(designer.refreshData, 1); // only when the first selected row changes
    // One call gives one notification, however many records it names. These calls report a change
    // and delete nothing themselves, so r2 can still be read further down.
    engine.NotifyRecordsEdited({r1});
    engine.NotifyRecordsDeleted({r1, r2});
    EXPECT_EQ(designer.afterEdit, 1);
    EXPECT_EQ(designer.afterDelete, 1);

    // The card's current row takes the new sender too.
    ASSERT_TRUE(engine.SetRecordSender(r2, 7));
    EXPECT_EQ(host.cardSender, 7);
    TAdrsDataRec rec;
    // Reads the record again, to show that the new sender was stored and not merely passed to the
    // card.
    ASSERT_TRUE(engine.ReadAddressRecord(r2, rec));
    EXPECT_EQ(rec.Sender, 7);
    // No record has this number, so nothing is changed and the call returns false.
    EXPECT_FALSE(engine.SetRecordSender(999, 1));
}

TEST(AdrsListEngine, SenderList)
{
    AdrsTableFixture db;
    Table& sender = db.sender();
    sender.open();
    // Added in the order 5, 2 and with blanks around one title: the list must come out by RecNo
    // and with the titles trimmed.
    AdrsTableFixture::add(sender, {{"RecNo", 5}, {"Title", A("  本社 ")}});
    AdrsTableFixture::add(sender, {{"RecNo", 2}, {"Title", A("支店")}});
    sender.close();

    // Lends the engine the sender table and counts the calls, so the test can check that the
    // engine gives the table back as often as it takes it.
    struct Source : TSenderTableSource
    {
        Table* table = nullptr;
        int opens = 0, closes = 0;
        Table* OpenSender() override
        {
            ++opens;
            table->open();
            return table;
        }
        void CloseSender() override
        {
            ++closes;
            table->close();
        }
    } source;
    source.table = &sender;
    TAdrsListEngine engine(db.adrs());
    engine.SetSenderSource(&source);
    engine.LoadSenderList();
    ASSERT_EQ(engine.GetSenderCount(), 2);
    EXPECT_EQ(engine.GetSenderTitle(0), QStringLiteral("支店"));
    EXPECT_EQ(engine.GetSenderRecNo(0), 2);
    EXPECT_EQ(engine.GetSenderTitle(1), QStringLiteral("本社"));
    // A place outside the list gives an empty title or -1 in place of an error.
    EXPECT_EQ(engine.GetSenderTitle(2), QString());
    EXPECT_EQ(engine.GetSenderRecNo(-1), -1);
    EXPECT_EQ(source.closes, source.opens);
}

TEST(AdrsListEngine, RowTextsAreMadeOnceAndVanishedRowsStayEmpty)
{
    AdrsTableFixture db;
    const qint32 r1 = db.add({{"CorpKanji", A("山田商事")}});
    const qint32 r2 = db.add({{"CorpKanji", A("鈴木工業")}});
    (void)r1;
    TAdrsListEngine engine(db.adrs());
    engine.RefreshList(true, true, false);
    int corp = -1;
    for (int c = 0; c < engine.GetVisibleColumnCount(); ++c)
        if (engine.GetVisibleColumnItem(c) == 14)
            corp = c;
    ASSERT_GE(corp, 0);
    EXPECT_FALSE(engine.HasRowTexts(0));
    // Asking for one cell makes the texts of that row and leaves row 0 untouched.
    EXPECT_EQ(engine.CellText(1, corp), QStringLiteral("鈴木工業"));
    EXPECT_EQ(engine.CellText(1, 0), QStringLiteral("2"));
    EXPECT_TRUE(engine.HasRowTexts(1));
    EXPECT_FALSE(engine.HasRowTexts(0));
    EXPECT_GT(engine.ColumnFitWidth(corp), 0);

    // Another writer deletes a shown row.
    Table other;
    // A second table object on the same file acts as the other writer; the engine is not told of
    // the deletion.
    other.setDatabaseName(db.folder());
    other.setTableName(QStringLiteral("Adrs.DB"));
    other.open();
    ASSERT_TRUE(other.findKey({r2}));
    other.deleteRecord();
    other.close();
    engine.RefreshList(false, false, false); // texts dropped, rows kept
    // Dropping the texts does not read the table again, so the deleted record still has its row.
    // Its texts cannot be made: RowTexts gives a null pointer and the word search an empty
    // optional, without a message.
    EXPECT_EQ(engine.GetRecordCount(), 2);
    EXPECT_EQ(engine.RowTexts(1), nullptr);
    EXPECT_FALSE(engine.WordSearchTexts(1).has_value());
    MessageRecorder messages;
    // Reading the record outright does show a message, so the recorder has to accept one.
    messages.allowUnexpected();
    TAdrsDataRec rec;
    EXPECT_FALSE(engine.ReadRecordAt(1, rec));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, UnreadableRecordText(TRecordRead::Gone));
}

// Rows deleted by another table object or process: the list's walk passes over them, the card's moves
// skip them and reading one of them reloads the list.
TEST(AdrsListEngine, RowsDeletedElsewhereAreSkippedByTheWalkAndTheCard)
{
    // Runs everything twice on fresh tables, since a deletion inside this process and one from
    // outside can become visible in different ways.
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "another process" : "another table object");
        AdrsTableFixture db;
        for (int i = 0; i < 7; ++i)
            db.add({{"Group", 0}});
        const auto deleteElsewhere = [&](const char* recNos) {
            if (otherProcess) {
                QProcess helper;
                // The helper is this same program started with the two variables; its answer
                // arrives once the table has been closed.
                EXPECT_EQ(StartHolder(helper, {{"ADRS_DELETE_PATH", db.folder() + "Adrs.DB"},
                                               {"ADRS_DELETE_RECNOS", QLatin1String(recNos)}}),
                          "deleted");
                // Waits for the process to end before the test goes on.
                EXPECT_TRUE(helper.waitForFinished(20000));
                return;
            }
            Table other;
            other.setDatabaseName(db.folder());
            other.setTableName(QStringLiteral("Adrs.DB"));
            other.open();
            for (const QByteArray& recNo : QByteArray(recNos).split(','))
                if (other.findKey({recNo.toInt()}))
                    other.deleteRecord();
        };

        // The narrowing's number test calls back while the list walks; rows 3 and 4 go meanwhile.
        TAdrsListEngine engine(db.adrs());
        // Makes the deletion happen at the first callback alone; std::exchange sets the flag and
        // returns its former value.
        bool deleted = false;
        engine.CellContext().Decipher = [&](const AnsiString& text) {
            if (!std::exchange(deleted, true))
                deleteElsewhere("3,4");
            return text;
        };
        TNarrowDownCondition cond;
        // The condition asks for an unused number, which all seven rows meet, so a missing row can
        // be missing only because it was deleted.
        cond.items = {TextItem(10, "", TNarrowDownItem::NotUsed)};
        engine.SetNarrowCondition(cond);
        engine.RefreshList(true, true, false);
        EXPECT_EQ(Shown(engine), (std::vector<qint32>{1, 2, 5, 6, 7}));

        // No message is allowed from here on: the moves must step over deleted rows silently.
        MessageRecorder messages;
        TAdrsDataRec rec;
        // Starts at RecNo 2. With 5 deleted, the next record is 6, and its index is 2 because the
        // list now reads 1, 2, 6, 7.
        ASSERT_TRUE(engine.ReadRecordAt(1, rec));
        deleteElsewhere("5");
        ASSERT_TRUE(engine.ReadNextRecord(rec));
        EXPECT_EQ(rec.RecNo, 6);
        EXPECT_EQ(engine.CurrentIndex(), 2);
        deleteElsewhere("2");
        ASSERT_TRUE(engine.ReadPriorRecord(rec));
        EXPECT_EQ(rec.RecNo, 1);
        deleteElsewhere("1");
        ASSERT_TRUE(engine.ReadFirstRecord(rec));
        EXPECT_EQ(rec.RecNo, 6);
        deleteElsewhere("7");
        // Row 7 was the last one after 6, so there is nothing left to move to. All the deleted
        // rows have left the list by now.
        EXPECT_FALSE(engine.ReadNextRecord(rec));
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(Shown(engine), (std::vector<qint32>{6}));

        // Reading a vanished row directly, by its place or by its number, says that it is gone; the list no
        // longer shows it.
        messages.allowUnexpected();
        // The list holds 6 and this new row, one for each of the two ways of reading below.
        db.add({{"Group", 0}});
        engine.RefreshList(false, true, false);
        for (const bool byNumber : {false, true}) {
            const int shown = engine.GetRecordCount();
            ASSERT_GT(shown, 0);
            // The number is noted before the deletion, as the failed read removes the row from the
            // list.
            const qint32 recNo = engine.GetRecNo(0);
            deleteElsewhere(QByteArray::number(recNo).constData());
            EXPECT_FALSE(byNumber ? engine.ReadAddressRecord(recNo, rec) : engine.ReadRecordAt(0, rec));
            EXPECT_EQ(messages.last().text, UnreadableRecordText(TRecordRead::Gone));
            EXPECT_EQ(engine.GetRecordCount(), shown - 1);
        }
        // One message for each of the two failed reads; the reload that follows a read adds none.
        EXPECT_EQ(messages.count(), 2);
    }
}

// A damaged table, whose indexes name records that it lacks: reading such a record says the table is
// damaged and names the repair, and the list is not reloaded over and over.
TEST(AdrsListEngine, RecordOfADamagedTableNamesTheDamageAndTheRepair)
{
    AdrsTableFixture db;
    for (int i = 0; i < 4; ++i)
        db.add({{"Group", 0}});
    TAdrsListEngine engine(db.adrs());
    engine.RefreshList(true, true, false);
    ASSERT_EQ(Shown(engine), (std::vector<qint32>{1, 2, 3, 4}));
    // Takes record 2 out of the table but leaves it in the indexes, so the list still finds its
    // number and the record itself cannot be read.
    LeaveInIndexesOnly(db.folder() + "Adrs.DB", "Adrs", {2});
    // Makes the engine's table object see the file as it was just changed.
    db.adrs().refresh();

    MessageRecorder messages;
    messages.allowUnexpected();
    TAdrsDataRec rec;
    EXPECT_FALSE(engine.ReadRecordAt(1, rec));
    // Makes the first row current, so that the next move lands on the damaged record. Unlike a
    // deleted record it is not skipped: the move fails with a message.
    ASSERT_TRUE(engine.ReadRecordAt(0, rec));
    EXPECT_FALSE(engine.ReadNextRecord(rec));
    EXPECT_FALSE(engine.ReadAddressRecord(2, rec));
    ASSERT_EQ(messages.count(), 3);
    for (const auto& m : messages.messages()) {
        EXPECT_EQ(m.text, UnreadableRecordText(TRecordRead::Damaged));
        EXPECT_TRUE(m.text.contains(QStringLiteral("「インデックス修復」")));
    }
    // The damaged record keeps its row. Reloading would bring its number back from the indexes, so
    // dropping it would achieve nothing.
    EXPECT_EQ(Shown(engine), (std::vector<qint32>{1, 2, 3, 4}));
    // The records behind the damaged one remain readable.
    ASSERT_TRUE(engine.ReadRecordAt(2, rec));
    EXPECT_EQ(rec.RecNo, 3);
}

// Deleting many rows goes in batches with a progress report; rows whose deletion fails are counted and
// stay, the rest go.
TEST(AdrsListEngine, DeletingRowsInBatchesCountsTheFailures)
{
    AdrsTableFixture db;
    Table& t = db.adrs();
    // Two full batches and a remainder of 200, so that the last, shorter batch is covered too.
    const int rows = 2 * TAdrsListEngine::DeleteBatchSize + 200;
    // One transaction surrounds all the inserts and is committed before the deleting starts.
    t.startTransaction();
    for (int i = 0; i < rows; ++i)
        db.add({{"Group", 0}});
    t.commit();
    // Makes the table refuse two deletions: one in the first batch and one near the end of the
    // last.
    RefuseDeleting(db.folder() + "Adrs.DB", {7, rows - 1});
    TAdrsListEngine engine(t);
    engine.RefreshList(true, true, false);
    QList<qint32> all(engine.RecNoList().begin(), engine.RecNoList().end());
    ASSERT_EQ(all.size(), rows);
    all.append(rows + 50); // never there: neither deleted nor failed

    QList<int> progress;
    const TAdrsListEngine::TDeleteResult result =
        engine.DeleteRecords(all, [&progress](int done) { progress.append(done); });
    // The number that was never there counts neither as failed nor as deleted, so the deleted list
    // holds all rows but the two refused.
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.deleted.size(), rows - 2);
    EXPECT_FALSE(result.deleted.contains(7));
    // Progress is reported after each batch and counts the records dealt with, not those deleted:
    // the final figure is rows + 1 because it includes the two failures and the absent number.
    EXPECT_EQ(progress,
              (QList<int>{TAdrsListEngine::DeleteBatchSize, 2 * TAdrsListEngine::DeleteBatchSize, rows + 1}));
    EXPECT_EQ(t.recordCount(), 2);
    // A refused deletion must not leave a batch's transaction open.
    EXPECT_FALSE(t.inTransaction());
}

TEST(AdrsListEngine, ByteCutsKeepDoubleByteCharacters)
{
    AdrsTableFixture db;
    // 111 single bytes then a double-byte character across the record's 112-byte limit.
    const AnsiString corp = AnsiString(111, 'A') + A("社") + "BCDEFG";
    // Confirms the byte lengths the test relies on: 111 single bytes, 2 for the character and 6
    // more.
    ASSERT_EQ(corp.size(), 119);
    const qint32 r = db.add({{"CorpKanji", corp}});
    TAdrsListEngine engine(db.adrs());
    engine.RefreshList(true, true, false);
    TAdrsDataRec rec;
    ASSERT_TRUE(engine.ReadRecordAt(engine.IndexOfRecNo(r), rec));
    // A cut at 112 bytes would keep half of the character, so the text ends before it, at 111.
    EXPECT_EQ(rec.CorpKanji.text(), AnsiString(111, 'A'));
}

TEST(AdrsTableRow, HyphenationAndDecipherWired)
{
    AdrsTableFixture db;
    const qint32 r = db.add({{"Tel", QByteArray("0312345678")},
                             {"MyNumber", EncryptFieldText("123456789012", FieldCipherKey)},
                             {"JointMyNumber1", QByteArray("0Fnot-hex")}});
    // Reads the fields as stored, so the deciphering is tested by itself, without the engine.
    TAdrsTableRow row(db.adrs());
    ASSERT_TRUE(row.FindRecNo(r));
    EXPECT_EQ(AdrsDecipherFunc()(row.FieldBytes("MyNumber")), AnsiString("123456789012"));
    // Text that is not valid cipher text gives an empty result and no exception.
    EXPECT_EQ(AdrsDecipherFunc()(row.FieldBytes("JointMyNumber1")), AnsiString());
    EXPECT_FALSE(row.FindRecNo(r + 1));

    TAdrsListEngine engine(db.adrs());
    engine.RefreshList(true, true, false);
    TAdrsDataRec rec;
    ASSERT_TRUE(engine.ReadRecordAt(0, rec));
    EXPECT_EQ(rec.Tel.text(), AnsiString("0312345678")); // library not loaded: the digits
    // The loaded library serves the whole process, so the plain digits have to be checked before
    // this call.
    ASSERT_EQ(
        LoadHyphenLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR), QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/")),
        0);
    // Hyphens are put in while a record is read, so the record must be read again to get them.
    ASSERT_TRUE(engine.ReadRecordAt(0, rec));
    EXPECT_EQ(rec.Tel.text(), AnsiString("03-1234-5678"));
    // Unloads the library, so that later tests in this process get plain digits again.
    FreeHyphenLibrary();
}

TEST(AddressListCellText, Items)
{
    // A row held in memory, so the cell texts are tested without tables. Blanks, a damaged number
    // and line breaks are put in on purpose, to see which of them survive.
    FakeAdrsRow row;
    row.setValue("Group", 2)
        .set("CustomCode", " C-01 ")
        .set("Tel", "0312345678")
        .setValue("TelDiv", 3)
        .set("PubDate", "200305")
        .set("Pos", "1000001")
        .set("Tdfkn", A("東京都 "))
        .set("Adrs1", A(" 千代田区"))
        .set("Adrs2", A("千代田１－１"))
        .set("MyNumber", EncryptFieldText("123456789012", FieldCipherKey))
        .set("JointMyNumber2", "not hex")
        .set("NameKanji", "@9AD8@6A4B")
        .set("Joint1", "@4F50@85E4@3000")
        .set("Keyword3", A("趣味"))
        .set("Note", "a\r\nb\r\n")
        .set("SymbolMark", A("★"))
        .setValue("SymbolColor", 0x0000FF)
        .setValue("AddDateTime", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
        .setValue("CodeMain", 12)
        .setValue("CodeSub", 3);
    TAdrsCellContext context;
    // Group numbers count from one into this list: group 2 shows the second name.
    context.GroupNames = {QStringLiteral("家族"), QStringLiteral("友人")};
    context.Hyphenate = [](const AnsiString& d) { return d.left(2) + "-" + d.mid(2, 4) + "-" + d.mid(6); };
    context.Decipher = AdrsDecipherFunc();
    // The blanks around the name must be gone from the cell text.
    context.MajorCategoryName = [](int major) { return QStringLiteral(" 製造業%1 ").arg(major); };
    context.MinorCategoryName = [](int major, int minor) {
        return QStringLiteral("小%1-%2").arg(major).arg(minor);
    };
    const auto P = TCellPurpose::Display;
    const auto W = TCellPurpose::WordSearch;
    // Fields combine or change form on the way. Address parts are trimmed and joined, 200305
    // becomes a year and month, and a seven-digit postal code gets its hyphen. In names, "@" with
    // four hexadecimal digits stands for one character, so @9AD8@6A4B gives 高橋. A note loses its
    // closing line break and keeps the inner one.
    struct Case
    {
        int item;
        bool adminProtected;
        TCellPurpose purpose;
        const char* expected;
    } cases[] = {
        {0, false, P, "6"},
        {1, false, P, "友人"},
        {2, false, P, "C-01"},
        {3, false, P, "03-1234-5678"},
        {4, false, P, "代表"},
        {5, false, P, ""},
        {6, false, P, "2003年05月"},
        {9, false, P, "100-0001"},
        {10, false, P, "東京都千代田区千代田１－１"},
        {12, false, P, "会社"},
        {13, false, P, "123456789012"},
        {13, true, P, "************"},
        {13, true, W, ""},
        {30, false, P, ""}, // damaged cipher text: empty
        {19, false, P, "高橋"},
        {24, false, P, "佐藤　"}, // an ideographic space is not trimmed
        {36, false, P, "趣味"},
        {42, false, P, "a\r\nb"},
        {43, false, P, "★,$000000FF"},
        {43, false, W, ""},
        {44, false, P, "2024/01/02 03:04:05"},
        {45, false, P, "2024/01/02"},
        {46, false, P, "03:04:05"},
        {47, false, P, ""},
        {50, false, P, "製造業12"},
        {51, false, P, "小12-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Administrator mode stays off, so setting the password hides the number. The display then
        // shows one asterisk per digit, while the word search gets an empty text, so that a search
        // cannot reveal it.
        context.AdminPasswordSet = c.adminProtected;
        // The row's place is 5, counted from zero, which item 0 shows as 6.
        EXPECT_EQ(AddressListCellText(c.item, row, 5, context, c.purpose), QString::fromUtf8(c.expected));
    }

    // Six digits do not make a full postal code, so they are shown as stored, without a hyphen. An
    // empty date gives an empty text.
    FakeAdrsRow other;
    other.set("Pos", "123456").set("PubDate", "");
    EXPECT_EQ(AddressListCellText(9, other, 0, context), QStringLiteral("123456"));
    EXPECT_EQ(AddressListCellText(6, other, 0, context), QString());

    QString mark;
    QColor color;
    // Takes apart the text that item 43 produces. The colour has red in its lowest byte, so
    // $000000FF is pure red.
    ASSERT_TRUE(SplitSymbolCellText(QString::fromUtf8("★,$000000FF"), mark, color));
    EXPECT_EQ(mark, QStringLiteral("★"));
    EXPECT_EQ(color, QColor(255, 0, 0));
}

TEST(AddressSortTable, KeywordCaptions)
{
    EXPECT_EQ(AddressSortCaption(0, {}), QStringLiteral("登録順"));
    // Type 9 takes the second keyword name and ignores the first. Type 10 belongs to the third
    // keyword; with no names given, its numbered default caption is used.
    EXPECT_EQ(AddressSortCaption(9, {QStringLiteral("a"), QStringLiteral("趣味")}), QStringLiteral("趣味順"));
    EXPECT_EQ(AddressSortCaption(10, {}), QStringLiteral("キーワード３順"));
    // A type beyond the table gives an empty caption.
    EXPECT_EQ(AddressSortCaption(17, {}), QString());
}
