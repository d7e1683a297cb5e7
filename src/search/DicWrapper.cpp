// Shared parts of the dictionary wrappers.
#include "search/DicWrapper.h"

#include "core/AppSub.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <cstring>

// An empty folder means the application's own directory. The result ends with a slash, so a file
// name can be appended directly.
QString DicFolder(const QString& folder)
{
    QString out = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    if (!out.endsWith(u'/'))
        out += u'/';
    return out;
}

// The entry pointers that Open stored in the callers' slots must not be called once this has run.
DicLibrary::~DicLibrary()
{
    LibraryLoader::Free(m_handle);
}

// Returns an empty string on success and otherwise the message to show. The file name is stored
// first because CallError quotes it later.
QString DicLibrary::Open(const QString& folder, const QString& fileName, std::initializer_list<Entry> entries)
{
    m_fileName = fileName;
    m_handle = LibraryLoader::Load(folder, fileName);
    if (!m_handle)
        return fileName + QStringLiteral(" LoadLibrary Error\r\nDLLのロードに失敗しました");
    for (const Entry& e : entries) {
        *e.slot = LibraryLoader::Symbol(m_handle, e.name);
        if (!*e.slot) {
            // One missing entry fails the whole library. Clearing the handle keeps the destructor
            // from freeing it twice; slots filled before the failure now point into a released
            // library and must not be used.
            LibraryLoader::Free(m_handle);
            m_handle = nullptr;
            return QStringLiteral("%1 (%2) GetProcAddress Error\r\n関数の割り当てに失敗しました")
                .arg(QLatin1String(e.name), fileName);
        }
    }
    return QString();
}

QString DicLibrary::CallError(const char* entry, int code) const
{
    return QStringLiteral("%1 (%2) Call Error\r\nRC = %3").arg(QLatin1String(entry), m_fileName).arg(code);
}

// The length scan stops at the field's width, so a field filled to its last byte without a
// terminator is read correctly.
AnsiString FieldText(const char* field, size_t width)
{
    return TrimAnsiText(AnsiString(field, qsizetype(strnlen(field, width))));
}

void SetField(char* field, size_t width, const AnsiString& text)
{
    // Clearing the whole field first leaves no old bytes behind the text and supplies the
    // terminator: a field of width 8 takes at most 7 bytes of text.
    std::memset(field, 0, width);
    if (width == 0)
        return;
    const AnsiString cut = Cp932::cutAtBoundary(text, int(width) - 1);
    std::memcpy(field, cut.constData(), size_t(cut.size()));
}

AnsiString FolderFieldText(const QString& folder, int maxBytes, TFolderFieldFault* fault)
{
    const QString withSlash = folder.endsWith(u'/') ? folder : folder + u'/';
    bool ok = true;
    const AnsiString text = Cp932::fromUnicode(withSlash, &ok);
    TFolderFieldFault found = TFolderFieldFault::None;
    // Converting back catches characters that were replaced by a similar one without the converter
    // reporting it. This comes before the length test, which means something only for a faithful
    // conversion.
    if (!ok || ToWide(text) != withSlash)
        found = TFolderFieldFault::NotCp932;
    else if (text.size() > maxBytes)
        found = TFolderFieldFault::TooLong;
    if (fault)
        *fault = found;
    // Success always yields at least the slash, so an empty result means a fault even when the
    // caller passed no fault pointer.
    return found == TFolderFieldFault::None ? text : AnsiString();
}

// Any fault other than TooLong gets the wording about unusable characters, so call this only after
// a real fault. The byte limit appears only in the TooLong text.
QString FolderFieldFaultText(const QString& what, const QString& folder, TFolderFieldFault fault,
                             int maxBytes)
{
    const bool tooLong = fault == TFolderFieldFault::TooLong;
    return what +
           (tooLong ? QStringLiteral("のフォルダー名が長すぎます  ")
                    : QStringLiteral("のフォルダー名にShift-JISで表せない文字があります  ")) +
           QStringLiteral("\r\n") + QDir::toNativeSeparators(folder) + QStringLiteral("  \r\n\r\n") +
           (tooLong ? QStringLiteral("ライブラリーに渡せるフォルダー名はShift-JISで%1バイトまでです  "
                                     "\r\n短い名前のフォルダーに置いてください  ")
                          .arg(maxBytes)
                    : QStringLiteral("その文字を含まない名前のフォルダーに置いてください  "));
}

// Seven bytes "1234567" become "123-4567" and five bytes "12345" become "123-45". Any other
// length, including an already hyphenated code, is returned unchanged.
AnsiString FormatPostalCode(const AnsiString& code)
{
    if (code.size() != 5 && code.size() != 7)
        return code;
    return code.left(3) + '-' + code.mid(3, 4);
}

// The raw unit is 1/256 second of arc: 256 gives 1000, and 35 degrees, raw 32256000, gives
// 126000000.
qint32 ToMilliseconds(quint32 raw)
{
    // Raw values past about 2^31 / 3.9 do not fit the record's int32; they saturate rather than wrap.
    return qint32(qMin<qint64>(RoundHalfAway(double(raw) * 1000.0 / 256.0), INT32_MAX));
}

// The limit must be at least 0 and fit an int. With a limit of 10, a count of -1 gives 0 and 12
// gives 10.
int ClampCount(qint64 count, qint64 limit)
{
    return int(qBound<qint64>(0, count, limit));
}
