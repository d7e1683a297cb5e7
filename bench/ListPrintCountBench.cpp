// Benchmark of the list-print window's page count after a change (the font size chosen again) over 1,000,
// 10,000 and 100,000 records: the time until the window shows the count and the longest time it holds the
// event loop, the first change after opening and a second one, counted in one step and in steps, with the
// sheets and the records a page holds that the window then shows.
#include "BenchBook.h"
#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "dataexchange/ListPrint.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"

#include "support/FakeListRows.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>

namespace {

constexpr int Rows = 100000;

void Populate(Table& table)
{
    const char* const surnames[] = {"𠮷田", "髙橋", "佐藤", "渡邊"};
    table.startTransaction();
    for (int i = 0; i < Rows; ++i) {
        table.append();
        table.fieldByName("NameKanji")
            .setAnsi(WideToHexText(QString::fromUtf8(surnames[i % 4]) + QStringLiteral(" 太郎%1").arg(i)));
        table.fieldByName("Pos").setAnsi(QByteArray::number(9800000 + i % 1000));
        table.fieldByName("Tdfkn").setString(QStringLiteral("宮城県"));
        table.fieldByName("Adrs1").setString(QStringLiteral("仙台市青葉区中央"));
        // Every seventh address is long enough to wrap.
        table.fieldByName("Adrs2").setString(i % 7 == 0
                                                 ? QStringLiteral("一丁目２番３号 見本ビルディング東館１２階")
                                                 : QStringLiteral("%1丁目").arg(i % 9 + 1));
        table.fieldByName("Tel").setAnsi(QByteArray("022") + QByteArray::number(2710000 + i % 10000));
        table.post();
    }
    table.commit();
}

struct Run
{
    double showsMs = 0; // until the count shows
    double holdMs = 0;  // the longest time the event loop was held
    int pages = 0;
};

// Chooses the font size again and runs the event loop until the count shows.
Run Change(TListPrint& window, QComboBox* size, int index)
{
    Run run;
    QElapsedTimer total, hold;
    total.start();
    hold.start();
    size->setCurrentIndex(index);
    emit size->activated(index);
    run.holdMs = double(hold.nsecsElapsed()) / 1e6;
    while (window.CountingPages()) {
        hold.restart();
        QCoreApplication::processEvents();
        run.holdMs = std::max(run.holdMs, double(hold.nsecsElapsed()) / 1e6);
    }
    run.showsMs = double(total.nsecsElapsed()) / 1e6;
    run.pages = window.PageCount();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/listcount-bench-XXXXXX"));
    TDMQuenrid215 dm;
    if (!OpenBenchBook(dir, QStringLiteral("Book"), dm))
        return 1;
    Populate(*dm.AdrsTable());
    dm.AdrsTable()->refresh();
    QList<int> recNos;
    for (dm.AdrsTable()->first(); !dm.AdrsTable()->eof(); dm.AdrsTable()->next())
        recNos.append(int(dm.AdrsTable()->currentKey()));
    TAdrsTableRow cursor(*dm.AdrsTable());

    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, dir.path(), true, 600));
    TPrinterList::Instance().SetPrinters(std::move(printers));
    {
        // No., name, postal code, telephone and address at their declared widths, in the proportional face.
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteString(ListPrintLayoutSection, QStringLiteral("ItemNo"), QStringLiteral("1,21,10,4,11"));
        ini.WriteString(ListPrintLayoutSection, QStringLiteral("ItemSize"), QStringLiteral("4,14,8,13,50"));
        ini.WriteString(ListPrintLayoutSection, QStringLiteral("ItemAlign"), QStringLiteral("0,0,0,0,0"));
        ini.WriteString(ListPrintLayoutSection, QStringLiteral("FontName"),
                        QStringLiteral("ＭＳ Ｐゴシック"));
        ini.WriteString(ListPrintSection, QStringLiteral("DataSelect"), QStringLiteral("2"));
        ini.UpdateFile();
    }

    for (const int n : {1000, 10000, 100000}) {
        FakeListRows rows;
        rows.recNos = recNos.mid(0, n);
        for (const bool stepped : {false, true}) {
            TListPrint::CountBudgetMs = stepped ? 100 : 1 << 30;
            TListPrintSource source;
            source.Rows = &rows;
            source.Cursor = [&cursor]() -> TAdrsTableCursor* { return &cursor; };
            source.ShownColumns = [] { return QList<int>{21, 10, 4, 11}; };
            QElapsedTimer opening;
            opening.start();
            auto* window = new TListPrint(nullptr, std::move(source));
            while (window->CountingPages())
                QCoreApplication::processEvents();
            const double openMs = double(opening.nsecsElapsed()) / 1e6;
            auto* size = window->findChild<QComboBox*>(QStringLiteral("cbxFontSize"));
            const Run first = Change(*window, size, 3);  // 10 points
            const Run second = Change(*window, size, 2); // 9 points
            std::printf(
                "%6d records, %s: opening %.0f ms; change 1: shown after %.0f ms, held at most %.0f ms, "
                "%d pages; change 2: shown after %.0f ms, held at most %.0f ms, %d pages (%s, %s)\n",
                n, stepped ? "in steps" : "in one step", openMs, first.showsMs, first.holdMs, first.pages,
                second.showsMs, second.holdMs, second.pages,
                qPrintable(window->findChild<QLabel*>(QStringLiteral("lblPaperCount"))->text()),
                qPrintable(window->findChild<QLabel*>(QStringLiteral("lblLineCount"))->text()));
            std::fflush(stdout);
            delete window;
        }
    }
    dm.CloseAdrs();
    FreeHyphenLibrary();
    return 0;
}
