// Address conversion wrapper.
#include "search/ConAdrsDicClass.h"

#include "core/AppSub.h"
#include "search/Dlmtad.h"

#include <QFile>

#include <cstring>

// Converts a free address text through a function loaded from a library and turns the raw answer
// into a record of formatted fields. The constructor resolves the function and throws when that
// fails, so Search can call it untested. Search stores the raw answer, and GetResult builds the
// record from it on demand and caches it until the next Search.
TContinualAdrsSearch::TContinualAdrsSearch(const QString& dllFolder, const QString& dicFolder)
    : m_dllFolder(DicFolder(dllFolder)), m_dicFolder(DicFolder(dicFolder))
{
    const QString error = m_library.Open(m_dllFolder, QStringLiteral("DLZsCnv.dll"),
                                         {{"DLZSCAdrs", reinterpret_cast<void**>(&m_convert)}});
    if (!error.isEmpty())
        throw EDLZsCnvErro(error);
}

int TContinualAdrsSearch::Search(const AnsiString& address)
{
    // Cleared first, so even a search that throws invalidates the cached record.
    m_built = m_builtWithCoordinates = false;
    m_text = TrimAnsiText(address);
    if (m_text.isEmpty())
        throw EContinualAdrsSearchError(QStringLiteral("検索住所が未入力です"));
    // Keeps texts of the previous address out of fields the converter leaves unwritten.
    std::memset(&m_answer, 0, sizeof m_answer);
    const int rc = m_convert(m_text.constData(), &m_answer, QFile::encodeName(m_dicFolder).constData());
    if (rc == 0 || rc == 1 || rc == 4 || rc == 8)
        return rc;
    throw EDLZsCnvErro(m_library.CallError("DLZSCAdrs", rc));
}

const TAdrsConvResultRec& TContinualAdrsSearch::GetResult(bool withCoordinates)
{
    // A record built with coordinates also serves a request without them; the reverse needs a
    // rebuild.
    if (m_built && (!withCoordinates || m_builtWithCoordinates))
        return m_result;
    std::memset(&m_result, 0, sizeof m_result);
    SetField(m_result.PostalCode, FormatPostalCode(FieldText(m_answer.PostalCode)));
    SetField(m_result.PrefKana, FieldText(m_answer.PrefReading));
    SetField(m_result.PrefName, FieldText(m_answer.PrefName));
    SetField(m_result.CityKana, FieldText(m_answer.CityReading));
    SetField(m_result.CityName, FieldText(m_answer.CityName));
    SetField(m_result.RestKana, FieldText(m_answer.RestReading));
    SetField(m_result.Rest, FieldText(m_answer.Rest));
    SetField(m_result.JisCode, FieldText(m_answer.JisCode));
    SetField(m_result.BlockCode, FieldText(m_answer.BlockCode));
    if (withCoordinates) {
        m_builtWithCoordinates = true;
        TMtAdrsFields f;
        // Looked up by the codes just copied into m_result, so this must follow the SetField
        // calls.
        if (m_mtAdrs.Fields(FieldText(m_result.JisCode), FieldText(m_result.BlockCode), m_dicFolder, f)) {
            ApplyMtAdrsFields(m_result, m_result.RestKana, m_result.Rest, f, true);
            // Where the converter could not decide the code, the town's first one is no answer either.
            if (FieldText(m_answer.PostalCode).isEmpty())
                SetField(m_result.PostalCode, AnsiString());
        }
    }
    m_built = true;
    return m_result;
}
