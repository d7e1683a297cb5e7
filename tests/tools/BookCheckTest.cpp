// Generated books: the same seed makes the same book of every kind of recipient and sender, written through
// the table engine; bookcheck prints one such book on a sample of papers and finds no broken promise but the
// ones listed as not yet held.
#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "designers/DesignerData.h"
#include "platform/TableEngine.h"
#include "support/BookGenerator.h"
#include "support/CareOfPlace.h"
#include "support/DesignerFolders.h"
#include "support/FaceWords.h"
#include "support/PdfWords.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

QString GeneratedField(const TMemoryRow& row, const char* field)
{
    const QVariant v = row.Fields.value(QLatin1String(field));
    return v.typeId() == QMetaType::QByteArray ? HexTextToWide(v.toByteArray()) : v.toString();
}

TEST(BookGenerator, SameSeedSameBookOfEveryKind)
{
    const BookGenerator::Book a = BookGenerator::Generate(105, 300, 40);
    const BookGenerator::Book b = BookGenerator::Generate(105, 300, 40);
    const BookGenerator::Book c = BookGenerator::Generate(106, 300, 40);
    ASSERT_EQ(a.recipients.size(), 300u);
    ASSERT_EQ(a.senders.size(), 40u);
    bool same = true, differs = false;
    for (size_t i = 0; i < a.recipients.size(); ++i) {
        same = same && a.recipients[i].row.Fields == b.recipients[i].row.Fields;
        differs = differs || a.recipients[i].row.Fields != c.recipients[i].row.Fields;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);

    // What a book of 300 holds: every kind the print must keep its promises for.
    std::set<QString> kinds, seen;
    int shortest = 100, longest = 0;
    for (const BookGenerator::Recipient& r : a.recipients) {
        kinds.insert(r.kind);
        const QString corp = GeneratedField(r.row, "CorpKanji");
        if (!corp.isEmpty()) {
            shortest = qMin(shortest, int(corp.size()));
            longest = qMax(longest, int(corp.size()));
        }
        const QString address =
            GeneratedField(r.row, "Adrs1") + GeneratedField(r.row, "Adrs2") + GeneratedField(r.row, "Adrs3");
        const QString name = GeneratedField(r.row, "NameKanji");
        const std::pair<const char*, bool> marks[] = {
            {"様方", !r.careOf.isEmpty() && address.contains(r.careOf)},
            {"大字", address.contains(QStringLiteral("大字"))},
            {"kanji numerals", address.contains(QStringLiteral("丁目")) &&
                                   !address.contains(QRegularExpression("[０-９]丁目"))},
            {"floor", address.contains(QStringLiteral("階"))},
            {"room", address.contains(QStringLiteral("号室"))},
            {"representative", r.barcode.isEmpty()},
            {"𠮷", name.contains(QStringLiteral("𠮷"))},
            {"髙 or 﨑", name.contains(QStringLiteral("髙")) || name.contains(QStringLiteral("﨑"))},
            {"辻", name.contains(QStringLiteral("辻"))},
            {"joint of the same surname",
             !GeneratedField(r.row, "Joint1").isEmpty() && !GeneratedField(r.row, "Joint1").contains(u' ')},
            {"joint of another surname", GeneratedField(r.row, "Joint1").contains(u' ')},
            {"three other surnames",
             GeneratedField(r.row, "Joint3").contains(u' ') &&
                 !GeneratedField(r.row, "Joint1").startsWith(name.section(u' ', 0, 0))},
            {"気付", !r.careOf.isEmpty() && r.careOf.endsWith(QStringLiteral("気付"))},
            {"様方 of a firm's record", !r.careOf.isEmpty() && r.careOf.endsWith(QStringLiteral("様方")) &&
                                            r.kind != QLatin1String("person")},
            {"care-of after a building",
             GeneratedField(r.row, "Adrs3").contains(QRegularExpression("(階|号室).*(気付|様方)$"))},
            {"text after the care-of",
             GeneratedField(r.row, "Adrs3").contains(QRegularExpression("(気付|様方)[ 　]\\S"))},
            {"fields at their limits", ToAnsi(GeneratedField(r.row, "Adrs1")).size() == 32 &&
                                           ToAnsi(GeneratedField(r.row, "Adrs2")).size() == 100 &&
                                           ToAnsi(GeneratedField(r.row, "Adrs3")).size() == 116},
            {"千 in a lot", address.contains(QRegularExpression("字\\S+千\\S*番地"))},
            {"Latin letters in a building", address.contains(QRegularExpression("[Ａ-Ｚ]{1,2}(棟|タワー)"))},
            {"Ｆ floor", address.contains(QRegularExpression("[０-９]Ｆ"))}};
        for (const auto& [mark, holds] : marks)
            if (holds)
                seen.insert(QString::fromUtf8(mark));
    }
    EXPECT_EQ(kinds, (std::set<QString>{"person", "firm person", "firm 御中", "firm department 御中",
                                        "firm title"}));
    EXPECT_EQ(seen.size(), 20u) << QStringList(seen.begin(), seen.end()).join(u' ').toStdString();
    EXPECT_LE(shortest, 3);
    EXPECT_EQ(longest, 45);

    std::set<QString> senderKinds;
    std::set<int> contactCounts;
    bool longUrl = false, mail = false, longContact = false;
    std::set<QString> named;
    for (const BookGenerator::Sender& s : a.senders) {
        senderKinds.insert(s.kind);
        if (s.name.isEmpty() || s.company.startsWith(QStringLiteral("丸髙")))
            named.insert(s.company);
        contactCounts.insert(int(s.contacts.size()));
        for (const QString& contact : s.contacts) {
            longUrl = longUrl || (contact.startsWith(QStringLiteral("URL")) && contact.size() > 60);
            mail = mail || contact.contains(u'@');
            longContact = longContact || contact.size() > 63 + 6;
        }
    }
    EXPECT_TRUE(longContact);
    for (const char* company : {"丸髙精機株式会社", "特定非営利活動法人　ふるさと里山ネットワーク",
                                "一般財団法人　伝統工芸ならびに後継者育成振興財団"})
        EXPECT_TRUE(named.count(QString::fromUtf8(company))) << company;
    EXPECT_EQ(senderKinds, (std::set<QString>{"person", "firm", "shop", "organisation"}));
    EXPECT_EQ(contactCounts, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(longUrl);
    EXPECT_TRUE(mail);
}

TEST(BookGenerator, BookReadsBackThroughTheTableEngine)
{
    TDesignerFolders folders;
    ASSERT_TRUE(folders.FoldersMade());
    const BookGenerator::Book book = BookGenerator::Generate(7, 60, 8);
    const QString folder = folders.FilePath(QStringLiteral("book"));
    TableSession::global().addPassword(TablePassword);
    QString error;
    ASSERT_TRUE(BookGenerator::WriteBook(book, folder, &error)) << error.toStdString();
    std::vector<TMemoryRow> rows, senders;
    ASSERT_TRUE(ReadTableRows(folder + QStringLiteral("/Adrs.DB"), rows, &error)) << error.toStdString();
    ASSERT_TRUE(ReadTableRows(folder + QStringLiteral("/Sender.DB"), senders, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), book.recipients.size());
    ASSERT_EQ(senders.size(), book.senders.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TMemoryRow& stored = book.recipients[i].row;
        EXPECT_EQ(rows[i].RecNo(), stored.RecNo());
        for (const char* field :
             {"NameKanji", "CorpKanji", "Dptmnt", "Adrs1", "Adrs2", "Adrs3", "Pos", "Joint1"})
            EXPECT_EQ(rows[i].Text(QLatin1String(field)), stored.Text(QLatin1String(field))) << field;
    }
    EXPECT_EQ(LoadDefaultSender(folder + u'/'), book.defaultSender);
}

// The promises bookcheck finds broken on the sample, as "promise paper set": their lines are told on the
// output but not counted. A listed one the sample keeps fails, so that the list only shrinks.
const std::set<std::string> BookCheckNotYetHeld = {};

// One fixed book on a few papers of each kind (postcard, reply face, envelopes, a label sheet), both sets,
// without the barcode and at 8 and 11 points.
TEST(BookCheck, SampleKeepsThePromisesThatHold)
{
    QTemporaryDir home;
    const ToolRun run = RunTool(QStringLiteral(TOVAREL_PROGRAM_DIR "bookcheck"),
                                {"--seed", "110", "--records", "6", "--senders", "4", "--papers",
                                 "0,3,8,15,20", "--barcodes", "off,8,11"},
                                home.path());
    const QString out = QString::fromUtf8(run.out);
    ASSERT_TRUE(out.startsWith(QStringLiteral("SEED 110\n"))) << out.toStdString() << run.err.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("\nSUMMARY seed=110 "))) << run.err.toStdString();
    std::set<std::string> found;
    static const QRegularExpression broken(QStringLiteral(
        "^BROKEN seed=110 paper=(\\d+) \".*\" set=(\\w+) barcode=\\S+ record=-?\\d+ promise=(\\w+)"));
    for (const QString& line : out.split(u'\n')) {
        const QRegularExpressionMatch m = broken.match(line);
        if (!m.hasMatch())
            continue;
        const std::string key =
            (m.captured(3) + QStringLiteral(" Paper") + m.captured(1) + u' ' + m.captured(2)).toStdString();
        found.insert(key);
        if (BookCheckNotYetHeld.count(key))
            std::cout << "[ NOT YET  ] " << line.toStdString() << std::endl;
        else
            ADD_FAILURE() << line.toStdString();
    }
    for (const std::string& key : BookCheckNotYetHeld)
        if (!found.count(key))
            ADD_FAILURE() << key << " holds now: take it off BookCheckNotYetHeld";
    EXPECT_EQ(run.exitCode, found.empty() ? 0 : 1);
    // Every paper of the sample prints its faces.
    EXPECT_TRUE(
        out.contains(QRegularExpression(QStringLiteral("SUMMARY seed=110 layouts=\\d+ faces=[1-9]"))));
}

// Books that once broke a promise, each on the one cell that showed it: a sender with four contacts whose
// band is stacked in rows beside the bars (each contact keeps a row of its own), and an organisation whose
// contacts stood 23 mm past its lines on 角形2号 in the manual set, a wide URL frame reaching over the
// addressee's name (they now stand beside its lines), a household on 長形4号 横 without the barcode whose
// three contacts stood 52 mm from it, the one place tried beside its names running into its address, and a
// firm on 長形4号 縦 whose contacts stood a column too far, measured by their line boxes and not their ink; a
// sender whose second contact's URL begins the third's and is printed again as the fourth, read as its frames
// merged them (a postcard's grid and a lying envelope's side-by-side blocks); a title 部長 before its name
// 長谷川湊 in the automatic set's name frame, set a glyph a run, whose 長 both hold (read as neither's, the
// title stood a name's length from it).
TEST(BookCheck, CellsThatOnceBrokeKeepThePromises)
{
    const struct
    {
        const char *seed, *records, *paper, *barcodes;
        const char* set = "manual";
        const char* senders = nullptr;
    } cells[] = {{"424242", "2", "15", "off,8"},
                 {"918273", "1", "12", "off"},
                 {"1214171", "1", "11", "off"},
                 {"709", "2", "9", "off"},
                 {"289908691", "10", "0,11", "off,11"},
                 {"549639199", "1", "0", "off", "automatic", "5"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.seed);
        QTemporaryDir home;
        QStringList args = {"--seed", c.seed, "--records", c.records, "--papers", c.paper, "--sets", c.set,
                            "--barcodes", c.barcodes, "--no-oneway"};
        if (c.senders)
            args << "--senders" << c.senders;
        const ToolRun run = RunTool(QStringLiteral(TOVAREL_PROGRAM_DIR "bookcheck"), args, home.path());
        const QString out = QString::fromUtf8(run.out);
        ASSERT_TRUE(out.contains(QStringLiteral("\nSUMMARY seed=%1 ").arg(QLatin1String(c.seed))))
            << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("BROKEN seed"))) << out.toStdString();
        EXPECT_EQ(run.exitCode, 0);
    }
}

// A line of glyphs one em apart along, from its start: a column from the top (vertical) or a row from the
// left, its centre across at `across` mm (x of a column, y of a row).
std::vector<CareOfPlace::Piece> Glyphs(const QString& text, bool vertical, double across, double start,
                                       double em, int frame = 0)
{
    std::vector<CareOfPlace::Piece> out;
    double at = start;
    for (const QChar c : text) {
        if (c != u' ')
            out.push_back(
                {vertical ? QRectF(across - em / 2, at, em, em) : QRectF(at, across - em / 2, em, em), em,
                 QString(c), frame});
        at += em * 1.05;
    }
    return out;
}

// Pieces whose frame is known to end at far (mm along), as the tool knows a frame's rect.
std::vector<CareOfPlace::Piece> EndingAt(std::vector<CareOfPlace::Piece> pieces, double far)
{
    for (CareOfPlace::Piece& piece : pieces)
        piece.farSide = far;
    return pieces;
}

// Where a care-of stands among its address's lines, on glyphs placed as the prints place them: a column at
// the foot of the building's column, in a frame of its own at the design's pitch, a row set to the end of its
// line or of its frame, a care-of broken over two lines that one holds, and run on after the building.
TEST(BookCheck, CareOfStandsAsTheAddressLinesDo)
{
    const QString building = QStringLiteral("神宮前メディカルスクエア東棟十二階一二〇五号室");
    const QString careOf = QStringLiteral("山本建設株式会社気付");
    const QString twoRows = QStringLiteral("株式会社なにわ企画　高橋　誠様方");
    const struct
    {
        const char* what;
        bool vertical;
        std::vector<std::vector<CareOfPlace::Piece>> lines;
        const char* told; // empty where it stands in place
    } cases[] = {
        {"vertical, at the foot of the building's column",
         true,
         {Glyphs("神奈川県足柄上郡山北町中川", true, 90.4, 27.8, 1.19, 0),
          Glyphs("３丁目２７番１５号", true, 85.3, 27.8, 1.19, 1),
          Glyphs(building, true, 81.05, 27.8, 1.19, 2), Glyphs(careOf, true, 79.6, 101.2, 1.19, 2)},
         "stand apart from the line before: 1.45 mm across (the address's lines 4.25 mm to 5.10 mm apart), "
         "beginning 44.72 mm past the end of the line before"},
        {"vertical, the next column at the address's pitch",
         true,
         {Glyphs("神奈川県足柄上郡山北町中川", true, 90.4, 27.8, 2.2, 0),
          Glyphs("３丁目２７番１５号", true, 85.3, 27.8, 2.2, 1), Glyphs(building, true, 80.4, 27.8, 2.2, 2),
          Glyphs(careOf, true, 75.2, 27.8, 2.2, 2)},
         ""},
        {"vertical, the next column a little lower (a frame of its own)",
         true,
         {Glyphs("神奈川県足柄上郡山北町中川", true, 90.4, 27.8, 2.2, 0),
          Glyphs(building, true, 85.3, 30.0, 2.2, 1), Glyphs(careOf, true, 79.6, 30.2, 2.2, 2)},
         ""},
        {"horizontal, the next row",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs(building, false, 44, 20, 3, 0), Glyphs(careOf, false, 48, 20, 3, 0)},
         ""},
        {"horizontal, stepped to the end of its row as the building's row is",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs(building, false, 44, 20, 3, 0), Glyphs(careOf, false, 47.5, 61, 3, 0)},
         ""},
        {"horizontal, past the end of a short row before, neither at the start nor the far side",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs("芝パークビル", false, 44, 20, 3, 0), Glyphs(careOf, false, 48, 45, 3, 0)},
         "stand apart from the line before: 4.00 mm across (the address's lines 4.00 mm apart), beginning "
         "6.25 mm past the end of the line before (25.00 mm from where the address's lines begin, ending "
         "9.25 mm from the far side)"},
        {"horizontal, past the end of a short row before, stepped to where its frame ends",
         false,
         {EndingAt(Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0), 76.5),
          EndingAt(Glyphs("芝パークビル", false, 44, 20, 3, 0), 76.5),
          EndingAt(Glyphs(careOf, false, 48, 45, 3, 0), 76.5)},
         ""},
        {"vertical, hanging from the foot of its frame past a short column",
         true,
         {EndingAt(Glyphs("神奈川県足柄上郡山北町中川", true, 90.4, 27.8, 2.2, 0), 123.0),
          EndingAt(Glyphs("３丁目２７番１５号", true, 85.3, 27.8, 2.2, 0), 123.0),
          EndingAt(Glyphs(careOf, true, 80.2, 101.2, 2.2, 0), 123.0)},
         ""},
        // A PDF's words do not tell where the frame ends: the comparison with another build takes this
        // build's care-of as its frames tell it.
        {"vertical, hanging from the foot of its frame, read without the frame's end",
         true,
         {Glyphs("神奈川県足柄上郡山北町中川", true, 90.4, 27.8, 2.2, 0),
          Glyphs("３丁目２７番１５号", true, 85.3, 27.8, 2.2, 0), Glyphs(careOf, true, 80.2, 101.2, 2.2, 0)},
         "stand apart from the line before"},
        {"horizontal, a row too far",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs(building, false, 44, 20, 3, 0), Glyphs(careOf, false, 56, 20, 3, 0)},
         "12.00 mm across (the address's lines 4.00 mm apart)"},
        {"horizontal, broken over two rows that one holds",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs(building, false, 44, 20, 3, 0), Glyphs("株式会社なにわ企画", false, 48, 20, 3, 0),
          Glyphs("高橋　誠様方", false, 52, 20, 3, 0)},
         "stand on 2 lines where one holds them"},
        {"horizontal, broken over two rows where one would not hold it",
         false,
         {Glyphs("東京都港区芝公園", false, 40, 20, 3, 0), Glyphs("ノースゲートビル", false, 44, 20, 3, 0),
          Glyphs("株式会社なにわ企画", false, 48, 20, 3, 0), Glyphs("高橋　誠様方", false, 52, 20, 3, 0)},
         ""},
        {"horizontal, run on after the building",
         false,
         {Glyphs("東京都港区芝公園四丁目二番八号", false, 40, 20, 3, 0),
          Glyphs(building + u' ' + careOf, false, 44, 20, 3, 0)},
         "do not begin a line of their own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CareOfPlace::Piece> pieces;
        for (const auto& line : c.lines)
            pieces.insert(pieces.end(), line.begin(), line.end());
        const std::string told = CareOfPlace::Check(
            pieces, c.vertical, QString(c.what).contains(QStringLiteral("two rows")) ? twoRows : careOf);
        if (*c.told)
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

// An address line ends at a blank, between words or where its field ends; where it ends inside a word of the
// record's fields, the check tells where (a face the other build prints so is what needs this build's words
// kept whole: needed-by=words). A face printed as shown (a card, a reply face) has the sender's address as
// its own, checked by the sender's fields.
TEST(BookCheck, AddressLinesEndBetweenWords)
{
    const QStringList fields = {
        QStringLiteral("東京都豊島区長崎五丁目１番３４号"),
        QStringLiteral(
            "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付")};
    const QStringList sender = {QStringLiteral("富山県富山市田尻西"), QStringLiteral("一丁目二十二番三十九号"),
                                QStringLiteral("物産サンシャインマンション二十四階")};
    const struct
    {
        const char* what;
        std::vector<const char*> lines; // one frame, rows 4 mm apart
        const char* told;               // empty where every line ends between words
        const QStringList* own = nullptr; // the sender's fields on a face printed as shown
    } cases[] = {
        {"a card's sender address between words",
         {"富山県富山市田尻西", "一丁目二十二番三十九号", "物産", "サンシャインマンション", "二十四階"},
         "",
         &sender},
        {"a card's sender address cut in its number and its building",
         {"富山県富山市田尻西", "一丁目二十", "二番三十九号", "物産サンシャイン", "マンション二十四階"},
         "一丁目二十|二番三十九号",
         &sender},
        {"between words",
         {"東京都豊島区長崎五丁目１番３４号", "グランドメゾン東長崎中原サウスウィングタワー",
          "北館第三十八号棟二十五階", "二千五百一号室総務部気付"},
         ""},
        {"a building's name cut",
         {"東京都豊島区長崎五丁目１番３４号", "グランドメゾン東長崎中原サウスウィングタワー北",
          "館第三十八号棟二十五階二千五百一号室総務部気付"},
         "北|館第三十八"},
        // A PDF's glyph of the postal code's digits is nobody's: the line reads without it.
        {"a building's name cut, a digit left out before",
         {"東京都豊島区長崎五丁目１番４号", "グランドメゾン東長崎中原サウスウィングタワー北",
          "館第三十八号棟二十五階二千五百一号室総務部気付"},
         "北|館第三十八"},
        {"a number cut from its unit",
         {"東京都豊島区長崎五丁目１番３４号",
          "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十", "五階二千五百一号室総務部気付"},
         "ends inside a word: 十八号棟二十|五階二千五百"},
        {"the first field's end",
         {"東京都豊島区長崎五丁目１番３４号グランドメゾン", "東長崎中原サウスウィングタワー北館",
          "第三十八号棟二十五階二千五百一号室総務部気付"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CareOfPlace::Piece> pieces;
        double y = 40;
        for (const char* line : c.lines) {
            const std::vector<CareOfPlace::Piece> glyphs =
                Glyphs(QString::fromUtf8(line), false, y, 20, 3, 0);
            pieces.insert(pieces.end(), glyphs.begin(), glyphs.end());
            y += 4;
        }
        const std::string told = CareOfPlace::CutWord(pieces, false, c.own ? *c.own : fields);
        if (*c.told)
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

// Another build's print read back from its PDF: a page whose care-of runs on after the building in the
// building's column (what makes a face smaller here needed by the care-of), and a page with the care-of a
// column of its own; the postal code's digits, which the address holds too, stand above the columns.
TEST(BookCheck, CareOfReadFromAPdfsWords)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("faces.pdf"));
    const QString careOf = QStringLiteral("山本建設株式会社気付");
    const QStringList address = {QStringLiteral("東京都港区芝公園３丁目２７番１５号"),
                                 QStringLiteral("芝パークビル十二階　") + careOf};
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::Postcard));
        writer.setResolution(254); // 10 dots a mm
        QPainter p(&writer);
        QFont font(QStringLiteral("IPAMincho"));
        font.setPixelSize(30);
        p.setFont(font);
        const auto column = [&](const QString& text, double x, double y) {
            for (const QChar c : text)
                if (c != QChar(0x3000)) {
                    p.drawText(QPointF(x * 10 - 15, y * 10 + 26), QString(c));
                    y += 3.2;
                }
        };
        for (const bool runOn : {true, false}) {
            for (int i = 0; i < 7; ++i)
                p.drawText(QPointF(450 + i * 60, 150),
                           QString(QChar(u'0' + QStringLiteral("1050011")[i].digitValue())));
            column(address[0], 90, 25);
            if (runOn) {
                column(address[1], 85, 25);
            } else {
                column(address[1].section(QChar(0x3000), 0, 0), 85, 25);
                column(careOf, 80, 25);
            }
            if (runOn)
                writer.newPage();
        }
    }
    const PdfWords words = ReadPdfWords(pdf);
    ASSERT_EQ(words.pages.size(), 2u);
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        const std::vector<CareOfPlace::Piece> pieces =
            CareOfPlace::AddressWords(words.words, page, QRectF(0, 0, 1000, 1000),
                                      CareOfPlace::Fold(address.join(QString())), QStringLiteral("1050011"));
        const std::string told = CareOfPlace::Check(pieces, true, careOf);
        if (page == 0)
            EXPECT_NE(told.find("do not begin a line of their own: 芝パ-クビル十二階山本建設株式会社気付"),
                      std::string::npos)
                << told;
        else
            EXPECT_EQ(told, "");
    }
}

// A face alone on its page whose care-of runs on at the far side of the building's row, well past where the
// address's words end (a frame's words spread along its width): the area the address's words take misses
// it, the area along the page's lines finds it run on.
TEST(BookCheck, CareOfRunOnAtTheFarSideOfItsRow)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("face.pdf"));
    const QString careOf = QStringLiteral("総合受付窓口気付");
    const QString building = QStringLiteral("芝パークビル");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::EnvelopeChou3));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(254); // 10 dots a mm
        QPainter p(&writer);
        QFont font(QStringLiteral("IPAMincho"));
        font.setPixelSize(23);
        p.setFont(font);
        p.drawText(QPointF(860, 330), QStringLiteral("東京都港区芝公園３丁目２７番１５号"));
        p.drawText(QPointF(860, 380), building);
        p.drawText(QPointF(2000, 380), careOf);
    }
    const PdfWords words = ReadPdfWords(pdf);
    ASSERT_EQ(words.pages.size(), 1u);
    const QString address = QStringLiteral("東京都港区芝公園３丁目２７番１５号") + building + careOf;
    // The address's own words, two ems about them, as the comparison of two builds gathers them.
    QRectF area;
    for (const PdfWord& word : words.words)
        if (CareOfPlace::Fold(word.text) != CareOfPlace::Fold(careOf)) {
            const double margin = 2 * word.box.height();
            area = area.united(word.box.adjusted(-margin, -margin, margin, margin));
        }
    const auto told = [&](const QRectF& where) {
        return CareOfPlace::Check(
            CareOfPlace::AddressWords(words.words, 0, where, CareOfPlace::Fold(address), QString()), false,
            careOf);
    };
    EXPECT_EQ(told(area), "the care-of line does not print");
    EXPECT_NE(told(CareOfPlace::AlongLines(area, words.pages[0], false)).find("do not begin a line of their own"),
              std::string::npos);
}

// A firm addressed with 御中 alone has the line carrying it as its addressee: the department where it has
// one, else the firm; a person's face keeps its texts as they are.
TEST(BookCheck, AFirmsHonorificLineIsItsAddressee)
{
    const struct
    {
        QStringList company, addressee, wantCompany, wantAddressee;
    } cases[] = {
        {{"丸正", "人事課"}, {"御中"}, {"丸正"}, {"人事課", "御中"}},
        {{"社会福祉法人商事", ""}, {"御中"}, {}, {"社会福祉法人商事", "御中"}},
        {{"丸正", "人事課"}, {"伊藤 蒼", "様"}, {"丸正", "人事課"}, {"伊藤 蒼", "様"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addressee.join(u'|').toStdString());
        FaceWords::Texts t;
        t.company = c.company;
        t.addressee = c.addressee;
        FaceWords::FirmAddressee(t);
        EXPECT_EQ(t.company, c.wantCompany);
        EXPECT_EQ(t.addressee, c.wantAddressee);
    }
}

// A sender's block parted: a text standing further than the reach from every other is parted by its nearest
// gap, texts within reach of one another stand together however far the block runs.
// A reply face's addressee is its sender's: the name, or a firm's last company line, which 行 follows. It
// leads where it reads 1.1 times its address and company lines, glyph by glyph as a column prints them; a
// glyph both hold (人 of 人事課 and of 学校法人) is neither's.
TEST(BookCheck, AReplyFacesAddresseeLeadsItsLines)
{
    FaceWords::Texts t;
    t.replyAddressee = {QStringLiteral("人事課")};
    t.replyLed = {QStringLiteral("沖縄県那覇市大字具志字中島六十五番地"), QStringLiteral("学校法人運輸マリン協議会")};
    const auto glyphs = [](const char* text, double em) {
        std::vector<std::pair<QString, double>> words;
        for (const QChar c : QString::fromUtf8(text))
            words.push_back({QString(c), em});
        return words;
    };
    const struct
    {
        const char* what;
        double addressee, company, address;
        bool leads;
    } cases[] = {
        {"as large as the company line", 3.60, 3.60, 2.46, false},
        {"1.2 times the company line", 4.32, 3.60, 2.12, true},
        {"just short of 1.1 times the address", 2.70, 2.20, 2.50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, double>> words = glyphs("人事課行", c.addressee);
        for (const auto& more : {glyphs("学校法人運輸マリン協議会", c.company),
                                 glyphs("沖縄県那覇市大字具志字中島六十五番地", c.address)})
            words.insert(words.end(), more.begin(), more.end());
        EXPECT_EQ(FaceWords::ReplyAddresseeLeads(words, t), c.leads);
    }
}

TEST(BookCheck, SendersBlockPartedByItsWidestGap)
{
    const struct
    {
        std::vector<QRectF> boxes;
        double reach, parted;
    } cases[] = {
        {{QRectF(0, 0, 40, 3), QRectF(0, 4, 30, 3), QRectF(0, 8, 20, 3)}, 6, 0},   // stacked a line each
        {{QRectF(0, 0, 40, 3), QRectF(0, 4, 30, 3), QRectF(100, 0, 30, 3)}, 6, 60}, // the name 60 mm along
        {{QRectF(0, 0, 10, 3), QRectF(14, 0, 10, 3), QRectF(28, 0, 10, 3)}, 6, 0},  // a chain within reach
        {{QRectF(0, 0, 10, 3)}, 6, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FaceWords::PartedBy(c.boxes, c.reach), c.parted);
}

// A word that two kinds of a face hold alike (a department both the sender and the recipient print,
// 品質保証課 on 角形2号 横置き) is the kind's whose words placed on the face stand nearest it, nearer by more
// than an em; a word standing about as near both is neither's.
TEST(BookCheck, AWordBothKindsPrintIsTheNearestKinds)
{
    // The recipient's words about the top of the face, the sender's below; boxes in points, em 12 pt.
    const std::vector<FaceWords::PlacedWord> recipient = {{QRectF(300, 80, 200, 14), 12},
                                                          {QRectF(300, 100, 150, 14), 12}};
    const std::vector<FaceWords::PlacedWord> sender = {
        {QRectF(100, 530, 400, 13), 12}, {QRectF(100, 550, 120, 13), 12}, {QRectF(470, 570, 150, 13), 12}};
    const struct
    {
        const char* what;
        QRectF word;
        int kind;
    } cases[] = {
        {"the recipient's department beside its company line", QRectF(300, 120, 60, 14), 1},
        {"the sender's department at the far end of its company's row", QRectF(745, 530, 65, 13), 3},
        {"halfway between", QRectF(300, 315, 60, 14), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::NearestKind(c.word, {{1, recipient}, {3, sender}}, 12), c.kind);
    }
    EXPECT_EQ(FaceWords::NearestKind(QRectF(0, 0, 10, 10), {{1, {}}, {3, {}}}, 12), -1) << "nothing placed";
    // 小林 of an addressee 小林大輔 and of a sender 小林直子, 67 pt each: by the rest of its own name the
    // addressee's; by the kinds' words too, the sender's address just below it (11 pt) standing five of its
    // ems away, the addressee's glyphs two and a half.
    const QRectF kobayashi(380, 327, 67, 67);
    const std::vector<FaceWords::PlacedWord> addresseeName = {{QRectF(608, 327, 67, 67), 67},
                                                              {QRectF(706, 327, 67, 67), 67}};
    const std::vector<FaceWords::PlacedWord> senderName = {{QRectF(168, 544, 13, 13), 13},
                                                           {QRectF(188, 544, 13, 13), 13}};
    EXPECT_EQ(FaceWords::NearestKind(kobayashi, {{2, addresseeName}, {3, senderName}}, 67), 2);
    const std::vector<FaceWords::PlacedWord> senderAddress = {{QRectF(97, 454, 400, 11), 11}};
    EXPECT_EQ(FaceWords::NearestKind(kobayashi, {{2, addresseeName}, {3, senderAddress}}, 67), 2);
    // 9b86e39's 洋形4号 横置き face (seed 1309276870 record 4): 山 of the addressee 山本 健 (15.11 mm,
    // a glyph a word) is also the sender's company 宗教法人 白鷺山 慈眼院, whose words (2.41 mm) stand
    // 17.9 mm below it, the rest of its name (健) 37.8 mm along: taken for the sender's, it joined the
    // sender's block, parted by 73 mm on the face, into one. Boxes in mm.
    const QRectF yama(95.0, 46.6, 15.1, 15.1);
    const std::vector<FaceWords::PlacedWord> ken = {{QRectF(147.9, 46.6, 15.1, 15.1), 15.11}};
    const std::vector<FaceWords::PlacedWord> company = {{QRectF(119.3, 77.1, 9.7, 2.4), 2.41},
                                                        {QRectF(131.4, 77.1, 7.2, 2.4), 2.41},
                                                        {QRectF(141.1, 77.1, 7.2, 2.4), 2.41}};
    EXPECT_EQ(FaceWords::NearestKind(yama, {{2, ken}, {3, company}}, 15.11), 2);
}

// A word both kinds hold waits for the words of its own text: those taken as the text's and those its kind took
// without a text that the text holds (洋形4号 縦置き・縦書き, seed 3262293428 record 6: the 9 of the sender's
// FAX 03-1234-5679, 2.12 mm, is the recipient's 7丁目19番 too; its column runs on from the TEL, so no one text
// holds the run, and the digits beside it are the TEL's too: by the letters FAX alone, thirteen ems up the
// column, the address ten of its ems away was nearer, and the recipient read 2.12 mm).
TEST(BookCheck, AWaitingWordStandsAmongItsOwnTextsWords)
{
    FaceWords::Texts t;
    t.address = {"東京都千代田区神田小川町", "7丁目19番32号マリン見本ビル304号室"};
    t.sender = {"TEL0312345678", "FAX0312345679", "中島ビル", "大字中島122番地"};
    t.postal = {"1010052"};
    ASSERT_EQ(FaceWords::WordOwners(QStringLiteral("9"), t), (std::vector<std::pair<int, int>>{{0, 1}, {3, 1}}));
    // Boxes in points as printed: the address at 14.76 pt, the contacts' column at 6.
    const auto glyph = [](const char* text, int index, double x, double y, double w, double em) {
        return FaceWords::TakenWord{QString::fromUtf8(text), index, {QRectF(x, y, w, em), em}};
    };
    const QRectF nine(71.58, 448.68, 6, 6);
    const struct
    {
        const char* what;
        const char* beside;
        int kind;
    } cases[] = {
        {"beside the digits its FAX holds with the TEL", "7", 3},
        {"beside words of the kind its FAX does not hold", "中島", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::vector<FaceWords::TakenWord>, 4> placed;
        placed[0] = {glyph("304", 1, 226.56, 382.17, 22.26, 14.76), glyph("号", 1, 229.56, 414.57, 14.76, 14.76)};
        placed[3] = {glyph("F", 1, 71.58, 350.28, 6, 6), glyph("A", 1, 71.58, 356.88, 6, 6),
                     glyph("X", 1, 71.58, 363.48, 6, 6), glyph(c.beside, -1, 71.58, 435.48, 6, 6),
                     glyph(c.beside, -1, 71.58, 442.08, 6, 6)};
        EXPECT_EQ(FaceWords::OwningKind(QStringLiteral("9"), nine, 6, t, placed), c.kind);
    }
}

// A recipient's company that is the shared word alone has no word of its own placed: it stands among the
// recipient's words (長形4号 横置き manual, seed 240552932 record 4: the recipient's 特定非営利活動法人, 1.65
// mm under its address lines, is the first word of the sender's 特定非営利活動法人 ふるさと里山ネットワーク
// too; weighed against the sender's words alone it was the sender's, whose least then read 1.65 for
// its 1.69).
TEST(BookCheck, ARecipientsTextOfTheSharedWordAloneStandsAmongTheRecipientsWords)
{
    FaceWords::Texts t;
    t.address = {"富山県富山市今木町1丁目15番8号", "マリンレジデンス",
                 "神宮前メディカルスクエア東棟十二階一二〇五号室"};
    t.company = {"特定非営利活動法人"};
    t.addressee = {"事務局次長様"};
    t.sender = {"特定非営利活動法人ふるさと里山ネットワーク", "事務局", "東京都千代田区神田小川町"};
    ASSERT_EQ(FaceWords::WordOwners(QStringLiteral("特定非営利活動法人"), t),
              (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}}));
    // Boxes in points as printed.
    const auto word = [](const char* text, int index, double x, double y, double w, double em) {
        return FaceWords::TakenWord{QString::fromUtf8(text), index, {QRectF(x, y, w, em), em}};
    };
    std::array<std::vector<FaceWords::TakenWord>, 4> placed;
    placed[0] = {word("マリンレジデンス", 1, 213.7, 74.6, 34.6, 4.31),
                 word("神宮前メディカルスクエア東棟十二階一二〇五号室", 2, 213.7, 85.9, 99.4, 4.31)};
    placed[2] = {word("事務局次長", -1, 492.7, 102.8, 39.6, 7.92)};
    placed[3] = {word("ふるさと里山ネットワーク", 0, 111.1, 163.0, 60.5, 5.04),
                 word("事務局", 1, 60.7, 175.0, 14.8, 4.92)};
    EXPECT_EQ(FaceWords::OwningKind(QStringLiteral("特定非営利活動法人"), QRectF(235.6, 102.7, 42.1, 4.68),
                                    4.68, t, placed),
              1)
        << "under the recipient's address lines";
    EXPECT_EQ(FaceWords::OwningKind(QStringLiteral("特定非営利活動法人"), QRectF(60.7, 163.0, 45.4, 5.04),
                                    5.04, t, placed),
              3)
        << "beside the rest of the sender's company";
}

// A word is the text's that alone holds it; a dash alone is none's, since the print hyphenates the telephone
// numbers that are stored as digits (郵便はがき 縦書き: the dashes of 携帯 090-5266-5175 were taken for the
// URL's, so a face that leaves the URL out was read as printing it); a number hyphenated as one word in a
// line (TEL 06-6475-6084) is the contact's that holds its digits, an address's dashes its own.
TEST(BookCheck, AWordIsTheOneTextsThatHoldsIt)
{
    FaceWords::Texts t;
    t.address = {"富山県富山市田尻西4-11-36", "ソリューションズグランメゾン408号室"};
    t.addressee = {"社会福祉法人駿河湾食品御中"};
    t.sender = {"宗教法人白鷺山慈眼院", "寺務所", "神奈川県藤沢市片瀬海岸9丁目23番38号", "携帯09052665175",
                "TEL0311039957", "URLhttps://www.long-company-name.example.co.jp/"};
    t.postal = {"9302224"};
    using Owners = std::vector<std::pair<int, int>>;
    const struct
    {
        const char* word;
        Owners owners;
    } cases[] = {
        {"URL", {{3, 5}}},
        {"携帯", {{3, 3}}},
        {"寺務所", {{3, 1}}},
        {"5", {{3, -1}}},
        {"-", {{0, -1}, {3, -1}}},
        {"long-company", {{3, 5}}},
        {"03-1103-9957", {{3, 4}}},
        {"090-5266-5175", {{3, 3}}},
        {"4-11-36", {{0, 0}}},
        {"4-1103", {}},
        {"9", {{3, -1}, {4, 0}}},
        {"法人", {{2, 0}, {3, 0}}},
        {"県", {{0, 0}, {3, 2}}},
        {"御中", {{2, 0}}},
        {"様", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FaceWords::WordOwners(QString::fromUtf8(c.word), t), c.owners);
    }
}

// A sender's contact printed twice (one URL as two contacts) is one text whose words are its own, so its size
// is compared between builds; a word that texts not alike both hold stays none's.
TEST(BookCheck, ATextPrintedTwiceHoldsItsWordsAsOneText)
{
    FaceWords::Texts t;
    t.sender = {"URLhttps://www.desk.example.jp/office/", "TEL0311039957",
                "URLhttps://www.desk.example.jp/office/", "URLhttps://www.other.example.jp/"};
    using Owners = std::vector<std::pair<int, int>>;
    const struct
    {
        const char* word;
        Owners owners;
    } cases[] = {
        {"desk.example.jp/", {{3, 0}}}, {"office/", {{3, 0}}}, {"other", {{3, 3}}}, {"URL", {{3, -1}}},
        {"example.jp/", {{3, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FaceWords::WordOwners(QString::fromUtf8(c.word), t), c.owners);
    }
}

// A word that runs over texts of one kind is each of theirs: a card's address whose two lines the print reads
// on into one word (A4 10面 縦置き: 富山県富山市水橋大正町 and ３丁目２０番１２号, read as neither line's, so the
// face was measured by its company lines alone, 3.13 mm against 3.64, where its address read 3.05 against
// 2.79). A word one text holds, or one standing at two places of the texts read on, runs over none.
TEST(BookCheck, AWordRunOverTextsOfAKindIsEachOfTheirs)
{
    const QStringList sender = {"特定非営利活動法人ふるさと里山ネットワーク", "事務局", "富山県富山市水橋大正町",
                                "3丁目20番12号", "携帯09047820913", "携帯09017847002"};
    const QStringList addressee = {"山本健", "様"};
    const struct
    {
        const char* word;
        const QStringList& texts;
        std::vector<int> over;
    } cases[] = {
        {"富山県富山市水橋大正町3丁目20番12号", sender, {2, 3}},
        {"大正町3丁目", sender, {2, 3}},
        {"事務局富山県", sender, {1, 2}},
        {"ネットワーク事務局富山県富山市水橋大正町3丁目", sender, {0, 1, 2, 3}},
        {"特定非営利活動法人", sender, {}},
        {"携帯", sender, {}},
        {"7002", sender, {}},
        {"号携帯", sender, {3, 4}},
        {"0913携帯", sender, {4, 5}},
        {"山本健様", addressee, {0, 1}},
        {"健様", addressee, {0, 1}},
        {"佐藤", addressee, {}},
        {"", addressee, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FaceWords::RunOverTexts(QString::fromUtf8(c.word), c.texts), c.over);
    }
}

// A vertical column prints a glyph a word: a glyph other texts hold too is the text's that alone holds its
// column's run (長形4号 縦置き・縦書き: every glyph of FAX 06-2747-3443 is the other FAX's or the postal
// code's, so the FAX was measured on neither build's face). Runs end at a gap of two ems and at another size;
// a row of glyphs side by side makes none.
TEST(BookCheck, AGlyphIsTheTextsThatHoldsItsColumnsRun)
{
    FaceWords::Texts t;
    t.address = {"岩手県盛岡市中央通1丁目"};
    t.sender = {"神奈川県横浜市青葉区上谷本町", "FAX0627473443", "FAX0642922830"};
    t.postal = {"2270041"};
    // Boxes in points, ems 5.4 pt a glyph down the column at 6 pt a step; the number after a blank.
    std::vector<PdfWord> words;
    const auto column = [&](const QString& glyphs, double x, double top, double em, int blankAfter) {
        double y = top;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            words.push_back({glyphs.mid(i, 1), QRectF(x, y, em, em), 0});
            y += em * 1.11 + (i + 1 == blankAfter ? em * 1.11 : 0);
        }
    };
    column(QStringLiteral("ＦＡＸ０６ー２７４７ー３４４３"), 30, 355, 5.4, 3);
    column(QStringLiteral("ＦＡＸ０６ー４２９２ー２８３０"), 60, 355, 5.4, 3);
    column(QStringLiteral("神奈川県横浜市青葉区上谷本町"), 88, 355, 5.5, 0);
    const size_t postal = words.size();
    for (int i = 0; i < 7; ++i)
        words.push_back({QString(QChar(u"２２７００４１"[i])), QRectF(43 + 9.6 * i, 543, 5.3, 5.3), 0});
    // Glyphs of the first FAX's size beside it further down, past a gap of three ems; and the address line
    // at a size of its own just under the second FAX.
    column(QStringLiteral("２７"), 30, 470, 5.4, 0);
    column(QStringLiteral("岩手"), 60, 450, 6.6, 0);
    const std::vector<QString> runs = ColumnRuns(words);
    ASSERT_EQ(runs.size(), words.size());
    const QString fax = QStringLiteral("ＦＡＸ０６ー２７４７ー３４４３");
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i], fax);
        EXPECT_EQ(FaceWords::RunOwner(CareOfPlace::Fold(runs[i]), t), std::make_optional(std::pair(3, 1)))
            << "the first FAX's";
    }
    EXPECT_EQ(FaceWords::RunOwner(CareOfPlace::Fold(runs[15]), t), std::make_optional(std::pair(3, 2)));
    EXPECT_EQ(FaceWords::WordOwners(QStringLiteral("4"), t), (std::vector<std::pair<int, int>>{{3, -1}, {4, 0}}))
        << "a glyph alone is the other FAX's and the postal code's too";
    EXPECT_EQ(FaceWords::RunOwner(CareOfPlace::Fold(runs[30]), t), std::make_optional(std::pair(3, 0)));
    for (size_t i = postal; i < postal + 7; ++i)
        EXPECT_TRUE(runs[i].isEmpty()) << "the postal code's digit " << i - postal;
    EXPECT_EQ(runs[postal + 7], QStringLiteral("２７")) << "a run of its own past the gap";
    EXPECT_EQ(runs[postal + 9], QStringLiteral("岩手")) << "a size of its own";
    EXPECT_EQ(FaceWords::RunOwner(QStringLiteral("27"), t), std::nullopt) << "the postal code holds it too";
}

// A column's run that texts of one kind read on hold, where no one text does, gives each glyph the text its
// place in the run falls in (郵便はがき 縦: the sender's 田 of 主任 田中 美咲 stands among the name's glyphs,
// though the addressee 𠮷田 一郎's 田 at six times its size was nearer in its ems). 𠮷 takes two UTF-16
// units, so the 様 after it is the honorific's; a dash the print set in a telephone number goes with the
// number.
TEST(BookCheck, AGlyphOfARunOverTextsOfAKindIsTheTextItsPlaceFallsIn)
{
    FaceWords::Texts t;
    t.address = {"神奈川県足柄上郡山北町大字中川", "字南割671番地"};
    t.addressee = {"𠮷田一郎", "様"};
    t.sender = {"経理部", "主任", "田中美咲", "TEL0312345678", "FAX0312345679"};
    t.postal = {"2580201"};
    const struct
    {
        const char* glyphs;
        double em;
        // The kind and, per text in order, how many glyphs of the column it owns; kind -1: none.
        int kind;
        std::vector<std::pair<int, int>> texts;
    } cases[] = {
        {"主任田中美咲", 4.8, 3, {{1, 2}, {2, 4}}},
        {"𠮷田一郎様", 30, 2, {{0, 4}, {1, 1}}},
        {"ＴＥＬ０３ー１２３４ー５６７８ＦＡＸ０３ー１２３４ー５６７９", 4.6, 3, {{3, 15}, {4, 15}}},
        {"中川字南割", 11.6, 0, {{0, 2}, {1, 3}}},
        {"美咲様", 4.8, -1, {{-1, 3}}}, // read on over two kinds
    };
    ASSERT_EQ(FaceWords::WordOwners(QStringLiteral("田"), t),
              (std::vector<std::pair<int, int>>{{2, 0}, {3, 2}}))
        << "a glyph alone both kinds hold";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyphs);
        std::vector<PdfWord> words;
        double y = 50;
        for (const char32_t g : QString::fromUtf8(c.glyphs).toUcs4()) {
            words.push_back({QString::fromUcs4(&g, 1), QRectF(100, y, c.em, c.em), 0});
            y += c.em * 1.11;
        }
        std::vector<qsizetype> places;
        const std::vector<QString> runs = ColumnRuns(words, &places);
        ASSERT_EQ(places.size(), words.size());
        size_t i = 0;
        for (const auto& [text, glyphs] : c.texts)
            for (int k = 0; k < glyphs; ++k, ++i) {
                SCOPED_TRACE(words[i].text.toStdString());
                const QString run = CareOfPlace::Fold(runs[i]);
                const qsizetype at = CareOfPlace::Fold(runs[i].left(places[i])).size();
                EXPECT_EQ(FaceWords::RunOwner(run, t, at),
                          c.kind < 0 ? std::nullopt : std::make_optional(std::pair(c.kind, text)));
            }
        EXPECT_EQ(i, words.size());
    }
}

// A name drawn glyph by glyph along a row is a run as a column's glyphs are (長形4号 横置き・横書き: the
// sender's 店主 鈴 木 花 子 one row under its company, whose 花 and 子 the addressee 森 花 子 様 holds too,
// went to the addressee at a sixth of its size). The addressee's row reads on over its name and 様; the
// postal code's row of digits is no text's; a column stacked of rows' glyphs makes no run a text holds.
TEST(BookCheck, AGlyphOfARowIsTheTextItsPlaceInTheRowsRunFallsIn)
{
    FaceWords::Texts t;
    t.address = {"富山県富山市大字西塩野字南割302番地", "振興レジデンス"};
    t.company = {"丸正", "開発部"};
    t.addressee = {"院長", "森花子", "様"};
    t.sender = {"屋号工房堂", "店主", "鈴木花子", "富山県富山市西塩野8丁目11番29号"};
    t.postal = {"9392244", "9392244"};
    // Boxes in points as the print sets them: left, top, em; a word a glyph.
    std::vector<PdfWord> words;
    const auto row = [&](const QString& glyphs, std::vector<double> lefts, double top, double em) {
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            words.push_back({glyphs.mid(i, 1), QRectF(lefts[size_t(i)], top, em, em), 0});
    };
    row(QStringLiteral("９３９２２４４"), {213.24, 233.04, 252.84, 274.44, 293.76, 313.08, 332.40}, 39.73,
        11.04);
    row(QStringLiteral("森花子様"), {235.56, 303.72, 354.84, 411.72}, 116.29, 34.08);
    words.push_back({QStringLiteral("店主"), QRectF(270, 180.77, 10.8, 5.4), 0});
    row(QStringLiteral("鈴木花子"), {284.28, 292.32, 303.12, 311.16}, 180.77, 5.4);
    // The same name at the same size a row further down, glyph under glyph.
    row(QStringLiteral("鈴木花子"), {284.28, 292.32, 303.12, 311.16}, 186.77, 5.4);
    ASSERT_EQ(FaceWords::WordOwners(QStringLiteral("子"), t),
              (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}}))
        << "a glyph alone both kinds hold";
    std::vector<qsizetype> places;
    const std::vector<QString> runs = RowRuns(words, &places);
    const std::vector<QString> columns = ColumnRuns(words);
    ASSERT_EQ(runs.size(), words.size());
    const std::optional<std::pair<int, int>> none, name = std::pair(2, 1), honorific = std::pair(2, 2),
                                                   sender = std::pair(3, 2);
    const std::vector<std::optional<std::pair<int, int>>> owners = {
        none,      none, none,   none,   none,   none,   none,   name,   name,   name,
        honorific, none, sender, sender, sender, sender, sender, sender, sender, sender};
    ASSERT_EQ(owners.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + words[i].text.toStdString());
        const QString run = CareOfPlace::Fold(runs[i]);
        EXPECT_EQ(FaceWords::RunOwner(run, t, CareOfPlace::Fold(runs[i].left(places[i])).size()), owners[i]);
        EXPECT_EQ(FaceWords::RunOwner(CareOfPlace::Fold(columns[i]), t), std::nullopt)
            << columns[i].toStdString();
    }
    EXPECT_EQ(runs[0], QStringLiteral("９３９２２４４"));
    EXPECT_TRUE(runs[11].isEmpty()) << "a word of two glyphs stands in no run";
}

// A number set across a column stands in its column's run (長形4号 縦置き・縦書き: the sender's address
// 神奈川県藤沢市大字葛原字中島212番地 lies in the recipient's town; without its 212 the run was no text's,
// its glyphs waited and went to the recipient's address at a third of its size). Two numbers do not follow
// each other, and a word wider than two ems stands in no column.
TEST(BookCheck, ANumberAcrossAColumnStandsInItsRun)
{
    FaceWords::Texts t;
    t.address = {"神奈川県藤沢市大字菖蒲沢字南割833番地", "振興ビジネスプラザ"};
    t.addressee = {"𠮷川恵理香", "様"};
    t.sender = {"丸髙精機株式会社", "代表取締役社長", "長谷部喜代治郎",
                "神奈川県藤沢市大字葛原字中島212番地"};
    t.postal = {"2520823", "2520822"};
    std::vector<PdfWord> words;
    // Glyphs down a column at x, their em a step; a number across it where the text has one.
    const auto column = [&](const QString& text, double x, double top, double em, double step) {
        double y = top;
        for (const QString& part : text.split(u' ')) {
            const bool number = part.front().isDigit();
            for (qsizetype i = 0; i < (number ? 1 : part.size()); ++i, y += step) {
                const QString word = number ? part : part.mid(i, 1);
                const double width = number ? em * 0.5 * part.size() : em;
                words.push_back({word, QRectF(x + (em - width) / 2, y, width, em), 0});
            }
        }
    };
    column(QStringLiteral("神奈川県藤沢市大字菖蒲沢字南割 833 番地"), 214.92, 107.30, 14.16, 15.6);
    const size_t sender = words.size();
    column(QStringLiteral("神奈川県藤沢市大字葛原字中島 212 番地"), 97.50, 343.51, 4.56, 4.92);
    const size_t others = words.size();
    // Words of two glyphs of a row under one another.
    words.push_back({QStringLiteral("屋号"), QRectF(30, 100, 10.8, 5.4), 0});
    words.push_back({QStringLiteral("店主"), QRectF(30, 106, 10.8, 5.4), 0});
    column(QStringLiteral("中島 12345 番地"), 60, 100, 4.56, 4.92);
    std::vector<qsizetype> places;
    const std::vector<QString> runs = ColumnRuns(words, &places);
    for (size_t i = 0; i < others; ++i) {
        SCOPED_TRACE(words[i].text.toStdString());
        const QString run = CareOfPlace::Fold(runs[i]);
        EXPECT_EQ(FaceWords::RunOwner(run, t, CareOfPlace::Fold(runs[i].left(places[i])).size()),
                  std::make_optional(i < sender ? std::pair(0, 0) : std::pair(3, 3)))
            << run.toStdString();
    }
    EXPECT_TRUE(runs[others].isEmpty() && runs[others + 1].isEmpty()) << "a row's words under one another";
    EXPECT_EQ(runs[others + 2], QStringLiteral("中島番地"))
        << "five digits across: the run reads on past them";
}

// A label's arrangement sizes the recipient's postal code as a line: on a sheet's piece it is measured with
// the recipient's texts, elsewhere it is none's. Another face's or the sender's postal code is none's, as is
// a code both hold.
TEST(BookCheck, ALabelsPostalCodeIsMeasuredAsTheRecipients)
{
    FaceWords::Texts t;
    t.address = {"富山県富山市大字西塩野", "字中島百四十一番地"};
    t.company = {"学校法人運輸"};
    t.addressee = {"御中"};
    t.sender = {"神奈川県横浜市青葉区上谷本町"};
    t.postal = {"9392244", "2270041"};
    t.recipientPostal = t.postal.front();
    FaceWords::Texts senderOnly = t; // the recipient without a postal code: the sender's comes first
    senderOnly.postal = {"2270041"};
    senderOnly.recipientPostal.clear();
    FaceWords::Texts same = t;
    same.postal = {"9392244", "9392244"};
    using Owner = std::optional<std::pair<int, int>>;
    const struct
    {
        const char* word;
        const FaceWords::Texts& texts;
        bool label;
        Owner owner;
    } cases[] = {
        {"939-2244", t, true, std::pair(4, 0)}, {"939-2244", t, false, std::nullopt},
        {"227-0041", t, true, std::nullopt},    {"227-0041", senderOnly, true, std::nullopt},
        {"939-2244", same, true, std::nullopt}, {"9392244", t, true, std::pair(4, 0)},
        {"富山県", t, true, std::pair(0, 0)},   {"運輸", t, false, std::pair(1, 0)},
        {"県", t, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.label ? " on a label" : ""));
        EXPECT_EQ(FaceWords::MeasuredAs(QString::fromUtf8(c.word), c.texts, c.label), c.owner);
    }
}

// The lead as a print holds it, by whole printer pixels at 600 dpi: an addressee of 57 pixels beside lines of
// 52 (1.096 times) falls short of it, though within a hundredth of a millimetre of 1.1 times the lines.
TEST(BookCheck, AnAddresseeAPixelShortOfItsLeadDoesNotLead)
{
    const auto px = [](int pixels) { return pixels * 25.4 / 600; };
    const struct
    {
        const char* what;
        double addressee, led;
        bool leads;
    } cases[] = {
        {"57 beside 52 pixels", px(57), px(52), false},
        {"57 beside 51 pixels", px(57), px(51), true},
        {"exactly 1.1 times", 2.42, 2.2, true},
        {"within the thousandth's allowance", 2.4176, 2.2, true},
        {"past it", 2.417, 2.2, false},
        {"no lines", 2.4, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::AddresseeLeads(c.addressee, c.led), c.leads);
    }
}

// An addressee against another build's: smaller only past the noise of two identical prints, and then needed
// by a promise only where this build's face holds it: its face without the barcode reads as small, it
// stands at its lead over an address that grew, its least line is held with the lines it leads where the
// other build's addressee did not lead, or its care-of stands on a line of its own where the other's runs on.
TEST(BookCheck, AddresseeSmallerPastTheNoise)
{
    using FaceWords::Addressee;
    const std::string runOn = "the care-of words 佐藤一郎様方 do not begin a line of their own";
    const struct
    {
        const char* what;
        Addressee mine, theirs;
        std::vector<std::pair<std::string, double>> earlier;
        std::optional<std::string> needed;
    } cases[] = {
        {"34 pt fallen to 12 pt beside an address of the same size", {4.23, 3.6}, {12.0, 3.6}, {}, ""},
        {"1 % smaller: the noise", {11.88, 3.6}, {12.0, 3.6}, {}, std::nullopt},
        {"larger", {12.5, 3.6}, {12.0, 3.6}, {}, std::nullopt},
        {"no addressee here", {0, 3.6}, {12.0, 3.6}, {}, std::nullopt},
        {"as small without the barcode and with 8",
         {4.23, 3.6},
         {12.0, 3.6},
         {{"off", 4.23}, {"8", 4.23}},
         "sizes (4.23 mm with 8)"},
        {"larger without the barcode", {4.23, 3.6}, {12.0, 3.6}, {{"off", 12.0}}, ""},
        {"the address grew and the addressee stands at its lead",
         {5.0, 4.5},
         {6.0, 3.6},
         {},
         "leads (the address grew from 3.60 mm to 4.50 mm, the addressee 1.11x it)"},
        {"the address grew past the addressee's lead", {4.6, 4.5}, {6.0, 3.6}, {}, ""},
        // 長形4号 横置き: the address took the rows the name had, the name fell from 34 pt to 12 pt.
        {"the address grew and the addressee fell well past its lead", {4.32, 2.88}, {12.02, 2.62}, {}, ""},
        {"the address within the noise of the other's", {4.0, 3.63}, {6.0, 3.6}, {}, ""},
        {"the care-of on a line of its own where the other's runs on",
         {4.0, 3.6, true},
         {6.0, 3.6, false, runOn},
         {},
         "careof (" + runOn + ")"},
        {"both care-of lines on lines of their own", {4.0, 3.6, true}, {6.0, 3.6, true}, {}, ""},
        // 24面 横置き manual, a crowded label: the title beside the name came down with the address and company
        // lines for the name to lead them, where the other build set all at 1.91 mm.
        {"a title held with the lines led where the other build's addressee did not lead",
         {1.65, 1.69, false, "", true},
         {1.91, 1.91, false, "", false},
         {},
         "leads (the other build's addressee did not lead; its least line 1.65 mm held with the lines it leads, "
         "1.69 mm)"},
        {"the name itself smaller where the other's did not lead", {3.0, 1.69, false, "", true},
         {3.4, 1.91, false, "", false}, {}, ""},
        {"this addressee does not lead either", {1.65, 1.69, false, "", false}, {1.91, 1.91, false, "", false},
         {}, ""},
        {"the care-of run on here too", {4.0, 3.6, false, runOn}, {6.0, 3.6, false, runOn}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::AddresseeSmaller(c.mine, c.theirs, c.earlier), c.needed);
    }
}

// 12面 横置き without the barcode: this build's face reads its address as with 8 pt (3.26 mm), the addressee
// 3.94 mm; the other build's read 2.84 mm, below its own 8 pt face, with the addressee 4.06 mm. Where no
// larger face needs it, a least line larger than the other build's past the noise and by more than the
// addressee lost names that loss, while the addressee leads (24面 横置き: the address 3.05 against 2.07 mm, the
// addressee 6.22 against 6.86; not a lying envelope's firm at 4.11 against 6.56 for a least of 3.51 against
// 3.17).
TEST(BookCheck, AddresseeSmallerForALargerBarcodesLeastLine)
{
    using FaceWords::LargerFace;
    const std::string needed =
        "sizes (the least line 3.26 mm as with 8, the other build's 2.84 mm below its 3.26 mm)";
    const std::string legible = "legible (the least recipient line 3.26 mm against 2.84 mm, the addressee leading)";
    const struct
    {
        const char* what;
        std::pair<double, double> least;
        std::vector<LargerFace> larger;
        std::optional<std::string> needed;
        bool leads = true;
    } cases[] = {
        {"the promise kept here, broken there", {3.26, 2.84}, {{"8", 3.26, 3.26}}, needed},
        {"the other build kept it too", {3.26, 2.84}, {{"8", 3.26, 2.84}}, legible},
        {"this build reads below its larger face", {3.0, 2.84}, {{"8", 3.26, 3.26}},
         "legible (the least recipient line 3.00 mm against 2.84 mm, the addressee leading)"},
        {"the least line no larger than the other build's", {2.84, 2.84}, {{"8", 2.84, 3.26}}, ""},
        {"no larger face", {3.26, 2.84}, {}, legible},
        {"the least line larger within the noise", {2.88, 2.84}, {}, ""},
        {"the least line larger by less than the addressee lost", {2.9, 2.84}, {}, ""},
        {"the least line larger, the addressee not leading", {3.26, 2.84}, {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaceWords::Addressee mine{3.94, 3.26};
        mine.leads = c.leads;
        EXPECT_EQ(FaceWords::AddresseeSmaller(mine, {4.06, 2.84}, {}, c.least, c.larger), c.needed);
    }
}

// 12面 横置き with 8 pt: this build's label keeps its least line ample (3.05 mm, the floor 2 mm) where the
// other build traded it to 2.96 mm for an addressee of 5.76 mm against this one's 5.50 (the least times the
// addressee 1.6 % smaller).
TEST(BookCheck, AddresseeSmallerForALabelsAmpleLeastLine)
{
    const struct
    {
        const char* what;
        std::pair<double, double> least;
        double ample;
        bool leads;
        std::string needed;
    } cases[] = {
        {"ample here, short of it there",
         {3.05, 2.96},
         3.0,
         true,
         "legible (the least recipient line 3.05 mm, ample, against 2.96 mm short of 3.00 mm, the addressee "
         "leading)"},
        {"not a label", {3.05, 2.96}, 0, true, ""},
        {"both short of ample", {2.95, 2.85}, 3.0, true, ""},
        {"both ample", {3.10, 3.05}, 3.0, true, ""},
        {"the addressee not leading", {3.05, 2.96}, 3.0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaceWords::Addressee mine{5.50, 3.05};
        mine.leads = c.leads;
        EXPECT_EQ(FaceWords::AddresseeSmaller(mine, {5.76, 2.96}, {}, c.least, {}, c.ample), c.needed);
    }
}

// 洋形4号 横置き with 8 pt: this build's face reads as with 9 pt (recipient 5.21 mm, sender 1.52 mm); the other
// build's read its recipient 5.12 mm, below its own 9 pt face's 5.21, and its sender 1.65 mm.
TEST(BookCheck, SmallerTextAsALargerBarcodesFace)
{
    using FaceWords::LargerLeasts;
    const std::string needed = "sizes (as with 9, the other build's recipient 5.12 mm below its 5.21 mm)";
    const struct
    {
        const char* what;
        double here;
        std::vector<LargerLeasts> larger;
        std::string needed;
    } cases[] = {
        {"the promise kept here, broken there", 1.52, {{"9", 1.52, {5.21, 1.52}, {5.21, 1.52}, {5.12, 1.65}, {5.21, 1.52}}},
         needed},
        {"the other build kept it too", 1.52, {{"9", 1.52, {5.21, 1.52}, {5.21, 1.52}, {5.21, 1.65}, {5.21, 1.52}}}, ""},
        {"this build reads the text larger there", 1.52, {{"9", 1.69, {5.21, 1.52}, {5.21, 1.69}, {5.12, 1.65}, {5.21, 1.52}}},
         ""},
        {"this build reads its recipient below its larger face", 1.52,
         {{"9", 1.52, {5.12, 1.52}, {5.21, 1.52}, {5.12, 1.65}, {5.21, 1.52}}}, ""},
        {"the larger face nearer first", 1.52,
         {{"9", 1.52, {5.21, 1.52}, {5.21, 1.52}, {5.21, 1.65}, {5.21, 1.52}},
          {"10", 1.52, {5.21, 1.52}, {5.21, 1.52}, {5.12, 1.65}, {5.21, 1.52}}},
         "sizes (as with 10, the other build's recipient 5.12 mm below its 5.21 mm)"},
        {"no larger face", 1.52, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::SmallerAsALargerFace(c.here, c.larger), c.needed);
    }
}

// A sender smaller than the other build's is needed by the bound below the addressee only where this build's
// sender stands at it (within a pixel step) and the other's would pass it, while the other build's own sender
// stood clear below its own addressee.
TEST(BookCheck, SenderHeldBelowTheAddressee)
{
    const std::string held = "sender (below 0.85x the addressee, 2.16 mm, where the other build's was 2.50 mm)";
    const struct
    {
        const char* what;
        double mySenderMost, myAddressee, theirLeast, theirSenderMost, theirAddressee;
        std::string needed;
    } cases[] = {
        // 長形3号 横置き: the addressee stands at its lead over a grown address, the sender capped under it.
        {"held at the bound the other build's sender passes", 1.82, 2.16, 1.95, 1.95, 2.50, held},
        {"a pixel step below the bound", 1.79, 2.16, 1.95, 1.95, 2.50, held},
        {"well below the bound: something else made it smaller", 1.52, 2.16, 1.95, 1.95, 2.50, ""},
        {"above the bound: not held by it", 1.90, 2.16, 1.95, 1.95, 2.50, ""},
        {"the other build's sender fits under this bound too", 1.82, 2.16, 1.80, 1.83, 2.50, ""},
        {"the other build's sender held by its own addressee", 1.82, 2.16, 1.95, 2.10, 2.50, ""},
        {"no addressee here", 1.82, 0, 1.95, 1.95, 2.50, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::SenderHeldByAddressee(c.mySenderMost, c.myAddressee, c.theirLeast, c.theirSenderMost,
                                                   c.theirAddressee),
                  c.needed);
    }
}

// A card's address smaller than the other build's is needed by the order of sizes only where it stands at its
// names' least (within a pixel step) and the other build's address read above its own names.
TEST(BookCheck, ACardsAddressHeldByItsNames)
{
    const std::string held =
        "order (the card's address no larger than its names, 2.33 mm, where the other build's reads 3.26 mm "
        "beside 2.33 mm)";
    const struct
    {
        const char* what;
        double myNames, myAddress, theirNames, theirAddress;
        std::string needed;
    } cases[] = {
        // A4 10面 横置き・縦書き: the address run on into one column, 52 pixels beside company lines of 55.
        {"a pixel step below the names, the other's address above its names", 2.33, 2.20, 2.33, 3.26, held},
        {"at the names' size", 2.33, 2.33, 2.33, 3.26, held},
        {"well below the names: something else made it smaller", 2.33, 1.80, 2.33, 3.26, ""},
        {"above the names here", 2.33, 2.37, 2.33, 3.26, ""},
        {"the other build's address no larger than its names", 2.33, 2.20, 2.46, 2.33, ""},
        {"no address here", 2.33, 0, 2.33, 3.26, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::AddressHeldByNames(c.myNames, c.myAddress, c.theirNames, c.theirAddress), c.needed);
    }
}

// A text held at a bound stands below it by at most the step a frame narrowed across takes: a pixel of the
// design, or 3 % of a bound large enough that 3 % is more.
TEST(BookCheck, HeldBelowABoundByAPixelStep)
{
    const struct
    {
        const char* what;
        double em, bound;
        bool held;
    } cases[] = {
        // 長形4号 縦: the sender's department under the cap 0.97x a care-of's address of 2.88 mm; the next pixel
        // across reads 2.92.
        {"a pixel below a small bound", 2.67, 2.79, true},
        {"at the bound", 2.79, 2.79, true},
        {"within 3 %", 2.71, 2.79, true},
        {"more than a pixel below", 2.50, 2.79, false},
        {"3 % of a large bound", 9.71, 10.0, true},
        {"a pixel below a large bound, past 3 %", 9.60, 10.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FaceWords::HeldBelow(c.em, c.bound), c.held);
    }
}

} // namespace

// A word of a sheet of faces is the face's whose piece it stands on (another face's texts may hold it too):
// the pieces in the order the print fills them, none in a gap's stead past the sheet or on a sheet of one.
TEST(BookCheck, WordStandsOnItsFacesPiece)
{
    // Four postcards on A4 at 96 dpi, and a label sheet with gaps between its pieces.
    const TLabelGrid cards{378, 559, 2, 2, 19, 19, 0, 0};
    const TLabelGrid labels{300, 100, 3, 4, 20, 40, 10, 8};
    const auto points = [](double x, double y) { return QPointF(x * 72 / 96, y * 72 / 96); };
    const struct
    {
        const TLabelGrid& grid;
        QPointF at;
        std::optional<size_t> piece;
    } cases[] = {{cards, points(30, 30), 0},
                 {cards, points(19 + 378 + 5, 40), 1},
                 {cards, points(200, 19 + 559 + 300), 2},
                 {cards, points(19 + 2 * 378 - 1, 19 + 2 * 559 - 1), 3},
                 {cards, points(10, 300), std::nullopt},
                 {cards, points(300, 19 + 2 * 559 + 5), std::nullopt},
                 {labels, points(20 + 2 * 310 + 150, 40 + 3 * 108 + 50), 11},
                 {labels, points(20 + 310 + 5, 40 + 108 + 5), 4},
                 {TLabelGrid{378, 559, 1, 1, 0, 0, 0, 0}, points(30, 30), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
        EXPECT_EQ(PieceOf(c.at, c.grid), c.piece);
    }
}
