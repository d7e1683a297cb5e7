// Fuzz target: a whole ".pi" file with its length prefix. Loading never fails outward: a file that does not
// hold one whole settings block of a known printer leaves the default printer chosen.
#include "FuzzSupport.h"

#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"

#include <QGuiApplication>

namespace {

void setUp()
{
    static int argc = 1;
    static char name[] = "PrinterInfoFileFuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QGuiApplication(argc, argv);
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(QStringLiteral("PDF"), Fuzz::ScratchFolder(), true));
        TPrinterList::Instance().SetPrinters(std::move(printers));
        return a;
    }();
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    const QString path = Fuzz::ScratchFolder() + QStringLiteral("fuzz.pi");
    Fuzz::WriteFile(path, Fuzz::Bytes(data, size));
    TPrinterInfo info(path);
    Fuzz::Check(info.DeviceName == QLatin1String("PDF"));
    // What was taken saves and loads back to the same block.
    if (!info.DevModeCopy.isEmpty()) {
        Fuzz::Check(info.Save());
        TPrinterInfo again(path);
        Fuzz::Check(again.DevModeCopy == info.DevModeCopy);
    }
    return 0;
}
