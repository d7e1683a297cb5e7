// The text export window.
#include "dataexchange/FExport.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListGlue.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/PrtctMemoEdt.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "core/WindowPlace.h"
#include "dataexchange/CryptSfx.h"
#include "dataexchange/FExportPwd.h"
#include "dataexchange/ImportRun.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Lets the user lay out columns, pick a range and options, and write the records to a plain text
// file or a self-restoring executable. The column buttons, keys and drags change m_layout first,
// and the grids are then redrawn from it, so the layout is the one source for what is exported.
// btnExportClick runs the checks, asks for the target and calls RunPlain or RunEncrypted, which
// both pass an open file to WriteTo. The run leaves its outcome in m_written, m_replaced,
// m_noteCut and m_noteKept, which Report reads afterwards. Controls and connections must exist
// before LoadSettings, because setting the controls drives the handlers.
QPointer<TFileExport> FileExport;

namespace {

const QString EncryptFilter = QStringLiteral("AES自己復元ファイル (*.exe)");
// The order matters: ApplyTargetExtension takes index 1 for the CSV filter and gives every other
// index ".txt".
const QStringList NormalFilters = {QStringLiteral("テキストファイル (*.txt)"),
                                   QStringLiteral("ＣＳＶファイル (*.csv)"),
                                   QStringLiteral("すべてのファイル (*)")};

// Both lists share this read-only, one-row-at-a-time grid. The row height follows the font, and
// since the horizontal scroll bar is off, the caller must fix a width that holds its columns.
QTableWidget* Grid(QWidget* parent, const char* name, int columns)
{
    auto* grid = Named<QTableWidget>(parent, name);
    grid->setColumnCount(columns);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFixedHeight(ScaleByDpi(300, 1));
    SetImeMode(grid, imClose);
    return grid;
}

QToolButton* GridButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(ScaleByDpi(72, 1));
    button->setAutoRaise(false);
    return button;
}

// The counterpart of the EncodeDataPath calls in SaveSettings: the two must stay a pair, or
// remembered paths no longer read back.
QString StoredPath(const TMemIniFile& ini, const QString& key)
{
    return DecodeDataPath(ini.ReadString(FileExportSection, key, QString()));
}

} // namespace

// An encrypted target ends in ".exe" whatever was typed: "list.txt" loses its last 3 + 1
// characters and becomes "list.exe", "list" simply gains the ending. A plain target keeps any
// extension it has; only a name without one gets ".csv" or ".txt" by the chosen filter.
QString ApplyTargetExtension(const QString& name, int type, int filterIndex)
{
    const QFileInfo info(name);
    // Only the file name is searched, so a dot in a folder name does not count as an extension.
    const bool hasExtension = info.fileName().contains(QLatin1Char('.'));
    if (type == etEncrypt) {
        // suffix() is the part after the last dot, so "a.tar.gz" becomes "a.tar.exe". A name
        // ending in a dot has an empty suffix and loses just the dot.
        const QString base = hasExtension ? name.left(name.size() - info.suffix().size() - 1) : name;
        return base + QStringLiteral(".exe");
    }
    if (hasExtension)
        return name;
    return name + (filterIndex == 1 ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

// ---- creation ----

TFileExport::TFileExport(QWidget* owner, TFileExportSource source)
    : QWidget(owner, OwnedWindowFlags), m_source(std::move(source))
{
    setObjectName(QStringLiteral("FileExport"));
    // Closing the window destroys it, which is why the destructor does the last work; the QPointer
    // FileExport then becomes null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("テキストファイルの出力"));
    setProperty("helpTopic", HelpTopic);
    // Must come before LoadSettings, which fills the controls and relies on their connections.
    BuildWindow();

    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    LoadSettings(ini);

    // The size is settled from the filled controls first, so the window is placed with its final
    // size.
    adjustSize();
    PlaceFromSettings(this, ini, FileExportSection);
}

TFileExport::~TFileExport()
{
    // The position is saved at every end of the window; the other settings are written only by the
    // save button or after a finished export.
    SaveWindowPosition(this, FileExportSection);
    if (m_source.Detach)
        m_source.Detach(this);
}

void TFileExport::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    // Ties the window to the size its layout asks for, so the user cannot resize it and the fixed
    // grid sizes below hold.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    // The column layout: chosen columns on the left, the book's items on the right.
    auto* grpItems = Named<QGroupBox>(this, "grpItems", QStringLiteral("出力項目の設定"));
    {
        auto* box = new QHBoxLayout(grpItems);
        m_sgDest = Grid(grpItems, "sgDest", 2);
        m_sgDest->setColumnWidth(0, ScaleByDpi(22, 1));
        m_sgDest->setColumnWidth(1, ScaleByDpi(121, 1));
        // 22 and 121 are the two columns; the second 22 leaves room beside them for the vertical
        // scroll bar.
        m_sgDest->setFixedWidth(ScaleByDpi(22 + 121 + 22, 1));
        m_sgDest->setAcceptDrops(true);
        m_sgDest->viewport()->setAcceptDrops(true);
        m_sgDest->setDragDropMode(QAbstractItemView::DropOnly);
        m_sgSrc = Grid(grpItems, "sgSrc", 1);
        m_sgSrc->setColumnWidth(0, ScaleByDpi(121, 1));
        m_sgSrc->setFixedWidth(ScaleByDpi(121 + 22, 1));
        m_sgSrc->setDragEnabled(true);
        m_sgSrc->setDragDropMode(QAbstractItemView::DragOnly);

        auto* buttons = new QVBoxLayout;
        m_bbtnSet = GridButton(grpItems, "bbtnSet", QStringLiteral("◀ セット"));
        m_bbtnAdd = GridButton(grpItems, "bbtnAdd", QStringLiteral("◀ 連結"));
        m_bbtnAllSet = GridButton(grpItems, "bbtnAllSet", QStringLiteral("◀◀ 全セット"));
        m_bbtnDelete = GridButton(grpItems, "bbtnDelete", QStringLiteral("削除 ▶"));
        m_bbtnAllDelete = GridButton(grpItems, "bbtnAllDelete", QStringLiteral("全削除 ▶▶"));
        m_bbtnUp = GridButton(grpItems, "bbtnUp", QStringLiteral("▲"));
        m_bbtnDown = GridButton(grpItems, "bbtnDown", QStringLiteral("▼"));
        buttons->addStretch();
        for (QToolButton* b : {m_bbtnSet, m_bbtnAdd, m_bbtnAllSet, m_bbtnDelete, m_bbtnAllDelete})
            buttons->addWidget(b);
        buttons->addSpacing(12);
        buttons->addWidget(m_bbtnUp);
        buttons->addWidget(m_bbtnDown);
        buttons->addStretch();
        box->addWidget(m_sgDest);
        box->addLayout(buttons);
        box->addWidget(m_sgSrc);
    }
    top->addWidget(grpItems);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    m_range =
        new TRecordRangeGroup(this, QStringLiteral("出力データの選択"), QStringLiteral("出力データ件数："));
    right->addWidget(m_range);

    auto* grpType = Named<QGroupBox>(this, "grpType", QStringLiteral("出力タイプ"));
    {
        auto* box = new QHBoxLayout(grpType);
        m_rbEncrypt = Named<QRadioButton>(grpType, "rbEncrypt", QStringLiteral("暗号化出力"));
        m_rbNormal = Named<QRadioButton>(grpType, "rbNormal", QStringLiteral("通常出力"));
        box->addWidget(m_rbEncrypt);
        box->addWidget(m_rbNormal);
        box->addStretch();
    }
    right->addWidget(grpType);

    auto* grpOption = Named<QGroupBox>(this, "grpOption", QStringLiteral("オプション"));
    {
        auto* box = new QVBoxLayout(grpOption);
        m_chkOutHeader =
            Named<QCheckBox>(grpOption, "chkOutHeader", QStringLiteral("１レコード目に項目名を出力する"));
        m_chkBindDblQuote =
            Named<QCheckBox>(grpOption, "chkBindDblQuote", QStringLiteral("項目を 「”」 でくくる"));
        m_chkEditHyphen = Named<QCheckBox>(grpOption, "chkEditHyphen", QStringLiteral("ハイフン編集をする"));
        box->addWidget(m_chkOutHeader);
        box->addWidget(m_chkBindDblQuote);
        box->addWidget(m_chkEditHyphen);
        auto* items = new QGridLayout;
        items->setContentsMargins(20, 0, 0, 0);
        m_chkEditTel = Named<QCheckBox>(grpOption, "chkEditTel", QStringLiteral("電話番号"));
        m_chkEditFax = Named<QCheckBox>(grpOption, "chkEditFax", QStringLiteral("FAX番号"));
        m_chkEditPos = Named<QCheckBox>(grpOption, "chkEditPos", QStringLiteral("郵便番号"));
        m_chkEditPortable1 = Named<QCheckBox>(grpOption, "chkEditPortable1", QStringLiteral("携帯番号１"));
        m_chkEditPortable2 = Named<QCheckBox>(grpOption, "chkEditPortable2", QStringLiteral("携帯番号２"));
        items->addWidget(m_chkEditTel, 0, 0);
        items->addWidget(m_chkEditFax, 0, 1);
        items->addWidget(m_chkEditPos, 0, 2);
        items->addWidget(m_chkEditPortable1, 1, 0);
        items->addWidget(m_chkEditPortable2, 1, 1);
        box->addLayout(items);
    }
    right->addWidget(grpOption);
    right->addStretch();

    m_pgbarExport = Named<QProgressBar>(this, "pgbarExport");
    m_pgbarExport->setTextVisible(false);
    root->addWidget(m_pgbarExport);
    m_btnSave = MakeButton(this, "btnSave", QStringLiteral("設定保存"));
    m_btnExport = MakeButton(this, "btnExport", QStringLiteral("出力"));
    m_btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_btnSave);
    buttonRow->addStretch();
    buttonRow->addWidget(m_btnExport);
    buttonRow->addWidget(m_btnClose);
    root->addLayout(buttonRow);

    // ---- behaviour ----
    for (QCheckBox* box : {m_chkOutHeader, m_chkBindDblQuote, m_chkEditHyphen, m_chkEditTel, m_chkEditFax,
                           m_chkEditPos, m_chkEditPortable1, m_chkEditPortable2})
        PaintCheckedBlue(box);
    // Switching hyphenation off only disables the five boxes below it; their check marks stay and
    // are still saved and passed on by Context.
    connect(m_chkEditHyphen, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* box :
             {m_chkEditTel, m_chkEditFax, m_chkEditPos, m_chkEditPortable1, m_chkEditPortable2})
            box->setEnabled(on);
    });
    PaintCheckedBlue(m_rbEncrypt);
    PaintCheckedBlue(m_rbNormal);
    // toggled also fires for the button that goes off, so only the "on" signal may set the type;
    // otherwise the result would depend on which signal came last.
    connect(m_rbEncrypt, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseType(etEncrypt);
    });
    connect(m_rbNormal, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseType(etNormal);
    });
    // Export is possible only with a target count other than 0, so a change of range has to
    // re-evaluate the buttons.
    connect(m_range, &TRecordRangeGroup::targetCountChanged, this, [this] { UpdateButtons(); });

    // The button moves on to the next item, so repeated clicks set consecutive items. A double
    // click in the item list (below) leaves the source row where it is.
    connect(m_bbtnSet, &QToolButton::clicked, this, [this] { SetItem(DestRow(), true); });
    connect(m_bbtnAdd, &QToolButton::clicked, this, &TFileExport::JoinItem);
    connect(m_bbtnAllSet, &QToolButton::clicked, this, &TFileExport::SetAllItems);
    connect(m_bbtnDelete, &QToolButton::clicked, this, &TFileExport::DeleteItem);
    connect(m_bbtnAllDelete, &QToolButton::clicked, this, &TFileExport::DeleteAllItems);
    connect(m_bbtnUp, &QToolButton::clicked, this, &TFileExport::MoveUp);
    connect(m_bbtnDown, &QToolButton::clicked, this, &TFileExport::MoveDown);
    connect(m_sgSrc, &QTableWidget::cellDoubleClicked, this, [this] { SetItem(DestRow(), false); });
    // The grid shows its blank last row even for an empty layout, so a double click is possible
    // with nothing to delete; the state of the delete button decides.
    connect(m_sgDest, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_bbtnDelete->isEnabled())
            DeleteItem();
    });
    connect(m_sgDest, &QTableWidget::currentCellChanged, this, [this](int row) { UpdateUpDown(row); });
    m_sgSrc->installEventFilter(this);
    m_sgDest->installEventFilter(this);
    // Key presses arrive at the table itself but drag and drop events at its viewport, so
    // eventFilter has to watch both.
    m_sgDest->viewport()->installEventFilter(this);

    connect(m_btnSave, &QPushButton::clicked, this, [this] {
        TBusyCursor busy;
        SaveSettings();
    });
    connect(m_btnExport, &QPushButton::clicked, this, &TFileExport::btnExportClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* enter = new TEnterMovesFocus(this);
    // A disabled button cannot take the focus, so Enter goes to the close button while there is
    // nothing to export. This is decided at each key press, not once here.
    const auto exportOrClose = [this]() -> QWidget* {
        return m_btnExport->isEnabled() ? static_cast<QWidget*>(m_btnExport) : m_btnClose;
    };
    if (auto* rbList = m_range->findChild<QRadioButton*>(QStringLiteral("rbList")))
        enter->addTarget(rbList, m_rbEncrypt);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_rbEncrypt, m_rbNormal, m_chkOutHeader, m_chkBindDblQuote,
                                         m_chkEditTel, m_chkEditFax, m_chkEditPos, m_chkEditPortable1})
        enter->addNext(w);
    // With hyphenation off the five boxes after this one are disabled, so Enter skips them and
    // goes straight to the final buttons.
    enter->addTarget(m_chkEditHyphen, [this, exportOrClose]() -> QWidget* {
        return m_chkEditHyphen->isChecked() ? TEnterMovesFocus::nextInTabOrder(m_chkEditHyphen)
                                            : exportOrClose();
    });
    enter->addTarget(m_chkEditPortable2, exportOrClose);
    m_btnExport->setAutoDefault(false);
}

// ---- settings ----

void TFileExport::LoadSettings(const TMemIniFile& ini)
{
    // The layout comes first because FillDestGrid, UpdateButtons and UpdateUpDown further down all
    // read it.
    m_layout.Load(ini, FileExportSection);
    TRecordRange stored;
    stored.ReadSettings(ini, FileExportSection);
    int type = ini.ReadInteger(FileExportSection, QStringLiteral("Type"), etEncrypt);
    // A stored number that is neither type falls back to encrypted output, the same as a missing
    // one.
    if (type != etEncrypt && type != etNormal)
        type = etEncrypt;
    const auto read = [&](QCheckBox* box, const char* key, bool def) {
        box->setChecked(ini.ReadBool(FileExportSection, QLatin1String(key), def));
    };
    read(m_chkOutHeader, "OutHeader", true);
    read(m_chkBindDblQuote, "BindDblQuote", false);
    read(m_chkEditHyphen, "EditHyphen", true);
    read(m_chkEditTel, "EditTel", true);
    read(m_chkEditFax, "EditFax", true);
    read(m_chkEditPos, "EditPos", true);
    read(m_chkEditPortable1, "EditPortable1", true);
    read(m_chkEditPortable2, "EditPortable2", true);
    // Done by hand because toggled fires only on a change: a new box is unchecked, so a stored
    // "off" for EditHyphen gives no signal and the five boxes would stay enabled.
    for (QCheckBox* box : {m_chkEditTel, m_chkEditFax, m_chkEditPos, m_chkEditPortable1, m_chkEditPortable2})
        box->setEnabled(m_chkEditHyphen->isChecked());
    m_fileEncrypt = StoredPath(ini, QStringLiteral("FileEncrypt"));
    m_fileNormal = StoredPath(ini, QStringLiteral("FileNormal"));

    FillSrcGrid();
    if (m_source.Rows)
        m_range->InitDataRange(stored, *m_source.Rows);
    // No type is chosen until the radio button goes on; its toggled signal then calls ChooseType,
    // which sets the real value. Both buttons start unchecked, so the signal does come.
    m_type = -1;
    (type == etNormal ? m_rbNormal : m_rbEncrypt)->setChecked(true);

    // SelectDestRow clamps by the layout and needs the rows in place, so the grid is filled before
    // a row is selected.
    FillDestGrid();
    SelectDestRow(0);
    UpdateButtons();
    UpdateUpDown(0);
}

// Works on a freshly loaded copy of the settings file, so that the keys of other windows are not
// overwritten with the values from when this window opened. A failure is only reported: the export
// that may have led here still counts as done.
void TFileExport::SaveSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    m_layout.Save(ini, FileExportSection);
    m_range->Range().WriteSettings(ini, FileExportSection);
    // m_type is -1 before a type is chosen; the lower bound keeps that out of the file.
    ini.WriteInteger(FileExportSection, QStringLiteral("Type"), std::max(m_type, 0));
    const auto write = [&](QCheckBox* box, const char* key) {
        ini.WriteBool(FileExportSection, QLatin1String(key), box->isChecked());
    };
    write(m_chkOutHeader, "OutHeader");
    write(m_chkBindDblQuote, "BindDblQuote");
    write(m_chkEditHyphen, "EditHyphen");
    write(m_chkEditTel, "EditTel");
    write(m_chkEditFax, "EditFax");
    write(m_chkEditPos, "EditPos");
    write(m_chkEditPortable1, "EditPortable1");
    write(m_chkEditPortable2, "EditPortable2");
    ini.WriteString(FileExportSection, QStringLiteral("FileEncrypt"), EncodeDataPath(m_fileEncrypt));
    ini.WriteString(FileExportSection, QStringLiteral("FileNormal"), EncodeDataPath(m_fileNormal));
    QString error;
    if (!ini.UpdateFile(&error))
        MessageBoxPos(this, QStringLiteral("設定が保存できませんでした  \r\n") + error, ProductTitle,
                      MsgSeam::MbIconStop);
}

// ---- the address list's calls ----

void TFileExport::UpdateDataRange()
{
    m_range->UpdateDataRange();
}

// The grids hold finished caption texts while the layout holds item numbers, so new names show
// only after both are refilled. The row is read before the refill and selected again after it, so
// the user's place is kept.
void TFileExport::UpdateKeywordNames()
{
    FillSrcGrid();
    const int row = DestRow();
    FillDestGrid();
    SelectDestRow(row);
}

// The same refill serves here, because ExportItemCaption is given the keyword and the protected
// memo names together.
void TFileExport::UpdateProtectMemoNames()
{
    UpdateKeywordNames();
}

int TFileExport::TargetCount() const
{
    return m_range->TargetCount();
}

// ---- the column layout ----

void TFileExport::FillSrcGrid()
{
    // No row is current at the first fill (-1), which becomes the first item. Later fills keep the
    // user's row.
    const int current = std::max(m_sgSrc->currentRow(), 0);
    m_sgSrc->setRowCount(ExportItemCount);
    // The row number is the item number; SrcItem depends on this, so the list must not be sorted
    // or filtered.
    for (int item = 0; item < ExportItemCount; ++item)
        m_sgSrc->setItem(item, 0,
                         new QTableWidgetItem(ExportItemCaption(item, KeywordNames, ProtectMemoNames)));
    m_sgSrc->setCurrentCell(current, 0);
}

// Shows one row more than there are entries: with 3 entries, rows 0 to 2 hold them and row 3 is
// blank, the place to add at the end. An entry whose Column is 0 gets no number, the others their
// number padded to three places.
void TFileExport::FillDestGrid()
{
    const QList<TExportEntry>& entries = m_layout.Entries();
    m_sgDest->setRowCount(int(entries.size()) + 1);
    for (int row = 0; row <= int(entries.size()); ++row) {
        const bool entry = row < int(entries.size());
        const QString number =
            entry && entries[row].Column != 0 ? QString::asprintf("%3d", entries[row].Column) : QString();
        m_sgDest->setItem(row, 0, new QTableWidgetItem(number));
        m_sgDest->setItem(
            row, 1,
            new QTableWidgetItem(entry ? ExportItemCaption(entries[row].Item, KeywordNames, ProtectMemoNames)
                                       : QString()));
    }
    FitNumberColumn(m_sgDest, 0, ScaleByDpi(22, 1), 1, ScaleByDpi(121, 1));
}

// Accepts any row and brings it into 0 to Count, where Count is the blank last row. The arrows are
// updated explicitly because the grid does not signal when the current cell stays the same, even
// though the layout around it may have changed.
void TFileExport::SelectDestRow(int row)
{
    row = std::clamp(row, 0, m_layout.Count());
    m_sgDest->setCurrentCell(row, 1);
    UpdateUpDown(row);
}

// With no current row (-1) this gives 0. The result can equal Count, the blank row, so it is a
// position in the layout and not necessarily an existing entry.
int TFileExport::DestRow() const
{
    return std::clamp(m_sgDest->currentRow(), 0, m_layout.Count());
}

// The source row is the item itself; without a current row the first item is taken.
int TFileExport::SrcItem() const
{
    return std::clamp(m_sgSrc->currentRow(), 0, ExportItemCount - 1);
}

// Has to run after each change that can empty or fill the layout. The set buttons stay enabled; a
// full layout is refused with a message by RefuseWhenFull instead.
void TFileExport::UpdateButtons()
{
    const bool any = !m_layout.IsEmpty();
    m_bbtnAdd->setEnabled(any);
    m_bbtnDelete->setEnabled(any);
    m_bbtnAllDelete->setEnabled(any);
    m_btnExport->setEnabled(any && TargetCount() != 0);
}

void TFileExport::UpdateUpDown(int row)
{
    m_bbtnUp->setEnabled(m_layout.CanUp(row));
    m_bbtnDown->setEnabled(m_layout.CanDown(row));
}

// Tells whether the operation was refused, and has then already shown the message. For setting all
// items the fixed item count is held against the limit, not what the layout contains now.
bool TFileExport::RefuseWhenFull(bool setAll)
{
    const bool full = setAll ? ExportItemCount >= MaxExportEntries : m_layout.IsFull();
    if (!full)
        return false;
    QString text = QStringLiteral("セットできる最大項目数は") + QString::number(MaxExportEntries) +
                   QStringLiteral("項目です  ");
    if (setAll)
        text += QStringLiteral("\r\nお手数ですが、個々にセットしてください  ");
    MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
    return true;
}

// Selects the row after the new entry, so that repeated calls keep the order: setting at blank row
// 3 of a three-entry layout fills row 3 and moves to the new blank row 4. When the layout is full
// nothing changes, the source row included.
void TFileExport::SetItem(int row, bool moveSource)
{
    if (RefuseWhenFull())
        return;
    m_layout.Set(row, SrcItem());
    FillDestGrid();
    SelectDestRow(row + 1);
    UpdateButtons();
    // Stops at the last item instead of wrapping round to the first.
    if (moveSource && m_sgSrc->currentRow() < ExportItemCount - 1)
        m_sgSrc->setCurrentCell(m_sgSrc->currentRow() + 1, 0);
}

// Joining needs an entry to attach to, hence the refusal on an empty layout. A joined item counts
// toward the limit like a set one. Join answers the row to select, and the source row does not
// move on.
void TFileExport::JoinItem()
{
    if (m_layout.IsEmpty() || RefuseWhenFull())
        return;
    const int row = m_layout.Join(DestRow(), SrcItem());
    FillDestGrid();
    SelectDestRow(row);
    UpdateButtons();
}

void TFileExport::SetAllItems()
{
    if (RefuseWhenFull(true))
        return;
    m_layout.SetAll();
    FillDestGrid();
    // Selects the row with the same number as the current source row; SelectDestRow turns a
    // missing one (-1) into 0.
    SelectDestRow(m_sgSrc->currentRow());
    UpdateButtons();
}

void TFileExport::DeleteItem()
{
    // A negative answer means there was nothing to delete, and then grid, selection and buttons
    // are left as they are.
    const int row = m_layout.Delete(DestRow());
    if (row < 0)
        return;
    FillDestGrid();
    SelectDestRow(row);
    UpdateButtons();
}

void TFileExport::DeleteAllItems()
{
    m_layout.Clear();
    FillDestGrid();
    SelectDestRow(0);
    UpdateButtons();
    m_bbtnUp->setEnabled(false);
    m_bbtnDown->setEnabled(false);
}

// Selecting the row that Up answers lets repeated clicks go on from there. UpdateButtons is not
// needed, since moving an entry changes neither whether the layout is empty nor the target count.
void TFileExport::MoveUp()
{
    const int row = m_layout.Up(DestRow());
    FillDestGrid();
    SelectDestRow(row);
}

void TFileExport::MoveDown()
{
    const int row = m_layout.Down(DestRow());
    FillDestGrid();
    SelectDestRow(row);
}

void TFileExport::ChooseType(int type)
{
    m_type = type;
}

// Handles the keys of both grids and the drags over the column list. Returning true ends the event
// here, so the table's own key handling and its own drop code do not run for it; everything else
// goes on to QWidget.
bool TFileExport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sgSrc && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            SetItem(DestRow(), true);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QWidget* next = TEnterMovesFocus::nextInTabOrder(m_sgSrc))
                next->setFocus();
            return true;
        }
    }
    if (watched == m_sgDest && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            DeleteItem();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_sgSrc->setFocus();
            return true;
        }
    }
    // Rows dragged from the item list drop in front of the row under the mouse.
    if (watched == m_sgDest->viewport()) {
        // Accepts only drags that began in the item list; a drag from another program has no
        // source widget and fails the comparison.
        const auto fromSource = [this](QDropEvent* e) { return e->source() == m_sgSrc; };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            // rowAt gives -1 below the last row, where a drop is refused. The blank last row is a
            // valid place and adds at the end.
            const int row = m_sgDest->rowAt(e->position().toPoint().y());
            if (fromSource(e) && row >= 0) {
                // The current row follows the mouse, showing where the item would go.
                m_sgDest->setCurrentCell(row, 1);
                e->acceptProposedAction();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const int row = m_sgDest->rowAt(e->position().toPoint().y());
            if (fromSource(e) && row >= 0) {
                e->acceptProposedAction();
                // The dragged data is not read: SetItem takes the current source row, which is the
                // dragged one as the list allows a single selection. SetItem selects the row after
                // the entry, so SelectDestRow goes back to the one just dropped.
                SetItem(row, false);
                SelectDestRow(row);
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the target file ----

bool TFileExport::ShowSaveDialog(int type, QString& name)
{
    const QStringList filters = type == etEncrypt ? QStringList{EncryptFilter} : NormalFilters;
    int filterIndex = -1;
    if (!RunTargetSaveDialog(this, filters, QStringLiteral("アドレス帳"), name, &filterIndex))
        return false;
    // The index stays -1 when the dialog reports no filter; it then counts as the first one, which
    // gives ".txt" for plain output.
    name = ApplyTargetExtension(name, type, std::max(filterIndex, 0));
    return true;
}

int TFileExport::ChooseTarget(int type)
{
    // A reference, so the chosen name lands in the member itself. btnExportClick and the two run
    // methods read the target from there, and each type remembers its own file.
    QString& remembered = type == etEncrypt ? m_fileEncrypt : m_fileNormal;
    return ChooseOutputTarget(this, remembered, type == etEncrypt,
                              [this, type](QString& name) { return ShowSaveDialog(type, name); });
}

// ---- the run ----

TExportContext TFileExport::Context() const
{
    // Takes a snapshot of check boxes and names at each call. The five item boxes are copied even
    // while disabled, so EditHyphen has to be considered along with them.
    TExportContext c;
    c.Options.OutHeader = m_chkOutHeader->isChecked();
    c.Options.BindDblQuote = m_chkBindDblQuote->isChecked();
    c.Options.EditHyphen = m_chkEditHyphen->isChecked();
    c.Options.EditTel = m_chkEditTel->isChecked();
    c.Options.EditFax = m_chkEditFax->isChecked();
    c.Options.EditPos = m_chkEditPos->isChecked();
    c.Options.EditPortable1 = m_chkEditPortable1->isChecked();
    c.Options.EditPortable2 = m_chkEditPortable2->isChecked();
    c.GroupNames = GroupNames;
    c.KeywordNames = KeywordNames;
    c.ProtectMemoNames = ProtectMemoNames;
    c.Hyphenate = CachedHyphenateFunc();
    c.SenderTitle = m_source.SenderTitle;
    c.MajorCategoryName = [](int major) { return GetMajorCategoryName(major); };
    c.MinorCategoryName = [](int major, int minor) { return GetMinorCategoryName(major, minor); };
    return c;
}

// A layout without protected items passes at once. Otherwise two conditions apply in this order:
// when an administrator password is set, administrator mode must be on; and the type must not be
// plain output, whatever the mode. Without an administrator password only the second one can
// refuse.
bool TFileExport::CheckProtectedItems()
{
    if (!m_layout.HasProtectedItem())
        return true;
    if (!AdminPassword.isEmpty() && !AdminMode) {
        MessageBoxPos(this,
                      QStringLiteral(
                          "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを出力できません  "),
                      ProductTitle, MsgSeam::MbIconExclamation);
        return false;
    }
    if (m_type == etNormal) {
        MessageBoxPos(
            this,
            QStringLiteral("マイナンバー項目や保護メモ項目などを出力する場合  \r\n出力タイプを「暗号化出力」"
                           "にする必要があります  "),
            ProductTitle, MsgSeam::MbIconInformation);
        m_sgSrc->setFocus();
        return false;
    }
    return true;
}

void TFileExport::btnExportClick()
{
    // Nothing has been created up to the choice of target, so each of these early returns leaves
    // no trace.
    if (m_layout.IsEmpty()) {
        MessageBoxPos(this, QStringLiteral("出力する項目をセットしてください  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        m_sgSrc->setFocus();
        return;
    }
    if (!CheckProtectedItems())
        return;
    if (MessageBoxPos(this,
                      QStringLiteral("アドレス帳のデータをファイルに出力します  \r\nよろしいですか？  "),
                      ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    const int choice = ChooseTarget(m_type);
    if (choice == tcAbandon)
        return;
    // The lines that get "?" are said one by one beside the data folder's import notes; the file takes its
    // place only for an export that was made.
    const QString notePath = DataFolder + QStringLiteral("OutNote.txt");
    TImportErrorFile notes(notePath, true);
    notes.SetUnicode(true);
    // An export into the note file's own name keeps its lines.
    const QString target = m_type == etEncrypt ? m_fileEncrypt : m_fileNormal;
    m_noteFile =
        QFileInfo(target).absoluteFilePath() == QFileInfo(notePath).absoluteFilePath() ? nullptr : &notes;
    m_noteCut = false;
    const bool done = m_type == etEncrypt ? RunEncrypted() : RunPlain(choice);
    // notes lives only in this method, while m_replaced keeps its Note callback afterwards.
    // Clearing the pointer stops that callback from reaching a file object that is gone.
    m_noteFile = nullptr;
    // Keep runs only for a finished export that wrote at least one note, and its success decides
    // whether Report mentions the note file. This must be settled before Report is called.
    m_noteKept = done && notes.Written() && notes.Keep();
    if (!done)
        notes.Drop();
    if (done) {
        // A finished export also stores the settings, among them the target just used; a failed or
        // cancelled one does not.
        SaveSettings();
        Report();
        m_btnClose->setFocus();
    }
}

// Writes the lines into file and commits it; says why and discards it when that fails.
bool TFileExport::WriteTo(TExportTextFile& file, const QString& shownName)
{
    TAdrsTableCursor* cursor = m_source.Cursor ? m_source.Cursor() : nullptr;
    if (!cursor || !m_source.Rows) {
        file.Discard();
        return false;
    }
    // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation instead of
    // progress.
    m_pgbarExport->setRange(0, std::max(TargetCount(), 1));
    m_pgbarExport->setValue(0);
    // Painted at once, since the export runs inside this call without going back to the event loop
    // first.
    m_pgbarExport->repaint();
    QString error;
    // Starts the counts again from zero, or a second export from the same window would add to the
    // first. The reset also clears Note, so the callback is set after it.
    m_replaced = {};
    m_replaced.Note = [this](int number, qint32 recNo, const AnsiString& line, const TExportLineLoss& loss) {
        // The note file is the user's list to look through: failing to write it does not stop the export.
        if (!m_noteFile || m_noteCut)
            return;
        try {
            m_noteFile->WriteText(number, ExportLossReason(loss, recNo, Context()), line);
        } catch (const std::exception&) {
            m_noteCut = true;
        }
    };
    try {
        // The answer counts record lines, without the header. An exception leaves m_written at its
        // earlier value, which does no harm as Report runs only after success.
        m_written = WriteRecords(
            m_layout, Context(), m_range->Range(), *m_source.Rows, *cursor,
            [&](const AnsiString& line) {
                // An optional hook, called ahead of every line that goes to the file.
                if (BeforeWriteLine)
                    BeforeWriteLine();
                file.WriteLine(line);
            },
            [this] { m_pgbarExport->setValue(m_pgbarExport->value() + 1); }, &m_replaced);
        // Up to here the target is untouched; only Commit replaces it. When Commit fails it fills
        // error, and control drops to the message at the end of the method.
        if (file.Commit(&error))
            return true;
    } catch (const EExportDecipherError& e) {
        // This handler has to stand before the general one: EExportDecipherError is a
        // std::exception too, and the record number would be lost there.
        file.Discard();
        // Shows the normal cursor for the message and puts the wait cursor back afterwards, so the
        // caller's TBusyCursor still finds the override it set.
        QApplication::restoreOverrideCursor();
        MessageBoxPos(
            this,
            QStringLiteral("保護項目が復号できなかったため出力できませんでした  \r\nレコード番号 : ") +
                QString::number(e.RecNo) + QStringLiteral("  "),
            ProductTitle, MsgSeam::MbIconStop);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    } catch (const std::exception& e) {
        file.Discard();
        // Does not return: write errors join a failed Commit at the common message below.
        error = QString::fromUtf8(e.what());
    }
    ShowFileFailure(QStringLiteral("ファイルに書き込めませんでした  "), shownName, error);
    return false;
}

namespace {
const QString CreateFailureText = QStringLiteral("ファイルが作成できませんでした  ");
}

bool TFileExport::RunPlain(int choice)
{
    // Only tcAppend starts from the target's present content; any other choice that gets this far
    // writes a new file.
    TBusyCursor busy;
    TExportTextFile file(m_fileNormal);
    QString error;
    if (!file.Open(choice == tcAppend, &error)) {
        ShowFileFailure(CreateFailureText, m_fileNormal, error);
        return false;
    }
    return WriteTo(file, m_fileNormal);
}

// Expects the wait cursor to be set, as it takes one override off for the message and sets one
// again. Calling it without a TBusyCursor in place would leave the wait cursor on.
void TFileExport::ShowFileFailure(const QString& text, const QString& fileName, const QString& error)
{
    QApplication::restoreOverrideCursor();
    MessageBoxPos(this,
                  text + QStringLiteral("\r\n") + QDir::toNativeSeparators(fileName) +
                      QStringLiteral("  \r\n") + error,
                  ProductTitle, MsgSeam::MbIconStop);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool TFileExport::RunEncrypted()
{
    QString password;
    {
        // The password is asked for before the work folder is made, so cancelling leaves nothing
        // to clean up. The inner block ends the dialog before the long run begins.
        TFileExportPassword dialog(this);
        CenterForm(&dialog, this);
        if (ExecModal(dialog) != QDialog::Accepted)
            return false;
        password = dialog.Password();
    }
    TBusyCursor busy;
    const QFileInfo target(m_fileEncrypt);
    QString error;
    // The folder is created next to the target; from here on every return has to pass
    // DeleteFolderTree, except when no folder came about.
    const QString workFolder = CreateWorkFolder(target.absolutePath(), &error);
    if (workFolder.isEmpty()) {
        QApplication::restoreOverrideCursor();
        MessageBoxPos(this, QStringLiteral("作業フォルダーが作成できませんでした  \r\n") + error,
                      ProductTitle, MsgSeam::MbIconStop);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
    // The folder name is joined as it is, so it has to end with a separator. completeBaseName
    // drops only the last extension: "book.old.exe" is written as "book.old.txt".
    const QString workFile = workFolder + target.completeBaseName() + QStringLiteral(".txt");
    bool done = false;
    // The limits are in bytes of the encoded name, not characters, and folder and file name are
    // measured separately. In UTF-8 "住所録.txt" takes 3 x 3 + 4 = 13 bytes.
    if (QFile::encodeName(workFolder).size() > CryptSfxPathMax ||
        QFile::encodeName(QFileInfo(workFile).fileName()).size() > CryptSfxPathMax) {
        QApplication::restoreOverrideCursor();
        MessageBoxPos(this, QStringLiteral("出力先のフォルダー名またはファイル名が長すぎます  "),
                      ProductTitle, MsgSeam::MbIconStop);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        // Declared inside this branch so that the file object is gone before its folder is
        // deleted. WriteTo has committed the text by the time MakeSelfRestoringFile is given its
        // path.
        TExportTextFile file(workFile);
        if (!file.Open(false, &error))
            ShowFileFailure(CreateFailureText, workFile, error);
        else if (WriteTo(file, workFile))
            done = MakeSelfRestoringFile(this, password, workFile, m_fileEncrypt);
    }
    password.fill(QLatin1Char('\0'));
    // The plain text never stays behind, whatever happened.
    DeleteFolderTree(workFolder);
    return done;
}

// Empty unless the note file was kept. After a failed note write the text says that the notes go
// only part of the way.
QString TFileExport::NoteFileText() const
{
    if (!m_noteKept)
        return QString();
    return (m_noteCut ? QStringLiteral("\r\n行ごとの内容は途中まで「OutNote.txt」に出力しました  \r\n")
                      : QStringLiteral("\r\n行ごとの内容は「OutNote.txt」に出力しました  \r\n")) +
           DataFolder + QStringLiteral("OutNote.txt  ");
}

// Sets the count of the chosen range beside the lines really written. The part on replaced
// characters appears only when there were some: 3 lines with 5 characters in all read "3 件（5 文字）",
// followed by the place of the notes.
void TFileExport::Report()
{
    MessageBoxPos(this,
                  QStringLiteral("テキストファイルの出力が完了しました  \r\n\r\n対象件数 : ") +
                      QString::number(TargetCount()) + QStringLiteral(" 件  \r\n出力件数 : ") +
                      QString::number(m_written) + QStringLiteral(" 件  ") +
                      (m_replaced.Lines == 0
                           ? QString()
                           : QStringLiteral("\r\n\r\nShift-JISにない文字を「?」にした件数 : ") +
                                 QString::number(m_replaced.Lines) + QStringLiteral(" 件（") +
                                 QString::number(m_replaced.Characters) + QStringLiteral(" 文字）  ") +
                                 NoteFileText()),
                  ProductTitle, MsgSeam::MbIconInformation);
}

// ---- the address list's road to the window ----

TFileExport* ShowFileExport(TAddressList& list)
{
    return ShowListFollower(FileExport, list, [&list] {
        TFileExportSource source;
        // A plain pointer to the list: the window is created below with the list as its owner, and
        // a Qt parent deletes its children, so the window does not outlive it.
        source.Rows = &list;
        // The title lookup is a function that can be copied on into an export context, so it
        // checks this guard, which turns null when the list is destroyed.
        QPointer<TAddressList> guard(&list);
        source.Cursor = ListCursor(list);
        source.SenderTitle = [guard](qint32 recNo) {
            if (!guard)
                return QString();
            // Searches the senders one by one for the record number and takes the first match; an
            // unknown number ends in the empty title that TExportContext expects.
            for (int i = 0; i < guard->GetSenderCount(); ++i)
                if (guard->GetSenderRecNo(i) == recNo)
                    return guard->GetSenderTitle(i);
            return QString();
        };
        source.Detach = ListDetach(list);
        return new TFileExport(&list, std::move(source));
    });
}

// Ties the export command and this kind of child window to the FileExport pointer and to the
// function that opens the window.
void RegisterFileExport()
{
    RegisterListFollower(TListCommand::ExportFile, TListChild::FileExport, FileExport, &ShowFileExport);
}
