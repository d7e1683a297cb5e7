// The address-side document: new layouts on the shipped papers, ".gpl" files (golden file, round trip with
// illustrations and figures, safe save, damaged files, deleted papers), the print-file preamble, "DrRect.def"
// and switching the fixed set.
#include "core/PrintFileSave.h"
#include "core/MainSettings.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/FrameClasses.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/ImageFiles.h"
#include "platform/Printers.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>
#include <set>

namespace {

// The expected bytes of a new postcard layout. Running the test with TOVAREL_WRITE_GOLDEN set
// rewrites this file, so a deliberate format change has to be checked in the resulting difference.
const QString GoldenNewPostcard = QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/new-postcard.gpl");

// The context starts without an address list or senders, so new layouts here hold no merged
// records unless a test supplies some. Saved files go into a temporary folder of their own for
// each test.
class LayoutDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Saved in the order in which TearDown reads them back by index; a changed order would
        // leave later tests with swapped folders.
        m_saved = {ProgramFolder, DataRootFolder, DataFolder};
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // QTemporaryDir::path has no trailing slash, and these folder globals are joined to file
        // names by plain concatenation, so one is added.
        DataRootFolder = DataFolder = m_dir.path() + u'/';
        TPrinterList::Instance().SetPrinters({});
    }
    void TearDown() override
    {
        ProgramFolder = m_saved[0];
        DataRootFolder = m_saved[1];
        DataFolder = m_saved[2];
    }
    // A document without paper or layout, ready to load a file. All documents of a test get the
    // same m_context, so prototypes updated by one load can be examined there afterwards.
    std::unique_ptr<TLayoutDocument> Fresh() { return std::make_unique<TLayoutDocument>(m_context); }
    // The sender display mode comes from the caller instead of being derived from the paper. The
    // index must be set before LoadPaperFormat, and NewLayout comes last because it builds on the
    // paper, mode and set chosen before it.
    std::unique_ptr<TLayoutDocument> NewLayout(int index, quint8 mode = 0)
    {
        auto document = Fresh();
        document->PaperIndex = index;
        EXPECT_TRUE(document->LoadPaperFormat());
        document->FitPaperBarcode();
        document->SenderDisplayMode = mode;
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        return document;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QStringList m_saved;
    TLayoutContext m_context;
};

TEST_F(LayoutDocumentTest, NewPostcardMatchesTheGoldenFile)
{
    auto document = NewLayout(0);
    // The empty argument leaves the preview out, so the compared bytes do not depend on the output
    // of the JPEG encoder.
    const QByteArray bytes = document->EncodeLayoutFile(QByteArray());
    // The file is written before it is compared, so a run with this variable set passes this
    // comparison whatever the bytes are.
    if (qEnvironmentVariableIsSet("TOVAREL_WRITE_GOLDEN"))
        WriteFileBytes(GoldenNewPostcard, bytes);
    EXPECT_EQ(bytes, ReadFileBytes(GoldenNewPostcard));

    // Preamble of 18 + 4 + 28 + 4 + n + 108 bytes, then 30 entries; the JPEG length at offset 50.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 50), 0);
    TPrintFilePreamble preamble;
    // With n = 0 the body starts at 50 + 4 + 108 = 162. The tests below that patch encoded bytes
    // rely on this offset.
    EXPECT_EQ(ReadPrintFilePreamble(bytes, LayoutFileSignature, LayoutFileHeaderSize, preamble), 162);
    EXPECT_EQ(preamble.Settings, document->Settings);
    // Six frames placed: recipient postal code, address, name, then the sender's, in that order.
    const TSimpleSet& s = document->Simple();
    const std::vector<TDrawRect*> expected = {s.Postal,       s.Address,       s.Name,
                                              s.SenderPostal, s.SenderAddress, s.SenderName};
    EXPECT_EQ(document->Stacking, expected);
    EXPECT_TRUE(document->Modified);
    // A postcard with a picture: both postal marks 0; honorifics of new layouts.
    using namespace LayoutSettingsField;
    EXPECT_EQ(document->Settings.Int(RecipientPostalMark), 0);
    EXPECT_EQ(document->Settings.Int(SenderPostalMark), 0);
    EXPECT_EQ(document->Settings.Honorific(CompanyHonorific), QStringLiteral("御中"));
    EXPECT_EQ(document->Settings.Honorific(SenderHonorific), QStringLiteral("行"));
    EXPECT_EQ(document->PrintArea,
              (TRect{0, 0, document->DesignSize.width(), document->DesignSize.height()}));
}

TEST_F(LayoutDocumentTest, SavedFileReopensIdentically)
{
    auto document = NewLayout(0);
    auto* text = static_cast<TWordRect*>(document->AddFreeFrame(FreeText, std::make_unique<TWordRect>()));
    text->SetDesignRect({10, 10, 200, 60});
    text->SetAlignment(2);
    document->InsertIntoStacking(text, false);
    // Created but never passed to InsertIntoStacking, so the document owns it without showing it.
    auto* unplaced = document->AddFreeFrame(FreeText, std::make_unique<TWordRect>());
    Q_UNUSED(unplaced);
    document->Settings.SetByte(104, 0x5A); // an unused byte travels unchanged
    const QString path = Path("layouts/Card.gpl");
    // The folder "layouts" does not exist yet, so this also shows that saving creates missing
    // folders.
    ASSERT_TRUE(document->SaveToFile(path));
    EXPECT_FALSE(document->Modified);
    EXPECT_EQ(document->FileName, path);
    const QByteArray saved = ReadFileBytes(path);

    // The stacking indexes are a permutation of 0 .. placed - 1; the unplaced text is stored with -1.
    auto reopened = Fresh();
    ASSERT_TRUE(reopened->LoadFromFile(path));
    // Six fixed frames and the one placed text.
    EXPECT_EQ(reopened->Stacking.size(), 7u);
    EXPECT_EQ(reopened->FreeFrames(FreeText).size(), 1u); // the unplaced one is dropped on reading
    EXPECT_EQ(reopened->Settings.Byte(104), 0x5A);
    EXPECT_EQ(static_cast<TWordRect*>(reopened->FreeFrames(FreeText)[0].get())->Alignment(), 2);
    EXPECT_EQ(m_context.Prototypes->Text->Alignment(), 2); // new texts follow the last one read
    TPrintFilePreamble preamble;
    const qsizetype body = ReadPrintFilePreamble(saved, LayoutFileSignature, LayoutFileHeaderSize, preamble);
    ASSERT_GT(body, 0);
    EXPECT_FALSE(DecodeJpeg(preamble.Preview).isNull());
    // The preview keeps the paper's proportions at a height of 200: 200 * 1000 / 1480 = 135.1, so
    // it is 135 wide.
    EXPECT_EQ(DecodeJpeg(preamble.Preview).size(), QSize(135, 200));
}

// What an interrupted save can leave beside a layout: opening it resolves the "$$" copy, the last whole
// version keeping the name.
TEST_F(LayoutDocumentTest, OpeningAfterAnInterruptedSaveTakesTheLastWholeVersion)
{
    auto document = NewLayout(0);
    const QString path = Path("Kept.gpl");
    ASSERT_TRUE(document->SaveToFile(path));
    const QByteArray whole = ReadFileBytes(path);
    // One state of the disk after a save was cut short. An empty optional means that no file
    // exists under the layout's own name.
    struct KeptCase
    {
        const char* what;
        std::optional<QByteArray> file; // under its name
        QByteArray kept;                // as "$$Kept.gpl"
    };
    // Twenty bytes hold the 18-byte signature and two more, too few for a layout. In the last case
    // the kept copy is the torn one, so preferring the copy over a good file would fail the test.
    const KeptCase cases[] = {
        {"torn under its name", whole.left(20), whole},
        {"missing under its name", std::nullopt, whole},
        {"whole under its name, older copy kept", whole, whole.left(20)},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before leaves a whole file under this name, which would spoil the case where
        // it has to be missing.
        QFile::remove(path);
        if (c.file)
            WriteFileBytes(path, *c.file);
        WriteFileBytes(Path("$$Kept.gpl"), c.kept);
        // A new version that was never finished; it must not be taken as a source, only removed.
        WriteFileBytes(Path("$$Kept.gpl.new"), "unfinished");
        // Left by a save of this program that was cut short.
        WriteFileBytes(PrintFileSave::RecordFolder() + QStringLiteral("1-dead.sav"),
                       PrintFileSave::EncodeRecord(path));
        auto reopened = Fresh();
        EXPECT_TRUE(reopened->LoadFromFile(path));
        // All three cases must end with the same bytes, whether the copy was put back or the file
        // was already whole.
        EXPECT_EQ(ReadFileBytes(path), whole);
        EXPECT_FALSE(QFile::exists(Path("$$Kept.gpl")));
        EXPECT_FALSE(QFile::exists(Path("$$Kept.gpl.new")));
    }
}

TEST_F(LayoutDocumentTest, ResaveIsIdenticalAndDetailedSetReopens)
{
    auto document = NewLayout(0);
    document->SetIndividualLayout(true);
    EXPECT_TRUE(document->DetailedSet);
    const QString path = Path("Detailed.gpl");
    ASSERT_TRUE(document->SaveToFile(path));
    const QByteArray first = ReadFileBytes(path);
    auto reopened = Fresh();
    ASSERT_TRUE(reopened->LoadFromFile(path));
    EXPECT_TRUE(reopened->DetailedSet);
    // The file carries entries for both sets, but with the detailed set active no simple frame may
    // come back as placed.
    for (const auto& frame : reopened->SimpleFrames())
        EXPECT_LT(reopened->StackingIndex(frame.get()), 0);
    // Saving over the file it was read from must give the same bytes, preview included, and leave
    // no "$$" copy behind.
    ASSERT_TRUE(reopened->SaveToFile(path));
    EXPECT_EQ(ReadFileBytes(path), first);
    EXPECT_FALSE(QFile::exists(Path("$$Detailed.gpl")));
}

// Illustrations and figures are read by their class: the file reopens and re-saves identically, new figures
// follow the last figure read, and the preview draws illustrations smoothly.
TEST_F(LayoutDocumentTest, IllustrationsAndFiguresRoundTrip)
{
    auto document = NewLayout(0);
    // A fine checkerboard: smoothing shrinks it to greys, a plain stretch keeps black and white.
    TGraphic checker;
    checker.Bitmap = QImage(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.Bitmap.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // AddFreeFrame returns the base type. The cast is valid because the frame was created as a
    // TIllustRect in the same statement.
    auto* illust =
        static_cast<TIllustRect*>(document->AddFreeFrame(FreeIllustration, std::make_unique<TIllustRect>()));
    illust->SetDesignRect({20, 20, 120, 120});
    illust->SetGraphic(&checker);
    document->InsertIntoStacking(illust, false);
    // Both figures share all their properties except kind, line colour and sector direction, so
    // those three tell which figure the prototype was taken from.
    auto figure = [&](quint8 kind, quint32 color, quint8 sector) {
        auto* f =
            static_cast<TFigureRect*>(document->AddFreeFrame(FreeFigure, std::make_unique<TFigureRect>()));
        f->SetDesignRect({150, 300, 300, 450});
        f->SetFigureKind(kind);
        f->SetCornerSize(1, 2);
        f->SetFillVisible(true);
        f->SetGradient(true);
        f->SetLineType(3);
        f->SetLineWidth(9);
        f->SetLineColor(color);
        f->SetFillColor(0x00FF00);
        f->SetFillColor2(0x0000FF);
        f->SetGradientAngle(45);
        f->SetSectorDirection(sector);
        document->InsertIntoStacking(f, false);
        return f;
    };
    figure(FigureRectangle, 0x111111, 0);
    // Placed last and therefore read last on reopening, which makes it the one that new figures
    // should follow.
    const TFigureRect* last = figure(FigureSector, 0x222222, 2);

    const QString path = Path("Pictures.gpl");
    ASSERT_TRUE(document->SaveToFile(path));
    EXPECT_FALSE(illust->SmoothScaling()); // switched on for the preview only
    const QByteArray first = ReadFileBytes(path);
    auto reopened = Fresh();
    ASSERT_TRUE(reopened->LoadFromFile(path));
    ASSERT_EQ(reopened->FreeFrames(FreeIllustration).size(), 1u);
    ASSERT_EQ(reopened->FreeFrames(FreeFigure).size(), 2u);
    // Six fixed frames, one illustration and two figures.
    EXPECT_EQ(reopened->Stacking.size(), 9u);
    const auto* read = static_cast<const TIllustRect*>(reopened->FreeFrames(FreeIllustration)[0].get());
    // QImage compares the format as well as the pixels, so the bitmap read back is converted to
    // the format of the original first.
    EXPECT_EQ(read->GetBitmap().convertToFormat(QImage::Format_RGB888), checker.Bitmap);
    ASSERT_TRUE(reopened->SaveToFile(path));
    EXPECT_EQ(ReadFileBytes(path), first);

    const TFigureRect& prototype = *m_context.Prototypes->Figure;
    EXPECT_EQ(prototype.FigureKind(), FigureSector);
    EXPECT_EQ(prototype.GetCornerSize(1), 2);
    EXPECT_TRUE(prototype.FillVisible() && prototype.Gradient());
    EXPECT_EQ(std::tuple(prototype.LineType(), prototype.LineWidth(), prototype.LineColor()),
              std::tuple(quint8(3), 9, quint32(0x222222)));
    EXPECT_EQ(std::tuple(prototype.FillColor(), prototype.FillColor2(), prototype.GradientAngle()),
              std::tuple(quint32(0x00FF00), quint32(0x0000FF), 45));
    EXPECT_EQ(prototype.SectorDirection(), 0); // the apex direction is not taken over
    EXPECT_NE(last->SectorDirection(), prototype.SectorDirection());
    // Taking over properties while reading a layout does not mark the prototypes as changed, so
    // SaveDefaultRects would not write them because of it.
    EXPECT_FALSE(m_context.Prototypes->Changed);

    // The illustration covers thumbnail pixels 7..43: inside it the checkerboard is averaged to grey.
    const QImage thumbnail = document->CreateThumbnail(0);
    int grey = 0;
    for (int y = 12; y < 38; ++y)
        for (int x = 12; x < 38; ++x)
            grey += qAbs(qGray(thumbnail.pixel(x, y)) - 128) < 64;
    EXPECT_EQ(grey, 26 * 26);
    EXPECT_FALSE(illust->SmoothScaling());
}

TEST_F(LayoutDocumentTest, FailedSaveRestoresTheOldFile)
{
    auto document = NewLayout(0);
    const QString path = Path("Old.gpl");
    // The old content need not be a layout; it only has to come back byte for byte.
    WriteFileBytes(path, "old layout");
    MessageRecorder messages;
    // The save is meant to report an error here, and the message is checked below.
    messages.allowUnexpected();
    // A file-size limit makes the write fail half way.
    bool written = true;
    {
        // The limit ends with this block, so it affects the save and nothing after it. 512 bytes
        // is less than a layout file needs, so the write starts and then fails.
        const FileSizeLimit limit(512);
        ASSERT_TRUE(limit.Limited());
        written = document->SaveToFile(path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path), "old layout");
    EXPECT_FALSE(QFile::exists(Path("$$Old.gpl")));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, SaveFailedMessage);
    // A failed save must leave the layout marked as unsaved, or the changes could be lost without
    // a question.
    EXPECT_TRUE(document->Modified);
}

// Damaged files: each is refused with the one message and reads nothing.
TEST_F(LayoutDocumentTest, DamagedFilesAreRefused)
{
    auto document = NewLayout(0);
    const QByteArray good = document->EncodeLayoutFile(QByteArray());
    // The length of the preamble when the preview is empty, which is also the offset of the first
    // entry's stacking index.
    const qsizetype body = 162;
    // Returns a copy of the good file with one 32-bit value replaced, so each case has exactly one
    // fault. The offset must leave room for four bytes.
    auto withInt = [&](qsizetype at, qint32 value) {
        QByteArray b = good;
        qToLittleEndian<qint32>(value, b.data() + at);
        return b;
    };
    // The first entry's stacking index, then the one of the second entry (the first frame's length).
    TFrameReader reader(good, body + 4);
    // Read only to find out how long the frame's data is; afterwards the reader stands on the
    // stacking index of the second entry.
    document->Simple().Postal->LoadFromStream(reader);
    const qsizetype second = reader.Position();
    // One step past the largest valid index. This comes after good was encoded, so the other cases
    // do not contain this fault too.
    document->Simple().Postal->SetFixedFontSize(MaxFixedSizeIndex + 1);
    const QByteArray indexOutOfRange = document->EncodeLayoutFile(QByteArray());
    // The header starts at 18 + 4 = 22, so the patched counts are at offsets 30 and 34. The
    // replaced signature is 18 bytes long as well, which keeps everything behind it in place.
    // Index 0 in the second entry repeats that of the first, and with 30 entries the index 30 is
    // the first one too large.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"signature only", good.left(18)},
        {"other signature", ComplementBytes("Pomrek Label File!") + good.mid(18)},
        {"preview longer than the file", withInt(50, 1 << 30)},
        {"negative preview", withInt(50, -1)},
        {"truncated body", good.left(good.size() - 7)},
        {"text count past the end", withInt(22 + 12, 100000)},
        {"negative count", withInt(22 + 8, -1)},
        {"illustration without bytes", withInt(22 + 8, 1)},
        {"stacking index used twice", withInt(second, 0)},
        {"stacking index past the entries", withInt(body, 30)},
        {"fixed size index past the table", indexOutOfRange},
    };
    for (const auto& [what, bytes] : cases) {
        WriteFileBytes(Path("bad.gpl"), bytes);
        MessageRecorder messages;
        messages.allowUnexpected();
        // A new document for each case, so that nothing left from an earlier one can influence the
        // result.
        auto fresh = Fresh();
        EXPECT_FALSE(fresh->LoadFromFile(Path("bad.gpl"))) << what;
        ASSERT_EQ(messages.count(), 1) << what;
        EXPECT_EQ(messages.last().text, InvalidFileMessage) << what;
        // A refused file must not give the document its name, or a later save could go to the
        // damaged file.
        EXPECT_TRUE(fresh->FileName.isEmpty()) << what;
    }
}

TEST_F(LayoutDocumentTest, StackingGapsCloseUp)
{
    auto document = NewLayout(0);
    QByteArray bytes = document->EncodeLayoutFile(QByteArray());
    // Indexes 0..5 become 0, 3, 6, ...: the order stays, the gaps go.
    TFrameReader reader(bytes, 162);
    for (const auto& frame : document->SimpleFrames()) {
        // The position is taken before the index is read, because the changed value has to go back
        // to the same place.
        const qsizetype at = reader.Position();
        const qint32 index = reader.ReadInt32();
        // Unplaced frames hold -1 and stay as they are. The six placed ones become 0 to 15, still
        // unique and below the 30 entries, so the file remains valid.
        if (index >= 0)
            qToLittleEndian<qint32>(index * 3, bytes.data() + at);
        // Moves the reader past the frame's data; loading into a clone keeps the document's own
        // frame unchanged.
        frame->Clone()->LoadFromStream(reader);
    }
    WriteFileBytes(Path("gaps.gpl"), bytes);
    auto reopened = Fresh();
    ASSERT_TRUE(reopened->LoadFromFile(Path("gaps.gpl")));
    const TSimpleSet& s = reopened->Simple();
    const std::vector<TDrawRect*> expected = {s.Postal,       s.Address,       s.Name,
                                              s.SenderPostal, s.SenderAddress, s.SenderName};
    EXPECT_EQ(reopened->Stacking, expected);
}

TEST_F(LayoutDocumentTest, DeletedPaperLoadsOnThePreviousPaper)
{
    auto document = NewLayout(0);
    // An index that no shipped paper has. It is set after the layout was built, so only the stored
    // number is wrong.
    document->PaperIndex = 9999;
    WriteFileBytes(Path("gone.gpl"), document->EncodeLayoutFile(QByteArray()));
    auto reopened = Fresh();
    // An unusual width that marks the paper the document had before, so the check below can tell
    // that it was kept.
    reopened->Paper.Width = 1234;
    MessageRecorder messages;
    messages.allowUnexpected();
    // A missing paper is reported but does not stop the load, unlike the damaged files above.
    ASSERT_TRUE(reopened->LoadFromFile(Path("gone.gpl")));
    EXPECT_FALSE(reopened->PaperFound);
    EXPECT_EQ(reopened->Paper.Width, 1234);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, DeletedPaperMessage);

    // A custom paper that is not there is a deleted paper as well.
    document->PaperIndex = -7;
    WriteFileBytes(Path("gone.gpl"), document->EncodeLayoutFile(QByteArray()));
    auto custom = Fresh();
    MessageRecorder more;
    more.allowUnexpected();
    ASSERT_TRUE(custom->LoadFromFile(Path("gone.gpl")));
    EXPECT_FALSE(custom->PaperFound);
}

TEST_F(LayoutDocumentTest, PaperWithoutItsPictureStillLoads)
{
    // QFile::copy does not create folders, so the target folder has to exist first. Only the
    // format file is copied, which leaves the paper without its picture.
    QDir().mkpath(Path("program/Common"));
    ASSERT_TRUE(
        QFile::copy(ProgramFolder + QStringLiteral("Common/Lyt.fmt"), Path("program/Common/Lyt.fmt")));
    // The fixture's TearDown restores the real program folder.
    ProgramFolder = Path("program/");
    auto document = NewLayout(0);
    EXPECT_TRUE(document->Background.isNull());
    // The size comes from the paper, not from the picture: 1000 / 254 * 96 = 377.95 and 1480 / 254
    // * 96 = 559.4.
    EXPECT_EQ(document->DesignSize, QSize(378, 559));
    EXPECT_FALSE(document->CreateThumbnail(0).isNull());
}

TEST_F(LayoutDocumentTest, EnvelopeWithoutPictureAndReplyPaper)
{
    // The shipped label sheets are not address-side papers; the reply side of a return postcard (index 2)
    // has four simple rectangles: the sender fills the recipient frames and only those are placed.
    TMemorySenders senders;
    TMemoryRow sender;
    sender.Fields = {
        {"RecNo", 4}, {"Name", "見本 花子"}, {"SelectInfo", 1}, {"NamePrint", true}, {"Pos", "1000013"}};
    senders.Rows.push_back(sender);
    m_context.Senders = &senders;
    auto reply = NewLayout(2, 1);
    EXPECT_EQ(reply->Paper.Count1, 4);
    EXPECT_EQ(reply->Stacking.size(), 3u);
    // The recipient's name frame shows the sender, together with the honorific that new layouts
    // give to senders.
    EXPECT_EQ(reply->Simple().Name->Name(), QStringLiteral("見本 花子"));
    EXPECT_EQ(reply->Simple().Name->Honorific(), QStringLiteral("行"));
    // No default sender was set here; the number comes from the only row in the list.
    EXPECT_EQ(reply->SenderRecNo, 4);
}

TEST_F(LayoutDocumentTest, SwitchingToTheDetailedSetClampsTheBarcode)
{
    auto document = NewLayout(0);
    document->Simple().Barcode->SetVisible(true);
    document->Simple().Barcode->SetSizeIndex(3);
    // Lowered after the simple barcode was given size 3, so the switch meets a size above the
    // limit and has to reduce it to 1.
    document->MaxBarcodeSize = 1;
    document->SetIndividualLayout(true);
    EXPECT_TRUE(document->Detailed().Barcode->Visible());
    EXPECT_EQ(document->Detailed().Barcode->SizeIndex(), 1);
    EXPECT_GE(document->StackingIndex(document->Detailed().Barcode), 0);
    for (const auto& frame : document->SimpleFrames())
        EXPECT_LT(document->StackingIndex(frame.get()), 0);
    // Every detailed frame is placed (all visible after emptying), the barcode among them.
    EXPECT_EQ(document->Stacking.size(), 21u);
}

TEST(PrintFilePreamble, PreviewLengthOffsets)
{
    // Each offset is the signature's length plus 4 plus the header. With a header of 28, the
    // offsets 50, 49 and 48 belong to signatures of 18, 17 and 16 bytes; the design file has 18 +
    // 4 + 32 = 54.
    const std::tuple<QByteArray, int, int> kinds[] = {{LayoutFileSignature, 28, 50},
                                                      {LabelFileSignature, 28, 49},
                                                      {CardFileSignature, 28, 48},
                                                      {DesignFileSignature, 32, 54}};
    for (const auto& [signature, headerSize, offset] : kinds) {
        TPrintFilePreamble preamble;
        preamble.Header = QByteArray(headerSize, '\x11');
        preamble.Preview = "JPEG";
        const QByteArray bytes = WritePrintFilePreamble(signature, preamble) + "body";
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + offset), 4) << signature.constData();
        TPrintFilePreamble read;
        // This is a global that reading sets. Clearing it in each round keeps the value of the
        // round before from satisfying the check.
        LoadedFileVersion = 0;
        // The result is the offset of the first byte after the preamble, here the start of the
        // four bytes "body".
        EXPECT_EQ(ReadPrintFilePreamble(bytes, signature, headerSize, read), bytes.size() - 4);
        EXPECT_EQ(LoadedFileVersion, CurrentFileVersion);
        EXPECT_EQ(read.Preview, "JPEG");
    }
}

// Needs none of the folder globals, because loading and saving the prototypes take the full path
// as an argument.
class DefaultRectsTest : public ::testing::Test
{
protected:
    QString Path() const { return m_dir.filePath(DefaultRectsFileName); }
    QTemporaryDir m_dir;
};

TEST_F(DefaultRectsTest, MissingForeignAndDamagedFiles)
{
    {
        TDefaultRects rects;
        // Nothing has been written yet, so this is the case without a file, in which the text
        // prototype gets a fixed font and the colour 0.
        LoadDefaultRects(Path(), rects);
        EXPECT_EQ(rects.Text->Font().name, QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(rects.Text->FontColor(), 0u);
    }
    {
        // Another signature followed by filler. The font is compared with the constructed one,
        // since a foreign file leaves the prototypes alone.
        WriteFileBytes(Path(), ComplementBytes("Pomrek OtherSettings") + QByteArray(40, '\0'));
        TDefaultRects rects;
        const QString constructed = rects.Text->Font().name;
        LoadDefaultRects(Path(), rects);
        EXPECT_EQ(rects.Text->Font().name, constructed);
    }
    {
        // A damaged text prototype leaves the prototype as constructed, silently.
        TDefaultRects written;
        written.Text->SetAlignment(3);
        // Forty bytes end before the text prototype is complete. The alignment 3 in the source
        // would show up below if a partly read prototype were kept.
        WriteFileBytes(Path(), EncodeDefaultRects(written).left(40));
        TDefaultRects rects;
        LoadDefaultRects(Path(), rects);
        EXPECT_EQ(rects.Text->Alignment(), TWordRect().Alignment());
    }
}

TEST_F(DefaultRectsTest, BytesAfterThePrototypesAreKept)
{
    TDefaultRects written;
    written.Text->SetAlignment(3);
    // Stands for data behind the known prototypes, which is carried along as raw bytes without
    // being interpreted.
    written.Tail = "sender block prototype";
    // Without this flag SaveDefaultRects writes nothing and still returns true, so the comparison
    // with the golden file would find no file.
    written.Changed = true;
    ASSERT_TRUE(SaveDefaultRects(Path(), written));
    const QString golden = QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/DrRect.def");
    if (qEnvironmentVariableIsSet("TOVAREL_WRITE_GOLDEN"))
        WriteFileBytes(golden, ReadFileBytes(Path()));
    EXPECT_EQ(ReadFileBytes(Path()), ReadFileBytes(golden));
    TDefaultRects read;
    LoadDefaultRects(Path(), read);
    EXPECT_EQ(read.Text->Alignment(), 3);
    EXPECT_TRUE(read.Tail.endsWith("sender block prototype"));
    // Set again so that the second save really writes; comparing the two files then shows that
    // nothing is lost or doubled on the way through.
    read.Changed = true;
    ASSERT_TRUE(SaveDefaultRects(m_dir.filePath("again.def"), read));
    EXPECT_EQ(ReadFileBytes(m_dir.filePath("again.def")), ReadFileBytes(Path()));

    // Unchanged prototypes are not written.
    TDefaultRects unchanged;
    // True means that nothing went wrong, not that a file was written.
    EXPECT_TRUE(SaveDefaultRects(m_dir.filePath("none.def"), unchanged));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("none.def")));
}

} // namespace
