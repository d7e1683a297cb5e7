// The lookup dialog.
#include "search/DicSch.h"

#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/DialogSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "platform/TableEngine.h"
#include "search/AdrsDicClass.h"
#include "search/Dlkelvor17.h"
#include "search/KykbnDicClass.h"
#include "search/PosDicClass.h"

#include <QHash>
#include <QSet>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstring>

namespace {

// Looks up a phone number, postal code or address typed by the user and turns the chosen row into
// one result. The tabs share one layout held in m_tabs: a search fills the city list, selecting a
// city fills the town list, and choosing a town goes through ChooseOrListHits and btnDecisionClick
// to BuildResult. A phone search can first try the address book and the directory, and several
// hits there are listed on a second page. ResultKind says which source BuildResult reads, so it
// has to be set before a choice is made. A search can run and decide before the dialog is shown,
// so focus and message owners depend on visibility.
enum { TabTel = 0, TabPos = 1, TabAdrs = 2 };
// Indexed by tab number, so the order has to follow the enum above.
const int TabHelpContexts[] = {35, 37, 38};
const QColor Maroon(0x80, 0, 0);
const QString ChooseFromListText = QStringLiteral("確定したいデータをリストから選択してください。");
const QString NotShownText = QStringLiteral("該当するデータは表示できません。");
const QString NotFoundDataText = QStringLiteral("該当するデータは見つかりませんでした。");
const QString NoAddressText = QStringLiteral("該当する住所は見つかりませんでした。");

// The town's index in the wrapper.
constexpr int TownIndexRole = Qt::UserRole;

// An invalid colour means "back to normal": the text roles are then taken from the application
// palette. Both WindowText and ButtonText are set so that one call works for labels and for
// buttons.
void SetTextColor(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText,
               color.isValid() ? color : QApplication::palette().color(QPalette::WindowText));
    p.setColor(QPalette::ButtonText,
               color.isValid() ? color : QApplication::palette().color(QPalette::ButtonText));
    w->setPalette(p);
}

QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = Named<QTreeWidget>(parent, name);
    list->setRootIsDecorated(false);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    return list;
}

// Gives the row of the selected item, or -1 when none is selected. It asks for the selection and
// not the current item, because Qt can keep a current item that is no longer selected.
int SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

// Making the first row current raises the selection signal, so on a city list this call also fills
// the town list, which takes the focus for itself. Focus is set last here so that the city list
// gets it back.
void SelectFirst(QTreeWidget* list, bool focus)
{
    if (list->topLevelItemCount() == 0)
        return;
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    if (focus)
        list->setFocus();
}

} // namespace

TDicSearch::TDicSearch(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DicSearch"));
    setWindowTitle(QStringLiteral("検索"));
    setFixedSize(565, 485);
    // Kept as the parent for messages raised while the dialog itself is still hidden; see
    // MessageOwner.
    m_ownerWindow = owner ? owner->window() : nullptr;

    auto* v = new QVBoxLayout(this);
    pgctlDicSch = Named<QStackedWidget>(this, "pgctlDicSch");
    tabstSearch = Named<QWidget>(pgctlDicSch, "tabstSearch");
    auto* sv = new QVBoxLayout(tabstSearch);
    sv->setContentsMargins(0, 0, 0, 0);
    pgctlDicType = Named<QTabWidget>(tabstSearch, "pgctlDicType");
    sv->addWidget(pgctlDicType);
    tabstTelSch = BuildTab(TabTel, QStringLiteral("検索する電話番号を入力してください。"), 13);
    tabstPosSch = BuildTab(TabPos, QStringLiteral("検索する郵便番号を入力してください。"), 8);
    tabstAdrsSch = BuildTab(TabAdrs, QStringLiteral("検索する住所を入力してください。"), 200);
    pgctlDicType->addTab(tabstTelSch, QStringLiteral("電話番号検索"));
    pgctlDicType->addTab(tabstPosSch, QStringLiteral("郵便番号検索"));
    pgctlDicType->addTab(tabstAdrsSch, QStringLiteral("住所検索"));
    pgctlDicType->tabBar()->installEventFilter(this);
    // Connected after the tabs are added, so the change of current tab caused by the first addTab
    // does not reach TabChange. The constructor calls TabChange itself at its end instead.
    connect(pgctlDicType, &QTabWidget::currentChanged, this, [this] { TabChange(); });
    pgctlDicSch->addWidget(tabstSearch);
    pgctlDicSch->addWidget(BuildListPage());
    v->addWidget(pgctlDicSch);

    btnPrior = MakeButton(this, "btnPrior", QStringLiteral("戻る"));
    btnDecision = MakeButton(this, "btnDecision", QStringLiteral("決定"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    v->addLayout(ButtonRow({btnPrior, btnDecision, btnCancel}));
    btnPrior->setVisible(false);
    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnDecision, &QPushButton::clicked, this, [this] { btnDecisionClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // These members are second names for the widgets that BuildTab stored in m_tabs, so they can
    // be set only after all three tabs are built. Both names point to the same widget.
    edtTelSch = m_tabs[TabTel].edit;
    edtPosSch = m_tabs[TabPos].edit;
    edtAdrsSch = m_tabs[TabAdrs].edit;
    bbtnTelSch = m_tabs[TabTel].button;
    bbtnPosSch = m_tabs[TabPos].button;
    bbtnAdrsSch = m_tabs[TabAdrs].button;
    lblTelSch = m_tabs[TabTel].label;
    lblPosSch = m_tabs[TabPos].label;
    lblAdrsSch = m_tabs[TabAdrs].label;
    lvTelCity = m_tabs[TabTel].city;
    lvPosCity = m_tabs[TabPos].city;
    lvAdrsCity = m_tabs[TabAdrs].city;
    lvTelTown = m_tabs[TabTel].town;
    lvPosTown = m_tabs[TabPos].town;
    lvAdrsTown = m_tabs[TabAdrs].town;
    cbxTelViewKana = m_tabs[TabTel].kana;
    cbxPosViewKana = m_tabs[TabPos].kana;
    cbxAdrsViewKana = m_tabs[TabAdrs].kana;
    rbPosViewTown = m_tabs[TabPos].viewTown;
    rbPosViewOhguchi = m_tabs[TabPos].viewOhguchi;
    rbAdrsViewTown = m_tabs[TabAdrs].viewTown;
    rbAdrsViewOhguchi = m_tabs[TabAdrs].viewOhguchi;
    edtTelSch->setFont([] {
        QFont f;
        f.setPixelSize(19);
        f.setBold(true);
        return f;
    }());
    SetImeMode(edtTelSch, imClose);
    SetImeMode(edtPosSch, imClose);
    SetImeMode(edtAdrsSch, imHira);
    TabChange();
}

TDicSearch::~TDicSearch() = default;

// Builds one tab from the shared layout and stores its widgets in m_tabs[tab]. The name table is
// indexed by tab number; the two empty names in the phone row are not used, because that tab gets
// no radio buttons.
QWidget* TDicSearch::BuildTab(int tab, const QString& prompt, int maxLength)
{
    static const char* const names[3][9] = {
        {"tabstTelSch", "lblTelSch", "edtTelSch", "bbtnTelSch", "lvTelCity", "lvTelTown", "cbxTelViewKana",
         "", ""},
        {"tabstPosSch", "lblPosSch", "edtPosSch", "bbtnPosSch", "lvPosCity", "lvPosTown", "cbxPosViewKana",
         "rbPosViewTown", "rbPosViewOhguchi"},
        {"tabstAdrsSch", "lblAdrsSch", "edtAdrsSch", "bbtnAdrsSch", "lvAdrsCity", "lvAdrsTown",
         "cbxAdrsViewKana", "rbAdrsViewTown", "rbAdrsViewOhguchi"}};
    const auto& n = names[tab];
    TTab& t = m_tabs[size_t(tab)];
    t.prompt = prompt;
    // Created without a parent; addTab in the constructor hands the page to the tab widget, which
    // then owns it.
    t.page = Named<QWidget>(nullptr, n[0]);
    auto* v = new QVBoxLayout(t.page);
    t.label = Named<QLabel>(t.page, n[1], prompt);
    v->addWidget(t.label);
    t.edit = Named<QLineEdit>(t.page, n[2]);
    t.edit->setMaxLength(maxLength);
    t.button = Named<QToolButton>(t.page, n[3]);
    t.button->setText(QStringLiteral("検索"));
    SetButtonPicture(t.button, QStringLiteral("SEARCH"));
    t.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* row = new QHBoxLayout;
    row->addWidget(t.edit, 1);
    row->addWidget(t.button);
    v->addLayout(row);
    // Enter in the edit clicks the button, so both ways of starting a search pass through
    // bbtnSchClick.
    connect(t.edit, &QLineEdit::returnPressed, t.button, &QToolButton::click);
    connect(t.button, &QToolButton::clicked, this, [this, tab] { bbtnSchClick(tab); });
    if (tab == TabTel) {
        chkSaveTel =
            Named<QCheckBox>(t.page, "chkSaveTel", QStringLiteral("検索した番号の市外局番を保存する"));
        PaintCheckedBlue(chkSaveTel);
        chkSaveTel->setVisible(false);
        connect(chkSaveTel, &QCheckBox::toggled, this, [this] { edtTelSch->setFocus(); });
        v->addWidget(chkSaveTel);
    }
    auto* lists = new QHBoxLayout;
    t.city = MakeList(t.page, n[4], {QString()});
    t.city->setHeaderHidden(true);
    t.city->setFixedWidth(tab == TabAdrs ? 190 : 150);
    t.town = MakeList(t.page, n[5], {QStringLiteral("〒"), QString(), QStringLiteral("住所")});
    t.town->header()->setStretchLastSection(false);
    t.town->setColumnWidth(0, 76);
    t.town->setColumnWidth(1, 28);
    t.town->setColumnWidth(2, 360);
    lists->addWidget(t.city);
    lists->addWidget(t.town, 1);
    v->addLayout(lists, 1);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("表示カナ")));
    t.kana = Named<QComboBox>(t.page, n[6]);
    t.kana->addItems(DicKanaFilterItems());
    t.kana->setMaxVisibleItems(11);
    t.kana->setCurrentIndex(0);
    filters->addWidget(t.kana);
    // Only the postal and address tabs can switch between towns and large offices. FillTownList
    // therefore tests viewOhguchi for null before reading it.
    if (tab != TabTel) {
        filters->addSpacing(16);
        filters->addWidget(new QLabel(QStringLiteral("表示種類")));
        t.viewTown = Named<QRadioButton>(t.page, n[7], QStringLiteral("町大字一覧"));
        t.viewOhguchi = Named<QRadioButton>(t.page, n[8], QStringLiteral("大口事業所等名一覧"));
        t.viewTown->setChecked(true);
        PaintCheckedBlue(t.viewTown);
        PaintCheckedBlue(t.viewOhguchi);
        filters->addWidget(t.viewTown);
        filters->addWidget(t.viewOhguchi);
        for (QRadioButton* rb : {t.viewTown, t.viewOhguchi}) {
            connect(rb, &QRadioButton::clicked, this, [this, tab] { rbViewTypeClick(tab); });
            rb->installEventFilter(this);
        }
    }
    filters->addStretch(1);
    v->addLayout(filters);
    // Connected after the items and the first index are set, so building the combo triggers no
    // refill. The filter is applied while town rows are created, so a new choice rebuilds the
    // list, and only when a city is selected.
    connect(t.kana, &QComboBox::currentIndexChanged, this, [this, tab] {
        if (SelectedRow(m_tabs[size_t(tab)].city) >= 0)
            FillTownList(tab);
    });
    connect(t.city, &QTreeWidget::itemSelectionChanged, this, [this, tab] { CityChanged(tab); });
    connect(t.town, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            ChooseOrListHits();
    });
    // The viewports are watched as well as the lists, because an item view receives mouse events
    // on its viewport but key events on itself.
    for (QWidget* w : {static_cast<QWidget*>(t.city), static_cast<QWidget*>(t.town),
                       static_cast<QWidget*>(t.kana), t.city->viewport(), t.town->viewport()})
        w->installEventFilter(this);
    return t.page;
}

// Builds the second page, shown when a phone number has several hits in the address book or the
// directory. FillHitList fills its list and ChooseOrListHits sets its labels.
QWidget* TDicSearch::BuildListPage()
{
    tabstTelList = Named<QWidget>(pgctlDicSch, "tabstTelList");
    auto* v = new QVBoxLayout(tabstTelList);
    lblTelList1 = Named<QLabel>(tabstTelList, "lblTelList1");
    lblTelList2 = Named<QLabel>(tabstTelList, "lblTelList2", ChooseFromListText);
    pnlSchTel = Named<QLabel>(tabstTelList, "pnlSchTel");
    pnlSchKey = Named<QLabel>(tabstTelList, "pnlSchKey");
    for (QLabel* panel : {pnlSchTel, pnlSchKey}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(60);
    }
    QFont big = pnlSchTel->font();
    big.setPixelSize(19);
    big.setBold(true);
    pnlSchTel->setFont(big);
    pnlSchTel->setMinimumWidth(200);
    v->addWidget(lblTelList1);
    auto* row = new QHBoxLayout;
    row->addWidget(pnlSchTel);
    row->addWidget(pnlSchKey);
    row->addStretch(1);
    v->addLayout(row);
    v->addWidget(lblTelList2);
    lvTelList =
        MakeList(tabstTelList, "lvTelList", {QStringLiteral("種類"), QStringLiteral("名称"), QString()});
    lvTelList->setColumnWidth(0, 88);
    lvTelList->setColumnWidth(1, 300);
    lvTelList->setColumnWidth(2, 108);
    lvTelList->installEventFilter(this);
    lvTelList->viewport()->installEventFilter(this);
    connect(lvTelList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            ChooseOrListHits();
    });
    v->addWidget(lvTelList, 1);
    return tabstTelList;
}

// Shows the tabs the flags ask for. Either phone flag shows the phone tab, but only
// dsTelWithDirectory lets RunPhoneSearch look in the directory; with dsTelOnly alone it goes to
// the exchange codes.
void TDicSearch::Configure(int flags, bool addressBookFirst, bool showSaveBox)
{
    pgctlDicType->setTabVisible(TabTel, (flags & (dsTelWithDirectory | dsTelOnly)) != 0);
    pgctlDicType->setTabVisible(TabPos, (flags & dsPostal) != 0);
    pgctlDicType->setTabVisible(TabAdrs, (flags & dsAddress) != 0);
    m_directoryAllowed = (flags & dsTelWithDirectory) != 0;
    m_addressBookFirst = addressBookFirst;
    m_showSaveBox = showSaveBox;
    chkSaveTel->setVisible(showSaveBox);
}

bool TDicSearch::SaveBoxShown() const
{
    return m_showSaveBox;
}

// The tab widget reports -1 when it has no current tab. Clamping to 0..2 keeps the value usable as
// an index into m_tabs and TabHelpContexts.
int TDicSearch::CurrentTab() const
{
    return qBound(0, pgctlDicType->currentIndex(), 2);
}

// Sets ResultKind back to the plain tab number, which also drops an address book or directory kind
// left by an earlier phone search. BuildResult then reads the town list of this tab again.
void TDicSearch::TabChange()
{
    ResultKind = CurrentTab();
    m_tabHelpContext = TabHelpContexts[ResultKind];
    SetHelpContext(this, m_tabHelpContext);
}

// A hidden dialog cannot sensibly carry a message box, so until it is shown messages belong to the
// owner's window, or to the active window when there is no owner.
QWidget* TDicSearch::MessageOwner()
{
    if (isVisible())
        return this;
    return m_ownerWindow ? m_ownerWindow.data() : QApplication::activeWindow();
}

void TDicSearch::ShowError(const QString& message)
{
    MessageBoxPos(MessageOwner(), message, ProductTitle, MsgSeam::MbIconStop);
}

void TDicSearch::SetStatus(int tab, const QString& text, bool maroon)
{
    QLabel* label = m_tabs[size_t(tab)].label;
    label->setText(text);
    SetTextColor(label, maroon ? Maroon : QColor());
}

// Starts the dialog with a given text and searches at once. Returns 1 when the search already
// settled on a result, 9 when a phone search was rejected, cancelled or failed, and 0 otherwise.
// Postal and address searches report 0 even when nothing was found; their outcome shows in the
// status label.
int TDicSearch::StartSearch(int kind, const QString& text)
{
    kind = qBound(0, kind, 2);
    const QString start = kind == TabAdrs ? text : DicStartText(text);
    pgctlDicType->setCurrentIndex(kind);
    m_tabs[size_t(kind)].edit->setText(start);
    // setCurrentIndex sends no signal when the tab is already current, so TabChange is called
    // directly to make sure ResultKind and the help context match.
    TabChange();
    int result = 0;
    // With no text there is nothing to search; the phone tab only offers the saved area code as a
    // start, if the save box is in use.
    if (start.isEmpty()) {
        if (SaveBoxShown() && kind == TabTel)
            LoadSavedAreaCode();
    } else if (kind == TabTel) {
        result = RunPhoneSearch();
    } else {
        m_tabs[size_t(kind)].button->click();
    }
    // A single phone hit runs through to btnDecisionClick inside the search, so m_decided can be
    // true here before the dialog has ever been shown.
    return m_decided ? 1 : result;
}

// Returns 0 when the search may go on, or 1 after setting the status text and putting the focus
// back in the edit. An address is only checked for being blank; phone and postal input go through
// CheckDicNumberInput. Empty input shows the tab's prompt in the normal colour, the other problems
// appear in maroon.
int TDicSearch::CheckInput(int tab)
{
    TTab& t = m_tabs[size_t(tab)];
    const TDicInputCheck check = tab == TabAdrs
                                     ? (t.edit->text().trimmed().isEmpty() ? dicInputEmpty : dicInputOk)
                                     : CheckDicNumberInput(t.edit->text());
    switch (check) {
    case dicInputOk:
        return 0;
    case dicInputEmpty:
        SetStatus(tab, t.prompt, false);
        break;
    case dicInputBadChar:
        SetStatus(tab, DicBadCharText, true);
        break;
    case dicInputHyphensOnly:
        SetStatus(tab, DicHyphensOnlyText, true);
        break;
    }
    t.edit->setFocus();
    return 1;
}

void TDicSearch::bbtnSchClick(int tab)
{
    if (tab == TabTel) {
        RunPhoneSearch();
        return;
    }
    if (CheckInput(tab) != 0)
        return;
    // The phone tab has returned by now, because RunPhoneSearch clears its own lists. Here a
    // non-zero code empties both lists, so towns from an earlier search cannot be chosen under a
    // failed one.
    const int rc = tab == TabPos ? SearchPostalCode() : SearchAddress();
    if (rc != 0)
        ClearLists(tab);
    else if (isVisible())
        m_tabs[size_t(tab)].city->setFocus();
}

// Empties the city and town lists with the city list's signals blocked, so that clearing does not
// call CityChanged.
void TDicSearch::ClearLists(int tab)
{
    TTab& t = m_tabs[size_t(tab)];
    const QSignalBlocker block(t.city);
    t.city->clear();
    t.town->clear();
    // Forgets the loaded row. If row 0 was loaded before and the new search also selects row 0,
    // CityChanged would otherwise take it as already shown and leave the town list empty.
    t.loaded = -1;
}

// Tries the sources in order: address book, directory, exchange codes. In the book's answer 0
// means use its hits, 8 means go on to the next source and 9 means stop. Returns 9 for rejected
// input or a stop, else 0, even when the exchange search found nothing.
int TDicSearch::RunPhoneSearch()
{
    if (CheckInput(TabTel) != 0)
        return 9;
    m_matchedField.clear();
    const int book = m_addressBookFirst ? SearchAddressBook() : 8;
    int final = 0;
    if (book == 0) {
        ResultKind = rkAddressBook;
        ChooseOrListHits();
    } else if (book == 8) {
        // Starts as "not found", so that without the directory the exchange search runs straight
        // away.
        int dir = 1;
        if (m_directoryAllowed) {
            dir = SearchDirectoryPhone();
            // Has to be set before SearchExchangeCode, because that call fills the town list, and
            // FillTownList reads this flag to choose its status text.
            m_notDisplayable = dir == KELVOR_NOT_SHOWN;
        }
        if (dir == 0) {
            ResultKind = rkDirectory;
            ChooseOrListHits();
        } else {
            final = SearchExchangeCode();
            if (final == 0 && isVisible())
                lvTelCity->setFocus();
        }
    } else {
        return 9;
    }
    // final is non-zero only when the exchange search failed. A hit in the book or the directory
    // leaves it at 0, so the area code is saved in those cases too.
    if (final != 0)
        ClearLists(TabTel);
    else if (SaveBoxShown())
        SaveAreaCode();
    return 0;
}

// Looks for the number in four indexed fields and asks the user whether to use what it found.
// Returns 0 for Yes, 8 for No, for no match or when there is no address book, and 9 for Cancel or
// a table error.
int TDicSearch::SearchAddressBook()
{
    m_adrsHits.clear();
    m_adrsRecNos.clear();
    m_haveAdrsHits = true;
    if (!m_book)
        return 8;
    const AnsiString digits = KeepNumberChars(ToAnsi(edtTelSch->text()), KeepDigits);
    static const char* const indexes[] = {"Tel", "Fax", "Portable1", "Portable2"};
    static const QString fieldNames[] = {QStringLiteral("TEL"), QStringLiteral("FAX"),
                                         QStringLiteral("携帯１"), QStringLiteral("携帯２")};
    try {
        // A table object of its own: the shared cursor keeps its index and position.
        Table table(m_book->session());
        table.setDatabaseName(m_book->databaseName());
        table.setTableName(m_book->tableName());
        table.open();
        // Stops at the first field that has matches, so every hit comes from the one field named
        // in m_matchedField. A number stored both as Tel and as Fax is reported under TEL only.
        for (int i = 0; i < 4 && m_adrsHits.isEmpty(); ++i) {
            const QString name = QLatin1String(indexes[i]);
            table.setIndexName(name);
            // findNearest stops at the first record at or after the key, which may be a different
            // number, so the loop compares before taking a record. Equal keys lie next to each
            // other in the index, so the first difference ends the run. Each name in the table
            // serves as both index and field name.
            table.findNearest({QVariant(digits)});
            while (!table.eof() && TrimAnsiText(table.fieldByName(name).asAnsi()) == digits) {
                TAdrsSchInfo info;
                info.isPerson = table.fieldByName(QStringLiteral("PrivCorp")).asBoolean();
                const AnsiString nameKanji =
                    TrimAnsiText(table.fieldByName(QStringLiteral("NameKanji")).asAnsi());
                // What name holds depends on isPerson: NameKanji for a person, CorpKanji for a
                // company, whose NameKanji goes to contact. FillHitList converts the two fields
                // differently, so it must test isPerson first.
                if (info.isPerson) {
                    info.name = nameKanji;
                } else {
                    info.name = TrimAnsiText(table.fieldByName(QStringLiteral("CorpKanji")).asAnsi());
                    info.contact = nameKanji;
                }
                m_adrsHits.append(info);
                // Kept in step with m_adrsHits: the same index gives the hit and its record
                // number, and m_chosen relies on that.
                m_adrsRecNos.append(qint32(table.fieldByName(QStringLiteral("RecNo")).asInteger()));
                table.next();
            }
            if (!m_adrsHits.isEmpty())
                m_matchedField = fieldNames[i];
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return 9;
    }
    if (m_adrsHits.isEmpty())
        return 8;
    const int answer = MessageBoxPos(
        MessageOwner(),
        QStringLiteral(
            "アドレス帳の中に該当するデータが見つかりました  \r\nこのデータを照会しますか？  \r\n\r\n"
            "照会しない場合はCDを検索します  \r\n\r\nキャンセルすると検索を中止します  "),
        ProductTitle, MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion);
    if (answer == MsgSeam::IdYes) {
        if (isVisible())
            activateWindow();
        m_hitCount = int(m_adrsHits.size());
        return 0;
    }
    // Anything but Yes or No, such as closing the box, counts as Cancel and stops the whole phone
    // search.
    return answer == MsgSeam::IdNo ? 8 : 9;
}

// Asks the directory library for the number and keeps up to DirTelBlockSize hits in m_dirHits.
// Returns KELVOR_OK with at least one hit; any other value sends RunPhoneSearch on to the exchange
// codes. The library is loaded for this one call and freed before the code is looked at, so no
// return path leaves it loaded.
int TDicSearch::SearchDirectoryPhone()
{
    TBusyCursor busy;
    const AnsiString digits = KeepNumberChars(ToAnsi(edtTelSch->text()), KeepDigits);
    // Fewer than two digits count as not found, without loading the library.
    if (digits.size() < 2)
        return 1;
    LoadDirSearchLibrary(ProgramFolder);
    TDirTelRequestRec request;
    std::memset(&request, 0, sizeof request);
    SetField(request.Tel, digits);
    request.Fixed1 = 1;
    SetDirFolderField(request.DataFolder, DirDataFolder(HddInstalled, HddInstallFolder, DiscFolder));
    SetDirFolderField(request.DicFolder, ProgramFolder + QStringLiteral("Dic/"));
    // Clears hits of the previous search. The loop further down walks the whole block and not just
    // m_hitCount entries, and it passes over the unused ones by their empty number.
    std::memset(m_dirHits.data(), 0, sizeof(TDirDetailRec) * m_dirHits.size());
    int32_t count = 0;
    int rc = DirSearchTel(&request, m_dirHits.data(), &count);
    FreeDirSearchLibrary();
    if (rc != KELVOR_OK)
        return rc;
    // A count beyond the block is the block; no hits is not found.
    m_hitCount = ClampCount(count, DirTelBlockSize);
    if (m_hitCount == 0)
        return KELVOR_NONE;
    for (TDirDetailRec& hit : m_dirHits) {
        AnsiString number = FieldText(hit.Tel);
        // HyphenatePhone changes the text in place and can lengthen it. It is written back only
        // when it leaves a byte free in the field: with a field of N bytes, at most N-1
        // characters.
        if (!number.isEmpty() && HyphenatePhone(number) == 0 && number.size() < int(sizeof hit.Tel))
            SetField(hit.Tel, number);
    }
    SetStatus(TabTel, m_tabs[TabTel].prompt, false);
    // Puts the hyphenated number of the first hit in the edit. The hit page and SaveAreaCode both
    // read the number from there.
    edtTelSch->setText(ToWide(FieldText(m_dirHits[0].Tel)));
    return rc;
}

// Finds the cities for a phone number's exchange code. Returns 0 with the city list filled, 4 for
// a wrong number, 9 after a dictionary error, or another code when nothing matched. On failure the
// caller clears the lists.
int TDicSearch::SearchExchangeCode()
{
    TBusyCursor busy;
    try {
        // Created at the first search and kept, because FillTownList and BuildResult later read
        // towns and results from the same object.
        if (!m_kykbn)
            m_kykbn = std::make_unique<TKykbnSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        AnsiString hyphenated;
        const int rc = m_kykbn->Search(ToAnsi(edtTelSch->text()), &hyphenated);
        if (rc == 0) {
            edtTelSch->setText(ToWide(hyphenated).trimmed());
            ClearLists(TabTel);
            {
                // The block ends before SelectFirst. Adding rows stays quiet, but the selection
                // that follows has to send its signal, since that is what fills the town list.
                const QSignalBlocker block(lvTelCity);
                for (int i = 0; i < m_kykbn->CityCount(); ++i)
                    new QTreeWidgetItem(lvTelCity, {ToWide(FieldText(m_kykbn->GetCity(i).Name))});
            }
            SelectFirst(lvTelCity, true);
        } else if (rc == 4) {
            SetStatus(TabTel, QStringLiteral("入力した局番に誤りがあります。"), true);
        } else {
            SetStatus(TabTel, QStringLiteral("該当する局番は見つかりませんでした。"), true);
        }
        return rc;
    } catch (const EDictionaryError& e) {
        ShowError(e.Message());
        ClearLists(TabTel);
        return 9;
    }
}

// Works as SearchExchangeCode does, for postal codes: the edit is rewritten with the formatted
// code, then the cities are listed and the first one is selected. A non-zero result makes
// bbtnSchClick clear the lists.
int TDicSearch::SearchPostalCode()
{
    TBusyCursor busy;
    try {
        if (!m_pos)
            m_pos = std::make_unique<TPosSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        AnsiString formatted;
        const int rc = m_pos->Search(ToAnsi(edtPosSch->text()), &formatted);
        if (rc == 0) {
            edtPosSch->setText(ToWide(formatted).trimmed());
            ClearLists(TabPos);
            {
                const QSignalBlocker block(lvPosCity);
                for (int i = 0; i < m_pos->CityCount(); ++i)
                    new QTreeWidgetItem(lvPosCity, {ToWide(FieldText(m_pos->GetCity(i).Name))});
            }
            SelectFirst(lvPosCity, true);
        } else {
            SetStatus(TabPos, rc == 4 ? QStringLiteral("入力した郵便番号に誤りがあります。") : NoAddressText,
                      true);
        }
        return rc;
    } catch (const EDictionaryError& e) {
        ShowError(e.Message());
        ClearLists(TabPos);
        return 9;
    }
}

// Searches by address text, trimmed at both ends. Unlike the other two searches it leaves the edit
// as typed, and each city row joins the prefecture and city names.
int TDicSearch::SearchAddress()
{
    TBusyCursor busy;
    try {
        if (!m_adrs)
            m_adrs = std::make_unique<TAdrsSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        const int rc = m_adrs->Search(ToAnsi(edtAdrsSch->text().trimmed()));
        if (rc == 0) {
            ClearLists(TabAdrs);
            {
                const QSignalBlocker block(lvAdrsCity);
                for (int i = 0; i < m_adrs->CityCount(); ++i) {
                    const TAdrsCityRec city = m_adrs->GetCity(i);
                    new QTreeWidgetItem(lvAdrsCity,
                                        {ToWide(FieldText(city.PrefName) + FieldText(city.CityName))});
                }
            }
            SelectFirst(lvAdrsCity, true);
        } else {
            SetStatus(TabAdrs, rc == 4 ? QStringLiteral("入力した住所に誤りがあります。") : NoAddressText,
                      true);
        }
        return rc;
    } catch (const EDictionaryError& e) {
        ShowError(e.Message());
        ClearLists(TabAdrs);
        return 9;
    }
}

void TDicSearch::CityChanged(int tab)
{
    const int row = SelectedRow(m_tabs[size_t(tab)].city);
    // A row already loaded is left alone. When the event filter selects the same city again after
    // a click on empty space, the town list keeps its rows and its selection.
    if (row >= 0 && row != m_tabs[size_t(tab)].loaded)
        FillTownList(tab);
}

// Rebuilds the town list for the selected city in three steps: read the rows from the tab's
// dictionary, add those that pass the kana filter, then set selection and status. The kana combo
// and the radio buttons call it directly, because CityChanged would skip a city that is already
// loaded.
void TDicSearch::FillTownList(int tab)
{
    TTab& t = m_tabs[size_t(tab)];
    const int city = SelectedRow(t.city);
    if (city < 0)
        return;
    TBusyCursor busy;
    t.loaded = city;
    t.town->clear();
    // 1 lists large offices and 0 lists towns; the phone tab has no radio buttons and so gets 0.
    const int kind = t.viewOhguchi && t.viewOhguchi->isChecked() ? 1 : 0;
    struct Row
    {
        AnsiString reading, postal, name, office;
    };
    QList<Row> rows;
    try {
        if (tab == TabTel && m_kykbn) {
            if (m_kykbn->ListTowns(city) == 0)
                for (int i = 0; i < m_kykbn->TownCount(); ++i) {
                    const TKykbnTownRec town = m_kykbn->GetTown(i);
                    rows.append({FieldText(town.Head), FieldText(town.PostalCode), FieldText(town.Name), {}});
                }
        } else if (tab == TabPos && m_pos) {
            if (m_pos->ListTowns(city, kind) == 0)
                for (int i = 0; i < m_pos->TownCount(); ++i) {
                    const TPosTownRec town = m_pos->GetTown(i);
                    rows.append({FieldText(town.Reading), FieldText(town.PostalCode), FieldText(town.Name),
                                 kind == 1 ? FieldText(m_pos->GetOffice(i).Name) : AnsiString()});
                }
        } else if (tab == TabAdrs && m_adrs) {
            if (m_adrs->ListTowns(city, kind) == 0)
                for (int i = 0; i < m_adrs->TownCount(); ++i) {
                    const TAdrsTownRec town = m_adrs->GetTown(i);
                    rows.append({FieldText(town.Reading), FieldText(town.PostalCode), FieldText(town.Name),
                                 kind == 1 ? FieldText(m_adrs->GetOffice(i).Name) : AnsiString()});
                }
        }
    } catch (const EDictionaryError& e) {
        ShowError(e.Message());
        rows.clear();
    }
    const int filter = t.kana->currentIndex();
    QString lastHead;
    bool first = true;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (r.reading.isEmpty() && r.name.isEmpty())
            continue;
        if (!DicKanaFilterPasses(filter, r.reading))
            continue;
        const QString head = DicGroupHead(r.reading);
        auto* item = new QTreeWidgetItem(t.town);
        item->setText(0, ToWide(FormatPostalCode(r.postal)));
        // The group head is shown only where it changes. Rows with heads A, A, B show A, nothing,
        // B.
        if (first || head != lastHead)
            item->setText(1, head);
        item->setText(2, ToWide(r.name));
        if (kind == 1)
            item->setText(3, ToWide(r.office));
        // Stores the row's index in the dictionary's own list, which differs from its place on
        // screen once rows are filtered out. If rows 0 and 1 are skipped, the first visible item
        // carries 2, and BuildResult passes that 2 on.
        item->setData(0, TownIndexRole, i);
        lastHead = head;
        first = false;
    }
    // In the postal and address lists, a town name under several codes carries its code beside it, so that
    // the rows stay apart however the list is scrolled; when the first row is such a town nothing is
    // preselected: nothing in the dictionary tells which part of the town each code serves.
    bool firstShared = false;
    if (tab != TabTel && kind == 0) {
        // Counts the different codes for each town name among the visible rows. This must finish
        // before the labels below change, since the name in column 2 is the key. A name with two
        // codes gets both rows labelled; a name listed twice with the same code has a set of one
        // and stays as it is.
        QHash<QString, QSet<QString>> codesOf;
        for (int i = 0; i < t.town->topLevelItemCount(); ++i)
            codesOf[t.town->topLevelItem(i)->text(2)].insert(t.town->topLevelItem(i)->text(0));
        for (int i = 0; i < t.town->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = t.town->topLevelItem(i);
            if (codesOf.value(item->text(2)).size() < 2)
                continue;
            firstShared = firstShared || i == 0;
            item->setText(2, item->text(2) + QStringLiteral("（〒") + item->text(0) + QStringLiteral("）"));
        }
    }
    if (t.town->topLevelItemCount() > 0 && firstShared) {
        t.town->setFocus();
        SetStatus(tab, QStringLiteral("同じ町名に郵便番号が複数あります。住所に合う行を選択してください。"),
                  false);
    } else if (t.town->topLevelItemCount() > 0) {
        SelectFirst(t.town, true);
        QString status;
        if (tab == TabPos)
            status = QStringLiteral("郵便番号検索結果から住所を選択してください。");
        else if (tab == TabAdrs)
            status = QStringLiteral("住所検索結果から住所を選択してください。");
        else
            status = (m_directoryAllowed ? (m_notDisplayable ? NotShownText : NotFoundDataText) : QString()) +
                     QStringLiteral("局番検索結果から住所を選択してください。");
        SetStatus(tab, status, false);
    } else {
        SetStatus(tab, NoAddressText, true);
    }
}

// Switches the columns before the list is refilled, so that the office names in column 3 have a
// column to appear in. The address and office columns take 190 each, together the 380 that the
// address column has alone.
void TDicSearch::rbViewTypeClick(int tab)
{
    TTab& t = m_tabs[size_t(tab)];
    const bool offices = t.viewOhguchi->isChecked();
    if (offices) {
        t.town->setColumnCount(4);
        t.town->setHeaderLabels(
            {QStringLiteral("〒"), QString(), QStringLiteral("住所"), QStringLiteral("大口事業所等名")});
        t.town->setColumnWidth(2, 190);
        t.town->setColumnWidth(3, 190);
    } else {
        t.town->setColumnCount(3);
        t.town->setColumnWidth(2, 380);
    }
    if (SelectedRow(t.city) >= 0)
        FillTownList(tab);
}

// The common end of a search hit and of a double click or Enter in a list. On the hit page it
// decides on the selected row. On the search page, phone hits other than exactly one open the hit
// page: 3 hits are listed, while 1 is decided at once as index 0. For dictionary results m_chosen
// is left alone, because BuildResult reads the town list.
void TDicSearch::ChooseOrListHits()
{
    if (pgctlDicSch->currentWidget() == tabstTelList) {
        m_chosen = SelectedRow(lvTelList);
        btnDecisionClick();
        return;
    }
    if ((ResultKind == rkAddressBook || ResultKind == rkDirectory) && m_hitCount != 1) {
        pgctlDicSch->setCurrentWidget(tabstTelList);
        SetHelpContext(this, m_listHelpContext);
        pnlSchTel->setText(edtTelSch->text());
        pnlSchKey->setText(m_matchedField);
        pnlSchKey->setVisible(ResultKind == rkAddressBook && !m_matchedField.isEmpty());
        btnPrior->setVisible(true);
        lblTelList1->setText(ResultKind == rkAddressBook
                                 ? QStringLiteral("アドレス帳に複数のデータが見つかりました。")
                                 : QStringLiteral("電話帳データに複数のデータが見つかりました。"));
        FillHitList();
        return;
    }
    if (ResultKind == rkAddressBook || ResultKind == rkDirectory)
        m_chosen = 0;
    btnDecisionClick();
}

// Adds the rows in the order of the hits, without skipping any, so that a row number in this list
// can be used directly as m_chosen.
void TDicSearch::FillHitList()
{
    lvTelList->clear();
    const QString person = QStringLiteral("個人");
    const QString company = QStringLiteral("会社");
    if (ResultKind == rkAddressBook) {
        for (const TAdrsSchInfo& hit : m_adrsHits) {
            if (hit.isPerson)
                new QTreeWidgetItem(lvTelList, {person, HexTextToWide(hit.name), QString()});
            else
                new QTreeWidgetItem(lvTelList, {company, ToWide(hit.name), HexTextToWide(hit.contact)});
        }
    } else {
        for (int i = 0; i < m_hitCount; ++i) {
            qint32 flag;
            // Copied out by its byte offset, so the read does not depend on how the field is
            // aligned within the record. The value 99 marks a person; any other value is shown as
            // a company.
            std::memcpy(&flag,
                        reinterpret_cast<const char*>(&m_dirHits[size_t(i)]) +
                            offsetof(TDirDetailRec, PersonFlag),
                        sizeof flag);
            new QTreeWidgetItem(lvTelList, {flag == 99 ? person : company,
                                            ToWide(FieldText(m_dirHits[size_t(i)].Name)), QString()});
        }
    }
    SelectFirst(lvTelList, true);
}

// Turns the current choice into m_result according to ResultKind, which holds either a tab number
// or one of the rk kinds. Returns false when there is nothing to choose from, the index is out of
// range or the dictionary fails; the dialog then stays open.
bool TDicSearch::BuildResult()
{
    m_result = TDicResultRec();
    m_rowChosen = true;
    try {
        switch (ResultKind) {
        case TabTel:
            if (!m_kykbn || lvTelCity->topLevelItemCount() == 0 || lvTelTown->topLevelItemCount() == 0)
                return false;
            {
                const QList<QTreeWidgetItem*> sel = lvTelTown->selectedItems();
                // With no row selected the index is -1 and m_rowChosen becomes false, but the
                // result is still built. This can happen after FillTownList leaves a town with
                // several codes unselected.
                const int town = sel.isEmpty() ? -1 : sel.first()->data(0, TownIndexRole).toInt();
                m_rowChosen = town >= 0;
                m_result = DicResultFromKykbn(m_kykbn->GetResult(town, true));
            }
            return true;
        case TabPos:
        case TabAdrs: {
            const TTab& t = m_tabs[size_t(ResultKind)];
            if (t.city->topLevelItemCount() == 0 || t.town->topLevelItemCount() == 0)
                return false;
            const QList<QTreeWidgetItem*> sel = t.town->selectedItems();
            const int town = sel.isEmpty() ? -1 : sel.first()->data(0, TownIndexRole).toInt();
            m_rowChosen = town >= 0;
            if (ResultKind == TabPos && m_pos)
                m_result = DicResultFromDicAdrs(m_pos->GetResult(town, true));
            else if (ResultKind == TabAdrs && m_adrs)
                m_result = DicResultFromDicAdrs(m_adrs->GetResult(town, true));
            else
                return false;
            return true;
        }
        case rkDirectory:
            if (m_chosen < 0 || m_chosen >= m_hitCount)
                return false;
            m_result = DicResultFromDirectory(m_dirHits[size_t(m_chosen)]);
            return true;
        case rkAddressBook:
            // Only checks the index; m_result stays empty for an address book hit, and the record
            // is reached through GetChosenRecNo.
            return m_chosen >= 0 && m_chosen < m_adrsRecNos.size();
        default:
            return false;
        }
    } catch (const EDictionaryError& e) {
        ShowError(e.Message());
        return false;
    }
}

// Reads the hit page's selection again, since the button can be pressed after the row has changed.
// m_decided is what StartSearch checks, so it is set along with accept, which may run while the
// dialog is hidden.
void TDicSearch::btnDecisionClick()
{
    if (pgctlDicSch->currentWidget() == tabstTelList)
        m_chosen = SelectedRow(lvTelList);
    if (!BuildResult())
        return;
    m_decided = true;
    accept();
}

// Returns from the hit page to the search page. TabChange has to run here: otherwise ResultKind
// would still name the address book or directory, and the next decision would use the old hits.
void TDicSearch::btnPriorClick()
{
    pgctlDicSch->setCurrentWidget(tabstSearch);
    TabChange();
    TEnterMovesFocus::focusWithCaretAtEnd(m_tabs[size_t(CurrentTab())].edit);
    btnPrior->setVisible(false);
}

// Gives the address book record number of the chosen hit, or -1 when the book was not searched or
// the index is outside its hits.
int TDicSearch::GetChosenRecNo() const
{
    if (!m_haveAdrsHits || m_chosen < 0 || m_chosen >= m_adrsRecNos.size())
        return -1;
    return m_adrsRecNos[m_chosen];
}

void TDicSearch::LoadSavedAreaCode()
{
    // The leading :: calls the free function; without it the name would find this member function.
    const TSavedAreaCode saved = ::LoadSavedAreaCode(DataRootFolder);
    chkSaveTel->setChecked(saved.save);
    if (saved.save) {
        edtTelSch->setText(saved.tel);
        // Places the caret after the area code, so the user can type the rest of the number.
        edtTelSch->setCursorPosition(int(edtTelSch->text().size()));
    }
}

// Passes on the state of the box each time, also when it is not ticked; tel is then left at its
// default. The code is taken from the edit, which a directory or exchange hit has already
// rewritten with hyphens.
void TDicSearch::SaveAreaCode()
{
    TSavedAreaCode value;
    value.save = chkSaveTel->isChecked();
    if (value.save)
        value.tel = AreaCodeToSave(edtTelSch->text());
    SaveSavedAreaCode(DataRootFolder, value);
}

// A search may have run before the dialog was shown, when focus could not be given usefully. The
// focus is set here from what that search left: the hit page, a filled city list, or else the
// edit.
void TDicSearch::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (pgctlDicSch->currentWidget() == tabstTelList) {
        lvTelList->setFocus();
        return;
    }
    const TTab& t = m_tabs[size_t(CurrentTab())];
    if (t.city->topLevelItemCount() > 0)
        t.city->setFocus();
    else
        TEnterMovesFocus::focusWithCaretAtEnd(t.edit);
}

bool TDicSearch::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && watched == pgctlDicType->tabBar()) {
        // The wheel over the tabs turns them round, skipping hidden ones.
        const auto* wheel = static_cast<QWheelEvent*>(e);
        // Turning the wheel down moves to the next tab, any other turn to the previous one.
        const int step = wheel->angleDelta().y() < 0 ? 1 : -1;
        int index = pgctlDicType->currentIndex();
        for (int n = 0; n < 3; ++n) {
            // Adding 3 keeps the value from going negative: from tab 0 backwards, (0 - 1 + 3) % 3
            // is 2. Three rounds are enough to come back to the starting tab when no other is
            // visible.
            index = (index + step + 3) % 3;
            if (pgctlDicType->isTabVisible(index))
                break;
        }
        pgctlDicType->setCurrentIndex(index);
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // From here on only Enter is handled. It moves from city to town and then chooses, or from
        // the radio buttons to the kana combo and onwards. Returning true keeps the key from the
        // dialog, where it could press a default button.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return QDialog::eventFilter(watched, e);
        if (watched == lvTelList) {
            btnDecision->setFocus();
            return true;
        }
        for (TTab& t : m_tabs) {
            if (watched == t.city) {
                t.town->setFocus();
                return true;
            }
            if (watched == t.town) {
                // Enter in an empty town list does nothing, but it is still consumed.
                if (t.town->topLevelItemCount() > 0)
                    ChooseOrListHits();
                return true;
            }
            if (watched == t.viewTown || watched == t.viewOhguchi) {
                t.kana->setFocus();
                return true;
            }
            if (watched == t.kana) {
                if (QWidget* next = TEnterMovesFocus::nextInTabOrder(t.kana))
                    TEnterMovesFocus::focusWithCaretAtEnd(next);
                return true;
            }
        }
    }
    // The event is only observed and still goes to the list. The check is queued because the list
    // changes its selection after this filter returns.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        // A press that leaves no row selected selects the focused row again. The list handles the event after
        // this filter, so the selection is looked at once it has.
        for (QTreeWidget* list :
             {lvTelCity, lvPosCity, lvAdrsCity, lvTelTown, lvPosTown, lvAdrsTown, lvTelList})
            if (watched == list->viewport())
                QMetaObject::invokeMethod(
                    list,
                    [list] {
                        if (list->selectedItems().isEmpty() && list->currentItem())
                            list->currentItem()->setSelected(true);
                    },
                    Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, e);
}
