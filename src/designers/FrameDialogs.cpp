// The frame dialogs of the designers' editing commands.
#include "designers/FrameDialogs.h"

#include "core/ShellSub.h"
#include "designers/DesignerShared.h"
#include "designers/LayoutCommands.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/FigureSetting.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/IllustSetting.h"
#include "layoutobjects/LayoutFontDialog.h"
#include "layoutobjects/QRCodeRect.h"
#include "layoutobjects/QRCodeSetting.h"
#include "layoutobjects/WordEdit.h"
#include "layoutobjects/WordRect.h"
#include "layoutobjects/WordSetting.h"
#include "platform/ModalRun.h"

namespace {

// The dialog centred over its window, run modally.
template <class Dialog> bool accepted(Dialog& dialog, QWidget* owner)
{
    CenterForm(&dialog, owner);
    return ExecModal(dialog) == QDialog::Accepted;
}

// The display settings of the focused frame of a kind.
template <class Frame, class Dialog, class Fill, class Apply>
bool displaySettings(QWidget* owner, TLayoutEditor& editor, Fill fill, Apply apply)
{
    // The cast gives null both without a focused frame and for one of another kind, so one test
    // covers both.
    auto* focused = dynamic_cast<Frame*>(editor.Focused());
    if (!focused)
        return false;
    Dialog dialog(owner);
    fill(dialog, *focused);
    // apply runs only after acceptance, so a cancelled dialog never reaches the editor, and the
    // editor's own answer becomes the result.
    return accepted(dialog, owner) && apply(dialog);
}

} // namespace

// Editing and adding share one dialog and differ in what fills it and which editor call takes the
// result. The font is only passed in; just the lines and the direction are read back.
bool RunWordDialog(QWidget* owner, TLayoutEditor& editor, bool edit)
{
    auto* text = dynamic_cast<TWordRect*>(editor.Focused());
    // Adding goes on with a null text, so text may only be used where edit is set.
    if (edit && !text)
        return false;
    TWordEditDialog dialog(owner);
    if (edit) {
        QStringList lines;
        for (int i = 0; i < text->GetLineCount(); ++i)
            lines << text->GetLine(i);
        dialog.SetLines(lines);
        dialog.SetEditFont(text->Font());
        dialog.SetDirection(text->Horizontal() ? 1 : 0);
    } else {
        // A new text starts without lines and takes only its writing direction from the prototype,
        // 1 for horizontal and 0 for vertical.
        dialog.SetDirection(editor.Document().Context.Prototypes->Text->Horizontal() ? 1 : 0);
    }
    if (!accepted(dialog, owner))
        return false;
    if (edit)
        return editor.EditText(dialog.GetLines(), dialog.GetDirection());
    // The editor answers with the new frame, and null counts as nothing changed.
    return editor.AddText(dialog.GetLines(), dialog.GetDirection()) != nullptr;
}

bool RunFigureDialog(QWidget* owner, TLayoutEditor& editor, bool change)
{
    auto* focused = dynamic_cast<TFigureRect*>(editor.Focused());
    if (change && !focused)
        return false;
    // The dialog is filled from this local figure, not from the focused frame, so the document
    // changes only through the editor calls at the end.
    TFigureRect figure;
    if (change) {
        figure.Assign(*focused);
    } else {
        const TFigureRect& prototype = *editor.Document().Context.Prototypes->Figure;
        TakeFigurePrototype(figure, prototype);
        figure.SetSectorDirection(prototype.SectorDirection());
        // TRect takes edges, not a size, so a new figure starts 250 wide and 250 high.
        figure.SetDesignRect({50, 50, 300, 300});
    }
    TFigureSettingDialog dialog(owner);
    dialog.SetFigure(figure);
    if (!accepted(dialog, owner))
        return false;
    if (change)
        return editor.ChangeFigure(dialog.FigureRect());
    return editor.AddFigure(dialog.FigureRect()) != nullptr;
}

// Unlike a new figure, a new QR code starts from a default-built frame and not from a prototype.
bool RunQRCodeDialog(QWidget* owner, TLayoutEditor& editor, bool change)
{
    auto* focused = dynamic_cast<TQRCodeRect*>(editor.Focused());
    if (change && !focused)
        return false;
    TQRCodeSettingDialog dialog(owner);
    // focused is dereferenced only when changing, since it may be null when adding. Either way the
    // argument is a temporary that ends with this statement, so the dialog must not keep a
    // reference to it.
    dialog.SetQRCode(change ? *focused : TQRCodeRect());
    if (!accepted(dialog, owner))
        return false;
    if (change)
        return editor.ChangeQRCode(dialog.QRCodeRect());
    return editor.AddQRCode(dialog.QRCodeRect()) != nullptr;
}

bool RunIllustSetDialog(QWidget* owner, TLayoutEditor& editor)
{
    // Both lambdas are called before displaySettings returns, so capturing the editor by reference
    // holds.
    return displaySettings<TIllustRect, TIllustSettingDialog>(
        owner, editor,
        [](TIllustSettingDialog& dialog, const TIllustRect& frame) { dialog.SetIllust(frame); },
        [&](TIllustSettingDialog& dialog) { return editor.SetIllustDisplay(dialog.IllustRect()); });
}

bool RunWordSetDialog(QWidget* owner, TLayoutEditor& editor)
{
    return displaySettings<TWordRect, TWordSettingDialog>(
        owner, editor, [](TWordSettingDialog& dialog, const TWordRect& frame) { dialog.SetWord(frame); },
        [&](TWordSettingDialog& dialog) { return editor.SetWordDisplay(dialog.WordRect()); });
}

bool RunFontDialog(QWidget* owner, TLayoutEditor& editor)
{
    // The cast is to the base class that carries font and colour, so frames of several kinds
    // qualify, not just one.
    const auto* frame = dynamic_cast<const TMetaRect*>(editor.Focused());
    if (!frame)
        return false;
    TLayoutFontDialog dialog(owner);
    dialog.SetSampleFont(frame->Font(), frame->FontColor());
    // The font, the colour and the apply-to-all choice are read only after acceptance, and the
    // editor decides from them which frames change. This dialog runs without the centring that the
    // others get from accepted.
    return ExecModal(dialog) == QDialog::Accepted &&
           editor.ApplyFont(dialog.GetSampleFont(), dialog.GetSampleColor(), dialog.GetApplyToAll());
}
