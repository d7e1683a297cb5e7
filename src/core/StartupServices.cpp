// The replaceable start-up services and the session's modal loop they share.
#include "core/StartupServices.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace {

// Holds the one installed object, created empty on first use. It is returned by reference so that
// the functions below can fill or replace it.
std::unique_ptr<TStartupServices>& installed()
{
    static std::unique_ptr<TStartupServices> services;
    return services;
}

// Ends the loop when the window is hidden (not minimised), as exec() does.
class THideWatch : public QObject
{
public:
    THideWatch(QWidget& window, QEventLoop& loop) : m_window(window), m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window minimised by the system can get a hide event while isVisible() stays true; the
        // second test keeps the loop running then. The event is passed on in any case.
        if (watched == &m_window && event->type() == QEvent::Hide && !m_window.isVisible())
            m_loop.quit();
        return false;
    }

private:
    QWidget& m_window;
    QEventLoop& m_loop;
};

} // namespace

// Blocks like exec() but leaves the window non-modal, so other windows still take input.
// Finishing, destroying or hiding the window ends the loop.
void RunSessionWindow(QDialog& window)
{
    QEventLoop loop;
    QPointer<QDialog> guard(&window);
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    THideWatch watch(window, loop);
    window.installEventFilter(&watch);
    window.setModal(false);
    window.setWindowModality(Qt::NonModal);
    window.show();
    // A window that was closed while being shown has already sent its quit, which does nothing
    // before exec; entering the loop then would wait for ever.
    if (window.isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The window may have been deleted inside the loop, in which case guard is null.
    if (guard)
        guard->removeEventFilter(&watch);
}

void TStartupServices::EndAddressList()
{
    if (m_addressList)
        m_addressList->done(QDialog::Rejected);
}

bool TStartupServices::AddressListExists() const
{
    return !m_addressList.isNull();
}

QWidget* TStartupServices::AddressListWindow() const
{
    return m_addressList;
}

// Creates the standard services when none are installed, so it also works after SetStartupServices
// was given null. The reference is good only while that object stays alive.
TStartupServices& StartupServices()
{
    if (!installed())
        installed() = std::make_unique<TStartupServices>();
    return *installed();
}

std::unique_ptr<TStartupServices> SetStartupServices(std::unique_ptr<TStartupServices> services)
{
    std::unique_ptr<TStartupServices> previous = std::move(installed());
    installed() = std::move(services);
    return previous;
}
