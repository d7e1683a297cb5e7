// The category search history file.
#include "search/CtgryHistory.h"

// Keeps the category search history in its own file by handing one entry reader and one entry
// writer to the shared history helpers. Load turns the file's bytes into entries through Decode,
// and Save sends Encode's bytes the other way. ReadEntry and WriteEntry have to name the same
// fields in the same order, since a field added to one alone would shift what is read after it.
const QString TCategoryHistoryFile::FileName = QStringLiteral("Ctgry.shc");

namespace {

// The chain stops at the first read that fails, so rec may be half filled when this returns false.
bool ReadEntry(THistoryReader& in, TCategorySearchHistoryRec& rec)
{
    return in.ReadShortString(HistoryNameBytes, rec.Name) && in.ReadInt(rec.Fixed1) &&
           in.ReadInt(rec.Fixed2) && ReadSearchConditions(in, rec) && in.ReadInt(rec.Major) &&
           in.ReadInt(rec.Minor);
}

void WriteEntry(THistoryWriter& out, const TCategorySearchHistoryRec& rec)
{
    out.WriteShortString(rec.Name, HistoryNameBytes);
    out.WriteInt(rec.Fixed1);
    out.WriteInt(rec.Fixed2);
    WriteSearchConditions(out, rec);
    out.WriteInt(rec.Major);
    out.WriteInt(rec.Minor);
}

} // namespace

// Fixed1 and Fixed2 take no part, so entries that differ in them alone count as equal.
bool TCategorySearchHistoryRec::SameConditions(const TCategorySearchHistoryRec& o) const
{
    return SameAnsiTextIgnoringCase(Name, o.Name) && SameAnsiTextIgnoringCase(PeriodFrom, o.PeriodFrom) &&
           SameAnsiTextIgnoringCase(PeriodTo, o.PeriodTo) && PhoneKinds == o.PhoneKinds &&
           LegalForm == o.LegalForm && PageSize == o.PageSize && AreaCount == o.AreaCount &&
           AreaKind == o.AreaKind && Region == o.Region && Major == o.Major && Minor == o.Minor &&
           SameAreaCodes(AreaCodes, o.AreaCodes);
}

TCategorySearchHistory TCategoryHistoryFile::Decode(const QByteArray& bytes, int hisCount)
{
    return DecodeHistoryEntries<TCategorySearchHistory>(bytes, hisCount, ReadEntry);
}

QByteArray TCategoryHistoryFile::Encode(const TCategorySearchHistory& history)
{
    return EncodeHistoryEntries(history, WriteEntry);
}

TCategorySearchHistory TCategoryHistoryFile::Load(const QString& path, int hisCount)
{
    return Decode(ReadHistoryFile(path), hisCount);
}

bool TCategoryHistoryFile::Save(const QString& path, const TCategorySearchHistory& history, QString* error)
{
    return WriteHistoryFile(path, Encode(history), error);
}
