// Where a care-of (様方, 気付 and the words before them) stands among the lines of its address, measured on
// placed pieces of text: a frame's glyphs or a PDF's words. The care-of begins a line of its own, on as few
// lines as hold it, and that line follows the line before it as the address's lines follow one another: the
// next line or column at their pitch, along beside the line before it (the layouts step a following line
// towards the far side) unless it begins where the lines begin or ends at the far side.
#pragma once

#include "core/Canvas.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/MetaRect.h"
#include "layoutobjects/PosRect.h"
#include "support/PrintMeasure.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace CareOfPlace {

// A placed piece of text in mm; frame tells the frames of one address apart (the lines of a frame wrap
// together).
struct Piece
{
    QRectF box;
    double em = 0;
    QString text;
    int frame = 0;
    double farSide = -1; // where the piece's frame ends along, in mm; -1 where unknown (a PDF's words)
};

struct Line
{
    double across = 0; // the centre across, growing in reading order
    double from = 0;   // where the line begins along
    double to = 0;     // where it ends
    double em = 0;     // its largest em
    QString text;      // folded as Fold does
    int frame = 0;
};

// Compatibility forms folded, blanks left out, every dash one: a frame's text and a PDF's words compare
// alike.
inline QString Fold(const QString& text)
{
    QString out;
    for (const uint c : text.normalized(QString::NormalizationForm_KC).toUcs4())
        for (const auto& [folded, n] :
             PrintedCharacterCounts(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1)))
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&folded), 1);
    return out;
}

inline std::string Mm(double mm)
{
    return QString::number(mm, 'f', 2).toStdString() + " mm";
}

// The lines of the pieces, frame by frame, each the pieces less than 0.6 em apart across (the digits of a
// number set across a column stand half an em to either side of it; lines stand more than an em apart), in
// reading order (columns right to left in vertical writing).
inline std::vector<Line> Lines(std::vector<Piece> pieces, bool vertical)
{
    const auto across = [&](const QRectF& r) { return vertical ? -r.center().x() : r.center().y(); };
    const auto along = [&](const QRectF& r) { return vertical ? r.center().y() : r.center().x(); };
    std::stable_sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) {
        return a.frame != b.frame ? a.frame < b.frame : across(a.box) < across(b.box);
    });
    std::vector<Line> lines;
    std::vector<std::vector<const Piece*>> members;
    for (const Piece& p : pieces) {
        if (Fold(p.text).isEmpty())
            continue;
        if (lines.empty() || lines.back().frame != p.frame ||
            across(p.box) - across(members.back().back()->box) > 0.6 * qMax(p.em, lines.back().em)) {
            lines.push_back({});
            lines.back().frame = p.frame;
            members.emplace_back();
        }
        members.back().push_back(&p);
        lines.back().em = qMax(lines.back().em, p.em);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<const Piece*>& in = members[i];
        std::stable_sort(in.begin(), in.end(),
                         [&](const Piece* a, const Piece* b) { return along(a->box) < along(b->box); });
        Line& line = lines[i];
        line.from = 1e9;
        line.to = -1e9;
        double sum = 0;
        for (const Piece* p : in) {
            line.text += Fold(p->text);
            line.from = qMin(line.from, vertical ? p->box.top() : p->box.left());
            line.to = qMax(line.to, vertical ? p->box.bottom() : p->box.right());
            sum += across(p->box);
        }
        line.across = sum / double(in.size());
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.across < b.across; });
    return lines;
}

// What is wrong with where the care-of stands, empty where it stands as its address's lines do.
inline std::string Check(const std::vector<Piece>& pieces, bool vertical, const QString& careOf)
{
    const QString want = Fold(careOf);
    const std::vector<Line> lines = Lines(pieces, vertical);
    size_t first = lines.size(), last = 0;
    for (size_t i = 0; i < lines.size() && first == lines.size(); ++i) {
        QString joined;
        size_t j = i;
        for (; j < lines.size() && joined.size() < want.size(); ++j)
            joined += lines[j].text;
        if (joined == want) {
            first = i;
            last = j - 1;
        }
    }
    if (first == lines.size()) {
        QStringList seen;
        for (const Line& line : lines)
            if (line.text.contains(QStringLiteral("様方")) || line.text.contains(QStringLiteral("気付")))
                seen << line.text;
        return seen.isEmpty() ? "the care-of line does not print"
                              : "the care-of words " + want.toStdString() +
                                    " do not begin a line of their own: " + seen.join(u'|').toStdString();
    }
    const Line& head = lines[first];
    double em = 0, length = 0;
    for (size_t i = first; i <= last; ++i) {
        em = qMax(em, lines[i].em);
        length += lines[i].to - lines[i].from;
    }
    // The address's own lines before the care-of: their pitch, where they begin and end. A line of the
    // care-of's frame may run from where the frame's first line begins to where its last ends.
    std::vector<double> steps;
    double offStart = 1e9, farEnd = -1e9, near = 1e9, far = -1e9;
    for (size_t i = 0; i < first; ++i) {
        if (i > 0)
            steps.push_back(lines[i].across - lines[i - 1].across);
        offStart = qMin(offStart, std::abs(head.from - lines[i].from));
        farEnd = qMax(farEnd, lines[i].to);
    }
    // A line stepped to the far side ends where its frame ends, where the frame is known.
    double frameFar = -1;
    for (const Piece& piece : pieces)
        if (piece.frame == head.frame)
            frameFar = qMax(frameFar, piece.farSide);
    for (const Line& line : lines)
        if (line.frame == head.frame) {
            near = qMin(near, line.from);
            far = qMax(far, line.to);
        }
    const double room = far - near;
    if (last > first && length <= room + em / 4)
        return "the care-of words " + want.toStdString() + " stand on " + std::to_string(last - first + 1) +
               " lines where one holds them (" + Mm(length) + " of " + Mm(room) + ")";
    if (first == 0)
        return {};
    const Line& before = lines[first - 1];
    const double step = head.across - before.across;
    const auto [least, most] = steps.empty() ? std::pair(em, em)
                                             : std::pair(*std::min_element(steps.begin(), steps.end()),
                                                         *std::max_element(steps.begin(), steps.end()));
    // Lines of a frame stand closer than the frames of a line each: too near is where the care-of meets the
    // line before, too far where it stands further than any of the address's lines.
    const bool offPitch = step < 0.9 * em || (!steps.empty() && step > 1.33 * most);
    const double offEnd = frameFar >= 0
                              ? qMin(std::abs(farEnd - lines[last].to), std::abs(frameFar - lines[last].to))
                              : std::abs(farEnd - lines[last].to);
    const double past = head.from - before.to;
    const bool offAlong = past > em && offStart > em && offEnd > 1.5 * em;
    if (!offPitch && !offAlong)
        return {};
    std::string told = "the care-of words " + want.toStdString() +
                       " stand apart from the line before: " + Mm(step) + " across";
    if (!steps.empty())
        told += " (the address's lines " + Mm(least) + (most > least + 0.005 ? " to " + Mm(most) : "") +
                " apart)";
    if (past > 0)
        told += ", beginning " + Mm(past) + " past the end of the line before (" + Mm(offStart) +
                " from where the address's lines begin, ending " + Mm(offEnd) + " from the far side)";
    return told;
}

// The pieces of a merged face's address frames, a run at a time (the digits of a number set across a column
// stand side by side); vertical: the address stands in columns.
inline std::vector<Piece> AddressPieces(TLayoutDocument& document, bool& vertical)
{
    std::vector<TAddressRect*> frames;
    if (document.DetailedSet)
        frames.assign(document.Detailed().Address.begin(), document.Detailed().Address.end());
    else
        frames.push_back(document.Simple().Address);
    std::vector<Piece> pieces;
    vertical = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        TAddressRect* frame = frames[i];
        if (!frame || !frame->Visible())
            continue;
        vertical = !frame->Horizontal();
        for (const PrintMeasure::GlyphRun& run : PrintMeasure::FrameRuns(*frame)) {
            if (run.glyphs.empty())
                continue;
            const TRect at = frame->GetDesignRect();
            Piece piece{run.glyphs.front().box, 0, run.text, int(i),
                        (vertical ? at.bottom : at.right) * 25.4 / 96};
            for (const PrintMeasure::Glyph& g : run.glyphs) {
                piece.box = piece.box.united(g.box);
                piece.em = qMax(piece.em, g.em);
            }
            pieces.push_back(piece);
        }
    }
    return pieces;
}

// The pieces of one face's address among a PDF's words: on its page, words its address holds (folded, the
// address's texts joined) standing within area (points), where its own words stand; a single glyph of the
// postal code is nobody's.
// Where a face alone on its page may show its care-of, from the area its address's words take (in points): a
// line stepped to the far side of its frame stands anywhere along the lines, so the area reaches the page's
// edges along them and keeps its extent across.
inline QRectF AlongLines(const QRectF& area, const QSizeF& page, bool vertical)
{
    return vertical ? QRectF(area.left(), 0, area.width(), page.height())
                    : QRectF(0, area.top(), page.width(), area.height());
}

inline std::vector<Piece> AddressWords(const std::vector<PdfWord>& words, int page, const QRectF& area,
                                       const QString& address, const QString& postal)
{
    std::vector<Piece> pieces;
    for (const PdfWord& word : words) {
        const QString text = Fold(word.text);
        if (word.page != page || text.isEmpty() || !address.contains(text) ||
            !area.contains(word.box.center()) || (postal.contains(text) && text.toUcs4().size() == 1))
            continue;
        pieces.push_back({QRectF(word.box.topLeft() * 25.4 / 72, word.box.size() * 25.4 / 72), WordEmMm(word),
                          word.text, 0});
    }
    return pieces;
}

// Where the address's lines part inside a word of its fields (raw, with their blanks): the first such joint
// as "…スクエ|ア…", empty where every line ends at a blank, between words or where its field ends. Lines of
// different frames, and pieces that do not read as the address in order, tell nothing.
inline std::string CutWord(const std::vector<Piece>& pieces, bool vertical, const QStringList& fields)
{
    QString text;
    std::vector<bool> edge = {true};
    for (const QString& field : fields) {
        const QStringList chars = SplitCharacters(field);
        const std::vector<bool> own = AddressWordEdges(field);
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const QString folded = Fold(chars[i]);
            if (own[size_t(i)] || folded.isEmpty())
                edge.back() = true;
            text += folded;
            edge.resize(size_t(text.size()) + 1, false);
        }
        edge.back() = true;
    }
    // The lines' characters found in the text in order; a glyph the pieces leave out (a digit the postal
    // code holds too) is passed over, and a joint with one left out next to it tells nothing.
    const std::vector<Line> lines = Lines(pieces, vertical);
    qsizetype at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const qsizetype previous = at;
        qsizetype start = -1;
        for (const QChar c : lines[i].text) {
            const qsizetype found = text.indexOf(c, at);
            if (found < 0 || found > at + 2)
                return {};
            if (start < 0)
                start = found;
            at = found + 1;
        }
        if (i > 0 && start >= 0 && lines[i].frame == lines[i - 1].frame && start == previous &&
            !edge[size_t(start)])
            return "an address line ends inside a word: " +
                   text.mid(qMax(0, int(start) - 6), qMin(int(start), 6)).toStdString() + "|" +
                   text.mid(start, 6).toStdString();
    }
    return {};
}

} // namespace CareOfPlace
