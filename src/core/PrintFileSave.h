// The "$$" saves of print files: the names of their copies, the record each save keeps while it runs, and
// the settling of a save that a crash or a kill cut short.
#pragma once

#include "platform/FileSync.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace PrintFileSave {

// "$$" + the file's name: the old version kept while the new one is put in place.
QString KeptPath(const QString& path);
// "$$" + the file's name + ".new": the new version before it takes the name.
QString NewPath(const QString& path);
// True for a name of either copy ("$$..."): never a print file of its own.
bool IsCopyName(const QString& fileName);

// The folder of the records (the data root's "placing/", beside the placement journals).
QString RecordFolder();

// The record of one save, synced before the save makes its first copy and held locked while it runs, so
// that only the program's own copies are ever settled and never those of a save still running.
class TRecord
{
public:
    TRecord() = default;
    TRecord(const TRecord&) = delete;
    TRecord& operator=(const TRecord&) = delete;
    // False when the record cannot be written (nothing then may be saved).
    bool Begin(const QString& path);
    // The save is over: the record goes.
    void End();

private:
    FileSync::LockedFile m_file;
};

// A record's bytes for the file at path, and back: the absolute path of the file saved (empty for anything
// else).
QByteArray EncodeRecord(const QString& path);
QString DecodeRecord(const QByteArray& bytes);

// What settling decides the complete version by; without one, a file that is there is complete (each
// version was synced whole before it took its name).
using TComplete = std::function<bool(const QByteArray& bytes)>;
// Settles every save whose record no living process holds, or only those of path when it is given: the
// new copy goes, the complete one of the file and its kept copy keeps the name, the other goes, and the
// record goes. Answers the saves settled.
int SettleAll(const QString& path = QString(), const TComplete& complete = {});

} // namespace PrintFileSave
