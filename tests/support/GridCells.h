// Whether a grid cell shows its text whole: the item view pads the text on both sides and ends what does not
// fit in "…".
#pragma once

#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>

inline bool CellShowsWhole(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    if (!item)
        return true;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return grid->fontMetrics().horizontalAdvance(item->text()) + 2 * margin <= grid->columnWidth(column);
}
