// The layout of a backup folder, its result lines and needed size, and the copy back.
#include "maintenance/BackupLayout.h"

#include "maintenance/BackupRun.h"
#include "maintenance/DataFolderFixture.h"
#include "support/ChildDeadline.h"

#include <sys/stat.h>

namespace {

// Backs up a prepared data folder and checks the files that arrive, the result line of each group
// and the size measured for them. The backup helper maps the data folder and the backup folder to
// their parts and copies from one to the other; the tests then compare the resulting tree and the
// report with lists written out in full. Faults come from a copy hook, from a named pipe and from
// book names that cannot be folders. A group that fails is reported on its own line while others
// may still succeed, except in the full backup run, which clears away what it has written.
class BackupLayoutTest : public DataFolderFixture
{
protected:
    QString backup() const { return m_root + QStringLiteral("backup/20261210 231500/"); }
    // Can be called again in the same test: the target path is fixed, so a second run writes over
    // the first.
    TCopyReport runBackup() const
    {
        return CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup()),
                        BackupBooks(), keywordLabels(), TCopyDirection::Backup);
    }
    // Eight labels go in by position. The first five are left empty and the last three name the
    // keyword files, which is where a line such as 趣味ファイル gets its text.
    static QStringList keywordLabels()
    {
        return HistoryLabels(
            {"", "", "", "", "", QStringLiteral("趣味"), QStringLiteral("好物"), QStringLiteral("記念")});
    }
};

// Builds expected lines from a label and a code and leaves the cause at its default, so a line
// that reports a cause does not compare equal.
QList<TCopyLine> lines(std::initializer_list<std::pair<const char*, int>> list)
{
    QList<TCopyLine> out;
    for (const auto& [label, code] : list)
        out.append({QString::fromUtf8(label), code});
    return out;
}

TEST_F(BackupLayoutTest, BackupGivesTheFolderLayoutAndResultLines)
{
    const TCopyReport report = runBackup();
    QStringList expected({QStringLiteral("Adrs/AdrsMng.ini"),
                          QStringLiteral("Adrs/アドレス/Adrs.DB"),
                          QStringLiteral("Adrs/アドレス/Group.dat"),
                          QStringLiteral("Adrs/仕事/Adrs.DB"),
                          QStringLiteral("CstmL.fmt"),
                          QStringLiteral("Card/c.gpc"),
                          QStringLiteral("Category/Category.DB"),
                          QStringLiteral("Category/Exception.DB"),
                          QStringLiteral("Category/Target.DB"),
                          QStringLiteral("History/Dptmnt.mtd"),
                          QStringLiteral("History/Keyword1.mtd"),
                          QStringLiteral("History/Post.mtd"),
                          QStringLiteral("LPCustom.tpl"),
                          QStringLiteral("Label/l.gpa"),
                          QStringLiteral("Layout/b.gpl"),
                          QStringLiteral("Layout/宛名.gpl"),
                          QStringLiteral("Other/Original.DB"),
                          QStringLiteral("Other/Sender.DB"),
                          QStringLiteral("Search.ptn"),
                          QStringLiteral("Sender.ini")});
    // The keys of the tree come in the order of a QMap, so the list is sorted to match; its
    // written order has no meaning.
    expected.sort();
    EXPECT_EQ(tree(backup()).keys(), expected);
    // The tree lists files, so an empty folder would not show up in it and needs a check of its
    // own.
    EXPECT_FALSE(QFileInfo::exists(backup() + QStringLiteral("Design")));
    // The order of the lines counts as well, since they are compared as a list. The 0 stands for a
    // completed copy.
    EXPECT_EQ(report.tables, lines({{"アドレス帳： アドレス", 0},
                                    {"アドレス帳： 仕事", 0},
                                    {"差出人ファイル", 0},
                                    {"カテゴリファイル", 0},
                                    {"対象ファイル", 0},
                                    {"除外ファイル", 0},
                                    {"対象除外用追加項目ファイル", 0}}));
    EXPECT_EQ(report.printFiles, lines({{"宛名ファイル", 0}, {"ラベルファイル", 0}, {"名刺ファイル", 0}}));
    // A group without a file gets no line: just one of the two books has a Group.dat, and of the
    // three keyword labels one has a file.
    EXPECT_EQ(report.others, lines({{"グループ名： アドレス", 0},
                                    {"アドレス帳管理ファイル", 0},
                                    {"部署ファイル", 0},
                                    {"役職ファイル", 0},
                                    {"趣味ファイル", 0},
                                    {"絞り込み条件パターンファイル", 0},
                                    {"一覧表カスタムテンプレートファイル", 0},
                                    {"印刷系カスタム用紙ファイル", 0},
                                    {"差出人情報ファイル", 0}}));
    // The fixture's file holds its own name as text, so equal contents show that it was copied
    // unchanged.
    EXPECT_EQ(ReadFileBytes(backup() + QStringLiteral("Sender.ini")), "Sender.ini");
    // The backup lists the books it holds, by the names it holds them under; the one pending deletion is
    // neither listed nor held.
    const TMemIniFile list(backup() + QStringLiteral("Adrs/AdrsMng.ini"));
    EXPECT_EQ(list.ReadSectionValues(QStringLiteral("SORT")),
              QStringList({QStringLiteral("1=アドレス"), QStringLiteral("2=仕事")}));
    EXPECT_EQ(bookNames(backup() + QStringLiteral("Adrs/アドレス/Adrs.DB")),
              QStringList({QStringLiteral("山田"), QStringLiteral("佐藤")}));
}

TEST_F(BackupLayoutTest, NeededSizeCountsWhatTheBackupCopies)
{
    const TDataParts parts = TDataParts::OfDataFolder(DataFolder, CategoryFolder);
    runBackup();
    // Adds up the bytes that really arrived, to be held against what the measurement predicts from
    // the source alone.
    qint64 copied = 0;
    for (const QByteArray& bytes : tree(backup()))
        copied += bytes.size();
    // The table copies are page for page the size of their tables; the backup's book list leaves out the
    // book pending deletion.
    copied += QFileInfo(AdrsFolder + AdrsMngFileName).size() -
              QFileInfo(backup() + QStringLiteral("Adrs/") + AdrsMngFileName).size();
    // A cluster size of 0 turns rounding off and gives exact bytes.
    EXPECT_EQ(MeasureData(parts, BackupBooks(), 0), copied);
    // Each file is rounded up by itself. With clusters of 1 MiB the small files here take one
    // each, so 20 files need 20971520 bytes. The cast comes before the shift so that the product
    // is formed in 64 bits.
    EXPECT_EQ(MeasureData(parts, BackupBooks(), 1 << 20), qint64(tree(backup()).size()) << 20);
}

TEST_F(BackupLayoutTest, FailedGroupIsMarkedAndASecondBackupOverwrites)
{
    // The step is ignored, so whichever comes first for this target fails. The other table in the
    // same folder is unaffected.
    SetCopyFaultHook(
        [](TCopyStep, const QString& target) { return target.endsWith(QLatin1String("Other/Sender.DB")); });
    TCopyReport report = runBackup();
    // Index 2 follows the two address books, so it is the sender table's line, now with a cause
    // beside the code.
    EXPECT_EQ(report.tables[2], (TCopyLine{QStringLiteral("差出人ファイル"), crFailed,
                                           QStringLiteral("書き込みが完了しませんでした")}));
    EXPECT_EQ(CopyResultMark(report.tables[2].code), QStringLiteral("×"));
    EXPECT_EQ(CopyResultReason(report.tables[2].code), QStringLiteral("コピー失敗"));
    // Hidden files are listed too, because a staged file with a leading dot would otherwise go
    // unnoticed.
    QStringList other = QDir(backup() + QStringLiteral("Other")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(other, QStringList{QStringLiteral("Original.DB")});

    SetCopyFaultHook({});
    // Changed between the two runs, so that an old file kept in the backup can be told from a
    // fresh copy.
    WriteFileBytes(LayoutFolder + QStringLiteral("b.gpl"), "changed since");
    report = runBackup();
    for (const TCopyLine& line : report.all())
        EXPECT_EQ(line.code, crOk) << line.label.toStdString();
    EXPECT_EQ(ReadFileBytes(backup() + QStringLiteral("Layout/b.gpl")), "changed since");
    EXPECT_TRUE(QFileInfo::exists(backup() + QStringLiteral("Other/Sender.DB")));
}

// A FIFO in place of the data folder's book list fails the list's line, named, at once; the backup says it
// failed, and nothing of it stays.
TEST_F(BackupLayoutTest, AFifoAsTheBookListFailsTheBackupNamed)
{
    // mkfifo fails when the path exists, so the real list has to go first.
    ASSERT_TRUE(QFile::remove(AdrsFolder + AdrsMngFileName));
    ASSERT_EQ(::mkfifo(QFile::encodeName(AdrsFolder + AdrsMngFileName).constData(), 0644), 0);
    const std::optional<QByteArray> answer = ChildDeadline::Run(60000, [&] {
        const TBackupOutcome outcome = RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder),
                                                 backup(), BackupBooks(), keywordLabels());
        // The child hands back a single byte string: first whether the run failed at all, then the
        // text of the book list's line.
        QStringList said = {outcome.report.failed() ? QStringLiteral("failed") : QStringLiteral("whole")};
        for (const TCopyLine& line : outcome.report.others)
            if (line.label == QStringLiteral("アドレス帳管理ファイル"))
                said.append(CopyResultText(line));
        return said.join(u'|').toUtf8();
    });
    ASSERT_TRUE(answer) << "the backup waited past its deadline";
    EXPECT_EQ(QString::fromUtf8(*answer),
              QStringLiteral("failed|コピー失敗：AdrsMng.ini：名前付きパイプです"));
    // Lists hidden entries and folders as well. An absent folder gives an empty list too, so it
    // does not matter whether the folder itself is removed or just emptied.
    EXPECT_EQ(QDir(backup()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(BackupLayoutTest, BooksThatCannotBeFoldersAreNotCopied)
{
    // Both entries refer to a book that exists, so the failure comes from the names. As a folder,
    // a/b would be two levels deep and .. would lead out of the Adrs folder.
    const QList<TBookCopy> books = {{QStringLiteral("a/b"), QStringLiteral("仕事"), QStringLiteral("a/b")},
                                    {QStringLiteral(".."), QStringLiteral("仕事"), QStringLiteral("..")}};
    const TCopyReport report =
        CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup()), books,
                 keywordLabels(), TCopyDirection::Backup);
    // The two books come first in the report; the lines after them belong to the other tables and
    // are not looked at here.
    EXPECT_EQ(report.tables.mid(0, 2), lines({{"アドレス帳： a/b", 8}, {"アドレス帳： ..", 8}}));
    // Folders alone are listed, since the book list file may still stand beside them.
    EXPECT_EQ(QDir(backup() + QStringLiteral("Adrs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
