// The designer windows' checks in the running program.
#pragma once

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
