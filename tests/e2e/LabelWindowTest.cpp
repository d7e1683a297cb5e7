// The label window as a person uses it: a picture chosen with the picker lands on the paper and is saved with
// the layout, and the chosen frame moves with Shift+arrow, each shown by " (更新)" in the caption.
#include "e2e/ProgramDesk.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

class LabelWindowTest : public ProgramDesk
{
protected:
    QString SavedLayout() const
    {
        QDirIterator it(Root(), {QStringLiteral("*.gp?")}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
};

TEST_F(LabelWindowTest, PickedPictureLandsOnThePaperAndTheFrameMovesWithShiftArrow)
{
    const QString window =
        OpenNewDesigner(QStringLiteral("b"), QStringLiteral("ラベル印刷"), QStringLiteral("新規作成"));
    ASSERT_FALSE(window.isEmpty());

    // Saved once under a name, so that every later change shows in the caption.
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
    const QString save = WaitWindow(QStringLiteral("^名前を付けて保存"), QStringLiteral("Ctrl+S"));
    ASSERT_FALSE(save.isEmpty());
    const QRect saveClient = desk.Geometry(save);
    ExpectTypingArrives(save, saveClient.bottomRight() - QPoint(192, 50) - saveClient.topLeft(), QStringLiteral("title"));
    ASSERT_TRUE(desk.ClickScreen(saveClient.bottomRight() - QPoint(138, 21)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^名前を付けて保存"), QStringLiteral("saved")));
    const QString clean = QStringLiteral("^ラベル印刷 - e2e417 — ");
    ASSERT_FALSE(WaitWindow(clean, QStringLiteral("saved caption")).isEmpty());
    QString file;
    ASSERT_TRUE(WaitUntil([&] { return !(file = SavedLayout()).isEmpty(); })) << "Ctrl+S wrote no layout file";
    const qint64 bare = QFileInfo(file).size();

    // The picker (scripted to take the first picture of its folder) answers the edit menu's command.
    QImage picture(96, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(PictureFolder() + QStringLiteral("blue.bmp"), "BMP"));
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+e"), QStringLiteral("i")}));
    const QString changed = QStringLiteral("^ラベル印刷 - e2e417 \\(更新\\)");
    ASSERT_FALSE(WaitWindow(changed, QStringLiteral("picture chosen")).isEmpty())
        << "the picked picture did not land on the paper";
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
    ASSERT_FALSE(WaitWindow(clean, QStringLiteral("saved with the picture")).isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(file).size() > bare + 96 * 48; }))
        << "the saved layout holds no picture (" << QFileInfo(file).size() << " bytes, " << bare << " before)";

    // The new picture, clicked on the paper at the top left, moves with Shift+Right.
    ASSERT_TRUE(desk.Activate(window));
    ASSERT_TRUE(desk.Click(window, QPoint(117, 249)));
    ASSERT_TRUE(desk.Keys({QStringLiteral("shift+Right")}));
    EXPECT_FALSE(WaitWindow(changed, QStringLiteral("Shift+Right")).isEmpty()) << "Shift+Right moved no frame";

    ASSERT_TRUE(desk.ClickFrameClose(window));
}

} // namespace
