// The design window's printing commands and its background command.
#include "designers/DesignForm.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "designers/BackImageDialog.h"
#include "designers/DesignPrint.h"
#include "designers/DesignPrintDialog.h"
#include "designers/ImageToolLink.h"
#include "designers/PaperView.h"
#include "designers/SenderBlockArrangement.h"
#include "designers/UndoList.h"
#include "layoutobjects/PrinterSetup.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QAction>

namespace {

// Creates the print, printer setup and background actions and runs their dialogs on the form's
// document. Printing and setup note the printer's resolution before their dialog opens and pass it
// to TakeDesignPrinterChange afterwards, which compares it with the new one. Printing first checks
// for an open design, something to print and an installed printer, then hands the dialog's offset
// and option to PrintDesign. The background command replaces the document's background and records
// the change for undo.
const QString NoPrinterMessage = QStringLiteral("プリンターがインストールされていません  ");
const QString NoPrinterSetupMessage = QStringLiteral("プリンタがインストールされていません  ");
const QString PrintFailedMessage = QStringLiteral("印刷できませんでした  ");

void information(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
}

template <class Dialog> void centreDialog(Dialog& dialog, QWidget* over)
{
    dialog.adjustSize();
    CenterForm(&dialog, over);
}

} // namespace

void TDesignForm::buildPrintActions()
{
    QAction* print = makeAction("actPrint", QStringLiteral("印刷(&P)..."), QStringLiteral("文面を印刷します"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(print, &QAction::triggered, this, &TDesignForm::actPrintExecute);
    QAction* setup = makeAction("actPrintSet", QStringLiteral("印刷設定(&U)..."),
                                QStringLiteral("プリンターの設定をします"));
    connect(setup, &QAction::triggered, this, &TDesignForm::actPrintSetExecute);
    QAction* back = makeAction("actBackImage", QStringLiteral("背景の選択(&B)..."),
                               QStringLiteral("背景を選択します"));
    connect(back, &QAction::triggered, this, &TDesignForm::actBackImageExecute);
}

void TDesignForm::updatePrintActions()
{
    // The names must match those given to makeAction in buildPrintActions, which has to run first
    // because the result of action() is used unchecked.
    for (const char* name : {"actPrint", "actPrintSet", "actBackImage"})
        action(name)->setEnabled(m_document->DocumentOpen);
}

void TDesignForm::SetImageToolLink(TImageToolLink* link)
{
    // Setting the same link again must stop here, or the delete below would destroy the object
    // being kept.
    if (m_imageTool == link)
        return;
    delete m_imageTool;
    m_imageTool = link;
    // The form becomes the owner of the new link; null just removes the old one.
    if (link)
        link->setParent(this);
}

void TDesignForm::actPrintExecute()
{
    TDesignDocument& d = *m_document;
    if (!d.DocumentOpen)
        return;
    if (!DesignHasPrintData(d)) {
        information(this, DesignNoPrintDataMessage);
        return;
    }
    if (TPrinterList::Instance().Count() == 0) {
        information(this, NoPrinterMessage);
        return;
    }
    // Read before the dialog opens, since the printer can be changed inside it and the old
    // resolution would then be lost.
    const QPoint dpi = CurrentPrinterDpi();
    bool accepted = false;
    QPoint offset;
    bool limited = false;
    {
        TDesignPrintDialog dialog(this);
        // Without frames the bounds stay unset, so a design with only a background gives no range
        // warning.
        if (!d.ZOrder.empty())
            dialog.SetContentBounds(DesignContentBounds(d));
        dialog.SetContentCrowded([&d] { return DesignPrintsBelowFloor(d); });
        centreDialog(dialog, this);
        accepted = ExecModal(dialog) == QDialog::Accepted;
        // Handled before the result is looked at: a printer setup confirmed inside the dialog
        // stays in force even when printing is then cancelled.
        if (dialog.PrinterChanged) {
            TakeDesignPrinterChange(d, dpi);
            repaintPaper();
        }
        // The choices are taken out here because the dialog is destroyed at the end of this block,
        // before printing starts.
        offset = dialog.GetOffset();
        limited = dialog.GetLimitedPrinter();
    }
    // Fetched only now, as the dialog may have switched to another printer.
    TPrinter* printer = TPrinterList::Instance().Current();
    if (!accepted || !printer)
        return;
    repaint();
    TPrintResult result;
    {
        // Both guards end with this block, before the window is raised and a failure message can
        // appear.
        TOtherWindowsDisabled others(this);
        TBusyCursor busy;
        result = PrintDesign(d, *printer, offset, limited);
    }
    raise();
    activateWindow();
    repaintPaper();
    if (!result.Ok)
        MessageBoxPos(this, result.Error.isEmpty() ? PrintFailedMessage : result.Error, ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconStop);
}

void TDesignForm::actPrintSetExecute()
{
    if (TPrinterList::Instance().Count() == 0) {
        information(this, NoPrinterSetupMessage);
        return;
    }
    const QPoint dpi = CurrentPrinterDpi();
    TPrinterSetupDialog dialog(this);
    centreDialog(dialog, this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    repaint();
    TBusyCursor busy;
    TakeDesignPrinterChange(*m_document, dpi);
    repaintPaper();
}

void TDesignForm::actBackImageExecute()
{
    TDesignDocument& d = *m_document;
    if (!d.DocumentOpen || m_backImageOpen)
        return;
    TBackImageDialog dialog(this, m_imageTool);
    dialog.SetBackImage(d.BackImage);
    centreDialog(dialog, this);
    // Keeps the command from being entered a second time while the modal dialog runs its own event
    // loop.
    m_backImageOpen = true;
    const bool accepted = ExecModal(dialog) == QDialog::Accepted;
    m_backImageOpen = false;
    if (!accepted)
        return;
    auto undo = std::make_unique<TUndoDatas>(quint8(2));
    // The old background must be handed over before Assign overwrites it.
    undo->AddObject(d.BackImage, 0);
    d.BackImage.Assign(dialog.BackImage);
    d.BackImage.SetZoom(d.Zoom);
    // Item 0 is the entry added above; its stream 1 is taken after Assign and SetZoom, so it holds
    // the new background at the document's zoom.
    static_cast<TObjectUndoData*>(undo->GetItem(0))->SetStream(1, StreamImage(d.BackImage));
    d.Undo.Push(std::move(undo));
    d.Modified = true;
    updateActions();
    repaintPaper();
}
