// Tests of the map request's search decision, coordinate units, presence checks and dispatch.
#include "links/MapSearch.h"

#include "core/ShellSub.h"
#include "links/LinkFixtures.h"
#include "links/MapAdaptors.h"
#include "support/MessageRecorder.h"
#include "support/RecordingOpener.h"

#include <QWidget>

namespace {

// The cases cover the eight combinations of kind 0 or 1, coordinates and key. The kind is a
// preference: kind 0 wants coordinates and kind 1 the key, and when the wanted one is absent the
// other is taken and the kind switched to match.
TEST(MapSearchDecision, FollowsTheTable)
{
    struct Case
    {
        int kind;
        bool coordinates, key;
        // Decision 0 searches by coordinates and 1 by the key. With neither given, the answer is 2
        // for kind 0 and 3 for kind 1, and the kind stays as it was.
        int decision, used;
    };
    const Case cases[] = {
        {0, true, true, 0, 0}, {0, true, false, 0, 0}, {0, false, true, 1, 1}, {0, false, false, 2, 0},
        {1, true, true, 1, 1}, {1, false, true, 1, 1}, {1, true, false, 0, 0}, {1, false, false, 3, 1},
    };
    for (const Case& c : cases) {
        const TMapSearchDecision d = DecideMapSearch(c.kind, c.coordinates, c.key);
        EXPECT_EQ(d.decision, c.decision) << c.kind << c.coordinates << c.key;
        EXPECT_EQ(d.kind, c.used) << c.kind << c.coordinates << c.key;
    }
}

// The version rules run before the general decision. In the first case the address is dropped,
// which leaves kind 1 with coordinates and no key, so the decision is 0 and the kind becomes 0. In
// the second nothing is left; the general answer would be 3, but version 1 answers 4.
TEST(MapSearchDecision, AdaptorsWithoutAddressAtOldVersions)
{
    struct Case
    {
        TMapSoft soft;
        int version, kind;
        quint32 latitude, longitude;
        const char* address;
        int decision, used;
        // Whether the address is still in the request afterwards, which tells a cleared address
        // from one that is merely not used as the key.
        bool addressKept;
    };
    const Case cases[] = {
        // Program 2 version 1 takes no address: kind 1 falls back to the coordinates, or to 4 without them.
        {msProAtlasW, 1, 1, 126000000, 500400000, "東京都", 0, 0, false},
        {msProAtlasW, 1, 1, 0, 0, "東京都", 4, 1, false},
        {msProAtlasW, 2, 1, 0, 0, "東京都", 1, 1, true},
        // Program 8 below version 4 clears the address too, but only version 1 answers 4.
        {msMapple, 3, 1, 0, 0, "東京都", 3, 1, false},
        {msMapple, 1, 1, 0, 0, "東京都", 4, 1, false},
        {msMapple, 4, 1, 0, 0, "東京都", 1, 1, true},
        // Kind 0 keeps the address; one coordinate alone is none.
        {msMapple, 1, 0, 126000000, 0, "東京都", 1, 1, true},
        // Program 0's key is the telephone.
        {msAtlasMate, 0, 1, 0, 0, "東京都", 3, 1, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because DecideAdaptorSearch changes the kind and the address
        // in the request it is given.
        TMapSearchParams p;
        p.SearchKind = c.kind;
        p.Latitude = c.latitude;
        p.Longitude = c.longitude;
        p.Address = QString::fromUtf8(c.address);
        EXPECT_EQ(DecideAdaptorSearch(c.soft, c.version, p), c.decision) << c.soft << " v" << c.version;
        EXPECT_EQ(p.SearchKind, c.used) << c.soft << " v" << c.version;
        EXPECT_EQ(!p.Address.isEmpty(), c.addressKept) << c.soft << " v" << c.version;
    }
}

// The second argument says whether coordinates are given, the third whether an address is.
// AdjustLaunchKind switches only if the wanted one is absent and the other is there; with neither,
// kind 1 stays 1, and kind 2 passes through untouched.
TEST(MapSearchDecision, LauncherKindRules)
{
    // Programs 3 and 9: kind switched by what is given.
    EXPECT_EQ(AdjustLaunchKind(0, false, true), 1);
    EXPECT_EQ(AdjustLaunchKind(0, true, true), 0);
    EXPECT_EQ(AdjustLaunchKind(1, true, false), 0);
    EXPECT_EQ(AdjustLaunchKind(1, false, false), 1);
    EXPECT_EQ(AdjustLaunchKind(2, true, false), 2);
    // Programs 4 and 10.
    EXPECT_TRUE(SearchesByCoordinates(0, true, true));
    // With nothing given, the kind alone decides: kind 0 goes by coordinates, while kind 1 in the
    // last line does not.
    EXPECT_TRUE(SearchesByCoordinates(0, false, false));
    EXPECT_FALSE(SearchesByCoordinates(0, false, true));
    EXPECT_TRUE(SearchesByCoordinates(1, true, false));
    EXPECT_FALSE(SearchesByCoordinates(1, true, true));
    EXPECT_FALSE(SearchesByCoordinates(1, false, false));
}

// The conversions do not share one rounding rule. Tenths of a second are cut (1284123.45 gives
// 1284123), while seconds text, degrees text and 1/256 seconds are rounded (128412.345 gives
// 128412.35). A change to one helper must not be carried over to the others.
TEST(MapUnits, EveryConversion)
{
    // 35°40'12.345" = 128412345 ms.
    const quint32 ms = 128412345;
    const TDmsWords dms = MillisecondsToDms(ms);
    EXPECT_EQ(dms.degrees, 35);
    EXPECT_EQ(dms.minutes, 40);
    EXPECT_EQ(dms.seconds, 12);
    EXPECT_EQ(dms.milliseconds, 345);
    EXPECT_EQ(DmsToMilliseconds(dms), ms);
    EXPECT_EQ(MillisecondsToDmText(ms), QStringLiteral("35/40/12345"));
    EXPECT_EQ(MillisecondsToDmText(126300500), QStringLiteral("35/05/00500"));
    // Zero means no coordinate and gives an empty text, not 0/00/00000.
    EXPECT_EQ(MillisecondsToDmText(0), QString());
    EXPECT_EQ(MillisecondsToTenthSeconds(ms), 1284123u);
    EXPECT_EQ(MillisecondsToSecondsText(ms), QStringLiteral("128412.35"));
    EXPECT_EQ(MillisecondsToSecondsText(1234567890), QStringLiteral("1234567.89"));
    EXPECT_EQ(MillisecondsToDegreesText(126000000), QStringLiteral("35.000000"));
    EXPECT_EQ(MillisecondsToDegreesText(ms), QStringLiteral("35.670096"));
    // 1/256 second, rounded half away both ways.
    EXPECT_EQ(MillisecondsTo256ths(1000), 256u);
    EXPECT_EQ(MillisecondsTo256ths(2), 1u); // 0.512
    EXPECT_EQ(MillisecondsTo256ths(125), 32u);
    EXPECT_EQ(From256thsToMilliseconds(1), 4u);                // 3.906
    // Multiplying by 256 first gives about 3.3e10, more than 32 bits hold, so the calculation
    // needs a wider type than its argument and result.
    EXPECT_EQ(MillisecondsTo256ths(ms), 32873560u);            // 32873560.32
    // The round trip is not exact: 128412345 comes back as 128412344, because one unit is about
    // 3.9 ms.
    EXPECT_EQ(From256thsToMilliseconds(32873560), 128412344u); // 128412343.75
    EXPECT_EQ(From256thsToMilliseconds(32), 125u);
}

// The last check takes a folder because that program can be found by a file there as well as by
// its key. Both the folder and the key have to be absent for it to answer false.
TEST(MapPresence, NothingIsInstalledWithoutKeys)
{
    RegistryFile registry("");
    const QString none = QDir::tempPath() + QStringLiteral("/no-such-program-folder/");
    EXPECT_FALSE(IsProAtlasInstalled());
    EXPECT_FALSE(IsProAtlasWInstalled());
    EXPECT_FALSE(IsMapFanInstalled());
    EXPECT_FALSE(IsMapFanNetInstalled());
    EXPECT_FALSE(IsMapFanPlannerInstalled());
    EXPECT_FALSE(IsMappleInstalled(none));
}

TEST(MapPresence, MapFanNeedsVersionFourOrLater)
{
    {
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\3.0]\n");
        EXPECT_FALSE(IsMapFanInstalled());
    }
    {
        // An old version beside a newer one must not end the search: 3.0 is passed over and 5.0 is
        // accepted.
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\3.0]\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\5.0]\n");
        EXPECT_TRUE(IsMapFanInstalled());
    }
    {
        // A sub-key whose name is no version number does not count as an installation.
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\Common]\n");
        EXPECT_FALSE(IsMapFanInstalled());
    }
}

TEST(MapPresence, ProAtlasAndAtlasMateKeys)
{
    {
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw50]\n");
        EXPECT_FALSE(IsProAtlasInstalled()); // a key without sub-keys
    }
    {
        // The key counts through its sub-key, although it holds no values here.
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw30\\Data]\n");
        EXPECT_TRUE(IsProAtlasInstalled());
    }
    {
        // Version 5.0 has a blank program path, so the check has to go on to version 4.0.
        RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\SSY\\AtlasMate95\\5.0\\program]\nexe=  \n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\SSY\\AtlasMate95\\4.0\\program]\n"
                              "exe=/opt/atlasmate/am.exe\n");
        EXPECT_TRUE(IsAtlasMateInstalled());
        // The check leaves its findings in the shared MapPresence, so it has to run before this is
        // read. The work folder is dtmp beside the program found: /opt/atlasmate/am.exe gives
        // /opt/atlasmate/dtmp/.
        EXPECT_EQ(MapPresence.atlasMateWorkFolder, QStringLiteral("/opt/atlasmate/dtmp/"));
    }
    const QStringList drives = {QStringLiteral("/media/a"), QStringLiteral("/media/b")};
    // Stands in for reading volume labels. The label of the second drive has outer blanks and
    // capitals, and must still match the lower-case name searched for.
    const auto label = [](const QString& d) {
        return d.endsWith(u'b') ? QStringLiteral(" AtlasMate ") : QStringLiteral("DATA");
    };
    EXPECT_EQ(FindLabelledDrive(drives, label, QStringLiteral("atlasmate")), QStringLiteral("/media/b"));
    EXPECT_FALSE(FindLabelledDrive(drives.mid(0, 1), label, QStringLiteral("atlasmate")));
}

TEST(MapPresence, ProAtlasWTriesVersionFiveDown)
{
    Standin programs;
    const QString appV5 = programs.install(QStringLiteral("v5/pa.exe"));
    const QString appV3 = programs.install(QStringLiteral("v3/pa.exe"));
    const QByteArray v5 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Alps_Mapping_K.K.\\PROATLASSV]\ninstallpath=" +
                          QFile::encodeName(programs.folder() + "v5") +
                          "\nAppPath=" + QFile::encodeName(appV5) + "\n";
    const QByteArray v3 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\PROATLASW3]\ninstallpath=" +
                          QFile::encodeName(programs.folder() + "v3") +
                          "\nAppPath=" + QFile::encodeName(appV3) + "\n";
    // Version 5 whose application is missing gives way to version 3.
    const QByteArray v5Broken =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Alps_Mapping_K.K.\\PROATLASSV]\ninstallpath=" +
        QFile::encodeName(programs.folder() + "v5") +
        "\nAppPath=" + QFile::encodeName(programs.folder() + "v5/none.exe") + "\n";
    {
        // The older version is written first in the file, so version 5 has to win by the order of
        // the check and not by the order of the sections.
        RegistryFile registry(v3 + v5);
        ASSERT_TRUE(IsProAtlasWInstalled());
        EXPECT_EQ(MapPresence.proAtlasWVersion, 5);
        EXPECT_EQ(MapPresence.proAtlasWAppPath, appV5);
    }
    {
        // The install folder of the broken entry exists; only its application file is missing, and
        // that is enough to pass it over.
        RegistryFile registry(v5Broken + v3);
        ASSERT_TRUE(IsProAtlasWInstalled());
        EXPECT_EQ(MapPresence.proAtlasWVersion, 3);
    }
    {
        RegistryFile registry(v5Broken);
        EXPECT_FALSE(IsProAtlasWInstalled());
    }
}

// The program is looked for in two ways. Its kick program is run first with -I and then with -V,
// and the version is taken from the output: 1700 becomes 17. If that fails, the registry key is
// tried, which stands for version 1.
TEST(MapPresence, MappleByItsKickProgramOrItsKey)
{
    RegistryFile registry("");
    Standin programs;
    programs.install(QStringLiteral("MappleKick.exe"));
    programs.setExitCode(0);
    programs.setOutput("1700");
    ASSERT_TRUE(IsMappleInstalled(programs.folder()));
    EXPECT_EQ(MapPresence.mappleVersion, 17);
    // Taken before the later checks, which run the kick program again and add to the same log.
    const QList<StandinStart> starts = programs.starts();
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0].arguments, QStringList{QStringLiteral("-I")});
    EXPECT_EQ(starts[1].arguments, QStringList{QStringLiteral("-V")});
    EXPECT_EQ(QDir(starts[0].folder).canonicalPath(), QDir(programs.folder()).canonicalPath());

    // The kick program answering otherwise: version 1 by its key, when its folder holds the program.
    programs.setExitCode(1);
    EXPECT_FALSE(IsMappleInstalled(programs.folder()));
    // The key alone is not enough: Mapple.exe has to be in the folder that the key names.
    programs.install(QStringLiteral("Mapple1/Mapple.exe"));
    RegistryFile withKey("[HKEY_CURRENT_USER\\Software\\Super Mapple\\Version 1.0.1R\\Mapple\\App]\nPath=" +
                         QFile::encodeName(programs.folder() + "Mapple1") + "\n");
    ASSERT_TRUE(IsMappleInstalled(programs.folder()));
    EXPECT_EQ(MapPresence.mappleVersion, 1);
}

// A settings file without a map choice starts on the preferred program when it is here, else on a map
// window of the program's own.
TEST(MapPresence, DefaultProgramPrefersOnePresentHere)
{
    // Puts the program's own adaptors in place. They outlive the test, so the loop at its end
    // takes them out again.
    RegisterMapAdaptors();
    const QByteArray proAtlas = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\Rdw70\\Map]\n";
    const QByteArray mapFan = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\5.0]\n";
    struct Case
    {
        const char* what;
        QByteArray registry;
        bool kick; // the preferred program's kick program answers
        // With nothing present the preferred program is still the answer. If it is absent and both
        // map windows are present, msProAtlas comes before msMapFan.
        int expected;
    } cases[] = {
        {"nothing here", "", false, msMapple},
        {"preferred here", proAtlas, true, msMapple},
        {"both map windows", proAtlas + mapFan, false, msProAtlas},
        {"MapFan alone", mapFan, false, msMapFan},
    };
    for (const Case& c : cases) {
        RegistryFile registry(c.registry);
        Standin programs;
        if (c.kick) {
            programs.install(QStringLiteral("MappleKick.exe"));
            programs.setExitCode(0);
            programs.setOutput("1700");
        }
        EXPECT_EQ(ChooseDefaultMapSoft(msMapple, programs.folder()), c.expected) << c.what;
    }
    for (int soft = 0; soft < MapSoftCount; ++soft)
        RegisterMapAdaptor(TMapSoft(soft), {});
}

// An adaptor that records what the dispatch handed it.
struct FakeAdaptorLog
{
    QString folder;
    QWidget* owner = nullptr;
    int helpContext = 0;
    // Holds the request as the decision left it, with the kind and address possibly changed, not
    // as the dispatch passed it.
    TMapSearchParams params;
    // Counts the calls of Show, so a test can tell a refused search (0) from repeated ones.
    int shown = 0;
};

// Keeps only a reference to the log, because the adaptor belongs to whoever called the factory and
// may be gone when the test looks. The log therefore has to outlive the adaptor.
class FakeAdaptor : public TMapAdaptor
{
public:
    FakeAdaptor(FakeAdaptorLog& log, TMapSoft soft, std::optional<std::pair<quint32, quint32>> position)
        : m_log(log), m_soft(soft), m_position(position)
    {
    }
    void SetProgramFolder(const QString& folder) override { m_log.folder = folder; }
    void SetOwnerWindow(QWidget* owner) override { m_log.owner = owner; }
    void SetHelpContext(int context) override { m_log.helpContext = context; }
    int SetSearchParams(const TMapSearchParams& params) override
    {
        m_log.params = params;
        // The decision edits its request, so it works on the logged copy and leaves the caller's
        // alone. Version 5 lies above the old versions that drop the address, so the general
        // decision applies.
        return DecideAdaptorSearch(m_soft, 5, m_log.params);
    }
    void Show() override { ++m_log.shown; }
    // An empty optional means that the adaptor has no position to hand back.
    std::optional<std::pair<quint32, quint32>> Position() const override { return m_position; }

private:
    FakeAdaptorLog& m_log;
    TMapSoft m_soft;
    std::optional<std::pair<quint32, quint32>> m_position;
};

class MapDispatchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Registrations outlive the fixture. The factories made by registerFake hold its this
        // pointer, which would dangle in the next test if they stayed.
        for (int soft = 0; soft < MapSoftCount; ++soft) {
            RegisterMapAdaptor(TMapSoft(soft), {});
            RegisterMapCooperation(TMapSoft(soft), {});
        }
    }
    void registerFake(TMapSoft soft, std::optional<std::pair<quint32, quint32>> position = std::nullopt)
    {
        // The factory builds a new adaptor for each call, and they share the one log, so counts
        // add up over several dispatches.
        RegisterMapAdaptor(soft, [this, soft, position](QWidget*) {
            return std::make_unique<FakeAdaptor>(log, soft, position);
        });
    }
    FakeAdaptorLog log;
    // A QWidget needs a running QApplication, so the test program has to create one before these
    // tests start.
    QWidget owner;
};

TEST_F(MapDispatchTest, MissingProgramsReportTheirMessage)
{
    RegistryFile registry("");
    MessageRecorder messages;
    // One program has an adaptor but no registry key. It must be reported as missing all the same,
    // so an adaptor does not stand in for the presence check.
    registerFake(msMapFan);
    for (const int soft : {int(msProAtlas), int(msMapFan), int(msMapFanNet), int(msEmapZ), int(msGrandMap)}) {
        TMapSearchParams p;
        messages.answer(MsgSeam::IdOk);
        EXPECT_EQ(DispatchMap(soft, &owner, QStringLiteral("/nowhere/"), 61, p, TMapCaller::Card),
                  TMapDispatchResult::Missing);
        EXPECT_EQ(messages.last().text, MapMissingMessage(soft));
        EXPECT_EQ(messages.last().owner, &owner);
        EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconInformation));
    }
    EXPECT_EQ(log.shown, 0);
}

TEST_F(MapDispatchTest, CardTakesThePositionBackRouteDoesNot)
{
    RegistryFile registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan\\5.0]\n");
    // The adaptor always reports position 1, 2, so what differs between the two calls below is the
    // caller.
    registerFake(msMapFan, std::make_pair(quint32(1), quint32(2)));
    TMapSearchParams p;
    p.Latitude = 126000000;
    p.Longitude = 500400000;
    // The route call has to come first: the card call overwrites the same request, and an
    // untouched latitude could no longer be seen after it.
    EXPECT_EQ(DispatchMap(msMapFan, &owner, QString(), 61, p, TMapCaller::Route), TMapDispatchResult::Shown);
    EXPECT_EQ(p.Latitude, 126000000u);
    EXPECT_EQ(log.helpContext, 61);
    EXPECT_EQ(DispatchMap(msMapFan, &owner, QString(), 61, p, TMapCaller::Card), TMapDispatchResult::Shown);
    EXPECT_EQ(p.Latitude, 1u);
    EXPECT_EQ(p.Longitude, 2u);
    EXPECT_EQ(log.shown, 2);
}

// Presence comes from the registered cooperation function here, not from the registry. The adaptor
// stays registered throughout, so the function's answer alone turns Shown into Missing.
TEST_F(MapDispatchTest, CooperationProgramsAndTheirFields)
{
    // The adaptor offers a position on purpose, to show that the request keeps its 7 and 8 even
    // for the card.
    registerFake(msMapFanNet, std::make_pair(quint32(1), quint32(2)));
    RegisterMapCooperation(msMapFanNet, [] { return true; });
    TMapSearchParams p;
    p.Latitude = 7;
    p.Longitude = 8;
    EXPECT_EQ(DispatchMap(msMapFanNet, &owner, QString(), 61, p, TMapCaller::Card),
              TMapDispatchResult::Shown);
    EXPECT_EQ(log.owner, &owner);
    EXPECT_EQ(p.Latitude, 7u); // program 6 hands nothing back

    RegisterMapCooperation(msMapFanNet, [] { return false; });
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    EXPECT_EQ(DispatchMap(msMapFanNet, &owner, QString(), 61, p, TMapCaller::Card),
              TMapDispatchResult::Missing);
    EXPECT_EQ(messages.count(), 1);
}

// Kind 1 without a telephone gives decision 3. The card stops there and reports NothingToSearch,
// while the route windows go on to Show with the same request.
TEST_F(MapDispatchTest, AtlasMateFromTheCardNeedsSomethingToSearch)
{
    RegistryFile registry(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\SSY\\AtlasMate95\\5.0\\program]\nexe=/opt/am/am.exe\n");
    registerFake(msAtlasMate);
    TMapSearchParams p;
    p.SearchKind = 1;
    p.Address = QStringLiteral("東京都"); // program 0 reads the telephone only
    EXPECT_EQ(DispatchMap(msAtlasMate, &owner, QStringLiteral("/prog/"), 61, p, TMapCaller::Card),
              TMapDispatchResult::NothingToSearch);
    EXPECT_EQ(log.shown, 0);
    // The folder was recorded although nothing was shown: the adaptor is created and set up before
    // the decision is known.
    EXPECT_EQ(log.folder, QStringLiteral("/prog/"));
    // The route windows run it whatever it decided.
    EXPECT_EQ(DispatchMap(msAtlasMate, &owner, QStringLiteral("/prog/"), 61, p, TMapCaller::Route),
              TMapDispatchResult::Shown);
    EXPECT_EQ(log.shown, 1);
}

// The request has both an address and coordinates. The card's URL carries the address and the
// route's the converted coordinates.
TEST_F(MapDispatchTest, WebMapFromTheCardAsksByAddress)
{
    QList<TShellOpenRequest> opened;
    auto previous = SetShellOpener(std::make_unique<RecordingOpener>(&opened));
    TMapSearchParams p;
    p.Latitude = 126000000;
    p.Longitude = 500400000;
    p.Address = QStringLiteral("abc");
    EXPECT_EQ(DispatchMap(msGoogle, &owner, QString(), 61, p, TMapCaller::Card), TMapDispatchResult::Shown);
    EXPECT_EQ(DispatchMap(msGoogle, &owner, QString(), 61, p, TMapCaller::Route), TMapDispatchResult::Shown);
    // Put back before the ASSERT, which could leave the test early and keep a recorder pointing at
    // a list that is gone.
    SetShellOpener(std::move(previous));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].file.endsWith(QStringLiteral("/maps?q=%61%62%63")));
    EXPECT_TRUE(opened[1].file.endsWith(QStringLiteral("/maps?q=35.003286,138.996886")));
    // Searching by address must not cost the caller its coordinates; the second dispatch depends
    // on them as well.
    EXPECT_EQ(p.Latitude, 126000000u);
}

} // namespace
