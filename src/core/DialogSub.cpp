// Dialog conventions: Enter moving the focus, blue checked captions, byte limits, input-method modes, buttons.
#include "core/DialogSub.h"

#include "core/AppSub.h"
#include "core/HisInfo.h"
#include "platform/Cp932.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFocusEvent>
#include <QEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

// Gives dialogs their shared behaviour by attaching event filters, signal connections and palettes
// to widgets, and builds a few small ready-made controls. For Enter, registration stores a target
// and installs the filter; the filter later resolves that target, falls back to the tab order and
// hands the result to the focusing helper. Text limits count CP932 bytes, either on every change
// or when the focus leaves. The helper filters are children of the edit they serve and go with it.
// The two scope objects change application state when constructed and undo it when destroyed.
void TEnterMovesFocus::addNext(QWidget* control)
{
    addTarget(control, Target());
}

void TEnterMovesFocus::addTarget(QWidget* control, Target target)
{
    // A second registration of the same control replaces its target; Qt keeps a filter object only
    // once per widget.
    m_targets.insert(control, std::move(target));
    control->installEventFilter(this);
    // The map is keyed by the bare pointer, so the entry must go with the control; otherwise a new
    // widget at the same address would inherit its target.
    QObject::connect(control, &QObject::destroyed, this, [this, control] { m_targets.remove(control); });
}

void TEnterMovesFocus::addTarget(QWidget* control, QWidget* target)
{
    // The guarded pointer turns null when the target is destroyed; the function then names nothing
    // and Enter falls back to the tab order.
    QPointer<QWidget> guarded(target);
    addTarget(control, [guarded] { return guarded.data(); });
}

QWidget* TEnterMovesFocus::nextInTabOrder(QWidget* from)
{
    QWidget* window = from->window();
    // The focus chain is a ring, so coming back to from means that no other control qualified.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        // A widget with a focus proxy hands its focus on, as the inner edit of an editable
        // drop-down does, so only the proxy itself counts as a stop.
        if (w->window() != window || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (w->isVisible() && w->isEnabled())
            return w;
    }
    return nullptr;
}

void TEnterMovesFocus::focusWithCaretAtEnd(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::TabFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    // lineEdit() is null for a drop-down that is not editable, and the caret step is then skipped.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        edit = combo->lineEdit();
    if (edit) {
        // Focus given with the Tab reason selects the whole text, so the selection is dropped
        // after setFocus, not before it.
        edit->deselect();
        edit->setCursorPosition(int(edit->text().size()));
    }
}

bool TEnterMovesFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the numeric keypad carries KeypadModifier and counts as plain Enter; with Shift,
    // Ctrl or Alt the key is left to the control.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const auto found = m_targets.constFind(watched);
    if (found == m_targets.constEnd())
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // The function is asked at each key press, so the target can depend on the dialog's current
    // state. An empty function is what addNext registers.
    QWidget* target = *found ? (*found)() : nullptr;
    if (!target || !target->isVisible() || !target->isEnabled())
        target = nextInTabOrder(control);
    focusWithCaretAtEnd(target);
    // The key is consumed even when no target was found, so it does not go on to the dialog's
    // default button.
    return true;
}

void PaintCheckedBlue(QAbstractButton* button)
{
    const auto repaint = [button](bool checked) {
        QPalette palette = button->palette();
        // The unchecked colour comes from the style, because the button's own palette may still
        // hold the blue set earlier.
        const QColor colour =
            checked ? QColor(Qt::blue) : button->style()->standardPalette().color(QPalette::WindowText);
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        button->setPalette(palette);
    };
    QObject::connect(button, &QAbstractButton::toggled, button, repaint);
    // toggled reports only changes, so the state the button already has is painted here.
    repaint(button->isChecked());
}

void LimitAnsiBytes(QLineEdit* edit, int maxBytes)
{
    static constexpr const char* LimitProperty = "tovarelAnsiByteLimit";
    // The property holds the limit and also marks that the handler is connected. It is read before
    // being written, so a repeated call changes the limit without connecting twice.
    const bool hooked = edit->property(LimitProperty).isValid();
    edit->setProperty(LimitProperty, maxBytes);
    if (hooked)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const int limit = edit->property(LimitProperty).toInt();
        // The setText below raises textChanged again; the cut text fits the limit, so the nested
        // call ends here.
        if (limit <= 0 || Cp932::byteLength(text) <= limit)
            return;
        const int caret = edit->cursorPosition();
        // With a limit of 5, three double-byte characters (6 bytes) are cut to two (4 bytes).
        const QString cut = Cp932::cutToBytes(text, limit);
        edit->setText(cut);
        // setText puts the caret at the end; it goes back to where the user was typing, or to the
        // end of the cut text if that is shorter.
        edit->setCursorPosition(std::min(caret, int(cut.size())));
    });
    if (maxBytes > 0 && Cp932::byteLength(edit->text()) > maxBytes)
        edit->setText(Cp932::cutToBytes(edit->text(), maxBytes));
}
void FillHistoryCombo(QComboBox* combo, THistoryData* history)
{
    // Taken before clear(), which also empties the edit of the drop-down.
    const QString kept = combo->currentText();
    combo->clear();
    if (history && history->IsLoaded())
        for (int i = 0; i < history->Count(); ++i)
            combo->addItem(ToWide(history->GetText(i)));
    const QString trimmed = TrimBlanks(kept);
    if (trimmed.isEmpty()) {
        // Adding the first item to an empty drop-down makes it current, so a blank text has to
        // undo that selection.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        return;
    }
    for (int i = 0; i < combo->count(); ++i)
        if (TrimBlanks(combo->itemText(i)) == trimmed) {
            combo->setCurrentIndex(i);
            return;
        }
    // Deselecting clears the edit, so it must come before the kept text is put back.
    combo->setCurrentIndex(-1);
    combo->setEditText(kept);
}

namespace {

// The filter sees FocusOut before the edit does, so whatever the edit reports on losing the focus
// already has the cut text.
class TCutOnLeave : public QObject
{
public:
    TCutOnLeave(QLineEdit* edit, int maxBytes) : QObject(edit), m_maxBytes(maxBytes) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            auto* edit = static_cast<QLineEdit*>(watched);
            const QString cut = Cp932::cutToBytes(edit->text(), m_maxBytes);
            // An unneeded setText would move the caret and discard the undo history.
            if (cut != edit->text())
                edit->setText(cut);
        }
        return false;
    }

private:
    int m_maxBytes;
};

// Qt selects an edit's whole text when Tab brings the focus; the same focus without that reason does not.
class TNoAutoSelect : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return false;
        // The replacement event passes through this same filter, but its reason is not one of the
        // three above, so it reaches the edit and does not loop.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

} // namespace

void NoAutoSelect(QLineEdit* edit)
{
    edit->installEventFilter(new TNoAutoSelect(edit));
}

void CutOnLeave(QLineEdit* edit, int maxBytes)
{
    edit->installEventFilter(new TCutOnLeave(edit, maxBytes));
}

void SetImeMode(QWidget* control, int mode)
{
    control->setProperty("ImeMode", mode);
    control->setAttribute(Qt::WA_InputMethodEnabled, mode != imClose);
}

int ImeModeOf(const QWidget* control)
{
    // A control whose mode was not set answers 0, which is none of the TImeMode values.
    return control->property("ImeMode").toInt();
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, bool isDefault)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons inside a QDialog are auto-default unless told otherwise, hence the explicit
    // switch-off for the others.
    if (isDefault)
        button->setDefault(true);
    else
        button->setAutoDefault(false);
    return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

void SetEditEnabled(QLineEdit* edit, bool enabled)
{
    edit->setEnabled(enabled);
    QPalette palette = edit->palette();
    const QPalette standard = edit->style()->standardPalette();
    // Both colours come from the style's standard palette, so repeated switching does not depend
    // on what was set before.
    const QColor colour = enabled ? standard.color(QPalette::Base) : standard.color(QPalette::Button);
    palette.setColor(QPalette::Active, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    edit->setPalette(palette);
}

QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 11);
    return button;
}

QWidget* UpDownArrows(QWidget* parent, const char* name, const QWidget* buddy, const char* upName,
                      QToolButton*& up, const char* downName, QToolButton*& down)
{
    auto* pair = Named<QWidget>(parent, name);
    up = ArrowButton(pair, upName, Qt::UpArrow);
    down = ArrowButton(pair, downName, Qt::DownArrow);
    // An odd height gives the spare pixel to the lower arrow: 21 becomes 10 and 11. The minimum of
    // 2 leaves each arrow at least one pixel; without a buddy the height is 2 * 11 = 22.
    const int height = buddy ? std::max(buddy->sizeHint().height(), 2) : 2 * up->height();
    up->setFixedHeight(height / 2);
    down->setFixedHeight(height - height / 2);
    auto* arrows = new QVBoxLayout(pair);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    pair->setFixedSize(up->width(), height);
    return pair;
}

TBusyCursor::TBusyCursor()
{
    // Override cursors form a stack, so nested objects work as long as each restores exactly once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

TOtherWindowsDisabled::TOtherWindowsDisabled(QWidget* self)
{
    // Only windows disabled here are remembered; one that was already disabled stays so
    // afterwards, which also lets these objects nest.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != self && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled << w;
        }
}

TOtherWindowsDisabled::~TOtherWindowsDisabled()
{
    // A window destroyed in the meantime has become a null pointer and is skipped.
    for (const QPointer<QWidget>& w : m_disabled)
        if (w)
            w->setEnabled(true);
}

void FitNumberColumn(QTableWidget* grid, int column, int designedWidth, int giver, int giverWidth)
{
    // The table's own measure of the column's contents, public as the item view's.
    const int needed = static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column);
    // Designed 60, needed 75 and giver 100 result in 75 and 85, still 160 together. A smaller need
    // leaves both at their designed widths, and the giver stops at 0.
    const int width = std::max(designedWidth, needed);
    grid->setColumnWidth(column, width);
    grid->setColumnWidth(giver, std::max(giverWidth - (width - designedWidth), 0));
}
