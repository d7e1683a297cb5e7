// A private X server (Xvfb on a display it picks itself) with a window manager, and the mouse, keyboard,
// clipboard and screen of that desk as a person uses them (xdotool, xclip, the server's frame buffer); its
// windows are looked at through a connection of its own.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

class XDesk
{
public:
    XDesk();
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    // Starts the server and the window manager with a screen of the given size (1280×1024 unless told);
    // empty on success, else what went wrong.
    QString Start(QSize screen = QSize(1280, 1024));
    QString Display() const { return m_display; }

    // Runs a tool of the desk (xdotool, xprop, ...) on this display and answers its standard output;
    // nullopt when it fails.
    std::optional<QString> Run(const QString& program, const QStringList& args, int timeoutMs = 20000) const;
    std::optional<QString> Xdo(const QStringList& args) const { return Run(QStringLiteral("xdotool"), args); }

    // Visible windows whose title matches the regular expression, as xdotool's search finds them.
    QStringList Windows(const QString& titlePattern) const;
    QString Title(const QString& window) const;
    // The client area of a window on the screen; null when it is gone.
    QRect Geometry(const QString& window) const;
    // Left, right, top and bottom of the window manager's frame around a window.
    QList<int> FrameExtents(const QString& window) const;
    bool IsViewable(const QString& window) const;
    // The client area with the window manager's frame around it; null when either is unknown.
    QRect FramedGeometry(const QString& window) const;
    // The managed windows from the bottom of the stack to its top.
    QStringList Stacking() const;

    // Input, through the server's test extension as if from the devices.
    bool Click(const QString& window, QPoint at, int button = 1) const;
    bool DoubleClick(const QString& window, QPoint at) const;
    bool ClickScreen(QPoint at) const;
    bool Keys(const QStringList& keys) const;
    bool Type(const QString& ascii) const;
    bool Activate(const QString& window) const;
    // The × of the window manager's frame.
    bool ClickFrameClose(const QString& window) const;

    // Puts text on the clipboard; it stays there until the next call or the end of the desk.
    bool SetClipboard(const QString& text);

    // The whole screen as the server holds it.
    QImage Screen() const;

private:
    QString StartOnce(int attempt, QSize screen);
    static void Stop(QProcess& process);
    // The connection for looking at windows, made on first use; null while there is no server.
    xcb_connection_t* Connection() const;
    void Disconnect();
    quint32 Root() const;

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_manager;
    std::unique_ptr<QProcess> m_clipboard;
    QString m_display;
    mutable xcb_connection_t* m_x = nullptr;
};

// Polls the condition every 50 ms until it holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
