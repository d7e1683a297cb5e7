// Tests of the search worker threads over the fixture data: paging and its cache, stops, counts, exports.
#include "search/DirSearchFixture.h"

#include "search/DirExportLine.h"
#include "search/SchCtgryThred.h"
#include "search/SchThred.h"

#include "platform/FileSync.h"
#include "support/TestFiles.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Records the end of each job. A stop can be asked before the job starts (the first call is stopped) or
// when the n-th page of the job came in (the call after it is stopped).
class Owner : public ISearchOwner
{
public:
    // The three reports differ only in the mode they record, so a test can tell from reported
    // which kind of job ended.
    void SearchDone(TDirSearchWorker& w) override { done(w, SearchModeSearch); }
    void ExportDone(TDirSearchWorker& w) override { done(w, SearchModeExport); }
    void CountDone(TDirSearchWorker& w) override { done(w, SearchModeCount); }
    void SearchProgress(int kind, int) override
    {
        // Pages are counted only while a positive limit is set, because the conditions are
        // evaluated from left to right. The comparison is for equality, so the stop is requested
        // once per run, at the n-th page and not at later ones.
        if (kind == 1 && stopAfterPages > 0 && ++pages == stopAfterPages && worker)
            worker->RequestStop();
    }

    // Arms the job, starts it and runs the event loop until its report came.
    void run(TDirSearchWorker& w)
    {
        // The worker is stored before Start because SearchProgress needs it to request the stop.
        worker = &w;
        pages = 0;
        reported = -1;
        w.PrepareJob();
        // Requested between PrepareJob and Start, so the job begins with the stop already pending.
        if (stopAfterPages == 0)
            w.RequestStop();
        QEventLoop loop;
        m_loop = &loop;
        // Keeps a lost report from hanging the test: after 60 seconds it fails and the loop ends.
        // The loop is the timer's context object, so the timer cannot fire once run has returned.
        QTimer::singleShot(60000, &loop, [&] {
            ADD_FAILURE() << "no report";
            loop.quit();
        });
        w.Start();
        // A report may already have come during Start. Quitting a loop that is not running has no
        // effect, so entering it then would wait for the timeout.
        if (reported < 0)
            loop.exec();
        // The loop is local to run, so a later report must not find a pointer to it.
        m_loop = nullptr;
    }

    // run sets it back to -1 and takes a negative value as "no report yet", so the mode constants
    // must not be negative.
    int reported = -1; // mode of the last report
    int reports = 0;
    int stopAfterPages = -1; // -1 never
    std::atomic<int> pages{0};
    TDirSearchWorker* worker = nullptr;
    bool onOwnerThread = false;

private:
    void done(TDirSearchWorker& w, int mode)
    {
        // Compares the reporting thread with the one the worker object belongs to; true means the
        // report was not made from some other thread.
        onOwnerThread = QThread::currentThread() == w.thread();
        reported = mode;
        ++reports;
        if (m_loop)
            m_loop->quit();
    }
    // Set only inside run. A test that starts workers itself leaves it null and has to watch
    // reported instead.
    QEventLoop* m_loop = nullptr;
};

QStringList Tels(const TDirSearchWorker& w)
{
    // Reads up to HitTotal and not to the page size, so the blank rest of a short page is left
    // out.
    QStringList out;
    for (int i = 0; i < w.HitTotal(); ++i)
        out << Text(w.GetHit(i).Tel);
    return out;
}

QStringList Range(const char* prefix, int from, int to)
{
    // Both ends are included: Range("03-3431-", 1, 3) gives 03-3431-0001 to 03-3431-0003.
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::asprintf("%s%04d", prefix, i);
    return out;
}

// Makes one condition per area code, in the given order; the order decides which rows share a
// page.
QList<TDirSearchCondRec> Conds(std::initializer_list<const char*> areas, int pageSize = 20)
{
    QList<TDirSearchCondRec> out;
    for (const char* a : areas)
        out << DirCond(a, pageSize);
    return out;
}

class SearchWorkerTest : public DirSearchTest
{
protected:
    void TearDown() override
    {
        // The worker has to end before the base class takes its fixture down.
        worker.reset();
        DirSearchTest::TearDown();
    }

    TDirSearchWorker& Make(QList<TDirSearchCondRec> conds, int mode = SearchModeSearch)
    {
        // Replaces the worker of an earlier call, so a reference returned before is no longer
        // valid. Conditions, mode and navigation are all set here; tests that reuse the worker
        // change only what differs.
        worker = std::make_unique<TSearchCategoryThread>(&owner);
        worker->SetConditions(conds, "", "");
        worker->SetMode(mode);
        worker->SetNavigation(PageMoveNew);
        return *worker;
    }
    void Move(int move)
    {
        // Conditions and the owner's stop setting stay as they are, so a test resets
        // stopAfterPages itself before it goes on after a stop.
        worker->SetNavigation(move);
        owner.run(*worker);
    }

    // Declared before the worker, hence destroyed after it: the worker holds a pointer to this
    // owner.
    Owner owner;
    std::unique_ptr<TDirSearchWorker> worker;
};

} // namespace

TEST_F(SearchWorkerTest, PagesGatherRowsAcrossConditions)
{
    // 7, 0 and 30 rows: page 1 holds the 7 and the first 13 of the third area, page 2 the other 17.
    TDirSearchWorker& w = Make(Conds({"13101", "13102", "13103"}));
    owner.run(w);
    EXPECT_EQ(owner.reported, SearchModeSearch);
    EXPECT_TRUE(owner.onOwnerThread);
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(w.PageNumber(), 1);
    EXPECT_TRUE(w.FirstPage());
    EXPECT_FALSE(w.LastPage());
    const QStringList page1 = Tels(w);
    ASSERT_EQ(page1.size(), 20);
    // Positions 0 to 6 are the rows of 13101; the third area follows directly because 13102 has
    // none.
    EXPECT_EQ(page1.mid(7), Range("03-3431-", 1, 13));
    EXPECT_EQ(page1.first(), QStringLiteral("03-3211-0001"));

    Move(PageMoveNext);
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(Tels(w), Range("03-3431-", 14, 30));
    EXPECT_FALSE(w.FirstPage());
    EXPECT_TRUE(w.LastPage());

    // Prior and next again come from the cache.
    const int calls = w.LibraryCalls();
    Move(PageMovePrior);
    EXPECT_EQ(Tels(w), page1);
    EXPECT_TRUE(w.FirstPage());
    EXPECT_FALSE(w.LastPage());
    Move(PageMoveNext);
    EXPECT_EQ(Tels(w), Range("03-3431-", 14, 30));
    EXPECT_TRUE(w.LastPage());
    // Going back and forth made no further library call, so both pages were served from what was
    // kept.
    EXPECT_EQ(w.LibraryCalls(), calls);
    // Valid indexes run over the page size, 0 to 19, and not over the hits: 20 raises, while 17 on
    // this page of 17 rows gives a blank record.
    EXPECT_THROW(w.GetHit(20), EDirSearchError);
    EXPECT_THROW(w.GetHit(-1), EDirSearchError);
    EXPECT_EQ(Text(w.GetHit(17).Tel), QString()) << "the rest of the page is blank";
}

TEST_F(SearchWorkerTest, ExactlyOnePageIsTheLast)
{
    TDirSearchWorker& w = Make(Conds({"13104"}));
    owner.run(w);
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(Tels(w), Range("03-3341-", 1, 20));
    // A full page does not imply another one. The 20 rows fill it exactly, and finding nothing
    // behind them must not add an empty page to the cache.
    EXPECT_TRUE(w.LastPage());
    EXPECT_EQ(w.CachedPageCount(), 1);

    // Nothing at all: result 1.
    w.SetConditions(Conds({"13102"}), "", "");
    // PageMoveNew starts from the first page again, which new conditions on a used worker need.
    w.SetNavigation(PageMoveNew);
    owner.run(w);
    EXPECT_EQ(w.Result(), 1);
    EXPECT_EQ(w.HitTotal(), 0);
    EXPECT_TRUE(w.LastPage());
}

TEST_F(SearchWorkerTest, AStopInTheFirstFetchShowsWhatCameAndRunAgainCompletesIt)
{
    TDirSearchWorker& w = Make(Conds({"13101", "13102", "13103"}));
    owner.stopAfterPages = 0;
    owner.run(w);
    // 100 is the result of a stopped job. The interrupted call still delivers its rows, here the 7
    // of 13101, so the page is short but not empty.
    EXPECT_EQ(w.Result(), 100);
    EXPECT_EQ(Tels(w).size(), 7);
    EXPECT_TRUE(w.FirstPage());
    EXPECT_TRUE(w.LastPage()) << "unchanged";

    owner.stopAfterPages = -1;
    // PageMoveAgain takes up the stopped page: the 7 rows stay and 13 of the third area fill it up
    // to 20.
    Move(PageMoveAgain);
    EXPECT_EQ(w.Result(), 0);
    const QStringList page1 = Tels(w);
    EXPECT_EQ(page1.size(), 20);
    EXPECT_EQ(page1.mid(7), Range("03-3431-", 1, 13));
    Move(PageMoveNext);
    EXPECT_EQ(Tels(w), Range("03-3431-", 14, 30)) << "no row lost or repeated";
}

TEST_F(SearchWorkerTest, AStopInTheLookAheadShowsTheCachedPage)
{
    // Pages of 10 over 20 rows: the first call caches page 1, the stop comes in the look-ahead call.
    TDirSearchWorker& w = Make(Conds({"13104"}, 10));
    owner.stopAfterPages = 1;
    owner.run(w);
    EXPECT_EQ(w.Result(), 100);
    EXPECT_EQ(Tels(w), Range("03-3341-", 1, 10)) << "page 1, not the rows of page 2";

    owner.stopAfterPages = -1;
    Move(PageMoveAgain);
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(Tels(w), Range("03-3341-", 1, 10));
    // The repeated look-ahead now finds rows 11 to 20, so page 1 is no longer the last.
    EXPECT_FALSE(w.LastPage());
    Move(PageMoveNext);
    EXPECT_EQ(Tels(w), Range("03-3341-", 11, 20));
    EXPECT_TRUE(w.LastPage());
}

TEST_F(SearchWorkerTest, AStopWhileFetchingACachedPageShowsItAndGoesOnAfterIt)
{
    // Pages of 5 over 30 rows; page 3 is cached by the call that fetched it, the stop hits the next call.
    TDirSearchWorker& w = Make(Conds({"13103"}, 5));
    owner.run(w);
    Move(PageMoveNext);
    // Two pages are complete at this point; the pending stop applies to the move to page 3, rows
    // 11 to 15.
    owner.stopAfterPages = 0;
    Move(PageMoveNext);
    EXPECT_EQ(w.Result(), 100);
    EXPECT_EQ(Tels(w), Range("03-3431-", 11, 15));
    owner.stopAfterPages = -1;
    Move(PageMoveAgain);
    EXPECT_EQ(Tels(w), Range("03-3431-", 11, 15));
    // Page 4 covers rows 16 to 20 and page 6 rows 26 to 30. A row lost or fetched twice around the
    // stop would shift one of these ranges.
    for (int page = 4; page <= 6; ++page) {
        Move(PageMoveNext);
        EXPECT_EQ(Tels(w), Range("03-3431-", page * 5 - 4, page * 5));
    }
    EXPECT_TRUE(w.LastPage());
}

TEST_F(SearchWorkerTest, CountsSumTheAreasAndFailWithAFailingOne)
{
    TDirSearchWorker& w = Make(Conds({"13101", "13102", "13103"}), SearchModeCount);
    owner.run(w);
    EXPECT_EQ(owner.reported, SearchModeCount);
    EXPECT_EQ(w.Result(), 0);
    // 7 + 0 + 30 rows; an area without hits adds nothing and is no error.
    EXPECT_EQ(w.HitTotal(), 37);

    QList<TDirSearchCondRec> conds = Conds({"13101", "13103"});
    // The unreadable area stands between two good ones, so a partial sum would be there to return.
    // The job has to answer the error instead.
    conds.insert(1, DirCond("1x"));
    w.SetConditions(conds, "", "");
    owner.run(w);
    EXPECT_EQ(w.Result(), KELVOR_BAD_ARGUMENT) << "not a smaller sum";

    w.SetConditions(Conds({"13101", "13103"}), "", "");
    owner.stopAfterPages = 0;
    owner.run(w);
    EXPECT_EQ(w.Result(), 100);

    owner.stopAfterPages = -1;
    w.SetConditions(Conds({"13102"}), "", "");
    owner.run(w);
    // A count of zero gives result 1, like a search that finds nothing.
    EXPECT_EQ(w.Result(), 1);
}

TEST_F(SearchWorkerTest, NameListsReachEveryCondition)
{
    TDirSearchWorker& w = Make({});
    w.SetConditions(Conds({"13101", "13103"}), A("歯科,"), A("港歯科第1,"));
    w.SetMode(SearchModeCount);
    owner.run(w);
    // 13101: 千代田歯科; 13103: the 15 dental entries but 1 and 10 to 19 (港歯科第1…).
    EXPECT_EQ(w.HitTotal(), 1 + 15 - 6);

    // A list the library cannot read fails the job instead of being left out.
    w.SetConditions(Conds({"13101"}), AnsiString("\x81,"), "");
    owner.run(w);
    EXPECT_EQ(w.Result(), KELVOR_BAD_ARGUMENT);
}

TEST_F(SearchWorkerTest, AJobWithoutConditionsIsRefused)
{
    TDirSearchWorker& w = Make({});
    for (int mode : {SearchModeSearch, SearchModeExport, SearchModeCount}) {
        w.SetMode(mode);
        // A refused job still reports in its own mode; without that the owner would wait for an
        // end that never comes.
        owner.run(w);
        EXPECT_EQ(owner.reported, mode);
        EXPECT_EQ(w.Result(), SearchNoConditions);
    }
    EXPECT_EQ(w.LibraryCalls(), 0);
}

TEST_F(SearchWorkerTest, AnIdleWorkerEndsWithoutAReport)
{
    Make(Conds({"13101"}));
    // Destroys a worker that was never started; its end must not look like a finished job to the
    // owner.
    worker.reset();
    EXPECT_EQ(owner.reports, 0);
}

namespace {

QStringList ReadLines(const QString& path)
{
    QFile f(path);
    // A missing file gives an empty list, so the caller's size check fails instead of the helper.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = ToWide(f.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Since the text ends with a line break, the split leaves an empty last element: "a\r\nb\r\n"
    // gives a, b and an empty string.
    lines.removeLast();
    return lines;
}

} // namespace

TEST_F(SearchWorkerTest, ExportsWriteAHeaderOnceAndQuoteCommas)
{
    const QString file = TempFolder() + QStringLiteral("out.csv");
    TDirSearchWorker& w = Make(Conds({"13101", "13102"}), SearchModeExport);
    // The arguments are append, path and header line. A header plus the 7 rows of 13101 makes the
    // 8 lines expected below, while LinesWritten leaves the header out.
    w.SetExportFile(false, file, true);
    w.SetExportItems(DefaultDirExportItems());
    owner.run(w);
    EXPECT_EQ(owner.reported, SearchModeExport);
    EXPECT_EQ(w.Result(), 0);
    EXPECT_EQ(w.LinesWritten(), 7);
    w.CloseExportFile();
    QStringList lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("電話番号,代表電話,FAX番号,郵便番号,住所カナ,")));
    EXPECT_EQ(lines[1], QStringLiteral("03-3211-0001,,,100-0005,ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ1ﾁｮｳﾒ1ﾊﾞﾝﾁ,東京都,千代田区,"
                                       "丸の内１丁目１番地,13101,ﾁﾖﾀﾞｼｶ,株式会社千代田歯科,,,会社,2001年04月,"
                                       "医療・福祉,11,歯科,15"));
    // The name holds a comma, so it is put in quotes to stay one column.
    EXPECT_TRUE(lines[5].contains(QStringLiteral(",\"日比谷商店,本店\",")));

    // Appending writes no second header; only the number chosen: the fax-only entry gives no line.
    w.SetExportFile(true, file, false);
    // With the telephone number as the only item, the entry without one would be an empty line and
    // is skipped: 6 of 7 rows are written.
    w.SetExportItems({{0, 0, true}});
    owner.run(w);
    EXPECT_EQ(w.LinesWritten(), 6);
    w.CloseExportFile();
    lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 8 + 6);
    EXPECT_EQ(lines[8], QStringLiteral("03-3211-0001"));
    EXPECT_EQ(lines.count(lines[0]), 1);
}

TEST_F(SearchWorkerTest, AnExportFileThatCannotBeOpenedEndsTheJobBeforeAnyCall)
{
    const QString file = TempFolder() + QStringLiteral("no such folder/out.csv");
    TDirSearchWorker& w = Make(Conds({"13101"}), SearchModeExport);
    w.SetExportFile(false, file, true);
    w.SetExportItems(DefaultDirExportItems());
    owner.run(w);
    EXPECT_EQ(owner.reported, SearchModeExport);
    EXPECT_EQ(w.Result(), SearchExportFileError);
    EXPECT_TRUE(w.ExportFileError().contains(file));
    // The file is opened before the first library call, so a bad path costs no search.
    EXPECT_EQ(w.LibraryCalls(), 0);
}

TEST_F(SearchWorkerTest, AnExportTheFileCannotTakeKeepsTheOldFileAndNamesTheCause)
{
    const QString NoSpace = QStringLiteral("ディスクの空き容量が足りません");
    const QString NotAllowed = QStringLiteral("書き込みが許可されていません");
    struct Case
    {
        bool append;
        FileSync::Step step;
        int error;
        QString cause;
    } cases[] = {
        {false, FileSync::Step::Open, EROFS, NotAllowed},   {false, FileSync::Step::Write, ENOSPC, NoSpace},
        {false, FileSync::Step::Sync, ENOSPC, NoSpace},     {true, FileSync::Step::Write, ENOSPC, NoSpace},
        {true, FileSync::Step::Rename, EACCES, NotAllowed},
    };
    const QByteArray old = "電話番号\r\n03-0000-0000\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("append %1, step %2").arg(c.append).arg(int(c.step)).toStdString());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("out.csv"));
        WriteFileBytes(file, old);
        TDirSearchWorker& w = Make(Conds({"13101", "13102", "13103"}), SearchModeExport);
        w.SetExportFile(c.append, file, !c.append);
        w.SetExportItems(DefaultDirExportItems());
        // Armed only after the old file has been written and switched off by error 0 right after
        // the run, so it affects nothing but the export.
        FileSync::InjectFailure(c.step, c.error);
        owner.run(w);
        FileSync::InjectFailure(c.step, 0);
        EXPECT_EQ(owner.reported, SearchModeExport);
        EXPECT_EQ(w.Result(), SearchExportFileError);
        EXPECT_EQ(w.ExportFileError(), file + QStringLiteral("\r\n") + c.cause);
        w.CloseExportFile();
        EXPECT_EQ(ReadFileBytes(file), old);
        // Hidden files are listed too, so a working file left behind by the failed export would
        // show up.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
    }
}

TEST_F(SearchWorkerTest, AnOverwriteThatFindsNothingEmptiesTheFileAndAnAppendLeavesIt)
{
    struct Case
    {
        const char* what;
        bool append;
        FileSync::Step step; // injected failure (error 0: none)
        int error;
        int result;
        QByteArray after;
    } cases[] = {
        {"overwrite: no line, no header", false, FileSync::Step::Open, 0, 1, ""},
        {"append: nothing to add", true, FileSync::Step::Open, 0, 1, "kept\r\n"},
        {"overwrite that cannot sync", false, FileSync::Step::Sync, ENOSPC, SearchExportFileError,
         "kept\r\n"},
        {"overwrite that cannot take the name", false, FileSync::Step::Rename, EACCES, SearchExportFileError,
         "kept\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("out.csv"));
        WriteFileBytes(file, "kept\r\n");
        TDirSearchWorker& w = Make(Conds({"13102"}), SearchModeExport);
        w.SetExportFile(c.append, file, !c.append);
        w.SetExportItems(DefaultDirExportItems());
        FileSync::InjectFailure(c.step, c.error);
        owner.run(w);
        FileSync::InjectFailure(c.step, 0);
        EXPECT_EQ(w.Result(), c.result);
        EXPECT_EQ(w.LinesWritten(), 0);
        if (c.error)
            EXPECT_TRUE(w.ExportFileError().startsWith(file + QStringLiteral("\r\n")));
        w.CloseExportFile();
        EXPECT_EQ(ReadFileBytes(file), c.after);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
    }
}

TEST_F(SearchWorkerTest, AnExportStoppedWritesTheRowsOfTheInterruptedCall)
{
    const QString file = TempFolder() + QStringLiteral("stopped.csv");
    TDirSearchWorker& w = Make(Conds({"13103"}, 5), SearchModeExport);
    w.SetExportFile(false, file, true);
    w.SetExportItems({{0, 0, true}});
    owner.stopAfterPages = 1;
    owner.run(w);
    EXPECT_EQ(w.Result(), 100);
    // Five rows come from the first page and five from the call that was stopped. With the header
    // the file has 11 lines.
    EXPECT_EQ(w.LinesWritten(), 10);
    w.CloseExportFile();
    EXPECT_EQ(ReadLines(file).size(), 11);
}

TEST_F(SearchWorkerTest, TwoWorkersAndADetailLookupAnswerAlike)
{
    // Both thread classes run the same searches while the GUI thread looks details up.
    Owner otherOwner;
    // Each worker needs its own owner, as an Owner keeps only one last report.
    TSearchCategoryThread a(&owner);
    TSearchThread b(&otherOwner);
    const QList<TDirSearchCondRec> conds = Conds({"13101", "13102", "13103", "13104"}, 7);
    for (TDirSearchWorker* w : {static_cast<TDirSearchWorker*>(&a), static_cast<TDirSearchWorker*>(&b)}) {
        w->SetConditions(conds, "", "");
        w->SetMode(SearchModeCount);
        w->SetNavigation(PageMoveNew);
    }
    for (int round = 0; round < 20; ++round) {
        owner.worker = &a;
        otherOwner.worker = &b;
        // Cleared before either worker starts, because a late reset could wipe out a report that
        // had already come. Conditions and mode stay set over all rounds.
        owner.reported = otherOwner.reported = -1;
        a.PrepareJob();
        b.PrepareJob();
        a.Start();
        b.Start();
        TDirDetailRec detail;
        // Runs straight after both starts and before the event loop, so the lookup can overlap
        // with the two searches.
        EXPECT_EQ(ReadDirHitDetail(conds.first(), "03-3211-0006", 5, detail), 0);
        EXPECT_EQ(Text(detail.Name), QStringLiteral("有限会社神田そば"));
        QEventLoop loop;
        QTimer poll;
        // run is not used here, so no report quits this loop; the timer checks both owners until
        // each has one.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (owner.reported >= 0 && otherOwner.reported >= 0)
                loop.quit();
        });
        poll.start(0);
        loop.exec();
        // 7 + 0 + 30 + 20 rows. Small pages of 7 do not change a count.
        EXPECT_EQ(a.HitTotal(), 57);
        EXPECT_EQ(b.HitTotal(), 57);
    }
}
