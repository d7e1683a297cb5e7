// Each designer closed while one of its own modal dialogs runs (its start menu, its open dialog): the dialog
// ends, the window goes once the dialog has returned, and the program goes on. A quit of the program while a
// designer asks whether to save waits for the answer.
#include "designers/DesignForm.h"
#include "designers/LabelForm.h"
#include "designers/LayoutForm.h"

#include "support/MessageRecorder.h"
#include "support/SessionFixture.h"
#include "support/WindowInput.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

namespace {

void RegisterDesigners()
{
    RegisterLayoutForm();
    RegisterLabelForm();
    RegisterDesignForm();
}

class DesignerCloseUnderDialogTest : public WindowSessionFixture
{
protected:
    DesignerCloseUnderDialogTest()
        : WindowSessionFixture(
              RegisterDesigners,
              {TListCommand::LayoutPrint, TListCommand::LabelPrint, TListCommand::CardPrint,
               TListCommand::DesignPrint},
              {TListChild::LayoutForm, TListChild::LabelForm, TListChild::CardForm, TListChild::DesignForm})
    {
    }
};

struct Designer
{
    const char* command;
    QWidget* (*window)();
    bool& (*modified)();
};

const Designer Designers[] = {
    {"actLayoutPrint", [] { return static_cast<QWidget*>(LayoutForm.data()); },
     []() -> bool& { return LayoutForm->Document().Modified; }},
    {"actLabelPrint", [] { return static_cast<QWidget*>(LabelForm.data()); },
     []() -> bool& { return LabelForm->Document().Modified; }},
    {"actCardPrint", [] { return static_cast<QWidget*>(LabelForm.data()); },
     []() -> bool& { return LabelForm->Document().Modified; }},
    {"actDesignPrint", [] { return static_cast<QWidget*>(DesignForm.data()); },
     []() -> bool& { return DesignForm->Document().Modified; }},
};

// Presses the list's menu item of action as a screen reader does: past any modal window over the list.
void PressMenuItem(TAddressList& list, const char* action)
{
    QAction* target = list.Action(action);
    for (QMenu* menu : list.findChildren<QMenu*>()) {
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; items && i < items->childCount(); ++i) {
            QAccessibleInterface* item = items->child(i);
            if (item && item->object() == target && item->actionInterface()) {
                item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return;
            }
        }
    }
    ADD_FAILURE() << "no menu item of " << action;
}

// The window's own close command, as its menu gives it.
void Exit(QWidget* window)
{
    QAction* exit = window->findChild<QAction*>("actExit");
    ASSERT_TRUE(exit);
    exit->trigger();
}

TEST_F(DesignerCloseUnderDialogTest, DesignerClosedWhileItsDialogRunsGoesAndTheProgramLivesOn)
{
    writeWorkBook(3);
    MessageRecorder messages;
    runSession([&](TAddressList& list) {
        list.UpdateActions();
        for (const Designer& d : Designers) {
            SCOPED_TRACE(d.command);
            // Closed from its start menu.
            QPointer<QWidget> window;
            bool menuShown = false;
            m_driver.on("PrintMenuDialog", [&](QWidget*) {
                menuShown = true;
                window = d.window();
                Exit(window);
            });
            list.Action(d.command)->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return menuShown && !window && !d.window(); }))
                << "the designer outlived its close";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

            // Closed from its open dialog, the start menu cancelled.
            m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            list.Action(d.command)->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.window() && d.window()->isVisible(); }));
            window = d.window();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
            bool openShown = false;
            m_driver.on("PrintDataOpenDialog", [&](QWidget*) {
                openShown = true;
                Exit(window);
            });
            window->findChild<QAction*>("actOpen")->trigger();
            EXPECT_TRUE(openShown);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window && !d.window(); }))
                << "the designer outlived its close";
        }
        EXPECT_TRUE(list.isVisible());
    });
    EXPECT_EQ(messages.count(), 0);
}

} // namespace

namespace {

TEST_F(DesignerCloseUnderDialogTest, AQuitUnderTheSaveQuestionWaitsForTheAnswerAndKeepsTheWork)
{
    writeWorkBook(3);
    for (const Designer& d : Designers) {
        SCOPED_TRACE(d.command);
        runSession([&](TAddressList& list) {
            list.UpdateActions();
            m_driver.on("PrintMenuDialog", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            list.Action(d.command)->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.window() && d.window()->isVisible(); }));
            QPointer<QWidget> window = d.window();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
            d.modified() = true;

            // While the question shows, the list's close box is refused and its 終了 waits; いいえ to the
            // question and いいえ to discarding keep the window, its work and the program.
            const auto answer = [&](const char* text, QMessageBox::StandardButton button, bool quit) {
                m_driver.on<QMessageBox>([&list, text, button, quit](QMessageBox* box) {
                    EXPECT_TRUE(box->text().contains(QString::fromUtf8(text))) << box->text().toStdString();
                    if (quit) {
                        WindowInput::CloseBox(&list);
                        PressMenuItem(list, "actExit");
                        QCoreApplication::processEvents();
                        EXPECT_TRUE(list.isVisible());
                        EXPECT_TRUE(box->isVisible());
                    }
                    WindowInput::Click(box->button(button));
                });
            };
            answer("変更を保存しますか", QMessageBox::No, true);
            answer("本当によろしいですか", QMessageBox::No, false);
            Exit(window);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(d.modified());
            EXPECT_TRUE(list.isVisible()) << "the program ended over the kept work";

            // Letting the work go lets the waiting quit go on: the designer and then the program end.
            answer("変更を保存しますか", QMessageBox::No, true);
            answer("本当によろしいですか", QMessageBox::Yes, false);
            Exit(window);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window && !list.isVisible(); }));
        });
    }
}

} // namespace
