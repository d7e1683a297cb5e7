// Reading the main settings at start: ranges, the data path, the disc folder, registry values and the data
// root.
#include "support/StartupFixture.h"

#include "core/ShellSub.h"
#include "maintenance/UpdInfo.h"
#include "support/MessageRecorder.h"

#include <vector>

#include <sys/stat.h>

namespace {

using MainSettingsTest = StartupFixture;

// Puts settings files and registry values in the fixture's folders, calls ReadMainSettings and
// checks the globals it fills: the settings themselves, the folders, the passwords, and the flags
// that tell the start what was missing or reset. Many tests read several times in one run, so each
// read has to set its results afresh and not lean on the one before. WriteBackDataPath is the
// opposite way, from DataFolder into the file, and is checked by reading the file again. Messages
// go to a recorder, whose count also proves silence.
TEST_F(MainSettingsTest, MissingFileGivesDefaultsAndFirstRun)
{
    MessageRecorder rec;
    ReadMainSettings(nullptr);
    EXPECT_TRUE(FirstRun);
    EXPECT_TRUE(DataPathReset);
    EXPECT_TRUE(AdrsNameDefaulted);
    EXPECT_EQ(CurrentAdrsName, QStringLiteral("アドレス"));
    EXPECT_EQ(DataFolder, DataRootFolder + "Data/");
    // The default data folder must exist once the settings have been read, not just be named.
    EXPECT_TRUE(QFileInfo(DataFolder).isDir());
    EXPECT_EQ(AdrsFolder, DataFolder + "Adrs/");
    EXPECT_EQ(DesignFolder, DataFolder + "Design/");
    EXPECT_EQ(MainSettings.HisCount, 10);
    EXPECT_EQ(MainSettings.BGColor, 14680047);
    EXPECT_EQ(MainSettings.Map, 8);
    EXPECT_TRUE(MainSettings.ViewSplash);
    EXPECT_TRUE(MainSettings.SameNum);
    EXPECT_EQ(MainSettings.MyNumberLabel, QStringLiteral("共通マイナンバー"));
    EXPECT_EQ(UpdatePath, QStringLiteral("/check/"));
    EXPECT_EQ(UpdateAppPath, QStringLiteral("/app/"));
    EXPECT_EQ(UpdateDomain, DefaultUpdateDomain);
    // The disc folder is kept without a final slash, unlike the data folders above, which end with
    // one.
    EXPECT_EQ(DiscFolder, m_root + "cd");
    EXPECT_EQ(rec.count(), 0);
}

TEST_F(MainSettingsTest, IntegerKeysOutsideTheirRangeFallBack)
{
    // A value out of range gives the default, not the nearest limit: HisCount 31 becomes 10, not
    // 30. The limits 0 and 30 themselves are accepted, and text that is no number counts as out of
    // range.
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
        // A pointer to member lets one table cover different fields; the check below applies it to
        // MainSettings.
        int TMainSettings::*field;
        int expected;
    } cases[] = {
        {"OPERATION", "HisCount", "31", &TMainSettings::HisCount, 10},
        {"OPERATION", "HisCount", "-1", &TMainSettings::HisCount, 10},
        {"OPERATION", "HisCount", "0", &TMainSettings::HisCount, 0},
        {"OPERATION", "HisCount", "30", &TMainSettings::HisCount, 30},
        {"OPERATION", "HisCount", "x", &TMainSettings::HisCount, 10},
        {"COOPERATE", "Map", "11", &TMainSettings::Map, 8},
        {"COOPERATE", "Map", "10", &TMainSettings::Map, 10},
        {"COOPERATE", "Map", "-3", &TMainSettings::Map, 8},
        {"COOPERATE", "MapSearchKind", "2", &TMainSettings::MapSearchKind, 0},
        {"COOPERATE", "MapSearchKind", "1", &TMainSettings::MapSearchKind, 1},
        {"COOPERATE", "Root", "2", &TMainSettings::Root, 0},
        {"COOPERATE", "Root", "1", &TMainSettings::Root, 1},
        {"VIEW", "BGColor", "255", &TMainSettings::BGColor, 255},
    };
    MessageRecorder rec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The file goes first so that a key written for the row before cannot stay in it.
        QFile::remove(DataRootFolder + MainSettingsFileName);
        writeSettings({{c.section, c.key, c.value}});
        ReadMainSettings(nullptr);
        EXPECT_EQ(MainSettings.*c.field, c.expected);
        // A bad value does not make a first run; the settings file is there.
        EXPECT_FALSE(FirstRun);
    }
}

// The map links pick the program only while the settings file names none; a stored value stands.
TEST_F(MainSettingsTest, MapChooserDecidesOnlyWithoutAStoredMap)
{
    // The chooser's answer is checked like a stored value, so 42 gives the built-in 8. A stored 11
    // is out of range and gives 8 as well, but without asking, because the key exists.
    struct Case
    {
        const char* stored; // nullptr: no key
        int chosen;         // what the chooser answers
        int expected;
        bool asked;
    } cases[] = {
        {nullptr, 1, 1, true},  {nullptr, 8, 8, true}, {nullptr, 42, 8, true}, {"8", 1, 8, false},
        {"3", 1, 3, false},     {"11", 1, 8, false},
    };
    MessageRecorder rec;
    std::vector<int> asked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // The chooser refers to the list and to the current row, so it is set anew for each row.
        SetMapDefaultChooser([&asked, &c](int builtIn) {
            asked.push_back(builtIn);
            return c.chosen;
        });
        asked.clear();
        QFile::remove(DataRootFolder + MainSettingsFileName);
        // Without a stored map another key is written, so that the key is missing and not the
        // whole file.
        if (c.stored)
            writeSettings({{"COOPERATE", "Map", c.stored}});
        else
            writeSettings({{"VIEW", "BGColor", "255"}});
        ReadMainSettings(nullptr);
        EXPECT_EQ(MainSettings.Map, c.expected);
        // The chooser is called once at most, and gets the built-in map 8 as its argument.
        EXPECT_EQ(asked, c.asked ? std::vector<int>{8} : std::vector<int>{});
    }
    // The chooser must be taken out before the local list it refers to goes away. With none set,
    // the built-in map applies.
    SetMapDefaultChooser({});
    QFile::remove(DataRootFolder + MainSettingsFileName);
    ReadMainSettings(nullptr);
    EXPECT_EQ(MainSettings.Map, 8);
}

TEST_F(MainSettingsTest, BooleansAndMyNumberLabel)
{
    // "a" then 15 kanji: byte 22 is a lead byte, so the label keeps 21 bytes.
    writeSettings({{"ADDRESS", "SameNum", "0"},
                   {"VIEW", "BGPaint", "0"},
                   {"OPERATION", "ViewSplash", "0"},
                   {"HIDDEN PARAMETER", "SearchDriveExtend", "1"},
                   {"MYNUMBER", "MyNumberLabel", "a" + QString(15, QChar(0x756A))},
                   {"UPDATE PARAMETER", "Domain", "updates.test"}});
    ReadMainSettings(nullptr);
    EXPECT_FALSE(MainSettings.SameNum);
    EXPECT_FALSE(MainSettings.BGPaint);
    EXPECT_FALSE(MainSettings.ViewSplash);
    // The splash setting can also be read on its own, and both ways must agree.
    EXPECT_FALSE(ReadViewSplash());
    EXPECT_TRUE(MainSettings.SearchDriveExtend);
    // This key is not in the file, so its default holds beside the values that are stored.
    EXPECT_TRUE(MainSettings.ChangeData);
    // One byte for the letter and 10 * 2 for the kanji make 21. The eleventh kanji would take
    // bytes 22 and 23, and a cut between them would leave half a character.
    EXPECT_EQ(MainSettings.MyNumberLabel, "a" + QString(10, QChar(0x756A)));
    EXPECT_EQ(UpdateDomain, QStringLiteral("updates.test"));
}

TEST_F(MainSettingsTest, DataPathLengthLimitCountsTheFinalSlash)
{
    MessageRecorder rec;
    const QString base = m_root + "p/";
    // Characters count, not bytes: 長 takes 2 bytes in CP932 and 3 in UTF-8.
    for (const auto& [total, fill] : {std::pair{200, u'x'}, {201, u'x'}, {200, u'長'}, {201, u'長'}}) {
        SCOPED_TRACE(total);
        // A folder whose path with its final "/" is exactly `total` characters, written without the final
        // "/"; its names are short enough for the file system.
        QString folder = base + QString::number(total) + QChar(fill);
        // Adds one character at a time and puts a slash wherever the length is a multiple of 60,
        // so a name has at most 59 characters, or 177 bytes of UTF-8 for 長. For 200 the loop stops
        // at 199 characters, which leaves room for the final slash.
        while (folder.size() + 1 < total)
            folder += folder.size() % 60 == 0 ? QChar(u'/') : QChar(fill);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Catches a temporary root that is already too long for the wanted length, in which case
        // the loop would add nothing.
        ASSERT_EQ(folder.size() + 1, total);
        // A book name is stored too, since a reset of the data path must also drop the book that
        // was chosen in the old folder.
        writeSettings({{"BASE", "DataPath", folder}, {"BASE", "AdrsName", "顧客"}});
        ReadMainSettings(nullptr);
        // 200 characters with the slash is the longest path accepted; 201 is treated like a folder
        // that does not exist.
        if (total == 200) {
            EXPECT_FALSE(DataPathReset);
            EXPECT_EQ(DataFolder, folder + "/");
            EXPECT_EQ(CurrentAdrsName, QStringLiteral("顧客"));
            EXPECT_FALSE(AdrsNameDefaulted);
        } else {
            EXPECT_TRUE(DataPathReset);
            EXPECT_EQ(DataFolder, DataRootFolder + "Data/");
            EXPECT_EQ(CurrentAdrsName, QStringLiteral("アドレス"));
            EXPECT_TRUE(AdrsNameDefaulted);
        }
    }
}

TEST_F(MainSettingsTest, DataPathThatIsNoFolderOrRelativeIsReset)
{
    // ":" is Qt's resource root, a folder to QFileInfo but nothing on the disc.
    for (const QString& stored : {m_root + "missing", QStringLiteral("relative"), QStringLiteral("@00"),
                                  QStringLiteral(":"), QStringLiteral(":/")}) {
        SCOPED_TRACE(stored.toStdString());
        // A folder of this name exists under the test root, and still the bare name is not
        // accepted as a data path.
        QDir(m_root).mkpath("relative");
        writeSettings({{"BASE", "DataPath", stored}});
        ReadMainSettings(nullptr);
        EXPECT_TRUE(DataPathReset);
    }
}

TEST_F(MainSettingsTest, DataPathOutsideCp932IsWrittenInUnicodeFormAndReadBack)
{
    // CP932 has no Hangul, so this path cannot be stored as plain text in that encoding.
    const QString folder = m_root + QStringLiteral("한국/데이터/");
    ASSERT_TRUE(QDir().mkpath(folder));
    DataFolder = folder;
    ASSERT_TRUE(WriteBackDataPath());
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QString stored = ini.ReadString("BASE", "DataPath", QString());
    EXPECT_TRUE(stored.startsWith(u'@')) << stored.toStdString();
    // A question mark would be the sign of a lossy conversion, after which the folder could not be
    // found again.
    EXPECT_FALSE(stored.contains(u'?'));

    // Cleared so that the folder found after the read can only come from the file.
    DataFolder.clear();
    ReadMainSettings(nullptr);
    EXPECT_FALSE(DataPathReset);
    EXPECT_EQ(DataFolder, folder);

    // A plain CP932 path is stored as it is.
    DataFolder = m_root + QStringLiteral("データ/");
    // Japanese characters that CP932 can hold need no special form, so the encoding returns the
    // path unchanged.
    EXPECT_EQ(EncodeDataPath(DataFolder), DataFolder);
}

TEST_F(MainSettingsTest, DiscFolderChoiceAndDriveMessage)
{
    const QString hidden = m_root + "hidden";
    QDir().mkpath(hidden);
    // With an empty drive list the disc folder can come only from the settings.
    setEnv("TOVAREL_DRIVES", QString());
    {
        // The hidden path wins over [BASE] CD, and no drive message shows.
        MessageRecorder rec;
        // Both paths are written with a final slash, and the hidden one must come back without it.
        writeSettings({{"HIDDEN PARAMETER", "Path", hidden + "/"}, {"BASE", "CD", "/media/cd/"}});
        ReadMainSettings(nullptr);
        EXPECT_EQ(DiscFolder, hidden);
        EXPECT_EQ(rec.count(), 0);
    }
    {
        // No drive, no disc folder, no hard-disk data: told once, then [BASE] CD is used.
        MessageRecorder rec;
        rec.answer(MsgSeam::IdOk);
        // Only the hidden path changes, to a folder that does not exist. The CD value from the
        // block above is still in the file and becomes the disc folder, again without its final
        // slash.
        writeSettings({{"HIDDEN PARAMETER", "Path", m_root + "gone"}});
        ReadMainSettings(nullptr);
        ASSERT_EQ(rec.count(), 1);
        EXPECT_EQ(rec.last().flags, 64u);
        EXPECT_EQ(rec.last().mode, 2);
        EXPECT_EQ(rec.last().caption, QStringLiteral("Tovarel"));
        EXPECT_TRUE(rec.last().text.startsWith(QStringLiteral("使用可能な CD-ROM/DVD-ROM ドライブ")));
        EXPECT_EQ(DiscFolder, QStringLiteral("/media/cd"));
        EXPECT_EQ(DriveCount, 0);
    }
    {
        // With the data installed on the hard disk nothing is said.
        MessageRecorder rec;
        // The settings are the same as in the block above, so this flag alone keeps the message
        // away.
        HddInstalled = true;
        ReadMainSettings(nullptr);
        EXPECT_EQ(rec.count(), 0);
    }
}

TEST_F(MainSettingsTest, RegistryValuesAndOwnNumberFile)
{
    QFile reg(m_root + "registry.ini");
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zantor\\Quenrid\\21.5]\r\nType=12345678\r\nPoint=ABCDEF\r\n");
    reg.close();
    QFile mnb(DataRootFolder + MyNumberFileName);
    ASSERT_TRUE(mnb.open(QIODevice::WriteOnly));
    // The file holds the scrambled form, and the read has to undo it before it fills MyNumberData.
    mnb.write(QByteArray::fromHex("E9D9C9")); // "abc" scrambled
    mnb.close();
    MessageRecorder rec;
    ReadMainSettings(nullptr);
    // The value is taken over as it is stored. It is not the text the user types: the start-up
    // gate decodes it later.
    EXPECT_EQ(StartupPassword, QStringLiteral("12345678"));
    EXPECT_EQ(AdminPassword, QStringLiteral("ABCDEF"));
    // A stored administrator password does not by itself switch the administrator mode on.
    EXPECT_FALSE(AdminMode);
    EXPECT_EQ(MyNumberData, QByteArray("abc"));

    QFile::remove(m_root + "registry.ini");
    ReadMainSettings(nullptr);
    // A second read without the registry file must empty both passwords and not keep the values of
    // the first.
    EXPECT_TRUE(StartupPassword.isEmpty());
    EXPECT_TRUE(AdminPassword.isEmpty());
}

TEST_F(MainSettingsTest, DataRootFallsBackToUserFolderThenProgramFolder)
{
    EXPECT_EQ(GetDataRootFolder(), m_root + "common/Morvane/Quenrid215/");
    // Asking for the folder also creates it.
    EXPECT_TRUE(QFileInfo(m_root + "common/Morvane/Quenrid215").isDir());

    // With no common folder the user's own comes next, with the same subfolders below it.
    setEnv("TOVAREL_COMMON_APPDATA", QString());
    EXPECT_EQ(GetDataRootFolder(), m_root + "user/Morvane/Quenrid215/");

    // A maker folder that cannot be created: the settings lie beside the program.
    QFile blocker(m_root + "file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a regular file, so no folder can be created there and the last
    // choice, the program folder, is taken.
    setEnv("TOVAREL_USER_APPDATA", m_root + "file/below");
    EXPECT_EQ(GetDataRootFolder(), ProgramFolder);
}

TEST_F(MainSettingsTest, AnUnreadableFileChangesNeitherTheDataFolderNorTheBook)
{
    const QString path = DataRootFolder + MainSettingsFileName;
    // A read must refuse both kinds. Opening a named pipe for reading would wait until someone
    // writes to it, so its kind has to be known before it is opened.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "named pipe" : "folder");
        // Two calls are needed because QFile::remove deletes the pipe of the first round but not a
        // folder.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(path));
        MessageRecorder rec;
        // Messages may come up here; this test is about the flags and folders only.
        rec.allowUnexpected();
        ReadMainSettings(nullptr);
        // Something stands in the file's place, so this is no first run, although nothing could be
        // read from it.
        EXPECT_FALSE(FirstRun);
        // Nothing tells the start that the folder moved or that a book must be chosen.
        EXPECT_FALSE(DataPathReset);
        EXPECT_FALSE(AdrsNameDefaulted);
        EXPECT_EQ(CurrentAdrsName, QStringLiteral("アドレス"));
        EXPECT_EQ(DataFolder, DataRootFolder + "Data/");
    }
}

TEST_F(MainSettingsTest, WriteBackKeepsOtherKeysAndRefusesUnreadableFile)
{
    // 5 is neither the default 10 nor the 0 given to ReadInteger below, so finding it again proves
    // that the key survived the rewrite.
    writeSettings({{"OPERATION", "HisCount", "5"}});
    DataFolder = m_root + "d/";
    ASSERT_TRUE(WriteBackDataPath());
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_EQ(ini.ReadString("BASE", "DataPath", ""), m_root + "d/");
    EXPECT_EQ(ini.ReadInteger("OPERATION", "HisCount", 0), 5);

    // Something in the file's place that cannot be read is left alone.
    ASSERT_TRUE(QFile::remove(DataRootFolder + MainSettingsFileName));
    ASSERT_TRUE(QDir().mkpath(DataRootFolder + MainSettingsFileName));
    // The write has to fail and say so. Replacing what it could not read would lose whatever
    // settings were there.
    EXPECT_FALSE(WriteBackDataPath());
    EXPECT_TRUE(QFileInfo(DataRootFolder + MainSettingsFileName).isDir());
}

} // namespace
