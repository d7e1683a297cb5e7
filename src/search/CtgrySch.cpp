// The category and area search window.
#include "search/CtgrySch.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListServices.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "platform/IniFile.h"
#include "platform/MessageSeam.h"
#include "search/DicWrapper.h"
#include "search/SchCtgryThred.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Runs the category search window, which turns a name, category, phone kinds, legal form, period
// and area into condition records for a search worker. ShowCategorySearch keeps a single window in
// this pointer, which goes null by itself when the window is deleted, and ties it to the address
// list. BuildConditions reads the controls into m_conditions, and AddToHistory takes part of its
// values from there, so the conditions have to be built before the history is recorded.
// ApplyHistoryEntry goes the other way and puts a stored entry back into the controls.
QPointer<TCategorySearch> CategorySearch;

namespace {

// Where the items of lbxMain and lbxSub keep their category code. Row 0 of both lists means no
// choice and carries no code, so readers look at the data only for rows above 0.
constexpr int CategoryCodeRole = Qt::UserRole;
const QString CategorySection = QStringLiteral("CATEGORY SEARCH");

} // namespace

// The order matters. The lists and period boxes are filled before ApplyHistoryEntry selects in
// them, and ShowNameField comes before FillHistoryCombo, which does nothing while the combo is
// hidden. The last conditions are restored even when no history is kept.
TCategorySearch::TCategorySearch(TCardAddressBook* book, QWidget* cardOwner)
    : TDirSearchForm(book, cardOwner, lsCategorySearch)
{
    setObjectName(QStringLiteral("CategorySearch"));
    setWindowTitle(QStringLiteral("カテゴリ検索"));
    BuildLayout();
    FillCategoryLists();
    FillPeriodCombos(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    setMinimumSize(ScaleByDpi(640, 1), ScaleByDpi(440, 1));
    ReadFormSettings(CategorySection, 727, 357, m_splitter, m_area->splitter);
    LoadExportSettings(TMemIniFile(DataRootFolder + MainSettingsFileName));
    LoadHistory();
    ShowNameField();
    FillHistoryCombo();
    ApplyHistoryEntry(m_history.current);
}

// Writes back to the section and the ini file that the constructor read. The ini object collects
// its changes in memory, so UpdateFile is needed to store them.
TCategorySearch::~TCategorySearch()
{
    WriteFormSettings(CategorySection, m_splitter, m_area->lbxCity);
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    SaveExportFile(ini);
    ini.UpdateFile();
}

TDirSearchWorker* TCategorySearch::CreateWorker()
{
    return new TSearchCategoryThread(this);
}

void TCategorySearch::BuildLayout()
{
    auto* conditions = new QWidget(this);
    auto* grid = new QGridLayout(conditions);

    nmedtName = new QLineEdit(conditions);
    nmedtName->setObjectName(QStringLiteral("nmedtName"));
    nmcbxName = new THistoryNameCombo(conditions);
    nmcbxName->setObjectName(QStringLiteral("nmcbxName"));
    // The combo asks for the chosen row and hands deletions back through these callbacks, so the
    // entries and m_chosenHistory are managed in this class alone.
    nmcbxName->chosenEntry = [this] { return m_chosenHistory; };
    nmcbxName->deleteEntry = [this](int row) { DeleteHistoryEntry(row); };
    connect(nmcbxName, &QComboBox::activated, this, [this](int i) { HistoryChosen(i); });
    // Both name fields get the same cut, since either may be the one in use. The text is replaced
    // only when the cut changed it, because setText would move the cursor to the end.
    for (QLineEdit* edit : {nmedtName, nmcbxName->lineEdit()})
        connect(edit, &QLineEdit::editingFinished, this, [edit] {
            const AnsiString cut = CutListedName(ToAnsi(edit->text()));
            if (ToAnsi(edit->text()) != cut)
                edit->setText(ToWide(cut));
        });
    auto* name = new QHBoxLayout;
    name->addWidget(nmedtName);
    name->addWidget(nmcbxName);
    grid->addWidget(new QLabel(QStringLiteral("掲載名"), conditions), 0, 0);
    grid->addLayout(name, 0, 1, 1, 3);

    lbxMain = new QListWidget(conditions);
    lbxMain->setObjectName(QStringLiteral("lbxMain"));
    lbxSub = new QListWidget(conditions);
    lbxSub->setObjectName(QStringLiteral("lbxSub"));
    // Clearing the list reports row -1 and the first entry row 0. Both pass 0, which empties the
    // minor list.
    connect(lbxMain, &QListWidget::currentRowChanged, this, [this](int row) {
        FillMinorList(row > 0 ? lbxMain->item(row)->data(CategoryCodeRole).toInt() : 0);
    });
    grid->addWidget(new QLabel(QStringLiteral("大分類"), conditions), 1, 0);
    grid->addWidget(lbxMain, 2, 0, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("小分類"), conditions), 1, 1);
    grid->addWidget(lbxSub, 2, 1, 6, 1);

    pnlTelDiv = new QWidget(conditions);
    pnlTelDiv->setObjectName(QStringLiteral("pnlTelDiv"));
    MakePhoneKindBoxes(pnlTelDiv, chkPhone, [this](int tag, bool on) { PhoneKindClicked(tag, on); });
    PhoneKindClicked(1, true);
    grid->addWidget(new QLabel(QStringLiteral("電話種別"), conditions), 1, 2);
    grid->addWidget(pnlTelDiv, 1, 3);

    cbxCorpDiv = new QComboBox(conditions);
    cbxCorpDiv->setObjectName(QStringLiteral("cbxCorpDiv"));
    cbxCorpDiv->addItems(LegalFormCaptions());
    grid->addWidget(new QLabel(QStringLiteral("法人区分"), conditions), 2, 2);
    grid->addWidget(cbxCorpDiv, 2, 3);

    QHBoxLayout* period =
        MakePeriodCombos(conditions, cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    grid->addWidget(new QLabel(QStringLiteral("初期掲載年月"), conditions), 3, 2);
    grid->addLayout(period, 3, 3);

    m_area = new TAreaChoice(this, conditions);
    grid->addWidget(new QLabel(QStringLiteral("地域"), conditions), 4, 2);
    grid->addWidget(m_area->cbxArea, 4, 3);
    grid->addWidget(m_area->splitter, 5, 2, 3, 2);
    grid->addWidget(chkOmissionAdrs, 8, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext, bbtnStop, bbtnClose})
        buttons->addWidget(b);
    // Only the selection export is offered here.
    bbtnFileExport->hide();
    auto* busy = new QHBoxLayout(pnlSearch);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(aniSearch);
    buttons->addWidget(pnlSearch);
    grid->addLayout(buttons, 8, 2, 1, 2);

    m_splitter = PlaceConditionsAndResults(conditions, 289);
}

// ---- conditions ----

void TCategorySearch::FillCategoryLists()
{
    lbxMain->clear();
    lbxMain->addItem(QStringLiteral("指定しない"));
    for (const CodedName& major : MajorCategoryNames) {
        auto* item = new QListWidgetItem(major.name, lbxMain);
        item->setData(CategoryCodeRole, major.code);
    }
    lbxMain->setCurrentRow(0);
    FillMinorList(0);
}

// Major codes count from 1, so code 1 uses MinorCategoryLists[0]. Zero or a code beyond the table
// leaves the list empty.
void TCategorySearch::FillMinorList(int major)
{
    lbxSub->clear();
    if (major > 0 && major <= MajorCategoryCount) {
        lbxSub->addItem(QStringLiteral("指定しない"));
        for (const CodedName& minor : MinorCategoryLists[major - 1]) {
            auto* item = new QListWidgetItem(minor.name, lbxSub);
            item->setData(CategoryCodeRole, minor.code);
        }
        lbxSub->setCurrentRow(0);
    }
    // Also depends on lbxMain, so that filling the list while the inputs are locked does not
    // unlock it.
    lbxSub->setEnabled(major > 0 && lbxMain->isEnabled());
    // Paints the empty list in the button colour, so that it looks out of use.
    QPalette pal = lbxSub->palette();
    pal.setColor(QPalette::Base,
                 major > 0 ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    lbxSub->setPalette(pal);
}

// m_phoneKinds is the state that counts; the boxes are drawn again from it after each click.
void TCategorySearch::PhoneKindClicked(int tag, bool checked)
{
    m_phoneKinds = ToggledPhoneKinds(m_phoneKinds, tag, checked);
    ShowPhoneKinds(chkPhone, m_phoneKinds, palette().color(QPalette::WindowText));
}

// Reads the controls into the members that describe a job. The name is cut again here, because a
// search can start before the field has reported the end of editing.
void TCategorySearch::BuildConditions()
{
    const AnsiString name = CutListedName(ToAnsi(NameText()));
    // The name becomes a list of one, closed by a comma: ABC gives "ABC,". Without a name it stays
    // empty instead of holding a lone comma.
    m_includeNames = name.isEmpty() ? AnsiString() : name + ',';
    m_excludeNames.clear();
    const int majorRow = lbxMain->currentRow();
    const int major = majorRow > 0 ? lbxMain->item(majorRow)->data(CategoryCodeRole).toInt() : 0;
    const int minorRow = lbxSub->currentRow();
    // A minor category counts only together with a major one.
    const int minor = major > 0 && minorRow > 0 ? lbxSub->item(minorRow)->data(CategoryCodeRole).toInt() : 0;
    AnsiString from, to;
    PeriodFields(cbxPubFromYear->currentData().toInt(), cbxPubFromMonth->currentData().toInt(),
                 cbxPubToYear->currentData().toInt(), cbxPubToMonth->currentData().toInt(), from, to);
    m_conditions = BuildConditionRecords(m_area->AreaCodeList(), CategoryCodeText(major, minor), m_phoneKinds,
                                         from, to, cbxCorpDiv->currentIndex(), DataFolder(), DicFolder());
    m_areaCaption = AreaCaptionOf(m_area->AreaCodeList(), m_area->RememberedName(alPrefecture),
                                  m_area->RememberedName(alCity), m_area->RememberedName(alOaza));
}

// Only kind 1, the file export, has limits: it needs a region, as 0 is the whole country, and at
// most one selected prefecture. Other kinds pass unchecked.
bool TCategorySearch::ValidateConditions(int kind)
{
    if (kind != 1)
        return true;
    QString refusal;
    if (m_area->Region() == 0)
        refusal = QStringLiteral("全国を指定したファイル出力はできません  ");
    else if (m_area->lbxTdfkn->selectedItems().size() > 1)
        refusal = QStringLiteral("複数都道府県を指定したファイル出力はできません  ");
    if (refusal.isEmpty())
        return true;
    MessageBoxPos(this, refusal, ProductTitle, MsgSeam::MbIconInformation);
    return false;
}

void TCategorySearch::EnableConditionInputs(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{nmedtName, nmcbxName, lbxMain, pnlTelDiv, cbxCorpDiv,
                                                      cbxPubFromYear, chkOmissionAdrs, sbtnInquiry,
                                                      sbtnFileExport, sbtnExportItemSelect, lvResult})
        w->setEnabled(enable);
    for (QCheckBox* c : chkPhone)
        c->setEnabled(enable);
    // The minor list is empty while no major category is chosen, and then it stays disabled even
    // when the other inputs come back.
    lbxSub->setEnabled(enable && lbxSub->count() > 0);
    // The other three period boxes are missing from the list above; they are handled here, once
    // cbxPubFromYear has its new state.
    UpdatePeriodState(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth);
    m_area->SetEnabled(enable);
    ShowAreaCaptionEnabled(enable);
}

void TCategorySearch::FocusNameField()
{
    NameField()->setFocus();
    if (nmcbxName->isHidden())
        nmedtName->selectAll();
    else
        nmcbxName->lineEdit()->selectAll();
}

// Keeps the four low bits and takes an empty set as all four, so a search is not left without a
// phone kind: 0 gives 15, and 18 gives 2.
void TCategorySearch::SetPhoneKinds(int kinds)
{
    m_phoneKinds = (kinds & 15) == 0 ? 15 : kinds & 15;
    // Passes the state the first bit already has, so the call serves to redraw the boxes.
    PhoneKindClicked(1, m_phoneKinds & 1);
}

// ---- history ----

QWidget* TCategorySearch::NameField() const
{
    return nmcbxName->isHidden() ? static_cast<QWidget*>(nmedtName) : nmcbxName;
}

QString TCategorySearch::NameText() const
{
    return nmcbxName->isHidden() ? nmedtName->text() : nmcbxName->currentText();
}

void TCategorySearch::SetNameText(const QString& text)
{
    if (nmcbxName->isHidden())
        nmedtName->setText(text);
    else
        nmcbxName->setEditText(text);
}

// The text is read before the fields are switched, since NameText looks at whichever field is in
// use. SetNameText then puts it into the new one, so typed text survives a change of the setting.
void TCategorySearch::ShowNameField()
{
    const QString text = NameText();
    const bool combo = MainSettings.HisCount > 0;
    nmcbxName->setVisible(combo);
    nmedtName->setVisible(!combo);
    SetNameText(text);
}

// The leading colons pick the global folder string, not the DataFolder() that BuildConditions
// calls.
QString TCategorySearch::HistoryFileName()
{
    return ::DataFolder + TCategoryHistoryFile::FileName;
}

// -1 means that no entry is chosen.
void TCategorySearch::LoadHistory()
{
    m_history = TCategoryHistoryFile::Load(HistoryFileName(), MainSettings.HisCount);
    m_chosenHistory = -1;
}

// A failed write is reported here, so callers may ignore the result; the history in memory stays
// as it is.
bool TCategorySearch::SaveHistory()
{
    QString error;
    if (TCategoryHistoryFile::Save(HistoryFileName(), m_history, &error))
        return true;
    MessageBoxPos(this, HistoryWriteFailureText(HistoryFileName(), error), ProductTitle, MsgSeam::MbIconStop);
    return false;
}

// Fills m_history.current in place from the conditions last built and from the controls.
void TCategorySearch::AddToHistory()
{
    TCategorySearchHistoryRec& c = m_history.current;
    c.Name = Cp932::cutAtBoundary(ToAnsi(NameText()), HistoryNameBytes);
    c.Fixed1 = c.Fixed2 = 1;
    // Without condition records these fields keep their earlier values.
    if (!m_conditions.isEmpty()) {
        const TDirSearchCondRec& r = m_conditions.first();
        c.PhoneKinds = r.PhoneKinds;
        c.LegalForm = r.LegalForm;
        c.PeriodFrom = FieldText(r.PeriodFrom);
        c.PeriodTo = FieldText(r.PeriodTo);
        c.PageSize = r.PageSize;
    }
    const TAreaCodeList& areas = m_area->AreaCodeList();
    c.AreaCount = qint32(areas.size());
    c.AreaKind = areas.isEmpty() ? AreaKindCountry : areas.first().kind;
    c.Region = m_area->Region();
    c.AreaCodes = areas;
    const int majorRow = lbxMain->currentRow();
    c.Major = majorRow > 0 ? lbxMain->item(majorRow)->data(CategoryCodeRole).toInt() : 0;
    if (c.Major > 0) {
        const int minorRow = lbxSub->currentRow();
        // Only the last two digits are kept, so a code of 1203 would be stored as 3.
        // SelectCategories takes the same remainder when it looks for the row.
        c.Minor = minorRow > 0 ? lbxSub->item(minorRow)->data(CategoryCodeRole).toInt() % 100 : 0;
    }
    // The current conditions are filled in by now, so they are still saved and restored at the
    // next start when no list is kept.
    if (MainSettings.HisCount <= 0)
        return;
    RecordHistoryEntry(m_history.entries, c, MainSettings.HisCount);
    m_chosenHistory = 0;
}

// The colons call the shared function; without them the member would be found first.
int TCategorySearch::FindHistoryEntry() const
{
    return ::FindHistoryEntry(m_history.entries, m_history.current);
}

// The combo is filled even after a failed save, as the entry is in memory and can be chosen until
// the window closes.
void TCategorySearch::RecordHistory()
{
    AddToHistory();
    SaveHistory();
    FillHistoryCombo();
}

void TCategorySearch::FillHistoryCombo()
{
    if (nmcbxName->isHidden())
        return;
    QStringList names;
    for (const TCategorySearchHistoryRec& entry : m_history.entries)
        names << ToWide(entry.Name);
    nmcbxName->Fill(names);
}

// Applies a changed history length. The entries are trimmed before saving, and the field is
// switched before the combo is filled, because FillHistoryCombo skips a hidden combo.
void TCategorySearch::ApplyHistoryCount()
{
    TrimHistory(m_history.entries, MainSettings.HisCount, m_chosenHistory);
    ShowNameField();
    SaveHistory();
    FillHistoryCombo();
}

void TCategorySearch::HistoryChosen(int i)
{
    if (i < 0 || i >= m_history.entries.size())
        return;
    m_chosenHistory = i;
    ApplyHistoryEntry(m_history.entries[i]);
}

// A row that could not be removed leaves file and combo untouched.
void TCategorySearch::DeleteHistoryEntry(int i)
{
    if (!RemoveHistoryEntry(m_history.entries, i, m_chosenHistory))
        return;
    SaveHistory();
    FillHistoryCombo();
}

// Values may come from the file, so a legal form the combo does not have falls back to its first
// entry.
void TCategorySearch::ApplyHistoryEntry(const TCategorySearchHistoryRec& entry)
{
    SetNameText(ToWide(entry.Name));
    SetPhoneKinds(entry.PhoneKinds);
    cbxCorpDiv->setCurrentIndex(
        entry.LegalForm >= 0 && entry.LegalForm < cbxCorpDiv->count() ? entry.LegalForm : 0);
    ShowPeriod(cbxPubFromYear, cbxPubFromMonth, cbxPubToYear, cbxPubToMonth, entry.PeriodFrom, entry.PeriodTo);
    RestoreAreas(entry.Region, entry.AreaKind, entry.AreaCodes);
    SelectCategories(entry.Major, entry.Minor);
}

// A major code that is not in the list selects row 0, no choice, and the minor code is then
// ignored.
void TCategorySearch::SelectCategories(int major, int minor)
{
    int row = 0;
    for (int i = 1; i < lbxMain->count(); ++i)
        if (lbxMain->item(i)->data(CategoryCodeRole).toInt() == major)
            row = i;
    lbxMain->setCurrentRow(row);
    // setCurrentRow sends no signal when the row stays the same, so the minor list is rebuilt here
    // to drop an earlier choice in it.
    FillMinorList(row > 0 ? major : 0);
    for (int i = 1; i < lbxSub->count(); ++i)
        if (minor > 0 && lbxSub->item(i)->data(CategoryCodeRole).toInt() % 100 == minor)
            lbxSub->setCurrentRow(i);
}

// The region is an index into RegionCaptions, so it has to lie between 1 and the last caption to
// be used.
void TCategorySearch::RestoreAreas(int region, int kind, const TAreaCodeList& saved)
{
    // An unknown kind, or areas without a region, apply as the whole country so that a job has conditions.
    if (AreaCodeBytes(kind) == 0 || region <= 0 || region >= RegionCaptions().size())
        m_area->SelectRegion(0);
    else
        m_area->SelectRegionCodes(region, saved);
}

// ---- keys ----

QWidget* TCategorySearch::EnterTarget(QWidget* w) const
{
    // Without a starting year the rest of the period has no use, so Enter goes straight on to the
    // area.
    if (w == cbxPubFromYear)
        return cbxPubFromYear->currentIndex() > 0 ? static_cast<QWidget*>(cbxPubFromMonth) : m_area->cbxArea;
    if (w == cbxPubToMonth)
        return m_area->cbxArea;
    return m_area->EnterTarget(w, bbtnSearch);
}

// ---- the address list's road to the window ----

TCategorySearch* ShowCategorySearch(TAddressList& list)
{
    if (!CategorySearch) {
        CategorySearch = new TCategorySearch(&list, &list);
        list.AddFollower(CategorySearch);
        // The base pointer is taken now, because CategorySearch may already be null when the
        // callback runs. The guard covers the case that the address list was deleted before this
        // window.
        TAddressListFollower* follower = CategorySearch;
        CategorySearch->SetDetach([guard = QPointer<TAddressList>(&list), follower] {
            if (guard)
                guard->RemoveFollower(follower);
        });
    }
    // show() alone would leave a minimized window minimized.
    if (CategorySearch->isMinimized())
        CategorySearch->showNormal();
    CategorySearch->show();
    CategorySearch->raise();
    CategorySearch->activateWindow();
    return CategorySearch;
}

QString TCategorySearch::SettingsSection() const
{
    return CategorySection;
}
