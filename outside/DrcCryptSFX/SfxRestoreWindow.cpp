// The restorer's password window.
#include "SfxRestoreWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the password dialog and runs the restore callback it was given on each press of the
// restore button. A text returned by the callback is shown in the result label and leaves the
// dialog ready for another password; an empty one sets m_restored and locks the input. The dialog
// does not close itself after a success, so the user can read the result, and the close button
// then ends it with accept() instead of reject().
TSfxRestoreWindow::TSfxRestoreWindow(const QString& target, bool replaces, TSfxRestoreFunc restoreFunc)
    : m_target(target), m_restore(std::move(restoreFunc))
{
    setWindowTitle(QStringLiteral("自己復元"));
    auto* root = new QVBoxLayout(this);
    auto* lblMsg = new QLabel(QStringLiteral("復元するファイル：%1").arg(target), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    root->addWidget(lblMsg);
    if (replaces) {
        auto* lblReplace = new QLabel(QStringLiteral("このファイルは既にあります。復元すると置き換えます。"), this);
        lblReplace->setObjectName(QStringLiteral("lblReplace"));
        root->addWidget(lblReplace);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("パスワード："), this));
    m_edtPassword = new QLineEdit(this);
    m_edtPassword->setObjectName(QStringLiteral("edtPassword"));
    m_edtPassword->setEchoMode(QLineEdit::Password);
    m_edtPassword->setMaxLength(256);
    m_edtPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    row->addWidget(m_edtPassword);
    root->addLayout(row);
    m_lblResult = new QLabel(this);
    m_lblResult->setObjectName(QStringLiteral("lblResult"));
    m_lblResult->setWordWrap(true);
    root->addWidget(m_lblResult);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnRestore = new QPushButton(QStringLiteral("復元"), this);
    m_btnRestore->setObjectName(QStringLiteral("btnRestore"));
    m_btnRestore->setDefault(true);
    m_btnClose = new QPushButton(QStringLiteral("キャンセル"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    // Kept from becoming the default button when it gets the focus, so that Enter stays with the
    // restore button.
    m_btnClose->setAutoDefault(false);
    buttons->addWidget(m_btnRestore);
    buttons->addWidget(m_btnClose);
    root->addLayout(buttons);
    connect(m_btnRestore, &QPushButton::clicked, this, [this] { restore(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { m_restored ? accept() : reject(); });
    setMinimumWidth(360);
}

// Runs the callback on the window's own thread, so the window does not react until it returns; the
// wait cursor covers that time. An empty password never reaches the callback.
void TSfxRestoreWindow::restore()
{
    const std::string password = m_edtPassword->text().toStdString();
    if (password.empty()) {
        m_lblResult->setText(QStringLiteral("パスワードを入力してください。"));
        m_edtPassword->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string failure = m_restore(password);
    QApplication::restoreOverrideCursor();
    if (!failure.empty()) {
        // Another try is allowed: the archive is untouched.
        m_lblResult->setText(QString::fromStdString(failure));
        m_edtPassword->clear();
        m_edtPassword->setFocus();
        return;
    }
    // From here the close button accepts, and Restored() tells the caller of the success.
    m_restored = true;
    m_lblResult->setText(QStringLiteral("%1 を復元しました。").arg(m_target));
    m_edtPassword->clear();
    m_edtPassword->setEnabled(false);
    m_btnRestore->setEnabled(false);
    m_btnClose->setText(QStringLiteral("閉じる"));
    // The restore button is disabled now, so Enter has to move to the close button.
    m_btnClose->setDefault(true);
    m_btnClose->setFocus();
}
