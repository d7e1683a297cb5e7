// The designer windows' command states, context menu, recent files, hints and modal cooperation.
#include "designers/DesignerCommandStates.h"

#include "addressbook/AdrsListServices.h"
#include "core/ShellSub.h"
#include "designers/FrameArrange.h"
#include "designers/FrameClipboard.h"
#include "designers/PaperView.h"
#include "designers/UndoList.h"
#include "layoutobjects/MetaRect.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

namespace {

// Turns a snapshot of the document into enabled commands, a context menu and a recent-files
// submenu. A window's Update hook calls Apply, which asks the State hook for a fresh snapshot,
// computes name and enabled pairs from it and sets them on the actions found by object name. The
// context menu copies its enabled states from those actions, so it is filled after an update.
// Menus about to open and changes on the paper trigger Update directly, while Request defers it to
// the idle event loop. A window filter handles status tips and activation apart from this flow.
constexpr int MaxRecentItems = 5;
const char* const PendingProperty = "pending";

// The kinds that can be copied. The sender block, 14, is not among them, and neither is -1, so a
// menu without a focused frame takes the same branch as one on a fixed frame.
bool isFree(int kind)
{
    return kind >= 10 && kind <= 13;
}

// The item of a context-menu name: the arrangement commands show their submenus, whose own action may be
// another object than the command.
QAction* popupItem(const QObject& window, const QString& name)
{
    // An arrangement command whose submenu is not found falls through to the plain lookup below.
    for (const TArrangeCommand& parent : ArrangeMenus)
        if (name == QLatin1String(parent.name))
            if (auto* menu = window.findChild<QMenu*>(DesignerMenuName(name)))
                return menu->menuAction();
    return DesignerAction(window, name);
}

} // namespace

void FillFrameState(TDesignerState& s, const std::vector<TDrawRect*>& stacking,
                    const std::vector<TDrawRect*>& selection, int focusIndex, const TUndoList& undo)
{
    s.UndoCount = undo.Count();
    s.UndoPosition = undo.Position();
    s.SelectedCount = int(selection.size());
    const TDrawRect* focused =
        focusIndex >= 0 && size_t(focusIndex) < selection.size() ? selection[size_t(focusIndex)] : nullptr;
    // A focus index outside the selection counts as no focus: index 0 with an empty selection
    // gives -1.
    s.FocusedKind = focused ? focused->GetKind() : -1;
    s.FocusedHasText = dynamic_cast<const TMetaRect*>(focused) != nullptr;
    auto selected = [&selection](const TDrawRect* frame) {
        return std::find(selection.begin(), selection.end(), frame) != selection.end();
    };
    // The stacking runs from the top frame to the bottom one. Any selected frame counts here, not
    // just the focused one, so moving up is disabled as soon as the top frame is part of the
    // selection.
    s.TopSelected = !stacking.empty() && selected(stacking.front());
    s.BottomSelected = !stacking.empty() && selected(stacking.back());
    s.ClipboardPresent = FrameClipboard().has_value();
    s.CardWindow = ListChildWindow(TListChild::DataInquiry) != nullptr;
}

// Commands not listed for a window kind get no entry, and ApplyCommandStates then leaves them as
// they are. Undo and redo follow from the position: with three entries, -1 allows only undo, 0 and
// 1 allow both, and 2 allows only redo. With no entries both are off, since -1 is not below -1.
std::vector<TCommandState> DesignerCommandStates(const TDesignerState& s)
{
    const bool label = s.Window == TDesignerKind::Label;
    const bool focused = s.FocusedKind >= 0;
    const bool several = s.SelectedCount > 1;
    std::vector<TCommandState> states;
    // The state keeps the bare pointer, so the names must outlive the list; string literals do.
    auto set = [&states](std::initializer_list<const char*> names, bool enabled) {
        for (const char* name : names)
            states.push_back({name, enabled});
    };
    set({"actClose", "actSaveAs", "actPrintSet", "actPrint", "actIllust", "actWord", "actFigure", "actQRCode",
         "actFormat", "actDetail", "actDataForm"},
        s.DocumentOpen);
    if (label)
        set({"actAdditionSet"}, s.DocumentOpen);
    else
        set({"actBackImage", "actSenderEdit"}, s.DocumentOpen);
    set({"actSave"}, s.Modified || (s.DocumentOpen && s.FileName.isEmpty()));
    set({"actUndo"}, s.UndoPosition < s.UndoCount - 1);
    set({"actRedo"}, s.UndoPosition >= 0);
    set({"actCopy"}, s.DocumentOpen && isFree(s.FocusedKind));
    set({"actPaste"}, s.DocumentOpen && s.ClipboardPresent);
    set({"actRectPos", "actPaperCenter", "actPaperCenterH", "actPaperCenterV"}, focused);
    set({"actEqualPaperH", "actEqualPaperV", "actEqualEndsH", "actEqualEndsV", "actRectUnite", "actRectTop",
         "actRectBottom", "actRectRight", "actRectLeft", "actRectCenterV", "actRectCenterH", "actRectCenter",
         "actRectWidth", "actRectHeight", "actRectSize"},
        several);
    set({"actZOrder"}, focused);
    set({"actTop", "actUp"}, focused && !s.TopSelected);
    set({"actBottom", "actDown"}, focused && !s.BottomSelected);
    // On a label, kinds 8 to 13 can always be deleted, but the fixed kinds 0 to 7 only when they
    // are placed one by one.
    if (label)
        set({"actDelete"}, (s.FocusedKind >= 8 && s.FocusedKind <= 13) ||
                               (focused && s.FocusedKind < 8 && s.IndividualLayout));
    else
        set({"actDelete"}, focused);
    set({"actAdrsList"}, s.ListWindow);
    set({"actAdrsView"}, s.CardWindow);
    if (label) {
        // Stepping needs address book data with at least one row. With three rows, row 0 allows
        // only next and last, and row 2 only first and prior; with no row selected, -1, next and
        // last stay enabled.
        const bool records = s.DocumentOpen && s.DataSource == 1 && s.RecordCount > 0;
        set({"actFirst", "actPrior"}, records && s.FirstSelected > 0);
        set({"actNext", "actLast"}, records && s.FirstSelected < s.RecordCount - 1);
        set({"actEditData"}, records);
        set({"actSenderEdit"}, s.DocumentOpen && s.DataSource == 2);
        set({"actFont"}, s.FocusedHasText);
        set({"actDefaultLayout"}, s.DocumentOpen && !isFree(s.FocusedKind));
    } else {
        set({"actSender"}, s.DocumentOpen && s.SenderCount > 0 && !s.SenderBlockShown);
    }
    return states;
}

// Covers the sender block as well as the free kinds, because the design window offers view
// settings for it too.
const char* DesignerViewSetCommand(int kind)
{
    switch (kind) {
    case 10:
        return "actIllustSet";
    case 11:
        return "actWordSet";
    case 12:
        return "actFigureSet";
    case 13:
        return "actQRCodeSet";
    case 14:
        return "actSenderSet";
    default:
        return nullptr;
    }
}

// Names are listed whether or not the window has such a command, and separators may end up side by
// side; FillDesignerPopup drops what does not exist and tidies the separators. A label's kind 10
// gives actIllust, pmiIllustDef, pmiViewSet, a separator, the four placement commands, a separator
// and the three editing commands.
QStringList DesignerPopupItems(const TDesignerState& s)
{
    const int k = s.FocusedKind;
    QStringList items;
    if (s.Window != TDesignerKind::Design) {
        const bool address = s.Window == TDesignerKind::Address;
        if (!isFree(k)) {
            items << "actFont"
                  << "actDetail"
                  << "actDataForm"
                  << "-"
                  << "actEditData"
                  << "actSenderEdit";
            if (address)
                items << "actSender"
                      << "actBarcodeSet";
            else
                items << "actAdditionSet";
            items << "-";
        }
        if (k == 10)
            items << "actIllust"
                  << "pmiIllustDef";
        if (address && k == 11)
            items << "actWordEdit";
        if (isFree(k))
            items << "pmiViewSet"
                  << "-";
        items << "actRectPos"
              << "actRectUnite"
              << "actZOrder"
              << "actDefaultLayout";
    } else {
        // Without a focused frame the menu acts on the paper: its background and the frames that
        // can be added.
        if (k < 0)
            items << "actBackImage"
                  << "pmiBackClear"
                  << "-"
                  << "actIllust"
                  << "actWord"
                  << "actFigure"
                  << "actQRCode"
                  << "actSender";
        else
            items << "pmiViewSet";
        if (k == 10)
            items << "pmiIllustDef";
        if (k == 14)
            items << "pmiSenderDef"
                  << "actDetail"
                  << "actDataForm"
                  << "actSenderEdit";
        items << "-"
              << "actRectPos"
              << "actRectUnite"
              << "actZOrder";
    }
    items << "-"
          << "actCopy"
          << "actPaste"
          << "actDelete";
    return items;
}

void TidyRecentFiles(QStringList& list)
{
    // Goes from the end so that a removal does not shift entries still to be checked. In a, b, A,
    // c the third entry matches the first and goes, leaving a, b, c with the newest position kept.
    for (int i = int(list.size()) - 1; i > 0; --i)
        for (int j = 0; j < i; ++j)
            if (TMemIniFile::SameName(list[j], list[i])) {
                list.removeAt(i);
                // Index i now names another entry or none, so the comparison must stop here.
                break;
            }
    // Cut after the repeats are gone, so that a repeat does not push a distinct file out of the
    // five.
    while (list.size() > MaxRecentItems)
        list.removeLast();
}

QString DesignerMenuName(const QString& commandName)
{
    // Swaps the first three characters without checking them: actZOrder becomes mniZOrder.
    return QStringLiteral("mni") + commandName.mid(3);
}

QMenu* AddCommandSubmenu(QMenu& parent, QAction& command)
{
    QMenu* menu = parent.addMenu(command.text());
    menu->setObjectName(DesignerMenuName(command.objectName()));
    menu->menuAction()->setEnabled(command.isEnabled());
    // ApplyCommandStates finds the command before the submenu, so the submenu's own action has to
    // follow it through this signal. With the menu as context object the connection ends when the
    // menu is destroyed.
    QObject::connect(&command, &QAction::changed, menu,
                     [menu, &command] { menu->menuAction()->setEnabled(command.isEnabled()); });
    return menu;
}

QAction* DesignerAction(const QObject& window, const QString& name)
{
    // A real action wins over a submenu of the matching name. This also finds actRecent, the name
    // the recent-files menu gives to its own action.
    if (auto* action = window.findChild<QAction*>(name))
        return action;
    if (name.startsWith(QLatin1String("act")))
        if (auto* menu = window.findChild<QMenu*>(DesignerMenuName(name)))
            return menu->menuAction();
    return nullptr;
}

void MarkPendingCommand(QAction& action)
{
    // The mark is a property on the action itself, which ApplyCommandStates checks on each pass;
    // disabling alone would last only until the next one.
    action.setProperty(PendingProperty, true);
    action.setEnabled(false);
}

void ApplyCommandStates(const QObject& window, const std::vector<TCommandState>& states)
{
    for (const TCommandState& state : states)
        if (QAction* action = DesignerAction(window, QString::fromLatin1(state.Name)))
            action->setEnabled(state.Enabled && !action->property(PendingProperty).toBool());
}

void FillDesignerPopup(QMenu& menu, const QObject& window, const TDesignerState& s)
{
    // Clearing also deletes the view settings item of the previous filling, which this menu owns;
    // the window's own actions are only taken out.
    menu.clear();
    bool separatorDue = false;
    for (const QString& name : DesignerPopupItems(s)) {
        if (name == QLatin1String("-")) {
            // A separator is only noted here and added before the next item that exists. So none
            // appears at the top or the bottom, and two in a row become one.
            separatorDue = !menu.isEmpty();
            continue;
        }
        QAction* item = nullptr;
        if (name == QLatin1String("pmiViewSet")) {
            QAction* target =
                DesignerAction(window, QString::fromLatin1(DesignerViewSetCommand(s.FocusedKind)));
            if (!target)
                continue;
            // A separate item is needed for the menu's own caption. Its enabled state is a copy
            // made now, so the target must be up to date before the menu is filled.
            item = new QAction(QStringLiteral("表示の設定"), &menu);
            item->setObjectName(name);
            item->setEnabled(target->isEnabled());
            QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
        } else if (!(item = popupItem(window, name))) {
            continue;
        }
        if (separatorDue)
            menu.addSeparator();
        separatorDue = false;
        menu.addAction(item);
    }
}

// ---- recent files ----

TDesignerRecentMenu::TDesignerRecentMenu(QMainWindow& window, QStringList& list, const QString& hint,
                                         std::function<void(const QString&)> open,
                                         std::function<bool()> currentIsOpen)
    : QObject(&window), m_list(list), m_hint(hint), m_open(std::move(open)),
      m_currentIsOpen(std::move(currentIsOpen)),
      m_menu(new QMenu(QStringLiteral("最近開いたファイル(&R)"), &window))
{
    m_menu->setObjectName(QStringLiteral("mmiRecent"));
    m_menu->menuAction()->setObjectName(QStringLiteral("actRecent"));
}

void TDesignerRecentMenu::Update(bool& filesRenamed)
{
    // A changed list of the same length is rebuilt too, so that the items always name the list's files.
    if (m_menu->actions().size() != m_list.size() || filesRenamed || m_list != m_shown) {
        // Tidies the window's own list in place, not a copy.
        TidyRecentFiles(m_list);
        // Taken after tidying, so that an unchanged list compares equal next time and is not
        // rebuilt.
        m_shown = m_list;
        m_menu->clear();
        for (int i = 0; i < m_list.size(); ++i) {
            QAction* item = m_menu->addAction(QStringLiteral("&%1 ").arg(i + 1) +
                                              QFileInfo(m_list[i]).completeBaseName());
            item->setStatusTip(m_hint);
            // The item remembers its position, which stays right because a changed list rebuilds
            // all the items.
            connect(item, &QAction::triggered, this, [this, i] { Click(i); });
        }
        filesRenamed = false;
    }
    // A file that went since the last rebuild shows disabled too.
    const QList<QAction*> items = m_menu->actions();
    for (int i = 0; i < items.size() && i < m_list.size(); ++i)
        items[i]->setEnabled(QFileInfo::exists(m_list[i]));
    m_menu->menuAction()->setEnabled(!m_list.isEmpty());
}

void TDesignerRecentMenu::Click(int index)
{
    const QList<QAction*> items = m_menu->actions();
    // Click is public, so the index may come from elsewhere than an item.
    if (index < 0 || index >= items.size())
        return;
    // The first item is the open file itself.
    if (index == 0 && m_currentIsOpen())
        return;
    // Cuts the three characters "&1 " put before the name. This relies on one-digit numbers, which
    // the limit of five files ensures.
    m_open(items[index]->text().mid(3));
}

// ---- one window's commands ----

TDesignerCommands::TDesignerCommands(QMainWindow& window, TPaperView& view, QStringList& recent,
                                     const QString& recentHint, TDesignerCommandHooks hooks)
    : QObject(&window), m_window(window), m_hooks(std::move(hooks)), m_idle(new QTimer(this))
{
    m_recent = new TDesignerRecentMenu(window, recent, recentHint, m_hooks.OpenRecent, [this] {
        const TDesignerState s = m_hooks.State();
        return s.DocumentOpen && !s.FileName.isEmpty();
    });
    if (auto* file = window.findChild<QMenu*>(QStringLiteral("mniFile"))) {
        const QList<QAction*> items = file->actions();
        const qsizetype save = items.indexOf(window.findChild<QAction*>(QStringLiteral("actSave")));
        // Goes before the item that precedes actSave: with open, separator and save, that is
        // before the separator. If actSave is missing or comes first, the submenu is added at the
        // end.
        file->insertMenu(save > 0 ? items[save - 1] : nullptr, m_recent->Menu());
    }
    m_idle->setSingleShot(true);
    // A zero interval fires once the pending events have been handled.
    m_idle->setInterval(0);
    connect(m_idle, &QTimer::timeout, this, [this] { m_hooks.Update(); });
    // Every menu shows the states of the moment; the address list may have changed meanwhile.
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        connect(menu, &QMenu::aboutToShow, this, [this] { m_hooks.Update(); });
    // A change of state on the paper updates at once: a key may follow before the idle pass.
    connect(&view, &TPaperView::selectionChanged, this, [this] { m_hooks.Update(); });
    connect(&view, &TPaperView::documentModified, this, [this] { m_hooks.Update(); });
    connect(&view, &TPaperView::contextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = Popup())
            menu->popup(pos);
    });
    InstallDesignerWindowFilter(window);
}

void TDesignerCommands::Apply(bool& filesRenamed)
{
    // Asks for the state but must not call the Update hook, which itself runs Apply and would
    // recurse.
    ApplyCommandStates(m_window, DesignerCommandStates(m_hooks.State()));
    m_recent->Update(filesRenamed);
}

void TDesignerCommands::Request()
{
    // A pass already waiting serves later requests too: three requests before the loop idles give
    // one update.
    if (!m_idle->isActive())
        m_idle->start();
}

QMenu* TDesignerCommands::Popup()
{
    if (!m_hooks.State().DocumentOpen || !m_hooks.Editable())
        return nullptr;
    // One menu is made on first use and refilled on later calls.
    if (!m_popup) {
        m_popup = new QMenu(&m_window);
        m_popup->setObjectName(QStringLiteral("PopupMenu"));
    }
    // Must come before the filling, which copies enabled states. The state is asked for again
    // afterwards so that the menu reflects the updated window.
    m_hooks.Update();
    FillDesignerPopup(*m_popup, m_window, m_hooks.State());
    return m_popup;
}

// ---- hints and modal dialogs ----

namespace {

class TDesignerWindowFilter : public QObject
{
public:
    explicit TDesignerWindowFilter(QMainWindow& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        if (event->type() == QEvent::StatusTip) {
            // With the cursor outside the frame the status bar keeps its present message.
            if (m_window.frameGeometry().contains(QCursor::pos())) {
                QString tip = static_cast<QStatusTipEvent*>(event)->tip();
                // Only the part after the first bar is shown: "Save|Writes the file" gives "Writes
                // the file". A tip without a bar is shown whole.
                if (const qsizetype bar = tip.indexOf(u'|'); bar >= 0)
                    tip = tip.mid(bar + 1);
                if (tip.trimmed().isEmpty())
                    m_window.statusBar()->clearMessage();
                else
                    m_window.statusBar()->showMessage(tip);
            }
            // Ends the event here, otherwise the main window would go on to show the whole tip
            // itself.
            return true;
        }
        if (event->type() == QEvent::WindowActivate) {
            // Only a window kept from input (its own dialog, a print job) hands the activation on; otherwise
            // it keeps the activation and the keyboard.
            QWidget* modal = ModalDialogOver(&m_window);
            if (!modal && !m_window.isEnabled())
                modal = QApplication::activeModalWidget();
            // A modal widget inside this very window must not trigger the call, as the window is
            // already being activated.
            if (modal && modal->window() != &m_window)
                ForceForegroundWindow(modal);
        }
        // The activation goes on to the window in either case.
        return false;
    }

private:
    QMainWindow& m_window;
};

} // namespace

void InstallDesignerWindowFilter(QMainWindow& window)
{
    // The window owns the filter, so the reference it holds does not outlive the window.
    window.installEventFilter(new TDesignerWindowFilter(window));
}
