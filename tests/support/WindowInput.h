// Input as a person gives it, through the window system: clicks, keys, typing and the close request go to a
// widget's top-level QWindow, so modal blocking, focus and enabling apply as they do on screen.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace WindowInput {

// The top-level window that carries w; created when w's window has not been shown yet.
inline QWindow* HandleOf(QWidget* w)
{
    QWidget* top = w->window();
    if (!top->windowHandle())
        top->winId();
    return top->windowHandle();
}

// The point p of w (its centre when not given) in its top-level window.
inline QPoint PointIn(QWidget* w, QPoint p = QPoint(-1, -1))
{
    if (p == QPoint(-1, -1))
        p = w->rect().center();
    return w->mapTo(w->window(), p);
}

inline void Click(QWidget* w, QPoint p = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(HandleOf(w), button, mods, PointIn(w, p));
    QApplication::processEvents();
}

// A left click like Click, for a window that must be on screen already: fails the test when widget or its
// window is missing, and leaves the events that follow the click to the caller.
inline void ClickThroughWindow(QWidget* widget, QPoint pos = QPoint(-1, -1))
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->window()->windowHandle()) << widget->window()->objectName().toStdString();
    QTest::mouseClick(HandleOf(widget), Qt::LeftButton, Qt::NoModifier, PointIn(widget, pos));
}

inline void DoubleClick(QWidget* w, QPoint p = QPoint(-1, -1))
{
    QWindow* window = HandleOf(w);
    const QPoint at = PointIn(w, p);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// A key to the window that has the keyboard (the focus window when none is given), as a person presses it.
inline void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}, QWindow* window = nullptr)
{
    if (!window)
        window = QGuiApplication::focusWindow();
    if (!window)
        return;
    QTest::keyClick(window, key, mods);
    QApplication::processEvents();
}

// Types text into the focus window one key event per character, each with its text (kana and kanji too; a
// key code is given only for plain ASCII letters and digits).
inline void Type(const QString& text, QWindow* window = nullptr)
{
    if (!window)
        window = QGuiApplication::focusWindow();
    if (!window)
        return;
    for (const QChar c : text) {
        int code = 0;
        if (c.isDigit() && c.unicode() < 0x80)
            code = c.unicode();
        else if (c.isLetter() && c.unicode() < 0x80)
            code = c.toUpper().unicode();
        const QString one(c);
        QPointer<QWindow> guard(window);
        qt_handleKeyEvent(window, QEvent::KeyPress, code, {}, one);
        if (guard)
            qt_handleKeyEvent(window, QEvent::KeyRelease, code, {}, one);
        QApplication::processEvents();
        if (!guard)
            return;
    }
}

// The title bar's close button: the platform's close request, which a blocked window refuses (unlike
// QWindow::close()).
inline void CloseBox(QWidget* w)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(HandleOf(w));
    QApplication::processEvents();
}

// Asks the window system to activate w's window and waits until it is active; false when it never became
// active (another window took the activation).
inline bool Activate(QWidget* w)
{
    QWindow* window = HandleOf(w);
    window->requestActivate();
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 2000);
}

// True when w's window is the focus window and the keyboard is at w: w, a widget inside it, or the widget
// that holds w and passes keys on to it (a combo box for its field).
inline bool HasKeyboard(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return QGuiApplication::focusWindow() == HandleOf(w) && focus &&
           (focus == w || w->isAncestorOf(focus) || focus->isAncestorOf(w));
}

} // namespace WindowInput
