// Fuzz target: a TrueType face's design read from its tables. Five big-endian 16-bit lengths give head, hhea,
// maxp, hmtx and loca in turn; glyf is the rest. Every glyph's advance and outline are read and scaled at
// sizes from the smallest to past the largest the design answers.
#include "FuzzSupport.h"

#include "platform/FontDesign.h"

#include <cmath>
#include <vector>

namespace {

void checkBox(const std::optional<QRectF>& box)
{
    if (box)
        Fuzz::Check(std::isfinite(box->x()) && std::isfinite(box->y()) && box->width() >= 0 &&
                    box->height() >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t header = 10;
    if (size < header)
        return 0;
    QByteArray tables[6];
    size_t at = header;
    for (int i = 0; i < 5; ++i) {
        const size_t length = std::min(size - at, size_t(data[2 * i]) << 8 | data[2 * i + 1]);
        tables[i] = Fuzz::Bytes(data + at, length);
        at += length;
    }
    tables[5] = Fuzz::Bytes(data + at, size - at);
    const std::optional<TFontDesign> design =
        TFontDesign::Read({tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]});
    if (!design)
        return 0;
    Fuzz::Check(design->PerEm() > 0 && design->Glyphs() > 0);
    static const int sizes[] = {-1, 0, 1, 7, 12, 100, 1000, 32767, 32768, 1 << 20, 1 << 30};
    // The first glyphs, the last and those past it.
    const quint32 last = quint32(design->Glyphs()) - 1;
    std::vector<quint32> glyphs;
    for (quint32 glyph = 0; glyph < std::min(last, 256u); ++glyph)
        glyphs.push_back(glyph);
    for (const quint32 glyph : {last, last + 1, 0xFFFFu, 0x10000u, 0xFFFFFFFFu})
        glyphs.push_back(glyph);
    for (const quint32 glyph : glyphs) {
        const std::optional<quint32> units = design->Advance(glyph);
        const std::optional<TFontDesign::TOutline> outline = design->Outline(glyph);
        if (outline)
            Fuzz::Check(outline->XMin <= outline->XMax && outline->YMin <= outline->YMax);
        for (const int pixels : sizes) {
            if (units) {
                const std::optional<double> advance = design->Scaled(*units, pixels);
                Fuzz::Check(!advance || (std::isfinite(*advance) && *advance >= 0));
            }
            if (outline)
                checkBox(design->InkBox(*outline, pixels));
        }
    }
    return 0;
}
