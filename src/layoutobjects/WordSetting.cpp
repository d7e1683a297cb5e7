// Text display settings dialog: the three pages, the preview and what each control does to the copy.
#include "layoutobjects/WordSetting.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/PDFHelp.h"
#include "core/PaintPanel.h"
#include "core/UpDownEdit.h"
#include "layoutobjects/SettingDialogSub.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The constructor loads the page and the destructor saves it under this one key.
const QString PageKey = QStringLiteral("WordSet");
constexpr int PreviewSide = 239;

// Makes a radio button whose "tag" property holds its digit, 0 to 2, in the alignment number.
// alignmentClick reads the digit back, so the buttons need no separate cases there.
QRadioButton* wordRadio(QWidget* parent, const char* name, const QString& caption, int tag)
{
    auto* button = Named<QRadioButton>(parent, name, caption);
    button->setProperty("tag", tag);
    PaintCheckedBlue(button);
    return button;
}

} // namespace

TWordSettingDialog::TWordSettingDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WordSettingDialog"));
    setWindowTitle(QStringLiteral("文章の表示設定"));
    // The callbacks set up in BuildWindow dereference m_copy, so the copy is made before the
    // controls.
    m_copy = std::make_unique<TWordRect>();
    BuildWindow();
    LoadSettingPage(pgcSetting, PageKey);
}

TWordSettingDialog::~TWordSettingDialog()
{
    // The tab widget still exists here: Qt deletes child widgets in the base class destructor,
    // which runs after this body.
    SaveSettingPage(pgcSetting, PageKey);
}

void TWordSettingDialog::BuildWindow()
{
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    pgcSetting = Named<QTabWidget>(this, "pgcSetting");
    // The tab order matters: showEvent and pageChanged tell the pages apart by index, 0 for the
    // font, 1 for the placement and 2 for the border.
    pgcSetting->addTab(BuildFontPage(), QStringLiteral("フォント"));
    pgcSetting->addTab(BuildPlacementPage(), QStringLiteral("文字の配置"));
    m_framePage = new TRectFramePage(pgcSetting, TCustomColorFile::None);
    pgcSetting->addTab(m_framePage, QStringLiteral("飾り枠"));
    // Connected after the tabs are added, because adding the first tab makes it current and would
    // already call pageChanged.
    connect(pgcSetting, &QTabWidget::currentChanged, this, &TWordSettingDialog::pageChanged);
    left->addWidget(pgcSetting, 1);

    left->addWidget(
        DirectionGroup(this, rbVertical, rbHorizontal, [this](QRadioButton* r) { directionClick(r); }));
    root->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    pnlPreview = Named<TPaintPanel>(this, "pnlPreview");
    pnlPreview->SetBevelOuter(bvLowered);
    pnlPreview->SetColor(Qt::white);
    pnlPreview->setFixedSize(PreviewSide, PreviewSide);
    // Each paint draws m_copy afresh, so a handler only has to change the copy and call
    // repaintPreview.
    pnlPreview->OnPaint = [this](TPaintPanel*, QPainter* painter, const QRect&) {
        m_copy->Draw(*painter, 0, 0);
        // With neither border nor fill, nothing would show how far the frame reaches on the white
        // panel, so its rectangle is outlined.
        if (!m_copy->Frame().FrameVisible() && !m_copy->Frame().FillVisible())
            OutlinePreview(*painter, m_copy->GetScreenRect());
    };
    right->addWidget(pnlPreview);
    right->addStretch();
    right->addLayout(OkCancelRow(this, btnOK, btnCancel));
    root->addLayout(right);

    // The target is a function, not a fixed widget, because the checked direction button can
    // change while the dialog is open.
    m_framePage->SetBackEnterTarget(
        [this]() -> QWidget* { return rbVertical->isChecked() ? rbVertical : rbHorizontal; });
    auto* enter = new TEnterMovesFocus(this);
    for (QWidget* w : std::initializer_list<QWidget*>{lbFonts, cbxFSize, ckbBold, rbLeft, rbHorzCenter,
                                                      rbRight, rbTop, rbVertCenter, rbBottom, ckbLineSpace,
                                                      cbxLineSpace, ckbWrap, rbVertical, rbHorizontal})
        enter->addNext(w);
    // ckbItalic stays out of the list above because its target is not fixed: it depends on which
    // direction button is checked at that moment.
    enter->addTarget(ckbItalic,
                     [this]() -> QWidget* { return rbVertical->isChecked() ? rbVertical : rbHorizontal; });
}

QWidget* TWordSettingDialog::BuildFontPage()
{
    auto* page = Named<QWidget>(pgcSetting, "tbsFont");
    auto* grid = new QGridLayout(page);
    // The controls read the font through the first function and write it through the second.
    // SetFont takes font and colour together, so the second passes the current colour along to
    // keep it.
    auto* controls = new TFontControls(
        page, [this] { return m_copy->Font(); },
        [this](const TFontSpec& font) { setFontOfCopy(font, m_copy->FontColor()); });
    lbFonts = controls->lbFonts;
    lblCharset = controls->lblCharset;
    ckbBold = controls->ckbBold;
    ckbItalic = controls->ckbItalic;
    m_fontControls = controls;
    cbxFSize = Named<QComboBox>(page, "cbxFSize");
    cbxFSize->addItem(QStringLiteral("自動"));
    // Entry 0 is the automatic size and entry i the fixed size i, so the combo index goes to
    // SetFixedFontSize and comes back from FixedSizeIndex without conversion.
    for (int i = 1; i <= MaxFixedSizeIndex; ++i)
        cbxFSize->addItem(QString::number(FixedPointSize(i)));
    connect(cbxFSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Changes made by SetWord while filling are not written back, and neither is -1, Qt's
        // index for no selection.
        if (m_updating || index < 0)
            return;
        m_copy->SetFixedFontSize(index);
        repaintPreview();
    });
    edVHRatio = new TUpDownEdit(page);
    edVHRatio->setObjectName(QStringLiteral("edVHRatio"));
    edVHRatio->SetRange(20, 300);
    edVHRatio->SetMaxLength(3);
    edVHRatio->setMinimumWidth(ScaleByDpi(56, 1));
    SetImeMode(edVHRatio, imClose);
    connect(edVHRatio, &TUpDownEdit::ValueApplied, this, [this](int value) {
        m_copy->SetAspectRatio(value);
        repaintPreview();
    });
    pnlFontColor = new TColorPanel(page, "pnlFontColor");
    // The counterpart of the font controls' setter: here the colour changes and the font is passed
    // along unchanged.
    bbtnFontColor = ColorButton(page, "bbtnFontColor", QStringLiteral("色："), pnlFontColor,
                                TCustomColorFile::WriteAlways,
                                [this](quint32 color) { setFontOfCopy(m_copy->Font(), color); });

    grid->addWidget(new QLabel(QStringLiteral("書体："), page), 0, 0);
    grid->addWidget(lblCharset, 0, 1);
    grid->addWidget(lbFonts, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("サイズ："), page), 2, 0);
    grid->addWidget(cbxFSize, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("縦横比："), page), 2, 2);
    auto* ratio = new QHBoxLayout;
    ratio->addWidget(edVHRatio);
    ratio->addWidget(new QLabel(QStringLiteral("%"), page));
    grid->addLayout(ratio, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("書式："), page), 3, 0);
    grid->addWidget(ckbBold, 3, 1);
    grid->addWidget(ckbItalic, 3, 2);
    auto* color = new QHBoxLayout;
    color->addWidget(bbtnFontColor);
    color->addWidget(pnlFontColor);
    color->addStretch();
    grid->addLayout(color, 4, 0, 1, 4);
    grid->setRowStretch(1, 1);
    return page;
}

QWidget* TWordSettingDialog::BuildPlacementPage()
{
    auto* page = Named<QWidget>(pgcSetting, "tbsPlacement");
    auto* layout = new QVBoxLayout(page);
    auto* horizontal = new QGroupBox(QStringLiteral("横方向"), page);
    auto* hLayout = new QVBoxLayout(horizontal);
    auto* hGroup = new QButtonGroup(horizontal);
    // The horizontal tags fall from left to right (2, 1, 0) while the vertical ones below rise
    // from top to bottom (0, 1, 2). SetWord decodes with the same numbers, so both places must
    // change together.
    rbLeft = wordRadio(horizontal, "rbLeft", QStringLiteral("左に寄せる"), 2);
    rbHorzCenter = wordRadio(horizontal, "rbHorzCenter", QStringLiteral("中央に表示"), 1);
    rbRight = wordRadio(horizontal, "rbRight", QStringLiteral("右に寄せる"), 0);
    auto* vertical = new QGroupBox(QStringLiteral("縦方向"), page);
    auto* vLayout = new QVBoxLayout(vertical);
    auto* vGroup = new QButtonGroup(vertical);
    rbTop = wordRadio(vertical, "rbTop", QStringLiteral("上に寄せる"), 0);
    rbVertCenter = wordRadio(vertical, "rbVertCenter", QStringLiteral("中央に表示"), 1);
    rbBottom = wordRadio(vertical, "rbBottom", QStringLiteral("下に寄せる"), 2);
    for (QRadioButton* r : {rbLeft, rbHorzCenter, rbRight}) {
        hGroup->addButton(r);
        hLayout->addWidget(r);
    }
    for (QRadioButton* r : {rbTop, rbVertCenter, rbBottom}) {
        vGroup->addButton(r);
        vLayout->addWidget(r);
    }
    // Choosing a button in an exclusive group toggles two of them, the old one off and the new one
    // on. Only the one switched on is handled, so a choice changes the alignment once.
    for (QRadioButton* r : {rbLeft, rbHorzCenter, rbRight, rbTop, rbVertCenter, rbBottom})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on)
                alignmentClick(r);
        });
    auto* groups = new QHBoxLayout;
    groups->addWidget(horizontal);
    groups->addWidget(vertical);
    layout->addLayout(groups);

    auto* spacing = new QHBoxLayout;
    ckbLineSpace = Named<QCheckBox>(page, "ckbLineSpace", QStringLiteral("行間の幅を指定する："));
    PaintCheckedBlue(ckbLineSpace);
    connect(ckbLineSpace, &QCheckBox::toggled, this, &TWordSettingDialog::lineSpaceClick);
    cbxLineSpace = Named<QComboBox>(page, "cbxLineSpace");
    cbxLineSpace->addItems({QStringLiteral("なし"), QStringLiteral("狭い"), QStringLiteral("普通"),
                            QStringLiteral("やや広い"), QStringLiteral("広い")});
    connect(cbxLineSpace, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        // The stored value is the index plus one, because 0 means that no spacing is specified:
        // the third entry, index 2, is stored as 3.
        m_copy->SetLineSpacing(quint8(index + 1));
        repaintPreview();
    });
    spacing->addWidget(ckbLineSpace);
    spacing->addWidget(cbxLineSpace);
    spacing->addStretch();
    layout->addLayout(spacing);
    ckbWrap = Named<QCheckBox>(page, "ckbWrap", QStringLiteral("枠に合わせて自動改行する"));
    PaintCheckedBlue(ckbWrap);
    connect(ckbWrap, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        m_copy->SetAutoWrap(on);
        repaintPreview();
    });
    layout->addWidget(ckbWrap);
    layout->addStretch();
    return page;
}

// ---- filling ----

void TWordSettingDialog::SetWord(const TWordRect& frame)
{
    m_copy->Assign(frame);
    // The fit changes only the copy; the caller's frame keeps its geometry.
    FitToPreview(*m_copy, pnlPreview->PictureRect().size());

    // Setting the controls fires the same signals as a user's click. While this flag is set, the
    // guarded handlers return at once, so half-filled controls do not overwrite the copy.
    m_updating = true;
    cbxFSize->setCurrentIndex(qBound(0, m_copy->FixedSizeIndex(), MaxFixedSizeIndex));
    edVHRatio->SetValue(m_copy->AspectRatio());
    (m_copy->Horizontal() ? rbHorizontal : rbVertical)->setChecked(true);
    // The alignment is the vertical digit times 3 plus the horizontal digit. For 5, 5 / 3 = 1
    // checks the vertical centre and 5 % 3 = 2 checks left.
    const int alignment = m_copy->Alignment();
    (alignment / 3 == 0 ? rbTop : alignment / 3 == 1 ? rbVertCenter : rbBottom)->setChecked(true);
    (alignment % 3 == 0 ? rbRight : alignment % 3 == 1 ? rbHorzCenter : rbLeft)->setChecked(true);
    const int spacing = m_copy->LineSpacing();
    ckbLineSpace->setChecked(spacing != 0);
    // Set here explicitly because lineSpaceClick, which otherwise enables the list, returns early
    // during filling.
    cbxLineSpace->setEnabled(spacing != 0);
    // Undoes the plus one of the stored value and keeps it within the five entries: 3 selects
    // index 2, and 9 would select the last, index 4.
    cbxLineSpace->setCurrentIndex(spacing != 0 ? qBound(0, spacing - 1, 4) : 0);
    ckbWrap->setChecked(m_copy->AutoWrap());
    m_updating = false;

    // The page receives a pointer to the frame inside m_copy, so the TWordRect object must stay
    // the same one; SetWord therefore assigns into it and does not replace it.
    m_framePage->Bind(&m_copy->Frame(), [this] { repaintPreview(); });
    repaintPreview();
}

void TWordSettingDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They must not refill the font controls or move the focus.
    if (e->spontaneous())
        return;
    // SetWord does not fill the font list and the colour panel; that happens here, so SetWord has
    // to be called before the dialog is shown.
    ShowFont();
    // Called directly because currentChanged is not emitted when the page stays the same, and the
    // help context would then not be set.
    pageChanged();
    // The focus starts on the first setting of the open page; on the placement page that is
    // whichever horizontal button is checked.
    switch (pgcSetting->currentIndex()) {
    case 0:
        lbFonts->setFocus();
        break;
    case 1:
        (rbLeft->isChecked() ? rbLeft : rbHorzCenter->isChecked() ? rbHorzCenter : rbRight)->setFocus();
        break;
    default:
        m_framePage->ckbFrame->setFocus();
        break;
    }
}

void TWordSettingDialog::ShowFont()
{
    TFontSpec font = m_copy->Font();
    // On Windows a leading "@" names the variant of a font for vertical writing. The mark is
    // removed and the plain name written back to the copy, so the list and the copy agree on one
    // name.
    if (font.name.startsWith(QLatin1Char('@'))) {
        font.name.remove(0, 1);
        m_copy->SetFont(font, m_copy->FontColor());
    }
    m_fontControls->Show(font);
    pnlFontColor->SetColor(m_copy->FontColor());
}

void TWordSettingDialog::pageChanged()
{
    // The font and placement pages share one help topic; only the border page, index 2, has its
    // own.
    SetHelpContext(this, pgcSetting->currentIndex() == 2 ? WordSettingHelpFrame : WordSettingHelpFont);
}

void TWordSettingDialog::repaintPreview()
{
    // update() only schedules a paint, and Qt merges several requests into one, so handlers may
    // call this freely.
    pnlPreview->update();
}

// ---- handlers ----

void TWordSettingDialog::setFontOfCopy(const TFontSpec& font, quint32 color)
{
    m_copy->SetFont(font, color);
    repaintPreview();
}

void TWordSettingDialog::alignmentClick(QRadioButton* button)
{
    if (m_updating)
        return;
    const int tag = button->property("tag").toInt();
    const int alignment = m_copy->Alignment();
    // The tag alone does not tell the direction, since both groups use 0 to 2, so the button
    // itself is compared.
    const bool horizontal = button == rbLeft || button == rbHorzCenter || button == rbRight;
    // Replaces one digit and keeps the other. From 8 (bottom, left), the horizontal centre gives 1
    // + 2 * 3 = 7, and top gives 0 * 3 + 8 % 3 = 2.
    m_copy->SetAlignment(horizontal ? tag + (alignment / 3) * 3 : tag * 3 + alignment % 3);
    repaintPreview();
}

void TWordSettingDialog::lineSpaceClick()
{
    const bool on = ckbLineSpace->isChecked();
    if (m_updating)
        return;
    cbxLineSpace->setEnabled(on);
    // Switching off stores 0 but leaves the list's selection alone, so switching on again brings
    // back the earlier width.
    m_copy->SetLineSpacing(on ? quint8(cbxLineSpace->currentIndex() + 1) : 0);
    repaintPreview();
}

void TWordSettingDialog::directionClick(QRadioButton* button)
{
    // Without this check, filling the dialog in SetWord could turn the rectangle of a frame just
    // loaded.
    if (m_updating)
        return;
    m_copy->SetHorizontal(button->property("tag").toInt() == 1);
    const TRect r = m_copy->GetDesignRect();
    // Swaps the axes, so the box turns with the text: left 10, top 20, width 100 and height 40
    // become left 20, top 10, width 40 and height 100.
    m_copy->SetDesignRect({r.top, r.left, r.top + r.Height(), r.left + r.Width()});
    repaintPreview();
}
