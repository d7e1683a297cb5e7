// Turning the 81 item texts of an import line into address-record values: pure functions.
#pragma once

#include "addressbook/Inquiry.h"
#include "dataexchange/ImportItems.h"

#include <QDate>

#include <optional>
#include <stdexcept>
#include <vector>

struct TImportOptions
{
    bool noCompletion = false; // "取り込み項目の自動補完をおこなわない"
    bool companyRule = false;  // "会社名が入力された場合に以下の処理をおこなう"
    bool allCompany = true; // "すべて会社扱いにする"; false: "名前の無いデータは会社扱いにする"
    bool privCorpFirst = false; // "個人会社区分を優先する"
};

// What the address converter answers for a complete address.
struct TImportCompletion
{
    AnsiString postal;       // "123-4567"
    AnsiString municipality; // 6 characters
    AnsiString block;        // 7 characters
    qint32 latitude = 0;
    qint32 longitude = 0;
};

// What the postal data says of a 7-digit code and a line's address.
enum class TPostalFit { Fits, UnknownCode, OtherAddress };

// A 6-digit postal code whose leading 0, put back, gives no code of the postal data or of the line's address.
class EImportPostalError : public std::runtime_error
{
public:
    explicit EImportPostalError(TPostalFit fit) : std::runtime_error("postal code does not fit"), Fit(fit) {}
    TPostalFit Fit;
};

// A value that cannot be stored as the file gives it: the line is refused with the reason.
enum class TImportRefusal {
    PhoneExponent, // a number a spreadsheet wrote in exponent form (3.12346E+08): its digits are lost
    PhoneNoZero,   // no leading 0, and putting it back gives no valid number either
    PhoneInvalid,  // a number with its 0 (or a cell holding more) that is no valid Japanese number
    PhoneNotFirst, // a valid number stands after other digits (an extension written first)
    PostalLength,  // a postal code of other than 7 digits that nothing completes
};
class EImportValueError : public std::runtime_error
{
public:
    EImportValueError(TImportRefusal refusal, int item)
        : std::runtime_error("import value refused"), Refusal(refusal), Item(item)
    {
    }
    TImportRefusal Refusal;
    int Item;
};

// An item's text that a stored line did not keep whole.
struct TImportNoteText
{
    int item = 0;
    QString text;
    bool operator==(const TImportNoteText&) const = default;
};

// What a stored line did not keep as the file gave it, for the report.
struct TImportNotes
{
    QList<int> cutItems; // items cut to their field's width, each once
    bool groupUnmatched = false;
    bool senderUnmatched = false;
    QList<TImportNoteText> dropped; // telephone items: what followed the first number in the cell
    QList<TImportNoteText> lost;    // items stored with "?" for characters CP932 lacks: the file's text
    void Clear() { *this = TImportNotes(); }
    bool Empty() const
    {
        return cutItems.isEmpty() && !groupUnmatched && !senderUnmatched && dropped.isEmpty() &&
               lost.isEmpty();
    }
    void Cut(int item)
    {
        if (!cutItems.contains(item))
            cutItems.append(item);
    }
};

struct TImportLookups
{
    QStringList groupNames;                       // index 0..10
    QList<std::pair<AnsiString, qint32>> senders; // title, Sender.DB record number
    std::function<bool(int)> isMajorCode;         // code of MajorCategoryNames
    std::function<bool(int, int)> isMinorCode;    // (major, major * 100 + minor) in its list
    // Null, or the converter: nothing when it does not resolve the address (its errors are swallowed).
    std::function<std::optional<TImportCompletion>(const AnsiString&)> complete;
    // Null, or the postal data: whether a 7-digit code exists and, for a non-empty address, is one of the
    // address's codes.
    std::function<TPostalFit(const AnsiString& code, const AnsiString& address)> postalFit;
    // Null, or whether digits form a valid Japanese telephone number (nothing: cannot tell).
    std::function<std::optional<bool>(const AnsiString& digits)> validPhone;
    QDate today;   // for the 0720 prefix
    QDateTime now; // timestamps
};

AnsiString ImportDigits(const AnsiString& text);
// The digits of a telephone, fax or mobile text, full-width ones included; "+81" and the number without its
// leading 0 give the domestic number.
AnsiString ImportPhoneDigits(const AnsiString& text);
// A number as a spreadsheet shows it in a narrow cell ("3.12346E+08", full-width too).
bool IsExponentNumber(const AnsiString& text);
// Whether the digits form a valid Japanese number: the lookup's answer, else the numbering plan's.
bool IsValidImportPhone(const AnsiString& digits, const TImportLookups& lookups);
// The digits of a postal text, full-width ones included; a number with zeros after its decimal point
// ("600001.0", a spreadsheet's number cell) gives the digits before the point. Six digits are a code whose
// leading 0 a spreadsheet dropped: it is put back when the postal data holds the code (for the address, when
// there is one); otherwise throws EImportPostalError.
AnsiString ImportPostalDigits(const AnsiString& text, const AnsiString& address,
                              const TImportLookups& lookups);
AnsiString RenumberPhone(const AnsiString& digits);
AnsiString Convert0720Prefix(const AnsiString& digits, const QDate& today);
// The first valid Japanese number of a cell (no digit before it) and the text that follows it, whatever
// separates them: an extension, a second number, a note. Full-width forms read as their half-width ones.
// laterNumber, when given, tells whether a valid number stands after other digits.
struct TImportPhoneMatch
{
    AnsiString digits; // the domestic number, leading 0 included
    QString rest;      // trimmed, as the cell writes it
};
std::optional<TImportPhoneMatch> FindImportPhone(const QString& text, bool* laterNumber = nullptr);
// The number of a telephone item (3, 5, 7 or 8; the mobile items are not renumbered), at most 13 digits. A
// cell holding more than a number keeps its first number; what follows it goes to notes. A number whose
// leading 0 a spreadsheet dropped gets it back when that gives a valid number. Every number returned is a
// valid Japanese number; throws EImportValueError on the exponent form and on any number that is not one.
AnsiString ImportPhone(const AnsiString& text, int item, const TImportLookups& lookups,
                       TImportNotes* notes = nullptr);
// Digits cut to 13 and enciphered; empty stays empty. A cut is noted for the item.
AnsiString ImportMyNumber(const AnsiString& text, int item = 18, TImportNotes* notes = nullptr);
AnsiString ImportProtectMemo(const AnsiString& text, int item = 64, TImportNotes* notes = nullptr);
// Empty, "0" and 11 characters or more give 0; throws EConvertError on a text that is no integer.
qint32 ImportCoordinate(const AnsiString& text);
// The pieces between tabs, each the text of one line break apart (the export writes a tab for each), nothing
// trimmed, so that a memo comes back as it went out; nothing for an empty text.
std::optional<QByteArrayList> ImportLines(const AnsiString& text);
// The text with CR LF for every tab, untrimmed, cut to 1000 bytes; a cut is noted.
AnsiString ImportProtectNote(const AnsiString& text, TImportNotes* notes = nullptr);
AnsiString ImportSymbolMark(const AnsiString& text);
qint32 ImportSymbolColor(const AnsiString& text);

struct TImportAddress
{
    AnsiString tdfkn, adrs1, adrs2, adrs3;
    bool overflow1 = false; // item 10 spilled into Adrs2
    bool overflow2 = false; // Adrs2's step spilled into Adrs3
    bool cut3 = false;      // Adrs3 lost what did not fit
};
TImportAddress SplitImportAddress(const AnsiString& item10, const AnsiString& item11,
                                  const AnsiString& item12);
// The split address as one text, each part trimmed.
inline AnsiString WholeImportAddress(const TImportAddress& a)
{
    return TrimAnsiText(a.tdfkn) + TrimAnsiText(a.adrs1) + TrimAnsiText(a.adrs2) + TrimAnsiText(a.adrs3);
}

// 0 for the name itself, "本人" or "0"; k for a joint k that has a name and matches it, "連名k" or k;
// -1 when t matches nothing.
int ImportJointOwner(const QString& owner, const QString& name, const std::array<QString, 5>& joints);
// The registration moment of items 78 and 79, or nothing when they do not form one.
std::optional<QDateTime> ImportTimestamp(const AnsiString& date, const AnsiString& time, bool requireTime);

using TImportTexts = std::array<AnsiString, ImportItemCount>;
// Every item's text before its CP932 conversion (UTF-8 files), so the Unicode name fields keep what CP932
// lacks; empty for CP932 files.
using TImportWideTexts = std::vector<QString>;

// The complete record image of an appended line (RecNo left 0); every text fits its table field. Throws
// EConvertError on a bad coordinate, EImportPostalError on a 6-digit postal code that cannot be completed,
// EImportValueError on a telephone number or postal code that cannot be read. The completion fills a postal
// code only where the file has none, or a shorter one, and never empties it. notes, when given, gets what
// was cut or matched nothing.
TAdrsDataRec BuildAppendRecord(const TImportTexts& texts, const TImportOptions& options,
                               const TImportLookups& lookups, const TImportWideTexts& wide = {},
                               TImportNotes* notes = nullptr);
// Writes the set items into the stored record; true when a value changed (UpdDateTime then set). A telephone
// or postal text that holds no digits at all leaves the stored value. Throws as BuildAppendRecord does.
bool ApplyUpdateFields(const TImportTexts& texts, const TImportMapping& mapping,
                       const TImportLookups& lookups, TAdrsDataRec& rec, const TImportWideTexts& wide = {},
                       TImportNotes* notes = nullptr);
