// The picture picker link against the real "ImgView.exe": start, request, answer, a second request to the
// running picker, close; the message when the picker is missing or never comes up in the wait; one picker
// per session.
#include "designers/ImageToolProcess.h"

#include "ImageToolProtocol.h"
#include "core/MainSettings.h"
#include "platform/MessageSeam.h"
#include "support/MessageRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tells whether a picker is there by connecting to its server name, waiting at most 500 ms. The
// probe's connection ends with the local socket.
bool pickerListening()
{
    QLocalSocket socket;
    socket.connectToServer(ImageTool::PickerServerName());
    return socket.waitForConnected(500);
}

// ProgramFolder and the environment belong to the whole test process, and a started picker
// inherits the environment. SetUp keeps the old folder, and TearDown puts it back and removes the
// variables even after a failed assertion, so that no later test sees them.
class ImageToolProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = ProgramFolder;
        // The process id in the name keeps test runs going on side by side from sharing a picker.
        qputenv(ImageTool::ServerVariable,
                QStringLiteral("tovarel-imgview-test-%1").arg(QCoreApplication::applicationPid()).toUtf8());
    }
    void TearDown() override
    {
        ProgramFolder = m_program;
        qunsetenv(ImageTool::ServerVariable);
        qunsetenv("TOVAREL_IMGVIEW_FOLDER");
        qunsetenv("TOVAREL_IMGVIEW_AUTOCHOOSE");
    }

    QTemporaryDir m_dir;
    QString m_program;
};

TEST_F(ImageToolProcessTest, SelectAnswerAndClose)
{
    // Japanese characters here and a blank in the picture's name check that a path comes back from
    // the picker unchanged.
    const QString pictures = m_dir.path() + QStringLiteral("/写真");
    ASSERT_TRUE(QDir().mkpath(pictures));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = pictures + QStringLiteral("/a 年賀.bmp");
    ASSERT_TRUE(image.save(picture, "BMP"));
    ASSERT_TRUE(image.save(pictures + QStringLiteral("/b.jpg"), "JPEG"));
    // Opening for writing is enough to create the empty file, which the temporary QFile closes at
    // once. It is no picture and must not be the answer.
    ASSERT_TRUE(QFile(pictures + QStringLiteral("/c.txt")).open(QIODevice::WriteOnly));
    // Set before the first request, since a process gets its environment when it starts. The test
    // clicks nothing in the picker, yet expects the first picture by name as the answer.
    qputenv("TOVAREL_IMGVIEW_FOLDER", pictures.toUtf8());
    qputenv("TOVAREL_IMGVIEW_AUTOCHOOSE", "1");
    ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);

    MessageRecorder messages;
    TImageToolProcess link;
    QSignalSpy answers(&link, &TImageToolLink::imageChosen);
    ASSERT_TRUE(link.RequestSelect(nullptr));
    ASSERT_TRUE(answers.wait(10000));
    EXPECT_EQ(answers.at(0).at(0).toString(), picture);
    // The running picker takes the next request without a new start.
    ASSERT_TRUE(link.RequestSelect(nullptr));
    // The second answer may have come already while the request was made. The spy's wait only
    // counts signals that arrive after it begins, so the count is looked at first.
    ASSERT_TRUE(answers.count() > 1 || answers.wait(10000));
    EXPECT_EQ(answers.at(1).at(0).toString(), picture);
    EXPECT_EQ(messages.count(), 0);

    link.Close();
    // The picker ends in its own time after the close, so the server name is probed until nobody
    // answers, for up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return !pickerListening(); }, 10000));
}

TEST_F(ImageToolProcessTest, MissingOrSilentPicker)
{
    // A program that ends without ever listening stands for a picker that does not come up.
    const QString silent = m_dir.path() + QStringLiteral("/silent/");
    ASSERT_TRUE(QDir().mkpath(silent));
    QFile script(silent + ImageTool::ProgramName);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    // Closing writes the script out, and Linux refuses to run a file that is still open for
    // writing. The execute permission set next is needed to start it at all.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The first folder is never made, so there is no program to start; in the second the program
    // starts and ends at once. Both must give the same single message and no answer.
    for (const QString& folder : {m_dir.path() + QStringLiteral("/none/"), silent}) {
        SCOPED_TRACE(folder.toStdString());
        ProgramFolder = folder;
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        TImageToolProcess link;
        link.SetStartWait(300);
        QSignalSpy answers(&link, &TImageToolLink::imageChosen);
        EXPECT_FALSE(link.RequestSelect(nullptr));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, ImageToolMissingMessage);
        // Only the bits under 0xF0, which hold the icon, are compared; the other flags may differ.
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconInformation));
        EXPECT_EQ(answers.count(), 0);
        link.Close(); // nothing runs: nothing happens
    }
}

// Two sessions of one user (two displays) each have their own picker: a request never reaches the other's.
TEST(ImageToolProtocol, PickerOfAnotherSessionIsNotReached)
{
    // This test runs without the fixture, so it keeps both variables itself and puts them back at
    // the end.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray server = qgetenv(ImageTool::ServerVariable);
    // While this variable is set it decides the server name; without it the name lies in the
    // session's runtime folder, as checked below.
    qunsetenv(ImageTool::ServerVariable);
    QTemporaryDir mine, other;
    ASSERT_TRUE(mine.isValid() && other.isValid());
    qputenv("XDG_RUNTIME_DIR", other.path().toUtf8());
    QLocalServer otherPicker;
    ASSERT_TRUE(otherPicker.listen(ImageTool::PickerServerName()));
    // The name is worked out anew at each call: the other picker already listens under its own
    // folder, and from here on the same call gives a name in this one, where nobody listens.
    qputenv("XDG_RUNTIME_DIR", mine.path().toUtf8());
    EXPECT_TRUE(ImageTool::PickerServerName().startsWith(mine.path() + u'/'));
    QLocalSocket socket;
    socket.connectToServer(ImageTool::PickerServerName());
    EXPECT_FALSE(socket.waitForConnected(500));
    EXPECT_FALSE(otherPicker.hasPendingConnections());
    otherPicker.close();
    // A null value means that the variable was not set before, so it is removed again rather than
    // left empty.
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    if (!server.isNull())
        qputenv(ImageTool::ServerVariable, server);
}

TEST(ImageToolProtocol, Lines)
{
    ImageTool::TLineReader reader;
    reader.Append("select tovarel-imgsel-1-2\nclo");
    // "clo" and "se" join across the two calls into "close", without its carriage return. The line
    // one byte over the limit is dropped whole, the path after it is still read, and "tail" waits
    // for its line end: three lines in all.
    reader.Append(QByteArray("se\r\n") + QByteArray(ImageTool::MaxLineBytes + 1, 'x') +
                  "\n/写真/a.bmp\ntail");
    const QList<QByteArray> lines = reader.TakeLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(ImageTool::ParseCommand(lines[0]).kind, ImageTool::TCommand::Select);
    EXPECT_EQ(ImageTool::ParseCommand(lines[0]).server, QStringLiteral("tovarel-imgsel-1-2"));
    EXPECT_EQ(ImageTool::ParseCommand(lines[1]).kind, ImageTool::TCommand::Close);
    QString path;
    EXPECT_TRUE(ImageTool::ParsePath(lines[2], path));
    EXPECT_EQ(path, QStringLiteral("/写真/a.bmp"));
    // A server name is one plain word without a slash, and ".." is refused. A place needs four
    // plain whole numbers with single blanks between them: a negative position passes, while a
    // width of 0, "3e2" and a number past 32 bits do not.
    const struct
    {
        QByteArray line;
        ImageTool::TCommand::Kind kind;
    } commands[] = {{"select ", ImageTool::TCommand::Unknown},
                    {"select /tmp/sock", ImageTool::TCommand::Unknown},
                    {"select a b", ImageTool::TCommand::Unknown},
                    {"select ..", ImageTool::TCommand::Unknown},
                    {"close ", ImageTool::TCommand::Unknown},
                    {"\xff\xfe", ImageTool::TCommand::Unknown},
                    {"select x.y_z-1", ImageTool::TCommand::Select},
                    {"place 10 -20 300 200", ImageTool::TCommand::Place},
                    {"place 10 20 300", ImageTool::TCommand::Unknown},
                    {"place 10 20 0 200", ImageTool::TCommand::Unknown},
                    {"place 10 20 3e2 200", ImageTool::TCommand::Unknown},
                    {"place 99999999999 20 300 200", ImageTool::TCommand::Unknown},
                    {"place  10 20 300 200", ImageTool::TCommand::Unknown},
                    {"select x 10 20 300 200", ImageTool::TCommand::Unknown}};
    for (const auto& c : commands)
        EXPECT_EQ(ImageTool::ParseCommand(c.line).kind, c.kind) << c.line.toStdString();
    // The requesting window's place goes before the request, as a line of its own that an older picker
    // passes over.
    const QRect over(10, -20, 300, 200);
    ImageTool::TLineReader requestReader;
    // With a rectangle SelectLine gives two lines, the place first; without one, only the select
    // line.
    requestReader.Append(ImageTool::SelectLine(QStringLiteral("x"), over));
    const QList<QByteArray> request = requestReader.TakeLines();
    ASSERT_EQ(request.size(), 2);
    EXPECT_EQ(ImageTool::ParseCommand(request[0]).kind, ImageTool::TCommand::Place);
    EXPECT_EQ(ImageTool::ParseCommand(request[0]).over, over);
    EXPECT_EQ(ImageTool::ParseCommand(request[1]).kind, ImageTool::TCommand::Select);
    EXPECT_EQ(ImageTool::ParseCommand(request[1]).server, QStringLiteral("x"));
    EXPECT_EQ(ImageTool::SelectLine(QStringLiteral("x")), QByteArray("select x\n"));
    // A relative path, a control character, a UTF-8 sequence cut off after its first byte, and an
    // empty line are all refused.
    for (const QByteArray& bad :
         {QByteArray("relative.bmp"), QByteArray("/a\tb.bmp"), QByteArray("/\xc3"), QByteArray()})
        EXPECT_FALSE(ImageTool::ParsePath(bad, path)) << bad.toStdString();
}

} // namespace
