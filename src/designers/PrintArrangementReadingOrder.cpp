// The sender's reading order: the title directly before the name, the company lines in the order of sizes.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

using namespace PrintRooms;

void TPrintArrangement::titleOntoNameLine(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    if (!document.DetailedSet)
        return;
    titleOntoLine(document, document.Detailed().SenderName, document.Detailed().SenderCorp[2],
                  SenderBandFrames(document), 0, moved);
}

bool TPrintArrangement::titleOntoLine(TLayoutDocument& document, TNameRect* name, TCorpRect* title,
                                      const std::vector<TMetaRect*>& others, double nameFloor,
                                      std::vector<TDrawRect*>& moved)
{
    if (!name || !title || !placedOn(document, name) || !placedOn(document, title) || name->Name().isEmpty())
        return false;
    const bool acrossX = !name->Horizontal();
    const TRect t = title->GetDesignRect(), n = name->GetDesignRect();
    const TSpan titleAcross = acrossOf(t, acrossX), nameAcross = acrossOf(n, acrossX);
    const TSpan nameAlong = alongOf(n, acrossX);
    // The line before the name's, the column to its right in vertical writing, the row above in horizontal,
    // with no other text between them.
    const qint32 gap = acrossX ? titleAcross.from - nameAcross.to : nameAcross.from - titleAcross.to;
    if (sameRow(titleAcross, nameAcross) || gap < -2 * FrameMargin ||
        overlap(alongOf(t, acrossX), nameAlong) <= 0)
        return false;
    const TSpan between =
        acrossX ? TSpan{nameAcross.to, titleAcross.from} : TSpan{titleAcross.to, nameAcross.from};
    for (TMetaRect* frame : others)
        if (frame != title && frame != name && placedOn(document, frame) &&
            overlap(acrossOf(frame->GetDesignRect(), acrossX), between) > FrameMargin &&
            overlap(alongOf(frame->GetDesignRect(), acrossX), nameAlong) > 0 && EmRangeMm(*frame).second > 0)
            return false;
    const auto [titleLeast, titleMost] = EmRangeMm(*title);
    const auto [nameLeast, nameMost] = EmRangeMm(*name);
    if (titleLeast <= 0 || nameLeast <= 0)
        return false;
    const double nameKept = nameFloor > 0 ? std::min(nameFloor, nameLeast) : nameLeast;
    // A name's line shortened to its text reaches on into the free room past it, as far as the others' lines
    // reach.
    qint32 lineTo = alongOf(t, acrossX).to;
    for (TMetaRect* frame : others)
        if (placedOn(document, frame) && EmRangeMm(*frame).second > 0)
            lineTo = std::max(lineTo, alongOf(frame->GetDesignRect(), acrossX).to);
    for (const TDrawnFrame& other : drawnBeside(document, *name))
        if (other.Rect != t && overlap(acrossOf(other.Rect, acrossX), nameAcross) > 0 &&
            alongOf(other.Rect, acrossX).to > nameAlong.to - FrameMargin)
            lineTo =
                std::min(lineTo, std::max(nameAlong.to, alongOf(other.Rect, acrossX).from + FrameMargin));
    // The shortest length of the name's line at which a frame there still reads as large as it does now, in
    // no more lines; none where it does not even over the given length.
    const auto shortest = [&](TMetaRect& frame, const TRect& kept, double least,
                              qint32 longest) -> std::optional<qint32> {
        const int lines = SetLines(frame, false);
        const auto at = [&](qint32 length) {
            frame.SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, nameAlong.from + length}));
            return SmallestEmMm(frame) >= least - 0.005 && SetLines(frame, false) <= lines;
        };
        std::optional<qint32> found;
        if (at(longest))
            found = LeastHolding(std::min(2 * FrameMargin + 1, longest), longest, at);
        frame.SetDesignRect(kept);
        return found;
    };
    // The title may need more than a name's line shortened to its text: it is sought over the whole line.
    const std::optional<qint32> titleLength =
        shortest(*title, t, titleLeast, std::max(nameAlong.to, lineTo) - nameAlong.from);
    const std::optional<qint32> nameLength = shortest(*name, n, nameKept, nameAlong.to - nameAlong.from);
    if (!titleLength || !nameLength)
        return false;
    // Side by side their frames' margins overlap.
    const qint32 needed = *titleLength + *nameLength - FrameMargin;
    const qint32 cut = nameAlong.from + *titleLength;
    qint32 nameTo = nameAlong.to;
    if (needed > nameAlong.to - nameAlong.from) {
        // The name moves along whole into the free room past it.
        if (needed > lineTo - nameAlong.from)
            return false;
        nameTo = std::min(lineTo, cut - FrameMargin + (nameAlong.to - nameAlong.from));
    }
    title->SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, cut}));
    name->SetDesignRect(rectOf(acrossX, nameAcross, {cut - FrameMargin, nameTo}));
    if (SmallestEmMm(*title) < titleLeast - 0.005 || EmRangeMm(*name).first < nameKept - 0.005 ||
        EmRangeMm(*name).second > nameMost + 0.005) {
        title->SetDesignRect(t);
        name->SetDesignRect(n);
        return false;
    }
    for (const std::pair<TDrawRect*, TRect>& kept : {std::pair<TDrawRect*, TRect>{title, t}, {name, n}})
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [&kept](const auto& designed) { return designed.first == kept.first; }))
            m_designed.push_back(kept);
    AppendFrames(moved, {title, name});
    // In a wider line the title reads no larger than it did, below the company lines.
    capAcross(*title, titleMost);
    return true;
}

void TPrintArrangement::closeTitleOnName(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                         double most)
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
    const qint32 whole = titleAlong.to - titleAlong.from;
    const qint32 length = LeastHolding(std::min(2 * FrameMargin + 1, whole), whole, [&](qint32 middle) {
        title->SetDesignRect(shortened(middle));
        return SmallestEmMm(*title) >= em - 0.005;
    });
    title->SetDesignRect(t);
    const qint32 cut = titleAlong.from + length;
    if (cut - FrameMargin >= nameAlong.from)
        return;
    // A name its length holds back reads larger in the longer line: it keeps its end where it then reads
    // within the bound, else the longest length that does (at least its own, moved along with the title).
    const TSpan nameAcross = acrossOf(n, acrossX);
    const qint32 start = cut - FrameMargin, own = nameAlong.to - nameAlong.from;
    const double bound = std::max(most * 1.001, EmRangeMm(*name).second + 0.005);
    const auto reads = [&](qint32 end) {
        name->SetDesignRect(rectOf(acrossX, nameAcross, {start, end}));
        const double em = EmRangeMm(*name).second;
        name->SetDesignRect(n);
        return em <= bound;
    };
    qint32 end = nameAlong.to;
    if (most > 0 && !reads(end))
        end = LargestHolding(start + own, end - 1, reads);
    const std::pair<TDrawRect*, TRect> places[] = {{title, shortened(length)},
                                                   {name, rectOf(acrossX, nameAcross, {start, end})}};
    for (const auto& place : places) {
        redesign(*place.first, place.second);
        AppendFrames(moved, {place.first});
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
        needs.push_back(double(CharacterCount(corp->Text())));
    }
    const std::vector<TSpan> spans = sharedAlong(along, needs);
    for (size_t i = 0; i < column.size(); ++i)
        place(column[i], rectOf(acrossX, acrossOf(column[i]->GetDesignRect(), acrossX), spans[i]));
    // The title takes what its line needs at the column's width, as long as the name keeps as much; else the
    // two share the column by their characters, the name's counting a quarter more so that it leads.
    const double em = std::max(1, nameAcross.to - nameAcross.from - 2 * FrameMargin);
    const double titleChars = double(CharacterCount(title->Text()));
    const double nameChars = double(CharacterCount(name->Name()));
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

namespace {

// A sender frame that prints, by the place of its text in the sender's reading: 0 the address, 1 the company,
// 2 the department, 3 the title, 4 the name, 5 and on the contacts by their item.
struct TReadItem
{
    TMetaRect* frame;
    int rank;
};

std::vector<TReadItem> senderReadItems(TLayoutDocument& document)
{
    std::vector<TReadItem> items;
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    // A sender without a person's name reads its lines in the name's writing all the same.
    if (!name)
        return items;
    items.reserve(12);
    const auto add = [&](TMetaRect* frame, int rank) {
        // Lines written the other way (a row below a vertical block) stand apart from the columns.
        if (placedOn(document, frame) && frame->Horizontal() == name->Horizontal() &&
            EmRangeMm(*frame).second > 0)
            items.push_back({frame, rank});
    };
    const auto contacts = [&](const std::array<TAdditionRect*, 4>& frames, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (frames[i] && frames[i]->ItemKind() >= AdditionSenderContact1 &&
                frames[i]->ItemKind() <= AdditionSenderContact4)
                add(frames[i], 5 + frames[i]->ItemKind() - AdditionSenderContact1);
    };
    if (document.DetailedSet) {
        const TDetailedSet& d = document.Detailed();
        for (TAddressRect* line : d.SenderAddress)
            add(line, 0);
        for (int i = 0; i < 3; ++i)
            add(d.SenderCorp[size_t(i)], 1 + i);
        add(name, 4);
        contacts(d.Contacts, d.Contacts.size());
    } else {
        const TSimpleSet& s = document.Simple();
        add(s.SenderAddress, 0);
        add(name, 4);
        std::array<TAdditionRect*, 4> frames{s.Contacts[0], s.Contacts[1], nullptr, nullptr};
        contacts(frames, 2);
    }
    return items;
}

// Pairs of texts read out of order, each a rank and where it stands: one read before another it follows in
// their line, or in an earlier line, their extents along overlapping (blocks side by side have no order
// between them).
int readingBreaks(const std::vector<std::pair<int, TRect>>& texts, bool acrossX)
{
    int breaks = 0;
    for (const auto& [rankA, ra] : texts)
        for (const auto& [rankB, rb] : texts) {
            if (rankA <= rankB)
                continue;
            const TSpan aa = acrossOf(ra, acrossX), ab = acrossOf(rb, acrossX);
            // In one line, one further along than another it follows.
            if (sameRow(aa, ab)) {
                if (alongOf(ra, acrossX).from < alongOf(rb, acrossX).from)
                    ++breaks;
                continue;
            }
            if (overlap(alongOf(ra, acrossX), alongOf(rb, acrossX)) <= 0)
                continue;
            // Vertical lines read from the right.
            if (acrossX ? aa.from > ab.from : aa.from < ab.from)
                ++breaks;
        }
    return breaks;
}

// The same of the items by their frames.
int readingBreaks(const std::vector<TReadItem>& items, bool acrossX)
{
    std::vector<std::pair<int, TRect>> texts;
    texts.reserve(items.size());
    for (const TReadItem& item : items)
        texts.push_back({item.rank, item.frame->GetDesignRect()});
    return readingBreaks(texts, acrossX);
}

// Pairs of items whose frames stand on each other's text (their blank margins may overlap).
int standingOn(const std::vector<TReadItem>& items)
{
    const auto inner = [](const TRect& r) {
        return TRect{r.left + FrameMargin, r.top + FrameMargin, r.right - FrameMargin,
                     r.bottom - FrameMargin};
    };
    int pairs = 0;
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (intersects(inner(items[i].frame->GetDesignRect()), inner(items[j].frame->GetDesignRect())))
                ++pairs;
    return pairs;
}

// The rect moved so that its text starts where another's does: the top right corner in vertical writing, the
// top left in horizontal.
TRect startingAt(const TRect& r, const TRect& at, bool acrossX)
{
    const qint32 dx = acrossX ? at.right - r.right : at.left - r.left, dy = at.top - r.top;
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

int PrintRooms::senderReadingBreaks(TLayoutDocument& document)
{
    const std::vector<TReadItem> items = senderReadItems(document);
    return items.empty() ? 0 : readingBreaks(items, !items.front().frame->Horizontal());
}

void TPrintArrangement::restoreReadingOrder(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    orderSenderLines(document, moved);
    titleByName(document, moved);
    contactsBySender(document, moved);
}

void TPrintArrangement::orderSenderLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    std::vector<TReadItem> items = senderReadItems(document);
    if (items.size() < 2)
        return;
    const bool acrossX = !items.front().frame->Horizontal();
    const int breaks = readingBreaks(items, acrossX);
    if (breaks == 0)
        return;
    // The lines: frames whose extents across overlap, in their reading order (vertical lines from the right).
    const auto reading = [acrossX](TSpan span) { return acrossX ? TSpan{-span.to, -span.from} : span; };
    std::sort(items.begin(), items.end(), [&](const TReadItem& a, const TReadItem& b) {
        return reading(acrossOf(a.frame->GetDesignRect(), acrossX)).from <
               reading(acrossOf(b.frame->GetDesignRect(), acrossX)).from;
    });
    struct TLine
    {
        TSpan span; // in reading order
        int rank;
        std::vector<TMetaRect*> frames;
    };
    std::vector<TLine> lines;
    for (const TReadItem& item : items) {
        const TSpan span = reading(acrossOf(item.frame->GetDesignRect(), acrossX));
        if (!lines.empty() && overlap(lines.back().span, span) > 2 * FrameMargin) {
            TLine& line = lines.back();
            line.span.to = std::max(line.span.to, span.to);
            line.rank = std::min(line.rank, item.rank);
            line.frames.push_back(item.frame);
        } else {
            lines.push_back({span, item.rank, {item.frame}});
        }
    }
    // The lines set again in the order of their first items, each keeping its width, the gaps between the
    // places kept as they were.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lines[a].rank < lines[b].rank; });
    const auto rankOf = [&items](const TMetaRect* frame) {
        return std::find_if(items.begin(), items.end(),
                            [frame](const TReadItem& i) { return i.frame == frame; })
            ->rank;
    };
    std::vector<std::pair<TMetaRect*, TRect>> kept;
    qint32 at = lines.front().span.from;
    for (size_t k = 0; k < order.size(); ++k) {
        const TLine& line = lines[order[k]];
        const qint32 shift = at - line.span.from;
        for (TMetaRect* frame : line.frames) {
            const TRect r = frame->GetDesignRect();
            kept.push_back({frame, r});
            const TSpan across = acrossOf(r, acrossX);
            const qint32 by = acrossX ? -shift : shift;
            frame->SetDesignRect(withAcross(r, acrossX, {across.from + by, across.to + by}));
        }
        at += line.span.to - line.span.from;
        if (k + 1 < order.size())
            at += lines[k + 1].span.from - lines[k].span.to;
    }
    // In each line the frames follow one another along in the order of their items, each keeping its length,
    // the gaps between the places kept as they were.
    for (TLine& line : lines) {
        std::vector<TMetaRect*>& frames = line.frames;
        if (frames.size() < 2)
            continue;
        const auto alongFrom = [&](TMetaRect* f) { return alongOf(f->GetDesignRect(), acrossX).from; };
        std::sort(frames.begin(), frames.end(),
                  [&](TMetaRect* a, TMetaRect* b) { return alongFrom(a) < alongFrom(b); });
        std::vector<TMetaRect*> ranked = frames;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](TMetaRect* a, TMetaRect* b) { return rankOf(a) < rankOf(b); });
        if (ranked == frames)
            continue;
        std::vector<TSpan> spans;
        for (TMetaRect* f : frames)
            spans.push_back(alongOf(f->GetDesignRect(), acrossX));
        qint32 next = spans.front().from;
        for (size_t k = 0; k < ranked.size(); ++k) {
            TMetaRect* frame = ranked[k];
            const TRect r = frame->GetDesignRect();
            const TSpan along = alongOf(r, acrossX);
            frame->SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), {next, next + along.to - along.from}));
            next += along.to - along.from;
            if (k + 1 < ranked.size())
                next += spans[k + 1].from - spans[k].to;
        }
    }
    // Frames still read out of order across lines (a grid of contacts) change places, each keeping its size
    // where the other's place holds it on the face, else taking the other's rect where its text reads no
    // smaller.
    const int overlapping = standingOn(items);
    const auto onFace = [&](const TRect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= document.DesignSize.width() &&
               r.bottom <= document.DesignSize.height();
    };
    for (size_t round = 0; round < items.size() * items.size(); ++round) {
        const int now = readingBreaks(items, acrossX);
        bool swapped = false;
        for (size_t i = 0; i < items.size() && !swapped && now > 0; ++i)
            for (size_t j = 0; j < items.size() && !swapped; ++j) {
                TMetaRect* a = items[i].frame;
                TMetaRect* b = items[j].frame;
                if (items[i].rank <= items[j].rank)
                    continue;
                const TRect ra = a->GetDesignRect(), rb = b->GetDesignRect();
                const double least = std::min(SmallestEmMm(*a), SmallestEmMm(*b));
                for (const bool keepSize : {true, false}) {
                    const TRect toA = keepSize ? startingAt(ra, rb, acrossX) : rb;
                    const TRect toB = keepSize ? startingAt(rb, ra, acrossX) : ra;
                    if (keepSize && !(onFace(toA) && onFace(toB)))
                        continue;
                    a->SetDesignRect(toA);
                    b->SetDesignRect(toB);
                    if (readingBreaks(items, acrossX) < now && standingOn(items) <= overlapping &&
                        std::min(SmallestEmMm(*a), SmallestEmMm(*b)) >= least - 0.005) {
                        swapped = true;
                        break;
                    }
                    a->SetDesignRect(ra);
                    b->SetDesignRect(rb);
                }
                if (swapped)
                    for (const std::pair<TMetaRect*, TRect>& was : {std::pair{a, ra}, std::pair{b, rb}})
                        if (std::none_of(kept.begin(), kept.end(),
                                         [&was](const auto& k) { return k.first == was.first; }))
                            kept.push_back(was);
            }
        if (!swapped)
            break;
    }
    // Kept where fewer items read out of order and no frame then stands on another's place or in the
    // barcode's quiet zone where it did not.
    TBand band;
    for (const TReadItem& item : items)
        band.push_back({item.frame, 0});
    std::vector<TRect> others = othersBeside(document, band);
    const auto crossings = [&](const TRect& r) {
        return std::count_if(others.begin(), others.end(), [&](const TRect& o) { return intersects(r, o); });
    };
    bool holds = readingBreaks(items, acrossX) < breaks && standingOn(items) <= overlapping;
    for (const auto& [frame, was] : kept)
        holds = holds && crossings(frame->GetDesignRect()) <= crossings(was);
    if (!holds) {
        for (const auto& [frame, was] : kept)
            frame->SetDesignRect(was);
        return;
    }
    for (const auto& place : kept) {
        TMetaRect* frame = place.first;
        if (frame->GetDesignRect() == place.second)
            continue;
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [frame](const auto& designed) { return designed.first == frame; }))
            m_designed.push_back({frame, place.second});
        AppendFrames(moved, {frame});
    }
}

namespace {

// How far a title may stand from its name, in ems of the title.
constexpr double TitleReach = 1.5;
// How far the nearest contact may stand from the sender's name and address, in ems of the larger text.
constexpr double ContactReach = 3.0;
constexpr double PxPerMm = 96 / 25.4;

// Where a frame's text stands, in design pixels: the box of the runs it draws, and of their glyphs' ink.
struct TInk
{
    TRect runs, glyphs;
};

// None where the frame draws no text.
std::optional<TInk> inksOf(TMetaRect& frame)
{
    if (!frame.Visible())
        return std::nullopt;
    const std::optional<TRect> runs = frame.TextBox(), glyphs = frame.InkBox();
    if (!runs || !glyphs)
        return std::nullopt;
    const TRect at = frame.GetDesignRect();
    return TInk{runs->Moved(at.left, at.top), glyphs->Moved(at.left, at.top)};
}

std::optional<TRect> inkOf(TMetaRect& frame)
{
    const std::optional<TInk> ink = inksOf(frame);
    return ink ? std::optional(ink->runs) : std::nullopt;
}

double gapOf(const TRect& a, const TRect& b)
{
    const qint32 dx = std::max({0, a.left - b.right, b.left - a.right});
    const qint32 dy = std::max({0, a.top - b.bottom, b.top - a.bottom});
    return std::hypot(double(dx), double(dy));
}

} // namespace

void TPrintArrangement::titleByName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A reply face prints the sender as its addressee, in the recipient's frames.
    if (!document.DetailedSet || document.LabelMode || document.Paper.Count1 >= 5)
        return;
    const TDetailedSet& d = document.Detailed();
    TNameRect* name = d.Name;
    TCorpRect* title = d.Corp[2];
    if (!name || !title || !placedOn(document, name) || !placedOn(document, title))
        return;
    const std::optional<TRect> titleInk = inkOf(*title), nameInk = inkOf(*name);
    const double titleEm = EmRangeMm(*title).second;
    if (!titleInk || !nameInk || titleEm <= 0 || gapOf(*titleInk, *nameInk) <= TitleReach * titleEm * PxPerMm)
        return;
    // The name keeps its lead over the lines beside it.
    double beside = 0;
    for (TMetaRect* line : recipientLines(document))
        if (placedOn(document, line))
            beside = std::max(beside, EmRangeMm(*line).second);
    std::vector<TMetaRect*> others = recipientLines(document);
    if (titleOntoLine(document, name, title, others, AddresseeLead * beside * 1.01, moved))
        AppendFrames(moved, {name, title});
}

void TPrintArrangement::contactsBySender(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    if (document.LabelMode || document.Paper.Count1 < 5)
        return;
    struct TInked
    {
        TMetaRect* frame;
        TRect ink;    // the box of its runs, which keeps clear of the other texts
        TRect glyphs; // the ink of its glyphs, which is measured from the others
        double em;    // the largest, in design pixels
    };
    std::vector<TInked> block, contacts;
    std::vector<TMetaRect*> frames = SenderBandFrames(document);
    const TPosRect* postal =
        document.DetailedSet ? document.Detailed().SenderPostal : document.Simple().SenderPostal;
    std::vector<TRect> fixed; // the sender's texts that keep their places
    for (TMetaRect* frame : frames) {
        if (!placedOn(document, frame))
            continue;
        const double em = EmRangeMm(*frame).second;
        const std::optional<TInk> ink = em > 0 ? inksOf(*frame) : std::nullopt;
        if (!ink)
            continue;
        const bool contact = dynamic_cast<TAdditionRect*>(frame) != nullptr;
        if (frame != postal)
            (contact ? contacts : block).push_back({frame, ink->runs, ink->glyphs, em * PxPerMm});
        else
            fixed.push_back(ink->runs);
    }
    if (block.empty() || contacts.empty())
        return;
    // The block's texts as read: the address lines as one.
    std::vector<std::pair<TRect, double>> texts;
    std::optional<size_t> address;
    for (const TInked& b : block) {
        if (!dynamic_cast<TAddressRect*>(b.frame)) {
            texts.push_back({b.glyphs, b.em});
        } else if (address) {
            texts[*address] = {united(texts[*address].first, b.glyphs),
                               std::max(texts[*address].second, b.em)};
        } else {
            address = texts.size();
            texts.push_back({b.glyphs, b.em});
        }
    }
    // The contacts stand with the block where the ink of the nearest of them is within reach of the block's:
    // a few ems, or where the block's own texts stand further apart, a quarter more than their widest gap.
    double spread = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        double nearest = -1;
        for (size_t j = 0; j < texts.size(); ++j)
            if (i != j)
                if (const double gap = gapOf(texts[i].first, texts[j].first); nearest < 0 || gap < nearest)
                    nearest = gap;
        spread = std::max(spread, nearest);
    }
    const auto together = [&]() {
        for (const TInked& c : contacts)
            for (const auto& [glyphs, em] : texts)
                if (gapOf(c.glyphs, glyphs) <= std::max(ContactReach * std::max(c.em, em), 1.25 * spread))
                    return true;
        return false;
    };
    if (together())
        return;
    for (const TInked& b : block)
        fixed.push_back(b.ink);
    TBand band;
    for (TMetaRect* frame : frames)
        band.push_back({frame, 0});
    const std::vector<TRect> others = othersBeside(document, band);
    const TNameRect* name =
        document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    const bool acrossX = name ? !name->Horizontal() : !block.front().frame->Horizontal();
    std::optional<TRect> nameInk;
    for (const TInked& b : block)
        if (b.frame == name)
            nameInk = b.glyphs;
    // The order the texts read in, by their glyphs: frames may reach past their text.
    std::vector<std::pair<int, TRect>> read;
    std::vector<std::optional<size_t>> readOf(contacts.size());
    for (const TReadItem& item : senderReadItems(document)) {
        const auto inked = std::find_if(contacts.begin(), contacts.end(),
                                        [&](const TInked& c) { return c.frame == item.frame; });
        const auto fixedText =
            std::find_if(block.begin(), block.end(), [&](const TInked& b) { return b.frame == item.frame; });
        if (inked != contacts.end())
            readOf[size_t(inked - contacts.begin())] = read.size();
        if (inked != contacts.end() || fixedText != block.end())
            read.push_back({item.rank, inked != contacts.end() ? inked->glyphs : fixedText->glyphs});
    }
    const int breaks = readingBreaks(read, acrossX);
    const TRect face{0, 0, document.DesignSize.width(), document.DesignSize.height()};
    // The group moves to stand an em from one of the block's texts: beside it along the lines, or past it
    // across them, its first line kept or set level with one of the block's lines. The nearest place that
    // is clear, together and reads in order is taken, first among those beside the name the contacts follow.
    // The contacts not in the group keep their places, and the group keeps clear of them.
    const auto placed = [&](const std::vector<size_t>& apart) {
        std::vector<bool> moves(contacts.size(), false);
        for (const size_t i : apart)
            moves[i] = true;
        std::vector<TRect> kept = fixed;
        for (size_t i = 0; i < contacts.size(); ++i)
            if (!moves[i])
                kept.push_back(contacts[i].ink);
        TRect group = contacts[apart.front()].ink, groupInk = contacts[apart.front()].glyphs;
        double em = 0;
        for (const size_t i : apart) {
            group = united(group, contacts[i].ink);
            groupInk = united(groupInk, contacts[i].glyphs);
            em = std::max(em, contacts[i].em);
        }
        const qint32 gap = qint32(std::lround(em));
        const TSpan groupAlong = alongOf(group, acrossX), groupAcross = acrossOf(group, acrossX);
        std::vector<qint32> alongBy, acrossBy{0};
        for (const TInked& b : block) {
            const TSpan along = alongOf(b.ink, acrossX), across = acrossOf(b.ink, acrossX);
            alongBy.push_back(along.to + gap - groupAlong.from);
            alongBy.push_back(along.from - gap - groupAlong.to);
            acrossBy.push_back(across.from - groupAcross.from);
            acrossBy.push_back(across.to + gap - groupAcross.from);
            acrossBy.push_back(across.from - gap - groupAcross.to);
        }
        std::vector<std::pair<qint32, qint32>> shifts;
        const auto add = [&](qint32 along, qint32 across) {
            const std::pair<qint32, qint32> shift =
                acrossX ? std::pair(across, along) : std::pair(along, across);
            if ((along != 0 || across != 0) && std::find(shifts.begin(), shifts.end(), shift) == shifts.end())
                shifts.push_back(shift);
        };
        for (const qint32 across : acrossBy) {
            add(0, across);
            for (const qint32 along : alongBy)
                add(along, across);
        }
        const auto besideName = [&](const std::pair<qint32, qint32>& shift) {
            return nameInk && gapOf(groupInk.Moved(shift.first, shift.second), *nameInk) <= 1.5 * em;
        };
        std::stable_sort(shifts.begin(), shifts.end(), [&](const auto& a, const auto& b) {
            const bool nearA = besideName(a), nearB = besideName(b);
            if (nearA != nearB)
                return nearA;
            return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
        });
        for (const auto& [dx, dy] : shifts) {
            bool clear = true;
            for (const size_t i : apart) {
                const TInked& c = contacts[i];
                const TRect r = c.frame->GetDesignRect().Moved(dx, dy);
                const TRect ink = c.ink.Moved(dx, dy);
                const TRect spaced{ink.left - TextGap, ink.top - TextGap, ink.right + TextGap,
                                   ink.bottom + TextGap};
                clear = clear && r.left >= face.left && r.top >= face.top && r.right <= face.right &&
                        r.bottom <= face.bottom;
                for (const TRect& f : kept)
                    clear = clear && !intersects(spaced, f);
                // A frame moves whole and draws as it did: its glyphs keep clear of the others, its blank
                // margins may pass over them.
                for (const TRect& o : others)
                    clear = clear && !intersects(o, spaced);
            }
            if (!clear)
                continue;
            // Measured where they would stand; the frames move only to the place taken.
            for (const size_t i : apart)
                contacts[i].glyphs = contacts[i].glyphs.Moved(dx, dy);
            std::vector<std::pair<int, TRect>> after = read;
            for (const size_t i : apart)
                if (readOf[i])
                    after[*readOf[i]].second = after[*readOf[i]].second.Moved(dx, dy);
            if (!together() || readingBreaks(after, acrossX) > breaks) {
                for (const size_t i : apart)
                    contacts[i].glyphs = contacts[i].glyphs.Moved(-dx, -dy);
                continue;
            }
            for (const size_t i : apart) {
                redesign(*contacts[i].frame, contacts[i].frame->GetDesignRect().Moved(dx, dy));
                AppendFrames(moved, {contacts[i].frame});
            }
            return true;
        }
        return false;
    };
    // They move as one, keeping their places among themselves.
    std::vector<size_t> all(contacts.size());
    std::iota(all.begin(), all.end(), size_t(0));
    if (placed(all))
        return;
    // Where no place holds them all, contacts standing in blocks apart from one another (a block beside the
    // barcode's quiet zone, another past it) move a block alone, the one nearest the sender's texts first.
    std::vector<std::vector<size_t>> groups;
    std::vector<int> groupOf(contacts.size(), -1);
    for (size_t i = 0; i < contacts.size(); ++i) {
        if (groupOf[i] >= 0)
            continue;
        groupOf[i] = int(groups.size());
        groups.push_back({i});
        for (size_t k = 0; k < groups.back().size(); ++k) {
            const TInked& c = contacts[groups.back()[k]];
            for (size_t j = 0; j < contacts.size(); ++j)
                if (groupOf[j] < 0 &&
                    gapOf(c.glyphs, contacts[j].glyphs) <= ContactReach * std::max(c.em, contacts[j].em)) {
                    groupOf[j] = groupOf[i];
                    groups.back().push_back(j);
                }
        }
    }
    if (groups.size() < 2)
        return;
    const auto fromBlock = [&](const std::vector<size_t>& group) {
        double nearest = std::numeric_limits<double>::max();
        for (const size_t i : group)
            for (const auto& text : texts)
                nearest = std::min(nearest, gapOf(contacts[i].glyphs, text.first));
        return nearest;
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return fromBlock(a) < fromBlock(b); });
    for (std::vector<size_t>& group : groups) {
        std::sort(group.begin(), group.end());
        if (placed(group))
            return;
    }
}

namespace {

// How far apart two of the sender's block texts that follow one another may stand, in ems of the larger: in
// the next line a line's step and a little more, in one line a few characters' room.
constexpr double BlockReach = 2.0;
constexpr double LineReach = 4.0;

// One text of the sender's block as read: its rank (0 an address line, 1 the company, 2 the department, 3 the
// title, 4 the name), the ink of its glyphs and its largest em in design pixels.
struct TBlockText
{
    int rank;
    TRect ink;
    double em;
};

std::vector<TBlockText> blockTexts(TLayoutDocument& document)
{
    std::vector<TBlockText> texts;
    const std::vector<TReadItem> items = senderReadItems(document);
    texts.reserve(items.size());
    for (const TReadItem& item : items)
        if (item.rank <= 4)
            if (const std::optional<TInk> ink = inksOf(*item.frame))
                texts.push_back({item.rank, ink->glyphs, EmRangeMm(*item.frame).second * PxPerMm});
    return texts;
}

// Whether b reads directly after a: further along in a's line, or in a later line (below in horizontal
// writing, to the left in vertical) with nothing of a after it, and within reach of a.
bool readsAfter(const TBlockText& a, const TBlockText& b, bool acrossX)
{
    const double em = std::max(a.em, b.em);
    const double gap = gapOf(a.ink, b.ink);
    // Across in reading order: vertical lines from the right.
    const auto reading = [acrossX](TSpan s) { return acrossX ? TSpan{-s.to, -s.from} : s; };
    const TSpan aa = reading(acrossOf(a.ink, acrossX)), ab = reading(acrossOf(b.ink, acrossX));
    const double middleA = (aa.from + aa.to) / 2.0, middleB = (ab.from + ab.to) / 2.0;
    const bool sameLine =
        (middleB >= aa.from && middleB <= aa.to && ab.to - ab.from <= aa.to - aa.from + em) ||
        (middleA >= ab.from && middleA <= ab.to && aa.to - aa.from <= ab.to - ab.from + em);
    if (sameLine)
        return gap <= LineReach * em && alongOf(b.ink, acrossX).from >= alongOf(a.ink, acrossX).to - em / 2;
    return gap <= BlockReach * em && ab.from >= aa.to - em / 2;
}

} // namespace

bool SenderBlockParted(TLayoutDocument& document)
{
    const std::vector<TBlockText> texts = blockTexts(document);
    const std::vector<TReadItem> items = senderReadItems(document);
    if (texts.size() < 2 || items.empty())
        return false;
    const bool acrossX = !items.front().frame->Horizontal();
    for (size_t i = 1; i < texts.size(); ++i)
        if (!readsAfter(texts[i - 1], texts[i], acrossX))
            return true;
    return false;
}

double SenderBlockSpread(TLayoutDocument& document)
{
    const std::vector<TBlockText> texts = blockTexts(document);
    double widest = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        if (const double em = std::max(texts[i - 1].em, texts[i].em); em > 0)
            widest = std::max(widest, gapOf(texts[i - 1].ink, texts[i].ink) / em);
    return widest;
}

bool SenderContactsApart(TLayoutDocument& document)
{
    const std::vector<TBlockText> texts = blockTexts(document);
    bool printed = false;
    for (const TReadItem& item : senderReadItems(document)) {
        if (item.rank <= 4)
            continue;
        const std::optional<TInk> ink = inksOf(*item.frame);
        if (!ink)
            continue;
        printed = true;
        const double em = EmRangeMm(*item.frame).second * PxPerMm;
        for (const TBlockText& text : texts)
            if (gapOf(ink->glyphs, text.ink) <= ContactReach * std::max(em, text.em))
                return false;
    }
    return printed && !texts.empty();
}

bool TPrintArrangement::contactsFollowStack(TLayoutDocument& document, const std::vector<TMetaRect*>& stack,
                                            const std::vector<TMetaRect*>& contacts,
                                            const std::vector<TRect>& others, bool toContacts,
                                            std::vector<TDrawRect*>& moved)
{
    struct TInked
    {
        TMetaRect* frame;
        TInk ink;
        double em; // the largest, in design pixels
    };
    const auto inked = [](const std::vector<TMetaRect*>& frames) {
        std::vector<TInked> out;
        for (TMetaRect* frame : frames)
            if (const std::optional<TInk> ink = inksOf(*frame))
                out.push_back({frame, *ink, EmRangeMm(*frame).second * PxPerMm});
        return out;
    };
    // Every text of the block, those the stack left where they stood too.
    std::vector<TMetaRect*> texts;
    for (const TReadItem& item : senderReadItems(document))
        if (item.rank <= 4)
            texts.push_back(item.frame);
    const std::vector<TInked> block = inked(texts);
    std::vector<TInked> group = inked(contacts);
    if (block.empty() || group.empty())
        return true;
    // Together where the nearest contact's glyphs stand within a few ems of the block's.
    const auto together = [&](qint32 dx, qint32 dy) {
        for (const TInked& c : group)
            for (const TInked& b : block)
                if (gapOf(c.ink.glyphs.Moved(dx, dy), b.ink.glyphs) <= ContactReach * std::max(c.em, b.em))
                    return true;
        return false;
    };
    if (together(0, 0))
        return true;
    // Moved as one, keeping their places among themselves: across the lines, so that their first line
    // follows the block's last a line's step after it; else so too at the start of the block's lines.
    const bool acrossX = !stack.front()->Horizontal();
    const auto reading = [acrossX](TSpan s) { return acrossX ? TSpan{-s.to, -s.from} : s; };
    // By the frames, which stand a line's step apart where their blank margins overlap, and by the runs,
    // which keep a gap where the frames set their text nearer their edges than the block's do.
    qint32 blockEnd = std::numeric_limits<qint32>::min(), groupFrom = std::numeric_limits<qint32>::max();
    qint32 runsEnd = std::numeric_limits<qint32>::min(), runsFrom = std::numeric_limits<qint32>::max();
    qint32 columnFrom = std::numeric_limits<qint32>::max(), groupAlong = std::numeric_limits<qint32>::max();
    for (const TMetaRect* frame : stack) {
        blockEnd = std::max(blockEnd, reading(acrossOf(frame->GetDesignRect(), acrossX)).to);
        columnFrom = std::min(columnFrom, alongOf(frame->GetDesignRect(), acrossX).from);
    }
    for (const TInked& b : block)
        runsEnd = std::max(runsEnd, reading(acrossOf(b.ink.runs, acrossX)).to);
    for (const TInked& c : group) {
        groupFrom = std::min(groupFrom, reading(acrossOf(c.frame->GetDesignRect(), acrossX)).from);
        runsFrom = std::min(runsFrom, reading(acrossOf(c.ink.runs, acrossX)).from);
        groupAlong = std::min(groupAlong, alongOf(c.frame->GetDesignRect(), acrossX).from);
    }
    const qint32 follow = std::max(blockEnd - 2 * FrameMargin - groupFrom, runsEnd + TextGap - runsFrom);
    // Along and across in reading order.
    std::vector<std::pair<qint32, qint32>> shifts;
    if (follow < 0)
        shifts.push_back({0, follow});
    shifts.push_back({columnFrom - groupAlong, follow});
    const TRect face{0, 0, document.DesignSize.width(), document.DesignSize.height()};
    // The texts moved stay on the face and keep a gap from the others' frames and from the texts that stay.
    const auto clear = [&](const std::vector<TInked>& moving, const std::vector<TInked>& staying, qint32 dx,
                           qint32 dy) {
        for (const TInked& m : moving) {
            const TRect r = m.frame->GetDesignRect().Moved(dx, dy);
            if (r.left < face.left || r.top < face.top || r.right > face.right || r.bottom > face.bottom)
                return false;
            const TRect ink = m.ink.runs.Moved(dx, dy);
            const TRect spaced{ink.left - TextGap, ink.top - TextGap, ink.right + TextGap,
                               ink.bottom + TextGap};
            for (const TRect& o : others)
                if (intersects(o, spaced))
                    return false;
            for (const TInked& s : staying)
                if (intersects(spaced, s.ink.runs))
                    return false;
        }
        return true;
    };
    const auto move = [&](const std::vector<TInked>& moving, qint32 dx, qint32 dy) {
        for (const TInked& m : moving) {
            redesign(*m.frame, m.frame->GetDesignRect().Moved(dx, dy));
            AppendFrames(moved, {m.frame});
        }
    };
    for (const auto& [along, across] : shifts) {
        if (along == 0 && across == 0)
            continue;
        const qint32 by = acrossX ? -across : across;
        const qint32 dx = acrossX ? by : along, dy = acrossX ? along : by;
        if (!together(dx, dy) || !clear(group, block, dx, dy))
            continue;
        move(group, dx, dy);
        return true;
    }
    // Where the contacts cannot come up to the block, the block goes down to them: its last line a line's
    // step before their first, clear of the others' frames and of the contacts' texts.
    if (!toContacts || follow >= 0)
        return false;
    const qint32 by = acrossX ? follow : -follow;
    const qint32 dx = acrossX ? by : 0, dy = acrossX ? 0 : by;
    if (!clear(block, group, dx, dy))
        return false;
    move(block, dx, dy);
    return true;
}

double TPrintArrangement::stackSenderBlock(TLayoutDocument& document, bool withContacts, bool toContacts,
                                           bool& contactsTogether, std::vector<TDrawRect*>& moved)
{
    // The block's frames that print, in reading order, and the contacts after them.
    std::vector<TMetaRect*> stack, contacts;
    const std::vector<TReadItem> items = senderReadItems(document);
    stack.reserve(items.size());
    contacts.reserve(items.size());
    for (const TReadItem& item : items)
        if (std::find(stack.begin(), stack.end(), item.frame) == stack.end())
            (item.rank <= 4 ? stack : contacts).push_back(item.frame);
    if (stack.size() < 2)
        return -1;
    // Every frame this may move is put back by an undo to here, the contacts too where an earlier step
    // moved them first.
    for (TMetaRect* contact : contacts)
        m_designed.push_back({contact, contact->GetDesignRect()});
    const bool acrossX = !stack.front()->Horizontal();
    // The column: the address's length, or with the contacts the whole sender's.
    std::optional<TSpan> along;
    const auto widen = [&along, acrossX](const TMetaRect* frame) {
        const TSpan a = alongOf(frame->GetDesignRect(), acrossX);
        along = along ? TSpan{std::min(along->from, a.from), std::max(along->to, a.to)} : a;
    };
    for (TMetaRect* frame : stack)
        if (frame->As<TAddressRect>() || withContacts)
            widen(frame);
    if (withContacts) {
        for (TMetaRect* contact : contacts)
            widen(contact);
        stack.insert(stack.end(), contacts.begin(), contacts.end());
    }
    if (!along)
        return -1;
    // Across from where the block starts in reading up to the nearest frame past it (the postal code, the
    // recipient's lines, the barcode's quiet zone) or the paper's margin.
    TBand band;
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    band.reserve(sender.size());
    for (TMetaRect* frame : sender)
        if (frame !=
            (document.DetailedSet ? document.Detailed().SenderPostal : document.Simple().SenderPostal))
            band.push_back({frame, 0});
    std::vector<TRect> others = othersBeside(document, band);
    if (!withContacts)
        for (TMetaRect* contact : contacts)
            others.push_back(contact->GetDesignRect());
    const auto reading = [acrossX](TSpan s) { return acrossX ? TSpan{-s.to, -s.from} : s; };
    qint32 start = std::numeric_limits<qint32>::max();
    for (const TMetaRect* frame : stack)
        start = std::min(start, reading(acrossOf(frame->GetDesignRect(), acrossX)).from);
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    // What reaches into the block's start from before it (a barcode's quiet zone above a lying envelope's
    // sender) moves the start past it.
    for (bool pushed = true; pushed;) {
        pushed = false;
        for (const TRect& other : others)
            if (const TSpan o = reading(acrossOf(other, acrossX));
                overlap(alongOf(other, acrossX), *along) > 0 && o.from < start && o.to > start) {
                start = o.to;
                pushed = true;
            }
    }
    qint32 end = acrossX ? -FaceMargin : extent - FaceMargin;
    for (const TRect& other : others) {
        if (overlap(alongOf(other, acrossX), *along) <= 0)
            continue;
        const TSpan o = reading(acrossOf(other, acrossX));
        if (o.to <= start)
            continue;
        if (o.from < start + 2 * FrameMargin)
            return -1;
        end = std::min(end, o.from - BandGap);
    }
    if (end - start <= 2 * FrameMargin * qint32(stack.size()))
        return -1;
    // Each frame a row over the column; its lines at the column's length.
    std::vector<double> least;
    least.reserve(stack.size());
    double largest = SenderFloorMm;
    for (TMetaRect* frame : stack) {
        const auto [low, high] = EmRangeMm(*frame);
        least.push_back(low);
        largest = std::max(largest, high);
    }
    const auto toAcross = [acrossX](TSpan row) { return acrossX ? TSpan{-row.to, -row.from} : row; };
    std::vector<double> units;
    units.reserve(stack.size());
    for (TMetaRect* frame : stack) {
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rectOf(acrossX, toAcross({start, end}), *along));
        AppendFrames(moved, {frame});
        if (auto* corp = dynamic_cast<TCorpRect*>(frame))
            units.push_back(wantedLines(*corp, corp->Text(), SenderFloorMm));
        else if (auto* contact = dynamic_cast<TAdditionRect*>(frame))
            units.push_back(std::max(1.0, contactUnits(*contact)));
        else if (auto* name = dynamic_cast<TNameRect*>(frame); name && name->NameKind() == NameKindPerson)
            units.push_back(1 + name->GetJointCount() * 1.125);
        else
            units.push_back(1);
    }
    // The rows' lines share the column at one text height; as designed, neighbouring frames' blank margins
    // overlap, so that the lines stand a line's step apart.
    const auto shareRows = [&]() {
        std::vector<TBandFrame> rows;
        rows.reserve(stack.size());
        for (size_t i = 0; i < stack.size(); ++i) {
            const TRect r = stack[i]->GetDesignRect();
            const TSpan a = acrossOf(r, acrossX);
            rows.push_back({withAcross(r, acrossX, {a.from + FrameMargin, a.to - FrameMargin}), units[i]});
        }
        const std::optional<std::vector<TRect>> shared = ShareBand(rows, acrossX, 0);
        if (!shared)
            return false;
        for (size_t i = 0; i < stack.size(); ++i) {
            const TSpan a = acrossOf((*shared)[i], acrossX);
            stack[i]->SetDesignRect(
                withAcross((*shared)[i], acrossX, {a.from - FrameMargin, a.to + FrameMargin}));
        }
        return true;
    };
    const std::vector<TSpan> spans = sharedAlong({start + FrameMargin, end - FrameMargin}, units);
    for (size_t i = 0; i < stack.size(); ++i) {
        const TSpan across = toAcross({spans[i].from - FrameMargin, spans[i].to + FrameMargin});
        stack[i]->SetDesignRect(rectOf(acrossX, across, *along));
    }
    if (!shareRows())
        return -1;
    // A title that joins its name's line gives its row up.
    const TCorpRect* title = document.DetailedSet ? document.Detailed().SenderCorp[2] : nullptr;
    const TRect titleRow = title ? title->GetDesignRect() : TRect{};
    titleOntoNameLine(document, moved);
    if (title && title->GetDesignRect() != titleRow && !shareRows())
        return -1;
    // No text reads larger than the block's largest did, the address and the contacts no larger than the
    // names as they read once capped (a name frame's smaller company lines shrink with it).
    const auto isLine = [](const TMetaRect* frame) {
        return dynamic_cast<const TAddressRect*>(frame) || dynamic_cast<const TAdditionRect*>(frame);
    };
    double names = -1;
    for (TMetaRect* frame : stack)
        if (!isLine(frame)) {
            capAcross(*frame, largest, SenderFloorMm);
            if (const double em = EmRangeMm(*frame).first; em > 0)
                names = names < 0 ? em : std::min(names, std::max(em, SenderFloorMm));
        }
    for (TMetaRect* frame : stack)
        if (isLine(frame))
            capAcross(*frame, names > 0 ? std::min(largest, names) : largest, SenderFloorMm);
    closeTitleOnName(document, moved, largest);
    // The contacts, stacked or beside, read no larger than the address in its narrower rows nor than the
    // names.
    double address = names;
    for (TMetaRect* frame : stack)
        if (dynamic_cast<TAddressRect*>(frame))
            if (const double em = SmallestEmMm(*frame); em > 0)
                address = address < 0 ? em : std::min(address, em);
    if (address > 0)
        for (TMetaRect* contact : contacts) {
            // Sizes across step by whole pixels of the frame's width; its length steps finer.
            const bool narrowed = capAcross(*contact, address, SenderFloorMm);
            if (capAlong(*contact, address, SenderFloorMm) || narrowed)
                AppendFrames(moved, {contact});
            // Where its sizes step past the address's, the contact would read larger.
            if (EmRangeMm(*contact).second > address * 1.001 + 0.005)
                return -1;
        }
    // Rows narrowed to their size close up on the row before, so that the lines keep a line's step apart.
    std::vector<TMetaRect*> rows = stack;
    std::stable_sort(rows.begin(), rows.end(), [&](const TMetaRect* a, const TMetaRect* b) {
        return reading(acrossOf(a->GetDesignRect(), acrossX)).from <
               reading(acrossOf(b->GetDesignRect(), acrossX)).from;
    });
    // The row as it stood and where its end now stands.
    std::optional<TSpan> row;
    qint32 shift = 0, rowEnd = 0;
    for (TMetaRect* frame : rows) {
        const TRect r = frame->GetDesignRect();
        const TSpan span = reading(acrossOf(r, acrossX));
        if (!row || !sameRow(span, *row)) {
            shift = row ? std::min(0, rowEnd - 2 * FrameMargin - span.from) : 0;
            row = span;
            rowEnd = span.to + shift;
        } else {
            row->to = std::max(row->to, span.to);
            rowEnd = std::max(rowEnd, span.to + shift);
        }
        if (shift != 0) {
            const qint32 by = acrossX ? -shift : shift;
            const TSpan a = acrossOf(r, acrossX);
            frame->SetDesignRect(withAcross(r, acrossX, {a.from + by, a.to + by}));
        }
    }
    contactsTogether =
        withContacts ||
        contactsFollowStack(document, stack, contacts, othersBeside(document, band), toContacts, moved);
    // Kept where every text still prints, none that read at the floor now below it, and the block reads
    // together.
    double now = -1;
    for (size_t i = 0; i < stack.size(); ++i) {
        const double em = SmallestEmMm(*stack[i]);
        if (least[i] > 0 && (em <= 0 || (least[i] >= SenderFloorMm - 0.005 && em < SenderFloorMm - 0.005)))
            return -1;
        if (em > 0)
            now = now < 0 ? em : std::min(now, em);
    }
    return SenderBlockParted(document) ? -1 : now;
}

void TPrintArrangement::keepSenderTogether(TLayoutDocument& document, bool toContacts,
                                           std::vector<TDrawRect*>& moved)
{
    // A lying envelope's sender stands in a wide band under the recipient, where side-by-side blocks part it;
    // the other faces keep their blocks as arranged.
    if (document.LabelMode || document.Paper.Kind != PaperEnvelope || document.Paper.Direction < 2 ||
        !SenderBlockParted(document))
        return;
    // Stacked under the address, the contacts following it, or the contacts stacked too: of those that keep
    // the contacts with the block, the one that reads larger. Where none does and toContacts, the block
    // stacked under the address goes to the contacts; contacts left apart count only where that fails too.
    const size_t base = m_designed.size();
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    double best = -1;
    bool bestWithContacts = false, bestToContacts = false, bestTogether = false;
    // The best stacking's places, put back rather than stacked again: a stacking moves frames alone.
    std::optional<TBandLeft> bestLeft;
    for (const auto& [withContacts, down] : {std::pair{false, false}, {true, false}, {false, true}}) {
        if (down && (!toContacts || bestTogether))
            break;
        bool together = false;
        const double least = stackSenderBlock(document, withContacts, down, together, moved);
        if (least > 0 &&
            ((together && !bestTogether) || (together == bestTogether && least > best + 0.005))) {
            best = least;
            bestTogether = together;
            bestWithContacts = withContacts;
            bestToContacts = down;
            bestLeft = bandLeft(document, name, base);
        }
        undo(base);
    }
    if (!bestLeft)
        return;
    if (StackedBlocksPutBack()) {
        putBandBack(*bestLeft, name, moved);
        CountStackedBlockPutBack();
        return;
    }
    bool together = false;
    stackSenderBlock(document, bestWithContacts, bestToContacts, together, moved);
}
