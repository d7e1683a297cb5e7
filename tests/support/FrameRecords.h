// Frames in tests: the file version loads read as, a frame saved to bytes, a rectangle's sides, the text a
// frame drew, by rows or by lines of either writing.
#pragma once

#include "layoutobjects/DrawRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/MetaRect.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

// Loads within the scope read records as written by the given file version.
struct VersionScope
{
    explicit VersionScope(int version) { LoadedFileVersion = version; }
    ~VersionScope() { LoadedFileVersion = CurrentFileVersion; }
};

inline QByteArray saved(const TDrawRect& frame)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    frame.SaveToStream(writer);
    return bytes;
}

inline std::tuple<int, int, int, int> Sides(const TRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// The text items a frame drew, in drawing order.
inline std::vector<const TDisplayItem*> texts(const TMetaRect& frame)
{
    std::vector<const TDisplayItem*> out;
    for (const TDisplayItem& item : frame.Metafile().Items()) {
        if (item.kind == TDisplayItem::Text)
            out.push_back(&item);
    }
    return out;
}

// The drawn text by rows, top to bottom, each row left to right.
inline QStringList rows(const TMetaRect& frame)
{
    std::map<int, std::map<double, QString>> byY;
    for (const TDisplayItem* item : texts(frame))
        byY[qRound(item->DevicePosition().y())][item->DevicePosition().x()] += item->text;
    QStringList out;
    for (const auto& [y, line] : byY) {
        QString text;
        for (const auto& [x, t] : line)
            text += t;
        out << text;
    }
    return out;
}

// The drawn characters by line, in reading order, blanks left out: rows top to bottom in horizontal writing,
// columns right to left in vertical writing. A character belongs to the line of its glyph's middle across the
// line, no line nearer than 0.7 em to the next; digits set across a column (side by side at one place along)
// stand at their run's middle, as a wide run may reach nearer than that to a line beside it elsewhere along.
inline QStringList readingLines(const TMetaRect& frame)
{
    struct Glyph
    {
        double across;
        int along;
        double x; // digits set across a column stand side by side
        double em;
        QString text;
    };
    const bool horizontal = frame.Horizontal();
    std::vector<Glyph> glyphs;
    for (const TDisplayItem* item : texts(frame)) {
        if (item->text.trimmed().isEmpty())
            continue;
        const QFontMetricsF metrics(item->font);
        const QPointF middle =
            item->transform.map(item->position + QPointF(metrics.horizontalAdvance(item->text) / 2,
                                                         -(metrics.ascent() - metrics.descent()) / 2));
        const double em = metrics.height() * std::sqrt(std::abs(item->transform.determinant()));
        glyphs.push_back({horizontal ? middle.y() : -middle.x(), qRound(horizontal ? middle.x() : middle.y()),
                          middle.x(), em, item->text});
    }
    const auto digits = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.along != b.along ? a.along < b.along : a.x < b.x; });
    std::vector<Glyph> runs;
    double last = 0; // the middle of the run's last digit
    for (const Glyph& g : glyphs) {
        if (!horizontal && !runs.empty() && runs.back().along == g.along && digits(runs.back().text) &&
            digits(g.text) && g.x - last < 0.8 * g.em) {
            Glyph& run = runs.back();
            const double n = double(run.text.size());
            run.across = (run.across * n + g.across) / (n + 1);
            run.text += g.text;
        } else {
            runs.push_back(g);
        }
        last = g.x;
    }
    glyphs = std::move(runs);
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.across < b.across; });
    std::vector<std::vector<Glyph>> grouped;
    for (const Glyph& g : glyphs) {
        if (grouped.empty() || g.across - grouped.back().back().across > 0.7 * g.em)
            grouped.emplace_back();
        grouped.back().push_back(g);
    }
    QStringList out;
    for (std::vector<Glyph>& line : grouped) {
        std::sort(line.begin(), line.end(), [](const Glyph& a, const Glyph& b) {
            return a.along != b.along ? a.along < b.along : a.x < b.x;
        });
        QString text;
        for (const Glyph& g : line)
            text += g.text;
        out << text;
    }
    return out;
}

// Whether text (blanks and the width of its forms aside) stands on lines of its own: it begins one of the
// lines and ends that line or a later one.
inline bool StandsOnLinesOfItsOwn(const QStringList& lines, const QString& text)
{
    const auto plain = [](const QString& t) {
        return t.normalized(QString::NormalizationForm_KC).remove(u' ');
    };
    const QString want = plain(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString run;
        for (qsizetype j = i; j < lines.size() && run.size() < want.size(); ++j)
            run += plain(lines[j]);
        if (run == want)
            return true;
    }
    return false;
}
