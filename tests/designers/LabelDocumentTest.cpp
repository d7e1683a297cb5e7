// Label and card documents: the fixed sets of each mode, new layouts, the writing direction and long side,
// set switches and the barcode, the printable area of a turned sheet, ".gpa" and ".gpc" files (golden files,
// entries, damaged files, the safe save), the mode's names and the window settings.
#include "core/MainSettings.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutCommands.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"
#include "support/MessageRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using namespace LayoutSettingsField;

// Reference bytes for a new layout of each mode. NewLayoutsMatchTheGoldenFiles compares against
// them and rewrites them when TOVAREL_WRITE_GOLDEN is set.
const QString GoldenLabel = QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/new-label.gpa");
const QString GoldenCard = QStringLiteral(TOVAREL_TEST_DATA_DIR "designers/new-card.gpc");

// Gives each test a temporary data folder, an empty printer list and the shipped paper formats.
// The folder names and the printer list are globals, so they have to be put back after each test
// or the next one would work on a deleted directory.
class LabelDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The order of this list is a contract with TearDown, which restores the five folders by
        // index.
        m_saved = {ProgramFolder, DataRootFolder, DataFolder, LabelFolder, CardFolder};
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // The slash at the end matters, because the folder names below are formed by plain
        // concatenation.
        DataRootFolder = DataFolder = m_dir.path() + u'/';
        LabelFolder = DataFolder + QStringLiteral("Label/");
        CardFolder = DataFolder + QStringLiteral("Card/");
        TPrinterList::Instance().SetPrinters({});
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_formats), FormatFileState::Read);
    }
    void TearDown() override
    {
        ProgramFolder = m_saved[0];
        DataRootFolder = m_saved[1];
        DataFolder = m_saved[2];
        LabelFolder = m_saved[3];
        CardFolder = m_saved[4];
        TPrinterList::Instance().SetPrinters({});
    }
    // The shipped paper of that kind and direction.
    int Shipped(int kind, int direction) const
    {
        // Returns the position of the first match, which is also the paper number NewLabelDocument
        // takes: numbers from 0 up mean shipped papers, negative ones custom papers. Without a
        // match the test is marked as failed but goes on with paper 0.
        for (size_t i = 0; i < m_formats.Formats.size(); ++i)
            if (m_formats.Formats[i].Kind == kind && m_formats.Formats[i].Direction == direction)
                return int(i);
        ADD_FAILURE() << "no paper of kind " << kind << " direction " << direction;
        return 0;
    }
    // The data source is 1 or 2, where 2 shows the sender; loading refuses 0 and 3. A refused
    // paper fails the expectation but still returns null, so tests that might get null assert the
    // result before using it.
    std::unique_ptr<TLayoutDocument> New(quint8 mode, int paper, quint8 source = 1)
    {
        auto document = NewLabelDocument(m_context, mode, paper, source);
        EXPECT_TRUE(document);
        return document;
    }
    // A custom paper of the kind, a copy of a shipped one with its size, presets and horizontal byte changed.
    qint32 AddCustom(int kind, int width, int height, bool horizontal, int count1 = -1)
    {
        // The list is loaded before the paper is added, so several custom papers can exist in one
        // test. The new paper reaches NewLabelDocument only through the saved file, and it is
        // addressed by its negated id: id 5 becomes paper -5.
        TCustomFormats custom;
        LoadCustomFormats(CustomFormatPath(), custom);
        TCustomPaperFormat format;
        format.Format = m_formats.Formats[size_t(Shipped(kind, 0))];
        format.Format.Width = width;
        format.Format.Height = height;
        // Only the number of presets of the combined set changes here, while the copied rectangles
        // stay as they are. With -1 the shipped count is kept.
        if (count1 >= 0)
            format.Format.Count1 = count1;
        format.Horizontal = horizontal ? 1 : 0;
        const qint32 id = custom.Add(format, TMultiUpSheet{});
        EXPECT_TRUE(SaveCustomFormats(CustomFormatPath(), custom));
        return -id;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QStringList m_saved;
    TStandardFormats m_formats;
    TLayoutContext m_context;
};

TEST_F(LabelDocumentTest, SetsOfEachMode)
{
    TLayoutDocument label(m_context, LabelModeLabel), card(m_context, LabelModeCard);
    // The counts add up from the parts: a combined label has 3 fixed frames, 4 items and the
    // barcode, which makes 8, and an individual one has 8 + 4 + 1 = 13. A card lacks the barcode
    // and so has one frame less in each set.
    ASSERT_EQ(label.SimpleFrames().size(), 8u);
    ASSERT_EQ(label.DetailedFrames().size(), 13u);
    ASSERT_EQ(card.SimpleFrames().size(), 7u);
    ASSERT_EQ(card.DetailedFrames().size(), 12u);
    // The barcode closes a label's sets; a card has none.
    EXPECT_EQ(label.SimpleFrames().back().get(), label.Simple().Barcode);
    EXPECT_EQ(label.DetailedFrames().back().get(), label.Detailed().Barcode);
    EXPECT_EQ(card.Simple().Barcode, nullptr);
    EXPECT_EQ(card.Detailed().Barcode, nullptr);
    // The null pointers above show only that no barcode is registered; this scan shows that none
    // sits in the sets unnoticed.
    for (const auto* set : {&card.SimpleFrames(), &card.DetailedFrames()})
        for (const auto& frame : *set)
            EXPECT_EQ(dynamic_cast<TBarcodeRect*>(frame.get()), nullptr);
    // Individual order: postal code, three address lines, company, department, title, name, four items.
    const TDetailedSet& d = card.Detailed();
    const std::vector<TDrawRect*> order = {d.Postal,  d.Address[0], d.Address[1], d.Address[2],
                                           d.Corp[0], d.Corp[1],    d.Corp[2],    d.Name};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(card.DetailedFrames()[i].get(), order[i]) << i;
    // The items follow the fixed frames directly, so they take places 8 to 11 in the individual
    // set and 3 to 6 in the combined one. Layout files store frames in set order, which makes
    // these places part of the file format.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(card.DetailedFrames()[8 + i].get(), card.Additions(true)[i]);
        EXPECT_EQ(card.SimpleFrames()[3 + i].get(), card.Additions(false)[i]);
    }
}

TEST_F(LabelDocumentTest, NewLabelAndNewCardDefaults)
{
    auto label = New(LabelModeLabel, Shipped(PaperLabel, 0));
    auto card = New(LabelModeCard, Shipped(PaperCard, 0));
    struct Expect
    {
        TLayoutDocument* document;
        // Entry i belongs to entry i of the offsets array below: default, company, title and
        // sender honorific. Both lists have to be changed together.
        const char* honorifics[4];
        int postalMark;
    };
    const Expect cases[] = {{label.get(), {"様", "御中", "様", "行"}, 2}, {card.get(), {"", "", "", ""}, 1}};
    for (const Expect& c : cases) {
        const TLayoutSettings& s = c.document->Settings;
        const int offsets[] = {DefaultHonorific, CompanyHonorific, TitleHonorific, SenderHonorific};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.Honorific(offsets[i]), QString::fromUtf8(c.honorifics[i]))
                << int(c.document->LabelMode);
        EXPECT_EQ(s.Int(RecipientPostalMark), c.postalMark);
        EXPECT_EQ(s.Int(SenderPostalMark), 0);
        for (int level : {AddressLevel, NameLevel, AdditionLevel, SenderAddressLevel, SenderNameLevel,
                          SenderAdditionLevel})
            EXPECT_EQ(s.Int(level), 3);
        EXPECT_EQ(s.Int(CompanyRatio), 3);
        EXPECT_EQ(s.Int(TitleRatio), 5);
        EXPECT_EQ(s.Byte(WidenSpacing), 1);
        // Postal code, address and name placed, postal code on top; items and barcode not placed.
        const TSimpleSet& set = c.document->Simple();
        const std::vector<TDrawRect*> stacking = {set.Postal, set.Address, set.Name};
        // Comparing the whole list checks the order, with the front as the topmost frame, and also
        // that nothing else is placed.
        EXPECT_EQ(c.document->Stacking, stacking);
        for (TAdditionRect* item : c.document->Additions(false)) {
            EXPECT_FALSE(item->Visible());
            EXPECT_EQ(item->ItemKind(), AdditionFixedText);
        }
        // A new layout already counts as changed and has no file name. SaveQuestions relies on
        // this state when it expects the questions without editing anything first.
        EXPECT_TRUE(c.document->Modified);
        EXPECT_TRUE(c.document->FileName.isEmpty());
        EXPECT_TRUE(c.document->Background.isNull());
    }
    EXPECT_FALSE(label->Simple().Barcode->Visible());
    // Preset rectangle i goes to frame i of its set.
    const TPresetRect& r = label->Paper.Rects2[7];
    EXPECT_EQ(label->DetailedFrames()[7]->GetDesignRect(), (TRect{r.Left, r.Top, r.Right, r.Bottom}));
}

TEST_F(LabelDocumentTest, WritingDirectionAndLongSide)
{
    struct Case
    {
        quint8 mode;
        int kind, direction;
        bool horizontal;
    };
    // Lying paper, or a card written across (direction 1); a label sheet's direction alone says nothing.
    const Case cases[] = {{LabelModeLabel, PaperLabel, 0, true},
                          {LabelModeLabel, PaperLabel, 1, false},
                          {LabelModeCard, PaperCard, 0, true},
                          {LabelModeCard, PaperCard, 1, true},
                          {LabelModeCard, PaperCard, 2, false}};
    for (const Case& c : cases) {
        auto document = New(c.mode, Shipped(c.kind, c.direction));
        EXPECT_EQ(document->Horizontal, c.horizontal) << c.kind << " " << c.direction;
        // The flag has to reach the frames as well, since each frame keeps its own writing
        // direction.
        EXPECT_EQ(document->Simple().Name->Horizontal(), c.horizontal);
    }
    // A custom paper keeps its own flag; 911 × 551 gives 455 × 3.
    auto custom = New(LabelModeCard, AddCustom(PaperCard, 911, 551, false));
    EXPECT_FALSE(custom->Horizontal);
    // The odd length shows the order of the calculation: 911 / 2 is cut to 455 and then multiplied
    // by 3, giving 1365, whereas 911 * 3 / 2 would give 1366. The value is not a member of the
    // document, so it is read right after the layout that set it.
    EXPECT_EQ(PaperLongSide, 1365);
    auto across = New(LabelModeCard, AddCustom(PaperCard, 551, 911, true));
    EXPECT_TRUE(across->Horizontal);
}

TEST_F(LabelDocumentTest, PapersOfAnotherKindAreNotFound)
{
    // Creating a layout on an unsuitable paper just returns null, and telling the user is left to
    // the caller. Loading a file behaves differently and reports the failure itself, as the tests
    // further down expect.
    MessageRecorder messages;
    EXPECT_FALSE(NewLabelDocument(m_context, LabelModeLabel, Shipped(PaperCard, 0), 1));
    EXPECT_FALSE(NewLabelDocument(m_context, LabelModeCard, Shipped(PaperLabel, 0), 1));
    EXPECT_FALSE(NewLabelDocument(m_context, LabelModeCard, 0, 1)); // a postcard
    EXPECT_FALSE(NewLabelDocument(m_context, LabelModeLabel, AddCustom(PaperCard, 910, 550, true), 1));
    EXPECT_FALSE(NewLabelDocument(m_context, LabelModeLabel, -99, 1));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(LabelDocumentTest, PresetsBeyondTheSetAreIgnored)
{
    // Thirteen rectangles for the combined set of seven card frames.
    auto document = New(LabelModeCard, AddCustom(PaperCard, 910, 550, true, 13));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->SimpleFrames().size(), 7u);
}

TEST_F(LabelDocumentTest, SetSwitchKeepsItemsAndBarcode)
{
    auto document = New(LabelModeLabel, Shipped(PaperLabel, 0));
    // On a paper too small for any barcode the switch would hide it, and the checks below would
    // then fail for another reason.
    ASSERT_FALSE(document->BarcodeImpossible);
    TAdditionRect* item = document->Additions(false)[2];
    item->SetItemKind(AdditionFixedText);
    item->SetText(QStringLiteral("見本"));
    item->SetVisible(true);
    document->InsertIntoStacking(item, true);
    TBarcodeRect* barcode = document->Simple().Barcode;
    // The size is limited to what the paper takes, so the switch has no cause to reduce it and the
    // same size can be expected afterwards.
    barcode->SetSizeIndex(qMin(1, document->MaxBarcodeSize));
    barcode->SetVisible(true);
    document->InsertIntoStacking(barcode, true);

    // Goes to the individual set and back again, so that copying is checked in both directions.
    // Item 2 has to arrive with its text and visibility, while item 0, which was never shown, has
    // to stay hidden.
    for (const bool individual : {true, false}) {
        document->SetIndividualLayout(individual);
        TAdditionRect* now = document->Additions(individual)[2];
        EXPECT_TRUE(now->Visible());
        EXPECT_EQ(now->Text(), QStringLiteral("見本"));
        EXPECT_GE(document->StackingIndex(now), 0);
        EXPECT_FALSE(document->Additions(individual)[0]->Visible());
        TBarcodeRect* bar = individual ? document->Detailed().Barcode : document->Simple().Barcode;
        EXPECT_TRUE(bar->Visible());
        EXPECT_EQ(bar->SizeIndex(), qMin(1, document->MaxBarcodeSize));
        // The barcode on top, then the items; only the set's own frames are placed.
        EXPECT_EQ(document->Stacking.front(), bar);
        // Both sets exist all the time, so frames of the set just left could remain in the
        // stacking. Each entry is therefore looked up in the current set.
        for (TDrawRect* frame : document->Stacking)
            EXPECT_NE(std::find(document->CurrentSet().begin(), document->CurrentSet().end(), frame),
                      document->CurrentSet().end());
    }
    // Switching to the individual set places only its placed frames: all eight fixed ones after a new layout.
    document->SetIndividualLayout(true);
    // The two extra entries are the one visible item and the barcode.
    EXPECT_EQ(document->Stacking.size(), 8u + 2u);
}

TEST_F(LabelDocumentTest, ImpossibleBarcodeIsUnplaced)
{
    // 30 mm fits no barcode size.
    auto document = New(LabelModeLabel, AddCustom(PaperLabel, 300, 200, true));
    ASSERT_TRUE(document->BarcodeImpossible);
    TBarcodeRect* barcode = document->Simple().Barcode;
    // Sets the flag directly and so gets round the paper's limit. The switch copies the barcode to
    // the other set and has to drop it there, from the visible frames and from the stacking.
    barcode->SetVisible(true);
    document->SetIndividualLayout(true);
    EXPECT_FALSE(document->Detailed().Barcode->Visible());
    EXPECT_LT(document->StackingIndex(document->Detailed().Barcode), 0);
}

// The barcode's room as the label paper dialog measures it: the longer side of a shipped label, the width of
// an upright custom label and the height of a turned one.
TEST_F(LabelDocumentTest, BarcodeRoomIsMeasuredAsThePaperDialogMeasuresIt)
{
    struct Case
    {
        int paper; // -1: a custom paper from the shipped one of this direction
        int direction;
        int width, height;
        int room;
        int largest; // -1: none fits
    };
    // The last rows enclose the smallest size: a room of 700 still takes size 0 and 680 takes
    // none. In the two turned and upright custom rows the larger measure is 900, so measuring the
    // wrong side would be noticed.
    const Case cases[] = {{Shipped(PaperLabel, 0), 0, 0, 0, 864, 2},
                          {Shipped(PaperLabel, 1), 1, 0, 0, 864, 2},
                          {-1, 0, 700, 900, 700, 0},
                          {-1, 1, 900, 700, 700, 0},
                          {-1, 0, 680, 900, 680, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.paper) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        int index = c.paper;
        if (index < 0) {
            // AddCustom always copies the paper of direction 0, but here the direction decides
            // which side is measured, so the paper is built by hand.
            TCustomFormats custom;
            LoadCustomFormats(CustomFormatPath(), custom);
            TCustomPaperFormat format;
            format.Format = m_formats.Formats[size_t(Shipped(PaperLabel, c.direction))];
            format.Format.Width = c.width;
            format.Format.Height = c.height;
            index = -custom.Add(format, TMultiUpSheet{});
            ASSERT_TRUE(SaveCustomFormats(CustomFormatPath(), custom));
        }
        auto document = New(LabelModeLabel, index);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->BarcodeRoom(), c.room);
        EXPECT_EQ(document->BarcodeImpossible, c.largest < 0);
        // The largest size is compared only where some size fits; otherwise BarcodeImpossible
        // alone counts.
        if (c.largest >= 0) {
            EXPECT_EQ(document->MaxBarcodeSize, c.largest);
        }
        // The document and the free function have to agree on the room. The second argument tells
        // whether the paper is a custom one, because those are measured by a different side than
        // the shipped ones.
        EXPECT_EQ(LabelBarcodeLength(document->Paper, index < 0), c.room);
    }
}

// A label sheet's placed barcode keeps the 2 mm around its bars free: the fixed frames at their preset places
// give up that room on the barcode's side, in both sets, upright and turned, at every size the sheet takes;
// the label window's command records it, so that undo gives the frames back.
TEST_F(LabelDocumentTest, PlacedBarcodeKeepsItsClearSpaceFromTheFrames)
{
    int checked = 0;
    for (size_t paper = 0; paper < m_formats.Formats.size(); ++paper) {
        if (m_formats.Formats[paper].Kind != PaperLabel)
            continue;
        for (const bool individual : {false, true}) {
            // This layout serves only to find out which sizes the paper takes.
            auto probe = New(LabelModeLabel, int(paper));
            if (probe->BarcodeImpossible)
                continue;
            for (int size = 0; size <= probe->MaxBarcodeSize; ++size) {
                SCOPED_TRACE(std::to_string(paper) + (individual ? " individual" : " combined") + " size " +
                             std::to_string(size));
                // Each size starts from a fresh layout, because placing a barcode changes the
                // frames and the next size would otherwise begin with frames already cut back.
                auto document = New(LabelModeLabel, int(paper));
                document->SetIndividualLayout(individual);
                ASSERT_TRUE(ShowPaperBarcode(*document, size));
                const TBarcodeRect* barcode =
                    individual ? document->Detailed().Barcode : document->Simple().Barcode;
                const TRect clear = barcode->ClearRect();
                for (TDrawRect* frame : document->CurrentSet()) {
                    if (frame == barcode || !frame->Visible())
                        continue;
                    const TRect r = frame->GetDesignRect();
                    // Two rectangles are apart if one ends where the other begins, or before,
                    // along at least one axis. Touching is allowed: a frame ending at 100 passes
                    // beside clear space starting at 100, while one ending at 101 fails if they
                    // also overlap vertically.
                    EXPECT_TRUE(r.right <= clear.left || clear.right <= r.left || r.bottom <= clear.top ||
                                clear.bottom <= r.top)
                        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                    // Giving up room must not shrink a frame to nothing, since an empty rectangle
                    // would pass the check above without effort.
                    EXPECT_GE(r.Width(), 10);
                    EXPECT_GE(r.Height(), 10);
                    ++checked;
                }
            }
        }
    }
    // Guards against a test that passes because the loops skipped everything, for example when no
    // label paper was found or each one was taken as too small.
    EXPECT_GT(checked, 100); // 12面, 21面 and 10面, upright and turned

    // The label window's additional information: one action, undone with the frames' places.
    auto document = New(LabelModeLabel, Shipped(PaperLabel, 1));
    const TRect before = document->Simple().Name->GetDesignRect();
    TLayoutEditor editor(*document);
    // Shows the barcode at size 1 with an empty list of items. One undo then has to bring back
    // both the place of the name and the hidden barcode, which proves that they were recorded
    // together.
    ASSERT_TRUE(editor.SetAdditions({}, true, 1));
    EXPECT_NE(document->Simple().Name->GetDesignRect(), before);
    ASSERT_TRUE(editor.UndoRedo(false));
    EXPECT_EQ(document->Simple().Name->GetDesignRect(), before);
    EXPECT_FALSE(document->Simple().Barcode->Visible());
}

TEST_F(LabelDocumentTest, PrintableAreaOfATurnedSheet)
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    // The expected areas below span the full sheet, so with this printer only the sheet's own
    // margins enter the numbers.
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, Path("out"), true));
    TPrinterList::Instance().SetPrinters(std::move(printers), 0);
    TPrinterInfo info(Path("Card.pi"));
    info.LoadFromFile();
    // The context keeps a plain pointer to this local object. The documents that use it are
    // created inside the loop and are gone before it is.
    m_context.Printer = &info;
    // Counted from the first piece: the sheet's margins upright; a turned sheet is fed lying, so its top
    // margin runs along and the space right of the pieces down.
    for (const int direction : {0, 1}) {
        auto document = New(LabelModeLabel, Shipped(PaperLabel, direction));
        const TMultiUpSheet& s = document->Sheet;
        // The formula for the turned sheet counts the gaps as Columns - 1, which makes sense only
        // for a sheet with at least one column.
        ASSERT_GT(s.Columns, 0);
        const TRect& area = document->PrintArea;
        if (direction == 0) {
            // The origin is the corner of the first piece, so the sheet begins at a negative
            // position, one margin before it.
            EXPECT_EQ(area.left, -TenthMmToDesign(s.LeftMargin));
            EXPECT_EQ(area.top, -TenthMmToDesign(s.TopMargin));
            EXPECT_EQ(area.right - area.left, TenthMmToDesign(s.Width));
        } else {
            // What remains of the sheet's width to the right of the pieces. A turned piece lies
            // with its height along that width, hence Paper.Height. For example, a width of 2100
            // with 2 columns of 860, a gap of 50 and a left margin of 150 leaves 2100 - 1720 - 50
            // - 150 = 180.
            const int free =
                s.Width - s.Columns * document->Paper.Height - s.HorzGap * (s.Columns - 1) - s.LeftMargin;
            EXPECT_EQ(area.left, -TenthMmToDesign(s.TopMargin));
            EXPECT_EQ(area.top, -TenthMmToDesign(free));
            EXPECT_EQ(area.right - area.left, TenthMmToDesign(s.Height));
        }
    }
}

// Files.

TEST_F(LabelDocumentTest, NewLayoutsMatchTheGoldenFiles)
{
    const std::pair<quint8, QString> cases[] = {{LabelModeLabel, GoldenLabel}, {LabelModeCard, GoldenCard}};
    for (const auto& [mode, golden] : cases) {
        // A new card shows its sender.
        const quint8 source = mode == LabelModeCard ? 2 : 1;
        auto document = New(mode, Shipped(mode == LabelModeCard ? PaperCard : PaperLabel, 0), source);
        const QByteArray bytes = document->EncodeLayoutFile(QByteArray());
        // With the variable set the reference is replaced first, so the comparison below then
        // passes whatever the bytes are. Changes to the golden files have to be checked by eye.
        if (qEnvironmentVariableIsSet("TOVAREL_WRITE_GOLDEN"))
            WriteFileBytes(golden, bytes);
        EXPECT_EQ(bytes, ReadFileBytes(golden)) << golden.toStdString();

        // Signature, version, header (data source at 4), the preview length, settings, then 21 or 19
        // entries of the two sets in set order.
        const QByteArray& signature = mode == LabelModeCard ? CardFileSignature : LabelFileSignature;
        TPrintFilePreamble preamble;
        const qsizetype body = ReadPrintFilePreamble(bytes, signature, LayoutFileHeaderSize, preamble);
        // The parts after the signature are 4 bytes of version, 28 of header, 4 of preview length
        // and 108 of settings. The preview is empty here; a real one would move the entries
        // further back.
        ASSERT_EQ(body, signature.size() + 4 + 28 + 4 + 108);
        EXPECT_EQ(preamble.Header[4], char(source));
        QByteArray expected;
        TFrameWriter entries(expected);
        int count = 0;
        for (const auto* set : {&document->SimpleFrames(), &document->DetailedFrames()})
            for (const auto& frame : *set) {
                // Each entry is the frame's stacking index followed by its data. The frames are
                // written with the same SaveToStream as in the file, so this part checks order and
                // framing, while the golden file pins down the encoding of the frames.
                entries.WriteInt32(document->StackingIndex(frame.get()));
                frame->SaveToStream(entries);
                ++count;
            }
        EXPECT_EQ(count, mode == LabelModeCard ? 19 : 21);
        // Compares up to the end of the file, so nothing may follow the entries of a layout
        // without free frames.
        EXPECT_EQ(bytes.mid(body), expected);
    }
}

TEST_F(LabelDocumentTest, SavedFilesReopenIdentically)
{
    for (const quint8 mode : {LabelModeLabel, LabelModeCard}) {
        // Direction 1 and data source 2 differ from what most tests here use, so values that were
        // merely defaulted on loading would be noticed.
        auto document = New(mode, Shipped(mode == LabelModeCard ? PaperCard : PaperLabel, 1), 2);
        // The document takes ownership of the frame, and the returned pointer only refers to it.
        // AddFreeFrame does not place the frame; that takes the separate call of
        // InsertIntoStacking.
        auto* text = static_cast<TWordRect*>(document->AddFreeFrame(FreeText, std::make_unique<TWordRect>()));
        text->SetDesignRect({10, 10, 100, 40});
        text->SetAlignment(1);
        document->InsertIntoStacking(text, false);
        document->AddFreeFrame(FreeText, std::make_unique<TWordRect>()); // stored with -1
        TAdditionRect* item = document->Additions(false)[0];
        item->SetItemKind(AdditionFixedText);
        item->SetText(QStringLiteral("ご案内"));
        item->SetVisible(true);
        document->InsertIntoStacking(item, true);
        // The item was filled in while the combined set was in use. The switch carries it over,
        // which is why both sets are expected to return the text after loading.
        document->SetIndividualLayout(true);
        const QString path = LabelDocumentFolder(mode) + QStringLiteral("見本") + LabelExtension(mode);
        ASSERT_TRUE(document->SaveToFile(path));
        EXPECT_EQ(document->FileName, path);

        // Reset on purpose, so that the 1 expected below can come only from loading the file.
        m_context.Prototypes->Text->SetAlignment(0);
        auto reopened = LoadLabelDocument(m_context, mode, path);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->DataSource, 2);
        EXPECT_TRUE(reopened->DetailedSet);
        EXPECT_EQ(reopened->FreeFrames(FreeText).size(), 1u); // the unplaced one is dropped
        EXPECT_EQ(reopened->Stacking.size(), document->Stacking.size());
        EXPECT_EQ(reopened->Additions(true)[0]->Text(), QStringLiteral("ご案内"));
        EXPECT_EQ(reopened->Additions(false)[0]->Text(), QStringLiteral("ご案内"));
        EXPECT_EQ(m_context.Prototypes->Text->Alignment(), 1); // new texts follow the file's last text
        EXPECT_FALSE(reopened->Modified);
        // Saved again and read back: the same bytes (the preview aside).
        ASSERT_TRUE(reopened->SaveToFile(path));
        auto again = LoadLabelDocument(m_context, mode, path);
        ASSERT_TRUE(again);
        // Compares the second and third generation rather than the first: the original still holds
        // the unplaced text, which loading drops, so its bytes would differ.
        EXPECT_EQ(again->EncodeLayoutFile(QByteArray()), reopened->EncodeLayoutFile(QByteArray()));
        // Saving must leave no file beside the document that has its name with $$ in front.
        EXPECT_FALSE(
            QFile::exists(QFileInfo(path).path() + QStringLiteral("/$$") + QFileInfo(path).fileName()));
    }
}

TEST_F(LabelDocumentTest, EachModeRefusesTheOthersFiles)
{
    auto label = New(LabelModeLabel, Shipped(PaperLabel, 0));
    auto card = New(LabelModeCard, Shipped(PaperCard, 0));
    ASSERT_TRUE(label->SaveToFile(Path("a.gpa")));
    ASSERT_TRUE(card->SaveToFile(Path("c.gpc")));
    // Each file is valid in itself and is only opened in the wrong mode, so it is the signature
    // that has to decide, not the extension or damage to the content.
    const std::pair<quint8, QString> cases[] = {{LabelModeCard, Path("a.gpa")},
                                                {LabelModeLabel, Path("c.gpc")}};
    for (const auto& [mode, path] : cases) {
        MessageRecorder messages;
        messages.allowUnexpected();
        EXPECT_FALSE(LoadLabelDocument(m_context, mode, path));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, InvalidFileMessage);
    }
}

TEST_F(LabelDocumentTest, DamagedFilesAreRefused)
{
    auto document = New(LabelModeLabel, Shipped(PaperLabel, 0));
    const QByteArray good = document->EncodeLayoutFile(QByteArray());
    const qsizetype header = LabelFileSignature.size() + 4;
    const qsizetype body = header + 28 + 4 + 108;
    // Both helpers work on a copy of the good file, so each case carries exactly one kind of
    // damage. Numbers are stored as 32-bit little-endian values.
    auto withInt = [&](qsizetype at, qint32 value) {
        QByteArray b = good;
        qToLittleEndian<qint32>(value, b.data() + at);
        return b;
    };
    auto withByte = [&](qsizetype at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    // Finds the start of the second entry without assuming a frame's length: reading begins after
    // the first entry's stacking index, the postal code frame consumes its own data, and the
    // position reached is the next stacking index.
    TFrameReader reader(good, body + 4);
    document->Simple().Postal->LoadFromStream(reader);
    const qsizetype second = reader.Position();
    // The offsets count from the start of the header: 4 is the data source, 5 the set in use, 8
    // and 16 are counts of entries. The postal code, as the topmost frame, already holds stacking
    // index 0, so a second 0 is a duplicate. A label has 21 entries, which makes 20 the highest
    // possible index and 21 the first invalid one.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"an address layout", ComplementBytes(LayoutFileSignature) + good.mid(LabelFileSignature.size())},
        {"data source 0", withByte(header + 4, 0)},
        {"data source 3", withByte(header + 4, 3)},
        {"set byte 2", withByte(header + 5, 2)},
        {"truncated body", good.left(good.size() - 5)},
        {"negative count", withInt(header + 8, -1)},
        {"figure count past the end", withInt(header + 16, 100000)},
        {"stacking index used twice", withInt(second, 0)},
        {"stacking index past the entries", withInt(body, 21)},
    };
    for (const auto& [what, bytes] : cases) {
        WriteFileBytes(Path("bad.gpa"), bytes);
        MessageRecorder messages;
        messages.allowUnexpected();
        EXPECT_FALSE(LoadLabelDocument(m_context, LabelModeLabel, Path("bad.gpa"))) << what;
        ASSERT_GE(messages.count(), 1) << what;
        EXPECT_EQ(messages.last().text, InvalidFileMessage) << what;
    }
}

TEST_F(LabelDocumentTest, DeletedPaperStillLoads)
{
    for (const quint8 mode : {LabelModeLabel, LabelModeCard}) {
        auto document = New(mode, Shipped(mode == LabelModeCard ? PaperCard : PaperLabel, 0));
        // No custom paper with id 42 exists in this test, so the file refers to a paper that
        // cannot be found.
        document->PaperIndex = -42;
        WriteFileBytes(Path("gone"), document->EncodeLayoutFile(QByteArray()));
        MessageRecorder messages;
        messages.allowUnexpected();
        // It stays on the paper shown before.
        auto reopened = LoadLabelDocument(m_context, mode, Path("gone"), document.get());
        ASSERT_TRUE(reopened);
        EXPECT_FALSE(reopened->PaperFound);
        EXPECT_EQ(reopened->Paper.Width, document->Paper.Width);
        EXPECT_EQ(reopened->DesignSize, document->DesignSize);
        // The message here is a notice and not a refusal: the layout is still returned, with
        // PaperFound telling the caller about the lost paper.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, LabelDeletedPaperMessage(mode));
    }
    EXPECT_EQ(LabelDeletedPaperMessage(LabelModeCard),
              QStringLiteral("選択された名刺は用紙情報が削除されています  "));
}

TEST_F(LabelDocumentTest, LoadingClampsTheBarcodeOfTheSetInUse)
{
    auto document = New(LabelModeLabel, Shipped(PaperLabel, 0));
    document->SetIndividualLayout(true);
    TBarcodeRect* barcode = document->Detailed().Barcode;
    barcode->SetVisible(true);
    // The shipped label takes size 2 at most, as the room test shows. The limit is raised by hand
    // two lines below so that the file really holds 3, and loading has to work out the limit from
    // the paper again and reduce 3 to 2.
    barcode->SetSizeIndex(3);
    document->InsertIntoStacking(barcode, true);
    document->MaxBarcodeSize = 3;
    ASSERT_TRUE(document->SaveToFile(Path("big.gpa")));
    auto reopened = LoadLabelDocument(m_context, LabelModeLabel, Path("big.gpa"));
    ASSERT_TRUE(reopened);
    ASSERT_LT(reopened->MaxBarcodeSize, 3);
    EXPECT_EQ(reopened->Detailed().Barcode->SizeIndex(), reopened->MaxBarcodeSize);
}

TEST_F(LabelDocumentTest, SaveQuestions)
{
    auto document = New(LabelModeLabel, Shipped(PaperLabel, 0));
    {
        // No, then No: the document stays.
        MessageRecorder messages;
        // The answers are used up in order: the first belongs to the question about saving, the
        // second to the confirmation that the changes will be lost. Only No followed by Yes lets
        // the caller go on without saving.
        messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdNo);
        EXPECT_FALSE(ConfirmLabelSave(*document, nullptr, [] { return false; }));
        ASSERT_EQ(messages.count(), 2);
        EXPECT_EQ(messages.messages()[0].text,
                  QStringLiteral("ラベル印刷のレイアウトの変更を保存しますか？  "));
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("作成したラベル印刷のレイアウトは破棄されます  \r\n本当によろしいですか？"));
        EXPECT_TRUE(document->Modified);
    }
    {
        // Yes on a new layout runs save-as; a cancelled save-as keeps the caller waiting.
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes);
        int asked = 0;
        // The comma expression counts the call and then returns false, which stands for a save-as
        // dialog the user cancelled.
        EXPECT_FALSE(ConfirmLabelSave(*document, nullptr, [&] { return ++asked, false; }));
        EXPECT_EQ(asked, 1);
    }
    // From here on the layout has a file, so the second question changes from discarding the
    // layout to going back to its previous state. Modified is set again because a saved layout
    // would raise no question.
    ASSERT_TRUE(document->SaveToFile(Path("x.gpa")));
    document->Modified = true;
    {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
        EXPECT_TRUE(ConfirmLabelSave(*document, nullptr, [] { return false; }));
        EXPECT_EQ(
            messages.last().text,
            QStringLiteral("ラベル印刷のレイアウトは変更前の状態に戻ります  \r\n本当によろしいですか？"));
        EXPECT_FALSE(document->Modified);
    }
    // No answers are prepared, because the flag was cleared by the confirmed discard above and an
    // unchanged layout has to pass without a question.
    MessageRecorder none;
    EXPECT_TRUE(ConfirmLabelSave(*document, nullptr, [] { return false; }));
    EXPECT_EQ(LabelSaveQuestion(LabelModeCard),
              QStringLiteral("名刺印刷のレイアウトの変更を保存しますか？  "));
}

TEST_F(LabelDocumentTest, FrameListOfTheCombo)
{
    auto names = [](const TLayoutDocument& document) {
        QStringList list;
        for (const TLabelFrameEntry& entry : LabelFrameList(document))
            list << entry.Name;
        return list.join(u',');
    };
    // The combined set lists postal code, address and name even when they are not placed.
    auto label = New(LabelModeLabel, Shipped(PaperLabel, 0));
    label->Simple().Address->SetVisible(false);
    // Items are numbered from 1 in the list, so index 1 appears as number 2 even though the first
    // item is hidden.
    label->Additions(false)[1]->SetVisible(true);
    label->Simple().Barcode->SetVisible(true);
    // The two texts are never placed in the stacking, yet they are listed and numbered in the
    // order they were added.
    label->AddFreeFrame(FreeText, std::make_unique<TWordRect>());
    label->AddFreeFrame(FreeText, std::make_unique<TWordRect>());
    EXPECT_EQ(names(*label), QStringLiteral("なし,郵便番号,住所,名前,追加情報２,バーコード,文章1,文章2"));
    // The individual set of a sender card lists only placed frames, and never a barcode.
    auto card = New(LabelModeCard, Shipped(PaperCard, 0), 2);
    card->SetIndividualLayout(true);
    card->Detailed().Corp[2]->SetVisible(false);
    EXPECT_EQ(names(*card),
              QStringLiteral("なし,差出人郵便番号,差出人住所１,差出人住所２,差出人住所３,差出人名前,"
                             "差出人会社,差出人部署１"));
    // The list has its own order: the name comes before the company, although the set stores it
    // after the three company frames. Entry 0 stands for no frame, 1 is the postal code and 2 to 4
    // are the address lines, so the name is entry 5. Use the entry's Frame pointer and not its
    // position to reach a frame.
    EXPECT_EQ(LabelFrameList(*card)[5].Frame, card->Detailed().Name);
    EXPECT_EQ(LabelDoubleClickAction(KindBarcode), QStringLiteral("actAdditionSet"));
    EXPECT_EQ(LabelDoubleClickAction(KindRecipientName), QStringLiteral("actFont"));
}

// Names and settings.

TEST_F(LabelDocumentTest, NamesOfEachMode)
{
    EXPECT_EQ(LabelPrinterFile(LabelModeLabel), DataRootFolder + QStringLiteral("Card.pi"));
    EXPECT_EQ(LabelPrinterFile(LabelModeCard), DataRootFolder + QStringLiteral("Label.pi"));
    EXPECT_EQ(LabelSettingsSection(LabelModeLabel), QStringLiteral("LABEL"));
    EXPECT_EQ(LabelSettingsSection(LabelModeCard), QStringLiteral("CARD"));
    EXPECT_EQ(LabelCaption(LabelModeLabel, QString()), QStringLiteral("ラベル印刷 - 新規"));
    // The caption shows the file name without folder and extension, and the last argument adds the
    // mark for a changed layout.
    EXPECT_EQ(LabelCaption(LabelModeCard, QStringLiteral("/x/Card/社用.gpc"), true),
              QStringLiteral("名刺印刷 - 社用 (更新)"));
    EXPECT_EQ(LabelDocumentFolder(LabelModeCard), CardFolder);
    EXPECT_EQ(LabelExtension(LabelModeLabel), QStringLiteral(".gpa"));
}

TEST_F(LabelDocumentTest, SettingsOfTheModesSection)
{
    TMemIniFile ini(Path("Quenrid215.ini"));
    ini.WriteInteger("LABEL", "Width", 300);
    ini.WriteInteger("LABEL", "Height", 200);
    ini.WriteInteger("LABEL", "Left", 10);
    ini.WriteInteger("LABEL", "Top", 20);
    ini.WriteInteger("LABEL", "Ratio", 9);
    ini.WriteInteger("LABEL", "Grid", 4);
    // The folder is compared without regard to case, but the entry is kept as it was written.
    // Entries from another folder or from a subfolder are left out without ending the list, so the
    // fourth entry still gets in.
    ini.WriteString("LABEL", "History1", LabelFolder.toUpper() + QStringLiteral("a.gpa"));
    ini.WriteString("LABEL", "History2", CardFolder + QStringLiteral("b.gpc")); // another folder
    ini.WriteString("LABEL", "History3", LabelFolder + QStringLiteral("sub/c.gpa"));
    ini.WriteString("LABEL", "History4", LabelFolder + QStringLiteral("d.gpa"));
    ini.WriteString("LABEL", "History5", QString()); // empty
    ini.WriteString("CARD", "History1", CardFolder + QStringLiteral("b.gpc"));
    ini.WriteString("CARD", "History3", CardFolder + QStringLiteral("after-a-gap.gpc"));

    TLabelWindowSettings label = LoadLabelSettings(ini, LabelModeLabel);
    EXPECT_EQ(label.History, (QStringList{LabelFolder.toUpper() + QStringLiteral("a.gpa"),
                                          LabelFolder + QStringLiteral("d.gpa")}));
    // The stored 9 and 4 are not accepted as they are but replaced by 0, while the menu setting,
    // which has no key, comes out as 1.
    EXPECT_EQ(label.Ratio, 0);
    EXPECT_EQ(label.Grid, 0);
    EXPECT_EQ(label.Menu, 1);
    // The empty second entry ends the card list.
    TLabelWindowSettings card = LoadLabelSettings(ini, LabelModeCard);
    EXPECT_EQ(card.History, QStringList{CardFolder + QStringLiteral("b.gpc")});
    EXPECT_FALSE(card.HasBounds());

    auto same = [](int v) { return v; };
    const QRect work(0, 0, 1000, 800);
    // The stored position is kept, but the stored size of 300 x 200 is raised to 498 x 524.
    // Without stored bounds the window gets 690 x 680 in the centre, and a work area only 600 high
    // brings the height down to 550. The last argument is the scaling function, here one that
    // changes nothing.
    EXPECT_EQ(LabelWindowGeometry(label, work, 24, same), QRect(10, 20, 498, 524));
    EXPECT_EQ(LabelWindowGeometry(card, work, 24, same).size(), QSize(690, 680));
    EXPECT_EQ(LabelWindowGeometry(card, work, 24, same).center(), work.center());
    EXPECT_EQ(LabelWindowGeometry(card, QRect(0, 0, 1000, 600), 24, same).size(), QSize(690, 550));

    // Written back: no repeats, keys past the list deleted.
    InsertRecentFile(label.History, LabelFolder + QStringLiteral("d.gpa"));
    // Puts a repeat into the list on purpose. After loading it held a and d, inserting d moved it
    // to the front, and this makes it d, a, d; saving has to write only d and a.
    label.History.append(LabelFolder + QStringLiteral("d.gpa"));
    SaveLabelSettings(ini, LabelModeLabel, label);
    EXPECT_EQ(ini.ReadString("LABEL", "History1", QString()), LabelFolder + QStringLiteral("d.gpa"));
    EXPECT_EQ(ini.ReadString("LABEL", "History2", QString()),
              LabelFolder.toUpper() + QStringLiteral("a.gpa"));
    // Getting the default back shows that the key was deleted, since a key with an empty value
    // would return an empty string.
    EXPECT_EQ(ini.ReadString("LABEL", "History3", QStringLiteral("gone")), QStringLiteral("gone"));
    // The stored width is written back unchanged, not the 498 that the window was raised to.
    EXPECT_EQ(ini.ReadInteger("LABEL", "Width", 0), 300);
}

} // namespace
