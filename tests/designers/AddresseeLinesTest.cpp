// Lines of the address face every book keeps: the reply face ends the sender's addressee line with 行 in both
// sets and writings, a care-of line (様方) prints on a line of its own on every paper, and a long firm's
// addressee line leads its address.
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"
#include "platform/Cp932.h"
#include "support/BookGenerator.h"
#include "support/FacePrintFixture.h"
#include "support/FrameRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

namespace addressee_lines {

// A temple addressed by its office, with no person's name.
TMemoryRow TempleSender()
{
    return MemoryRow({{"RecNo", 1},
                      {"Name", ""},
                      {"SelectInfo", 2},
                      {"Corp", "宗教法人　白鷺山　慈眼院"},
                      {"Dptmnt", "寺務所"},
                      {"Pos", "6050862"},
                      {"Tdfkn", "京都府"},
                      {"Adrs1", "京都市東山区清水一丁目２９４番地"}});
}

TMemoryRow PersonSender()
{
    return MemoryRow({{"RecNo", 2},
                      {"Name", WideToHexText(QStringLiteral("高橋 美咲"))},
                      {"SelectInfo", 1},
                      {"NamePrint", true},
                      {"Pos", "9800811"},
                      {"Tdfkn", "宮城県"},
                      {"Adrs1", "仙台市青葉区一番町四丁目７番１７号"}});
}

class AddresseeLines : public FacePrintTest
{
};

// The shown text frames of the face with the lines they draw.
std::vector<std::pair<TMetaRect*, QStringList>> DrawnLines(TLayoutDocument& d)
{
    std::vector<std::pair<TMetaRect*, QStringList>> out;
    for (TDrawRect* frame : d.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (text && frame->Visible() && !frame->GetDesignRect().IsEmpty()) {
            text->UpdateImage(false);
            out.emplace_back(text, readingLines(*text));
        }
    }
    return out;
}

// On the reply face the sender is the addressee: its name, or where it has none its last company line, ends
// with 行 on one line, and that line is the one the face leads with.
TEST_F(AddresseeLines, TheReplyFaceEndsTheSendersAddresseeLineWithGyou)
{
    struct Sender
    {
        TMemoryRow row;
        QString addressee;
    };
    const Sender senders[] = {{TempleSender(), QStringLiteral("寺務所行")},
                              {PersonSender(), QStringLiteral("高橋美咲行")}};
    for (const Sender& sender : senders) {
        for (const int direction : {0, 1}) {
            for (const bool manual : {false, true}) {
                SCOPED_TRACE(sender.addressee.toStdString() + (direction == 0 ? " vertical" : " horizontal") +
                             (manual ? " manual" : " automatic"));
                m_senders.Rows = {sender.row};
                m_senders.Default = sender.row.RecNo();
                const std::unique_ptr<TLayoutDocument> d = NewFace("往復はがき (返信面)", direction, manual);
                ASSERT_TRUE(d);
                const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
                client->ArrangeShown();
                TMetaRect* holder = nullptr;
                QStringList withHonorific;
                double address = 0;
                for (const auto& [frame, drawn] : DrawnLines(*d)) {
                    for (const QString& line : drawn)
                        if (line.contains(u'行')) {
                            holder = frame;
                            withHonorific << line;
                        }
                    if (frame->GetKind() == KindRecipientAddress)
                        address = std::max(address, EmRangeMm(*frame).second);
                }
                EXPECT_EQ(withHonorific.join(u'/').toStdString(), sender.addressee.toStdString());
                EXPECT_EQ(holder, RecipientAddressee(*d));
                if (holder)
                    EXPECT_GE(EmRangeMm(*holder).second, address * 1.1 - 0.005)
                        << "beside the address at " << address;
                client->EndArrangement();
            }
        }
    }
}

// A recipient staying with another household, the care-of line stored after the street address or after a
// house number of its own.
std::vector<TMemoryRow> CareOfRecipients()
{
    return {
        MemoryRow({{"RecNo", 1},
                   {"PrivCorp", true},
                   {"NameKanji", "山本 恵"},
                   {"JointPrint", true},
                   {"Pos", "1550031"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "世田谷区北沢三丁目４番１５号"},
                   {"Adrs2", "佐々木　正人様方"},
                   {"Sender", 2}}),
        MemoryRow({{"RecNo", 2},
                   {"PrivCorp", true},
                   {"NameKanji", "山本 恵"},
                   {"JointPrint", true},
                   {"Pos", "1550031"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "世田谷区北沢"},
                   {"Adrs2", "三丁目４番１５号"},
                   {"Adrs3", "佐々木　正人様方"},
                   {"Sender", 2}}),
        // A care-of that holds more than the care-of: a building, a firm, a host's name before it.
        MemoryRow({{"RecNo", 3},
                   {"PrivCorp", true},
                   {"NameKanji", "田中 一郎"},
                   {"JointPrint", true},
                   {"Pos", "1710051"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "豊島区長崎五丁目１番３４号"},
                   {"Adrs3",
                    "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部"
                    "気付"},
                   {"Sender", 2}}),
        MemoryRow({{"RecNo", 4},
                   {"PrivCorp", true},
                   {"NameKanji", "佐藤 花子"},
                   {"JointPrint", true},
                   {"Pos", "5300001"},
                   {"Tdfkn", "大阪府"},
                   {"Adrs1", "大阪市北区梅田三丁目１番１号"},
                   {"Adrs3", "第2郵便ハウス501 サウスウィングタワー北館15階 1501号室 総務部気付"},
                   {"Sender", 2}}),
        MemoryRow({{"RecNo", 5},
                   {"PrivCorp", true},
                   {"NameKanji", "鈴木 次郎"},
                   {"JointPrint", true},
                   {"Pos", "1500001"},
                   {"Tdfkn", "東京都"},
                   {"Adrs1", "渋谷区神宮前六丁目２５番１４号"},
                   {"Adrs3", "神宮前メディカルスクエア東棟十二階一二〇五号室 山本建設株式会社気付"},
                   {"Sender", 2}}),
        MemoryRow({{"RecNo", 6},
                   {"PrivCorp", true},
                   {"NameKanji", "伊藤 三郎"},
                   {"JointPrint", true},
                   {"Pos", "5300011"},
                   {"Tdfkn", "大阪府"},
                   {"Adrs1", "大阪市北区大深町四番二十号"},
                   {"Adrs3", "ノースゲートビルディング二十二階 株式会社なにわ企画 高橋 誠様方"},
                   {"Sender", 2}})};
}

// The care-of words of each of those records: from the last blank (a host's surname with them) to 様方/気付.
const std::map<qint32, QString> CareOfWords = {
    {1, QStringLiteral("佐々木正人様方")},
    {2, QStringLiteral("佐々木正人様方")},
    {3, QStringLiteral(
            "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付")},
    {4, QStringLiteral("総務部気付")},
    {5, QStringLiteral("山本建設株式会社気付")},
    {6, QStringLiteral("高橋誠様方")}};

// Every paper with a recipient, both sets: the recipient's care-of words begin a line and end one, every
// character of the address prints, and the address wraps rather than falling below 2 mm.
TEST_F(AddresseeLines, ACareOfLineKeepsALineOfItsOwnOnEveryPaper)
{
    m_list.Rows = CareOfRecipients();
    m_senders.Rows = {PersonSender()};
    m_senders.Default = 2;
    auto plain = [](QString text) { return text.normalized(QString::NormalizationForm_KC).remove(u' '); };
    int faces = 0;
    for (const TPaperFormat& format : m_formats.Formats) {
        if ((format.Kind != PaperPostcard && format.Kind != PaperEnvelope) || format.Count1 < 5)
            continue;
        const std::string paper = Cp932::toUnicode(format.Name).toStdString();
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(paper + " direction " + std::to_string(format.Direction) +
                         (manual ? " manual" : " automatic"));
            const std::unique_ptr<TLayoutDocument> d = NewFace(paper.c_str(), int(format.Direction), manual);
            ASSERT_TRUE(d);
            std::vector<TAddressRect*> address = {d->Simple().Address};
            if (manual)
                address.assign(d->Detailed().Address.begin(), d->Detailed().Address.end());
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& row : m_list.Rows) {
                SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                QStringList drawn;
                for (TAddressRect* frame : address)
                    if (frame->Visible()) {
                        frame->UpdateImage(false);
                        drawn << readingLines(*frame);
                    }
                EXPECT_TRUE(StandsOnLinesOfItsOwn(drawn, CareOfWords.at(row.RecNo())))
                    << drawn.join(u'/').toStdString();
                // An empty line's frame draws nothing (-1).
                for (TAddressRect* frame : address)
                    if (const double least = EmRangeMm(*frame).first; frame->Visible() && least >= 0)
                        EXPECT_GE(least, 2.0) << drawn.join(u'/').toStdString();
                QString address;
                for (const char* field : {"Tdfkn", "Adrs1", "Adrs2", "Adrs3"})
                    address += row.Fields.value(QString::fromLatin1(field)).toString();
                EXPECT_EQ(plain(drawn.join(QString())).toStdString(), plain(address).toStdString());
            }
            client->RestoreMerge();
            ++faces;
        }
    }
    EXPECT_EQ(faces, 32);
}

// Firms addressed 御中 whose names are long: without a department, with one blank near the start, and with a
// two-line name and a department.
std::vector<TMemoryRow> LongFirms()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", false},
                       {"CorpKanji", "一般社団法人　みちのく伝統工芸品振興ならびに後継者育成機構"},
                       {"Pos", "9800811"},
                       {"Tdfkn", "宮城県"},
                       {"Adrs1", "仙台市青葉区一番町四丁目７番１７号"},
                       {"Sender", 2}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"CorpKanji", "社会福祉法人　精機ソリューションズ食品みちのく泉州振興電機しまなみ"},
                       {"Pos", "2270041"},
                       {"Tdfkn", "神奈川県"},
                       {"Adrs1", "横浜市青葉区上谷本町２丁目１２番２４号"},
                       {"Adrs2", "研究所見本ビル"},
                       {"Sender", 2}}),
            MemoryRow({{"RecNo", 3},
                       {"PrivCorp", false},
                       {"CorpKanji", "特定非営利活動法人　しまなみ海道サイクリング観光推進協議会"},
                       {"Dptmnt", "事務局　広報企画課"},
                       {"Pos", "7948510"},
                       {"Tdfkn", "愛媛県"},
                       {"Adrs1", "今治市別宮町一丁目４番地１"},
                       {"Sender", 2}})};
}

// The addressee line's largest em, and the largest em of the recipient's address and company lines beside it.
std::pair<double, double> AddresseeAndBeside(TLayoutDocument& d)
{
    TMetaRect* addressee = RecipientAddressee(d);
    std::vector<TMetaRect*> beside;
    if (d.DetailedSet) {
        beside.assign(d.Detailed().Address.begin(), d.Detailed().Address.end());
        beside.insert(beside.end(), d.Detailed().Corp.begin(), d.Detailed().Corp.end());
    } else {
        beside = {d.Simple().Address};
    }
    double most = 0;
    for (TMetaRect* line : beside)
        if (line != addressee && line->Visible())
            most = std::max(most, EmRangeMm(*line).second);
    return {EmRangeMm(*addressee).second, most};
}

// The long firms on the papers where their lines ran longest, both sets, with and without the barcode: the
// addressee line reads at least 1.1 times the largest line beside it, the address stays at its floor, the
// sender reads below the addressee, and the company line of a firm addressed by its department reads no
// smaller than its address.
TEST_F(AddresseeLines, ALongFirmLeadsItsAddressOnEveryFace)
{
    m_list.Rows = LongFirms();
    m_senders.Rows = {PersonSender()};
    m_senders.Default = 2;
    struct Face
    {
        const char* paper;
        int direction;
        int barcodePoints; // -1: a label sheet
    };
    const Face faces[] = {{"郵便はがき", 1, 0},   {"郵便はがき", 1, 11}, {"郵便はがき", 0, 8},
                          {"A4 4面はがき", 1, 0}, {"長形3号", 1, 0},     {"長形4号", 1, 0},
                          {"長形4号", 1, 10},     {"長形4号", 0, 8},     {"洋形4号", 1, 0},
                          {"21面", 0, -1},        {"12面", 1, -1},       {"24面", 0, -1}};
    std::cout << "addressee/beside (lead) by record 1 2 3\n";
    for (const Face& face : faces) {
        for (const bool manual : {false, true}) {
            const std::string what =
                std::string(face.paper) + (face.direction == 0 ? " 縦" : " 横") +
                (manual ? " manual" : " automatic") +
                (face.barcodePoints > 0 ? " " + std::to_string(face.barcodePoints) + "pt" : std::string());
            SCOPED_TRACE(what);
            std::unique_ptr<TLayoutDocument> d;
            if (face.barcodePoints >= 0) {
                d = NewFace(face.paper, face.direction, manual, face.barcodePoints);
            } else {
                for (size_t p = 0; p < m_formats.Formats.size() && !d; ++p)
                    if (m_formats.Formats[p].Kind == PaperLabel &&
                        int(m_formats.Formats[p].Direction) == face.direction &&
                        Cp932::toUnicode(m_formats.Formats[p].Name).startsWith(QString::fromUtf8(face.paper)))
                        d = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
                if (d && manual)
                    d->UseManualLayout();
                if (d)
                    d->RefreshData();
            }
            ASSERT_TRUE(d);
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            std::string table = what + ":";
            for (const TMemoryRow& row : m_list.Rows) {
                SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                const auto [addressee, beside] = AddresseeAndBeside(*d);
                ASSERT_GT(addressee, 0);
                ASSERT_GT(beside, 0);
                table += " " + QString::number(addressee, 'f', 2).toStdString() + "/" +
                         QString::number(beside, 'f', 2).toStdString() + " (" +
                         QString::number(addressee / beside, 'f', 3).toStdString() + ")";
                EXPECT_GE(addressee, beside * 1.1 / 1.001)
                    << addressee << " mm beside " << beside << " mm: " << addressee / beside << "x";
                std::vector<TMetaRect*> address = {d->Simple().Address};
                if (manual)
                    address.assign(d->Detailed().Address.begin(), d->Detailed().Address.end());
                for (TMetaRect* line : address)
                    if (line->Visible() && SmallestEmMm(*line) >= 0)
                        EXPECT_GE(SmallestEmMm(*line), RecipientFloorMm - 0.005) << "the address";
                if (face.barcodePoints >= 0) {
                    TNameRect* sender = manual ? d->Detailed().SenderName : d->Simple().SenderName;
                    if (sender->Visible())
                        EXPECT_LT(EmRangeMm(*sender).second, addressee) << "the sender";
                }
                if (manual && row.RecNo() == 3 && RecipientAddressee(*d) == d->Detailed().Corp[1]) {
                    double addressMost = 0;
                    for (TMetaRect* line : address)
                        addressMost = std::max(addressMost, EmRangeMm(*line).second);
                    EXPECT_GE(EmRangeMm(*d->Detailed().Corp[0]).first,
                              std::min(addressMost, RecipientFloorMm))
                        << "the company line of the department";
                }
            }
            client->RestoreMerge();
            std::cout << table << "\n";
        }
    }
}

// Firms without a blank in their names, addressed 御中 beside an address with a building: the longest take
// three lines on the smallest labels, the second's words (学校法人 at its end) no help to an even break.
std::vector<TMemoryRow> UnbrokenFirms()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", false},
                       {"CorpKanji",
                        "有限会社ソラノひまわり振興工房食品工房機構設計光栄運輸泉州みちのく東都マリンみち"},
                       {"Pos", "1000000"},
                       {"Tdfkn", "東京都"},
                       {"Adrs1", "千代田区神田須田町"},
                       {"Adrs2", "１丁目８番２４号　白鷺会館２３階"},
                       {"Sender", 2}}),
            MemoryRow(
                {{"RecNo", 2},
                 {"PrivCorp", false},
                 {"CorpKanji", "精機ひまわり観光推進白鷺振興ソラノミドリしまなみミドリサイクリング学校法人"},
                 {"Pos", "1010052"},
                 {"Tdfkn", "東京都"},
                 {"Adrs1", "千代田区神田小川町"},
                 {"Adrs2", "９丁目１８番１号　振興サンシャインマンション"},
                 {"Sender", 2}}),
            MemoryRow({{"RecNo", 3},
                       {"PrivCorp", false},
                       {"CorpKanji", "株式会社みちのく精機ソリューションズ食品振興しまなみ"},
                       {"Pos", "9800811"},
                       {"Tdfkn", "宮城県"},
                       {"Adrs1", "仙台市青葉区一番町四丁目７番１７号"},
                       {"Sender", 2}})};
}

// The turned label sheets of the smallest labels, both sets: the firm's line leads its address by 1.1 with
// every character of the firm, and the address keeps its floor.
TEST_F(AddresseeLines, AFirmWithoutABlankLeadsOnTheSmallestLabels)
{
    m_list.Rows = UnbrokenFirms();
    m_senders.Rows = {PersonSender()};
    m_senders.Default = 2;
    for (const char* paper : {"21面", "24面"}) {
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(std::string(paper) + (manual ? " manual" : " automatic"));
            std::unique_ptr<TLayoutDocument> d;
            for (size_t p = 0; p < m_formats.Formats.size() && !d; ++p)
                if (m_formats.Formats[p].Kind == PaperLabel && m_formats.Formats[p].Direction == 1 &&
                    Cp932::toUnicode(m_formats.Formats[p].Name).startsWith(QString::fromUtf8(paper)))
                    d = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
            ASSERT_TRUE(d);
            if (manual)
                d->UseManualLayout();
            d->RefreshData();
            const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
            for (const TMemoryRow& row : m_list.Rows) {
                SCOPED_TRACE("record " + std::to_string(row.RecNo()));
                ASSERT_TRUE(client->MergeRecord(row.RecNo()));
                const auto [addressee, beside] = AddresseeAndBeside(*d);
                EXPECT_GE(addressee, beside * 1.1 / 1.001)
                    << addressee << " mm beside " << beside << " mm: " << addressee / beside << "x";
                TMetaRect* line = RecipientAddressee(*d);
                ASSERT_TRUE(line);
                line->UpdateImage(false);
                EXPECT_EQ(readingLines(*line).join(QString()).toStdString(),
                          (row.Fields.value(QStringLiteral("CorpKanji")).toString() + QStringLiteral("御中"))
                              .toStdString());
                std::vector<TMetaRect*> address = {d->Simple().Address};
                if (manual)
                    address.assign(d->Detailed().Address.begin(), d->Detailed().Address.end());
                for (TMetaRect* frame : address)
                    if (frame->Visible() && SmallestEmMm(*frame) >= 0)
                        EXPECT_GE(SmallestEmMm(*frame), RecipientFloorMm - 0.005) << "the address";
            }
            client->RestoreMerge();
        }
    }
}

// A temple's office sending with a long e-mail address and a mobile number, whose band the lying envelopes
// set apart from where it was designed.
TMemoryRow TempleMailSender()
{
    return MemoryRow({{"RecNo", 3},
                      {"Name", ""},
                      {"Title", "団体"},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "宗教法人　白鷺山　慈眼院"},
                      {"Dptmnt", "人事課"},
                      {"Pos", "2510025"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "藤沢市鵠沼石上９丁目８番３０号"},
                      {"Head1", "E-Mail"},
                      {"Addition1", "main.contact.desk.office1@long-company-name-of-the-sender.example.jp"},
                      {"AdditionPrint1", true},
                      {"Head2", "携帯"},
                      {"Addition2", "090-7346-9730"},
                      {"AdditionPrint2", true}});
}

// A family with joint names whose long e-mail address shares a contact frame with a fax number, the frames
// standing apart from the names' band.
TMemoryRow FamilyMailSender()
{
    return MemoryRow({{"RecNo", 4},
                      {"Title", "自宅"},
                      {"SelectInfo", 1},
                      {"NamePrint", true},
                      {"Name", WideToHexText(QStringLiteral("辻 彩"))},
                      {"Joint1", WideToHexText(QStringLiteral("辻 葵"))},
                      {"JointPrint1", true},
                      {"Joint2", WideToHexText(QStringLiteral("辻 蒼"))},
                      {"JointPrint2", true},
                      {"Pos", "2270041"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "横浜市青葉区上谷本町８丁目７番３５号"},
                      {"Adrs2", "アドバンストパークハイツ"},
                      {"Head1", "E-Mail"},
                      {"Addition1", "info@long-company-name-of-the-sender.example.co.jp"},
                      {"AdditionPrint1", true},
                      {"Head2", "TEL"},
                      {"Addition2", "059-278-7433"},
                      {"AdditionPrint2", true},
                      {"Head3", "FAX"},
                      {"Addition3", "06-1827-1198"},
                      {"AdditionPrint3", true},
                      {"Head4", "FAX"},
                      {"Addition4", "06-5542-5889"},
                      {"AdditionPrint4", true}});
}

// A person at a firm with a care-of line after a building and a firm, and a school addressed by its
// department whose company line runs over three lines.
std::vector<TMemoryRow> LyingRecipients()
{
    return {MemoryRow({{"RecNo", 1},
                       {"PrivCorp", false},
                       {"CorpKanji", "協議会合同会社"},
                       {"Post", "院長"},
                       {"NameKanji", "小鳥遊 誠"},
                       {"Pos", "9300021"},
                       {"Tdfkn", "富山県"},
                       {"Adrs1", "富山市今木町６丁目５番３５号"},
                       {"Adrs2", "協議会レジデンス１７階"},
                       {"Adrs3", "ノースゲートビルディング二十二階 株式会社なにわ企画 高橋 誠様方"},
                       {"Sender", 3}}),
            MemoryRow({{"RecNo", 2},
                       {"PrivCorp", false},
                       {"CorpKanji", "学校法人　東都中央ならびに駿河湾総合ソリューションズ後継者育成振興学園附属病院"
                                     "看護専門学校"},
                       {"Dptmnt", "看護学部　国際交流センター"},
                       {"Pos", "9300021"},
                       {"Tdfkn", "富山県"},
                       {"Adrs1", "富山市今木町七丁目九番三十三号"},
                       {"Sender", 3}}),
            MemoryRow({{"RecNo", 3},
                       {"PrivCorp", true},
                       {"NameKanji", "中村 蒼"},
                       {"Pos", "2520823"},
                       {"Tdfkn", "神奈川県"},
                       {"Adrs1", "藤沢市大字菖蒲沢字南割４０５番地"},
                       {"Sender", 4}}),
            MemoryRow({{"RecNo", 4},
                       {"PrivCorp", false},
                       {"CorpKanji", "学校法人　東都中央ならびに駿河湾総合ソリューションズ後継者育成振興学園附属病院"
                                     "看護専門学校"},
                       {"Dptmnt", "看護学部　国際交流センター"},
                       {"Post", "課長"},
                       {"NameKanji", "長谷川 直子"},
                       {"Pos", "2270041"},
                       {"Tdfkn", "神奈川県"},
                       {"Adrs1", "横浜市青葉区上谷本町"},
                       {"Adrs2", "九丁目十番二号"},
                       {"Adrs3", "印刷レジデンス"},
                       {"Sender", 3}})};
}

// The lying envelopes' manual set, measured from the print: the care-of line takes from the person's name
// only the room that lifts the address to its floor, and the name takes back the room the sender's band
// leaves free beside it; the school's company line, wrapping over three lines, reads at about the size of
// its one address line rather than leaving that line the band's room, except where lifting it so would take
// the room of its 御中 line, read first, which would then lose more than the company line gains (洋形4号:
// the company line keeps the size its share gives it, 0.7 of its address, the 御中 line a fifth larger); a
// long e-mail address breaks onto a further line in the free room after its contacts' rows and reads at the
// sender's floor; a person at the school reads its company lines and title larger, its name no smaller,
// where the name finds room below it.
TEST_F(AddresseeLines, TheLyingEnvelopesKeepTheAddresseeLargeBesideItsLines)
{
    m_list.Rows = LyingRecipients();
    m_senders.Rows = {TempleMailSender(), FamilyMailSender()};
    m_senders.Default = 3;
    struct Face
    {
        const char* paper;
        int barcodePoints;
        double name;         // the least em the person's name reads at, in mm
        double companyShare; // the least the school's company line reads at, as a share of its address
        double addressee;    // the least em the school's 御中 line reads at, in mm
        double schoolLines;  // the least the school's person's company lines read at, in mm
        double title;        // the largest, its title, in mm
        double schoolName;   // the least em its name reads at, in mm
    };
    const Face faces[] = {{"長形4号", 0, 12.0, 0.85, 4.4, 1.9, 4.0, 12.2},
                          {"長形4号", 8, 6.9, 0.85, 4.4, 0, 0, 0},
                          {"洋形4号", 0, 14.0, 0.7, 4.9, 2.2, 4.7, 15.5}};
    for (const Face& face : faces) {
        SCOPED_TRACE(std::string(face.paper) + " " + std::to_string(face.barcodePoints) + "pt");
        const std::unique_ptr<TLayoutDocument> d = NewFace(face.paper, 2, true, face.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(1));
        const double name = EmRangeMm(*d->Detailed().Name).first;
        double address = 0, company = -1;
        for (TAddressRect* line : d->Detailed().Address)
            if (line->Visible() && SmallestEmMm(*line) >= 0)
                EXPECT_GE(SmallestEmMm(*line), RecipientFloorMm - 0.005) << "the address";
        EXPECT_GE(name, face.name) << "the name";
        ASSERT_TRUE(client->MergeRecord(2));
        for (TAddressRect* line : d->Detailed().Address)
            if (line->Visible())
                address = std::max(address, EmRangeMm(*line).second);
        company = EmRangeMm(*d->Detailed().Corp[0]).first;
        EXPECT_GE(company, address * face.companyShare) << company << " mm beside " << address << " mm";
        const double schoolAddressee = SmallestEmMm(*RecipientAddressee(*d));
        EXPECT_GE(schoolAddressee, face.addressee) << "the school's 御中 line";
        // The school's person: its company lines below their floor and its title share their band with the
        // address, and take room from the name where the name takes it back from the free room below it (none
        // beside the 8 pt barcode's quiet zone).
        ASSERT_TRUE(client->MergeRecord(4));
        const double schoolName = EmRangeMm(*d->Detailed().Name).first;
        double schoolLines = -1, title = -1;
        for (TCorpRect* line : d->Detailed().Corp)
            if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0) {
                schoolLines = schoolLines < 0 ? em : std::min(schoolLines, em);
                title = std::max(title, em);
            }
        EXPECT_GE(schoolLines, face.schoolLines) << "the school's company lines";
        EXPECT_GE(title, face.title) << "the title";
        EXPECT_GE(schoolName, face.schoolName) << "the school's person";
        ASSERT_TRUE(client->MergeRecord(3));
        double contacts = -1;
        for (TAdditionRect* contact : d->Detailed().Contacts)
            if (const double em = contact->Visible() ? SmallestEmMm(*contact) : -1; em >= 0)
                contacts = contacts < 0 ? em : std::min(contacts, em);
        EXPECT_GE(contacts, SenderFloorMm - 0.005) << "the contacts";
        std::cout << face.paper << " " << face.barcodePoints << "pt: name " << name << " mm, company " << company
                  << " mm, address " << address << " mm, 御中 " << schoolAddressee << " mm, contacts " << contacts << " mm, the school's person "
                  << schoolName << " mm beside " << schoolLines << " to " << title << " mm\n";
        client->RestoreMerge();
    }
    // Generated records: firms with a care-of line after their building, which reads at its floor and leaves
    // the addressee short until it takes back its room once the sender's band is placed, hold their sender
    // below the addressee as it then reads, as large as the band lets it; a person at a school, whose title
    // stands in the row of company lines beside the name, reads its title larger where that row rather than
    // the name takes the free room between them beside the 8 pt barcode's quiet zone, its name no smaller.
    // A firm addressed by its department or its title alone keeps the room its line takes in the band where
    // giving it to the address lifts no least text (the firm's long name, held by its length, keeps the
    // least), nor the room the rounds would take from it to lift the address lines past its company line
    // while the least stays as it was; a sender whose long firm line its length holds back reads just below
    // the cap the recipient sets it, capped by its length rather than a whole pixel across. A school's long
    // name with 御中 alone, left out of the rounds, breaks at its blank into the empty frames of its row and
    // reads larger than wrapped over three lines in the room the rounds give it. A firm's person whose title
    // stands beside its wrapped company line: the rounds take the title's room to lift the address lines past
    // that line, and the title's row takes the free room between it and the name back, the lines no smaller.
    // A school or firm addressed by its department with 御中 keeps its line's room where the rounds would
    // take it to lift the company lines and the face's least would gain less than the 御中 line, read first,
    // would lose: the sender's least, the face's, stays as it is, or a company line below its floor gains a
    // tenth where the 御中 line would lose a sixth. A face without the barcode whose sender reads larger on
    // the 8 pt face takes that face, and its recipient takes back its own places, which that size's quiet
    // zone had cut short (a firm's person on 長形4号, whose sender's name line reached with its blank end
    // under the name; a person at a firm with a department and a title on 洋形4号).
    struct Generated
    {
        const char* paper;
        quint32 seed;
        int record, barcodePoints;
        double sender;    // the least em the sender reads at, in mm
        double addressee; // the least em of the addressee's name and title, in mm
    };
    const Generated generated[] = {
        {"長形4号", 223789365, 4, 0, 1.69, 2.8}, {"長形4号", 223789365, 7, 0, 1.69, 2.8},
        {"長形4号", 190850632, 5, 8, 1.5, 7.15},  {"洋形4号", 860391247, 7, 0, 0, 5.9},
        {"長形3号", 824038503, 4, 0, 0, 4.7},    {"長形3号", 301722720, 3, 0, 1.7, 2.1},
        {"長形4号", 3617648369, 7, 0, 0, 5.2},   {"長形3号", 329292324, 7, 0, 0, 3.95},
        {"長形3号", 451035160, 9, 0, 0, 6.45},  {"洋形4号", 1272700917, 2, 0, 0, 4.9},
        {"長形3号", 1597534682, 2, 0, 0, 6.5},   {"長形4号", 1597534682, 2, 0, 0, 5.6},
        {"洋形4号", 1597534682, 2, 0, 0, 6.5},   {"洋形4号", 1868980234, 3, 0, 0, 4.55},
        {"洋形4号", 2414989652, 8, 0, 0, 4.55},  {"長形4号", 3008918628, 1, 0, 1.69, 12.0},
        {"洋形4号", 2093715513, 3, 0, 1.9, 5.7}};
    for (const Generated& g : generated) {
        SCOPED_TRACE(std::string(g.paper) + " book " + std::to_string(g.seed) + " record " +
                     std::to_string(g.record) + " " + std::to_string(g.barcodePoints) + "pt");
        UseGeneratedRecord(g.seed, g.record);
        const std::unique_ptr<TLayoutDocument> d = NewFace(g.paper, 2, true, g.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(g.record));
        const TDetailedSet& s = d->Detailed();
        std::vector<TMetaRect*> frames{s.SenderName};
        frames.insert(frames.end(), s.SenderAddress.begin(), s.SenderAddress.end());
        frames.insert(frames.end(), s.SenderCorp.begin(), s.SenderCorp.end());
        frames.insert(frames.end(), s.Contacts.begin(), s.Contacts.end());
        double sender = -1, senderMost = -1;
        for (TMetaRect* frame : frames)
            if (const double em = frame->Visible() ? SmallestEmMm(*frame) : -1; em >= 0) {
                sender = sender < 0 ? em : std::min(sender, em);
                senderMost = std::max(senderMost, EmRangeMm(*frame).second);
            }
        TMetaRect* addressee = RecipientAddressee(*d);
        double least = SmallestEmMm(*addressee);
        if (const double title = s.Corp[2]->Visible() ? SmallestEmMm(*s.Corp[2]) : -1; title >= 0)
            least = std::min(least, title);
        EXPECT_GE(sender, g.sender - 0.005) << "the sender's least text";
        EXPECT_LT(senderMost, EmRangeMm(*addressee).second * 0.85) << "the sender below the addressee";
        EXPECT_GE(least, g.addressee) << "the addressee";
        std::cout << g.paper << " book " << g.seed << " record " << g.record << " " << g.barcodePoints
                  << "pt: sender " << sender << " to " << senderMost << " mm, the addressee " << least
                  << " to " << EmRangeMm(*addressee).second << " mm\n";
        client->RestoreMerge();
    }
}

// A school addressed by its title alone on a lying envelope, its long name wrapping beside the title, and a
// firm sending with a long e-mail address. The lines' rounds would lift the school's name a little by taking
// the address lines' room, and the sender, kept below that address, would fall further: the rounds are
// weighed with the sender after its caps, and the face keeps the larger least text of the two.
TEST_F(AddresseeLines, TheLinesRoundsWeighTheSenderKeptBelowTheAddress)
{
    m_list.Rows = {MemoryRow({{"RecNo", 1},
                              {"PrivCorp", false},
                              {"CorpKanji", "学校法人　東都中央ならびに駿河湾総合ソリューションズ後継者育成振興学園附属病院"
                                            "看護専門学校"},
                              {"Dptmnt", "看護学部　国際交流センター"},
                              {"Post", "理事長"},
                              {"Pos", "9000028"},
                              {"Tdfkn", "沖縄県"},
                              {"Adrs1", "那覇市垣花町八丁目二十八番十二号"},
                              {"Adrs2", "マリン見本ビル"},
                              {"Sender", 5}})};
    m_senders.Rows = {MemoryRow({{"RecNo", 5},
                                 {"Title", "会社"},
                                 {"Name", WideToHexText(QStringLiteral("鈴木 蒼"))},
                                 {"SelectInfo", 2},
                                 {"NamePrint", true},
                                 {"Corp", "社会福祉法人"},
                                 {"Dptmnt", "事務局"},
                                 {"Pos", "2270041"},
                                 {"Tdfkn", "神奈川県"},
                                 {"Adrs1", "横浜市青葉区上谷本町"},
                                 {"Adrs2", "１丁目２９番２３号　ミドリビジネスプラザ　７０７号室"},
                                 {"Head1", "E-Mail"},
                                 {"Addition1", "contact.desk.office.of.the.secretariat@long-company-name-examples.jp"},
                                 {"AdditionPrint1", true},
                                 {"Head2", "URL"},
                                 {"Addition2", "https://www.marutaka-seiki.example.co.jp"},
                                 {"AdditionPrint2", true}})};
    m_senders.Default = 5;
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形3号", 2, true);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(1));
    const TDetailedSet& s = d->Detailed();
    std::vector<TMetaRect*> senderFrames{s.SenderName};
    senderFrames.insert(senderFrames.end(), s.SenderAddress.begin(), s.SenderAddress.end());
    senderFrames.insert(senderFrames.end(), s.SenderCorp.begin(), s.SenderCorp.end());
    senderFrames.insert(senderFrames.end(), s.Contacts.begin(), s.Contacts.end());
    std::vector<TMetaRect*> lines(s.Address.begin(), s.Address.end());
    lines.insert(lines.end(), s.Corp.begin(), s.Corp.end());
    const auto least = [](const std::vector<TMetaRect*>& frames) {
        double em = -1;
        for (TMetaRect* frame : frames)
            if (const double e = frame->Visible() ? SmallestEmMm(*frame) : -1; e >= 0)
                em = em < 0 ? e : std::min(em, e);
        return em;
    };
    const double sender = least(senderFrames), recipient = least(lines);
    s.Corp[0]->UpdateImage(false);
    const QStringList name = rows(*s.Corp[0]);
    std::cout << "sender " << sender << " mm, the recipient's lines " << recipient << " mm, the addressee "
              << SmallestEmMm(*RecipientAddressee(*d)) << " mm, the school's name "
              << name.join(QStringLiteral(" | ")).toStdString() << "\n";
    EXPECT_GE(sender, 2.4) << "the sender";
    EXPECT_GE(std::min(sender, recipient), 2.25) << "the face's least text";
    EXPECT_GE(SmallestEmMm(*RecipientAddressee(*d)), 4.7) << "the addressee";
    client->RestoreMerge();
}

// A firm addressed by its long name alone on a lying envelope, measured from the print: its address lines
// share their band with the name's line, which then grows into the free room beside it, so the lines keep
// the share they read at and give the name no room it would not print in.
TEST_F(AddresseeLines, AFirmsAddressKeepsItsShareWhereItsNameGrowsIntoFreeRoom)
{
    m_list.Rows = {MemoryRow({{"RecNo", 1},
                              {"PrivCorp", false},
                              {"CorpKanji", "社会福祉法人駿河湾駿河湾食品物産設計後継者育成ソラノマリンミドリ伝統工芸"},
                              {"Pos", "9302224"},
                              {"Tdfkn", "富山県"},
                              {"Adrs1", "富山市田尻西４丁目１１番３６号"},
                              {"Adrs2", "ソリューションズグランメゾン　４０８号室"},
                              {"Sender", 3}})};
    m_senders.Rows = {TempleMailSender()};
    m_senders.Default = 3;
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形3号", 2, true);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(1));
    double address = -1;
    for (TAddressRect* line : d->Detailed().Address)
        if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
            address = address < 0 ? em : std::min(address, em);
    const double name = EmRangeMm(*RecipientAddressee(*d)).first;
    EXPECT_GE(address, 2.75) << "the address";
    EXPECT_GE(name, 3.2) << "the firm's name";
    EXPECT_GE(name, address * 1.1 - 0.005) << "the name leads its address";
    client->RestoreMerge();
}

// Generated records whose lines below their floor took from the name only the room that lifts them to it,
// the name then growing into room the sender's band left free: the lines take room back, the name reading
// smaller only where they gain no less than it loses (長形4号 縦, a school's long name beside a person; 洋形4号
// lying with the 8 pt barcode, a school's two company lines beside a person whose name the quiet zone cut).
TEST_F(AddresseeLines, LinesWidenedIntoTheNameTakeBackTheRoomItGrewInto)
{
    struct Generated
    {
        const char* paper;
        int direction;
        bool manual;
        quint32 seed;
        int record;
        double lines; // the least em of the recipient's lines, in mm
        double name;  // the name's largest em, in mm
        int barcodePoints = 0;
    };
    const Generated generated[] = {{"長形4号", 0, true, 40162974, 6, 2.45, 10.5},
                                   {"洋形4号", 2, true, 1414219155, 9, 2.5, 10.5, 8}};
    for (const Generated& g : generated) {
        SCOPED_TRACE(std::string(g.paper) + " book " + std::to_string(g.seed) + " record " +
                     std::to_string(g.record) + " " + std::to_string(g.barcodePoints) + "pt");
        UseGeneratedRecord(g.seed, g.record);
        const std::unique_ptr<TLayoutDocument> d = NewFace(g.paper, g.direction, g.manual, g.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(g.record));
        TMetaRect* addressee = RecipientAddressee(*d);
        std::vector<TMetaRect*> all(d->Detailed().Address.begin(), d->Detailed().Address.end());
        all.insert(all.end(), d->Detailed().Corp.begin(), d->Detailed().Corp.end());
        double lines = -1;
        for (TMetaRect* line : all)
            if (const double em = line != addressee && line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
                lines = lines < 0 ? em : std::min(lines, em);
        const double name = EmRangeMm(*addressee).second;
        EXPECT_GE(lines, g.lines) << "the lines";
        EXPECT_GE(name, g.name) << "the name";
        std::cout << g.paper << " book " << g.seed << " record " << g.record << ": lines " << lines
                  << " mm, name " << name << " mm\n";
        client->RestoreMerge();
    }
}

// A generated firm's person on 長形3号 縦: its long company line, held by its length, keeps the least, and the
// share that sets the title on one line would give the address room but set the title at that least. The
// title keeps the lines it wants; the address still reads no smaller than that share's lines let it.
TEST_F(AddresseeLines, TheAddressTakesNoRoomThatSetsTheTitleAtTheLeast)
{
    UseGeneratedRecord(1792899357, 2);
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形3号", 0, true);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(2));
    double address = -1;
    for (TAddressRect* line : d->Detailed().Address)
        if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
            address = address < 0 ? em : std::min(address, em);
    EXPECT_GE(SmallestEmMm(*d->Detailed().Corp[2]), 3.2) << "the title";
    EXPECT_GE(SmallestEmMm(*d->Detailed().Corp[1]), 8.3) << "the department";
    EXPECT_GE(address, 2.9) << "the address";
    client->RestoreMerge();
}

// A firm's 御中 line at 66 printer pixels on 長形4号 縦置き・横書き, its address run on into three lines: the
// lines keep to the addressee a tenth below it at 60 pixels, exactly its lead, not a step further down.
TEST_F(AddresseeLines, AddressLinesExactlyATenthBelowTheAddresseeKeepToIt)
{
    UseGeneratedRecord(2075035254, 1);
    for (const int points : {0, 8}) {
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 1, false, points);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(1));
        const double address = EmRangeMm(*d->Simple().Address).second;
        const double addressee = EmRangeMm(*RecipientAddressee(*d)).second;
        EXPECT_GE(address, 2.535) << points << " pt";
        EXPECT_GE(addressee * 1.001, 1.1 * address) << points << " pt";
        client->RestoreMerge();
    }
}

// A person at a firm on 洋形4号 lying, its department and title in the row of its wrapped company line, which
// ends at the name's edge: the row reads by whole pixel steps of both, so what the lines read does not grow
// with the room the name gives them, nor does what the trade keeps. Beside the 8 pt barcode the lines take
// the least room past the trade's uneven steps that lifts them to their size, and the title reads larger
// with it; without the barcode the name grows back into the free room below whatever it gives, and the lines
// and the title take more where nothing reads smaller by it. Beside the 11 pt barcode, and for a generated
// person of the same kind beside the 8 pt one, the room that lifts the lines no further gives the title its
// step, the name a step smaller by it (the title gaining more than the name loses).
TEST_F(AddresseeLines, ATitlesRowBesideTheNameKeepsItsSizeAsTheLinesTakeRoom)
{
    m_list.Rows = {MemoryRow({{"RecNo", 1},
                              {"PrivCorp", false},
                              {"CorpKanji", "医療法人社団精機白鷺光栄アドバンスト物産北陸設計ソラノミドリ振興建設ミドリ"},
                              {"Dptmnt", "寺務所"},
                              {"Post", "主任"},
                              {"NameKanji", "渡辺 恵理香"},
                              {"Pos", "9000028"},
                              {"Tdfkn", "沖縄県"},
                              {"Adrs1", "那覇市垣花町３丁目３０番１７号"},
                              {"Adrs2", "みちのくビジネスプラザ"},
                              {"Adrs3", "中村　左衛門之丞様方"},
                              {"Sender", 5}})};
    m_senders.Rows = {MemoryRow({{"RecNo", 5},
                                 {"Title", "団体"},
                                 {"SelectInfo", 2},
                                 {"NamePrint", true},
                                 {"Corp", "機構研究所サイクリング商事合同会社"},
                                 {"Dptmnt", "第一営業部"},
                                 {"Pos", "1010054"},
                                 {"Tdfkn", "東京都"},
                                 {"Adrs1", "千代田区神田錦町５丁目２２番９号"},
                                 {"Head1", "TEL"},
                                 {"Addition1", "0354841147"},
                                 {"AdditionPrint1", true},
                                 {"Head2", "携帯"},
                                 {"Addition2", "09019475934"},
                                 {"AdditionPrint2", true},
                                 {"Head3", "E-Mail"},
                                 {"Addition3", "info@example.jp"},
                                 {"AdditionPrint3", true}})};
    m_senders.Default = 5;
    // A generated firm's person of the same kind, its department and title in the row.
    struct Face
    {
        quint32 seed; // 0: the record written out above
        int record, barcodePoints;
    };
    const Face faces[] = {{0, 1, 0}, {0, 1, 8}, {0, 1, 11}, {2093715513, 3, 8}};
    for (const Face& face : faces) {
        SCOPED_TRACE("book " + std::to_string(face.seed) + " record " + std::to_string(face.record) + " " +
                     std::to_string(face.barcodePoints) + "pt");
        if (face.seed != 0)
            UseGeneratedRecord(face.seed, face.record);
        const std::unique_ptr<TLayoutDocument> d = NewFace("洋形4号", 2, true, face.barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(face.record));
        const TDetailedSet& s = d->Detailed();
        double lines = -1;
        for (TMetaRect* line : std::vector<TMetaRect*>{s.Address.begin(), s.Address.end()})
            if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
                lines = lines < 0 ? em : std::min(lines, em);
        lines = std::min(lines, SmallestEmMm(*s.Corp[0]));
        const double title = std::min(SmallestEmMm(*s.Corp[1]), SmallestEmMm(*s.Corp[2]));
        const double name = EmRangeMm(*s.Name).second;
        EXPECT_GE(lines, 2.58) << "the address and company lines";
        EXPECT_GE(title, 5.5) << "the department and title";
        EXPECT_GE(name, title * 1.1) << "the name leads its title";
        std::cout << "book " << face.seed << " record " << face.record << " " << face.barcodePoints
                  << "pt: lines " << lines << " mm, title " << title << " mm, name " << name << " mm\n";
        client->RestoreMerge();
    }
}

// A generated school's person on 長形4号 lying, the department and title in the row of its company line,
// wrapped over two lines, above the name: the share gives the row the company's two lines where the address
// would gain only by taking the title's room, and the row then takes the free room down to the name whether
// the name grew back to its size (beside the barcode) or reads as designed (without it).
TEST_F(AddresseeLines, ATitlesRowAboveTheNameReadsAsLargeWithoutTheBarcode)
{
    UseGeneratedRecord(483909547, 6);
    double titles[2] = {-1, -1};
    for (const int barcodePoints : {0, 8}) {
        SCOPED_TRACE(std::to_string(barcodePoints) + "pt");
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 2, true, barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(6));
        const TDetailedSet& s = d->Detailed();
        const double title = std::min(SmallestEmMm(*s.Corp[1]), SmallestEmMm(*s.Corp[2]));
        titles[barcodePoints ? 1 : 0] = title;
        EXPECT_GE(title, 8.17) << "the department and title";
        EXPECT_GE(EmRangeMm(*s.Name).second, title * 1.1) << "the name leads its title";
        std::cout << "長形4号 book 483909547 record 6 " << barcodePoints << "pt: title " << title
                  << " mm, name " << EmRangeMm(*s.Name).second << " mm\n";
        client->RestoreMerge();
    }
    EXPECT_GE(titles[0], titles[1] - 0.005) << "without the barcode against the 8 pt face";
}

// A generated firm's person on 洋形4号 縦置き・横書き: the long company line keeps the least either way, and
// sharing the band lifts the address lines by two fifths for a twentieth of the title above the name, which
// still reads well above them. The address lines take the room, and the sender, kept below them, with them.
TEST_F(AddresseeLines, ATitleGivesTheAddressLinesRoomThatLiftsThemFarMoreThanItLoses)
{
    UseGeneratedRecord(736665800, 5);
    const std::unique_ptr<TLayoutDocument> d = NewFace("洋形4号", 1, true);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(5));
    const TDetailedSet& s = d->Detailed();
    const auto leastOf = [](const auto& frames) {
        double least = -1;
        for (TMetaRect* frame : frames)
            if (const double em = frame->Visible() ? SmallestEmMm(*frame) : -1; em >= 0)
                least = least < 0 ? em : std::min(least, em);
        return least;
    };
    std::vector<TMetaRect*> sender{s.SenderName};
    sender.insert(sender.end(), s.SenderAddress.begin(), s.SenderAddress.end());
    sender.insert(sender.end(), s.SenderCorp.begin(), s.SenderCorp.end());
    sender.insert(sender.end(), s.Contacts.begin(), s.Contacts.end());
    const double address = leastOf(s.Address), title = SmallestEmMm(*s.Corp[2]);
    const double senderLeast = leastOf(sender);
    EXPECT_GE(address, 3.2) << "the address lines";
    EXPECT_GE(senderLeast, 2.45) << "the sender";
    EXPECT_GE(title, address * 1.1) << "the title above the address lines";
    EXPECT_GE(EmRangeMm(*s.Name).second, title * 1.1) << "the name leads its title";
    std::cout << "洋形4号 book 736665800 record 5: address " << address << " mm, title " << title
              << " mm, sender " << senderLeast << " mm\n";
    client->RestoreMerge();
}

// A generated firm's person on 長形3号 lying with the 8 pt barcode: the title beside the company line wants
// three lines at the floor, so its row takes most of the room the name gives, and the address lines below
// their floor need more than their own em asks for. They reach the floor; the name gives no more than that.
TEST_F(AddresseeLines, LinesBesideATitleHeldByItsLengthReachTheFloor)
{
    UseGeneratedRecord(451035160, 1);
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形3号", 2, true, 8);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(1));
    const TDetailedSet& s = d->Detailed();
    double address = -1;
    for (TAddressRect* line : s.Address)
        if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
            address = address < 0 ? em : std::min(address, em);
    const double name = EmRangeMm(*s.Name).second;
    EXPECT_GE(address, RecipientFloorMm - 0.005) << "the address";
    EXPECT_GE(name, 13.0) << "the name";
    std::cout << "長形3号 book 451035160 record 1 8pt: address " << address << " mm, name " << name << " mm\n";
    client->RestoreMerge();
}

// A firm's person addressed by title alone, its care-of line the last address line and its company line
// beside the title at that line's edge: where the address lines take room from the title's edge, they take
// none that the company line stands in (measured from the print: no two lines' frames meet).
TEST_F(AddresseeLines, AddressLinesTakingTheAddresseesEdgeStayApartFromTheLineBesideIt)
{
    m_list.Rows = {MemoryRow({{"RecNo", 1},
                              {"PrivCorp", false},
                              {"CorpKanji", "丸正"},
                              {"Post", "上席執行役員　兼　技術開発統括本部長"},
                              {"Pos", "2520822"},
                              {"Tdfkn", "神奈川県"},
                              {"Adrs1", "藤沢市大字葛原"},
                              {"Adrs2", "字中島四百四十一番地"},
                              {"Adrs3", "有限会社伝統工芸商事サイクリング気付"},
                              {"Sender", 3}})};
    m_senders.Rows = {TempleMailSender()};
    m_senders.Default = 3;
    for (const int barcodePoints : {0, 8}) {
        SCOPED_TRACE(std::to_string(barcodePoints) + "pt");
        const std::unique_ptr<TLayoutDocument> d = NewFace("長形3号", 2, true, barcodePoints);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(1));
        std::vector<TMetaRect*> lines(d->Detailed().Address.begin(), d->Detailed().Address.end());
        lines.insert(lines.end(), d->Detailed().Corp.begin(), d->Detailed().Corp.end());
        std::erase_if(lines, [](TMetaRect* line) { return !line->Visible() || SmallestEmMm(*line) < 0; });
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j) {
                const TRect a = lines[i]->GetDesignRect(), b = lines[j]->GetDesignRect();
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << "lines " << i << " and " << j << " meet";
            }
        client->RestoreMerge();
    }
}

// Generated firms' persons whose title wraps below its department beside a name its length holds back: the
// title, below its floor in the band it shares, takes room from the name's edge up to the room the estimate
// gives where the name reads as large in less, not only the least room that lifts it a little over the floor.
TEST_F(AddresseeLines, ATitleTakesTheRoomANameHeldByItsLengthDoesNotReadIn)
{
    struct Generated
    {
        const char* paper;
        int direction;
        quint32 seed;
        int record;
        double title; // the least em of the title, in mm
        double name;  // the least em of the name, in mm
    };
    const Generated generated[] = {{"郵便はがき", 0, 329292324, 9, 2.5, 10.5},
                                   {"A4 4面はがき", 0, 329292324, 9, 2.5, 10.5}};
    for (const Generated& g : generated) {
        SCOPED_TRACE(std::string(g.paper) + " book " + std::to_string(g.seed) + " record " +
                     std::to_string(g.record));
        UseGeneratedRecord(g.seed, g.record);
        const std::unique_ptr<TLayoutDocument> d = NewFace(g.paper, g.direction, true);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        ASSERT_TRUE(client->MergeRecord(g.record));
        const TDetailedSet& s = d->Detailed();
        ASSERT_TRUE(s.Corp[2]->Visible());
        const double title = SmallestEmMm(*s.Corp[2]), name = SmallestEmMm(*s.Name);
        double lines = -1;
        for (TMetaRect* line : std::vector<TMetaRect*>(s.Address.begin(), s.Address.end()))
            if (const double em = line->Visible() ? SmallestEmMm(*line) : -1; em >= 0)
                lines = lines < 0 ? em : std::min(lines, em);
        EXPECT_GE(title, g.title) << "the title";
        EXPECT_GE(name, g.name) << "the name";
        EXPECT_GE(title, lines - 0.005) << "the title beside its address at " << lines << " mm";
        std::cout << g.paper << " book " << g.seed << " record " << g.record << ": title " << title
                  << " mm, name " << name << " mm, address " << lines << " mm\n";
        client->RestoreMerge();
    }
}

// A room number standing across its column (１３０５, two ems) holds its address line at half its room, and the
// other address line, printed at the group's size, at that size too: where the lines shared their band, the
// line that reads larger by itself gives the other the room it does not read in. The reply face's office (its
// 事務局行 leading the lines) and a firm addressed by its department on a postcard, both vertical. Another office
// (１４０２号室) whose 事務局行 weighed as the addressee took the lines' room: weighed as one of them it still
// leads, and the lines read 2.46 mm, not 2.37.
TEST_F(AddresseeLines, AnAddressLineWithItsNumberAcrossTakesTheRoomItsOtherLineDoesNotReadIn)
{
    const TMemoryRow office = MemoryRow({{"RecNo", 4},
                                         {"Title", "団体"},
                                         {"SelectInfo", 2},
                                         {"NamePrint", true},
                                         {"Corp", "特定非営利活動法人　ふるさと里山ネットワーク"},
                                         {"Dptmnt", "事務局"},
                                         {"Pos", "9000028"},
                                         {"Tdfkn", "沖縄県"},
                                         {"Adrs1", "那覇市垣花町六丁目十六番八号"},
                                         {"Adrs2", "アドバンスト見本ビル　１３０５号室"}});
    TMemoryRow workshop = office;
    workshop.Fields["Pos"] = "9010146";
    workshop.Fields["Adrs1"] = "那覇市大字具志字南割５５７番地";
    workshop.Fields["Adrs2"] = "工房サンシャインマンション　１４０２号室";
    const TMemoryRow firm = MemoryRow({{"RecNo", 1},
                                       {"PrivCorp", false},
                                       {"CorpKanji", "合同会社　振興ならびにしまなみ"},
                                       {"Dptmnt", "東日本営業本部　経理部"},
                                       {"Pos", "9010146"},
                                       {"Tdfkn", "沖縄県"},
                                       {"Adrs1", "那覇市大字具志字南割２１０番地"},
                                       {"Adrs2", "ソリューションズパークハイツ"},
                                       {"Sender", 4}});
    struct Face
    {
        const char* paper;
        const TMemoryRow* sender;
        bool reply;
        double address; // the least em of the address lines, in mm
        double lines;   // the least em of the address and company lines, the addressee apart, in mm
    };
    const Face faces[] = {{"往復はがき (返信面)", &office, true, 2.5, 2.45},
                          {"往復はがき (返信面)", &workshop, true, 2.45, 2.45},
                          {"郵便はがき", &office, false, 3.0, 3.0}};
    m_senders.Default = 4;
    m_list.Rows = {firm};
    for (const Face& face : faces) {
        SCOPED_TRACE(std::string(face.paper) + " " +
                     face.sender->Fields.value("Adrs2").toString().toStdString());
        m_senders.Rows = {*face.sender};
        const std::unique_ptr<TLayoutDocument> d = NewFace(face.paper, 0, true);
        ASSERT_TRUE(d);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
        if (face.reply)
            client->ArrangeShown();
        else
            ASSERT_TRUE(client->MergeRecord(1));
        TMetaRect* addressee = RecipientAddressee(*d);
        double address = -1, lines = -1, most = 0;
        for (const auto& [frame, drawn] : DrawnLines(*d)) {
            const quint8 kind = frame->GetKind();
            if (frame == addressee || (kind != KindRecipientAddress && kind != KindRecipientName))
                continue;
            const double em = SmallestEmMm(*frame);
            if (kind == KindRecipientAddress)
                address = address < 0 ? em : std::min(address, em);
            lines = lines < 0 ? em : std::min(lines, em);
            most = std::max(most, EmRangeMm(*frame).second);
        }
        EXPECT_GE(address, face.address) << "the address";
        EXPECT_GE(lines, face.lines) << "the lines";
        EXPECT_GE(EmRangeMm(*addressee).second, most * 1.1 - 0.005) << "the addressee leads";
        std::cout << face.paper << ": address " << address << " mm, lines " << lines << " mm, the addressee "
                  << EmRangeMm(*addressee).second << " mm\n";
        if (face.reply)
            client->EndArrangement();
        else
            client->RestoreMerge();
    }
}

// A generated firm addressed by its title alone (代表取締役 様) on 長形4号 lying, beside two long company
// lines that its length holds at the face's least: the name, held by its length in its own frame, reads as
// large in any row, and grows into the empty frame beside it once the band is shared. The share weighs it as
// it then reads, and the address takes none of the name's row where the least gains nothing by it.
TEST_F(AddresseeLines, ANameGrowingIntoItsRowKeepsTheRowTheAddressAloneWouldGainBy)
{
    UseGeneratedRecord(436669876, 1);
    const std::unique_ptr<TLayoutDocument> d = NewFace("長形4号", 2, true);
    ASSERT_TRUE(d);
    const std::unique_ptr<TPrintClient> client = MakePrintClient(*d);
    ASSERT_TRUE(client->MergeRecord(1));
    TMetaRect* addressee = RecipientAddressee(*d);
    const auto least = [&](const auto& frames) {
        double em = -1;
        for (TMetaRect* frame : frames)
            if (const double e = frame != addressee && frame->Visible() ? SmallestEmMm(*frame) : -1; e >= 0)
                em = em < 0 ? e : std::min(em, e);
        return em;
    };
    const double address = least(d->Detailed().Address), company = least(d->Detailed().Corp);
    EXPECT_GE(EmRangeMm(*addressee).first, 8.1) << "the addressee";
    EXPECT_GE(company, 3.085) << "the company lines, the face's least";
    EXPECT_GE(address, 3.85) << "the address";
    std::cout << "the addressee " << EmRangeMm(*addressee).first << " mm, company " << company
              << " mm, address " << address << " mm\n";
    client->RestoreMerge();
}

} // namespace addressee_lines
