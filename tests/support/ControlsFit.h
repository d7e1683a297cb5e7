// Whether a shown window's controls fit: every shown control lies inside its parent and shows its whole
// caption or text, and the window fits a screen of 800 x 600.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

namespace ControlsFitting {

// A caption without its mnemonic marks.
inline QString Plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(u'\x01', u'&');
}

// The width the control needs to show its text whole; 0 for controls without a text of their own.
inline int NeededWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return 0;
        return label->sizeHint().width();
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        const QStyle* style = button->style();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(Plain(button->text())) + icon +
               style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        if (edit->text().isEmpty())
            return 0;
        // The edit's own margin of two pixels a side, its text margins and its frame.
        const QMargins margins = edit->textMargins();
        const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        return edit->fontMetrics().horizontalAdvance(edit->text()) + 4 + margins.left() + margins.right() +
               frame;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title().isEmpty() ? 0 : group->fontMetrics().horizontalAdvance(Plain(group->title())) + 8;
    return 0;
}

} // namespace ControlsFitting

inline ::testing::AssertionResult ControlsFit(QWidget* window)
{
    QStringList faults;
    if (window->width() > 800 || window->height() > 600)
        faults << QStringLiteral("the window is %1 x %2").arg(window->width()).arg(window->height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        QWidget* parent = w->parentWidget();
        // What a scroll area holds may stand beyond its view.
        const bool scrolled = parent && qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) &&
                              static_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
        if (parent && !scrolled && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 stands outside its parent").arg(name);
        if (const int needed = ControlsFitting::NeededWidth(w); needed > w->width())
            faults << QStringLiteral("%1 needs %2 px, has %3").arg(name).arg(needed).arg(w->width());
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QStringLiteral("; ")).toStdString();
}
