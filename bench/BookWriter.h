// The generated address books of the print benchmarks: rows drawn from a seeded generator, written into an
// "Adrs.DB" in one transaction or held in memory, a written book opened as the address list the designers
// merge from, and the start and measures those benchmarks share.
#pragma once

#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "designers/DesignerData.h"
#include "platform/Cp932.h"
#include "platform/MessageSeam.h"
#include "platform/TableEngine.h"

#include <QGuiApplication>
#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <vector>

// Names, towns and numbers drawn in a fixed order from a fixed seed, so every run writes the same book.
class TBookDraw
{
public:
    explicit TBookDraw(unsigned seed) : m_rng(seed) {}
    template <typename List>
    QString Pick(const List& list)
    {
        return QString::fromUtf16(list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(m_rng)]);
    }
    int Number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

private:
    std::mt19937 m_rng;
};

// Real towns with their postal codes, so that every record gets its customer barcode.
struct TBenchTown
{
    const char* Postal;
    const char16_t* Prefecture;
    const char16_t* City;
};
inline constexpr TBenchTown BenchTowns[] = {{"1000013", u"東京都", u"千代田区霞が関"},
                                            {"5300001", u"大阪府", u"大阪市北区梅田"},
                                            {"0600001", u"北海道", u"札幌市中央区北一条西"},
                                            {"8120011", u"福岡県", u"福岡市博多区博多駅前"},
                                            {"4500002", u"愛知県", u"名古屋市中村区名駅"}};

// A house number such as 3-12-105.
inline QString HouseNumber(TBookDraw& draw)
{
    return QStringLiteral("%1-%2-%3").arg(draw.Number(1, 9)).arg(draw.Number(1, 30)).arg(draw.Number(1, 200));
}

// One row of a book being written.
class TBookRow
{
public:
    virtual ~TBookRow() = default;
    // A text item, stored in Shift-JIS.
    virtual void Text(const char* field, const QString& text) = 0;
    // A person-name item, which keeps wide text.
    virtual void Name(const char* field, const QString& name) = 0;
    virtual void Value(const char* field, const QVariant& value) = 0;
    // The town's postal code and prefecture.
    void Town(const TBenchTown& town)
    {
        Text("Pos", QString::fromLatin1(town.Postal));
        Text("Tdfkn", QString::fromUtf16(town.Prefecture));
    }
};

// Fills row i of a book.
using TBookFill = std::function<void(int i, TBookRow& row)>;

// Writes rows records into a new "Adrs.DB" at path, in one transaction.
inline void WriteAdrsBook(const QString& path, int rows, const TBookFill& fill)
{
    struct TTableRow : TBookRow
    {
        Table& table;
        explicit TTableRow(Table& t) : table(t) {}
        void Text(const char* field, const QString& text) override
        {
            table.fieldByName(QLatin1String(field)).setAnsi(Cp932::fromUnicode(text));
        }
        void Name(const char* field, const QString& name) override
        {
            table.fieldByName(QLatin1String(field)).setAnsi(WideToHexText(name));
        }
        void Value(const char* field, const QVariant& value) override
        {
            table.fieldByName(QLatin1String(field)).setValue(value);
        }
    };
    Table::createTable(path, AdrsTableDef(), TablePassword);
    Table adrs;
    adrs.setTableName(path);
    adrs.open();
    adrs.startTransaction();
    TTableRow row(adrs);
    for (int i = 0; i < rows; ++i) {
        adrs.append();
        fill(i, row);
        adrs.post();
    }
    adrs.commit();
    adrs.close();
}

// The same rows held in memory, as the designers' memory list takes them.
inline std::vector<TMemoryRow> MemoryBook(int rows, const TBookFill& fill)
{
    struct TFieldsRow : TBookRow
    {
        TMemoryRow row;
        void Text(const char* field, const QString& text) override { Value(field, text); }
        void Name(const char* field, const QString& name) override { Value(field, WideToHexText(name)); }
        void Value(const char* field, const QVariant& value) override
        {
            row.Fields.insert(QString::fromLatin1(field), value);
        }
    };
    std::vector<TMemoryRow> book;
    for (int i = 0; i < rows; ++i) {
        TFieldsRow row;
        fill(i, row);
        book.push_back(std::move(row.row));
    }
    return book;
}

// A written book opened as the address list shows it: every record, in table order, the first selected.
struct TBenchAddressList
{
    Table Adrs;
    std::vector<qint32> RecNos;
    std::unique_ptr<TTableAddressSource> Source;

    explicit TBenchAddressList(const QString& path)
    {
        Adrs.setTableName(path);
        Adrs.open();
        for (Adrs.first(); !Adrs.eof(); Adrs.next())
            RecNos.push_back(qint32(Adrs.fieldByName(QStringLiteral("RecNo")).asInteger()));
        Source = std::make_unique<TTableAddressSource>(
            Adrs, [this] { return int(RecNos.size()); },
            [this](int index) { return index >= 0 && size_t(index) < RecNos.size() ? RecNos[size_t(index)] : -1; },
            [] { return 0; });
    }
    TBenchAddressList(const TBenchAddressList&) = delete;
    TBenchAddressList& operator=(const TBenchAddressList&) = delete;
};

inline double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs the benchmarks in an offscreen application whose messages answer OK and go to stderr; setUp runs
// once the application stands.
inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    MsgSeam::SetHandler([](const MsgSeam::Request& request) {
        std::fprintf(stderr, "message: %s\n", request.text.simplified().toUtf8().constData());
        return int(MsgSeam::IdOk);
    });
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
