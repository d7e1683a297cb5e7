// The real program on a fresh data folder on a desk of its own, driven only through the X server: the base of
// every end-to-end test. Each step can keep a picture of the screen; a failed test leaves them in
// e2e-shots/<test>/ beside the test executable (TOVAREL_E2E_KEEP_SHOTS=1: every test).
#pragma once

#include "e2e/XDesk.h"
#include "platform/IniFile.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ProgramDesk : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The folders of this run.
    QString Root() const { return m_root.path() + u'/'; }
    QString CommonFolder() const { return Root() + QStringLiteral("common/Morvane/Quenrid215/"); }
    QString UserFolder() const { return Root() + QStringLiteral("user/Morvane/Quenrid215/"); }
    QString PdfFolder() const { return Root() + QStringLiteral("pdf/"); }
    QString PictureFolder() const { return Root() + QStringLiteral("pictures/"); }

    // Waits for a visible window whose title matches; empty (and a failure naming the step) if none comes.
    QString WaitWindow(const QString& titlePattern, const QString& step, int timeoutMs = 60000);
    // Waits until no visible window matches the title.
    bool WaitGone(const QString& titlePattern, const QString& step);
    // Waits until the window's picture differs from before (input arrived and was drawn).
    bool WaitChanged(const QString& window, const QImage& before, const QString& step, QRect part = {});
    QImage WindowPicture(const QString& window) const;
    // A designer of the print menu (its key there) with a new paper: the start menu's first choice, the paper
    // dialog's OK; the designer's window, or empty (and a failure) when a step does not come.
    QString OpenNewDesigner(const QString& key, const QString& caption, const QString& paperTitle);
    // The list window, brought to the front with the keyboard focus.
    QString FocusList();
    // Keeps a picture of the screen for the report of a failure.
    void Shot(const QString& step);
    // Clicks a field (or keeps the focus as it is when field is null), types into it and checks through the
    // clipboard that the field holds what was typed.
    void ExpectTypingArrives(const QString& window, QPoint field, const QString& step);
    // Pastes text into the focused field through the clipboard (typing cannot give Japanese characters).
    void Paste(const QString& text);

    // The desk's screen.
    virtual QSize ScreenSize() const { return QSize(1280, 1024); }
    // The main settings file before the first start, and the program's environment: a test may add to them.
    virtual void PrepareSettings(TMemIniFile& ini) { Q_UNUSED(ini) }
    virtual void PrepareEnvironment(QProcessEnvironment& env) { Q_UNUSED(env) }
    // How the program is started: a test may put a command in front of it (program, arguments).
    virtual void Wrap(QString& program, QStringList& arguments)
    {
        Q_UNUSED(program)
        Q_UNUSED(arguments)
    }
    qint64 ProgramId() const { return m_program.processId(); }
    // True also when the program had already ended: waitForFinished answers false then.
    bool WaitProgramEnd(int timeoutMs)
    {
        return m_program.state() == QProcess::NotRunning || m_program.waitForFinished(timeoutMs);
    }

    XDesk desk;
    QString list;

private:
    QTemporaryDir m_root;
    QProcess m_program;
    QList<std::pair<QString, QImage>> m_shots;
};
