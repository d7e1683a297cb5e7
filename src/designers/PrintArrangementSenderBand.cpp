// The sender's pass: its band searched, shared between its names and lines, and kept below the recipient.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/KeyStream.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

using namespace PrintRooms;

namespace {

// How much larger than the sender's lines its names are to read: a name size level above the default asks
// for names larger by the ratio of the levels' sizes, as far as the face has room.
double senderNameLead(const TNameRect& name)
{
    const int level = name.Level();
    if (level <= DefaultNameLevel)
        return 1;
    return double(LevelHeight(FontHeightTable.nameSender, level)) /
           LevelHeight(FontHeightTable.nameSender, DefaultNameLevel);
}

// Text heights across: n lines of a name, c lines of an address and one line of the others, with the gaps
// their layouts leave between lines.
double nameUnits(int lines)
{
    return lines + (lines - 1) / 8.0;
}

// A name frame's text heights across: a person's name with its joint names, or a company's lines at their
// ratios (a part each where a full-width space may break it) above the name.
double nameFrameUnits(const TNameRect& name)
{
    if (name.NameKind() != NameKindCompany)
        return nameUnits(1 + name.GetJointCount());
    double units = name.Name().isEmpty() ? 0 : 1;
    const QString title = name.GetCorpLine(2);
    const std::pair<QString, double> items[] = {
        {name.Company(), name.CompanyRatio()},
        {name.GetCorpLine(0), name.DepartmentRatio()},
        {name.GetCorpLine(1), name.DepartmentRatio()},
        // A short title stands on the name's line.
        {CharacterCount(title) > 6 ? title : QString(), name.TitleRatio()}};
    for (const auto& [text, ratio] : items)
        if (!text.isEmpty())
            units += ratio * (text.contains(QChar(0x3000)) ? 2 : 1) + 1 / 8.0;
    return units;
}

// An address's lines with their gaps. In vertical writing a number of two to four digits stands across its
// column, which is then as wide as the number (a room number 1205 two ems): counted where the line has a
// frame of its own (the automatic set's lines fill their length first, the measured sizes tell).
double addressUnits(const TAddressRect& address, bool ownFrame)
{
    const bool across = ownFrame && !address.Horizontal() && !address.VerticalDigits();
    double units = 0;
    for (int i = 0; i < 3; ++i) {
        const QString line = address.GetLine(i);
        if (line.isEmpty())
            continue;
        double width = 1;
        int run = 0;
        for (qsizetype at = 0; across && at <= line.size(); ++at) {
            if (at < line.size() && line[at] >= QChar(0xFF10) && line[at] <= QChar(0xFF19)) {
                ++run;
                continue;
            }
            if (run <= 4)
                width = std::max(width, run / 2.0);
            run = 0;
        }
        units += width * 1.1;
    }
    return units;
}

// How many lines the frame's text takes across where it stands: its text box across in ems of its largest
// text; 0 where it draws none.
double linesAcross(TMetaRect& frame)
{
    const std::optional<TRect> box = frame.TextBox();
    const double em = EmRangeMm(frame).second;
    if (!box || em <= 0)
        return 0;
    const qint32 across = frame.Horizontal() ? box->Height() : box->Width();
    return across * 25.4 / 96 / em;
}

} // namespace

double TPrintArrangement::searchSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A band beside the barcode's quiet zone may read larger standing wholly beside the zone, or with the
    // frames clear of it standing where they are (below or above the zone, where the band reaches past
    // it), or set anew in columns around it: the one where the sender reads larger, each as it reads once
    // the zone is cleared again.
    const size_t base = m_designed.size();
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    const auto cleared = [&] { return clearedSenderLeast(document, moved); };
    // Where each keeping set the band's frames before the share, and what the share then read of the
    // arrangement's state: nothing else of the keeping is read after it, so a keeping that sets them as
    // one before did shares the band alike and reads as large.
    struct TStart
    {
        std::vector<TRect> Places;
        std::optional<TBandStart::TRatios> NameRatios;
        std::vector<std::pair<TNameRect*, TBandStart::TRatios>> Ratios;
        bool operator==(const TStart&) const = default;
    };
    std::vector<std::pair<TStart, TZoneKeeping>> starts;
    std::map<TZoneKeeping, TZoneKeeping> shareOf;
    // What each keeping shared in full left, to be put back rather than shared again once weighed best: every
    // keeping but the first starts from the frames as they stood and the name's ratios as designed.
    std::map<TZoneKeeping, TBandLeft> left;
    const auto startOf = [&] {
        TStart start{{}, TBandStart::ratiosOf(name), m_ratios};
        start.Places.reserve(document.CurrentSet().size());
        for (const TDrawRect* frame : document.CurrentSet())
            start.Places.push_back(frame->GetDesignRect());
        return start;
    };
    const TStart firstStart = startOf();
    std::optional<bool> firstStartsAsTheRest;
    const auto shared = [&](TZoneKeeping keeping, bool weighed) {
        std::optional<TZoneKeeping> twin;
        const std::function<bool()> alike = [&] {
            TStart start = startOf();
            for (const auto& [seen, earlier] : starts)
                if (seen == start && AlikeKeepingsShared()) {
                    twin = earlier;
                    CountAlikeKeeping();
                    return true;
                }
            starts.push_back({std::move(start), keeping});
            return false;
        };
        const bool besideMoved = shareSenderBand(document, moved, keeping, weighed ? alike : nullptr);
        shareOf[keeping] = twin ? shareOf.at(*twin) : keeping;
        if (!twin && weighed)
            left[keeping] = bandLeft(document, name, base);
        return std::pair{besideMoved, twin.has_value()};
    };
    const auto restart = [&] {
        undo(base);
        restoreRatios(name);
        if (!firstStartsAsTheRest)
            firstStartsAsTheRest = startOf() == firstStart;
    };
    // The best keeping's frames put back as its share left them; false where it has to be shared again.
    const auto putBack = [&](TZoneKeeping keeping) {
        const auto found = left.find(keeping);
        if (found == left.end() || (keeping == TZoneKeeping::Cut && !firstStartsAsTheRest.value_or(false)))
            return false;
        restart();
        putBandBack(found->second, name, moved);
        CountBestKeepingPutBack();
        return true;
    };
    // Read below the floor as it stands, the band is set anew either way: folded too (the manual set's band
    // folds), whatever the keepings read, so that a keeping that reads larger than before never leaves out a
    // fold that reads larger still.
    const double standing = document.DetailedSet ? cleared() : -1;
    const bool besideMoved = shared(TZoneKeeping::Cut, true).first;
    // Answers whether the share stopped where a keeping before had set the frames alike.
    const auto redo = [&](TZoneKeeping keeping, bool weighed) {
        restart();
        return shared(keeping, weighed).second;
    };
    TZoneKeeping best = TZoneKeeping::Cut, last = TZoneKeeping::Cut;
    bool lastStopped = false;
    std::map<TZoneKeeping, double> leastOf;
    double bestLeast = leastOf[TZoneKeeping::Cut] = cleared();
    std::vector<TZoneKeeping> keepings;
    if (besideMoved)
        keepings = {TZoneKeeping::DrawnIn, TZoneKeeping::Past, TZoneKeeping::Reaching};
    // Below the floor as it stood, or still below it with the barcode shown, its lines may be set anew around
    // the zone.
    keepings.push_back(TZoneKeeping::Folded);
    const auto belowFloor = [](double least) { return least >= 0 && least < SenderFloorMm - 0.005; };
    for (const TZoneKeeping keeping : keepings) {
        if (keeping == TZoneKeeping::Folded &&
            (bestLeast < 0 || (!belowFloor(standing) && !belowFloor(bestLeast))))
            break;
        lastStopped = redo(keeping, true);
        last = keeping;
        const double least = leastOf[keeping] = lastStopped ? leastOf.at(shareOf.at(keeping)) : cleared();
        if (least > bestLeast + 0.005 || (keeping == TZoneKeeping::Reaching && least > bestLeast - 0.005)) {
            best = keeping;
            bestLeast = least;
        }
    }
    if ((lastStopped || shareOf.at(best) != shareOf.at(last)) &&
        !(BestKeepingsPutBack() && putBack(shareOf.at(best))))
        redo(shareOf.at(best), false);
    return bestLeast;
}

bool TPrintArrangement::capFinely(TLayoutDocument& document, TMetaRect& frame, double target, double floor)
{
    // Sizes across step by whole pixels of the frame's width, so that a line capped across may read a step
    // below its target. A line its length holds back shrinks with its length, which steps finer: shortened
    // instead where nothing that draws follows it in its row (no gap opens before the next text) and it then
    // reads larger, no larger than the target, on the lines it had (as large as its length alone allows), and
    // none of its texts reads smaller than capped across (a name frame's company line, longer than the
    // department that holds it back, shrinks with the length first). A text a band's gap or more further
    // along (the sender's postal code below its columns) has a gap before it already: the line is shortened
    // past it where the face is weighed so (m_shortenPastFar; shortened, the line keeps the width across that
    // narrowed it would give the recipient's texts), else noted (m_heldByFarFollower).
    const TRect r = frame.GetDesignRect();
    const double was = EmRangeMm(frame).second;
    if (!capAcross(frame, target, floor))
        return false;
    const double across = EmRangeMm(frame).second;
    const double least = std::max(floor, SmallestEmMm(frame));
    const TRect narrowed = frame.GetDesignRect();
    const bool acrossX = !frame.Horizontal();
    const TSpan own = acrossOf(r, acrossX), along = alongOf(r, acrossX);
    bool farFollower = false;
    for (const TDrawnFrame& other : drawnBeside(document, frame))
        if (overlap(acrossOf(other.Rect, acrossX), own) > 0 &&
            alongOf(other.Rect, acrossX).from >= along.to - FrameMargin) {
            if (alongOf(other.Rect, acrossX).from < along.to + BandGap)
                return true;
            farFollower = true;
        }
    const auto shorten = [&](const TRect& to) {
        if (farFollower && !m_shortenPastFar) {
            m_heldByFarFollower = true;
            frame.SetDesignRect(narrowed);
        } else
            redesign(frame, to);
        return true;
    };
    const qint32 full = along.to - along.from - 2 * FrameMargin;
    const auto shortened = [&](qint32 text) {
        const TSpan kept{along.from, along.from + text + 2 * FrameMargin};
        return acrossX ? TRect{r.left, kept.from, r.right, kept.to}
                       : TRect{kept.from, r.top, kept.to, r.bottom};
    };
    // Each pixel less reads no more than its share smaller; a few steps past the share's estimate at most.
    qint32 text = qint32(std::floor(full * target / was));
    double em = -1;
    for (int step = 0; step < 8 && text > 0; ++step, --text) {
        frame.SetDesignRect(shortened(text));
        em = EmRangeMm(frame).second;
        if (em <= target * 1.001)
            break;
    }
    if (em > across + 0.005 && em <= target * 1.001 && em >= floor - 0.005 &&
        SmallestEmMm(frame) >= least - 0.005 && em <= was * text / full * 1.02 + 0.005)
        return shorten(shortened(text));
    // A line whose length does not hold it back yet reads no smaller until its length does: the longest length
    // at which it reads no larger than the target, where its text keeps the lines it had.
    frame.SetDesignRect(r);
    const double lines = linesAcross(frame);
    text = LargestHolding(std::min(1, full), full, [&](qint32 middle) {
        frame.SetDesignRect(shortened(middle));
        const double at = EmRangeMm(frame).second;
        return !(at > 0 && at > target * 1.001);
    });
    frame.SetDesignRect(shortened(text));
    em = EmRangeMm(frame).second;
    if (text < full && em > across + 0.005 && em <= target * 1.001 && em >= floor - 0.005 &&
        SmallestEmMm(frame) >= least - 0.005 && linesAcross(frame) < lines + 0.5)
        return shorten(shortened(text));
    frame.SetDesignRect(narrowed);
    return true;
}

void TPrintArrangement::arrangeSender(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The band's places depend on the sender, the face, the barcode and the room the frames beside the band
    // leave it, never on the rest of the record: searched once for what they depend on, then replayed.
    m_balanced.clear();
    m_rounds.clear();
    m_grown.clear();
    placeSenderBand(document, moved);
    m_balanced.clear();
    m_rounds.clear();
    m_grown.clear();
    contactsToFloor(document, moved);
    shareContactLines(document, moved);
    // Across, within the band an earlier arrangement of the face left (arrangeFace).
    if (m_senderHeld)
        for (TMetaRect* frame : SenderBandFrames(document)) {
            if (!placedOn(document, frame))
                continue;
            const bool acrossX = !frame->Horizontal();
            const TRect r = frame->GetDesignRect();
            const TSpan span = acrossOf(r, acrossX), held = acrossOf(*m_senderHeld, acrossX);
            const TSpan within{std::max(span.from, held.from), std::min(span.to, held.to)};
            if (within.to - within.from > 2 * FrameMargin &&
                (within.from != span.from || within.to != span.to)) {
                redesign(*frame, withAcross(r, acrossX, within));
                AppendFrames(moved, {frame});
            }
        }
    // No sender text reads as large as the recipient's: the lines, then the names (no smaller than the lines
    // then), keep clearly below the recipient's name and below an address that reads at all; the postal
    // code no larger than the name.
    TMetaRect* recipient = RecipientAddressee(document);
    m_cappedBelowName = -1;
    m_senderBelowAddress = false;
    const double nameEm =
        placedOn(document, recipient) ? std::max(EmRangeMm(*recipient).second, m_capsNameEm) : -1;
    if (nameEm <= 0)
        return;
    bool capped = false;
    double ceiling = nameEm * 0.85;
    const double recipientAddress = addressLinesLeast(document);
    m_cappedBelowAddress = recipientAddress;
    if (recipientAddress > 0)
        ceiling = std::min(ceiling, std::max(recipientAddress, m_capsAddressEm) * 0.97);
    const bool belowAddress = ceiling < nameEm * 0.85;
    // The bound holds without capAcross's allowance of a thousandth.
    ceiling /= 1.001;
    const auto [names, lines] = senderFrames(document);
    std::vector<std::pair<TDrawRect*, TRect>> uncapped;
    uncapped.reserve(names.size() + lines.size());
    for (const std::vector<TMetaRect*>* frames : {&names, &lines})
        for (TMetaRect* frame : *frames)
            if (placedOn(document, frame))
                uncapped.push_back({frame, frame->GetDesignRect()});
    bool cappedText = false;
    for (TMetaRect* frame : names)
        if (placedOn(document, frame) && capFinely(document, *frame, ceiling, SenderFloorMm)) {
            AppendFrames(moved, {frame});
            cappedText = true;
        }
    orderCompanyLines(document, moved);
    const double least = leastPlacedEmMm(document, names);
    for (TMetaRect* line : lines)
        if (placedOn(document, line) &&
            capFinely(document, *line, least > 0 ? std::min(ceiling, least) : ceiling, SenderFloorMm)) {
            AppendFrames(moved, {line});
            cappedText = true;
        }
    capped = cappedText;
    m_senderBelowAddress = cappedText && belowAddress;
    if (cappedText)
        contactsTakeCappedRoom(document, uncapped, moved);
    // The address reads no smaller than the contacts below it; where it reads below its floor, as only
    // where the notice tells, the contacts come down to it.
    std::vector<TMetaRect*> addresses, contacts;
    if (document.DetailedSet) {
        addresses.assign(document.Detailed().SenderAddress.begin(), document.Detailed().SenderAddress.end());
        contacts.assign(document.Detailed().Contacts.begin(), document.Detailed().Contacts.end());
    } else {
        addresses = {document.Simple().SenderAddress};
        contacts.assign(document.Simple().Contacts.begin(), document.Simple().Contacts.end());
    }
    const double address = leastPlacedEmMm(document, addresses);
    for (TMetaRect* contact : contacts) {
        if (address <= 0 || !placedOn(document, contact))
            continue;
        const double floor = std::min(SenderFloorMm, address);
        // Sizes across step by whole pixels of the frame's width; its length steps finer, so that a contact
        // capped across a step below the address is shortened instead where it then reads larger. Rows grown
        // into the free room keep the step across: a contact a step larger there would leave a face's own
        // band reading smaller somewhere than a larger size's face, which it then gives way to
        // (keepOwnSenderBand). A unit across may step several pixels past the cap where the frame sets its
        // lines side by side: such a frame shortened as it stood that reads larger than narrowed, on no more
        // lines, keeps its width.
        const TRect stood = contact->GetDesignRect();
        const bool narrowed = m_stackedGrown ? capAcross(*contact, address, floor)
                                             : capFinely(document, *contact, address, floor);
        if (const int lines = narrowed ? SetLines(*contact, false) : 0; lines >= 2) {
            const TRect across = contact->GetDesignRect();
            const double acrossEm = SmallestEmMm(*contact);
            contact->SetDesignRect(stood);
            if (!capAlong(*contact, address, floor) || SmallestEmMm(*contact) <= acrossEm + 0.005 ||
                SetLines(*contact, false) > lines)
                contact->SetDesignRect(across);
        }
        if (capAlong(*contact, address, floor) || narrowed || widenTowards(document, *contact, address))
            AppendFrames(moved, {contact});
    }
    TPosRect* postal =
        document.DetailedSet ? document.Detailed().SenderPostal : document.Simple().SenderPostal;
    if (placedOn(document, postal) && capAcross(*postal, nameEm, SenderFloorMm)) {
        AppendFrames(moved, {postal});
        capped = true;
    }
    if (capped)
        m_cappedBelowName = nameEm;
    titleOntoNameLine(document, moved);
    closeTitleOnName(document, moved, ceiling);
}

bool TPrintArrangement::widenTowards(TLayoutDocument& document, TMetaRect& frame, double target)
{
    const double was = SmallestEmMm(frame);
    if (was < 0 || was >= target - 0.005)
        return false;
    const TRect r = frame.GetDesignRect();
    const bool acrossX = !frame.Horizontal();
    const TSpan span = acrossOf(r, acrossX), along = alongOf(r, acrossX);
    // The free room beside it within the face's margins; it comes no nearer to a frame that draws than it
    // stands, nor than the band's gap.
    qint32 low = FaceMargin;
    qint32 high = (acrossX ? document.DesignSize.width() : document.DesignSize.height()) - FaceMargin;
    for (const TDrawnFrame& other : drawnBeside(document, frame)) {
        if (overlap(alongOf(other.Rect, acrossX), along) <= 0)
            continue;
        const TSpan o = acrossOf(other.Rect, acrossX);
        if (o.to <= span.from)
            low = std::max(low, o.to + std::min(BandGap, span.from - o.to));
        else if (o.from >= span.to)
            high = std::min(high, o.from - std::min(BandGap, o.from - span.to));
        else
            return false;
    }
    const auto readsLargerAt = [&](const TSpan across) {
        frame.SetDesignRect(withAcross(r, acrossX, across));
        const auto [least, most] = EmRangeMm(frame);
        frame.SetDesignRect(r);
        if (!(least > was + 0.005 && most <= target * 1.001))
            return false;
        redesign(frame, withAcross(r, acrossX, across));
        return true;
    };
    // Its size steps by whole printer pixels, which the frame's edges may fall between: a pixel or two more
    // room on either side may read the step larger. A line its length holds back is fitted along from the
    // size its width starts it at, in one step that drops to a whole pixel: a pixel or two less width may
    // start it where that step lands a pixel larger.
    for (const qint32 sign : {1, -1})
        for (qint32 step = 1; step <= 2; ++step)
            for (const qint32 before : {step, 0, step / 2}) {
                const TSpan across{span.from - sign * before, span.to + sign * (step - before)};
                if (sign > 0 ? across.from < low || across.to > high
                             : across.to - across.from <= 2 * FrameMargin)
                    continue;
                if (readsLargerAt(across))
                    return true;
            }
    return false;
}

namespace {

// The contacts that print, in their order.
std::vector<TAdditionRect*> printedContacts(TLayoutDocument& document)
{
    std::vector<TAdditionRect*> contacts;
    const auto add = [&](const auto& all) {
        contacts.reserve(all.size());
        for (TAdditionRect* contact : all)
            if (contact && placedOn(document, contact) && SmallestEmMm(*contact) >= 0)
                contacts.push_back(contact);
    };
    if (document.DetailedSet)
        add(document.Detailed().Contacts);
    else
        add(document.Simple().Contacts);
    return contacts;
}

// The contacts by the lines of the band they stand in (a column in vertical writing, a row in horizontal),
// each line's along in order.
std::vector<std::vector<TAdditionRect*>> contactLines(const std::vector<TAdditionRect*>& contacts)
{
    std::vector<std::vector<TAdditionRect*>> lines;
    std::vector<bool> done(contacts.size(), false);
    for (size_t i = 0; i < contacts.size(); ++i) {
        if (done[i])
            continue;
        const bool acrossX = !contacts[i]->Horizontal();
        const TSpan across = acrossOf(contacts[i]->GetDesignRect(), acrossX);
        // In one line: each stands over the middle of the first across (a frame narrowed about its middle
        // to its size stays in its line).
        const qint32 middle = (across.from + across.to) / 2;
        std::vector<TAdditionRect*> line;
        for (size_t j = i; j < contacts.size(); ++j) {
            const TSpan a = acrossOf(contacts[j]->GetDesignRect(), acrossX);
            if (!done[j] && contacts[j]->Horizontal() == !acrossX && a.from < middle && a.to > middle &&
                across.from < (a.from + a.to) / 2 && across.to > (a.from + a.to) / 2) {
                done[j] = true;
                line.push_back(contacts[j]);
            }
        }
        std::sort(line.begin(), line.end(), [&](const TAdditionRect* a, const TAdditionRect* b) {
            return alongOf(a->GetDesignRect(), acrossX).from < alongOf(b->GetDesignRect(), acrossX).from;
        });
        lines.push_back(std::move(line));
    }
    return lines;
}

// What a contact wants along: its heading and text at the sender's floor, a blank between, and its margins.
double contactNeed(TAdditionRect& contact)
{
    const double em = SenderFloorMm * 96 / 25.4;
    return 2 * FrameMargin +
           em * double(CharacterCount(contact.Heading()) + CharacterCount(contact.Text()) + 1);
}

// The column of each contact of a grid's lines: the contacts of its fullest line stand one to a column, the
// others each in the column its middle stands in; none where the lines are fewer than two, the columns fewer
// than two, or two contacts of a line stand in one column.
std::optional<std::vector<std::vector<size_t>>>
gridColumns(const std::vector<std::vector<TAdditionRect*>>& lines, bool acrossX)
{
    if (lines.size() < 2)
        return std::nullopt;
    const auto fullest = std::max_element(lines.begin(), lines.end(),
                                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
    if (fullest->size() < 2)
        return std::nullopt;
    std::vector<TSpan> spans;
    for (const TAdditionRect* contact : *fullest)
        spans.push_back(alongOf(contact->GetDesignRect(), acrossX));
    std::vector<std::vector<size_t>> columns;
    for (const std::vector<TAdditionRect*>& line : lines) {
        std::vector<size_t>& of = columns.emplace_back();
        for (const TAdditionRect* contact : line) {
            const TSpan along = alongOf(contact->GetDesignRect(), acrossX);
            const qint32 middle = (along.from + along.to) / 2;
            const auto in = std::find_if(spans.begin(), spans.end(), [middle](const TSpan& s) {
                return s.from <= middle && middle < s.to;
            });
            if (in == spans.end() || (!of.empty() && size_t(in - spans.begin()) <= of.back()))
                return std::nullopt;
            of.push_back(size_t(in - spans.begin()));
        }
    }
    return columns;
}

} // namespace

void TPrintArrangement::contactsTakeCappedRoom(TLayoutDocument& document,
                                               const std::vector<std::pair<TDrawRect*, TRect>>& uncapped,
                                               std::vector<TDrawRect*>& moved)
{
    const std::vector<TAdditionRect*> contacts = printedContacts(document);
    if (contacts.empty())
        return;
    const bool acrossX = !contacts.front()->Horizontal();
    TRect joint = contacts.front()->GetDesignRect();
    for (const TAdditionRect* contact : contacts) {
        if (contact->Horizontal() == acrossX)
            return;
        joint = united(joint, contact->GetDesignRect());
    }
    const TSpan span = acrossOf(joint, acrossX), along = alongOf(joint, acrossX);
    // The room across beside the contacts along their length, as the frames stand and as they stood before
    // the caps; none where one stands across the contacts. The room freed is taken up to the frames and the
    // paper's margin themselves, so the bounds and the contacts' own edges stand a gap out.
    TBand band;
    for (TAdditionRect* contact : contacts)
        band.push_back({contact, 1.0});
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    const TSpan bounds{FaceMargin + BandGap, extent - FaceMargin - BandGap};
    const std::optional<TSpan> now = freeAcross(othersBeside(document, band), acrossX, span, along, bounds);
    const std::optional<TSpan> was =
        freeAcross(othersBeside(document, band, uncapped), acrossX, span, along, bounds);
    if (!now || !was)
        return;
    const qint32 roomBefore = std::max(0, std::min(was->from, span.from + BandGap) - now->from),
                 roomAfter = std::max(0, now->to - std::max(was->to, span.to - BandGap));
    if (roomBefore + roomAfter <= 0)
        return;
    // Each contact keeps its share of the contacts' extent across.
    const TSpan into{span.from - roomBefore, span.to + roomAfter};
    std::vector<double> ems;
    std::vector<TRect> rects;
    double least = -1;
    for (TAdditionRect* contact : contacts) {
        ems.push_back(SmallestEmMm(*contact));
        least = least < 0 ? ems.back() : std::min(least, ems.back());
        rects.push_back(contact->GetDesignRect());
        const TSpan a = acrossOf(rects.back(), acrossX);
        contact->SetDesignRect(
            withAcross(rects.back(), acrossX, {drawnInto(a.from, span, into), drawnInto(a.to, span, into)}));
    }
    double grown = -1;
    bool smaller = false;
    for (size_t i = 0; i < contacts.size(); ++i) {
        const double em = SmallestEmMm(*contacts[i]);
        smaller = smaller || em < ems[i] - 0.005;
        grown = grown < 0 ? em : std::min(grown, em);
    }
    for (size_t i = 0; i < contacts.size(); ++i) {
        const TRect to = contacts[i]->GetDesignRect();
        contacts[i]->SetDesignRect(rects[i]);
        if (!smaller && grown > least + 0.005) {
            redesign(*contacts[i], to);
            AppendFrames(moved, {contacts[i]});
        }
    }
}

void TPrintArrangement::shareContactLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // Contacts standing one after another in one line of the band (a column in vertical writing, a row in
    // horizontal) divide its length as they were drawn, which may leave the one with the longer text reading
    // smaller than the line's length allows: they share the length by their texts where the smaller of them
    // then reads larger, in the same order.
    for (const std::vector<TAdditionRect*>& line : contactLines(printedContacts(document))) {
        if (line.size() < 2)
            continue;
        const bool acrossX = !line.front()->Horizontal();
        // One after another without overlapping, nothing else of the sender's between them.
        bool apart = false;
        for (size_t k = 1; k < line.size(); ++k)
            apart = apart || alongOf(line[k]->GetDesignRect(), acrossX).from <
                                 alongOf(line[k - 1]->GetDesignRect(), acrossX).to;
        if (apart)
            continue;
        const TSpan along{alongOf(line.front()->GetDesignRect(), acrossX).from,
                          alongOf(line.back()->GetDesignRect(), acrossX).to};
        std::vector<double> needs;
        double was = -1;
        for (TAdditionRect* contact : line) {
            needs.push_back(contactNeed(*contact));
            const double least = SmallestEmMm(*contact);
            was = was < 0 ? least : std::min(was, least);
        }
        const std::vector<TSpan> spans = sharedAlong(along, needs);
        const size_t start = m_designed.size();
        // A contact that then draws nothing reads smaller than any that draws.
        double now = std::numeric_limits<double>::max();
        for (size_t k = 0; k < line.size(); ++k) {
            const TRect r = line[k]->GetDesignRect();
            m_designed.push_back({line[k], r});
            line[k]->SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), spans[k]));
            now = std::min(now, SmallestEmMm(*line[k]));
        }
        std::vector<std::pair<TDrawRect*, double>> group;
        for (TAdditionRect* contact : line)
            group.push_back({contact, 1.0});
        if (now < was + 0.005 || !bandStandsAlone(document, group)) {
            undo(start);
            continue;
        }
        for (TAdditionRect* contact : line)
            AppendFrames(moved, {contact});
    }
}

void TPrintArrangement::orderSharedContacts(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const std::vector<TAdditionRect*> contacts = printedContacts(document);
    std::vector<TRect> before;
    double was = -1, most = -1;
    for (TAdditionRect* contact : contacts) {
        before.push_back(contact->GetDesignRect());
        const auto [least, largest] = EmRangeMm(*contact);
        was = was < 0 ? least : std::min(was, least);
        most = std::max(most, largest);
    }
    restoreReadingOrder(document, moved);
    if (contacts.empty() || contacts.front()->Horizontal() != contacts.back()->Horizontal())
        return;
    const bool acrossX = !contacts.front()->Horizontal();
    bool changedLine = false;
    TSpan room = alongOf(before.front(), acrossX);
    for (size_t i = 0; i < contacts.size(); ++i) {
        const TRect now = contacts[i]->GetDesignRect();
        const TSpan a = acrossOf(now, acrossX), b = acrossOf(before[i], acrossX);
        changedLine = changedLine || a.from != b.from || a.to != b.to;
        for (const TSpan along : {alongOf(now, acrossX), alongOf(before[i], acrossX)})
            room = {std::min(room.from, along.from), std::max(room.to, along.to)};
    }
    const int ordered = senderReadingBreaks(document);
    // The contacts shared again: the least of them, the sender's texts read out of order, and whether none
    // stands on another's text and the band stands alone.
    struct TShared
    {
        double Least;
        int Breaks;
        bool Clear;
    };
    const auto shared = [&] {
        double now = -1;
        std::vector<std::pair<TDrawRect*, double>> group;
        for (TAdditionRect* contact : contacts) {
            const double least = SmallestEmMm(*contact);
            now = now < 0 ? least : std::min(now, least);
            group.push_back({contact, 1.0});
        }
        const auto inner = [](const TRect& r) {
            return TRect{r.left + FrameMargin, r.top + FrameMargin, r.right - FrameMargin,
                         r.bottom - FrameMargin};
        };
        bool standingOn = false;
        for (size_t i = 0; i < contacts.size(); ++i)
            for (size_t j = i + 1; j < contacts.size(); ++j)
                standingOn = standingOn || intersects(inner(contacts[i]->GetDesignRect()),
                                                      inner(contacts[j]->GetDesignRect()));
        return TShared{now, senderReadingBreaks(document), !standingOn && bandStandsAlone(document, group)};
    };
    const auto kept = [&] {
        for (TAdditionRect* contact : contacts)
            AppendFrames(moved, {contact});
    };
    // Contacts the order moved to another line leave the lengths as the sharing before divided them: each
    // line's contacts share again the length the contacts stood over, in their order, each reading no
    // larger than the largest read before; kept where the least of them reads larger and no more texts read
    // out of order.
    bool brokeOrder = false;
    if (changedLine) {
        const size_t start = m_designed.size();
        for (const std::vector<TAdditionRect*>& line : contactLines(contacts)) {
            std::vector<double> needs;
            for (TAdditionRect* contact : line)
                needs.push_back(contactNeed(*contact));
            const std::vector<TSpan> spans = sharedAlong(room, needs);
            for (size_t k = 0; k < line.size(); ++k) {
                const TRect r = line[k]->GetDesignRect();
                m_designed.push_back({line[k], r});
                line[k]->SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), spans[k]));
                capAlong(*line[k], most, SenderFloorMm);
            }
        }
        const TShared s = shared();
        if (s.Clear && s.Least >= was + 0.005 && s.Breaks <= ordered) {
            kept();
            return;
        }
        brokeOrder = s.Clear && s.Least >= was + 0.005;
        undo(start);
    }
    // Contacts standing as a grid that read out of order across its lines (a line shared apart from the
    // others reaches past a column's end), or would once their lines shared again, divide every line at the
    // same places: each column the length its longest contact asks for. Kept where fewer texts read out of
    // order, or, in place of lines shared again that would, no more and the least of them reads larger.
    if (ordered == 0 && !brokeOrder)
        return;
    const std::vector<std::vector<TAdditionRect*>> lines = contactLines(contacts);
    const std::optional<std::vector<std::vector<size_t>>> columns = gridColumns(lines, acrossX);
    if (!columns)
        return;
    std::vector<double> needs;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t k = 0; k < lines[i].size(); ++k) {
            const size_t column = (*columns)[i][k];
            needs.resize(std::max(needs.size(), column + 1), 0.0);
            needs[column] = std::max(needs[column], contactNeed(*lines[i][k]));
        }
    const std::vector<TSpan> spans = sharedAlong(room, needs);
    const size_t start = m_designed.size();
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t k = 0; k < lines[i].size(); ++k) {
            TAdditionRect* contact = lines[i][k];
            const TRect r = contact->GetDesignRect();
            m_designed.push_back({contact, r});
            contact->SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), spans[(*columns)[i][k]]));
            capAlong(*contact, most, SenderFloorMm);
        }
    const TShared s = shared();
    if (s.Clear && (s.Breaks < ordered || (brokeOrder && s.Breaks <= ordered && s.Least >= was + 0.005))) {
        kept();
        return;
    }
    undo(start);
}

void TPrintArrangement::contactsToFloor(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    std::vector<TAdditionRect*> contacts;
    std::vector<std::pair<TDrawRect*, double>> group;
    double least = -1;
    bool wants = false;
    std::vector<double> was;
    for (TAdditionRect* contact : printedContacts(document)) {
        const double em = SmallestEmMm(*contact);
        const double lines = contactLinesAtFloor(*contact);
        contacts.push_back(contact);
        group.push_back({contact, lines});
        was.push_back(em);
        least = least < 0 ? em : std::min(least, em);
        wants = wants || (em < SenderFloorMm - 0.005 && lines > 1);
    }
    if (!wants)
        return;
    const bool acrossX = !contacts.front()->Horizontal();
    TRect whole = contacts.front()->GetDesignRect();
    for (const TAdditionRect* contact : contacts)
        whole = united(whole, contact->GetDesignRect());
    const TSpan across = acrossOf(whole, acrossX), along = alongOf(whole, acrossX);
    // The free room across beside the rows, a gap from the nearest frame that draws there.
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    const std::optional<TSpan> free =
        freeAcross(othersBeside(document, group), acrossX, across, along,
                   {std::min(across.from, FaceMargin), std::max(across.to, extent - FaceMargin)});
    if (!free)
        return;
    const qint32 low = free->from, high = free->to;
    // The rows' lines at a little above the floor, their margins kept.
    std::vector<TBandFrame> rows;
    for (const auto& [frame, lines] : group)
        rows.push_back({frame->GetDesignRect(), lines});
    const std::optional<std::vector<TRect>> designed = ShareBand(rows, acrossX, FrameMargin);
    if (!designed)
        return;
    const qint32 line = qint32(std::ceil(SenderFloorMm * 1.25 * 96 / 25.4));
    qint32 wanted = 0;
    {
        // What the shared rows lack: the row of the most lines at least that many lines' room.
        size_t most = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Units > rows[most].Units)
                most = i;
        const TSpan a = acrossOf((*designed)[most], acrossX);
        wanted = std::max(0, 2 * FrameMargin + qint32(rows[most].Units) * line - (a.to - a.from)) *
                 qint32(rows.size());
    }
    // Rows that hold their lines once shared by them take no further room.
    const qint32 after = std::min(wanted, std::max(0, high - across.to));
    const qint32 before = std::min(wanted - after, std::max(0, across.from - low));
    if (wanted > 0 && after + before <= 0)
        return;
    const size_t start = m_designed.size();
    for (TBandFrame& row : rows) {
        const TSpan a = acrossOf(row.Rect, acrossX);
        row.Rect = withAcross(row.Rect, acrossX,
                              {a.from == across.from ? a.from - before : a.from,
                               a.to == across.to ? a.to + after : a.to});
    }
    // The rows that stood at the group's edges reach to its new edges; the share divides the whole again.
    const std::optional<std::vector<TRect>> shared = ShareBand(rows, acrossX, FrameMargin);
    if (!shared)
        return;
    // A contact may give up size only down to the sender's address, to which the contacts are capped after.
    std::vector<TMetaRect*> addresses;
    if (document.DetailedSet)
        addresses.assign(document.Detailed().SenderAddress.begin(), document.Detailed().SenderAddress.end());
    else
        addresses = {document.Simple().SenderAddress};
    const double address = leastPlacedEmMm(document, addresses);
    double now = -1;
    bool smaller = false;
    for (size_t i = 0; i < contacts.size(); ++i) {
        m_designed.push_back({contacts[i], contacts[i]->GetDesignRect()});
        contacts[i]->SetDesignRect((*shared)[i]);
        const double em = SmallestEmMm(*contacts[i]);
        const double kept = address > 0 ? std::min(was[i], address) : was[i];
        smaller = smaller || em < 0 || em < kept - 0.005;
        now = now < 0 ? em : std::min(now, em);
    }
    if (smaller || now < least + 0.005 || !bandStandsAlone(document, group)) {
        undo(start);
        return;
    }
    for (TAdditionRect* contact : contacts)
        AppendFrames(moved, {contact});
}

// One share of the sender's band: the band gathered about the name, kept out of the barcode's quiet zone,
// shared between names and lines, grown or set anew where it reads below the floor, and capped.
class TPrintArrangement::TBandShare
{
public:
    TBandShare(TPrintArrangement& arrangement, TLayoutDocument& document, std::vector<TDrawRect*>& moved)
        : a(arrangement), document(document), moved(moved)
    {
    }

    // The sender's names (its name frame and, in the detailed set, its company lines) and the lines beside
    // them along; false where the sender prints no name.
    bool gather();
    // Keeps the band's frames out of the barcode's quiet zone as asked. Answers whether that moved a frame
    // that reached not into the zone.
    bool keepOutOfZone(TZoneKeeping keeping);
    // Whether the band needs sharing at all: joint names, a line below the floor, names smaller than the
    // lines or names set to lead.
    bool wanted();
    // What the band reads as it stands, before it is shared; the names' company ratios raised where they
    // stand in the name frame.
    void measureDesigned();
    // Shares the band, grown into free room along and across, or stacked in a part of its length, where it
    // reads below the floor.
    void growToFloor();
    // A horizontal band's rows, stacked at the floor's room, take the free room across beside them as far as
    // its lines were designed to read, where the band then reads larger and stands alone. The taller rows may
    // part the block or leave its contacts apart: grown only where the face is weighed so
    // (arrangeSenderWeighed), else only told that it would read larger.
    void growStacked();
    // Sets the band's lines anew in columns around the quiet zone, at most as large as its lines were
    // designed; false, with nothing moved, where they do not fit.
    bool fold() { return a.foldBand(document, band, std::max(designedLines, SenderFloorMm), moved); }
    // Names set to read larger than the lines take free room of the face beside the band.
    void leadNames();
    // False, with the band put back, where it then reads below the floor and smaller than designed.
    bool keptAsShared();
    // Whether the share moved any frame.
    bool shared() const { return a.m_designed.size() != start; }
    // No line reads larger than designed nor than the names; the names and the company lines keep their
    // order.
    void capSizes();

    bool withBarcode = false, acrossX = false;

private:
    bool placed(const TDrawRect* frame) const { return placedOn(document, frame); }
    std::pair<double, double> emOfBand(size_t i) const
    {
        return EmRangeMm(*static_cast<TMetaRect*>(band[i].first));
    }
    // A frame with lines to print that draws none reads smaller than any that draws: no share may drop it.
    double leastOfBand(size_t i) const
    {
        const double em = emOfBand(i).first;
        return em < 0 && band[i].second > 0 ? DroppedMm : em;
    }
    double bandLeast() const;
    // The members' measures known as the band stands, kept with an answer that leaves it so. An address line
    // whose group reaches past the band renders by lines the answers' keys do not read, and is left out.
    std::vector<std::pair<TMetaRect*, TMetaRect::TTextMeasure>> measured() const;
    // Whether every line of the address's group is a member: what the line reads of its group is then read
    // by the answers' keys.
    bool groupInBand(const TAddressRect& address) const
    {
        return std::all_of(address.LineGroup().begin(), address.LineGroup().end(),
                           [&](const TAddressRect* line) {
                               return std::any_of(band.begin(), band.end(),
                                                  [&](const auto& member) { return member.first == line; });
                           });
    }
    // Takes the answer's rects, shares, moved frames and measures.
    void take(const TSharedRounds& answer);

    // Whether no share of the band as it stands, grown or shared across only, can read its least above
    // least: a member keeps its length along in every such share and its renderer bounds what it reads there
    // (a frame that draws nothing reads DroppedMm).
    bool capped(double least) const;
    // Whether moved holds every frame of the band: a share of it then moves no other.
    bool movedAll() const;
    // Where the rounds' first share of the band as it stands (the names at their weights) moves every frame
    // that moved does not hold yet, or cannot share it, adds those to moved as the rounds would and answers
    // true: no later share moves another.
    bool movedAsShared();
    // What membersKey reads of the members where they stand besides their shares (none where a member's
    // rendering writes no key), once written.
    struct TMembersRead
    {
        bool Written = false;
        // Where it stands in the key first written with it; no size where none was written.
        QByteArray Key;
        qsizetype From = 0;
        std::optional<qsizetype> Size;
        // Keeps a copy of the key first written, before the searches nested in it read it: a key found kept
        // nests none, and is not copied.
        void Hold(const QByteArray& key)
        {
            if (Key.isNull())
                Key = QByteArray(key.constData(), key.size());
        }
    };
    // The least em of the names and the largest of the lines, -1 and 0 while none draws.
    double namesLeast() const;
    double linesMost() const;
    // The manual set's lines, a frame each, read at one size: in vertical writing a line that reads smaller
    // than the others at its share takes a larger one, as long as the least line gains by it.
    // read: what membersKey read of the band where it stands, when a search this one is nested in read it
    // and nothing moved since.
    void balanceLines(size_t base, TMembersRead* read = nullptr);
    // The same, the answer searched rather than taken from those kept.
    void balanceLinesAnew(size_t base);
    // Shares the band as its frames stand now, after the first base designed rects; the names' share grows
    // until they read as large as the lines.
    void shareRounds(size_t base, TMembersRead* read = nullptr);
    // The same, the rounds shared rather than taken from those kept.
    void shareRoundsAnew(size_t base, TMembersRead* read = nullptr);
    // What the kept answers of the band's search read of the face: every frame's place and visibility, the
    // sender name's company ratios and the band's size.
    void writePlaces(TKeyStream& out) const;
    // What a share of the band from where it stands reads, on whatever face, size or record it is asked:
    // each member's place, what its rendering reads and its share, and whether a frame beside the band that
    // draws stands in it (share() then moves nothing). None where a member's rendering writes no key.
    // namesShares: the names' shares as they stand (the rounds start the names from their weights instead).
    // read: the members' part apart from their shares, written on the first call and taken again by the
    // searches nested in it while nothing moves (read.Hold(key) before they run). The key is a view of out,
    // to be copied where it is kept.
    std::optional<QByteArray> membersKey(TKeyStream& out, bool namesShares, TMembersRead& read) const;
    // Shares the band as its frames stand after the first base designed rects; still below the floor, the
    // band takes free room of the face beside it, as much as its lines need. Answers the least em it reads.
    double growAcross(size_t base);
    // The same, the growth searched rather than taken from those kept.
    double growAcrossAnew(size_t base, TMembersRead* read = nullptr);
    // The scale (1 to 16) of a growth across by wanted that reads the band's least larger than least by more
    // than margin, and most, where holds() then holds; 0 where none does. Tried until a growth takes all the
    // room or reads enough; every try starts from the band's shares after the first base designed rects.
    // units: the shares to start from.
    template <typename Holds>
    int bestGrowth(size_t base, const std::vector<double>& units, double wanted, double least, double margin,
                   double enough, const Holds& holds);
    std::vector<double> shares() const
    {
        std::vector<double> out;
        out.reserve(band.size());
        for (const auto& member : band)
            out.push_back(member.second);
        return out;
    }
    // The same; a vertical band still below the floor then also takes the free room along its lines, above it
    // on the face, as much as they need (weighed with its contacts on one line, as long as it reads larger).
    double growFrom(size_t base);

    TPrintArrangement& a;
    TLayoutDocument& document;
    std::vector<TDrawRect*>& moved;
    TNameRect* name = nullptr;
    std::vector<std::pair<TDrawRect*, double>> members, band;
    size_t nameCount = 0;
    bool besideBarcode = false;
    double designedBand = -1, wantedLead = 1, designedLines = 0;
    // How much larger than the lines the names read: the slider's lead once the band has room for it.
    double lead = 1;
    // The lines' sizes as designed, the names' weights in the share and the least em each line keeps while
    // the names' share grows.
    std::vector<double> designed, designedLeast, weights, kept;
    // The designed rects before the share.
    size_t start = 0;
};

bool TPrintArrangement::TBandShare::gather()
{
    std::vector<std::pair<TDrawRect*, double>> names;
    members.reserve(8);
    names.reserve(3);
    if (document.DetailedSet) {
        a.titleBeforeName(document, moved);
        const TDetailedSet& d = document.Detailed();
        name = d.SenderName;
        for (TAddressRect* line : d.SenderAddress)
            members.push_back({line, addressUnits(*line, true)});
        for (TCorpRect* corp : d.SenderCorp)
            names.push_back({corp, wantedLines(*corp, corp->Text(), SenderFloorMm)});
        for (TAdditionRect* contact : d.Contacts)
            members.push_back({contact, contact->Text().isEmpty() ? 0.0 : 1.0});
    } else {
        const TSimpleSet& s = document.Simple();
        name = s.SenderName;
        members.push_back({s.SenderAddress, addressUnits(*s.SenderAddress, false)});
        for (TAdditionRect* contact : s.Contacts)
            members.push_back({contact, contactUnits(*contact)});
    }
    if (!placed(name) || (name->Name().isEmpty() && name->NameKind() != NameKindCompany))
        return false;
    acrossX = !name->Horizontal();
    band.reserve(1 + names.size() + members.size());
    band.push_back({name, nameFrameUnits(*name)});
    TSpan nameAlong = alongOf(name->GetDesignRect(), acrossX);
    for (const auto& member : names)
        if (placed(member.first) && SmallestEmMm(*static_cast<TMetaRect*>(member.first)) >= 0) {
            band.push_back(member);
            const TSpan along = alongOf(member.first->GetDesignRect(), acrossX);
            nameAlong = {std::min(nameAlong.from, along.from), std::max(nameAlong.to, along.to)};
        }
    nameCount = band.size();
    // Frames beside the names along belong to their band; those elsewhere on the face keep their places.
    for (const auto& member : members)
        if (placed(member.first) && overlap(alongOf(member.first->GetDesignRect(), acrossX), nameAlong) > 0)
            band.push_back(member);
    return true;
}

bool TPrintArrangement::TBandShare::keepOutOfZone(TZoneKeeping keeping)
{
    // The band stands beside the barcode's quiet zone: its frames that reach into the zone, and with
    // besideZone all its frames (those with nothing to print too) where the zone stands beside it, keep to
    // the room beside it; what it shares and grows into is then the room the zone leaves it.
    bool besideMoved = false;
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (!barcode || !placed(barcode))
        return false;
    withBarcode = true;
    const TRect clear = barcode->ClearRect();
    TRect whole = band.front().first->GetDesignRect();
    for (const auto& member : band)
        whole = united(whole, member.first->GetDesignRect());
    const TSpan zone = acrossOf(clear, acrossX), zoneAlong = alongOf(clear, acrossX),
                bandAlong = alongOf(whole, acrossX);
    const bool spanned = overlap(zoneAlong, bandAlong) > 0;
    besideBarcode = spanned;
    const bool besideZone = keeping != TZoneKeeping::Reaching && keeping != TZoneKeeping::Folded;
    // Drawn in, the band's frames keep their places relative to one another in the room beside the zone,
    // on the side where most of the band stands.
    const TSpan wholeAcross = acrossOf(whole, acrossX);
    std::optional<TSpan> drawnIn;
    if (keeping == TZoneKeeping::DrawnIn && spanned && overlap(zone, wholeAcross) > 0) {
        const TSpan room = zone.from + zone.to < wholeAcross.from + wholeAcross.to
                               ? TSpan{std::max(wholeAcross.from, zone.to), wholeAcross.to}
                               : TSpan{wholeAcross.from, std::min(wholeAcross.to, zone.from)};
        if (room.to - room.from > (wholeAcross.to - wholeAcross.from) / 2)
            drawnIn = room;
    }
    // Past the zone, the band's frames keep their places relative to one another in the band's length
    // beyond it, and the band may then grow across into the room the zone took.
    std::optional<TSpan> past;
    if (keeping == TZoneKeeping::Past && spanned && overlap(zone, wholeAcross) > 0) {
        const TSpan length = zoneAlong.from + zoneAlong.to < bandAlong.from + bandAlong.to
                                 ? TSpan{std::max(bandAlong.from, zoneAlong.to + BandGap), bandAlong.to}
                                 : TSpan{bandAlong.from, std::min(bandAlong.to, zoneAlong.from - BandGap)};
        if (length.to - length.from > (bandAlong.to - bandAlong.from) / 2)
            past = length;
    }
    // Folded, the band is set anew from its place as designed.
    if (keeping == TZoneKeeping::Folded)
        return false;
    for (const auto& member : band) {
        const TRect r = member.first->GetDesignRect();
        const bool reaches = intersects(r, clear);
        if (past) {
            const auto drawn = [&](qint32 at) { return drawnInto(at, bandAlong, *past); };
            const TSpan along = alongOf(r, acrossX);
            if (drawn(along.from) == along.from && drawn(along.to) == along.to)
                continue;
            besideMoved = besideMoved || !reaches;
            a.m_designed.push_back({member.first, r});
            member.first->SetDesignRect(
                rectOf(acrossX, acrossOf(r, acrossX), {drawn(along.from), drawn(along.to)}));
            AppendFrames(moved, {member.first});
            continue;
        }
        if (!reaches && !(besideZone && spanned))
            continue;
        TSpan across = acrossOf(r, acrossX);
        if (drawnIn) {
            across = {drawnInto(across.from, wholeAcross, *drawnIn),
                      drawnInto(across.to, wholeAcross, *drawnIn)};
            if (across.from == acrossOf(r, acrossX).from && across.to == acrossOf(r, acrossX).to)
                continue;
        } else if (across.from < zone.to && across.to > zone.to)
            across.from = zone.to;
        else if (across.to > zone.from && across.from < zone.from)
            across.to = zone.from;
        else
            continue;
        besideMoved = besideMoved || !reaches;
        a.m_designed.push_back({member.first, r});
        member.first->SetDesignRect(withAcross(r, acrossX, across));
        AppendFrames(moved, {member.first});
    }
    return besideMoved;
}

double TPrintArrangement::TBandShare::bandLeast() const
{
    double least = -1;
    for (size_t i = 0; i < band.size(); ++i)
        if (const double em = leastOfBand(i); em >= 0)
            least = least < 0 ? em : std::min(least, em);
    return least;
}

std::vector<std::pair<TMetaRect*, TMetaRect::TTextMeasure>> TPrintArrangement::TBandShare::measured() const
{
    std::vector<std::pair<TMetaRect*, TMetaRect::TTextMeasure>> out;
    out.reserve(band.size());
    for (const auto& member : band) {
        auto* frame = static_cast<TMetaRect*>(member.first);
        if (const auto* address = frame->As<TAddressRect>(); address && !groupInBand(*address))
            continue;
        if (const std::optional<TMetaRect::TTextMeasure> known = frame->KnownMeasure())
            out.push_back({frame, *known});
    }
    return out;
}

void TPrintArrangement::TBandShare::take(const TSharedRounds& answer)
{
    for (size_t i = 0; i < band.size(); ++i)
        band[i].second = answer.Units[i];
    for (size_t i = 0; i < answer.Designed.size(); ++i) {
        a.m_designed.push_back(answer.Designed[i]);
        answer.Designed[i].first->SetDesignRect(answer.Placed[i]);
    }
    for (const auto& [frame, measure] : answer.Measured)
        frame->TakeMeasure(measure);
    AppendFrames(moved, answer.Moved);
}

bool TPrintArrangement::TBandShare::capped(double least) const
{
    if (least < DroppedMm)
        return false;
    for (size_t i = 0; i < band.size(); ++i) {
        // The rounds start the names' shares from their weights; a share of none reads nothing.
        const auto* text = static_cast<const TMetaRect*>(band[i].first);
        if ((i < nameCount ? weights[i] : band[i].second) <= 0 || text->Horizontal() == acrossX)
            continue;
        if (const std::optional<double> cap = text->LeastEmCapAcrossMm(); cap && *cap <= least)
            return true;
    }
    return false;
}

bool TPrintArrangement::TBandShare::movedAll() const
{
    return std::all_of(band.begin(), band.end(), [&](const auto& member) {
        return std::find(moved.begin(), moved.end(), member.first) != moved.end();
    });
}

bool TPrintArrangement::TBandShare::movedAsShared()
{
    std::vector<std::pair<TDrawRect*, double>> first = band;
    for (size_t i = 0; i < nameCount; ++i)
        first[i].second = weights[i];
    const std::optional<std::vector<TRect>> rects = TPrintArrangement::sharedRects(document, first);
    std::vector<TDrawRect*> shared;
    for (size_t i = 0; rects && i < band.size(); ++i) {
        if (std::find(moved.begin(), moved.end(), band[i].first) != moved.end())
            continue;
        if ((*rects)[i] == band[i].first->GetDesignRect())
            return false;
        shared.push_back(band[i].first);
    }
    AppendFrames(moved, shared);
    return true;
}

double TPrintArrangement::TBandShare::namesLeast() const
{
    double least = -1;
    for (size_t i = 0; i < nameCount; ++i)
        if (const double em = leastOfBand(i); em >= 0)
            least = least < 0 ? em : std::min(least, em);
    return least;
}

double TPrintArrangement::TBandShare::linesMost() const
{
    double most = 0;
    for (size_t i = nameCount; i < band.size(); ++i)
        most = std::max(most, emOfBand(i).second);
    return most;
}

bool TPrintArrangement::TBandShare::wanted()
{
    // A person's name with joint names needs more lines than its frame was drawn for; any other band is
    // shared only when a line of it would print below the floor or the names read smaller than the lines.
    designedBand = bandLeast();
    const double designedNames = namesLeast();
    const bool ordered = designedNames < 0 || designedNames >= linesMost() - 0.005;
    wantedLead = senderNameLead(*name);
    return name->GetJointCount() != 0 || (designedBand >= 0 && designedBand < SenderFloorMm - 0.005) ||
           !ordered || wantedLead > 1;
}

void TPrintArrangement::TBandShare::measureDesigned()
{
    // A company's lines in the name frame read at least at the share of the name the lines need beside it,
    // each keeping its place in the order of the ratios.
    if (name->NameKind() == NameKindCompany && !document.DetailedSet) {
        const TRatios ratios = ratiosOf(*name);
        a.m_ratios.push_back({name, ratios});
        setRatios(*name, {std::max(ratios[0], LeastCompanyRatio), std::max(ratios[1], LeastCompanyRatio),
                          std::max(ratios[2], LeastCompanyRatio)});
        band.front().second = nameFrameUnits(*name);
    }
    // The lines get one text height; names that read smaller at that height than the address or the
    // contacts take a larger share until they read at least as large as they do.
    // The names read no larger than the largest of the lines beside them as designed.
    designed.reserve(band.size());
    designedLeast.reserve(band.size());
    designed.assign(nameCount, 0.0);
    designedLeast.assign(nameCount, 0.0);
    for (size_t i = nameCount; i < band.size(); ++i) {
        const auto [least, most] = emOfBand(i);
        // A line the quiet zone cut short before (here or in the recipient's pass) is measured at its designed
        // place: the cut does not lower the size it may read at.
        TDrawRect* frame = band[i].first;
        const TRect now = frame->GetDesignRect();
        const std::optional<TRect> placed = a.rectBeforeMoves(frame);
        double asDesigned = most;
        if (placed && *placed != now) {
            frame->SetDesignRect(*placed);
            asDesigned = std::max(most, emOfBand(i).second);
            frame->SetDesignRect(now);
        }
        designed.push_back(asDesigned);
        designedLeast.push_back(least < 0 ? 0 : least);
        designedLines = std::max(designedLines, asDesigned);
    }
    weights.reserve(nameCount);
    for (size_t i = 0; i < nameCount; ++i)
        weights.push_back(band[i].second);
    start = a.m_designed.size();
    kept.assign(band.size(), 0.0);
    for (size_t i = nameCount; i < band.size(); ++i)
        kept[i] = std::min(SenderFloorMm, designedLeast[i]);
}

void TPrintArrangement::TBandShare::writePlaces(TKeyStream& out) const
{
    out << quint64(document.Stacking.size());
    for (const TDrawRect* frame : document.Stacking) {
        const TRect r = frame->GetDesignRect();
        out.Fields(quintptr(frame), frame->Visible(), r.left, r.top, r.right, r.bottom);
    }
    out << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio();
    out << quint64(band.size()) << quint64(nameCount);
}

std::optional<QByteArray> TPrintArrangement::TBandShare::membersKey(TKeyStream& out, bool namesShares,
                                                                    TMembersRead& read) const
{
    if (read.Written) {
        if (!read.Size)
            return std::nullopt;
        out << QByteArray::fromRawData(read.Key.constData() + read.From, *read.Size);
    } else {
        read.Written = true;
        const qsizetype at = out.View().size();
        const bool written = out.Nested([&](TKeyStream& members) {
            TRect whole = band.front().first->GetDesignRect();
            for (const auto& member : band) {
                const TDrawRect* frame = member.first;
                const TRect r = frame->GetDesignRect();
                members.Fields(quintptr(frame), frame->Visible(), r.left, r.top, r.right, r.bottom);
                if (!members.Nested([&](TKeyStream& rendering) {
                        return static_cast<const TMetaRect*>(frame)->WriteRenderKey(rendering);
                    }))
                    return false;
                whole = united(whole, r);
            }
            // As share() reads the frames beside the band: every share of a search starts from the same
            // places.
            bool standsIn = false;
            for (TDrawRect* other : document.Stacking) {
                if (!other->Visible() || !intersects(other->GetDesignRect(), whole) ||
                    std::any_of(band.begin(), band.end(),
                                [&](const auto& member) { return member.first == other; }))
                    continue;
                if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
                    continue;
                standsIn = true;
                break;
            }
            members << standsIn << quint64(band.size()) << quint64(nameCount) << document.DetailedSet
                    << acrossX;
            return true;
        });
        if (!written)
            return std::nullopt;
        read.From = at + qsizetype(sizeof(qint64));
        read.Size = out.View().size() - read.From;
    }
    for (size_t i = 0; i < band.size(); ++i)
        out << (namesShares || i >= nameCount ? band[i].second : 0.0);
    return out.View();
}

namespace {

// Runs work with the frames it moves gathered apart: answers them in the order they were first moved, and
// adds them to moved as work alone would have.
template <typename Work> std::vector<TDrawRect*> movedApart(std::vector<TDrawRect*>& moved, const Work& work)
{
    std::vector<TDrawRect*> before;
    before.swap(moved);
    // The work's own list starts with the room the list had: it grows by a frame at a time.
    moved.reserve(before.capacity());
    work();
    std::vector<TDrawRect*> own = std::move(moved);
    AppendFrames(before, own);
    moved = std::move(before);
    return own;
}

} // namespace

void TPrintArrangement::TBandShare::balanceLines(size_t base, TMembersRead* read)
{
    // Every share it tries is undone back to base: an answer kept holds only from there.
    if (a.m_designed.size() != base) {
        balanceLinesAnew(base);
        return;
    }
    TKeyStream out;
    writePlaces(out);
    for (const auto& [frame, units] : band)
        out << quintptr(frame) << units;
    // Looked up as written; copied only to be kept.
    const QByteArray key = out.View();
    const auto taken = [&](const TBalancedLines& answer) {
        for (size_t i = nameCount; i < band.size(); ++i)
            band[i].second = answer.Units[i - nameCount];
        AppendFrames(moved, answer.Moved);
    };
    if (const auto found = a.m_balanced.find(key); found != a.m_balanced.end()) {
        taken(found->second);
        return;
    }
    std::optional<QByteArray> shared;
    // The shared key is a view of members: it stands as long as the key is read.
    TKeyStream members;
    if (BandSharesKept()) {
        members << quint8('b');
        TMembersRead own;
        shared = membersKey(members, true, read ? *read : own);
    }
    if (shared)
        if (std::optional<TBalancedLines> found = findBalancedLines(*shared)) {
            taken(*found);
            a.m_balanced.emplace(out.Bytes(), std::move(*found));
            return;
        }
    TBalancedLines answer;
    answer.Moved = movedApart(moved, [&] { balanceLinesAnew(base); });
    for (size_t i = nameCount; i < band.size(); ++i)
        answer.Units.push_back(band[i].second);
    if (shared)
        keepBalancedLines(*shared, answer);
    a.m_balanced.emplace(out.Bytes(), std::move(answer));
}

void TPrintArrangement::TBandShare::balanceLinesAnew(size_t base)
{
    std::vector<double> units, bestUnits;
    for (size_t i = nameCount; i < band.size(); ++i)
        units.push_back(band[i].second);
    bestUnits = units;
    // The least line and how far the largest reads above it; sizes step by pixels, so the lines meet
    // about their middle.
    double bestLeast = -1, bestSpread = 0;
    std::vector<double> leasts;
    for (int round = 0; round <= MaxNameRounds && a.share(document, band, moved); ++round) {
        leasts.clear();
        double least = -1, most = 0;
        for (size_t i = nameCount; i < band.size(); ++i) {
            leasts.push_back(leastOfBand(i));
            if (leasts.back() >= 0) {
                least = least < 0 ? leasts.back() : std::min(least, leasts.back());
                most = std::max(most, leasts.back());
            }
        }
        a.undo(base);
        if (least < 0 || least < bestLeast - 0.005 ||
            (least < bestLeast + 0.005 && most - least > bestSpread - 0.005))
            break;
        bestLeast = least;
        bestSpread = most - least;
        bestUnits = units;
        if (least >= most * 0.98)
            break;
        for (size_t i = 0; i < units.size(); ++i)
            if (leasts[i] > 0)
                units[i] *= (least + most) / 2 / leasts[i];
        for (size_t i = nameCount; i < band.size(); ++i)
            band[i].second = units[i - nameCount];
    }
    for (size_t i = nameCount; i < band.size(); ++i)
        band[i].second = bestUnits[i - nameCount];
}

void TPrintArrangement::TBandShare::shareRounds(size_t base, TMembersRead* read)
{
    // The band is shared from where it stands: an answer kept holds only from there. The names' shares start
    // from their weights, so only the lines' shares are read.
    if (a.m_designed.size() != base) {
        shareRoundsAnew(base);
        return;
    }
    TKeyStream out;
    writePlaces(out);
    for (size_t i = 0; i < band.size(); ++i)
        out << quintptr(band[i].first) << (i < nameCount ? weights[i] : band[i].second) << kept[i];
    out << lead << document.DetailedSet << acrossX;
    // Looked up as written; copied only to be kept.
    const QByteArray key = out.View();
    if (const auto found = a.m_rounds.find(key); found != a.m_rounds.end()) {
        take(*found->second);
        return;
    }
    // The names' shares start from their weights; the rounds read the name's company ratios and the
    // arrangement's balance (the detailed set's vertical lines) besides the members.
    std::optional<QByteArray> shared;
    TMembersRead own;
    TMembersRead& membersRead = read ? *read : own;
    // The shared key is a view of members: it stands as long as the key is read.
    TKeyStream members;
    if (BandSharesKept()) {
        members << quint8('r');
        for (size_t i = 0; i < band.size(); ++i)
            members << (i < nameCount ? weights[i] : band[i].second) << kept[i];
        members << lead << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio();
        shared = membersKey(members, false, membersRead);
    }
    if (shared)
        if (std::shared_ptr<const TSharedRounds> found = findSharedRounds(*shared)) {
            take(*found);
            a.m_rounds.emplace(out.Bytes(), std::move(found));
            return;
        }
    if (shared)
        membersRead.Hold(*shared);
    auto answer = std::make_shared<TSharedRounds>();
    answer->Moved = movedApart(moved, [&] { shareRoundsAnew(base, &membersRead); });
    answer->Units.reserve(band.size());
    for (const auto& member : band)
        answer->Units.push_back(member.second);
    answer->Designed.assign(a.m_designed.begin() + qsizetype(base), a.m_designed.end());
    answer->Placed.reserve(answer->Designed.size());
    for (const auto& entry : answer->Designed)
        answer->Placed.push_back(entry.first->GetDesignRect());
    answer->Measured = measured();
    if (shared)
        keepSharedRounds(*shared, answer);
    a.m_rounds.emplace(out.Bytes(), std::move(answer));
}

void TPrintArrangement::TBandShare::shareRoundsAnew(size_t base, TMembersRead* read)
{
    // The names' share grows only while every line keeps the sender's readable size (or the size it had); a
    // line already below it keeps what the whole band read before the step, so that names reading smallest
    // may still take room from lines reading larger.
    double before = -1;
    const auto starved = [&] {
        for (size_t i = nameCount; i < band.size(); ++i) {
            const double least = leastOfBand(i);
            if (least >= 0 && least < kept[i] - 0.005 && least < before - 0.005)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < nameCount; ++i)
        band[i].second = weights[i];
    // The names' shares are not among what the members' part reads: nothing has moved since it was read.
    if (document.DetailedSet && acrossX)
        balanceLines(base, read);
    std::vector<double> last = weights, leasts;
    for (int round = 0; a.share(document, band, moved); ++round) {
        if (round > 0 && starved()) {
            // A step too far may have a part of it that starves none.
            std::vector<double> tried(nameCount);
            for (size_t i = 0; i < nameCount; ++i)
                tried[i] = band[i].second;
            bool fed = false;
            for (int half = 0; half < 2 && !fed; ++half) {
                a.undo(base);
                for (size_t i = 0; i < nameCount; ++i)
                    band[i].second = tried[i] = std::sqrt(tried[i] * last[i]);
                fed = a.share(document, band, moved) && !starved() && bandLeast() > before + 0.005;
            }
            if (fed)
                break;
            a.undo(base);
            for (size_t i = 0; i < nameCount; ++i)
                band[i].second = last[i];
            a.share(document, band, moved);
            break;
        }
        for (size_t i = 0; i < nameCount; ++i)
            last[i] = band[i].second;
        before = bandLeast();
        const double least = namesLeast(), lines = linesMost() * lead;
        if (least <= 0 || least >= lines || round == MaxNameRounds)
            break;
        leasts.clear();
        for (size_t i = 0; i < nameCount; ++i)
            leasts.push_back(leastOfBand(i));
        a.undo(base);
        for (size_t i = 0; i < nameCount; ++i)
            if (leasts[i] > 0 && leasts[i] < lines)
                band[i].second *= lines / leasts[i] * 1.02;
    }
}

double TPrintArrangement::TBandShare::growAcross(size_t base)
{
    // As the rounds: an answer kept holds only from where the band stands. The growth reads besides the
    // rounds' inputs the frames beside the band, their places among every frame's, and the quiet zone.
    if (a.m_designed.size() != base)
        return growAcrossAnew(base);
    TKeyStream out;
    writePlaces(out);
    for (size_t i = 0; i < band.size(); ++i)
        out << quintptr(band[i].first) << band[i].second << (i < nameCount ? weights[i] : 0.0) << kept[i];
    out << lead << document.DetailedSet << acrossX;
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (barcode) {
        const TRect clear = barcode->ClearRect();
        out.Fields(barcode->SizeIndex(), clear.left, clear.top, clear.right, clear.bottom);
    }
    // Looked up as written; copied only to be kept.
    const QByteArray key = out.View();
    const auto taken = [&](const TGrownAcross& answer) {
        take(answer.Rounds);
        return answer.Least;
    };
    if (const auto found = a.m_grown.find(key); found != a.m_grown.end())
        return taken(*found->second);
    // Across arrangements: what the rounds read of the members, and of the frames beside the band what its
    // growths and shares read. Every growth and share keeps the band's length, so that a frame meets the
    // band only where it stands along it; one that draws there bounds its growth by where it stands across
    // (the barcode by its quiet zone) or, standing in it, stops it.
    std::optional<QByteArray> shared;
    TMembersRead membersRead;
    // The shared key is a view of members: it stands as long as the key is read.
    TKeyStream members;
    if (BandSharesKept()) {
        members << quint8('g');
        for (size_t i = 0; i < band.size(); ++i)
            members << (i < nameCount ? weights[i] : 0.0) << kept[i];
        members << lead << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio()
                << document.DesignSize;
        TRect whole = band.front().first->GetDesignRect();
        for (const auto& member : band)
            whole = united(whole, member.first->GetDesignRect());
        const TSpan along = alongOf(whole, acrossX);
        for (TDrawRect* other : document.Stacking) {
            if (!other->Visible() || std::any_of(band.begin(), band.end(),
                                                 [&](const auto& member) { return member.first == other; }))
                continue;
            const TBarcodeRect* zone = other->AsBarcode();
            const TRect d = other->GetDesignRect(), r = zone ? zone->ClearRect() : d;
            const TSpan dAlong = alongOf(d, acrossX);
            const bool bounds = !d.IsEmpty() && overlap(alongOf(r, acrossX), along) > 0;
            const bool meets = dAlong.from < along.to && along.from < dAlong.to;
            if (!bounds && !meets)
                continue;
            if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
                continue;
            const TSpan rAcross = acrossOf(r, acrossX), dAcross = acrossOf(d, acrossX);
            members.Fields(zone != nullptr, bounds, meets, rAcross.from, rAcross.to, dAcross.from,
                           dAcross.to);
        }
        members << quint8(0);
        shared = membersKey(members, true, membersRead);
    }
    if (shared)
        if (std::shared_ptr<const TGrownAcross> found = findGrownAcross(*shared)) {
            const double least = taken(*found);
            a.m_grown.emplace(out.Bytes(), std::move(found));
            return least;
        }
    if (shared)
        membersRead.Hold(*shared);
    auto answer = std::make_shared<TGrownAcross>();
    answer->Rounds.Moved = movedApart(moved, [&] { answer->Least = growAcrossAnew(base, &membersRead); });
    answer->Rounds.Units.reserve(band.size());
    for (const auto& member : band)
        answer->Rounds.Units.push_back(member.second);
    answer->Rounds.Designed.assign(a.m_designed.begin() + qsizetype(base), a.m_designed.end());
    answer->Rounds.Placed.reserve(answer->Rounds.Designed.size());
    for (const auto& entry : answer->Rounds.Designed)
        answer->Rounds.Placed.push_back(entry.first->GetDesignRect());
    answer->Rounds.Measured = measured();
    if (shared)
        keepGrownAcross(*shared, answer);
    const double least = answer->Least;
    a.m_grown.emplace(out.Bytes(), std::move(answer));
    return least;
}

double TPrintArrangement::TBandShare::growAcrossAnew(size_t base, TMembersRead* read)
{
    // The rounds leave the lines' shares where they end: every growth tried, and the share kept at last, starts
    // from the shares the band had here.
    const std::vector<double> units = shares();
    shareRounds(base, read);
    const double shared = bandLeast();
    if (shared < 0 || shared >= SenderFloorMm - 0.005)
        return shared;
    const int bestScale = bestGrowth(base, units, SenderFloorMm / shared, shared, 0.001,
                                     SenderFloorMm - 0.005, [] { return true; });
    if (bestScale > 0) {
        a.growBand(document, band, acrossX, SenderFloorMm / shared, bestScale);
        shareRounds(a.m_designed.size());
    } else {
        shareRounds(base);
    }
    return bandLeast();
}

template <typename Holds>
int TPrintArrangement::TBandShare::bestGrowth(size_t base, const std::vector<double>& units, double wanted,
                                              double least, double margin, double enough, const Holds& holds)
{
    const auto unshared = [&] {
        a.undo(base);
        for (size_t i = 0; i < band.size(); ++i)
            band[i].second = units[i];
    };
    double best = least;
    int bestScale = 0;
    // Every growth keeps each member's length along: where a member holds the band to no more than the least
    // at any, a growth is made only for the frames its rounds would move.
    unshared();
    const bool lost = capped(least + margin);
    for (int scale = 1; scale <= 16; scale *= 2) {
        unshared();
        const TGrowth growth = a.growBand(document, band, acrossX, wanted, scale);
        if (growth == TGrowth::None)
            break;
        if (!lost || !movedAsShared()) {
            shareRounds(a.m_designed.size());
            if (const double now = bandLeast(); now > best + margin && holds()) {
                best = now;
                bestScale = scale;
            }
        }
        if ((bestScale > 0 && best >= enough) || growth == TGrowth::AllRoom)
            break;
    }
    unshared();
    return bestScale;
}

double TPrintArrangement::TBandShare::growFrom(size_t base)
{
    const std::vector<double> entered = shares();
    const double grown = growAcross(base);
    if (!acrossX || grown < 0 || grown >= SenderFloorMm - 0.005)
        return grown;
    // Longer, the company lines may want fewer lines: beside the barcode, where the band has no room
    // across, they share their column by their texts and are counted again at their new length where
    // that reads larger.
    const std::vector<double> unlengthened = weights;
    // Each growth tried starts from the shares the last one left; the one kept at last starts from those its
    // best started from, so that it prints the band weighed best.
    const auto startFrom = [&](const std::vector<double>& shares) {
        for (size_t i = 0; i < band.size(); ++i)
            band[i].second = shares[i];
    };
    std::vector<double> bestShares;
    const auto lengthen = [&](int scale, bool recount) {
        const TGrowth growth = a.growBandAlong(document, band, SenderFloorMm / grown, scale);
        if (growth == TGrowth::None || !recount)
            return growth;
        a.shareCompanyColumn(band, nameCount);
        for (size_t i = 0; i < nameCount; ++i)
            if (auto* corp = dynamic_cast<TCorpRect*>(band[i].first); corp && weights[i] > 0)
                weights[i] = wantedLines(*corp, corp->Text(), SenderFloorMm);
        return growth;
    };
    double best = grown;
    int bestScale = 0;
    bool bestRecount = false;
    for (int scale = 1; scale <= 8; scale *= 2) {
        TGrowth growth = TGrowth::None;
        for (const bool recount : {false, true}) {
            if (recount && !besideBarcode)
                break;
            a.undo(base);
            weights = unlengthened;
            const std::vector<double> tried = shares();
            growth = lengthen(scale, recount);
            if (growth == TGrowth::None)
                break;
            // Grown across only, a band a member holds to no more than the best reads no more.
            if (movedAll() && capped(best + 0.005))
                continue;
            if (const double now = growAcross(a.m_designed.size()); now > best + 0.005) {
                best = now;
                bestScale = scale;
                bestRecount = recount;
                bestShares = tried;
            }
        }
        // Weighed with its contacts on one line, the band is kept only where it reads larger than with them
        // broken, which holds them at the floor: it grows on while it reads larger.
        if (growth == TGrowth::None || (best >= SenderFloorMm - 0.005 && !a.m_contactsOneLine) ||
            growth == TGrowth::AllRoom)
            break;
    }
    a.undo(base);
    weights = unlengthened;
    double kept = -1;
    if (bestScale == 0) {
        startFrom(entered);
        kept = growAcross(base);
    } else {
        startFrom(bestShares);
        lengthen(bestScale, bestRecount);
        kept = growAcross(a.m_designed.size());
    }
    CountGrowthRepeated(kept == best);
    return kept;
}

void TPrintArrangement::TBandShare::growToFloor()
{
    // Where the room beside the band is taken by other frames, the band stacks its lines one under another in
    // a part of its length those frames leave free, and takes the room there. Kept unstacked, the band is
    // grown again from the shares it had here, as it was weighed.
    const std::vector<std::pair<TDrawRect*, double>> entered = band;
    const std::vector<double> enteredWeights = weights;
    const double grown = growFrom(start);
    if (grown < 0 || grown >= SenderFloorMm - 0.005)
        return;
    const std::vector<std::pair<TDrawRect*, double>> unstacked = band;
    const std::vector<double> unstackedWeights = weights;
    const auto stack = [&](TSpan cut) {
        a.undo(start);
        band = unstacked;
        // A vertical band's columns take the room its lines were designed at; a horizontal band's rows, grown
        // that tall, would stand apart from the contacts beside them, and keep to the floor's.
        a.stackBand(document, band, acrossX, cut.from, cut.to, acrossX ? designedLines : SenderFloorMm);
        for (size_t i = 0; i < nameCount; ++i)
            weights[i] = band[i].second;
    };
    double best = grown;
    std::optional<TSpan> bestCut;
    for (const TSpan& cut : bandCuts(document, band, acrossX)) {
        stack(cut);
        // A stacked band has its part of the length already: it grows across only, and a member may hold it
        // to no more than the best.
        if (movedAll() && capped(best + 0.005))
            continue;
        const double now = growAcross(a.m_designed.size());
        if (now > best + 0.005 && bandStandsAlone(document, band)) {
            best = now;
            bestCut = cut;
        }
    }
    a.undo(start);
    band = unstacked;
    weights = unstackedWeights;
    if (bestCut) {
        stack(*bestCut);
        CountGrowthRepeated(growAcross(a.m_designed.size()) == best);
        growStacked();
    } else {
        band = entered;
        weights = enteredWeights;
        CountGrowthRepeated(growFrom(start) == grown);
    }
}

void TPrintArrangement::TBandShare::growStacked()
{
    const double target = std::max(designedLines, SenderFloorMm);
    const double stacked = bandLeast();
    if (acrossX || !document.DetailedSet || stacked <= 0 || stacked >= target - 0.005)
        return;
    // Not grown, the search only tells whether some growth reads larger: the first that does answers it.
    const double enough =
        a.m_stackedGrown ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    const int bestScale = bestGrowth(a.m_designed.size(), shares(), target / stacked, stacked, 0.005, enough,
                                     [&] { return bandStandsAlone(document, band); });
    if (bestScale == 0)
        return;
    if (!a.m_stackedGrown) {
        a.m_stackedShort = true;
        return;
    }
    a.growBand(document, band, acrossX, target / stacked, bestScale);
    shareRounds(a.m_designed.size());
}

void TPrintArrangement::TBandShare::leadNames()
{
    // The lines keep what they read, and no text of the face falls below its floor for it.
    const double shared = namesLeast();
    if (wantedLead <= 1 || shared <= 0 || bandLeast() < SenderFloorMm - 0.005)
        return;
    const size_t base = a.m_designed.size();
    const std::vector<TMetaRect*> below = FramesBelowFloor(document);
    for (size_t i = nameCount; i < band.size(); ++i)
        kept[i] = std::max(kept[i], emOfBand(i).first);
    lead = wantedLead;
    if (a.growBand(document, band, acrossX, lead, 1) == TGrowth::None) {
        lead = 1;
        return;
    }
    shareRounds(a.m_designed.size());
    bool shrank = namesLeast() < shared + 0.005;
    for (size_t i = nameCount; i < band.size(); ++i)
        shrank = shrank || (kept[i] > 0 && emOfBand(i).first < kept[i] - 0.005);
    if (shrank || FramesBelowFloor(document) != below) {
        a.undo(base);
        lead = 1;
    }
}

bool TPrintArrangement::TBandShare::keptAsShared()
{
    if (const double now = bandLeast();
        designedBand >= 0 && now < SenderFloorMm - 0.005 && now < designedBand - 0.005) {
        a.undo(start);
        a.restoreRatios(name);
        return false;
    }
    return true;
}

void TPrintArrangement::TBandShare::capSizes()
{
    // No line reads larger than it was designed to (the manual set's lines, which read at one size, than
    // the largest of them), nor larger than the names (while they read at all); the names no larger than the
    // largest line as designed. The room they do not need stays free on both sides of them.
    const double least = std::max(namesLeast(), SenderFloorMm);
    for (const auto& member : members) {
        TDrawRect* frame = member.first;
        auto* line = static_cast<TMetaRect*>(frame);
        const auto inBand =
            std::find_if(band.begin(), band.end(), [&](const auto& b) { return b.first == frame; });
        const double target =
            inBand == band.end()
                ? least
                : std::min(
                      std::max(document.DetailedSet ? designedLines : designed[size_t(inBand - band.begin())],
                               SenderFloorMm),
                      least);
        if (!placed(frame))
            continue;
        // Kept at the floor only while it stays within a pixel of the names; else the names lead and the
        // notice tells.
        const TRect shared = frame->GetDesignRect();
        if (a.capAcross(*line, target, SenderFloorMm) && EmRangeMm(*line).second > least / 0.97) {
            frame->SetDesignRect(shared);
            a.capAcross(*line, target);
        }
        if (frame->GetDesignRect() != shared)
            AppendFrames(moved, {line});
    }
    // Lines raised to the floor raise the names' bound with them. Sizes step by pixels: where the names
    // cannot read just as large as the largest line, they keep the step above it.
    double linesNow = std::max(designedLines, SenderFloorMm);
    for (size_t i = nameCount; i < band.size(); ++i)
        linesNow = std::max(linesNow, emOfBand(i).second);
    double largestLine = SenderFloorMm;
    for (const auto& member : members)
        if (placed(member.first))
            largestLine = std::max(largestLine, EmRangeMm(*static_cast<TMetaRect*>(member.first)).second);
    for (size_t i = 0; i < nameCount; ++i)
        if (a.capAcross(*static_cast<TMetaRect*>(band[i].first), linesNow * lead, largestLine))
            AppendFrames(moved, {band[i].first});
    // The company lines keep the order of their sizes: a department no larger than the company, a title no
    // larger than the department, as far as they stay as large as the lines.
    if (document.DetailedSet) {
        const auto& corp = document.Detailed().SenderCorp;
        for (size_t i = 1; i < corp.size(); ++i) {
            const double above = EmRangeMm(*corp[i - 1]).second;
            if (placed(corp[i]) && above > 0 &&
                a.capAcross(*corp[i], std::max(above, largestLine), largestLine))
                AppendFrames(moved, {corp[i]});
        }
    }
}

bool TPrintArrangement::shareSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                        TZoneKeeping keeping, const std::function<bool()>& alike)
{
    // Weighed with each contact on one line, a contact that breaks only because its line would read below
    // the floor grows the band as such a line does; it breaks again once the band is shared.
    struct TOneLine
    {
        std::vector<TAdditionRect*> contacts;
        TOneLine(TLayoutDocument& document, bool oneLine)
        {
            if (!oneLine)
                return;
            if (document.DetailedSet)
                contacts.assign(document.Detailed().Contacts.begin(), document.Detailed().Contacts.end());
            else
                contacts.assign(document.Simple().Contacts.begin(), document.Simple().Contacts.end());
            set(false);
        }
        ~TOneLine() { set(true); }
        void set(bool breaks)
        {
            for (TAdditionRect* contact : contacts)
                if (contact)
                    contact->SetBreaksLong(breaks);
        }
    };
    std::optional<TOneLine> oneLine(std::in_place, document, m_contactsOneLine);
    TBandShare band(*this, document, moved);
    if (!band.gather())
        return false;
    const bool besideMoved = band.keepOutOfZone(keeping);
    const bool folded = keeping == TZoneKeeping::Folded;
    if (!folded && alike && alike())
        return besideMoved;
    if (folded && !(band.withBarcode && band.acrossX && document.DetailedSet))
        return false;
    if (!band.wanted())
        return besideMoved;
    band.measureDesigned();
    if (folded) {
        if (!band.fold())
            return false;
    } else {
        band.growToFloor();
    }
    band.leadNames();
    if (!band.keptAsShared() || !band.shared())
        return besideMoved;
    oneLine.reset();
    band.capSizes();
    return besideMoved;
}
