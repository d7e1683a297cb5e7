// Customer barcode: sizes and their fitting, the frame's rectangle rules and stream record, the library
// wrapper's failures, and the stand-in library's address numbers read back from its BMP and the printed bars.
#include "layoutobjects/BarcodeRect.h"

#include "DlbarckjApi.h"
#include "platform/LibraryLoader.h"
#include "platform/Printers.h"
#include "support/MessageRecorder.h"
#include "support/PrintedBars.h"
#include "support/ToolRun.h"
#include "support/FrameRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString ProgramDir = QStringLiteral(TOVAREL_PROGRAM_DIR);
const QString FixtureDic = QStringLiteral(TOVAREL_ADDRESS_FIXTURE_DIR);

// Bars as F (long), A (upper half), D (lower half), T (timing), from left to right.
QString barsOf(const QImage& image)
{
    QString bars;
    const int third = image.height() / 3;
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    for (int x = 0; x < image.width(); ++x) {
        if (!dark(x, third + third / 2) || (x > 0 && dark(x - 1, third + third / 2)))
            continue;
        const bool upper = dark(x, third / 2);
        const bool lower = dark(x, 2 * third + third / 2);
        bars += upper && lower ? u'F' : upper ? u'A' : lower ? u'D' : u'T';
    }
    return bars;
}

Decoded decode(const QImage& image)
{
    return DecodeBars(barsOf(image));
}

class Barcode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(LoadBarcodeLibrary(ProgramDir), 0);
    }
    void TearDown() override
    {
        FreeBarcodeLibrary();
        LibraryLoader::ClearFailures();
    }
    QString bmp() const { return m_dir.filePath("out.bmp"); }

    QTemporaryDir m_dir;
};

TEST(BarcodeSizes, HeightsLengthsAndFitting)
{
    const int heights[] = {11, 12, 13, 15};
    const int lengths[] = {258, 281, 304, 351};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BarcodeHeight(i), heights[i]);
        EXPECT_EQ(BarcodeLength(i), lengths[i]);
    }
    // Lengths in 0.1 mm: 682, 744, 806, 930; a size fits when shorter than the space, and so is its symbol
    // with 2 mm clear on each side (9 pt: 71.82 + 4 mm, 10 pt: 79.8 + 4 mm).
    const struct
    {
        int available;
        int index; // -1: none fits
    } cases[] = {{1000, 3}, {931, 3}, {930, 2}, {900, 2},  {839, 2}, {838, 1},
                 {760, 1},  {759, 0}, {683, 0}, {682, -1}, {0, -1}};
    for (const auto& c : cases) {
        int index = 7;
        EXPECT_EQ(FitBarcodeSize(c.available, &index), c.index >= 0) << c.available;
        EXPECT_EQ(index, c.index >= 0 ? c.index : 7) << c.available;
    }
}

TEST(BarcodeFrame, RectangleFollowsSizeAndOrientation)
{
    TBarcodeRect frame;
    frame.SetDesignRect({100, 50, 101, 51});
    EXPECT_EQ(frame.GetDesignRect(), (TRect{100, 50, 358, 61}));
    frame.SetSizeIndex(1); // centred: left moves by (258 - 281) / 2 = -11, top by (11 - 12) / 2 = 0
    EXPECT_EQ(frame.GetDesignRect(), (TRect{89, 50, 370, 62}));
    // Each size stands where the smallest puts it, whatever sizes it was set through: 9 -> 10 alone would
    // leave left at 89 (and top at 50), 8 -> 10 puts it at 77 (and 49); back at 8 it is where it started.
    frame.SetSizeIndex(2);
    EXPECT_EQ(frame.GetDesignRect(), (TRect{77, 49, 381, 62}));
    frame.SetSizeIndex(3);
    frame.SetSizeIndex(0);
    EXPECT_EQ(frame.GetDesignRect(), (TRect{100, 50, 358, 61}));
    frame.SetSizeIndex(1);
    frame.SetHorizontal(false); // only with the next rectangle
    EXPECT_EQ(frame.GetDesignRect(), (TRect{89, 50, 370, 62}));
    frame.SetDesignRect({0, 0, 5, 5});
    EXPECT_EQ(frame.GetDesignRect(), (TRect{0, 0, 12, 281}));
    frame.SetZoom(2);
    frame.SetScreenRect({21, 0, 500, 500}); // moves only: dx = round(21 / 2) = 11
    EXPECT_EQ(frame.GetDesignRect(), (TRect{11, 0, 23, 281}));
    EXPECT_EQ(frame.GetCursorAt(frame.GetScreenRect().left, frame.GetScreenRect().top), CursorDefault);
}

TEST(BarcodeFrame, LongAddressIsCutOnACharacterBoundary)
{
    // 150 double-byte characters: byte 255 is a lead byte, so 254 bytes go.
    const AnsiString address = ToAnsi(QString(150, QChar(0x3042)));
    ASSERT_EQ(address.size(), 300);
    EXPECT_EQ(BarcodeAddress(address), address.left(254));
    // Half-width text becomes full width first.
    EXPECT_EQ(BarcodeAddress("1-2"), ToAnsi(QStringLiteral("１－２")));
}

TEST(BarcodeFrame, StreamRecords)
{
    TBarcodeRect frame;
    frame.SetDesignRect({10, 20, 0, 0});
    frame.SetSizeIndex(2);
    frame.SetHorizontal(false);
    QByteArray bytes;
    TFrameWriter writer(bytes);
    frame.SaveToStream(writer);
    ASSERT_EQ(bytes.size(), 16 + 1 + 2);
    EXPECT_EQ(bytes.right(2), QByteArray("\x02\x00", 2));

    TBarcodeRect loaded;
    TFrameReader reader(bytes);
    loaded.LoadFromStream(reader);
    EXPECT_EQ(loaded.SizeIndex(), 2);
    EXPECT_FALSE(loaded.Horizontal());
    EXPECT_EQ(loaded.GetDesignRect().Width(), 13);
    EXPECT_EQ(loaded.GetDesignRect().Height(), 304);

    {
        // Version 150: the frame's own visible byte, no base one.
        VersionScope version(150);
        QByteArray old = bytes.left(16) + QByteArray("\x00\x01\x01", 3);
        TFrameReader r(old);
        TBarcodeRect f;
        f.LoadFromStream(r);
        EXPECT_FALSE(f.Visible());
        EXPECT_EQ(f.SizeIndex(), 1);
        EXPECT_TRUE(f.Horizontal());
    }
    // A size index beyond the four sizes is a damaged record.
    QByteArray bad = bytes;
    bad[17] = 4;
    TFrameReader r(bad);
    EXPECT_THROW(loaded.LoadFromStream(r), EFrameStreamError);
    EXPECT_EQ(loaded.SizeIndex(), 2);
}

// A postal code and address, and the characters its symbol holds.
struct AddressCase
{
    const char* postal;
    const char* address;
    const char* data;
};

TEST_F(Barcode, AddressNumbersReadBackFromTheBars)
{
    const AddressCase cases[] = {
        {"2630023", "千葉市稲毛区緑町3丁目30-8　郵便ビル403号", "26300233-30-8-403"},
        {"1980036", "東京都青梅市河辺町十一丁目六番地一号　郵便タワー601", "198003611-6-1-601"},
        {"2730102", "千葉県鎌ケ谷市右京塚　東3丁目-20-5　郵便・A&bコーポB604号", "27301023-20-5B604"},
        {"1100016", "東京都台東区台東5-6-3　ABCビル10F", "11000165-6-3-10"},
        // F before 棟 names a building, never a floor, even right after a number.
        {"1100016", "東京都台東区台東5-6F棟203", "11000165-6F203"},
        {"6500046", "神戸市中央区港島中町9丁目7-6　郵便シティA棟1F1号", "65000469-7-6A1-1"},
        {"0640804", "札幌市中央区南四条西29丁目1524-23　第2郵便ハウス501", "064080429-1524-23-2-"},
        // The town of the postal code holds a numeral and a block suffix: the number starts after it.
        {"1020075", "東京都千代田区三番町6-2　弥生館4階", "10200756-2-4"},
        {"102-0075", "三番町６－２", "10200756-2"},
        // A letter cut by the 20th place keeps only its control code there (read as no character).
        {"1000013", "霞が関1-3-2-50-6-7X", "10000131-3-2-50-6-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const AnsiString address = BarcodeAddress(ToAnsi(QString::fromUtf8(c.address)));
        ASSERT_EQ(CreateAddressBarcode(c.postal, address, false, ProgramDir, FixtureDic, bmp()), 0);
        QImage image(bmp(), "BMP");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.depth(), 1);
        const Decoded d = decode(image);
        ASSERT_TRUE(d.ok) << barsOf(image).toStdString();
        EXPECT_EQ(d.data, QString::fromLatin1(c.data));
        EXPECT_EQ(d.sum % 19, 0);

        // Vertical: a quarter turn clockwise, the start code at the top.
        ASSERT_EQ(CreateAddressBarcode(c.postal, address, true, ProgramDir, FixtureDic, bmp()), 0);
        const QImage vertical(bmp(), "BMP");
        EXPECT_EQ(vertical.size(), image.size().transposed());
        EXPECT_EQ(vertical.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_RGB32),
                  image.convertToFormat(QImage::Format_RGB32));
    }
    ASSERT_EQ(CreateAddressBarcode("1000013", ToAnsi(QStringLiteral("東京都千代田区霞が関1-3-2-503")), false,
                                   ProgramDir, FixtureDic, bmp()),
              0);
    const Decoded d = decode(QImage(bmp(), "BMP"));
    EXPECT_EQ(d.data, QStringLiteral("10000131-3-2-503"));
    EXPECT_EQ(d.check, u'9');
}

TEST_F(Barcode, KanjiNumeralsReadAsNumbers)
{
    // Numerals with 十, 百 and 千 read as their value, numerals without them digit by digit; the house number
    // and every number after it, with or without a block suffix of its own.
    const struct
    {
        const char* address;
        const char* data;
    } cases[] = {
        {"霞が関二千三百四十五番地", "10000132345"},
        {"霞が関千二百三十四", "10000131234"},
        {"霞が関千二百番地の三", "10000131200-3"},
        {"霞が関三千番地", "10000133000"},
        {"霞が関一千番地", "10000131000"},
        {"霞が関二〇三", "1000013203"},
        {"霞が関二千〇三番", "10000132003"},
        {"霞が関三丁目十一番二十一号", "10000133-11-21"},
        {"霞が関一丁目二千三百四十五番地六　郵便ビル１２０５号", "10000131-2345-6-1205"},
        {"霞が関四丁目　第二郵便ビル", "10000134"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QStringLiteral("東京都千代田区") + QString::fromUtf8(c.address);
        ASSERT_EQ(CreateAddressBarcode("1000013", BarcodeAddress(ToAnsi(address)), false, ProgramDir,
                                       FixtureDic, bmp()),
                  0);
        const Decoded d = decode(QImage(bmp(), "BMP"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.data, QString::fromLatin1(c.data));
        EXPECT_EQ(d.sum % 19, 0);
    }
}

TEST_F(Barcode, LetterCutAtTheLastPlaceKeepsItsControlCode)
{
    // Japan Post's worked example: B (CC1, 1) would take places 20 and 21, so place 20 holds CC1 alone.
    // The other rows: a letter that fits whole, and one cut with a different control code (X: CC3, 3).
    const struct
    {
        const char* postal;
        const char* address;
        const char* symbols;
        char check;
    } cases[] = {
        {"9100067", "福井県福井市新田塚3丁目80-25　J1ビル2-B", "91000673-80-25a91-2a", '9'},
        {"9100067", "福井県福井市新田塚3丁目80-25　J1ビル2B", "91000673-80-25a91-2a", '9'},
        {"1000013", "霞が関1-3-2-50-6B", "10000131-3-2-50-6a1d", '7'},
        {"1000013", "霞が関1-3-2-50-6-7X", "10000131-3-2-50-6-7c", '3'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const AnsiString address = BarcodeAddress(ToAnsi(QString::fromUtf8(c.address)));
        ASSERT_EQ(CreateAddressBarcode(c.postal, address, false, ProgramDir, FixtureDic, bmp()), 0);
        const Decoded d = decode(QImage(bmp(), "BMP"));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.symbols, QString::fromLatin1(c.symbols));
        EXPECT_EQ(d.check, QChar::fromLatin1(c.check));
        EXPECT_EQ(d.sum % 19, 0);
    }
}

TEST_F(Barcode, BadInputWritesNothing)
{
    const AnsiString address = ToAnsi(QStringLiteral("東京都千代田区霞が関1-3-2"));
    const struct
    {
        AnsiString postal, address;
    } cases[] = {{"100001", address}, {"10000133", address}, {"100001a", address},
                 {"", address},       {"1000013", ""},       {"1000013", ToAnsi(QStringLiteral("　 "))}};
    for (const auto& c : cases) {
        EXPECT_NE(CreateAddressBarcode(c.postal, c.address, false, ProgramDir, FixtureDic, bmp()), 0)
            << c.postal.constData();
        EXPECT_FALSE(QFile::exists(bmp()));
    }
    // An empty path means the dictionary folder's "Barcode.bmp".
    const QString dic = m_dir.filePath("dic/");
    ASSERT_TRUE(QDir().mkpath(dic));
    ASSERT_EQ(CreateAddressBarcode("1000013", address, false, ProgramDir, dic, "  "), 0);
    EXPECT_TRUE(QFile::exists(dic + "Barcode.bmp"));
}

TEST_F(Barcode, RepresentativeCodeGetsNone)
{
    // 100-0000 stands in the postal data only for the places of 千代田区 its other codes do not list.
    MessageRecorder recorder;
    const AnsiString address = ToAnsi(QStringLiteral("東京都千代田区霞が関1-3-2"));
    EXPECT_EQ(CreateAddressBarcode("1000000", address, false, ProgramDir, FixtureDic, bmp()),
              int(DlbarckjRepresentative));
    EXPECT_FALSE(QFile::exists(bmp()));
    EXPECT_EQ(CreateAddressBarcode("100-0000", address, true, ProgramDir, FixtureDic, bmp()),
              int(DlbarckjRepresentative));

    const QString work = m_dir.path() + u'/';
    TBarcodeRect frame;
    frame.SetDesignRect({0, 0, 0, 0});
    frame.MakeBarcode("1000013", address, ProgramDir, FixtureDic, work);
    ASSERT_FALSE(frame.Bars().empty());
    frame.MakeBarcode("1000000", address, ProgramDir, FixtureDic, work);
    EXPECT_TRUE(frame.Image().isNull());
    EXPECT_TRUE(frame.Bars().empty());
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(Barcode, FrameMakesItsPictureAndDeletesTheWorkFile)
{
    MessageRecorder recorder;
    const QString work = m_dir.path() + u'/';
    TBarcodeRect frame;
    frame.SetDesignRect({0, 0, 0, 0});
    frame.MakeBarcode("1000013", ToAnsi(QStringLiteral("霞が関1-3-2")), ProgramDir, FixtureDic, work);
    ASSERT_FALSE(frame.Image().isNull());
    EXPECT_FALSE(QFile::exists(work + "Barcode.bmp"));
    const QImage upright = frame.Image();

    // A turned page turns the picture, and the next merge keeps it turned.
    frame.Rotate180();
    const QImage turned = upright.transformed(QTransform().rotate(180));
    EXPECT_EQ(frame.Image(), turned);
    frame.MakeBarcode("1000013", ToAnsi(QStringLiteral("霞が関1-3-2")), ProgramDir, FixtureDic, work);
    EXPECT_EQ(frame.Image(), turned);

    frame.MakeBarcode("123", ToAnsi(QStringLiteral("霞が関1-3-2")), ProgramDir, FixtureDic, work);
    EXPECT_TRUE(frame.Image().isNull());
    EXPECT_FALSE(QFile::exists(work + "Barcode.bmp"));
    EXPECT_EQ(recorder.count(), 0);
}

// A barcode frame to print: postal code, address and size index.
struct PrintedFrame
{
    AnsiString postal, address;
    int sizeIndex = 0;
};

// Prints the frames one under another on one page of the virtual PDF printer into pdf; answers their
// rectangles in mm, empty when the print failed.
std::vector<QRectF> PrintFrames(const QString& pdf, const QString& work,
                                const std::vector<PrintedFrame>& frames)
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(QStringLiteral("PDF"), pdf, false));
    TPrinterList::Instance().SetPrinters(std::move(printers), 0);
    std::vector<QRectF> rects;
    if (std::unique_ptr<TPrintJob> job = TPrinterList::Instance().Current()->BeginJob("bars")) {
        for (size_t i = 0; i < frames.size(); ++i) {
            TBarcodeRect frame;
            frame.SetDesignRect({96, 96 + 40 * int(i), 0, 0});
            frame.SetSizeIndex(frames[i].sizeIndex);
            frame.MakeBarcode(frames[i].postal, frames[i].address, ProgramDir, FixtureDic, work);
            EXPECT_EQ(frame.Bars().size(), 67u) << i;
            frame.CalcPrintRect({}, false);
            frame.Print(job->Painter(), 0, 0);
            const TRect r = frame.GetDesignRect();
            const double mm = 25.4 / 96;
            rects.push_back(QRectF(r.left * mm, r.top * mm, r.Width() * mm, r.Height() * mm));
        }
        if (!job->Finish())
            rects.clear();
    }
    TPrinterList::Instance().SetPrinters({});
    return rects;
}

TEST_F(Barcode, PrintedBarsHaveTheManualsSizes)
{
    MessageRecorder recorder;
    const QString pdf = m_dir.filePath("bars.pdf");
    const AnsiString address = ToAnsi(QStringLiteral("東京都千代田区霞が関1-3-2-503"));
    std::vector<PrintedFrame> sizes;
    for (int i = 0; i < 4; ++i)
        sizes.push_back({"1000013", address, i});
    const std::vector<QRectF> frames = PrintFrames(pdf, m_dir.path() + u'/', sizes);
    ASSERT_EQ(frames.size(), 4u);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(BarcodeSizes[size_t(i)]);
        const QRectF frame = frames[size_t(i)];
        // The frame and 3 mm around it.
        QPointF origin;
        const QImage picture = RegionPicture(pdf, frame.adjusted(-3, -3, 3, 3),
                                             m_dir.filePath(QStringLiteral("bars%1").arg(i)), &origin);
        const std::vector<PrintedBar> bars = BarsIn(picture, origin);
        ASSERT_EQ(bars.size(), 67u);
        const double pitch = 0.12 * BarcodeSizes[size_t(i)];
        EXPECT_NEAR((bars.back().left - bars.front().left) / 66, pitch, 0.002);
        double longest = 0, shortest = 1e9;
        for (const PrintedBar& bar : bars) {
            EXPECT_NEAR(bar.right - bar.left, pitch / 2, 0.02);
            longest = std::max(longest, bar.bottom - bar.top);
            shortest = std::min(shortest, bar.bottom - bar.top);
        }
        EXPECT_NEAR(longest, 3 * pitch, 0.02);
        EXPECT_NEAR(shortest, pitch, 0.02);
        // Start code: a long bar, then a lower half bar of two pitches.
        EXPECT_NEAR(bars[1].bottom - bars[1].top, 2 * pitch, 0.02);
        EXPECT_NEAR(bars[1].bottom, bars[0].bottom, 0.02);
        // Centred on the frame, within a printer pixel (0.042 mm).
        EXPECT_NEAR((bars.front().left + bars.back().right) / 2, frame.center().x(), 0.05);
        EXPECT_NEAR((bars[0].top + bars[0].bottom) / 2, frame.center().y(), 0.05);
        EXPECT_EQ(DecodeBars(BarKinds(bars)).data, QStringLiteral("10000131-3-2-503"));
    }
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(Barcode, AddressNumbersReadFromThePrintedBars)
{
    // Kanji numerals are the number where a block suffix, a hyphen, a digit, a blank, a floor or the end
    // follows them, with 万 a place of its own; where a word goes on after them they begin a name, which
    // goes with its numerals. 中川 is the town of 258-0201.
    const AddressCase cases[] = {
        {"2580201", "神奈川県足柄上郡山北町中川一万二千三百四十五番地", "258020112345"},
        {"2580201", "神奈川県足柄上郡山北町中川一万番地", "258020110000"},
        {"2580201", "神奈川県足柄上郡山北町中川三本木四十五番地ノ六", "258020145-6"},
        {"2580201", "神奈川県足柄上郡山北町中川千代田123番地", "2580201123"},
        {"2580201", "足柄上郡山北町中川三万五百", "258020130500"},
        {"2580201", "山北町中川八幡二丁目五郎丸六番地の七", "25802012-6-7"},
        {"2580201", "山北町中川九十九谷千番地　六本松ハイツ三階", "25802011000-3"},
        {"2580201", "山北町中川二階堂十日町四", "25802014"},
        {"2580201", "山北町中川千番地　東棟十二階一二〇五号室", "25802011000-12-1205"},
        {"2580201", "山北町中川三ツ木七－八", "25802017-8"},
        {"2580201", "山北町中川字三条二千〇三番地", "25802012003"},
        {"2580201", "山北町中川大字四条通二〇三の一", "2580201203-1"},
        {"2580201", "山北町中川六丁目十一番地〇号", "25802016-11-0"},
        {"2580201", "山北町中川１２３４番地　郵便ビル１０２号室", "25802011234-102"},
        {"1000001", "東京都千代田区千代田1-1", "10000011-1"},
        {"1020082", "東京都千代田区一番町二十一", "102008221"},
    };
    std::vector<PrintedFrame> frames;
    for (const auto& c : cases)
        frames.push_back({c.postal, BarcodeAddress(ToAnsi(QString::fromUtf8(c.address))), 3});
    const QString pdf = m_dir.filePath("numbers.pdf");
    const std::vector<QRectF> rects = PrintFrames(pdf, m_dir.path() + u'/', frames);
    ASSERT_EQ(rects.size(), frames.size());
    // The whole column at 600 dpi, a bar being 15 pixels wide.
    constexpr int Dpi = 600;
    QPointF origin;
    const QImage page = RegionPicture(pdf, (rects.front() | rects.back()).adjusted(-3, -3, 3, 3),
                                      m_dir.filePath("numbers"), &origin, Dpi);
    ASSERT_FALSE(page.isNull());
    const auto px = [](double mm) { return int(mm / 25.4 * Dpi); };
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        const QRectF around = rects[i].adjusted(-3, -1, 3, 1).translated(-origin);
        const QImage band =
            page.copy(px(around.left()), px(around.top()), px(around.width()), px(around.height()));
        const Decoded d = DecodeBars(BarKinds(BarsIn(band, {}, Dpi)));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.data.toStdString(), cases[i].data);
        EXPECT_EQ(d.sum % 19, 0);
    }
}

TEST(BarcodeLibrary, LoadFailuresAreShownOncePerFrame)
{
    const struct
    {
        bool symbol;
        QString text, caption;
    } cases[] = {
        {false, "Dlbarckj.dll\r\nDLLのロードに失敗しました", "Dlbarckj.dll LoadLibrary Error"},
        {true, "CreateAdrsBar\r\n関数の割り当てに失敗しました", "Dlbarckj.dll GetProcAddress Error"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        if (c.symbol)
            LibraryLoader::SetFailingSymbol("Dlbarckj.dll", "CreateAdrsBar");
        else
            LibraryLoader::SetFailingLoad("Dlbarckj.dll");
        MessageRecorder recorder;
        recorder.answer(MsgSeam::IdOk);
        {
            TBarcodeRect frame;
            for (int i = 0; i < 2; ++i) {
                frame.MakeBarcode("1000013", ToAnsi(QStringLiteral("霞が関1-3-2")), ProgramDir, FixtureDic,
                                  dir.path() + u'/');
                EXPECT_TRUE(frame.Image().isNull());
            }
        }
        ASSERT_EQ(recorder.count(), 1);
        EXPECT_EQ(recorder.last().text, c.text);
        EXPECT_EQ(recorder.last().caption, c.caption);
        EXPECT_EQ(recorder.last().flags, MsgSeam::MbIconStop);
        LibraryLoader::ClearFailures();
    }
    // The failed load's reference went with its frame: the library loads afresh.
    EXPECT_EQ(LoadBarcodeLibrary(ProgramDir), 0);
    EXPECT_EQ(CreateAddressBarcode("1000013", ToAnsi(QStringLiteral("霞が関1")), false, ProgramDir,
                                   FixtureDic, dir.filePath("a.bmp")),
              0);
    FreeBarcodeLibrary();
    EXPECT_EQ(CreateAddressBarcode("1000013", "x", false, ProgramDir, FixtureDic, dir.filePath("a.bmp")),
              BarcodeNotLoaded);
}

} // namespace
