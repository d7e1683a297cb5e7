// The sender bands kept by what their arrangement reads, so that a print searches each once and replays it.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "platform/Printers.h"

#include <QDataStream>
#include <QHash>

#include <algorithm>
#include <deque>
#include <mutex>

bool TPrintArrangement::replaySenderBand(TLayoutDocument& document, const QByteArray& key,
                                         std::vector<TDrawRect*>& moved)
{
    const std::optional<TSenderBandPlaces> places = FindSenderBand(key);
    if (!places)
        return false;
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    for (const auto& [index, rect] : places->Rects) {
        TDrawRect* frame = set[index];
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    }
    if (places->Ratios) {
        TNameRect* name =
            document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
        m_ratios.push_back({name, {name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()}});
        name->SetCompanyRatio((*places->Ratios)[0]);
        name->SetDepartmentRatio((*places->Ratios)[1]);
        name->SetTitleRatio((*places->Ratios)[2]);
        AppendFrames(moved, {name});
    }
    return true;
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
        places.Ratios =
            std::array<double, 3>{name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()};
    KeepSenderBand(key, std::move(places));
}

namespace {

// A print has one sender or a few; a book that names many gets its bands searched again past this many.
constexpr size_t KeptBands = 64;

void writeRect(QDataStream& out, const TRect& r)
{
    out << r.left << r.top << r.right << r.bottom;
}

// A sender frame whole: its place, its design as the layout stores it, and the merged content it draws.
void writeSenderFrame(QDataStream& out, TLayoutDocument& document, TMetaRect& frame)
{
    out << frame.GetKind() << frame.Visible() << document.StackingIndex(&frame);
    writeRect(out, frame.GetDesignRect());
    QByteArray design;
    TFrameWriter writer(design);
    frame.SaveToStream(writer);
    out << design << frame.BaseHeight() << frame.ScaledHeight() << frame.ClipSide() << frame.ClipPos();
    if (const auto* postal = dynamic_cast<const TPosRect*>(&frame)) {
        out << postal->Text() << postal->Sender() << postal->InBlock();
    } else if (const auto* address = dynamic_cast<const TAddressRect*>(&frame)) {
        for (int i = 0; i < 3; ++i)
            out << address->GetLine(i);
        out << address->VerticalDigits() << address->Sender() << address->Level() << address->InBlock();
    } else if (const auto* corp = dynamic_cast<const TCorpRect*>(&frame)) {
        out << corp->Text() << corp->Honorific() << corp->CorpBreak() << corp->Sender() << corp->Level()
            << corp->InBlock();
    } else if (const auto* contact = dynamic_cast<const TAdditionRect*>(&frame)) {
        out << contact->Text() << contact->Heading() << contact->FollowingHeading()
            << contact->FollowingText() << contact->ItemKind() << contact->Level();
    } else if (const auto* name = dynamic_cast<const TNameRect*>(&frame)) {
        out << name->NameKind() << name->Name() << name->Honorific() << name->Note() << name->GetJointCount();
        for (int i = 0; i < name->GetJointCount(); ++i)
            out << name->GetJointName(i) << name->GetJointHonorific(i) << name->GetJointNote(i);
        out << name->NameAlign() << name->IgnoreName() << name->Company();
        for (int i = 0; i < 3; ++i)
            out << name->GetCorpLine(i);
        out << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio() << name->WidenSpacing()
            << name->CorpBreak() << name->HonorificPrinted() << name->Sender() << name->Level()
            << name->InBlock();
    }
}

struct TKeptBands
{
    std::mutex Lock;
    QHash<QByteArray, TSenderBandPlaces> Places;
    std::deque<QByteArray> Order; // oldest first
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
    std::vector<TMetaRect*> frames{d.SenderPostal, d.SenderName};
    frames.insert(frames.end(), d.SenderCorp.begin(), d.SenderCorp.end());
    frames.insert(frames.end(), d.SenderAddress.begin(), d.SenderAddress.end());
    frames.insert(frames.end(), d.Contacts.begin(), d.Contacts.end());
    return frames;
}

QByteArray SenderBandKey(TLayoutDocument& document)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << document.DetailedSet << document.LabelMode << document.DesignSize << CurrentPrinterDpi();
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    for (TMetaRect* frame : sender)
        writeSenderFrame(out, document, *frame);
    for (TDrawRect* other : document.Stacking) {
        if (std::find(sender.begin(), sender.end(), other) != sender.end())
            continue;
        out << other->GetKind() << other->Visible();
        writeRect(out, other->GetDesignRect());
        if (!other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        if (auto* text = dynamic_cast<TMetaRect*>(other))
            out << (SmallestEmMm(*text) < 0);
        else if (const auto* barcode = dynamic_cast<const TBarcodeRect*>(other))
            writeRect(out, barcode->ClearRect());
    }
    // Shown or not, the barcode's designed place bounds the band under the stamp.
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    out << (barcode != nullptr);
    if (barcode) {
        out << barcode->Visible() << barcode->SizeIndex();
        writeRect(out, barcode->GetDesignRect());
    }
    return key;
}

std::optional<TSenderBandPlaces> FindSenderBand(const QByteArray& key)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    const auto it = kept.Places.constFind(key);
    if (it == kept.Places.constEnd()) {
        ++kept.Counts.Searched;
        return std::nullopt;
    }
    ++kept.Counts.Found;
    return *it;
}

void KeepSenderBand(const QByteArray& key, TSenderBandPlaces places)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    if (kept.Places.contains(key))
        return;
    kept.Places.insert(key, std::move(places));
    kept.Order.push_back(key);
    while (kept.Order.size() > KeptBands) {
        kept.Places.remove(kept.Order.front());
        kept.Order.pop_front();
    }
}

void ForgetSenderBands()
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    kept.Places.clear();
    kept.Order.clear();
    kept.Counts = {};
}

TSenderBandCounts SenderBandCounts()
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    return kept.Counts;
}
