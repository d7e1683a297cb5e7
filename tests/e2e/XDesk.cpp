/*
 * Drives a virtual X desktop for end-to-end tests: Xvfb and openbox run as child processes, window
 * state is read over one xcb connection, and input goes out through short-lived xdotool processes.
 * Start has to succeed first, because the display number it reads from the server feeds the
 * connection and the DISPLAY of the tools. Windows travel between the methods as decimal strings
 * of their X ids, a form that xdotool accepts too. Screenshots use neither path: they are decoded
 * from the frame buffer file the server keeps in the temporary folder. Failures come back as empty
 * values, false or a message.
 */
#include "e2e/XDesk.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>

#include <xcb/xcb.h>

namespace {

// xcb hands out replies allocated with malloc, so they have to go back through free, not delete.
struct FreeReply
{
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Parses base 10 only, so "0x1400003" becomes XCB_WINDOW_NONE. Requests on that id get an error
// instead of a reply, which the callers treat like a window that is gone.
xcb_window_t WindowId(const QString& window)
{
    bool ok = false;
    const uint id = window.toUInt(&ok);
    return ok ? id : XCB_WINDOW_NONE;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // The 0 (only_if_exists) makes the server create an unknown name, so asking before openbox has
    // used the atom still gives a valid one.
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's bytes and type; empty when the window or the property is missing.
std::pair<QByteArray, xcb_atom_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // The length counts 32-bit units: 1 << 16 of them are 262144 bytes, and a longer value is cut
    // there. A missing property still gets a reply, with type None and no bytes; a missing window
    // gets none.
    const Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
    if (!r)
        return {};
    return {QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                       xcb_get_property_value_length(r.get())),
            r->type};
}

// A property of 32-bit items (CARDINAL, WINDOW) as numbers.
QList<quint32> Numbers(const QByteArray& bytes)
{
    // Rounds down, so 10 bytes give 2 numbers and the last 2 bytes are dropped. No swapping is
    // needed, as the server sends 32-bit properties in the client's byte order.
    QList<quint32> numbers(bytes.size() / 4);
    std::memcpy(numbers.data(), bytes.constData(), size_t(numbers.size()) * 4);
    return numbers;
}

// The casts come before the shifts because a uchar would be promoted to a signed int, which 0x80
// << 24 overflows. Bytes 00 00 05 00 give 1280.
quint32 BigEndian(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // A look at the desk starts tools (xdotool, xwininfo) for every window: looking as often as the event loop
    // turns kept a core busy with process starts, so it looks every 50 ms and runs the event loop between.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Tested before the deadline, so a timeout of 0 still looks once and a condition that came
        // true during the last wait counts. The time spent inside the condition is not cut short,
        // so a slow one can overrun the timeout.
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        // With 20 ms left it waits 20, not 50.
        QTest::qWait(int(std::min<qint64>(50, deadline.remainingTime())));
    }
}

XDesk::XDesk() = default;

XDesk::~XDesk()
{
    Disconnect();
    // Clients go before the server they are connected to. The clipboard pointer is null if
    // SetClipboard was never called.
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
    // Any failure of StartOnce is retried, a missing program as well; the caller gets the message
    // of the last attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        failure = StartOnce(attempt, screen);
        if (failure.isEmpty())
            return failure;
        // Connection() reuses a connection once it is made, so one left open here would tie the
        // next attempt to the stopped server.
        Disconnect();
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
    // Waiting, also after kill, lets the QProcess reach NotRunning, which it needs before Start
    // can start it again. The worst case takes about 10 s.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString XDesk::StartOnce(int attempt, QSize screen)
{
    // -displayfd 1: the server picks a free display and tells its number on its standard output.
    // -ardelay: the server repeats a key held past its delay, xdotool's too; on a loaded machine the release of
    // one Escape can come late enough to close the window beneath as well.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // The -fbdir folder is where Screen() finds the picture, and depth 24 is stored with the 32
    // bits per pixel that it insists on.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-fbdir"), m_dir.path(), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-ardelay"), QStringLiteral("30000")});
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    QByteArray number;
    // The number can arrive in pieces, so the newline marks its end: "1" followed by "2\n" is
    // display :12, not :1. A server that dies ends the wait at once, hence the second look for the
    // newline afterwards.
    const bool told = WaitUntil([&] {
        number += m_server.readAllStandardOutput();
        return number.contains('\n') || m_server.state() == QProcess::NotRunning;
    });
    if (!told || !number.contains('\n'))
        return QStringLiteral("Xvfb told no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    m_display = u':' + QString::fromLatin1(number.trimmed());

    // The XDG folders point into the temporary folder, so openbox doesn't pick up the
    // configuration in the home folder of whoever runs the tests.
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
    // A started process does not manage windows yet. A window manager announces itself by setting
    // this property on the root, with type WINDOW; until then the type is None. The wait also ends
    // when openbox exits, so its state is checked once more to tell the two apart.
    const bool managed = WaitUntil(
                             [&] {
                                 xcb_connection_t* c = Connection();
                                 return (c && Property(c, Root(), Atom(c, "_NET_SUPPORTING_WM_CHECK"))
                                                      .second == XCB_ATOM_WINDOW) ||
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
    // Also false when the program could not be started, so a missing tool gives nullopt just like
    // a timeout.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

xcb_connection_t* XDesk::Connection() const
{
    if (!m_x && !m_display.isEmpty()) {
        m_x = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        // xcb_connect returns an object even on failure, and that object must be disconnected too.
        // Resetting the pointer makes the next call try again, which the polling in StartOnce
        // relies on.
        if (xcb_connection_has_error(m_x)) {
            xcb_disconnect(m_x);
            m_x = nullptr;
        }
    }
    return m_x;
}

void XDesk::Disconnect()
{
    if (m_x)
        xcb_disconnect(m_x);
    // Cleared so that a second call does nothing and Connection() can connect afresh.
    m_x = nullptr;
}

quint32 XDesk::Root() const
{
    xcb_connection_t* c = Connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : XCB_WINDOW_NONE;
}

QStringList XDesk::Windows(const QString& titlePattern) const
{
    // As xdotool's search does: the viewable windows with a title among a window's children in stacking order,
    // then those of each child in turn.
    QStringList matching;
    xcb_connection_t* c = Connection();
    if (!c)
        return matching;
    const QRegularExpression pattern(titlePattern);
    // Recursion is needed because the window manager puts client windows inside its frames, below
    // the root's direct children. A window that vanishes during the walk gives no tree and is
    // skipped.
    const std::function<void(xcb_window_t)> walk = [&](xcb_window_t parent) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // Siblings are all tested before any is descended into: with A and B on the root and A1
        // inside A, the order is A, B, A1. The pattern is not anchored, so "Set" finds "Settings";
        // untitled windows never match, not even ".*".
        for (int i = 0; i < count; ++i) {
            const QString window = QString::number(children[i]);
            if (!IsViewable(window))
                continue;
            const QString title = Title(window);
            if (!title.isEmpty() && pattern.match(title).hasMatch())
                matching << window;
        }
        for (int i = 0; i < count; ++i)
            walk(children[i]);
    };
    walk(Root());
    return matching;
}

QString XDesk::Title(const QString& window) const
{
    xcb_connection_t* c = Connection();
    if (!c)
        return {};
    // The type is kept with the bytes because it decides how they are decoded, whichever of the
    // two properties supplied them.
    auto [name, type] = Property(c, WindowId(window), Atom(c, "_NET_WM_NAME"));
    if (name.isEmpty())
        std::tie(name, type) = Property(c, WindowId(window), XCB_ATOM_WM_NAME);
    // Qt names its windows in UTF8_STRING; STRING is Latin-1.
    const QString title = type == XCB_ATOM_STRING ? QString::fromLatin1(name) : QString::fromUtf8(name);
    return title.trimmed();
}

QRect XDesk::Geometry(const QString& window) const
{
    // Where xwininfo puts it: the window's outer corner on the root, and its size.
    xcb_connection_t* c = Connection();
    if (!c)
        return {};
    const xcb_window_t id = WindowId(window);
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!g)
        return {};
    // A window's own position is relative to its parent, usually the frame, so the server
    // translates it to the root. Translation starts inside the border, hence the negative offset:
    // a border of 1 asks for (-1, -1).
    const int border = g->border_width;
    const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, Root(), int16_t(-border), int16_t(-border)), nullptr));
    if (!at)
        return {};
    return QRect(at->dst_x, at->dst_y, g->width, g->height);
}

QList<int> XDesk::FrameExtents(const QString& window) const
{
    xcb_connection_t* c = Connection();
    if (!c)
        return {};
    const auto [bytes, type] = Property(c, WindowId(window), Atom(c, "_NET_FRAME_EXTENTS"));
    QList<int> extents;
    if (type == XCB_ATOM_CARDINAL)
        for (const quint32 n : Numbers(bytes))
            extents << int(n);
    // Four numbers or none, so callers may index 0 to 3 once the list is not empty.
    return extents.size() == 4 ? extents : QList<int>{};
}

QRect XDesk::FramedGeometry(const QString& window) const
{
    const QRect client = Geometry(window);
    const QList<int> frame = FrameExtents(window);
    if (client.isNull() || frame.isEmpty())
        return {};
    // The extents run left, right, top, bottom but adjusted() takes left, top, right, bottom. A
    // client of 800x600 at (101, 120) with extents 1, 1, 20, 5 becomes 802x625 at (100, 100).
    return client.adjusted(-frame[0], -frame[2], frame[1], frame[3]);
}

QStringList XDesk::Stacking() const
{
    QStringList windows;
    xcb_connection_t* c = Connection();
    if (!c)
        return windows;
    const auto [bytes, type] = Property(c, Root(), Atom(c, "_NET_CLIENT_LIST_STACKING"));
    if (type == XCB_ATOM_WINDOW)
        for (const quint32 id : Numbers(bytes))
            windows << QString::number(id);
    return windows;
}

bool XDesk::IsViewable(const QString& window) const
{
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    const Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, WindowId(window)), nullptr));
    // Viewable means that the window and its ancestors are mapped; one wholly covered by others
    // still counts.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XDesk::Click(const QString& window, QPoint at, int button) const
{
    const QRect where = Geometry(window);
    if (where.isNull())
        return false;
    // The offset counts from the client's corner: (10, 5) in a window at (101, 120) clicks (111,
    // 125). The window is not raised first, so whatever lies on top at that point gets the click.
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
    // Both clicks come from one xdotool process; two calls of Click would each start their own and
    // might fall too far apart to count as a double click.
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
    // Keys go to the window that has the focus, so call Activate first. True means that xdotool
    // succeeded, not that the application has reacted.
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    return Xdo(args + keys).has_value();
}

bool XDesk::Type(const QString& ascii) const
{
    // At 40 ms a character, about 500 characters use up the 20 s Run allows, and the call then
    // fails with part of the text typed.
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), ascii}).has_value();
}

bool XDesk::Activate(const QString& window) const
{
    // With --sync xdotool returns once the window is active, so keys sent next reach it. If that
    // never happens, Run's timeout makes this false.
    return Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).has_value();
}

bool XDesk::ClickFrameClose(const QString& window) const
{
    const QRect client = Geometry(window);
    const QList<int> frame = FrameExtents(window);
    // A top extent under 8 pixels leaves no title bar worth aiming at, as for an undecorated
    // window.
    if (client.isNull() || frame.isEmpty() || frame[2] < 8)
        return false;
    // The close button is the last one of the title bar, at its right end.
    const QPoint at(client.right() + frame[1] - frame[2] / 2, client.top() - frame[2] / 2);
    // The button is taken as a square as high as the title bar, and its centre is the target. With
    // the client's right edge at 900, its top at 120 and extents 1, 1, 20, 5 that is (891, 110).
    return ClickScreen(at);
}

bool XDesk::SetClipboard(const QString& text)
{
    // The old holder goes first; if the same text is set twice, it could otherwise answer the
    // check below before the new one owns the clipboard.
    if (m_clipboard) {
        m_clipboard->kill();
        m_clipboard->waitForFinished(5000);
    }
    m_clipboard = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_clipboard->setProcessEnvironment(env);
    // An X selection lives in the process that owns it. With -quiet xclip stays in the foreground,
    // so m_clipboard keeps hold of that process and can end it later.
    m_clipboard->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (!m_clipboard->waitForStarted(10000))
        return false;
    m_clipboard->write(text.toUtf8());
    // xclip reads up to the end of its input before it offers the text, so without this it would
    // wait on.
    m_clipboard->closeWriteChannel();
    // Reading the text back shows that xclip has taken the selection, which its start alone does
    // not.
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
    // The last word read, number 19, ends at byte 80, so this check covers them all.
    if (bytes.size() < 100)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    auto word = [&](int i) { return BigEndian(p + 4 * i); };
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7), bitsPerPixel = word(11),
                  bytesPerLine = word(12), colours = word(19);
    // Each colour map entry takes 12 bytes: a header of 160 bytes and 256 colours put the first
    // pixel at 3232.
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    // The size limits come before the products that use them: at most 8192 * 4 = 32768 bytes a
    // row, which cannot overflow. Byte order 0 is least significant byte first, which matches
    // Format_RGB32 on a little-endian machine and lets the rows be copied unchanged.
    if (bitsPerPixel != 32 || byteOrder != 0 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        bytesPerLine < width * 4 || start + qint64(bytesPerLine) * height > bytes.size())
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    // Copied row by row because the file's rows may be padded beyond width * 4 bytes.
    for (quint32 y = 0; y < height; ++y)
        std::memcpy(image.scanLine(int(y)), p + start + qint64(y) * bytesPerLine, width * 4);
    return image;
}
