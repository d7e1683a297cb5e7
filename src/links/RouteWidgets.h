// What the two route front ends share on screen: their lists, the Enter key and the bearing words.
#pragma once

#include <QList>
#include <QStringList>

class QDialog;
class QEvent;
class QPushButton;
class QTreeWidget;
class QWidget;

// A flat list with fixed column widths, wide enough for every column and a scroll bar; no headers hides the
// header.
QTreeWidget* MakeRouteList(const QStringList& headers, const QList<int>& widths);
// The station choice dialog's layout: the search group, "一覧：" over the list, OK and Cancel at the right
// below.
void PlaceStationChoice(QDialog& dialog, QWidget* search, QTreeWidget* list, QPushButton* ok,
                        QPushButton* cancel);
// The main window's layout: the nearby stations over the start station, below them extra (when given) at the
// left, start and cancel at the right.
void PlaceRouteMain(QDialog& dialog, QWidget* nearGroup, QWidget* startGroup, QPushButton* extra,
                    QPushButton* start, QPushButton* cancel);
// A key press of Return or Enter.
bool IsEnterKey(const QEvent* event);
// The word of a bearing code (1 "北" to 8 "北西"), empty for any other.
QString BearingWord(int bearing);
