// Name, company-line and additional-item frames on the display list: the given-name column, joint names and
// alignments, the centred block of lines, honorific widths, the company block with short and long titles,
// breaking at full-width spaces; and their records of every format version.
#include "layoutobjects/CorpRect.h"

#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <functional>
#include <map>

namespace {

class NameFrames : public DrawingTest
{
protected:
    void SetUp() override { PaperLongSide = PostcardLongSide; }
    TScopedPrinter m_printer{600};
};

// The first drawn item of a character, or null.
const TDisplayItem* find(const TMetaRect& frame, const QString& ch, int occurrence = 0)
{
    for (const TDisplayItem* item : texts(frame)) {
        if (item->text == ch && occurrence-- == 0)
            return item;
    }
    return nullptr;
}

double xOf(const TMetaRect& frame, const char* ch, int occurrence = 0)
{
    const TDisplayItem* item = find(frame, QString::fromUtf8(ch), occurrence);
    EXPECT_NE(item, nullptr) << ch;
    return item ? item->DevicePosition().x() : -1;
}

double yOf(const TMetaRect& frame, const char* ch)
{
    const TDisplayItem* item = find(frame, QString::fromUtf8(ch));
    EXPECT_NE(item, nullptr) << ch;
    return item ? item->DevicePosition().y() : -1;
}

// The characters drawn, grouped by baseline, top to bottom.
int textHeight(const TDisplayItem& item)
{
    const QFontMetricsF metrics(item.font);
    return qRound(metrics.ascent()) + qRound(metrics.descent());
}

std::unique_ptr<TNameRect> person(const TRect& rect, const QString& name, const QStringList& joints = {})
{
    auto frame = std::make_unique<TNameRect>();
    frame->SetHorizontal(true);
    frame->SetDesignRect(rect);
    frame->SetNameKind(NameKindPerson);
    frame->SetName(name);
    frame->SetJointCount(int(joints.size()));
    for (int i = 0; i < joints.size(); ++i)
        frame->SetJointName(i, joints[i]);
    return frame;
}

TEST(BreakAtFullWidthSpace, NearestTheMiddle)
{
    struct Case
    {
        const char* text;
        const char* first; // null: not broken
        const char* second;
    };
    const Case cases[] = {
        {"見本商事　東日本営業", "見本商事", "東日本営業"},
        {"あいう　えおか　きくけこさしす", "あいう　えおか", "きくけこさしす"}, // the middle character itself
        {"あいう　かきく　けこさ", "あいう", "かきく　けこさ"},                 // a tie takes the earlier
        {"見本商事株式会社", nullptr, nullptr},
        {"あい　うえおか", nullptr, nullptr}, // a part shorter than 3 characters
    };
    for (const Case& c : cases) {
        const auto parts = BreakAtFullWidthSpace(QString::fromUtf8(c.text));
        ASSERT_EQ(parts.has_value(), c.first != nullptr) << c.text;
        if (parts) {
            EXPECT_EQ(parts->first, QString::fromUtf8(c.first));
            EXPECT_EQ(parts->second, QString::fromUtf8(c.second));
        }
    }
}

// An organisation's name breaks at a space or between its words, never inside one (工|芸); where it has no
// such place near the middle it takes one further off, and cuts a word only where it has none at all.
TEST(BreakBetweenWords, OrganisationNames)
{
    struct Case
    {
        const char* text;
        int parts;
        std::vector<const char*> expected; // empty: not broken
    };
    const Case cases[] = {
        {"独立行政法人　国立伝統工芸技術振興センター", 2, {"独立行政法人", "国立伝統工芸技術振興センター"}},
        {"国立伝統工芸技術振興センター", 2, {"国立伝統工芸技術", "振興センター"}},
        {"独立行政法人国立伝統工芸技術振興センター", 2, {"独立行政法人国立伝統", "工芸技術振興センター"}},
        {"独立行政法人国立伝統工芸技術振興センター", 3, {"独立行政法人", "国立伝統工芸技術", "振興センター"}},
        {"一般社団法人日本国際観光振興協議会", 2, {"一般社団法人日本", "国際観光振興協議会"}},
        {"合同会社さくら印刷", 2, {"合同会社", "さくら印刷"}},
        {"総務部事務局", 2, {"総務部", "事務局"}},
        {"さくらんぼ", 2, {"さく", "らんぼ"}}, // no word's edge: the middle
        {"株式会社", 2, {"株式", "会社"}},
        {"工芸", 2, {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        std::optional<QStringList> parts;
        if (c.parts == 2) {
            if (const auto broken = BreakNearMiddle(text, true))
                parts = QStringList{broken->first, broken->second};
        } else {
            parts = BreakEvenly(text, c.parts, true);
        }
        QStringList expected;
        for (const char* part : c.expected)
            expected << QString::fromUtf8(part);
        EXPECT_EQ(parts.value_or(QStringList()), expected) << c.text;
    }
}

// The breaks, CP932 forms and character splits are kept by what they read: the same text asked with another
// share or words kept whole answers as asked, and every answer stays the same once the kept ones are
// forgotten (more texts asked than are kept).
TEST(BreakBetweenWords, KeptAnswersReadEveryArgument)
{
    const QString name = QStringLiteral("国立伝統工芸技術振興センター");
    const QString address = QStringLiteral("横浜市青葉区あざみ野南二丁目三番");
    const QString wide = QStringLiteral("髙﨑 𠮷野家 ①");
    using TBreak = std::optional<std::pair<QString, QString>>;
    const auto asked = [&] {
        return std::tuple{BreakNear(name, 0.5, false), BreakNear(name, 0.5, true),
                          BreakNear(name, 0.25, true), BreakAddressLine(address),
                          SplitCharacters(wide),       ShiftJisForm(wide)};
    };
    const auto first = asked();
    EXPECT_EQ(std::get<0>(first),
              (TBreak{{QStringLiteral("国立伝統工芸技"), QStringLiteral("術振興センター")}}));
    EXPECT_EQ(std::get<1>(first),
              (TBreak{{QStringLiteral("国立伝統工芸技術"), QStringLiteral("振興センター")}}));
    EXPECT_EQ(std::get<2>(first),
              (TBreak{{QStringLiteral("国立"), QStringLiteral("伝統工芸技術振興センター")}}));
    EXPECT_EQ(std::get<3>(first),
              (TBreak{{QStringLiteral("横浜市青葉区"), QStringLiteral("あざみ野南二丁目三番")}}));
    EXPECT_EQ(std::get<4>(first).size(), 8);
    EXPECT_EQ(std::get<5>(first), QStringLiteral("髙﨑 ?野家 ①"));
    for (int i = 0; i < 5000; ++i) {
        const QString other = name + QString::number(i);
        BreakNear(other, 0.5, true);
        BreakAddressLine(other);
        SplitCharacters(other);
        ShiftJisForm(other);
    }
    EXPECT_EQ(asked(), first);
}

// An address line breaks at a blank or between its words nearest its middle, a number with its unit; none
// where it has no such place (the frame then cuts it near its middle).
TEST(BreakBetweenWords, AddressLines)
{
    const struct
    {
        const char* text;
        const char* first; // nullptr: no place between words
        const char* second;
    } cases[] = {
        {"グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付",
         "グランドメゾン東長崎中原サウスウィングタワー", "北館第三十八号棟二十五階二千五百一号室総務部気付"},
        {"北館第三十八号棟二十五階二千五百一号室総務部気付", "北館第三十八号棟二十五階",
         "二千五百一号室総務部気付"},
        {"神宮前メディカルスクエア東棟十二階一二〇五号室", "神宮前メディカルスクエア",
         "東棟十二階一二〇五号室"},
        {"横浜市青葉区あざみ野南二丁目三番", "横浜市青葉区", "あざみ野南二丁目三番"},
        {"東京都町田市原町田六丁目", "東京都町田市", "原町田六丁目"},
        // Eleven characters: 6 and 5 rather than 4 and 7.
        {"千代田区隼町三丁目四番", "千代田区隼町", "三丁目四番"},
        {"中原十二番地", "中原", "十二番地"},
        {"サウスウィングタワー北館15階", "サウスウィングタワー", "北館15階"},
        {"第2郵便ハウス 501 サウスウィングタワー北館15階 1501号室", "第2郵便ハウス 501",
         "サウスウィングタワー北館15階 1501号室"}, // a blank near the middle before a word's edge nearer
        {"サンシャインマンションＢ棟　１２Ｆ", "サンシャインマンション", "Ｂ棟　１２Ｆ"},
        {"十一号　グランドパレスあざみ野南", "十一号", "グランドパレスあざみ野南"},
        {"山本建設株式会社気付", "山本建設", "株式会社気付"},
        {"二十五階二千五百一号室", "二十五階", "二千五百一号室"},
        {"二千五百一号室", nullptr, nullptr},
        {"あざみ野南", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto broken = BreakAddressLine(QString::fromUtf8(c.text));
        if (!c.first) {
            EXPECT_FALSE(broken) << c.text << " " << broken->first.toStdString();
            continue;
        }
        ASSERT_TRUE(broken) << c.text;
        EXPECT_EQ(broken->first, QString::fromUtf8(c.first)) << c.text;
        EXPECT_EQ(broken->second, QString::fromUtf8(c.second)) << c.text;
    }
}

TEST_F(NameFrames, GivenNameColumn)
{
    // A name without a space is stored with a leading one and starts at the given-name column.
    auto frame = person({0, 0, 300, 100}, QStringLiteral("太郎"), {QStringLiteral("山田 花子")});
    EXPECT_EQ(frame->Name(), QStringLiteral(" 太郎"));
    frame->UpdateImage(false);
    EXPECT_EQ(xOf(*frame, "山"), 25);
    EXPECT_EQ(xOf(*frame, "太"), xOf(*frame, "花"));
    EXPECT_GT(xOf(*frame, "太"), 25);

    // With ignore name it is taken as it is and printed from the line start.
    auto ignored = std::make_unique<TNameRect>(*frame);
    ignored->SetIgnoreName(true);
    ignored->SetName(QStringLiteral("太郎"));
    EXPECT_EQ(ignored->Name(), QStringLiteral("太郎"));
    ignored->UpdateImage(false);
    EXPECT_EQ(xOf(*ignored, "太"), 25);

    // An empty name draws nothing, joint names or not.
    frame->SetName(QString());
    frame->UpdateImage(false);
    EXPECT_TRUE(frame->Metafile().IsEmpty());
}

TEST_F(NameFrames, JointGivenNamesAndAlignments)
{
    struct Case
    {
        quint8 align;
        const char* joint;
        // Where the joint's given name lies in the name's given-name extent (太 .. 郎 of 太一郎): first and
        // last character, as fractions of the distance from 太 to 郎.
        double firstAt;
        double lastAt;
    };
    const Case cases[] = {
        {0, "花子", 0, 1},       // spread over the full width
        {0, "花", 0.5, 0.5},     // one character centred
        {1, "花子", 0, 0.5},     // left
        {2, "花子", 0.5, 1},     // right
        {3, "花子", 0.25, 0.75}, // centred
        {0, "花子代", 0, 1},     // as long as the longest: no shift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        SCOPED_TRACE(int(c.align));
        auto frame = person({0, 0, 400, 100}, QStringLiteral("山田 太一郎"), {QString::fromUtf8(c.joint)});
        frame->SetNameAlign(c.align);
        frame->UpdateImage(false);
        const double from = xOf(*frame, "太");
        const double to = xOf(*frame, "郎");
        const QStringList chars = SplitCharacters(QString::fromUtf8(c.joint));
        const double first = xOf(*frame, chars.front().toUtf8().constData());
        const double last = xOf(*frame, chars.back().toUtf8().constData());
        EXPECT_NEAR(first, from + c.firstAt * (to - from), 2);
        EXPECT_NEAR(last, from + c.lastAt * (to - from), 2);
    }
}

TEST_F(NameFrames, SixLinesFormACentredBlock)
{
    const QStringList joints = {QStringLiteral("花子"), QStringLiteral("一郎"), QStringLiteral("二郎"),
                                QStringLiteral("三郎"), QStringLiteral("四郎")};
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        auto frame = person({0, 0, 300, 300}, QStringLiteral("山田 太郎"), joints);
        frame->SetHorizontal(horizontal);
        frame->UpdateImage(false);
        std::vector<double> across;
        for (const char* ch : {"太", "花", "一", "二", "三", "四"}) {
            const TDisplayItem* item = find(*frame, QString::fromUtf8(ch));
            ASSERT_NE(item, nullptr) << ch;
            across.push_back(horizontal ? item->DevicePosition().y() : item->DevicePosition().x());
        }
        const int th = textHeight(*find(*frame, QStringLiteral("太")));
        const int pitch = th + th / 8;
        for (size_t i = 1; i < across.size(); ++i)
            EXPECT_NEAR(std::abs(across[i] - across[i - 1]), pitch, 1) << i;
        // Horizontal: the name on top; vertical: the name in the rightmost column.
        EXPECT_EQ(horizontal ? across[1] > across[0] : across[1] < across[0], true);
        // The block's middle is the frame's middle (1875 / 2), within the rounding of the halves.
        const double middle = (across.front() + across.back()) / 2;
        const QFontMetricsF metrics(find(*frame, QStringLiteral("太"))->font);
        const double cellMiddle = horizontal ? middle - metrics.ascent() + th / 2.0
                                             : middle + metrics.horizontalAdvance(QStringLiteral("太")) / 2;
        EXPECT_NEAR(cellMiddle, 1875 / 2.0, 3);
    }
}

// A name too long for its frame at a readable size wraps between surname and given name, each surname on a
// line (or column) of its own, when that reads larger; the sender's names at their own floor.
TEST_F(NameFrames, LongNamesWrapBetweenSurnameAndGivenName)
{
    const QString name = QString::fromUtf8("勘解由小路 左衛門之丞三郎兵衛尉");
    const QString joint = QString::fromUtf8("勘解由小路 右京之介次郎兵衛");
    struct Case
    {
        TRect rect;
        bool horizontal;
        bool sender;
        const char* given; // the name's and the joint name's given names
        bool wrapped;
    };
    const Case cases[] = {
        {{0, 0, 400, 100}, true, false, nullptr, false}, // short names fit on their lines
        {{0, 0, 120, 60}, true, false, "", true},
        {{0, 0, 60, 120}, false, false, "", true},
        {{0, 0, 120, 60}, true, true, "", false}, // the sender's floor is lower: one line each still reads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.Width() << "x" << c.rect.Height() << " sender " << c.sender);
        auto frame = c.given ? person(c.rect, name, {joint})
                             : person(c.rect, QStringLiteral("山田 太郎"), {QStringLiteral("山田 花子")});
        frame->SetSender(c.sender);
        frame->UpdateFontHeight();
        frame->SetHorizontal(c.horizontal);
        frame->UpdateImage(false);
        const TDisplayItem* surname = find(*frame, c.given ? QStringLiteral("勘") : QStringLiteral("山"));
        const TDisplayItem* given = find(*frame, c.given ? QStringLiteral("左") : QStringLiteral("太"));
        const TDisplayItem* jointGiven = find(*frame, c.given ? QStringLiteral("右") : QStringLiteral("花"));
        ASSERT_TRUE(surname && given && jointGiven);
        const auto across = [&](const TDisplayItem* item) {
            return c.horizontal ? item->DevicePosition().y() : item->DevicePosition().x();
        };
        EXPECT_EQ(across(surname) != across(given), c.wrapped);
        // The joint name follows on the lines after the name's, every character drawn.
        EXPECT_NE(across(given), across(jointGiven));
        const QString all = frame->Metafile().AllText().remove(u' ');
        for (const QString& ch : SplitCharacters(c.given ? name + joint : QStringLiteral("山田太郎花子")))
            if (ch != u" ")
                EXPECT_TRUE(all.contains(ch)) << ch.toStdString();
        if (c.wrapped) {
            const double em = given->font.pixelSize() * 25.4 / frame->Metafile().DpiY();
            EXPECT_GE(em, 2.0);
            // The given name starts a step in from its surname.
            const double along = c.horizontal ? given->DevicePosition().x() - surname->DevicePosition().x()
                                              : given->DevicePosition().y() - surname->DevicePosition().y();
            EXPECT_GT(along, 0);
        }
    }
}

TEST_F(NameFrames, Honorifics)
{
    // An honorific of more than two characters at three-quarter width and full height, in rows and columns
    // alike: its em is the name's, and down a column it stays centred on the name's characters.
    struct Case
    {
        const char* honorific;
        bool printed;
        double widthFactor; // of the honorific's glyphs; 0 none drawn
    };
    const Case cases[] = {{"様", true, 1},        {"御中", true, 1},        {"先生", true, 1},
                          {"御一同", true, 0.75}, {"御一同様", true, 0.75}, {"様", false, 0}};
    for (const bool horizontal : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.honorific) + (horizontal ? " horizontal" : " vertical"));
            auto frame = person(horizontal ? TRect{0, 0, 400, 100} : TRect{0, 0, 100, 400},
                                QStringLiteral("山田 太郎"));
            frame->SetHorizontal(horizontal);
            frame->SetHonorificPrinted(c.printed);
            frame->SetHonorific(QString::fromUtf8(c.honorific));
            frame->UpdateImage(false);
            const QString first = SplitCharacters(QString::fromUtf8(c.honorific)).front();
            const TDisplayItem* item = find(*frame, first);
            if (c.widthFactor == 0) {
                EXPECT_EQ(item, nullptr);
                EXPECT_FALSE(frame->Metafile().AllText().contains(QString::fromUtf8(c.honorific)));
                // Not printed: changing the honorific keeps the rendering.
                frame->SetHonorific(QStringLiteral("殿"));
                EXPECT_TRUE(frame->IsValid());
                continue;
            }
            ASSERT_NE(item, nullptr);
            const TDisplayItem* name = find(*frame, QStringLiteral("郎"));
            ASSERT_NE(name, nullptr);
            EXPECT_NEAR(item->transform.m11(), c.widthFactor, 0.02);
            EXPECT_DOUBLE_EQ(item->transform.m22(), 1.0);
            EXPECT_EQ(item->font.pixelSize(), name->font.pixelSize());
            // The middle of a glyph's cell across the line.
            const auto middle = [](const TDisplayItem* glyph) {
                const double advance = QFontMetricsF(glyph->font).horizontalAdvance(glyph->text);
                return glyph->transform.map(glyph->position + QPointF(advance / 2, 0));
            };
            if (horizontal) {
                EXPECT_GT(item->DevicePosition().x(), name->DevicePosition().x());
                EXPECT_EQ(item->DevicePosition().y(), name->DevicePosition().y());
            } else {
                EXPECT_GT(item->DevicePosition().y(), name->DevicePosition().y());
                EXPECT_NEAR(middle(item).x(), middle(name).x(), 1);
            }
        }
    }
}

TEST_F(NameFrames, UpsideDownMirrorsEveryPlacement)
{
    auto frame = person({0, 0, 300, 120}, QStringLiteral("山田 太郎"), {QStringLiteral("花子")});
    frame->SetHonorific(QStringLiteral("御一同"));
    frame->UpdateImage(false);
    std::vector<QPointF> upright;
    for (const TDisplayItem* item : texts(*frame))
        upright.push_back(item->DevicePosition());
    frame->SetUpsideDown(true);
    frame->UpdateImage(false);
    const auto turned = texts(*frame);
    ASSERT_EQ(turned.size(), upright.size());
    for (size_t i = 0; i < turned.size(); ++i) {
        EXPECT_NEAR(turned[i]->DevicePosition().x() + upright[i].x(), 1875, 1)
            << turned[i]->text.toStdString();
        EXPECT_NEAR(turned[i]->DevicePosition().y() + upright[i].y(), 750, 1)
            << turned[i]->text.toStdString();
    }
}

TEST_F(NameFrames, NotesSitBetweenGivenNamesAndHonorifics)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        auto frame = person({0, 0, 300, 300}, QStringLiteral("山田 太郎"), {QStringLiteral("花子")});
        frame->SetHorizontal(horizontal);
        frame->SetHonorific(QStringLiteral("様"));
        frame->SetJointHonorific(0, QStringLiteral("様"));
        frame->SetNote(QStringLiteral("喪中"));
        frame->SetJointNote(0, QStringLiteral("旧姓"));
        frame->UpdateImage(false);
        auto along = [&](const char* ch, int occurrence = 0) {
            const TDisplayItem* item = find(*frame, QString::fromUtf8(ch), occurrence);
            EXPECT_NE(item, nullptr) << ch;
            return item ? (horizontal ? item->DevicePosition().x() : item->DevicePosition().y()) : 0.0;
        };
        const TDisplayItem* note = find(*frame, QStringLiteral("喪"));
        ASSERT_NE(note, nullptr);
        EXPECT_LT(textHeight(*note), textHeight(*find(*frame, QStringLiteral("郎"))));
        // Given name, then the note, then the honorific, on both lines; the honorifics in one column.
        EXPECT_LT(along("郎"), along("喪"));
        EXPECT_LT(along("中") + textHeight(*note), along("様") + 2);
        EXPECT_EQ(along("様"), along("様", 1));
        EXPECT_LT(along("姓"), along("様", 1));
    }
}

TEST_F(NameFrames, CompanyBlockAndShortTitle)
{
    struct Case
    {
        const char* title;
        bool titleOnNameLine;
    };
    const Case cases[] = {{"課長代理補佐", true}, {"取締役営業部長", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TNameRect frame;
        frame.SetHorizontal(true);
        frame.SetDesignRect({0, 0, 400, 200});
        frame.SetNameKind(NameKindCompany);
        frame.SetName(QStringLiteral("山田 太郎"));
        frame.SetHonorific(QStringLiteral("様"));
        frame.SetCompany(QStringLiteral("株式会社見本商事"));
        frame.SetCorpLine(0, QStringLiteral("営業本部"));
        frame.SetTitle(QString::fromUtf8(c.title));
        frame.UpdateImage(false);
        const QStringList lines = rows(frame);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), QStringLiteral("株式会社見本商事"));
        const TDisplayItem* title = find(frame, SplitCharacters(QString::fromUtf8(c.title)).front());
        const TDisplayItem* name = find(frame, QStringLiteral("山"));
        ASSERT_TRUE(title && name);
        // The title is drawn smaller than the name.
        EXPECT_LT(textHeight(*title), textHeight(*name));
        const double titleMiddle =
            title->DevicePosition().y() - QFontMetricsF(title->font).ascent() + textHeight(*title) / 2.0;
        const double nameMiddle =
            name->DevicePosition().y() - QFontMetricsF(name->font).ascent() + textHeight(*name) / 2.0;
        if (c.titleOnNameLine) {
            EXPECT_NEAR(titleMiddle, nameMiddle, 2);
            EXPECT_LT(title->DevicePosition().x(), name->DevicePosition().x());
            EXPECT_EQ(title->DevicePosition().x(), 25);
            EXPECT_EQ(lines.size(), 3 + 1); // company, department, and the title and name on two baselines
        } else {
            EXPECT_LT(titleMiddle, nameMiddle - textHeight(*name) / 2.0);
            EXPECT_GT(title->DevicePosition().y(), yOf(frame, "営"));
            EXPECT_EQ(lines.size(), 4);
            EXPECT_EQ(lines[2], QString::fromUtf8(c.title));
        }
    }
}

TEST_F(NameFrames, CompanyNameBreaksAtTheSpaceNearestItsMiddle)
{
    struct Case
    {
        const char* company;
        QStringList companyRows;
    };
    const Case cases[] = {
        {"見本商事株式会社　東日本営業本部　第一営業部", {"見本商事株式会社", "東日本営業本部　第一営業部"}},
        {"見本商事株式会社東日本営業本部　第一", {"見本商事株式会社東日本営業本部　第一"}}, // part too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        TNameRect frame;
        frame.SetHorizontal(true);
        frame.SetDesignRect({0, 0, 250, 160});
        frame.SetNameKind(NameKindCompany);
        frame.SetCorpBreak(true);
        frame.SetName(QStringLiteral("山田 太郎"));
        frame.SetCompany(QString::fromUtf8(c.company));
        frame.UpdateImage(false);
        const QStringList lines = rows(frame);
        ASSERT_EQ(lines.size(), c.companyRows.size() + 1);
        EXPECT_EQ(lines.mid(0, c.companyRows.size()), c.companyRows);
        // Nothing is cut: the last company row ends inside the frame.
        QString lastRow = c.companyRows.back();
        const TDisplayItem* last = nullptr;
        for (const TDisplayItem* item : texts(frame)) {
            if (item->text == lastRow.right(1))
                last = item;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_LE(last->DevicePosition().x() + QFontMetricsF(last->font).horizontalAdvance(last->text),
                  1563 - 25 + 1);
    }
}

TEST_F(NameFrames, CorpLineBrokenInTwoEndsWithTheHonorific)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        TCorpRect frame;
        frame.SetHorizontal(horizontal);
        frame.SetDesignRect(horizontal ? TRect{0, 0, 200, 80} : TRect{0, 0, 80, 200});
        frame.SetCorpBreak(true);
        frame.SetText(QStringLiteral("見本商事株式会社　東日本営業本部"));
        frame.SetHonorific(QStringLiteral("御中"));
        frame.UpdateImage(false);
        const TDisplayItem* first = find(frame, QStringLiteral("見"));
        const TDisplayItem* second = find(frame, QStringLiteral("東"));
        const TDisplayItem* honorific = find(frame, QStringLiteral("中"));
        ASSERT_TRUE(first && second && honorific);
        const int th = textHeight(*first);
        if (horizontal) {
            EXPECT_EQ(first->DevicePosition().x(), 25);
            EXPECT_NEAR(second->DevicePosition().y() - first->DevicePosition().y(), th, 1);
            EXPECT_EQ(honorific->DevicePosition().y(), second->DevicePosition().y());
            const double end =
                honorific->DevicePosition().x() + QFontMetricsF(honorific->font).horizontalAdvance("中");
            EXPECT_NEAR(end, 1250 - 25, 2);
        } else {
            EXPECT_NEAR(first->DevicePosition().y() - QFontMetricsF(first->font).ascent(), 25, 1);
            EXPECT_NEAR(first->DevicePosition().x() - second->DevicePosition().x(), th, 1);
            EXPECT_NEAR(honorific->DevicePosition().x(), second->DevicePosition().x(), 1);
        }
    }

    // A short text stays on one line with the honorific behind it.
    TCorpRect frame;
    frame.SetHorizontal(true);
    frame.SetDesignRect({0, 0, 400, 80});
    frame.SetCorpBreak(true);
    frame.SetText(QStringLiteral("見本商事　営業部"));
    frame.SetHonorific(QStringLiteral("御中"));
    frame.UpdateImage(false);
    EXPECT_EQ(rows(frame), QStringList{QStringLiteral("見本商事　営業部御中")});
}

// A sender's line too long to read at its size breaks over more lines at its blanks where its parts then
// read, not inside its words for a larger size; a text without blanks breaks between its words.
TEST_F(NameFrames, CorpLineBelowItsSizeBreaksAtItsBlanksFirst)
{
    const auto lines = [](int along, int across, const char* text) {
        TCorpRect frame;
        frame.SetSender(true);
        frame.SetHorizontal(true);
        frame.SetDesignRect({0, 0, along, across});
        frame.SetText(QString::fromUtf8(text));
        frame.UpdateImage(false);
        return rows(frame);
    };
    // 14 characters of the longer part in 92 design pixels read at 1.62 mm.
    EXPECT_EQ(
        lines(100, 60, "技術開発統括本部　先端複合材料研究開発センター"),
        (QStringList{QStringLiteral("技術開発統括本部"), QStringLiteral("先端複合材料研究開発センター")}));
    EXPECT_EQ(lines(100, 60, "上席執行役員　兼　技術開発統括本部長"),
              (QStringList{QStringLiteral("上席執行役員　兼"), QStringLiteral("技術開発統括本部長")}));
    // Shorter, the part would read below 1.5 mm: it breaks further.
    EXPECT_GT(lines(60, 80, "技術開発統括本部　先端複合材料研究開発センター").size(), 2);
    const QStringList words = {QStringLiteral("株式会社"), QStringLiteral("北陸"),
                               QStringLiteral("アドバンスト"), QStringLiteral("マテリアル"),
                               QStringLiteral("ソリューションズ")};
    for (const int along : {60, 80, 100}) {
        SCOPED_TRACE(along);
        const QStringList drawn = lines(along, 80, "株式会社北陸アドバンストマテリアルソリューションズ");
        ASSERT_GT(drawn.size(), 1);
        EXPECT_EQ(drawn.join(QString()), words.join(QString()));
        // Every line ends where a word does.
        QString read;
        for (const QString& line : drawn.mid(0, drawn.size() - 1)) {
            read += line;
            QString ends;
            bool atWord = false;
            for (const QString& word : words)
                atWord = atWord || (ends += word) == read;
            EXPECT_TRUE(atWord) << line.toStdString();
        }
    }
}

// The most a name frame's least text can read, which the arrangement takes for the parts it leaves
// unmeasured: no rect, from a sliver to ample room, draws it larger, and a firm's lines reach it with room.
TEST_F(NameFrames, TheLeastTextNeverReadsAboveItsCap)
{
    struct Case
    {
        const char* what;
        std::function<void(TNameRect&)> make;
        // Given ample room, the least text reads at the cap (1) or below it (-1).
        int reached;
    };
    const auto company = [](int fixed, double ratio, const char* department) {
        return [=](TNameRect& frame) {
            frame.SetNameKind(NameKindCompany);
            frame.SetFixedFontSize(fixed);
            frame.SetName(QStringLiteral("小鳥遊 陽翔"));
            frame.SetHonorific(QStringLiteral("様"));
            frame.SetCompany(QStringLiteral("独立行政法人中央泉州商事後継者育成光栄機構しまなみ食品"));
            frame.SetCorpLine(0, QString::fromUtf8(department));
            frame.SetTitle(QStringLiteral("上席執行役員　兼　技術開発統括本部長"));
            frame.SetCompanyRatio(ratio);
            frame.SetCorpBreak(true);
        };
    };
    const Case cases[] = {
        {"a firm's lines at 30 pt", company(24, 0.7, "開発部"), 1},
        {"a firm's lines at the designed size", company(0, 0.7, "開発部"), 1},
        {"a company line larger than the name", company(24, 1.2, "開発部"), 1},
        {"a blank department", company(24, 0.7, "　"), 1},
        {"a short title beside the name",
         [](TNameRect& frame) {
             frame.SetNameKind(NameKindCompany);
             frame.SetFixedFontSize(24);
             frame.SetName(QStringLiteral("山田 太郎"));
             frame.SetCompany(QStringLiteral("株式会社見本商事"));
             frame.SetTitle(QStringLiteral("課長"));
         },
         1},
        {"a firm's name alone",
         [](TNameRect& frame) {
             frame.SetNameKind(NameKindCompany);
             frame.SetIgnoreName(true);
             frame.SetName(QStringLiteral("株式会社見本商事　東京支店"));
             frame.SetHonorific(QStringLiteral("御中"));
         },
         1},
        {"joint names with notes",
         [](TNameRect& frame) {
             frame.SetNameKind(NameKindPerson);
             frame.SetName(QStringLiteral("佐々木 一郎"));
             frame.SetHonorific(QStringLiteral("様"));
             frame.SetJointCount(1);
             frame.SetJointName(0, QStringLiteral("洋子"));
             frame.SetJointNote(0, QStringLiteral("喪中"));
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNameRect frame;
        frame.SetHorizontal(true);
        c.make(frame);
        frame.SetDesignRect({0, 0, 400, 100});
        const std::optional<double> cap = frame.LeastEmCapMm();
        ASSERT_TRUE(cap);
        double largest = -1;
        for (const int along : {12, 20, 40, 80, 120, 200, 300, 420, 700, 1200})
            for (const int across : {10, 14, 20, 30, 50, 76, 82, 120, 200, 400, 1200}) {
                frame.SetDesignRect({0, 0, along, across});
                const double least = frame.EmRangeMm().first;
                EXPECT_LE(least, *cap) << along << " x " << across;
                largest = std::max(largest, least);
            }
        if (c.reached > 0)
            EXPECT_NEAR(largest, *cap, 1e-9);
        else if (c.reached < 0)
            EXPECT_LT(largest, *cap);
    }
    // Vertical lines answer no cap.
    TNameRect vertical;
    vertical.SetHorizontal(false);
    company(24, 0.7, "開発部")(vertical);
    EXPECT_FALSE(vertical.LeastEmCapMm());
}

// The largest em a name or company-line frame answers bounds every rect it can be set in: the label
// arrangement leaves out a step toward the addressee where the addressee reads at it. Each frame is set at
// lengths and extents from far too small to ample; the ample rect reaches the bound.
TEST_F(NameFrames, NoRectPrintsATextAboveTheLargestEmItsFrameAnswers)
{
    const auto corp = [](bool horizontal, const char* text, bool sender) {
        auto frame = std::make_unique<TCorpRect>();
        frame->SetHorizontal(horizontal);
        frame->SetSender(sender);
        frame->SetCorpBreak(true);
        frame->SetText(QString::fromUtf8(text));
        frame->SetHonorific(sender ? QString() : QStringLiteral("御中"));
        return std::unique_ptr<TMetaRect>(std::move(frame));
    };
    const auto company = [](bool horizontal, double ratio) {
        auto frame = std::make_unique<TNameRect>();
        frame->SetHorizontal(horizontal);
        frame->SetNameKind(NameKindCompany);
        frame->SetName(QStringLiteral("山田 太郎"));
        frame->SetHonorific(QStringLiteral("様"));
        frame->SetCompany(QStringLiteral("株式会社見本商事"));
        frame->SetCorpLine(0, QStringLiteral("営業本部"));
        frame->SetTitle(QStringLiteral("課長"));
        frame->SetCompanyRatio(ratio);
        frame->SetTitleRatio(ratio);
        return std::unique_ptr<TMetaRect>(std::move(frame));
    };
    const auto joint = [](bool horizontal) {
        auto frame =
            person({0, 0, 1, 1}, QStringLiteral("山田 太郎"), {QStringLiteral("花子"), QStringLiteral("一")});
        frame->SetHorizontal(horizontal);
        frame->SetHonorific(QStringLiteral("様"));
        frame->SetJointHonorific(0, QStringLiteral("様"));
        frame->SetNote(QStringLiteral("様方"));
        frame->SetJointNote(1, QStringLiteral("くん"));
        return std::unique_ptr<TMetaRect>(std::move(frame));
    };
    struct Case
    {
        const char* what;
        std::unique_ptr<TMetaRect> frame;
    };
    Case cases[] = {
        {"company line", corp(true, "見本商事株式会社", false)},
        {"company line broken at its blank", corp(true, "見本商事株式会社　東日本営業本部", false)},
        {"vertical company line", corp(false, "見本商事株式会社　東日本営業本部", false)},
        {"sender line wrapped below the floor",
         corp(true, "株式会社北陸アドバンストマテリアルソリューションズ", true)},
        {"company block", company(true, 0.8)},
        {"company block with larger ratios", company(true, 1.25)},
        {"vertical company block", company(false, 0.8)},
        {"joint names with notes", joint(true)},
        {"vertical joint names", joint(false)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMetaRect& frame = *c.frame;
        const std::optional<double> largest = frame.LargestEmMm();
        ASSERT_TRUE(largest);
        double most = 0;
        for (const int along : {20, 45, 80, 130, 200, 320, 900, 2400})
            for (const int across : {6, 11, 17, 26, 40, 64, 100, 160, 900}) {
                frame.SetDesignRect(frame.Horizontal() ? TRect{0, 0, along, across}
                                                       : TRect{0, 0, across, along});
                const double em = frame.EmRangeMm().second;
                EXPECT_LE(em, *largest + 1e-9) << along << " x " << across;
                most = std::max(most, em);
            }
        // Within the pixel a ratio's height is cut to.
        EXPECT_GT(most, *largest - 25.4 / 600);
    }

    // A vertical column stretches its em by the font's character width: no bound is answered.
    TCorpRect narrow;
    narrow.SetHorizontal(false);
    TFontSpec font = narrow.Font();
    font.width = 20;
    narrow.SetFont(font, 0);
    EXPECT_FALSE(narrow.LargestEmMm());
}

// A firm's line whose share of the name's height truncates to none, in a frame squeezed to almost nothing,
// draws at the least size the canvas draws, never at the canvas's default size: no text reads larger than
// the frame's room across or than the largest em the frame answers.
TEST_F(NameFrames, AFirmsLineLeftNoHeightDrawsNoLargerThanItsRoom)
{
    TNameRect frame;
    frame.SetHorizontal(true);
    frame.SetNameKind(NameKindCompany);
    frame.SetName(QStringLiteral("山田 太郎"));
    frame.SetHonorific(QStringLiteral("様"));
    frame.SetCompany(QStringLiteral("株式会社見本商事"));
    frame.SetCorpLine(0, QStringLiteral("営業本部"));
    frame.SetTitle(QStringLiteral("上席執行役員　兼　技術開発統括本部長"));
    frame.SetTitleRatio(0.1);
    const std::optional<double> largest = frame.LargestEmMm();
    ASSERT_TRUE(largest);
    const double pixel = 25.4 / 600;
    int leastDrawn = 0; // rects where a line draws at a pixel
    for (const int along : {8, 12, 16, 24, 40, 64, 100, 200})
        for (const int across : {4, 6, 8, 12, 16, 24, 40}) {
            frame.SetDesignRect({0, 0, along, across});
            const auto [least, most] = frame.EmRangeMm();
            if (most < 0)
                continue;
            EXPECT_LE(most, across * 25.4 / 96) << along << " x " << across;
            EXPECT_LE(most, *largest + 1e-9) << along << " x " << across;
            leastDrawn += least < pixel + 1e-9 ? 1 : 0;
        }
    EXPECT_GT(leastDrawn, 0);
}

TEST_F(NameFrames, NamesOutsideShiftJisAreDrawnAsWritten)
{
    // 𠮷 has no CP932 form, 葛 takes a variation selector; 髙 and 﨑 are in CP932. The person layout measures
    // on the CP932 form and places each character in its cell, so 𠮷 stands where 山 would.
    const QString yoshida = QString::fromUtf8("𠮷田 太郎");
    const QStringList joints = {QString::fromUtf8("髙﨑 花子"), QString::fromUtf8("葛\U000E0100城 一郎")};
    auto frame = person({0, 0, 300, 150}, yoshida, joints);
    auto plain = person({0, 0, 300, 150}, QStringLiteral("山田 太郎"), joints);
    frame->UpdateImage(false);
    plain->UpdateImage(false);
    EXPECT_EQ(rows(*frame), (QStringList{yoshida, joints[0], joints[1]}));
    EXPECT_EQ(xOf(*frame, "𠮷"), xOf(*plain, "山"));
    EXPECT_EQ(xOf(*frame, "太"), xOf(*plain, "太"));

    // The company layout and the company-line frame.
    TNameRect company;
    company.SetHorizontal(true);
    company.SetDesignRect({0, 0, 400, 200});
    company.SetNameKind(NameKindCompany);
    company.SetName(yoshida);
    company.SetHonorific(QStringLiteral("様"));
    company.SetCompany(QString::fromUtf8("𠮷野商事"));
    company.UpdateImage(false);
    EXPECT_EQ(rows(company), (QStringList{QString::fromUtf8("𠮷野商事"), QString::fromUtf8("𠮷田 太郎様")}));
    TCorpRect line;
    line.SetHorizontal(true);
    line.SetDesignRect({0, 0, 400, 80});
    line.SetText(QString::fromUtf8("𠮷野商事"));
    line.SetHonorific(QStringLiteral("御中"));
    line.UpdateImage(false);
    EXPECT_EQ(rows(line), QStringList{QString::fromUtf8("𠮷野商事御中")});
}

TEST_F(NameFrames, AdditionHeadingAndFixedText)
{
    TAdditionRect frame;
    frame.SetHorizontal(true);
    frame.SetDesignRect({0, 0, 300, 30});
    frame.SetHeading(QStringLiteral("TEL"));
    frame.SetText(QStringLiteral("03-1234-5678"));
    frame.UpdateImage(false);
    EXPECT_EQ(frame.Metafile().AllText().remove(u' '), QStringLiteral("TEL03-1234-5678"));

    // A merged item empties on clear; a fixed text is the user's and stays.
    frame.SetItemKind(AdditionSenderContact1);
    frame.Clear();
    EXPECT_EQ(frame.Text(), QString());
    frame.SetItemKind(AdditionFixedText);
    frame.SetText(QStringLiteral("謹賀新年"));
    frame.Clear();
    EXPECT_EQ(frame.Text(), QStringLiteral("謹賀新年"));
    TAdditionRect copy;
    copy.Assign(frame);
    EXPECT_EQ(copy.Text(), QStringLiteral("謹賀新年"));
}

// A long e-mail address or URL that would read below 1.5 mm on one line breaks after a "/" or before an "@"
// or "." onto further lines where the frame has room across for them, as many as read larger; what reads
// above it, what has no such place and a frame too thin for two lines keep one line.
TEST_F(NameFrames, LongContactsBreakOntoFurtherLinesWhereTheyWouldReadTooSmall)
{
    const QString mail =
        QStringLiteral("yamada.taro.sales-division-headquarters@mail.example-corporations.jp");
    const QString url = QStringLiteral("https://www.example-corporation.co.jp/sales/division/headquarters/");
    const QString longUrl =
        QStringLiteral("https://www.long-company-name-of-the-sender.example.co.jp/company/access/index.html");
    struct Case
    {
        const char* what;
        QString heading, text;
        int along, across; // design pixels
        int lines;
    };
    const Case cases[] = {
        {"an e-mail address", QStringLiteral("E-Mail"), mail, 200, 30, 2},
        {"a URL", QStringLiteral("URL"), url, 200, 30, 2},
        {"a long URL in a short deep frame", QStringLiteral("URL"), longUrl, 130, 45, 4},
        {"an e-mail address with room on one line", QStringLiteral("E-Mail"), mail, 700, 30, 1},
        {"a frame too thin for two lines", QStringLiteral("E-Mail"), mail, 200, 12, 1},
        {"a telephone number", QStringLiteral("TEL"), QStringLiteral("03-1234-5678-0000-1111-2222-3333"), 60,
         30, 1},
    };
    for (const Case& c : cases) {
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (horizontal ? " in rows" : " in columns"));
            TAdditionRect frame;
            frame.SetHorizontal(horizontal);
            frame.SetDesignRect(horizontal ? TRect{0, 0, c.along, c.across} : TRect{0, 0, c.across, c.along});
            frame.SetHeading(c.heading);
            frame.SetText(c.text);
            frame.UpdateImage(false);
            const QStringList drawn = readingLines(frame);
            ASSERT_EQ(drawn.size(), c.lines) << drawn.join(u'|').toStdString();
            EXPECT_EQ(drawn.join(QString()).remove(u' '), QString(c.heading + c.text).remove(u' '));
            if (c.lines >= 2) {
                EXPECT_TRUE(drawn[0].startsWith(c.heading));
                for (int i = 1; i < c.lines; ++i)
                    EXPECT_TRUE(drawn[i].startsWith(u'@') || drawn[i].startsWith(u'.') ||
                                drawn[i - 1].endsWith(u'/'))
                        << drawn.join(u'|').toStdString();
                for (const TDisplayItem* item : texts(frame))
                    EXPECT_GE(item->font.pixelSize() * 25.4 / 600, 1.5);
                // The second line starts where the address does, under it: its first glyph stands the
                // heading's width further along than the first line's.
                const std::vector<const TDisplayItem*> items = texts(frame);
                const auto along = [&](const TDisplayItem* item) {
                    return horizontal ? item->DevicePosition().x() : item->DevicePosition().y();
                };
                const auto across = [&](const TDisplayItem* item) {
                    return horizontal ? item->DevicePosition().y() : -item->DevicePosition().x();
                };
                const double firstLine = across(items.front());
                double start[2] = {1e9, 1e9};
                for (const TDisplayItem* item : items) {
                    const int line = across(item) > firstLine + 1 ? 1 : 0;
                    start[line] = std::min(start[line], along(item));
                }
                const QFontMetricsF metrics(items.front()->font);
                EXPECT_NEAR(start[1] - start[0], metrics.horizontalAdvance(c.heading + QStringLiteral("  ")),
                            0.1 * metrics.height());
            }
        }
    }
}

// ---- records ----

// The text frame part of a record as a given version wrote it.
QByteArray metaRecord(int version, bool horizontal = true)
{
    QByteArray bytes;
    TFrameWriter w(bytes);
    for (const int v : {10, 20, 110, 70})
        w.WriteInt32(v);
    if (version > 200)
        w.WriteByte(1);
    w.WriteInt32(ShiftJisCharset);
    WriteInvertedString(ToAnsi(QStringLiteral("ＭＳ 明朝")), w);
    w.WriteInt32(12);
    w.WriteInt32(0);
    w.WriteUInt32(0);
    if (version >= 600)
        w.WriteInt32(0);
    w.WriteByte(horizontal ? 1 : 0);
    if (version >= 200)
        w.WriteByte(0);
    return bytes;
}

template <class Frame> void load(Frame& frame, const QByteArray& bytes, int version)
{
    VersionScope scope(version);
    TFrameReader reader(bytes);
    frame.LoadFromStream(reader);
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST_F(NameFrames, NameRecords)
{
    struct Case
    {
        int version;
        QByteArray tail;
        bool printed;
        int level;
    };
    const Case cases[] = {
        {100, {}, true, 3},
        {200, QByteArray(1, '\0'), false, 3},
        {500, QByteArray("\x01\x05\0\0\0", 5), true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TNameRect frame;
        frame.SetHonorificPrinted(!c.printed);
        load(frame, metaRecord(c.version) + c.tail, c.version);
        EXPECT_EQ(frame.HonorificPrinted(), c.printed);
        EXPECT_EQ(frame.Level(), c.level);
        EXPECT_EQ(frame.GetDesignRect(), (TRect{10, 20, 110, 70}));
    }

    // A version-100 name prints its honorific.
    TNameRect frame;
    load(frame, metaRecord(100), 100);
    frame.SetName(QStringLiteral("山田 太郎"));
    frame.SetHonorific(QStringLiteral("様"));
    frame.UpdateImage(false);
    EXPECT_TRUE(frame.Metafile().AllText().endsWith(QStringLiteral("様")));

    // The newest form reads back what it wrote, and Assign takes the printed byte and the level.
    TNameRect copy;
    copy.Assign(frame);
    frame.SetHonorificPrinted(false);
    frame.SetLevel(4);
    QByteArray saved;
    TFrameWriter writer(saved);
    frame.SaveToStream(writer);
    TNameRect back;
    load(back, saved, CurrentFileVersion);
    EXPECT_FALSE(back.HonorificPrinted());
    EXPECT_EQ(back.Level(), 4);
    copy.Assign(back);
    EXPECT_FALSE(copy.HonorificPrinted());
    EXPECT_EQ(copy.Level(), 4);
}

TEST_F(NameFrames, AdditionRecords)
{
    struct Case
    {
        int version;
        QByteArray tail;
        quint8 kind;
        const char* text;
    };
    auto kindAndText = [](quint8 kind, const char* text) {
        QByteArray bytes(1, char(kind));
        if (kind == 0) {
            TFrameWriter w(bytes);
            WriteInvertedString(ToAnsi(QString::fromUtf8(text)), w);
        }
        return bytes;
    };
    const QByteArray visible(1, '\1');
    const QByteArray level5("\x05\0\0\0", 4);
    const Case cases[] = {
        {200, visible + kindAndText(5, ""), 13, ""},
        {200, visible + kindAndText(8, ""), 19, ""},
        {200, visible + kindAndText(2, ""), 2, ""},
        {200, visible + kindAndText(0, "謹賀新年"), 0, "謹賀新年"},
        {102, visible, 19, ""},
        {500, kindAndText(5, "") + level5, 5, ""},
        {600, kindAndText(0, "賀正") + level5, 0, "賀正"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(int(c.kind));
        TAdditionRect frame;
        load(frame, metaRecord(c.version) + c.tail, c.version);
        EXPECT_EQ(frame.ItemKind(), c.kind);
        EXPECT_EQ(frame.Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(frame.Level(), c.version >= 500 ? 5 : 3);
    }

    // The old form's second visible byte replaces the first (old kind 8 is the sender's first contact).
    TAdditionRect hidden;
    load(hidden, metaRecord(200) + QByteArray(1, '\0') + kindAndText(8, ""), 200);
    EXPECT_FALSE(hidden.Visible());

    // A fixed text survives a clear and is saved.
    TAdditionRect fixed;
    load(fixed, metaRecord(600) + kindAndText(0, "賀正") + level5, 600);
    fixed.Clear();
    QByteArray saved;
    TFrameWriter writer(saved);
    fixed.SaveToStream(writer);
    EXPECT_EQ(saved, metaRecord(600) + kindAndText(0, "賀正") + level5);
}

} // namespace
