// The restorer's window when it has no terminal: asks for the password and shows the result in itself.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// Restores with the password: an empty answer when the text was written, else why it was not.
using TSfxRestoreFunc = std::function<std::string(const std::string& password)>;

class TSfxRestoreWindow : public QDialog
{
public:
    // replaces: the target exists and restoring replaces it.
    TSfxRestoreWindow(const QString& target, bool replaces, TSfxRestoreFunc restoreFunc);
    bool Restored() const { return m_restored; }

private:
    void restore();

    QString m_target;
    TSfxRestoreFunc m_restore;
    bool m_restored = false;
    QLineEdit* m_edtPassword = nullptr;
    QLabel* m_lblResult = nullptr;
    QPushButton* m_btnRestore = nullptr;
    QPushButton* m_btnClose = nullptr;
};
