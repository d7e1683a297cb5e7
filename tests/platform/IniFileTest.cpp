// In-memory INI file: case folding, typed reads, round trip and atomic write-back.
#include "platform/IniFile.h"
#include "platform/Cp932.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"
#include "support/ChildDeadline.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A name keeps the spelling it was first stored with. Later reads and writes find it in whatever
// ASCII case they use, so a write under another case changes the existing line and adds no second
// key.
TEST(IniFile, NamesMatchIgnoringAsciiCaseOnly)
{
    TMemIniFile ini(QString{});
    // The blanks around the equals sign and after the value are there on purpose: the read below
    // must give the value without them.
    ini.SetBytes(Cp932::fromUnicode(QStringLiteral("[Base]\r\nDataPath = /x/データ \r\nＡ=full\r\n")));
    EXPECT_EQ(ini.ReadString("BASE", "datapath", "-"), QStringLiteral("/x/データ"));
    EXPECT_TRUE(ini.SectionExists("base"));
    EXPECT_EQ(ini.ReadString("BASE", "Ａ", "-"), QStringLiteral("full"));
    EXPECT_EQ(ini.ReadString("BASE", "ａ", "-"), QStringLiteral("-")); // full-width letters are not folded
    ini.WriteString("base", "DATAPATH", "y");
    EXPECT_EQ(ini.ReadSection("BASE"), QStringList({"DataPath", "Ａ"}));
}

// A value that is not a whole number within int range gives the caller's default, just as a
// missing key does.
TEST(IniFile, IntegerAndBoolReadsFallBackWhenInvalid)
{
    TMemIniFile ini(QString{});
    ini.SetBytes("[S]\r\na=12\r\nb=x12\r\nc=\r\nd=$1F\r\ne=99999999999\r\nf=-3\r\n");
    // The default is 7, a value that no valid entry holds, so a 7 can only mean the fallback.
    // "$1F" is read as hexadecimal, 1 * 16 + 15 = 31, while 99999999999 is beyond the int limit of
    // 2147483647.
    struct Case
    {
        const char* key;
        int expected;
    } cases[] = {{"a", 12}, {"b", 7}, {"c", 7}, {"d", 31}, {"e", 7}, {"f", -3}, {"missing", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.expected);
    }
    // A nonzero number, here 12, reads as true. The invalid "x12" is read with both defaults,
    // since a single one could not tell the fallback from a fixed answer.
    EXPECT_TRUE(ini.ReadBool("S", "a", false));
    EXPECT_TRUE(ini.ReadBool("S", "b", true));
    EXPECT_FALSE(ini.ReadBool("S", "b", false));
}

// Sections stand in the order of their first write, not by name. The second key of B therefore
// joins its block, although A was written in between.
TEST(IniFile, RoundTripKeepsOrderAndWritesCp932CrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        TMemIniFile ini(path);
        ini.WriteString("B", "k1", QStringLiteral("日本"));
        ini.WriteInteger("A", "n", 5);
        ini.WriteBool("B", "f", true);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QByteArray expected =
        "[B]\r\nk1=" + Cp932::fromUnicode(QStringLiteral("日本")) + "\r\nf=1\r\n\r\n[A]\r\nn=5\r\n";
    EXPECT_EQ(ReadFileBytes(path), expected);
    TMemIniFile again(path);
    EXPECT_EQ(again.ReadSections(), QStringList({"B", "A"}));
    // Deleting and erasing ignore ASCII case too. With A goes the blank line that parted it from
    // B, so the file ends right after the last key.
    again.DeleteKey("b", "K1");
    again.EraseSection("a");
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[B]\r\nf=1\r\n"));
}

// A rewrite changes only the lines that were written: bytes CP932 cannot decode, comments, blank lines,
// spacing and a section that appears twice all come back as they were.
TEST(IniFile, RewriteKeepsUntouchedLinesByteForByte)
{
    // The blank after \xA0 also ends the hex escape. A "b" directly behind it would be taken as
    // one more hex digit.
    const QByteArray original = "; settings\r\n"
                                "[A]\r\n"
                                "raw=\x80\xFD\xA0 bytes\r\n"
                                " spaced = value \r\n"
                                "\r\n"
                                "[B]\r\n"
                                "k=1\r\n"
                                "\r\n"
                                "[a]\r\n"
                                "second=2\r\n"
                                "\r\n";
    TMemIniFile ini(QString{});
    ini.SetBytes(original);
    EXPECT_EQ(ini.ToBytes(), original);
    // The two blocks of A read as one section.
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.ReadString("A", "second", "-"), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadSection("a"), QStringList({"raw", "spaced", "second"}));

    // Each of these writes takes another path: a changed value rewrites its own line, a new key
    // goes below the last key of the first A block and above the blank line there, and an unknown
    // section is appended at the end. As the contents already end with a blank line, [C] gets no
    // further one.
    ini.WriteString("B", "k", "2");
    ini.WriteString("A", "spaced", "value"); // the same value: the line stays as it was
    ini.WriteString("A", "new", "3");
    ini.WriteString("C", "x", "y");
    EXPECT_EQ(ini.ToBytes(), QByteArray("; settings\r\n"
                                        "[A]\r\n"
                                        "raw=\x80\xFD\xA0 bytes\r\n"
                                        " spaced = value \r\n"
                                        "new=3\r\n"
                                        "\r\n"
                                        "[B]\r\n"
                                        "k=2\r\n"
                                        "\r\n"
                                        "[a]\r\n"
                                        "second=2\r\n"
                                        "\r\n"
                                        "[C]\r\n"
                                        "x=y\r\n"));
    // Erasing takes both blocks of A, including the one spelled [a]. The comment above the first
    // header belongs to no section and stays, and one blank line is left between the remaining
    // parts.
    ini.EraseSection("A");
    EXPECT_EQ(ini.ToBytes(), QByteArray("; settings\r\n\r\n[B]\r\nk=2\r\n\r\n[C]\r\nx=y\r\n"));
    EXPECT_FALSE(ini.SectionExists("a"));
}

TEST(IniFile, FailedWriteReportsAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/t.ini");
    TMemIniFile ini(path);
    ini.WriteString("S", "k", "new");
    QString error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    // The folder missing from the path is not made for the caller either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST(IniFile, UnchangedContentsAreNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        TMemIniFile ini(path);
        ini.WriteString("S", "k", "v");
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A write would fail now: an unchanged file is not written, a changed one is.
    FileSync::InjectFailure(FileSync::Step::Open, ENOSPC);
    // The injected failure stays set across both updates below. The first succeeds only because it
    // never gets as far as opening a file.
    TMemIniFile ini(path);
    ini.WriteString("S", "k", "v");
    QString error;
    EXPECT_TRUE(ini.UpdateFile(&error));
    ini.WriteString("S", "k", "w");
    EXPECT_FALSE(ini.UpdateFile(&error));
    // Zero takes the injected failure back. It is not tied to this object, so left set it would
    // also fail the writes of tests that run later.
    FileSync::InjectFailure(FileSync::Step::Open, 0);
    EXPECT_EQ(error, QStringLiteral("ディスクの空き容量が足りません"));
}

TEST(IniFile, FailedWriteIsToldOnceKeepsTheFileAndIsWrittenAtTheNextUpdate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quenrid215.ini");
    const QByteArray before = "[BASE]\r\nDataPath=/data/\r\nAdrsName=Work\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QStringList told;
    // The notice is shared by all INI files and this one holds a reference to the local list, so
    // the previous notice must be back in place before the test returns.
    const auto previous = TMemIniFile::SetWriteFailureNotice(
        [&told](const QString& file, const QString& cause) { told << file + u'|' + cause; });

    // Both rounds fail, yet the notice comes once. The second round starts from the contents held
    // after the first, and its value "0" replaces the "1".
    FileSync::InjectFailure(FileSync::Step::Sync, ENOSPC);
    for (const char* value : {"1", "0"}) {
        TMemIniFile ini(path);
        ini.WriteString("BASE", "Info", value);
        EXPECT_FALSE(ini.UpdateFile());
    }
    EXPECT_EQ(told, QStringList{path + QStringLiteral("|ディスクの空き容量が足りません")});
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // Readers go on with the contents that could not be written.
    TMemIniFile held(path);
    EXPECT_EQ(held.ReadString("BASE", "Info", "-"), QStringLiteral("0"));
    EXPECT_EQ(held.ReadString("BASE", "AdrsName", "-"), QStringLiteral("Work"));

    // Space again: the next update writes them, even one that changes nothing itself.
    FileSync::InjectFailure(FileSync::Step::Sync, 0);
    // This object wrote nothing itself, so only the contents still held from the failed updates
    // can bring Info=0 into the file.
    ASSERT_TRUE(held.UpdateFile());
    TMemIniFile written(path);
    EXPECT_TRUE(written.ReadBool("BASE", "Info", true) == false);
    EXPECT_EQ(written.ReadString("BASE", "DataPath", "-"), QStringLiteral("/data/"));

    // A later failure is told again.
    FileSync::InjectFailure(FileSync::Step::Rename, EROFS);
    // The successful update in between ended the first run of failures, which is why this one
    // counts as new.
    written.WriteString("BASE", "Info", "1");
    EXPECT_FALSE(written.UpdateFile());
    FileSync::InjectFailure(FileSync::Step::Rename, 0);
    EXPECT_EQ(told.size(), 2);
    // value(1) gives an empty string when there is no second entry, so a missing notice fails the
    // check instead of reading past the list.
    EXPECT_TRUE(told.value(1).endsWith(QStringLiteral("書き込みが許可されていません")));
    EXPECT_TRUE(written.UpdateFile());
    TMemIniFile::SetWriteFailureNotice(previous);
}

// Whatever stands in place of a settings file, a named pipe above all, is never waited on: it reads as a file
// that could not be read, is told by name once, and is left as it is by the write-back. A link to a file is
// read and written through; a link to nothing is no file.
TEST(IniFile, OnlyARegularFileIsReadAndAnythingElseIsToldOnce)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    WriteFileBytes(at("real.ini"), "[BASE]\r\nKey=linked\r\n");
    // Opening a pipe to read normally blocks until somebody opens it to write, and nobody does
    // here. That is why the reads below run under a deadline.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(at("folder.ini")));
    ASSERT_TRUE(QFile::link(at("real.ini"), at("link.ini")));
    ASSERT_TRUE(QFile::link(at("fifo.ini"), at("fifolink.ini")));
    ASSERT_TRUE(QFile::link(at("gone.ini"), at("dangling.ini")));
    // The work returns its findings as one text, checked outside. No answer within the limit means
    // that a read got stuck.
    const std::optional<QByteArray> answer = ChildDeadline::Run(30000, [&] {
        QStringList told;
        const auto previous =
            RegularFile::SetRefusalNotice([&told](const QString& file, const QString& what) {
                told << QFileInfo(file).fileName() + u'|' + what;
            });
        QStringList said;
        for (const char* name : {"fifo.ini", "folder.ini", "link.ini", "fifolink.ini", "dangling.ini"}) {
            TMemIniFile ini(at(name));
            ini.WriteString("BASE", "Other", "1");
            const bool written = ini.UpdateFile(nullptr);
            said << QStringLiteral("%1:%2:%3:%4")
                        .arg(QLatin1String(name), ini.LoadedOk() ? "ok" : "unread",
                             ini.ReadString("BASE", "Key", "-"), written ? "written" : "kept");
        }
        // One more read of the pipe, which was already told in the loop: the expected text names
        // fifo.ini only once.
        TMemIniFile again(at("fifo.ini"));
        RegularFile::SetRefusalNotice(previous);
        return (said.join(u' ') + u'\n' + told.join(u' ')).toUtf8();
    });
    ASSERT_TRUE(answer) << "a read waited on the named pipe";
    // Each entry is name, load result, Key and write result. The dangling link loads as "ok" with
    // the default "-" and can be written, like a file that does not exist yet. The link to the
    // pipe is told under its own name, apart from the pipe.
    EXPECT_EQ(
        QString::fromUtf8(*answer),
        QStringLiteral("fifo.ini:unread:-:kept folder.ini:unread:-:kept "
                       "link.ini:ok:linked:written fifolink.ini:unread:-:kept dangling.ini:ok:-:written\n"
                       "fifo.ini|名前付きパイプです folder.ini|ファイルではなくフォルダーです "
                       "fifolink.ini|名前付きパイプです"));
    EXPECT_EQ(RegularFile::KindOf(at("fifo.ini")), RegularFile::TKind::Fifo);
    // KindOf answers for the link itself, not for the file it leads to.
    EXPECT_EQ(RegularFile::KindOf(at("link.ini")), RegularFile::TKind::Link);
    EXPECT_TRUE(ReadFileBytes(at("real.ini")).contains("Other=1"));
}

TEST(IniFile, SettingsOnAFullDiskKeepEveryKey)
{
    // Without a small disk the test hands itself to RunInner, and the steps below run only where
    // Folder names one.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(256);
    const QString path = SmallDisk::Folder() + QStringLiteral("/Quenrid215.ini");
    {
        TMemIniFile ini(path);
        // Five sections of eight keys: i = 17 gives Key17 in S2, as 17 / 8 = 2.
        for (int i = 0; i < 40; ++i)
            ini.WriteString(QStringLiteral("S%1").arg(i / 8), QStringLiteral("Key%1").arg(i),
                            QStringLiteral("値%1").arg(i));
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QByteArray before = ReadFileBytes(path);
    // The disk is filled only after the first save, so there are complete old contents to lose.
    // The 3000 characters added next make the new contents larger than the old.
    ASSERT_TRUE(SmallDisk::Fill(SmallDisk::Folder()));
    TMemIniFile ini(path);
    ini.WriteString("S9", "Grown", QString(3000, u'x'));
    QString error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_EQ(error, QStringLiteral("ディスクの空き容量が足りません"));
    EXPECT_EQ(ReadFileBytes(path), before);
    // Hidden files are listed too, so a temporary file left by the failed write would show up
    // here.
    EXPECT_EQ(QDir(SmallDisk::Folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"fill.bin", "Quenrid215.ini"}));
}

} // namespace
