// The sender's band shared line by line: rows keep their order and tile the band, an empty row gives its room
// up, frames side by side along share their row, and the name's lines never read smaller than the others.
// Whole faces as the print arranges them for each record: every text a frame holds is drawn, at its readable
// size unless the print wizard's notice shows, the addressee leads the recipient's other texts, and no text
// stands in the customer barcode's quiet zone; no smaller barcode, or none, leaves a face reading smaller
// than a larger one.
#include "designers/PrintArrangement.h"

#include "core/Dlhyp.h"
#include "designers/BandSpans.h"
#include "designers/FloorCheck.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "support/BookGenerator.h"
#include "support/FacePrintFixture.h"
#include "support/LongCompanySender.h"
#include "support/PrintMeasure.h"
#include "support/VirtualPdfPrinter.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* what;
    bool acrossX;
    std::vector<TBandFrame> frames;
    // Expected across spans (from, to) of each frame; empty when the band is left as designed.
    std::vector<std::pair<int, int>> spans;
};

TRect column(int from, int to)
{
    return {from, 696, to, 1332};
}

TRect row(int from, int to)
{
    return {100, from, 900, to};
}

} // namespace

TEST(ShareBand, RowsTakeTheirLinesAtOneHeight)
{
    const Case cases[] = {
        {"columns: contacts, three names, a two-line address",
         true,
         {{column(337, 426), 2.2}, {column(264, 316), 3.25}, {column(200, 251), 1}, {column(150, 200), 1}},
         // 276 across, 32 in margins: 244 / 7.45 = 32.75 per line; the name takes the rounding's rest.
         {{346, 426}, {230, 346}, {190, 230}, {150, 190}}},
        {"an empty company column gives its room up; contacts side by side along share their column",
         true,
         {{column(308, 352), 1.1},
          {{268, 696, 314, 908}, 0},
          {{268, 908, 314, 1120}, 0},
          {column(231, 274), 2.125},
          {{192, 696, 235, 1014}, 1},
          {{192, 1014, 235, 1332}, 1},
          {{153, 696, 196, 1014}, 1}},
         // 199 across, 32 in margins: 167 / 5.225 = 31.96 per line.
         {{309, 352}, {309, 309}, {309, 309}, {231, 309}, {192, 231}, {192, 231}, {153, 192}}},
        {"rows: an address, two names, one contact",
         false,
         {{row(1050, 1110), 1.1}, {row(1125, 1175), 2.125}, {row(1180, 1225), 1}},
         // 175 across, 24 in margins: 151 / 4.225 = 35.74 per line.
         {{1050, 1097}, {1097, 1182}, {1182, 1225}}},
        {"nothing to print", true, {{column(0, 50), 0}, {column(50, 100), 0}}, {}},
        {"margins larger than the band", true, {{column(0, 5), 1}, {column(5, 10), 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::vector<TRect>> shared = ShareBand(c.frames, c.acrossX, 4);
        if (c.spans.empty()) {
            EXPECT_FALSE(shared);
            continue;
        }
        ASSERT_TRUE(shared);
        ASSERT_EQ(shared->size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const TRect& got = (*shared)[i];
            const TRect& was = c.frames[i].Rect;
            const std::pair<int, int> span =
                c.acrossX ? std::pair{got.left, got.right} : std::pair{got.top, got.bottom};
            EXPECT_EQ(span, c.spans[i]) << "frame " << i;
            // Along, every frame keeps its place.
            if (c.acrossX)
                EXPECT_EQ(std::pair(got.top, got.bottom), std::pair(was.top, was.bottom));
            else
                EXPECT_EQ(std::pair(got.left, got.right), std::pair(was.left, was.right));
        }
    }
}

TEST(ShareBand, FramesInAnyOrderShareAsInTheirOrderAcross)
{
    // A band listed in any order: each frame takes the rect it takes with the frames listed across, for a
    // few frames and for many (sorted otherwise), with rows of frames side by side along among them.
    for (const size_t count : {size_t(5), size_t(16), size_t(17), size_t(24)}) {
        SCOPED_TRACE(count);
        std::vector<TBandFrame> across;
        for (size_t i = 0; i < count; ++i) {
            const int from = 100 + 30 * int(i / 2);
            // Every other frame shares its column with the one before it, further along.
            const TRect rect = i % 2 ? TRect{from, 1014, from + 28, 1332} : TRect{from, 696, from + 28, 1014};
            across.push_back({rect, i % 3 == 0 ? 0.0 : 1.0 + double(i % 4) / 4});
        }
        const std::optional<std::vector<TRect>> expected = ShareBand(across, true, 4);
        ASSERT_TRUE(expected);
        // Each column's two frames share its span, and the columns tile the band in order.
        for (size_t i = 0; i + 1 < count; i += 2)
            EXPECT_EQ((*expected)[i].left, (*expected)[i + 1].left) << i;
        for (size_t i = 2; i < count; i += 2)
            EXPECT_EQ((*expected)[i].left, (*expected)[i - 2].right) << i;
        std::mt19937 random{unsigned(count)};
        for (int round = 0; round < 4; ++round) {
            std::vector<size_t> order(count);
            std::iota(order.begin(), order.end(), size_t(0));
            std::shuffle(order.begin(), order.end(), random);
            std::vector<TBandFrame> listed;
            for (const size_t i : order)
                listed.push_back(across[i]);
            const std::optional<std::vector<TRect>> shared = ShareBand(listed, true, 4);
            ASSERT_TRUE(shared);
            for (size_t k = 0; k < count; ++k) {
                const TRect& got = (*shared)[k];
                const TRect& want = (*expected)[order[k]];
                EXPECT_EQ(std::tuple(got.left, got.top, got.right, got.bottom),
                          std::tuple(want.left, want.top, want.right, want.bottom))
                    << "frame " << order[k];
            }
        }
    }
}

// The part of a frame kept beside the quiet zone: parts whose text cannot read past what the roomiest one
// reads are left unmeasured, and the choice is the one that weighs every part.
TEST(LargestPart, APartLeftUnmeasuredChoosesAsOneWeighedInFull)
{
    struct Case
    {
        const char* what;
        std::vector<TRect> parts;
        std::vector<double> ems;
        double cap;
        size_t kept;
        size_t measured;
    };
    // Two parts beside a zone at a frame's corner: the narrower one first, as the frame's parts come.
    const std::vector<TRect> corner = {{300, 0, 418, 82}, {0, 0, 418, 76}};
    const Case cases[] = {
        {"the roomier part reads at the cap", corner, {1.69, 4.40}, 4.40, 1, 1},
        {"within the tolerance of the cap", corner, {1.69, 4.397}, 4.40, 1, 1},
        {"below the cap: the narrower part is weighed", corner, {1.69, 2.54}, 4.40, 1, 2},
        {"the narrower part reads larger", corner, {4.40, 2.54}, 4.40, 0, 2},
        {"nothing drawn in the roomier part", corner, {1.69, -1}, 4.40, 0, 2},
        {"one part", {{0, 0, 418, 76}}, {2.54}, 4.40, 0, 1},
        {"no part", {}, {}, 4.40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t measured = 0;
        const auto emOf = [&](size_t k) {
            ++measured;
            return c.ems[k];
        };
        const std::optional<size_t> full = LargestPart(c.parts, emOf, std::nullopt);
        EXPECT_EQ(measured, c.parts.size());
        measured = 0;
        const std::optional<size_t> kept = LargestPart(c.parts, emOf, c.cap);
        EXPECT_EQ(kept, full);
        EXPECT_EQ(measured, c.measured);
        if (!c.parts.empty())
            EXPECT_EQ(kept, c.kept);
    }
    // Every order of parts, sizes and ems about the tolerance, the cap at the largest em or above it.
    std::mt19937 random(20261215);
    const double steps[] = {-1, 1.5, 1.504, 1.506, 1.51, 2.0, 2.004, 2.006, 2.5};
    for (int round = 0; round < 4000; ++round) {
        std::vector<TRect> parts;
        std::vector<double> ems;
        const int count = 1 + int(random() % 4);
        for (int k = 0; k < count; ++k) {
            const int width = 10 + int(random() % 3) * 10;
            parts.push_back({0, 0, width, 10 + int(random() % 3) * 10});
            ems.push_back(steps[random() % std::size(steps)]);
        }
        const double cap = *std::max_element(ems.begin(), ems.end()) + (random() % 2 ? 0.0 : 0.003);
        const auto emOf = [&](size_t k) { return ems[k]; };
        EXPECT_EQ(LargestPart(parts, emOf, cap), LargestPart(parts, emOf, std::nullopt)) << "round " << round;
    }
}

namespace arranged_faces {

// A firm whose every line is long: a company name of 25 characters, a department of three parts, a title, an
// address of three lines and three contacts.
TMemoryRow EngineeringFirmRow()
{
    return MemoryRow({{"RecNo", 1},
                      {"Title", "firm"},
                      {"Name", "宮前 隆之"},
                      {"Corp", "株式会社ミヤマエ総合設備エンジニアリングサービス"},
                      {"Dptmnt", "関西支社　営業推進本部　第二営業部"},
                      {"Post", "部長"},
                      {"Pos", "5300001"},
                      {"Tdfkn", "大阪府"},
                      {"Adrs1", "大阪市北区梅田２丁目４番９号"},
                      {"Adrs2", "ブリーゼタワー１８階"},
                      {"Adrs3", "ミヤマエ総合設備関西ビル"},
                      {"Head1", "TEL"},
                      {"Addition1", "0663451234"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0663451235"},
                      {"AdditionPrint2", true},
                      {"Head3", "URL"},
                      {"Addition3", "https://www.miyamae-eng.example.jp/"},
                      {"AdditionPrint3", true},
                      {"SelectInfo", 2},
                      {"NamePrint", true}});
}

// The recipients: a person with a room number, a firm's person with a long building line, a person with a
// joint name, and a person with two joint names whose room number stands alone on the last address line (no
// building line).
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
                       {"Adrs2", "グランフロント大阪タワーＡ　オフィス棟二十三階二三〇五号室"},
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
                       {"Sender", 1}}),
            MemoryRow({{"RecNo", 4},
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
                       {"Adrs3", "301"},
                       {"Sender", 1}})};
}

// The characters a frame draws where it stands.
QSet<uint> DrawnCharacters(TMetaRect& frame)
{
    QSet<uint> drawn;
    frame.UpdateImage(false);
    for (const TDisplayItem& item : frame.Metafile().Items())
        if (item.kind == TDisplayItem::Text)
            for (const uint c : item.text.toUcs4())
                if (!QChar::isSpace(c))
                    drawn.insert(c);
    return drawn;
}

// The characters a frame would draw given all the room it wants.
QSet<uint> CharactersWithRoom(TMetaRect& frame)
{
    const TRect r = frame.GetDesignRect();
    frame.SetDesignRect(
        {r.left, r.top, r.left + std::max(1200, r.Width()), r.top + std::max(1200, r.Height())});
    const QSet<uint> drawn = DrawnCharacters(frame);
    frame.SetDesignRect(r);
    frame.UpdateImage(false);
    return drawn;
}

struct Face
{
    const char* paper;
    int direction; // 0 vertical, 1 horizontal writing, 2 a lying envelope
    bool manual;
    int barcodePoints; // 0 without the customer barcode
    const char* sender;
    // The face has room for every text at its readable size: no notice.
    bool roomy;
};

class ArrangedFace : public FacePrintTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacePrintTest::SetUp());
        m_list.Rows = Recipients();
    }
    std::unique_ptr<TLayoutDocument> Layout(const Face& face)
    {
        return NewFace(face.paper, face.direction, face.manual, face.barcodePoints);
    }
};

std::string FaceName(const Face& face)
{
    return std::string(face.paper) + " direction " + std::to_string(face.direction) +
           (face.manual ? " manual" : " automatic") + " barcode " + std::to_string(face.barcodePoints) + " " +
           face.sender;
}

// The sender's texts and the additional items read from 1.5 mm, the recipient's from 2 mm.
bool ReadsAsSender(const TDrawRect* frame)
{
    const quint8 kind = frame->GetKind();
    return kind == KindSenderPostal || kind == KindSenderAddress || kind == KindSenderName ||
           kind == KindAddition;
}

TEST_F(ArrangedFace, EveryTextIsDrawnReadablyAndTheAddresseeLeads)
{
    const Face faces[] = {
        // A firm's lines beside a person with a room number, beside a firm with a long building line, and
        // beside the barcode on a lying envelope.
        {"郵便はがき", 0, true, 0, "firm", true},
        {"長形4号", 2, true, 0, "firm", true},
        {"洋形4号", 2, true, 10, "firm", true},
        // The barcode's clear zone leaves the manual set's sender block the free room of the face.
        {"郵便はがき", 0, true, 11, "family", true},
        {"A4 4面はがき", 0, true, 11, "family", true},
        {"洋形4号", 0, true, 11, "family", true},
        {"郵便はがき", 0, true, 11, "firm", false},
        {"長形4号", 0, true, 11, "firm", false},
        {"洋形4号", 0, true, 11, "firm", true},
        // Joint names on lying envelopes.
        {"長形3号", 2, false, 0, "family", true},
        {"長形4号", 2, true, 0, "family", true},
        {"角形2号", 2, false, 0, "family", true},
        {"洋形4号", 2, true, 0, "family", true},
        // The name's frame reaches into the largest barcode's quiet zone: the name it leaves still leads.
        {"長形3号", 2, false, 11, "family", true},
        {"長形4号", 2, false, 11, "family", true},
        {"洋形4号", 2, false, 11, "family", true},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        m_senders.Rows = {std::string(face.sender) == "firm" ? EngineeringFirmRow() : FamilySenderRow(1)};
        m_senders.Default = 1;
        const std::unique_ptr<TLayoutDocument> d = Layout(face);
        if (!d)
            continue;
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const TMemoryRow& row : m_list.Rows) {
            SCOPED_TRACE("record " + std::to_string(row.RecNo()));
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            const bool noticed = !FramesBelowFloor(*d).empty();
            EXPECT_TRUE(!noticed || !face.roomy) << "a face with room gets the notice";
            TMetaRect* addressee = RecipientAddressee(*d);
            const TBarcodeRect* barcode = d->DetailedSet ? d->Detailed().Barcode : d->Simple().Barcode;
            double others = 0;
            for (TDrawRect* frame : d->Stacking) {
                auto* text = dynamic_cast<TMetaRect*>(frame);
                if (!text || !frame->Visible() || frame->GetDesignRect().IsEmpty())
                    continue;
                const bool sender = ReadsAsSender(frame);
                const QSet<uint> missing = CharactersWithRoom(*text) - DrawnCharacters(*text);
                const TRect r = frame->GetDesignRect();
                EXPECT_TRUE(missing.isEmpty())
                    << "frame of kind " << int(frame->GetKind()) << " at " << r.left << "," << r.top << ","
                    << r.right << "," << r.bottom << " leaves out " << missing.size() << " characters";
                const auto [least, most] = EmRangeMm(*text);
                if (least < 0)
                    continue;
                if (!noticed)
                    EXPECT_GE(least, FloorMm(sender) - 0.005) << "frame of kind " << int(frame->GetKind());
                if (barcode && barcode->Visible())
                    EXPECT_FALSE(intersects(frame->GetDesignRect(), barcode->ClearRect()))
                        << "frame of kind " << int(frame->GetKind()) << " in the barcode's quiet zone";
                if (!sender && frame != addressee && frame->GetKind() != KindRecipientPostal)
                    others = std::max(others, most);
            }
            EXPECT_GE(EmRangeMm(*addressee).second, others * 1.1 - 0.005)
                << "the addressee beside " << others;
            RecordProperty(FaceName(face) + " " + std::to_string(row.RecNo()), noticed ? "notice" : "");
        }
        client->RestoreMerge();
    }
}

// Companies addressed with 御中 and printing no person's name: a firm whose long department carries the
// honorific, and a foundation on its company line alone.
std::vector<TMemoryRow> CompaniesAddressedAsSuch()
{
    return {MemoryRow({{"RecNo", 21},
                       {"PrivCorp", false},
                       {"CorpKanji", "株式会社駿河湾マリンテクノロジー研究所"},
                       {"Dptmnt", "海洋観測事業部　品質保証課"},
                       {"Pos", "4100801"},
                       {"Tdfkn", "静岡県"},
                       {"Adrs1", "沼津市大手町五丁目６番７号"},
                       {"Adrs2", "沼津港湾センタービル三階"},
                       {"Sender", 1}}),
            MemoryRow({{"RecNo", 22},
                       {"PrivCorp", false},
                       {"CorpKanji", "一般社団法人　泉州ものづくり振興協議会"},
                       {"Pos", "5960045"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "岸和田市別所町三丁目１３番２６号"},
                       {"Adrs2", "岸和田市立産業会館四階"},
                       {"Sender", 1}})};
}

// The company line with 御中 (or, in the automatic set, the name line it becomes) leads the recipient's other
// texts by a tenth on every paper with a recipient, in both sets, with its department and without, every
// character of both records on the face.
TEST_F(ArrangedFace, CompanyAddressedWithItsHonorificLeadsOnEveryPaper)
{
    m_list.Rows = CompaniesAddressedAsSuch();
    m_senders.Rows = {FamilySenderRow(1)};
    m_senders.Default = 1;
    int checked = 0;
    for (const TPaperFormat& format : m_formats.Formats) {
        if ((format.Kind != PaperPostcard && format.Kind != PaperEnvelope) || format.Count1 < 5)
            continue;
        const std::string paper = Cp932::toUnicode(format.Name).toStdString();
        for (const bool manual : {false, true}) {
            const Face face{paper.c_str(), int(format.Direction), manual, 0, "family", true};
            SCOPED_TRACE(FaceName(face));
            const std::unique_ptr<TLayoutDocument> d = Layout(face);
            ASSERT_TRUE(d);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& row : m_list.Rows) {
                SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                TMetaRect* addressee = RecipientAddressee(*d);
                double others = 0;
                for (TDrawRect* frame : d->Stacking) {
                    auto* text = dynamic_cast<TMetaRect*>(frame);
                    if (!text || !frame->Visible() || frame->GetDesignRect().IsEmpty())
                        continue;
                    EXPECT_TRUE((CharactersWithRoom(*text) - DrawnCharacters(*text)).isEmpty())
                        << "frame of kind " << int(frame->GetKind()) << " leaves out characters";
                    const auto [least, most] = EmRangeMm(*text);
                    if (least < 0 || ReadsAsSender(frame))
                        continue;
                    EXPECT_GE(least, RecipientFloorMm - 0.005) << "frame of kind " << int(frame->GetKind());
                    if (frame != addressee && frame->GetKind() != KindRecipientPostal)
                        others = std::max(others, most);
                }
                const double lead = EmRangeMm(*addressee).second;
                EXPECT_GE(lead, others * 1.1 - 0.005)
                    << "the addressee at " << lead << " mm beside a line at " << others << " mm ("
                    << lead / others << "x)";
                ++checked;
            }
            client->RestoreMerge();
        }
    }
    EXPECT_EQ(checked, 64);
}

// The least em in mm of the sender's texts and of the recipient's, postal codes aside, as the face stands.
std::pair<double, double> LeastBySide(TLayoutDocument& d)
{
    double sender = -1, recipient = -1;
    for (TDrawRect* frame : d.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (!text || !frame->Visible() || frame->GetKind() == KindRecipientPostal ||
            frame->GetKind() == KindSenderPostal)
            continue;
        const double em = SmallestEmMm(*text);
        double& side = ReadsAsSender(frame) ? sender : recipient;
        if (em >= 0)
            side = side < 0 ? em : std::min(side, em);
    }
    return {sender, recipient};
}

// Each record on a face printed without the barcode and at every size the paper offers: no smaller barcode,
// or none, leaves the sender's or the recipient's least text smaller than a larger one does.
TEST_F(ArrangedFace, NoSmallerBarcodeReadsSmallerThanALargerOne)
{
    const Face faces[] = {
        {"郵便はがき", 0, true, 0, "company", false},
        {"長形4号", 0, true, 0, "company", false},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        m_senders.Rows = {LongCompanySenderRow(1)};
        m_senders.Default = 1;
        // By barcode size (-1 without), by record.
        std::map<int, std::vector<std::pair<double, double>>> least;
        std::unique_ptr<TLayoutDocument> d = Layout(face);
        ASSERT_TRUE(d);
        std::vector<int> sizes = {-1};
        for (int size = 0; size < int(BarcodeSizes.size()); ++size)
            if (PaperBarcodeOffer(*d, size) == TBarcodeOffer::Offered)
                sizes.push_back(size);
        ASSERT_GE(sizes.size(), 3u);
        for (const int size : sizes) {
            Face at = face;
            at.barcodePoints = size < 0 ? 0 : BarcodeSizes[size_t(size)];
            d = Layout(at);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& row : m_list.Rows) {
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                least[size].push_back(LeastBySide(*d));
            }
            client->RestoreMerge();
        }
        for (auto smaller = least.begin(); smaller != least.end(); ++smaller)
            for (auto larger = std::next(smaller); larger != least.end(); ++larger)
                for (size_t r = 0; r < m_list.Rows.size(); ++r) {
                    SCOPED_TRACE("record " + std::to_string(r + 1) + " at size " +
                                 std::to_string(smaller->first) + " beside size " +
                                 std::to_string(larger->first));
                    const auto [sender, recipient] = smaller->second[r];
                    EXPECT_GE(sender, larger->second[r].first - 0.01) << "the sender";
                    EXPECT_GE(recipient, larger->second[r].second - 0.01) << "the recipient";
                }
    }
}

// A shop whose contacts are a long e-mail address and a URL, as a sole proprietor prints them.
TMemoryRow ShopRow()
{
    return MemoryRow({{"RecNo", 1},
                      {"Title", "会社"},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Name", WideToHexText(QStringLiteral("東 陽翔"))},
                      {"Corp", "屋号　駿河湾堂"},
                      {"Post", "店主"},
                      {"Pos", "1010029"},
                      {"Tdfkn", "東京都"},
                      {"Adrs1", "千代田区神田相生町"},
                      {"Adrs2", "２丁目７番２８号"},
                      {"Head1", "E-Mail"},
                      {"Addition1", "contact.desk.office.of.the.secretariat@long-company-name-examples.jp"},
                      {"AdditionPrint1", true},
                      {"Head2", "URL"},
                      {"Addition2", "https://www.marutaka-seiki.example.co.jp"},
                      {"AdditionPrint2", true}});
}

// The lines a contact frame prints, as the print draws them: its text's extent across its lines, in ems.
double LinesAcross(TMetaRect& frame)
{
    const std::optional<TRect> box = frame.TextBox();
    if (!box)
        return 0;
    const double across = frame.Horizontal() ? box->Height() : box->Width();
    return across * 25.4 / 96 / SmallestEmMm(frame);
}

// The contacts the face prints.
std::vector<TAdditionRect*> PrintedContacts(TLayoutDocument& d)
{
    std::vector<TAdditionRect*> printed;
    for (TAdditionRect* contact : d.Detailed().Contacts)
        if (contact->Visible() && d.StackingIndex(contact) >= 0 && SmallestEmMm(*contact) >= 0)
            printed.push_back(contact);
    return printed;
}

// A long e-mail address would read below the floor on one line in the band as designed, and just above it
// broken at its "@": the band weighed with the address on one line grows for it and reads larger, so the
// address prints whole on one line at the floor or above, as large as the URL beside it, where the grown
// band has the room (beside the largest barcode, in the manual set's columns).
TEST_F(ArrangedFace, ALongContactGrowsTheBandRatherThanBreaking)
{
    const Face faces[] = {
        {"郵便はがき", 0, true, 11, "shop", true},
        {"A4 4面はがき", 0, true, 11, "shop", true},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        m_senders.Rows = {ShopRow()};
        m_senders.Default = 1;
        const std::unique_ptr<TLayoutDocument> d = Layout(face);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const TMemoryRow& row : m_list.Rows) {
            SCOPED_TRACE("record " + std::to_string(row.RecNo()));
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            const std::vector<TAdditionRect*> printed = PrintedContacts(*d);
            ASSERT_EQ(printed.size(), 2u);
            for (TAdditionRect* contact : printed) {
                SCOPED_TRACE(contact->Heading().toStdString());
                EXPECT_LT(LinesAcross(*contact), 1.5) << "a contact broken onto further lines";
                EXPECT_GE(SmallestEmMm(*contact), SenderFloorMm - 0.005);
            }
            EXPECT_NEAR(SmallestEmMm(*printed[0]), SmallestEmMm(*printed[1]), 0.05);
            EXPECT_TRUE(FramesBelowFloor(*d).empty());
        }
        client->RestoreMerge();
    }
}

// A firm whose contacts are a telephone number, a long e-mail address and a long URL.
TMemoryRow LongContactsRow()
{
    TMemoryRow row = ShopRow();
    row.Fields.insert(QStringLiteral("Corp"), QStringLiteral("合同会社光栄みちのく精機"));
    row.Fields.insert(QStringLiteral("Head1"), "TEL");
    row.Fields.insert(QStringLiteral("Addition1"), "0355816627");
    row.Fields.insert(QStringLiteral("Head2"), "E-Mail");
    row.Fields.insert(QStringLiteral("Addition2"),
                      QStringLiteral("main.contact.desk.office1@long-company-name-of-the-sender.example.jp"));
    row.Fields.insert(QStringLiteral("AdditionPrint2"), true);
    row.Fields.insert(QStringLiteral("Head3"), "URL");
    row.Fields.insert(
        QStringLiteral("Addition3"),
        QStringLiteral(
            "https://www.long-company-name-of-the-sender.example.co.jp/company/access/index.html"));
    row.Fields.insert(QStringLiteral("AdditionPrint3"), true);
    return row;
}

// A firm with a long company name whose e-mail address of 65 characters stands between two telephone numbers.
TMemoryRow MailBetweenTelephonesRow()
{
    TMemoryRow row = LongContactsRow();
    row.Fields.insert(QStringLiteral("Corp"),
                      QStringLiteral("合同会社光栄みちのく精機建設駿河湾観光推進ひまわりサイクリング"));
    row.Fields.insert(QStringLiteral("Dptmnt"), QStringLiteral("開発部"));
    row.Fields.insert(QStringLiteral("Post"), QStringLiteral("部長"));
    row.Fields.insert(QStringLiteral("Adrs3"), QStringLiteral("機構会館"));
    row.Fields.insert(QStringLiteral("Head2"), QStringLiteral("メール"));
    row.Fields.insert(QStringLiteral("Addition2"),
                      QStringLiteral("contact.desk.office@long-company-name-of-the-sender.example.co.jp"));
    row.Fields.insert(QStringLiteral("Head3"), "TEL");
    row.Fields.insert(QStringLiteral("Addition3"), "0776131025");
    return row;
}

// A long e-mail address and a long URL that read below the floor on one line break onto the lines their
// band gives them and read at the floor or above, at every barcode size, where the face has the room: the
// contacts share their rows by the lines each then sets, where the rows hold them without more room too.
TEST_F(ArrangedFace, LongContactsReadAtTheFloorWhereTheFaceHasRoom)
{
    const struct
    {
        Face face;
        TMemoryRow (*sender)();
    } faces[] = {
        {{"長形4号", 1, true, 0, "firm", true}, LongContactsRow},
        {{"長形4号", 1, true, 8, "firm", true}, LongContactsRow},
        {{"長形4号", 1, true, 9, "firm", true}, LongContactsRow},
        {{"長形4号", 1, true, 10, "firm", true}, LongContactsRow},
        {{"郵便はがき", 0, true, 0, "firm", true}, LongContactsRow},
        // A sender name frame of the long company name reads below the floor in this design: the notice tells.
        {{"長形4号", 1, true, 0, "mail between telephones", false}, MailBetweenTelephonesRow},
        {{"長形4号", 1, true, 8, "mail between telephones", false}, MailBetweenTelephonesRow},
        {{"長形4号", 1, true, 10, "mail between telephones", false}, MailBetweenTelephonesRow},
    };
    for (const auto& [face, sender] : faces) {
        SCOPED_TRACE(FaceName(face));
        m_senders.Rows = {sender()};
        m_senders.Default = 1;
        const std::unique_ptr<TLayoutDocument> d = Layout(face);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const TMemoryRow& row : m_list.Rows) {
            SCOPED_TRACE("record " + std::to_string(row.RecNo()));
            ASSERT_TRUE(client->MergeRecord(row.RecNo()));
            const std::vector<TAdditionRect*> printed = PrintedContacts(*d);
            for (TAdditionRect* contact : printed) {
                SCOPED_TRACE(contact->Heading().toStdString());
                EXPECT_GE(SmallestEmMm(*contact), SenderFloorMm - 0.005);
            }
            EXPECT_EQ(printed.size(), 3u);
            if (face.roomy)
                EXPECT_TRUE(FramesBelowFloor(*d).empty());
        }
        client->RestoreMerge();
    }
}

// A face without the barcode that takes a larger size's face for its least texts keeps its own addressee: the
// name grows back into the room the barcode leaves. On 長形4号 横置き the generated book's third record reads
// 9.10 mm in the face's own arrangement and 8.64 mm on the 8 pt face, whose address lines it takes; on 洋形4号
// 横置き the fifth, 9.95 mm against 9.74 mm. No record reads smaller without the barcode than with it.
TEST_F(ArrangedFace, AFaceTakingALargerSizesPlacesKeepsItsAddressee)
{
    const struct
    {
        quint32 seed;
        Face face;
        size_t record; // from 0
        double own;    // the addressee of the face's own arrangement, in mm
    } rows[] = {
        {190850632, {"長形4号", 2, false, 0, "generated", false}, 2, 9.10},
        {975113726, {"洋形4号", 2, false, 0, "generated", false}, 4, 9.95},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(FaceName(row.face) + " seed " + std::to_string(row.seed));
        const BookGenerator::Book book = BookGenerator::Generate(row.seed, 10, 5);
        UseBook(book);
        struct Read
        {
            std::pair<double, double> least;
            double addressee = -1;
        };
        std::map<int, std::vector<Read>> read; // by barcode points, by record
        for (const int points : {0, 8}) {
            Face at = row.face;
            at.barcodePoints = points;
            const std::unique_ptr<TLayoutDocument> d = Layout(at);
            ASSERT_TRUE(d);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& record : m_list.Rows) {
                ASSERT_TRUE(client->MergeRecord(record.RecNo()));
                TMetaRect* addressee = RecipientAddressee(*d);
                ASSERT_TRUE(addressee);
                read[points].push_back({LeastBySide(*d), EmRangeMm(*addressee).second});
            }
            client->RestoreMerge();
        }
        for (size_t r = 0; r < m_list.Rows.size(); ++r) {
            SCOPED_TRACE("record " + std::to_string(r + 1));
            EXPECT_GE(read[0][r].least.first, read[8][r].least.first - 0.005) << "the sender";
            EXPECT_GE(read[0][r].least.second, read[8][r].least.second - 0.005) << "the recipient";
        }
        const Read& off = read[0][row.record];
        EXPECT_LT(read[8][row.record].addressee, row.own - 0.1) << "the 8 pt face's addressee";
        EXPECT_GE(off.addressee, row.own - 0.01) << "the addressee without the barcode";
    }
}

// What the sender's frames print, measured from the print: each frame's glyphs' box in mm, the contacts' or
// the block's (address and names), and their least em; no box for a frame that prints nothing.
struct PrintedPart
{
    std::vector<QRectF> boxes;
    double least = -1;
};

PrintedPart PrintedSender(TLayoutDocument& d, bool contacts)
{
    PrintedPart part;
    for (TDrawRect* frame : d.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        const quint8 kind = frame->GetKind();
        if (!text || !frame->Visible() || (kind == KindAddition) != contacts ||
            (kind != KindAddition && kind != KindSenderAddress && kind != KindSenderName))
            continue;
        QRectF box;
        for (const PrintMeasure::Glyph& glyph : PrintMeasure::FrameGlyphs(*text)) {
            box = box.isEmpty() ? glyph.box : box.united(glyph.box);
            part.least = part.least < 0 ? glyph.em : std::min(part.least, glyph.em);
        }
        if (!box.isEmpty())
            part.boxes.push_back(box);
    }
    return part;
}

// The sender's band of generated books printed whole as the print wizard prints them, measured on each
// record's face as the print placed it, the telephone numbers hyphenated as the program prints them: a
// vertical band stacked beside the barcode takes the room across its lines were designed at, not the floor's,
// and reads no smaller than the previous release printed it (長形4号 縦 beside 9 pt, book 441362722's first
// record, 1.90 mm, where columns at the floor's room read 1.52 mm); a horizontal band's rows keep to the
// floor's room, so that its contacts stay within three ems of the block (長形4号 横置き beside 10 pt, records
// 5, 6 and 10, whose contacts stood 27 mm from the name and address); contacts beside the 8 pt barcode take
// the room across the caps free on the names and address beside them (洋形4号 縦, book 2907869837's second
// record, whose contacts read 1.65 mm where the previous release printed 1.78).
TEST_F(ArrangedFace, SenderBandsOfGeneratedBooksReadAsTheirRoomAllows)
{
    ASSERT_EQ(
        LoadHyphenLibrary(QStringLiteral(TOVAREL_PROGRAM_DIR), QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/")),
        0);
    const struct
    {
        quint32 seed;
        Face face;
        std::vector<qint32> records;
        double least; // the sender's least em in mm, contacts too
    } rows[] = {
        {441362722, {"長形4号", 0, true, 9, "generated", true}, {1}, 1.90},
        {441362722, {"長形4号", 2, true, 10, "generated", true}, {5, 6, 10}, SenderFloorMm},
        {2907869837, {"洋形4号", 0, false, 8, "generated", true}, {2}, 1.778},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(FaceName(row.face) + " seed " + std::to_string(row.seed));
        const BookGenerator::Book book = BookGenerator::Generate(row.seed, 10, 5);
        UseBook(book);
        const std::unique_ptr<TLayoutDocument> d = Layout(row.face);
        ASSERT_TRUE(d);
        std::vector<qint32> looked;
        const auto look = [&](qint32 recNo, TLayoutDocument& face) {
            if (std::find(row.records.begin(), row.records.end(), recNo) == row.records.end())
                return;
            SCOPED_TRACE("record " + std::to_string(recNo));
            looked.push_back(recNo);
            const PrintedPart block = PrintedSender(face, false), contacts = PrintedSender(face, true);
            ASSERT_FALSE(block.boxes.empty());
            const double least = contacts.least < 0 ? block.least : std::min(block.least, contacts.least);
            EXPECT_GE(least, row.least - 0.005);
            // The nearest contact's glyphs from the block's.
            double nearest = contacts.boxes.empty() ? 0 : std::numeric_limits<double>::max();
            for (const QRectF& c : contacts.boxes)
                for (const QRectF& b : block.boxes) {
                    const double dx = std::max({0.0, c.left() - b.right(), b.left() - c.right()});
                    const double dy = std::max({0.0, c.top() - b.bottom(), b.top() - c.bottom()});
                    nearest = std::min(nearest, std::hypot(dx, dy));
                }
            EXPECT_LE(nearest, 3 * least) << "the contacts stand apart from the block";
        };
        TPrintSettings settings;
        for (const TMemoryRow& record : m_list.Rows)
            settings.RecNos.push_back(qint32(record.RecNo()));
        PrintMeasure::TLookingClient client(MakePrintClient(*d), *d, look);
        const TPrintResult result = RunPrintJob(client, *TPrinterList::Instance().Current(), settings, {});
        EXPECT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(looked, row.records);
    }
    FreeHyphenLibrary();
}

} // namespace arranged_faces
