// The up-down number edit: steps by key (from typed text too), accepted and refused text, read-only state,
// Enter moving on.
#include "core/UpDownEdit.h"

#include "support/WindowInput.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Lengths are read in tenths and rounded at the second decimal: 12.34 gives 123 and 12.35 gives
// 124. Values too large are capped at 32767 instead of refused. Signs, commas, full-width digits
// and a lone dot are refused.
TEST(UpDownEdit, ParsesLengthsAndCounts)
{
    const struct
    {
        const char* text;
        bool ok;
        int tenths;
    } lengths[] = {{"150", true, 1500}, {"12.34", true, 123}, {"12.35", true, 124}, {"3.", true, 30},
                   {".5", true, 5},     {"9999", true, 32767}, {"", false, 0},      {"1.2.3", false, 0},
                   {"-5", false, 0},    {"1,5", false, 0},     {"１２", false, 0},   {".", false, 0}};
    for (const auto& c : lengths) {
        int value = -1;
        EXPECT_EQ(ParseLengthText(QString::fromUtf8(c.text), value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.tenths) << c.text;
    }
    int count = 0;
    EXPECT_TRUE(ParseCountText(QStringLiteral("12"), count));
    EXPECT_EQ(count, 12);
    // The number does not fit a 32-bit int, so it must be capped without wrapping round on the
    // way.
    EXPECT_TRUE(ParseCountText(QStringLiteral("123456789012"), count));
    EXPECT_EQ(count, 32767);
    EXPECT_FALSE(ParseCountText(QStringLiteral("1.5"), count));
    EXPECT_FALSE(ParseCountText(QString(), count));
}

TEST(UpDownEdit, KeysStepAndTextIsJudgedOnLeaving)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new TUpDownEdit(&form, TUpDownEdit::Style::Length);
    auto* next = new QLineEdit(&form);
    layout->addWidget(edit);
    layout->addWidget(next);
    // The range and the value are in tenths: 500 to 5940 is 50.0 to 594.0, and 1000 is shown as
    // 100.0.
    edit->SetRange(500, 5940);
    edit->SetValue(1000);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QSignalSpy applied(edit, &TUpDownEdit::ValueApplied);
    edit->setFocus();

    // Each row starts from the result of the one before. Page keys step by 10 and arrow keys by 1.
    const struct
    {
        Qt::Key key;
        int value;
    } steps[] = {{Qt::Key_PageUp, 1010}, {Qt::Key_Up, 1011}, {Qt::Key_Down, 1010}, {Qt::Key_PageDown, 1000}};
    for (const auto& s : steps) {
        QTest::keyClick(edit, s.key);
        EXPECT_EQ(edit->Value(), s.value);
    }
    EXPECT_EQ(applied.count(), 4);
    EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), QStringLiteral("100.0"));

    // Refused text comes back when the edit is left; accepted text is clamped to the range.
    edit->findChild<QLineEdit*>()->setText(QStringLiteral("abc"));
    // Moving the focus away is what has the text judged. The value stays as it was, so no signal
    // is sent.
    next->setFocus();
    EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), QStringLiteral("100.0"));
    EXPECT_EQ(applied.count(), 4);
    edit->setFocus();
    // 9000 is 90000 tenths, far above the range, so the value ends at the upper limit 5940.
    edit->findChild<QLineEdit*>()->setText(QStringLiteral("9000"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Value(), 5940);
    // Return applies the text and then moves the focus on, but leaving the edit must not apply it
    // a second time.
    EXPECT_EQ(applied.count(), 5);
    EXPECT_TRUE(next->hasFocus());

    // Locked: no steps, no edits.
    edit->SetLocked(true);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(edit->Value(), 5940);
    // A locked edit has another background than the application's palette, and unlocking brings
    // the usual one back.
    EXPECT_NE(edit->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    edit->SetLocked(false);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
}

// A step key starts from a number typed within the range, else from the value, and the edit always shows
// where the step ended, also at a limit: typed text is never left standing beside the value.
TEST(UpDownEdit, StepKeysStartFromTypedTextAndShowTheirResult)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new TUpDownEdit(&form);
    layout->addWidget(edit);
    edit->SetRange(0, 359);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The keys below go to the active window, so the form has to be active first.
    ASSERT_TRUE(WindowInput::Activate(&form));
    QSignalSpy applied(edit, &TUpDownEdit::ValueApplied);
    // The signal depends on the stored value, not on the typed text. Typing 355 and pressing Page
    // Up gives 365, limited to 359: silent if the value was 359 already, told if it was 0. Typed
    // 400 lies outside 0 to 359 and "x" is no number, so those steps start from the value 100 and
    // give 110 and 90.
    const struct
    {
        int value;
        const char* typed;
        Qt::Key key;
        int result;
        bool told;
    } cases[] = {
        {359, "355", Qt::Key_PageUp, 359, false}, {0, "355", Qt::Key_PageUp, 359, true},
        {350, "355", Qt::Key_Up, 356, true},      {359, "358", Qt::Key_Up, 359, false},
        {0, "5", Qt::Key_PageDown, 0, false},     {100, "3", Qt::Key_Down, 2, true},
        {100, "400", Qt::Key_PageUp, 110, true},  {100, "x", Qt::Key_PageDown, 90, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.value));
        edit->SetValue(c.value);
        edit->setFocus();
        // Drops whatever the set-up of this case may have sent, so only the step key is counted.
        applied.clear();
        // Selects the old text so that typing replaces it.
        WindowInput::Key(Qt::Key_A, Qt::ControlModifier);
        WindowInput::Type(QString::fromLatin1(c.typed));
        // Makes sure the typed text arrived, since the step would otherwise start from the value
        // and prove nothing.
        ASSERT_EQ(edit->findChild<QLineEdit*>()->text(), QString::fromLatin1(c.typed));
        WindowInput::Key(c.key);
        EXPECT_EQ(edit->Value(), c.result);
        EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), QString::number(c.result));
        EXPECT_EQ(applied.count(), c.told ? 1 : 0);
    }
}

} // namespace
