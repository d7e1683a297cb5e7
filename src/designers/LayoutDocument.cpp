// The address-side document: fixed sets, paper set-up, ".gpl" files, preview picture and printing.
#include "designers/LayoutDocument.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "designers/DesignerShared.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "layoutobjects/FrameClasses.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/ImageFiles.h"
#include "layoutobjects/ImageUtils.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <map>

using namespace LayoutSettingsField;

// The order of the names is the kind number that also indexes m_free. readBody looks up the class
// to create through it, so reordering the table would turn stored texts into figures. The index is
// not checked: kind must be 0 to 3.
QString FreeFrameClassName(int kind)
{
    static const char* const names[] = {"TIllustRect", "TWordRect", "TFigureRect", "TQRCodeRect"};
    return QString::fromLatin1(names[kind]);
}

// Joins the word and the number without a space: kind 1 with number 3 gives "文章3". Here too kind
// must be 0 to 3.
QString FreeFrameName(int kind, int number)
{
    static const char* const words[] = {"イラスト", "文章", "図形", "QRコード"};
    return QString::fromUtf8(words[kind]) + QString::number(number);
}

// The set owns the frame. The returned pointer stays valid while the vector grows, because growing
// moves the unique_ptr and not the frame it points to.
template <class T> T* TLayoutDocument::makeFrame(std::vector<std::unique_ptr<TDrawRect>>& set)
{
    auto frame = std::make_unique<T>();
    T* raw = frame.get();
    set.push_back(std::move(frame));
    return raw;
}

// The order of creation is a contract. Files store the fixed frames by position, NewLayout hands
// out the paper's preset rectangles by the same index, and the sender parts start at index 4
// (simple) and 9 (detailed: 1 postal + 3 address + 3 corp + 1 name + 1 barcode), as in
// TFixedSetData. A frame inserted in between would shift all three.
TLayoutDocument::TLayoutDocument(TLayoutContext context, quint8 labelMode)
    : Context(std::move(context)), LabelMode(labelMode)
{
    if (LabelMode) {
        buildLabelSets();
        ClearLayout();
        return;
    }
    auto& s = m_simple;
    m_s.Postal = makeFrame<TPosRect>(s);
    m_s.Address = makeFrame<TAddressRect>(s);
    m_s.Name = makeFrame<TNameRect>(s);
    m_s.Barcode = makeFrame<TBarcodeRect>(s);
    m_s.SenderPostal = makeFrame<TPosRect>(s);
    m_s.SenderAddress = makeFrame<TAddressRect>(s);
    m_s.SenderName = makeFrame<TNameRect>(s);
    for (auto& contact : m_s.Contacts)
        contact = makeFrame<TAdditionRect>(s);

    auto& d = m_detailed;
    m_d.Postal = makeFrame<TPosRect>(d);
    for (auto& line : m_d.Address)
        line = makeFrame<TAddressRect>(d);
    for (auto& corp : m_d.Corp)
        corp = makeFrame<TCorpRect>(d);
    m_d.Name = makeFrame<TNameRect>(d);
    m_d.Barcode = makeFrame<TBarcodeRect>(d);
    m_d.SenderPostal = makeFrame<TPosRect>(d);
    for (auto& line : m_d.SenderAddress)
        line = makeFrame<TAddressRect>(d);
    for (auto& corp : m_d.SenderCorp)
        corp = makeFrame<TCorpRect>(d);
    m_d.SenderName = makeFrame<TNameRect>(d);
    // The detailed contacts get the item kinds 19, 20, 21 and 22 in order.
    for (int i = 0; i < 4; ++i) {
        m_d.Contacts[size_t(i)] = makeFrame<TAdditionRect>(d);
        m_d.Contacts[size_t(i)]->SetItemKind(quint8(19 + i));
    }

    // The sender flag decides later which level setting a frame takes in applySettingsToFrames, so
    // it is set once here for both sets.
    for (TPosRect* f : {m_s.SenderPostal, m_d.SenderPostal})
        f->SetSender(true);
    for (TAddressRect* f :
         {m_s.SenderAddress, m_d.SenderAddress[0], m_d.SenderAddress[1], m_d.SenderAddress[2]})
        f->SetSender(true);
    for (TNameRect* f : {m_s.SenderName, m_d.SenderName})
        f->SetSender(true);
    for (TCorpRect* f : m_d.SenderCorp)
        f->SetSender(true);
    // Each address line is given the whole group it belongs to, itself included. Recipient and
    // sender lines form separate groups.
    for (const auto& lines : {m_d.Address, m_d.SenderAddress})
        for (TAddressRect* f : lines)
            f->SetLineGroup({lines.begin(), lines.end()});
    // The simple set is the one in use until SetIndividualLayout chooses another. m_current
    // borrows the frames, the set keeps owning them.
    for (const auto& f : m_simple)
        m_current.push_back(f.get());
    ClearLayout();
}

// Ownership goes to the list of the kind, and the result is a borrowed pointer. The frame is not
// put into Stacking, so it is neither drawn nor printed until the caller does that.
TDrawRect* TLayoutDocument::AddFreeFrame(int kind, std::unique_ptr<TDrawRect> frame)
{
    m_free[size_t(kind)].push_back(std::move(frame));
    return m_free[size_t(kind)].back().get();
}

TDrawRect* TLayoutDocument::InsertFreeFrame(int kind, int index, std::unique_ptr<TDrawRect> frame)
{
    return InsertOwnedFrame(m_free[size_t(kind)], index, std::move(frame));
}

// Ownership goes back to the caller. Stacking holds plain pointers and is not updated here, so the
// frame has to be taken out of it separately before it is destroyed.
std::unique_ptr<TDrawRect> TLayoutDocument::TakeFreeFrame(int kind, int index)
{
    return TakeOwnedFrame(m_free[size_t(kind)], index);
}

// The index counts within the list of the frame's own kind, so two frames of different kinds can
// both give 0. Fixed frames give -1.
int TLayoutDocument::FreeIndex(const TDrawRect* frame) const
{
    for (const auto& list : m_free)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == frame)
                return int(i);
    return -1;
}

// Index 0 is the front of the stack, since PrintFrames walks from the back. Inserting there puts
// the frame above the others. Nothing checks for a frame that is already stacked, so callers
// remove it first when it may be.
void TLayoutDocument::InsertIntoStacking(TDrawRect* frame, bool onlyWhenVisible)
{
    if (onlyWhenVisible && !frame->Visible())
        return;
    Stacking.insert(Stacking.begin(), frame);
}

void TLayoutDocument::RemoveFromStacking(TDrawRect* frame)
{
    std::erase(Stacking, frame);
}

// The frame remembers its last index as a hint, which counts only if that place still holds the
// frame. After an insertion at the front a frame with hint 3 stands at 4: the check at 3 fails,
// the search finds 4 and stores it. Code that changes Stacking therefore need not update hints.
int TLayoutDocument::StackingIndex(const TDrawRect* frame) const
{
    if (!frame)
        return -1;
    const int hint = frame->StackingHint();
    if (hint >= 0 && size_t(hint) < Stacking.size() && Stacking[size_t(hint)] == frame)
        return hint;
    const auto it = std::find(Stacking.begin(), Stacking.end(), frame);
    if (it == Stacking.end())
        return -1;
    frame->SetStackingHint(int(it - Stacking.begin()));
    return frame->StackingHint();
}

// The empty file name marks a layout that has not been saved yet. The zoom is passed on to the
// fixed frames of both sets, not just the set in use.
void TLayoutDocument::openAsNew()
{
    DocumentOpen = true;
    Modified = true;
    FileName.clear();
    Zoom = 1.0;
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            frame->SetZoom(Zoom);
}

// Each text frame gets the default level, font and direction before its font height is worked out,
// because the height is to follow from all three. The font colour is handed back in and so
// survives the reset.
void TLayoutDocument::resetTextFrames(bool horizontal)
{
    TFontSpec font;
    SetFontAttributes(&font, ShiftJisCharset, QStringLiteral("ＭＳ 明朝"), 12, 0);
    forEachTextFrame([&](TMetaRect& frame) {
        if (auto* f = dynamic_cast<TAddressRect*>(&frame))
            f->SetLevel(DefaultSizeLevel);
        else if (auto* f = dynamic_cast<TNameRect*>(&frame))
            f->SetLevel(DefaultSizeLevel);
        else if (auto* f = dynamic_cast<TCorpRect*>(&frame))
            f->SetLevel(DefaultSizeLevel);
        else if (auto* f = dynamic_cast<TAdditionRect*>(&frame))
            f->SetLevel(DefaultSizeLevel);
        frame.SetFont(font, frame.FontColor());
        frame.SetHorizontal(horizontal);
        frame.UpdateFontHeight();
    });
}

// Visits both sets, so the set not in use is already up to date when the user switches to it. The
// method is const, yet the action may change the frames: constness does not pass through the
// owning pointers.
void TLayoutDocument::forEachTextFrame(const std::function<void(TMetaRect&)>& action) const
{
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            if (auto* text = dynamic_cast<TMetaRect*>(frame.get()))
                action(*text);
}

void TLayoutDocument::ClearLayout()
{
    // Selection and Stacking hold plain pointers into the lists of free frames, so they are
    // emptied before those lists destroy their frames further down.
    Selection.clear();
    FocusIndex = -1;
    Stacking.clear();
    Zoom = 0;
    // This also shows the detailed barcode, which the barcode loop below hides again. That loop
    // has to stay after this one.
    for (const auto& frame : m_detailed)
        frame->SetVisible(true);
    // The pointers can be null here, as for the barcodes below, so each is checked before use.
    for (TAdditionRect* contact : m_s.Contacts)
        if (contact)
            contact->SetVisible(false);
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            if (auto* contact = dynamic_cast<TAdditionRect*>(frame.get())) {
                contact->SetHeading(QString());
                contact->SetText(QString());
                contact->SetFollowing(QString(), QString());
            }
    for (TBarcodeRect* barcode : {m_s.Barcode, m_d.Barcode}) {
        if (!barcode)
            continue;
        barcode->ClearImage();
        barcode->SetVisible(false);
    }
    Settings.Clear();
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            if (auto* address = dynamic_cast<TAddressRect*>(frame.get()))
                address->SetVerticalDigits(false);
    for (auto& list : m_free)
        list.clear();
    // Past actions refer to frames by index, and the free frames they meant are gone by now.
    Undo.Clear();
    if (LabelMode)
        labelClearLayout();
}

// Paper set-up.

void TLayoutDocument::takePicture()
{
    // The old picture goes first, so a paper without a picture, or a label, does not keep the one
    // of the paper before.
    Background = QImage();
    if (!Paper.Picture.isEmpty() && !LabelMode) {
        // A picture that cannot be read leaves the paper without one.
        Background = LoadPictureFile(FormatPictureFolder() + ToWide(Paper.Picture));
        if (!Background.isNull())
            Background = Background.convertToFormat(QImage::Format_RGB888);
    }
    // Set for labels as well. It must be current before SetPrintArea runs, which falls back to it
    // when there is no usable printer.
    DesignSize = QSize(TenthMmToDesign(Paper.Width), TenthMmToDesign(Paper.Height));
}

// On failure Paper and Sheet stay as they were; LoadFromFile counts on that to show a layout whose
// paper is gone. A missing format file is reported here, a bad index just gives false.
bool TLayoutDocument::LoadPaperFormat()
{
    if (LabelMode)
        return labelLoadPaper(false);
    TStandardFormats formats;
    if (LoadLayoutFormats(LayoutFormatPath(), formats) != FormatFileState::Read) {
        MessageBoxPos(nullptr, PaperFileMissingMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
        return false;
    }
    // An index past the records is a paper that no longer exists.
    if (PaperIndex < 0 || size_t(PaperIndex) >= formats.Formats.size())
        return false;
    // The sheet is looked up from the new paper, and the design size and print area follow from
    // both, hence the order of these steps.
    Paper = formats.Formats[size_t(PaperIndex)];
    Sheet = formats.SheetOf(Paper);
    takePicture();
    SetPrintArea();
    PaperLongSide = qMax(Paper.Width, Paper.Height);
    return true;
}

bool TLayoutDocument::LoadCustomPaperFormat()
{
    if (LabelMode)
        return labelLoadPaper(true);
    TCustomFormats custom;
    if (LoadCustomFormats(CustomFormatPath(), custom) != FormatFileState::Read)
        return false;
    const TCustomPaperFormat* found = nullptr;
    // Custom papers are addressed by negative indexes: PaperIndex -7 looks for the record with Id
    // 7. Widening to 64 bits first keeps the absolute value of the smallest 32-bit number from
    // overflowing. Records of other kinds are passed over even when their Id matches.
    for (const TCustomPaperFormat& f : custom.Formats)
        if (f.Id == qAbs(qint64(PaperIndex)) &&
            (f.Format.Kind == PaperPostcard || f.Format.Kind == PaperEnvelope)) {
            found = &f;
            break;
        }
    if (!found)
        return false;
    Paper = found->Format;
    // The sheet of a custom postcard counts in the standard sheets.
    TStandardFormats standard;
    LoadLayoutFormats(LayoutFormatPath(), standard);
    Sheet = standard.SheetOf(Paper);
    takePicture();
    SetPrintArea();
    PaperLongSide = qMax(Paper.Width, Paper.Height);
    return true;
}

void TLayoutDocument::SetPrintArea(bool fromFirstPiece)
{
    if (LabelMode)
        return labelSetPrintArea(fromFirstPiece);
    TPrinterInfo* printer = Context.Printer;
    // Without a printer, or with a scale of 0 that could not be divided by, the whole paper counts
    // as printable.
    if (!printer || printer->ScaleX == 0 || printer->ScaleY == 0) {
        PrintArea = TRect{0, 0, DesignSize.width(), DesignSize.height()};
        return;
    }
    qint32 width = 0, height = 0;
    qint16 orientation = 0;
    if (Paper.Kind == PaperPostcard) {
        // A postcard with a sheet index other than 0 is printed on its sheet, so the printer is
        // set to the sheet's size and not to the card's.
        width = Paper.SheetIndex != 0 ? Sheet.Width : Paper.Width;
        height = Paper.SheetIndex != 0 ? Sheet.Height : Paper.Height;
        orientation = 1;
    } else if (Paper.Kind == PaperEnvelope) {
        // An envelope with direction 2 or more lies on its side: a record 1200 wide and 2350 high
        // is requested as 2350 by 1200 with orientation 2.
        const bool lying = Paper.Direction >= 2;
        width = lying ? Paper.Height : Paper.Width;
        height = lying ? Paper.Width : Paper.Height;
        orientation = lying ? 2 : 1;
    }
    // The paper has to be set before the printer's measures are read, since the margins and page
    // size used below are those for that paper. A paper of neither kind passes zeros.
    SetPrinterPaper(0, orientation, width, height);
    printer->TakeCurrentPrinter();
    // Device pixels become design units by dividing by the scale. With OffsetX 60, PhysicalWidth
    // 1200, RightMargin 60 and ScaleX 2, left is 30 and the width (1200 - 60 - 60) / 2 = 540, so
    // the right edge is 570.
    const qint32 left = qint32(RoundHalfAway(printer->OffsetX / printer->ScaleX));
    const qint32 top = qint32(RoundHalfAway(printer->OffsetY / printer->ScaleY));
    const int pageWidth = printer->PhysicalWidth - printer->RightMargin - printer->OffsetX;
    const int pageHeight = printer->PhysicalHeight - printer->BottomMargin - printer->OffsetY;
    PrintArea = TRect{left, top, left + qint32(RoundHalfAway(pageWidth / printer->ScaleX)),
                      top + qint32(RoundHalfAway(pageHeight / printer->ScaleY))};
}

int TLayoutDocument::BarcodeRoom() const
{
    if (LabelMode)
        return LabelBarcodeLength(Paper, PaperIndex < 0);
    // The barcode runs along the writing direction: across the width for horizontal papers
    // (direction not 0), down the height for vertical ones. NewLayout turns the barcodes by the
    // same test.
    return Paper.Direction != 0 ? Paper.Width : Paper.Height;
}

// Derives both barcode limits from the current paper. stackBarcode and LoadFromFile rely on them,
// so this has to run again after each change of paper.
void TLayoutDocument::FitPaperBarcode()
{
    int size = 0;
    BarcodeImpossible = !FitBarcodeSize(BarcodeRoom(), &size);
    MaxBarcodeSize = size;
}

// Builds a layout from the Paper record already chosen. Frames are appended to Stacking without a
// check, so it must be empty on entry, as ClearLayout leaves it; otherwise frames would stand in
// it twice.
bool TLayoutDocument::NewLayout()
{
    if (LabelMode)
        return labelNewLayout();
    takePicture();
    PaperLongSide = qMax(Paper.Width, Paper.Height);
    SetPrintArea();
    for (TNameRect* name : {m_s.Name, m_s.SenderName}) {
        name->SetCompanyRatio(CompanyLineRatio(3));
        name->SetDepartmentRatio(CompanyLineRatio(4));
        name->SetTitleRatio(CompanyLineRatio(5));
    }
    const bool horizontal = Paper.Direction != 0;
    resetTextFrames(horizontal);
    m_s.Barcode->SetHorizontal(horizontal);
    m_d.Barcode->SetHorizontal(horizontal);
    // Display mode 0 shows both sides, 1 the recipient alone and 2 the sender alone. Appending
    // keeps the order as written, so the first frame named is the foremost, the reverse of
    // InsertIntoStacking.
    if (SenderDisplayMode == 0 || SenderDisplayMode == 1)
        for (TDrawRect* f : std::initializer_list<TDrawRect*>{m_s.Postal, m_s.Address, m_s.Name})
            Stacking.push_back(f);
    if (SenderDisplayMode == 0 || SenderDisplayMode == 2)
        for (TDrawRect* f :
             std::initializer_list<TDrawRect*>{m_s.SenderPostal, m_s.SenderAddress, m_s.SenderName})
            Stacking.push_back(f);
    // The smaller count wins, so a paper listing more rectangles than there are frames cannot
    // write past the set. Frames beyond the paper's count keep the rectangle they had.
    for (int i = 0; i < qMin(Paper.Count1, qint32(SimpleCount)); ++i) {
        const TPresetRect& r = Paper.Rects1[size_t(i)];
        m_simple[size_t(i)]->SetDesignRect(TRect{r.Left, r.Top, r.Right, r.Bottom});
    }
    for (int i = 0; i < qMin(Paper.Count2, qint32(DetailedCount)); ++i) {
        const TPresetRect& r = Paper.Rects2[size_t(i)];
        m_detailed[size_t(i)]->SetDesignRect(TRect{r.Left, r.Top, r.Right, r.Bottom});
    }
    Settings.SetDefaults(!Paper.Picture.isEmpty());
    // Sender frames start at index 4, so a paper with fewer than 5 simple rectangles places none
    // of them. Such a paper is filled by FillSimpleFrames instead of from the record and sender
    // data.
    if (Paper.Count1 < 5)
        FillSimpleFrames();
    else {
        ShowRecordData(-1);
        ShowSenderData();
    }
    openAsNew();
    return true;
}

// Makes the chosen set the current one and returns its barcode, which is null when the set has
// none. Free frames keep their place in the stack.
TBarcodeRect* TLayoutDocument::takeFrameSet(bool detailed, bool fromNewOrFile)
{
    DetailedSet = detailed;
    // The old set leaves the stack while m_current still lists it. For a new or loaded layout the
    // stack is left alone, because the caller fills it itself.
    if (!fromNewOrFile && DocumentOpen)
        for (TDrawRect* frame : m_current)
            RemoveFromStacking(frame);
    m_current.clear();
    for (const auto& frame : detailed ? m_detailed : m_simple)
        m_current.push_back(frame.get());
    TBarcodeRect* chosen = detailed ? m_d.Barcode : m_s.Barcode;
    if (chosen) {
        // Size and visibility of the barcode are one choice for the document, so they are carried
        // over from the set being left.
        const TBarcodeRect* other = detailed ? m_s.Barcode : m_d.Barcode;
        chosen->SetSizeIndex(other->SizeIndex());
        chosen->SetVisible(other->Visible());
    }
    return chosen;
}

void TLayoutDocument::turnCurrentSet()
{
    const bool horizontal = horizontalWriting();
    for (TDrawRect* frame : m_current) {
        if (auto* barcode = dynamic_cast<TBarcodeRect*>(frame)) {
            barcode->SetHorizontal(horizontal);
            // Setting the rectangle to its own value runs the setter once more now that the
            // direction has changed.
            barcode->SetDesignRect(barcode->GetDesignRect());
        } else if (auto* text = dynamic_cast<TMetaRect*>(frame)) {
            text->SetHorizontal(horizontal);
            text->UpdateFontHeight();
        }
    }
}

// Each insertion goes to the front, so the frame named last ends up foremost: Name at index 0,
// Postal behind the others. In the detailed set hidden frames are left out, while the three simple
// frames are stacked in any case.
void TLayoutDocument::stackRecipientFrames(bool detailed)
{
    if (detailed)
        for (TDrawRect* f :
             std::initializer_list<TDrawRect*>{m_d.Postal, m_d.Address[0], m_d.Address[1], m_d.Address[2],
                                               m_d.Corp[0], m_d.Corp[1], m_d.Corp[2], m_d.Name})
            InsertIntoStacking(f, true);
    else
        for (TDrawRect* f : std::initializer_list<TDrawRect*>{m_s.Postal, m_s.Address, m_s.Name})
            InsertIntoStacking(f, false);
}

// The paper's limits are applied before stacking, because a barcode hidden by them must not be
// inserted. With MaxBarcodeSize 1 a barcode of size index 3 is reduced to 1.
void TLayoutDocument::stackBarcode(TBarcodeRect* barcode)
{
    if (BarcodeImpossible && barcode->Visible()) {
        barcode->ClearImage();
        barcode->SetVisible(false);
    }
    if (barcode->Visible() && MaxBarcodeSize < barcode->SizeIndex())
        barcode->SetSizeIndex(MaxBarcodeSize);
    InsertIntoStacking(barcode, true);
}

void TLayoutDocument::SetIndividualLayout(bool detailed, bool fromNewOrFile)
{
    if (LabelMode)
        return labelSetIndividualLayout(detailed, fromNewOrFile);
    TBarcodeRect* chosen = takeFrameSet(detailed, fromNewOrFile);
    // For a new or loaded layout choosing the set is enough: NewLayout and readBody fill the stack
    // themselves, and stacking here as well would enter the frames twice.
    if (fromNewOrFile || !DocumentOpen)
        return;

    turnCurrentSet();
    auto place = [this](std::initializer_list<TDrawRect*> frames, bool onlyWhenVisible) {
        for (TDrawRect* f : frames)
            InsertIntoStacking(f, onlyWhenVisible);
    };
    // The barcode belongs to the recipient's side, so display mode 2 leaves it out together with
    // the address. The sender frames are inserted later and so lie in front of the recipient's.
    if (SenderDisplayMode == 0 || SenderDisplayMode == 1) {
        stackRecipientFrames(detailed);
        stackBarcode(chosen);
    }
    if (SenderDisplayMode == 0 || SenderDisplayMode == 2) {
        if (detailed)
            place({m_d.SenderPostal, m_d.SenderAddress[0], m_d.SenderAddress[1], m_d.SenderAddress[2],
                   m_d.SenderCorp[0], m_d.SenderCorp[1], m_d.SenderCorp[2], m_d.SenderName, m_d.Contacts[0],
                   m_d.Contacts[1], m_d.Contacts[2], m_d.Contacts[3]},
                  true);
        else {
            place({m_s.SenderPostal, m_s.SenderAddress, m_s.SenderName}, false);
            place({m_s.Contacts[0], m_s.Contacts[1]}, true);
        }
    }
}

// Files.

bool TLayoutDocument::readBody(TFrameReader& reader)
{
    // Stacking indexes as read, put in order once every frame is known.
    std::map<qint32, TDrawRect*> placed;
    qint64 entries = 0;
    // An entry is the stacking index followed by the frame's own data. A negative index means the
    // frame is not stacked. A repeated index is rejected, as the map could keep just one of the
    // two frames.
    auto readEntry = [&](TDrawRect* frame) {
        const qint32 index = reader.ReadInt32();
        ++entries;
        frame->LoadFromStream(reader);
        if (index >= 0 && !placed.emplace(index, frame).second)
            throw EFrameStreamError("stacking index used twice");
        return index;
    };
    // Both sets are in the file whichever is in use, in the order the constructor created them.
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            readEntry(frame.get());

    const QByteArray& header = m_header;
    // The counts start at byte 8 of the header: 4 bytes of paper index, 1 of mode, 1 for the
    // detailed set and 2 of padding, as EncodeLayoutFile writes them.
    TFrameReader counts(header, 8);
    std::array<qint32, FreeKindCount> count{};
    for (qint32& n : count) {
        n = counts.ReadInt32();
        // Every entry takes at least its index.
        if (n < 0 || n > reader.Remaining() / 4)
            throw EFrameStreamError("frame count past the end");
    }
    for (int kind = 0; kind < FreeKindCount; ++kind) {
        if (count[size_t(kind)] == 0)
            continue;
        const TFrameClassInfo* info = FindFrameClass(FreeFrameClassName(kind));
        if (!info)
            throw EFrameStreamError("frame class not available");
        for (qint32 i = 0; i < count[size_t(kind)]; ++i) {
            std::unique_ptr<TDrawRect> frame = info->create();
            // A free frame outside the stack is read, to move the reader on to the next entry, and
            // then dropped.
            if (readEntry(frame.get()) >= 0)
                m_free[size_t(kind)].push_back(std::move(frame));
        }
    }
    // Can be checked only now, when the number of entries is known: with 30 entries the highest
    // valid index is 29.
    for (const auto& [index, frame] : placed)
        if (index >= entries)
            throw EFrameStreamError("stacking index past the entries");
    // Gaps close up: the frames keep their order.
    Stacking.clear();
    // The map runs in ascending order, so frames read with the indexes 0, 2 and 5 end up at 0, 1
    // and 2.
    for (const auto& [index, frame] : placed)
        Stacking.push_back(frame);
    return true;
}

void TLayoutDocument::applySettingsToFrames()
{
    if (LabelMode)
        return labelApplySettings();
    const int nameLevel = Settings.Int(NameLevel), addressLevel = Settings.Int(AddressLevel);
    const int senderName = Settings.Int(SenderNameLevel), senderAddress = Settings.Int(SenderAddressLevel);
    const int senderAddition = Settings.Int(SenderAdditionLevel);
    // The levels kept in the settings replace what the frames hold. Corp frames share the level of
    // the name on their side, and addition frames take the sender's addition level whatever their
    // flag.
    forEachTextFrame([&](TMetaRect& frame) {
        if (auto* f = dynamic_cast<TAddressRect*>(&frame)) {
            f->SetLevel(f->Sender() ? senderAddress : addressLevel);
            f->SetVerticalDigits(Settings.Byte(VerticalDigits) != 0);
        } else if (auto* f = dynamic_cast<TNameRect*>(&frame))
            f->SetLevel(f->Sender() ? senderName : nameLevel);
        else if (auto* f = dynamic_cast<TCorpRect*>(&frame))
            f->SetLevel(f->Sender() ? senderName : nameLevel);
        else if (auto* f = dynamic_cast<TAdditionRect*>(&frame))
            f->SetLevel(senderAddition);
    });
    for (TNameRect* name : {m_s.Name, m_s.SenderName}) {
        name->SetCompanyRatio(CompanyLineRatio(Settings.Int(CompanyRatio)));
        name->SetDepartmentRatio(CompanyLineRatio(Settings.Int(DepartmentRatio)));
        name->SetTitleRatio(CompanyLineRatio(Settings.Int(TitleRatio)));
    }
    // A second pass, because the font heights are to be worked out after all levels and the name
    // ratios are in place.
    forEachTextFrame([](TMetaRect& frame) { frame.UpdateFontHeight(); });
}

bool TLayoutDocument::LoadFromFile(const QString& path)
{
    TBusyCursor busy;
    // The check passed along accepts content whose preamble can be read with this document's
    // signature. It runs before the file itself is opened below.
    RecoverSavedFile(path, [this](const QByteArray& bytes) {
        TPrintFilePreamble preamble;
        return ReadPrintFilePreamble(bytes, fileSignature(), LayoutFileHeaderSize, preamble) >= 0;
    });
    QFile file;
    QByteArray bytes;
    if (RegularFile::OpenWhole(path, file))
        bytes = file.readAll();
    TPrintFilePreamble preamble;
    const qsizetype bodyAt = ReadPrintFilePreamble(bytes, fileSignature(), LayoutFileHeaderSize, preamble);
    bool read = bodyAt >= 0;
    if (read) {
        m_header = preamble.Header;
        TFrameReader header(m_header);
        const qint32 paperIndex = header.ReadInt32();
        const quint8 mode = header.ReadByte();
        const quint8 detailed = header.ReadByte();
        // An unknown display mode is read as 0, showing both sides. For labels the same byte is
        // the data source, where anything but 1 or 2 makes the file invalid.
        SenderDisplayMode = mode <= 2 ? mode : 0;
        if (LabelMode) {
            DataSource = mode;
            SenderDisplayMode = 0;
            read = mode >= 1 && mode <= 2 && detailed <= 1;
        }
        // Stored before the loaders run, as they look the paper up by it. The sign chooses between
        // custom (negative) and standard papers.
        PaperIndex = paperIndex;
        PaperFound = paperIndex < 0 ? LoadCustomPaperFormat() : LoadPaperFormat();
        if (!PaperFound) {
            // The layout stays on the paper record it had; the caller asks for a paper.
            takePicture();
            SetPrintArea();
        }
        // Selects the set without stacking anything; the stack comes from the file in readBody.
        // The barcode limits are worked out here for use after the frames are read.
        SetIndividualLayout(detailed == 1, true);
        FitPaperBarcode();
        Settings = preamble.Settings;
        try {
            TFrameReader reader(bytes, bodyAt);
            readBody(reader);
        } catch (const EFrameStreamError&) {
            read = false;
        }
    }
    if (!read) {
        MessageBoxPos(nullptr, InvalidFileMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return false;
    }
    applySettingsToFrames();

    // New texts and figures follow the last ones read.
    const auto& texts = m_free[FreeText];
    if (!texts.empty())
        if (const auto* last = dynamic_cast<const TWordRect*>(texts.back().get()))
            TakeTextPrototype(*Context.Prototypes->Text, *last);
    const auto& figures = m_free[FreeFigure];
    if (!figures.empty())
        if (const auto* last = dynamic_cast<const TFigureRect*>(figures.back().get()))
            TakeFigurePrototype(*Context.Prototypes->Figure, *last);

    // The barcode as saved may not suit the paper found now. It is already in the stack at this
    // point, so hiding it includes taking it out, which stackBarcode does not have to do.
    TBarcodeRect* barcode = DetailedSet ? m_d.Barcode : m_s.Barcode;
    if (barcode && BarcodeImpossible && barcode->Visible()) {
        barcode->ClearImage();
        barcode->SetVisible(false);
        RemoveFromStacking(barcode);
    }
    if (barcode && barcode->Visible() && MaxBarcodeSize < barcode->SizeIndex())
        barcode->SetSizeIndex(MaxBarcodeSize);

    FileName = path;
    DocumentOpen = true;
    Modified = false;
    Zoom = 1.0;
    // Fixed and free frames all receive the zoom before the data is filled in below.
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            frame->SetZoom(Zoom);
    for (const auto& list : m_free)
        for (const auto& frame : list)
            frame->SetZoom(Zoom);
    if (LabelMode)
        labelMerge();
    else if (Paper.Count1 < 5)
        FillSimpleFrames();
    else {
        ShowRecordData(-1);
        ShowSenderData();
    }
    // A missing paper does not fail the load: the layout is complete by now, the message is shown
    // last and the result is still true. PaperFound tells the caller to ask for a paper.
    if (!PaperFound)
        MessageBoxPos(nullptr, LabelMode ? LabelDeletedPaperMessage(LabelMode) : DeletedPaperMessage,
                      ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
    return true;
}

// Writes what readBody and LoadFromFile expect, so the order of fields here and there must change
// together: preamble with header, preview and settings, then the fixed frames of both sets, then
// the free frames by kind.
QByteArray TLayoutDocument::EncodeLayoutFile(const QByteArray& preview) const
{
    TPrintFilePreamble preamble;
    TFrameWriter header(preamble.Header);
    header.WriteInt32(PaperIndex);
    header.WriteByte(LabelMode ? DataSource : SenderDisplayMode);
    header.WriteByte(DetailedSet ? 1 : 0);
    // Two padding bytes bring the counts to offset 8, where readBody starts reading them.
    header.WriteBytes(QByteArray(2, '\0'));
    for (const auto& list : m_free)
        header.WriteInt32(qint32(list.size()));
    header.WriteInt32(0);
    preamble.Preview = preview;
    preamble.Settings = Settings;
    QByteArray bytes = WritePrintFilePreamble(fileSignature(), preamble);
    // The writer continues on the same byte array, so the entries follow directly behind the
    // preamble.
    TFrameWriter body(bytes);
    auto writeEntry = [&](const TDrawRect& frame) {
        // A frame outside the stack gets -1. Fixed frames are restored from such an entry
        // unstacked, free frames are discarded on reading.
        body.WriteInt32(StackingIndex(&frame));
        frame.SaveToStream(body);
    };
    for (const auto* set : {&m_simple, &m_detailed})
        for (const auto& frame : *set)
            writeEntry(*frame);
    for (const auto& list : m_free)
        for (const auto& frame : list)
            writeEntry(*frame);
    return bytes;
}

bool TLayoutDocument::SaveToFile(const QString& path)
{
    TBusyCursor busy;
    // The whole file, with a JPEG preview of quality 90, is encoded in memory before the saving
    // function is called.
    return SaveDocumentFile(path, EncodeLayoutFile(EncodeJpeg(CreateThumbnail(0), 90)), Modified, FileName);
}

QImage TLayoutDocument::CreateThumbnail(int sizeIndex)
{
    double s = 1.0;
    QImage image = BlankThumbnail(sizeIndex, DesignSize, &s);
    // The paper picture is stretched over the whole image first, so that the frames are drawn on
    // top of it. The stretch works on a copy and Background stays as it is.
    if (!Background.isNull()) {
        QImage source = Background;
        StretchBitmap(source, &image, image.width(), image.height(), 2);
    }
    QPainter painter(&image);
    // Illustrations are drawn smoothly here whatever their own setting.
    DrawStackedFrames(painter, Stacking, s, Zoom);
    return image;
}

void TLayoutDocument::PrintFrames(QPainter& painter, QPoint offset)
{
    // Runs from the last index to 0, so the front frame is printed last and covers the others.
    // Each print rectangle is calculated for this offset just before its frame is printed.
    for (auto it = Stacking.rbegin(); it != Stacking.rend(); ++it) {
        (*it)->CalcPrintRect(offset, false);
        (*it)->Print(painter, 0, 0);
    }
}

bool TLayoutDocument::PrintPages(TPrinter& printer, const QString& title, int* pages, QString* error)
{
    TPrintSettings settings;
    // The job covers the records of the address list in the list's order. Without a list no record
    // numbers are passed on.
    if (TAddressListSource* list = Context.AddressList)
        for (int i = 0; i < list->GetRecordCount(); ++i)
            settings.RecNos.push_back(list->GetRecNo(i));
    const TPrintResult result = RunPrintJob(*MakePrintClient(*this), printer, settings, title);
    // The page count is reported for failed jobs too, while the error text is written just on
    // failure. Both pointers may be null.
    if (pages)
        *pages = result.Pages;
    if (!result.Ok && error)
        *error = result.Error;
    return result.Ok;
}
