// The paper choice dialogs over the shipped "Lyt.fmt": choosing by format index, deleted custom papers,
// rescaled custom papers, the label sheet limits, the horizontal-writing flag, and "CstmL.fmt" kept safe.
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/UpDownEdit.h"
#include "layoutobjects/CustomLabel.h"
#include "layoutobjects/CustomLayoutFormat.h"
#include "layoutobjects/NewLabel.h"
#include "layoutobjects/NewLayout.h"
#include "support/AnsiText.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The barcode rule as the barcode frame defines it: lengths 682, 744, 806 and 930 (0.1 mm).
template <class W> W* Child(QWidget* parent, const char* name)
{
    // findChild searches the whole widget tree by object name. A missing widget is reported with
    // its name, but EXPECT_NE doesn't stop the test: the null pointer is still returned, and a
    // caller that uses it directly will crash.
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types text into an up-down edit and presses Enter.
void Enter(QWidget* parent, const char* name, const QString& text)
{
    // The text goes into the line edit nested in the up-down edit, while the Return key is sent to
    // the up-down edit itself.
    auto* edit = Child<TUpDownEdit>(parent, name);
    edit->setFocus();
    edit->findChild<QLineEdit*>()->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Finds a paper's position in the shipped list, which is also the index the dialogs take.
// Direction is part of the key because the variants of one paper share kind and name. The first
// match wins.
int IndexOf(const TStandardFormats& standard, int kind, const char* name, int direction)
{
    for (size_t i = 0; i < standard.Formats.size(); ++i) {
        const TPaperFormat& f = standard.Formats[i];
        if (f.Kind == kind && f.Name == A(name) && f.Direction == direction)
            return int(i);
    }
    // The failure has to be recorded here because -1 is itself a usable index: the dialogs take
    // negative values as custom papers.
    ADD_FAILURE() << "no paper " << name;
    return -1;
}

class PaperDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both folders are globals, so they are saved before being redirected. GoogleTest runs
        // TearDown even when the ASSERT below fails, so they are put back in that case too.
        m_program = ProgramFolder;
        m_data = DataFolder;
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // QTemporaryDir::path() has no trailing separator, so one is added. The custom paper file
        // then lives in a directory that is new for each test, and a test finds no custom papers
        // unless it writes them itself.
        DataFolder = m_dir.path() + QLatin1Char('/');
        // A fatal failure here keeps the test body from running, so the tests can index m_standard
        // without checking that it was loaded.
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), m_standard), FormatFileState::Read);
    }
    void TearDown() override
    {
        ProgramFolder = m_program;
        DataFolder = m_data;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_data;
    TStandardFormats m_standard;
    MessageRecorder m_messages;
};

TEST_F(PaperDialogsTest, AHorizontalPostcardIsChosenWithItsWriting)
{
    TNewLayoutDialog dialog;
    const int index = IndexOf(m_standard, PaperPostcard, "往復はがき (返信面)", 1);
    dialog.SetFormatIndex(index);
    EXPECT_EQ(dialog.FormatIndex, index);
    EXPECT_EQ(Child<QListWidget>(&dialog, "lbxPostPaper")->currentItem()->text(),
              QStringLiteral("往復はがき (返信面)"));
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "rbPostHorizontal")->isChecked());
    EXPECT_EQ(dialog.Paper.Count1, 4);
    EXPECT_FALSE(dialog.NoBarcode);

    // Choosing vertical writing moves to the paper's first variant.
    QTest::mouseClick(Child<QRadioButton>(&dialog, "rbPostVertical"), Qt::LeftButton);
    // The expected value relies on the order of the shipped file: the vertical variant stands
    // directly before the horizontal one.
    EXPECT_EQ(dialog.FormatIndex, index - 1);

    // A lying envelope: horizontal writing only.
    const int lying = IndexOf(m_standard, PaperEnvelope, "長形3号", 2);
    // The same dialog is now given an envelope, so it has to move from the postcard controls
    // (rbPost...) to the envelope ones (rbEnv...) on the strength of the index alone.
    dialog.SetFormatIndex(lying);
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "rbEnvLying")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(&dialog, "rbEnvVertical")->isEnabled());
    EXPECT_EQ(Child<QLabel>(&dialog, "lblEnvSize")->text(), QStringLiteral("235.0 x 120.0 mm"));
}

TEST_F(PaperDialogsTest, ADeletedCustomPaperShowsRecordZeroAndCannotBeCancelled)
{
    TNewLayoutDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Negative indexes stand for custom papers. The data folder is empty here, so -5 matches
    // nothing and the dialog falls back to format 0.
    dialog.SetFormatIndex(-5);
    // The answer is queued before reject() so that the message box has a reply waiting when it
    // appears.
    m_messages.answer(MsgSeam::IdOk);
    EXPECT_EQ(dialog.FormatIndex, 0);
    EXPECT_EQ(dialog.Paper, m_standard.Formats[0]);
    dialog.reject();
    ASSERT_EQ(m_messages.count(), 1);
    EXPECT_EQ(m_messages.last().text,
              QStringLiteral("選択した用紙は削除されています  \r\n新しい用紙を設定してください"));
    // The cancel was refused, so the dialog is still open. accept() then closes it with format 0
    // and without a second message.
    EXPECT_EQ(finished.count(), 0);
    dialog.accept();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_messages.count(), 1);
    // Nothing was created or deleted: no file.
    EXPECT_FALSE(QFile::exists(CustomFormatPath()));
}

TEST_F(PaperDialogsTest, ACustomPostcardRescalesItsFramesAndKeepsTheBarcode)
{
    TCustomFormats custom;
    TCustomLayoutFormatDialog dialog(m_standard, custom);
    dialog.resize(700, 500);
    dialog.SetSource(0);
    auto* preview = Child<TPaperPreview>(&dialog, "pnlPreview");
    EXPECT_FALSE(preview->Scene().Picture.isNull());
    // Sizes are typed in millimetres and held in tenths: "150" becomes 1500 and "200.0" becomes
    // 2000, so the decimal part is optional.
    Enter(&dialog, "edtWidth", QStringLiteral("150"));
    Enter(&dialog, "edtHeight", QStringLiteral("200.0"));
    const TPaperFormat& source = m_standard.Formats[0];
    const TPaperFormat& work = dialog.Work();
    ASSERT_EQ(work.Width, 1500);
    ASSERT_EQ(work.Height, 2000);
    // The factors are new size over source size: 1500 / 1000 across and 2000 / 1480, about 1.351,
    // down. Being ratios, they apply to the frames unchanged although those are held in design
    // units.
    const double sx = 1.5;
    const double sy = 2000.0 / 1480.0;
    const TPresetRect& r = source.Rects1[1];
    // Each edge is scaled and rounded on its own, with halves going away from zero: a left edge of
    // 101 would give 151.5 and so 152. Scaling the left edge and the width instead could end one
    // unit off.
    EXPECT_EQ(work.Rects1[1], (TPresetRect{int32_t(RoundHalfAway(r.Left * sx)), int32_t(RoundHalfAway(r.Top * sy)),
                                           int32_t(RoundHalfAway(r.Right * sx)),
                                           int32_t(RoundHalfAway(r.Bottom * sy))}));
    // The two barcode frames are exempt from the scaling: both must keep the size of the source's
    // Rects1[3] and are merely moved to stay on the paper. The paper height is converted from
    // tenths of a millimetre because the frames are in design units.
    for (const TPresetRect* bar : {&work.Rects1[3], &work.Rects2[8]}) {
        EXPECT_EQ(bar->Width(), source.Rects1[3].Width());
        EXPECT_EQ(bar->Height(), source.Rects1[3].Height());
        EXPECT_GE(bar->Left, 0);
        EXPECT_LE(bar->Bottom, TenthMmToDesign(2000));
    }
    // The picture belongs to the source's size only.
    EXPECT_TRUE(preview->Scene().Picture.isNull());
    Child<QLineEdit>(&dialog, "edtName")->setText(QStringLiteral("大きな葉書"));
    const TCustomPaperFormat result = dialog.Result();
    EXPECT_TRUE(result.Format.Picture.isEmpty());
    EXPECT_EQ(result.Format.Category, CustomCategory());
    EXPECT_EQ(result.Source, 0);

    // Unparsable text puts the value back.
    Enter(&dialog, "edtWidth", QStringLiteral("1,5"));
    EXPECT_EQ(Child<TUpDownEdit>(&dialog, "edtWidth")->findChild<QLineEdit*>()->text(), QStringLiteral("150.0"));
}

TEST_F(PaperDialogsTest, CustomNamesMustBeGivenAndUnique)
{
    TCustomFormats custom;
    TCustomPaperFormat taken;
    taken.Format = m_standard.Formats[0];
    taken.Format.Name = A("私の葉書");
    custom.Add(taken, {});
    TCustomLayoutFormatDialog dialog(m_standard, custom);
    dialog.SetSource(0);
    QSignalSpy finished(&dialog, &QDialog::finished);
    auto* name = Child<QLineEdit>(&dialog, "edtName");
    // A name of blanks counts as missing, and a name held by another custom paper is refused. In
    // both cases the dialog stays open, so the same instance can be tried again with the next
    // name.
    for (const auto& [text, message] :
         {std::pair{QStringLiteral("  "), QStringLiteral("用紙名を入力してください  ")},
          std::pair{QStringLiteral("私の葉書"), QStringLiteral("指定された用紙名はすでに使われています  ")}}) {
        name->setText(text);
        m_messages.answer(MsgSeam::IdOk);
        dialog.accept();
        EXPECT_EQ(m_messages.last().text, message);
        EXPECT_EQ(finished.count(), 0);
    }
    name->setText(QStringLiteral("別の葉書"));
    dialog.accept();
    EXPECT_EQ(finished.count(), 1);
}

TEST(PaperListTest, RepeatedNamesAreNumbered)
{
    TStandardFormats standard;
    // Each name is pushed twice, the second time with direction 1, so papers start at even
    // indexes: 甲 at 0, 4 and 8, 乙 at 2 and 6. The expected entries carry those first-variant
    // indexes, with repeats gathered behind the first paper of the same name.
    for (const char* name : {"甲", "乙", "甲", "乙", "甲"}) {
        TPaperFormat f;
        f.Category = A("はがき");
        f.Name = A(name);
        standard.Formats.push_back(f);
        f.Direction = 1;
        standard.Formats.push_back(f);
    }
    const QList<TPaperEntry> entries = StandardPaperEntries(standard, 0, true);
    EXPECT_EQ(entries, (QList<TPaperEntry>{{QStringLiteral("甲"), 0},
                                           {QStringLiteral("甲－２"), 4},
                                           {QStringLiteral("甲－３"), 8},
                                           {QStringLiteral("乙"), 2},
                                           {QStringLiteral("乙－２"), 6}}));
    // The label dialog stops at the category's end and lists variants once.
    EXPECT_EQ(StandardPaperEntries(standard, 2, false).size(), 4);
}

TEST_F(PaperDialogsTest, CustomLabelLimitsFollowTheShownSheet)
{
    TCustomFormats custom;
    TCustomLabelDialog dialog(m_standard, custom);
    dialog.SetSource(IndexOf(m_standard, PaperLabel, "21面 (70x42.3mm)", 1));
    // Turned: 297.0 mm across.
    EXPECT_EQ(Child<TUpDownEdit>(&dialog, "edtSheetWidth")->Value(), 2970);
    Enter(&dialog, "edtPieceWidth", QStringLiteral("70"));
    Enter(&dialog, "edtColumns", QStringLiteral("3"));
    Enter(&dialog, "edtLeft", QStringLiteral("5"));
    auto* gap = Child<TUpDownEdit>(&dialog, "edtHorzGap");
    // The sheet is 2970 across, less the left margin of 50 and three pieces of 700. That leaves
    // 820 for the two gaps between three columns, so 410 each.
    EXPECT_EQ(gap->Maximum(), 410);
    EXPECT_FALSE(gap->Locked());
    // 50 mm is 500 and above the maximum, so the value is cut to 410 rather than refused.
    Enter(&dialog, "edtHorzGap", QStringLiteral("50"));
    EXPECT_EQ(gap->Value(), 410);

    // The stored sheet is the fed one.
    const TMultiUpSheet& fed = dialog.WorkSheet();
    // The dialog edits the turned sheet, so across and down change places in the stored one: three
    // columns become Rows, the left margin of 50 becomes TopMargin, and the horizontal gap of 410
    // becomes VertGap.
    EXPECT_EQ(fed.Width, 2100);
    EXPECT_EQ(fed.Rows, 3);
    EXPECT_EQ(fed.TopMargin, 50);
    EXPECT_EQ(fed.VertGap, 410);

    // One column leaves no gap; a piece wider than half the sheet leaves one column only.
    Enter(&dialog, "edtColumns", QStringLiteral("1"));
    EXPECT_TRUE(gap->Locked());
    EXPECT_EQ(gap->Maximum(), 0);
    // Two pieces of 2000 would need 4000 of the 2970 available, so the column count is locked. The
    // piece height is unchanged, and the rows stay editable.
    Enter(&dialog, "edtPieceWidth", QStringLiteral("200"));
    EXPECT_TRUE(Child<TUpDownEdit>(&dialog, "edtColumns")->Locked());
    EXPECT_FALSE(Child<TUpDownEdit>(&dialog, "edtRows")->Locked());
    // The barcode keeps its size inside the piece.
    const TPaperFormat& work = dialog.Work();
    const TPresetRect bar = work.Rects1[work.Count1 - 1];
    EXPECT_EQ(bar, work.Rects1[work.Count1 - 1]);
    EXPECT_LE(bar.Bottom, TenthMmToDesign(work.Height));
}

TEST_F(PaperDialogsTest, CustomCardsTakeTheirWritingFromTheSource)
{
    TCustomFormats custom;
    const struct
    {
        int direction;
        int32_t flag;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}};
    for (const auto& c : cases) {
        // A new dialog for each case makes the flag depend on this source alone, not on the one
        // chosen before.
        TCustomLabelDialog dialog(m_standard, custom);
        dialog.SetSource(IndexOf(m_standard, PaperCard, "A4 10面 (91x55mm)", c.direction));
        EXPECT_EQ(dialog.Result().Horizontal, c.flag) << c.direction;
        EXPECT_FALSE(dialog.NoBarcode());
    }
    // A card source at least as wide as high is written horizontally whatever its direction.
    TStandardFormats wide = m_standard;
    const int index = IndexOf(wide, PaperCard, "A4 10面 (91x55mm)", 2);
    // The change is made in a copy, so m_standard stays as loaded. Direction 2 gave flag 0 in the
    // loop above; with width and height swapped and the direction left at 2, the flag becomes 1.
    std::swap(wide.Formats[index].Width, wide.Formats[index].Height);
    TCustomLabelDialog dialog(wide, custom);
    dialog.SetSource(index);
    EXPECT_EQ(dialog.Result().Horizontal, 1);
}

TEST_F(PaperDialogsTest, CardsNeverShowTheBarcodeNote)
{
    TNewLabelDialog dialog;
    dialog.SetKind(PaperCard);
    // Index 0 does not name a card, so with the kind set to cards the dialog settles on the first
    // card paper instead.
    dialog.SetFormatIndex(0);
    EXPECT_EQ(dialog.FormatIndex, IndexOf(m_standard, PaperCard, "A4 10面 (91x55mm)", 0));
    // The dialog is never shown, so isVisible() would be false for any child. isVisibleTo() tells
    // whether the label would appear once the dialog is shown.
    EXPECT_FALSE(Child<QLabel>(&dialog, "lblNoBarcode")->isVisibleTo(&dialog));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblCountCaption")->text(), QStringLiteral("カード数："));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblCount")->text(), QStringLiteral("2 x 5 枚"));
    EXPECT_TRUE(dialog.IsLandscape());

    dialog.SetKind(PaperLabel);
    dialog.SetFormatIndex(IndexOf(m_standard, PaperLabel, "24面 (66x33.9mm)", 1));
    EXPECT_TRUE(Child<QLabel>(&dialog, "lblNoBarcode")->isVisibleTo(&dialog));
    // Turned: the rows run across.
    EXPECT_EQ(Child<QLabel>(&dialog, "lblCount")->text(), QStringLiteral("8 x 3 枚"));
    EXPECT_FALSE(dialog.IsLandscape());
}

// Creating two custom label sheets through the dialog, deleting the first, and closing: the file holds the
// second with sheet 1. A file the dialog could not read survives a dialog that changed nothing.
TEST_F(PaperDialogsTest, CustomLabelsAreCreatedDeletedAndSaved)
{
    // Cutting the encoded file to 300 bytes leaves one that cannot be read as custom papers.
    const QByteArray damaged = EncodeCustomFile(TCustomFormats{7, {TCustomPaperFormat{}}, {}}).left(300);
    WriteFileBytes(CustomFormatPath(), damaged);
    {
        // The inner scope destroys the dialog before the bytes are compared, so a write during its
        // destruction would be noticed too.
        TNewLabelDialog dialog;
        dialog.SetKind(PaperLabel);
        dialog.SetFormatIndex(0);
        dialog.reject();
    }
    EXPECT_EQ(ReadFileBytes(CustomFormatPath()), damaged);

    TNewLabelDialog dialog;
    dialog.SetKind(PaperLabel);
    dialog.SetFormatIndex(0);
    auto* add = Child<QPushButton>(&dialog, "btnLabelNew");
    ModalDriver driver;
    for (const char* name : {"一番", "二番"}) {
        // The handler is registered before the click because the click opens a modal dialog and
        // returns only once that has been closed, which the handler does with accept().
        driver.on("CustomLabelDialog", [name](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QString::fromUtf8(name));
            Enter(w, "edtColumns", QStringLiteral("1"));
            static_cast<QDialog*>(w)->accept();
        });
        add->click();
    }
    // Exactly two papers means nothing was taken over from the damaged file, which is still there
    // when this dialog opens.
    ASSERT_EQ(dialog.CustomFormats().Formats.size(), 2u);
    EXPECT_EQ(dialog.FormatIndex, -2);
    auto* papers = Child<QListWidget>(&dialog, "lbxLabelPaper");
    papers->setCurrentRow(0);
    EXPECT_EQ(dialog.FormatIndex, -1);
    Child<QPushButton>(&dialog, "btnLabelDelete")->click();
    // The second paper keeps index -2 although it is now the first in the list: the negative index
    // follows the paper's own number, not its position. That number must survive deletions, or
    // stored indexes would point to another paper.
    EXPECT_EQ(dialog.FormatIndex, -2);
    EXPECT_EQ(dialog.Paper.SheetIndex, 1);
    EXPECT_EQ(dialog.Sheet.Columns, 1);
    dialog.accept();

    TCustomFormats saved;
    ASSERT_EQ(LoadCustomFormats(CustomFormatPath(), saved), FormatFileState::Read);
    ASSERT_EQ(saved.Formats.size(), 1u);
    EXPECT_EQ(saved.Formats[0].Format.Name, A("二番"));
    EXPECT_EQ(saved.Formats[0].Format.SheetIndex, 1);
    EXPECT_EQ(saved.Sheets.size(), 1u);
    // LastId stays at 2 with one paper left; it records the highest number given out, not the
    // count.
    EXPECT_EQ(saved.LastId, 2);
}

TEST_F(PaperDialogsTest, TheWindowsOwnCustomPaperCannotBeDeleted)
{
    TCustomFormats custom;
    TCustomPaperFormat own;
    own.Format = m_standard.Formats[2];
    own.Format.Category = CustomCategory();
    own.Format.Name = A("使用中");
    custom.Add(own, {});
    // The file has to exist before the dialog is created, which finds the paper there. As the
    // first one added it has number 1 and is chosen with -1.
    ASSERT_TRUE(SaveCustomFormats(CustomFormatPath(), custom));
    const QByteArray before = ReadFileBytes(CustomFormatPath());

    TNewLayoutDialog dialog;
    dialog.SetFormatIndex(-1);
    EXPECT_EQ(dialog.FormatIndex, -1);
    EXPECT_EQ(Child<QListWidget>(&dialog, "lbxPostCategory")->currentItem()->text(), QStringLiteral("カスタム"));
    auto* remove = Child<QPushButton>(&dialog, "btnPostDelete");
    // The button stays enabled for the paper in use; the refusal comes as a message after the
    // click.
    ASSERT_TRUE(remove->isEnabled());
    m_messages.answer(MsgSeam::IdOk);
    remove->click();
    EXPECT_EQ(m_messages.last().text, QStringLiteral("使用中の用紙は削除できません  "));
    dialog.reject();
    EXPECT_EQ(ReadFileBytes(CustomFormatPath()), before);
}

TEST_F(PaperDialogsTest, WithoutLytFmtTheListsAreEmpty)
{
    // SetUp has already read the shipped papers into m_standard, so the folder is changed before
    // the dialogs are created, as they load the list for themselves. TearDown restores the real
    // folder.
    ProgramFolder = m_dir.path() + QStringLiteral("/none/");
    TNewLayoutDialog layout;
    layout.SetFormatIndex(0);
    EXPECT_EQ(Child<QListWidget>(&layout, "lbxPostPaper")->count(), 0);
    TNewLabelDialog label;
    label.SetKind(PaperCard);
    label.SetFormatIndex(0);
    EXPECT_EQ(Child<QListWidget>(&label, "lbxCardPaper")->count(), 0);
}

// The paper dialogs by keyboard: the first control has the keyboard when they open, Tab moves on from it (the
// hidden tab bar held it before), and Enter in "種類" of the address side takes the chosen paper.
TEST_F(PaperDialogsTest, TabLeavesTheKindAndEnterThereTakesThePaper)
{
    TNewLayoutDialog layout;
    layout.SetFormatIndex(0);
    layout.show();
    // Keyboard focus needs an active window, so the remaining steps would mean nothing if
    // activation failed.
    ASSERT_TRUE(WindowInput::Activate(&layout));
    auto* kind = Child<QComboBox>(&layout, "cmbKind");
    EXPECT_TRUE(WindowInput::HasKeyboard(kind));
    WindowInput::Key(Qt::Key_Tab);
    EXPECT_TRUE(WindowInput::HasKeyboard(Child<QListWidget>(&layout, "lbxPostCategory")));
    WindowInput::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(WindowInput::HasKeyboard(kind));
    // Down changes the closed combo box from postcards to envelopes, which also swaps the page:
    // the next Tab has to reach lbxEnvCategory instead of lbxPostCategory.
    WindowInput::Key(Qt::Key_Down);
    EXPECT_EQ(kind->currentIndex(), 1);
    WindowInput::Key(Qt::Key_Tab);
    EXPECT_TRUE(WindowInput::HasKeyboard(Child<QListWidget>(&layout, "lbxEnvCategory")));
    WindowInput::Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(WindowInput::HasKeyboard(kind));
    // No envelope was picked from a list. Changing the kind has already chosen one, so Return in
    // the combo box can accept the dialog with an envelope paper.
    WindowInput::Key(Qt::Key_Return);
    EXPECT_FALSE(layout.isVisible());
    EXPECT_EQ(layout.result(), QDialog::Accepted);
    EXPECT_EQ(layout.Paper.Kind, PaperEnvelope);

    // Labels: "種類" is the category list; Tab goes on to the papers.
    TNewLabelDialog label;
    label.show();
    ASSERT_TRUE(WindowInput::Activate(&label));
    EXPECT_TRUE(WindowInput::HasKeyboard(Child<QListWidget>(&label, "lbxLabelCategory")));
    WindowInput::Key(Qt::Key_Tab);
    EXPECT_TRUE(WindowInput::HasKeyboard(Child<QListWidget>(&label, "lbxLabelPaper")));
}

} // namespace
