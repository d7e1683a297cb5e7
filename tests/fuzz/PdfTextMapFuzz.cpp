// Fuzz target: completing the text maps of a PDF. The first byte gives how many characters follow as
// 4-byte code points; their glyphs in the variant face are the noted use, the rest is the PDF. A PDF is
// either left as it is or grows by an update that leaves its bytes in place, and is completed only once;
// the file form, read piece by piece, leaves the file with the same bytes.
#include "FuzzSupport.h"

#include "platform/PdfTextMap.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>

namespace {

void setUp()
{
    static int argc = 1;
    static char name[] = "PdfTextMapFuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    if (size < 1)
        return 0;
    const size_t count = data[0] % 8;
    if (size < 1 + 4 * count)
        return 0;
    static const QRawFont raw = [] {
        QFont font(QStringLiteral("IPAmjMincho"));
        font.setPixelSize(100);
        return QRawFont::fromFont(font);
    }();
    TGlyphUse use;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 1 + 4 * i;
        const char32_t c = char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | p[3];
        const QString text = QString::fromUcs4(&c, 1);
        use.Note(raw, raw.glyphIndexesForString(text).value(0), text);
    }
    const QByteArray pdf = Fuzz::Bytes(data + 1 + 4 * count, size - 1 - 4 * count);
    (void)ReadPdfFontMaps(pdf);
    QByteArray completed = pdf;
    const int added = AddTextBeyondBmp(completed, use);
    Fuzz::Check(added >= 0);
    Fuzz::Check(added == 0 ? completed == pdf : completed.startsWith(pdf) && completed.size() > pdf.size());
    if (added > 0)
        Fuzz::Check(AddTextBeyondBmp(completed, use) == 0);

    const QString path = Fuzz::ScratchFolder() + QStringLiteral("in.pdf");
    Fuzz::WriteFile(path, pdf);
    Fuzz::Check(AddTextBeyondBmpToFile(path, use) == added);
    QFile file(path);
    Fuzz::Check(file.open(QIODevice::ReadOnly) && file.readAll() == completed);
    return 0;
}
