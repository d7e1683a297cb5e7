// What a face prints depends on the layout as it stands, the paper, the barcode choice and the records alone:
// a barcode switched on and off again in the designer prints as a layout that never had it, and the sender
// band kept from an earlier record arranges as a band searched anew, whatever changed in between.
#include "designers/BandSpans.h"
#include "designers/FloorCheck.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutCommands.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "support/BookGenerator.h"
#include "support/LongCompanySender.h"
#include "support/PdfWords.h"
#include "support/FacePrintFixture.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace arranged_once {

std::vector<TMemoryRow> Recipients()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", true},
                       {"NameKanji", "佐々木 一郎"},
                       {"JointPrint", true},
                       {"Pos", "1500001"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "渋谷区神宮前３丁目１２番８号"},
                       {"Adrs2", "神宮前レジデンス５０３号室"},
                       {"Sender", 1}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"NameKanji", "山田 太郎"},
                       {"JointPrint", true},
                       {"CorpKanji", "株式会社見本商会"},
                       {"Dptmnt", "営業部"},
                       {"Pos", "5300011"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "大阪市北区大深町４番２０号"},
                       {"Adrs2", "グランフロント大阪タワーＡ"},
                       {"Sender", 1}}),
            MemoryRow({{"RecNo", 3},
                       {"PrivCorp", true},
                       {"NameKanji", "佐藤 健"},
                       {"JointPrint", true},
                       {"Joint1", "花子"},
                       {"JointPrint1", true},
                       {"Pos", "2200012"},
                       {"Tdfkn", "神奈川県"},
                       {"Adrs1", "横浜市西区みなとみらい２丁目"},
                       {"Adrs2", "３番１号クイーンズタワーＡ２０１"},
                       {"Sender", 1}})};
}

class ArrangedOnce : public FacePrintTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacePrintTest::SetUp());
        m_list.Rows = Recipients();
        m_senders.Rows = {LongCompanySenderRow(1)};
        m_senders.Default = 1;
    }
    std::unique_ptr<TLayoutDocument> Layout(const char* paperName, int direction, bool manual)
    {
        return NewFace(paperName, direction, manual);
    }

    struct ManualFace
    {
        const char* paper;
        int orientation, points;
    };
    // Every record of the book prints alike with the band shares (or what turn switches) kept across faces
    // and with each made again.
    void ExpectKeptSharesPrintAsMadeAgain(const BookGenerator::Book& book,
                                          std::initializer_list<ManualFace> faces,
                                          size_t TSenderBandCounts::*count,
                                          void (*turn)(bool) = KeepBandShares);
    // The generated book of 8 records printed on 長形4号 (orientation as NewFace takes it) without the
    // barcode and at 8 pt with a band search's shortcut on, then off (ExpectShortcutPrintsAsMadeAgain).
    void ExpectShortcutOnEnvelopePrintsAsMadeAgain(int senders, int orientation, void (*turn)(bool),
                                                   size_t TSenderBandCounts::*count);
};

// The printed words of a print of every record, in the order pdftotext reads them.
std::vector<PdfWord> PrintedWords(TLayoutDocument& document, const QString& pdf, const TDataList& recNos)
{
    TPrintSettings settings;
    settings.RecNos = recNos;
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdf, false));
    TPrinter* printer = printers.back().get();
    TPrinterList::Instance().SetPrinters(std::move(printers));
    const TPrintResult result = RunPrintJob(*MakePrintClient(document), *printer, settings, {});
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    return ReadPdfWords(pdf).words;
}

// Two prints read word for word alike: the same words on the same pages, in the same places and sizes.
void ExpectSameWords(const std::vector<PdfWord>& expected, const std::vector<PdfWord>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string text = expected[i].text.toStdString();
        EXPECT_EQ(expected[i].text, actual[i].text);
        EXPECT_EQ(expected[i].page, actual[i].page) << text;
        // pdftotext's boxes step by thousandths of a point.
        EXPECT_NEAR(expected[i].box.left(), actual[i].box.left(), 0.01) << text;
        EXPECT_NEAR(expected[i].box.top(), actual[i].box.top(), 0.01) << text;
        EXPECT_NEAR(expected[i].box.width(), actual[i].box.width(), 0.01) << text;
        EXPECT_NEAR(expected[i].box.height(), actual[i].box.height(), 0.01) << text;
    }
}

// A print of the records with one of the band search's shortcuts on, then off, each from forgotten bands:
// the shortcut is taken (its count), the same bands are searched by key either way, and every word prints
// alike.
void ExpectShortcutPrintsAsMadeAgain(TLayoutDocument& document, const QTemporaryDir& dir,
                                     const TDataList& recNos, void (*turn)(bool),
                                     size_t TSenderBandCounts::*count)
{
    ForgetSenderBands();
    turn(true);
    const std::vector<PdfWord> taken =
        PrintedWords(document, dir.filePath(QStringLiteral("taken.pdf")), recNos);
    const TSenderBandCounts withTaken = SenderBandCounts();
    EXPECT_GT(withTaken.*count, 0u);
    ForgetSenderBands();
    turn(false);
    const std::vector<PdfWord> made =
        PrintedWords(document, dir.filePath(QStringLiteral("made.pdf")), recNos);
    turn(true);
    EXPECT_EQ(SenderBandCounts().*count, 0u);
    EXPECT_EQ(SenderBandCounts().Searched, withTaken.Searched);
    ExpectSameWords(taken, made);
}

void ArrangedOnce::ExpectShortcutOnEnvelopePrintsAsMadeAgain(int senders, int orientation, void (*turn)(bool),
                                                             size_t TSenderBandCounts::*count)
{
    UseBook(BookGenerator::Generate(20261215, 8, senders), true);
    struct TurnedOnAgain
    {
        void (*turn)(bool);
        ~TurnedOnAgain() { turn(true); }
    } again{turn};
    const TDataList recNos = ListedRecNos();
    for (const int points : {0, 8}) {
        SCOPED_TRACE("barcode " + std::to_string(points));
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", orientation, true, points);
        ASSERT_TRUE(d);
        ExpectShortcutPrintsAsMadeAgain(*d, m_dir, recNos, turn, count);
    }
}

void ArrangedOnce::ExpectKeptSharesPrintAsMadeAgain(const BookGenerator::Book& book,
                                                    std::initializer_list<ManualFace> faces,
                                                    size_t TSenderBandCounts::*count, void (*turn)(bool))
{
    UseBook(book);
    struct KeptAgain
    {
        void (*turn)(bool);
        ~KeptAgain() { turn(true); }
    } again{turn};
    const TDataList recNos = ListedRecNos();
    for (const ManualFace& face : faces) {
        SCOPED_TRACE(std::string(face.paper) + " " + std::to_string(face.orientation) + " barcode " +
                     std::to_string(face.points));
        const std::unique_ptr<TLayoutDocument> d = NewFace(face.paper, face.orientation, true, face.points);
        ASSERT_TRUE(d);
        ExpectShortcutPrintsAsMadeAgain(*d, m_dir, recNos, turn, count);
    }
}

// The places of the shown set's frames and the sender name's company ratios as the arrangement leaves them.
struct Places
{
    std::vector<TRect> rects;
    std::array<double, 3> ratios;
    bool operator==(const Places&) const = default;
};

Places PlacesOf(TLayoutDocument& d)
{
    Places places;
    for (const TDrawRect* frame : d.CurrentSet())
        places.rects.push_back(frame->GetDesignRect());
    const TNameRect* name = d.DetailedSet ? d.Detailed().SenderName : d.Simple().SenderName;
    places.ratios = {name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()};
    return places;
}

std::string Describe(const Places& places)
{
    std::string out;
    for (const TRect& r : places.rects)
        out += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + " ";
    return out + "ratios " + std::to_string(places.ratios[0]) + " " + std::to_string(places.ratios[1]) + " " +
           std::to_string(places.ratios[2]);
}

TEST_F(ArrangedOnce, BarcodeOnAndOffAgainPrintsAsTheFreshLayout)
{
    // The customer barcode switched on at 10 pt and off again through the designer's command, in both sets:
    // no designed frame but the barcode's own moved, and every word prints in the same place and size.
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual" : "automatic");
        const std::unique_ptr<TLayoutDocument> fresh = Layout("郵便はがき", 0, manual);
        const std::unique_ptr<TLayoutDocument> toggled = Layout("郵便はがき", 0, manual);
        const TBarcodeRect* barcode =
            toggled->DetailedSet ? toggled->Detailed().Barcode : toggled->Simple().Barcode;
        TLayoutEditor editor(*toggled);
        const int size10 =
            int(std::find(BarcodeSizes.begin(), BarcodeSizes.end(), 10) - BarcodeSizes.begin());
        ASSERT_TRUE(editor.SetBarcode(true, size10));
        ASSERT_TRUE(barcode->Visible());
        ASSERT_TRUE(editor.SetBarcode(false, size10));
        for (size_t i = 0; i < fresh->CurrentSet().size(); ++i)
            if (fresh->CurrentSet()[i]->GetKind() != KindBarcode)
                EXPECT_EQ(fresh->CurrentSet()[i]->GetDesignRect(), toggled->CurrentSet()[i]->GetDesignRect())
                    << "frame " << i;
        const TDataList recNos{1, 2, 3};
        const std::vector<PdfWord> freshWords =
            PrintedWords(*fresh, m_dir.filePath(QStringLiteral("fresh.pdf")), recNos);
        const std::vector<PdfWord> toggledWords =
            PrintedWords(*toggled, m_dir.filePath(QStringLiteral("toggled.pdf")), recNos);
        ExpectSameWords(freshWords, toggledWords);
    }
}

TEST_F(ArrangedOnce, AKeptSenderBandArrangesAsABandSearchedAnew)
{
    // One layout through a run of changes: records with other recipients and senders, the sender's record
    // edited, the barcode shown and hidden, a sender frame moved, the other set. After each, the record's
    // places with the band kept from before equal those of a band searched anew.
    m_senders.Rows.push_back(FamilySenderRow(2));
    m_list.Rows[2].Fields.insert(QStringLiteral("Sender"), 2);
    const std::unique_ptr<TLayoutDocument> d = Layout("郵便はがき", 0, true);
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        for (const qint32 recNo : {1, 3}) {
            SCOPED_TRACE("record " + std::to_string(recNo));
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            ASSERT_TRUE(client->MergeRecord(recNo));
            const Places kept = PlacesOf(*d);
            ForgetSenderBands();
            ASSERT_TRUE(client->MergeRecord(recNo));
            const Places searched = PlacesOf(*d);
            EXPECT_EQ(kept, searched) << "kept " << Describe(kept) << "\nsearched " << Describe(searched);
            client->RestoreMerge();
        }
    };
    check("as made");
    check("again, every band kept");
    m_senders.Rows[0].Fields.insert(QStringLiteral("Corp"), QStringLiteral("北陸材料株式会社"));
    check("the company's name shortened");
    const int size10 = int(std::find(BarcodeSizes.begin(), BarcodeSizes.end(), 10) - BarcodeSizes.begin());
    ASSERT_TRUE(ShowPaperBarcode(*d, size10));
    check("the barcode shown at 10 pt");
    ASSERT_TRUE(TLayoutEditor(*d).SetBarcode(false, 0));
    check("the barcode hidden");
    TDrawRect* address = d->Detailed().SenderAddress[0];
    const TRect r = address->GetDesignRect();
    address->SetDesignRect({r.left - 6, r.top + 20, r.right - 6, r.bottom});
    check("the sender's first address line moved");
    d->SetIndividualLayout(false);
    d->RefreshData();
    check("the automatic set");
}

TEST_F(ArrangedOnce, ASenderBandIsKeptWhereTheRecipientsLinesMoveBehindItsName)
{
    // 長形4号 縦 at 8 pt: the sender's band stands beside the recipient's name, the recipient's address lines
    // behind the name. Records of one name and addresses of other lengths set those lines apart anew every
    // time, yet the band is searched for the first record only (at every size from 8 pt up); each record's
    // places with the band kept equal those of a band searched anew.
    const char* const addresses[][2] = {
        {"千代田区丸の内一丁目", "１番１号"},
        {"北区梅田三丁目１番３号大阪ステーションシティノースゲートビルディング",
         "オフィスタワー二十八階２８０１号室"},
        {"中央区北一条西二丁目", ""},
        {"青葉区本町二丁目１番２９号仙台本町ホンマビルディング東館", "十五階１５０３号室"}};
    m_list.Rows.clear();
    for (qint32 i = 0; i < 4; ++i)
        m_list.Rows.push_back(MemoryRow({{"RecNo", i + 1},
                                         {"PrivCorp", true},
                                         {"NameKanji", "山田 太郎"},
                                         {"JointPrint", true},
                                         {"Pos", "1000005"},
                                         {"Tdfkn", "東京都"},
                                         {"Adrs1", addresses[i][0]},
                                         {"Adrs2", addresses[i][1]},
                                         {"Sender", 1}}));
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 0, true, 8);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ForgetSenderBands();
    ASSERT_TRUE(client->MergeRecord(1));
    client->RestoreMerge();
    const TSenderBandCounts first = SenderBandCounts();
    EXPECT_GT(first.Searched, 0u);
    std::vector<std::vector<TRect>> recipientPlaces;
    for (const qint32 recNo : {2, 3, 4}) {
        ASSERT_TRUE(client->MergeRecord(recNo));
        std::vector<TRect> recipient;
        for (TMetaRect* line : d->Detailed().Address)
            recipient.push_back(line->GetDesignRect());
        recipientPlaces.push_back(recipient);
        client->RestoreMerge();
    }
    // No band searched again; each record found its bands kept (the face is arranged at the larger sizes
    // too).
    EXPECT_EQ(SenderBandCounts().Searched, first.Searched);
    EXPECT_GE(SenderBandCounts().Found, first.Found + 3);
    // The records did set the recipient's lines apart differently.
    EXPECT_TRUE(recipientPlaces[0] != recipientPlaces[1] || recipientPlaces[1] != recipientPlaces[2]);
    for (const qint32 recNo : {1, 2, 3, 4}) {
        SCOPED_TRACE("record " + std::to_string(recNo));
        ASSERT_TRUE(client->MergeRecord(recNo));
        const Places kept = PlacesOf(*d);
        client->RestoreMerge();
        ForgetSenderBands();
        ASSERT_TRUE(client->MergeRecord(recNo));
        const Places searched = PlacesOf(*d);
        client->RestoreMerge();
        EXPECT_EQ(kept, searched) << "kept " << Describe(kept) << "\nsearched " << Describe(searched);
        // Kept from the other records again for the next.
        for (const qint32 other : {1, 2, 3, 4}) {
            ASSERT_TRUE(client->MergeRecord(other));
            client->RestoreMerge();
        }
    }
}

TEST_F(ArrangedOnce, ASenderBandIsKeptAcrossRecipientsOfEveryKind)
{
    // One sender and recipients of every kind (persons with joint names, firms with and without a person,
    // organisations, care-of lines) on 長形4号 縦: the recipient's frames take other places for every
    // record. The band grows up to them, so that most records search it anew; the faces weighed again
    // find every band kept, and each record's places with the bands kept from the records before it equal
    // those of bands searched anew.
    const BookGenerator::Book book = BookGenerator::Generate(20261215, 16, 1);
    UseBook(book, true);
    for (const int points : {0, 8}) {
        SCOPED_TRACE("barcode " + std::to_string(points));
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 0, true, points);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ForgetSenderBands();
        std::vector<Places> kept;
        for (const TMemoryRow& row : m_list.Rows) {
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            kept.push_back(PlacesOf(*d));
            client->RestoreMerge();
        }
        // Weighed again with the faces forgotten, every band is found by what it read.
        const TSenderBandCounts weighed = SenderBandCounts();
        ForgetArrangedFaces();
        for (const TMemoryRow& row : m_list.Rows) {
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            client->RestoreMerge();
        }
        EXPECT_EQ(SenderBandCounts().Searched, weighed.Searched);
        EXPECT_GE(SenderBandCounts().Found, weighed.Found + m_list.Rows.size());
        for (size_t i = 0; i < m_list.Rows.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1));
            ForgetSenderBands();
            ASSERT_TRUE(client->MergeRecord(m_list.Rows[i].RecNo()));
            const Places searched = PlacesOf(*d);
            client->RestoreMerge();
            EXPECT_EQ(kept[i], searched)
                << "kept " << Describe(kept[i]) << "\nsearched " << Describe(searched);
        }
    }
}

TEST_F(ArrangedOnce, AKeptBandIsNotTakenWhereARecipientFrameReachesIntoItsRoom)
{
    // One sender on 長形4号 縦 without the barcode: its band grows up to the recipient's frames beside it,
    // which stand elsewhere for every record. A band kept for a record whose frames left it other room than
    // the next record's leaves it is not taken for that one: the next record's band is searched, and the next
    // record prints as a print of it alone does. (At 8 pt the band is folded around the zone, alike for
    // every record.)
    const BookGenerator::Book book = BookGenerator::Generate(20261215, 16, 1);
    UseBook(book, true);
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 0, true, 0);
    ASSERT_TRUE(d);
    std::vector<size_t> senderIndexes;
    const std::vector<TMetaRect*> sender = SenderBandFrames(*d);
    for (size_t i = 0; i < d->CurrentSet().size(); ++i)
        if (std::find(sender.begin(), sender.end(), d->CurrentSet()[i]) != sender.end())
            senderIndexes.push_back(i);
    // Each record's sender band searched alone.
    std::vector<std::vector<TRect>> bands;
    {
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const TMemoryRow& row : m_list.Rows) {
            ForgetSenderBands();
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            std::vector<TRect> band;
            for (const size_t i : senderIndexes)
                band.push_back(d->CurrentSet()[i]->GetDesignRect());
            bands.push_back(band);
            client->RestoreMerge();
        }
    }
    // A record after another whose band stands elsewhere (only the recipient's frames part them) and whose
    // print searches its band rather than taking one the other's print kept (a larger size's band may serve
    // both).
    bool searched = false;
    for (size_t after = 1; after < bands.size() && !searched; ++after) {
        if (bands[after] == bands[after - 1])
            continue;
        const qint32 first = m_list.Rows[after - 1].RecNo(), next = m_list.Rows[after].RecNo();
        SCOPED_TRACE("records " + std::to_string(first) + " then " + std::to_string(next));
        ForgetSenderBands();
        const std::vector<PdfWord> alone =
            PrintedWords(*d, m_dir.filePath(QStringLiteral("alone.pdf")), TDataList{next});
        ForgetSenderBands();
        PrintedWords(*d, m_dir.filePath(QStringLiteral("first.pdf")), TDataList{first});
        const TSenderBandCounts kept = SenderBandCounts();
        const std::vector<PdfWord> afterFirst =
            PrintedWords(*d, m_dir.filePath(QStringLiteral("next.pdf")), TDataList{next});
        searched = SenderBandCounts().Searched > kept.Searched;
        ExpectSameWords(alone, afterFirst);
    }
    EXPECT_TRUE(searched) << "no record after another whose band stands elsewhere searched its own";
}

TEST_F(ArrangedOnce, AKeptBandIsNotTakenWhereAFrameMovesIntoTheRoomItGrewInto)
{
    // 長形4号 縦 without the barcode: the sender's band grows into the free room beside it (across, or along
    // up the face). A figure of the layout first stands at the face's far side, clear of that room, then
    // moves into the room: standing where it stops the growth, it leaves the band less room, and the band
    // kept from the first face is not taken for the second, which arranges as with its band searched anew.
    const BookGenerator::Book book = BookGenerator::Generate(1627609925, 16, 1);
    UseBook(book, true);
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 0, true, 0);
    ASSERT_TRUE(d);
    TDrawRect* figure = d->AddFreeFrame(FreeFigure, std::make_unique<TFigureRect>());
    const std::vector<TMetaRect*> sender = SenderBandFrames(*d);
    const auto band = [&] {
        std::optional<TRect> whole;
        for (const TMetaRect* frame : sender)
            if (frame->Visible() && !frame->GetDesignRect().IsEmpty())
                whole = whole ? united(*whole, frame->GetDesignRect()) : frame->GetDesignRect();
        return *whole;
    };
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    const auto arranged = [&](qint32 recNo, const TRect& at, bool forget) {
        figure->SetDesignRect(at);
        if (d->StackingIndex(figure) < 0)
            d->InsertIntoStacking(figure, true);
        if (forget)
            ForgetSenderBands();
        EXPECT_TRUE(client->MergeRecord(recNo));
        const Places places = PlacesOf(*d);
        const TRect grown = band();
        client->RestoreMerge();
        return std::pair{places, grown};
    };
    // A record whose band grows with the figure at the far side, and a place in the midst of the room it grew
    // into, the band's width (or height) beside it.
    const TRect designed = band();
    const TRect far{d->DesignSize.width() - 12, d->DesignSize.height() - 12, d->DesignSize.width() - 4,
                    d->DesignSize.height() - 4};
    qint32 recNo = -1;
    TRect grown, inRoom;
    for (const TMemoryRow& row : m_list.Rows) {
        grown = arranged(row.RecNo(), far, true).second;
        const qint32 left = designed.left - grown.left, right = grown.right - designed.right,
                     top = designed.top - grown.top, bottom = grown.bottom - designed.bottom;
        const qint32 most = std::max({left, right, top, bottom});
        if (most < 8)
            continue;
        const qint32 x = most == left ? (grown.left + designed.left) / 2 : (designed.right + grown.right) / 2;
        const qint32 y = most == top ? (grown.top + designed.top) / 2 : (designed.bottom + grown.bottom) / 2;
        inRoom = most == left || most == right ? TRect{x - 2, designed.top, x + 2, designed.bottom}
                                               : TRect{designed.left, y - 2, designed.right, y + 2};
        recNo = row.RecNo();
        break;
    }
    ASSERT_GT(recNo, 0) << "no record's band grew into the room beside it";
    SCOPED_TRACE("record " + std::to_string(recNo));
    ForgetSenderBands();
    arranged(recNo, far, false);
    const TSenderBandCounts kept = SenderBandCounts();
    const auto [movedIn, stopped] = arranged(recNo, inRoom, false);
    EXPECT_GT(SenderBandCounts().Searched, kept.Searched);
    const Places searched = arranged(recNo, inRoom, true).first;
    EXPECT_EQ(movedIn, searched) << "after the far side's face " << Describe(movedIn) << "\nsearched "
                                 << Describe(searched);
    // The figure does stop the growth there: the band kept from the far side's face would not do.
    EXPECT_NE(stopped, grown);
}

TEST_F(ArrangedOnce, ABandSearchedAtItsOwnSizeIsPutBackNotSearchedAgain)
{
    // 長形4号 縦 without the barcode and at 8 pt: the band is searched at the face's size, then beside each
    // larger size's zone; where its own places read largest they are put back as the search left them, not
    // searched again. Every record prints word for word as with that search made again.
    ExpectShortcutOnEnvelopePrintsAsMadeAgain(1, 0, PutBackOwnSearches, &TSenderBandCounts::PutBack);
}

TEST_F(ArrangedOnce, ASearchsBestKeepingIsPutBackNotSharedAgain)
{
    // 長形4号 lying, beside each size's quiet zone: every way of keeping the band out of the zone is shared
    // in full while weighed; the best is put back as its share left it, not shared again. Every record prints
    // word for word as with that share made again, without the barcode and at 8 pt.
    ExpectShortcutOnEnvelopePrintsAsMadeAgain(2, 2, PutBackBestKeepings, &TSenderBandCounts::BestPutBack);
}

TEST_F(ArrangedOnce, ALyingSendersBestStackingIsPutBackNotStackedAgain)
{
    // 長形4号 lying, its sender's block parted: each way of stacking it under the address is tried; the best
    // is put back as it left the frames, not stacked again. Every record prints word for word as with that
    // stacking made again, without the barcode and at 8 pt.
    ExpectShortcutOnEnvelopePrintsAsMadeAgain(2, 2, PutBackStackedBlocks, &TSenderBandCounts::StackedPutBack);
}

TEST_F(ArrangedOnce, AKeepingThatSetsTheBandAsOneBeforeTakesItsShare)
{
    // Beside a quiet zone the band is kept out of it in several ways and shared after each; a way that sets
    // the band's frames where one weighed before in the same search set them takes that one's share, not
    // made again. Every record prints word for word as with every share made.
    const BookGenerator::Book book = BookGenerator::Generate(20261215, 8, 2);
    UseBook(book, true);
    struct ShareAgain
    {
        ~ShareAgain() { ShareAlikeKeepings(true); }
    } again;
    const TDataList recNos = ListedRecNos();
    // 長形4号 横置き: the band's length past the zone is mostly the length it has, kept out of the zone.
    for (const int points : {0, 8}) {
        SCOPED_TRACE("barcode " + std::to_string(points));
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 2, true, points);
        ASSERT_TRUE(d);
        ExpectShortcutPrintsAsMadeAgain(*d, m_dir, recNos, ShareAlikeKeepings, &TSenderBandCounts::Alike);
    }
}

TEST_F(ArrangedOnce, ABandSearchedGrownTakesTheUngrownOneThatFoundNoRowsShort)
{
    // On the lying envelopes a face whose stacked rows would read larger grown is arranged again with them
    // grown: a band searched then (beside a larger size's zone, or with the contacts on one line) whose
    // search without growth found no rows short takes that search's places. Every record prints word for
    // word as with each such band searched again.
    const BookGenerator::Book book = BookGenerator::Generate(1627609925, 10, 5);
    UseBook(book);
    struct TakenAgain
    {
        ~TakenAgain() { TakeUngrownBands(true); }
    } again;
    const TDataList recNos = ListedRecNos();
    for (const int points : {0, 9}) {
        SCOPED_TRACE("barcode " + std::to_string(points));
        const std::unique_ptr<TLayoutDocument> d = NewFace("洋形4号", 2, true, points);
        ASSERT_TRUE(d);
        // Taken, the band's nested searches are not looked for either: no more bands searched than without.
        ForgetSenderBands();
        const std::vector<PdfWord> taken = PrintedWords(*d, m_dir.filePath(QStringLiteral("taken.pdf")), recNos);
        const TSenderBandCounts withTaken = SenderBandCounts();
        EXPECT_GT(withTaken.Ungrown, 0u);
        ForgetSenderBands();
        TakeUngrownBands(false);
        const std::vector<PdfWord> made = PrintedWords(*d, m_dir.filePath(QStringLiteral("made.pdf")), recNos);
        TakeUngrownBands(true);
        EXPECT_EQ(SenderBandCounts().Ungrown, 0u);
        EXPECT_GE(SenderBandCounts().Searched, withTaken.Searched);
        ExpectSameWords(taken, made);
    }
}

TEST_F(ArrangedOnce, AWeighedArrangementPutBackPrintsAsArrangedAgain)
{
    // On the lying envelopes the manual set weighs the sender's band with its long contacts broken and on one
    // line, with its stacked rows grown and not, and the face with fewer rounds of its recipient's lines: the
    // arrangement a weighing keeps is put back as it was weighed, not arranged again. Every record prints
    // word for word as with each arranged again, without the barcode and with it.
    const BookGenerator::Book book = BookGenerator::Generate(1627609925, 10, 5);
    UseBook(book);
    struct PutBackAgain
    {
        ~PutBackAgain() { PutBackWeighedFaces(true); }
    } again;
    const TDataList recNos = ListedRecNos();
    for (const ManualFace& face :
         {ManualFace{"長形4号", 2, 0}, ManualFace{"長形4号", 2, 8}, ManualFace{"洋形4号", 2, 0}}) {
        SCOPED_TRACE(std::string(face.paper) + " " + std::to_string(face.orientation) + " barcode " +
                     std::to_string(face.points));
        const std::unique_ptr<TLayoutDocument> d = NewFace(face.paper, face.orientation, true, face.points);
        ASSERT_TRUE(d);
        ExpectShortcutPrintsAsMadeAgain(*d, m_dir, recNos, PutBackWeighedFaces,
                                        &TSenderBandCounts::WeighedPutBack);
    }
}

TEST_F(ArrangedOnce, ABandsRoundsTakenFromAnotherFacePrintAsMadeAgain)
{
    // The band's rounds and its lines' balance made on one face are taken on another (the next record, a
    // larger size's arrangement, the other weighing) where the members stand alike: every record prints word
    // for word as with each made again, on upright faces of several papers with the barcode off and shown.
    ExpectKeptSharesPrintAsMadeAgain(BookGenerator::Generate(20261215, 8, 3),
                                     {{"長形4号", 0, 0},
                                      {"長形4号", 0, 8},
                                      {"郵便はがき", 0, 0},
                                      {"郵便はがき", 0, 11},
                                      {"洋形4号", 0, 0}},
                                     &TSenderBandCounts::SharesTaken);
}

TEST_F(ArrangedOnce, ABandsGrowthTakenFromAnotherFacePrintsAsMadeAgain)
{
    // The band's growth across made on one face is taken on another (the next record, a larger size's
    // arrangement, the other weighing) where its members stand alike and the frames beside the band bound it
    // alike, though they stand elsewhere along or beyond it: every record prints word for word as with each
    // growth made again. 長形4号 横置き stacks its band in a part of its length and grows it there, beside
    // recipient lines that stand elsewhere on each record; 長形4号 縦 grows along its lines too.
    ExpectKeptSharesPrintAsMadeAgain(BookGenerator::Generate(20261215, 10, 5),
                                     {{"長形4号", 2, 0}, {"長形4号", 2, 8}, {"長形4号", 0, 0}},
                                     &TSenderBandCounts::GrowthsTaken);
}

TEST_F(ArrangedOnce, ARecipientsStepTakenFromAnotherFacePrintsAsMadeAgain)
{
    // The recipient's lines regaining room from the addressee and balancing their group after the sender's
    // band are taken on another face that reads alike: the other weighing, or a larger size's arrangement
    // whose barcode stands beyond their reach and is left out of what they read. Every record prints word for
    // word as with each made again, with the barcode off and shown.
    ExpectKeptSharesPrintAsMadeAgain(BookGenerator::Generate(20261215, 10, 5),
                                     {{"洋形4号", 0, 0},
                                      {"洋形4号", 0, 8},
                                      {"長形4号", 0, 0},
                                      {"長形4号", 0, 8},
                                      {"郵便はがき", 0, 0},
                                      {"郵便はがき", 0, 8}},
                                     &TSenderBandCounts::RecipientStepsTaken, KeepRecipientSteps);
}

TEST_F(ArrangedOnce, ABandsGrowthKeptAtLastReadsAsTheOneWeighedBest)
{
    // The band's growth tries every scale, each from the shares the try before it left, and then makes the
    // best one again: made again, it starts from the shares that one started from and reads as it was
    // weighed, on upright faces where the band grows along its lines and stacks in a part of its length.
    const BookGenerator::Book book = BookGenerator::Generate(20261215, 8, 3);
    UseBook(book);
    const TDataList recNos = ListedRecNos();
    for (const char* paper : {"郵便はがき", "長形4号"}) {
        SCOPED_TRACE(paper);
        const std::unique_ptr<TLayoutDocument> d = NewFace(paper, 0, true, 0);
        ASSERT_TRUE(d);
        ForgetSenderBands();
        PrintedWords(*d, m_dir.filePath(QStringLiteral("grown.pdf")), recNos);
        const TSenderBandCounts counts = SenderBandCounts();
        EXPECT_GT(counts.GrowthsRepeated, 0u);
        EXPECT_EQ(counts.GrowthsOffWeighed, 0u);
    }
}

TEST_F(ArrangedOnce, ABarcodeSizePrintsTheSameWhateverSizesItWasSetThrough)
{
    // One layout with its barcode set to 10 pt in the designer straight away, through the sizes between,
    // from above, and there and back from the other sizes: every record's face arranges the same, the bars
    // where they are.
    const std::vector<std::vector<int>> paths = {{2},    {1, 2},          {0, 1, 2},
                                                 {3, 2}, {0, 3, 1, 0, 2}, {1, 3, 0, 2, 1, 2}};
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual" : "automatic");
        std::vector<Places> first;
        for (const std::vector<int>& path : paths) {
            std::string through;
            for (const int index : path)
                through += std::to_string(BarcodeSizes[size_t(index)]) + " ";
            SCOPED_TRACE("through " + through);
            const std::unique_ptr<TLayoutDocument> d = Layout("郵便はがき", 0, manual);
            ASSERT_GE(d->MaxBarcodeSize, 3);
            TLayoutEditor editor(*d);
            for (const int index : path)
                editor.SetBarcode(true, index);
            std::vector<Places> faces;
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& row : m_list.Rows) {
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                faces.push_back(PlacesOf(*d));
                client->RestoreMerge();
            }
            if (first.empty()) {
                first = faces;
                continue;
            }
            for (size_t i = 0; i < faces.size(); ++i)
                EXPECT_EQ(first[i], faces[i]) << "record " << i + 1 << "\nstraight " << Describe(first[i])
                                              << "\nthrough " << Describe(faces[i]);
        }
    }
}

TEST_F(ArrangedOnce, APrintAfterTheWeighingFollowsWhatChangedBetween)
{
    // The print wizard weighs the records before it prints them, and the print finds each face as the
    // weighing arranged it. What changes in between (the sender, the record's text, the barcode's size)
    // prints as a face arranged anew, not as it was weighed.
    const int size10 = int(std::find(BarcodeSizes.begin(), BarcodeSizes.end(), 10) - BarcodeSizes.begin());
    struct Change
    {
        const char* what;
        std::function<void(TLayoutDocument&)> apply;
    };
    const Change changes[] = {
        {"the sender's company",
         [&](TLayoutDocument&) {
             m_senders.Rows[0].Fields.insert(QStringLiteral("Corp"), QStringLiteral("北陸材料株式会社"));
         }},
        {"the record's address",
         [&](TLayoutDocument&) {
             m_list.Rows[1].Fields.insert(QStringLiteral("Adrs2"),
                                          QStringLiteral("グランフロント大阪タワーＡ三十八階３８０１号室"));
         }},
        {"the barcode at 10 pt", [&](TLayoutDocument& d) { ASSERT_TRUE(ShowPaperBarcode(d, size10)); }},
    };
    const qint32 recNo = 2;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        m_list.Rows = Recipients();
        m_senders.Rows = {LongCompanySenderRow(1)};
        const std::unique_ptr<TLayoutDocument> d = Layout("郵便はがき", 0, true);
        ForgetSenderBands();
        PrintsBelowFloor(*d, {recNo});
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(recNo));
        const Places weighed = PlacesOf(*d);
        client->RestoreMerge();
        change.apply(*d);
        ASSERT_TRUE(client->MergeRecord(recNo));
        const Places printed = PlacesOf(*d);
        client->RestoreMerge();
        ForgetSenderBands();
        ASSERT_TRUE(client->MergeRecord(recNo));
        const Places anew = PlacesOf(*d);
        client->RestoreMerge();
        EXPECT_NE(printed, weighed) << "the change moves no frame: " << Describe(printed);
        EXPECT_EQ(printed, anew) << "printed " << Describe(printed) << "\nanew " << Describe(anew);
    }
}

TEST_F(ArrangedOnce, TheSenderBandsKeyTellsApartWhatItsFramesSaveAndTheResolution)
{
    // A face alike but for one field a sender frame's design saves, a member's text or the resolution keys
    // its band (and a frame's rendering at the other resolution) apart; put back, and on a face made alike,
    // alike.
    using TUndo = std::function<void()>;
    struct Change
    {
        const char* what;
        std::function<std::optional<TUndo>(TMetaRect&)> apply; // none where the frame has no such field
    };
    const auto font = [](auto edit) {
        return [edit](TMetaRect& f) -> std::optional<TUndo> {
            const TFontSpec before = f.Font();
            const quint32 color = f.FontColor();
            TFontSpec after = before;
            quint32 afterColor = color;
            edit(after, afterColor);
            f.SetFont(after, afterColor);
            return [&f, before, color] { f.SetFont(before, color); };
        };
    };
    const Change changes[] = {
        {"its place",
         [](TMetaRect& f) -> std::optional<TUndo> {
             const TRect r = f.GetDesignRect();
             f.SetDesignRect({r.left + 1, r.top, r.right + 1, r.bottom});
             return [&f, r] { f.SetDesignRect(r); };
         }},
        {"its size",
         [](TMetaRect& f) -> std::optional<TUndo> {
             const TRect r = f.GetDesignRect();
             f.SetDesignRect({r.left, r.top, r.right, r.bottom + 1});
             return [&f, r] { f.SetDesignRect(r); };
         }},
        {"shown",
         [](TMetaRect& f) -> std::optional<TUndo> {
             f.SetVisible(!f.Visible());
             return [&f] { f.SetVisible(!f.Visible()); };
         }},
        {"the face", font([](TFontSpec& s, quint32&) {
             const QString gothic = QString::fromUtf8("ＭＳ ゴシック");
             s.name = s.name == gothic ? FallbackFontFace : gothic;
         })},
        {"the character set", font([](TFontSpec& s, quint32&) { s.charset = s.charset == 0 ? 128 : 0; })},
        {"the points", font([](TFontSpec& s, quint32&) { s.size += 1; })},
        {"bold", font([](TFontSpec& s, quint32&) { s.style ^= FontStyleBold; })},
        {"italic", font([](TFontSpec& s, quint32&) { s.style ^= FontStyleItalic; })},
        {"the colour", font([](TFontSpec&, quint32& c) { c ^= 0xFF; })},
        {"a fixed size",
         [](TMetaRect& f) -> std::optional<TUndo> {
             const int before = f.FixedSizeIndex();
             f.SetFixedFontSize(before == 5 ? 6 : 5);
             return [&f, before] { f.SetFixedFontSize(before); };
         }},
        {"the writing",
         [](TMetaRect& f) -> std::optional<TUndo> {
             f.SetHorizontal(!f.Horizontal());
             return [&f] { f.SetHorizontal(!f.Horizontal()); };
         }},
        {"upside down",
         [](TMetaRect& f) -> std::optional<TUndo> {
             f.SetUpsideDown(!f.UpsideDown());
             return [&f] { f.SetUpsideDown(!f.UpsideDown()); };
         }},
        {"the level",
         [](TMetaRect& f) -> std::optional<TUndo> {
             const auto set = [&f](auto* frame) -> std::optional<TUndo> {
                 const int before = frame->Level();
                 frame->SetLevel(before == 1 ? 2 : 1);
                 return [frame, before] { frame->SetLevel(before); };
             };
             if (auto* address = dynamic_cast<TAddressRect*>(&f))
                 return set(address);
             if (auto* corp = dynamic_cast<TCorpRect*>(&f))
                 return set(corp);
             if (auto* contact = dynamic_cast<TAdditionRect*>(&f))
                 return set(contact);
             if (auto* name = dynamic_cast<TNameRect*>(&f))
                 return set(name);
             return std::nullopt;
         }},
        {"the honorific printed",
         [](TMetaRect& f) -> std::optional<TUndo> {
             auto* name = dynamic_cast<TNameRect*>(&f);
             if (!name)
                 return std::nullopt;
             name->SetHonorificPrinted(!name->HonorificPrinted());
             return [name] { name->SetHonorificPrinted(!name->HonorificPrinted()); };
         }},
        {"the item",
         [](TMetaRect& f) -> std::optional<TUndo> {
             auto* contact = dynamic_cast<TAdditionRect*>(&f);
             if (!contact)
                 return std::nullopt;
             const quint8 before = contact->ItemKind();
             contact->SetItemKind(before == AdditionFixedText ? before + 1 : AdditionFixedText);
             return [contact, before] { contact->SetItemKind(before); };
         }},
        {"a member's text",
         [](TMetaRect& f) -> std::optional<TUndo> {
             const QString more = QString::fromUtf8("二");
             if (auto* address = dynamic_cast<TAddressRect*>(&f)) {
                 const QString before = address->GetLine(0);
                 address->SetLine(0, before + more);
                 return [address, before] { address->SetLine(0, before); };
             }
             if (auto* contact = dynamic_cast<TAdditionRect*>(&f)) {
                 const QString before = contact->Text();
                 contact->SetText(before + more);
                 return [contact, before] { contact->SetText(before); };
             }
             return std::nullopt;
         }},
    };
    const auto design = [](const TMetaRect& f) {
        QByteArray bytes;
        TFrameWriter writer(bytes);
        f.SaveToStream(writer);
        return bytes;
    };
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual" : "automatic");
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 0, manual);
        ASSERT_TRUE(d);
        const QByteArray designed = SenderBandKey(*d);
        EXPECT_EQ(SenderBandKey(*NewFace("長形4号", 0, manual)), designed);
        const std::vector<TMetaRect*> sender = SenderBandFrames(*d);
        std::set<quint8> kinds;
        for (TMetaRect* frame : sender) {
            kinds.insert(frame->GetKind());
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(change.what) + " of a frame of kind " +
                             std::to_string(frame->GetKind()));
                const QByteArray saved = design(*frame);
                const std::optional<TUndo> undo = change.apply(*frame);
                if (!undo)
                    continue;
                const bool member = std::string(change.what) == "a member's text";
                EXPECT_TRUE(member || design(*frame) != saved) << "the design saves no such field";
                EXPECT_NE(SenderBandKey(*d), designed);
                (*undo)();
                EXPECT_EQ(design(*frame), saved);
                EXPECT_EQ(SenderBandKey(*d), designed);
            }
        }
        EXPECT_GE(kinds.size(), 3u);
        // The resolution: without a printer the face renders at the screen's.
        std::vector<std::optional<QByteArray>> rendered;
        for (const TMetaRect* frame : sender)
            rendered.push_back(frame->RenderKey());
        TPrinterList::Instance().SetPrinters({});
        EXPECT_NE(SenderBandKey(*d), designed);
        for (size_t i = 0; i < sender.size(); ++i)
            if (rendered[i])
                EXPECT_NE(sender[i]->RenderKey(), rendered[i]) << i;
        UseVirtualPdfPrinter(m_dir.filePath(QStringLiteral("face.pdf")),
                             m_dir.filePath(QStringLiteral("Layout.pi")), m_info);
        m_context.Printer = m_info.get();
        EXPECT_EQ(SenderBandKey(*d), designed);
        for (size_t i = 0; i < sender.size(); ++i)
            EXPECT_EQ(sender[i]->RenderKey(), rendered[i]) << i;
    }
}

} // namespace arranged_once
