// A window deleted while one of its modal dialogs runs: the dialog is rejected and the window goes only after
// the dialog has returned. A window's question before it goes: who waits hears the answer afterwards.
#include "platform/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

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

namespace {

TEST(ModalRunTest, ThoseWaitingForALeaveQuestionHearItsAnswerOnceTheAskingReturned)
{
    QWidget window;
    struct Case
    {
        const char* what;
        bool asked; // a question is open when the waiter comes
        bool nested;
        bool answer;
    };
    for (const Case& c : {Case{"kept", true, false, false}, Case{"let go", true, false, true},
                          Case{"a question inside another waits for the outer one", true, true, false},
                          Case{"no question: go on", false, false, true}}) {
        SCOPED_TRACE(c.what);
        std::optional<bool> heard;
        QObject context;
        auto gone = std::make_unique<QObject>();
        bool goneHeard = false;
        {
            std::optional<TLeaveQuestion> question;
            if (c.asked)
                question.emplace(&window);
            EXPECT_EQ(LeaveQuestionOpen(&window), c.asked);
            AfterLeaveQuestion(&window, &context, [&](bool mayGo) { heard = mayGo; });
            AfterLeaveQuestion(&window, gone.get(), [&](bool) { goneHeard = true; });
            gone.reset();
            if (c.nested) {
                TLeaveQuestion inner(&window);
                inner.SetAnswer(true);
            }
            EXPECT_EQ(LeaveQuestionOpen(&window), c.asked);
            if (question)
                question->SetAnswer(c.answer);
        }
        EXPECT_FALSE(LeaveQuestionOpen(&window));
        EXPECT_FALSE(heard) << "not before the asking call returned";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(heard, std::optional<bool>(c.answer));
        EXPECT_FALSE(goneHeard) << "a waiter that went hears nothing";
    }
}

} // namespace
