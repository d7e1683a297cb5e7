// A generated book of every kind of recipient (persons with joint names, firms with and without departments,
// firms addressed by their name alone, organisations, care-of lines, old and new addresses) writing with
// several senders of every kind, merged from "Adrs.DB" and printed to PDF at 600 dpi in the automatic set and
// in the manual set, on 郵便はがき 縦, 長形3号 横, 長形4号 縦, 洋形4号 縦 and the 12面 label sheet, without the
// customer barcode and at every size the paper offers (8, 9, 10 and 11 pt), each after the print wizard's
// weighing of the same records. Per run the CPU time (weighing and print apart), for the manual set its ratio
// to the automatic set on the same paper and size, and how often the sender's band was found kept and how
// often searched. Every layout prints a few faces before its timed run; before each run the sender
// bands, the arranged faces and the frames' renderings are forgotten, so both sets start alike.
// TOVAREL_BENCH_ROWS=n prints the first n faces (default 200), TOVAREL_BENCH_SEED=n another book,
// TOVAREL_BENCH_PAPERS=list other papers by index (such as 0-28 or 8,11,14). Run each
// benchmark in a process of its own, pinned to two cores:
// taskset -c 6,7 bench_GeneratedBookPrintBench --benchmark_filter='BM_Manual/9/0/0/'
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "layoutobjects/PaperFormat.h"
#include "platform/TableEngine.h"
#include "support/BookGenerator.h"

#include "PrintBookBench.h"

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

// 郵便はがき 縦, 長形3号 横, 長形4号 縦, 洋形4号 縦, 12面 (86.4x42.3mm) 縦.
constexpr TBenchPaper kPapers[] = {{0, false}, {7, false}, {9, false}, {15, false}, {18, true}};

// The papers TOVAREL_BENCH_PAPERS names ("0-28", "8,11,14"), each a label or card sheet as its format
// says; kPapers where it names none.
std::vector<TBenchPaper> Papers()
{
    const QString list = qEnvironmentVariable("TOVAREL_BENCH_PAPERS");
    TStandardFormats formats;
    if (list.isEmpty() || LoadLayoutFormats(LayoutFormatPath(), formats) != FormatFileState::Read)
        return {std::begin(kPapers), std::end(kPapers)};
    std::vector<TBenchPaper> papers;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        const int from = ends.front().toInt(), to = ends.back().toInt();
        for (int index = from; index <= to && index >= 0 && size_t(index) < formats.Formats.size(); ++index)
            papers.push_back({index, formats.Formats[size_t(index)].Kind == PaperLabel,
                              formats.Formats[size_t(index)].Kind == PaperCard});
    }
    return papers;
}
constexpr int kSizes[] = {0, 8, 9, 10, 11};

TPrintBookBench& TheFixture()
{
    static TPrintBookBench fixture([](const QString& folder) {
        const BookGenerator::Book book = BookGenerator::Generate(Seed(), kRecords, kSenders);
        QString error;
        if (!BookGenerator::WriteBook(book, folder, &error))
            qFatal("cannot write the book: %s", qPrintable(error));
        TMemorySenders senders;
        for (const BookGenerator::Sender& sender : book.senders)
            senders.Rows.push_back(sender.row);
        senders.Default = book.defaultSender;
        return senders;
    });
    return fixture;
}

// A few faces of the layout before its timing, so that the fonts' caches stand alike for every run.
void Run(benchmark::State& state, bool manual)
{
    TPrintBookBench& f = TheFixture();
    const TBenchPaper paper{int(state.range(0)), state.range(2) == 1, state.range(2) == 2};
    const int points = int(state.range(1));
    if (TLayoutDocument* document = f.Document(manual, paper, points))
        f.Print(*document, kWarmRows);
    f.Run(state, manual, paper, points, Rows());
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
    for (const TBenchPaper& paper : Papers())
        for (const int points : kSizes)
            for (const bool manual : {false, true})
                benchmark::RegisterBenchmark(manual ? "BM_Manual" : "BM_Automatic",
                                             manual ? BM_Manual : BM_Automatic)
                    ->Args({paper.Index, points, paper.Card ? 2 : paper.Label ? 1 : 0})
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
