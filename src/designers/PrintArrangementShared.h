// What the passes of the print arrangement share: their measures and the helpers that find and weigh frames.
#pragma once

#include "designers/BandSpans.h"
#include "core/Canvas.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class TAdditionRect;
class TDrawRect;
class TLayoutDocument;
class TMetaRect;
class TNameRect;

namespace PrintRooms {

// Results kept by the key of what they depend on, at most a number of them, the oldest forgotten first. The
// caller guards it with its own lock.
template <typename T> class TKeptByKey
{
public:
    explicit TKeptByKey(size_t most) : m_most(most) {}
    std::optional<T> Find(const QByteArray& key) const
    {
        const auto it = m_kept.constFind(key);
        return it == m_kept.constEnd() ? std::nullopt : std::optional<T>(*it);
    }
    void Keep(const QByteArray& key, T value)
    {
        // Looked up once: a key already kept keeps its answer.
        const qsizetype before = m_kept.size();
        T& kept = m_kept[key];
        if (m_kept.size() == before)
            return;
        kept = std::move(value);
        m_order.push_back(key);
        while (m_order.size() > m_most) {
            m_kept.remove(m_order.front());
            m_order.pop_front();
        }
    }
    void Clear()
    {
        m_kept.clear();
        m_order.clear();
    }

private:
    size_t m_most;
    QHash<QByteArray, T> m_kept;
    std::deque<QByteArray> m_order; // oldest first
};

// Results kept by key for every thread of a print, each look-up and keeping under the store's own lock.
template <typename T> class TSharedKept
{
public:
    explicit TSharedKept(size_t most) : m_kept(most) {}
    std::optional<T> Find(const QByteArray& key) const
    {
        const std::lock_guard lock(m_lock);
        return m_kept.Find(key);
    }
    void Keep(const QByteArray& key, T value)
    {
        const std::lock_guard lock(m_lock);
        m_kept.Keep(key, std::move(value));
    }
    void Clear()
    {
        const std::lock_guard lock(m_lock);
        m_kept.Clear();
    }

private:
    mutable std::mutex m_lock;
    TKeptByKey<T> m_kept;
};

// The largest step in [low, high] at which holds(step), low taken to hold and every step past the first
// that fails failing too.
template <typename Holds> qint32 LargestHolding(qint32 low, qint32 high, Holds&& holds)
{
    while (low < high) {
        const qint32 middle = (low + high + 1) / 2;
        if (holds(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The least step in [low, high] at which holds(step), high taken to hold and every step before the first
// that holds failing too.
template <typename Holds> qint32 LeastHolding(qint32 low, qint32 high, Holds&& holds)
{
    while (low < high) {
        const qint32 middle = (low + high) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The recipient's addressee reads at least this much larger than any other recipient text but its postal
// code.
inline constexpr double AddresseeLead = 1.1;
// A sender's band keeps this far from the paper's edges and from the frames beside it, in design pixels.
inline constexpr qint32 FaceMargin = 19;
inline constexpr qint32 BandGap = 8;
// The least size ratio of a sender's company lines to its name where the block is arranged.
inline constexpr double LeastCompanyRatio = 0.8;
// How often the name's share grows to read as large as the lines beside it.
inline constexpr int MaxNameRounds = 4;
// How large a text that its frame drops reads to the arrangement: smaller than any text that draws.
inline constexpr double DroppedMm = 0.1;
// The sender's name size level new layouts have.
inline constexpr int DefaultNameLevel = 3;
// A length along no frame's text fills, in design pixels (about 32 cm).
inline constexpr qint32 AmpleLength = 1200;
// The text across a line a frame is measured at, in design pixels: about the size of lines as designed.
inline constexpr double ProbeLinePx = 9;

// A band: its frames with the text heights across their content needs (0 when empty).
using TBand = std::vector<std::pair<TDrawRect*, double>>;

// The lines a one-line frame wants so that its text reads at a little above the floor, at most four.
int wantedLines(const TMetaRect& frame, const QString& text, double floorMm);
// The lines a frame's text sets as it stands: runs whose places across lie more than half an em apart; runs
// of blanks alone count where blankRuns.
int SetLines(TMetaRect& frame, bool blankRuns);
// The lines a contact frame wants: none empty, two when its two items are too long for one line at the
// sender's floor and it sets them a line each given room across.
double contactUnits(TAdditionRect& contact);
// Whether the face is a lying envelope's, whose sender stands in a wide, low band under the recipient.
bool lyingEnvelope(const TLayoutDocument& document);
// The lines a contact frame sets at its length so that it reads at the sender's floor, a long e-mail address
// or URL broken at "@", "." or "/": the least of one to four lines' room across at which it does, or one
// where none does.
double contactLinesAtFloor(TAdditionRect& contact);
// Whether a frame takes part in the print: shown, in the stacking list and with a place.
bool placedOn(TLayoutDocument& document, const TDrawRect* frame);
// Placed and, for a text, drawing some of it.
bool drawsOnFace(TLayoutDocument& document, TDrawRect* frame);
// The recipient's address and company lines of the shown frame set.
std::vector<TMetaRect*> recipientLines(TLayoutDocument& document);
// The sender's names (its name frame and, in the detailed set, its company lines) and its lines (address and
// contacts) of the shown frame set.
std::pair<std::vector<TMetaRect*>, std::vector<TMetaRect*>> senderFrames(TLayoutDocument& document);
// The least em in mm the placed frames read at, -1 while none draws.
double leastPlacedEmMm(TLayoutDocument& document, const std::vector<TMetaRect*>& frames);
// The least em in mm the sender's texts read at, -1 while none draws.
double senderLeastMm(TLayoutDocument& document);

// The frames of a band that hold text, and the least rect holding them.
TRect contentOf(const TBand& band);
// The frames that draw beside a band on the face, with the barcode's quiet zone in place of its frame; those
// in stood read at the rects given there instead of where they stand.
std::vector<TRect> othersBeside(TLayoutDocument& document, const TBand& band,
                                const std::vector<std::pair<TDrawRect*, TRect>>& stood = {});
// The room across a band, within bounds, that the frames beside it along its length leave free, a gap from
// each; none where one of them stands across the band itself.
std::optional<TSpan> freeAcross(const std::vector<TRect>& others, bool acrossX, TSpan across, TSpan along,
                                TSpan bounds);
// The parts of a band's length beside the frames that stand across from it: before each such frame and after
// it, a gap from it; each at least a fifth of the band's length.
std::vector<TSpan> bandCuts(TLayoutDocument& document, const TBand& band, bool acrossX);
// How high a vertical band starting at top may reach up the face, the stamp's corner kept free.
qint32 stampFoot(TLayoutDocument& document, qint32 top);
// A place within one span at the same share of its length within another.
qint32 drawnInto(qint32 at, TSpan from, TSpan into);
// A span divided in turn by what each part needs; the last part ends where the span ends.
std::vector<TSpan> sharedAlong(TSpan along, const std::vector<double>& needs);
// Whether no other frame that draws stands where the band's text frames stand.
bool bandStandsAlone(TLayoutDocument& document, const TBand& band);
// Pairs of the sender's texts read out of order, by where their frames stand.
int senderReadingBreaks(TLayoutDocument& document);
// A frame that draws on the face: its rect (a barcode's quiet zone in place of its frame), whether it is
// text, whether a barcode.
struct TDrawnFrame
{
    TRect Rect;
    bool Text;
    bool Barcode;
};
// The frames that draw on the face but one.
std::vector<TDrawnFrame> drawnBeside(TLayoutDocument& document, const TDrawRect& except);
// A span grown by up to wanted into the room before and after it, evenly where both sides have room so that
// it keeps its middle; and whether it took all the room.
std::pair<TSpan, bool> growEvenly(TSpan span, qint32 roomBefore, qint32 roomAfter, qint32 wanted);
// An addressee's firm line (a company line, or a name frame printing a firm in place of a name) broken at its
// full-width space for the print, or kept whole.
void setBreak(TMetaRect& addressee, bool broken);
// The size in mm below which an addressee's firm line breaks over further lines; 0 for its readable size.
void setWrap(TMetaRect& addressee, double mm);
double wrapOf(const TMetaRect& addressee);
// A name's company, department and title ratios, read and set together.
using TRatios = std::array<double, 3>;
TRatios ratiosOf(const TNameRect& name);
void setRatios(TNameRect& name, const TRatios& ratios);

} // namespace PrintRooms
