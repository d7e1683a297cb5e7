// Printed barcode bars read back from a PDF: a page region as a grey picture, the bars in it, their kinds,
// and the characters they encode.
#pragma once

#include "support/PrintMeasure.h"
#include "support/ToolRun.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// One printed bar, in mm on the page.
struct PrintedBar
{
    double left, right, top, bottom;
};

// A page region (mm) as a grey picture at dpi, and the position of its top-left pixel in mm.
inline QImage RegionPicture(const QString& pdf, const QRectF& region, const QString& png, QPointF* origin,
                            int dpi = 2400)
{
    const auto px = [dpi](double v) { return int(v / 25.4 * dpi); };
    const ToolRun run =
        RunTool("pdftoppm",
                {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-x",
                 QString::number(px(region.left())), "-y", QString::number(px(region.top())), "-W",
                 QString::number(px(region.width())), "-H", QString::number(px(region.height())), pdf, png});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    *origin = QPointF(px(region.left()), px(region.top())) * 25.4 / dpi;
    return QImage(png + ".png").convertToFormat(QImage::Format_Grayscale8);
}

inline bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The bars of a picture at dpi read along x, on the pixel row that crosses the most separate dark runs.
inline std::vector<PrintedBar> BarsIn(const QImage& image, QPointF origin, int dpi = 2400)
{
    const double mm = 25.4 / dpi;
    int middle = 0, most = -1;
    for (int y = 0; y < image.height(); ++y) {
        int runs = 0;
        for (int x = 0; x < image.width(); ++x)
            runs += Dark(image, x, y) && (x == 0 || !Dark(image, x - 1, y));
        if (runs > most)
            most = runs, middle = y;
    }
    std::vector<PrintedBar> bars;
    for (int x = 0; x < image.width(); ++x) {
        if (!Dark(image, x, middle))
            continue;
        int right = x;
        while (right + 1 < image.width() && Dark(image, right + 1, middle))
            ++right;
        const int centre = (x + right) / 2;
        int top = middle, bottom = middle;
        while (top > 0 && Dark(image, centre, top - 1))
            --top;
        while (bottom + 1 < image.height() && Dark(image, centre, bottom + 1))
            ++bottom;
        bars.push_back({origin.x() + x * mm, origin.x() + (right + 1) * mm, origin.y() + top * mm,
                        origin.y() + (bottom + 1) * mm});
        x = right;
    }
    return bars;
}

// The bars as F (long), A (upper half), D (lower half) and T (timing): a bar reaches the top or the bottom
// when it ends within half a pitch (a sixth of the long bar) of the longest bars' end.
inline QString BarKinds(const std::vector<PrintedBar>& bars)
{
    double top = 1e9, bottom = -1e9;
    for (const PrintedBar& bar : bars) {
        top = std::min(top, bar.top);
        bottom = std::max(bottom, bar.bottom);
    }
    const double slack = (bottom - top) / 6;
    QString kinds;
    for (const PrintedBar& bar : bars) {
        const bool upper = bar.top < top + slack;
        const bool lower = bar.bottom > bottom - slack;
        kinds += upper && lower ? u'F' : upper ? u'A' : lower ? u'D' : u'T';
    }
    return kinds;
}
