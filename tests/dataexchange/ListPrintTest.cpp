// The list-print window: templates at opening, the format and rule pages, printing with its refusals, the
// preview, and the address list's command.
#include "dataexchange/ListPrint.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "dataexchange/ListPrintPreview.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/IniFile.h"
#include "support/DrawingFixture.h"
#include "support/FakeAdrsRow.h"
#include "support/FakeListRows.h"
#include "support/MessageRecorder.h"
#include "support/PdfWords.h"
#include "support/SessionFixture.h"
#include "support/ToolRun.h"
#include "support/WindowInput.h"
#include "support/XvfbShot.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Compared whole with the recorded message, so the spaces before the line break and at the end are
// part of the expected text.
const QString ListConfirm = QStringLiteral("アドレス帳の一覧表を印刷します  \r\nよろしいですか？  ");

// Holds everything one window needs: a temporary data folder, fake rows, a fake cursor and the
// window itself. A test sets its printer and writes its settings first and calls open() after
// that, because the window under test takes its starting layout from the ini file.
class ListPrintTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        // These folders are globals the tested code reads. The two data folders end in a slash
        // because file names are appended to them directly, as settings() does.
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = m_dir.path() + "/root/";
        DataFolder = m_dir.path() + "/data/";
        QDir().mkpath(DataRootFolder);
        QDir().mkpath(DataFolder);
        // The administrator state is global too and outlives a test, so it is cleared both here
        // and in TearDown; some tests set a password or switch the mode on.
        AdminPassword.clear();
        AdminMode = false;
        // Forty records, numbered 100 to 139 and named 名前1 to 名前40. The rows hold only the record
        // numbers, in list order, while the cursor holds the fields under the same numbers.
        // MyNumber is stored encrypted, so seeing its digits in a printout would mean it had been
        // decrypted.
        for (int i = 0; i < 40; ++i) {
            m_rows.recNos.append(100 + i);
            m_cursor.addRow(100 + i, {{"NameKanji", WideToHexText(QStringLiteral("名前%1").arg(i + 1))},
                                      {"MyNumber", EncryptFieldText("1234567890123", FieldCipherKey)}});
        }
    }
    void TearDown() override
    {
        // A test may have deleted or closed its window already; the QPointer is null then and the
        // delete does nothing. The window has to go before the fixture's rows and cursor, which it
        // reaches through pointers.
        delete m_window;
        AdminPassword.clear();
        AdminMode = false;
    }

    // Writes keys to one section of the main settings file. Layout keys are the default; a test
    // that also needs the record selection calls this a second time with ListPrintSection.
    void settings(const QList<std::pair<QString, QString>>& keys,
                  const QString& section = ListPrintLayoutSection)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : keys)
            ini.WriteString(section, key, value);
        // A failing ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_TRUE(ini.UpdateFile());
    }

    // counted: waits for the sheet count to be done.
    TListPrint& open(bool counted = true)
    {
        // The source points at the fixture's own rows and cursor instead of copying them, so
        // wrappingRows() and the loops that refill the rows can change the data between two
        // windows. Columns 0 and 20 are what the address list claims to show; they matter when no
        // layout is stored.
        TListPrintSource source;
        source.Rows = &m_rows;
        source.Cursor = [this]() -> TAdrsTableCursor* { return &m_cursor; };
        source.ShownColumns = [] { return QList<int>{0, 20}; };
        // The window has no parent and the old pointer is simply overwritten, so a test that opens
        // a second window must delete the first one before calling this again.
        m_window = new TListPrint(nullptr, std::move(source));
        // A busy machine may outlast the count's first step: the rest goes on from the event loop.
        if (counted)
            EXPECT_TRUE(countDone());
        return *m_window;
    }
    // Waits by running the event loop, which is also what drives the remaining steps of the count.
    // Gives false if the count is still going after 60 seconds.
    bool countDone() const
    {
        return QTest::qWaitFor([this] { return !m_window->CountingPages(); }, 60000);
    }
    // The sheet count the window shows once its count is done.
    QString shownSheets() const
    {
        // While a count runs the label shows progress text instead of a number, so the wait has to
        // come before the read.
        EXPECT_TRUE(countDone());
        return child<QLabel>("lblPaperCount")->text();
    }
    template <class T> T* child(const char* name) const
    {
        // Searches the whole window by object name. EXPECT is used because ASSERT cannot stand in
        // a function that returns a value; a wrong name is reported and null goes back to the
        // caller.
        T* w = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types text into a number edit and leaves it.
    QString typeInto(const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(name);
        edit->setText(text);
        // The focus event is sent straight to the edit, so its leave handling runs even when the
        // window is not shown or active. The text returned is what that handling left: the
        // formatted number or the earlier one.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        return edit->text();
    }
    // Records whose names and addresses wrap in some faces, in place of the fixture's.
    void wrappingRows(int records)
    {
        // Only the row list is emptied. The fixture's forty records stay in the cursor under 100
        // to 139, but no row refers to them any more; the new ones start at 2000.
        m_rows.recNos.clear();
        for (int i = 0; i < records; ++i) {
            m_rows.recNos.append(2000 + i);
            QString address = QStringLiteral("宮城県仙台市青葉区一番町四丁目");
            // The address grows with i % 4: record 0 adds nothing, record 3 adds 第2ビル第3ビル第4ビル.
            // With the name changing on i % 3, the mix of short and long texts repeats every
            // twelve records.
            for (int k = 0; k < i % 4; ++k)
                address += QStringLiteral("第%1ビル").arg(k + 2);
            m_cursor.addRow(2000 + i,
                            {{"NameKanji", WideToHexText(i % 3 ? QStringLiteral("長谷川原田 左右衛門")
                                                               : QStringLiteral("山田 一郎"))},
                             {"Pos", QByteArray("9800871")},
                             {"Tel", QByteArray("022-271-1001")},
                             {"Adrs1", ToAnsi(address)}});
        }
    }
    // The virtual PDF printer, writing its jobs to folder, as the only printer.
    static void usePdfPrinter(const QString& folder)
    {
        // Filled by push_back because a vector of unique_ptr cannot be built from an initializer
        // list. Callers set this printer before open() and empty the printer list again when they
        // finish.
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, folder, true, 600));
        TPrinterList::Instance().SetPrinters(std::move(printers));
    }
    // Prints with the question answered: the one PDF the print wrote to folder, empty when there is not one.
    QString printToPdf(const QString& folder)
    {
        {
            // The answers are used in order: yes to the question, then OK to the closing message.
            // The inner block ends the recorder before the folder is looked at.
            MessageRecorder messages;
            messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
            m_window->btnPrintClick();
        }
        // The folder must hold no PDF beforehand, which is why each case that prints makes its own
        // temporary folder.
        const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")});
        EXPECT_EQ(pdfs.size(), 1);
        return pdfs.size() == 1 ? QDir(folder).filePath(pdfs.first()) : QString();
    }
    // Gives the chosen items as the window lists them. The list ends with an empty row, so
    // expected values end with an empty string as well.
    QStringList destRows() const
    {
        QStringList rows;
        auto* dest = m_window->findChild<QListWidget*>(QStringLiteral("lbxDest"));
        for (int i = 0; i < dest->count(); ++i)
            rows << dest->item(i)->text();
        return rows;
    }

    QTemporaryDir m_dir;
    FakeListRows m_rows;
    FakeAdrsRow m_cursor;
    // A QPointer, because the window can be destroyed from outside the fixture, for instance when
    // it closes; the pointer then turns null by itself.
    QPointer<TListPrint> m_window;
};

} // namespace

// With nothing stored, the layout comes from the columns the address list shows; with a stored
// layout, the window starts on that one instead. Both cases are tried on the same data folder.
TEST_F(ListPrintTest, OpensOnTheListsColumnsOrOnTheLastLayout)
{
    TScopedPrinter printer(600);
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("一覧表の印刷"));
    EXPECT_EQ(child<QComboBox>("cbxTemplateType")->currentText(), QStringLiteral("カスタム"));
    EXPECT_EQ(child<QComboBox>("cbxTemplateName")->currentText(), ListLayoutTemplateName);
    // Columns 0 and 20 from open() appear as these two items, followed by the list's empty last
    // row.
    EXPECT_EQ(destRows(), (QStringList{"＜通番＞", "名前カナ", ""}));
    EXPECT_FALSE(child<QToolButton>("bbtnDeleteTemplate")->isEnabled());
    delete m_window;

    // The three lists run in parallel: item 21 gets width 14 and alignment 0, item 15 gets width
    // 13 and alignment 0.
    settings({{"ItemNo", "21,15"}, {"ItemSize", "14,13"}, {"ItemAlign", "0,0"}});
    open();
    EXPECT_EQ(child<QComboBox>("cbxTemplateName")->currentText(), LastLayoutTemplateName);
    EXPECT_EQ(destRows(), (QStringList{"名前", "マイナンバー", ""}));
    EXPECT_EQ(m_window->Templates().Custom.size(), 2);
}

// Covers the window's controls that work without printing: which margins are accepted, how the
// rule buttons act together, and how the colour list grows, swaps and shrinks.
TEST_F(ListPrintTest, MarginsRuleButtonsAndColours)
{
    TScopedPrinter printer(600);
    settings({{"ColorCount", "10"}});
    open();
    // An accepted value is shown with one decimal. A second decimal (1.25) or a value past 50
    // (50.1) is refused and the edit falls back to the last good value, here 12.0.
    EXPECT_EQ(typeInto("edtOffsetX", "12"), QStringLiteral("12.0"));
    EXPECT_EQ(typeInto("edtOffsetX", "12."), QStringLiteral("12.0"));
    EXPECT_EQ(typeInto("edtOffsetX", "1.25"), QStringLiteral("12.0"));
    EXPECT_EQ(typeInto("edtOffsetX", "50.1"), QStringLiteral("12.0"));
    EXPECT_EQ(typeInto("edtOffsetX", "4.5"), QStringLiteral("4.5"));

    // The top margin recounts once its change is through; the left one never does.
    auto* count = child<QLabel>("lblLineCount");
    // Kept as the state before the change, for both the text and the number, so the checks below
    // can tell a late recount from one that never happens.
    const QString before = count->text();
    const int rows = m_window->RowsPerPage();
    typeInto("edtOffsetY", "50");
    // Still the old text: leaving the edit only posts the recount. It runs when the window's
    // posted events are delivered on the next line.
    EXPECT_EQ(count->text(), before);
    QCoreApplication::sendPostedEvents(m_window);
    EXPECT_LT(m_window->RowsPerPage(), rows);
    EXPECT_NE(count->text(), before);
    // The new baseline. The left margin takes no height from the page, so the count must stay at
    // exactly this value.
    const int afterTop = m_window->RowsPerPage();
    typeInto("edtOffsetX", "50");
    QCoreApplication::sendPostedEvents(m_window);
    EXPECT_EQ(m_window->RowsPerPage(), afterTop);

    // The outer button sets the outside rules together and the single buttons follow it, which is
    // why the left button is expected to look pressed although it was never clicked. A second
    // click clears them again.
    auto* outer = child<QToolButton>("sbtnOuter");
    outer->click();
    EXPECT_TRUE(m_window->Lines().On[lrTop] && m_window->Lines().On[lrRight]);
    EXPECT_TRUE(child<QToolButton>("sbtnLeft")->isChecked());
    outer->click();
    EXPECT_FALSE(m_window->Lines().On[lrTop] || m_window->Lines().On[lrRight]);

    // Ten colours: the add button opens nothing.
    auto* colors = child<QListWidget>("lbxColor");
    // ASSERT, because the code below takes items by index and would use a null item if the list
    // were shorter.
    ASSERT_EQ(colors->count(), 10);
    child<QToolButton>("bbtnDataColor")->click();
    EXPECT_EQ(colors->count(), 10);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The first colour dropped onto the third: the two change places, the second stays.
    for (int i = 0; i < 3; ++i)
        colors->item(i)->setData(Qt::UserRole, 0x101010 * (i + 1));
    m_window->ExchangeDataColors(0, 2);
    // Row 10 is one past the last of the ten, so this call must change nothing. The checks that
    // follow cover both calls: the swap of rows 0 and 2 stands and the count is still ten.
    m_window->ExchangeDataColors(0, 10);
    ASSERT_EQ(colors->count(), 10);
    EXPECT_EQ(colors->item(0)->data(Qt::UserRole).toInt(), 0x303030);
    EXPECT_EQ(colors->item(1)->data(Qt::UserRole).toInt(), 0x202020);
    EXPECT_EQ(colors->item(2)->data(Qt::UserRole).toInt(), 0x101010);
    // The selection goes along with the colour that was moved, from row 0 to row 2.
    EXPECT_EQ(colors->currentRow(), 2);

    // Deleting the last row leaves no row 9 to select, so the selection moves up to the new last
    // row, 8.
    colors->setCurrentRow(9);
    child<QToolButton>("bbtnDeleteDataColor")->click();
    EXPECT_EQ(colors->count(), 9);
    EXPECT_EQ(colors->currentRow(), 8);
}

// Walks the Enter key through the pages: it goes to the next useful control, passes over one whose
// check box is off, and turns the page after the last control of a page.
TEST_F(ListPrintTest, EnterMovesOnAsEachControlWants)
{
    TScopedPrinter printer(600);
    open();
    m_window->show();
    m_window->activateWindow();
    // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
    // null and each case would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    // Turns to the control's page first, since a hidden control cannot take the focus. Returns the
    // name of the control focused after Enter, or an empty string when there is none.
    const auto pressEnter = [this](int page, const char* name) {
        m_window->ShowPage(page);
        auto* control = child<QWidget>(name);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    };
    const auto page = [this] { return child<QStackedWidget>("pgcMain")->currentIndex(); };
    auto* viewDate = child<QCheckBox>("chkViewDate");
    auto* viewPage = child<QCheckBox>("chkViewPage");

    // One Enter press: the two check box states set beforehand, the control it starts from, the
    // control expected next and the page expected to be showing then.
    struct Case
    {
        bool dateOn, pageOn;
        const char* from;
        const char* to;
        int page;
    };
    // A ticked box leads to its own detail control, as chkViewDate to dtpViewDate, and an unticked
    // one skips it. At the end of page 0 the focus lands on lbxFontName on page 1; from lbxColor
    // on page 2 it lands on rbList on page 3.
    const Case cases[] = {
        {true, true, "chkViewDate", "dtpViewDate", 0}, {false, true, "chkViewDate", "chkViewPage", 0},
        {true, true, "chkViewPage", "cbxPageType", 0}, {true, false, "chkViewPage", "lbxFontName", 1},
        {true, true, "cbxPagePosY", "lbxFontName", 1}, {true, true, "cbxAlign", "lbxSrc", 0},
        {true, true, "edtTitle", "cbxTitlePosX", 0},   {true, true, "lbxColor", "rbList", 3},
        {true, true, "rbList", "edtCopies", 3},
    };
    for (const Case& c : cases) {
        viewDate->setChecked(c.dateOn);
        viewPage->setChecked(c.pageOn);
        // The starting page is worked out from the name: lbxColor is on page 2, a name beginning
        // with r on page 3, and the rest on page 0. A new case starting elsewhere needs this line
        // extended.
        const int from = QStringLiteral("lbxColor") == QLatin1String(c.from) ? 2 : c.from[0] == 'r' ? 3 : 0;
        EXPECT_EQ(pressEnter(from, c.from), QLatin1String(c.to)) << c.from;
        EXPECT_EQ(page(), c.page) << c.from;
    }

    // A typed name that names no template stays for saving.
    auto* name = child<QComboBox>("cbxTemplateName");
    name->setEditText(QStringLiteral("新しい名前"));
    EXPECT_EQ(pressEnter(0, "cbxTemplateName"), QStringLiteral("lbxDest"));
    EXPECT_EQ(name->currentText(), QStringLiteral("新しい名前"));
}

// Every number edit of the four pages has its two arrows right beside its box, within the box's height, on
// the small screen the tests run on (800×600) as on any.
TEST_F(ListPrintTest, UpDownArrowsSitBesideTheirBoxes)
{
    TScopedPrinter printer(600);
    open();
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    // Ties an edit to its page and its arrows. Both range edits name their arrows btnUp and
    // btnDown, so for them the search is limited to the named pair; a search of the whole window
    // could return the other edit's arrows.
    struct Case
    {
        int page;
        const char* edit;
        const char* up; // within the range edit's arrow pair when that is named
        const char* down;
        const char* pair = nullptr;
    };
    const Case cases[] = {{0, "edtSize", "udSizeUp", "udSizeDown"},
                          {1, "edtOffsetX", "udOffsetXUp", "udOffsetXDown"},
                          {1, "edtOffsetY", "udOffsetYUp", "udOffsetYDown"},
                          {2, "edtInterval", "udIntervalUp", "udIntervalDown"},
                          {3, "edtCopies", "udCopiesUp", "udCopiesDown"},
                          {3, "edtRangeBegin", "btnUp", "btnDown", "udRangeBegin"},
                          {3, "edtRangeEnd", "btnUp", "btnDown", "udRangeEnd"}};
    // Indexed by the page number in each case, so the order must match the order of the pages.
    const char* pageButtons[] = {"sbtnContent", "sbtnFormat", "sbtnLineColor", "sbtnRangePrinter"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        WindowInput::Click(child<QToolButton>(pageButtons[c.page]));
        // Turning the page may leave layout requests waiting. They are delivered here so that the
        // positions measured below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* edit = child<QLineEdit>(c.edit);
        ASSERT_TRUE(edit->isVisible());
        QWidget* within = c.pair ? child<QWidget>(c.pair) : m_window.data();
        const QList<QToolButton*> arrows = {within->findChild<QToolButton*>(QLatin1String(c.up)),
                                            within->findChild<QToolButton*>(QLatin1String(c.down))};
        // Box and arrows have different parents, so both are mapped to the window's coordinates
        // before they are compared. The union below starts from a null rectangle, which adds
        // nothing of its own.
        const QRect box(edit->mapTo(m_window, QPoint()), edit->size());
        QRect both;
        for (QToolButton* arrow : arrows) {
            ASSERT_NE(arrow, nullptr);
            ASSERT_TRUE(arrow->isVisible());
            both |= QRect(arrow->mapTo(m_window, QPoint()), arrow->size());
        }
        // QRect::right() is the last pixel inside the box. For a box at 100 that is 50 wide it is
        // 149, so arrows that touch it begin at 150; these two checks allow 149 to 151, one pixel
        // either way.
        EXPECT_GE(both.left(), box.right()) << both.left() << " " << box.right();
        EXPECT_LE(both.left(), box.right() + 2) << both.left() << " " << box.right();
        EXPECT_GE(both.top(), box.top()) << both.top() << " " << box.top();
        EXPECT_LE(both.bottom(), box.bottom()) << both.bottom() << " " << box.bottom();
        EXPECT_GE(both.height(), box.height() - 2);
        // Stacked, not apart.
        EXPECT_EQ(arrows[0]->height() + arrows[1]->height(), both.height());
    }
}

// A full run with one-line records. Saying no leaves the printer without a page; saying yes
// prints, reports completion and stores the settings for the next opening.
TEST_F(ListPrintTest, PrintsAfterTheQuestionAndSavesTheSettings)
{
    TScopedPrinter printer(600);
    settings({{"ItemNo", "1,21"}, {"ItemSize", "4,14"}, {"ItemAlign", "0,0"}, {"Title", "名簿"}});
    settings({{"DataSelect", "2"}}, ListPrintSection);
    open();
    // With DataSelect 2 all forty records are the target.
    EXPECT_EQ(m_window->TargetCount(), 40);
    ASSERT_TRUE(child<QPushButton>("btnPrint")->isEnabled());
    {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdNo);
        m_window->btnPrintClick();
        EXPECT_EQ(messages.last().text, ListConfirm);
        EXPECT_TRUE(printer.Printer()->Pages().empty());
    }
    // A new recorder after the first one has ended, so the count of two covers this run alone: the
    // question and the completion message.
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    m_window->btnPrintClick();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, QStringLiteral("一覧表の印刷が完了しました  "));
    // No text wraps here, so the page count follows from the records and the rows per page alone.
    // The printer and the label must both agree with it.
    const int pages = ListPageCount(40, m_window->RowsPerPage());
    EXPECT_EQ(int(printer.Printer()->Pages().size()), pages);
    EXPECT_EQ(shownSheets(), QStringLiteral("%1 枚").arg(pages));
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(ini.ReadString(ListPrintLayoutSection, "ItemNo", {}), QStringLiteral("1,21"));
    EXPECT_EQ(ini.ReadString(ListPrintLayoutSection, "Title", {}), QStringLiteral("名簿"));
    EXPECT_EQ(ini.ReadString(ListPrintSection, "DataSelect", {}), QStringLiteral("2"));
    // The test itself writes only the main settings file, so this file can come only from the
    // window.
    EXPECT_TRUE(QFile::exists(DataRootFolder + ListPrintPrinterFile));
}

// The sheet count the window shows is the printed PDF's page count: records whose texts wrap over more lines
// than the layout's take them, in every face and with one or more lines a record.
TEST_F(ListPrintTest, SheetCountIsWhatThePrintedPdfHolds)
{
    const int records = 150;
    wrappingRows(records);
    struct Case
    {
        const char* face;
        int lines; // a record's lines
    };
    const Case cases[] = {{"ＭＳ ゴシック", 1}, {"ＭＳ Ｐゴシック", 2}, {"ＭＳ 明朝", 1}, {"ＭＳ Ｐ明朝", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + ", " + std::to_string(c.lines) + " line(s)");
        // Five items with their widths and alignments in parallel lists. iRowCount is stored as
        // the lines minus one: 0 for one line a record, 2 for three.
        settings({{"ItemNo", "1,21,10,4,11"},
                  {"ItemSize", "4,10,8,13,24"},
                  {"ItemAlign", "0,0,0,0,0"},
                  {"FontName", QString::fromUtf8(c.face)},
                  {"iRowCount", QString::number(c.lines - 1)}});
        settings({{"DataSelect", "2"}}, ListPrintSection);
        // Declared inside the loop, so each face prints into a new, empty folder and printToPdf()
        // finds just that one job.
        QTemporaryDir out;
        usePdfPrinter(out.path());
        open();
        const QString shown = shownSheets();
        ASSERT_TRUE(shown.endsWith(QStringLiteral(" 枚"))) << shown.toStdString();
        // Drops the space and the counter word: "12 枚" becomes 12.
        const int sheets = shown.chopped(2).toInt();
        // With one line a record, more than the records divided by the rows per page: the wrapped lines
        // are counted.
        if (c.lines == 1) {
            EXPECT_GT(sheets, ListPageCount(records, m_window->RowsPerPage()));
        }
        // The preview is opened for its total alone and closed again before printing.
        m_window->TogglePreview();
        ASSERT_NE(m_window->Preview(), nullptr);
        // The preview pages through the same count.
        EXPECT_EQ(m_window->Preview()->findChild<QLabel*>(QStringLiteral("lblTotalPage"))->text(),
                  QString::number(sheets));
        m_window->TogglePreview();
        const QString pdf = printToPdf(out.path());
        ASSERT_FALSE(pdf.isEmpty());
        // The page count is taken from the finished file by the external pdfinfo tool, so it does
        // not depend on the window's own arithmetic.
        const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}).out);
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
        ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
        EXPECT_EQ(pages.captured(1).toInt(), sheets);
        delete m_window;
        // The printer writes to this case's folder, which is removed at the end of the pass, so it
        // is taken off the list once the window is gone.
        TPrinterList::Instance().SetPrinters({});
    }
}

// "１ページあたりの件数" tells what the printed pages hold: with records tall enough to leave fewer on a
// page than the rows per page, the most any PDF page holds; over one page of records, the rows per page.
TEST_F(ListPrintTest, RecordsPerPageIsWhatThePrintedPagesHold)
{
    // A note of four lines at 30 points: five such records fill a page that holds 17 one-line ones.
    const QString longNote =
        QStringLiteral("宮城県仙台市青葉区一番町の見本ビルに届く郵便物の取り扱いについての覚え書き");
    struct Case
    {
        const char* what;
        int records;
        bool tall;
        int pages; // at least
    };
    // By the figures above, six tall records split into 5 and 1 and need two pages; forty short
    // ones at 17 a page split into 17, 17 and 6 and need three; six short ones stay on one page.
    const Case cases[] = {{"six tall records", 6, true, 2},
                          {"forty short records", 40, false, 3},
                          {"six short records", 6, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_rows.recNos.clear();
        for (int i = 0; i < c.records; ++i) {
            m_rows.recNos.append(3000 + i);
            m_cursor.addRow(3000 + i, {{"Note", ToAnsi(c.tall ? longNote : QStringLiteral("覚え書き"))}});
        }
        // Item 1 prints the running number that is counted in the PDF below, and item 44 is the
        // note. At width 20 the long note wraps and the short one does not.
        settings({{"ItemNo", "1,44"}, {"ItemSize", "4,20"}, {"ItemAlign", "0,0"}, {"FontSize", "23"}});
        settings({{"DataSelect", "2"}}, ListPrintSection);
        QTemporaryDir out;
        usePdfPrinter(out.path());
        open();
        const QString sheets = shownSheets();
        const QString readOut = child<QLabel>("lblLineCount")->text();
        ASSERT_TRUE(readOut.endsWith(QStringLiteral(" 件"))) << readOut.toStdString();
        const int perPage = readOut.chopped(2).toInt();
        const QString pdf = printToPdf(out.path());
        ASSERT_FALSE(pdf.isEmpty());
        // The running numbers under "No.", page by page.
        const PdfWords words = ReadPdfWords(pdf);
        // One entry for each PDF page: the records found on it and the left edge of its "No."
        // heading. The edge starts at -1, off the sheet, for a page where no heading is found.
        QList<int> held(int(words.pages.size()), 0);
        QList<double> column(int(words.pages.size()), -1);
        for (const PdfWord& w : words.words)
            if (w.text == QStringLiteral("No."))
                column[w.page] = w.box.left();
        // A second pass, because a number can be judged only once its page's heading is known. It
        // counts when its left edge is within one unit of the heading's, which keeps out numbers
        // printed elsewhere on the sheet.
        for (const PdfWord& w : words.words) {
            bool number = false;
            w.text.toInt(&number);
            if (number && std::abs(w.box.left() - column[w.page]) < 1)
                ++held[w.page];
        }
        ASSERT_GE(held.size(), c.pages);
        EXPECT_EQ(sheets, QStringLiteral("%1 枚").arg(held.size()));
        // Each record is found exactly once over all pages, so the counts per page can be relied
        // on below.
        EXPECT_EQ(std::accumulate(held.begin(), held.end(), 0), c.records);
        // With pages of 5 and 1 the window must say 5. With a single page it gives the capacity
        // instead, so six short records do not read as 6.
        if (held.size() > 1)
            EXPECT_EQ(perPage, *std::max_element(held.begin(), held.end())) << readOut.toStdString();
        else
            EXPECT_EQ(perPage, m_window->RowsPerPage());
        if (c.tall)
            EXPECT_LT(perPage, m_window->RowsPerPage());
        delete m_window;
        TPrinterList::Instance().SetPrinters({});
    }
}

// The font list offers the document faces as files name them, and the stored face stays chosen: it is what
// the count and the print use.
TEST_F(ListPrintTest, TheStoredFaceStaysChosenInItsOwnSpelling)
{
    TScopedPrinter printer(600);
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"}) {
        SCOPED_TRACE(face);
        settings({{"FontName", QString::fromUtf8(face)}});
        open();
        auto* fonts = child<QListWidget>("lbxFontName");
        ASSERT_TRUE(fonts->currentItem());
        EXPECT_EQ(fonts->currentItem()->text(), QString::fromUtf8(face));
        // toLower() also changes full-width letters, ＭＳ to ｍｓ, and the exact match respects case.
        // The check therefore fails if the list offers the face a second time in lower case.
        EXPECT_TRUE(fonts->findItems(QString::fromUtf8(face).toLower(), Qt::MatchExactly).isEmpty());
        // Gathers the controls' values into the layout before it is read, so the check covers the
        // way from the list's selection back to the layout.
        m_window->CollectSettings();
        EXPECT_EQ(m_window->Layout().FontName, QString::fromUtf8(face));
        delete m_window;
    }
}

// A count that outlasts its budget goes on from the event loop: the window shows its progress and stays
// usable, a preview opened meanwhile takes the total when the count is done, and the count is the one a
// count in one go gives.
TEST_F(ListPrintTest, ALongCountGoesOnInStepsToTheSameSheets)
{
    wrappingRows(150);
    settings({{"ItemNo", "1,21,10,4,11"},
              {"ItemSize", "4,10,8,13,24"},
              {"ItemAlign", "0,0,0,0,0"},
              {"FontName", QStringLiteral("ＭＳ Ｐゴシック")}});
    settings({{"DataSelect", "2"}}, ListPrintSection);
    TScopedPrinter printer(600);
    // The reference run with the normal budget. Its label and page count are what the stepped
    // count must reach.
    open();
    ASSERT_FALSE(m_window->CountingPages());
    const QString whole = child<QLabel>("lblPaperCount")->text();
    const int pages = m_window->PageCount();
    ASSERT_GT(pages, 2);
    delete m_window;

    // A budget of 0 is used up at once, so the count has to continue from the event loop. The
    // budget is static and shared by all windows, so the old value is kept and put back below.
    const int budget = std::exchange(TListPrint::CountBudgetMs, 0);
    // Must not wait here: waiting would run the event loop until the count was done, and nothing
    // would be left to watch.
    open(false);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    EXPECT_TRUE(m_window->CountingPages());
    EXPECT_TRUE(child<QLabel>("lblPaperCount")->text().startsWith(QStringLiteral("計算中")))
        << child<QLabel>("lblPaperCount")->text().toStdString();
    WindowInput::Click(child<QPushButton>("btnPreview"));
    ASSERT_NE(m_window->Preview(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->CountingPages(); }));
    TListPrint::CountBudgetMs = budget;
    EXPECT_EQ(child<QLabel>("lblPaperCount")->text(), whole);
    EXPECT_EQ(m_window->PageCount(), pages);
    // The preview was opened before the total was known; it takes the total over afterwards and
    // stays on page 1.
    EXPECT_EQ(m_window->Preview()->PageTotal(), pages);
    EXPECT_EQ(m_window->Preview()->Page(), 1);
}

// The widths add up to 4 + 14 + 120 = 138, more than the sheet takes. The user is warned before
// the usual question and may still go on.
TEST_F(ListPrintTest, ColumnsWiderThanThePaperAreToldBeforePrinting)
{
    TScopedPrinter printer(600);
    settings({{"ItemNo", "1,21,11"}, {"ItemSize", "4,14,120"}, {"ItemAlign", "0,0,0"}});
    settings({{"DataSelect", "2"}}, ListPrintSection);
    open();
    {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdNo);
        m_window->btnPrintClick();
        // A no to the warning ends it there: one message, so the print question was never asked.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(
            messages.last().text.startsWith(QStringLiteral("印刷項目の幅の合計が用紙の幅を超えています")));
        // 0xF0 masks the icon bits of the Windows message box flags, leaving the buttons out of
        // the comparison.
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconExclamation));
        EXPECT_TRUE(printer.Printer()->Pages().empty());
    }
    MessageRecorder messages;
    // Three answers in order: yes to the width warning, yes to the print question, OK to the
    // completion message.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    m_window->btnPrintClick();
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.last().text, QStringLiteral("一覧表の印刷が完了しました  "));
    EXPECT_FALSE(printer.Printer()->Pages().empty());
}

// Two refusals with one window: first for an item that needs administrator mode, then, with that
// mode on, for a page too small to hold a record.
TEST_F(ListPrintTest, RefusesProtectedItemsAndPagesThatHoldNoRecord)
{
    TScopedPrinter printer(600);
    // OffsetY is stored in tenths of a millimetre, so 500 is 50 mm, and iRowCount 2 means three
    // lines a record. Item 15 is the protected one.
    settings({{"ItemNo", "21,15"},
              {"ItemSize", "14,13"},
              {"ItemAlign", "0,0"},
              {"FontSize", "23"},
              {"iRowCount", "2"},
              {"OffsetY", "500"},
              {"Title", "表題"}});
    settings({{"DataSelect", "2"}}, ListPrintSection);
    // A stored password with the mode off is what makes item 15 protected; with the password
    // empty, as SetUp leaves it, the other tests are not stopped by this.
    AdminPassword = QStringLiteral("stored");
    open();
    {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        m_window->btnPrintClick();
        // The refusal comes before the print question, so it is the only message.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconExclamation));
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("管理者モードでなければ")));
    }
    AdminMode = true;
    // 30 points, three lines and a 50 mm margin on an A5 sheet: not one record fits.
    printer.Printer()->SetPaper(QPageSize(QPageSize::A6), QPageLayout::Landscape);
    // The paper was changed behind the open window's back, so the window must take the printer
    // over again first; the recount then works with the new sheet. A6 landscape is 105 mm high,
    // which leaves at most 55 mm under the top margin.
    m_window->Printer().TakeCurrentPrinter();
    m_window->RecountRows();
    // The result may be negative as well as zero; both mean that no record fits.
    EXPECT_LE(m_window->RowsPerPage(), 0);
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    m_window->btnPrintClick();
    // This check comes after the question: the user says yes first and is then told that nothing
    // can be printed.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("１ページに印刷できるデータがありません")));
    EXPECT_TRUE(printer.Printer()->Pages().empty());
}

// Follows one preview from opening to closing: paging and its buttons, the masked number, the
// return to page 1, the zoom, and the zoom being stored when the window closes.
TEST_F(ListPrintTest, PreviewPagesMasksAndFollowsTheSettings)
{
    TScopedPrinter printer(600);
    settings({{"ItemNo", "1,15"},
              {"ItemSize", "4,13"},
              {"ItemAlign", "0,0"},
              {"OffsetY", "500"},
              {"FontSize", "23"}});
    settings({{"DataSelect", "2"}}, ListPrintSection);
    // Administrator mode stays off. Printing would be refused for item 15 here, but the preview
    // opens and shows the number as stars.
    AdminPassword = QStringLiteral("stored");
    open();
    m_window->show();
    child<QPushButton>("btnPreview")->click();
    TListPrintPreview* preview = m_window->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(child<QPushButton>("btnPreview")->text(), QStringLiteral("プレビューを閉じる"));
    const int total = ListPageCount(40, m_window->RowsPerPage());
    // The large type and the 50 mm margin force several pages, so that first and last are clearly
    // different places.
    ASSERT_GE(total, 3);
    EXPECT_EQ(preview->PageTotal(), total);
    EXPECT_EQ(preview->Page(), 1);
    auto* first = preview->findChild<QToolButton*>("sbtnFirst");
    auto* last = preview->findChild<QToolButton*>("sbtnLast");
    EXPECT_FALSE(first->isEnabled());
    last->click();
    EXPECT_EQ(preview->Page(), total);
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(preview->findChild<QLabel*>("lblNowPage")->text(), QString::number(total));
    EXPECT_TRUE(preview->Sheet().AllText().contains(QStringLiteral("*************")));
    EXPECT_FALSE(preview->Sheet().AllText().contains(QStringLiteral("1234567890123")));

    // A setting changes: back to page 1.
    child<QToolButton>("sbtnOuter")->click();
    EXPECT_EQ(preview->Page(), 1);

    // Zoom: 100% keeps the panel's size, the whole sheet fits the window.
    preview->resize(900, 700);
    preview->ChooseZoom(5);
    const QSize hundred = preview->ImagePanel()->size();
    EXPECT_EQ(hundred, m_window->Printer().GetPageSize96());
    // A larger window must leave a fixed zoom alone; only the fit-to-window choice below depends
    // on the window's size.
    preview->resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->ImagePanel()->size(), hundred);
    preview->ChooseZoom(0);
    EXPECT_LT(preview->ImagePanel()->height(), 800);
    EXPECT_GE(preview->ImagePanel()->x(), 20);

    m_window->close();
    // Closing only schedules the deletion. Sending the deferred delete events carries it out, and
    // the QPointer then reads as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_window);
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // The default of -1 tells a missing key from a stored 0, the fit-to-window zoom chosen last.
    EXPECT_EQ(ini.ReadInteger(ListPrintPreviewSection, "Zoom", -1), 0);
}

namespace {

// With TOVAREL_XVFB_FBDIR set, the screen is kept as name there once the windows have been drawn.
void KeepScreenshot(const QString& name)
{
    KeepXvfbScreen(name, 1500);
}

// Runs the command from a real address list window instead of the fake rows, with the list-print
// command registered for the length of each test.
class ListPrintSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        RegisterListPrint();
    }
    void TearDown() override
    {
        // The registrations and the printer list are global, so they are emptied here, before the
        // base fixture closes the session, and do not reach the next test.
        RegisterListCommand(TListCommand::ListPrint, {});
        RegisterListChild(TListChild::ListPrint, {});
        TPrinterList::Instance().SetPrinters({});
        SessionFixture::TearDown();
    }
};

} // namespace

// The command refuses to open the window without a printer, opens one window when there is a
// printer, and leaves that same window in place when it is called again.
TEST_F(ListPrintSessionTest, TheCommandNeedsAPrinter)
{
    writeWorkBook(12);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        QAction* action = list.Action("actListPrint");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("一覧表印刷(&L)..."));
        list.UpdateActions();
        ASSERT_TRUE(action->isEnabled());

        TPrinterList::Instance().SetPrinters({});
        // Messages from starting the session may already be recorded, so only the increase is
        // checked.
        const int before = messages.count();
        action->trigger();
        EXPECT_FALSE(ListPrint);
        ASSERT_EQ(messages.count(), before + 1);
        EXPECT_EQ(messages.last().text, QStringLiteral("プリンターがインストールされていません  "));

        TScopedPrinter printer(600);
        action->trigger();
        ASSERT_TRUE(ListPrint);
        // Remembered so that the second trigger can be shown to keep this window and not put a new
        // one in its place.
        TListPrint* window = ListPrint;
        EXPECT_EQ(window->TargetCount(), list.GetSelectedCount());
        action->trigger();
        EXPECT_EQ(ListPrint.data(), window);
        KeepScreenshot("listprint-shot.xwd");
        window->TogglePreview();
        ASSERT_NE(window->Preview(), nullptr);
        KeepScreenshot("listprint-preview.xwd");
        EXPECT_TRUE(list.CloseChildWindows());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ListPrint);
    });
}

// Scrolling belongs to the preview's scroll box and works only while it has the focus. Each check
// starts from a known bar position, and the last part shows that a sheet that fits does not
// scroll.
TEST_F(ListPrintTest, PreviewScrollsByKeysAndWheelOnlyWhileItHasTheFocus)
{
    TScopedPrinter printer(600);
    open();
    m_window->show();
    child<QPushButton>("btnPreview")->click();
    TListPrintPreview* preview = m_window->Preview();
    ASSERT_NE(preview, nullptr);
    preview->resize(700, 500);
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    // A zoom at which the sheet is taller than the 500-pixel window, so the vertical bar appears.
    preview->ChooseZoom(1);
    QCoreApplication::processEvents();
    auto* box = preview->findChild<QScrollArea*>("sbxPreview");
    QScrollBar* v = box->verticalScrollBar();
    ASSERT_TRUE(v->isVisible());
    const int page = box->viewport()->height();
    // Sends the wheel event directly to the viewport at its centre. The delta is an angle: 120 is
    // one notch, and a negative value scrolls down.
    const auto wheel = [box](int delta) {
        const QPointF at(box->viewport()->rect().center());
        QWheelEvent event(at, box->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &event);
    };

    // Without the focus neither keys nor the wheel move the sheet.
    auto* zoom = preview->findChild<QComboBox*>("cbxZoom");
    zoom->setFocus();
    wheel(-120);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(zoom, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), preview->findChild<QPushButton*>("btnClose"));

    box->setFocus();
    QTest::keyClick(box, Qt::Key_PageDown);
    // One viewport height down, or to the end of the bar if less than that is left.
    EXPECT_EQ(v->value(), std::min(page, v->maximum()));
    QTest::keyClick(box, Qt::Key_PageUp);
    QTest::keyClick(box, Qt::Key_Down);
    // PageUp has gone back to 0 first, so one press of Down leaves exactly one single step.
    EXPECT_EQ(v->value(), v->singleStep());
    QTest::keyClick(box, Qt::Key_Up);
    wheel(-240);
    // -240 is two notches, each worth the system's scroll lines: with 3 lines and a step of 20 the
    // bar would stand at 2 * 3 * 20 = 120.
    EXPECT_EQ(v->value(), 2 * QApplication::wheelScrollLines() * v->singleStep());
    wheel(240);
    EXPECT_EQ(v->value(), 0);

    // The whole sheet: no bar, so nothing scrolls.
    preview->ChooseZoom(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(v->isVisible());
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 0);
}
