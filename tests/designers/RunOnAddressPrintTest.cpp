// Address lines cut at their field's width and running on into the next, printed on an envelope and a label
// sheet: the number cut in two prints whole, and the customer barcode read back from the page encodes it.
#include "core/AppSub.h"
#include "support/FacePrintFixture.h"
#include "support/MemoryRows.h"
#include "support/PdfWords.h"
#include "support/PrintedBars.h"

#include <gtest/gtest.h>

namespace {

struct Book
{
    const char* what;
    const char* adrs1;
    const char* adrs2;
    int bytes;          // 住所1's length in CP932
    const char* number; // as it must print, in the line's full-width digits
    const char* data;   // the barcode's postal code and address numbers
};

// Cut by an older import: 住所1 full to its 32 bytes, or to 31 where the next full-width digit did not fit.
const Book Books[] = {
    {"32 bytes", "新宿区西新宿2-5-12 旭町ハイツ 10", "5号室", 32, "１０５", "16000232-5-12-105"},
    {"31 bytes", "新宿区西新宿2-5-12 旭町ハイツ１", "０５号室", 31, "１０５", "16000232-5-12-105"},
    // A line the person ended: its number stays apart from the next line's.
    {"ended", "新宿区西新宿2-5-1", "301", 17, "３０１", "16000232-5-1-301"},
};

class RunOnAddressPrint : public FacePrintTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacePrintTest::SetUp());
        m_senders.Rows.clear();
    }
    void UseBook(const Book& book)
    {
        ASSERT_EQ(Cp932::byteLength(QString::fromUtf8(book.adrs1)), book.bytes);
        m_list.Rows = {MemoryRow({{"RecNo", 1},
                                  {"PrivCorp", true},
                                  {"NameKanji", "霞 一郎"},
                                  {"Pos", "1600023"},
                                  {"Tdfkn", "東京都"},
                                  {"Adrs1", QString::fromUtf8(book.adrs1)},
                                  {"Adrs2", QString::fromUtf8(book.adrs2)}})};
    }
    // Prints record 1 and answers the printed words; *bars gets the barcode frame's place in mm as printed.
    std::vector<PdfWord> Print(TLayoutDocument& document, QRectF* bars)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("face.pdf"));
        QFile::remove(pdf);
        TLayoutPrintClient client(document);
        EXPECT_TRUE(client.MergeRecord(1));
        client.ArrangeShown();
        const TBarcodeRect* barcode = document.Simple().Barcode;
        const TRect r = barcode && barcode->Visible() ? barcode->GetDesignRect() : TRect{};
        *bars = QRectF(r.left, r.top, r.Width(), r.Height());
        *bars = QRectF(bars->topLeft() * 25.4 / 96, bars->size() * 25.4 / 96);
        client.EndArrangement();
        client.RestoreMerge();
        TPrintSettings settings;
        settings.RecNos = {1};
        const TPrintResult result =
            RunPrintJob(*MakePrintClient(document), *TPrinterList::Instance().Current(), settings, {});
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        return ReadPdfWords(pdf).words;
    }
};

TEST_F(RunOnAddressPrint, ANumberCutAtTheFieldsWidthPrintsAndEncodesWhole)
{
    // The envelope with its barcode; the label in horizontal writing, its lines apart.
    const struct
    {
        const char* paper;
        int direction;
        int barcodePoints;
    } faces[] = {{"長形3号", 0, 8}, {"12面 (86.4x42.3mm)", 0, 0}};
    for (const auto& face : faces) {
        for (const Book& book : Books) {
            SCOPED_TRACE(std::string(face.paper) + ", " + book.what);
            UseBook(book);
            const std::unique_ptr<TLayoutDocument> document =
                NewFace(face.paper, face.direction, false, face.barcodePoints);
            ASSERT_TRUE(document);
            QRectF place;
            const std::vector<PdfWord> words = Print(*document, &place);
            // The number prints in one piece: across a vertical column in half-width digits, or in a line.
            const QString number = QString::fromUtf8(book.number);
            QString half = number;
            for (QChar& c : half)
                c = QChar(c.unicode() - 0xFF10 + u'0');
            const bool whole = std::any_of(words.begin(), words.end(), [&](const PdfWord& w) {
                return w.text.contains(number) || w.text == half;
            });
            QStringList printed;
            for (const PdfWord& w : words)
                printed << w.text;
            EXPECT_TRUE(whole) << printed.join(u' ').toStdString();

            if (place.isEmpty())
                continue;
            QPointF origin;
            const QImage picture =
                RegionPicture(m_dir.filePath(QStringLiteral("face.pdf")), place.adjusted(-2, -2, 2, 2),
                              m_dir.filePath("bars"), &origin);
            // A barcode set down the page is read turned into a row, its start at the left.
            Decoded decoded = DecodeBars(BarKinds(BarsIn(picture, origin)));
            for (const int turn : {-90, 90})
                if (!decoded.ok && place.height() > place.width())
                    decoded =
                        DecodeBars(BarKinds(BarsIn(picture.transformed(QTransform().rotate(turn)), {})));
            ASSERT_TRUE(decoded.ok);
            EXPECT_EQ(decoded.data.toStdString(), book.data);
        }
    }
}

} // namespace
