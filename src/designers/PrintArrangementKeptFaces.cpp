// Arranged faces kept by what their arrangement reads: a print finds each face as the weighing left it.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/KeyStream.h"
#include "layoutobjects/NameRect.h"
#include "platform/Printers.h"

#include <QCryptographicHash>

#include <algorithm>
#include <mutex>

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

struct TKeptFaces
{
    std::mutex Lock;
    TKeptByKey<TKeptFace> Faces{KeptFaceCount};
};

TKeptFaces& keptFaces()
{
    static TKeptFaces kept;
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
    std::optional<TKeptFace> face;
    {
        TKeptFaces& kept = keptFaces();
        const std::lock_guard lock(kept.Lock);
        face = kept.Faces.Find(key);
    }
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
    TKeptFaces& kept = keptFaces();
    const std::lock_guard lock(kept.Lock);
    kept.Faces.Keep(key, std::move(face));
}

void ForgetArrangedFaces()
{
    TKeptFaces& kept = keptFaces();
    const std::lock_guard lock(kept.Lock);
    kept.Faces.Clear();
}
