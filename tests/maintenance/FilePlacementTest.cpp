// Group journals: what the recovery makes of each state a crash can leave, the sweep of left-over copies, and
// the table that is never made empty beside its copies.
#include "maintenance/FilePlacement.h"

#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "maintenance/DataFolderFixture.h"

#include <QDir>

namespace {

using namespace FilePlacement;

// Lays out by hand the copies and journals that an interrupted file replacement leaves, runs the
// recovery over them and compares the folder's full listing and bytes with what must remain. A
// copy's name tells its target, and the journal adds the state of the whole group. RecoverAll goes
// first and reports what a living group still holds; SweepFolder takes that set and clears the
// other copies. The last test goes through TDMQuenrid215, which must recover a book before it
// makes a table.
class FilePlacementTest : public DataFolderFixture
{
protected:
    QString folder() const { return m_root + QStringLiteral("place/"); }
    QString file(const char* name) const { return folder() + QString::fromUtf8(name); }
    QStringList names() const
    {
        // Copies start with a dot, so without the Hidden filter the listings would miss exactly
        // the files these tests are about.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QStringList journals() const { return QDir(JournalFolder()).entryList(QDir::Files | QDir::Hidden); }
    // A journal of a group that died: written, and its lock let go.
    void leaveJournal(const TJournalData& data)
    {
        // The bytes are written directly because a TJournal would hold the lock and remove its
        // journal when it goes out of scope.
        QDir().mkpath(JournalFolder());
        WriteFileBytes(JournalFolder() + QStringLiteral("1-dead.plc"), EncodeJournal(data));
    }
};

TEST(FilePlacementNames, CopiesAreKnownByTheirShape)
{
    struct NameCase
    {
        const char* name;
        TCopyKind kind;
        const char* target;
    };
    // A copy is a dot, the target's name, ".stage-" or ".aside-" and six letters or digits, with
    // "-journal" allowed after them. Five characters, a further suffix, a missing dot or an empty
    // target make it an ordinary file that must not be touched.
    const NameCase cases[] = {
        {".Adrs.DB.stage-Ab12Cd", TCopyKind::Stage, "Adrs.DB"},
        {".Adrs.DB.stage-Ab12Cd-journal", TCopyKind::Stage, "Adrs.DB"},
        {".Adrs.DB-journal.aside-000000", TCopyKind::Aside, "Adrs.DB-journal"},
        {".宛名.gpl.aside-zzzzzz", TCopyKind::Aside, "宛名.gpl"},
        {"Adrs.DB.stage-Ab12Cd", TCopyKind::None, ""},
        {".Adrs.DB.stage-Ab12C", TCopyKind::None, ""},
        {".Adrs.DB.stage-Ab12Cd.x", TCopyKind::None, ""},
        {"..stage-Ab12Cd", TCopyKind::None, ""},
    };
    for (const NameCase& c : cases) {
        const TCopyName parsed = ParseCopyName(QString::fromUtf8(c.name));
        EXPECT_EQ(parsed.kind, c.kind) << c.name;
        EXPECT_EQ(parsed.targetName, QString::fromUtf8(c.target)) << c.name;
    }
}

TEST(FilePlacementJournal, RoundTripsAndRefusesCopiesAwayFromTheirTarget)
{
    // The fields are target, staged copy, old file set aside, the target's journal, that journal's
    // aside, and whether the target existed before.
    const TItem item{"/d/Adrs.DB",         "/d/.Adrs.DB.stage-AAAAAA",         "/d/.Adrs.DB.aside-BBBBBB",
                     "/d/Adrs.DB-journal", "/d/.Adrs.DB-journal.aside-CCCCCC", true};
    const TJournalData data{TState::Placing, {item}};
    EXPECT_EQ(DecodeJournal(EncodeJournal(data)), data);

    // Changes one field of a valid journal and sends it through both directions, so that field
    // alone can be the reason for a refusal. Recovery renames and deletes the paths it reads,
    // hence each copy must lie beside its target and carry its name.
    const auto with = [&](auto change) {
        TJournalData bad = data;
        change(bad.items[0]);
        return DecodeJournal(EncodeJournal(bad));
    };
    EXPECT_FALSE(with([](TItem& i) { i.staged = "/etc/.Adrs.DB.stage-AAAAAA"; }));
    EXPECT_FALSE(with([](TItem& i) { i.aside = "/d/passwd"; }));
    EXPECT_FALSE(with([](TItem& i) { i.staged = "/d/.Sender.DB.stage-AAAAAA"; }));
    EXPECT_FALSE(with([](TItem& i) { i.journal = "/d/other-journal"; }));
    EXPECT_FALSE(with([](TItem& i) { i.target = "relative/Adrs.DB"; }));
    // Qt takes resource paths for absolute ones; they name nothing on the disc.
    for (const QString& prefix : {QStringLiteral(":"), QStringLiteral("qrc:")}) {
        // All five paths get the prefix, so they still agree with each other and only the resource
        // form can be refused.
        TJournalData resource = data;
        for (QString* path : {&resource.items[0].target, &resource.items[0].staged, &resource.items[0].aside,
                              &resource.items[0].journal, &resource.items[0].journalAside})
            path->prepend(prefix);
        EXPECT_FALSE(DecodeJournal(EncodeJournal(resource))) << prefix.toStdString();
    }
    EXPECT_FALSE(DecodeJournal("{\"state\":\"placing\"}"));
    EXPECT_FALSE(DecodeJournal("not json"));
}

// Each state a crash can leave a two-file group in, and what the next start makes of it.
TEST_F(FilePlacementTest, EachInterruptedStateEndsWhollyOldOrWhollyNew)
{
    struct StateCase
    {
        const char* what;
        TState state;
        // Files present before recovery: a = target a, b = target b; ".a.stage"... copies by role.
        QList<std::pair<const char*, const char*>> files; // name -> bytes
        const char* a;                                    // a's bytes after, "" = missing
        const char* b;
    };
    const char* sa = ".a.stage-AAAAAA";
    const char* sb = ".b.stage-BBBBBB";
    const char* xa = ".a.aside-CCCCCC";
    const char* xb = ".b.aside-DDDDDD";
    // The state decides the direction. Staging ends with the old files, since a staged copy may be
    // cut short like "ne". Placing is finished forwards, as all staged copies are complete by
    // then. RollingBack ends with the old files even where a new one is already in place.
    const QList<StateCase> cases = {
        {"killed while staging",
         TState::Staging,
         {{"a", "old a"}, {"b", "old b"}, {sa, "new a"}, {sb, "ne"}},
         "old a",
         "old b"},
        {"killed between the renames of a",
         TState::Placing,
         {{xa, "old a"}, {"b", "old b"}, {sa, "new a"}, {sb, "new b"}},
         "new a",
         "new b"},
        {"killed with a placed",
         TState::Placing,
         {{xa, "old a"}, {"a", "new a"}, {"b", "old b"}, {sb, "new b"}},
         "new a",
         "new b"},
        {"killed before the asides went",
         TState::Placing,
         {{xa, "old a"}, {xb, "old b"}, {"a", "new a"}, {"b", "new b"}},
         "new a",
         "new b"},
        {"killed while putting back",
         TState::RollingBack,
         {{xa, "old a"}, {"a", "new a"}, {"b", "old b"}, {sb, "new b"}},
         "old a",
         "old b"},
        {"killed after b (new) was put back",
         TState::RollingBack,
         {{xa, "old a"}, {"a", "new a"}},
         "old a",
         ""},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        for (const auto& [name, bytes] : c.files)
            WriteFileBytes(file(name), bytes);
        // An empty and a null QString compare equal, so "" in the table means that b must be
        // missing at the end.
        const bool bExisted = QString::fromUtf8(c.b) != QString();
        // The last field tells recovery that b had no old version. In the final case it must
        // therefore accept a missing b instead of looking for something to put back.
        leaveJournal({c.state,
                      {{file("a"), file(sa), file(xa), {}, {}, true},
                       {file("b"), file(sb), file(xb), {}, {}, bExisted}}});
        EXPECT_EQ(RecoverAll(), 1);
        EXPECT_EQ(ReadFileBytes(file("a")), QByteArray(c.a));
        EXPECT_EQ(QFileInfo::exists(file("b")), bExisted);
        if (bExisted)
            EXPECT_EQ(ReadFileBytes(file("b")), QByteArray(c.b));
        QStringList expected = {QStringLiteral("a")};
        if (bExisted)
            expected.append(QStringLiteral("b"));
        // The full listing also proves that no staged or set-aside copy is left behind.
        EXPECT_EQ(names(), expected);
        EXPECT_TRUE(journals().isEmpty());
    }
}

TEST_F(FilePlacementTest, ALivingGroupIsLeftAloneAndItsCopiesAreNotSwept)
{
    QDir().mkpath(folder());
    WriteFileBytes(file("a"), "old a");
    WriteFileBytes(file(".a.stage-AAAAAA"), "new a");
    {
        // The journal stays locked while this object lives, so recovery must treat the group as
        // running.
        TJournal living;
        ASSERT_TRUE(
            living.Write({TState::Placing, {{file("a"), file(".a.stage-AAAAAA"), {}, {}, {}, true}}}));
        QSet<QString> held;
        EXPECT_EQ(RecoverAll(&held), 0);
        // The held set is what protects the staged copy here; the sweep test below shows one
        // beside an existing target being removed.
        EXPECT_EQ(SweepFolder(folder(), held), 0);
        EXPECT_EQ(names(), QStringList({QStringLiteral(".a.stage-AAAAAA"), QStringLiteral("a")}));
        EXPECT_EQ(ReadFileBytes(file("a")), "old a");
    }
    EXPECT_TRUE(journals().isEmpty()) << "a group's journal goes with it";
}

TEST_F(FilePlacementTest, TheSweepRemovesLeftoversAndPutsBackAMissingFile)
{
    QDir().mkpath(folder());
    WriteFileBytes(file("a"), "a");
    WriteFileBytes(file(".a.stage-AAAAAA"), "partial");
    WriteFileBytes(file(".a.stage-AAAAAA-journal"), "j");
    WriteFileBytes(file(".a.aside-BBBBBB"), "older a");
    WriteFileBytes(file(".b.aside-CCCCCC"), "only b");
    WriteFileBytes(file(".b-journal.aside-DDDDDD"), "b journal");
    WriteFileBytes(file(".c.stage-EEEEEE"), "all that is left of c");
    WriteFileBytes(file(".plain"), "not ours");
    // Five files are dealt with: the two staged ones and the older aside of a are removed, while b
    // and b-journal are renamed back because their targets are missing. The staged copy of c
    // stays, since nothing else of c exists, and ".plain" does not have the shape of a copy.
    EXPECT_EQ(SweepFolder(folder(), {}), 5);
    EXPECT_EQ(names(), QStringList({QStringLiteral(".c.stage-EEEEEE"), QStringLiteral(".plain"),
                                    QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b-journal")}));
    EXPECT_EQ(ReadFileBytes(file("a")), "a");
    EXPECT_EQ(ReadFileBytes(file("b")), "only b");
}

// The start: a book left only as its copies gets its table back, never an empty one.
TEST_F(FilePlacementTest, TheStartPutsABookBackBeforeAnyTableIsMade)
{
    const QString book = AdrsFolder + QStringLiteral("アドレス/");
    ASSERT_EQ(bookNames(book + QStringLiteral("Adrs.DB")).size(), 2);
    // The table is moved aside and then copied as the staged file, so the book's folder has both
    // copies but no Adrs.DB, as between two renames.
    ASSERT_TRUE(
        QFile::rename(book + QStringLiteral("Adrs.DB"), book + QStringLiteral(".Adrs.DB.aside-Ab12Cd")));
    ASSERT_TRUE(QFile::copy(book + QStringLiteral(".Adrs.DB.aside-Ab12Cd"),
                            book + QStringLiteral(".Adrs.DB.stage-Xy34Zw")));
    leaveJournal({TState::Staging,
                  {{book + QStringLiteral("Adrs.DB"),
                    book + QStringLiteral(".Adrs.DB.stage-Xy34Zw"),
                    book + QStringLiteral(".Adrs.DB.aside-Ab12Cd"),
                    {},
                    {},
                    true}}});
    // Without the start's recovery, opening the book finds the copies and puts the old table back.
    {
        // The block closes the table before the file is renamed again below. Two rows prove that
        // the old table came back and was not replaced by a new, empty one.
        TDMQuenrid215 dm;
        dm.CreateAdrsTable(QStringLiteral("アドレス"));
        ASSERT_TRUE(dm.OpenAdrs());
        EXPECT_EQ(dm.AdrsTable()->recordCount(), 2);
    }
    EXPECT_FALSE(HasCopiesBeside(book + QStringLiteral("Adrs.DB")));
    EXPECT_TRUE(journals().isEmpty());

    // Copies nobody can vouch for: no table is made where they lie.
    ASSERT_TRUE(
        QFile::rename(book + QStringLiteral("Adrs.DB"), book + QStringLiteral(".Adrs.DB.stage-Qq12Qq")));
    {
        TDMQuenrid215 dm;
        dm.CreateAdrsTable(QStringLiteral("アドレス"));
        // Creation has to fail while a staged copy lies there without a journal: an empty table
        // would hide what may be the only data left.
        EXPECT_FALSE(dm.CreateAdrsFile());
        EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral("Adrs.DB")));
    }
    RecoverAtStart();
    // The start's recovery keeps the copy as well, by the same rule that spares the staged copy of
    // c in the sweep.
    EXPECT_TRUE(QFileInfo::exists(book + QStringLiteral(".Adrs.DB.stage-Qq12Qq")));
}

} // namespace
