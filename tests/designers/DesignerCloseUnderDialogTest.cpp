// Each designer closed while one of its own modal dialogs runs (its start menu, its open dialog): the dialog
// ends, the window goes once the dialog has returned, and the program goes on.
#include "designers/DesignForm.h"
#include "designers/LabelForm.h"
#include "designers/LayoutForm.h"

#include "support/MessageRecorder.h"
#include "support/SessionFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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
};

const Designer Designers[] = {
    {"actLayoutPrint", [] { return static_cast<QWidget*>(LayoutForm.data()); }},
    {"actLabelPrint", [] { return static_cast<QWidget*>(LabelForm.data()); }},
    {"actCardPrint", [] { return static_cast<QWidget*>(LabelForm.data()); }},
    {"actDesignPrint", [] { return static_cast<QWidget*>(DesignForm.data()); }},
};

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
