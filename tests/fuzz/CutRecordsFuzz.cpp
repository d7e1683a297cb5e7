// Fuzz target: the records a cut restore or backup leaves for the next start (the restore's mark in the
// folder it restored into, the note of a backup folder put right, the list of folders restores went into).
// Each reads any bytes into something the start can tell, and the groups told as the backup's are groups the
// mark names.
#include "FuzzSupport.h"

#include "core/MainSettings.h"
#include "maintenance/BackupRun.h"
#include "maintenance/RestoreRun.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    const QString dest = Fuzz::ScratchFolder() + QStringLiteral("dest/");
    DataRootFolder = Fuzz::ScratchFolder() + QStringLiteral("root/");
    DataFolder = Fuzz::ScratchFolder() + QStringLiteral("data/");
    for (const QString& folder : {dest, DataRootFolder, DataFolder})
        QDir().mkpath(folder);

    Fuzz::WriteFile(dest + RestoreMarkName, bytes);
    const std::optional<TRestoreMark> mark = ReadRestoreMark(dest);
    Fuzz::Check(mark.has_value());
    TCutRestore cut;
    cut.found = true;
    cut.mark = *mark;
    cut.fromBackup = GroupsFromBackup(*mark);
    for (const QString& label : cut.fromBackup)
        Fuzz::Check(std::any_of(mark->staged.begin(), mark->staged.end(),
                                [&](const TStagedGroupMark& group) { return group.label == label; }));
    Fuzz::Check(!CutRestoreText(cut, dest, QString()).isEmpty());

    Fuzz::WriteFile(dest + BackupCutNoteName, bytes);
    const TBackupCutNote note = ReadBackupCutNote(dest);
    Fuzz::Check(BackupRecoveryText(dest, note.recovery).isEmpty() ==
                (note.recovery == TBackupRecovery::None));

    Fuzz::WriteFile(DataRootFolder + QStringLiteral("RestoreFolders.dat"), bytes);
    for (const QString& folder : RestoreFolders())
        Fuzz::Check(QFileInfo(folder).isAbsolute());
    return 0;
}
