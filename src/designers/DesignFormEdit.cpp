// The design window's editing commands: the dialogs' results go to the design's commands; undo and redo, the
// frame clipboard, the picture picker's answer and dropped files.
#include "designers/DesignForm.h"

#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "designers/ImageToolLink.h"
#include "designers/ImageToolProcess.h"
#include "designers/LayoutCommands.h"
#include "designers/PaperEditing.h"
#include "designers/PaperView.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/FigureSetting.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/IllustSetting.h"
#include "layoutobjects/QRCodeRect.h"
#include "layoutobjects/QRCodeSetting.h"
#include "layoutobjects/WordEdit.h"
#include "layoutobjects/WordRect.h"
#include "layoutobjects/WordSetting.h"
#include "platform/ModalRun.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Turns the editing commands, picked pictures and dropped files into calls on a TDesignEditor.
// Each handler checks that a design is open, gets the editor through Editor(), which replaces it
// when the document has changed, and calls afterEdit only when the editor reports a change.
// afterEdit then brings the frame list, the command states and the paper back in step. Adding and
// editing share a handler and are told apart by the tag. Settings dialogs go through
// runFrameDialog, which hands over their result only after OK.
struct TEditCommand
{
    const char* name;
    const char* text;
    QKeyCombination key;
    void (*run)(TDesignForm&);
};

// The commands with their captions and short cuts; the Delete key reaches actDelete through the paper view.
const TEditCommand EditCommands[] = {
    {"actUndo", "元に戻す(&U)", Qt::CTRL | Qt::Key_Z, [](TDesignForm& w) { w.actUndoExecute(0); }},
    {"actRedo", "やり直し(&R)", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, [](TDesignForm& w) { w.actUndoExecute(1); }},
    {"actCopy", "枠のコピー(&C)", Qt::CTRL | Qt::Key_C, [](TDesignForm& w) { w.actCopyExecute(); }},
    {"actPaste", "枠の貼り付け(&P)", Qt::CTRL | Qt::Key_V, [](TDesignForm& w) { w.actPasteExecute(); }},
    {"actDelete", "枠の削除(&D)", {}, [](TDesignForm& w) { w.actDeleteExecute(); }},
    {"actIllust", "イラストの選択(&I)...", {}, [](TDesignForm& w) { w.actIllustExecute(); }},
    {"actWord", "文章の追加(&W)...", {}, [](TDesignForm& w) { w.actWordExecute(0); }},
    {"actWordEdit", "文章の編集(&W)...", {}, [](TDesignForm& w) { w.actWordExecute(1); }},
    {"actFigure", "図形の追加(&F)...", {}, [](TDesignForm& w) { w.actFigureExecute(0); }},
    {"actFigureSet", "図形の設定(&V)...", {}, [](TDesignForm& w) { w.actFigureExecute(1); }},
    {"actQRCode", "QRコードの追加(&Q)...", {}, [](TDesignForm& w) { w.actQRCodeExecute(0); }},
    {"actQRCodeSet", "QRコードの設定(&V)...", {}, [](TDesignForm& w) { w.actQRCodeExecute(1); }},
    {"actIllustSet", "表示の設定(&V)...", {}, [](TDesignForm& w) { w.actIllustSetExecute(); }},
    {"actWordSet", "表示の設定(&V)...", {}, [](TDesignForm& w) { w.actWordSetExecute(); }},
    {"pmiIllustDef", "もとのサイズに戻す(&A)", {}, [](TDesignForm& w) { w.pmiIllustDefClick(); }},
    {"pmiBackClear", "背景のクリア(&R)", {}, [](TDesignForm& w) { w.pmiBackClearClick(); }},
    {"pmiSenderDef", "標準の配置に戻す(&L)", {}, [](TDesignForm& w) { w.pmiSenderDefClick(); }},
};

// Gives the focused frame if it is of the wanted type. No focus and a frame of another type both
// come back as null, so callers need a single test.
template <class Frame> Frame* focusedAs(const TDesignDocument& d)
{
    // FocusedIndex counts within Selection, not within all frames: with two frames selected, only
    // 0 and 1 are valid.
    if (d.FocusedIndex < 0 || d.FocusedIndex >= int(d.Selection.size()))
        return nullptr;
    return dynamic_cast<Frame*>(d.Selection[size_t(d.FocusedIndex)]);
}

} // namespace

void TDesignForm::buildEditActions()
{
    for (const TEditCommand& c : EditCommands) {
        QAction* a = makeAction(c.name, QString::fromUtf8(c.text));
        // Rows with an empty key compare equal to a default combination and get no short cut.
        if (c.key != QKeyCombination())
            a->setShortcut(QKeySequence(c.key));
        // The function pointer is copied into the lambda, so it does not depend on the loop
        // variable.
        connect(a, &QAction::triggered, this, [this, run = c.run] { run(*this); });
    }
    // The handlers get their tag from the lambdas in the table; the property holds the same 1 on
    // the action itself. It must follow the loop, which creates the actions.
    action("actRedo")->setProperty("tag", 1);
    for (const char* name : {"actWordEdit", "actFigureSet", "actQRCodeSet"})
        action(name)->setProperty("tag", 1);
}

void TDesignForm::connectEditSignals()
{
    connect(sbxPreview, &TPaperView::filesDropped, this, &TDesignForm::DropFiles);
}

TDesignEditor& TDesignForm::Editor()
{
    // A new document comes without the callback.
    if (!m_editor || &m_editor->Document() != m_document.get() || !m_document->Undo.OnUndoRedo)
        m_editor = std::make_unique<TDesignEditor>(*m_document);
    const QAction* adjust = action("actAdjustGrid");
    // Worked out afresh on each call, so a change of grid or of the snap command counts from the
    // next edit. Snapping needs both a nonzero grid size and the checked action; otherwise the
    // pitch is 0.
    m_editor->SnapPitch = GridSize() != 0 && adjust && adjust->isChecked() ? GridPitch(GridSize()) : 0;
    // Do not keep this reference across a change of document: the next call may replace the editor
    // and destroy this one.
    return *m_editor;
}

void TDesignForm::afterEdit(bool refill)
{
    // The document is still the one just edited, so this is normally the same editor and its
    // SenderLayoutReset flag can be read below.
    TDesignEditor& e = Editor();
    // Callers pass true when frames may have come or gone; a change within existing frames leaves
    // the list's entries as they are.
    if (refill)
        UpdateRectList();
    ShowFocusedInRectList();
    if (e.SenderLayoutReset) {
        // The flag is a one-time message from the editor, cleared here so that the next edit does
        // not reset the check again.
        e.SenderLayoutReset = false;
        if (QAction* layout = action("actSenderLayout")) {
            // Keeps slots on the action from reacting to a change that no user made; signals
            // resume at the end of this block.
            const QSignalBlocker quiet(layout);
            layout->setChecked(false);
        }
    }
    // Compiled out when Qt's asserts are disabled, so the check must not have side effects the
    // window relies on.
    Q_ASSERT(DesignConsistent(*m_document));
    updateActions();
    repaintPaper();
}

// ---- undo, clipboard, delete, background ----

void TDesignForm::actUndoExecute(int tag)
{
    if (!m_document->DocumentOpen)
        return;
    TBusyCursor busy;
    // Filled in by UndoRedo with the kind of step. Only undoing or redoing an add or a delete
    // alters the set of frames, so only those refill the list.
    quint8 kind = 0;
    if (Editor().UndoRedo(tag == 1, &kind))
        afterEdit(kind == UndoAdd || kind == UndoDelete);
}

void TDesignForm::actCopyExecute()
{
    // Copying leaves the design alone, so afterEdit is not needed; the command states are
    // refreshed in either case.
    if (m_document->DocumentOpen)
        Editor().Copy();
    updateActions();
}

void TDesignForm::actPasteExecute()
{
    // The open test comes first, so no editor is fetched for a closed design. A paste that reports
    // no change leaves the window untouched.
    if (m_document->DocumentOpen && Editor().Paste())
        afterEdit(true);
}

void TDesignForm::actDeleteExecute()
{
    if (m_document->DocumentOpen && Editor().DeleteSelection())
        afterEdit(true);
}

void TDesignForm::pmiBackClearClick()
{
    if (m_document->DocumentOpen && Editor().ClearBackImage())
        afterEdit(false);
}

void TDesignForm::pmiSenderDefClick()
{
    if (m_document->DocumentOpen && Editor().ResetSenderLayout())
        afterEdit(false);
}

// ---- frames through their dialogs ----

// Runs a frame dialog over the window: prepare(dialog) fills it, take(dialog) hands its result to the design
// after OK; the window follows a change.
template <class Dialog, class Prepare, class Take>
static void runFrameDialog(TDesignForm& window, Prepare prepare, Take take)
{
    // The dialog lives on the stack until take has returned, so both callbacks may capture the
    // caller's locals by reference.
    Dialog dialog(&window);
    CenterForm(&dialog, &window);
    prepare(dialog);
    if (ExecModal(dialog) == QDialog::Accepted)
        take(dialog);
}

void TDesignForm::actWordExecute(int tag)
{
    const TWordRect* text = focusedAs<TWordRect>(*m_document);
    // Adding works without a focused text; editing needs one.
    if (!m_document->DocumentOpen || (tag == 1 && !text))
        return;
    runFrameDialog<TWordEditDialog>(
        *this,
        [&](TWordEditDialog& dialog) {
            // Applies to adding too: with a text frame focused, a new text starts from its lines,
            // font and direction, but is still handed to AddText as a new frame.
            if (text) {
                dialog.SetLines(TextLines(*text));
                dialog.SetEditFont(text->Font());
            }
            // Without a focused text the direction comes from the text prototype. The dialog takes
            // 1 for horizontal and 0 otherwise.
            const bool horizontal = text ? text->Horizontal() : m_prototypes->Rects->Text->Horizontal();
            dialog.SetDirection(horizontal ? 1 : 0);
        },
        [&](TWordEditDialog& dialog) {
            // EditText answers with a bool, AddText with a frame pointer, so the pointer is
            // compared with null to give both branches one meaning. The list is refilled only
            // after adding.
            if (tag == 1 ? Editor().EditText(dialog.GetLines(), dialog.GetDirection())
                         : Editor().AddText(dialog.GetLines(), dialog.GetDirection()) != nullptr)
                afterEdit(tag == 0);
        });
}

void TDesignForm::actFigureExecute(int tag)
{
    const TFigureRect* shown = focusedAs<TFigureRect>(*m_document);
    if (!m_document->DocumentOpen || (tag == 1 && !shown))
        return;
    // The dialog is filled from this local figure, so cancelling leaves the focused frame
    // unchanged.
    TFigureRect figure;
    if (tag == 1) {
        figure.Assign(*shown);
    } else {
        TakeFigurePrototype(figure, *m_prototypes->Rects->Figure);
        // Set after the prototype has been taken, so that a new figure starts at this fixed place
        // whatever the prototype holds.
        figure.SetDesignRect({50, 50, 300, 300});
    }
    runFrameDialog<TFigureSettingDialog>(
        *this, [&](TFigureSettingDialog& dialog) { dialog.SetFigure(figure); },
        [&](TFigureSettingDialog& dialog) {
            if (tag == 1 ? Editor().ChangeFigure(dialog.FigureRect())
                         : Editor().AddFigure(dialog.FigureRect()) != nullptr)
                afterEdit(tag == 0);
        });
}

void TDesignForm::actQRCodeExecute(int tag)
{
    const TQRCodeRect* shown = focusedAs<TQRCodeRect>(*m_document);
    if (!m_document->DocumentOpen || (tag == 1 && !shown))
        return;
    // Adding while a QR code is focused starts from that code's settings, otherwise from a default
    // one. The argument is a temporary that ends with this call.
    runFrameDialog<TQRCodeSettingDialog>(
        *this, [&](TQRCodeSettingDialog& dialog) { dialog.SetQRCode(shown ? *shown : TQRCodeRect()); },
        [&](TQRCodeSettingDialog& dialog) {
            if (tag == 1 ? Editor().ChangeQRCode(dialog.QRCodeRect())
                         : Editor().AddQRCode(dialog.QRCodeRect()) != nullptr)
                afterEdit(tag == 0);
        });
}

void TDesignForm::actIllustSetExecute()
{
    const TIllustRect* shown = focusedAs<TIllustRect>(*m_document);
    // Testing the pointer here is what allows the first callback to dereference it.
    if (m_document->DocumentOpen && shown)
        runFrameDialog<TIllustSettingDialog>(
            *this, [&](TIllustSettingDialog& dialog) { dialog.SetIllust(*shown); },
            [&](TIllustSettingDialog& dialog) {
                // The editor receives the dialog's frame and decides whether anything changed; the
                // number of frames stays the same, so the list is not refilled.
                if (Editor().SetIllustDisplay(dialog.IllustRect()))
                    afterEdit(false);
            });
}

void TDesignForm::actWordSetExecute()
{
    const TWordRect* shown = focusedAs<TWordRect>(*m_document);
    // Sets only how the text is shown; its lines are edited through actWordExecute with tag 1.
    if (m_document->DocumentOpen && shown)
        runFrameDialog<TWordSettingDialog>(
            *this, [&](TWordSettingDialog& dialog) { dialog.SetWord(*shown); },
            [&](TWordSettingDialog& dialog) {
                if (Editor().SetWordDisplay(dialog.WordRect()))
                    afterEdit(false);
            });
}

void TDesignForm::pmiIllustDefClick()
{
    if (m_document->DocumentOpen && Editor().RestorePictureSize())
        afterEdit(false);
}

// ---- the picture picker and dropped files ----

void TDesignForm::actIllustExecute()
{
    if (!m_document->DocumentOpen)
        return;
    // Without a link there is no picker to ask, so the user gets a message and nothing is
    // connected.
    if (!m_imageTool) {
        MessageBoxPos(this, ImageToolMissingMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    // Direct, so that an answer meant for the background dialog finds the window still ignoring it.
    connect(m_imageTool, &TImageToolLink::imageChosen, this, &TDesignForm::WMCopyData,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    // The design is not touched here; the chosen picture arrives through imageChosen in
    // WMCopyData.
    m_imageTool->RequestSelect(this);
}

void TDesignForm::WMCopyData(const QString& path)
{
    // Tested when the answer comes, not when the picker was asked, because the design may have
    // been closed or a dialog opened in between.
    if (!m_document->DocumentOpen || BackImageDialogOpen() || ModalDialogOver(this))
        return;
    if (Editor().TakePickedImage(path))
        afterEdit(true);
}

void TDesignForm::DropFiles(const QStringList& paths)
{
    // The dialogs' results reach the editor without naming a frame, so a drop that moved the focus
    // under an open dialog could send a result to the wrong one.
    if (!m_document->DocumentOpen || ModalDialogOver(this))
        return;
    // Where the files were let go, not where the pointer is by now.
    if (!Editor().DropFiles(paths, sbxPreview->LastDropPoint()))
        return;
    afterEdit(true);
    // The files usually come from another program that holds the focus, so the window comes
    // forward, but only once the drop has changed the design.
    raise();
    activateWindow();
}
