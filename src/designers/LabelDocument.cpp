// Label-sheet and card documents: their fixed sets, paper set-up, new layout and set switch on the shared
// designer document, the mode's names and the window settings of the mode's section.
#include "designers/LabelDocument.h"

#include "core/AppSub.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "designers/DesignerFileCommands.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "layoutobjects/QRCodeRect.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

using namespace LayoutSettingsField;

// Names by mode.

namespace {

// Only LabelModeCard counts as a card; the helpers that ask this function treat every other value
// as a label, so no mode is refused.
bool IsCard(quint8 mode)
{
    return mode == LabelModeCard;
}

QString ModeWord(quint8 mode)
{
    return IsCard(mode) ? QStringLiteral("名刺") : QStringLiteral("ラベル");
}

} // namespace

QString LabelTitle(quint8 mode)
{
    return ModeWord(mode) + QStringLiteral("印刷");
}

int LabelHelpContext(quint8 mode, bool preview)
{
    if (mode == LabelModeCard)
        return preview ? 103 : 96;
    return preview ? 95 : 88;
}

// An unnamed document shows the "new" caption and no modified mark, even when it has changes. For
// a named one the folder and only the last extension go: "spring.v2.gpa" is shown as "spring.v2".
QString LabelCaption(quint8 mode, const QString& fileName, bool modified)
{
    if (fileName.isEmpty())
        return LabelTitle(mode) + QStringLiteral(" - 新規");
    return LabelTitle(mode) + QStringLiteral(" - ") + QFileInfo(fileName).completeBaseName() +
           (modified ? QStringLiteral(" (更新)") : QString());
}

QString LabelDocumentFolder(quint8 mode)
{
    return IsCard(mode) ? CardFolder : LabelFolder;
}

QString LabelExtension(quint8 mode)
{
    return IsCard(mode) ? QStringLiteral(".gpc") : QStringLiteral(".gpa");
}

QString LabelPrinterFile(quint8 mode)
{
    return DataRootFolder + (IsCard(mode) ? QStringLiteral("Label.pi") : QStringLiteral("Card.pi"));
}

QString LabelSettingsSection(quint8 mode)
{
    return IsCard(mode) ? QStringLiteral("CARD") : QStringLiteral("LABEL");
}

QString LabelDeletedPaperMessage(quint8 mode)
{
    return QStringLiteral("選択された") + (IsCard(mode) ? QStringLiteral("名刺") : QStringLiteral("ラベル")) +
           QStringLiteral("は用紙情報が削除されています  ");
}

QString LabelSaveQuestion(quint8 mode)
{
    return ModeWord(mode) + QStringLiteral("印刷のレイアウトの変更を保存しますか？  ");
}

// The wording depends on what refusing to save costs: a document with a file goes back to its
// saved state, while one without a file is lost altogether.
QString LabelDiscardQuestion(quint8 mode, bool hasFileName)
{
    const QString sure = QStringLiteral("\r\n本当によろしいですか？");
    if (hasFileName)
        return ModeWord(mode) + QStringLiteral("印刷のレイアウトは変更前の状態に戻ります  ") + sure;
    return QStringLiteral("作成した") + ModeWord(mode) + QStringLiteral("印刷のレイアウトは破棄されます  ") +
           sure;
}

// Window settings.

TLabelWindowSettings LoadLabelSettings(const TMemIniFile& ini, quint8 mode)
{
    return LoadDesignerWindowSettings(ini, LabelSettingsSection(mode), LabelDocumentFolder(mode));
}

void InsertRecentFile(QStringList& history, const QString& path)
{
    // Earlier entries of the same path go first, so reopening a file moves it up instead of
    // listing it twice: a, b, c with b opened becomes b, a, c. The match is by exact text, so two
    // spellings of one path are two entries. The trim below then drops the oldest from the end.
    history.removeAll(path);
    history.prepend(path);
    while (history.size() > LabelHistoryCount)
        history.removeLast();
}

void SaveLabelSettings(TMemIniFile& ini, quint8 mode, const TLabelWindowSettings& s)
{
    SaveDesignerWindowSettings(ini, LabelSettingsSection(mode), s);
}

QRect LabelWindowGeometry(const TLabelWindowSettings& s, const QRect& workArea, int captionHeight,
                          const std::function<int(int)>& scale)
{
    return DesignerWindowGeometry(s, workArea, captionHeight, QSize(LabelMinWidth, LabelMinHeight), scale);
}

// Documents.

std::unique_ptr<TLayoutDocument> NewLabelDocument(const TLayoutContext& context, quint8 mode,
                                                  qint32 paperIndex, quint8 dataSource)
{
    auto document = std::make_unique<TLayoutDocument>(context, mode);
    document->PaperIndex = paperIndex;
    // The sign of the index picks the source: negative means a custom format, zero and above a
    // position in the standard formats. PaperIndex must therefore be set before either load. A
    // failed load gives the caller nullptr and the half-built document is freed.
    if (!(paperIndex < 0 ? document->LoadCustomPaperFormat() : document->LoadPaperFormat()))
        return nullptr;
    document->FitPaperBarcode();
    // Anything but 2 becomes 1, so the document holds one of two known sources. It is set before
    // the new layout because labelMerge chooses between record and sender data by it.
    document->DataSource = dataSource == 2 ? 2 : 1;
    // A new document starts on the simple set. The second argument makes labelSetIndividualLayout
    // return before it turns or stacks frames, since the layout has yet to be placed.
    document->SetIndividualLayout(false, true);
    document->NewLayout();
    return document;
}

std::unique_ptr<TLayoutDocument> LoadLabelDocument(const TLayoutContext& context, quint8 mode,
                                                   const QString& path, const TLayoutDocument* shown)
{
    auto document = std::make_unique<TLayoutDocument>(context, mode);
    // The shown document's paper and sheet are put in before the file is read, so the load starts
    // from them. The shown document itself is const and stays as it is when the load fails.
    if (shown) {
        document->Paper = shown->Paper;
        document->Sheet = shown->Sheet;
    }
    if (!document->LoadFromFile(path))
        return nullptr;
    return document;
}

bool ConfirmLabelSave(TLayoutDocument& document, QWidget* owner, const std::function<bool()>& saveAs)
{
    const quint8 mode = document.LabelMode;
    const bool named = !document.FileName.isEmpty();
    // A document with a file name is written back to that file, one without goes through saveAs,
    // and the outcome of either is the callback's result. The callback holds references to this
    // function's locals, so it must not be kept for use after the return.
    return ConfirmDesignerSave(owner, LabelSaveQuestion(mode), LabelDiscardQuestion(mode, named),
                               document.Modified,
                               [&] { return named ? document.SaveToFile(document.FileName) : saveAs(); });
}

std::vector<TLabelFrameEntry> LabelFrameList(const TLayoutDocument& document)
{
    // The first entry stands for no selection and carries a null frame, so users of the list must
    // test the pointer. The other pointers stay owned by the document and are valid only as long
    // as its frames.
    std::vector<TLabelFrameEntry> list = {{QStringLiteral("なし"), nullptr}};
    const QString prefix = document.DataSource == 2 ? QStringLiteral("差出人") : QString();
    // A null frame is never listed, which covers a card's absent barcode. A hidden one is listed
    // only where always is set: the simple set's postal code, address and name.
    auto add = [&](const QString& name, TDrawRect* frame, bool always) {
        if (frame && (always || frame->Visible()))
            list.push_back({name, frame});
    };
    const TSimpleSet& s = document.Simple();
    const TDetailedSet& d = document.Detailed();
    if (document.DetailedSet) {
        const std::pair<QString, TDrawRect*> fixed[] = {
            {QStringLiteral("郵便番号"), d.Postal},
            {QStringLiteral("住所１"), d.Address[0]},
            {QStringLiteral("住所２"), d.Address[1]},
            {QStringLiteral("住所３"), d.Address[2]},
            {QStringLiteral("名前"), d.Name},
            {QStringLiteral("会社"), d.Corp[0]},
            {document.DataSource == 2 ? QStringLiteral("部署１") : QStringLiteral("部署"), d.Corp[1]},
            {QStringLiteral("役職"), d.Corp[2]}};
        for (const auto& [name, frame] : fixed)
            add(prefix + name, frame, false);
    } else {
        add(prefix + QStringLiteral("郵便番号"), s.Postal, true);
        add(prefix + QStringLiteral("住所"), s.Address, true);
        add(prefix + QStringLiteral("名前"), s.Name, true);
    }
    const QString digits = QStringLiteral("１２３４");
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("追加情報") + digits[i], document.Additions(document.DetailedSet)[size_t(i)],
            false);
    if (document.Paper.Kind == PaperLabel)
        add(QStringLiteral("バーコード"), document.DetailedSet ? d.Barcode : s.Barcode, false);
    // Free frames are listed whether or not they are visible, and numbering starts again at 1 for
    // each kind. A hidden frame still uses up its number, so names do not shift when one is
    // hidden.
    for (int kind = 0; kind < FreeKindCount; ++kind) {
        int number = 0;
        for (const auto& frame : document.FreeFrames(kind))
            list.push_back({FreeFrameName(kind, ++number), frame.get()});
    }
    return list;
}

QString LabelDoubleClickAction(quint8 kind)
{
    switch (kind) {
    case KindBarcode:
        return QStringLiteral("actAdditionSet");
    case KindIllust:
        return QStringLiteral("actIllustSet");
    case KindWord:
        return QStringLiteral("actWordSet");
    case KindFigure:
        return QStringLiteral("actFigureSet");
    case KindQRCode:
        return QStringLiteral("actQRCodeSet");
    // Kinds without a case of their own, the text frames among them, open the font action.
    default:
        return QStringLiteral("actFont");
    }
}

// The document's label members.

namespace {

// The set owns the new frame; the returned raw pointer is a typed way to reach it and must not be
// deleted. It stays good when the vector grows, because only the unique_ptr moves.
template <class T> T* Append(std::vector<std::unique_ptr<TDrawRect>>& set)
{
    auto frame = std::make_unique<T>();
    T* raw = frame.get();
    set.push_back(std::move(frame));
    return raw;
}

} // namespace

void TLayoutDocument::buildLabelSets()
{
    // The recipient halves of the address-side sets, then the additional items and the barcode.
    const bool label = LabelMode == LabelModeLabel;
    // The order of these calls is a rule: labelNewLayout gives preset rectangle i to frame i of
    // the set. Here postal code is 0, address 1, name 2, then the additional items. A frame
    // inserted in between would shift every later rectangle.
    m_s.Postal = Append<TPosRect>(m_simple);
    m_s.Address = Append<TAddressRect>(m_simple);
    m_s.Name = Append<TNameRect>(m_simple);
    for (TAdditionRect*& item : m_additions[0])
        item = Append<TAdditionRect>(m_simple);
    // The barcode comes last, so its absence on cards shifts no other frame's index. Card
    // documents keep a null pointer here, which users of the member must test.
    if (label)
        m_s.Barcode = Append<TBarcodeRect>(m_simple);

    m_d.Postal = Append<TPosRect>(m_detailed);
    for (TAddressRect*& line : m_d.Address)
        line = Append<TAddressRect>(m_detailed);
    // This needs a second loop: each line is handed pointers to all the address lines, and during
    // the first loop the later ones do not exist yet.
    for (TAddressRect* line : m_d.Address)
        line->SetLineGroup({m_d.Address.begin(), m_d.Address.end()});
    for (TCorpRect*& corp : m_d.Corp)
        corp = Append<TCorpRect>(m_detailed);
    m_d.Name = Append<TNameRect>(m_detailed);
    for (TAdditionRect*& item : m_additions[1])
        item = Append<TAdditionRect>(m_detailed);
    if (label)
        m_d.Barcode = Append<TBarcodeRect>(m_detailed);
    // The simple set is the current one at the start. m_current only borrows the frames that
    // m_simple owns.
    for (const auto& f : m_simple)
        m_current.push_back(f.get());
}

void TLayoutDocument::labelClearLayout()
{
    // Items of both sets are reset, not just those of the set in use, because a switch of sets
    // copies them across and would bring old text back.
    for (const auto& set : m_additions)
        for (TAdditionRect* item : set) {
            item->SetItemKind(AdditionFixedText);
            item->SetHeading(QString());
            item->SetText(QString());
            item->SetVisible(false);
        }
}

bool TLayoutDocument::labelLoadPaper(bool custom)
{
    const int kind = IsCardMode() ? PaperCard : PaperLabel;
    if (custom) {
        TCustomFormats formats;
        if (LoadCustomFormats(CustomFormatPath(), formats) != FormatFileState::Read)
            return false;
        // Custom formats are looked up by number, not by position: a PaperIndex of -3 looks for
        // number 3. A number not found, or one of the other kind, fails without a message and
        // before Paper, Sheet or Horizontal has been touched.
        const int at = formats.Find(qAbs(qint32(PaperIndex)));
        if (at < 0 || formats.Formats[size_t(at)].Format.Kind != kind)
            return false;
        Paper = formats.Formats[size_t(at)].Format;
        Horizontal = formats.Formats[size_t(at)].Horizontal != 0;
        Sheet = formats.SheetOf(Paper);
    } else {
        TStandardFormats formats;
        if (LoadLayoutFormats(LayoutFormatPath(), formats) != FormatFileState::Read) {
            MessageBoxPos(nullptr, PaperFileMissingMessage, ProductTitle,
                          MsgSeam::MbOk | MsgSeam::MbIconStop);
            return false;
        }
        // A record past the end or of another kind is a paper that no longer exists.
        if (PaperIndex < 0 || size_t(PaperIndex) >= formats.Formats.size() ||
            formats.Formats[size_t(PaperIndex)].Kind != kind)
            return false;
        Paper = formats.Formats[size_t(PaperIndex)];
        // A label is horizontal only when it is wider than high. A card is also horizontal when
        // its Direction is 1, even if its height is the greater.
        Horizontal = Paper.Height < Paper.Width || (Paper.Kind != PaperLabel && Paper.Direction == 1);
        Sheet = formats.SheetOf(Paper);
    }
    takePicture();
    SetPrintArea();
    // The halving comes first and drops the remainder, so long sides of 910 and 911 both give
    // 1365. labelNewLayout uses the same formula, and the two must stay alike.
    PaperLongSide = qMax(Paper.Width, Paper.Height) / 2 * 3;
    return true;
}

void TLayoutDocument::labelSetPrintArea(bool fromFirstPiece)
{
    TPrinterInfo* printer = Context.Printer;
    // Without a printer, or with a scale of zero that the divisions below could not use, the whole
    // design counts as printable.
    if (!printer || printer->ScaleX == 0 || printer->ScaleY == 0) {
        PrintArea = TRect{0, 0, DesignSize.width(), DesignSize.height()};
        return;
    }
    const bool sheet = Paper.SheetIndex != 0;
    // A piece on a sheet is printed on paper of the sheet's size, a single piece on paper of its
    // own size. This precedes TakeCurrentPrinter and the reading of the offsets, which belong to
    // the paper set here.
    SetPrinterPaper(0, Paper.Direction >= 1 ? 2 : 1, sheet ? Sheet.Width : Paper.Width,
                    sheet ? Sheet.Height : Paper.Height);
    printer->TakeCurrentPrinter();
    qint32 left = qint32(RoundHalfAway(printer->OffsetX / printer->ScaleX));
    qint32 top = qint32(RoundHalfAway(printer->OffsetY / printer->ScaleY));
    const int pageWidth = printer->PhysicalWidth - printer->RightMargin - printer->OffsetX;
    const int pageHeight = printer->PhysicalHeight - printer->BottomMargin - printer->OffsetY;
    const qint32 width = qint32(RoundHalfAway(pageWidth / printer->ScaleX));
    const qint32 height = qint32(RoundHalfAway(pageHeight / printer->ScaleY));
    // On a sheet the area is counted from the first piece; a turned sheet is fed lying.
    if (sheet && fromFirstPiece) {
        if (Paper.Direction == 0) {
            // The origin moves from the sheet's corner to the first piece's, so values may turn
            // negative: an unprintable edge of 20 and a margin of 40 give -20, meaning printing
            // can start 20 before the piece.
            left -= TenthMmToDesign(Sheet.LeftMargin);
            top -= TenthMmToDesign(Sheet.TopMargin);
        } else {
            // On the turned sheet the top margin lies at the left, and what remains beyond the
            // last column lies at the top. With a sheet 2100 wide, two columns of 900, a gap of 50
            // and a left margin of 100, that remainder is 2100 - 1800 - 50 - 100 = 150.
            left -= TenthMmToDesign(Sheet.TopMargin);
            top -= TenthMmToDesign(Sheet.Width - Sheet.Columns * Paper.Height -
                                   Sheet.HorzGap * (Sheet.Columns - 1) - Sheet.LeftMargin);
        }
    }
    PrintArea = TRect{left, top, left + width, top + height};
}

bool TLayoutDocument::labelNewLayout()
{
    PaperLongSide = qMax(Paper.Width, Paper.Height) / 2 * 3;
    takePicture();
    SetPrintArea();
    m_s.Name->SetCompanyRatio(CompanyLineRatio(3));
    m_s.Name->SetDepartmentRatio(CompanyLineRatio(4));
    m_s.Name->SetTitleRatio(CompanyLineRatio(5));
    resetTextFrames(Horizontal);
    for (TBarcodeRect* barcode : {m_s.Barcode, m_d.Barcode})
        if (barcode)
            barcode->SetHorizontal(Horizontal);
    // Only the simple set's three recipient frames are stacked, in keeping with a new document
    // starting on that set.
    for (TDrawRect* f : std::initializer_list<TDrawRect*>{m_s.Postal, m_s.Address, m_s.Name})
        Stacking.push_back(f);
    // Preset rectangles past a set's frames are ignored.
    for (int i = 0; i < qMin(Paper.Count1, qint32(m_simple.size())); ++i) {
        const TPresetRect& r = Paper.Rects1[size_t(i)];
        m_simple[size_t(i)]->SetDesignRect(TRect{r.Left, r.Top, r.Right, r.Bottom});
    }
    for (int i = 0; i < qMin(Paper.Count2, qint32(m_detailed.size())); ++i) {
        const TPresetRect& r = Paper.Rects2[size_t(i)];
        m_detailed[size_t(i)]->SetDesignRect(TRect{r.Left, r.Top, r.Right, r.Bottom});
    }
    // The defaults must come before the settings that depend on the paper's kind, or they would
    // overwrite them.
    Settings.SetDefaults(true);
    if (Paper.Kind == PaperLabel) {
        Settings.SetInt(RecipientPostalMark, 2);
    } else {
        for (int offset : {DefaultHonorific, CompanyHonorific, TitleHonorific, SenderHonorific})
            for (int i = 0; i < 11; ++i)
                Settings.SetByte(offset + i, 0);
        Settings.SetInt(RecipientPostalMark, 1);
    }
    labelMerge();
    openAsNew();
    return true;
}

// Trims each visible frame that overlaps the barcode's clear area back to that area's edge and
// returns the frames it changed. Cards, and labels whose barcode is absent or hidden, give an
// empty list.
std::vector<TDrawRect*> TLayoutDocument::MakeRoomForBarcode(const std::function<void(TDrawRect&)>& before)
{
    std::vector<TDrawRect*> changed;
    TBarcodeRect* barcode = DetailedSet ? m_d.Barcode : m_s.Barcode;
    if (LabelMode != LabelModeLabel || Paper.Kind != PaperLabel || !barcode || !barcode->Visible())
        return changed;
    const TRect clear = barcode->ClearRect();
    constexpr int Smallest = 10; // the least side a preset rectangle keeps
    for (TDrawRect* frame : m_current) {
        if (frame == barcode || !frame->Visible())
            continue;
        const TRect r = frame->GetDesignRect();
        // Frames that merely touch the clear area do not overlap it and are left alone.
        if (r.right <= clear.left || clear.right <= r.left || r.bottom <= clear.top || clear.bottom <= r.top)
            continue;
        TRect room = r;
        if (barcode->Horizontal()) {
            // Comparing the sums of the edges compares the centres without halving. A frame from
            // 10 to 100 against a clear area from 80 to 120 gives 110 < 200, so it keeps the part
            // above and ends at 80. Equal centres keep the part below.
            if (r.top + r.bottom < clear.top + clear.bottom)
                room.bottom = clear.top;
            else
                room.top = clear.bottom;
        } else if (r.left + r.right < clear.left + clear.right) {
            room.right = clear.left;
        } else {
            room.left = clear.right;
        }
        // A frame that would become too thin keeps its old rectangle and goes on overlapping. This
        // also catches one lying wholly inside the clear area, whose remaining room has a negative
        // size.
        if (room.Width() < Smallest || room.Height() < Smallest)
            continue;
        // The callback runs while the frame still has its old rectangle, so a caller can record it
        // for restoring.
        if (before)
            before(*frame);
        frame->SetDesignRect(room);
        changed.push_back(frame);
    }
    return changed;
}

void TLayoutDocument::labelSetIndividualLayout(bool individual, bool fromNewOrFile)
{
    TBarcodeRect* chosen = takeFrameSet(individual, fromNewOrFile);
    // The target set takes the other set's additional items too.
    for (size_t i = 0; i < 4; ++i) {
        // The flag serves as an index, 0 for the simple set and 1 for the detailed one, and its
        // negation names the set being left.
        TAdditionRect* to = m_additions[individual][i];
        const TAdditionRect* from = m_additions[!individual][i];
        to->SetVisible(from->Visible());
        to->SetItemKind(from->ItemKind());
        to->SetText(from->Text());
    }
    if (fromNewOrFile || !DocumentOpen)
        return;

    turnCurrentSet();
    stackRecipientFrames(individual);
    for (TAdditionRect* item : m_additions[individual])
        InsertIntoStacking(item, true);
    // Making room comes last, once the set has been turned and stacked, because it measures the
    // current frames against the barcode's final place. No callback is passed, so the old
    // rectangles are not reported here.
    if (chosen && Paper.Kind == PaperLabel) {
        stackBarcode(chosen);
        MakeRoomForBarcode();
    }
}

void TLayoutDocument::labelApplySettings()
{
    const int nameLevel = Settings.Int(NameLevel), addressLevel = Settings.Int(AddressLevel);
    const int additionLevel = Settings.Int(AdditionLevel);
    forEachTextFrame([&](TMetaRect& frame) {
        if (auto* f = dynamic_cast<TAddressRect*>(&frame)) {
            f->SetLevel(addressLevel);
            f->SetVerticalDigits(Settings.Byte(VerticalDigits) != 0);
        } else if (auto* f = dynamic_cast<TNameRect*>(&frame))
            f->SetLevel(nameLevel);
        else if (auto* f = dynamic_cast<TCorpRect*>(&frame))
            f->SetLevel(nameLevel);
        else if (auto* f = dynamic_cast<TAdditionRect*>(&frame))
            f->SetLevel(additionLevel);
    });
    m_s.Name->SetCompanyRatio(CompanyLineRatio(Settings.Int(CompanyRatio)));
    m_s.Name->SetDepartmentRatio(CompanyLineRatio(Settings.Int(DepartmentRatio)));
    m_s.Name->SetTitleRatio(CompanyLineRatio(Settings.Int(TitleRatio)));
    // Heights are worked out in a second pass, after the levels and the name's line ratios are all
    // in; done within the first loop, the name frame would still use its old ratios.
    forEachTextFrame([](TMetaRect& frame) { frame.UpdateFontHeight(); });
}

// Mode 0 is a document that is neither label nor card. The result is a reference, so each
// signature must outlive the call.
const QByteArray& TLayoutDocument::fileSignature() const
{
    if (LabelMode == 0)
        return LayoutFileSignature;
    return IsCardMode() ? CardFileSignature : LabelFileSignature;
}

void TLayoutDocument::labelMerge()
{
    // Source 1 fills the frames from a record, any other value from the sender's data.
    if (DataSource == 1)
        ShowRecordData(-1);
    else
        ShowSenderData();
}
