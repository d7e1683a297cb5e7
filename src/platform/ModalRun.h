// Modal dialogs run over windows that can be deleted meanwhile: the deletion waits until the dialog returns.
#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QDialog;
class QObject;
class QWidget;

// While a scope lives, a deferred deletion of owner or of a widget above it (a delete-on-close window that
// is closed, deleteLater) is held back: the scope's dialog is rejected, and the widget is deleted once the
// last scope over it has ended. A dialog on the stack that is the window's child would otherwise be freed
// by the window within its own exec(). Plain operator delete is not held back.
class TModalScope
{
public:
    explicit TModalScope(QWidget* owner, QDialog* dialog = nullptr);
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

    // Whether a widget the scope holds was asked to go meanwhile.
    bool OwnerGoing() const;

private:
    QList<QPointer<QObject>> m_holds;
    QDialog* m_dialog;
};

// dialog.exec() within a scope over the dialog's parent.
int ExecModal(QDialog& dialog);

// The question a window asks before it may go (whether to save its work). While it runs, a close of the
// window from outside comes back at once as if the window had gone (Qt does not close a window twice):
// whoever closes windows for the program asks LeaveQuestionOpen first and waits with AfterLeaveQuestion.
class TLeaveQuestion
{
public:
    explicit TLeaveQuestion(QWidget* window);
    // Hands the answer to those who wait, once the asking call has returned to the event loop.
    ~TLeaveQuestion();
    TLeaveQuestion(const TLeaveQuestion&) = delete;
    TLeaveQuestion& operator=(const TLeaveQuestion&) = delete;

    // Whether the window may go (the work was saved or let go); false keeps it.
    void SetAnswer(bool mayGo) { m_mayGo = mayGo; }

private:
    QWidget* m_window;
    bool m_mayGo = false;
};

// Whether window asks its leave question now.
bool LeaveQuestionOpen(const QWidget* window);
// The first of windows that asks its leave question now; null when none does.
QWidget* LeaveQuestionAsker(const QList<QWidget*>& windows);
// Runs then(mayGo) in context's thread after window's open question was answered and its asking call
// returned; not at all when context has gone meanwhile.
void AfterLeaveQuestion(const QWidget* window, QObject* context, std::function<void(bool)> then);
