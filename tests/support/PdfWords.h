// The words of a printed PDF with their boxes, read through pdftotext, and the em a word was set at.
#pragma once

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QXmlStreamReader>

#include <map>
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

// The words and page sizes of pdftotext's box listing.
inline PdfWords ReadPdfWords(const QString& pdf)
{
    PdfWords out;
    const ToolRun run = RunTool(QStringLiteral("pdftotext"), {"-bbox-layout", pdf, "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QXmlStreamReader xml(run.out);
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
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// The em of a word in mm: across the line of a run of characters, the larger side of a single glyph (a
// half-width digit is half an em wide, turned or not).
inline double WordEmMm(const PdfWord& word)
{
    const double side = word.text.toUcs4().size() == 1 ? qMax(word.box.width(), word.box.height())
                                                       : qMin(word.box.width(), word.box.height());
    return side * 25.4 / 72;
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
