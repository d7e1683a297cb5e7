// Designer tests that make new address layouts by paper name and direction, as the new-layout command makes
// them, and print them to the virtual PDF printer with the barcode library loaded.
#pragma once

#include "designers/LayoutDocument.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PaperFormat.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "support/BookGenerator.h"
#include "support/PrintContextFixture.h"
#include "support/VirtualPdfPrinter.h"

#include <algorithm>
#include <memory>

// A fixture's SetUp calls ASSERT_NO_FATAL_FAILURE(FacePrintTest::SetUp()) before it fills the lists.
class FacePrintTest : public PrintContextTest<>
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadBarcodeLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR)), 0); }
    static void TearDownTestSuite() { FreeBarcodeLibrary(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        UseVirtualPdfPrinter(m_dir.filePath(QStringLiteral("face.pdf")),
                             m_dir.filePath(QStringLiteral("Layout.pi")), m_info);
        m_context.Printer = m_info.get();
    }
    void TearDown() override
    {
        TPrinterList::Instance().SetPrinters({});
        PrintContextTest::TearDown();
    }
    // A generated book's recipients as the address book and its senders as the sender table, or its first
    // sender alone.
    void UseBook(const BookGenerator::Book& book, bool firstSenderOnly = false)
    {
        m_list.Rows.clear();
        for (const BookGenerator::Recipient& r : book.recipients)
            m_list.Rows.push_back(r.row);
        m_senders.Rows.clear();
        for (const BookGenerator::Sender& s : book.senders)
            if (!firstSenderOnly || m_senders.Rows.empty())
                m_senders.Rows.push_back(s.row);
        m_senders.Default = firstSenderOnly ? m_senders.Rows.front().RecNo() : book.defaultSender;
    }
    // The address book's record numbers in its order.
    TDataList ListedRecNos() const
    {
        TDataList recNos;
        for (const TMemoryRow& row : m_list.Rows)
            recNos.push_back(row.RecNo());
        return recNos;
    }
    // One record of a generated book alone in the address book, written by its own sender alone.
    void UseGeneratedRecord(quint32 seed, int record)
    {
        const BookGenerator::Book book = BookGenerator::Generate(seed, 10, 5);
        const BookGenerator::Recipient& recipient = book.recipients[size_t(record - 1)];
        const BookGenerator::Sender& writer = BookGenerator::SenderOf(book, recipient);
        m_senders.Rows = {writer.row};
        m_senders.Default = qint32(writer.row.RecNo());
        m_list.Rows = {recipient.row};
        m_list.Rows.front().Fields.insert(QStringLiteral("Sender"), writer.row.RecNo());
    }
    // A new layout on the named paper in one of its frame sets, its barcode at barcodePoints shown as the
    // menu shows it (none at 0); null where the paper is not found.
    std::unique_ptr<TLayoutDocument> NewFace(const char* paperName, int direction, bool manual,
                                             int barcodePoints = 0)
    {
        int paper = -1;
        for (size_t p = 0; p < m_formats.Formats.size(); ++p)
            if (Cp932::toUnicode(m_formats.Formats[p].Name) == QString::fromUtf8(paperName) &&
                m_formats.Formats[p].Direction == direction)
                paper = int(p);
        EXPECT_GE(paper, 0) << paperName;
        if (paper < 0)
            return nullptr;
        auto document = std::make_unique<TLayoutDocument>(m_context);
        document->PaperIndex = paper;
        EXPECT_TRUE(document->LoadPaperFormat());
        document->FitPaperBarcode();
        document->SenderDisplayMode = document->Paper.Count1 < 5 ? 1 : 0;
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        if (manual)
            document->UseManualLayout();
        if (barcodePoints > 0) {
            const auto size = std::find(BarcodeSizes.begin(), BarcodeSizes.end(), barcodePoints);
            EXPECT_TRUE(ShowPaperBarcode(*document, int(size - BarcodeSizes.begin())));
        }
        document->RefreshData();
        return document;
    }

    TStandardFormats m_formats;
    std::unique_ptr<TPrinterInfo> m_info;
};
