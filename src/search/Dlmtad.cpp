// Coordinate lookup through "Dlmtad.dll".
#include "search/Dlmtad.h"

#include "search/DicWrapper.h"

#include "core/SharedLibrary.h"

#include <QFile>

#include <cstring>

namespace {

// Turns an address code into postal code, place names, readings and coordinates through one DLL
// entry. MtAdrsFields builds the code, looks it up and converts the answer record; TMtAdrsHold
// wraps this, loads the library at the first request and keeps one reference until it is
// destroyed.
TSharedLibrary& dlmtadLibrary()
{
    static auto* l = new TSharedLibrary(QStringLiteral("Dlmtad.dll"), "DLMTAdrs");
    return *l;
}

} // namespace

int LoadMtAdrsLibrary(const QString& folder)
{
    switch (dlmtadLibrary().Load(DicFolder(folder))) {
    case TSharedLibrary::Loaded:
        return MtAdrsOk;
    case TSharedLibrary::LoadFailed:
        return MtAdrsLoadError;
    default:
        return MtAdrsEntryPointError;
    }
}

void FreeMtAdrsLibrary()
{
    dlmtadLibrary().Free();
}

int MtAdrsLookup(const AnsiString& code, TMtAdrsAnswerRec& answer, const QString& dicFolder)
{
    QReadLocker lock(&dlmtadLibrary().Lock());
    const auto lookup = reinterpret_cast<TDLMTAdrs>(dlmtadLibrary().Entry());
    if (!lookup)
        return MtAdrsNotLoaded;
    std::memset(&answer, 0, sizeof answer);
    // The encoded folder is a temporary that lives until the call returns, so the pointer the
    // library gets is good only that long.
    return lookup(code.constData(), &answer, QFile::encodeName(dicFolder).constData());
}

AnsiString MtAdrsCode(const AnsiString& jisCode, const AnsiString& blockCode)
{
    // At most 13 characters are joined, filled with zeros at the end and cut to 11: "123456" and
    // "78" give "12345678000", and after a six-character jisCode at most five of blockCode remain.
    return (jisCode.left(6) + blockCode.left(7) + AnsiString(11, '0')).left(11);
}

TMtAdrsFields MtAnswerFields(const TMtAdrsAnswerRec& a)
{
    TMtAdrsFields out;
    out.postalCode = FormatPostalCode(FieldText(a.PostalCode));
    out.prefKana = FieldText(a.PrefReading);
    out.prefName = FieldText(a.PrefName);
    out.cityKana = FieldText(a.CityReading);
    out.cityName = FieldText(a.CityName);
    out.townKana = FieldText(a.OazaReading) + FieldText(a.AzaReading);
    out.townName = FieldText(a.OazaName) + FieldText(a.AzaName);
    out.latitude = ToMilliseconds(a.Latitude);
    out.longitude = ToMilliseconds(a.Longitude);
    return out;
}

bool MtAdrsFields(const AnsiString& jisCode, const AnsiString& blockCode, const QString& dicFolder,
                  TMtAdrsFields& out)
{
    TMtAdrsAnswerRec a;
    if (MtAdrsLookup(MtAdrsCode(jisCode, blockCode), a, dicFolder) != 0)
        return false;
    out = MtAnswerFields(a);
    return true;
}

TMtAdrsHold::~TMtAdrsHold()
{
    if (m_held)
        FreeMtAdrsLibrary();
}

bool TMtAdrsHold::Fields(const AnsiString& jisCode, const AnsiString& blockCode, const QString& dicFolder,
                         TMtAdrsFields& out)
{
    if (!m_held) {
        // A failed load is balanced by a free at once and leaves m_held false, so the next call
        // tries again.
        m_held = LoadMtAdrsLibrary(m_dllFolder) == MtAdrsOk;
        if (!m_held)
            FreeMtAdrsLibrary();
    }
    return m_held && MtAdrsFields(jisCode, blockCode, dicFolder, out);
}
