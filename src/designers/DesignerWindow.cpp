// The designer windows' shared view commands, start menu and address-list road.
#include "designers/DesignerWindow.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListGlue.h"
#include "core/WindowPlace.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "designers/LabelDocument.h"
#include "designers/DesignerWindowSettings.h"
#include "designers/PaperView.h"
#include "layoutobjects/PrintDataDlg.h"
#include "platform/ModalRun.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The two tables run in parallel, and an index into them is the zoom value everywhere: the combo's
// index, the position in the zoom group and the stored Ratio. A new or moved entry has to go into
// both, with the loop over eight in the constructor and the 0 to 7 check of ReadDesignerView
// changed too; settings already stored would then point at another zoom.
const char* const ZoomCaptions[] = {"用紙全体", "200%", "175%", "150%", "125%", "100%", "75%", "50%"};
const char* const ZoomItems[] = {"mmiPaperSize", "mmi200", "mmi175", "mmi150",
                                 "mmi125",       "mmi100", "mmi75",  "mmi50"};

} // namespace

// The actions belong to the window, but the two groups belong to this object. Nothing is connected
// to the signals yet while this runs, so the window has to connect first and then call Load or
// Apply to get the view set up.
TDesignerViewActions::TDesignerViewActions(QMainWindow& window, bool messageSide)
    : QObject(&window), m_window(window)
{
    m_grid = new QActionGroup(this);
    const char* const gridNames[] = {"actGridNone", "actGridSmall", "actGridNomal", "actGridBig"};
    const char* const gridTexts[] = {"表示しない(&N)", "小さめ(&S)", "ふつう(&O)", "大きめ(&B)"};
    for (int i = 0; i < 4; ++i) {
        QString text = QString::fromUtf8(gridTexts[i]);
        // Cuts the accelerator from the end of the caption, four characters: "小さめ(&S)" becomes
        // "小さめ". A caption with another ending would lose real text here.
        if (messageSide)
            text.chop(4);
        QAction* a = make(gridNames[i], text, false);
        m_grid->addAction(a);
        // triggered comes only from the user's choice, not from setChecked, so SetGridSize can
        // check the item without being called again by it.
        connect(a, &QAction::triggered, this, [this, i] { SetGridSize(i); });
    }
    // This check is derived: SetGridSize sets it from the size, and Apply looks at the size
    // instead of at this action. It is therefore not connected to changed.
    m_gridShown = make("actGrid", QStringLiteral("グリッドの表示(&G)"), false);
    m_printRange = make("actPrintRange", QStringLiteral("印刷領域の表示(&P)"), true);
    m_adjust = make("actAdjustGrid", QStringLiteral("グリッドに合わせる(&L)"), false);
    // toggled also fires on setChecked, so Load emits changed for each of these two whose state it
    // alters.
    for (QAction* a : {m_printRange, m_adjust})
        connect(a, &QAction::toggled, this, &TDesignerViewActions::changed);
    m_showMenu = make("mmiShowMenu", QStringLiteral("メニュー表示(&M)"), true);
    m_toolBar = make("mmiToolBar", QStringLiteral("ツールバー表示(&T)"), true);
    if (!messageSide)
        m_toolBar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    m_ratio = new QComboBox(&window);
    m_ratio->setObjectName(QStringLiteral("cbxRatio"));
    // The first item added makes index 0 current before the combo is connected below, so no zoom
    // item gets checked by it. Load does that through CheckZoomItem.
    for (const char* caption : ZoomCaptions)
        m_ratio->addItem(QString::fromUtf8(caption));
    m_zoom = new QActionGroup(this);
    for (int i = 0; i < 8; ++i) {
        QAction* a =
            make(ZoomItems[i], QString::fromUtf8(i == 0 ? "用紙全体を表示" : ZoomCaptions[i]), false);
        m_zoom->addAction(a);
        // A zoom item only moves the combo; the combo's own signal then checks the item and emits
        // zoomChosen, so both controls share one path. Choosing the zoom that is already current
        // changes no index and emits nothing.
        connect(a, &QAction::triggered, m_ratio, [this, i] { m_ratio->setCurrentIndex(i); });
    }
    connect(m_ratio, &QComboBox::currentIndexChanged, this, [this](int index) {
        CheckZoomItem(index);
        emit zoomChosen(index);
    });
    SetGridSize(0);
}

QAction* TDesignerViewActions::make(const char* name, const QString& text, bool checked)
{
    auto* action = new QAction(text, &m_window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// size must be 0 to 3, since it indexes the group's actions directly. m_gridSize is set before
// changed is emitted because a listener calling Apply reads it at once. The signal goes out even
// when the size stays the same.
void TDesignerViewActions::SetGridSize(int size)
{
    m_gridSize = size;
    m_grid->actions().at(size)->setChecked(true);
    m_gridShown->setChecked(size != 0);
    emit changed();
}

// The menus take the same action objects that the grid button and the combo work with, so a check
// made in one place shows in the others without further code.
void TDesignerViewActions::AddToViewMenu(QMenu& view)
{
    view.addAction(m_printRange);
    QMenu* grid = view.addMenu(m_gridShown->text());
    grid->setObjectName(QStringLiteral("mniGrid"));
    grid->addActions(m_grid->actions());
    view.addAction(m_adjust);
    QMenu* zoom = view.addMenu(QStringLiteral("表示倍率(&Z)"));
    zoom->setObjectName(QStringLiteral("mmiRatio"));
    zoom->addActions(m_zoom->actions());
}

QToolButton* TDesignerViewActions::MakeGridButton(QWidget& parent)
{
    auto* menu = new QMenu(&parent);
    menu->setObjectName(QStringLiteral("GridPopupMenu"));
    menu->addActions(m_grid->actions());
    auto* button = new QToolButton(&parent);
    button->setObjectName(QStringLiteral("tbtnGrid"));
    // The button follows actGrid's check; a click only drops the menu down, so the check stays the grid's.
    m_gridShown->setIconText(QStringLiteral("グリッドの表示"));
    button->setDefaultAction(m_gridShown);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// Snapping needs a grid: with size 0 it is off on the view, though m_adjust keeps its check and
// takes effect again once a size is chosen. In the same way a missing printer hides the printable
// area without altering the user's switch.
void TDesignerViewActions::Apply(TPaperView& view, bool hasPrinter) const
{
    view.SetZoomIndex(m_ratio->currentIndex());
    view.SetGridSize(m_gridSize);
    view.SetGridVisible(m_gridSize != 0);
    view.SetGridSnap(m_gridSize != 0 && m_adjust->isChecked());
    view.SetPrintRangeVisible(hasPrinter && m_printRange->isChecked());
}

// An index outside the list, such as the -1 of a combo with no choice, leaves the checked item as
// it was. setChecked does not emit triggered, so the combo is not moved from here, and the two can
// differ until the next choice.
void TDesignerViewActions::CheckZoomItem(int index)
{
    if (index >= 0 && index < m_zoom->actions().size())
        m_zoom->actions().at(index)->setChecked(true);
}

void TDesignerViewActions::Load(const TDesignerViewSettings& s)
{
    m_ratio->setCurrentIndex(s.Ratio);
    // Needed besides the combo: setting an index that is already current emits no signal. A new
    // window with a stored Ratio of 0 would otherwise have no zoom item checked.
    CheckZoomItem(s.Ratio);
    m_showMenu->setChecked(s.Menu);
    m_printRange->setChecked(s.PrintRange);
    m_adjust->setChecked(s.AdjustGrid);
    m_toolBar->setChecked(s.ToolBar);
    // Comes last because it emits changed in any case, so the listener's final Apply sees all the
    // loaded values, even if earlier switches made it run on half of them.
    SetGridSize(s.Grid);
}

void TDesignerViewActions::Store(TDesignerViewSettings& s) const
{
    // With no item checked indexOf gives -1, which is stored as 0, the whole paper.
    s.Ratio = qMax(0, m_zoom->actions().indexOf(m_zoom->checkedAction()));
    s.Menu = m_showMenu->isChecked();
    s.PrintRange = m_printRange->isChecked();
    s.Grid = m_gridSize;
    s.AdjustGrid = m_adjust->isChecked();
    s.ToolBar = m_toolBar->isChecked();
}

// The buttons are looked up by object name among the window's children, so the window has to make
// actNew, actOpen, actSave and actExit before it calls this.
QWidget* BuildDesignerToolBar(QMainWindow& window, TDesignerViewActions& view)
{
    auto action = [&window](const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    };
    auto* panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("pnlToolBar"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(panel);
    bar->setObjectName(QStringLiteral("MainToolBar"));
    for (const char* name : {"actNew", "actOpen", "actSave"})
        bar->addAction(action(name));
    row->addWidget(bar);
    auto* label = new QLabel(QStringLiteral("選択枠"), panel);
    label->setObjectName(QStringLiteral("lblItem2"));
    row->addWidget(label);
    auto* frames = new QComboBox(panel);
    frames->setObjectName(QStringLiteral("cbxViewRect"));
    frames->setMinimumWidth(140);
    row->addWidget(frames);
    // The combo was made as a child of the window; from here on it belongs to the panel and is
    // destroyed with it.
    view.Ratio()->setParent(panel);
    row->addWidget(view.Ratio());
    row->addStretch();
    auto* viewBar = new QToolBar(panel);
    viewBar->setObjectName(QStringLiteral("ViewToolBar"));
    viewBar->addWidget(view.MakeGridButton(*viewBar));
    row->addWidget(viewBar);
    auto* exit = new QToolBar(panel);
    exit->addAction(action("actExit"));
    row->addWidget(exit);
    auto* holder = new QToolBar(&window);
    holder->setObjectName(QStringLiteral("tbHolder"));
    holder->setMovable(false);
    holder->setFloatable(false);
    // A main window lists its tool bars' toggle actions in its own pop-up menu; hidden, this one
    // offers no way to switch the holder off.
    holder->toggleViewAction()->setVisible(false);
    holder->addWidget(panel);
    window.addToolBar(holder);
    // Deleting the panel takes the holder along, so that no empty bar stays in the window. The
    // deletion is deferred because the signal comes from within the panel's destructor.
    QObject::connect(panel, &QObject::destroyed, holder, &QObject::deleteLater);
    window.setContextMenuPolicy(Qt::NoContextMenu);
    return panel;
}

namespace {

// Tells whether the key being handled found a drop-down or menu open. The popup closes on the key before the
// shortcuts of the window beneath it run, so they cannot ask afterwards; the question is put when the key is
// first offered (the shortcut override), once per key.
class TPopupKeyWatch : public QObject
{
public:
    // Made on the first call and owned by the application. The QPointer turns null when the
    // application deletes the watch, so a later application object would get a new one. Keys
    // handled before the first call are not seen.
    static TPopupKeyWatch& Instance()
    {
        static QPointer<TPopupKeyWatch> watch;
        if (!watch) {
            watch = new TPopupKeyWatch(qApp);
            qApp->installEventFilter(watch);
        }
        return *watch;
    }
    bool PopupTookKey() const { return m_popupTook; }

protected:
    using QObject::QObject;
    // Only observes: it returns false throughout, so each event goes on to its receiver. Example:
    // Escape with a drop-down open is offered at time 100 and m_popupTook becomes true; the popup
    // closes, a second offer at time 100 leaves the answer alone, and the shortcut can still read
    // true.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Offered again as it travels up to the window: the first offer counts.
            const quint64 stamp = static_cast<QKeyEvent*>(event)->timestamp();
            if (!m_offered || stamp != m_stamp)
                m_popupTook = QApplication::activePopupWidget() != nullptr;
            m_offered = true;
            m_stamp = stamp;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Only the offer ends here, so the next key asks anew even if it carries the same time
            // stamp. m_popupTook keeps its answer for a shortcut that asks later.
            m_offered = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_offered = false;
    quint64 m_stamp = 0;
    bool m_popupTook = false;
};

} // namespace

// Covers both orders of events: a popup still open is closed here, and one that closed on this
// very key is known from the watch. A caller that gets true should leave its own action undone.
bool CloseOpenPopup()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    return TPopupKeyWatch::Instance().PopupTookKey();
}

void CloseOnEscape(QMainWindow& window)
{
    // Installs the watch now, so that it already sees the first Escape. Made only when the
    // shortcut runs, it would have missed the offer of that key.
    TPopupKeyWatch::Instance();
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, &window, [&window] {
        if (!CloseOpenPopup())
            window.close();
    });
}

QLabel* AddZoomPanel(QMainWindow& window, TPaperView& view)
{
    auto* panel = new QLabel(&window);
    panel->setObjectName(QStringLiteral("ZoomPanel"));
    panel->setFixedWidth(0);
    // A permanent widget: the hints never cover it.
    window.statusBar()->addPermanentWidget(panel);
    // The panel is the connection's context, so the connection ends with the panel and the lambda
    // never uses a deleted one.
    QObject::connect(&view, &TPaperView::zoomChanged, panel, [panel](double, const QString& text) {
        panel->setText(text);
        panel->setFixedWidth(text.isEmpty() ? 0 : ScaleByDpi(90, 1));
    });
    return panel;
}

// The order matters: size first, then position, and the maximised state last, so that the placed
// bounds are what the window returns to when it is restored. Without stored bounds only the size
// of the frame is used, and the position comes from CenterForm.
void PlaceDesignerWindow(QMainWindow& window, const TDesignerWindowSettings& settings, QSize minimum)
{
    window.setMinimumSize(minimum);
    const QRect frame = DesignerWindowGeometry(settings, window.screen()->availableGeometry(), 0, minimum,
                                               [](int length) { return ScaleByDpi(length, 1); });
    window.resize(frame.size());
    if (settings.HasBounds())
        PlaceWindow(&window, frame);
    else {
        FitSizeOnScreen(&window);
        CenterForm(&window);
    }
    if (settings.Max)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// Only width and height are converted back to 96 dpi; left and top stay as they are.
// DesignerWindowGeometry does the reverse, scaling the size but not the position, so the two have
// to change together.
void TakeDesignerWindowBounds(const QMainWindow& window, TDesignerWindowSettings& settings)
{
    const QRect bounds = WindowBounds(&window);
    settings.Left = bounds.x();
    settings.Top = bounds.y();
    settings.Width = ScaleByDpi(bounds.width(), 0);
    settings.Height = ScaleByDpi(bounds.height(), 0);
    settings.Max = window.isMaximized();
}

// Cancelling returns before showMenu is touched, so a changed "show next time" counts only on
// acceptance. With the menu switched off and no last file the answer is 0 at once, and a new
// document starts without a dialog.
int RunDesignerStartMenu(QWidget& owner, int documentKind, bool lastFileExists, QAction& showMenu)
{
    const int offer = lastFileExists ? 2 : 0;
    if (!showMenu.isChecked())
        return offer;
    TPrintMenuDialog menu(&owner);
    menu.adjustSize();
    CenterForm(&menu, &owner);
    menu.SetDocumentKind(documentKind);
    menu.SetChoice(offer);
    if (ExecModal(menu) != QDialog::Accepted)
        return -1;
    showMenu.setChecked(menu.GetShowNextTime());
    return menu.GetChoice();
}

template <class Dialog>
bool RunDesignerFileDialog(QWidget& owner, Dialog& dialog, const QString& currentFile, QString& title,
                           bool* filesChanged)
{
    dialog.adjustSize();
    CenterForm(&dialog, &owner);
    dialog.SetCurrentFile(QFileInfo(currentFile).completeBaseName());
    const int result = ExecModal(dialog);
    // Taken over before the result is looked at, since files may have been renamed or deleted in a
    // dialog that was then cancelled. It is or-ed in, so a true from an earlier dialog stays.
    if (filesChanged)
        *filesChanged = *filesChanged || dialog.FilesChanged;
    if (result != QDialog::Accepted)
        return false;
    title = dialog.GetFileTitle();
    return true;
}

// The template's body is in this file only, so each dialog type used elsewhere needs its
// instantiation here, or the program does not link.
template bool RunDesignerFileDialog(QWidget&, TPrintDataOpenDialog&, const QString&, QString&, bool*);
template bool RunDesignerFileDialog(QWidget&, TPrintDataSaveDialog&, const QString&, QString&, bool*);

// The callbacks hold the list through a QPointer, as the sources may be asked after it is gone:
// they then answer 0 records and -1 for a record number or selection. Without the data module or
// one of its tables the matching source stays null, and the designer has to cope with that.
TLayoutSources AddressListSources(TAddressList& list)
{
    TLayoutSources sources;
    QPointer<TAddressList> guard(&list);
    if (DMQuenrid215 && DMQuenrid215->AdrsTable())
        sources.AddressList = std::make_unique<TTableAddressSource>(
            *DMQuenrid215->AdrsTable(), [guard] { return guard ? guard->GetRecordCount() : 0; },
            [guard](int index) { return guard ? guard->GetRecNo(index) : -1; },
            [guard] { return guard ? guard->GetFirstSelectedIndex() : -1; });
    if (DMQuenrid215 && DMQuenrid215->SenderTable())
        sources.Senders =
            std::make_unique<TTableSenderSource>(*DMQuenrid215->SenderTable(), LoadDefaultSender(DataFolder));
    sources.Detach = ListDetach(list);
    return sources;
}

QAction* MakeDesignerAction(QMainWindow& window, const char* name, const QString& text, const QString& tip)
{
    auto* action = new QAction(text, &window);
    action->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        action->setStatusTip(tip);
    return action;
}

// The box holds a bare pointer and does not own the frame, so its entries must be renewed when
// frames are deleted. The cast to void* starts from TDrawRect*, the type FrameOfEntry casts back
// to and ShowFocusedFrameEntry searches by.
void AddFrameEntry(QComboBox& box, const QString& text, TDrawRect* frame)
{
    box.addItem(text, QVariant::fromValue(static_cast<void*>(frame)));
}

TDrawRect* FrameOfEntry(const QComboBox& box, int index)
{
    // An index without an entry, such as -1, has no data and gives null, which FocusChosenFrame
    // takes as no frame.
    return static_cast<TDrawRect*>(box.itemData(index).value<void*>());
}

void ShowFocusedFrameEntry(QComboBox& box, const std::vector<TDrawRect*>& selection, int focus)
{
    int index = 0;
    // findData gives -1 for a frame that is not listed, which becomes entry 0.
    if (focus >= 0 && size_t(focus) < selection.size())
        index = qMax(0, box.findData(QVariant::fromValue(static_cast<void*>(selection[size_t(focus)]))));
    box.setCurrentIndex(index);
}

// Keeps focus either a valid index into selection or -1. With A, B and C selected, choosing B
// leaves all three selected and sets focus to 1; choosing an unselected D leaves D alone with
// focus 0.
void FocusChosenFrame(TDrawRect* frame, std::vector<TDrawRect*>& selection, int& focus)
{
    if (!frame) {
        selection.clear();
        focus = -1;
    } else if (const auto it = std::find(selection.begin(), selection.end(), frame); it != selection.end()) {
        focus = int(it - selection.begin());
    } else {
        selection = {frame};
        focus = 0;
    }
}

void BringDesignerForward(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}
