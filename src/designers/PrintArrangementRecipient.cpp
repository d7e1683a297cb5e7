// The recipient's pass: its lines share their band, its addressee takes the room it needs to lead the rest.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>

using namespace PrintRooms;

namespace {

double othersMostMm(TLayoutDocument& document);

} // namespace

TMetaRect* RecipientAddressee(TLayoutDocument& document)
{
    if (!document.DetailedSet)
        return document.Simple().Name;
    // The merge gives a company line the honorific only where the name frame prints no name.
    for (TCorpRect* line : document.Detailed().Corp)
        if (placedOn(document, line) && !line->Text().isEmpty() && !line->Honorific().isEmpty())
            return line;
    return document.Detailed().Name;
}

void TPrintArrangement::shareRecipientLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                            bool anew)
{
    // The manual set's address and company lines, one frame each: when one would print below the floor,
    // they share their band by the lines each wants, an empty one giving its room up.
    const std::vector<TMetaRect*> lines = recipientLines(document);
    TMetaRect* addressee = RecipientAddressee(document);
    TMetaRect* title = document.Detailed().Corp[2];
    std::vector<std::pair<TDrawRect*, double>> band;
    // Each frame's lines: as many as it wants at the floor, or one; a line that wraps may read smaller than
    // one that keeps to its length with the room of both.
    std::vector<double> wanted, single;
    // Whether a frame's care-of words take a line of their own beside the text before them.
    bool apart = false;
    // The least em of the lines as designed and as shared, then of the address lines alone (a line set
    // apart for its care-of words may read larger where a company line keeps the least), then the
    // addressee's where it is one of the lines, then its title's, then each line's in the band's order; -1
    // while none drew.
    struct Least
    {
        double first = -1, second = -1, addressee = -1, title = -1;
        std::vector<double> each;
    };
    // The addressee as it reads lengthened into the empty frames of its row where its length holds it below
    // the floor or its lead: the name's growth lengthens it so later, and the height of its row counts then.
    const auto lengthenedEm = [&](double e) {
        if (e < 0)
            return e;
        const auto [nameLeast, nameMost] = EmRangeMm(*addressee);
        const bool grows = nameLeast < RecipientFloorMm || othersMostMm(document) * AddresseeLead > nameMost;
        const size_t at = m_designed.size();
        if (!grows || !lengthenName(document, *addressee))
            return e;
        const double lengthened = SmallestEmMm(*addressee);
        undo(at);
        return std::max(e, lengthened);
    };
    const auto least = [&] {
        Least em;
        em.each.reserve(band.size());
        const auto fold = [](double& at, double e) { at = at < 0 ? e : std::min(at, e); };
        for (const auto& [frame, units] : band) {
            const double e = SmallestEmMm(*static_cast<TMetaRect*>(frame));
            em.each.push_back(e);
            if (e >= 0) {
                fold(em.first, e);
                if (dynamic_cast<TAddressRect*>(frame))
                    fold(em.second, e);
                if (frame == addressee)
                    em.addressee = lengthenedEm(e);
                else if (frame == title)
                    em.title = e;
            }
        }
        return em;
    };
    // Larger by more than a rounding: the least first, the address lines' where the least is as large, then
    // the addressee's title where those are as large too; the addressee no smaller (the least gains nothing
    // by what the address takes from it), its title no smaller unless the address lines gain by a tenth more
    // than it gives up (a title kept at its size holds them no lower than they would read), and no more lines
    // read at the least (the address takes no room a title needs to read above it).
    const auto larger = [](const Least& a, const Least& b) {
        constexpr double Rounding = 0.001;
        const auto atLeast = [](const Least& l) {
            return std::count_if(l.each.begin(), l.each.end(),
                                 [&](double e) { return e >= 0 && e < l.first + Rounding; });
        };
        const bool titleGives =
            a.title > b.title - Rounding ||
            (a.title > 0 && b.second > 0 && a.second * a.title > 1.1 * b.second * b.title);
        return a.first > b.first + Rounding ||
               (a.first > b.first - Rounding && a.addressee > b.addressee - Rounding &&
                atLeast(a) <= atLeast(b) &&
                ((a.second > b.second + Rounding && titleGives) ||
                 (a.second > b.second - Rounding && a.title > b.title + Rounding)));
    };
    band.reserve(lines.size());
    wanted.reserve(lines.size());
    single.reserve(lines.size());
    for (TMetaRect* frame : lines) {
        if (!placedOn(document, frame))
            continue;
        QStringList texts;
        double unit = 1;
        if (auto* address = dynamic_cast<TAddressRect*>(frame)) {
            // Care-of words take a line of their own.
            texts = SplitCareOf({address->GetLine(0)});
            unit = 1.1;
        } else if (auto* corp = dynamic_cast<TCorpRect*>(frame)) {
            texts = QStringList{corp->Text()};
            // The addressee's line leads the lines beside it.
            if (frame == addressee)
                unit = AddresseeLead * 1.02;
        }
        int want = 0, own = 0;
        for (const QString& text : texts) {
            want += wantedLines(*frame, text, RecipientFloorMm);
            own += text.isEmpty() ? 0 : 1;
        }
        apart = apart || own > 1;
        band.push_back({frame, 0});
        wanted.push_back(unit * want);
        single.push_back(unit * own);
    }
    const Least designed = least();
    // A one-line frame whose care-of words stand apart sets two lines in the room of one: the band is shared
    // anew wherever that reads larger, above the floor too.
    if (band.empty() || designed.first < 0 || (designed.first >= RecipientFloorMm && !apart && !anew))
        return;
    const size_t before = m_designed.size();
    // The frames a try moves, undone after it: one list for every try.
    std::vector<TDrawRect*> changed;
    // The least em the lines read at when they share the band by these lines, -1 where they cannot.
    const auto sharedLeast = [&](const std::vector<double>& units) {
        for (size_t i = 0; i < band.size(); ++i)
            band[i].second = units[i];
        changed.clear();
        const Least em = share(document, band, changed) ? least() : Least{};
        undo(before);
        return em;
    };
    // The better of all wanted and all single, then each frame's other choice where that reads larger.
    const Least ifWanted = sharedLeast(wanted), ifSingle = sharedLeast(single);
    Least best = larger(ifSingle, ifWanted) ? ifSingle : ifWanted;
    std::vector<double> chosen = larger(ifSingle, ifWanted) ? single : wanted;
    for (size_t i = 0; i < band.size(); ++i) {
        if (wanted[i] == single[i])
            continue;
        std::vector<double> other = chosen;
        other[i] = chosen[i] == wanted[i] ? single[i] : wanted[i];
        if (const Least em = sharedLeast(other); larger(em, best)) {
            best = em;
            chosen = other;
        }
    }
    // A reply face's addressee is its sender's own line, with 行 for the one who replies to strike: weighed
    // as one of the lines, it is kept so where it still leads them and they read larger.
    if (!document.LabelMode && document.Paper.Count1 < 5)
        for (size_t i = 0; i < band.size(); ++i) {
            if (band[i].first != addressee || chosen[i] <= 0)
                continue;
            std::vector<double> plain = chosen;
            plain[i] /= AddresseeLead * 1.02;
            for (size_t k = 0; k < band.size(); ++k)
                band[k].second = plain[k];
            changed.clear();
            const bool shared = share(document, band, changed);
            const Least em = shared ? least() : Least{};
            const bool leads = shared && addresseeLeads(document);
            undo(before);
            if (leads && larger(em, best)) {
                best = em;
                chosen = plain;
            }
        }
    // Kept only when the lines then read larger than as designed.
    if (!larger(best, designed))
        return;
    // On a lying envelope's wide, low face the frames read at one size: a frame whose text wraps over more lines than counted reads smaller at its
    // share than the others, and takes a larger one where the frames then read larger, the least first
    // (one that its length holds back keeps its size, and the next least counts then).
    // The addressee's em in the share ems last measured, out of the rounds or not; -1 where it is not one of
    // the lines or draws nothing.
    double addresseeEm = -1;
    const auto ems = [&](const std::vector<double>& units) {
        for (size_t i = 0; i < band.size(); ++i)
            band[i].second = units[i];
        std::vector<TDrawRect*> changed;
        std::vector<double> out;
        addresseeEm = -1;
        if (share(document, band, changed))
            for (size_t i = 0; i < band.size(); ++i) {
                const double em = units[i] > 0 ? SmallestEmMm(*static_cast<TMetaRect*>(band[i].first)) : -1;
                if (band[i].first == addressee)
                    addresseeEm = em;
                out.push_back(m_addresseeOutOfRounds && band[i].first == addressee ? -1 : em);
            }
        undo(before);
        return out;
    };
    const auto leximin = [](std::vector<double> a, std::vector<double> b) {
        std::erase_if(a, [](double e) { return e < 0; });
        std::erase_if(b, [](double e) { return e < 0; });
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (std::abs(a[i] - b[i]) > 0.005)
                return a[i] > b[i];
        return false;
    };
    const auto leastOf = [](const std::vector<double>& e) {
        double least = -1;
        for (const double em : e)
            if (em > 0)
                least = least < 0 ? em : std::min(least, em);
        return least;
    };
    std::vector<double> at = lyingEnvelope(document) ? ems(chosen) : std::vector<double>{};
    double atAddressee = addresseeEm;
    // The addressee's title as the share left it before the rounds, where it is one of the lines.
    double titleShared = -1;
    for (size_t i = 0; i < at.size(); ++i)
        if (band[i].first == title && title != addressee)
            titleShared = at[i];
    const int rounds = m_roundsLimit < 0 ? MaxNameRounds : std::min(m_roundsLimit, MaxNameRounds);
    for (int round = 0; round < rounds && !at.empty(); ++round) {
        double low = -1, high = 0;
        for (const double em : at)
            if (em > 0) {
                low = low < 0 ? em : std::min(low, em);
                high = std::max(high, em);
            }
        if (low <= 0 || low >= high * 0.98)
            break;
        std::vector<double> tried = chosen;
        for (size_t i = 0; i < band.size(); ++i)
            if (at[i] > 0)
                tried[i] *= (low + high) / 2 / at[i];
        const std::vector<double> now = ems(tried);
        if (now.size() != at.size() || !leximin(now, at))
            break;
        // A round that leaves the least as it was takes no room from the addressee: the next least gains
        // nothing the face needs by it.
        if (leastOf(now) <= leastOf(at) + 0.005 && atAddressee > 0 && addresseeEm < atAddressee - 0.005)
            break;
        at = now;
        atAddressee = addresseeEm;
        m_roundsTaken = std::max(m_roundsTaken, round + 1);
        for (size_t i = 0; i < band.size(); ++i)
            m_roundsMovedAddressee = m_roundsMovedAddressee || (band[i].first == addressee && tried[i] != chosen[i]);
        chosen = tried;
    }
    for (size_t i = 0; i < band.size(); ++i)
        band[i].second = chosen[i];
    share(document, band, moved);
    m_titleBeforeRounds = -1;
    if (titleShared > 0 && SmallestEmMm(*title) < titleShared - 0.005)
        m_titleBeforeRounds = titleShared;
}

void TPrintArrangement::balanceAddressLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    std::vector<TAddressRect*> lines;
    for (TAddressRect* line : document.Detailed().Address)
        if (placedOn(document, line) && line->LineGroup().size() >= 2 && SmallestEmMm(*line) >= 0)
            lines.push_back(line);
    // Only lines the arrangement moved: a face it left as designed keeps its design.
    const auto movedLine = [&](const auto& designed) {
        return std::find(lines.begin(), lines.end(), designed.first) != lines.end() &&
               designed.first->GetDesignRect() != designed.second;
    };
    if (lines.size() < 2 || std::none_of(m_designed.begin(), m_designed.end(), movedLine))
        return;
    keptRecipientStep(document, TRecipientStep::BalanceLines, moved, [&](std::vector<TDrawRect*>& stepMoved) {
        balanceLinesOf(document, stepMoved, lines);
    });
}

void TPrintArrangement::balanceLinesOf(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                       std::vector<TAddressRect*> lines)
{
    const bool acrossX = !lines.front()->Horizontal();
    std::sort(lines.begin(), lines.end(), [&](TAddressRect* a, TAddressRect* b) {
        return acrossOf(a->GetDesignRect(), acrossX).from < acrossOf(b->GetDesignRect(), acrossX).from;
    });
    // The lines stand side by side, and no other frame in their room: each keeps its place in their order,
    // the joint extent as it is.
    TRect whole = lines.front()->GetDesignRect();
    for (size_t i = 1; i < lines.size(); ++i) {
        if (acrossOf(lines[i]->GetDesignRect(), acrossX).from !=
            acrossOf(lines[i - 1]->GetDesignRect(), acrossX).to)
            return;
        whole = united(whole, lines[i]->GetDesignRect());
    }
    for (TDrawRect* other : document.Stacking) {
        if (!other->Visible() || std::find(lines.begin(), lines.end(), other) != lines.end() ||
            !intersects(other->GetDesignRect(), whole))
            continue;
        if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        return;
    }
    // The addressee keeps its lead over them.
    TMetaRect* addressee = RecipientAddressee(document);
    const bool leads = placedOn(document, addressee) && dynamic_cast<TAddressRect*>(addressee) == nullptr;
    const auto boundOf = [&] { return leads ? EmRangeMm(*addressee).second / AddresseeLead / 1.001 : -1.0; };
    std::vector<TRect> rects;
    for (TAddressRect* line : lines)
        rects.push_back(line->GetDesignRect());
    // What a line reads by itself at an extent across (0 where it draws nothing), its rect put back.
    const auto own = [&](size_t i, qint32 extent) {
        TAddressRect& line = *lines[i];
        const TSpan a = acrossOf(rects[i], acrossX);
        const std::vector<TAddressRect*> group = line.LineGroup();
        line.SetLineGroup({});
        line.SetDesignRect(withAcross(rects[i], acrossX, {a.from, a.from + extent}));
        const double em = SmallestEmMm(line);
        line.SetDesignRect(rects[i]);
        line.SetLineGroup(group);
        return std::max(em, 0.0);
    };
    // The lines' extents across balanced under a bound (none: -1), and the least a line then reads by itself;
    // nullopt where nothing changes.
    const auto balanced = [&](double bound) -> std::optional<std::pair<std::vector<qint32>, double>> {
        std::vector<qint32> extents;
        std::vector<double> ems;
        for (size_t i = 0; i < lines.size(); ++i) {
            const TSpan a = acrossOf(rects[i], acrossX);
            extents.push_back(a.to - a.from);
            ems.push_back(own(i, extents.back()));
        }
        // The line that holds the group takes room from the one that reads largest by itself, as far as it
        // then reads larger and no further than the two read alike (or the addressee's lead allows).
        bool changed = false;
        for (size_t round = 0; round < lines.size(); ++round) {
            const size_t holder = size_t(std::min_element(ems.begin(), ems.end()) - ems.begin());
            const size_t donor = size_t(std::max_element(ems.begin(), ems.end()) - ems.begin());
            const double least = ems[holder];
            const qint32 most = extents[donor] - 4 * FrameMargin;
            if (ems[donor] <= least + 0.005 || most <= 0 || (bound > 0 && least >= bound - 0.005) ||
                own(holder, extents[holder] + most) <= least + 0.005)
                break;
            // The largest move at which the holder still reads below the donor, then the better of it and the
            // next, then the least move that reads as large.
            const qint32 low = LargestHolding(0, most, [&](qint32 middle) {
                return own(holder, extents[holder] + middle) < own(donor, extents[donor] - middle);
            });
            const auto reads = [&](qint32 k) {
                const double em = std::min(own(holder, extents[holder] + k), own(donor, extents[donor] - k));
                return bound > 0 ? std::min(em, bound) : em;
            };
            const double best = std::max(reads(low), low < most ? reads(low + 1) : 0.0);
            if (best <= least + 0.005)
                break;
            const qint32 from = LeastHolding(1, std::min(low + 1, most),
                                             [&](qint32 middle) { return reads(middle) >= best - 0.005; });
            extents[holder] += from;
            extents[donor] -= from;
            ems[holder] = own(holder, extents[holder]);
            ems[donor] = own(donor, extents[donor]);
            changed = true;
        }
        if (!changed)
            return std::nullopt;
        return std::pair(extents, *std::min_element(ems.begin(), ems.end()));
    };
    double bound = boundOf();
    // Where the addressee's lead holds the lines below what they balance to, the addressee takes the free
    // room beside it first, as far as it then leads them so, and they balance under its new lead.
    if (bound > 0)
        if (const auto free = balanced(-1); free && free->second > bound + 0.005) {
            const double wanted = free->second * AddresseeLead, most = EmRangeMm(*addressee).second;
            const auto shortOf = [&] { return std::max(0.0, wanted - EmRangeMm(*addressee).second * 1.001); };
            if (growByBestScale(
                    [&](int scale) {
                        return growNameAcross(document, *addressee, wanted / most * 1.02, scale);
                    },
                    shortOf)) {
                AppendFrames(moved, {addressee});
                bound = boundOf();
            }
        }
    const auto result = balanced(bound);
    if (!result)
        return;
    const std::vector<qint32>& extents = result->first;
    const auto groupEm = [&] { return SmallestEmMm(*lines.front()); };
    const double before = groupEm();
    const size_t start = m_designed.size();
    qint32 at = acrossOf(rects.front(), acrossX).from;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TRect to = withAcross(rects[i], acrossX, {at, at + extents[i]});
        at += extents[i];
        if (to == rects[i])
            continue;
        m_designed.push_back({lines[i], rects[i]});
        lines[i]->SetDesignRect(to);
    }
    if (groupEm() <= before + 0.005 || (bound > 0 && groupEm() > bound)) {
        undo(start);
        return;
    }
    for (TAddressRect* line : lines)
        AppendFrames(moved, {line});
}

namespace {

// The lines' extent across.
TSpan extentAcross(const std::vector<TMetaRect*>& lines, bool acrossX)
{
    TSpan extent = acrossOf(lines.front()->GetDesignRect(), acrossX);
    for (TMetaRect* line : lines) {
        const TSpan a = acrossOf(line->GetDesignRect(), acrossX);
        extent = {std::min(extent.from, a.from), std::max(extent.to, a.to)};
    }
    return extent;
}

} // namespace

bool TPrintArrangement::nameGivesEdge(TMetaRect& name, const TRect& nameRect,
                                      const std::vector<TMetaRect*>& lines, bool acrossX, bool before,
                                      qint32 edge, qint32 delta)
{
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    const TSpan shrunk = before ? TSpan{nameAcross.from + delta, nameAcross.to}
                                : TSpan{nameAcross.from, nameAcross.to - delta};
    if (delta <= 0 || shrunk.to - shrunk.from < 4 * FrameMargin)
        return false;
    m_designed.push_back({&name, nameRect});
    name.SetDesignRect(withAcross(nameRect, acrossX, shrunk));
    for (TMetaRect* line : lines) {
        const TRect r = line->GetDesignRect();
        TSpan a = acrossOf(r, acrossX);
        if (before && a.to == edge)
            a.to += delta;
        else if (!before && a.from == edge)
            a.from -= delta;
        else
            continue;
        m_designed.push_back({line, r});
        line->SetDesignRect(withAcross(r, acrossX, a));
    }
    return true;
}

void TPrintArrangement::widenIntoName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // Address or company lines still below the floor beside a name that reads larger take room from the
    // name's frame, as long as the name stays the largest text.
    TNameRect* name = document.DetailedSet ? document.Detailed().Name : document.Simple().Name;
    const auto placed = [&](const TDrawRect* frame) { return placedOn(document, frame); };
    m_nameWidened.reset();
    if (!placed(name))
        return;
    const std::vector<TMetaRect*> all = recipientLines(document);
    const bool acrossX = !name->Horizontal();
    const TRect nameRect = name->GetDesignRect();
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    // The drawing lines beside the name along, on the side of the smallest.
    std::vector<TMetaRect*> lines;
    double least = -1;
    bool before = false;
    for (TMetaRect* line : all) {
        const TRect r = line->GetDesignRect();
        const double em = placed(line) ? SmallestEmMm(*line) : -1;
        if (em < 0 || overlap(alongOf(r, acrossX), alongOf(nameRect, acrossX)) <= 0)
            continue;
        const TSpan a = acrossOf(r, acrossX);
        if (a.to > nameAcross.from + FrameMargin && a.from < nameAcross.to - FrameMargin)
            return;
        lines.push_back(line);
        if (least < 0 || em < least) {
            least = em;
            before = a.to <= nameAcross.from + FrameMargin;
        }
    }
    if (least < 0 || least >= RecipientFloorMm - 0.005)
        return;
    std::erase_if(lines, [&](TMetaRect* line) {
        return (acrossOf(line->GetDesignRect(), acrossX).to <= nameAcross.from + FrameMargin) != before;
    });
    const auto largest = [&] {
        double most = 0;
        for (TMetaRect* line : lines)
            most = std::max(most, EmRangeMm(*line).second);
        return most;
    };
    const auto smallest = [&] { return leastPlacedEmMm(document, lines); };
    // The lines' extent across and the frames touching the name's edge.
    const TSpan extent = extentAcross(lines, acrossX);
    const qint32 edge = before ? extent.to : extent.from;
    // Tried at a delta: kept (true) where the lines then read larger, the name still the largest text and
    // above its floor; else put back. reads: the lines' least em then.
    const auto tryDelta = [&](qint32 delta, double& reads) {
        const size_t start = m_designed.size();
        if (!nameGivesEdge(*name, nameRect, lines, acrossX, before, edge, delta))
            return false;
        std::vector<TDrawRect*> shared;
        if (document.DetailedSet)
            shareRecipientLines(document, shared);
        const auto [nameLeast, nameMost] = EmRangeMm(*name);
        reads = smallest();
        if (reads > least && nameMost >= largest() && nameLeast >= RecipientFloorMm) {
            for (size_t i = start; i < m_designed.size(); ++i)
                AppendFrames(moved, {m_designed[i].first});
            return true;
        }
        undo(start);
        return false;
    };
    // The room the lines' texts need to reach the floor a little over, their margins kept: the name gives up
    // no more than the least room at which they read so, where a pixel more it gives reads smaller.
    const double target = RecipientFloorMm * 1.05;
    const qint32 full = qint32(std::ceil((extent.to - extent.from) * (target / least - 1)));
    const std::pair<double, double> nameWas = EmRangeMm(*name);
    // The name and the lines as the widening leaves them, which the lines' regaining weighs against.
    const auto keepWidened = [&] {
        if (RecipientAddressee(document) == name)
            m_nameWidened = TWidened{EmRangeMm(*name).second, smallest()};
    };
    const size_t start = m_designed.size();
    double reads = -1;
    if (tryDelta(full, reads) && reads >= target - 0.005) {
        const qint32 high = LeastHolding(std::min(1, full), full, [&](qint32 middle) {
            undo(start);
            return tryDelta(middle, reads) && reads >= target - 0.005;
        });
        undo(start);
        bool atHigh = tryDelta(high, reads);
        // A name its length holds back reads as large in less room: the lines take the most of that room, up
        // to the whole, where they then read larger.
        const double atLeast = reads;
        const auto asLarge = [&](qint32 delta) {
            undo(start);
            const bool kept = tryDelta(delta, reads);
            const auto [l, m] = EmRangeMm(*name);
            return kept && l >= nameWas.first - 0.005 && m >= nameWas.second - 0.005;
        };
        if (high < full) {
            const qint32 from = LargestHolding(high, full, asLarge);
            undo(start);
            if (from > high && tryDelta(from, reads) && reads > atLeast + 0.005) {
                keepWidened();
                return;
            }
            undo(start);
            atHigh = tryDelta(high, reads);
        }
        if (atHigh)
            keepWidened();
        return;
    }
    if (m_designed.size() != start)
        return;
    if (tryDelta(full / 2, reads)) {
        keepWidened();
        return;
    }
    // The band shares the room by its rows' lines: a row whose line its length holds back (a title that wants
    // more lines at the floor than it sets) takes much of it, so the lines may need more than their em asks
    // for. The least delta, doubled up to the name's extent, at which they reach the floor.
    const auto lifts = [&](qint32 delta) {
        undo(start);
        return tryDelta(delta, reads) && reads >= RecipientFloorMm - 0.005;
    };
    qint32 fails = full, lifted = 0;
    for (qint32 delta = 2 * full; delta < nameAcross.to - nameAcross.from && lifted == 0; delta *= 2) {
        if (lifts(delta))
            lifted = delta;
        else
            fails = delta;
    }
    if (lifted == 0) {
        undo(start);
        return;
    }
    while (fails + 1 < lifted) {
        const qint32 middle = (fails + lifted) / 2;
        if (lifts(middle))
            lifted = middle;
        else
            fails = middle;
    }
    if (lifts(lifted))
        keepWidened();
    else
        undo(start);
}

namespace {

// The recipient's additional items on the face: items of the record, neither the sender's contacts nor a
// fixed text of the user's.
std::vector<TAdditionRect*> recipientItems(TLayoutDocument& document)
{
    std::vector<TAdditionRect*> items;
    const auto contact = [&](const TDrawRect* frame) {
        const auto& simple = document.Simple().Contacts;
        const auto& detailed = document.Detailed().Contacts;
        return std::find(simple.begin(), simple.end(), frame) != simple.end() ||
               std::find(detailed.begin(), detailed.end(), frame) != detailed.end();
    };
    for (TDrawRect* frame : document.Stacking)
        if (auto* item = frame->As<TAdditionRect>();
            item && placedOn(document, item) && !contact(item) && item->ItemKind() != AdditionFixedText &&
            (item->ItemKind() < AdditionSenderContact1 || item->ItemKind() > AdditionSenderContact4))
            items.push_back(item);
    return items;
}

// The largest em of the recipient's texts beside its addressee, 0 while none draws.
double othersMostMm(TLayoutDocument& document)
{
    double most = 0;
    const TMetaRect* addressee = RecipientAddressee(document);
    for (TMetaRect* line : recipientLines(document))
        if (line != addressee && placedOn(document, line))
            most = std::max(most, EmRangeMm(*line).second);
    for (TAdditionRect* item : recipientItems(document))
        most = std::max(most, EmRangeMm(*item).second);
    return most;
}

} // namespace

void TPrintArrangement::capToName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The recipient's name is clearly the largest text: every other recipient text keeps a tenth below it, as
    // far as it stays at its readable size. A business card is its sender's own: its lines keep to the name.
    TMetaRect* name = RecipientAddressee(document);
    if (!name->Visible() || document.StackingIndex(name) < 0)
        return;
    // The bound holds without capAcross's allowance of a thousandth. Ems go by whole printer pixels: a line
    // exactly a tenth below the name (60 pixels under 66) leads it, so the bound lies a hair over for the
    // rounding of the mm.
    const double nameEm = EmRangeMm(*name).second;
    const double bound = document.IsCardMode() ? nameEm : nameEm / AddresseeLead / 1.001 + 1e-9;
    if (bound <= 0)
        return;
    for (TMetaRect* line : recipientLines(document))
        if (line != name && line->Visible() && capAcross(*line, bound, RecipientFloorMm))
            AppendFrames(moved, {line});
    if (document.IsCardMode())
        return;
    for (TAdditionRect* item : recipientItems(document))
        if (capAcross(*item, bound, SenderFloorMm))
            AppendFrames(moved, {item});
}

void TPrintArrangement::growName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A name whose lines read below the floor, or not clearly larger than the texts beside it, takes free
    // room of the face beside it before it shrinks or they step down.
    TMetaRect* name = RecipientAddressee(document);
    if (!placedOn(document, name))
        return;
    auto [least, most] = EmRangeMm(*name);
    const double others = othersMostMm(document);
    double wanted = std::max(RecipientFloorMm / least, others * AddresseeLead / most);
    if (least < 0 || wanted <= 1.0)
        return;
    // A line that its length holds back (a department with 御中 in a frame made for it) reads larger only
    // with more length: the empty frames after it in its row give theirs first.
    if (lengthenName(document, *name)) {
        AppendFrames(moved, {name});
        std::tie(least, most) = EmRangeMm(*name);
        wanted = std::max(RecipientFloorMm / least, others * AddresseeLead / most);
        if (wanted <= 1.0)
            return;
    }
    // How far the name is from what it wants, 0 once it is there.
    const auto shortOf = [&] {
        const auto [l, m] = EmRangeMm(*name);
        // The lead holds in full: a name a rounding short of it reads as not leading.
        return std::max({0.0, RecipientFloorMm - 0.005 - l, others * AddresseeLead - m});
    };
    // Widens the name across by the scale that takes it nearest to what it wants; true when it did.
    const auto growAcross = [&](double wants) {
        return growByBestScale(
            [&](int scale) { return growNameAcross(document, *name, wants * 1.02, scale); }, shortOf);
    };
    if (growAcross(wanted))
        AppendFrames(moved, {name});
    // A company line with 御中 that its length still holds back breaks at its full-width space, though its
    // frame would keep it whole, where it then reads larger with the room across that two lines take.
    auto* corp = dynamic_cast<TCorpRect*>(name);
    const double whole = shortOf();
    if (!corp || corp->CorpBreak() || whole <= 0 || !corp->Text().contains(QChar(0x3000)))
        return;
    const size_t kept = m_designed.size();
    corp->SetCorpBreak(true);
    const auto [brokenLeast, brokenMost] = EmRangeMm(*corp);
    growAcross(brokenLeast > 0 ? std::max(RecipientFloorMm / brokenLeast, others * AddresseeLead / brokenMost)
                               : 2.0);
    if (const double now = shortOf(); now < whole - 0.005 || now <= 0) {
        m_broken.push_back(corp);
        AppendFrames(moved, {name});
        return;
    }
    undo(kept);
    corp->SetCorpBreak(false);
}

bool TPrintArrangement::growByBestScale(const std::function<TGrowth(int)>& grow,
                                        const std::function<double()>& shortOf)
{
    const size_t before = m_designed.size();
    double best = shortOf();
    int bestScale = 0;
    // Sizes step by whole pixels: a line just short of its lead may need many times the room its shortfall
    // asks for before it reads a step larger.
    for (const int scale : {1, 2, 4, 8, 16}) {
        const TGrowth growth = grow(scale);
        const double now = shortOf();
        undo(before);
        if (growth == TGrowth::None)
            break;
        // A step that takes the line to its lead counts however small the shortfall was.
        if (now < best - 0.005 || (now <= 0 && best > 0)) {
            best = now;
            bestScale = scale;
        }
        if (best <= 0 || growth == TGrowth::AllRoom)
            break;
    }
    return bestScale > 0 && grow(bestScale) != TGrowth::None;
}

std::optional<bool> TPrintArrangement::titleBesideName(TLayoutDocument& document, TMetaRect& name,
                                                      TMetaRect& title)
{
    const bool acrossX = !name.Horizontal();
    const TRect nameRect = name.GetDesignRect();
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    if (&title == &name || !placedOn(document, &title) || SmallestEmMm(title) < 0 ||
        SmallestEmMm(title) >= EmRangeMm(name).first - 0.005 ||
        overlap(alongOf(title.GetDesignRect(), acrossX), alongOf(nameRect, acrossX)) <= 0)
        return std::nullopt;
    const TSpan a = acrossOf(title.GetDesignRect(), acrossX);
    if (a.to < nameAcross.from)
        return true;
    if (a.from > nameAcross.to)
        return false;
    return std::nullopt;
}

bool TPrintArrangement::titleRowToName(TLayoutDocument& document, TMetaRect& name, TMetaRect& title, bool before)
{
    const bool acrossX = !name.Horizontal();
    const TRect nameRect = name.GetDesignRect();
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    const qint32 edge = before ? acrossOf(title.GetDesignRect(), acrossX).to
                               : acrossOf(title.GetDesignRect(), acrossX).from;
    const qint32 to = before ? nameAcross.from : nameAcross.to;
    // The row: the lines beside the name along whose edge towards it stands where the title's does.
    std::vector<TMetaRect*> row;
    for (TMetaRect* line : recipientLines(document)) {
        const TRect r = line->GetDesignRect();
        if (line != &name && placedOn(document, line) &&
            overlap(alongOf(r, acrossX), alongOf(nameRect, acrossX)) > 0 &&
            (before ? acrossOf(r, acrossX).to : acrossOf(r, acrossX).from) == edge)
            row.push_back(line);
    }
    if (row.empty())
        return false;
    // The row grows to the name's edge where nothing else draws in between.
    std::vector<TRect> grown;
    for (TMetaRect* line : row) {
        TSpan a = acrossOf(line->GetDesignRect(), acrossX);
        (before ? a.to : a.from) = to;
        grown.push_back(withAcross(line->GetDesignRect(), acrossX, a));
        for (const TDrawnFrame& other : drawnBeside(document, *line)) {
            const TRect o = other.Rect;
            const bool inRow = std::any_of(row.begin(), row.end(),
                                           [&](TMetaRect* m) { return m->GetDesignRect() == o; });
            if (o != nameRect && !inRow && overlap(alongOf(o, acrossX), alongOf(grown.back(), acrossX)) > 0 &&
                overlap(acrossOf(o, acrossX), before ? TSpan{edge, to} : TSpan{to, edge}) > 0)
                return false;
        }
    }
    for (size_t i = 0; i < row.size(); ++i) {
        m_designed.push_back({row[i], row[i]->GetDesignRect()});
        row[i]->SetDesignRect(grown[i]);
    }
    return true;
}

void TPrintArrangement::regainTitle(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    TMetaRect* name = RecipientAddressee(document);
    if (m_titleBeforeRounds < 0 || !document.DetailedSet || !placedOn(document, name))
        return;
    TMetaRect* title = document.Detailed().Corp[2];
    if (title && SmallestEmMm(*title) < m_titleBeforeRounds - 0.005)
        titleRowTakesRoom(document, moved);
}

void TPrintArrangement::titleRowTakesRoom(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    TMetaRect* name = RecipientAddressee(document);
    TMetaRect* title = document.DetailedSet ? document.Detailed().Corp[2] : nullptr;
    if (!title || !placedOn(document, name))
        return;
    const std::optional<bool> before = titleBesideName(document, *name, *title);
    if (!before)
        return;
    const double was = SmallestEmMm(*title);
    const std::pair<double, double> nameRange = EmRangeMm(*name);
    const std::vector<TMetaRect*> lines = recipientLines(document);
    const double least = leastPlacedEmMm(document, lines);
    const size_t start = m_designed.size();
    if (!titleRowToName(document, *name, *title, *before))
        return;
    const std::pair<double, double> nameNow = EmRangeMm(*name);
    if (SmallestEmMm(*title) > was + 0.005 && leastPlacedEmMm(document, lines) >= least - 0.005 &&
        nameNow.first >= nameRange.first - 0.005 && nameNow.second >= nameRange.second - 0.005 &&
        othersMostMm(document) <= nameNow.second / AddresseeLead / 1.001) {
        for (size_t i = start; i < m_designed.size(); ++i)
            AppendFrames(moved, {m_designed[i].first});
        return;
    }
    undo(start);
}

void TPrintArrangement::regainName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    TMetaRect* name = RecipientAddressee(document);
    if (document.IsCardMode() || m_addresseeDesigned <= 0 || !placedOn(document, name))
        return;
    const double most = EmRangeMm(*name).second;
    if (most <= 0)
        return;
    // A name that reads as designed has nothing to take back; its title's row still takes the free room
    // between it and the name, as it does beside a name that grows back.
    if (most >= m_addresseeDesigned - 0.005) {
        titleRowTakesRoom(document, moved);
        return;
    }
    const auto shortOf = [&] { return std::max(0.0, m_addresseeDesigned - EmRangeMm(*name).second); };
    const auto grow = [&] {
        return growByBestScale(
            [&](int scale) { return growNameAcross(document, *name, m_addresseeDesigned / most, scale); },
            shortOf);
    };
    // The addressee's title reads as part of it where it stands in the row of lines next to the name: where it
    // reads smaller than the name, the row may take the free room between it and the name in its stead.
    TMetaRect* title = document.DetailedSet ? document.Detailed().Corp[2] : nullptr;
    const std::optional<bool> before = title ? titleBesideName(document, *name, *title) : std::nullopt;
    if (!before) {
        if (grow())
            AppendFrames(moved, {name});
        return;
    }
    const auto addresseeLeast = [&] { return std::min(SmallestEmMm(*name), SmallestEmMm(*title)); };
    const std::vector<TMetaRect*> lines = recipientLines(document);
    const size_t start = m_designed.size();
    const bool grown = grow();
    const double least = addresseeLeast(), linesLeast = leastPlacedEmMm(document, lines);
    undo(start);
    if (titleRowToName(document, *name, *title, *before)) {
        grow();
        if (addresseeLeast() > least + 0.005 && EmRangeMm(*name).second >= most - 0.005 &&
            leastPlacedEmMm(document, lines) >= linesLeast - 0.005 &&
            othersMostMm(document) <= EmRangeMm(*name).second / AddresseeLead / 1.001) {
            for (size_t i = start; i < m_designed.size(); ++i)
                AppendFrames(moved, {m_designed[i].first});
            return;
        }
        undo(start);
    }
    if (grown && grow())
        AppendFrames(moved, {name});
}

void TPrintArrangement::regainLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    TMetaRect* name = RecipientAddressee(document);
    if (document.IsCardMode() || !placedOn(document, name))
        return;
    const bool acrossX = !name->Horizontal();
    const TRect nameRect = name->GetDesignRect();
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    // The drawing lines beside the addressee along, all on one side of it, and the least em those that read
    // at their floor as designed read at then: what the lines take room up to.
    std::vector<TMetaRect*> lines;
    std::optional<bool> before;
    double target = -1;
    for (TMetaRect* line : recipientLines(document)) {
        const TRect r = line->GetDesignRect();
        if (line == name || !placedOn(document, line) || SmallestEmMm(*line) < 0 ||
            overlap(alongOf(r, acrossX), alongOf(nameRect, acrossX)) <= 0)
            continue;
        const TSpan a = acrossOf(r, acrossX);
        const bool isBefore = a.to <= nameAcross.from + FrameMargin;
        if ((!isBefore && a.from < nameAcross.to - FrameMargin) || (before && *before != isBefore))
            return;
        before = isBefore;
        lines.push_back(line);
        const auto designed = std::find_if(m_linesDesigned.begin(), m_linesDesigned.end(),
                                           [&](const auto& d) { return d.first == line; });
        if (designed != m_linesDesigned.end() && designed->second >= RecipientFloorMm - 0.005)
            target = target < 0 ? designed->second : std::min(target, designed->second);
    }
    const double least = lines.empty() ? -1 : leastPlacedEmMm(document, lines);
    if (least < 0 || target < 0 || least >= target - 0.005)
        return;
    keptRecipientStep(document, TRecipientStep::RegainLines, moved, [&](std::vector<TDrawRect*>& stepMoved) {
        regainLinesOf(document, stepMoved, lines, *before, target, least);
    });
}

void TPrintArrangement::regainLinesOf(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                      const std::vector<TMetaRect*>& lines, bool before, double target,
                                      double least)
{
    TMetaRect* name = RecipientAddressee(document);
    const bool acrossX = !name->Horizontal();
    const TRect nameRect = name->GetDesignRect();
    const auto smallest = [&] { return leastPlacedEmMm(document, lines); };
    const TSpan extent = extentAcross(lines, acrossX);
    const qint32 edge = before ? extent.to : extent.from;
    // The addressee grows back towards what it reads now, and may end no smaller than it does. Where the
    // widening gave the lines the least room over their floor, the lines and the addressee trade room instead:
    // the addressee may read smaller where the lines gain at least as much (their least times its largest em
    // no smaller than the widening left them), still leading them.
    const std::pair<double, double> nameRange = EmRangeMm(*name);
    const double others = othersMostMm(document);
    // The addressee's title among the lines, reading smaller than the name.
    TMetaRect* title = document.DetailedSet ? document.Detailed().Corp[2] : nullptr;
    if (title && (title == name || std::find(lines.begin(), lines.end(), title) == lines.end() ||
                  SmallestEmMm(*title) >= nameRange.first - 0.005))
        title = nullptr;
    // The pairs of the recipient's drawing lines whose frames meet.
    const auto meeting = [&] {
        std::vector<TRect> drawn;
        for (TMetaRect* line : recipientLines(document))
            if (placedOn(document, line) && SmallestEmMm(*line) >= 0)
                drawn.push_back(line->GetDesignRect());
        int pairs = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j)
                pairs += intersects(drawn[i], drawn[j]) ? 1 : 0;
        return pairs;
    };
    const int metBefore = meeting();
    // Tried at a delta: the lines touching the addressee's edge take it, the band is shared anew and the
    // addressee grows back into the free room beyond it; kept (true) where the lines then read larger, the
    // addressee no smaller and still leading them as much as it did. reads: the lines' least em then.
    const auto tryDelta = [&](qint32 delta, double& reads) {
        const size_t start = m_designed.size();
        if (!nameGivesEdge(*name, nameRect, lines, acrossX, before, edge, delta))
            return false;
        std::vector<TDrawRect*> shared;
        if (document.DetailedSet)
            shareRecipientLines(document, shared, true);
        const auto shortOf = [&] {
            const auto [l, m] = EmRangeMm(*name);
            return std::max({0.0, nameRange.first - l, nameRange.second - m});
        };
        if (const std::pair<double, double> now = EmRangeMm(*name); now.first > 0 && shortOf() > 0) {
            const double factor = std::max(nameRange.first / now.first, nameRange.second / now.second);
            growByBestScale([&](int scale) { return growNameAcross(document, *name, factor, scale); }, shortOf);
        }
        reads = smallest();
        // A line stretched to the addressee's edge may reach into a line that stands at that edge but not
        // beside the addressee: no more of the recipient's drawing lines may then meet than did.
        if (meeting() > metBefore) {
            undo(start);
            return false;
        }
        const auto [after, afterMost] = EmRangeMm(*name);
        const double othersAfter = othersMostMm(document);
        const bool leads = othersAfter <= afterMost / AddresseeLead / 1.001;
        const bool kept =
            m_nameWidened
                ? leads && reads * afterMost >= m_nameWidened->Lines * m_nameWidened->Name - 0.005
                : afterMost >= nameRange.second - 0.005 && after >= nameRange.first - 0.005 &&
                      (leads || othersAfter <= others + 0.001);
        if (reads > least + 0.005 && kept)
            return true;
        undo(start);
        return false;
    };
    // The largest delta kept up to the room that lifts the lines to the target, then the least that reads as
    // large or at the target: the addressee gives no more than the lines need.
    const qint32 full = qint32(std::ceil((extent.to - extent.from) * (target / least - 1)));
    const size_t start = m_designed.size();
    double reads = -1;
    if (title) {
        // The title's row, shared with wrapped lines, reads by whole pixel steps of each, so what the lines
        // read and the trade keeps do not grow with the room: every step up to full is read. The least that
        // reads as large as the best kept (or the target), then a larger one where no recipient text reads
        // smaller by it, the name and the title included, and one reads larger: room the name takes back from
        // the free room beyond it.
        const std::vector<TMetaRect*> all = recipientLines(document);
        const size_t titleAt = size_t(std::find(all.begin(), all.end(), title) - all.begin());
        const auto reading = [&] {
            std::vector<double> ems;
            for (TMetaRect* line : all)
                ems.push_back(placedOn(document, line) ? SmallestEmMm(*line) : -1);
            const auto [l, m] = EmRangeMm(*name);
            ems.insert(ems.end(), {l, m});
            return ems;
        };
        // Each kept step: its room, what the lines read, and every recipient text's em there.
        struct TKeptStep
        {
            qint32 Delta;
            double Reads;
            std::vector<double> Ems;
        };
        std::vector<TKeptStep> keptAt;
        double best = -1;
        for (qint32 delta = 1; delta <= full; ++delta) {
            if (tryDelta(delta, reads)) {
                keptAt.push_back({delta, reads, reading()});
                best = std::max(best, reads);
            }
            undo(start);
        }
        const auto first = std::find_if(keptAt.begin(), keptAt.end(), [&](const TKeptStep& k) {
            return k.Reads >= std::min(best, target) - 0.005;
        });
        if (first == keptAt.end())
            return;
        qint32 chosen = first->Delta;
        std::vector<double> at = first->Ems;
        for (auto k = first + 1; k != keptAt.end(); ++k) {
            const std::vector<double>& now = k->Ems;
            bool smaller = false, larger = false, linesSmaller = false;
            for (size_t i = 0; i < now.size(); ++i) {
                smaller = smaller || now[i] < at[i] - 0.005;
                larger = larger || now[i] > at[i] + 0.005;
                linesSmaller = linesSmaller || (i < all.size() && now[i] < at[i] - 0.005);
            }
            // Where the name trades its room with the lines and no room lifts their least to its target, the
            // room that lifts it no further lifts the title's row: the name gives its title a step by the
            // trade's measure (the title's em times the name's no smaller).
            const size_t n = all.size();
            const bool toTitle = m_nameWidened && best < target - 0.005 && !linesSmaller &&
                                 now[titleAt] > at[titleAt] + 0.005 &&
                                 now[titleAt] * now[n] >= at[titleAt] * at[n] - 0.005 &&
                                 now[titleAt] * now[n + 1] >= at[titleAt] * at[n + 1] - 0.005;
            if ((!smaller && larger) || toTitle) {
                chosen = k->Delta;
                at = now;
            }
        }
        tryDelta(chosen, reads);
        for (size_t i = start; i < m_designed.size(); ++i)
            AppendFrames(moved, {m_designed[i].first});
        return;
    }
    const qint32 low = LargestHolding(0, full, [&](qint32 middle) {
        const bool holds = tryDelta(middle, reads);
        undo(start);
        return holds;
    });
    if (low <= 0 || !tryDelta(low, reads))
        return;
    const double best = reads;
    undo(start);
    const qint32 leastDelta = LeastHolding(1, low, [&](qint32 middle) {
        const bool holds = tryDelta(middle, reads) && reads >= std::min(best, target) - 0.005;
        undo(start);
        return holds;
    });
    tryDelta(leastDelta, reads);
    for (size_t i = start; i < m_designed.size(); ++i)
        AppendFrames(moved, {m_designed[i].first});
}

TPrintArrangement::TGrowth TPrintArrangement::growNameAcross(TLayoutDocument& document, TMetaRect& name,
                                                             double factor, int scale)
{
    const bool acrossX = !name.Horizontal();
    const TRect r = name.GetDesignRect();
    const TSpan across = acrossOf(r, acrossX);
    const TSpan along = alongOf(r, acrossX);
    // The room between the paper's margins and the nearest frame that draws beside the name. A text frame
    // keeps its glyphs within its margins, so the name may grow up to it; other frames keep a gap, the
    // barcode its quiet zone.
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    qint32 low = std::min(across.from, FaceMargin), high = std::max(across.to, extent - FaceMargin);
    for (const auto& [o, text, barcode] : drawnBeside(document, name)) {
        if (overlap(alongOf(o, acrossX), along) <= 0)
            continue;
        const qint32 gap = text || barcode ? 0 : BandGap;
        const TSpan a = acrossOf(o, acrossX);
        if (a.to <= across.from)
            low = std::max(low, a.to + gap);
        else if (a.from >= across.to)
            high = std::min(high, a.from - gap);
        else if (!barcode)
            return TGrowth::None;
    }
    const qint32 wanted =
        scale * qint32(std::ceil((across.to - across.from - 2 * FrameMargin) * (factor - 1)));
    const qint32 roomBefore = std::max(0, across.from - low), roomAfter = std::max(0, high - across.to);
    if (wanted <= 0 || roomBefore + roomAfter <= 0)
        return TGrowth::None;
    const auto [grown, allRoom] = growEvenly(across, roomBefore, roomAfter, wanted);
    m_designed.push_back({&name, r});
    name.SetDesignRect(withAcross(r, acrossX, grown));
    return allRoom ? TGrowth::AllRoom : TGrowth::Grown;
}

bool TPrintArrangement::lengthenName(TLayoutDocument& document, TMetaRect& name)
{
    const bool acrossX = !name.Horizontal();
    const TRect r = name.GetDesignRect();
    const TSpan across = acrossOf(r, acrossX);
    TSpan along = alongOf(r, acrossX);
    // The text frames that print nothing for this record, in the name's row; the ones that adjoin its length
    // (or adjoin one that does) lengthen it.
    std::vector<TSpan> empty;
    for (TDrawRect* other : document.Stacking) {
        auto* text = other->AsText();
        if (!text || text == &name || !placedOn(document, other) || SmallestEmMm(*text) >= 0 ||
            !sameRow(acrossOf(other->GetDesignRect(), acrossX), across))
            continue;
        empty.push_back(alongOf(other->GetDesignRect(), acrossX));
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const TSpan& e : empty) {
            if (e.from <= along.to + FrameMargin && e.to > along.to) {
                along.to = e.to;
                grew = true;
            } else if (e.to >= along.from - FrameMargin && e.from < along.from) {
                along.from = e.from;
                grew = true;
            }
        }
    }
    const TRect lengthened = rectOf(acrossX, across, along);
    if (lengthened == r)
        return false;
    // Nothing that prints, nor the barcode's quiet zone, may stand in the length it takes.
    for (TDrawRect* other : document.Stacking) {
        if (other == &name || !placedOn(document, other))
            continue;
        auto* text = other->AsText();
        if (text && SmallestEmMm(*text) < 0)
            continue;
        const auto* barcode = other->AsBarcode();
        if (intersects(barcode ? barcode->ClearRect() : other->GetDesignRect(), lengthened))
            return false;
    }
    const double was = EmRangeMm(name).second;
    name.SetDesignRect(lengthened);
    if (EmRangeMm(name).second <= was + 0.005) {
        name.SetDesignRect(r);
        return false;
    }
    m_designed.push_back({&name, r});
    return true;
}
