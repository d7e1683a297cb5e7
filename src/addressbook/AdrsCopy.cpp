// The address copy: the copy job over two table objects, its texts and settings, and its window.
#include "addressbook/AdrsCopy.h"

#include "addressbook/AdrsListRows.h"
#include "core/WindowPlace.h"
#include "core/PDFHelp.h"
#include "core/DialogSub.h"
#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "platform/IniFile.h"
#include "platform/TableEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// The QPointer turns null by itself when the window is deleted on closing, so ShowAddressCopy and
// the observer can test it at any time.
QPointer<TAddressCopy> AddressCopy;

namespace {

// The choices and the window position share this one section of the settings file.
const QString Section = QStringLiteral("ADRS COPY");

// The fields copied as they are stored, in copy order; RecNo is the target's own, the stamps are set apart.
const char* const CopiedFields[] = {
    "Group",
    "CustomCode",
    "Tel",
    "TelDiv",
    "Fax",
    "PubDate",
    "Portable1",
    "Portable2",
    "Pos",
    "Tdfkn",
    "Adrs1",
    "Adrs2",
    "Adrs3",
    "AdrsKana",
    "JisCode",
    "KajoCode",
    "Latitude",
    "Longitude",
    "PrivCorp",
    "MyNumber",
    "CorpKanji",
    "CorpKana",
    "Dptmnt",
    "Post",
    "EmployeeNo",
    "NameKanji",
    "NameKana",
    "Honor",
    "IgnoreName",
    "URL",
    "EMail1",
    "EMail2",
    "Joint1",
    "Joint2",
    "Joint3",
    "Joint4",
    "Joint5",
    "JointHonor1",
    "JointHonor2",
    "JointHonor3",
    "JointHonor4",
    "JointHonor5",
    "JointMyNumber1",
    "JointMyNumber2",
    "JointMyNumber3",
    "JointMyNumber4",
    "JointMyNumber5",
    "JointOwner",
    "JointPrint",
    "JointPrint1",
    "JointPrint2",
    "JointPrint3",
    "JointPrint4",
    "JointPrint5",
    "PrintTarget",
    "Sender",
    "Keyword1",
    "Keyword2",
    "Keyword3",
    "Keyword4",
    "Keyword5",
    "Keyword6",
    "Keyword7",
    "Keyword8",
    "Note",
    "ProtectMemo1",
    "ProtectMemo2",
    "ProtectMemo3",
    "ProtectMemo4",
    "ProtectMemo5",
    "ProtectMemo6",
    "ProtectMemo7",
    "ProtectMemo8",
    "ProtectMemo9",
    "ProtectMemo10",
    "ProtectNote",
    "ExtLink",
    "SymbolMark",
    "SymbolColor",
    "CodeMain",
    "CodeSub",
    "CodeGenre",
};

// This order is the slot numbering 0 to 3 used by m_srcNumbers, m_dstNumbers, the lookup's values
// and the checked array in CheckedNumbers. Reordering it means reordering that array too.
const char* const NumberFields[4] = {"Tel", "Fax", "Portable1", "Portable2"};

// Throws instead of returning -1, so a table lacking a needed field stops the job in its
// constructor, before a row is written.
int RequireField(const Table& table, const char* name)
{
    const int index = table.fieldIndex(QLatin1String(name));
    if (index < 0)
        throw TableError(TableErrorCode::UnknownField,
                         QStringLiteral("%1: no field \"%2\"").arg(table.tableName(), QLatin1String(name)));
    return index;
}

// Accepts 0 to count - 1: OneOf(2, 3, 0) gives 2, OneOf(3, 3, 0) gives 0. ApplySettings indexes an
// array with DataSelect and relies on this.
int OneOf(int value, int count, int def)
{
    return value >= 0 && value < count ? value : def;
}

QString CountLine(const char* label, int count)
{
    return QString::fromUtf8(label) + QStringLiteral(" : \t") + QString::number(count) +
           QStringLiteral(" 件  ");
}

// The source walks in RecNo order for the copy; the list's own order comes back afterwards.
class TPrimaryOrder
{
public:
    // Remembers the current index name and changes the order only when one is set. CopyRecNo later
    // passes a bare RecNo to findKey, which fits the RecNo order.
    explicit TPrimaryOrder(Table& table) : m_table(table), m_saved(table.indexName())
    {
        if (!m_saved.isEmpty())
            m_table.setIndexName(QString());
    }
    ~TPrimaryOrder()
    {
        if (m_saved.isEmpty())
            return;
        // An exception leaving a destructor would end the program, so a failed switch back is
        // swallowed here.
        try {
            m_table.setIndexName(m_saved);
        } catch (const std::exception&) {
            // The table broke during the copy; its owner meets that on its next read.
        }
    }
    // A copy would restore the index a second time, so copying is barred.
    TPrimaryOrder(const TPrimaryOrder&) = delete;
    TPrimaryOrder& operator=(const TPrimaryOrder&) = delete;

private:
    // Held by reference, so the table must outlive this object.
    Table& m_table;
    QString m_saved;
};

} // namespace

// ---- settings and texts ---------------------------------------------------------------------------------

void TAddressCopySettings::Read(const TMemIniFile& ini)
{
    DataSelect = OneOf(ini.ReadInteger(Section, QStringLiteral("DataSelect"), 0), 3, 0);
    // The two positions are taken as stored, since the length of the list is not known here;
    // InitRange checks them against it.
    BeginPos = ini.ReadInteger(Section, QStringLiteral("BeginPos"), 0);
    EndPos = ini.ReadInteger(Section, QStringLiteral("EndPos"), 0);
    Tel = ini.ReadBool(Section, QStringLiteral("Tel"), false);
    Fax = ini.ReadBool(Section, QStringLiteral("Fax"), false);
    Portable1 = ini.ReadBool(Section, QStringLiteral("Portable1"), false);
    Portable2 = ini.ReadBool(Section, QStringLiteral("Portable2"), false);
    BothType = OneOf(ini.ReadInteger(Section, QStringLiteral("BothType"), 0), 2, 0);
    SameNumCheck = OneOf(ini.ReadInteger(Section, QStringLiteral("SameNumCheck"), 0), 2, 0);
    // Falls back to 1, skipping, so a missing or damaged setting never leads to overwriting rows.
    SameCustomCheck = OneOf(ini.ReadInteger(Section, QStringLiteral("SameCustomCheck"), 1), 2, 1);
    SameAddDateTime = ini.ReadBool(Section, QStringLiteral("SameAddDateTime"), true);
    SameUpdDateTime = ini.ReadBool(Section, QStringLiteral("SameUpdDateTime"), true);
}

// Uses the same keys as Read; a key changed on one side only would make that choice return to its
// default at the next start.
void TAddressCopySettings::Write(TMemIniFile& ini) const
{
    ini.WriteInteger(Section, QStringLiteral("DataSelect"), DataSelect);
    ini.WriteInteger(Section, QStringLiteral("BeginPos"), BeginPos);
    ini.WriteInteger(Section, QStringLiteral("EndPos"), EndPos);
    ini.WriteBool(Section, QStringLiteral("Tel"), Tel);
    ini.WriteBool(Section, QStringLiteral("Fax"), Fax);
    ini.WriteBool(Section, QStringLiteral("Portable1"), Portable1);
    ini.WriteBool(Section, QStringLiteral("Portable2"), Portable2);
    ini.WriteInteger(Section, QStringLiteral("BothType"), BothType);
    ini.WriteInteger(Section, QStringLiteral("SameNumCheck"), SameNumCheck);
    ini.WriteInteger(Section, QStringLiteral("SameCustomCheck"), SameCustomCheck);
    ini.WriteBool(Section, QStringLiteral("SameAddDateTime"), SameAddDateTime);
    ini.WriteBool(Section, QStringLiteral("SameUpdDateTime"), SameUpdDateTime);
}

// Each box adds 1, giving 0 to 4. From 1 on the duplicate number check can take part; from 2 on
// the choice between all and any has a meaning.
int TAddressCopySettings::NumberBoxCount() const
{
    return int(Tel) + int(Fax) + int(Portable1) + int(Portable2);
}

// The total and the added rows are always shown, the other counts only above zero. Rows left over
// when the limit stops the copy appear only in the total, so the other lines can add up to less.
QString AddressCopySummary(const TAddressCopyCounts& counts)
{
    QString text = QStringLiteral("アドレス帳のコピーが完了しました  \r\n\r\n") +
                   CountLine("対象件数", counts.DataCount) + QStringLiteral("\r\n") +
                   CountLine("登録件数", counts.Added);
    if (counts.Overwritten > 0)
        text += QStringLiteral("\r\n") + CountLine("上書き件数", counts.Overwritten);
    if (counts.Skipped > 0)
        text += QStringLiteral("\r\n") + CountLine("未処理件数", counts.Skipped);
    if (counts.Failed > 0)
        text += QStringLiteral("\r\n") + CountLine("コピー失敗件数", counts.Failed);
    return text;
}

// Gives the number of rows without building the list, for the label and the Copy button. It has to
// follow the same cases as AddressCopyIndexes.
int AddressCopyDataCount(const TAddressCopySettings& settings, const TAddressListRows& rows)
{
    switch (settings.DataSelect) {
    case 0:
        return rows.GetSelectedCount();
    case 1:
        // Both ends are included: 3 to 7 gives 5. An end before the start would give a negative
        // number and is raised to 0, and a start of 0 means there is no range.
        return settings.BeginPos <= 0 ? 0 : std::max(0, settings.EndPos - settings.BeginPos + 1);
    default:
        return rows.GetRecordCount();
    }
}

// Returns zero-based list indexes in rising order, while BeginPos and EndPos count from 1.
QList<int> AddressCopyIndexes(const TAddressCopySettings& settings, const TAddressListRows& rows)
{
    QList<int> indexes;
    switch (settings.DataSelect) {
    case 0: {
        const int first = rows.GetFirstSelectedIndex();
        const int last = rows.GetLastSelectedIndex();
        if (first < 0)
            break;
        // The selection may have gaps, so each row between the first and last selected one is
        // asked.
        for (int i = first; i <= last; ++i)
            if (rows.IsSelected(i))
                indexes.append(i);
        break;
    }
    case 1:
        // Positions 3 to 7 become indexes 2 to 6. An end before the start leaves the list empty.
        if (settings.BeginPos > 0)
            for (int i = settings.BeginPos - 1; i <= settings.EndPos - 1; ++i)
                indexes.append(i);
        break;
    default:
        for (int i = 0; i < rows.GetRecordCount(); ++i)
            indexes.append(i);
        break;
    }
    return indexes;
}

// ---- the copy job ---------------------------------------------------------------------------------------

TAddressCopyJob::TAddressCopyJob(Table& source, Table& target, const TAddressCopySettings& settings,
                                 QWidget* messageOwner)
    : m_source(source), m_target(target), m_settings(settings), m_messageOwner(messageOwner)
{
    // Field positions are resolved once as pairs of source and target, so the tables may order
    // their fields differently and no names are looked up per row.
    for (const char* name : CopiedFields)
        m_fields.emplace_back(RequireField(source, name), RequireField(target, name));
    m_srcAdd = RequireField(source, "AddDateTime");
    m_dstAdd = RequireField(target, "AddDateTime");
    m_srcUpd = RequireField(source, "UpdDateTime");
    m_dstUpd = RequireField(target, "UpdDateTime");
    // CustomCode is also among the copied fields; these separate positions serve the search for an
    // equal code.
    m_srcCustomCode = RequireField(source, "CustomCode");
    m_dstCustomCode = RequireField(target, "CustomCode");
    for (int i = 0; i < 4; ++i) {
        m_srcNumbers[i] = RequireField(source, NumberFields[i]);
        m_dstNumbers[i] = RequireField(target, NumberFields[i]);
    }
}

// Scans the whole target and leaves its cursor at the end. The old content is cleared first, so
// ReplayBatch can call this again after a rollback.
void TAddressCopyJob::TTargetLookup::Read(Table& target)
{
    m_rows.clear();
    for (auto& index : m_index)
        index.clear();
    // Slots 0 to 3 take the numbers in NumberFields order, and CodeSlot takes the customer code.
    int fields[5];
    for (int i = 0; i < 4; ++i)
        fields[i] = RequireField(target, NumberFields[i]);
    fields[CodeSlot] = RequireField(target, "CustomCode");
    for (target.first(); !target.eof(); target.next()) {
        TValues values;
        for (int i = 0; i < 5; ++i)
            values[size_t(i)] = target.field(fields[i]).asAnsi();
        Put(target.currentKey(), values);
    }
}

// Adds a row or replaces what is known of it. If row 7 changes its Tel from 111 to 222, the entry
// 111 is removed first; otherwise later rows would still match a number that row no longer holds.
void TAddressCopyJob::TTargetLookup::Put(qint64 key, const TValues& values)
{
    const auto old = m_rows.find(key);
    if (old != m_rows.end())
        for (int i = 0; i < 5; ++i)
            if (!old->second[size_t(i)].isEmpty())
                m_index[i].remove(old->second[size_t(i)], key);
    // Empty values are not indexed, so rows without a number or code never count as equal to each
    // other.
    for (int i = 0; i < 5; ++i)
        if (!values[size_t(i)].isEmpty())
            m_index[i].insert(values[size_t(i)], key);
    m_rows[key] = values;
}

// Sorted so that the first key is the lowest one, giving FindSameCustomCode the same choice
// whatever order the index returns its values in.
QList<qint64> TAddressCopyJob::TTargetLookup::Rows(int slot, const AnsiString& value) const
{
    QList<qint64> keys = m_index[slot].values(value);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Null for an unknown key. The pointer leads into m_rows and must not be kept across a call of
// Read, which clears it.
const TAddressCopyJob::TTargetLookup::TValues* TAddressCopyJob::TTargetLookup::Values(qint64 key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : &it->second;
}

// Runs one whole copy: picks the rows, prepares orders and lookup, then copies row by row, in
// batches when possible. A batch that fails is replayed row by row, so one bad commit does not
// lose its other rows. The results are left in m_counts.
void TAddressCopyJob::CopyRecords(const TAddressListRows& rows)
{
    const QList<int> indexes = AddressCopyIndexes(m_settings, rows);
    m_counts = {};
    m_counts.DataCount = int(indexes.size());
    m_limitShown = false;
    // With a BatchSize of 1 or less no transaction is opened here, and each row is written on its
    // own.
    m_batching = BatchSize > 1;
    m_inBatch = false;
    m_batchRecNos.clear();
    m_targetCount = m_target.recordCount();

    // Reads of the source share one read transaction per batch; none is left open behind the copy.
    const struct TEndReads
    {
        Table& source;
        // Runs on every way out, including the early return below. Being declared before the two
        // orders, it is destroyed after them, when the indexes have been put back.
        ~TEndReads() { source.endReadBatch(); }
    } endReads{m_source};
    // Optional so that they can be built inside the try block, where a failing index change is
    // caught, and still live until the end of the copy.
    std::optional<TPrimaryOrder> order, targetOrder;
    m_lookup.reset();
    try {
        order.emplace(m_source);
        targetOrder.emplace(m_target);
        // In Auto mode the full scan of the target is made when the rows to copy are at least a
        // twentieth of it: for 10000 target rows, from 500 rows on (500 * 20 = 10000). The product
        // is computed in 64 bits so that it can't overflow.
        if (Lookup == TLookup::Memory ||
            (Lookup == TLookup::Auto && qint64(m_counts.DataCount) * 20 >= m_targetCount))
            m_lookup.emplace().Read(m_target);
    } catch (const std::exception&) {
        // Nothing was written yet, so all rows count as failed.
        m_counts.Failed = m_counts.DataCount;
        return;
    }

    int done = 0;
    for (const int index : indexes) {
        // Opens the next batch when none is running. If the transaction can't be started, the rest
        // of the copy goes on without batches instead of failing.
        if (m_batching && !m_inBatch && !BeginBatch())
            m_batching = false;
        const int recNo = rows.GetRecNo(index);
        const TCopyResult result = CopyRecNo(recNo);
        // The row that meets the limit is not counted. The loop ends, and the rows already in the
        // batch are still committed below.
        if (result == TCopyResult::Limit) {
            m_counts.LimitReached = true;
            break;
        }
        Count(result);
        if (m_inBatch) {
            // Noted before the checks that follow, so a replay includes the current row as well.
            m_batchRecNos.append(recNo);
            // An engine that gave up the transaction kept nothing of the batch.
            if (!m_target.inTransaction())
                ReplayBatch();
            else if (m_batchRecNos.size() >= BatchSize && !CommitBatch())
                ReplayBatch();
        }
        // ReplayBatch can meet the limit too and reports it only through the counts.
        if (m_counts.LimitReached)
            break;
        // Called once per handled row, whatever its result; rows written again by a replay are not
        // reported twice.
        if (OnProgress)
            OnProgress(++done);
    }
    // Commits the last, partly filled batch. With a BatchSize of 100 and 250 rows, the loop
    // commits twice and the remaining 50 rows are committed here.
    if (m_inBatch && !CommitBatch())
        ReplayBatch();
}

// Starts the target's transaction and the source's read batch together. If the transaction fails
// to start, no member has been changed yet.
bool TAddressCopyJob::BeginBatch()
{
    try {
        m_target.startTransaction();
    } catch (const std::exception&) {
        return false;
    }
    m_inBatch = true;
    m_source.beginReadBatch();
    m_batchRecNos.clear();
    // The state to return to if the batch is lost; ReplayBatch restores both values before it
    // counts the rows again.
    m_batchStartCounts = m_counts;
    m_batchStartTargetCount = m_targetCount;
    return true;
}

bool TAddressCopyJob::CommitBatch()
{
    // Cleared before the commit, so no batch counts as open whether it succeeds or fails.
    m_inBatch = false;
    m_source.endReadBatch();
    try {
        m_target.commit();
        // Emptied only after a successful commit, because ReplayBatch needs the list after a
        // failed one.
        m_batchRecNos.clear();
        return true;
    } catch (const std::exception&) {
        // A failing rollback changes nothing for the caller: false sends it to ReplayBatch, which
        // tests the transaction again.
        try {
            if (m_target.inTransaction())
                m_target.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// The batch's writes are gone: its rows are written again one by one, each committed on its own, and the
// rest of the copy goes on that way.
void TAddressCopyJob::ReplayBatch()
{
    m_inBatch = false;
    // Stays off until the next CopyRecords, so the main loop opens no further batch.
    m_batching = false;
    m_source.endReadBatch();
    try {
        // The transaction may already be gone, given up by the engine; then the target is only
        // refreshed, so that it no longer shows the lost rows.
        if (m_target.inTransaction())
            m_target.rollback();
        else
            m_target.refresh();
        // The lookup still knows the rows of the lost batch, and the replay would take them for
        // duplicates. Reading the target again removes them.
        if (m_lookup)
            m_lookup->Read(m_target);
    } catch (const std::exception&) {
        m_lookup.reset(); // the lookups go to the target's indexes again
    }
    // Works on its own copy, so that the member can be emptied before the rows are written again.
    const QList<int> recNos = m_batchRecNos;
    m_batchRecNos.clear();
    // Takes back what the batch had counted. If 30 rows were added before it and 20 in it, Added
    // goes from 50 back to 30, and the replay counts those 20 afresh.
    m_counts = m_batchStartCounts;
    m_targetCount = m_batchStartTargetCount;
    for (const int recNo : recNos) {
        const TCopyResult result = CopyRecNo(recNo);
        // Ends only the replay; CopyRecords sees LimitReached and leaves its loop.
        if (result == TCopyResult::Limit) {
            m_counts.LimitReached = true;
            return;
        }
        Count(result);
    }
}

// Each handled row raises exactly one counter; Limit raises none, because that row was neither
// written nor judged.
void TAddressCopyJob::Count(TCopyResult result)
{
    switch (result) {
    case TCopyResult::Added:
        ++m_counts.Added;
        break;
    case TCopyResult::Overwritten:
        ++m_counts.Overwritten;
        break;
    case TCopyResult::Skipped:
        ++m_counts.Skipped;
        break;
    case TCopyResult::Failed:
        ++m_counts.Failed;
        break;
    case TCopyResult::Limit:
        break;
    }
}

// Puts the source on the row, which CopyRecord and its helpers then read from the cursor. A
// negative RecNo and a failing read both count as a failed row.
TCopyResult TAddressCopyJob::CopyRecNo(int recNo)
{
    if (recNo < 0)
        return TCopyResult::Failed;
    try {
        if (!m_source.findKey({recNo}))
            return TCopyResult::Failed; // deleted since the list was read
    } catch (const std::exception&) {
        return TCopyResult::Failed;
    }
    return CopyRecord();
}

// Decides in a fixed order: the limit, equal numbers, an equal customer code, then the write. An
// exception on the way makes this row fail and leaves the copy running.
TCopyResult TAddressCopyJob::CopyRecord()
{
    // Tested ahead of the duplicate checks, so a full target ends the copy whatever the row would
    // have led to.
    if (m_targetCount >= MaxAdrsRecordCount) {
        m_source.endReadBatch(); // nothing holds the source while the message waits
        if (!m_limitShown)
            MessageBoxPos(m_messageOwner,
                          QStringLiteral("最大登録件数10万件に達しました  \r\nこれ以上登録できません  "),
                          ProductTitle, MsgSeam::MbIconInformation);
        // Set for the whole of CopyRecords, so a replay that meets the limit again does not repeat
        // the message.
        m_limitShown = true;
        return TCopyResult::Limit;
    }
    try {
        // The search is made only when a box is checked and matches are to be skipped; if matches
        // are added anyway, its result would not matter.
        if (m_settings.NumberBoxCount() > 0 && m_settings.SameNumCheck == 1) {
            const bool same = m_settings.BothType == 1 ? FindSameNumberAny() : FindSameNumbersAll();
            if (same)
                return TCopyResult::Skipped;
        }
        bool overwrite = false;
        const AnsiString code = m_source.field(m_srcCustomCode).asAnsi();
        // An empty code matches nothing, so such rows are always appended. On a hit the target
        // already stands on the row that edit() will change.
        if (!code.isEmpty() && FindSameCustomCode(code)) {
            if (m_settings.SameCustomCheck == 1)
                return TCopyResult::Skipped;
            m_target.edit();
            overwrite = true;
        } else {
            m_target.append();
        }
        CopyFields();
        SetDateStamps();
        // Called when all fields are set but nothing is stored yet; an exception from it makes the
        // row fail like a failing post.
        if (BeforePost)
            BeforePost();
        const qint64 key = m_target.post();
        // Later rows of the same copy are compared with this one too: if two source rows share a
        // code that is new to the target, the second finds the first.
        if (m_lookup)
            m_lookup->Put(key, SourceValues());
        if (overwrite)
            return TCopyResult::Overwritten;
        // Only an appended row makes the target longer; an overwritten one returned before this
        // line.
        ++m_targetCount;
        return TCopyResult::Added;
    } catch (const std::exception&) {
        try {
            // Drops the half-filled record, so that the next row can start its own edit or append.
            m_target.cancel();
        } catch (const std::exception&) {
        }
        return TCopyResult::Failed;
    }
}

// Values as stored; an empty number reads 0 and an empty flag false, as their integer and flag forms.
void TAddressCopyJob::CopyFields()
{
    for (const auto& [from, to] : m_fields) {
        const TableField src = m_source.field(from);
        // The target has to be in edit or append state here, which CopyRecord sets just before.
        TableField dst = m_target.field(to);
        const FieldType type = src.type();
        if (src.isNull() && (type == FieldType::LongInt || type == FieldType::AutoInc))
            dst.setInteger(0);
        else if (src.isNull() && type == FieldType::Logical)
            dst.setBoolean(false);
        else
            dst.assign(src);
    }
}

void TAddressCopyJob::SetDateStamps()
{
    // A set Now replaces the clock, which allows fixed times.
    const auto now = [this] { return Now ? Now() : QDateTime::currentDateTime(); };
    // The choice for the update stamp counts only when the creation stamp is kept, which is why
    // UpdateControls disables its box otherwise.
    if (m_settings.SameAddDateTime) {
        m_target.field(m_dstAdd).assign(m_source.field(m_srcAdd));
        if (m_settings.SameUpdDateTime)
            m_target.field(m_dstUpd).assign(m_source.field(m_srcUpd));
        else
            m_target.field(m_dstUpd).setDateTime(now());
    } else {
        // One reading serves both stamps, so they name the same moment; the creation stamp is cut
        // to whole seconds.
        const QDateTime stamp = now();
        m_target.field(m_dstAdd).setDateTime(TruncateToSeconds(stamp));
        m_target.field(m_dstUpd).setDateTime(stamp);
    }
}

// The numbers and the customer code the target's row holds after a copy of the source's row.
TAddressCopyJob::TTargetLookup::TValues TAddressCopyJob::SourceValues()
{
    // Read from the source, which still stands on the copied row; CopyFields assigned these values
    // to the target unchanged.
    TTargetLookup::TValues values;
    for (int i = 0; i < 4; ++i)
        values[size_t(i)] = m_source.field(m_srcNumbers[i]).asAnsi();
    values[TTargetLookup::CodeSlot] = m_source.field(m_srcCustomCode).asAnsi();
    return values;
}

// Puts the target on its first row with this customer code.
bool TAddressCopyJob::FindSameCustomCode(const AnsiString& code)
{
    // Without the lookup, locate does both parts: it searches and places the cursor.
    if (!m_lookup)
        return m_target.locate({QStringLiteral("CustomCode")}, {code});
    const QList<qint64> keys = m_lookup->Rows(TTargetLookup::CodeSlot, code);
    if (keys.isEmpty())
        return false;
    // The lookup knows the row but the table no longer has it. The exception reaches CopyRecord,
    // which counts the source row as failed instead of editing some other row.
    if (!m_target.findKey({keys.first()}))
        throw TableError(TableErrorCode::RecordGone,
                         QStringLiteral("the target's record %1 is gone").arg(keys.first()));
    return true;
}

// Gives the numbers that are both checked and filled in the source's current row. Each keeps its
// slot, so a skipped number does not shift the others.
QList<TAddressCopyJob::TNumberItem> TAddressCopyJob::CheckedNumbers()
{
    const bool checked[4] = {m_settings.Tel, m_settings.Fax, m_settings.Portable1, m_settings.Portable2};
    QList<TNumberItem> items;
    for (int i = 0; i < 4; ++i)
        if (checked[i] && !m_source.field(m_srcNumbers[i]).isNull())
            items.append({m_srcNumbers[i], QLatin1String(NumberFields[i]), i});
    return items;
}

// Each checked number with a value is looked for on its own; any hit is a match.
bool TAddressCopyJob::FindSameNumberAny()
{
    for (const TNumberItem& item : CheckedNumbers()) {
        const AnsiString value = m_source.field(item.sourceField).asAnsi();
        // locate may move the target's cursor. That does no harm, as CopyRecord places it afresh
        // before an edit or appends a new row.
        if (m_lookup ? m_lookup->Has(item.slot, value) : m_target.locate({item.name}, {value}))
            return true;
    }
    return false;
}

// One target row must hold every checked number that has a value; numbers left empty take no part.
bool TAddressCopyJob::FindSameNumbersAll()
{
    const QList<TNumberItem> items = CheckedNumbers();
    // A row with none of the checked numbers matches nothing; the code below also needs a first
    // item.
    if (items.isEmpty())
        return false;
    if (m_lookup) {
        // The first number narrows the search to a few rows, and the others are then compared on
        // those. If Tel is found in rows 4 and 9 but Fax agrees only in row 9, row 9 is the match.
        const QList<qint64> keys =
            m_lookup->Rows(items.first().slot, m_source.field(items.first().sourceField).asAnsi());
        return std::any_of(keys.begin(), keys.end(), [&](qint64 key) {
            const TTargetLookup::TValues* held = m_lookup->Values(key);
            return held && std::all_of(items.begin(), items.end(), [&](const TNumberItem& item) {
                       return (*held)[size_t(item.slot)] == m_source.field(item.sourceField).asAnsi();
                   });
        });
    }
    QStringList fields;
    QVariantList values;
    for (const TNumberItem& item : items) {
        fields.append(item.name);
        values.append(m_source.field(item.sourceField).asAnsi());
    }
    // All values go into one call, so they must be found together in a single row.
    return m_target.locate(fields, values);
}

// ---- the window -----------------------------------------------------------------------------------------

namespace {

// Accepts only the ASCII digits 0 to 9 and refuses signs, inner blanks and full-width digits. An
// empty text is refused as well.
bool DigitsOnly(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

} // namespace

// Keeps a reference to the list's rows, so they must outlive the window.
TAddressCopy::TAddressCopy(QWidget* owner, TAddressListRows& rows)
    : QWidget(owner, OwnedWindowFlags), m_rows(rows)
{
    setObjectName(QStringLiteral("AddressCopy"));
    // Closing deletes the window, which clears AddressCopy and lets ShowAddressCopy build a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("他のアドレス帳にコピー"));
    SetHelpContext(this, HelpTopic);
    BuildWindow();

    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    TAddressCopySettings settings;
    settings.Read(ini);
    FillTargets();
    // Comes before ApplySettings, because checking a button fires its toggled signal and
    // UpdateDataCount then reads the range.
    InitRange(settings.BeginPos, settings.EndPos);
    ApplySettings(settings);
    // Called directly as well, since toggled is not sent for a button whose state did not change.
    UpdateControls();
    UpdateDataCount();

    // The window takes its final size before it is placed.
    adjustSize();
    PlaceFromSettings(this, ini, Section);
}

// Saves the position however the window ends, also when its owner deletes it.
TAddressCopy::~TAddressCopy()
{
    SaveWindowPosition(this, Section);
}

void TAddressCopy::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    // The window keeps to the size its layout asks for and can't be resized by the user.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto* enter = new TEnterMovesFocus(this);

    auto* grpTarget = Named<QGroupBox>(this, "grpTarget", QStringLiteral("コピー先のアドレス帳"));
    {
        auto* box = new QVBoxLayout(grpTarget);
        m_lvAdrs = Named<QListWidget>(grpTarget, "lvAdrs");
        m_lvAdrs->setSelectionMode(QAbstractItemView::SingleSelection);
        m_lvAdrs->setMinimumSize(360, 110);
        m_lvAdrs->setMaximumHeight(110);
        box->addWidget(m_lvAdrs);
    }
    root->addWidget(grpTarget);

    auto* grpData = Named<QGroupBox>(this, "grpData", QStringLiteral("コピーするデータ"));
    {
        auto* box = new QVBoxLayout(grpData);
        m_rbtnSelectData =
            Named<QRadioButton>(grpData, "rbtnSelectData", QStringLiteral("一覧で選択したデータ"));
        m_rbtnRangeData = Named<QRadioButton>(grpData, "rbtnRangeData", QStringLiteral("数値で範囲を指定"));
        m_rbtnAllData =
            Named<QRadioButton>(grpData, "rbtnAllData", QStringLiteral("一覧に表示されているすべてのデータ"));
        box->addWidget(m_rbtnSelectData);
        box->addWidget(m_rbtnRangeData);

        auto* range = new QHBoxLayout;
        range->setContentsMargins(20, 0, 0, 0);
        // Builds one label, edit and arrow pair for either end of the range and stores the widgets
        // in the members passed by reference.
        const auto rangeEdit = [&](const char* labelName, const QString& caption, const char* editName,
                                   const char* upName, const char* downName, QLabel*& label, QLineEdit*& edit,
                                   QToolButton*& up, QToolButton*& down) {
            label = Named<QLabel>(grpData, labelName, caption);
            edit = Named<QLineEdit>(grpData, editName);
            // Six digits are enough for 100000, the number the limit message names.
            edit->setMaxLength(6);
            edit->setFixedWidth(64);
            edit->setAlignment(Qt::AlignRight);
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            // Leads to eventFilter, which handles the step keys, Enter and the focus changes of
            // both edits.
            edit->installEventFilter(this);
            up = ArrowButton(grpData, upName, Qt::UpArrow);
            down = ArrowButton(grpData, downName, Qt::DownArrow);
            auto* arrows = new QVBoxLayout;
            arrows->setSpacing(0);
            arrows->addWidget(up);
            arrows->addWidget(down);
            range->addWidget(label);
            range->addWidget(edit);
            range->addLayout(arrows);
        };
        rangeEdit("lblBeginPos", QStringLiteral("開始位置"), "edtBeginPos", "udBeginPosUp", "udBeginPosDown",
                  m_lblBeginPos, m_edtBeginPos, m_udBeginPosUp, m_udBeginPosDown);
        range->addSpacing(12);
        rangeEdit("lblEndPos", QStringLiteral("終了位置"), "edtEndPos", "udEndPosUp", "udEndPosDown",
                  m_lblEndPos, m_edtEndPos, m_udEndPosUp, m_udEndPosDown);
        range->addStretch();
        box->addLayout(range);
        box->addWidget(m_rbtnAllData);

        auto* count = new QHBoxLayout;
        count->addStretch();
        count->addWidget(new QLabel(QStringLiteral("コピーする件数："), grpData));
        m_lblDataCount = Named<QLabel>(grpData, "lblDataCount");
        m_lblDataCount->setMinimumWidth(80);
        m_lblDataCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->addWidget(m_lblDataCount);
        box->addLayout(count);
    }
    root->addWidget(grpData);

    auto* grpNumber = Named<QGroupBox>(this, "grpNumber", QStringLiteral("電話番号の重複チェック"));
    {
        auto* box = new QVBoxLayout(grpNumber);
        auto* boxes = new QHBoxLayout;
        m_chkTel = Named<QCheckBox>(grpNumber, "chkTel", QStringLiteral("電話番号"));
        m_chkFax = Named<QCheckBox>(grpNumber, "chkFax", QStringLiteral("FAX番号"));
        m_chkPortable1 = Named<QCheckBox>(grpNumber, "chkPortable1", QStringLiteral("携帯番号１"));
        m_chkPortable2 = Named<QCheckBox>(grpNumber, "chkPortable2", QStringLiteral("携帯番号２"));
        for (QCheckBox* check : {m_chkTel, m_chkFax, m_chkPortable1, m_chkPortable2})
            boxes->addWidget(check);
        boxes->addStretch();
        box->addLayout(boxes);

        // Radio buttons with the same parent exclude one another. The two pairs in this group each
        // need a panel of their own, or only one of the four could be checked.
        auto* pnlBothType = Named<QWidget>(grpNumber, "pnlBothType");
        auto* both = new QHBoxLayout(pnlBothType);
        both->setContentsMargins(0, 0, 0, 0);
        m_rbtnBothAll = Named<QRadioButton>(pnlBothType, "rbtnBothAll", QStringLiteral("すべての項目が一致"));
        m_rbtnBothAny =
            Named<QRadioButton>(pnlBothType, "rbtnBothAny", QStringLiteral("いずれかの項目が一致"));
        both->addWidget(m_rbtnBothAll);
        both->addWidget(m_rbtnBothAny);
        both->addStretch();
        box->addWidget(pnlBothType);

        auto* pnlSameNum = Named<QWidget>(grpNumber, "pnlSameNum");
        auto* same = new QHBoxLayout(pnlSameNum);
        same->setContentsMargins(0, 0, 0, 0);
        same->addWidget(new QLabel(QStringLiteral("一致したデータは"), pnlSameNum));
        m_rbtnSameNumAdd =
            Named<QRadioButton>(pnlSameNum, "rbtnSameNumAdd", QStringLiteral("新規で登録する"));
        m_rbtnSameNumSkip = Named<QRadioButton>(pnlSameNum, "rbtnSameNumSkip", QStringLiteral("登録しない"));
        same->addWidget(m_rbtnSameNumAdd);
        same->addWidget(m_rbtnSameNumSkip);
        same->addStretch();
        box->addWidget(pnlSameNum);
    }
    root->addWidget(grpNumber);

    auto* grpCustom = Named<QGroupBox>(this, "grpCustom", QStringLiteral("同じ顧客コードのデータがある場合"));
    {
        auto* box = new QHBoxLayout(grpCustom);
        m_rbtnCustomOverwrite =
            Named<QRadioButton>(grpCustom, "rbtnCustomOverwrite", QStringLiteral("コピー先を上書きする"));
        m_rbtnCustomSkip = Named<QRadioButton>(grpCustom, "rbtnCustomSkip", QStringLiteral("コピーしない"));
        box->addWidget(m_rbtnCustomOverwrite);
        box->addWidget(m_rbtnCustomSkip);
        box->addStretch();
    }
    root->addWidget(grpCustom);

    auto* grpDate = Named<QGroupBox>(this, "grpDate", QStringLiteral("登録日時と更新日時"));
    {
        auto* box = new QVBoxLayout(grpDate);
        m_chkSameAddDateTime =
            Named<QCheckBox>(grpDate, "chkSameAddDateTime", QStringLiteral("コピー元の登録日時と同じにする"));
        m_chkSameUpdDateTime =
            Named<QCheckBox>(grpDate, "chkSameUpdDateTime", QStringLiteral("コピー元の更新日時と同じにする"));
        box->addWidget(m_chkSameAddDateTime);
        auto* upd = new QHBoxLayout;
        upd->setContentsMargins(20, 0, 0, 0);
        upd->addWidget(m_chkSameUpdDateTime);
        box->addLayout(upd);
    }
    root->addWidget(grpDate);

    m_pbCopy = Named<QProgressBar>(this, "pbCopy");
    m_pbCopy->setTextVisible(false);
    m_pbCopy->setValue(0);
    root->addWidget(m_pbCopy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnCopy = Named<QPushButton>(this, "btnCopy", QStringLiteral("コピー"));
    m_btnCancel = Named<QPushButton>(this, "btnCancel", QStringLiteral("キャンセル"));
    m_btnCancel->setAutoDefault(false);
    buttons->addWidget(m_btnCopy);
    buttons->addWidget(m_btnCancel);
    root->addLayout(buttons);

    // Radio buttons and check boxes go through the same steps, so the list is typed by their
    // common base class.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             m_rbtnSelectData, m_rbtnRangeData, m_rbtnAllData, m_chkTel, m_chkFax, m_chkPortable1,
             m_chkPortable2, m_rbtnBothAll, m_rbtnBothAny, m_rbtnSameNumAdd, m_rbtnSameNumSkip,
             m_rbtnCustomOverwrite, m_rbtnCustomSkip, m_chkSameAddDateTime, m_chkSameUpdDateTime}) {
        PaintCheckedBlue(button);
        // The range fields are disabled for this choice, so its target is the first number box
        // instead of the next control.
        if (button == m_rbtnSelectData)
            enter->addTarget(button, m_chkTel);
        else
            enter->addNext(button);
        // Switching a radio button fires this twice, once for the button going off and once for
        // the one going on. Both calls work out everything from the current state, so the second
        // ends with the right result.
        connect(button, &QAbstractButton::toggled, this, [this] {
            UpdateControls();
            UpdateDataCount();
        });
    }

    connect(m_udBeginPosUp, &QToolButton::clicked, this, [this] { StepRange(m_edtBeginPos, 1); });
    connect(m_udBeginPosDown, &QToolButton::clicked, this, [this] { StepRange(m_edtBeginPos, -1); });
    connect(m_udEndPosUp, &QToolButton::clicked, this, [this] { StepRange(m_edtEndPos, 1); });
    connect(m_udEndPosDown, &QToolButton::clicked, this, [this] { StepRange(m_edtEndPos, -1); });
    connect(m_btnCopy, &QPushButton::clicked, this, [this] { Copy(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

// Leaves out folders in State 1 and the current address book, so a book can't be copied into
// itself.
void TAddressCopy::FillTargets()
{
    m_lvAdrs->clear();
    for (const TAdrsFolderInfo& info : AdrsFolderList) {
        if (info.State == 1 || TMemIniFile::SameName(info.Name, CurrentAdrsName))
            continue;
        auto* item = new QListWidgetItem(info.Name, m_lvAdrs);
        // The folder is kept with the item as a fallback for TargetFolder.
        item->setData(Qt::UserRole, info.Folder);
    }
    if (m_lvAdrs->count() > 0)
        m_lvAdrs->setCurrentRow(0);
}

// Sets the bounds from the list and fits the saved range into them. With 50 rows, a saved 10 to 80
// becomes 10 to 50, and 40 to 20 becomes 1 to 20. An empty list gives 0 to 0.
void TAddressCopy::InitRange(int savedBegin, int savedEnd)
{
    const int count = m_rows.GetRecordCount();
    m_lowerBound = count > 0 ? 1 : 0;
    m_upperBound = count;
    m_beginPos = savedBegin <= 0 || savedBegin > count ? m_lowerBound : savedBegin;
    m_endPos = savedEnd <= 0 || savedEnd > count ? count : savedEnd;
    if (m_beginPos > m_endPos)
        m_beginPos = m_lowerBound;
    ShowRange();
}

void TAddressCopy::ApplySettings(const TAddressCopySettings& settings)
{
    // The array order gives the DataSelect values 0, 1 and 2; Read has already limited the value
    // to these.
    QRadioButton* const data[] = {m_rbtnSelectData, m_rbtnRangeData, m_rbtnAllData};
    data[settings.DataSelect]->setChecked(true);
    m_chkTel->setChecked(settings.Tel);
    m_chkFax->setChecked(settings.Fax);
    m_chkPortable1->setChecked(settings.Portable1);
    m_chkPortable2->setChecked(settings.Portable2);
    (settings.BothType == 1 ? m_rbtnBothAny : m_rbtnBothAll)->setChecked(true);
    (settings.SameNumCheck == 1 ? m_rbtnSameNumSkip : m_rbtnSameNumAdd)->setChecked(true);
    (settings.SameCustomCheck == 0 ? m_rbtnCustomOverwrite : m_rbtnCustomSkip)->setChecked(true);
    m_chkSameAddDateTime->setChecked(settings.SameAddDateTime);
    m_chkSameUpdDateTime->setChecked(settings.SameUpdDateTime);
}

// The counterpart of ApplySettings. Disabled controls are read too, so their choice is kept for
// the next time.
TAddressCopySettings TAddressCopy::Settings() const
{
    TAddressCopySettings s;
    s.DataSelect = m_rbtnRangeData->isChecked() ? 1 : (m_rbtnAllData->isChecked() ? 2 : 0);
    // Comes from the stored position, not from the edit's text, so a half-typed number has no
    // effect until ApplyRangeEdit takes it.
    s.BeginPos = m_beginPos;
    s.EndPos = m_endPos;
    s.Tel = m_chkTel->isChecked();
    s.Fax = m_chkFax->isChecked();
    s.Portable1 = m_chkPortable1->isChecked();
    s.Portable2 = m_chkPortable2->isChecked();
    s.BothType = m_rbtnBothAny->isChecked() ? 1 : 0;
    s.SameNumCheck = m_rbtnSameNumSkip->isChecked() ? 1 : 0;
    s.SameCustomCheck = m_rbtnCustomOverwrite->isChecked() ? 0 : 1;
    s.SameAddDateTime = m_chkSameAddDateTime->isChecked();
    s.SameUpdDateTime = m_chkSameUpdDateTime->isChecked();
    return s;
}

void TAddressCopy::UpdateControls()
{
    const bool range = m_rbtnRangeData->isChecked();
    SetEditEnabled(m_edtBeginPos, range);
    SetEditEnabled(m_edtEndPos, range);
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblBeginPos, m_lblEndPos, m_udBeginPosUp,
                                                      m_udBeginPosDown, m_udEndPosUp, m_udEndPosDown})
        w->setEnabled(range);

    // One box is enough to decide what happens to a match; matching all or any needs at least two.
    const int boxes = Settings().NumberBoxCount();
    m_rbtnBothAll->setEnabled(boxes >= 2);
    m_rbtnBothAny->setEnabled(boxes >= 2);
    m_rbtnSameNumAdd->setEnabled(boxes >= 1);
    m_rbtnSameNumSkip->setEnabled(boxes >= 1);
    m_chkSameUpdDateTime->setEnabled(m_chkSameAddDateTime->isChecked());
}

void TAddressCopy::UpdateDataCount()
{
    // Kept in a member because Copy uses it for the progress range, and the button stays off while
    // it is 0.
    m_dataCount = AddressCopyDataCount(Settings(), m_rows);
    m_lblDataCount->setText(QString::number(m_dataCount) + QStringLiteral(" 件"));
    m_btnCopy->setEnabled(m_dataCount > 0);
}

// Called through the observer. A changed number of rows makes the old positions meaningless, so
// the range goes back to the whole list; otherwise it stays and only the count is renewed.
void TAddressCopy::UpdateDataRange()
{
    const int count = m_rows.GetRecordCount();
    if (count != m_upperBound) {
        m_lowerBound = count > 0 ? 1 : 0;
        m_upperBound = count;
        m_beginPos = m_lowerBound;
        m_endPos = count;
        // The values to fall back on are renewed too, so an edit left with bad text does not
        // return to a position of the old list.
        m_enteredBegin = m_beginPos;
        m_enteredEnd = m_endPos;
        ShowRange();
    }
    UpdateDataCount();
}

void TAddressCopy::ShowRange()
{
    m_edtBeginPos->setText(QString::number(m_beginPos));
    m_edtEndPos->setText(QString::number(m_endPos));
}

// Keeps the start from passing the end by moving the end along: with 3 to 5, a start of 8 gives 8
// to 8.
void TAddressCopy::SetBeginPos(int value)
{
    m_beginPos = value;
    if (m_beginPos > m_endPos)
        m_endPos = m_beginPos;
    ShowRange();
    UpdateDataCount();
}

// The mirror case: with 3 to 5, an end of 2 gives 2 to 2.
void TAddressCopy::SetEndPos(int value)
{
    m_endPos = value;
    if (m_endPos < m_beginPos)
        m_beginPos = m_endPos;
    ShowRange();
    UpdateDataCount();
}

int TAddressCopy::RangeValue(QLineEdit* edit) const
{
    return edit == m_edtBeginPos ? m_beginPos : m_endPos;
}

// Takes a valid value from the edit, or puts back the one it had when it was entered; true when the
// value changed.
bool TAddressCopy::ApplyRangeEdit(QLineEdit* edit)
{
    const bool begin = edit == m_edtBeginPos;
    // A reference, so one piece of code updates the right remembered value for either edit.
    int& entered = begin ? m_enteredBegin : m_enteredEnd;
    const QString text = edit->text().trimmed();
    bool ok = DigitsOnly(text);
    // toInt clears ok when the number does not fit an int, which leads to the same restore as bad
    // text.
    const int value = ok ? text.toInt(&ok) : 0;
    if (!ok || value < m_lowerBound || value > m_upperBound) {
        // The bounds may have changed since the edit was entered, so the old value is clamped
        // before it is put back.
        const int restored = std::clamp(entered, m_lowerBound, m_upperBound);
        begin ? SetBeginPos(restored) : SetEndPos(restored);
        return false;
    }
    // Compared before the setter runs, because afterwards the stored position would equal the
    // value.
    const bool changed = value != RangeValue(edit);
    begin ? SetBeginPos(value) : SetEndPos(value);
    entered = value;
    edit->selectAll();
    return changed;
}

// Steps from the stored position, not from typed text that was not taken yet. At 95 of 100 rows, a
// step of 10 stops at 100.
void TAddressCopy::StepRange(QLineEdit* edit, int delta)
{
    const int value = std::clamp(RangeValue(edit) + delta, m_lowerBound, m_upperBound);
    edit == m_edtBeginPos ? SetBeginPos(value) : SetEndPos(value);
    if (edit->hasFocus())
        edit->selectAll();
}

bool TAddressCopy::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The cast gives null for an object that is no line edit, so it ends here as well.
    if (edit != m_edtBeginPos && edit != m_edtEndPos)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Remembers the position at entry, which ApplyRangeEdit puts back if the typed text is not
    // valid.
    case QEvent::FocusIn:
        (edit == m_edtBeginPos ? m_enteredBegin : m_enteredEnd) = RangeValue(edit);
        break;
    // Takes over the text on leaving and then lets the edit handle the event itself, as it must to
    // end its editing state.
    case QEvent::FocusOut:
        ApplyRangeEdit(edit);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            StepRange(edit, 1);
            // Returning true keeps the key from the edit; the other step keys and Enter do the
            // same.
            return true;
        case Qt::Key_PageUp:
            StepRange(edit, 10);
            return true;
        case Qt::Key_Down:
            StepRange(edit, -1);
            return true;
        case Qt::Key_PageDown:
            StepRange(edit, -10);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A changed value keeps the focus here with its text selected, so the user sees it
            // taken; the next Enter moves on. An unchanged or restored value moves on at once.
            if (!ApplyRangeEdit(edit))
                if (QWidget* next = TEnterMovesFocus::nextInTabOrder(edit))
                    TEnterMovesFocus::focusWithCaretAtEnd(next);
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString TAddressCopy::TargetFolder() const
{
    const QListWidgetItem* item = m_lvAdrs->currentItem();
    // A list can have a current item that is not selected; only a selected one counts as a choice.
    if (!item || !item->isSelected())
        return QString();
    // The folder is looked up again by name, since the list of folders may have changed after the
    // window was filled.
    for (const TAdrsFolderInfo& info : AdrsFolderList)
        if (info.State != 1 && TMemIniFile::SameName(info.Name, item->text()))
            return info.Folder;
    return item->data(Qt::UserRole).toString();
}

// Asks for confirmation, opens the target for exclusive use, runs the job, saves the choices and
// closes the window. Each early return leaves the window open and the stored settings untouched.
void TAddressCopy::Copy()
{
    const QString folder = TargetFolder();
    if (folder.isEmpty()) {
        MessageBoxPos(this, QStringLiteral("コピー先のアドレス帳を選択してください  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        m_lvAdrs->setFocus();
        return;
    }
    if (MessageBoxPos(
            this,
            QStringLiteral(
                "アドレス帳のデータを、指定した他のアドレス帳にコピーします  \r\nよろしいですか？  "),
            ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    const TAddressCopySettings settings = Settings();
    // Overwriting can't be undone here, so it is confirmed separately, with No as the default
    // button.
    if (settings.SameCustomCheck == 0 &&
        MessageBoxPos(this,
                      QStringLiteral("コピー先のアドレス帳に、同じ顧客コードのデータが見つかった場合に  \r\n"
                                     "そのデータを上書きしてしまう設定ですが、よろしいですか？  "),
                      ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconExclamation | MsgSeam::MbDefButton2) !=
            MsgSeam::IdYes)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const struct TCursorBack
    {
        // Puts the cursor back on every way out, including the return when a table can't be
        // opened.
        ~TCursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    // The maximum is at least 1, because Qt shows a range of 0 to 0 as a busy bar without an end.
    m_pbCopy->setRange(0, std::max(1, m_dataCount));
    m_pbCopy->setValue(0);
    m_pbCopy->repaint();

    Table* source = DMQuenrid215 ? DMQuenrid215->AdrsTable() : nullptr;
    // A target that could not be opened is not closed again; CloseAdrsExclusive runs only after a
    // successful opening.
    if (!source || !source->active() || !DMQuenrid215->OpenAdrsExclusive(folder))
        return;
    TAddressCopyCounts counts;
    // Set beforehand, so that an exception from the job can still report all rows as failed.
    counts.DataCount = m_dataCount;
    try {
        // Lives only inside the try block, so the job and its references to the table are gone
        // before the target is closed.
        TAddressCopyJob job(*source, *DMQuenrid215->AdrsExclusiveTable(), settings, this);
        // Spares a repaint for every row: 5000 rows give a step of 25. Below 400 rows the step is
        // 1, and the last row is always shown.
        const int step = std::max(1, m_dataCount / 200);
        job.OnProgress = [this, step](int done) {
            if (done % step == 0 || done == m_dataCount) {
                m_pbCopy->setValue(done);
                m_pbCopy->repaint();
            }
        };
        job.CopyRecords(m_rows);
        counts = job.Counts();
    } catch (const std::exception&) {
        counts.Failed = counts.DataCount;
    }
    // Reached after success and failure alike, since the exceptions above are caught.
    DMQuenrid215->CloseAdrsExclusive();

    // The file is read again just before writing, so that settings changed elsewhere since the
    // window opened are kept.
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    settings.Write(ini);
    ini.UpdateFile();

    MessageBoxPos(this, AddressCopySummary(counts), ProductTitle, MsgSeam::MbIconInformation);
    close();
}

// Does nothing while the window is not open.
void TAddressCopyObserver::UpdateDataRange()
{
    if (AddressCopy)
        AddressCopy->UpdateDataRange();
}

TAddressCopy* ShowAddressCopy(QWidget* owner, TAddressListRows& rows)
{
    // Only one such window exists at a time. An open one is brought to the front and keeps the
    // owner and rows it was made with; the arguments are then not used.
    if (AddressCopy) {
        if (AddressCopy->isMinimized())
            AddressCopy->showNormal();
        else
            AddressCopy->show();
        AddressCopy->raise();
        AddressCopy->activateWindow();
        return AddressCopy;
    }
    AddressCopy = new TAddressCopy(owner, rows);
    AddressCopy->show();
    return AddressCopy;
}
