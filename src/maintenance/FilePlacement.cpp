// Group journals, their recovery after a crash and the sweep of left-over stage and aside copies.
#include "maintenance/FilePlacement.h"

#include "core/MainSettings.h"
#include "core/PrintFileSave.h"
#include "platform/FileSync.h"
#include "platform/SystemPaths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FilePlacement {

namespace {

// Appended to a file's full name for the journal lying beside it, both for a target and for a
// staged copy. Not to be confused with JournalExtension, which marks the group records that
// RecoverAll looks for.
const QString JournalSuffix = QStringLiteral("-journal");
const QString JournalExtension = QStringLiteral(".plc");

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// These words are stored on disk and read back by DecodeJournal after a restart, so a change here
// must be made there too. The empty string after the switch is no known state, and DecodeJournal
// turns it down.
const char* stateName(TState state)
{
    switch (state) {
    case TState::Staging:
        return "staging";
    case TState::Placing:
        return "placing";
    case TState::RollingBack:
        return "rollingback";
    }
    return "";
}

// A copy name made for target: beside it, of the kind, naming it.
bool copyOf(const QString& copy, const QString& target, TCopyKind kind)
{
    // An empty name means the item has no such copy, which is allowed for the aside and
    // journalAside fields. soundItem demands a staged name itself.
    if (copy.isEmpty())
        return true;
    const QFileInfo c(copy), t(target);
    if (!SystemPaths::IsAbsolutePath(copy) || !SystemPaths::IsAbsolutePath(target) ||
        c.absolutePath() != t.absolutePath())
        return false;
    // ParseCopyName also accepts the journal of a staged copy and gives it the same target, so the
    // suffix has to be ruled out separately. For "/d/a.db", "/d/.a.db.stage-Ab12Cd" passes as a
    // stage copy, while "/d/.a.db.stage-Ab12Cd-journal" does not.
    const TCopyName name = ParseCopyName(c.fileName());
    return name.kind == kind && name.targetName == t.fileName() && !c.fileName().endsWith(JournalSuffix);
}

// Recovery renames and deletes whatever paths an item names, so an item read from disk must prove
// that its copies lie beside their target and carry its name. A journal may only be the target's
// own name plus the suffix, and a journal set aside needs a journal to belong to.
bool soundItem(const TItem& item)
{
    const QFileInfo target(item.target);
    if (!SystemPaths::IsAbsolutePath(item.target) || target.fileName().isEmpty() || item.staged.isEmpty())
        return false;
    if (!item.journal.isEmpty() && item.journal != item.target + JournalSuffix)
        return false;
    if (item.journal.isEmpty() && !item.journalAside.isEmpty())
        return false;
    return copyOf(item.staged, item.target, TCopyKind::Stage) &&
           copyOf(item.aside, item.target, TCopyKind::Aside) &&
           copyOf(item.journalAside, item.journal, TCopyKind::Aside);
}

// The set drops repeats, so a group with many targets in one folder syncs that folder once.
QSet<QString> folders(const QList<TItem>& items)
{
    QSet<QString> set;
    for (const TItem& item : items)
        set.insert(folderOf(item.target));
    return set;
}

void syncFolders(const QList<TItem>& items)
{
    for (const QString& folder : folders(items))
        FileSync::SyncFolder(folder);
}

void rollBack(const QList<TItem>& items)
{
    // Undone in reverse order, last item first. Each step looks at what is on disk, so a rollback
    // cut short can be run again: copies already renamed back are simply no longer found.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const TItem& item = items[i];
        // An aside copy is the old file and goes back over whatever is at the target. Without one,
        // the target is deleted only if it had no predecessor and its staged copy is gone, since
        // that means the staged copy became the target. If the staged copy is still there, the
        // group never reached this item and the target is left alone.
        if (!item.aside.isEmpty() && FileSync::Exists(item.aside))
            FileSync::RenameOver(item.aside, item.target);
        else if (!item.existed && !FileSync::Exists(item.staged))
            FileSync::Remove(item.target); // put in place by the group and had no predecessor
        if (!item.journalAside.isEmpty() && FileSync::Exists(item.journalAside))
            FileSync::RenameOver(item.journalAside, item.journal);
        FileSync::Remove(item.staged);
        FileSync::Remove(item.staged + JournalSuffix);
    }
}

// Every staged copy was whole and synced before the group began to place: each still staged goes in.
void rollForward(const QList<TItem>& items)
{
    // An item without its staged copy was already placed, so a second run after another crash
    // carries on where the first one stopped.
    for (const TItem& item : items) {
        if (FileSync::Exists(item.staged)) {
            // A journal beside the old table would be played onto the new one.
            if (!item.journal.isEmpty())
                FileSync::Remove(item.journal);
            FileSync::RenameOver(item.staged, item.target);
        }
    }
    // The renames are synced before the aside copies go. Until then the aside copies are the old
    // contents that could still be needed.
    syncFolders(items);
    for (const TItem& item : items) {
        FileSync::Remove(item.aside);
        FileSync::Remove(item.journalAside);
        FileSync::Remove(item.staged + JournalSuffix);
    }
}

// Brings the files to one consistent end according to the recorded state: a group still staging
// loses its copies and leaves the targets untouched, a placing group is completed, and one rolling
// back is put back. The caller must hold the journal's lock and remove the journal only
// afterwards.
void recover(const TJournalData& data)
{
    switch (data.state) {
    case TState::Staging:
        for (const TItem& item : data.items) {
            FileSync::Remove(item.staged);
            FileSync::Remove(item.staged + JournalSuffix);
        }
        break;
    case TState::Placing:
        rollForward(data.items);
        break;
    case TState::RollingBack:
        rollBack(data.items);
        break;
    }
    // Makes the deletions and renames durable before RecoverAll drops the journal, which is the
    // only record of how to repeat them.
    syncFolders(data.items);
}

// Opens and locks the journal at path; -1 when a living group holds it or it cannot be opened.
int lockJournal(const QString& path)
{
    // On success the caller owns the descriptor, and closing it releases the lock. A lock held
    // elsewhere gives -1 at once instead of waiting, and O_NOFOLLOW makes a symbolic link at the
    // path fail to open.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        // The group may have replaced its journal between the open and the lock.
        struct stat held, now;
        // The lock belongs to the opened file, not to its name. If device or inode differ, the
        // lock is on a replaced file and guards nothing, so the path is opened again, up to eight
        // times in all.
        if (::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &now) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// True when the recovery of the group went through: no staged copy is left, and after a putting back no
// file is left aside either (what else lies aside the sweep deals with).
bool settled(const TJournalData& data)
{
    // A staged copy still present means a rename or deletion did not succeed, so the journal must
    // stay for another try. After a roll forward a left-over aside copy does not count, because
    // the sweep deletes it once its target exists.
    for (const TItem& item : data.items) {
        QStringList left = {item.staged, item.staged + JournalSuffix};
        if (data.state == TState::RollingBack)
            left += QStringList{item.aside, item.journalAside};
        for (const QString& path : left)
            if (!path.isEmpty() && FileSync::Exists(path))
                return false;
    }
    return true;
}

// Collects the paths that SweepFolder must not touch. The staged copy's journal is included
// because the sweep would otherwise take it for a left-over.
void addHeld(const TJournalData& data, QSet<QString>* held)
{
    for (const TItem& item : data.items)
        for (const QString& path : {item.staged, item.staged + JournalSuffix, item.aside, item.journalAside})
            if (!path.isEmpty())
                held->insert(path);
}

} // namespace

// The key names and value types must match DecodeJournal, which refuses the whole journal if one
// is missing or of another type. Absent copies are therefore written as empty strings, not left
// out.
QByteArray EncodeJournal(const TJournalData& data)
{
    QJsonArray items;
    for (const TItem& item : data.items) {
        items.append(QJsonObject{{QStringLiteral("target"), item.target},
                                 {QStringLiteral("staged"), item.staged},
                                 {QStringLiteral("aside"), item.aside},
                                 {QStringLiteral("journal"), item.journal},
                                 {QStringLiteral("journalAside"), item.journalAside},
                                 {QStringLiteral("existed"), item.existed}});
    }
    const QJsonObject root{{QStringLiteral("state"), QLatin1String(stateName(data.state))},
                           {QStringLiteral("items"), items}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// All or nothing: one malformed or unsound item rejects the journal, so recovery never acts on
// part of a group. An empty item list is accepted and leaves recovery nothing to do.
std::optional<TJournalData> DecodeJournal(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    TJournalData data;
    const QString state = root.value(QStringLiteral("state")).toString();
    if (state == QLatin1String("staging"))
        data.state = TState::Staging;
    else if (state == QLatin1String("placing"))
        data.state = TState::Placing;
    else if (state == QLatin1String("rollingback"))
        data.state = TState::RollingBack;
    else
        return std::nullopt;
    const QJsonValue items = root.value(QStringLiteral("items"));
    if (!items.isArray())
        return std::nullopt;
    for (const QJsonValue& value : items.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject o = value.toObject();
        for (const char* key : {"target", "staged", "aside", "journal", "journalAside"})
            if (!o.value(QLatin1String(key)).isString())
                return std::nullopt;
        if (!o.value(QStringLiteral("existed")).isBool())
            return std::nullopt;
        TItem item{
            o.value(QStringLiteral("target")).toString(),       o.value(QStringLiteral("staged")).toString(),
            o.value(QStringLiteral("aside")).toString(),        o.value(QStringLiteral("journal")).toString(),
            o.value(QStringLiteral("journalAside")).toString(), o.value(QStringLiteral("existed")).toBool()};
        if (!soundItem(item))
            return std::nullopt;
        data.items.append(item);
    }
    return data;
}

// The first group is greedy, so the last kind marker in the name decides. ".a.db.stage-Ab12Cd"
// gives Stage and "a.db"; ".a.db-journal.aside-Ab12Cd" gives Aside and "a.db-journal". The
// optional "-journal" at the end is matched but not reported, so callers that care test the name
// for it.
TCopyName ParseCopyName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+)\\.(stage|aside)-[A-Za-z0-9]{6}(-journal)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    return {match.captured(2) == QLatin1String("stage") ? TCopyKind::Stage : TCopyKind::Aside,
            match.captured(1)};
}

// Gives a hidden name in the target's own folder, as copyOf requires; "/d/a.db" may become
// "/d/.a.db.stage-Ab12Cd". The name is only found free, not reserved: the caller still has to
// create the file. The form must stay in step with the pattern in ParseCopyName.
QString NewCopyName(const QString& target, TCopyKind kind)
{
    const QFileInfo info(target);
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QLatin1String kindName(kind == TCopyKind::Stage ? "stage" : "aside");
    for (;;) {
        QString suffix;
        // sizeof counts the closing zero byte, so one is taken off: 62 characters, indexes 0 to
        // 61.
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
        const QString path = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') +
                             kindName + QLatin1Char('-') + suffix;
        // The journal name is tested too, since a stale journal there would be taken as belonging
        // to the new copy.
        if (!FileSync::Exists(path) && !FileSync::Exists(path + JournalSuffix))
            return path;
    }
}

QString JournalFolder()
{
    // The records of the designers' "$$" saves lie beside the journals.
    return PrintFileSave::RecordFolder();
}

bool TJournal::Write(const TJournalData& data)
{
    const QString folder = JournalFolder();
    if (!QDir().mkpath(folder))
        return false;
    // The first write picks a new name; later ones reuse it, so that a group moving from one state
    // to the next keeps a single journal.
    const QString path =
        m_file.Path().isEmpty() ? FileSync::LockedFile::NewName(folder, JournalExtension) : m_file.Path();
    return m_file.Write(path, EncodeJournal(data), "journal");
}

void TJournal::Remove()
{
    m_file.Remove();
}

// Returns the number of groups settled and their journals removed. held may be null; otherwise it
// receives the copies of groups that are still alive or could not be settled, for SweepFolder to
// spare.
int RecoverAll(QSet<QString>* held)
{
    const QString folder = JournalFolder();
    int recovered = 0;
    // The ".new" files are listed as well, so that unfinished writes are cleared away.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*") + JournalExtension,
                                QStringLiteral("*") + JournalExtension + QStringLiteral(".new")},
                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // The name is appended directly, so the folder text has to end with a slash.
        const QString path = folder + name;
        const bool unfinishedWrite = name.endsWith(QLatin1String(".new"));
        const int fd = lockJournal(path);
        if (fd < 0) {
            // A living group: its copies are not to be swept.
            if (held && !unfinishedWrite) {
                // Read without the lock, which the living group holds. This only gathers names and
                // changes nothing.
                QFile file;
                if (RegularFile::OpenWhole(path, file))
                    if (const std::optional<TJournalData> data = DecodeJournal(file.read(16 << 20)))
                        addHeld(*data, held);
            }
            continue;
        }
        if (unfinishedWrite) {
            // Written by a group that died before it took the journal's place: the journal before it holds.
            FileSync::Remove(path);
            ::close(fd);
            continue;
        }
        // At most 16 MiB (16 << 20 bytes) is read. Longer content would be cut off, fail to parse
        // and not be acted on.
        const std::optional<TJournalData> data = DecodeJournal(FileSync::ReadRest(fd, 16 << 20));
        if (data) {
            recover(*data);
            // The journal goes only once the disk shows the result, and while the lock is still
            // held.
            if (settled(*data)) {
                FileSync::Remove(path);
                ++recovered;
            } else if (held) {
                // A folder that cannot be written now (a read-only disc): the journal stays for the next
                // start, and the sweep leaves the group's copies to it.
                addHeld(*data, held);
            }
        }
        ::close(fd);
    }
    FileSync::SyncFolder(folder);
    return recovered;
}

// Deals with copies that no journal accounts for and returns how many it handled. Run it after
// RecoverAll: without the held paths it would delete staged copies that a group still needs. Only
// this one folder is looked at, not its subfolders.
int SweepFolder(const QString& folder, const QSet<QString>& held)
{
    // held is compared as text, so the paths are built absolute, in the form the journals record.
    const QString base = QDir(folder).absolutePath() + QLatin1Char('/');
    const QStringList names = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int dealt = 0;
    QSet<QString> putBack;
    QStringList journalAsides;
    for (const QString& name : names) {
        const TCopyName copy = ParseCopyName(name);
        const QString path = base + name;
        if (copy.kind == TCopyKind::None || held.contains(path))
            continue;
        const QString target = base + copy.targetName;
        if (copy.kind == TCopyKind::Stage) {
            // A copy whose file is gone may be all that is left of it: kept (the table is not made anew).
            if (!FileSync::Exists(target) && !name.endsWith(JournalSuffix))
                continue;
            FileSync::Remove(path);
        } else if (copy.targetName.endsWith(JournalSuffix)) {
            // Put off to the second loop, because its fate depends on whether the table itself is
            // put back, and the listing may name the journal first.
            journalAsides.append(name);
            continue;
        } else if (FileSync::Exists(target)) {
            // The target is in place, so the old contents are no longer needed.
            FileSync::Remove(path);
        } else {
            // With the target gone, the aside copy becomes the file again. If there are two for
            // one target, the first in name order is put back and the next then finds the target
            // present and is deleted.
            FileSync::RenameOver(path, target);
            putBack.insert(target);
        }
        ++dealt;
    }
    for (const QString& name : journalAsides) {
        const TCopyName copy = ParseCopyName(name);
        const QString journal = base + copy.targetName;
        // Cutting the suffix off "/d/a.db-journal" gives "/d/a.db", the form stored in putBack.
        const QString table = journal.chopped(JournalSuffix.size());
        // An old journal fits only the old table it was set aside with. It returns only if this
        // sweep put that table back and no journal is there already; beside a newer table it would
        // be wrong, so it is deleted.
        if (putBack.contains(table) && !FileSync::Exists(journal))
            FileSync::RenameOver(base + name, journal);
        else
            FileSync::Remove(base + name);
        ++dealt;
    }
    if (dealt > 0)
        FileSync::SyncFolder(base);
    return dealt;
}

// The order matters: journals first, since they know how far each group got, and the sweep last,
// since it judges by file names alone and needs the held set.
void RecoverAtStart()
{
    QSet<QString> held;
    RecoverAll(&held);
    PrintFileSave::SettleAll();
    QStringList roots;
    if (!DataFolder.isEmpty() && QFileInfo(DataFolder).isDir())
        roots.append(QDir(DataFolder).absolutePath());
    // The data folder, its parts, the book folders and the folders of backups made inside it.
    const std::function<void(const QString&, int)> sweep = [&](const QString& folder, int depth) {
        SweepFolder(folder, held);
        if (depth == 0)
            return;
        const QStringList subfolders =
            QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& sub : subfolders)
            sweep(folder + u'/' + sub, depth - 1);
    };
    // Depth 3 covers the data folder and three levels below it. Symbolic links are not followed,
    // so the sweep stays inside the folder and cannot run in circles.
    for (const QString& root : roots)
        sweep(root, 3);
    // Swept by itself, without subfolders, and with the same held paths.
    if (!CategoryFolder.isEmpty() && QFileInfo(CategoryFolder).isDir())
        SweepFolder(CategoryFolder, held);
}

// True for a staged copy, its journal or an aside copy of this file. A journal set aside does not
// count, because its target name is "a.db-journal" and not "a.db". Nothing is changed on disk.
bool HasCopiesBeside(const QString& path)
{
    const QFileInfo info(path);
    const QStringList names = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const TCopyName copy = ParseCopyName(name);
        if (copy.kind != TCopyKind::None && copy.targetName == info.fileName())
            return true;
    }
    return false;
}

} // namespace FilePlacement
