/*
 * Arranges and builds the widgets that the route windows have in common, and turns key events and
 * bearing codes into answers they can use. The two layout functions take widgets the caller has
 * already made; installing the layout on the dialog makes it their parent, so it deletes them. The
 * functions share no state and need no order among themselves.
 */
#include "links/RouteWidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

void PlaceStationChoice(QDialog& dialog, QWidget* search, QTreeWidget* list, QPushButton* ok,
                        QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(search);
    layout->addWidget(new QLabel(QStringLiteral("一覧：")));
    layout->addWidget(list);
    layout->addLayout(buttons);
}

void PlaceRouteMain(QDialog& dialog, QWidget* nearGroup, QWidget* startGroup, QPushButton* extra,
                    QPushButton* start, QPushButton* cancel)
{
    auto* buttons = new QHBoxLayout;
    if (extra)
        buttons->addWidget(extra);
    // The stretch comes after extra, so extra stays left and the other two go right; without extra
    // it comes first and they still sit right.
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(nearGroup);
    layout->addWidget(startGroup);
    layout->addLayout(buttons);
}

QTreeWidget* MakeRouteList(const QStringList& headers, const QList<int>& widths)
{
    // Made without a parent: the caller owns the list until it is placed in a layout or given a
    // parent.
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setColumnCount(int(widths.size()));
    if (headers.isEmpty())
        list->setHeaderHidden(true);
    else
        list->setHeaderLabels(headers);
    int total = 0;
    for (int i = 0; i < widths.size(); ++i) {
        list->setColumnWidth(i, widths[i]);
        total += widths[i];
    }
    // Columns of 100 and 60 give 160, plus the frame on both sides and the width of a scroll bar,
    // so a vertical bar covers no column.
    list->setMinimumWidth(total + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    return list;
}

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString BearingWord(int bearing)
{
    static const QStringList words = {QStringLiteral("北"),   QStringLiteral("北東"), QStringLiteral("東"),
                                      QStringLiteral("南東"), QStringLiteral("南"),   QStringLiteral("南西"),
                                      QStringLiteral("西"),   QStringLiteral("北西")};
    // Codes start at 1 and the list at 0, so 2 reads words[1], "北東"; the range test also keeps
    // GetBearing's 0 from indexing before the list.
    return bearing >= 1 && bearing <= 8 ? words[bearing - 1] : QString();
}
