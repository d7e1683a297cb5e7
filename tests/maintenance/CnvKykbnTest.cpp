// The telephone prefix rules and the conversion of the book and sender tables.
#include "maintenance/CnvKykbn.h"
#include "maintenance/DataFolderFixture.h"
#include "maintenance/TableTools.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProgressBar>

#include <csignal>

namespace {

// Checks telephone number conversion from single texts up to a run killed part-way. The first
// tests call the pure rule functions; the later ones build a data folder with an address book and
// a sender table, run the dialog or ConvertPhoneFields, and read the tables back. For interrupted
// runs, a pending file carries what the sender records still need, and SettleCutKykbn, called as
// the next start would, either completes the work or leaves the tables alone. The kill tests start
// this same executable again as a child process, so the test that plays the child and the one that
// starts it must agree on the environment variables.
TEST(CnvKykbn, NumberRule)
{
    // A day after the start of 2000 is needed here: the 0720 cases below go through the
    // date-dependent area rule and would stay unchanged with an earlier day.
    const QDate today(2026, 12, 11);
    // Length is counted in characters after trimming, hyphens included. So 061234567 has nine and
    // becomes 0661234567, while 06-123-456 has ten and stays. The three-digit prefixes gain a
    // digit by substitution: 010 becomes 0901, 060 becomes 0706, and the remaining digits follow
    // unchanged.
    const struct
    {
        const char* text;
        const char* expected; // nullptr: no write
    } cases[] = {
        {"0612345678", nullptr},       // ten characters of 06 stay
        {"061234567", "0661234567"},   // nine gain a 6
        {"06-123-456", nullptr},       // ten with hyphens
        {"06-12-345", "066-12-345"},   // the hyphen counts as a character
        {"0601234567", "07061234567"}, // 060 follows its own rule
        {"0501234567", "07051234567"},
        {"0101234567", "09011234567"}, // ten digits of 010 become eleven beginning 0901
        {"0801234567", "09081234567"},
        {"0201234", "09021234"},          // shorter texts too
        {"010", nullptr},                 // three characters
        {"0101", "09011"},                // four
        {"01012345678", nullptr},         // eleven
        {"080-1234-5678", nullptr},       // hyphens beyond ten characters
        {"0720-12-3456", "0728-12-3456"}, // 0720 keeps its hyphens
        {"07201", "07281"},               // five characters
        {"0720", nullptr},                // four
        {"07201234567", "07281234567"},   // 0720 has no length limit
        {"  061234567 ", "0661234567"},   // trimmed before and after
        {" 0612345678  ", nullptr},       // blanks alone cause no write
        {"   ", nullptr},
        {"", nullptr},
        {"61234567", nullptr},           // not beginning with 0
        {"０６１２３４５６７", nullptr}, // full-width digits are other characters
        {"03-1234-5678", nullptr},
    };
    for (const auto& c : cases) {
        // An empty optional means the record needs no write, which differs from a text equal to
        // the input. That is why blanks around an otherwise unchanged number must give no value
        // rather than the trimmed text.
        const auto result = ConvertPhoneNumber(QString::fromUtf8(c.text), today);
        if (c.expected)
            EXPECT_EQ(result, std::optional<QString>(QString::fromUtf8(c.expected))) << c.text;
        else
            EXPECT_FALSE(result) << c.text << " -> " << result.value_or(QString()).toStdString();
    }
}

TEST(CnvKykbn, AreaRuleOnlyFrom2000AndNeverAfterThePrefixRule)
{
    // The two dates are the last day without the rule and the first day with it, so a shift of the
    // boundary by one day in either direction fails one of these checks.
    EXPECT_EQ(ConvertArea0720(QStringLiteral("0720123456"), QDate(1999, 12, 31)),
              QStringLiteral("0720123456"));
    EXPECT_EQ(ConvertArea0720(QStringLiteral("0720123456"), QDate(2000, 1, 1)), QStringLiteral("0728123456"));
    // No prefix result begins with 0720, so the second rule sees only texts the first left alone.
    for (const char* text : {"0720123", "0701234567", "0601234567", "072012345"})
        EXPECT_FALSE(ConvertPrefix(QString::fromUtf8(text)).startsWith(QLatin1String("0720")) &&
                     ConvertPrefix(QString::fromUtf8(text)) != QString::fromUtf8(text))
            << text;
}

class CnvKykbnTest : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the tables are created inside the data folder it
        // prepares. The sender table is created but not opened, which the open counts checked
        // later rely on.
        DataFolderFixture::SetUp();
        dm = std::make_unique<TDMQuenrid215>();
        dm->CreateAdrsTable(QStringLiteral("アドレス"));
        dm->CreateSenderTable();
        ASSERT_TRUE(dm->OpenAdrs());
    }

    void TearDown() override
    {
        // The data module holds open tables in the fixture's folder, so it is destroyed before the
        // base class takes its turn, the reverse of SetUp.
        dm.reset();
        DataFolderFixture::TearDown();
    }

    // Pairs fields and values by position, so values must be at least as long as fields. The
    // caller puts the table into edit state before and posts afterwards; an empty entry in values
    // clears that field.
    static void setFields(Table& t, const QStringList& fields, const QStringList& values)
    {
        for (int i = 0; i < fields.size(); ++i)
            t.fieldByName(fields[i]).setString(values[i]);
    }

    std::unique_ptr<TDMQuenrid215> dm;
};

TEST_F(CnvKykbnTest, ConvertsTheBookAndTheSenderRecords)
{
    const QStringList bookFields = {QStringLiteral("Tel"), QStringLiteral("Fax"), QStringLiteral("Portable1"),
                                    QStringLiteral("Portable2")};
    Table& book = *dm->AdrsTable();
    book.first(); // 山田: one field to change
    book.edit();
    setFields(book, bookFields, {QStringLiteral("061234567"), QStringLiteral(" 031234567 "), {}, {}});
    book.post();
    book.next(); // 佐藤: blanks only
    book.edit();
    setFields(book, bookFields, {QStringLiteral(" 0612345678"), {}, {}, {}});
    book.post();
    // Both records get the same old time after their other edits, so a later difference can come
    // only from the conversion having written the record.
    const QDateTime stamp(QDate(2020, 1, 1), QTime(0, 0));
    for (book.first(); !book.eof(); book.next()) {
        book.edit();
        book.fieldByName(QStringLiteral("UpdDateTime")).setDateTime(stamp);
        book.post();
    }
    {
        // The inner scope ends this table object before the dialog runs. Of the two numbers
        // appended, the ten-character 080 number changes and the ten-character 06 number stays.
        Table sender;
        sender.setTableName(OtherFolder + QStringLiteral("Sender.DB"));
        sender.open();
        for (const char* fax : {"0801234567", "0612345678"}) {
            sender.append();
            sender.fieldByName(QStringLiteral("Fax")).setString(QString::fromUtf8(fax));
            sender.post();
        }
    }

    MessageRecorder messages;
    // Answers are given in the order the boxes appear: Yes to the question before the run, then OK
    // to the closing report.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    TConvertKykbn dialog(nullptr, [] { return true; });
    EXPECT_EQ(RunModal(dialog, [&](QDialog&) { dialog.btnConvertClick(); }), QDialog::Accepted);
    // The first count is records visited, two in the book and two senders. The second is records
    // changed, not fields: 山田 through Tel and the first sender through Fax.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("局番変換が完了しました  \r\n\r\n  処理件数 = 4 件  \r\n  変換件数 = 2 件  "));
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("pgbarConvert"))->value(), 4);

    book.refresh();
    book.first();
    EXPECT_EQ(book.fieldByName(QStringLiteral("Tel")).asString(), QStringLiteral("0661234567"));
    // The Fax number matches no rule, so its surrounding blanks survive although Tel in the same
    // record was rewritten. Trimming therefore reaches storage only with a changed number.
    EXPECT_EQ(book.fieldByName(QStringLiteral("Fax")).asString(), QStringLiteral(" 031234567 "));
    EXPECT_NE(book.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), stamp);
    book.next();
    EXPECT_EQ(book.fieldByName(QStringLiteral("Tel")).asString(), QStringLiteral(" 0612345678"));
    EXPECT_EQ(book.fieldByName(QStringLiteral("UpdDateTime")).asDateTime(), stamp);
    // The run must leave the open counts as it found them: the book still open once for the
    // fixture, the sender table closed again.
    EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1);
    EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkSender), 0);

    Table sender;
    sender.setTableName(OtherFolder + QStringLiteral("Sender.DB"));
    sender.open();
    sender.first();
    EXPECT_EQ(sender.fieldByName(QStringLiteral("Fax")).asString(), QStringLiteral("09081234567"));
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.kyk/Adrs/アドレス/Adrs.DB")));
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.kyk/Other/Sender.DB")));
}

TEST_F(CnvKykbnTest, ThousandsOfRecordsAndRefusedValuesAreSkipped)
{
    Table& book = *dm->AdrsTable();
    // One transaction around the 3500 appends. It must be committed before ConvertPhoneFields
    // runs, since the check further down expects no transaction to be open on the book afterwards.
    book.startTransaction();
    for (int i = 0; i < 3500; ++i) { // more than 1,000 posts: several batches
        book.append();
        book.fieldByName(QStringLiteral("Tel"))
            .setString(i % 3 ? QStringLiteral("03") : QStringLiteral("061234567"));
        book.post();
    }
    book.commit();
    // A new value one byte wider than the field: the whole record keeps its old values.
    book.first();
    book.edit();
    book.fieldByName(QStringLiteral("Tel")).setString(QStringLiteral("061234567"));
    // The long mark ー is one character but two bytes in the Japanese ANSI code page. The ten
    // characters take 11 bytes and pass the length rule, yet the result 0901ー123456 takes 12. Tel
    // alone would have fitted, so this shows that one refused field holds back the others in its
    // record.
    book.fieldByName(QStringLiteral("Portable1")).setString(QStringLiteral("010ー123456"));
    book.post();
    int steps = 0;
    const int converted =
        ConvertPhoneFields(book, {QStringLiteral("Tel"), QStringLiteral("Portable1")},
                           QStringLiteral("UpdDateTime"), QDateTime::currentDateTime(), [&] { ++steps; });
    // Steps count visited records, the 3500 appended ones and the fixture's two, including the
    // refused one. Conversions are the i divisible by 3, from 0 to 3498, which makes 1167.
    EXPECT_EQ(steps, 3502);
    EXPECT_EQ(converted, 1167);
    EXPECT_FALSE(book.inTransaction());
    // A second table object reads the file independently of the one that did the conversion. Had
    // the refused record's Tel been written after all, the count would be 1168.
    Table check;
    check.setTableName(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"));
    check.open();
    int changed = 0;
    for (check.first(); !check.eof(); check.next())
        changed += check.fieldByName(QStringLiteral("Tel")).asString() == QStringLiteral("0661234567");
    EXPECT_EQ(changed, 1167);
}

TEST_F(CnvKykbnTest, FailedSafetyCopyChangesNothing)
{
    Table& book = *dm->AdrsTable();
    book.first();
    book.edit();
    book.fieldByName(QStringLiteral("Tel")).setString(QStringLiteral("061234567"));
    book.post();
    // The hook answers true for whatever step and path it is asked about, which makes the safety
    // copy fail before the conversion may touch a table.
    SetCopyFaultHook([](TCopyStep, const QString&) { return true; });
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    TConvertKykbn dialog(nullptr, [] { return true; });
    dialog.btnConvertClick();
    // Rejected is also the result a QDialog starts with, so this shows that the run did not
    // accept; the stop icon below shows that the failure was reported.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The mask 0xF0 picks the icon bits out of the message box flags, leaving the button bits
    // aside.
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
    book.refresh();
    book.first();
    EXPECT_EQ(book.fieldByName(QStringLiteral("Tel")).asString(), QStringLiteral("061234567"));
}

TEST(CnvKykbn, PendingFileReadsOnlyWhatItsWriterWrote)
{
    TKykbnPending pending;
    pending.stamp = QStringLiteral("2026-12-11 09:08:07.006");
    // The blank, the percent sign and the Japanese characters all have to survive a format whose
    // fields are separated by blanks. The sender texts below test the same, together with an empty
    // text that must still count as a field.
    pending.bookFolder = QStringLiteral("取引先 1%");
    pending.bookRecNo = 17;
    pending.senders = {{3, "066-12 345", ""}, {12, ToAnsi(QStringLiteral("０９０%")), "09081234567"}};
    const QByteArray good = EncodeKykbnPending(pending);
    EXPECT_EQ(DecodeKykbnPending(good), pending);
    // A record number of -1 with no sender entries is a valid state and must survive the round
    // trip, whereas 0 is refused below.
    pending.bookRecNo = -1;
    pending.senders.clear();
    EXPECT_EQ(DecodeKykbnPending(EncodeKykbnPending(pending)), pending);

    // Each edit starts from a fresh copy of the good bytes. If the searched text were missing, the
    // copy would stay good, decode successfully and fail the test, so an edit that no longer
    // matches the format is noticed.
    const auto edited = [&good](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    // Decoding is strict: what the writer would not produce is refused, even where the meaning is
    // clear. For example, %31 stands for the digit 1, so 0908%31234567 would decode to the very
    // number it replaces, and 017 to the same record number as 17.
    const QByteArray refused[] = {
        {},
        good.left(good.size() - 4), // cut before its last line
        good.chopped(1),
        edited("Kykbn 1", "Kykbn 2"),
        edited("09:08:07.006", "25:08:07.006"),
        edited("09:08:07.006", "09:08:07"),
        edited("BookRecNo 17", "BookRecNo 0"),
        edited("BookRecNo 17", "BookRecNo 017"),
        edited("BookRecNo 17", "BookRecNo x"),
        edited("Sender 3 ", "Sender -3 "),
        edited("Sender 12 ", "Sender 3 "),      // the same record twice
        edited("09081234567", "090812345678"),  // wider than the field
        edited("09081234567", "0908%31234567"), // not as the writer encodes
        edited("09081234567", "0908123 4567"),
        good + "Sender 4 1 2\n", // after the last line
        edited("\nEnd", "\nSender 5 1\nEnd"),
    };
    for (const QByteArray& bytes : refused)
        EXPECT_FALSE(DecodeKykbnPending(bytes)) << bytes.toStdString();
    TKykbnPending parent;
    parent.stamp = pending.stamp;
    // These pass through the real encoder, which does not object to them; the decoder must refuse
    // a folder that is not a plain name of its own, as it becomes part of a path.
    for (const char* folder : {"..", "a/b", "."}) {
        parent.bookFolder = QString::fromUtf8(folder);
        EXPECT_FALSE(DecodeKykbnPending(EncodeKykbnPending(parent))) << folder;
    }
}

// A pending file the start cannot act on is told and goes; the tables stay as they are.
TEST_F(CnvKykbnTest, APendingFileThatCannotBeActedOnChangesNothing)
{
    Table& book = *dm->AdrsTable();
    book.first();
    // The key has to be read while the book is open; it is closed next so that the settling starts
    // without a table held by this test.
    const qint64 bookKey = book.currentKey();
    dm->CloseAdrs();
    qint64 senderKey = 0;
    {
        Table sender;
        sender.setTableName(OtherFolder + QStringLiteral("Sender.DB"));
        sender.open();
        sender.append();
        sender.fieldByName(QStringLiteral("RecNo")).setString(QStringLiteral("5"));
        sender.fieldByName(QStringLiteral("Fax")).setString(QStringLiteral("061234567"));
        // post returns the key of the new row. The pending entry and the later findKey use this
        // key, not the RecNo field set above.
        senderKey = sender.post();
    }
    TKykbnPending pending;
    pending.stamp = QStringLiteral("2026-12-11 09:08:07.006");
    // The sender entry is one that could be carried out. Its Fax must nevertheless stay old in
    // every pass, which shows that a sender is not completed when the book part cannot be
    // confirmed.
    pending.senders = {{senderKey, "", "0661234567"}};
    pending.bookFolder = QStringLiteral("アドレス");
    pending.bookRecNo = bookKey + 100; // a record the book does not hold
    const QByteArray missingRecord = EncodeKykbnPending(pending);
    // The valid record number is put back so that the second file fails for its folder name alone.
    pending.bookRecNo = bookKey;
    pending.bookFolder = QStringLiteral("ない帳");
    const QByteArray missingBook = EncodeKykbnPending(pending);

    for (const QByteArray& bytes : {QByteArray("\x81\x40garbage"), missingRecord, missingBook}) {
        const QString path = DataFolder + QLatin1String(KykbnPendingFileName);
        // Written anew in each pass because settling removes the file, even when it could not use
        // it.
        WriteFileBytes(path, bytes);
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        SettleCutKykbn(nullptr);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(
            messages.last().text.startsWith(QStringLiteral("前回の局番変換は途中で終了していました  \r\n")));
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("データは変更していません  ")));
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconExclamation));
        EXPECT_FALSE(QFile::exists(path));
        Table sender;
        sender.setTableName(OtherFolder + QStringLiteral("Sender.DB"));
        sender.open();
        ASSERT_TRUE(sender.findKey({senderKey}));
        EXPECT_EQ(sender.fieldByName(QStringLiteral("Fax")).asString(), QStringLiteral("061234567"));
    }
}

// Child mode: converts the data folder under KILL_ROOT as KILL_RUN names ("dialog": the dialog's whole run
// over the book and the sender records; "book": the book alone) and ends without a word. The parent sets
// TOVAREL_KILL_AT so that the run dies on its way.
TEST(CnvKykbnKillChild, ConvertsWhatTheParentNames)
{
    // In an ordinary run of the test program the variable is unset and this test is skipped, so it
    // cannot touch the global folders.
    const QString run = qEnvironmentVariable("KILL_RUN");
    if (run.isEmpty())
        GTEST_SKIP() << "the child of CnvKykbnKillTest";
    const QString root = qEnvironmentVariable("KILL_ROOT");
    // A new process has none of the fixture's settings, so the folders, the table password and the
    // current book are set by hand. They must be in place before the tables are opened.
    ProgramFolder = root + QStringLiteral("program/");
    DataRootFolder = root + QStringLiteral("dataroot/");
    DataFolder = root + QStringLiteral("data/");
    SetDataSubFolders();
    TableSession::global().addPassword(TablePassword);
    LoadAddressBookList(false);
    CurrentAdrsName = QStringLiteral("アドレス");
    CurrentAdrsIndex = 0;
    TDMQuenrid215 dm;
    dm.CreateAdrsTable(CurrentAdrsName);
    dm.CreateSenderTable();
    if (run == QLatin1String("dialog")) {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        TConvertKykbn dialog(nullptr, [] { return true; });
        dialog.btnConvertClick();
    } else if (dm.OpenAdrs()) {
        ConvertPhoneFields(*dm.AdrsTable(), {QStringLiteral("Tel")}, QStringLiteral("UpdDateTime"),
                           QDateTime::currentDateTime(), {});
    }
    // Ends at once without destructors, exit handlers or the test framework's summary. Exit code 0
    // therefore means only that the run came this far; the parent judges the result from the
    // tables.
    std::_Exit(0);
}

// step and at are joined as step:at for the child, so at counts from 1 within the named step.
// Record counting continues from the book into the senders.
struct KillCase
{
    const char* run;
    const char* step; // nullptr: the run is not killed
    int at;
    bool converted;   // both tables once the next start has settled the run
    const char* told; // the last line the next start tells; nullptr: it tells nothing
};

// The test framework finds this function through the namespace of KillCase, so it must stay beside
// the type. It makes a failing case readable by its run and kill point.
void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.run << ", " << (c.step ? c.step : "not killed") << ':' << c.at;
}

// A run killed at any record or just before its commits leaves both tables as they were; one killed between
// the book's commit and the sender's is finished by the next start; one that ends leaves both converted.
// Every record holds a number the rule changes.
class CnvKykbnKillTest : public DataFolderFixture, public ::testing::WithParamInterface<KillCase>
{
protected:
    // The fixture's book already has two rows, so 3000 are added to reach 3002; the sender table
    // starts empty and receives all three.
    static constexpr int BookRows = 3002, SenderRows = 3;

    void SetUp() override
    {
        DataFolderFixture::SetUp();
        fill(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"), QStringLiteral("Tel"), BookRows - 2);
        fill(OtherFolder + QStringLiteral("Sender.DB"), QStringLiteral("Fax"), SenderRows);
    }

    // Appends rows and gives every row of the table an old Osaka number in field.
    static void fill(const QString& path, const QString& field, int rows)
    {
        Table t;
        t.setTableName(path);
        t.open();
        t.startTransaction();
        for (int i = 0; i < rows; ++i) {
            t.append();
            t.post();
        }
        // Runs over the whole table, rows that were there before included. With every row
        // convertible, a partly converted table shows up as a count between zero and the total.
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(field).setString(QStringLiteral("061234567"));
            t.post();
        }
        t.commit();
    }

    // How many rows of the table hold the converted number in field; the table's rows in all in *rows.
    static int converted(const QString& path, const QString& field, int* rows)
    {
        Table t;
        t.setTableName(path);
        t.open();
        // An empty result means the check found nothing wrong. It matters here because the last
        // process to write the table may have been killed.
        EXPECT_TRUE(t.integrityCheck().isEmpty());
        int n = 0;
        *rows = 0;
        for (t.first(); !t.eof(); t.next(), ++*rows)
            n += t.fieldByName(field).asString() == QStringLiteral("0661234567");
        return n;
    }
};

TEST_P(CnvKykbnKillTest, ARunIsWholeOrNothing)
{
    const KillCase c = GetParam();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KILL_RUN"), QString::fromLatin1(c.run));
    env.insert(QStringLiteral("KILL_ROOT"), m_root);
    // Without a step the variable is not added, and the child runs to its end.
    if (c.step)
        env.insert(QStringLiteral("TOVAREL_KILL_AT"), QStringLiteral("%1:%2").arg(c.step).arg(c.at));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable, filtered to the child test, so no separate helper program is
    // needed.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CnvKykbnKillChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    if (c.step) {
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // On Unix, QProcess gives the signal number as the exit code of a crashed child. This
        // tells the intended kill from a crash of another kind, and also fails if the kill point
        // was never reached.
        EXPECT_EQ(child.exitCode(), SIGKILL);
    } else {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
    }

    MessageRecorder messages;
    if (c.told)
        messages.answer(MsgSeam::IdOk);
    // Plays the next program start in the parent, whose folders are those the child worked on. It
    // must come before the tables are counted, since it may still complete the senders.
    SettleCutKykbn(nullptr);
    if (c.told) {
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("前回の局番変換は途中で終了していました  \r\n") + QString::fromUtf8(c.told));
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconInformation));
    } else {
        EXPECT_EQ(messages.count(), 0);
    }
    EXPECT_FALSE(QFile::exists(DataFolder + QLatin1String(KykbnPendingFileName)));

    int bookRows = 0, senderRows = 0;
    const int book =
        converted(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"), QStringLiteral("Tel"), &bookRows);
    const int sender =
        converted(OtherFolder + QStringLiteral("Sender.DB"), QStringLiteral("Fax"), &senderRows);
    EXPECT_EQ(bookRows, BookRows);
    EXPECT_EQ(senderRows, SenderRows);
    EXPECT_EQ(book, c.converted ? BookRows : 0);
    // A book run never touches the senders, so they stay old even when the case counts as
    // converted.
    EXPECT_EQ(sender, c.converted && QLatin1String(c.run) == QLatin1String("dialog") ? SenderRows : 0);
}

// Record 3004 is the second sender, as the book takes 1 to 3002. Kills during the records expect
// no message, while a dialog run killed at either commit does: by then there is a pending file to
// settle. The book run has none, so its kill before the commit is silent. The two commit cases
// differ in whether the book was committed, and that decides between leaving the senders and
// completing them.
INSTANTIATE_TEST_SUITE_P(Kills, CnvKykbnKillTest,
                         ::testing::Values(KillCase{"dialog", "convert-record", 1, false, nullptr},
                                           KillCase{"dialog", "convert-record", 1001, false, nullptr},
                                           KillCase{"dialog", "convert-record", 2500, false, nullptr},
                                           // the book's last record, then inside the sender records
                                           KillCase{"dialog", "convert-record", 3002, false, nullptr},
                                           KillCase{"dialog", "convert-record", 3004, false, nullptr},
                                           KillCase{"dialog", "convert-commit", 1, false,
                                                    "アドレス帳と差出人データは変換前のままです  "},
                                           KillCase{"dialog", "convert-sender-commit", 1, true,
                                                    "差出人データの変換を完了しました  "},
                                           KillCase{"dialog", nullptr, 0, true, nullptr},
                                           KillCase{"book", "convert-record", 2001, false, nullptr},
                                           KillCase{"book", "convert-commit", 1, false, nullptr},
                                           KillCase{"book", nullptr, 0, true, nullptr}));

} // namespace
