// Table engine over SQLite: creation, open modes and locks, password check, cursor, edits and maintenance.
#include "platform/TableEngine.h"

#include "platform/FileSync.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kCollation = "CP932NOCASE";
constexpr const char* kInfoTable = "TableInfo";
constexpr int kFormat = 1;
constexpr int kPasswordIterations = 20000;
// A stored count above this is damage: a huge count would hold an open for many minutes.
constexpr int kMaxPasswordIterations = 1000000;
// Temporary files of table creations: "." + the table's file name + "." + six characters.
constexpr int kTempSuffixLength = 6;

int g_createFailureStep = 0;
std::atomic<int> g_maxPageCount{0};

struct Cell
{
    enum Kind : quint8 {
        Null,
        Int,
        Bytes,
        Absent
    }; // the order SQLite gives storage classes; Absent: not read
    Kind kind = Null;
    qint64 i = 0;
    QByteArray b;

    static Cell integer(qint64 v)
    {
        Cell c;
        c.kind = Int;
        c.i = v;
        return c;
    }
    static Cell bytes(const QByteArray& v)
    {
        Cell c;
        if (!v.isEmpty()) {
            c.kind = Bytes;
            c.b = v;
        }
        return c;
    }
};
using Row = std::vector<Cell>;

struct IndexPart
{
    int field;
    bool fold;
};

QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString baseName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool isText(FieldType t)
{
    return t == FieldType::Alpha || t == FieldType::Memo;
}

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const int n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareCells(const Cell& a, const Cell& b, bool fold)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case Cell::Null:
    case Cell::Absent:
        return 0;
    case Cell::Int:
        return a.i == b.i ? 0 : (a.i < b.i ? -1 : 1);
    case Cell::Bytes:
        return fold ? TableEngine::compareIgnoringCase(a.b.constData(), a.b.size(), b.b.constData(),
                                                       b.b.size())
                    : compareBytes(a.b, b.b);
    }
    return 0;
}

// Walks CP932 text from its start and tells the single-byte characters from the bytes of double-byte ones, so
// that a trail byte (ア = 83 41) is never taken for a letter.
class SingleByteWalk
{
public:
    bool single(uchar c)
    {
        if (m_trail) {
            m_trail = false;
            return false;
        }
        m_trail = Cp932::isLeadByteValue(c);
        return !m_trail;
    }
    // Whether the next byte is the second of a double-byte character.
    bool inTrail() const { return m_trail; }

private:
    bool m_trail = false;
};

// The length of the leading part of text in which no single-byte ASCII letter stands: the bytes that every
// text equal to it ignoring case shares.
int caseFreeLength(const QByteArray& text)
{
    SingleByteWalk walk;
    for (int i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        if (walk.single(c) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return i;
    }
    return int(text.size());
}

// Text in the form the case-insensitive order compares: single-byte ASCII letters in lower case.
QByteArray foldedCase(QByteArray text)
{
    SingleByteWalk walk;
    for (char& ch : text)
        if (walk.single(uchar(ch)) && ch >= 'A' && ch <= 'Z')
            ch = char(ch + 32);
    return text;
}

// The least bytes above every text that begins with prefix; empty when there are none (all bytes FF).
QByteArray prefixEnd(QByteArray prefix)
{
    while (!prefix.isEmpty() && uchar(prefix.back()) == 0xFF)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = char(uchar(prefix.back()) + 1);
    return prefix;
}

// The least text above, in the case-insensitive order, every text whose folded form begins with folded (a
// text in folded form); empty when there is none.
QByteArray foldedPrefixEnd(const QByteArray& folded)
{
    QByteArray end = prefixEnd(folded);
    if (end.isEmpty())
        return end;
    const qsizetype last = end.size() - 1;
    SingleByteWalk walk;
    for (qsizetype i = 0; i < last; ++i)
        walk.single(uchar(end[i]));
    // A single-byte letter there ("@" + 1) would fold below the folded texts it has to stay above; no folded
    // text has a capital there, so the byte above "Z" bounds the same texts.
    if (walk.single(uchar(end[last])) && end[last] >= 'A' && end[last] <= 'Z')
        end[last] = 'Z' + 1;
    return end;
}

// What SQLite opens by itself beside a database file.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// True when nothing is there or a regular file is: lstat never waits, where opening a FIFO would.
bool regularOrMissing(const char* name)
{
    struct stat st;
    if (::lstat(name, &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

sqlite3_vfs* g_baseVfs = nullptr;

// Every file SQLite opens goes through here: a name that is there as anything but a regular file (a FIFO
// would hold the open for good, a device has no end, a link leads elsewhere) is refused, and a database is
// opened only while its companions are regular files or missing (the shared-memory index is opened by name
// later, past this check). An immutable database never opens them.
int guardedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (name) {
        bool regular = regularOrMissing(name);
        if ((flags & SQLITE_OPEN_MAIN_DB) && !sqlite3_uri_boolean(name, "immutable", 0))
            for (const char* suffix : kCompanionSuffixes)
                regular = regular && regularOrMissing((QByteArray(name) + suffix).constData());
        if (!regular) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    return g_baseVfs->xOpen(g_baseVfs, name, file, flags, outFlags);
}

// The name of the guarding file system layer, registered once over the default one.
const char* guardedVfs()
{
    static const char* const name = [] {
        static sqlite3_vfs guard;
        g_baseVfs = sqlite3_vfs_find(nullptr);
        guard = *g_baseVfs;
        guard.pNext = nullptr;
        guard.zName = "tovarel-regular";
        guard.xOpen = guardedOpen;
        sqlite3_vfs_register(&guard, 0);
        return guard.zName;
    }();
    return name;
}

// path with its folder resolved once: SQLite's no-follow open refuses a link anywhere in the path, and a
// data folder or a backup behind a link (a home folder on another disk) is as good as any other. The file
// itself stays as named, so a final link is still refused.
QString withResolvedFolder(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? path : folder + u'/' + info.fileName();
}

// Opens path through the guarding layer; a Detached file read-only as it lies (no lock, no journal).
int openDatabase(const QString& path, sqlite3** db, int flags, Table::Source from = Table::Source::Live)
{
    QByteArray name = QFile::encodeName(path);
    if (from == Table::Source::Detached) {
        name = "file:" +
               QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toPercentEncoding("/") +
               "?immutable=1";
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    }
    return sqlite3_open_v2(name.constData(), db, flags, guardedVfs());
}

int collate(void*, int an, const void* a, int bn, const void* b)
{
    return TableEngine::compareIgnoringCase(static_cast<const char*>(a), an, static_cast<const char*>(b), bn);
}

[[noreturn]] void raise(sqlite3* db, int rc, const QString& what)
{
    const QString msg =
        what + QLatin1String(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw TableLockedError(msg);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw TableDamagedError(msg);
    case SQLITE_CANTOPEN:
        throw TableMissingError(msg);
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE ||
            rc == SQLITE_CONSTRAINT_ROWID)
            throw KeyViolationError(msg);
        if (rc == SQLITE_CONSTRAINT_CHECK)
            throw FieldTooLongError(msg);
        break;
    default:
        break;
    }
    int errorNumber = db ? sqlite3_system_errno(db) : 0;
    if ((rc & 0xff) == SQLITE_FULL)
        errorNumber = ENOSPC;
    else if ((rc & 0xff) == SQLITE_READONLY && !errorNumber)
        errorNumber = EROFS;
    else if ((rc & 0xff) == SQLITE_PERM && !errorNumber)
        errorNumber = EACCES;
    throw TableError(TableErrorCode::General, msg, errorNumber);
}

// A prepared statement that is reset after every use, so no read transaction outlives a call.
class Stmt
{
public:
    Stmt() = default;
    Stmt(sqlite3* db, const QString& sql) { prepare(db, sql); }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void prepare(sqlite3* db, const QString& sql)
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db = db;
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                          &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            raise(db, rc, QLatin1String("prepare"));
    }
    void finalize()
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    bool valid() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    void bind(int i, const Cell& c)
    {
        switch (c.kind) {
        case Cell::Null:
        case Cell::Absent:
            sqlite3_bind_null(m_stmt, i);
            break;
        case Cell::Int:
            sqlite3_bind_int64(m_stmt, i, c.i);
            break;
        case Cell::Bytes:
            sqlite3_bind_blob(m_stmt, i, c.b.constData(), int(c.b.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    // Binds without a copy: the cell must stay unchanged until the statement is reset.
    void bindInPlace(int i, const Cell& c)
    {
        if (c.kind == Cell::Bytes)
            sqlite3_bind_blob(m_stmt, i, c.b.constData(), int(c.b.size()), SQLITE_STATIC);
        else
            bind(i, c);
    }
    void bindInt(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    // True while a row is there; raises on an error; resets itself at the end.
    bool step(const char* what)
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            raise(m_db, rc, QLatin1String(what));
        return false;
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Cell cell(int col) const
    {
        switch (sqlite3_column_type(m_stmt, col)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return Cell::integer(sqlite3_column_int64(m_stmt, col));
        case SQLITE_FLOAT:
            return Cell::integer(qint64(sqlite3_column_double(m_stmt, col)));
        default: {
            const void* p = sqlite3_column_blob(m_stmt, col);
            const int n = sqlite3_column_bytes(m_stmt, col);
            return Cell::bytes(QByteArray(static_cast<const char*>(p), n));
        }
        }
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

void exec(sqlite3* db, const QString& sql, const char* what)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        raise(db, rc, QLatin1String(what));
}

// The aggregate that gathers record numbers into the vector it was registered with.
constexpr const char* kCollectKeys = "tovarel_collect_keys";

void collectKey(sqlite3_context* context, int, sqlite3_value** values)
{
    try {
        static_cast<std::vector<qint64>*>(sqlite3_user_data(context))
            ->push_back(sqlite3_value_int64(values[0]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void collectDone(sqlite3_context* context)
{
    sqlite3_result_null(context);
}

void configure(sqlite3* db)
{
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_collation(db, kCollation, SQLITE_UTF8, nullptr, collate);
    exec(db, QStringLiteral("PRAGMA synchronous=FULL; PRAGMA cache_size=-32768"), "configure");
    if (const int pages = g_maxPageCount.load())
        exec(db, QStringLiteral("PRAGMA max_page_count=%1").arg(pages), "configure");
}

// A process killed inside a write leaves its journal behind. SQLite plays back and deletes a hot one on the
// first read, but one whose header was never finished (killed before any page reached the table) is not hot
// and would stay for good. One empty write transaction takes the journal over and, committed in DELETE mode,
// removes it; where another connection is writing, the journal is its own and stays.
void settleLeftJournal(sqlite3* db, const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path + QLatin1String("-journal")).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    sqlite3_busy_timeout(db, 0);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // Rewriting the version page is the smallest change that opens a journal.
        int version = 0;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            version = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        const QByteArray set = "PRAGMA user_version=" + QByteArray::number(version);
        if (sqlite3_exec(db, set.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, 5000);
}

const char* typeName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc:
        return "AutoInc";
    case FieldType::LongInt:
        return "LongInt";
    case FieldType::Alpha:
        return "Alpha";
    case FieldType::Logical:
        return "Logical";
    case FieldType::Memo:
        return "Memo";
    case FieldType::Timestamp:
        return "Timestamp";
    }
    return "";
}

std::optional<FieldType> typeFromName(const QString& s)
{
    for (FieldType t : {FieldType::AutoInc, FieldType::LongInt, FieldType::Alpha, FieldType::Logical,
                        FieldType::Memo, FieldType::Timestamp})
        if (s == QLatin1String(typeName(t)))
            return t;
    return std::nullopt;
}

QByteArray definitionToJson(const TableDef& def)
{
    QJsonArray fields;
    for (const FieldDef& f : def.fields)
        fields.append(QJsonObject{{"name", f.name}, {"type", typeName(f.type)}, {"size", f.size}});
    QJsonArray indexes;
    for (const IndexDef& i : def.indexes)
        indexes.append(QJsonObject{{"name", i.name},
                                   {"fields", QJsonArray::fromStringList(i.fields)},
                                   {"primary", i.primary},
                                   {"caseInsensitive", i.caseInsensitive}});
    return QJsonDocument(QJsonObject{{"fileName", def.fileName}, {"fields", fields}, {"indexes", indexes}})
        .toJson(QJsonDocument::Compact);
}

std::optional<TableDef> definitionFromJson(const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    TableDef def;
    def.fileName = o.value("fileName").toString();
    for (const QJsonValue& v : o.value("fields").toArray()) {
        const QJsonObject f = v.toObject();
        const auto type = typeFromName(f.value("type").toString());
        if (!type)
            return std::nullopt;
        def.fields.append({f.value("name").toString(), *type, f.value("size").toInt()});
    }
    for (const QJsonValue& v : o.value("indexes").toArray()) {
        const QJsonObject i = v.toObject();
        IndexDef idx;
        idx.name = i.value("name").toString();
        for (const QJsonValue& f : i.value("fields").toArray())
            idx.fields.append(f.toString());
        idx.primary = i.value("primary").toBool();
        idx.caseInsensitive = i.value("caseInsensitive").toBool();
        def.indexes.append(idx);
    }
    return def;
}

bool validIdentifier(const QString& s)
{
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

// Refuses a definition the engine could not honour, before anything is written.
void validate(const TableDef& def)
{
    auto bad = [&](const QString& why) {
        throw TableError(TableErrorCode::BadDefinition, def.fileName + QLatin1String(": ") + why);
    };
    if (def.fields.isEmpty())
        bad(QStringLiteral("no fields"));
    int autoIncs = 0;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (!validIdentifier(f.name))
            bad(QStringLiteral("bad field name \"%1\"").arg(f.name));
        if (def.fieldIndex(f.name) != i)
            bad(QStringLiteral("field \"%1\" twice").arg(f.name));
        if (f.type == FieldType::Alpha && (f.size < 1 || f.size > 255))
            bad(QStringLiteral("alpha field \"%1\" of size %2").arg(f.name).arg(f.size));
        if (f.type == FieldType::AutoInc)
            ++autoIncs;
    }
    int primaries = 0;
    QStringList names;
    for (const IndexDef& idx : def.indexes) {
        if (idx.fields.isEmpty())
            bad(QStringLiteral("index without fields"));
        for (const QString& name : idx.fields) {
            const int fi = def.fieldIndex(name);
            if (fi < 0)
                bad(QStringLiteral("index on unknown field \"%1\"").arg(name));
            if (def.fields[fi].type == FieldType::Memo)
                bad(QStringLiteral("index on memo field \"%1\"").arg(name));
        }
        if (idx.primary) {
            ++primaries;
            const FieldType t = def.fields[def.fieldIndex(idx.fields[0])].type;
            if (idx.fields.size() != 1 || (t != FieldType::AutoInc && t != FieldType::LongInt))
                bad(QStringLiteral("the primary key must be one integer field"));
        } else {
            if (!validIdentifier(idx.name) || names.contains(idx.name, Qt::CaseInsensitive))
                bad(QStringLiteral("bad or repeated index name \"%1\"").arg(idx.name));
            names.append(idx.name);
        }
    }
    if (primaries != 1)
        bad(QStringLiteral("exactly one primary key is needed"));
    if (autoIncs > 1)
        bad(QStringLiteral("more than one auto-increment field"));
    for (const IndexDef& idx : def.indexes)
        if (!idx.primary)
            continue;
        else if (autoIncs == 1 && def.fields[def.fieldIndex(idx.fields[0])].type != FieldType::AutoInc)
            bad(QStringLiteral("the auto-increment field must be the primary key"));
}

int primaryField(const TableDef& def)
{
    for (const IndexDef& idx : def.indexes)
        if (idx.primary)
            return def.fieldIndex(idx.fields[0]);
    return -1;
}

QString indexSqlName(const QString& table, const QString& index)
{
    return quoted(table + QLatin1Char('.') + index);
}

QString partExpr(const TableDef& def, const IndexPart& p)
{
    const QString col = quoted(def.fields[p.field].name);
    return p.fold ? QStringLiteral("CAST(%1 AS TEXT) COLLATE %2").arg(col, QLatin1String(kCollation)) : col;
}

QStringList schemaSql(const TableDef& def)
{
    const QString table = baseName(def.fileName);
    const int key = primaryField(def);
    QStringList cols;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        const QString q = quoted(f.name);
        QString col = q + QLatin1Char(' ');
        if (i == key)
            col += f.type == FieldType::AutoInc ? QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                : QLatin1String("INTEGER PRIMARY KEY");
        else if (f.type == FieldType::Alpha)
            col += QStringLiteral("BLOB CHECK(length(%1) <= %2)").arg(q).arg(f.size);
        else if (f.type == FieldType::Memo)
            col += QLatin1String("BLOB");
        else if (f.type == FieldType::Logical)
            col += QStringLiteral("INTEGER CHECK(%1 IN (0, 1))").arg(q);
        else
            col += QLatin1String("INTEGER");
        cols.append(col);
    }
    QStringList sql;
    sql.append(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), cols.join(QLatin1String(", "))));
    for (const IndexDef& idx : def.indexes) {
        if (idx.primary)
            continue;
        QStringList parts;
        for (const QString& name : idx.fields) {
            const int fi = def.fieldIndex(name);
            parts.append(partExpr(def, {fi, idx.caseInsensitive && isText(def.fields[fi].type)}));
        }
        // The rowid closes every SQLite index, so ties come in primary-key order.
        sql.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(indexSqlName(table, idx.name), quoted(table), parts.join(QLatin1String(", "))));
    }
    return sql;
}

QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const uchar*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<uchar*>(out.data())) != 1)
        throw TableError(TableErrorCode::General, QStringLiteral("password derivation failed"));
    return out;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames without ever replacing a table that appeared meanwhile; file systems without that rename
// (some network shares) get a hard link, and those without links a plain rename after a last look.
void moveIntoPlace(const QByteArray& from, const QByteArray& to, const QString& path)
{
    auto fail = [&](int err) {
        throw TableError(err == EEXIST ? TableErrorCode::Exists : TableErrorCode::General,
                         QStringLiteral("%1: create: %2").arg(path, qt_error_string(err)));
    };
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    if (::access(to.constData(), F_OK) == 0)
        fail(EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        fail(errno);
}

QString randomSuffix()
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uchar bytes[kTempSuffixLength];
    if (RAND_bytes(bytes, int(sizeof bytes)) != 1)
        throw TableError(TableErrorCode::General, QStringLiteral("no random bytes for a temporary name"));
    QString s;
    for (const uchar b : bytes)
        s += QLatin1Char(chars[b % (sizeof chars - 1)]);
    return s;
}

// Removes what killed table creations left in the folder: temporaries no live creation holds locked,
// and journals whose temporary is gone.
void removeStaleTemporaries(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*.DB.??????"), QStringLiteral(".*.DB.??????-journal")},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        const QByteArray file = QFile::encodeName(dir.filePath(name));
        if (name.endsWith(QLatin1String("-journal"))) {
            if (!QFileInfo::exists(dir.filePath(name.chopped(8))))
                ::unlink(file.constData());
            continue;
        }
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(file.constData());
            ::unlink((file + "-journal").constData());
        }
        ::close(fd);
    }
}

// Makes the file a table is built in before it goes to path: beside it under a temporary name, with the mode
// any new file of the user gets (the umask applies), locked while it is built so that a later sweep tells it
// from the leftover of a killed run. Answers the open descriptor; the name goes to *tmp.
int newTemporary(const QString& path, QByteArray* tmp)
{
    const QFileInfo fi(path);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *tmp = QFile::encodeName(fi.absolutePath() + QLatin1String("/.") + fi.fileName() + QLatin1Char('.') +
                                 randomSuffix());
        if (const int injected = FileSync::InjectedFailure(FileSync::Step::Open)) {
            errno = injected;
            break;
        }
        fd = ::open(tmp->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        throw TableError(TableErrorCode::General,
                         QStringLiteral("%1: cannot create: %2").arg(path, qt_error_string(error)), error);
    }
    ::flock(fd, LOCK_EX);
    return fd;
}

// The file a table is built in, from newTemporary, with the connection building it. Until keep(), leaving
// the scope (a failed build) closes both and removes the file and its journal.
class TemporaryTable
{
public:
    explicit TemporaryTable(const QString& path) : fd(newTemporary(path, &name)) {}
    TemporaryTable(const TemporaryTable&) = delete;
    TemporaryTable& operator=(const TemporaryTable&) = delete;
    ~TemporaryTable()
    {
        if (!m_kept) {
            if (db)
                sqlite3_close_v2(db);
            ::unlink(name.constData());
            ::unlink((name + "-journal").constData());
            ::close(fd);
        }
    }
    // The build is done: the file and the descriptor are the caller's.
    void keep() { m_kept = true; }

    QByteArray name;
    const int fd;
    sqlite3* db = nullptr;

private:
    bool m_kept = false;
};

// Wall-clock time without a zone, as the tables have always kept it.
qint64 toStored(const QDateTime& v)
{
    const QDateTime local = v.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
}

QDateTime fromStored(qint64 ms)
{
    const QDateTime u = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime(u.date(), u.time());
}

const char* kDateTimeFormat = "yyyy-MM-dd hh:mm:ss.zzz";

} // namespace

// ---------------------------------------------------------------------------------------------------------

int TableDef::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const IndexDef* TableDef::findIndex(const QString& name) const
{
    for (const IndexDef& idx : indexes)
        if (name.isEmpty() ? idx.primary : (!idx.primary && idx.name.compare(name, Qt::CaseInsensitive) == 0))
            return &idx;
    return nullptr;
}

TableError::TableError(TableErrorCode code, const QString& message, int errorNumber)
    : std::runtime_error(message.toUtf8().toStdString()), m_code(code), m_errorNumber(errorNumber)
{
}

namespace TableEngine {

void setCreateFailureStep(int step)
{
    g_createFailureStep = step;
}

void setMaxPageCount(int pages)
{
    g_maxPageCount = pages;
}

int compareIgnoringCase(const char* a, int aLen, const char* b, int bLen)
{
    // Equal bytes leave both texts at the same character boundaries, so only a byte that differs and is a
    // capital letter needs the walk from the start (kept as far as it went) to tell a letter from a trail
    // byte (ア = 83 41).
    SingleByteWalk walk;
    int walked = 0;
    const int n = std::min(aLen, bLen);
    for (int i = 0; i < n; ++i) {
        uchar ca = uchar(a[i]);
        uchar cb = uchar(b[i]);
        if (ca == cb)
            continue;
        const bool capital = (ca >= 'A' && ca <= 'Z') || (cb >= 'A' && cb <= 'Z');
        if (capital) {
            while (walked < i)
                walk.single(uchar(a[walked++]));
            if (!walk.inTrail()) {
                if (ca >= 'A' && ca <= 'Z')
                    ca = uchar(ca + 32);
                if (cb >= 'A' && cb <= 'Z')
                    cb = uchar(cb + 32);
            }
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return aLen == bLen ? 0 : (aLen < bLen ? -1 : 1);
}

} // namespace TableEngine

// ---------------------------------------------------------------------------------------------------------

TableSession& TableSession::global()
{
    static TableSession session;
    return session;
}

void TableSession::addPassword(const QString& password)
{
    if (!m_passwords.contains(password))
        m_passwords.append(password);
    m_verified.clear();
}

void TableSession::removePassword(const QString& password)
{
    m_passwords.removeAll(password);
    m_verified.clear();
}

void TableSession::removeAllPasswords()
{
    m_passwords.clear();
    m_verified.clear();
}

bool TableSession::holdsPassword(const QByteArray& salt, int iterations, const QByteArray& verifier) const
{
    const QByteArray cacheKey = salt + QByteArray::number(iterations) + verifier;
    const auto it = m_verified.constFind(cacheKey);
    if (it != m_verified.constEnd())
        return *it;
    bool ok = false;
    for (const QString& pw : m_passwords) {
        const QByteArray d = derive(ToAnsi(pw), salt, iterations);
        if (d.size() == verifier.size() &&
            CRYPTO_memcmp(d.constData(), verifier.constData(), size_t(d.size())) == 0) {
            ok = true;
            break;
        }
    }
    m_verified.insert(cacheKey, ok);
    return ok;
}

// ---------------------------------------------------------------------------------------------------------

struct Table::Private
{
    TableDef def;
    QString table; // SQL name
    int keyField = -1;
    sqlite3* db = nullptr;
    int lockFd = -1;
    TableState state = TableState::Inactive;

    // Order: the keys of the whole table in index order; the range is the slice [lo, hi).
    QString pendingIndex;
    const IndexDef* index = nullptr;
    std::vector<IndexPart> parts;
    std::vector<qint64> keys;
    size_t lo = 0;
    size_t hi = 0;
    QVariantList rangeStart;
    QVariantList rangeEnd;
    bool rangeOn = false;
    size_t pos = 0;
    bool bof = true;
    bool eof = true;
    qint64 dataVersion = -1;

    // The current record, read on demand; a walk reads the rows ahead of it in blocks of the fields it
    // has asked for, kept flat: one cell per row and asked-for field, by position in the order.
    static constexpr size_t kFirstBlock = 64;
    static constexpr size_t kBlock = 512;
    bool rowLoaded = false;
    bool rowFound = false;
    const Cell* rowCells = nullptr; // the current row: a whole record (rowWhole) or its cells in the block
    bool rowWhole = false;
    Row single; // the last record read whole
    Row emptyRow;
    size_t lastReadPos = SIZE_MAX;
    size_t blockFrom = 0; // positions [blockFrom, blockFrom + blockKeys.size()) of the order
    std::vector<qint64> blockKeys;
    std::vector<Cell> blockCells;
    std::vector<quint8> blockFound;
    size_t blockStride = 0; // cells per row: the fields asked for when the block was read
    // Fields a walk reads: only these come in blocks, the rest when first asked for.
    std::vector<int> wanted;
    std::vector<int> wantedSlot; // field -> its place in wanted, or -1
    bool blockStale = true;
    size_t blockStmtSize = 0;
    // Index keys of records read by searches of the order, by record number.
    static constexpr size_t kTuplesKept = 4096;
    std::unordered_map<qint64, Row> tuples;
    Row scratchTuple; // a key tuple that is not kept
    // The record being edited or inserted.
    Row buffer;
    std::vector<bool> changed;
    qint64 editKey = -1;

    Stmt selectRow;
    Stmt selectTuple;
    Stmt insertRow;
    Stmt deleteRow;
    Stmt versionStmt;
    Stmt selectBlock;
    Stmt beginStmt;
    Stmt commitStmt;
    bool readBatch = false;
    // UPDATE statements by the set of fields they write, so repeated edits of the same fields reuse one.
    std::unordered_map<std::string, std::unique_ptr<Stmt>> updates;
    // Searches through the indexes by their text: a caller repeats a few shapes of search.
    std::unordered_map<QString, std::unique_ptr<Stmt>> searches;
    // The searches of locates by the shape of their conditions (locateTerms) and order, in the current index.
    std::unordered_map<std::string, std::unique_ptr<Stmt>> locates;
    QString searchHead; // a search's text up to its conditions
    // Its order: by the fields of the index after the first n, which the conditions hold to one value each.
    std::vector<QString> searchOrders;
    std::vector<quint8> indexing; // by field: 1 when an index orders by it as it is, 2 ignoring case

    bool hasCurrent() const { return pos >= lo && pos < hi; }

    // Field numbers by the names callers spell them with; the definition compares names ignoring case.
    mutable QHash<QString, int> fieldNumbers;
    int fieldIndex(const QString& name) const
    {
        if (const auto it = fieldNumbers.constFind(name); it != fieldNumbers.cend())
            return *it;
        const int i = def.fieldIndex(name);
        if (i >= 0)
            fieldNumbers.insert(name, i);
        return i;
    }

    void closeAll()
    {
        for (Stmt* s : {&selectRow, &selectTuple, &insertRow, &deleteRow, &versionStmt, &selectBlock,
                        &beginStmt, &commitStmt})
            s->finalize();
        updates.clear();
        searches.clear();
        locates.clear();
        fieldNumbers.clear();
        indexing.clear();
        readBatch = false;
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
        if (lockFd >= 0)
            ::close(lockFd); // releases the flock
        lockFd = -1;
        state = TableState::Inactive;
        keys.clear();
        lo = hi = pos = 0;
        bof = eof = true;
        dropCache();
        buffer.clear();
        rangeOn = false;
        index = nullptr;
        parts.clear();
    }

    qint64 currentVersion()
    {
        versionStmt.step("data version");
        const qint64 v = sqlite3_column_int64(versionStmt.get(), 0);
        versionStmt.reset();
        return v;
    }

    QString orderBy(size_t from = 0) const
    {
        QStringList e;
        if (index && !index->primary)
            for (size_t i = from; i < parts.size(); ++i)
                e.append(partExpr(def, parts[i]));
        e.append(QStringLiteral("rowid"));
        return e.join(QLatin1String(", "));
    }

    void useIndex(const IndexDef* idx)
    {
        index = idx;
        locates.clear();
        tuples.clear();
        parts.clear();
        QString tupleColumns;
        for (const QString& name : idx->fields) {
            const int fi = def.fieldIndex(name);
            parts.push_back({fi, idx->caseInsensitive && isText(def.fields[fi].type)});
        }
        if (!idx->primary) {
            QStringList cols;
            for (const IndexPart& p : parts)
                cols.append(quoted(def.fields[p.field].name));
            selectTuple.prepare(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                        .arg(cols.join(QLatin1String(", ")), quoted(table)));
            // A search reads its key values as the index holds them, so that the index alone answers it.
            QStringList exprs;
            for (const IndexPart& p : parts)
                exprs.append(partExpr(def, p));
            tupleColumns = QLatin1String(", ") + exprs.join(QLatin1String(", "));
        }
        searchHead = QStringLiteral("SELECT rowid%1 FROM %2 WHERE ").arg(tupleColumns, quoted(table));
        // SQLite sorts the matches of an equal value of an expression again unless the expression is left
        // out of the order.
        searchOrders.clear();
        for (size_t n = 0; n <= parts.size(); ++n)
            searchOrders.push_back(QLatin1String(" ORDER BY ") + orderBy(n));
    }

    void readTuple(qint64 key, Row& out) { out = tupleOf(key); }

    // The index key values of record key; valid until the next call.
    const Row& tupleOf(qint64 key)
    {
        if (index->primary) {
            scratchTuple.assign(1, Cell::integer(key));
            return scratchTuple;
        }
        // Searches of the order pass the same middle records again and again: their keys are kept.
        if (const auto it = tuples.find(key); it != tuples.end())
            return it->second;
        selectTuple.bindInt(1, key);
        if (!selectTuple.step("read key")) {
            scratchTuple.assign(parts.size(), Cell());
            return scratchTuple;
        }
        Row out(parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
            out[i] = selectTuple.cell(int(i));
        selectTuple.reset();
        if (tuples.size() >= kTuplesKept)
            tuples.clear();
        return tuples.emplace(key, std::move(out)).first->second;
    }

    int comparePrefix(const Row& tuple, const Row& key) const
    {
        for (size_t i = 0; i < key.size() && i < tuple.size(); ++i)
            if (const int c = compareCells(tuple[i], key[i], parts[i].fold))
                return c;
        return 0;
    }

    // First position in [from, to) whose key prefix is not below (upper: above) the given key.
    size_t bound(const Row& key, size_t from, size_t to, bool upper)
    {
        size_t a = from;
        size_t b = to;
        while (a < b) {
            const size_t mid = a + (b - a) / 2;
            const int c = comparePrefix(tupleOf(keys[mid]), key);
            if (upper ? c <= 0 : c < 0)
                a = mid + 1;
            else
                b = mid;
        }
        return a;
    }

    // The record at position i of the order against a record with this key tuple and key: below, equal,
    // above.
    int compareAt(size_t i, const Row& tuple, qint64 key)
    {
        const int c = comparePrefix(tupleOf(keys[i]), tuple);
        if (c)
            return c;
        return keys[i] < key ? -1 : (keys[i] > key ? 1 : 0);
    }

    // Where a record with this key belongs in the whole order.
    size_t slotFor(qint64 key)
    {
        Row target;
        readTuple(key, target);
        size_t a = 0;
        size_t b = keys.size();
        while (a < b) {
            const size_t mid = a + (b - a) / 2;
            if (compareAt(mid, target, key) < 0)
                a = mid + 1;
            else
                b = mid;
        }
        return a;
    }

    // Where the record key, whose index key values are tuple, stands in the order; SIZE_MAX when it is not
    // there. A search of the order narrows the place down to a window that is then looked through, so that
    // only records near the top of the search are read, and those are kept from search to search.
    size_t positionOf(qint64 key, const Row& tuple)
    {
        if (index->primary) {
            const auto it = std::lower_bound(keys.begin(), keys.end(), key);
            return it != keys.end() && *it == key ? size_t(it - keys.begin()) : SIZE_MAX;
        }
        static constexpr size_t kWindow = 1024;
        size_t a = 0;
        size_t b = keys.size();
        while (b - a > kWindow) {
            const size_t mid = a + (b - a) / 2;
            if (compareAt(mid, tuple, key) < 0)
                a = mid + 1;
            else
                b = mid;
        }
        // The record is at b when it is the one the last step met.
        const auto from = keys.begin() + qint64(a);
        const auto to = keys.begin() + qint64(std::min(b + 1, keys.size()));
        auto it = std::find(from, to, key);
        if (it == to) { // the order and the records disagree: look through all of it
            it = std::find(keys.begin(), keys.end(), key);
            if (it == keys.end())
                return SIZE_MAX;
        }
        return size_t(it - keys.begin());
    }

    // Runs a search whose answers come in the order of the cursor; visit takes each record's number and
    // index key values and answers whether to go on.
    // held: how many leading fields of the index the conditions hold to one value each (in its comparison).
    template <class Visit> void search(const QStringList& where, const Row& binds, size_t held, Visit visit)
    {
        const QString sql = searchText(where, held);
        auto it = searches.find(sql);
        if (it == searches.end()) {
            if (searches.size() >= 32) // ever new shapes: keep the cache small
                searches.clear();
            it = searches.emplace(sql, std::make_unique<Stmt>(db, sql)).first;
        }
        run(*it->second, binds, visit);
    }

    QString searchText(const QStringList& where, size_t held) const
    {
        return searchHead + where.join(QLatin1String(" AND ")) +
               searchOrders[std::min(held, searchOrders.size() - 1)];
    }

    // Runs a prepared search with its values.
    template <class Visit> void run(Stmt& q, const Row& binds, Visit visit)
    {
        struct Done
        {
            Stmt& q;
            ~Done() { q.reset(); }
        } done{q};
        for (size_t i = 0; i < binds.size(); ++i)
            q.bindInPlace(int(i + 1), binds[i]);
        Row tuple(parts.size());
        while (q.step("search")) {
            const qint64 key = sqlite3_column_int64(q.get(), 0);
            if (!index->primary)
                for (size_t i = 0; i < parts.size(); ++i)
                    tuple[i] = q.cell(int(i + 1));
            if (!visit(key, tuple))
                return;
        }
    }

    // The place of the first record of the order whose leading index key values are key, found through the
    // index; none when no record has them, SIZE_MAX when the order does not hold the one found.
    std::optional<size_t> seekKey(const Row& key)
    {
        QStringList where;
        Row binds;
        for (size_t i = 0; i < key.size(); ++i) {
            const QString e = partExpr(def, parts[i]);
            if (key[i].kind == Cell::Null) {
                where.append(e + QLatin1String(" IS NULL"));
                continue;
            }
            where.append(e + (parts[i].fold ? QLatin1String(" = CAST(? AS TEXT)") : QLatin1String(" = ?")));
            binds.push_back(key[i]);
        }
        std::optional<size_t> found;
        search(where, binds, key.size(), [&](qint64 k, const Row& tuple) {
            found = positionOf(k, tuple);
            return false;
        });
        return found;
    }

    // Whether an index orders by the field as it is (folded false) or ignoring case (folded true).
    bool indexed(int field, bool folded)
    {
        if (indexing.empty()) {
            indexing.assign(size_t(def.fields.size()), 0);
            for (const IndexDef& idx : def.indexes)
                if (!idx.primary)
                    for (const QString& name : idx.fields) {
                        const int fi = def.fieldIndex(name);
                        indexing[size_t(fi)] |= idx.caseInsensitive && isText(def.fields[fi].type) ? 2 : 1;
                    }
        }
        return indexing[size_t(field)] & (folded ? 2 : 1);
    }

    // How many leading fields of the index a locate holds to one value each, as the index compares them.
    size_t heldParts(const std::vector<std::pair<int, Cell>>& located, LocateOptions options) const
    {
        size_t n = 0;
        for (; n < parts.size() && !index->primary; ++n) {
            const auto it = std::find_if(located.begin(), located.end(),
                                         [&](const auto& l) { return l.first == parts[n].field; });
            if (it == located.end())
                break;
            const Cell& v = it->second;
            if (v.kind == Cell::Bytes && (options.partialKey || (options.caseInsensitive && !parts[n].fold &&
                                                                 caseFreeLength(v.b) < v.b.size())))
                break;
        }
        return n;
    }

    // The test of a locate on one field, and the bounds every match keeps, so that an index on the field
    // can seek where the test alone would read every record. The conditions' text is built only when where
    // is given; shape gets a mark of every condition, so that equal shapes have equal texts.
    void locateTerms(int field, const Cell& value, LocateOptions options, QStringList* where, Row& binds,
                     std::string& shape)
    {
        shape += char(field & 0xff);
        shape += char(field >> 8);
        const auto term = [&](char mark, const auto& text) {
            shape += mark;
            if (where)
                where->append(text());
        };
        const auto col = [&] { return quoted(def.fields[field].name); };
        const auto folded = [&] { return partExpr(def, {field, true}); };
        const bool rawIndex = indexed(field, false);
        const bool foldedIndex = indexed(field, true);
        if (value.kind == Cell::Null) {
            term('n', [&] { return col() + QLatin1String(" IS NULL"); });
            if (foldedIndex)
                term('N', [&] { return folded() + QLatin1String(" IS NULL"); });
            return;
        }
        if (value.kind != Cell::Bytes) {
            term('=', [&] { return col() + QLatin1String(" = ?"); });
            binds.push_back(value);
            return;
        }
        const auto tested = [&] {
            return options.partialKey ? QStringLiteral("substr(%1, 1, ?)").arg(col()) : col();
        };
        // Ignoring case, the bounds of a prefix on a case-insensitive index hold exactly its matches: no
        // record needs the test.
        const bool exactRange = options.caseInsensitive && options.partialKey && foldedIndex;
        if (!exactRange) {
            if (options.partialKey)
                binds.push_back(Cell::integer(value.b.size()));
            if (options.caseInsensitive)
                term(options.partialKey ? 'P' : 'C', [&] {
                    return QStringLiteral("CAST(%1 AS TEXT) COLLATE %2 = CAST(? AS TEXT)")
                        .arg(tested(), QLatin1String(kCollation));
                });
            else
                term(options.partialKey ? 'p' : 'c', [&] { return tested() + QLatin1String(" = ?"); });
            binds.push_back(value);
        }
        // Texts from from up to below end.
        const auto range = [&](char mark, const auto& expr, const QByteArray& from, const QByteArray& end,
                               QLatin1String sign) {
            term(mark, [&] { return expr() + QLatin1String(" >= ") + sign; });
            binds.push_back(Cell::bytes(from));
            if (!end.isEmpty()) {
                term(mark, [&] { return expr() + QLatin1String(" < ") + sign; });
                binds.push_back(Cell::bytes(end));
            }
        };
        if (rawIndex && (options.partialKey || options.caseInsensitive)) {
            // Ignoring case, the bytes before the first letter are the same in every match.
            const QByteArray same = options.caseInsensitive ? value.b.left(caseFreeLength(value.b)) : value.b;
            if (!options.partialKey && same.size() == value.b.size()) {
                term('e', [&] { return col() + QLatin1String(" = ?"); });
                binds.push_back(value);
            } else if (!same.isEmpty()) {
                range('r', col, same, prefixEnd(same), QLatin1String("?"));
            }
        }
        if (foldedIndex && !(options.caseInsensitive && !options.partialKey)) {
            if (options.partialKey) {
                const QByteArray prefix = foldedCase(value.b);
                range('R', folded, value.b, exactRange ? foldedPrefixEnd(prefix) : prefixEnd(prefix),
                      QLatin1String("CAST(? AS TEXT)"));
            } else {
                term('E', [&] { return folded() + QLatin1String(" = CAST(? AS TEXT)"); });
                binds.push_back(value);
            }
        }
    }

    // True when the record at position at still sorts between its neighbours (an edit that left its index
    // fields alone).
    bool staysAt(size_t at, qint64 key)
    {
        if (index->primary)
            return true;
        Row target;
        readTuple(key, target);
        return (at == 0 || compareAt(at - 1, target, key) < 0) &&
               (at + 1 >= keys.size() || compareAt(at + 1, target, key) > 0);
    }

    Cell toCell(int fi, const QVariant& v, bool check) const;

    // The UPDATE of the changed fields of the edit buffer, prepared once per set of fields.
    Stmt& updateFor()
    {
        std::string sig(changed.size(), '0');
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i])
                sig[i] = '1';
        auto it = updates.find(sig);
        if (it != updates.end())
            return *it->second;
        if (updates.size() >= 64) // edits of ever new field sets: keep the cache small
            updates.clear();
        QStringList sets;
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i])
                sets.append(quoted(def.fields[int(i)].name) + QLatin1String(" = ?"));
        auto stmt = std::make_unique<Stmt>(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                                   .arg(quoted(table), sets.join(QLatin1String(", "))));
        return *updates.emplace(std::move(sig), std::move(stmt)).first->second;
    }

    Row keyCells(const QVariantList& key) const
    {
        if (size_t(key.size()) > parts.size())
            throw TableError(
                TableErrorCode::BadValue,
                QStringLiteral("%1: the key has more values than the index fields").arg(def.fileName));
        Row r;
        for (int i = 0; i < key.size(); ++i)
            r.push_back(toCell(parts[size_t(i)].field, key[i], false));
        return r;
    }

    void computeRange()
    {
        lo = 0;
        hi = keys.size();
        if (!rangeOn)
            return;
        if (!rangeStart.isEmpty())
            lo = bound(keyCells(rangeStart), 0, keys.size(), false);
        if (!rangeEnd.isEmpty())
            hi = std::max(lo, bound(keyCells(rangeEnd), lo, keys.size(), true));
    }

    void dropCache()
    {
        tuples.clear();
        blockKeys.clear();
        blockCells.clear();
        blockFound.clear();
        single.clear();
        rowLoaded = false;
        lastReadPos = SIZE_MAX;
    }

    void loadKeys()
    {
        dropCache();
        dataVersion = currentVersion();
        keys.clear();
        if (index->primary) {
            // Any index holds every record number: SQLite reads the smallest one, far fewer pages than
            // the records themselves, and the numbers are put in order here.
            // One step: the numbers come to an aggregate instead of a result row each.
            const auto collect = [this](const QString& from) {
                keys.clear();
                Stmt q(db, QStringLiteral("SELECT %1(rowid) FROM %2").arg(QLatin1String(kCollectKeys), from));
                q.step("read order");
                q.reset();
            };
            try {
                collect(quoted(table));
            } catch (const TableDamagedError&) {
                // A damaged index must not keep the records from being read (and repaired).
                collect(quoted(table) + QLatin1String(" NOT INDEXED"));
            }
            if (!std::is_sorted(keys.begin(), keys.end()))
                std::sort(keys.begin(), keys.end());
        } else {
            Stmt q(db, QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(quoted(table), orderBy()));
            while (q.step("read order"))
                keys.push_back(sqlite3_column_int64(q.get(), 0));
        }
        computeRange();
        rowLoaded = false;
    }

    // After a load: the same record when it is still within the range, else the first.
    void reposition(qint64 key)
    {
        const auto it = std::find(keys.begin() + qint64(lo), keys.begin() + qint64(hi), key);
        if (key >= 0 && it != keys.begin() + qint64(hi)) {
            pos = size_t(it - keys.begin());
            bof = eof = false;
        } else {
            goFirst();
        }
    }

    void goFirst()
    {
        pos = lo;
        bof = true;
        eof = lo == hi;
        rowLoaded = false;
    }

    qint64 key() const { return hasCurrent() ? keys[pos] : -1; }

    void reloadWhenChanged()
    {
        if (currentVersion() != dataVersion) {
            const qint64 k = key();
            loadKeys();
            reposition(k);
        }
    }

    // The whole current record (or the record being edited); rowFound tells whether it is there.
    const Row& current()
    {
        if (state == TableState::Edit || state == TableState::Insert)
            return buffer;
        if (!rowLoaded || !rowWhole)
            readWhole();
        return rowFound ? single : emptyRow;
    }

    void readWhole()
    {
        rowLoaded = true;
        rowWhole = true;
        rowFound = false;
        rowCells = nullptr;
        if (!hasCurrent())
            return;
        single.clear();
        selectRow.bindInt(1, keys[pos]);
        if (selectRow.step("read record")) {
            const size_t n = size_t(def.fields.size());
            single.resize(n);
            for (size_t i = 0; i < n; ++i)
                single[i] = selectRow.cell(int(i));
            selectRow.reset();
            rowFound = true;
            rowCells = single.data();
        }
        lastReadPos = pos;
    }

    // Places rowCells on the current record: from the block, from a new block when the cursor walks on
    // from the last read, else by reading the record whole.
    void locateRow()
    {
        if (rowLoaded)
            return;
        if (!hasCurrent()) {
            rowLoaded = true;
            rowFound = false;
            rowCells = nullptr;
            return;
        }
        if (!inBlock(pos)) {
            const bool forward = lastReadPos != SIZE_MAX && pos == lastReadPos + 1;
            const bool backward = lastReadPos != SIZE_MAX && pos + 1 == lastReadPos;
            if (!forward && !backward) {
                readWhole();
                return;
            }
            fill(forward);
        }
        const size_t r = pos - blockFrom;
        rowLoaded = true;
        rowWhole = false;
        rowFound = blockFound[r] != 0;
        rowCells = rowFound ? blockCells.data() + r * blockStride : nullptr;
        lastReadPos = pos;
    }

    bool inBlock(size_t p) const
    {
        return p >= blockFrom && p - blockFrom < blockKeys.size() && blockKeys[p - blockFrom] == keys[p];
    }

    // One field of the current record; a field the block left out is read now and joins the next blocks.
    // Without a current record every field reads null; a record deleted under the cursor is an error.
    const Cell& cell(int f)
    {
        if (state == TableState::Edit || state == TableState::Insert)
            return buffer[size_t(f)];
        locateRow();
        if (!rowFound)
            return missingCell();
        if (rowWhole)
            return rowCells[f];
        const int s = wantedSlot.empty() ? -1 : wantedSlot[size_t(f)];
        if (s >= 0 && size_t(s) < blockStride)
            return rowCells[s];
        if (s < 0) {
            if (wantedSlot.empty())
                wantedSlot.assign(size_t(def.fields.size()), -1);
            wantedSlot[size_t(f)] = int(wanted.size());
            wanted.push_back(f);
            blockStale = true;
        }
        blockKeys.clear(); // the next rows come in a new block that has the field
        const size_t keep = lastReadPos;
        readWhole(); // a single read of the whole record
        lastReadPos = keep;
        return rowFound ? single[size_t(f)] : missingCell();
    }

    const Cell& missingCell()
    {
        if (hasCurrent())
            recordMissing(keys[pos]);
        static const Cell null;
        return null;
    }

    // The order names a record that the table does not hold. Deleted by another writer only when one has
    // written since the order was read; otherwise the indexes and the records disagree: the table is damaged.
    [[noreturn]] void recordMissing(qint64 key)
    {
        if (currentVersion() == dataVersion)
            throw TableDamagedError(
                def.fileName +
                QStringLiteral(": record %1 is in the index but not in the table; the table is damaged")
                    .arg(key));
        throw RecordGoneError(def.fileName +
                              QStringLiteral(": record %1 was deleted by another user").arg(key));
    }

    // Reads the rows of the walk ahead of the cursor: a run of the primary key as one range, other orders
    // by their record numbers.
    void fill(bool forward)
    {
        const bool byKey = index->primary;
        // A walk that goes on takes bigger blocks; a short look at a few rows stays cheap.
        const size_t size =
            (!blockKeys.empty() && (forward ? pos == blockFrom + blockKeys.size() : pos + 1 == blockFrom))
                ? kBlock
                : kFirstBlock;
        const size_t from = forward ? pos : (pos + 1 >= lo + size ? pos + 1 - size : lo);
        const size_t to = forward ? std::min(hi, pos + size) : pos + 1;
        const size_t stmtSize = byKey ? 0 : size;
        if (blockStale || blockStmtSize != stmtSize) {
            QStringList cols;
            for (int f : wanted)
                cols.append(quoted(def.fields[f].name));
            const QString list =
                cols.isEmpty() ? QString() : QLatin1String(", ") + cols.join(QLatin1String(", "));
            if (byKey) {
                selectBlock.prepare(
                    db, QStringLiteral("SELECT rowid%1 FROM %2 WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
                            .arg(list, quoted(table)));
            } else {
                QStringList marks(qsizetype(size), QStringLiteral("?"));
                selectBlock.prepare(
                    db, QStringLiteral("SELECT rowid%1 FROM %2 WHERE rowid IN (%3) ORDER BY rowid")
                            .arg(list, quoted(table), marks.join(QLatin1String(", "))));
            }
            blockStmtSize = stmtSize;
            blockStale = false;
        }
        blockFrom = from;
        blockKeys.assign(keys.begin() + qint64(from), keys.begin() + qint64(to));
        blockStride = wanted.size();
        const size_t rows = blockKeys.size();
        blockFound.assign(rows, 0);
        blockCells.assign(rows * blockStride, Cell());
        // Rows come in record-number order; each finds its place in the block through that order (the
        // primary-key order is that order already), and a row another user added meanwhile is passed over.
        const bool ascending = byKey && std::is_sorted(blockKeys.begin(), blockKeys.end());
        std::vector<std::pair<qint64, size_t>> order;
        if (!ascending) {
            order.reserve(rows);
            for (size_t i = 0; i < rows; ++i)
                order.emplace_back(blockKeys[i], i);
            std::sort(order.begin(), order.end());
        }
        const auto keyAt = [&](size_t i) { return ascending ? blockKeys[i] : order[i].first; };
        if (byKey) {
            selectBlock.bindInt(1, keyAt(0));
            selectBlock.bindInt(2, keyAt(rows - 1));
        } else {
            for (size_t i = 0; i < size; ++i)
                if (i < rows)
                    selectBlock.bindInt(int(i + 1), blockKeys[i]);
                else
                    selectBlock.bind(int(i + 1), Cell());
        }
        size_t next = 0;
        while (selectBlock.step("read records")) {
            const qint64 k = sqlite3_column_int64(selectBlock.get(), 0);
            while (next < rows && keyAt(next) < k)
                ++next;
            if (next >= rows || keyAt(next) != k)
                continue;
            const size_t at = ascending ? next : order[next].second;
            ++next;
            blockFound[at] = 1;
            Cell* out = blockCells.data() + at * blockStride;
            for (size_t i = 0; i < blockStride; ++i)
                out[i] = wanted[i] == keyField ? Cell::integer(k) : selectBlock.cell(int(i + 1));
        }
    }

    // One read transaction around a series of lookups, instead of one lock and header check per lookup.
    class ReadScope
    {
    public:
        explicit ReadScope(Private& p) : m_p(p)
        {
            if (p.db && sqlite3_get_autocommit(p.db)) {
                p.beginStmt.step("begin");
                m_began = true;
            }
        }
        ~ReadScope()
        {
            if (m_began) {
                sqlite3_step(m_p.commitStmt.get());
                sqlite3_reset(m_p.commitStmt.get());
            }
        }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Private& m_p;
        bool m_began = false;
    };

    void requireActive() const
    {
        if (state == TableState::Inactive)
            throw TableError(TableErrorCode::WrongState,
                             def.fileName + QLatin1String(": the table is not open"));
    }
    void requireBrowse() const
    {
        requireActive();
        if (state != TableState::Browse)
            throw TableError(TableErrorCode::WrongState,
                             def.fileName + QLatin1String(": a record is being edited"));
    }
};

Cell Table::Private::toCell(int fi, const QVariant& v, bool check) const
{
    const FieldDef& f = def.fields[fi];
    if (!v.isValid() || v.isNull())
        return {};
    auto badValue = [&]() -> Cell {
        throw TableError(
            TableErrorCode::BadValue,
            QStringLiteral("%1: no value of field \"%2\": %3").arg(def.fileName, f.name, v.toString()));
    };
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo: {
        QByteArray bytes;
        if (v.typeId() == QMetaType::QByteArray)
            bytes = v.toByteArray();
        else if (v.typeId() == QMetaType::QString)
            bytes = ToAnsi(v.toString());
        else if (v.canConvert<QString>())
            bytes = v.toString().toLatin1();
        else
            return badValue();
        if (check && f.type == FieldType::Alpha && bytes.size() > f.size)
            throw FieldTooLongError(
                QStringLiteral("%1: field \"%2\" holds at most %3 bytes, the value has %4")
                    .arg(def.fileName, f.name)
                    .arg(f.size)
                    .arg(bytes.size()));
        return Cell::bytes(bytes);
    }
    case FieldType::Timestamp:
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? Cell::integer(toStored(dt)) : Cell();
        }
        if (v.typeId() == QMetaType::QDate)
            return Cell::integer(toStored(v.toDate().startOfDay()));
        if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            QDateTime dt = QDateTime::fromString(s, QLatin1String(kDateTimeFormat));
            if (!dt.isValid())
                dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return dt.isValid() ? Cell::integer(toStored(dt)) : badValue();
        }
        return badValue();
    case FieldType::Logical:
        if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                return Cell::integer(1);
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                return Cell::integer(0);
            return badValue();
        }
        return Cell::integer(v.toLongLong() != 0 ? 1 : 0);
    case FieldType::AutoInc:
    case FieldType::LongInt: {
        if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            const qint64 n = s.toLongLong(&ok);
            return ok && n >= INT32_MIN && n <= INT32_MAX ? Cell::integer(n) : badValue();
        }
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return badValue();
        return Cell::integer(n);
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------

Table::Table(TableSession& session) : m_session(session), d(std::make_unique<Private>()) {}

Table::~Table()
{
    d->closeAll();
}

void Table::createTable(const QString& path, const TableDef& def, const QString& password)
{
    validate(def);
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw TableMissingError(QStringLiteral("%1: the folder does not exist").arg(path));
    if (fi.exists())
        throw TableError(TableErrorCode::Exists, QStringLiteral("%1: the table exists").arg(path));

    removeStaleTemporaries(folder);
    TemporaryTable built(path);
    sqlite3*& db = built.db;
    auto stepDone = [](int step) {
        if (g_createFailureStep == step)
            throw TableError(TableErrorCode::General,
                             QStringLiteral("creation stopped at step %1").arg(step));
    };
    const int rc = openDatabase(QFile::decodeName(built.name), &db, SQLITE_OPEN_READWRITE);
    if (rc != SQLITE_OK)
        raise(db, rc, QStringLiteral("%1: create").arg(path));
    configure(db);
    exec(db, QStringLiteral("BEGIN"), "create");
    exec(db, QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value BLOB)").arg(quoted(kInfoTable)),
         "create");
    Stmt info(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(quoted(kInfoTable)));
    // Keys and readable values as text, so that the record reads plainly in any SQLite tool.
    auto put = [&](const char* key, const QByteArray& value, bool text = true) {
        sqlite3_bind_text(info.get(), 1, key, -1, SQLITE_TRANSIENT);
        if (text)
            sqlite3_bind_text(info.get(), 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        else
            info.bind(2, Cell::bytes(value));
        info.step("create");
        info.reset();
    };
    put("format", QByteArray::number(kFormat));
    put("definition", definitionToJson(def));
    if (!password.isEmpty()) {
        QByteArray salt(16, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<uchar*>(salt.data()), int(salt.size())) != 1)
            throw TableError(TableErrorCode::General,
                             QStringLiteral("no random bytes for the password salt"));
        put("password.salt", salt, false);
        put("password.iterations", QByteArray::number(kPasswordIterations));
        put("password.verifier", derive(ToAnsi(password), salt, kPasswordIterations), false);
    }
    info.finalize();
    stepDone(1);
    const QStringList sql = schemaSql(def);
    exec(db, sql.first(), "create");
    stepDone(2);
    for (int i = 1; i < sql.size(); ++i)
        exec(db, sql[i], "create index");
    stepDone(3);
    exec(db, QStringLiteral("COMMIT"), "create");
    const int closeRc = sqlite3_close(db);
    db = nullptr;
    if (closeRc != SQLITE_OK)
        raise(nullptr, closeRc, QStringLiteral("%1: create").arg(path));
    stepDone(4);
    moveIntoPlace(built.name, QFile::encodeName(path), path);
    built.keep();
    ::close(built.fd);
    syncFolder(folder);
}

namespace {

bool sameDefinition(const TableDef& a, const TableDef& b)
{
    const auto sameName = [](const QString& x, const QString& y) {
        return x.compare(y, Qt::CaseInsensitive) == 0;
    };
    if (!sameName(a.fileName, b.fileName) || a.fields.size() != b.fields.size() ||
        a.indexes.size() != b.indexes.size())
        return false;
    for (qsizetype i = 0; i < a.fields.size(); ++i) {
        const FieldDef& x = a.fields[i];
        const FieldDef& y = b.fields[i];
        if (!sameName(x.name, y.name) || x.type != y.type || x.size != y.size)
            return false;
    }
    for (qsizetype i = 0; i < a.indexes.size(); ++i) {
        const IndexDef& x = a.indexes[i];
        const IndexDef& y = b.indexes[i];
        if (!sameName(x.name, y.name) || x.primary != y.primary || x.caseInsensitive != y.caseInsensitive ||
            x.fields.size() != y.fields.size())
            return false;
        for (qsizetype f = 0; f < x.fields.size(); ++f)
            if (!sameName(x.fields[f], y.fields[f]))
                return false;
    }
    return true;
}

// The checks of verifyTableFile on an open database; what names the file in the messages.
void verifyDatabase(sqlite3* db, const TableDef& expected, const TableSession& session, const QString& what)
{
    const auto refuse = [&](const QString& why) {
        throw TableDamagedError(what + QLatin1String(": ") + why);
    };
    {
        Stmt q(db, QStringLiteral("PRAGMA integrity_check"));
        if (!q.step("integrity check") ||
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)), "ok") != 0)
            refuse(QStringLiteral("the file is not sound"));
    }
    // Every object of the schema: the table and its indexes as the definition makes them, the engine's
    // information table and SQLite's own; no trigger, no view, nothing else.
    QStringList wanted = schemaSql(expected);
    const QString table = baseName(expected.fileName);
    bool infoTable = false;
    {
        Stmt q(db, QStringLiteral("SELECT type, name, sql FROM sqlite_schema"));
        while (q.step("schema")) {
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)));
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 1)));
            const QString sql =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 2)));
            if (name == QLatin1String(kInfoTable) && type == QLatin1String("table")) {
                infoTable = true;
                continue;
            }
            if (name.startsWith(QLatin1String("sqlite_autoindex_")) ||
                name == QLatin1String("sqlite_sequence"))
                continue;
            if (!wanted.removeOne(sql))
                refuse(QStringLiteral("not a table of this program (%1 \"%2\")").arg(type, name));
        }
    }
    if (!infoTable)
        refuse(QStringLiteral("not a table file"));
    if (!wanted.isEmpty())
        refuse(QStringLiteral("not a table of this program (the table or an index is missing)"));

    QHash<QByteArray, QByteArray> info;
    {
        Stmt q(db, QStringLiteral("SELECT key, value FROM %1").arg(quoted(kInfoTable)));
        const auto bytes = [&q](int column) {
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(q.get(), column)),
                              sqlite3_column_bytes(q.get(), column));
        };
        while (q.step("table information"))
            info.insert(bytes(0), bytes(1));
    }
    if (info.value("format").toInt() != kFormat)
        refuse(QStringLiteral("unknown table format"));
    const std::optional<TableDef> stored = definitionFromJson(info.value("definition"));
    if (!stored || !sameDefinition(*stored, expected))
        refuse(QStringLiteral("another table than %1").arg(expected.fileName));
    if (info.contains("password.verifier")) {
        const int iterations = info.value("password.iterations").toInt();
        if (info.value("password.salt").isEmpty() || iterations < 1 || iterations > kMaxPasswordIterations)
            refuse(QStringLiteral("the password record cannot be read"));
        if (!session.holdsPassword(info.value("password.salt"), iterations, info.value("password.verifier")))
            throw TableNoPasswordError(what + QLatin1String(": the session holds no password of the table"));
    }

    // Every record read: each value of its field's kind, an alpha no longer than its size.
    QStringList cols;
    for (const FieldDef& f : expected.fields)
        cols.append(quoted(f.name));
    Stmt rows(db, QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), quoted(table)));
    const int key = primaryField(expected);
    qint64 count = 0;
    while (rows.step("read")) {
        ++count;
        for (int i = 0; i < expected.fields.size(); ++i) {
            const FieldDef& f = expected.fields[i];
            const int type = sqlite3_column_type(rows.get(), i);
            bool ok = false;
            if (type == SQLITE_NULL)
                ok = i != key;
            else if (isText(f.type))
                ok = type == SQLITE_BLOB &&
                     (f.type == FieldType::Memo || sqlite3_column_bytes(rows.get(), i) <= f.size);
            else
                ok = type == SQLITE_INTEGER;
            if (!ok)
                refuse(QStringLiteral("record %1: the field %2 holds a value it cannot hold")
                           .arg(count)
                           .arg(f.name));
        }
    }
}

} // namespace

void Table::verifyTableFile(const QString& named, const TableDef& expected, const TableSession& session)
{
    const QString path = withResolvedFolder(named);
    // Checked on a descriptor of its own first: SQLite would open a FIFO or a device as it comes.
    const int fd = RegularFile::OpenForRead(path);
    if (fd < 0) {
        if (RegularFile::KindOf(path) == RegularFile::TKind::Missing)
            throw TableMissingError(QStringLiteral("%1: the table does not exist").arg(path));
        throw TableDamagedError(path + QLatin1String(": not a regular file"));
    }
    ::close(fd);
    sqlite3* db = nullptr;
    try {
        const int rc = openDatabase(path, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, Source::Detached);
        if (rc != SQLITE_OK)
            raise(db, rc, path);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_create_collation(db, kCollation, SQLITE_UTF8, nullptr, collate);
        verifyDatabase(db, expected, session, path);
    } catch (const TableNoPasswordError&) {
        sqlite3_close_v2(db);
        throw;
    } catch (const TableDamagedError&) {
        sqlite3_close_v2(db);
        throw;
    } catch (const TableError& e) {
        sqlite3_close_v2(db);
        // Whatever else keeps the file from being read also keeps it from being taken for the table.
        throw TableDamagedError(e.message());
    }
    sqlite3_close_v2(db);
}

QStringList Table::companionFiles(const QString& path)
{
    QStringList files;
    for (const char* suffix : kCompanionSuffixes)
        files.append(path + QLatin1String(suffix));
    return files;
}

void Table::copyTableFile(const QString& named, const QString& target, const TableDef* expected, Source from,
                          const TableSession& session)
{
    const QString source = withResolvedFolder(named);
    const QByteArray dst = QFile::encodeName(target);
    if (const int check = RegularFile::OpenForRead(source); check >= 0) {
        ::close(check);
    } else if (RegularFile::KindOf(source) == RegularFile::TKind::Missing) {
        throw TableMissingError(QStringLiteral("%1: the table does not exist").arg(source));
    } else {
        // A FIFO, a device or a link is never opened as a table.
        throw TableDamagedError(source + QLatin1String(": not a regular file"));
    }
    // The target is made here, so that an existing file is never taken over.
    const int fd = ::open(dst.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        throw TableError(error == EEXIST ? TableErrorCode::Exists : TableErrorCode::General,
                         QStringLiteral("%1: cannot create: %2").arg(target, qt_error_string(error)), error);
    }
    sqlite3* in = nullptr;
    sqlite3* to = nullptr;
    auto closeBoth = [&] {
        if (in)
            sqlite3_close_v2(in);
        if (to)
            sqlite3_close_v2(to);
        in = to = nullptr;
    };
    try {
        // A live table read-write, so that a journal left by an interrupted write is rolled back first; a
        // file the user may not write opens read-only.
        int rc = openDatabase(source, &in, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, from);
        if (rc != SQLITE_OK)
            raise(in, rc, source);
        sqlite3_busy_timeout(in, 5000);
        rc = openDatabase(target, &to, SQLITE_OPEN_READWRITE);
        if (rc != SQLITE_OK)
            raise(to, rc, target);
        configure(to);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", in, "main");
        if (!backup)
            raise(to, sqlite3_errcode(to), target);
        rc = sqlite3_backup_step(backup, -1);
        const int finishRc = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            raise(to, rc, source);
        if (finishRc != SQLITE_OK)
            raise(to, finishRc, target);
        // A source marked for a write-ahead log would hand its mark on: the copy keeps its journal in place.
        exec(to, QStringLiteral("PRAGMA journal_mode=DELETE"), "copy");
        {
            Stmt q(to, QStringLiteral("PRAGMA integrity_check"));
            if (!q.step("integrity check") ||
                qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)), "ok") != 0)
                throw TableDamagedError(source + QLatin1String(": the copy is not sound"));
        }
        if (expected)
            verifyDatabase(to, *expected, session, source);
        rc = sqlite3_close(to);
        to = nullptr;
        if (rc != SQLITE_OK)
            raise(nullptr, rc, target);
        closeBoth();
        if (::fsync(fd) != 0) {
            const int error = errno;
            throw TableError(TableErrorCode::General,
                             QStringLiteral("%1: sync: %2").arg(target, qt_error_string(error)), error);
        }
        ::close(fd);
    } catch (...) {
        closeBoth();
        ::close(fd);
        ::unlink(dst.constData());
        ::unlink((dst + "-journal").constData());
        throw;
    }
}

void Table::setDatabaseName(const QString& folder)
{
    if (active())
        throw TableError(TableErrorCode::WrongState, QStringLiteral("the table is open"));
    m_folder = folder;
}

void Table::setTableName(const QString& fileName)
{
    if (active())
        throw TableError(TableErrorCode::WrongState, QStringLiteral("the table is open"));
    m_tableName = fileName;
}

QString Table::filePath() const
{
    if (m_folder.isEmpty())
        return m_tableName;
    return m_folder.endsWith(QLatin1Char('/')) ? m_folder + m_tableName
                                               : m_folder + QLatin1Char('/') + m_tableName;
}

bool Table::exists() const
{
    return QFileInfo(filePath()).isFile();
}

void Table::setExclusive(bool on)
{
    if (active())
        throw TableError(TableErrorCode::WrongState, QStringLiteral("the table is open"));
    m_exclusive = on;
}

bool Table::active() const
{
    return d->state != TableState::Inactive;
}
TableState Table::state() const
{
    return d->state;
}
const TableDef& Table::definition() const
{
    return d->def;
}

void Table::open()
{
    if (active())
        return;
    const QString path = filePath();
    if (!QFileInfo(path).isFile())
        throw TableMissingError(QStringLiteral("%1: the table does not exist").arg(path));
    try {
        // Opens of this program meet on the lock file: shared opens share it, an exclusive open needs it
        // alone.
        // The lock file is never a link or anything but a regular file: a planted link must not make
        // this program create or lock a file elsewhere.
        // A lock still held (a rebuild reopening the table it swapped in) is kept.
        if (d->lockFd < 0) {
            const QByteArray lockPath = QFile::encodeName(path + QLatin1String(".lck"));
            d->lockFd =
                ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
            if (d->lockFd < 0 && errno != ELOOP)
                d->lockFd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (d->lockFd < 0)
                throw TableError(TableErrorCode::General,
                                 QStringLiteral("%1: no lock file: %2").arg(path, qt_error_string(errno)));
            struct stat lockStat;
            if (::fstat(d->lockFd, &lockStat) != 0 || !S_ISREG(lockStat.st_mode))
                throw TableError(TableErrorCode::General,
                                 QStringLiteral("%1: the lock file is not a regular file").arg(path));
            if (::flock(d->lockFd, (m_exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
                throw TableLockedError(QStringLiteral("%1: the table is in use").arg(path));
        }

        const int rc = openDatabase(path, &d->db, SQLITE_OPEN_READWRITE);
        if (rc != SQLITE_OK)
            raise(d->db, rc, path);
        configure(d->db);
        if (const int frc =
                sqlite3_create_function_v2(d->db, kCollectKeys, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &d->keys,
                                           nullptr, collectKey, collectDone, nullptr);
            frc != SQLITE_OK)
            raise(d->db, frc, path);
        QHash<QByteArray, QByteArray> info;
        {
            sqlite3_stmt* raw = nullptr;
            const QByteArray sql = "SELECT key, value FROM " + quoted(kInfoTable).toUtf8();
            const int prc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &raw, nullptr);
            if (prc != SQLITE_OK) {
                sqlite3_finalize(raw);
                if ((prc & 0xff) == SQLITE_ERROR)
                    throw TableDamagedError(path + QLatin1String(": not a table file"));
                raise(d->db, prc, path);
            }
            int src;
            while ((src = sqlite3_step(raw)) == SQLITE_ROW)
                info.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(raw, 0)),
                                       sqlite3_column_bytes(raw, 0)),
                            QByteArray(static_cast<const char*>(sqlite3_column_blob(raw, 1)),
                                       sqlite3_column_bytes(raw, 1)));
            sqlite3_finalize(raw);
            if (src != SQLITE_DONE)
                raise(d->db, src, path);
        }
        if (info.value("format").toInt() != kFormat)
            throw TableDamagedError(path + QLatin1String(": unknown table format"));
        const auto def = definitionFromJson(info.value("definition"));
        if (!def)
            throw TableDamagedError(path + QLatin1String(": the table definition cannot be read"));
        try {
            validate(*def);
        } catch (const TableError& e) {
            throw TableDamagedError(path + QLatin1String(": ") + e.message());
        }
        d->def = *def;
        d->fieldNumbers.clear();
        d->table = baseName(d->def.fileName);
        d->keyField = primaryField(d->def);

        const int iterations = info.value("password.iterations").toInt();
        if (info.contains("password.verifier") &&
            (info.value("password.salt").isEmpty() || iterations < 1 || iterations > kMaxPasswordIterations))
            throw TableDamagedError(path + QLatin1String(": the password record cannot be read"));
        if (info.contains("password.verifier") &&
            !m_session.holdsPassword(info.value("password.salt"), info.value("password.iterations").toInt(),
                                     info.value("password.verifier")))
            throw TableNoPasswordError(path + QLatin1String(": the session holds no password of the table"));
        settleLeftJournal(d->db, path);

        QStringList cols;
        for (const FieldDef& f : d->def.fields)
            cols.append(quoted(f.name));
        QStringList marks(cols.size(), QStringLiteral("?"));
        d->selectRow.prepare(d->db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                        .arg(cols.join(QLatin1String(", ")), quoted(d->table)));
        d->insertRow.prepare(d->db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(d->table), cols.join(QLatin1String(", ")),
                                             marks.join(QLatin1String(", "))));
        d->deleteRow.prepare(d->db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(d->table)));
        d->versionStmt.prepare(d->db, QStringLiteral("PRAGMA data_version"));
        d->wanted.clear();
        d->wantedSlot.clear();
        d->blockStale = true;
        d->beginStmt.prepare(d->db, QStringLiteral("BEGIN"));
        d->commitStmt.prepare(d->db, QStringLiteral("COMMIT"));

        const IndexDef* idx = d->def.findIndex(d->pendingIndex);
        if (!idx)
            throw TableError(TableErrorCode::UnknownIndex,
                             QStringLiteral("%1: no index \"%2\"").arg(path, d->pendingIndex));
        d->useIndex(idx);
        d->state = TableState::Browse;
        Private::ReadScope scope(*d);
        d->loadKeys();
        d->goFirst();
    } catch (...) {
        d->closeAll();
        throw;
    }
}

void Table::close()
{
    if (d->db && !sqlite3_get_autocommit(d->db))
        sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
    d->closeAll();
}

void Table::setIndexName(const QString& name)
{
    if (!active()) {
        d->pendingIndex = name;
        return;
    }
    d->requireBrowse();
    const IndexDef* idx = d->def.findIndex(name);
    if (!idx)
        throw TableError(TableErrorCode::UnknownIndex,
                         QStringLiteral("%1: no index \"%2\"").arg(d->def.fileName, name));
    d->pendingIndex = name;
    if (idx == d->index)
        return;
    Private::ReadScope scope(*d);
    const qint64 k = d->key();
    d->rangeOn = false;
    d->useIndex(idx);
    d->loadKeys();
    d->reposition(k);
}

QString Table::indexName() const
{
    return d->pendingIndex;
}

QStringList Table::indexFieldNames() const
{
    const IndexDef* idx = active() ? d->index : nullptr;
    return idx ? idx->fields : QStringList();
}

void Table::first()
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    d->reloadWhenChanged();
    d->goFirst();
}

void Table::last()
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    d->reloadWhenChanged();
    d->pos = d->hi > d->lo ? d->hi - 1 : d->lo;
    d->eof = true;
    d->bof = d->lo == d->hi;
    d->rowLoaded = false;
}

void Table::next()
{
    d->requireBrowse();
    if (d->hasCurrent() && d->pos + 1 < d->hi) {
        ++d->pos;
        d->bof = d->eof = false;
        d->rowLoaded = false;
    } else {
        d->eof = true;
    }
}

void Table::prior()
{
    d->requireBrowse();
    if (d->hasCurrent() && d->pos > d->lo) {
        --d->pos;
        d->bof = d->eof = false;
        d->rowLoaded = false;
    } else {
        d->bof = true;
    }
}

bool Table::eof() const
{
    return !active() || d->eof;
}
bool Table::bof() const
{
    return !active() || d->bof;
}
bool Table::isEmpty() const
{
    return !active() || d->lo == d->hi;
}

int Table::recordCount()
{
    d->requireActive();
    if (d->state == TableState::Browse) {
        Private::ReadScope scope(*d);
        d->reloadWhenChanged();
    }
    return int(d->hi - d->lo);
}

int Table::recNo() const
{
    return active() && d->hasCurrent() ? int(d->pos - d->lo + 1) : 0;
}

qint64 Table::currentKey() const
{
    if (d->state == TableState::Edit)
        return d->editKey;
    if (d->state != TableState::Browse)
        return -1;
    return d->key();
}

bool Table::findKey(const QVariantList& key)
{
    d->requireBrowse();
    // The primary-key order is searched in memory; other orders through their index, in one read.
    const bool inMemory = d->index->primary || key.isEmpty();
    std::optional<Private::ReadScope> scope;
    if (!inMemory)
        scope.emplace(*d);
    d->reloadWhenChanged();
    const Row k = d->keyCells(key);
    Row t;
    const std::optional<size_t> seek = inMemory ? std::optional<size_t>(SIZE_MAX) : d->seekKey(k);
    if (!seek)
        return false;
    size_t p = *seek;
    if (p == SIZE_MAX) {
        p = d->bound(k, d->lo, d->hi, false);
        if (p >= d->hi)
            return false;
        d->readTuple(d->keys[p], t);
        if (d->comparePrefix(t, k) != 0)
            return false;
    } else if (p >= d->hi) {
        return false;
    } else if (p < d->lo) {
        // The matches run on in order: into the range when its first record is one.
        if (d->lo == d->hi)
            return false;
        d->readTuple(d->keys[d->lo], t);
        if (d->comparePrefix(t, k) != 0)
            return false;
        p = d->lo;
    }
    d->pos = p;
    d->bof = d->eof = false;
    d->rowLoaded = false;
    return true;
}

void Table::findNearest(const QVariantList& key)
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    d->reloadWhenChanged();
    const size_t p = d->bound(d->keyCells(key), d->lo, d->hi, false);
    d->rowLoaded = false;
    if (p < d->hi) {
        d->pos = p;
        d->bof = d->eof = false;
    } else {
        last();
    }
}

void Table::setRangeStart(const QVariantList& key)
{
    d->requireBrowse();
    d->keyCells(key); // refuses a key that does not fit the index now rather than at apply
    d->rangeStart = key;
}

void Table::setRangeEnd(const QVariantList& key)
{
    d->requireBrowse();
    d->keyCells(key);
    d->rangeEnd = key;
}

void Table::applyRange()
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    d->reloadWhenChanged();
    d->rangeOn = true;
    d->computeRange();
    d->goFirst();
}

void Table::setRange(const QVariantList& start, const QVariantList& end)
{
    setRangeStart(start);
    setRangeEnd(end);
    applyRange();
}

void Table::cancelRange()
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    const qint64 k = d->key();
    d->rangeOn = false;
    d->rangeStart.clear();
    d->rangeEnd.clear();
    d->reloadWhenChanged();
    d->computeRange();
    d->reposition(k);
}

bool Table::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    d->requireBrowse();
    if (fields.size() != values.size() || fields.isEmpty())
        throw TableError(TableErrorCode::BadValue, QStringLiteral("locate: fields and values do not pair"));
    std::vector<std::pair<int, Cell>> located;
    for (int i = 0; i < fields.size(); ++i) {
        const int fi = fieldIndex(fields[i]);
        if (fi < 0)
            throw TableError(TableErrorCode::UnknownField,
                             QStringLiteral("%1: no field \"%2\"").arg(d->def.fileName, fields[i]));
        located.emplace_back(fi, d->toCell(fi, values[i], false));
    }
    size_t found = SIZE_MAX;
    if (d->index->primary && located.size() == 1 && located[0].first == d->keyField &&
        located[0].second.kind == Cell::Int) {
        // The order itself is the primary key.
        d->reloadWhenChanged();
        const qint64 key = located[0].second.i;
        const auto end = d->keys.begin() + qint64(d->hi);
        const auto it = std::lower_bound(d->keys.begin() + qint64(d->lo), end, key);
        if (it != end && *it == key)
            found = size_t(it - d->keys.begin());
    } else {
        Private::ReadScope scope(*d);
        d->reloadWhenChanged();
        Row binds;
        std::string shape;
        for (const auto& [field, value] : located)
            d->locateTerms(field, value, options, nullptr, binds, shape);
        const size_t held = d->heldParts(located, options);
        shape += char(held);
        auto it = d->locates.find(shape);
        if (it == d->locates.end()) {
            QStringList where;
            Row unused;
            std::string same;
            for (const auto& [field, value] : located)
                d->locateTerms(field, value, options, &where, unused, same);
            if (d->locates.size() >= 32) // ever new shapes: keep the cache small
                d->locates.clear();
            it = d->locates.emplace(shape, std::make_unique<Stmt>(d->db, d->searchText(where, held))).first;
        }
        // Matches come in the order of the cursor: the first within the range is the one.
        d->run(*it->second, binds, [&](qint64 key, const Row& tuple) {
            const size_t p = d->positionOf(key, tuple);
            if (p == SIZE_MAX || p < d->lo)
                return true;
            if (p < d->hi)
                found = p;
            return false;
        });
    }
    if (found == SIZE_MAX)
        return false;
    d->pos = found;
    d->bof = d->eof = false;
    d->rowLoaded = false;
    return true;
}

void Table::refresh()
{
    d->requireBrowse();
    Private::ReadScope scope(*d);
    const qint64 k = d->key();
    d->loadKeys();
    d->reposition(k);
}

int Table::fieldCount() const
{
    return int(d->def.fields.size());
}

int Table::fieldIndex(const QString& name) const
{
    return d->fieldIndex(name);
}

TableField Table::field(int index)
{
    d->requireActive();
    if (index < 0 || index >= d->def.fields.size())
        throw TableError(TableErrorCode::UnknownField,
                         QStringLiteral("%1: no field %2").arg(d->def.fileName).arg(index));
    return TableField(this, index);
}

TableField Table::fieldByName(const QString& name)
{
    d->requireActive();
    const int i = d->fieldIndex(name);
    if (i < 0)
        throw TableError(TableErrorCode::UnknownField,
                         QStringLiteral("%1: no field \"%2\"").arg(d->def.fileName, name));
    return TableField(this, i);
}

void Table::append()
{
    d->requireBrowse();
    d->buffer.assign(size_t(d->def.fields.size()), Cell());
    d->changed.assign(d->buffer.size(), false);
    d->editKey = -1;
    d->state = TableState::Insert;
}

void Table::insert()
{
    append();
} // an indexed table places a new record by its keys

void Table::edit()
{
    d->requireBrowse();
    if (!d->hasCurrent())
        throw RecordGoneError(d->def.fileName + QLatin1String(": no current record"));
    d->dropCache(); // edit what is stored now, not what was read before
    d->buffer = d->current();
    if (!d->rowFound)
        d->recordMissing(d->keys[d->pos]);
    d->changed.assign(d->buffer.size(), false);
    d->editKey = d->keys[d->pos];
    d->state = TableState::Edit;
}

qint64 Table::post()
{
    d->requireActive();
    if (d->state == TableState::Browse)
        return d->key();
    const int n = d->def.fields.size();
    for (int i = 0; i < n; ++i) {
        const FieldDef& f = d->def.fields[i];
        const Cell& c = d->buffer[size_t(i)];
        if (f.type == FieldType::Alpha && c.kind == Cell::Bytes && c.b.size() > f.size)
            throw FieldTooLongError(QStringLiteral("%1: field \"%2\" holds at most %3 bytes")
                                        .arg(d->def.fileName, f.name)
                                        .arg(f.size));
    }
    qint64 key = -1;
    if (d->state == TableState::Insert) {
        for (int i = 0; i < n; ++i)
            d->insertRow.bindInPlace(i + 1, d->buffer[size_t(i)]);
        try {
            d->insertRow.step("post");
        } catch (...) {
            d->insertRow.reset();
            throw;
        }
        d->insertRow.reset();
        key = sqlite3_last_insert_rowid(d->db);
    } else {
        key = d->editKey;
        if (std::find(d->changed.begin(), d->changed.end(), true) != d->changed.end()) {
            Stmt& u = d->updateFor();
            int bound = 0;
            for (int i = 0; i < n; ++i)
                if (d->changed[size_t(i)])
                    u.bindInPlace(++bound, d->buffer[size_t(i)]);
            u.bindInt(bound + 1, d->editKey);
            try {
                u.step("post");
            } catch (...) {
                u.reset();
                throw;
            }
            u.reset();
            if (sqlite3_changes(d->db) == 0)
                d->recordMissing(d->editKey);
            if (d->changed[size_t(d->keyField)] && d->buffer[size_t(d->keyField)].kind == Cell::Int)
                key = d->buffer[size_t(d->keyField)].i;
        }
    }
    const qint64 oldKey = d->state == TableState::Edit ? d->editKey : -1;
    d->state = TableState::Browse;
    d->buffer.clear();
    d->dropCache();
    Private::ReadScope scope(*d);
    // Our own commits leave data_version alone; a move means another writer came too.
    if (d->currentVersion() != d->dataVersion) {
        d->loadKeys();
    } else {
        // Keep the order in step with our own write instead of reading every key again.
        size_t slot = SIZE_MAX;
        if (oldKey >= 0) {
            const auto it = d->hasCurrent() && d->keys[d->pos] == oldKey
                                ? d->keys.begin() + qint64(d->pos)
                                : std::find(d->keys.begin(), d->keys.end(), oldKey);
            if (it != d->keys.end()) {
                const size_t at = size_t(it - d->keys.begin());
                if (key == oldKey && d->staysAt(at, key))
                    slot = at;
                else
                    d->keys.erase(it);
            }
        }
        if (slot == SIZE_MAX) {
            slot = d->slotFor(key);
            d->keys.insert(d->keys.begin() + qint64(slot), key);
        }
        d->computeRange();
        d->dataVersion = d->currentVersion();
        if (slot >= d->lo && slot < d->hi) {
            d->pos = slot;
            d->bof = d->eof = false;
            return key;
        }
    }
    d->reposition(key);
    return key;
}

void Table::cancel()
{
    d->requireActive();
    if (d->state == TableState::Edit || d->state == TableState::Insert) {
        d->state = TableState::Browse;
        d->buffer.clear();
        d->rowLoaded = false;
    }
}

void Table::deleteRecord()
{
    d->requireActive();
    if (d->state == TableState::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!d->hasCurrent())
        throw RecordGoneError(d->def.fileName + QLatin1String(": no current record"));
    const qint64 key = d->keys[d->pos];
    d->deleteRow.bindInt(1, key);
    d->deleteRow.step("delete");
    d->deleteRow.reset();
    d->dropCache();
    if (sqlite3_changes(d->db) == 0)
        d->recordMissing(key);
    const size_t at = d->pos;
    Private::ReadScope scope(*d);
    if (d->currentVersion() != d->dataVersion) {
        d->loadKeys();
        d->pos = std::clamp(at, d->lo, d->hi);
    } else {
        d->keys.erase(d->keys.begin() + qint64(at));
        --d->hi;
        d->dataVersion = d->currentVersion();
    }
    d->rowLoaded = false;
    if (d->lo == d->hi) {
        d->goFirst();
    } else {
        if (d->pos >= d->hi)
            d->pos = d->hi - 1;
        d->bof = d->eof = false;
    }
}

// Every post is committed with synchronous=FULL, so nothing waits in a buffer of ours.
void Table::flushBuffers()
{
    d->requireActive();
}

void Table::startTransaction()
{
    d->requireBrowse();
    exec(d->db, QStringLiteral("BEGIN IMMEDIATE"), "start transaction");
}

void Table::commit()
{
    d->requireBrowse();
    exec(d->db, QStringLiteral("COMMIT"), "commit");
}

void Table::rollback()
{
    d->requireActive();
    cancel();
    exec(d->db, QStringLiteral("ROLLBACK"), "rollback");
    const qint64 k = d->key();
    d->loadKeys();
    d->reposition(k);
}

bool Table::inTransaction() const
{
    return d->db && !sqlite3_get_autocommit(d->db) && !d->readBatch;
}

void Table::beginReadBatch()
{
    // Only a speed-up: where it cannot begin, every read takes its own transaction as before.
    if (!d->db || d->state != TableState::Browse || !sqlite3_get_autocommit(d->db))
        return;
    if (sqlite3_step(d->beginStmt.get()) == SQLITE_DONE)
        d->readBatch = true;
    sqlite3_reset(d->beginStmt.get());
}

void Table::endReadBatch()
{
    if (!std::exchange(d->readBatch, false) || !d->db)
        return;
    sqlite3_step(d->commitStmt.get());
    sqlite3_reset(d->commitStmt.get());
}

void Table::pack()
{
    d->requireBrowse();
    if (!m_exclusive)
        throw TableLockedError(d->def.fileName + QLatin1String(": packing needs an exclusive open"));
    // The auto-increment counter lives in sqlite_sequence and survives, so numbers are never given twice.
    exec(d->db, QStringLiteral("VACUUM"), "pack");
    const qint64 k = d->key();
    d->loadKeys();
    d->reposition(k);
}

void Table::regenerateIndexes()
{
    d->requireBrowse();
    exec(d->db, QStringLiteral("REINDEX"), "regenerate indexes");
    const qint64 k = d->key();
    d->loadKeys();
    d->reposition(k);
}

void Table::rebuild()
{
    d->requireBrowse();
    if (!m_exclusive)
        throw TableLockedError(d->def.fileName + QLatin1String(": rebuilding needs an exclusive open"));
    if (!sqlite3_get_autocommit(d->db) || d->readBatch)
        throw TableError(TableErrorCode::WrongState, QStringLiteral("a transaction is open"));
    const QString path = withResolvedFolder(filePath());
    const QString folder = QFileInfo(path).absolutePath();
    removeStaleTemporaries(folder);
    TemporaryTable built(path);
    const QByteArray& tmp = built.name;
    const int fd = built.fd;
    sqlite3*& to = built.db;
    int rc = openDatabase(QFile::decodeName(tmp), &to, SQLITE_OPEN_READWRITE);
    if (rc != SQLITE_OK)
        raise(to, rc, path);
    configure(to);
    exec(to, QStringLiteral("BEGIN"), "rebuild");
    // The information record goes over as stored: format, definition and password verifier.
    exec(to, QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value BLOB)").arg(quoted(kInfoTable)),
         "rebuild");
    {
        Stmt from(d->db, QStringLiteral("SELECT key, value FROM %1").arg(quoted(kInfoTable)));
        Stmt put(to, QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(quoted(kInfoTable)));
        while (from.step("rebuild: table information")) {
            for (int i = 0; i < 2; ++i)
                sqlite3_bind_value(put.get(), i + 1, sqlite3_column_value(from.get(), i));
            put.step("rebuild");
            put.reset();
        }
    }
    const QStringList sql = schemaSql(d->def);
    exec(to, sql.first(), "rebuild");
    // The records are read from the table itself, never through an index, each with its number.
    QStringList cols;
    for (const FieldDef& f : d->def.fields)
        cols.append(quoted(f.name));
    const QStringList marks(cols.size(), QStringLiteral("?"));
    qint64 largest = 0;
    {
        Stmt from(d->db, QStringLiteral("SELECT rowid, %1 FROM %2 NOT INDEXED ORDER BY rowid")
                             .arg(cols.join(QLatin1String(", ")), quoted(d->table)));
        // A table without a key field of its own keeps its record numbers as the row numbers.
        const bool rowid = d->keyField < 0;
        Stmt put(to, QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4%5)")
                         .arg(quoted(d->table), QLatin1String(rowid ? "rowid, " : ""),
                              cols.join(QLatin1String(", ")), QLatin1String(rowid ? "?, " : ""),
                              marks.join(QLatin1String(", "))));
        const int first = rowid ? 0 : 1;
        while (from.step("rebuild: read records")) {
            largest = sqlite3_column_int64(from.get(), 0);
            for (int i = first; i <= int(cols.size()); ++i)
                sqlite3_bind_value(put.get(), i - first + 1, sqlite3_column_value(from.get(), i));
            put.step("rebuild");
            put.reset();
        }
    }
    // Numbers of deleted records are never given again: the counter goes over too, when it reads.
    if (d->keyField >= 0 && d->def.fields[d->keyField].type == FieldType::AutoInc) {
        qint64 counter = largest;
        try {
            Stmt q(d->db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
            const QByteArray name = d->table.toUtf8();
            sqlite3_bind_text(q.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (q.step("rebuild: counter"))
                counter = std::max(counter, qint64(sqlite3_column_int64(q.get(), 0)));
            q.reset();
        } catch (const TableError&) {
            // A counter that cannot be read leaves the largest number kept.
        }
        Stmt del(to, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
        Stmt put(to, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
        const QByteArray name = d->table.toUtf8();
        sqlite3_bind_text(del.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        del.step("rebuild");
        sqlite3_bind_text(put.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        put.bindInt(2, counter);
        put.step("rebuild");
    }
    for (int i = 1; i < sql.size(); ++i)
        exec(to, sql[i], "rebuild: create index");
    exec(to, QStringLiteral("COMMIT"), "rebuild");
    {
        Stmt q(to, QStringLiteral("PRAGMA integrity_check"));
        if (!q.step("integrity check") ||
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)), "ok") != 0)
            throw TableDamagedError(path + QLatin1String(": the rebuilt table is not sound"));
    }
    rc = sqlite3_close(to);
    to = nullptr;
    if (rc != SQLITE_OK)
        raise(nullptr, rc, path);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    if (::fsync(fd) != 0) {
        const int error = errno;
        throw TableError(TableErrorCode::General,
                         QStringLiteral("%1: sync: %2").arg(path, qt_error_string(error)), error);
    }
    built.keep();

    // The swap: the table's connection closes while its lock stays held, so nobody opens it in between; a
    // kill leaves either the old file or the new one, and at most the temporary beside it.
    const qint64 k = d->key();
    const int lock = std::exchange(d->lockFd, -1);
    d->closeAll();
    d->lockFd = lock;
    KillPoint::Reached("rebuild");
    const QByteArray target = QFile::encodeName(path);
    // A journal there now would be played onto the new file: the swap waits for a clean close.
    struct stat journal;
    int error = ::lstat((target + "-journal").constData(), &journal) == 0 ? EBUSY : 0;
    if (!error && ::rename(tmp.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(tmp.constData());
        ::close(fd);
        open();
        throw TableError(TableErrorCode::General,
                         QStringLiteral("%1: rebuild: %2").arg(path, qt_error_string(error)), error);
    }
    ::close(fd);
    syncFolder(folder);
    open();
    d->reposition(k);
}

QStringList Table::integrityCheck()
{
    d->requireBrowse();
    QStringList problems;
    try {
        Stmt q(d->db, QStringLiteral("PRAGMA integrity_check"));
        while (q.step("integrity check"))
            problems.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0))));
    } catch (const TableDamagedError& e) {
        problems.append(e.message());
    }
    if (problems == QStringList{QStringLiteral("ok")})
        problems.clear();
    return problems;
}

// ---------------------------------------------------------------------------------------------------------

QString TableField::name() const
{
    return m_table->d->def.fields[m_index].name;
}
FieldType TableField::type() const
{
    return m_table->d->def.fields[m_index].type;
}
int TableField::size() const
{
    return m_table->d->def.fields[m_index].size;
}

bool TableField::isNull() const
{
    return m_table->d->cell(m_index).kind == Cell::Null;
}

AnsiString TableField::asAnsi() const
{
    const Cell& c = m_table->d->cell(m_index);
    if (c.kind == Cell::Null)
        return {};
    if (c.kind == Cell::Bytes)
        return c.b;
    switch (type()) {
    case FieldType::Logical:
        return c.i ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case FieldType::Timestamp:
        return fromStored(c.i).toString(QLatin1String(kDateTimeFormat)).toLatin1();
    default:
        return QByteArray::number(c.i);
    }
}

qint64 TableField::asInteger() const
{
    const Cell& c = m_table->d->cell(m_index);
    if (c.kind == Cell::Int)
        return c.i;
    if (c.kind == Cell::Null)
        return 0;
    bool ok = false;
    const qint64 v = c.b.trimmed().toLongLong(&ok);
    if (!ok)
        throw TableError(TableErrorCode::BadValue,
                         QStringLiteral("field \"%1\" holds no number").arg(name()));
    return v;
}

bool TableField::asBoolean() const
{
    return asInteger() != 0;
}

QDateTime TableField::asDateTime() const
{
    const Cell& c = m_table->d->cell(m_index);
    if (c.kind != Cell::Int)
        return {};
    return fromStored(c.i);
}

QVariant TableField::value() const
{
    const Cell& c = m_table->d->cell(m_index);
    if (c.kind == Cell::Null)
        return {};
    switch (type()) {
    case FieldType::Alpha:
    case FieldType::Memo:
        return asAnsi();
    case FieldType::Logical:
        return c.i != 0;
    case FieldType::Timestamp:
        return fromStored(c.i);
    default:
        return c.i;
    }
}

void TableField::setValue(const QVariant& v)
{
    Table::Private& p = *m_table->d;
    if (p.state != TableState::Edit && p.state != TableState::Insert)
        throw TableError(TableErrorCode::WrongState,
                         QStringLiteral("%1: field \"%2\" set outside edit").arg(p.def.fileName, name()));
    if (type() == FieldType::AutoInc && p.state == TableState::Edit)
        throw TableError(
            TableErrorCode::WrongState,
            QStringLiteral("%1: auto-increment field \"%2\" is read-only").arg(p.def.fileName, name()));
    p.buffer[size_t(m_index)] = p.toCell(m_index, v, true);
    p.changed[size_t(m_index)] = true;
}

void TableField::assign(const TableField& source)
{
    Table::Private& p = *m_table->d;
    const Cell& c = source.m_table->d->cell(source.m_index);
    const FieldType from = source.type();
    const FieldType to = type();
    bool alike = c.kind == Cell::Null;
    switch (to) {
    case FieldType::Alpha:
    case FieldType::Memo:
        alike = alike || (c.kind == Cell::Bytes && isText(from));
        break;
    case FieldType::LongInt:
    case FieldType::AutoInc:
        alike = alike || (c.kind == Cell::Int && (from == FieldType::LongInt || from == FieldType::AutoInc));
        break;
    case FieldType::Timestamp:
        alike = alike || (c.kind == Cell::Int && from == FieldType::Timestamp);
        break;
    case FieldType::Logical:
        alike = alike || (c.kind == Cell::Int && from == FieldType::Logical && (c.i == 0 || c.i == 1));
        break;
    }
    if (!alike) {
        switch (to) {
        case FieldType::Alpha:
        case FieldType::Memo:
            setAnsi(source.asAnsi());
            break;
        case FieldType::LongInt:
        case FieldType::AutoInc:
            setInteger(source.asInteger());
            break;
        case FieldType::Logical:
            setBoolean(source.asBoolean());
            break;
        case FieldType::Timestamp:
            setDateTime(source.asDateTime());
            break;
        }
        return;
    }
    if (p.state != TableState::Edit && p.state != TableState::Insert)
        throw TableError(TableErrorCode::WrongState,
                         QStringLiteral("%1: field \"%2\" set outside edit").arg(p.def.fileName, name()));
    if (to == FieldType::AutoInc && p.state == TableState::Edit)
        throw TableError(
            TableErrorCode::WrongState,
            QStringLiteral("%1: auto-increment field \"%2\" is read-only").arg(p.def.fileName, name()));
    if (to == FieldType::Alpha && c.kind == Cell::Bytes && c.b.size() > size())
        throw FieldTooLongError(QStringLiteral("%1: field \"%2\" holds at most %3 bytes, the value has %4")
                                    .arg(p.def.fileName, name())
                                    .arg(size())
                                    .arg(c.b.size()));
    p.buffer[size_t(m_index)] = c;
    p.changed[size_t(m_index)] = true;
}

void TableField::setAnsi(const AnsiString& bytes)
{
    setValue(QVariant(bytes));
}
void TableField::setInteger(qint64 v)
{
    setValue(QVariant(v));
}
void TableField::setBoolean(bool v)
{
    setValue(QVariant(v));
}
void TableField::setDateTime(const QDateTime& v)
{
    setValue(QVariant(v));
}
void TableField::clear()
{
    setValue(QVariant());
}

TableFileLock::TableFileLock(const QString& tablePath) : m_path(tablePath + QLatin1String(".lck")) {}

TableFileLock::~TableFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

bool TableFileLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
