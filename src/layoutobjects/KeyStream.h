// A cache key written field by field as plain bytes: the same fields give the same bytes, different ones differ.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QPoint>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

class TKeyStream
{
public:
    TKeyStream() = default;
    TKeyStream(const TKeyStream&) = delete;
    TKeyStream& operator=(const TKeyStream&) = delete;

    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    TKeyStream& operator<<(T value)
    {
        put(&value, sizeof value);
        return *this;
    }
    // Length first, so that no two lists of texts run together the same way; a null text apart from "".
    TKeyStream& operator<<(const QString& text)
    {
        *this << qint64(text.isNull() ? -1 : text.size());
        put(text.constData(), size_t(text.size()) * sizeof(QChar));
        return *this;
    }
    TKeyStream& operator<<(const QByteArray& bytes)
    {
        *this << qint64(bytes.isNull() ? -1 : bytes.size());
        put(bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    // Writes the fields as operator<< one after the other would, with the room for all asked once.
    template <typename... T>
    requires((std::is_arithmetic_v<T> || std::is_enum_v<T>)&&...) TKeyStream& Fields(T... values)
    {
        constexpr size_t size = (sizeof(T) + ...);
        if (size > m_capacity - m_size) [[unlikely]]
            grow(size);
        ((std::memcpy(m_data + m_size, &values, sizeof values), m_size += sizeof values), ...);
        return *this;
    }
    TKeyStream& operator<<(QPoint point) { return *this << point.x() << point.y(); }
    TKeyStream& operator<<(QSize size) { return *this << size.width() << size.height(); }

    QByteArray Bytes() const { return QByteArray(m_data, qsizetype(m_size)); }
    // The bytes written so far, not copied: to look a key up with while the stream stands unchanged; a key
    // kept is a copy (Bytes, or a QByteArray made from these).
    QByteArray View() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }
    // Writes what write writes as operator<< writes a QByteArray of those bytes (its length first), without
    // the array; write answers false where it writes no key, and the stream is then left as it was.
    template <typename F> bool Nested(F&& write)
    {
        const size_t at = m_size;
        *this << qint64(0);
        if (!write(*this)) {
            m_size = at;
            return false;
        }
        const qint64 length = qint64(m_size - at - sizeof(qint64));
        std::memcpy(m_data + at, &length, sizeof length);
        return true;
    }

private:
    // Keys are written for every measure an arrangement asks: most fit the buffer on the stack; a longer one
    // goes on in a buffer of its own, written the same way, field by field without a call.
    Q_ALWAYS_INLINE void put(const void* data, size_t size)
    {
        if (size > m_capacity - m_size) [[unlikely]]
            grow(size);
        std::memcpy(m_data + m_size, data, size);
        m_size += size;
    }
    Q_NEVER_INLINE void grow(size_t size)
    {
        const size_t capacity = std::max(2 * m_capacity, m_size + size);
        std::unique_ptr<char[]> more(new char[capacity]);
        std::memcpy(more.get(), m_data, m_size);
        m_more = std::move(more);
        m_data = m_more.get();
        m_capacity = capacity;
    }

    char m_inline[4096];
    char* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = sizeof m_inline;
    std::unique_ptr<char[]> m_more;
};
