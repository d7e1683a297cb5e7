// Hyphenation library wrapper: reference-counted loading, the entry point call and the load failure messages.
#include "core/Dlhyp.h"

#include "core/AppSub.h"

#include "DlhypApi.h"
#include "core/SharedLibrary.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Never destroyed, as the others below: the program frees the library from a static's destructor as it exits.
TSharedLibrary& dlhypLibrary()
{
    static auto* l = new TSharedLibrary(QStringLiteral("Dlhyp.dll"), "GetHyphen");
    return *l;
}

// The data folder given with the first reference; written and read under the library's lock.
QString& defaultDataFolder()
{
    static auto* folder = new QString;
    return *folder;
}

TSystemTime UtcNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate d = now.date();
    const QTime t = now.time();
    TSystemTime st{};
    st.wYear = uint16_t(d.year());
    st.wMonth = uint16_t(d.month());
    st.wDayOfWeek = uint16_t(d.dayOfWeek() % 7); // Qt counts Monday 1 to Sunday 7
    st.wDay = uint16_t(d.day());
    st.wHour = uint16_t(t.hour());
    st.wMinute = uint16_t(t.minute());
    st.wSecond = uint16_t(t.second());
    st.wMilliseconds = uint16_t(t.msec());
    return st;
}

// The library's answers while it stays loaded, by data folder, the hour (UTC) asked in and number: a print
// hyphenates its sender's numbers again for every record.
struct THyphenAnswers
{
    QMutex Lock;
    QHash<QByteArray, AnsiString> Answers;
};
constexpr qsizetype KeptHyphenAnswers = 1024;

THyphenAnswers& hyphenAnswers()
{
    static auto* answers = new THyphenAnswers;
    return *answers;
}

// Under the library's lock, held for reading.
int hyphenateLocked(AnsiString& number, const QByteArray& folder, const TSystemTime& now)
{
    const auto getHyphen = reinterpret_cast<GetHyphenProc>(dlhypLibrary().Entry());
    if (!getHyphen)
        return HyphenNotLoaded;
    std::array<char, HyphenResultSize> result{};
    const int code = getHyphen(number.constData(), result.data(), folder.constData(), &now);
    if (code == HyphenOk)
        number = AnsiString(result.data(), int(strnlen(result.data(), result.size())));
    return code;
}

QByteArray folderName(const QString& dataFolder)
{
    return QFile::encodeName(dataFolder.isEmpty() ? defaultDataFolder() : dataFolder);
}

} // namespace

int LoadHyphenLibrary(const QString& libraryFolder, const QString& dataFolder)
{
    switch (dlhypLibrary().Load(libraryFolder, [&] {
        defaultDataFolder() = dataFolder;
        THyphenAnswers& kept = hyphenAnswers();
        const QMutexLocker lock(&kept.Lock);
        kept.Answers.clear();
    })) {
    case TSharedLibrary::Loaded:
        return HyphenOk;
    case TSharedLibrary::LoadFailed:
        // The reference stays counted, so the paired frees balance; hyphenation quietly does nothing.
        return HyphenLoadError;
    default:
        return HyphenEntryPointError;
    }
}

void FreeHyphenLibrary()
{
    dlhypLibrary().Free();
}

int HyphenatePhone(AnsiString& number, const QString& dataFolder)
{
    QReadLocker lock(&dlhypLibrary().Lock());
    return hyphenateLocked(number, folderName(dataFolder), UtcNow());
}

AnsiString HyphenatePhoneText(const AnsiString& text, const QString& dataFolder)
{
    AnsiString number = TrimAnsiText(text);
    if (number.isEmpty())
        return number;
    QReadLocker lock(&dlhypLibrary().Lock());
    if (!dlhypLibrary().Entry())
        return number;
    const QByteArray folder = folderName(dataFolder);
    const TSystemTime now = UtcNow();
    QByteArray key = folder;
    key += '\0' + QByteArray::number(now.wYear * 1000000 + now.wMonth * 10000 + now.wDay * 100 + now.wHour) +
           '\0' + number;
    THyphenAnswers& kept = hyphenAnswers();
    {
        const QMutexLocker keptLock(&kept.Lock);
        if (const auto found = kept.Answers.constFind(key); found != kept.Answers.cend())
            return *found;
    }
    const AnsiString original = number;
    const AnsiString answer =
        hyphenateLocked(number, folder, now) == HyphenOk ? TrimAnsiText(number) : original;
    const QMutexLocker keptLock(&kept.Lock);
    if (kept.Answers.size() >= KeptHyphenAnswers)
        kept.Answers.clear();
    kept.Answers.insert(key, answer);
    return answer;
}

AnsiString THyphenCache::Hyphenate(const AnsiString& text)
{
    const AnsiString number = TrimAnsiText(text);
    const qsizetype n = number.size();
    // Shorter numbers have no four-digit subscriber part to vary.
    constexpr qsizetype Subscriber = 4;
    if (n < 10 || !std::all_of(number.cbegin(), number.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return HyphenatePhoneText(number, m_dataFolder);
    const QByteArray key = number.left(n - Subscriber) + '/' + QByteArray::number(n);
    if (const auto it = m_layouts.constFind(key); it != m_layouts.cend()) {
        AnsiString out;
        out.reserve(n + it->size());
        qsizetype from = 0;
        for (const int at : *it) {
            out += QByteArrayView(number).sliced(from, at - from);
            out += '-';
            from = at;
        }
        out += QByteArrayView(number).sliced(from);
        return out;
    }
    const AnsiString done = HyphenatePhoneText(number, m_dataFolder);
    // Only an answer that adds hyphens to the digits is a layout to keep; anything else is asked every time.
    QList<int> layout;
    qsizetype digit = 0;
    for (const char c : done) {
        if (c == '-' && digit > 0 && digit < n && (layout.isEmpty() || layout.last() < digit))
            layout.append(int(digit));
        else if (digit < n && c == number[digit])
            ++digit;
        else
            return done;
    }
    if (digit == n && !layout.isEmpty())
        m_layouts.insert(key, layout);
    return done;
}
