// Fuzz target: a backup's "Adrs/AdrsMng.ini" as the restore reads it for the books the backup must hold; the
// backup holds one book, "アドレス". Every name listed is told, and a missing book is one of those listed.
#include "FuzzSupport.h"

#include "core/AdrsFolderList.h"
#include "maintenance/RestoreRun.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString backup = Fuzz::ScratchFolder() + QStringLiteral("backup/");
    QDir(backup).removeRecursively();
    Fuzz::Check(QDir().mkpath(backup + QStringLiteral("Adrs/アドレス")));
    Fuzz::WriteFile(backup + QStringLiteral("Adrs/アドレス/Adrs.DB"), "table");
    Fuzz::WriteFile(backup + QStringLiteral("Adrs/") + AdrsMngFileName, Fuzz::Bytes(data, size));

    const QStringList listed = BackupListedBooks(backup);
    const QStringList missing = MissingListedBooks(backup);
    Fuzz::Check(missing.size() <= listed.size());
    for (const QString& name : missing)
        Fuzz::Check(listed.contains(name) &&
                    name.compare(QStringLiteral("アドレス"), Qt::CaseInsensitive) != 0);
    for (const QString& name : listed)
        Fuzz::Check(!name.isEmpty());
    return 0;
}
