// A designer window in the running program: no administrator password, the window registered with the
// address list and its commands and child windows unregistered when the test goes.
#pragma once

#include "addressbook/AdrsListServices.h"
#include "layoutobjects/DrawRect.h"
#include "support/FakeImageToolLink.h"
#include "support/ModalDriver.h"
#include "support/SessionFixture.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DesignerSessionFixture : public SessionFixture
{
protected:
    DesignerSessionFixture(void (*registerWindow)(), std::vector<TListCommand> commands,
                           std::vector<TListChild> children)
        : m_register(registerWindow), m_commands(std::move(commands)), m_children(std::move(children))
    {
    }
    void SetUp() override
    {
        SessionFixture::SetUp();
        AdminPassword.clear();
        AdminMode = false;
        m_register();
    }
    void TearDown() override
    {
        for (TListCommand command : m_commands)
            RegisterListCommand(command, {});
        for (TListChild child : m_children)
            RegisterListChild(child, {});
        SessionFixture::TearDown();
    }

private:
    void (*m_register)();
    std::vector<TListCommand> m_commands;
    std::vector<TListChild> m_children;
};

// The picker's answer is dropped while one of the window's own modal dialogs is open, and lands on the paper
// as one more illustration once it is closed.
inline void ExpectPickerAnswerAfterOwnDialogs(QWidget& window, FakeImageToolLink& tool,
                                              const QString& picture,
                                              const std::vector<std::unique_ptr<TDrawRect>>& illustrations)
{
    {
        QDialog own(&window);
        own.setObjectName("OwnDialog");
        RunModal(own, [&](QDialog& d) {
            tool.Answer(picture);
            QApplication::processEvents();
            d.reject();
        });
    }
    QApplication::processEvents();
    EXPECT_TRUE(illustrations.empty());
    tool.Answer(picture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return illustrations.size() == 1; }))
        << "the picker's answer did not land on the paper";
}
