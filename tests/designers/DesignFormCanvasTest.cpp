// The design window's paper under the mouse and keys (selection, the selected-frame box and popup actions,
// snapped and axis-locked drags, drops and keys kept on the paper, double clicks), its fit zoom, what it
// paints, and printing from the window through the dialog to the recording and the PDF printers.
#include "core/MainSettings.h"
#include "designers/DesignForm.h"
#include "designers/DesignPrint.h"
#include "designers/PaperView.h"
#include "designers/UndoList.h"
#include "layoutobjects/FigureRect.h"
#include "platform/IniFile.h"
#include "support/DesignerFolders.h"
#include "support/DrawingFixture.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/PanelMouse.h"
#include "support/WindowInput.h"
#include "support/XvfbShot.h"
#include "support/FrameRecords.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

// Drives the shown design window as a user would, with mouse and keys on the paper panel, and
// checks frames, actions, pixels and print jobs. Window() opens it through the new-design dialog
// and sets the zoom; Figure() then adds frames, and mouse positions are panel pixels, equal to
// design pixels at 100 %. Printers have to be installed before Window(), and handlers and answers
// before the action that opens a dialog or message. Each test ends with the window deleted and its
// changes dropped.
constexpr int ZoomIndex100 = 5;
// These are positions in the cbxRatio box: a higher position is a smaller zoom, and 0 fits the
// paper to the window.
constexpr int ZoomIndex50 = 7;

// Adds a window, temporary folders, recorded messages and action counters to the drawing fixture.
// The window is created by the test itself, since printers and files may have to be prepared
// first.
class DesignFormCanvasTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        // No start menu: the window starts with the new-design dialog.
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        // TMemIniFile keeps changes in memory until UpdateFile, so the setting must be written out
        // before a window reads it.
        ini.WriteString(QStringLiteral("LAYOUT"), QStringLiteral("Menu"), QStringLiteral("0"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    void TearDown() override
    {
        // Clearing the mark leaves the window no unsaved change to ask about when it goes. A test
        // that ended before creating the window has none to clear.
        if (m_window)
            m_window->Document().Modified = false;
        delete m_window.data();
    }
    // The window shown with a new postcard design (378 x 559) at a zoom entry; the printers are set before.
    TDesignForm& Window(int zoomIndex = ZoomIndex100)
    {
        {
            ModalDriver driver;
            // The handler is registered before show because the dialog comes while the test waits
            // below. The driver lives to the end of this block, by when the document is open.
            driver.on(QStringLiteral("NewDesignDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
            m_window = new TDesignForm();
            m_window->resize(900, 760);
            m_window->show();
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->Document().DocumentOpen; }));
        }
        // Set only once a design is open, so that the zoom applies to its paper.
        m_window->findChild<QComboBox*>(QStringLiteral("cbxRatio"))->setCurrentIndex(zoomIndex);
        return *m_window;
    }
    TDesignDocument& Doc() { return m_window->Document(); }
    // Adding to the document does not go through the window, so the frame box and the view are
    // refreshed by hand; otherwise the box would lack the frame and the mouse could miss it.
    TFigureRect* Figure(TRect design)
    {
        auto* frame = static_cast<TFigureRect*>(Doc().AddFreeFrame(FreeFigure, std::make_unique<TFigureRect>()));
        frame->SetDesignRect(design);
        m_window->UpdateRectList();
        m_window->PaperView()->sbxPreviewResize();
        return frame;
    }
    PanelMouse Mouse() const { return {m_window->PaperView()->Panel()}; }
    QAction* Action(const char* name) const { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }
    // The action under its name, enabled and with nothing behind it but a counter.
    QSignalSpy* Counted(const char* name)
    {
        QAction* a = Action(name);
        if (!a) {
            // An action the window does not have yet is created under its name as a child of the
            // window, where a lookup by name finds it.
            a = new QAction(m_window);
            a->setObjectName(QString::fromLatin1(name));
        }
        // Takes every receiver off the signal, the window's own handler included, so a trigger
        // opens no dialog and deletes nothing. The spy must be connected after this or it would be
        // cut off too.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        a->setEnabled(true);
        m_spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
        // The pointer stays valid when m_spies grows, because the vector moves the unique_ptr and
        // not the spy.
        return m_spies.back().get();
    }
    QComboBox* RectBox() const { return m_window->findChild<QComboBox*>(QStringLiteral("cbxViewRect")); }
    void SnapToGrid()
    {
        // The grid has a step of 25 pixels. Choosing it and snapping to it are separate actions,
        // and both are needed.
        Action("actGridNomal")->trigger();
        Action("actAdjustGrid")->setChecked(true);
    }

    TDesignerFolders m_folders;
    QPointer<TDesignForm> m_window;
    MessageRecorder m_messages;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

TEST_F(DesignFormCanvasTest, ClickCtrlClickBandAndTheSelectedFrameBox)
{
    Window();
    TFigureRect* a = Figure({10, 10, 50, 50});
    TFigureRect* b = Figure({100, 10, 140, 50});
    TFigureRect* c = Figure({200, 10, 240, 50});
    Counted("actFigureSet");
    QAction* figureSet = Action("actFigureSet");
    // The popup entries follow the selection only when updated; with nothing selected the figure
    // entry is hidden.
    m_window->UpdatePopupActions();
    EXPECT_FALSE(figureSet->isVisible());

    Mouse().Click({20, 20});
    EXPECT_EQ(RectBox()->currentText(), QStringLiteral("図形1"));
    EXPECT_TRUE(figureSet->isVisible());
    // Ctrl adds the frame to the selection and moves the focus to it, which is why the box changes
    // to the second figure.
    Mouse().Click({110, 20}, Qt::ControlModifier);
    EXPECT_EQ(RectBox()->currentText(), QStringLiteral("図形2"));
    // Ctrl on the focused frame drops it; the focus goes back to the one before.
    Mouse().Click({110, 20}, Qt::ControlModifier);
    EXPECT_EQ(Doc().Selection, (std::vector<TDrawRect*>{a}));
    EXPECT_EQ(RectBox()->currentText(), QStringLiteral("図形1"));

    // A press on empty paper empties the selection and draws a band; the topmost frame ends focused.
    Mouse().Drag({300, 300}, {120, 45});
    // The band covers 120 to 300 across and 45 to 300 down. It meets only a corner of b, which
    // reaches 140 and 50, so touching a frame is enough; a ends at 50 and stays out.
    EXPECT_EQ(Doc().Selection, (std::vector<TDrawRect*>{b, c}));
    EXPECT_EQ(RectBox()->currentText(), QStringLiteral("図形3"));
    EXPECT_EQ(Doc().Undo.Count(), 0);

    // The box: "なし" empties the selection, a frame becomes the only one selected.
    RectBox()->setCurrentIndex(0);
    emit RectBox()->activated(0);
    EXPECT_TRUE(Doc().Selection.empty());
    EXPECT_FALSE(figureSet->isVisible());
    RectBox()->setCurrentIndex(1);
    emit RectBox()->activated(1);
    EXPECT_EQ(Doc().Selection, (std::vector<TDrawRect*>{a}));
    EXPECT_TRUE(figureSet->isVisible());
}

TEST_F(DesignFormCanvasTest, DragsSnapToTheGridAndShiftKeepsOneAxis)
{
    Window();
    TFigureRect* frame = Figure({100, 100, 160, 140});
    SnapToGrid();
    // Saving gives the design its name and clears the changed mark, so the mark in the title below
    // comes from the drag.
    ASSERT_TRUE(m_window->SaveToFile(DesignFolder + QStringLiteral("a.gpd")));
    // The frame's corner lands on the nearest grid point: (113, 86) goes to (125, 75).
    Mouse().Drag({120, 120}, {133, 106});
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(125, 75, 185, 115));
    EXPECT_EQ(Doc().Undo.Count(), 1);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("文面印刷 - a (更新)"));

    Action("actAdjustGrid")->setChecked(false);
    // The mouse goes 40 across and 7 down; Shift keeps the longer way and drops the other, so 125
    // becomes 165 and the top stays 75. Snapping is off, as it would pull 165 to 175.
    Mouse().Drag({150, 95}, {190, 102}, Qt::ShiftModifier);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(165, 75, 225, 115));
    // Now 3 across and 40 down: only the top changes, from 75 to 115.
    Mouse().Drag({180, 95}, {183, 135}, Qt::ShiftModifier);
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(165, 115, 225, 155));
}

// A drop leaving a frame wholly off the 378-pixel paper brings it back.
TEST_F(DesignFormCanvasTest, DropsComeBackOntoThePaper)
{
    Window();
    struct Case
    {
        TRect design;
        int dx;
        std::tuple<int, int, int, int> expected;
    };
    // The first frame would end at -150 to -50 and is set against the left edge. The third would
    // start at 500 and is set against the right one, 378 - 100 = 278. The second is wider than the
    // paper and cannot fit, so it gets left 0.
    const Case cases[] = {
        {{50, 300, 150, 340}, -200, {0, 300, 100, 340}},   // left of the paper
        {{-10, 100, 390, 140}, 400, {0, 100, 400, 140}},   // right of it, 400 wide
        {{200, 200, 300, 240}, 300, {278, 200, 378, 240}}, // right of it, 100 wide
    };
    for (const Case& c : cases) {
        TFigureRect* frame = Figure(c.design);
        // Takes hold 5 pixels inside the visible part: the second frame starts at -10, where the
        // panel has no point to press. Frames of earlier cases stay, but in other rows, so they
        // are not hit.
        const QPoint grip(qMax(0, c.design.left) + 5, c.design.top + 10);
        Mouse().Click(grip);
        ASSERT_EQ(Doc().Selection, (std::vector<TDrawRect*>{frame}));
        Mouse().Drag(grip, grip + QPoint(c.dx, 0));
        EXPECT_EQ(Sides(frame->GetDesignRect()), c.expected) << c.dx;
    }
}

TEST_F(DesignFormCanvasTest, ArrowKeysAndShiftResize)
{
    Window(ZoomIndex50);
    SnapToGrid();
    // At 50 % a frame at 46 design pixels stands at 23 on the screen; Right takes it to 50, 100 in design.
    TFigureRect* frame = Figure({46, 20, 86, 60});
    QWidget* panel = m_window->PaperView()->Panel();
    Mouse().Click({30, 20});
    QTest::keyClick(panel, Qt::Key_Right);
    // Only the direction of the key is snapped: the top stays at 20 although that is not on the
    // grid.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 20, 140, 60));

    // Ctrl+arrow keeps 10 design pixels at least.
    Action("actAdjustGrid")->setChecked(false);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(panel, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    // The right edge comes in from 140 and stops at 110, while the left one stays. The newest undo
    // step is of the same kind as for a move.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 20, 110, 60));
    EXPECT_EQ(Doc().Undo.GetEntry(0)->UndoActionKind(), UndoMove);

    // Shift on the right-middle handle grows the frame up and down by half the proportional height.
    m_window->findChild<QComboBox*>(QStringLiteral("cbxRatio"))->setCurrentIndex(ZoomIndex100);
    frame->SetDesignRect({100, 100, 200, 150});
    // The frame was changed directly, so the view is refreshed before the mouse looks for its
    // handle.
    m_window->PaperView()->sbxPreviewResize();
    Mouse().Hover({198, 125});
    Mouse().Drag({198, 125}, {218, 125}, Qt::ShiftModifier);
    // The width goes from 100 to 120, so the height of 50 becomes 60; the extra 10 is shared as 5
    // above and 5 below, 95 to 155.
    EXPECT_EQ(Sides(frame->GetDesignRect()), std::tuple(100, 95, 220, 155));
}

TEST_F(DesignFormCanvasTest, DoubleClicksAndDelete)
{
    Window();
    Figure({100, 100, 160, 140});
    QSignalSpy* figureSet = Counted("actFigureSet");
    QSignalSpy* remove = Counted("actDelete");
    {
        ModalDriver driver;
        driver.on(QStringLiteral("BackImageDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // No frame lies here, so the double click belongs to the paper and opens the background
        // dialog, which has to be closed by the driver.
        Mouse().DoubleClick({300, 400});
    }
    EXPECT_EQ(figureSet->count(), 0);
    Mouse().DoubleClick({120, 120});
    // On a frame, the same gesture triggers the action for its kind. It is counted only, so no
    // dialog appears.
    EXPECT_EQ(figureSet->count(), 1);
    QTest::keyClick(m_window->PaperView()->Panel(), Qt::Key_Delete);
    // Delete reaches the action through the panel. The counter stands in for the handler, so the
    // figure stays in the document.
    EXPECT_EQ(remove->count(), 1);
}

TEST_F(DesignFormCanvasTest, FitZoomTakesNoScrollBarsIntoAccount)
{
    // Entry 1 makes the paper larger than the view, so scroll bars are there before fitting; the
    // test needs that start.
    Window(1);
    TPaperView* view = m_window->PaperView();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    m_window->findChild<QComboBox*>(QStringLiteral("cbxRatio"))->setCurrentIndex(0);
    QCoreApplication::processEvents();
    // Measured on the whole view less 4 pixels for its border, not on the viewport, which is
    // smaller while scroll bars show. The fit leaves 40 pixels free each way and takes the smaller
    // ratio, so the whole paper is visible.
    const double w = view->width() - 4, h = view->height() - 4;
    EXPECT_DOUBLE_EQ(Doc().Zoom, qMin((w - 40) / 378, (h - 40) / 559));
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
}

// A menu item under the mouse shows its hint in the first panel; the zoom stays in its own beside it.
TEST_F(DesignFormCanvasTest, ZoomKeepsItsPanelWhileMenusShowHints)
{
    Window(ZoomIndex100);
    auto* zoom = m_window->findChild<QLabel*>(QStringLiteral("ZoomPanel"));
    ASSERT_TRUE(zoom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom->text() == QStringLiteral("  表示： 100%"); }));
    QCursor::setPos(m_window->frameGeometry().center());
    // The test depends on a real cursor position; where the platform does not keep one, it is
    // skipped rather than failed.
    if (!m_window->frameGeometry().contains(QCursor::pos()))
        GTEST_SKIP() << "the platform keeps no cursor position";
    QMenuBar* bar = m_window->menuBar();
    QAction* file = bar->actions().first();
    WindowInput::ClickThroughWindow(bar, bar->actionGeometry(file).center());
    QMenu* popup = file->menu();
    // Moves are sent to the popup's native window, which exists only once the menu has been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible() && popup->windowHandle(); }));
    QAction* item = nullptr;
    // Takes the first enabled entry that has a hint, so the test does not depend on the order or
    // wording of the menu.
    for (QAction* a : popup->actions())
        if (!item && !a->isSeparator() && a->isEnabled() && !a->statusTip().isEmpty())
            item = a;
    ASSERT_TRUE(item);
    const QPoint at = popup->actionGeometry(item).center();
    for (int dx : {-6, -3, 0})
        QTest::mouseMove(popup->windowHandle(), at + QPoint(dx, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->statusBar()->currentMessage() == item->statusTip(); }));
    // A temporary status message hides the ordinary widgets of a QStatusBar, so the zoom label
    // must stay visible while the hint is up as well as after Escape.
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->text(), QStringLiteral("  表示： 100%"));
    EXPECT_GT(zoom->width(), 0);
    QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(zoom->isVisible());
}

// Frames, grid, selection marks (hollow for a QR code) and the printable area on the panel.
TEST_F(DesignFormCanvasTest, PaintsGridSelectionAndPrintableArea)
{
    // The margin is 236 dots at 600 per inch; 236 * 96 / 600 = 37.8, rounded to 38.
    TScopedPrinter printer(600, {236, 236}); // 10 mm margins: 38 design pixels
    Window();
    const QString path = DesignFolder + QStringLiteral("every.gpd");
    ASSERT_TRUE(QFile::copy(GoldenDesignFile, path));
    ASSERT_TRUE(m_window->LoadFromFile(path));
    // The zoom is set again after loading so that the pixel positions below hold at 100 %.
    m_window->findChild<QComboBox*>(QStringLiteral("cbxRatio"))->setCurrentIndex(ZoomIndex100);
    Action("actGridNomal")->trigger();
    TDrawRect* qr = Doc().FreeFrames(FreeQRCode).front().get();
    TDrawRect* figure = Doc().FreeFrames(FreeFigure).front().get();
    Doc().Selection = {figure, qr};
    Doc().FocusedIndex = 0;
    // The selection was set directly in the document, so the box has to be brought in line before
    // it is checked.
    m_window->SyncRectCombo();
    m_window->PaperView()->Panel()->update();
    KeepXvfbScreen(QStringLiteral("design-canvas.xwd"));

    const QImage shot = m_window->PaperView()->Panel()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(25 * 14, 25 * 21), QColor(0xC0, 0xC0, 0xC0)); // a grid dot off the frames
    const TRect f = figure->GetScreenRect(), q = qr->GetScreenRect();
    // Index 0 focuses the figure, so its handles are filled. The QR code's handle is black 3
    // pixels outside the corner and not 1 pixel outside, which tells an outline from a filled
    // square.
    EXPECT_EQ(shot.pixelColor(f.left - 1, f.top - 1), QColor(Qt::black)); // filled handle of the focused frame
    EXPECT_EQ(shot.pixelColor(q.left - 3, q.top - 3), QColor(Qt::black)); // hollow handle: its edge
    EXPECT_NE(shot.pixelColor(q.left - 1, q.top - 1), QColor(Qt::black)); // and its inside
    EXPECT_EQ(RectBox()->currentText(), QStringLiteral("図形1"));
    const TRect area = Doc().PrintableArea;
    ASSERT_EQ(area.left, 38);
    bool dotted = false;
    // The border is a dotted line, so single pixels may be blank and one grey pixel among ten is
    // enough. At x = 38 it cannot be a grid dot, as those stand at multiples of 25.
    for (int y = area.top; y < area.top + 10; ++y)
        dotted = dotted || shot.pixelColor(area.left, y) == QColor(0xC0, 0xC0, 0xC0);
    EXPECT_TRUE(dotted);
}

TEST_F(DesignFormCanvasTest, PrintsThroughTheDialogOrSaysThereIsNothing)
{
    TScopedPrinter printer(600, {100, 100});
    Window();
    // An empty design leads to a message instead of the print dialog, so an answer is queued and
    // no driver is needed.
    m_messages.answer(MsgSeam::IdOk);
    Action("actPrint")->trigger();
    ASSERT_EQ(m_messages.count(), 1);
    EXPECT_EQ(m_messages.last().text, QStringLiteral("印刷するデータがありません  "));
    EXPECT_TRUE(printer.Printer()->Pages().empty());

    TFigureRect* figure = Figure({96, 192, 192, 288});
    // Answers the question asked in the course of printing; the dialog itself is handled by the
    // driver.
    m_messages.answer(MsgSeam::IdYes);
    {
        ModalDriver driver;
        driver.on(QStringLiteral("DesignPrintDialog"),
                  [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click(); });
        Action("actPrint")->trigger();
    }
    ASSERT_EQ(m_messages.count(), 2);
    ASSERT_EQ(printer.Printer()->Pages().size(), 1u);
    EXPECT_EQ(printer.Printer()->JobTitles(), QStringList{QStringLiteral("文面印刷")});
    // 96 design pixels are one inch, 600 dots at this printer; less the margin of 100 dots the
    // figure starts at 500.
    EXPECT_EQ(figure->GetPrinterRect().left, 500);
    EXPECT_TRUE(m_window->isEnabled());
}

TEST_F(DesignFormCanvasTest, FailingPrintIsReportedAndTheWindowsComeBack)
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    // This printer fails when the job is ended, so the error arrives after the page has been
    // drawn.
    printers.push_back(std::make_unique<TFailingEndPrinter>());
    TPrinterList::Instance().SetPrinters(std::move(printers), 0);
    Window();
    Figure({10, 10, 90, 90});
    // A second top-level window shows whether the program's other windows can be used again after
    // the failure.
    QWidget other;
    other.show();
    // The answers are used in order: Yes to the question before printing, OK to the error.
    m_messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    {
        ModalDriver driver;
        driver.on(QStringLiteral("DesignPrintDialog"),
                  [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click(); });
        Action("actPrint")->trigger();
    }
    ASSERT_EQ(m_messages.count(), 2);
    EXPECT_TRUE(m_messages.last().flags & MsgSeam::MbIconStop);
    EXPECT_TRUE(other.isEnabled());
    // A null pointer means that no waiting cursor is left set for the application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The golden design printed to the virtual PDF printer; with TOVAREL_PDF_PRINTER set the job stays there.
TEST_F(DesignFormCanvasTest, PostcardToThePdfPrinter)
{
    const QString folder = qEnvironmentVariable("TOVAREL_PDF_PRINTER", m_folders.FilePath(QStringLiteral("pdf")));
    QDir().mkpath(folder);
    // The folder may hold jobs of earlier runs, so its files are listed before printing and
    // removed from the later list; what remains is the new job.
    const QStringList before = QDir(folder).entryList({QStringLiteral("job-*.pdf")});
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, folder, true, 600));
    TPrinterList::Instance().SetPrinters(std::move(printers), 0);
    Window();
    const QString path = DesignFolder + QStringLiteral("every.gpd");
    // The window works on a copy, so the golden file itself cannot be changed by the test.
    ASSERT_TRUE(QFile::copy(GoldenDesignFile, path));
    ASSERT_TRUE(m_window->LoadFromFile(path));
    m_messages.answer(MsgSeam::IdYes);
    {
        ModalDriver driver;
        driver.on(QStringLiteral("DesignPrintDialog"),
                  [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click(); });
        Action("actPrint")->trigger();
    }
    QStringList after = QDir(folder).entryList({QStringLiteral("job-*.pdf")});
    for (const QString& old : before)
        after.removeOne(old);
    ASSERT_EQ(after.size(), 1);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QDir(folder).filePath(after.front())});
    // Also fails when the pdfinfo program is not installed, since the process then never starts.
    ASSERT_TRUE(info.waitForFinished());
    // One postcard page: 100 x 148 mm are 283.5 x 419.5 points.
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The line break after the 1 rules out counts such as 10 or 12.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << text.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    // 100 / 25.4 * 72 = 283.46 and 148 / 25.4 * 72 = 419.53; one point of tolerance covers the
    // printer's rounding. The size is that of the whole paper, not of the printable area.
    EXPECT_NEAR(size.captured(1).toDouble(), 283.5, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), 419.5, 1);
}

} // namespace
