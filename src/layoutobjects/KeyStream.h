// A cache key written field by field as plain bytes: the same fields give the same bytes, different ones differ.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstring>
#include <string>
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
        if (!m_spilled && sizeof value <= sizeof m_inline - m_size) {
            std::memcpy(m_inline + m_size, &value, sizeof value);
            m_size += sizeof value;
        } else {
            spill(&value, sizeof value);
        }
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
    TKeyStream& operator<<(QPoint point) { return *this << point.x() << point.y(); }
    TKeyStream& operator<<(QSize size) { return *this << size.width() << size.height(); }

    QByteArray Bytes() const
    {
        return m_spilled ? QByteArray(m_more.data(), qsizetype(m_more.size()))
                         : QByteArray(m_inline, qsizetype(m_size));
    }
    // The bytes written so far, not copied: to look a key up with while the stream stands unchanged; a key
    // kept is a copy (Bytes, or a QByteArray made from these).
    QByteArray View() const
    {
        return m_spilled ? QByteArray::fromRawData(m_more.data(), qsizetype(m_more.size()))
                         : QByteArray::fromRawData(m_inline, qsizetype(m_size));
    }
    // Writes what write writes as operator<< writes a QByteArray of those bytes (its length first), without
    // the array; write answers false where it writes no key, and the stream is then left as it was.
    template <typename F> bool Nested(F&& write)
    {
        const size_t at = size();
        *this << qint64(0);
        if (!write(*this)) {
            truncate(at);
            return false;
        }
        const qint64 length = qint64(size() - at - sizeof(qint64));
        std::memcpy(data() + at, &length, sizeof length);
        return true;
    }

private:
    size_t size() const { return m_spilled ? m_more.size() : m_size; }
    char* data() { return m_spilled ? m_more.data() : m_inline; }
    void truncate(size_t to)
    {
        if (m_spilled)
            m_more.resize(to);
        else
            m_size = to;
    }
    // Keys are written for every measure an arrangement asks: most fit the buffer on the stack, written
    // without a call per field; a longer one goes on in a string.
    Q_ALWAYS_INLINE void put(const void* data, size_t size)
    {
        if (!m_spilled && size <= sizeof m_inline - m_size) {
            std::memcpy(m_inline + m_size, data, size);
            m_size += size;
            return;
        }
        spill(data, size);
    }
    Q_NEVER_INLINE void spill(const void* data, size_t size)
    {
        if (!m_spilled) {
            m_more.reserve(2 * sizeof m_inline + size);
            m_more.assign(m_inline, m_size);
            m_spilled = true;
        }
        m_more.append(static_cast<const char*>(data), size);
    }

    char m_inline[1024];
    size_t m_size = 0;
    bool m_spilled = false;
    std::string m_more;
};
