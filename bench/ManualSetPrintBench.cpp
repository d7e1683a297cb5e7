// 1,000 address faces from a company with a long name, department and title, a four-line address and four
// contacts, merged from a generated "Adrs.DB" and printed to PDF at 600 dpi in the automatic set and in the
// manual set, on 郵便はがき 縦, 長形4号 縦 and 洋形4号 縦, without the customer barcode and at every size (8,
// 9, 10 and 11 pt), each after the print wizard's weighing of the same records, as the wizard does. Per run
// the CPU time (weighing and print apart), the wall time, the CPU time per face, for the manual set its ratio
// to the automatic set on the same paper and size, and how often the sender's band was found kept and how
// often searched. Every layout prints a few faces before the first timed run, so that each is timed in the
// same state of the fonts' caches; before each run the sender bands and the frames' renderings are forgotten.
// TOVAREL_BENCH_ROWS=n prints the first n faces only. Run pinned to two cores:
// taskset -c 0,1 bench_ManualSetPrintBench
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "platform/TableEngine.h"
#include "support/LongCompanySender.h"

#include "PrintBookBench.h"

namespace {

constexpr int kRows = 1000;

// The postcards a run prints: all 1,000, or fewer for a quick look (TOVAREL_BENCH_ROWS).
int Rows()
{
    const int rows = qEnvironmentVariableIntValue("TOVAREL_BENCH_ROWS");
    return rows > 0 && rows < kRows ? rows : kRows;
}
constexpr int kWarmRows = 10;

void WriteBook(const QString& path)
{
    static const char16_t* const surnames[] = {u"山田", u"佐藤", u"鈴木", u"髙橋", u"渡辺", u"伊藤", u"中村"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"誠"};
    static const char16_t* const corps[] = {u"株式会社東都商事", u"北斗精機株式会社", u"青葉建設有限会社"};
    static const char16_t* const depts[] = {u"営業部", u"総務部第二課", u"開発本部"};
    static const char16_t* const buildings[] = {u"見本ビルディング", u"第二見本ハイツ", u""};
    TBookDraw draw(20261214);
    WriteAdrsBook(path, kRows, [&](int i, TBookRow& row) {
        const bool person = i % 3 != 0;
        const QString surname = draw.Pick(surnames);
        row.Name("NameKanji", surname + u' ' + draw.Pick(given));
        row.Value("PrivCorp", person);
        row.Value("JointPrint", true);
        if (person && i % 2 == 0) {
            row.Text("Joint1", draw.Pick(given));
            row.Value("JointPrint1", true);
        }
        if (!person) {
            row.Text("CorpKanji", draw.Pick(corps));
            row.Text("Dptmnt", draw.Pick(depts));
        }
        const TBenchTown& town = BenchTowns[draw.Number(0, 4)];
        row.Town(town);
        row.Text("Adrs1", QString::fromUtf16(town.City) + HouseNumber(draw));
        const QString building = draw.Pick(buildings);
        if (!building.isEmpty())
            row.Text("Adrs2", building + QString::number(draw.Number(1, 30)) + QStringLiteral("階"));
        row.Value("Sender", 1);
    });
}

TPrintBookBench& TheFixture()
{
    static TPrintBookBench fixture([](const QString& folder) {
        WriteBook(folder + QStringLiteral("/Adrs.DB"));
        TMemorySenders senders;
        senders.Rows = {LongCompanySenderRow(1)};
        senders.Default = 1;
        return senders;
    });
    return fixture;
}

void Run(benchmark::State& state, bool manual)
{
    TheFixture().Run(state, manual, {int(state.range(0))}, int(state.range(1)), Rows());
}

// Registered in this order: each manual run follows the automatic run it is compared with.
void BM_Automatic(benchmark::State& state)
{
    Run(state, false);
}
void BM_Manual(benchmark::State& state)
{
    Run(state, true);
}

// 郵便はがき 縦, 長形4号 縦, 洋形4号 縦.
constexpr int kPapers[] = {0, 9, 15};
constexpr int kSizes[] = {0, 8, 9, 10, 11};

void Register()
{
    for (const int paper : kPapers)
        for (const int points : kSizes)
            for (const bool manual : {false, true})
                benchmark::RegisterBenchmark(manual ? "BM_Manual" : "BM_Automatic",
                                             manual ? BM_Manual : BM_Automatic)
                    ->Args({paper, points})
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        LoadBarcodeLibrary(ProgramFolder);
        InstallFontSubstitutions();
        TableSession::global().addPassword(TablePassword);
        // A few faces in every layout before any timing: the fonts' caches then stand alike for all.
        for (const bool manual : {false, true})
            for (const int paper : kPapers)
                for (const int points : kSizes)
                    if (TLayoutDocument* document = TheFixture().Document(manual, {paper}, points))
                        TheFixture().Print(*document, kWarmRows);
        Register();
    });
}
