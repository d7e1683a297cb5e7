// Text editing dialog: the form and its stored size, the example library, append and rewrite.
#include "layoutobjects/WordEdit.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/WindowPlace.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

// Lets the user edit a text and its writing direction, with an optional pane from which ready-made
// examples are appended or put in its place. Showing the dialog reads an index of classes;
// choosing a class loads its examples, choosing a heading displays one, and the buttons copy it
// into the memo. List rows serve as indices into m_exampleFiles and m_examples, so a list and its
// array have to be refilled together. m_example records whether the pane is open and has to be set
// before ShowExamples is called. Pane state and size are saved on closing, whatever the result.
const QString Section = QStringLiteral("WORDEDIT");
constexpr int FormWidth = 560;
constexpr int WordEditMinWidth = 500;
constexpr int MinHeightHidden = 179;
constexpr int MinHeightShown = 451;
// The shown minimum is the hidden one plus the pane, 179 + 272 = 451, so a change to one of the
// three has to be carried into the others.
constexpr int PaneHeight = 272;
const QString NoIndexText = QStringLiteral("例分ファイルが見つかりません");
const QString NoDataText = QStringLiteral("例文データがありません");

QString row(int number, const QString& text)
{
    return QString::number(number) + QStringLiteral(": ") + text;
}

void addRow(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(-1, list->fontMetrics().height() + 2));
}

// The parts are joined as they stand, so ProgramFolder has to end with a separator.
QString commonFolder()
{
    return ProgramFolder + QStringLiteral("Common/");
}

} // namespace

TWordEditDialog::TWordEditDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WordEditDialog"));
    setWindowTitle(QStringLiteral("文章の編集"));
    SetHelpContext(this, WordEditHelp);
    // ShowExamples asks this for the available room when it enlarges the form. The screen is
    // looked up at each call, so a dialog moved to another monitor gets that monitor's area.
    WorkArea = [this] {
        const QScreen* s = screen();
        return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    };
    BuildWindow();
    // BuildWindow leaves the pane visible, so state, minimum and size start out as shown;
    // LoadSettings then closes the pane if the setting says so.
    m_example = 1;
    setMinimumSize(ScaleByDpi(WordEditMinWidth, 1), ScaleByDpi(MinHeightShown, 1));
    resize(ScaleByDpi(FormWidth, 1), ScaleByDpi(MinHeightShown, 1));
    LoadSettings();
}

TWordEditDialog::~TWordEditDialog() = default;

void TWordEditDialog::BuildWindow()
{
    auto* root = new QVBoxLayout(this);

    pnlWords = Named<QWidget>(this, "pnlWords");
    auto* words = new QVBoxLayout(pnlWords);
    words->setContentsMargins(0, 0, 0, 0);
    memWords = Named<QPlainTextEdit>(pnlWords, "memWords");
    memWords->setLineWrapMode(QPlainTextEdit::NoWrap);
    memWords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memWords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetImeMode(memWords, imHira);
    QFont wordsFont(QStringLiteral("ＭＳ Ｐゴシック"));
    wordsFont.setPixelSize(15);
    memWords->setFont(wordsFont);
    words->addWidget(memWords, 1);
    auto* direction = new QHBoxLayout;
    rbVertical = Named<QRadioButton>(pnlWords, "rbVertical", QStringLiteral("縦書き"));
    rbHorizontal = Named<QRadioButton>(pnlWords, "rbHorizontal", QStringLiteral("横書き"));
    direction->addWidget(new QLabel(QStringLiteral("方向"), pnlWords));
    for (QRadioButton* r : {rbVertical, rbHorizontal}) {
        PaintCheckedBlue(r);
        direction->addWidget(r);
    }
    direction->addStretch();
    words->addLayout(direction);
    // The text takes the stretch and the pane has a fixed height, so enlarging the form by one
    // pane height while opening the pane leaves the memo about as tall as before.
    root->addWidget(pnlWords, 1);

    pnlExample = Named<QWidget>(this, "pnlExample");
    pnlExample->setFixedHeight(ScaleByDpi(PaneHeight, 1));
    auto* pane = new QGridLayout(pnlExample);
    pane->setContentsMargins(0, 0, 0, 0);
    lbClass = Named<QListWidget>(pnlExample, "lbClass");
    lbIndex = Named<QListWidget>(pnlExample, "lbIndex");
    memExample = Named<QPlainTextEdit>(pnlExample, "memExample");
    memExample->setReadOnly(true);
    memExample->setLineWrapMode(QPlainTextEdit::NoWrap);
    memExample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memExample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->addWidget(new QLabel(QStringLiteral("分類"), pnlExample), 0, 0);
    pane->addWidget(new QLabel(QStringLiteral("見出し"), pnlExample), 0, 1);
    pane->addWidget(lbClass, 1, 0);
    pane->addWidget(lbIndex, 1, 1);
    pane->addWidget(new QLabel(QStringLiteral("内容"), pnlExample), 2, 0, 1, 2);
    pane->addWidget(memExample, 3, 0, 1, 2);
    pane->setColumnStretch(0, 2);
    pane->setColumnStretch(1, 3);
    root->addWidget(pnlExample);

    connect(lbClass, &QListWidget::currentRowChanged, this, [this](int current) {
        if (current < 0)
            return;
        LoadExampleFile(current);
        if (lbIndex->count() > 0)
            lbIndex->setCurrentRow(0);
    });
    connect(lbIndex, &QListWidget::currentRowChanged, this, &TWordEditDialog::ShowExample);
    // The first press of a double click has already made the row current, so memExample holds its
    // text when it is appended.
    connect(lbIndex, &QListWidget::itemDoubleClicked, this, &TWordEditDialog::bbtnAppendClick);

    bbtnExample = MakeButton(this, "bbtnExample", QStringLiteral("文例を隠す(&E)"));
    bbtnAppend = MakeButton(this, "bbtnAppend", QStringLiteral("追加(&A)"));
    bbtnRewrite = MakeButton(this, "bbtnRewrite", QStringLiteral("書き換え(&R)"));
    btnOK = MakeButton(this, "btnOK", QStringLiteral("OK"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(bbtnExample, &QPushButton::clicked, this, [this] {
        m_example = m_example == 1 ? 0 : 1;
        ShowExamples(m_example == 1);
    });
    connect(bbtnAppend, &QPushButton::clicked, this, &TWordEditDialog::bbtnAppendClick);
    connect(bbtnRewrite, &QPushButton::clicked, this, &TWordEditDialog::bbtnRewriteClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("pnlGrip"));
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnExample, bbtnAppend, bbtnRewrite})
        buttons->addWidget(w);
    buttons->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{btnOK, btnCancel})
        buttons->addWidget(w);
    buttons->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    root->addLayout(buttons);
}

// ---- settings ----

int TWordEditDialog::minimumClientHeight() const
{
    return ScaleByDpi(m_example == 1 ? MinHeightShown : MinHeightHidden, 1);
}

void TWordEditDialog::LoadSettings()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const int example = ini.ReadInteger(Section, QStringLiteral("Example"), 0);
    // A missing entry reads as 0, so the pane is closed until the user has opened it once.
    // m_example goes first because ShowExamples takes the minimum height from it.
    if (example != 1) {
        m_example = 0;
        ShowExamples(false);
    }
    const QString width = QStringLiteral("Width");
    const QString height = QStringLiteral("Height");
    // The size is restored after the pane is settled: a height saved with the pane closed already
    // excludes it, and ShowExamples would take it off a second time.
    if (ini.ValueExists(Section, width) && ini.ValueExists(Section, height)) {
        const int w = ini.ReadInteger(Section, width, WordEditMinWidth);
        const int h = ini.ReadInteger(Section, height, 0);
        // The limits apply to the unscaled numbers, as stored, and scaling follows. A stored
        // height of 400 becomes 451 with the pane open and stays 400 with it closed.
        resize(ScaleByDpi(qMax(w, WordEditMinWidth), 1),
               ScaleByDpi(qMax(h, m_example == 1 ? MinHeightShown : MinHeightHidden), 1));
        FitSizeOnScreen(this);
    }
}

void TWordEditDialog::SaveSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ini.WriteInteger(Section, QStringLiteral("Example"), m_example);
    // The 0 reverses the scaling that loading applies with 1, so the stored size does not depend
    // on the display's DPI.
    ini.WriteInteger(Section, QStringLiteral("Width"), ScaleByDpi(width(), 0));
    ini.WriteInteger(Section, QStringLiteral("Height"), ScaleByDpi(height(), 0));
    ini.UpdateFile();
}

// accept, reject and the window's close button all end here, so cancelling drops the text but
// still keeps the layout.
void TWordEditDialog::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

// ---- the text ----

QStringList TWordEditDialog::GetLines() const
{
    return SplitExampleLines(memWords->toPlainText());
}

void TWordEditDialog::SetLines(const QStringList& lines)
{
    memWords->setPlainText(lines.join(QLatin1Char('\n')));
}

// A value other than 0 or 1 leaves the buttons as they are.
void TWordEditDialog::SetDirection(int direction)
{
    if (direction == 0)
        rbVertical->setChecked(true);
    else if (direction == 1)
        rbHorizontal->setChecked(true);
}

// With neither button checked, as before the first SetDirection, the answer is 1.
int TWordEditDialog::GetDirection() const
{
    return rbVertical->isChecked() ? 0 : 1;
}

void TWordEditDialog::SetEditFont(const TFontSpec& font)
{
    TFontSpec spec = font;
    if (spec.name.startsWith(QLatin1Char('@')))
        spec.name.remove(0, 1);
    MakeHorizontalFont(spec);
    // The memo shows the face at a fixed size, whatever size came in. spec is a copy, so the
    // caller's font keeps its own.
    spec.size = 11;
    memWords->setFont(ToQFont(spec));
}

void TWordEditDialog::bbtnAppendClick()
{
    // The line break is added only when text remains after trimming: "A" and example "B" give "A",
    // then "B" on the next line, while an empty memo gives just "B" without a blank line above.
    QString text = TrimBlanks(memWords->toPlainText());
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    memWords->setPlainText(text + memExample->toPlainText());
}

void TWordEditDialog::bbtnRewriteClick()
{
    // setPlainText also resets the undo history, so the replaced text cannot be brought back with
    // undo; the same holds for appending.
    memWords->setPlainText(memExample->toPlainText());
}

// ---- the example library ----

void TWordEditDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; reloading then would throw away the user's place in the lists.
    if (e->spontaneous())
        return;
    LoadExampleIndex();
    // LoadExampleIndex selects the first class with signals blocked, so the class handler, which
    // otherwise picks the first heading, has not run.
    if (lbIndex->count() > 0)
        lbIndex->setCurrentRow(0);
}

void TWordEditDialog::stopMessage(const QString& text)
{
    MessageBoxPos(this, text, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
}

void TWordEditDialog::LoadExampleIndex()
{
    const QString fileName = commonFolder() + QStringLiteral("Text/Index.rbf");
    if (!QFileInfo(fileName).isFile()) {
        stopMessage(NoIndexText);
        return;
    }
    QFile file;
    const bool opened = RegularFile::OpenWhole(fileName, file);
    // A file that could not be opened is parsed as empty data, so the class list is emptied before
    // the message appears.
    const TExampleRead<TExampleClass> index = ParseExampleIndex(opened ? file.readAll() : QByteArray());
    {
        const QSignalBlocker blocker(lbClass);
        lbClass->setUpdatesEnabled(false);
        lbClass->clear();
        m_exampleFiles.clear();
        for (const TExampleClass& c : index.items) {
            // The number is taken before the append, so the first row gets 0 + 1 = 1 and stays one
            // above its index in m_exampleFiles.
            addRow(lbClass, row(int(m_exampleFiles.size()) + 1, c.name));
            m_exampleFiles.append(c.file);
        }
        lbClass->setUpdatesEnabled(true);
    }
    // The message waits until list updates are on again, since the box is modal and the list
    // behind it has to paint. Classes read from an incomplete index stay usable.
    if (!opened || !index.complete)
        stopMessage(NoDataText);
    if (lbClass->count() > 0) {
        // Blocked so that the selection does not run the class handler as well; the file is loaded
        // once, by the direct call.
        const QSignalBlocker blocker(lbClass);
        lbClass->setCurrentRow(0);
        LoadExampleFile(0);
    }
}

void TWordEditDialog::LoadExampleFile(int index)
{
    if (index < 0 || index >= m_exampleFiles.size()) {
        stopMessage(NoDataText);
        return;
    }
    QFile file;
    if (!RegularFile::OpenWhole(ExampleFilePath(commonFolder(), m_exampleFiles[index]), file)) {
        stopMessage(NoDataText);
        return;
    }
    const TExampleRead<TExample> read = ParseExampleFile(file.readAll());
    m_examples = read.items;
    {
        const QSignalBlocker blocker(lbIndex);
        lbIndex->clear();
        // value(0) gives an empty string for an example without lines, where indexing would be out
        // of range. The number comes from the example and need not match the row.
        for (const TExample& example : m_examples)
            addRow(lbIndex, row(example.number, example.lines.value(0)));
    }
    // The old text belongs to the previous class. Callers select row 0 afterwards, which fills the
    // box again through ShowExample.
    memExample->clear();
    if (!read.complete)
        stopMessage(NoDataText);
}

void TWordEditDialog::ShowExample(int row)
{
    // The row is -1 when no heading is current; the box then keeps what it shows.
    if (row >= 0 && row < m_examples.size())
        memExample->setPlainText(m_examples[row].lines.join(QLatin1Char('\n')));
}

void TWordEditDialog::ShowExamples(bool show)
{
    // Measured before the pane is hidden. A pane that is already hidden counts with its default
    // height.
    const int pane = pnlExample->height() > 0 && pnlExample->isVisibleTo(this) ? pnlExample->height()
                                                                               : ScaleByDpi(PaneHeight, 1);
    // At 100 % a form 200 high aims for 200 + 272 = 472; measured after the minimum of 451 took
    // hold, it would aim for 723.
    if (show) {
        // Taken before the larger minimum resizes the form.
        const int target = height() + pane;
        bbtnExample->setText(QStringLiteral("文例を隠す(&E)"));
        setMinimumHeight(ScaleByDpi(MinHeightShown, 1));
        const QRect work = WorkArea();
        // resize stops at the minimum size, so on a work area lower than 451 the form is still 451
        // high.
        resize(width(), work.height() < target ? work.height() : target);
        for (QWidget* w : std::initializer_list<QWidget*>{pnlExample, bbtnAppend, bbtnRewrite})
            w->setVisible(true);
        // The frame includes the title bar and borders, which height() leaves out, so even a form
        // cut to the work area can stick out below. A bottom of 800 against 767 moves it up by 33.
        const QRect frame = frameGeometry();
        if (frame.bottom() > work.bottom())
            move(x(), y() - (frame.bottom() - work.bottom()));
    } else {
        bbtnExample->setText(QStringLiteral("文例を表示(&E)"));
        for (QWidget* w : std::initializer_list<QWidget*>{pnlExample, bbtnAppend, bbtnRewrite})
            w->setVisible(false);
        // The minimum has to fall first, or resize would stop at 451. With the pane gone, 723
        // becomes 451 and 451 becomes 179, the lowest height allowed.
        setMinimumHeight(ScaleByDpi(MinHeightHidden, 1));
        resize(width(), qMax(minimumClientHeight(), height() - pane));
    }
}
