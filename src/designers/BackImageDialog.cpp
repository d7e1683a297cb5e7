// The background dialog of the message-side design.
#include "designers/BackImageDialog.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/PDFHelp.h"
#include "core/PaintPanel.h"
#include "core/UpDownEdit.h"
#include "designers/ImageToolLink.h"
#include "layoutobjects/ImageUtils.h"
#include "layoutobjects/SettingDialogSub.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Outer side of the square preview frame in pixels. SetBackImage measures the frame's contents
// rectangle, so the card follows when this changes.
constexpr int BackPreviewSide = 315;

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named<QRadioButton>(parent, name, caption);
    PaintCheckedBlue(button);
    return button;
}

// The local paths among the dragged URLs; web addresses are dropped and missing data gives an
// empty list. eventFilter takes an empty result as nothing to accept.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

} // namespace

// Builds the pages and the preview first, then connects the handlers, then sets the starting
// choices. link may be null: pictures then come only by dropping a file on the preview.
TBackImageDialog::TBackImageDialog(QWidget* owner, TImageToolLink* link) : QDialog(owner), m_link(link)
{
    setObjectName(QStringLiteral("BackImageDialog"));
    setWindowTitle(QStringLiteral("背景の選択"));
    SetHelpContext(this, BackImageHelp);
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* kind = new QGroupBox(QStringLiteral("種類"), this);
    auto* kindRow = new QHBoxLayout(kind);
    rbNone = radio(kind, "rbNone", QStringLiteral("なし"));
    rbImage = radio(kind, "rbImage", QStringLiteral("画像を使用"));
    rbColor = radio(kind, "rbColor", QStringLiteral("色を指定"));
    for (QRadioButton* b : {rbNone, rbImage, rbColor})
        kindRow->addWidget(b);
    left->addWidget(kind);

    m_pages = new QStackedWidget(this);
    m_emptyPage = new QWidget(m_pages);
    tbsImage = BuildImagePage();
    tbsColor = BuildColorPage();
    for (QWidget* page : {m_emptyPage, tbsImage, tbsColor})
        m_pages->addWidget(page);
    left->addWidget(m_pages, 1);
    body->addLayout(left, 1);

    auto* preview = Named<QFrame>(this, "pnlPreview");
    preview->setFrameShape(QFrame::Panel);
    preview->setFrameShadow(QFrame::Sunken);
    preview->setFixedSize(BackPreviewSide, BackPreviewSide);
    preview->setAcceptDrops(true);
    // The frame is a plain QFrame, so its drag and drop events are caught in eventFilter rather
    // than in a class of its own.
    preview->installEventFilter(this);
    pnlPreview = preview;
    auto* card = Named<TPaintPanel>(preview, "pnlCard");
    card->SetBevelOuter(bvNone);
    card->SetColor(Qt::white);
    // Draws the background at the card's origin with the zoom set in SetBackImage, then the grey
    // border over it. The rectangle is one pixel smaller because drawRect with a thin pen reaches
    // one pixel past its width and height.
    card->OnPaint = [this](TPaintPanel* panel, QPainter* painter, const QRect&) {
        BackImage.Draw(*painter, 0, 0);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(panel->rect().adjusted(0, 0, -1, -1));
    };
    pnlCard = card;
    body->addWidget(preview, 0, Qt::AlignTop);
    root->addLayout(body);

    btnOK = MakeButton(this, "btnOK", QStringLiteral("OK"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    root->addLayout(ButtonRow({btnOK, btnCancel}));

    // toggled fires for the button going off as well as for the one going on; without the test
    // each change would also run the handler of the choice being left. It fires for setChecked in
    // code too, but not when the state stays the same.
    const auto onChecked = [this](QRadioButton* button, auto handler) {
        connect(button, &QRadioButton::toggled, this, [handler](bool checked) {
            if (checked)
                handler();
        });
    };
    // Connected before the starting checks below, so those run the handlers: rbFilled hides the
    // second colour's controls, and rbNone, checked last, shows the empty page and sets BackNone.
    // The handlers repaint pnlCard, which must exist by then.
    onChecked(rbNone, [this] { BackImageTypeClick(0); });
    onChecked(rbImage, [this] { BackImageTypeClick(1); });
    onChecked(rbColor, [this] { BackImageTypeClick(2); });
    onChecked(rbStretch, [this] { ImageViewClick(BackFitted); });
    onChecked(rbCenter, [this] { ImageViewClick(BackCentred); });
    onChecked(rbTiled, [this] { ImageViewClick(BackTiled); });
    onChecked(rbFilled, [this] { ColorKindClick(); });
    onChecked(rbGradation, [this] { ColorKindClick(); });
    if (m_link)
        connect(m_link, &TImageToolLink::imageChosen, this, &TBackImageDialog::TakePictureFile);
    else
        bbtnImage->setEnabled(false);

    // Create.
    for (QRadioButton* b : {rbStretch, rbVert, rbL90, rbFilled, rbNone})
        b->setChecked(true);
    edAngle->SetValue(0);
}

TBackImageDialog::~TBackImageDialog() = default;

QWidget* TBackImageDialog::BuildImagePage()
{
    auto* page = Named<QWidget>(m_pages, "tbsImage");
    auto* box = new QVBoxLayout(page);
    bbtnImage = MakeButton(page, "bbtnImage", QStringLiteral("画像を選択(&S)"));
    connect(bbtnImage, &QPushButton::clicked, this, &TBackImageDialog::RequestPicture);
    box->addWidget(bbtnImage, 0, Qt::AlignLeft);

    auto* tabs = Named<QTabWidget>(page, "pgcImage");
    auto* placement = new QWidget(tabs);
    auto* placementBox = new QVBoxLayout(placement);
    // Radio buttons exclude each other within one parent. Placement, flip and turn each have a
    // parent of their own, so a choice in one group leaves the others alone.
    rbStretch = radio(placement, "rbStretch", QStringLiteral("用紙サイズにあわせて表示"));
    rbCenter = radio(placement, "rbCenter", QStringLiteral("中央に表示"));
    rbTiled = radio(placement, "rbTiled", QStringLiteral("並べて表示"));
    for (QRadioButton* b : {rbStretch, rbCenter, rbTiled})
        placementBox->addWidget(b);
    placementBox->addStretch();
    tabs->addTab(placement, QStringLiteral("画像の配置"));

    auto* turning = new QWidget(tabs);
    auto* turningRow = new QHBoxLayout(turning);
    auto* flip = new QGroupBox(QStringLiteral("反転"), turning);
    auto* flipBox = new QVBoxLayout(flip);
    rbVert = radio(flip, "rbVert", QStringLiteral("上下に反転"));
    rbHorz = radio(flip, "rbHorz", QStringLiteral("左右に反転"));
    // The flip and turn choices do nothing by themselves; Reverse and Rotate read them when their
    // button is pressed.
    bbtnReverse = MakeButton(flip, "bbtnReverse", QStringLiteral("実行(&R)"));
    for (QWidget* w : std::initializer_list<QWidget*>{rbVert, rbHorz, bbtnReverse})
        flipBox->addWidget(w);
    auto* turn = new QGroupBox(QStringLiteral("回転"), turning);
    auto* turnBox = new QVBoxLayout(turn);
    rbL90 = radio(turn, "rbL90", QStringLiteral("左90°"));
    rbR90 = radio(turn, "rbR90", QStringLiteral("右90°"));
    rb180 = radio(turn, "rb180", QStringLiteral("180°"));
    bbtnRotate = MakeButton(turn, "bbtnRotate", QStringLiteral("実行(&T)"));
    for (QWidget* w : std::initializer_list<QWidget*>{rbL90, rbR90, rb180, bbtnRotate})
        turnBox->addWidget(w);
    turningRow->addWidget(flip);
    turningRow->addWidget(turn);
    tabs->addTab(turning, QStringLiteral("画像の向き"));
    connect(bbtnReverse, &QPushButton::clicked, this, &TBackImageDialog::Reverse);
    connect(bbtnRotate, &QPushButton::clicked, this, &TBackImageDialog::Rotate);
    box->addWidget(tabs, 1);
    return page;
}

QWidget* TBackImageDialog::BuildColorPage()
{
    auto* page = Named<QWidget>(m_pages, "tbsColor");
    auto* grid = new QGridLayout(page);
    auto* kinds = new QWidget(page);
    auto* kindsRow = new QHBoxLayout(kinds);
    kindsRow->setContentsMargins(0, 0, 0, 0);
    rbFilled = radio(kinds, "rbFilled", QStringLiteral("単色"));
    rbGradation = radio(kinds, "rbGradation", QStringLiteral("グラデーション"));
    kindsRow->addWidget(rbFilled);
    kindsRow->addWidget(rbGradation);
    kindsRow->addStretch();
    pnlColor1 = new TColorPanel(page, "pnlColor1");
    bbtnColorDlg1 = ColorButton(page, "bbtnColorDlg1", QString(), pnlColor1, TCustomColorFile::WriteAlways,
                                [this](quint32 color) {
                                    BackImage.SetColor(color);
                                    RepaintPreview();
                                });
    pnlColor2 = new TColorPanel(page, "pnlColor2");
    bbtnColorDlg2 = ColorButton(page, "bbtnColorDlg2", QString(), pnlColor2, TCustomColorFile::WriteAlways,
                                [this](quint32 color) {
                                    BackImage.SetColor2(color);
                                    RepaintPreview();
                                });
    // Whole degrees from 0 to 359, so three digits are enough. The starting value is set at the
    // end of the constructor, as the handler repaints pnlCard, which is made after this page.
    edAngle = Named<TUpDownEdit>(page, "edAngle");
    edAngle->SetRange(0, 359);
    edAngle->SetMaxLength(3);
    SetImeMode(edAngle, imClose);
    connect(edAngle, &TUpDownEdit::ValueApplied, this, [this](int angle) {
        BackImage.SetGradientAngle(angle);
        RepaintPreview();
    });
    auto* lblColor2 = Named<QLabel>(page, "lblColor2", QStringLiteral("色２"));
    auto* lblAngle = Named<QLabel>(page, "lblAngle", QStringLiteral("角度"));
    grid->addWidget(kinds, 0, 0, 1, 3);
    grid->addWidget(Named<QLabel>(page, "lblColor1", QStringLiteral("色１")), 1, 0);
    grid->addWidget(pnlColor1, 1, 1);
    grid->addWidget(bbtnColorDlg1, 1, 2);
    grid->addWidget(lblColor2, 2, 0);
    grid->addWidget(pnlColor2, 2, 1);
    grid->addWidget(bbtnColorDlg2, 2, 2);
    grid->addWidget(lblAngle, 3, 0);
    grid->addWidget(edAngle, 3, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);
    // The controls that matter only for a gradient, labels included; ColorKindClick shows and
    // hides them together.
    m_color2Controls = {lblColor2, pnlColor2, bbtnColorDlg2, lblAngle, edAngle};
    return page;
}

QWidget* TBackImageDialog::Preview() const
{
    return pnlPreview;
}

// Loads a background into the dialog's own BackImage, sizes the preview card to its paper and sets
// the buttons to match. The buttons' handlers write the mode as they run, so the order of the
// steps below matters.
void TBackImageDialog::SetBackImage(const TBackImage& background)
{
    BackImage.Assign(background);
    const QSize paper = background.PaperSize();
    // The paper size counts 254 units to the inch, tenths of a millimetre, and is turned into
    // pixels at 96 per inch: 1000 by 1480 gives 378 by 559.
    const int w = int(RoundHalfAway(paper.width() / 254.0 * 96));
    const int h = int(RoundHalfAway(paper.height() / 254.0 * 96));
    const QRect client = pnlPreview->contentsRect();
    // An empty paper size keeps the card and zoom as they were and avoids a division by zero.
    if (w > 0 && h > 0) {
        // The longer side fills 90% of the frame's inner height. For 378 by 559 in a client 300
        // square, zoom is 270 / 559, about 0.483; the card becomes 183 by 270 and is centred at
        // offsets 58 and 15.
        const double zoom = client.height() * 0.9 / std::max(w, h);
        BackImage.SetZoom(zoom);
        // Halves to even, as the panel is sized.
        const int pw = int(std::nearbyint(w * zoom));
        const int ph = int(std::nearbyint(h * zoom));
        pnlCard->setGeometry(client.x() + (client.width() - pw) / 2, client.y() + (client.height() - ph) / 2,
                             pw, ph);
    }
    // Kept before any button is touched, since the checks below can change BackImage's mode
    // through their handlers.
    const quint8 mode = BackImage.Mode();
    // Colours the mode does not use get starting values, so the colour page has something sensible
    // to show if the user switches to it: both colours below BackColor, only the second for a
    // single colour. A gradient brings both, and its angle goes to the field.
    if (mode < BackColor) {
        BackImage.SetColor(BackDefaultColor);
        BackImage.SetColor2(PureWhite);
    } else if (mode == BackColor) {
        BackImage.SetColor2(PureWhite);
    } else {
        edAngle->SetValue(BackImage.GradientAngle());
    }
    // The detail button is checked before the kind button, because BackImageTypeClick derives the
    // mode from the detail buttons when the kind is switched on.
    switch (mode) {
    case BackFitted:
    case BackCentred:
    case BackTiled:
        (mode == BackFitted ? rbStretch : mode == BackCentred ? rbCenter : rbTiled)->setChecked(true);
        rbImage->setChecked(true);
        break;
    case BackColor:
    case BackGradient:
        (mode == BackColor ? rbFilled : rbGradation)->setChecked(true);
        rbColor->setChecked(true);
        break;
    default:
        rbNone->setChecked(true);
        break;
    }
    // The checks above may all have been set already; the mode is the background's own.
    BackImage.SetMode(mode);
    ShowColors();
    // Called directly because a button that was already checked sends no toggled, which would
    // leave the second colour's controls or the page from the previous background. Both calls
    // derive the mode from the buttons again, so a mode the switch does not list ends as BackNone.
    ColorKindClick();
    BackImageTypeClick(rbImage->isChecked() ? 1 : rbColor->isChecked() ? 2 : 0);
}

// tag is 0 for none, 1 for a picture and 2 for a colour. The mode comes from the page's own
// buttons, so a detail choice survives a change of kind: tiled, then colour, then picture again
// gives BackTiled.
void TBackImageDialog::BackImageTypeClick(int tag)
{
    m_pages->setCurrentWidget(tag == 1 ? tbsImage : tag == 2 ? tbsColor : m_emptyPage);
    if (tag == 0)
        BackImage.SetMode(BackNone);
    else if (tag == 1)
        BackImage.SetMode(rbStretch->isChecked() ? BackFitted : rbCenter->isChecked() ? BackCentred : BackTiled);
    else
        BackImage.SetMode(rbFilled->isChecked() ? BackColor : BackGradient);
    SetHelpContext(this, BackImageHelp);
    RepaintPreview();
}

void TBackImageDialog::ImageViewClick(int mode)
{
    // The placement buttons can change while another kind is chosen, as in the constructor and
    // SetBackImage; the mode must not turn into a picture mode then.
    if (rbImage->isChecked())
        BackImage.SetMode(quint8(mode));
    RepaintPreview();
}

void TBackImageDialog::ColorKindClick()
{
    const bool gradient = rbGradation->isChecked();
    // The mode changes only while the colour kind is chosen, but the controls below follow the
    // button in every case, so the page is right when it is next shown.
    if (rbColor->isChecked())
        BackImage.SetMode(gradient ? BackGradient : BackColor);
    for (QWidget* w : m_color2Controls)
        w->setVisible(gradient);
    RepaintPreview();
}

void TBackImageDialog::Reverse()
{
    if (BackImage.Picture().isNull())
        return;
    // 0 turns the picture top to bottom, 1 left to right.
    BackImage.Flip(rbVert->isChecked() ? 0 : 1);
    RepaintPreview();
}

void TBackImageDialog::Rotate()
{
    if (BackImage.Picture().isNull())
        return;
    // 0 is a quarter turn left, 1 a quarter turn right, 2 a half turn.
    BackImage.Rotate(rbL90->isChecked() ? 0 : rbR90->isChecked() ? 1 : 2);
    RepaintPreview();
}

void TBackImageDialog::RequestPicture()
{
    // The chosen path is not returned here; it arrives through the link's imageChosen signal,
    // which is connected to TakePictureFile.
    if (m_link)
        m_link->RequestSelect(this);
}

// Both ways to a picture end here, the link's choice and a dropped file.
void TBackImageDialog::TakePictureFile(const QString& path)
{
    // Switches to the picture kind before the file is read, so that stands even when loading
    // fails. If there is still no picture at closing, done() sets the mode back to BackNone.
    if (!rbImage->isChecked()) {
        rbImage->setChecked(true);
        rbImage->setFocus();
    }
    {
        // The inner block ends the busy cursor before the repaint is requested.
        TBusyCursor busy;
        if (GetImageFileType(path) > 0) {
            // SetDpi gets 72 unless loading puts another value here. Picture and resolution are
            // replaced together, and only after a successful load.
            int dpi = 72;
            try {
                if (std::optional<TGraphic> graphic = LoadImageWithDpi(path, dpi)) {
                    BackImage.SetGraphic(&*graphic);
                    BackImage.SetDpi(dpi);
                }
            } catch (const EImageFileError&) {
                // An unreadable file leaves the background as it was.
            }
        }
    }
    RepaintPreview();
}

void TBackImageDialog::DropFiles(const QStringList& paths)
{
    // Only the first of several dropped files is used.
    if (!paths.isEmpty())
        TakePictureFile(paths.first());
}

void TBackImageDialog::ShowColors()
{
    pnlColor1->SetColor(BackImage.Color());
    pnlColor2->SetColor(BackImage.Color2());
}

void TBackImageDialog::RepaintPreview()
{
    // update() only schedules the painting, so the repeated calls during one SetBackImage merge
    // into a single paint.
    pnlCard->update();
}

bool TBackImageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlPreview) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // The drag has to be accepted on entering or Qt delivers no drop. Drags without a
            // local file fall through to the base class.
            if (!localFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                DropFiles(files);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Accept and reject both pass through here. A picture mode with no picture becomes BackNone before
// the base class closes the dialog, so whoever is told of the result finds the final mode. The
// range test needs BackFitted, BackCentred and BackTiled to stay consecutive values.
void TBackImageDialog::done(int result)
{
    const quint8 mode = BackImage.Mode();
    if (mode >= BackFitted && mode <= BackTiled && BackImage.Picture().isNull())
        BackImage.SetMode(BackNone);
    QDialog::done(result);
}
