// The message side's sender block printed on every design paper, in both sets and both writing directions,
// for a family and a company sender: read back from the PDF, every sender text is on the page at the
// sender's readable size, the names at least as large as the address and contact lines, the company lines in
// the order of their sizes, and no two kinds of text meet; the block as designed comes back after the print.
#include "designers/DesignArrange.h"
#include "designers/DesignDocument.h"
#include "designers/DesignPrint.h"
#include "designers/DesignPrintDialog.h"
#include "designers/SenderBlockArrangement.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "layoutobjects/PrinterInfo.h"
#include "layoutobjects/SenderRect.h"
#include "platform/Printers.h"
#include "support/CompanySender.h"
#include "support/DesignerFolders.h"
#include "support/MemoryRows.h"
#include "support/PdfWords.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>

#include <map>

namespace {

struct SenderTexts
{
    const char* label;
    TMemoryRow row;
    QString company, department, title, names;
    QStringList lines;  // address and contact lines
    QStringList others; // the contacts the automatic set leaves out (it shows two)
};

// The characters of a text, full-width and half-width forms as one (digits set across a column are
// half-width).

std::vector<SenderTexts> Senders()
{
    using namespace CompanySender;
    TMemoryRow family = FamilySenderRow(7);
    family.Fields.insert(QStringLiteral("Title"), QStringLiteral("family"));
    return {{"family",
             family,
             {},
             {},
             {},
             QStringLiteral("𠮷田花子健一髙﨑桜"),
             {QStringLiteral("沖縄県島尻郡渡嘉敷村９８９"), QStringLiteral("渡嘉敷ハイツ８０９号"),
              QStringLiteral("ＴＥＬ"), QStringLiteral("ＦＡＸ")},
             {QStringLiteral("携帯"), QStringLiteral("E-Mail"), QStringLiteral("hanako@example.jp")}},
            {"company",
             FirmSenderRow(8),
             Company,
             Department,
             Title,
             Person,
             Address + QStringList{QStringLiteral("ＴＥＬ"), QStringLiteral("ＦＡＸ")},
             {}}};
}

SenderTextKind KindOf(const SenderTexts& sender, const QString& word)
{
    return KindOfSenderWord(word, sender.company, sender.department, sender.title, sender.names);
}

class SenderBlockPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        m_context.Senders = &m_senders;
    }
    void TearDown() override { TPrinterList::Instance().SetPrinters({}); }

    // A design on the paper with the sender block alone, shown as 差出人の表示 shows it in the writing
    // direction, its detailed set taken through the details dialog's OK with manual layout; printing into
    // pdf.
    std::unique_ptr<TDesignDocument> Design(int paper, bool horizontal, bool manual, const QString& pdf)
    {
        UseVirtualPdfPrinter(pdf, m_folders.FilePath(QStringLiteral("Design.pi")), m_info);
        m_info->LoadFromFile();
        m_context.Printer = m_info.get();
        m_context.Prototypes = std::make_shared<TDesignPrototypes>();
        TSenderRect& prototype = m_context.Prototypes->Sender;
        prototype.SetHorizontal(horizontal);
        prototype.ResetItemRect(-1);
        auto d = std::make_unique<TDesignDocument>(m_context);
        d->PaperIndex = paper;
        EXPECT_TRUE(d->LoadPaperFormat());
        d->NewDesign();
        d->DocumentOpen = true;
        d->Zoom = 1;
        TDesignArranger arranger(*d);
        EXPECT_TRUE(arranger.ShowSender());
        if (manual)
            EXPECT_TRUE(arranger.ApplyDetails(d->Settings, true, arranger.DetailShown()));
        return d;
    }

    TDesignerFolders m_folders;
    TMemorySenders m_senders;
    TDesignContext m_context;
    std::unique_ptr<TPrinterInfo> m_info;
};

// Prints the design into pdf and reads it back: every sender text of the set on the page, at the floor unless
// the notice shows, the names and company lines at least as large as the lines, the company lines in order,
// no words of two kinds meeting, and the block as designed after the print. The names' least em.
double PrintAndCheck(TDesignDocument& d, const SenderTexts& sender, bool manual, const QString& pdf)
{
    constexpr double Floor = 1.5;
    constexpr double Tolerance = 0.02; // the PDF's boxes round to its own steps
    TSenderRect* block = d.SenderBlock();
    EXPECT_TRUE(block);
    if (!block)
        return 0;
    const TRect designed = block->GetBlockDesignRect();
    const bool noticed = DesignPrintsBelowFloor(d);
    const TPrintResult result = PrintDesign(d, *TPrinterList::Instance().Current(), {}, false);
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(block->GetBlockDesignRect(), designed) << "the block put back after the print";

    const PdfWords words = ReadPdfWords(pdf);
    EXPECT_EQ(words.pages.size(), 1u);
    std::map<SenderTextKind, std::pair<double, double>> ems; // least, largest
    std::vector<std::pair<SenderTextKind, QRectF>> boxes;
    QSet<uint> seen;
    for (const PdfWord& word : words.words) {
        const double em = WordEmMm(word);
        const SenderTextKind kind = KindOf(sender, word.text);
        seen += PrintedCharacters(word.text);
        EXPECT_TRUE(QRectF(QPointF(), words.pages[0]).contains(word.box))
            << word.text.toStdString() << " off the page";
        if (!noticed)
            EXPECT_GE(em, Floor) << word.text.toStdString() << " set at " << em << " mm";
        auto [at, fresh] = ems.try_emplace(kind, em, em);
        if (!fresh)
            at->second = {qMin(at->second.first, em), qMax(at->second.second, em)};
        boxes.push_back({kind, word.box});
    }
    const QStringList shown =
        sender.lines + QStringList{sender.company, sender.department, sender.title, sender.names};
    for (const QString& text : manual ? shown + sender.others : shown)
        for (const uint c : PrintedCharacters(text))
            EXPECT_TRUE(seen.contains(c))
                << QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString() << " of "
                << text.toStdString() << " not printed";
    // The names and the company lines at least as large as the address and contact lines; each company line
    // no larger than the one before it.
    const auto least = [&](SenderTextKind kind) { return ems.count(kind) ? ems[kind].first : 100.0; };
    const auto largest = [&](SenderTextKind kind) { return ems.count(kind) ? ems[kind].second : 0.0; };
    for (const SenderTextKind upper : {SenderTextKind::Company, SenderTextKind::Department, SenderTextKind::Title, SenderTextKind::Name})
        EXPECT_GE(least(upper) + Tolerance, largest(SenderTextKind::Line))
            << "kind " << int(upper) << " at " << least(upper) << " mm beside lines at "
            << largest(SenderTextKind::Line) << " mm";
    EXPECT_GE(least(SenderTextKind::Company) + Tolerance, largest(SenderTextKind::Department));
    EXPECT_GE(least(SenderTextKind::Company) + Tolerance, largest(SenderTextKind::Title));
    EXPECT_GE(least(SenderTextKind::Department) + Tolerance, largest(SenderTextKind::Title));
    // Lines alike read alike: the TEL and FAX lines, of one length, at one size.
    std::map<QChar, double> headings;
    for (const PdfWord& word : words.words)
        for (const QChar heading : {QChar(u'Ｔ'), QChar(u'Ｆ')})
            if (word.text.contains(heading))
                headings[heading] = WordEmMm(word);
    if (headings.size() == 2)
        EXPECT_NEAR(headings[u'Ｔ'], headings[u'Ｆ'], Tolerance) << "the TEL and FAX lines";
    // Words of two kinds never meet.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].first != boxes[j].first &&
                boxes[i].second.adjusted(0.2, 0.2, -0.2, -0.2).intersects(boxes[j].second))
                ADD_FAILURE() << "words of two kinds meet at " << boxes[i].second.x() << ","
                              << boxes[i].second.y() << " pt";
    return least(SenderTextKind::Name);
}

TEST_F(SenderBlockPrint, EveryPaperBothSetsAndDirectionsPrintTheSenderLegibly)
{
    int printed = 0;
    for (const SenderTexts& sender : Senders()) {
        m_senders.Rows = {sender.row};
        for (int paper = 0; paper < 10; ++paper)
            for (const bool horizontal : {false, true})
                for (const bool manual : {false, true}) {
                    const std::string name = std::string(sender.label) + " paper " + std::to_string(paper) +
                                             (horizontal ? " horizontal" : " vertical") +
                                             (manual ? " manual" : " automatic");
                    SCOPED_TRACE(name);
                    const QString pdf = m_folders.FilePath(QString::fromStdString(name) + ".pdf");
                    const std::unique_ptr<TDesignDocument> d = Design(paper, horizontal, manual, pdf);
                    EXPECT_FALSE(DesignPrintsBelowFloor(*d)) << "a face with free room holds the block";
                    const double names = PrintAndCheck(*d, sender, manual, pdf);
                    RecordProperty(name, std::to_string(names));
                    ++printed;
                }
    }
    EXPECT_EQ(printed, 80);
}

// A block drawn small takes free room of the face and prints at the floor; hemmed in by other frames it
// cannot, and the design print dialog says that a text will be small, beside the printable-area notice it
// keeps for frames off the printable area.
TEST_F(SenderBlockPrint, ASmallBlockTakesFreeRoomAndAHemmedOneGetsTheNotice)
{
    const SenderTexts family = Senders().front();
    m_senders.Rows = {family.row};
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        const QString pdf = m_folders.FilePath(horizontal ? "small-h.pdf" : "small-v.pdf");
        const std::unique_ptr<TDesignDocument> d = Design(0, horizontal, true, pdf);
        TSenderRect* block = d->SenderBlock();
        const TRect small = horizontal ? TRect{120, 200, 220, 260} : TRect{140, 180, 200, 280};
        block->SetDesignRect(small);
        {
            TSenderBlockArrangement arrangement;
            ASSERT_TRUE(arrangement.Arrange(*d));
            const TRect grown = block->GetBlockDesignRect();
            EXPECT_TRUE(grown.left <= small.left && grown.top <= small.top && grown.right >= small.right &&
                        grown.bottom >= small.bottom && grown != small);
        }
        EXPECT_EQ(block->GetBlockDesignRect(), small);
        EXPECT_FALSE(DesignPrintsBelowFloor(*d));
        PrintAndCheck(*d, family, true, pdf);

        // Figures close about it on every side.
        const int gap = 2;
        for (const TRect& r :
             {TRect{0, small.top - 60, 378, small.top - gap}, TRect{0, small.bottom + gap, 378, 559},
              TRect{0, small.top, small.left - gap, small.bottom},
              TRect{small.right + gap, small.top, 378, small.bottom}}) {
            auto figure = std::make_unique<TFigureRect>();
            figure->SetDesignRect(r);
            d->AddFreeFrame(FreeFigure, std::move(figure));
        }
        EXPECT_TRUE(DesignPrintsBelowFloor(*d));
        EXPECT_EQ(block->GetBlockDesignRect(), small);

        TDesignPrintDialog dialog;
        dialog.SetContentBounds(DesignContentBounds(*d));
        dialog.SetContentCrowded([&] { return DesignPrintsBelowFloor(*d); });
        dialog.show();
        const auto* notice = dialog.findChild<QLabel*>(QStringLiteral("lblSmallText"));
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), SmallTextNotice);
        EXPECT_TRUE(dialog.SmallTextShown());
        // The printable-area notice keeps its own words.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblRangeInfo"))->text(), PrintAreaNotice);
    }
}

} // namespace
