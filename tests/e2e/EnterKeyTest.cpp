// Enter through the X server as a person presses it: in the web search window Enter moves from the word to
// the engine box and on to the search button, and Enter there presses it.
#include "e2e/ProgramDesk.h"

#include <QDir>
#include <QFile>

namespace {

// The web search button beside the company name, from the record card's client area's top left.
const QPoint CardWebSearch(833, 291);

class EnterKeyTest : public ProgramDesk
{
protected:
    QString OpenedLog() const { return Root() + QStringLiteral("opened.txt"); }
    void PrepareEnvironment(QProcessEnvironment& env) override
    {
        // The desktop's opener of this run writes down what it was given.
        const QString bin = Root() + QStringLiteral("bin/");
        QDir().mkpath(bin);
        QFile opener(bin + QStringLiteral("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + OpenedLog().toUtf8() + "\"\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    }
    QString Opened() const
    {
        QFile log(OpenedLog());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
};

TEST_F(EnterKeyTest, EnterChainInTheWebSearchEndsByPressingSearch)
{
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
    const QString search = WaitWindow(QStringLiteral("^検索 "), QStringLiteral("number search"));
    const QString card = WaitWindow(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card"));
    ASSERT_FALSE(search.isEmpty());
    ASSERT_FALSE(card.isEmpty());
    desk.Activate(search);
    desk.Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled")));

    ASSERT_TRUE(desk.Activate(card));
    ASSERT_TRUE(desk.Click(card, CardWebSearch));
    const QString web = WaitWindow(QStringLiteral("^Web検索 "), QStringLiteral("web search"));
    ASSERT_FALSE(web.isEmpty());
    ASSERT_TRUE(desk.Activate(web));
    ASSERT_TRUE(desk.Type(QStringLiteral("tovarel")));
    // Two moves: to the engine box, then to the search button, which the keypad's Enter reaches too.
    ASSERT_TRUE(desk.Keys({QStringLiteral("Return"), QStringLiteral("KP_Enter")}));
    Shot(QStringLiteral("on the search button"));
    EXPECT_FALSE(desk.Windows(QStringLiteral("^Web検索 ")).isEmpty()) << "moving on pressed a button";
    EXPECT_TRUE(Opened().isEmpty());
    ASSERT_TRUE(desk.Keys({QStringLiteral("Return")}));
    EXPECT_TRUE(WaitGone(QStringLiteral("^Web検索 "), QStringLiteral("searched")));
    EXPECT_TRUE(WaitUntil([&] { return Opened().contains(QStringLiteral("tovarel")); }, 10000))
        << Opened().toStdString();
}

} // namespace
