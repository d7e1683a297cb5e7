// The sender bands kept by what their arrangement reads, so that a print searches each once and replays it.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/KeyStream.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "platform/Printers.h"

#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

void TPrintArrangement::placeSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const QByteArray bandKey = SenderBandKey(document) + (m_contactsOneLine ? '1' : '0');
    const QByteArray key = bandKey + (m_stackedGrown ? '1' : '0');
    if (replaySenderBand(document, key, moved))
        return;
    // Searched with the stacked rows grown, a band whose search without found none short (nor any search
    // nested in it) goes the same way: that search's places are taken.
    if (m_stackedGrown && UngrownBandsTaken())
        if (const std::optional<TSenderBandPlaces> ungrown = FindSenderBand(bandKey + '0', false);
            ungrown && !ungrown->StackedShort) {
            CountUngrownBand();
            KeepSenderBand(key, *ungrown);
            putSenderBand(document, *ungrown, moved);
            return;
        }
    std::vector<TRect> started;
    for (const TDrawRect* frame : document.CurrentSet())
        started.push_back(frame->GetDesignRect());
    const bool stackedShort = std::exchange(m_stackedShort, false);
    searchBesideBarcode(document, moved);
    // Kept together: the print's last step finds the band so and does no work for every record.
    keepSenderTogether(document, false, moved);
    keepSenderBand(document, key, started);
    m_stackedShort = m_stackedShort || stackedShort;
}

bool TPrintArrangement::replaySenderBand(TLayoutDocument& document, const QByteArray& key,
                                         std::vector<TDrawRect*>& moved)
{
    const std::optional<TSenderBandPlaces> places = FindSenderBand(key);
    if (!places)
        return false;
    putSenderBand(document, *places, moved);
    return true;
}

void TPrintArrangement::putSenderBand(TLayoutDocument& document, const TSenderBandPlaces& places,
                                      std::vector<TDrawRect*>& moved)
{
    m_stackedShort = m_stackedShort || places.StackedShort;
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    for (const auto& [index, rect] : places.Rects) {
        TDrawRect* frame = set[index];
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    }
    if (places.Ratios) {
        TNameRect* name =
            document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
        m_ratios.push_back({name, PrintRooms::ratiosOf(*name)});
        PrintRooms::setRatios(*name, *places.Ratios);
        AppendFrames(moved, {name});
    }
}

void TPrintArrangement::keepSenderBand(TLayoutDocument& document, const QByteArray& key,
                                       const std::vector<TRect>& started)
{
    TSenderBandPlaces places;
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    for (size_t i = 0; i < set.size() && i < started.size(); ++i)
        if (set[i]->GetDesignRect() != started[i])
            places.Rects.push_back({i, set[i]->GetDesignRect()});
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    if (std::any_of(m_ratios.begin(), m_ratios.end(), [&](const auto& kept) { return kept.first == name; }))
        places.Ratios = PrintRooms::ratiosOf(*name);
    places.StackedShort = m_stackedShort;
    KeepSenderBand(key, std::move(places));
}

namespace {

// A print has a few senders, each searched at every barcode size the paper offers and beside each larger one,
// for each kind of recipient face (a lying envelope's addressee a pixel lower is another key): a band is kept
// by its key's digest, past this many the oldest forgotten. A thousand records of five senders key about four
// thousand bands, and a band recurs hundreds of records later.
constexpr size_t KeptBands = 16384;

void writeRect(TKeyStream& out, const TRect& r)
{
    out << r.left << r.top << r.right << r.bottom;
}

// A sender frame whole: its place, its design as the layout stores it, and the merged content it draws.
void writeSenderFrame(TKeyStream& out, TLayoutDocument& document, TMetaRect& frame)
{
    out << frame.GetKind() << frame.Visible() << document.StackingIndex(&frame);
    writeRect(out, frame.GetDesignRect());
    // The fields the frame's design saves besides its rect, visibility and own fields below, as they stand.
    const TFontSpec& font = frame.Font();
    out << font.name;
    out.Fields(font.charset, font.size, font.style, font.escapement, font.orientation, font.width,
               frame.FontColor(), frame.FixedSizeIndex(), frame.Horizontal(), frame.UpsideDown());
    out << frame.BaseHeight() << frame.ScaledHeight() << frame.ClipSide() << frame.ClipPos();
    // The most frequent kinds first: the frames are of one class each.
    if (const auto* contact = frame.As<TAdditionRect>()) {
        out << contact->Text() << contact->Heading() << contact->FollowingHeading()
            << contact->FollowingText() << contact->ItemKind() << contact->Level();
    } else if (const auto* address = frame.As<TAddressRect>()) {
        for (int i = 0; i < 3; ++i)
            out << address->GetLine(i);
        out << address->VerticalDigits() << address->Sender() << address->Level() << address->InBlock();
    } else if (const auto* corp = frame.As<TCorpRect>()) {
        out << corp->Text() << corp->Honorific() << corp->CorpBreak() << corp->Sender() << corp->Level()
            << corp->InBlock();
    } else if (const auto* name = frame.As<TNameRect>()) {
        out << name->NameKind() << name->Name() << name->Honorific() << name->Note() << name->GetJointCount();
        for (int i = 0; i < name->GetJointCount(); ++i)
            out << name->GetJointName(i) << name->GetJointHonorific(i) << name->GetJointNote(i);
        out << name->NameAlign() << name->IgnoreName() << name->Company();
        for (int i = 0; i < 3; ++i)
            out << name->GetCorpLine(i);
        out << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio() << name->WidenSpacing()
            << name->CorpBreak() << name->HonorificPrinted() << name->Sender() << name->Level()
            << name->InBlock();
    } else if (const auto* postal = frame.As<TPosRect>()) {
        out << postal->Text() << postal->Sender() << postal->InBlock();
    }
}

// A band's rounds and balances answered on a print's faces, kept by their whole keys (a few kilobytes each):
// a few senders' bands, each searched at every size and beside each larger one, are shared from a few
// thousand places each.
constexpr size_t KeptShares = 8192;

struct TKeptBands
{
    std::mutex Lock;
    PrintRooms::TKeptByKey<TSenderBandPlaces> Places{KeptBands};
    TSenderBandCounts Counts;
};

TKeptBands& keptBands()
{
    static TKeptBands kept;
    return kept;
}

} // namespace

std::vector<TMetaRect*> SenderBandFrames(TLayoutDocument& document)
{
    if (!document.DetailedSet) {
        const TSimpleSet& s = document.Simple();
        return {s.SenderPostal, s.SenderName, s.SenderAddress, s.Contacts[0], s.Contacts[1]};
    }
    const TDetailedSet& d = document.Detailed();
    std::vector<TMetaRect*> frames;
    frames.reserve(2 + d.SenderCorp.size() + d.SenderAddress.size() + d.Contacts.size());
    frames.push_back(d.SenderPostal);
    frames.push_back(d.SenderName);
    frames.insert(frames.end(), d.SenderCorp.begin(), d.SenderCorp.end());
    frames.insert(frames.end(), d.SenderAddress.begin(), d.SenderAddress.end());
    frames.insert(frames.end(), d.Contacts.begin(), d.Contacts.end());
    return frames;
}

namespace {

// The other frames that draw on the face: the barcode, and every frame that is no sender frame.
std::vector<TDrawRect*> othersOnFace(TLayoutDocument& document, const std::vector<TMetaRect*>& sender)
{
    std::vector<TDrawRect*> others;
    others.reserve(document.Stacking.size());
    for (TDrawRect* other : document.Stacking) {
        if (std::find(sender.begin(), sender.end(), other) != sender.end() ||
            !PrintRooms::placedOn(document, other))
            continue;
        if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        others.push_back(other);
    }
    return others;
}

// The room the band's search reads: where along the face its frames may stand, a gap either side (the band
// grows along up to the stamp's corner and down to the face's margin in vertical writing, and keeps its
// length in horizontal), and the least length a band of its frames has there (half its name's, as a band
// drawn past the barcode's zone keeps; a part of its length is no shorter than 10 gaps).
struct TBandReach
{
    bool acrossX = false;
    TSpan across{0, 0};
    TSpan along{0, 0};
    TSpan reach{0, 0};
    qint32 shortest = 0;
};

std::optional<TBandReach> bandReach(TLayoutDocument& document, const std::vector<TMetaRect*>& sender)
{
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    if (!name || !PrintRooms::placedOn(document, name))
        return std::nullopt;
    TBandReach band;
    band.acrossX = !name->Horizontal();
    std::optional<TRect> whole;
    for (TMetaRect* frame : sender)
        if (PrintRooms::placedOn(document, frame))
            whole = whole ? united(*whole, frame->GetDesignRect()) : frame->GetDesignRect();
    band.across = acrossOf(*whole, band.acrossX);
    band.along = alongOf(*whole, band.acrossX);
    band.reach = band.along;
    if (band.acrossX)
        band.reach = {PrintRooms::stampFoot(document, band.along.from),
                      std::max(band.along.to, document.DesignSize.height() - PrintRooms::FaceMargin)};
    band.reach = {band.reach.from - PrintRooms::BandGap, band.reach.to + PrintRooms::BandGap};
    const TSpan nameAlong = alongOf(name->GetDesignRect(), band.acrossX);
    band.shortest = std::min<qint32>((nameAlong.to - nameAlong.from) / 2 - 1, 10 * PrintRooms::BandGap);
    return band;
}

// Whether a frame (others[index]) stands behind others across from the sender, those nearer covering it along
// wherever the band may reach: every band the search sets meets the nearer ones first (grown across,
// lengthened, stacked or folded, it stops short of them), so that where the frame stands across changes
// nothing but where it stands along. What the nearer ones leave uncovered may be a piece at either end of the
// reach shorter than any band, clear of the sender.
// cover, open: lists reused from call to call.
bool hiddenBehind(size_t index, const std::vector<TRect>& others, const TBandReach& band,
                  std::vector<TSpan>& cover, std::vector<TSpan>& open)
{
    const TRect& frame = others[index];
    const TSpan across = acrossOf(frame, band.acrossX), along = alongOf(frame, band.acrossX);
    const TSpan seen{std::max(along.from, band.reach.from), std::min(along.to, band.reach.to)};
    if (seen.from >= seen.to)
        return false;
    for (const bool after : {true, false}) {
        cover.clear();
        // Nearer in a strict order, so that two frames never hide each other.
        for (size_t i = 0; i < others.size(); ++i) {
            const TSpan o = acrossOf(others[i], band.acrossX);
            const bool nearer =
                after ? o.from >= band.across.to &&
                            (o.from < across.from || (o.from == across.from && i < index))
                      : o.to <= band.across.from && (o.to > across.to || (o.to == across.to && i < index));
            if (i != index && nearer)
                cover.push_back(alongOf(others[i], band.acrossX));
        }
        std::sort(cover.begin(), cover.end(), [](TSpan a, TSpan b) { return a.from < b.from; });
        open.clear();
        qint32 at = seen.from;
        for (const TSpan& c : cover) {
            if (c.from > at)
                open.push_back({at, std::min(c.from, seen.to)});
            at = std::max(at, c.to);
            if (at >= seen.to)
                break;
        }
        if (at < seen.to)
            open.push_back({at, seen.to});
        std::erase_if(open, [](TSpan s) { return s.from >= s.to; });
        // A band reaching into such a piece reaches on into the nearer frames beyond it.
        const bool covered = std::all_of(open.begin(), open.end(), [&](TSpan s) {
            const bool atStart = s.to < band.reach.from + band.shortest && s.to < seen.to;
            const bool atEnd = s.from > band.reach.to - band.shortest && s.from > seen.from;
            return (atStart || atEnd) && overlap(s, band.along) <= 0;
        });
        if (covered)
            return true;
    }
    return false;
}

// A frame that draws beside the band, as the search reads it: the band meets a frame only along its reach,
// so that where the frame stands along is clipped to a gap past the reach; a frame wholly to one side across
// bounds the band by its near side alone, and one clear of the reach along not at all.
void writeBeside(TKeyStream& out, const TRect& rect, const TBandReach& band)
{
    const qint32 low = band.reach.from - PrintRooms::BandGap - 1, high = band.reach.to + PrintRooms::BandGap + 1;
    const TSpan along = alongOf(rect, band.acrossX);
    const TSpan clipped{std::clamp(along.from, low, high), std::clamp(along.to, low, high)};
    if (clipped.to <= band.reach.from || clipped.from >= band.reach.to) {
        out << qint8(0) << (clipped.from >= band.reach.to);
        return;
    }
    const TSpan across = acrossOf(rect, band.acrossX);
    if (across.from >= band.across.to)
        out << qint8(1) << across.from;
    else if (across.to <= band.across.from)
        out << qint8(2) << across.to;
    else
        out << qint8(3) << across.from << across.to;
    out << clipped.from << clipped.to;
}

} // namespace

QByteArray SenderBandKey(TLayoutDocument& document)
{
    TKeyStream out;
    out << document.DetailedSet << document.LabelMode << document.DesignSize << CurrentPrinterDpi()
        << document.MaxBarcodeSize;
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    for (TMetaRect* frame : sender)
        writeSenderFrame(out, document, *frame);
    // The other frames that draw, by kind and place; one that stands behind nearer ones across from the band
    // by where it stands along alone, and not at all where one before it in the stacking stands there too.
    // The record's pass sets the recipient's lines apart anew for every record: behind its name, they keep
    // the band's key.
    const auto* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const std::vector<TDrawRect*> others = othersOnFace(document, sender);
    std::vector<TDrawRect*> frames;
    std::vector<TRect> rects;
    frames.reserve(others.size());
    rects.reserve(others.size());
    for (TDrawRect* other : others) {
        if (other == barcode)
            continue;
        frames.push_back(other);
        rects.push_back(other->GetDesignRect());
    }
    const std::optional<TBandReach> band = bandReach(document, sender);
    std::vector<std::pair<qint32, qint32>> alongs;
    alongs.reserve(frames.size());
    std::vector<TSpan> cover, open;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TSpan along = alongOf(rects[i], band ? band->acrossX : true);
        const bool seen =
            std::find(alongs.begin(), alongs.end(), std::pair{along.from, along.to}) != alongs.end();
        alongs.push_back({along.from, along.to});
        if (!band) {
            out << true << frames[i]->GetKind() << document.StackingIndex(frames[i]);
            writeRect(out, rects[i]);
        } else if (!hiddenBehind(i, rects, *band, cover, open)) {
            out << true << frames[i]->GetKind() << document.StackingIndex(frames[i]);
            writeBeside(out, rects[i], *band);
        } else if (!seen) {
            // Its place along parts the band's length (bandCuts) as any frame's there does.
            out << false << along.from << along.to;
        }
    }
    // Shown or not, the barcode's designed place bounds the band under the stamp; shown, its quiet zone
    // keeps the band out.
    out << (barcode != nullptr);
    if (barcode) {
        out << barcode->Visible() << PrintRooms::placedOn(document, barcode) << barcode->SizeIndex();
        writeRect(out, barcode->GetDesignRect());
        writeRect(out, barcode->ClearRect());
    }
    return QCryptographicHash::hash(out.View(), QCryptographicHash::Blake2b_256);
}

std::optional<TSenderBandPlaces> FindSenderBand(const QByteArray& key, bool counted)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    std::optional<TSenderBandPlaces> places = kept.Places.Find(key);
    if (counted)
        ++(places ? kept.Counts.Found : kept.Counts.Searched);
    return places;
}

void KeepSenderBand(const QByteArray& key, TSenderBandPlaces places)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    kept.Places.Keep(key, std::move(places));
}

namespace {

template <typename T> PrintRooms::TSharedKept<T>& keptShares()
{
    static PrintRooms::TSharedKept<T> kept{KeptShares};
    return kept;
}

template <typename T>
std::optional<T> findShare(const QByteArray& key,
                           size_t TSenderBandCounts::*taken = &TSenderBandCounts::SharesTaken)
{
    std::optional<T> found = keptShares<T>().Find(key);
    if (found) {
        TKeptBands& bands = keptBands();
        const std::lock_guard lock(bands.Lock);
        ++(bands.Counts.*taken);
    }
    return found;
}

template <typename T> void keepShare(const QByteArray& key, const T& answer)
{
    // The key may be a view of a stream: the one kept is a copy.
    keptShares<T>().Keep(QByteArray(key.constData(), key.size()), answer);
}

template <typename T> void forgetShares()
{
    keptShares<T>().Clear();
}

std::atomic<bool> bandSharesKept{true};

} // namespace

std::optional<TPrintArrangement::TBalancedLines> TPrintArrangement::findBalancedLines(const QByteArray& key)
{
    return findShare<TBalancedLines>(key);
}

void TPrintArrangement::keepBalancedLines(const QByteArray& key, const TBalancedLines& answer)
{
    keepShare(key, answer);
}

std::shared_ptr<const TPrintArrangement::TSharedRounds>
TPrintArrangement::findSharedRounds(const QByteArray& key)
{
    return findShare<std::shared_ptr<const TSharedRounds>>(key).value_or(nullptr);
}

void TPrintArrangement::keepSharedRounds(const QByteArray& key, std::shared_ptr<const TSharedRounds> answer)
{
    keepShare(key, answer);
}

std::shared_ptr<const TPrintArrangement::TGrownAcross>
TPrintArrangement::findGrownAcross(const QByteArray& key)
{
    return findShare<std::shared_ptr<const TGrownAcross>>(key, &TSenderBandCounts::GrowthsTaken)
        .value_or(nullptr);
}

void TPrintArrangement::keepGrownAcross(const QByteArray& key, std::shared_ptr<const TGrownAcross> answer)
{
    keepShare(key, answer);
}

void KeepBandShares(bool on)
{
    bandSharesKept = on;
}

bool BandSharesKept()
{
    return bandSharesKept;
}

void TPrintArrangement::ForgetBandShares()
{
    forgetShares<TBalancedLines>();
    forgetShares<std::shared_ptr<const TSharedRounds>>();
    forgetShares<std::shared_ptr<const TGrownAcross>>();
}

void ForgetSenderBands()
{
    {
        TKeptBands& kept = keptBands();
        const std::lock_guard lock(kept.Lock);
        kept.Places.Clear();
        kept.Counts = {};
    }
    TPrintArrangement::ForgetBandShares();
    ForgetArrangedFaces();
}

void CountGrowthRepeated(bool asWeighed)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    ++kept.Counts.GrowthsRepeated;
    if (!asWeighed)
        ++kept.Counts.GrowthsOffWeighed;
}

TSenderBandCounts SenderBandCounts()
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    return kept.Counts;
}

namespace {

// A shortcut the band's search takes unless switched off (tests and benchmarks compare it with the long way),
// and the count in the kept bands' counts of the times it was taken.
class TBandShortcut
{
public:
    explicit constexpr TBandShortcut(size_t TSenderBandCounts::*taken) : m_taken(taken) {}
    void Switch(bool on) { m_on = on; }
    bool On() const { return m_on; }
    void CountTaken() const
    {
        TKeptBands& kept = keptBands();
        const std::lock_guard lock(kept.Lock);
        ++(kept.Counts.*m_taken);
    }

private:
    std::atomic<bool> m_on{true};
    size_t TSenderBandCounts::*m_taken;
};

constinit TBandShortcut ownSearchPutBack{&TSenderBandCounts::PutBack};
constinit TBandShortcut alikeKeepingShared{&TSenderBandCounts::Alike};
constinit TBandShortcut ungrownBandTaken{&TSenderBandCounts::Ungrown};
constinit TBandShortcut weighedFacePutBack{&TSenderBandCounts::WeighedPutBack};
constinit TBandShortcut bestKeepingPutBack{&TSenderBandCounts::BestPutBack};
constinit TBandShortcut stackedBlockPutBack{&TSenderBandCounts::StackedPutBack};
constinit TBandShortcut recipientStepKept{&TSenderBandCounts::RecipientStepsTaken};

} // namespace

void PutBackOwnSearches(bool on)
{
    ownSearchPutBack.Switch(on);
}

bool OwnSearchesPutBack()
{
    return ownSearchPutBack.On();
}

void CountOwnSearchPutBack()
{
    ownSearchPutBack.CountTaken();
}

void ShareAlikeKeepings(bool on)
{
    alikeKeepingShared.Switch(on);
}

bool AlikeKeepingsShared()
{
    return alikeKeepingShared.On();
}

void CountAlikeKeeping()
{
    alikeKeepingShared.CountTaken();
}

void TakeUngrownBands(bool on)
{
    ungrownBandTaken.Switch(on);
}

bool UngrownBandsTaken()
{
    return ungrownBandTaken.On();
}

void CountUngrownBand()
{
    ungrownBandTaken.CountTaken();
}

void PutBackWeighedFaces(bool on)
{
    weighedFacePutBack.Switch(on);
}

bool WeighedFacesPutBack()
{
    return weighedFacePutBack.On();
}

void CountWeighedFacePutBack()
{
    weighedFacePutBack.CountTaken();
}

void PutBackBestKeepings(bool on)
{
    bestKeepingPutBack.Switch(on);
}

bool BestKeepingsPutBack()
{
    return bestKeepingPutBack.On();
}

void CountBestKeepingPutBack()
{
    bestKeepingPutBack.CountTaken();
}

void PutBackStackedBlocks(bool on)
{
    stackedBlockPutBack.Switch(on);
}

bool StackedBlocksPutBack()
{
    return stackedBlockPutBack.On();
}

void CountStackedBlockPutBack()
{
    stackedBlockPutBack.CountTaken();
}

void KeepRecipientSteps(bool on)
{
    recipientStepKept.Switch(on);
}

bool RecipientStepsKept()
{
    return recipientStepKept.On();
}

void CountRecipientStepTaken()
{
    recipientStepKept.CountTaken();
}
