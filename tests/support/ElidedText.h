// Whether a shown text is a whole text elided in the middle: its start and its end joined by "…".
#pragma once

#include <QString>

#include <gtest/gtest.h>

inline ::testing::AssertionResult ElidedInTheMiddle(const QString& shown, const QString& whole)
{
    const qsizetype at = shown.indexOf(u'…');
    if (at <= 0 || at == shown.size() - 1 || shown.count(u'…') != 1)
        return ::testing::AssertionFailure()
               << "\"" << shown.toStdString() << "\" is not elided in the middle";
    if (!whole.startsWith(shown.left(at)) || !whole.endsWith(shown.mid(at + 1)))
        return ::testing::AssertionFailure()
               << "\"" << shown.toStdString() << "\" is not the start and end of \"" << whole.toStdString()
               << '"';
    return ::testing::AssertionSuccess();
}
