// Business cards of a company sender on every card paper, in both frame sets, printed as the print wizard
// prints them: read back from the PDF, the company, department and title lines and the person's name read at
// least at the sender's readable size and in the order of their sizes, above the address and contact lines.
#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutCommands.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/AdditionInfo.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "support/CompanySender.h"
#include "support/DesignerFolders.h"
#include "support/PdfWords.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <QSet>

#include <map>

namespace {


SenderTextKind KindOf(const QString& word)
{
    using namespace CompanySender;
    return KindOfSenderWord(word, Company, Department, Title, Person);
}

class CompanyCardPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        m_senders.Rows = {FirmSenderRow(8)};
        m_senders.Default = 8;
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
    }
    void TearDown() override { TPrinterList::Instance().SetPrinters({}); }

    TDesignerFolders m_folders;
    TStandardFormats m_formats;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
    std::unique_ptr<TPrinterInfo> m_printerInfo;
};

TEST_F(CompanyCardPrint, EveryCardPaperInBothSetsPrintsTheFirmLegibly)
{
    int cards = 0;
    for (size_t paper = 0; paper < m_formats.Formats.size(); ++paper) {
        if (m_formats.Formats[paper].Kind != PaperCard)
            continue;
        for (const bool manual : {false, true}) {
            const std::string name = Cp932::toUnicode(m_formats.Formats[paper].Name).toStdString() +
                                     (manual ? " manual" : " automatic");
            SCOPED_TRACE(name);
            const QString pdf = m_folders.FilePath(QStringLiteral("card-%1-%2.pdf").arg(paper).arg(int(manual)));
            TPrinter* printer =
                UseVirtualPdfPrinter(pdf, m_folders.FilePath(QStringLiteral("Layout.pi")), m_printerInfo);
            TLayoutContext context = m_context;
            context.Printer = m_printerInfo.get();
            std::unique_ptr<TLayoutDocument> document =
                NewLabelDocument(context, LabelModeCard, int(paper), 2);
            ASSERT_TRUE(document);
            if (manual)
                document->UseManualLayout();
            std::array<TAdditionChoice, 4> contacts;
            for (int i = 0; i < 4; ++i)
                contacts[size_t(i)] = {true, AdditionCode::FirstContact + i, {}};
            TLayoutEditor(*document).SetAdditions(contacts, false, 0);
            document->RefreshData();
            const bool noticed = PrintsBelowFloor(*document, {0});
            TPrintSettings settings;
            settings.RecNos = {0};
            const TPrintResult result = RunPrintJob(*MakePrintClient(*document), *printer, settings, {});
            ASSERT_TRUE(result.Ok) << result.Error.toStdString();
            ++cards;

            // No notice: the card has room for the firm at its readable sizes.
            EXPECT_FALSE(noticed);
            const PdfWords words = ReadPdfWords(pdf);
            std::map<SenderTextKind, std::pair<double, double>> ems; // least, largest
            QSet<uint> seen;
            for (const PdfWord& word : words.words) {
                const double em = WordEmMm(word);
                const SenderTextKind kind = KindOf(word.text);
                seen += PrintedCharacters(word.text);
                // The firm and the address stand in the name, company and address frames (2 mm); the contacts
                // are additional items (1.5 mm).
                EXPECT_GE(em, kind == SenderTextKind::Line ? 1.5 : 2.0)
                    << word.text.toStdString() << " set at " << em << " mm";
                auto [at, fresh] = ems.try_emplace(kind, em, em);
                if (!fresh)
                    at->second = {qMin(at->second.first, em), qMax(at->second.second, em)};
            }
            using namespace CompanySender;
            for (const QString& text : Address + QStringList{Company, Department, Title, Person})
                for (const uint c : PrintedCharacters(text))
                    EXPECT_TRUE(seen.contains(c)) << text.toStdString() << " not printed whole";
            const auto least = [&](SenderTextKind kind) { return ems.count(kind) ? ems[kind].first : 0.0; };
            const auto largest = [&](SenderTextKind kind) { return ems.count(kind) ? ems[kind].second : 0.0; };
            constexpr double Tolerance = 0.02; // the PDF's boxes round to its own steps
            for (const SenderTextKind firm : {SenderTextKind::Company, SenderTextKind::Department, SenderTextKind::Title, SenderTextKind::Name})
                EXPECT_GE(least(firm) + Tolerance, largest(SenderTextKind::Line))
                    << "kind " << int(firm) << " at " << least(firm) << " mm beside lines at "
                    << largest(SenderTextKind::Line) << " mm";
            // The person's name leads the firm's lines, as a card's name does.
            EXPECT_GT(least(SenderTextKind::Name), largest(SenderTextKind::Company) * 1.1);
            EXPECT_GE(least(SenderTextKind::Company) + Tolerance, largest(SenderTextKind::Department));
            EXPECT_GE(least(SenderTextKind::Department) + Tolerance, largest(SenderTextKind::Title));
            RecordProperty(name, QStringLiteral("title %1 department %2 company %3 name %4")
                                     .arg(least(SenderTextKind::Title))
                                     .arg(least(SenderTextKind::Department))
                                     .arg(least(SenderTextKind::Company))
                                     .arg(least(SenderTextKind::Name))
                                     .toStdString());
        }
    }
    EXPECT_GT(cards, 0);
}

} // namespace
