// The telephone prefix conversion of the current book and the sender records.
#pragma once

#include "maintenance/TableTools.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class Table;

// The number rules over the characters of an already trimmed text, hyphens included; nothing is removed.
// Old mobile prefixes 010/020/030/040/080 become 090 and 050/060 become 070, each followed by the second
// character and the rest (texts of 4 to 10 characters); a 06 number shorter than 10 characters gets "066".
QString ConvertPrefix(const QString& text);
// From 2000 on, a text longer than 4 characters beginning with "0720" gets "0728" instead.
QString ConvertArea0720(const QString& text, const QDate& today);
// The new text of a field, trimmed, when the rules change it; nothing when they do not (blanks alone never
// count) or when the trimmed text does not begin with "0".
std::optional<QString> ConvertPhoneNumber(const QString& text, const QDate& today);

struct TKykbnCounts
{
    int processed = 0;
    int converted = 0;
};

// Puts fields of every record of table (primary order) through ConvertPhoneNumber. A record with a change is
// posted, with stamp (when not empty) set to now, and counted; one that cannot take its new values keeps its
// old ones and is not counted (ConvertInBatches: one transaction over the run, or the caller's); step is
// called once per record. A table error other than a refused value rolls back the run and goes on to the
// caller.
int ConvertPhoneFields(Table& table, const QStringList& fields, const QString& stamp, const QDateTime& now,
                       const std::function<void()>& step, const std::function<void(qint64 key)>& posted = {});

// The file in the data folder that stands while a run commits the book and then the sender records: what
// the start needs to finish the run or to know that nothing of it was committed.
inline constexpr const char* KykbnPendingFileName = "Kykbn.pending";

struct TKykbnPending
{
    struct TSender
    {
        qint64 recNo = 0;
        AnsiString tel, fax; // the converted values, whole
        bool operator==(const TSender&) const = default;
    };
    QString stamp;         // the run's UpdDateTime as stored, "yyyy-MM-dd hh:mm:ss.zzz"
    QString bookFolder;    // the book's folder name under the address book folder
    qint64 bookRecNo = -1; // a book record the run changed; -1 when it changed none
    QList<TSender> senders;
    bool operator==(const TKykbnPending&) const = default;
};

QByteArray EncodeKykbnPending(const TKykbnPending& pending);
// Nothing for bytes that are not a whole, well-formed file of EncodeKykbnPending.
std::optional<TKykbnPending> DecodeKykbnPending(const QByteArray& bytes);
// At the start, before any table opens: a run cut between its two commits is finished (the book committed:
// the sender records get their recorded values) or left as it was (nothing committed), and the user is told
// over owner. A file that cannot be read changes nothing.
void SettleCutKykbn(QWidget* owner);

class TConvertKykbn : public TConvertToolDialog
{
public:
    TConvertKykbn(QWidget* owner, std::function<bool()> closeChildren);

    void btnConvertClick() override;
    // The counts of the last run.
    TKykbnCounts Counts() const { return m_counts; }

private:
    bool Convert();

    TKykbnCounts m_counts;
};
