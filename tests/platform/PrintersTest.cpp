// The printer list: the virtual PDF printer and its job files, the recording printer, and the resolution
// frames take with and without a printer.
#include "platform/Printers.h"

#include "support/DrawingFixture.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>
#include <string>

namespace {

// Exercises the shared printer list and the jobs its printers hand out: the PDF printer is checked
// through the files it leaves in a temporary folder, the recording printer through the pages and
// items it keeps. The list is one instance for the whole process, so EnvScope empties it after the
// test that fills it from the environment. One test runs this executable again as a child, to see
// what a killed job leaves.
struct EnvScope
{
    EnvScope(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    // Clears the variable rather than restoring an earlier value, and empties the list so that its
    // PDF printer does not reach later tests.
    ~EnvScope()
    {
        qunsetenv(m_name);
        TPrinterList::Instance().SetPrinters({});
    }
    const char* m_name;
};

TEST(Printers, VirtualPdfPrinterWritesNumberedJobs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out");
    EnvScope env("TOVAREL_PDF_PRINTER", folder.toUtf8());
    TPrinterList& list = TPrinterList::Instance();
    list.Refresh();
    const int index = list.IndexOf(VirtualPdfPrinterName);
    ASSERT_GE(index, 0) << list.Names().join(',').toStdString();
    TPrinter* pdf = list.At(index);
    EXPECT_EQ(pdf->DpiX(), 600);
    EXPECT_EQ(pdf->PhysicalOffset(), QPoint());
    pdf->SetPaper(QPageSize(QSizeF(100, 148), QPageSize::Millimeter), QPageLayout::Portrait);
    // 100 mm / 25.4 * 600 dpi = 2362.2 and 148 mm gives 3496.06, so the size is rounded to whole
    // dots.
    EXPECT_EQ(pdf->PhysicalSize(), QSize(2362, 3496));

    for (int n = 1; n <= 2; ++n) {
        auto job = pdf->BeginJob(QStringLiteral("test"));
        ASSERT_TRUE(job);
        job->Painter().fillRect(0, 0, 600, 600, Qt::black);
        EXPECT_TRUE(job->NewPage());
        ASSERT_TRUE(job->Finish());
        EXPECT_EQ(job->OutputFile(), folder + QStringLiteral("/job-%1.pdf").arg(n));
        EXPECT_TRUE(ReadFileBytes(job->OutputFile()).startsWith("%PDF"));
    }
}

// Child mode: starts a job on the PDF printer of the folder PDF_JOB_FOLDER, sets a page, says "started" and
// waits there until the parent kills it.
TEST(PrintersKillChild, HoldsAJobPartWay)
{
    const QString folder = qEnvironmentVariable("PDF_JOB_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of Printers.AJobFileAppearsOnlyWhole";
    TPdfPrinter pdf(VirtualPdfPrinterName, folder, true);
    auto job = pdf.BeginJob(QStringLiteral("killed"));
    ASSERT_TRUE(job);
    job->Painter().fillRect(0, 0, 600, 600, Qt::black);
    ASSERT_TRUE(job->NewPage());
    // std::endl flushes; on a pipe the word could otherwise stay buffered while the parent waits
    // for it.
    std::cout << "started" << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

// A job's file appears only once the job has ended: a job killed part way leaves no "job-N.pdf", its number
// goes to the next job, and two jobs at once get two numbers.
TEST(Printers, AJobFileAppearsOnlyWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out");
    // Hidden is needed because the unfinished file's name starts with a dot; the lambda lists the
    // folder afresh at each call.
    const auto files = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDF_JOB_FOLDER"), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PrintersKillChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    // Output can come in pieces, so it is gathered until the word shows up; 30 seconds of silence
    // or the child's exit ends the loop.
    while (!said.contains("started") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("started")) << said.constData();
    // A kill gives the child no chance to run destructors, so its job cannot finish the file.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(files(), QStringList{QStringLiteral(".job-1.pdf.part")});

    TPdfPrinter pdf(VirtualPdfPrinterName, folder, true);
    auto first = pdf.BeginJob(QStringLiteral("first"));
    auto second = pdf.BeginJob(QStringLiteral("second"));
    ASSERT_TRUE(first && second);
    // The final name is known from the start, though the folder gets a file of that name only when
    // the job ends.
    EXPECT_EQ(first->OutputFile(), folder + QStringLiteral("/job-1.pdf"));
    EXPECT_EQ(second->OutputFile(), folder + QStringLiteral("/job-2.pdf"));
    second->Painter().fillRect(0, 0, 600, 600, Qt::black);
    ASSERT_TRUE(second->Finish());
    EXPECT_EQ(files(), QStringList({QStringLiteral(".job-1.pdf.part"), QStringLiteral("job-2.pdf")}));
    // A job given up keeps the pages drawn so far, whole.
    first->Painter().fillRect(0, 0, 600, 600, Qt::black);
    // Destroying the job without Finish still completes its file under the final name.
    first.reset();
    EXPECT_EQ(files(), QStringList({QStringLiteral("job-1.pdf"), QStringLiteral("job-2.pdf")}));
    for (const QString& name : files())
        EXPECT_TRUE(ReadFileBytes(folder + u'/' + name).trimmed().endsWith("%%EOF")) << name.toStdString();
    EXPECT_EQ(pdf.BeginJob(QStringLiteral("third"))->OutputFile(), folder + QStringLiteral("/job-3.pdf"));
}

TEST(Printers, CurrentPrinterGivesTheResolution)
{
    {
        // A resolution of 0 stands for no printer, which leaves index -1 and the 96 dpi fallback.
        TScopedPrinter none(0);
        EXPECT_EQ(TPrinterList::Instance().CurrentIndex(), -1);
        EXPECT_EQ(CurrentPrinterDpi(), QPoint(96, 96));
        EXPECT_EQ(CurrentPrinterOffset(), QPoint());
    }
    TScopedPrinter recorder(300, {12, 34});
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(300, 300));
    EXPECT_EQ(CurrentPrinterOffset(), QPoint(12, 34));
    auto job = recorder.Printer()->BeginJob(QStringLiteral("two pages"));
    job->Painter().drawLine(0, 0, 10, 10);
    job->NewPage();
    job->Painter().drawLine(0, 0, 10, 10);
    job->Painter().drawLine(0, 0, 10, 10);
    ASSERT_TRUE(job->Finish());
    ASSERT_EQ(recorder.Printer()->Pages().size(), 2u);
    // The first page exists without a NewPage call, so page 0 holds the one line drawn before that
    // call and page 1 the two after it.
    EXPECT_EQ(recorder.Printer()->Pages()[1]->Items().size(), 2u);
    EXPECT_EQ(recorder.Printer()->Pages()[0]->Size(), QSize(2480, 3508)); // A4 at 300 dpi
}

TEST(Printers, TheResolutionFollowsTheCurrentPrinterAndTheList)
{
    TScopedPrinter recorder(300);
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(300, 300));
    std::vector<std::unique_ptr<TPrinter>> printers;
    // Unequal axes show that x and y are kept apart.
    printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("Wide"), 600, 300));
    printers.push_back(std::make_unique<TRecordingPrinter>(QStringLiteral("Fine"), 1200, 1200));
    TPrinterList& list = TPrinterList::Instance();
    list.SetPrinters(std::move(printers), 1);
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(1200, 1200));
    list.SetCurrentIndex(0);
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(600, 300));
    // -1 deselects while both printers stay in the list, so index 1 can be chosen again below.
    list.SetCurrentIndex(-1);
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(96, 96));
    list.SetCurrentIndex(1);
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(1200, 1200));
    list.SetPrinters({});
    EXPECT_EQ(CurrentPrinterDpi(), QPoint(96, 96));
}

} // namespace
