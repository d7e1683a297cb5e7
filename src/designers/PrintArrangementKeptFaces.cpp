// Arranged faces kept by what their arrangement reads: a print finds each face as the weighing left it.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/KeyStream.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "platform/Printers.h"

#include <QCryptographicHash>

#include <algorithm>

using namespace PrintRooms;

namespace {

// A book weighed whole before its print: its faces are kept up to this many, the oldest forgotten first.
constexpr size_t KeptFaceCount = 4096;

using TFaceRatios = std::array<double, 3>;

// A face as its arrangement left it, by the frames' indexes in arrangedFrames: what puts the design back (the
// rects before the first move, the company ratios as designed, the lines broken or wrapped) and where the
// frames stand.
struct TKeptFace
{
    std::vector<std::pair<size_t, TRect>> Designed;
    std::vector<std::pair<size_t, TFaceRatios>> DesignedRatios;
    std::vector<size_t> Broken;
    std::vector<std::pair<size_t, double>> Wrapped;
    std::vector<std::pair<size_t, TRect>> Places;
    std::vector<std::pair<size_t, TFaceRatios>> Ratios;
};

TSharedKept<TKeptFace>& keptFaces()
{
    static TSharedKept<TKeptFace> kept{KeptFaceCount};
    return kept;
}

// Every frame an arrangement may move: the shown set's, then the other frames of the stacking.
std::vector<TDrawRect*> arrangedFrames(TLayoutDocument& document)
{
    std::vector<TDrawRect*> frames = document.CurrentSet();
    for (TDrawRect* frame : document.Stacking)
        if (std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    return frames;
}

std::optional<size_t> frameIndex(const std::vector<TDrawRect*>& frames, const TDrawRect* frame)
{
    const auto it = std::find(frames.begin(), frames.end(), frame);
    return it == frames.end() ? std::nullopt : std::optional<size_t>(size_t(it - frames.begin()));
}

void writeFaceRect(TKeyStream& out, const TRect& r)
{
    out << r.left << r.top << r.right << r.bottom;
}

// Everything the arrangement reads, hashed: the face, paper and sheet, the printer's resolution, the barcode
// sizes offered, and every frame whole (kind, visibility, place in the stacking, design and merged content).
// None where a frame cannot write what it draws.
std::optional<QByteArray> arrangedFaceKey(TLayoutDocument& document)
{
    TKeyStream out;
    out << document.DetailedSet << document.LabelMode << document.DesignSize << CurrentPrinterDpi()
        << document.MaxBarcodeSize << document.BarcodeImpossible << document.SenderDisplayMode
        << document.PaperIndex;
    const TPaperFormat& paper = document.Paper;
    out << paper.Kind << paper.Direction << paper.Width << paper.Height << paper.SheetIndex;
    const TMultiUpSheet& sheet = document.Sheet;
    out << sheet.Width << sheet.Height << sheet.Columns << sheet.Rows << sheet.LeftMargin << sheet.TopMargin
        << sheet.HorzGap << sheet.VertGap;
    for (TDrawRect* frame : arrangedFrames(document)) {
        out << frame->GetKind() << frame->Visible() << document.StackingIndex(frame);
        writeFaceRect(out, frame->GetDesignRect());
        QByteArray design;
        TFrameWriter writer(design);
        frame->SaveToStream(writer);
        out << design;
        if (auto* text = frame->AsText()) {
            if (!out.Nested([&](TKeyStream& content) { return text->WriteRenderKey(content); }))
                return std::nullopt;
        } else if (const auto* barcode = frame->AsBarcode()) {
            out << barcode->SizeIndex();
            writeFaceRect(out, barcode->ClearRect());
        }
    }
    return QCryptographicHash::hash(out.Bytes(), QCryptographicHash::Blake2b_256);
}

} // namespace

std::optional<QByteArray> TPrintArrangement::faceKey(TLayoutDocument& document) const
{
    return arrangedFaceKey(document);
}

bool TPrintArrangement::replayFace(TLayoutDocument& document, const QByteArray& key,
                                   std::vector<TDrawRect*>& moved)
{
    const std::optional<TKeptFace> face = keptFaces().Find(key);
    if (!face)
        return false;
    const std::vector<TDrawRect*> frames = arrangedFrames(document);
    for (const auto& [index, rect] : face->Designed)
        m_designed.push_back({frames[index], rect});
    for (const auto& [index, rect] : face->Places) {
        frames[index]->SetDesignRect(rect);
        AppendFrames(moved, {frames[index]});
    }
    for (const auto& [index, ratios] : face->DesignedRatios)
        m_ratios.push_back({static_cast<TNameRect*>(frames[index]), ratios});
    for (const auto& [index, ratios] : face->Ratios) {
        auto* name = static_cast<TNameRect*>(frames[index]);
        setRatios(*name, ratios);
        AppendFrames(moved, {name});
    }
    for (const size_t index : face->Broken) {
        auto* line = static_cast<TMetaRect*>(frames[index]);
        setBreak(*line, true);
        m_broken.push_back(line);
        AppendFrames(moved, {line});
    }
    for (const auto& [index, mm] : face->Wrapped) {
        auto* line = static_cast<TMetaRect*>(frames[index]);
        setWrap(*line, mm);
        m_wrapped.push_back(line);
        AppendFrames(moved, {line});
    }
    return true;
}

void TPrintArrangement::keepFace(TLayoutDocument& document, const QByteArray& key) const
{
    const std::vector<TDrawRect*> frames = arrangedFrames(document);
    TKeptFace face;
    for (const auto& [frame, rect] : m_designed) {
        const std::optional<size_t> index = frameIndex(frames, frame);
        if (!index)
            return;
        face.Designed.push_back({*index, rect});
        if (std::none_of(face.Places.begin(), face.Places.end(),
                         [&](const auto& place) { return place.first == *index; }))
            face.Places.push_back({*index, frame->GetDesignRect()});
    }
    for (const auto& [name, ratios] : m_ratios) {
        const std::optional<size_t> index = frameIndex(frames, name);
        if (!index)
            return;
        face.DesignedRatios.push_back({*index, ratios});
        if (std::none_of(face.Ratios.begin(), face.Ratios.end(),
                         [&](const auto& kept) { return kept.first == *index; }))
            face.Ratios.push_back({*index, ratiosOf(*name)});
    }
    for (TMetaRect* line : m_broken) {
        const std::optional<size_t> index = frameIndex(frames, line);
        if (!index)
            return;
        face.Broken.push_back(*index);
    }
    for (TMetaRect* line : m_wrapped) {
        const std::optional<size_t> index = frameIndex(frames, line);
        if (!index)
            return;
        face.Wrapped.push_back({*index, wrapOf(*line)});
    }
    keptFaces().Keep(key, std::move(face));
}

namespace {

// A book's records are each arranged on a few faces, weighed a few ways: a record's steps are kept up to this
// many, the oldest forgotten first.
constexpr size_t KeptRecipientSteps = 4096;

// A step as it left the frames, by their indexes in arrangedFrames: the rects it recorded to put back, where
// the frames it moved then stood, the frames it added to the moved ones, and what of the arrangement's own
// state it set.
struct TKeptStep
{
    std::vector<std::pair<size_t, TRect>> Designed;
    std::vector<std::pair<size_t, TRect>> Places;
    std::vector<size_t> Moved;
    double TitleBeforeRounds = -1;
    int RoundsTaken = 0;
    bool RoundsMovedAddressee = false;
};

TSharedKept<TKeptStep>& keptSteps()
{
    static TSharedKept<TKeptStep> kept{KeptRecipientSteps};
    return kept;
}

// The sender's frames and the barcode that the recipient's steps after the sender's band cannot reach where
// they stand, so that they read them as not there. The steps move the addressee and its lines across alone:
// the lines within their band and into the room the addressee gave, the addressee within the room the frames
// beside it along leave it (a text up to its edge, another frame a gap from it), and lengthen the addressee
// along into the empty frames of its row. A frame that draws stands beyond their reach wholly outside their
// extent along (the empty frames' with it), or wholly before (after) every one of them across where the
// frame that stops the addressee's growth on that side stops it at least as near. That frame is read.
std::vector<const TDrawRect*> outOfReach(TLayoutDocument& document)
{
    TMetaRect* addressee = RecipientAddressee(document);
    if (!placedOn(document, addressee))
        return {};
    const bool acrossX = !addressee->Horizontal();
    std::vector<TMetaRect*> moving{addressee};
    for (TMetaRect* line : recipientLines(document))
        if (line != addressee && placedOn(document, line)) {
            if (line->Horizontal() != addressee->Horizontal())
                return {};
            moving.push_back(line);
        }
    const TRect named = addressee->GetDesignRect();
    const TSpan nameAlong = alongOf(named, acrossX), nameAcross = acrossOf(named, acrossX);
    TSpan along = nameAlong, across = nameAcross;
    const auto hull = [](TSpan& span, TSpan other) {
        span = {std::min(span.from, other.from), std::max(span.to, other.to)};
    };
    for (TMetaRect* text : moving) {
        hull(along, alongOf(text->GetDesignRect(), acrossX));
        hull(across, acrossOf(text->GetDesignRect(), acrossX));
    }
    // The frames that stop the addressee's growth before and after it: the nearest edge with its gap.
    std::optional<qint32> stopBefore, stopAfter;
    const TDrawRect* stopsBefore = nullptr;
    const TDrawRect* stopsAfter = nullptr;
    for (TDrawRect* frame : document.Stacking) {
        if (frame->AsBarcode() || !frame->Visible() || frame->GetDesignRect().IsEmpty() ||
            std::find(moving.begin(), moving.end(), frame) != moving.end())
            continue;
        TMetaRect* text = frame->AsText();
        if (text && SmallestEmMm(*text) < 0) {
            if (placedOn(document, frame))
                hull(along, alongOf(frame->GetDesignRect(), acrossX));
            continue;
        }
        const TRect r = frame->GetDesignRect();
        if (overlap(alongOf(r, acrossX), nameAlong) <= 0)
            continue;
        const qint32 gap = text ? 0 : BandGap;
        const TSpan o = acrossOf(r, acrossX);
        if (o.to <= nameAcross.from && (!stopBefore || o.to + gap > *stopBefore)) {
            stopBefore = o.to + gap;
            stopsBefore = frame;
        } else if (o.from >= nameAcross.to && (!stopAfter || o.from - gap < *stopAfter)) {
            stopAfter = o.from - gap;
            stopsAfter = frame;
        }
    }
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    std::vector<TDrawRect*> frames(sender.begin(), sender.end());
    frames.push_back(barcode);
    std::vector<const TDrawRect*> out;
    for (TDrawRect* frame : frames) {
        if (!frame || frame == stopsBefore || frame == stopsAfter || !placedOn(document, frame) ||
            std::find(moving.begin(), moving.end(), frame) != moving.end())
            continue;
        if (TMetaRect* text = frame->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        const TBarcodeRect* code = frame->AsBarcode();
        const TRect zone = code ? united(code->ClearRect(), code->GetDesignRect()) : frame->GetDesignRect();
        const TSpan zoneAcross = acrossOf(zone, acrossX);
        if (overlap(alongOf(zone, acrossX), along) <= 0 ||
            (stopBefore && zoneAcross.to <= across.from && zoneAcross.to <= *stopBefore) ||
            (stopAfter && zoneAcross.from >= across.to && zoneAcross.from >= *stopAfter))
            out.push_back(frame);
    }
    return out;
}

} // namespace

std::optional<QByteArray> TPrintArrangement::recipientStepKey(TLayoutDocument& document, TRecipientStep step,
                                                              const std::vector<TDrawRect*>& frames) const
{
    TKeyStream out;
    out << char(step) << document.DetailedSet << document.LabelMode << document.IsCardMode()
        << document.DesignSize << CurrentPrinterDpi();
    out << document.Paper.Kind << document.Paper.Direction << document.Paper.Count1;
    out << m_addresseeOutOfRounds << m_roundsLimit << m_roundsTaken << m_roundsMovedAddressee
        << m_titleBeforeRounds << m_nameWidened.has_value();
    if (m_nameWidened)
        out << m_nameWidened->Name << m_nameWidened->Lines;
    out << quint64(m_linesDesigned.size());
    for (const auto& [line, em] : m_linesDesigned) {
        const std::optional<size_t> index = frameIndex(frames, line);
        if (!index)
            return std::nullopt;
        out << quint64(*index) << em;
    }
    // The frames as the steps read them: only whether a frame stands in the stacking, not where; a barcode
    // not shown, and the frames beyond their reach, not at all.
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const std::vector<const TDrawRect*> unread = outOfReach(document);
    for (TDrawRect* frame : frames) {
        const bool stacked = document.StackingIndex(frame) >= 0;
        if ((frame == barcode && (!frame->Visible() || !stacked)) ||
            std::find(unread.begin(), unread.end(), frame) != unread.end()) {
            out << qint8(0);
            continue;
        }
        out << qint8(1) << frame->GetKind() << frame->Visible() << stacked;
        writeFaceRect(out, frame->GetDesignRect());
        if (const TMetaRect* text = frame->AsText()) {
            const std::optional<QByteArray> fields = text->FieldsDigest();
            if (!fields)
                return std::nullopt;
            out << *fields << text->ClipSide() << text->ClipPos();
            // An address line reads its group's lines through its cap.
            if (const auto* address = frame->As<TAddressRect>()) {
                out << quint64(address->LineGroup().size());
                for (const TAddressRect* member : address->LineGroup()) {
                    const std::optional<size_t> index = frameIndex(frames, member);
                    if (!index)
                        return std::nullopt;
                    out << quint64(*index);
                }
            }
        } else if (const auto* code = frame->AsBarcode()) {
            out << code->SizeIndex();
            writeFaceRect(out, code->ClearRect());
        }
    }
    return out.Bytes();
}

void TPrintArrangement::keptRecipientStep(TLayoutDocument& document, TRecipientStep step,
                                          std::vector<TDrawRect*>& moved,
                                          const std::function<void(std::vector<TDrawRect*>&)>& run)
{
    const std::vector<TDrawRect*> frames =
        RecipientStepsKept() ? arrangedFrames(document) : std::vector<TDrawRect*>{};
    const std::optional<QByteArray> key =
        RecipientStepsKept() ? recipientStepKey(document, step, frames) : std::nullopt;
    if (key) {
        const std::optional<TKeptStep> found = keptSteps().Find(*key);
        if (found) {
            CountRecipientStepTaken();
            for (const auto& [index, rect] : found->Designed)
                m_designed.push_back({frames[index], rect});
            for (const auto& [index, rect] : found->Places)
                if (frames[index]->GetDesignRect() != rect)
                    frames[index]->SetDesignRect(rect);
            for (const size_t index : found->Moved)
                AppendFrames(moved, {frames[index]});
            m_titleBeforeRounds = found->TitleBeforeRounds;
            m_roundsTaken = found->RoundsTaken;
            m_roundsMovedAddressee = found->RoundsMovedAddressee;
            return;
        }
    }
    const size_t start = m_designed.size();
    std::vector<TDrawRect*> stepMoved;
    run(stepMoved);
    AppendFrames(moved, stepMoved);
    if (!key)
        return;
    TKeptStep made;
    for (size_t i = start; i < m_designed.size(); ++i) {
        const std::optional<size_t> index = frameIndex(frames, m_designed[i].first);
        if (!index)
            return;
        made.Designed.push_back({*index, m_designed[i].second});
        if (std::none_of(made.Places.begin(), made.Places.end(),
                         [&](const auto& place) { return place.first == *index; }))
            made.Places.push_back({*index, m_designed[i].first->GetDesignRect()});
    }
    for (TDrawRect* frame : stepMoved) {
        const std::optional<size_t> index = frameIndex(frames, frame);
        if (!index)
            return;
        made.Moved.push_back(*index);
    }
    made.TitleBeforeRounds = m_titleBeforeRounds;
    made.RoundsTaken = m_roundsTaken;
    made.RoundsMovedAddressee = m_roundsMovedAddressee;
    keptSteps().Keep(*key, std::move(made));
}

void ForgetArrangedFaces()
{
    keptFaces().Clear();
    keptSteps().Clear();
}
