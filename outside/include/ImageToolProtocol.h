// The line protocol between the designers and the picture picker "ImgView.exe" over local sockets: the
// picker listens in the session's runtime folder, beside the program's own instance lock; a requester sends
// "place <left> <top> <width> <height>" (the requesting window on the screen, over which the picker opens; a
// picker that does not know the line passes over it) and "select <its server name>", or "close", and the
// picker answers a choice by connecting to the requester and sending the picture's path. Lines are UTF-8 and
// end with "\n". Shared by the picker, the designers' link and the tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QString>
#include <QStringDecoder>

#include <unistd.h>

namespace ImageTool {

inline const QString ProgramName = QStringLiteral("ImgView.exe");
inline const QString WindowTitle = QStringLiteral("画像参照ツール");
inline const QString SelectArgument = QStringLiteral("Select");
// Overrides the picker's server name (tests and scripted runs run pickers of their own).
inline constexpr const char* ServerVariable = "TOVAREL_IMAGE_TOOL_SERVER";
// A line longer than this is dropped whole.
inline constexpr qsizetype MaxLineBytes = 16384;
inline constexpr qsizetype MaxServerNameChars = 100;

// A plain name would put the socket in the shared temporary folder, where the picker of another session
// (another display) would take the requests; the runtime folder is the session's, as the program's instance
// lock is.
inline QString PickerServerName()
{
    const QString name = qEnvironmentVariable(ServerVariable);
    if (!name.isEmpty())
        return name;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/tovarel-imgview-%1").arg(getuid());
}

// A server name the protocol passes: plain letters, digits, "-", "_" and "." (never a path).
inline bool ValidServerName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxServerNameChars || name.startsWith(u'.'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'.')
            return false;
    return true;
}

// Splits the bytes of a connection into lines; a line over MaxLineBytes is dropped up to its end.
class TLineReader
{
public:
    void Append(const QByteArray& bytes)
    {
        for (char c : bytes) {
            if (c == '\n') {
                if (!m_overlong) {
                    if (m_line.endsWith('\r'))
                        m_line.chop(1);
                    m_lines.append(m_line);
                }
                m_line.clear();
                m_overlong = false;
            } else if (!m_overlong) {
                if (m_line.size() >= MaxLineBytes) {
                    m_overlong = true;
                    m_line.clear();
                } else {
                    m_line.append(c);
                }
            }
        }
    }
    // The complete lines received so far, taken out of the reader.
    QList<QByteArray> TakeLines()
    {
        QList<QByteArray> lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    QByteArray m_line;
    QList<QByteArray> m_lines;
    bool m_overlong = false;
};

// Valid UTF-8 without NUL or other control characters; false otherwise.
inline bool DecodeLine(const QByteArray& line, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(line);
    if (decoder.hasError())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

struct TCommand
{
    enum Kind { Unknown, Select, Place, Close } kind = Unknown;
    QString server; // of Select
    QRect over;     // of Place: the requesting window
};

// A line sent to the picker: "select <server name>", "place <left> <top> <width> <height>" or "close".
inline TCommand ParseCommand(const QByteArray& line)
{
    TCommand command;
    QString text;
    if (!DecodeLine(line, text))
        return command;
    if (text == QLatin1String("close")) {
        command.kind = TCommand::Close;
    } else if (text.startsWith(QLatin1String("select "))) {
        const QString server = text.mid(7);
        if (ValidServerName(server)) {
            command.kind = TCommand::Select;
            command.server = server;
        }
    } else if (text.startsWith(QLatin1String("place "))) {
        const QStringList words = text.mid(6).split(u' ');
        if (words.size() != 4)
            return command;
        int values[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            values[i] = words[i].toInt(&ok);
            if (!ok || values[i] < -100000 || values[i] > 100000)
                return command;
        }
        if (values[2] <= 0 || values[3] <= 0)
            return command;
        command.kind = TCommand::Place;
        command.over = QRect(values[0], values[1], values[2], values[3]);
    }
    return command;
}

// An answer of the picker: an absolute path; false for anything else.
inline bool ParsePath(const QByteArray& line, QString& path)
{
    return DecodeLine(line, path) && path.startsWith(u'/');
}

// The request: the "place" line for a requesting window on the screen, then "select".
inline QByteArray SelectLine(const QString& server, const QRect& over = {})
{
    QByteArray lines;
    if (over.isValid())
        lines = "place " + QByteArray::number(over.x()) + ' ' + QByteArray::number(over.y()) + ' ' +
                QByteArray::number(over.width()) + ' ' + QByteArray::number(over.height()) + '\n';
    return lines + "select " + server.toUtf8() + '\n';
}
inline QByteArray CloseLine()
{
    return QByteArrayLiteral("close\n");
}
inline QByteArray PathLine(const QString& path)
{
    return path.toUtf8() + '\n';
}

} // namespace ImageTool
