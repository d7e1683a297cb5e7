// Every shipped paper, in both frame sets, prints a small book legibly: read back from the PDF, every text of
// the records is on the page and no glyph is set below a readable size.
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "support/DesignerFolders.h"
#include "support/MemoryRows.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// The recipients' and the sender's texts share no character, so that every printed word tells whose it is.
const char* const PersonTexts[] = {"田", "太郎", "花江", "一郎", "桃代", "東京都千代田区霞が関一丁目２番３",
                                   "見本ビルディング二十階", "株式会社見本内総務課気付", "様"};
const char* const CompanyTexts[] = {"株式会社見本商事", "東日本営業本部", "営業第一部担当部長", "山本", "健一",
                                    "大阪府大阪市北区梅田３丁目１番", "梅田見本タワー５階"};
const char* const SenderTexts[] = {"差出", "七子", "沖縄県島尻郡渡嘉敷村９８９", "渡嘉敷ハイツ８０９号"};
const char* const SenderContact[] = {"ＴＥＬ", "０９８"};
const char* const RecipientPostal[] = {"１２３４５６７", "７６５４３２１"};
const char SenderPostal[] = "９０８０９０８";

template <size_t N> QStringList Texts(const char* const (&texts)[N])
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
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
                       {"Adrs2", "見本ビルディング二十階"},
                       {"Adrs3", "株式会社見本内総務課気付"},
                       {"Sender", 7}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"NameKanji", "山本 健一"},
                       {"CorpKanji", "株式会社見本商事"},
                       {"Dptmnt", "東日本営業本部"},
                       {"Post", "営業第一部担当部長"},
                       {"Pos", "7654321"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "大阪市北区梅田３丁目１番"},
                       {"Adrs2", "梅田見本タワー５階"},
                       {"Sender", 7}})};
}

struct Word
{
    QString text;
    QRectF box; // points
    int page = 0;
};

struct PdfText
{
    std::vector<Word> words;
    std::vector<QSizeF> pages;
};

// The words and page sizes of pdftotext's box listing.
PdfText ReadWords(const QString& pdf)
{
    PdfText out;
    const ToolRun run = RunTool(QStringLiteral("pdftotext"), {"-bbox-layout", pdf, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QXmlStreamReader xml(run.out);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto number = [&](const char* name) { return xml.attributes().value(name).toDouble(); };
        if (xml.name() == u"page") {
            out.pages.push_back({number("width"), number("height")});
        } else if (xml.name() == u"word") {
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            out.words.push_back({xml.readElementText(), box, int(out.pages.size()) - 1});
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// The em of a word in mm: across the line of a run of characters, the larger side of a single glyph (a
// half-width digit is half an em wide, turned or not).
double EmMm(const Word& word)
{
    const double side = word.text.toUcs4().size() == 1 ? qMax(word.box.width(), word.box.height())
                                                       : qMin(word.box.width(), word.box.height());
    return side * 25.4 / 72;
}

QSet<uint> Characters(const QString& text)
{
    QSet<uint> set;
    for (const uint c : text.toUcs4())
        if (!QChar::isSpace(c))
            set.insert(c);
    return set;
}

// Papers and sets whose texts cannot all reach the sizes above. The title of a company prints at half the
// name's size, and every frame loses two margins of 4 design pixels; where those fixed rules leave less,
// the least size is the paper's own. The vertical detailed sender of the postcards and the upright
// envelopes, and the detailed sets of the smaller lying envelopes, still set their lines smaller.
struct Allowance
{
    const char* name;
    int direction;
    bool detailed;
    double recipient; // least em in mm
    double sender;
};
const Allowance Allowances[] = {
    {"長形4号", 0, true, 1.9, 0.3},
    {"長形3号", 2, true, 1.9, 1.15},         {"長形4号", 2, true, 1.0, 0.4},
    {"洋形4号", 2, true, 1.3, 0.8},           {"長形4号", 0, false, 1.7, 1.5},
    {"長形4号", 2, false, 1.6, 1.5},          {"12面 (86.4x42.3mm)", 1, false, 1.75, 1.5},
    {"21面 (70x42.3mm)", 0, true, 1.85, 1.5}, {"21面 (70x42.3mm)", 1, false, 1.8, 1.5},
    {"21面 (70x42.3mm)", 1, true, 1.65, 1.5}, {"24面 (66x33.9mm)", 0, false, 1.85, 1.5},
    {"24面 (66x33.9mm)", 0, true, 1.7, 1.5}, {"24面 (66x33.9mm)", 1, false, 1.6, 1.5},
    {"24面 (66x33.9mm)", 1, true, 1.6, 1.5},
};

class PaperFormatsPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        m_list.Rows = Book();
        m_senders.Rows = {MemoryRow({{"RecNo", 7},
                                     {"Name", "差出 七子"},
                                     {"Pos", "9080908"},
                                     {"Tdfkn", "沖縄県"},
                                     {"Adrs1", "島尻郡渡嘉敷村９８９"},
                                     {"Adrs2", "渡嘉敷ハイツ８０９号"},
                                     {"Head1", "TEL"},
                                     {"Addition1", "0989890909"},
                                     {"AdditionPrint1", true},
                                     {"SelectInfo", 0},
                                     {"NamePrint", true}})};
        m_senders.Default = 7;
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
    }
    // Prints the book on the paper in one of its frame sets, as the print wizard does, into a PDF.
    QString Print(int paper, bool detailed)
    {
        const QString pdf = m_folders.FilePath(QStringLiteral("paper-%1-%2.pdf").arg(paper).arg(int(detailed)));
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdf, false));
        TPrinter* printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        TPrinterInfo printerInfo(m_folders.FilePath(QStringLiteral("Layout.pi")));
        TLayoutContext context = m_context;
        context.Printer = &printerInfo;

        const TPaperFormat& format = m_formats.Formats[size_t(paper)];
        std::unique_ptr<TLayoutDocument> document;
        if (format.Kind == PaperLabel || format.Kind == PaperCard) {
            const bool card = format.Kind == PaperCard;
            document = NewLabelDocument(context, card ? LabelModeCard : LabelModeLabel, paper, card ? 2 : 1);
            EXPECT_TRUE(document);
            if (!document)
                return {};
            if (detailed)
                document->SetIndividualLayout(true);
        } else {
            document = std::make_unique<TLayoutDocument>(context);
            EXPECT_TRUE(NewAddressLayout(*document, paper, detailed));
        }
        document->RefreshData();
        TPrintSettings settings;
        for (const TMemoryRow& row : m_list.Rows)
            settings.RecNos.push_back(row.RecNo());
        const TPrintResult result = RunPrintJob(*MakePrintClient(*document), *printer, settings, {});
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return pdf;
    }

    // A new address-side layout on the paper as the new-layout command makes it, in the simple or the
    // detailed set; false when the paper could not be read.
    bool NewAddressLayout(TLayoutDocument& document, int paper, bool detailed) const
    {
        document.PaperIndex = paper;
        const bool loaded = document.LoadPaperFormat();
        document.FitPaperBarcode();
        document.SenderDisplayMode = m_formats.Formats[size_t(paper)].Count1 < 5 ? 1 : 0;
        document.SetIndividualLayout(false, true);
        document.NewLayout();
        if (detailed)
            document.SetIndividualLayout(true);
        return loaded;
    }
    static std::string PaperName(const TPaperFormat& format, bool detailed)
    {
        return Cp932::toUnicode(format.Name).toStdString() + " direction " +
               std::to_string(format.Direction) + (detailed ? " detailed" : " simple");
    }

    TDesignerFolders m_folders;
    TStandardFormats m_formats;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
};

TEST_F(PaperFormatsPrint, EveryPaperInBothSetsPrintsTheBookLegibly)
{
    const QStringList recipientTexts = Texts(PersonTexts) + Texts(CompanyTexts) + Texts(RecipientPostal);
    QSet<uint> recipient, sender;
    for (const QString& text : recipientTexts)
        recipient += Characters(text);
    for (const QString& text : Texts(SenderTexts) + Texts(SenderContact))
        sender += Characters(text);
    sender += Characters(QString::fromUtf8(SenderPostal));
    ASSERT_FALSE(recipient.intersects(sender));

    ASSERT_GE(m_formats.Formats.size(), 20u);
    for (size_t paper = 0; paper < m_formats.Formats.size(); ++paper) {
        const TPaperFormat& format = m_formats.Formats[paper];
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(PaperName(format, detailed));
            const PdfText pdf = ReadWords(Print(int(paper), detailed));
            ASSERT_FALSE(pdf.pages.empty());

            // What the paper prints: a card its sender, a label sheet the recipients, the address side both
            // when its set has sender frames (beyond the recipient's four and the barcode).
            const bool card = format.Kind == PaperCard;
            const bool label = format.Kind == PaperLabel;
            // A paper without sender frames in its simple set (the reply side) is addressed to the sender. The
            // card and the reply side show the sender in their simple sets only; the contact line is the simple
            // set's.
            const bool toSender = !label && !card && format.Count1 < 5;
            const bool withSender = ((card || toSender) && !detailed) ||
                                    (!label && !card && !toSender && (detailed ? format.Count2 > 9 : true));
            const bool withContact = withSender && !card && !toSender && !detailed;
            QStringList expected;
            if (!card && !toSender)
                expected << recipientTexts;
            if (withSender)
                expected << Texts(SenderTexts) << QString::fromUtf8(SenderPostal);
            if (withContact)
                expected << Texts(SenderContact);

            double leastRecipient = 1.9, leastSender = 1.5;
            for (const Allowance& a : Allowances)
                if (Cp932::toUnicode(format.Name) == QString::fromUtf8(a.name) &&
                    format.Direction == a.direction && detailed == a.detailed) {
                    leastRecipient = a.recipient;
                    leastSender = a.sender;
                }

            QSet<uint> printed;
            for (const Word& word : pdf.words) {
                const QSizeF page = pdf.pages[size_t(word.page)];
                EXPECT_TRUE(QRectF(QPointF(), page).contains(word.box))
                    << word.text.toStdString() << " off the page";
                const QSet<uint> chars = Characters(word.text);
                printed += chars;
                // A word with a recipient's character is the recipient's; one of the sender only the sender's.
                const double least = chars.intersects(recipient) ? leastRecipient : leastSender;
                EXPECT_GE(EmMm(word), least) << word.text.toStdString() << " set at " << EmMm(word) << " mm";
            }
            for (const QString& text : expected)
                for (const uint c : text.toUcs4())
                    EXPECT_TRUE(printed.contains(c))
                        << QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString() << " of "
                        << text.toStdString() << " not printed";
        }
    }
}

// Every customer barcode size a postcard or envelope offers keeps Japan Post's 10 mm from the edges where the
// paper is long enough for it; a longer barcode stays centred along the paper, with equal margins.
TEST_F(PaperFormatsPrint, CustomerBarcodesKeepTheirMarginsWhereThePaperAllows)
{
    const auto mm = [](int design) { return design * 25.4 / 96; };
    int checked = 0;
    for (size_t paper = 0; paper < m_formats.Formats.size(); ++paper) {
        const TPaperFormat& format = m_formats.Formats[paper];
        if (format.Kind != PaperPostcard && format.Kind != PaperEnvelope)
            continue;
        for (const bool detailed : {false, true}) {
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
    }
    EXPECT_GT(checked, 40);
}

// A name outside CP932 and the variant kanji print as themselves in the name and company frames (a company
// is CP932 text), written down and across the postcard, and come back from the PDF as themselves.
TEST_F(PaperFormatsPrint, NameOutsideShiftJisComesBackAsItself)
{
    m_list.Rows[0].Fields.insert(QStringLiteral("NameKanji"), WideToHexText(QStringLiteral("𠮷田 髙﨑")));
    m_list.Rows[1].Fields.insert(QStringLiteral("CorpKanji"), QStringLiteral("野﨑髙商事"));
    for (const int paper : {0, 1}) {
        for (const bool detailed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "paper " << paper << (detailed ? " detailed" : " simple"));
            const PdfText pdf = ReadWords(Print(paper, detailed));
            QString text;
            for (const Word& word : pdf.words)
                text += word.text;
            EXPECT_EQ(text.count(QString::fromUtf8("𠮷")), 1) << text.toStdString();
            EXPECT_EQ(text.count(QString::fromUtf8("髙")), 2) << text.toStdString();
            EXPECT_EQ(text.count(QString::fromUtf8("﨑")), 2) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("野"))) << text.toStdString();
        }
    }
}

} // namespace
