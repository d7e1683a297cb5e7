// layoutrender: a postcard scene becomes one PDF page with its text in embedded IPA faces; scene errors name
// what is wrong and exit non-zero.
#include "core/TableDefs.h"
#include "layoutobjects/ImageFiles.h"
#include "layoutobjects/PaperFormat.h"
#include "platform/TableEngine.h"
#include "support/BookGenerator.h"
#include "support/PdfWords.h"
#include "support/PrintedBars.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

ToolRun run(const QString& program, const QStringList& args)
{
    return RunTool(program, args);
}

class LayoutRender : public ::testing::Test
{
protected:
    ToolRun render(const QByteArray& scene)
    {
        WriteFileBytes(m_dir.filePath("scene.json"), scene);
        return run(QStringLiteral(TOVAREL_PROGRAM_DIR "layoutrender"),
                   {m_dir.filePath("scene.json"), m_dir.filePath("out.pdf")});
    }
    QTemporaryDir m_dir;
};

const char PostcardScene[] = R"({"paper":[1000,1480], "dpi":600, "frames":[
  {"class":"TPosRect", "rect":[166,45,363,84], "calls":[["SetText","1000013"]]},
  {"class":"TAddressRect", "rect":[270,100,360,440],
   "calls":[["SetLine",0,"東京都千代田区霞が関一丁目２番３号"],["SetLine",1,"見本ビルディング二十階"]]}
]})";

TEST_F(LayoutRender, PostcardSceneBecomesOnePdfPage)
{
    const ToolRun r = render(PostcardScene);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString pdf = m_dir.filePath("out.pdf");
    const ToolRun fonts = run("pdffonts", {pdf});
    ASSERT_EQ(fonts.exitCode, 0);
    EXPECT_TRUE(fonts.out.contains("IPAMincho")) << fonts.out.toStdString();
    // Every face is embedded: the fifth column from the end says so.
    const QStringList fontLines = QString::fromUtf8(fonts.out).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fontLines.isEmpty());
    for (const QString& line : fontLines) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7);
        EXPECT_EQ(columns[columns.size() - 5], "yes") << line.toStdString();
    }
    const ToolRun info = run("pdfinfo", {pdf});
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Pages:\\s+1\n")));
    EXPECT_TRUE(info.out.contains("284 x 419 pts")) << info.out.toStdString(); // 100 x 148 mm
    const ToolRun text = run("pdftotext", {pdf, "-"});
    const QString extracted = QString::fromUtf8(text.out).remove(QRegularExpression("\\s"));
    for (const char* part : {"1", "0", "3", "東", "霞", "階"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(part))) << part;
}

// Names, a company block, a framed free text and a sender block.
const char AddressSideScene[] = R"({"paper":[1000,1480], "dpi":300, "frames":[
  {"class":"TNameRect", "rect":[150,40,290,320], "calls":[["SetNameKind",1],["SetName","山田 太郎"],["SetHonorific","様"],
     ["SetJointCount",2],["SetJointName",0,"花子"],["SetJointHonorific",0,"様"],["SetJointName",1,"一"],["SetJointHonorific",1,"くん"]]},
  {"class":"TNameRect", "rect":[20,80,140,200], "calls":[["SetHorizontal",true],["SetNameKind",2],["SetName","佐藤 一郎"],["SetHonorific","様"],
     ["SetCompany","株式会社見本商事"],["SetCorpLine",0,"東日本営業本部"],["SetTitle","営業第一部担当部長"],["SetCorpBreak",true]]},
  {"class":"TWordRect", "rect":[20,220,140,320], "calls":[["SetHorizontal",true],["SetLineCount",3],["SetLine",0,"謹賀新年"],["SetLine",1,"本年もよろしく"],["SetLine",2,"お願い申し上げます"],
     ["SetAlignment",4],["SetLineSpacing",2],["SetFrameVisible",true],["SetDoubleLine",true],["SetRoundCorner",true],["SetWidthIndex",1]]},
  {"class":"TSenderRect", "rect":[20,340,250,540], "calls":[["SetSimpleLayout",false],["SetPostal","1000013"],["SetAddressLine",0,"東京都千代田区霞が関１－２－３"],
     ["SetAddressLine",1,"見本ビル２０階"],["SetName","鈴木 花子"],["SetCompany","株式会社見本"],["SetCorpLine",0,"総務部"],["SetTitle","課長"],
     ["SetContact",0,"TEL","03-1234-5678"],["SetContact",1,"FAX","03-1234-5679"],["SetContact",2,"","hanako@example.jp"],["SetContactVisible",3,false],["SetFrameVisible",true]]}
]})";

TEST_F(LayoutRender, AddressSideFrames)
{
    const ToolRun r = render(AddressSideScene);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ToolRun text = run("pdftotext", {m_dir.filePath("out.pdf"), "-"});
    const QString extracted = QString::fromUtf8(text.out).remove(QRegularExpression("\\s"));
    for (const char* part : {"株式会社見本商事", "営業第一部担当部長", "謹賀新年", "お願い申し上げます",
                             "03-1234-5678", "総", "様", "花", "鈴"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(part))) << part;
}

// A red JPEG through the heart cut-out, beside a blue ellipse over a white page, read back at 96 dpi.
TEST_F(LayoutRender, PicturesThroughCutOutsAndFigures)
{
    QImage red(60, 40, QImage::Format_RGB888);
    red.fill(Qt::red);
    const QString jpeg = m_dir.filePath("red.jpg");
    WriteFileBytes(jpeg, EncodeJpeg(red));
    const QString scene = QStringLiteral(R"({"paper":[800,400], "dpi":300, "frames":[
  {"class":"TIllustRect", "rect":[10,10,110,110], "calls":[["SetGraphic","%1"],["Flip",1],["SetFrameIndex",3]]},
  {"class":"TFigureRect", "rect":[150,10,250,110], "calls":[["SetFigureKind",3],["SetFillVisible",true],["SetFillColor",16711680]]}
]})")
                              .arg(jpeg);
    const ToolRun r = render(scene.toUtf8());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(run("pdftoppm",
                  {"-r", "96", "-png", "-singlefile", m_dir.filePath("out.pdf"), m_dir.filePath("page")})
                  .exitCode,
              0);
    const QImage page(m_dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    const auto near = [](QColor c, QColor want) {
        return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
               qAbs(c.blue() - want.blue()) < 40;
    };
    EXPECT_TRUE(near(page.pixelColor(60, 60), Qt::red));
    EXPECT_TRUE(near(page.pixelColor(60, 13), Qt::white)); // above the dip between the lobes
    EXPECT_TRUE(near(page.pixelColor(12, 100), Qt::white));
    EXPECT_TRUE(near(page.pixelColor(200, 60), Qt::blue));
    EXPECT_TRUE(near(page.pixelColor(153, 13), Qt::white));

    const ToolRun gif = render(QStringLiteral(R"({"paper":[800,400], "frames":[
  {"class":"TIllustRect", "rect":[0,0,10,10], "calls":[["SetGraphic","%1"]]}]})")
                                   .arg(m_dir.filePath("scene.gif"))
                                   .toUtf8());
    EXPECT_NE(gif.exitCode, 0);
    EXPECT_TRUE(gif.err.contains("no BMP or JPEG")) << gif.err.toStdString();
}

TEST_F(LayoutRender, SceneErrorsNameWhatIsWrong)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"paper":[1000,1480],"frames":[{"class":"TNoSuchRect","rect":[0,0,1,1]}]})", "TNoSuchRect"},
        {R"({"paper":[1000,1480],"frames":[{"class":"TPosRect","rect":[0,0,1,1],"calls":[["SetColour",1]]}]})",
         "SetColour"},
        {R"({"paper":[1000,1480],"frames":[{"class":"TPosRect","rect":[0,0,1,1],"calls":[["SetText",7]]}]})",
         "TPosRect.SetText: argument 1"},
        {R"({"paper":[1000,1480],"frames":[{"class":"TAddressRect","rect":[0,0,1,1],"calls":[["SetLine",3,"x"]]}]})",
         "TAddressRect.SetLine: argument 1"},
        {R"({"paper":[1000,1480],"frames":[{"class":"TPosRect","rect":[0,0,1]}]})", "rect"},
        {R"({"paper":[0,1480]})", "paper width"},
        {R"({"paper":[1000,1480],"dpi":"high"})", "dpi"},
        {R"([1,2])", "JSON object"},
        {"{", "not JSON"},
    };
    for (const auto& [scene, named] : cases) {
        const ToolRun r = render(scene);
        EXPECT_NE(r.exitCode, 0) << scene;
        EXPECT_TRUE(r.err.contains(named)) << scene << " -> " << r.err.toStdString();
    }
    const ToolRun usage = run(QStringLiteral(TOVAREL_PROGRAM_DIR "layoutrender"), {"only-one"});
    EXPECT_NE(usage.exitCode, 0);
}

// Address-side layouts: a new postcard saved, reopened and saved again; three records printed, one a page.
class LayoutRenderDocument : public ::testing::Test
{
protected:
    // The program's data folders lie in the test's folder: the tool reads its custom papers from there.
    void SetUp() override
    {
        for (const char* name : {"TOVAREL_COMMON_APPDATA", "TOVAREL_USER_APPDATA"})
            m_env.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("TOVAREL_COMMON_APPDATA", QFile::encodeName(m_dir.filePath("common")));
        qputenv("TOVAREL_USER_APPDATA", QFile::encodeName(m_dir.filePath("user")));
    }
    void TearDown() override
    {
        for (const auto& [name, set, value] : m_env)
            set ? void(qputenv(name, value)) : void(qunsetenv(name));
    }
    // Where the program keeps its settings file and, by default, its data folder.
    QString dataRoot() const { return m_dir.filePath("common/Morvane/Quenrid215/"); }
    ToolRun render(const QStringList& args)
    {
        return RunTool(QStringLiteral(TOVAREL_PROGRAM_DIR "layoutrender"), args, m_dir.path());
    }
    void load(const char* table, const char* csv)
    {
        const ToolRun r =
            RunTool(QStringLiteral(TOVAREL_PROGRAM_DIR "tablestore"),
                    {"load", table, QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/") + csv}, m_dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The generated book of a seed (10 records, 5 senders) as Adrs.DB and Sender.DB, and into *written.
    void writeBook(quint32 seed, BookGenerator::Book* written = nullptr)
    {
        const BookGenerator::Book book = BookGenerator::Generate(seed, 10, 5);
        TableSession::global().addPassword(TablePassword);
        QString error;
        ASSERT_TRUE(BookGenerator::WriteBook(book, m_dir.path(), &error)) << error.toStdString();
        if (written)
            *written = book;
    }
    // The lying 91×55 mm card (automatic set) of a record and a sender of the test data, as card.pdf.
    void renderCard(const char* adrs, const char* sender, QStringList paper = {"--new", "27"})
    {
        load("Adrs.DB", adrs);
        load("Sender.DB", sender);
        const ToolRun r =
            render(paper + QStringList{"--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "card.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QTemporaryDir m_dir;
    std::vector<std::tuple<const char*, bool, QByteArray>> m_env;
};

TEST_F(LayoutRenderDocument, NewLayoutResavesIdenticallyBarThePreview)
{
    ToolRun r = render({"--new", "0", "--save", "new.gpl"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = render({"--layout", "new.gpl", "--save", "again.gpl"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray first = ReadFileBytes(m_dir.filePath("new.gpl"));
    const QByteArray second = ReadFileBytes(m_dir.filePath("again.gpl"));
    ASSERT_GT(first.size(), 54);
    const qint32 previewLength = qFromLittleEndian<qint32>(first.constData() + 50);
    EXPECT_EQ(first.left(50), second.left(50));
    EXPECT_EQ(first.mid(54 + previewLength),
              second.mid(54 + qFromLittleEndian<qint32>(second.constData() + 50)));
    EXPECT_TRUE(first.mid(54, 2) == QByteArray("\xFF\xD8")); // a JPEG
}

TEST_F(LayoutRenderDocument, OnePagePerRecord)
{
    load("Adrs.DB", "Adrs.csv");
    load("Sender.DB", "Sender.csv");
    WriteFileBytes(m_dir.filePath("Sender.ini"), "[SENDER]\r\nDefault=1\r\n");
    const ToolRun r =
        render({"--new", "1", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "out.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 page(s)"));
    const ToolRun info = RunTool("pdfinfo", {m_dir.filePath("out.pdf")});
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Pages:\\s+3\n")));
    const ToolRun text = RunTool("pdftotext", {m_dir.filePath("out.pdf"), "-"});
    const QString extracted = QString::fromUtf8(text.out).remove(QRegularExpression("\\s"));
    for (const char* part : {"見本太郎様", "花子様", "株式会社見本商事", "部長様", "試験一郎殿", "差出",
                             "次郎", "渋谷区", "０３－"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(part))) << part << " in " << extracted.toStdString();
}

TEST_F(LayoutRenderDocument, ManualFrameSetIsKeptAndPrinted)
{
    load("Adrs.DB", "Adrs.csv");
    ToolRun r = render({"--new", "1", "--save", "auto.gpl"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = render(
        {"--new", "1", "--manual", "--adrs", "Adrs.DB", "--save", "manual.gpl", "--pdf", "manual.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 page(s)"));
    r = render({"--layout", "manual.gpl", "--save", "again.gpl"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Past the preview picture: the manual set differs from the automatic one and survives a reopening.
    const auto body = [&](const char* name) {
        const QByteArray bytes = ReadFileBytes(m_dir.filePath(name));
        return bytes.size() > 54 ? bytes.mid(54 + qFromLittleEndian<qint32>(bytes.constData() + 50))
                                 : QByteArray();
    };
    EXPECT_NE(body("manual.gpl"), body("auto.gpl"));
    EXPECT_EQ(body("manual.gpl"), body("again.gpl"));
    const ToolRun text = RunTool("pdftotext", {m_dir.filePath("manual.pdf"), "-"});
    const QString extracted = QString::fromUtf8(text.out).remove(QRegularExpression("\\s"));
    for (const char* part : {"見本", "株式会社見本商事", "札幌市中央区"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(part))) << part << " in " << extracted.toStdString();
}

TEST_F(LayoutRenderDocument, PrintChoicesOfTheWizard)
{
    load("Adrs.DB", "Adrs.csv");
    // Start face 4 of the postcard sheet of 2 × 2, three prints each: 1 + 4 + 4 faces.
    ToolRun r = render({"--new", "4", "--adrs", "Adrs.DB", "--barcode", "11", "--pdf", "sheet.pdf", "--start",
                        "4", "--prints", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("3 page(s), 9 piece(s)")) << r.out.toStdString();
    const ToolRun info = RunTool("pdfinfo", {m_dir.filePath("sheet.pdf")});
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("(A4)")));

    // An envelope turned for reverse printing prints differently from the upright one.
    QString texts[2];
    for (int turned = 0; turned < 2; ++turned) {
        QStringList args = {"--new", "6", "--adrs", "Adrs.DB", "--pdf", "env.pdf", "--flap", "150"};
        if (turned)
            args << "--reverse";
        r = render(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        texts[turned] =
            QString::fromUtf8(RunTool("pdftotext", {"-layout", m_dir.filePath("env.pdf"), "-"}).out);
    }
    EXPECT_NE(texts[0], texts[1]);

    // Labels on the shipped 12-up sheet (papers 18 upright, 19 turned) from its last face, two each: 1 piece,
    // then 5 on the next sheet; the turned sheet lies on a landscape page.
    for (const char* paper : {"18", "19"}) {
        r = render(
            {"--new", paper, "--adrs", "Adrs.DB", "--pdf", "labels.pdf", "--start", "12", "--prints", "2"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("2 page(s), 6 piece(s)")) << r.out.toStdString();
        const QString size = QString::fromUtf8(RunTool("pdfinfo", {m_dir.filePath("labels.pdf")}).out);
        EXPECT_TRUE(size.contains(paper == QLatin1String("18") ? "595 x 842" : "842 x 595")) << paper;
    }
}

// The first shipped paper of a kind, upright.
QString FirstPaper(int kind)
{
    TStandardFormats formats;
    LoadLayoutFormats(QStringLiteral(TOVAREL_PROGRAM_DIR "Common/Lyt.fmt"), formats);
    for (size_t i = 0; i < formats.Formats.size(); ++i)
        if (formats.Formats[i].Kind == kind && formats.Formats[i].Direction == 0)
            return QString::number(i);
    return QStringLiteral("none");
}

TEST_F(LayoutRenderDocument, LabelsAndCardsMatchTheGoldenFilesAndRoundTrip)
{
    load("Adrs.DB", "Adrs.csv");
    load("Sender.DB", "Sender.csv");
    WriteFileBytes(m_dir.filePath("Sender.ini"), "[SENDER]\r\nDefault=1\r\n");
    struct Case
    {
        int kind;
        const char* file;
        const char* again;
        const char* golden;
        int signature;
        const char* pages;
    };
    // A label sheet shows the address book (one piece per record), a card its sender, printed once.
    const Case cases[] = {{PaperLabel, "new.gpa", "again.gpa", "new-label.gpa", 17, "1 page(s), 3 piece(s)"},
                          {PaperCard, "new.gpc", "again.gpc", "new-card.gpc", 16, "1 page(s), 1 piece(s)"}};
    for (const Case& c : cases) {
        ToolRun r = render({"--new", FirstPaper(c.kind), "--save", c.file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = render({"--layout", c.file, "--save", c.again, "--adrs", "Adrs.DB", "--sender", "Sender.DB",
                    "--pdf", "out.pdf", "--png", "out.png"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.pages)) << r.out.toStdString();
        EXPECT_FALSE(QImage(m_dir.filePath("out.png")).isNull());
        // Signature, version and header as in the golden file; a JPEG preview; the same settings and frames.
        const QByteArray golden =
            ReadFileBytes(QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/") + c.golden);
        for (const char* name : {c.file, c.again}) {
            const QByteArray bytes = ReadFileBytes(m_dir.filePath(name));
            const int at = c.signature + 4 + 28;
            ASSERT_GT(bytes.size(), at + 4) << name;
            const qint32 preview = qFromLittleEndian<qint32>(bytes.constData() + at);
            EXPECT_EQ(bytes.left(at), golden.left(at)) << name;
            EXPECT_TRUE(bytes.mid(at + 4, 2) == QByteArray("\xFF\xD8")) << name;
            EXPECT_EQ(bytes.mid(at + 4 + preview), golden.mid(at + 4)) << name;
        }
    }
    // Each mode refuses the other's files.
    QFile::copy(m_dir.filePath("new.gpa"), m_dir.filePath("wrong.gpc"));
    const ToolRun wrong = render({"--layout", "wrong.gpc"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(
        QString::fromUtf8(wrong.err).contains(QStringLiteral("このファイルは有効な形式ではありません")));
}

TEST_F(LayoutRenderDocument, RefusesWhatItCannotUse)
{
    WriteFileBytes(m_dir.filePath("bad.gpl"), "not a layout");
    const std::pair<QStringList, const char*> cases[] = {
        {{"--layout", "bad.gpl"}, "このファイルは有効な形式ではありません"},
        {{"--new", "9999"}, "no paper of index 9999"},
        {{"--new", "x"}, "paper index"},
        {{"--new", "0", "--layout", "bad.gpl"}, "exactly one"},
        {{"--new", "0", "--adrs", "missing.DB"}, "cannot read"},
        {{"--new", "0", "--pdf", "out.pdf", "--prints", "0"}, "--prints takes a number"},
        {{"--new", "0", "--pdf", "out.pdf", "--offset", "3"}, "--offset takes X,Y"},
        {{"--new", "0", "--pdf", "out.pdf", "--reverse"}, "for envelopes"},
        {{"--new", "0", "--barcode", "12"}, "--barcode takes a size"},
        {{"--layout", "bad.gpl", "--manual"}, "--manual is for a new layout"},
    };
    for (const auto& [args, named] : cases) {
        const ToolRun r = render(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(named)))
            << args.join(' ').toStdString() << " -> " << r.err.toStdString();
    }
}

// The customer barcode anywhere on a PDF's first page: the page at 1200 dpi, searched along its rows (and,
// for a barcode set down the page, its columns) for 67 dark runs at the symbol's pitch; decoded from the
// region around them.
Decoded BarcodeOnPage(const QString& pdf, double pitchMm, const QString& scratch)
{
    constexpr int Dpi = 1200;
    const ToolRun run = RunTool("pdftoppm", {"-r", QString::number(Dpi), "-gray", "-png", "-singlefile", "-f",
                                             "1", "-l", "1", pdf, scratch});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage page = QImage(scratch + ".png").convertToFormat(QImage::Format_Grayscale8);
    const double pitch = pitchMm / 25.4 * Dpi;
    for (const int turn : {0, 90, -90}) {
        const QImage image =
            turn ? page.transformed(QTransform().rotate(turn)).convertToFormat(QImage::Format_Grayscale8)
                 : page;
        for (int y = 0; y < image.height(); y += 2) {
            const uchar* row = image.constScanLine(y);
            std::vector<int> starts;
            for (int x = 1; x < image.width(); ++x)
                if (row[x] < 128 && row[x - 1] >= 128)
                    starts.push_back(x);
            for (size_t i = 0; i + 66 < starts.size(); ++i) {
                bool regular = true;
                for (size_t k = i + 1; k <= i + 66 && regular; ++k)
                    regular = qAbs(starts[k] - starts[k - 1] - pitch) < pitch * 0.2;
                if (!regular)
                    continue;
                const int left = qMax(0, starts[i] - int(pitch)), top = qMax(0, y - int(4 * pitch));
                const QImage band =
                    image.copy(left, top, starts[i + 66] + int(2 * pitch) - left, int(8 * pitch));
                const Decoded d = DecodeBars(BarKinds(BarsIn(band, {}, Dpi)));
                if (d.ok)
                    return d;
            }
        }
    }
    return {};
}

// A reply face addressed to the sender: the default sender of "Sender.ini", not the table's first, with its
// barcode printed at the size asked for, as the print wizard prints it.
TEST_F(LayoutRenderDocument, ReplyFaceShowsTheDefaultSenderWithItsBarcode)
{
    TStandardFormats standard;
    ASSERT_EQ(LoadLayoutFormats(QStringLiteral(TOVAREL_PROGRAM_DIR "Common/Lyt.fmt"), standard),
              FormatFileState::Read);
    BookGenerator::Book book = BookGenerator::Generate(113, 1, 2);
    book.defaultSender = 2;
    ASSERT_NE(book.senders[0].barcode, book.senders[1].barcode);
    TableSession::global().addPassword(TablePassword);
    QString error;
    ASSERT_TRUE(BookGenerator::WriteBook(book, m_dir.path(), &error)) << error.toStdString();
    const auto plain = [](const QString& text) {
        return text.normalized(QString::NormalizationForm_KC).remove(QRegularExpression("\\s"));
    };
    int replies = 0;
    for (size_t paper = 0; paper < standard.Formats.size(); ++paper) {
        const TPaperFormat& format = standard.Formats[paper];
        if ((format.Kind != PaperPostcard && format.Kind != PaperEnvelope) || format.Count1 >= 5)
            continue;
        SCOPED_TRACE("paper " + std::to_string(paper));
        ++replies;
        const ToolRun r = render({"--new", QString::number(paper), "--adrs", "Adrs.DB", "--sender",
                                  "Sender.DB", "--barcode", "8", "--pdf", "reply.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text =
            plain(QString::fromUtf8(RunTool("pdftotext", {m_dir.filePath("reply.pdf"), "-"}).out));
        const BookGenerator::Sender& shown = book.senders[1];
        const QString own = plain(shown.name.isEmpty() ? shown.company : shown.name);
        EXPECT_TRUE(text.contains(own)) << own.toStdString() << " in " << text.toStdString();
        const QString first =
            plain(book.senders[0].name.isEmpty() ? book.senders[0].company : book.senders[0].name);
        if (!own.contains(first) && !first.contains(own))
            EXPECT_FALSE(text.contains(first)) << first.toStdString();
        const Decoded bars = BarcodeOnPage(m_dir.filePath("reply.pdf"), 0.12 * 8, m_dir.filePath("page"));
        ASSERT_TRUE(bars.ok);
        EXPECT_EQ(bars.data, shown.barcode);
    }
    EXPECT_GT(replies, 0);
}

// A generated book on the lying 長形4号 (automatic set) beside the 9 pt bars: the sender's band, whose designed
// places meet no quiet zone, searched beside the 9 pt zone alone read smaller than beside the 10 pt one, so
// the face took the 10 pt face for its sender and that face's smaller addressee (a firm's 店主 8.47 mm
// against 8.89 with its own, 開発部 御中 8.47 against 8.64). Each page reads its least text no smaller than
// with the larger bars, and its addressee as large as its own face sets it.
TEST_F(LayoutRenderDocument, ABandBesideSmallerBarsTakesThePlacesFoundBesideLargerOnes)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(1868980234));
    // Each page's least and largest word, in mm, with the bars at that size.
    const auto pages = [&](int points) {
        const QString pdf = QStringLiteral("bars%1.pdf").arg(points);
        const ToolRun r = render({"--new", "11", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--barcode",
                                  QString::number(points), "--pdf", pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::map<int, std::pair<double, double>> read;
        for (const PdfWord& word : ReadPdfWords(m_dir.filePath(pdf)).words) {
            const double mm = word.box.height() * 25.4 / 72;
            auto [at, added] = read.try_emplace(word.page, mm, mm);
            at->second = {std::min(at->second.first, mm), std::max(at->second.second, mm)};
        }
        return read;
    };
    const std::map<int, std::pair<double, double>> nine = pages(9);
    ASSERT_EQ(nine.size(), 10u);
    for (const int larger : {10, 11})
        for (const auto& [page, read] : pages(larger)) {
            SCOPED_TRACE("page " + std::to_string(page) + " against " + std::to_string(larger) + " pt");
            ASSERT_TRUE(nine.count(page));
            EXPECT_GE(nine.at(page).first, read.first - 0.01) << "the least text";
        }
    const std::pair<int, double> addressees[] = {{10, 8.85}, {3, 8.6}};
    for (const auto& [record, mm] : addressees) {
        SCOPED_TRACE("record " + std::to_string(record));
        ASSERT_TRUE(nine.count(record - 1));
        EXPECT_GE(nine.at(record - 1).second, mm) << "the addressee";
    }
}

// A foundation without a person on the lying 長形4号 (manual set, 11 pt bars), whose band the search spread
// over the face's height: stacked where its address starts, beside the recipient's address, its contacts
// could not follow it and stood 38 mm below. Its block goes down to them instead; at every barcode choice the
// nearest contact stands within four ems of the block, and every sender word reads at the floor or more.
TEST_F(LayoutRenderDocument, ASpreadSendersBlockStandsWithItsContactsOnTheLyingEnvelope)
{
    BookGenerator::Book book;
    ASSERT_NO_FATAL_FAILURE(writeBook(591097888, &book));
    const int page = 7;
    const BookGenerator::Sender& sender = BookGenerator::SenderOf(book, book.recipients[size_t(page)]);
    QString block =
        sender.address.join(QString()) + sender.company + sender.department + sender.title + sender.name;
    block.remove(u' ').remove(QChar(0x3000));
    const QString contacts = sender.contacts.join(u'\n');
    for (const char* barcode : {"off", "8", "9", "10", "11"}) {
        SCOPED_TRACE(std::string("barcode ") + barcode);
        QStringList args = {"--new",    "11",        "--manual", "--adrs",    "Adrs.DB",
                            "--sender", "Sender.DB", "--pdf",    "spread.pdf"};
        if (std::string(barcode) != "off")
            args << "--barcode" << barcode;
        const ToolRun r = render(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The words as lines of the block and of the contacts (the face writes across).
        std::vector<QRectF> inBlock, listed;
        const auto addTo = [](std::vector<QRectF>& lines, const QRectF& box) {
            for (QRectF& line : lines)
                if (std::abs(line.top() - box.top()) < 1) {
                    line |= box;
                    return;
                }
            lines.push_back(box);
        };
        for (const PdfWord& word : ReadPdfWords(m_dir.filePath("spread.pdf")).words) {
            if (word.page != page)
                continue;
            if (word.text.size() >= 2 && block.contains(word.text))
                addTo(inBlock, word.box);
            else if (word.text.size() >= 4 && contacts.contains(word.text))
                addTo(listed, word.box);
            else
                continue;
            EXPECT_GE(word.box.height() * 25.4 / 72, 1.5 - 0.005) << word.text.toStdString();
        }
        ASSERT_FALSE(inBlock.empty());
        ASSERT_FALSE(listed.empty());
        const auto gapOf = [](const QRectF& a, const QRectF& b) {
            return std::max({a.left() - b.right(), b.left() - a.right(), a.top() - b.bottom(),
                             b.top() - a.bottom(), 0.0});
        };
        // Within four ems of the block, or half as much again as the block's own lines stand apart.
        double spread = 0;
        for (const QRectF& a : inBlock) {
            double next = 1e9;
            for (const QRectF& b : inBlock)
                if (&a != &b)
                    next = std::min(next, gapOf(a, b));
            if (inBlock.size() > 1)
                spread = std::max(spread, next);
        }
        double nearest = 1e9, reach = 0;
        for (const QRectF& c : listed)
            for (const QRectF& b : inBlock)
                if (const double gap = gapOf(b, c); gap < nearest) {
                    nearest = gap;
                    reach = std::max(4 * std::max(b.height(), c.height()), 1.5 * spread);
                }
        EXPECT_LE(nearest, reach) << "the contacts stand " << nearest * 25.4 / 72 << " mm from the block";
    }
}

// A generated book on the standing postcard (automatic set) with the bars beside the sender: its e-mail line,
// held back by its column's length, is fitted along in one step from the size its width starts it at, and
// read 1.52 mm at the width the band's share gave it where a unit less reads 1.57 (a printer pixel larger),
// as it reads without the bars. Each page of that sender reads its least word at the larger pixel.
TEST_F(LayoutRenderDocument, AContactHeldByItsLengthTakesTheWidthItReadsAPixelLargerAt)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(20261215));
    for (const char* barcode : {"8", "11"}) {
        SCOPED_TRACE(std::string("barcode ") + barcode);
        const ToolRun r = render({"--new", "0", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--barcode",
                                  barcode, "--pdf", "card.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::map<int, double> least;
        for (const PdfWord& word : ReadPdfWords(m_dir.filePath("card.pdf")).words) {
            const double mm = word.box.height() * 25.4 / 72;
            auto [at, added] = least.try_emplace(word.page, mm);
            at->second = std::min(at->second, mm);
        }
        for (const int record : {5, 6, 9}) {
            SCOPED_TRACE("record " + std::to_string(record));
            ASSERT_TRUE(least.count(record - 1));
            EXPECT_GE(least.at(record - 1), 1.55) << "the page's least word";
        }
    }
}

// A generated book on 長形4号 縦 (automatic set) with the 8 pt bars: the band stands below them, each contact
// frame setting two contacts side by side (FAX and TEL, 携帯 and E-Mail), capped to the sender's address (1.65
// mm). A unit narrower steps such a frame four printer pixels at once, to 1.52 mm; shortened instead it keeps
// its width and reads at the address.
TEST_F(LayoutRenderDocument, ContactsSetSideBySideAreShortenedToTheirCapRatherThanNarrowedPastIt)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(2486175487));
    const ToolRun r = render(
        {"--new", "9", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--barcode", "8", "--pdf", "envelope.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::map<int, double> least;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("envelope.pdf")).words) {
        const double mm = word.box.height() * 25.4 / 72;
        auto [at, added] = least.try_emplace(word.page, mm);
        at->second = std::min(at->second, mm);
    }
    for (const int record : {5, 9}) {
        SCOPED_TRACE("record " + std::to_string(record));
        ASSERT_TRUE(least.count(record - 1));
        EXPECT_GE(least.at(record - 1), 1.6) << "the page's least word";
    }
}

// A generated book's family sender (TEL, 携帯, TEL) on the standing envelopes' manual set, whose contacts
// stand two by two: the first line's two shared their length, then the reading order set 携帯 after the first
// TEL and the second TEL on the next line, each keeping the length the share had left it (3.05 mm against
// 3.26 on 長形3号). The contacts read in order, each line's sharing the length the contacts stood over.
TEST_F(LayoutRenderDocument, ContactsTheReadingOrderMovesShareTheirLinesAgain)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(3682705540));
    const std::pair<int, double> papers[] = {{7, 3.25}, {10, 2.40}, {16, 2.83}};
    for (const auto& [paper, least] : papers) {
        SCOPED_TRACE("paper " + std::to_string(paper));
        const ToolRun r = render({"--new", QString::number(paper), "--manual", "--adrs", "Adrs.DB", "--sender",
                                  "Sender.DB", "--pdf", "contacts.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const PdfWords pdf = ReadPdfWords(m_dir.filePath(QStringLiteral("contacts.pdf")));
        for (const int record : {4, 7}) {
            SCOPED_TRACE("record " + std::to_string(record));
            double smallest = 0;
            std::map<QString, QRectF> at;
            for (const PdfWord& word : pdf.words)
                if (word.page == record - 1) {
                    const double mm = word.box.height() * 25.4 / 72;
                    smallest = smallest > 0 ? std::min(smallest, mm) : mm;
                    at[word.text] = word.box;
                }
            EXPECT_GE(smallest, least) << "the page's least word";
            const QString mobile = QStringLiteral("携帯"), second = QStringLiteral("０６－６４７５－６０８４");
            ASSERT_TRUE(at.count(mobile) && at.count(second));
            EXPECT_LT(at[mobile].center().y(), at[second].top()) << "携帯 reads before the second TEL";
        }
    }
}

// A generated book's firm sender (two e-mails, a URL, a FAX) on 長形3号 横置き and 角形2号 縦置き (manual
// set), its contacts set as a grid read by columns: the e-mails in the first, the URL and the FAX in the
// second. A row shared by its texts alone, or both rows each by their own once the order moved the band, set
// the URL's column start before the second e-mail's column ends, so that the URL read before it. Every row is
// divided at the same places, by each column's longest contact, and the contacts read as large as before.
TEST_F(LayoutRenderDocument, ContactsOfAGridShareTheirRowsAtTheSamePlaces)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(234636764));
    struct Face
    {
        int paper;
        std::vector<int> records;
        double least;
    };
    const Face faces[] = {{8, {6}, 2.15}, {13, {2, 6}, 2.23}};
    for (const Face& face : faces) {
        SCOPED_TRACE("paper " + std::to_string(face.paper));
        const ToolRun r = render({"--new", QString::number(face.paper), "--manual", "--adrs", "Adrs.DB",
                                  "--sender", "Sender.DB", "--pdf", "grid.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const PdfWords pdf = ReadPdfWords(m_dir.filePath(QStringLiteral("grid.pdf")));
        for (const int record : face.records) {
            SCOPED_TRACE("record " + std::to_string(record));
            double smallest = 0;
            std::vector<QRectF> mails, urls;
            for (const PdfWord& word : pdf.words)
                if (word.page == record - 1) {
                    const double mm = word.box.height() * 25.4 / 72;
                    smallest = smallest > 0 ? std::min(smallest, mm) : mm;
                    if (word.text.contains(u'@'))
                        mails.push_back(word.box);
                    else if (word.text.startsWith(QStringLiteral("https://")))
                        urls.push_back(word.box);
                }
            EXPECT_GE(smallest, face.least) << "the page's least word";
            ASSERT_EQ(mails.size(), 2U);
            ASSERT_EQ(urls.size(), 1U);
            const QRectF& url = urls.front();
            for (const QRectF& mail : mails) {
                // In one row further along, or in a later row where their columns overlap.
                if (std::abs(url.center().y() - mail.center().y()) < url.height() / 2)
                    EXPECT_GT(url.left(), mail.left());
                else if (url.left() < mail.right() && mail.left() < url.right())
                    EXPECT_GT(url.top(), mail.top()) << "the URL reads before an e-mail it follows";
            }
        }
    }
}

// A foundation without a person on the lying 91×55 mm cards (automatic set): its name frame's company line read
// a little below its address as designed, so the card was shared anew over its room, where the address at
// the room's whole width ran its lines on smaller and the name frame's 事務局 took the rest (the address and
// company 2.12 mm, 事務局 9.52). Kept in place, the address narrowed to the company line, every line reads at
// 2.96 mm or more and the addressee leads them.
TEST_F(LayoutRenderDocument, AFoundationsCardKeepsItsLinesInPlaceWhereSharingSetsThemSmaller)
{
    ASSERT_NO_FATAL_FAILURE(renderCard("Adrs.csv", "FoundationSender.csv"));
    const QString department = QStringLiteral("事務局");
    double lines = 0, least = 100, addressee = 100;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("card.pdf")).words) {
        const double mm = word.box.height() * 25.4 / 72;
        if (word.text.contains(u'〒'))
            continue;
        if (department.contains(word.text)) {
            addressee = std::min(addressee, mm);
        } else {
            least = std::min(least, mm);
            lines = std::max(lines, mm);
        }
    }
    ASSERT_LT(addressee, 100);
    ASSERT_GT(lines, 0);
    EXPECT_GE(least, 2.96 - 0.01) << "the address and company lines";
    EXPECT_GE(addressee, lines * 1.1) << "the addressee beside lines of " << lines << " mm";
}

// The least width in mm of a page's words that `take` accepts (their box in points, their width in mm),
// and how many it took. A character set upright in a column is as wide as its em.
struct LeastWidth
{
    double Mm = 100;
    int Words = 0;
};
template <class Take> LeastWidth LeastWordWidth(const PdfWords& pdf, int page, Take take)
{
    LeastWidth least;
    for (const PdfWord& word : pdf.words) {
        const double mm = word.box.width() * 25.4 / 72;
        if (word.page == page && take(word.box, mm)) {
            least.Mm = std::min(least.Mm, mm);
            ++least.Words;
        }
    }
    return least;
}

// A firm's sender on the standing 長形4号 (manual set, 8 pt bars), its band set in columns below the quiet
// zone: its TEL, capped to the address across, read a step of its column's width below it (1.69 mm against
// 1.74). Shortened instead, it reads as large as the address.
TEST_F(LayoutRenderDocument, AContactCappedToTheAddressReadsAsLargeAsIt)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(2995263631));
    const ToolRun r = render({"--new", "9", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--barcode",
                              "8", "--pdf", "band.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The band's columns stand left of the recipient's name, above the sender's postal code; a half-width
    // digit set upright in a column is narrower than its em.
    const LeastWidth band =
        LeastWordWidth(ReadPdfWords(m_dir.filePath("band.pdf")), 0, [](QRectF box, double mm) {
            return box.right() < 110 && box.top() > 330 && box.bottom() < 540 && mm > 1.2;
        });
    ASSERT_GT(band.Words, 40);
    EXPECT_GE(band.Mm, 1.73) << "the band's least text";
}

// A generated book's firm sender on 長形3号 縦置き (manual set), record 4: capped under the recipient's
// address before the address lines grow (contacts 1.65 mm), and arranged again under them as they then read,
// where the sender's address column kept two pixels the addressee regains beside it as capped (15.11 mm,
// not 14.61). Held within the band it first took, the sender reads 1.90 mm and the addressee keeps its size.
TEST_F(LayoutRenderDocument, ASenderArrangedAgainUnderTheGrownAddressKeepsWithinItsFirstBand)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(234636764));
    const ToolRun r =
        render({"--new", "6", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "band.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The band's columns stand left of the recipient's name, below its top; a half-width digit set upright in
    // a column is narrower than its em. The name's characters are the page's widest.
    const PdfWords pdf = ReadPdfWords(m_dir.filePath("band.pdf"));
    const LeastWidth band = LeastWordWidth(pdf, 3, [](QRectF box, double mm) {
        return box.right() < 145 && box.top() > 300 && box.bottom() < 600 && mm > 1.2 && mm <= 10;
    });
    const LeastWidth addressee = LeastWordWidth(pdf, 3, [](QRectF, double mm) { return mm > 10; });
    ASSERT_GT(band.Words, 40);
    EXPECT_GE(band.Mm, 1.90) << "the sender's least text";
    EXPECT_GE(addressee.Mm, 15.10) << "the addressee";
}

// A generated book's postcard (manual set), record 4: the addressee set small by its care-of line caps the
// sender at 1.72 mm, and the sender's address, narrowed a whole pixel across below its names' 1.69, read 1.52
// (its contacts, capped to it, alike), as the sender's postal code stood further along its column. Shortened
// instead, it reads as its names, and its TEL 1.65; the recipient's texts keep their sizes.
TEST_F(LayoutRenderDocument, AColumnWithTheSendersPostalCodeFurtherAlongIsShortenedToItsCap)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(4061728395));
    const ToolRun r =
        render({"--new", "0", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "band.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The band's columns stand left of the recipient's, above the sender's postal code; a half-width digit
    // set upright in a column is narrower than its em. The recipient's lines stand right of them, below the
    // postal code's boxes.
    const PdfWords pdf = ReadPdfWords(m_dir.filePath("band.pdf"));
    const LeastWidth band = LeastWordWidth(pdf, 3, [](QRectF box, double mm) {
        return box.right() < 125 && box.top() > 190 && box.bottom() < 300 && mm >= 1.2;
    });
    const LeastWidth recipient = LeastWordWidth(
        pdf, 3, [](QRectF box, double mm) { return box.left() > 185 && box.top() > 70 && mm >= 1.2; });
    ASSERT_GT(band.Words, 30);
    EXPECT_GE(band.Mm, 1.65 - 0.005) << "the sender's least text";
    EXPECT_GE(recipient.Mm, 1.74 - 0.005) << "the recipient's least text";
}

// A generated book's postcard (manual set), records 2, 3 and 8: the sender's URL, too long for its column at
// the floor, broke onto two at 1.52 mm, and weighed on one line the band lengthened along only until it read
// at the floor, as large as broken, so the band kept its place. Lengthened on, the URL reads on one column
// and the band at 1.61 mm, as 9b86e39 printed it; the recipient's texts keep their sizes.
TEST_F(LayoutRenderDocument, ABandWeighedWithItsUrlOnOneLineGrowsOnPastTheFloor)
{
    ASSERT_NO_FATAL_FAILURE(writeBook(740914045));
    const ToolRun r =
        render({"--new", "0", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "band.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The band's columns stand left of the recipient's, above the sender's postal code; a half-width digit
    // set upright in a column is narrower than its em.
    const PdfWords pdf = ReadPdfWords(m_dir.filePath("band.pdf"));
    const struct
    {
        int Page;
        double Recipient;
    } cases[] = {{1, 1.778}, {2, 2.159}, {7, 2.201}};
    for (const auto& c : cases) {
        const LeastWidth band = LeastWordWidth(pdf, c.Page, [](QRectF box, double mm) {
            return box.right() < 125 && box.top() > 100 && box.bottom() < 330 && mm >= 1.2;
        });
        const LeastWidth recipient = LeastWordWidth(pdf, c.Page, [](QRectF box, double mm) {
            return box.left() > 185 && box.top() > 70 && mm >= 1.2;
        });
        ASSERT_GT(band.Words, 40) << "page " << c.Page;
        EXPECT_GE(band.Mm, 1.609 - 0.005) << "the sender's least text, page " << c.Page;
        EXPECT_GE(recipient.Mm, c.Recipient - 0.005) << "the recipient's least text, page " << c.Page;
        EXPECT_TRUE(std::any_of(pdf.words.begin(), pdf.words.end(),
                                [&](const PdfWord& word) {
                                    return word.page == c.Page &&
                                           word.text.contains(QStringLiteral("example.jp/company"));
                                }))
            << "the URL on one column, page " << c.Page;
    }
}

// A generated book's school addressed without a person on 長形4号 縦置き・横書き (manual set), record 6: the
// lines' share leaves its three lines (3.17 mm) leading the address (2.79), whose lines then balance only up
// to that lead (2.88), with the face empty below the name. The name takes that room first, and the address
// balances under its new lead: neither reads smaller than 9b86e39 printed them (3.34 and 2.92 mm).
TEST_F(LayoutRenderDocument, AnAddressBalancedUpToTheNamesLeadLetsTheNameGrowFirst)
{
    BookGenerator::Book book;
    ASSERT_NO_FATAL_FAILURE(writeBook(1551200255, &book));
    const int page = 5;
    const TMemoryRow& row = book.recipients[size_t(page)].row;
    const auto field = [&](const char* name) {
        return row.Fields.value(QString::fromLatin1(name)).toString();
    };
    QString name = field("CorpKanji") + QStringLiteral("御中");
    QString address = field("Tdfkn") + field("Adrs1") + field("Adrs2") + field("Adrs3");
    name.remove(u' ').remove(QChar(0x3000));
    address.remove(u' ').remove(QChar(0x3000));
    const ToolRun r = render(
        {"--new", "10", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--pdf", "lead.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    double inName = 100, inAddress = 100;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("lead.pdf")).words) {
        if (word.page != page || word.text.size() < 2 || word.box.top() > 350)
            continue;
        const double mm = word.box.height() * 25.4 / 72;
        if (name.contains(word.text))
            inName = std::min(inName, mm);
        else if (address.contains(word.text))
            inAddress = std::min(inAddress, mm);
    }
    ASSERT_LT(inName, 100);
    ASSERT_LT(inAddress, 100);
    EXPECT_GE(inName, 3.34) << "the name";
    EXPECT_GE(inAddress, 2.92) << "the address";
    EXPECT_GE(inName * 1.001, inAddress * 1.1) << "the name leads";
}

// A household of three joint names on the lying 長形4号 (manual set) with the bars: the largest bars' quiet zone
// leaves the name a narrower room, where it reads 3.47 mm, and its sender reads larger there, so each smaller
// size takes that face. Its own zone leaves the name the room it reads 3.68 mm in, as without the bars: the
// name grows back into it, and the sender reads as on the larger face.
TEST_F(LayoutRenderDocument, ANameTakenFromALargerBarcodesFaceGrowsBackIntoItsOwnZonesRoom)
{
    load("Adrs.DB", "JointNamesAdrs.csv");
    load("Sender.DB", "CompanySender.csv");
    const auto least = [&](const QString& pdf, bool name) {
        const QString names = QStringLiteral("山﨑恵理香美咲岡様");
        double mm = 100;
        for (const PdfWord& word : ReadPdfWords(m_dir.filePath(pdf)).words)
            if ((word.box.left() > 400) == name && (!name || names.contains(word.text.left(1))))
                mm = std::min(mm, word.box.height() * 25.4 / 72);
        return mm;
    };
    const ToolRun r = render({"--new", "11", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB", "--barcode",
                              "11", "--pdf", "11.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* barcode : {"8", "9", "10"}) {
        SCOPED_TRACE(std::string("barcode ") + barcode);
        const QString pdf = QStringLiteral("%1.pdf").arg(barcode);
        const ToolRun at = render({"--new", "11", "--manual", "--adrs", "Adrs.DB", "--sender", "Sender.DB",
                                   "--barcode", barcode, "--pdf", pdf});
        ASSERT_EQ(at.exitCode, 0) << at.err.toStdString();
        EXPECT_GE(least(pdf, true), 3.68 - 0.01) << "the name";
        EXPECT_GE(least(pdf, false), least("11.pdf", false) - 0.005) << "the rest of the face";
    }
}

// A company's card with its person on the lying 91×55 mm cards (automatic set), shared anew over its room: the
// rounds that hold the least text (the name frame's company lines) where it stands tie, and the first of them
// left the address a design unit short of the share it reads a printer pixel larger in (2.54 mm against 2.58).
TEST_F(LayoutRenderDocument, ACardsRoundsThatTieKeepTheOneItsAddressReadsLargerIn)
{
    ASSERT_NO_FATAL_FAILURE(renderCard("JointNamesAdrs.csv", "CompanySender.csv"));
    double least = 100;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("card.pdf")).words)
        if (!word.text.contains(u'〒'))
            least = std::min(least, word.box.height() * 25.4 / 72);
    EXPECT_GE(least, 2.58 - 0.005) << "the card's least line";
}

// A household's card on the lying, vertically written 91×55 mm cards (manual set): the rounds tie (the postal
// code holds the least), and a later one left its two address lines a pixel apart; kept to one size, the larger
// line narrowed a pixel step below the other, and the address read 3.77 mm where an earlier round's read 3.81
// and 3.85.
TEST_F(LayoutRenderDocument, ACardsRoundsThatTieAreWeighedWithTheirAddressAtOneSize)
{
    ASSERT_NO_FATAL_FAILURE(renderCard("Adrs.csv", "HouseholdSender.csv", {"--new", "28", "--manual"}));
    double least = 100;
    int words = 0;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("card.pdf")).words)
        if (!word.text.contains(u'〒')) {
            least = std::min(least, word.box.height() * 25.4 / 72);
            ++words;
        }
    ASSERT_GT(words, 30);
    EXPECT_GE(least, 3.85 - 0.005) << "the card's least line";
}

// A foundation's chair on the lying 91×55 mm cards (automatic set), shared anew over its room: the rounds
// that leave the address a little above the company lines score out of order, and the first in order left it
// at 2.58 mm. Narrowed to the company lines, an earlier round's address prints at 2.96 with nothing smaller.
TEST_F(LayoutRenderDocument, ACardsRoundOutOfOrderIsWeighedNarrowedToItsOrder)
{
    ASSERT_NO_FATAL_FAILURE(renderCard("Adrs.csv", "ChairSender.csv"));
    const QString name = QStringLiteral("吉川恵理香");
    double least = 100, lines = 0, person = 100;
    for (const PdfWord& word : ReadPdfWords(m_dir.filePath("card.pdf")).words) {
        const double mm = word.box.height() * 25.4 / 72;
        if (word.text.contains(u'〒'))
            continue;
        if (name.contains(word.text)) {
            person = std::min(person, mm);
        } else {
            least = std::min(least, mm);
            lines = std::max(lines, mm);
        }
    }
    ASSERT_LT(person, 100);
    EXPECT_GE(least, 2.96 - 0.01) << "the address, company and title";
    EXPECT_GE(person, lines * 1.1) << "the name beside lines of " << lines << " mm";
}

// A custom paper as the paper dialogs make it: a shipped paper with a size of its own, its presets rescaled.
TCustomPaperFormat CustomPaper(const TStandardFormats& standard, int source, int width, int height)
{
    TCustomPaperFormat paper;
    paper.Source = source;
    paper.Format = standard.Formats[size_t(source)];
    paper.Format.Width = width;
    paper.Format.Height = height;
    RescalePresets(standard.Formats[size_t(source)], paper.Format);
    paper.Horizontal = paper.Format.Kind >= PaperLabel && width >= height ? 1 : 0;
    return paper;
}

// Page sizes in points as pdfinfo reports them.
QSizeF PdfPageSize(const QString& pdf)
{
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(RunTool("pdfinfo", {pdf}).out));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Every file under a folder with its size and time, to tell that nothing was written there.
QStringList FolderState(const QString& folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    state.sort();
    return state;
}

TEST_F(LayoutRenderDocument, CustomPapersComeFromTheProgramsDataFolder)
{
    load("Adrs.DB", "Adrs.csv");
    TStandardFormats standard;
    ASSERT_EQ(LoadLayoutFormats(QStringLiteral(TOVAREL_PROGRAM_DIR "Common/Lyt.fmt"), standard),
              FormatFileState::Read);
    const auto mm = [](double v) { return v * 72 / 25.4; };

    // The program's start leaves its data folder in the data root; "CstmL.fmt" there holds a small
    // postcard written horizontally, a 90 × 205 mm envelope and a label sheet, ids 1 to 3.
    TCustomFormats custom;
    custom.Add(CustomPaper(standard, 1, 800, 1200), {});
    custom.Add(CustomPaper(standard, 6, 900, 2050), {});
    custom.Add(CustomPaper(standard, 18, 864, 423), standard.SheetOf(standard.Formats[18]));
    ASSERT_TRUE(QDir().mkpath(dataRoot() + "Data"));
    ASSERT_TRUE(SaveCustomFormats(dataRoot() + "Data/CstmL.fmt", custom));
    struct Case
    {
        const char* index;
        QSizeF page; // mm
        const char* printed;
    };
    const Case cases[] = {{"-1", {80, 120}, "3 page(s), 3 piece(s)"},
                          {"-2", {90, 205}, "3 page(s), 3 piece(s)"},
                          {"-3", {210, 297}, "1 page(s), 3 piece(s)"}};
    const QStringList before = FolderState(m_dir.filePath("common"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const ToolRun r = render({"--new", c.index, "--adrs", "Adrs.DB", "--pdf", "custom.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.printed)) << r.out.toStdString();
        const QSizeF page = PdfPageSize(m_dir.filePath("custom.pdf"));
        EXPECT_NEAR(page.width(), mm(c.page.width()), 1);
        EXPECT_NEAR(page.height(), mm(c.page.height()), 1);
    }
    ToolRun r = render({"--new", "-4"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("no paper of index -4")) << r.err.toStdString();
    // The tool only reads the program's folders.
    EXPECT_EQ(FolderState(m_dir.filePath("common")), before);

    // A data folder elsewhere, as the settings dialog stores it, holds other custom papers.
    TCustomFormats elsewhere;
    elsewhere.Add(CustomPaper(standard, 0, 1000, 1480), {});
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("elsewhere")));
    ASSERT_TRUE(SaveCustomFormats(m_dir.filePath("elsewhere/CstmL.fmt"), elsewhere));
    WriteFileBytes(dataRoot() + "Quenrid215.ini",
                   "[BASE]\r\nDataPath=" + QFile::encodeName(m_dir.filePath("elsewhere")) + "\r\n");
    r = render({"--new", "-1", "--adrs", "Adrs.DB", "--pdf", "custom.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NEAR(PdfPageSize(m_dir.filePath("custom.pdf")).height(), mm(148), 1);
    r = render({"--new", "-2"});
    EXPECT_TRUE(r.err.contains("no paper of index -2")) << r.err.toStdString();

    // Without the program's folders there are no custom papers, and the tool makes none of the folders.
    QDir(m_dir.filePath("common")).removeRecursively();
    r = render({"--new", "-1"});
    EXPECT_TRUE(r.err.contains("no paper of index -1")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("common")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("user")));
}

int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += Dark(image, x, y);
    return n;
}

// --barcode as the label window's additional information and the address window's barcode command offer it:
// on every label of a sheet with room for it, at a size that fits; otherwise refused with the reason, and
// nothing printed.
TEST_F(LayoutRenderDocument, BarcodeOnEveryLabelOrRefusedWithTheReason)
{
    load("Adrs.DB", "Adrs.csv");
    const std::pair<QStringList, const char*> refused[] = {
        {{"--new", "22", "--barcode", "8"}, "the label has no room for the customer barcode"}, // 24面, 66 mm
        {{"--new", "23", "--barcode", "8"}, "the label has no room for the customer barcode"}, // turned
        {{"--new", "18", "--barcode", "11"}, "room for the customer barcode up to 10 points"}, // 12面
        {{"--new", "20", "--barcode", "9"}, "room for the customer barcode up to 8 points"},   // 21面
        {{"--new", "26", "--barcode", "8"}, "a card takes no customer barcode"},
        {{"--new", "10", "--barcode", "11"}, "the paper has room for the customer barcode up to 10 points"},
    };
    for (const auto& [args, reason] : refused) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = render(args + QStringList{"--adrs", "Adrs.DB", "--pdf", "refused.pdf"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(reason)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(m_dir.filePath("refused.pdf")));
    }

    TStandardFormats standard;
    ASSERT_EQ(LoadLayoutFormats(QStringLiteral(TOVAREL_PROGRAM_DIR "Common/Lyt.fmt"), standard),
              FormatFileState::Read);
    struct Case
    {
        int paper;
        int points;
    };
    // 12面 86.4 mm and 10面 86.4 mm wide (up to 10 points), 21面 70 mm (8 points).
    const Case printed[] = {{18, 10}, {18, 8}, {24, 9}, {20, 8}};
    for (const Case& c : printed) {
        SCOPED_TRACE(std::to_string(c.paper) + " at " + std::to_string(c.points) + " pt");
        const ToolRun r = render({"--new", QString::number(c.paper), "--adrs", "Adrs.DB", "--barcode",
                                  QString::number(c.points), "--pdf", "labels.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("1 page(s), 3 piece(s)")) << r.out.toStdString();
        const TPaperFormat& paper = standard.Formats[size_t(c.paper)];
        const TMultiUpSheet sheet = standard.SheetOf(paper);
        const double pitch = 0.12 * c.points, w = paper.Width / 10.0, h = paper.Height / 10.0;
        // The three records fill the first three labels, row by row; each shows its barcode in the band
        // below the name, 2 mm clear of anything at both ends.
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("label " + std::to_string(k + 1));
            const int column = k % sheet.Columns, row = k / sheet.Columns;
            const QRectF label((sheet.LeftMargin + column * (paper.Width + sheet.HorzGap)) / 10.0,
                               (sheet.TopMargin + row * (paper.Height + sheet.VertGap)) / 10.0, w, h);
            QPointF origin;
            const QImage band = RegionPicture(m_dir.filePath("labels.pdf"), label.adjusted(0, h - 8, 0, 0),
                                              m_dir.filePath(QStringLiteral("bars%1").arg(k)), &origin);
            ASSERT_FALSE(band.isNull());
            const std::vector<PrintedBar> bars = BarsIn(band, origin);
            ASSERT_EQ(bars.size(), 67u);
            EXPECT_NEAR((bars.back().left - bars.front().left) / 66, pitch, 0.005);
            double longest = 0, shortest = 1e9, top = 1e9, bottom = 0;
            for (const PrintedBar& bar : bars) {
                EXPECT_NEAR(bar.right - bar.left, pitch / 2, 0.03);
                longest = std::max(longest, bar.bottom - bar.top);
                shortest = std::min(shortest, bar.bottom - bar.top);
                top = std::min(top, bar.top);
                bottom = std::max(bottom, bar.bottom);
            }
            EXPECT_NEAR(longest, 3 * pitch, 0.03);
            EXPECT_NEAR(shortest, pitch, 0.03);
            EXPECT_LE(bottom, label.bottom());
            // The clear zones: nothing dark within 2 mm of the first and last bar, and the label's edge no
            // nearer.
            EXPECT_GE(bars.front().left - label.left(), 2.0);
            EXPECT_GE(label.right() - bars.back().right, 2.0);
            for (const QRectF zone : {QRectF(bars.front().left - 2, top, 1.95, bottom - top),
                                      QRectF(bars.back().right + 0.05, top, 1.95, bottom - top)}) {
                const QImage clear =
                    RegionPicture(m_dir.filePath("labels.pdf"), zone, m_dir.filePath("zone"), &origin);
                ASSERT_FALSE(clear.isNull());
                EXPECT_EQ(DarkPixels(clear), 0) << zone.left() << " mm";
            }
        }
    }
}

} // namespace
