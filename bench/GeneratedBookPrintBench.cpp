// A generated book of every kind of recipient (persons with joint names, firms with and without departments,
// firms addressed by their name alone, organisations, care-of lines, old and new addresses) writing with
// several senders of every kind, merged from "Adrs.DB" and printed to PDF at 600 dpi in the automatic set and
// in the manual set, on 郵便はがき 縦, 長形3号 横, 長形4号 縦, 洋形4号 縦 and the 12面 label sheet, without the
// customer barcode and at every size the paper offers (8, 9, 10 and 11 pt), each after the print wizard's
// weighing of the same records. Per run the CPU time (weighing and print apart), for the manual set its ratio
// to the automatic set on the same paper and size, and how often the sender's band was found kept and how
// often searched. Every layout prints a few faces before its timed run; before each run the sender
// bands, the arranged faces and the frames' renderings are forgotten, so both sets start alike.
// TOVAREL_BENCH_ROWS=n prints the first n faces (default 200), TOVAREL_BENCH_SEED=n another book. Run each
// benchmark in a process of its own, pinned to two cores:
// taskset -c 6,7 bench_GeneratedBookPrintBench --benchmark_filter='BM_Manual/9/0/0/'
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"
#include "support/BookGenerator.h"

#include "BookWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <tuple>

namespace {

constexpr int kRecords = 1000;
constexpr int kSenders = 5;
constexpr int kWarmRows = 10;

int Rows()
{
    const int rows = qEnvironmentVariableIntValue("TOVAREL_BENCH_ROWS");
    return rows > 0 && rows <= kRecords ? rows : 200;
}

quint32 Seed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TOVAREL_BENCH_SEED").toUInt(&ok);
    return ok ? seed : 20261215u;
}

// Paper index and whether it is a label sheet.
struct TBenchPaper
{
    int Index;
    bool Label;
};
// 郵便はがき 縦, 長形3号 横, 長形4号 縦, 洋形4号 縦, 12面 (86.4x42.3mm) 縦.
constexpr TBenchPaper kPapers[] = {{0, false}, {7, false}, {9, false}, {15, false}, {18, true}};
constexpr int kSizes[] = {0, 8, 9, 10, 11};

struct Fixture
{
    QTemporaryDir work;
    std::unique_ptr<TBenchAddressList> list;
    TMemorySenders senders;
    std::unique_ptr<TPrinterInfo> printerInfo;
    TPrinter* printer = nullptr;
    // By set (false automatic, true manual), paper index and barcode size in points (0 none).
    std::map<std::tuple<bool, int, int>, std::unique_ptr<TLayoutDocument>> documents;

    Fixture()
    {
        DataRootFolder = DataFolder = work.path() + u'/';
        const QString out = qEnvironmentVariable("TOVAREL_BENCH_OUT", work.path());
        QDir().mkpath(out);
        const BookGenerator::Book book = BookGenerator::Generate(Seed(), kRecords, kSenders);
        QString error;
        if (!BookGenerator::WriteBook(book, work.path(), &error))
            qFatal("cannot write the book: %s", qPrintable(error));
        list = std::make_unique<TBenchAddressList>(work.filePath(QStringLiteral("Adrs.DB")));
        for (const BookGenerator::Sender& sender : book.senders)
            senders.Rows.push_back(sender.row);
        senders.Default = book.defaultSender;
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, out, true, 600));
        printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        printerInfo = std::make_unique<TPrinterInfo>(work.filePath(QStringLiteral("Layout.pi")));
    }
    // Null where the paper offers no barcode of that size.
    TLayoutDocument* Document(bool manual, const TBenchPaper& paper, int barcodePoints)
    {
        std::unique_ptr<TLayoutDocument>& d = documents[{manual, paper.Index, barcodePoints}];
        if (d)
            return d.get();
        TLayoutContext context;
        context.Printer = printerInfo.get();
        context.AddressList = list->Source.get();
        context.Senders = &senders;
        if (paper.Label) {
            d = NewLabelDocument(context, LabelModeLabel, paper.Index, 1);
        } else {
            d = std::make_unique<TLayoutDocument>(context);
            d->PaperIndex = paper.Index;
            d->LoadPaperFormat();
            d->FitPaperBarcode();
            d->SenderDisplayMode = 0;
            d->SetIndividualLayout(false, true);
            d->NewLayout();
        }
        if (manual)
            d->UseManualLayout();
        if (barcodePoints > 0) {
            const auto size = std::find(BarcodeSizes.begin(), BarcodeSizes.end(), barcodePoints);
            if (PaperBarcodeOffer(*d, int(size - BarcodeSizes.begin())) != TBarcodeOffer::Offered ||
                !ShowPaperBarcode(*d, int(size - BarcodeSizes.begin()))) {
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
    const std::unique_ptr<TPrintClient> client = MakePrintClient(document);
    const TPrintResult result =
        RunPrintJob(*client, *TheFixture().printer, settings, QStringLiteral("宛名印刷"));
    if (!result.Ok && error)
        *error = result.Error;
    return result.Ok;
}

// The automatic set's CPU seconds by paper index and barcode size, for the manual run that follows it.
std::map<std::pair<int, int>, double>& AutomaticCpu()
{
    static std::map<std::pair<int, int>, double> cpu;
    return cpu;
}

// Weighs the book as the print wizard does before it prints, then prints it, in one set, and reports both.
void Run(benchmark::State& state, bool manual)
{
    Fixture& f = TheFixture();
    const TBenchPaper paper{int(state.range(0)), state.range(2) != 0};
    const int points = int(state.range(1));
    TLayoutDocument* document = f.Document(manual, paper, points);
    if (!document) {
        state.SkipWithError("the paper offers no barcode of that size");
        return;
    }
    // A few faces of this layout before the timing, so that the fonts' caches stand alike for every run.
    PrintBook(*document, kWarmRows, nullptr);
    for (auto _ : state) {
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
        if (!manual)
            AutomaticCpu()[{paper.Index, points}] = cpu;
        else if (const auto a = AutomaticCpu().find({paper.Index, points});
                 a != AutomaticCpu().end() && a->second > 0)
            state.counters["manual_to_automatic"] = cpu / a->second;
        const TSenderBandCounts bands = SenderBandCounts();
        state.counters["bands_found"] = double(bands.Found);
        state.counters["bands_searched"] = double(bands.Searched);
        state.counters["peak_rss_MB"] = PeakRssMb();
    }
}

void BM_Automatic(benchmark::State& state)
{
    Run(state, false);
}
void BM_Manual(benchmark::State& state)
{
    Run(state, true);
}

// Each manual run follows the automatic run it is compared with.
void Register()
{
    for (const TBenchPaper& paper : kPapers)
        for (const int points : kSizes)
            for (const bool manual : {false, true})
                benchmark::RegisterBenchmark(manual ? "BM_Manual" : "BM_Automatic",
                                             manual ? BM_Manual : BM_Automatic)
                    ->Args({paper.Index, points, paper.Label ? 1 : 0})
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
        TheFixture();
        Register();
    });
}
