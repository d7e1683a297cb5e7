// The export window: protected items, the target choice, the run and its report, the settings, failures.
#include "dataexchange/FExport.h"

#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "dataexchange/CryptSfx.h"
#include "support/FakeListRows.h"
#include "support/GridCells.h"
#include "platform/IniFile.h"
#include "platform/LibraryLoader.h"
#include "support/AdrsTableFixture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"
#include "platform/FileSync.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Runs the export window from the button click to the finished file, over a real table of three
// records. Settings go into the ini file first, open() then builds the window on the fixture's
// list and cursor, and btnExportClick carries out the run. MessageRecorder answers the message
// boxes in the order queued, while ModalDriver fills in the file and password dialogs. Results are
// read from outside the window: the bytes on disk, the message texts and the keys stored
// afterwards. Program folders and administrator state are globals, so the fixture sets them for
// each test.
const QString ExportConfirm =
    QStringLiteral("アドレス帳のデータをファイルに出力します  \r\nよろしいですか？  ");

class FExportTest : public ::testing::Test
{
protected:
    // Points the data folders into the temporary directory and adds three records with the same
    // telephone number. Their record numbers go into m_rows in the order added, so list index 0 is
    // 山田, 1 is 佐藤 and 2 is 鈴木.
    void SetUp() override
    {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = m_dir.path() + "/root/";
        DataFolder = m_dir.path() + "/data/";
        QDir().mkpath(DataRootFolder);
        QDir().mkpath(DataFolder);
        AdminPassword.clear();
        AdminMode = false;
        for (const char* name : {"山田", "佐藤", "鈴木"})
            m_rows.recNos.append(m_book.add({{"NameKanji", QVariant(WideToHexText(QString::fromUtf8(name)))},
                                             {"Tel", QByteArray("0312345678")}}));
        m_cursor = std::make_unique<TAdrsTableRow>(m_book.adrs());
    }
    // The window goes first because it uses m_rows and m_cursor; if it has already deleted itself,
    // the QPointer is null and the delete does nothing. The forced result, the load failure and
    // the administrator state belong to the process and would otherwise reach the next test.
    void TearDown() override
    {
        delete m_window;
        qunsetenv(CryptSfxForceResultVariable);
        LibraryLoader::ClearFailures();
        AdminPassword.clear();
        AdminMode = false;
    }

    // Changes only the keys given and keeps the others in the file, which lets a test set its
    // layout once and then vary a single key. Call it before open(). A failed assertion here
    // leaves only this helper, not the test.
    void settings(const QList<std::pair<QString, QString>>& keys)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : keys)
            ini.WriteString(FileExportSection, key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    QString stored(const QString& key) const
    {
        return TMemIniFile(DataRootFolder + MainSettingsFileName)
            .ReadString(FileExportSection, key, "<none>");
    }

    // m_window is simply overwritten, so a test that opens a second window must first delete the
    // earlier one or let it close itself.
    TFileExport& open()
    {
        TFileExportSource source;
        source.Rows = &m_rows;
        source.Cursor = [this]() -> TAdrsTableCursor* { return m_cursor.get(); };
        m_window = new TFileExport(nullptr, std::move(source));
        return *m_window;
    }

    static QStringList texts(const MessageRecorder& messages)
    {
        QStringList all;
        for (const MsgSeam::Request& r : messages.messages())
            all.append(r.text);
        return all;
    }

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    // Declaration order matters: m_cursor works on the table in m_book and, being declared later,
    // is destroyed before it.
    QTemporaryDir m_dir;
    AdrsTableFixture m_book;
    FakeListRows m_rows;
    std::unique_ptr<TAdrsTableRow> m_cursor;
    QPointer<TFileExport> m_window;
};

} // namespace

// Administrator mode is checked before the output type, and only where an administrator password
// exists. With a password but no administrator mode, both types get the same refusal; without a
// password, only the plain type is refused.
TEST_F(FExportTest, ProtectedItemsNeedAdministratorModeFirstAndThenTheEncipheredType)
{
    struct Case
    {
        bool adminPassword;
        bool adminMode;
        const char* type;
        const char* message; // empty: the run goes on to the confirmation
    };
    const Case cases[] = {
        {false, false, "1",
         "マイナンバー項目や保護メモ項目などを出力する場合  "
         "\r\n出力タイプを「暗号化出力」にする必要があります  "},
        {true, false, "1",
         "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを出力できません  "},
        {true, false, "0",
         "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを出力できません  "},
        {true, true, "1",
         "マイナンバー項目や保護メモ項目などを出力する場合  "
         "\r\n出力タイプを「暗号化出力」にする必要があります  "},
        {false, false, "0", ""},
        {true, true, "0", ""},
    };
    // Item 17 is the protected one. The layout and range stay in the file for all cases, and the
    // loop rewrites only Type.
    settings({{"Layout1", "23,17"}, {"DataSelect", "2"}});
    for (const Case& c : cases) {
        AdminPassword = c.adminPassword ? QStringLiteral("0123ABCD") : QString();
        AdminMode = c.adminMode;
        settings({{"Type", c.type}});
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdNo);
        open().btnExportClick();
        // Only the first message counts: either the refusal or, when the items are allowed, the
        // question that starts the run.
        EXPECT_EQ(messages.messages().first().text, *c.message ? QString::fromUtf8(c.message) : ExportConfirm)
            << c.adminPassword << c.adminMode << c.type;
        delete m_window;
    }
}

TEST_F(FExportTest, TargetNamesTakeTheExtensionOfTheirType)
{
    // For plain output a name without an extension gets .csv with filter 1 and .txt with filters 0
    // and 2, and an extension already there is kept. Encrypted output always ends in .exe,
    // replacing .txt. The dot in /d.x/book belongs to the folder and must not be taken for an
    // extension.
    const std::tuple<const char*, int, int, const char*> cases[] = {
        {"/d/list", etNormal, 1, "/d/list.csv"},      {"/d/list", etNormal, 0, "/d/list.txt"},
        {"/d/list", etNormal, 2, "/d/list.txt"},      {"/d/list.dat", etNormal, 1, "/d/list.dat"},
        {"/d/book.txt", etEncrypt, 0, "/d/book.exe"}, {"/d/book", etEncrypt, 0, "/d/book.exe"},
        {"/d.x/book", etEncrypt, 0, "/d.x/book.exe"},
    };
    for (const auto& [name, type, filter, want] : cases)
        EXPECT_EQ(ApplyTargetExtension(name, type, filter), QString::fromLatin1(want)) << name;
}

TEST_F(FExportTest, ThePlainRunWritesTheChosenFileReportsItsCountsAndSavesTheSettings)
{
    settings({{"Layout1", "23"}, {"Layout2", "3"}, {"Type", "1"}, {"EditHyphen", "0"}});
    // These are list positions, not record numbers: 山田 and 鈴木 are exported and 佐藤 is left out.
    m_rows.selected = {0, 2};
    // Gives the first record a name with a character that Shift-JIS lacks, so that the run has a
    // loss to report.
    m_book.adrs().findKey({m_rows.recNos[0]});
    m_book.adrs().edit();
    m_book.adrs().fieldByName("NameKanji").setAnsi(WideToHexText(QStringLiteral("𠮷田")));
    m_book.adrs().post();
    TFileExport& window = open();
    EXPECT_EQ(window.TargetCount(), 2);
    MessageRecorder messages;
    // The two answers are for the opening question and the final report. The target is chosen in
    // the save dialog, which the driver handles.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    ModalDriver driver;
    driver.on("SaveDialog", [this](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        // The second filter is the CSV one; the name typed below has no extension, so list must
        // become list.csv.
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path("list"));
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window.btnExportClick();
    const QString target = path("list.csv");
    EXPECT_EQ(ReadFileBytes(target),
              ToAnsi(QStringLiteral("名前,電話番号\r\n?田,0312345678\r\n鈴木,0312345678\r\n")));
    EXPECT_EQ(texts(messages).last(),
              "テキストファイルの出力が完了しました  \r\n\r\n対象件数 : 2 件  \r\n出力件数 : 2 件  "
              "\r\n\r\nShift-JISにない文字を「?」にした件数 : 1 件（1 文字）  "
              "\r\n行ごとの内容は「OutNote.txt」に出力しました  \r\n" +
                  DataFolder + "OutNote.txt  ");
    // Line by line, with the record and the table's own text.
    EXPECT_EQ(
        ReadFileBytes(DataFolder + "OutNote.txt"),
        "\xEF\xBB\xBF" +
            QStringLiteral(
                "1,レコード番号 %1：Shift-JISにない文字を「?」にした項目：名前「𠮷田」,?田,0312345678\r\n")
                .arg(m_rows.recNos[0])
                .toUtf8());
    EXPECT_EQ(stored("FileNormal"), target);
    EXPECT_EQ(stored("Layout2"), "3");

    // Keeping the remembered target asks nothing more; "いいえ" on the existing file appends.
    MessageRecorder again;
    // In order: start the run, keep the remembered target, append instead of overwriting, and
    // close the report.
    again.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdNo).answer(MsgSeam::IdOk);
    window.btnExportClick();
    EXPECT_EQ(texts(again).at(1),
              QDir::toNativeSeparators(target) + "  \r\nへ出力します  \r\n\r\n出力先を変更しますか？  ");
    // Appending writes the header again, so it occurs twice, and two runs of three lines make six
    // line ends.
    EXPECT_EQ(ReadFileBytes(target).count(ToAnsi(QStringLiteral("名前,電話番号"))), 2);
    EXPECT_EQ(ReadFileBytes(target).count("\r\n"), 6);
    // The save dialog appeared in the first run only.
    EXPECT_EQ(driver.handled(), 1);
}

TEST_F(FExportTest, SettingsAreSavedOnlyOnRequestOrAfterSuccess)
{
    settings({{"Layout1", "23"}});
    TFileExport& window = open();
    // Emptying the layout disables the output button, even with the output type chosen.
    window.findChild<QToolButton*>("bbtnAllDelete")->click();
    window.findChild<QRadioButton*>("rbNormal")->click();
    EXPECT_FALSE(window.findChild<QPushButton*>("btnExport")->isEnabled());
    window.show();
    window.activateWindow();
    // The Escape key is sent only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape); // closes like "閉じる"
    // Closing only schedules the deletion, so the deferred delete is delivered by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_window);
    // Closing drops the changed layout and type but does store the window position.
    EXPECT_EQ(stored("Layout1"), "23");
    EXPECT_EQ(stored("Type"), "<none>");
    EXPECT_NE(stored("Left"), "<none>");

    open().findChild<QToolButton*>("bbtnAllDelete")->click();
    m_window->findChild<QPushButton*>("btnSave")->click();
    // Saving an empty layout removes Layout1 instead of leaving the old value behind. Type is 0
    // because the choice made in the first window was never saved.
    EXPECT_EQ(stored("Layout1"), "<none>");
    EXPECT_EQ(stored("Type"), "0");
}

TEST_F(FExportTest, AFailedWriteLeavesTheOldTargetAndSavesNothing)
{
    const QString target = path("list.txt");
    WriteFileBytes(target, "old\r\n");
    settings({{"Layout1", "23"}, {"Type", "1"}, {"DataSelect", "2"}, {"FileNormal", target}});
    TFileExport& window = open();
    window.findChild<QCheckBox*>("chkBindDblQuote")->setChecked(true);
    int lines = 0;
    // Fails on the third call, partway through the run and not at opening, so the target has to
    // survive an output already begun.
    window.BeforeWriteLine = [&] {
        if (++lines == 3)
            throw EExportWriteError("No space left on device");
    };
    MessageRecorder messages;
    // Start, keep the target, overwrite the existing file, then acknowledge the error.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    window.btnExportClick();
    EXPECT_TRUE(texts(messages).last().startsWith("ファイルに書き込めませんでした  \r\n"));
    EXPECT_TRUE(texts(messages).last().contains("No space left on device"));
    EXPECT_EQ(ReadFileBytes(target), "old\r\n");
    // The pattern would also catch a working file named after the target.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"list.txt*"}, QDir::Files), QStringList{"list.txt"});
    // The box was ticked in the window only; a failed run must not store it.
    EXPECT_EQ(stored("BindDblQuote"), "<none>");
}

TEST_F(FExportTest, WriteFailuresOfTheFileNameTheirCause)
{
    struct Case
    {
        FileSync::Step step;
        int error;
        const char* message;
    } cases[] = {
        {FileSync::Step::Open, EROFS, "ファイルが作成できませんでした  \r\n"},
        {FileSync::Step::Open, EACCES, "ファイルが作成できませんでした  \r\n"},
        {FileSync::Step::Sync, ENOSPC, "ファイルに書き込めませんでした  \r\n"},
        {FileSync::Step::Write, ENOSPC, "ファイルに書き込めませんでした  \r\n"},
    };
    const QString target = path("list.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        WriteFileBytes(target, "old\r\n");
        settings({{"Layout1", "23"}, {"Type", "1"}, {"DataSelect", "2"}, {"FileNormal", target}});
        TFileExport& window = open();
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        // The failure stays armed until it is set back to 0, which has to happen before the next
        // case or a later test.
        FileSync::InjectFailure(c.step, c.error);
        window.btnExportClick();
        FileSync::InjectFailure(c.step, 0);
        // The error code decides the closing words: ENOSPC reports a full disk, while EROFS and
        // EACCES share the text about missing permission.
        const QString cause = c.error == ENOSPC ? QStringLiteral("ディスクの空き容量が足りません")
                                                : QStringLiteral("書き込みが許可されていません");
        EXPECT_TRUE(texts(messages).last().startsWith(QString::fromUtf8(c.message)))
            << texts(messages).last().toStdString();
        EXPECT_TRUE(texts(messages).last().endsWith(cause)) << texts(messages).last().toStdString();
        EXPECT_EQ(ReadFileBytes(target), "old\r\n");
        EXPECT_EQ(QDir(m_dir.path()).entryList({"list.txt*"}, QDir::Files | QDir::Hidden),
                  QStringList{"list.txt"});
        delete m_window;
    }
}

TEST_F(FExportTest, TheEncipheredRunMakesAProgramThatRestoresTheText)
{
    const QString target = path("book.exe");
    // No administrator password is set, so the protected item 17 may be exported as long as the
    // type is the encrypted one.
    settings({{"Layout1", "23,17"},
              {"Layout2", "3"},
              {"Type", "0"},
              {"DataSelect", "2"},
              {"FileEncrypt", target},
              {"EditHyphen", "0"}});
    // Only the second record gets a MyNumber, so only its first column has digits after the name.
    m_book.adrs().findKey({m_rows.recNos[1]});
    m_book.adrs().edit();
    m_book.adrs().fieldByName("MyNumber").setAnsi(EncryptFieldText("123456789018", FieldCipherKey));
    m_book.adrs().post();
    m_book.adrs().findKey({m_rows.recNos[2]});
    m_book.adrs().edit();
    // Two of the three characters have no Shift-JIS form, which the report counts as one record
    // and two characters.
    m_book.adrs().fieldByName("NameKanji").setAnsi(WideToHexText(QStringLiteral("𠮷木𩸽")));
    m_book.adrs().post();
    TFileExport& window = open();
    MessageRecorder messages;
    // Three answers are enough: the target does not exist yet, so there is no question about
    // overwriting it.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdOk);
    ModalDriver driver;
    driver.on("FileExportPassword", [](QWidget* w) {
        w->findChild<QLineEdit*>("edtPassword1")->setText("Passw0rd1");
        w->findChild<QLineEdit*>("edtPassword2")->setText("Passw0rd1");
        w->findChild<QPushButton*>("btnSet")->click();
    });
    window.btnExportClick();
    EXPECT_EQ(texts(messages).last(),
              "テキストファイルの出力が完了しました  \r\n\r\n対象件数 : 3 件  \r\n出力件数 : 3 件  "
              "\r\n\r\nShift-JISにない文字を「?」にした件数 : 1 件（2 文字）  "
              "\r\n行ごとの内容は「OutNote.txt」に出力しました  \r\n" +
                  DataFolder + "OutNote.txt  ");
    // The working folder must be gone once the program file has been made.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"Encrypt.Tmp*"}, QDir::Dirs), QStringList());

    QProcess restorer;
    // Runs the exported program itself. It takes the password from standard input, and closing the
    // channel ends that input.
    restorer.start(target, {});
    ASSERT_TRUE(restorer.waitForStarted(10000));
    restorer.write("Passw0rd1\n");
    restorer.closeWriteChannel();
    ASSERT_TRUE(restorer.waitForFinished(60000));
    EXPECT_EQ(restorer.exitCode(), 0);
    // The restored text carries the question marks, so the characters were already replaced before
    // encryption.
    EXPECT_EQ(ReadFileBytes(path("book.txt")),
              ToAnsi(QStringLiteral("名前＋マイナンバー,電話番号\r\n山田,0312345678\r\n佐藤123456789018,"
                                    "0312345678\r\n?木?,0312345678\r\n")));
}

TEST_F(FExportTest, LibraryFailuresAndUndecipherableValuesLeaveNoFileAndNoWorkFolder)
{
    const QString target = path("book.exe");
    // A folder with the name of the working folder already exists and holds a user's file. The run
    // must neither use it up nor remove it, whatever the failure.
    QDir().mkpath(path("Encrypt.Tmp"));
    WriteFileBytes(path("Encrypt.Tmp/mine.txt"), "mine");
    settings({{"Layout1", "23,17"}, {"Type", "0"}, {"DataSelect", "2"}, {"FileEncrypt", target}});
    struct Case
    {
        const char* forced;
        bool failLoad;
        bool damaged;
        QString message;
    };
    // Result 11 has its own message about lack of space, 5 is shown as a bare code, and a library
    // that does not load is reported as code 103. The damaged value names its record instead.
    const Case cases[] = {
        {"11", false, false, "空き容量が足りなかったため出力できませんでした  "},
        {"", true, false, "暗号化出力に失敗しました  \r\nRC = 103  "},
        {"5", false, false, "暗号化出力に失敗しました  \r\nRC = 5  "},
        {"", false, true, "保護項目が復号できなかったため出力できませんでした  \r\nレコード番号 : %1  "},
    };
    for (const Case& c : cases) {
        qputenv(CryptSfxForceResultVariable, c.forced);
        LibraryLoader::SetFailingLoad(c.failLoad ? CryptSfxLibraryFile : QString());
        m_book.adrs().findKey({m_rows.recNos[2]});
        m_book.adrs().edit();
        // Written in every case, so that a damaged value never carries over into the next one.
        m_book.adrs()
            .fieldByName("MyNumber")
            .setAnsi(c.damaged ? QByteArray("0C" + QByteArray(32, 'A')) : QByteArray());
        m_book.adrs().post();
        MessageRecorder messages;
        messages.allowUnexpected();
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo);
        ModalDriver driver;
        driver.on("FileExportPassword", [](QWidget* w) {
            w->findChild<QLineEdit*>("edtPassword1")->setText("Passw0rd1");
            w->findChild<QLineEdit*>("edtPassword2")->setText("Passw0rd1");
            w->findChild<QPushButton*>("btnSet")->click();
        });
        open().btnExportClick();
        // Uses replace instead of arg because most of these messages have no %1, and arg would log
        // a warning for them.
        EXPECT_EQ(texts(messages).last(), QString(c.message).replace("%1", QString::number(m_rows.recNos[2])))
            << c.forced;
        EXPECT_FALSE(QFile::exists(target)) << c.forced;
        EXPECT_EQ(QDir(m_dir.path()).entryList({"Encrypt.Tmp*"}, QDir::Dirs), QStringList{"Encrypt.Tmp"});
        EXPECT_EQ(ReadFileBytes(path("Encrypt.Tmp/mine.txt")), "mine");
        EXPECT_EQ(stored("Layout1"), "23,17"); // unchanged: nothing saved
        delete m_window;
    }
}

TEST_F(FExportTest, TheOutputButtonNeedsItemsAndRecordsAndTheLayoutStopsAtItsLimit)
{
    settings({{"Type", "1"}});
    TFileExport& window = open();
    auto* exportButton = window.findChild<QPushButton*>("btnExport");
    auto* set = window.findChild<QToolButton*>("bbtnSet");
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(window.findChild<QToolButton*>("bbtnAdd")->isEnabled());
    // An item alone is not enough: the button also needs at least one record to export.
    set->click();
    EXPECT_FALSE(exportButton->isEnabled()); // nothing selected yet
    m_rows.selected = {1};
    // The selection was changed behind the window's back, so it has to be told to count again.
    window.UpdateDataRange();
    EXPECT_TRUE(exportButton->isEnabled());
    // Starts at 1 because one item is already set, which brings the layout exactly to its limit.
    for (int i = 1; i < MaxExportEntries; ++i)
        set->click();
    EXPECT_EQ(window.Layout().Count(), MaxExportEntries);
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    // Both ways of putting in an item are refused at the limit, each with its own message, and the
    // count stays the same.
    set->click();
    window.findChild<QToolButton*>("bbtnAdd")->click();
    EXPECT_EQ(texts(messages), QStringList(2, "セットできる最大項目数は150項目です  "));
    EXPECT_EQ(window.Layout().Count(), MaxExportEntries);
    EXPECT_EQ(window.Layout().Entries()[1].Item, 1); // the item list moved on after each set
}

// Every column number of the chosen items shows whole after 全セット (from 10 on the designed 22 units showed
// "…"), the grid keeping its width.
TEST_F(FExportTest, EveryColumnNumberOfTheChosenItemsShowsWhole)
{
    TFileExport& window = open();
    window.show();
    // Cell widths are judged on a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* dest = window.findChild<QTableWidget*>("sgDest");
    const int width = dest->width();
    WindowInput::Click(window.findChild<QToolButton*>("bbtnAllSet"));
    // Row 79 is read below, so at least 80 rows are required.
    ASSERT_GE(dest->rowCount(), 80);
    // Rows 0, 9 and 79 stand for columns 1, 10 and 80, covering one digit and two.
    for (const int row : {0, 9, 79})
        EXPECT_TRUE(CellShowsWhole(dest, row, 0)) << dest->item(row, 0)->text().toStdString();
    EXPECT_EQ(dest->width(), width);
}
