// The place of a window kept in the settings file: one geometry saved and restored the same way for every
// window that remembers where it was (the client area in screen pixels), kept on a screen.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QWidget;
class TMemIniFile;

// The window's client area while it is neither maximised nor minimised (what PlaceWindow takes back).
QRect WindowBounds(const QWidget* window);
// Puts the window's client area at bounds, fitted onto the available area of the screen it opens on.
void PlaceWindow(QWidget* window, const QRect& bounds);
// Bounds as PlaceWindow puts them, given the available areas of the screens (the primary one first), the
// frame the window manager puts around the client area and the window's minimum size. The area is the one
// the framed window overlaps most; off every area it is centred on the first. There it is moved the least,
// and shrunk where it is larger (not below the minimum), so that frame and all lie wholly on the area; a
// window that cannot shrink enough keeps its top left corner on it.
QRect FittedOnScreen(const QRect& bounds, const QList<QRect>& areas, const QMargins& frame = {},
                     const QSize& minimum = {});
// The room for the window's client area on the screen it opens on: the available area less the window
// manager's frame. Windows whose natural arrangement is wider or taller than this take a compact one.
QSize ClientRoom(const QWidget* window);
// Shrinks a window whose saved size is larger than the available area of its screen (dialogs that keep only
// their size and are placed when shown).
void FitSizeOnScreen(QWidget* window);

// The flags of a window that has an owner: a window of its own (title, system menu, minimise, maximise and
// close), kept above its owner by the window manager.
inline constexpr Qt::WindowFlags OwnedWindowFlags = Qt::Dialog | Qt::WindowTitleHint |
                                                    Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                                    Qt::WindowCloseButtonHint;

// Places the window at the section's Left and Top (96-dpi units), or centres it on the screen when either is
// missing; fitted onto the screen either way.
void PlaceFromSettings(QWidget* window, const TMemIniFile& ini, const QString& section);
// Writes the window's Left and Top into the section of the main settings file.
void SaveWindowPosition(const QWidget* window, const QString& section);
