// The designer windows of the print menu as a person meets them: the start menu and the new paper chosen with
// the mouse, the new layout saved with Ctrl+S under a typed title, and the window closed by its frame's ×.
#include "e2e/ProgramDesk.h"

#include <QDirIterator>

namespace {

struct DesignerCase
{
    const char* name;
    QStringList open;  // keys on the address list
    QString caption;   // the window's caption
    QString paper;     // the caption of its new paper dialog
};

void PrintTo(const DesignerCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesignerWindowTest : public ProgramDesk, public ::testing::WithParamInterface<DesignerCase>
{
protected:
    QStringList Layouts() const
    {
        QStringList files;
        QDirIterator it(Root(), {QStringLiteral("*.gp?")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
};

TEST_P(DesignerWindowTest, MakesANewLayoutSavesItWithCtrlSAndCloses)
{
    const DesignerCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    const QString designer = OpenNewDesigner(c.open.last(), c.caption, c.paper);
    ASSERT_FALSE(designer.isEmpty());

    const QStringList before = Layouts();
    ASSERT_TRUE(desk.Activate(designer));
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+s")}));
    const QString save = WaitWindow(QStringLiteral("^名前を付けて保存"), name + QStringLiteral(" Ctrl+S"));
    ASSERT_FALSE(save.isEmpty());
    const QRect saveClient = desk.Geometry(save);
    ExpectTypingArrives(save, saveClient.bottomRight() - QPoint(192, 50) - saveClient.topLeft(),
                        name + QStringLiteral(" title"));
    ASSERT_TRUE(desk.ClickScreen(saveClient.bottomRight() - QPoint(138, 21)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^名前を付けて保存"), name + QStringLiteral(" saved")));
    QStringList after;
    const bool saved = WaitUntil([&] {
        after = Layouts();
        return after.size() > before.size();
    });
    EXPECT_TRUE(saved) << name.toStdString() << ": Ctrl+S wrote no layout file";
    EXPECT_FALSE(desk.Windows(u'^' + c.caption + QStringLiteral(" - e2e417")).isEmpty())
        << name.toStdString() << ": the caption does not name the saved layout";

    ASSERT_TRUE(desk.ClickFrameClose(designer));
    WaitGone(u'^' + c.caption + QStringLiteral(" - "), name + QStringLiteral(" closed by the frame"));
}

const DesignerCase Designers[] = {
    {"AddressPrint", {QStringLiteral("alt+p"), QStringLiteral("a")}, QStringLiteral("宛名印刷"), QStringLiteral("新規作成")},
    {"LabelPrint", {QStringLiteral("alt+p"), QStringLiteral("b")}, QStringLiteral("ラベル印刷"), QStringLiteral("新規作成")},
    {"CardPrint", {QStringLiteral("alt+p"), QStringLiteral("c")}, QStringLiteral("名刺印刷"), QStringLiteral("新規作成")},
    {"DesignPrint", {QStringLiteral("alt+p"), QStringLiteral("d")}, QStringLiteral("文面印刷"), QStringLiteral("用紙の設定")},
};

INSTANTIATE_TEST_SUITE_P(PrintMenu, DesignerWindowTest, ::testing::ValuesIn(Designers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
