// A device that reads its first bytes and then fails, as a file on a medium that goes away.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstring>
#include <utility>

class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray head) : m_head(std::move(head)) { open(ReadOnly); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (m_head.isEmpty())
            return -1;
        const qint64 n = qMin<qint64>(max, m_head.size());
        std::memcpy(data, m_head.constData(), size_t(n));
        m_head.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
};
