// Real message boxes (QMessageBox) with placement, behind a replaceable handler.
#include "platform/MessageSeam.h"
#include "platform/ModalRun.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace MsgSeam {

namespace {

// Sends each request either to an installed handler or to a real QMessageBox, and answers with the
// ID of the button chosen. For a real box the flags are turned into buttons, icon and default, the
// text is logged, and the box is placed and run modally. The handler is one variable for the whole
// process and is used without a lock.
Handler& installed()
{
    static Handler handler;
    return handler;
}

struct ButtonSpec
{
    QMessageBox::StandardButton button;
    int answer;
};

// The order of the list matters: showReal picks the default button by its position. An unknown
// button value gives a lone OK.
QList<ButtonSpec> buttonsFor(unsigned flags)
{
    switch (flags & 0x0F) {
    case MbOkCancel:
        return {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
    case MbAbortRetryIgnore:
        return {
            {QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
    case MbYesNoCancel:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
    case MbYesNo:
        return {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
    case MbRetryCancel:
        return {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
    default:
        return {{QMessageBox::Ok, IdOk}};
    }
}

QMessageBox::Icon iconFor(unsigned flags)
{
    switch (flags & 0xF0) {
    case MbIconStop:
        return QMessageBox::Critical;
    case MbIconQuestion:
        return QMessageBox::Question;
    case MbIconExclamation:
        return QMessageBox::Warning;
    case MbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Scripted runs of the whole program read the boxes' texts here: TOVAREL_MESSAGE_LOG names a file that
// every box shown is added to, its text and a form feed.
void logShown(const Request& r)
{
    const QString log = qEnvironmentVariable("TOVAREL_MESSAGE_LOG");
    if (log.isEmpty())
        return;
    QFile file(log);
    // A log that cannot be opened is passed over, and the box is still shown.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(r.text.toUtf8() + "\f\n");
}

int showReal(const Request& r)
{
    logShown(r);
    // The owner becomes the box's parent, so ExecModal can hold off its deletion while the box is
    // up.
    QWidget* owner = r.owner ? r.owner->window() : QApplication::activeWindow();
    QMessageBox box(iconFor(r.flags), r.caption, r.text, QMessageBox::NoButton, owner);
    box.setWindowModality(Qt::ApplicationModal);
    const QList<ButtonSpec> specs = buttonsFor(r.flags);
    QHash<QAbstractButton*, int> answers;
    for (const ButtonSpec& s : specs)
        answers.insert(box.addButton(s.button), s.answer);
    // The third button wins when both bits are set. For MbYesNo with MbDefButton3 the index 2 is
    // past the two buttons, and no default is set here.
    const int defIndex = (r.flags & MbDefButton3) ? 2 : (r.flags & MbDefButton2) ? 1 : 0;
    if (defIndex < specs.size())
        box.setDefaultButton(specs[defIndex].button);
    // Escape answers Cancel (or No) where such a button exists, as the system box does.
    for (const ButtonSpec& s : specs)
        if (s.answer == IdCancel || (s.answer == IdNo && specs.size() == 2))
            box.setEscapeButton(s.button);

    box.adjustSize();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The fixed rectangle only serves when there is no screen to ask.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect ownerRect = owner ? owner->frameGeometry() : work;
    box.move(PlaceBox(ownerRect, box.sizeHint(), r.mode, r.point, work));

    // Taken before the box becomes the active window. The pointer turns null if that window is
    // deleted while the box runs.
    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    ExecModal(box);
    if (previouslyActive)
        previouslyActive->activateWindow();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && answers.contains(clicked))
        return answers.value(clicked);
    // Reached when the box ended without one of its buttons being clicked. The answer is then
    // IdCancel even for a set without a Cancel button, so callers of MbYesNo can get it too.
    return specs.size() == 1 ? IdOk : IdCancel;
}

} // namespace

int Show(const Request& request)
{
    if (installed())
        return installed()(request);
    return showReal(request);
}

Handler SetHandler(Handler handler)
{
    // Hands the old handler back, so that a test can install its own and restore the former one
    // afterwards.
    Handler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

// For mode 0, an owner at left 100 and 400 wide with a box 300 wide gives 100 + 100 / 2 = 150.
// With an owner 200 wide and a box 301 wide the half of -101 is -50, so the box starts at 50.
QPoint PlaceBox(const QRect& owner, const QSize& boxSize, int mode, const QPoint& point,
                const QRect& workArea)
{
    QPoint topLeft;
    switch (mode) {
    case 0:
        // Truncated toward zero, like the integer halving of the original placement.
        topLeft = QPoint(owner.left() + (owner.width() - boxSize.width()) / 2,
                         owner.top() + (owner.height() - boxSize.height()) / 2);
        break;
    case 1:
        topLeft = point;
        break;
    default:
        topLeft = QPoint(workArea.left() + (workArea.width() - boxSize.width()) / 2,
                         workArea.top() + (workArea.height() - boxSize.height()) / 2);
        break;
    }
    // Keep the whole box on the screen's work area.
    topLeft.setX(std::max(workArea.left(), std::min(topLeft.x(), workArea.right() + 1 - boxSize.width())));
    // QRect's bottom() is top + height - 1, hence the + 1: in a work area from 0 to 1079 a box 200
    // high goes down to 880 at most. The max comes last, so a box larger than the area keeps its
    // top left corner in view.
    topLeft.setY(std::max(workArea.top(), std::min(topLeft.y(), workArea.bottom() + 1 - boxSize.height())));
    return topLeft;
}

} // namespace MsgSeam
