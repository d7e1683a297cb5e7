// The name and address search window.
#include "search/NmAdSch.h"

#include "addressbook/AdrsList.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "core/WindowPlace.h"
#include "platform/IniFile.h"
#include "platform/MessageSeam.h"
#include "platform/ModalRun.h"
#include "platform/TableEngine.h"
#include "search/CtgryLst.h"
#include "search/DicWrapper.h"
#include "search/NameLists.h"
#include "search/NmAdCond.h"
#include "search/SchThred.h"
#include "search/TgtExcpt.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Runs the name and address search window, which gathers conditions, checks them, turns them into
// search records and name texts, and remembers them in the history file. The typed name, match
// kind and phone kinds are kept in members beside the controls, and UpdateNameListsState derives
// the two name lists from the first two. BuildConditions reads these members, the lists and the
// other controls. AddToHistory takes its values from the records, so it has to come after
// BuildConditions. In the other direction, ApplyHistoryEntry puts a remembered record back into
// the controls.
QPointer<TNameAdrsSearch> NameAdrsSearch;

namespace {

const QString NameSection = QStringLiteral("NAMEADRS SEARCH");

// The name tables the window opens, in their order.
struct TNameTable
{
    bool (TDMQuenrid215::*open)();
    void (TDMQuenrid215::*close)();
};
// The position in this array is also the index into m_tablesOpen and into the tables array of
// LoadNameLists, so all three must keep the same order.
const TNameTable NameTables[3] = {{&TDMQuenrid215::OpenTarget, &TDMQuenrid215::CloseTarget},
                                  {&TDMQuenrid215::OpenException, &TDMQuenrid215::CloseException},
                                  {&TDMQuenrid215::OpenOriginal, &TDMQuenrid215::CloseOriginal}};

// The colour is taken from the window's palette because the list's own Base is overwritten here
// and could not bring the normal colour back.
void PaintList(QListWidget* list, bool on, const QPalette& window)
{
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, window.color(on ? QPalette::Base : QPalette::Button));
    list->setPalette(pal);
    list->setEnabled(on);
}

} // namespace

// The order of the steps matters: the controls must exist and the tables be open before
// ApplyHistoryEntry, which writes to the controls and, for a remembered fuzzy search, reads the
// tables through LoadNameLists.
TNameAdrsSearch::TNameAdrsSearch(TCardAddressBook* book, QWidget* cardOwner)
    : TDirSearchForm(book, cardOwner, lsNameAdrsSearch)
{
    setObjectName(QStringLiteral("NameAdrsSearch"));
    setWindowTitle(QStringLiteral("名称住所検索"));
    BuildLayout();
    AddMatchKindPanel();
    ShowNameField();
    FillPeriodCombos(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    setMinimumSize(ScaleByDpi(640, 1), ScaleByDpi(440, 1));
    // The result of each opening is kept, so that a table that did not open is skipped when names
    // are read and is not closed by the destructor.
    if (DMQuenrid215)
        for (int t = 0; t < 3; ++t)
            m_tablesOpen[t] = (DMQuenrid215->*NameTables[t].open)();
    ReadFormSettings(NameSection, 720, 369, m_splitter, m_area->splitter);
    LoadExportSettings(TMemIniFile(DataRootFolder + MainSettingsFileName));
    LoadHistory();
    FillHistoryCombo();
    // The controls hold the current conditions before the first showing puts them in again.
    ApplyHistoryEntry(m_history.current);
    // QComboBox sends activated for a choice by the user, not for changes made by code, so filling
    // the box or setting its text does not apply an entry.
    connect(nmcbxName, &QComboBox::activated, this, [this](int i) { ChooseHistoryEntry(i); });
}

TNameAdrsSearch::~TNameAdrsSearch()
{
    if (DMQuenrid215)
        for (int t = 0; t < 3; ++t)
            if (m_tablesOpen[t])
                (DMQuenrid215->*NameTables[t].close)();
    WriteFormSettings(NameSection, m_splitter, m_area->lbxCity);
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    SaveExportFile(ini);
    // The export settings are only in the ini object until this call writes them to the file.
    ini.UpdateFile();
}

TDirSearchWorker* TNameAdrsSearch::CreateWorker()
{
    return new TSearchThread(this);
}

// Places the conditions in a grid of rows 0 to 7 and puts that above or beside the results through
// the splitter. The job buttons, the omission box and the busy panel are inherited and only placed
// here, while the condition controls are created here.
void TNameAdrsSearch::BuildLayout()
{
    auto* conditions = new QWidget(this);
    auto* grid = new QGridLayout(conditions);
    auto label = [conditions](const QString& text) { return new QLabel(text, conditions); };
    auto button = [conditions](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, conditions);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Qt makes push buttons in a dialog auto-default, which lets Enter press them; this turns
        // that off.
        b->setAutoDefault(false);
        return b;
    };

    nmcbxName = new THistoryNameCombo(conditions);
    nmcbxName->setObjectName(QStringLiteral("nmcbxName"));
    // Read through a callback at the moment of use, so the combo box holds no copy of m_chosen
    // that could go stale.
    nmcbxName->chosenEntry = [this] { return m_chosen; };
    nmcbxName->deleteEntry = [this](int row) { DeleteHistoryEntry(row); };
    nmedtName = new QLineEdit(conditions);
    nmedtName->setObjectName(QStringLiteral("nmedtName"));
    // Both name fields exist at the same time, since HisCount can change while the window lives.
    // Both report to NameChanged, which sorts out the field not in use.
    connect(nmedtName, &QLineEdit::textChanged, this, [this](const QString& t) { NameChanged(t); });
    connect(nmcbxName, &QComboBox::editTextChanged, this, [this](const QString& t) { NameChanged(t); });
    // editingFinished comes with Enter or the loss of focus, so a long name is shortened then and
    // not while it is being typed.
    connect(nmedtName, &QLineEdit::editingFinished, this, [this] { CutNameField(); });
    connect(nmcbxName->lineEdit(), &QLineEdit::editingFinished, this, [this] { CutNameField(); });
    bbtnNameList = button("bbtnNameList", QStringLiteral("名称一覧"),
                          QStringLiteral("検索する名称を一覧から選択します"));
    connect(bbtnNameList, &QPushButton::clicked, this, [this] { bbtnNameListClick(); });
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nmcbxName, 1);
    nameRow->addWidget(nmedtName, 1);
    nameRow->addWidget(bbtnNameList);
    grid->addWidget(label(QStringLiteral("名称：")), 0, 0);
    grid->addLayout(nameRow, 0, 1, 1, 3);

    auto* kinds = new QHBoxLayout;
    // The position here is the match kind itself, as stored in the records and the history, so the
    // names must stay in the order of MatchKindCaptions.
    const char* rbNames[] = {"rbFront", "rbAmbiguous", "rbRear", "rbFull"};
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < 4; ++k) {
        rbMatch[k] = new QRadioButton(MatchKindCaptions()[k], conditions);
        rbMatch[k]->setObjectName(QString::fromLatin1(rbNames[k]));
        group->addButton(rbMatch[k], k);
        // clicked is not sent by setChecked, so the setChecked inside ClickMatchKind does not call
        // it again.
        connect(rbMatch[k], &QRadioButton::clicked, this, [this, k] { ClickMatchKind(k); });
        kinds->addWidget(rbMatch[k]);
    }
    kinds->addStretch();
    grid->addWidget(label(QStringLiteral("検索方法：")), 1, 0);
    grid->addLayout(kinds, 1, 1, 1, 3);

    auto nameList = [conditions](const char* name) {
        auto* l = new QListWidget(conditions);
        l->setObjectName(QString::fromLatin1(name));
        // The lists are for display: rows can be neither selected nor focused, and the names are
        // changed through the dialog behind bbtnTargetException.
        l->setSelectionMode(QAbstractItemView::NoSelection);
        l->setFocusPolicy(Qt::NoFocus);
        l->setMaximumHeight(ScaleByDpi(64, 1));
        return l;
    };
    lbxTarget = nameList("lbxTarget");
    lbxException = nameList("lbxException");
    bbtnTargetException =
        button("bbtnTargetException", QStringLiteral("対象除外選択"),
               QStringLiteral("あいまい検索の時に、検索対象に含める名称と、除外する名称を選択します"));
    connect(bbtnTargetException, &QPushButton::clicked, this, [this] { bbtnTargetExceptionClick(); });
    auto* lists = new QHBoxLayout;
    lists->addWidget(label(QStringLiteral("対象に追加\nする名称：")));
    lists->addWidget(lbxTarget, 1);
    lists->addWidget(label(QStringLiteral("対象から除外\nする名称：")));
    lists->addWidget(lbxException, 1);
    lists->addWidget(bbtnTargetException);
    grid->addLayout(lists, 2, 0, 1, 4);

    pnlTelDiv = new QWidget(conditions);
    pnlTelDiv->setObjectName(QStringLiteral("pnlTelDiv"));
    MakePhoneKindBoxes(pnlTelDiv, chkPhone, [this](int tag, bool on) { ClickPhoneKind(tag, on); });
    ShowPhoneKinds(chkPhone, m_phoneKinds, palette().color(QPalette::WindowText));
    grid->addWidget(label(QStringLiteral("電話区分：")), 3, 0);
    grid->addWidget(pnlTelDiv, 3, 1);

    auto combo = [conditions](const char* name) {
        auto* c = new QComboBox(conditions);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    cbxCorpDiv = combo("cbxCorpDiv");
    cbxCorpDiv->addItems(LegalFormCaptions());
    grid->addWidget(label(QStringLiteral("法人格：")), 3, 2);
    grid->addWidget(cbxCorpDiv, 3, 3);

    QHBoxLayout* period =
        MakePeriodCombos(conditions, cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    grid->addWidget(label(QStringLiteral("初期掲載年月：")), 4, 0);
    grid->addLayout(period, 4, 1);

    cbxGetCount = combo("cbxGetCount");
    // The number travels as item data, which BuildConditions reads and ApplyHistoryEntry searches
    // for, so neither depends on the caption. The first item, 20, is also the fallback for an
    // unknown size.
    for (int n : {20, 50, 100, 200})
        cbxGetCount->addItem(QString::number(n) + QStringLiteral(" 件"), n);
    grid->addWidget(label(QStringLiteral("取得件数：")), 4, 2);
    grid->addWidget(cbxGetCount, 4, 3);

    m_area = new TAreaChoice(this, conditions);
    grid->addWidget(label(QStringLiteral("住所：")), 5, 0);
    grid->addWidget(m_area->cbxArea, 5, 1);
    grid->addWidget(m_area->splitter, 6, 0, 1, 4);
    // Row 6 with the area lists takes the spare height; the other rows keep theirs.
    grid->setRowStretch(6, 1);

    bbtnFileExport->setToolTip(
        QStringLiteral("指定した検索条件に該当するデータをすべてテキストファイルに書き出します"));
    bbtnFileExport->setVisible(true);
    bbtnCount->setToolTip(QStringLiteral("指定した検索条件に該当する件数を確認します"));
    bbtnSearch->setToolTip(QStringLiteral("指定した検索条件で検索を行います"));
    bbtnStop->setToolTip(QStringLiteral("検索を中断します"));
    bbtnClose->setToolTip(QStringLiteral("名称住所検索を終了します"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkOmissionAdrs);
    buttons->addStretch();
    auto* busy = new QHBoxLayout(pnlSearch);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(aniSearch);
    buttons->addWidget(pnlSearch);
    for (QPushButton* b : {bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext, bbtnStop, bbtnClose})
        buttons->addWidget(b);
    grid->addLayout(buttons, 7, 0, 1, 4);

    m_splitter = PlaceConditionsAndResults(conditions, 301);
    // A screen narrower than the buttons' line (800 pixels wide): the omission box moves up to the free end
    // of the area's row, so that its caption and the buttons keep their width.
    layout()->activate();
    // The minimum width can be trusted here because activate() has just worked out the layout with
    // all the buttons in it.
    if (minimumSizeHint().width() > ClientRoom(this).width()) {
        // A widget belongs to one layout at a time, so the box leaves the button row before it
        // joins the grid.
        buttons->removeWidget(chkOmissionAdrs);
        grid->addWidget(chkOmissionAdrs, 5, 2, 1, 2);
    }
}

// ---- name ----

void TNameAdrsSearch::ShowNameField()
{
    // A history length above 0 uses the combo box, 0 the plain edit. The typed name is carried
    // into whichever is shown, so a switch between them does not lose it.
    const bool combo = MainSettings.HisCount > 0;
    const QString text = m_typedName;
    nmcbxName->setVisible(combo);
    nmedtName->setVisible(!combo);
    if (combo)
        nmcbxName->setEditText(text);
    else
        nmedtName->setText(text);
}

QWidget* TNameAdrsSearch::NameField() const
{
    return MainSettings.HisCount > 0 ? static_cast<QWidget*>(nmcbxName) : nmedtName;
}

void TNameAdrsSearch::SetName(const QString& name)
{
    if (MainSettings.HisCount > 0)
        nmcbxName->setEditText(name);
    else
        nmedtName->setText(name);
    // If the setter has already signalled the change, this call finds m_typedName equal and does
    // nothing. It matters when the field showed the text before and therefore sent no signal.
    NameChanged(name);
}

void TNameAdrsSearch::NameChanged(const QString& text)
{
    // Outside a slot sender() is null and a direct call passes. Inside one, the sender must be the
    // field in use or the combo box's inner edit, so text changes in an unused plain edit are
    // dropped.
    if (sender() && sender() != NameField() && sender() != nmcbxName->lineEdit())
        return;
    // One change can arrive more than once; stopping here saves reading the name tables again for
    // the same name.
    if (m_typedName == text)
        return;
    m_typedName = text;
    UpdateNameListsState();
}

// The name is cut and compared in its ANSI form. The field is rewritten only when the cut took
// something away, so a name that fits keeps its cursor position.
void TNameAdrsSearch::CutNameField()
{
    const AnsiString cut = CutListedName(ToAnsi(m_typedName));
    if (cut != ToAnsi(m_typedName))
        SetName(ToWide(cut));
}

void TNameAdrsSearch::FocusNameField()
{
    NameField()->setFocus();
    if (MainSettings.HisCount > 0)
        nmcbxName->lineEdit()->selectAll();
    else
        nmedtName->selectAll();
}

void TNameAdrsSearch::ClickMatchKind(int kind)
{
    if (kind < 0 || kind > 3)
        kind = 0;
    rbMatch[kind]->setChecked(true);
    // The button is checked before this test, so it shows the kind even when nothing else has to
    // be done. After LoadHistory m_matchKind is -1, which no kind equals, and the first call
    // therefore goes on to colour the buttons.
    if (kind == m_matchKind)
        return;
    for (int k = 0; k < 4; ++k) {
        QPalette pal = rbMatch[k]->palette();
        pal.setColor(QPalette::WindowText,
                     k == kind ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
        rbMatch[k]->setPalette(pal);
    }
    // Must be stored before the next call, which switches the lists on for kind 1 alone.
    m_matchKind = kind;
    UpdateNameListsState();
}

// The boxes are shown again from the resulting sum, not left as clicked, so they agree with
// m_phoneKinds whatever ToggledPhoneKinds decides.
void TNameAdrsSearch::ClickPhoneKind(int tag, bool checked)
{
    m_phoneKinds = ToggledPhoneKinds(m_phoneKinds, tag, checked);
    ShowPhoneKinds(chkPhone, m_phoneKinds, palette().color(QPalette::WindowText));
}

// The lists apply to a fuzzy match (kind 1) with a name typed. This runs after a change of name or
// kind and when the inputs are enabled again.
void TNameAdrsSearch::UpdateNameListsState()
{
    const bool on = !m_typedName.isEmpty() && m_matchKind == 1;
    for (QListWidget* l : {lbxTarget, lbxException})
        PaintList(l, on, palette());
    bbtnTargetException->setEnabled(on);
    if (on) {
        LoadNameLists();
    } else {
        // BuildConditions sends whatever the lists hold, so emptying them keeps the names of an
        // earlier fuzzy search out of this one.
        lbxTarget->clear();
        lbxException->clear();
    }
}

void TNameAdrsSearch::LoadNameLists()
{
    // Painting is held back until both lists are filled, so the user does not see them empty and
    // grow.
    lbxTarget->setUpdatesEnabled(false);
    lbxException->setUpdatesEnabled(false);
    lbxTarget->clear();
    lbxException->clear();
    const AnsiString name = ToAnsi(m_typedName);
    if (DMQuenrid215) {
        Table* tables[3] = {DMQuenrid215->TargetTable(), DMQuenrid215->ExceptionTable(),
                            DMQuenrid215->OriginalTable()};
        for (int t = 0; t < 3; ++t) {
            if (!m_tablesOpen[t] || !tables[t])
                continue;
            try {
                // Only table 2 is read with its Flag: 0 puts the name among the included ones, any
                // other value among the excluded. Table 0 feeds the included names and table 1 the
                // excluded ones. Rows with Show off appear in neither list.
                for (const TNameListRow& row : ReadNameListRows(*tables[t], name, t == 2))
                    if (row.show)
                        (t == 1 || (t == 2 && row.flag != 0) ? lbxException : lbxTarget)->addItem(row.name);
            } catch (const TableError& e) {
                // A table that fails adds none of its names, because its rows are collected before
                // the first is listed. The loop then goes on with the next table, and painting is
                // still switched on again below.
                MessageBoxPos(this, e.message(), ProductTitle, MsgSeam::MbIconStop);
            }
        }
    }
    lbxTarget->setUpdatesEnabled(true);
    lbxException->setUpdatesEnabled(true);
}

QStringList TNameAdrsSearch::ListNames(QListWidget* list) const
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

void TNameAdrsSearch::bbtnNameListClick()
{
    std::unique_ptr<TCategoryList> dialog;
    {
        // The inner block ends the busy cursor once the dialog is built, before the user works in
        // it.
        TBusyCursor busy;
        dialog = std::make_unique<TCategoryList>(this);
    }
    CenterForm(dialog.get(), this);
    if (ExecModal(*dialog) != QDialog::Accepted)
        return;
    SetName(dialog->GetSelectedName());
    NameField()->setFocus();
}

void TNameAdrsSearch::bbtnTargetExceptionClick()
{
    std::unique_ptr<TTargetException> dialog;
    {
        TBusyCursor busy;
        dialog = std::make_unique<TTargetException>(this);
        dialog->SetSearchName(m_typedName);
    }
    CenterForm(dialog.get(), this);
    ExecModal(*dialog);
    // The result of ExecModal is not looked at: what counts is whether the dialog changed the
    // names, however it was closed.
    if (dialog->Changed())
        LoadNameLists();
}

// ---- conditions ----

bool TNameAdrsSearch::ValidateConditions(int kind)
{
    // The window's state is copied into a plain record so that the rules need no widgets. kind is
    // passed on as the job number, so both must use 0 count, 1 export, 2 search.
    TNameCheckInput in;
    in.job = kind;
    in.region = m_area->Region();
    in.prefectureCount = int(m_area->lbxTdfkn->selectedItems().size());
    in.phoneKinds = m_phoneKinds;
    in.name = ToAnsi(m_typedName);
    in.citySpecific = m_area->SpecificChosen(TAreaChoice::alCity);
    in.oazaSpecific = m_area->SpecificChosen(TAreaChoice::alOaza);
    const TNameCheckResult check = CheckNameConditions(in);
    if (check.refusal.isEmpty())
        return true;
    MessageBoxPos(this, check.refusal, ProductTitle, MsgSeam::MbIconInformation);
    // Set only when a name is missing; the two refusals about the export's area leave the focus
    // alone.
    if (check.focusName)
        FocusNameField();
    return false;
}

void TNameAdrsSearch::BuildConditions()
{
    const AnsiString name = StripControlChars(ToAnsi(m_typedName));
    // The typed name leads the included names: "A" typed and "B" listed gives "A,B," and a zero
    // byte. Control characters are removed from the typed name first.
    m_includeNames = IncludeNamesText(name, ListNames(lbxTarget));
    m_excludeNames = ExcludeNamesText(ListNames(lbxException));
    AnsiString from, to;
    PeriodFields(cbxPubFromYear->currentData().toInt(), cbxPubFromMonth->currentData().toInt(),
                 cbxPubToYear->currentData().toInt(), cbxPubToMonth->currentData().toInt(), from, to);
    m_conditions = BuildConditionRecords(m_area->AreaCodeList(), AnsiString(), m_phoneKinds, from, to,
                                         cbxCorpDiv->currentIndex(), DataFolder(), DicFolder());
    // Match kind and page size are the same in all records, which lets AddToHistory read them from
    // the first one.
    for (TDirSearchCondRec& c : m_conditions) {
        // -1 means that no kind has been set yet and is sent as 0.
        c.MatchKind = m_matchKind < 0 ? 0 : m_matchKind;
        c.PageSize = cbxGetCount->currentData().toInt();
    }
    m_areaCaption = AreaCaptionOf(m_area->AreaCodeList(), m_area->RememberedName(TAreaChoice::alPrefecture),
                                  m_area->RememberedName(TAreaChoice::alCity),
                                  m_area->RememberedName(TAreaChoice::alOaza));
}

void TNameAdrsSearch::EnableConditionInputs(bool enable)
{
    // Of the four period boxes only the first is switched here; UpdatePeriodState gets all four
    // and runs after it.
    for (QWidget* w : std::initializer_list<QWidget*>{
             nmcbxName, nmedtName, bbtnNameList, pnlTelDiv, cbxCorpDiv, cbxPubFromYear, cbxGetCount,
             chkOmissionAdrs, sbtnInquiry, sbtnFileExport, sbtnExportItemSelect, lvResult})
        w->setEnabled(enable);
    for (QRadioButton* r : rbMatch)
        r->setEnabled(enable);
    for (QCheckBox* c : chkPhone)
        c->setEnabled(enable);
    // Enabling cannot simply switch the lists on, since they stay off without a name or with
    // another match kind.
    if (enable) {
        UpdateNameListsState();
    } else {
        // Switching off greys the lists but leaves their names in place.
        for (QListWidget* l : {lbxTarget, lbxException})
            PaintList(l, false, palette());
        bbtnTargetException->setEnabled(false);
    }
    UpdatePeriodState(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    m_area->SetEnabled(enable);
    ShowAreaCaptionEnabled(enable);
}

// ---- history ----

void TNameAdrsSearch::LoadHistory()
{
    // The leading :: picks the global folder and not the DataFolder() member that BuildConditions
    // calls.
    m_history = TNameHistoryFile::Load(::DataFolder + TNameHistoryFile::FileName, MainSettings.HisCount);
    m_chosen = -1;
    // These are not yet usable conditions: ApplyHistoryEntry has to follow. With -1 here, its
    // ClickMatchKind sees a change for any kind and brings colours and lists up to date.
    m_matchKind = -1;
    m_phoneKinds = 0;
}

void TNameAdrsSearch::SaveHistory()
{
    const QString path = ::DataFolder + TNameHistoryFile::FileName;
    QString error;
    // A failed write is reported, and the history in memory stays as it is for the rest of the
    // session.
    if (!TNameHistoryFile::Save(path, m_history, &error))
        MessageBoxPos(this, HistoryWriteFailureText(path, error), ProductTitle, MsgSeam::MbIconStop);
}

void TNameAdrsSearch::AddToHistory()
{
    // Without records there is nothing to remember, and first() needs at least one.
    if (m_conditions.isEmpty())
        return;
    const TDirSearchCondRec& c = m_conditions.first();
    TNameSearchHistoryRec rec;
    // The cut respects double-byte characters: with 34 bytes allowed, 33 single-byte characters
    // and a full-width one make 35 bytes, and 33 are kept.
    rec.Name = Cp932::cutAtBoundary(StripControlChars(ToAnsi(m_typedName)), HistoryNameBytes);
    rec.MatchKind = c.MatchKind;
    rec.PhoneKinds = c.PhoneKinds;
    rec.LegalForm = c.LegalForm;
    rec.PeriodFrom = FieldText(c.PeriodFrom);
    rec.PeriodTo = FieldText(c.PeriodTo);
    rec.PageSize = c.PageSize;
    rec.AreaCodes = m_area->AreaCodeList();
    rec.AreaCount = qint32(rec.AreaCodes.size());
    // The first code gives the kind for the whole list. An empty list has no first code and counts
    // as the whole country.
    rec.AreaKind = rec.AreaCodes.isEmpty() ? AreaKindCountry : rec.AreaCodes.first().kind;
    rec.Region = m_area->Region();
    // Kept even with a history length of 0, so the next showing of the window still starts from
    // these conditions.
    m_history.current = rec;
    if (MainSettings.HisCount > 0) {
        RecordHistoryEntry(m_history.entries, rec, MainSettings.HisCount);
        // The newest entry stands first, so the one just recorded is the chosen one.
        m_chosen = 0;
    }
    SaveHistory();
    FillHistoryCombo();
}

// Values from the file are checked before they reach a control: a match kind or legal form out of
// range becomes 0, so a match kind of 9 selects the first button.
void TNameAdrsSearch::ApplyHistoryEntry(const TNameSearchHistoryRec& rec)
{
    SetName(ToWide(rec.Name));
    ClickMatchKind(rec.MatchKind >= 0 && rec.MatchKind <= 3 ? rec.MatchKind : 0);
    // 0 stands for all four kinds and becomes 15, and 5 stays 5. A value such as 16 has none of
    // the four bits, gives 0 after the mask and is turned into 15 by the next test.
    m_phoneKinds = rec.PhoneKinds == 0 ? 15 : rec.PhoneKinds & 15;
    if (m_phoneKinds == 0)
        m_phoneKinds = 15;
    ShowPhoneKinds(chkPhone, m_phoneKinds, palette().color(QPalette::WindowText));
    cbxCorpDiv->setCurrentIndex(rec.LegalForm >= 0 && rec.LegalForm < cbxCorpDiv->count() ? rec.LegalForm
                                                                                          : 0);
    ShowPeriod(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth, rec.PeriodFrom, rec.PeriodTo);
    // findData gives -1 for a size that is not offered, so 30 ends up at index 0, which is 20.
    cbxGetCount->setCurrentIndex(std::max(cbxGetCount->findData(rec.PageSize), 0));
    m_area->SelectRegionCodes(rec.Region, rec.AreaCodes);
    // Needed although the calls above can do it too: with name and kind unchanged they return
    // early, and the lists would not be read again.
    UpdateNameListsState();
}

// Fills the controls from the entry but leaves m_history.current as it was until AddToHistory
// replaces it.
void TNameAdrsSearch::ChooseHistoryEntry(int i)
{
    if (i < 0 || i >= m_history.entries.size())
        return;
    m_chosen = i;
    ApplyHistoryEntry(m_history.entries[i]);
}

void TNameAdrsSearch::DeleteHistoryEntry(int i)
{
    // When nothing was removed, the file and the drop-down need no update. m_chosen is passed
    // along because it is a position in the same list.
    if (!RemoveHistoryEntry(m_history.entries, i, m_chosen))
        return;
    SaveHistory();
    FillHistoryCombo();
}

void TNameAdrsSearch::FillHistoryCombo()
{
    if (MainSettings.HisCount <= 0)
        return;
    QStringList names;
    for (const TNameSearchHistoryRec& rec : m_history.entries)
        names << ToWide(rec.Name);
    nmcbxName->Fill(names);
    // The typed name is put back with the combo box's signals blocked, so this does not reach
    // NameChanged as if the user had typed it.
    const QSignalBlocker block(nmcbxName);
    nmcbxName->setEditText(m_typedName);
}

void TNameAdrsSearch::ApplyHistoryCount()
{
    // Trimming comes first, so that the file and the drop-down both get the shortened list. With a
    // length of 0 the plain edit appears and FillHistoryCombo returns at once.
    TrimHistory(m_history.entries, MainSettings.HisCount, m_chosen);
    ShowNameField();
    SaveHistory();
    FillHistoryCombo();
}

void TNameAdrsSearch::showEvent(QShowEvent* e)
{
    TDirSearchForm::showEvent(e);
    // A spontaneous event comes from the window system, such as restoring a minimised window, and
    // must not overwrite what the user has entered. A showing by the program starts from the
    // current conditions.
    if (e->spontaneous())
        return;
    m_chosen = -1;
    ApplyHistoryEntry(m_history.current);
}

// ---- keys ----

QWidget* TNameAdrsSearch::EnterTarget(QWidget* w) const
{
    // Gives the control that follows w: name, match kind, first phone kind, and from the page size
    // on to the area. The match kind can still be -1, hence the lower bound of 0. Other controls
    // are left to the area choice, which also gets the search button.
    if (w == nmedtName || w == nmcbxName || w == nmcbxName->lineEdit())
        return rbMatch[std::max(0, m_matchKind)];
    if (std::find(std::begin(rbMatch), std::end(rbMatch), w) != std::end(rbMatch))
        return chkPhone[0];
    if (w == cbxGetCount)
        return m_area->cbxArea;
    return m_area->EnterTarget(w, bbtnSearch);
}

// ---- the address list's road to the window ----

TNameAdrsSearch* ShowNameAdrsSearch(TAddressList& list)
{
    // QPointer becomes null by itself when the window is destroyed, so the next call builds a new
    // one. The answer is taken before the assignment because ShowFor is told whether the window is
    // new.
    const bool created = !NameAdrsSearch;
    if (created)
        NameAdrsSearch = new TNameAdrsSearch(&list, &list);
    NameAdrsSearch->ShowFor(list, created);
    return NameAdrsSearch;
}
