// The design window's sender block, paper and arrangement commands: dialogs in, the document's commands
// (TDesignArranger) out.
#include "designers/DesignForm.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListServices.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "designers/DesignArrange.h"
#include "designers/DesignerCommandStates.h"
#include "designers/DesignerWindow.h"
#include "designers/NewDesignDialog.h"
#include "designers/PaperView.h"
#include "designers/SenderSettingDialog.h"
#include "layoutobjects/DataFormDialog.h"
#include "layoutobjects/LayoutDetail.h"
#include "layoutobjects/SenderForm.h"
#include "platform/ModalRun.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace {

// Runs the design window's sender, paper and arrangement commands. buildArrangeActions creates the
// actions from tables, and buildArrangeMenus and the handlers find them again by name, so the
// actions must exist first. A handler that changes the design builds a short-lived TDesignArranger
// on the current document, in several cases after a modal dialog was accepted, and then repaints
// the paper. The check on actSenderLayout is set by hand in several handlers, because it has to
// follow the state of the sender block.
struct TSenderCommand
{
    const char* name;
    const char* text;
    void (TDesignForm::*run)();
};
// The menus pick these by name, so the order here does not affect them. actSender and actFormat
// get an action but no entry in the menus built by buildArrangeMenus.
const TSenderCommand SenderCommands[] = {
    {"actSender", "差出人の表示(&S)", &TDesignForm::actSenderExecute},
    {"actSenderEdit", "差出人の編集(&N)...", &TDesignForm::actSenderEditExecute},
    {"actSenderSet", "表示の設定(&V)...", &TDesignForm::actSenderSetExecute},
    {"actDetail", "フォント・配置の詳細設定(&Y)...", &TDesignForm::actDetailExecute},
    {"actDataForm", "表示情報の書式の設定(&F)...", &TDesignForm::actDataFormExecute},
    {"actSenderLayout", "各情報を個別に配置(&B)", &TDesignForm::actSenderLayoutExecute},
    {"actFormat", "用紙の設定(&P)...", &TDesignForm::actFormatExecute}};

// The position is the tag handed to actFormChangeExecute: 0 brings up the address list, 1 the data
// inquiry window. Swapping the rows would swap the windows.
const TArrangeCommand FormCommands[] = {{"actAdrsList", "アドレス帳一覧(&L)"},
                                        {"actAdrsView", "アドレス帳詳細(&I)"}};

// Taking the table by reference lets N be deduced, so tables of different lengths need no count or
// end marker.
template <size_t N> void addAll(QMenu* menu, const TArrangeCommand (&commands)[N], const QObject& window)
{
    for (const TArrangeCommand& c : commands)
        menu->addAction(window.findChild<QAction*>(QString::fromLatin1(c.name)));
}

} // namespace

void TDesignForm::buildArrangeActions()
{
    for (const TSenderCommand& c : SenderCommands)
        connect(makeAction(c.name, QString::fromUtf8(c.text)), &QAction::triggered, this, c.run);
    // A checkable action flips its own check when triggered; actSenderLayoutExecute then
    // overwrites that with the mode it really chose.
    action("actSenderLayout")->setCheckable(true);
    // The tag is the row's position in its table. Each lambda captures it by value, so the second
    // row keeps calling its handler with 1 after the counter has moved on.
    auto tagged = [this](const auto& commands, void (TDesignForm::*run)(int)) {
        int tag = 0;
        for (const TArrangeCommand& c : commands) {
            QAction* a = makeAction(c.name, QString::fromUtf8(c.text));
            connect(a, &QAction::triggered, this, [this, run, tag] { (this->*run)(tag); });
            ++tag;
        }
    };
    // The four arranging handlers cast the tag straight to an enum, so the row order of these
    // tables must match the enumerator values.
    tagged(PaperCentreCommands, &TDesignForm::actRectPositionExecute);
    tagged(EqualCommands, &TDesignForm::actEqualExecute);
    tagged(AlignCommands, &TDesignForm::actRectUniteExecute);
    tagged(ZOrderCommands, &TDesignForm::actZOrderExecute);
    tagged(FormCommands, &TDesignForm::actFormChangeExecute);
    action("actAdrsList")->setShortcut(QKeySequence(Qt::Key_F6));
    action("actAdrsView")->setShortcut(QKeySequence(Qt::Key_F7));
    // Parent entries for the submenus. A name that already has an action is skipped, since a
    // second action of the same name could not be told apart by lookup.
    for (const TArrangeCommand& c : ArrangeMenus)
        if (!action(c.name))
            makeAction(c.name, QString::fromUtf8(c.text));
}

void TDesignForm::buildArrangeMenus()
{
    // Needs the edit menu built earlier under this object name; without it the submenus are left
    // out, while the sender and window menus are still added.
    if (QMenu* edit = findChild<QMenu*>(QStringLiteral("mniEdit"))) {
        edit->addSeparator();
        auto sub = [this, edit](const TArrangeCommand& parent) {
            return AddCommandSubmenu(*edit, *action(parent.name));
        };
        // The rows of ArrangeMenus are addressed by number: 0 is the parent for centring, 1 for
        // spacing and alignment together, 2 for the stacking order.
        addAll(sub(ArrangeMenus[0]), PaperCentreCommands, *this);
        QMenu* unite = sub(ArrangeMenus[1]);
        addAll(unite, EqualCommands, *this);
        unite->addSeparator();
        addAll(unite, AlignCommands, *this);
        addAll(sub(ArrangeMenus[2]), ZOrderCommands, *this);
    }
    QMenu* sender = menuBar()->addMenu(QStringLiteral("差出人(&S)"));
    sender->setObjectName(QStringLiteral("mniSender"));
    // An empty name stands for a separator, which here splits the list into three block commands
    // and two detail commands.
    for (const char* name :
         {"actSenderEdit", "actSenderSet", "actSenderLayout", "", "actDetail", "actDataForm"})
        if (*name)
            sender->addAction(action(name));
        else
            sender->addSeparator();
    QMenu* windows = menuBar()->addMenu(QStringLiteral("ウィンドウ(&W)"));
    windows->setObjectName(QStringLiteral("mniWindow"));
    addAll(windows, FormCommands, *this);
}

// ---- the sender block ----

void TDesignForm::actSenderExecute()
{
    TDesignArranger arranger(*m_document);
    // The arranger is new for each command and knows only the document, so the view's snap pitch
    // has to be handed over before the block is shown.
    arranger.SnapPitch = sbxPreview->SnapPitch();
    if (!arranger.CanShowSender())
        return;
    TSenderRect* block = arranger.ShowSender();
    if (!block)
        return;
    // setChecked does not emit triggered, so clearing the check here does not run
    // actSenderLayoutExecute.
    action("actSenderLayout")->setChecked(false);
    AddFrameEntry(*cbxViewRect, QStringLiteral("差出人情報"), block);
    // Selects the last entry, index 3 in a list of four. Setting the index in code does not emit
    // activated, so the handlers on that signal stay quiet.
    cbxViewRect->setCurrentIndex(cbxViewRect->count() - 1);
    repaintPaper();
    updateActions();
}

void TDesignForm::actSenderEditExecute()
{
    // Finds the record whose title matches the prototype's sender. It stays 0 without a match, and
    // the search runs to the end, so if records 3 and 8 share the title in that order, 8 is taken.
    qint32 senderNo = 0;
    TSenderSource* senders = m_sources.Senders.get();
    const AnsiString key = m_prototypes->Sender.SenderTitle();
    if (senders)
        for (qint32 recNo : senders->SenderRecNos())
            if (const TMergeRow* row = senders->LocateSender(recNo); row && row->Text("Title") == key)
                senderNo = recNo;
    const bool chosen = ExecuteSenderForm(this, senderNo);
    SenderEditorClosed(chosen, senderNo);
}

void TDesignForm::SenderEditorClosed(bool chosen, qint32 senderNo)
{
    // Done even when the editor closed without a choice, as records may have been edited in it.
    // The cast yields null when the parent is not an address list.
    if (auto* list = qobject_cast<TAddressList*>(parentWidget()))
        list->LoadSenderList();
    TSenderSource* senders = m_sources.Senders.get();
    if (chosen && senders) {
        // The returned list is dropped; the call keeps the same order as actSenderEditExecute,
        // record numbers first and LocateSender after.
        senders->SenderRecNos();
        if (const TMergeRow* row = senders->LocateSender(senderNo)) {
            // Comes before the test for an open document, so a choice is kept in the prototype
            // even with no design open. A record that cannot be located leaves the old title.
            m_prototypes->Sender.SetSenderTitle(row->Text("Title"));
            m_prototypes->SetChanged();
        }
    }
    if (!m_document->DocumentOpen)
        return;
    // An existing block is refreshed whether or not a sender was chosen; a missing one is added
    // only after a choice.
    if (m_document->SenderBlock())
        TDesignArranger(*m_document).SenderEdited();
    else if (chosen)
        actSenderExecute();
    ShowFocusedInRectList();
    repaintPaper();
    updateActions();
}

void TDesignForm::actSenderSetExecute()
{
    TDesignArranger arranger(*m_document);
    const TSenderRect* block = arranger.FocusedSender();
    if (!block)
        return;
    TSenderSettingDialog dialog(m_sources.Senders.get(), this);
    dialog.adjustSize();
    CenterForm(&dialog, this);
    dialog.SetSenderRect(*block);
    dialog.SetPageSize(PaperLongSide);
    dialog.Settings = m_document->Settings;
    // The block went in as const and nothing is written to the document before this point, so
    // cancelling leaves the design as it was.
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    action("actSenderLayout")->setChecked(false);
    arranger.TakeSenderLook(dialog.SenderBlock());
    repaintPaper();
    updateActions();
}

void TDesignForm::actDetailExecute()
{
    TDesignArranger arranger(*m_document);
    const TSenderRect* block = arranger.FocusedSender();
    if (!block)
        return;
    TLayoutDetailDialog dialog(this);
    dialog.adjustSize();
    CenterForm(&dialog, this);
    dialog.DisableRecipientFonts(1);
    // The dialog's flag is the inverse of the block's: a simple layout gives 0, any other gives 1.
    // On the way back any nonzero value counts as manual.
    dialog.SetManualLayout(block->SimpleLayout() ? 0 : 1);
    dialog.SetPlacedSides(2);
    dialog.SetSenderShown(arranger.DetailShown());
    dialog.SetDetailSettings(m_document->Settings);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Starts from a copy of the document's settings, so whatever the dialog does not fill in keeps
    // its current value when the whole set is applied.
    TLayoutSettings detail = m_document->Settings;
    dialog.GetDetailSettings(detail);
    arranger.ApplyDetails(detail, dialog.ManualLayout() != 0, dialog.GetSenderShown());
    repaintPaper();
    updateActions();
}

void TDesignForm::actDataFormExecute()
{
    TDesignArranger arranger(*m_document);
    if (!arranger.FocusedSender())
        return;
    TDataFormDialog dialog(this);
    dialog.SetDataForm(m_document->Settings);
    dialog.DisableRecipientItems(1);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // The same copy-then-fill as in actDetailExecute, so the settings outside this dialog survive.
    TLayoutSettings form = m_document->Settings;
    dialog.GetDataForm(form);
    arranger.ApplyDataForm(form);
    repaintPaper();
    updateActions();
}

void TDesignForm::actSenderLayoutExecute()
{
    TDesignArranger arranger(*m_document);
    const TSenderRect* block = arranger.FocusedSender();
    // The new mode comes from the block, not from the action's check: a whole block switches to
    // separate items, a split one back to whole, and no focused block gives false.
    const bool itemMode = block && block->WholeBlock();
    if (block)
        arranger.SetItemMode(itemMode);
    // Also runs without a block, which takes back the check the click itself has just set.
    action("actSenderLayout")->setChecked(itemMode);
    ShowFocusedInRectList();
    repaintPaper();
}

// ---- the paper ----

void TDesignForm::actFormatExecute()
{
    TDesignDocument& d = *m_document;
    if (!d.DocumentOpen)
        return;
    TNewDesignDialog dialog(this);
    dialog.SetChangeMode(true);
    dialog.adjustSize();
    CenterForm(&dialog, this);
    dialog.SetFormat(d.PaperIndex);
    TDesignPaperFormat paper;
    // The tests run in this order, so the format is read only after OK. Picking the paper already
    // in use counts as no change.
    if (ExecModal(dialog) != QDialog::Accepted || !dialog.GetFormat(paper) ||
        dialog.FormatIndex() == d.PaperIndex)
        return;
    TBusyCursor busy;
    TDesignArranger arranger(d);
    // The question appears only when the arranger asks for it; without it, or with an answer other
    // than yes, the frames are not rescaled.
    const bool rescale =
        arranger.PaperChangeAsks(paper) &&
        MessageBoxPos(this, QStringLiteral("配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　"),
                      ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) == MsgSeam::IdYes;
    arranger.ChangePaper(dialog.FormatIndex(), paper, rescale);
    action("actSenderLayout")->setChecked(false);
    // The view adapts to the new paper before it is repainted.
    sbxPreview->sbxPreviewResize();
    repaintPaper();
    updateActions();
}

// ---- arrangement ----

void TDesignForm::actRectPositionExecute(int tag)
{
    // The tag is the row number in PaperCentreCommands. The arranger lives for this one statement,
    // and the window is refreshed even if nothing moved.
    TDesignArranger(*m_document).CentreOnPaper(TPaperCentre(tag));
    repaintPaper();
    updateActions();
}

void TDesignForm::actEqualExecute(int tag)
{
    TDesignArranger(*m_document).EqualSpacing(TEqualSpacing(tag));
    repaintPaper();
    updateActions();
}

void TDesignForm::actRectUniteExecute(int tag)
{
    TDesignArranger(*m_document).Align(TFrameAlign(tag));
    repaintPaper();
    updateActions();
}

void TDesignForm::actZOrderExecute(int tag)
{
    TDesignArranger(*m_document).ZOrder(TZOrderMove(tag));
    repaintPaper();
    updateActions();
}

void TDesignForm::actFormChangeExecute(int tag)
{
    // The address list is this window's parent, while the inquiry window is looked up among the
    // list's children. A null result does nothing.
    QWidget* window =
        tag == 0 ? qobject_cast<TAddressList*>(parentWidget()) : ListChildWindow(TListChild::DataInquiry);
    if (window)
        BringDesignerForward(*window);
}
