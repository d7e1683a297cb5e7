// The place of a window kept in the settings file, restored as it was saved and kept on a screen.
#include "core/WindowPlace.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The frame taken for a window that has none yet and no other window to learn it from: a title bar and thin
// borders, rather more than most window managers draw; none where no window manager draws frames.
QMargins GuessedFrame()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))
               ? QMargins(6, 32, 6, 6)
               : QMargins();
}

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

QMargins FrameOf(const QWidget* window)
{
    if (!window || !window->isVisible())
        return {};
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool FixedSize(const QWidget* window)
{
    return window->minimumSize() == window->maximumSize();
}

// The window manager's frame around the window: its own once shown and framed, else that of its owner or of
// another framed window of the program, one that can be resized as this one can first (window managers
// give a resizable window a thicker lower edge to grip).
QMargins FrameMargins(const QWidget* window)
{
    QList<const QWidget*> candidates{window};
    if (window->parentWidget())
        candidates << window->parentWidget()->window();
    for (const QWidget* w : QApplication::topLevelWidgets())
        candidates << w;
    for (const bool alike : {true, false})
        for (const QWidget* w : candidates) {
            const QMargins m = FrameOf(w);
            if (!m.isNull() && (!alike || FixedSize(w) == FixedSize(window)))
                return m;
        }
    return GuessedFrame();
}

// Moves [start, start + length) the least into [low, high), shrunk to fit but not below minimum; a span that
// cannot fit starts at low.
void FitSpan(int& start, int& length, int low, int high, int minimum)
{
    length = std::max(std::min(length, high - low), std::min(minimum, length));
    start = std::max(std::min(start, high - length), low);
}

} // namespace

QRect WindowBounds(const QWidget* window)
{
    // Both the client's place and the frame's are known to Qt, but the frame only once the window manager
    // has told it; the client's is exact from the first configure on, so that is the one kept.
    return window->isMaximized() || window->isMinimized() || window->isFullScreen() ? window->normalGeometry()
                                                                                    : window->geometry();
}

QRect FittedOnScreen(const QRect& bounds, const QList<QRect>& areas, const QMargins& frame,
                     const QSize& minimum)
{
    if (areas.isEmpty())
        return bounds;
    QRect framed = bounds.marginsAdded(frame);
    const QRect* area = &areas.first();
    qint64 most = 0;
    for (const QRect& a : areas) {
        const QRect common = a.intersected(framed);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (overlap > most) {
            most = overlap;
            area = &a;
        }
    }
    if (most == 0)
        framed.moveCenter(area->center());
    int left = framed.left(), top = framed.top(), width = framed.width(), height = framed.height();
    FitSpan(left, width, area->left(), area->left() + area->width(),
            minimum.width() + frame.left() + frame.right());
    FitSpan(top, height, area->top(), area->top() + area->height(),
            minimum.height() + frame.top() + frame.bottom());
    return QRect(left, top, width, height).marginsRemoved(frame);
}

void PlaceWindow(QWidget* window, const QRect& bounds)
{
    // setGeometry places the client area whether or not the native window exists yet; move() would place
    // the frame before it exists and the client after, and the window would creep by its title bar.
    window->setGeometry(FittedOnScreen(bounds, ScreenAreas(), FrameMargins(window), window->minimumSize()));
}

QSize ClientRoom(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(FrameMargins(window)).size();
}

void FitSizeOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect fitted = FittedOnScreen(QRect(area.topLeft(), window->size()), {area}, FrameMargins(window),
                                        window->minimumSize());
    if (fitted.size() != window->size())
        window->resize(fitted.size());
}

void PlaceFromSettings(QWidget* window, const TMemIniFile& ini, const QString& section)
{
    const QString left = QStringLiteral("Left"), top = QStringLiteral("Top");
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    if (ini.ValueExists(section, left) && ini.ValueExists(section, top))
        PlaceWindow(window, QRect(QPoint(ScaleByDpi(ini.ReadInteger(section, left, 0), 1),
                                         ScaleByDpi(ini.ReadInteger(section, top, 0), 1)),
                                  window->size()));
    else {
        FitSizeOnScreen(window);
        CenterForm(window, nullptr);
    }
}

void SaveWindowPosition(const QWidget* window, const QString& section)
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QRect bounds = WindowBounds(window);
    ini.WriteInteger(section, QStringLiteral("Left"), ScaleByDpi(bounds.x(), 0));
    ini.WriteInteger(section, QStringLiteral("Top"), ScaleByDpi(bounds.y(), 0));
    ini.UpdateFile();
}
