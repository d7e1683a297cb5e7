// Modal dialogs run over windows that can be deleted meanwhile: the deletion waits until the dialog returns.
#pragma once

#include <QList>
#include <QPointer>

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
