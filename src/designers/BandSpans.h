// A frame's extent across its lines and along them, for the print arrangements that share bands and labels.
#pragma once

#include "core/Canvas.h"

#include <algorithm>

struct TSpan
{
    qint32 from;
    qint32 to;
};

// The blank margin a text frame keeps on each side, and the least gap between the texts of two frames, in
// design pixels.
constexpr int FrameMargin = 4;
constexpr int TextGap = 2;

// acrossX: the lines stand side by side along x (vertical writing).
inline TSpan acrossOf(const TRect& r, bool acrossX)
{
    return acrossX ? TSpan{r.left, r.right} : TSpan{r.top, r.bottom};
}

inline TSpan alongOf(const TRect& r, bool acrossX)
{
    return acrossX ? TSpan{r.top, r.bottom} : TSpan{r.left, r.right};
}

// The rect with these extents across and along.
inline TRect rectOf(bool acrossX, TSpan across, TSpan along)
{
    return acrossX ? TRect{across.from, along.from, across.to, along.to}
                   : TRect{along.from, across.from, along.to, across.to};
}

// The rect with another extent across.
inline TRect withAcross(const TRect& r, bool acrossX, TSpan span)
{
    return rectOf(acrossX, span, alongOf(r, acrossX));
}

inline qint32 overlap(TSpan a, TSpan b)
{
    return std::min(a.to, b.to) - std::max(a.from, b.from);
}

inline bool intersects(const TRect& a, const TRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether two frames stand in one row: their extents across overlap by more than half the shorter.
inline bool sameRow(TSpan a, TSpan b)
{
    return overlap(a, b) * 2 > std::min(a.to - a.from, b.to - b.from);
}

// The least rect holding both.
inline TRect united(const TRect& a, const TRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
