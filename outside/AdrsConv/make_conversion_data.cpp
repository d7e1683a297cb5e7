// Build tool: the dictionary folder "AddConv" of the address conversion libraries. Writes "Merger.dic"
// (format in AdrsConvApi.h) from the committed UTF-8 mergers table, after checking every row against the
// address dictionary, and puts a copy of that dictionary ("Adrs.dic") beside it.
//
// Usage: make_conversion_data MERGERS.tsv DIC-FOLDER OUTPUT-FOLDER
#include "AddressMaster.h"
#include "MergerTable.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "make_conversion_data: %s\n", qPrintable(message));
    return 1;
}

// UCS-4 keeps a character outside the basic plane as one element, where QString holds two
// surrogates.
std::u32string wide(const QString& text)
{
    const QList<uint> ucs = text.toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

// The municipality named name in prefecture pref, -1 when none.
int findCity(const AddressMaster::Dictionary& dic, int pref, const QString& name)
{
    // Only the searched name is normalised here; it is compared with the dictionary's prepared
    // keys, whose index is the municipality's own number. The search stays inside the one
    // prefecture, so a namesake elsewhere does not match.
    const std::u32string wanted = AddressMaster::Normalise(wide(name));
    for (int c : dic.prefectures[size_t(pref)].cities)
        if (dic.keys().cityNames[size_t(c)] == wanted)
            return c;
    return -1;
}

} // namespace

// Stops with exit code 1 at the first bad row. Nothing is written until all rows have passed and
// the finished table has been read back.
int main(int argc, char** argv)
{
    if (argc != 4)
        return fail(QStringLiteral("usage: make_conversion_data MERGERS.tsv DIC-FOLDER OUTPUT-FOLDER"));
    const QString dicFolder = QFile::decodeName(argv[2]) + u'/';
    const QString outFolder = QFile::decodeName(argv[3]) + u'/';
    std::shared_ptr<const AddressMaster::Dictionary> dic;
    if (AddressMaster::Load(QFile::encodeName(dicFolder).constData(), dic) != DIC_OK)
        return fail(QStringLiteral("cannot read %1Adrs.dic").arg(dicFolder));
    QFile source(QFile::decodeName(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source.fileName()));

    // Must equal the header that MergerTable::parse expects, or the check after the loop rejects
    // the whole table.
    std::string out = "TOVAREL MERGER 1\n";
    int line = 0;
    int rows = 0;
    for (const QByteArray& raw : source.readAll().split('\n')) {
        // Blank and comment lines count too, so that messages give the line number of the source
        // file.
        ++line;
        // Trimming removes the CR of a CRLF file, but also tabs at the ends: a row whose date is
        // empty is left with three fields and is refused.
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        // prefecture, former municipality, today's municipalities (comma-separated), date of the change
        const QStringList f = text.split(u'\t');
        // The date has to be present, but its content is neither checked nor written to the table.
        if (f.size() != 4)
            return fail(QStringLiteral("line %1: four fields expected").arg(line));
        // The normalised name serves the lookup alone; the row below takes the prefecture as the
        // source spells it.
        const std::u32string prefName = AddressMaster::Normalise(wide(f[0]));
        const auto& prefs = dic->keys().prefNames;
        const auto p = std::find(prefs.begin(), prefs.end(), prefName);
        if (p == prefs.end())
            return fail(QStringLiteral("line %1: no prefecture %2").arg(line).arg(f[0]));
        const int pref = int(p - prefs.begin());
        if (findCity(*dic, pref, f[1]) >= 0)
            return fail(QStringLiteral("line %1: %2 is a municipality of today").arg(line).arg(f[1]));
        std::string row = AddressMaster::Encode(wide(f[0])) + '\t' + AddressMaster::Encode(wide(f[1]));
        // Each of today's municipalities becomes a field of its own: "X,Y" in the third column
        // ends the row with X, a tab and Y, which the reader collects into today. Empty parts are
        // kept by split and looked up like the others.
        for (const QString& today : f[2].split(u',')) {
            if (findCity(*dic, pref, today) < 0)
                return fail(
                    QStringLiteral("line %1: %2 is no municipality of %3").arg(line).arg(today, f[0]));
            row += '\t' + AddressMaster::Encode(wide(today));
        }
        out += row + '\n';
        ++rows;
    }
    // Runs the reader that LoadMergers uses over the finished text. This catches what the row
    // checks above do not look at, such as a field of more than 64 encoded bytes, and the count
    // shows that each source row became exactly one record.
    AdrsConv::MergerTable check;
    check.bytes = out;
    if (!check.parse() || int(check.mergers.size()) != rows)
        return fail(QStringLiteral("the table does not fit the file format"));

    QDir().mkpath(outFolder);
    QString cause;
    const QString merger = outFolder + QLatin1String(AdrsConv::MergerDicFile);
    if (!FileSync::SaveWhole(merger, QByteArray::fromStdString(out), &cause))
        return fail(QStringLiteral("cannot write %1: %2").arg(merger, cause));
    // Copies the file's bytes as they are, not the parsed dictionary, so the copy is the same
    // dictionary the rows were checked against as long as the file has not changed since it was
    // loaded.
    QByteArray dictionary;
    if (!RegularFile::ReadAll(dicFolder + QStringLiteral("Adrs.dic"), dictionary))
        return fail(QStringLiteral("cannot read %1Adrs.dic").arg(dicFolder));
    const QString copy = outFolder + QStringLiteral("Adrs.dic");
    if (!FileSync::SaveWhole(copy, dictionary, &cause))
        return fail(QStringLiteral("cannot write %1: %2").arg(copy, cause));
    std::printf("make_conversion_data: %d former municipalities\n", rows);
    return 0;
}
