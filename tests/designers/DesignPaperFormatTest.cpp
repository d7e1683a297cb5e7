// The design papers: the shipped "Dsn.fmt", damaged tables, the lookup by record number and the paper
// dialog's list, direction, preselection, size text and preview.
#include "core/MainSettings.h"
#include "designers/NewDesignDialog.h"
#include "designers/PrintDataFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Records built here are encoded into a table, read back whole or damaged, looked up by number and
// finally offered by the paper dialog. Sizes are in tenths of a millimetre, and direction 0 is
// upright, 1 lying. The sample table is shared by the decoding and dialog tests, which rely on its
// record order. The dialog fixture writes it to a temporary file first, because the dialog is
// given a path and not records.
TDesignPaperFormat Paper(quint8 kind, const QString& name, qint32 direction, qint32 width, qint32 height)
{
    TDesignPaperFormat f;
    f.SetKind(kind);
    f.SetName(ToAnsi(name));
    f.SetDirection(direction);
    f.SetWidth(width);
    f.SetHeight(height);
    return f;
}

// Two postcard runs and one plain-paper run, each upright and lying.
std::vector<TDesignPaperFormat> SampleFormats()
{
    // The positions matter: the tests expect record 2 to be the upright 往復, 3 the lying one and 5
    // the lying A4. The seventh record has no name, so it counts in the table but must stay out of
    // the dialog's list.
    return {Paper(0, QStringLiteral("はがき"), 0, 1000, 1480), Paper(0, QStringLiteral("はがき"), 1, 1480, 1000),
            Paper(0, QStringLiteral("往復"), 0, 2000, 1480),   Paper(0, QStringLiteral("往復"), 1, 1480, 2000),
            Paper(1, QStringLiteral("A4"), 0, 2100, 2970),     Paper(1, QStringLiteral("A4"), 1, 2970, 2100),
            Paper(1, QString(), 0, 100, 100)};
}

TEST(DesignPaperFormat, ShippedTableHoldsEachPaperUprightThenLying)
{
    const std::vector<TDesignPaperFormat> formats =
        LoadDesignFormats(QStringLiteral(TOVAREL_PROGRAM_DIR "Common/Dsn.fmt"));
    // Fatal on purpose: the loop below reads records i and i + 1, which needs an even count.
    ASSERT_EQ(formats.size(), 10u);
    EXPECT_EQ(formats[0], Paper(0, QStringLiteral("はがき"), 0, 1000, 1480));
    for (size_t i = 0; i < formats.size(); i += 2) {
        EXPECT_EQ(formats[i].Name(), formats[i + 1].Name());
        EXPECT_EQ(formats[i].Kind(), formats[i + 1].Kind());
        EXPECT_EQ(std::tuple(formats[i].Direction(), formats[i + 1].Direction()), std::tuple(0, 1));
        // Lying is the same sheet turned, so width and height change places: 1000 x 1480 becomes
        // 1480 x 1000.
        EXPECT_EQ(formats[i].Width(), formats[i + 1].Height());
        EXPECT_EQ(formats[i].Height(), formats[i + 1].Width());
    }
    EXPECT_EQ(DesignFormatList(formats, DesignPlainPaper).size(), 4u);
}

TEST(DesignPaperFormat, DamagedTablesAndLookups)
{
    QTemporaryDir dir;
    const QByteArray good = EncodeDesignFormats(SampleFormats());
    // A 36-byte header and 92 bytes for each of the 7 records, 680 bytes in all.
    EXPECT_EQ(good.size(), 36 + 7 * 92);
    std::vector<TDesignPaperFormat> formats;
    EXPECT_TRUE(DecodeDesignFormats(good, formats));
    EXPECT_EQ(formats, SampleFormats());

    QByteArray countPastTheEnd = good;
    // The record count is a little-endian 32-bit number at byte 24 of the header.
    qToLittleEndian<qint32>(1000, countPastTheEnd.data() + 24);
    QByteArray negative = good;
    qToLittleEndian<qint32>(-5, negative.data() + 24);
    // The last column tells whether the bytes count as a table at all, not whether they are whole.
    // The short record leaves 36 + 184 + 40 bytes, so two records are read and the 40 bytes of the
    // third are dropped. A count of 1000 gives just the 7 records present, and a negative count
    // gives none.
    const std::tuple<const char*, QByteArray, size_t, bool> cases[] = {
        {"empty", QByteArray(), 0, false},
        {"other signature", ComplementBytes("Pomrek Layout FormatFil") + good.mid(23), 0, false},
        {"header only", good.left(36), 0, true},
        {"short record", good.left(36 + 2 * 92 + 40), 2, true},
        {"count past the end", countPastTheEnd, 7, true},
        {"negative count", negative, 0, true},
    };
    for (const auto& [what, bytes, count, table] : cases) {
        EXPECT_EQ(DecodeDesignFormats(bytes, formats), table) << what;
        // The vector still holds the records of the decoding before, so a size of 0 also shows
        // that a refused table empties it.
        EXPECT_EQ(formats.size(), count) << what;
    }

    const QString path = dir.filePath("Dsn.fmt");
    WriteFileBytes(path, good);
    TDesignPaperFormat found;
    EXPECT_EQ(LookupDesignFormat(path, 3, found), DesignFormatLookup::Found);
    EXPECT_EQ(found, SampleFormats()[3]);
    // Record numbers start at 0, so 7 is the first one past the end.
    EXPECT_EQ(LookupDesignFormat(path, 7, found), DesignFormatLookup::NoRecord);
    EXPECT_EQ(LookupDesignFormat(path, -1, found), DesignFormatLookup::NoRecord);
    EXPECT_EQ(LookupDesignFormat(dir.filePath("none"), 0, found), DesignFormatLookup::NotATable);
    // The three failed lookups must leave the caller's record as it was.
    EXPECT_EQ(found, SampleFormats()[3]);
}

class NewDesignDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("Dsn.fmt");
        WriteFileBytes(m_path, EncodeDesignFormats(SampleFormats()));
    }
    template <class T> T* Child(QWidget& dialog, const char* name)
    {
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        // A function that returns a value cannot use ASSERT_NE. A missing child is recorded with
        // its name and null is returned.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(NewDesignDialogTest, KindNameAndDirectionChooseTheRecord)
{
    TNewDesignDialog dialog(nullptr, m_path);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用紙の設定"));
    dialog.SetFormat(0);
    auto* list = Child<QListWidget>(dialog, "lbFormat");
    auto* horz = Child<QRadioButton>(dialog, "rbHorz");
    auto* kind = Child<QComboBox>(dialog, "cbxKind");
    // Four named records of this kind give two rows, as the upright and lying records of a paper
    // share one name.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("往復"));
    list->setCurrentRow(1);
    // Row 1 while upright is record 2; the lying button then moves to its neighbour, record 3.
    EXPECT_EQ(dialog.FormatIndex(), 2);
    horz->setChecked(true);
    EXPECT_EQ(dialog.FormatIndex(), 3);
    TDesignPaperFormat chosen;
    ASSERT_TRUE(dialog.GetFormat(chosen));
    EXPECT_EQ(chosen, SampleFormats()[3]);
    EXPECT_EQ(Child<QLabel>(dialog, "lblSize")->text(), QStringLiteral("148.0 x 200.0 mm"));

    // Another kind: its first paper, the direction kept; the record with an empty name is not listed.
    kind->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, so setting the index in code has to
    // be followed by the signal.
    emit kind->activated(1);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(horz->isChecked());
    // The lying direction carried over picks record 5 and not the upright A4 at 4.
    EXPECT_EQ(dialog.FormatIndex(), 5);
    EXPECT_TRUE(Child<QPushButton>(dialog, "btnOK")->isEnabled());
}

TEST_F(NewDesignDialogTest, PreselectionAndPreview)
{
    TNewDesignDialog dialog(nullptr, m_path);
    dialog.SetChangeMode(true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用紙の変更"));
    // Preselecting by record number has to set both the list row and the direction button.
    dialog.SetFormat(1);
    EXPECT_EQ(dialog.FormatIndex(), 1);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbHorz")->isChecked());
    EXPECT_EQ(Child<QListWidget>(dialog, "lbFormat")->currentItem()->text(), QStringLiteral("はがき"));

    dialog.SetFormat(0);
    EXPECT_EQ(Child<QLabel>(dialog, "lblSize")->text(), QStringLiteral("100.0 x 148.0 mm"));
    // 378 x 559 pixels in a 197 x 243 area: as tall as 80 % allows (194 / 559), centred.
    const QRect card = Child<QFrame>(dialog, "pnlCard")->geometry();
    // 80 % of 243 is 194 and 378 * 194 / 559 is 131, so the card keeps the proportions of the
    // paper.
    EXPECT_EQ(card.size(), QSize(131, 194));
    // The left edge is (197 - 131) / 2 = 33; the top, (243 - 194) / 2 = 24.5, is cut to 24.
    EXPECT_EQ(card.topLeft(), QPoint(33, 24));
}

TEST_F(NewDesignDialogTest, EmptyOrForeignTableDisablesOk)
{
    // 24 bytes of text and 12 zero bytes make up the header's 36 bytes, with no record behind
    // them.
    WriteFileBytes(m_path, ComplementBytes("Pomrek Layout FormatFile") + QByteArray(12, '\0'));
    for (const QString& path : {m_path, m_dir.filePath("missing.fmt")}) {
        TNewDesignDialog dialog(nullptr, path);
        dialog.SetFormat(0);
        EXPECT_EQ(Child<QListWidget>(dialog, "lbFormat")->count(), 0);
        EXPECT_FALSE(Child<QPushButton>(dialog, "btnOK")->isEnabled());
        TDesignPaperFormat f;
        // Without a record to choose, GetFormat reports false, so callers have to look at its
        // result.
        EXPECT_FALSE(dialog.GetFormat(f));
    }
}

} // namespace
