// The two directory search windows opened from the running address list take real input: the list's short-cut
// opens them, a click and typing reach their fields and the title bar's close button closes them; a modal
// dialog over the program blocks them while it is open.
#include "search/SearchWindows.h"

#include "search/CtgrySch.h"
#include "search/DicFixture.h"
#include "search/NmAdSch.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/SessionFixture.h"
#include "support/WindowInput.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

class SearchWindowsTest : public WindowSessionFixture
{
protected:
    SearchWindowsTest()
        : WindowSessionFixture(RegisterSearchWindows,
                               {TListCommand::NameAdrsSearch, TListCommand::CategorySearch},
                               {TListChild::NameAdrsSearch, TListChild::CategorySearch})
    {
    }
    static void SetUpTestSuite() { HeldDictionaryLibraries::Hold(); }
    static void TearDownTestSuite() { HeldDictionaryLibraries::Release(); }
};

struct SearchCase
{
    const char* what;
    Qt::KeyboardModifiers mods;
    Qt::Key key;
    QString caption;
    std::function<QWidget*()> window;
};

TEST_F(SearchWindowsTest, ShortcutOpensWindowThatTakesClicksTypingAndItsCloseBox)
{
    const SearchCase cases[] = {
        {"name search", Qt::ControlModifier, Qt::Key_S, QStringLiteral("名称住所検索"),
         [] { return static_cast<QWidget*>(NameAdrsSearch.data()); }},
        {"category search", Qt::ControlModifier, Qt::Key_C, QStringLiteral("カテゴリ検索"),
         [] { return static_cast<QWidget*>(CategorySearch.data()); }},
    };
    writeWorkBook(5);
    MessageRecorder messages;
    messages.allowUnexpected();
    runSession([&](TAddressList& list) {
        HddInstalled = false;
        DiscFolder =
            QStringLiteral(TOVAREL_DIRECTORY_FIXTURE_DIR).chopped(QStringLiteral("Quenrid215/").size());
        for (const SearchCase& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(WindowInput::Activate(&list));
            WindowInput::Key(c.key, c.mods);
            QPointer<QWidget> window = c.window();
            ASSERT_TRUE(window) << "the short-cut did not reach the list";
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->windowTitle(), c.caption);
            EXPECT_FALSE(window->parentWidget()) << "a window of its own";
            ASSERT_TRUE(WindowInput::Activate(window));

            auto* name = window->findChild<QLineEdit*>("nmedtName");
            ASSERT_TRUE(name);
            if (!name->isVisible()) // the name search shows the history combo's field instead
                name = window->findChild<QComboBox*>("nmcbxName")->lineEdit();
            WindowInput::Click(name);
            EXPECT_TRUE(WindowInput::HasKeyboard(name));
            WindowInput::Type(QStringLiteral("歯科abc"));
            EXPECT_EQ(name->text(), QStringLiteral("歯科abc"));

            // While a modal dialog of the list is open the window takes nothing, and its close box is
            // refused; afterwards it takes input again.
            QDialog dialog(&list);
            dialog.setObjectName("Blocker");
            RunModal(dialog, [&](QDialog& d) {
                WindowInput::Click(name);
                WindowInput::Type(QStringLiteral("x"), WindowInput::HandleOf(name));
                WindowInput::CloseBox(window);
                EXPECT_TRUE(window && window->isVisible());
                d.reject();
            });
            EXPECT_EQ(name->text(), QStringLiteral("歯科abc"));

            WindowInput::CloseBox(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window && window->isVisible()) << "the close box did not close the window";
            EXPECT_TRUE(list.isVisible());
        }
    });
}

} // namespace
