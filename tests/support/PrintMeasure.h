// What a printed page shows, measured without a test framework (the print tests and the book checker share
// it): the words of a PDF through pdftotext with their boxes and ems, a customer barcode read from its bars,
// the glyphs of a merged frame on the paper, the bars' quiet zone and a print client that shows each record.
#pragma once

#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/MetaRect.h"
#include "platform/DisplayList.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QProcess>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct PdfWord
{
    QString text;
    QRectF box; // points
    int page = 0;
};

struct PdfWords
{
    std::vector<PdfWord> words;
    std::vector<QSizeF> pages;
};

// The words and page sizes of pdftotext's box listing of a PDF; the reason in error where it cannot be read.
inline PdfWords ParsePdfWords(const QByteArray& listing, QString* error)
{
    PdfWords out;
    QXmlStreamReader xml(listing);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto number = [&](const char* name) { return xml.attributes().value(name).toDouble(); };
        if (xml.name() == u"page") {
            out.pages.push_back({number("width"), number("height")});
        } else if (xml.name() == u"word") {
            const QRectF box(QPointF(number("xMin"), number("yMin")),
                             QPointF(number("xMax"), number("yMax")));
            out.words.push_back({xml.readElementText(), box, int(out.pages.size()) - 1});
        }
    }
    if (xml.hasError() && error)
        *error = xml.errorString();
    return out;
}

inline PdfWords ReadPdfWordsOf(const QString& pdf, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext failed on %1: %2")
                         .arg(pdf, QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return ParsePdfWords(p.readAllStandardOutput(), error);
}

// The em of a word in mm: across the line of a run of characters, the larger side of a single glyph (a
// half-width digit is half an em wide, turned or not).
// The piece of a sheet, in the order the print fills them, that a point of a page (in points) stands on, the
// grid taken at 96 dpi; none off the sheet's pieces or on a sheet of one.
inline std::optional<size_t> PieceOf(QPointF at, const TLabelGrid& grid)
{
    if (grid.Faces() < 2 || grid.PieceWidth <= 0 || grid.PieceHeight <= 0)
        return std::nullopt;
    constexpr double DotsPerPoint = 96.0 / 72;
    const double x = at.x() * DotsPerPoint - grid.LeftMargin, y = at.y() * DotsPerPoint - grid.TopMargin;
    const int k = int(std::floor(x / (grid.PieceWidth + grid.HorzGap)));
    const int l = int(std::floor(y / (grid.PieceHeight + grid.VertGap)));
    if (k < 0 || k >= grid.Columns || l < 0 || l >= grid.Rows)
        return std::nullopt;
    return size_t(l * grid.Columns + k);
}

inline double WordEmMm(const PdfWord& word)
{
    const double side = word.text.toUcs4().size() == 1 ? qMax(word.box.width(), word.box.height())
                                                       : qMin(word.box.width(), word.box.height());
    return side * 25.4 / 72;
}

// The glyphs of a line of single glyphs, a word each (square boxes), standing one after another at one size
// down a column of vertical writing (columns) or along a row, joined in their order: each word's run, empty
// where it stands alone. A blank within a text (FAX and its number) stays within the run; a gap of more than
// two ems ends it. A number set across a column (a word as tall as the column's em, wider than tall and no
// wider than two ems) stands in its column's run after a glyph or before one. places, where given: each
// word's place in its run, in the run's UTF-16 units (a glyph outside the basic plane takes two).
inline std::vector<QString> GlyphRuns(const std::vector<PdfWord>& words, bool columns,
                                      std::vector<qsizetype>* places = nullptr)
{
    std::vector<QString> runs(words.size());
    const auto square = [](const QRectF& box) {
        return box.height() > 0 && qAbs(box.width() - box.height()) < 0.25 * qMax(box.width(), box.height());
    };
    const auto across = [&](const QRectF& box) {
        return columns && !square(box) && box.height() > 0 && box.width() > box.height() &&
               box.width() <= 2 * box.height();
    };
    // Along the line and across it.
    const auto from = [&](const QRectF& box) { return columns ? box.top() : box.left(); };
    const auto to = [&](const QRectF& box) { return columns ? box.bottom() : box.right(); };
    const auto middle = [&](const QRectF& box) { return columns ? box.center().x() : box.center().y(); };
    const auto em = [&](const QRectF& box) { return columns ? box.height() : box.width(); };
    std::vector<size_t> glyphs;
    for (size_t i = 0; i < words.size(); ++i)
        if (square(words[i].box) || across(words[i].box))
            glyphs.push_back(i);
    std::stable_sort(glyphs.begin(), glyphs.end(), [&](size_t a, size_t b) {
        return words[a].page != words[b].page ? words[a].page < words[b].page
                                              : from(words[a].box) < from(words[b].box);
    });
    // Runs open on the page, each by its words; a glyph follows the run whose last glyph stands just before
    // it. Two numbers across a column do not follow each other.
    std::vector<std::vector<size_t>> closed, open;
    int page = -1;
    for (const size_t i : glyphs) {
        const QRectF& box = words[i].box;
        if (words[i].page != page) {
            closed.insert(closed.end(), open.begin(), open.end());
            open.clear();
            page = words[i].page;
        }
        const double size = columns ? box.height() : box.width();
        std::vector<size_t>* into = nullptr;
        for (std::vector<size_t>& run : open) {
            const QRectF& last = words[run.back()].box;
            const double gap = from(box) - to(last);
            if (qAbs(middle(last) - middle(box)) < 0.15 * size && qAbs(em(last) - size) < 0.02 * size &&
                gap > -0.1 * size && gap < 2 * size && !(across(last) && across(box))) {
                into = &run;
                break;
            }
        }
        if (into)
            into->push_back(i);
        else
            open.push_back({i});
    }
    closed.insert(closed.end(), open.begin(), open.end());
    if (places)
        places->assign(words.size(), 0);
    for (const std::vector<size_t>& run : closed) {
        if (run.size() < 2)
            continue;
        QString text;
        for (const size_t i : run) {
            if (places)
                (*places)[i] = text.size();
            text += words[i].text;
        }
        for (const size_t i : run)
            runs[i] = text;
    }
    return runs;
}

// The runs of glyphs down the columns of vertical writing (GlyphRuns).
inline std::vector<QString> ColumnRuns(const std::vector<PdfWord>& words,
                                       std::vector<qsizetype>* places = nullptr)
{
    return GlyphRuns(words, true, places);
}

// The runs of glyphs along rows (GlyphRuns): a name drawn glyph by glyph across.
inline std::vector<QString> RowRuns(const std::vector<PdfWord>& words,
                                    std::vector<qsizetype>* places = nullptr)
{
    return GlyphRuns(words, false, places);
}

// The characters of a printed text, full-width and half-width forms as one (digits set across a column print
// half-width), spaces left out.
inline QSet<uint> PrintedCharacters(const QString& text)
{
    QSet<uint> set;
    for (const uint c : text.normalized(QString::NormalizationForm_KC).toUcs4())
        if (!QChar::isSpace(c))
            set.insert(c);
    return set;
}

// How often each character of a text prints, full-width and half-width forms as one, every dash as one
// (vertical writing prints a hyphen as a long-vowel mark), blanks left out: what a page must hold of the
// texts it prints however their lines were joined.
inline std::map<uint, int> PrintedCharacterCounts(const QString& text)
{
    static const QSet<uint> dashes = {u'-',   0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015,
                                      0x2212, 0x2500, 0x30FC, 0xFE31, 0xFE32, 0xFF5C, u'|'};
    std::map<uint, int> counts;
    for (const uint c : text.normalized(QString::NormalizationForm_KC).toUcs4())
        if (!QChar::isSpace(c))
            ++counts[dashes.contains(c) ? uint(u'-') : c];
    return counts;
}

// A symbol read back from its bars.
struct Decoded
{
    QString data;    // the 20 characters, letters folded back, padding left out
    QString symbols; // the 20 places as read: digits, '-', 'a'.. for CC1..
    QChar check;     // the check character as its value's digit or '-', 'a'.. for the control codes
    int sum = 0;     // the values of all 21 characters
    bool ok = false;
};

// The customer barcode of bars given as F, A, D and T (BarKinds): start code, 20 characters, the check
// character and the stop code, three bars each.
inline Decoded DecodeBars(const QString& bars)
{
    // The characters 1..9, 0, -, CC1..CC8.
    static const QStringList codes = {"FFT", "FDA", "DFA", "FAD", "FTF", "DAF", "AFD", "ADF", "TFF", "FTT",
                                      "TFT", "DAT", "DTA", "ADT", "TDA", "ATD", "TAD", "TTF", "FFF"};
    const auto value = [](int code) { return code == 9 ? 0 : code < 9 ? code + 1 : code; };
    Decoded d;
    if (bars.size() != 67 || !bars.startsWith("FD") || !bars.endsWith("DF"))
        return d;
    int control = 0;
    for (int i = 0; i < 21; ++i) {
        const int code = int(codes.indexOf(bars.mid(2 + 3 * i, 3)));
        if (code < 0)
            return d;
        const int v = value(code);
        d.sum += v;
        const QChar symbol = v <= 9 ? QChar(u'0' + v) : v == 10 ? QChar(u'-') : QChar(u'a' + v - 11);
        if (i < 20)
            d.symbols += symbol;
        if (i == 20) {
            d.check = symbol;
        } else if (control) {
            d.data += QChar(u'A' + (control - 11) * 10 + v);
            control = 0;
        } else if (v >= 11 && v <= 13) {
            control = v;
        } else if (v <= 10) {
            d.data += v == 10 ? QChar(u'-') : QChar(u'0' + v);
        }
    }
    d.ok = true;
    return d;
}

namespace PrintMeasure {

// One glyph as a frame drew it: its ink box on the paper in mm, its em in mm and its character.
struct Glyph
{
    QRectF box;
    double em;
    uint ch = 0;
};

// The ink box of one character at the origin of its pen, kept by font and character, so that the looks
// outline each character once instead of at every glyph. Exact for the quarter turns of vertical writing and
// the half turn of an upside down frame, which map boxes onto boxes.
inline QRectF InkAtOrigin(const QFont& font, uint c)
{
    static QHash<QPair<QString, uint>, QRectF> inks;
    const QPair<QString, uint> key(font.key(), c);
    if (const auto found = inks.constFind(key); found != inks.constEnd())
        return *found;
    QPainterPath path;
    path.addText(QPointF(), font, QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
    return *inks.insert(key, path.boundingRect());
}

// One text run of a frame's rendering: its text and its glyphs on the paper.
struct GlyphRun
{
    QString text;
    std::vector<Glyph> glyphs;
};

// The text runs of a text frame's rendering in the order drawn, their glyphs placed on the paper.
inline std::vector<GlyphRun> FrameRuns(TMetaRect& frame)
{
    frame.UpdateImage(false);
    const TDisplayList& list = frame.Metafile();
    const TRect at = frame.GetDesignRect();
    const double mmX = 25.4 / list.DpiX(), mmY = 25.4 / list.DpiY();
    const QPointF origin(at.left * 25.4 / 96, at.top * 25.4 / 96);
    std::vector<GlyphRun> runs;
    for (const TDisplayItem& item : list.Items()) {
        if (item.kind != TDisplayItem::Text)
            continue;
        GlyphRun run{item.text, {}};
        const QFontMetricsF metrics(item.font);
        // The em across the line: the run's height direction as the transform maps it.
        const QLineF up = item.transform.map(QLineF(0, 0, 0, 1));
        const double px =
            item.font.pixelSize() > 0 ? item.font.pixelSize() : item.font.pointSizeF() * list.DpiY() / 72;
        const double em = px * up.length() * mmY;
        QString before;
        for (const uint c : item.text.toUcs4()) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            const QPointF pen = item.position + QPointF(metrics.horizontalAdvance(before), 0);
            before += ch;
            if (QChar::isSpace(c))
                continue;
            const QTransform& t = item.transform;
            QRectF ink;
            if ((t.m12() == 0 && t.m21() == 0) || (t.m11() == 0 && t.m22() == 0)) {
                ink = t.mapRect(InkAtOrigin(item.font, c).translated(pen));
            } else {
                QPainterPath path;
                path.addText(pen, item.font, ch);
                ink = t.map(path).boundingRect();
            }
            if (ink.isEmpty())
                continue;
            run.glyphs.push_back({QRectF(origin.x() + ink.left() * mmX, origin.y() + ink.top() * mmY,
                                         ink.width() * mmX, ink.height() * mmY),
                                  em, c});
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// The glyphs of a text frame's rendering, placed on the paper.
inline std::vector<Glyph> FrameGlyphs(TMetaRect& frame)
{
    std::vector<Glyph> glyphs;
    for (GlyphRun& run : FrameRuns(frame))
        glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    return glyphs;
}

// The print loop's client that lets a look at each record's piece as the loop merged it, before it prints:
// the checks see the places the print took without merging and arranging every record once more.
class TLookingClient : public TPrintClient
{
public:
    TLookingClient(std::unique_ptr<TPrintClient> client, TLayoutDocument& document,
                   std::function<void(qint32, TLayoutDocument&)> look)
        : m_client(std::move(client)), m_document(document), m_look(std::move(look))
    {
    }
    std::optional<TLabelGrid> Grid(int dpiX, int dpiY) const override { return m_client->Grid(dpiX, dpiY); }
    std::vector<TDrawRect*> Stacking() const override { return m_client->Stacking(); }
    std::vector<TDrawRect*> AllFrames() const override { return m_client->AllFrames(); }
    bool MergesRecords() const override { return m_client->MergesRecords(); }
    bool CanLocate(qint32 recNo) const override { return m_client->CanLocate(recNo); }
    bool MergeRecord(qint32 recNo) override
    {
        if (!m_client->MergeRecord(recNo))
            return false;
        m_look(recNo, m_document);
        return true;
    }
    void TurnLayout() override { m_client->TurnLayout(); }
    void RestoreMerge() override { m_client->RestoreMerge(); }
    std::vector<TDrawRect*> TakeMovedFrames() override { return m_client->TakeMovedFrames(); }
    void ArrangeShown() override { m_client->ArrangeShown(); }
    void EndArrangement() override { m_client->EndArrangement(); }

private:
    std::unique_ptr<TPrintClient> m_client;
    TLayoutDocument& m_document;
    std::function<void(qint32, TLayoutDocument&)> m_look;
};

// The bars of a customer barcode on the paper in mm, centred in its frame: the symbol's length along and
// three pitches across.
inline QRectF BarsMm(const TBarcodeRect& barcode)
{
    const TRect r = barcode.GetDesignRect();
    const double mm = 25.4 / 96;
    const QPointF centre((r.left + r.right) / 2.0 * mm, (r.top + r.bottom) / 2.0 * mm);
    const double along = BarcodeSymbolLengthMm(barcode.SizeIndex()),
                 across = 3 * BarcodePitchMm(barcode.SizeIndex());
    const QSizeF extent = barcode.Horizontal() ? QSizeF(along, across) : QSizeF(across, along);
    return {centre - QPointF(extent.width() / 2, extent.height() / 2), extent};
}

// Whether a glyph's box stands within 2 mm of the bars: it meets the bars grown by the quiet zone (corners
// counted as the box's).
inline bool InQuietZone(const QRectF& bars, const QRectF& glyph)
{
    const QRectF near =
        bars.adjusted(-BarcodeQuietZoneMm, -BarcodeQuietZoneMm, BarcodeQuietZoneMm, BarcodeQuietZoneMm);
    return near.adjusted(0.02, 0.02, -0.02, -0.02).intersects(glyph);
}

} // namespace PrintMeasure
