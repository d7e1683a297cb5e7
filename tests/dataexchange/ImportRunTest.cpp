// The import run over a table fixture: append, update, the error file, the limit and failures.
#include "dataexchange/ImportRun.h"

#include "core/AppSub.h"
#include "core/HisInfo.h"
#include "support/FailingDevice.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"
#include "support/AnsiText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows by RecNo; posts are kept apart until committed. Refusals and failures are injected by customer code.
class FakeTable : public TImportTable
{
public:
    // Keyed by RecNo. After an Update() the same number can stand in both maps: rows then holds
    // the committed version and pending the newer one.
    std::map<qint32, TAdrsDataRec> rows, pending;
    // Lets a test bring RecordCount() close to ImportRecordLimit without building that many
    // records.
    qint64 extraCount = 0; // rows that are not in the map
    // Counts calls of Commit(), the failing one included, so a test can check that a run tried
    // exactly once.
    int commits = 0;

    // Posts not yet committed count too, so a run sees the table grow with each line it appends
    // and can meet the limit in the middle of a file.
    qint64 RecordCount() override { return extraCount + qint64(rows.size() + pending.size()); }
    // Searches the pending posts as well as the committed rows, so a code appended earlier in the
    // same run is already in use before the commit. Returns the first match in RecNo order, or
    // nullopt.
    std::optional<qint32> FindCustomCode(const AnsiString& code) override
    {
        for (const auto* map : {&rows, &pending})
            for (const auto& [recNo, rec] : *map)
                if (rec.CustomCode.text() == code)
                    return recNo;
        return std::nullopt;
    }
    // Looks in pending first, the other way round from FindCustomCode(): a record already updated
    // in this run must be read as it now stands, not as it was last committed.
    std::optional<TAdrsDataRec> ReadRecord(qint32 recNo) override
    {
        for (const auto* map : {&pending, &rows})
            if (auto it = map->find(recNo); it != map->end())
                return it->second;
        return std::nullopt;
    }
    // Has three outcomes: false refuses this one line and leaves the rest of the batch alone,
    // EImportCommitError means the whole batch is gone, and true means the record waits in pending
    // under a new number.
    bool Append(const TAdrsDataRec& rec) override
    {
        if (rec.CustomCode.text() == "REFUSE")
            return false;
        // The posts are dropped before the throw, as when a failed post takes its transaction with
        // it. What was committed before stays in rows.
        if (rec.CustomCode.text() == "LOSEALL") {
            pending.clear();
            throw EImportCommitError("post: disk I/O error");
        }
        // The RecNo the caller passes in is ignored. The copy gets the next number from m_last,
        // the counter that add() uses too, so the two never give out the same one.
        TAdrsDataRec stored = rec;
        stored.RecNo = ++m_last;
        pending[stored.RecNo] = stored;
        return true;
    }
    // Replaces the whole record under the RecNo it carries, but only in pending: rows shows the
    // change after Commit(). The number is not checked against the existing rows.
    bool Update(const TAdrsDataRec& rec) override
    {
        if (rec.CustomCode.text() == "REFUSE")
            return false;
        pending[rec.RecNo] = rec;
        return true;
    }
    // Nothing to prepare: Commit() leaves pending empty whether it succeeds or throws.
    void Begin() override {}
    // Moves every pending post into rows, or loses them all when it is this call's turn to fail;
    // there is no partial commit.
    void Commit() override
    {
        // commits + 1 is the 1-based number of the present call. With failCommit = 1 the very
        // first call throws; with 0 the test is skipped and no call fails.
        if (failCommit && commits + 1 == failCommit) {
            pending.clear();
            // Counted before the throw, so the failed attempt shows in commits and a second call
            // would no longer match failCommit.
            ++commits;
            throw std::runtime_error("commit: database or disk is full");
        }
        // Assigned rather than inserted: insert() would keep the old record where an update has
        // the same RecNo.
        for (auto& [recNo, rec] : pending)
            rows[recNo] = rec;
        pending.clear();
        ++commits;
    }
    int failCommit = 0; // the commit (1-based) that loses its batch
    // Puts a record straight into rows, past pending and past the refusals of Append(), as data
    // that was there before the run. Returns its number for later look-ups in rows.
    qint32 add(const AnsiString& code, const AnsiString& corp = {})
    {
        TAdrsDataRec rec;
        rec.RecNo = ++m_last;
        rec.CustomCode = code;
        rec.CorpKanji = corp;
        rows[rec.RecNo] = rec;
        return rec.RecNo;
    }

private:
    // The last number given out. Clearing rows or losing pending does not set it back, so later
    // records always sort after earlier ones in the maps; a fresh FakeTable starts again at 1.
    qint32 m_last = 0;
};

// Holds what a run needs and keeps it between runs, so a test can run twice over the same table
// and change only the settings or the mapping in between. The error and note files are opened anew
// for each run.
class ImportRunTest : public ::testing::Test
{
protected:
    // Declared first because the initialisers of post and errorPath ask it for paths. For the same
    // reason it is destroyed last, after everything that may use the folder.
    QTemporaryDir dir;
    FakeTable table;
    TImportMapping mapping;
    TImportRunSettings settings;
    TImportLookups lookups;
    // The histories hold its address, so what a run adds shows up in this object at once. Calling
    // Load() again in a test reads the file instead and so proves that the run saved it.
    THistoryData post{dir.filePath("Post.his"), true, 50};
    // Only the second slot has a history; the five null ones show that a run works without them.
    TImportHistories histories{{nullptr, &post, nullptr, nullptr, nullptr, nullptr}};
    QString errorPath = dir.filePath("InError.txt");
    QString notePath; // the stored lines' notes, held as the import window holds them; none when empty

    void SetUp() override
    {
        post.Load();
        // A fixed day and time keep the results independent of the clock.
        lookups.today = QDate(2024, 1, 1);
        lookups.now = QDateTime(lookups.today, QTime(9, 0));
        // Columns: code, company, post, latitude.
        mapping.SetPart(2, 1, 0, "code");
        // The first argument is the item number, the one ClearRow() takes and cutItems is keyed
        // by; the third is the column, counted from 0.
        mapping.SetPart(19, 1, 1, "corp");
        mapping.SetPart(22, 1, 2, "post");
        mapping.SetPart(15, 1, 3, "lat");
        // A line with another number of fields is refused, so tests that use a three-column layout
        // must change this too.
        settings.columnCount = 4;
        settings.skipFirst = true;
    }

    // Taken by value because QBuffer keeps a pointer to the bytes; the parameter lives until the
    // run has returned.
    TImportRunResult run(QByteArray file)
    {
        QBuffer device(&file);
        device.open(QIODevice::ReadOnly);
        return run(device);
    }
    // Builds a new error file, note file and run each time, all closed on return. Whatever a test
    // reads afterwards is therefore complete, and a second call behaves like a second import by
    // the user.
    TImportRunResult run(QIODevice& device)
    {
        TImportErrorFile errors(errorPath);
        // The error file follows the encoding of the import: CP932 lines for a CP932 file, UTF-8
        // behind a byte-order mark for a Utf8Bom one. It must be set before the run writes its
        // first line.
        errors.SetUnicode(settings.encoding != TImportEncoding::Cp932);
        TImportErrorFile notes(notePath, true);
        TImportRun importRun(settings, mapping, lookups, table, errors, histories);
        // With an empty path the object exists but is never handed to the run, which then keeps no
        // notes.
        if (!notePath.isEmpty())
            importRun.SetNoteFile(&notes);
        return importRun.Run(device);
    }
    // Returns a marker instead of an empty array when the file cannot be opened, so a missing
    // error file is not mistaken for an empty one.
    QByteArray errorFile() const
    {
        QFile f(errorPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

} // namespace

TEST_F(ImportRunTest, AppendRecordsRefusalsWithTheirLineNumbers)
{
    // Takes RecNo 1, so the one line that is stored below gets number 2.
    table.add("USED");
    const QByteArray file = "code,corp,post,lat\r\n"
                            "A-1,one," +
                            A("課長") +
                            ",\r\n"
                            ", , ,\r\n"
                            "1,2,3,4,5\r\n"
                            "A_1,x,,\r\n"
                            "USED,x,,\r\n"
                            "B 2,two,,north\r\n"
                            "REFUSE,x,,\r\n"
                            "\r\n";
    // Blank lines are no lines: not read, not stored, not numbered.
    const TImportRunResult result = run(file);
    // Of the nine lines after the headings, the one with blank fields and the empty one do not
    // count. Of the six read, one is stored and five are refused.
    EXPECT_EQ(result.readCount, 6);
    EXPECT_EQ(result.doneCount, 1);
    EXPECT_TRUE(result.failure.isEmpty());
    EXPECT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows.at(2).CorpKanji.text(), "one");
    EXPECT_EQ(errorFile(), "2," + A("１件目と項目数が不一致") +
                               ",1,2,3,4,5\r\n"
                               "3," +
                               A("顧客コードに使用不可な文字が含まれていた") +
                               ",A_1,x,,\r\n"
                               "4," +
                               A("同じ顧客コードのデータが登録済み") +
                               ",USED,x,,\r\n"
                               "5," +
                               A("その他のエラー") +
                               ",B 2,two,,north\r\n"
                               "6," +
                               A("アドレス帳登録失敗") + ",REFUSE,x,,\r\n");
    // The refused lines quote names and numbers in full, so the file must be readable by its owner
    // only.
    EXPECT_EQ(QFile(errorPath).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Reads the history back from the disc: the run has to save it, not just add to the object in
    // memory.
    ASSERT_TRUE(post.Load());
    EXPECT_EQ(post.Count(), 1);
    EXPECT_EQ(post.GetText(0), A("課長"));

    // The same file again: every stored line is now a used code; the error file is replaced.
    const TImportRunResult again = run(file);
    EXPECT_EQ(again.doneCount, 0);
    EXPECT_TRUE(errorFile().startsWith("1," + A("同じ顧客コードのデータが登録済み") + ",A-1"));
}

TEST_F(ImportRunTest, AStrayMarkAShortNumberAndUnknownNamesAreRefusedWithTheTrueReason)
{
    // The end-of-file mark of older tools inside a memo: its line is refused, the lines after it are read.
    settings.skipFirst = false;
    // The w ends the hex escape, as it is no hex digit. Without headings the record number and the
    // file line are the same here, 2 and 2.
    TImportRunResult result = run("A1,one,,\r\nA2,t\x1Awo,,\r\nA3,three,,\r\nA4,four,,\r\n");
    EXPECT_EQ(result.readCount, 4);
    EXPECT_EQ(result.doneCount, 3);
    EXPECT_EQ(errorFile(), "2," + A("ファイルの終わりを表す文字（0x1A）が途中にある（ファイルの2行目から）") +
                               ",A2,t\x1Awo,,\r\n");

    // Update: a number too short never replaces the stored one; names that match nothing are said.
    const qint32 recNo = table.add("U1");
    table.rows[recNo].Tel = "0355556666";
    // From here on lines look for an existing record by its code. No line creates one.
    settings.update = true;
    settings.matchByRecNo = false;
    // The code in column 0 is now only the key to search by, so it must not stay mapped as an item
    // to write.
    mapping.ClearAll();
    mapping.SetPart(3, 1, 1, "tel");
    mapping.SetPart(1, 1, 2, "group");
    settings.columnCount = 3;
    // The entry at index 0 is blank so that an index equals its group number. Groups 1 to 10
    // exist, and グループ11 in the file is one past the last.
    lookups.groupNames = {""};
    for (int g = 1; g <= 10; ++g)
        lookups.groupNames << QStringLiteral("グループ%1").arg(g);
    result = run("U1,03-1234-567,\r\nU1,03-5555-6666," + A("グループ11") + "\r\nU1,03-5555-6666,\r\n");
    EXPECT_EQ(result.doneCount, 0);
    EXPECT_EQ(table.rows.at(recNo).Tel.text(), "0355556666");
    EXPECT_EQ(errorFile(), "1," + A("電話番号が正しい番号でない（桁数が合わないなど）（電話番号）") +
                               ",U1,03-1234-567,\r\n" + "2," +
                               A("グループ名が一致せず、ほかに更新する内容も無い") + ",U1,03-5555-6666," +
                               A("グループ11") + "\r\n" + "3," + A("内容が同じなので更新の必要が無い") +
                               ",U1,03-5555-6666,\r\n");
}

TEST_F(ImportRunTest, AMarkInAMemoOfSeveralLinesRefusesItsRecordOnceAndNoMemoLineIsARecord)
{
    // Column 0, the code, is left out here; the loop maps it or clears it according to the mode.
    mapping.ClearAll();
    mapping.SetPart(24, 1, 1, "name");
    mapping.SetPart(3, 1, 2, "tel");
    mapping.SetPart(ImportItem::Note, 1, 3, "memo");
    const QString mark(QChar(0x1A));
    // The third memo line has the form of a record: code, name and telephone of an existing
    // customer. Were it read as a line of its own, it could overwrite U06.
    const QString lines[] = {QStringLiteral("1行目"), QStringLiteral("2行目：駐車場あり"),
                             QStringLiteral("U06,上書き,0120000000")};
    // Names are stored as hex text, so they are decoded before they are compared.
    const auto name = [](const TAdrsDataRec& rec) { return HexTextToWide(rec.NameKanji.text()); };
    // Twelve passes in all: append and update, two encodings, and the mark in each of the three
    // memo lines.
    for (const bool update : {false, true}) {
        for (const TImportEncoding encoding : {TImportEncoding::Cp932, TImportEncoding::Utf8Bom}) {
            for (int marked = 0; marked < 3; ++marked) {
                const std::string what = std::string(update ? "update" : "append") + ", " +
                                         ImportEncodingName(encoding).toStdString() + ", mark in line " +
                                         std::to_string(marked + 1);
                // Each pass starts from the same four records. Their numbers go on rising from
                // pass to pass, but the order in the map stays U06, U01, U02, U03.
                table.rows.clear();
                const qint32 u06 = table.add("U06");
                table.rows[u06].NameKanji = WideToHexText(QStringLiteral("更新先6"));
                table.rows[u06].Tel = "0312345678";
                for (const char* code : {"U01", "U02", "U03"})
                    table.add(code);
                settings.update = update;
                settings.matchByRecNo = false;
                settings.encoding = encoding;
                // In an update the code is the key; in an append it is an item to store and has to
                // be mapped again.
                if (update)
                    mapping.ClearRow(2);
                else
                    mapping.SetPart(2, 1, 0, "code");
                QStringList memo(std::begin(lines), std::end(lines));
                // Placed at the end of a memo line, the mark is inside the quoted field for every
                // value of marked.
                memo[marked] += mark;
                const QString record = QStringLiteral("U01,新1,0311112222,\"") +
                                       memo.join(QStringLiteral("\r\n")) + QStringLiteral("\"");
                // Appended, U01 and U02 are codes in use: only new codes are stored.
                const QString prefix = update ? QString() : QStringLiteral("N");
                const QString text = QStringLiteral("顧客コード,名前,電話番号,メモ\r\n") + prefix + record +
                                     QStringLiteral("\r\n") + prefix +
                                     QStringLiteral("U02,新2,0322223333,メモ\r\n") + prefix +
                                     QStringLiteral("U03,新3,0333334444,\r\n");
                const TImportRunResult result =
                    run(encoding == TImportEncoding::Cp932 ? ToAnsi(text) : "\xEF\xBB\xBF" + text.toUtf8());
                // Six lines in the file, but three records: the headings do not count and the
                // quoted memo joins three lines into one.
                EXPECT_EQ(result.readCount, 3) << what;
                EXPECT_EQ(result.doneCount, 2) << what;
                EXPECT_EQ(result.refusedCount, 1) << what;
                // U06 keeps its name and number; no record is made of a memo line.
                EXPECT_EQ(name(table.rows.at(u06)), QStringLiteral("更新先6")) << what;
                EXPECT_EQ(table.rows.at(u06).Tel.text(), "0312345678") << what;
                QStringList names;
                // Goes by RecNo. In an update U01 is still unnamed because its line was refused,
                // while U02 and U03 got names. In an append the three old records stay unnamed and
                // NU02 and NU03 follow them.
                for (const auto& [recNo, rec] : table.rows)
                    names << name(rec);
                EXPECT_EQ(names, update ? QStringList({"更新先6", "", "新2", "新3"})
                                        : QStringList({"更新先6", "", "", "", "新2", "新3"}))
                    << what;
                // One error line, quoting the record whole, numbered as the first data line.
                const QString line =
                    QStringLiteral(
                        "1,ファイルの終わりを表す文字（0x1A）が途中にある（ファイルの2行目から）,") +
                    prefix + record + QStringLiteral("\r\n");
                EXPECT_EQ(errorFile(),
                          encoding == TImportEncoding::Cp932 ? ToAnsi(line) : "\xEF\xBB\xBF" + line.toUtf8())
                    << what;
            }
        }
    }
}

TEST_F(ImportRunTest, WhatArrivesIsWhatTheFileMeant)
{
    // Columns: code, address, building, telephone.
    mapping.ClearAll();
    mapping.SetPart(2, 1, 0, "code");
    mapping.SetPart(10, 1, 1, "address");
    mapping.SetPart(11, 1, 2, "building");
    mapping.SetPart(3, 1, 3, "tel");
    // One line of the file with what must be stored from it. The index in rows gives both the
    // code, R0 onwards, and the error number, index + 1.
    struct Row
    {
        const char* address; // the prefecture, then the rest that 住所1 holds 32 bytes of
        const char* building;
        const char* tel;
        const char* adrs1; // nullptr: refused with the telephone's reason
        const char* adrs2;
        const char* stored; // the telephone as stored
    };
    // Widths are CP932 bytes, two for a kanji or full-width kana. In the first row 大阪市北区天神橋1-22-22
    // takes 23 and the blank one; 旭町ハイツ would end at 34, so it moves down whole. 大阪市北区旭町一丁目旭町ハイツ
    // takes 30, and a cut at 32 would fall between 10 and 5 of 105.
    const Row rows[] = {
        // A cut inside a word moves back to the last blank within the 32 bytes.
        {"大阪府大阪市北区天神橋1-22-22 旭町ハイツ 103号室", "", "", "大阪市北区天神橋1-22-22",
         "旭町ハイツ 103号室", ""},
        {"大阪府大阪市北区天神橋筋1-22-22 山口様方", "", "", "大阪市北区天神橋筋1-22-22", "山口様方", ""},
        {"大阪府大阪市北区11-22-22 旭町ハイツ 105号室", "", "", "大阪市北区11-22-22 旭町ハイツ", "105号室", ""},
        // Where no blank stands, before the number or the word in Latin letters the cut would split.
        {"大阪府大阪市北区旭町一丁目旭町ハイツ105号室", "", "", "大阪市北区旭町一丁目旭町ハイツ", "105号室",
         ""},
        {"大阪府大阪市北区旭町一丁目旭町ハイツ１０５号室", "", "", "大阪市北区旭町一丁目旭町ハイツ",
         "１０５号室", ""},
        {"大阪府大阪市北区旭町1-22メゾンRiverside", "別館", "", "大阪市北区旭町1-22メゾン", "Riverside別館",
         ""},
        // A blank just after 32 bytes that end in a number would leave a line that reads as running on into
        // the next number: the number moves instead.
        {"大阪府大阪市北区天神橋筋六丁目11-22-22 105号室", "", "", "大阪市北区天神橋筋六丁目11-22-",
         "22 105号室", ""},
        // No blank, no number at the cut: the first 32 bytes that end on a character.
        {"大阪府大阪市北区旭町一丁目二番二十二号旭町ハイツ", "", "", "大阪市北区旭町一丁目二番二十二号",
         "旭町ハイツ", ""},
        {"大阪府x大阪市北区旭町一丁目二番二十二号旭町ハイツ", "", "", "x大阪市北区旭町一丁目二番二十二",
         "号旭町ハイツ", ""},
        // A number of one line only; a whole that fits stays whole.
        {"大阪府12345678901234567890123456789012345", "", "", "12345678901234567890123456789012", "345", ""},
        {"大阪府大阪市北区旭町1-22-22", "旭町ハイツ 105号室", "", "大阪市北区旭町1-22-22",
         "旭町ハイツ 105号室", ""},
        // A 0 put back is kept only where the number is one as it then reads.
        {"東京都千代田区", "", "312345678", "千代田区", "", "0312345678"},
        {"大阪府大阪市", "", "6-6904-5934", "大阪市", "", "0669045934"},
        {"大阪府大阪市", "", "6904-5934", nullptr, nullptr, nullptr},
        {"東京都千代田区", "", "3123-4567", nullptr, nullptr, nullptr},
        {"大阪府大阪市", "", "5123-4567", nullptr, nullptr, nullptr},
        {"大阪府大阪市", "", "６９０４－５９３４", nullptr, nullptr, nullptr},
    };
    for (const TImportEncoding encoding : {TImportEncoding::Cp932, TImportEncoding::Utf8Bom}) {
        for (const bool update : {false, true}) {
            const std::string what =
                ImportEncodingName(encoding).toStdString() + (update ? ", update" : ", append");
            // Without this the codes of the pass before would still be in use and an append would
            // be refused.
            table.rows.clear();
            settings.encoding = encoding;
            settings.update = update;
            settings.matchByRecNo = false;
            QString text = QStringLiteral("code,address,building,tel\r\n");
            QString refused;
            for (size_t i = 0; i < std::size(rows); ++i) {
                const Row& r = rows[i];
                const QString code = QStringLiteral("R%1").arg(i);
                // An update needs its target to exist; an append needs the code to be free.
                if (update)
                    table.add(ToAnsi(code));
                const QString line = code + u',' + QString::fromUtf8(r.address) + u',' +
                                     QString::fromUtf8(r.building) + u',' + QString::fromUtf8(r.tel);
                text += line + QStringLiteral("\r\n");
                // These have too few digits even with the 0: 6904-5934 would become 069045934,
                // nine digits. 6-6904-5934 becomes 0669045934, ten digits, and is stored.
                if (!r.adrs1)
                    refused += QString::number(i + 1) +
                               QStringLiteral(",電話番号の先頭に０が無く、０を補っても正しい番号にならない"
                                              "（電話番号）,") +
                               line + QStringLiteral("\r\n");
            }
            // The result is not looked at: the table and the error file below show what became of
            // each line.
            run(encoding == TImportEncoding::Cp932 ? ToAnsi(text) : "\xEF\xBB\xBF" + text.toUtf8());
            for (size_t i = 0; i < std::size(rows); ++i) {
                const Row& r = rows[i];
                SCOPED_TRACE(what + " " + r.address + " " + r.tel);
                // Found by code, since the record numbers go on from pass to pass and refused
                // lines leave no record in an append.
                const std::optional<qint32> recNo =
                    table.FindCustomCode(ToAnsi(QStringLiteral("R%1").arg(i)));
                // A refused line stores nothing and changes nothing.
                ASSERT_EQ(bool(recNo), update || r.adrs1);
                if (!recNo)
                    continue;
                const TAdrsDataRec& rec = table.rows.at(*recNo);
                // Reached only in an update, where the record was there before. Its address must
                // be blank as well: a bad telephone refuses the whole line, not just its own
                // field.
                if (!r.adrs1) {
                    EXPECT_EQ(rec.Tel.text(), "");
                    EXPECT_EQ(rec.Adrs1.text(), "");
                    continue;
                }
                // The prefecture is not in the first line; it has a field of its own, Tdfkn. The
                // check further down leaves out blanks because the one at the cut is dropped.
                EXPECT_EQ(ToWide(rec.Adrs1.text()), QString::fromUtf8(r.adrs1));
                EXPECT_EQ(ToWide(rec.Adrs2.text()), QString::fromUtf8(r.adrs2));
                EXPECT_EQ(rec.Tel.text(), r.stored);
                // Nothing of the address is lost by the cut.
                EXPECT_EQ(ToWide(rec.Tdfkn.text() + rec.Adrs1.text() + rec.Adrs2.text()).remove(u' '),
                          QString(QString::fromUtf8(r.address) + QString::fromUtf8(r.building)).remove(u' '));
            }
            EXPECT_EQ(errorFile(), encoding == TImportEncoding::Cp932 ? ToAnsi(refused)
                                                                      : "\xEF\xBB\xBF" + refused.toUtf8())
                << what;
        }
    }
}

TEST_F(ImportRunTest, RunWithoutErrorsLeavesTheOldErrorFile)
{
    // An error file from an earlier import. Creating the TImportErrorFile in run() must not touch
    // it; only a refused line replaces it.
    QFile old(errorPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    settings.skipFirst = false;
    EXPECT_EQ(run("X1,a,,\r\n").doneCount, 1);
    EXPECT_EQ(errorFile(), "old\r\n");
}

TEST_F(ImportRunTest, TheRecordLimitStopsTheRun)
{
    // One short of the limit: the first line is appended and its pending post brings the table up
    // to it.
    table.extraCount = ImportRecordLimit - 1;
    settings.skipFirst = false;
    const TImportRunResult result = run("a,,,\r\n\r\nb,,,\r\nc,,,\r\n\r\n");
    EXPECT_TRUE(result.limitReached);
    // The line that meets the limit is not read: it and the one after it are left, from file line 3 on.
    EXPECT_EQ(result.readCount, 1);
    EXPECT_EQ(result.doneCount, 1);
    // Only lines with data are counted as left, b and c. The position in firstUnreadLine is that
    // of the file instead, so the blank second line does count there.
    EXPECT_EQ(result.unreadCount, 2);
    EXPECT_EQ(result.firstUnreadLine, 3);
    // Lines that were never read are reported in the result and not as refusals.
    EXPECT_EQ(errorFile(), "<none>");
}

TEST_F(ImportRunTest, UpdateByCustomCodeAndByRecordNumber)
{
    // Gets RecNo 1, and K2 after it RecNo 2; the second run below finds them by these numbers.
    const qint32 first = table.add("K1", "old");
    table.add("K2", "same");
    settings.update = true;
    settings.matchByRecNo = false;
    // The code is the key to match by, not an item to write.
    mapping.ClearRow(2);
    // Only K1 changes. An empty code is treated like the unknown K9: it matches nothing, and no
    // record is added for either.
    const TImportRunResult byCode = run("code,corp,post,lat\r\nK1,new,,\r\nK2,same,,\r\nK9,x,,\r\n,x,,\r\n");
    EXPECT_EQ(byCode.doneCount, 1);
    EXPECT_EQ(table.rows.at(first).CorpKanji.text(), "new");
    EXPECT_EQ(errorFile(), "2," + A("内容が同じなので更新の必要が無い") +
                               ",K2,same,,\r\n"
                               "3," +
                               A("突き合わす項目と一致するデータが無い") +
                               ",K9,x,,\r\n"
                               "4," +
                               A("突き合わす項目と一致するデータが無い") + ",,x,,\r\n");

    // The key is now the record number in the third column. That column was mapped as the post, so
    // the post is cleared, and the code is mapped again because it may now be changed.
    settings.matchByRecNo = true;
    settings.matchColumn = 2;
    mapping.SetPart(2, 1, 0, "code");
    mapping.ClearRow(22);
    const TImportRunResult byNumber =
        run("code,corp,recno,lat\r\nK5,n,1,\r\nK2,n,1,\r\nK*,n,1,\r\nK3,n,x,\r\nK3,n,2,bad\r\n");
    EXPECT_EQ(byNumber.doneCount, 1);
    EXPECT_EQ(table.rows.at(first).CustomCode.text(), "K5");
    EXPECT_EQ(errorFile(), "2," + A("同じ顧客コードのデータが登録済み") +
                               ",K2,n,1,\r\n"
                               "3," +
                               A("顧客コードに使用不可な文字が含まれていた") +
                               ",K*,n,1,\r\n"
                               "4," +
                               A("突き合わす項目と一致するデータが無い") +
                               ",K3,n,x,\r\n"
                               "5," +
                               A("その他のエラー") + ",K3,n,2,bad\r\n");
}

TEST_F(ImportRunTest, ReadFailureKeepsWhatWasStoredAndSavesHistories)
{
    // Enough lines to show that the failure at the end does not take back what was read long
    // before it.
    QByteArray file = "code,corp,post,lat\r\n";
    for (int i = 0; i < 1500; ++i)
        file += "C" + QByteArray::number(i) + ",x," + A("部長") + ",\r\n";
    FailingDevice device(file);
    const TImportRunResult result = run(device);
    // A read failure is not a lost run: the posts made so far are still committed, in one commit,
    // and the history is saved. Compare the next test, where the table itself fails.
    EXPECT_FALSE(result.failure.isEmpty());
    EXPECT_EQ(result.readCount, 1500);
    EXPECT_EQ(result.doneCount, 1500);
    EXPECT_EQ(qint64(table.rows.size()), result.doneCount);
    EXPECT_TRUE(table.pending.empty());
    EXPECT_EQ(table.commits, 1);
    ASSERT_TRUE(post.Load());
    EXPECT_EQ(post.GetText(0), A("部長"));
}

// The run is one transaction: a commit that fails, or a failed post that took the transaction with it, leaves
// the book as it was, and the report says so rather than counting lines that are not there. The note file
// then stays as the run before left it: its notes would speak of lines that are not stored.
TEST_F(ImportRunTest, ARunTheTableCannotKeepStoresNothingAndSaysSo)
{
    // 株 takes two bytes in CP932, so this is 122 bytes, more than the company item holds. The line
    // is stored with the name cut, which earns it a note.
    AnsiString longCorp;
    for (int i = 0; i < 61; ++i)
        longCorp += A("株");
    notePath = dir.filePath("InNote.txt");
    WriteFileBytes(notePath, "old\r\n");
    // The listing also catches a second InNote file left beside the old one, such as a
    // half-finished copy of the new notes.
    const auto notesAsBefore = [&] {
        EXPECT_EQ(ReadFileBytes(notePath), "old\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList({"InNote*"}, QDir::Files), QStringList({"InNote.txt"}));
    };
    QByteArray file = "code,corp,post,lat\r\n";
    for (int i = 1; i <= 2500; ++i)
        file += "C" + QByteArray::number(i) +
                (i == 1500 ? ",x,,bad\r\n" : "," + (i == 7 ? longCorp : "x") + "," + A("部長") + ",\r\n");
    table.failCommit = 1;
    const TImportRunResult result = run(file);
    // One attempt for all 2500 lines: no part of the file was committed earlier, and the failed
    // commit is not tried again.
    EXPECT_EQ(table.commits, 1);
    EXPECT_EQ(result.readCount, 2500);
    // 2499 lines had been posted by then, but none of them is in the table.
    EXPECT_EQ(result.doneCount, 0);
    EXPECT_TRUE(result.runLost);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(result.failure.contains("disk is full")) << result.failure.toStdString();
    EXPECT_TRUE(result.failure.contains(QStringLiteral("アドレス帳は取り込み前のままです")));
    // Only the line refused for its own reason is in the error file; the histories stay as they were.
    EXPECT_EQ(result.refusedCount, 1);
    EXPECT_TRUE(errorFile().startsWith("1500," + A("その他のエラー")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Post.his")));
    EXPECT_EQ(post.Count(), 0) << "a lost run's post in the history another window saves";
    EXPECT_TRUE(result.cutItems.empty());
    EXPECT_FALSE(result.noteFileWritten);
    notesAsBefore();

    // A new table also resets failCommit, so this time only the LOSEALL line causes the failure.
    table = FakeTable();
    const TImportRunResult lost =
        run("code,corp,post,lat\r\nA,x,,\r\nB," + longCorp + ",,\r\nLOSEALL,x,,\r\nD,x,,\r\n");
    // The run stops at the third line. D is not read: going on would store it alone, without the A
    // and B that were lost before it.
    EXPECT_EQ(lost.readCount, 3);
    EXPECT_EQ(lost.doneCount, 0);
    EXPECT_TRUE(lost.runLost);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(lost.failure.contains("post: disk I/O error")) << lost.failure.toStdString();
    EXPECT_FALSE(lost.noteFileWritten);
    notesAsBefore();
    EXPECT_EQ(post.Count(), 0);

    // A run the table keeps puts its notes in the old file's place.
    table = FakeTable();
    const TImportRunResult kept = run("code,corp,post,lat\r\nA,x,,\r\nB," + longCorp + ",,\r\n");
    EXPECT_EQ(kept.doneCount, 2);
    EXPECT_TRUE(kept.noteFileWritten);
    // Only B has a note, under its number 2. The line is quoted with the company in full, so what
    // was cut can be read there.
    EXPECT_EQ(ReadFileBytes(notePath),
              "2," + A("長すぎて切り詰めた項目：会社名") + ",B," + longCorp + ",,\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"InNote*"}, QDir::Files), QStringList({"InNote.txt"}));
}

// Files as spreadsheets, text editors, web services and the older export write them, imported with the
// columns name, address, telephone: every stored field is what the file means.
TEST_F(ImportRunTest, FilesAsToolsWriteThemImportWhatTheyMean)
{
    // text.size() counts 16-bit units, so a character outside the basic plane, which takes two of
    // them, is copied whole.
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    };
    using Rows = QList<QStringList>; // name, address, telephone per stored record
    QByteArray stray = A("氏名,住所,電話\r\n佐藤,東京都港区,0311112222\r\n山田,\"閉じない引用,03\r\n");
    Rows strayRows{{"佐藤", "東京都港区", "0311112222"}};
    for (int i = 3; i <= 5000; ++i) {
        stray += A("人") + QByteArray::number(i) + A(",大阪府大阪市北区,06") +
                 QByteArray::number(10000000 + i) + "\r\n";
        strayRows.append({QStringLiteral("人%1").arg(i), QStringLiteral("大阪府大阪市北区"),
                          QStringLiteral("06%1").arg(10000000 + i)});
    }
    QByteArray binary(200 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so the expected findings hold. The unsigned
    // arithmetic wraps by definition, and the top eight bits are used.
    quint32 seed = 12345;
    for (char& c : binary)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    // What CheckImportFile() must find, then what the run must store in RecNo order and how many
    // lines it must refuse.
    struct Case
    {
        const char* what;
        QByteArray file;
        TImportEncoding encoding;
        TImportFileCheck::Problem problem;
        bool skipFirst;
        Rows stored;
        qint64 refused;
    };
    // Where the problem is not Fine, the test ends after the check and the last fields do not
    // matter. The stray quote must stay the last Fine case, because the check after the loop reads
    // the error file it leaves behind. In the second case +81-75 becomes 075.
    const Case cases[] = {
        {"spreadsheet CP932 CRLF",
         A("氏名,住所,電話\r\n田中,東京都千代田区千代田1-1,03-1234-5678\r\n\"鈴木, "
           "一郎\",\"北海道札幌市\",\r\n"),
         TImportEncoding::Cp932,
         TImportFileCheck::Fine,
         true,
         {{"田中", "東京都千代田区千代田1-1", "0312345678"}, {"鈴木, 一郎", "北海道札幌市", ""}},
         0},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF" + QStringLiteral("氏名,住所,電話\r\n𠮷田,京都府京都市,+81-75-123-4567\r\n").toUtf8(),
         TImportEncoding::Utf8Bom,
         TImportFileCheck::Fine,
         true,
         {{"𠮷田", "京都府京都市", "0751234567"}},
         0},
        {"UTF-8 one line",
         QStringLiteral("田中,東京都").toUtf8(),
         TImportEncoding::Utf8,
         TImportFileCheck::Fine,
         false,
         {{"田中", "東京都", ""}},
         0},
        {"UTF-8 two lines",
         QStringLiteral("氏名,住所\n田中,東京都\n").toUtf8(),
         TImportEncoding::Utf8,
         TImportFileCheck::Fine,
         true,
         {{"田中", "東京都", ""}},
         0},
        {"UTF-16LE with a byte-order mark, every field quoted",
         utf16(
             QStringLiteral("\"氏名\",\"住所\",\"電話\"\r\n\"髙橋\",\"沖縄県那覇市\",\"098-000-0000\"\r\n")),
         TImportEncoding::Utf16Le,
         TImportFileCheck::Fine,
         true,
         {{"髙橋", "沖縄県那覇市", "0980000000"}},
         0},
        {"every field quoted, quotes doubled",
         A("\"氏名\",\"住所\",\"電話\"\r\n\"東都\"\"商事\"\"\",\"東京都\",\"\"\r\n"),
         TImportEncoding::Cp932,
         TImportFileCheck::Fine,
         true,
         {{"東都\"商事\"", "東京都", ""}},
         0},
        {"older export: quotes undoubled, a blank before a quote",
         A("氏名,住所,電話\r\n\"東都\"商事\"\",\"東京都\",\"0312345678\"\r\n"
           "北斗商会, \"東京都港区, 芝\",0312345679\r\n"),
         TImportEncoding::Cp932,
         TImportFileCheck::Fine,
         true,
         {{"東都\"商事\"", "東京都", "0312345678"}, {"北斗商会", "\"東京都港区, 芝\"", "0312345679"}},
         0},
        {"a stray quote early in a long file", stray, TImportEncoding::Cp932, TImportFileCheck::Fine, true,
         strayRows, 1},
        {"random binary", binary, TImportEncoding::Cp932, TImportFileCheck::NulBytes, true, {}, 0},
        {"binary without NUL bytes",
         QByteArray(binary).replace('\0', '\x01'),
         TImportEncoding::Cp932,
         TImportFileCheck::Undecodable,
         true,
         {},
         0},
    };
    mapping.ClearAll();
    mapping.SetPart(24, 1, 0, "name");
    mapping.SetPart(10, 1, 1, "address");
    mapping.SetPart(3, 1, 2, "tel");
    settings.options.noCompletion = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const, and QBuffer needs bytes it may point to for as long as the device
        // is used.
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        // The same device goes on to run() below without being rewound here, as it does when a
        // file is checked first and then imported.
        const TImportFileCheck check = CheckImportFile(device);
        EXPECT_EQ(check.encoding, c.encoding);
        EXPECT_EQ(check.problem, c.problem);
        if (check.problem != TImportFileCheck::Fine)
            continue;
        // Fresh for each case, so that the number of rows is the number stored from this file
        // alone.
        table = FakeTable();
        // A run without refusals leaves an old error file in place, so the one of the case before
        // has to go.
        QFile::remove(errorPath);
        settings.encoding = check.encoding;
        settings.skipFirst = c.skipFirst;
        settings.columnCount = 3;
        const TImportRunResult result = run(device);
        EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
        EXPECT_EQ(result.refusedCount, c.refused);
        // An ASSERT, because the loop below uses the position of each row as an index into
        // c.stored.
        ASSERT_EQ(qint64(table.rows.size()), c.stored.size());
        int i = 0;
        for (const auto& [recNo, rec] : table.rows) {
            // i is already raised here, so the messages below count the records from 1.
            const QStringList& want = c.stored[i++];
            // The address comes in one column but is stored as a prefecture and up to three lines;
            // joined again, it must equal the column.
            const QString address =
                ToWide(rec.Tdfkn.text() + rec.Adrs1.text() + rec.Adrs2.text() + rec.Adrs3.text());
            EXPECT_EQ(HexTextToWide(rec.NameKanji.text()), want[0]) << i;
            EXPECT_EQ(address, want[1]) << i;
            EXPECT_EQ(ToWide(rec.Tel.text()), want[2]) << i;
        }
    }
    // The stray quote's line alone is refused, with where it starts.
    EXPECT_EQ(errorFile(),
              "2," + A("「\"」が閉じられていない（ファイルの3行目から）,山田,\"閉じない引用,03") + "\r\n");
}

namespace {

// On a full disc the error file keeps whole lines only, and the failure names the cause.
TEST_F(ImportRunTest, SpreadsheetValuesArriveWholeOrAreRefusedWithTheirReason)
{
    // Columns: code, company, telephone, group.
    mapping.ClearAll();
    mapping.SetPart(2, 1, 0, "code");
    mapping.SetPart(19, 1, 1, "corp");
    mapping.SetPart(3, 1, 2, "tel");
    mapping.SetPart(1, 1, 3, "group");
    // The name here has a full-width digit and the file a half-width one, グループ1: the two must
    // still match and give group 1.
    lookups.groupNames = {"", QStringLiteral("グループ１")};
    AnsiString longCorp;
    for (int i = 0; i < 57; ++i)
        longCorp += A("株");
    // Exactly 20 characters, the longest code allowed; the X or Y added below makes it 21.
    const QByteArray code20 = "ABCDEFGHIJ0123456789";
    const QByteArray file = "code,corp,tel,group\r\n" + code20 + "X,a,,\r\n" + code20 + "Y,b,,\r\n" + "C1," +
                            longCorp + "," + A("３１２３４５６７８,グループ1") + "\r\n" +
                            "C2,c,3.12346E+08,\r\n" + "C3,d,12345678,\r\n" + "C4,e,," + A("仕事") + "\r\n" +
                            "C5," + longCorp + ",," + A("仕事") + "\r\n";
    notePath = dir.filePath("InNote.txt");
    // Both objects are still alive when their files are read below, so Run() itself has to leave
    // the two files complete.
    TImportErrorFile errors(errorPath);
    TImportErrorFile notes(notePath, true);
    TImportRun importRun(settings, mapping, lookups, table, errors, histories);
    importRun.SetNoteFile(&notes);
    QByteArray bytes = file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TImportRunResult result = importRun.Run(device);
    // Stored are C1, C4 and C5, numbers 3, 6 and 7; the other four lines are refused.
    EXPECT_EQ(result.readCount, 7);
    EXPECT_EQ(result.doneCount, 3);
    // Customer codes are never cut: two that share their first 20 characters are both refused.
    for (const auto& [recNo, rec] : table.rows)
        EXPECT_FALSE(rec.CustomCode.text().startsWith(code20)) << recNo;
    const qint32 c1 = *table.FindCustomCode("C1");
    // Nine full-width digits in the file: they are made half-width, and the missing 0 is put in
    // front.
    EXPECT_EQ(table.rows.at(c1).Tel.text(), "0312345678");
    EXPECT_EQ(table.rows.at(c1).Group, 1);
    // C3 shows the limit of that repair: 12345678 with a 0 has nine digits and is no number. For
    // C2 the digits lost in the exponent form cannot be won back at all.
    EXPECT_EQ(errorFile(), "1," + A("顧客コードが20文字を超えている") + "," + code20 + "X,a,,\r\n" + "2," +
                               A("顧客コードが20文字を超えている") + "," + code20 + "Y,b,,\r\n" + "4," +
                               A("電話番号が指数形式（3.12346E+08など）で、番号が読めない（電話番号）") +
                               ",C2,c,3.12346E+08,\r\n" + "5," +
                               A("電話番号の先頭に０が無く、０を補っても正しい番号にならない（電話番号）") +
                               ",C3,d,12345678,\r\n");
    // The stored lines that lost or matched nothing are counted by item, with their numbers.
    ASSERT_EQ(result.cutItems.size(), 1u);
    // 19 is the item number of the company, as in the mapping.
    EXPECT_EQ(result.cutItems.at(19).count, 2);
    EXPECT_EQ(result.cutItems.at(19).lines, QList<qint64>({3, 7}));
    // An unknown group does not refuse a line that has something else to store; it is only noted.
    EXPECT_EQ(result.groupUnmatched.lines, QList<qint64>({6, 7}));
    EXPECT_EQ(result.senderUnmatched.count, 0);
    EXPECT_TRUE(result.noteFileWritten);
    QFile noteFile(notePath);
    ASSERT_TRUE(noteFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(noteFile.readAll(), "3," + A("長すぎて切り詰めた項目：会社名") + ",C1," + longCorp + "," +
                                      A("３１２３４５６７８,グループ1") + "\r\n" + "6," +
                                      A("グループ名が一致しない") + ",C4,e,," + A("仕事") + "\r\n" + "7," +
                                      A("長すぎて切り詰めた項目：会社名／グループ名が一致しない") + ",C5," +
                                      longCorp + ",," + A("仕事") + "\r\n");

    // An update never matches by the first 20 characters of a longer code.
    table.add(code20);
    settings.update = true;
    settings.matchByRecNo = false;
    mapping.ClearRow(2);
    run("code,corp,tel,group\r\n" + code20 + "Z,z,,\r\n");
    EXPECT_EQ(errorFile(), "1," + A("顧客コードが20文字を超えている") + "," + code20 + "Z,z,,\r\n");
    EXPECT_EQ(table.rows.at(*table.FindCustomCode(code20)).CorpKanji.text(), "");
}

TEST(ImportErrorFileTest, ALineTheDiscCannotTakeIsTakenBackWhole)
{
    // Without a small disc the test hands itself over to RunInner() and ends; the checks below run
    // only where Folder() names one.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(512);
    const QString path = SmallDisk::Folder() + QStringLiteral("/InError.txt");
    TImportErrorFile errors(path);
    // Written while there is still room, so the file exists and has a whole line to fall back on.
    errors.Write(1, 12, "C-1,first");
    // Read while errors is still open: a line is in the file as soon as Write() returns. Its bytes
    // are kept to compare with at the end.
    const QByteArray first = ReadFileBytes(path);
    ASSERT_TRUE(first.endsWith("C-1,first\r\n"));
    ASSERT_TRUE(SmallDisk::Fill(SmallDisk::Folder()));
    try {
        // Far longer than the room left, so that the write breaks off partway. The text passed in
        // is the reason for the refused line and must not be mistaken for the error file's own
        // failure.
        errors.Write(2, 19, AnsiString(20000, 'x'), 0, QStringLiteral("commit: database or disk is full"));
        ADD_FAILURE() << "a full disc took the line";
    } catch (const EImportReadError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("ディスクの空き容量が足りません"));
    }
    // No piece of the second line stays behind: the file is cut back to where it ended before the
    // write.
    EXPECT_EQ(ReadFileBytes(path), first);
}

} // namespace
