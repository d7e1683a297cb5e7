// Mouse and key input sent to a widget's window through the window system, so that modal blocking, enabled
// states and focus apply as they do to a person's input.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// A left click at the centre of widget (or at pos in its coordinates).
inline void ClickThroughWindow(QWidget* widget, QPoint pos = {-1, -1})
{
    ASSERT_TRUE(widget);
    QWidget* top = widget->window();
    ASSERT_TRUE(top->windowHandle()) << top->objectName().toStdString();
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, pos));
}

// A key typed into widget's window; it goes to the window's focus widget.
inline void KeyThroughWindow(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->window()->windowHandle());
    QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
}
