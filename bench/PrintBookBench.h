// What the benchmarks that weigh and print a whole book share: the book's folder, its address list and
// senders, the 600 dpi PDF printer, a layout per set, paper and barcode size, and one timed run (the print
// wizard's weighing, then the print) with its counters.
#pragma once

#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"

#include "BookWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// Paper index and whether it is a label sheet (or a card sheet).
struct TBenchPaper
{
    int Index;
    bool Label = false;
    bool Card = false;
};

class TPrintBookBench
{
public:
    // writeBook writes the book's "Adrs.DB" (and whatever else it needs) into the folder it is given and
    // answers the senders the records write with.
    explicit TPrintBookBench(const std::function<TMemorySenders(const QString& folder)>& writeBook)
    {
        DataRootFolder = DataFolder = m_work.path() + u'/';
        // TOVAREL_BENCH_ALIKE=0: every keeping of the sender band shares it anew, for a comparison.
        if (qEnvironmentVariable("TOVAREL_BENCH_ALIKE") == QStringLiteral("0"))
            ShareAlikeKeepings(false);
        const QString out = qEnvironmentVariable("TOVAREL_BENCH_OUT", m_work.path());
        QDir().mkpath(out);
        m_senders = writeBook(m_work.path());
        m_list = std::make_unique<TBenchAddressList>(m_work.filePath(QStringLiteral("Adrs.DB")));
        std::vector<std::unique_ptr<TPrinter>> printers;
        printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, out, true, 600));
        m_printer = printers.back().get();
        TPrinterList::Instance().SetPrinters(std::move(printers));
        m_printerInfo = std::make_unique<TPrinterInfo>(m_work.filePath(QStringLiteral("Layout.pi")));
    }

    // The layout of a set (false automatic, true manual) on a paper with the barcode at a size in points (0
    // none); null where the paper offers no barcode of that size.
    TLayoutDocument* Document(bool manual, const TBenchPaper& paper, int barcodePoints)
    {
        std::unique_ptr<TLayoutDocument>& d = m_documents[{manual, paper.Index, barcodePoints}];
        if (d)
            return d.get();
        TLayoutContext context;
        context.Printer = m_printerInfo.get();
        context.AddressList = m_list->Source.get();
        context.Senders = &m_senders;
        if (paper.Label || paper.Card) {
            d = NewLabelDocument(context, paper.Card ? LabelModeCard : LabelModeLabel, paper.Index,
                                 paper.Card ? 2 : 1);
        } else {
            d = std::make_unique<TLayoutDocument>(context);
            d->PaperIndex = paper.Index;
            d->LoadPaperFormat();
            d->FitPaperBarcode();
            // A reply face shows the sender, as the print wizard sets it.
            d->SenderDisplayMode = d->Paper.Count1 < 5 ? 1 : 0;
            d->SetIndividualLayout(false, true);
            d->NewLayout();
        }
        if (manual)
            d->UseManualLayout();
        if (barcodePoints > 0) {
            const int size = int(std::find(BarcodeSizes.begin(), BarcodeSizes.end(), barcodePoints) -
                                 BarcodeSizes.begin());
            if (PaperBarcodeOffer(*d, size) != TBarcodeOffer::Offered || !ShowPaperBarcode(*d, size)) {
                d.reset();
                return nullptr;
            }
        }
        d->RefreshData();
        d->SetPrintArea();
        return d.get();
    }

    TDataList RecNos(int n) const { return TDataList(m_list->RecNos.begin(), m_list->RecNos.begin() + n); }

    bool Print(TLayoutDocument& document, int rows, QString* error = nullptr)
    {
        TPrintSettings settings;
        settings.RecNos = RecNos(rows);
        const std::unique_ptr<TPrintClient> client = MakePrintClient(document);
        const TPrintResult result = RunPrintJob(*client, *m_printer, settings, QStringLiteral("宛名印刷"));
        if (!result.Ok && error)
            *error = result.Error;
        return result.Ok;
    }

    // Weighs the first rows records as the print wizard does before it prints, then prints them, from
    // forgotten bands and renderings; reports the CPU time of both and apart, per face, for the manual set
    // its ratio to the automatic set's last run on the same paper and size, and the bands found and
    // searched. Each manual run is registered after the automatic run it is compared with.
    void Run(benchmark::State& state, bool manual, const TBenchPaper& paper, int points, int rows)
    {
        TLayoutDocument* document = Document(manual, paper, points);
        if (!document) {
            state.SkipWithError("the paper offers no barcode of that size");
            return;
        }
        for (auto _ : state) {
            ForgetSenderBands();
            for (TDrawRect* frame : document->Stacking)
                frame->UpdateImage(true);
            QElapsedTimer timer;
            timer.start();
            const double cpuFrom = cpuSeconds();
            {
                TFloorCheck check(*document, RecNos(rows));
                while (!check.Step(std::chrono::milliseconds(30))) {
                }
            }
            const double weighed = cpuSeconds();
            QString error;
            const bool ok = Print(*document, rows, &error);
            const double cpu = cpuSeconds() - cpuFrom;
            state.SetIterationTime(timer.nsecsElapsed() / 1e9);
            if (!ok)
                state.SkipWithError(error.toStdString().c_str());
            state.counters["cpu_s"] = cpu;
            state.counters["weigh_cpu_s"] = weighed - cpuFrom;
            state.counters["print_cpu_s"] = cpu - (weighed - cpuFrom);
            state.counters["ms_per_face"] = cpu * 1000.0 / rows;
            if (!manual)
                m_automaticCpu[{paper.Index, points}] = cpu;
            else if (const auto a = m_automaticCpu.find({paper.Index, points});
                     a != m_automaticCpu.end() && a->second > 0)
                state.counters["manual_to_automatic"] = cpu / a->second;
            const TSenderBandCounts bands = SenderBandCounts();
            state.counters["bands_found"] = double(bands.Found);
            state.counters["bands_searched"] = double(bands.Searched);
            state.counters["keepings_alike"] = double(bands.Alike);
            state.counters["peak_rss_MB"] = PeakRssMb();
        }
    }

private:
    static double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

    QTemporaryDir m_work;
    std::unique_ptr<TBenchAddressList> m_list;
    TMemorySenders m_senders;
    std::unique_ptr<TPrinterInfo> m_printerInfo;
    TPrinter* m_printer = nullptr;
    std::map<std::tuple<bool, int, int>, std::unique_ptr<TLayoutDocument>> m_documents;
    // The automatic set's CPU seconds by paper index and barcode size.
    std::map<std::pair<int, int>, double> m_automaticCpu;
};
