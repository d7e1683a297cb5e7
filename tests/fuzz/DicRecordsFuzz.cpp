// Fuzz target: the wrappers' reading of the records that the dictionary libraries fill, and the lookup
// dialog's results built from them and from directory entries.
#include "core/AppSub.h"
#include "search/DicSchLogic.h"
#include "search/DicWrapper.h"
#include "search/KykbnDicClass.h"
#include "search/Dlmtad.h"
#include "search/PosDicClass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Takes the next record off the front of the input as raw bytes; memcpy because data may be
// unaligned for Rec. With too few bytes left it returns false and moves nothing, so a smaller
// record further on can still be read.
template <typename Rec> bool Next(const uint8_t*& data, size_t& size, Rec& rec)
{
    if (size < sizeof rec)
        return false;
    std::memcpy(&rec, data, sizeof rec);
    data += sizeof rec;
    size -= sizeof rec;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMtAdrsAnswerRec answer;
    if (Next(data, size, answer))
        MtAnswerFields(answer);
    TPosCityRec city;
    // Zeroed because the steps below fill it only as far as the input reaches, yet it is always
    // converted at the end.
    TDicAdrsResultRec r{};
    if (Next(data, size, city)) {
        AnsiString pref, rest;
        SplitPrefectureKana(FieldText(city.Reading), pref, rest);
        SetField(r.PrefKana, pref);
        SplitPrefecture(FieldText(city.Name), pref, rest);
        SetField(r.CityName, rest);
        SetField(r.JisCode, FieldText(city.JisCode));
    }
    TPosTownRec town;
    TLargeOfficeRec office;
    // When the office does not fit, the town's bytes are already used up and the build is skipped.
    if (Next(data, size, town) && Next(data, size, office))
        BuildDicAdrsResult(r, &town, nullptr, &office, 1, false, nullptr, QString());
    TKykbnTownRec kykbn;
    if (Next(data, size, kykbn)) {
        // Takes up to six characters after the first five of the area code.
        SetField(r.BlockCode, FieldText(kykbn.AreaCode).mid(5, 6));
        MtAdrsCode(FieldText(r.JisCode), FieldText(r.BlockCode));
    }
    DicResultFromDicAdrs(r);
    TKykbnResultRec tel;
    if (Next(data, size, tel))
        DicResultFromKykbn(tel);
    TDirDetailRec detail;
    if (Next(data, size, detail))
        DicResultFromDirectory(detail);
    return 0;
}
