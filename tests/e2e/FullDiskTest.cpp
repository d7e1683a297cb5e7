// The program on a data root whose disc is full (a tmpfs of its own, root only): the main settings file keeps
// every key through a start, a record card's close and a quit, and the program says so instead of losing
// them.
#include "e2e/ProgramDesk.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QStandardPaths>
#include <QTemporaryDir>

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
    // file, and the settings file is copied out once it has ended.
    void Wrap(QString& program, QStringList& arguments) override
    {
        const QString script = QStringLiteral("cp -a \"$1\" \"$1.seed\" && mount -t tmpfs -o size=64m tmpfs "
                                              "\"$1\" && cp -a \"$1.seed/.\" \"$1/\" "
                                              "|| exit 77\n"
                                              "\"$2\"\n"
                                              "while [ ! -e \"$1.go\" ]; do sleep 0.2; done\n"
                                              "\"$2\"\n"
                                              "cp \"$1/Morvane/Quenrid215/Quenrid215.ini\" \"$1.after\"\n");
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

    QString m_unshare;
};

TEST_F(FullDiskDesk, SettingsKeepEveryKeyThroughAStartACardCloseAndAQuit)
{
    // The first run made the book; it ends, and the disc is filled before the second starts.
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitGone(QStringLiteral("^Tovarel - "), QStringLiteral("first run ended")));
    const QString settings = Inside(CommonFolder() + QStringLiteral("Quenrid215.ini"));
    const QByteArray before = ReadFileBytes(settings);
    ASSERT_TRUE(before.contains("AdrsName=")) << before.toStdString();
    ASSERT_TRUE(SmallDisk::Fill(Inside(Common())));
    WriteFileBytes(Common() + QStringLiteral(".go"), "go");

    list = WaitWindow(QStringLiteral("^Tovarel - "), QStringLiteral("second start on a full disc"));
    ASSERT_FALSE(list.isEmpty());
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
