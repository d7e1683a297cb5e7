// Every shipped paper, in both frame sets, prints a small book the way a typesetter would sign it: read back
// from the PDF, every text of the records is on the page at a readable size; measured on the frames, the name
// leads, the sender stays smaller, one address keeps one size and no two frames' glyphs touch.
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutCommands.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/AdditionInfo.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "support/DesignerFolders.h"
#include "support/MemoryRows.h"
#include "support/PdfWords.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <iostream>
#include <set>
#include <numeric>

namespace {

// The book: a person with three joint names; a 15-character name with three long joint names and an address
// at the limits of its fields; a long company with a long department and title; a company with its
// department; a person with another honorific; a person without joint names; a long organisation without a
// person's name, its department addressed with 御中; a firm's title without a person's name, addressed with
// 様. The recipients' digits are 1-7, the sender's 0, 8 and 9.
const char* const PersonTexts[] = {"𠮷田",
                                   "太郎",
                                   "花江",
                                   "一郎",
                                   "桃代",
                                   "東京都千代田区霞が関一丁目２番３",
                                   "霞が関見本第二ビルディング東館二十階２１３室",
                                   "株式会社見本内総務課気付",
                                   "様"};
const char* const LimitTexts[] = {
    "勘解由小路",
    "左衛門之丞三郎兵衛尉",
    "右京之介次郎兵衛",
    "美智子江理香奈",
    "千代之丞五郎太",
    "北海道札幌市中央区北三条西二十一丁目１",
    "北海道大学北キャンパス総合研究棟第二号館西側別棟四階四〇三号室国際交流推進センター分室内第七研究室内",
    ("一般財団法人北海道地域文化振興財団気付　国際交流事業部　観光振興担当　第三事業推進グループ宛（総務課文"
     "書"
     "係受付窓口）")};
const char* const AssociationTexts[] = {
    "一般社団法人日本国際観光振興ならびに地域文化交流推進協議会東日本統括支部事務局",
    "国際観光振興部　地域文化交流推進課　東日本広域連携推進担当係",
    "東日本統括支部事務局次長兼総務担当",
    "森",
    "昭",
    "宮城県仙台市青葉区本町二丁目１番",
    "仙台本町ビル３階"};
const char* const CompanyTexts[] = {
    "株式会社ミドリ総合商事",         "営業本部",          "第一営業部", "部長", "髙橋", "健一",
    "大阪府大阪市北区梅田３丁目１番", "梅田見本タワー５階"};
const char* const ThirdTexts[] = {"山﨑", "由美", "京都府京都市中京区烏丸通四条上る", "笋町６５４番地", "殿"};
const char* const SixthTexts[] = {"大野", "聡", "福岡県福岡市博多区博多駅前４丁目", "博多駅前ビル７階"};
const char* const OrganisationTexts[] = {"独立行政法人　国立伝統工芸技術振興センター", "総務部　事務局",
                                         "東京都台東区上野公園７番２号", "上野見本会館４階"};
// The words of the organisation's name, which no line break cuts.
const char* const OrganisationWords[] = {"独立行政法人", "国立",     "伝統",   "工芸",  "技術",
                                         "振興",         "センター", "総務部", "事務局"};
const char* const TitleTexts[] = {"合同会社さくら印刷", "総務課長", "広島県呉市本通１丁目２番", "様"};
// The family sender: 𠮷田 花子 with 健一 and 髙﨑 桜, four contacts.
const char* const SenderTexts[] = {"𠮷田", "花子", "沖縄県島尻郡渡嘉敷村９８９", "渡嘉敷ハイツ８０９号"};
// The reply side is addressed to the sender alone.
const char* const SenderJointTexts[] = {"健一", "髙﨑", "桜"};
const char* const SenderContact[] = {"ＴＥＬ", "ＦＡＸ", "携帯", "E-Mail", "hanako@example.jp"};
// The builder's firm: its company lines print on the reply side too.
const char* const FirmTexts[] = {"有限会社みどり台工務店一級建築士事務所",
                                 "設計部",
                                 "第二設計課",
                                 "代表取締役社長",
                                 "森田",
                                 "健司",
                                 "長野県松本市中央九丁目８番９号",
                                 "みどり台ビル８階"};
const char* const FirmContact[] = {"ＴＥＬ", "ＦＡＸ"};
// A family with a room number: the number stands across the address's column in vertical writing.
const char* const RoomFamilyTexts[] = {"吉野", "健太郎", "東京都世田谷区北沢", "丁目", "グランメゾン北沢",
                                       "号室", "番"};
const char* const RoomFamilyJointTexts[] = {"美智子", "龍之介"};
const char* const RoomFamilyPostal = "０９８０８９８";
// A person with long address lines and four contacts.
const char* const LongLinesTexts[] = {"長谷川", "美穂子", "宮城県仙台市青葉区一番町四丁目七番十七号",
                                      "仙台一番町サンシャインマンション一二〇五号室"};
const char* const LongLinesContact[] = {"ＴＥＬ", "ＦＡＸ", "携帯", "E-Mail",
                                        "mihoko.hasegawa@example.co.jp"};
const char* const LongLinesPostal = "９８９０８０８";
const char* const RecipientPostal[] = {"１２３４５６７", "７６５４３２１", "６１４５６７２",
                                       "０６００００３", "９８００８１４", "８１２００１２",
                                       "１１２７３１２", "７３７１２４５"};
const char SenderPostal[] = "９０８０９０８";
const char FirmPostal[] = "９９８０８９０";

// A sender of the book: its record, the texts it prints wherever it prints, those it prints only on the
// address side (not where it is the addressee), its contacts and its postal code.
struct SenderCase
{
    const char* what;
    TMemoryRow row;
    QStringList texts;
    QStringList addressSideOnly;
    QStringList contacts;
    QString postal;
    bool onCards;
    // Where the notice shows beside the 24-up label's field-limit record.
    QStringList crowded;
};

template <size_t N> QStringList Texts(const char* const (&texts)[N])
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

TMemoryRow RoomFamilySenderRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", "吉野 健太郎"},
                      {"Joint1", "美智子"},
                      {"JointPrint1", true},
                      {"Joint2", "龍之介"},
                      {"JointPrint2", true},
                      {"Pos", "0980898"},
                      {"Tdfkn", "東京都"},
                      {"Adrs1", "世田谷区北沢 8丁目90番8号"},
                      {"Adrs2", "グランメゾン北沢8909号室"},
                      {"Head1", "TEL"},
                      {"Addition1", "0898890908"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0898890909"},
                      {"AdditionPrint2", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}

TMemoryRow LongLinesSenderRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", "長谷川 美穂子"},
                      {"Pos", "9890808"},
                      {"Tdfkn", "宮城県"},
                      {"Adrs1", "仙台市青葉区一番町四丁目七番十七号"},
                      {"Adrs2", "仙台一番町サンシャインマンション一二〇五号室"},
                      {"Head1", "TEL"},
                      {"Addition1", "0989890808"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0989890809"},
                      {"AdditionPrint2", true},
                      {"Head3", "携帯"},
                      {"Addition3", "09089890808"},
                      {"AdditionPrint3", true},
                      {"Head4", "E-Mail"},
                      {"Addition4", "mihoko.hasegawa@example.co.jp"},
                      {"AdditionPrint4", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}

std::vector<TMemoryRow> Book()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", true},
                       {"NameKanji",
                        WideToHexText(QStringLiteral("𠮷田 太郎"))}, // outside CP932: stored as hex text
                       {"JointPrint", true},
                       {"Joint1", "花江"},
                       {"JointPrint1", true},
                       {"Joint2", "一郎"},
                       {"JointPrint2", true},
                       {"Joint3", "桃代"},
                       {"JointPrint3", true},
                       {"Pos", "1234567"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "千代田区霞が関一丁目２番３"},
                       {"Adrs2", "霞が関見本第二ビルディング東館二十階２１３室"},
                       {"Adrs3", "株式会社見本内総務課気付"},
                       {"Sender", 7}}),
            FieldLimitRow(),
            AssociationRow(),
            MemoryRow({{"RecNo", 4},
                       {"PrivCorp", false},
                       {"NameKanji", WideToHexText(QStringLiteral("髙橋 健一"))},
                       {"CorpKanji", "株式会社ミドリ総合商事"},
                       {"Dptmnt", "営業本部　第一営業部"},
                       {"Post", "部長"},
                       {"Pos", "7654321"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "大阪市北区梅田３丁目１番"},
                       {"Adrs2", "梅田見本タワー５階"},
                       {"Sender", 7}}),
            MemoryRow({{"RecNo", 5},
                       {"PrivCorp", true},
                       {"NameKanji", WideToHexText(QStringLiteral("山﨑 由美"))},
                       {"Honor", "殿"},
                       {"JointPrint", true},
                       {"Pos", "6145672"},
                       {"Tdfkn", "京都府"},
                       {"Adrs1", "京都市中京区烏丸通四条上る"},
                       {"Adrs2", "笋町６５４番地"},
                       {"Sender", 7}}),
            MemoryRow({{"RecNo", 6},
                       {"PrivCorp", true},
                       {"NameKanji", "大野 聡"},
                       {"JointPrint", true},
                       {"Pos", "8120012"},
                       {"Tdfkn", "福岡県"},
                       {"Adrs1", "福岡市博多区博多駅前４丁目"},
                       {"Adrs2", "博多駅前ビル７階"},
                       {"Sender", 7}}),
            MemoryRow({{"RecNo", 7},
                       {"PrivCorp", false},
                       {"CorpKanji", "独立行政法人　国立伝統工芸技術振興センター"},
                       {"Dptmnt", "総務部　事務局"},
                       {"Pos", "1127312"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "台東区上野公園７番２号"},
                       {"Adrs2", "上野見本会館４階"},
                       {"Sender", 7}}),
            MemoryRow({{"RecNo", 8},
                       {"PrivCorp", false},
                       {"CorpKanji", "合同会社さくら印刷"},
                       {"Post", "総務課長"},
                       {"Pos", "7371245"},
                       {"Tdfkn", "広島県"},
                       {"Adrs1", "呉市本通１丁目２番"},
                       {"Sender", 7}})};
}

QSet<uint> Characters(const QString& text)
{
    QSet<uint> set;
    for (const uint c : text.toUcs4())
        if (!QChar::isSpace(c))
            set.insert(c);
    return set;
}

using PrintMeasure::BarsMm;
using PrintMeasure::FrameGlyphs;
using PrintMeasure::Glyph;
using PrintMeasure::InQuietZone;
using PrintMeasure::TLookingClient;

// The lines a frame's rendering sets, in their order across: its text runs, gathered where they stand less
// than half an em apart across, in the order they were drawn.
QStringList FrameLines(TMetaRect& frame)
{
    frame.UpdateImage(false);
    const TDisplayList& list = frame.Metafile();
    const bool vertical = !frame.Horizontal();
    std::vector<std::tuple<double, double, QString>> runs; // across, em in px, text
    for (const TDisplayItem& item : list.Items())
        if (item.kind == TDisplayItem::Text) {
            const QPointF at = item.DevicePosition();
            runs.push_back({vertical ? -at.x() : at.y(), emOf(item, list) * list.DpiY() / 25.4, item.text});
        }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    QStringList lines;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i == 0 || std::get<0>(runs[i]) - std::get<0>(runs[i - 1]) > std::get<1>(runs[i]) / 2)
            lines << QString();
        lines.back() += std::get<2>(runs[i]);
    }
    return lines;
}

// Whether a line of a frame ends inside one of the words (a break that cuts 工|芸).
bool BreaksInsideWords(TMetaRect& frame, const QStringList& words)
{
    QString joined;
    std::vector<qsizetype> ends;
    for (QString line : FrameLines(frame)) {
        joined += line.remove(QChar(0x3000)).remove(u' ');
        ends.push_back(joined.size());
    }
    for (const QString& word : words)
        for (qsizetype at = joined.indexOf(word); at >= 0; at = joined.indexOf(word, at + 1))
            for (const qsizetype end : ends)
                if (end > at && end < at + word.size())
                    return true;
    return false;
}

double LargestEm(const std::vector<Glyph>& glyphs)
{
    double em = 0;
    for (const Glyph& g : glyphs)
        em = qMax(em, g.em);
    return em;
}

class PaperFormatsPrint : public ::testing::Test
{
protected:
    // The barcode library stays loaded across the cases of a process: each layout's last barcode frame would
    // unload it and the next layout parse the address master again, the most of a barcode case's time.
    static void SetUpTestSuite() { ASSERT_EQ(LoadBarcodeLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR)), 0); }
    static void TearDownTestSuite() { FreeBarcodeLibrary(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        m_list.Rows = Book();
        m_senders.Rows = {FamilySenderRow(7)};
        m_senders.Default = 7;
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
    }
    // Makes the layout of the paper in one of its frame sets, as the new-layout command and the details' OK
    // make it; a card shows the sender's four contacts as its additional items.
    std::unique_ptr<TLayoutDocument> Layout(const TLayoutContext& context, int paper, bool manual) const
    {
        const TPaperFormat& format = Format(paper);
        std::unique_ptr<TLayoutDocument> document;
        if (format.Kind == PaperLabel || format.Kind == PaperCard) {
            const bool card = format.Kind == PaperCard;
            document = NewLabelDocument(context, card ? LabelModeCard : LabelModeLabel, paper, card ? 2 : 1);
            EXPECT_TRUE(document);
            if (!document)
                return nullptr;
            if (manual)
                document->UseManualLayout();
            if (card) {
                std::array<TAdditionChoice, 4> contacts;
                for (int i = 0; i < 4; ++i)
                    contacts[size_t(i)] = {true, AdditionCode::FirstContact + i, {}};
                TLayoutEditor(*document).SetAdditions(contacts, false, 0);
            }
        } else {
            document = std::make_unique<TLayoutDocument>(context);
            EXPECT_TRUE(NewAddressLayout(*document, paper, manual));
        }
        if (m_largestBarcode)
            ShowPaperBarcode(*document, m_barcodeSize < 0 ? document->MaxBarcodeSize : m_barcodeSize);
        if (m_senderNameLevel != 3 && format.Kind != PaperLabel && format.Kind != PaperCard) {
            TLayoutSettings detail = document->Settings;
            detail.SetInt(LayoutSettingsField::SenderNameLevel, m_senderNameLevel);
            document->ApplyDetails(detail, manual, document->DetailShown());
        }
        document->RefreshData();
        return document;
    }
    // Prints the book on the paper in one of its frame sets, as the print wizard does, into a PDF; the
    // document stays for a look at its frames, and each record's piece may be looked at as it prints.
    QString Print(int paper, bool manual, std::unique_ptr<TLayoutDocument>* kept = nullptr,
                  const std::function<void(qint32, TLayoutDocument&)>& look = {})
    {
        const QString pdf = m_folders.FilePath(QStringLiteral("paper-%1-%2.pdf").arg(paper).arg(int(manual)));
        TPrinter* printer =
            UseVirtualPdfPrinter(pdf, m_folders.FilePath(QStringLiteral("Layout.pi")), m_printerInfo);
        TLayoutContext context = m_context;
        context.Printer = m_printerInfo.get();

        std::unique_ptr<TLayoutDocument> document = Layout(context, paper, manual);
        if (!document)
            return {};
        TPrintSettings settings;
        for (const TMemoryRow& row : m_list.Rows)
            settings.RecNos.push_back(row.RecNo());
        std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        if (look)
            client = std::make_unique<TLookingClient>(std::move(client), *document, look);
        const TPrintResult result = RunPrintJob(*client, *printer, settings, {});
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        if (kept)
            *kept = std::move(document);
        return pdf;
    }

    // A new address-side layout on the paper as the new-layout command makes it, in the automatic or the
    // manual set; false when the paper could not be read.
    bool NewAddressLayout(TLayoutDocument& document, int paper, bool manual) const
    {
        document.PaperIndex = paper;
        const bool loaded = paper < 0 ? document.LoadCustomPaperFormat() : document.LoadPaperFormat();
        document.FitPaperBarcode();
        document.SenderDisplayMode = Format(paper).Count1 < 5 ? 1 : 0;
        document.SetIndividualLayout(false, true);
        document.NewLayout();
        if (manual)
            document.UseManualLayout();
        return loaded;
    }
    // A standard paper by its index, a custom one by its negative id.
    const TPaperFormat& Format(int paper) const
    {
        if (paper >= 0)
            return m_formats.Formats[size_t(paper)];
        return m_custom.Formats[size_t(m_custom.Find(-paper))].Format;
    }
    // Custom papers as the new-layout dialog's 登録 makes them: a standard paper at another size, its preset
    // frames scaled along; answers their indexes.
    std::vector<int> MakeCustomPapers()
    {
        struct Custom
        {
            int source;
            int width, height;
            const char* name;
        };
        const Custom papers[] = {{0, 1000, 1480, "はがき 100x148"},
                                 {0, 800, 1200, "小型はがき 80x120"},
                                 {9, 900, 2050, "封筒 90x205"},
                                 {6, 1100, 2200, "封筒 110x220"},
                                 {1, 1000, 1480, "はがき横書き 100x148"}};
        std::vector<int> indexes;
        for (const Custom& c : papers) {
            TCustomPaperFormat custom;
            custom.Source = c.source;
            custom.Format = m_formats.Formats[size_t(c.source)];
            custom.Format.Width = c.width;
            custom.Format.Height = c.height;
            RescalePresets(m_formats.Formats[size_t(c.source)], custom.Format);
            custom.Format.Category = CustomCategory();
            custom.Format.Name = CustomPaperName(QString::fromUtf8(c.name));
            indexes.push_back(-m_custom.Add(custom, {}));
        }
        EXPECT_TRUE(SaveCustomFormats(CustomFormatPath(), m_custom));
        return indexes;
    }
    static std::string PaperName(const TPaperFormat& format, bool manual)
    {
        return Cp932::toUnicode(format.Name).toStdString() + " direction " +
               std::to_string(format.Direction) + (manual ? " manual" : " automatic");
    }

    TDesignerFolders m_folders;
    TStandardFormats m_formats;
    TCustomFormats m_custom;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
    std::unique_ptr<TPrinterInfo> m_printerInfo;
    // The sender's name slider of the details dialog on postcards and envelopes.
    int m_senderNameLevel = 3;
    // New layouts show the customer barcode at the largest size the paper offers, or at this size index.
    bool m_largestBarcode = false;
    int m_barcodeSize = -1;
};

// The least em in mm of a recipient's text, and of the sender's.
constexpr double RecipientFloor = 2.0;
constexpr double SenderFloor = 1.5;

// What one record looks like on the frames of its piece: the kinds of text by their largest em, and every
// glyph with its frame.
struct PieceLook
{
    double name = 0; // the recipient's addressee: its name, or the company line with 御中 or 様
    std::vector<double> address; // each address frame
    double company = 0;          // the company frames
    double sender = 0;           // the sender's frames and the contacts
    double senderLines = 0;      // the sender's address and contact lines
    double senderName = 0;       // the least em of the sender's names and company lines
    double senderAddress = 0;    // the least em of the sender's address lines
    double contacts = 0;         // the largest em of the sender's contacts
    double senderLeast = 0;      // the least em of any of the sender's glyphs
    std::vector<const TDrawRect*> senderFrames;
    std::vector<std::pair<const TDrawRect*, Glyph>> glyphs;
    std::vector<std::pair<const TDrawRect*, double>>
        nameSpacing; // the largest step between name glyphs, in ems
};

PieceLook LookAtPiece(const TLayoutDocument& document)
{
    PieceLook look;
    const TSimpleSet& s = document.Simple();
    const TDetailedSet& d = document.Detailed();
    for (TDrawRect* frame : document.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (!text || !frame->Visible() || dynamic_cast<TPosRect*>(frame))
            continue;
        const std::vector<Glyph> glyphs = FrameGlyphs(*text);
        if (glyphs.empty())
            continue;
        for (const Glyph& g : glyphs)
            look.glyphs.push_back({frame, g});
        const double em = LargestEm(glyphs);
        // A company's record without a person's name is addressed on the company line with the honorific.
        const auto* corp = dynamic_cast<const TCorpRect*>(frame);
        const bool addressee = corp && std::find(d.Corp.begin(), d.Corp.end(), frame) != d.Corp.end() &&
                               !corp->Honorific().isEmpty();
        const bool recipientName = frame == s.Name || frame == d.Name || addressee;
        const bool senderFrame =
            frame == s.SenderName || frame == d.SenderName || frame == s.SenderAddress ||
            std::find(d.SenderAddress.begin(), d.SenderAddress.end(), frame) != d.SenderAddress.end() ||
            std::find(d.SenderCorp.begin(), d.SenderCorp.end(), frame) != d.SenderCorp.end() ||
            std::find(d.Contacts.begin(), d.Contacts.end(), frame) != d.Contacts.end() ||
            std::find(s.Contacts.begin(), s.Contacts.end(), frame) != s.Contacts.end();
        if (recipientName) {
            look.name = em;
            // Along the name's line: the largest step between neighbouring glyphs of the name's size (the
            // space between surname and given name takes about half an em).
            double step = 0;
            const Glyph* last = nullptr;
            for (const Glyph& g : glyphs) {
                if (g.em < em * 0.99)
                    continue;
                if (last) {
                    const QPointF a = last->box.center(), b = g.box.center();
                    const double along = qMin(qAbs(a.x() - b.x()), qAbs(a.y() - b.y())) < em / 2
                                             ? qMax(qAbs(a.x() - b.x()), qAbs(a.y() - b.y()))
                                             : 0;
                    step = qMax(step, along / em);
                }
                last = &g;
            }
            look.nameSpacing.push_back({frame, step});
        } else if (senderFrame || dynamic_cast<TAdditionRect*>(frame)) {
            look.sender = qMax(look.sender, em);
            look.senderFrames.push_back(frame);
            for (const Glyph& g : glyphs)
                look.senderLeast = look.senderLeast > 0 ? qMin(look.senderLeast, g.em) : g.em;
            // A firm's names are its company lines and the person's name.
            if (frame == s.SenderName || frame == d.SenderName ||
                std::find(d.SenderCorp.begin(), d.SenderCorp.end(), frame) != d.SenderCorp.end()) {
                double least = em;
                for (const Glyph& g : glyphs)
                    least = qMin(least, g.em);
                look.senderName = look.senderName > 0 ? qMin(look.senderName, least) : least;
            } else {
                look.senderLines = qMax(look.senderLines, em);
                if (dynamic_cast<TAdditionRect*>(frame)) {
                    look.contacts = qMax(look.contacts, em);
                } else {
                    double least = em;
                    for (const Glyph& g : glyphs)
                        least = qMin(least, g.em);
                    look.senderAddress = look.senderAddress > 0 ? qMin(look.senderAddress, least) : least;
                }
            }
        } else if (dynamic_cast<TAddressRect*>(frame)) {
            look.address.push_back(em);
        } else if (dynamic_cast<TCorpRect*>(frame)) {
            look.company = qMax(look.company, em);
        }
    }
    return look;
}

// Fails for each two glyphs of two frames that meet.
void ExpectFramesApart(const PieceLook& look)
{
    for (size_t i = 0; i < look.glyphs.size(); ++i)
        for (size_t j = i + 1; j < look.glyphs.size(); ++j) {
            const auto& [f, a] = look.glyphs[i];
            const auto& [g, b] = look.glyphs[j];
            if (f != g && a.box.adjusted(0.05, 0.05, -0.05, -0.05).intersects(b.box))
                ADD_FAILURE() << "glyphs of two frames meet at " << a.box.x() << "," << a.box.y() << " mm";
        }
}

// The largest em in mm of the sender's company, department and title lines, -1 where one does not print:
// their own frames in the manual set, the lines of the name frame in the automatic set (a run is counted
// where its text belongs to one of them alone).
std::array<double, 3> SenderCompanyEms(const TLayoutDocument& document)
{
    std::array<double, 3> ems{-1, -1, -1};
    if (document.DetailedSet) {
        for (size_t i = 0; i < 3; ++i)
            if (TCorpRect* line = document.Detailed().SenderCorp[i]; line && line->Visible())
                ems[i] = EmRangeMm(*line).second;
        return ems;
    }
    TNameRect* name = document.Simple().SenderName;
    if (!name || !name->Visible() || name->NameKind() != NameKindCompany)
        return ems;
    const auto bare = [](QString text) { return text.remove(QChar(0x3000)).remove(u' '); };
    const QString lines[] = {bare(name->Company()), bare(name->GetCorpLine(0) + name->GetCorpLine(1)),
                             bare(name->GetCorpLine(2))};
    name->UpdateImage(false);
    for (const TDisplayItem& item : name->Metafile().Items()) {
        const QString text = bare(item.text);
        if (item.kind != TDisplayItem::Text || text.isEmpty())
            continue;
        int owner = -1;
        for (int i = 0; i < 3; ++i)
            if (!lines[i].isEmpty() && lines[i].contains(text))
                owner = owner < 0 ? i : 3;
        if (owner >= 0 && owner < 3)
            ems[size_t(owner)] = std::max(ems[size_t(owner)], emOf(item, name->Metafile()));
    }
    return ems;
}

// What the checks read of one record's piece: its look, the sender's company line sizes and the lines of the
// company and name frames that break inside one of the organisation's words.
struct PieceSeen
{
    PieceLook look;
    std::array<double, 3> company{-1, -1, -1};
    QStringList brokenWords;
};

PieceSeen SeePiece(TLayoutDocument& document)
{
    PieceSeen seen;
    seen.look = LookAtPiece(document);
    seen.company = SenderCompanyEms(document);
    const QStringList words = Texts(OrganisationWords);
    for (TDrawRect* frame : document.Stacking)
        if (auto* text = dynamic_cast<TMetaRect*>(frame);
            text && frame->Visible() &&
            (dynamic_cast<TCorpRect*>(frame) || dynamic_cast<TNameRect*>(frame)) &&
            BreaksInsideWords(*text, words))
            seen.brokenWords << FrameLines(*text).join(u'|');
    return seen;
}

// One sender in one frame set, with the sender's name slider as new layouts have it or at its largest, a run,
// so that the runs share the machine's cores.
class PaperFormatsPrintBySender : public PaperFormatsPrint,
                                  public ::testing::WithParamInterface<std::tuple<const char*, bool, int>>
{
};

TEST_P(PaperFormatsPrintBySender, EveryPaperPrintsTheBookLegibly)
{
    const auto [which, manualSet, senderNameLevel] = GetParam();
    m_senderNameLevel = senderNameLevel;
    const QStringList recipientTexts = Texts(PersonTexts) + Texts(LimitTexts) + Texts(AssociationTexts) +
                                       Texts(CompanyTexts) + Texts(ThirdTexts) + Texts(SixthTexts) +
                                       Texts(OrganisationTexts) + Texts(TitleTexts) + Texts(RecipientPostal);
    const SenderCase senders[] = {
        {"family",
         FamilySenderRow(7),
         Texts(SenderTexts),
         Texts(SenderJointTexts),
         Texts(SenderContact),
         QString::fromUtf8(SenderPostal),
         true,
         {}},
        // The firm's nine lines find room at their readable size on every paper.
        {"firm",
         CompanySenderRow(7),
         Texts(FirmTexts),
         {},
         Texts(FirmContact),
         QString::fromUtf8(FirmPostal),
         false,
         {}},
        // The room number widens the address's columns: the block takes free room of the face for it.
        {"familyWithRoom",
         RoomFamilySenderRow(),
         Texts(RoomFamilyTexts),
         Texts(RoomFamilyJointTexts),
         Texts(FirmContact),
         QString::fromUtf8(RoomFamilyPostal),
         false,
         {}},
        // On the small custom postcard its manual block lengthens into the free room above it for the mail
        // address.
        {"fourContacts",
         LongLinesSenderRow(),
         Texts(LongLinesTexts),
         {},
         Texts(LongLinesContact),
         QString::fromUtf8(LongLinesPostal),
         false,
         {}}};

    ASSERT_EQ(m_formats.Formats.size(), 29u);
    std::vector<int> papers(m_formats.Formats.size());
    std::iota(papers.begin(), papers.end(), 0);
    for (const int custom : MakeCustomPapers())
        papers.push_back(custom);
    for (const SenderCase& c : senders) {
        if (std::string(c.what) != which)
            continue;
        SCOPED_TRACE(c.what);
        m_senders.Rows = {c.row};
        QSet<uint> recipient, sender;
        for (const QString& text : recipientTexts)
            recipient += Characters(text);
        for (const QString& text : c.texts + c.addressSideOnly + c.contacts + QStringList{c.postal})
            sender += Characters(text);
        recipient += Characters(QStringLiteral("御中"));
        // A character both print tells nothing of whose a word is.
        const QSet<uint> shared = recipient & sender;
        recipient -= shared;
        sender -= shared;
        // The sender's words that stand in the recipient's frames on the reply side and the card (its contact
        // lines are the sender's own lines there too).
        QSet<uint> senderWords = sender;
        for (const QString& text : c.contacts + QStringList{QStringLiteral("０８９")})
            senderWords -= Characters(text);

        QStringList crowded; // the papers where the notice shows
        for (const int paper : papers) {
            // A firm's business cards have tests of their own.
            if (!c.onCards && Format(paper).Kind == PaperCard)
                continue;
            const TPaperFormat& format = Format(paper);
            for (const bool manual : {manualSet}) {
                SCOPED_TRACE(PaperName(format, manual));
                std::unique_ptr<TLayoutDocument> document;
                // Each merged record's piece as the print loop placed it.
                std::map<qint32, PieceSeen> pieces;
                const PdfWords pdf = ReadPdfWords(
                    Print(paper, manual, &document, [&pieces](qint32 recNo, TLayoutDocument& merged) {
                        pieces[recNo] = SeePiece(merged);
                    }));
                ASSERT_FALSE(pdf.pages.empty());
                ASSERT_TRUE(document);

                // What the paper prints: a card its sender with the contacts, a label sheet the recipients,
                // the address side both when its set has sender frames (beyond the recipient's four and the
                // barcode).
                const bool card = format.Kind == PaperCard;
                const bool label = format.Kind == PaperLabel;
                // A paper without sender frames in its automatic set (the reply side) is addressed to the
                // sender.
                const bool toSender = !label && !card && format.Count1 < 5;
                const bool withSender = card || toSender || (!label && (manual ? format.Count2 > 9 : true));
                const bool withContacts = card || (withSender && !toSender);
                QStringList expected;
                if (!card && !toSender)
                    expected << recipientTexts;
                if (withSender)
                    expected << c.texts << c.postal;
                if (withSender && !toSender)
                    expected << c.addressSideOnly;
                if (withContacts)
                    expected << c.contacts;

                QSet<uint> printed;
                // Where the face has no room left for a text at its readable size, the print wizard says the
                // content may not fit; then something does print below, and nothing is ever printed below
                // silently.
                // One record a page on postcards and envelopes: each page its own notice; a sheet one for
                // all.
                TDataList recNos;
                for (const TMemoryRow& row : m_list.Rows)
                    recNos.push_back(row.RecNo());
                std::vector<bool> noticed(pdf.pages.size(), false);
                const bool perPage = !label && !card && !toSender && pdf.pages.size() == recNos.size();
                for (size_t page = 0; page < pdf.pages.size(); ++page)
                    noticed[page] = perPage     ? PrintsBelowFloor(*document, {recNos[page]})
                                    : page == 0 ? PrintsBelowFloor(*document, recNos)
                                                : noticed[0];
                if (std::find(noticed.begin(), noticed.end(), true) != noticed.end())
                    crowded << QString::fromStdString(PaperName(format, manual));
                std::vector<double> smallest(pdf.pages.size(), 100);
                for (const PdfWord& word : pdf.words) {
                    const QSizeF page = pdf.pages[size_t(word.page)];
                    EXPECT_TRUE(QRectF(QPointF(), page).contains(word.box))
                        << word.text.toStdString() << " off the page";
                    const QSet<uint> chars = Characters(word.text);
                    printed += chars;
                    // A word with a recipient's character is the recipient's; one of the sender only the
                    // sender's. The sender's texts on the reply side and on the card stand in the recipient's
                    // frames.
                    const bool big =
                        chars.intersects(recipient) || ((toSender || card) && chars.intersects(senderWords));
                    const double least = big ? RecipientFloor : SenderFloor;
                    smallest[size_t(word.page)] = qMin(smallest[size_t(word.page)], WordEmMm(word) - least);
                    if (!noticed[size_t(word.page)])
                        EXPECT_GE(WordEmMm(word), least)
                            << word.text.toStdString() << " set at " << WordEmMm(word) << " mm";
                }
                if (!perPage)
                    smallest.assign(smallest.size(), *std::min_element(smallest.begin(), smallest.end()));
                for (size_t page = 0; page < pdf.pages.size(); ++page)
                    if (noticed[page])
                        EXPECT_LT(smallest[page], 0.01)
                            << "the notice shown though page " << page << " reads";
                for (const QString& text : expected)
                    for (const uint c : Characters(text))
                        EXPECT_TRUE(printed.contains(c))
                            << QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString()
                            << " of " << text.toStdString() << " not printed";

                // Each record on the frames: the name leads, the sender stays clearly smaller than the name
                // and below the address, one address has one size, names are not strewn over their frames and
                // no glyphs of two frames meet.
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
                // The sender keeps below the address of an ordinary record (the first); an address at the
                // limits of its fields may shrink toward the floor without pulling the sender down with it.
                double ordinaryAddress = 0;
                for (const TMemoryRow& row : m_list.Rows) {
                    // Merged as the print loop merged it, with the places the record's frames took there; the
                    // face printed as shown in the places it takes in print.
                    PieceSeen shown;
                    if (card || toSender) {
                        client->ArrangeShown();
                        shown = SeePiece(*document);
                    } else {
                        ASSERT_TRUE(pieces.count(row.RecNo()));
                    }
                    const PieceSeen& seen = card || toSender ? shown : pieces[row.RecNo()];
                    SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                    const PieceLook& look = seen.look;
                    ASSERT_GT(look.name, 0);
                    // The name reads a tenth larger than the address and company lines (on a card, the
                    // sender's own, no smaller), but where a step smaller would take them below their floor:
                    // sizes step by design pixels across, about a tenth near the floor.
                    const double nearFloor = (RecipientFloor + 25.4 / 600) * 1.12;
                    const double belowName = card ? look.name * 1.001 : look.name / 1.1 * 1.001;
                    std::vector<double> lines = look.address;
                    lines.push_back(look.company);
                    for (const double em : lines)
                        EXPECT_TRUE(em <= belowName || (em <= nearFloor && em <= look.name * 1.001))
                            << "an address or company line at " << em << " mm beside the name at "
                            << look.name << " mm";
                    if (!toSender && !card)
                        EXPECT_LE(look.sender, look.name * 0.85) << "the sender not clearly below the name";
                    if (!look.address.empty()) {
                        const auto [least, most] =
                            std::minmax_element(look.address.begin(), look.address.end());
                        if (ordinaryAddress == 0)
                            ordinaryAddress = *least;
                        // Below the address too: the sender's block on an envelope, the contact lines on a
                        // card.
                        if (!toSender)
                            EXPECT_LE(look.sender, qMax(ordinaryAddress, *least) * 0.97)
                                << "the sender at " << look.sender << " mm beside an address at "
                                << qMax(ordinaryAddress, *least) << " mm";
                        EXPECT_LE(*most, *least * 1.02)
                            << "address lines at " << *least << " and " << *most << " mm";
                    }
                    // The sender's names read at least as large as its own address and contact lines where
                    // the face holds them at a readable size at all. Sizes step by design pixels across:
                    // names near the floor may stand a step below the lines, which cannot narrow further
                    // without falling below it; elsewhere within a printer pixel.
                    if (look.senderName >= SenderFloor)
                        EXPECT_GE(look.senderName * (look.senderName < SenderFloor * 1.1 ? 1.12 : 1) + 0.045,
                                  look.senderLines)
                            << "the sender's names at " << look.senderName << " mm beside its lines at "
                            << look.senderLines << " mm";
                    // The sender's address reads no smaller than its contacts.
                    if (!toSender && !card && look.senderAddress > 0)
                        EXPECT_LE(look.contacts, look.senderAddress * 1.001 + 0.005)
                            << "the sender's contacts at " << look.contacts << " mm beside its address at "
                            << look.senderAddress << " mm";
                    // A firm's company lines in the order of their ratios: the company no smaller than the
                    // department, the department no smaller than the title.
                    if (!toSender && !card) {
                        const std::array<double, 3>& company = seen.company;
                        for (size_t i = 1; i < 3; ++i)
                            for (size_t j = 0; j < i; ++j)
                                if (company[i] > 0 && company[j] > 0)
                                    EXPECT_LE(company[i], company[j] + 0.01)
                                        << "sender company line " << i << " at " << company[i]
                                        << " mm above line " << j << " at " << company[j] << " mm";
                    }
                    // An organisation's name breaks between its words.
                    EXPECT_TRUE(seen.brokenWords.isEmpty()) << seen.brokenWords.join(u' ').toStdString();
                    for (const auto& [frame, step] : look.nameSpacing)
                        EXPECT_LE(step, 3.0) << "name characters " << step << " ems apart";
                    ExpectFramesApart(look);
                    if (card || toSender) {
                        client->EndArrangement();
                        break;
                    }
                }
            }
        }
        RecordProperty(c.what, crowded.join(QStringLiteral(", ")).toStdString());
        // Every other paper finds room for the book at its readable sizes: only the field-limit record in
        // vertical writing on a 24-up label (four name and seven address columns in about 28 mm) cannot fit.
        const QStringList limits = QStringList({QStringLiteral("24面 (66x33.9mm) direction 1 automatic"),
                                                QStringLiteral("24面 (66x33.9mm) direction 1 manual")}) +
                                   c.crowded;
        const QStringList expected = limits.filter(
            QRegularExpression(manualSet ? QStringLiteral(" manual$") : QStringLiteral(" automatic$")));
        EXPECT_EQ(crowded.join(u'|').toStdString(), expected.join(u'|').toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, PaperFormatsPrintBySender,
                         ::testing::Combine(::testing::Values("family", "firm", "familyWithRoom",
                                                              "fourContacts"),
                                            ::testing::Bool(), ::testing::Values(3, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Manual" : "Automatic") +
                                    (std::get<2>(info.param) == 5 ? "LargestSenderName" : "");
                         });

// The papers of one kind (postcards or envelopes) in one frame set, a run, so that the runs share the
// machine's cores.
class PaperFormatsPrintByKind : public PaperFormatsPrint,
                                public ::testing::WithParamInterface<std::tuple<int, bool>>
{
protected:
    // The papers of the run's kind.
    std::vector<size_t> Papers() const
    {
        std::vector<size_t> papers;
        for (size_t paper = 0; paper < m_formats.Formats.size(); ++paper)
            if (m_formats.Formats[paper].Kind == std::get<0>(GetParam()))
                papers.push_back(paper);
        return papers;
    }
    bool Manual() const { return std::get<1>(GetParam()); }
    // Fewer paper and barcode size pairs than a run checks: the four runs together check more than 40, as
    // many as one run over every paper did, the 6 postcards and 12 envelopes in proportion.
    int LeastChecked() const { return std::get<0>(GetParam()) == PaperPostcard ? 6 : 13; }
};

INSTANTIATE_TEST_SUITE_P(Papers, PaperFormatsPrintByKind,
                         ::testing::Combine(::testing::Values(PaperPostcard, PaperEnvelope),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == PaperPostcard ? "Postcards"
                                                                                         : "Envelopes") +
                                    (std::get<1>(info.param) ? "Manual" : "Automatic");
                         });

// Every customer barcode size a postcard or envelope offers keeps Japan Post's 10 mm from the edges where the
// paper is long enough for it; a longer barcode stays centred along the paper, with equal margins.
TEST_P(PaperFormatsPrintByKind, CustomerBarcodesKeepTheirMarginsWhereThePaperAllows)
{
    const auto mm = [](int design) { return design * 25.4 / 96; };
    int checked = 0;
    for (const size_t paper : Papers()) {
        const TPaperFormat& format = m_formats.Formats[paper];
        const bool detailed = Manual();
        TLayoutDocument document(m_context);
        ASSERT_TRUE(NewAddressLayout(document, int(paper), detailed));
        for (int size = 0; size <= document.MaxBarcodeSize; ++size) {
            SCOPED_TRACE(PaperName(format, detailed) + " size " + std::to_string(size));
            ASSERT_TRUE(ShowPaperBarcode(document, size));
            const TBarcodeRect* barcode = detailed ? document.Detailed().Barcode : document.Simple().Barcode;
            const TRect r = barcode->GetDesignRect();
            // The paper as printed: a lying envelope is width × height as it lies.
            const double w = format.Width / 10.0, h = format.Height / 10.0;
            const double margins[] = {mm(r.left), mm(r.top), w - mm(r.right), h - mm(r.bottom)};
            const bool along = r.Width() > r.Height();
            const double length = mm(along ? r.Width() : r.Height());
            const double side = along ? w : h;
            if (length + 20 <= side) {
                for (const double margin : margins)
                    EXPECT_GE(margin, 9.9);
            } else {
                const double before = along ? margins[0] : margins[1];
                const double after = along ? margins[2] : margins[3];
                EXPECT_NEAR(before, after, 1.0); // each size step rounds half a step to pixels
                EXPECT_GE(qMin(before, after), 2.0);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, LeastChecked());
}

// No glyph of any frame prints within 2 mm of the customer barcode's bars, on every postcard and envelope in
// both sets and every barcode size they offer, with the firm as sender beside the book's records: where a
// frame would reach into the quiet zone it gives way.
TEST_P(PaperFormatsPrintByKind, NothingPrintsInTheBarcodesQuietZone)
{
    m_senders.Rows = {CompanySenderRow(7)};
    int checked = 0;
    for (const size_t paper : Papers()) {
        const TPaperFormat& format = m_formats.Formats[paper];
        const bool manual = Manual();
        TLayoutDocument document(m_context);
        ASSERT_TRUE(NewAddressLayout(document, int(paper), manual));
        for (int size = 0; size <= document.MaxBarcodeSize; ++size) {
            SCOPED_TRACE(PaperName(format, manual) + " size " + std::to_string(size));
            if (!ShowPaperBarcode(document, size))
                continue;
            const TBarcodeRect* barcode = manual ? document.Detailed().Barcode : document.Simple().Barcode;
            const QRectF bars = BarsMm(*barcode);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(document);
            for (const TMemoryRow& row : m_list.Rows) {
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                for (const auto& [frame, glyph] : LookAtPiece(document).glyphs)
                    if (InQuietZone(bars, glyph.box))
                        ADD_FAILURE()
                            << "a glyph of kind " << int(frame->GetKind()) << " at " << glyph.box.x() << ","
                            << glyph.box.y() << " mm beside bars at " << bars.x() << "," << bars.y() << " mm";
            }
            client->RestoreMerge();
            ++checked;
        }
    }
    EXPECT_GT(checked, LeastChecked());
}

// A vertical sender block that cannot hold its lines at their readable size beside the frames around it
// lengthens into the free room above it, no higher than the customer barcode's place below the stamp, or
// breaks its mail address onto a second line: on the small custom postcard in the manual set the mail
// address of four contacts reads at 1.5 mm.
TEST_F(PaperFormatsPrint, SenderBlockLengthensIntoTheRoomAboveIt)
{
    m_senders.Rows = {LongLinesSenderRow()};
    const int small = MakeCustomPapers()[1];
    const PdfWords pdf = ReadPdfWords(Print(small, true));
    int mail = 0;
    for (const PdfWord& word : pdf.words)
        if (word.text.contains(QRegularExpression(QStringLiteral("[a-z@]")))) {
            EXPECT_GE(WordEmMm(word), SenderFloor - 0.005) << word.text.toStdString();
            ++mail;
        }
    EXPECT_GT(mail, 0);
    // The frames as designed, then as the print loop places them for the first record.
    TLayoutContext context = m_context;
    context.Printer = m_printerInfo.get();
    const std::unique_ptr<TLayoutDocument> document = Layout(context, small, true);
    ASSERT_TRUE(document);
    const TDetailedSet& d = document->Detailed();
    const qint32 designedTop = d.SenderName->GetDesignRect().top;
    // The stamp's corner: the largest barcode the paper offers, at the barcode's designed place.
    const auto sized = [&](const TRect& r, int index) {
        const int length = BarcodeLength(index), height = BarcodeHeight(index);
        return d.Barcode->Horizontal() ? CentredRect(r, length, height) : CentredRect(r, height, length);
    };
    const qint32 barcodeTop = sized(sized(d.Barcode->GetDesignRect(), 0), document->MaxBarcodeSize).top;
    EXPECT_LE(barcodeTop, d.Barcode->GetDesignRect().top);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    ASSERT_TRUE(client->MergeRecord(m_list.Rows[0].RecNo()));
    qint32 top = designedTop;
    for (TDrawRect* frame : document->Stacking)
        if (frame->GetKind() == KindSenderAddress || frame->GetKind() == KindSenderName ||
            frame->GetKind() == KindAddition)
            top = std::min(top, frame->GetDesignRect().top);
    // A mail address printed whole on one line reads at its floor only in the room above.
    if (mail == 1)
        EXPECT_LT(top, designedTop) << "the mail address on one line";
    else
        EXPECT_LE(top, designedTop);
    EXPECT_GE(top, barcodeTop);
    client->RestoreMerge();
}

// A name frame crowded by five joint names takes the free room of the face before it shrinks: on 長形4号 in
// the manual set every name reads at least 2 mm, honorifics included.
TEST_F(PaperFormatsPrint, CrowdedNameTakesFreeRoomBeforeItShrinks)
{
    TMemoryRow family = m_list.Rows[0];
    for (int i = 4; i <= 5; ++i) {
        family.Fields.insert(QStringLiteral("Joint%1").arg(i),
                             i == 4 ? QStringLiteral("次郎") : QStringLiteral("三郎"));
        family.Fields.insert(QStringLiteral("JointPrint%1").arg(i), true);
    }
    family.Fields.insert(QStringLiteral("JointHonor5"), QStringLiteral("ちゃん"));
    m_list.Rows = {family};
    for (const int paper : {9, 10}) {
        SCOPED_TRACE(paper);
        std::unique_ptr<TLayoutDocument> document;
        ReadPdfWords(Print(paper, true, &document));
        ASSERT_TRUE(document);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(family.RecNo()));
        TNameRect* name = document->Detailed().Name;
        ASSERT_EQ(name->GetJointCount(), 5);
        EXPECT_GE(SmallestEmMm(*name), 2.0);
        client->RestoreMerge();
    }
}

// A family of four as sender: 山本 健太 with 美咲, 陽翔 with his note and 結衣, TEL and E-Mail, writing to
// the 山田 family.
TMemoryRow YamamotoSenderRow()
{
    return MemoryRow({{"RecNo", 9},
                      {"Name", "山本 健太"},
                      {"Joint1", "美咲"},
                      {"JointPrint1", true},
                      {"Joint2", "陽翔"},
                      {"JointPrint2", true},
                      {"Note2", "（長男）"},
                      {"Joint3", "結衣"},
                      {"JointPrint3", true},
                      {"Pos", "2220033"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "横浜市港北区新横浜二丁目１５番地１０"},
                      {"Adrs2", "グリーンハイツ新横浜１２０５号"},
                      {"Head1", "TEL"},
                      {"Addition1", "0454560789"},
                      {"AdditionPrint1", true},
                      {"Head2", "E-Mail"},
                      {"Addition2", "kenta.yamamoto@example.jp"},
                      {"AdditionPrint2", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}

TMemoryRow YamadaFamilyRow()
{
    return MemoryRow({{"RecNo", 1},
                      {"PrivCorp", true},
                      {"NameKanji", "山田 太郎"},
                      {"JointPrint", true},
                      {"Joint1", "花子"},
                      {"JointPrint1", true},
                      {"Pos", "1540001"},
                      {"Tdfkn", "東京都"},
                      {"Adrs1", "世田谷区池尻三丁目２１番３０号"},
                      {"Adrs2", "池尻パークハウス４０６号"},
                      {"Sender", 9}});
}

// A family sender on the lying 長形4号 reads: every glyph at its floor or above, the note
// of a joint name at two thirds of the name, the names at least as large as the sender's lines.
TEST_F(PaperFormatsPrint, FamilySenderOnALyingEnvelopeReadsAtItsSizes)
{
    m_list.Rows = {YamadaFamilyRow()};
    m_senders.Rows = {YamamotoSenderRow()};
    m_senders.Default = 9;
    std::unique_ptr<TLayoutDocument> document;
    const PdfWords pdf = ReadPdfWords(Print(11, false, &document));
    ASSERT_TRUE(document);
    ASSERT_FALSE(pdf.words.empty());
    bool note = false;
    for (const PdfWord& word : pdf.words) {
        EXPECT_GE(WordEmMm(word), SenderFloor)
            << word.text.toStdString() << " at " << WordEmMm(word) << " mm";
        note = note || word.text.contains(QStringLiteral("長男"));
    }
    EXPECT_TRUE(note);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    ASSERT_TRUE(client->MergeRecord(1));
    TNameRect* name = document->Simple().SenderName;
    ASSERT_EQ(name->GetJointCount(), 3);
    const auto [least, most] = EmRangeMm(*name);
    double lines = 0;
    for (TMetaRect* line :
         std::initializer_list<TMetaRect*>{document->Simple().SenderAddress, document->Simple().Contacts[0],
                                           document->Simple().Contacts[1]})
        lines = std::max(lines, EmRangeMm(*line).second);
    EXPECT_GE(least, SenderFloor);
    EXPECT_NEAR(least, most * 2 / 3, 0.05) << "the note beside a name at " << most << " mm";
    EXPECT_GE(most + 0.045, lines);
    client->RestoreMerge();
    EXPECT_FALSE(PrintsBelowFloor(*document, {1}));
}

// The sender's name slider at its largest makes the names of a firm and of a family larger on 長形3号 縦: the
// band takes free room of the face for them, every word still reads, the sender stays below the recipient's
// name and address and no glyphs of two frames meet.
TEST_F(PaperFormatsPrint, SenderNameSliderGrowsTheNames)
{
    // A family without contacts too: its empty contact frames give their room up.
    TMemoryRow uncontactable = FamilySenderRow(7);
    for (int i = 1; i <= 4; ++i)
        uncontactable.Fields.insert(QStringLiteral("AdditionPrint%1").arg(i), false);
    const std::pair<const char*, TMemoryRow> senders[] = {{"firm", CompanySenderRow(7)},
                                                          {"family", FamilySenderRow(7)},
                                                          {"family without contacts", uncontactable}};
    for (const auto& [what, sender] : senders) {
        SCOPED_TRACE(what);
        m_senders.Rows = {sender};
        m_list.Rows = {Book().front()};
        double names[2] = {0, 0};
        for (const int level : {3, 5}) {
            SCOPED_TRACE(level);
            const QString pdfPath = m_folders.FilePath(QStringLiteral("slider-%1.pdf").arg(level));
            TPrinter* printer =
                UseVirtualPdfPrinter(pdfPath, m_folders.FilePath(QStringLiteral("Layout.pi")), m_printerInfo);
            TLayoutContext context = m_context;
            context.Printer = m_printerInfo.get();
            const std::unique_ptr<TLayoutDocument> document = Layout(context, 6, false);
            ASSERT_TRUE(document);
            TLayoutSettings detail = document->Settings;
            detail.SetInt(LayoutSettingsField::SenderNameLevel, level);
            document->ApplyDetails(detail, false, document->DetailShown());
            TPrintSettings settings;
            settings.RecNos = {1};
            ASSERT_TRUE(RunPrintJob(*MakePrintClient(*document), *printer, settings, {}).Ok);
            for (const PdfWord& word : ReadPdfWords(pdfPath).words)
                EXPECT_GE(WordEmMm(word), SenderFloor) << word.text.toStdString() << " at " << WordEmMm(word);

            const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
            ASSERT_TRUE(client->MergeRecord(1));
            const PieceLook look = LookAtPiece(*document);
            names[level == 5] = look.senderName;
            EXPECT_GE(look.senderName + 0.045, look.senderLines);
            EXPECT_LE(look.sender, look.name * 0.85);
            EXPECT_LE(look.sender, *std::min_element(look.address.begin(), look.address.end()) * 0.97);
            ExpectFramesApart(look);
            client->RestoreMerge();
            EXPECT_FALSE(PrintsBelowFloor(*document, {1}));
        }
        // A firm's least name is its company lines (2.4 mm against 1.7), a family's its names (3.8
        // against 2.6).
        EXPECT_GE(names[1], names[0] * 1.3) << names[0] << " mm at level 3, " << names[1] << " at 5";
    }
}

// The recipient's additional items read a tenth below the name like its address: a telephone number beside
// a name drawn narrow on a 12-up label, which reads at about 2.1 mm.
TEST_F(PaperFormatsPrint, RecipientItemsStayClearlyBelowTheName)
{
    TMemoryRow person = m_list.Rows[5];
    person.Fields.insert(QStringLiteral("Tel"), QStringLiteral("0312345678"));
    m_list.Rows = {person};
    m_printerInfo = std::make_unique<TPrinterInfo>(m_folders.FilePath(QStringLiteral("Layout.pi")));
    TLayoutContext context = m_context;
    context.Printer = m_printerInfo.get();
    const std::unique_ptr<TLayoutDocument> document = Layout(context, 18, true);
    ASSERT_TRUE(document);
    std::array<TAdditionChoice, 4> items{};
    items[0] = {true, AdditionCode::Tel, {}};
    ASSERT_TRUE(TLayoutEditor(*document).SetAdditions(items, false, 0));
    TAdditionRect* tel = document->Additions(document->DetailedSet)[0];
    // Drawn taller than its line, as a user may drag it.
    const TRect r = tel->GetDesignRect();
    tel->SetDesignRect({r.left, r.top, r.left + 2 * r.Width(), r.top + 4 * r.Height()});
    TNameRect* name = document->Detailed().Name;
    const TRect n = name->GetDesignRect();
    name->SetDesignRect({n.left, n.top, n.left + n.Width() / 5, n.bottom});
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    ASSERT_TRUE(client->MergeRecord(person.RecNo()));
    const double nameEm = EmRangeMm(*name).second;
    const auto [least, most] = EmRangeMm(*tel);
    EXPECT_GE(least, 1.5);
    EXPECT_LE(most, nameEm / 1.1 * 1.001) << "the item at " << most << " mm beside the name at " << nameEm;
    client->RestoreMerge();
}

// A name outside CP932 and the variant kanji print as themselves in the name and company frames (a company
// is CP932 text), written down and across the postcard, and come back from the PDF as themselves.
TEST_F(PaperFormatsPrint, NameOutsideShiftJisComesBackAsItself)
{
    m_list.Rows[0].Fields.insert(QStringLiteral("NameKanji"), WideToHexText(QStringLiteral("𠮷田 髙﨑")));
    m_list.Rows[3].Fields.insert(QStringLiteral("CorpKanji"), QStringLiteral("野﨑髙商事"));
    // A sender of none of these characters.
    m_senders.Rows[0].Fields.insert(QStringLiteral("Name"), QStringLiteral("差出 七子"));
    for (const char* joint : {"JointPrint1", "JointPrint2"})
        m_senders.Rows[0].Fields.insert(QLatin1String(joint), false);
    for (const int paper : {0, 1}) {
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "paper " << paper << (detailed ? " detailed" : " simple"));
            const PdfWords pdf = ReadPdfWords(Print(paper, detailed));
            QString text;
            for (const PdfWord& word : pdf.words)
                text += word.text;
            EXPECT_EQ(text.count(QString::fromUtf8("𠮷")), 1) << text.toStdString();
            EXPECT_EQ(text.count(QString::fromUtf8("髙")), 3) << text.toStdString();
            EXPECT_EQ(text.count(QString::fromUtf8("﨑")), 3) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("野"))) << text.toStdString();
        }
    }
}

// The recipients of every paper, set, sender and barcode choice: a person with joint names and the room
// number alone on its line, a company addressed 御中 with its department and one without, a firm's person
// with a long building line, a long firm addressed 御中 with a department of two parts and a foundation
// addressed 御中 without one.
std::vector<TMemoryRow> MatrixRecipients()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", true},
                       {"NameKanji", "佐々木 一郎"},
                       {"JointPrint", true},
                       {"Joint1", "洋子"},
                       {"JointPrint1", true},
                       {"Joint2", "翔太"},
                       {"JointPrint2", true},
                       {"Pos", "1600023"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "新宿区西新宿2-5-1"},
                       {"Adrs2", "西新宿パークハイツ"},
                       {"Adrs3", "301"}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"CorpKanji", "株式会社ソラノ電機"},
                       {"Dptmnt", "総務部　人事課"},
                       {"Pos", "4600008"},
                       {"Tdfkn", "愛知県"},
                       {"Adrs1", "名古屋市中区栄三丁目５番１２号"},
                       {"Adrs2", "栄センタービル７階"}}),
            MemoryRow({{"RecNo", 3},
                       {"PrivCorp", false},
                       {"CorpKanji", "有限会社ハルカゼ食品"},
                       {"Pos", "5300001"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "大阪市北区梅田一丁目１１番４号"},
                       {"Adrs2", "大阪駅前第四ビル１１階"}}),
            MemoryRow({{"RecNo", 4},
                       {"PrivCorp", false},
                       {"NameKanji", "中村 和也"},
                       {"CorpKanji", "北斗精機株式会社"},
                       {"Dptmnt", "技術開発部"},
                       {"Post", "課長"},
                       {"Pos", "1006712"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "千代田区丸の内一丁目６番５号"},
                       {"Adrs2", "丸の内北口ビルディング東棟二十三階受付センター気付"}}),
            MemoryRow({{"RecNo", 5},
                       {"PrivCorp", false},
                       {"CorpKanji", "株式会社駿河湾マリンテクノロジー研究所"},
                       {"Dptmnt", "海洋観測事業部　品質保証課"},
                       {"Pos", "4240901"},
                       {"Tdfkn", "静岡県"},
                       {"Adrs1", "静岡市清水区三保２丁目１４番地"},
                       {"Adrs2", "清水港湾技術センター３号棟"}}),
            MemoryRow({{"RecNo", 6},
                       {"PrivCorp", false},
                       {"CorpKanji", "一般社団法人　泉州ものづくり振興協議会"},
                       {"Pos", "5960045"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "岸和田市別所町三丁目１３番２６号"},
                       {"Adrs2", "岸和田産業会館４階"}})};
}

// What a record prints as stored: its names, company lines, postal code, each address line and its
// honorific.
QStringList StoredTexts(const TMemoryRow& row)
{
    QStringList texts;
    for (const char* field : {"NameKanji", "CorpKanji", "Dptmnt", "Post", "Pos", "Adrs2", "Adrs3"})
        texts << row.Fields.value(QLatin1String(field)).toString();
    for (int i = 1; i <= 3; ++i)
        if (row.Fields.value(QStringLiteral("JointPrint%1").arg(i)).toBool())
            texts << row.Fields.value(QStringLiteral("Joint%1").arg(i)).toString();
    texts << row.Fields.value(QStringLiteral("Tdfkn")).toString() +
                 row.Fields.value(QStringLiteral("Adrs1")).toString();
    texts << (row.Fields.value(QStringLiteral("NameKanji")).toString().isEmpty() ? QStringLiteral("御中")
                                                                                 : QStringLiteral("様"));
    return texts;
}

// A firm's branch as sender: a long company, a department of three parts, a title, three address lines and
// TEL, FAX and URL.
TMemoryRow BranchSenderRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", "宮前 隆之"},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "株式会社ミヤマエ総合設備エンジニアリングサービス"},
                      {"Dptmnt", "関西支社　営業推進本部　第二営業部"},
                      {"Post", "部長"},
                      {"Pos", "5410053"},
                      {"Tdfkn", "大阪府"},
                      {"Adrs1", "大阪市中央区本町四丁目"},
                      {"Adrs2", "本町ミヤマエビル別館"},
                      {"Adrs3", "十階"},
                      {"Head1", "TEL"},
                      {"Addition1", "0662345678"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0662345679"},
                      {"AdditionPrint2", true},
                      {"Head3", "URL"},
                      {"Addition3", "https://www.miyamae.example.jp/"},
                      {"AdditionPrint3", true}});
}

// A firm's research centre as sender: a long company, a long department, a title of two parts, an address
// that takes four lines and TEL, FAX, 携帯 and メール. Its digits are 0, 8 and 9.
TMemoryRow ResearchSenderRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", "雪村 慎吾"},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "株式会社北陸アドバンストマテリアルソリューションズ"},
                      {"Dptmnt", "先端複合材料研究開発センター"},
                      {"Post", "上席執行役員　兼　技術開発統括本部長"},
                      {"Pos", "9208089"},
                      {"Tdfkn", "石川県"},
                      {"Adrs1", "金沢市広岡三丁目８番８号"},
                      {"Adrs2", "金沢駅西ビジネスパーク北陸先端素材館"},
                      {"Adrs3", "九階　研究開発推進フロア"},
                      {"Head1", "TEL"},
                      {"Addition1", "0762898080"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0762898089"},
                      {"AdditionPrint2", true},
                      {"Head3", "携帯"},
                      {"Addition3", "09089808098"},
                      {"AdditionPrint3", true},
                      {"Head4", "メール"},
                      {"Addition4", "info@hokuriku-am.example.jp"},
                      {"AdditionPrint4", true}});
}

// A family of four as sender: 小鳥遊 雅人 with three joint names, TEL, 携帯 and メール.
TMemoryRow FamilyOfFourSenderRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", "小鳥遊 雅人"},
                      {"Joint1", "千晶"},
                      {"JointPrint1", true},
                      {"Joint2", "大和"},
                      {"JointPrint2", true},
                      {"Joint3", "結衣"},
                      {"JointPrint3", true},
                      {"Pos", "0890098"},
                      {"Tdfkn", "北海道"},
                      {"Adrs1", "函館市五稜郭町９８番地"},
                      {"Adrs2", "五稜郭レジデンス９０８号"},
                      {"Head1", "TEL"},
                      {"Addition1", "0980980989"},
                      {"AdditionPrint1", true},
                      {"Head2", "携帯"},
                      {"Addition2", "08098890980"},
                      {"AdditionPrint2", true},
                      {"Head3", "メール"},
                      {"Addition3", "masato@takanashi.example.jp"},
                      {"AdditionPrint3", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}

// The sender's band beside the customer barcode's quiet zone takes the free room of the face as it does
// without the barcode: in the manual set, with the telephone numbers hyphenated as the program prints them,
// every text of the firm and of the family reads at least at the face's size (1.5 mm where the band has the
// room beside the zone and past it: the standing postcards and envelopes at the smallest and the largest
// barcode), and nothing stands within 2 mm of the bars.
TEST_F(PaperFormatsPrint, SenderBesideTheBarcodeKeepsItsSize)
{
    ASSERT_EQ(
        LoadHyphenLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR), QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/")),
        0);
    struct Face
    {
        int paper;
        const char* name;
        int barcodeSize;
        double leastMm;
    };
    const Face faces[] = {{15, "洋形4号", -1, SenderFloor},
                          {0, "郵便はがき", 0, SenderFloor},
                          {0, "郵便はがき", -1, SenderFloor},
                          {9, "長形4号", -1, SenderFloor},
                          {8, "長形3号", 2, 1.9}};
    m_largestBarcode = true;
    const std::pair<const char*, TMemoryRow> senders[] = {{"firm", BranchSenderRow()},
                                                          {"family", FamilySenderRow(7)}};
    for (const Face& face : faces) {
        ASSERT_EQ(Cp932::toUnicode(Format(face.paper).Name), QString::fromUtf8(face.name));
        m_barcodeSize = face.barcodeSize;
        for (const auto& [what, sender] : senders) {
            SCOPED_TRACE(std::string(face.name) + " " + what);
            m_senders.Rows = {sender};
            std::unique_ptr<TLayoutDocument> document;
            const PdfWords pdf = ReadPdfWords(Print(face.paper, true, &document));
            ASSERT_TRUE(document);
            const TBarcodeRect& barcode = *document->Detailed().Barcode;
            ASSERT_TRUE(barcode.Visible());
            // The hyphens of the telephone numbers, two a number.
            qsizetype hyphens = 0;
            for (const PdfWord& word : pdf.words) {
                EXPECT_GE(WordEmMm(word), face.leastMm - 0.005) << word.text.toStdString();
                hyphens += word.text.count(QRegularExpression(QStringLiteral("[-ー－]")));
            }
            EXPECT_GE(hyphens, 4);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
            ASSERT_TRUE(client->MergeRecord(m_list.Rows[0].RecNo()));
            for (const auto& [frame, glyph] : LookAtPiece(*document).glyphs)
                EXPECT_FALSE(InQuietZone(BarsMm(barcode), glyph.box)) << "kind " << int(frame->GetKind());
            client->RestoreMerge();
        }
    }
    m_barcodeSize = -1;
    FreeHyphenLibrary();
}

// The senders of the matrix with what each prints as stored. The firms' titles end and their names begin
// with a character none of their other texts uses, so their places tell where the title stands from the name.
// The long firm and the family of four print at every barcode size the paper offers, the others without the
// barcode and at its largest.
struct MatrixSender
{
    const char* what;
    std::vector<TMemoryRow> rows;
    QStringList texts;
    bool everySize = false;
    char32_t titleEnd = 0, nameStart = 0;
};

std::vector<MatrixSender> MatrixSenders()
{
    const QStringList family = {"𠮷田花子",
                                "健一",
                                "髙﨑桜",
                                "9080908",
                                "沖縄県島尻郡渡嘉敷村９８９",
                                "渡嘉敷ハイツ８０９号",
                                "TEL0989890909",
                                "FAX0989890990",
                                "携帯09098980808",
                                "E-Mailhanako@example.jp"};
    const QStringList branch = {"宮前隆之",
                                "株式会社ミヤマエ総合設備エンジニアリングサービス",
                                "関西支社営業推進本部第二営業部",
                                "部長",
                                "5410053",
                                "大阪府大阪市中央区本町四丁目",
                                "本町ミヤマエビル別館",
                                "十階",
                                "TEL0662345678",
                                "FAX0662345679",
                                "URLhttps://www.miyamae.example.jp/"};
    const QStringList research = {"雪村慎吾",
                                  "株式会社北陸アドバンストマテリアルソリューションズ",
                                  "先端複合材料研究開発センター",
                                  "上席執行役員兼技術開発統括本部長",
                                  "9208089",
                                  "石川県金沢市広岡三丁目８番８号",
                                  "金沢駅西ビジネスパーク北陸先端素材館",
                                  "九階研究開発推進フロア",
                                  "TEL0762898080",
                                  "FAX0762898089",
                                  "携帯09089808098",
                                  "メールinfo@hokuriku-am.example.jp"};
    const QStringList four = {"小鳥遊雅人",
                              "千晶",
                              "大和",
                              "結衣",
                              "0890098",
                              "北海道函館市五稜郭町９８番地",
                              "五稜郭レジデンス９０８号",
                              "TEL0980980989",
                              "携帯08098890980",
                              "メールmasato@takanashi.example.jp"};
    return {{"family", {FamilySenderRow(7)}, family},
            {"firm", {BranchSenderRow()}, branch, false, U'長', U'宮'},
            {"none", {}, {}},
            {"research", {ResearchSenderRow()}, research, true, U'長', U'雪'},
            {"familyOfFour", {FamilyOfFourSenderRow()}, four, true}};
}

// The sum of the character counts of texts.
std::map<uint, int> CharacterCounts(const QStringList& texts)
{
    std::map<uint, int> counts;
    for (const QString& text : texts)
        for (const auto& [c, n] : PrintedCharacterCounts(text))
            counts[c] += n;
    return counts;
}

// How far a firm's title stands from its name in reading order: 0 where the title's last character stands
// directly before the name's first, in the same line or at the end of the line before it (the column to the
// right in vertical writing), with no other sender's text between; otherwise the distance in mm between the
// two characters' boxes; -1 where either does not print.
double TitleFromName(const PieceLook& look, char32_t titleEnd, char32_t nameStart, bool vertical)
{
    const Glyph* title = nullptr;
    const Glyph* name = nullptr;
    std::vector<const Glyph*> sender;
    for (const auto& [frame, glyph] : look.glyphs)
        if (std::find(look.senderFrames.begin(), look.senderFrames.end(), frame) != look.senderFrames.end()) {
            if (glyph.ch == titleEnd)
                title = &glyph;
            else if (glyph.ch == nameStart && !name)
                name = &glyph;
            else
                sender.push_back(&glyph);
        }
    if (!title || !name)
        return -1;
    // Across the lines in their order (right to left in vertical writing), and along a line.
    const auto across = [vertical](const QRectF& r) { return vertical ? -r.center().x() : r.center().y(); };
    const auto along = [vertical](const QRectF& r) {
        return vertical ? std::pair(r.top(), r.bottom()) : std::pair(r.left(), r.right());
    };
    const QRectF& t = title->box;
    const QRectF& n = name->box;
    const double em = qMax(title->em, name->em);
    const double step = across(n) - across(t);
    const auto between = [&](const Glyph* g) {
        if (qAbs(step) < em / 2)
            return qAbs(across(g->box) - across(t)) < em / 2 &&
                   along(g->box).first >= along(t).second - 0.05 &&
                   along(g->box).second <= along(n).first + 0.05;
        const double from = qMin(along(t).first, along(n).first), to = qMax(along(t).second, along(n).second);
        return across(g->box) > across(t) + title->em / 2 && across(g->box) < across(n) - name->em / 2 &&
               along(g->box).second > from && along(g->box).first < to;
    };
    const bool sameLine = qAbs(step) < em / 2 && along(n).first >= along(t).second - 0.05;
    const bool lineBefore = step >= em / 2 && step < 2.5 * em;
    if ((sameLine || lineBefore) && std::none_of(sender.begin(), sender.end(), between))
        return 0;
    const double dx = qMax(0.0, qMax(t.left() - n.right(), n.left() - t.right()));
    const double dy = qMax(0.0, qMax(t.top() - n.bottom(), n.top() - t.bottom()));
    return qMax(std::hypot(dx, dy), 0.01);
}

// The checks of the matrix that do not hold yet on a paper in one set, as "PaperN set check": their failures
// are told on the output, cell by cell, but not counted. A listed check that holds on every cell fails, so
// that the list only shrinks.
const std::set<std::string> NotYetHeld = {};

// The failures of one paper's checks, by set and check and by cell (a sender and barcode choice): the worst
// of each cell told.
class MatrixTally
{
public:
    explicit MatrixTally(std::string paper) : m_paper(std::move(paper)) {}
    // by: how far it misses, the larger the worse.
    void Fail(const std::string& set, const std::string& check, const std::string& cell,
              const std::string& message, double by = 1)
    {
        Failures& f = m_failures[m_paper + " " + set + " " + check][cell];
        if (f.count++ == 0 || by > f.by) {
            f.by = by;
            f.worst = message;
        }
    }
    void Close()
    {
        for (const auto& [key, cells] : m_failures) {
            const bool listed = NotYetHeld.count(key) > 0;
            for (const auto& [cell, f] : cells) {
                if (listed)
                    std::cout << "[ NOT YET  ] " << key << " " << cell << ": " << f.count << " times, worst "
                              << f.worst << std::endl;
                else
                    ADD_FAILURE() << key << " " << cell << ": " << f.count << " times, worst " << f.worst;
            }
        }
        for (const std::string& key : NotYetHeld)
            if (key.rfind(m_paper + " ", 0) == 0 && !m_failures.count(key))
                ADD_FAILURE() << key << " holds now: take it off NotYetHeld";
    }

private:
    struct Failures
    {
        int count = 0;
        double by = 0;
        std::string worst;
    };
    std::string m_paper;
    std::map<std::string, std::map<std::string, Failures>> m_failures;
};

std::string Mm(double mm)
{
    return QString::number(mm, 'f', 2).toStdString() + " mm";
}

// One paper a run, so that ctest runs the papers side by side.
class PaperFormatsPrintByPaper : public PaperFormatsPrint, public ::testing::WithParamInterface<int>
{
};

INSTANTIATE_TEST_SUITE_P(Matrix, PaperFormatsPrintByPaper, ::testing::Range(0, 29),
                         [](const auto& info) { return "Paper" + std::to_string(info.param); });

// Every paper with a recipient, in both sets, with each sender and with the barcode off and at its largest
// size (the long firm and the family of four at every size), prints every text of six kinds of records and of
// the sender: each page holds every character of what its record and sender store, line by line; the
// recipient reads at 2 mm and the sender at 1.5 mm or the wizard says the text is small; the addressee, the
// name or the line with 御中, leads the recipient's other texts by a tenth; a firm's title stands directly
// before its name; the sender's least text beside a smaller barcode is no smaller than beside a larger one;
// nothing stands within 2 mm of the bars and no glyphs of two frames meet.
TEST_P(PaperFormatsPrintByPaper, EveryTextOfEveryChoiceIsOnThePage)
{
    const int paper = GetParam();
    ASSERT_EQ(m_formats.Formats.size(), 29u);
    const TPaperFormat& format = Format(paper);
    const bool label = format.Kind == PaperLabel;
    // A card prints its sender alone, a reply postcard the sender as its recipient.
    if (format.Kind == PaperCard || (!label && format.Count1 < 5))
        GTEST_SKIP() << "no recipient beside a sender";
    m_list.Rows = MatrixRecipients();
    m_largestBarcode = true;
    MatrixTally tally("Paper" + std::to_string(paper));
    for (const bool manual : {false, true}) {
        const bool withSender = !label && (manual ? format.Count2 > 9 : true);
        for (const MatrixSender& sender : MatrixSenders()) {
            // Without sender frames every sender prints as none.
            if (!withSender && !sender.rows.empty())
                continue;
            m_senders.Rows = sender.rows;
            m_senders.Default = 7;
            QSet<uint> recipientLetters;
            for (const TMemoryRow& row : m_list.Rows)
                for (const auto& [c, n] : CharacterCounts(StoredTexts(row)))
                    if (!QChar::isDigit(c) && c != u'-')
                        recipientLetters.insert(c);
            for (const auto& [c, n] : CharacterCounts(sender.texts))
                recipientLetters.remove(c);
            const std::string set = manual ? "manual" : "automatic";
            // The sender's least em in each record's piece at each barcode size.
            std::map<int, std::map<qint32, double>> senderLeast;
            // Off first: the layout tells the largest size the paper offers.
            std::vector<int> choices = {-1};
            for (size_t at = 0; at < choices.size(); ++at) {
                const int size = choices[at];
                const std::string choice =
                    size < 0 ? "off" : std::to_string(BarcodeSizes[size_t(size)]) + "pt";
                SCOPED_TRACE(PaperName(format, manual) + " sender " + sender.what + " barcode " + choice);
                m_barcodeSize = size;
                m_largestBarcode = size >= 0;
                std::map<qint32, PieceLook> looks;
                std::unique_ptr<TLayoutDocument> document;
                const PdfWords pdf = ReadPdfWords(
                    Print(paper, manual, &document, [&looks](qint32 recNo, TLayoutDocument& merged) {
                        looks[recNo] = LookAtPiece(merged);
                    }));
                ASSERT_TRUE(document);
                if (size < 0 && document->MaxBarcodeSize >= 0) {
                    if (sender.everySize)
                        for (int i = 0; i <= document->MaxBarcodeSize; ++i)
                            choices.push_back(i);
                    else
                        choices.push_back(document->MaxBarcodeSize);
                }
                const TBarcodeRect* bars = manual ? document->Detailed().Barcode : document->Simple().Barcode;
                if (size >= 0 && !bars->Visible())
                    continue; // the paper offers no barcode at that size
                ASSERT_EQ(bars->Visible(), size >= 0);
                const std::string cellName = std::string(sender.what) + " " + choice;
                const auto fail = [&](const char* check, const std::string& message, double by = 1) {
                    tally.Fail(set, check, cellName, message, by);
                };
                // The records of each page: one a page, or a sheet's faces in turn.
                const std::optional<TLabelGrid> grid = MakePrintClient(*document)->Grid(96, 96);
                const size_t perPage = grid && grid->Faces() > 0 ? size_t(grid->Faces()) : 1;
                ASSERT_EQ(pdf.pages.size(), (m_list.Rows.size() + perPage - 1) / perPage);
                std::vector<TDataList> recNos(pdf.pages.size());
                for (size_t r = 0; r < m_list.Rows.size(); ++r)
                    recNos[r / perPage].push_back(m_list.Rows[r].RecNo());

                // Each page's characters against what its records and sender store.
                std::vector<std::map<uint, int>> printed(pdf.pages.size());
                for (const PdfWord& word : pdf.words)
                    for (const auto& [c, n] : PrintedCharacterCounts(word.text))
                        printed[size_t(word.page)][c] += n;
                for (size_t page = 0; page < pdf.pages.size(); ++page) {
                    QStringList expected;
                    for (size_t r = 0; r < m_list.Rows.size(); ++r)
                        if (r / perPage == page)
                            expected << StoredTexts(m_list.Rows[r]) << sender.texts;
                    QString missing;
                    for (const auto& [c, n] : CharacterCounts(expected)) {
                        const auto found = printed[page].find(c);
                        if (found == printed[page].end() || found->second < n)
                            missing += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
                    }
                    if (!missing.isEmpty())
                        fail("text", "page " + std::to_string(page) + " lacks " + missing.toStdString(),
                             double(missing.size()));
                }

                // Sizes read from the page: a word with a letter only the recipients use is the recipient's;
                // where one is below its floor the wizard's notice shows for its records.
                std::vector<int> noticed(pdf.pages.size(), -1);
                for (const PdfWord& word : pdf.words) {
                    bool recipient = false;
                    for (const auto& [c, n] : PrintedCharacterCounts(word.text))
                        recipient = recipient || recipientLetters.contains(c);
                    const double floor = recipient ? RecipientFloor : SenderFloor;
                    if (WordEmMm(word) >= floor)
                        continue;
                    int& notice = noticed[size_t(word.page)];
                    if (notice < 0)
                        notice = PrintsBelowFloor(*document, recNos[size_t(word.page)]) ? 1 : 0;
                    if (notice != 1)
                        fail("floor",
                             word.text.toStdString() + " set at " + Mm(WordEmMm(word)) +
                                 " without the notice",
                             floor - WordEmMm(word));
                }

                // Each record as the print loop merged it: the addressee leads, a firm's title stands before
                // its name, nothing stands by the bars, no glyphs of two frames meet.
                const QRectF barsMm = BarsMm(*bars);
                for (const TMemoryRow& row : m_list.Rows) {
                    const std::string record = "record " + std::to_string(row.RecNo()) + ": ";
                    const auto found = looks.find(row.RecNo());
                    if (found == looks.end() || found->second.name <= 0) {
                        fail("text", record + "no addressee");
                        continue;
                    }
                    const PieceLook& look = found->second;
                    std::vector<double> lines = look.address;
                    lines.push_back(look.company);
                    for (const double em : lines)
                        if (em * 1.1 > look.name * 1.001)
                            fail("leads",
                                 record + "the addressee at " + Mm(look.name) + " beside a line at " +
                                     Mm(em) + " (" + QString::number(look.name / em, 'f', 3).toStdString() +
                                     "x)",
                                 1.1 - look.name / em);
                    if (sender.titleEnd && withSender) {
                        const double from =
                            TitleFromName(look, sender.titleEnd, sender.nameStart, format.Direction == 0);
                        if (from != 0)
                            fail("title",
                                 record + (from < 0 ? "the title or the name does not print"
                                                    : "the title " + Mm(from) + " from its name"),
                                 from < 0 ? 1000 : from);
                    }
                    if (withSender && look.senderLeast > 0)
                        senderLeast[size][row.RecNo()] = look.senderLeast;
                    for (const auto& [frame, glyph] : look.glyphs)
                        if (size >= 0 && InQuietZone(barsMm, glyph.box))
                            fail("quiet", record + "a glyph of kind " +
                                              std::to_string(int(frame->GetKind())) + " at " +
                                              Mm(glyph.box.x()) + "," + Mm(glyph.box.y()) +
                                              " within 2 mm of the bars");
                    for (size_t i = 0; i < look.glyphs.size(); ++i)
                        for (size_t j = i + 1; j < look.glyphs.size(); ++j) {
                            const auto& [f, a] = look.glyphs[i];
                            const auto& [g, b] = look.glyphs[j];
                            if (f != g && a.box.adjusted(0.05, 0.05, -0.05, -0.05).intersects(b.box))
                                fail("apart", record + "glyphs of two frames meet at " + Mm(a.box.x()) + "," +
                                                  Mm(a.box.y()));
                        }
                }
            }
            // No barcode size squeezes the sender more than a larger one.
            if (sender.everySize && senderLeast.size() > 2) {
                for (auto smaller = senderLeast.upper_bound(-1); smaller != senderLeast.end(); ++smaller)
                    for (auto larger = std::next(smaller); larger != senderLeast.end(); ++larger)
                        for (const auto& [recNo, least] : smaller->second)
                            if (const auto other = larger->second.find(recNo);
                                other != larger->second.end() && least < other->second - 0.01)
                                tally.Fail(set, "sizes", sender.what,
                                           "record " + std::to_string(recNo) + ": the sender at " +
                                               Mm(least) + " beside " +
                                               std::to_string(BarcodeSizes[size_t(smaller->first)]) +
                                               "pt, at " + Mm(other->second) + " beside " +
                                               std::to_string(BarcodeSizes[size_t(larger->first)]) + "pt",
                                           other->second - least);
            }
        }
    }
    m_largestBarcode = false;
    m_barcodeSize = -1;
    tally.Close();
}

} // namespace
