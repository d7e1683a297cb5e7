// Sender block: members laid out from the unit space, shown and hidden members, turning the block, item
// mode (clicks, moves, the fit to the members), copies, and the block's record of every version.
#include "layoutobjects/SenderRect.h"

#include "support/DrawingFixture.h"

#include "core/AppSub.h"
#include "support/FrameRecords.h"

#include <QPainter>

#include <algorithm>

namespace {

// Fixture for the sender block tests. Expected coordinates follow one rule: members sit in a space
// of 205 units with a 10 pixel margin around it, so a block 225 pixels wide shows one unit per
// pixel, and a member's design rectangle is the block's corner plus 10 plus its item rectangle.
class SenderBlock : public DrawingTest
{
protected:
    // The paper length is shared state outside the fixture, so each test sets it before building a
    // block.
    void SetUp() override { PaperLongSide = PostcardLongSide; }
    TScopedPrinter m_printer{600};
};

// Gives the expected list a type: a bare braced list can't be an operand of the comparison with
// ShownMembers().
std::vector<int> members(std::initializer_list<int> list)
{
    return list;
}

TEST_F(SenderBlock, LaysOutMembersInTheUnitSpace)
{
    TSenderRect block;
    block.SetDesignRect({100, 50, 325, 275}); // 225 x 225: one unit per pixel
    block.SetHorizontal(true);
    block.ResetItemRect(-1);
    block.UpdateImage(false);
    EXPECT_TRUE(block.LaidOut());
    // The postal item is {0, 0, 86, 20} in horizontal writing: 100 + 10 + 0 = 110 on the left, 50
    // + 10 + 0 = 60 at the top, and 110 + 86 = 196 on the right.
    EXPECT_EQ(block.GetPostal(true)->GetDesignRect(), (TRect{110, 60, 196, 80}));
    EXPECT_EQ(block.GetName(true)->GetDesignRect(), (TRect{153, 140, 315, 209}));
    EXPECT_EQ(block.ShownMembers(),
              members({SimplePostal, SimpleAddress, SimpleName, SimpleAddition1, SimpleAddition2}));

    // A border moves the members inside it.
    block.Frame().SetFrameVisible(true);
    // Changing the border alone makes the layout stale; the members move only at the next
    // UpdateImage, which takes the postal code's left edge from 110 to 112.
    EXPECT_FALSE(block.LaidOut());
    block.UpdateImage(false);
    EXPECT_EQ(block.GetPostal(true)->GetDesignRect().left, 112);

    // The detailed set in vertical writing.
    TSenderRect detailed;
    detailed.SetDesignRect({0, 0, 225, 225});
    detailed.SetSimpleLayout(false);
    detailed.UpdateImage(false);
    EXPECT_EQ(detailed.ShownMembers().size(), size_t(DetailedMemberCount));
    // With the block at the origin only the margin is added, so the title's item rectangle here is
    // {63, 54, 97, 205}.
    EXPECT_EQ(detailed.GetTitle()->GetDesignRect(), (TRect{73, 64, 107, 215}));
}

TEST_F(SenderBlock, HidingAndShowingMembers)
{
    TSenderRect block;
    block.SetDesignRect({0, 0, 225, 225});
    block.SetSimpleLayout(false);
    block.SetUpsideDown(true); // the title's rectangle moves away from its default
    const TRect turned = block.ItemRect(DetailedTitle);
    block.SetTitleVisible(false);
    EXPECT_FALSE(block.GetTitleVisible());
    const auto shown = block.ShownMembers();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), int(DetailedTitle)), 0);
    block.SetTitleVisible(true);
    // A member shown again joins the end of the list, whatever place it had before it was hidden.
    EXPECT_EQ(block.ShownMembers().back(), DetailedTitle);
    // Showing also resets the rectangle to the vertical default (index 0; index 1 is horizontal),
    // even though the block is still upside down.
    EXPECT_EQ(block.ItemRect(DetailedTitle), SenderItemDefaultRects[DetailedTitle][0]);
    // Guards the check above: if turning had left the title where it was, the reset would prove
    // nothing.
    EXPECT_NE(block.ItemRect(DetailedTitle), turned);

    // Indices outside their range do nothing and read 0.
    block.SetContactVisible(4, false);
    EXPECT_FALSE(block.GetContactVisible(4));
    EXPECT_EQ(block.GetContact(4), nullptr);

    // A hidden simple addition leaves the simple set's shown list.
    TSenderRect simple;
    simple.SetSimpleAdditionVisible(1, false);
    EXPECT_EQ(simple.ShownMembers(), members({SimplePostal, SimpleAddress, SimpleName, SimpleAddition1}));
    // A detailed member shown while the simple set is shown stays out of the simple list.
    simple.SetNameVisible(false);
    simple.SetNameVisible(true);
    EXPECT_EQ(simple.ShownMembers().size(), 4u);
}

TEST_F(SenderBlock, UpsideDownTwiceRestoresTheRectangles)
{
    TSenderRect block;
    block.SetHorizontal(true);
    block.ResetItemRect(-1);
    std::array<TRect, SenderMemberCount> before;
    for (int i = 0; i < SenderMemberCount; ++i)
        before[size_t(i)] = block.ItemRect(i);
    block.SetUpsideDown(true);
    // The turn also reaches the detailed set, which is not the one shown here.
    EXPECT_TRUE(block.GetName(false)->UpsideDown());
    // A half turn in the 205 unit space: {0, 0, 86, 20} becomes 205 - 86 = 119 and 205 - 20 = 185,
    // with the old left and top edges both landing on 205.
    EXPECT_EQ(block.ItemRect(SimplePostal), (TRect{119, 185, 205, 205}));
    block.SetUpsideDown(true); // no change
    EXPECT_EQ(block.ItemRect(SimplePostal), (TRect{119, 185, 205, 205}));
    block.SetUpsideDown(false);
    for (int i = 0; i < SenderMemberCount; ++i)
        EXPECT_EQ(block.ItemRect(i), before[size_t(i)]) << i;
}

TEST_F(SenderBlock, ItemModeClicksAndMoves)
{
    TSenderRect block;
    block.SetDesignRect({0, 0, 225, 225});
    block.UpdateImage(false);
    // From here on SetDesignRect and GetDesignRect work on the selected member, when there is one,
    // instead of the block.
    block.SetWholeBlock(false);

    // No selection: rectangles are refused and the zones are none.
    block.SetDesignRect({1, 2, 3, 4});
    EXPECT_EQ(block.GetDesignRect(), (TRect{0, 0, 225, 225}));
    // The two zones are packed into one value, one in the low byte and one in the high byte.
    EXPECT_EQ(block.GetHandleZone(5, 5), quint16(ZoneNone | ZoneNone << 8));
    EXPECT_EQ(block.GetCursorAt(5, 5), CursorDefault);

    // Additions 1 (24-52) and 2 (0-28) overlap in vertical writing: the first in the list is found and
    // moves to the head.
    struct Click
    {
        QPoint at;
        int selected;
        int head;
    };
    // The rows depend on their order, since each click starts from the list the previous one left.
    // The first and third rows click the same point but select different members, because the
    // second row brought addition 2 to the head. A miss clears the selection and leaves the list
    // alone.
    const Click clicks[] = {
        {{10 + 26, 10 + 100}, SimpleAddition1, SimpleAddition1},
        {{10 + 5, 10 + 100}, SimpleAddition2, SimpleAddition2},
        {{10 + 26, 10 + 100}, SimpleAddition2, SimpleAddition2}, // now first in the list
        {{10 + 26, 10 + 3}, -1, SimpleAddition2},                // on no member
    };
    for (const Click& c : clicks) {
        // ContainsPoint is also what selects, so it has to run before the selection and the list
        // are read.
        EXPECT_EQ(block.ContainsPoint(c.at.x(), c.at.y()), c.selected >= 0);
        EXPECT_EQ(block.SelectedMember(), c.selected);
        EXPECT_EQ(block.ShownMembers().front(), c.head);
    }

    // Moving a member refits the block around the members.
    ASSERT_TRUE(block.ContainsPoint(10 + 150, 10 + 50)); // the address
    EXPECT_EQ(block.SelectedMember(), SimpleAddress);
    EXPECT_EQ(block.GetDesignRect(), (TRect{146, 33, 210, 203}));
    // Pulls the address's right edge from 210 to 250, which is 240 without the margin, so the
    // members now extend past the 205 units.
    block.SetDesignRect({146, 33, 250, 203});
    // The block takes the members' new extent plus both margins: 240 + 20 = 260 across, while the
    // height stays 225.
    EXPECT_EQ(block.GetBlockScreenRect(), (TRect{0, 0, 260, 225}));
    EXPECT_EQ(block.ItemRect(SimpleAddress).right, 205);
    // Every member is scaled back into the 205 units: the address's right edge goes from 240 to
    // 205, and the postal code's left from 107 to 107 * 205 / 240 = 91.4, rounded to 91.
    EXPECT_EQ(block.ItemRect(SimplePostal).left, qint32(RoundHalfAway(107 * 205.0 / 240)));
}

TEST_F(SenderBlock, FitWithMembersOfNoExtentKeepsTheRectangles)
{
    TSenderRect block;
    block.SetDesignRect({0, 0, 225, 225});
    // Only shown members count in the fit. With both additions hidden, the postal code, address
    // and name are the ones left to collapse.
    block.SetSimpleAdditionVisible(0, false);
    block.SetSimpleAdditionVisible(1, false);
    block.UpdateImage(false);
    block.SetWholeBlock(false);
    for (const QPoint at :
         {QPoint(10 + 150, 10 + 10), QPoint(10 + 150, 10 + 50), QPoint(10 + 100, 10 + 100)}) {
        ASSERT_TRUE(block.ContainsPoint(at.x(), at.y()));
        // Shrinks the member just selected to a point. After the last one the members' extent is
        // zero, and fitting would divide by it.
        block.SetDesignRect({40, 40, 40, 40});
    }
    for (int i = 0; i < SimpleMemberCount; ++i) {
        const TRect r = block.ItemRect(i);
        EXPECT_TRUE(r.left >= -1000 && r.right <= 1000) << i; // no scale from a zero width
    }
    // A zero extent at 40 with the 10 pixel margin on each side gives 30 to 50.
    EXPECT_EQ(block.GetBlockScreenRect(), (TRect{30, 30, 50, 50}));
}

TEST_F(SenderBlock, DrawsAndPrintsItsMembers)
{
    TSenderRect block;
    block.SetDesignRect({0, 0, 225, 225});
    block.GetPostal(true)->SetText(QStringLiteral("1000013"));
    block.GetName(true)->SetName(QStringLiteral("山田 太郎"));
    block.Frame().SetFrameVisible(true);
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        // No UpdateImage comes first: drawing has to render the members itself, which the metafile
        // check below relies on.
        block.Draw(painter, 0, 0);
    }
    EXPECT_EQ(image.pixel(1, 100), qRgb(0, 0, 0)); // the border
    EXPECT_NE(image.pixel(250, 250), qRgb(0, 0, 0));
    EXPECT_FALSE(block.GetName(true)->Metafile().IsEmpty());

    block.CalcPrintRect({}, true);
    // Design pixels are 96 to the inch and the fixture's printer has 600, so a left edge of 40
    // would print at 250.
    EXPECT_EQ(block.GetName(true)->GetPrinterRect().left,
              qint32(RoundHalfAway(block.GetName(true)->GetDesignRect().left * 600 / 96.0)));
}

TEST_F(SenderBlock, AssignCopiesTheArrangement)
{
    TSenderRect source;
    source.SetDesignRect({10, 10, 235, 235});
    source.SetSimpleLayout(false);
    source.SetContactVisible(2, false);
    source.GetContact(0)->SetItemKind(AdditionFixedText);
    source.GetContact(0)->SetText(QStringLiteral("賀正"));
    // Turning changes the stored item rectangles as well as the flag, so a copy that took both and
    // then applied the flag would turn them back.
    source.SetUpsideDown(true);
    source.Frame().SetRoundCorner(true);
    source.SetSenderTitle("home");

    TSenderRect copy;
    copy.Assign(source);
    EXPECT_EQ(copy.GetDesignRect(), source.GetDesignRect());
    EXPECT_FALSE(copy.SimpleLayout());
    EXPECT_FALSE(copy.GetContactVisible(2));
    EXPECT_EQ(copy.GetContact(0)->Text(), QStringLiteral("賀正"));
    EXPECT_TRUE(copy.GetUpsideDown());
    for (int i = 0; i < SenderMemberCount; ++i)
        EXPECT_EQ(copy.ItemRect(i), source.ItemRect(i)) << i; // not turned a second time
    EXPECT_TRUE(copy.Frame().RoundCorner());
    EXPECT_EQ(copy.SenderTitle(), "home");
    EXPECT_EQ(copy.ShownMembers(), source.ShownMembers());

    // A clone owns members of its own.
    std::unique_ptr<TDrawRect> clone = source.Clone();
    // Clone returns the base type, so the cast is needed to reach the block's members.
    static_cast<TSenderRect&>(*clone).GetName(true)->SetName(QStringLiteral("別人"));
    EXPECT_EQ(source.GetName(true)->Name(), QString());
}

// ---- records ----

QByteArray version200Block()
{
    // The record is written field by field, not by SaveToStream, so it pins the old layout
    // independently of the current writer. The order of the writes is the format.
    QByteArray bytes;
    TFrameWriter w(bytes);
    for (const int v : {0, 0, 225, 225})
        w.WriteInt32(v);
    WriteInvertedString("home", w);
    for (int i = 0; i < SimpleMemberCount; ++i) {
        // Each member gets a rectangle made from its own index, so one read into the wrong slot
        // shows: the name, index 2, must come back as {2, 2, 12, 12}.
        for (const int v : {i, i, i + 10, i + 10})
            w.WriteInt32(v);
    }
    w.WriteInt32(ShiftJisCharset);
    WriteInvertedString(ToAnsi(QStringLiteral("ＭＳ ゴシック")), w);
    w.WriteInt32(11);
    w.WriteInt32(FontStyleBold);
    w.WriteUInt32(0x0000FF);
    w.WriteByte(1); // horizontal
    w.WriteByte(0); // item mode
    w.WriteByte(2); // selected: the name
    w.WriteBytes(QByteArray(RectFrameRecordSize, '\0'));
    w.WriteByte(0); // upside down
    return bytes;
}

TEST_F(SenderBlock, Version200Record)
{
    TSenderRect block;
    {
        // The version decides which form is read. The scope ends before the save below, which
        // therefore uses the newest form.
        VersionScope scope(200);
        TFrameReader reader(version200Block());
        block.LoadFromStream(reader);
        // Nothing left over shows that the loader consumed exactly the fields of this version.
        EXPECT_EQ(reader.Remaining(), 0);
    }
    EXPECT_EQ(block.SenderTitle(), "home");
    EXPECT_TRUE(block.SimpleLayout());
    EXPECT_FALSE(block.WholeBlock());
    EXPECT_EQ(block.SelectedMember(), SimpleName);
    EXPECT_TRUE(block.GetHorizontal());
    EXPECT_EQ(block.GetFont().name, QStringLiteral("ＭＳ ゴシック"));
    // The record holds one font and colour for the block, and they must reach the detailed members
    // too.
    EXPECT_EQ(block.GetTitle()->FontColor(), 0xFFu);
    EXPECT_EQ(block.ItemRect(SimpleName), (TRect{2, 2, 12, 12}));
    for (int i = DetailedPostal; i < SenderMemberCount; ++i) {
        EXPECT_TRUE(block.Member(i)->Visible()) << i;
        // This record has no rectangles for the detailed members, so they take the defaults for
        // the direction it gives, here horizontal.
        EXPECT_EQ(block.ItemRect(i), SenderItemDefaultRects[size_t(i)][1]) << i;
    }
    EXPECT_EQ(block.GetContact(0)->ItemKind(), AdditionFixedText);
    EXPECT_EQ(block.GetSimpleAddition(1)->ItemKind(), AdditionFixedText);

    // The newest form reads back what it wrote.
    block.GetContact(1)->SetItemKind(AdditionFixedText);
    block.GetContact(1)->SetText(QStringLiteral("携帯"));
    block.SetUpsideDown(true);
    QByteArray saved;
    TFrameWriter writer(saved);
    block.SaveToStream(writer);
    TSenderRect back;
    TFrameReader reader(saved);
    back.LoadFromStream(reader);
    EXPECT_EQ(reader.Remaining(), 0);
    QByteArray again;
    TFrameWriter rewriter(again);
    back.SaveToStream(rewriter);
    // Comparing the bytes of a second save catches any field lost or altered in loading, including
    // those with no check of their own.
    EXPECT_EQ(again, saved);
    EXPECT_EQ(back.GetContact(1)->Text(), QStringLiteral("携帯"));
    EXPECT_TRUE(back.GetName(false)->UpsideDown());
    EXPECT_EQ(back.ItemRect(SimplePostal), block.ItemRect(SimplePostal));

    // A short record is refused and changes nothing.
    TFrameReader shortReader(saved.left(saved.size() - 5));
    // Cutting the last five bytes lets most of the record read well before it fails, so a loader
    // that stored values as it went would leave the block half changed.
    EXPECT_THROW(back.LoadFromStream(shortReader), EFrameStreamError);
    EXPECT_EQ(back.GetContact(1)->Text(), QStringLiteral("携帯"));
}

} // namespace
