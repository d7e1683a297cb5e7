// Benchmark of the directory search: synthesises N entries (1,000,000, or the first argument) and times the
// first page and the count of typical conditions through the search worker, paging, the export, a stop, the
// single-number lookup, and the memory the data's copy and the searches take; the baseline is one plain
// memmem pass over the data file.
#include "core/CategoryNames.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "platform/MessageSeam.h"
#include "search/DicWrapper.h"
#include "search/DirExportLine.h"
#include "search/Dlkelvor17.h"
#include "search/SchCtgryThred.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

const QString ProgramDir = QStringLiteral(TOVAREL_PROGRAM_DIR);

class Owner : public ISearchOwner
{
public:
    void SearchDone(TDirSearchWorker&) override { done(); }
    void ExportDone(TDirSearchWorker&) override { done(); }
    void CountDone(TDirSearchWorker&) override { done(); }

    // Milliseconds from the start to the report; with stopAfterMs the stop is asked that much after the
    // start.
    double run(TDirSearchWorker& w, double stopAfterMs = -1)
    {
        reported = false;
        w.PrepareJob();
        QEventLoop loop;
        m_loop = &loop;
        QElapsedTimer t;
        t.start();
        w.Start();
        if (stopAfterMs >= 0) {
            while (!reported && t.nsecsElapsed() < qint64(stopAfterMs * 1e6))
                QCoreApplication::processEvents();
            const qint64 asked = t.nsecsElapsed();
            w.RequestStop();
            if (!reported)
                loop.exec();
            m_loop = nullptr;
            return double(t.nsecsElapsed() - asked) / 1e6;
        }
        if (!reported)
            loop.exec();
        m_loop = nullptr;
        return double(t.nsecsElapsed()) / 1e6;
    }

private:
    void done()
    {
        reported = true;
        if (m_loop)
            m_loop->quit();
    }
    bool reported = false;
    QEventLoop* m_loop = nullptr;
};

TDirSearchCondRec Cond(const QString& folder, const char* area, const char* category = "", int kinds = 15)
{
    TDirSearchCondRec c;
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.Category, category, sizeof c.Category - 1);
    std::strncpy(c.AreaCode, area, sizeof c.AreaCode - 1);
    c.Fixed1 = c.Fixed2 = 1;
    c.PhoneKinds = kinds;
    c.MatchKind = 1;
    c.PageSize = 20;
    SetDirFolderField(c.DataFolder, folder);
    SetDirFolderField(c.DicFolder, ProgramDir + QStringLiteral("Dic/"));
    return c;
}

long StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

struct Case
{
    const char* name;
    QList<TDirSearchCondRec> conds;
    const char* include;
    int matchKind;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long entries = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/Quenrid215/");
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(
        ProgramDir + QStringLiteral("../tools/make_directory_data"),
        {QStringLiteral("generate"), QString::number(entries), QStringLiteral("7"),
         ProgramDir + QStringLiteral("Dic"),
         QStringLiteral(TOVAREL_SOURCE_DIR "outside/DlName99a/data/names.tsv"),
         QStringLiteral(TOVAREL_SOURCE_DIR "outside/Dlkelvor17/data/tradewords.tsv"), folder});
    if (rc != 0) {
        std::fprintf(stderr, "cannot synthesise the directory data\n");
        return 1;
    }
    QByteArray bytes;
    for (const char* name : DirDataFiles) {
        QFile piece(folder + QLatin1String(name));
        piece.open(QIODevice::ReadOnly);
        bytes += piece.readAll();
    }
    std::printf("%ld entries synthesised in %.1f s, %.1f MB\n", entries, t.elapsed() / 1000.0,
                bytes.size() / 1e6);

    // Baseline: one memmem pass over the normalised names for a text they do not hold (header: magic,
    // version, entries, names size; entries of 58 bytes and entries + 1 name offsets come before the names).
    quint32 count = 0, namesSize = 0;
    std::memcpy(&count, bytes.constData() + 12, 4);
    std::memcpy(&namesSize, bytes.constData() + 16, 4);
    const qsizetype namesAt = 64 + qsizetype(count) * 58 + (qsizetype(count) + 1) * 4;
    const QByteArray needle = QStringLiteral("存在しない名前").toUtf8();
    const void* found = nullptr;
    double passMs = 1e9;
    for (int round = 0; round < 3; ++round) { // the best of three: the first pass also faults the pages in
        t.start();
        found = memmem(bytes.constData() + namesAt, namesSize, needle.constData(), size_t(needle.size()));
        passMs = std::min(passMs, double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("baseline memmem pass over %.1f MB of names: %.2f ms%s\n", namesSize / 1e6, passMs,
                found ? " (found?)" : "");

    ProgramFolder = ProgramDir;
    MsgSeam::SetHandler([](const MsgSeam::Request&) { return int(MsgSeam::IdOk); });
    LoadHyphenLibrary(ProgramDir, ProgramDir + QStringLiteral("Dic/"));
    LoadCategoryNames(ProgramDir + QStringLiteral("Dic/dbctgry.dat"));
    Owner owner;
    TSearchCategoryThread worker(&owner);
    // The bench's own copy of the data goes, and the peak is counted from here on.
    const double dataMb = bytes.size() / 1e6;
    bytes = QByteArray();
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");
    const long rssBefore = StatusKb("RssAnon:");

    // The first call copies the data into memory of its own and checks it.
    worker.SetConditions({Cond(folder, "01")}, "", "");
    worker.SetMode(SearchModeCount);
    const double firstCallMs = owner.run(worker);
    const long copyKb = StatusKb("RssAnon:") - rssBefore;
    std::printf(
        "first call (copies and checks the data): %.2f ms, %.2f ms per MB; anonymous memory +%ld kB\n",
        firstCallMs, firstCallMs / dataMb, copyKb);

    const Case cases[] = {
        {"category + prefecture", {Cond(folder, "13", "1115")}, "", 1},
        {"category + 3 cities",
         {Cond(folder, "13101", "11"), Cond(folder, "13103", "11"), Cond(folder, "13104", "11")},
         "",
         1},
        {"category nationwide", {Cond(folder, "", "1302")}, "", 1},
        {"name prefix nationwide", {Cond(folder, "")}, "佐藤,", 0},
        {"name fuzzy common nationwide", {Cond(folder, "")}, "歯科,", 1},
        {"name fuzzy rare nationwide", {Cond(folder, "")}, "存在しない名前,", 1},
        {"fax only + city", {Cond(folder, "13101", "", 2)}, "", 1},
    };
    std::printf("%-30s %12s %12s %10s\n", "condition", "first page ms", "count ms", "hits");
    for (const Case& c : cases) {
        QList<TDirSearchCondRec> conds = c.conds;
        for (auto& cond : conds)
            cond.MatchKind = c.matchKind;
        worker.SetConditions(conds, ToAnsi(QString::fromUtf8(c.include)), "");
        worker.SetMode(SearchModeSearch);
        worker.SetNavigation(PageMoveNew);
        const double first = owner.run(worker);
        worker.SetMode(SearchModeCount);
        const double count = owner.run(worker);
        std::printf("%-30s %12.2f %12.2f %10d\n", c.name, first, count, worker.HitTotal());
    }

    // Paging: 50 next pages, then 50 prior (from the cache: no calls).
    worker.SetConditions({Cond(folder, "13")}, "", "");
    worker.SetMode(SearchModeSearch);
    worker.SetNavigation(PageMoveNew);
    owner.run(worker);
    int calls = worker.LibraryCalls();
    double nextMs = 0, priorMs = 0;
    for (int i = 0; i < 50; ++i) {
        worker.SetNavigation(PageMoveNext);
        nextMs += owner.run(worker);
    }
    const int nextCalls = worker.LibraryCalls() - calls;
    calls = worker.LibraryCalls();
    for (int i = 0; i < 50; ++i) {
        worker.SetNavigation(PageMovePrior);
        priorMs += owner.run(worker);
    }
    std::printf("50 next: %.2f ms, %d library calls; 50 prior: %.2f ms, %d library calls\n", nextMs,
                nextCalls, priorMs, worker.LibraryCalls() - calls);

    // Export of a prefecture with every item (a detail lookup per line).
    const QString out = temp.path() + QStringLiteral("/export.csv");
    worker.SetConditions({Cond(folder, "13")}, "", "");
    worker.SetMode(SearchModeExport);
    worker.SetNavigation(PageMoveNew);
    worker.SetExportFile(false, out, true);
    worker.SetExportItems(DefaultDirExportItems());
    const double exportMs = owner.run(worker);
    worker.CloseExportFile();
    std::printf("export: %d lines in %.1f ms, %.0f lines/s\n", worker.LinesWritten(), exportMs,
                worker.LinesWritten() / (exportMs / 1000.0));

    // Stop: a nationwide export of the numbers stopped 20 ms after its start.
    worker.SetConditions({Cond(folder, "")}, "", "");
    worker.SetMode(SearchModeExport);
    worker.SetNavigation(PageMoveNew);
    worker.SetExportFile(false, out, true);
    worker.SetExportItems({{0, 0, true}});
    const double stopMs = owner.run(worker, 20);
    worker.CloseExportFile();
    std::printf("stop latency: %.2f ms (result %d after %d lines)\n", stopMs, worker.Result(),
                worker.LinesWritten());

    // Single-number lookups of hits spread over the data, on this thread.
    worker.SetConditions({Cond(folder, "", "", 15)}, "", "");
    worker.SetMode(SearchModeSearch);
    worker.SetNavigation(PageMoveNew);
    std::vector<double> lookups;
    std::vector<TDirHitRec> hits;
    for (int page = 0; page < 50; ++page) {
        owner.run(worker);
        for (int i = 0; i < worker.HitTotal(); ++i)
            hits.push_back(worker.GetHit(i));
        worker.SetNavigation(PageMoveNext);
    }
    const TDirSearchCondRec folders = Cond(folder, "");
    for (int round = 0; round < 10; ++round)
        for (const TDirHitRec& h : hits) {
            TDirDetailRec d;
            QElapsedTimer l;
            l.start();
            ReadDirHitDetail(folders, FieldText(h.Tel), h.DetailKey, d);
            lookups.push_back(double(l.nsecsElapsed()) / 1000.0);
        }
    std::sort(lookups.begin(), lookups.end());
    std::printf("lookup: %zu, p50 %.1f us, p99 %.1f us\n", lookups.size(), lookups[lookups.size() / 2],
                lookups[lookups.size() * 99 / 100]);
    std::printf(
        "anonymous memory beyond the data's copy: %ld kB; page cache %d pages; peak resident %ld kB\n",
        StatusKb("RssAnon:") - rssBefore - copyKb, worker.CachedPageCount(), StatusKb("VmHWM:"));
    FreeHyphenLibrary();
    return 0;
}
