#include "e2e/XDesk.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <cstring>

namespace {

quint32 BigEndian(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

XDesk::XDesk() = default;

XDesk::~XDesk()
{
    for (QProcess* p : {m_clipboard.get(), &m_manager, &m_server})
        if (p)
            Stop(*p);
}

QString XDesk::Start(QSize screen)
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // A desk whose window manager never takes the screen is started anew, server and all.
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        failure = StartOnce(attempt, screen);
        if (failure.isEmpty())
            return failure;
        Stop(m_manager);
        Stop(m_server);
    }
    return failure;
}

void XDesk::Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString XDesk::StartOnce(int attempt, QSize screen)
{
    // -displayfd 1: the server picks a free display and tells its number on its standard output.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-fbdir"), m_dir.path(), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    QByteArray number;
    const bool told = WaitUntil([&] {
        number += m_server.readAllStandardOutput();
        return number.contains('\n') || m_server.state() == QProcess::NotRunning;
    });
    if (!told || !number.contains('\n'))
        return QStringLiteral("Xvfb told no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    m_display = u':' + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.path() + QStringLiteral("/cache"));
    m_manager.setProcessEnvironment(env);
    m_manager.setStandardOutputFile(QProcess::nullDevice());
    const QString managerLog = m_dir.path() + QStringLiteral("/openbox-%1.log").arg(attempt);
    m_manager.setStandardErrorFile(managerLog);
    m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_manager.waitForStarted(10000))
        return QStringLiteral("openbox did not start: ") + m_manager.errorString();
    const bool managed = WaitUntil(
                             [&] {
                                 const auto root = Run(QStringLiteral("xprop"),
                                                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                                 return (root && root->contains(QStringLiteral("window id"))) ||
                                        m_manager.state() == QProcess::NotRunning;
                             },
                             30000) &&
                         m_manager.state() != QProcess::NotRunning;
    if (managed)
        return QString();
    QFile log(managerLog);
    const QString said = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(500)) : QString();
    return QStringLiteral("openbox did not take the screen %1 (Xvfb %2): %3")
        .arg(m_display,
             m_server.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("running"), said);
}

std::optional<QString> XDesk::Run(const QString& program, const QStringList& args, int timeoutMs) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList XDesk::Windows(const QString& titlePattern) const
{
    // The titles are matched here: xdotool's own matching misses some titles in Japanese.
    const auto out = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")});
    const QRegularExpression pattern(titlePattern);
    QStringList matching;
    for (const QString& window : out ? out->split(u'\n', Qt::SkipEmptyParts) : QStringList()) {
        if (pattern.match(Title(window)).hasMatch())
            matching << window;
    }
    return matching;
}

QString XDesk::Title(const QString& window) const
{
    return Xdo({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
}

QRect XDesk::Geometry(const QString& window) const
{
    // xwininfo, not xdotool: under a reparenting window manager xdotool counts the frame twice.
    const auto out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!out)
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    for (QString line : out->split(u'\n')) {
        line = line.trimmed();
        const int value = line.section(u':', 1).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Absolute upper-left X:")))
            x = value;
        else if (line.startsWith(QStringLiteral("Absolute upper-left Y:")))
            y = value;
        else if (line.startsWith(QStringLiteral("Width:")))
            w = value;
        else if (line.startsWith(QStringLiteral("Height:")))
            h = value;
    }
    return QRect(x, y, w, h);
}

QList<int> XDesk::FrameExtents(const QString& window) const
{
    const auto out = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    QList<int> extents;
    if (out && out->contains(u'=')) {
        for (const QString& n : out->section(u'=', 1).split(u',', Qt::SkipEmptyParts))
            extents << n.trimmed().toInt();
    }
    return extents.size() == 4 ? extents : QList<int>{};
}

QRect XDesk::FramedGeometry(const QString& window) const
{
    const QRect client = Geometry(window);
    const QList<int> frame = FrameExtents(window);
    if (client.isNull() || frame.isEmpty())
        return {};
    return client.adjusted(-frame[0], -frame[2], frame[1], frame[3]);
}

QStringList XDesk::Stacking() const
{
    const auto out =
        Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList windows;
    if (out && out->contains(u'#')) {
        for (const QString& id : out->section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            windows << QString::number(id.trimmed().toULongLong(nullptr, 0));
    }
    return windows;
}

bool XDesk::IsViewable(const QString& window) const
{
    const auto out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    return out && out->contains(QStringLiteral("IsViewable"));
}

bool XDesk::Click(const QString& window, QPoint at, int button) const
{
    const QRect where = Geometry(window);
    if (where.isNull())
        return false;
    const QPoint p = where.topLeft() + at;
    return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                QString::number(button)})
        .has_value();
}

bool XDesk::DoubleClick(const QString& window, QPoint at) const
{
    const QRect where = Geometry(window);
    if (where.isNull())
        return false;
    const QPoint p = where.topLeft() + at;
    return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")})
        .has_value();
}

bool XDesk::ClickScreen(QPoint at) const
{
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("1")})
        .has_value();
}

bool XDesk::Keys(const QStringList& keys) const
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    return Xdo(args + keys).has_value();
}

bool XDesk::Type(const QString& ascii) const
{
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), ascii}).has_value();
}

bool XDesk::Activate(const QString& window) const
{
    return Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).has_value();
}

bool XDesk::ClickFrameClose(const QString& window) const
{
    const QRect client = Geometry(window);
    const QList<int> frame = FrameExtents(window);
    if (client.isNull() || frame.isEmpty() || frame[2] < 8)
        return false;
    // The close button is the last one of the title bar, at its right end.
    const QPoint at(client.right() + frame[1] - frame[2] / 2, client.top() - frame[2] / 2);
    return ClickScreen(at);
}

bool XDesk::SetClipboard(const QString& text)
{
    if (m_clipboard) {
        m_clipboard->kill();
        m_clipboard->waitForFinished(5000);
    }
    m_clipboard = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_clipboard->setProcessEnvironment(env);
    m_clipboard->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (!m_clipboard->waitForStarted(10000))
        return false;
    m_clipboard->write(text.toUtf8());
    m_clipboard->closeWriteChannel();
    return WaitUntil([&] {
        const auto held = Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        return held && *held == text;
    });
}

QImage XDesk::Screen() const
{
    // The frame buffer file is an XWD picture: a header of big-endian words, a colour map, then the pixels.
    QFile file(m_dir.path() + QStringLiteral("/Xvfb_screen0"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 100)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    auto word = [&](int i) { return BigEndian(p + 4 * i); };
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7), bitsPerPixel = word(11),
                  bytesPerLine = word(12), colours = word(19);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (bitsPerPixel != 32 || byteOrder != 0 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        bytesPerLine < width * 4 || start + qint64(bytesPerLine) * height > bytes.size())
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y)
        std::memcpy(image.scanLine(int(y)), p + start + qint64(y) * bytesPerLine, width * 4);
    return image;
}
