// The mark export window: the marks of a range, the target file, the run with real mark libraries, failures.
#include "dataexchange/MarkExport.h"

#include "AtlasMateApi.h"
#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "platform/IniFile.h"
#include "platform/FileSync.h"
#include "platform/LibraryLoader.h"
#include "support/AdrsTableFixture.h"
#include "support/FakeListRows.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first count is the records looked at, the second the marks written: SetUp() adds ten
// records, and i = 1, 3, 5 and 7 give a mark.
const QString Report4 =
    QStringLiteral("マークファイルの出力が完了しました  \r\n\r\n対象件数 : 10 件  \r\n出力件数 : 4 件  ");

// Settings and target files live below m_dir, except in the full disc test. A test writes its
// settings first, then calls open(), then queues the answers and clicks.
class MarkExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = m_dir.path() + "/root/";
        DataFolder = m_dir.path() + "/data/";
        QDir().mkpath(DataRootFolder);
        QDir().mkpath(DataFolder);
        // Ten records; the 2nd, 4th, 6th and 8th carry both coordinates, the 3rd only a latitude, the 5th
        // negative ones. The 2nd is a company that also has a person's name.
        for (int i = 0; i < 10; ++i) {
            // True for i = 1, 3, 5, 7; the limit keeps i = 9 out, so the list also ends with a
            // record without a position.
            const bool both = i % 2 == 1 && i < 8;
            // i = 2 gets latitude 128412347 with longitude 0, and i = 4 gets two negative values.
            // Neither may count as a position, or the expected four marks would become more.
            const qint32 lat = both || i == 2 ? 128412345 + i : i == 4 ? -128412345 : 0;
            const qint32 lon = both ? 503315678 : i == 4 ? -503315678 : 0;
            m_rows.recNos.append(m_book.add({
                {"NameKanji", QVariant(WideToHexText(QStringLiteral("人%1").arg(i)))},
                {"PrivCorp", QVariant(i != 1)},
                {"CorpKanji", QVariant(i == 1 ? QStringLiteral("東京商事") : QString())},
                {"Latitude", QVariant(lat)},
                {"Longitude", QVariant(lon)},
            }));
        }
        m_cursor = std::make_unique<TAdrsTableRow>(m_book.adrs());
        settings({{"DataSelect", "2"}});
    }
    void TearDown() override
    {
        // The window holds a pointer to m_rows and a callback into the fixture, so it must go
        // before the members do. If it has already been destroyed, the QPointer is null and the
        // delete does nothing.
        delete m_window;
        // Failing loads and ProgramFolder are global, so a value left over here would leak into
        // the next test.
        LibraryLoader::ClearFailures();
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
    }

    // Adds to the settings file and keeps the keys already there: DataSelect from SetUp() stays
    // when existingTarget() adds File. The ASSERT leaves just this helper on failure, not the
    // calling test.
    void settings(const QList<std::pair<QString, QString>>& keys)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : keys)
            ini.WriteString(MarkExportSection, key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    QString stored(const QString& key) const
    {
        // Reads the file afresh, so it sees what was really saved; the default tells a missing key
        // from an empty value.
        return TMemIniFile(DataRootFolder + MainSettingsFileName).ReadString(MarkExportSection, key, "<none>");
    }
    // m_window tracks one window at a time. Before a second call the earlier window must be gone,
    // otherwise TearDown() would no longer reach it.
    TMarkExport& open()
    {
        TMarkExportSource source;
        source.Rows = &m_rows;
        source.Cursor = [this]() -> TAdrsTableCursor* { return m_cursor.get(); };
        m_window = new TMarkExport(nullptr, std::move(source));
        return *m_window;
    }
    static QStringList texts(const MessageRecorder& messages)
    {
        QStringList all;
        for (const MsgSeam::Request& r : messages.messages())
            all.append(r.text);
        return all;
    }
    // One mark takes 532 bytes. The division drops a remainder, so a partly written mark is not
    // counted: 2128 bytes give 4, and so do 2300.
    static int marksIn(const QString& file) { return int(ReadFileBytes(file).size() / 532); }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // The remembered target that exists, holding one old record.
    QString existingTarget()
    {
        const QString target = path("old.mri");
        // The filler is as long as one mark but is no real one; a run of "o" in the file later
        // shows that old content survived.
        WriteFileBytes(target, QByteArray(532, 'o'));
        settings({{"File", target}});
        return target;
    }

    QTemporaryDir m_dir;
    AdrsTableFixture m_book;
    FakeListRows m_rows;
    std::unique_ptr<TAdrsTableRow> m_cursor;
    // Turns null when the window is destroyed, which is how the tests tell a closed window from
    // one that stayed open.
    QPointer<TMarkExport> m_window;
};

// No File is stored here, so the target comes from the save dialog and just two messages appear:
// the question and the report.
TEST_F(MarkExportTest, TenRecordsWithFourPositionsGiveFourMarks)
{
    TMarkExport& window = open();
    MessageRecorder messages;
    // The answers are used in the order given. They and the dialog handler must be in place before
    // the click, which runs the whole export before it returns.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    ModalDriver driver;
    driver.on("SaveDialog", [this](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path("marks"));
        // QFileDialog declares accept() protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window.btnExportClick();
    // The name was typed without an extension; the file is expected with .mri.
    const QString target = path("marks.mri");
    EXPECT_EQ(texts(messages),
              QStringList({QStringLiteral("地図情報を持つ 4 件のデータを  \r\nマークファイルとして出力します  "
                                          "\r\nよろしいですか？  "),
                           Report4}));
    const QByteArray bytes = ReadFileBytes(target);
    // Stops the test on a wrong size, because the loop below copies from offsets 0, 532, 1064 and
    // 1596 without checking.
    ASSERT_EQ(bytes.size(), 4 * 532);
    // The company marks its company name; the persons their decoded names, in list order.
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        TAtlasMarkRec rec;
        // Copied rather than cast, since the byte array promises no alignment for the record type.
        std::memcpy(&rec, bytes.constData() + i * 532, sizeof rec);
        names << Cp932::toUnicode(QByteArray(rec.name));
    }
    EXPECT_EQ(names, QStringList({"東京商事", "人3", "人5", "人7"}));
    EXPECT_EQ(stored("File"), target);
    EXPECT_EQ(stored("DataSelect"), "2");
    // Closing only posts the deletion, and no event loop runs here to carry it out. Without this
    // call m_window would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_window); // closed after the report
}

TEST_F(MarkExportTest, OverwriteReplacesAndAppendAddsToTheOldFile)
{
    const QString target = existingTarget();
    {
        MessageRecorder messages;
        // Go on, keep the target, "はい" overwrites, the report.
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        open().btnExportClick();
        EXPECT_EQ(texts(messages).last(), Report4);
        // Four and not five: the old record is gone. The append below then gives 4 + 4 = 8.
        EXPECT_EQ(marksIn(target), 4);
        EXPECT_FALSE(ReadFileBytes(target).contains("ooo"));
    }
    // Destroys the first window before open() puts a second one into m_window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        MessageRecorder messages;
        // "いいえ" appends.
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdNo).answer(MsgSeam::IdOk);
        open().btnExportClick();
        EXPECT_EQ(texts(messages).last(), Report4);
        EXPECT_EQ(marksIn(target), 8);
    }
    // No other file stays behind in the target's folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"old.mri*"}, QDir::Files), QStringList{"old.mri"});
}

TEST_F(MarkExportTest, MissingLibrariesLeaveTheOldFileAndSayItOnce)
{
    const QString target = existingTarget();
    const QByteArray old = ReadFileBytes(target);
    QTemporaryDir noLibraries;
    ProgramFolder = noLibraries.path() + u'/';
    {
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        TMarkExport& window = open();
        window.btnExportClick();
        // Three questions and one error. A fifth message would mean that the failure was reported
        // twice.
        ASSERT_EQ(messages.count(), 4);
        // The mask picks the icon bits out of the message box flags, so the button bits don't
        // matter.
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
        EXPECT_FALSE(messages.last().text.contains(QStringLiteral("完了")));
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(stored("DataSelect"), "2");
        EXPECT_TRUE(m_window); // stays open
    }
    // A library that does not load says so itself, and only once.
    ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
    // With the program folder restored, this library is the one thing that fails. The same window
    // is used again, which shows that a failed run leaves it usable.
    LibraryLoader::SetFailingLoad(QStringLiteral("MarkDll.dll"));
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    m_window->btnExportClick();
    ASSERT_EQ(messages.count(), 4);
    EXPECT_EQ(messages.last().text, QStringLiteral("MarkDll.dll LoadLibrary Error\r\nDLLのロードに失敗しました"));
    EXPECT_EQ(ReadFileBytes(target), old);
}

TEST_F(MarkExportTest, AFullDiscKeepsTheOldFileAndSaysSo)
{
    // Without a small disc the test hands over to RunInner() and ends here; the steps below run
    // only where Folder() names one.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(256);
    // The old file ends 266 bytes before a page boundary, with one page free: appending, the copy takes
    // that page and the first mark fits only in part. Then the disc is filled: overwriting fits no mark.
    const QString target = SmallDisk::Folder() + QStringLiteral("/old.mri");
    // 3830 bytes. Adding a mark gives 4362, so 266 bytes of it fit into the page and the other 266
    // need a second one.
    const QByteArray old(4096 - 266, 'o');
    WriteFileBytes(target, old);
    settings({{"File", target}});
    // Must follow the writing of the old file, which takes up a page itself.
    ASSERT_TRUE(SmallDisk::Leave(SmallDisk::Folder(), 4096));
    open();
    // Appending comes first because it needs the free page; on the filled disc its copy would
    // already fail and no mark would be cut in the middle.
    for (const int overwrite : {MsgSeam::IdNo, MsgSeam::IdYes}) {
        if (overwrite == MsgSeam::IdYes)
            ASSERT_TRUE(SmallDisk::Fill(SmallDisk::Folder()));
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(overwrite).answer(MsgSeam::IdOk);
        m_window->btnExportClick();
        ASSERT_EQ(messages.count(), 4);
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("ディスクの空き容量が足りません")))
            << messages.last().text.toStdString();
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(QDir(SmallDisk::Folder()).entryList({"old.mri*"}, QDir::Files), QStringList{"old.mri"});
        ASSERT_TRUE(m_window); // stays open
    }
}

TEST_F(MarkExportTest, AnOverwriteOfNoMarkEmptiesTheFileAndAnAppendLeavesIt)
{
    // Two records whose positions lie outside every map mesh: the library writes no mark for them.
    for (int i = 0; i < 2; ++i)
        m_rows.recNos.append(
            m_book.add({{"PrivCorp", QVariant(true)},
                        {"NameKanji", QVariant(WideToHexText(QStringLiteral("外%1").arg(i)))},
                        {"Latitude", QVariant(1000)},
                        {"Longitude", QVariant(1000)}}));
    // These are the two records just added, behind the ten from SetUp(). Their coordinates are not
    // zero, so they count as records with a position, and the report shows 2 looked at and 0
    // written.
    m_rows.selected = {10, 11};
    settings({{"DataSelect", "0"}});
    const QString target = existingTarget();
    const QByteArray old = ReadFileBytes(target);
    // Appending goes first, while the old record is still there to be kept; the overwrite then
    // leaves nothing.
    for (const auto& [answer, after] :
         {std::pair{MsgSeam::IdNo, old}, std::pair{MsgSeam::IdYes, QByteArray()}}) {
        SCOPED_TRACE(answer);
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdNo).answer(answer).answer(MsgSeam::IdOk);
        open().btnExportClick();
        EXPECT_EQ(texts(messages).last(), QStringLiteral("マークファイルの出力が完了しました  \r\n\r\n"
                                                         "対象件数 : 2 件  \r\n出力件数 : 0 件  "));
        // Emptied means a file of 0 bytes, not a removed one, hence this check beside the
        // comparison of the bytes.
        EXPECT_TRUE(QFileInfo(target).isFile());
        EXPECT_EQ(ReadFileBytes(target), after);
        EXPECT_EQ(QDir(m_dir.path()).entryList({"old.mri*"}, QDir::Files | QDir::Hidden),
                  QStringList{"old.mri"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MarkExportTest, AnOverwriteTheFileCannotTakeKeepsTheOldFileAndNamesTheCause)
{
    const QString NoSpace = QStringLiteral("ディスクの空き容量が足りません");
    const QString NotAllowed = QStringLiteral("書き込みが許可されていません");
    // Each case makes one file step fail with a system error and names the cause expected in the
    // message: ENOSPC is reported as lack of space, EROFS and EACCES as missing permission.
    const struct
    {
        int overwriteOrAppend;
        FileSync::Step step;
        int error;
        QString cause;
    } cases[] = {
        {MsgSeam::IdYes, FileSync::Step::Open, EROFS, NotAllowed},
        {MsgSeam::IdYes, FileSync::Step::Write, ENOSPC, NoSpace},
        {MsgSeam::IdYes, FileSync::Step::Sync, ENOSPC, NoSpace},
        {MsgSeam::IdYes, FileSync::Step::Rename, EACCES, NotAllowed},
        {MsgSeam::IdNo, FileSync::Step::Write, ENOSPC, NoSpace},
    };
    const QString target = existingTarget();
    const QByteArray old = ReadFileBytes(target);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("answer %1, step %2").arg(c.overwriteOrAppend).arg(int(c.step)).toStdString());
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes)
            .answer(MsgSeam::IdNo)
            .answer(c.overwriteOrAppend)
            .answer(MsgSeam::IdOk);
        FileSync::InjectFailure(c.step, c.error);
        m_window->btnExportClick();
        // TearDown() does not reset the injected error, so it is cleared right after the click,
        // before an ASSERT can leave the test.
        FileSync::InjectFailure(c.step, 0);
        ASSERT_EQ(messages.count(), 4);
        EXPECT_EQ(messages.last().text, QStringLiteral("ファイルに書き込めませんでした  \r\n") +
                                            QDir::toNativeSeparators(target) + QStringLiteral("  \r\n") +
                                            c.cause + QStringLiteral("  "));
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
        // One target serves all five cases, so each must hand it on unchanged to the next.
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(QDir(m_dir.path()).entryList({"old.mri*"}, QDir::Files | QDir::Hidden),
                  QStringList{"old.mri"});
        ASSERT_TRUE(m_window); // stays open
    }
}

TEST_F(MarkExportTest, NoRecordWithAPositionKeepsTheWindowOpen)
{
    settings({{"DataSelect", "0"}});
    // The records without coordinates, with a latitude only and with negative values. One answer
    // is enough, as the run ends before it asks for a target.
    m_rows.selected = {0, 2, 4};
    TMarkExport& window = open();
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    window.btnExportClick();
    EXPECT_EQ(texts(messages),
              QStringList{"一覧で選択したデータの中には  \r\n地図情報を持つデータがありませんでした  "});
    // Would carry out a posted deletion, so the check below really proves that the window was not
    // closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window);
}

} // namespace
