// The directory search worker: job hand-over, paged search, export and count.
#include "search/SearchWorker.h"

#include "core/MainSettings.h"
#include "search/DicWrapper.h"
#include "search/DirExportLine.h"
#include "search/Dlkelvor17.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The cursor of a job's first condition: zero but for -1 at offsets 36 and 40.
TDirCursorRec FirstCursor()
{
    TDirCursorRec c;
    std::memset(&c, 0, sizeof c);
    const int32_t minusOne = -1;
    std::memcpy(c.State + 36, &minusOne, 4);
    c.Finished = -1;
    return c;
}

// For the conditions after the first; only the first one of a job starts with the -1 marks.
TDirCursorRec ZeroCursor()
{
    TDirCursorRec c;
    std::memset(&c, 0, sizeof c);
    return c;
}

QList<TDirHitRec> ZeroHits(int n)
{
    TDirHitRec blank;
    std::memset(&blank, 0, sizeof blank);
    return QList<TDirHitRec>(n, blank);
}

} // namespace

EDirSearchError::EDirSearchError() : std::runtime_error("検索結果の取得に失敗しました") {}

// The thread is started last, because run() may begin at once and needs the library and the
// members in place.
TDirSearchWorker::TDirSearchWorker(const Unit& unit, ISearchOwner* owner) : m_unit(unit)
{
    LoadDirSearchLibrary(ProgramFolder);
    SetOwner(owner);
    m_pageCache.reserve(100);
    start();
}

TDirSearchWorker::~TDirSearchWorker()
{
    bool inJob = false;
    {
        QMutexLocker lock(&m_mutex);
        m_terminate = true;
        inJob = m_inJob;
        m_wake.wakeAll();
    }
    // A job still running (the owner never ends one so) stops after its call and reports to no one. The
    // stop flag is shared by the workers of the class: an idle one leaves it alone, or another's job stops.
    if (inJob)
        RequestStop();
    // The thread must have ended before the file, the name lists and the library go, since a job
    // may still be using them.
    wait();
    // The slot is shared by the workers of the class; it is cleared only while it still names this
    // worker's owner, so that another owner set since then keeps its progress reports.
    if (m_unit.progressOwner->load() == m_owner)
        m_unit.progressOwner->store(nullptr);
    CloseExportFile();
    ReleaseNameLists();
    FreeDirSearchLibrary();
}

// The library's callback receives only two counts and cannot tell whose job it is, so the owner is
// also put in the slot shared by the class.
void TDirSearchWorker::SetOwner(ISearchOwner* owner)
{
    m_owner = owner;
    m_unit.progressOwner->store(owner);
}

void TDirSearchWorker::ReleaseNameLists()
{
    CloseDirNameLists(m_nameLists);
    m_nameLists = 0;
}

void TDirSearchWorker::SetConditions(const QList<TDirSearchCondRec>& records, const AnsiString& include,
                                     const AnsiString& exclude)
{
    ReleaseNameLists();
    m_conditions = records;
    m_include = include;
    m_exclude = exclude;
    // All conditions share this one handle, which is why the old one is released first and the new
    // one copied into each record. The result is kept for RunJob(), which refuses to search when
    // lists were wanted but not opened.
    m_nameLists = OpenDirNameLists(m_include, m_exclude, &m_nameListsResult);
    for (TDirSearchCondRec& c : m_conditions)
        c.NameLists = m_nameLists;
}

void TDirSearchWorker::SetExportFile(bool append, const QString& fileName, bool writeHeader)
{
    m_append = append;
    m_exportFileName = fileName;
    m_writeHeader = writeHeader;
}

void TDirSearchWorker::PrepareJob()
{
    m_hitTotal = 0;
    // A stop left over from the last job would end this one after its first library call. Clearing
    // has to come before the job starts, or a stop asked for meanwhile would be lost.
    m_unit.stopRequested->store(false);
    if (m_mode != SearchModeExport)
        return;
    m_linesWritten = 0;
    m_exportWritten = false;
    m_exportError.clear();
    CloseExportFile();
    if (m_exportFileName.isEmpty()) {
        m_exportError = FileSync::CauseText(ENOENT);
        return;
    }
    m_exportFile = std::make_unique<FileSync::WholeFile>(m_exportFileName);
    // A failure is not reported from here: it leaves m_exportFile null, and RunExport() turns that
    // into SearchExportFileError.
    if (!m_exportFile->Open(m_append))
        ExportFileFailed();
}

void TDirSearchWorker::ExportFileFailed()
{
    // The text is taken from the file object before the next line destroys it.
    m_exportError = m_exportFileName + QStringLiteral("\r\n") + m_exportFile->ErrorString();
    m_exportFile.reset();
}

void TDirSearchWorker::Start()
{
    QMutexLocker lock(&m_mutex);
    // The flag, not the wake-up, carries the request: a worker that is not waiting at this moment
    // finds it set when it next comes to the wait.
    m_startFlag = true;
    m_wake.wakeAll();
}

void TDirSearchWorker::RequestStop()
{
    // Only raises a flag. The job sees it after the library call in progress returns.
    m_unit.stopRequested->store(true);
}

void TDirSearchWorker::CloseExportFile()
{
    m_exportFile.reset();
}

TDirHitRec TDirSearchWorker::GetHit(int i) const
{
    // The range is that of the page buffer, not of the hits found: with a page size of 50 and 12
    // hits, index 30 gives a zeroed record.
    if (i < 0 || i >= m_hits.size())
        throw EDirSearchError();
    return m_hits[i];
}

void TDirSearchWorker::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            // The loop guards against wake-ups without a request. Termination is tested first
            // afterwards, so a start that is still pending is dropped when the worker is being
            // destroyed.
            while (!m_startFlag && !m_terminate)
                m_wake.wait(&m_mutex);
            if (m_terminate)
                return;
            m_startFlag = false;
            m_inJob = true;
        }
        // Runs without the mutex, so Start() and the destructor are not held up by a long search.
        RunJob();
        Report();
        QMutexLocker lock(&m_mutex);
        m_inJob = false;
    }
}

void TDirSearchWorker::RunJob()
{
    if (m_conditions.isEmpty()) {
        m_result = SearchNoConditions;
        return;
    }
    // Name lists the library did not take: searching without them would answer too much.
    if (m_nameListsResult != KELVOR_OK && (!m_include.isEmpty() || !m_exclude.isEmpty())) {
        m_result = m_nameListsResult;
        return;
    }
    switch (m_mode) {
    case SearchModeSearch:
        RunSearch();
        break;
    case SearchModeExport:
        RunExport();
        break;
    case SearchModeCount:
        RunCount();
        break;
    default:
        break;
    }
}

void TDirSearchWorker::Report()
{
    // Once termination is set the owner is no longer called.
    ISearchOwner* owner = m_owner;
    {
        QMutexLocker lock(&m_mutex);
        if (!owner || m_terminate)
            return;
    }
    auto call = [this, owner] {
        switch (m_mode) {
        case SearchModeSearch:
            owner->SearchDone(*this);
            break;
        case SearchModeExport:
            owner->ExportDone(*this);
            break;
        case SearchModeCount:
            owner->CountDone(*this);
            break;
        default:
            break;
        }
    };
    // Runs the handler in the thread this object belongs to and waits for it, so the owner can
    // read hits and totals while the worker stands still. A Start() made inside the handler is
    // kept in the flag and served on the next round of run().
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

int TDirSearchWorker::FetchCall(int32_t& count)
{
    count = 0;
    if (m_pos.condIndex < 0 || m_pos.condIndex >= m_conditions.size())
        return SearchNoConditions;
    ++m_libraryCalls;
    int rc = DirSearchArea(&m_conditions[m_pos.condIndex], m_hits.data(), &count, &m_pos.cursor,
                           DirSearchInterval, m_unit.callback);
    // The count is used to copy rows out of m_hits, so it is held to the size of that buffer.
    count = std::clamp<int32_t>(count, 0, int32_t(m_hits.size()));
    // A stop overrides even a call that ended normally. The count is kept, so the caller can still
    // use the rows that came in.
    if (m_unit.stopRequested->load())
        rc = KELVOR_STOPPED;
    return rc;
}

void TDirSearchWorker::NextCondition()
{
    ++m_pos.condIndex;
    // The old cursor belongs to the condition just finished and would be wrong for the next.
    m_pos.cursor = ZeroCursor();
}

void TDirSearchWorker::CachePage(const QList<TDirHitRec>& rows)
{
    m_pageCache.append(Page{rows});
}

void TDirSearchWorker::ShowRows(const QList<TDirHitRec>& rows)
{
    // Records beyond the given rows come out zeroed, and m_hitTotal changes from the sum fetched
    // to the number shown: 12 rows on a page of 50 give 12 hits and 38 blank records.
    m_hits = ZeroHits(int(m_hits.size()));
    const int n = std::min(int(rows.size()), int(m_hits.size()));
    for (int i = 0; i < n; ++i)
        m_hits[i] = rows[i];
    m_hitTotal = n;
}

void TDirSearchWorker::ShowPage(int index)
{
    ShowRows(m_pageCache[index].rows);
}

// The search keeps one invariant between calls: every row fetched so far lies in the cached pages or the
// carry, and the position is where the library goes on after them. A stopped or failed call leaves both as
// they were before it, so that running the page again neither loses nor repeats rows.
void TDirSearchWorker::RunSearch()
{
    // The first condition's page size applies to the whole job.
    const int pageSize = m_conditions.first().PageSize;
    if (pageSize < 1 || pageSize > DirMaxPageSize) {
        m_result = KELVOR_BAD_ARGUMENT;
        return;
    }
    switch (m_pageMove) {
    case PageMoveNew:
        m_pageNumber = 1;
        m_firstPage = m_lastPage = true;
        m_pos = Position{0, FirstCursor()};
        m_hits = ZeroHits(pageSize);
        m_carry.clear();
        m_pageCache.clear();
        m_pageCache.reserve(100);
        // Continuation was set to 1 by earlier fetches; a new search must start each condition
        // from its beginning.
        for (TDirSearchCondRec& c : m_conditions)
            c.Continuation = 0;
        break;
    case PageMoveNext:
        ++m_pageNumber;
        break;
    case PageMovePrior:
        m_pageNumber = std::max(1, m_pageNumber - 1);
        break;
    default:
        break;
    }
    if (m_hits.size() != pageSize)
        m_hits = ZeroHits(pageSize);
    m_result = KELVOR_OK;

    // Fetch until the page is cached and a row beyond it is known, or the conditions are done.
    auto pageAndMore = [&] {
        // With pages of 20, a call that brings 20 rows caches page 1 but leaves the carry empty,
        // so another call follows. If that brings 5, they stay in the carry and prove that there
        // is a next page.
        return m_pageCache.size() > m_pageNumber ||
               (m_pageCache.size() == m_pageNumber && !m_carry.isEmpty());
    };
    while (!PastLastCondition() && !pageAndMore()) {
        const Position before = m_pos;
        int32_t count = 0;
        const int rc = FetchCall(count);
        if (rc == KELVOR_OK) {
            m_hitTotal += count;
            m_carry.append(m_hits.mid(0, count));
            // The carry runs on across conditions, so one page can hold hits of two. 15 carried
            // rows and 20 new ones at a page size of 20 give one cached page and 15 rows left
            // over.
            while (m_carry.size() >= pageSize) {
                CachePage(m_carry.mid(0, pageSize));
                m_carry.remove(0, pageSize);
            }
            if (m_owner)
                m_owner->SearchProgress(1, m_hitTotal);
            if (m_pos.cursor.Finished != 0)
                NextCondition();
            else
                m_conditions[m_pos.condIndex].Continuation = 1;
        } else if (rc == KELVOR_NONE) {
            NextCondition();
        } else {
            // Copied before ShowRows() clears the buffer. These rows are shown but not added to
            // the carry, because the restored position makes the library deliver them again.
            const QList<TDirHitRec> interrupted = m_hits.mid(0, count);
            m_pos = before;
            m_result = rc;
            if (rc != KELVOR_STOPPED) {
                ShowRows({});
                return;
            }
            // Stopped: the page when it is cached already, else what came in of it so far.
            if (m_pageCache.size() >= m_pageNumber)
                ShowPage(m_pageNumber - 1);
            else
                ShowRows(m_carry + interrupted);
            m_firstPage = m_pageNumber == 1;
            return;
        }
    }
    // No more rows can come, so the remainder becomes a short last page.
    if (PastLastCondition() && !m_carry.isEmpty()) {
        CachePage(m_carry);
        m_carry.clear();
    }
    if (m_pageCache.size() >= m_pageNumber) {
        ShowPage(m_pageNumber - 1);
    } else {
        // The page asked for lies beyond the rows found, as page 1 does when there are no hits at
        // all.
        m_result = KELVOR_NONE;
        ShowRows({});
    }
    m_firstPage = m_pageNumber == 1;
    m_lastPage = PastLastCondition() && m_carry.isEmpty() && m_pageNumber >= m_pageCache.size();
}

void TDirSearchWorker::RunExport()
{
    if (!m_exportFile) {
        m_result = SearchExportFileError;
        return;
    }
    const int pageSize = m_conditions.first().PageSize;
    if (pageSize < 1 || pageSize > DirMaxPageSize) {
        m_result = KELVOR_BAD_ARGUMENT;
        return;
    }
    // An export keeps no pages: each call refills the same buffer, and its rows are written before
    // the next call.
    m_pos = Position{0, FirstCursor()};
    m_hits = ZeroHits(pageSize);
    int rc = KELVOR_NONE;
    while (!PastLastCondition()) {
        int32_t count = 0;
        rc = FetchCall(count);
        m_hitTotal += count;
        if (rc == KELVOR_OK) {
            if (m_owner)
                m_owner->SearchProgress(1, m_hitTotal);
            if (!WriteExportLines(count)) {
                rc = SearchExportFileError;
                break;
            }
            if (m_pos.cursor.Finished != 0)
                NextCondition();
            else
                m_conditions[m_pos.condIndex].Continuation = 1;
        } else if (rc == KELVOR_NONE) {
            NextCondition();
        } else {
            // Rows that came in before the stop are still written; a write failure here replaces
            // the stopped result.
            if (rc == KELVOR_STOPPED && !WriteExportLines(count))
                rc = SearchExportFileError;
            break;
        }
    }
    // The last condition finding nothing must not hide earlier hits: 30 from the first and none
    // from the second end as KELVOR_OK.
    m_result = rc == KELVOR_NONE && m_hitTotal > 0 ? KELVOR_OK : rc;
    // The lines of a stopped or failed search stay. An overwrite leaves exactly this job's lines, none when
    // it found nothing; an append that wrote nothing, or a file that could not take the lines, leaves the
    // file as it was.
    if (m_result != SearchExportFileError && (m_exportWritten || !m_append) && !m_exportFile->Commit()) {
        ExportFileFailed();
        m_result = SearchExportFileError;
    }
    CloseExportFile();
}

void TDirSearchWorker::RunCount()
{
    int rc = KELVOR_NONE;
    for (int i = 0; i < m_conditions.size(); ++i) {
        int32_t count = 0;
        rc = DirSearchAreaCount(&m_conditions[i], &count, DirSearchInterval, m_unit.callback);
        if (m_unit.stopRequested->load())
            rc = KELVOR_STOPPED;
        if (rc != KELVOR_OK && rc != KELVOR_NONE)
            break;
        // Each condition's count is added up; a stop or an error leaves the sum of the conditions
        // finished before it.
        m_hitTotal += std::max<int32_t>(count, 0);
    }
    // The outcome follows the sum, not the last condition: counts of 12 and 0 give KELVOR_OK, 0
    // and 0 give KELVOR_NONE.
    if (rc == KELVOR_OK || rc == KELVOR_NONE)
        rc = m_hitTotal > 0 ? KELVOR_OK : KELVOR_NONE;
    m_result = rc;
}

int TDirSearchWorker::ReadHitDetail(const AnsiString& number, int32_t key, TDirDetailRec& detail) const
{
    if (m_conditions.isEmpty())
        return KELVOR_BAD_ARGUMENT;
    // Details are read through the first condition, whichever condition found the hit.
    return ReadDirHitDetail(m_conditions.first(), number, key, detail);
}

AnsiString TDirSearchWorker::BuildExportHeader() const
{
    return DirExportHeader(m_exportItems);
}

AnsiString TDirSearchWorker::BuildExportLine(int i) const
{
    const TDirHitRec hit = GetHit(i);
    // The detail costs one more read per hit, so it is fetched only when the chosen items need it.
    // If the read fails, the hit is still exported, without its detail.
    if (DirExportNeedsDetail(m_exportItems)) {
        TDirDetailRec detail;
        if (ReadHitDetail(FieldText(hit.Tel), hit.DetailKey, detail) == KELVOR_OK)
            return DirExportLine(hit, &detail, m_exportItems);
    }
    return DirExportLine(hit, nullptr, m_exportItems);
}

bool TDirSearchWorker::WriteExportLines(int n)
{
    int lines = 0;
    const AnsiString text = DirExportText(
        m_exportItems, m_writeHeader, n, [this](int i) { return BuildExportLine(i); }, lines);
    if (!m_exportFile) {
        m_exportError = m_exportFileName + QStringLiteral("\r\n") + FileSync::CauseText(EBADF);
        return false;
    }
    if (!text.isEmpty() && !m_exportFile->Write(text)) {
        ExportFileFailed();
        return false;
    }
    // RunExport() uses this to decide whether an append has anything to commit. Flag and line
    // count move only after the write succeeded.
    m_exportWritten = m_exportWritten || !text.isEmpty();
    m_linesWritten += lines;
    return true;
}
