// The disc drive question of the hard-disk install.
#include "maintenance/ChgDisc.h"

#include "core/ButtonPictures.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "platform/PathBoxes.h"
#include "platform/SystemPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Asks which drive holds the disc and keeps the answer in m_drive. The constructor only builds the
// widgets and takes the first known drive as the preselection; the box itself is filled each time
// the dialog is shown and whenever the update button is pressed. The choice reaches m_drive only
// through OK, so Cancel leaves the earlier value.
TChangeDisc::TChangeDisc(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ChangeDisc"));
    setWindowTitle(ProductTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, 3);
    m_drive = DriveList.isEmpty() ? QString() : DriveList.first();

    imgCD = Named<QLabel>(this, "imgCD");
    imgCD->setFixedSize(36, 36);
    imgCD->setPixmap(ButtonPicture(QStringLiteral("CD1")).pixmap(32, 32));
    lblMsg = Named<QLabel>(this, "lblMsg");
    cbxCD = Named<TPathComboBox>(this, "cbxCD");
    cbxCD->setMinimumWidth(240);
    cbxCD->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bbtnUpdate = MakeButton(this, "bbtnUpdate", QStringLiteral("更新"));
    SetButtonPicture(bbtnUpdate, QStringLiteral("CD_DRIVE"));
    btnOk = MakeButton(this, "btnOk", QStringLiteral("OK"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(bbtnUpdate, &QPushButton::clicked, this, &TChangeDisc::bbtnUpdateClick);
    connect(btnOk, &QPushButton::clicked, this, &TChangeDisc::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    tmrReload = new QTimer(this);
    // The two pictures alternate once a second, so a full cycle takes two.
    tmrReload->setInterval(1000);
    connect(tmrReload, &QTimer::timeout, this, [this] {
        m_cdFrame = !m_cdFrame;
        imgCD->setPixmap(
            ButtonPicture(m_cdFrame ? QStringLiteral("CD2") : QStringLiteral("CD1")).pixmap(32, 32));
    });
    tmrReload->start();

    auto* grid = new QGridLayout(this);
    grid->addWidget(imgCD, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblMsg, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("CDドライブ：")), 1, 1);
    grid->addWidget(cbxCD, 1, 2);
    grid->addWidget(bbtnUpdate, 1, 3);
    grid->addLayout(ButtonRow({btnOk, btnCancel}), 2, 0, 1, 4);
}

void TChangeDisc::SetMessage(const QString& text)
{
    // replace works in place, hence the copy of the const text.
    lblMsg->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Collects the drives anew and rebuilds the box, preselecting by m_drive. A pick not yet confirmed
// with OK is therefore not carried over.
void TChangeDisc::bbtnUpdateClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CollectDrives(dfCdRom);
    cbxCD->clear();
    for (int i = 0; i < DriveCount && i < DriveList.size(); ++i) {
        const QString& drive = DriveList[i];
        const std::optional<QString> label = SystemPaths::DriveVolumeLabel(drive);
        const QString trimmed = label ? label->trimmed() : QString();
        // The label is for display only: "D:/ [DISC]" still carries "D:/" as its data, which
        // findData and btnOkClick rely on. A missing or blank label shows the bare drive.
        cbxCD->addItem(trimmed.isEmpty() ? drive : drive + QStringLiteral(" [") + trimmed + u']', drive);
    }
    const int preselected = cbxCD->findData(m_drive);
    // When m_drive is no longer listed the first entry is taken, and -1 selects nothing in an
    // empty box.
    cbxCD->setCurrentIndex(preselected >= 0 ? preselected : (cbxCD->count() > 0 ? 0 : -1));
    // Long drive folders widen the box.
    if (width() < sizeHint().width())
        resize(sizeHint().width(), height());
    QApplication::restoreOverrideCursor();
}

void TChangeDisc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    bbtnUpdateClick();
}

void TChangeDisc::btnOkClick()
{
    // With no drive selected the dialog still accepts, leaving m_drive empty.
    m_drive = cbxCD->currentIndex() >= 0 ? cbxCD->currentData().toString() : QString();
    accept();
}
