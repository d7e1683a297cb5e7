// The picture picker as a person uses it from the message-side designer: it opens over the designer, and a
// picture chosen after its folder was changed arrives as an illustration, and as the background of
// 背景の選択.
#include "e2e/ProgramDesk.h"

#include <QDir>
#include <QImage>

namespace {

class PicturePickerTest : public ProgramDesk
{
protected:
    void PrepareEnvironment(QProcessEnvironment& env) override
    {
        // The person chooses; the picker of this run is its own.
        env.remove(QStringLiteral("TOVAREL_IMGVIEW_AUTOCHOOSE"));
        env.insert(QStringLiteral("TOVAREL_IMAGE_TOOL_SERVER"),
                   QStringLiteral("e2e-imgview-%1").arg(QCoreApplication::applicationPid()));
    }

    static bool MakePicture(const QString& path, QColor colour)
    {
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path, "BMP");
    }

    // Pixels of exactly the colour in the window.
    int Count(const QString& window, QRgb colour) const
    {
        const QImage picture = WindowPicture(window);
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }

    // フォルダの変更 in the picker: the folder typed into the folder dialog and taken with Enter.
    void ChangeFolder(const QString& picker, const QString& folder, const QString& step)
    {
        ASSERT_TRUE(desk.Activate(picker));
        ASSERT_TRUE(desk.Click(picker, QPoint(desk.Geometry(picker).width() - 72, 21)));
        const QString dialog =
            WaitWindow(QStringLiteral("^フォルダの選択"), step + QStringLiteral(" folder dialog"));
        ASSERT_FALSE(dialog.isEmpty());
        ASSERT_TRUE(desk.Type(folder));
        ASSERT_TRUE(desk.Keys({QStringLiteral("Return")}));
        ASSERT_TRUE(WaitGone(QStringLiteral("^フォルダの選択"), step + QStringLiteral(" folder chosen")));
    }

    // 選択 in the picker, for the first picture of its folder.
    void Choose(const QString& picker, const QString& step)
    {
        ASSERT_TRUE(desk.Activate(picker));
        ASSERT_TRUE(desk.Click(picker, QPoint(78, 66)));
        const QRect client = desk.Geometry(picker);
        ASSERT_TRUE(desk.Click(picker, QPoint(client.width() - 138, client.height() - 23)));
        Shot(step);
    }
};

TEST_F(PicturePickerTest, APictureChosenAfterAFolderChangeArrivesAsAFrameAndAsABackground)
{
    const QString sub = PictureFolder() + QStringLiteral("sub");
    ASSERT_TRUE(QDir().mkpath(sub));
    ASSERT_TRUE(MakePicture(PictureFolder() + QStringLiteral("red.bmp"), QColor(255, 0, 0)));
    ASSERT_TRUE(MakePicture(sub + QStringLiteral("/blue.bmp"), QColor(0, 0, 255)));

    // A new message side.
    const QString designer =
        OpenNewDesigner(QStringLiteral("d"), QStringLiteral("文面印刷"), QStringLiteral("用紙の設定"));
    ASSERT_FALSE(designer.isEmpty());

    // イラストの選択: the picker starts over the designer.
    ASSERT_TRUE(desk.Activate(designer));
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+e"), QStringLiteral("i")}));
    const QString picker = WaitWindow(QStringLiteral("^画像参照ツール"), QStringLiteral("picker"));
    ASSERT_FALSE(picker.isEmpty());
    WaitUntil([&] { return !desk.FramedGeometry(picker).isNull(); });
    const QRect over = desk.FramedGeometry(designer);
    EXPECT_TRUE(over.contains(desk.FramedGeometry(picker).center()))
        << "the picker opened at " << desk.Geometry(picker).x() << ',' << desk.Geometry(picker).y()
        << ", not over the designer at " << over.x() << ',' << over.y();

    ChangeFolder(picker, sub, QStringLiteral("illustration"));
    ASSERT_FALSE(HasFatalFailure());
    Choose(picker, QStringLiteral("blue chosen"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitUntil([&] {
        desk.Activate(designer);
        return Count(designer, qRgb(0, 0, 255)) > 1000;
    })) << "the picture chosen after the folder change did not arrive as an illustration";
    Shot(QStringLiteral("illustration arrived"));

    // 背景の選択 → 画像を使用 → 画像を選択, the picker's folder changed back, the red picture chosen.
    ASSERT_TRUE(desk.Activate(designer));
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+e"), QStringLiteral("b")}));
    const QString back = WaitWindow(QStringLiteral("^背景の選択"), QStringLiteral("background dialog"));
    ASSERT_FALSE(back.isEmpty());
    ASSERT_TRUE(desk.Click(back, QPoint(101, 48)));
    ASSERT_TRUE(desk.Click(back, QPoint(60, 95)));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Windows(QStringLiteral("^画像参照ツール")).isEmpty(); }));
    ChangeFolder(picker, PictureFolder().chopped(1), QStringLiteral("background"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(desk.Windows(QStringLiteral("^背景の選択")).isEmpty())
        << "the folder change closed the dialog";
    Choose(picker, QStringLiteral("red chosen"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitUntil([&] {
        desk.Activate(back);
        return Count(back, qRgb(255, 0, 0)) > 1000;
    })) << "the picture chosen after the folder change did not reach the background dialog";
    ASSERT_TRUE(desk.ClickScreen(desk.Geometry(back).bottomRight() - QPoint(138, 22)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^背景の選択"), QStringLiteral("background taken")));
    EXPECT_TRUE(WaitUntil([&] { return Count(designer, qRgb(255, 0, 0)) > 10000; }))
        << "the background does not show on the paper";
}

} // namespace
