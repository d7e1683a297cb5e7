// The list-print preview.
#include "dataexchange/ListPrintPreview.h"

#include "core/WindowPlace.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "dataexchange/ListPrint.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/IniFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The position in this list is the zoom index shared by the combo box, the popup menu,
// ZoomFactors, m_zoom and the stored setting. An entry added or moved here has to be matched in
// ZoomFactors, in the menu's object names and in the range checks on 0 to 7.
const QStringList ZoomNames = {QStringLiteral("用紙全体"), QStringLiteral("200%"), QStringLiteral("175%"),
                               QStringLiteral("150%"),     QStringLiteral("125%"), QStringLiteral("100%"),
                               QStringLiteral("75%"),      QStringLiteral("50%")};
// Entry 0 is a placeholder: for zoom 0 FitImage replaces it with a factor worked out from the size
// of the view.
constexpr double ZoomFactors[8] = {0, 2.0, 1.75, 1.5, 1.25, 1.0, 0.75, 0.5};

// The sheet stretched over the panel, inside a grey frame.
class TSheetPanel : public QWidget
{
public:
    TSheetPanel(QWidget* parent, const TDisplayList& sheet) : QWidget(parent), m_sheet(sheet)
    {
        setObjectName(QStringLiteral("pnlImage"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The recorded page is replayed into the panel's whole rectangle, so a change of zoom
        // needs a resize of the panel and no new drawing of the page.
        m_sheet.ReplayInto(p, QRectF(rect()));
        // Antialiasing goes off again so that the one-pixel frame stays sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the -1:
        // on a panel of 300 x 200 the frame's last column is 299 and its last row 199.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // A reference to the window's own sheet, not a copy, so after a page is drawn anew an update()
    // of the panel is enough to show it.
    const TDisplayList& m_sheet;
};

QToolButton* PageButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint, int tag)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setText(glyph);
    button->setToolTip(hint);
    // The click handler in the constructor chooses the target page by this tag.
    button->setProperty("tag", tag);
    // A click on a page button must not take the focus from the scroll box, because the keys and
    // the wheel scroll the sheet only while the box has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TListPrintPreview::TListPrintPreview(TListPrint* owner) : QWidget(owner, OwnedWindowFlags), m_owner(owner)
{
    setObjectName(QStringLiteral("ListPrintPreview"));
    // Closing deletes the window, and the destructor then stores its place and zoom.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    setMinimumSize(520, 260);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* pnlTop = Named<QWidget>(this, "pnlTop");
    auto* bar = new QHBoxLayout(pnlTop);
    m_sbtnFirst = PageButton(pnlTop, "sbtnFirst", QStringLiteral("|◀"), QStringLiteral("先頭のデータ"), 0);
    m_sbtnPrior = PageButton(pnlTop, "sbtnPrior", QStringLiteral("◀"), QStringLiteral("１つ前のデータ"), 1);
    m_lblNowPage = Named<QLabel>(pnlTop, "lblNowPage");
    m_lblTotalPage = Named<QLabel>(pnlTop, "lblTotalPage");
    m_sbtnNext = PageButton(pnlTop, "sbtnNext", QStringLiteral("▶"), QStringLiteral("次のデータ"), 2);
    m_sbtnLast = PageButton(pnlTop, "sbtnLast", QStringLiteral("▶|"), QStringLiteral("最後のデータ"), 3);
    m_cbxZoom = Named<QComboBox>(pnlTop, "cbxZoom");
    m_cbxZoom->addItems(ZoomNames);
    m_btnClose = MakeButton(pnlTop, "btnClose", QStringLiteral("閉じる"));
    bar->addWidget(m_sbtnFirst);
    bar->addWidget(m_sbtnPrior);
    bar->addWidget(m_lblNowPage);
    bar->addWidget(new QLabel(QStringLiteral("/"), pnlTop));
    bar->addWidget(m_lblTotalPage);
    bar->addWidget(m_sbtnNext);
    bar->addWidget(m_sbtnLast);
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("倍率："), pnlTop));
    bar->addSpacing(8);
    bar->addWidget(m_cbxZoom);
    bar->addSpacing(16);
    bar->addWidget(m_btnClose);
    bar->addSpacing(16);
    root->addWidget(pnlTop);

    m_sbxPreview = Named<QScrollArea>(this, "sbxPreview");
    // The scroll box leaves the size of its content alone; FitImage sizes m_space itself.
    m_sbxPreview->setWidgetResizable(false);
    m_sbxPreview->setBackgroundRole(QPalette::Dark);
    m_space = Named<QWidget>(m_sbxPreview, "bvlSpace");
    m_pnlImage = new TSheetPanel(m_space, m_sheet);
    m_sbxPreview->setWidget(m_space);
    // Three objects are watched because the events arrive at different places: resizing and the
    // wheel at the viewport, keys at the scroll box, the mouse at the sheet panel.
    m_sbxPreview->viewport()->installEventFilter(this);
    m_sbxPreview->installEventFilter(this);
    m_pnlImage->installEventFilter(this);
    root->addWidget(m_sbxPreview, 1);

    m_stbarInfo = Named<QStatusBar>(this, "stbarInfo");
    m_zoomPanel = new QLabel(QStringLiteral("  表示： 100%"), m_stbarInfo);
    m_zoomPanel->setFixedWidth(ScaleByDpi(90, 1));
    m_stbarInfo->addPermanentWidget(m_zoomPanel);
    root->addWidget(m_stbarInfo);

    m_pmZoom = new QMenu(this);
    m_pmZoom->setObjectName(QStringLiteral("pmZoom"));
    auto* zoomGroup = new QActionGroup(m_pmZoom);
    const char* zoomNames[8] = {"pmiZoomPaperSize", "pmiZoom200", "pmiZoom175", "pmiZoom150",
                                "pmiZoom125",       "pmiZoom100", "pmiZoom75",  "pmiZoom50"};
    // The actions are added in the order of ZoomNames, since eventFilter picks the one to tick by
    // the zoom index.
    for (int i = 0; i < 8; ++i) {
        QAction* action = m_pmZoom->addAction(ZoomNames[i]);
        action->setObjectName(QLatin1String(zoomNames[i]));
        action->setCheckable(true);
        zoomGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { ChooseZoom(i); });
    }

    // The page is worked out at the moment of the click from m_page and m_total. GoToPage brings
    // it into range, so the handler needs no check of its own.
    for (QToolButton* b : {m_sbtnFirst, m_sbtnPrior, m_sbtnNext, m_sbtnLast})
        connect(b, &QToolButton::clicked, this, [this, b] {
            switch (b->property("tag").toInt()) {
            case 0:
                GoToPage(1);
                break;
            case 1:
                GoToPage(m_page - 1);
                break;
            case 2:
                GoToPage(m_page + 1);
                break;
            default:
                GoToPage(m_total);
                break;
            }
        });
    // The signal activated comes from a choice by the user and not from setCurrentIndex, so
    // ChooseZoom can set the combo box without being called again.
    connect(m_cbxZoom, &QComboBox::activated, this, [this](int i) { ChooseZoom(i); });
    (new TEnterMovesFocus(this))->addTarget(m_cbxZoom, m_btnClose);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* esc = new QAction(this);
    esc->setShortcut(Qt::Key_Escape);
    connect(esc, &QAction::triggered, this, &QWidget::close);
    addAction(esc);

    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QString& s = ListPrintPreviewSection;
    // Sizes are scaled with 1 when read and with 0 when the destructor writes them. The two calls
    // form a pair; changing one alone would alter the size from one session to the next.
    resize(ScaleByDpi(ini.ReadInteger(s, QStringLiteral("Width"), 960), 1),
           ScaleByDpi(ini.ReadInteger(s, QStringLiteral("Height"), 720), 1));
    PlaceFromSettings(this, ini, s);
    m_zoom = ini.ReadInteger(s, QStringLiteral("Zoom"), 0);
    // m_zoom indexes ZoomFactors and the menu's actions unchecked, so a stored value outside 0 to
    // 7 becomes 0, the whole sheet.
    if (m_zoom < 0 || m_zoom > 7)
        m_zoom = 0;
    m_cbxZoom->setCurrentIndex(m_zoom);

    // The page size and the total come before the first drawing, which uses the total. The fitting
    // waits for showEvent.
    m_page96 = m_owner->Printer().GetPageSize96();
    ComputeTotal();
    // Page 0 stands for a print without pages; the labels then read 0 / 0.
    m_page = m_total > 0 ? 1 : 0;
    UpdatePageButtons();
    DrawCurrentPage();
}

TListPrintPreview::~TListPrintPreview()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QString& s = ListPrintPreviewSection;
    const QRect normal = WindowBounds(this);
    ini.WriteInteger(s, QStringLiteral("Left"), ScaleByDpi(normal.x(), 0));
    ini.WriteInteger(s, QStringLiteral("Top"), ScaleByDpi(normal.y(), 0));
    ini.WriteInteger(s, QStringLiteral("Width"), ScaleByDpi(normal.width(), 0));
    ini.WriteInteger(s, QStringLiteral("Height"), ScaleByDpi(normal.height(), 0));
    ini.WriteInteger(s, QStringLiteral("Zoom"), m_zoom);
    ini.UpdateFile();
}

void TListPrintPreview::ComputeTotal()
{
    // The window counts the pages as the print lays them out.
    m_total = m_owner->PageCount();
}

// Empties the sheet and gives it the printer's physical size and resolution. The lower limit of 1
// keeps the sheet from having a zero size or resolution when the printer reports none.
void TListPrintPreview::PreparePage()
{
    TPrinterInfo& printer = m_owner->Printer();
    m_sheet.Reset(QSize(std::max(1, printer.PhysicalWidth), std::max(1, printer.PhysicalHeight)),
                  std::max(1, printer.DpiX), std::max(1, printer.DpiY));
}

void TListPrintPreview::DrawCurrentPage()
{
    PreparePage();
    TPrinterInfo& printer = m_owner->Printer();
    // Without a resolution nothing is drawn, and the sheet stays blank as PreparePage left it.
    if (printer.DpiX > 0) {
        const TListPageSource source = m_owner->PageSource();
        // The painter lives only in this block, so the recording has ended before the panel is
        // asked to repaint. The drawer is declared after it and so is destroyed before it.
        QPainter painter(&m_sheet);
        const QRect area = ListPrintArea(printer);
        TListPageDrawer drawer(source, painter, area, printer.DpiX, printer.DpiY);
        drawer.DrawPreviewPage(m_page, m_total);
    }
    m_pnlImage->update();
}

void TListPrintPreview::UpdatePageButtons()
{
    m_sbtnFirst->setEnabled(m_page > 1);
    m_sbtnPrior->setEnabled(m_page > 1);
    m_sbtnNext->setEnabled(m_page < m_total);
    m_sbtnLast->setEnabled(m_page < m_total);
    m_lblNowPage->setText(QString::number(m_page));
    m_lblTotalPage->setText(QString::number(m_total));
}

void TListPrintPreview::GoToPage(int page)
{
    // The lower bound is 0 when there are no pages, because std::clamp needs a lower bound not
    // above the upper one. With 5 pages, 9 becomes 5 and 0 becomes 1; with no pages the result is
    // 0.
    m_page = std::clamp(page, std::min(1, m_total), m_total);
    UpdatePageButtons();
    DrawCurrentPage();
}

void TListPrintPreview::TakePageTotal()
{
    const int page = m_page;
    ComputeTotal();
    // The page number is kept as far as the new total allows: page 5 of a list that now has 3
    // pages becomes page 3. A preview that stood on page 0 moves to page 1 once there are pages.
    GoToPage(std::max(page, 1));
}

void TListPrintPreview::Rebuild()
{
    // No zoom index equals -1, so the FitImage below sizes the panel anew even at an unchanged
    // fixed zoom; the paper may have another size now.
    m_sizedZoom = -1;
    m_page96 = m_owner->Printer().GetPageSize96();
    ComputeTotal();
    m_page = m_total > 0 ? 1 : 0;
    UpdatePageButtons();
    DrawCurrentPage();
    m_sbxPreview->horizontalScrollBar()->setValue(0);
    m_sbxPreview->verticalScrollBar()->setValue(0);
    FitImage();
}

void TListPrintPreview::ChooseZoom(int index)
{
    // Choosing the current zoom again leaves the scroll position as it is.
    if (index == m_zoom || index < 0 || index > 7)
        return;
    m_zoom = index;
    // Needed when the choice came from the popup menu; the combo box already shows its own choice.
    m_cbxZoom->setCurrentIndex(index);
    m_sbxPreview->horizontalScrollBar()->setValue(0);
    m_sbxPreview->verticalScrollBar()->setValue(0);
    FitImage();
}

void TListPrintPreview::FitImage()
{
    const QSize client = m_sbxPreview->viewport()->size();
    // The whole-sheet zoom depends on the view and is worked out on each call. A fixed zoom is
    // sized once, and later calls merely centre it. An empty page size is passed over, which also
    // avoids a division by zero.
    if ((m_zoom == 0 || m_zoom != m_sizedZoom) && m_page96.width() > 0 && m_page96.height() > 0) {
        double factor = ZoomFactors[m_zoom];
        // The 44 pixels cover the two margins of 20 and a little spare. A page of 794 x 1123 in a
        // view of 960 x 600 gives min(916 / 794, 556 / 1123) = 0.495, so the panel becomes 393 x
        // 556 and the status bar shows 50%.
        if (m_zoom == 0)
            factor = std::min((client.width() - 44) / double(m_page96.width()),
                              (client.height() - 44) / double(m_page96.height()));
        // A view smaller than 44 pixels would give a factor of zero or below, and the panel needs
        // a positive one.
        factor = std::max(factor, 0.01);
        m_pnlImage->resize(int(RoundHalfAway(m_page96.width() * factor)),
                           int(RoundHalfAway(m_page96.height() * factor)));
        m_zoomPanel->setText(QString::asprintf("  表示： %d%%", int(RoundHalfAway(factor * 100))));
        m_sizedZoom = m_zoom;
    }
    const QSize panel = m_pnlImage->size();
    // Centres the sheet but keeps at least 20 pixels before it. In a view 960 wide a panel of 393
    // starts at 284, while one of 1588 starts at 20 and has to be scrolled.
    const int left = std::max(20, int(RoundHalfAway((client.width() - panel.width()) / 2.0)));
    const int top = std::max(20, int(RoundHalfAway((client.height() - panel.height()) / 2.0)));
    // The space is at least as large as the view. A fitted sheet stays within it (22 + 556 + 20 =
    // 598 of 600), so no scroll bar appears to shrink the view and set off another fit.
    m_space->resize(std::max(client.width(), left + panel.width() + 20),
                    std::max(client.height(), top + panel.height() + 20));
    m_pnlImage->move(left, top);
    m_sbxPreview->horizontalScrollBar()->setValue(0);
    m_sbxPreview->verticalScrollBar()->setValue(0);
    m_pnlImage->update();
}

void TListPrintPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_owner->PreviewShown(true);
    // Set before the fit. Until then eventFilter ignores resizes of the viewport, which belong to
    // the building of the window.
    m_shown = true;
    FitImage();
}

void TListPrintPreview::closeEvent(QCloseEvent* event)
{
    m_owner->PreviewShown(false);
    QWidget::closeEvent(event);
}

// Page Up/Down and Up/Down scroll the sheet only while the box has the focus and can scroll up and down;
// otherwise they go to the window.
bool TListPrintPreview::ScrollKey(QKeyEvent* key)
{
    QScrollBar* v = m_sbxPreview->verticalScrollBar();
    int step = 0;
    switch (key->key()) {
    case Qt::Key_PageUp:
        step = -m_sbxPreview->viewport()->height();
        break;
    case Qt::Key_PageDown:
        step = m_sbxPreview->viewport()->height();
        break;
    case Qt::Key_Up:
        step = -v->singleStep();
        break;
    case Qt::Key_Down:
        step = v->singleStep();
        break;
    default:
        // The scroll box handles the other keys itself.
        return false;
    }
    // The key is consumed here but marked as ignored, and so Qt offers it to the parent widget,
    // the window.
    if (!m_sbxPreview->hasFocus() || !v->isVisible()) {
        key->ignore();
        return true;
    }
    v->setValue(v->value() + step);
    return true;
}

bool TListPrintPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sbxPreview->viewport() && event->type() == QEvent::Resize && m_shown) {
        FitImage();
        // The viewport still gets its own resize event.
        return false;
    }
    if (watched == m_sbxPreview && event->type() == QEvent::KeyPress)
        return ScrollKey(static_cast<QKeyEvent*>(event));
    if (watched == m_sbxPreview->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar* v = m_sbxPreview->verticalScrollBar();
        // A wheel turn over the sheet arrives here as well, because the panel ignores it and Qt
        // passes it up to the viewport. It is consumed even when nothing scrolls.
        if (m_sbxPreview->hasFocus() && v->isVisible()) {
            // One notch is 120 units. With 3 lines per notch and a single step of 20, one notch
            // away from the user lowers the scroll value by 60.
            const double notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120.0;
            v->setValue(v->value() - qRound(notches * QApplication::wheelScrollLines() * v->singleStep()));
        }
        return true;
    }
    if (watched != m_pnlImage)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on the sheet gives the box the focus that scrolling by key and wheel depends on.
        m_sbxPreview->setFocus();
        if (mouse->button() == Qt::RightButton) {
            const auto actions = m_pmZoom->actions();
            // The tick is brought up to date just before the menu opens, since ChooseZoom does not
            // touch the menu. Ticking by code does not emit triggered, so the zoom stays
            // unchanged.
            actions[m_zoom]->setChecked(true);
            m_pmZoom->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_dragStart = mouse->position().toPoint();
            m_pnlImage->setCursor(Qt::ClosedHandCursor);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            // Both points are in the panel's coordinates, and the panel moves with the scrolling.
            // Grabbed at x 100 and dragged to 90, the delta is 10; after scrolling by 10 the
            // pointer is over 100 again. That is why m_dragStart is not moved along.
            const QPoint delta = m_dragStart - mouse->position().toPoint();
            QScrollBar* h = m_sbxPreview->horizontalScrollBar();
            QScrollBar* v = m_sbxPreview->verticalScrollBar();
            h->setValue(std::clamp(h->value() + delta.x(), 0, h->maximum()));
            v->setValue(std::clamp(v->value() + delta.y(), 0, v->maximum()));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pnlImage->setCursor(Qt::OpenHandCursor);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
