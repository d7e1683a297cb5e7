// In-memory INI file over CP932 bytes.
#include "platform/IniFile.h"

#include "platform/Cp932.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <utility>

namespace {

// Contents whose write failed, by file: what later readers of that file get, and what the next write tries
// again. A file whose failure was told is not told again until a write of it succeeds.
struct UnsavedFiles
{
    // Guards the other members, which all TMemIniFile objects of the process share.
    QMutex mutex;
    QHash<QString, QByteArray> contents;
    QSet<QString> told;
    TMemIniFile::WriteFailureNotice notice;
};

// Built on the first call. Callers hold the mutex while they touch the other members, and must not
// call back into code that takes it again, as it is not recursive.
UnsavedFiles& unsaved()
{
    static UnsavedFiles files;
    return files;
}

// Makes a relative and an absolute spelling of one path meet at the same entry. Unlike a canonical
// path, it also exists for a file that is not there yet, as after a failed first write.
QString fileKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// Only A to Z change: 'A' (65) becomes 'a' (97). Full-width and accented letters stay as they are.
QChar foldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(u + 32) : c;
}

// Gives the key used in m_index. It shares foldAscii with SameName, so that sections, found
// through the index, and keys, found by comparison, follow one rule.
QString foldName(const QString& name)
{
    QString folded = name;
    for (QChar& c : folded)
        c = foldAscii(c);
    return folded;
}

// Writes *out only on success, so the caller's value survives a failure.
bool parseInteger(const QString& text, int* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Parsed in 64 bits so that a number too large for int is refused rather than wrapped:
    // "$FFFFFFFF" gives 4294967295, which is above INT_MAX.
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        // The sign is cut off with the prefix and put back by the negation: "-0x10" parses "10" as
        // 16 and gives -16.
        v = -t.mid(3).toLongLong(&ok, 16);
    } else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *out = int(v);
    return true;
}

} // namespace

bool TMemIniFile::SameName(const QString& a, const QString& b)
{
    // Folding goes character by character and never changes the length, so unequal sizes settle
    // it.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

TMemIniFile::TMemIniFile(const QString& fileName) : m_fileName(fileName)
{
    if (fileName.isEmpty())
        return;
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    if (RegularFile::ReadWhole(fileName, m_diskBytes, &kind)) {
        m_onDisk = true;
        SetBytes(m_diskBytes);
    } else {
        // m_onDisk stays false here, so the next UpdateFile writes even when the contents are
        // empty.
        m_diskBytes.clear();
        m_loadedOk = kind == RegularFile::TKind::Missing;
    }
    // Contents kept from a failed write win over what was just parsed. m_diskBytes still holds the
    // disc's version, so UpdateFile compares with the real file.
    UnsavedFiles& files = unsaved();
    const QMutexLocker lock(&files.mutex);
    const auto held = files.contents.constFind(fileKey(fileName));
    if (held != files.contents.cend()) {
        SetBytes(*held);
        m_loadedOk = true;
    }
}

TMemIniFile::WriteFailureNotice TMemIniFile::SetWriteFailureNotice(WriteFailureNotice notice)
{
    UnsavedFiles& files = unsaved();
    const QMutexLocker lock(&files.mutex);
    return std::exchange(files.notice, std::move(notice));
}

void TMemIniFile::SetBytes(const QByteArray& bytes)
{
    // Clear leaves m_diskBytes and m_onDisk alone, so an update after SetBytes still compares with
    // the file.
    Clear();
    // Lines are cut at LF bytes (no CP932 trail byte takes that value) and decoded one by one, so every line
    // keeps its bytes for the write-back and the parse stays linear.
    int current = -1; // the block being read
    // Looked up anew on each call, because appending to m_sections can move the blocks and leave a
    // kept reference dangling.
    const auto entries = [&]() -> QList<Entry>& {
        return current < 0 ? m_preamble : m_sections[current].entries;
    };
    QList<QByteArray> blanks; // blank lines not yet placed: before the next header, or where they stood
    const auto placeBlanks = [&] {
        for (const QByteArray& b : std::as_const(blanks))
            entries().append(Entry{QString(), QString(), b, true});
        blanks.clear();
    };
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray raw = bytes.mid(start, end - start);
        // An LF ends a line and does not start another: "a=1\n" gives one entry and no blank line.
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = Cp932::toUnicode(raw);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            blanks.append(raw);
            continue;
        }
        // Spaces around the brackets and inside them do not count: "[ Main ]" heads section
        // "Main", while rawHeader keeps the line as it was.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            Section block;
            block.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // Blank lines above a header belong to that header, so a key added to the block before
            // goes above the gap, and erasing this section takes the gap along.
            block.leadBlanks = std::move(blanks);
            blanks.clear();
            block.rawHeader = raw;
            block.hasRaw = true;
            // The current size is the position the block gets when it is appended below. A
            // repeated name adds another position to its list.
            m_index[foldName(block.name)].append(int(m_sections.size()));
            current = int(m_sections.size());
            m_sections.append(std::move(block));
            continue;
        }
        // A line that is no header follows the blanks, so they lie inside the current block and
        // must go in before it.
        placeBlanks();
        Entry e;
        e.raw = raw;
        e.hasRaw = true;
        const int eq = line.indexOf(u'=');
        // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c". A line starting
        // with "=" or ";" gets no key.
        if (eq > 0 && !trimmed.startsWith(u';')) {
            e.key = line.left(eq).trimmed();
            e.value = line.mid(eq + 1).trimmed();
        }
        // This also catches " =x", whose key is empty once trimmed. The full text in value lets
        // WriteString tell such a line from a blank one.
        if (e.key.isEmpty())
            e.value = line;
        // A repeated key keeps its first value, as lookups see only the first.
        entries().append(std::move(e));
    }
    // Blanks at the end of the file have no header to go with and stay in the last block.
    placeBlanks();
}

void TMemIniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_index.clear();
}

QList<int> TMemIniFile::blocksOf(const QString& name) const
{
    return m_index.value(foldName(name));
}

// Appends an empty section when no block has the name. The reference is good only until m_sections
// changes again.
TMemIniFile::Section& TMemIniFile::firstBlockFor(const QString& name)
{
    const QList<int> blocks = blocksOf(name);
    if (!blocks.isEmpty())
        return m_sections[blocks.first()];
    m_index[foldName(name)].append(int(m_sections.size()));
    m_sections.append(Section{name, {}, {}, false, {}});
    return m_sections.last();
}

// Needed after a removal, which shifts the positions of later blocks. Going upwards keeps each
// list in file order, so its first element is the section's first block.
void TMemIniFile::reindex()
{
    m_index.clear();
    for (int i = 0; i < m_sections.size(); ++i)
        m_index[foldName(m_sections[i].name)].append(i);
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    for (const int b : blocksOf(section))
        for (const Entry& e : m_sections[b].entries)
            if (!e.key.isEmpty() && SameName(e.key, key))
                return e.value;
    return def;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int v = 0;
    // An empty default is refused by parseInteger, so a missing key ends at def just as text that
    // is no number does.
    return parseInteger(ReadString(section, key, QString()), &v) ? v : def;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // A word such as "true" is no number and gives def; -1 gives true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    for (const int b : blocksOf(section))
        for (Entry& e : m_sections[b].entries)
            if (!e.key.isEmpty() && SameName(e.key, key)) {
                // An equal value keeps the raw bytes, so a line "a = 1" keeps its spaces. A
                // changed one drops them, and entryBytes builds "a=2".
                if (e.value != value) {
                    e.value = value;
                    e.hasRaw = false;
                }
                return;
            }
    // A new key goes after the last line of the section's first block that is not blank.
    QList<Entry>& entries = firstBlockFor(section).entries;
    // With the entries x=1, blank, blank, at goes from 3 down to 1 and the new key lands right
    // below x=1.
    qsizetype at = entries.size();
    while (at > 0 && entries[at - 1].key.isEmpty() && entries[at - 1].value.trimmed().isEmpty())
        --at;
    entries.insert(at, Entry{key, value, {}, false});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return m_index.contains(foldName(section));
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    for (const int b : blocksOf(section))
        for (const Entry& e : m_sections[b].entries)
            if (!e.key.isEmpty() && SameName(e.key, key))
                return true;
    return false;
}

QStringList TMemIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    for (const int b : blocksOf(section))
        for (const Entry& e : m_sections[b].entries)
            if (!e.key.isEmpty())
                keys.append(e.key);
    return keys;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    // A name that heads several blocks is listed once, at its first block and in that block's
    // spelling.
    for (int i = 0; i < m_sections.size(); ++i)
        if (blocksOf(m_sections[i].name).first() == i)
            names.append(m_sections[i].name);
    return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    for (const int b : blocksOf(section))
        for (const Entry& e : m_sections[b].entries)
            if (!e.key.isEmpty())
                lines.append(e.key + u'=' + e.value);
    return lines;
}

void TMemIniFile::EraseSection(const QString& section)
{
    const QList<int> blocks = blocksOf(section);
    // Taken out from last to first, so the positions still to come stay right: with blocks 1 and
    // 3, removing 1 first would move 3 to 2.
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it)
        m_sections.removeAt(*it);
    if (!blocks.isEmpty())
        reindex();
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key)
{
    for (const int b : blocksOf(section)) {
        QList<Entry>& entries = m_sections[b].entries;
        for (int i = 0; i < entries.size(); ++i)
            if (!entries[i].key.isEmpty() && SameName(entries[i].key, key)) {
                entries.removeAt(i);
                return;
            }
    }
}

QByteArray TMemIniFile::entryBytes(const Entry& e)
{
    if (e.hasRaw)
        return e.raw;
    // Only new or changed entries are encoded. Untouched lines skip the trip through Unicode,
    // which need not give back the same CP932 bytes.
    return Cp932::fromUnicode(e.key.isEmpty() ? e.value : e.key + u'=' + e.value);
}

QByteArray TMemIniFile::ToBytes() const
{
    QByteArray out;
    // The last line gets its CR LF too, so a file with bare LF ends or no final line end differs
    // from m_diskBytes even when nothing was edited.
    const auto line = [&out](const QByteArray& bytes) {
        out += bytes;
        out += "\r\n";
    };
    for (const Entry& e : m_preamble)
        line(entryBytes(e));
    for (const Section& s : m_sections) {
        if (s.hasRaw) {
            for (const QByteArray& blank : s.leadBlanks)
                line(blank);
            line(s.rawHeader);
        } else {
            // A section made here is set off from what comes before by one blank line.
            if (!out.isEmpty() && !out.endsWith("\r\n\r\n") && out != "\r\n")
                out += "\r\n";
            line(Cp932::fromUnicode(u'[' + s.name + u']'));
        }
        for (const Entry& e : s.entries)
            line(entryBytes(e));
    }
    return out;
}

bool TMemIniFile::UpdateFile(QString* error) const
{
    const QByteArray bytes = ToBytes();
    const QString key = m_fileName.isEmpty() ? QString() : fileKey(m_fileName);
    UnsavedFiles& files = unsaved();
    {
        const QMutexLocker lock(&files.mutex);
        // Nothing to write when the disc already holds these contents.
        if (m_onDisk && bytes == m_diskBytes && !files.contents.contains(key))
            return true;
    }
    QString cause;
    // Written with the lock released, so that a slow disc does not hold up users of other files.
    if (FileSync::SaveWhole(m_fileName, bytes, &cause)) {
        m_diskBytes = bytes;
        m_onDisk = true;
        const QMutexLocker lock(&files.mutex);
        // The file now holds these contents, so later readers take them from the disc again.
        files.contents.remove(key);
        files.told.remove(key);
        return true;
    }
    if (error)
        *error = cause;
    WriteFailureNotice notice;
    {
        const QMutexLocker lock(&files.mutex);
        // Replaces what an earlier failure kept, so readers get the latest contents.
        files.contents.insert(key, bytes);
        // A caller that takes the cause says it itself.
        if (!error && !files.told.contains(key)) {
            files.told.insert(key);
            notice = files.notice;
        }
    }
    // Called with the lock released: a notice that opens an INI file or sets another notice would
    // otherwise wait for the mutex forever.
    if (notice)
        notice(m_fileName, cause);
    return false;
}
