// tablestore: create a table of the program, dump its rows to a CP932 CSV file, or load rows from one.
#include "core/TableDefs.h"
#include "platform/FileSync.h"
#include "platform/TableEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Goes to standard error, so a redirected dump never mixes with this text. main prints it for an
// unknown command or a wrong number of arguments and then ends with 2, while failures of a command
// end with 1.
void usage()
{
    std::fputs("usage: tablestore create TABLE.DB\n"
               "       tablestore dump TABLE.DB [file.csv]   (standard output without a file)\n"
               "       tablestore load TABLE.DB file.csv     (creates the table when it is missing)\n"
               "TABLE.DB is one of Adrs.DB, Sender.DB, Category.DB, Target.DB, Exception.DB, Original.DB.\n"
               "CSV files are CP932 with a header line of field names; an empty value is null.\n",
               stderr);
}

// Because this never returns, callers need no else branch: definitionOf dereferences its result
// right after the test, and load takes records.first() after testing for an empty list. std::exit
// does not run the destructors of the callers' local objects.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "tablestore: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

QByteArray csvValue(const QByteArray& v)
{
    // CP932 trail bytes are 0x40 and above, so the bytes tested here are always whole characters.
    if (!v.contains(',') && !v.contains('"') && !v.contains('\r') && !v.contains('\n'))
        return v;
    QByteArray q = v;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b", which
    // parseCsv turns back into a"b.
    q.replace("\"", "\"\"");
    return '"' + q + '"';
}

// Splits CSV text into records of fields; quoted fields may hold commas, quotes and line breaks.
QList<QList<QByteArray>> parseCsv(const QByteArray& text, QString* error)
{
    QList<QList<QByteArray>> records;
    QList<QByteArray> record;
    QByteArray field;
    bool quoted = false;
    // Stays set from the opening quote to the end of the field. It tells an empty quoted field
    // from no field at all and rejects text that follows the closing quote.
    bool wasQuoted = false;
    int line = 1;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes inside a quoted field stand for one; the second is stepped over so
                // that it does not close the field.
                if (i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the start of the field; in ab"c it is kept as
        // ordinary text.
        if (c == '"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record.append(field);
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line break. A blank line still yields a record, holding one
            // empty field.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            wasQuoted = false;
            ++line;
        } else if (wasQuoted) {
            *error = QStringLiteral("line %1: text after a closing quote").arg(line);
            return {};
        } else {
            field += c;
        }
    }
    if (quoted) {
        *error = QStringLiteral("line %1: a quote is not closed").arg(line);
        return {};
    }
    // Takes in a last record without a line break: for "a,b" the record holds a and the field b.
    // wasQuoted covers a text that ends in a lone empty quoted field, where both field and record
    // are empty.
    if (!field.isEmpty() || !record.isEmpty() || wasQuoted) {
        record.append(field);
        records.append(record);
    }
    return records;
}

// Only the file name picks the definition, so the table may lie in any folder.
TableDef definitionOf(const QString& path)
{
    const auto def = TableDefByFileName(QFileInfo(path).fileName());
    if (!def)
        fail(QStringLiteral("%1: not a table of the program").arg(path));
    return *def;
}

// The engine wants folder and table name apart, and both, like the exclusive flag, are set before
// open.
void openTable(Table& table, const QString& path, bool exclusive)
{
    const QFileInfo fi(path);
    table.setDatabaseName(fi.absolutePath());
    table.setTableName(fi.fileName());
    table.setExclusive(exclusive);
    table.open();
}

int create(const QString& path)
{
    Table::createTable(path, definitionOf(path), TablePassword);
    return 0;
}

int dump(const QString& path, const QString& csvPath)
{
    Table table;
    openTable(table, path, false);
    QByteArray out;
    QList<QByteArray> names;
    for (int i = 0; i < table.fieldCount(); ++i)
        names.append(table.field(i).name().toLatin1());
    // Names go out as Latin-1, the encoding load uses to read the header, so a dump can be loaded
    // again.
    out += names.join(',') + "\r\n";
    for (table.first(); !table.eof(); table.next()) {
        QList<QByteArray> values;
        for (int i = 0; i < table.fieldCount(); ++i)
            values.append(csvValue(table.field(i).asAnsi()));
        out += values.join(',') + "\r\n";
    }
    // Without a file the CP932 bytes are written unconverted; the flush makes a failed write show
    // up in the exit code.
    if (csvPath.isEmpty()) {
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QString cause;
    if (!FileSync::SaveWhole(csvPath, out, &cause))
        fail(QStringLiteral("%1: %2").arg(csvPath, cause));
    return 0;
}

int load(const QString& path, const QString& csvPath)
{
    const TableDef def = definitionOf(path);
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(csvPath, file.errorString()));
    QString error;
    const QList<QList<QByteArray>> records = parseCsv(file.readAll(), &error);
    if (!error.isEmpty())
        fail(csvPath + QLatin1String(": ") + error);
    if (records.isEmpty())
        fail(csvPath + QLatin1String(": no header line"));
    // Maps each CSV column to its field index, so the file may list fields in another order or
    // leave some out. With fields A=0 and B=1, the header B,A gives 1, 0.
    QList<int> columns;
    for (const QByteArray& name : records.first()) {
        const int fi = def.fieldIndex(QString::fromLatin1(name.trimmed()));
        if (fi < 0)
            fail(QStringLiteral("%1: no field \"%2\" in %3")
                     .arg(csvPath, QString::fromLatin1(name), def.fileName));
        columns.append(fi);
    }

    // Must be asked before createTable makes the file, since the clean-up below removes only a
    // table that this call created.
    const bool created = !QFileInfo::exists(path);
    if (created)
        Table::createTable(path, def, TablePassword);
    try {
        Table table;
        openTable(table, path, true);
        // All rows or none: one transaction, and a table made here goes again when the load fails.
        table.startTransaction();
        // Record 0 is the header, so record 1 in a message is the first row of data.
        for (int r = 1; r < records.size(); ++r) {
            const QList<QByteArray>& values = records[r];
            if (values.size() != columns.size())
                throw TableError(TableErrorCode::BadValue,
                                 QStringLiteral("%1: record %2 has %3 values, the header %4")
                                     .arg(csvPath)
                                     .arg(r)
                                     .arg(values.size())
                                     .arg(columns.size()));
            table.append();
            try {
                for (int c = 0; c < columns.size(); ++c)
                    table.field(columns[c]).setAnsi(values[c]);
                table.post();
            } catch (const TableError& e) {
                // Thrown again with the same code, adding the file and the record number to the
                // engine's message.
                throw TableError(e.code(),
                                 QStringLiteral("%1: record %2: %3").arg(csvPath).arg(r).arg(e.message()));
            }
        }
        table.commit();
    } catch (...) {
        // The Table object went out of scope on leaving the try block, so it is already destroyed
        // when its files are removed.
        if (created) {
            QFile::remove(path);
            QFile::remove(path + QLatin1String(".lck"));
        }
        throw;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The password is registered before any command opens a table; create and load make tables
    // with the same one.
    TableSession::global().addPassword(TablePassword);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("create"))
            return create(args[1]);
        // args.value(2) is an empty string when no file is given, which dump takes as standard
        // output.
        if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("dump"))
            return dump(args[1], args.value(2));
        if (args.size() == 3 && args[0] == QLatin1String("load"))
            return load(args[1], args[2]);
    } catch (const TableError& e) {
        fail(e.message());
    }
    usage();
    return 2;
}
