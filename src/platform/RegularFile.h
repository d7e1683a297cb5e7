// Reading files that may be anything: only regular files are opened, checked on the open descriptor, so that
// a FIFO never blocks, a device is never read and a final link is followed only where a reader asks for it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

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
// Why an open failed, in the user's words: what stands there, or the system's cause for a regular file.
QString WhyNotOpened(TKind kind, int error);
// file opened read-only over OpenForRead's descriptor (closed with it); false when that fails.
bool OpenFile(const QString& path, QFile& file, TKind* kind = nullptr);
// The whole of a regular file; false for anything else or a failed read.
bool ReadAll(const QString& path, QByteArray& bytes, TKind* kind = nullptr);

// OpenFile through a final link (to the file it names, as a whole-file save writes through it): for files
// the user names. A link to nothing gives kind Missing.
bool OpenFollowing(const QString& path, QFile& file, TKind* kind = nullptr);

// Told the path and what stands there (KindText) when ReadWhole finds anything but a regular file.
using RefusalNotice = std::function<void(const QString& path, const QString& what)>;
// Replaces the notice; returns the previous one.
RefusalNotice SetRefusalNotice(RefusalNotice notice);
// ReadAll for the program's own files (settings, lists, histories), through OpenFollowing: a missing file
// or a link to nothing is simply none (kind Missing), while anything there but a regular file goes to the
// refusal notice, once per path in a run, so that the user learns why its contents are not used.
bool ReadWhole(const QString& path, QByteArray& bytes, TKind* kind = nullptr);
// The same, opened for reading through a device.
bool OpenWhole(const QString& path, QFile& file, TKind* kind = nullptr);

} // namespace RegularFile
