// The sender's band shared line by line: rows keep their order and tile the band, an empty row gives its room
// up, frames side by side along share their row, and the name's lines never read smaller than the others.
#include "designers/PrintArrangement.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* what;
    bool acrossX;
    std::vector<TBandFrame> frames;
    // Expected across spans (from, to) of each frame; empty when the band is left as designed.
    std::vector<std::pair<int, int>> spans;
};

TRect column(int from, int to)
{
    return {from, 696, to, 1332};
}

TRect row(int from, int to)
{
    return {100, from, 900, to};
}

} // namespace

TEST(ShareBand, RowsTakeTheirLinesAtOneHeight)
{
    const Case cases[] = {
        {"columns: contacts, three names, a two-line address",
         true,
         {{column(337, 426), 2.2}, {column(264, 316), 3.25}, {column(200, 251), 1}, {column(150, 200), 1}},
         // 276 across, 32 in margins: 244 / 7.45 = 32.75 per line; the name takes the rounding's rest.
         {{346, 426}, {230, 346}, {190, 230}, {150, 190}}},
        {"an empty company column gives its room up; contacts side by side along share their column",
         true,
         {{column(308, 352), 1.1},
          {{268, 696, 314, 908}, 0},
          {{268, 908, 314, 1120}, 0},
          {column(231, 274), 2.125},
          {{192, 696, 235, 1014}, 1},
          {{192, 1014, 235, 1332}, 1},
          {{153, 696, 196, 1014}, 1}},
         // 199 across, 32 in margins: 167 / 5.225 = 31.96 per line.
         {{309, 352}, {309, 309}, {309, 309}, {231, 309}, {192, 231}, {192, 231}, {153, 192}}},
        {"rows: an address, two names, one contact",
         false,
         {{row(1050, 1110), 1.1}, {row(1125, 1175), 2.125}, {row(1180, 1225), 1}},
         // 175 across, 24 in margins: 151 / 4.225 = 35.74 per line.
         {{1050, 1097}, {1097, 1182}, {1182, 1225}}},
        {"nothing to print", true, {{column(0, 50), 0}, {column(50, 100), 0}}, {}},
        {"margins larger than the band", true, {{column(0, 5), 1}, {column(5, 10), 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::vector<TRect>> shared = ShareBand(c.frames, c.acrossX, 4);
        if (c.spans.empty()) {
            EXPECT_FALSE(shared);
            continue;
        }
        ASSERT_TRUE(shared);
        ASSERT_EQ(shared->size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const TRect& got = (*shared)[i];
            const TRect& was = c.frames[i].Rect;
            const std::pair<int, int> span =
                c.acrossX ? std::pair{got.left, got.right} : std::pair{got.top, got.bottom};
            EXPECT_EQ(span, c.spans[i]) << "frame " << i;
            // Along, every frame keeps its place.
            if (c.acrossX)
                EXPECT_EQ(std::pair(got.top, got.bottom), std::pair(was.top, was.bottom));
            else
                EXPECT_EQ(std::pair(got.left, got.right), std::pair(was.left, was.right));
        }
    }
}
