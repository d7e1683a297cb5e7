// The print wizard's weighing of every record for a text below its readable size, over a generated "Adrs.DB"
// of 10,000 and 100,000 records read through the table as the address window reads them: 長形4号 横 in the
// manual set, the book's organisations, families and persons all readable, so every record is weighed. The
// first run of the process (what a user meets: the fonts' caches empty) and a later run of the same book are
// timed apart; per run the time, the time per record and the peak RSS. The books are made before the timing.
// Run pinned to two cores: taskset -c 0,1 bench_FloorCheckBench
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "designers/DesignerData.h"
#include "designers/FloorCheck.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"
#include "support/MemoryRows.h"

#include "BookWriter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int LyingNaga4 = 11; // 長形4号 横

void WriteBook(const QString& path, int rows)
{
    static const char16_t* const surnames[] = {u"山田", u"佐藤", u"鈴木", u"髙橋", u"渡辺", u"伊藤", u"中村"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"誠"};
    static const char16_t* const corps[] = {u"株式会社セントラルデーターサービス", u"北斗精機株式会社",
                                            u"有限会社グリーンホーム", u"みなと物産株式会社"};
    static const char16_t* const depts[] = {u"営業部", u"総務部　第二課", u"システムセンター"};
    TBookDraw draw(20261213);
    WriteAdrsBook(path, rows, [&](int i, TBookRow& row) {
        const bool person = i % 3 != 0;
        row.Name("NameKanji", person || i % 2 ? draw.Pick(surnames) + u' ' + draw.Pick(given) : QString());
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
        row.Value("Sender", 7);
    });
}

// One book in its table, with the layout over it.
struct Book
{
    QTemporaryDir dir;
    std::unique_ptr<TBenchAddressList> list;
    TMemorySenders senders;
    std::unique_ptr<TPrinterInfo> printerInfo;
    std::unique_ptr<TLayoutDocument> document;

    explicit Book(int rows)
    {
        const QString path = dir.filePath(QStringLiteral("Adrs.DB"));
        WriteBook(path, rows);
        list = std::make_unique<TBenchAddressList>(path);
        senders.Rows = {FamilySenderRow(7)};
        senders.Default = 7;
        printerInfo = std::make_unique<TPrinterInfo>(dir.filePath(QStringLiteral("Layout.pi")));
        TLayoutContext context;
        context.Printer = printerInfo.get();
        context.AddressList = list->Source.get();
        context.Senders = &senders;
        document = std::make_unique<TLayoutDocument>(context);
        document->PaperIndex = LyingNaga4;
        document->LoadPaperFormat();
        document->FitPaperBarcode();
        document->SenderDisplayMode = 0;
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        document->UseManualLayout();
        document->RefreshData();
    }
    const std::vector<qint32>& RecNos() const { return list->RecNos; }
};

Book& TheBook(int rows)
{
    static std::map<int, std::unique_ptr<Book>> books;
    std::unique_ptr<Book>& book = books[rows];
    if (!book)
        book = std::make_unique<Book>(rows);
    return *book;
}

// Weighs the whole book in the wizard's steps.
void Weigh(benchmark::State& state)
{
    Book& book = TheBook(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TFloorCheck check(*book.document, book.RecNos());
        int steps = 0;
        while (!check.Step(std::chrono::milliseconds(30)))
            ++steps;
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (check.Found() || check.Done() != book.RecNos().size())
            state.SkipWithError("a record was found too small: not every record was weighed");
        state.counters["ms_per_record"] = seconds * 1000.0 / double(book.RecNos().size());
        state.counters["steps"] = steps + 1;
        state.counters["peak_rss_MB"] = PeakRssMb();
    }
}

// Registered in this order: the first run meets the fonts' caches empty.
void BM_FirstRun(benchmark::State& state)
{
    Weigh(state);
}
BENCHMARK(BM_FirstRun)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
void BM_LaterRun(benchmark::State& state)
{
    Weigh(state);
}
BENCHMARK(BM_LaterRun)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    return RunGuiBenchmarks(argc, argv, [&] {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = DataFolder = data.path() + u'/';
        LayoutFolder = DataFolder + QStringLiteral("Layout/");
        LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        InstallFontSubstitutions();
        TableSession::global().addPassword(TablePassword);
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("Recorder"), 600, 600));
        TPrinterList::Instance().SetPrinters(std::move(printers));
    });
}
