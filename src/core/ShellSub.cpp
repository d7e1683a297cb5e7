// Shell, process and folder helpers on Qt and POSIX.
#include "core/ShellSub.h"

#include "platform/SystemPaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QStorageInfo>
#include <QUrl>
#include <QWidget>

#include <cerrno>

// Programs and documents are started through QProcess, with start failures reported as errno
// values. ShellOpen passes its request to one current opener, which SetShellOpener can swap; the
// default runs executables itself and hands other targets to xdg-open. RunProgram goes its own way
// and answers the child's exit code. The other helpers delete folder trees, choose folders, place
// windows and find the dialog that blocks a window, while CollectDrives refills the two globals
// here together.
QStringList DriveList;
int DriveCount = 0;

namespace {

// errno for a program that QProcess could not start.
int startErrorFor(const QString& program)
{
    // The cause is worked out from the file after the failed start. A path with a slash gives
    // ENOENT when missing, EACCES when it is no executable file, and ENOEXEC when it looks
    // runnable but still did not start.
    const QFileInfo info(program);
    if (program.contains(u'/')) {
        if (!info.exists())
            return ENOENT;
        if (!info.isFile() || !info.isExecutable())
            return EACCES;
        return ENOEXEC;
    }
    return ENOENT; // not found on PATH
}

// The folder "@" stands for the program's own: /opt/a/run gives /opt/a. A bare program name gives
// the current folder, against which QFileInfo resolves it.
QString resolvedFolder(const QString& folder, const QString& programPath)
{
    QString f = folder.trimmed();
    if (f == QLatin1String("@"))
        f = QFileInfo(programPath).absolutePath();
    return f;
}

// How long an opener that was not to be waited for gets to hand the document over and report.
constexpr int HandOverMs = 5000;

// Opens a document, folder or URL with the desktop's opener and answers by its exit status: 0, ENOENT when
// the target is missing, ENOEXEC when nothing could open it. Without noWait the opener is waited for until it
// ends; with noWait only until it has handed over (an opener still busy then counts as started).
int openWithDesktop(const QString& target, bool noWait)
{
    // On the heap, because an opener still busy after the hand-over time must outlive this call,
    // and destroying a QProcess kills its process.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted(-1)) {
        delete opener;
        return ENOEXEC;
    }
    if (!opener->waitForFinished(noWait ? HandOverMs : -1)) {
        // Left to run on its own; it goes when it ends.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return 0;
    }
    const bool ok = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    const int code = opener->exitCode();
    delete opener;
    if (ok)
        return 0;
    return code == 2 ? ENOENT : ENOEXEC; // xdg-open: 2 the file does not exist
}

class TDesktopOpener : public TShellOpener
{
public:
    int Open(const TShellOpenRequest& r) override
    {
        const QString folder = resolvedFolder(r.folder, r.file);
        const QUrl asUrl(r.file);
        // C:/a.txt parses as a URL with the scheme "c", so a one-letter scheme is treated as a
        // file path.
        const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1 && !QFileInfo(r.file).isAbsolute();
        if (isUrl)
            return openWithDesktop(r.file, r.noWait);

        const QFileInfo info(r.file);
        if (!info.exists())
            return ENOENT;
        if (info.isFile() && info.isExecutable()) {
            QProcess process;
            process.setProgram(info.absoluteFilePath());
            process.setArguments(QProcess::splitCommand(r.parameters));
            // A folder that is empty or does not exist is ignored, and the program starts in the
            // current one.
            if (!folder.isEmpty() && QFileInfo(folder).isDir())
                process.setWorkingDirectory(folder);
            if (r.noWait)
                return process.startDetached() ? 0 : startErrorFor(info.absoluteFilePath());
            process.start();
            if (!process.waitForStarted(-1))
                return startErrorFor(info.absoluteFilePath());
            process.waitForFinished(-1);
            // The program's exit code is not passed on: 0 means here that it was started and has
            // ended.
            return 0;
        }
        return openWithDesktop(info.absoluteFilePath(), r.noWait);
    }
};

// Holds null until ShellOpen or SetShellOpener fills it. As a function-local static it is built on
// first use, whatever the order of static initialisation.
std::unique_ptr<TShellOpener>& currentOpener()
{
    static std::unique_ptr<TShellOpener> opener;
    return opener;
}

// Listing a folder needs the read bit, and removing its entries needs write and execute, so the
// owner gets all three; the other bits stay as they were.
bool makeOwnerWritable(const QString& path)
{
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions need = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if ((p & need) == need)
        return true;
    return QFile::setPermissions(path, p | need);
}

// Recurses through DeleteFolderTree, which calls back here for each real subfolder. Results are
// not checked here; DeleteFolderTree judges by whether the folder is gone in the end.
void deleteContents(const QString& folder, bool keepFiles)
{
    makeOwnerWritable(folder);
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Tested before isDir, which follows links: a link to a folder would otherwise count as a
        // folder.
        if (entry.isSymLink()) {
            // The link goes, whatever it points at stays.
            if (!keepFiles)
                QFile::remove(path);
        } else if (entry.isDir()) {
            DeleteFolderTree(path, keepFiles);
        } else if (!keepFiles) {
            QFile::remove(path);
        }
    }
}

} // namespace

// Cuts at the first space outside quotes and then drops the quotes, so "/opt/My App/run" -a gives
// /opt/My App/run. With an unclosed quote, later spaces do not cut and the whole line is taken.
QString ProgramPathOf(const QString& commandLine)
{
    bool inQuotes = false;
    int end = int(commandLine.size());
    for (int i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (c == u' ' && !inQuotes) {
            end = i;
            break;
        }
    }
    QString path = commandLine.left(end);
    path.remove(u'"');
    return path;
}

int RunProgram(const QString& commandLine, const QString& folder, bool noWait, int showCommand)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return ENOENT;
    const QString program = parts.takeFirst();
    return RunProgram(program, parts, folder, noWait, showCommand);
}

int RunProgram(const QString& program, const QStringList& arguments, const QString& folder, bool noWait,
               int /*showCommand*/)
{
    if (program.isEmpty())
        return ENOENT;
    const QString workFolder = resolvedFolder(folder, program);

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workFolder.isEmpty() && QFileInfo(workFolder).isDir())
        process.setWorkingDirectory(workFolder);
    if (noWait)
        return process.startDetached() ? 0 : startErrorFor(program);

    // The child writes straight to this program's own output and error channels, so nothing piles
    // up here unread.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return startErrorFor(program);
    // A short-lived child may have ended already. Its finished signal would then not come again,
    // and the loop would never quit.
    if (process.state() != QProcess::NotRunning) {
        // Keep the program's windows alive while the child runs.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // User input is held back, so no new command starts on top of this wait. Timers and
        // repaints still run, so code reached from them may execute before this call returns.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A crashed child has no meaningful exit code, so EINTR stands in for it.
    if (process.exitStatus() != QProcess::NormalExit)
        return EINTR;
    return process.exitCode();
}

bool IsProgramFile(const QString& path)
{
    // A web address goes to the browser, whatever its name ends in; a file address is its file.
    QString local = path;
    const QUrl url(path);
    if (url.isValid() && url.scheme().size() > 1 && !QFileInfo(path).isAbsolute()) {
        if (!url.isLocalFile())
            return false;
        local = url.toLocalFile();
    }
    const QFileInfo info(local);
    // Ruled out first, as a folder named tools.sh would otherwise pass by its suffix below.
    if (info.isDir())
        return false;
    if (info.isFile() && info.isExecutable())
        return true;
    // The suffix decides for files without the execute bit and for files that do not exist, so a
    // missing setup.exe still counts as a program.
    static const QStringList launched = {
        QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
        QStringLiteral("cmd"),     QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("vbs"),     QStringLiteral("jar"), QStringLiteral("sh"),  QStringLiteral("run"),
        QStringLiteral("appimage")};
    return launched.contains(info.suffix(), Qt::CaseInsensitive);
}

int ShellOpen(const QString& file, const QString& parameters, const QString& folder, bool noWait,
              int showCommand)
{
    if (!currentOpener())
        currentOpener() = std::make_unique<TDesktopOpener>();
    return currentOpener()->Open({file, parameters, folder, noWait, showCommand});
}

// Passing null brings the default opener back at the next ShellOpen. The caller owns the returned
// opener and can hand it in again to restore it.
std::unique_ptr<TShellOpener> SetShellOpener(std::unique_ptr<TShellOpener> opener)
{
    std::unique_ptr<TShellOpener> previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

QString SelectFolderStart(const QString& path, bool useProgramFolder)
{
    if (!path.trimmed().isEmpty() && QFileInfo(path).isDir())
        return path;
    if (useProgramFolder)
        return SystemPaths::ExecutableFolder();
    return QString();
}

bool SelectFolder(QString& path, QWidget* owner, const QString& title, bool useProgramFolder,
                  bool allowNewFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly; // no new-folder button
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, SelectFolderStart(path, useProgramFolder), options);
    // On cancel the caller's path is left untouched.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return false;
    path = SystemPaths::WithSlash(QDir::cleanPath(chosen));
    return true;
}

bool DeleteFolderTree(const QString& folder, bool keepFiles)
{
    QString path = folder;
    // With a trailing slash a link resolves to its target and would not be seen as a link. The
    // size test keeps "/" itself.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QFileInfo info(path);
    // Comes before the exists test, which follows the link and is false for a dangling one. A link
    // given as the folder itself goes even with keepFiles.
    if (info.isSymLink())
        return QFile::remove(path) || !QFileInfo::exists(path);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    deleteContents(path, keepFiles);
    // rmdir needs the parent to be writable, not the folder itself.
    QDir().rmdir(path);
    // rmdir refuses a folder that is not empty. With keepFiles, folders still holding files
    // therefore stay and the answer is false, while empty ones go.
    return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}

bool CreateFolderForEveryone(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QString GetAppDataFolder()
{
    QString folder = SystemPaths::CommonAppData().trimmed();
    if (folder.isEmpty())
        folder = SystemPaths::UserAppData().trimmed();
    return SystemPaths::WithSlash(folder);
}

void CollectDrives(unsigned flags)
{
    DriveList.clear();
    if (flags & dfCdRom)
        DriveList += SystemPaths::DiscDrives();
    // Setting the variable, even to an empty value, turns off the search of the mounted volumes.
    if ((flags & dfRemote) && !qEnvironmentVariableIsSet("TOVAREL_DRIVES")) {
        static const QByteArrayList remoteTypes = {"nfs",   "nfs4",       "cifs", "smb3",
                                                   "smbfs", "fuse.sshfs", "9p"};
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            if (remoteTypes.contains(volume.fileSystemType()))
                DriveList.append(volume.rootPath());
    }
    DriveCount = int(DriveList.size());
}

// Without other, the form is centred in the work area and not clamped. With it, the form is
// centred over other and pushed back inside: in a work area from 0 to 1000, a 300 wide form over a
// 200 wide window at 900 starts at 850, would end at 1150, and so moves to 700.
QPoint CenterRect(const QRect& form, const QRect* other, const QRect& work)
{
    if (!other)
        return QPoint(work.left() + (work.width() - form.width()) / 2,
                      work.top() + (work.height() - form.height()) / 2);
    int left = other->left() + (other->width() - form.width()) / 2;
    int top = other->top() + (other->height() - form.height()) / 2;
    // The right edge is summed as left + width because QRect::right() is one pixel less; the
    // bottom edge below likewise.
    if (left < work.left())
        left = work.left();
    else if (left + form.width() > work.left() + work.width())
        left = work.left() + work.width() - form.width();
    if (top < work.top())
        top = work.top();
    else if (top + form.height() > work.top() + work.height())
        top = work.top() + work.height() - form.height();
    return QPoint(left, top);
}

void CenterForm(QWidget* form, QWidget* other)
{
    if (!form)
        return;
    QScreen* screen = other ? other->screen() : form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A window not shown yet takes the size its contents ask for only when shown: take it now, as showing
    // would, or it is centred by the default size and hangs off-centre.
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    // The frame includes the title bar and borders, and move places the frame's corner, so the
    // size and the position refer to the same rectangle.
    const QRect formRect = form->frameGeometry();
    QRect otherRect;
    if (other)
        otherRect = other->frameGeometry();
    form->move(CenterRect(formRect, other ? &otherRect : nullptr, work));
}

void ForceForegroundWindow(QWidget* window)
{
    if (!window)
        return;
    // A child widget stands for its top-level window, as only that can be raised and activated on
    // the desktop.
    window = window->window();
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// True when owner lies in the owner chain of window (window itself included).
bool ownedBy(const QWidget* window, const QWidget* owner)
{
    // window() climbs to the top-level window and its parentWidget() leads into the owning one, so
    // each turn goes one window up the chain.
    for (const QWidget* w = window ? window->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == owner)
            return true;
    return false;
}

bool blocks(const QWidget* modal, const QWidget* window)
{
    if (!modal || modal == window || !modal->isVisible() || modal->windowModality() == Qt::NonModal)
        return false;
    // A window of the dialog's own is never blocked by it.
    if (ownedBy(window, modal))
        return false;
    // An application-modal dialog blocks every window not its own, a window-modal one only those
    // in its owner chain. If a main window owns a card that owns a window-modal dialog, both are
    // blocked, but an unrelated window is not.
    return modal->windowModality() == Qt::ApplicationModal || ownedBy(modal, window);
}

} // namespace

QWidget* ModalDialogOver(const QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    // The active modal widget is tried first, as the list below has no useful order. It may be
    // null or belong to the window's own chain; blocks turns down both, and the search goes on for
    // another visible dialog.
    if (QWidget* top = QApplication::activeModalWidget(); blocks(top, window))
        return top;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->isWindow() && blocks(w, window))
            return w;
    return nullptr;
}
