// In-memory address list and sender rows, and reading them from table files.
#include "designers/DesignerData.h"

#include "platform/IniFile.h"
#include "platform/TableEngine.h"

#include <QFileInfo>

// Supplies address and sender records as rows of named field values, either held in memory or read
// from tables on demand. CurrentTableRow is the common step that copies a table's current record
// into a row, and Text later returns a field as ANSI bytes. Callers get record numbers first and
// then locate a row by its number. The table-backed sources return pointers into a buffer of their
// own, so a row is good only until that buffer is filled again.
AnsiString TMemoryRow::Text(const QString& field) const
{
    const QVariant v = Fields.value(field);
    // Alpha and memo fields are stored as ANSI bytes and must pass unchanged; toString would
    // decode them as UTF-8. A field the row does not have gives empty text through the conversion
    // below.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return ToAnsi(v.toString());
}

qint32 TMemoryAddressList::GetRecNo(int index) const
{
    return index >= 0 && size_t(index) < Rows.size() ? Rows[size_t(index)].RecNo() : -1;
}

qint32 TMemoryAddressList::GetFirstSelectedRecNo() const
{
    return Selected >= 0 && size_t(Selected) < Rows.size() ? Rows[size_t(Selected)].RecNo() : -1;
}

// The first row with the number wins. The pointer leads into Rows and is void once that vector
// grows or is replaced.
const TMergeRow* TMemoryAddressList::LocateRecord(qint32 recNo) const
{
    for (const TMemoryRow& row : Rows)
        if (row.RecNo() == recNo)
            return &row;
    return nullptr;
}

std::vector<qint32> TMemorySenders::SenderRecNos() const
{
    std::vector<qint32> recNos;
    for (const TMemoryRow& row : Rows)
        recNos.push_back(row.RecNo());
    return recNos;
}

const TMergeRow* TMemorySenders::LocateSender(qint32 recNo) const
{
    for (const TMemoryRow& row : Rows)
        if (row.RecNo() == recNo)
            return &row;
    return nullptr;
}

bool ReadTableRows(const QString& path, std::vector<TMemoryRow>& rows, QString* error)
{
    try {
        const QFileInfo info(path);
        Table table;
        table.setDatabaseName(info.absolutePath());
        table.setTableName(info.fileName());
        table.open();
        // Rows are appended to what the caller passed, and those read before a failure stay there.
        for (table.first(); !table.eof(); table.next())
            rows.push_back(CurrentTableRow(table));
        table.close();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

TMemoryRow CurrentTableRow(Table& table)
{
    TMemoryRow row;
    const TableDef& def = table.definition();
    for (int i = 0; i < def.fields.size(); ++i) {
        TableField field = table.field(i);
        // Text is kept as the table's raw bytes for Text to return; other types keep their typed
        // value.
        if (field.type() == FieldType::Alpha || field.type() == FieldType::Memo)
            row.Fields.insert(field.name(), field.asAnsi());
        else
            row.Fields.insert(field.name(), field.value());
    }
    return row;
}

TTableAddressSource::TTableAddressSource(Table& adrs, std::function<int()> count,
                                         std::function<qint32(int)> recNo,
                                         std::function<int()> firstSelectedIndex)
    : m_adrs(adrs), m_count(std::move(count)), m_recNo(std::move(recNo)),
      m_firstSelected(std::move(firstSelectedIndex))
{
}

qint32 TTableAddressSource::GetFirstSelectedRecNo() const
{
    const int index = m_firstSelected();
    // Without a selection the number callback is not asked, so it need not handle a negative
    // index.
    return index < 0 ? -1 : m_recNo(index);
}

const TMergeRow* TTableAddressSource::LocateRecord(qint32 recNo) const
{
    if (!m_adrs.active() || !m_adrs.locate({QStringLiteral("RecNo")}, {recNo}))
        return nullptr;
    // One buffer serves all calls: the next successful search overwrites the row handed out
    // before. The search also moves the shared table's cursor.
    m_row = CurrentTableRow(m_adrs);
    return &m_row;
}

TTableRowStream::TTableRowStream(const QString& path) : m_table(std::make_unique<Table>())
{
    const QFileInfo info(path);
    m_table->setDatabaseName(info.absolutePath());
    m_table->setTableName(info.fileName());
    m_table->open();
    const int recNo = m_table->fieldIndex(QStringLiteral("RecNo"));
    m_table->beginReadBatch();
    // Collects the numbers in table order up front, so that GetRecNo answers without moving the
    // cursor LocateRecord relies on.
    for (m_table->first(); !m_table->eof(); m_table->next())
        m_recNos.push_back(qint32(m_table->field(recNo).value().toLongLong()));
    m_table->endReadBatch();
    // Back to the start, so that the first LocateRecord for row 0 matches without a search.
    m_table->first();
}

TTableRowStream::~TTableRowStream() = default;

qint32 TTableRowStream::GetRecNo(int index) const
{
    return index >= 0 && size_t(index) < m_recNos.size() ? m_recNos[size_t(index)] : -1;
}

const TMergeRow* TTableRowStream::LocateRecord(qint32 recNo) const
{
    if (recNo == m_rowRecNo)
        return &m_row;
    // The next record in table order is the next row; anything else is searched for.
    bool found = false;
    // With numbers 5, 8, 9, asking for 5 matches at the cursor and asking for 8 takes one step.
    // Asking for 5 again steps to 9, does not match and falls back to the search.
    if (m_rowRecNo >= 0 && !m_table->eof()) {
        m_table->next();
        found =
            !m_table->eof() && m_table->fieldByName(QStringLiteral("RecNo")).value().toLongLong() == recNo;
    } else if (m_rowRecNo < 0 && !m_table->eof()) {
        found = m_table->fieldByName(QStringLiteral("RecNo")).value().toLongLong() == recNo;
    }
    if (!found)
        found = m_table->locate({QStringLiteral("RecNo")}, {recNo});
    if (!found) {
        // Forgets the buffered row, so the next call tests the record at the cursor instead of
        // stepping past it.
        m_rowRecNo = -1;
        return nullptr;
    }
    m_row = CurrentTableRow(*m_table);
    m_rowRecNo = recNo;
    return &m_row;
}

void TTableSenderSource::read() const
{
    m_rows.clear();
    // A table that was already open is left open, though its cursor has moved; one opened here is
    // closed again, even after a failed read.
    const bool wasOpen = m_senders.active();
    try {
        if (!wasOpen)
            m_senders.open();
        for (m_senders.first(); !m_senders.eof(); m_senders.next())
            m_rows.push_back(CurrentTableRow(m_senders));
    } catch (const std::exception&) {
        // A sender table that cannot be read has no senders: the sender frames stay empty.
        m_rows.clear();
    }
    if (!wasOpen && m_senders.active())
        m_senders.close();
}

std::vector<qint32> TTableSenderSource::SenderRecNos() const
{
    // Reads afresh on each call, which voids row pointers handed out earlier.
    read();
    std::vector<qint32> recNos;
    for (const TMemoryRow& row : m_rows)
        recNos.push_back(row.RecNo());
    return recNos;
}

// Searches the rows of the last SenderRecNos call and does not read the table itself, so that call
// has to come first.
const TMergeRow* TTableSenderSource::LocateSender(qint32 recNo) const
{
    for (const TMemoryRow& row : m_rows)
        if (row.RecNo() == recNo)
            return &row;
    return nullptr;
}

qint32 LoadDefaultSender(const QString& dataFolder)
{
    // Gives 0 when the file has no such key.
    return TMemIniFile(dataFolder + QStringLiteral("Sender.ini")).ReadInteger("SENDER", "Default", 0);
}
