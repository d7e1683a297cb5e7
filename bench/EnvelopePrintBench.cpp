// A builder's job: 200 standing 長形3号 envelopes printed to PDF through the print loop at 600 dpi, written
// down the envelope, half with the firm as sender and half with a family, the addresses holding long marks
// and dashes in their numbers and katakana buildings (their vertical forms), persons with joint names and
// companies with departments and titles, the customer barcode shown. The first job of the process (what a
// user meets after starting the program: the fonts' caches empty) and the next jobs of the same envelopes are
// timed apart, then the manual frame set; per job the time, the time per envelope and the peak RSS. Set
// TOVAREL_BENCH_OUT to a folder to keep the PDFs. Run pinned to two cores: taskset -c 0,1
// bench_EnvelopePrintBench
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/LabelPrint.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "support/MemoryRows.h"

#include "BookWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

constexpr int kEnvelopes = 200;
constexpr int kPaper = 6; // 長形3号, standing, written down

std::vector<TMemoryRow> Book()
{
    static const char16_t* const surnames[] = {u"山田", u"佐藤", u"鈴木", u"髙橋", u"渡辺", u"伊藤", u"𠮷田"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"誠"};
    static const char16_t* const corps[] = {u"株式会社セントラルデーターサービス", u"北斗精機株式会社",
                                            u"有限会社グリーンホーム", u"みなと物産株式会社"};
    static const char16_t* const depts[] = {u"営業部", u"総務部　第二課", u"システムセンター"};
    static const char16_t* const posts[] = {u"部長", u"課長", u"マネージャー"};
    static const char16_t* const buildings[] = {u"グリーンハイツ", u"セントラルタワー", u"メゾン・ルーセント",
                                                u""};
    // Numbers joined by long marks, full-width hyphens and dashes, as people type them.
    static const char16_t* const joins[] = {u"ー", u"－", u"―"};
    TBookDraw draw(20261213);
    return MemoryBook(kEnvelopes, [&](int i, TBookRow& row) {
        const bool person = i % 3 != 0;
        const QString surname = draw.Pick(surnames);
        row.Value("RecNo", i + 1);
        row.Name("NameKanji", surname + u' ' + draw.Pick(given));
        row.Value("PrivCorp", person);
        row.Value("JointPrint", true);
        if (person) {
            for (int j = 1; j <= 2; ++j) {
                row.Text(j == 1 ? "Joint1" : "Joint2", draw.Pick(given));
                row.Value(j == 1 ? "JointPrint1" : "JointPrint2", j == 1 || i % 2 == 0);
            }
        } else {
            row.Text("CorpKanji", draw.Pick(corps));
            row.Text("Dptmnt", draw.Pick(depts));
            row.Text("Post", draw.Pick(posts));
        }
        const TBenchTown& town = BenchTowns[draw.Number(0, 4)];
        const QString join = draw.Pick(joins);
        row.Town(town);
        row.Text("Adrs1", QString::fromUtf16(town.City) + QString::number(draw.Number(1, 9)) + join +
                              QString::number(draw.Number(1, 30)) + join + QString::number(draw.Number(1, 200)));
        const QString building = draw.Pick(buildings);
        if (!building.isEmpty())
            row.Text("Adrs2", building + QString::number(draw.Number(1, 12)) + u'０' +
                                  QString::number(draw.Number(1, 9)) + QStringLiteral("号室"));
        row.Value("Sender", 7 + i % 2);
    });
}

// The envelope layouts in both sets, as the new-layout command makes them, with the senders shown.
struct Fixture
{
    QTemporaryDir work;
    QString out;
    TMemoryAddressList list;
    TMemorySenders senders;
    std::unique_ptr<TPrinterInfo> printerInfo;
    std::unique_ptr<TLayoutDocument> automatic, manual;
    TPrinter* printer = nullptr;

    Fixture()
    {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = DataFolder = work.path() + u'/';
        LayoutFolder = DataFolder + QStringLiteral("Layout/");
        QDir().mkpath(LayoutFolder);
        out = qEnvironmentVariable("TOVAREL_BENCH_OUT", work.path());
        QDir().mkpath(out);
        LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        list.Rows = Book();
        senders.Rows = {FamilySenderRow(7), CompanySenderRow(8)};
        senders.Default = 7;

        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, out, true, 600));
        printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        printerInfo = std::make_unique<TPrinterInfo>(work.filePath(QStringLiteral("Layout.pi")));

        TLayoutContext context;
        context.Printer = printerInfo.get();
        context.AddressList = &list;
        context.Senders = &senders;
        for (const bool detailed : {false, true}) {
            auto document = std::make_unique<TLayoutDocument>(context);
            document->PaperIndex = kPaper;
            document->LoadPaperFormat();
            document->FitPaperBarcode();
            document->SenderDisplayMode = 0;
            document->SetIndividualLayout(false, true);
            document->NewLayout();
            if (detailed)
                document->UseManualLayout();
            if (!ShowPaperBarcode(*document, 0))
                std::fprintf(stderr, "no customer barcode on the envelope\n");
            document->RefreshData();
            (detailed ? manual : automatic) = std::move(document);
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Prints every envelope of the book in one set, once.
void PrintJob(benchmark::State& state, bool detailed)
{
    Fixture& f = TheFixture();
    TLayoutDocument& document = detailed ? *f.manual : *f.automatic;
    TPrintSettings settings;
    for (const TMemoryRow& row : f.list.Rows)
        settings.RecNos.push_back(row.RecNo());
    document.SetPrintArea();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const TPrintResult result =
            RunPrintJob(*MakePrintClient(document), *f.printer, settings, QStringLiteral("封筒"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok)
            state.SkipWithError(result.Error.toStdString().c_str());
        state.counters["pages"] = result.Pages;
        state.counters["ms_per_envelope"] = seconds * 1000.0 / kEnvelopes;
        state.counters["peak_rss_MB"] = PeakRssMb();
    }
}

// Registered in this order: the first job meets the fonts' caches empty; the manual set's jobs follow the
// automatic set's (run it alone, --benchmark_filter=Manual, for its first job).
void BM_FirstJob(benchmark::State& state)
{
    PrintJob(state, false);
}
BENCHMARK(BM_FirstJob)->Iterations(1)->Unit(benchmark::kSecond);
void BM_NextJob(benchmark::State& state)
{
    PrintJob(state, false);
}
BENCHMARK(BM_NextJob)->Iterations(1)->Repetitions(2)->Unit(benchmark::kSecond);
void BM_ManualSetJob(benchmark::State& state)
{
    PrintJob(state, true);
}
BENCHMARK(BM_ManualSetJob)->Iterations(1)->Repetitions(2)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
