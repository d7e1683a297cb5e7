// layoutrender printing a new postcard layout for every record of a generated "Adrs.DB" into a PDF at 1,000,
// 10,000 and 100,000 postcards: wall time, time per postcard, the tool's peak RSS and that peak's growth per
// postcard over the 1,000-postcard run, to show time growing linearly and memory staying bounded (the tool
// reads one row at a time). Some names hold 𠮷, so the PDF's text maps are completed at the end. The tables
// are made before the timing.
#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "platform/TableEngine.h"

#include "BookWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteBook(const QString& folder, int rows)
{
    static const char16_t* const surnames[] = {u"山田", u"佐藤", u"鈴木", u"高橋",
                                               u"渡辺", u"伊藤", u"中村", u"𠮷田"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"誠"};
    TBookDraw draw(20261212);
    WriteAdrsBook(folder + QStringLiteral("Adrs.DB"), rows, [&](int, TBookRow& row) {
        const TBenchTown& town = BenchTowns[draw.Number(0, 4)];
        row.Name("NameKanji", QString::fromUtf16(surnames[draw.Number(0, 7)]) + u' ' +
                                  QString::fromUtf16(given[draw.Number(0, 6)]));
        row.Value("PrivCorp", true);
        row.Value("JointPrint", true);
        row.Town(town);
        row.Text("Adrs1", QString::fromUtf16(town.City));
        row.Text("Adrs2", HouseNumber(draw));
    });
}

// Runs the program and waits for it; its exit code, and its peak RSS in MB.
int RunMeasured(const QString& program, const QStringList& args, double& peakMb)
{
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1;
    peakMb = usage.ru_maxrss / 1024.0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The peak of the smallest run, which the larger ones are set against.
double g_basePeakMb = 0;
int g_baseRows = 0;

void BM_LayoutRenderPostcards(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    TableSession::global().addPassword(TablePassword);
    WriteBook(folder, rows);
    double seconds = 0, peakMb = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int code =
            RunMeasured(QStringLiteral(TOVAREL_PROGRAM_DIR "layoutrender"),
                        {"--new", "0", "--adrs", folder + "Adrs.DB", "--pdf", folder + "out.pdf"}, peakMb);
        seconds = timer.nsecsElapsed() / 1e9;
        if (code != 0)
            state.SkipWithError("layoutrender failed");
        state.SetIterationTime(seconds);
    }
    state.counters["ms_per_postcard"] = seconds * 1000.0 / rows;
    state.counters["peak_rss_MB"] = peakMb;
    if (g_baseRows == 0 || rows < g_baseRows) {
        g_baseRows = rows;
        g_basePeakMb = peakMb;
    } else if (rows > g_baseRows) {
        state.counters["rss_growth_B_per_postcard"] =
            (peakMb - g_basePeakMb) * 1024 * 1024 / (rows - g_baseRows);
    }
}
BENCHMARK(BM_LayoutRenderPostcards)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
