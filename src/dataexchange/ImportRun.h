// The import run: each data line appended or matched and updated, refused lines written to "InError.txt".
#pragma once

#include "dataexchange/ImportConvert.h"
#include "dataexchange/ImportReader.h"

#include <QCoreApplication>
#include <QHash>

#include <map>
#include <vector>

class THistoryData;

namespace ImportError {
inline constexpr int Stored = 0;
inline constexpr int Stop = 9;
inline constexpr int ColumnCount = 1;
inline constexpr int OpenQuote = 2;
inline constexpr int TooLong = 3;
inline constexpr int PostalUnknown = 4;   // a 6-digit postal code whose 0 put back gives no known code
inline constexpr int PostalElsewhere = 5; // ... or a code that is not one of the address's codes
inline constexpr int PhoneExponent = 6;   // a telephone number in a spreadsheet's exponent form
inline constexpr int PhoneNoZero = 7;     // a telephone number without its 0 that stays invalid with it
inline constexpr int PostalLength = 8;    // a postal code of other than 7 digits that nothing completes
inline constexpr int EndMark = 10;        // the end-of-file mark 0x1A inside the file
inline constexpr int PhoneInvalid = 14;   // a telephone number that is no valid Japanese number
inline constexpr int PhoneNotFirst = 15;  // other digits before the telephone number (an extension first)
inline constexpr int CodeTooLong = 13;    // a customer code longer than its field
inline constexpr int AppendBadCode = 11;
inline constexpr int AppendCodeUsed = 12;
inline constexpr int AppendRefused = 19;
inline constexpr int UpdateSame = 21;
inline constexpr int UpdateUnmatched = 25; // nothing changed, and a group or sender name matched none
inline constexpr int UpdateNoMatch = 22;
inline constexpr int UpdateBadCode = 23;
inline constexpr int UpdateCodeUsed = 24;
inline constexpr int UpdateRefused = 29;
inline constexpr int Other = 99;
} // namespace ImportError

// The reason text of an error line; notes say which names an unchanged update did not match.
QString ImportErrorReason(int code, const TImportNotes& notes = {});
// The note of a stored line: what it did not keep as the file gave it.
QString ImportNotesReason(const TImportNotes& notes);
// The code of a value the conversion refused.
int ImportErrorCode(const EImportValueError& e);

// The table lost the lines stored since the last commit (the commit failed, or a failed post took the open
// batch with it); what the message says is the cause.
class EImportCommitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr qint64 ImportRecordLimit = 100000;

// The Adrs.DB operations of a run.
class TImportTable
{
public:
    virtual ~TImportTable() = default;
    virtual qint64 RecordCount() = 0;
    // RecNo of the first record with the code in index order.
    virtual std::optional<qint32> FindCustomCode(const AnsiString& code) = 0;
    virtual std::optional<TAdrsDataRec> ReadRecord(qint32 recNo) = 0;
    // False when the table refuses the row; nothing of it is stored then.
    virtual bool Append(const TAdrsDataRec& rec) = 0;
    virtual bool Update(const TAdrsDataRec& rec) = 0;
    // Posts between Begin and Commit are stored together or not at all. Commit throws when they are not
    // stored; Append and Update throw EImportCommitError when a failed post took the whole batch with it.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
};

// The input histories fed by stored lines: held until the run is kept, then put in the lists and each changed
// list saved once, so that a run the table loses leaves the lists as they were, in memory too.
class TImportHistories
{
public:
    // Department, post, honorific and keyword 6..8 lists; a null list is passed over.
    explicit TImportHistories(std::array<THistoryData*, 6> lists) : m_lists(lists) {}
    void Add(const TImportLine& line);
    // Puts the held texts in their lists and saves the changed lists; false when one could not be written.
    bool Save();
    // Forgets the held texts.
    void Drop();

private:
    void put(int list, const AnsiString& text);

    std::array<THistoryData*, 6> m_lists;
    // Per list the texts fed, each once, in the order of its latest feeding: putting them in that order in
    // front of the list gives what feeding them one by one would.
    struct THeld
    {
        std::vector<AnsiString> order;
        QHash<AnsiString, std::size_t> at;
    };
    std::array<THeld, 6> m_held;
};

// "InError.txt" and "InNote.txt": emptied by the first line of a run, owner-only since they hold protected
// columns.
class TImportErrorFile
{
public:
    // held: the lines go to a file beside path that takes its place only through Keep, so that a run the
    // table does not keep, or one that is killed, leaves path as it was.
    explicit TImportErrorFile(QString path, bool held = false) : m_path(std::move(path)), m_held(held) {}
    // Throws EImportReadError when the file cannot be written. fileLine, when not 0, names the file line
    // the record starts on after the reason; a cause follows the reason in brackets.
    void Write(qint64 lineNumber, int code, const AnsiString& line, qint64 fileLine = 0,
               const QString& cause = {}, const QString* wideLine = nullptr, const TImportNotes& notes = {});
    // A line with a reason of its own (the notes of stored lines).
    void WriteText(qint64 lineNumber, const QString& reason, const AnsiString& line,
                   const QString* wideLine = nullptr);
    // The file is UTF-8 with a byte-order mark, so that a line can quote what CP932 lacks (a Unicode import
    // file's texts, given as wideLine); set before the first line.
    void SetUnicode(bool unicode) { m_unicode = unicode; }
    bool Written() const { return m_written; }
    // A held file: Keep puts the lines written in path's place (false when it cannot; they are dropped then);
    // Drop removes them, a killed run's too. Neither does anything to a file that is not held.
    bool Keep();
    void Drop();

private:
    QString writtenPath() const { return m_held ? m_path + QStringLiteral(".new") : m_path; }

    QString m_path;
    bool m_held;
    bool m_written = false;
    bool m_unicode = false;
};

struct TImportRunSettings
{
    bool update = false;
    bool matchByRecNo = true; // update: "レコード番号"; otherwise "顧客コード"
    bool skipFirst = false;
    int columnCount = 1;
    int matchColumn = 0;
    TImportEncoding encoding = TImportEncoding::Cp932;
    TImportOptions options;
};

// Stored lines that did not keep a value as the file gave it: how many, and the first of their numbers.
struct TImportNoteLines
{
    static constexpr qsizetype Kept = 1000;
    qint64 count = 0;
    QList<qint64> lines;
    void Add(qint64 line)
    {
        ++count;
        if (lines.size() < Kept)
            lines.append(line);
    }
};

struct TImportRunResult
{
    qint64 readCount = 0;
    qint64 doneCount = 0;
    qint64 refusedCount = 0; // lines not stored for a reason other than the record limit
    bool errorFileWritten = false;
    bool errorFileCut = false; // the error file could not take every refused line
    bool runLost = false;      // the table kept nothing of the run: the book is as it was before
    bool limitReached = false;
    qint64 unreadCount = 0;     // at the limit: the lines left unread, the one that met it included
    qint64 firstUnreadLine = 0; // at the limit: the file line that line starts on
    QString failure;            // why the run stopped early; empty when it read the whole file
    std::map<int, TImportNoteLines> cutItems;     // by item: values cut to their field's width
    std::map<int, TImportNoteLines> lostItems;    // by item: "?" for characters CP932 lacks
    std::map<int, TImportNoteLines> droppedItems; // by telephone item: text after the number not stored
    TImportNoteLines groupUnmatched;              // group names that matched no group
    TImportNoteLines senderUnmatched;             // sender titles that matched no sender
    bool noteFileWritten = false;                 // the noted lines went to the note file
    bool noteFileCut = false;                     // ... but not all of them: it could not be written
};

// 0, -1 (a character not allowed), -2 (another record holds the code) or -3 (longer than the field).
int CheckCustomCode(const AnsiString& item2, std::optional<qint32> ownRecNo, TImportTable& table);

class TImportRun
{
    Q_DECLARE_TR_FUNCTIONS(TImportRun)

public:
    TImportRun(const TImportRunSettings& settings, const TImportMapping& mapping,
               const TImportLookups& lookups, TImportTable& table, TImportErrorFile& errors,
               TImportHistories& histories)
        : m_settings(settings), m_mapping(mapping), m_lookups(lookups), m_table(table), m_errors(errors),
          m_histories(histories)
    {
    }

    // Reads the file to its end or to the limit in one transaction of the table, committed at the end, also
    // when a failure ends the run early. A run that the table could not commit, or whose transaction a failed
    // post took with it, stores nothing: it ends with runLost and a failure that says so. progress follows
    // every line with the counts so far. The line that meets the record limit is not read: it and the lines
    // after it are counted as unread.
    TImportRunResult Run(QIODevice& file, const std::function<void(const TImportRunResult&)>& progress = {});

    int AppendRecord(const TImportLine& line);
    int UpdateRecord(const TImportLine& line);
    // What the last stored line did not keep as the file gave it.
    const TImportNotes& Notes() const { return m_notes; }
    // Stored lines with notes go to this file as well, each with what it did not keep. A held file keeps them
    // only when the table keeps the run.
    void SetNoteFile(TImportErrorFile* file) { m_noteFile = file; }

private:
    const TImportRunSettings& m_settings;
    const TImportMapping& m_mapping;
    const TImportLookups& m_lookups;
    TImportTable& m_table;
    TImportErrorFile& m_errors;
    TImportHistories& m_histories;
    qint64 m_tableCount = 0;
    TImportNotes m_notes;
    int m_refusedItem = 0; // the item of the last value the conversion refused
    TImportErrorFile* m_noteFile = nullptr;
};
