// The about box: version label, memory lines, system name, links; it and the notices window fit their texts.
#include "maintenance/VerInfo.h"

#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "maintenance/Info.h"
#include "support/ControlsFit.h"
#include "support/RecordingOpener.h"
#include "support/XvfbShot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

TEST(VerInfo, VersionLabels)
{
    // The third number appears only when it isn't zero, and the fourth never does: {3, 2, 0, 7}
    // gives "(3.2)" although its last number is 7.
    EXPECT_EQ(FormatAppVersion({3, 2, 0, 7}), "(3.2)");
    EXPECT_EQ(FormatAppVersion({3, 2, 1, 0}), "(3.2.1)");
    EXPECT_EQ(FormatAppVersion({10, 0, 12, 99}), "(10.0.12)");
}

TEST(VerInfo, MemoryLines)
{
    // The fields are available first, then total, both in KB. The percentage is the free share,
    // not the used one: 2,097,152 / 8,388,608 = 25.0 %.
    const TMemoryStatus twoOfEight{2 * 1024 * 1024, 8 * 1024 * 1024};
    EXPECT_EQ(MemoryPercentText(twoOfEight), "[25.0 %]");
    EXPECT_EQ(MemoryAvailableText(twoOfEight),
              QStringLiteral("利用可能なメモリ:  2,097,152 / 8,388,608 (KB)"));
    EXPECT_EQ(MemoryPercentText({1, 3}), "[33.3 %]");
    // A total of zero must give "[0.0 %]" instead of a division by zero.
    EXPECT_EQ(MemoryPercentText({0, 0}), "[0.0 %]");

    // The MemFree line is a decoy: available memory has to come from MemAvailable, so the 1 kB
    // must not turn up in the result.
    const auto memory =
        ParseMemInfo("MemTotal:        8388608 kB\nMemFree:  1 kB\nMemAvailable:    2097152 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->availableKb, 2097152);
    EXPECT_EQ(memory->totalKb, 8388608);
    // One missing or unreadable figure voids the whole result, so callers never get a half-filled
    // status.
    for (const char* bad : {"MemTotal: 8 kB\n", "MemTotal: x kB\nMemAvailable: 1 kB\n", ""})
        EXPECT_FALSE(ParseMemInfo(bad)) << bad;
}

TEST(VerInfo, SystemName)
{
    struct Case
    {
        const char* text;
        const char* name;
    };
    // The NAME line in the first case must not be taken for PRETTY_NAME. Quotes of either kind are
    // stripped, backslash escapes are undone, a final newline isn't needed, and without the key
    // the name is empty.
    for (const Case& c : std::initializer_list<Case>{
             {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
              "Debian GNU/Linux 12 (bookworm)"},
             {"PRETTY_NAME=Plain\n", "Plain"},
             {"PRETTY_NAME='Single quoted'", "Single quoted"},
             {"PRETTY_NAME=\"With \\\"quotes\\\"\"", "With \"quotes\""},
             {"NAME=Only\n", ""},
         })
        EXPECT_EQ(ParseOsPrettyName(c.text), QString::fromUtf8(c.name)) << c.text;
    EXPECT_EQ(OsVersionText("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm)  [6.1.0-18-amd64]");
}

TEST(VerInfo, BoxShowsVersionMemoryAndOpensLinks)
{
    // The source is static and has to be set before the box is built, because the labels are
    // checked straight after construction with no call to UpdateMemory.
    TVersionInfo::SetMemorySource([] {
        return std::optional<TMemoryStatus>(TMemoryStatus{2097152, 8388608});
    });
    // The opener writes through this pointer, so the list is declared outside the block and
    // outlives the box whose clicks fill it.
    QList<TShellOpenRequest> opened;
    SetShellOpener(std::make_unique<RecordingOpener>(&opened));
    {
        TVersionInfo box(nullptr);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
        EXPECT_EQ(box.findChild<QLabel*>("lblTitle")->text(), "Tovarel");
        EXPECT_EQ(box.findChild<QLabel*>("lblAppVersion")->text(), FormatAppVersion(ProgramFileVersion()));
        EXPECT_TRUE(box.findChild<QLabel*>("lblOSVersion")->text().contains("  ["));
        EXPECT_EQ(box.findChild<QLabel*>("lblMemoryAvailablePer")->text(), "[25.0 %]");
        const auto* bar = box.findChild<QProgressBar*>("pgbarMemoryAvailable");
        EXPECT_EQ(bar->maximum(), 8388608);
        EXPECT_EQ(bar->value(), 2097152);
        const auto* timer = box.findChild<QTimer*>("tmrMemory");
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 1000);

        // Calling UpdateMemory directly shows the new figures without waiting a second for the
        // timer: 4 / 8 = 50.0 %.
        TVersionInfo::SetMemorySource([] { return std::optional<TMemoryStatus>(TMemoryStatus{4, 8}); });
        box.UpdateMemory();
        EXPECT_EQ(box.findChild<QLabel*>("lblMemoryAvailablePer")->text(), "[50.0 %]");

        box.show();
        // The click order fixes the order of the recorded requests checked below.
        for (const char* name : {"lblURL", "lblURLApp"}) {
            auto* link = box.findChild<QLabel*>(name);
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(link, Qt::LeftButton);
        }
    }
    // An ASSERT, since indexing a shorter list would be out of range.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].file, MakerHomeUrl);
    EXPECT_EQ(opened[1].file, ProductPageUrl);
    SetShellOpener(nullptr);
    TVersionInfo::SetMemorySource(nullptr);
}

// The about box with the largest memory figures a machine gives and the notices window with its greeting, on
// a screen of 800 x 600: every text whole and every control inside its window.
TEST(VerInfo, BoxAndNoticesShowTheirTextsWholeOnASmallScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The global is swapped for an empty temporary folder, and the old value is kept to be put
    // back at the end.
    const QString dataRoot = std::exchange(DataRootFolder, dir.path() + u'/');
    // A terabyte of memory, most of it free.
    static constexpr TMemoryStatus terabyte{987654321, 1073741824};
    TVersionInfo::SetMemorySource([] { return std::optional<TMemoryStatus>(terabyte); });
    {
        TVersionInfo box(nullptr);
        box.move(0, 0);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_EQ(box.findChild<QLabel*>("lblMemoryAvailable")->text(),
                  QStringLiteral("利用可能なメモリ:  987,654,321 / 1,073,741,824 (KB)"));
        // 987,654,321 / 1,073,741,824 is about 91.98 %, so this also proves rounding; cutting off
        // the digits would give 91.9.
        EXPECT_EQ(box.findChild<QLabel*>("lblMemoryAvailablePer")->text(), "[92.0 %]");
        EXPECT_TRUE(ControlsFit(&box));
        // The timer's step with a longer figure: the box grows to it.
        TVersionInfo::SetMemorySource([] { return std::optional<TMemoryStatus>(TMemoryStatus{5, 8}); });
        box.UpdateMemory();
        TVersionInfo::SetMemorySource([] {
            // These figures are 2^40 - 1 and 2^40, beyond 32 bits, so the KB fields must be wider
            // than that.
            return std::optional<TMemoryStatus>(TMemoryStatus{1099511627775, 1099511627776});
        });
        box.UpdateMemory();
        // Pending layout and resize events have to run before the controls are measured.
        QApplication::processEvents();
        EXPECT_TRUE(ControlsFit(&box));

        TInfoDialog info(nullptr);
        info.ShowNotice(true);
        info.move(0, 0);
        info.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
        EXPECT_EQ(info.windowTitle(), QStringLiteral("お知らせ"));
        // The data folder is empty here, so the text can't depend on a file already stored there.
        EXPECT_FALSE(info.NoticeText().isEmpty());
        // The greeting wraps within its box.
        EXPECT_EQ(info.findChild<QPlainTextEdit*>("memInfo")->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(ControlsFit(&info));
        KeepXvfbScreen(QStringLiteral("about-and-notices.xwd"));
    }
    // Both the memory source and the data folder outlive this test, so they are reset for whatever
    // runs next in the process.
    TVersionInfo::SetMemorySource(nullptr);
    DataRootFolder = dataRoot;
}

} // namespace
