// The start menu and the print-file dialogs: listing by signature, damaged files, the stored preview, titles
// (forbidden characters, the 100-byte cut, clashes), rename and delete.
#include "core/MainSettings.h"
#include "designers/PrintDataFile.h"
#include "layoutobjects/ImageFiles.h"
#include "layoutobjects/PrintDataDlg.h"
#include "platform/Cp932.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <QTest>

namespace {

// A print file: complemented signature, version, header, JPEG length and bytes.
QByteArray PrintFile(const QByteArray& signature, int headerLength, const QByteArray& jpeg)
{
    // The length field ends up at signature size + 4 + headerLength, which is 18 + 4 + 28 = 50 for
    // a layout file. Version and header are zeros, so tests built on this depend on the signature
    // and the preview only.
    QByteArray bytes = ComplementBytes(signature);
    bytes += QByteArray(4 + headerLength, '\0');
    char n[4];
    qToLittleEndian<qint32>(qint32(jpeg.size()), n);
    // The explicit size of 4 is needed because the length contains zero bytes, at which a plain C
    // string would end.
    bytes += QByteArray(n, 4) + jpeg;
    return bytes;
}

// The 2:1 shape matters: the preview test derives its expected rectangle from 40 × 20.
QByteArray SmallJpeg()
{
    QImage image(40, 20, QImage::Format_RGB888);
    image.fill(Qt::red);
    return EncodeJpeg(image);
}

// Finds the button by object name, so renaming btnOK in a dialog breaks the tests that use this
// helper.
void ClickOk(QDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
}

// Points the four global data folders at a temporary directory, so the dialogs list, rename and
// delete only files that a test has put there.
class PrintDataDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The order here is the index order used in TearDown; change both together.
        m_saved = {LayoutFolder, LabelFolder, CardFolder, DesignFolder};
        // QTemporaryDir::path() has no trailing slash, so one is added to let a file name follow
        // the folder directly.
        LayoutFolder = LabelFolder = CardFolder = DesignFolder = m_dir.path() + u'/';
    }
    void TearDown() override
    {
        // The folders are globals that outlive the test, while the directory they point to is
        // removed with the fixture.
        LayoutFolder = m_saved[0];
        LabelFolder = m_saved[1];
        CardFolder = m_saved[2];
        DesignFolder = m_saved[3];
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Takes the title without extension. 28 is the header length of kind 0; another value would
    // move the preview away from where the reader looks.
    void Layout(const QString& title, const QByteArray& jpeg = SmallJpeg())
    {
        WriteFileBytes(Path(title + QStringLiteral(".gpl")), PrintFile(LayoutFileSignature, 28, jpeg));
    }
    // Returns the first column in display order, so comparisons with it check sorting as well as
    // content.
    static QStringList Titles(QDialog& dialog)
    {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvFile"));
        QStringList titles;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            titles << list->topLevelItem(i)->text(0);
        return titles;
    }

    QTemporaryDir m_dir;
    QStringList m_saved;
};

TEST_F(PrintDataDlgTest, ListsFilesOfTheKindBySignatureInAnyCase)
{
    Layout(QStringLiteral("b"));
    WriteFileBytes(Path(QStringLiteral("A.GPL")), PrintFile(LayoutFileSignature, 28, SmallJpeg()));
    // The extension fits but the signature belongs to labels, so the extension alone must not get
    // a file listed.
    WriteFileBytes(Path(QStringLiteral("label.gpl")), PrintFile(LabelFileSignature, 28, SmallJpeg()));
    // Ten bytes of an 18-byte signature: a matching beginning is not enough.
    WriteFileBytes(Path(QStringLiteral("short.gpl")), ComplementBytes(LayoutFileSignature).left(10));
    WriteFileBytes(Path(QStringLiteral("empty.gpl")), {});
    Layout(QStringLiteral("other")); // a different extension below
    // The reverse case: a valid layout signature under an extension that is not listed.
    QFile::rename(Path(QStringLiteral("other.gpl")), Path(QStringLiteral("other.gpa")));

    std::vector<TPrintFileEntry> entries = ListPrintFiles(PrintFileKind(0));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Title, QStringLiteral("A"));
    EXPECT_EQ(entries[1].Title, QStringLiteral("b"));
    EXPECT_EQ(entries[1].Date, QDate::currentDate());

    // A folder that no longer exists gives an empty list, just like one without matching files.
    QDir(m_dir.path()).removeRecursively();
    EXPECT_TRUE(ListPrintFiles(PrintFileKind(0)).empty());
}

TEST_F(PrintDataDlgTest, PreviewLengthIsReadAfterSignatureVersionAndHeader)
{
    const QByteArray jpeg = SmallJpeg();
    const struct
    {
        int kind;
        // Expected position of the length field. The literal numbers pin the signature size and
        // header length of each kind, which the test otherwise takes from the program itself.
        int offset;
    } cases[] = {{0, 50}, {1, 49}, {2, 48}, {3, 54}};
    for (const auto& c : cases) {
        const TPrintFileKind kind = PrintFileKind(c.kind);
        const QByteArray bytes = PrintFile(kind.Signature, kind.HeaderLength, jpeg);
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + c.offset), jpeg.size()) << c.kind;
        WriteFileBytes(Path(QStringLiteral("f")), bytes);
        EXPECT_EQ(
            ReadPrintFilePreview(Path(QStringLiteral("f")), int(kind.Signature.size()), kind.HeaderLength),
            jpeg)
            << c.kind;
    }
}

TEST_F(PrintDataDlgTest, DamagedPreviewLengthsGiveNoPreview)
{
    QByteArray beyond = PrintFile(LayoutFileSignature, 28, SmallJpeg());
    // The length field now promises one byte more than the file holds.
    beyond.chop(1);
    // With no JPEG bytes the length at offset 50 is the last field, so whatever positive value is
    // written there reaches past the end.
    QByteArray huge = PrintFile(LayoutFileSignature, 28, {});
    qToLittleEndian<qint32>(0x7fffffff, huge.data() + 50);
    QByteArray negative = huge;
    qToLittleEndian<qint32>(-5, negative.data() + 50);
    // The last case is a bare signature without any length field. Every case overwrites the same
    // file, so this one is left for the dialog below, which lists it because the signature alone
    // decides.
    for (const QByteArray& bytes : {beyond, huge, negative, ComplementBytes(LayoutFileSignature)}) {
        WriteFileBytes(Path(QStringLiteral("d.gpl")), bytes);
        EXPECT_TRUE(ReadPrintFilePreview(Path(QStringLiteral("d.gpl")), 18, 28).isEmpty());
    }
    // The open dialog lists the file and shows no preview.
    MessageRecorder messages;
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    dialog.show();
    EXPECT_EQ(Titles(dialog), QStringList{QStringLiteral("d")});
    EXPECT_TRUE(dialog.Preview().isNull());
}

TEST_F(PrintDataDlgTest, TitlesAreCutAtHundredBytesOnACharacterBoundary)
{
    EXPECT_EQ(CutTitle(QString(101, u'a')), QString(100, u'a'));
    // The kanji takes two bytes in the ANSI code page, so 99 + 2 = 101 is over the limit and the
    // character goes as a whole, leaving 99.
    const QString kanji = QString(99, u'a') + QStringLiteral("亜");
    EXPECT_EQ(CutTitle(kanji), QString(99, u'a'));
    EXPECT_TRUE(HasForbiddenTitleChar(QStringLiteral("a|b")));
    // The full-width space between the words is allowed.
    EXPECT_FALSE(HasForbiddenTitleChar(QStringLiteral("宛名　1")));
    EXPECT_EQ(ForbiddenTitleMessage(),
              QStringLiteral("ファイル名には次の文字は使えません\r\n   \\ / : ; * ? \" < > | "));
}

TEST_F(PrintDataDlgTest, StartMenuOffersTheLastFileOnlyWhenChosen)
{
    TPrintMenuDialog menu(nullptr);
    menu.SetDocumentKind(0);
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("宛名印刷　メニュー"));
    auto* rbNew = menu.findChild<QRadioButton*>(QStringLiteral("rbNew"));
    auto* rbContinue = menu.findChild<QRadioButton*>(QStringLiteral("rbContinue"));
    EXPECT_EQ(rbNew->text(), QStringLiteral("新規に宛名面を作成する"));
    menu.SetChoice(0);
    // The button for the last file is enabled only once choice 2 has been set, as the next lines
    // show.
    EXPECT_FALSE(rbContinue->isEnabled());
    EXPECT_EQ(menu.GetChoice(), 0);
    menu.SetChoice(2);
    EXPECT_TRUE(rbContinue->isEnabled());
    EXPECT_EQ(menu.GetChoice(), 2);
    menu.findChild<QRadioButton*>(QStringLiteral("rbOpen"))->click();
    // The choices are 0 for new, 1 for open and 2 for continue.
    EXPECT_EQ(menu.GetChoice(), 1);
    EXPECT_EQ(rbNew->palette().color(QPalette::WindowText),
              rbContinue->palette().color(QPalette::WindowText));
    EXPECT_TRUE(menu.GetShowNextTime());
}

// Enter walks the menu from the chosen radio button to the check box, and there answers the menu.
TEST_F(PrintDataDlgTest, StartMenuEnterReachesOkFromTheKeyboard)
{
    TPrintMenuDialog menu(nullptr);
    menu.SetChoice(0);
    menu.show();
    // Focus exists only in an active window, so without activation the focus checks and key
    // presses below would mean nothing.
    ASSERT_TRUE(WindowInput::Activate(&menu));
    auto* ckbShowMenu = menu.findChild<QCheckBox*>(QStringLiteral("ckbShowMenu"));
    EXPECT_EQ(QApplication::focusWidget(), menu.findChild<QRadioButton*>(QStringLiteral("rbNew")));
    WindowInput::Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ckbShowMenu);
    EXPECT_TRUE(menu.isVisible());
    // Space clears the box, which starts out checked; this is what GetShowNextTime reports at the
    // end.
    WindowInput::Key(Qt::Key_Space);
    EXPECT_FALSE(ckbShowMenu->isChecked());
    WindowInput::Key(Qt::Key_Return);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(menu.result(), QDialog::Accepted);
    EXPECT_EQ(menu.GetChoice(), 0);
    EXPECT_FALSE(menu.GetShowNextTime());
}

TEST_F(PrintDataDlgTest, OpenDialogInAnEmptyFolderRefusesOk)
{
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    // The steps run in order while the dialog is modal. The first presses OK with nothing to open;
    // the second sees the dialog still there and has to close it, or the modal loop would not end.
    const int result =
        RunModal(dialog, {[&] { dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); },
                          [&] {
                              EXPECT_TRUE(dialog.isVisible());
                              dialog.reject();
                          }});
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dialog.GetFileTitle().isEmpty());
}

TEST_F(PrintDataDlgTest, OpenDialogSelectsTheFirstEntryAndShowsItsPreview)
{
    Layout(QStringLiteral("a"));
    Layout(QStringLiteral("b"));
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    dialog.SetCurrentFile(QStringLiteral("b"));
    EXPECT_EQ(dialog.GetFileTitle(), QStringLiteral("b"));
    // "b" is the file currently open, and the open file cannot be deleted.
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("sbtnDelete"))->isEnabled());
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvFile"));
    // With the selection gone, showing the dialog has to pick an entry itself and takes the first
    // one, "a", which may be deleted.
    list->clearSelection();
    dialog.show();
    EXPECT_EQ(dialog.GetFileTitle(), QStringLiteral("a"));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("sbtnDelete"))->isEnabled());
    ASSERT_FALSE(dialog.Preview().isNull());
    // 40 x 20 in a 194 x 194 panel: 0.9 x 194 / 40 wide.
    const QWidget* box = dialog.findChild<QWidget*>(QStringLiteral("pbPreview"));
    // The scale is 0.9 × 194 / 40 = 4.365, giving 174.6 × 87.3, rounded to 175 × 87. Centring
    // leaves (194 - 175) / 2 = 9 and (194 - 87) / 2 = 53 in whole numbers.
    EXPECT_EQ(box->geometry(), QRect(9, 53, 175, 87));
}

TEST_F(PrintDataDlgTest, VanishedFileIsReportedAndDropped)
{
    Layout(QStringLiteral("a"));
    Layout(QStringLiteral("b"));
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    // Removed after the list was filled, so the dialog still shows an entry without a file.
    QFile::remove(Path(QStringLiteral("b.gpl")));
    MessageRecorder messages;
    // The answer must be queued first, because the message appears inside the setSelected call.
    messages.answer(MsgSeam::IdOk);
    dialog.findChild<QTreeWidget*>(QStringLiteral("lvFile"))->topLevelItem(1)->setSelected(true);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("ファイルが見つかりません  "));
    EXPECT_EQ(Titles(dialog), QStringList{QStringLiteral("a")});
}

TEST_F(PrintDataDlgTest, SaveDialogTitleChecks)
{
    Layout(QStringLiteral("Card"));
    MessageRecorder messages;
    {
        // An empty folder accepts any valid title; a forbidden character is refused with the message.
        TPrintDataSaveDialog dialog(nullptr);
        // Kind 1 does not list "Card", which carries the layout signature, so there is no title to
        // clash with.
        dialog.SetFileKind(1);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edTitle"));
        messages.answer(MsgSeam::IdOk);
        const int result = RunModal(dialog, {[&] {
                                                 edit->setText(QStringLiteral("a:b"));
                                                 ClickOk(dialog);
                                             },
                                             [&] {
                                                 EXPECT_TRUE(dialog.isVisible());
                                                 edit->setText(QStringLiteral("  新しい  "));
                                                 ClickOk(dialog);
                                             }});
        EXPECT_EQ(result, QDialog::Accepted);
        // The spaces around the title are trimmed before it is returned.
        EXPECT_EQ(dialog.GetFileTitle(), QStringLiteral("新しい"));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, ForbiddenTitleMessage());
    }
    {
        // A title differing only in letter case asks before overwriting; No keeps the dialog open.
        TPrintDataSaveDialog dialog(nullptr);
        dialog.SetFileKind(0);
        dialog.SetCurrentFile(QStringLiteral("Card"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edTitle"));
        EXPECT_EQ(edit->text(), QStringLiteral("Card"));
        // One answer for each press of OK: No leaves the dialog open, Yes accepts it. The question
        // comes even though the clash is with the current file.
        messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
        const int result = RunModal(dialog, {[&] {
                                                 edit->setText(QStringLiteral("CARD"));
                                                 ClickOk(dialog);
                                             },
                                             [&] {
                                                 EXPECT_TRUE(dialog.isVisible());
                                                 ClickOk(dialog);
                                             }});
        EXPECT_EQ(result, QDialog::Accepted);
        // The recorder is shared by both blocks: one message from the first, two questions here.
        ASSERT_EQ(messages.count(), 3);
        EXPECT_EQ(messages.last().text, QStringLiteral("同名のファイルが存在します．上書きしますか？  "));
    }
}

TEST_F(PrintDataDlgTest, RenameRefusesClashesAndCutsLongTitles)
{
    Layout(QStringLiteral("one"));
    Layout(QStringLiteral("two"));
    // Its signature is wrong, so the dialog does not list it, but it still occupies the name on
    // disk and must not be overwritten by a rename.
    WriteFileBytes(Path(QStringLiteral("plain.gpl")), "not a layout");
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    dialog.SetCurrentFile(QStringLiteral("two"));
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvFile"));
    // "plain" is not listed, so "one" and "two" are entries 0 and 1.
    QTreeWidgetItem* one = list->topLevelItem(0);
    QTreeWidgetItem* two = list->topLevelItem(1);
    MessageRecorder messages;
    // With this the loop needs no queued answer for the refusals.
    messages.allowUnexpected();

    const struct
    {
        QTreeWidgetItem* item;
        QString title;
        QString message; // empty: renamed
    } cases[] = {
        {one, QStringLiteral("TWO"), QStringLiteral("指定されたファイル名は既に存在します  ")},
        {one, QStringLiteral("plain"), QStringLiteral("指定されたファイル名は既に存在します  ")},
        {one, QStringLiteral("a?"), ForbiddenTitleMessage()},
        {two, QStringLiteral("three"), QStringLiteral("現在開いているファイルの名前は変更できません  ")},
        {one, QString(101, u'x'), {}},
    };
    for (const auto& c : cases) {
        const int before = messages.count();
        const QString old = c.item->text(0);
        // Changing the text acts like finishing an edit in the list: the dialog checks the title
        // and renames the file, or reports and puts the old text back, before setText returns.
        c.item->setText(0, c.title);
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages.count(), before);
        } else {
            ASSERT_EQ(messages.count(), before + 1) << c.title.toStdString();
            EXPECT_EQ(messages.last().text, c.message);
            EXPECT_EQ(c.item->text(0), old);
        }
    }
    // The title of 101 characters was cut to 100 before the rename, so the file on disk has the
    // short name.
    EXPECT_TRUE(QFile::exists(Path(QString(100, u'x') + QStringLiteral(".gpl"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("one.gpl"))));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("plain.gpl"))), QByteArray("not a layout"));
    EXPECT_TRUE(dialog.FilesChanged);
}

TEST_F(PrintDataDlgTest, DeleteAsksAndReportsFailure)
{
    Layout(QStringLiteral("keep"));
    Layout(QStringLiteral("open"));
    TPrintDataOpenDialog dialog(nullptr);
    dialog.SetFileKind(0);
    dialog.SetCurrentFile(QStringLiteral("open"));
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvFile"));
    auto* del = dialog.findChild<QPushButton*>(QStringLiteral("sbtnDelete"));
    MessageRecorder messages;

    // The open file is refused; No keeps a file; Yes on a file that cannot be removed reports it.
    messages.answer(MsgSeam::IdOk);
    // The Delete key takes the same path as the button and is refused for the open file, even
    // though the button is disabled for it.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(messages.last().text, QStringLiteral("現在開いているファイルは削除できません  "));
    list->setCurrentItem(list->topLevelItem(0));
    messages.answer(MsgSeam::IdNo);
    del->click();
    // No is the default button, so a stray Enter deletes nothing.
    EXPECT_EQ(messages.last().flags, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("keep.gpl"))));
    // Removing the file behind the dialog's back makes its own deletion fail; the two answers
    // below are for the question and for the error message.
    QFile::remove(Path(QStringLiteral("keep.gpl")));
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    del->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("ファイルを削除できませんでした  "));
    // After a failed deletion the entry stays and FilesChanged remains false, since the dialog
    // itself has changed nothing.
    EXPECT_EQ(Titles(dialog).size(), 2);
    EXPECT_FALSE(dialog.FilesChanged);

    // The file is back, so the same entry can now be deleted successfully, which drops it from the
    // list and sets FilesChanged.
    Layout(QStringLiteral("keep"));
    messages.answer(MsgSeam::IdYes);
    del->click();
    EXPECT_EQ(Titles(dialog), QStringList{QStringLiteral("open")});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("keep.gpl"))));
    EXPECT_TRUE(dialog.FilesChanged);
}

} // namespace
