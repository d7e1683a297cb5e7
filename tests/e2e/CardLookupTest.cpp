// The record card's address lookup as a person meets it: a town listed once per postal code with none chosen,
// and 決定 with no row chosen, with and without a click under the rows, keeps what the card holds.
#include "e2e/ProgramDesk.h"

namespace {

// Places on the record card, from its client area's top left.
const QPoint PostalField(132, 131);
const QPoint PrefectureField(132, 158);
const QPoint CityField(286, 158);
const QPoint RestField(477, 184);
const QPoint AddressSearch(441, 158);

class CardLookupTest : public ProgramDesk
{
protected:
    // Reads a field back through the clipboard: the click focuses it, Ctrl+A and Ctrl+C copy its
    // whole text, and xclip is polled until that text turns up.
    QString FieldText(const QString& card, QPoint field)
    {
        desk.Activate(card);
        desk.Click(card, field);
        desk.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
        QString text;
        WaitUntil(
            [&] {
                text = desk.Run(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                                          QStringLiteral("clipboard"), QStringLiteral("-o")})
                           .value_or(QString());
                // A copy arrives some time after the keys, so the previous read's text still on
                // the clipboard doesn't count. A field that is empty or equal to the previous read
                // runs the full 5 seconds, and the last polled text is returned.
                return !text.isEmpty() && text != m_lastClip;
            },
            5000);
        m_lastClip = text;
        return text;
    }

private:
    QString m_lastClip;
};

TEST_F(CardLookupTest, DecidingWithNoRowChosenKeepsThePostalCode)
{
    FocusList();
    ASSERT_TRUE(desk.Keys({QStringLiteral("alt+s"), QStringLiteral("n")}));
    // This command brings up the record card along with the search dialog. The dialog has to be
    // gone before the lookup is opened, since both match "^検索 ".
    const QString search = WaitWindow(QStringLiteral("^検索 "), QStringLiteral("number search"));
    const QString card = WaitWindow(QStringLiteral("^アドレス帳情報登録"), QStringLiteral("record card"));
    ASSERT_FALSE(search.isEmpty());
    ASSERT_FALSE(card.isEmpty());
    desk.Activate(search);
    desk.Keys({QStringLiteral("Escape")});
    ASSERT_TRUE(WaitGone(QStringLiteral("^検索 "), QStringLiteral("number search cancelled")));

    ASSERT_TRUE(desk.Activate(card));
    ASSERT_TRUE(desk.Click(card, PostalField));
    ASSERT_TRUE(desk.Type(QStringLiteral("100-0003")));
    const std::pair<QPoint, QString> address[] = {{PrefectureField, QStringLiteral("東京都")},
                                                  {CityField, QStringLiteral("千代田区")},
                                                  {RestField, QStringLiteral("一ツ橋２－１")}};
    for (const auto& [field, text] : address) {
        ASSERT_TRUE(desk.Click(card, field));
        Paste(text);
    }
    // Both passes use the same card, so the second starts from what the first left in it.
    for (const bool clickUnderTheRows : {false, true}) {
        const QString step =
            clickUnderTheRows ? QStringLiteral("click under the rows") : QStringLiteral("no click");
        ASSERT_TRUE(desk.Activate(card));
        ASSERT_TRUE(desk.Click(card, AddressSearch));
        const QString lookup = WaitWindow(QStringLiteral("^検索 "), step + QStringLiteral(" lookup"));
        ASSERT_FALSE(lookup.isEmpty());
        // Offsets are taken from the far corner: in a 600 by 400 client the click under the rows
        // lands at (450, 280) and 決定 at (463, 378).
        const QRect client = desk.Geometry(lookup);
        if (clickUnderTheRows)
            ASSERT_TRUE(desk.Click(lookup, QPoint(client.width() - 150, client.height() - 120)));
        ASSERT_TRUE(desk.Click(lookup, QPoint(client.width() - 137, client.height() - 22)));
        ASSERT_TRUE(WaitGone(QStringLiteral("^検索 "), step + QStringLiteral(" decided")));
        // Reading the two fields in turn makes each expected text differ from the one read before,
        // as FieldText needs, across both passes too.
        EXPECT_EQ(FieldText(card, PostalField), QStringLiteral("100-0003")) << step.toStdString();
        EXPECT_EQ(FieldText(card, RestField), QStringLiteral("一ツ橋２－１")) << step.toStdString();
    }
}

} // namespace
