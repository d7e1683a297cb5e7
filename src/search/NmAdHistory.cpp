// The name and address search history file.
#include "search/NmAdHistory.h"

// Turns the search conditions into the bytes of the history file and back. Load feeds the file's
// bytes to Decode and Save writes what Encode returns, while the shared history functions get
// ReadEntry or WriteEntry for the layout of one entry. SameConditions is the looser comparison
// beside operator==.
const QString TNameHistoryFile::FileName = QStringLiteral("NmAd.shc");

namespace {

// Fields are read in the order WriteEntry writes them, so both must change together. The first
// failed read ends the chain, and rec may then be partly filled.
bool ReadEntry(THistoryReader& in, TNameSearchHistoryRec& rec)
{
    return in.ReadShortString(HistoryNameBytes, rec.Name) && in.ReadInt(rec.MatchKind) &&
           in.ReadInt(rec.Fixed) && ReadSearchConditions(in, rec);
}

void WriteEntry(THistoryWriter& out, const TNameSearchHistoryRec& rec)
{
    out.WriteShortString(rec.Name, HistoryNameBytes);
    out.WriteInt(rec.MatchKind);
    out.WriteInt(rec.Fixed);
    WriteSearchConditions(out, rec);
}

} // namespace

bool TNameSearchHistoryRec::SameConditions(const TNameSearchHistoryRec& o) const
{
    return SameAnsiTextIgnoringCase(Name, o.Name) && SameAnsiTextIgnoringCase(PeriodFrom, o.PeriodFrom) &&
           SameAnsiTextIgnoringCase(PeriodTo, o.PeriodTo) && MatchKind == o.MatchKind &&
           PhoneKinds == o.PhoneKinds && LegalForm == o.LegalForm && PageSize == o.PageSize &&
           AreaCount == o.AreaCount && AreaKind == o.AreaKind && Region == o.Region &&
           SameAreaCodes(AreaCodes, o.AreaCodes);
}

TNameSearchHistory TNameHistoryFile::Decode(const QByteArray& bytes, int hisCount)
{
    return DecodeHistoryEntries<TNameSearchHistory>(bytes, hisCount, ReadEntry);
}

QByteArray TNameHistoryFile::Encode(const TNameSearchHistory& history)
{
    return EncodeHistoryEntries(history, WriteEntry);
}

TNameSearchHistory TNameHistoryFile::Load(const QString& path, int hisCount)
{
    return Decode(ReadHistoryFile(path), hisCount);
}

bool TNameHistoryFile::Save(const QString& path, const TNameSearchHistory& history, QString* error)
{
    return WriteHistoryFile(path, Encode(history), error);
}
