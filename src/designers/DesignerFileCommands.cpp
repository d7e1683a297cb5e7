// The designer windows' save question, open dialog and save-as command.
#include "designers/DesignerFileCommands.h"

#include "core/MsgBoxPos.h"
#include "designers/DesignerWindow.h"
#include "layoutobjects/PrintDataDlg.h"
#include "platform/ModalRun.h"

#include <QWidget>

// Stands between a changed or newly named document and the disc: it asks before changes are lost
// and runs the open and save dialogs, which share one template and differ only in the dialog
// class. Writing is left to the caller's save callback. The state stays with the caller too, and
// modified, title and fileName are updated through references.
bool ConfirmDesignerSave(QWidget* owner, const QString& question, const QString& second, bool& modified,
                         const std::function<bool()>& save)
{
    if (!modified)
        return true;
    // A quit of the program meanwhile waits for the answer.
    TLeaveQuestion asking(owner ? owner->window() : nullptr);
    if (owner && owner->isMinimized())
        owner->showNormal();
    const int answer =
        MessageBoxPos(owner, question, ProductTitle, MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion);
    // Stays false on Cancel, on a failed save and on a refused second question.
    bool mayGo = false;
    if (answer == MsgSeam::IdYes) {
        mayGo = save() && !modified;
    } else if (answer != MsgSeam::IdCancel && MessageBoxPos(owner, second, ProductTitle,
                                                            MsgSeam::MbYesNo | MsgSeam::MbIconQuestion |
                                                                MsgSeam::MbDefButton2) == MsgSeam::IdYes) {
        modified = false;
        mayGo = true;
    }
    asking.SetAnswer(mayGo);
    return mayGo;
}

namespace {

template <class Dialog>
bool runDialog(QWidget& window, const TDesignerFiles& files, const QString& fileName, QString& title)
{
    Dialog dialog(&window);
    dialog.SetFileKind(files.FileKind);
    if (files.PaperKind >= 0)
        dialog.SetPaperKind(files.PaperKind);
    return RunDesignerFileDialog(window, dialog, fileName, title, files.FilesChanged);
}

} // namespace

bool RunDesignerOpenDialog(QWidget& window, const TDesignerFiles& files, const QString& fileName,
                           QString& title)
{
    return runDialog<TPrintDataOpenDialog>(window, files, fileName, title);
}

bool RunDesignerSaveAs(QWidget& window, const TDesignerFiles& files, QString& fileName,
                       const std::function<void()>& repaint, const std::function<bool(const QString&)>& save)
{
    QString title;
    if (!runDialog<TPrintDataSaveDialog>(window, files, fileName, title))
        return false;
    repaint();
    // SaveDocumentFile fills in the name only while it is empty, so a save ending there would
    // leave the old name in place.
    const QString previous = std::exchange(fileName, QString());
    // The parts are joined as they stand, so Folder must end in a separator: "/data/" + "card" +
    // ".abc" gives "/data/card.abc".
    if (save(files.Folder + title + files.Extension))
        return true;
    fileName = previous;
    return false;
}
