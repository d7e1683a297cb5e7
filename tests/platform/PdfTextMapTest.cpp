// Text maps of printed PDFs: glyphs beyond the BMP come back as their characters, written across and down,
// and a map is completed only where the noted glyph order is the writer's.
#include "platform/PdfTextMap.h"

#include "support/DrawingFixture.h"
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class PdfTextMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterIpaFonts();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Text(const QString& pdf)
    {
        const ToolRun run = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QString::fromUtf8(run.out).remove(QRegularExpression(QStringLiteral("\\s")));
    }
    QTemporaryDir m_dir;
};

QFont PixelFont(const QString& family, int pixels)
{
    QFont font;
    font.setFamilies({family, FallbackFontFace});
    font.setPixelSize(pixels);
    return font;
}

TEST_F(PdfTextMapTest, PdfJobGivesGlyphsBeyondTheBmpTheirText)
{
    TPdfPrinter printer(VirtualPdfPrinterName, m_dir.filePath(QStringLiteral("job.pdf")), false);
    auto job = printer.BeginJob(QStringLiteral("names"));
    ASSERT_TRUE(job);
    QPainter& p = job->Painter();
    p.setFont(PixelFont(QStringLiteral("IPAGothic"), 200));
    p.drawText(QPointF(300, 600), QStringLiteral("𠮷田髙﨑"));
    // Down a column, one character at a time, on the next page.
    ASSERT_TRUE(job->NewPage());
    p.setFont(PixelFont(QStringLiteral("ＭＳ 明朝"), 200));
    const QStringList column = {QStringLiteral("𠮷"), QStringLiteral("野"), QStringLiteral("𠮷")};
    for (int i = 0; i < column.size(); ++i)
        p.drawText(QPointF(1000, 600 + 220 * i), column[i]);
    p.save();
    p.translate(2000, 600);
    p.rotate(90);
    p.drawText(QPointF(0, 0), QStringLiteral("a𠮷"));
    p.restore();
    ASSERT_TRUE(job->Finish());

    const QString pdf = job->OutputFile();
    const QString text = Text(pdf);
    EXPECT_TRUE(text.startsWith(QStringLiteral("𠮷田髙﨑"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("𠮷")), 4) << text.toStdString();
    // The glyphs come from the face that holds them, not the main face's empty box.
    bool variantFace = false;
    for (const TPdfFontMap& map : ReadPdfFontMaps(ReadFileBytes(pdf)))
        variantFace |= map.baseFont == "IPAmjMincho";
    EXPECT_TRUE(variantFace);
}

// A PDF whose subset holds 田 and 𠮷 in that order, drawn straight through Qt's writer; further pages
// repeat 田, so that a file of many pages is read through more than one window.
QByteArray DirectPdf(const QString& file, int pages = 1)
{
    {
        QPdfWriter writer(file);
        QPainter p(&writer);
        QFont font(QStringLiteral("IPAmjMincho"));
        font.setPixelSize(100);
        p.setFont(font);
        p.drawText(QPointF(100, 200), QStringLiteral("田𠮷"));
        for (int i = 1; i < pages; ++i) {
            writer.newPage();
            p.drawText(QPointF(100, 200 + i % 50), QStringLiteral("田"));
        }
    }
    return ReadFileBytes(file);
}

// 田 and 𠮷 drawn in that order from the variant face, as DirectPdf draws them.
TGlyphUse TaKichiUse()
{
    QFont font(QStringLiteral("IPAmjMincho"));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    TGlyphUse use;
    for (const QString& text : {QStringLiteral("田"), QStringLiteral("𠮷")})
        use.Note(raw, raw.glyphIndexesForString(text).value(0), text);
    return use;
}

// The file form gives the file the bytes the in-memory form gives, and a second run leaves them alone.
void ExpectFileCompletedAlike(const QString& file, const QByteArray& before, const QByteArray& completed,
                              const TGlyphUse& use)
{
    WriteFileBytes(file, before);
    EXPECT_EQ(AddTextBeyondBmpToFile(file, use) > 0, completed != before);
    EXPECT_EQ(ReadFileBytes(file), completed);
    EXPECT_EQ(AddTextBeyondBmpToFile(file, use), 0);
    EXPECT_EQ(ReadFileBytes(file), completed);
}

TEST_F(PdfTextMapTest, MapIsCompletedOnlyWhereTheGlyphOrderAgrees)
{
    const QByteArray written = DirectPdf(m_dir.filePath(QStringLiteral("direct.pdf")));
    QFont font(QStringLiteral("IPAmjMincho"));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_EQ(PostScriptName(raw), QStringLiteral("IPAmjMincho"));
    const quint32 ta = raw.glyphIndexesForString(QStringLiteral("田")).value(0);
    const quint32 kichi = raw.glyphIndexesForString(QStringLiteral("𠮷")).value(0);

    struct Case
    {
        const char* name;
        QList<quint32> order;
        bool completed;
    };
    const Case cases[] = {
        {"as written", {ta, kichi}, true},
        {"swapped", {kichi, ta}, false},
        {"a glyph the writer never got", {ta, kichi, kichi + 1}, false},
        {"a glyph left out", {ta}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGlyphUse use;
        for (const quint32 glyph : c.order)
            use.Note(raw, glyph, glyph == ta ? QStringLiteral("田") : QStringLiteral("𠮷"));
        QByteArray pdf = written;
        EXPECT_EQ(AddTextBeyondBmp(pdf, use), c.completed ? 1 : 0);
        ExpectFileCompletedAlike(m_dir.filePath(QStringLiteral("file.pdf")), written, pdf, use);
        const QString file = m_dir.filePath(QStringLiteral("case.pdf"));
        WriteFileBytes(file, pdf);
        EXPECT_EQ(Text(file), c.completed ? QStringLiteral("田𠮷") : QStringLiteral("田"));
        if (c.completed)
            EXPECT_EQ(AddTextBeyondBmp(pdf, use), 0); // an update already made is left alone
        else
            EXPECT_EQ(pdf, written);
    }
}

// A damaged text map is completed once or not at all: a hex string left open before the map's end would
// swallow every update appended to it.
TEST_F(PdfTextMapTest, DamagedMapIsNeverCompletedTwice)
{
    const QByteArray written = DirectPdf(m_dir.filePath(QStringLiteral("direct.pdf")));
    const TGlyphUse use = TaKichiUse();

    const qsizetype ta = written.indexOf("<7530>");
    ASSERT_GT(ta, 0);
    struct Case
    {
        const char* name;
        qsizetype at;
        char byte;
    };
    const Case cases[] = {
        {"a string left open", ta + 5, ' '},
        {"an array left open", ta - 1, '['},
        {"no end of the ranges", written.indexOf("endbfrange"), 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.at, 0);
        QByteArray pdf = written;
        pdf[c.at] = c.byte;
        const QByteArray damaged = pdf;
        const int added = AddTextBeyondBmp(pdf, use);
        EXPECT_TRUE(added == 0 ? pdf == damaged : pdf.startsWith(damaged));
        ExpectFileCompletedAlike(m_dir.filePath(QStringLiteral("file.pdf")), damaged, pdf, use);
        const QByteArray once = pdf;
        EXPECT_EQ(AddTextBeyondBmp(pdf, use), 0);
        EXPECT_EQ(pdf, once);
    }
}

TEST_F(PdfTextMapTest, LongFileIsCompletedInPlace)
{
    const QByteArray written = DirectPdf(m_dir.filePath(QStringLiteral("long.pdf")), 300);
    ASSERT_GT(written.size(), 2 * 64 * 1024) << written.size(); // several reading windows
    const TGlyphUse use = TaKichiUse();
    QByteArray pdf = written;
    ASSERT_EQ(AddTextBeyondBmp(pdf, use), 1);
    const QString file = m_dir.filePath(QStringLiteral("file.pdf"));
    ExpectFileCompletedAlike(file, written, pdf, use);
    EXPECT_TRUE(Text(file).startsWith(QStringLiteral("田𠮷田田"))) << Text(file).left(20).toStdString();
}

} // namespace
