// The category search window in the running program: opened by the address list's command, handing a hit to
// the record card. With TOVAREL_XVFB_FBDIR set, the screen is kept as category-hits.xwd and category-card.xwd
// there.
#include "search/CtgrySch.h"
#include "search/DicFixture.h"

#include "addressbook/DtInqiry.h"
#include "core/MainSettings.h"
#include "search/SearchWindows.h"
#include "platform/MessageSeam.h"
#include "support/MessageRecorder.h"
#include "support/SessionFixture.h"
#include "support/XvfbShot.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs the tests inside a whole program session in which the search windows are registered, with
// the category search among the list's commands and child windows. The window is thus reached
// through the address list rather than constructed by the test.
class CtgrySchSessionTest : public WindowSessionFixture
{
protected:
    CtgrySchSessionTest()
        : WindowSessionFixture(RegisterSearchWindows, {TListCommand::CategorySearch},
                               {TListChild::CategorySearch})
    {
    }
    // Hold and Release form a pair around the suite, so the tests in it share one hold on the
    // dictionary libraries.
    static void SetUpTestSuite() { HeldDictionaryLibraries::Hold(); }
    static void TearDownTestSuite() { HeldDictionaryLibraries::Release(); }
};

// Returns once the window reports no running job. A timer with interval 0 asks on each turn of the
// event loop, which keeps events flowing in the meantime.
void WaitForJob(TCategorySearch* window)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!window->IsSearching())
            loop.quit();
    });
    poll.start(0);
    if (window->IsSearching())
        loop.exec();
}

void KeepScreenshot(const QString& name)
{
    KeepXvfbScreen(name + QStringLiteral(".xwd"), 1500);
}

// The hits of 千代田区 in the window.
void SearchChiyoda(TCategorySearch* window)
{
    window->SelectRegion(3);
    QListWidget* cities = window->AreaListWidget(TCategorySearch::alCity);
    // The row of the city is looked up by its code, because the list is in reading order and not
    // in code order.
    for (int i = 0; i < cities->count(); ++i)
        if (cities->item(i)->data(Qt::UserRole).toByteArray() == "13101")
            window->ClickAreaList(TCategorySearch::alCity, {i});
    window->findChild<QPushButton*>("bbtnSearch")->click();
    WaitForJob(window);
}

} // namespace

// Follows one hit from the command to the card and checks that window and card stay in step until
// the window closes.
TEST_F(CtgrySchSessionTest, TheListCommandOpensTheWindowWhoseHitsTheCardWalks)
{
    writeWorkBook(5);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([](TAddressList& list) {
        HddInstalled = false;
        DiscFolder =
            QStringLiteral(TOVAREL_DIRECTORY_FIXTURE_DIR).chopped(QStringLiteral("Quenrid215/").size());
        QAction* action = list.Action("actCategorySearch");
        // Refreshes the enabled states first, since the next line reads the action's state.
        list.UpdateActions();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        ASSERT_TRUE(CategorySearch);
        TCategorySearch* window = CategorySearch;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "カテゴリ検索");
        action->trigger();
        // Triggering the command again brings back the same window instead of making a second one.
        EXPECT_EQ(CategorySearch.data(), window);
        EXPECT_EQ(ListChildWindow(TListChild::CategorySearch), window);

        SearchChiyoda(window);
        ASSERT_EQ(window->GetHitCount(), 7);
        KeepScreenshot("category-hits");

        window->findChild<QToolButton*>("sbtnInquiry")->click();
        ASSERT_TRUE(DataInquiry);
        EXPECT_EQ(DataInquiry->ListSource(), lsCategorySearch);
        // No row was chosen by the test, so the card opens on the first hit.
        EXPECT_EQ(window->GetCurrentIndex(), 0);
        EXPECT_EQ(DataInquiry->windowTitle(), QStringLiteral("アドレス帳情報登録"));
        auto* next = DataInquiry->findChild<QToolButton*>("sbtnNext");
        ASSERT_TRUE(next && next->isEnabled());
        // The step is made on the card, but the position belongs to the search window: its index
        // and the current row of its list both have to go from 0 to 1.
        DataInquiry->sbtnMoveRecordClick(cmNext);
        EXPECT_EQ(window->GetCurrentIndex(), 1);
        EXPECT_EQ(window->findChild<QTableView*>("lvResult")->currentIndex().row(), 1);
        KeepScreenshot("category-card");

        QPointer<TCategorySearch> guard(window);
        EXPECT_TRUE(window->close());
        // Closing deletes the window through a deferred delete. The event loop does not get its
        // turn here, so the pending deletion is carried out by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
        EXPECT_FALSE(next->isEnabled()) << "the card no longer walks the hits";
    });
}

// Puts hit 1 on the card, selects row 4 in the list and asks for that one. Cancel at the question
// about unsaved input must leave the card on hit 1 and the list on row 4.
TEST_F(CtgrySchSessionTest, UnsavedInputOnTheCardAnsweredCancelLeavesEverything)
{
    writeWorkBook(5);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&messages](TAddressList& list) {
        HddInstalled = false;
        DiscFolder =
            QStringLiteral(TOVAREL_DIRECTORY_FIXTURE_DIR).chopped(QStringLiteral("Quenrid215/").size());
        list.Action("actCategorySearch")->trigger();
        TCategorySearch* window = CategorySearch;
        ASSERT_TRUE(window);
        SearchChiyoda(window);
        ASSERT_EQ(window->GetHitCount(), 7);
        window->findChild<QTableView*>("lvResult")->selectRow(1);
        window->findChild<QToolButton*>("sbtnInquiry")->click();
        ASSERT_TRUE(DataInquiry);
        ASSERT_EQ(window->GetCurrentIndex(), 1);

        // Unsaved input on the card answered Cancel: the card, its hit and the lists stay as they are.
        QTableView* results = window->findChild<QTableView*>("lvResult");
        results->selectRow(4);
        // Earlier messages were allowed and may have been recorded, so the single question is
        // counted from here.
        const int asked = messages.count();
        // Joins the company and the personal name, since a hit may carry just one of them.
        auto shownName = [] {
            return DataInquiry->findChild<QWidget*>("nmedtCorpKanji")->property("text").toString() + u'/' +
                   DataInquiry->findChild<QWidget*>("nmedtNameKanji")->property("text").toString();
        };
        const QString shown = shownName();
        // A lone slash would mean both name fields are empty, and comparing two empty names later
        // would prove nothing.
        ASSERT_NE(shown, "/");
        // With a change pending and confirmation switched on, moving the card to another hit has
        // to ask first.
        MainSettings.ChangeData = true;
        MainSettings.Confirmation = true;
        DataInquiry->findChild<QLineEdit*>("edtKeyword1")->setText("typed");
        messages.answer(MsgSeam::IdCancel);
        window->findChild<QToolButton*>("sbtnInquiry")->click();
        ASSERT_EQ(messages.count(), asked + 1);
        // The low four bits of the flags hold the set of buttons; the mask removes icon and
        // default button from the comparison.
        EXPECT_EQ(messages.last().flags & 0x0F, unsigned(MsgSeam::MbYesNoCancel));
        EXPECT_EQ(window->GetCurrentIndex(), 1);
        EXPECT_EQ(results->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(results->currentIndex().row(), 4);
        EXPECT_EQ(shownName(), shown);
        EXPECT_EQ(DataInquiry->findChild<QLineEdit*>("edtKeyword1")->text(), "typed");
        DataInquiry->findChild<QLineEdit*>("edtKeyword1")->clear();
        window->close();
    });
}
