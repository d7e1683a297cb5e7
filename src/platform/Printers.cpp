// Printers and the printer list.
#include "platform/Printers.h"

#include "platform/PdfTextMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The PDF writer (the virtual printer's, and the one behind a CUPS job) sets up two buffers of 16 MB for every
// page it compresses. glibc hands memory that large back to the system as soon as it is freed, so each page
// faulted its buffers in anew, which cost more than drawing the page. Memory up to 32 MB a block comes from the
// heap, and up to 64 MB free at its top stays there for the next page.
void keepPageBuffers()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

// The hidden file a PDF job writes until it is complete (".job-3.pdf.part" beside "job-3.pdf"), held under
// a lock for as long as its job runs.
struct TPdfPartFile
{
    QFile file; // opened on the descriptor, so it does not keep the name
    QString name;

    static QString NameFor(const QString& file)
    {
        const QFileInfo info(file);
        return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    }

    bool Claim(const QString& target)
    {
        const QString name = NameFor(target);
        const QByteArray path = QFile::encodeName(name);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::flock(fd, LOCK_EX);
                if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                    this->name = name;
                    return true;
                }
                ::close(fd);
                ::unlink(path.constData());
                return false;
            }
            if (errno != EEXIST)
                return false;
            // Left by a job that was killed when nobody holds its lock: it goes, and the name is free again.
            const int old = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (old < 0)
                return false;
            // Still the file of that name once locked: not one renamed away and another made meanwhile.
            struct stat held, named;
            const bool left = ::flock(old, LOCK_EX | LOCK_NB) == 0 && ::fstat(old, &held) == 0 &&
                              ::lstat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
                              held.st_dev == named.st_dev;
            if (left)
                ::unlink(path.constData());
            ::close(old);
            if (!left)
                return false;
        }
        return false;
    }
};

// Pages are recorded and set into the PDF when they are done, so the job knows every glyph it sets and can
// give the glyphs beyond the BMP their text, which the writer's text maps leave out. The PDF is written under
// a hidden name beside its file (TPdfPartFile) and takes the file's name only once it is complete, so a job
// killed part way never leaves a cut file under the name of a finished one.
class TPdfJob : public TPrintJob
{
public:
    // replace: the job's file may be there already (a print to one file writes it anew every time).
    TPdfJob(const QString& file, bool replace, int dpi, const QString& title, const QPageSize& paper,
            QPageLayout::Orientation orientation)
        : m_file(file), m_replace(replace), m_dpi(dpi), m_writer(&m_part.file)
    {
        m_writer.setResolution(dpi);
        m_writer.setTitle(title);
        m_writer.setCreator(QStringLiteral("Tovarel"));
        m_writer.setPageLayout(QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0)));
    }
    // A job given up keeps the pages drawn so far, as the writer alone would.
    ~TPdfJob() override
    {
        if (!m_done)
            Finish();
        // A job that could not finish leaves nothing: its hidden file is still its own while it is open.
        if (!m_finished && m_part.file.isOpen()) {
            QFile::remove(m_part.name);
            m_part.file.close();
        }
    }
    // Takes the hidden file of the job's file; false when another job writes it.
    bool Claim() { return m_part.Claim(m_file); }
    bool Start()
    {
        if (!m_output.begin(&m_writer))
            return false;
        openPage();
        return true;
    }
    QPainter& Painter() override { return m_painter; }
    bool NewPage() override
    {
        setPage();
        if (!m_writer.newPage())
            return false;
        openPage();
        return true;
    }
    bool Finish() override
    {
        if (m_done)
            return m_finished;
        m_done = true;
        setPage();
        if (!m_output.isActive() || !m_output.end())
            return false;
        QFile& part = m_part.file;
        if (!part.flush() || part.size() <= 0 || ::fsync(part.handle()) != 0)
            return false;
        addText();
        // The lock goes with the descriptor only after the name is taken: nobody claims the number between.
        if (::renameat2(AT_FDCWD, QFile::encodeName(m_part.name).constData(), AT_FDCWD,
                        QFile::encodeName(m_file).constData(), m_replace ? 0 : RENAME_NOREPLACE) != 0)
            return false;
        part.close();
        m_finished = true;
        return true;
    }
    QString OutputFile() const override { return m_file; }

private:
    void openPage()
    {
        m_page.Reset(QSize(m_writer.width(), m_writer.height()), m_dpi, m_dpi);
        m_painter.begin(&m_page);
    }
    void setPage()
    {
        if (!m_painter.isActive())
            return;
        m_painter.end();
        m_page.Replay(m_output, 1.0, 1.0, &m_use);
        // Emptied while its items are still fresh in the cache, before the writer sets the page.
        m_page.Reset(m_page.Size(), m_dpi, m_dpi);
    }
    // A PDF that cannot be read back keeps the text the writer gave it; its pages print all the same.
    void addText() { AddTextBeyondBmpToFile(m_part.name, m_use); }

    QString m_file;
    bool m_replace;
    TPdfPartFile m_part;
    int m_dpi;
    QPdfWriter m_writer;
    QPainter m_output;
    TDisplayList m_page;
    QPainter m_painter;
    TGlyphUse m_use;
    bool m_done = false;
    bool m_finished = false;
};

class TCupsJob : public TPrintJob
{
public:
    TCupsJob(const QString& name, const QString& title, const QPageSize& paper,
             QPageLayout::Orientation orientation, int copies)
        : m_printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution)
    {
        m_printer.setDocName(title);
        m_printer.setCopyCount(copies);
        m_printer.setPageSize(paper);
        m_printer.setPageOrientation(orientation);
    }
    bool Start() { return m_painter.begin(&m_printer); }
    QPainter& Painter() override { return m_painter; }
    bool NewPage() override { return m_printer.newPage(); }
    bool Finish() override { return m_painter.end(); }

private:
    QPrinter m_printer;
    QPainter m_painter;
};

QPageLayout cupsLayout(const QString& name, const QPageSize& paper, QPageLayout::Orientation orientation,
                       int* dpi)
{
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer.setPageSize(paper);
    printer.setPageOrientation(orientation);
    if (dpi)
        *dpi = printer.resolution();
    return printer.pageLayout();
}

} // namespace

void TPrinter::SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation)
{
    m_paper = paper;
    m_orientation = orientation;
}

QSize TPrinter::PhysicalSize() const
{
    const QSizeF mm = m_paper.size(QPageSize::Millimeter);
    const QSizeF sized = m_orientation == QPageLayout::Landscape ? mm.transposed() : mm;
    return QSize(qRound(sized.width() / 25.4 * DpiX()), qRound(sized.height() / 25.4 * DpiY()));
}

QSize TPrinter::PageSize() const
{
    const QPoint offset = PhysicalOffset();
    return PhysicalSize() - QSize(2 * offset.x(), 2 * offset.y());
}

TPdfPrinter::TPdfPrinter(QString name, QString folderOrFile, bool isFolder, int dpi)
    : m_name(std::move(name)), m_target(std::move(folderOrFile)), m_isFolder(isFolder), m_dpi(dpi)
{
}

std::unique_ptr<TPrintJob> TPdfPrinter::BeginJob(const QString& title)
{
    if (m_isFolder && !QDir().mkpath(m_target))
        return nullptr;
    keepPageBuffers();
    std::unique_ptr<TPdfJob> job;
    if (m_isFolder) {
        // The first number without a finished file whose hidden file nobody is writing.
        const QDir folder(m_target);
        for (int n = 1; !job && n <= 100000; ++n) {
            const QString file = folder.filePath(QStringLiteral("job-%1.pdf").arg(n));
            if (QFileInfo::exists(file))
                continue;
            auto claimed = std::make_unique<TPdfJob>(file, false, m_dpi, title, Paper(), Orientation());
            // Finished by another job between the look and the claim: the next number.
            if (claimed->Claim() && !QFileInfo::exists(file))
                job = std::move(claimed);
        }
    } else {
        job = std::make_unique<TPdfJob>(m_target, true, m_dpi, title, Paper(), Orientation());
        if (!job->Claim())
            return nullptr;
    }
    if (!job || !job->Start())
        return nullptr;
    return job;
}

TCupsPrinter::TCupsPrinter(QString name) : m_name(std::move(name)) {}

int TCupsPrinter::DpiX() const
{
    if (m_dpi == 0)
        cupsLayout(m_name, QPageSize(QPageSize::A4), QPageLayout::Portrait, &m_dpi);
    return m_dpi;
}

int TCupsPrinter::DpiY() const
{
    return DpiX();
}

QSize TCupsPrinter::PhysicalSize() const
{
    return cupsLayout(m_name, Paper(), Orientation(), nullptr).fullRectPixels(DpiX()).size();
}

QPoint TCupsPrinter::PhysicalOffset() const
{
    return cupsLayout(m_name, Paper(), Orientation(), nullptr).paintRectPixels(DpiX()).topLeft();
}

QSize TCupsPrinter::PageSize() const
{
    return cupsLayout(m_name, Paper(), Orientation(), nullptr).paintRectPixels(DpiX()).size();
}

std::unique_ptr<TPrintJob> TCupsPrinter::BeginJob(const QString& title)
{
    keepPageBuffers();
    auto job = std::make_unique<TCupsJob>(m_name, title, Paper(), Orientation(), Copies());
    if (!job->Start())
        return nullptr;
    return job;
}

class TRecordingJob : public TPrintJob
{
public:
    TRecordingJob(TRecordingPrinter* printer, QSize size) : m_printer(printer), m_size(size) { open(); }
    QPainter& Painter() override { return m_painter; }
    bool NewPage() override
    {
        m_painter.end();
        open();
        return true;
    }
    bool Finish() override
    {
        m_painter.end();
        for (auto& page : m_pages)
            m_printer->m_pages.push_back(std::move(page));
        return true;
    }

private:
    void open()
    {
        m_pages.push_back(std::make_shared<TDisplayList>(m_size, m_printer->m_dpiX, m_printer->m_dpiY));
        m_painter.begin(m_pages.back().get());
    }
    TRecordingPrinter* m_printer;
    QSize m_size;
    std::vector<std::shared_ptr<TDisplayList>> m_pages;
    QPainter m_painter;
};

TRecordingPrinter::TRecordingPrinter(QString name, int dpiX, int dpiY, QPoint offset)
    : m_name(std::move(name)), m_dpiX(dpiX), m_dpiY(dpiY), m_offset(offset)
{
}

std::unique_ptr<TPrintJob> TRecordingPrinter::BeginJob(const QString& title)
{
    m_titles << title;
    return std::make_unique<TRecordingJob>(this, PhysicalSize());
}

TPrinterList& TPrinterList::Instance()
{
    static TPrinterList list;
    return list;
}

void TPrinterList::Refresh()
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    int defaultIndex = -1;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name == defaultName)
            defaultIndex = int(printers.size());
        printers.push_back(std::make_unique<TCupsPrinter>(name));
    }
    const QString pdfFolder = qEnvironmentVariable("TOVAREL_PDF_PRINTER");
    if (!pdfFolder.isEmpty())
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdfFolder, true, 600));
    SetPrinters(std::move(printers), defaultIndex);
}

void TPrinterList::SetPrinters(std::vector<std::unique_ptr<TPrinter>> printers, int defaultIndex)
{
    m_printers = std::move(printers);
    const int count = int(m_printers.size());
    m_default = defaultIndex >= 0 && defaultIndex < count ? defaultIndex : (count > 0 ? 0 : -1);
    m_current = m_default;
    m_loaded = true;
    m_currentDpi = 0;
}

void TPrinterList::ensureLoaded()
{
    if (!m_loaded)
        Refresh();
}

int TPrinterList::Count()
{
    ensureLoaded();
    return int(m_printers.size());
}

TPrinter* TPrinterList::At(int index)
{
    ensureLoaded();
    return index >= 0 && index < int(m_printers.size()) ? m_printers[size_t(index)].get() : nullptr;
}

QStringList TPrinterList::Names()
{
    ensureLoaded();
    QStringList names;
    for (const auto& printer : m_printers)
        names << printer->Name();
    return names;
}

int TPrinterList::IndexOf(const QString& name)
{
    return int(Names().indexOf(name));
}

int TPrinterList::DefaultIndex()
{
    ensureLoaded();
    return m_default;
}

int TPrinterList::CurrentIndex()
{
    ensureLoaded();
    return m_current;
}

TPrinter* TPrinterList::Current()
{
    return At(CurrentIndex());
}

void TPrinterList::SetCurrentIndex(int index)
{
    ensureLoaded();
    if (index >= -1 && index < int(m_printers.size())) {
        m_current = index;
        m_currentDpi = 0;
    }
}

QPoint TPrinterList::CurrentDpi()
{
    if (const quint64 kept = m_currentDpi.load(std::memory_order_relaxed))
        return QPoint(int(quint32(kept >> 32)), int(quint32(kept)));
    const TPrinter* printer = Current();
    const QPoint dpi = printer ? QPoint(printer->DpiX(), printer->DpiY()) : QPoint(96, 96);
    if (dpi.x() > 0 && dpi.y() > 0)
        m_currentDpi.store(quint64(quint32(dpi.x())) << 32 | quint32(dpi.y()), std::memory_order_relaxed);
    return dpi;
}

QPoint CurrentPrinterDpi()
{
    return TPrinterList::Instance().CurrentDpi();
}

QPoint CurrentPrinterOffset()
{
    const TPrinter* printer = TPrinterList::Instance().Current();
    return printer ? printer->PhysicalOffset() : QPoint();
}
