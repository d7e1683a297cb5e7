// make_address_dictionary: an exchange prefix with more areas than an answer holds, even after its wards
// are joined, fails the build and writes no dictionary.
#include "support/TestFiles.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString DictionaryTool = QStringLiteral(TOVAREL_PROGRAM_DIR "../tools/make_address_dictionary");
const QString Sources = QStringLiteral(TOVAREL_SOURCE_DIR "outside/AddressDic/data/");
const QString FixturePostal = QStringLiteral(TOVAREL_TEST_DATA_DIR "AddressDic/postal.tsv");

TEST(MakeAddressDictionary, APrefixWithTooManyAreasFailsTheBuild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir source(dir.filePath(QStringLiteral("src")));
    ASSERT_TRUE(QDir().mkpath(source.path()));
    for (const char* name : {"cities.tsv", "prefoffices.tsv"})
        ASSERT_TRUE(QFile::copy(Sources + QLatin1String(name), source.filePath(QLatin1String(name))));
    // 東京 names its 23 wards and 20 cities besides: 21 areas once the wards are one.
    QByteArray tokyo = ReadFileBytes(Sources + QStringLiteral("exchange-names.tsv"));
    const int at = tokyo.indexOf("\n東京\t");
    ASSERT_GE(at, 0);
    const int end = tokyo.indexOf('\n', at + 1);
    QByteArray cities;
    for (const char* city : {"八王子市", "立川市", "武蔵野市", "三鷹市", "青梅市", "府中市", "昭島市", "調布市",
                             "町田市", "小金井市", "小平市", "日野市", "東村山市", "国分寺市", "国立市", "福生市",
                             "狛江市", "東大和市", "清瀬市", "東久留米市"})
        cities += QByteArray(",東京都") + city;
    tokyo.insert(end, cities);
    WriteFileBytes(source.filePath(QStringLiteral("exchange-names.tsv")), tokyo);

    const QString out = dir.filePath(QStringLiteral("out"));
    const ToolRun run = RunTool(DictionaryTool, {source.path(), FixturePostal, out});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("the exchange prefix 03 has 21 areas, more than the 20 an answer holds"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/Adrs.dic")));
}

} // namespace
