// The address and postal-code conversion of the current book after municipal mergers.
#pragma once

#include "AdrsConvApi.h"
#include "platform/Cp932.h"

#include "maintenance/TableTools.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

class QProgressBar;
class QPushButton;
class Table;
class TPosSearch;

// The working copy of one record: the fields the conversion reads and writes.
struct TAdrsPosFields
{
    AnsiString Tdfkn, Adrs1, Adrs2, Adrs3, Pos, JisCode, AdrsKana;

    bool operator==(const TAdrsPosFields&) const = default;
};

// What ConvertRecord calls: the two libraries, the protection of a postal code, and the dictionary folder
// handed to the libraries.
struct TAdrsPosCalls
{
    std::function<bool(const TCvtAdrsRequest&, TCvtAdrsResult&)> cvtAdrs;
    std::function<bool(const TYAdrsToRequest&, TYAdrsToResult&)> yAdrsTo;
    std::function<bool(const AnsiString& pos)> keepPostalCode;
    AnsiString folder; // as ConvDicFolder() gives it
};

// The longest folder text that both libraries' records carry with its final zero.
constexpr int ConvDicFolderMax =
    int(std::min(sizeof(TCvtAdrsRequest::Folder), sizeof(TYAdrsToRequest::Folder))) - 1;
// The libraries' dictionary folder, ProgramFolder + "AddConv/", as their records carry it (CP932); empty,
// with the message that tells the user why, when its name does not fit there (the program lies in a folder
// of too long a name, or of characters CP932 lacks).
AnsiString ConvDicFolder(QString* problem = nullptr);

// The calls through the loaded libraries, with ConvDicFolder(). Each distinct request goes to its library
// once; the calls remember its answer for the run.
TAdrsPosCalls LibraryAdrsPosCalls(const std::function<bool(const AnsiString&)>& keepPostalCode);

// Re-derives the address parts, address code, reading and postal code of one record; true when any of the
// seven fields changed. Address parts and a reading are rewritten only when the address moved to another
// municipality (an empty reading is filled). Every value is cut at a character boundary to its field's width.
bool ConvertRecord(TAdrsPosFields& record, const TAdrsPosCalls& calls);
// Whether pos (7 characters) is the individual code of a large office. A failing dictionary keeps the code.
bool KeepPostalCode(TPosSearch& search, const AnsiString& pos);

// ConvertRecord on every record of the book's table (ConvertInBatches); a changed record is posted with
// UpdDateTime set to now. The number of records posted; step follows each record.
int ConvertBookRecords(Table& table, const TAdrsPosCalls& calls, const QDateTime& now,
                       const std::function<void()>& step);

struct TAdrsPosCounts
{
    int processed = 0;
    int converted = 0;
};

class TConvertAdrsPos : public TConvertToolDialog
{
public:
    TConvertAdrsPos(QWidget* owner, std::function<bool()> closeChildren);

    void btnConvertClick() override;
    TAdrsPosCounts Counts() const { return m_counts; }

private:
    bool Convert(const TAdrsPosCalls& calls);

    TAdrsPosCounts m_counts;
};
