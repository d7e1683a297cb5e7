// Fuzz target: the category name file "dbctgry.dat". Every name lands under a code in range, and each major
// category that has minors is listed.
#include "FuzzSupport.h"

#include "core/CategoryNames.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseCategoryNames(Fuzz::Bytes(data, size));
    for (const CodedName& major : MajorCategoryNames)
        Fuzz::Check(major.code >= 1 && major.code <= MajorCategoryCount);
    for (int k = 0; k < MajorCategoryCount; ++k) {
        for (const CodedName& minor : MinorCategoryLists[size_t(k)]) {
            Fuzz::Check(minor.code / 100 == k + 1);
            Fuzz::Check(minor.code % 100 >= 1 && minor.code % 100 <= MaxMinorCategoryCode);
            Fuzz::Check(GetMinorCategoryName(k + 1, minor.code % 100).size() >= 0);
        }
        // A major category with minors is listed.
        const bool listed = std::any_of(MajorCategoryNames.begin(), MajorCategoryNames.end(),
                                        [k](const CodedName& major) { return major.code == k + 1; });
        Fuzz::Check(MinorCategoryLists[size_t(k)].isEmpty() || listed);
    }
    return 0;
}
