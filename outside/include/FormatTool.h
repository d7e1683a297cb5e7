// The frame of the tools that build the paper-format files: line-numbered failures, the file write, and
// main's usage and error report.
#pragma once

#include "platform/FileSync.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace FormatTool {

struct Failure
{
    QString text;
};

[[noreturn]] inline void Fail(int line, const QString& text)
{
    throw Failure{QStringLiteral("line %1: %2").arg(line).arg(text)};
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QString cause;
    if (!FileSync::SaveWhole(path, bytes, &cause))
        throw Failure{QStringLiteral("cannot write %1: %2").arg(path, cause)};
}

// Runs build(source, common folder) for "tool SOURCE COMMON_FOLDER": 2 on wrong use, 1 with the reason on a
// failure, else 0.
template <class Build> int Run(int argc, char** argv, const char* tool, const char* sourceName, Build build)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s %s COMMON_FOLDER\n", tool, sourceName);
        return 2;
    }
    try {
        build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, argv[1], qPrintable(f.text));
        return 1;
    }
    return 0;
}

} // namespace FormatTool
