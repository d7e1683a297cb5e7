// Tests of the directory search library's loading and wrappers, and of the stand-in over the fixture data.
#include "search/DirSearchFixture.h"

#include "support/MessageRecorder.h"

#include <QFile>

#include <vector>

namespace {

// Holds the return code and all the outputs of one area search call, so that a test can check the
// page and then hand its cursor on to the next call. Only the first count entries of hits are
// rows; the vector itself is always PageSize long.
struct Paged
{
    int rc = 0;
    int32_t count = 0;
    std::vector<TDirHitRec> hits;
    TDirCursorRec cursor{};
};

// One call with a fresh first-condition cursor unless one is given.
Paged SearchOnce(TDirSearchCondRec cond, const TDirCursorRec* cursor = nullptr,
                 int32_t interval = DirSearchInterval, TSearchProgressCallback callback = nullptr)
{
    Paged p;
    // The wrapper clears PageSize rows before it calls the library, so the buffer must have that
    // length even when fewer rows come back.
    p.hits.resize(size_t(cond.PageSize));
    // An all-zero cursor starts at the first row of the condition; a given cursor replaces it and
    // continues from where its page ended.
    std::memset(&p.cursor, 0, sizeof p.cursor);
    if (cursor)
        p.cursor = *cursor;
    p.rc = DirSearchArea(&cond, p.hits.data(), &p.count, &p.cursor, interval, callback);
    return p;
}

// Takes the condition by value because the wrapper rewrites the folder fields in place; the
// caller's copy stays as it was. A caller that passes no rc sees a failure only through the
// number.
int Count(TDirSearchCondRec cond, int* rc = nullptr)
{
    // Starts at -1 so that a call that leaves the output alone can be told from one that counted
    // zero entries.
    int32_t n = -1;
    const int code = DirSearchAreaCount(&cond, &n, DirSearchInterval, nullptr);
    if (rc)
        *rc = code;
    return n;
}

// Builds the request for both telephone lookups. The number may come with or without hyphens.
TDirTelRequestRec TelRequest(const char* number, const QString& folder = DirFixtureFolder)
{
    TDirTelRequestRec r;
    std::memset(&r, 0, sizeof r);
    // The record is zeroed first and the copy stops one byte short of the field, so the number
    // stays zero-terminated whatever its length.
    std::strncpy(r.Tel, number, sizeof r.Tel - 1);
    r.Fixed1 = 1;
    SetDirFolderField(r.DataFolder, ShortFolderLink(folder));
    SetDirFolderField(r.DicFolder, ShortFolderLink(DicLibraryFolder + QStringLiteral("Dic/")));
    return r;
}

} // namespace

// Runs on DicTest rather than DirSearchTest, whose SetUp already takes a reference of its own and
// would shift every count here by one.
TEST_F(DicTest, DirSearchLibraryCountsItsReferences)
{
    ProgramFolder = DicLibraryFolder;
    TDirSearchCondRec cond = DirCond("13101");
    int rc = 0;
    ASSERT_EQ(LoadDirSearchLibrary(ProgramFolder), 0);
    ASSERT_EQ(LoadDirSearchLibrary(ProgramFolder), 0);
    FreeDirSearchLibrary();
    EXPECT_EQ(Count(cond, &rc), 7) << "one reference still holds the library";
    FreeDirSearchLibrary();
    // The second free releases the last reference, so only the return code matters here and the
    // number is ignored.
    Count(cond, &rc);
    EXPECT_EQ(rc, DirSearchNotLoaded);
    FreeDirSearchLibrary(); // no reference: nothing happens, and the count does not go below zero
    // This load has to count as the first again, and the single free after it has to unload; both
    // would go wrong if the surplus free above had changed the count.
    ASSERT_EQ(LoadDirSearchLibrary(ProgramFolder), 0);
    EXPECT_EQ(Count(cond, &rc), 7);
    FreeDirSearchLibrary();
    Count(cond, &rc);
    EXPECT_EQ(rc, DirSearchNotLoaded);
}

// Without a library each wrapper must return before it normalises a folder, clears a page or
// writes a count. The buffers are filled with recognisable bytes so that any write shows.
TEST_F(DicTest, DirSearchWrappersTouchNothingWhileNotLoaded)
{
    TDirSearchCondRec cond = DirCond("13101");
    std::memset(cond.DataFolder, 0, sizeof cond.DataFolder);
    // A folder with blanks around it and no closing slash is one that normalising would change.
    // The memcmp with the copy below therefore proves that the loaded check comes first.
    std::memcpy(cond.DataFolder, " /x ", 4);
    const TDirSearchCondRec before = cond;
    TDirHitRec hits[20];
    std::memset(hits, 0xAB, sizeof hits);
    int32_t count = 77;
    TDirCursorRec cursor;
    std::memset(&cursor, 0xCD, sizeof cursor);
    EXPECT_EQ(DirSearchArea(&cond, hits, &count, &cursor, DirSearchInterval, nullptr), DirSearchNotLoaded);
    EXPECT_EQ(DirSearchAreaCount(&cond, &count, DirSearchInterval, nullptr), DirSearchNotLoaded);
    TDirTelRequestRec request = TelRequest("03-3211-0001");
    TDirDetailRec details[DirTelBlockSize];
    std::memset(details, 0xEF, sizeof details);
    EXPECT_EQ(DirSearchTel(&request, details, &count), DirSearchNotLoaded);
    EXPECT_EQ(DirSearchTelOne(&request, details, 0), DirSearchNotLoaded);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(std::memcmp(&cond, &before, sizeof cond), 0);
    // Clearing the page would start at byte 0 and run to the end of the 20 rows, so the last and
    // the first byte together stand for the whole buffer.
    EXPECT_EQ(uint8_t(reinterpret_cast<const char*>(hits)[sizeof hits - 1]), 0xAB);
    EXPECT_EQ(uint8_t(reinterpret_cast<const char*>(hits)[0]), 0xAB);
    EXPECT_EQ(uint8_t(reinterpret_cast<const char*>(details)[0]), 0xEF);
    EXPECT_EQ(uint8_t(cursor.State[0]), 0xCD);
}

// The two failures leave the reference count in different states. A library that does not load
// keeps the reference, and the caller must free it; a missing entry point drops the reference
// itself, and the caller must not.
TEST_F(DicTest, DirSearchLoadFailuresSayWhichAndDropTheReferenceOnAMissingEntry)
{
    MessageRecorder boxes;
    // One answer for each of the two boxes expected below, in the order in which they appear.
    boxes.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    LibraryLoader::SetFailingLoad(QStringLiteral("Dlkelvor17.dll"));
    EXPECT_EQ(LoadDirSearchLibrary(DicLibraryFolder), DirSearchLoadError);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Tovarel"));
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("Dlkelvor17.dll LoadLibrary Error  \r\nDLLのロードに失敗しました  "));
    EXPECT_EQ(boxes.last().flags, unsigned(MsgSeam::MbIconStop));
    FreeDirSearchLibrary(); // the failed load's reference

    // The forced load failure has to go first, or the next load would stop there and never reach
    // the search for its entry points.
    LibraryLoader::ClearFailures();
    LibraryLoader::SetFailingSymbol(QStringLiteral("Dlkelvor17.dll"), QStringLiteral("kelvor_search_area"));
    EXPECT_EQ(LoadDirSearchLibrary(DicLibraryFolder), DirSearchEntryPointError);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("kelvor_search_area (Dlkelvor17.dll) GetProcAddress Error  \r\n"
                             "関数の割り当てに失敗しました  "));
    // The reference is gone already: a fresh load is the first again.
    LibraryLoader::ClearFailures();
    // No free stands between the failed load and this one. The count of 7 shows that the library
    // was really loaded and bound, not just given another reference.
    ASSERT_EQ(LoadDirSearchLibrary(DicLibraryFolder), 0);
    TDirSearchCondRec cond = DirCond("13101");
    EXPECT_EQ(Count(cond), 7);
    FreeDirSearchLibrary();
}

TEST_F(DirSearchTest, FolderFieldsAreTrimmedAndEndInOneSlash)
{
    TDirSearchCondRec cond = DirCond("13101");
    const AnsiString folder = ToAnsi(ShortFolderLink(DirFixtureFolder));
    std::memset(cond.DataFolder, 0, sizeof cond.DataFolder);
    // Two blanks in front, the closing slash cut off and three blanks behind: the wrapper has to
    // repair all three, and the result must equal the original folder byte for byte.
    const AnsiString padded = "  " + folder.left(folder.size() - 1) + "   ";
    std::memcpy(cond.DataFolder, padded.constData(), size_t(padded.size()));
    int32_t n = 0;
    EXPECT_EQ(DirSearchAreaCount(&cond, &n, DirSearchInterval, nullptr), 0);
    EXPECT_EQ(n, 7);
    // The normalised folder is written back into the caller's record, which is why helpers that
    // reuse a condition take a copy of it.
    EXPECT_EQ(FieldText(cond.DataFolder), folder);
    // The text must end right after its slash; blanks left over from the padding would make the
    // length larger.
    EXPECT_EQ(qstrnlen(cond.DataFolder, 256), size_t(folder.size()));

    // 255 bytes without the slash no longer fit; 254 do.
    char field[256];
    std::memset(field, 0, sizeof field);
    // 254 bytes, the slash and the closing zero fill the 256-byte field exactly. With 255 bytes
    // the slash would take the place of the zero.
    std::memset(field, 'a', 254);
    EXPECT_TRUE(NormaliseDirFolderField(field));
    EXPECT_EQ(field[254], '/');
    std::memset(field, 'a', 255);
    EXPECT_FALSE(NormaliseDirFolderField(field));
    // The same overlong folder inside a condition makes the wrapper answer with a bad argument
    // instead of cutting the path short.
    std::memcpy(cond.DataFolder, field, sizeof field);
    int rc = 0;
    Count(cond, &rc);
    EXPECT_EQ(rc, KELVOR_BAD_ARGUMENT);

    EXPECT_FALSE(SetDirFolderField(cond.DataFolder, QString(255, u'a')));
    // A folder must survive the way into CP932 and back unchanged, or the library would look for
    // another path. Hangul has no code there, and the wave dash in the next line returns as a
    // different character.
    EXPECT_FALSE(SetDirFolderField(cond.DataFolder, QStringLiteral("/tmp/한국/"))) << "not CP932";
    EXPECT_FALSE(SetDirFolderField(cond.DataFolder, QStringLiteral("/tmp/波〜線/"))) << "read back as ～";
    EXPECT_TRUE(SetDirFolderField(cond.DataFolder, QStringLiteral("/tmp/データ")));
    EXPECT_EQ(FieldText(cond.DataFolder), A("/tmp/データ/"));

    // A search is refused with the reason before the library is handed a folder it cannot read.
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    const QString dic = QStringLiteral("/tmp/辞書/");
    // This pair fits and must show no box; the count of two below covers only the two refusals
    // that follow.
    EXPECT_TRUE(CheckDirFoldersFit(QStringLiteral("/tmp/データ"), dic, nullptr));
    // The limit is in bytes, not characters: the slash and 128 double-byte characters are only 129
    // characters but 257 bytes.
    EXPECT_FALSE(CheckDirFoldersFit(QStringLiteral("/") + QString(128, u'長'), dic, nullptr));
    EXPECT_FALSE(CheckDirFoldersFit(QStringLiteral("/tmp/"), QStringLiteral("/tmp/波〜線/"), nullptr));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.messages().at(0).text.startsWith(
        QStringLiteral("電話帳データのフォルダー名が長すぎます  \r\n")));
    EXPECT_TRUE(messages.messages().at(1).text.startsWith(
        QStringLiteral("辞書のフォルダー名にShift-JISで表せない文字があります  \r\n/tmp/波〜線/")));
}

// The wrapper's clearing is checked at both ends: it must cover the full page and must not go past
// it.
TEST_F(DirSearchTest, AreaSearchClearsThePageBeforeTheCall)
{
    // 50 rows are cleared over 50 x 272 bytes, and nothing behind them.
    TDirSearchCondRec cond = DirCond("13102", 50);
    // One row more than the page size. Row 51 begins at byte 50 x 272 = 13600 and keeps its 0x5A
    // if the clearing stops in time.
    std::vector<TDirHitRec> hits(51);
    std::memset(hits.data(), 0x5A, hits.size() * sizeof(TDirHitRec));
    int32_t count = 9;
    TDirCursorRec cursor{};
    // A city without entries is used so that the library writes no rows, and the zeros found
    // afterwards come from the clearing alone.
    EXPECT_EQ(DirSearchArea(&cond, hits.data(), &count, &cursor, DirSearchInterval, nullptr), KELVOR_NONE);
    EXPECT_EQ(count, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(hits.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + 50 * 272, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(bytes[50 * 272], 0x5A);

    // A page size the library does not take is refused before anything is touched.
    for (int size : {0, 201}) {
        // 0 and 201 lie just outside the range of 1 to 200. With 201 the order matters: clearing
        // 201 rows before the check would run far past this buffer of 51.
        cond.PageSize = size;
        std::memset(hits.data(), 0x5A, hits.size() * sizeof(TDirHitRec));
        EXPECT_EQ(DirSearchArea(&cond, hits.data(), &count, &cursor, DirSearchInterval, nullptr),
                  KELVOR_BAD_ARGUMENT);
        EXPECT_EQ(bytes[0], 0x5A);
    }
}

// Each row sets one condition and runs it through both the count and the page search, which must
// agree. A new row needs its expected number worked out from the fixture data described in
// DirSearchFixture.h.
TEST_F(DirSearchTest, ConditionsSelectTheFixtureEntries)
{
    struct Case
    {
        const char* what;
        const char* area;
        const char* category;
        // kinds is a bit mask: 15 takes every kind, 2 the fax only and 8 the main line only. A
        // legalForm of 0 does not filter.
        int kinds, legalForm;
        const char* from;
        const char* to;
        // Names are separated by commas, with one after the last name too. An entry matches when
        // one of the included names fits: 歯科 and 美容 find one entry each, and together two.
        const char* include;
        const char* exclude;
        // 0 matches the beginning of the name, 1 any part of it, 2 the end and 3 the whole name,
        // in each case after the legal form is dropped.
        int matchKind;
        int expected; // 0: nothing found
    };
    // The totals build on each other: 7 + 0 + 30 + 20 gives the 57 of prefecture 13, and the three
    // entries of Osaka make 60. A name that is only a legal form has nothing left to compare, so
    // as an inclusion it finds 0, while as an exclusion it removes nothing and leaves all 7.
    const Case cases[] = {
        {"a city, the entry not shown left out", "13101", "", 15, 0, "", "", "", "", 1, 7},
        {"a city without entries", "13102", "", 15, 0, "", "", "", "", 1, 0},
        {"a city of 30", "13103", "", 15, 0, "", "", "", "", 1, 30},
        {"the prefecture", "13", "", 15, 0, "", "", "", "", 1, 57},
        {"the whole country", "", "", 15, 0, "", "", "", "", 1, 60},
        {"an oaza", "13101001", "", 15, 0, "", "", "", "", 1, 3},
        {"another prefecture", "14", "", 15, 0, "", "", "", "", 1, 0},
        {"a major category", "13101", "11", 15, 0, "", "", "", "", 1, 2},
        {"a minor category", "", "1302", 15, 0, "", "", "", "", 1, 21},
        {"a category without entries", "", "0101", 15, 0, "", "", "", "", 1, 0},
        {"fax only", "13101", "", 2, 0, "", "", "", "", 1, 1},
        {"main line only", "13101", "", 8, 0, "", "", "", "", 1, 1},
        {"a legal form", "13101", "", 15, 2, "", "", "", "", 1, 1},
        {"a listing period", "13101", "", 15, 0, "200101", "201012", "", "", 1, 3},
        {"contains, legal form dropped", "13101", "", 15, 0, "", "", "歯科,", "", 1, 1},
        {"prefix after the legal form", "13101", "", 15, 0, "", "", "千代田,", "", 0, 2},
        {"suffix", "13101", "", 15, 0, "", "", "歯科,", "", 2, 1},
        {"exact", "13101", "", 15, 0, "", "", "神田美容室,", "", 3, 1},
        {"exact needs the whole name", "13101", "", 15, 0, "", "", "神田美容,", "", 3, 0},
        {"an excluded name", "13101", "", 15, 0, "", "", "千代田,", "デンタル,", 0, 1},
        {"exclusion alone", "13101", "", 15, 0, "", "", "", "神田,", 1, 5},
        {"two names", "13101", "", 15, 0, "", "", "歯科,美容,", "", 1, 2},
        {"half-width and blanks unified", "13101", "", 15, 0, "", "", "ﾃﾞﾝﾀﾙ ｸﾘﾆｯｸ,", "", 1, 1},
        {"a person's name without its blank", "13101", "", 15, 0, "", "", "山田太郎,", "", 3, 1},
        {"names and category", "", "1115", 15, 0, "", "", "港,", "", 0, 15},
        {"a legal form alone names nothing", "13101", "", 15, 0, "", "", "株式会社,", "", 1, 0},
        {"legal forms and blanks alone", "", "", 15, 0, "", "", "（株） ,有限会社,", "", 0, 0},
        {"a legal form beside a name", "13101", "", 15, 0, "", "", "株式会社,歯科,", "", 1, 1},
        {"a legal form alone excludes nothing", "13101", "", 15, 0, "", "", "", "株式会社,", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 200 is the largest page allowed, so even the 60 entries of the whole country come back
        // in one call.
        TDirSearchCondRec cond = DirCond(c.area, 200, c.category);
        cond.PhoneKinds = c.kinds;
        cond.LegalForm = c.legalForm;
        // Six digits of year and month and the closing zero make the 7 bytes copied; an empty
        // string leaves the period open on that side.
        std::strncpy(cond.PeriodFrom, c.from, 7);
        std::strncpy(cond.PeriodTo, c.to, 7);
        cond.MatchKind = c.matchKind;
        int rc = 0;
        // The lists live in the library and the condition carries only their handle. It must stay
        // open through both searches and is closed at the end of each round. Without any names the
        // handle is 0, which means no name filter.
        cond.NameLists = OpenDirNameLists(A(c.include), A(c.exclude), &rc);
        ASSERT_EQ(rc, 0);
        const int n = Count(cond, &rc);
        EXPECT_EQ(rc, c.expected ? KELVOR_OK : KELVOR_NONE);
        EXPECT_EQ(n, c.expected);
        const Paged p = SearchOnce(cond);
        EXPECT_EQ(p.count, c.expected) << "a page of 200 holds them all";
        EXPECT_EQ(p.rc, c.expected ? KELVOR_OK : KELVOR_NONE);
        if (c.expected)
            EXPECT_EQ(p.cursor.Finished, 1);
        CloseDirNameLists(cond.NameLists);
    }
}

// 30 entries in pages of 20: the first call gives rows 1 to 20, the second rows 21 to 30 and sets
// Finished, and a third finds nothing.
TEST_F(DirSearchTest, PagesContinueFromTheCursorAndTellTheEnd)
{
    const TDirSearchCondRec cond = DirCond("13103", 20);
    TDirCursorRec first{};
    const int32_t minusOne = -1;
    // A cursor with -1 at byte 36 of its state and in Finished must also start at the first row,
    // just as the zeroed cursor of SearchOnce does.
    std::memcpy(first.State + 36, &minusOne, 4);
    first.Finished = -1;
    const Paged p1 = SearchOnce(cond, &first);
    ASSERT_EQ(p1.rc, KELVOR_OK);
    EXPECT_EQ(p1.count, 20);
    EXPECT_EQ(p1.cursor.Finished, 0);
    EXPECT_EQ(FieldText(p1.hits[0].Tel), "03-3431-0001");
    const Paged p2 = SearchOnce(cond, &p1.cursor);
    ASSERT_EQ(p2.rc, KELVOR_OK);
    EXPECT_EQ(p2.count, 10);
    EXPECT_EQ(p2.cursor.Finished, 1);
    EXPECT_EQ(FieldText(p2.hits[0].Tel), "03-3431-0021");
    EXPECT_EQ(SearchOnce(cond, &p2.cursor).rc, KELVOR_NONE);

    // Exactly a page: the first call says it ended the condition.
    const Paged whole = SearchOnce(DirCond("13104", 20));
    // With exactly 20 entries the page is full and Finished is already set, so a caller that looks
    // at Finished saves itself an empty second call.
    EXPECT_EQ(whole.count, 20);
    EXPECT_EQ(whole.cursor.Finished, 1);

    // The cursor of one condition is refused by another.
    EXPECT_EQ(SearchOnce(DirCond("13101", 20), &p1.cursor).rc, KELVOR_BAD_ARGUMENT);
}

TEST_F(DirSearchTest, HitRowsCarryTheEntry)
{
    const Paged p = SearchOnce(DirCond("13101", 20));
    ASSERT_EQ(p.count, 7);
    const TDirHitRec& h = p.hits[0];
    EXPECT_EQ(Text(h.Name), QStringLiteral("株式会社千代田歯科"));
    EXPECT_EQ(Text(h.Address), QStringLiteral("東京都千代田区丸の内１丁目１番地"));
    EXPECT_EQ(FieldText(h.FirstListing), "200104");
    EXPECT_EQ(FieldText(h.Category), "1115");
    // A person is recognised by phone kind 0 together with a full-width blank between the two
    // parts of the name. The search avoids relying on the row's position.
    auto person = std::find_if(p.hits.begin(), p.hits.end(), [](const TDirHitRec& r) {
        return r.PhoneKind == 0 && Text(r.Name).contains(u'　');
    });
    // Must stop the test when nothing is found, because the next lines read through the iterator.
    ASSERT_NE(person, p.hits.end());
    // For a person the hit row carries 0000 instead of a category and an empty listing month, so
    // code that shows these fields has to expect both.
    EXPECT_EQ(FieldText(person->Category), "0000");
    EXPECT_EQ(FieldText(person->FirstListing), "");
}

TEST_F(DirSearchTest, ArgumentsTheLibraryRefuses)
{
    TDirSearchCondRec cond = DirCond("13101");
    // The match kinds run from 0 to 3, so 4 is the first value outside the range.
    cond.MatchKind = 4;
    EXPECT_EQ(SearchOnce(cond).rc, KELVOR_BAD_ARGUMENT);
    cond = DirCond("13101");
    cond.NameLists = 987654; // never handed out
    EXPECT_EQ(SearchOnce(cond).rc, KELVOR_BAD_ARGUMENT);
    cond = DirCond("1x");
    EXPECT_EQ(SearchOnce(cond).rc, KELVOR_BAD_ARGUMENT);
    // The categories that work elsewhere in these tests have two or four digits; three digits name
    // neither a major nor a minor category.
    cond = DirCond("13101", 20, "123");
    EXPECT_EQ(SearchOnce(cond).rc, KELVOR_BAD_ARGUMENT);
    int32_t count = 0;
    // A null condition must be answered with a code, although the wrapper has folder fields in it
    // to normalise.
    EXPECT_EQ(DirSearchAreaCount(nullptr, &count, DirSearchInterval, nullptr), KELVOR_BAD_ARGUMENT);
    int rc = -1;
    EXPECT_EQ(OpenDirNameLists("", "", &rc), 0) << "no names, no handle";
    EXPECT_EQ(rc, 0);
}

TEST_F(DirSearchTest, MissingOrDamagedDataIsAnError)
{
    // The temporary folder has no data files yet, which gives a different code from files that are
    // there but unreadable as data.
    EXPECT_EQ(SearchOnce(DirCond("13101", 20, "", TempFolder())).rc, KELVOR_NO_DATA);
    // The data is its 14 files read one after the other.
    QByteArray bytes;
    for (const char* name : DirDataFiles) {
        QFile piece(DirFixtureFolder + QLatin1String(name));
        ASSERT_TRUE(piece.open(QIODevice::ReadOnly)) << name;
        bytes += piece.readAll();
    }
    // Removes all the files first, so that a round with fewer files does not find one left by the
    // round before. All the bytes go into the first file and the others are created empty.
    auto writeData = [this](const QByteArray& data, size_t files) {
        for (size_t k = 0; k < DirDataFileCount; ++k)
            QFile::remove(TempFolder() + QLatin1String(DirDataFiles[k]));
        for (size_t k = 0; k < files; ++k) {
            QFile out(TempFolder() + QLatin1String(DirDataFiles[k]));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(k == 0 ? data : QByteArray());
        }
    };
    writeData(bytes, DirDataFileCount);
    EXPECT_EQ(SearchOnce(DirCond("13101", 20, "", TempFolder())).count, 7) << "all in the first file";
    // The missing file would have been empty, so not a byte of data is lost. The search still
    // fails, since every file has to exist.
    writeData(bytes, DirDataFileCount - 1);
    EXPECT_EQ(SearchOnce(DirCond("13101", 20, "", TempFolder())).rc, KELVOR_NO_DATA) << "one file missing";
    for (const QByteArray& damaged :
         {bytes.left(bytes.size() - 1), bytes.left(100), QByteArray("TVKELVOR")}) {
        // One byte short, cut to 100 bytes, and eight characters alone: each has all its files, so
        // the answer is damaged data and not missing data.
        writeData(damaged, DirDataFileCount);
        EXPECT_EQ(SearchOnce(DirCond("13101", 20, "", TempFolder())).rc, KELVOR_DAMAGED);
        int rc = 0;
        Count(DirCond("13101", 20, "", TempFolder()), &rc);
        EXPECT_EQ(rc, KELVOR_DAMAGED);
    }
}

TEST_F(DirSearchTest, TheCallbackStopsACall)
{
    // Static, because the lambda must convert to a plain function pointer and so cannot capture a
    // local variable.
    static int calls = 0;
    calls = 0;
    // Zero from the callback stops the call and any other value lets it go on, so the first report
    // passes and the second one stops.
    const TSearchProgressCallback stopAtSecond = [](int32_t, int32_t) { return ++calls >= 2 ? 0 : -1; };
    // The short interval of 5 makes the second report come well before the 57 entries of the
    // prefecture are through.
    const Paged p = SearchOnce(DirCond("13", 200), nullptr, 5, stopAtSecond);
    EXPECT_EQ(p.rc, KELVOR_STOPPED);
    EXPECT_EQ(calls, 2);
    EXPECT_GT(p.count, 0) << "the rows found before the stop come back";
    EXPECT_LT(p.count, 57);
    TDirSearchCondRec cond = DirCond("13");
    int32_t count = 0;
    // Without this reset the counter would already stand at 2 and the count would stop at its
    // first report instead of its second.
    calls = 0;
    EXPECT_EQ(DirSearchAreaCount(&cond, &count, 5, stopAtSecond), KELVOR_STOPPED);
}

TEST_F(DirSearchTest, TelephoneLookups)
{
    TDirTelRequestRec request = TelRequest("03-3211-0001");
    TDirDetailRec details[DirTelBlockSize];
    int32_t count = 0;
    ASSERT_EQ(DirSearchTel(&request, details, &count), KELVOR_OK);
    ASSERT_EQ(count, 1);
    const TDirDetailRec& d = details[0];
    EXPECT_EQ(Text(d.Name), QStringLiteral("株式会社千代田歯科"));
    EXPECT_EQ(Text(d.NameKana), QStringLiteral("ﾁﾖﾀﾞｼｶ"));
    EXPECT_EQ(Text(d.Tdfkn), QStringLiteral("東京都"));
    EXPECT_EQ(Text(d.City), QStringLiteral("千代田区"));
    // The address below the city is spread over three fields, which give the full text only when
    // joined in this order.
    EXPECT_EQ(Text(d.Address3) + Text(d.Address4) + Text(d.Address5), QStringLiteral("丸の内１丁目１番地"));
    EXPECT_EQ(FieldText(d.PostalCode), "1000005");
    // The code begins with the five digits of the city and goes on with the oaza: 13101001 is the
    // area that finds three entries in the condition table.
    EXPECT_EQ(FieldText(d.AreaCode), "13101001001");
    EXPECT_EQ(d.PersonFlag, 0);
    EXPECT_EQ(d.Latitude, 9000000);

    request = TelRequest("0332110008"); // digits only; its only entry is not shown
    // A number whose only entry is not shown has its own code, apart from a number that does not
    // exist. The count goes back to 0 from the 1 of the lookup before.
    EXPECT_EQ(DirSearchTel(&request, details, &count), KELVOR_NOT_SHOWN);
    EXPECT_EQ(count, 0);
    request = TelRequest("03-9999-9999");
    EXPECT_EQ(DirSearchTel(&request, details, &count), KELVOR_NONE);

    // The single lookup takes the key of a hit and checks it against the number.
    const Paged p = SearchOnce(DirCond("13101", 20));
    // Relies on the order of the fixture data, in which the fourth entry of the city is a person;
    // PersonFlag 99 below confirms it.
    const TDirHitRec& person = p.hits[3];
    TDirDetailRec one;
    request = TelRequest(person.Tel);
    ASSERT_EQ(DirSearchTelOne(&request, &one, person.DetailKey), KELVOR_OK);
    EXPECT_EQ(one.PersonFlag, 99);
    // The request still holds the right number, so only the key is wrong. A key that does not
    // belong to the number finds nothing and is not treated as a bad argument, and neither is -1.
    EXPECT_EQ(DirSearchTelOne(&request, &one, person.DetailKey + 1), KELVOR_NONE);
    EXPECT_EQ(DirSearchTelOne(&request, &one, -1), KELVOR_NONE);
}

TEST_F(DirSearchTest, BoundOnlyEntryPointsAnswer99)
{
    // Goes to the library through the loader, because these entry points are called here by name
    // and not through a wrapper. The handle is this test's own and is freed at the end.
    LibraryLoader::Handle h = LibraryLoader::Load(DicLibraryFolder, QStringLiteral("Dlkelvor17.dll"));
    ASSERT_TRUE(h);
    using Fax = int32_t (*)(void*, void*, void*, void*, int32_t, void*);
    using CountFax = int32_t (*)(void*, void*, int32_t, void*);
    using Mask = int32_t (*)(void*, void*);
    // The casts give the parameter lists that the calls rely on. The arguments can all be null,
    // since the answer is 99 regardless.
    EXPECT_EQ(reinterpret_cast<Fax>(LibraryLoader::Symbol(h, "kelvor_search_area_fax"))(0, 0, 0, 0, 0, 0),
              99);
    EXPECT_EQ(
        reinterpret_cast<CountFax>(LibraryLoader::Symbol(h, "kelvor_search_area_count_fax"))(0, 0, 0, 0), 99);
    EXPECT_EQ(reinterpret_cast<Mask>(LibraryLoader::Symbol(h, "qem_tel_mask"))(0, 0), 99);
    LibraryLoader::Free(h);
}
