// The mark export window.
#include "dataexchange/MarkExport.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListGlue.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "core/WindowPlace.h"
#include "dataexchange/TargetChoice.h"
#include "links/AtlasMateView.h"
#include "platform/DiskSpace.h"
#include "platform/FileSync.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cerrno>

// Closing the window deletes it, and the QPointer then turns null by itself, so a later
// ShowMarkExport does not meet a dead pointer.
QPointer<TMarkExport> MarkExport;

namespace {

const QStringList MarkFilters = {QStringLiteral("マークファイル (*.mri)"),
                                 QStringLiteral("すべてのファイル (*)")};

} // namespace

std::optional<TMarkEntry> MarkOfRow(const TAdrsRow& row)
{
    TMarkEntry e;
    e.Latitude = row.FieldInt("Latitude");
    e.Longitude = row.FieldInt("Longitude");
    // A row with just one usable coordinate gives no mark either.
    if (e.Latitude <= 0 || e.Longitude <= 0)
        return std::nullopt;
    if (row.FieldBool("PrivCorp")) {
        // A person's name is stored as hexadecimal text of its Unicode form and is turned into
        // CP932 here. If the conversion throws, the stored bytes become the name, so the mark is
        // not lost.
        const AnsiString stored = row.FieldBytes("NameKanji");
        try {
            e.Name = Cp932::fromUnicode(HexTextToWide(stored));
        } catch (const EConvertError&) {
            e.Name = stored; // not in the Unicode form after all
        }
    } else {
        e.Name = row.FieldBytes("CorpKanji");
    }
    return e;
}

// ---- creation ----

TMarkExport::TMarkExport(QWidget* owner, TMarkExportSource source)
    : QWidget(owner, OwnedWindowFlags), m_source(std::move(source))
{
    setObjectName(QStringLiteral("MarkExport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("マークファイルの出力"));

    auto* root = new QVBoxLayout(this);
    // The window follows the size its layout asks for and cannot be resized by the user.
    root->setSizeConstraint(QLayout::SetFixedSize);
    m_range =
        new TRecordRangeGroup(this, QStringLiteral("出力データの選択"), QStringLiteral("出力対象件数："));
    root->addWidget(m_range);
    m_pgbarExport = Named<QProgressBar>(this, "pgbarExport");
    m_pgbarExport->setTextVisible(false);
    root->addWidget(m_pgbarExport);
    m_btnExport = MakeButton(this, "btnExport", QStringLiteral("出力"));
    m_btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_btnExport);
    buttonRow->addWidget(m_btnClose);
    root->addLayout(buttonRow);

    // Connected before InitDataRange, whose count arrives through this signal.
    connect(m_range, &TRecordRangeGroup::targetCountChanged, this,
            [this](int count) { m_btnExport->setEnabled(count != 0); });
    connect(m_btnExport, &QPushButton::clicked, this, &TMarkExport::btnExportClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* enter = new TEnterMovesFocus(this);
    // The radio buttons are found by the object names that TRecordRangeGroup gives them. A name
    // changed there would drop the Enter handling here without an error.
    if (auto* rbList = m_range->findChild<QRadioButton*>(QStringLiteral("rbList")))
        enter->addTarget(rbList, m_btnExport);
    for (const char* name : {"rbRange", "rbAll"})
        if (auto* rb = m_range->findChild<QRadioButton*>(QLatin1String(name)))
            enter->addNext(rb);
    m_btnExport->setAutoDefault(false);

    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    TRecordRange stored;
    stored.ReadSettings(ini, MarkExportSection);
    // The path is stored encoded; btnExportClick writes it with EncodeDataPath, the counterpart of
    // this call.
    m_markFile = DecodeDataPath(ini.ReadString(MarkExportSection, QStringLiteral("File"), QString()));
    if (m_source.Rows)
        m_range->InitDataRange(stored, *m_source.Rows);
    // Without rows InitDataRange is not called and no signal comes, so the button's state is set
    // here too.
    m_btnExport->setEnabled(m_range->TargetCount() != 0);

    adjustSize();
    PlaceFromSettings(this, ini, MarkExportSection);
}

TMarkExport::~TMarkExport()
{
    SaveWindowPosition(this, MarkExportSection);
    if (m_source.Detach)
        m_source.Detach(this);
}

// The group counts again and emits targetCountChanged, which in turn enables or disables the
// export button.
void TMarkExport::UpdateDataRange()
{
    m_range->UpdateDataRange();
}

// ---- the run ----

void TMarkExport::CollectMarks()
{
    m_marks.clear();
    // The cursor is asked for at each run, as it is null while no book is open. The list of marks
    // then stays empty, and btnExportClick reports that there is nothing to export.
    TAdrsTableCursor* cursor = m_source.Cursor ? m_source.Cursor() : nullptr;
    if (!cursor || !m_source.Rows)
        return;
    // The walk places the cursor on each record before calling back. A record without coordinates
    // is passed over, and returning true keeps the walk going to its end.
    WalkRecordRange(m_range->Range(), *m_source.Rows, *cursor, [&] {
        if (auto mark = MarkOfRow(*cursor))
            m_marks.append(std::move(*mark));
        return true;
    });
}

bool TMarkExport::ShowSaveDialog(QString& name)
{
    if (!RunTargetSaveDialog(this, MarkFilters, QStringLiteral("Mark01.mri"), name))
        return false;
    // The check covers the file name alone, so a dot in a folder's name does not count: "Mark02"
    // becomes "Mark02.mri", while "Mark02.dat" stays.
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".mri");
    return true;
}

int TMarkExport::ChooseTarget()
{
    return ChooseOutputTarget(this, m_markFile, false, [this](QString& name) { return ShowSaveDialog(name); });
}

namespace {

// Whether the disc of file has room for one more mark record.
bool roomForOneMark(const QString& file)
{
    const DiskSpace::TVolumeSpace space = DiskSpace::Query(QFileInfo(file).absolutePath());
    // A volume that cannot be asked is not taken for a full one.
    return space.clusterSize == 0 || space.freeBytes >= qint64(sizeof(TAtlasMarkRec));
}

} // namespace

// Writes the marks one at a time into file and moves the progress bar on for each, written or not.
// A refused mark is left out and the run goes on: of 3 marks with one refused, the result is 2. A
// negative result is an error number with its sign turned, which WriteTarget turns into a text.
int TMarkExport::WriteMarks(TAtlasMateView& view, const QString& file)
{
    int written = 0;
    for (const TMarkEntry& mark : std::as_const(m_marks)) {
        // The size before the mark is the point to cut back to, so that a partly written record
        // does not stand in front of the next one.
        const qint64 before = QFileInfo(file).size();
        if (view.SaveMark(file, quint32(mark.Latitude), quint32(mark.Longitude), mark.Name)) {
            ++written;
        } else {
            // The library tells no cause: a part record it may have left goes, and a failure on a disc
            // without room for one more record ends the run as a full disc.
            if (QFileInfo(file).size() != before && !QFile::resize(file, before))
                return -ENOSPC;
            if (!roomForOneMark(file))
                return -ENOSPC;
        }
        m_pgbarExport->setValue(m_pgbarExport->value() + 1);
    }
    return written;
}

int TMarkExport::WriteTarget(int choice)
{
    // The wait cursor of btnExportClick is lifted while the message is open and set again
    // afterwards. The result of -1 lets a caller report and return in one statement.
    const auto fail = [this](const QString& text) {
        QApplication::restoreOverrideCursor();
        MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconStop);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return -1;
    };
    TAtlasMateView view(this);
    view.SetProgramFolder(ProgramFolder);
    // The libraries come first, so a missing one leaves the old file as it was. A library that is there but
    // does not load has said so itself.
    if (const int rc = view.LoadMarkLibraries(); rc != mlOk)
        return rc == mlMissing ? fail(QStringLiteral("地図ソフトのライブラリが見つかりません  \r\n"
                                                      "マークファイルは出力されませんでした  "))
                               : -1;

    const QString target = m_markFile;
    const QString shown = QDir::toNativeSeparators(target) + QStringLiteral("  ");
    const QString cannotWrite = QStringLiteral("ファイルに書き込めませんでした  \r\n") + shown;
    const auto failWith = [&](const QString& cause) {
        return fail(cannotWrite + QStringLiteral("\r\n") + cause + QStringLiteral("  "));
    };
    // The library writes the marks by name into a scratch file beside the target; the target then takes
    // them whole (after its old bytes when appending) or keeps what it held.
    QTemporaryFile scratch(target + QStringLiteral(".XXXXXX"));
    if (!scratch.open())
        return failWith(FileSync::CauseText(scratch));
    // Closing keeps the file on disk, so the library can open it by name. It is removed when
    // scratch is destroyed, on whichever path the method returns.
    scratch.close();

    // The range is not empty, since btnExportClick returns earlier when there are no marks. The
    // bar is repainted directly because the loop that follows does not go back to the event loop.
    m_pgbarExport->setRange(0, int(m_marks.size()));
    m_pgbarExport->setValue(0);
    m_pgbarExport->repaint();
    const int written = WriteMarks(view, scratch.fileName());
    if (written < 0)
        return failWith(FileSync::CauseText(-written));
    // An append of no mark changes nothing; an overwrite leaves exactly this run's marks, none included.
    if (choice == tcAppend && written == 0)
        return 0;
    FileSync::WholeFile file(target);
    if (!file.Open(choice == tcAppend))
        return failWith(file.ErrorString());
    QFile marks(scratch.fileName());
    if (!marks.open(QIODevice::ReadOnly))
        return failWith(FileSync::CauseText(marks));
    // Copies in blocks of 64 KB: 150000 bytes go over as 65536, 65536 and 18928. An empty block
    // before the end means a failed read; without that check the loop would not end.
    while (!marks.atEnd()) {
        const QByteArray block = marks.read(64 * 1024);
        if (block.isEmpty())
            return failWith(FileSync::CauseText(marks));
        if (!file.Write(block))
            return failWith(file.ErrorString());
    }
    // The last step, reached after all blocks were written; an earlier return leaves the target
    // uncommitted.
    if (!file.Commit())
        return failWith(file.ErrorString());
    return written;
}

void TMarkExport::btnExportClick()
{
    TBusyCursor busy;
    // Empties the marks on each way out, including an answer of no and a failed write.
    const auto done = qScopeGuard([this] { m_marks.clear(); });
    // Collected before the question, because the question names the number of marks.
    CollectMarks();
    const auto show = [this](const QString& text, unsigned flags) {
        QApplication::restoreOverrideCursor();
        const int answer = MessageBoxPos(this, text, ProductTitle, flags);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    };
    const TRecordRange& range = m_range->Range();
    if (m_marks.isEmpty()) {
        // Ordered as list, range, all, to match DataSelect. The bound keeps a value such as -1,
        // which stands for no choice yet, inside the array.
        static const char16_t* const which[] = {u"一覧で選択した", u"指定した範囲の", u"一覧に表示されている"};
        show(QString::fromUtf16(which[qBound(0, range.DataSelect, 2)]) +
                 QStringLiteral("データの中には  \r\n地図情報を持つデータがありませんでした  "),
             MsgSeam::MbIconInformation);
        return;
    }
    if (show(QStringLiteral("地図情報を持つ ") + QString::number(m_marks.size()) +
                 QStringLiteral(" 件のデータを  \r\nマークファイルとして出力します  \r\nよろしいですか？  "),
             MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // The dialogs of ChooseTarget need the normal cursor.
    QApplication::restoreOverrideCursor();
    const int choice = ChooseTarget();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (choice == tcAbandon)
        return;
    const int written = WriteTarget(choice);
    // WriteTarget has already dealt with the message. The window stays open and the settings are
    // not stored, so the user can try again.
    if (written < 0)
        return;

    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    range.WriteSettings(ini, MarkExportSection);
    ini.WriteString(MarkExportSection, QStringLiteral("File"), EncodeDataPath(m_markFile));
    ini.UpdateFile();
    // The two numbers can differ: with 10 records in the range, 7 of them with coordinates and all
    // 7 written, it shows 10 and 7.
    show(QStringLiteral("マークファイルの出力が完了しました  \r\n\r\n対象件数 : ") +
             QString::number(range.TargetCount) + QStringLiteral(" 件  \r\n出力件数 : ") +
             QString::number(written) + QStringLiteral(" 件  "),
         MsgSeam::MbIconInformation);
    // Deleting on close is deferred to the event loop, so the scope guard above still finds the
    // window alive.
    close();
}

// ---- the address list's road to the window ----

TMarkExport* ShowMarkExport(TAddressList& list)
{
    return ShowListFollower(MarkExport, list, [&list] {
        TMarkExportSource source;
        // The list is both the source of the rows and the window's parent.
        source.Rows = &list;
        source.Cursor = ListCursor(list);
        source.Detach = ListDetach(list);
        return new TMarkExport(&list, std::move(source));
    });
}

void RegisterMarkExport()
{
    RegisterListFollower(TListCommand::MarkExport, TListChild::MarkExport, MarkExport, &ShowMarkExport);
}
