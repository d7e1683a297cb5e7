// The background dialog: the controls shown for each mode, the orange first colour, a picture option left
// without a picture, pictures from drops and from the picker link, mirroring and turning, the angle edit,
// the custom colours written back after a cancelled colour dialog, and every control whole on a small screen.
#include "designers/BackImageDialog.h"

#include "designers/ImageToolLink.h"
#include "layoutobjects/SettingDialogSub.h"
#include "support/ControlsFit.h"
#include "support/ModalDriver.h"
#include "support/SettingDialogFixture.h"
#include "support/WindowInput.h"
#include "support/XvfbShot.h"

#include <QColorDialog>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the picture picker: RequestSelect notes who asked and reports success without
// opening anything. The test then emits imageChosen itself, so the request and the answer can be
// checked as two separate steps.
class FakeImageToolLink : public TImageToolLink
{
public:
    bool RequestSelect(QWidget* owner) override
    {
        owners.append(owner);
        return true;
    }
    void Close() override {}
    QList<QWidget*> owners;
};

class BackImageDialogTest : public SettingDialogTest
{
protected:
    // A postcard's background in the given mode.
    static TBackImage background(quint8 mode, const QImage& picture = {})
    {
        TBackImage back;
        back.SetPaperSize({1000, 1480});
        back.SetVisibleRect({0, 0, 378, 559});
        if (!picture.isNull()) {
            TGraphic graphic;
            graphic.Bitmap = picture;
            back.SetGraphic(&graphic);
        }
        back.SetMode(mode);
        // The low byte of a colour value is red: further down, QColor(0x10, 0x20, 0x30) is
        // expected back as 0x302010. So 0x112233 means red 0x33, green 0x22, blue 0x11.
        back.SetColor(0x112233);
        back.SetColor2(0x445566);
        back.SetGradientAngle(45);
        return back;
    }
    // Four pixels in a row, each of its own colour.
    static QImage strip()
    {
        // Four different colours in a known order let one corner pixel tell which way the picture
        // was mirrored or turned.
        QImage image(4, 1, QImage::Format_RGB888);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, 0, colours[x]);
        return image;
    }
    QString saved(const QImage& image, const char* name)
    {
        // QImage::save picks the file format from the extension in the name, so the caller chooses
        // BMP, JPEG or PNG by naming the file. A failed save is recorded by EXPECT_TRUE, but the
        // path is still returned.
        const QString path = m_dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static bool shown(QWidget& dialog, const char* name)
    {
        // isVisibleTo asks whether the control would show if the dialog did. Most tests here don't
        // show the dialog, and isVisible would then be false for every control.
        return child<QWidget>(dialog, name)->isVisibleTo(&dialog);
    }
    static bool checked(QWidget& dialog, const char* name) { return child<QRadioButton>(dialog, name)->isChecked(); }
};

TEST_F(BackImageDialogTest, EachModeShowsItsControls)
{
    // The picture goes into the background of every case, the colour modes and BackNone included,
    // so the pages must follow the mode and not the mere presence of a picture.
    const QImage picture = strip();
    struct Case
    {
        quint8 mode;
        const char* kind;
        const char* detail; // the placement or colour kind checked, or none
        bool imagePage, colorPage, secondColor;
    };
    const Case cases[] = {
        {BackNone, "rbNone", nullptr, false, false, false},
        {BackFitted, "rbImage", "rbStretch", true, false, false},
        {BackCentred, "rbImage", "rbCenter", true, false, false},
        {BackTiled, "rbImage", "rbTiled", true, false, false},
        {BackColor, "rbColor", "rbFilled", false, true, false},
        {BackGradient, "rbColor", "rbGradation", false, true, true},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case keeps the radio buttons and pages of one mode from carrying
        // over into the next.
        TBackImageDialog dialog;
        dialog.SetBackImage(background(c.mode, picture));
        EXPECT_EQ(dialog.BackImage.Mode(), c.mode);
        EXPECT_TRUE(checked(dialog, c.kind)) << int(c.mode);
        EXPECT_TRUE(blue(child<QRadioButton>(dialog, c.kind))) << int(c.mode);
        if (c.detail)
            EXPECT_TRUE(checked(dialog, c.detail)) << int(c.mode);
        EXPECT_EQ(shown(dialog, "tbsImage"), c.imagePage) << int(c.mode);
        EXPECT_EQ(shown(dialog, "tbsColor"), c.colorPage) << int(c.mode);
        // The angle edit stands for the second colour's controls: it is expected for the gradient
        // and hidden for a plain colour.
        EXPECT_EQ(shown(dialog, "edAngle"), c.secondColor) << int(c.mode);
    }
    // The gradient keeps its colours and angle; a single colour gets white as its second.
    TBackImageDialog gradient;
    gradient.SetBackImage(background(BackGradient));
    EXPECT_EQ(gradient.BackImage.Color2(), 0x445566u);
    EXPECT_EQ(child<TUpDownEdit>(gradient, "edAngle")->Value(), 45);
    TBackImageDialog single;
    single.SetBackImage(background(BackColor));
    EXPECT_EQ(single.BackImage.Color(), 0x112233u);
    // background() did set 0x445566 as the second colour, so white here shows that SetBackImage
    // replaces it when the mode is BackColor.
    EXPECT_EQ(single.BackImage.Color2(), 0xFFFFFFu);

    // The preview is the paper at 90 % of the preview's height, centred.
    const QWidget* card = child<QWidget>(single, "pnlCard");
    const QRect client = static_cast<QFrame*>(single.Preview())->contentsRect();
    // 559 is the height of the visible rectangle set in background(), and it cancels out: a
    // preview 300 high gives a card of 270.
    EXPECT_EQ(card->height(), int(std::nearbyint(559 * client.height() * 0.9 / 559)));
    // Positions count from the contents rectangle, which leaves out the frame's border. The
    // division drops a half pixel: a card 190 wide in 301 starts 55 from the left.
    EXPECT_EQ(card->x(), client.x() + (client.width() - card->width()) / 2);
}

TEST_F(BackImageDialogTest, ChoosingKindsOnAnEmptyBackground)
{
    TBackImageDialog dialog;
    dialog.SetBackImage(background(BackNone));
    // click() runs the connected slots before it returns, so BackImage can be read on the next
    // line without an event loop.
    child<QRadioButton>(dialog, "rbColor")->click();
    EXPECT_EQ(dialog.BackImage.Mode(), BackColor);
    // The background came in with 0x112233 as its colour, but under BackNone that colour is not
    // taken over.
    EXPECT_EQ(dialog.BackImage.Color(), BackDefaultColor) << "orange until another colour is chosen";
    EXPECT_EQ(child<TColorPanel>(dialog, "pnlColor1")->Color(), BackDefaultColor);
    EXPECT_FALSE(blue(child<QRadioButton>(dialog, "rbNone")));
    child<QRadioButton>(dialog, "rbGradation")->click();
    EXPECT_EQ(dialog.BackImage.Mode(), BackGradient);
    EXPECT_TRUE(shown(dialog, "pnlColor2"));

    // A picture option left without a picture gives no background.
    child<QRadioButton>(dialog, "rbImage")->click();
    child<QRadioButton>(dialog, "rbTiled")->click();
    EXPECT_EQ(dialog.BackImage.Mode(), BackTiled);
    // The mode is still BackTiled up to this click; the change to BackNone comes with OK. Whoever
    // reads BackImage earlier sees a picture mode with no picture.
    child<QPushButton>(dialog, "btnOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.BackImage.Mode(), BackNone);
}

TEST_F(BackImageDialogTest, PicturesFromDropsAndThePicker)
{
    const QString bmp = saved(strip(), "strip.bmp");
    // The pixels are left unset because only the size matters: 10 x 6 tells this file from the 4 x
    // 1 strip, and JPEG would not keep exact colours anyway.
    const QString jpg = saved(QImage(10, 6, QImage::Format_RGB888), "other.jpg");
    const QString png = saved(strip(), "strip.png");

    // Two files dropped on the preview: the first counts.
    TBackImageDialog dropped;
    dropped.SetBackImage(background(BackColor));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bmp), QUrl::fromLocalFile(jpg)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that isAccepted() below can be true only if the preview's handling
    // accepted the drag.
    enter.ignore();
    QApplication::sendEvent(dropped.Preview(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropped.Preview(), &drop);
    EXPECT_TRUE(checked(dropped, "rbImage"));
    EXPECT_EQ(dropped.BackImage.Mode(), BackFitted);
    // 4 x 1 is the BMP, first in the list; the JPEG would have given 10 x 6.
    EXPECT_EQ(dropped.BackImage.Picture().size(), QSize(4, 1));

    // Through the picker: the button asks the link, the answer arrives by its signal.
    FakeImageToolLink link;
    // The link is declared before the dialog and so is destroyed after it, which keeps the
    // dialog's pointer to it valid throughout.
    TBackImageDialog picked(nullptr, &link);
    picked.SetBackImage(background(BackNone));
    child<QPushButton>(picked, "bbtnImage")->click();
    // ASSERT rather than EXPECT, since first() on an empty list is not allowed.
    ASSERT_EQ(link.owners.size(), 1);
    EXPECT_EQ(link.owners.first(), &picked);
    emit link.imageChosen(jpg);
    EXPECT_EQ(picked.BackImage.Picture().size(), QSize(10, 6));
    EXPECT_FALSE(picked.BackImage.JpegSource().isEmpty());

    // Another kind of file, or a missing one, chooses the option but loads nothing.
    for (const QString& path : {png, m_dir.filePath(QStringLiteral("gone.bmp"))}) {
        // The PNG exists but is of a kind not loaded; gone.bmp has a loadable extension but no
        // file behind it. Both must end the same way.
        TBackImageDialog other;
        other.SetBackImage(background(BackNone));
        other.DropFiles({path});
        EXPECT_TRUE(checked(other, "rbImage")) << path.toStdString();
        EXPECT_TRUE(other.BackImage.Picture().isNull()) << path.toStdString();
        child<QPushButton>(other, "btnCancel")->click();
        EXPECT_EQ(other.BackImage.Mode(), BackNone) << path.toStdString();
    }
    TBackImageDialog unlinked;
    EXPECT_FALSE(child<QPushButton>(unlinked, "bbtnImage")->isEnabled());
}

TEST_F(BackImageDialogTest, MirroringAndTurning)
{
    const QImage picture = strip();
    TBackImageDialog dialog;
    dialog.SetBackImage(background(BackFitted, picture));
    // Reads the dialog's picture anew at each call, so it sees the result of the latest click.
    const auto pixel = [&](int x, int y) { return dialog.BackImage.Picture().pixelColor(x, y); };

    child<QRadioButton>(dialog, "rbL90")->click();
    child<QPushButton>(dialog, "bbtnRotate")->click();
    EXPECT_EQ(dialog.BackImage.Picture().size(), QSize(1, 4));
    // Red was at the left end, (0, 0) of the 4 x 1 strip. Turned anticlockwise, the left end
    // becomes the bottom, (0, 3) of a 1 x 4 picture.
    EXPECT_EQ(pixel(0, 3), QColor(Qt::red)) << "a quarter turn anticlockwise";
    child<QRadioButton>(dialog, "rbR90")->click();
    child<QPushButton>(dialog, "bbtnRotate")->click();
    // QImage equality also compares the pixel format, which turning may change, so the result is
    // converted back before the comparison.
    EXPECT_EQ(dialog.BackImage.Picture().convertToFormat(QImage::Format_RGB888), picture);

    child<QRadioButton>(dialog, "rbHorz")->click();
    child<QPushButton>(dialog, "bbtnReverse")->click();
    EXPECT_EQ(pixel(0, 0), QColor(Qt::yellow));
    // The row now reads yellow, blue, green, red. A half turn of a single row reverses it again,
    // which brings red back to the left.
    child<QRadioButton>(dialog, "rb180")->click();
    child<QPushButton>(dialog, "bbtnRotate")->click();
    EXPECT_EQ(pixel(0, 0), QColor(Qt::red));

    // Without a picture the buttons do nothing.
    TBackImageDialog empty;
    empty.SetBackImage(background(BackNone));
    child<QRadioButton>(empty, "rbImage")->click();
    child<QPushButton>(empty, "bbtnRotate")->click();
    child<QPushButton>(empty, "bbtnReverse")->click();
    EXPECT_TRUE(empty.BackImage.Picture().isNull());
}

TEST_F(BackImageDialogTest, AngleEditKeepsItsRange)
{
    TBackImageDialog dialog;
    dialog.SetBackImage(background(BackGradient));
    dialog.show();
    auto* angle = child<TUpDownEdit>(dialog, "edAngle");
    struct Case
    {
        const char* typed;
        int angle;
    };
    // The rows share one dialog, so their order counts: "400" is cut to 359, and "-5" and "abc"
    // then start from that 359 and must end on it. The last row leaves 90 for the Page Down check.
    const Case cases[] = {{"400", 359}, {"-5", 359}, {"abc", 359}, {"90", 90}};
    for (const Case& c : cases) {
        angle->setFocus();
        angle->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(angle, Qt::Key_Return);
        EXPECT_EQ(angle->findChild<QLineEdit*>()->text(), QString::number(c.angle)) << c.typed;
        EXPECT_EQ(dialog.BackImage.GradientAngle(), c.angle) << c.typed;
        // In a QDialog, a Return key that the focused control doesn't consume presses the default
        // button, which would close the window.
        EXPECT_TRUE(dialog.isVisible()) << "Enter in the edit does not press OK";
    }
    angle->setFocus();
    QTest::keyClick(angle, Qt::Key_PageDown);
    // One page step is ten degrees, down from the 90 left by the last row.
    EXPECT_EQ(dialog.BackImage.GradientAngle(), 80);
}

TEST_F(BackImageDialogTest, CustomColoursWrittenAfterCancel)
{
    const QString file = DataRootFolder + QStringLiteral("CstmClr.ini");
    TBackImageDialog dialog;
    dialog.SetBackImage(background(BackColor));
    ModalDriver driver;
    // Registered before the click, because the colour dialog is answered while click() is still
    // running.
    driver.on<QColorDialog>([](QColorDialog* d) {
        // Qt keeps custom colours for the whole application, not per dialog, so this one outlasts
        // the reject() below.
        QColorDialog::setCustomColor(2, QColor(0x12, 0x34, 0x56));
        d->setCurrentColor(Qt::white);
        d->reject();
    });
    child<QPushButton>(dialog, "bbtnColorDlg1")->click();
    EXPECT_EQ(dialog.BackImage.Color(), 0x112233u) << "Cancel keeps the colour";
    ASSERT_TRUE(QFile::exists(file));
    // The key is the custom colour's index, and the text is hexadecimal in the order blue, green,
    // red: #123456 is written as 563412.
    EXPECT_EQ(TMemIniFile(file).ReadString(QStringLiteral("COMMON"), QStringLiteral("2"), {}),
              QStringLiteral("563412"));

    driver.on<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        d->accept();
    });
    child<QPushButton>(dialog, "bbtnColorDlg1")->click();
    EXPECT_EQ(dialog.BackImage.Color(), 0x302010u);
    EXPECT_EQ(child<TColorPanel>(dialog, "pnlColor1")->Color(), 0x302010u);
}

// On a screen of 800 x 600 every page shows its controls whole; the angle box shows three digits as typed
// and, once entered, the angle it keeps.
TEST_F(BackImageDialogTest, ControlsFitAndTheAngleShowsThreeDigits)
{
    TBackImageDialog gradient;
    gradient.SetBackImage(background(BackGradient));
    gradient.show();
    // The clicks and keys below need a window that is really on the screen, so the test stops here
    // if it isn't exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gradient));
    EXPECT_TRUE(ControlsFit(&gradient));
    auto* angle = child<TUpDownEdit>(gradient, "edAngle");
    auto* text = angle->findChild<QLineEdit*>();
    // Nothing scrolled out: the first character stands at the box's left edge.
    const auto wholeAtStart = [&] { return text->cursorPositionAt(QPoint(3, text->height() / 2)) == 0; };
    WindowInput::Click(text);
    // Selecting everything makes the typed digits replace the 45 already in the box instead of
    // being added to it.
    WindowInput::Key(Qt::Key_A, Qt::ControlModifier);
    WindowInput::Type(QStringLiteral("400"));
    // Typing alone does not correct the value: 400 stays in the box until Return cuts it to 359.
    EXPECT_EQ(text->text(), "400");
    EXPECT_TRUE(wholeAtStart());
    EXPECT_TRUE(ControlsFit(&gradient)) << "400 typed";
    WindowInput::Key(Qt::Key_Return);
    EXPECT_EQ(text->text(), "359");
    EXPECT_TRUE(wholeAtStart());
    EXPECT_TRUE(ControlsFit(&gradient)) << "359 entered";
    KeepXvfbScreen(QStringLiteral("back-image-gradient.xwd"));
    // Hidden so that the first dialog does not stand in the second screen picture.
    gradient.hide();

    QImage picture(120, 80, QImage::Format_RGB888);
    picture.fill(QColor(40, 140, 90));
    TBackImageDialog tiled;
    tiled.SetBackImage(background(BackTiled, picture));
    tiled.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tiled));
    EXPECT_EQ(tiled.BackImage.Mode(), BackTiled);
    auto* tabs = child<QTabWidget>(tiled, "pgcImage");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // A tab widget shows just its current page, so each page is brought forward before its
        // controls are measured.
        tabs->setCurrentIndex(tab);
        EXPECT_TRUE(ControlsFit(&tiled)) << tabs->tabText(tab).toStdString();
    }
    KeepXvfbScreen(QStringLiteral("back-image-tiled.xwd"));
}

} // namespace
