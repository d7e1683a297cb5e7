// The design window's print and background commands: the missing printer, and the background dialog taken
// back as one undo action on OK and left alone on Cancel.
#include "core/MainSettings.h"
#include "designers/DesignForm.h"
#include "designers/UndoList.h"
#include "platform/Printers.h"
#include "support/DesignerFolders.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Every test starts with the golden design loaded. A fatal failure in SetUp skips the test body
// but still runs TearDown, where a window that was never made is a null pointer and harmless to
// delete.
class DesignFormPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folders.FoldersMade());
        m_window = new TDesignForm();
        ASSERT_TRUE(m_window->LoadFromFile(m_folders.GoldenDesign(QStringLiteral("a"))));
    }
    void TearDown() override
    {
        delete m_window.data();
    }
    void trigger(const char* name)
    {
        m_window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }

    TDesignerFolders m_folders;
    QPointer<TDesignForm> m_window;
    MessageRecorder m_messages;
};

TEST_F(DesignFormPrintTest, PrintCommandsWithoutPrinterSayItIsMissing)
{
    m_messages.allowUnexpected();
    trigger("actPrint");
    ASSERT_EQ(m_messages.count(), 1);
    // The two commands word their messages differently: プリンター here, プリンタ for the settings below.
    // Both end in two spaces, which belong to the expected text.
    EXPECT_EQ(m_messages.last().text, QStringLiteral("プリンターがインストールされていません  "));
    EXPECT_EQ(m_window->findChild<QAction*>(QStringLiteral("actPrintSet"))->text(),
              QStringLiteral("印刷設定(&U)..."));
    trigger("actPrintSet");
    ASSERT_EQ(m_messages.count(), 2);
    EXPECT_EQ(m_messages.last().text, QStringLiteral("プリンタがインストールされていません  "));
}

TEST_F(DesignFormPrintTest, BackgroundDialogOkIsOneUndoActionAndCancelChangesNothing)
{
    TDesignDocument& d = m_window->Document();
    // Clears the mark first, so that a set flag further down can only come from the background
    // command.
    d.Modified = false;
    const int before = d.Undo.Count();
    {
        // Each half has its own driver, so the rejecting handler is gone before the accepting one
        // is installed.
        ModalDriver driver;
        driver.on(QStringLiteral("BackImageDialog"), [](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("背景の選択"));
            static_cast<QDialog*>(w)->reject();
        });
        trigger("actBackImage");
    }
    EXPECT_EQ(d.Undo.Count(), before);
    EXPECT_FALSE(d.Modified);
    {
        ModalDriver driver;
        driver.on(QStringLiteral("BackImageDialog"), [this](QWidget* w) {
            // The flag must be true while the dialog runs and false again once the command has
            // returned.
            EXPECT_TRUE(m_window->BackImageDialogOpen());
            static_cast<QDialog*>(w)->accept();
        });
        trigger("actBackImage");
    }
    EXPECT_FALSE(m_window->BackImageDialogOpen());
    // The dialog was accepted untouched, yet OK still records an action and marks the design as
    // modified.
    ASSERT_EQ(d.Undo.Count(), before + 1);
    EXPECT_EQ(d.Undo.GetEntry(0)->UndoActionKind(), 2);
    EXPECT_TRUE(d.Modified);
}

} // namespace
