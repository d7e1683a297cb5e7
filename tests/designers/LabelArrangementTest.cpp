// A label's record that its frames cannot hold at a readable size re-divides the label: long records read
// above the floor where the label has the room, the name leads, empty frames give their room up, frames
// side by side take the label's length, and nothing leaves the label or meets the barcode; only where no
// room is left does the print wizard's notice show; no smaller barcode, or none, leaves a label reading
// smaller than a larger one.
#include "core/AppSub.h"
#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LabelArrangement.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"
#include "support/BookGenerator.h"
#include "support/CareOfPlace.h"
#include "support/DesignerFolders.h"
#include "support/FrameRecords.h"
#include "support/MemoryRows.h"
#include "support/VirtualPdfPrinter.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace {

// A row whose joint names all print, in this order.
TMemoryRow WithJoints(TMemoryRow row, std::initializer_list<QVariant> joints)
{
    row.Fields.insert(QStringLiteral("JointPrint"), true);
    int n = 0;
    for (const QVariant& joint : joints) {
        ++n;
        row.Fields.insert(QStringLiteral("Joint%1").arg(n), joint);
        row.Fields.insert(QStringLiteral("JointPrint%1").arg(n), true);
    }
    return row;
}

// The record with an address at its fields' limits (Yokohama, a tower's room, a firm's care-of).
TMemoryRow AtFieldLimitsWithCareOf(TMemoryRow row)
{
    row.Fields.insert(QStringLiteral("Pos"), QStringLiteral("2250012"));
    row.Fields.insert(QStringLiteral("Tdfkn"), QStringLiteral("神奈川県"));
    row.Fields.insert(QStringLiteral("Adrs1"), QStringLiteral("横浜市青葉区あざみ野南二丁目三番"));
    row.Fields.insert(
        QStringLiteral("Adrs2"),
        QStringLiteral("十一号　グランドパレスあざみ野南サウスウィングタワー北館東ウイング第三十八号"
                       "棟二十五階二千五百一号室"));
    row.Fields.insert(
        QStringLiteral("Adrs3"),
        QStringLiteral("株式会社ミドリ総合研究所　東日本営業本部　海洋観測事業部　品質保証課　分析セ"
                       "ンター材料研究グループ　総合受付窓口気付"));
    return row;
}

class LabelArrangement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
        m_list.Rows = {
            FieldLimitRow(), AssociationRow(),
            MemoryRow({{"RecNo", 6},
                       {"PrivCorp", true},
                       {"NameKanji", "大野 聡"},
                       {"JointPrint", true},
                       {"Pos", "8120012"},
                       {"Tdfkn", "福岡県"},
                       {"Adrs1", "福岡市博多区博多駅前４丁目"},
                       {"Adrs2", "博多駅前ビル７階"}}),
            MemoryRow({{"RecNo", 7},
                       {"PrivCorp", true},
                       {"NameKanji", "勘解由小路 左衛門之丞三郎兵衛"},
                       {"JointPrint", true},
                       {"Pos", "0600003"},
                       {"Adrs1", "北海道札幌市中央区北三条西二十一丁目１"},
                       {"Adrs2", "北海道大学北キャンパス総合研究棟第二号館西側別棟四階四〇三号室国際交流推進"
                                 "センター分室内第七研究室内"},
                       {"Adrs3", "一般財団法人北海道地域文化振興財団気付　国際交流事業部　観光振興担当　第三"
                                 "事業推進グループ宛（総務課文書係受付窓口）"}})};
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
        UseVirtualPdfPrinter(m_folders.FilePath("x.pdf"), m_folders.FilePath(QStringLiteral("Label.pi")),
                             m_printerInfo);
        m_context.Printer = m_printerInfo.get();
    }

    // A new label document on the sheet whose name starts with prefix, in a direction and a frame set.
    std::unique_ptr<TLayoutDocument> Label(const char* prefix, int direction, bool manual)
    {
        for (size_t p = 0; p < m_formats.Formats.size(); ++p) {
            const TPaperFormat& f = m_formats.Formats[p];
            if (f.Kind != PaperLabel || f.Direction != direction ||
                !Cp932::toUnicode(f.Name).startsWith(QString::fromUtf8(prefix)))
                continue;
            auto document = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
            if (document && manual)
                document->UseManualLayout();
            if (document)
                document->RefreshData();
            return document;
        }
        ADD_FAILURE() << "no sheet " << prefix;
        return nullptr;
    }

    // A generated book's record merged on a label sheet (barcode: the size index, -1 without): the
    // addressee's largest em, the least em of the other lines and their largest, the least em of every line,
    // the addressee's too (mm); nothing where the label or the record cannot be made.
    struct MergedLabel
    {
        double Addressee = 0, Lines = 0, Beside = 0, Least = 0;
    };
    std::optional<MergedLabel> mergeGenerated(quint32 seed, qint32 record, const char* sheet, int direction,
                                              bool manual, int barcode = -1, int records = 10);
    // The merged face reads its lines and its addressee at least this large (mm), the addressee leading.
    static void expectReads(const std::optional<MergedLabel>& face, double lines, double addressee)
    {
        ASSERT_TRUE(face);
        EXPECT_GE(face->Lines, lines);
        EXPECT_GE(face->Addressee, addressee);
        EXPECT_GE(face->Addressee * 1.001, face->Beside * 1.1) << "the addressee leads";
    }

    TDesignerFolders m_folders;
    TStandardFormats m_formats;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
    std::unique_ptr<TPrinterInfo> m_printerInfo;
};

std::vector<TMetaRect*> TextFrames(const TLayoutDocument& document)
{
    std::vector<TMetaRect*> texts;
    for (TDrawRect* frame : document.Stacking)
        if (auto* text = dynamic_cast<TMetaRect*>(frame); text && frame->Visible())
            texts.push_back(text);
    return texts;
}

// The least em (mm) of the label's text lines but the postal code's boxes and the given frame; -1: none.
double LeastOtherLineMm(const TLayoutDocument& document, const TMetaRect* other)
{
    double least = -1;
    for (TMetaRect* text : TextFrames(document))
        if (text != other && !dynamic_cast<TPosRect*>(text))
            if (const double em = SmallestEmMm(*text); em >= 0)
                least = least < 0 ? em : std::min(least, em);
    return least;
}

bool Inside(const TRect& r, QSize label)
{
    return r.left >= 0 && r.top >= 0 && r.right <= label.width() && r.bottom <= label.height();
}

// Every text of the merged record at its floor (the recipient's, unless given), the addressee (the name, or a
// company's line with its honorific) the largest, every frame inside the label.
void ExpectLegible(TLayoutDocument& document, double floor = 2.0)
{
    const TMetaRect* name = RecipientAddressee(document);
    double nameEm = 0, others = 0;
    for (TMetaRect* text : TextFrames(document)) {
        EXPECT_TRUE(text->GetDesignRect().IsEmpty() || Inside(text->GetDesignRect(), document.DesignSize))
            << "a frame leaves the label";
        const auto [least, most] = EmRangeMm(*text);
        if (least < 0)
            continue;
        EXPECT_GE(least, text->GetKind() == KindAddition ? 1.5 : floor) << "kind " << int(text->GetKind());
        if (text == name)
            nameEm = most;
        else if (!dynamic_cast<TPosRect*>(text))
            others = std::max(others, most);
    }
    EXPECT_GE(nameEm, others * 0.999) << "the addressee below a line beside it";
}

TEST_F(LabelArrangement, LongRecordsReadAboveTheFloorWhereTheLabelHoldsThem)
{
    struct Case
    {
        const char* sheet;
        int direction;
        bool manual;
        qint32 record; // 2 the field limits, 3 the association, 6 an ordinary person, 7 as 2 alone
        bool fits;     // false: the wizard's notice
    };
    const Case cases[] = {
        {"24面", 0, false, 2, true},
        {"24面", 0, true, 2, true},
        {"24面", 0, true, 3, true},
        {"24面", 1, true, 3, true},
        {"21面", 0, true, 3, true},
        {"21面", 1, false, 2, true},
        {"12面", 0, false, 2, true},
        {"12面", 1, true, 2, true},
        {"10面", 1, true, 2, true},
        {"10面", 0, true, 3, true},
        {"24面", 0, true, 6, true},
        // The same without joint names, as a spreadsheet's columns bring it: one address frame breaks its
        // lines into short columns, and so do three frames of one size, at a blank or between words.
        {"24面", 1, false, 7, true},
        {"24面", 1, true, 7, true},
        // Four long joint names beside nine address columns need 2 mm more than the label's 28 mm across.
        {"24面", 1, false, 2, false},
        {"24面", 1, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " direction " << c.direction
                                        << (c.manual ? " manual" : "") << " record " << c.record);
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, c.direction, c.manual);
        ASSERT_TRUE(document);
        EXPECT_EQ(PrintsBelowFloor(*document, {c.record}), !c.fits);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record));
        if (c.fits) {
            ExpectLegible(*document);
        } else {
            for (TMetaRect* text : TextFrames(*document))
                EXPECT_TRUE(text->GetDesignRect().IsEmpty() ||
                            Inside(text->GetDesignRect(), document->DesignSize));
        }
        client->RestoreMerge();
    }
}

// Every label sheet, both directions and frame sets: a field-limit address of three lines with three joint
// names, a 40-character company with a 30-character department, and addresses whose care-of holds a building
// or a firm before it or a section after it read at 2 mm, their lines ending only between the care-of field's
// words; only on the 24-up sheet may the wizard's notice show, and then at 1.5 mm.
TEST_F(LabelArrangement, OlderLegibilityCasesHoldOnEveryLabelSheet)
{
    const auto careOf = [](qint32 recNo, const char* adrs1, const char* adrs3) {
        return MemoryRow({{"RecNo", recNo},
                          {"PrivCorp", true},
                          {"NameKanji", "田中 一郎"},
                          {"JointPrint", true},
                          {"Pos", "1500001"},
                          {"Tdfkn", "東京都"},
                          {"Adrs1", adrs1},
                          {"Adrs3", adrs3}});
    };
    m_list.Rows.push_back(
        careOf(11, "豊島区長崎五丁目１番３４号",
               "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一"
               "号室総務部気付"));
    m_list.Rows.push_back(careOf(12, "大阪市北区梅田三丁目１番１号",
                                 "第2郵便ハウス501 サウスウィングタワー北館15階 1501号室 総務部気付"));
    m_list.Rows.push_back(careOf(13, "渋谷区神宮前六丁目２５番１４号",
                                 "神宮前メディカルスクエア東棟十二階一二〇五号室 山本建設株式会社気付"));
    m_list.Rows.push_back(careOf(14, "大阪市北区大深町四番二十号",
                                 "ノースゲートビルディング二十二階 株式会社なにわ企画 高橋 誠様方"));
    m_list.Rows.push_back(
        careOf(15, "港区海岸一丁目２番３号", "ノースポートビル二十三階 受付センター気付 営業部 第一営業課"));
    // The words of those care-of fields, blanks left out: a line of the field ends only where a word does.
    const std::map<qint32, const char*> words = {
        {11, "グランドメゾン|東長崎中原|サウスウィングタワー|北館|第三十八号棟|二十五階|二千五百一号室|"
             "総務部|気付"},
        {12, "第2郵便ハウス|501|サウスウィングタワー|北館|15階|1501号室|総務部|気付"},
        {13, "神宮前|メディカルスクエア|東棟|十二階|一二〇五号室|山本建設|株式会社|気付"},
        {14, "ノースゲートビルディング|二十二階|株式会社|なにわ企画|高橋|誠|様方"},
        {15, "ノースポートビル|二十三階|受付|センター|気付|営業部|第一営業課"}};
    const auto plain = [](QString text) {
        return text.normalized(QString::NormalizationForm_KC).remove(u' ').remove(QChar(0x3000));
    };
    const auto cutWords = [&](TLayoutDocument& document, const TMemoryRow& row) {
        QStringList drawn;
        for (TAddressRect* frame : document.DetailedSet
                                       ? std::vector<TAddressRect*>(document.Detailed().Address.begin(),
                                                                    document.Detailed().Address.end())
                                       : std::vector<TAddressRect*>{document.Simple().Address})
            if (frame->Visible()) {
                frame->UpdateImage(false);
                drawn << readingLines(*frame);
            }
        const QString field = plain(row.Fields.value(QStringLiteral("Adrs3")).toString());
        const QString address = plain(drawn.join(QString()));
        const qsizetype from = address.indexOf(field);
        EXPECT_GE(from, 0) << address.toStdString();
        QSet<qsizetype> ends;
        qsizetype at = 0;
        for (const QString& word : QString::fromUtf8(words.at(row.RecNo())).split(u'|'))
            ends.insert(at += plain(word).size());
        QStringList cut;
        qsizetype joint = 0;
        for (const QString& line : drawn) {
            joint += plain(line).size();
            if (joint > from && joint < from + field.size() && !ends.contains(joint - from))
                cut << address.mid(from, joint - from).right(4) + u'|' + address.mid(joint, 4);
        }
        return cut.join(u' ').toStdString();
    };
    int faces = 0;
    for (size_t p = 0; p < m_formats.Formats.size(); ++p) {
        const TPaperFormat& f = m_formats.Formats[p];
        if (f.Kind != PaperLabel)
            continue;
        const QString sheet = Cp932::toUnicode(f.Name);
        const bool mayNotice = sheet.startsWith(QStringLiteral("24面"));
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(testing::Message() << sheet.toStdString() << " direction " << int(f.Direction)
                                            << (manual ? " manual" : " automatic"));
            auto document = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
            ASSERT_TRUE(document);
            if (manual)
                document->UseManualLayout();
            document->RefreshData();
            for (const qint32 record : {2, 3, 11, 12, 13, 14, 15}) {
                SCOPED_TRACE(testing::Message() << "record " << record);
                const bool notice = PrintsBelowFloor(*document, {record});
                EXPECT_TRUE(mayNotice || !notice);
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
                ASSERT_TRUE(client->MergeRecord(record));
                // Read in rows: a turned sheet's columns read back out of order.
                if (record >= 11 && f.Direction == 0)
                    EXPECT_EQ(cutWords(*document, *std::find_if(m_list.Rows.begin(), m_list.Rows.end(),
                                                                [&](const TMemoryRow& row) {
                                                                    return row.RecNo() == record;
                                                                })),
                              "");
                if (!notice) {
                    ExpectLegible(*document);
                } else {
                    for (TMetaRect* text : TextFrames(*document)) {
                        const double least = EmRangeMm(*text).first;
                        EXPECT_TRUE(least < 0 || least >= 1.5)
                            << "kind " << int(text->GetKind()) << " at " << least;
                    }
                }
                client->RestoreMerge();
            }
            ++faces;
        }
    }
    EXPECT_GE(faces, 10);
}

// The association on 24-up in the manual set: company, department and title, designed side by side in one
// row, each take the label's length in the design's order; the empty third address line gives its room up;
// an ordinary record keeps the design, and the designed rects come back after the print.
TEST_F(LabelArrangement, BlocksTakeTheLabelsFreeRoomInTheDesignsOrder)
{
    std::unique_ptr<TLayoutDocument> document = Label("24面", 0, true);
    ASSERT_TRUE(document);
    const TDetailedSet& d = document->Detailed();
    std::vector<TRect> designed;
    for (TDrawRect* frame : document->CurrentSet())
        designed.push_back(frame->GetDesignRect());
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);

    ASSERT_TRUE(client->MergeRecord(6));
    for (size_t i = 0; i < designed.size(); ++i)
        EXPECT_EQ(document->CurrentSet()[i]->GetDesignRect(), designed[i]) << "frame " << i;

    ASSERT_TRUE(client->MergeRecord(3));
    const int length = d.Corp[0]->GetDesignRect().Width();
    EXPECT_GT(length, document->DesignSize.width() * 3 / 4);
    for (TCorpRect* corp : d.Corp)
        EXPECT_EQ(corp->GetDesignRect().Width(), length);
    // Down the label: postal code, address, company, department, title, name.
    const std::vector<TMetaRect*> order{d.Postal,  d.Address[0], d.Address[1], d.Corp[0],
                                        d.Corp[1], d.Corp[2],    d.Name};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->GetDesignRect().top, order[i]->GetDesignRect().top) << "block " << i;
    EXPECT_TRUE(d.Address[2]->GetDesignRect().IsEmpty());
    ExpectLegible(*document);

    client->RestoreMerge();
    for (size_t i = 0; i < designed.size(); ++i)
        EXPECT_EQ(document->CurrentSet()[i]->GetDesignRect(), designed[i]) << "frame " << i;
}

// A company addressed with 御中 on its company line leads its label in both sets, with its department or
// without one, the rest of the record at its readable size.
TEST_F(LabelArrangement, CompanyLineWithItsHonorificLeadsTheLabel)
{
    m_list.Rows = {MemoryRow({{"RecNo", 11},
                              {"PrivCorp", false},
                              {"CorpKanji", "有限会社ハルカゼ食品"},
                              {"Pos", "5300001"},
                              {"Tdfkn", "大阪府"},
                              {"Adrs1", "大阪市北区梅田一丁目１１番４号"},
                              {"Adrs2", "大阪駅前第四ビル１１階"}}),
                   MemoryRow({{"RecNo", 12},
                              {"PrivCorp", false},
                              {"CorpKanji", "株式会社ソラノ電機"},
                              {"Dptmnt", "総務部　人事課"},
                              {"Pos", "4600008"},
                              {"Tdfkn", "愛知県"},
                              {"Adrs1", "名古屋市中区栄三丁目５番１２号"},
                              {"Adrs2", "栄センタービル７階"}})};
    for (const char* sheet : {"21面", "24面"})
        for (const int direction : {0, 1})
            for (const bool manual : {false, true}) {
                std::unique_ptr<TLayoutDocument> document = Label(sheet, direction, manual);
                ASSERT_TRUE(document);
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
                for (const qint32 record : {11, 12}) {
                    SCOPED_TRACE(testing::Message() << sheet << " direction " << direction
                                                    << (manual ? " manual" : "") << " record " << record);
                    ASSERT_TRUE(client->MergeRecord(record));
                    const TMetaRect* addressee = RecipientAddressee(*document);
                    double lead = 0, others = 0;
                    for (TMetaRect* text : TextFrames(*document)) {
                        const auto [least, most] = EmRangeMm(*text);
                        if (least < 0)
                            continue;
                        EXPECT_GE(least, 2.0) << "kind " << int(text->GetKind());
                        if (text == addressee)
                            lead = most;
                        else if (!dynamic_cast<TPosRect*>(text))
                            others = std::max(others, most);
                    }
                    EXPECT_GE(lead, others * 1.1 * 0.999)
                        << "the addressee at " << lead << " mm beside a line at " << others << " mm";
                }
                client->RestoreMerge();
            }
}

// Long company lines with 御中 lead every label sheet too: a firm whose long department carries the
// honorific, and a foundation on its company line alone, in both directions and both sets.
TEST_F(LabelArrangement, LongCompanyLinesWithTheirHonorificLeadEverySheet)
{
    m_list.Rows = {MemoryRow({{"RecNo", 21},
                              {"PrivCorp", false},
                              {"CorpKanji", "株式会社駿河湾マリンテクノロジー研究所"},
                              {"Dptmnt", "海洋観測事業部　品質保証課"},
                              {"Pos", "4100801"},
                              {"Tdfkn", "静岡県"},
                              {"Adrs1", "沼津市大手町五丁目６番７号"},
                              {"Adrs2", "沼津港湾センタービル三階"}}),
                   MemoryRow({{"RecNo", 22},
                              {"PrivCorp", false},
                              {"CorpKanji", "一般社団法人　泉州ものづくり振興協議会"},
                              {"Pos", "5960045"},
                              {"Tdfkn", "大阪府"},
                              {"Adrs1", "岸和田市別所町三丁目１３番２６号"},
                              {"Adrs2", "岸和田市立産業会館四階"}})};
    int checked = 0;
    for (const char* sheet : {"10面", "12面", "21面", "24面"})
        for (const int direction : {0, 1})
            for (const bool manual : {false, true}) {
                std::unique_ptr<TLayoutDocument> document = Label(sheet, direction, manual);
                ASSERT_TRUE(document);
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
                for (const qint32 record : {21, 22}) {
                    SCOPED_TRACE(testing::Message() << sheet << " direction " << direction
                                                    << (manual ? " manual" : "") << " record " << record);
                    ASSERT_TRUE(client->MergeRecord(record));
                    const TMetaRect* addressee = RecipientAddressee(*document);
                    double lead = 0, others = 0;
                    for (TMetaRect* text : TextFrames(*document)) {
                        const auto [least, most] = EmRangeMm(*text);
                        if (least < 0) {
                            EXPECT_FALSE(DropsText(*text)) << "kind " << int(text->GetKind()) << " dropped";
                            continue;
                        }
                        EXPECT_GE(least, 2.0) << "kind " << int(text->GetKind());
                        if (text == addressee)
                            lead = most;
                        else if (!dynamic_cast<TPosRect*>(text))
                            others = std::max(others, most);
                    }
                    EXPECT_GE(lead, others * 1.1 * 0.999)
                        << "the addressee at " << lead << " mm beside a line at " << others << " mm ("
                        << lead / others << "x)";
                    ++checked;
                }
                client->RestoreMerge();
            }
    EXPECT_EQ(checked, 32);
}

// With the customer barcode shown, the re-divided blocks keep clear of it and inside the label.
TEST_F(LabelArrangement, BlocksKeepClearOfTheBarcode)
{
    int checked = 0;
    for (const char* sheet : {"12面", "10面", "21面", "24面"})
        for (const int direction : {0, 1})
            for (const bool manual : {false, true}) {
                std::unique_ptr<TLayoutDocument> document = Label(sheet, direction, manual);
                ASSERT_TRUE(document);
                if (!ShowPaperBarcode(*document, 0))
                    continue;
                SCOPED_TRACE(testing::Message()
                             << sheet << " direction " << direction << (manual ? " manual" : ""));
                const TBarcodeRect* barcode =
                    manual ? document->Detailed().Barcode : document->Simple().Barcode;
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
                for (const qint32 record : {2, 3}) {
                    ASSERT_TRUE(client->MergeRecord(record));
                    const TRect clear = barcode->ClearRect();
                    for (TMetaRect* text : TextFrames(*document)) {
                        const TRect r = text->GetDesignRect();
                        if (text == static_cast<const TDrawRect*>(barcode) || r.IsEmpty())
                            continue;
                        EXPECT_TRUE(Inside(r, document->DesignSize));
                        EXPECT_FALSE(r.left < clear.right && clear.left < r.right && r.top < clear.bottom &&
                                     clear.top < r.bottom)
                            << "kind " << int(text->GetKind()) << " over the barcode";
                    }
                }
                client->RestoreMerge();
                ++checked;
            }
    EXPECT_GT(checked, 0);
}

// Each record on a label printed without the barcode and at every size the sheet offers: no smaller barcode,
// or none, leaves the least text of the label smaller than a larger one does.
TEST_F(LabelArrangement, NoSmallerBarcodeReadsSmallerThanALargerOne)
{
    // A firm's person with a long company and a department: on the turned 10-up sheet its 8-point face reads
    // smaller than the 9-point one and is re-divided over its own room, larger than the face without the
    // barcode as the sizes above it left that one.
    m_list.Rows.push_back(MemoryRow({{"RecNo", 20},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "特定非営利活動法人建設物産白鷺東都後継者育成"},
                                     {"Dptmnt", "開発部"},
                                     {"Post", "部長"},
                                     {"NameKanji", "辻本 葵"},
                                     {"Pos", "9393513"},
                                     {"Tdfkn", "富山県"},
                                     {"Adrs1", "富山市水橋大正町７丁目３番１０号"},
                                     {"Adrs2", "精機見本ビル　１００３号室"}}));
    const struct
    {
        const char* sheet;
        int direction;
        bool manual;
    } labels[] = {{"12面", 1, true}, {"10面", 0, false}, {"10面", 1, false}};
    for (const auto& [sheet, direction, manual] : labels) {
        SCOPED_TRACE(testing::Message() << sheet << " direction " << direction << (manual ? " manual" : ""));
        // By barcode size (-1 without), by record: the least em of the additional items and of the
        // recipient's texts, postal codes aside.
        std::map<int, std::vector<std::array<double, 2>>> least;
        for (int size = -1; size < int(BarcodeSizes.size()); ++size) {
            std::unique_ptr<TLayoutDocument> document = Label(sheet, direction, manual);
            ASSERT_TRUE(document);
            if (size >= 0 && !ShowPaperBarcode(*document, size))
                continue;
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
            for (const TMemoryRow& row : m_list.Rows) {
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                std::array<double, 2> at = {-1, -1};
                for (TMetaRect* text : TextFrames(*document)) {
                    double& side = at[text->GetKind() == KindAddition ? 0 : 1];
                    if (const double em = SmallestEmMm(*text); em >= 0 && !dynamic_cast<TPosRect*>(text))
                        side = side < 0 ? em : std::min(side, em);
                }
                least[size].push_back(at);
            }
            client->RestoreMerge();
        }
        ASSERT_GE(least.size(), 2u);
        for (auto smaller = least.begin(); smaller != least.end(); ++smaller)
            for (auto larger = std::next(smaller); larger != least.end(); ++larger)
                for (size_t r = 0; r < m_list.Rows.size(); ++r)
                    for (const size_t side : {0u, 1u})
                        EXPECT_GE(smaller->second[r][side], larger->second[r][side] - 0.01)
                            << "record " << m_list.Rows[r].RecNo() << " at size " << smaller->first
                            << " beside size " << larger->first << (side ? " recipient" : " items");
    }
}

// A crowded label the wizard tells of still has its addressee lead: on the 24-up sheet turned, a firm's
// person with a department, a title and an address at its fields' limits whose lines the face already sets
// below the floor; they step down to the lead, no further than 1.5 mm. And a household of four names on the
// 12-up sheet without the barcode reads on its own label's room, larger than a barcode's quiet zone leaves
// it, where its design reads smaller than with the barcode.
TEST_F(LabelArrangement, CrowdedAndBarcodeFreeLabelsKeepTheirLeadAndRoom)
{
    m_list.Rows.push_back(
        AtFieldLimitsWithCareOf(MemoryRow({{"RecNo", 8},
                                           {"PrivCorp", false},
                                           {"CorpKanji", "北陸電機総合協議会特定非営利活動法人"},
                                           {"Dptmnt", "海洋観測事業部　総務部"},
                                           {"Post", "事務局次長"},
                                           {"NameKanji", "伊藤 蒼"}})));
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 9},
                                                {"PrivCorp", true},
                                                {"NameKanji", "田中 千代之丞五郎太"},
                                                {"Pos", "2510035"},
                                                {"Tdfkn", "神奈川県"},
                                                {"Adrs1", "藤沢市片瀬海岸８丁目１４番３８号"},
                                                {"Adrs2", "サイクリング会館　１５０９号室"},
                                                {"Adrs3", "山本　結衣様方"}}),
                                     {"太郎", "東 美智子", "健"}));
    {
        SCOPED_TRACE("24面 turned, manual, the crowded firm's person");
        std::unique_ptr<TLayoutDocument> document = Label("24面", 1, true);
        ASSERT_TRUE(document);
        EXPECT_TRUE(PrintsBelowFloor(*document, {8}));
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(8));
        TMetaRect* addressee = RecipientAddressee(*document);
        const double leads = EmRangeMm(*addressee).second;
        for (TMetaRect* text : TextFrames(*document)) {
            const auto [least, most] = EmRangeMm(*text);
            if (least < 0)
                continue;
            EXPECT_GE(least, 1.5) << "kind " << int(text->GetKind());
            if (text != addressee && !dynamic_cast<TPosRect*>(text))
                EXPECT_GE(leads, most * 1.1 - 0.01) << "kind " << int(text->GetKind()) << " at " << most;
        }
        client->RestoreMerge();
    }
    {
        SCOPED_TRACE("12面 upright, automatic, the household without and with the barcode");
        double least[2] = {-1, -1};
        for (const bool bars : {false, true}) {
            std::unique_ptr<TLayoutDocument> document = Label("12面", 0, false);
            ASSERT_TRUE(document);
            ASSERT_TRUE(!bars || ShowPaperBarcode(*document, 0));
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
            ASSERT_TRUE(client->MergeRecord(9));
            least[bars] = LeastOtherLineMm(*document, nullptr);
            client->RestoreMerge();
        }
        EXPECT_GT(least[0], least[1] + 0.3) << "without " << least[0] << " with " << least[1];
    }
}

// A firm's person with a long company, a department and a long title, whose building and the firm it is
// reached through (気付) stand in one field after a second line: the care-of words set apart run the first
// two lines on and keep the design just above the floor (2.16 mm) on the turned 12-up and 10-up sheets.
// The label re-divides where that reads larger with the addressee no smaller, with the barcode too, and
// searches its room for a larger least size than the floor: the address and the title beside the name read
// as 9b86e39 printed them or larger, the name no smaller, on every sheet and set. A firm's title alone
// (店主様) beside a long address with care-of words: the room no line reads larger with goes to the
// addressee. Where a block's line more for a larger least costs the addressee more than the least gains, the
// least a few steps smaller and the addressee larger: never below what the sharing gives a least near its
// floor, no further than the step the addressee gains more with, and not at all where the lines above the
// least coming down to it give the addressee its room.
TEST_F(LabelArrangement, CareOfSetApartReadsAsLargeAsTheLabelsRoomAllows)
{
    m_list.Rows.push_back(MemoryRow(
        {{"RecNo", 16},
         {"PrivCorp", false},
         {"CorpKanji", "総合精機ひまわりマリン泉州駿河湾マリン中央しまなみ泉州ソラノ研究所合同会社"},
         {"Dptmnt", "品質保証課"},
         {"Post", "上席執行役員　兼　技術開発統括本部長"},
         {"NameKanji", "田中 千代之丞五郎太"},
         {"Pos", "2510025"},
         {"Tdfkn", "神奈川県"},
         {"Adrs1", "藤沢市鵠沼石上九丁目七番三十六号"},
         {"Adrs2", "機構会館"},
         {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}));
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(
        MemoryRow({{"RecNo", 17},
                   {"PrivCorp", false},
                   {"CorpKanji", "泉州北陸みちのくソリューションズマリン独立行政法人"},
                   {"Post", "店主"}})));
    // Joint names that lead a care-of address by far as designed; a firm addressed on one long line beside
    // the postal code.
    m_list.Rows.push_back(WithJoints(
        MemoryRow({{"RecNo", 18},
                   {"PrivCorp", true},
                   {"NameKanji", "髙木 慎之介"},
                   {"Pos", "1010054"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "千代田区神田錦町"},
                   {"Adrs2", "九丁目二十番四十号"},
                   {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}),
        {"渡辺 恵理香"}));
    // A household of five names (the first outside Shift-JIS) beside an address at its fields' limits with
    // care-of words: the label is crowded, and a share in which the names lead comes before one in which the
    // address reads at its floor.
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(WithJoints(
        MemoryRow({{"RecNo", 21}, {"PrivCorp", true}, {"NameKanji", "@D842@DFB7@5DDD@0020@7531@7F8E"}}),
        {"桜", "大輔", "湊", "結衣"})));
    // A firm's department addressed with 御中 above an address whose care-of words stand apart.
    m_list.Rows.push_back(MemoryRow({{"RecNo", 22},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "特定非営利活動法人"},
                                     {"Dptmnt", "第一営業部"},
                                     {"Pos", "9300021"},
                                     {"Tdfkn", "富山県"},
                                     {"Adrs1", "富山市今木町９丁目９番４０号"},
                                     {"Adrs2", "サイクリングコーポ"},
                                     {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}));
    // A firm's representative with a long company name and a department.
    m_list.Rows.push_back(
        MemoryRow({{"RecNo", 23},
                   {"PrivCorp", false},
                   {"CorpKanji", "独立行政法人伝統工芸物産北陸後継者育成観光推進しまなみ精機商事"},
                   {"Dptmnt", "事務局"},
                   {"Post", "代表取締役"},
                   {"NameKanji", "小鳥遊 蒼"},
                   {"Pos", "1010054"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "千代田区神田錦町"},
                   {"Adrs2", "４丁目４番２号　見本ビル　５Ｆ"}}));
    // A firm's department addressed with 御中 above the long address with care-of words; a household of four
    // names beside a short address.
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(MemoryRow(
        {{"RecNo", 24}, {"PrivCorp", false}, {"CorpKanji", "機構社会福祉法人"}, {"Dptmnt", "事務局"}})));
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 25},
                                                {"PrivCorp", true},
                                                {"NameKanji", "宮﨑 千代之丞五郎太"},
                                                {"Honor", "様"},
                                                {"Pos", "9000005"},
                                                {"Tdfkn", "沖縄県"},
                                                {"Adrs1", "那覇市天久八丁目二十三番三十八号"},
                                                {"Adrs2", "電機パークハイツ　１１０２号室"}}),
                                     {"@D842@DFB7@7530@0020@8475", "髙橋 湊", "山﨑 桜"}));
    // A firm's title beside the long address with care-of words.
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(MemoryRow({{"RecNo", 29},
                                                             {"PrivCorp", false},
                                                             {"CorpKanji", "医療法人社団"},
                                                             {"Dptmnt", "総務部"},
                                                             {"Post", "上席執行役員　兼　技術開発統括本部長"},
                                                             {"NameKanji", "五十嵐 左衛門之丞"}})));
    // A firm addressed on its company line with 御中 (read largest beside the postal code's boxes, at the
    // label's whole length) above an address whose care-of words stand apart.
    m_list.Rows.push_back(MemoryRow({{"RecNo", 31},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "一般社団法人機構"},
                                     {"Pos", "1010052"},
                                     {"Tdfkn", "東京都"},
                                     {"Adrs1", "千代田区神田小川町"},
                                     {"Adrs2", "７丁目２番３０号　光栄会館　１１０８号室"},
                                     {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}));
    m_list.Rows.push_back(MemoryRow({{"RecNo", 19},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "機構運輸総合社会福祉法人"},
                                     {"Pos", "9020069"},
                                     {"Tdfkn", "沖縄県"},
                                     {"Adrs1", "那覇市松島四丁目二番三十五号"},
                                     {"Adrs2", "中央タワー十七階　ノースゲートビルディング二十二階"},
                                     {"Adrs3", "株式会社なにわ企画　高橋　誠様方"}}));
    // A household of three beside a care-of field after a long building line; a firm's department addressed
    // with 御中 beside four address lines, the last the same care-of field.
    m_list.Rows.push_back(WithJoints(
        MemoryRow({{"RecNo", 32},
                   {"PrivCorp", true},
                   {"NameKanji", "宮﨑 一郎"},
                   {"Pos", "9302224"},
                   {"Tdfkn", "富山県"},
                   {"Adrs1", "富山市大字田尻西字南割３４９番地"},
                   {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}),
        {"彩", "髙橋 恵理香"}));
    m_list.Rows.push_back(
        MemoryRow({{"RecNo", 33},
                   {"PrivCorp", false},
                   {"CorpKanji", "合同会社　ならびに機構運輸設計商事"},
                   {"Dptmnt", "企画室"},
                   {"Pos", "9020069"},
                   {"Tdfkn", "沖縄県"},
                   {"Adrs1", "那覇市松島６丁目１９番１８号"},
                   {"Adrs2", "ひまわりサンシャインマンション　１３０５号室"},
                   {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}));
    // A household of three beside a building and a firm's care-of on one field.
    m_list.Rows.push_back(WithJoints(
        MemoryRow({{"RecNo", 34},
                   {"PrivCorp", true},
                   {"NameKanji", "佐藤 陽翔"},
                   {"Pos", "2520822"},
                   {"Tdfkn", "神奈川県"},
                   {"Adrs1", "藤沢市大字葛原字中島９０３番地"},
                   {"Adrs2", "駿河湾ビジネスプラザ　１１０８号室"},
                   {"Adrs3", "ノースゲートビルディング二十二階　株式会社なにわ企画　高橋　誠様方"}}),
        {"左衛門之丞", "美智子"}));
    // A firm's title beside an address whose care-of words stand apart, the label's design holding the name
    // larger than the share the care-of words leave it; a household of four names beside a building and a
    // care-of field, whose design reads and leads without the barcode.
    m_list.Rows.push_back(MemoryRow({{"RecNo", 35},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "丸正"},
                                     {"Dptmnt", "東日本営業本部　経理部"},
                                     {"Post", "事務局次長"},
                                     {"NameKanji", "林 蒼"},
                                     {"Pos", "2270041"},
                                     {"Tdfkn", "神奈川県"},
                                     {"Adrs1", "横浜市青葉区上谷本町"},
                                     {"Adrs2", "５丁目２５番３３号"},
                                     {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}));
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 36},
                                                {"PrivCorp", true},
                                                {"NameKanji", "髙木 太郎"},
                                                {"Pos", "9390000"},
                                                {"Tdfkn", "富山県"},
                                                {"Adrs1", "富山市八尾町５丁目２番７号"},
                                                {"Adrs2", "商事サンシャインマンション"},
                                                {"Adrs3", "小林　千代之丞五郎太様方"}}),
                                     {"@D842@DFB7@7530@0020@8475", "髙橋 湊", "山﨑 桜"}));
    struct Case
    {
        const char* sheet;
        int direction;
        bool manual;
        int barcode; // the size index, -1 without
        qint32 record;
        double address;     // the least em of the lines beside the addressee, mm
        double addressee;   // the least em of the name's lines
        double name;        // the name itself
        double floor = 2.0; // the least em of every recipient's text: lower on a crowded label
    };
    const Case cases[] = {
        {"12面", 1, false, -1, 16, 2.62, 2.62, 5.2},
        {"10面", 1, false, -1, 16, 2.62, 2.62, 5.2},
        {"12面", 1, false, 0, 16, 2.16, 2.16, 4.0},
        {"10面", 1, false, 0, 16, 2.62, 2.62, 5.2},
        {"21面", 0, true, -1, 16, 2.74, 2.74, 4.3},
        {"21面", 1, true, -1, 16, 2.20, 2.20, 3.0},
        {"24面", 1, true, -1, 16, 2.16, 2.16, 2.4},
        {"12面", 1, false, -1, 17, 2.50, 2.75, 5.0},
        // The address grows while the joint names keep their designed size; the firm's long line takes the
        // label's whole length beside the postal code's boxes.
        {"24面", 0, false, -1, 18, 2.85, 5.63, 5.63},
        {"21面", 1, false, -1, 19, 3.20, 4.00, 4.00},
        // Without the barcode, a least a few steps smaller where the addressee gains more than it loses:
        // the joint names' label keeps the building on one line, the firm's address one column fewer.
        {"12面", 1, true, -1, 18, 3.2, 7.0, 7.0},
        {"10面", 1, true, -1, 18, 4.06, 8.4, 8.4},
        {"21面", 1, false, -1, 22, 3.9, 4.5, 6.5},
        // The least a step smaller where a second step would buy the addressee less than the least loses; the
        // lines above the least come down to it before any reads smaller.
        {"12面", 0, false, -1, 24, 2.84, 4.9, 7.0},
        {"12面", 0, false, -1, 25, 3.98, 5.1, 5.1},
        // The firm's label that the sharing leaves near its floor trades none of it for the addressee.
        {"24面", 0, true, -1, 23, 2.28, 2.6, 6.2},
        {"24面", 1, true, -1, 23, 2.88, 3.0, 4.7},
        // The household leads its care-of address on a crowded label, with the barcode or without.
        {"12面", 0, true, 0, 21, 1.9, 2.1, 2.1, 1.9},
        {"24面", 0, false, -1, 21, 1.9, 2.1, 2.1, 1.9},
        // The firm's title beside the long address with care-of words: with the barcode, the name's lines no
        // longer the least (2.24 mm before, beside the older build's 2.33), the steps kept where they read
        // the least as large and the name's lines larger (2.37 / 4.78 without them); without, the title
        // before the name takes the room the name reads no larger with.
        {"10面", 1, false, 0, 29, 2.35, 2.85, 5.75},
        {"10面", 1, true, -1, 29, 2.6, 3.8, 6.6},
        // The 御中 line keeps the extent it reads at beside the postal code's boxes while the steps raise the
        // address lines (2.62 mm without, the older build 2.84).
        {"24面", 1, true, -1, 31, 3.05, 5.2, 5.2},
        // The share that counts the care-of words as a line more gives the address a column the addressee
        // reads larger with: the least the fields' share reads at is tried for the addressee, without the
        // barcode and with it (3.13 / 5.76 and 3.26 / 5.88 mm before, the older build 2.84 / 6.48 and 6.86).
        {"12面", 1, true, -1, 32, 2.84, 7.0, 7.0},
        {"10面", 1, true, 0, 32, 2.84, 7.4, 7.4},
        // With the barcode the manual set keeps the fields' share where, once the addressee has taken its
        // room, it reads the least and the addressee no smaller (2.24 mm before, the older build 2.41).
        {"12面", 1, true, 0, 33, 2.41, 9.2, 9.2},
        // Its share reads both larger only before the addressee takes its room: the care-of share is kept
        // (2.50 / 3.77 mm where the shares were weighed as they stood).
        {"12面", 1, true, 0, 34, 2.24, 4.2, 4.2},
        // Keeping the name as designed would cost the least more than the name gains: the share the search
        // found is kept (2.58 / 6.18 mm before, the older build 2.84 / 5.80).
        {"21面", 1, false, 0, 35, 2.84, 2.87, 5.79},
        // The design reads and leads without the barcode, its names smaller than the 8-point face's: it is
        // re-divided to read larger (2.67 / 3.01 mm before, the 8-point face 4.11, the older build 3.56 / 4.15).
        {"12面", 0, false, -1, 36, 3.7, 4.3, 4.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sheet << " direction " << c.direction << (c.manual ? " manual" : "") << " barcode "
                     << c.barcode << " record " << c.record);
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, c.direction, c.manual);
        ASSERT_TRUE(document);
        ASSERT_TRUE(c.barcode < 0 || ShowPaperBarcode(*document, c.barcode));
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record));
        TMetaRect* addressee = RecipientAddressee(*document);
        const TMetaRect* title = c.manual ? document->Detailed().Corp[2] : nullptr;
        double lines = -1, titleEm = -1, linesMost = 0;
        for (TMetaRect* text : TextFrames(*document)) {
            const double em = SmallestEmMm(*text);
            if (text == title)
                titleEm = em;
            else if (text != addressee && em >= 0 && !dynamic_cast<TPosRect*>(text)) {
                lines = lines < 0 ? em : std::min(lines, em);
                linesMost = std::max(linesMost, EmRangeMm(*text).second);
            }
        }
        const auto [least, most] = EmRangeMm(*addressee);
        EXPECT_GE(lines, c.address - 0.01);
        EXPECT_GE(titleEm < 0 ? least : std::min(least, titleEm), c.addressee - 0.01);
        EXPECT_GE(most, c.name);
        EXPECT_GE(most, linesMost * 1.1 - 0.001) << "the addressee at " << most << " beside " << linesMost;
        ExpectLegible(*document, c.floor);
        client->RestoreMerge();
    }
}

// A long building name ending in a care-of, a field at its limit.
constexpr const char* BuildingCareOf =
    "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付";

// A firm's title alone (事務局次長 様 of 丸正) beside an address whose third line is a long building name
// ending in a care-of (総務部気付).
TMemoryRow TitleBesideBuildingCareOfRow()
{
    return MemoryRow({{"RecNo", 26},
                      {"PrivCorp", false},
                      {"CorpKanji", "丸正"},
                      {"Post", "事務局次長"},
                      {"Pos", "9393513"},
                      {"Tdfkn", "富山県"},
                      {"Adrs1", "富山市水橋大正町"},
                      {"Adrs2", "９丁目２８番２１号"},
                      {"Adrs3", BuildingCareOf}});
}

// A firm's title beside an address on three lines, the third a building's care-of (気付) that runs on three
// lines: in the manual set, whose address lines stand in frames of their own, the label shares its room so
// that the care-of's first line follows the line before as the address's other lines follow one another
// (a frame centres its text, and an extent larger than its text needs would stand between them), on every
// sheet. A person's name beside the same care-of with the 8-point barcode: the room the lines leave goes to
// the addressee, the care-of's extent found by halving (56 px for 40 px of text on 12面 横置き, 6.20 mm from
// the line before where the lines stand 4.15 mm apart). By record and barcode size (-1 without).
TEST_F(LabelArrangement, CareOfLineFollowsTheLineBeforeAsTheAddresssLinesDo)
{
    m_list.Rows.push_back(TitleBesideBuildingCareOfRow());
    m_list.Rows.push_back(MemoryRow({{"RecNo", 27},
                                     {"PrivCorp", true},
                                     {"NameKanji", "髙木 太郎"},
                                     {"JointPrint", true},
                                     {"Pos", "2580201"},
                                     {"Tdfkn", "神奈川県"},
                                     {"Adrs1", "足柄上郡山北町中川"},
                                     {"Adrs2", "９丁目２番２５号"},
                                     {"Adrs3", BuildingCareOf}}));
    for (const auto& [record, size] : {std::pair{26, -1}, std::pair{27, 0}}) {
        int sheets = 0;
        for (size_t p = 0; p < m_formats.Formats.size(); ++p) {
            const TPaperFormat& f = m_formats.Formats[p];
            if (f.Kind != PaperLabel)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "record " << record << " size " << size << " "
                         << Cp932::toUnicode(f.Name).toStdString() << " direction " << int(f.Direction));
            auto document = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
            ASSERT_TRUE(document);
            document->UseManualLayout();
            document->RefreshData();
            // A sheet whose labels hold no barcode of the size prints none.
            if (size >= 0 && !ShowPaperBarcode(*document, size))
                continue;
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
            ASSERT_TRUE(client->MergeRecord(record));
            const bool across = !document->Detailed().Name->Horizontal();
            std::vector<TRect> boxes;
            for (TAddressRect* frame : document->Detailed().Address) {
                const std::optional<TRect> box = frame->Visible() ? frame->TextBox() : std::nullopt;
                if (box)
                    boxes.push_back(box->Moved(frame->GetDesignRect().left, frame->GetDesignRect().top));
            }
            // The gaps between the lines' texts: the care-of's no wider than the line before's by a quarter
            // of the address's em.
            ASSERT_EQ(boxes.size(), 3u);
            const double em = EmRangeMm(*document->Detailed().Address[0]).first * 96 / 25.4;
            const auto gap = [&](size_t i) {
                return across ? boxes[i].left - boxes[i + 1].right : boxes[i + 1].top - boxes[i].bottom;
            };
            EXPECT_LE(gap(1), gap(0) + em / 4)
                << "the lines " << gap(0) << " px apart, the care-of " << gap(1);
            bool vertical = false;
            const std::vector<CareOfPlace::Piece> pieces = CareOfPlace::AddressPieces(*document, vertical);
            EXPECT_EQ(CareOfPlace::Check(pieces, vertical, QString::fromUtf8(BuildingCareOf)), "");
            client->RestoreMerge();
            ++sheets;
        }
        EXPECT_GE(sheets, size < 0 ? 8 : 6);
    }
}

// 24面 横置き: a firm's title beside a building whose words break the address into a column more, the design
// reading it a hair below its floor. The sharing lifted the address to 2.62 mm with the addressee's room
// (丸正's 事務局次長 6.69 mm as designed, 4.53 after); tried at the floor, the address reads 2.03 mm and the
// addressee 6.86 mm. A school's 店主 (5.71 mm as designed) over its two company lines, whose least reads a
// printer's pixel smaller at most extents (2.71 mm, 2.75 at a few): the addressee takes the room no less for
// it (4.28 mm before). Their own book: the building's words would break other records' lines. By record: the
// addressee's least and its largest em.
TEST_F(LabelArrangement, AddressLiftedFarPastItsFloorGivesTheAddresseeItsRoomBack)
{
    m_list.Rows.push_back(TitleBesideBuildingCareOfRow());
    m_list.Rows.push_back(
        MemoryRow({{"RecNo", 27},
                   {"PrivCorp", false},
                   {"CorpKanji", "学校法人協議会中央しまなみ白鷺駿河湾食品運輸ソラノ設計しまなみ"},
                   {"Post", "店主"},
                   {"Pos", "2270053"},
                   {"Tdfkn", "神奈川県"},
                   {"Adrs1", "横浜市青葉区さつきが丘"},
                   {"Adrs2", "１丁目１４番３４号　北陸サンシャインマンション"},
                   {"Adrs3", "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階"
                             "二千五百一号室総務部気付"}}));
    for (const auto& [record, addresseeLeast, addresseeMost] :
         {std::tuple{26, 4.7, 6.8}, std::tuple{27, 2.65, 6.4}}) {
        SCOPED_TRACE(testing::Message() << "record " << record);
        std::unique_ptr<TLayoutDocument> document = Label("24面", 1, false);
        ASSERT_TRUE(document);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(record));
        TMetaRect* addressee = RecipientAddressee(*document);
        const double lines = LeastOtherLineMm(*document, addressee);
        const auto [least, most] = EmRangeMm(*addressee);
        EXPECT_GE(lines, 2.0 - 0.01);
        EXPECT_GE(least, addresseeLeast);
        EXPECT_GE(most, addresseeMost);
        ExpectLegible(*document, 2.0);
        client->RestoreMerge();
    }
}

// 12面 横置き manual: a firm addressed on its company line beside three address lines, the last a care-of.
// Without the barcode the line stands beside the postal code's boxes at the label's whole length (5.88 mm),
// the lines at 3.01 mm; with the 8-point barcode the lines read a device pixel larger (3.05 mm), so the face
// without it takes that face, where the line stands across from the boxes (5.42 mm). It then takes the free
// room beside the boxes again, the lines as with the barcode.
TEST_F(LabelArrangement, AFaceTakingALargerSizesFaceKeepsItsAddresseeBesideThePostalCode)
{
    m_list.Rows.push_back(MemoryRow({{"RecNo", 30},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "一般財団法人　協議会"},
                                     {"Pos", "2580201"},
                                     {"Tdfkn", "神奈川県"},
                                     {"Adrs1", "足柄上郡山北町大字中川"},
                                     {"Adrs2", "字中島七百五十五番地　光栄レジデンス二十八階"},
                                     {"Adrs3", "渡辺　恵理香様方"}}));
    // By barcode size (-1 without): the addressee's em and the least em of the other lines.
    std::map<int, std::pair<double, double>> read;
    for (const int size : {-1, 0}) {
        std::unique_ptr<TLayoutDocument> document = Label("12面", 1, true);
        ASSERT_TRUE(document);
        if (size >= 0)
            ASSERT_TRUE(ShowPaperBarcode(*document, size));
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(30));
        TMetaRect* addressee = RecipientAddressee(*document);
        read[size] = {EmRangeMm(*addressee).first, LeastOtherLineMm(*document, addressee)};
        client->RestoreMerge();
    }
    EXPECT_GE(read[-1].first, 5.85);
    EXPECT_GE(read[-1].second, read[0].second - 0.01);
    EXPECT_GE(read[0].second, 3.0);
}

// Care-of words counted as a line of their own start the address with more room than the fields' lines; where
// that first share already clears the floor and the lead, the rounds keep it and the addressee reads smaller
// than the share from the fields as they hold them gives it. A household beside a care-of set apart after a
// building in its field: four lines, which run a short first field onto the second (2.58 mm, a column of 21
// characters) where they read larger as they stand (3.05 mm). Re-divided with the barcode, the addressee
// kept as designed, a least a printer's pixel below the largest the others share reads the addressee a step
// larger (7.45 -> 7.66 mm beside 3.43 -> 3.39). By record, sheet and barcode size (-1 without): the
// addressee's em at least, the least of the other lines at least.
TEST_F(LabelArrangement, CareOfWordsCountedApartLeaveTheAddresseeTheRoomTheFieldsShareGivesIt)
{
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(MemoryRow({{"RecNo", 40},
                                                             {"PrivCorp", false},
                                                             {"CorpKanji", "一般財団法人　工房観光推進"},
                                                             {"Post", "院長"}})));
    m_list.Rows.push_back(
        MemoryRow({{"RecNo", 41},
                   {"PrivCorp", true},
                   {"NameKanji", "髙橋 聡"},
                   {"Honor", "様"},
                   {"JointPrint", true},
                   {"Pos", "2270041"},
                   {"Tdfkn", "神奈川県"},
                   {"Adrs1", "横浜市青葉区上谷本町"},
                   {"Adrs2", "６丁目１２番１３号　サイクリングサンシャインマンション４階"},
                   {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}));
    m_list.Rows.push_back(MemoryRow({{"RecNo", 42},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "丸正"},
                                     {"Post", "事務局次長"},
                                     {"Pos", "2270041"},
                                     {"Tdfkn", "神奈川県"},
                                     {"Adrs1", "横浜市青葉区上谷本町"},
                                     {"Adrs2", "七丁目二十五番二十五号"},
                                     {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}));
    m_list.Rows.push_back(MemoryRow({{"RecNo", 46},
                                     {"PrivCorp", true},
                                     {"NameKanji", "勅使河原 花子"},
                                     {"Honor", "様"},
                                     {"JointPrint", true},
                                     {"Pos", "2520823"},
                                     {"Tdfkn", "神奈川県"},
                                     {"Adrs1", "藤沢市大字菖蒲沢字南割３２２番地"},
                                     {"Adrs2", "設計タワー１８階"},
                                     {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"}}));
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 45},
                                                {"PrivCorp", true},
                                                {"NameKanji", "髙木 一郎"},
                                                {"Pos", "2580201"},
                                                {"Tdfkn", "神奈川県"},
                                                {"Adrs1", "足柄上郡山北町中川"},
                                                {"Adrs2", "２丁目９番２９号　サイクリングタワー"},
                                                {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}),
                                     {"太郎", "鈴木 桜", "桜"}));
    struct Case
    {
        qint32 record;
        const char* sheet;
        int size;
        double addressee, lines;
    };
    for (const Case& c :
         {Case{40, "12面", -1, 5.0, 2.75}, Case{40, "10面", -1, 6.25, 2.96}, Case{41, "12面", 0, 7.6, 3.0},
          Case{42, "21面", -1, 7.1, 3.68}, Case{42, "21面", 0, 5.75, 3.68}, Case{45, "21面", -1, 4.65, 3.0},
          Case{46, "12面", 0, 7.65, 3.38}, Case{46, "12面", 1, 7.65, 3.33}}) {
        SCOPED_TRACE(testing::Message() << "record " << c.record << " " << c.sheet << " size " << c.size);
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, 1, false);
        ASSERT_TRUE(document);
        if (c.size >= 0)
            ASSERT_TRUE(ShowPaperBarcode(*document, c.size));
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record));
        TMetaRect* addressee = RecipientAddressee(*document);
        EXPECT_GE(EmRangeMm(*addressee).second, c.addressee);
        EXPECT_GE(LeastOtherLineMm(*document, addressee), c.lines);
        client->RestoreMerge();
    }
}

// Care-of words that fill a field of their own, a character longer than the line before them: the address
// below its floor wraps the line before them where that reads as large, and the care-of words stay on the
// one line that holds them at the size the face takes (on two lines before, 50.21 mm where the frame's lines
// run 52.24 mm). By record, sheet, direction, set and barcode size (-1 without).
TEST_F(LabelArrangement, CareOfWordsWrapOnlyWhereOneLineCannotHoldThem)
{
    struct Record
    {
        qint32 number;
        const char *adrs1, *adrs2, *careOf;
    };
    const Record records[] = {{50, "富山市大字田尻西", "字南割八百八十四番地　研究所タワー二十八階",
                               "社会福祉法人精機総合東都ソリューションズ気付"},
                              {51, "横浜市青葉区さつきが丘", "二丁目二十九番十八号　中央会館二十四階",
                               "株式会社東都中央精機総合ソリューションズ気付"}};
    for (const Record& r : records)
        m_list.Rows.push_back(MemoryRow({{"RecNo", r.number},
                                         {"PrivCorp", true},
                                         {"NameKanji", "東 美咲"},
                                         {"Honor", "先生"},
                                         {"JointPrint", true},
                                         {"Pos", "9302224"},
                                         {"Tdfkn", "富山県"},
                                         {"Adrs1", r.adrs1},
                                         {"Adrs2", r.adrs2},
                                         {"Adrs3", r.careOf}}));
    struct Case
    {
        const Record& record;
        const char* sheet;
        int direction;
        bool manual;
        int size;
    };
    for (const Case& c : {Case{records[0], "24面", 1, false, -1}, Case{records[1], "24面", 1, false, -1}}) {
        SCOPED_TRACE(testing::Message() << "record " << c.record.number << " " << c.sheet << " direction "
                                        << c.direction << (c.manual ? " manual" : "") << " size " << c.size);
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, c.direction, c.manual);
        ASSERT_TRUE(document);
        if (c.size >= 0)
            ASSERT_TRUE(ShowPaperBarcode(*document, c.size));
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record.number));
        bool vertical = false;
        const std::vector<CareOfPlace::Piece> pieces = CareOfPlace::AddressPieces(*document, vertical);
        EXPECT_EQ(CareOfPlace::Check(pieces, vertical, QString::fromUtf8(c.record.careOf)), "");
        ExpectLegible(*document);
    }
}

// The automatic set without the barcode. A postal code whose boxes read below the address holds the label's
// least where the address comes down to it: the trade of the least for the addressee weighs the address's
// loss, and the address keeps the size the sharing gives it. A care-of share and the fields' share that read
// alike (the least times the addressee's em within a rounding) leave the addressee the larger where it reads
// larger by more than a step. By record, sheet and direction: the addressee's em at least, the least of the
// other lines at least.
TEST_F(LabelArrangement, TheLabelsLeastIsItsLinesAndAShareReadingAlikeLeavesTheAddresseeLarger)
{
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 43},
                                                {"PrivCorp", true},
                                                {"NameKanji", "鈴木 由美"},
                                                {"Pos", "2270054"},
                                                {"Tdfkn", "神奈川県"},
                                                {"Adrs1", "横浜市青葉区しらとり台"},
                                                {"Adrs2", "七丁目十一番三号"}}),
                                     {WideToHexText(QStringLiteral("𠮷田 葵")), "髙橋 湊", "山﨑 桜"}));
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(
        WithJoints(MemoryRow({{"RecNo", 44}, {"PrivCorp", true}, {"NameKanji", "伊藤 葵"}}),
                   {"健", "左衛門之丞", "翔太", "美咲"})));
    struct Case
    {
        qint32 record;
        const char* sheet;
        int direction;
        double addressee, lines;
    };
    for (const Case& c :
         {Case{43, "21面", 0, 5.2, 3.97}, Case{43, "10面", 0, 6.3, 4.99}, Case{44, "10面", 1, 4.02, 2.49}}) {
        SCOPED_TRACE(testing::Message()
                     << "record " << c.record << " " << c.sheet << " direction " << c.direction);
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, c.direction, false);
        ASSERT_TRUE(document);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record));
        TMetaRect* addressee = RecipientAddressee(*document);
        EXPECT_GE(EmRangeMm(*addressee).second, c.addressee);
        EXPECT_GE(LeastOtherLineMm(*document, addressee), c.lines);
        client->RestoreMerge();
    }
}

// Without the barcode, addresses whose care-of words (様方, 気付) stand in a field of their own or none: the
// sharing weighs the fields as they hold them, and the trade of the least for the addressee takes none below
// the least it gives (9b86e39's), the addressee then taking the room the steps leave. A household of four
// beside a care-of field, a firm addressed on its department beside a building and a care-of field, a firm's
// person with a long company name, a firm's person whose title takes a line of its own, a household of four
// on one short address line. A household of four beside the address at its fields' limits (care-of words
// after a firm's departments in one field): the sharing's least, a step and a part below the least the steps
// raise, is itself tried (2.54 / names 4.74 where the steps' 2.62 left them 4.06). A household of four beside
// three address lines designed a hair below the floor (24面 縦置き): the floor tried past the steps read the
// lines a printer's pixel below the sharing's least (2.16 mm against 2.20) and the postal code below them
// (2.12), for the names' 3.98; the trade keeps the lines' 2.20 and the postal code at them. By record, sheet,
// direction and set: the least of the other lines (and the postal code's) at least, the addressee's em at
// least.
TEST_F(LabelArrangement, TheTradeKeepsTheLeastTheFieldsShareGives)
{
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 45},
                                                {"PrivCorp", true},
                                                {"NameKanji", "小林 蒼"},
                                                {"Pos", "2510035"},
                                                {"Tdfkn", "神奈川県"},
                                                {"Adrs1", "藤沢市片瀬海岸九丁目二十五番三号"},
                                                {"Adrs2", "設計会館五階"},
                                                {"Adrs3", "吉川　美智子様方"}}),
                                     {WideToHexText(QStringLiteral("𠮷田 葵")), "髙橋 湊", "山﨑 桜"}));
    m_list.Rows.push_back(MemoryRow({{"RecNo", 46},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "医療法人社団電機ひまわりみちのく電機設計印刷"},
                                     {"Dptmnt", "営業部"},
                                     {"Pos", "9302224"},
                                     {"Tdfkn", "富山県"},
                                     {"Adrs1", "富山市大字田尻西"},
                                     {"Adrs2", "字中島二百二十七番地　商事グランメゾン三階"},
                                     {"Adrs3", "社会福祉法人気付"}}));
    m_list.Rows.push_back(MemoryRow(
        {{"RecNo", 47},
         {"PrivCorp", false},
         {"CorpKanji", "伝統工芸アドバンストアドバンスト物産ならびに泉州しまなみしまなみ食品社会福祉法人"},
         {"Dptmnt", "企画室"},
         {"Post", "理事長"},
         {"NameKanji", "林 聡"},
         {"Pos", "9393513"},
         {"Tdfkn", "富山県"},
         {"Adrs1", "富山市水橋大正町９丁目４番１１号"},
         {"Adrs2", "精機ビジネスプラザ１６階"}}));
    m_list.Rows.push_back(MemoryRow({{"RecNo", 48},
                                     {"PrivCorp", false},
                                     {"CorpKanji", "泉州振興有限会社"},
                                     {"Dptmnt", "寺務所"},
                                     {"Post", "事務局次長"},
                                     {"NameKanji", "小林 陽翔"},
                                     {"Pos", "9392244"},
                                     {"Tdfkn", "富山県"},
                                     {"Adrs1", "富山市大字西塩野"},
                                     {"Adrs2", "字南割二千六百八十三番地"}}));
    m_list.Rows.push_back(WithJoints(MemoryRow({{"RecNo", 49},
                                                {"PrivCorp", true},
                                                {"NameKanji", "山﨑 直子"},
                                                {"Honor", "様"},
                                                {"Pos", "2510035"},
                                                {"Tdfkn", "神奈川県"},
                                                {"Adrs1", "藤沢市片瀬海岸９丁目１番２６号"}}),
                                     {"一郎", "小林 葵", "山本 大輔"}));
    m_list.Rows.push_back(AtFieldLimitsWithCareOf(
        WithJoints(MemoryRow({{"RecNo", 50}, {"PrivCorp", true}, {"NameKanji", "森 葵"}}), {"誠", "直子", "山﨑 結衣"})));
    m_list.Rows.push_back(
        WithJoints(MemoryRow({{"RecNo", 51},
                              {"PrivCorp", true},
                              {"NameKanji", WideToHexText(QStringLiteral("𠮷田 左衛門之丞"))},
                              {"Pos", "9000028"},
                              {"Tdfkn", "沖縄県"},
                              {"Adrs1", "那覇市垣花町"},
                              {"Adrs2", "二丁目二十七番三十六号　サイクリングコーポ　７０１号室"},
                              {"Adrs3", "サイクリングしまなみ独立行政法人気付"}}),
                   {"慎之介", "花子", "健"}));
    struct Case
    {
        qint32 record;
        const char* sheet;
        int direction;
        bool manual;
        double lines, addressee;
        // Whether the postal code reads at the lines' least too.
        bool postal = false;
    };
    for (const Case& c :
         {Case{45, "12面", 1, true, 3.30, 4.9}, Case{46, "10面", 1, true, 3.13, 8.3},
          Case{47, "12面", 0, true, 3.17, 6.2}, Case{47, "10面", 1, true, 3.51, 9.2},
          Case{48, "21面", 0, true, 4.06, 6.6}, Case{49, "12面", 0, false, 4.19, 5.9},
          Case{50, "10面", 1, true, 2.53, 4.7}, Case{51, "24面", 0, true, 2.20, 3.75, true}}) {
        SCOPED_TRACE(testing::Message() << "record " << c.record << " " << c.sheet << " direction "
                                        << c.direction << (c.manual ? " manual" : " automatic"));
        std::unique_ptr<TLayoutDocument> document = Label(c.sheet, c.direction, c.manual);
        ASSERT_TRUE(document);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
        ASSERT_TRUE(client->MergeRecord(c.record));
        TMetaRect* addressee = RecipientAddressee(*document);
        EXPECT_GE(LeastOtherLineMm(*document, addressee), c.lines - 0.01);
        EXPECT_GE(EmRangeMm(*addressee).second, c.addressee);
        for (TMetaRect* text : TextFrames(*document))
            if (c.postal && dynamic_cast<TPosRect*>(text) && SmallestEmMm(*text) >= 0)
                EXPECT_GE(SmallestEmMm(*text), c.lines - 0.01) << "the postal code";
        client->RestoreMerge();
    }
}

// The manual set without the barcode: a household of five whose care-of words, counted as a line of their
// own, leave the name below its floor however the rounds share the label, while the fields as they hold them
// share it with every line at its floor. The fields' share is kept, and the trade then gives the name its
// room.
TEST_F(LabelArrangement, ACareOfShareBelowTheFloorGivesWayToTheFieldsShare)
{
    m_list.Rows.push_back(
        WithJoints(MemoryRow({{"RecNo", 52},
                              {"PrivCorp", true},
                              {"NameKanji", "岡 美智子"},
                              {"Pos", "2270041"},
                              {"Tdfkn", "神奈川県"},
                              {"Adrs1", "横浜市青葉区上谷本町"},
                              {"Adrs2", "７丁目２５番７号　駿河湾ビジネスプラザ　１２０３号室"},
                              {"Adrs3", "ノースポートビル二十三階　受付センター気付　営業部"}}),
                   {"山本 恵理香", "東 翔太", "中村 桜", "美智子"}));
    std::unique_ptr<TLayoutDocument> document = Label("24面", 1, true);
    ASSERT_TRUE(document);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    ASSERT_TRUE(client->MergeRecord(52));
    TMetaRect* addressee = RecipientAddressee(*document);
    const double name = EmRangeMm(*addressee).first, lines = LeastOtherLineMm(*document, addressee);
    EXPECT_GE(name, 2.0);
    EXPECT_GE(lines, 2.0);
    EXPECT_GE(name, lines * 1.1 * 0.999) << "the name leads";
    client->RestoreMerge();
}

// 12面 横置き automatic without the barcode: a household of three beside a care-of in its third field. The
// trade probes the floor for the addressee, and the lines then read below the larger sizes' faces; the face
// is arranged again without the trade (names 5.88 mm, lines 2.29 mm), not as the larger sizes' own room
// re-divided with the addressee smaller (3.89 mm).
TEST_F(LabelArrangement, AFaceReadingSmallerThanALargerSizesForItsTradeDropsTheTrade)
{
    m_list.Rows.push_back(
        WithJoints(MemoryRow({{"RecNo", 53},
                              {"PrivCorp", true},
                              {"NameKanji", "渡辺 湊"},
                              {"Honor", "先生"},
                              {"Pos", "2270041"},
                              {"Tdfkn", "神奈川県"},
                              {"Adrs1", "横浜市青葉区上谷本町"},
                              {"Adrs2", "七丁目四番十三号　建設サンシャインマンション　３０１号室"},
                              {"Adrs3", "小鳥遊　千代之丞五郎太様方"}}),
                   {"山﨑 大輔", "慎之介"}));
    std::unique_ptr<TLayoutDocument> document = Label("12面", 1, false);
    ASSERT_TRUE(document);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    ASSERT_TRUE(client->MergeRecord(53));
    TMetaRect* addressee = RecipientAddressee(*document);
    EXPECT_GE(EmRangeMm(*addressee).second, 5.5);
    EXPECT_GE(LeastOtherLineMm(*document, addressee), 2.28);
    ExpectLegible(*document, 2.0);
    client->RestoreMerge();
}

std::optional<LabelArrangement::MergedLabel> LabelArrangement::mergeGenerated(quint32 seed, qint32 record,
                                                                              const char* sheet,
                                                                              int direction, bool manual,
                                                                              int barcode, int records)
{
    const BookGenerator::Book book = BookGenerator::Generate(seed, records, 5);
    m_list.Rows.clear();
    for (const BookGenerator::Recipient& r : book.recipients)
        m_list.Rows.push_back(r.row);
    std::unique_ptr<TLayoutDocument> document = Label(sheet, direction, manual);
    if (!document)
        return std::nullopt;
    if (barcode >= 0 && !ShowPaperBarcode(*document, barcode)) {
        ADD_FAILURE() << "no barcode of size index " << barcode;
        return std::nullopt;
    }
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*document);
    if (!client->MergeRecord(record)) {
        ADD_FAILURE() << "record " << record << " does not merge";
        return std::nullopt;
    }
    TMetaRect* addressee = RecipientAddressee(*document);
    MergedLabel face;
    for (TMetaRect* text : TextFrames(*document))
        if (text != addressee && !dynamic_cast<TPosRect*>(text))
            face.Beside = std::max(face.Beside, EmRangeMm(*text).second);
    face.Lines = LeastOtherLineMm(*document, addressee);
    face.Addressee = EmRangeMm(*addressee).second;
    face.Least = std::min(face.Lines, EmRangeMm(*addressee).first);
    client->RestoreMerge();
    return face;
}

// A generated book's firm addressed without a person on 12面 and 10面 横置き (manual set), record 8: the
// fields' share sets its line exactly 1.1 times the address's largest (2.328 mm against 2.117), a lead the
// arithmetic reads a rounding short. The lines keep their share rather than a step down (2.07 mm), the
// addressee leading them.
TEST_F(LabelArrangement, AnAddresseeLeadingByExactlyItsLeadKeepsTheLinesBesideIt)
{
    struct Case
    {
        quint32 seed;
        qint32 record;
        const char* sheet;
        int direction;
        bool manual;
    };
    for (const Case& c : {Case{371826201, 8, "12面", 1, true}, Case{371826201, 8, "10面", 1, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << c.seed << " record " << c.record << " " << c.sheet << " direction "
                     << c.direction << (c.manual ? " manual" : " automatic"));
        const std::optional<MergedLabel> face =
            mergeGenerated(c.seed, c.record, c.sheet, c.direction, c.manual);
        ASSERT_TRUE(face);
        EXPECT_GE(face->Lines, 2.11);
        EXPECT_GE(face->Addressee * 1.001, face->Beside * 1.1) << "the addressee leads";
    }
}

// Generated books' labels (横置き). 12面 manual without the barcode, record 8 (a firm's line with 御中): the
// addressee gives up its room beside the postal code's boxes for the label's length, and the lines take it at
// its lead (2.37 mm against 2.16). 21面 automatic without the barcode, record 6 of another book (a firm's
// line with 御中): its lines so taken read as large as the 8-point face's, whose addressee reads larger (3.43
// mm against 2.71); the face keeps that one.
TEST_F(LabelArrangement, TheLinesTakeTheRoomTheAddresseeGivesUpBesideThePostalCode)
{
    struct Case
    {
        quint32 seed;
        qint32 record;
        const char* sheet;
        bool manual;
        double lines, addressee;
    };
    for (const Case& c :
         {Case{1006598091, 8, "12面", true, 2.37, 2.62}, Case{2718281828, 6, "21面", false, 2.37, 3.4}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " record " << c.record << " " << c.sheet
                                        << (c.manual ? " manual" : " automatic"));
        expectReads(mergeGenerated(c.seed, c.record, c.sheet, 1, c.manual), c.lines, c.addressee);
    }
}

// 21面 横置き automatic with the 8-point barcode, a generated book's record 6 (a name with four joint names
// beside an address whose third field ends in a care-of and a department): the share from the fields as they
// hold them reads the lines a step larger (2.24 mm against 2.16) and the least times the addressee's em no
// smaller, within a rounding of the care-of share's; the face takes it.
TEST_F(LabelArrangement, ALeastAStepLargerWithinARoundingTakesTheFieldsShare)
{
    expectReads(mergeGenerated(62498420, 6, "21面", 1, false, 0), 2.22, 0);
}

// 12面 横置き automatic with the barcode, record 5 of a generated book (課長 beside a firm's line, an address
// ending in a care-of 気付): kept beside the addressee as designed (8.26 mm beside the quiet zone), the
// address would come down from the search's 3.09 mm to 2.37. The least is held at the trade's steps below the
// search's instead, the addressee taking the room left: 2.88 mm, the addressee 7.15 at 8 points, 6.98 at 9
// and 10.
TEST_F(LabelArrangement, AnAmpleLeastGivesNoMoreThanTheTradesStepsForTheAddresseeAsDesigned)
{
    for (const int barcode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "barcode size index " << barcode);
        expectReads(mergeGenerated(419769242, 5, "12面", 1, false, barcode), 2.87, 6.9);
    }
}

// 12面 横置き automatic without the barcode, record 4 of a generated book (事務局次長 of a long company line,
// the address ending 山本建設株式会社気付): the search reads the lines 4.11 mm, the addressee as designed
// would leave them 2.92, below the postal code's boxes (3.22). Traded down its four steps the lines read 3.81
// and the addressee 6.77; the boxes still read the face's least there, so the trade goes on down towards
// them.
TEST_F(LabelArrangement, TheTradeGoesOnWhereThePostalCodeStillReadsTheLeast)
{
    expectReads(mergeGenerated(240552932, 4, "12面", 1, false), 3.3, 7.3);
}

// 24面 横置き automatic without the barcode, record 4 of a generated book (joint names beside an address
// ending 受付センター気付): the care-of share reads the lines 3.05 mm, ample, and the trade stops there, the
// addressee 3.94. The postal code's boxes across the label (2.67 mm) read the face's least either way: the
// trade goes on below ample, within its steps and above the boxes, for the addressee's 4.06.
TEST_F(LabelArrangement, TheTradeGoesOnPastAnAmpleLeastWhereThePostalCodeReadsTheLeast)
{
    expectReads(mergeGenerated(1502207503, 4, "24面", 1, false), 2.9, 4.05);
}

// 10面 横置き manual with the barcode, the same record: the lines share the label at 3.43 mm, the firm's line
// 3.60, the addressee 6.48, the postal code's boxes (3.22 mm) the least text on the label. With the barcode
// the label trades no least for the addressee, but where the boxes read below the least the trade may take
// the label's least stays theirs: the trade runs, the addressee 9.23 mm, the lines above the boxes.
TEST_F(LabelArrangement, WithTheBarcodeTheTradeRunsWhereThePostalCodeReadsTheLeastThroughout)
{
    for (const int barcode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "barcode size index " << barcode);
        expectReads(mergeGenerated(419769242, 5, "10面", 1, true, barcode), 3.25, 7.45);
    }
}

// 10面 横置き manual with the barcode, record 3 of a generated book (事務局次長 of a school's long company
// line, the address at its fields' limits ending 総合受付窓口気付): the address lines read 2.54 mm below the
// postal code's boxes with room to spare. Given up to the addressee at once, that room sets the company line
// across beside the boxes, at a shorter length (2.46 mm), and the addressee kept 4.78 mm (4.57 at 9 and 10
// points). It takes the most of it at which the company line stays clear of them.
TEST_F(LabelArrangement, TheAddresseesRoomLeavesTheLinesBeforeItClearOfThePostalCode)
{
    struct Case
    {
        int barcode;
        double addressee;
    };
    for (const Case& c : {Case{0, 5.45}, Case{1, 5.25}, Case{2, 5.25}}) {
        SCOPED_TRACE(testing::Message() << "barcode size index " << c.barcode);
        expectReads(mergeGenerated(288116378, 3, "10面", 1, true, c.barcode), 2.53, c.addressee);
    }
}

// A generated book's firm (21面 横置き, automatic, record 2: a long company line and a department with 御中
// in the name's frame, the address at its fields' limits ending 山本建設株式会社気付). Its design reads the
// address at 2.16 mm, the company 2.41, the addressee 3.47; the label re-divided for its care-of words reads
// the company a step smaller but no smaller than that least: without the barcode the least 2.37, the address
// 3.05, the addressee 4.15; with the 8-point barcode the least as designed (the company 2.16) with the
// address 3.30 and the addressee 3.73. Each keeps the re-divided face.
TEST_F(LabelArrangement, ALeastReadingAsDesignedKeepsTheShareReadingTheRestLarger)
{
    struct Case
    {
        int barcode;
        double least, lines, addressee;
    };
    for (const Case& c : {Case{-1, 2.35, 3.0, 4.1}, Case{0, 2.15, 3.25, 3.7}}) {
        SCOPED_TRACE(testing::Message() << "barcode size " << c.barcode);
        const std::optional<MergedLabel> face = mergeGenerated(507719051, 2, "21面", 1, false, c.barcode);
        ASSERT_TRUE(face);
        EXPECT_GE(face->Least, c.least);
        EXPECT_GE(face->Lines, c.lines);
        EXPECT_GE(face->Addressee, c.addressee);
        EXPECT_GE(face->Addressee * 1.001, face->Beside * 1.1) << "the addressee leads";
    }
}

// 21面 縦置き automatic without the barcode, record 1 of a generated book (a firm's line with 御中 beside an
// address on three lines ending 山本建設株式会社気付): shared by the extents the steps find, the 御中 line
// (as large at a tenth of its room) no longer leads, and the lines stayed at 2.46 mm. The other blocks keep
// the extents found or those they stand at, the addressee's lines taking the room left: the lines read 2.54.
TEST_F(LabelArrangement, AStepsLinesKeepTheirExtentsTheAddresseeTakingTheRest)
{
    expectReads(mergeGenerated(2075035254, 1, "21面", 0, false), 2.5, 2.8);
}

// The same record with the 8-point barcode: its postal code's boxes read 2.62 mm, the address on three lines
// 2.24 (the label's least), 御中 2.84. With the barcode the steps run only where the addressee's lines read
// the least, and the rounds keep their first share that scores best, though a later one that scored as well
// read the address 2.33. The address takes the extent it had there from the room 御中 does not use: 2.37, the
// boxes and 御中 as they were.
TEST_F(LabelArrangement, WithTheBarcodeTheLinesReadingTheLeastTakeTheRoomARoundsShareGaveThem)
{
    expectReads(mergeGenerated(2075035254, 1, "21面", 0, false, 0), 2.33, 2.83);
}

// 10面 横置き manual without the barcode, record 11 of a 50-record book (上席執行役員 of a long company line,
// the address on two lines): the steps lift the address to 2.62 mm below the company line's 2.67, and the
// addressee then gives up its room beside the postal code's boxes. Shared as the blocks stand, that room
// reads the company line smaller (2.62 mm at its larger extent); the address, which reads the least, takes it
// alone: 3.26 mm, the company line and the addressee as they read.
TEST_F(LabelArrangement, TheRoomTheAddresseeGivesUpGoesToTheLinesReadingTheLeast)
{
    const std::optional<MergedLabel> face = mergeGenerated(20261215, 11, "10面", 1, true, -1, 50);
    ASSERT_TRUE(face);
    expectReads(face, 2.65, 3.7);
    EXPECT_GE(face->Beside, 3.2);
}

// 10面 横置き automatic with the 8-point barcode, record 17 of a 50-record book: its own face reads the least
// (a line of the addressee's, 2.54 mm) as the 9-point face does and the address smaller (2.96 mm
// against 3.01), nothing larger. A tie of the least with something smaller reads smaller: the face takes the
// 9-point one's.
TEST_F(LabelArrangement, AFaceTyingALargerSizesLeastAndReadingLessElsewhereTakesThatSizesFace)
{
    expectReads(mergeGenerated(20261215, 17, "10面", 1, false, 0, 50), 3.0, 3.6);
}

// 12面 横置き manual with the barcode, record 10 of a generated book (a department, two company lines and an
// address ending in a care-of 気付). The care-of share reads the lines 2.03 mm at 8 points (a company line)
// and 2.12 at 9, the addressee 8.85 and 7.66. The share from the fields as they hold them reads every line
// 2.16 at 8 points, and at 9 the address 2.16 with a company line 2.03, which takes the extent it has in the
// care-of share. Only the addressee then reads smaller (7.45 and 7.20 mm, three times the lines beside it):
// both sizes take it.
TEST_F(LabelArrangement, TheFieldsShareReadingTheLeastLargerTakesTheAddresseesRoomPastItsLead)
{
    struct Case
    {
        int barcode;
        double addressee;
    };
    for (const Case& c : {Case{0, 7.4}, Case{1, 7.15}}) {
        SCOPED_TRACE(testing::Message() << "barcode size index " << c.barcode);
        expectReads(mergeGenerated(329093118, 10, "12面", 1, true, c.barcode), 2.15, c.addressee);
    }
}

} // namespace
