// The enciphered self-restoring export.
#include "dataexchange/CryptSfx.h"

#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "platform/LibraryLoader.h"
#include "platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Wraps a finished work file into a program file with the help of a library loaded at run time,
// then copies the product to its target. MakeSelfRestoringFile fills two fixed-size records, loads
// the library, calls it, unloads it and wipes the password before it looks at the result. Loading,
// calling and unloading share one static record with a reference count, so each needs the state
// the others leave. The work file must already lie in its own folder, as the product is expected
// beside it.
struct TCryptSfxLibrary
{
    LibraryLoader::Handle handle = nullptr;
    TDCSXCreate create = nullptr;
    TDCSXCreateTC createTC = nullptr;
    int references = 0;
};

TCryptSfxLibrary& Library()
{
    static TCryptSfxLibrary library;
    return library;
}

void LoaderMessage(const QString& text)
{
    ApplicationMessageBox(text, MsgSeam::MbOk | MsgSeam::MbIconStop);
}

// Copies text into a zero-terminated field; false when it does not fit with its terminator.
bool CopyField(char* field, size_t size, const QByteArray& text)
{
    // The ">=" keeps one byte for the terminator: an 8-byte field takes at most 7 bytes of text.
    // The terminator is not written here, so the field must be zeroed beforehand, as the callers'
    // "{}" does. Text with a zero byte inside is refused because a reader of C strings would stop
    // there.
    if (size_t(text.size()) >= size || text.contains('\0'))
        return false;
    std::memcpy(field, text.constData(), size_t(text.size()));
    return true;
}

// Scrubs a password out of memory that is about to be freed.
void Scrub(void* data, size_t size)
{
    // Writes through a volatile pointer must be carried out; a plain memset just before the memory
    // is freed could be dropped as having no effect.
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

} // namespace

int LoadCryptSfxLibrary(const QString& folder)
{
    TCryptSfxLibrary& lib = Library();
    ++lib.references;
    if (lib.handle)
        return 0;
    lib.handle = LibraryLoader::Load(folder.isEmpty() ? ProgramFolder : folder, CryptSfxLibraryFile);
    if (!lib.handle) {
        LoaderMessage(QStringLiteral("DrcCryptSFX.dll LoadLibrary Error\r\nDLLのロードに失敗しました"));
        return 101;
    }
    lib.create = reinterpret_cast<TDCSXCreate>(LibraryLoader::Symbol(lib.handle, DCSXCreateName));
    if (!lib.create) {
        LoaderMessage(QStringLiteral(
            "DCSXCreate (DrcCryptSFX.dll) GetProcAddress Error\r\n関数の割り当てに失敗しました"));
        UnloadCryptSfxLibrary();
        return 102;
    }
    lib.createTC = reinterpret_cast<TDCSXCreateTC>(LibraryLoader::Symbol(lib.handle, DCSXCreateTCName));
    if (!lib.createTC) {
        LoaderMessage(QStringLiteral(
            "DCSXCreate_TC (DrcCryptSFX.dll) GetProcAddress Error\r\n関数の割り当てに失敗しました"));
        UnloadCryptSfxLibrary();
        return 102;
    }
    return 0;
}

void UnloadCryptSfxLibrary()
{
    TCryptSfxLibrary& lib = Library();
    // The test keeps the count from going below zero when a caller unloads after a 102, where the
    // loader has already given its reference back. MakeSelfRestoringFile does so.
    if (lib.references > 0)
        --lib.references;
    if (lib.references == 0 && lib.handle) {
        LibraryLoader::Free(lib.handle);
        // With the pointers cleared, CallDCSXCreate answers 103 instead of jumping into unloaded
        // code, and the next load starts afresh.
        lib.handle = nullptr;
        lib.create = nullptr;
        lib.createTC = nullptr;
    }
}

int CallDCSXCreate(const TCryptSfxOptions& options, const TCryptSfxFileName& fileName, QWidget* owner)
{
    const TCryptSfxLibrary& lib = Library();
    if (!lib.handle || !lib.create)
        return 103;
    return lib.create(&options, &fileName, owner);
}

QString CreateWorkFolder(const QString& targetFolder, QString* error)
{
    QString folder = targetFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QByteArray path = QFile::encodeName(folder + WorkFolderName);
    // mkdir tests and creates in one step, so no other process can put a folder of that name in
    // between.
    if (::mkdir(path.constData(), 0700) == 0)
        return QFile::decodeName(path) + QLatin1Char('/');
    if (errno == EEXIST) {
        // Someone's folder of that name stays untouched: take a fresh one beside it.
        path += ".XXXXXX";
        // mkdtemp writes the unique suffix into path itself, so the name returned is the one it
        // made.
        if (::mkdtemp(path.data()))
            return QFile::decodeName(path) + QLatin1Char('/');
    }
    // errno is from the last call that failed: mkdir, or mkdtemp when the plain name was taken.
    if (error)
        *error = FileSync::CauseText(errno);
    return {};
}

bool MakeSelfRestoringFile(QWidget* owner, const QString& password, const QString& workFile,
                           const QString& target)
{
    const QFileInfo work(workFile);
    TCryptSfxOptions options{};
    TCryptSfxFileName fileName{};
    QByteArray secret = password.toLatin1();
    // Stops at the first text that does not fit; the library is then not loaded, and
    // DCSX_BAD_ARGUMENT stays as the result to report.
    const bool fits = CopyField(options.Password, sizeof(options.Password), secret) &&
                      CopyField(options.WorkFolder, sizeof(options.WorkFolder),
                                QFile::encodeName(work.absolutePath() + '/')) &&
                      CopyField(fileName.Name, sizeof(fileName.Name), QFile::encodeName(work.fileName()));
    Scrub(secret.data(), size_t(secret.size()));
    options.Mode = 1;

    int result = DCSX_BAD_ARGUMENT;
    if (fits) {
        // The answer needs no test here: after a failed load the call below returns 103 without
        // entering the library.
        LoadCryptSfxLibrary(QString());
        try {
            result = CallDCSXCreate(options, fileName, owner);
        } catch (...) {
            // An exception must not skip the clean-up, so the reference and the password are dealt
            // with before it goes on.
            UnloadCryptSfxLibrary();
            Scrub(&options, sizeof(options));
            throw;
        }
        UnloadCryptSfxLibrary();
    }
    // Before the message boxes, so the record does not hold the password while a message waits for
    // the user.
    Scrub(&options, sizeof(options));

    if (result == DCSX_DISK_FULL) {
        MessageBoxPos(owner, QStringLiteral("空き容量が足りなかったため出力できませんでした  "), ProductTitle,
                      MsgSeam::MbIconStop);
        return false;
    }
    if (result != DCSX_OK) {
        MessageBoxPos(owner,
                      QStringLiteral("暗号化出力に失敗しました  \r\nRC = ") + QString::number(result) +
                          QStringLiteral("  "),
                      ProductTitle, MsgSeam::MbIconStop);
        return false;
    }

    // The program file replaces the target only once it is whole.
    const QString product = work.absolutePath() + QLatin1Char('/') + work.completeBaseName() + ".exe";
    // Only the last suffix is exchanged: a work file "a.b.txt" is looked for as "a.b.exe".
    QFile source(product);
    FileSync::WholeFile out(target, 0755);
    QString cause;
    bool copied = source.open(QIODevice::ReadOnly);
    if (!copied)
        cause = FileSync::CauseText(source);
    copied = copied && out.Open();
    while (copied && !source.atEnd()) {
        // Pieces of 1 MiB. An empty piece before the end of the file is a read error, and its
        // cause is taken from the source.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            cause = FileSync::CauseText(source);
        copied = !chunk.isEmpty() && out.Write(chunk);
    }
    // Reached with true only when every piece was read and written.
    copied = copied && out.Commit();
    if (!copied) {
        out.Discard();
        // No cause from the source means that the output side failed.
        if (cause.isEmpty())
            cause = out.ErrorString();
        MessageBoxPos(owner,
                      QStringLiteral("出力先のファイルが作成できませんでした  \r\n") +
                          QDir::toNativeSeparators(target) + QStringLiteral("  \r\n") + cause +
                          QStringLiteral("  "),
                      ProductTitle, MsgSeam::MbIconStop);
        return false;
    }
    return true;
}
