// Fuzz target: the journal of a group of files being placed. Whatever decodes names only targets on the disc
// (no resource paths) and copies beside them, and encodes and decodes to the same journal.
#include "FuzzSupport.h"

#include "maintenance/FilePlacement.h"
#include "platform/SystemPaths.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<FilePlacement::TJournalData> journal =
        FilePlacement::DecodeJournal(Fuzz::Bytes(data, size));
    if (!journal)
        return 0;
    for (const FilePlacement::TItem& item : journal->items) {
        Fuzz::Check(SystemPaths::IsAbsolutePath(item.target));
        const QString folder = QFileInfo(item.target).absolutePath();
        for (const QString& copy : {item.staged, item.aside})
            Fuzz::Check(copy.isEmpty() ||
                        (QFileInfo(copy).absolutePath() == folder &&
                         FilePlacement::ParseCopyName(QFileInfo(copy).fileName()).targetName ==
                             QFileInfo(item.target).fileName()));
    }
    Fuzz::Check(FilePlacement::DecodeJournal(FilePlacement::EncodeJournal(*journal)) == journal);
    return 0;
}
