// A window deleted while one of its modal dialogs runs: the dialog is rejected and the window goes only after
// the dialog has returned.
#include "platform/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A top-level window that deletes itself on close, as the program's modeless windows do.
QWidget* closingWindow()
{
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

TEST(ModalRunTest, WindowClosedUnderItsDialogsGoesAfterTheyReturn)
{
    struct Case
    {
        const char* what;
        std::function<void(QWidget&)> drop; // asks for the window's deletion while the dialogs run
        bool nested;                        // a second dialog over the first
    };
    const Case cases[] = {
        {"close", [](QWidget& w) { w.close(); }, false},
        {"deleteLater", [](QWidget& w) { w.deleteLater(); }, false},
        {"close under a nested dialog", [](QWidget& w) { w.close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QWidget> window = closingWindow();
        int outer = -1, inner = -1;
        bool aliveAfterExec = false;
        QTimer::singleShot(0, window, [&] {
            QDialog dialog(window);
            QTimer::singleShot(0, &dialog, [&] {
                if (!c.nested) {
                    c.drop(*window);
                    return;
                }
                QDialog second(&dialog);
                QTimer::singleShot(0, &second, [&] { c.drop(*window); });
                inner = ExecModal(second);
            });
            outer = ExecModal(dialog);
            aliveAfterExec = !window.isNull();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
        EXPECT_EQ(outer, QDialog::Rejected);
        if (c.nested)
            EXPECT_EQ(inner, QDialog::Rejected);
        EXPECT_TRUE(aliveAfterExec) << "the window went while its dialog was still on the stack";
    }
}

TEST(ModalRunTest, ChildWidgetDroppedUnderADialogAndUndisturbedWindows)
{
    // A widget inside a window, deleted later while a dialog over it runs.
    QWidget window;
    QPointer<QWidget> panel = new QWidget(&window);
    window.show();
    int result = -1;
    QTimer::singleShot(0, panel, [&] {
        QDialog dialog(panel);
        QTimer::singleShot(0, &dialog, [&] { panel->deleteLater(); });
        result = ExecModal(dialog);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }));
    EXPECT_EQ(result, QDialog::Rejected);

    // Without a deletion the dialog answers as it was closed and nothing stays behind on the window.
    const QObjectList before = window.children();
    {
        QDialog dialog(&window);
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
    }
    EXPECT_EQ(window.children(), before);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
