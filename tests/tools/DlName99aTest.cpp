// Tests of the name dictionary library DlName99a.dll and of the tool that builds its dictionary.
#include "DlName99a.h"
#include "platform/Cp932.h"
#include "platform/LibraryLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Every lookup takes its dictionary folder as an argument, so the tests choose between this
// fixture, a temporary folder and the installed dictionary. The trailing slash matters, because
// file names are appended to it directly. The exact counts expected below hold for this folder
// only.
const QString FixtureFolder = QStringLiteral(TOVAREL_TEST_DATA_DIR "NameDic/");

// Loads the library at run time and owns its handle; the four function pointers may be called only
// while this object lives, since the destructor frees the library.
struct NameDicApi
{
    LibraryLoader::Handle handle = nullptr;
    TDLNMCount seiCount = nullptr, meiCount = nullptr;
    TDLNMList seiList = nullptr, meiList = nullptr;

    NameDicApi()
    {
        // Nothing is checked here. A failed load or a missing export shows up as a null pointer in
        // SetUp.
        handle = LibraryLoader::Load(QStringLiteral(TOVAREL_PROGRAM_DIR), QStringLiteral("DlName99a.dll"));
        seiCount = reinterpret_cast<TDLNMCount>(LibraryLoader::Symbol(handle, DLNMSeiCountName));
        meiCount = reinterpret_cast<TDLNMCount>(LibraryLoader::Symbol(handle, DLNMMeiCountName));
        seiList = reinterpret_cast<TDLNMList>(LibraryLoader::Symbol(handle, DLNMSeiListName));
        meiList = reinterpret_cast<TDLNMList>(LibraryLoader::Symbol(handle, DLNMMeiListName));
    }
    ~NameDicApi() { LibraryLoader::Free(handle); }
};

// Turns a UTF-8 literal into the CP932 bytes the library reads. Half-width kana take one byte each
// there, so ｻﾄｳ becomes the three bytes BB C4 B3.
QByteArray sj(const char* utf8)
{
    return Cp932::fromUnicode(QString::fromUtf8(utf8));
}

// "reading/word" of each record, both as UTF-8, up to the first zero of each field.
QStringList describe(const std::vector<TNameCandidateRec>& recs)
{
    QStringList out;
    for (const TNameCandidateRec& r : recs) {
        // The length search is bounded by 12, so a field that lacks its zero cannot run on into
        // the next one. A record that is all zero comes out as "/".
        char reading[12], word[12];
        std::memcpy(reading, r.Reading, 12);
        std::memcpy(word, r.Word, 12);
        out << Cp932::toUnicode(QByteArray(reading, int(qstrnlen(reading, 12)))) + u'/' +
                   Cp932::toUnicode(QByteArray(word, int(qstrnlen(word, 12))));
    }
    return out;
}

class DlName99aTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test calls through a null
    // pointer.
    void SetUp() override { ASSERT_TRUE(api.seiCount && api.meiCount && api.seiList && api.meiList); }

    // Returns the library's code unchanged and leaves the count in *n; given picks the given
    // names, otherwise surnames are searched. The encoded folder is a temporary that lives until
    // the call has returned.
    int count(bool given, const QByteArray& reading, int32_t* n, const QString& folder = FixtureFolder)
    {
        return (given ? api.meiCount : api.seiCount)(reading.constData(), 0, n,
                                                     QFile::encodeName(folder).constData());
    }
    // The size of recs is the capacity handed to the library, so the caller sizes the vector
    // before the call.
    int list(bool given, const QByteArray& reading, std::vector<TNameCandidateRec>& recs,
             const QString& folder = FixtureFolder)
    {
        return (given ? api.meiList : api.seiList)(reading.constData(), 0, recs.data(), int32_t(recs.size()),
                                                   QFile::encodeName(folder).constData());
    }

    NameDicApi api;
};

} // namespace

TEST_F(DlName99aTest, PrefixLookupsAgainstTheFixture)
{
    struct Case
    {
        bool given;
        const char* reading;
        // 0 goes with at least one match, 8 with none.
        int rc;
        int count;
        const char* first; // first candidate, "" when none
        const char* last;
    };
    // Matching is by leading bytes: the 14 surnames under ｻﾄ include the 7 of ｻﾄｳ and the 5 of
    // ｻﾄﾀﾞ, which leaves 2 for other readings such as ｻﾄﾐ.
    const Case cases[] = {
        {false, "ｻﾄｳ", 0, 7, "ｻﾄｳ/佐藤", "ｻﾄｳ/砂東"},
        {false, "ｻﾄ", 0, 14, "ｻﾄｳ/佐藤", "ｻﾄﾐ/里美"},
        {false, "ｻﾄﾀ", 0, 5, "ｻﾄﾀﾞ/里田", "ｻﾄﾀﾞ/智田"}, // the voiced mark is a byte of its own
        {false, "ｻﾄﾀﾞ", 0, 5, "ｻﾄﾀﾞ/里田", "ｻﾄﾀﾞ/智田"},
        {false, "ｻﾄﾅ", 8, 0, "", ""},
        {false, "ｻﾄｼ", 8, 0, "", ""}, // a given name only
        {true, "ｻﾄ", 0, 2, "ｻﾄｼ/聡", "ｻﾄｼ/智"},
        {true, "ｻﾄｳ", 8, 0, "", ""},
        {true, "ﾋﾛ", 0, 10, "ﾋﾛｺ/裕子", "ﾋﾛﾐ/裕美"},
        {false, "", 8, 0, "", ""},
        {false, "ﾖｼﾀﾞ", 0, 1, "ﾖｼﾀﾞ/吉田", "ﾖｼﾀﾞ/吉田"}, // the name without a CP932 form was left out
        {false, "ﾀﾅｶ", 0, 2, "ﾀﾅｶ/田中", "ﾀﾅｶ/田仲"},    // the repeated line once
        // The 11-byte limit of a record field: an 11-byte reading is kept and found whole, longer ones were
        // left out and a longer prefix finds nothing.
        {false, "ｷﾞｮｳｼﾞｮｳｶﾞﾜ", 0, 1, "ｷﾞｮｳｼﾞｮｳｶﾞﾜ/京城川", "ｷﾞｮｳｼﾞｮｳｶﾞﾜ/京城川"},
        {false, "ｷﾞｮｳｼﾞｮｳｶﾞﾜｱ", 8, 0, "", ""},
        {false, "ﾋｶﾞｼ", 8, 0, "", ""},
        {false, "ｶﾃﾞﾉ", 0, 1, "ｶﾃﾞﾉｺｳｼﾞ/勘解由小路", "ｶﾃﾞﾉｺｳｼﾞ/勘解由小路"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.reading).toStdString() + (c.given ? " given" : " surname"));
        // No case expects -1, so a call that leaves the count unwritten fails, also when nothing
        // matches.
        int32_t n = -1;
        EXPECT_EQ(count(c.given, sj(c.reading), &n), c.rc);
        EXPECT_EQ(n, c.count);
        // At least one record, so that a search without matches still passes a real buffer and
        // must answer 8 rather than object to its arguments.
        std::vector<TNameCandidateRec> recs(std::max(c.count, 1));
        std::memset(recs.data(), 0, recs.size() * sizeof(TNameCandidateRec));
        EXPECT_EQ(list(c.given, sj(c.reading), recs), c.rc);
        // Without matches recs still holds one blank record, which would read "/" and not the
        // empty string of the table.
        if (c.count > 0) {
            const QStringList got = describe(recs);
            EXPECT_EQ(got.first(), QString::fromUtf8(c.first));
            EXPECT_EQ(got.last(), QString::fromUtf8(c.last));
        }
        for (const TNameCandidateRec& r : recs) {
            // A record is 24 bytes, the reading in bytes 0 to 11 and the written form in 12 to 23;
            // the last byte of each is its zero, which leaves 11 for text.
            char copy[24];
            std::memcpy(copy, &r, 24);
            EXPECT_EQ(copy[11], 0) << "reading without its zero";
            EXPECT_EQ(copy[23], 0) << "written form without its zero";
        }
    }
}

TEST_F(DlName99aTest, ListFillsAtMostTheGivenCountAndLeavesTheRestZero)
{
    // The fixture has 7 matches for ｻﾄｳ; a buffer for 3 gets the first three in dictionary order,
    // and the cut is not reported as an error.
    std::vector<TNameCandidateRec> recs(3);
    std::memset(recs.data(), 0, sizeof(TNameCandidateRec) * 3);
    ASSERT_EQ(list(false, sj("ｻﾄｳ"), recs), 0);
    EXPECT_EQ(describe(recs), (QStringList{"ｻﾄｳ/佐藤", "ｻﾄｳ/佐東", "ｻﾄｳ/左藤"}));

    std::vector<TNameCandidateRec> more(4);
    std::memset(more.data(), 0, sizeof(TNameCandidateRec) * 4);
    ASSERT_EQ(list(false, sj("ﾀﾅｶ"), more), 0);
    EXPECT_EQ(describe(more), (QStringList{"ﾀﾅｶ/田中", "ﾀﾅｶ/田仲", "/", "/"}));
}

TEST_F(DlName99aTest, BadArgumentsAndMissingOrDamagedDictionaries)
{
    const QByteArray folder = QFile::encodeName(FixtureFolder);
    int32_t n = 5;
    TNameCandidateRec rec;
    // Each of these six calls spoils a single argument, so the code returned can only be due to
    // that one.
    EXPECT_EQ(api.seiCount(nullptr, 0, &n, folder.constData()), DLNM_BAD_ARGUMENT);
    EXPECT_EQ(api.seiCount(sj("ｻﾄｳ").constData(), 1, &n, folder.constData()), DLNM_BAD_ARGUMENT);
    EXPECT_EQ(api.seiCount(sj("ｻﾄｳ").constData(), 0, nullptr, folder.constData()), DLNM_BAD_ARGUMENT);
    EXPECT_EQ(api.seiCount(sj("ｻﾄｳ").constData(), 0, &n, nullptr), DLNM_BAD_ARGUMENT);
    EXPECT_EQ(api.meiList(sj("ﾋﾛｼ").constData(), 0, &rec, -1, folder.constData()), DLNM_BAD_ARGUMENT);
    EXPECT_EQ(api.meiList(sj("ﾋﾛｼ").constData(), 0, nullptr, 1, folder.constData()), DLNM_BAD_ARGUMENT);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set to a value other than zero again, so that the 0 expected below must have been written by
    // the failing call.
    n = 5;
    EXPECT_EQ(count(false, sj("ｻﾄｳ"), &n, dir.path()), DLNM_NO_DICTIONARY);
    EXPECT_EQ(n, 0);

    const QByteArray good = sj("ｻﾄｳ\t佐藤\n");
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Each entry breaks one rule of the file format. In the unsorted one the ｻﾄｳ line itself is
    // well formed, yet the lookup must refuse the file. The six kanji of the long written form
    // take 12 bytes, one too many. The zero byte entry needs its explicit length of 8, or the
    // array would end after the tab.
    const Case damaged[] = {
        {"unsorted", sj("ｽｽﾞｷ\t鈴木\nｻﾄｳ\t佐藤\n")},
        {"reading of 12 bytes", sj("ｷﾞｮｳｼﾞｮｳｶﾞﾜｱ\t京城川\n")},
        {"written form of 12 bytes", sj("ｻﾄｳ\t東三条西洞院\n")},
        {"no written form", sj("ｻﾄｳ\n")},
        {"last line unterminated", sj("ｻﾄｳ\t佐藤")},
        {"zero byte", QByteArray("\xbb\xc4\xb3\t\x00\x8d\xb2\n", 8)},
    };
    const QString path = dir.filePath(QLatin1String(NameDicSeiFile));
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing flushes the buffered bytes, so the library reads the complete file.
        f.close();
        EXPECT_EQ(count(false, sj("ｻﾄｳ"), &n, dir.path()), DLNM_BAD_DICTIONARY);
        // Mended in place: the next call sees the new file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(good);
        f.close();
        EXPECT_EQ(count(false, sj("ｻﾄｳ"), &n, dir.path()), 0);
        EXPECT_EQ(n, 1);
    }
}

TEST_F(DlName99aTest, ConcurrentLookupsAgreeAndTheBuiltDictionaryIsInstalled)
{
    const QString installed = QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/");
    int32_t sato = 0, hiroshi = 0;
    ASSERT_EQ(count(false, sj("ｻﾄｳ"), &sato, installed), 0);
    ASSERT_EQ(count(true, sj("ﾋﾛｼ"), &hiroshi, installed), 0);
    // Room for one record is enough, because only the leading candidate of the installed
    // dictionary is fixed here; its totals are merely required not to be zero.
    std::vector<TNameCandidateRec> first(1);
    std::memset(first.data(), 0, sizeof(TNameCandidateRec));
    ASSERT_EQ(list(false, sj("ｻﾄｳ"), first, installed), 0);
    EXPECT_EQ(describe(first).value(0), QStringLiteral("ｻﾄｳ/佐藤"));

    // The threads only count disagreements; the one assertion follows after they have been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it while the threads run. The rest is
        // captured by reference and outlives them, thanks to the joins below.
        threads.emplace_back([&, t] {
            // Even threads read the fixture and odd ones the installed dictionary, so lookups in
            // two folders overlap, four threads on each.
            const QByteArray folder = QFile::encodeName(t % 2 ? installed : FixtureFolder);
            const QByteArray sato = sj("ｻﾄｳ"), hiro = sj("ﾋﾛｼ");
            const int32_t wantSato = t % 2 ? 0 : 7, wantHiro = t % 2 ? 0 : 7;
            for (int i = 0; i < 300; ++i) {
                // Reset on each pass, so a lookup that fails without writing counts as a mismatch
                // instead of repeating the previous result.
                int32_t a = 0, b = 0;
                api.seiCount(sato.constData(), 0, &a, folder.constData());
                api.meiCount(hiro.constData(), 0, &b, folder.constData());
                if (t % 2 == 0 && (a != wantSato || b != wantHiro))
                    ++mismatches;
                if (t % 2 == 1 && (a == 0 || b == 0))
                    ++mismatches;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(MakeNameDictionaryTest, RebuildsTheFixtureByteForByteAndRefusesMalformedLists)
{
    const QString tool = QStringLiteral(TOVAREL_PROGRAM_DIR "../tools/make_name_dictionary");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.start(tool, {FixtureFolder + QStringLiteral("names.tsv"), dir.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains(
        "left out: 2 longer than 11 bytes, 1 without a CP932 form, 1 repeated"));
    for (const char* file : {NameDicSeiFile, NameDicMeiFile}) {
        SCOPED_TRACE(file);
        QFile built(dir.filePath(QLatin1String(file))), fixture(FixtureFolder + QLatin1String(file));
        // Opened without text mode, so line endings are compared as they are.
        ASSERT_TRUE(built.open(QIODevice::ReadOnly) && fixture.open(QIODevice::ReadOnly));
        EXPECT_EQ(built.readAll(), fixture.readAll());
    }

    struct Case
    {
        const char* line;
        const char* message;
    };
    // In turn: a field is missing, the kind is unknown, the reading is not kana.
    const Case bad[] = {
        {"sei\tサトウ\n", ":2: expected"},
        {"sir\tサトウ\t佐藤\n", ":2: expected"},
        {"sei\t佐藤\t佐藤\n", ":2: the reading"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.line);
        QFile list(dir.filePath(QStringLiteral("bad.tsv")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The comment line comes first, so the faulty line is the second and the messages must say
        // ":2:"; skipped lines count too.
        list.write(QByteArray("# comment\n") + QByteArray(c.line));
        list.close();
        p.start(tool, {list.fileName(), dir.filePath(QStringLiteral("out"))});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardError().contains(c.message));
        // A refused list must leave no surname dictionary behind. The three cases share this
        // output folder, so a file written by one would fail the later ones as well.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/NmSei.dic"))));
    }
}
