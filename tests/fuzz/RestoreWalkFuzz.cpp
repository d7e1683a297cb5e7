// Fuzz target: the restore's walk of a backup folder and its copy of a table file from it. The input's first
// line names a book folder ("@" first makes it a link to a folder outside); the rest is the bytes of the
// book's "Adrs.DB". Links are always found, and a copy either places a sound table or leaves nothing behind.
#include "FuzzSupport.h"

#include "core/MainSettings.h"
#include "maintenance/BackupCopy.h"
#include "maintenance/FilePlacement.h"
#include "maintenance/RestoreRun.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString scratch = Fuzz::ScratchFolder();
    DataRootFolder = scratch;
    const QString source = scratch + QStringLiteral("backup/");
    const QString dest = scratch + QStringLiteral("data/");
    const QString outside = scratch + QStringLiteral("outside/");
    for (const QString& folder : {source, dest, outside})
        QDir(folder).removeRecursively();

    const QByteArray bytes = Fuzz::Bytes(data, size);
    const qsizetype lineEnd = bytes.indexOf('\n');
    QString name = QString::fromUtf8(bytes.left(lineEnd < 0 ? 0 : std::min<qsizetype>(lineEnd, 60)));
    const QByteArray table = lineEnd < 0 ? bytes : bytes.mid(lineEnd + 1);
    const bool link = name.startsWith(u'@');
    if (link)
        name = name.mid(1);
    if (!IsPlainFolderName(name))
        name = QStringLiteral("book");
    const QString book = source + QStringLiteral("Adrs/") + name + u'/';
    if (link) {
        QDir().mkpath(outside);
        Fuzz::WriteFile(outside + QStringLiteral("Adrs.DB"), table);
        QDir().mkpath(source + QStringLiteral("Adrs"));
        Fuzz::Check(QFile::link(outside.chopped(1), book.chopped(1)));
    } else {
        Fuzz::Check(QDir().mkpath(book));
        Fuzz::WriteFile(book + QStringLiteral("Adrs.DB"), table);
    }

    const QStringList links = FindBackupLinks(source);
    Fuzz::Check(link == !links.isEmpty());
    const QStringList books = RestoreBookNames(source);
    if (link || books.isEmpty() || !RestoreBookNameProblem(books.first()).isEmpty())
        return 0;
    const QString target = dest + QStringLiteral("Adrs/") + books.first() + u'/';
    const QStringList names = AdrsTableFiles();
    const int code = RestoreFiles(book, target, int(names.size()) - 1, names);
    Fuzz::Check(code == crOk || code == crFailed);
    Fuzz::Check(QFile::exists(target + QStringLiteral("Adrs.DB")) == (code == crOk));
    Fuzz::Check(!FilePlacement::HasCopiesBeside(target + QStringLiteral("Adrs.DB")));
    Fuzz::Check(QDir(FilePlacement::JournalFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    return 0;
}
