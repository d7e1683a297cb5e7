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
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "designers/FloorCheck.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"
#include "support/LongCompanySender.h"

#include "BookWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <tuple>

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

struct Fixture
{
    QTemporaryDir work;
    std::unique_ptr<TBenchAddressList> list;
    TMemorySenders senders;
    std::unique_ptr<TPrinterInfo> printerInfo;
    TPrinter* printer = nullptr;
    // By set (false automatic, true manual), paper index and barcode size in points (0 none).
    std::map<std::tuple<bool, int, int>, std::unique_ptr<TLayoutDocument>> documents;
    // The automatic set's CPU seconds by paper index and barcode size.
    std::map<std::pair<int, int>, double> automaticCpu;

    Fixture()
    {
        DataRootFolder = DataFolder = work.path() + u'/';
        const QString out = qEnvironmentVariable("TOVAREL_BENCH_OUT", work.path());
        QDir().mkpath(out);
        WriteBook(work.filePath(QStringLiteral("Adrs.DB")));
        list = std::make_unique<TBenchAddressList>(work.filePath(QStringLiteral("Adrs.DB")));
        senders.Rows = {LongCompanySenderRow(1)};
        senders.Default = 1;
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, out, true, 600));
        printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        printerInfo = std::make_unique<TPrinterInfo>(work.filePath(QStringLiteral("Layout.pi")));
    }
    // Null where the paper offers no barcode of that size.
    TLayoutDocument* Document(bool manual, int paper, int barcodePoints)
    {
        std::unique_ptr<TLayoutDocument>& d = documents[{manual, paper, barcodePoints}];
        if (d)
            return d.get();
        TLayoutContext context;
        context.Printer = printerInfo.get();
        context.AddressList = list->Source.get();
        context.Senders = &senders;
        d = std::make_unique<TLayoutDocument>(context);
        d->PaperIndex = paper;
        d->LoadPaperFormat();
        d->FitPaperBarcode();
        d->SenderDisplayMode = 0;
        d->SetIndividualLayout(false, true);
        d->NewLayout();
        if (manual)
            d->UseManualLayout();
        if (barcodePoints > 0) {
            const auto size = std::find(BarcodeSizes.begin(), BarcodeSizes.end(), barcodePoints);
            if (!ShowPaperBarcode(*d, int(size - BarcodeSizes.begin()))) {
                d.reset();
                return nullptr;
            }
        }
        d->RefreshData();
        d->SetPrintArea();
        return d.get();
    }
    TDataList RecNos(int n) const { return TDataList(list->RecNos.begin(), list->RecNos.begin() + n); }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

bool PrintBook(TLayoutDocument& document, int rows, QString* error)
{
    TPrintSettings settings;
    settings.RecNos = TheFixture().RecNos(rows);
    TLayoutPrintClient client(document);
    const TPrintResult result =
        RunPrintJob(client, *TheFixture().printer, settings, QStringLiteral("宛名印刷"));
    if (!result.Ok && error)
        *error = result.Error;
    return result.Ok;
}

// Weighs the book as the print wizard does before it prints, then prints it, in one set, and reports both.
void Run(benchmark::State& state, bool manual)
{
    Fixture& f = TheFixture();
    const int paper = int(state.range(0)), points = int(state.range(1));
    TLayoutDocument* document = f.Document(manual, paper, points);
    if (!document) {
        state.SkipWithError("the paper offers no barcode of that size");
        return;
    }
    for (auto _ : state) {
        // Every run searches the bands it needs anew, from frames that keep no rendering.
        ForgetSenderBands();
        for (TDrawRect* frame : document->Stacking)
            frame->UpdateImage(true);
        QElapsedTimer timer;
        timer.start();
        const double cpuFrom = CpuSeconds();
        {
            TFloorCheck check(*document, f.RecNos(Rows()));
            while (!check.Step(std::chrono::milliseconds(30))) {
            }
        }
        const double weighed = CpuSeconds();
        QString error;
        const bool ok = PrintBook(*document, Rows(), &error);
        const double cpu = CpuSeconds() - cpuFrom;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!ok)
            state.SkipWithError(error.toStdString().c_str());
        state.counters["cpu_s"] = cpu;
        state.counters["weigh_cpu_s"] = weighed - cpuFrom;
        state.counters["print_cpu_s"] = cpu - (weighed - cpuFrom);
        state.counters["ms_per_face"] = cpu * 1000.0 / Rows();
        if (!manual)
            f.automaticCpu[{paper, points}] = cpu;
        else if (const auto a = f.automaticCpu.find({paper, points});
                 a != f.automaticCpu.end() && a->second > 0)
            state.counters["manual_to_automatic"] = cpu / a->second;
        const TSenderBandCounts bands = SenderBandCounts();
        state.counters["bands_found"] = double(bands.Found);
        state.counters["bands_searched"] = double(bands.Searched);
        state.counters["peak_rss_MB"] = PeakRssMb();
    }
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
                    if (TLayoutDocument* document = TheFixture().Document(manual, paper, points))
                        PrintBook(*document, kWarmRows, nullptr);
        Register();
    });
}
