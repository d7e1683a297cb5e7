// Reading files that may be anything: only regular files are opened, checked on the open descriptor, so that
// a FIFO never blocks, a device is never read and a planted link is never followed.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace RegularFile {

enum class TKind { Regular, Missing, Link, Folder, Fifo, Device, Socket, Other };

// What path names, without following a final link.
TKind KindOf(const QString& path);
// The words a message uses for a kind that is refused ("名前付きパイプ" and so on); empty for Regular.
QString KindText(TKind kind);

// Opens path read-only when it is a regular file: opened with O_NONBLOCK and O_NOFOLLOW, checked with
// fstat, then put back to blocking reads. The descriptor, or -1 with *kind saying what was found (Regular
// with errno set when a regular file cannot be opened).
int OpenForRead(const QString& path, TKind* kind = nullptr);
// file opened read-only over OpenForRead's descriptor (closed with it); false when that fails.
bool OpenFile(const QString& path, QFile& file, TKind* kind = nullptr);
// The whole of a regular file; false for anything else or a failed read.
bool ReadAll(const QString& path, QByteArray& bytes, TKind* kind = nullptr);

} // namespace RegularFile
