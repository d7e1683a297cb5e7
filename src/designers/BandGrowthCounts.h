// How the sender band's growths made again read against the one weighed best.
#pragma once

#include <cstddef>

struct TBandGrowthCounts
{
    // A growth searched, then made again as the one weighed best: how often, and how often it then read
    // other than weighed.
    size_t Repeated = 0;
    size_t OffWeighed = 0;
};
// Since the kept bands were last forgotten (ForgetSenderBands).
TBandGrowthCounts BandGrowthCounts();
void CountGrowthRepeated(bool asWeighed);
