// The program on a data root whose disc is full (a tmpfs of its own, root only): the main settings file keeps
// every key through a start, a record card's close and a quit, and the program says so instead of losing
// them; an import that runs out of room reports exactly what the book gained.
#include "e2e/ProgramDesk.h"
#include "core/TableDefs.h"
#include "platform/Cp932.h"
#include "platform/TableEngine.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

namespace {

class FullDiskDesk : public ProgramDesk
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for a tmpfs of its own";
        m_unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (m_unshare.isEmpty())
            GTEST_SKIP() << "no unshare";
        QTemporaryDir trialFolder;
        QProcess trial;
        trial.start(m_unshare, {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\""),
                                QStringLiteral("sh"), trialFolder.path()});
        if (!trial.waitForFinished(10000) || trial.exitStatus() != QProcess::NormalExit ||
            trial.exitCode() != 0)
            GTEST_SKIP() << "mounting a tmpfs was refused";
        ProgramDesk::SetUp();
    }

    // Two runs of the program on one tmpfs in a mount namespace of their own; the second waits for the go
    // file and keeps the texts of its boxes, and the settings file and the data folder are copied out once it
    // has ended.
    void Wrap(QString& program, QStringList& arguments) override
    {
        const QString script = QStringLiteral("cp -a \"$1\" \"$1.seed\" && mount -t tmpfs -o size=64m tmpfs "
                                              "\"$1\" && cp -a \"$1.seed/.\" \"$1/\" "
                                              "|| exit 77\n"
                                              "\"$2\"\n"
                                              "while [ ! -e \"$1.go\" ]; do sleep 0.2; done\n"
                                              "TOVAREL_MESSAGE_LOG=\"$1.messages\" \"$2\"\n"
                                              "cp \"$1/Morvane/Quenrid215/Quenrid215.ini\" \"$1.after\"\n"
                                              "cp -a \"$1/Morvane/Quenrid215/Data\" \"$1.data\"\n");
        arguments = {QStringLiteral("-m"),
                     QStringLiteral("sh"),
                     QStringLiteral("-c"),
                     script,
                     QStringLiteral("sh"),
                     Common(),
                     program};
        program = m_unshare;
    }

    QString Common() const { return Root() + QStringLiteral("common"); }
    // A path as the program's mount namespace sees it.
    QString Inside(const QString& path) const
    {
        return QStringLiteral("/proc/%1/root").arg(ProgramId()) + path;
    }

    // Answers every message box that comes within a while with Return; the number answered.
    int AnswerBoxes(const QString& step)
    {
        int answered = 0;
        for (;;) {
            QString box;
            if (!WaitUntil(
                    [&] {
                        box = desk.Windows(QStringLiteral("^Tovarel$")).value(0);
                        return !box.isEmpty();
                    },
                    3000))
                return answered;
            Shot(step + QStringLiteral(" box"));
            desk.Activate(box);
            desk.Keys({QStringLiteral("Return")});
            WaitUntil([&] { return !desk.Windows(QStringLiteral("^Tovarel$")).contains(box); });
            ++answered;
        }
    }

    // The first run ends; the second starts once the disc has been filled by fill (given the tmpfs folder).
    void EndFirstRunAndFill(const std::function<bool(const QString&)>& fill)
    {
        FocusList();
        ASSERT_TRUE(desk.Keys({QStringLiteral("Escape")}));
        ASSERT_TRUE(WaitGone(QStringLiteral("^Tovarel - "), QStringLiteral("first run ended")));
        ASSERT_TRUE(fill(Inside(Common())));
        WriteFileBytes(Common() + QStringLiteral(".go"), "go");
        list = WaitWindow(QStringLiteral("^Tovarel - "), QStringLiteral("second start on a full disc"));
        ASSERT_FALSE(list.isEmpty());
    }

    QString m_unshare;
};

TEST_F(FullDiskDesk, SettingsKeepEveryKeyThroughAStartACardCloseAndAQuit)
{
    // The first run made the book; it ends, and the disc is filled before the second starts.
    QByteArray before;
    EndFirstRunAndFill([&](const QString& folder) {
        before = ReadFileBytes(Inside(CommonFolder() + QStringLiteral("Quenrid215.ini")));
        return before.contains("AdrsName=") && SmallDisk::Fill(folder);
    });
    ASSERT_TRUE(before.contains("AdrsName=")) << before.toStdString();
    int told = AnswerBoxes(QStringLiteral("start"));

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
    const QString search = WaitWindow(QStringLiteral("^検索 "), QStringLiteral("number search opened"));
    ASSERT_FALSE(search.isEmpty());
    const QString card =
        WaitWindow(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card opened"));
    ASSERT_FALSE(card.isEmpty());
    ASSERT_TRUE(desk.ClickScreen(desk.Geometry(search).bottomRight() - QPoint(52, 22)));
    ASSERT_TRUE(WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled")));
    ASSERT_TRUE(desk.ClickFrameClose(card));
    ASSERT_TRUE(WaitGone(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card closed")));
    told += AnswerBoxes(QStringLiteral("card closed"));

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("Escape")}));
    told += AnswerBoxes(QStringLiteral("quit"));
    ASSERT_TRUE(WaitProgramEnd(60000));
    EXPECT_EQ(ReadFileBytes(Common() + QStringLiteral(".after")), before);
    // The failed writes were said, each file once, not at every write.
    EXPECT_GE(told, 1);
    EXPECT_LE(told, 6);
}

} // namespace

namespace {

int countOf(const QString& report, const QString& label)
{
    const QRegularExpressionMatch m =
        QRegularExpression(label + QStringLiteral(" : (\\d+) 件")).match(report);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The run is one transaction: when the disc fills, the book either stays as it was (and the report says so)
// or keeps what the report counts registered, the rest in the error file.
TEST_F(FullDiskDesk, AnImportThatRunsOutOfRoomReportsWhatTheBookGained)
{
    const QString source = Root() + QStringLiteral("import.csv");
    QByteArray text = ToAnsi(QStringLiteral("名前,備考")) + "\r\n";
    for (int i = 1; i <= 20000; ++i)
        text += QByteArray("N") + QByteArray::number(i).rightJustified(5, '0') + ",memo\r\n";
    WriteFileBytes(source, text);
    EndFirstRunAndFill([](const QString& folder) { return SmallDisk::Leave(folder, 1500 * 1024); });

    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+f"), QStringLiteral("i")}));
    const QString import =
        WaitWindow(QStringLiteral("^テキストファイルの取り込み"), QStringLiteral("import opened"));
    ASSERT_FALSE(import.isEmpty());
    ASSERT_TRUE(desk.Click(import, {391, 75}));
    ASSERT_TRUE(desk.Keys({QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(desk.Type(source));
    ASSERT_TRUE(desk.Keys({QStringLiteral("Return")}));
    // "一括セット" maps the columns by their captions; its question answers Yes by default.
    ASSERT_TRUE(desk.Click(import, {478, 472}));
    EXPECT_EQ(AnswerBoxes(QStringLiteral("columns set")), 1);
    const QRect place = desk.Geometry(import);
    ASSERT_TRUE(desk.Click(import, {place.width() - 137, place.height() - 25}));
    const QString ask = WaitWindow(QStringLiteral("^Tovarel$"), QStringLiteral("import asked"));
    ASSERT_FALSE(ask.isEmpty());
    desk.Activate(ask);
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+y")}));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Windows(QStringLiteral("^Tovarel$")).contains(ask); }));
    const QString report = WaitWindow(QStringLiteral("^Tovarel$"), QStringLiteral("import reported"), 180000);
    ASSERT_FALSE(report.isEmpty());
    AnswerBoxes(QStringLiteral("import report"));
    ASSERT_TRUE(desk.Click(import, {place.width() - 52, place.height() - 22}));
    ASSERT_TRUE(WaitGone(QStringLiteral("^テキストファイルの取り込み"), QStringLiteral("import closed")));
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("Escape")}));
    AnswerBoxes(QStringLiteral("quit"));
    ASSERT_TRUE(WaitProgramEnd(60000));

    QString shown;
    for (const QString& box : QString::fromUtf8(ReadFileBytes(Common() + QStringLiteral(".messages")))
                                  .split(QStringLiteral("\f\n")))
        if (box.startsWith(QStringLiteral("テキストファイルの取り込みを中断しました")))
            shown = box;
    ASSERT_FALSE(shown.isEmpty()) << ReadFileBytes(Common() + QStringLiteral(".messages")).toStdString();
    const int read = countOf(shown, QStringLiteral("読込件数"));
    const int registered = countOf(shown, QStringLiteral("登録件数"));
    const int refused = std::max(countOf(shown, QStringLiteral("取り込めなかった件数")), 0);
    EXPECT_TRUE(shown.contains(QStringLiteral("disk is full"))) << shown.toStdString();
    EXPECT_LT(registered, 20000) << shown.toStdString();
    if (shown.contains(QStringLiteral("アドレス帳は取り込み前のままです")))
        EXPECT_EQ(registered, 0) << shown.toStdString();
    else
        EXPECT_EQ(read, registered + refused) << shown.toStdString();
    if (refused > 0)
        EXPECT_TRUE(shown.contains(QStringLiteral("理由と内容は「InError.txt」に出力しました")))
            << shown.toStdString();

    // The book holds exactly the lines reported registered; the error file the refused ones, in order.
    const QString data = Common() + QStringLiteral(".data/");
    TableSession::global().addPassword(TablePassword);
    Table book;
    book.setDatabaseName(data + QStringLiteral("Adrs/アドレス"));
    book.setTableName(QStringLiteral("Adrs.DB"));
    book.open();
    EXPECT_EQ(book.recordCount(), registered);
    book.close();
    if (refused == 0)
        return;
    const QList<QByteArray> lines = ReadFileBytes(data + QStringLiteral("InError.txt")).split('\n');
    ASSERT_EQ(lines.size(), refused + 1);
    for (int i = 0; i < refused; ++i) {
        const QByteArray number = QByteArray::number(registered + 1 + i);
        ASSERT_TRUE(lines[i].startsWith(number + ',') &&
                    lines[i].endsWith(",N" + number.rightJustified(5, '0') + ",memo\r"))
            << i << ": " << ToWide(lines[i]).toStdString();
    }
}

} // namespace
