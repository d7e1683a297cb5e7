// Frame base: coordinate conversions, printer rectangles, handle zones and cursors, the stream records of
// every format version, damaged records, the shared text routines, and a frame's class read as a cast.
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/SenderRect.h"
#include "layoutobjects/WordRect.h"

#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Restores the loaded version after a test changes it.
TEST(DrawRect, ScreenAndDesignRects)
{
    TAddressRect frame;
    frame.SetZoom(0.5);
    frame.SetDesignRect({11, 11, 31, 31});
    EXPECT_EQ(frame.GetScreenRect(), (TRect{6, 6, 16, 16})); // halves away from zero
    frame.SetZoom(0);
    EXPECT_EQ(frame.GetScreenRect(), (TRect{6, 6, 16, 16})); // zoom 0 keeps the screen rect
    frame.SetZoom(1.5);
    // Setting the screen rect derives the design rect by dividing by the zoom: 15 / 1.5 is 10, 16
    // / 1.5 is 10.67 and rounds to 11, -3 / 1.5 is -2.
    frame.SetScreenRect({15, 16, 45, -3});
    EXPECT_EQ(frame.GetDesignRect(), (TRect{10, 11, 30, -2}));
    frame.SetDesignRect({-3, 1, 7, 9});
    EXPECT_EQ(frame.GetScreenRect(), (TRect{-5, 2, 11, 14})); // -4.5 rounds to -5
}

TEST(DrawRect, PrinterRects)
{
    // Printer pixels are design units times dpi / 96, plus the offset converted from 0.1 mm. In
    // the first row 96 becomes 600 and the offset 10 becomes 23.6, rounded to 24, so the left edge
    // is 624.
    struct Case
    {
        int dpi;
        QPoint physicalOffset;
        TRect design;
        QPoint offset; // 0.1 mm
        // True leaves the printer's physical offset out of the result; false subtracts it, which
        // turns 624 into 574 and 300 into 260 for an offset of 50, 40.
        bool keep;
        TRect expected;
    };
    // Each part is rounded by itself before adding. In the last row the left edge -6.25 gives -6
    // and the offset -2.36 gives -2, together -8, where rounding the sum would give -9; the width
    // 12.5 gives 13, so the right edge is 5.
    const Case cases[] = {
        {600, {}, {96, 48, 192, 96}, {10, 0}, true, {624, 300, 1224, 600}},
        {600, {50, 40}, {96, 48, 192, 96}, {10, 0}, true, {624, 300, 1224, 600}},
        {600, {50, 40}, {96, 48, 192, 96}, {10, 0}, false, {574, 260, 1174, 560}},
        // Width and height come from the design size: 3.125 and 3.125 round down although the corners
        // 3.125 and 6.25 would give 3.
        {300, {}, {1, 1, 2, 2}, {}, true, {3, 3, 6, 6}},
        {300, {}, {1, 1, 3, 3}, {}, true, {3, 3, 9, 9}},
        {600, {}, {-1, 0, 1, 1}, {-1, -1}, true, {-8, -2, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        TScopedPrinter printer(c.dpi, c.physicalOffset);
        TPosRect frame;
        frame.SetDesignRect(c.design);
        frame.CalcPrintRect(c.offset, c.keep);
        EXPECT_EQ(frame.GetPrinterRect(), c.expected);
    }
}

TEST(DrawRect, HandleZonesAndCursors)
{
    struct Case
    {
        TRect screen;
        int x;
        int y;
        quint8 h;
        quint8 v;
        // The point 120, 120 hits no zone but lies inside the frame and gets the move cursor; 96,
        // 130 and 203, 100 hit a zone on one axis only, outside the frame, and get the default
        // one.
        qint16 cursor;
    };
    // With the left edge at 100, x = 97 and 103 hit the left zone and 96 misses. With the right
    // edge at 200, 196 and 202 hit and 203 misses: that zone lies around 199, the last pixel
    // inside, not around the edge value itself.
    const Case cases[] = {
        {{100, 100, 200, 160}, 97, 131, ZoneLeft, ZoneCentre, CursorSizeWE},
        {{100, 100, 200, 160}, 150, 130, ZoneCentre, ZoneCentre, CursorSizeAll},
        {{100, 100, 200, 160}, 103, 97, ZoneLeft, ZoneTop, CursorSizeNWSE},
        {{100, 100, 200, 160}, 96, 130, ZoneNone, ZoneCentre, CursorDefault},
        {{100, 100, 200, 160}, 196, 156, ZoneRight, ZoneBottom, CursorSizeNWSE},
        {{100, 100, 200, 160}, 202, 100, ZoneRight, ZoneTop, CursorSizeNESW},
        {{100, 100, 200, 160}, 203, 100, ZoneNone, ZoneTop, CursorDefault},
        {{100, 100, 200, 160}, 100, 162, ZoneLeft, ZoneBottom, CursorSizeNESW},
        {{100, 100, 200, 160}, 148, 159, ZoneCentre, ZoneBottom, CursorSizeNS},
        {{100, 100, 200, 160}, 120, 120, ZoneNone, ZoneNone, CursorSizeAll},
        // A narrow frame: left wins over centre, centre over right; top over middle over bottom.
        {{100, 100, 104, 104}, 103, 103, ZoneLeft, ZoneTop, CursorSizeNWSE},
        {{100, 100, 110, 110}, 108, 108, ZoneCentre, ZoneCentre, CursorSizeAll},
        {{100, 100, 110, 110}, 110, 110, ZoneRight, ZoneBottom, CursorSizeNWSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TPosRect frame;
        frame.SetDesignRect(c.screen);
        const quint16 zone = frame.GetHandleZone(c.x, c.y);
        EXPECT_EQ(zone & 0xFF, c.h);
        EXPECT_EQ(zone >> 8, c.v);
        EXPECT_EQ(frame.GetCursorAt(c.x, c.y), c.cursor);
    }
    EXPECT_EQ(CursorShapeFor(CursorSizeWE), Qt::SizeHorCursor);
    EXPECT_EQ(CursorShapeFor(CursorSizeAll), Qt::SizeAllCursor);
    EXPECT_EQ(CursorShapeFor(CursorDefault), Qt::ArrowCursor);
}

// An address frame record: rect (1, 2, 31, 42), font "ＭＳ 明朝" 12 pt bold red, fixed size 5, horizontal,
// upside down, level 4; each version holds the fields of its gates.
struct VersionCase
{
    int version;
    const char* hex;
    // True when the record carries the visibility byte after the rectangle, as it does here from
    // version 300 on. The byte is 0 in these records, so such a frame loads hidden.
    bool visibleStored;
    bool upsideDown;
    int level;
};

// Integers are little-endian, so 1f000000 is 31. Compared with the record before it, 200 adds the
// upside-down byte at the end, 300 the visibility byte after the rectangle, 500 the level at the
// end and 600 the fixed size index after the colour. A frame loaded from a record without the
// first three comes out upright, visible and at level 3.
const VersionCase VersionCases[] = {
    {103,
     "01000000 02000000 1f000000 2a000000"
     " 80000000 09000000 7d937d8ddf69416d56 0c000000 01000000 ff000000 01",
     false, false, 3},
    {200,
     "01000000 02000000 1f000000 2a000000"
     " 80000000 09000000 7d937d8ddf69416d56 0c000000 01000000 ff000000 01 01",
     false, true, 3},
    {300,
     "01000000 02000000 1f000000 2a000000 00"
     " 80000000 09000000 7d937d8ddf69416d56 0c000000 01000000 ff000000 01 01",
     true, true, 3},
    {500,
     "01000000 02000000 1f000000 2a000000 00"
     " 80000000 09000000 7d937d8ddf69416d56 0c000000 01000000 ff000000 01 01 04000000",
     true, true, 4},
    {600,
     "01000000 02000000 1f000000 2a000000 00"
     " 80000000 09000000 7d937d8ddf69416d56 0c000000 01000000 ff000000 05000000 01 01 04000000",
     true, true, 4},
};

QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

TEST(DrawRect, StreamRecordsOfEveryVersion)
{
    const QByteArray newest = hexBytes(VersionCases[4].hex);
    for (const VersionCase& c : VersionCases) {
        SCOPED_TRACE(c.version);
        const QByteArray bytes = hexBytes(c.hex);
        TAddressRect frame;
        {
            VersionScope scope(c.version);
            TFrameReader reader(bytes);
            frame.LoadFromStream(reader);
            // Nothing may be left over: a gate that reads a field too few for this version leaves
            // bytes here, and one that reads too many runs off the end and throws.
            EXPECT_EQ(reader.Remaining(), 0);
        }
        EXPECT_EQ(frame.GetDesignRect(), (TRect{1, 2, 31, 42}));
        EXPECT_EQ(frame.Visible(), !c.visibleStored); // the stored byte says hidden; absent means shown
        EXPECT_EQ(frame.Font().name, QStringLiteral("ＭＳ 明朝"));
        EXPECT_EQ(frame.Font().size, 12);
        EXPECT_EQ(frame.Font().charset, 128);
        EXPECT_EQ(GetFontStyleBits(frame.Font()), FontStyleBold);
        EXPECT_EQ(frame.FontColor(), 0xFFu);
        EXPECT_TRUE(frame.Horizontal());
        EXPECT_EQ(frame.UpsideDown(), c.upsideDown);
        EXPECT_EQ(frame.FixedSizeIndex(), 0); // an address frame is always fitted
        EXPECT_EQ(frame.Level(), c.level);
        EXPECT_FALSE(frame.IsValid());

        // Writers always write the newest form.
        frame.SetVisible(false);
        frame.SetUpsideDown(true);
        frame.SetLevel(4);
        QByteArray expected = newest;
        // Offset 46 is the rectangle (16), visibility (1), charset (4), name length (4), name (9),
        // size (4), style (4) and colour (4).
        expected.replace(46, 4, QByteArray(4, '\0')); // the fixed size index reads back as 0
        EXPECT_EQ(saved(frame), expected);
    }
    // The postal frame stores its fixed size index.
    TPosRect postal;
    TFrameReader reader(newest);
    postal.LoadFromStream(reader);
    EXPECT_EQ(postal.FixedSizeIndex(), 5);
    EXPECT_EQ(reader.Remaining(), 4); // the level belongs to address frames only
}

TEST(DrawRect, DamagedRecordsThrowAndKeepTheFrame)
{
    const QByteArray good = hexBytes(VersionCases[4].hex);
    TAddressRect frame;
    frame.SetDesignRect({5, 6, 7, 8});
    frame.SetLevel(2);
    const QByteArray before = saved(frame);

    // Stops one byte short of the whole record, so each prefix, the empty one included, lacks
    // something. The frame is compared only after all the failures, so a load must not change it
    // before the whole record has been read.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        TFrameReader reader(good.left(cut));
        EXPECT_THROW(frame.LoadFromStream(reader), EFrameStreamError) << cut;
    }
    // Stored name lengths that are negative or longer than what remains.
    for (const char* length : {"ffffffff", "0a000000", "ffffff7f", "00000080"}) {
        QByteArray bad = good;
        // Offset 21 is the rectangle (16), visibility (1) and charset (4), where the name length
        // starts. The true length is 9; with 0a000000 the name takes 10 bytes, one of them from
        // the font size, so the later fields shift and the record ends up a byte short.
        bad.replace(21, 4, QByteArray::fromHex(length));
        TFrameReader reader(bad);
        EXPECT_THROW(frame.LoadFromStream(reader), EFrameStreamError) << length;
    }
    EXPECT_EQ(saved(frame), before);
}

// A frame of the class with one setting made.
template <class Frame> std::function<std::unique_ptr<TDrawRect>()> made(std::function<void(Frame&)> set)
{
    return [set] {
        auto frame = std::make_unique<Frame>();
        set(*frame);
        return std::unique_ptr<TDrawRect>(std::move(frame));
    };
}

// A count, index or code outside its range is a damaged record in every frame kind: the frame is refused and
// stays as it was. The setters take any value, so each frame is saved with one such value and read back.
TEST(DrawRect, OutOfRangeIndexesRefuseTheFrame)
{
    const std::pair<const char*, std::function<std::unique_ptr<TDrawRect>()>> cases[] = {
        {"postal fixed size index",
         made<TPosRect>([](auto& f) { f.SetFixedFontSize(MaxFixedSizeIndex + 1); })},
        {"text fixed size index", made<TWordRect>([](auto& f) { f.SetFixedFontSize(-1); })},
        {"text alignment", made<TWordRect>([](auto& f) { f.SetAlignment(MaxTextAlignment + 1); })},
        {"text line spacing", made<TWordRect>([](auto& f) { f.SetLineSpacing(MaxLineSpacing + 1); })},
        {"text frame line width",
         made<TWordRect>([](auto& f) { f.Frame().SetWidthIndex(MaxFrameWidthIndex + 1); })},
        {"illustration cut-out index",
         made<TIllustRect>([](auto& f) { f.SetFrameIndex(FrameMetafileCount); })},
        {"illustration frame line width", made<TIllustRect>([](auto& f) { f.Frame().SetWidthIndex(0xFF); })},
        {"additional item kind",
         made<TAdditionRect>([](auto& f) { f.SetItemKind(AdditionSenderContact4 + 1); })},
        {"sender contact item kind",
         made<TSenderRect>([](auto& f) { f.GetSimpleAddition(1)->SetItemKind(0xFF); })},
        {"sender frame line width",
         made<TSenderRect>([](auto& f) { f.Frame().SetWidthIndex(MaxFrameWidthIndex + 1); })},
    };
    for (const auto& [what, make] : cases) {
        const QByteArray bad = saved(*make());
        std::unique_ptr<TDrawRect> frame = make();
        // The target holds the same bad value as the record, so the rectangle is moved to tell
        // them apart: a load that stored the rectangle and only then met the bad index would show
        // in the comparison.
        frame->SetDesignRect({5, 6, 70, 80});
        const QByteArray before = saved(*frame);
        TFrameReader reader(bad);
        EXPECT_THROW(frame->LoadFromStream(reader), EFrameStreamError) << what;
        EXPECT_EQ(saved(*frame), before) << what;
    }

    // The old item numbering ends at 11, which becomes 22.
    VersionScope scope(200);
    const std::pair<int, int> oldKinds[] = {{11, 22}, {12, -1}, {0xFF, -1}};
    for (const auto& [kind, loaded] : oldKinds) {
        // The base is the version 200 address record; an additional item's record appends a
        // visible flag and the item kind, one byte each.
        QByteArray bytes = hexBytes(VersionCases[1].hex);
        bytes.append(char(1)); // visible
        bytes.append(char(kind));
        TAdditionRect frame;
        TFrameReader reader(bytes);
        if (loaded < 0) {
            EXPECT_THROW(frame.LoadFromStream(reader), EFrameStreamError) << kind;
        } else {
            frame.LoadFromStream(reader);
            EXPECT_EQ(frame.ItemKind(), loaded);
        }
    }
}

TEST(DrawRect, InvertedStrings)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    // The length is stored plain as a little-endian 32-bit number and only the characters are
    // inverted bit by bit: 'a' is 0x61 and becomes 0x9e.
    WriteInvertedString("abc", writer);
    EXPECT_EQ(bytes.toHex(' '), "03 00 00 00 9e 9d 9c");
    bytes.clear();
    WriteInvertedString({}, writer);
    EXPECT_EQ(bytes.toHex(' '), "00 00 00 00");

    bytes.clear();
    // The length counts 16-bit units, not bytes, so a count of two is followed by four bytes: 漢 is
    // 0x6f22, inverted 0x90dd and written low byte first as dd 90.
    WriteInvertedWideString(QStringLiteral("a漢"), writer);
    EXPECT_EQ(bytes.toHex(' '), "02 00 00 00 9e ff dd 90");
    TFrameReader reader(bytes);
    EXPECT_EQ(ReadInvertedWideString(reader), QStringLiteral("a漢"));

    // Negative, short and huge lengths.
    for (const char* hex : {"ffffffff", "04000000 9eff22", "ffffff7f 00", "000000"}) {
        const QByteArray bad = hexBytes(hex);
        TFrameReader wide(bad);
        EXPECT_THROW(ReadInvertedWideString(wide), EFrameStreamError) << hex;
        TFrameReader narrow(bad);
        EXPECT_THROW(ReadInvertedString(narrow), EFrameStreamError) << hex;
    }
    // Three bytes are enough for a narrow string of length 2 but not for two 16-bit units, so only
    // the wide reader is expected to throw.
    const QByteArray halfUnit = hexBytes("02000000 9eff22");
    TFrameReader wide(halfUnit);
    EXPECT_THROW(ReadInvertedWideString(wide), EFrameStreamError);
}

TEST(DrawRect, NormalizeNameSpacing)
{
    // Runs of full-width and plain spaces shrink to one plain space. A name with no space gains a
    // leading one, a name that starts with a space keeps it, and separate gaps stay separate; the
    // empty string stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"山田　太郎", "山田 太郎"},
        {"山田   太郎", "山田 太郎"},
        {"山田　 太郎", "山田 太郎"},
        {"山田 　　太郎", "山田 太郎"},
        {"太郎", " 太郎"},
        {" 太郎", " 太郎"},
        {"山田 太郎 次郎", "山田 太郎 次郎"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeNameSpacing(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

class TextRoutines : public DrawingTest
{
};

TEST_F(TextRoutines, FitTextToWidthCutsAtWholeCharacters)
{
    TCanvas canvas(nullptr, 96, 96);
    canvas.SetFont(TFontSpec{});
    canvas.SetFontHeight(-20);
    // Measured instead of written as a number, so the limits below follow whatever font the canvas
    // picks. A zero width would make them meaningless, hence the assertion.
    const int one = GetTextWidthW(canvas, QStringLiteral("漢"));
    ASSERT_GT(one, 0);
    QString text = QStringLiteral("漢字かな");
    // The limit is two and a half characters, so two fit: the function shortens text in place to
    // those and returns the rest. When nothing has to be cut it returns an empty string and leaves
    // the text as it was.
    EXPECT_EQ(FitTextToWidth(canvas, text, 2 * one + one / 2), QStringLiteral("かな"));
    EXPECT_EQ(text, QStringLiteral("漢字"));
    QString empty;
    EXPECT_EQ(FitTextToWidth(canvas, empty, 100), QString());
    QString all = QStringLiteral("漢字");
    EXPECT_EQ(FitTextToWidth(canvas, all, 1000), QString());
    EXPECT_EQ(all, QStringLiteral("漢字"));
}

} // namespace

namespace {

// A frame class made from a text frame's class, as a frame class of its own.
class TCompanyNote : public TFrameClass<TCompanyNote, TCorpRect>
{
};

template <class T> void expectAsCast(TDrawRect& frame, const char* name)
{
    // The const reference picks the const form of As. Comparing pointers with dynamic_cast covers
    // both answers: the right address for a match and null for a class the frame is not.
    const TDrawRect& shown = frame;
    EXPECT_EQ(frame.As<T>(), dynamic_cast<T*>(&frame)) << name;
    EXPECT_EQ(shown.As<T>(), dynamic_cast<const T*>(&shown)) << name;
}

} // namespace

TEST(DrawRect, AsAnswersAsDynamicCast)
{
    // The checks at the end go by position: 0 address, 2 company, 4 name, 8 company note, 9 its
    // clone. A new frame put in between would shift them, and the clone is taken from the entry
    // last added.
    std::vector<std::pair<const char*, std::unique_ptr<TDrawRect>>> frames;
    frames.emplace_back("address", std::make_unique<TAddressRect>());
    frames.emplace_back("postal code", std::make_unique<TPosRect>());
    frames.emplace_back("company", std::make_unique<TCorpRect>());
    frames.emplace_back("contact", std::make_unique<TAdditionRect>());
    frames.emplace_back("name", std::make_unique<TNameRect>());
    frames.emplace_back("word", std::make_unique<TWordRect>());
    frames.emplace_back("figure", std::make_unique<TFigureRect>());
    frames.emplace_back("sender", std::make_unique<TSenderRect>());
    frames.emplace_back("company note", std::make_unique<TCompanyNote>());
    // Clones keep the class.
    frames.emplace_back("cloned note", frames.back().second->Clone());
    for (auto& [name, frame] : frames) {
        expectAsCast<TAddressRect>(*frame, name);
        expectAsCast<TPosRect>(*frame, name);
        expectAsCast<TCorpRect>(*frame, name);
        expectAsCast<TAdditionRect>(*frame, name);
        expectAsCast<TNameRect>(*frame, name);
        expectAsCast<TWordRect>(*frame, name);
        expectAsCast<TFigureRect>(*frame, name);
        expectAsCast<TSenderRect>(*frame, name);
        expectAsCast<TCompanyNote>(*frame, name);
    }
    // Each frame is of its own class alone (and the note of the company's too).
    EXPECT_NE(frames[2].second->As<TCorpRect>(), nullptr);
    EXPECT_NE(frames[8].second->As<TCorpRect>(), nullptr);
    EXPECT_NE(frames[9].second->As<TCompanyNote>(), nullptr);
    EXPECT_EQ(frames[4].second->As<TCorpRect>(), nullptr);
    EXPECT_EQ(frames[0].second->As<TPosRect>(), nullptr);
}
