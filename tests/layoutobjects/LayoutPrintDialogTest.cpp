// The print wizard against a scripted address list and a real "Adrs.DB": the record list by range and
// filter, the stored settings fitted at show, the range spinners and edits, flap texts, sheet count, offset
// labels, the printable-area warning, copies and the page restored after a preview, and the messages.
#include "core/MainSettings.h"
#include "core/UpDownEdit.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"
#include "support/AdrsTableFixture.h"
#include "support/DrawingFixture.h"
#include "support/FakeListRows.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the print wizard over ten records of a test table, with its settings in a temporary folder.
// Store writes settings, Show builds a wizard and shows it, and Stored reads back what the wizard
// saved. Settings, selected rows and printers therefore have to be in place before Show, since the
// wizard loads and fits them when it is shown. The rules for the record list, sheet count, offsets
// and printable area are also checked in tables, as free functions. DataRootFolder and the printer
// list are shared by the whole process, so the fixture sets them anew for each test.
const QString NoData = QStringLiteral("印刷するデータがありません  ");

template <class W> W* Child(QWidget* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class LayoutPrintDialogTest : public ::testing::Test
{
protected:
    // The mark of row i is i % 3: rows 1, 4 and 7 hold 1, and rows 2, 5 and 8 hold 2. The expected
    // lists and counts rest on this, for instance 7 records left when mark 2 is excluded.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedRoot = DataRootFolder;
        DataRootFolder = m_dir.path() + u'/';
        // The list is one shared instance, so printers set by an earlier test are cleared here.
        TPrinterList::Instance().SetPrinters({});
        // Ten records; their PrintTarget 0, 1, 2, 0, 1, 2, ...
        for (int i = 0; i < 10; ++i)
            m_rows.recNos.append(m_table.add({{"PrintTarget", i % 3}}));
    }
    void TearDown() override { DataRootFolder = m_savedRoot; }

    // Each paper kind has a section of its own, so settings stored for kind 0 are not those of
    // kind 2.
    void Store(std::initializer_list<std::pair<const char*, int>> values, int kind = 0)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : values)
            ini.WriteInteger(LayoutPrintSection(kind), QString::fromLatin1(key), value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Opens the file anew at each call, so it sees what a wizard has just written. The result -99
    // means that the key is missing.
    int Stored(const char* key, int kind = 0)
    {
        return TMemIniFile(DataRootFolder + MainSettingsFileName)
            .ReadInteger(LayoutPrintSection(kind), QString::fromLatin1(key), -99);
    }
    // A wizard set up as the address window does, shown.
    std::unique_ptr<TLayoutPrintDialog> Show(bool select = true, int kind = 0, int faces = 1,
                                             bool restore = false)
    {
        auto dialog =
            std::make_unique<TLayoutPrintDialog>(nullptr, &m_rows, TablePrintTargetReader(m_table.adrs()));
        // These are set before show(), which reads the stored settings and builds the record list
        // from them. Without the restore flag the stored page and copies are left aside.
        dialog->SetRecordSelection(select);
        dialog->SetPaperKind(kind);
        dialog->SetFacesPerSheet(faces);
        dialog->RestorePage = restore;
        dialog->show();
        return dialog;
    }
    // Looks for a line edit without Child, which would record a failure for a name that belongs to
    // a label.
    QString Text(QWidget* dialog, const char* name)
    {
        if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name)))
            return edit->text();
        return Child<QLabel>(dialog, name)->text();
    }

    QTemporaryDir m_dir;
    QString m_savedRoot;
    AdrsTableFixture m_table;
    FakeListRows m_rows;
};

TEST_F(LayoutPrintDialogTest, RecordListByRangeAndFilter)
{
    m_rows.selected = {1, 2, 5};
    const TPrintTargetReader reader = TablePrintTargetReader(m_table.adrs());
    const auto& r = m_rows.recNos;
    struct Case
    {
        const char* what;
        int kind, filter, start, end;
        TDataList expected;
    };
    // Filter 1 keeps mark 1 and filter 2 drops mark 2. A range counts rows from 1: 3 to 6 are rows
    // 2 to 5 by index, with marks 2, 0, 1, 2, which leaves r[3] and r[4]. Kind 0 takes the first
    // selected row and no filter.
    const Case cases[] = {
        {"shown record, filter ignored", 0, 2, 1, 10, {r[1]}},
        {"selected rows", 1, 0, 1, 10, {r[1], r[2], r[5]}},
        {"selected, print only", 1, 1, 1, 10, {r[1]}},
        {"range 3..6 without excluded", 2, 2, 3, 6, {r[3], r[4]}},
        {"all, print only", 3, 1, 1, 10, {r[1], r[4], r[7]}},
        {"empty range", 2, 0, 5, 4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildPrintList(m_rows, reader, c.kind, c.filter, c.start, c.end), c.expected) << c.what;

    // No selected row: nothing, never a record of -1.
    m_rows.selected.clear();
    EXPECT_TRUE(BuildPrintList(m_rows, reader, 0, 0, 1, 10).empty());
    // A row whose record is gone is dropped by a filter; it never takes the previous row's mark.
    m_rows.recNos[3] = 999;
    // Ten rows less the three with mark 2 and less row 3, whose record cannot be read, make six.
    EXPECT_EQ(BuildPrintList(m_rows, reader, 3, 2, 1, 10).size(), 6u);
    // Without a filter the mark is not needed, so the row whose record is gone stays in the list.
    EXPECT_EQ(BuildPrintList(m_rows, reader, 3, 0, 1, 10).size(), 10u);
}

TEST_F(LayoutPrintDialogTest, StoredSettingsAreFittedAtShow)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, int>> stored;
        int range, filter;
        const char *start, *end;
        int count;
    };
    m_rows.selected = {2}; // PrintTarget 2
    // A start above the end pulls the end up: 5 and 3 become 5 and 5. An end of 40 becomes 10, so
    // 4 to 10 are seven records. An unknown range turns into 0, and range 0 clears the filter,
    // which is why the selected record counts although its mark is 2.
    const Case cases[] = {
        {"range 0 resets the exclude filter", {{"Range", 0}, {"Limit", 2}}, 0, 0, "1", "10", 1},
        {"start 5 above end 3", {{"Range", 2}, {"StartRange", 5}, {"EndRange", 3}}, 2, 0, "5", "5", 1},
        {"end above the count", {{"Range", 2}, {"StartRange", 4}, {"EndRange", 40}}, 2, 0, "4", "10", 7},
        {"unknown range reads 0", {{"Range", 9}, {"Limit", 1}}, 0, 0, "1", "10", 1},
        {"all rows, excluded left out", {{"Range", 3}, {"Limit", 2}}, 3, 2, "1", "10", 7},
    };
    for (const Case& c : cases) {
        // Removes the keys of the case before; a leftover "Limit" or "EndRange" would change the
        // next result.
        QFile::remove(DataRootFolder + MainSettingsFileName);
        Store(c.stored);
        auto dialog = Show();
        EXPECT_EQ(dialog->RangeKind, c.range) << c.what;
        EXPECT_EQ(dialog->PrintFilter, c.filter) << c.what;
        EXPECT_EQ(Text(dialog.get(), "edStartRange"), QString::fromLatin1(c.start)) << c.what;
        EXPECT_EQ(Text(dialog.get(), "edEndRange"), QString::fromLatin1(c.end)) << c.what;
        EXPECT_EQ(int(dialog->RecNos.size()), c.count) << c.what;
        EXPECT_EQ(Text(dialog.get(), "lblDataCount"), QStringLiteral("%1 件").arg(c.count)) << c.what;
        // The range edits are open for the row range alone, kind 2.
        EXPECT_EQ(Child<QWidget>(dialog.get(), "edStartRange")->isEnabled(), c.range == 2) << c.what;
    }
}

TEST_F(LayoutPrintDialogTest, EmptyListStopsOnPageOne)
{
    MessageRecorder messages;
    // One answer for each of the two buttons below; the recorder takes the place of the message
    // box, so a click does not wait for a user.
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    auto dialog = Show(true, 0, 4);
    ASSERT_TRUE(dialog->RecNos.empty()); // range 0, nothing selected
    // Next and preview both leave page one, so each has to test the list by itself and keep the
    // wizard open.
    for (const char* name : {"btnNext", "btnPreview1"}) {
        Child<QPushButton>(dialog.get(), name)->click();
        EXPECT_EQ(messages.last().text, NoData) << name;
        EXPECT_EQ(dialog->CurrentPageIndex(), 0);
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(LayoutPrintDialogTest, RangeSpinnersAndEdits)
{
    // Both ends start at 7, so moving one past the other shows that the other follows.
    Store({{"Range", 2}, {"StartRange", 7}, {"EndRange", 7}});
    auto dialog = Show();
    auto range = [&] { return std::make_pair(dialog->StartRange, dialog->EndRange); };
    // The first argument picks the start or the end, the second the direction. Raising the start
    // from 7 to 8 takes the end with it.
    dialog->StepRange(true, true);
    EXPECT_EQ(range(), std::make_pair(8, 8));
    EXPECT_EQ(Text(dialog.get(), "edEndRange"), QStringLiteral("8"));
    EXPECT_EQ(dialog->RecNos.size(), 1u);
    dialog->StepRange(false, false); // both 8: the start comes down too
    EXPECT_EQ(range(), std::make_pair(7, 7));

    struct Case
    {
        bool start;
        const char* text;
        int delta;
        std::pair<int, int> expected;
    };
    // The cases build on one another: the expected range of one is the starting point of the next,
    // so their order matters. After {2, 2}, a step of 10 on the end gives 12, cut to 10, and a
    // step of -10 on the start gives -8, raised to 1.
    const Case cases[] = {
        {true, "abc", 0, {7, 7}},  // not a number: the value comes back
        {true, "-3", 0, {7, 7}},   // negative too
        {true, "0", 0, {1, 7}},    // at or below 0 becomes 1
        {false, "50", 0, {1, 10}}, // above the count becomes the count
        {true, "12", 0, {10, 10}}, // the end is pulled along
        {false, "2", 0, {2, 2}},   // the start is pulled along
        {false, "", 10, {2, 10}},  // Page Up, clamped
        {true, "", -10, {1, 10}},  // Page Down, to 1
    };
    for (const Case& c : cases) {
        // A delta of 0 means that the typed text is taken; any other delta moves the present
        // value, so the edit is left as it is.
        if (c.delta == 0)
            Child<QLineEdit>(dialog.get(), c.start ? "edStartRange" : "edEndRange")->setText(c.text);
        dialog->TakeRangeEdit(c.start, c.delta);
        EXPECT_EQ(range(), c.expected) << c.text << " " << c.delta;
        // The edit must show the value in force and not the text typed, also where the start was
        // only pulled along.
        EXPECT_EQ(Text(dialog.get(), "edStartRange"), QString::number(c.expected.first));
    }
    dialog->StepRange(true, false); // start 1: nothing
    dialog->TakeRangeEdit(false, 0);
    EXPECT_EQ(range(), std::make_pair(1, 10));
    // Takes the end from 10 to 1, so that both are 1 for the step after it.
    dialog->TakeRangeEdit(false, -9);
    dialog->StepRange(false, false); // both 1: nothing
    EXPECT_EQ(range(), std::make_pair(1, 1));
}

TEST_F(LayoutPrintDialogTest, FlapTextsFallBackSilently)
{
    MessageRecorder messages;
    auto dialog = Show(false, 1);
    auto* flap = Child<TUpDownEdit>(dialog.get(), "edFlap");
    struct Case
    {
        const char* text;
        int position;
        const char* shown;
    };
    // A position is in tenths of a millimetre: "12.34" gives 123 and is shown as "12.3". The next
    // three texts are no numbers and keep the 123, so the first case has to run first. "99" is cut
    // to the largest value, 500, and "0.04" comes down to 0.
    const Case cases[] = {{"12.34", 123, "12.3"}, {"1.2.3", 123, "12.3"}, {"12a", 123, "12.3"},
                          {"", 123, "12.3"},      {"99", 500, "50.0"},    {"0.04", 0, "0.0"}};
    for (const Case& c : cases) {
        flap->setFocus();
        flap->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.text));
        // Return makes the edit take its text; setText alone does not count as finished input.
        QTest::keyClick(flap, Qt::Key_Return);
        EXPECT_EQ(dialog->GetFlapLength(), c.position) << c.text;
        EXPECT_EQ(flap->findChild<QLineEdit*>()->text(), QString::fromLatin1(c.shown)) << c.text;
    }
    // Text that cannot be used is replaced without a message.
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(LayoutPrintDialogTest, SheetCountsAndOffsetLabels)
{
    struct SheetCase
    {
        int records;
        bool select;
        int faces, start, prints, copies, sheets;
    };
    // In the first case 3 records with 2 prints are 6 pieces; starting at face 6 skips 5, so 11
    // faces need 2 sheets of 10, and 2 copies make 4. With 0 faces each piece has a sheet to
    // itself. Without record selection the records do not count: 5 prints from face 3 take 7
    // faces, 2 sheets of 4.
    const SheetCase sheets[] = {{3, true, 10, 6, 2, 2, 4}, {3, true, 0, 1, 1, 2, 6}, {3, false, 0, 1, 1, 2, 2},
                                {0, false, 4, 3, 5, 1, 2}, {10, true, 4, 1, 1, 1, 3}};
    for (const SheetCase& c : sheets)
        EXPECT_EQ(PrintSheetCount(c.records, c.select, c.faces, c.start, c.prints, c.copies), c.sheets)
            << c.records << " " << c.faces << " " << c.start;

    struct OffsetCase
    {
        int position;
        const char *vertical, *horizontal, *distance;
    };
    // Position 500 means no offset, and a step is a tenth of a millimetre: 487 is 13 steps below
    // it, 1.3 mm up or left. At 500 itself the labels read up and left too.
    const OffsetCase offsets[] = {{500, "上：", "左：", "0.0 mm"},
                                  {487, "上：", "左：", "1.3 mm"},
                                  {513, "下：", "右：", "1.3 mm"},
                                  {0, "上：", "左：", "50.0 mm"}};
    for (const OffsetCase& c : offsets) {
        EXPECT_EQ(OffsetDirectionText(true, c.position), QString::fromUtf8(c.vertical));
        EXPECT_EQ(OffsetDirectionText(false, c.position), QString::fromUtf8(c.horizontal));
        EXPECT_EQ(OffsetDistanceText(c.position), QString::fromUtf8(c.distance));
    }

    // The wizard itself: 10 faces, 3 records, 2 prints, start 6, 2 copies.
    m_rows.selected = {0, 1, 2};
    // The same numbers as the first sheet case, now read from the file. The restore flag in Show
    // is needed for the stored copies to count.
    Store({{"Range", 1}, {"LabelStart", 6}, {"LabelCount", 2}, {"Copy", 2}, {"OffsetY", 487}});
    TScopedPrinter printer(600);
    auto dialog = Show(true, 0, 10, true);
    EXPECT_EQ(Text(dialog.get(), "lblSheetCount"), QStringLiteral("4 枚"));
    EXPECT_EQ(Text(dialog.get(), "lblVertDir"), QStringLiteral("上："));
    EXPECT_EQ(Text(dialog.get(), "lblVertValue"), QStringLiteral("1.3 mm"));
    // The horizontal offset was not stored and reads 0; the vertical one is 487 - 500 = -13.
    EXPECT_EQ(dialog->GetOffset(), QPoint(0, -13));
}

TEST_F(LayoutPrintDialogTest, PrintableAreaWarning)
{
    const QRect printable(50, 50, 4860, 6914); // 600 dpi A4 with 50 pixels kept on each side
    struct Case
    {
        TRect bounds;
        QPoint positions;
        int flap;
        bool leaves;
    };
    // The numbers work out with bounds at 96 to the inch: a left edge of 10 is 62.5 pixels at 600
    // dpi, inside the 50 kept free, and 4 is 25. A position of 480 moves the content 2 mm, about
    // 47 pixels, to the left. A bottom of 1100 is 6875 pixels, above the area's end at 6964, and a
    // flap of 150, or 15 mm, adds about 354 and passes it.
    const Case cases[] = {
        {{10, 10, 300, 500}, {500, 500}, 0, false},
        {{4, 10, 300, 500}, {500, 500}, 0, true},   // 25 pixels from the edge
        {{10, 10, 300, 500}, {480, 500}, 0, true},  // 2 mm to the left
        {{10, 10, 300, 1100}, {500, 500}, 0, false},
        {{10, 10, 300, 1100}, {500, 500}, 150, true}, // the flap pushes it off the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentLeavesPrintable(c.bounds, c.positions, c.flap, 600, 600, printable), c.leaves)
            << c.bounds.left << " " << c.positions.x() << " " << c.flap;

    TScopedPrinter printer(600, {50, 50});
    auto dialog = Show(false, 1);
    // The bounds are given after the wizard is shown, and the notice follows later changes as
    // well: this is the content of the last two cases, and typing a flap of 15 mm turns the first
    // of them into the second.
    dialog->SetContentBounds({10, 10, 300, 1100});
    EXPECT_FALSE(dialog->WarningShown());
    auto* flap = Child<TUpDownEdit>(dialog.get(), "edFlap");
    flap->setFocus();
    flap->findChild<QLineEdit*>()->setText(QStringLiteral("15"));
    QTest::keyClick(flap, Qt::Key_Return);
    EXPECT_TRUE(dialog->WarningShown());
}

// Weighs one record a step; the record crowded prints a text too small. Counts the checks alive.
class TStepCheck : public TCrowdCheck
{
public:
    // The count goes up here and down in the destructor, which lets a test see whether the wizard
    // has let go of a check it no longer needs. The counter is held by reference and has to
    // outlive the check.
    TStepCheck(TDataList recNos, qint32 crowded, int& alive) : m_recNos(std::move(recNos)), m_crowded(crowded), m_alive(alive)
    {
        ++m_alive;
    }
    ~TStepCheck() override { --m_alive; }
    // Leaves the time allowed unused and weighs exactly one record, so ten records take ten steps
    // however fast the machine is. The guard keeps the index inside the list when a step comes
    // after the end.
    bool Step(std::chrono::milliseconds) override
    {
        if (!Finished())
            m_found = m_recNos[m_done++] == m_crowded;
        return Finished();
    }
    // A crowded record ends the weighing at once, and an empty list is finished from the start.
    bool Finished() const override { return m_found || m_done >= m_recNos.size(); }
    bool Found() const override { return m_found; }
    size_t Done() const override { return m_done; }
    size_t Total() const override { return m_recNos.size(); }

private:
    TDataList m_recNos;
    qint32 m_crowded;
    int& m_alive;
    size_t m_done = 0;
    bool m_found = false;
};

// A notice of its own says that a text may print too small when one of the chosen records would print a text
// below its readable size, the last one too: the wizard weighs every record it has chosen, a step at a time
// from the event loop, and shows how far it has come meanwhile; the printable-area notice keeps to content
// outside the printable area.
TEST_F(LayoutPrintDialogTest, NoticeWeighsEveryChosenRecord)
{
    TScopedPrinter printer(600);
    Store({{"Range", 3}});
    // The crowded record is the last of the list, so it is found only if the nine before it are
    // weighed as well.
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded);
        std::vector<TDataList> asked;
        // Declared before the dialog, so it is destroyed after it and the check's destructor still
        // has a counter to lower.
        int alive = 0;
        // Built by hand and not by Show, because CrowdCheck has to be in place before show().
        auto dialog =
            std::make_unique<TLayoutPrintDialog>(nullptr, &m_rows, TablePrintTargetReader(m_table.adrs()));
        dialog->SetRecordSelection(true);
        dialog->CrowdCheck = [&](const TDataList& recNos) {
            asked.push_back(recNos);
            return std::make_unique<TStepCheck>(recNos, crowded ? recNos.back() : -1, alive);
        };
        dialog->show();
        ASSERT_FALSE(asked.empty());
        // Loading the settings may ask for more than one check; the last one asked for must be for
        // the list now chosen.
        EXPECT_EQ(asked.back(), dialog->RecNos);
        EXPECT_EQ(dialog->RecNos.size(), 10u);
        EXPECT_EQ(alive, 1) << "a check left over from the settings' loading";
        ASSERT_TRUE(dialog->Checking());
        const auto* progress = Child<QLabel>(dialog.get(), "lblSmallTextCheck");
        EXPECT_TRUE(progress->isVisible());
        // Straight after show() the progress already reads 1 of 10, before the loop below lets
        // events run.
        EXPECT_EQ(progress->text(), SmallTextCheckText.arg(1).arg(10));
        EXPECT_FALSE(dialog->SmallTextShown());
        // The weighing goes on only while events are processed. Twenty rounds leave room for the
        // ten steps, and the limit keeps the test from hanging if the weighing does not end.
        for (int i = 0; i < 20 && dialog->Checking(); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(dialog->Checking());
        // A finished check is destroyed at once and not kept until the wizard closes.
        EXPECT_EQ(alive, 0);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(dialog->SmallTextShown(), crowded);
        EXPECT_EQ(dialog->Crowded(), crowded);
        EXPECT_FALSE(dialog->WarningShown());
        const auto* notice = Child<QLabel>(dialog.get(), "lblSmallText");
        EXPECT_EQ(notice->text(), SmallTextNotice);
        EXPECT_EQ(Child<QLabel>(dialog.get(), "lblWarning")->text(), PrintAreaNotice);

        // A narrower choice is weighed afresh.
        Child<QRadioButton>(dialog.get(), "rbDataRange2")->click();
        // The new choice starts a new check and takes down the notice of the old one until there
        // is an answer.
        EXPECT_TRUE(dialog->Checking());
        EXPECT_FALSE(dialog->SmallTextShown());
        EXPECT_EQ(asked.back(), dialog->RecNos);
    }
}

// A print asked for while the records are weighed waits for the answer, through the window system: with no
// crowded record the print question follows; with one the notice shows and the print waits to be asked for
// again. Cancelling in the middle ends the weighing.
TEST_F(LayoutPrintDialogTest, PrintWaitsForTheWeighing)
{
    TScopedPrinter printer(600);
    // Page 1 holds the print button; it opens there because RestorePage is set below.
    Store({{"Range", 3}, {"Page", 1}});
    const QString question = QStringLiteral("宛名レイアウトを印刷します  \r\nよろしいですか？");
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded);
        MessageRecorder messages;
        int alive = 0;
        auto dialog =
            std::make_unique<TLayoutPrintDialog>(nullptr, &m_rows, TablePrintTargetReader(m_table.adrs()));
        dialog->SetRecordSelection(true);
        dialog->RestorePage = true;
        dialog->CrowdCheck = [&](const TDataList& recNos) {
            return std::make_unique<TStepCheck>(recNos, crowded ? recNos.back() : -1, alive);
        };
        dialog->show();
        // The clicks go through the window, so it has to be on the screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_EQ(dialog->CurrentPageIndex(), 1);
        ASSERT_TRUE(dialog->Checking());
        auto* print = Child<QPushButton>(dialog.get(), "btnPrint");
        WindowInput::ClickThroughWindow(print);
        // The click is remembered and not refused: no question yet, but the progress text gains
        // the ending that speaks of the print.
        EXPECT_EQ(messages.count(), 0) << "asked before the weighing ended";
        EXPECT_TRUE(Child<QLabel>(dialog.get(), "lblSmallTextCheck")->text().endsWith(SmallTextCheckPrintText));
        // Given before the loop, because with no crowded record the question comes up inside it,
        // as soon as the weighing ends.
        messages.answer(MsgSeam::IdYes);
        for (int i = 0; i < 20 && dialog->Checking(); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(dialog->Checking());
        EXPECT_EQ(dialog->SmallTextShown(), crowded);
        if (crowded) {
            EXPECT_EQ(messages.count(), 0);
            EXPECT_TRUE(dialog->isVisible());
            // The waiting print was dropped when the notice came up, so it takes a second click to
            // reach the question.
            WindowInput::ClickThroughWindow(print);
        }
        // Both ways lead to one question: the first click must not bring up a second one.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, question);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->Crowded(), crowded);
    }

    int alive = 0;
    auto dialog = std::make_unique<TLayoutPrintDialog>(nullptr, &m_rows, TablePrintTargetReader(m_table.adrs()));
    dialog->SetRecordSelection(true);
    dialog->RestorePage = true;
    dialog->CrowdCheck = [&](const TDataList& recNos) { return std::make_unique<TStepCheck>(recNos, -1, alive); };
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(dialog->Checking());
    WindowInput::ClickThroughWindow(Child<QPushButton>(dialog.get(), "btnCancel2"));
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->Checking());
    // Cancel destroys the check although its ten records are not yet weighed.
    EXPECT_EQ(alive, 0);
}

TEST_F(LayoutPrintDialogTest, CopiesAndPageRestoredAfterAPreview)
{
    m_rows.selected = {0};
    TScopedPrinter printer(600);
    struct Case
    {
        const char* what;
        int faces;
        int printerCopies;
    };
    // A multi-face sheet keeps the printer's copies; one piece per page hands them to the printer.
    const Case cases[] = {{"multi-face", 4, 1}, {"single", 1, 3}};
    for (const Case& c : cases) {
        // The file keeps these values after the loop, so the wizard opened later without the
        // restore flag shows that it passes over them.
        Store({{"Page", 1}, {"Copy", 3}});
        auto dialog = Show(true, 0, c.faces, true);
        EXPECT_EQ(dialog->CurrentPageIndex(), 1) << c.what;
        EXPECT_EQ(dialog->GetCopies(), 3) << c.what;
        EXPECT_EQ(printer.Printer()->Copies(), c.printerCopies) << c.what;
        EXPECT_EQ(dialog->RecNos.size(), 1u) << c.what; // rebuilt at show
    }
    // Without the restore byte the wizard starts on page 1 with one copy.
    auto fresh = Show(true, 0, 4, false);
    EXPECT_EQ(fresh->CurrentPageIndex(), 0);
    EXPECT_EQ(fresh->GetCopies(), 1);

    // On page 2 print and preview do not test the list; print asks first.
    m_rows.selected.clear();
    MessageRecorder messages;
    // No leaves the wizard open, Yes on the second click accepts it. The preview needs no answer,
    // which the count of 2 at the end confirms.
    messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    auto restored = Show(true, 0, 4, true);
    // The list is tested when page one is left; a wizard opened on the second page does not pass
    // there, so an empty list does not stop it.
    ASSERT_TRUE(restored->RecNos.empty());
    Child<QPushButton>(restored.get(), "btnPrint")->click();
    EXPECT_TRUE(restored->isVisible());
    EXPECT_EQ(messages.last().text, QStringLiteral("宛名レイアウトを印刷します  \r\nよろしいですか？"));
    Child<QPushButton>(restored.get(), "btnPrint")->click();
    EXPECT_EQ(restored->result(), QDialog::Accepted);
    EXPECT_FALSE(restored->PreviewRequested);
    auto preview = Show(true, 0, 4, true);
    Child<QPushButton>(preview.get(), "btnPreview2")->click();
    EXPECT_TRUE(preview->PreviewRequested);
    EXPECT_EQ(preview->result(), QDialog::Accepted);
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(LayoutPrintDialogTest, SettingsSavedOnlyThroughPrintOrPreview)
{
    m_rows.selected = {0, 4};
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes);
    auto dialog = Show(true, 2, 12);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ラベル印刷"));
    Child<QRadioButton>(dialog.get(), "rbDataRange1")->click();
    Child<QRadioButton>(dialog.get(), "rbDataLimit1")->click();
    // Rows 0 and 4 are selected with marks 0 and 1, so print only leaves row 4.
    EXPECT_EQ(dialog->RecNos, (TDataList{m_rows.recNos[4]}));
    Child<QPushButton>(dialog.get(), "btnCancel1")->click();
    // Still missing after Cancel, although the range was changed on the page.
    EXPECT_EQ(Stored("Range", 2), -99);

    dialog = Show(true, 2, 12);
    Child<QRadioButton>(dialog.get(), "rbDataRange1")->click();
    Child<QPushButton>(dialog.get(), "btnNext")->click();
    EXPECT_EQ(dialog->CurrentPageIndex(), 1);
    Child<QPushButton>(dialog.get(), "btnPrint")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("ラベルレイアウトを印刷します  \r\nよろしいですか？"));
    // The values go to the section of kind 2; the last check below shows that the section of kind
    // 0 is untouched.
    EXPECT_EQ(Stored("Range", 2), 1);
    EXPECT_EQ(Stored("Page", 2), 1);
    EXPECT_EQ(Stored("LabelStart", 2), 1);
    EXPECT_EQ(Stored("Flap", 2), -99); // envelopes only
    EXPECT_EQ(Stored("Range", 0), -99);
}

// "設定" opens the program's printer set-up, which lists the program's own printers, the virtual PDF one
// among them; its choice fills the panels and marks the printer changed.
TEST_F(LayoutPrintDialogTest, PrinterSetupListsTheProgramsPrinters)
{
    QTemporaryDir pdf;
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("Recorder"), 600, 600));
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdf.path(), true));
    TPrinterList::Instance().SetPrinters(std::move(printers));
    // The copies differ between the printers, 2 and 3, so the wizard's number later tells whose
    // was read.
    TPrinterList::Instance().At(0)->SetCopies(2);
    TPrinterList::Instance().At(1)->SetCopies(3);
    m_rows.selected = {0};
    Store({{"Page", 1}, {"Copy", 2}});
    auto dialog = Show(true, 0, 1, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_EQ(dialog->CurrentPageIndex(), 1);
    EXPECT_EQ(Text(dialog.get(), "pnlPrinter"), QStringLiteral("Recorder"));

    // The handler clicks through the window, so the driver is to wait until the dialog has a
    // window and is exposed.
    const auto exposed = [](QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); };
    QStringList listed;
    ModalDriver driver;
    // Registered before the button is clicked, since the set-up dialog is modal and the handler is
    // what closes it.
    driver.on(
        QStringLiteral("PrinterSetupDialog"),
        [&](QWidget* w) {
            auto* printer = w->findChild<QComboBox*>(QStringLiteral("cbxPrinter"));
            for (int i = 0; i < printer->count(); ++i)
                listed << printer->itemText(i);
            printer->setCurrentIndex(printer->findText(VirtualPdfPrinterName));
            WindowInput::ClickThroughWindow(w->findChild<QRadioButton*>(QStringLiteral("rbLandscape")));
            WindowInput::ClickThroughWindow(w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        },
        exposed);
    WindowInput::ClickThroughWindow(Child<QPushButton>(dialog.get(), "bbtnPrinters"));
    // The handler counts as done before the modal dialog has wound up, so the wait is for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.handled() == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Recorder"), VirtualPdfPrinterName}));
    EXPECT_EQ(Text(dialog.get(), "pnlPrinter"), VirtualPdfPrinterName);
    // The landscape button clicked in the set-up has to reach the wizard's panel along with the
    // printer's name.
    EXPECT_EQ(Text(dialog.get(), "pnlOrientation"), QStringLiteral("横"));
    EXPECT_TRUE(dialog->PrinterChanged);
    // The chosen printer's copies come into the wizard.
    EXPECT_EQ(dialog->GetCopies(), 3);

    // Cancel changes nothing.
    dialog->PrinterChanged = false;
    driver.on(
        QStringLiteral("PrinterSetupDialog"),
        [](QWidget* w) {
            WindowInput::ClickThroughWindow(
                w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
        },
        exposed);
    WindowInput::ClickThroughWindow(Child<QPushButton>(dialog.get(), "bbtnPrinters"));
    // The driver counts on over both runs, so the second one is reached at 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.handled() == 2 && !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(dialog->PrinterChanged);
    // Cancel keeps the printer chosen in the first run and does not go back to the one before it.
    EXPECT_EQ(TPrinterList::Instance().Current()->Name(), VirtualPdfPrinterName);
    // The printer list outlives the test while the PDF printer's folder is removed with it, so the
    // printers are taken out here.
    TPrinterList::Instance().SetPrinters({});
}

} // namespace
