// Tests of the category search window's history and selection export over the directory fixture.
#include "search/CtgrySch.h"

#include "core/AppSub.h"
#include "platform/FileSync.h"
#include "platform/IniFile.h"
#include "search/DirExportLine.h"
#include "search/DirSearchFixture.h"
#include "search/EItmSel.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <numeric>

namespace {

// Fixture for the history and export tests. It points the process-wide folder and settings globals
// at a temporary place before the window exists and puts them back after the window is gone. Both
// orders matter, because the window reads its files while it is constructed and writes its
// settings while it is destroyed.
class CtgrySchHistoryTest : public DirSearchTest
{
protected:
    void SetUp() override
    {
        DirSearchTest::SetUp();
        HddInstalled = false;
        // chopped() drops a number of characters without looking at them, so DirFixtureFolder has
        // to end in "Quenrid215/". Those 11 characters go, and the parent folder stays with its
        // trailing slash.
        DiscFolder = DirFixtureFolder.chopped(QStringLiteral("Quenrid215/").size());
        // TearDown reads this list by position: 0 is the data root, 1 the data folder.
        m_saved = {DataRootFolder, DataFolder};
        m_hisCount = MainSettings.HisCount;
        DataRootFolder = TempFolder();
        DataFolder = TempFolder() + QStringLiteral("Data/");
        QDir().mkpath(DataFolder);
        // Set before the window is built, because a count above 0 makes the window show its name
        // combo instead of the plain line edit.
        MainSettings.HisCount = 10;
        window = new TCategorySearch(nullptr, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the globals are restored, otherwise the settings it writes on
        // destruction would land in the restored folder. A test may have deleted it already; the
        // QPointer is then null and the delete does nothing.
        delete window.data();
        DataRootFolder = m_saved[0];
        DataFolder = m_saved[1];
        MainSettings.HisCount = m_hisCount;
        DirSearchTest::TearDown();
    }
    void Reopen()
    {
        // The old window must be gone first, so that its settings are on disk when the new one
        // reads them.
        delete window.data();
        window = new TCategorySearch(nullptr, nullptr);
    }
    // Clicks search and returns when the job has ended. The timer with interval 0 fires on every
    // turn of the event loop and asks IsSearching(), so events keep flowing while the job runs. If
    // the click left no job running, the loop is not entered.
    void Search()
    {
        Button("bbtnSearch")->click();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!window->IsSearching())
                loop.quit();
        });
        poll.start(0);
        if (window->IsSearching())
            loop.exec();
    }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }
    QComboBox* Combo() { return window->findChild<QComboBox*>("nmcbxName"); }
    QListWidget* List(TCategorySearch::AreaList l) { return window->AreaListWidget(l); }
    // Turns area codes into row numbers for ClickAreaList. The rows come in list order, whatever
    // the order of the codes; a code the list lacks adds no row, and one listed several times adds
    // each of its rows.
    QList<int> Rows(TCategorySearch::AreaList l, const QList<QByteArray>& codes)
    {
        QList<int> rows;
        for (int i = 0; i < List(l)->count(); ++i)
            if (codes.contains(List(l)->item(i)->data(Qt::UserRole).toByteArray()))
                rows << i;
        return rows;
    }
    // The reverse of Rows: the codes of the selected items, top to bottom. Expected values
    // therefore have to be written in list order, not in the order of selection.
    QList<QByteArray> Selected(TCategorySearch::AreaList l)
    {
        QList<QByteArray> codes;
        for (int i = 0; i < List(l)->count(); ++i)
            if (List(l)->item(i)->isSelected())
                codes << List(l)->item(i)->data(Qt::UserRole).toByteArray();
        return codes;
    }
    // A search of the given Tokyo cities under a name; nothing found answers the message.
    void SearchCities(const QString& name, const QList<QByteArray>& cities)
    {
        // Region 3 holds Tokyo alone, which fills the city list. It has to come before Rows, which
        // looks the codes up in the list as it stands at that moment.
        window->SelectRegion(3);
        window->ClickAreaList(TCategorySearch::alCity, Rows(TCategorySearch::alCity, cities));
        Combo()->setEditText(name);
        // This stays in force after the helper returns, so tests that check exact message
        // sequences turn it off again with allowUnexpected(false).
        messages.allowUnexpected();
        Search();
    }
    QStringList ComboItems()
    {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i)
            items << Combo()->itemText(i);
        return items;
    }

    MessageRecorder messages;
    // Turns null when the window is deleted, so a test can delete the window itself and put a new
    // one here without upsetting TearDown.
    QPointer<TCategorySearch> window;
    QStringList m_saved;
    int m_hisCount = 10;
};

} // namespace

// Follows two searches from the screen into the history and back into a new window. The options
// changed at the start are part of what is stored, so they have to return along with the name and
// the cities.
TEST_F(CtgrySchHistoryTest, SearchesAreRecordedAndTheirConditionsComeBack)
{
    EXPECT_TRUE(Combo()->isVisibleTo(window));
    EXPECT_FALSE(window->findChild<QLineEdit*>("nmedtName")->isVisibleTo(window));
    // Unticking the fax box takes 2 out of the full set of phone kinds: 15 - 2 = 13, the value
    // checked after reopening.
    window->findChild<QCheckBox*>("chkFax")->click();
    auto* from = window->findChild<QComboBox*>("cbxPubFromYear");
    from->setCurrentIndex(from->findData(2000));
    window->findChild<QComboBox*>("cbxPubToYear")->setCurrentIndex(0);
    SearchCities("", {"13101", "13103"});
    SearchCities("abc", {"13104"});
    // A search with an empty name is recorded like one with a name, so two searches give two
    // entries, the newest first.
    ASSERT_EQ(window->History().entries.size(), 2);
    EXPECT_EQ(ComboItems(), (QStringList{"abc", ""}));
    EXPECT_EQ(window->ChosenHistoryIndex(), 0);
    // The same search under another letter case moves nothing new in.
    SearchCities("ABC", {"13104"});
    EXPECT_EQ(window->History().entries.size(), 2);

    Reopen();
    // The repeated search added no entry but replaced the spelling: the entry made as "abc" comes
    // back as "ABC".
    EXPECT_EQ(Combo()->currentText(), "ABC");
    EXPECT_EQ(Selected(TCategorySearch::alCity), QList<QByteArray>{"13104"});
    EXPECT_EQ(window->AreaCodeList(), (TAreaCodeList{{"13104", AreaKindCity}}));
    EXPECT_EQ(window->PhoneKinds(), 13);
    EXPECT_FALSE(window->findChild<QCheckBox*>("chkFax")->isChecked());
    EXPECT_EQ(window->findChild<QComboBox*>("cbxPubFromYear")->currentData().toInt(), 2000);

    // Choosing the older entry puts its two cities back, in the list's own order.
    Combo()->activated(1);
    // Choosing an entry changes the chosen index to 1 and does not move that entry to the top.
    EXPECT_EQ(window->ChosenHistoryIndex(), 1);
    EXPECT_EQ(Combo()->currentText(), "");
    EXPECT_EQ(Selected(TCategorySearch::alCity), (QList<QByteArray>{"13101", "13103"}));
    EXPECT_EQ(window->AreaCodeList().size(), 2);
    window->BuildConditions();
    // BuildConditions makes one condition for each chosen city, so two cities give two.
    EXPECT_EQ(window->Conditions().size(), 2);
}

// Writes a history file by hand with one oaza record, one of two prefectures and one of an unknown
// kind, then lets a new window apply them. The oaza record is also the current one, so it is
// restored on opening; the other two are applied by choosing them in the combo.
TEST_F(CtgrySchHistoryTest, PrefectureAndOazaSelectionsAndUnknownKinds)
{
    TCategorySearchHistory h;
    TCategorySearchHistoryRec oaza;
    oaza.Name = "o";
    oaza.Region = 3;
    window->SelectRegion(3);
    window->ClickAreaList(TCategorySearch::alCity, Rows(TCategorySearch::alCity, {"13101"}));
    // The code is taken from the live list, so the test does not depend on a particular oaza. Row
    // 0 is the "not specified" item, so row 2 is a real oaza of city 13101.
    const QByteArray oazaCode = List(TCategorySearch::alOaza)->item(2)->data(Qt::UserRole).toByteArray();
    oaza.AreaCodes = {{oazaCode, AreaKindOaza}};
    oaza.AreaKind = AreaKindOaza;
    oaza.AreaCount = 1;
    oaza.Major = 11;
    TCategorySearchHistoryRec prefs;
    prefs.Name = "p";
    prefs.Region = 2;
    prefs.AreaCodes = {{"08", AreaKindPrefecture}, {"10", AreaKindPrefecture}};
    prefs.AreaKind = AreaKindPrefecture;
    prefs.AreaCount = 2;
    // The copy keeps region 2 from prefs. When the area box later stands at index 0, that comes
    // from the handling of the unknown kind and not from the region in the record.
    TCategorySearchHistoryRec unknown = prefs;
    unknown.Name = "u";
    unknown.AreaKind = 3;
    unknown.AreaCodes.clear();
    h.current = oaza;
    h.entries = {oaza, prefs, unknown};
    // Saved while the first window is still open. Reopen closes that window next, so the test also
    // depends on closing not writing the history file over this one.
    ASSERT_TRUE(TCategoryHistoryFile::Save(TCategorySearch::HistoryFileName(), h));
    Reopen();

    // The record holds an oaza code alone, yet its parents are selected too: prefecture 13 and
    // city 13101, the first two and first five digits of the code.
    EXPECT_EQ(Selected(TCategorySearch::alPrefecture), QList<QByteArray>{"13"});
    EXPECT_EQ(Selected(TCategorySearch::alCity), QList<QByteArray>{"13101"});
    // Every oaza item of the code (an oaza may be listed in parts).
    const QList<QByteArray> oazas = Selected(TCategorySearch::alOaza);
    // Needed before the count below: with an empty selection 0 would equal 0 and the check would
    // pass without testing anything.
    ASSERT_FALSE(oazas.isEmpty());
    EXPECT_EQ(oazas.count(oazaCode), oazas.size());
    EXPECT_EQ(window->findChild<QListWidget*>("lbxMain")->currentItem()->data(Qt::UserRole).toInt(), 11);
    window->BuildConditions();
    // The prefecture has 3 characters and the city 4, so the first 7 are fixed. What follows is
    // the name of whichever oaza stood in row 2.
    EXPECT_EQ(window->AreaCaption().left(7), QStringLiteral("東京都千代田区"));

    Combo()->activated(1);
    EXPECT_EQ(Selected(TCategorySearch::alPrefecture), (QList<QByteArray>{"08", "10"}));
    // With two prefectures chosen the city list keeps its single "not specified" row.
    EXPECT_EQ(List(TCategorySearch::alCity)->count(), 1);
    // An unknown kind applies as the whole country, so a job has a condition.
    Combo()->activated(2);
    // The whole country is one default TAreaCode with an empty code, not an empty list; an empty
    // list would give BuildConditions nothing to make a condition from.
    EXPECT_EQ(window->AreaCodeList(), TAreaCodeList{TAreaCode{}});
    EXPECT_EQ(window->findChild<QComboBox*>("cbxArea")->currentIndex(), 0);
    window->BuildConditions();
    EXPECT_EQ(window->Conditions().size(), 1);
}

// Goes through the ways a history shrinks: Delete on a row of the open list, a lower history
// count, and a count of 0, which replaces the combo with the line edit.
TEST_F(CtgrySchHistoryTest, DeleteInTheDropDownAndTheHistoryCount)
{
    for (const char* name : {"a", "b", "c"})
        SearchCities(QString::fromLatin1(name), {"13101"});
    ASSERT_EQ(ComboItems(), (QStringList{"c", "b", "a"}));
    window->show();
    Combo()->showPopup();
    QAbstractItemView* view = Combo()->view();
    // Highlights "b" in the popup while the combo's own current entry stays "c". Delete has to act
    // on the highlighted row, so "c" and "a" remain.
    view->setCurrentIndex(Combo()->model()->index(1, 0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view, &del);
    EXPECT_EQ(ComboItems(), (QStringList{"c", "a"}));
    // Reading the file back shows that the deletion is stored at once and does not wait for the
    // window to close.
    EXPECT_EQ(TCategoryHistoryFile::Load(TCategorySearch::HistoryFileName(), 10).entries.size(), 2);
    Combo()->hidePopup();

    MainSettings.HisCount = 1;
    window->ApplyHistoryCount();
    // Lowering the count to 1 cuts the list from its old end: "a" goes and "c" stays.
    EXPECT_EQ(window->History().entries.size(), 1);
    MainSettings.HisCount = 0;
    window->ApplyHistoryCount();
    EXPECT_FALSE(Combo()->isVisibleTo(window));
    auto* edit = window->findChild<QLineEdit*>("nmedtName");
    EXPECT_TRUE(edit->isVisibleTo(window));
    // The name moves from the combo into the line edit when the two change places, so nothing
    // typed is lost.
    EXPECT_EQ(edit->text(), "c");
    // No history: the last conditions are still kept and restored.
    window->hide();
    edit->setText("zz");
    window->SelectRegion(3);
    window->ClickAreaList(TCategorySearch::alCity, Rows(TCategorySearch::alCity, {"13103"}));
    // SearchCities cannot be used here, because it types into the combo, which is hidden while the
    // count is 0.
    Search();
    // Loads with a limit of 10 rather than the present count of 0, so the limit cannot hide what
    // the file really holds.
    const TCategorySearchHistory stored = TCategoryHistoryFile::Load(TCategorySearch::HistoryFileName(), 10);
    EXPECT_EQ(stored.entries.size(), 1) << "one entry: the current conditions";
    EXPECT_EQ(stored.current.Name, "zz");
    Reopen();
    EXPECT_EQ(window->findChild<QLineEdit*>("nmedtName")->text(), "zz");
    EXPECT_EQ(Selected(TCategorySearch::alCity), QList<QByteArray>{"13103"});
}

// Makes the history write fail by pointing DataFolder at a folder that was not created. The change
// comes after the window was built, so the window has to work out the path when it writes, not
// when it opens.
TEST_F(CtgrySchHistoryTest, AHistoryThatCannotBeWrittenNamesTheFile)
{
    DataFolder = TempFolder() + QStringLiteral("missing/");
    SearchCities("a", {"13101"});
    bool named = false;
    // The search may put up messages of its own, so the whole record is scanned. One message has
    // to carry both the path and the stop icon; the two spread over different messages do not
    // count.
    for (const MsgSeam::Request& m : messages.messages())
        named = named ||
                (m.text.contains(QStringLiteral("missing/Ctgry.shc")) && (m.flags & MsgSeam::MbIconStop));
    EXPECT_TRUE(named);
}

// Exports the same two rows three times: to a new file picked in the dialog, appended to that
// file, and overwriting it with fewer columns. The remembered file name and the recorded messages
// run on from one export to the next, so the steps cannot be reordered.
TEST_F(CtgrySchHistoryTest, SelectionExportWritesCp932LinesAndAppendsWithoutHeader)
{
    SearchCities("", {"13101"});
    ASSERT_EQ(window->GetHitCount(), 7);
    auto* list = window->findChild<QTableView*>("lvResult");
    list->clearSelection();
    // Row 2 is selected before row 0, so a file in page order can be told from one in selection
    // order. The plain Select flag adds to what is selected, which is why the selection is cleared
    // first.
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString path = DataFolder + QStringLiteral("out/hits.csv");
    QDir().mkpath(DataFolder + QStringLiteral("out"));

    // The first time the file dialog chooses the file ("hits" gets the chosen filter's extension).
    messages.allowUnexpected(false);
    // No file is remembered yet, so just two messages come: the question whether to export and the
    // closing report. The file dialog appears between them.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    ModalDriver driver;
    // The handler is registered before the click, because the dialog is modal and the click does
    // not return until it is closed.
    driver.on("dlgExportFile", [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        // The steps below reach into the dialog's child widgets, such as fileNameEdit, which a
        // native dialog would not have.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        dialog->selectNameFilter(dialog->nameFilters()[1]);
        dialog->setDirectory(DataFolder + QStringLiteral("out"));
        // The name as typed (selectFile leaves a focused name field alone).
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QStringLiteral("hits"));
        // accept() is protected in QFileDialog, so it is called by name through the meta object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->findChild<QToolButton*>("sbtnFileExport")->click();
    EXPECT_EQ(messages.messages()[0].text.left(4), QStringLiteral("2 件の"));
    EXPECT_EQ(messages.last().text, QStringLiteral("2 件のデータを出力しました  "));
    EXPECT_EQ(window->ExportFileName().toStdString(), path.toStdString());
    QByteArray bytes = ReadFileBytes(path);
    QList<QByteArray> lines = bytes.split('\n');
    // A header and two rows, each ending in a line break, split into four pieces, the last one
    // empty.
    ASSERT_EQ(lines.size(), 4);
    // Splitting at the line feed leaves the carriage return on each piece, so the comparison also
    // proves the CRLF line end.
    EXPECT_EQ(lines[0], DirExportHeader(DefaultDirExportItems()) + '\r');
    EXPECT_TRUE(lines[1].startsWith("03-3211-0001,")) << "page order";
    EXPECT_TRUE(lines[1].contains(ToAnsi(QStringLiteral("東京都")))) << "CP932";
    EXPECT_TRUE(lines[2].endsWith('\r'));

    // The second time: keep the file, append; no second header.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdNo).answer(MsgSeam::IdOk);
    window->findChild<QToolButton*>("sbtnFileExport")->click();
    // The recorder keeps counting across exports. The first one left messages 0 and 1, so the
    // second begins at 2: index 3 asks about changing the file and index 4 about the existing
    // file.
    EXPECT_TRUE(messages.messages()[3].text.contains(QStringLiteral("出力先を変更しますか？")));
    EXPECT_EQ(messages.messages()[3].flags & MsgSeam::MbDefButton2, unsigned(MsgSeam::MbDefButton2));
    EXPECT_TRUE(messages.messages()[4].text.startsWith(QStringLiteral("既にあるファイルを指定しました")));
    lines = ReadFileBytes(path).split('\n');
    // The four pieces from before plus two appended rows make six; a repeated header would have
    // made seven.
    EXPECT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[3], lines[1]);

    // Overwrite with only the phone item: one header, then the lines.
    QList<TExportItemRec> items = DefaultDirExportItems();
    for (TExportItemRec& it : items)
        it.Chosen = it.Row == 0;
    TExportItemSelect* shown = nullptr;
    driver.on("ExportItemSelect", [&](QWidget* w) {
        shown = static_cast<TExportItemSelect*>(w);
        ASSERT_TRUE(shown);
        // Replaces what the dialog was showing with the prepared list; accept() then hands it to
        // the window as if the user had ticked it.
        shown->LoadItems(items);
        shown->accept();
    });
    window->findChild<QToolButton*>("sbtnExportItemSelect")->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(window->ExportItems()[1].Chosen, false);
    // Opened after the dialog closed and while the window is still alive, so the choice must have
    // been saved on acceptance.
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(ReadDirExportItems(ini, "CATEGORY SEARCH")[0].Chosen, true);
    EXPECT_EQ(ReadDirExportItems(ini, "CATEGORY SEARCH")[5].Chosen, false);
    // The third answer is the one about the existing file: Yes overwrites, where No appended
    // before.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    window->findChild<QToolButton*>("sbtnFileExport")->click();
    // Row 2 is a fax number: with the phone item alone its line is empty and not written.
    EXPECT_EQ(window->RowText(2, TDirSearchForm::ColKind), "Fax");
    EXPECT_EQ(ReadFileBytes(path), ToAnsi(QStringLiteral("電話番号\r\n03-3211-0001\r\n")));
    EXPECT_EQ(messages.last().text, QStringLiteral("1 件のデータを出力しました  "));
}

// Makes the disk fail at different steps of an export and checks that the old file keeps its
// bytes, that the message gives path and cause, and that no extra file is left in the folder.
TEST_F(CtgrySchHistoryTest, ASelectionExportTheDiscRefusesKeepsTheFileAndNamesTheCause)
{
    const QString path = DataFolder + QStringLiteral("hits.csv");
    const QByteArray old = "old\r\n";
    // The window keeps its export file when it closes: the remembered one is written after it went.
    delete window.data();
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteString(QStringLiteral("CATEGORY SEARCH"), QStringLiteral("ExportFile"), path);
        // The new window reads the settings from disk, so the change has to be written out before
        // the window is constructed.
        ASSERT_TRUE(ini.UpdateFile());
    }
    window = new TCategorySearch(nullptr, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SearchCities("", {"13101"});
    ASSERT_EQ(window->GetHitCount(), 7);
    auto* list = window->findChild<QTableView*>("lvResult");
    // ClearAndSelect leaves exactly one row chosen, whatever the search had selected.
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    struct Case
    {
        // Yes takes the overwrite path, which is made to fail at sync and at rename; No takes the
        // append path, which is made to fail at open.
        int overwriteOrAppend; // the answer to "既にあるファイル..."
        FileSync::Step step;
        int error;
        QString cause;
    } cases[] = {
        {MsgSeam::IdYes, FileSync::Step::Sync, ENOSPC, QStringLiteral("ディスクの空き容量が足りません")},
        {MsgSeam::IdYes, FileSync::Step::Rename, EACCES, QStringLiteral("書き込みが許可されていません")},
        {MsgSeam::IdNo, FileSync::Step::Open, EROFS, QStringLiteral("書き込みが許可されていません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause.toStdString());
        WriteFileBytes(path, old);
        // The recorder still holds the messages of earlier passes, so each pass measures its own
        // share: export question, change of file, existing file, error.
        const int before = messages.count();
        messages.allowUnexpected(false);
        messages.answer(MsgSeam::IdYes)
            .answer(MsgSeam::IdNo)
            .answer(c.overwriteOrAppend)
            .answer(MsgSeam::IdOk);
        FileSync::InjectFailure(c.step, c.error);
        WindowInput::Click(window->findChild<QToolButton*>("sbtnFileExport"));
        // Error 0 takes the injected failure away again, so it cannot reach the next case, which
        // may fail at another step.
        FileSync::InjectFailure(c.step, 0);
        ASSERT_EQ(messages.count() - before, 4);
        EXPECT_EQ(messages.last().text,
                  QDir::toNativeSeparators(path) + QStringLiteral("  \r\n") + c.cause + QStringLiteral("  "));
        EXPECT_TRUE(messages.last().flags & MsgSeam::MbIconStop);
        EXPECT_EQ(ReadFileBytes(path), old);
        // The wildcard and the Hidden flag also catch a temporary file beside the target, so the
        // list has to be exactly the one name.
        EXPECT_EQ(QDir(DataFolder).entryList({QStringLiteral("hits.csv*")}, QDir::Files | QDir::Hidden),
                  QStringList{"hits.csv"});
    }
}

// Covers a selection whose rows yield no text. Row 2 is a fax number and the phone item alone is
// chosen, so the row gives no line; the result then depends on the answer about the existing file.
TEST_F(CtgrySchHistoryTest, ASelectionThatGivesNoLineOverwritesWithTheHeaderAloneAndAppendsNothing)
{
    const QString path = DataFolder + QStringLiteral("hits.csv");
    const QByteArray old = "old\r\n";
    delete window.data();
    {
        // The phone item alone, and the file remembered.
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        const QString section = QStringLiteral("CATEGORY SEARCH");
        ini.WriteString(section, QStringLiteral("ExportFile"), path);
        QStringList numbers;
        QStringList chosen;
        // Both keys need one value for each of the 19 items, since a list of another length is
        // replaced by the defaults. This gives the order 0 to 18 and the marks 1,0,0 and so on.
        for (int i = 0; i < 19; ++i) {
            numbers << QString::number(i);
            chosen << (i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        ini.WriteString(section, QStringLiteral("ExportItemIndex"), numbers.join(u','));
        ini.WriteString(section, QStringLiteral("ExportItemExport"), chosen.join(u','));
        ASSERT_TRUE(ini.UpdateFile());
    }
    window = new TCategorySearch(nullptr, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    SearchCities("", {"13101"});
    ASSERT_EQ(window->RowText(2, TDirSearchForm::ColKind), "Fax");
    auto* list = window->findChild<QTableView*>("lvResult");
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Appending nothing leaves the old bytes untouched; overwriting replaces them with the header
    // line of the one chosen item.
    const struct
    {
        int overwriteOrAppend;
        QByteArray after;
    } cases[] = {
        {MsgSeam::IdNo, old},
        {MsgSeam::IdYes, ToAnsi(QStringLiteral("電話番号\r\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overwriteOrAppend);
        WriteFileBytes(path, old);
        messages.allowUnexpected(false);
        messages.answer(MsgSeam::IdYes)
            .answer(MsgSeam::IdNo)
            .answer(c.overwriteOrAppend)
            .answer(MsgSeam::IdOk);
        WindowInput::Click(window->findChild<QToolButton*>("sbtnFileExport"));
        // An empty result still ends in the ordinary report, with a count of 0.
        EXPECT_EQ(messages.last().text, QStringLiteral("0 件のデータを出力しました  "));
        EXPECT_EQ(ReadFileBytes(path), c.after);
        EXPECT_EQ(QDir(DataFolder).entryList({QStringLiteral("hits.csv*")}, QDir::Files | QDir::Hidden),
                  QStringList{"hits.csv"});
    }
}

// Moves one item through the list and follows it by its Row number. The steps build on each other,
// so each expected position depends on the moves before it.
TEST_F(CtgrySchHistoryTest, ItemDialogMovesResortsAndRefusesNoItem)
{
    TExportItemSelect dialog(window);
    dialog.LoadItems(DefaultDirExportItems());
    auto* list = dialog.findChild<QListWidget*>("lvExportItem");
    EXPECT_EQ(list->currentRow(), 0);
    // Reads the present order through StoreItems, as a caller of the dialog would, and returns the
    // Row numbers. An item keeps its Row when it moves, so the numbers show who went where.
    auto order = [&] {
        QList<TExportItemRec> items;
        dialog.StoreItems(items);
        QList<int> rows;
        for (const TExportItemRec& it : items)
            rows << it.Row;
        return rows;
    };
    dialog.MoveFocused(TExportItemSelect::mvUp);
    EXPECT_EQ(order().first(), 0) << "nothing at the top";
    list->item(0)->setCheckState(Qt::Unchecked);
    dialog.MoveFocused(TExportItemSelect::mvBottom);
    EXPECT_EQ(order().last(), 0);
    // The current row follows the moved item to the last of 19 places, so the next move acts on
    // the same item.
    EXPECT_EQ(list->currentRow(), 18);
    EXPECT_EQ(list->item(18)->checkState(), Qt::Unchecked) << "the mark moves with the row";
    dialog.MoveFocused(TExportItemSelect::mvDown);
    EXPECT_EQ(order().last(), 0);
    dialog.MoveFocused(TExportItemSelect::mvUp);
    EXPECT_EQ(order()[17], 0);
    list->setCurrentRow(5);
    dialog.MoveFocused(TExportItemSelect::mvTop);
    // Item 0 stands at place 17 by now, so the places before it hold items 1, 2, 3 and so on.
    // Place 5 holds item 6, and that is the one moved to the top.
    EXPECT_EQ(order().first(), 6);
    dialog.findChild<QPushButton*>("bbtnReSort")->click();
    QList<int> sorted(19);
    std::iota(sorted.begin(), sorted.end(), 0);
    EXPECT_EQ(order(), sorted);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked) << "並びを戻す keeps the marks";
    EXPECT_EQ(list->currentRow(), 0);

    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    messages.answer(MsgSeam::IdOk);
    dialog.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("出力する項目は１つ以上選択してください  "));
    // A dialog's result starts as Rejected, so this shows that OK did not accept it while no item
    // was marked.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.findChild<QPushButton*>("bbtnAll")->click();
    dialog.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Writes a changed item list to the two ini keys, reads it back, then damages the keys one at a
// time to show that each has its own fallback.
TEST(DirExportItemsTest, KeysRoundTripAndFallBack)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("a.ini"));
    QList<TExportItemRec> items = DefaultDirExportItems();
    // After the move the order is 3,0,1,2,4 and so on, so index 4 below is again the item with Row
    // 4.
    items.move(3, 0);
    items[4].Chosen = false;
    WriteDirExportItems(ini, "S", items);
    EXPECT_EQ(ini.ReadString("S", "ExportItemIndex", ""), "3,0,1,2,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
    const QList<TExportItemRec> back = ReadDirExportItems(ini, "S");
    ASSERT_EQ(back.size(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(back[i].ItemNo, items[i].ItemNo);
        EXPECT_EQ(back[i].Row, items[i].Row);
        EXPECT_EQ(back[i].Chosen, items[i].Chosen);
    }
    // Marks of another length: all chosen; numbers of another length: table order.
    ini.WriteString("S", "ExportItemExport", "1,0");
    for (const TExportItemRec& it : ReadDirExportItems(ini, "S"))
        EXPECT_TRUE(it.Chosen);
    // Bad marks do not disturb the order: item 3 is still first.
    EXPECT_EQ(ReadDirExportItems(ini, "S")[0].Row, 3);
    ini.WriteString("S", "ExportItemIndex", "3,0");
    EXPECT_EQ(ReadDirExportItems(ini, "S")[0].Row, 0);
}

// Uses a folder with the name of the export file, which cannot be opened for writing as a file.
// The error has to reach the user with the path in it, and the failed job must not enter the
// history.
TEST_F(CtgrySchHistoryTest, AWholeDataExportThatCannotOpenItsFileNamesIt)
{
    const QString folderAsFile = DataFolder + QStringLiteral("taken.csv");
    QDir().mkpath(folderAsFile);
    // Written after the window goes, which writes its own.
    delete window.data();
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteString("CATEGORY SEARCH", "ExportFile", folderAsFile);
        ASSERT_TRUE(ini.UpdateFile());
    }
    window = new TCategorySearch(nullptr, nullptr);
    EXPECT_EQ(window->ExportFileName(), folderAsFile);
    EXPECT_FALSE(Button("bbtnFileExport")->isVisibleTo(window)) << "only the selection export here";
    window->SelectRegion(3);
    window->ClickAreaList(TCategorySearch::alCity, Rows(TCategorySearch::alCity, {"13101"}));
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    // Called directly, because the button for it is hidden in this window and the user cannot
    // press it.
    window->bbtnFileExportClick();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!window->IsSearching())
            loop.quit();
    });
    poll.start(0);
    if (window->IsSearching())
        loop.exec();
    // Three questions and the error make four, so no further report of success followed.
    ASSERT_EQ(messages.count(), 4);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("ファイル出力エラー  \r\nRC = 104  \r\n")));
    EXPECT_TRUE(messages.last().text.contains(folderAsFile));
    EXPECT_EQ(window->LastOutcome(), 3);
    EXPECT_TRUE(window->History().entries.isEmpty()) << "an error records nothing";
}

// Activates the window while a modal dialog is open and expects the dialog to be the active window
// afterwards.
TEST_F(CtgrySchHistoryTest, ActivatingTheWindowBringsTheModalWindowForward)
{
    window->show();
    QDialog other;
    other.setObjectName("other");
    bool active = false;
    ModalDriver driver;
    driver.on("other", [&](QWidget* w) {
        QApplication::setActiveWindow(window);
        QEvent activate(QEvent::WindowActivate);
        // The event is also sent by hand, so the window's handler runs even if the platform
        // delivers no activation itself.
        QApplication::sendEvent(window, &activate);
        // Gives anything the handler posted a chance to run before the active window is read.
        QCoreApplication::processEvents();
        active = QApplication::activeWindow() == w;
        static_cast<QDialog*>(w)->reject();
    });
    other.exec();
    EXPECT_TRUE(active);
}
