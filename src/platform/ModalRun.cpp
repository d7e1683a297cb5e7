// Modal dialogs run over windows that can be deleted meanwhile.
#include "platform/ModalRun.h"

#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QWidget>

namespace {

// Sits on one widget while scopes run over it and eats its deferred deletion until the last one ends.
class TDeletionHold : public QObject
{
public:
    // Being a child of the widget, the hold goes with it when the widget is deleted outright.
    explicit TDeletionHold(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~TDeletionHold() override;

    void Enter(QDialog* dialog)
    {
        ++m_count;
        m_dialogs.append(dialog);
    }
    // Ends one scope; answers true when the hold is done with.
    bool Leave(QDialog* dialog)
    {
        // Takes out one mention only, as the same dialog may have entered through another scope.
        if (const qsizetype at = m_dialogs.indexOf(dialog); at >= 0)
            m_dialogs.removeAt(at);
        m_dialogs.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
        if (--m_count > 0)
            return false;
        // The event eaten earlier is gone, so the deletion has to be asked for again.
        if (m_pending)
            m_widget->deleteLater();
        return true;
    }
    bool Pending() const { return m_pending; }

protected:
    // Only a deletion by deleteLater comes through here; a plain delete sends no such event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::DeferredDelete || m_count == 0)
            return false;
        m_pending = true;
        // The dialogs end first; the innermost one returns first.
        const QList<QPointer<QDialog>> dialogs = m_dialogs;
        // Walks a copy, because reject() can run code that enters or leaves scopes and so changes
        // m_dialogs.
        for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
            if (*it && (*it)->isVisible())
                (*it)->reject();
        return true;
    }

private:
    QWidget* m_widget;
    int m_count = 0;
    bool m_pending = false;
    QList<QPointer<QDialog>> m_dialogs;
};

QHash<QWidget*, TDeletionHold*>& holds()
{
    static QHash<QWidget*, TDeletionHold*> map;
    return map;
}

TDeletionHold::~TDeletionHold()
{
    // The widget may be half destroyed by now, so its pointer serves only as a key.
    holds().remove(m_widget);
}

} // namespace

TModalScope::TModalScope(QWidget* owner, QDialog* dialog) : m_dialog(dialog)
{
    // The parents are held too, since deleting one of them deletes the owner with it.
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        TDeletionHold*& hold = holds()[w];
        if (!hold)
            hold = new TDeletionHold(w);
        hold->Enter(dialog);
        m_holds.append(hold);
    }
}

TModalScope::~TModalScope()
{
    for (const QPointer<QObject>& h : std::as_const(m_holds)) {
        // Null when the widget, and the hold with it, was deleted during the scope.
        auto* hold = static_cast<TDeletionHold*>(h.data());
        // Deleting the hold removes its event filter, so the deletion that Leave asked for again
        // is not eaten.
        if (hold && hold->Leave(m_dialog))
            delete hold;
    }
}

// To be asked while the scope still lives: its end releases the holds and lets the deletion go
// ahead.
bool TModalScope::OwnerGoing() const
{
    for (const QPointer<QObject>& h : m_holds)
        if (h && static_cast<const TDeletionHold*>(h.data())->Pending())
            return true;
    return false;
}

int ExecModal(QDialog& dialog)
{
    // A dialog on the caller's stack is also its parent's child, so the parent's deletion during
    // exec() would destroy it a second time.
    const TModalScope scope(dialog.parentWidget(), &dialog);
    return dialog.exec();
}

// ---- leave questions ----

namespace {

// The state of one window under question: depth counts nested questions, and waiters are those to
// be told the outcome. A waiter whose context object is gone is dropped.
struct TAsking
{
    int depth = 0;
    QList<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiters;
};

QHash<const QWidget*, TAsking>& asking()
{
    static QHash<const QWidget*, TAsking> map;
    return map;
}

} // namespace

TLeaveQuestion::TLeaveQuestion(QWidget* window) : m_window(window)
{
    if (m_window)
        ++asking()[m_window].depth;
}

TLeaveQuestion::~TLeaveQuestion()
{
    if (!m_window)
        return;
    const auto it = asking().find(m_window);
    // Only the last question to end passes on its answer; the ones nested in it just lower the
    // depth.
    if (it == asking().end() || --it->depth > 0)
        return;
    // Moved out first, as the erase destroys the entry. With the entry gone, LeaveQuestionOpen is
    // false by the time the waiters run.
    const auto waiters = std::move(it->waiters);
    asking().erase(it);
    // Queued: the window finishes what the answer decided (closing, or staying) before anyone acts on it.
    for (const auto& [context, then] : waiters)
        if (context)
            QMetaObject::invokeMethod(
                context, [then = then, mayGo = m_mayGo] { then(mayGo); }, Qt::QueuedConnection);
}

bool LeaveQuestionOpen(const QWidget* window)
{
    return window && asking().contains(window);
}

QWidget* LeaveQuestionAsker(const QList<QWidget*>& windows)
{
    for (QWidget* w : windows)
        if (LeaveQuestionOpen(w))
            return w;
    return nullptr;
}

void AfterLeaveQuestion(const QWidget* window, QObject* context, std::function<void(bool)> then)
{
    const auto it = asking().find(window);
    if (it == asking().end()) {
        // With no question open the window counts as free to go. The call is queued here as well,
        // so then does not run inside this function.
        QMetaObject::invokeMethod(
            context, [then = std::move(then)] { then(true); }, Qt::QueuedConnection);
        return;
    }
    it->waiters.append({context, std::move(then)});
}
