// A cache key written field by field as plain bytes: the same fields give the same bytes, different ones differ.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

#include <string>
#include <type_traits>

class TKeyStream
{
public:
    TKeyStream() { m_bytes.reserve(1024); }

    template <typename T>
        requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    TKeyStream& operator<<(T value)
    {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    // Length first, so that no two lists of texts run together the same way; a null text apart from "".
    TKeyStream& operator<<(const QString& text)
    {
        *this << qint64(text.isNull() ? -1 : text.size());
        m_bytes.append(reinterpret_cast<const char*>(text.constData()), size_t(text.size()) * sizeof(QChar));
        return *this;
    }
    TKeyStream& operator<<(const QByteArray& bytes)
    {
        *this << qint64(bytes.isNull() ? -1 : bytes.size());
        m_bytes.append(bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    TKeyStream& operator<<(QPoint point) { return *this << point.x() << point.y(); }
    TKeyStream& operator<<(QSize size) { return *this << size.width() << size.height(); }

    QByteArray Bytes() const { return QByteArray(m_bytes.data(), qsizetype(m_bytes.size())); }

private:
    std::string m_bytes;
};
