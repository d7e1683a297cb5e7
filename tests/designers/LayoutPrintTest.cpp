// The address side's print loop and preview pages on a recording printer: pages and faces per record, start
// face, overflow, records that cannot be found, sender-only layouts, offsets and flap, the half turn undone
// after a failure, the barcode told of the turn, copies, the sender per record in the preview, and a
// change of resolution.
#include "core/MainSettings.h"
#include "designers/FloorCheck.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/LayoutPrintCommand.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "platform/Printers.h"
#include "support/DrawingFixture.h"
#include "support/FakeListRows.h"
#include "support/MemoryRows.h"
#include "support/PrintContextFixture.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

// The four surnames start with different characters, so one character is enough to tell in a merge
// log which record was merged. SetUp indexes them 0 to 3, one per record.
const char* const Surnames[] = {"青木", "石井", "上田", "江藤"};

// A job whose second page cannot be begun.
class TFailingPrinter : public TPrinter
{
public:
    QString Name() const override { return QStringLiteral("Failing"); }
    int DpiX() const override { return 300; }
    int DpiY() const override { return 300; }
    std::unique_ptr<TPrintJob> BeginJob(const QString&) override
    {
        struct Job : TPrintJob
        {
            // The page is declared before its painter, so it exists when the painter opens on it
            // and outlives the painter when the job is destroyed.
            TDisplayList page{QSize(100, 100), 300, 300};
            QPainter painter{&page};
            QPainter& Painter() override { return painter; }
            // The first page needs no call here, so one piece is printed before the job fails. A
            // printer refusing from the start would never leave a half-finished job to undo.
            bool NewPage() override { return false; }
            bool Finish() override { return painter.end(); }
        };
        return std::make_unique<Job>();
    }
};

// The document's client noting, at each merge, whether the barcode was turned and the first characters of
// the recipient's and the sender's name merged.
class TWatchingClient : public TLayoutPrintClient
{
public:
    TWatchingClient(TLayoutDocument& document) : TLayoutPrintClient(document), m_doc(document) {}
    bool MergeRecord(qint32 recNo) override
    {
        // Read before the base class merges: the barcode has to know about the turn by the time
        // the record's data reaches it. The names below can only be read afterwards.
        Turned.push_back(m_doc.Simple().Barcode->PageTurned());
        const bool merged = TLayoutPrintClient::MergeRecord(recNo);
        // Index 3 of a sender such as 差出 七子 is the character after the space, the one that differs
        // between the two senders. Record 1 with sender 7 is therefore logged as 青七.
        Merged << m_doc.Simple().Name->Name().left(1) + m_doc.Simple().SenderName->Name().mid(3, 1);
        return merged;
    }
    std::vector<bool> Turned;
    QStringList Merged;

private:
    TLayoutDocument& m_doc;
};

class LayoutPrintTest : public PrintContextTest<DrawingTest>
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base fixture only leaves that function, so it is checked here
        // before the rows are filled.
        ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp());
        // Records 1 to 4 take senders 7, 8, 7, 8. Neighbouring records differ in sender, so a
        // sender left over from the previous merge shows up in the log.
        for (int i = 0; i < 4; ++i)
            m_list.Rows.push_back(
                MemoryRow({{"RecNo", i + 1},
                           {"PrivCorp", true},
                           {"NameKanji", QString::fromUtf8(Surnames[i]) + QStringLiteral(" 太郎")},
                           {"JointPrint", true},
                           {"Pos", "1000013"},
                           {"Sender", i % 2 == 0 ? 7 : 8}}));
        // Neither sender has a contact line. The tests that need contacts, or a family sender,
        // change these rows before they build their layout.
        m_senders.Rows = {
            MemoryRow({{"RecNo", 7}, {"Name", "差出 七子"}, {"SelectInfo", 0}, {"NamePrint", true}}),
            MemoryRow({{"RecNo", 8}, {"Name", "差出 八子"}, {"SelectInfo", 0}, {"NamePrint", true}})};
        m_senders.Default = 7;
    }
    // A new layout: paper 0 a postcard, 4 the postcard on an A4 sheet of 2 × 2.
    std::unique_ptr<TLayoutDocument> Layout(int index, quint8 mode = 0)
    {
        // Each call builds its own document, so frames moved or turned by one print job cannot
        // influence the next layout in the same test.
        auto document = std::make_unique<TLayoutDocument>(m_context);
        document->PaperIndex = index;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the document.
        EXPECT_TRUE(document->LoadPaperFormat());
        document->FitPaperBarcode();
        // Mode 0 gives a layout that merges recipients; with mode 2 the client reports that it
        // merges no records. It is set before NewLayout, so the new layout is made in that mode.
        document->SenderDisplayMode = mode;
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        document->RefreshData();
        return document;
    }
    // The placed frames' printer rectangles after printing record 1 at 254 dpi, where 0.1 mm is one pixel.
    std::vector<TRect> PrintedRects(int paper, TPrintSettings settings)
    {
        TScopedPrinter printer(254);
        auto document = Layout(paper);
        TLayoutPrintClient client(*document);
        // The settings come in by value, so the record set here does not reach the caller, who
        // reuses the same settings with one more change for the next call.
        settings.RecNos = {1};
        EXPECT_TRUE(RunPrintJob(client, *printer.Printer(), settings, {}).Ok);
        std::vector<TRect> rects;
        // Read after the job, in stacking order. Two calls for the same paper give lists that can
        // be compared index by index.
        for (TDrawRect* frame : document->Stacking)
            rects.push_back(frame->GetPrinterRect());
        return rects;
    }
    static int GreyOutlines(const TDisplayList& page)
    {
        // An outline is recognised by its mid-grey pen and missing fill, so filled shapes and
        // lines in other colours on the page are not counted.
        int n = 0;
        for (const TDisplayItem& item : page.Items())
            if (item.kind == TDisplayItem::Path && item.pen.color() == QColor(128, 128, 128) &&
                item.brush.style() == Qt::NoBrush)
                ++n;
        return n;
    }
};

TEST_F(LayoutPrintTest, SheetGeometryAtTheDeviceResolution)
{
    auto document = Layout(4);
    // The two resolutions differ on purpose, so mixed-up axes would show. Across, 100 mm × 600 /
    // 25.4 = 2362.2 gives 2362; down, 148 mm × 300 / 25.4 = 1748.03 gives 1748, and 0.5 mm is 5.9,
    // so 6.
    const std::optional<TLabelGrid> grid = GetLabelGrid(document->Paper, document->Sheet, 600, 300);
    ASSERT_TRUE(grid);
    // 100 mm, 148 mm, 5 mm and 0.5 mm, halves away from zero.
    EXPECT_EQ(*grid, (TLabelGrid{2362, 1748, 2, 2, 118, 6, 0, 0}));
    // A single postcard is not divided into faces, so it has no grid at all rather than a grid of
    // 1 × 1.
    EXPECT_FALSE(GetLabelGrid(Layout(0)->Paper, {}, 600, 600));
}

TEST_F(LayoutPrintTest, StartFaceWalksTheSheetRowByRow)
{
    const TLabelGrid grid{10, 20, 2, 5, 0, 0, 0, 0};
    // Start faces count from 1, columns and rows from 0. Face 4 on two columns is index 3, so
    // column 3 % 2 = 1 and row 3 / 2 = 1.
    TPieceWalk walk(grid, 4);
    std::vector<std::pair<int, int>> faces;
    bool full = false;
    // Advance returns true once the face just used was the last on the sheet, so the face is noted
    // before the call. Ten faces less the three skipped leave seven.
    while (!full) {
        faces.emplace_back(walk.Column(), walk.Row());
        full = walk.Advance();
    }
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {0, 2}, {1, 2}, {0, 3},
                                                       {1, 3}, {0, 4}, {1, 4}};
    EXPECT_EQ(faces, expected);
    // A start face beyond the sheet is held to the last one: column 1 + 2 × row 4 = 9, the index
    // of face 10.
    EXPECT_EQ(TPieceWalk(grid, 99).Column() + 2 * TPieceWalk(grid, 99).Row(), 9); // the last face
}

TEST_F(LayoutPrintTest, PagesPerRecordPrintsAndStartFace)
{
    struct Case
    {
        const char* what;
        int paper;
        int records;
        int prints;
        int start;
        int copies;
        int pages;
    };
    // Pages are the skipped faces plus records × prints, divided by the faces per sheet, rounded
    // up, times the copies. Start face 4 with two prints uses 3 + 2 = 5 places on sheets of 4, so
    // two pages; a postcard has one face per page.
    const Case cases[] = {
        {"postcard, 3 records × 2", 0, 3, 2, 1, 1, 6},
        {"sheet exactly full: no empty page after it", 4, 2, 2, 1, 1, 1},
        {"overflow onto the next sheet", 4, 3, 3, 1, 1, 3},
        {"start face 4", 4, 1, 2, 4, 1, 2},
        {"copies from a printer that cannot make them", 4, 3, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        // A new printer per case, so its pages and job titles count this case only.
        TScopedPrinter printer(300);
        printer.Printer()->SetCopies(c.copies);
        auto document = Layout(c.paper);
        TLayoutPrintClient client(*document);
        TPrintSettings settings;
        for (int i = 0; i < c.records; ++i)
            settings.RecNos.push_back(i + 1);
        settings.Prints = c.prints;
        settings.Start = c.start;
        const TPrintResult result =
            RunPrintJob(client, *printer.Printer(), settings, QStringLiteral("宛名印刷"));
        EXPECT_TRUE(result.Ok) << c.what;
        EXPECT_EQ(result.Pages, c.pages) << c.what;
        EXPECT_EQ(int(printer.Printer()->Pages().size()), c.pages) << c.what;
        EXPECT_EQ(result.Pieces, c.records * c.prints * c.copies) << c.what;
        // One title means one job: repeated copies are further pages of the same job, not jobs of
        // their own.
        EXPECT_EQ(printer.Printer()->JobTitles(), QStringList{QStringLiteral("宛名印刷")}) << c.what;
    }
}

TEST_F(LayoutPrintTest, RecordsMergeInTurnAndMissingOnesUseNoFace)
{
    TScopedPrinter printer(300);
    auto document = Layout(4);
    TWatchingClient client(*document);
    TPrintSettings settings;
    // No row has the number 99. It stands in the middle so that a face wrongly reserved for it
    // would push the later records along.
    settings.RecNos = {1, 99, 2, 3};
    settings.Prints = 2;
    const TPrintResult result = RunPrintJob(client, *printer.Printer(), settings, {});
    EXPECT_TRUE(result.Ok);
    // The missing record is never merged, so no face goes blank: 6 faces, two sheets.
    EXPECT_EQ(client.Merged,
              (QStringList{QStringLiteral("青七"), QStringLiteral("石八"), QStringLiteral("上七")}));
    EXPECT_EQ(result.Pieces, 6);
    ASSERT_EQ(printer.Printer()->Pages().size(), 2u);
    // The second sheet holds the third record's two faces, the top row only.
    const QRectF topRow(0, 0, 2 * 1181 + 60, 1748);
    // The top row is 148 mm high, 1748 pixels at 300 dpi, and two pieces of 1181 pixels wide plus
    // 60 for the 5 mm left margin. Text outside it would mean a third or fourth face was used.
    int inTop = 0, below = 0;
    for (const TDisplayItem& item : printer.Printer()->Pages()[1]->Items())
        if (item.kind == TDisplayItem::Text)
            ++(topRow.contains(item.DevicePosition()) ? inTop : below);
    EXPECT_GT(inTop, 0);
    EXPECT_EQ(below, 0);
    // Afterwards the list's selected record is shown again.
    EXPECT_EQ(document->Simple().Name->Name().left(1), QStringLiteral("青"));

    // When not one of the chosen records can be found, the job reports a failure with a message
    // instead of succeeding with no pages.
    settings.RecNos = {98, 99};
    const TPrintResult none = RunPrintJob(client, *printer.Printer(), settings, {});
    EXPECT_FALSE(none.Ok);
    EXPECT_FALSE(none.Error.isEmpty());
}

// The first record's sender shows no contact, the next one's does: its contact line prints on its page and
// shows in the preview, though the frame was not in the stacking when the job began.
TEST_F(LayoutPrintTest, AContactTheFirstSenderLacksPrintsForTheNext)
{
    // Row 1 is sender 8, the one record 2 uses; record 1 keeps sender 7 without a contact.
    m_senders.Rows[1].Fields.insert(QStringLiteral("Head1"), QStringLiteral("メール"));
    m_senders.Rows[1].Fields.insert(QStringLiteral("Addition1"), QStringLiteral("desk@example.jp"));
    m_senders.Rows[1].Fields.insert(QStringLiteral("AdditionPrint1"), true);
    // The text of all items is joined first, so the result does not depend on how a line is split
    // into items. The added address is the only data here with an @ in it.
    const auto mailOn = [](const TDisplayList& page) {
        QString all;
        for (const TDisplayItem& item : page.Items())
            if (item.kind == TDisplayItem::Text)
                all += item.text;
        return all.contains(u'@');
    };
    TScopedPrinter printer(300);
    auto document = Layout(0);
    TLayoutPrintClient client(*document);
    TPrintSettings settings;
    settings.RecNos = {1, 2};
    ASSERT_TRUE(RunPrintJob(client, *printer.Printer(), settings, {}).Ok);
    ASSERT_EQ(printer.Printer()->Pages().size(), 2u);
    EXPECT_FALSE(mailOn(*printer.Printer()->Pages()[0]));
    EXPECT_TRUE(mailOn(*printer.Printer()->Pages()[1]));

    // Taken before the preview starts. The contact frame joins only at the second page, and
    // closing has to give it back its zoom like the frames that were there from the beginning.
    const double zoom = document->Simple().Contacts[0]->Zoom();
    TPrintPreview preview(client);
    preview.Start(settings, document->DesignSize, SheetSize96(*document));
    EXPECT_FALSE(mailOn(preview.Page()));
    // Preview pages count from 0, so this is record 2, whose sender has the contact.
    preview.DrawPage(1);
    EXPECT_TRUE(mailOn(preview.Page()));
    preview.Close();
    EXPECT_EQ(document->Simple().Contacts[0]->Zoom(), zoom);
}

TEST_F(LayoutPrintTest, SenderOnlyLayoutPrintsAsShown)
{
    TScopedPrinter printer(300);
    auto document = Layout(0, 2);
    TLayoutPrintClient client(*document);
    EXPECT_FALSE(client.MergesRecords());
    TPrintSettings settings;
    // No record numbers are given: a layout that merges nothing takes its page count from the
    // prints alone.
    settings.Prints = 3;
    const TPrintResult result = RunPrintJob(client, *printer.Printer(), settings, {});
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Pages, 3);
    // The recipient's name is still empty, so no list record was merged along the way.
    EXPECT_TRUE(document->Simple().Name->Name().isEmpty());
}

// A family sender printed as shown: the preview shows the face in the places the print gives it, and the
// designed places come back when it closes.
TEST_F(LayoutPrintTest, PreviewOfALayoutPrintedAsShownTakesThePrintsPlaces)
{
    TScopedPrinter printer(300);
    // Replaced before the layout is built, so the layout takes its data from the family row.
    m_senders.Rows = {FamilySenderRow()};
    auto document = Layout(0, 2);
    TLayoutPrintClient client(*document);
    ASSERT_FALSE(client.MergesRecords());
    // The stacking is walked again at each call, so the lists also differ if a frame was added,
    // removed or reordered.
    const auto rects = [&document] {
        std::vector<TRect> all;
        for (TDrawRect* frame : document->Stacking)
            all.push_back(frame->GetDesignRect());
        return all;
    };
    const std::vector<TRect> designed = rects();
    // Arranges as for printing without a printer job, to learn the places to expect.
    // EndArrangement must follow, or the preview would start from arranged places instead of the
    // designed ones.
    client.ArrangeShown();
    const std::vector<TRect> printed = rects();
    client.EndArrangement();
    // Were both lists equal, the preview checks below would pass even if the preview arranged
    // nothing.
    ASSERT_NE(printed, designed) << "the joint names share the sender's band in print";
    ASSERT_EQ(rects(), designed);

    TPrintPreview preview(client);
    preview.Start({}, document->DesignSize, SheetSize96(*document));
    EXPECT_EQ(rects(), printed);
    preview.Close();
    EXPECT_EQ(rects(), designed);
}

TEST_F(LayoutPrintTest, OffsetAndFlapMoveEveryFrameOnPaper)
{
    TPrintSettings settings;
    const std::vector<TRect> plain = PrintedRects(0, settings);
    // Flap and offset count in 0.1 mm, which is one pixel at 254 dpi. The flap only moves frames
    // down and adds to the vertical offset: 150 + 30 = 180. One pixel is allowed for rounding.
    settings.Flap = 150;
    const std::vector<TRect> flap = PrintedRects(0, settings);
    settings.Offset = {-20, 30};
    const std::vector<TRect> moved = PrintedRects(0, settings);
    ASSERT_EQ(plain.size(), moved.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(flap[i].top - plain[i].top, 150, 1) << i;
        EXPECT_NEAR(moved[i].left - plain[i].left, -20, 1) << i;
        EXPECT_NEAR(moved[i].top - plain[i].top, 180, 1) << i;
    }
}

TEST_F(LayoutPrintTest, ReverseIsUndoneAfterAFailureAndTurnsTheBarcode)
{
    auto document = Layout(0);
    // The barcode has to be on the layout, or the checks on its turn would say nothing.
    ASSERT_TRUE(ShowPaperBarcode(*document, 3));
    std::vector<TRect> before;
    for (TDrawRect* frame : document->Stacking)
        before.push_back(frame->GetDesignRect());
    {
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TFailingPrinter>());
        TPrinterList::Instance().SetPrinters(std::move(printers));
    }
    TWatchingClient client(*document);
    TPrintSettings settings;
    settings.RecNos = {1, 2};
    settings.Reverse = true;
    const TPrintResult result = RunPrintJob(client, *TPrinterList::Instance().Current(), settings, {});
    // The printer list is shared by the whole process, so the failing printer is taken out before
    // the checks, and only after the job has stopped using it.
    TPrinterList::Instance().SetPrinters({});
    EXPECT_FALSE(result.Ok);
    // Record 1 was printed on the first page. Record 2 was merged too, as the two entries in
    // Turned show, but its page could not be begun, so it does not count.
    EXPECT_EQ(result.Pieces, 1);
    // Told of the turn while merging, so the record's barcode reads right side up on paper.
    EXPECT_EQ(client.Turned, (std::vector<bool>{true, true}));
    EXPECT_FALSE(document->Simple().Barcode->PageTurned());
    std::vector<TRect> after;
    for (TDrawRect* frame : document->Stacking)
        after.push_back(frame->GetDesignRect());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(document->Simple().Name->UpsideDown());
}

TEST_F(LayoutPrintTest, PreviewPagesOutlinesAndSenders)
{
    TScopedPrinter printer(300);
    auto document = Layout(4);
    // A sheet of 2 × 5 faces.
    document->Sheet.Rows = 5;
    TWatchingClient client(*document);
    TPrintPreview preview(client);
    TPrintSettings settings;
    settings.RecNos = {1, 2, 3};
    settings.Prints = 3;
    // Three faces are skipped, so the first sheet holds three faces of record 1, three of record 2
    // and one of record 3. The other two faces of record 3 go to the second sheet.
    settings.Start = 4;
    preview.Start(settings, document->DesignSize, SheetSize96(*document));
    // (3 × 3 + 3) faces on sheets of 10.
    EXPECT_EQ(preview.PageCount(), 2);
    // A4 at 96 dots per inch: 210 mm is 793.7 and 297 mm is 1122.5, both rounded up.
    EXPECT_EQ(preview.PageSize(), QSize(794, 1123));
    EXPECT_TRUE(preview.CanGoNext());
    EXPECT_FALSE(preview.CanGoPrior());
    // Every face has its grey outline: 3 empty before, 7 drawn.
    EXPECT_EQ(GreyOutlines(preview.Page()), 10);
    // Each record with its own sender.
    EXPECT_EQ(client.Merged,
              (QStringList{QStringLiteral("青七"), QStringLiteral("石八"), QStringLiteral("上七")}));
    // Emptied so that the next check sees only what drawing the second page merges: record 3
    // alone, once for its two faces.
    client.Merged.clear();

    preview.DrawPage(1);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_FALSE(preview.CanGoNext());
    // Here two faces are drawn and eight stay empty after them, and the empty ones are outlined as
    // well.
    EXPECT_EQ(GreyOutlines(preview.Page()), 10);
    EXPECT_EQ(client.Merged, QStringList{QStringLiteral("上七")});
    preview.Close();
    EXPECT_FALSE(preview.Active());
    EXPECT_EQ(document->Simple().SenderName->Name().mid(3, 1), QStringLiteral("七"));

    auto postcard = Layout(0);
    TLayoutPrintClient postcardClient(*postcard);
    TPrintPreview single(postcardClient);
    // Prints is still 3, yet the postcard preview has one page per record, not nine. With a single
    // face per page there are no outlines to draw.
    settings.Start = 1;
    single.Start(settings, postcard->DesignSize, SheetSize96(*postcard));
    EXPECT_EQ(single.PageCount(), 3);
    EXPECT_EQ(GreyOutlines(single.Page()), 0);
}

TEST_F(LayoutPrintTest, ReversePrintsEveryFrameHalfTurned)
{
    TPrintSettings settings;
    const std::vector<TRect> upright = PrintedRects(6, settings);
    settings.Reverse = true;
    const std::vector<TRect> turned = PrintedRects(6, settings);
    // Design sizes are in 1/96 inch; × 254 / 96 turns them into the printer's pixels, so 378 units
    // become 1000.
    const QSize size = Layout(6)->DesignSize * 254 / 96;
    ASSERT_EQ(upright.size(), turned.size());
    for (size_t i = 0; i < upright.size(); ++i) {
        // After a half turn the old right edge is the new left one, measured from the opposite
        // side of the paper. Several rounded values meet here, hence two pixels of tolerance.
        EXPECT_NEAR(turned[i].left, size.width() - upright[i].right, 2) << i;
        EXPECT_NEAR(turned[i].top, size.height() - upright[i].bottom, 2) << i;
    }
}

TEST_F(LayoutPrintTest, ResolutionChangeRebuildsTheFrames)
{
    auto document = Layout(0);
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("A"), 300, 300));
    printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("B"), 600, 600));
    TPrinterList::Instance().SetPrinters(std::move(printers));
    TNameRect* name = document->Simple().Name;
    // Builds the name's image for the current printer, A at 300 dpi, so there is something to keep
    // or rebuild.
    name->UpdateImage(true);
    EXPECT_EQ(name->Metafile().DpiX(), 300);
    // The address is kept to tell reuse from rebuilding: an equal resolution alone could also come
    // from a new image.
    const TDisplayList* kept = &name->Metafile();
    TakePrinterChange(*document, {300, 300});
    EXPECT_EQ(&name->Metafile(), kept); // the same resolution: nothing rebuilt
    TPrinterList::Instance().SetCurrentIndex(1);
    // The second argument is the resolution before the change; the new one comes from the printer
    // now current, B at 600 dpi.
    TakePrinterChange(*document, {300, 300});
    EXPECT_EQ(name->Metafile().DpiX(), 600);
    TPrinterList::Instance().SetPrinters({});
}

TEST_F(LayoutPrintTest, PrintCommandAroundTheWizard)
{
    auto document = Layout(4);
    // Asked before the scoped printer below exists; after it the same layout is accepted.
    EXPECT_EQ(LayoutPrintRefusal(*document), NoPrinterMessage);
    TScopedPrinter printer(300);
    EXPECT_EQ(LayoutPrintRefusal(*document), QString());
    const std::vector<TMemoryRow> rows = m_list.Rows;
    m_list.Rows.clear();
    EXPECT_EQ(LayoutPrintRefusal(*document), NothingToPrintMessage);
    m_list.Rows = rows;
    // Only the list of placed frames is emptied and put back. The frames themselves stay in the
    // document, so the pointers remain valid.
    const std::vector<TDrawRect*> placed = document->Stacking;
    document->Stacking.clear();
    EXPECT_EQ(LayoutPrintRefusal(*document), NothingToPrintMessage);
    document->Stacking = placed;

    FakeListRows list = FakeListRows::ofCount(2);
    TLayoutPrintDialog wizard(nullptr, &list, {});
    SetUpPrintWizard(wizard, *document);
    EXPECT_TRUE(wizard.SelectRecords);
    EXPECT_TRUE(wizard.MultiFace);
    // The frames' union widened over the 2 × 2 sheet of 100 × 148 mm pieces.
    const TRect bounds = PrintContentBounds(*document);
    // Starts from the first frame rather than an empty rectangle, which would pull the union
    // towards the paper's corner.
    TRect frames = document->Stacking.front()->GetDesignRect();
    for (TDrawRect* frame : document->Stacking) {
        const TRect r = frame->GetDesignRect();
        frames = {std::min(frames.left, r.left), std::min(frames.top, r.top), std::max(frames.right, r.right),
                  std::max(frames.bottom, r.bottom)};
    }
    // In 1/96 inch the sheet's margins are 19 at the left (5 mm) and 2 at the top (0.5 mm). The
    // right and bottom edges also move by one piece, 378 and 559, because the last face is in the
    // second column and row.
    EXPECT_EQ(bounds.left - frames.left, 19);
    EXPECT_EQ(bounds.right - frames.right, 378 + 19);
    EXPECT_EQ(bounds.bottom - frames.bottom, 559 + 2);
    EXPECT_EQ(wizard.ContentBounds, bounds);
    // Stands for the user's choice in the wizard. The remaining settings are expected at their
    // untouched values: first face, one print, no offset, no flap.
    wizard.RecNos = {5, 6};
    const TPrintSettings settings = TakePrintWizard(wizard, *document);
    EXPECT_EQ(settings.RecNos, (TDataList{5, 6}));
    EXPECT_EQ(settings.Start, 1);
    EXPECT_EQ(settings.Prints, 1);
    EXPECT_EQ(settings.Offset, QPoint());
    EXPECT_EQ(settings.Flap, 0);
}

} // namespace

// A family sender with four contacts in a band drawn too tight for them on the postcard: shared at one text
// height its lines would print below their readable size, so the band grows into the free room beside it on
// the face, away from the other frames and the paper's edge, and the print wizard has nothing to say.
TEST_F(LayoutPrintTest, AFamilySenderTakesFreeRoomBesideItsBand)
{
    TScopedPrinter printer(600);
    // The family row keeps number 7, the sender of record 1, so merging that record brings it in.
    m_senders.Rows[0] = FamilySenderRow(7);
    auto document = Layout(1);
    const TSimpleSet& s = document->Simple();
    const std::vector<TMetaRect*> band{s.SenderName, s.SenderAddress, s.Contacts[0], s.Contacts[1]};
    // The start values are beyond any coordinate, so the first frame sets both ends.
    const auto extent = [&] {
        qint32 top = INT_MAX, bottom = INT_MIN;
        for (const TMetaRect* frame : band) {
            top = std::min(top, frame->GetDesignRect().top);
            bottom = std::max(bottom, frame->GetDesignRect().bottom);
        }
        return std::pair{top, bottom};
    };
    // The band drawn into 60 % of its height, at its foot: the room above it is free.
    const qint32 fullBottom = extent().second;
    // Scales the distance from the foot: a point 100 units above it ends 60 above, and the foot
    // itself stays where it is.
    const auto squeezed = [&](qint32 y) { return fullBottom - (fullBottom - y) * 6 / 10; };
    std::vector<TRect> designed;
    for (TMetaRect* frame : band) {
        const TRect r = frame->GetDesignRect();
        frame->SetDesignRect({r.left, squeezed(r.top), r.right, squeezed(r.bottom)});
        // Read back from the frame, so the comparison at the end uses what the frame really held
        // before the merge.
        designed.push_back(frame->GetDesignRect());
    }
    const auto [designedTop, designedBottom] = extent();

    TLayoutPrintClient client(*document);
    // Merging alone rearranges the band, without a print job; the grown places last until
    // RestoreMerge.
    ASSERT_TRUE(client.MergeRecord(1));
    const auto [top, bottom] = extent();
    EXPECT_GT(bottom - top, designedBottom - designedTop);
    EXPECT_GE(top, 19); // 5 mm from the paper's edge
    for (TMetaRect* frame : band) {
        EXPECT_GE(SmallestEmMm(*frame), 1.5 - 0.005) << typeid(*frame).name();
        for (const TDrawRect* other : document->Stacking) {
            if (!other->Visible() || std::find(band.begin(), band.end(), other) != band.end())
                continue;
            const TRect a = frame->GetDesignRect(), b = other->GetDesignRect();
            // Strict comparisons: frames that merely touch at an edge do not count as overlapping.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom);
        }
    }
    EXPECT_FALSE(PrintsBelowFloor(*document, {1}));
    client.RestoreMerge();
    for (size_t i = 0; i < band.size(); ++i)
        EXPECT_EQ(band[i]->GetDesignRect(), designed[i]);
}
