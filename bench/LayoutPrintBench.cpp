// Postcards printed to PDF through the print loop at 600 dpi: a new postcard layout with the customer
// barcode, merged from a generated "Adrs.DB" of 1,000 rows (persons with joint names, companies with
// departments and titles) and a "Sender.DB": total time, time per postcard and peak RSS at 100 and 1,000
// postcards; beside it the same 1,000 pages without merging (the layout as shown) and 1,000 address labels
// on A4 sheets of 12 (84 pages). Set TOVAREL_BENCH_OUT to a folder to keep the PDFs. Run pinned to two cores: taskset -c 0,1 bench_LayoutPrintBench
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"

#include "BookWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

// Size of the generated address book and so the upper limit for the count passed to RecNos: the
// largest registered run, 1,000, uses each row once. A larger argument needs this raised as well.
constexpr int kRows = 1000;

// Writes both tables into folder, whose name must end in a slash because the file names are
// appended to it directly. The draws start from a constant seed.
void WriteAddressBook(const QString& folder)
{
    static const char16_t* const surnames[] = {u"山田", u"佐藤", u"鈴木", u"高橋", u"渡辺", u"伊藤", u"中村"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"誠"};
    static const char16_t* const corps[] = {u"株式会社東都商事", u"北斗精機株式会社", u"青葉建設有限会社",
                                            u"みなと物産株式会社"};
    static const char16_t* const depts[] = {u"営業部", u"総務部第二課", u"開発本部"};
    static const char16_t* const posts[] = {u"部長", u"課長", u"主任"};
    static const char16_t* const buildings[] = {u"見本ビルディング", u"第二見本ハイツ", u"サンプルタワー本館",
                                                u""};
    TBookDraw draw(20261211);
    WriteAdrsBook(folder + QStringLiteral("Adrs.DB"), kRows, [&](int i, TBookRow& row) {
        // Each third row, starting at row 0, is a company: 0, 3, 6 up to 999, which makes 334
        // companies and 666 persons.
        const bool person = i % 3 != 0;
        const QString surname = draw.Pick(surnames);
        row.Name("NameKanji", surname + u' ' + draw.Pick(given));
        row.Value("PrivCorp", person);
        if (person) {
            // Both joint names are stored for each person, under the same surname, but the second
            // is marked for printing only on even rows: row 1 prints one joint name, row 2 prints
            // two.
            for (int j = 1; j <= 2; ++j) {
                row.Name(j == 1 ? "Joint1" : "Joint2", surname + u' ' + draw.Pick(given));
                row.Value(j == 1 ? "JointPrint1" : "JointPrint2", j == 1 || i % 2 == 0);
            }
        } else {
            row.Text("CorpKanji", draw.Pick(corps));
            row.Text("Dptmnt", draw.Pick(depts));
            row.Text("Post", draw.Pick(posts));
        }
        // One draw serves both the Town call and Adrs1, so the city in the address text belongs to
        // the same town as the rest of the row.
        const TBenchTown& town = BenchTowns[draw.Number(0, 4)];
        row.Town(town);
        row.Text("Adrs1", QString::fromUtf16(town.City));
        row.Text("Adrs2", HouseNumber(draw));
        const QString building = draw.Pick(buildings);
        // With the empty building name Adrs3 stays unset and the floor number is not drawn either,
        // so the later draws shift. Adding or removing a draw changes the rows after it.
        if (!building.isEmpty())
            row.Text("Adrs3", building + QString::number(draw.Number(1, 30)) + QStringLiteral("階"));
        // Alternates between 1 and 2, in step with the two sender rows written below.
        row.Value("Sender", 1 + i % 2);
    });

    Table::createTable(folder + QStringLiteral("Sender.DB"), SenderTableDef(), TablePassword);
    Table sender;
    sender.setTableName(folder + QStringLiteral("Sender.DB"));
    sender.open();
    for (const char16_t* name : {u"見本 一郎", u"見本 花子"}) {
        sender.append();
        // setAnsi takes bytes, so Japanese text is converted to code page 932 first; the postal
        // code is plain ASCII digits and goes in as it is.
        sender.fieldByName(QStringLiteral("Name")).setAnsi(Cp932::fromUnicode(QString::fromUtf16(name)));
        sender.fieldByName(QStringLiteral("Pos")).setAnsi("1000013");
        sender.fieldByName(QStringLiteral("Tdfkn")).setAnsi(Cp932::fromUnicode(QStringLiteral("東京都")));
        sender.fieldByName(QStringLiteral("Adrs1")).setAnsi(Cp932::fromUnicode(QStringLiteral("千代田区霞が関1-2-3")));
        sender.fieldByName(QStringLiteral("NamePrint")).setValue(true);
        sender.post();
    }
    sender.close();
}

// The address side as the window has it: the table behind the list, the senders, a postcard with the
// barcode, printing to a PDF file.
struct Fixture
{
    // Declared first and so destroyed last: the folder is removed only after the members that were
    // given paths inside it are gone.
    QTemporaryDir work;
    QString out;
    std::unique_ptr<TBenchAddressList> list;
    TMemorySenders senders;
    std::unique_ptr<TPrinterInfo> printerInfo;
    std::unique_ptr<TLayoutDocument> document;
    std::unique_ptr<TLayoutDocument> labels; // A4, 2 × 6 address labels
    // Not owned. It points into the printer list that the constructor hands over, and is valid
    // only while that list keeps the printer.
    TPrinter* printer = nullptr;

    // The order matters: the folders are set before the paths built from them, the password is
    // registered before the protected tables are written and read, and the tables exist before the
    // list and the senders load them.
    Fixture()
    {
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = DataFolder = work.path() + u'/';
        // Without the variable the PDFs go to the temporary folder and disappear with it.
        out = qEnvironmentVariable("TOVAREL_BENCH_OUT", work.path());
        QDir().mkpath(out);
        TableSession::global().addPassword(TablePassword);
        LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        WriteAddressBook(DataFolder);
        list = std::make_unique<TBenchAddressList>(DataFolder + QStringLiteral("Adrs.DB"));
        QString error;
        ReadTableRows(DataFolder + QStringLiteral("Sender.DB"), senders.Rows, &error);
        senders.Default = 1;

        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, out, true, 600));
        // The address is taken before the vector is moved away; moving the vector leaves the
        // printer object itself where it is.
        printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        printerInfo = std::make_unique<TPrinterInfo>(work.filePath(QStringLiteral("Layout.pi")));

        // The context holds plain pointers to members of this fixture. They are declared before
        // the two documents, so they are still alive when the documents are destroyed.
        TLayoutContext context;
        context.Printer = printerInfo.get();
        context.AddressList = list->Source.get();
        context.Senders = &senders;
        document = std::make_unique<TLayoutDocument>(context);
        document->PaperIndex = 0;
        document->LoadPaperFormat();
        document->FitPaperBarcode();
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        ShowPaperBarcode(*document, 3);

        TStandardFormats formats;
        LoadLayoutFormats(LayoutFormatPath(), formats);
        // Stops at the first match, since labels is then set. If no format matches, labels stays
        // null and BM_PrintLabels skips itself.
        for (size_t i = 0; i < formats.Formats.size() && !labels; ++i) {
            const TPaperFormat& f = formats.Formats[i];
            const TMultiUpSheet sheet = formats.SheetOf(f);
            // Tests the product of columns and rows, so 2 × 6 and 3 × 4 both count as 12.
            if (f.Kind == PaperLabel && f.Direction == 0 && sheet.Columns * sheet.Rows == 12)
                labels = NewLabelDocument(context, LabelModeLabel, qint32(i), 1);
        }
    }
    // Collects the record numbers of the first n entries in the list's order; n must not exceed
    // the number of rows in the list.
    TDataList RecNos(int n) const
    {
        TDataList recNos;
        for (int i = 0; i < n; ++i)
            recNos.push_back(list->Source->GetRecNo(i));
        return recNos;
    }
};

// Built on the first call, which the benchmarks make before their timed loop, so the setup is not
// measured. All benchmarks share the one object, and what one changes the next one sees.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Prints as shown: no merge.
class TUnmergedClient : public TLayoutPrintClient
{
public:
    using TLayoutPrintClient::TLayoutPrintClient;
    // The layout is printed without record data, so the page count comes from settings.Prints and
    // not from a list of records.
    bool MergesRecords() const override { return false; }
};

// Prints the settings through client, once, and reports pages, time per postcard and peak RSS.
void Print(benchmark::State& state, TPrintClient& client, const TPrintSettings& settings, int postcards)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const TPrintResult result =
            RunPrintJob(client, *TheFixture().printer, settings, QStringLiteral("宛名印刷"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.Ok)
            state.SkipWithError(result.Error.toStdString().c_str());
        state.counters["pages"] = result.Pages;
        state.counters["ms_per_postcard"] = seconds * 1000.0 / postcards;
        state.counters["peak_rss_MB"] = PeakRssMb();
    }
}

void BM_PrintMerged(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const int n = int(state.range(0));
    TPrintSettings settings;
    settings.RecNos = f.RecNos(n);
    f.document->SetPrintArea(); // the printer takes the postcard again
    TLayoutPrintClient client(*f.document);
    Print(state, client, settings, n);
}
// One iteration is a whole print job. Without the fixed count the library would repeat the job
// until it had enough time to measure.
BENCHMARK(BM_PrintMerged)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PrintUnmerged(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const int n = int(state.range(0));
    TPrintSettings settings;
    // No RecNos are given here; the number of copies alone makes the n pages.
    settings.Prints = n;
    f.document->SetPrintArea();
    TUnmergedClient client(*f.document);
    Print(state, client, settings, n);
}
BENCHMARK(BM_PrintUnmerged)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PrintLabels(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // SkipWithError only marks the run as failed, so the return is needed to keep the null
    // document from being used below.
    if (!f.labels) {
        state.SkipWithError("no A4 sheet of 12 labels");
        return;
    }
    const int n = int(state.range(0));
    TPrintSettings settings;
    settings.RecNos = f.RecNos(n);
    // The printer is shared with the postcard benchmarks, so each benchmark sets its own
    // document's print area before it prints.
    f.labels->SetPrintArea(); // the printer takes the sheet
    TLabelPrintClient client(*f.labels);
    Print(state, client, settings, n);
}
BENCHMARK(BM_PrintLabels)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
