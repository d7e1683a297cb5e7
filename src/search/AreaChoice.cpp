// The area lists, listing period and phone kinds of the directory search windows.
#include "search/AreaChoice.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "platform/MessageSeam.h"
#include "search/KanaAdrsDic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>

namespace {

// Drives three linked lists, prefecture, city and oaza, from one region combo and turns the
// current selection into the area codes a search uses. Data flows downward: choosing a region
// fills the prefectures, a single chosen prefecture fills the cities, and a single chosen city
// fills the oazas. User clicks and code-made selections both end in AreaListClicked, which
// rebuilds m_areaCodes, refills the lists below and stores the selection for the next comparison.
// The m_updating flag is raised while lists are changed by code, so their selection signals do not
// re-enter that path. The free functions at the end fill and synchronise the period combos and the
// phone-kind boxes.
constexpr int AreaCodeRole = Qt::UserRole;
// Number of child records, handed back to ListCities or ListOazas when the row is opened.
constexpr int ChildCountRole = Qt::UserRole + 1;
// The name without the group head, so readers need not split the tab-separated item text.
constexpr int NameRole = Qt::UserRole + 2;
// The years are listed newest first, so FirstYear is the larger number and the filling loop counts
// down.
constexpr int FirstYear = 2016, LastYear = 1995;

// Area list rows: the group head in a column 24 pixels wide, the name after it.
class TAreaItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws in two passes: the style paints the row without text, then head and name are drawn at
    // fixed offsets so the names line up whether or not a row shows a head.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text left in, the style would draw the raw tab-joined string beneath the two
        // columns.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        const qsizetype tab = text.indexOf(u'\t');
        // At unscaled size the head gets 22 pixels starting at 2, and the name starts at 26.
        const int head = ScaleByDpi(24, 1), pad = ScaleByDpi(2, 1);
        const bool selected = opt.state & QStyle::State_Selected;
        const bool enabled = opt.state & QStyle::State_Enabled;
        // The pen is set by hand because the style no longer draws the text; it must follow
        // selection and the disabled state itself.
        p->setPen(opt.palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                    selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = opt.rect;
        p->drawText(QRect(r.left() + pad, r.top(), head - pad, r.height()), Qt::AlignVCenter, text.left(tab));
        p->drawText(QRect(r.left() + head + pad, r.top(), r.width() - head - pad, r.height()),
                    Qt::AlignVCenter, text.mid(tab + 1));
    }
};

// Appends a row to list, which owns it. The display text is head, tab, name; the tab is what the
// delegate splits at, so it must be present even when head is empty.
QListWidgetItem* AreaItem(QListWidget* list, const QString& head, const QString& name, const AnsiString& code,
                          int childCount)
{
    auto* item = new QListWidgetItem(head + u'\t' + name, list);
    item->setData(AreaCodeRole, code);
    item->setData(ChildCountRole, childCount);
    item->setData(NameRole, name);
    return item;
}

} // namespace

// The dictionary is loaded before the widgets so that the closing SelectRegion(0) finds either a
// ready dictionary or a null m_dic, and all three lists in place.
TAreaChoice::TAreaChoice(QWidget* window, QWidget* parent) : QObject(window), m_window(window)
{
    try {
        m_dic = std::make_unique<TKanaAdrsSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        m_dic->ListPrefectures(AllRegions);
    } catch (const EKanaAdrsSearchError& e) {
        // A null m_dic is the state the other methods test for; the window stays usable, with the
        // lists left empty.
        m_dic.reset();
        MessageBoxPos(window, e.Message(), ProductTitle, MsgSeam::MbIconStop);
    }
    cbxArea = new QComboBox(parent);
    cbxArea->setObjectName(QStringLiteral("cbxArea"));
    for (int r = 0; r < RegionCaptions().size(); ++r)
        cbxArea->addItem(RegionCaptions()[r], r);
    // activated is sent for user choices, not for setCurrentIndex, so SelectRegion can set the
    // combo without calling itself.
    connect(cbxArea, &QComboBox::activated, this, [this](int index) { SelectRegion(index); });

    splitter = new QSplitter(Qt::Horizontal, parent);
    auto areaList = [this](const char* name, AreaList which) {
        auto* l = new QListWidget(splitter);
        l->setObjectName(QString::fromLatin1(name));
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setItemDelegate(new TAreaItemDelegate(l));
        connect(l, &QListWidget::itemSelectionChanged, this, [this, which] {
            if (!m_updating)
                AreaListClicked(which);
        });
        splitter->addWidget(l);
        return l;
    };
    lbxTdfkn = areaList("lbxTdfkn", alPrefecture);
    lbxCity = areaList("lbxCity", alCity);
    lbxOhaza = areaList("lbxOhaza", alOaza);
    lbxCity->setMinimumWidth(ScaleByDpi(140, 1));
    lbxOhaza->setMinimumWidth(ScaleByDpi(140, 1));
    splitter->setChildrenCollapsible(false);
    SelectRegion(0);
}

TAreaChoice::~TAreaChoice() = default;

QListWidget* TAreaChoice::AreaListWidget(AreaList list) const
{
    return list == alPrefecture ? lbxTdfkn : list == alCity ? lbxCity : lbxOhaza;
}

// Leaves the "指定しない" row at index 0 with an empty code. City and oaza code relies on this: row 0
// means no restriction there, whereas row 0 of the prefecture list is a real prefecture.
void TAreaChoice::ResetAreaList(QListWidget* list)
{
    list->clear();
    AreaItem(list, QString(), QStringLiteral("指定しない"), AnsiString(), 0);
}

// Walks the list from the top, so the rows come out ascending. Callers depend on that when they
// take first() as the topmost row or test it for row 0.
QList<int> TAreaChoice::SelectedRows(QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Reads the live selection, not m_remembered. Row 0 counts as a name for prefectures but gives an
// empty text for cities and oazas.
QString TAreaChoice::RememberedName(AreaList which) const
{
    QListWidget* list = AreaListWidget(which);
    const QList<int> rows = SelectedRows(list);
    if (rows.isEmpty() || (list != lbxTdfkn && rows.first() == 0))
        return {};
    return list->item(rows.first())->data(NameRole).toString();
}

bool TAreaChoice::SpecificChosen(AreaList which) const
{
    const QList<int> rows = SelectedRows(AreaListWidget(which));
    return !rows.isEmpty() && rows.first() > 0;
}

// Stores first row and count per list, -1 and 0 when nothing is selected. AreaListClicked judges
// the next click against these values, so this must run after the lower lists have been refilled.
void TAreaChoice::RememberSelections()
{
    for (int l = 0; l < 3; ++l) {
        const QList<int> rows = SelectedRows(AreaListWidget(AreaList(l)));
        m_remembered[l] = {rows.isEmpty() ? -1 : rows.first(), int(rows.size())};
    }
}

// The lists also need a region above 0; enabling the controls for the whole country leaves them
// disabled.
void TAreaChoice::SetEnabled(bool enable)
{
    cbxArea->setEnabled(enable);
    for (QListWidget* l : {lbxTdfkn, lbxCity, lbxOhaza})
        l->setEnabled(enable && m_region > 0);
}

// From the combo, focus skips disabled lists and goes straight to the search button. A null result
// tells the caller that no move is defined for this widget.
QWidget* TAreaChoice::EnterTarget(QWidget* w, QWidget* search) const
{
    if (w == cbxArea)
        return lbxTdfkn->isEnabled() ? static_cast<QWidget*>(lbxTdfkn) : search;
    if (w == lbxOhaza)
        return search;
    return nullptr;
}

// Rebuilds all lists for the region and selects its first prefecture, with city and oaza on
// "指定しない". A region above 0 must have prefectures, since row 0 is used without a test.
void TAreaChoice::SelectRegion(int region)
{
    // Must precede the clear() calls, which can change the selection and would otherwise run
    // AreaListClicked on half-emptied lists.
    m_updating = true;
    m_region = region;
    cbxArea->setCurrentIndex(region);
    lbxTdfkn->clear();
    lbxCity->clear();
    lbxOhaza->clear();
    m_areaCodes.clear();
    if (region == 0 || !m_dic) {
        // The whole country is one entry with an empty code, not an empty list, so a search still
        // gets one condition record.
        m_areaCodes << TAreaCode{};
    } else {
        for (int index : RegionPrefectureIndexes(region)) {
            const TKanaPrefRec pref = m_dic->GetPrefecture(index);
            // The code is padded to two digits, for example 1 becomes "01", so that it matches the
            // two-digit prefix SelectRegionCodes cuts from longer codes.
            AreaItem(lbxTdfkn, QString(), ToWide(FieldText(pref.Name)),
                     QByteArray::number(pref.Code).rightJustified(2, '0'), pref.CityCount);
        }
        lbxTdfkn->item(0)->setSelected(true);
        // The Current flag alone moves the current row and leaves the selection as set above.
        lbxTdfkn->setCurrentRow(0, QItemSelectionModel::Current);
        m_areaCodes << TAreaCode{lbxTdfkn->item(0)->data(AreaCodeRole).toByteArray(), AreaKindPrefecture};
        FillCities();
    }
    for (QListWidget* l : {lbxTdfkn, lbxCity, lbxOhaza}) {
        // Checking the combo keeps the lists disabled when a region is set while the controls are
        // switched off by SetEnabled.
        l->setEnabled(region > 0 && cbxArea->isEnabled());
        QPalette pal = l->palette();
        // Colours come from the window because the list's own Base is overwritten here and could
        // not be restored from itself.
        pal.setColor(QPalette::Base, region > 0 ? m_window->palette().color(QPalette::Base)
                                                : m_window->palette().color(QPalette::Button));
        l->setPalette(pal);
    }
    RememberSelections();
    m_updating = false;
}

// Turns codes into rows and passes them through ClickAreaList, so the lower lists are filled as
// after a click. When no code is found the present selection stays.
void TAreaChoice::SelectCodes(QListWidget* list, const QList<QByteArray>& codes)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (codes.contains(list->item(i)->data(AreaCodeRole).toByteArray()))
            rows << i;
    if (!rows.isEmpty())
        ClickAreaList(list == lbxTdfkn ? alPrefecture : list == lbxCity ? alCity : alOaza, rows);
}

// Restores a selection from the top down, since each lower list is filled by the selection above
// it. An out-of-range region becomes 0, and the kind of the first code decides for the whole list.
void TAreaChoice::SelectRegionCodes(int region, const TAreaCodeList& codes)
{
    SelectRegion(region >= 0 && region < RegionCaptions().size() ? region : 0);
    if (m_region == 0 || codes.isEmpty())
        return;
    QList<QByteArray> list;
    for (const TAreaCode& c : codes)
        list << c.code;
    const int kind = codes.first().kind;
    const QByteArray first = list.first();
    if (kind == AreaKindPrefecture) {
        SelectCodes(lbxTdfkn, list);
    } else if (kind == AreaKindCity) {
        SelectCodes(lbxTdfkn, {first.left(2)});
        SelectCodes(lbxCity, list);
    } else if (kind == AreaKindOaza) {
        // The parents are prefixes of the first code: "13101001" selects prefecture "13", then
        // city "13101", and then the oaza rows are looked up.
        SelectCodes(lbxTdfkn, {first.left(2)});
        SelectCodes(lbxCity, {first.left(5)});
        SelectCodes(lbxOhaza, list);
    }
}

// Expects m_updating to be raised by the caller. Cities are listed for exactly one selected
// prefecture; with several, the list keeps just "指定しない". It ends by refilling the oazas, so both
// lower lists agree with the new prefecture.
void TAreaChoice::FillCities()
{
    ResetAreaList(lbxCity);
    const QList<int> prefs = SelectedRows(lbxTdfkn);
    if (prefs.size() == 1 && m_dic) {
        QListWidgetItem* pref = lbxTdfkn->item(prefs.first());
        try {
            if (m_dic->ListCities(pref->data(AreaCodeRole).toByteArray().toInt(),
                                  pref->data(ChildCountRole).toInt()) == 0) {
                QString lastHead;
                for (int i = 0; i < m_dic->CityCount(); ++i) {
                    const TKanaCityRec city = m_dic->GetCity(i);
                    const QString head = GroupHeadText(city.Head);
                    // The head is shown on the first row of a run of equal heads and left blank on
                    // the following ones.
                    AreaItem(lbxCity, head == lastHead ? QString() : head, ToWide(FieldText(city.Name)),
                             FieldText(city.Code), city.OazaCount);
                    lastHead = head;
                }
            }
        } catch (const EKanaAdrsSearchError& e) {
            // Drops the rows added before the error, and restores row 0, which the selection below
            // needs.
            ResetAreaList(lbxCity);
            MessageBoxPos(m_window, e.Message(), ProductTitle, MsgSeam::MbIconStop);
        }
    }
    lbxCity->item(0)->setSelected(true);
    lbxCity->setCurrentRow(0, QItemSelectionModel::Current);
    FillOazas();
}

// Like FillCities, but row 0 of the city list also leaves the oazas empty, as it stands for the
// whole prefecture and has no city code to look up.
void TAreaChoice::FillOazas()
{
    ResetAreaList(lbxOhaza);
    const QList<int> cities = SelectedRows(lbxCity);
    if (cities.size() == 1 && cities.first() > 0 && m_dic) {
        QListWidgetItem* city = lbxCity->item(cities.first());
        try {
            if (m_dic->ListOazas(city->data(AreaCodeRole).toByteArray(), city->data(ChildCountRole).toInt(),
                                 true) == 0) {
                QString lastHead;
                for (int i = 0; i < m_dic->OazaCount(); ++i) {
                    const TKanaOazaRec oaza = m_dic->GetOaza(i);
                    const QString name = ToWide(FieldText(oaza.Name));
                    // Skipped before the head is compared, so a nameless record cannot use up the
                    // head meant for the next visible row.
                    if (name.isEmpty())
                        continue;
                    const QString head = GroupHeadText(oaza.Head);
                    AreaItem(lbxOhaza, head == lastHead ? QString() : head, name, FieldText(oaza.AreaCode),
                             oaza.AreaCount);
                    lastHead = head;
                }
            }
        } catch (const EKanaAdrsSearchError& e) {
            ResetAreaList(lbxOhaza);
            MessageBoxPos(m_window, e.Message(), ProductTitle, MsgSeam::MbIconStop);
        }
    }
    lbxOhaza->item(0)->setSelected(true);
    lbxOhaza->setCurrentRow(0, QItemSelectionModel::Current);
}

// Rows beyond the list are skipped. The flag is held during the separate selection steps so that
// the click rules run once, on the finished selection.
void TAreaChoice::ClickAreaList(AreaList list, const QList<int>& rows)
{
    QListWidget* l = AreaListWidget(list);
    m_updating = true;
    l->clearSelection();
    for (int r : rows)
        if (QListWidgetItem* item = l->item(r))
            item->setSelected(true);
    if (!rows.isEmpty())
        l->setCurrentRow(rows.last(), QItemSelectionModel::Current);
    m_updating = false;
    AreaListClicked(list);
}

// Applies the selection rules in order: restore an emptied selection, let "指定しない" exclude other
// rows, drop clicks without effect, rebuild the codes, refill the lists below. Each exit must
// lower m_updating, or later clicks would be ignored.
void TAreaChoice::AreaListClicked(AreaList list)
{
    QListWidget* l = AreaListWidget(list);
    m_updating = true;
    QList<int> rows = SelectedRows(l);
    // Deselecting the last row, as Ctrl+click allows, puts the current row back, so the list keeps
    // a choice.
    if (rows.isEmpty() && l->currentRow() >= 0) {
        l->item(l->currentRow())->setSelected(true);
        rows = SelectedRows(l);
    }
    // Rows {0, 3, 5} become {0}: no restriction cannot be combined with particular areas.
    if (list != alPrefecture && rows.size() > 1 && rows.first() == 0) {
        for (int r : rows.mid(1))
            l->item(r)->setSelected(false);
        rows = {0};
    }
    const Remembered& before = m_remembered[list];
    const bool unchanged = !rows.isEmpty() && rows.first() == before.first && rows.size() == before.count;
    // With several parents, or with no particular city above the oazas, the lower list holds just
    // "指定しない". Handling a click on it would replace the parent codes: three chosen prefectures
    // would shrink to the first one.
    const bool ignored =
        (list == alCity && m_remembered[alPrefecture].count > 1) ||
        (list == alOaza && (m_remembered[alCity].count > 1 || m_remembered[alCity].first == 0));
    if (unchanged || ignored || rows.isEmpty()) {
        m_updating = false;
        return;
    }
    m_areaCodes.clear();
    for (int r : rows) {
        const AnsiString code = l->item(r)->data(AreaCodeRole).toByteArray();
        if (list == alPrefecture)
            m_areaCodes << TAreaCode{code, AreaKindPrefecture};
        else if (r > 0)
            m_areaCodes << TAreaCode{code, list == alCity ? AreaKindCity : AreaKindOaza};
        else {
            // Row 0 has no code of its own, so the search widens to the parent: with prefecture
            // "13" and no city given, the entry is "13" with the prefecture kind.
            QListWidget* parent = list == alCity ? lbxTdfkn : lbxCity;
            const QList<int> parentRows = SelectedRows(parent);
            m_areaCodes << TAreaCode{parent->item(parentRows.value(0))->data(AreaCodeRole).toByteArray(),
                                     list == alCity ? AreaKindPrefecture : AreaKindCity};
        }
    }
    if (list == alPrefecture)
        FillCities();
    else if (list == alCity)
        FillOazas();
    RememberSelections();
    m_updating = false;
}

// ---- listing period and phone kinds ----

void FillPeriodCombos(QComboBox* fromYear, QComboBox* fromMonth, QComboBox* toYear, QComboBox* toMonth)
{
    fromYear->addItem(QStringLiteral("指定しない"), 0);
    for (int y = FirstYear; y >= LastYear; --y) {
        fromYear->addItem(QString::number(y) + QStringLiteral("年"), y);
        toYear->addItem(QString::number(y) + QStringLiteral("年"), y);
    }
    for (int m = 1; m <= 12; ++m) {
        fromMonth->addItem(QString::number(m) + QStringLiteral("月"), m);
        toMonth->addItem(QString::number(m) + QStringLiteral("月"), m);
    }
    for (QComboBox* c : {fromYear, fromMonth, toYear, toMonth}) {
        // Uses the final count, so the loop must stay after the filling; the popups then open
        // without scrolling.
        c->setMaxVisibleItems(c->count());
        // Sized to the texts it holds now, and never squeezed below them by a narrow column.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setSizePolicy(QSizePolicy::Fixed, c->sizePolicy().verticalPolicy());
    }
    // Connected after filling, since the first addItem already changes the current index and would
    // trigger the handler early.
    QObject::connect(fromYear, &QComboBox::currentIndexChanged, fromYear,
                     [=] { UpdatePeriodState(fromYear, fromMonth, toYear, toMonth); });
    UpdatePeriodState(fromYear, fromMonth, toYear, toMonth);
}

// Returns the combos empty, for FillPeriodCombos to fill. The row layout has no parent yet; the
// caller must add it to a layout.
QHBoxLayout* MakePeriodCombos(QWidget* parent, QComboBox*& fromYear, QComboBox*& fromMonth,
                              QComboBox*& toYear, QComboBox*& toMonth)
{
    auto combo = [parent](const char* name) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    fromYear = combo("cbxPubFromYear");
    fromMonth = combo("cbxPubFromMonth");
    toYear = combo("cbxPubToYear");
    toMonth = combo("cbxPubToMonth");
    auto* row = new QHBoxLayout;
    row->addWidget(fromYear);
    row->addWidget(fromMonth);
    row->addWidget(new QLabel(QStringLiteral("～"), parent));
    row->addWidget(toYear);
    row->addWidget(toMonth);
    return row;
}

// Also reads the enabled state of fromYear, so a caller that switches the period off or on changes
// fromYear first and then calls this for the other three.
void UpdatePeriodState(QComboBox* fromYear, QComboBox* fromMonth, QComboBox* toYear, QComboBox* toMonth)
{
    const bool on = fromYear->isEnabled() && fromYear->currentIndex() > 0;
    for (QComboBox* c : {fromMonth, toYear, toMonth})
        c->setEnabled(on);
}

void ShowPeriod(QComboBox* fromYear, QComboBox* fromMonth, QComboBox* toYear, QComboBox* toMonth,
                const QString& from, const QString& to)
{
    // Sets the row whose data equals the value, or the fallback row when the value is not listed.
    auto pick = [](QComboBox* combo, int value, int fallback) {
        const int i = combo->findData(value);
        combo->setCurrentIndex(i >= 0 ? i : fallback);
    };
    if (from.isEmpty()) {
        fromYear->setCurrentIndex(0);
        fromMonth->setCurrentIndex(0);
        toYear->setCurrentIndex(0);
        toMonth->setCurrentIndex(11);
    } else {
        pick(fromYear, from.left(4).toInt(), 0);
        // For "201604" the year part gives 2016 and the month part "04" gives 4, found by data at
        // row 3.
        pick(fromMonth, from.mid(4, 2).toInt(), 0);
        pick(toYear, to.left(4).toInt(), 0);
        pick(toMonth, to.mid(4, 2).toInt(), 11);
    }
    // Needed besides the signal, which is not sent when the fromYear index stays the same.
    UpdatePeriodState(fromYear, fromMonth, toYear, toMonth);
}

// Box i stands for bit 1 << i, so kinds 5 checks the first and third. setChecked does not send
// clicked, so the callback from MakePhoneKindBoxes is not run.
void ShowPhoneKinds(QCheckBox* const (&boxes)[4], int kinds, const QColor& text)
{
    for (int i = 0; i < 4; ++i) {
        const bool on = kinds & (1 << i);
        boxes[i]->setChecked(on);
        QPalette pal = boxes[i]->palette();
        pal.setColor(QPalette::WindowText, on ? QColor(Qt::blue) : text);
        boxes[i]->setPalette(pal);
    }
}

// Installs the layout on parent, which therefore must not have one yet. The boxes start checked,
// matching a kinds value of 15.
void MakePhoneKindBoxes(QWidget* parent, QCheckBox* (&boxes)[4],
                        const std::function<void(int, bool)>& clicked)
{
    auto* tel = new QHBoxLayout(parent);
    tel->setContentsMargins(0, 0, 0, 0);
    const char* names[] = {"chkNormal", "chkFax", "chkFaxCombi", "chkMainNumber"};
    const QString captions[] = {QStringLiteral("通常"), QStringLiteral("FAX"), QStringLiteral("FAX兼用"),
                                QStringLiteral("代表")};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QCheckBox(captions[i], parent);
        boxes[i]->setObjectName(QString::fromLatin1(names[i]));
        boxes[i]->setChecked(true);
        const int tag = 1 << i;
        // The callback is captured by value, because the reference passed in may be gone when a
        // box is clicked. The connection ends with parent.
        QObject::connect(boxes[i], &QCheckBox::clicked, parent,
                         [clicked, tag](bool on) { clicked(tag, on); });
        tel->addWidget(boxes[i]);
    }
}
