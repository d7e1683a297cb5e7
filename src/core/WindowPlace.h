// The place of a window kept in the settings file: one geometry saved and restored the same way for every
// window that remembers where it was (the client area in screen pixels), kept on a screen.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;
class TMemIniFile;

// The window's client area while it is neither maximised nor minimised (what PlaceWindow takes back).
QRect WindowBounds(const QWidget* window);
// Puts the window's client area at bounds; a place that lies off every screen is centred on the primary
// screen's available area instead.
void PlaceWindow(QWidget* window, const QRect& bounds);
// Bounds as PlaceWindow puts them, given the available areas of the screens (the primary one first): kept
// when the top edge lies on one of them with enough of its width to take the window by its title bar, else
// centred on the first area (at its top left when larger).
QRect BroughtOnScreen(const QRect& bounds, const QList<QRect>& areas);

// Places the window at the section's Left and Top (96-dpi units), or centres it on the screen when either is
// missing.
void PlaceFromSettings(QWidget* window, const TMemIniFile& ini, const QString& section);
// Writes the window's Left and Top into the section of the main settings file.
void SaveWindowPosition(const QWidget* window, const QString& section);
