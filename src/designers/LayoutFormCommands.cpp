// The address printing window's document, record and view commands: recent files, close, record
// navigation, the record card, the details, the sender and data-format follow-ups, window switching and
// hints.
#include "designers/LayoutForm.h"

#include "addressbook/AdrsList.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "designers/DesignerCommandStates.h"
#include "designers/LayoutPrint.h"
#include "designers/PaperView.h"
#include "layoutobjects/DataFormDialog.h"
#include "layoutobjects/LayoutDetail.h"
#include "layoutobjects/SenderForm.h"
#include "platform/ModalRun.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace {

// Indexed by the tag that actMoveExecute takes, so the order is fixed: 0 and 1 move towards the
// start of the list, 2 and 3 towards its end. updateCommandActions relies on that split when it
// tests tag >= 2.
const char* const MoveNames[] = {"actFirst", "actPrior", "actNext", "actLast"};

// The address list's calls for a window it owns.
TLayoutForm::TListLink linkOf(TAddressList& list)
{
    // The link can outlive the list. QPointer turns null when the list is destroyed, and each
    // lambda that captures it then falls back to a neutral answer: no records, index or record
    // number -1, or no action.
    QPointer<TAddressList> guard(&list);
    TLayoutForm::TListLink link;
    link.RecordCount = [guard] { return guard ? guard->GetRecordCount() : 0; };
    link.FirstSelectedIndex = [guard] { return guard ? guard->GetFirstSelectedIndex() : -1; };
    link.RecNo = [guard](int index) { return guard ? guard->GetRecNo(index) : -1; };
    link.SelectIndex = [guard](int index) {
        if (guard)
            guard->SelectIndex(index, true, true);
    };
    link.Inquiry = [guard] {
        if (!guard)
            return;
        // Runs the card command through the list's own action, so a command the list has disabled
        // stays disabled when asked for from here.
        QAction* inquiry = guard->Action(QStringLiteral("actInquiry"));
        if (inquiry && inquiry->isEnabled())
            inquiry->trigger();
    };
    link.LoadSenderList = [guard] {
        if (guard)
            guard->LoadSenderList();
    };
    link.SetRecordSender = [guard](qint32 recNo, qint32 senderNo) {
        if (guard)
            guard->SetRecordSender(recNo, senderNo);
    };
    link.ListWindow = [guard]() -> QWidget* { return guard.data(); };
    // Looked up at each call instead of being captured, so a card window opened or closed after
    // the link was made is reported correctly.
    link.CardWindow = [] { return ListChildWindow(TListChild::DataInquiry); };
    return link;
}

} // namespace

// Must run before buildCommandMenus and the first full updateCommandActions, since both find these
// actions again by object name.
void TLayoutForm::buildCommandActions()
{
    auto command = [this](const char* name, const QString& text, const QString& tip, QKeySequence key = {}) {
        QAction* action = makeAction(name, text, tip);
        action->setShortcut(key);
        return action;
    };
    connect(command("actClose", QStringLiteral("閉じる(&C)"), QStringLiteral("宛名レイアウトを閉じます"),
                    QKeySequence(Qt::CTRL | Qt::Key_F4)),
            &QAction::triggered, this, &TLayoutForm::actCloseExecute);
    const char* const moveTexts[] = {"最初のデータ(&F)", "前のデータ(&P)", "次のデータ(&N)",
                                     "最後のデータ(&L)"};
    const char* const moveTips[] = {"最初のアドレス帳データを表示します", "前のアドレス帳データを表示します",
                                    "次のアドレス帳データを表示します", "最後のアドレス帳データを表示します"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* move =
            command(MoveNames[tag], QString::fromUtf8(moveTexts[tag]), QString::fromUtf8(moveTips[tag]));
        move->setData(tag);
        // The tag is captured by value because the loop variable is gone by the time the action
        // fires.
        connect(move, &QAction::triggered, this, [this, tag] { actMoveExecute(tag); });
    }
    connect(command("actEditData", QStringLiteral("アドレス帳データの編集(&E)..."),
                    QStringLiteral("表示中のアドレス帳データを編集します")),
            &QAction::triggered, this, &TLayoutForm::actEditDataExecute);
    connect(command("actSenderEdit", QStringLiteral("差出人の編集(&N)..."), QStringLiteral("差出人を編集します")),
            &QAction::triggered, this, &TLayoutForm::actSenderEditExecute);
    connect(command("actDetail", QStringLiteral("フォント・配置の詳細設定(&Y)..."),
                    QStringLiteral("フォントや配置の詳細を設定します")),
            &QAction::triggered, this, &TLayoutForm::actDetailExecute);
    connect(command("actDataForm", QStringLiteral("表示情報の書式の設定(&F)..."),
                    QStringLiteral("表示する情報の書式を設定します")),
            &QAction::triggered, this, &TLayoutForm::actDataFormExecute);
    const char* const formNames[] = {"actAdrsList", "actAdrsView"};
    const char* const formTexts[] = {"アドレス帳一覧(&L)", "アドレス帳詳細(&I)"};
    const char* const formTips[] = {"アドレス帳一覧を表示します", "アドレス帳詳細を表示します"};
    const Qt::Key formKeys[] = {Qt::Key_F6, Qt::Key_F7};
    for (int tag = 0; tag < 2; ++tag)
        connect(command(formNames[tag], QString::fromUtf8(formTexts[tag]), QString::fromUtf8(formTips[tag]),
                        QKeySequence(formKeys[tag])),
                &QAction::triggered, this, [this, tag] { actFormChangeExecute(tag); });

    // Created after the actions above: updateCommandActions takes a null m_recentMenu as the sign
    // that they are not ready yet. The menu hands openRecent a bare title, without folder or
    // extension.
    m_recentMenu = new TDesignerRecentMenu(
        *this, m_recent, QStringLiteral("最近開いた宛名レイアウトを開きます"),
        [this](const QString& title) { openRecent(title); },
        [this] { return m_document->DocumentOpen && !m_document->FileName.isEmpty(); });

    // With any other parent, or none, the link's functions stay empty, which reads as a missing
    // list, until SetListLink supplies one.
    if (auto* list = qobject_cast<TAddressList*>(parentWidget()))
        m_link = linkOf(*list);
    // Hints go to the first status panel.
    installEventFilter(this);
}

void TLayoutForm::buildCommandMenus()
{
    auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    if (auto* file = findChild<QMenu*>(QStringLiteral("mniFile"))) {
        const QList<QAction*> items = file->actions();
        // Both entries go in front of the item that precedes Save, the recent menu first and Close
        // after it. With Save at index 3 they land before items[2]. If Save is first or absent,
        // the anchor is null and Qt appends them at the end.
        const qsizetype save = items.indexOf(action("actSave"));
        QAction* before = save > 0 ? items[save - 1] : nullptr;
        file->insertMenu(before, m_recentMenu->Menu());
        file->insertAction(before, action("actClose"));
        connect(file, &QMenu::aboutToShow, this, &TLayoutForm::actRecentUpdate);
    }
    QMenu* data = menuBar()->addMenu(QStringLiteral("データ(&D)"));
    data->setObjectName(QStringLiteral("mniData"));
    for (const char* name : MoveNames)
        data->addAction(action(name));
    data->addSeparator();
    data->addAction(action("actEditData"));
    data->addAction(action("actSenderEdit"));

    QMenu* settings = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    settings->setObjectName(QStringLiteral("mniSetting"));
    settings->addAction(action("actDetail"));
    // The menu item has a caption of its own and follows the action.
    QAction* dataForm = action("actDataForm");
    // A separate action is needed because one QAction carries one text. Triggering is forwarded to
    // actDataForm, and the enabled state is copied once here and then on each change, since the
    // changed signal does not report the initial state.
    QAction* item = settings->addAction(QStringLiteral("表示情報の書式設定(&F)..."));
    item->setObjectName(QStringLiteral("mmiDataForm"));
    item->setStatusTip(dataForm->statusTip());
    item->setEnabled(dataForm->isEnabled());
    connect(dataForm, &QAction::changed, item, [item, dataForm] { item->setEnabled(dataForm->isEnabled()); });
    connect(item, &QAction::triggered, dataForm, &QAction::trigger);

    QMenu* windows = menuBar()->addMenu(QStringLiteral("ウィンドウ(&W)"));
    windows->setObjectName(QStringLiteral("mniWindow"));
    windows->addAction(action("actAdrsList"));
    windows->addAction(action("actAdrsView"));
    // The selection and the open windows can change outside this window, so the states are taken
    // afresh whenever one of these menus opens.
    for (QMenu* menu : {data, settings, windows})
        connect(menu, &QMenu::aboutToShow, this, &TLayoutForm::updateCommandActions);
}

bool TLayoutForm::mergesRecords() const
{
    // Asks the print client, so that record navigation and printing agree on whether the layout
    // takes data from the address records.
    return TLayoutPrintClient(*m_document).MergesRecords();
}

void TLayoutForm::updateCommandActions()
{
    // Lets this be called while the window is still being built, before the actions looked up
    // below exist.
    if (!m_recentMenu)
        return;
    const TLayoutDocument& d = *m_document;
    auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    action("actClose")->setEnabled(d.DocumentOpen);
    action("actDetail")->setEnabled(d.DocumentOpen);
    action("actSenderEdit")->setEnabled(d.DocumentOpen);
    action("actDataForm")->setEnabled(d.DocumentOpen);
    // An empty link function counts as no records and no selection, which disables navigation and
    // record editing.
    const int count = m_link.RecordCount ? m_link.RecordCount() : 0;
    const bool records = d.DocumentOpen && mergesRecords() && count > 0;
    const int first = m_link.FirstSelectedIndex ? m_link.FirstSelectedIndex() : -1;
    // With 5 records and row 0 selected, First and Prior are off and Next and Last are on; at row
    // 4 it is the reverse. With nothing selected, first is -1, so only the forward moves are on
    // and Next leads to row 0.
    for (int tag = 0; tag < 4; ++tag)
        action(MoveNames[tag])->setEnabled(records && (tag >= 2 ? first < count - 1 : first > 0));
    action("actEditData")->setEnabled(records);
    // Needs both a link function and a window that currently exists; either one missing disables
    // the command.
    action("actAdrsList")->setEnabled(m_link.ListWindow && m_link.ListWindow());
    action("actAdrsView")->setEnabled(m_link.CardWindow && m_link.CardWindow());
    actRecentUpdate();
}

// ---- recent files, close ----

void TLayoutForm::actRecentUpdate()
{
    m_recentMenu->Update(m_rebuildRecent);
}

void TLayoutForm::openRecent(const QString& title)
{
    // Read before the save question, because the flag is needed further down to put the state back
    // if loading fails. It is not put back when the user saved during the question, as the layout
    // then matches its file.
    const bool wasModified = m_document->Modified;
    if (!ConfirmSave())
        return;
    repaintPaper();
    // A file that cannot be read leaves the layout as it was, unsaved changes included.
    if (!LoadFromFile(LayoutFolder + title + QStringLiteral(".gpl")) && wasModified && !m_savedInConfirm) {
        m_document->Modified = true;
        updateActions();
    }
}

void TLayoutForm::actCloseExecute()
{
    // In the preview, Ctrl+F4 closes the preview and goes back to the wizard.
    if (PreviewShown()) {
        // Only the preview is left here; the document stays open, and a second close is needed to
        // close it.
        tbtnPreviewCloseClick();
        return;
    }
    if (!ConfirmSave())
        return;
    // The window itself stays, and so does the document object, which is still used right after
    // this. Clearing its name and modified flag drops the tie to the closed file and leaves
    // nothing to be asked about on the next command.
    emptyWindow();
    m_document->FileName.clear();
    m_document->Modified = false;
    setWindowTitle(QStringLiteral("宛名印刷"));
    updateActions();
}

// ---- records ----

void TLayoutForm::actMoveExecute(int tag)
{
    // The enabled states may be stale when the call comes from a shortcut or directly from code.
    // After this refresh they serve as the range check: on the last row Next is disabled, so the
    // target below cannot run past the end.
    updateCommandActions();
    if (tag < 0 || tag > 3 || !findChild<QAction*>(QString::fromLatin1(MoveNames[tag]))->isEnabled())
        return;
    const int first = m_link.FirstSelectedIndex();
    // With 5 records and row 2 selected, tags 0 to 3 give rows 0, 1, 3 and 4.
    const int target = tag == 0 ? 0 : tag == 1 ? first - 1 : tag == 2 ? first + 1 : m_link.RecordCount() - 1;
    m_link.SelectIndex(target);
    repaintPaper();
    // The move may have reached either end of the list, so the four commands are judged again from
    // the new row.
    updateCommandActions();
}

void TLayoutForm::actEditDataExecute()
{
    updateCommandActions();
    if (!findChild<QAction*>(QStringLiteral("actEditData"))->isEnabled())
        return;
    // Reduces a multiple selection to its first row, the one navigation also counts from, before
    // the record card is opened.
    m_link.SelectIndex(m_link.FirstSelectedIndex());
    if (m_link.Inquiry)
        m_link.Inquiry();
}

void TLayoutForm::actSenderEditExecute()
{
    if (!m_document->DocumentOpen)
        return;
    qint32 senderNo = m_document->SenderRecNo;
    const bool chosen = ExecuteSenderForm(this, senderNo);
    // Called after a cancel too, because the sender list is reloaded whichever way the editor was
    // left.
    SenderEditorClosed(chosen ? 1 : 0, senderNo);
}

void TLayoutForm::SenderEditorClosed(int result, qint32 senderNo)
{
    TLayoutDocument& d = *m_document;
    // Comes before the comparison and the redraw, so that what follows works with the reloaded
    // senders.
    if (m_link.LoadSenderList)
        m_link.LoadSenderList();
    // Cancelling or choosing the same sender again leaves both the document and the address record
    // untouched. A different sender is stored in the document, and also in the first selected
    // record when the layout merges records.
    if (result == 1 && senderNo != d.SenderRecNo) {
        d.SenderRecNo = senderNo;
        const int count = m_link.RecordCount ? m_link.RecordCount() : 0;
        if (mergesRecords() && count > 0 && m_link.SetRecordSender)
            m_link.SetRecordSender(m_link.RecNo(m_link.FirstSelectedIndex()), senderNo);
    }
    // repaint() draws at once, unlike update(), so the area the dialog covered is restored before
    // the slower work under the busy cursor.
    repaint();
    TBusyCursor busy;
    // Taken before the refill, which rebuilds the combo and would lose the current entry. The text
    // is kept instead of the index because positions can shift.
    const QString shown = cbxViewRect->currentText();
    if (d.SenderRecordsChanged())
        refillRectList(shown);
    repaintPaper();
}

void TLayoutForm::refillRectList(const QString& keepText)
{
    UpdateRectList();
    // When the former entry is gone, the selection and focus could refer to frames no longer
    // listed, so both are cleared and the combo goes to its first entry. Otherwise the combo is
    // set back to the focused frame.
    if (cbxViewRect->findText(keepText) < 0) {
        m_document->Selection.clear();
        m_document->FocusIndex = -1;
        cbxViewRect->setCurrentIndex(0);
        UpdatePopupActions();
    } else
        ShowFocusedInRectList();
}

// ---- details, data format ----

void TLayoutForm::actDetailExecute()
{
    TLayoutDocument& d = *m_document;
    if (!d.DocumentOpen)
        return;
    TLayoutDetailDialog dialog(this);
    dialog.adjustSize();
    // Centring depends on the dialog's size, so it follows adjustSize.
    CenterForm(&dialog, this);
    dialog.SetPaperKind(d.Paper.Kind);
    dialog.SetManualLayout(d.DetailedSet ? 1 : 0);
    // This and the next test split at the same point: a Count1 of 4 gives placed sides and no
    // sender choices, a Count1 of 5 gives the opposite.
    dialog.SetPlacedSides(d.Paper.Count1 < 5 ? 1 : 0);
    const bool senderChoices = d.Paper.Count1 > 4;
    // The flags are positional: 0 postal code, 1 to 3 address lines, 4 name, 5 company, 6
    // department, 7 title, and 8 to 19 the twelve sender flags. Reading the dialog back below must
    // use the same positions.
    TLayoutDocument::TDetailShown shown = d.DetailShown();
    dialog.SetShowPostal(shown[0]);
    for (int i = 0; i < 3; ++i)
        dialog.SetShowAddress(i, shown[size_t(1 + i)]);
    dialog.SetShowName(shown[4]);
    dialog.SetShowCorp(shown[5]);
    dialog.SetShowDepartment(shown[6]);
    dialog.SetShowTitle(shown[7]);
    std::array<bool, 12> senderShown{};
    std::copy(shown.begin() + 8, shown.end(), senderShown.begin());
    if (senderChoices)
        dialog.SetSenderShown(senderShown);
    dialog.SetDetailSettings(d.Settings);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    repaint();
    // The dialog writes into a copy, and the document changes only through ApplyDetails, which
    // receives settings, layout mode and flags together.
    TLayoutSettings detail = d.Settings;
    dialog.GetDetailSettings(detail);
    shown[0] = dialog.GetShowPostal();
    for (int i = 0; i < 3; ++i)
        shown[size_t(1 + i)] = dialog.GetShowAddress(i);
    shown[4] = dialog.GetShowName();
    shown[5] = dialog.GetShowCorp();
    shown[6] = dialog.GetShowDepartment();
    shown[7] = dialog.GetShowTitle();
    senderShown = dialog.GetSenderShown();
    std::copy(senderShown.begin(), senderShown.end(), shown.begin() + 8);
    // The frame combo is rebuilt only when ApplyDetails returns true; the popup commands and the
    // paper are refreshed in either case.
    if (d.ApplyDetails(detail, dialog.ManualLayout() != 0, shown))
        UpdateRectList();
    UpdatePopupActions();
    repaintPaper();
    updateActions();
}

void TLayoutForm::actDataFormExecute()
{
    if (!m_document->DocumentOpen)
        return;
    TDataFormDialog dialog(this);
    dialog.SetDataForm(m_document->Settings);
    dialog.SetPaperKind(m_document->Paper.Kind);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Starts from the current settings, so whatever the dialog does not write keeps its value when
    // the whole structure is applied.
    TLayoutSettings form = m_document->Settings;
    dialog.GetDataForm(form);
    DataFormChosen(form);
}

// Kept apart from the dialog so that a chosen format can be applied without showing one. The
// immediate repaint clears the dialog's area before the format is applied.
void TLayoutForm::DataFormChosen(const TLayoutSettings& form)
{
    repaint();
    m_document->ApplyDataForm(form);
    repaintPaper();
    updateActions();
}

// ---- windows, hints ----

void TLayoutForm::actFormChangeExecute(int tag)
{
    // Any tag other than 0 means the record card. An empty function and a null window are treated
    // alike: nothing happens.
    const auto& find = tag == 0 ? m_link.ListWindow : m_link.CardWindow;
    QWidget* window = find ? find() : nullptr;
    if (!window)
        return;
    // show() alone leaves a minimized window minimized, so the list is restored first.
    if (tag == 0 && window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

bool TLayoutForm::eventFilter(QObject* watched, QEvent* event)
{
    // The window filters its own events to catch status tips before QMainWindow would show them as
    // a temporary status bar message. Returning true consumes the tip even when the label is left
    // unchanged.
    if (watched == this && event->type() == QEvent::StatusTip) {
        // Both values are in screen coordinates. While the pointer is outside the window, the
        // label keeps its text.
        if (frameGeometry().contains(QCursor::pos())) {
            QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            // Only the part after the first bar is shown: "Open|Opens a layout" gives "Opens a
            // layout". A tip without a bar is shown whole, and one of blanks alone clears the
            // label.
            if (const qsizetype bar = tip.indexOf(u'|'); bar >= 0)
                tip = tip.mid(bar + 1);
            m_status->setText(tip.trimmed().isEmpty() ? QString() : tip);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
