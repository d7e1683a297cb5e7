// Industry category names, the working copies of the name-search tables and the directory data check.
#include "core/CategoryNames.h"

#include "core/AppSub.h"
#include "core/MsgBoxPos.h"
#include "platform/Cp932.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

// ParseCategoryNames refills both tables together, and the two name lookups scan them. A major
// code's minor list sits at index code - 1, and until a parse has filled the tables the lookups
// return empty strings.
CodedNameList MajorCategoryNames;
std::array<CodedNameList, MajorCategoryCount> MinorCategoryLists;

namespace {

// A code field: decimal digits, blanks around them tolerated.
bool codeField(const AnsiString& field, int low, int high, int& value)
{
    bool ok = false;
    value = field.trimmed().toInt(&ok);
    // The value is written even when the result is false (0 if the field is no number), so callers
    // may use it only after true.
    return ok && value >= low && value <= high;
}

QList<AnsiString> splitLines(const QByteArray& bytes)
{
    QByteArray text = bytes;
    // CRLF has to go first: replacing lone CRs before it would turn each CRLF into two line ends
    // with an empty line between them.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

QString withSlash(const QString& folder)
{
    // An empty folder comes back as "/", so a caller for whom empty means "none" has to test for
    // it beforehand.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Copies through a temporary name, so that an interrupted copy never looks like a finished member.
void copyMember(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        return;
    const QString temp = target + QLatin1String(".copying");
    // QFile::copy refuses to overwrite, so a temporary file left by an interrupted run would block
    // each later copy.
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return;
    // The shipped files may be read-only; the working copies are written to.
    QFile::setPermissions(temp, QFile::permissions(temp) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    std::error_code ec;
    // This rename replaces an existing target, which QFile::rename would not do, and it reports
    // failure through ec instead of throwing.
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString(),
                            ec);
    if (ec)
        QFile::remove(temp);
}

bool folderExists(const QString& path)
{
    return QFileInfo(path).isDir();
}

void showDataMissing(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbIconInformation, 2);
}

} // namespace

void ParseCategoryNames(const QByteArray& fileBytes)
{
    MajorCategoryNames.clear();
    for (CodedNameList& list : MinorCategoryLists)
        list.clear();

    // A major name is added only when the code differs from that of the last accepted line, so the
    // lines are expected grouped by major code: codes 1, 1, 2 give two major entries.
    int lastMajor = -1;
    for (const AnsiString& line : splitLines(fileBytes)) {
        // Only commas that are characters of their own separate fields.
        if (CountSubstring(line, ",") != 3)
            continue;
        // Three commas give four fields: major code, minor code, major name, minor name.
        QList<AnsiString> fields{line};
        SplitText(fields, 3, SplitDelimiter, 0, ",");
        int major = 0;
        int minor = 0;
        if (!codeField(fields[0], 1, MajorCategoryCount, major) ||
            !codeField(fields[1], 1, MaxMinorCategoryCode, minor))
            continue;
        // codeField has already limited major to 1..MajorCategoryCount, which keeps the index in
        // range. The stored code joins both numbers: major 3 and minor 7 give 307.
        MinorCategoryLists[major - 1].append({ToWide(fields[3]), major * 100 + minor});
        if (major != lastMajor) {
            MajorCategoryNames.append({ToWide(fields[2]), major});
            lastMajor = major;
        }
    }
}

bool LoadCategoryNames(const QString& filePath)
{
    QFile file;
    QByteArray bytes;
    bool read = QFileInfo(filePath).isFile() && RegularFile::OpenWhole(filePath, file);
    if (read) {
        bytes = file.readAll();
        // readAll returns whatever it got before an error, so only the file's error state tells a
        // partial read from a full one.
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        // Parsing empty input clears both tables, so names from an earlier load do not linger
        // after a failure.
        ParseCategoryNames({});
        ApplicationMessageBox(
            QStringLiteral("業種名のファイルが読み込めませんでした  \r\n%1  \r\n業種名は表示されません  ")
                .arg(filePath),
            MsgSeam::MbIconStop);
        return false;
    }
    ParseCategoryNames(bytes);
    return true;
}

QString GetMajorCategoryName(int major)
{
    for (const CodedName& entry : MajorCategoryNames) {
        if (entry.code == major)
            return entry.name;
    }
    return {};
}

QString GetMinorCategoryName(int major, int minor)
{
    if (major < 1 || major > MajorCategoryCount)
        return {};
    // Must be built the same way as the code ParseCategoryNames stores.
    const int code = major * 100 + minor;
    for (const CodedName& entry : MinorCategoryLists[major - 1]) {
        if (entry.code == code)
            return entry.name;
    }
    return {};
}

void CopyCategoryTables(const QString& programFolder, const QString& categoryFolder,
                        const QList<QStringList>& tableFamilies)
{
    const QString target = withSlash(categoryFolder);
    QDir().mkpath(target);
    const QString source = withSlash(programFolder) + QLatin1String("Category/");
    for (const QStringList& family : tableFamilies) {
        // The family's first file marks it as complete. Once it exists the whole family is left
        // alone, so working copies already written to are not overwritten.
        if (family.isEmpty() || QFileInfo::exists(target + family.first()))
            continue;
        // The table file goes last: until it is there, the next start copies the family again.
        for (qsizetype i = family.size() - 1; i >= 0; --i)
            copyMember(source + family[i], target + family[i]);
    }
}

bool CheckPhoneDataPresent(bool hddInstalled, const QString& hddInstallFolder, const QString& discFolder,
                           QWidget* owner)
{
    // An empty folder means there is nothing to look at, not the file system's root.
    if (hddInstalled) {
        // With the data installed on the hard disk only that folder counts; the disc is not tried
        // as a fallback.
        if (!hddInstallFolder.isEmpty() && folderExists(withSlash(hddInstallFolder) + QLatin1String("Dt00/")))
            return true;
        showDataMissing(
            owner, QStringLiteral("Tovarelの電話帳データがHDD内に見つかりません  \r\n確認してください  "));
        return false;
    }
    if (!discFolder.isEmpty() && folderExists(withSlash(discFolder) + QLatin1String("Quenrid215/")))
        return true;
    showDataMissing(owner, QStringLiteral("Tovarelのディスクを入れてください  "));
    return false;
}
