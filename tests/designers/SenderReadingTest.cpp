// The sender's lines in reading order on the address face: the title directly before its name, a company line
// broken at its blanks, and no barcode size squeezing the sender more than a larger one.
#include "designers/PrintArrangement.h"

#include "designers/BandSpans.h"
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
#include "support/PrintMeasure.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <iostream>
#include <map>

namespace sender_reading {

// A company whose every line is long: a company name of one word of 26 characters, a department of two parts,
// a title of three parts, an address of three lines and four contacts.
TMemoryRow LongCompanyRow()
{
    return MemoryRow({{"RecNo", 5},
                      {"Name", WideToHexText(QStringLiteral("加賀谷 誠一郎"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "株式会社北陸アドバンストマテリアルソリューションズ"},
                      {"Dptmnt", "技術開発統括本部　先端複合材料研究開発センター"},
                      {"Post", "上席執行役員　兼　技術開発統括本部長"},
                      {"Pos", "9200031"},
                      {"Tdfkn", "石川県"},
                      {"Adrs1", "金沢市広岡三丁目１番１号"},
                      {"Adrs2", "金沢パークビル８階"},
                      {"Adrs3", "北陸アドバンストマテリアル本社"},
                      {"Head1", "TEL"},
                      {"Addition1", "0762081234"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0762081235"},
                      {"AdditionPrint2", true},
                      {"Head3", "携帯"},
                      {"Addition3", "09012345678"},
                      {"AdditionPrint3", true},
                      {"Head4", "E-Mail"},
                      {"Addition4", "seiichiro.kagaya@hokuriku-adv.example.jp"},
                      {"AdditionPrint4", true}});
}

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
                       {"Sender", 5}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"CorpKanji", "一般社団法人　泉州ものづくり振興協議会"},
                       {"Pos", "5960001"},
                       {"Tdfkn", "大阪府"},
                       {"Adrs1", "岸和田市磯上町一丁目２番３号"},
                       {"Adrs2", "泉州産業会館４階"},
                       {"Sender", 5}})};
}

struct Face
{
    const char* paper;
    int direction;
    bool manual;
    int barcodePoints;
};

class SenderReading : public FacePrintTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FacePrintTest::SetUp());
        m_list.Rows = Recipients();
        m_senders.Rows = {LongCompanyRow()};
        m_senders.Default = 5;
    }
    std::unique_ptr<TLayoutDocument> Layout(const Face& face)
    {
        return NewFace(face.paper, face.direction, face.manual, face.barcodePoints);
    }
};

std::string FaceName(const Face& face)
{
    return std::string(face.paper) + " direction " + std::to_string(face.direction) +
           (face.manual ? " manual" : " automatic") + " barcode " + std::to_string(face.barcodePoints);
}

// The box a frame's glyphs take on the face, in design pixels; empty where it draws nothing.
QRectF InkBox(TMetaRect& frame)
{
    frame.UpdateImage(false);
    const TDisplayList& list = frame.Metafile();
    if (list.IsEmpty())
        return {};
    // A quarter of the printer's resolution is fine enough to tell columns apart.
    constexpr double Scale = 0.25;
    QImage image((QSizeF(list.Size()) * Scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    list.Replay(painter, Scale, Scale);
    painter.end();
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {};
    const double px = 96.0 / list.DpiX() / Scale, py = 96.0 / list.DpiY() / Scale;
    const TRect r = frame.GetDesignRect();
    return QRectF(r.left + left * px, r.top + top * py, (right - left + 1) * px, (bottom - top + 1) * py);
}

constexpr double DesignPxPerMm = 96 / 25.4;

// The sender's frames in reading order with the boxes their glyphs take.
struct Inked
{
    const char* what;
    QRectF box;
};

std::vector<Inked> SenderInOrder(TLayoutDocument& d)
{
    const TDetailedSet& s = d.Detailed();
    const std::pair<const char*, TMetaRect*> frames[] = {{"address 1", s.SenderAddress[0]},
                                                         {"address 2", s.SenderAddress[1]},
                                                         {"address 3", s.SenderAddress[2]},
                                                         {"company", s.SenderCorp[0]},
                                                         {"department", s.SenderCorp[1]},
                                                         {"title", s.SenderCorp[2]},
                                                         {"name", s.SenderName},
                                                         {"contact 1", s.Contacts[0]},
                                                         {"contact 2", s.Contacts[1]},
                                                         {"contact 3", s.Contacts[2]},
                                                         {"contact 4", s.Contacts[3]}};
    std::vector<Inked> inked;
    for (const auto& [what, frame] : frames)
        if (frame->Visible() && d.StackingIndex(frame) >= 0)
            if (const QRectF box = InkBox(*frame); !box.isEmpty())
                inked.push_back({what, box});
    return inked;
}

// The reading order of vertical text: frames whose glyphs stand across from one another make a column, read
// from its top; columns whose lengths overlap make a tier, read from the right; a tier wholly above another
// reads first. Answers each frame's place.
std::vector<int> ReadingPlaces(const std::vector<Inked>& inked)
{
    constexpr double Slack = 2; // design pixels: glyphs of neighbouring columns may touch
    const auto across = [&](const QRectF& a, const QRectF& b) {
        return a.left() < b.right() - Slack && b.left() < a.right() - Slack;
    };
    const size_t n = inked.size();
    std::vector<size_t> column(n);
    for (size_t i = 0; i < n; ++i)
        column[i] = i;
    // Columns join transitively.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (column[i] != column[j] && across(inked[i].box, inked[j].box)) {
                    const size_t from = std::max(column[i], column[j]), to = std::min(column[i], column[j]);
                    for (size_t& c : column)
                        if (c == from)
                            c = to;
                    joined = true;
                }
    }
    std::map<size_t, QRectF> boxes;
    for (size_t i = 0; i < n; ++i)
        boxes[column[i]] = boxes.count(column[i]) ? boxes[column[i]].united(inked[i].box) : inked[i].box;
    const auto before = [&](size_t a, size_t b) {
        if (column[a] == column[b])
            return inked[a].box.top() < inked[b].box.top();
        const QRectF& ca = boxes[column[a]];
        const QRectF& cb = boxes[column[b]];
        if (ca.top() < cb.bottom() - Slack && cb.top() < ca.bottom() - Slack)
            return ca.right() > cb.right();
        return ca.top() < cb.top();
    };
    std::vector<int> places(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            places[i] += j != i && before(j, i) ? 1 : 0;
    return places;
}

// The same for horizontal text, its rows turned into columns: rows read from the top, each from its left, and
// a block wholly left of another reads first.
std::vector<int> ReadingPlacesHorizontal(std::vector<Inked> inked)
{
    for (Inked& f : inked)
        f.box = QRectF(-f.box.bottom(), f.box.left(), f.box.height(), f.box.width());
    return ReadingPlaces(inked);
}

// The gap between two glyph boxes in mm, 0 where they touch or overlap.
double GapMm(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy) / DesignPxPerMm;
}

// The papers in the manual set, with the long company sender: its lines read address, company, department,
// title with the name, contacts, and the title's glyphs stand just before the name's, in vertical writing and
// in horizontal, where the title stood in the company lines' row, and beside the largest barcode, where the
// band is set anew in columns.
TEST_F(SenderReading, TheTitleStandsBeforeItsNameInReadingOrder)
{
    const Face faces[] = {{"郵便はがき", 0, true, 0}, {"長形3号", 0, true, 0},    {"角形2号", 0, true, 0},
                          {"洋形4号", 0, true, 0},    {"郵便はがき", 1, true, 0}, {"洋形4号", 0, true, 11}};
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        const std::unique_ptr<TLayoutDocument> d = Layout(face);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const qint32 record : {1, 2}) {
            SCOPED_TRACE("record " + std::to_string(record));
            ASSERT_TRUE(client->MergeRecord(record));
            if (!d->DetailedSet)
                continue;
            // Reading order: the address lines, the company, the department, the title, the name, then the
            // contacts in any order.
            const std::vector<Inked> inked = SenderInOrder(*d);
            const std::vector<int> places =
                face.direction == 0 ? ReadingPlaces(inked) : ReadingPlacesHorizontal(inked);
            const auto rank = [&](size_t i) {
                const std::string what = inked[i].what;
                return what.rfind("contact", 0) == 0 ? int(inked.size()) : int(i);
            };
            for (size_t i = 0; i < inked.size(); ++i)
                for (size_t j = 0; j < inked.size(); ++j)
                    if (rank(i) < rank(j))
                        EXPECT_LT(places[i], places[j]) << inked[j].what << " reads before " << inked[i].what;
            const auto find = [&](const char* what) {
                return std::find_if(inked.begin(), inked.end(),
                                    [&](const Inked& f) { return std::string(f.what) == what; });
            };
            const auto title = find("title"), name = find("name");
            ASSERT_NE(title, inked.end());
            ASSERT_NE(name, inked.end());
            EXPECT_LE(GapMm(title->box, name->box), 2.0) << "the title's glyphs from the name's";
        }
        client->RestoreMerge();
    }
}

} // namespace sender_reading

namespace sender_reading {

// The least em in mm of the sender's texts on the face, -1 where none draws.
double SenderLeastMm(TLayoutDocument& d)
{
    std::vector<TMetaRect*> frames;
    if (d.DetailedSet) {
        const TDetailedSet& s = d.Detailed();
        frames = {s.SenderName};
        frames.insert(frames.end(), s.SenderAddress.begin(), s.SenderAddress.end());
        frames.insert(frames.end(), s.SenderCorp.begin(), s.SenderCorp.end());
        frames.insert(frames.end(), s.Contacts.begin(), s.Contacts.end());
    } else {
        const TSimpleSet& s = d.Simple();
        frames = {s.SenderName, s.SenderAddress};
        frames.insert(frames.end(), s.Contacts.begin(), s.Contacts.end());
    }
    double least = -1;
    for (TMetaRect* frame : frames)
        if (frame->Visible() && d.StackingIndex(frame) >= 0)
            if (const double em = SmallestEmMm(*frame); em >= 0)
                least = least < 0 ? em : std::min(least, em);
    return least;
}

// Smaller bars leave the sender at least the room larger ones do: its smallest text reads no smaller.
TEST_F(SenderReading, NoBarcodeSizeSqueezesTheSenderMoreThanALargerOne)
{
    // The family beside the bars of 洋形4号: at 10 pt its lines were once folded in a column beside them.
    for (const char* paper : {"洋形4号"})
        for (const bool family : {true}) {
            m_senders.Rows = {family ? FamilySenderRow(5) : LongCompanyRow()};
            // Per record, the least sender em at each size offered, smallest bars first.
            std::map<qint32, std::vector<std::pair<int, double>>> least;
            for (const int points : {0, 8, 10, 11}) {
                const Face face{paper, 0, true, points};
                SCOPED_TRACE(FaceName(face) + (family ? " family" : " company"));
                const std::unique_ptr<TLayoutDocument> d = Layout(face);
                ASSERT_TRUE(d);
                const TBarcodeRect* barcode = d->Detailed().Barcode;
                if (points > 0 && !(barcode && barcode->Visible()))
                    continue;
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
                for (const qint32 record : {1, 2}) {
                    ASSERT_TRUE(client->MergeRecord(record));
                    least[record].push_back({points, SenderLeastMm(*d)});
                }
                client->RestoreMerge();
            }
            for (const auto& [record, sizes] : least)
                for (size_t i = 1; i < sizes.size(); ++i)
                    EXPECT_GE(sizes[i - 1].second, sizes[i].second - 0.01)
                        << paper << (family ? " family" : " company") << " record " << record << ": "
                        << sizes[i - 1].first << " pt against " << sizes[i].first << " pt";
        }
}

} // namespace sender_reading

namespace sender_reading {

// A layout whose sender lines were designed out of their items' order: the print reads them in order all the
// same, each contact after the one before it, and no sender text reads smaller than it would in order.
TEST_F(SenderReading, LinesDesignedOutOfOrderPrintInOrder)
{
    struct Case
    {
        Face face;
        // The frames whose designed places change hands.
        int first, second;
    };
    // Indexes as SenderInOrder names them: 7.. the contacts.
    const Case cases[] = {{{"洋形4号", 0, true, 8}, 9, 10},
                          {{"洋形4号", 0, true, 0}, 7, 8},
                          {{"長形3号", 0, true, 11}, 8, 10},
                          {{"郵便はがき", 1, true, 0}, 7, 10}};
    const auto frameAt = [](TLayoutDocument& d, int index) -> TMetaRect* {
        const TDetailedSet& s = d.Detailed();
        return index < 3    ? static_cast<TMetaRect*>(s.SenderAddress[size_t(index)])
               : index < 6  ? static_cast<TMetaRect*>(s.SenderCorp[size_t(index - 3)])
               : index == 6 ? static_cast<TMetaRect*>(s.SenderName)
                            : static_cast<TMetaRect*>(s.Contacts[size_t(index - 7)]);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FaceName(c.face) + " frames " + std::to_string(c.first) + " and " +
                     std::to_string(c.second) + " swapped");
        // The sender's smallest text per record as designed.
        std::map<qint32, double> designed;
        {
            const std::unique_ptr<TLayoutDocument> d = Layout(c.face);
            ASSERT_TRUE(d);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const qint32 record : {1, 2}) {
                ASSERT_TRUE(client->MergeRecord(record));
                designed[record] = SenderLeastMm(*d);
            }
            client->RestoreMerge();
        }
        const std::unique_ptr<TLayoutDocument> d = Layout(c.face);
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->DetailedSet);
        TMetaRect* a = frameAt(*d, c.first);
        TMetaRect* b = frameAt(*d, c.second);
        const TRect ra = a->GetDesignRect(), rb = b->GetDesignRect();
        a->SetDesignRect(rb);
        b->SetDesignRect(ra);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const qint32 record : {1, 2}) {
            SCOPED_TRACE("record " + std::to_string(record));
            ASSERT_TRUE(client->MergeRecord(record));
            // SenderInOrder lists the frames in the order they read in: one in the same line as a later one
            // stands before it, one whose extent along overlaps a later one's stands in an earlier line.
            const std::vector<Inked> inked = SenderInOrder(*d);
            const bool vertical = c.face.direction == 0;
            const auto across = [&](const QRectF& r) {
                return vertical ? std::pair(-r.right(), -r.left()) : std::pair(r.top(), r.bottom());
            };
            const auto along = [&](const QRectF& r) {
                return vertical ? std::pair(r.top(), r.bottom()) : std::pair(r.left(), r.right());
            };
            const auto overlaps = [](std::pair<double, double> a, std::pair<double, double> b) {
                return a.first < b.second - 2 && b.first < a.second - 2;
            };
            for (size_t i = 0; i < inked.size(); ++i)
                for (size_t j = i + 1; j < inked.size(); ++j) {
                    const QRectF &a = inked[i].box, &b = inked[j].box;
                    if (overlaps(across(a), across(b)))
                        EXPECT_LT(along(a).first, along(b).first)
                            << inked[j].what << " reads before " << inked[i].what << " in their line";
                    else if (overlaps(along(a), along(b)))
                        EXPECT_LT(across(a).first, across(b).first)
                            << inked[j].what << " reads before " << inked[i].what;
                }
            EXPECT_GE(SenderLeastMm(*d), designed[record] - 0.01) << "the sender's smallest text";
        }
        client->RestoreMerge();
    }
}

} // namespace sender_reading

namespace sender_reading {

// A firm with a department and a short title, as a reply face prints it.
TMemoryRow TitledFirmRow()
{
    return MemoryRow({{"RecNo", 6},
                      {"Name", WideToHexText(QStringLiteral("小鳥遊 湊"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "有限会社駿河湾伝統工芸物産"},
                      {"Dptmnt", "開発部"},
                      {"Post", "代表取締役"},
                      {"Pos", "9302224"},
                      {"Tdfkn", "富山県"},
                      {"Adrs1", "富山市大字田尻西"},
                      {"Adrs2", "字中島七百八十五番地"}});
}

// A household of four joint names, three of other surnames, with two contacts.
TMemoryRow HouseholdRow()
{
    return MemoryRow({{"RecNo", 7},
                      {"Name", WideToHexText(QStringLiteral("森 彩"))},
                      {"Joint1", "中村 太郎"},
                      {"JointPrint1", true},
                      {"Joint2", "恵理香"},
                      {"JointPrint2", true},
                      {"Joint3", "東 葵"},
                      {"JointPrint3", true},
                      {"Joint4", "小鳥遊 直子"},
                      {"JointPrint4", true},
                      {"Pos", "2270053"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "横浜市青葉区さつきが丘"},
                      {"Adrs2", "九丁目四番十九号　工房タワー十一階"},
                      {"Head1", "メール"},
                      {"Addition1", "info@example.jp"},
                      {"AdditionPrint1", true},
                      {"Head2", "TEL"},
                      {"Addition2", "0397998355"},
                      {"AdditionPrint2", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}

// The reply face prints the sender as its addressee: its title stands just before the name (within two of
// its ems), and the name still leads every other line of the face by a tenth.
TEST_F(SenderReading, TheReplyFacesTitleStandsByItsName)
{
    const Face faces[] = {{"往復はがき (返信面)", 0, true, 0},
                          {"往復はがき (返信面)", 1, true, 0},
                          {"往復はがき (返信面)", 1, true, 11}};
    for (const TMemoryRow& sender : {TitledFirmRow(), LongCompanyRow()})
        for (const Face& face : faces) {
            SCOPED_TRACE(FaceName(face) + " sender " + std::to_string(sender.RecNo()));
            m_senders.Rows = {sender};
            m_senders.Default = sender.RecNo();
            const std::unique_ptr<TLayoutDocument> d = Layout(face);
            ASSERT_TRUE(d);
            d->SenderRecNo = sender.RecNo();
            d->Remerge();
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            client->ArrangeShown();
            const TDetailedSet& s = d->Detailed();
            const QRectF title = InkBox(*s.Corp[2]), name = InkBox(*s.Name);
            ASSERT_FALSE(title.isEmpty());
            ASSERT_FALSE(name.isEmpty());
            const double titleEm = EmRangeMm(*s.Corp[2]).second;
            EXPECT_LE(GapMm(title, name), 2 * titleEm) << "the title's glyphs from the name's";
            const double lead = EmRangeMm(*s.Name).second;
            for (TMetaRect* line : {static_cast<TMetaRect*>(s.Address[0]),
                                    static_cast<TMetaRect*>(s.Address[1]), static_cast<TMetaRect*>(s.Corp[0]),
                                    static_cast<TMetaRect*>(s.Corp[1]), static_cast<TMetaRect*>(s.Corp[2])})
                if (line->Visible() && d->StackingIndex(line) >= 0)
                    EXPECT_GE(lead, 1.1 * EmRangeMm(*line).second - 0.005);
            client->EndArrangement();
        }
}

// The household's contacts stand with its names and address on the horizontal envelopes, where the empty
// company lines between them leave the contacts' designed place far off: each within four ems of the
// sender's other texts or of a contact that is.
TEST_F(SenderReading, TheSendersContactsStandWithItsNames)
{
    m_senders.Rows = {HouseholdRow()};
    m_senders.Default = 7;
    for (TMemoryRow& row : m_list.Rows)
        row.Fields.insert(QStringLiteral("Sender"), 7);
    // Direction 2: the envelope turned, its long side across.
    const Face faces[] = {{"長形4号", 2, true, 0}, {"長形4号", 2, true, 8}, {"洋形4号", 2, true, 0},
                          {"洋形4号", 2, true, 8}, {"長形3号", 2, true, 0}, {"長形4号", 1, true, 0}};
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        const std::unique_ptr<TLayoutDocument> d = Layout(face);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        for (const qint32 record : {1, 2}) {
            SCOPED_TRACE("record " + std::to_string(record));
            ASSERT_TRUE(client->MergeRecord(record));
            const TDetailedSet& s = d->Detailed();
            struct Text
            {
                QRectF box;
                double em;
            };
            std::vector<Text> placed, contacts;
            const auto add = [&](std::vector<Text>& to, TMetaRect* frame) {
                if (frame->Visible() && d->StackingIndex(frame) >= 0)
                    if (const QRectF box = InkBox(*frame); !box.isEmpty())
                        to.push_back({box, EmRangeMm(*frame).second});
            };
            for (TMetaRect* frame :
                 {static_cast<TMetaRect*>(s.SenderName), static_cast<TMetaRect*>(s.SenderAddress[0]),
                  static_cast<TMetaRect*>(s.SenderAddress[1]), static_cast<TMetaRect*>(s.SenderAddress[2])})
                add(placed, frame);
            for (TAdditionRect* contact : s.Contacts)
                add(contacts, contact);
            ASSERT_EQ(contacts.size(), 2u);
            for (bool joined = true; joined;) {
                joined = false;
                for (auto c = contacts.begin(); c != contacts.end() && !joined; ++c)
                    for (const Text& p : placed)
                        if (GapMm(c->box, p.box) <= 4 * std::max(c->em, p.em)) {
                            placed.push_back(*c);
                            contacts.erase(c);
                            joined = true;
                            break;
                        }
            }
            for (const Text& c : contacts)
                ADD_FAILURE() << "a contact at " << c.box.x() / DesignPxPerMm << ","
                              << c.box.y() / DesignPxPerMm << " mm stands apart from the sender";
        }
        client->RestoreMerge();
    }
}

} // namespace sender_reading

namespace sender_reading {

// A firm with a person, its department in two parts, and TEL, FAX and URL.
TMemoryRow FirmWithPersonRow()
{
    return MemoryRow({{"RecNo", 11},
                      {"Name", WideToHexText(QStringLiteral("長谷部 喜代治郎"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "丸髙精機株式会社"},
                      {"Dptmnt", "東日本営業本部　第二営業部"},
                      {"Post", "代表取締役社長"},
                      {"Pos", "3300854"},
                      {"Tdfkn", "埼玉県"},
                      {"Adrs1", "さいたま市大宮区桜木町１丁目"},
                      {"Adrs2", "７番５号　ソニックシティビル１２階"},
                      {"Head1", "TEL"},
                      {"Addition1", "0486001234"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0486001235"},
                      {"AdditionPrint2", true},
                      {"Head3", "URL"},
                      {"Addition3", "https://www.marutaka-seiki.example.jp"},
                      {"AdditionPrint3", true}});
}

// Organisations without a person: one with its office as department and a telephone, one alone.
TMemoryRow OfficeWithoutPersonRow()
{
    return MemoryRow({{"RecNo", 12},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "特定非営利活動法人　ふるさと里山ネットワーク"},
                      {"Dptmnt", "事務局"},
                      {"Pos", "3890111"},
                      {"Tdfkn", "長野県"},
                      {"Adrs1", "北佐久郡軽井沢町大字長倉"},
                      {"Adrs2", "２１４０番地"},
                      {"Head1", "TEL"},
                      {"Addition1", "0267451111"},
                      {"AdditionPrint1", true}});
}

// A corporation with its chairman and two mobile numbers, without a department.
TMemoryRow ChairmanWithMobilesRow()
{
    return MemoryRow({{"RecNo", 14},
                      {"Name", WideToHexText(QStringLiteral("田中 慎之介"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "物産ならびに後継者育成医療法人社団"},
                      {"Post", "理事長"},
                      {"Pos", "2520826"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "藤沢市菖蒲沢３丁目"},
                      {"Adrs2", "１７番２８号"},
                      {"Head1", "携帯"},
                      {"Addition1", "09085793998"},
                      {"AdditionPrint1", true},
                      {"Head2", "携帯"},
                      {"Addition2", "09019543793"},
                      {"AdditionPrint2", true}});
}

TMemoryRow FoundationRow()
{
    return MemoryRow({{"RecNo", 13},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "一般財団法人　伝統工芸ならびに後継者育成振興財団"},
                      {"Pos", "6008216"},
                      {"Tdfkn", "京都府"},
                      {"Adrs1", "京都市下京区烏丸通七条下る"},
                      {"Adrs2", "東塩小路町７２１番地の１"}});
}

// A school with its accounts office and two numbers, whose contacts stand far along from the stacked block.
TMemoryRow SchoolOfficeRow()
{
    return MemoryRow({{"RecNo", 15},
                      {"Name", WideToHexText(QStringLiteral("辻本 彩"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "学校法人　物産電機振興マリンしまなみマリン"},
                      {"Dptmnt", "経理部"},
                      {"Pos", "9000005"},
                      {"Tdfkn", "沖縄県"},
                      {"Adrs1", "那覇市天久九丁目二十一番一号"},
                      {"Adrs2", "テクノロジー見本ビル"},
                      {"Head1", "TEL"},
                      {"Addition1", "0241719098"},
                      {"AdditionPrint1", true},
                      {"Head2", "TEL"},
                      {"Addition2", "0377063522"},
                      {"AdditionPrint2", true}});
}

// The glyphs a frame prints on the paper: their box in design pixels and their least and largest em in mm;
// an empty box where it prints nothing.
struct Printed
{
    QRectF box;
    double least = -1, most = -1;
};

Printed PrintedOf(TMetaRect& frame)
{
    Printed printed;
    for (const PrintMeasure::Glyph& glyph : PrintMeasure::FrameGlyphs(frame)) {
        const QRectF box(glyph.box.topLeft() * DesignPxPerMm, glyph.box.size() * DesignPxPerMm);
        printed.box = printed.box.isEmpty() ? box : printed.box.united(box);
        printed.least = printed.least < 0 ? glyph.em : std::min(printed.least, glyph.em);
        printed.most = std::max(printed.most, glyph.em);
    }
    return printed;
}

// On the lying envelopes, written across, the sender's address, company, department, title and name stand
// together in that order (each within two ems of the one before, reading after it), in both frame sets and
// beside every barcode size; every text prints at the sender's floor or above, and the contacts stand within
// three ems of the block, reading no larger than the sender's address. A generated record, printed with its
// own recipient, stacks its contacts under an address read just above the floor, their sizes capped along
// too.
TEST_F(SenderReading, TheSendersBlockStandsTogetherOnTheLyingEnvelopes)
{
    struct Case
    {
        const char* what;
        TMemoryRow sender;
        std::vector<TMemoryRow> recipients; // the fixture's where empty
        const char* paper = nullptr;        // both envelopes where null
    };
    const BookGenerator::Book book = BookGenerator::Generate(441362722, 10, 5);
    const BookGenerator::Recipient& generated = book.recipients[4];
    // An organisation whose third contact stands past the barcode's quiet zone, its first two by the block:
    // beside the largest barcode those two come back to the block without the third.
    const BookGenerator::Book parted = BookGenerator::Generate(243911019, 10, 5);
    const BookGenerator::Recipient& partedRecord = parted.recipients[0];
    // A firm's rows stacked at the floor's room and grown into the free room above them.
    const BookGenerator::Book stacked = BookGenerator::Generate(1627609925, 10, 5);
    const BookGenerator::Recipient& stackedRecord = stacked.recipients[1];
    const Case cases[] = {
        {"firm with a person", FirmWithPersonRow(), {}},
        {"organisation with its office", OfficeWithoutPersonRow(), {}},
        {"organisation alone", FoundationRow(), {}},
        {"chairman with mobiles", ChairmanWithMobilesRow(), {}},
        {"school with its office", SchoolOfficeRow(), {}},
        {"book 441362722 record 5", BookGenerator::SenderOf(book, generated).row, {generated.row}},
        {"book 243911019 record 1",
         BookGenerator::SenderOf(parted, partedRecord).row,
         {partedRecord.row},
         "長形4号"},
        {"book 1627609925 record 2",
         BookGenerator::SenderOf(stacked, stackedRecord).row,
         {stackedRecord.row},
         "洋形4号"}};
    const std::vector<TMemoryRow> fixture = m_list.Rows;
    for (const Case& c : cases) {
        m_senders.Rows = {c.sender};
        m_senders.Default = c.sender.RecNo();
        m_list.Rows = c.recipients.empty() ? fixture : c.recipients;
        std::vector<qint32> records;
        for (TMemoryRow& row : m_list.Rows) {
            row.Fields.insert(QStringLiteral("Sender"), c.sender.RecNo());
            records.push_back(qint32(row.RecNo()));
        }
        for (const char* paper : {"長形4号", "洋形4号"})
            for (const bool manual : {true, false})
                for (const int points : {0, 8, 9, 10, 11}) {
                    if (c.paper && std::string(c.paper) != paper)
                        continue;
                    const Face face{paper, 2, manual, points};
                    SCOPED_TRACE(FaceName(face) + ", " + c.what);
                    const std::unique_ptr<TLayoutDocument> d = Layout(face);
                    ASSERT_TRUE(d);
                    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
                    for (const qint32 record : records) {
                        SCOPED_TRACE("record " + std::to_string(record));
                        ASSERT_TRUE(client->MergeRecord(record));
                        std::vector<std::pair<const char*, TMetaRect*>> frames;
                        if (d->DetailedSet) {
                            const TDetailedSet& s = d->Detailed();
                            frames = {{"address", s.SenderAddress[0]}, {"address", s.SenderAddress[1]},
                                      {"address", s.SenderAddress[2]}, {"company", s.SenderCorp[0]},
                                      {"department", s.SenderCorp[1]}, {"title", s.SenderCorp[2]},
                                      {"name", s.SenderName}};
                            for (TAdditionRect* contact : s.Contacts)
                                frames.push_back({"contact", contact});
                        } else {
                            const TSimpleSet& s = d->Simple();
                            frames = {{"address", s.SenderAddress},
                                      {"name", s.SenderName},
                                      {"contact", s.Contacts[0]},
                                      {"contact", s.Contacts[1]}};
                        }
                        std::vector<Inked> block, listed;
                        std::vector<double> ems, listedEms;
                        double address = -1, contacts = -1;
                        for (const auto& [what, frame] : frames) {
                            if (!frame->Visible() || d->StackingIndex(frame) < 0)
                                continue;
                            const Printed printed = PrintedOf(*frame);
                            EXPECT_FALSE(printed.box.isEmpty() && DropsText(*frame))
                                << what << " prints nothing";
                            if (printed.box.isEmpty())
                                continue;
                            EXPECT_GE(printed.least, SenderFloorMm - 0.005) << what << " below the floor";
                            const bool contact = std::string(what) == "contact";
                            if (contact) {
                                contacts = std::max(contacts, printed.most);
                                listed.push_back({what, printed.box});
                                listedEms.push_back(printed.most);
                                continue;
                            }
                            if (std::string(what) == "address")
                                address = address < 0 ? printed.least : std::min(address, printed.least);
                            // The contacts may stand as a block of their own beside the sender's.
                            block.push_back({what, printed.box});
                            ems.push_back(printed.most);
                        }
                        ASSERT_GE(block.size(), 2u);
                        if (address > 0)
                            EXPECT_LE(contacts, address * 1.001 + 0.005)
                                << "contacts larger than the address";
                        // The nearest contact stands within three ems of the block, wherever it was stacked.
                        bool near = listed.empty();
                        for (size_t i = 0; i < listed.size(); ++i)
                            for (size_t j = 0; j < block.size(); ++j)
                                near = near || GapMm(listed[i].box, block[j].box) <=
                                                   3 * std::max(listedEms[i], ems[j]);
                        EXPECT_TRUE(near) << "the contacts stand apart from the block";
                        const std::vector<int> places = ReadingPlacesHorizontal(block);
                        for (size_t i = 1; i < block.size(); ++i) {
                            EXPECT_GT(places[i], places[i - 1])
                                << block[i].what << " reads before " << block[i - 1].what;
                            EXPECT_LE(GapMm(block[i - 1].box, block[i].box), 2 * std::max(ems[i - 1], ems[i]))
                                << block[i].what << " stands apart from " << block[i - 1].what;
                        }
                    }
                    client->RestoreMerge();
                }
    }
}

} // namespace sender_reading

namespace sender_reading {

// A title in the line before its name joins the name's line where that line was shortened to its text: the
// name's line reaches on into the free room past it, as far as the sender's other lines reach, and the title
// is sought over all of it, even where it is longer than the name's shortened line. The shop keeper of book
// 40162974 record 2, whose title and name lines a finer cap shortens to their texts; book 2820024977 record
// 6, whose name (髙橋 誠) a cap shortens to less than its title (事務局次長) needs.
TEST_F(SenderReading, ATitleJoinsANameLineShortenedToItsText)
{
    struct Case
    {
        quint32 seed;
        int record;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {40162974, 2, {{"長形3号", 1, true, 0}, {"長形4号", 1, true, 0}, {"洋形4号", 1, true, 11}}},
        {2820024977, 6, {{"長形4号", 1, true, 0}, {"長形4号", 1, true, 8}, {"長形4号", 1, true, 10}}}};
    for (const Case& c : cases)
        for (const Face& face : c.faces) {
            SCOPED_TRACE("book " + std::to_string(c.seed) + " record " + std::to_string(c.record) + " " +
                         FaceName(face));
            const BookGenerator::Book book = BookGenerator::Generate(c.seed, 10, 5);
            const BookGenerator::Recipient& recipient = book.recipients[size_t(c.record - 1)];
            const TMemoryRow sender = BookGenerator::SenderOf(book, recipient).row;
            m_senders.Rows = {sender};
            m_senders.Default = qint32(sender.RecNo());
            m_list.Rows = {recipient.row};
            m_list.Rows.front().Fields.insert(QStringLiteral("Sender"), sender.RecNo());
            const std::unique_ptr<TLayoutDocument> d = Layout(face);
            ASSERT_TRUE(d);
            const TDetailedSet& s = d->Detailed();
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            ASSERT_TRUE(client->MergeRecord(recipient.row.RecNo()));
            const QRectF title = InkBox(*s.SenderCorp[2]), name = InkBox(*s.SenderName);
            ASSERT_FALSE(title.isEmpty());
            ASSERT_FALSE(name.isEmpty());
            EXPECT_LT(title.top(), name.bottom()) << "the title in the name's line";
            EXPECT_LT(name.top(), title.bottom()) << "the title in the name's line";
            EXPECT_LE(title.right(), name.left() + 1) << "the title before the name";
            EXPECT_LE(GapMm(title, name), 2 * EmRangeMm(*s.SenderCorp[2]).second)
                << "the title's glyphs from the name's";
            client->RestoreMerge();
        }
}

} // namespace sender_reading

namespace sender_reading {

// Generated records whose sender once read smaller than its cap allows: address lines capped below the
// sender's names, which do not fill their length, are shortened to the cap rather than narrowed a whole
// pixel across; a firm's name frame, its department the largest text, is not shortened to hold the
// department under the cap where its company line then reads smaller than narrowed across (角形2号: company
// line and address 2.03 mm beside a department of 6.48).
// A postcard's band beside the 11 pt bars that reads below the floor as it stands weighs its fold around the
// quiet zone even where a share lifts it just above the floor (1.52 or 1.61 mm); folded it reads 1.69.
// A sender capped below the recipient's address lines before their balance lifts them (2.12 to 3.13 mm) is
// capped again under the address as it then reads: 1.65 mm capped under the lines as they stood. One held
// below an addressee that grew while the band was weighed (2.41 to 2.63 mm), and then below the address as it
// stood (2.16, lifted to 2.37), is capped again under both: 1.74 mm under either alone.
// Lines the 11 pt bars' quiet zone cut short are capped at the size they were designed at, not at what they
// read once cut (1.65 mm): 1.61 mm so.
// A URL stacked in a column of its own whose edges fall between the printer's pixels reads a step below the
// address it is capped to (1.90 mm against 1.95) and takes a pixel of the free room beside it.
// A face that takes a larger barcode's recipient for its title (9 pt, 2.96 mm against 2.92) keeps its own
// band where that band stands clear beside it: 1.65 mm, not the 1.52 the 9 pt zone cuts it to.
// A firm's rows stacked at the floor's room on the lying 洋形4号 take the free room across above them where the
// block and its contacts still read together: 1.65 mm stacked.
TEST_F(SenderReading, GeneratedSendersReadAsLargeAsTheirCapsAllow)
{
    struct Generated
    {
        const char* paper;
        int direction;
        bool manual;
        quint32 seed;
        int record, barcodePoints;
        double sender; // the least em the sender reads at, in mm
    };
    const Generated generated[] = {{"郵便はがき", 1, true, 108038684, 4, 0, 1.88},
                                   {"角形2号", 1, false, 3617648369, 4, 0, 5.00},
                                   {"郵便はがき", 0, true, 3359933461, 1, 11, 1.69},
                                   {"郵便はがき", 0, true, 3359933461, 5, 11, 1.69},
                                   {"長形3号", 0, true, 451035160, 2, 0, 2.10},
                                   {"長形4号", 0, true, 2214907361, 6, 0, 1.94},
                                   {"長形4号", 0, true, 2820024977, 1, 11, 1.69},
                                   {"郵便はがき", 0, true, 250196755, 1, 0, 1.94},
                                   {"洋形4号", 2, false, 451035160, 1, 8, 1.65},
                                   {"洋形4号", 2, true, 1627609925, 2, 0, 1.89},
                                   {"洋形4号", 2, true, 1627609925, 2, 11, 1.81},
                                   {"洋形4号", 2, true, 1309276870, 1, 8, 1.81}};
    for (const Generated& g : generated) {
        SCOPED_TRACE(std::string(g.paper) + (g.manual ? " manual" : " automatic") + " book " +
                     std::to_string(g.seed) + " record " + std::to_string(g.record) + " " +
                     std::to_string(g.barcodePoints) + "pt");
        UseGeneratedRecord(g.seed, g.record);
        const std::unique_ptr<TLayoutDocument> d = NewFace(g.paper, g.direction, g.manual, g.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(g.record));
        const double least = SenderLeastMm(*d);
        EXPECT_GE(least, g.sender) << "the sender's least text";
        std::cout << g.paper << " book " << g.seed << " record " << g.record << " " << g.barcodePoints
                  << "pt: sender " << least << " mm\n";
        client->RestoreMerge();
    }
}

// Contacts read out of order across their lines change places keeping their sizes only where both places
// then stand on the face: book 1721357522 record 1, a firm's long URL (…/company/access/index.html) that
// would take the short URL's place after the telephone number ran past the paper's edge on the upright
// 長形3号 and 角形2号 written across, and lost "x.html".
TEST_F(SenderReading, ContactsChangingPlacesStayOnTheFace)
{
    const Face faces[] = {{"長形3号", 1, true, 0}, {"長形3号", 1, true, 8}, {"角形2号", 1, true, 0}};
    for (const Face& face : faces) {
        SCOPED_TRACE(FaceName(face));
        UseGeneratedRecord(1721357522, 1);
        const std::unique_ptr<TLayoutDocument> d =
            NewFace(face.paper, face.direction, face.manual, face.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(1));
        const QRectF page(0, 0, d->DesignSize.width(), d->DesignSize.height());
        for (TDrawRect* frame : d->Stacking)
            if (TMetaRect* text = frame->AsText(); text && frame->Visible() && SmallestEmMm(*text) >= 0) {
                const QRectF box = InkBox(*text);
                EXPECT_TRUE(box.isEmpty() || page.contains(box))
                    << "a text of kind " << int(frame->GetKind()) << " inked at " << box.x() << "," << box.y()
                    << " " << box.width() << "x" << box.height() << " px, past the face";
            }
        client->RestoreMerge();
    }
}

// A face without the barcode that takes the 8-pt face for its sender keeps its own recipient where its
// addressee grows back as large as the 8-pt face reads it: book 3367487584 record 9 on the lying 長形4号,
// whose 8-pt face sets the addressee 10.54 mm with its title squeezed to 1.65 beside the department, printed
// that face without the barcode too where its own read the title 2.50 and the department 6.65.
TEST_F(SenderReading, AFaceWithoutTheBarcodeKeepsItsOwnRecipientWithItsAddresseeGrownBack)
{
    UseGeneratedRecord(3367487584, 9);
    struct Read
    {
        double sender, recipient, addressee;
    };
    std::vector<Read> reads;
    for (const int points : {0, 8}) {
        const Face face{"長形4号", 2, true, points};
        SCOPED_TRACE(FaceName(face));
        const std::unique_ptr<TLayoutDocument> d = NewFace(face.paper, face.direction, face.manual, points);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(9));
        double recipient = -1;
        for (TDrawRect* frame : d->Stacking) {
            const quint8 kind = frame->GetKind();
            TMetaRect* text = frame->AsText();
            if (!text || !frame->Visible() || d->StackingIndex(frame) < 0 || kind == KindSenderPostal ||
                kind == KindSenderAddress || kind == KindSenderName || kind == KindAddition)
                continue;
            if (const double em = SmallestEmMm(*text); em >= 0)
                recipient = recipient < 0 ? em : std::min(recipient, em);
        }
        reads.push_back({SenderLeastMm(*d), recipient, EmRangeMm(*RecipientAddressee(*d)).second});
        client->RestoreMerge();
    }
    EXPECT_GE(reads[0].recipient, 2.3) << "the recipient's least text without the barcode";
    EXPECT_GE(reads[0].sender, reads[1].sender - 0.01) << "the sender without the barcode against 8 pt";
    EXPECT_GE(reads[0].addressee, reads[1].addressee - 0.01)
        << "the addressee without the barcode against 8 pt";
}

// A band whose URL reads at the floor broken and on one line alike is kept with it on one line where no text
// of the face reads smaller so and others read larger: book 258361002 records 3 and 7 on the postcard
// written across, whose band beside the postal code's boxes sets the address at 1.82 mm with the URL on one
// line, where broken in the narrow column above the boxes everything but the names read 1.52.
TEST_F(SenderReading, ABandAtTheFloorEitherWayKeepsItsUrlOnOneLineWhereTheRestReadsLarger)
{
    for (const char* paper : {"郵便はがき", "A4 4面はがき"})
        for (const int record : {3, 7}) {
            SCOPED_TRACE(std::string(paper) + " record " + std::to_string(record));
            UseGeneratedRecord(258361002, record);
            const std::unique_ptr<TLayoutDocument> d = NewFace(paper, 1, true);
            ASSERT_TRUE(d);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            ASSERT_TRUE(client->MergeRecord(record));
            double address = -1;
            for (TMetaRect* line : d->Detailed().SenderAddress)
                if (line->Visible() && d->StackingIndex(line) >= 0)
                    if (const double em = SmallestEmMm(*line); em >= 0)
                        address = address < 0 ? em : std::min(address, em);
            EXPECT_GE(address, 1.80) << "the sender's address";
            EXPECT_GE(SenderLeastMm(*d), 1.52) << "the sender's least text";
            client->RestoreMerge();
        }
}

} // namespace sender_reading
