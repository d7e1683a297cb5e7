// Lines of the address face every book keeps: the reply face ends the sender's addressee line with 行 in both
// sets and writings, and a care-of line (様方) prints on a line of its own on every paper.
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"
#include "platform/Cp932.h"
#include "support/FacePrintFixture.h"
#include "support/FrameRecords.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    return {MemoryRow({{"RecNo", 1},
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
                       {"Sender", 2}})};
}

// Every paper with a recipient, both sets: the recipient's address prints the care-of line alone on its line,
// and every character of the address.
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
                EXPECT_TRUE(drawn.contains(QStringLiteral("佐々木正人様方")))
                    << drawn.join(u'/').toStdString();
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

} // namespace addressee_lines
