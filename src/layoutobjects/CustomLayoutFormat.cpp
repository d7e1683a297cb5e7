// Custom postcards and envelopes.
#include "layoutobjects/CustomLayoutFormat.h"
#include "layoutobjects/ImageUtils.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/UpDownEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Turns a standard postcard or envelope format into a custom one of its own size. The record being
// edited is m_work: SetSource and ChooseSource copy it from m_standard, SizeChanged changes its
// size, Refresh shows it in the size edits and the preview, and Result hands out a copy under the
// typed name. While code fills widgets m_updating is set, so that the signals they raise are not
// taken for user input. SetSource or SetSourceFromCustom has to run before Result, because m_work
// is a default record until then. Both format collections are held by reference and must outlive
// the dialog.
TCustomLayoutFormatDialog::TCustomLayoutFormatDialog(const TStandardFormats& standard,
                                                     const TCustomFormats& custom, QWidget* parent)
    : QDialog(parent), m_standard(standard), m_custom(custom)
{
    setObjectName(QStringLiteral("CustomLayoutFormatDialog"));
    setWindowTitle(QStringLiteral("カスタム用紙の作成"));

    m_pages = Named<QStackedWidget>(this, "pgcSource");
    auto* postPage = new QWidget;
    auto* postGrid = new QGridLayout(postPage);
    m_postPaper = Named<QListWidget>(postPage, "lbxPostPaper");
    m_postVertical = Named<QRadioButton>(postPage, "rbPostVertical", QStringLiteral("縦書き"));
    m_postHorizontal = Named<QRadioButton>(postPage, "rbPostHorizontal", QStringLiteral("横書き"));
    postGrid->addWidget(new QLabel(QStringLiteral("用紙："), postPage), 0, 0, Qt::AlignTop);
    postGrid->addWidget(m_postPaper, 0, 1);
    postGrid->addWidget(new QLabel(QStringLiteral("方向："), postPage), 1, 0);
    postGrid->addWidget(RadioPair(postPage, m_postVertical, m_postHorizontal), 1, 1);

    auto* envPage = new QWidget;
    auto* envGrid = new QGridLayout(envPage);
    m_envCategory = Named<QListWidget>(envPage, "lbxEnvCategory");
    m_envPaper = Named<QListWidget>(envPage, "lbxEnvPaper");
    m_envUpright = Named<QRadioButton>(envPage, "rbEnvUpright", QStringLiteral("縦"));
    m_envLying = Named<QRadioButton>(envPage, "rbEnvLying", QStringLiteral("横"));
    m_envVertical = Named<QRadioButton>(envPage, "rbEnvVertical", QStringLiteral("縦書き"));
    m_envHorizontal = Named<QRadioButton>(envPage, "rbEnvHorizontal", QStringLiteral("横書き"));
    envGrid->addWidget(new QLabel(QStringLiteral("分類："), envPage), 0, 0, Qt::AlignTop);
    envGrid->addWidget(m_envCategory, 0, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("用紙："), envPage), 1, 0, Qt::AlignTop);
    envGrid->addWidget(m_envPaper, 1, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("用紙方向："), envPage), 2, 0);
    envGrid->addWidget(RadioPair(envPage, m_envUpright, m_envLying), 2, 1);
    envGrid->addWidget(new QLabel(QStringLiteral("方向："), envPage), 3, 0);
    envGrid->addWidget(RadioPair(envPage, m_envVertical, m_envHorizontal), 3, 1);
    m_pages->addWidget(postPage);
    m_pages->addWidget(envPage);
    auto* sourceBox = new QGroupBox(QStringLiteral("元にする用紙："), this);
    (new QVBoxLayout(sourceBox))->addWidget(m_pages);

    m_width = new TUpDownEdit(this, TUpDownEdit::Style::Length);
    m_width->setObjectName(QStringLiteral("edtWidth"));
    m_height = new TUpDownEdit(this, TUpDownEdit::Style::Length);
    m_height->setObjectName(QStringLiteral("edtHeight"));
    for (TUpDownEdit* e : {m_width, m_height}) {
        e->SetRange(500, 5940);
        e->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 40);
        // Both edits share one slot, which reads width and height together whichever of them
        // changed.
        connect(e, &TUpDownEdit::ValueApplied, this, &TCustomLayoutFormatDialog::SizeChanged);
    }
    m_name = Named<QLineEdit>(this, "edtName");
    m_name->setMaxLength(20);
    SetImeMode(m_name, imHira);
    m_preview = new TPaperPreview(this);
    m_preview->setObjectName(QStringLiteral("pnlPreview"));

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("用紙サイズ："), this));
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(QStringLiteral("ｘ"), this));
    sizeRow->addWidget(m_height);
    sizeRow->addWidget(new QLabel(QStringLiteral("mm"), this));
    sizeRow->addStretch();
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("用紙名："), this));
    nameRow->addWidget(m_name);

    auto* ok = MakeButton(this, "btnOK", QStringLiteral("OK"), true);
    auto* cancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(sourceBox);
    left->addLayout(sizeRow);
    left->addLayout(nameRow);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow({ok, cancel}));

    connect(m_postPaper, &QListWidget::currentRowChanged, this, &TCustomLayoutFormatDialog::ChooseSource);
    connect(m_envPaper, &QListWidget::currentRowChanged, this, &TCustomLayoutFormatDialog::ChooseSource);
    // A new category replaces the paper list, and row 0 is then selected so that the list's own
    // row signal makes a paper of that category the source. While SetSource is filling the lists
    // it picks the rows itself, hence the early return.
    connect(m_envCategory, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_updating)
            return;
        FillEnvelopePapers(row);
        m_envPaper->setCurrentRow(0);
    });
    // The clicked signal comes from the user and not from setChecked, so checking these buttons in
    // code does not choose a source. m_envLying is left out because it needs a step of its own
    // first.
    for (QRadioButton* b : {m_postVertical, m_postHorizontal, m_envVertical, m_envHorizontal, m_envUpright})
        connect(b, &QRadioButton::clicked, this, &TCustomLayoutFormatDialog::ChooseSource);
    // Vertical writing is offered only while the envelope stands upright; toggled also fires when
    // the button loses its check to m_envLying.
    connect(m_envUpright, &QRadioButton::toggled, m_envVertical, &QWidget::setEnabled);
    // Horizontal writing must be checked before ChooseSource runs, because ChosenIndex adds one
    // for horizontal and one for lying. With vertical still checked the sum would be base + 1, the
    // record of the upright horizontal envelope, instead of base + 2.
    connect(m_envLying, &QRadioButton::clicked, this, [this] {
        CheckQuietly(m_envHorizontal);
        ChooseSource();
    });

    // The preview geometry is worked out from the panel's size, so a resized panel needs a new
    // scene.
    connect(m_preview, &TPaperPreview::Resized, this, &TCustomLayoutFormatDialog::Refresh);
    auto* enter = new TEnterMovesFocus(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_postPaper, m_envCategory, m_envPaper, m_postVertical,
                                                      m_postHorizontal, m_envUpright, m_envLying,
                                                      m_envVertical, m_envHorizontal, m_name})
        enter->addNext(w);
    resize(640, 420);
}

// Only fills the list; both callers select a row afterwards, SetSource by name and the category
// handler the first one.
void TCustomLayoutFormatDialog::FillEnvelopePapers(int categoryRow)
{
    FillList(m_envPaper, StandardPaperEntries(m_standard, ListObject(m_envCategory, categoryRow), true));
}

// An index outside the standard formats leaves the dialog as it was. Every kind other than
// PaperPostcard is shown on the envelope page.
void TCustomLayoutFormatDialog::SetSource(int index)
{
    if (index < 0 || size_t(index) >= m_standard.Formats.size())
        return;
    // Held while the lists are filled and their rows set; otherwise ChooseSource would read
    // half-filled widgets and replace the source just assigned.
    m_updating = true;
    m_source = index;
    m_work = m_standard.Formats[index];
    const TPaperFormat& f = m_work;
    if (f.Kind == PaperPostcard) {
        m_pages->setCurrentIndex(0);
        SetHelpContext(this, 78);
        QList<TPaperEntry> entries;
        // Neighbouring records of one name become a single entry that carries the index of the
        // first. If records 4 and 5 share a name, the list shows it once with 4, and ChosenIndex
        // reaches 5 by adding one for horizontal writing. Only the last entry is compared, so
        // records of the same name have to be adjacent.
        for (size_t i = 0; i < m_standard.Formats.size(); ++i) {
            const TPaperFormat& r = m_standard.Formats[i];
            const QString name = Cp932::toUnicode(r.Name);
            if (r.Kind == PaperPostcard && r.SheetIndex <= 0 && (entries.isEmpty() || entries.last().Text != name))
                entries.append({name, int(i)});
        }
        FillList(m_postPaper, entries);
        // The row is looked up by name and not by index, since the source may be the second record
        // of its pair, whose index is in no list entry.
        m_postPaper->setCurrentRow(RowOfText(m_postPaper, Cp932::toUnicode(f.Name)));
        CheckQuietly(f.Direction == 0 ? m_postVertical : m_postHorizontal);
    } else {
        m_pages->setCurrentIndex(1);
        SetHelpContext(this, 84);
        FillList(m_envCategory, CategoryEntries(m_standard, PaperEnvelope, false));
        m_envCategory->setCurrentRow(RowOfText(m_envCategory, Cp932::toUnicode(f.Category)));
        FillEnvelopePapers(m_envCategory->currentRow());
        m_envPaper->setCurrentRow(RowOfText(m_envPaper, Cp932::toUnicode(f.Name)));
        // Direction 0 is upright with vertical writing, 1 upright with horizontal writing, and 2
        // lying, which is horizontal as well. So 2 checks both m_envLying and m_envHorizontal and
        // disables m_envVertical.
        CheckQuietly(f.Direction == 2 ? m_envLying : m_envUpright);
        CheckQuietly(f.Direction == 0 ? m_envVertical : m_envHorizontal);
        m_envVertical->setEnabled(f.Direction != 2);
    }
    m_updating = false;
    Refresh();
}

// SetSource comes first because it sets the lists and m_source but also overwrites m_work with the
// standard record. The custom record then replaces that, and the second Refresh shows its size.
void TCustomLayoutFormatDialog::SetSourceFromCustom(const TCustomPaperFormat& custom)
{
    SetSource(custom.Source);
    m_work = custom.Format;
    Refresh();
}

// Relies on the order of the standard records: the list entry holds the first record of a paper
// and its variants follow directly. For an envelope entry with index 10, upright vertical gives
// 10, upright horizontal 11 and lying 12.
int TCustomLayoutFormatDialog::ChosenIndex() const
{
    if (m_pages->currentIndex() == 0)
        return ListObject(m_postPaper) + (m_postHorizontal->isChecked() ? 1 : 0);
    return ListObject(m_envPaper) + (m_envHorizontal->isChecked() ? 1 : 0) + (m_envLying->isChecked() ? 1 : 0);
}

void TCustomLayoutFormatDialog::ChooseSource()
{
    if (m_updating)
        return;
    const int index = ChosenIndex();
    // Choosing the current source again keeps m_work, and with it a size already typed in. Another
    // record replaces m_work as a whole, so that size is lost.
    if (index >= 0 && size_t(index) < m_standard.Formats.size() && index != m_source) {
        m_source = index;
        m_work = m_standard.Formats[index];
    }
    Refresh();
}

void TCustomLayoutFormatDialog::SizeChanged()
{
    // The cast turns a negative index into a huge one, so a single comparison covers both ends.
    // With no standard formats even the initial index 0 is turned away.
    if (m_updating || size_t(m_source) >= m_standard.Formats.size())
        return;
    m_work.Width = m_width->Value();
    m_work.Height = m_height->Value();
    // The standard record is passed beside the resized one, so the original size is at hand
    // however often the size has been changed before.
    RescalePresets(m_standard.Formats[m_source], m_work);
    Refresh();
}

// Brings the size edits, the barcode flag, the picture and the preview into line with m_work. It
// is called after each change of the record and whenever the preview panel is resized.
void TCustomLayoutFormatDialog::Refresh()
{
    if (size_t(m_source) >= m_standard.Formats.size())
        return;
    // Keeps a ValueApplied raised by SetValue from coming back through SizeChanged. The flag is
    // cleared and not restored, so a caller that still needs it must not call Refresh before it
    // has finished.
    m_updating = true;
    m_width->SetValue(m_work.Width);
    m_height->SetValue(m_work.Height);
    m_updating = false;
    int size = 0;
    // The side that has to hold the barcode depends on the direction: with direction 0 the height
    // is tested, with any other the width. A record of 1000 by 1480 is tested with 1480 in the
    // first case and with 1000 in the second.
    m_noBarcode = !PaperBarcodeFits(m_work.Direction != 0 ? m_work.Width : m_work.Height, size);
    // Cleared first so that the picture of the former source does not stay when the new record
    // names none.
    m_picture = QImage();
    if (!m_work.Picture.isEmpty())
        m_picture = LoadPictureFile(FormatPictureFolder() + Cp932::toUnicode(m_work.Picture));

    const TPreviewGeometry g = PreviewGeometry(m_work, nullptr, m_preview->size(), true);
    TPreviewScene scene;
    scene.Panel = g.Panel;
    scene.Frame = Qt::black;
    const TPaperFormat& source = m_standard.Formats.at(m_source);
    // The picture is drawn only at the standard size. Result drops the picture name under the
    // opposite condition, so the preview agrees with the paper that is handed out.
    if (!m_picture.isNull() && m_work.Width == source.Width && m_work.Height == source.Height) {
        scene.Picture = m_picture.scaled(g.Panel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scene.PictureAt = {QPoint()};
    }
    scene.Presets = g.Presets;
    // A barcode that does not fit is taken out of the scene only; m_work keeps its preset, so it
    // shows again once the size allows it. The index from m_work is used on the scene's list,
    // which therefore has to keep the same order.
    const int barcode = BarcodeRectIndex(m_work, 1);
    if (m_noBarcode && barcode >= 0 && barcode < scene.Presets.size())
        scene.Presets.removeAt(barcode);
    m_preview->SetScene(scene);
}

// Both OK and Cancel end here. If the name is refused on OK, QDialog::done is not called and the
// dialog stays open; cancelling skips the name check.
void TCustomLayoutFormatDialog::done(int result)
{
    if (result == Accepted && !CustomNameAccepted(this, m_name, m_work.Kind, m_custom))
        return;
    QDialog::done(result);
}

TCustomPaperFormat TCustomLayoutFormatDialog::Result() const
{
    TCustomPaperFormat c;
    c.Source = m_source;
    c.Format = m_work;
    c.Format.Category = CustomCategory();
    c.Format.Name = CustomPaperName(m_name->text());
    const TPaperFormat& source = m_standard.Formats.at(m_source);
    // A picture belongs to the standard size, so a paper with another width or height is returned
    // without one.
    if (m_work.Width != source.Width || m_work.Height != source.Height)
        c.Format.Picture.clear();
    return c;
}
