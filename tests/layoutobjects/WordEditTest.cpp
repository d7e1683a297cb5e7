// Text editing dialog: the stored pane flag and size, the example library as shown, append and rewrite,
// the work-area rule of the pane, the direction, and what a malformed library does.
#include "layoutobjects/WordEdit.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "platform/IniFile.h"
#include "support/AnsiText.h"
#include "support/MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Points the two global folders at a temporary directory so that a dialog built in a test finds
// only what that test wrote there. The files have to be in place before the dialog is made, which
// is why each test calls the write helpers first.
class WordEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = ProgramFolder;
        m_root = DataRootFolder;
        ProgramFolder = m_dir.path() + QStringLiteral("/program/");
        DataRootFolder = m_dir.path() + QStringLiteral("/root/");
        // The Text folder is made with its parents because QFile creates a missing file but not a
        // missing folder.
        QDir().mkpath(ProgramFolder + QStringLiteral("Common/Text"));
        QDir().mkpath(DataRootFolder);
    }
    // Both globals outlive the test, so the saved values go back before m_dir is destroyed and its
    // folder deleted.
    void TearDown() override
    {
        ProgramFolder = m_program;
        DataRootFolder = m_root;
    }

    // Takes a path below Common. A failed ASSERT here leaves only this helper, not the calling
    // test, and it needs the void return type.
    static void write(const QString& relative, const char* utf8)
    {
        QFile file(ProgramFolder + QStringLiteral("Common/") + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(A(utf8));
    }
    // Stores each pair as an integer under WORDEDIT. A key left out of the list is not written,
    // which is how the tests reach the dialog's defaults.
    static void writeSettings(const QList<std::pair<QString, int>>& values)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : values)
            ini.WriteInteger(QStringLiteral("WORDEDIT"), key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A library of two classes, the first with the examples A/B/C and D.
    static void writeLibrary()
    {
        // Each index row is a class name and the path of its file, separated by a comma. One path
        // uses a backslash and the other a slash, and both must be found.
        write(QStringLiteral("Text/Index.rbf"), "挨拶,Text\\one.rbf\r\nお礼,Text/two.rbf\r\n");
        // The first number is the count of examples, and each example starts with its own line
        // count: 2 examples, then 3 lines A, B, C, then 1 line D.
        write(QStringLiteral("Text/one.rbf"), "2\r\n3\r\nA\r\nB\r\nC\r\n1\r\nD\r\n");
        write(QStringLiteral("Text/two.rbf"), "1\r\n1\r\nありがとう\r\n");
    }
    // Finds a widget by its object name, so renaming one in the dialog fails here. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    template <class W> static W* child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList rows(QWidget& dialog, const char* name)
    {
        QStringList out;
        auto* list = child<QListWidget>(dialog, name);
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty directory.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_root;
};

TEST_F(WordEdit, StoredPaneFlagAndSize)
{
    // Only the value 1 shows the pane; 2 counts as hidden. With the pane, a stored 300 by 200
    // grows to 500 by 451, while 700 by 250 without it is taken as it is. A width or height stored
    // alone is ignored and the form keeps its own width of 560.
    const struct
    {
        QList<std::pair<QString, int>> stored;
        bool shown;
        int width; // 96-dpi units; 0 = as the form is made
        int height;
    } cases[] = {
        {{}, false, 0, 0},
        {{{"Example", 2}}, false, 0, 0},
        {{{"Example", 1}}, true, 0, 0},
        {{{"Example", 1}, {"Width", 300}, {"Height", 200}}, true, 500, 451},
        {{{"Example", 0}, {"Width", 700}, {"Height", 250}}, false, 700, 250},
        {{{"Example", 0}, {"Width", 700}}, false, 0, 0},
        {{{"Example", 0}, {"Height", 300}}, false, 0, 0},
    };
    // No library is written in this test, so a message about it must not count as a failure.
    MessageRecorder messages;
    messages.allowUnexpected();
    for (const auto& c : cases) {
        // Removing the file keeps the keys of one case from reaching the next, which matters for
        // the cases that store fewer keys.
        QFile::remove(DataRootFolder + MainSettingsFileName);
        writeSettings(c.stored);
        TWordEditDialog dialog;
        SCOPED_TRACE(c.width);
        EXPECT_EQ(dialog.ExamplesShown(), c.shown);
        EXPECT_EQ(child<QPushButton>(dialog, "bbtnExample")->text(),
                  c.shown ? QStringLiteral("文例を隠す(&E)") : QStringLiteral("文例を表示(&E)"));
        if (c.width != 0)
            EXPECT_EQ(dialog.size(), QSize(ScaleByDpi(c.width, 1), ScaleByDpi(c.height, 1)));
        else
            EXPECT_EQ(dialog.width(), ScaleByDpi(560, 1));
    }
    // Closing stores the flag and the size in 96-dpi units.
    {
        // The values should come back unchanged from the scaling to pixels and back. The inner
        // block ends the dialog's life before the file is read again.
        writeSettings({{"Example", 0}, {"Width", 640}, {"Height", 260}});
        TWordEditDialog dialog;
        dialog.reject();
    }
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(ini.ReadInteger("WORDEDIT", "Width", 0), 640);
    EXPECT_EQ(ini.ReadInteger("WORDEDIT", "Height", 0), 260);
    // The default -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.ReadInteger("WORDEDIT", "Example", -1), 0);
}

TEST_F(WordEdit, LibraryRowsAndAppendRules)
{
    writeLibrary();
    writeSettings({{"Example", 1}});
    TWordEditDialog dialog;
    dialog.show();
    EXPECT_EQ(rows(dialog, "lbClass"), (QStringList{"1: 挨拶", "2: お礼"}));
    EXPECT_EQ(rows(dialog, "lbIndex"), (QStringList{"1: A", "2: D"}));
    auto* memExample = child<QPlainTextEdit>(dialog, "memExample");
    // The lines of an example are joined by single newlines, with none after the last.
    EXPECT_EQ(memExample->toPlainText(), "A\nB\nC");

    auto* memWords = child<QPlainTextEdit>(dialog, "memWords");
    auto* append = child<QPushButton>(dialog, "bbtnAppend");
    // The text is trimmed at both ends before the example is added on a new line. Text of nothing
    // but blanks counts as empty, so no blank line comes before the A.
    const struct
    {
        const char* text;
        const char* result;
    } appends[] = {
        {"abc\n\n", "abc\nA\nB\nC"}, {"", "A\nB\nC"}, {" \n\t", "A\nB\nC"}, {"  x  ", "x\nA\nB\nC"}};
    for (const auto& c : appends) {
        SCOPED_TRACE(c.text);
        memWords->setPlainText(QString::fromUtf8(c.text));
        append->click();
        EXPECT_EQ(memWords->toPlainText(), QString::fromUtf8(c.result));
    }
    // The editor still holds the result of the last case, "  x  ", so the lines start with the
    // trimmed x.
    EXPECT_EQ(dialog.GetLines(), (QStringList{"x", "A", "B", "C"}));
    child<QListWidget>(dialog, "lbIndex")->setCurrentRow(1);
    // Unlike append, rewrite drops what the editor held and leaves only the selected example.
    child<QPushButton>(dialog, "bbtnRewrite")->click();
    EXPECT_EQ(memWords->toPlainText(), "D");

    // Changing the class refills the example list and selects its first row, so the preview
    // changes without a row being set here.
    child<QListWidget>(dialog, "lbClass")->setCurrentRow(1);
    EXPECT_EQ(rows(dialog, "lbIndex"), QStringList{"1: ありがとう"});
    EXPECT_EQ(memExample->toPlainText(), "ありがとう");
}

TEST_F(WordEdit, MissingAndMalformedLibrary)
{
    // A missing index has a message of its own. An index row without a path ends the reading, so C
    // is not listed after B. A class whose file is missing or starts with a non-number stays
    // listed without examples, and a file that promises 3 examples but holds 1 keeps that one.
    const struct
    {
        const char* index; // null: no index file
        const char* first; // the first class's file, null: none
        QString message;
        int classes;
        int examples;
    } cases[] = {
        {nullptr, nullptr, QStringLiteral("例分ファイルが見つかりません"), 0, 0},
        {"A,Text/one.rbf\r\nB\r\nC,Text/one.rbf\r\n", "1\r\n1\r\nX\r\n",
         QStringLiteral("例文データがありません"), 1, 1},
        {"A,Text/one.rbf\r\n", "abc\r\n", QStringLiteral("例文データがありません"), 1, 0},
        {"A,Text/one.rbf\r\n", "3\r\n1\r\nX\r\n", QStringLiteral("例文データがありません"), 1, 1},
        {"A,Text/one.rbf\r\n", nullptr, QStringLiteral("例文データがありません"), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + std::to_string(c.classes));
        // The folder is emptied for each case, or a one.rbf from the case before would hide that
        // this one has none.
        QDir(ProgramFolder + QStringLiteral("Common/Text")).removeRecursively();
        QDir().mkpath(ProgramFolder + QStringLiteral("Common/Text"));
        if (c.index)
            write(QStringLiteral("Text/Index.rbf"), c.index);
        if (c.first)
            write(QStringLiteral("Text/one.rbf"), c.first);
        MessageRecorder messages;
        // The answer is set before the dialog exists, so it is ready whenever the message comes.
        messages.answer(MsgSeam::IdOk);
        TWordEditDialog dialog;
        dialog.show();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, c.message);
        // The mask 0xF0 keeps the icon bits and leaves the button flags out of the comparison.
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
        EXPECT_EQ(child<QListWidget>(dialog, "lbClass")->count(), c.classes);
        EXPECT_EQ(child<QListWidget>(dialog, "lbIndex")->count(), c.examples);
        // The text stays editable.
        dialog.SetLines({"abc"});
        EXPECT_EQ(dialog.GetLines(), QStringList{"abc"});
    }
}

TEST_F(WordEdit, PaneStaysInsideTheWorkArea)
{
    writeSettings({{"Example", 0}});
    writeLibrary();
    TWordEditDialog dialog;
    const QRect work(0, 0, 1000, 520);
    // Replacing the work area makes the result independent of the screen the test runs on.
    dialog.WorkArea = [work] { return work; };
    dialog.show();
    dialog.move(10, 200);
    // Made taller by hand: with the pane it would not fit.
    dialog.resize(dialog.width(), 300);
    auto* toggle = child<QPushButton>(dialog, "bbtnExample");
    // At 96 dpi the form would need 300 + 272 = 572 pixels, but the area has 520. The height is
    // cut to 520 and the form, which stood at 200, moves up until its bottom edge meets the
    // area's.
    toggle->click();
    EXPECT_TRUE(dialog.ExamplesShown());
    EXPECT_EQ(dialog.height(), work.height());
    EXPECT_EQ(dialog.frameGeometry().bottom(), work.bottom());
    EXPECT_TRUE(child<QWidget>(dialog, "pnlExample")->isVisible());
    // At 96 dpi 520 - 272 leaves 248, which is above the minimum of 179. The form therefore does
    // not return to its earlier 300.
    toggle->click();
    EXPECT_FALSE(child<QWidget>(dialog, "pnlExample")->isVisible());
    EXPECT_FALSE(child<QPushButton>(dialog, "bbtnAppend")->isVisible());
    // Hiding takes the pane's height off the clamped form.
    EXPECT_EQ(dialog.height(), qMax(work.height() - ScaleByDpi(272, 1), ScaleByDpi(179, 1)));
}

// Showing and hiding the pane adds and takes its height once each time.
TEST_F(WordEdit, PaneTogglesTheHeightByThePane)
{
    writeSettings({{"Example", 0}});
    writeLibrary();
    TWordEditDialog dialog;
    // The area is far taller than the 451 of the open form, so no clamping disturbs the heights.
    dialog.WorkArea = [] { return QRect(0, 0, 1600, 1200); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int hidden = ScaleByDpi(179, 1), shown = ScaleByDpi(451, 1);
    EXPECT_EQ(dialog.height(), hidden);
    auto* toggle = child<QPushButton>(dialog, "bbtnExample");
    for (int expected : {shown, hidden, shown, hidden}) {
        // The click goes to the window at the button's position, not to the button itself, so the
        // button must really be there. The position is worked out anew each round because the
        // layout may have moved it.
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          toggle->mapTo(&dialog, toggle->rect().center()));
        // Resizes and layout requests still in the queue are handled before the height is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.height(), expected);
    }
}

TEST_F(WordEdit, DirectionAndFont)
{
    MessageRecorder messages;
    messages.allowUnexpected();
    TWordEditDialog dialog;
    auto* vertical = child<QRadioButton>(dialog, "rbVertical");
    auto* horizontal = child<QRadioButton>(dialog, "rbHorizontal");
    dialog.SetDirection(1);
    EXPECT_EQ(dialog.GetDirection(), 1);
    EXPECT_EQ(horizontal->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // The value 2 selects horizontal writing just as 1 does.
    dialog.SetDirection(2);
    EXPECT_TRUE(horizontal->isChecked());
    EXPECT_FALSE(vertical->isChecked());
    dialog.SetDirection(0);
    EXPECT_EQ(dialog.GetDirection(), 0);
    EXPECT_NE(horizontal->palette().color(QPalette::WindowText), QColor(Qt::blue));

    // The editor takes the face name without its leading @, which on Windows marks the variant for
    // vertical writing, and shows it at 11 points whatever the size given.
    TFontSpec font;
    font.name = QStringLiteral("@ＭＳ 明朝");
    font.size = 30;
    font.escapement = 2700;
    dialog.SetEditFont(font);
    const QFont shown = child<QPlainTextEdit>(dialog, "memWords")->font();
    EXPECT_FALSE(shown.family().startsWith(QLatin1Char('@')));
    EXPECT_EQ(shown.pointSize(), 11);
}

} // namespace
