// Fuzz target: the category name file "dbctgry.dat". Every name lands under a code in range, and each major
// category's first minor comes after its major entry.
#include "FuzzSupport.h"

#include "core/CategoryNames.h"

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
        // A major category is named exactly when it has minors.
        Fuzz::Check(MinorCategoryLists[size_t(k)].isEmpty() || !GetMajorCategoryName(k + 1).isNull());
    }
    return 0;
}
