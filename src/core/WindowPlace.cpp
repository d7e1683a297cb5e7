// The place of a window kept in the settings file, restored as it was saved and kept on a screen.
#include "core/WindowPlace.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "platform/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// How much of the top edge must lie on an area for the title bar above it to be taken with the mouse.
constexpr int GripWidth = 100;
constexpr int GripHeight = 30;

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

} // namespace

QRect WindowBounds(const QWidget* window)
{
    // Both the client's place and the frame's are known to Qt, but the frame only once the window manager
    // has told it; the client's is exact from the first configure on, so that is the one kept.
    return window->isMaximized() || window->isMinimized() || window->isFullScreen() ? window->normalGeometry()
                                                                                    : window->geometry();
}

QRect BroughtOnScreen(const QRect& bounds, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return bounds;
    for (const QRect& area : areas) {
        const int overlap = std::min(bounds.right(), area.right()) - std::max(bounds.left(), area.left()) + 1;
        if (bounds.top() >= area.top() && bounds.top() <= area.bottom() - GripHeight &&
            overlap >= std::min(GripWidth, bounds.width()))
            return bounds;
    }
    const QRect& primary = areas.first();
    QRect placed = bounds;
    placed.moveTopLeft(QPoint(primary.left() + std::max(0, (primary.width() - bounds.width()) / 2),
                              primary.top() + std::max(0, (primary.height() - bounds.height()) / 2)));
    return placed;
}

void PlaceWindow(QWidget* window, const QRect& bounds)
{
    // setGeometry places the client area whether or not the native window exists yet; move() would place
    // the frame before it exists and the client after, and the window would creep by its title bar.
    window->setGeometry(BroughtOnScreen(bounds, ScreenAreas()));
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
    else
        CenterForm(window, nullptr);
}

void SaveWindowPosition(const QWidget* window, const QString& section)
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QRect bounds = WindowBounds(window);
    ini.WriteInteger(section, QStringLiteral("Left"), ScaleByDpi(bounds.x(), 0));
    ini.WriteInteger(section, QStringLiteral("Top"), ScaleByDpi(bounds.y(), 0));
    ini.UpdateFile();
}
