/*
 * Settles which file an output goes to and whether it is started anew or appended to.
 * ChooseOutputTarget leads the questions and gets the save dialog as a callback, a role
 * RunTargetSaveDialog can fill with its filters and default name bound. It works on a local copy
 * of the name, so the remembered one changes only once every question has been answered in favour
 * of going on.
 */
#include "dataexchange/TargetChoice.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "platform/ModalRun.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

int ChooseOutputTarget(QWidget* owner, QString& remembered, bool overwriteOnly,
                       const std::function<bool(QString&)>& saveDialog)
{
    QString name = remembered;
    // Stays true for an empty name and for one whose folder is gone; only the answer No to
    // changing the target skips the save dialog.
    bool askDialog = true;
    if (!name.isEmpty()) {
        const QFileInfo info(name);
        if (info.absoluteDir().exists()) {
            const int answer = MessageBoxPos(
                owner,
                QDir::toNativeSeparators(name) +
                    QStringLiteral("  \r\nへ出力します  \r\n\r\n出力先を変更しますか？  "),
                ProductTitle, MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2);
            if (answer == MsgSeam::IdCancel)
                return tcAbandon;
            askDialog = answer == MsgSeam::IdYes;
        } else {
            // The old folder is gone, so the bare file name is proposed in DataFolder, which must
            // end in a separator for this join. The dialog still opens.
            name = DataFolder + info.fileName();
        }
    }
    if (askDialog && !saveDialog(name))
        return tcAbandon;

    const QFileInfo info(name);
    // mkpath also succeeds when the folder is already there, so only a real failure stops here.
    if (!QDir().mkpath(info.absolutePath())) {
        MessageBoxPos(owner, QStringLiteral("フォルダーが作成できませんでした  "), ProductTitle,
                      MsgSeam::MbIconStop);
        return tcAbandon;
    }
    if (!info.exists()) {
        remembered = name;
        return tcNew;
    }
    if (overwriteOnly) {
        if (MessageBoxPos(
                owner, QStringLiteral("既にあるファイルを指定しました  \r\n上書きしてもよろしいですか？  "),
                ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
            return tcAbandon;
        remembered = name;
        return tcNew;
    }
    const int answer = MessageBoxPos(
        owner,
        QStringLiteral(
            "既にあるファイルを指定しました  \r\n上書きするなら「はい」  \r\n追加するなら「いいえ」  \r\n"
            "中止するなら「キャンセル」  \r\nを選択してください  "),
        ProductTitle, MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2);
    if (answer == MsgSeam::IdCancel)
        return tcAbandon;
    remembered = name;
    // Cancel has already returned, so anything but Yes means append. The second button, No, is the
    // default, so a plain Enter never overwrites.
    return answer == MsgSeam::IdYes ? tcNew : tcAppend;
}

bool RunTargetSaveDialog(QWidget* owner, const QStringList& filters, const QString& defaultName,
                         QString& name, int* filterIndex)
{
    QFileDialog dialog(owner, QString(), QString(), filters.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own overwrite question is switched off because ChooseOutputTarget asks about an
    // existing file itself, with append as a further choice.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        dialog.setDirectory(QFileInfo(name).absolutePath());
        dialog.selectFile(name);
    } else {
        dialog.setDirectory(DataFolder);
        dialog.selectFile(DataFolder + defaultName);
    }
    PlaceSaveDialog(dialog, owner);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    if (filterIndex)
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    name = dialog.selectedFiles().constFirst().trimmed();
    return true;
}

void PlaceSaveDialog(QFileDialog& dialog, QWidget* owner)
{
    dialog.adjustSize();
    QPoint at = owner ? owner->pos() + QPoint(15, 15) : QPoint(15, 15);
    if (const QScreen* screen = owner ? owner->screen() : nullptr) {
        const QRect work = screen->availableGeometry();
        // right() is the last pixel inside, hence the + 1. With a work area from 0 to 1919, a
        // dialog 600 wide and an owner at x 1500, 1515 is cut to 1320. A dialog wider than the
        // area starts at 0.
        at.setX(std::max(0, std::min(at.x(), work.right() + 1 - dialog.width())));
        at.setY(std::max(0, std::min(at.y(), work.bottom() + 1 - dialog.height())));
    }
    dialog.move(at);
}
