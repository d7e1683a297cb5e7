// The paper view under the mouse and keys: fit zoom in the box, grid arrow keys, Shift drags and resizes,
// Ctrl-click, the rubber band, drops off the paper, double click, Delete, the wheel and what gets painted:
// the sender's texts at the sizes they print at.
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PaperView.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/FigureRect.h"
#include "platform/DisplayList.h"
#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"
#include "support/MemoryRows.h"
#include "support/PanelMouse.h"
#include "support/PdfWords.h"
#include "support/PrintContextFixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

namespace {

// Each test builds its own document, places figures on it and then sends mouse and key events
// straight to the panel of a view over it. At Zoom100 a panel pixel equals a design unit, so the
// coordinates in the tests serve as both.
class PaperViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.DesignSize = {378, 559};
        m_doc.DocumentOpen = true;
    }
    // The document takes ownership of the figure through the unique_ptr, and the returned pointer
    // is only borrowed. The static_cast holds because the object handed in is itself a
    // TFigureRect.
    TFigureRect* Figure(TRect design)
    {
        auto* frame = static_cast<TFigureRect*>(m_doc.AddFreeFrame(FreeFigure, std::make_unique<TFigureRect>()));
        frame->SetDesignRect(design);
        m_doc.InsertIntoStacking(frame, false);
        return frame;
    }
    // A view of 804 x 604 pixels at a zoom entry.
    TPaperView& View(int zoomIndex = Zoom100)
    {
        // Every call replaces the view, so a panel pointer or view reference from an earlier call
        // is dead afterwards. The new view is built before the old one is destroyed.
        m_view = std::make_unique<TPaperView>(m_doc);
        m_view->resize(804, 604);
        m_view->show();
        m_view->SetZoomIndex(zoomIndex);
        // Lays the paper out directly, so the test can go on with the panel's size and the frames'
        // zoom in place.
        m_view->sbxPreviewResize();
        return *m_view;
    }
    QWidget* Panel() const { return m_view->Panel(); }
    // The buttons are those held once the event has happened, so a release passes Qt::NoButton.
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        PanelMouse{Panel()}.Send(type, p, buttons, mods);
    }
    void Hover(QPoint p) { PanelMouse{Panel()}.Hover(p); }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) { PanelMouse{Panel()}.Drag(from, to, mods); }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) { PanelMouse{Panel()}.Click(p, mods); }

    TLayoutDocument m_doc;
    // Declared after m_doc, so it is destroyed first and the view never outlives the document it
    // was built on.
    std::unique_ptr<TPaperView> m_view;
};

TEST_F(PaperViewTest, FitZoomInTheBoxAndFixedZoomScrolls)
{
    Figure({10, 10, 50, 50});
    m_view = std::make_unique<TPaperView>(m_doc);
    // The spy is attached before the first resize and layout, otherwise the signal they send would
    // be missed.
    QSignalSpy zoomed(m_view.get(), &TPaperView::zoomChanged);
    m_view->resize(804, 604);
    m_view->show();
    m_view->sbxPreviewResize();
    EXPECT_DOUBLE_EQ(m_view->Zoom(), 560.0 / 559);
    ASSERT_FALSE(zoomed.isEmpty());
    EXPECT_EQ(zoomed.last().at(1).toString(), QStringLiteral("  表示： 100%"));
    // The height decides the fit: 559 * 560 / 559 = 560, and the width 378 * 560 / 559 = 378.7
    // rounds to 379.
    EXPECT_EQ(m_view->Panel()->size(), QSize(379, 560));
    EXPECT_DOUBLE_EQ(m_doc.Stacking[0]->Zoom(), 560.0 / 559);

    m_view->SetZoomIndex(1);
    EXPECT_EQ(m_view->Zoom(), 2.0);
    // The spacer is the zoomed paper plus 40 pixels each way: 378 * 2 + 40 = 796 and 559 * 2 + 40
    // = 1158. That is taller than the view, which is why a vertical bar is expected below.
    EXPECT_EQ(m_view->Spacer()->size(), QSize(796, 1158));
    EXPECT_EQ(Sides(m_doc.Stacking[0]->GetScreenRect()), std::tuple(20, 20, 100, 100));
    QScrollBar* bar = m_view->verticalScrollBar();
    QCoreApplication::processEvents(); // the bars show through a queued call
    ASSERT_TRUE(bar->isVisible());
    // A sent wheel event does not travel up from the panel: it goes to the viewport.
    QWheelEvent wheel(QPointF(100, 100), m_view->viewport()->mapToGlobal(QPointF(100, 100)), {},
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    // One wheel notch (120) scrolls 20 pixels for each line of the system setting, so 60 pixels at
    // three lines.
    EXPECT_EQ(bar->value(), QApplication::wheelScrollLines() * 20);
    // Choosing another zoom scrolls back to the origin.
    m_view->SetZoomIndex(2);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PaperViewTest, ArrowKeysSnapToTheGrid)
{
    struct Case
    {
        int left;
        Qt::Key key;
        int expected;
    };
    // The grid lines tested lie at 0, 25 and 50. From 31 the left key stops at 25 and the right
    // key at 50, but from 26 the left key goes on to 0: a frame one unit past a line does not
    // spend a key press on reaching it.
    for (const Case& c : {Case{31, Qt::Key_Left, 25}, Case{31, Qt::Key_Right, 50}, Case{26, Qt::Key_Left, 0}}) {
        // The cases share one document. Without this, an earlier case's figure would still lie
        // under the click or stay selected, and Stacking.at(0) after the loop would not be the
        // last case's figure.
        m_doc.Stacking.clear();
        m_doc.Selection.clear();
        TFigureRect* frame = Figure({c.left, 100, c.left + 40, 140});
        TPaperView& view = View();
        view.SetGridSize(2);
        view.SetGridSnap(true);
        // Attached before the click, so the count of one also shows that selecting a frame does
        // not report a modification.
        QSignalSpy modified(&view, &TPaperView::documentModified);
        Click({c.left + 5, 110});
        QTest::keyClick(Panel(), c.key);
        EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(c.expected, 100, c.expected + 40, 140)) << c.left;
        EXPECT_EQ(modified.count(), 1);
    }
    // Without snapping Shift steps by 10, Ctrl works on the far edge.
    const TDrawRect* frame = m_doc.Stacking.at(0);
    m_view->SetGridSnap(false);
    QTest::keyClick(Panel(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Panel(), Qt::Key_Right, Qt::ControlModifier);
    // The last case left the frame at 0, 100, 40, 140. Shift+Down moves it whole to 110..150, then
    // Ctrl+Right moves just the right edge, from 40 to 41.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(0, 110, 41, 150));
}

TEST_F(PaperViewTest, ShiftDragKeepsOneAxis)
{
    TFigureRect* frame = Figure({100, 100, 160, 140});
    View();
    // The pointer travels 40 across and 7 down. Shift keeps the larger movement, so the frame
    // moves to 140 and its top stays at 100.
    Drag({120, 120}, {160, 127}, Qt::ShiftModifier);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(140, 100, 200, 140));

    // Shift pressed during the drag constrains the outline at once.
    Mouse(QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {160, 150}, Qt::LeftButton);
    EXPECT_EQ(Sides(m_view->Panel()->DragRects().at(0)), std::tuple(150, 130, 210, 170));
    // No mouse move follows the key press, so the outline has to be recomputed from the last
    // pointer position. The movement was 10 across and 30 down, so the 10 is dropped and the left
    // side returns to 140.
    QTest::keyPress(Panel(), Qt::Key_Shift);
    EXPECT_EQ(Sides(m_view->Panel()->DragRects().at(0)), std::tuple(140, 130, 200, 170));
    // Shift is passed with the release too, as it is still held down at the drop.
    Mouse(QEvent::MouseButtonRelease, {160, 150}, Qt::NoButton, Qt::ShiftModifier);
    QTest::keyRelease(Panel(), Qt::Key_Shift);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(140, 130, 200, 170));
    EXPECT_TRUE(m_view->Panel()->DragRects().empty());
    // One undo action per drop.
    EXPECT_EQ(m_doc.Undo.Count(), 2);
    EXPECT_TRUE(m_doc.Modified);
}

TEST_F(PaperViewTest, ShiftResizeKeepsTheRatio)
{
    TFigureRect* frame = Figure({100, 100, 200, 150});
    View();
    // Selects the frame without moving it, before its edges are dragged.
    Click({150, 120});
    // The corner keeps the ratio 2:1.
    Hover({198, 148});
    // The corner is taken 2 units inside the frame and moved 40 to the right, so the width becomes
    // 140. The height follows as 140 / 2 = 70, whatever the 2 units of downward movement.
    Drag({198, 148}, {238, 150}, Qt::ShiftModifier);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 100, 240, 170));
    // The right side grows the height equally up and down.
    frame->SetDesignRect({100, 100, 200, 150});
    Hover({198, 125});
    // The width grows from 100 to 120, so the ratio asks for a height of 60. The extra 10 is
    // split, 5 above (100 to 95) and 5 below (150 to 155).
    Drag({198, 125}, {218, 125}, Qt::ShiftModifier);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 95, 220, 155));
    // A drop never makes a frame narrower than 10 zoomed units.
    frame->SetDesignRect({100, 100, 200, 150});
    Hover({198, 125});
    // Moving by -95 would leave a width of 5, so the right side stops at 110. Without Shift the
    // height stays 50.
    Drag({198, 125}, {103, 125});
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 100, 110, 150));
}

TEST_F(PaperViewTest, CtrlClickAndRubberBand)
{
    TFigureRect* a = Figure({10, 10, 50, 50});
    TFigureRect* b = Figure({100, 10, 140, 50});
    TFigureRect* c = Figure({200, 10, 240, 50});
    View();
    QSignalSpy changed(m_view.get(), &TPaperView::selectionChanged);
    Click({20, 20});
    Click({110, 20}, Qt::ControlModifier);
    Click({210, 20}, Qt::ControlModifier);
    // The selection keeps the order of the clicks, and the comparison is by pointer.
    ASSERT_EQ(m_doc.Selection, (std::vector<TDrawRect*>{a, b, c}));
    Click({210, 20}, Qt::ControlModifier);
    EXPECT_EQ(m_doc.Selection, (std::vector<TDrawRect*>{a, b}));
    // The focus is an index into Selection. With c gone from the end, it falls back to b, now the
    // last entry.
    EXPECT_EQ(m_doc.FocusIndex, 1);
    EXPECT_EQ(changed.count(), 4);

    // A press on empty paper clears the selection and starts a band.
    Drag({300, 300}, {120, 45});
    // The band is drawn up and to the left and covers 120..300 across and 45..300 down. It only
    // overlaps b and c in part, which is enough to select them, while a ends at 50 and stays out.
    EXPECT_EQ(m_doc.Selection, (std::vector<TDrawRect*>{b, c}));
    EXPECT_EQ(m_doc.FocusIndex, 1);
    EXPECT_TRUE(m_view->Panel()->DragRects().empty());
    // Changing the selection leaves nothing to undo.
    EXPECT_EQ(m_doc.Undo.Count(), 0);
}

TEST_F(PaperViewTest, DropsOffTheRightEdge)
{
    TFigureRect* frame = Figure({300, 100, 360, 140});
    View();
    Drag({320, 120}, {420, 120});
    // Moved by 100 the frame would stand at 400..460, wholly past the paper's width of 378. It is
    // brought back so that its right side meets the edge: 378 - 60 = 318.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(318, 100, 378, 140));
    Drag({330, 120}, {360, 120});
    // This drop starts from 318 and ends at 348..408. Part of the frame is still on the paper, so
    // it may stick out and is left where it was dropped.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(348, 100, 408, 140));
}

TEST_F(PaperViewTest, DoubleClickDeleteAndThePreview)
{
    TFigureRect* frame = Figure({100, 100, 160, 140});
    View();
    QSignalSpy doubled(m_view.get(), &TPaperView::frameDoubleClicked);
    QSignalSpy deleting(m_view.get(), &TPaperView::deleteRequested);
    QSignalSpy popup(m_view.get(), &TPaperView::contextMenuRequested);
    Click({120, 120});
    // Qt delivers a double click as press, release, double click, release, so this event stands in
    // for the second press and needs its own release.
    Mouse(QEvent::MouseButtonDblClick, {120, 120}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {120, 120}, Qt::NoButton);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).value<TDrawRect*>(), frame);
    QTest::keyClick(Panel(), Qt::Key_Delete);
    // The key only asks for the deletion. The frame stays in the document, and the drags below
    // still use it.
    EXPECT_EQ(deleting.count(), 1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, {120, 120}, Panel()->mapToGlobal(QPoint(120, 120)));
    QApplication::sendEvent(Panel(), &menu);
    EXPECT_EQ(popup.count(), 1);

    // The print preview shows its page at the zoom and takes no input.
    auto page = std::make_shared<TDisplayList>(QSize(400, 600));
    {
        // The inner block ends the painter before the page is handed to the view.
        QPainter painter(page.get());
        painter.fillRect(QRect(0, 0, 200, 600), Qt::red);
    }
    m_view->SetPreviewPage(page, {400, 600});
    EXPECT_TRUE(m_view->PreviewMode());
    EXPECT_EQ(m_view->Panel()->size(), QSize(400, 600));
    const QImage shot = Panel()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 300), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(250, 300), QColor(Qt::white));
    // The same drag, key and menu event that work on the layout must leave the frame's place and
    // the popup count as they were.
    Drag({120, 120}, {200, 200});
    QTest::keyClick(Panel(), Qt::Key_Right);
    QApplication::sendEvent(Panel(), &menu);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 100, 160, 140));
    EXPECT_EQ(popup.count(), 1);
    // A null page ends the preview, and the drag that follows shows that input reaches the frames
    // again.
    m_view->SetPreviewPage(nullptr, {});
    Drag({120, 120}, {130, 120});
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(110, 100, 170, 140));
}

// Frames, the paper edge, the grid and the selection handles appear on the panel.
TEST_F(PaperViewTest, PaintsFramesGridAndHandles)
{
    TFigureRect* frame = Figure({100, 100, 160, 140});
    frame->SetFillVisible(true);
    // Red is in the low byte here, the reverse of Qt's 0xRRGGBB order.
    frame->SetFillColor(0x0000FF); // red
    frame->SetFigureKind(FigureRectangle);
    View();
    m_view->SetGridSize(2);
    m_view->SetGridVisible(true);
    Click({130, 120});
    const QImage shot = Panel()->grab().toImage();
    // 310 is not a multiple of the grid's 25, so no grid dot can be taken for the edge.
    EXPECT_EQ(shot.pixelColor(0, 310), QColor(Qt::black));             // paper edge
    EXPECT_EQ(shot.pixelColor(130, 120).red(), 255);                     // the figure's fill
    EXPECT_EQ(shot.pixelColor(75, 75), QColor(0xC0, 0xC0, 0xC0));        // a grid dot
    // The handle starts at 97 and is sampled at its middle, the frame's corner at (100, 100). That
    // is also a grid point, so black shows the handle lying over the dot.
    EXPECT_EQ(shot.pixelColor(97 + 3, 97 + 3), QColor(Qt::black));       // focused handle
    EXPECT_EQ(shot.pixelColor(130, 90), QColor(Qt::white));              // plain paper
}

TEST_F(PaperViewTest, PaintsTheBackgroundExceptOnASenderOnlyEnvelope)
{
    const QColor green(0, 160, 0);
    m_doc.Background = QImage(40, 60, QImage::Format_RGB888);
    m_doc.Background.fill(green);
    View();
    EXPECT_EQ(m_view->WorkingPicture().size(), Panel()->size());
    EXPECT_EQ(Panel()->grab().toImage().pixelColor(130, 90), green);

    struct Case
    {
        int kind, senderMode;
        bool shown;
    };
    // The background is hidden only when both conditions meet: an envelope with mode 2. The other
    // two cases change one of them each and get the picture back.
    for (const Case c : {Case{PaperEnvelope, 2, false}, Case{PaperEnvelope, 1, true}, Case{0, 2, true}}) {
        // No layout runs between these changes and the grab, so the paint itself has to read the
        // paper kind and sender mode each time.
        m_doc.Paper.Kind = c.kind;
        m_doc.SenderDisplayMode = quint8(c.senderMode);
        EXPECT_EQ(Panel()->grab().toImage().pixelColor(130, 90), c.shown ? green : QColor(Qt::white))
            << c.kind << ' ' << c.senderMode;
    }

    // A paper without a picture drops the old one at the next layout.
    m_doc.Background = QImage();
    m_view->sbxPreviewResize();
    EXPECT_TRUE(m_view->WorkingPicture().isNull());
}

// A firm's sender on a postcard: its company, title and name, and its contacts.
class PaperViewSenderTest : public PrintContextTest<DrawingTest>
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here to stop this one.
        ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp());
        m_list.Rows.push_back(MemoryRow(
            {{"RecNo", 1}, {"PrivCorp", true}, {"NameKanji", "石井 花子"}, {"JointPrint", true}, {"Pos", "1000013"}}));
        m_senders.Rows = {MemoryRow({{"RecNo", 7},
                                     {"Title", "会社"},
                                     {"Name", "宮前 隆之"},
                                     {"Corp", "株式会社ミヤマエ総合設備エンジニアリングサービス"},
                                     {"Post", "部長"},
                                     {"Pos", "1440052"},
                                     {"Tdfkn", "東京都"},
                                     {"Adrs1", "大田区蒲田五丁目"},
                                     {"Head1", "TEL"},
                                     {"Addition1", "0337381234"},
                                     {"AdditionPrint1", true},
                                     {"Head2", "FAX"},
                                     {"Addition2", "0337381235"},
                                     {"AdditionPrint2", true},
                                     {"SelectInfo", 2},
                                     {"NamePrint", true}})};
        // This is the RecNo of the row above. The recipient's row names no sender of its own.
        m_senders.Default = 7;
    }

    // The largest em in mm of each of the sender's texts in a rendering: company, title, name and the
    // contacts' headings.
    struct SenderEms
    {
        // -1 stands for a text that was not found in the rendering.
        double company = -1, title = -1, name = -1, contact = -1;
    };
    // Texts are told apart by their characters, not by their frames. This works because the four
    // sets share no character with each other, nor with the address and the recipient's name; a
    // text counts for a set as soon as it has one character of it.
    static SenderEms senderEms(const TDisplayList& list)
    {
        const QSet<uint> company = PrintedCharacters(QStringLiteral("ミヤマエ総合設備エンジニアリングサービス"));
        const QSet<uint> title = PrintedCharacters(QStringLiteral("部長"));
        const QSet<uint> name = PrintedCharacters(QStringLiteral("宮前隆之"));
        // Both half-width and full-width letters are listed, so the headings are found in either
        // form.
        const QSet<uint> contact = PrintedCharacters(QStringLiteral("TELFAXＴＥＬＦＡＸ"));
        SenderEms ems;
        for (const TDisplayItem& item : list.Items()) {
            if (item.kind != TDisplayItem::Text)
                continue;
            const QSet<uint> chars = PrintedCharacters(item.text);
            const double em = emOf(item, list);
            // The pairs hold pointers, so the maximum is written into ems itself and not into a
            // copy.
            for (auto [set, most] : {std::pair{&company, &ems.company}, std::pair{&title, &ems.title},
                                     std::pair{&name, &ems.name}, std::pair{&contact, &ems.contact}})
                if (chars.intersects(*set))
                    *most = std::max(*most, em);
        }
        return ems;
    }
};

TEST_F(PaperViewSenderTest, ShowsTheSenderAtItsPrintedSizes)
{
    TScopedPrinter printer(600);
    TLayoutDocument document(m_context);
    document.PaperIndex = 0;
    ASSERT_TRUE(document.LoadPaperFormat());
    document.FitPaperBarcode();
    document.SetIndividualLayout(false, true);
    document.NewLayout();
    document.RefreshData();

    TPrintSettings settings;
    settings.RecNos = {1};
    TLayoutPrintClient client(document);
    ASSERT_TRUE(RunPrintJob(client, *printer.Printer(), settings, {}).Ok);
    ASSERT_EQ(printer.Printer()->Pages().size(), 1u);
    const SenderEms printed = senderEms(*printer.Printer()->Pages().front());
    // Stops the test if the print lacks one of the texts, as the zoomed sizes would then have
    // nothing to be compared with.
    ASSERT_GT(printed.company, 0);
    ASSERT_GT(printed.title, 0);
    ASSERT_GT(printed.contact, 0);
    ASSERT_GT(printed.name, std::max({printed.company, printed.title, printed.contact}));

    std::vector<TRect> designed;
    for (const TDrawRect* frame : document.Stacking)
        designed.push_back(frame->GetDesignRect());
    // Cleared after printing, so that the check at the end sees only what the view does.
    document.Modified = false;
    TPaperView view(document);
    view.resize(804, 604);
    view.show();
    for (const int index : {Zoom100, 1, ZoomFit}) {
        view.SetZoomIndex(index);
        const double zoom = view.Zoom();
        TDisplayList shot(view.Panel()->size(), 96, 96);
        {
            QPainter painter(&shot);
            // Painting into a display list keeps each text as an item whose em can be measured,
            // which a grabbed image would not.
            view.Panel()->Paint(painter);
        }
        // On a screen of 96 dpi the view's millimetres are the print's times the zoom.
        const SenderEms shown = senderEms(shot);
        // The tolerance is 3% of the expected size: a 5 mm em at zoom 2 must show at 10 mm, give
        // or take 0.3 mm.
        const auto near = [&](double on, double off) { return std::abs(on - off * zoom) <= 0.03 * off * zoom; };
        EXPECT_PRED2(near, shown.company, printed.company) << zoom;
        EXPECT_PRED2(near, shown.title, printed.title) << zoom;
        EXPECT_PRED2(near, shown.name, printed.name) << zoom;
        EXPECT_PRED2(near, shown.contact, printed.contact) << zoom;
        EXPECT_GT(shown.name, std::max({shown.company, shown.title, shown.contact})) << zoom;
    }
    // The frames stay where they were designed and the layout unchanged.
    for (size_t i = 0; i < designed.size(); ++i)
        EXPECT_EQ(document.Stacking[i]->GetDesignRect(), designed[i]) << i;
    EXPECT_FALSE(document.Modified);
}

} // namespace
