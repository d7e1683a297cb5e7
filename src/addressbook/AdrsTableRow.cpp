// Adrs.DB rows through the table engine as the address record and the narrowing read them.
#include "addressbook/AdrsTableRow.h"

#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "platform/TableEngine.h"

#include <cstring>

// Reads the fields of the row the shared table stands on, by name, and supplies the hyphenation
// and decryption functions used on such rows. The field readers go through fieldIndex, which
// remembers each name's position until the table has another definition object and throws
// TableError for an unknown name. FindRecNo moves the table itself, so later reads come from the
// row it found.
int TAdrsTableRow::fieldIndex(const char* name) const
{
    const TableDef& def = m_table->definition();
    if (m_definition != &def) { // reopened: field positions may differ
        m_fieldIndexes.clear();
        m_definition = &def;
    }
    // The lookup borrows the name; only a name seen for the first time is copied.
    const QByteArray borrowed = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
    auto it = m_fieldIndexes.constFind(borrowed);
    if (it == m_fieldIndexes.constEnd()) {
        const QByteArray key(name);
        const int index = def.fieldIndex(QString::fromLatin1(key));
        if (index < 0)
            throw TableError(
                TableErrorCode::UnknownField,
                QStringLiteral("%1: no field \"%2\"").arg(def.fileName, QString::fromLatin1(key)));
        it = m_fieldIndexes.insert(key, index);
    }
    return *it;
}

AnsiString TAdrsTableRow::FieldBytes(const char* name) const
{
    return m_table->field(fieldIndex(name)).asAnsi(); // null reads empty
}

qint32 TAdrsTableRow::FieldInt(const char* name) const
{
    return qint32(m_table->field(fieldIndex(name)).asInteger());
}

bool TAdrsTableRow::FieldBool(const char* name) const
{
    return m_table->field(fieldIndex(name)).asBoolean();
}

QDateTime TAdrsTableRow::FieldDateTime(const char* name) const
{
    return m_table->field(fieldIndex(name)).asDateTime();
}

std::optional<qint64> TAdrsTableRow::FieldWallClock(const char* name) const
{
    const TableField field = m_table->field(fieldIndex(name));
    // Null is kept apart from a stored 0, which comes back as a value.
    if (field.isNull())
        return std::nullopt;
    return field.asInteger();
}

void TAdrsTableRow::BeginReadBatch()
{
    m_table->beginReadBatch();
}

void TAdrsTableRow::EndReadBatch()
{
    m_table->endReadBatch();
}

bool TAdrsTableRow::FindRecNo(qint32 recNo)
{
    // RecNo is the key of the primary index, which the empty name selects. The index is switched
    // only when another one is active.
    if (!m_table->indexName().isEmpty())
        m_table->setIndexName(QString());
    return m_table->findKey({recNo});
}

THyphenateFunc AdrsHyphenateFunc()
{
    return [](const AnsiString& digits) { return HyphenatePhoneText(digits); };
}

THyphenateFunc CachedHyphenateFunc()
{
    // The lambda holds the cache by shared pointer, so copies of the returned function fill and
    // use one cache, which lives as long as the last copy.
    auto cache = std::make_shared<THyphenCache>();
    return [cache](const AnsiString& digits) { return cache->Hyphenate(digits); };
}

TDecipherFunc AdrsDecipherFunc()
{
    return [](const AnsiString& cipherText) -> AnsiString {
        try {
            return DecryptFieldText(cipherText, FieldCipherKey);
        } catch (const std::exception&) {
            return {};
        }
    };
}
