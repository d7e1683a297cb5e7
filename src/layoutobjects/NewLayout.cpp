// Paper choice of the address side.
#include "layoutobjects/NewLayout.h"

#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "layoutobjects/CustomLayoutFormat.h"
#include "layoutobjects/ImageUtils.h"
#include "platform/ModalRun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Lets the user choose a postcard or envelope paper and turns the chosen category, paper and
// direction buttons into FormatIndex, Paper and Sheet. The constructor builds both pages, loads
// the formats, fills the tabs and then connects the handlers. From there a change of kind,
// category, paper or direction ends in SelectFormat, which runs FitBarcode and UpdatePreview.
// SetFormatIndex goes the other way and sets lists and buttons from an index. A FormatIndex below
// 0 is a negated custom id, and m_updating holds the handlers back while code moves the lists.
QListWidget* PaperList(QWidget* parent, const char* name)
{
    auto* list = Named<QListWidget>(parent, name);
    list->setUniformItemSizes(true);
    return list;
}

} // namespace

TNewLayoutDialog::TNewLayoutDialog(QWidget* parent) : TPaperDialog(parent)
{
    setObjectName(QStringLiteral("NewLayoutDialog"));
    setWindowTitle(QStringLiteral("新規作成"));

    m_kind = Named<QComboBox>(this, "cmbKind");
    m_kind->addItems({QStringLiteral("はがき"), QStringLiteral("封筒")});
    m_tabs = Named<QTabWidget>(this, "pgcPaper");
    HideTabs(m_tabs);

    auto* postPage = new QWidget;
    postPage->setObjectName(QStringLiteral("tshPostcard"));
    m_post = {PaperPostcard, PaperList(postPage, "lbxPostCategory"), PaperList(postPage, "lbxPostPaper"),
              MakeButton(postPage, "btnPostNew", QStringLiteral("登録")),
              MakeButton(postPage, "btnPostDelete", QStringLiteral("削除"))};
    m_postVertical = Named<QRadioButton>(postPage, "rbPostVertical", QStringLiteral("縦書き"));
    m_postHorizontal = Named<QRadioButton>(postPage, "rbPostHorizontal", QStringLiteral("横書き"));
    m_pieceSize = Named<QLabel>(postPage, "lblPieceSize");
    m_sheetSize = Named<QLabel>(postPage, "lblSheetSize");
    m_count = Named<QLabel>(postPage, "lblCount");
    auto* postGrid = new QGridLayout(postPage);
    postGrid->addWidget(new QLabel(QStringLiteral("分類："), postPage), 0, 0, Qt::AlignTop);
    postGrid->addWidget(m_post.category, 0, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("用紙："), postPage), 1, 0, Qt::AlignTop);
    postGrid->addWidget(m_post.paper, 1, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("方向："), postPage), 2, 0);
    postGrid->addWidget(RadioPair(postPage, m_postVertical, m_postHorizontal), 2, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("一枚のサイズ："), postPage), 3, 0);
    postGrid->addWidget(m_pieceSize, 3, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("用紙サイズ："), postPage), 4, 0);
    postGrid->addWidget(m_sheetSize, 4, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("枚数："), postPage), 5, 0);
    postGrid->addWidget(m_count, 5, 1);
    postGrid->addLayout(ButtonRow({m_post.add, m_post.remove}), 6, 0, 1, 2);

    auto* envPage = new QWidget;
    envPage->setObjectName(QStringLiteral("tshEnvelope"));
    m_env = {PaperEnvelope, PaperList(envPage, "lbxEnvCategory"), PaperList(envPage, "lbxEnvPaper"),
             MakeButton(envPage, "btnEnvNew", QStringLiteral("登録")),
             MakeButton(envPage, "btnEnvDelete", QStringLiteral("削除"))};
    m_envUpright = Named<QRadioButton>(envPage, "rbEnvUpright", QStringLiteral("縦"));
    m_envLying = Named<QRadioButton>(envPage, "rbEnvLying", QStringLiteral("横"));
    m_envVertical = Named<QRadioButton>(envPage, "rbEnvVertical", QStringLiteral("縦書き"));
    m_envHorizontal = Named<QRadioButton>(envPage, "rbEnvHorizontal", QStringLiteral("横書き"));
    m_envRecipient = Named<QRadioButton>(envPage, "rbEnvRecipient", QStringLiteral("宛先"));
    m_envSender = Named<QRadioButton>(envPage, "rbEnvSender", QStringLiteral("差出人"));
    m_envSize = Named<QLabel>(envPage, "lblEnvSize");
    auto* envGrid = new QGridLayout(envPage);
    envGrid->addWidget(new QLabel(QStringLiteral("分類："), envPage), 0, 0, Qt::AlignTop);
    envGrid->addWidget(m_env.category, 0, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("用紙："), envPage), 1, 0, Qt::AlignTop);
    envGrid->addWidget(m_env.paper, 1, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("用紙方向："), envPage), 2, 0);
    envGrid->addWidget(RadioPair(envPage, m_envUpright, m_envLying), 2, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("方向："), envPage), 3, 0);
    envGrid->addWidget(RadioPair(envPage, m_envVertical, m_envHorizontal), 3, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("表示："), envPage), 4, 0);
    envGrid->addWidget(RadioPair(envPage, m_envRecipient, m_envSender), 4, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("用紙サイズ："), envPage), 5, 0);
    envGrid->addWidget(m_envSize, 5, 1);
    envGrid->addLayout(ButtonRow({m_env.add, m_env.remove}), 6, 0, 1, 2);
    m_tabs->addTab(postPage, QStringLiteral("はがき"));
    m_tabs->addTab(envPage, QStringLiteral("封筒"));

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("種類："), this));
    kindRow->addWidget(m_kind, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(kindRow);
    left->addWidget(m_tabs, 1);
    // Creates m_preview and m_noBarcode, so it must run before m_preview is connected and before
    // SelectFormat draws.
    PlaceBesidePreview(left);

    // Standard categories in file order, each once.
    LoadLayoutFormats(LayoutFormatPath(), m_standard);
    LoadCustomFormats(CustomFormatPath(), m_custom);
    for (Tab* tab : {&m_post, &m_env})
        FillTab(*tab, true);
    m_updating = true;
    for (QRadioButton* b : {m_postVertical, m_envUpright, m_envVertical, m_envRecipient})
        CheckQuietly(b);
    m_updating = false;

    // SetFormatIndex passes Paper.Kind as the index of both the combo and the tabs, so the order
    // of both must follow the kind values. The page is switched first because SelectFormat reads
    // the current tab.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_tabs->setCurrentIndex(index);
        SetHelpContext(this, index == 0 ? 77 : 83);
        SelectFormat();
    });
    for (Tab* tab : {&m_post, &m_env})
        ConnectTab(tab);
    // m_envLying has its own handler below, since lying paper offers no vertical writing:
    // horizontal must be checked before SelectFormat adds up the buttons.
    for (QRadioButton* b : {m_postVertical, m_postHorizontal, m_envUpright, m_envVertical, m_envHorizontal})
        connect(b, &QRadioButton::clicked, this, &TNewLayoutDialog::SelectFormat);
    connect(m_envUpright, &QRadioButton::toggled, m_envVertical, &QWidget::setEnabled);
    connect(m_envLying, &QRadioButton::clicked, this, [this] {
        CheckQuietly(m_envHorizontal);
        SelectFormat();
    });
    for (QRadioButton* b : {m_envRecipient, m_envSender})
        connect(b, &QRadioButton::clicked, this, &TNewLayoutDialog::UpdatePreview);
    connect(m_preview, &TPaperPreview::Resized, this, &TNewLayoutDialog::UpdatePreview);

    auto* enter = new TEnterMovesFocus(this);
    // Enter in the kind takes the chosen paper, as OK does; in the lists and choices it moves on.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_post.category, m_env.category, m_postVertical, m_postHorizontal, m_envUpright, m_envLying,
             m_envVertical, m_envHorizontal, m_envRecipient, m_envSender})
        enter->addNext(w);
    enter->addTarget(m_post.paper,
                     [this]() -> QWidget* { return m_postVertical->isChecked() ? m_postVertical : m_postHorizontal; });
    enter->addTarget(m_env.paper,
                     [this]() -> QWidget* { return m_envUpright->isChecked() ? m_envUpright : m_envLying; });
    SetHelpContext(this, 77);
    resize(760, 520);
    SelectFormat();
}

void TNewLayoutDialog::SetChangeMode(int mode)
{
    if (mode == 1)
        setWindowTitle(QStringLiteral("用紙の変更"));
}

TNewLayoutDialog::Tab& TNewLayoutDialog::CurrentTab()
{
    return m_tabs->currentIndex() == 0 ? m_post : m_env;
}

// Object 0 marks the custom entry, as ShowCustomEntry sets it, so an envelope category must not
// begin at format index 0. With no category chosen the answer is false and ListPapers takes the
// standard branch.
bool TNewLayoutDialog::CustomCategoryShown(const Tab& tab) const
{
    const QListWidgetItem* item = tab.category->currentItem();
    if (!item)
        return false;
    // Postcards: every entry after the first is the custom one; envelopes: the entry with object 0.
    return tab.kind == PaperPostcard ? tab.category->currentRow() > 0 : ListObject(tab.category) == 0;
}

// FillTab lists a category name once even if its formats lie in several places of the file, so the
// papers are gathered from the whole file. An empty category list passes -1, which gives an empty
// paper list.
void TNewLayoutDialog::ListPapers(Tab& tab)
{
    if (CustomCategoryShown(tab))
        FillList(tab.paper, CustomPaperEntries(m_custom, tab.kind));
    else
        FillList(tab.paper, StandardPaperEntries(m_standard, ListObject(tab.category, 0) < 0
                                                                 ? -1
                                                                 : ListObject(tab.category), true));
}

// Shows a paper's direction on the buttons. For an envelope, Direction 0 checks upright and
// vertical, 1 upright and horizontal, 2 lying and horizontal. A custom paper has one fixed
// direction, so just the checked buttons stay enabled.
void TNewLayoutDialog::CheckDirection(const TPaperFormat& f, bool custom)
{
    m_updating = true;
    if (f.Kind == PaperPostcard) {
        CheckQuietly(f.Direction == 0 ? m_postVertical : m_postHorizontal);
        m_postVertical->setEnabled(!custom || m_postVertical->isChecked());
        m_postHorizontal->setEnabled(!custom || m_postHorizontal->isChecked());
    } else {
        CheckQuietly(f.Direction == 2 ? m_envLying : m_envUpright);
        CheckQuietly(f.Direction == 0 ? m_envVertical : m_envHorizontal);
        for (QRadioButton* b : {m_envUpright, m_envLying, m_envHorizontal})
            b->setEnabled(!custom || b->isChecked());
        // Comes after the checks above, because toggling m_envUpright also enables or disables
        // this button.
        m_envVertical->setEnabled(custom ? m_envVertical->isChecked() : m_envUpright->isChecked());
    }
    m_updating = false;
}

// Takes the chosen row of the current tab over into FormatIndex, Paper and Sheet. If no row is
// chosen, a custom id is unknown or an index is past the end, it returns early and the previous
// choice stays.
void TNewLayoutDialog::SelectFormat()
{
    if (m_updating)
        return;
    Tab& tab = CurrentTab();
    const int object = ListObject(tab.paper);
    if (object < 0)
        return;
    const bool custom = CustomCategoryShown(tab);
    if (custom) {
        const int at = m_custom.Find(object);
        if (at < 0)
            return;
        // Custom ids are negated to tell them from standard indexes: id 3 becomes -3. An id must
        // therefore be above 0.
        FormatIndex = -object;
        Paper = m_custom.Formats[at].Format;
        CheckDirection(Paper, true);
    } else {
        // The variants of a paper follow each other in the file and the list holds the index of
        // the first. With an envelope at 10, upright vertical gives 10, upright horizontal 11 and
        // lying horizontal 10 + 1 + 1 = 12.
        const int index = tab.kind == PaperPostcard
                              ? object + (m_postHorizontal->isChecked() ? 1 : 0)
                              : object + (m_envHorizontal->isChecked() ? 1 : 0) + (m_envLying->isChecked() ? 1 : 0);
        if (index >= FormatCount())
            return;
        FormatIndex = index;
        Paper = m_standard.Formats[index];
        for (QRadioButton* b : {m_postVertical, m_postHorizontal, m_envUpright, m_envLying, m_envHorizontal})
            b->setEnabled(true);
        m_envVertical->setEnabled(m_envUpright->isChecked());
    }
    Sheet = m_standard.SheetOf(Paper);
    FitBarcode();
    UpdatePreview();
}

// The length tested is the height for Direction 0 and the width otherwise: a paper of 1000 x 1480
// tenths of a millimetre is tested with 1480 or 1000. Paper must be set before, and UpdatePreview
// must follow because it reads NoBarcode.
void TNewLayoutDialog::FitBarcode()
{
    int size = 0;
    NoBarcode = !PaperBarcodeFits(Paper.Direction != 0 ? Paper.Width : Paper.Height, size);
    BarcodeSize = NoBarcode ? 0 : uint8_t(size);
}

// Rebuilds the whole scene from Paper, Sheet and the side buttons without changing them, so it can
// also run on a resize.
void TNewLayoutDialog::UpdatePreview()
{
    const bool envelope = Paper.Kind == PaperEnvelope;
    // A sheet counts only with a SheetIndex above 0 and at least one column and row; otherwise the
    // paper is shown as a single piece and the sheet size repeats the piece size.
    const bool hasSheet = Paper.SheetIndex > 0 && Sheet.Columns > 0 && Sheet.Rows > 0;
    const QString piece = MmText(Paper.Width) + QStringLiteral(" x ") + MmText(Paper.Height) + QStringLiteral(" mm");
    m_pieceSize->setText(piece);
    m_envSize->setText(piece);
    m_sheetSize->setText(hasSheet ? MmText(Sheet.Width) + QStringLiteral(" x ") + MmText(Sheet.Height) +
                                        QStringLiteral(" mm")
                                  : piece);
    m_count->setText(hasSheet ? QStringLiteral("%1 x %2 枚").arg(Sheet.Columns).arg(Sheet.Rows)
                              : QStringLiteral("1 x 1 枚"));
    m_noBarcode->setVisible(NoBarcode);
    m_picture = QImage();
    if (!Paper.Picture.isEmpty())
        m_picture = LoadPictureFile(FormatPictureFolder() + Cp932::toUnicode(Paper.Picture));

    const TShownSheet shown = ShownSheetOf(Paper, Sheet);
    const TPreviewGeometry g = PreviewGeometry(Paper, hasSheet ? &shown : nullptr, m_preview->size(), true);
    TPreviewScene scene;
    scene.Panel = g.Panel;
    const bool sender = envelope && m_envSender->isChecked();
    if (!m_picture.isNull() && !sender && !g.Panel.isEmpty()) {
        if (!hasSheet) {
            scene.Picture = m_picture.scaled(g.Panel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scene.PictureAt = {QPoint()};
        } else {
            scene.Picture = m_picture.scaled(g.Piece, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // A picture whose corner pixel is not white gives the panel the colour of its middle
            // pixel, so gaps and margins take on the colour of the pieces.
            if (m_picture.pixelColor(0, 0) != QColor(Qt::white))
                scene.Fill = m_picture.pixelColor(m_picture.width() / 2, m_picture.height() / 2);
        }
    }
    if (hasSheet) {
        scene.Pieces = PieceOutlines(g);
        if (!scene.Picture.isNull())
            for (const QRect& r : scene.Pieces)
                scene.PictureAt.append(r.topLeft());
    }
    // On an envelope, presets 0 to 3 belong to the recipient and those from 4 on to the sender; a
    // postcard shows both groups. Preset 3 is left out when no barcode fits, so the recipient side
    // then shows 0 to 2.
    for (int i = 0; i < g.Presets.size(); ++i) {
        if (envelope && (sender ? i < 4 : i >= 4))
            continue;
        if (i == 3 && NoBarcode)
            continue;
        scene.Presets.append(g.Presets[i]);
    }
    m_preview->SetScene(scene);
}

// Accepts a standard index or a negated custom id: -3 looks up custom id 3. An unknown index, or
// one of a kind above PaperEnvelope, falls back to standard format 0; with no standard formats the
// lists stay as they were.
void TNewLayoutDialog::SetFormatIndex(int index)
{
    m_updating = true;
    // Not changed by the fallback below: DeleteCustom and done compare against the paper the
    // caller came with.
    m_passedIndex = index;
    FormatIndex = index;
    bool found = false;
    if (index < 0) {
        const int at = m_custom.Find(-index);
        if (at >= 0 && m_custom.Formats[at].Format.Kind <= PaperEnvelope) {
            Paper = m_custom.Formats[at].Format;
            TabOf(Paper.Kind).remove->setEnabled(true);
            found = true;
        }
    } else if (index < FormatCount() && m_standard.Formats[index].Kind <= PaperEnvelope) {
        Paper = m_standard.Formats[index];
        found = true;
    }
    if (!found) {
        FormatIndex = 0;
        if (FormatCount() == 0) {
            m_updating = false;
            return;
        }
        Paper = m_standard.Formats[0];
    }
    Sheet = m_standard.SheetOf(Paper);
    m_kind->setCurrentIndex(Paper.Kind);
    m_tabs->setCurrentIndex(Paper.Kind);
    SetHelpContext(this, Paper.Kind == PaperPostcard ? 77 : 83);
    // Also clears m_updating, so the combo and tab changes that need it must come before this
    // call.
    ShowPaperInTab(TabOf(Paper.Kind));
    CheckDirection(Paper, FormatIndex < 0);
    FitBarcode();
    UpdatePreview();
}

void TNewLayoutDialog::SetEnvelopeSide(int side)
{
    CheckQuietly(side == 1 ? m_envSender : m_envRecipient);
    // Checking a button by code emits no clicked signal, so the preview is redrawn here.
    UpdatePreview();
}

int TNewLayoutDialog::GetEnvelopeSide() const
{
    return m_envSender->isChecked() ? 1 : 0;
}

// Opens the custom paper dialog with a source, either the chosen custom paper or a standard
// format, and adds the result if accepted. The new paper stays in memory until done saves it.
void TNewLayoutDialog::NewCustom()
{
    Tab& tab = CurrentTab();
    TCustomLayoutFormatDialog dialog(m_standard, m_custom, this);
    if (CustomCategoryShown(tab)) {
        const int at = m_custom.Find(ListObject(tab.paper));
        if (at < 0)
            return;
        dialog.SetSourceFromCustom(m_custom.Formats[at]);
    } else if (FormatIndex >= 0 && FormatIndex < FormatCount()) {
        // Multi-up papers are no sources: start from the first single paper of the tab.
        dialog.SetSource(Paper.SheetIndex <= 0 ? FormatIndex
                         : tab.kind == PaperPostcard ? 0
                                                     : ListObject(m_env.category, 0));
    } else {
        return;
    }
    CenterForm(&dialog, this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    AddCustom(tab, dialog.Result(), {});
}
