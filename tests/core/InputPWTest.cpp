// The start-up password prompt: right, wrong, empty and given-up passwords, Enter on its buttons and its
// width.
#include "core/InputPW.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QFontMetrics>
#include <QStyle>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QLineEdit* field(TInputPassword& dlg)
{
    return dlg.findChild<QLineEdit*>("medtPassword");
}

TEST(InputPW, TypedPasswordIsComparedExactly)
{
    MessageRecorder rec;
    rec.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    TInputPassword dlg(nullptr, "Secret1");
    EXPECT_EQ(dlg.findChild<QLabel*>("lblMsg1")->text(), QStringLiteral("Tovarel"));
    EXPECT_EQ(field(dlg)->maxLength(), 16);
    EXPECT_EQ(field(dlg)->echoMode(), QLineEdit::Password);

    dlg.btnOkClick(); // empty
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text, QStringLiteral("パスワードを入力してください  "));
    EXPECT_EQ(rec.last().owner, &dlg);
    EXPECT_EQ(rec.last().mode, 0);

    field(dlg)->setText("secret1"); // other letter case
    dlg.btnOkClick();
    ASSERT_EQ(rec.count(), 2);
    EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("パスワードが違います")));
    EXPECT_TRUE(field(dlg)->text().isEmpty());
    EXPECT_EQ(dlg.result(), 0);

    field(dlg)->setText("Secret1");
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), TInputPassword::mrOk);
    EXPECT_EQ(rec.count(), 2);
}

TEST(InputPW, GivingUpAsksFirstAndNoKeepsTheText)
{
    MessageRecorder rec;
    rec.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    TInputPassword dlg(nullptr, "pw");
    EXPECT_EQ(RunModal(dlg, {[&] {
                           field(dlg)->setText("typed");
                           dlg.findChild<QPushButton*>("btnCancel")->click(); // answered No
                           EXPECT_TRUE(dlg.isVisible());
                           EXPECT_EQ(field(dlg)->text(), QStringLiteral("typed"));
                           dlg.close(); // the close box asks the same; answered Yes
                       }}),
              TInputPassword::mrCancel);
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Tovarel の起動を中止します  \r\nよろしいですか？  "));
    EXPECT_EQ(rec.messages()[0].flags, 36u);
    EXPECT_EQ(rec.messages()[1].flags, 36u);
}

TEST(InputPW, EnterPressesTheFocusedButtonAndTheDefaultFromTheField)
{
    MessageRecorder rec;
    TInputPassword dlg(nullptr, "pw");
    dlg.show();
    ASSERT_TRUE(WindowInput::Activate(&dlg));
    QWindow* window = dlg.windowHandle();
    auto* cancel = dlg.findChild<QPushButton*>("btnCancel");

    // Enter in the empty field is OK's, never the cancel button's.
    field(dlg)->setFocus();
    rec.answer(MsgSeam::IdOk);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(rec.count(), 1);
    EXPECT_EQ(rec.last().text, QStringLiteral("パスワードを入力してください  "));

    // On the focused cancel button Enter (and the keypad's) is the cancel button's: the question, answered
    // No.
    cancel->setFocus();
    rec.answer(MsgSeam::IdNo).answer(MsgSeam::IdNo);
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(rec.count(), 3);
    EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("Tovarel の起動を中止します")));
    EXPECT_TRUE(dlg.isVisible());

    // A held key's repeats press nothing.
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    EXPECT_EQ(rec.count(), 3);

    field(dlg)->setText("pw");
    dlg.findChild<QPushButton*>("btnOk")->setFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), TInputPassword::mrOk);
}

TEST(InputPW, WindowIsAsWideAsItsTitle)
{
    TInputPassword dlg(nullptr, "pw");
    dlg.show();
    QFont bold = dlg.font();
    bold.setBold(true);
    // The window system shows the application's name after the title.
    const QString shown =
        dlg.windowTitle() + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    const int title = QFontMetrics(bold).horizontalAdvance(shown);
    const int bar = dlg.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dlg);
    // The title beside the bar's icon and buttons.
    EXPECT_GE(dlg.width(), title + 4 * bar) << title << " " << bar;
}

} // namespace
