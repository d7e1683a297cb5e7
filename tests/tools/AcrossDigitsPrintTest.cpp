// House and room numbers set across the vertical columns of a postcard and an envelope, read back from the
// printed PDF: unsqueezed, at their column's size, and seen by the frames' own measure.
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"
#include "platform/Cp932.h"
#include "platform/Printers.h"
#include "support/DesignerFolders.h"
#include "support/MemoryRows.h"
#include "support/PdfWords.h"

#include <gtest/gtest.h>

namespace {

class AcrossDigitsPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
        m_senders.Default = 7;
    }
    // The first paper of the kind and name in vertical writing.
    int Paper(int kind, const char* name) const
    {
        for (size_t i = 0; i < m_formats.Formats.size(); ++i) {
            const TPaperFormat& f = m_formats.Formats[i];
            if (f.Kind == kind && f.Direction == 0 && Cp932::toUnicode(f.Name) == QString::fromUtf8(name))
                return int(i);
        }
        ADD_FAILURE() << name;
        return 0;
    }

    TDesignerFolders m_folders;
    TStandardFormats m_formats;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
};

TEST_F(AcrossDigitsPrint, NumbersAcrossColumnsReadAtTheColumnsSize)
{
    struct Case
    {
        const char* recipientLine2; // the recipient's second address line
        const char* senderLine2;
        const char* recipientNumber; // the numbers as they print across
        const char* senderNumber;
    };
    // At the fields' limits: a long building line beside the number, and numbers of one to four digits.
    const Case cases[] = {
        {"見本ハイツ２０２号室", "見本マンション１２０５号室", "202", "1205"},
        {"霞が関見本第二ビルディング東館二十階２１３号室", "渡嘉敷ハイツ東棟１２０５", "213", "1205"},
        {"見本荘７号", "見本レジデンス南館９９９９号室", "7", "9999"},
    };
    const struct
    {
        int kind;
        const char* name;
    } papers[] = {{PaperPostcard, "郵便はがき"}, {PaperEnvelope, "長形3号"}};
    for (const auto& paper : papers) {
        for (const bool manual : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(paper.name) + (manual ? " manual " : " automatic ") + c.senderLine2);
                m_list.Rows = {MemoryRow({{"RecNo", 1},
                                          {"PrivCorp", true},
                                          {"NameKanji", "霞 一郎"},
                                          {"Pos", "1000013"},
                                          {"Tdfkn", "東京都"},
                                          {"Adrs1", "千代田区霞が関二千三百四十五番地"},
                                          {"Adrs2", QString::fromUtf8(c.recipientLine2)},
                                          {"Sender", 7}})};
                TMemoryRow sender = FamilySenderRow(7);
                sender.Fields.insert(QStringLiteral("Adrs2"), QString::fromUtf8(c.senderLine2));
                m_senders.Rows = {sender};

                const QString pdf = m_folders.FilePath(QStringLiteral("across.pdf"));
                std::vector<std::unique_ptr<TPrinter>> printers;
                printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdf, false));
                TPrinter* printer = printers.back().get();
                TPrinterList::Instance().SetPrinters(std::move(printers));

                TLayoutDocument document(m_context);
                document.PaperIndex = Paper(paper.kind, paper.name);
                ASSERT_TRUE(document.LoadPaperFormat());
                document.FitPaperBarcode();
                document.SenderDisplayMode = 0; // recipient and sender
                document.SetIndividualLayout(false, true);
                document.NewLayout();
                if (manual)
                    document.UseManualLayout();
                document.RefreshData();
                TPrintSettings settings;
                settings.RecNos = {1};
                ASSERT_TRUE(RunPrintJob(*MakePrintClient(document), *printer, settings, {}).Ok);

                // The frames as they printed the record, and the size each reports as its least.
                TLayoutPrintClient client(document);
                ASSERT_TRUE(client.MergeRecord(1));
                // The least and the largest em of the frame that prints the number, as the frame reports
                // them.
                const auto reported = [&](const char* number) {
                    for (TDrawRect* frame : document.Stacking) {
                        auto* address = dynamic_cast<TAddressRect*>(frame);
                        if (address && address->Visible() && !address->Horizontal() &&
                            address->Metafile().AllText().contains(QString::fromLatin1(number)))
                            return EmRangeMm(*address);
                    }
                    return std::pair(-1.0, -1.0);
                };
                const auto [recipientReported, recipientColumn] = reported(c.recipientNumber);
                const auto [senderReported, senderColumn] = reported(c.senderNumber);
                client.RestoreMerge();

                const std::vector<PdfWord> words = ReadPdfWords(pdf).words;
                // A number across a column lies in a row: its em is the row's height, and each half-width
                // digit takes half of it along the row unless the number is squeezed.
                const auto printed = [&](const char* number) {
                    const QString text = QString::fromLatin1(number);
                    for (const PdfWord& w : words)
                        if (w.text == text)
                            return std::pair(w.box.height() * 25.4 / 72,
                                             w.box.width() / (0.5 * text.size()) * 25.4 / 72);
                    ADD_FAILURE() << number << " not printed";
                    return std::pair(0.0, 0.0);
                };
                const auto [recipientEm, recipientAlong] = printed(c.recipientNumber);
                const auto [senderEm, senderAlong] = printed(c.senderNumber);
                // At the column's own size (one size for the column), and readable.
                EXPECT_NEAR(recipientEm, recipientColumn, 0.05);
                EXPECT_NEAR(senderEm, senderColumn, 0.05);
                EXPECT_GE(recipientEm, RecipientFloorMm - 0.02);
                EXPECT_GE(senderEm, SenderFloorMm - 0.02);
                EXPECT_NEAR(recipientAlong / recipientEm, 1, 0.05);
                EXPECT_NEAR(senderAlong / senderEm, 1, 0.05);
                // The frame's least size is the number's: the check before printing sees it.
                EXPECT_NEAR(recipientEm, recipientReported, 0.1);
                EXPECT_NEAR(senderEm, senderReported, 0.1);
            }
        }
    }
}

} // namespace
