// Tests of the form encoding, the web search engines and dialog, and the URL entry with its browser capture;
// Enter through both dialogs as a person presses it.
#include "links/AddExtURL.h"
#include "links/WebLinks.h"
#include "links/WebSearch.h"

#include "core/ShellSub.h"
#include "links/LinkFixtures.h"
#include "platform/IniFile.h"
#include "support/MessageRecorder.h"
#include "support/RecordingOpener.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Follows a search word from its Shift-JIS bytes through the engine's URL to the shell opener, and
// an address from a typed or captured text to the URL dialog's result. The dialogs are driven in
// two ways: by calling their click handlers directly, and by sending keys to the shown window so
// that focus decides who gets them. Pages are recorded by a replacement opener instead of being
// opened, and it must be put back before the list it writes to goes away. Browser windows come
// from a scripted directory handed to the capture code. The chosen engine passes from one dialog
// to the next through the settings file.
TEST(FormEncodeShiftJis, BytesOneByOne)
{
    struct Case
    {
        QByteArray bytes;
        const char* encoded;
    };
    // Letters, digits and * - . @ _ stay, a blank becomes a plus sign, and other bytes become %
    // with two capital hex digits. In ァ the trail byte 0x40 is the code of @ and in ア 0x41 is that
    // of A, so both stay bare after %83.
    const Case cases[] = {
        {"a b", "a+b"},
        {" ", "+"},
        {"AZaz09*-.@_", "AZaz09*-.@_"},
        {"~/?&=+%", "%7E%2F%3F%26%3D%2B%25"},
        // Each byte of a double-byte character by itself: a trail byte in the kept set stays.
        {"\x83\x40", "%83@"},                 // ァ
        {"\x83\x41 \x88\x9F", "%83A+%88%9F"}, // ア 亜
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormEncodeShiftJis(c.bytes), QLatin1String(c.encoded)) << c.encoded;
    // The same result from Unicode text: the conversion yields 83 40 20 83 41, and the blank
    // between the characters turns into the plus sign.
    EXPECT_EQ(FormEncodeShiftJis(ToAnsi(QStringLiteral("ァ ア"))), QStringLiteral("%83@+%83A"));
}

TEST(WebSearch, EngineUrls)
{
    // The outer blanks must vanish from the URL while the inner one is kept and encoded.
    const QString word = QStringLiteral(" a b ");
    EXPECT_EQ(WebSearchUrl(0, word), WebLinks::GooHost + "/web.jsp?from=" + WebLinks::GooPartnerCode +
                                         "&PT=" + WebLinks::GooPartnerCode + "&IE=SJIS&MT=a+b");
    EXPECT_EQ(WebSearchUrl(1, word), WebLinks::YahooHost + "/search?ei=SJIS&p=a+b");
    EXPECT_EQ(WebSearchUrl(2, word),
              WebLinks::ExciteHost + "/search.gw?target=combined&look=excite_jp&lang=jp&search=a+b");
    // This engine gets every byte as % and hex, even letters: a, blank, b become 61, 20, 62.
    EXPECT_EQ(WebSearchUrl(3, word), WebLinks::InfoseekHost + "/Web?col=OW&svx=101102&qt=%61%20%62");
    EXPECT_EQ(WebSearchUrl(1, QStringLiteral("亜")), WebLinks::YahooHost + "/search?ei=SJIS&p=%88%9F");
}

class WebSearchDialogTest : public ::testing::Test
{
protected:
    // The ini object works in memory, so without UpdateFile the dialog would not find the value in
    // the file.
    void writeEngine(const char* value)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteString(QStringLiteral("WEB SEARCH"), QStringLiteral("Engine"), QLatin1String(value));
        ini.UpdateFile();
    }
    // Reads the file afresh. The default -1 is no engine index, so it tells that nothing has been
    // stored yet.
    int storedEngine() const
    {
        return TMemIniFile(DataRootFolder + MainSettingsFileName)
            .ReadInteger(QStringLiteral("WEB SEARCH"), QStringLiteral("Engine"), -1);
    }
    TempDataRoot root;
};

TEST_F(WebSearchDialogTest, StoredEngineOutOfRangeReadsAsTheFirst)
{
    // Indexes 0 to 3 are valid: 4 is one past the end, -1 one before the start, and x is no
    // number. Just the first pair spells out its type, from which the type of the list is deduced.
    for (const auto& [stored, engine] : {std::pair{"2", 2}, {"4", 0}, {"-1", 0}, {"x", 0}}) {
        writeEngine(stored);
        TWebSearch dialog(nullptr);
        EXPECT_EQ(dialog.findChild<QComboBox*>("cbxEngine")->currentIndex(), engine) << stored;
    }
}

TEST_F(WebSearchDialogTest, SearchOpensThePageAndKeepsTheEngine)
{
    QList<TShellOpenRequest> opened;
    // The opener keeps a pointer to the local list, hence the previous one is held here and
    // restored further down.
    auto previous = SetShellOpener(std::make_unique<RecordingOpener>(&opened));
    MessageRecorder messages;
    {
        TWebSearch dialog(nullptr);
        auto* word = dialog.findChild<QLineEdit*>("edtWord");
        dialog.SetWord(QString());
        // The answer is set before the click because the box comes up inside the click handler.
        messages.answer(MsgSeam::IdOk);
        dialog.bbtnSearchClick();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, QStringLiteral("検索名称を入力してください  "));
        EXPECT_TRUE(opened.isEmpty());
        // A refused search leaves the engine unstored, so the file still has no value.
        EXPECT_EQ(storedEngine(), -1);

        dialog.SetWord(QStringLiteral("a b"));
        // Setting the word puts the cursor behind its last character, here position 3.
        EXPECT_EQ(word->cursorPosition(), 3);
        dialog.findChild<QComboBox*>("cbxEngine")->setCurrentIndex(3);
        dialog.bbtnSearchClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // A word of blanks passes and searches for nothing.
        TWebSearch dialog(nullptr);
        // A new dialog starts with the engine the previous one stored when it searched.
        EXPECT_EQ(dialog.findChild<QComboBox*>("cbxEngine")->currentIndex(), 3);
        dialog.SetWord(QStringLiteral("  "));
        dialog.bbtnSearchClick();
    }
    SetShellOpener(std::move(previous));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].file, WebSearchUrl(3, QStringLiteral("a b")));
    EXPECT_TRUE(opened[1].file.endsWith(QStringLiteral("qt=")));
    EXPECT_EQ(storedEngine(), 3);
    // Still the one box of the empty word: the check for an empty word does not trim, while the
    // URL does, which is why two blanks end in a bare qt=.
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(WebSearchDialogTest, EnterMovesToSearchAndPressesIt)
{
    QList<TShellOpenRequest> opened;
    auto previous = SetShellOpener(std::make_unique<RecordingOpener>(&opened));
    TWebSearch dialog(nullptr);
    dialog.SetWord(QStringLiteral("abc"));
    dialog.show();
    ASSERT_TRUE(WindowInput::Activate(&dialog));
    // The native window exists once the dialog has been shown; before that the handle may be null.
    QWindow* window = dialog.windowHandle();
    dialog.findChild<QLineEdit*>("edtWord")->setFocus();

    // Keys go to the window and not to a widget, so the focus chain is tested too. Return and the
    // keypad's Enter must act alike.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QComboBox*>("cbxEngine"));
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QPushButton*>("bbtnSearch"));
    EXPECT_TRUE(opened.isEmpty()) << "moving on searched";
    QTest::keyClick(window, Qt::Key_Return);
    // Put back ahead of the checks that can leave the test early.
    SetShellOpener(std::move(previous));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(opened.size(), 1);
    // No engine was stored in this test's data root, so the first one is used.
    EXPECT_EQ(opened[0].file, WebSearchUrl(0, QStringLiteral("abc")));
}

// A desktop of scripted windows.
class FakeDirectory : public TWindowDirectory
{
public:
    struct Window
    {
        QString title;
        QList<TChildWindow> children;
    };
    QList<Window> windows;
    QStringList TopLevelTitles() const override
    {
        QStringList titles;
        for (const Window& w : windows)
            titles << w.title;
        return titles;
    }
    // The index is the position in the list of titles. One out of range gives a default window
    // without children.
    QList<TChildWindow> Children(int index) const override { return windows.value(index).children; }
};

TEST(CaptureBrowserURL, FirstBrowserWithAnAddressWins)
{
    FakeDirectory desktop;
    EXPECT_EQ(CaptureBrowserURL(desktop), QString());
    // The order matters, since the first usable address wins. The first window has an address but
    // no browser's title, the second has one in a class that is not read, the third fails on its
    // capitals. The fourth supplies the result and the fifth is never needed.
    desktop.windows = {
        {"メモ帳", {{"Edit", "http://not-a-browser/"}}},
        // A browser without an address field: the search goes on to the next window.
        {"新しいタブ - Mozilla Firefox", {{"MozillaWindowClass", "http://x/"}, {"Edit", "about:blank"}}},
        // Capitals are no address.
        {"Example - Windows Internet Explorer", {{"ComboBox", ""}, {"Edit", "HTTP://CAPS/"}}},
        {"Google Chrome", {{"Chrome_OmniboxView", ""}, {"RichEdit20W", "https://second.example/ "}}},
        {"Netscape", {{"Edit", "http://third.example/"}}},
    };
    // The blank at the end of the field's text is cut off.
    EXPECT_EQ(CaptureBrowserURL(desktop), QStringLiteral("https://second.example/"));
    // "Internet Explorer" counts only with its leading blank, and the markers are case-sensitive.
    desktop.windows = {{"Internet Explorer", {{"Edit", "http://a/"}}},
                       {"firefox", {{"Edit", "http://b/"}}},
                       {"x Internet Explorer", {{"Edit", "http://c/"}}}};
    EXPECT_EQ(CaptureBrowserURL(desktop), QStringLiteral("http://c/"));
}

TEST(AddExtURL, EntryAndCapture)
{
    {
        // This desktop lets no program read another's windows: the capture button stays off.
        TAddExtURL dialog(nullptr);
        EXPECT_FALSE(dialog.findChild<QPushButton*>("bbtnGetURL")->isEnabled());
        auto* url = dialog.findChild<QLineEdit*>("edtURL");
        url->setText(QStringLiteral("   "));
        dialog.btnAddClick();
        // A fresh dialog has result 0 as well, so this shows that blanks were not accepted, not
        // that the dialog was rejected.
        EXPECT_EQ(dialog.result(), 0);
        url->setText(QStringLiteral("  https://example.jp/  "));
        dialog.btnAddClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetURL(), QStringLiteral("https://example.jp/"));
    }
    FakeDirectory desktop;
    desktop.windows = {{"Mozilla Firefox", {{"Edit", "http://captured.example/"}}}};
    // The dialog is given a pointer to the desktop, which is declared first and so outlives it.
    TAddExtURL dialog(nullptr, &desktop);
    auto* capture = dialog.findChild<QPushButton*>("bbtnGetURL");
    // A click on a disabled button does nothing, so the steps below would prove nothing without
    // this.
    ASSERT_TRUE(capture->isEnabled());
    dialog.findChild<QLineEdit*>("edtURL")->setText(QStringLiteral("old"));
    capture->click();
    EXPECT_EQ(dialog.GetURL(), QStringLiteral("http://captured.example/"));
    // The windows are read anew at each click. When no address is found the field is emptied and
    // the earlier capture does not linger.
    desktop.windows.clear();
    capture->click();
    EXPECT_EQ(dialog.GetURL(), QString());
}

TEST(AddExtURL, EnterMovesToAddOrCancelAndPressesIt)
{
    for (const bool typed : {true, false}) {
        TAddExtURL dialog(nullptr);
        dialog.show();
        ASSERT_TRUE(WindowInput::Activate(&dialog));
        QWindow* window = dialog.windowHandle();
        auto* url = dialog.findChild<QLineEdit*>("edtURL");
        url->setFocus();
        if (typed)
            WindowInput::Type(QStringLiteral("http://a.example/"), window);
        // Enter in the field moves without pressing: not even the cancel button it lands on.
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(),
                  dialog.findChild<QPushButton*>(typed ? "btnAdd" : "btnCancel"));
        // QDialog::Rejected is 0, the same as the result of an untouched dialog, so visibility is
        // what shows that cancel has not been pressed yet.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << typed;
        EXPECT_EQ(dialog.result(), typed ? QDialog::Accepted : QDialog::Rejected);
        if (typed)
            EXPECT_EQ(dialog.GetURL(), QStringLiteral("http://a.example/"));
    }
}

} // namespace
