// The import window: settings, the preview, the enabling rules, the mapping buttons and the drag, the checks
// before a run, the safety copy and a run into the open book.
#include "dataexchange/FImport.h"

#include "core/DBInfo.h"
#include "dataexchange/ConstIn.h"
#include "dataexchange/SetOrdVw.h"
#include "maintenance/DataFolderFixture.h"
#include "platform/LibraryLoader.h"
#include "support/GridCells.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Compared whole in the test of the checks before a run, so the trailing blanks and the CR LF
// belong to the expected text. The window has to ask with exactly these characters.
const QString ImportConfirm =
    QStringLiteral("テキストファイルの取り込みを開始します  \r\nよろしいですか？  ");

// Gives each test its own data folder with an open book of two records, 山田 and 佐藤, and six history
// lists. No window exists after SetUp. A test first writes the settings or files it needs, then
// calls open(), which builds the window on raw pointers into what the fixture owns. Message boxes
// are answered from a MessageRecorder, so the answers must be queued before the click or call that
// raises the box.
class FImportTest : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the history files and the book below are placed in folders
        // that it prepares.
        DataFolderFixture::SetUp();
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // The names run from import0.mtd to import5.mtd. All six are loaded here, since open()
        // passes on the pointers as they are and a test later counts the entries of the first one.
        for (std::size_t i = 0; i < m_histories.size(); ++i) {
            m_histories[i] = std::make_unique<THistoryData>(
                HistoryFolder + QStringLiteral("import%1.mtd").arg(i), true, 100);
            ASSERT_TRUE(m_histories[i]->Load());
        }
        // Both are globals and would carry over from an earlier test. With a password set and
        // AdminMode false, a run that maps the protected item is refused, so each test starts with
        // no password.
        AdminPassword.clear();
        AdminMode = false;
        dm = std::make_unique<TDMQuenrid215>();
        // The table has to be created before OpenAdrs can open it. The book name given here turns
        // up again as a folder of the safety copy, in backup.imp/Adrs/アドレス.
        dm->CreateAdrsTable(QStringLiteral("アドレス"));
        ASSERT_TRUE(dm->OpenAdrs());
    }
    void TearDown() override
    {
        // The window goes first, because it was given raw pointers to the table and the histories.
        // Its destruction also stores its position in the settings file, so the data folder must
        // still be there; the base is therefore torn down last.
        m_window.reset();
        dm.reset();
        // Takes back the failing load that the converter test sets and leaves in place, so that
        // later tests can load the library again.
        LibraryLoader::ClearFailures();
        AdminPassword.clear();
        AdminMode = false;
        DataFolderFixture::TearDown();
    }

    // Writes keys into the import section of the settings file. Call it before open() when the
    // window is to start with them. UpdateFile is what brings the values to disk, and a failed
    // write ends the helper with a fatal failure.
    void settings(const QList<std::pair<QString, QString>>& keys)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : keys)
            ini.WriteString(FileImportSection, key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    QString stored(const QString& key) const
    {
        return TMemIniFile(DataRootFolder + MainSettingsFileName)
            .ReadString(FileImportSection, key, "<none>");
    }
    QString csv(const QString& name, const QString& text)
    {
        // The text goes out through ToAnsi, which the window then recognises as Shift-JIS.
        // Characters that Shift-JIS lacks, such as 𠮷, would not survive this, so the tests that
        // need them write UTF-8 or UTF-16 bytes themselves.
        const QString path = DataFolder + name;
        WriteFileBytes(path, ToAnsi(text));
        return path;
    }

    // Builds the window without showing it; the tests that need real input or painting call show()
    // themselves. The new window is constructed before the assignment destroys an older one, so a
    // test that opens a second window resets m_window first to keep the two from overlapping.
    TFileImport& open()
    {
        TFileImportSource source;
        source.Adrs = dm->AdrsTable();
        source.BookIndex = 0;
        source.Histories = {m_histories[0].get(), m_histories[1].get(), m_histories[2].get(),
                            m_histories[3].get(), m_histories[4].get(), m_histories[5].get()};
        m_window = std::make_unique<TFileImport>(nullptr, std::move(source));
        return *m_window;
    }
    // Looks a control up by its object name. The result is null when the name or the type does not
    // match, and most callers use it unchecked, so renaming a control in the window makes these
    // tests crash rather than fail with a message.
    template <class W> W* child(const char* name) const
    {
        return m_window->findChild<W*>(QLatin1String(name));
    }
    QToolButton* button(const char* name) const { return child<QToolButton>(name); }
    // Item and part count from 1 as in the mapping, while the grid counts from 0: cell(19, 2)
    // reads row 18, column 1.
    QString cell(int item, int part) const
    {
        return child<QTableWidget>("sgDest")->item(item - 1, part - 1)->text();
    }
    // The preview lists the file's columns downwards, one per row, so a file column is a grid row
    // here. Column counts from 0: selectColumn(2) picks the third field of the file. Grid column 0
    // holds the running number and column 1 the header text.
    void selectColumn(int column) const { child<QTableWidget>("sgSrc")->setCurrentCell(column, 1); }

    // Name and postal code of every record after the first skip ones.
    QStringList added(int skip = 2) const
    {
        // The default skip of 2 passes over the fixture's own 山田 and 佐藤. A test that imports
        // several times into the same book passes the number of records already there.
        QStringList out;
        Table& t = *dm->AdrsTable();
        t.refresh();
        int n = 0;
        // The counter rises before the comparison, so with skip 2 the third record is the first
        // one taken. NameKanji is kept as hex text and needs HexTextToWide, whereas Pos is plain
        // ANSI; swapping the two decoders would give garbage.
        for (t.first(); !t.eof(); t.next())
            if (++n > skip)
                out << HexTextToWide(t.fieldByName(QStringLiteral("NameKanji")).asAnsi()) + "/" +
                           ToWide(t.fieldByName(QStringLiteral("Pos")).asAnsi());
        return out;
    }
    // Loads a UTF-8 file with a header, maps it by its header and runs it; the report's text.
    QString importUtf8(const QByteArray& bytes, bool completion = true)
    {
        // The recorder lives only as long as this call, so the report's text is returned as a
        // copy. Three boxes are expected in a good run: the question of the automatic mapping, the
        // confirmation and the report.
        MessageRecorder messages;
        TFileImport& w = open();
        const QString file = DataFolder + "sheet.csv";
        WriteFileBytes(file, bytes);
        if (!w.LoadFilePreview(file))
            return "<refused>";
        messages.answer(MsgSeam::IdYes);
        button("bbtnAllSet")->click();
        // The check box is worded the other way round: ticked means no completion. It is set after
        // the automatic mapping and before the run that reads it.
        child<QCheckBox>("chkNotAutoSupplement")->setChecked(!completion);
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        w.btnImportClick();
        return messages.messages().isEmpty() ? QString() : messages.last().text;
    }
    static QString report(int read, int done, int refused = 0)
    {
        // The two counts are filled in first, and the refused part is added only when there is
        // something to report. A report without refusals is therefore the exact beginning of one
        // with refusals and the same counts, which the test of the notes makes use of.
        QString text =
            QStringLiteral("テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : %1 件  \r\n"
                           "登録件数 : %2 件  ")
                .arg(read)
                .arg(done);
        // The folder is appended after arg() has filled in the count, so a percent sign in the
        // path cannot be taken for a placeholder.
        if (refused > 0)
            text += QStringLiteral("\r\n\r\n取り込めなかった件数 : %1 件  \r\n"
                                   "理由と内容は「InError.txt」に出力しました  \r\n")
                        .arg(refused) +
                    DataFolder + "InError.txt  ";
        return text;
    }

    // Gives the names of the whole book in table order, with the two original records in front.
    // Comparing the full list also shows that an import did not touch or reorder what was there.
    QStringList names() const
    {
        QStringList out;
        Table& t = *dm->AdrsTable();
        t.refresh();
        for (t.first(); !t.eof(); t.next())
            out << HexTextToWide(t.fieldByName(QStringLiteral("NameKanji")).asAnsi());
        return out;
    }

    // The declaration order matters when a test ends early: members are destroyed from the last to
    // the first, so the window goes before the histories and the table it points to.
    std::unique_ptr<TDMQuenrid215> dm;
    std::array<std::unique_ptr<THistoryData>, 6> m_histories;
    std::unique_ptr<TFileImport> m_window;
};

TEST_F(FImportTest, SettingsAndTheEnablingRules)
{
    // The named file does not exist, and 2 and 5 are not usable choices. The window must then
    // start with an empty file name, with adding as the import type and with rbAll. SetCorp is
    // valid and leaves chkSetCorp ticked, on which a later step relies.
    settings(
        {{"File", DataFolder + "gone.csv"}, {"ImportType", "2"}, {"SetCorpType", "5"}, {"SetCorp", "1"}});
    TFileImport& w = open();
    EXPECT_EQ(child<QLineEdit>("edtFile")->text(), "");
    EXPECT_TRUE(child<QRadioButton>("rbImportAdd")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("rbAll")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chkPriorityClass")->isChecked()); // default on
    EXPECT_FALSE(child<QPushButton>("btnImport")->isEnabled());
    EXPECT_FALSE(child<QTableWidget>("sgDest")->isEnabled());
    // With no file loaded the preview still shows twenty empty rows, so a row count of 20 in these
    // tests means that nothing has been loaded.
    EXPECT_EQ(child<QTableWidget>("sgSrc")->rowCount(), 20);
    // The window is not shown in this test, so isVisible() would be false for both. isVisibleTo
    // asks whether the button would appear once the window does, which is how the swap between Set
    // and Add can be checked.
    EXPECT_TRUE(button("bbtnSet")->isVisibleTo(&w));
    EXPECT_FALSE(button("bbtnAdd")->isVisibleTo(&w));
    for (const char* name : {"bbtnSet", "bbtnConst", "bbtnDelete", "bbtnRowClear", "bbtnAllClear", "bbtnUp",
                             "bbtnDown", "bbtnAllSet"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;

    // Update mode before a file: the matching controls stay off; the company options go off whatever ticks.
    child<QRadioButton>("rbImportUpdate")->click();
    EXPECT_FALSE(child<QRadioButton>("rbRecNo")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("cbxMatchingFileItem")->isEnabled());
    for (const char* name : {"chkNotAutoSupplement", "chkSetCorp", "rbAll", "rbNoName", "chkPriorityClass"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    // A file with nothing but a header is enough for the matching controls. The combo box follows
    // the chosen rule by looking for its name among the header texts: first レコード番号, the third
    // column, then 顧客コード, the second, once the other radio button is clicked.
    ASSERT_TRUE(w.LoadFilePreview(csv("a.csv", "名前,顧客コード,レコード番号\r\n")));
    EXPECT_TRUE(child<QRadioButton>("rbRecNo")->isEnabled());
    EXPECT_EQ(child<QComboBox>("cbxMatchingFileItem")->currentText(), "レコード番号");
    child<QRadioButton>("rbCustomCode")->click();
    EXPECT_EQ(child<QComboBox>("cbxMatchingFileItem")->currentText(), "顧客コード");
    child<QRadioButton>("rbImportAdd")->click();
    EXPECT_TRUE(child<QWidget>("rbNoName")->isEnabled());
    // The box was ticked by the stored SetCorp value, so this click unticks it and the choices
    // that depend on it go off.
    child<QCheckBox>("chkSetCorp")->click();
    EXPECT_FALSE(child<QWidget>("rbNoName")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnImport")->isEnabled());

    // Cancel writes nothing but the position.
    m_window.reset();
    // The radio buttons were clicked several times, yet the unusable 2 is still in the file: the
    // choices are not written when the window goes away without a run. Left had no value before
    // and has one now.
    EXPECT_EQ(stored("ImportType"), "2");
    EXPECT_NE(stored("Left"), "<none>");
}

TEST_F(FImportTest, PreviewRefusalsKeepTheLoadedFile)
{
    MessageRecorder messages;
    TFileImport& w = open();
    const QString file = csv("a.csv", "会社名,,\"\",\"b,c\"\r\nx\r\n");
    ASSERT_TRUE(w.LoadFilePreview(file));
    auto* src = child<QTableWidget>("sgSrc");
    // The first line has four fields: 会社名, an empty one, a quoted empty one and "b,c", whose comma
    // is inside the quotes and does not split it. The preview shows the raw field with its quotes,
    // and the numbers are padded to three characters.
    ASSERT_EQ(src->rowCount(), 4);
    EXPECT_EQ(src->item(3, 1)->text(), "\"b,c\"");
    EXPECT_EQ(src->item(0, 0)->text(), "  1");

    // A blank and a "" first-line text show as 項目n.
    selectColumn(1);
    button("bbtnSet")->click();
    EXPECT_EQ(cell(1, 1), "項目2");
    EXPECT_EQ(w.Mapping().Spec(1, 1).kind, TImportPartSpec::BlankColumn);

    // One answer for each of the two refusals that follow. The first path is the error list's name
    // in capitals, so the comparison must ignore case.
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    // A text that is not the loaded file is put in the edit, to see that a refusal brings back the
    // name of the file that is still loaded. The mapping made above has to survive both refusals
    // too.
    child<QLineEdit>("edtFile")->setText("x");
    EXPECT_FALSE(w.LoadFilePreview(DataFolder.toUpper() + "INERROR.TXT"));
    EXPECT_EQ(child<QLineEdit>("edtFile")->text(), file);
    EXPECT_FALSE(w.LoadFilePreview(csv("empty.csv", "")));
    EXPECT_EQ(messages.last().text, "指定したテキストファイルには内容がありませんでした  ");
    EXPECT_TRUE(w.Mapping().IsSet(1));

    // Enter on the loaded name does not reload (the mapping stays); another file clears it.
    child<QLineEdit>("edtFile")->setText(file);
    QTest::keyClick(child<QLineEdit>("edtFile"), Qt::Key_Return);
    EXPECT_TRUE(w.Mapping().IsSet(1));
    child<QLineEdit>("edtFile")->setText(csv("b.csv", "x\r\n"));
    QTest::keyClick(child<QLineEdit>("edtFile"), Qt::Key_Return);
    EXPECT_FALSE(w.Mapping().IsSet(1));
    EXPECT_EQ(src->rowCount(), 1);

    // A name that cannot be found takes the same way back: after the message the edit shows b.csv,
    // the file loaded last.
    messages.answer(MsgSeam::IdOk);
    child<QLineEdit>("edtFile")->setText(DataFolder + "missing.csv");
    QTest::keyClick(child<QLineEdit>("edtFile"), Qt::Key_Return);
    EXPECT_EQ(messages.last().text, "指定したテキストファイルが見つかりません  ");
    EXPECT_EQ(child<QLineEdit>("edtFile")->text(), DataFolder + "b.csv");
}

TEST_F(FImportTest, MappingButtonsConstantsAndTheView)
{
    MessageRecorder messages;
    TFileImport& w = open();
    ASSERT_TRUE(w.LoadFilePreview(csv("a.csv", "会社名,電話,〒,都道府県,住所\r\n")));
    w.SelectItem(19);
    selectColumn(0);
    button("bbtnSet")->click();
    EXPECT_EQ(cell(19, 1), "会社名");
    // Once the item has a part, Add takes the place of Set, because the next column would be
    // appended and not put in first.
    EXPECT_FALSE(button("bbtnSet")->isVisibleTo(&w));
    EXPECT_TRUE(button("bbtnAdd")->isEnabled());

    // A constant through its dialog, limited to the item's width.
    ModalDriver driver;
    // The dialog is modal and blocks inside the button's click, so the handler has to be
    // registered beforehand. It runs while the dialog is open and must close it, or the click
    // would not return.
    driver.on("ConstantInput", [](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edtConst");
        // Two hundred characters go in and 120 stay, the limit for item 19. The second text has a
        // blank on each side, and the mapping receives it without them.
        edit->setText(QString(200, 'x'));
        EXPECT_EQ(edit->text().size(), 120);
        edit->setText(" 株式会社 ");
        d->findChild<QPushButton*>("btnOk")->click();
    });
    button("bbtnConst")->click();
    EXPECT_EQ(cell(19, 2), "株式会社");
    EXPECT_EQ(w.Mapping().Spec(19, 2).kind, TImportPartSpec::Constant);
    // The view lists the parts of one item downwards: row 0 is the column 会社名 and row 1 the
    // constant. Row 8 is numbered although it has no part, so unused places are shown as well.
    driver.on("SetOrderView", [](QWidget* d) {
        auto* grid = d->findChild<QTableWidget*>("sgSetOrder");
        EXPECT_EQ(grid->item(1, 1)->text(), "株式会社");
        EXPECT_EQ(grid->item(8, 0)->text(), " 9");
        static_cast<QDialog*>(d)->reject();
    });
    // The signal is emitted directly, as no real double click is possible on a window that is not
    // shown. Row 18 is item 19.
    child<QTableWidget>("sgDest")->cellDoubleClicked(18, 0);

    // Up moves the whole mapping; Delete takes the last part.
    button("bbtnUp")->click();
    EXPECT_EQ(w.SelectedItem(), 18);
    EXPECT_EQ(cell(18, 2), "株式会社");
    EXPECT_FALSE(w.Mapping().IsSet(19));
    QTest::keyClick(child<QTableWidget>("sgDest"), Qt::Key_Delete);
    EXPECT_EQ(cell(18, 2), "");
    button("bbtnRowClear")->click();
    EXPECT_FALSE(button("bbtnUp")->isEnabled());
    EXPECT_FALSE(button("bbtnAllClear")->isEnabled());

    // Auto set asks first, then maps by the header texts and ticks skip-first-line.
    messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    button("bbtnAllSet")->click();
    EXPECT_FALSE(w.Mapping().AnySet());
    button("bbtnAllSet")->click();
    EXPECT_EQ(w.Mapping().Spec(19, 1).column, 0);
    EXPECT_EQ(w.Mapping().Spec(3, 1).column, 1);
    EXPECT_EQ(w.Mapping().Spec(9, 1).column, 2);
    // 都道府県 and 住所 both belong to the address, item 10. They become its parts 1 and 2 in the order
    // of the file, so the prefecture comes before the rest.
    EXPECT_EQ(w.Mapping().Spec(10, 1).column, 3);
    EXPECT_EQ(w.Mapping().Spec(10, 2).column, 4);
    EXPECT_TRUE(child<QCheckBox>("chkSkipRecord")->isChecked());
}

TEST_F(FImportTest, DraggingAColumnOntoTheItems)
{
    TFileImport& w = open();
    ASSERT_TRUE(w.LoadFilePreview(csv("a.csv", "a,b,c\r\n")));
    w.show();
    auto* dest = child<QTableWidget>("sgDest");
    // Row 10 is put at the top so that there are rows above it to scroll to. Starting at row 0,
    // the moves over the caption could not change anything.
    dest->scrollToItem(dest->item(10, 0), QAbstractItemView::PositionAtTop);
    selectColumn(2);
    QMimeData data;
    // The data carries the file column as text, counted from 0, so "2" is the third column, "c".
    data.setData(ImportColumnMime, "2");
    // Move and drop events go to the widget that accepted the last enter, as in a real drag.
    const auto send = [&](QWidget* target, QEvent::Type type, QPoint at, const QMimeData* mime = nullptr) {
        mime = mime ? mime : &data;
        if (type == QEvent::Drop) {
            QDropEvent e(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
            return e.isAccepted();
        }
        QDragMoveEvent e(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    };
    // Over the caption row: refused, and the list scrolls up one row per move.
    const int top = dest->rowAt(0);
    QWidget* header = dest->horizontalHeader()->viewport();
    // The enter is accepted although nothing may be dropped here. Qt sends moves only to a widget
    // that took the enter, so a refusal at this point would stop the scrolling that the moves
    // bring about.
    EXPECT_TRUE(send(header, QEvent::DragEnter, {5, 5}));
    EXPECT_FALSE(send(header, QEvent::DragMove, {5, 5}));
    EXPECT_FALSE(send(header, QEvent::DragMove, {6, 5}));
    // Two moves, two rows: if the list started at row 10, row 8 is now at the top.
    EXPECT_EQ(dest->rowAt(0), top - 2);
    EXPECT_FALSE(send(header, QEvent::Drop, {5, 5}));
    EXPECT_FALSE(w.Mapping().AnySet());

    // Over a data row: that row is selected and the drop sets the column, then adds to it.
    const int row = top;
    // Taken after the scrolling, since the rectangle is in viewport coordinates and the row has
    // moved down by two rows. A point computed earlier would hit another row.
    const QPoint at = dest->visualItemRect(dest->item(row, 0)).center();
    EXPECT_TRUE(send(dest->viewport(), QEvent::DragEnter, at));
    EXPECT_TRUE(send(dest->viewport(), QEvent::DragMove, at));
    // SelectedItem counts from 1 and the grid row from 0, hence the added one.
    EXPECT_EQ(w.SelectedItem(), row + 1);
    EXPECT_TRUE(send(dest->viewport(), QEvent::Drop, at));
    EXPECT_EQ(cell(row + 1, 1), "c");
    send(dest->viewport(), QEvent::DragEnter, at);
    EXPECT_TRUE(send(dest->viewport(), QEvent::Drop, at));
    EXPECT_EQ(cell(row + 1, 2), "c");

    // Something else is refused.
    QMimeData other;
    other.setText("c");
    // The result of this enter is left open; what counts is that neither the move nor the drop
    // takes plain text.
    send(dest->viewport(), QEvent::DragEnter, at, &other);
    EXPECT_FALSE(send(dest->viewport(), QEvent::DragMove, at, &other));
    EXPECT_FALSE(send(dest->viewport(), QEvent::Drop, at, &other));
    // The foreign drag ends without an accepted drop, so the leave event closes it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(dest->viewport(), &leave);
}

TEST_F(FImportTest, ChecksBeforeTheRunInTheirOrder)
{
    MessageRecorder messages;
    TFileImport& w = open();
    // From here each stage removes the obstacle of the stage before, so the next check in the
    // order is the one that speaks: no file, no item, the administrator rule, a single line, the
    // matching rule and last the confirmation.
    messages.answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(messages.last().text, "テキストファイルが読み込まれていません  ");

    ASSERT_TRUE(w.LoadFilePreview(csv("a.csv", "名前,顧客コード,保護\r\n")));
    messages.answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(messages.last().text, "入力する項目がセットされていません  ");

    // A password with AdminMode still false is the state in which the protected item, number 74,
    // may not be imported.
    AdminPassword = QStringLiteral("secret");
    w.SelectItem(74);
    selectColumn(2);
    button("bbtnSet")->click();
    messages.answer(MsgSeam::IdOk);
    w.btnImportClick();
    // The mask 0xF0 keeps the icon part of the message box flags, so the button bits do not
    // disturb the comparison. Below, 0xF00 does the same for the default button.
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconExclamation));
    EXPECT_TRUE(messages.last().text.startsWith("管理者モードでなければ"));
    // Item 74 is emptied again, otherwise the administrator rule would stop the next run before
    // the line count is looked at.
    button("bbtnRowClear")->click();

    // Header only with skip-first-line.
    w.SelectItem(24);
    selectColumn(0);
    button("bbtnSet")->click();
    child<QCheckBox>("chkSkipRecord")->setChecked(true);
    messages.answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(messages.last().text, "指定したテキストファイルには  \r\n内容が１件しかありませんでした  ");

    // Update by customer code: item 2 is cleared; when it was the only item the run refuses.
    child<QCheckBox>("chkSkipRecord")->setChecked(false);
    button("bbtnRowClear")->click();
    w.SelectItem(2);
    selectColumn(1);
    button("bbtnSet")->click();
    child<QRadioButton>("rbImportUpdate")->click();
    child<QRadioButton>("rbCustomCode")->click();
    // One click gives two boxes: first the notice that item 2 is cleared, because the customer
    // code serves for matching, then the refusal because nothing else is mapped. They are the
    // fifth and sixth messages, so the notice has index 4. Item 2 stays cleared although the run
    // did not take place.
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(messages.count(), 6);
    EXPECT_TRUE(messages.messages()[4].text.startsWith("顧客コードで突き合わすため"));
    EXPECT_EQ(messages.last().text, "入力する項目がセットされていません  ");
    EXPECT_FALSE(w.Mapping().IsSet(2));

    // The confirmation's No (the default) stops.
    w.SelectItem(24);
    button("bbtnSet")->click();
    messages.answer(MsgSeam::IdNo);
    w.btnImportClick();
    EXPECT_EQ(messages.last().text, ImportConfirm);
    EXPECT_EQ(messages.last().flags & 0xF00, unsigned(MsgSeam::MbDefButton2));
    EXPECT_FALSE(QDir(DataFolder + "backup.imp").exists());
}

TEST_F(FImportTest, ARunMakesTheSafetyCopyStoresAndSavesTheSettings)
{
    MessageRecorder messages;
    TFileImport& w = open();
    const QString file = csv("a.csv", "名前,部署\r\n青木,営業\r\n井上,総務\r\n");
    child<QLineEdit>("edtFile")->setText(file);
    ASSERT_TRUE(w.LoadFilePreview(file));
    // The automatic mapping also ticks skip-first-line. That is why three lines give two records
    // read and why SkipRecord is stored as 1.
    messages.answer(MsgSeam::IdYes);
    button("bbtnAllSet")->click();
    child<QCheckBox>("chkNotAutoSupplement")->setChecked(true);
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(messages.last().text,
              "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 2 件  \r\n"
              "登録件数 : 2 件  ");
    EXPECT_EQ(names(), (QStringList{"山田", "佐藤", "青木", "井上"}));
    // The copy is looked for under the book's own name, so the path depends on the name used in
    // SetUp.
    EXPECT_TRUE(QFile::exists(DataFolder + "backup.imp/Adrs/アドレス/Adrs.DB"));
    EXPECT_EQ(stored("File"), file);
    EXPECT_EQ(stored("SkipRecord"), "1");
    EXPECT_EQ(stored("NotAutoSupplement"), "1");
    EXPECT_EQ(m_histories[0]->Count(), 2);
    // The bar ends on the number of records read, not on a percentage.
    EXPECT_EQ(child<QProgressBar>("pgbarImport")->value(), 2);
}

TEST_F(FImportTest, AFailingSafetyCopyOrConverterImportsNothing)
{
    MessageRecorder messages;
    TFileImport& w = open();
    ASSERT_TRUE(w.LoadFilePreview(csv("a.csv", "青木\r\n")));
    w.SelectItem(24);
    button("bbtnSet")->click();

    // The hook reports a fault at whichever copy step is tried first. The run has already been
    // confirmed by then, so the queue needs a Yes and an OK for the stop message.
    SetCopyFaultHook([](TCopyStep, const QString&) { return true; });
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
    EXPECT_TRUE(messages.last().text.startsWith("作業前のバックアップが作成できませんでした"));
    // The hook must be taken out before the second half. Otherwise the copy would fail again and
    // the run would never get as far as the converter.
    SetCopyFaultHook({});

    // This time the copy succeeds and the load of the converter fails. The window has to be usable
    // again afterwards, with its item group enabled, no accepted result, nothing marked as stored
    // and the book unchanged.
    LibraryLoader::SetFailingLoad(QStringLiteral("DLZsCnv.dll"));
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    w.btnImportClick();
    EXPECT_TRUE(messages.last().text.startsWith("DLZsCnv.dll LoadLibrary Error"));
    EXPECT_TRUE(child<QWidget>("gbxItem")->isEnabled());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.Stored());
    EXPECT_EQ(names(), (QStringList{"山田", "佐藤"}));
}

TEST_F(FImportTest, AUtf8FileWithQuotedLineBreaksImportsWholeAndNamesItsEncoding)
{
    MessageRecorder messages;
    TFileImport& w = open();
    auto* encoding = child<QLabel>("lblEncoding");
    ASSERT_TRUE(encoding);
    ASSERT_TRUE(w.LoadFilePreview(csv("sjis.csv", "名前,部署\r\n")));
    EXPECT_EQ(encoding->text(), "文字コード：Shift-JIS");

    // As a spreadsheet saves it: byte-order mark, quoted commas and line breaks, 𠮷.
    const QString file = DataFolder + "utf8.csv";
    // Two records in three physical lines after the header, since the first has a line break
    // inside quotes. 𠮷 does not exist in Shift-JIS, so it shows whether the name gets through
    // without a detour over ANSI.
    WriteFileBytes(file, "\xEF\xBB\xBF" + QStringLiteral("名前,部署\r\n\"𠮷田\",\"営業,\r\n第一\"\r\n"
                                                         "井上,\"総\"\"務\"\"\"\r\n")
                                              .toUtf8());
    child<QLineEdit>("edtFile")->setText(file);
    ASSERT_TRUE(w.LoadFilePreview(file));
    EXPECT_EQ(encoding->text(), "文字コード：UTF-8（BOM付き）");
    EXPECT_EQ(child<QTableWidget>("sgSrc")->rowCount(), 2);
    // The first header text must come without the byte-order mark, or it would not match 名前 in the
    // automatic mapping.
    EXPECT_EQ(child<QTableWidget>("sgSrc")->item(0, 1)->text(), "名前");
    messages.answer(MsgSeam::IdYes);
    button("bbtnAllSet")->click();
    child<QCheckBox>("chkNotAutoSupplement")->setChecked(true);
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* run = child<QPushButton>("btnImport");
    // The click goes to the native window at the button's centre, so it reaches the button through
    // Qt's own hit testing. This needs the window to be exposed, and it shows that the button is
    // neither covered nor disabled.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, run->mapTo(&w, run->rect().center()));
    EXPECT_EQ(messages.last().text,
              "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 2 件  \r\n"
              "登録件数 : 2 件  ");
    EXPECT_EQ(names(), (QStringList{"山田", "佐藤", "𠮷田", "井上"}));
    Table& t = *dm->AdrsTable();
    // The last record is 井上. Its field "総""務""" loses the outer quotes and each doubled quote
    // becomes one, which gives 総"務".
    t.last();
    EXPECT_EQ(ToWide(t.fieldByName(QStringLiteral("Dptmnt")).asAnsi()), "総\"務\"");
    // One record back is 𠮷田. The comma inside the quotes stays and the CR LF becomes a single
    // blank, so the department fits on one line: 営業, 第一.
    t.prior();
    EXPECT_EQ(ToWide(t.fieldByName(QStringLiteral("Dptmnt")).asAnsi()), "営業, 第一");
}

TEST_F(FImportTest, BinaryIsRefusedAQuotedHeaderMapsAndTheReportNamesRefusedLines)
{
    MessageRecorder messages;
    TFileImport& w = open();
    const QString binary = DataFolder + "archive.zip";
    // The length 8 is given because the bytes contain NULs, at which a plain C string would end.
    // Repeated forty times they make 320 bytes.
    WriteFileBytes(binary, QByteArray("PK\x03\x04\x14\0\0\0", 8).repeated(40));
    messages.answer(MsgSeam::IdOk);
    EXPECT_FALSE(w.LoadFilePreview(binary));
    EXPECT_TRUE(messages.last().text.contains("NUL文字")) << messages.last().text.toStdString();
    EXPECT_FALSE(w.FileLoaded());

    // "Unicode text" as several Windows tools save it: UTF-16LE, every field quoted.
    const QString text =
        QStringLiteral("\"名前\",\"部署\"\r\n\"青木\",\"営業\"\r\n\"井上\",\"総務\",\"余分\"\r\n");
    QByteArray bytes("\xFF\xFE");
    // Appends the UTF-16 code units as they lie in memory, two bytes each. This matches the FF FE
    // mark on a little-endian machine only.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString file = DataFolder + "unicode.csv";
    WriteFileBytes(file, bytes);
    child<QLineEdit>("edtFile")->setText(file);
    ASSERT_TRUE(w.LoadFilePreview(file));
    EXPECT_EQ(child<QLabel>("lblEncoding")->text(), "文字コード：UTF-16LE（BOM付き）");
    // The preview keeps the quotes, but the automatic mapping compares the text without them, so
    // cell(24, 1) below shows 名前 bare.
    EXPECT_EQ(child<QTableWidget>("sgSrc")->item(0, 1)->text(), "\"名前\"");
    messages.answer(MsgSeam::IdYes);
    button("bbtnAllSet")->click();
    EXPECT_EQ(cell(24, 1), "名前");
    EXPECT_EQ(cell(21, 1), "部署");
    child<QCheckBox>("chkNotAutoSupplement")->setChecked(true);
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    w.btnImportClick();
    // Both data lines are read, but the second has three fields under a header of two and is
    // refused. Hence 2 read, 1 stored, 1 refused, and 井上 is missing from the names.
    EXPECT_EQ(messages.last().text,
              "テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : 2 件  \r\n"
              "登録件数 : 1 件  \r\n\r\n取り込めなかった件数 : 1 件  \r\n"
              "理由と内容は「InError.txt」に出力しました  \r\n" +
                  DataFolder + "InError.txt  ");
    EXPECT_EQ(names(), (QStringList{"山田", "佐藤", "青木"}));
}

TEST_F(FImportTest, AFirstLineBeyondTheBoundsIsRefusedNamingTheLine)
{
    MessageRecorder messages;
    TFileImport& w = open();
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk).answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    // A thousand commas after the x make 1001 fields, one more than allowed. The accepted file at
    // the end has 999 commas and so exactly 1000.
    EXPECT_FALSE(w.LoadFilePreview(csv("wide.csv", "x" + QString(1000, QLatin1Char(',')) + "\r\n")));
    EXPECT_EQ(messages.last().text, "指定したテキストファイルの１行目は項目数が 1001 あります  \r\n"
                                    "読み込める項目数は 1000 までです  ");
    EXPECT_EQ(child<QTableWidget>("sgSrc")->rowCount(), 20);
    EXPECT_FALSE(w.LoadFilePreview(csv("open.csv", "名前,\"部署\r\n青木,営業\r\n")));
    EXPECT_TRUE(messages.last().text.startsWith(
        "指定したテキストファイルの１行目は  \r\n「\"」が閉じられていません"));
    // One byte over the limit, with no line end at all, so the size check must work without
    // finding the end of the line.
    EXPECT_FALSE(w.LoadFilePreview(csv("long.csv", QString(ImportRecordMaxBytes + 1, QLatin1Char('x')))));
    EXPECT_TRUE(messages.last().text.contains("1MBを超えている"));
    EXPECT_FALSE(w.LoadFilePreview(csv("mark.csv", "名前,\"部\x1A署\r\n２行目\"\r\n青木,営業\r\n")));
    EXPECT_TRUE(messages.last().text.startsWith(
        "指定したテキストファイルの１行目には  \r\nファイルの終わりを表す文字（0x1A）"));
    EXPECT_FALSE(w.FileLoaded());
    // A thousand columns are still a header.
    EXPECT_TRUE(w.LoadFilePreview(csv("ok.csv", "x" + QString(999, QLatin1Char(',')) + "\r\n")));
    EXPECT_EQ(child<QTableWidget>("sgSrc")->rowCount(), 1000);
}

TEST_F(FImportTest, SpreadsheetFilesMakeNoRecordsOfBlankLines)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    // One file with what it should leave in the book. The description is printed when a check
    // fails, as the three cases share the same lines of code.
    struct Case
    {
        const char* what;
        QByteArray file;
        QStringList added;
    };
    const Case cases[] = {
        {"BOM, CR LF, a blank row inside and two at the end",
         bom + QStringLiteral("名前,部署\r\n青木,営業\r\n\r\n井上,総務\r\n上田,\r\n\r\n\r\n").toUtf8(),
         {"青木/", "井上/", "上田/"}},
        {"blank lines before the header, rows of separators and blanks",
         bom + QStringLiteral("\r\n\r\n名前,部署\r\n,\r\n青木,営業\r\n　, \r\n\"\",\"\"\r\n").toUtf8(),
         {"青木/"}},
        {"empty lines inside a quoted cell stay in it",
         QStringLiteral("名前,部署\n\"青木\",\"営業\n\n第一\"\n\n井上,\"\n\n\"\n").toUtf8(),
         {"青木/", "井上/"}},
    };
    // The cases add to the same book, so the records already there grow from 2 to 5 and then 6.
    // Each case looks only at what lies behind them.
    int before = 2;
    for (const Case& c : cases) {
        const qint64 count = c.added.size();
        // The same number stands for read and stored, so blank lines may not be counted as read
        // either. Rows that hold nothing but separators, blanks, a full-width blank or empty
        // quotes count as blank too.
        EXPECT_EQ(importUtf8(c.file, false), report(int(count), int(count))) << c.what;
        EXPECT_EQ(added(before), c.added) << c.what;
        EXPECT_FALSE(QFile::exists(DataFolder + "InError.txt")) << c.what;
        before += int(count);
        // Closes this case's window before importUtf8 opens the next one.
        m_window.reset();
    }
}

TEST_F(FImportTest, APostalCodeWithoutItsLeadingZeroIsRestoredOrRefusedNeverErased)
{
    // 札幌市中央区北一条西 has two codes, 0600001 and 0640821; 函館市本町 has one, 0400011.
    const QString file = QStringLiteral("名前,郵便番号,住所\r\n"
                                        "札幌,600001,北海道札幌市中央区北一条西２丁目\r\n"
                                        "無住所,600001,\r\n"
                                        "二十丁目,640821,北海道札幌市中央区北一条西２０丁目\r\n"
                                        "七桁,0640821,北海道札幌市中央区北一条西２丁目\r\n"
                                        "空,,北海道札幌市中央区北一条西２丁目\r\n"
                                        "函館,,北海道函館市本町\r\n"
                                        "違う,600001,北海道函館市本町\r\n"
                                        "無い,000001,\r\n");
    EXPECT_EQ(importUtf8(file.toUtf8()), report(8, 6, 2));
    EXPECT_EQ(added(), (QStringList{"札幌/0600001", "無住所/0600001", "二十丁目/0640821", "七桁/0640821",
                                    "空/", "函館/0400011"}));
    // The numbers 7 and 8 count the records after the header. The line itself follows the reason
    // unchanged, with its six digits, so it can be corrected and imported again.
    EXPECT_EQ(
        ReadFileBytes(DataFolder + "InError.txt"),
        "\xEF\xBB\xBF" +
            QStringLiteral("7,郵便番号が６桁で、先頭に０を補った番号が住所の郵便番号と一致しない,"
                           "違う,600001,北海道函館市本町\r\n"
                           "8,郵便番号が６桁で、先頭に０を補った番号が郵便番号データに無い,無い,000001,\r\n")
                .toUtf8());
}

// Telephone cells with more after the number, a postal code written as a decimal number, characters
// Shift-JIS lacks and a number too short: the report counts by item, InNote.txt says each stored line and
// InError.txt each refused one, both as the file wrote them.
TEST_F(FImportTest, NumbersWithMoreDecimalPostalCodesAndLostCharactersAreSaidLineByLine)
{
    const QString file = QStringLiteral("名前,電話,郵便番号,住所,会社名\r\n"
                                        "内線,03-1234-5678 内線12,,,\r\n"
                                        "二つ,03-1234-5678 / 090-1111-2222,,,\r\n"
                                        "札幌,,600001.0,北海道札幌市中央区北一条西２丁目,\r\n"
                                        "𠮷田,,,,株式会社𠮷田商店\r\n"
                                        "全角斜線,048-773-5566／090-2222-3333,,,\r\n"
                                        "𠮷野家🙂,03-1234-567,,,\r\n");
    const QString text = importUtf8(file.toUtf8());
    // The notes stand between the counts and the refusals. The last term cuts the refused part out
    // of a full report by dropping the length of the same report without it, so its wording is
    // kept in one place.
    EXPECT_EQ(text, report(6, 5) +
                        QStringLiteral("\r\n\r\nShift-JISにない文字を「?」にした項目  \r\n"
                                       "　会社名 : 1 件（4 件目）  \r\n\r\n"
                                       "番号の後ろを取り込まなかった項目  \r\n"
                                       "　電話番号 : 3 件（1, 2, 5 件目）  "
                                       "\r\n行ごとの内容は「InNote.txt」に出力しました  \r\n") +
                        DataFolder + QStringLiteral("InNote.txt  ") +
                        report(0, 0, 1).mid(report(0, 0).size()));
    // The name 𠮷田 arrives whole and gets no note, while the same character in the company name
    // becomes "?". The decimal 600001.0 loses its fraction and then gets its leading zero. The
    // sixth line is missing, since 03-1234-567 has only nine digits.
    EXPECT_EQ(added(), (QStringList{"内線/", "二つ/", "札幌/0600001", "𠮷田/", "全角斜線/"}));
    QStringList tels;
    Table& t = *dm->AdrsTable();
    for (t.first(); !t.eof(); t.next())
        tels << ToWide(t.fieldByName(QStringLiteral("Tel")).asAnsi());
    // The first two entries belong to the fixture's records. Of a cell with two numbers the first
    // is kept, without hyphens, and a full-width slash ends it just like an ordinary one.
    EXPECT_EQ(tels.mid(2), (QStringList{"0312345678", "0312345678", "", "", "0487735566"}));
    EXPECT_EQ(
        ReadFileBytes(DataFolder + "InNote.txt"),
        "\xEF\xBB\xBF" +
            QStringLiteral(
                "1,番号の後ろを取り込まなかった項目：電話番号「内線12」,内線,03-1234-5678 内線12,,,\r\n"
                "2,番号の後ろを取り込まなかった項目：電話番号「/ 090-1111-2222」,"
                "二つ,03-1234-5678 / 090-1111-2222,,,\r\n"
                "4,Shift-JISにない文字を「?」にした項目：会社名「株式会社𠮷田商店」,𠮷田,,,,株式会社𠮷田"
                "商店\r\n"
                "5,番号の後ろを取り込まなかった項目：電話番号「／090-2222-3333」,"
                "全角斜線,048-773-5566／090-2222-3333,,,\r\n")
                .toUtf8());
    EXPECT_EQ(ReadFileBytes(DataFolder + "InError.txt"),
              "\xEF\xBB\xBF" +
                  QStringLiteral("6,電話番号が正しい番号でない（桁数が合わないなど）（電話番号）,"
                                 "𠮷野家🙂,03-1234-567,,,\r\n")
                      .toUtf8());
}

TEST_F(FImportTest, SpreadsheetFaultsAreStoredWholeRefusedOrSaidInTheReport)
{
    // Fifty-seven characters are too long for the company field. The name is cut and noted, but
    // the record is still stored. Both %1 places in the file are filled by the one arg() call.
    const QString longCorp(57, QChar(u'株'));
    const QString file = QStringLiteral("名前,郵便番号,住所,会社名,グループ,電話\r\n"
                                        "県だけ,600001,北海道,,,\r\n"
                                        "長い,,,%1,,\r\n"
                                        "組,,,,グループ1,\r\n"
                                        "全角,,,,,０３－１２３４－５６７８\r\n"
                                        "零なし,,,,,312345678\r\n"
                                        "指数,,,,,3.12346E+08\r\n"
                                        "\"改行\r\n入り\",,,%1,,\r\n")
                             .arg(longCorp);
    const QString text = importUtf8(file.toUtf8());
    // The book's group names are not the window's here: every group name matches nothing.
    EXPECT_EQ(text, report(7, 6, 1).replace(
                        QStringLiteral("\r\n\r\n取り込めなかった"),
                        QStringLiteral("\r\n\r\n長すぎて切り詰めた項目  \r\n"
                                       "　会社名 : 2 件（2, 7 件目）  \r\n\r\n"
                                       "グループ名が一致せず「なし」にした件数 : 1 件（3 件目）  "
                                       "\r\n行ごとの内容は「InNote.txt」に出力しました  \r\n") +
                            DataFolder + QStringLiteral("InNote.txt  \r\n\r\n取り込めなかった")));
    // A prefecture alone is enough to confirm 0600001. The line break inside the name becomes a
    // blank, and the exponent line is missing because it was refused.
    EXPECT_EQ(added(), (QStringList{"県だけ/0600001", "長い/", "組/", "全角/", "零なし/", "改行 入り/"}));
    EXPECT_EQ(ReadFileBytes(DataFolder + "InError.txt"),
              "\xEF\xBB\xBF" +
                  QStringLiteral("6,電話番号が指数形式（3.12346E+08など）で、番号が読めない（電話番号）,"
                                 "指数,,,,,3.12346E+08\r\n")
                      .toUtf8());
    QStringList tels;
    Table& t = *dm->AdrsTable();
    for (t.first(); !t.eof(); t.next())
        tels << ToWide(t.fieldByName(QStringLiteral("Tel")).asAnsi());
    // Full-width digits are turned into plain ones, and the nine digits 312345678 get back the
    // zero that a spreadsheet drops. 3.12346E+08 has already lost its last digits, so no number
    // can be recovered from it.
    EXPECT_EQ(tels.mid(2), (QStringList{"", "", "", "0312345678", "0312345678", ""}));
    m_window.reset();

    // "Unicode テキスト": UTF-16 with tabs between the cells.
    MessageRecorder messages;
    TFileImport& w = open();
    const QString tabs = QStringLiteral("名前\t部署\r\n𠮷田\t営業\r\n");
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(tabs.utf16()), tabs.size() * 2);
    WriteFileBytes(DataFolder + "unicode.txt", bytes);
    // The tab-separated file is refused although its encoding can be read, and the message names
    // the format to save in instead.
    messages.answer(MsgSeam::IdOk);
    EXPECT_FALSE(w.LoadFilePreview(DataFolder + "unicode.txt"));
    EXPECT_TRUE(messages.last().text.startsWith("指定したテキストファイルはタブ区切りのため取り込めません"))
        << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains("「CSV UTF-8 (コンマ区切り)」"));
    EXPECT_FALSE(w.FileLoaded());
    // The report's own list is no file to import.
    messages.answer(MsgSeam::IdOk);
    EXPECT_FALSE(w.LoadFilePreview(DataFolder + "innote.TXT"));
    EXPECT_TRUE(messages.last().text.contains("取り込み結果を出力するファイル"));
}

TEST_F(FImportTest, ALongRunKeepsTheWindowAnsweringAndCannotBeClosed)
{
    QByteArray bytes = ToAnsi(QStringLiteral("名前,部署\r\n"));
    // Four thousand short records make the run last long enough for a 10 ms timer to fire several
    // times.
    for (int i = 0; i < 4000; ++i)
        bytes += "n" + QByteArray::number(i) + "," + ToAnsi(QStringLiteral("営業")) + "\r\n";
    const QString file = DataFolder + "long.csv";
    WriteFileBytes(file, bytes);
    MessageRecorder messages;
    TFileImport& w = open();
    ASSERT_TRUE(w.LoadFilePreview(file));
    messages.answer(MsgSeam::IdYes);
    button("bbtnAllSet")->click();
    child<QCheckBox>("chkNotAutoSupplement")->setChecked(true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // A timer stands for the user: it must be served while the run lasts, and what it sends must not end it.
    auto* bar = child<QProgressBar>("pgbarImport");
    auto* counts = child<QLabel>("lblImportCount");
    int served = 0;
    QList<int> positions;
    QStringList countTexts;
    // Both start as true and can only turn false, so they would also pass if the timer never
    // fired. The check of served further down rules that out.
    bool refusedClose = true, importOff = true;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // The count before the run answers as well; the safety copy between the two is not measured.
        if (!w.Running() || counts->text().isEmpty())
            return;
        ++served;
        positions << bar->value();
        countTexts << counts->text();
        importOff = importOff && !child<QPushButton>("btnImport")->isEnabled() &&
                    !child<QPushButton>("btnCancel")->isEnabled();
        // Escape and close() are the two ways a user would try to leave. Neither may hide the
        // window or set a result, so result() has to stay 0 until the run ends by itself.
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        w.close();
        refusedClose = refusedClose && w.isVisible() && w.result() == 0;
    });
    // Both answers are queued before the timer starts, because btnImportClick returns only after
    // the report has been confirmed.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    user.start();
    w.btnImportClick();
    user.stop();
    EXPECT_EQ(messages.last().text, report(4000, 4000));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // A fatal check, as first() and last() below may not be called on empty lists.
    ASSERT_GE(served, 3);
    // Served all along the run, not only at its start and end: it saw the count at several stages.
    countTexts.removeDuplicates();
    EXPECT_GE(countTexts.size(), 3) << countTexts.join(u'|').toStdString();
    EXPECT_TRUE(refusedClose);
    EXPECT_TRUE(importOff);
    // The bar has to move between the first and the last tick, so a bar that jumps to its end at
    // the start or stays at zero would fail.
    EXPECT_LT(positions.first(), positions.last());
    EXPECT_NE(countTexts.first(), countTexts.last());
    EXPECT_TRUE(countTexts.last().startsWith(QStringLiteral("読込件数 : ")))
        << countTexts.last().toStdString();
    EXPECT_TRUE(countTexts.last().contains(QStringLiteral(" / 4000 件"))) << countTexts.last().toStdString();
}

} // namespace

// Every column number of the preview shows whole (from 10 on the designed 22 units showed "…"), the grid
// keeping its width; the file named in its edit and read with Enter, as a person does.
TEST_F(FImportTest, ThePreviewShowsEveryColumnNumberWhole)
{
    TFileImport& w = open();
    QStringList header;
    // With 120 columns the numbers reach three digits. The rows checked below are those of 1, 10,
    // 100 and 120, so each width is covered, along with the last row.
    for (int i = 1; i <= 120; ++i)
        header << QStringLiteral("項目%1").arg(i);
    const QString file = csv("wide.csv", header.join(u',') + "\r\n");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Typed keys go to the active window, so exposure alone is not enough for the input that
    // follows.
    ASSERT_TRUE(WindowInput::Activate(&w));
    auto* src = child<QTableWidget>("sgSrc");
    // Measured before the file is loaded. The number column may grow for longer numbers, but the
    // grid as a whole must not.
    const int width = src->width();
    WindowInput::Click(child<QLineEdit>("edtFile"));
    WindowInput::Type(file);
    WindowInput::Key(Qt::Key_Return);
    ASSERT_EQ(src->rowCount(), 120);
    for (const int row : {0, 9, 99, 119})
        EXPECT_TRUE(CellShowsWhole(src, row, 0)) << src->item(row, 0)->text().toStdString();
    EXPECT_TRUE(CellShowsWhole(src, 119, 1));
    EXPECT_EQ(src->width(), width);
}

// The mapping grids as a person goes through them by keyboard: Tab leaves a grid (it does not walk its
// cells), the grid that has the focus frames its current row, and "セット" comes right after the file's
// columns, so Enter on it sets the column into the item.
TEST_F(FImportTest, TheGridsShowTheFocusAndTabLeadsFromThemToSet)
{
    TFileImport& w = open();
    const QString file = csv("keys.csv", "会社名,電話,〒\r\n");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WindowInput::Activate(&w));
    auto* dest = child<QTableWidget>("sgDest");
    auto* src = child<QTableWidget>("sgSrc");
    WindowInput::Click(child<QLineEdit>("edtFile"));
    WindowInput::Type(file);
    WindowInput::Key(Qt::Key_Return);
    // Loading with Enter moves the focus to the file's columns, and the key steps below start from
    // there.
    ASSERT_TRUE(WindowInput::HasKeyboard(src));

    // Back to the items: their current row is framed while they have the focus, and only then.
    WindowInput::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(WindowInput::HasKeyboard(dest));
    ASSERT_TRUE(dest->currentIndex().isValid());
    const int row = dest->currentRow();
    // One unit in from the left and top edge of the current row, where the frame is drawn. Its
    // colour is taken while the grid has the focus and serves as the reference for the later
    // pictures.
    const QPoint corner(1, dest->rowViewportPosition(row) + 1);
    const QColor focused = dest->viewport()->grab().toImage().pixelColor(corner);
    WindowInput::Key(Qt::Key_Down);
    WindowInput::Key(Qt::Key_Down);
    EXPECT_EQ(dest->currentRow(), row + 2);
    // Kept for the end of the test: the column must go into the item that was current when the
    // focus left this grid.
    const int item = w.SelectedItem();

    // Tab: the file's columns, then "セット".
    WindowInput::Key(Qt::Key_Tab);
    EXPECT_TRUE(WindowInput::HasKeyboard(src));
    EXPECT_EQ(dest->currentRow(), row + 2);
    // Both positions are read again, because the Down keys may have scrolled the grid since the
    // first picture.
    const QPoint oldCorner(1, dest->rowViewportPosition(row) + 1);
    const QPoint newCorner(1, dest->rowViewportPosition(row + 2) + 1);
    const QImage unfocused = dest->viewport()->grab().toImage();
    EXPECT_NE(unfocused.pixelColor(newCorner), focused) << "the items look the same without the focus";
    // The row left behind must show no remains of the frame: its corner has the same colour as a
    // point four units further down inside the row.
    EXPECT_EQ(unfocused.pixelColor(oldCorner), unfocused.pixelColor(oldCorner + QPoint(0, 4)));
    // Moves from the first file column to the second, which is why column 1, 電話, is expected in
    // the mapping. One Tab then has to leave the grid and land on the Set button.
    WindowInput::Key(Qt::Key_Down);
    WindowInput::Key(Qt::Key_Tab);
    EXPECT_TRUE(WindowInput::HasKeyboard(button("bbtnSet")));
    WindowInput::Key(Qt::Key_Return);
    EXPECT_EQ(w.Mapping().Spec(item, 1).column, 1);
    EXPECT_EQ(cell(item, 1), QStringLiteral("電話"));
}
