// The enciphered self-restoring export: the program file and its restorer, the work folder, the library's
// results, the saved password file and the password dialog.
#include "dataexchange/CryptSfx.h"

#include "CryptSfxArchive.h"
#include "SfxRestoreWindow.h"
#include "core/MainSettings.h"
#include "dataexchange/FExportPwd.h"
#include "platform/IniFile.h"
#include "platform/LibraryLoader.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Gives the permission bits together with the set-id and sticky bits, or 0 when the file cannot be
// read by stat, so a missing file never equals an expected mode such as 0600.
mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Gives each test its own temporary folder and points the program's global folders at it or at the
// built programs. The settings and the password file live below root/, apart from the files that a
// test puts directly in the temporary folder.
class CryptSfxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // The slash at the end is needed, because file names are appended to this folder as they
        // are.
        DataRootFolder = m_dir.path() + "/root/";
        QDir().mkpath(DataRootFolder);
    }
    void TearDown() override
    {
        // The forced result is an environment variable and the loader's failures belong to the
        // whole process, so both would reach the next test if they were left set.
        qunsetenv(CryptSfxForceResultVariable);
        LibraryLoader::ClearFailures();
    }

    // Runs a restorer with input on its standard input (no terminal); answers its exit code.
    static int Restore(const QString& program, const QByteArray& input)
    {
        // Trouble with the process itself is answered with negative numbers, -1 for not started,
        // -2 for not finished within a minute and -3 for a crash, so that it is never taken for
        // exit code 0.
        QProcess process;
        process.start(program, {});
        if (!process.waitForStarted(10000))
            return -1;
        process.write(input);
        // The restorer sees the end of its input, so a further question cannot leave it waiting.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
};

} // namespace

// Makes a program file from a text, then runs it with wrong and right passwords. The restored text
// appears beside the program as book.txt, which is why the source is kept in a work folder of its
// own.
TEST_F(CryptSfxTest, TheProgramFileRestoresTheTextWithThePasswordOnly)
{
    MessageRecorder messages;
    QByteArray text = ToAnsi(QStringLiteral("名前＋敬称,電話番号\r\n\"山田様\",\"03-1234-5678\"\r\n"));
    // The length is given because the data starts with a zero byte, where a plain string would
    // end.
    text.append(QByteArray("\x00\xff\x81", 3)); // any bytes come back as they were
    const QString workFolder = CreateWorkFolder(m_dir.path());
    ASSERT_FALSE(workFolder.isEmpty());
    WriteFileBytes(workFolder + "book.txt", text);
    ASSERT_TRUE(MakeSelfRestoringFile(nullptr, "Passw0rd1", workFolder + "book.txt", path("book.exe")));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(QFileInfo(path("book.exe")).isExecutable());
    EXPECT_EQ(ReadFileBytes(path("book.exe")).indexOf(text.left(20)), -1); // nothing readable inside

    // Differs from the real password only in the case of its first letter.
    EXPECT_NE(Restore(path("book.exe"), "passw0rd1\n"), 0);
    EXPECT_FALSE(QFile::exists(path("book.txt")));
    EXPECT_EQ(Restore(path("book.exe"), "Passw0rd1\n"), 0);
    EXPECT_EQ(ReadFileBytes(path("book.txt")), text);
    EXPECT_EQ(ModeOf(path("book.txt")), 0600u);

    // An existing text is replaced only after a yes on a terminal.
    WriteFileBytes(path("book.txt"), "mine");
    // The password is right, but the input is a pipe and not a terminal, so the question cannot be
    // answered and the file stays as it is.
    EXPECT_NE(Restore(path("book.exe"), "Passw0rd1\n"), 0);
    EXPECT_EQ(ReadFileBytes(path("book.txt")), "mine");

    // A changed byte of the archive is found out.
    QByteArray damaged = ReadFileBytes(path("book.exe"));
    // Flipping one bit makes sure that the byte really changes, whatever its value. Counting from
    // the end of the file lands in the archive and not in the restorer in front of it.
    damaged[damaged.size() - 20] = char(damaged[damaged.size() - 20] ^ 1);
    WriteFileBytes(path("copy.exe"), damaged);
    // A newly written file is not executable. Without this the copy would fail to start, and the
    // damage would never be looked at.
    QFile::setPermissions(path("copy.exe"), QFile::permissions(path("book.exe")));
    EXPECT_NE(Restore(path("copy.exe"), "Passw0rd1\n"), 0);
    EXPECT_FALSE(QFile::exists(path("copy.txt")));
}

// Works on the archive in memory, without the program file around it: sealing, parsing at a given
// offset and opening.
TEST_F(CryptSfxTest, ArchivesOpenOnlyWhereTheyBegin)
{
    const std::vector<uint8_t> plain{'a', 'b', 'c'};
    const std::vector<uint8_t> sealed = CryptSfx::Seal(plain, "Passw0rd1");
    CryptSfx::Archive archive;
    ASSERT_TRUE(CryptSfx::ParseArchive(sealed.data(), sealed.size(), 0, archive));
    EXPECT_EQ(archive.iterations, CryptSfx::Iterations);
    std::vector<uint8_t> out;
    EXPECT_TRUE(CryptSfx::Open(archive, "Passw0rd1", out));
    EXPECT_EQ(out, plain);
    EXPECT_FALSE(CryptSfx::Open(archive, "Passw0rd2", out));
    // The buffer still held "abc" from the successful call, so a failed one has to empty it.
    EXPECT_TRUE(out.empty());
    // The archive must begin exactly at the given offset: the parser does not search for it, so
    // being one byte off is refused.
    EXPECT_FALSE(CryptSfx::ParseArchive(sealed.data(), sealed.size(), 1, archive));
    // Cut off three bytes after the header, which leaves too little for a whole archive.
    EXPECT_FALSE(CryptSfx::ParseArchive(sealed.data(), CryptSfx::HeaderSize + 3, 0, archive));
    const QByteArray restorer = ReadFileBytes(QStringLiteral(TOVAREL_PROGRAM_DIR) + CryptSfxRestorerFile);
    // The plain restorer ends where its ELF image ends. Data appended to it therefore begins at
    // the offset that this function finds.
    EXPECT_EQ(CryptSfx::ElfImageEnd(reinterpret_cast<const uint8_t*>(restorer.constData()),
                                    size_t(restorer.size())),
              size_t(restorer.size()));
}

// A folder called Encrypt.Tmp may already hold someone's files. The work folder then gets a
// different name that begins the same way, and the existing folder keeps its content.
TEST_F(CryptSfxTest, AFolderOfTheWorkFolderNameIsLeftAlone)
{
    QDir().mkpath(path("Encrypt.Tmp"));
    WriteFileBytes(path("Encrypt.Tmp/mine.txt"), "mine");
    const QString work = CreateWorkFolder(m_dir.path());
    ASSERT_FALSE(work.isEmpty());
    EXPECT_NE(QDir(work).absolutePath(), QDir(path("Encrypt.Tmp")).absolutePath());
    EXPECT_TRUE(work.contains("Encrypt.Tmp.")) << work.toStdString();
    // Only the owner may enter, because the readable text lies here until it is enciphered.
    EXPECT_EQ(ModeOf(work), 0700u);
    EXPECT_EQ(ReadFileBytes(path("Encrypt.Tmp/mine.txt")), "mine");
    // The parent folder is not created on the way, and an empty path tells of the failure.
    EXPECT_TRUE(CreateWorkFolder(path("missing/deeper")).isEmpty());
}

// Each case makes one stage fail and compares all messages in order. Result 11 has its own text
// about free space, while another result such as 7 is shown as a number. A library that does not
// load, or lacks its function, gives two messages: the loader's own and then the general one with
// code 103.
TEST_F(CryptSfxTest, LibraryFailuresAreToldWithTheirCodes)
{
    const QString workFolder = CreateWorkFolder(m_dir.path());
    WriteFileBytes(workFolder + "book.txt", "text");
    struct Case
    {
        const char* forced;
        const char* failingLoad;
        const char* failingSymbol;
        QStringList texts;
    };
    const Case cases[] = {
        {"11", "", "", {"空き容量が足りなかったため出力できませんでした  "}},
        {"7", "", "", {"暗号化出力に失敗しました  \r\nRC = 7  "}},
        {"",
         "DrcCryptSFX.dll",
         "",
         {"DrcCryptSFX.dll LoadLibrary Error\r\nDLLのロードに失敗しました",
          "暗号化出力に失敗しました  \r\nRC = 103  "}},
        {"",
         "",
         "DCSXCreate_TC",
         {"DCSXCreate_TC (DrcCryptSFX.dll) GetProcAddress Error\r\n関数の割り当てに失敗しました",
          "暗号化出力に失敗しました  \r\nRC = 103  "}},
    };
    for (const Case& c : cases) {
        MessageRecorder messages;
        messages.allowUnexpected();
        qputenv(CryptSfxForceResultVariable, c.forced);
        // Failures set by the case before would otherwise still be in force.
        LibraryLoader::ClearFailures();
        LibraryLoader::SetFailingLoad(QString::fromLatin1(c.failingLoad));
        if (*c.failingSymbol)
            LibraryLoader::SetFailingSymbol(CryptSfxLibraryFile, QString::fromLatin1(c.failingSymbol));
        EXPECT_FALSE(MakeSelfRestoringFile(nullptr, "Passw0rd1", workFolder + "book.txt", path("book.exe")));
        QStringList texts;
        for (const MsgSeam::Request& r : messages.messages())
            texts.append(r.text);
        EXPECT_EQ(texts, c.texts);
        // A failed export leaves no program file behind.
        EXPECT_FALSE(QFile::exists(path("book.exe")));
    }
    // Each load was undone: a later call loads afresh and succeeds.
    qunsetenv(CryptSfxForceResultVariable);
    // The last case left a failing function set, which would make the load below fail as well.
    LibraryLoader::ClearFailures();
    // With no library loaded the call answers 103, which shows that the failed exports above did
    // not leave it loaded.
    EXPECT_EQ(CallDCSXCreate(TCryptSfxOptions{}, TCryptSfxFileName{}, nullptr), 103);
    EXPECT_EQ(LoadCryptSfxLibrary(QString()), 0);
    UnloadCryptSfxLibrary();
}

// The file holds a four-byte length, lowest byte first, followed by the password with every bit
// inverted. Eight characters give 08 00 00 00, and the first byte after that is the complement of
// 'A'.
TEST_F(CryptSfxTest, PasswordFileKeepsItsFormatAndStaysPrivate)
{
    const QString file = DataRootFolder + PasswordFileName;
    ASSERT_TRUE(WritePrivateFile(file, PasswordFileBytes("Abc12345")));
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes.left(4), QByteArray("\x08\x00\x00\x00", 4));
    EXPECT_EQ(quint8(bytes[4]), quint8(~'A'));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ParsePasswordFile(bytes), QByteArray("Abc12345"));
    // The length says 9 but only 8 bytes follow, so the file is refused instead of being read past
    // its end.
    EXPECT_EQ(ParsePasswordFile(QByteArray("\x09\x00\x00\x00", 4) + bytes.mid(4)), std::nullopt);
    // Too short even for the length field.
    EXPECT_EQ(ParsePasswordFile("\x01\x00"), std::nullopt);
    // The largest possible length with nothing behind it must be refused and not used as a size.
    EXPECT_EQ(ParsePasswordFile(QByteArray("\xff\xff\xff\xff", 4)), std::nullopt);
}

// The order of the checks is both fields filled, length, characters, then equality. Each refused
// entry passes the checks before its own: "Abcd-1234" has an allowed length and fails only on the
// hyphen, and the last refused pair differs only in the case of one letter.
TEST_F(CryptSfxTest, PasswordDialogChecksItsEntriesInOrder)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"", "", "パスワードを入力してください  "},
        {"Abcd1234", "", "確認用のパスワードも入力してください  "},
        {"Abc1234", "Abc1234", "パスワードは8文字～16文字で入力してください  "},
        {"Abcd-1234", "Abcd-1234",
         "パスワードに使用できる文字は  \r\n　半角数字  \r\n　半角英大文字  \r\n　半角英小文字  "
         "\r\nのいずれかになります  "},
        {"Abcd1234", "abcd1234", "確認用パスワードが一致しません  \r\n再度入力してください  "},
        {"Abcd1234", "Abcd1234", ""},
    };
    for (const Case& c : cases) {
        MessageRecorder messages;
        messages.allowUnexpected();
        TFileExportPassword dialog(nullptr);
        dialog.findChild<QLineEdit*>("edtPassword1")->setText(c.first);
        dialog.findChild<QLineEdit*>("edtPassword2")->setText(c.second);
        const int result = RunModal(dialog, [](QDialog& d) {
            // A refused entry leaves the dialog open, so it has to be rejected here or the modal
            // loop would not end. An accepted one has closed by itself.
            d.findChild<QPushButton*>("btnSet")->click();
            if (d.isVisible())
                d.reject();
        });
        if (*c.message) {
            EXPECT_EQ(result, QDialog::Rejected) << c.first;
            ASSERT_EQ(messages.count(), 1) << c.first;
            EXPECT_EQ(messages.last().text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(dialog.Password(), "Abcd1234");
            EXPECT_EQ(messages.count(), 0);
        }
    }
    // The field itself stops at 16 characters, so an entry that is too long cannot be typed, and
    // the table only has one that is too short.
    EXPECT_EQ(TFileExportPassword(nullptr).findChild<QLineEdit*>("edtPassword1")->maxLength(), 16);
}

TEST_F(CryptSfxTest, ASavedPasswordComesBackAndGoesWhenSavingIsSwitchedOff)
{
    const QString file = DataRootFolder + PasswordFileName;
    // Opens a new dialog and confirms it. With an empty password the fields keep what the dialog
    // filled in by itself.
    const auto confirm = [](bool save, const char* password) {
        TFileExportPassword dialog(nullptr);
        if (*password) {
            dialog.findChild<QLineEdit*>("edtPassword1")->setText(password);
            dialog.findChild<QLineEdit*>("edtPassword2")->setText(password);
        }
        dialog.findChild<QCheckBox*>("chkSavePassword")->setChecked(save);
        return RunModal(dialog, [](QDialog& d) { d.findChild<QPushButton*>("btnSet")->click(); });
    };
    ASSERT_EQ(confirm(true, "Secret12"), QDialog::Accepted);
    EXPECT_EQ(ModeOf(file), 0600u);
    {
        TFileExportPassword dialog(nullptr);
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("chkSavePassword")->isChecked());
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtPassword2")->text(), "Secret12");
    }
    // Nothing is typed, yet the dialog accepts, because the saved password already stands in both
    // fields.
    ASSERT_EQ(confirm(false, ""), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(file));
    // The default is true, so false can only come from a value that was written to the settings.
    EXPECT_FALSE(
        TMemIniFile(DataRootFolder + MainSettingsFileName).ReadBool(PasswordSection, "SavePassword", true));

    // A saved password of other characters switches saving off and shows nothing.
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ini.WriteBool(PasswordSection, "SavePassword", true);
    // The dialog reads the settings from disk, so the change has to be written out before it is
    // made.
    ASSERT_TRUE(ini.UpdateFile());
    // Nine characters are a valid length, so only the space makes this password unusable.
    WriteFileBytes(file, PasswordFileBytes("pass word"));
    TFileExportPassword dialog(nullptr);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("chkSavePassword")->isChecked());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("edtPassword1")->text().isEmpty());
}

namespace {

// Clicks a button through the window system.
void Click(QWidget& window, QWidget* button)
{
    // The event goes to the window and not to the button, so Qt picks the widget under the point
    // as for a real click. The centre of the button must therefore be given in window coordinates.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
}

// Types ASCII letters and digits into the focused widget through the window system.
void Type(QWidget& window, const QString& text)
{
    // The cast to char is right for ASCII only, so other characters must not be passed.
    for (const QChar c : text)
        QTest::keyClick(window.windowHandle(), char(c.unicode()));
    QCoreApplication::processEvents();
}

} // namespace

// The window hands each password to a callback, which answers an empty string for success or else
// the text to show. The window displays that text in its own label and stays open for another try.
TEST(SfxRestoreWindowTest, AsksAgainAfterAWrongPasswordAndReportsTheResultInItself)
{
    QStringList tried;
    TSfxRestoreWindow w(QStringLiteral("/tmp/out.txt"), true, [&](const std::string& password) {
        tried << QString::fromStdString(password);
        return password == "Secret123" ? std::string() : std::string("パスワードが違うか、ファイルが壊れています。");
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* result = w.findChild<QLabel*>("lblResult");
    auto* restore = w.findChild<QPushButton*>("btnRestore");
    auto* close = w.findChild<QPushButton*>("btnClose");
    auto* edit = w.findChild<QLineEdit*>("edtPassword");
    ASSERT_TRUE(result && restore && close && edit);
    EXPECT_TRUE(w.findChild<QLabel*>("lblReplace"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    Click(w, restore);
    EXPECT_EQ(result->text(), "パスワードを入力してください。");
    // An empty entry is stopped in the window and never reaches the callback.
    EXPECT_TRUE(tried.isEmpty());

    edit->setFocus();
    Type(w, "Wrong999");
    Click(w, restore);
    EXPECT_EQ(result->text(), "パスワードが違うか、ファイルが壊れています。");
    // The field is emptied after a failure. The next password would otherwise be added to the
    // wrong one.
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(w.isVisible());

    edit->setFocus();
    Type(w, "Secret123");
    // Return in the field must do the same as a click on the button.
    QTest::keyClick(w.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(tried, (QStringList{"Wrong999", "Secret123"}));
    EXPECT_EQ(result->text(), "/tmp/out.txt を復元しました。");
    EXPECT_TRUE(w.Restored());
    // The work is done, so it cannot be started a second time.
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_EQ(close->text(), "閉じる");
    Click(w, close);
    // Closing after a successful restore counts as accepted.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}
