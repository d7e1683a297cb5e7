// Figure settings dialog: the remembered page, kinds and the line check box, the number edits, the colour
// defaults after OK, the preview outline and the sector buttons.
#include "layoutobjects/FigureSetting.h"

#include "core/PaintPanel.h"
#include "layoutobjects/SettingDialogSub.h"
#include "support/SettingDialogFixture.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FigureSetting : public SettingDialogTest
{
protected:
    // Returns a square figure by value; the tests change it before handing it to SetFigure.
    static TFigureRect figure(quint8 kind)
    {
        TFigureRect f;
        f.SetDesignRect({0, 0, 250, 250});
        f.SetFigureKind(kind);
        return f;
    }
    // GoogleTest builds a new fixture for each test, so this 600 printer exists before the test's
    // dialog is made and outlives it.
    TScopedPrinter m_printer{600};
};

TEST_F(FigureSetting, RememberedPage)
{
    const struct
    {
        int stored;
        int page;
    } cases[] = {{4, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The setting has to be written before the dialog is built, because the page is already
        // chosen when the constructor returns. Stored numbers that name no page, 4 and -1, fall
        // back to page 0.
        writeDesign("FigureSet", c.stored);
        TFigureSettingDialog dialog;
        EXPECT_EQ(child<QTabWidget>(dialog, "pgcSetting")->currentIndex(), c.page);
    }
    EXPECT_EQ(readDesign("FigureSet"), 1);
}

TEST_F(FigureSetting, LineKindAlwaysHasItsLine)
{
    TFigureRect f = figure(FigureEllipse);
    f.SetFrameVisible(false);
    TFigureSettingDialog dialog;
    dialog.SetFigure(f);
    dialog.show();
    auto* kind = child<QComboBox>(dialog, "cbxFigureKind");
    auto* frame = child<QCheckBox>(dialog, "ckbFrame");
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(frame->isChecked());
    // The kind's value doubles as the index in the combo box, so the order of the entries has to
    // match the constants.
    kind->setCurrentIndex(FigureLines);
    EXPECT_TRUE(frame->isChecked());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(dialog.FigureRect().FrameVisible());
    // isVisibleTo asks whether the panel is hidden below the dialog, so the answer does not depend
    // on the window being on screen.
    EXPECT_TRUE(child<QWidget>(dialog, "pnlLine")->isVisibleTo(&dialog));
    EXPECT_FALSE(child<QWidget>(dialog, "pnlRoundRect")->isVisibleTo(&dialog));
    EXPECT_FALSE(child<QWidget>(dialog, "pnlSector")->isVisibleTo(&dialog));
    kind->setCurrentIndex(FigureEllipse);
    EXPECT_TRUE(frame->isEnabled());
    // The box was unchecked before lines were chosen; that state is not brought back, and the
    // ellipse keeps the line that the line kind switched on.
    EXPECT_TRUE(frame->isChecked());
    EXPECT_FALSE(child<QWidget>(dialog, "pnlLine")->isVisibleTo(&dialog));
    kind->setCurrentIndex(FigureRoundRect);
    EXPECT_TRUE(child<QWidget>(dialog, "pnlRoundRect")->isVisibleTo(&dialog));
    // The vertical box writes corner index 1 and must leave index 0 alone, which the next two
    // checks tell apart.
    child<QComboBox>(dialog, "cbxDiameterV")->setCurrentIndex(2);
    EXPECT_EQ(dialog.FigureRect().GetCornerSize(1), 2);
    EXPECT_EQ(dialog.FigureRect().GetCornerSize(0), 0);

    // The direction boxes set and clear their bits.
    kind->setCurrentIndex(FigureLines);
    child<QCheckBox>(dialog, "ckbDiagonal_R")->click();
    // A new figure starts with the horizontal bit, so the first click adds a second direction and
    // the next click takes the horizontal one away.
    EXPECT_EQ(dialog.FigureRect().LineDirections(), LineHorizontal | LineRising);
    child<QCheckBox>(dialog, "ckbHorizontal")->click();
    EXPECT_EQ(dialog.FigureRect().LineDirections(), LineRising);
}

TEST_F(FigureSetting, NumberEditsKeepTheirRanges)
{
    TFigureRect f = figure(FigureRectangle);
    f.SetLineWidth(5);
    f.SetGradient(true);
    f.SetFillVisible(true);
    f.SetGradientAngle(355);
    TFigureSettingDialog dialog;
    dialog.SetFigure(f);
    dialog.show();
    auto* width = child<TUpDownEdit>(dialog, "edLineWidth");
    auto* angle = child<TUpDownEdit>(dialog, "edAngle");
    // A page step is 10 degrees, and 355 + 10 is held at the maximum of 359; the angle does not
    // wrap round to 5.
    QTest::keyClick(angle, Qt::Key_PageUp);
    EXPECT_EQ(angle->Value(), 359);
    EXPECT_EQ(dialog.FigureRect().GradientAngle(), 359);
    // The rows run in order on the same two edits, so a refused text shows what the row before
    // left: "-3" after "80" shows 50, and "x" shows 359. Other numbers are pulled to the nearest
    // limit: 80 to 50, 0 to 1 for the width, and 400 to 359.
    const struct
    {
        TUpDownEdit* edit;
        const char* typed;
        const char* shown;
    } cases[] = {{width, "80", "50"},   {width, "-3", "50"},  {width, "0", "1"},   {width, "7", "7"},
                 {angle, "400", "359"}, {angle, "-3", "359"}, {angle, "x", "359"}, {angle, "0", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(leave(c.edit, c.typed), c.shown);
    }
    EXPECT_EQ(dialog.FigureRect().LineWidth(), 7);
    EXPECT_EQ(dialog.FigureRect().GradientAngle(), 0);
    // From 7, a page step down stops at the minimum width of 1.
    QTest::keyClick(width, Qt::Key_PageDown);
    EXPECT_EQ(dialog.FigureRect().LineWidth(), 1);

    // The angle follows the gradient, the gradient the fill.
    child<QRadioButton>(dialog, "rbFilled")->click();
    EXPECT_FALSE(angle->isEnabled());
    child<QRadioButton>(dialog, "rbGradation")->click();
    EXPECT_TRUE(angle->isEnabled());
    // Unticking the fill disables the angle although the gradient button is still the chosen one,
    // and it disables the fill buttons as well.
    child<QCheckBox>(dialog, "ckbBack")->click();
    EXPECT_FALSE(angle->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(dialog, "rbFilled")->isEnabled());
}

// 355 typed over an angle at its maximum, then Page Up: the edit shows 359, not the typed text.
TEST_F(FigureSetting, PageUpOnATypedAngleShowsTheMaximum)
{
    TFigureRect f = figure(FigureRectangle);
    f.SetGradient(true);
    f.SetFillVisible(true);
    f.SetGradientAngle(359);
    TFigureSettingDialog dialog;
    dialog.SetFigure(f);
    dialog.show();
    // The keys below are sent without naming a widget, so they depend on the window being active
    // and the edit having the focus; the ASSERT lines stop the test early if that fails.
    ASSERT_TRUE(WindowInput::Activate(&dialog));
    auto* pages = child<QTabWidget>(dialog, "pgcSetting");
    // The angle edit is on the second page, which must be open before the edit can be clicked.
    WindowInput::Click(pages->tabBar(), pages->tabBar()->tabRect(1).center());
    auto* angle = child<TUpDownEdit>(dialog, "edAngle");
    ASSERT_TRUE(angle->isVisible());
    WindowInput::Click(angle->findChild<QLineEdit*>());
    ASSERT_TRUE(WindowInput::HasKeyboard(angle));
    // Selecting the old text makes the typed 355 replace 359 instead of being added to it.
    WindowInput::Key(Qt::Key_A, Qt::ControlModifier);
    WindowInput::Type(QStringLiteral("355"));
    WindowInput::Key(Qt::Key_PageUp);
    // The angle was 359 before the typing and is 359 again after the step, so the value alone
    // would not show whether the edit still reads 355. The text is therefore checked as well.
    EXPECT_EQ(angle->findChild<QLineEdit*>()->text(), QStringLiteral("359"));
    EXPECT_EQ(dialog.FigureRect().GradientAngle(), 359);
    // One page step down from the maximum: 359 - 10 = 349.
    WindowInput::Key(Qt::Key_PageDown);
    EXPECT_EQ(angle->findChild<QLineEdit*>()->text(), QStringLiteral("349"));
    EXPECT_EQ(dialog.FigureRect().GradientAngle(), 349);
}

TEST_F(FigureSetting, ColourDefaultsReachTheFigure)
{
    TFigureRect f = figure(FigureRectangle);
    // With neither fill nor gradient, two black fill colours count as not chosen and are replaced
    // by the defaults. The fill itself stays hidden and the line colour is kept.
    f.SetFillVisible(false);
    f.SetGradient(false);
    f.SetFillColor(0);
    f.SetFillColor2(0);
    f.SetLineColor(0x123456);
    TFigureSettingDialog dialog;
    dialog.SetFigure(f);
    dialog.show();
    child<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FigureRect().FillColor(), LightRed);
    EXPECT_EQ(dialog.FigureRect().FillColor2(), PureWhite);
    EXPECT_FALSE(dialog.FigureRect().FillVisible());
    EXPECT_EQ(dialog.FigureRect().LineColor(), 0x123456u);
    // A gradient keeps its black second colour.
    TFigureRect g = figure(FigureRectangle);
    g.SetGradient(true);
    g.SetFillColor2(0);
    TFigureSettingDialog gradient;
    // Read straight after SetFigure, with no click on OK, so this covers what loading the figure
    // into the dialog does to its colours.
    gradient.SetFigure(g);
    EXPECT_EQ(gradient.FigureRect().FillColor2(), 0u);
}

TEST_F(FigureSetting, PreviewOutline)
{
    // The preview's corner pixel of the figure's screen rect is grey exactly where the outline is drawn.
    const struct
    {
        quint8 kind;
        bool line;
        bool outlined;
    } cases[] = {{FigureEllipse, true, true}, {FigureRectangle, true, false}, {FigureRectangle, false, true}};
    // The preview adds a dotted outline where the figure's own line does not trace its rectangle:
    // round an ellipse, and round a rectangle without a line. A rectangle with its line gets none.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TFigureRect f = figure(c.kind);
        f.SetFrameVisible(c.line);
        // A blue line and no fill keep the figure's own drawing from being taken for the grey
        // searched for below.
        f.SetLineColor(0xFF0000);
        f.SetFillVisible(false);
        TFigureSettingDialog dialog;
        dialog.SetFigure(f);
        dialog.show();
        auto* preview = child<TPaintPanel>(dialog, "pnlPreview");
        const QImage image = preview->grab().toImage();
        // The rectangle is asked of the dialog's figure, not of f, since it is the dialog's copy
        // that the preview draws.
        const TRect r = dialog.FigureRect().GetScreenRect();
        // A dotted line: one of four neighbouring pixels on the top edge is grey.
        bool grey = false;
        // One pixel could fall in a gap between the dots, so a short run of them is searched,
        // starting two pixels in from the corner.
        for (int x = r.left + 2; x < r.left + 6; ++x)
            grey = grey || image.pixelColor(x, r.top) == QColor(128, 128, 128);
        EXPECT_EQ(grey, c.outlined);
    }
}

TEST_F(FigureSetting, SectorButtons)
{
    TFigureRect f = figure(FigureSector);
    f.SetSectorDirection(2);
    TFigureSettingDialog dialog;
    dialog.SetFigure(f);
    dialog.show();
    auto* topRight = child<QRadioButton>(dialog, "rbTopRight");
    auto* topLeft = child<QRadioButton>(dialog, "rbTopLeft");
    EXPECT_TRUE(topRight->isChecked());
    EXPECT_TRUE(blue(topRight));
    // Clicking the button that is already chosen must leave both the direction and the blue mark
    // as they were.
    topRight->click();
    EXPECT_EQ(dialog.FigureRect().SectorDirection(), 2);
    EXPECT_TRUE(blue(topRight));
    // Direction 2 is the top right and 3 the top left; the blue mark has to leave the old button
    // as it reaches the new one.
    topLeft->click();
    EXPECT_EQ(dialog.FigureRect().SectorDirection(), 3);
    EXPECT_TRUE(blue(topLeft));
    EXPECT_FALSE(blue(topRight));
}

} // namespace
