// The settings dialog: its memory, the data folder checks, the history count, the map search kinds, the own
// number and what "設定" writes.
#include "maintenance/Env.h"

#include "addressbook/AdrsListServices.h"
#include "maintenance/SettingsCommands.h"
#include "maintenance/UpdDlg.h"
#include "maintenance/UpdInfo.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "platform/DiskSpace.h"
#include "platform/IniFile.h"
#include "support/LoopbackServer.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/StartupFixture.h"
#include "support/TestFiles.h"
#include "support/UpdateSigning.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Drives the settings dialog and its helper functions against a settings file below the temporary
// root. The dialog works on shared globals such as MainSettings, DataFolder and MyNumberData, so
// SetUp puts them into a known state before each test. A dialog test sets the globals first, then
// builds a TEnvironment, changes child widgets found by object name and mostly ends with
// btnSetClick. The outcome is read from the dialog's change flags, from the globals and from the
// file on disc. Messages go to a MessageRecorder, whose answers are queued before the click that
// asks.
class EnvTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first because the data folder below is built from m_root.
        StartupFixture::SetUp();
        MainSettings = TMainSettings();
        DataFolder = m_root + QStringLiteral("data/");
        QDir().mkpath(DataFolder);
        // The subfolder globals follow DataFolder, so this has to come after the assignment;
        // before it they would still point into the folder used earlier.
        SetDataSubFolders();
        DiscFolder.clear();
        // With no administrator password set, the own number can be edited although AdminMode is
        // false. The masking test sets a password for that reason.
        AdminPassword.clear();
        AdminMode = false;
        MyNumberData.clear();
        CurrentAdrsName = QStringLiteral("家族");
        CollectDrives(dfCdRom);
        // Seeds a section the dialog does not own. Tests that save look for it afterwards to prove
        // that the rest of the file survives a write.
        writeSettings({{{QStringLiteral("OTHERWINDOW"), QStringLiteral("Kept"), QStringLiteral("yes")}}});
    }
    void TearDown() override
    {
        // The data folder test installs a source that captures this fixture, so it is taken out
        // before the fixture goes away.
        DiskSpace::SetTypeSource({});
        StartupFixture::TearDown();
    }
    QString settings(const QString& section, const QString& key) const
    {
        return TMemIniFile(DataRootFolder + MainSettingsFileName).ReadString(section, key, QStringLiteral("<none>"));
    }
    template <class W> static W* child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void leave(QWidget* edit, const QString& text)
    {
        // The field is checked on losing focus, and setText alone sends no focus event. Both
        // events are therefore sent by hand around the change; sendEvent returns after handling,
        // so the caller can look at the corrected text at once.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(edit, &in);
        static_cast<QLineEdit*>(edit)->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
    }
};

TEST_F(EnvTest, MemoryReadsPageAndFoldersSkippingBadEntries)
{
    // Pages run from 0 to 6: "6" is kept, while "7", "-1" and the non-number "x" fall back to page
    // 0.
    struct Case
    {
        const char* initTab;
        int expected;
    } cases[] = {{"3", 3}, {"-1", 0}, {"7", 0}, {"x", 0}, {"6", 6}};
    for (const Case& c : cases) {
        writeSettings({{QStringLiteral("ENVIRONMENT"), QStringLiteral("InitTab"), QLatin1String(c.initTab)}});
        EXPECT_EQ(ReadEnvironmentMemory(DataRootFolder + MainSettingsFileName).initTab, c.expected) << c.initTab;
    }
    // An empty DataPath2 does not end the list, and "/a" counts as a duplicate of "/a/" despite
    // the missing slash. Four entries therefore give two folders, with DataPath4 still read.
    writeSettings({{QStringLiteral("ENVIRONMENT"), QStringLiteral("DataPath1"), QStringLiteral("/a/")},
                   {QStringLiteral("ENVIRONMENT"), QStringLiteral("DataPath2"), QString()},
                   {QStringLiteral("ENVIRONMENT"), QStringLiteral("DataPath3"), QStringLiteral("/a")},
                   {QStringLiteral("ENVIRONMENT"), QStringLiteral("DataPath4"), QStringLiteral("/b/")}});
    EXPECT_EQ(ReadEnvironmentMemory(DataRootFolder + MainSettingsFileName).dataPaths,
              QStringList({QStringLiteral("/a/"), QStringLiteral("/b/")}));
    // A folder already in the list moves to the front instead of being entered twice.
    EXPECT_EQ(PushDataPath({QStringLiteral("/a/"), QStringLiteral("/b/")}, QStringLiteral("/b/")),
              QStringList({QStringLiteral("/b/"), QStringLiteral("/a/")}));
}

TEST_F(EnvTest, DataFolderTextsAreChecked)
{
    // Fakes the file system type by path, so that no real network mount is needed: everything
    // below "net" reports nfs4, the rest ext4.
    DiskSpace::SetTypeSource([this](const QString& folder) {
        return folder.startsWith(m_root + QStringLiteral("net")) ? QByteArray("nfs4") : QByteArray("ext4");
    });
    // Only the top of the network path exists. The case below asks about "net/not/yet", which must
    // be refused by type although the folder itself is not there.
    QDir().mkpath(m_root + QStringLiteral("net"));
    const QString invalid = QStringLiteral("指定したフォルダーは無効です  ");
    const struct
    {
        QString text;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("フォルダーを指定してください  ")},
        {QStringLiteral("data"), invalid},
        {QStringLiteral(":/data"), invalid},
        {QStringLiteral("qrc:/data"), invalid},
        {QStringLiteral("\\\\server\\share"), invalid},
        // Characters count, not bytes: 200 of them with the final "/" are taken, 201 are not.
        {QStringLiteral("/") + QString(DataPathMax - 2, u'長'), QString()},
        {QStringLiteral("/") + QString(DataPathMax - 1, u'長'),
         QStringLiteral("指定したフォルダーは無効です  \r\nフォルダー名が長すぎます（200文字まで）  ")},
        {m_root + QStringLiteral("net/not/yet"),
         QStringLiteral("ハードディスクドライブか  \r\nリムーバブルドライブを指定してください  ")},
        {m_root + QStringLiteral("local/not/yet"), QString()},
        {DataFolder, QString()},
    };
    // An empty message means the text is accepted. A folder that does not exist yet passes too, as
    // "local/not/yet" shows; creating it is a separate question asked by the dialog.
    for (const auto& c : cases)
        EXPECT_EQ(CheckDataFolderText(c.text), c.message) << c.text.toStdString();
}

TEST_F(EnvTest, HistoryCountTextsAndKinds)
{
    // The accepted range is 0 to 30 and a leading zero is allowed, so "07" gives 7. Refused texts
    // give no value, which value_or turns into -1 for the comparison.
    for (const auto& [text, value] : std::initializer_list<std::pair<const char*, int>>{
             {"0", 0}, {"30", 30}, {"07", 7}, {"31", -1}, {"45", -1}, {"", -1}, {"-1", -1}, {"1a", -1}})
        EXPECT_EQ(ParseHisCount(QString::fromUtf8(text)).value_or(-1), value) << text;
    // QChar::isDigit also says yes to full-width digits, so a check built on it alone would let
    // this one through.
    EXPECT_EQ(ParseHisCount(QStringLiteral("１")), std::nullopt); // full-width digit
    // The wording of the second kind depends on the map program, and the Google entry has one kind
    // only. QStringList::value gives an empty string for a missing index, so a list that is too
    // short fails the comparison instead of crashing.
    EXPECT_EQ(MapSearchKinds(0).value(1), QStringLiteral("電話番号を優先"));
    EXPECT_EQ(MapSearchKinds(MapSoftGoogle), QStringList{QStringLiteral("住所から検索")});
    EXPECT_EQ(MapSearchKinds(5).value(1), QStringLiteral("住所を優先"));
}

TEST_F(EnvTest, TheAddressListGetsBothOpeners)
{
    RegisterSettingsCommands();
    EXPECT_TRUE(HasListCommand(TListCommand::Environment));
    EXPECT_TRUE(HasListCommand(TListCommand::SwitchAdminMode));
    // The command list is shared by the whole process. Empty commands are registered over the two
    // openers so that later tests do not find them.
    RegisterListCommand(TListCommand::Environment, {});
    RegisterListCommand(TListCommand::SwitchAdminMode, {});
}

TEST_F(EnvTest, ReopensOnTheLastPageAlsoAfterCancel)
{
    {
        // The seeded file holds no InitTab, so the first dialog opens on page 0.
        TEnvironment env(nullptr);
        EXPECT_EQ(env.CurrentPage(), 0);
        // The dialog is left with reject, so none of its settings are taken over, yet the page
        // must be remembered. The block ends the first dialog before the second one reads the
        // memory.
        RunModal(env, [&](QDialog&) {
            env.ShowPage(4);
            env.reject();
        });
    }
    TEnvironment again(nullptr);
    EXPECT_EQ(again.CurrentPage(), 4);
    RunModal(again, [&](QDialog&) {
        EXPECT_EQ(again.CurrentPage(), 4);
        again.reject();
    });
    // Checks the page itself and not just its number: index 4 has to be the cooperation page, so
    // reordering the pages shows up here.
    EXPECT_EQ(child<QStackedWidget>(again, "pgcEnv")->currentWidget()->objectName(), QStringLiteral("tabstCooperate"));
    EXPECT_EQ(settings(QStringLiteral("OTHERWINDOW"), QStringLiteral("Kept")), QStringLiteral("yes"));
}

TEST_F(EnvTest, HistoryCountOutOfRangeRestoresAndZeroIsAccepted)
{
    // Set before the dialog is built, because 12 is the value the field has to return to.
    MainSettings.HisCount = 12;
    MessageRecorder messages;
    TEnvironment env(nullptr);
    auto* edit = child<QLineEdit>(env, "edtHisCount");
    // 45 lies above the limit of 30, so leaving the field brings back 12. The 0 that follows is in
    // range and must not be mistaken for a missing value.
    leave(edit, QStringLiteral("45"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    leave(edit, QStringLiteral("0"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    env.btnSetClick();
    EXPECT_EQ(MainSettings.HisCount, 0);
    EXPECT_TRUE(env.HisCountChanged);
    EXPECT_EQ(settings(QStringLiteral("OPERATION"), QStringLiteral("HisCount")), QStringLiteral("0"));
}

TEST_F(EnvTest, MapSearchKindFollowsTheMapProgram)
{
    MessageRecorder messages;
    {
        // Starts from a program with more than one search kind and has the second one chosen, so
        // that the switch has to drop a selection that no longer exists.
        MainSettings.Map = 3;
        MainSettings.MapSearchKind = 1;
        TEnvironment env(nullptr);
        auto* map = child<QComboBox>(env, "cbxMapSoft");
        map->setCurrentIndex(MapSoftGoogle);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the dialog refill the kinds.
        emit map->activated(MapSoftGoogle);
        EXPECT_EQ(child<QComboBox>(env, "cbxMapSearchKind")->count(), 1);
        env.btnSetClick();
        EXPECT_EQ(settings(QStringLiteral("COOPERATE"), QStringLiteral("MapSearchKind")), QStringLiteral("0"));
        EXPECT_TRUE(env.LinkSoftChanged);
    }
    {
        // Here the stored pair does not fit from the start: kind 1 is past the end of the
        // one-entry list. The box then has no selection, and saving writes its index -1 as it is.
        MainSettings.Map = MapSoftGoogle;
        MainSettings.MapSearchKind = 1;
        TEnvironment env(nullptr);
        EXPECT_EQ(child<QComboBox>(env, "cbxMapSearchKind")->currentIndex(), -1);
        env.btnSetClick();
        EXPECT_EQ(settings(QStringLiteral("COOPERATE"), QStringLiteral("MapSearchKind")), QStringLiteral("-1"));
    }
}

TEST_F(EnvTest, OnlyTheSearchKindChangedSetsNoFlagYetIsSaved)
{
    MessageRecorder messages;
    MainSettings.Map = 3;
    MainSettings.MapSearchKind = 0;
    TEnvironment env(nullptr);
    child<QComboBox>(env, "cbxMapSearchKind")->setCurrentIndex(1);
    env.btnSetClick();
    EXPECT_EQ(env.result(), QDialog::Accepted);
    // A changed search kind has no flag of its own. A caller looking only at the flags sees no
    // change, although the dialog was accepted and the new kind is in both MainSettings and the
    // file.
    EXPECT_FALSE(env.DataFolderChanged || env.HisCountChanged || env.ListColorChanged || env.LinkSoftChanged ||
                 env.MyNumberChanged);
    EXPECT_EQ(MainSettings.MapSearchKind, 1);
    EXPECT_EQ(settings(QStringLiteral("COOPERATE"), QStringLiteral("MapSearchKind")), QStringLiteral("1"));
    // Everything else of the file is written as well, and other windows' sections stay.
    EXPECT_EQ(settings(QStringLiteral("BASE"), QStringLiteral("AdrsName")), QStringLiteral("家族"));
    EXPECT_EQ(settings(QStringLiteral("VIEW"), QStringLiteral("BGColor")), QStringLiteral("14680047"));
    EXPECT_EQ(settings(QStringLiteral("OTHERWINDOW"), QStringLiteral("Kept")), QStringLiteral("yes"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(EnvTest, SettingsWrittenOverOtherWindowsChangesMadeWhileOpen)
{
    MessageRecorder messages;
    // The dialog is built before the other section is written. Saving must therefore merge into
    // the file as it is at the click; writing back a copy read at construction would lose the
    // LATER section.
    TEnvironment env(nullptr);
    // Another window writes its section while the dialog is open.
    writeSettings({{QStringLiteral("LATER"), QStringLiteral("Key"), QStringLiteral("1")}});
    child<QCheckBox>(env, "chkViewSplash")->setChecked(false);
    env.btnSetClick();
    EXPECT_EQ(settings(QStringLiteral("LATER"), QStringLiteral("Key")), QStringLiteral("1"));
    EXPECT_EQ(settings(QStringLiteral("OPERATION"), QStringLiteral("ViewSplash")), QStringLiteral("0"));
}

TEST_F(EnvTest, OwnNumberIsWrittenScrambledAndDeletedWhenCleared)
{
    MessageRecorder messages;
    const QString file = DataRootFolder + MyNumberFileName;
    {
        TEnvironment env(nullptr);
        auto* edit = child<QLineEdit>(env, "edtMyNumber");
        EXPECT_FALSE(edit->isReadOnly());
        edit->setText(QStringLiteral("123456789018"));
        // The dialog is never shown, so isVisible would be false for every child. isHidden tells
        // whether the label itself was hidden.
        EXPECT_TRUE(child<QLabel>(env, "lblMyNumberCount")->isHidden());
        EXPECT_EQ(child<QLabel>(env, "imgMyNumberStatus")->property("picture").toString(),
                  QStringLiteral("MYNUMBERPRIV"));
        env.btnSetClick();
        EXPECT_TRUE(env.MyNumberChanged);
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    // The mask leaves out Qt's user bits, which describe the current user and would repeat the
    // owner's. What remains must be read and write for the owner and nothing for group or others.
    EXPECT_EQ(QFile::permissions(file) & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The number is stored in two layers, so reading goes backwards: first the scrambling comes
    // off, then the text is decrypted with the field key.
    EXPECT_EQ(DecryptFieldText(UnscrambleText(ReadFileBytes(file)), FieldCipherKey), "123456789018");
    {
        TEnvironment env(nullptr);
        auto* edit = child<QLineEdit>(env, "edtMyNumber");
        EXPECT_EQ(edit->text(), QStringLiteral("123456789018"));
        edit->clear();
        env.btnSetClick();
        EXPECT_TRUE(env.MyNumberChanged);
    }
    // An empty field removes the file instead of writing an empty number, and the copy in memory
    // is emptied along with it.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(MyNumberData.isEmpty());
}

TEST_F(EnvTest, OwnNumberIsMaskedOutsideAdministratorMode)
{
    // The global holds the number encrypted, the same form the dialog expects when it fills the
    // field.
    MyNumberData = EncryptFieldText("123456789018", FieldCipherKey);
    AdminPassword = ToWide(EncryptFieldText("pw", AdminPasswordKey));
    // A password is set in both rounds, so AdminMode alone decides. Without the mode the field is
    // read-only, shows password characters and has its notice; with it all three are reversed.
    for (const bool admin : {false, true}) {
        AdminMode = admin;
        TEnvironment env(nullptr);
        auto* edit = child<QLineEdit>(env, "edtMyNumber");
        EXPECT_EQ(edit->isReadOnly(), !admin);
        EXPECT_EQ(edit->echoMode(), admin ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(child<QLabel>(env, "lblMyNumberNotice")->isHidden(), admin);
    }
}

TEST_F(EnvTest, InvalidDataFoldersAreRefusedOnPageZero)
{
    // Every folder reports a network type. The first text is still refused for its form, since it
    // is relative; the second is well formed and fails on the type.
    DiskSpace::SetTypeSource([](const QString&) { return QByteArray("cifs"); });
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    TEnvironment env(nullptr);
    // Moves away from the folder's page, so that the check for page 0 proves the refusal brings
    // the user back to the field.
    env.ShowPage(3);
    auto* path = child<QComboBox>(env, "cbxDataPath");
    path->setEditText(QStringLiteral("relative/folder"));
    env.btnSetClick();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("指定したフォルダーは無効です  "));
    EXPECT_EQ(env.CurrentPage(), 0);
    path->setEditText(m_root + QStringLiteral("mounted"));
    env.btnSetClick();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("ハードディスクドライブか")));
    // QDialog's result stays 0 until the dialog is accepted, so this shows that it is still open
    // for a correction.
    EXPECT_EQ(env.result(), 0);
    EXPECT_EQ(settings(QStringLiteral("BASE"), QStringLiteral("DataPath")), QStringLiteral("<none>"));
}

TEST_F(EnvTest, MissingDataFolderIsCreatedAfterTheQuestion)
{
    MessageRecorder messages;
    const QString folder = m_root + QStringLiteral("new/data");
    int hookCalls = 0;
    bool allowChange = false;
    TEnvironment env(nullptr);
    // The hook lets the owner veto a change of folder. It is asked after the folder has been
    // created: the answer No leaves the count at 0, and the first Yes brings it to 1.
    env.SetDataFolderChangeHook([&] {
        ++hookCalls;
        return allowChange;
    });
    child<QComboBox>(env, "cbxDataPath")->setEditText(folder);
    messages.answer(MsgSeam::IdNo);
    env.btnSetClick();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // A window of the owner that stays open keeps everything as it was.
    messages.answer(MsgSeam::IdYes);
    env.btnSetClick();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(env.result(), 0);
    EXPECT_EQ(DataFolder, m_root + QStringLiteral("data/"));
    // The folder exists by now, so the third click asks no question and needs no queued answer.
    allowChange = true;
    env.btnSetClick();
    EXPECT_EQ(env.result(), QDialog::Accepted);
    EXPECT_TRUE(env.DataFolderChanged);
    EXPECT_EQ(DataFolder, folder + u'/');
    EXPECT_EQ(AdrsFolder, folder + QStringLiteral("/Adrs/"));
    // The selected book belonged to the old folder, so the name falls back to the default one.
    EXPECT_EQ(CurrentAdrsName, DefaultAdrsName);
    EXPECT_EQ(settings(QStringLiteral("BASE"), QStringLiteral("DataPath")), folder + u'/');
    for (const auto& m : messages.messages())
        EXPECT_EQ(m.text, QStringLiteral("指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  "));
}

TEST_F(EnvTest, UpdateCheckReportsEachOutcome)
{
    LoopbackServer server;
    server.route(QStringLiteral("/check/quenrid215/"),
                 QByteArray("<?xml version=\"1.0\"?>\r\n<update><app>Quenrid215</app></update>\r\n"));
    // A second server offers one new file under a list signed by a key other than the installed one.
    const QByteArray offer("<?xml version=\"1.0\"?>\r\n<update><app>Quenrid215</app><count>1</count>"
                           "<dlpath>/dl/</dlpath><file><name>new.dat</name><size>3</size>"
                           "<datetime>2030/01/01 00:00:00</datetime><dlfile>new.dat</dlfile>"
                           "<dlparam>n</dlparam></file></update>\r\n");
    LoopbackServer unproven;
    unproven.route(QStringLiteral("/check/quenrid215/"), offer);
    // A third offers it with no signed list at all.
    LoopbackServer unsignedSet;
    unsignedSet.route(QStringLiteral("/check/quenrid215/"), offer);
    // Two signers with different keys: this one's key is installed as the accepted one, while the
    // temporary below signs the second server's list. Name, time and content match the offer, so
    // the signature is the reason for the refusal.
    const UpdateSigner installed;
    installed.install();
    UpdateSigner().serve(
        unproven, UpdateSigner::manifest(UpdateSigner::fileLine("new.dat", "new", "2030/01/01 00:00:00") +
                                         UpdateSigner::updaterLine("#!/bin/sh\n")));
    const struct
    {
        const char* what;
        bool online;
        QString domain;
        QString message;
        unsigned icon;
    } cases[] = {
        {"offline", false, server.host(), QStringLiteral("インターネットに接続できない環境です  "),
         MsgSeam::MbIconExclamation},
        {"no server", true, QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::closedPort()),
         QStringLiteral("アップデートの確認がおこなえません  "), MsgSeam::MbIconInformation},
        {"up to date", true, server.host(), QStringLiteral("最新のプログラムを使用しています  "),
         MsgSeam::MbIconInformation},
        {"signed by another key: not offered", true, unproven.host(),
         QStringLiteral("アップデートの確認がおこなえません  \r\n\r\n"
                        "サーバーの応答が正しくないため受け付けませんでした  (3008)  "),
         MsgSeam::MbIconInformation},
        {"without its signed list: not offered", true, unsignedSet.host(),
         QStringLiteral("アップデートの確認がおこなえません  \r\n\r\n"
                        "サーバーの応答が正しくないため受け付けませんでした  \r\n"
                        "アップデートファイルの署名付きの一覧がサーバーにありません  (3007)  "),
         MsgSeam::MbIconInformation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetNetworkCheck([online = c.online] { return online; });
        UpdateDomain = c.domain;
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        TEnvironment env(nullptr);
        child<QPushButton>(env, "bbtnUpdate")->click();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(c.message)) << messages.last().text.toStdString();
        // The icon sits in the bits 0xF0 of the message flags; the mask drops the button bits
        // below them.
        EXPECT_EQ(messages.last().flags & 0xF0, c.icon);
        EXPECT_FALSE(env.RestartRequested);
    }
    unproven.settle();
    // The signature was fetched, but neither the offered file nor the program was requested, so
    // the refusal comes before any download.
    EXPECT_TRUE(unproven.paths().contains("/dl/manifest.sig/"));
    EXPECT_FALSE(unproven.paths().contains("/dl/n/"));
    EXPECT_FALSE(unproven.paths().contains("/app/"));
    // The network check and the update domain are globals that SetUp does not reset, so they are
    // put back here.
    SetNetworkCheck({});
    UpdateDomain = DefaultUpdateDomain;
}

} // namespace
