// The address-book choice: creating, opening, deleting, renaming and reordering books, and its dialog.
#include "addressbook/AdrsSel.h"
#include "core/DialogSub.h"
#include "core/TableDefs.h"
#include "BookDialogFixture.h"
#include "platform/FileSync.h"
#include "platform/TableEngine.h"
#include "support/MessageRecorder.h"
#include "support/SmallDisk.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cerrno>

namespace {

using Choice = TAddressBookChoice;
const unsigned Info = MsgSeam::MbIconInformation;
// Both question styles show Yes and No. This one leaves the default on the first button, Yes;
// AskNoDefault adds MbDefButton2 so that pressing Enter by reflex answers No, as expected for
// deleting and for cancelling the first start.
const unsigned AskYesDefault = MsgSeam::MbYesNo | MsgSeam::MbIconQuestion;
const unsigned AskNoDefault = MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2;

// Gives the CP932 bytes of a name. The operation file is compared byte for byte, so Japanese names
// in the expected text have to be converted while plain ASCII parts can stay as literals.
QByteArray sjis(const QString& text)
{
    return Cp932::fromUnicode(text);
}

class AdrsSel : public BookDialogFixture
{
};

TEST_F(AdrsSel, CreatesANewBookFolderBeforeRecordingIt)
{
    makeBooks({"Home"});
    MessageRecorder rec;
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    // The blanks around the typed name are trimmed before use: the folder, the list entry and
    // BookName below are all plain "Work".
    EXPECT_EQ(c.CreateBook("  Work  "), Choice::okClose);
    EXPECT_EQ(rec.count(), 0);
    EXPECT_TRUE(QDir(AdrsFolder + "Work").exists());
    // Each string from names() reads shown name, folder, state. State 0 is a settled book, 1 a
    // deletion still pending (the shown name is then empty), and 2 a recorded rename whose folder
    // has not followed yet.
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|0"}));
    EXPECT_EQ(c.BookName, "Work");
    EXPECT_EQ(c.BookChanged, 1);
    // Creation takes effect at once, so nothing is recorded for the next start. The operation file
    // appears when a deletion or rename is pending, or when a new book has to use a substitute
    // folder.
    EXPECT_FALSE(QFile::exists(AdrsFolder + AdrsOpFileName));
}

TEST_F(AdrsSel, FailedFolderCreationLeavesNoBookBehind)
{
    makeBooks({"Home"});
    // A plain file already holding the name makes the folder creation itself fail, which is an
    // earlier failure than the one in the next test, where the folder is made but its table is
    // not.
    WriteFileBytes(AdrsFolder + "Blocked", "a file where the folder would go");
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    EXPECT_EQ(c.CreateBook("Blocked"), Choice::okFocusList);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text, QStringLiteral("アドレス帳を作成できませんでした  "));
    // The list and BookName must be as before the attempt. An entry added ahead of the folder
    // would survive here as a book with nothing behind it.
    EXPECT_EQ(names(), QStringList({"Home|Home|0"}));
    EXPECT_EQ(c.BookName, "Home");
    EXPECT_EQ(c.BookChanged, 0);
}

TEST_F(AdrsSel, NewBookHoldsItsTableOrIsRemovedAgainWithTheCause)
{
    makeBooks({"Home"});
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    // The injected failure hits the opening of a file with "no space left", so CreateBook gets
    // past the folder and fails on the table. It then has to undo the folder and add the cause as
    // a second line of the message.
    FileSync::InjectFailure(FileSync::Step::Open, ENOSPC);
    EXPECT_EQ(c.CreateBook("Work"), Choice::okFocusEdit);
    // Error 0 lifts the injection. Without this the second CreateBook below would run into the
    // same failure.
    FileSync::InjectFailure(FileSync::Step::Open, 0);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text,
              QStringLiteral("アドレス帳を作成できませんでした  \r\nディスクの空き容量が足りません  "));
    // The folder must be gone, not just unlisted, or the retry with the same name would meet a
    // leftover of the first attempt.
    EXPECT_FALSE(QFileInfo::exists(AdrsFolder + "Work"));
    EXPECT_EQ(names(), QStringList({"Home|Home|0"}));
    EXPECT_EQ(c.BookName, "Home");
    EXPECT_EQ(c.BookChanged, 0);

    EXPECT_EQ(c.CreateBook("Work"), Choice::okClose);
    Table table;
    table.setDatabaseName(AdrsFolder + "Work/");
    table.setTableName("Adrs.DB");
    // The password has to be known to the session before open(). The session is global, so it is
    // taken out again at the end and does not carry over into later tests.
    TableSession::global().addPassword(TablePassword);
    EXPECT_NO_THROW(table.open());
    EXPECT_EQ(table.recordCount(), 0);
    table.close();
    TableSession::global().removePassword(TablePassword);
}

TEST_F(AdrsSel, NewBookOnAFullDiskLeavesNoFolder)
{
    // With no small disk folder at hand, the test hands itself to RunInner and returns; the steps
    // below run only where Folder() names a place. The test then points AdrsFolder there so that
    // the books land on that disk.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(1024);
    AdrsFolder = SmallDisk::Folder() + QStringLiteral("/Adrs/");
    makeBooks({"Home"});
    // The disk is filled after Home is made, as Home needs room itself. From here on, new data
    // should find no space.
    ASSERT_TRUE(SmallDisk::Fill(SmallDisk::Folder()));
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    // Just "not okClose" is required, because a full disk may stop the folder or the table, and
    // those two failures return different focus codes. The message must name the full disk either
    // way.
    EXPECT_NE(c.CreateBook("Work"), Choice::okClose);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text,
              QStringLiteral("アドレス帳を作成できませんでした  \r\nディスクの空き容量が足りません  "));
    // Hidden entries are listed as well, so a temporary file left by the failed attempt would show
    // up here beside the order file and Home.
    EXPECT_EQ(QDir(AdrsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({AdrsMngFileName, "Home"}));
    EXPECT_EQ(names(), QStringList({"Home|Home|0"}));
}

TEST_F(AdrsSel, NewBookNamesAreLimitedLikeRenamesAndKeepIdeographicBlanks)
{
    makeBooks({"Home"});
    // The limit is 100 bytes in CP932, where this kanji takes two: 50 of them make exactly 100 and
    // pass, 51 make 102 and are refused. In the last case the tab and ASCII spaces at the ends go,
    // but the ideographic blanks next to the word stay part of the name.
    struct Case
    {
        QString text;
        int result;
        QString book; // the book made, or the message shown
    } cases[] = {
        {QString(51, QChar(0x6F22)), Choice::okFocusEdit,
         "アドレス帳の名前の長さは全角で５０文字分までです  "},
        {QString(50, QChar(0x6F22)), Choice::okClose, QString(50, QChar(0x6F22))},
        {QStringLiteral("\t 　仕事　 "), Choice::okClose, QStringLiteral("　仕事　")},
    };
    // The book folder is shared by the cases, so books made by earlier ones are still there. That
    // does no harm as the accepted names differ, while BookName is set back to Home in each new
    // Choice.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.text.left(10).toStdString());
        MessageRecorder rec;
        rec.answer(MsgSeam::IdOk);
        Choice c(nullptr);
        c.BookName = "Home";
        c.FillBookList();
        EXPECT_EQ(c.CreateBook(tc.text), tc.result);
        if (tc.result == Choice::okClose) {
            EXPECT_EQ(rec.count(), 0);
            EXPECT_EQ(c.BookName, tc.book);
            EXPECT_TRUE(QDir(AdrsFolder + tc.book).exists());
        } else {
            ASSERT_EQ(rec.count(), 1);
            EXPECT_EQ(rec.last().text, tc.book);
            EXPECT_EQ(c.BookName, "Home");
        }
    }
}

TEST_F(AdrsSel, ExistingNameInOtherCaseOffersToOpenThatBook)
{
    makeBooks({"Home", "Work"});
    MessageRecorder rec;
    // The answers are used up in order: the first CreateBook gets No and goes back to the edit
    // field, the second gets Yes and opens the book.
    rec.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    EXPECT_EQ(c.CreateBook("WORK"), Choice::okFocusEdit);
    EXPECT_EQ(c.CreateBook("WORK"), Choice::okClose);
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.last().text, QStringLiteral("アドレス帳 'Work' は存在します  \r\n開きますか？  "));
    EXPECT_EQ(rec.last().flags, AskYesDefault);
    // BookName takes the spelling of the existing book, not the typed "WORK". No second entry is
    // added, as names are compared without regard to case.
    EXPECT_EQ(c.BookName, "Work");
    EXPECT_EQ(c.BookChanged, 1);
    EXPECT_EQ(AdrsFolderList.size(), 2);
}

TEST_F(AdrsSel, BadNamesAreRefusedWithTheirMessage)
{
    makeBooks({"Home", "Work"});
    const QString empty = QStringLiteral("作成するアドレス帳の名前を入力してください  ");
    const QString dot = QStringLiteral("' . ' で始まる名前は指定できません  ");
    const QString forbidden = Choice::ForbiddenCharsMessage();
    EXPECT_EQ(forbidden, QStringLiteral("アドレス帳には次の文字は使えません\r\n \\ / : ; * ? \" < > |   "));
    // The checks have an order that decides the message: blank after trimming, a leading dot,
    // forbidden characters. The last case holds an emoji, which contains no forbidden character
    // but has no CP932 form, so it gets a message of its own.
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {"", empty},
        {"   ", empty},
        {".hidden", dot},
        {"..", dot},
        {"a/b", forbidden},
        {"a\\b", forbidden},
        {"x:y", forbidden},
        {"x|y", forbidden},
        {"a?", forbidden},
        {"a\tb", forbidden},
        {"a\"b", forbidden},
        {"<a>", forbidden},
        {QString::fromUtf8("Book \xF0\x9F\x98\x80"),
         QStringLiteral("アドレス帳の名前に使えない文字が含まれています  ")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name.toStdString());
        MessageRecorder rec;
        // Two answers are queued, one for CreateBook and one for RenameItem. The blank names use
        // just the first.
        rec.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
        Choice c(nullptr);
        c.BookName = "Home";
        c.FillBookList();
        EXPECT_EQ(c.CreateBook(tc.name), Choice::okFocusEdit);
        ASSERT_EQ(rec.count(), 1);
        EXPECT_EQ(rec.last().text, tc.message);
        EXPECT_EQ(rec.last().flags, Info);
        QString reopen;
        // Blank names are left out here because renaming has a different message for them, checked
        // in RenameChecksAndRecords. For the others both paths must refuse with the same text.
        if (!tc.name.trimmed().isEmpty()) {
            EXPECT_EQ(c.RenameItem(1, tc.name, &reopen), Choice::rnRefused);
            EXPECT_EQ(rec.last().text, tc.message);
        }
        // Neither attempt may leave a trace in the list or on disk. A name such as "a/b" would
        // otherwise be able to create something below another folder.
        EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|0"}));
        EXPECT_EQ(QDir(AdrsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"AdrsMng.ini", "Home", "Work"}));
    }
}

TEST_F(AdrsSel, DeletingRecordsThePendingDeletion)
{
    makeBooks({"Home", "Work", QStringLiteral("取引先"), "Old"});
    MessageRecorder rec;
    Choice c(nullptr);
    // The lower-case spelling is deliberate: the guard against deleting the open book must
    // recognise Home regardless of case.
    c.BookName = "home";
    c.FillBookList();

    rec.answer(MsgSeam::IdOk);
    // The result is the row to select afterwards, or -2 when nothing was deleted, be it by refusal
    // or by answering No. Neither of those writes the operation file.
    EXPECT_EQ(c.DeleteItem(0), -2); // the open book
    EXPECT_EQ(rec.last().text, QStringLiteral("現在編集中のアドレス帳は削除できません  "));

    rec.answer(MsgSeam::IdNo);
    EXPECT_EQ(c.DeleteItem(2), -2);
    EXPECT_EQ(rec.last().text, QStringLiteral("アドレス帳 '取引先' を削除します  \r\nよろしいですか？  "));
    EXPECT_EQ(rec.last().flags, AskNoDefault);
    EXPECT_FALSE(QFile::exists(AdrsFolder + AdrsOpFileName));

    rec.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes);
    EXPECT_EQ(c.DeleteItem(2), 2); // the next item moves up into its place
    EXPECT_EQ(c.DeleteItem(2), 1); // the last one: the new last is selected
    // Deletions are recorded by folder name in the order they were made, in CP932 with CRLF line
    // ends, and Count gives the number of entries.
    EXPECT_EQ(opBytes(), "[DELETE]\r\nCount=2\r\n1=" + sjis(QStringLiteral("取引先")) + "\r\n2=Old\r\n");
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|0", QStringLiteral("|取引先|1"), "|Old|1"}));
    // Items() leaves out pending deletions although the shared list still has four entries, so
    // rows in the dialog and positions in AdrsFolderList can differ.
    ASSERT_EQ(c.Items().size(), 2);
    EXPECT_EQ(c.Items()[1].Name, "Work");
    // The folders stay until the next start carries the deletions out.
    EXPECT_TRUE(QDir(AdrsFolder + "Old").exists());
    // Passing true stands for the next program start: the recorded deletions are carried out and
    // their entries disappear from the list.
    LoadAddressBookList(true);
    EXPECT_FALSE(QDir(AdrsFolder + "Old").exists());
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|0"}));
}

TEST_F(AdrsSel, RenameChecksAndRecords)
{
    makeBooks({"Home", "Work", "Club"});
    MessageRecorder rec;
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    QString reopen;

    // An unchanged name is sorted out before the other checks and shows no message, so closing the
    // editor without an edit costs the user nothing.
    EXPECT_EQ(c.RenameItem(1, "Work", &reopen), Choice::rnUnchanged);
    rec.answer(MsgSeam::IdOk);
    EXPECT_EQ(c.RenameItem(1, "", &reopen), Choice::rnRefused);
    EXPECT_EQ(rec.last().text, QStringLiteral("空白の名前に変更することはできません  "));
    rec.answer(MsgSeam::IdOk);
    EXPECT_EQ(c.RenameItem(0, "House", &reopen), Choice::rnRefused);
    EXPECT_EQ(rec.last().text, QStringLiteral("現在編集中のアドレス帳の名前は変更できません  "));
    rec.answer(MsgSeam::IdOk);
    // The clash with Club is found despite the case. rnReopen tells the caller to open the editor
    // again, and reopen receives the text to put there, here the old name.
    EXPECT_EQ(c.RenameItem(1, "CLUB", &reopen), Choice::rnReopen);
    EXPECT_EQ(rec.last().text, QStringLiteral("指定された名前のアドレス帳は既に存在します  "));
    EXPECT_EQ(reopen, "Work");
    EXPECT_FALSE(QFile::exists(AdrsFolder + AdrsOpFileName));

    // Renamed and renamed back: two renames, the second from the new name to the old one.
    EXPECT_EQ(c.RenameItem(1, "Job", &reopen), Choice::rnAccepted);
    EXPECT_EQ(c.RenameItem(1, "Work", &reopen), Choice::rnAccepted);
    EXPECT_EQ(c.RenameItem(2, "club", &reopen), Choice::rnAccepted); // its own name in other case
    // Renames are appended one by one and not merged, so Work to Job and back stays as two
    // entries. Replaying them in order leads to the right folder name.
    EXPECT_EQ(opBytes(), "[RENAME]\r\nCount=3\r\n1=Work/Job\r\n2=Job/Work\r\n3=Club/club\r\n");
    // The folder keeps its old name until the next start, as "club|Club|2" shows. Work is back at
    // its own name but still has state 2, since renames are recorded for it.
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|2", "club|Club|2"}));
    // The three messages come from the three refusals above; accepted renames ask nothing.
    EXPECT_EQ(rec.count(), 3);

    LoadAddressBookList(true);
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Work|Work|0", "club|club|0"}));
    EXPECT_FALSE(QFile::exists(AdrsFolder + AdrsOpFileName));
}

TEST_F(AdrsSel, OverlongRenameReopensWithTheNameCutAtACharacter)
{
    makeBooks({"Home", "Work"});
    // Names are cut to 100 CP932 bytes at a character boundary. The letter plus 50 kanji is 1 +
    // 100 = 101 bytes; a cut at byte 100 would split the last kanji, so it is dropped whole and 1
    // + 49 * 2 = 99 bytes remain.
    const struct
    {
        QString typed;
        QString cut;
    } cases[] = {
        {QString(101, u'a'), QString(100, u'a')},
        {u'a' + QString(50, QChar(0x6F22)), u'a' + QString(49, QChar(0x6F22))}, // 99 bytes
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.typed.size());
        // The second case needs Work under its original name again. Removing the record and then
        // reloading the list drops the rename accepted in the previous round.
        QFile::remove(AdrsFolder + AdrsOpFileName);
        LoadAddressBookList(false);
        MessageRecorder rec;
        rec.answer(MsgSeam::IdOk);
        Choice c(nullptr);
        c.BookName = "Home";
        c.FillBookList();
        QString reopen;
        EXPECT_EQ(c.RenameItem(1, tc.typed, &reopen), Choice::rnReopen);
        EXPECT_EQ(rec.last().text, QStringLiteral("アドレス帳の名前の長さは全角で５０文字分までです  "));
        EXPECT_EQ(reopen, tc.cut);
        EXPECT_FALSE(QFile::exists(AdrsFolder + AdrsOpFileName));
        // The proposed text must itself pass the length check, or the user would be sent back to
        // the editor without end.
        EXPECT_EQ(c.RenameItem(1, reopen, &reopen), Choice::rnAccepted);
        EXPECT_EQ(opBytes(), "[RENAME]\r\nCount=1\r\n1=Work/" + sjis(tc.cut) + "\r\n");
    }
}

TEST_F(AdrsSel, NewBookInAFolderStillPendingGetsAFolderOfItsOwn)
{
    makeBooks({"Home", "Work"});
    // This folder is on disk but in no book entry, so the search for a substitute name has to look
    // at the disk and not just at the list.
    ASSERT_TRUE(QDir().mkpath(AdrsFolder + QStringLiteral("Work（1）"))); // already taken
    MessageRecorder rec;
    rec.answer(MsgSeam::IdYes);
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    EXPECT_EQ(c.DeleteItem(1), 0);
    c.FillBookList();
    // The name is free again for the user, but folder Work is kept until the deletion runs. The
    // new book therefore goes into "work（2）", as number 1 is taken, and a rename to "work" is
    // recorded for later.
    EXPECT_EQ(c.CreateBook("work"), Choice::okClose);
    EXPECT_EQ(opBytes(), "[DELETE]\r\nCount=1\r\n1=Work\r\n\r\n[RENAME]\r\nCount=1\r\n1=" +
                             sjis(QStringLiteral("work（2）/work")) + "\r\n");
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "|Work|1", QStringLiteral("work|work（2）|2")}));
    EXPECT_EQ(c.BookName, "work");

    // Opened (its table created), then the next start carries both out.
    makeBook(QStringLiteral("work（2）"));
    // The old book gets recognisable content so that the last check can tell the two apart: a
    // folder "work" that still held the old table would read "old book".
    WriteFileBytes(AdrsFolder + "Work/Adrs.DB", "old book");
    // The deletion has to come before the rename in this run, because the old folder occupies the
    // name the new one is to take.
    LoadAddressBookList(true);
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "work|work|0"}));
    EXPECT_EQ(ReadFileBytes(AdrsFolder + "work/Adrs.DB"), QByteArray());
}

TEST_F(AdrsSel, RecordedRenameNeverReplacesAnExistingFolder)
{
    makeBooks({"Home", "Work"});
    // Stray is created after the books and is not in the list, so RenameItem sees no clash and
    // accepts. The conflict comes to light when the folder is to be renamed at the next start.
    ASSERT_TRUE(QDir().mkpath(AdrsFolder + "Stray"));
    WriteFileBytes(AdrsFolder + "Stray/keep.txt", "keep");
    WriteFileBytes(AdrsFolder + "Work/Adrs.DB", "work rows");
    MessageRecorder rec;
    Choice c(nullptr);
    c.BookName = "Home";
    c.FillBookList();
    QString reopen;
    EXPECT_EQ(c.RenameItem(1, "Stray", &reopen), Choice::rnAccepted);
    LoadAddressBookList(true);
    EXPECT_EQ(ReadFileBytes(AdrsFolder + "Stray/keep.txt"), "keep");
    EXPECT_EQ(ReadFileBytes(AdrsFolder + "Work/Adrs.DB"), "work rows");
    // The rename that could not be done stays recorded, and the book goes on under its new name
    // with its old folder. Neither folder's content is touched.
    EXPECT_EQ(opBytes(), "[RENAME]\r\nCount=1\r\n1=Work/Stray\r\n");
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Stray|Work|2"}));
}

TEST_F(AdrsSel, ReorderingSkipsPendingDeletionsAndIsSavedAsTheBookOrder)
{
    makeBooks({"A", "B", "C", "D"});
    MessageRecorder rec;
    rec.answer(MsgSeam::IdYes);
    Choice c(nullptr);
    c.BookName = "A";
    c.FillBookList();
    EXPECT_EQ(c.DeleteItem(1), 1);    // B
    // Rows count visible books only. After B is deleted they are A, C, D, so row 1 is C; it trades
    // places with A across the hidden B, giving C, B, A, D in the full list. MoveItem returns the
    // new row, or -1 if there is nowhere to go.
    EXPECT_EQ(c.MoveItem(1, -1), 0);  // C above A
    EXPECT_EQ(c.MoveItem(0, -1), -1); // already first
    EXPECT_EQ(c.MoveItem(2, +1), -1); // already last
    EXPECT_EQ(c.MoveItem(1, +1), 2);  // A below D
    EXPECT_EQ(names(), QStringList({"C|C|0", "|B|1", "D|D|0", "A|A|0"}));
    ASSERT_TRUE(SaveAddressBookOrder());
    // B is written too although its deletion is pending and its shown name is empty. The reload
    // below drops it and keeps the order of the rest.
    EXPECT_EQ(ReadFileBytes(AdrsFolder + AdrsMngFileName), "[SORT]\r\n1=C\r\n2=B\r\n3=D\r\n4=A\r\n");
    LoadAddressBookList(true);
    EXPECT_EQ(names(), QStringList({"C|C|0", "D|D|0", "A|A|0"}));
}

TEST_F(AdrsSel, OpeningNeedsASelectedBook)
{
    makeBooks({"Home", "Work"});
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    Choice c(nullptr);
    c.BookName = "work";
    c.FillBookList();
    // The starting row is found without regard to case, so "work" selects Work. OpenBook then puts
    // the list's spelling into BookName without reporting a change.
    EXPECT_EQ(c.InitialRow(), 1);
    // Row -1 means nothing is selected: the user gets a message and the focus goes to the list.
    EXPECT_EQ(c.OpenBook(-1), Choice::okFocusList);
    EXPECT_EQ(rec.last().text, QStringLiteral("アドレス帳を選択してください  "));
    EXPECT_EQ(c.OpenBook(1), Choice::okClose);
    EXPECT_EQ(c.BookChanged, 0); // the same book in other case
    EXPECT_EQ(c.BookName, "Work");
}

// ---- the dialog ----

QRadioButton* radio(QWidget& w, const char* name)
{
    // The search goes by object name through the whole widget tree, which lets the tests reach the
    // controls without access to the dialog's members.
    return w.findChild<QRadioButton*>(name);
}

TEST_F(AdrsSel, StartUpChoiceWithoutBooksStartsInCreateMode)
{
    MessageRecorder rec;
    TAddressSelect dlg(nullptr);
    dlg.BookName() = QStringLiteral("アドレス");
    // BookName is set before the mode so that the edit field can offer it as the name for the
    // first book. With no books to open, the open choice, the list and its actions are disabled.
    dlg.SetMode(9);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("アドレス帳の作成"));
    EXPECT_TRUE(radio(dlg, "rbNew")->isChecked());
    EXPECT_FALSE(radio(dlg, "rbOpen")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QListWidget*>("lvAdrs")->isEnabled());
    for (const char* a : {"actDelete", "actRename", "actUp", "actDown"})
        EXPECT_FALSE(dlg.findChild<QAction*>(a)->isEnabled()) << a;
    auto* edtNew = dlg.findChild<QLineEdit*>("edtNew");
    EXPECT_EQ(edtNew->text(), QStringLiteral("アドレス"));
    // The field counts characters, so 100 admits the longest ASCII name. Kanji names over 50
    // characters still fit in the field and are caught by the byte check in CreateBook.
    EXPECT_EQ(edtNew->maxLength(), 100);
    EXPECT_EQ(ImeModeOf(edtNew), 6);

    // Cancel asks first; No keeps the dialog, Yes ends it.
    rec.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    // The steps run while the dialog is modal. Escape in the first is answered No, so the second
    // must still find the dialog open; close() there asks again and is answered Yes.
    const int result = RunModal(dlg, {[&] {
                                          EXPECT_EQ(dlg.focusWidget(), edtNew);
                                          // Position 4 is the end of the four-character suggested
                                          // name. With nothing selected, typing adds to the name
                                          // instead of replacing it.
                                          EXPECT_EQ(edtNew->cursorPosition(), 4);
                                          EXPECT_FALSE(edtNew->hasSelectedText());
                                          QTest::keyClick(&dlg, Qt::Key_Escape);
                                      },
                                      [&] {
                                          EXPECT_TRUE(dlg.isVisible());
                                          dlg.close();
                                      }});
    EXPECT_EQ(result, TAddressSelect::mrCancel);
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.last().text, QStringLiteral("キャンセルした場合アドレス帳が開けませんので  \r\nTovarel "
                                              "を終了することになります  \r\nよろしいですか？  "));
    EXPECT_EQ(rec.last().flags, AskNoDefault);

    // Created on OK: the first run's book.
    TAddressSelect again(nullptr);
    again.BookName() = QStringLiteral("アドレス");
    again.SetMode(9);
    EXPECT_EQ(RunModal(again, {[&] { again.findChild<QPushButton*>("btnOk")->click(); }}),
              TAddressSelect::mrOk);
    // The created book has the name BookName already held, so no change is reported even though
    // the folder is new. A caller cannot use this flag to learn whether a book was created.
    EXPECT_EQ(again.BookChanged(), 0);
    EXPECT_TRUE(QDir(AdrsFolder + QStringLiteral("アドレス")).exists());
}

TEST_F(AdrsSel, OpenModeSelectsTheOpenBookAndKeysMoveTheFocus)
{
    makeBooks({"Home", "Work", "Club"});
    MessageRecorder rec;
    TAddressSelect dlg(nullptr);
    dlg.BookName() = "WORK";
    dlg.SetMode(1);
    auto* list = dlg.findChild<QListWidget*>("lvAdrs");
    auto* edtNew = dlg.findChild<QLineEdit*>("edtNew");
    auto* btnOk = dlg.findChild<QPushButton*>("btnOk");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("アドレス帳の切り替え"));
    ASSERT_EQ(list->count(), 3);
    // The row's index is kept in the item's user data.
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toInt(), 2);
    const int result =
        RunModal(dlg, {[&] {
                     // The focus and key checks that follow depend on the dialog being the active
                     // window.
                     QApplication::setActiveWindow(&dlg);
                     EXPECT_EQ(list->currentRow(), 1);
                     EXPECT_TRUE(list->item(1)->isSelected());
                     EXPECT_EQ(dlg.focusWidget(), list);
                     EXPECT_TRUE(dlg.findChild<QAction*>("actUp")->isEnabled());
                     EXPECT_TRUE(dlg.findChild<QAction*>("actDown")->isEnabled());
                     // The label of the checked choice is drawn in blue, and the colour has to
                     // move along when the other button is checked.
                     EXPECT_EQ(radio(dlg, "rbOpen")->palette().color(QPalette::WindowText), QColor(Qt::blue));
                     EXPECT_NE(radio(dlg, "rbNew")->palette().color(QPalette::WindowText), QColor(Qt::blue));
                     // Return in the list moves on to the OK button and does not accept the
                     // dialog, so a second key press is needed to open the book.
                     QTest::keyClick(list, Qt::Key_Return);
                     EXPECT_EQ(dlg.focusWidget(), btnOk);
                     // Clicking "create" moves to the edit; entering the edit keeps "create" checked.
                     radio(dlg, "rbNew")->click();
                     EXPECT_EQ(dlg.focusWidget(), edtNew);
                     EXPECT_EQ(radio(dlg, "rbNew")->palette().color(QPalette::WindowText), QColor(Qt::blue));
                     // Setting the focus alone is not the step under test: Return on the radio
                     // button is what has to lead into the list, with "open" checked.
                     radio(dlg, "rbOpen")->setFocus();
                     QTest::keyClick(radio(dlg, "rbOpen"), Qt::Key_Return);
                     EXPECT_EQ(dlg.focusWidget(), list);
                     EXPECT_TRUE(radio(dlg, "rbOpen")->isChecked());
                     // Club is moved from row 2 to row 1, and the selection must follow it, since
                     // OK opens whichever book is selected at that moment.
                     list->setCurrentRow(2);
                     dlg.actUpExecute();
                     EXPECT_EQ(list->currentRow(), 1);
                     EXPECT_EQ(list->item(1)->text(), "Club");
                     btnOk->click();
                 }});
    EXPECT_EQ(result, TAddressSelect::mrOk);
    EXPECT_EQ(dlg.BookName(), "Club");
    EXPECT_EQ(dlg.BookChanged(), 1);
    // The new order is already in the shared list, not just in the widget.
    EXPECT_EQ(names(), QStringList({"Home|Home|0", "Club|Club|0", "Work|Work|0"}));
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(AdrsSel, InPlaceRenameReopensTheEditorOnAClash)
{
    makeBooks({"Home", "Work", "Club"});
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk);
    TAddressSelect dlg(nullptr);
    dlg.BookName() = "Home";
    dlg.SetMode(1);
    auto* list = dlg.findChild<QListWidget*>("lvAdrs");
    QLineEdit* editor = nullptr;
    // Looks the editor up afresh each time. Qt deletes closed editors later, so a hidden one can
    // still be among the children, and only a visible one counts.
    const auto openEditor = [&] {
        for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>("edtRename"))
            if (e->isVisible())
                return e;
        return static_cast<QLineEdit*>(nullptr);
    };
    // A failed ASSERT in here leaves just this lambda, not the calling step.
    const auto typeInEditor = [&](const QString& text) {
        editor = openEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(ImeModeOf(editor), 6);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the checks run once the editor has closed
    };
    const int result = RunModal(dlg, {[&] {
                                          list->setCurrentRow(1);
                                          QTest::keyClick(list, Qt::Key_F2);
                                          typeInEditor("club");
                                      },
                                      [&] {
                                          // Refused: the editor is open again with the old name.
                                          editor = openEditor();
                                          ASSERT_TRUE(editor);
                                          EXPECT_EQ(editor->text(), "Work");
                                          typeInEditor("Office");
                                      },
                                      [&] {
                                          EXPECT_EQ(list->item(1)->text(), "Office");
                                          dlg.findChild<QPushButton*>("btnCancel")->click();
                                      }});
    EXPECT_EQ(result, TAddressSelect::mrCancel);
    EXPECT_EQ(rec.count(), 1);
    // The rename stays recorded although the dialog was cancelled; Cancel decides about opening a
    // book and does not take back edits to the list.
    EXPECT_EQ(opBytes(), "[RENAME]\r\nCount=1\r\n1=Work/Office\r\n");
    EXPECT_EQ(dlg.BookName(), "Home");
}

TEST_F(AdrsSel, MouseOnTheList)
{
    makeBooks({"Home", "Work"});
    MessageRecorder rec;
    TAddressSelect dlg(nullptr);
    dlg.BookName() = "Home";
    dlg.SetMode(1);
    auto* list = dlg.findChild<QListWidget*>("lvAdrs");
    const int result = RunModal(dlg, {[&] {
                                    // Clearing the selection keeps the current item, which the
                                    // press on the empty area below relies on to select row 0
                                    // again. Without a selection the delete action is disabled.
                                    list->clearSelection();
                                    EXPECT_FALSE(dlg.findChild<QAction*>("actDelete")->isEnabled());
                                    // Pressed below the items while nothing is selected: the focused item
                                    // becomes selected.
                                    QTest::mousePress(list->viewport(), Qt::LeftButton, {},
                                                      QPoint(5, list->viewport()->height() - 5));
                                    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                                                        QPoint(5, list->viewport()->height() - 5));
                                    EXPECT_TRUE(list->item(0)->isSelected());
                                    EXPECT_TRUE(dlg.findChild<QAction*>("actDelete")->isEnabled());
                                    const QPoint second = list->visualItemRect(list->item(1)).center();
                                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
                                    // The double click acts like OK on the clicked book: it ends
                                    // the dialog and makes Work the chosen one.
                                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
                                }});
    EXPECT_EQ(result, TAddressSelect::mrOk);
    EXPECT_EQ(dlg.BookName(), "Work");
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(AdrsSel, Screenshot)
{
    makeBooks({QStringLiteral("アドレス"), QStringLiteral("取引先"), QStringLiteral("年賀状 2027"), "Club"});
    TAddressSelect dlg(nullptr);
    dlg.BookName() = QStringLiteral("取引先");
    dlg.SetMode(1);
    dlg.show();
    // The picture is written next to the test program for viewing by eye. The test itself checks
    // just that it could be saved.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/AddressSelect.png");
    EXPECT_TRUE(dlg.grab().save(path));
}

} // namespace
