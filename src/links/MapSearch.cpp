// The map request's decisions, units and presence checks, and the dispatch to the map programs.
#include "links/MapSearch.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "links/MapLaunch.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QWidget>

#include <array>

// Shared by the presence checks, which write here only on success; a failed check leaves earlier
// findings standing.
TMapPresence MapPresence;

namespace {

const QString Hklm = QStringLiteral("HKEY_LOCAL_MACHINE\\");
const QString Hkcu = QStringLiteral("HKEY_CURRENT_USER\\");

// Both tables are indexed by TMapSoft and start empty. An empty slot makes DispatchMap or the
// cooperation check treat the program as missing.
std::array<TMapAdaptorFactory, MapSoftCount> adaptors;
std::array<std::function<bool()>, MapSoftCount> cooperation;

QString searchFolder(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

// ---- The search decision ----

TMapSearchDecision DecideMapSearch(int kind, bool hasCoordinates, bool hasKey)
{
    // The first number of a result is the decision, the second the kind to search with. Decisions
    // 0 and 1 mean coordinates and key; 2 and 3 mean neither is there, asked by coordinates or by
    // key. The requested kind wins when both are filled.
    if (kind == 0) {
        if (hasCoordinates)
            return {0, 0};
        return hasKey ? TMapSearchDecision{1, 1} : TMapSearchDecision{2, 0};
    }
    if (hasKey)
        return {1, 1};
    return hasCoordinates ? TMapSearchDecision{0, 0} : TMapSearchDecision{3, 1};
}

// Changes params in place: the address may be cleared and SearchKind becomes the kind really used.
// For program 8 at version 3, kind 1 with an address and coordinates ends as decision 0, kind 0.
int DecideAdaptorSearch(TMapSoft soft, int version, TMapSearchParams& params)
{
    // Program 2 at version 1 and program 8 below version 4 take no address.
    const bool takesNoAddress = (soft == msProAtlasW && version == 1) || (soft == msMapple && version < 4);
    // This must precede the decision, so that the empty address makes it fall back to coordinates.
    if (takesNoAddress && params.SearchKind == 1)
        params.Address.clear();
    // AtlasMate takes the telephone number as its key instead of the address.
    const QString& key = soft == msAtlasMate ? params.Tel : params.Address;
    TMapSearchDecision d = DecideMapSearch(params.SearchKind, params.HasCoordinates(), !key.isEmpty());
    // Decision 4 sets version 1 apart; program 8 at versions 2 and 3 keeps decision 3.
    if (takesNoAddress && d.decision == 3 && version == 1)
        d.decision = 4;
    params.SearchKind = d.kind;
    return d.decision;
}

// Switches the kind only when the requested data is absent and the other is present. With both or
// neither, the request stands.
int AdjustLaunchKind(int kind, bool hasCoordinates, bool hasAddress)
{
    if (kind == 0 && !hasCoordinates && hasAddress)
        return 1;
    if (kind == 1 && !hasAddress && hasCoordinates)
        return 0;
    return kind;
}

// For kinds 0 and 1 this is true exactly when AdjustLaunchKind answers 0. With no data at all,
// kind 0 still means coordinates and kind 1 still means the address.
bool SearchesByCoordinates(int kind, bool hasCoordinates, bool hasAddress)
{
    if (kind == 0)
        return hasCoordinates || !hasAddress;
    return !hasAddress && hasCoordinates;
}

// ---- Coordinate units ----

TDmsWords MillisecondsToDms(quint32 ms)
{
    // Whole units are cut off, not rounded, so nothing is lost: 128445678 ms becomes 35, 40, 45
    // and 678, and DmsToMilliseconds restores it exactly.
    TDmsWords d;
    d.degrees = quint16(ms / 3600000);
    d.minutes = quint16(ms / 60000 % 60);
    d.seconds = quint16(ms / 1000 % 60);
    d.milliseconds = quint16(ms % 1000);
    return d;
}

quint32 DmsToMilliseconds(const TDmsWords& dms)
{
    return quint32(dms.degrees) * 3600000 + quint32(dms.minutes) * 60000 + quint32(dms.seconds) * 1000 +
           dms.milliseconds;
}

QString MillisecondsToDmText(quint32 ms)
{
    // Zero stands for no position and gives an empty text.
    if (ms == 0)
        return QString();
    // Seconds and milliseconds form one five-digit field, padded so its digits keep their place:
    // 35°05'03.250" is "35/05/03250".
    return QString::asprintf("%u/%.2u/%.5u", ms / 3600000, ms / 60000 % 60, ms % 60000);
}

quint32 MillisecondsToTenthSeconds(quint32 ms)
{
    // Cuts off the rest: 128445678 becomes 1284456.
    return ms / 100;
}

QString MillisecondsToSecondsText(quint32 ms)
{
    return QString::asprintf("%.2f", ms / 1000.0);
}

quint32 MillisecondsTo256ths(quint32 ms)
{
    // Computed in double because the product passes 32 bits for ordinary positions: 128445678 ×
    // 256 is about 3.3 × 10^10. One unit is about 3.9 ms, so a round trip can shift a value: 2 ms
    // becomes 1 unit, which comes back as 4 ms.
    return quint32(RoundHalfAway(double(ms) * 256 / 1000));
}

quint32 From256thsToMilliseconds(quint32 value)
{
    return quint32(RoundHalfAway(double(value) * 1000 / 256));
}

double MillisecondsToDegrees(quint32 ms)
{
    return ms / 3600000.0;
}

QString MillisecondsToDegreesText(quint32 ms)
{
    // Six decimals are steps of 3.6 ms: 128445678 becomes "35.679355".
    return QString::asprintf("%.6f", MillisecondsToDegrees(ms));
}

// ---- Presence checks ----

QString MapMissingMessage(int soft)
{
    // The order must follow the TMapSoft numbers, since the program number is the index.
    static const std::array<const char16_t*, MapSoftCount> messages = {
        u"AtlasMate4/5のどちらのCD-ROMも見つかりません  ",
        u"プロアトラス2002がインストールされていません  ",
        u"プロアトラスＷ～Ｗ３/SV～SV7のいずれもインストールされていません  ",
        u"電子地図帳Ｚ[zi]Ⅱ～５のいずれもインストールされていません  ",
        u"いつもNAVIがインストールされていません  ",
        u"MapFanⅣ/Ⅴのどちらもインストールされていません  ",
        u"MapFan.netがインストールされていません  ",
        u"MapFan PLANNER1/2がインストールされていません  ",
        u"スーパーマップル・デジタル Ver.1～17のいずれもインストールされていません  ",
        u"グランマップがインストールされていません  ",
        u"Google マップが呼び出せません  ",
    };
    // A number outside the table gives an empty text.
    return soft >= 0 && soft < MapSoftCount ? QString::fromUtf16(messages[size_t(soft)]) : QString();
}

std::optional<QString> FindLabelledDrive(const QStringList& drives,
                                         const std::function<QString(const QString&)>& labelOf,
                                         const QString& label)
{
    // Only the drive's label is trimmed and lowercased, so the caller must pass label in lower
    // case. The first match wins.
    for (const QString& drive : drives)
        if (labelOf(drive).trimmed().toLower() == label)
            return drive;
    return std::nullopt;
}

bool IsAtlasMateInstalled()
{
    // The newer version is tried first. A non-empty exe value is enough, and its folder yields the
    // work folder: "C:/AM/am.exe" gives "C:/AM/dtmp/".
    for (const char* version : {"5.0", "4.0"}) {
        const QString key = Hklm + QStringLiteral("SOFTWARE\\SSY\\AtlasMate95\\") + QLatin1String(version) +
                            QStringLiteral("\\program");
        const QString exe = Registry::ReadString(key, QStringLiteral("exe")).trimmed();
        if (!exe.isEmpty()) {
            MapPresence.atlasMateWorkFolder = searchFolder(QFileInfo(exe).path()) + QStringLiteral("dtmp/");
            return true;
        }
    }
    // With no registry entry, a drive whose volume label is "atlasmate" counts instead, and the
    // work folder is then on that drive.
    const auto drive = FindLabelledDrive(
        DriveList.mid(0, DriveCount), [](const QString& d) { return QStorageInfo(d).name(); },
        QStringLiteral("atlasmate"));
    if (!drive)
        return false;
    MapPresence.atlasMateWorkFolder = searchFolder(*drive) + QStringLiteral("dtmp/");
    return true;
}

bool IsProAtlasInstalled()
{
    // A key counts only if it has subkeys; an empty one does not.
    for (const char* name : {"Rdw70", "Rdw60", "Rdw50", "Rdw40", "Rdw30"})
        if (!Registry::SubKeys(Hklm + QStringLiteral("SOFTWARE\\ALPS\\") + QLatin1String(name)).isEmpty())
            return true;
    return false;
}

bool IsProAtlasWInstalled()
{
    static const std::array<const char*, 5> keys = {"ALPS\\PROATLAS", "ALPS\\PROATLASW2", "ALPS\\PROATLASW3",
                                                    "ALPS\\PROATLASSV", "Alps_Mapping_K.K.\\PROATLASSV"};
    // Runs from the newest down, so the highest usable version is recorded. The version is the
    // key's place in the table plus one, so reordering the keys would change it.
    for (int version = 5; version >= 1; --version) {
        const QString key = Hklm + QStringLiteral("SOFTWARE\\") + QLatin1String(keys[size_t(version - 1)]);
        const QString installPath = Registry::ReadString(key, QStringLiteral("installpath"));
        const QString appPath = Registry::ReadString(key, QStringLiteral("AppPath"));
        // Both the folder and the program must exist on disk, so entries left behind by a removed
        // version are passed over.
        if (!installPath.isEmpty() && QFileInfo(installPath).isDir() && !appPath.isEmpty() &&
            QFileInfo(appPath).isFile()) {
            MapPresence.proAtlasWVersion = version;
            MapPresence.proAtlasWInstallPath = installPath;
            MapPresence.proAtlasWAppPath = appPath;
            return true;
        }
    }
    return false;
}

bool IsMapFanInstalled()
{
    QStringList names = Registry::SubKeys(Hklm + QStringLiteral("SOFTWARE\\Increment P Corporation\\MapFan"));
    names.sort();
    // A name that is no number is passed over.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        bool ok = false;
        // The subkey names are version numbers: "4.0" qualifies, "3.5" does not.
        const double version = it->trimmed().toDouble(&ok);
        if (ok && version >= 4)
            return true;
    }
    return false;
}

bool IsMapFanNetInstalled()
{
    // The slot is tested first, because calling an empty std::function throws.
    return cooperation[msMapFanNet] && cooperation[msMapFanNet]();
}

bool IsMapFanPlannerInstalled()
{
    return cooperation[msMapFanPlanner] && cooperation[msMapFanPlanner]();
}

int MappleKickVersion(const QString& kick, const QString& folder)
{
    // Exit codes are 8 bits here: the version × 100 comes as a number on the standard output.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(kick, {QStringLiteral("-V")});
    // A program that doesn't start or runs past ten seconds ends up here. The wait after kill lets
    // the process end before its object is destroyed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return 0;
    }
    bool ok = false;
    const int value = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toInt(&ok);
    // "1700" gives 17. Text that is no number, or a value below 100, gives 0, meaning the version
    // is unknown.
    return ok && value > 0 ? value / 100 : 0;
}

bool IsMappleInstalled(const QString& programFolder)
{
    const QString kick = programFolder + QStringLiteral("MappleKick.exe");
    // Exit code 0 from the helper means installed, even if the version then comes out as 0. The
    // folder is cleared so that one from an earlier registry find doesn't linger.
    if (RunProgram(kick, {QStringLiteral("-I")}, programFolder, false, 10) == 0) {
        MapPresence.mappleVersion = MappleKickVersion(kick, programFolder);
        MapPresence.mappleFolder = QString();
        return true;
    }
    // Without the helper's yes, the registry entry of the early release is tried; it counts as
    // version 1 and needs Mapple.exe in its folder.
    const QString path = Registry::ReadString(
        Hkcu + QStringLiteral("Software\\Super Mapple\\Version 1.0.1R\\Mapple\\App"), QStringLiteral("Path"));
    if (path.isEmpty() || !QFileInfo(path).isDir() ||
        !QFileInfo(QDir(path).filePath(QStringLiteral("Mapple.exe"))).isFile())
        return false;
    MapPresence.mappleVersion = 1;
    MapPresence.mappleFolder = searchFolder(path);
    return true;
}

// ---- Adaptors and the dispatch ----

void RegisterMapAdaptor(TMapSoft soft, TMapAdaptorFactory factory)
{
    // The index is not checked, so soft must be a real program number. A later registration
    // replaces the earlier one.
    adaptors[size_t(soft)] = std::move(factory);
}

void RegisterMapCooperation(TMapSoft soft, std::function<bool()> available)
{
    cooperation[size_t(soft)] = std::move(available);
}

namespace {

// Besides answering, this refreshes MapPresence for the programs that record details. The
// command-line programs and the web map answer false here; DispatchMap handles them before asking.
bool isPresent(int soft, const QString& programFolder)
{
    switch (soft) {
    case msAtlasMate:
        return IsAtlasMateInstalled();
    case msProAtlas:
        return IsProAtlasInstalled();
    case msProAtlasW:
        return IsProAtlasWInstalled();
    case msMapFan:
        return IsMapFanInstalled();
    case msMapFanNet:
        return IsMapFanNetInstalled();
    case msMapFanPlanner:
        return IsMapFanPlannerInstalled();
    case msMapple:
        return IsMappleInstalled(programFolder);
    }
    return false;
}

} // namespace

int ChooseDefaultMapSoft(int preferred, const QString& programFolder)
{
    if (isPresent(preferred, programFolder))
        return preferred;
    // A substitute must have a registered adaptor as well as be installed. When neither qualifies,
    // the preferred program is returned although absent, and DispatchMap then reports it missing.
    for (int soft : {msProAtlas, msMapFan})
        if (adaptors[size_t(soft)] && isPresent(soft, programFolder))
            return soft;
    return preferred;
}

namespace {

bool launch(int soft, const TMapSearchParams& params)
{
    switch (soft) {
    case msEmapZ:
        return LaunchEmapZ(params);
    case msItsmoNavi:
        return LaunchItsmoNavi(params);
    case msGrandMap:
        return LaunchGrandMap(params);
    case msGoogle:
        return OpenGoogleMaps(params);
    }
    return false;
}

// These are the programs whose adaptor is asked for a position once its window has been shown.
bool handsPositionBack(int soft)
{
    return soft == msAtlasMate || soft == msProAtlas || soft == msProAtlasW || soft == msMapFan ||
           soft == msMapple;
}

} // namespace

// Command-line programs and the web map are started and forgotten; the others go through an
// adaptor. Only the adaptor route changes the caller's params.
TMapDispatchResult DispatchMap(int soft, QWidget* owner, const QString& programFolder, int helpContext,
                               TMapSearchParams& params, TMapCaller caller)
{
    // The hourglass until the map window is up.
    std::optional<TBusyCursor> busy(std::in_place);
    const auto missing = [&] {
        MessageBoxPos(owner, MapMissingMessage(soft), ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return TMapDispatchResult::Missing;
    };
    if (soft == msEmapZ || soft == msItsmoNavi || soft == msGrandMap || soft == msGoogle) {
        // Works on a copy, so the card's changes below don't reach the caller.
        TMapSearchParams request = params;
        if (soft == msGoogle && caller == TMapCaller::Card) {
            // The card always asks the web map by address.
            request.SearchKind = 1;
            // Kind 1 alone would still fall back to coordinates when the address is empty, so they
            // are cleared too.
            request.Latitude = request.Longitude = 0;
        }
        return launch(soft, request) ? TMapDispatchResult::Shown : missing();
    }
    // The range test must come first because it guards the table index. The presence check also
    // runs before the adaptor is made, so MapPresence is already filled by then.
    if (soft < 0 || soft >= MapSoftCount || !isPresent(soft, programFolder) || !adaptors[size_t(soft)])
        return missing();

    if (soft == msProAtlasW)
        params.ExitHook = 1;
    if (soft == msMapple) {
        params.MapClass = -1;
        params.Zoom = 300;
        if (owner) {
            const QRect bounds = owner->frameGeometry();
            params.Left = bounds.left();
            params.Top = bounds.top();
            // QRect's right and bottom are the last pixels inside, so one is added to get the
            // outer edge: left 100 and width 800 give 899, stored as 900.
            params.Right = bounds.right() + 1;
            params.Bottom = bounds.bottom() + 1;
        }
    }
    std::unique_ptr<TMapAdaptor> adaptor = adaptors[size_t(soft)](owner);
    // The folder, help context and owner are set before the search parameters and the window.
    if (soft == msAtlasMate || soft == msProAtlasW || soft == msMapple)
        adaptor->SetProgramFolder(programFolder);
    if (soft == msProAtlas || soft == msMapFan)
        adaptor->SetHelpContext(helpContext);
    else
        adaptor->SetOwnerWindow(owner);
    // Must precede Show; the decision tells whether there is anything to search for.
    const int decision = adaptor->SetSearchParams(params);
    // With neither coordinates nor telephone number, the card gets an answer without a window.
    // Other callers go on to open the map.
    if (soft == msAtlasMate && caller == TMapCaller::Card && (decision == 2 || decision == 3))
        return TMapDispatchResult::NothingToSearch;
    // Released before Show, so the hourglass doesn't stay over the map window.
    busy.reset();
    adaptor->Show();
    if (caller == TMapCaller::Card && handsPositionBack(soft)) {
        // Read after Show returns. Without a position the caller's coordinates stay as they were.
        if (const auto position = adaptor->Position()) {
            params.Latitude = position->first;
            params.Longitude = position->second;
        }
    }
    return TMapDispatchResult::Shown;
}
