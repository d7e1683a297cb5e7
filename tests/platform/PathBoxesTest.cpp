// Path boxes and captions: a path too long for its box shows its start and its end with "…" between, the
// whole path in the tooltip, the drop-down list and everything the program reads back.
#include "platform/PathBoxes.h"
#include "support/ElidedText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

const QString LongDrive = QStringLiteral(
    "/home/利用者 の フォルダー/ずっと長い名前のプロジェクト置き場 with blanks/tovarel/build-test/"
    "VK318D [VK318D]");
const QString LongFolder =
    QStringLiteral("/home/利用者 の フォルダー/ずっと長い名前の置き場 with blanks/データ");

TEST(PathBoxes, ADriveBoxTooNarrowKeepsTheDriveLabelAndReadsBackWhole)
{
    TPathComboBox box;
    box.addItem(QStringLiteral("/media/cd0 [DISC]"), QStringLiteral("/media/cd0"));
    box.addItem(LongDrive, QStringLiteral("/long/drive"));
    box.setCurrentIndex(1);
    box.resize(260, box.sizeHint().height());
    box.show();

    const QString shown = box.shownText();
    EXPECT_TRUE(ElidedInTheMiddle(shown, LongDrive));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("[VK318D]"))) << shown.toStdString();
    EXPECT_LE(box.fontMetrics().horizontalAdvance(shown), ComboLabelRoom(box).width());
    EXPECT_EQ(box.currentText(), LongDrive);
    EXPECT_EQ(box.currentData().toString(), QStringLiteral("/long/drive"));
    EXPECT_EQ(box.toolTip(), LongDrive);
    // The layout may give it less than the whole entry: it asks for little, yet would like the whole.
    EXPECT_LT(box.minimumSizeHint().width(), 260);
    EXPECT_GT(box.sizeHint().width(), box.fontMetrics().horizontalAdvance(LongDrive));
    EXPECT_FALSE(box.grab().isNull());

    // Wide enough, or a short entry: the whole text.
    box.resize(box.sizeHint());
    EXPECT_EQ(box.shownText(), LongDrive);
    box.setCurrentIndex(0);
    EXPECT_EQ(box.shownText(), QStringLiteral("/media/cd0 [DISC]"));
    EXPECT_EQ(box.toolTip(), QStringLiteral("/media/cd0 [DISC]"));
}

TEST(PathBoxes, TheDropDownListShowsWholeEntriesWithinTheScreen)
{
    TPathComboBox box;
    box.addItem(LongDrive);
    box.resize(200, box.sizeHint().height());
    box.show();
    box.showPopup();
    const int widest = box.view()->fontMetrics().horizontalAdvance(LongDrive);
    const int screen = box.screen()->availableGeometry().width();
    EXPECT_GE(box.view()->width(), std::min(widest, screen - 40));
    EXPECT_LE(box.view()->window()->width(), screen);
    EXPECT_EQ(box.view()->textElideMode(), Qt::ElideMiddle);
    box.hidePopup();
}

TEST(PathBoxes, AnEditedFolderIsWholeWhileFocusedAndElidedOtherwise)
{
    QWidget window;
    auto* box = new TPathComboBox(&window);
    box->setPathEditable();
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    box->addItem(QStringLiteral("/short/"));
    box->setEditText(LongFolder);
    box->resize(220, box->sizeHint().height());
    window.show();
    QApplication::setActiveWindow(&window);

    other->setFocus();
    EXPECT_TRUE(ElidedInTheMiddle(box->shownText(), LongFolder));
    EXPECT_TRUE(box->shownText().endsWith(QStringLiteral("データ")));
    EXPECT_EQ(box->currentText(), LongFolder);
    EXPECT_EQ(box->lineEdit()->toolTip(), LongFolder);
    EXPECT_FALSE(box->grab().isNull());

    box->lineEdit()->setFocus();
    EXPECT_EQ(box->shownText(), LongFolder);
}

TEST(PathBoxes, AnEntryAndACaptionElideButKeepTheirWholeText)
{
    QWidget window;
    auto* edit = new TPathLineEdit(&window);
    auto* label = new TPathLabel(&window);
    label->setFrameShape(QFrame::Panel);
    edit->setText(LongFolder);
    label->setPath(LongFolder);
    edit->resize(200, edit->sizeHint().height());
    label->resize(200, label->sizeHint().height());
    window.show();

    EXPECT_TRUE(ElidedInTheMiddle(edit->shownText(), LongFolder));
    EXPECT_EQ(edit->text(), LongFolder);
    EXPECT_EQ(edit->toolTip(), LongFolder);
    EXPECT_TRUE(ElidedInTheMiddle(label->shownText(), LongFolder));
    EXPECT_EQ(label->text(), LongFolder);
    EXPECT_EQ(label->toolTip(), LongFolder);
    EXPECT_LT(label->minimumSizeHint().width(), 200);
    EXPECT_FALSE(edit->grab().isNull());
    EXPECT_FALSE(label->grab().isNull());

    label->resize(label->sizeHint());
    EXPECT_EQ(label->shownText(), LongFolder);

    // A path longer than typing may make (the program's own data folder in a deep home folder) goes in whole.
    edit->setMaxLength(200);
    const QString deep = LongFolder + QStringLiteral("/") + QString(200, u'長');
    SetPathText(edit, deep);
    EXPECT_EQ(edit->text(), deep);
}

} // namespace
