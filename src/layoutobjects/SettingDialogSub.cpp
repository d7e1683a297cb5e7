// Shared pieces of the frame settings dialogs.
#include "layoutobjects/SettingDialogSub.h"

#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "layoutobjects/WordRect.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// Supplies the controls that frame settings dialogs have in common and moves values between them
// and the frame or font being edited. Show and Bind fill the controls from the data while a flag
// mutes the handlers; user input runs through those handlers into the data and then to a callback
// given by the dialog. TRectFramePage writes straight into the frame bound to it, while
// TFontControls stores no font and asks the dialog for the current one at each change. The open
// tab of a dialog is remembered through the main settings file.
const QString SubDesignSection = QStringLiteral("DESIGN");

} // namespace

// The zoom comes from the tighter side, and each margin is the client size in the copy's units,
// less the rect, halved. For a 200 x 100 rect in a 400 x 300 client the zoom is min(1.8, 2.7) =
// 1.8, dx is (222 - 200) / 2 = 11 and dy is (167 - 100) / 2 = 33.
bool FitToPreview(TDrawRect& copy, QSize client)
{
    const TRect r = copy.GetDesignRect();
    const int w = r.Width();
    const int h = r.Height();
    // Both sizes are divisors below, so an empty rect has to leave here.
    if (w <= 0 || h <= 0)
        return false;
    const double zoom = qMin(0.9 * client.width() / w, 0.9 * client.height() / h);
    // A client without width or height gives zoom 0, by which the offsets would divide.
    if (zoom <= 0)
        return false;
    copy.SetZoom(zoom);
    // Truncating division, as the offsets are defined.
    const int dx = int((RoundHalfAway(client.width() / zoom) - w) / 2);
    const int dy = int((RoundHalfAway(client.height() / zoom) - h) / 2);
    copy.SetDesignRect({dx, dy, dx + w, dy + h});
    return true;
}

void OutlinePreview(QPainter& painter, const TRect& rect)
{
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen reaches one pixel past the given width and height, so both are cut by one to
    // keep the right and bottom edges inside rect.
    painter.drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
    painter.restore();
}

TColorPanel::TColorPanel(QWidget* parent, const char* name) : QFrame(parent)
{
    setObjectName(QLatin1String(name));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Without this the child widget would not paint the palette's Window colour, through which
    // SetColor shows its value.
    setAutoFillBackground(true);
    setFixedSize(ScaleByDpi(40, 1), ScaleByDpi(21, 1));
    SetColor(0);
}

void TColorPanel::SetColor(quint32 color)
{
    // Kept exactly as given, so Color() does not depend on the conversion made for the palette.
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorRefToQColor(color));
    setPalette(p);
}

QPushButton* ColorButton(QWidget* parent, const char* name, const QString& caption, TColorPanel* panel,
                         TCustomColorFile file, std::function<void(quint32)> chosen)
{
    QPushButton* button = MakeButton(parent, name, caption);
    button->setIcon(ButtonPicture(QStringLiteral("COLORSET")));
    // parent is the context object, so the connection ends with it. panel is held as a bare
    // pointer and has to live as long as the button can be clicked.
    QObject::connect(button, &QPushButton::clicked, parent,
                     [button, panel, file, chosen = std::move(chosen)] {
                         // The dialog works on a local value cut to the 24 colour bits, so
                         // cancelling leaves the panel as it was.
                         qint32 color = qint32(panel->Color() & 0xFFFFFF);
                         if (!ExecuteColorDialog(button->window(), color, file))
                             return;
                         // The panel is set first, so chosen can already read the new colour from
                         // it. An empty chosen is allowed.
                         panel->SetColor(quint32(color));
                         if (chosen)
                             chosen(quint32(color));
                     });
    return button;
}

QListWidget* FaceList(QWidget* parent)
{
    auto* faces = Named<QListWidget>(parent, "lbFonts");
    QList<TFontNameEntry> entries;
    EnumFontNames(entries, false, false);
    // QString's < compares code units, so the order does not follow the user's locale.
    std::sort(entries.begin(), entries.end(),
              [](const TFontNameEntry& a, const TFontNameEntry& b) { return a.name < b.name; });
    for (const TFontNameEntry& face : entries) {
        if (face.charset != ShiftJisCharset || face.name.startsWith(QLatin1Char('@')))
            continue;
        auto* item = new QListWidgetItem(face.name, faces);
        // The character set travels with the row; FaceCharset reads it back from the same role.
        item->setData(Qt::UserRole, face.charset);
        item->setSizeHint(QSize(-1, faces->fontMetrics().height() + 1));
    }
    return faces;
}

// row has to name an existing row, since item() gives null outside the list. TFontControls rules
// out a negative row and an empty list before it calls this.
int FaceCharset(const QListWidget* faces, int row)
{
    return faces->item(row)->data(Qt::UserRole).toInt();
}

// 0 also comes back for an empty list, so count() has to be checked before the row is used.
int FaceRow(const QListWidget* faces, const QString& face)
{
    for (int i = 0; i < faces->count(); ++i)
        if (faces->item(i)->text() == face)
            return i;
    return 0;
}

TFontControls::TFontControls(QWidget* page, TCurrent current, TChanged changed)
    : QObject(page), m_current(std::move(current)), m_changed(std::move(changed))
{
    lbFonts = FaceList(page);
    lblCharset = Named<QLabel>(page, "lblCharset");
    connect(lbFonts, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when nothing is current, and a selection made by Show must not come back
        // as a user change.
        if (m_showing || row < 0)
            return;
        // Starting from the dialog's current font keeps what these controls do not cover, such as
        // the size.
        TFontSpec font = m_current();
        font.charset = FaceCharset(lbFonts, row);
        font.name = lbFonts->item(row)->text();
        lblCharset->setText(CharsetName(font.charset));
        m_changed(font);
    });
    ckbBold = Named<QCheckBox>(page, "ckbBold", QStringLiteral("太字"));
    ckbItalic = Named<QCheckBox>(page, "ckbItalic", QStringLiteral("斜体"));
    for (QCheckBox* box : {ckbBold, ckbItalic}) {
        PaintCheckedBlue(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            if (m_showing)
                return;
            TFontSpec font = m_current();
            // Both boxes are read whichever was toggled. The result replaces the whole style, so
            // bits other than bold and italic do not survive.
            font.style =
                (ckbBold->isChecked() ? FontStyleBold : 0) | (ckbItalic->isChecked() ? FontStyleItalic : 0);
            m_changed(font);
        });
    }
}

void TFontControls::Show(const TFontSpec& font)
{
    const QString face = font.name.startsWith(QLatin1Char('@')) ? font.name.mid(1) : font.name;
    // Each setter below can fire its signal at once. Unmuted, setting the bold box would send out
    // a font whose italic bit still came from the font shown before.
    m_showing = true;
    if (lbFonts->count() > 0) {
        const int row = FaceRow(lbFonts, face);
        lbFonts->setCurrentRow(row);
        // The row handler that otherwise updates the label is muted here, so the label is set
        // directly.
        lblCharset->setText(CharsetName(FaceCharset(lbFonts, row)));
    }
    ckbBold->setChecked(font.style & FontStyleBold);
    ckbItalic->setChecked(font.style & FontStyleItalic);
    m_showing = false;
}

// Switching turns one button off and the other on, which makes two toggled signals; the test for
// on lets one through. Checking a button from code reaches chosen as well. chosen is called
// untested, so it must not be empty.
QGroupBox* DirectionGroup(QWidget* parent, QRadioButton*& vertical, QRadioButton*& horizontal,
                          std::function<void(QRadioButton*)> chosen)
{
    auto* group = new QGroupBox(QStringLiteral("方向"), parent);
    auto* row = new QHBoxLayout(group);
    vertical = Named<QRadioButton>(group, "rbVertical", QStringLiteral("縦書き"));
    horizontal = Named<QRadioButton>(group, "rbHorizontal", QStringLiteral("横書き"));
    int tag = 0;
    for (QRadioButton* r : {vertical, horizontal}) {
        r->setProperty("tag", tag++);
        PaintCheckedBlue(r);
        row->addWidget(r);
        QObject::connect(r, &QRadioButton::toggled, r, [r, chosen](bool on) {
            if (on)
                chosen(r);
        });
    }
    row->addStretch();
    return group;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = MakeButton(dialog, "btnOK", QStringLiteral("OK"), true);
    cancel = MakeButton(dialog, "btnCancel", QStringLiteral("キャンセル"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ButtonRow({ok, cancel});
}

QString CharsetName(int charset)
{
    return charset == ShiftJisCharset ? QStringLiteral("日本語") : QString::number(charset);
}

void LoadSettingPage(QTabWidget* pages, const QString& key)
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const int index = ini.ReadInteger(SubDesignSection, key, 0);
    // The stored index may not fit this dialog: 5 with four pages, or a negative number, opens
    // page 0.
    pages->setCurrentIndex(index >= 0 && index < pages->count() ? index : 0);
}

void SaveSettingPage(const QTabWidget* pages, const QString& key)
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ini.WriteInteger(SubDesignSection, key, pages->currentIndex());
    ini.UpdateFile();
}

// ---- the border and background page ----

TRectFramePage::TRectFramePage(QWidget* parent, TCustomColorFile colorFile) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsFrame"));
    auto* grid = new QGridLayout(this);
    ckbFrame = Named<QCheckBox>(this, "ckbFrame", QStringLiteral("枠線"));
    const auto combo = [this](const char* name, QStringList items) {
        auto* box = Named<QComboBox>(this, name);
        box->addItems(items);
        // Connected after addItems, because the first item moves the index from -1 to 0 and the
        // signal would otherwise reach listChanged during construction.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { listChanged(); });
        return box;
    };
    cbxLineCount = combo("cbxLineCount", {QStringLiteral("一重線"), QStringLiteral("二重線")});
    cbxCorner = combo("cbxCorner", {QStringLiteral("四角"), QStringLiteral("丸")});
    cbxLineWidth =
        combo("cbxLineWidth", {QStringLiteral("細い"), QStringLiteral("ふつう"), QStringLiteral("太い")});
    pnlFrameColor = new TColorPanel(this, "pnlFrameColor");
    bbtnFrameColor = ColorButton(this, "bbtnFrameColor", QStringLiteral("色："), pnlFrameColor, colorFile,
                                 [this](quint32 color) {
                                     if (m_frame)
                                         m_frame->SetLineColor(color);
                                     if (m_changed)
                                         m_changed();
                                 });
    ckbBack = Named<QCheckBox>(this, "ckbBack", QStringLiteral("背景"));
    pnlBackColor = new TColorPanel(this, "pnlBackColor");
    bbtnBackColor = ColorButton(this, "bbtnBackColor", QStringLiteral("色："), pnlBackColor, colorFile,
                                [this](quint32 color) {
                                    if (m_frame)
                                        m_frame->SetFillColor(color);
                                    if (m_changed)
                                        m_changed();
                                });
    auto* lblLineCount = Named<QLabel>(this, "lblLineCount", QStringLiteral("線の種類："));
    auto* lblCorner = Named<QLabel>(this, "lblCorner", QStringLiteral("角の形："));
    auto* lblLineWidth = Named<QLabel>(this, "lblLineWidth", QStringLiteral("線の太さ："));
    // Everything that is usable only while the border is on, labels included; enableControls walks
    // this list.
    m_lineControls = {cbxLineCount, cbxCorner,    cbxLineWidth,   lblLineCount,
                      lblCorner,    lblLineWidth, bbtnFrameColor, pnlFrameColor};

    grid->addWidget(ckbFrame, 0, 0, 1, 3);
    grid->addWidget(lblLineCount, 1, 1);
    grid->addWidget(cbxLineCount, 1, 2);
    grid->addWidget(lblCorner, 2, 1);
    grid->addWidget(cbxCorner, 2, 2);
    grid->addWidget(lblLineWidth, 3, 1);
    grid->addWidget(cbxLineWidth, 3, 2);
    auto* lineColor = new QHBoxLayout;
    lineColor->addWidget(bbtnFrameColor);
    lineColor->addWidget(pnlFrameColor);
    lineColor->addStretch();
    grid->addLayout(lineColor, 4, 1, 1, 2);
    grid->addWidget(ckbBack, 5, 0, 1, 3);
    auto* backColor = new QHBoxLayout;
    backColor->addWidget(bbtnBackColor);
    backColor->addWidget(pnlBackColor);
    backColor->addStretch();
    grid->addLayout(backColor, 6, 1, 1, 2);
    // Column 0 serves as an indent: the check boxes span it and their dependent controls start in
    // column 1. Column 3 and row 7 stay empty and take up the spare room.
    grid->setColumnMinimumWidth(0, ScaleByDpi(12, 1));
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 1);

    for (QCheckBox* box : {ckbFrame, ckbBack}) {
        PaintCheckedBlue(box);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            // Runs ahead of the guard, so the dependent controls follow the box while Bind fills
            // the page too.
            enableControls();
            if (m_binding || !m_frame)
                return;
            if (box == ckbFrame)
                m_frame->SetFrameVisible(on);
            else
                m_frame->SetFillVisible(on);
            if (m_changed)
                m_changed();
        });
    }
    m_enter = new TEnterMovesFocus(this);
    for (QWidget* w : std::initializer_list<QWidget*>{ckbFrame, cbxLineCount, cbxCorner})
        m_enter->addNext(w);
    m_enter->addTarget(cbxLineWidth, ckbBack);
    enableControls();
}

// frame must not be null. The page keeps the bare pointer, so the frame has to live until the next
// Bind or until the page takes no more input.
void TRectFramePage::Bind(TRectFrame* frame, std::function<void()> changed)
{
    m_frame = frame;
    m_changed = std::move(changed);
    // A change in one list makes listChanged write all three values. Unmuted, setting the line
    // count would put the corner and width still on display into the new frame before they are
    // read below.
    m_binding = true;
    ckbFrame->setChecked(frame->FrameVisible());
    // This comes before the panels are filled, so they show the replaced colour. It alters the
    // frame without calling changed.
    if (!frame->FrameVisible())
        frame->SetLineColor(PureRed);
    ckbBack->setChecked(frame->FillVisible());
    if (!frame->FillVisible())
        frame->SetFillColor(LightRed);
    cbxLineCount->setCurrentIndex(frame->DoubleLine() ? 1 : 0);
    cbxCorner->setCurrentIndex(frame->RoundCorner() ? 1 : 0);
    // A width index of 5 is shown as 2. The frame keeps its 5 until the user changes one of the
    // lists, when listChanged writes 2.
    cbxLineWidth->setCurrentIndex(qBound(0, int(frame->WidthIndex()), 2));
    pnlFrameColor->SetColor(frame->LineColor());
    pnlBackColor->SetColor(frame->FillColor());
    m_binding = false;
    enableControls();
}

void TRectFramePage::SetBackEnterTarget(std::function<QWidget*()> target)
{
    m_enter->addTarget(ckbBack, std::move(target));
}

void TRectFramePage::enableControls()
{
    for (QWidget* w : m_lineControls)
        w->setEnabled(ckbFrame->isChecked());
    bbtnBackColor->setEnabled(ckbBack->isChecked());
    pnlBackColor->setEnabled(ckbBack->isChecked());
}

void TRectFramePage::listChanged()
{
    if (m_binding || !m_frame)
        return;
    m_frame->SetDoubleLine(cbxLineCount->currentIndex() == 1);
    m_frame->SetRoundCorner(cbxCorner->currentIndex() == 1);
    // A list without a selection gives -1, which would become 255 in a quint8.
    m_frame->SetWidthIndex(quint8(qMax(0, cbxLineWidth->currentIndex())));
    if (m_changed)
        m_changed();
}
