// Reading the main settings file, the registry values and the own-number file at start.
#include "core/MainSettings.h"

#include "core/AppSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "maintenance/UpdInfo.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SystemPaths.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

// Finds the program's folders and loads its settings at start. The settings path is built from
// DataRootFolder and the fallbacks use ProgramFolder, so both must be set before ReadMainSettings
// runs. That function settles the disc folder first, then the data folder and the current book,
// then the single settings, the own-number file and the registry values. WriteBackDataPath later
// stores DataFolder in the same file. The two failure notices share one helper that brings the
// message to the application's thread.
QString ProgramFolder;
QString DataRootFolder;
QString DataFolder;
QString AdrsFolder;
QString OtherFolder;
QString HistoryFolder;
QString LayoutFolder;
QString LabelFolder;
QString CardFolder;
QString DesignFolder;
QString CategoryFolder;
QString DiscFolder;
QString HddInstallFolder;
bool HddInstalled = false;

bool FirstRun = false;
bool DataPathReset = false;
bool AdrsNameDefaulted = false;
QString CurrentAdrsName;
QString StartupPassword;
QString AdminPassword;
bool AdminMode = false;
QByteArray MyNumberData;

TMainSettings MainSettings;

namespace {

// Every final slash goes, but a lone "/" stays, as chopping it would leave no path: "D:/disc//"
// becomes "D:/disc".
QString withoutFinalSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// An integer key kept only within [0, max] (read as unsigned, so negatives fall back too).
int readRanged(const TMemIniFile& ini, const QString& section, const QString& key, int def, unsigned max)
{
    // The cast turns -1 into 4294967295, so one comparison rejects both ends. A value out of range
    // is replaced by def, not clamped: a stored HisCount of 31 gives 10, not 30.
    const int value = ini.ReadInteger(section, key, def);
    return static_cast<unsigned>(value) > max ? def : value;
}

std::function<int(int)>& mapDefaultChooser()
{
    // Built at the first call, so it can be set whatever the order in which other files' globals
    // are constructed. It stays empty until SetMapDefaultChooser fills it.
    static std::function<int(int)> chooser;
    return chooser;
}

QString mainSettingsPath()
{
    // Put together at each call, so it follows DataRootFolder if that is set again.
    return DataRootFolder + MainSettingsFileName;
}

} // namespace

const QStringList& MapSoftNames()
{
    // The position in this list is the number stored as [COOPERATE] Map, so entries must keep
    // their order. The last one, 10, is MapSoftGoogle. A longer list also needs the upper limit of
    // 10 in ReadMainSettings raised, at both places.
    static const QStringList names = {
        QStringLiteral("AtlasMate4/5"),
        QStringLiteral("プロアトラス2002"),
        QStringLiteral("プロアトラスＷ～Ｗ３/SV～SV7"),
        QStringLiteral("電子地図帳Ｚ[zi]Ⅱ～５"),
        QStringLiteral("いつもNAVI"),
        QStringLiteral("MapFanⅣ/Ⅴ"),
        QStringLiteral("MapFan.net"),
        QStringLiteral("MapFan PLANNER1/2"),
        QStringLiteral("スーパーマップル・デジタル Ver.1～17"),
        QStringLiteral("グランマップ東京都全域版"),
        QStringLiteral("Google マップ"),
    };
    return names;
}

const QStringList& RootSoftNames()
{
    // The positions 0 and 1 are the stored values of [COOPERATE] Root, which ReadMainSettings
    // limits to 1.
    static const QStringList names = {QStringLiteral("駅すぱあと"), QStringLiteral("乗換案内")};
    return names;
}

QString GetDataRootFolder()
{
    // The folder name is appended without a separator, so this relies on GetAppDataFolder ending
    // in "/" when it is not empty.
    const QString appData = GetAppDataFolder();
    if (!appData.isEmpty()) {
        const QString maker = appData + QStringLiteral("Morvane");
        if (CreateFolderForEveryone(maker)) {
            const QString root = maker + QStringLiteral("/Quenrid215/");
            QDir().mkpath(root);
            // Tests the folder itself, so one that was already there serves as well as a new one.
            // Every failure on the way ends in ProgramFolder.
            if (QFileInfo(root).isDir())
                return root;
        }
    }
    return ProgramFolder;
}

QString ExistingDataRootFolder()
{
    const QString appData = GetAppDataFolder();
    const QString root = appData + QStringLiteral("Morvane/Quenrid215/");
    // The test for an empty appData comes first; without it, root would be a relative path looked
    // up in the current directory.
    return !appData.isEmpty() && QFileInfo(root).isDir() ? root : ProgramFolder;
}

QString StoredDataFolder(const TMemIniFile& ini, const QString& dataRoot, bool* reset)
{
    // A missing value and an "@" value that does not decode both arrive here as an empty string,
    // and so count as unusable.
    const QString stored =
        DecodeDataPath(ini.ReadString(QStringLiteral("BASE"), QStringLiteral("DataPath"), QString()));
    const QString withSlash = SystemPaths::WithSlash(QDir::fromNativeSeparators(stored));
    // The length is measured after the slash has been added, so a folder of 199 characters without
    // its slash still fits the limit of 200.
    const bool usable = !stored.isEmpty() && SystemPaths::IsAbsolutePath(withSlash) &&
                        QFileInfo(withSlash).isDir() && withSlash.size() <= DataPathMax;
    if (reset)
        *reset = !usable;
    // The default folder is not checked or created here; ReadMainSettings creates it.
    return usable ? withSlash : dataRoot + QStringLiteral("Data/");
}

bool ReadViewSplash()
{
    // Opens the settings file by itself, so it needs DataRootFolder but does not depend on
    // ReadMainSettings having run.
    const TMemIniFile ini(mainSettingsPath());
    return ini.ReadBool(QStringLiteral("OPERATION"), QStringLiteral("ViewSplash"), true);
}

QString DecodeDataPath(const QString& stored)
{
    // The leading "@" alone tells the two stored forms apart; anything else is taken as the plain
    // path.
    if (!stored.startsWith(u'@'))
        return stored;
    // A value that does not decode names no folder; the start then falls back to the default one.
    try {
        return HexTextToWide(ToAnsi(stored));
    } catch (const EConvertError&) {
        return QString();
    }
}

QString EncodeDataPath(const QString& folder)
{
    // The plain form is kept wherever CP932 can hold it. Only a folder with some other character
    // is written as hex text, which DecodeDataPath turns back.
    if (Cp932::canEncode(folder))
        return folder;
    return ToWide(WideToHexText(folder));
}

void SetDataSubFolders()
{
    // These are copies made from DataFolder, not views of it: call this again after each change of
    // DataFolder, which must already end in "/". No folder is created.
    AdrsFolder = DataFolder + QStringLiteral("Adrs/");
    OtherFolder = DataFolder + QStringLiteral("Other/");
    HistoryFolder = DataFolder + QStringLiteral("History/");
    LayoutFolder = DataFolder + QStringLiteral("Layout/");
    LabelFolder = DataFolder + QStringLiteral("Label/");
    CardFolder = DataFolder + QStringLiteral("Card/");
    DesignFolder = DataFolder + QStringLiteral("Design/");
}

void SetMapDefaultChooser(std::function<int(int)> chooser)
{
    // Takes effect only at the next ReadMainSettings, the one place where the chooser is asked.
    mapDefaultChooser() = std::move(chooser);
}

void ReadMainSettings(QWidget* messageOwner)
{
    const QString path = mainSettingsPath();
    // Taken before the file is opened, because further down it separates a file that is missing
    // from one that is there but cannot be read.
    FirstRun = !QFileInfo::exists(path);
    const TMemIniFile ini(path);

    const QString update = QStringLiteral("UPDATE PARAMETER");
    UpdateDomain = ini.ReadString(update, QStringLiteral("Domain"), DefaultUpdateDomain);
    UpdatePath = ini.ReadString(update, QStringLiteral("Path"), DefaultUpdatePath);
    UpdateAppPath = ini.ReadString(update, QStringLiteral("App"), DefaultUpdateAppPath);

    const QString hidden = QStringLiteral("HIDDEN PARAMETER");
    const QString hiddenPath = ini.ReadString(hidden, QStringLiteral("Path"), QString());
    // The hidden path counts only when it is an existing folder. Otherwise DiscFolder is left
    // empty, which lets the [BASE] CD value and then the first drive have their turn.
    DiscFolder =
        (!hiddenPath.isEmpty() && QFileInfo(hiddenPath).isDir()) ? withoutFinalSlash(hiddenPath) : QString();

    MainSettings.SearchDriveExtend = ini.ReadBool(hidden, QStringLiteral("SearchDriveExtend"), false);
    // Must come before the tests below, which rely on DriveCount and DriveList. Network drives are
    // included only with SearchDriveExtend.
    CollectDrives(MainSettings.SearchDriveExtend ? (dfCdRom | dfRemote) : dfCdRom);

    // Shown only when no source is left for disc data: no hidden folder, no installation on the
    // hard disk and no drive.
    if (DiscFolder.isEmpty() && !HddInstalled && DriveCount == 0)
        MessageBoxPos(messageOwner,
                      QStringLiteral("使用可能な CD-ROM/DVD-ROM ドライブが検出できませんでした  \r\n"
                                     "ディスクを使用した検索は利用できません  "),
                      ProductTitle, MsgSeam::MbIconInformation, 2);

    const QString base = QStringLiteral("BASE");
    if (DiscFolder.isEmpty()) {
        const QString cd = ini.ReadString(base, QStringLiteral("CD"), QString());
        if (!cd.isEmpty())
            DiscFolder = withoutFinalSlash(cd);
        else
            DiscFolder = DriveList.isEmpty() ? QString() : DriveList.first();
    }

    AdrsNameDefaulted = false;
    // Also sets DataPathReset, which decides the choice of the book below. A first run lands here
    // with no stored path, so it counts as reset too.
    DataFolder = StoredDataFolder(ini, DataRootFolder, &DataPathReset);
    QDir().mkpath(DataFolder);

    if (!FirstRun && !ini.LoadedOk()) {
        // A settings file that could not be read names no folder and no book: neither is known to have
        // changed, so the default ones are opened as on any start, and nothing is written back over it.
        DataPathReset = false;
        CurrentAdrsName = DefaultAdrsName;
    } else if (DataPathReset) {
        // The stored book name is not read here, since it was saved for a data folder that is not
        // being used.
        CurrentAdrsName = DefaultAdrsName;
        AdrsNameDefaulted = true;
    } else {
        CurrentAdrsName = ini.ReadString(base, QStringLiteral("AdrsName"), QString());
        if (CurrentAdrsName.isEmpty()) {
            CurrentAdrsName = DefaultAdrsName;
            AdrsNameDefaulted = true;
        }
    }
    SetDataSubFolders();

    // The defaults come from a fresh object, not from MainSettings, so a second read does not
    // carry over values of the first.
    const TMainSettings defaults;
    const QString operation = QStringLiteral("OPERATION");
    MainSettings.ViewSplash = ini.ReadBool(operation, QStringLiteral("ViewSplash"), defaults.ViewSplash);
    MainSettings.HisCount = readRanged(ini, operation, QStringLiteral("HisCount"), defaults.HisCount, 30);
    const QString address = QStringLiteral("ADDRESS");
    MainSettings.ChangeData = ini.ReadBool(address, QStringLiteral("ChangeData"), defaults.ChangeData);
    MainSettings.FormClose = ini.ReadBool(address, QStringLiteral("FormClose"), defaults.FormClose);
    MainSettings.Confirmation = ini.ReadBool(address, QStringLiteral("Confirmation"), defaults.Confirmation);
    MainSettings.OutOfTarget = ini.ReadBool(address, QStringLiteral("OutOfTarget"), defaults.OutOfTarget);
    MainSettings.SameNum = ini.ReadBool(address, QStringLiteral("SameNum"), defaults.SameNum);
    const QString view = QStringLiteral("VIEW");
    MainSettings.BGPaint = ini.ReadBool(view, QStringLiteral("BGPaint"), defaults.BGPaint);
    MainSettings.BGColor = ini.ReadInteger(view, QStringLiteral("BGColor"), defaults.BGColor);
    const QString cooperate = QStringLiteral("COOPERATE");
    // A value the user stored stands, even for a program missing here.
    if (!ini.ValueExists(cooperate, QStringLiteral("Map")) && mapDefaultChooser()) {
        // The chooser gets the built-in 8 and may answer anything; an answer outside 0 to 10, such
        // as -1, gives 8 again.
        const int chosen = mapDefaultChooser()(defaults.Map);
        MainSettings.Map = chosen >= 0 && chosen <= 10 ? chosen : defaults.Map;
    } else {
        MainSettings.Map = readRanged(ini, cooperate, QStringLiteral("Map"), defaults.Map, 10);
    }
    MainSettings.MapSearchKind = readRanged(ini, cooperate, QStringLiteral("MapSearchKind"), 0, 1);
    MainSettings.Root = readRanged(ini, cooperate, QStringLiteral("Root"), 0, 1);
    MainSettings.Info = ini.ReadBool(QStringLiteral("BASE"), QStringLiteral("Info"), defaults.Info);
    MainSettings.UpdateCheck =
        ini.ReadBool(QStringLiteral("UPDATE"), QStringLiteral("UpdateCheck"), defaults.UpdateCheck);
    // The limit is in CP932 bytes, so 22 allows 11 double-byte characters; the default label takes
    // 16.
    MainSettings.MyNumberLabel = Cp932::cutToBytes(
        ini.ReadString(QStringLiteral("MYNUMBER"), QStringLiteral("MyNumberLabel"), defaults.MyNumberLabel),
        22);

    // Cleared first, so a file that is missing or cannot be opened leaves no data from an earlier
    // read.
    MyNumberData.clear();
    QFile myNumber;
    if (RegularFile::OpenWhole(DataRootFolder + MyNumberFileName, myNumber)) {
        const qint64 size = myNumber.size();
        const QByteArray bytes = myNumber.readAll();
        // The size was taken before reading; a shorter result is a partial read and is dropped,
        // never unscrambled.
        if (bytes.size() == size)
            MyNumberData = UnscrambleText(bytes);
    }

    StartupPassword = Registry::ReadString(ProgramRegistryKey, QStringLiteral("Type"));
    AdminPassword = Registry::ReadString(ProgramRegistryKey, QStringLiteral("Point"));
    // Each read of the settings ends administrator mode.
    AdminMode = false;
}

bool WriteBackDataPath(QString* error)
{
    TMemIniFile ini(mainSettingsPath());
    // A file that exists but could not be read must not be replaced by one holding this key alone.
    if (!ini.LoadedOk()) {
        // Callers may pass no error pointer, so it is tested before use.
        if (error)
            *error = QStringLiteral("cannot read %1").arg(ini.FileName());
        return false;
    }
    ini.WriteString(QStringLiteral("BASE"), QStringLiteral("DataPath"), EncodeDataPath(DataFolder));
    // The result is that of the write itself, so false covers a file that could not be read as
    // well as one that could not be written.
    return ini.UpdateFile(error);
}

QString SettingsWriteFailureText(const QString& fileName, const QString& cause)
{
    return QStringLiteral("設定ファイルに書き込めませんでした  \r\n") + QDir::toNativeSeparators(fileName) +
           QStringLiteral("  \r\n") + cause + QStringLiteral("  \r\n設定は次の保存のときに書き込みます  ");
}

namespace {

// Shows text in the application box on the window thread: files are read and written from worker threads
// too.
void tellFromAnyThread(const QString& text)
{
    // The text is captured by value, because a queued call runs after this function has returned.
    const auto tell = [text] { ApplicationMessageBox(text, MsgSeam::MbIconExclamation); };
    QCoreApplication* app = QCoreApplication::instance();
    // From another thread the message is only queued and the worker goes on without waiting for
    // the answer. On the application's thread, or before an application object exists, the box is
    // shown at once.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, tell, Qt::QueuedConnection);
    else
        tell();
}

} // namespace

void TellSettingsWriteFailure(const QString& fileName, const QString& cause)
{
    tellFromAnyThread(SettingsWriteFailureText(fileName, cause));
}

QString UnreadableFileText(const QString& fileName, const QString& what)
{
    return QStringLiteral("ファイルが読み込めませんでした  \r\n") + QDir::toNativeSeparators(fileName) +
           QStringLiteral("  \r\n") + what +
           QStringLiteral("  \r\n\r\nこのファイルの内容は使わずに続けます  ");
}

void TellUnreadableFile(const QString& fileName, const QString& what)
{
    tellFromAnyThread(UnreadableFileText(fileName, what));
}
