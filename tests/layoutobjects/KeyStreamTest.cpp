// Cache keys: the same fields give the same bytes and any field that differs gives other bytes, also in a key
// longer than the stream's buffer on the stack.
#include "layoutobjects/KeyStream.h"

#include <gtest/gtest.h>

namespace {

// A key of a number, a text of the given length and a closing number, as a frame writes its own.
QByteArray KeyOf(int first, qsizetype length, QChar fill, int last)
{
    TKeyStream out;
    out << first << QString(length, fill) << quint8(7) << last;
    return out.Bytes();
}

TEST(KeyStream, EveryFieldCountsAtAnyLength)
{
    // Lengths about the buffer's 1,024 bytes: the whole key fits (503), the last number goes past it (504),
    // the text ends at its end (506) or goes past it (507), and a text longer than the buffer.
    for (const qsizetype length : {qsizetype(0), qsizetype(10), qsizetype(503), qsizetype(504), qsizetype(506),
                                   qsizetype(507), qsizetype(2000)}) {
        SCOPED_TRACE(length);
        const QByteArray key = KeyOf(1, length, u'a', 2);
        EXPECT_EQ(key.size(), qsizetype(sizeof(int) + sizeof(qint64) + 2 * length + 1 + sizeof(int)));
        EXPECT_EQ(KeyOf(1, length, u'a', 2), key);
        EXPECT_NE(KeyOf(3, length, u'a', 2), key);
        if (length > 0)
            EXPECT_NE(KeyOf(1, length, u'b', 2), key);
        EXPECT_NE(KeyOf(1, length, u'a', 4), key);
        EXPECT_NE(KeyOf(1, length + 1, u'a', 2), key);
    }
}

TEST(KeyStream, TextsKeepTheirBoundsAndANullTextDiffersFromAnEmptyOne)
{
    const auto twoTexts = [](const QString& a, const QString& b) {
        TKeyStream out;
        out << a << b;
        return out.Bytes();
    };
    EXPECT_NE(twoTexts(QStringLiteral("ab"), QStringLiteral("c")), twoTexts(QStringLiteral("a"), QStringLiteral("bc")));
    EXPECT_NE(twoTexts(QString(), QStringLiteral("x")), twoTexts(QStringLiteral(""), QStringLiteral("x")));
    EXPECT_EQ(twoTexts(QStringLiteral("a"), QStringLiteral("bc")), twoTexts(QStringLiteral("a"), QStringLiteral("bc")));
}

} // namespace
