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

TEST(KeyStream, AKeyWrittenNestedReadsAsItsBytesWrittenWhole)
{
    // A nested key is its length and bytes, as the key's bytes written as an array, wherever it starts and
    // ends about the buffer on the stack; one that writes no key leaves the stream as it was. A view reads as
    // the bytes.
    for (const qsizetype before : {qsizetype(0), qsizetype(500), qsizetype(1200)}) {
        for (const qsizetype length : {qsizetype(0), qsizetype(5), qsizetype(498), qsizetype(2000)}) {
            SCOPED_TRACE(testing::Message() << before << " " << length);
            const QByteArray inner = KeyOf(5, length, u'k', 6);
            TKeyStream whole, nested;
            whole << QString(before, u'p') << inner << 9;
            nested << QString(before, u'p');
            EXPECT_TRUE(nested.Nested([&](TKeyStream& out) {
                out << 5 << QString(length, u'k') << quint8(7) << 6;
                return true;
            }));
            EXPECT_FALSE(nested.Nested([&](TKeyStream& out) {
                out << QString(length + 700, u'x');
                return false;
            }));
            nested << 9;
            EXPECT_EQ(nested.Bytes(), whole.Bytes());
            EXPECT_EQ(nested.View(), whole.Bytes());
        }
    }
}

TEST(KeyStream, FieldsWrittenTogetherReadAsWrittenOneByOne)
{
    // The text takes 8 + 2 × before bytes, the fields 26: they fit the buffer on the stack (494), end at its
    // end (495) or run past it (496), and go on a stream gone past it already (1200).
    for (const qsizetype before :
         {qsizetype(0), qsizetype(494), qsizetype(495), qsizetype(496), qsizetype(1200)}) {
        SCOPED_TRACE(before);
        TKeyStream together, apart;
        together << QString(before, u'p');
        apart << QString(before, u'p');
        together.Fields(quint8(3), 41, qint64(-5), true, 2.5, quint32(9));
        apart << quint8(3) << 41 << qint64(-5) << true << 2.5 << quint32(9);
        together << 7;
        apart << 7;
        EXPECT_EQ(together.Bytes(), apart.Bytes());
    }
}

} // namespace
