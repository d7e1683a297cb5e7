// Entry point of every test executable: a headless QApplication around GoogleTest, set up as the program's.
#include "core/Main.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <string>

namespace {

// CTest runs a few cases to a process through GoogleTest's sharding variables. They are turned into a filter
// here and taken out of the environment: a test that starts this executable again as its child (with a filter
// of its own) would otherwise run only that shard's part of it, which is mostly nothing.
void TakeShardIntoFilter()
{
    const int shards = qEnvironmentVariableIntValue("GTEST_TOTAL_SHARDS");
    const int shard = qEnvironmentVariableIntValue("GTEST_SHARD_INDEX");
    qunsetenv("GTEST_TOTAL_SHARDS");
    qunsetenv("GTEST_SHARD_INDEX");
    if (shards <= 1 || shard < 0 || shard >= shards)
        return;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    std::string filter;
    int index = 0;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (index++ % shards == shard)
                filter += (filter.empty() ? "" : ":") + std::string(test.test_suite_name()) + '.' + test.name();
        }
    }
    // A shard without cases runs none.
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TakeShardIntoFilter();
    QApplication app(argc, argv);
    // Qt's own texts in Japanese, the program's font and pictures, as the program has them.
    InitApplication();
    return RUN_ALL_TESTS();
}
