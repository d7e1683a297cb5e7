// Reading the import file: its encoding, CSV records as spreadsheets and the program's older exports write
// them, the field count of the first record, and one data record's item texts.
#pragma once

#include "dataexchange/ImportItems.h"

#include <QIODevice>

#include <functional>
#include <memory>
#include <optional>

#include <stdexcept>

// The file could not be read.
class EImportReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TImportEncoding { Cp932, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// What a look at the whole file found: its encoding, and whether it is text at all.
struct TImportFileCheck
{
    enum Problem { Fine, NulBytes, Undecodable };

    TImportEncoding encoding = TImportEncoding::Cp932;
    Problem problem = Fine;
    qint64 characters = 0;  // in the chosen encoding
    qint64 undecodable = 0; // bytes that decode to nothing, and control characters no text holds
};

// A byte-order mark decides (UTF-8, UTF-16LE, UTF-16BE); without one, a file that is valid UTF-8 and holds
// any non-ASCII byte is UTF-8, else CP932. A file with NUL bytes outside UTF-16, or where more than one
// character in twenty decodes to nothing, is no text. Reads the device to its end and seeks back to the
// start; throws EImportReadError when the device fails.
TImportFileCheck CheckImportFile(QIODevice& device);
inline TImportEncoding DetectImportEncoding(QIODevice& device)
{
    return CheckImportFile(device).encoding;
}
// How the window names the encoding.
QString ImportEncodingName(TImportEncoding encoding);

// Bounds that keep a damaged or hostile file from growing one record without end.
inline constexpr qsizetype ImportRecordMaxBytes = 1024 * 1024;
inline constexpr int ImportMaxColumns = 1000;

// One record: a line, or several when a quoted field holds line breaks.
struct TImportRecord
{
    enum Problem { Fine, OpenQuote, TooLong, EndMark };

    qint64 line = 0;             // the file line the record starts on (1-based)
    AnsiString text;             // as read in CP932, without its line end ("?" for what CP932 lacks); a
                                 // record refused for a quote that never closes or its length holds its
                                 // first line only, cut at a character boundary
    QString wideText;            // UTF-8 files: the text before its CP932 conversion
    QList<AnsiString> fields;    // quotes removed, "" read as "; at most ImportMaxColumns + 1 kept
    QList<AnsiString> rawFields; // as written, enclosing quotes kept (only when the reader keeps them)
    QStringList wideFields;      // UTF-8 files: the fields before their CP932 conversion
    QList<bool> lostFields;      // UTF-8 files: the field had characters CP932 lacks
    qint64 separators = 0;       // separators outside quotes, all of them counted
    Problem problem = Fine;
    qint64 Columns() const { return separators + 1; }
};

// Records over a device as RFC 4180 writes them, blank ones passed over, up to the end-of-file mark 0x1A of
// older tools when the file has one (a mark followed by nothing but line ends and marks; a mark elsewhere
// refuses its whole record, all its lines, and reading goes on after it; a record of nothing but marks and
// blanks is blank): a field in double quotes may hold
// separators, doubled quotes and line breaks; CR LF, LF or CR ends a record outside quotes. A line that is no
// valid RFC 4180 (text after a closing quote, blanks before an opening one) is the older export's: one line
// split at the separators outside quotes, one pair of enclosing quotes removed, inner quotes kept as written.
// A quote that never closes refuses its first line only, and reading goes on with the next. Holds one chunk
// and at most one bounded record, never the whole file; UTF-16 is read as UTF-8.
class TImportRecordReader
{
public:
    TImportRecordReader(QIODevice& device, TImportEncoding encoding, bool keepRaw = false);
    ~TImportRecordReader();
    // The next record that is not blank; false at the end of the file. Throws EImportReadError when the
    // device fails.
    bool ReadRecord(TImportRecord& record);
    // Blank records passed over so far.
    qint64 BlankLines() const { return m_blankLines; }

private:
    bool readOne(TImportRecord& record);
    enum class Scan { Record, OldLine, Refuse };
    bool fill();
    void appendChunk();
    // Whether the mark at the buffer's index ends the file; when it does, the buffer ends there.
    bool markEndsFile(qsizetype at);
    // Reads the device ahead and seeks back: how many line ends and marks follow the buffer before other
    // text, or nothing when only they follow.
    std::optional<qint64> tailAhead();
    Scan scanRfc(TImportRecord& record, TImportRecord::Problem& refusal);
    void readOldLine(TImportRecord& record, TImportRecord::Problem refusal);
    void finish(TImportRecord& record);

    QIODevice& m_device;
    TImportEncoding m_encoding;
    bool m_keepRaw;
    std::unique_ptr<class QStringDecoder> m_utf16;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_keep = 0; // the buffer is kept from here: the start of the record being read
    bool m_end = false;
    bool m_started = false;
    bool m_skipLf = false; // the last record ended with CR: an LF right after it belongs to it
    qint64 m_line = 1;
    qint64 m_blankLines = 0;
    qint64 m_dropped = 0;    // bytes dropped from the buffer's front so far
    qint64 m_textAfter = -1; // where, counted as m_dropped counts, text is known to follow a mark
    bool m_marked = false;   // the record read last holds a mark that does not end the file
};

// A record of blanks, end-of-file marks and separators only (an empty line, or a spreadsheet's empty row): no
// record at all. A quoted field that holds a line break is not blank.
bool IsBlankImportRecord(const TImportRecord& record);

// The first record's fields with enclosing quotes kept (the preview); for tests and tools.
QList<AnsiString> ImportPreviewFields(const AnsiString& firstLine);
// Records of the file, less one when the first is skipped (never below 0); step follows every record.
qint64 CountImportLines(QIODevice& device, TImportEncoding encoding, bool skipFirst,
                        const std::function<void()>& step = {});

inline constexpr int ImportColumnCountError = 1;
inline constexpr int ImportOpenQuoteError = 2;
inline constexpr int ImportTooLongError = 3;
inline constexpr int ImportEndMarkError = 10;

// One data record prepared for storing.
struct TImportLine
{
    int errorCode = 0;   // 0, ImportColumnCountError, ImportOpenQuoteError, ImportTooLongError or
                         // ImportEndMarkError
    qint64 fileLine = 0; // the file line the record starts on
    AnsiString line;     // as read, completed with commas when it was short
    QString wideLine;    // UTF-8 files: the same before its CP932 conversion
    AnsiString matchKey; // the matching column's field
    std::array<AnsiString, ImportItemCount> itemTexts; // item n at index n - 1
    // UTF-8 files: every item's text before its CP932 conversion; empty for CP932 files.
    std::vector<QString> wideTexts;
    QList<int> lostItems; // mapped items other than the Unicode names that lost characters CP932 lacks
    const AnsiString& Item(int item) const { return itemTexts[std::size_t(item - 1)]; }
};

// Checks the record against the column count and joins every item's parts.
void PrepareImportLine(const TImportRecord& record, int columnCount, int matchColumn,
                       const TImportMapping& mapping, TImportLine& out);
// The same for a one-line CP932 text (tests and tools).
void PrepareImportLine(const AnsiString& line, int columnCount, int matchColumn,
                       const TImportMapping& mapping, TImportLine& out);

// Items whose fields keep line breaks (memo, protected free memo, external links); in every other item a line
// break inside a quoted field becomes a blank.
constexpr bool IsMultiLineImportItem(int item)
{
    return item == ImportItem::Note || item == ImportItem::ProtectNote || item == ImportItem::ExtLink;
}

// Items stored in the Unicode form of the name fields (name and joint names 1 to 5).
constexpr bool IsUnicodeImportItem(int item)
{
    return item == 24 || (item >= 31 && item <= 35);
}
