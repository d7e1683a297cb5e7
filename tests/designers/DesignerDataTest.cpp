// The designers' record sources over real tables: rows located by RecNo, a miss, the sender rows and the
// default sender of "Sender.ini".
#include "designers/DesignerData.h"
#include "support/AdrsTableFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Reads designer records through three sources: an address source driven by callbacks, a stream
// that opens a table file itself, and a source for sender rows. The tests add rows to temporary
// tables, keep the RecNo each one gets, and ask the sources for rows by that number. A miss gives
// a null pointer, while a missing index or selection gives -1. Returned rows are read before the
// next lookup on the same source.
TEST(DesignerData, AddressRowsByRecNo)
{
    AdrsTableFixture tables;
    const qint32 first = tables.add({{"NameKanji", QStringLiteral("見本 太郎")}, {"PrivCorp", true}});
    const qint32 second = tables.add({{"NameKanji", QStringLiteral("試験 花子")}, {"Sender", 3}});
    int selected = 1;
    // The callbacks give the row count, the RecNo of a row and the selected row. They are asked at
    // each call, so setting selected to -1 later takes effect without a new source.
    TTableAddressSource source(
        tables.adrs(), [] { return 2; }, [&](int i) { return i == 0   ? first
                                                             : i == 1 ? second
                                                                      : -1; },
        [&] { return selected; });
    EXPECT_EQ(source.GetFirstSelectedRecNo(), second);
    const TMergeRow* row = source.LocateRecord(first);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ToWide(row->Text("NameKanji")), QStringLiteral("見本 太郎"));
    EXPECT_TRUE(row->Flag("PrivCorp"));
    row = source.LocateRecord(second);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Number("Sender"), 3);
    EXPECT_EQ(source.LocateRecord(second + 100), nullptr);
    selected = -1;
    EXPECT_EQ(source.GetFirstSelectedRecNo(), -1);
}

TEST(DesignerData, TableRowStreamWalksInOrderAndStillFindsAnyRecord)
{
    AdrsTableFixture tables;
    std::vector<qint32> recNos;
    for (const char* name : {"一", "二", "三", "四"})
        recNos.push_back(tables.add({{"NameKanji", QString::fromUtf8(name)}}));
    // The fixture's table is closed first, because the stream opens the same file by its path.
    tables.adrs().close();
    TTableRowStream stream(tables.folder() + "Adrs.DB");
    ASSERT_EQ(stream.GetRecordCount(), 4);
    EXPECT_EQ(stream.GetRecNo(3), recNos[3]);
    // Four rows have indexes 0 to 3, so 4 is just past the end.
    EXPECT_EQ(stream.GetRecNo(4), -1);
    EXPECT_EQ(stream.GetFirstSelectedRecNo(), recNos[0]);
    // In order, asked twice (the print loop checks a record before merging it), then out of order.
    const std::pair<int, const char*> asks[] = {{0, "一"}, {0, "一"}, {1, "二"},
                                                {3, "四"}, {2, "三"}, {0, "一"}};
    for (const auto& [index, name] : asks) {
        const TMergeRow* row = stream.LocateRecord(recNos[size_t(index)]);
        ASSERT_NE(row, nullptr) << index;
        EXPECT_EQ(ToWide(row->Text("NameKanji")), QString::fromUtf8(name)) << index;
    }
    // A miss must not spoil the stream: the two lookups after it still find their records.
    EXPECT_EQ(stream.LocateRecord(recNos[3] + 100), nullptr);
    ASSERT_NE(stream.LocateRecord(recNos[1]), nullptr);
    EXPECT_EQ(ToWide(stream.LocateRecord(recNos[2])->Text("NameKanji")), QStringLiteral("三"));
    // A missing file is reported by the constructor, so no stream without a table ever exists.
    EXPECT_THROW(TTableRowStream(tables.folder() + "none.DB"), std::exception);
}

TEST(DesignerData, SenderRowsAndDefault)
{
    AdrsTableFixture tables;
    Table& senders = tables.sender();
    // With no sender rows yet the list is empty, and a default of 0 is accepted.
    TTableSenderSource empty(senders, 0);
    EXPECT_TRUE(empty.SenderRecNos().empty());

    senders.open();
    const qint32 a = AdrsTableFixture::add(senders, {{"Name", QStringLiteral("差出 一郎")}});
    const qint32 b = AdrsTableFixture::add(senders, {{"Name", QStringLiteral("差出 二郎")}});
    senders.close();
    // The default is the second row's RecNo, so a source that simply took the first sender would
    // fail.
    WriteFileBytes(tables.folder() + "Sender.ini", "[SENDER]\r\nDefault=" + QByteArray::number(b) + "\r\n");
    TTableSenderSource source(senders, LoadDefaultSender(tables.folder()));
    EXPECT_EQ(source.DefaultSenderNo(), b);
    EXPECT_EQ(source.SenderRecNos(), (std::vector<qint32>{a, b}));
    EXPECT_FALSE(senders.active()); // closed again after reading
    ASSERT_NE(source.LocateSender(b), nullptr);
    EXPECT_EQ(ToWide(source.LocateSender(b)->Text("Name")), QStringLiteral("差出 二郎"));
    EXPECT_EQ(source.LocateSender(b + 5), nullptr);
    // A folder without "Sender.ini" gives 0, meaning no default, and not an error.
    EXPECT_EQ(LoadDefaultSender(tables.folder() + "none/"), 0);
}

} // namespace
