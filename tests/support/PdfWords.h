// The words of a printed PDF with their boxes, read through pdftotext, and the em a word was set at.
#pragma once

#include "support/PrintMeasure.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

// The words and page sizes of pdftotext's box listing.
inline PdfWords ReadPdfWords(const QString& pdf)
{
    QString error;
    PdfWords out = ReadPdfWordsOf(pdf, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return out;
}
