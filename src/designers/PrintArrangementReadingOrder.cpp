// The sender's reading order: the title directly before the name, the company lines in the order of sizes.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace PrintRooms;

void TPrintArrangement::titleOntoNameLine(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    if (!document.DetailedSet)
        return;
    TNameRect* name = document.Detailed().SenderName;
    TCorpRect* title = document.Detailed().SenderCorp[2];
    if (!placedOn(document, name) || !placedOn(document, title) || name->Name().isEmpty())
        return;
    const bool acrossX = !name->Horizontal();
    const TRect t = title->GetDesignRect(), n = name->GetDesignRect();
    const TSpan titleAcross = acrossOf(t, acrossX), nameAcross = acrossOf(n, acrossX);
    const TSpan nameAlong = alongOf(n, acrossX);
    // The line before the name's, the column to its right in vertical writing, the row above in horizontal,
    // with no other sender text between them.
    const qint32 gap = acrossX ? titleAcross.from - nameAcross.to : nameAcross.from - titleAcross.to;
    if (sameRow(titleAcross, nameAcross) || gap < -2 * FrameMargin ||
        overlap(alongOf(t, acrossX), nameAlong) <= 0)
        return;
    const TSpan between =
        acrossX ? TSpan{nameAcross.to, titleAcross.from} : TSpan{titleAcross.to, nameAcross.from};
    for (TMetaRect* frame : SenderBandFrames(document))
        if (frame != title && frame != name && placedOn(document, frame) &&
            overlap(acrossOf(frame->GetDesignRect(), acrossX), between) > FrameMargin &&
            overlap(alongOf(frame->GetDesignRect(), acrossX), nameAlong) > 0 && EmRangeMm(*frame).second > 0)
            return;
    const auto [titleLeast, titleMost] = EmRangeMm(*title);
    const auto [nameLeast, nameMost] = EmRangeMm(*name);
    if (titleLeast <= 0 || nameLeast <= 0)
        return;
    // The shortest length of the name's line at which a frame there still reads as large as it does now; none
    // where it does not even over the whole line.
    const auto shortest = [&](TMetaRect& frame, const TRect& kept, double least) -> std::optional<qint32> {
        const auto at = [&](qint32 length) {
            frame.SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, nameAlong.from + length}));
            return SmallestEmMm(frame) >= least - 0.005;
        };
        qint32 low = 2 * FrameMargin + 1, high = nameAlong.to - nameAlong.from;
        const bool holds = at(high);
        while (holds && low < high) {
            const qint32 middle = (low + high) / 2;
            if (at(middle))
                high = middle;
            else
                low = middle + 1;
        }
        frame.SetDesignRect(kept);
        return holds ? std::optional(high) : std::nullopt;
    };
    const std::optional<qint32> titleLength = shortest(*title, t, titleLeast);
    const std::optional<qint32> nameLength = shortest(*name, n, nameLeast);
    // Side by side their frames' margins overlap.
    if (!titleLength || !nameLength ||
        *titleLength + *nameLength - FrameMargin > nameAlong.to - nameAlong.from)
        return;
    const qint32 cut = nameAlong.from + *titleLength;
    title->SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, cut}));
    name->SetDesignRect(rectOf(acrossX, nameAcross, {cut - FrameMargin, nameAlong.to}));
    if (SmallestEmMm(*title) < titleLeast - 0.005 || EmRangeMm(*name).first < nameLeast - 0.005 ||
        EmRangeMm(*name).second > nameMost + 0.005) {
        title->SetDesignRect(t);
        name->SetDesignRect(n);
        return;
    }
    for (const std::pair<TDrawRect*, TRect>& kept : {std::pair<TDrawRect*, TRect>{title, t}, {name, n}})
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [&kept](const auto& designed) { return designed.first == kept.first; }))
            m_designed.push_back(kept);
    AppendFrames(moved, {title, name});
    // In a wider line the title reads no larger than it did, below the company lines.
    capAcross(*title, titleMost);
}

void TPrintArrangement::closeTitleOnName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A title before the name in its line ends where its text does, and the name follows it there, their
    // frames' margins overlapping so that the two read as one line.
    if (!document.DetailedSet)
        return;
    TNameRect* name = document.Detailed().SenderName;
    TCorpRect* title = document.Detailed().SenderCorp[2];
    if (!placedOn(document, name) || !placedOn(document, title))
        return;
    const bool acrossX = !name->Horizontal();
    const TRect t = title->GetDesignRect(), n = name->GetDesignRect();
    const TSpan titleAlong = alongOf(t, acrossX), nameAlong = alongOf(n, acrossX);
    const double em = EmRangeMm(*title).first;
    if (em <= 0 || !sameRow(acrossOf(t, acrossX), acrossOf(n, acrossX)) ||
        titleAlong.from >= nameAlong.from || titleAlong.to > nameAlong.from + FrameMargin)
        return;
    // The shortest length at which the title still reads as large.
    const auto shortened = [&](qint32 length) {
        return rectOf(acrossX, acrossOf(t, acrossX), {titleAlong.from, titleAlong.from + length});
    };
    qint32 low = 2 * FrameMargin + 1, high = titleAlong.to - titleAlong.from;
    while (low < high) {
        const qint32 middle = (low + high) / 2;
        title->SetDesignRect(shortened(middle));
        if (SmallestEmMm(*title) >= em - 0.005)
            high = middle;
        else
            low = middle + 1;
    }
    title->SetDesignRect(t);
    const qint32 cut = titleAlong.from + high;
    if (cut - FrameMargin >= nameAlong.from)
        return;
    const std::pair<TDrawRect*, TRect> places[] = {
        {title, shortened(high)},
        {name, rectOf(acrossX, acrossOf(n, acrossX), {cut - FrameMargin, nameAlong.to})}};
    for (const auto& place : places) {
        TDrawRect* frame = place.first;
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [frame](const auto& designed) { return designed.first == frame; }))
            m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(place.second);
        AppendFrames(moved, {frame});
    }
}

void TPrintArrangement::orderCompanyLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The company lines of the manual set, each in its own frame, keep the order of their ratios: the
    // department no larger than the company, the title no larger than the line above it, while they read.
    if (!document.DetailedSet)
        return;
    double above = -1;
    for (TCorpRect* line : document.Detailed().SenderCorp) {
        if (!placedOn(document, line) || EmRangeMm(*line).second <= 0)
            continue;
        if (above > 0 && capAcross(*line, above, SenderFloorMm))
            AppendFrames(moved, {line});
        // Sizes across step by whole pixels of the frame's height; its length steps finer where the line
        // fills it.
        if (above > 0 && capAlong(*line, above, SenderFloorMm))
            AppendFrames(moved, {line});
        above = EmRangeMm(*line).second;
    }
}

void TPrintArrangement::titleBeforeName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const TDetailedSet& d = document.Detailed();
    TNameRect* name = d.SenderName;
    TCorpRect* title = d.SenderCorp[2];
    if (!placedOn(document, name) || name->Name().isEmpty())
        return;
    const bool acrossX = !name->Horizontal();
    const auto place = [&](TDrawRect* frame, const TRect& rect) {
        if (frame->GetDesignRect() == rect)
            return;
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    };
    const TRect n = name->GetDesignRect();
    const TSpan nameAcross = acrossOf(n, acrossX), nameAlong = alongOf(n, acrossX);
    const bool titled = placedOn(document, title) && !title->Text().isEmpty();
    const TSpan titleAcross = acrossOf(title->GetDesignRect(), acrossX);
    const TSpan titleAlong = alongOf(title->GetDesignRect(), acrossX);
    // Already before it: directly before it in its line, or alone in the line before it (the column to the
    // right in vertical writing, the row above in horizontal) from where the name starts.
    const bool lineBefore = acrossX ? titleAcross.from >= nameAcross.to - 2 * FrameMargin &&
                                          titleAcross.from <= nameAcross.to + BandGap
                                    : titleAcross.to <= nameAcross.from + 2 * FrameMargin &&
                                          titleAcross.to >= nameAcross.from - BandGap;
    const bool before = !titled ||
                        (sameRow(titleAcross, nameAcross) && titleAlong.to <= nameAlong.from + FrameMargin &&
                         titleAlong.to >= nameAlong.from - 2 * FrameMargin) ||
                        (lineBefore && std::abs(titleAlong.from - nameAlong.from) <= 2 * FrameMargin);
    if (before || nameAlong.to - nameAlong.from <= 4 * FrameMargin + 2)
        return;
    // The company lines of the title's column take its room there, each by its text.
    std::vector<TCorpRect*> column;
    for (TCorpRect* corp : {d.SenderCorp[0], d.SenderCorp[1]})
        if (placedOn(document, corp) && !corp->Text().isEmpty() &&
            sameRow(acrossOf(corp->GetDesignRect(), acrossX), titleAcross))
            column.push_back(corp);
    std::sort(column.begin(), column.end(), [&](const TCorpRect* a, const TCorpRect* b) {
        return alongOf(a->GetDesignRect(), acrossX).from < alongOf(b->GetDesignRect(), acrossX).from;
    });
    TSpan along = titleAlong;
    std::vector<double> needs;
    for (const TCorpRect* corp : column) {
        const TSpan a = alongOf(corp->GetDesignRect(), acrossX);
        along = {std::min(along.from, a.from), std::max(along.to, a.to)};
        needs.push_back(double(SplitCharacters(corp->Text()).size()));
    }
    const std::vector<TSpan> spans = sharedAlong(along, needs);
    for (size_t i = 0; i < column.size(); ++i)
        place(column[i], rectOf(acrossX, acrossOf(column[i]->GetDesignRect(), acrossX), spans[i]));
    // The title takes what its line needs at the column's width, as long as the name keeps as much; else the
    // two share the column by their characters, the name's counting a quarter more so that it leads.
    const double em = std::max(1, nameAcross.to - nameAcross.from - 2 * FrameMargin);
    const double titleChars = double(SplitCharacters(title->Text()).size());
    const double nameChars = double(SplitCharacters(name->Name()).size());
    const qint32 length = nameAlong.to - nameAlong.from;
    const double titleNeed = 2 * FrameMargin + titleChars * em, nameNeed = 2 * FrameMargin + nameChars * em;
    const qint32 titleLength =
        titleNeed + nameNeed <= length
            ? qint32(std::ceil(titleNeed))
            : qint32(std::lround(length * titleChars / (titleChars + 1.25 * nameChars)));
    const qint32 cut =
        nameAlong.from + std::clamp(titleLength, 2 * FrameMargin + 1, length - 2 * FrameMargin - 1);
    place(title, rectOf(acrossX, nameAcross, {nameAlong.from, cut}));
    place(name, rectOf(acrossX, nameAcross, {cut, nameAlong.to}));
}
