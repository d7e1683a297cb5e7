// dlopen-based library loader.
#include "platform/LibraryLoader.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <dlfcn.h>

namespace LibraryLoader {

namespace {

// Wraps dlopen, dlsym and dlclose and keeps one locked record of the failures a test has asked
// for. Load notes the file name of each handle it hands out, since Symbol gets only the handle and
// must match it against the file named by the hook. Free drops that name again.
struct Failures
{
    QMutex mutex;
    QString load;
    QString symbolFile;
    QString symbol;
    QHash<Handle, QString> names; // handle -> file name, for symbol failures
};

// Never destroyed: a library freed while the program exits (a static's destructor) still finds it.
Failures& failures()
{
    static Failures* f = new Failures;
    return *f;
}

} // namespace

Handle Load(const QString& folder, const QString& fileName, QString* error)
{
    Failures& f = failures();
    {
        QMutexLocker lock(&f.mutex);
        if (!f.load.isEmpty() && f.load.compare(fileName, Qt::CaseInsensitive) == 0) {
            if (error)
                *error = QStringLiteral("load refused by test hook");
            return nullptr;
        }
    }
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    path += fileName;
    // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, and not at
    // their first call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
    // loaded later.
    Handle h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    QMutexLocker lock(&f.mutex);
    f.names.insert(h, fileName);
    return h;
}

void* Symbol(Handle handle, const char* name)
{
    if (!handle)
        return nullptr;
    Failures& f = failures();
    {
        QMutexLocker lock(&f.mutex);
        if (!f.symbol.isEmpty() && f.symbol == QLatin1String(name) &&
            f.names.value(handle).compare(f.symbolFile, Qt::CaseInsensitive) == 0)
            return nullptr;
    }
    return dlsym(handle, name);
}

void Free(Handle handle)
{
    if (!handle)
        return;
    {
        Failures& f = failures();
        QMutexLocker lock(&f.mutex);
        // Forgotten before dlclose, because afterwards another thread's Load may be given the same
        // handle value, and its name would be lost.
        f.names.remove(handle);
    }
    dlclose(handle);
}

void SetFailingLoad(const QString& fileName)
{
    QMutexLocker lock(&failures().mutex);
    failures().load = fileName;
}

void SetFailingSymbol(const QString& fileName, const QString& symbol)
{
    QMutexLocker lock(&failures().mutex);
    failures().symbolFile = fileName;
    failures().symbol = symbol;
}

void ClearFailures()
{
    // No lock is taken here, as each setter takes the mutex itself and it is not recursive.
    SetFailingLoad(QString());
    SetFailingSymbol(QString(), QString());
}

} // namespace LibraryLoader
