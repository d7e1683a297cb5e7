// The route front end over the station library and the route launcher.
#include "links/ExpertRoute.h"

#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "links/AddExtURL.h"
#include "links/MapSearch.h"
#include "links/RouteWidgets.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace ExpertSettings {

// The position in this array ties everything together: entry i here names the setting for caption
// list i, value i and digit i of the "-c" argument. Reordering one of them without the others
// would mix up the conditions.
const std::array<QString, 7>& ConditionKeys()
{
    static const std::array<QString, 7> keys = {
        QStringLiteral("FirstTrainSt"), QStringLiteral("LeavingStRide"),  QStringLiteral("Transfers"),
        QStringLiteral("WalkingAmongSt"), QStringLiteral("JRRailway"), QStringLiteral("LimitedExpress"),
        QStringLiteral("Airway")};
    return keys;
}

// The position of a caption in its list is the value that is stored and sent. The list length also
// sets the range LoadConditions accepts: 0 to 1 for the first two conditions, 0 to 2 for the other
// five.
const std::array<QStringList, 7>& ConditionCaptions()
{
    static const std::array<QStringList, 7> captions = {
        QStringList{QStringLiteral("なるべく利用"), QStringLiteral("普通に利用")},
        QStringList{QStringLiteral("待ち時間なし"), QStringLiteral("平均待ち時間")},
        QStringList{QStringLiteral("気にならない"), QStringLiteral("少し気になる"), QStringLiteral("大いに気になる")},
        QStringList{QStringLiteral("気にならない"), QStringLiteral("少し気になる"), QStringLiteral("利用しない")},
        QStringList{QStringLiteral("やや優先する"), QStringLiteral("普通に利用"), QStringLiteral("極力利用しない")},
        QStringList{QStringLiteral("気軽に利用"), QStringLiteral("普通に利用"), QStringLiteral("極力利用しない")},
        QStringList{QStringLiteral("気軽に利用"), QStringLiteral("普通に利用"), QStringLiteral("極力利用しない")}};
    return captions;
}

void PutField(char* field, int size, const QString& text)
{
    // The whole field is cleared first so that no old bytes remain behind a shorter text. A text
    // that takes up the full size leaves no closing zero, so readers must stop at the field size.
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = Cp932::cutAtBoundary(Cp932::fromUnicode(text), size);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

TSelectStInfo LoadStartStation(const TMemIniFile& ini)
{
    TSelectStInfo info;
    TStationRec& s = info.station;
    // Coordinates go through the settings as signed integers and are cast back here, mirroring
    // SaveStartStation.
    s.Latitude = uint32_t(ini.ReadInteger(StartSection, QStringLiteral("Latitude"), 0));
    s.Longitude = uint32_t(ini.ReadInteger(StartSection, QStringLiteral("Longitude"), 0));
    // Without a stored code the field stays empty, which updateStartButton reads as no start
    // station chosen.
    PutField(s.Code, sizeof s.Code, ini.ReadString(StartSection, QStringLiteral("KickCode"), QString()));
    PutField(s.Name, sizeof s.Name, ini.ReadString(StartSection, QStringLiteral("StNameKj"), QString()));
    PutField(s.Kana, sizeof s.Kana, ini.ReadString(StartSection, QStringLiteral("StNameKn"), QString()));
    s.Serial = ini.ReadInteger(StartSection, QStringLiteral("Through"), 0);
    // The default of -1 means no kana row remembered, and the picker then opens on its first row.
    info.KanaIndex = ini.ReadInteger(StartSection, QStringLiteral("KanaIndex"), -1);
    info.ListIndex = ini.ReadInteger(StartSection, QStringLiteral("ListIndex"), 0);
    info.Kana = ini.ReadString(StartSection, QStringLiteral("Kana"), QString());
    return info;
}

// Writes the same keys that LoadStartStation reads, so the two must change together. It does not
// write the file out; the caller does that with UpdateFile.
void SaveStartStation(TMemIniFile& ini, const TSelectStInfo& info)
{
    const TStationRec& s = info.station;
    ini.WriteInteger(StartSection, QStringLiteral("Latitude"), int(s.Latitude));
    ini.WriteInteger(StartSection, QStringLiteral("Longitude"), int(s.Longitude));
    ini.WriteString(StartSection, QStringLiteral("KickCode"), StationText(s.Code));
    ini.WriteString(StartSection, QStringLiteral("StNameKj"), StationText(s.Name));
    ini.WriteString(StartSection, QStringLiteral("StNameKn"), StationText(s.Kana));
    ini.WriteInteger(StartSection, QStringLiteral("Through"), s.Serial);
    ini.WriteInteger(StartSection, QStringLiteral("KanaIndex"), info.KanaIndex);
    ini.WriteInteger(StartSection, QStringLiteral("ListIndex"), info.ListIndex);
    ini.WriteString(StartSection, QStringLiteral("Kana"), info.Kana.trimmed());
}

TExpertConditions LoadConditions(const TMemIniFile& ini, const QDateTime& now)
{
    TExpertConditions c;
    for (size_t i = 0; i < c.values.size(); ++i) {
        const int value = ini.ReadInteger(SearchSection, ConditionKeys()[i], 0);
        // A value outside the captions falls back to 0 rather than to the nearest one: for
        // "Transfers" with three captions the last valid value is 2, so a stored 5 becomes 0.
        const int last = int(ConditionCaptions()[i].size()) - 1;
        c.values[i] = value >= 0 && value <= last ? value : 0;
    }
    // Only a real date still to come is kept; today, a past day or no date at all mean today.
    const QString date = ini.ReadString(SearchSection, QStringLiteral("RideDate"), QString()).trimmed();
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    // The day is compared by its first moment. Today's has already passed at any later hour, so
    // today is dropped, while tomorrow's still lies ahead and is kept.
    if (date.size() == 8 && day.isValid() && day.startOfDay() > now)
        c.rideDate = date;
    return c;
}

// An empty ride date is written as empty text, which LoadConditions reads back as no date. As with
// the start station, the caller must still call UpdateFile.
void SaveConditions(TMemIniFile& ini, const TExpertConditions& c)
{
    for (size_t i = 0; i < c.values.size(); ++i)
        ini.WriteInteger(SearchSection, ConditionKeys()[i], c.values[i]);
    ini.WriteString(SearchSection, QStringLiteral("RideDate"), c.rideDate);
}

QStringList StartArguments(const TExpertConditions& c, const QDate& today, const TStationRec& from,
                           const TStationRec& to)
{
    QString digits;
    // Each value adds one digit in the order of ConditionKeys, so 0, 1, 2, 0, 1, 2, 0 becomes
    // "-c0120120". This relies on the values staying below 10, which the caption lists ensure.
    for (int v : c.values)
        digits += QString::number(v);
    const QString date = c.rideDate.isEmpty() ? today.toString(QStringLiteral("yyyyMMdd")) : c.rideDate;
    // The order counts: the start station's code comes first and the destination's last.
    return {QStringLiteral("-d") + date, QStringLiteral("-c") + digits, StationText(from.Code),
            StationText(to.Code)};
}

} // namespace ExpertSettings

namespace {

// Stands in the Bearing field of a station the user picked by hand, so that TakeNearPick can tell
// it from the stations found around the position.
constexpr int PickedBearing = 99;

void PaintCaption(QWidget* button, const QColor& color)
{
    QPalette palette = button->palette();
    // Both roles are set because it depends on the widget and the style which of them colours the
    // caption.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

void ShowInfo(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbIconInformation);
}

const QString NoStationNear = QStringLiteral("半径 10km 以内に駅は見つかりませんでした  ");

} // namespace

// ---- Search conditions ----

TExpertSearchCondition::TExpertSearchCondition(QWidget* owner, const TExpertConditions& conditions,
                                               const QColor& highlight, const QColor& normal)
    : QDialog(owner), m_conditions(conditions), m_highlight(highlight), m_normal(normal)
{
    setWindowTitle(QStringLiteral("探索条件"));
    // Titles in the order of ConditionKeys, since the same index picks the captions, the buttons
    // and the value.
    static const QStringList groups = {QStringLiteral(" 特急始発駅： "), QStringLiteral(" 出発駅乗車： "),
                                       QStringLiteral(" 乗り換え： "),   QStringLiteral(" 駅間徒歩： "),
                                       QStringLiteral(" ＪＲ路線： "),   QStringLiteral(" 特急列車： "),
                                       QStringLiteral(" 空路： ")};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        // Radio buttons exclude each other among siblings of one parent, so a group box for each
        // condition keeps the seven choices independent.
        auto* group = new QGroupBox(groups[i]);
        auto* row = new QHBoxLayout(group);
        const QStringList& captions = ExpertSettings::ConditionCaptions()[size_t(i)];
        for (int v = 0; v < captions.size(); ++v) {
            auto* button = new QRadioButton(captions[v]);
            row->addWidget(button);
            m_buttons[size_t(i)] << button;
            // The clicked signal is sent for user clicks but not for setChecked, which is why the
            // first colouring needs its own paintGroup call below.
            connect(button, &QRadioButton::clicked, this, [this, i] { paintGroup(i); });
        }
        const int value = m_conditions.values[size_t(i)];
        // A value without a button selects the first one, so each group starts with one button
        // checked.
        m_buttons[size_t(i)].value(value >= 0 && value < captions.size() ? value : 0)->setChecked(true);
        paintGroup(i);
        // Two groups to a row: index 6 lands in row 3, column 0, which leaves column 1 of that row
        // for the date group.
        grid->addWidget(group, i / 2, i % 2);
    }
    auto* dateGroup = new QGroupBox(QStringLiteral(" 乗車日付： "));
    m_date = new QDateEdit;
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    const QDate stored = QDate::fromString(m_conditions.rideDate, QStringLiteral("yyyyMMdd"));
    // No stored date, or one that does not parse, shows today.
    m_date->setDate(m_conditions.rideDate.size() == 8 && stored.isValid() ? stored : QDate::currentDate());
    (new QHBoxLayout(dateGroup))->addWidget(m_date);
    grid->addWidget(dateGroup, 3, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QRadioButton* TExpertSearchCondition::Button(int condition, int value) const
{
    // A value without a button gives a null pointer. The condition is not checked and must be 0 to
    // 6.
    return m_buttons[size_t(condition)].value(value);
}

void TExpertSearchCondition::paintGroup(int condition)
{
    // The whole group is repainted because checking one button unchecks another, whose colour has
    // to go back to normal.
    for (QRadioButton* b : m_buttons[size_t(condition)])
        PaintCaption(b, b->isChecked() ? m_highlight : m_normal);
}

void TExpertSearchCondition::accept()
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        for (int v = 0; v < m_buttons[i].size(); ++v)
            if (m_buttons[i][v]->isChecked())
                m_conditions.values[i] = v;
    // The date shown is always stored, even when it is today; LoadConditions drops it at the next
    // loading unless it still lies ahead.
    m_conditions.rideDate = m_date->date().toString(QStringLiteral("yyyyMMdd"));
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ExpertSettings::SaveConditions(ini, m_conditions);
    // Saved as soon as the dialog is confirmed, so the conditions last even if no route is
    // launched afterwards.
    ini.UpdateFile();
    QDialog::accept();
}

// ---- Station picker ----

TExpertSelectStation::TExpertSelectStation(QWidget* owner, const QString& libraryFolder, const QString& dicFolder,
                                           const TSelectStInfo& info, const QColor& highlight, const QColor& normal)
    : QDialog(owner), m_dicFolder(dicFolder), m_info(info), m_highlight(highlight), m_normal(normal)
{
    setWindowTitle(QStringLiteral("駅選択"));
    auto* group = new QGroupBox(QStringLiteral(" 駅検索： "));
    m_byName = new QRadioButton(QStringLiteral("駅名："));
    m_search = new QLineEdit;
    m_search->setMaxLength(22);
    m_byKana = new QRadioButton(QStringLiteral("カナ："));
    m_kana = new QComboBox;
    m_kana->addItems({QStringLiteral("あ行"), QStringLiteral("か行"), QStringLiteral("さ行"), QStringLiteral("た行"),
                      QStringLiteral("な行"), QStringLiteral("は行"), QStringLiteral("ま行"), QStringLiteral("や行"),
                      QStringLiteral("ら行"), QStringLiteral("わ行")});
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_byName, 0, 0);
    grid->addWidget(m_search, 0, 1);
    grid->addWidget(m_byKana, 1, 0);
    grid->addWidget(m_kana, 1, 1);
    m_list = MakeRouteList({QStringLiteral("駅名"), QStringLiteral("カナ")}, {160, 140});
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    PlaceStationChoice(*this, group, m_list, ok, cancel);

    // pickStation shows a wait cursor while this constructor runs, and a failed load takes it away
    // here. Its own later restore then does nothing if no cursor is left to undo. The dialog still
    // opens, but both searches test IsLoaded and leave the list empty.
    if (m_library.Load(libraryFolder) != TStationLibrary::Loaded)
        QApplication::restoreOverrideCursor();
    m_search->setText(m_info.Kana.trimmed());
    m_kana->setCurrentIndex(m_info.KanaIndex >= 0 && m_info.KanaIndex < m_kana->count() ? m_info.KanaIndex : 0);
    connect(m_byName, &QRadioButton::clicked, this, &TExpertSelectStation::SearchByName);
    connect(m_byKana, &QRadioButton::clicked, this, &TExpertSelectStation::SearchByKanaRow);
    // This signal also comes when the user chooses the row already shown. The search is skipped
    // just when that row's stations are in the list; after a name search the remembered row is -1,
    // so the same row is searched again.
    connect(m_kana, &QComboBox::activated, this, [this](int row) {
        if (m_byKana->isChecked() && row == m_searchedKanaRow)
            return;
        // Checking the button from code sends no clicked signal, so the search must be called
        // explicitly.
        m_byKana->setChecked(true);
        SearchByKanaRow();
    });
    // The filter lets Enter in the text box start a search before the dialog can take the key for
    // its OK button.
    m_search->installEventFilter(this);
    // The remembered text decides which search fills the list at opening: the name search if there
    // is text, otherwise the kana row.
    if (m_search->text().isEmpty()) {
        m_byKana->setChecked(true);
        SearchByKanaRow();
    } else {
        m_byName->setChecked(true);
        SearchByName();
    }
    // This must follow the search, because showRows selects the first row. An index beyond the new
    // list is ignored and that first row stays selected.
    if (m_info.ListIndex >= 0 && m_info.ListIndex < m_list->topLevelItemCount()) {
        QTreeWidgetItem* item = m_list->topLevelItem(m_info.ListIndex);
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    }
}

void TExpertSelectStation::paintButtons()
{
    // Both searches begin with this call, so the colours also follow a mode that was switched from
    // code.
    PaintCaption(m_byName, m_byName->isChecked() ? m_highlight : m_normal);
    PaintCaption(m_byKana, m_byKana->isChecked() ? m_highlight : m_normal);
}

void TExpertSelectStation::showRows()
{
    // List row n shows m_rows[n], and accept() relies on that match. Sorting or filtering the list
    // alone would return the wrong station.
    m_list->clear();
    for (const TStationRec& r : m_rows)
        m_list->addTopLevelItem(new QTreeWidgetItem({StationText(r.Name), StationText(r.Kana)}));
    if (!m_rows.empty()) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_list->setFocus();
    }
}

void TExpertSelectStation::SearchByName()
{
    paintButtons();
    // Forgets the last kana row, so choosing that same row again after a name search is not taken
    // for a repeat.
    m_searchedKanaRow = -1;
    m_rows.clear();
    const QString text = m_search->text().trimmed();
    if (m_library.IsLoaded() && !text.isEmpty()) {
        const int code = m_library.ListByKana(Cp932::fromUnicode(text), m_dicFolder, m_rows);
        // Not finding a station is a normal result and leaves an empty list. Any other code drops
        // the rows and is reported.
        if (code != DlstinfOk && code != DlstinfNotFound) {
            m_rows.clear();
            TStationLibrary::ShowCallError("StationListEx", code);
        }
    }
    showRows();
}

void TExpertSelectStation::SearchByKanaRow()
{
    // First and last half-width katakana letter of each row of the kana box.
    static const std::array<std::pair<int, int>, 10> ranges = {{{0xB1, 0xB5}, {0xB6, 0xBA}, {0xBB, 0xBF},
                                                                {0xC0, 0xC4}, {0xC5, 0xC9}, {0xCA, 0xCE},
                                                                {0xCF, 0xD3}, {0xD4, 0xD6}, {0xD7, 0xDB},
                                                                {0xDC, 0xDC}}};
    paintButtons();
    // A box without a selection gives -1, which is raised to the first row so that the table
    // lookup stays in range. The ten ranges must stay in step with the ten entries of the box.
    const int row = qMax(0, m_kana->currentIndex());
    m_searchedKanaRow = row;
    m_rows.clear();
    if (m_library.IsLoaded()) {
        // One call is made for each letter: the second row runs from 0xB6 to 0xBA in five calls,
        // the last has the single letter 0xDC. The loop counts on ListByKana adding to m_rows,
        // which is cleared once beforehand.
        for (int letter = ranges[size_t(row)].first; letter <= ranges[size_t(row)].second; ++letter) {
            const int code = m_library.ListByKana(QByteArray(1, char(letter)), m_dicFolder, m_rows);
            if (code != DlstinfOk && code != DlstinfNotFound) {
                // A failure part way drops what the earlier letters gave, so that an incomplete
                // row is not taken for the full one.
                m_rows.clear();
                TStationLibrary::ShowCallError("StationListEx", code);
                break;
            }
        }
    }
    showRows();
}

bool TExpertSelectStation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && IsEnterKey(event)) {
        // With text, Enter switches to the name search and runs it. With an empty box it moves the
        // focus on, to the kana button if that mode is active, otherwise to the kana box.
        if (!m_search->text().trimmed().isEmpty()) {
            m_byName->setChecked(true);
            SearchByName();
            if (m_list->topLevelItemCount() > 0)
                m_list->setFocus();
        } else if (m_byKana->isChecked()) {
            m_byKana->setFocus();
        } else {
            m_kana->setFocus();
        }
        // Swallowing the key keeps Enter from also pressing the dialog's button and closing the
        // picker.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TExpertSelectStation::accept()
{
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // OK or a double click without a usable row closes the dialog as cancelled, so the caller
    // never takes over an unset station.
    if (row < 0 || size_t(row) >= m_rows.size()) {
        reject();
        return;
    }
    m_info.station = m_rows[size_t(row)];
    // The kana row, list row and search text travel with the station, so the next picker can open
    // where this one was left.
    m_info.KanaIndex = m_kana->currentIndex();
    m_info.ListIndex = row;
    m_info.Kana = m_search->text().trimmed();
    QDialog::accept();
}

// ---- Main window ----

TExpertMain::TExpertMain(QWidget* owner, const TWindowDirectory* directory)
    : QDialog(owner), m_directory(directory), m_libraryFolder(ProgramFolder), m_dicFolder(ProgramFolder),
      m_highlight(QApplication::palette().color(QPalette::WindowText)),
      m_normal(QApplication::palette().color(QPalette::WindowText))
{
    setWindowTitle(QStringLiteral(" 駅すぱあと"));
    auto* nearGroup = new QGroupBox(QStringLiteral(" 最寄駅情報： "));
    m_nearList = MakeRouteList({QStringLiteral("駅名"), QStringLiteral("カナ"), QStringLiteral("距離（ｍ）"),
                           QStringLiteral("方角")},
                          {130, 120, 70, 50});
    m_lineList = MakeRouteList({}, {180});
    auto* nearPick = new QPushButton(QStringLiteral("駅選択"));
    m_mapButton = new QPushButton(QStringLiteral("地図"));
    auto* nearGrid = new QGridLayout(nearGroup);
    nearGrid->addWidget(new QLabel(QStringLiteral("最寄駅：")), 0, 0);
    nearGrid->addWidget(new QLabel(QStringLiteral("路線：")), 0, 1);
    nearGrid->addWidget(m_nearList, 1, 0);
    nearGrid->addWidget(m_lineList, 1, 1);
    auto* nearButtons = new QHBoxLayout;
    nearButtons->addWidget(nearPick);
    nearButtons->addWidget(m_mapButton);
    nearButtons->addStretch();
    nearGrid->addLayout(nearButtons, 2, 0, 1, 2);

    auto* startGroup = new QGroupBox(QStringLiteral(" 出発駅情報： "));
    m_startList = MakeRouteList({QStringLiteral("駅名"), QStringLiteral("カナ")}, {130, 120});
    m_startList->setMaximumHeight(60);
    auto* startPick = new QPushButton(QStringLiteral("駅選択"));
    auto* startRow = new QHBoxLayout(startGroup);
    startRow->addWidget(m_startList);
    startRow->addWidget(startPick, 0, Qt::AlignTop);

    m_conditionButton = new QPushButton(QStringLiteral("探索条件設定"));
    m_startButton = new QPushButton(QStringLiteral("起動"));
    m_cancelButton = new QPushButton(QStringLiteral("キャンセル"));
    PlaceRouteMain(*this, nearGroup, startGroup, m_conditionButton, m_startButton, m_cancelButton);

    // Moving through the stations refreshes the lines. Code that selects a row therefore has to
    // fill the matching m_near entry beforehand.
    connect(m_nearList, &QTreeWidget::currentItemChanged, this, [this] { fillLines(); });
    connect(nearPick, &QPushButton::clicked, this, [this] { pickStation(true); });
    connect(startPick, &QPushButton::clicked, this, [this] { pickStation(false); });
    connect(m_conditionButton, &QPushButton::clicked, this, &TExpertMain::editConditions);
    connect(m_startButton, &QPushButton::clicked, this, &TExpertMain::Launch);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mapButton, &QPushButton::clicked, this, &TExpertMain::showMap);
    for (QWidget* w : {static_cast<QWidget*>(m_nearList), static_cast<QWidget*>(m_lineList),
                       static_cast<QWidget*>(m_startList)})
        w->installEventFilter(this);
    m_startPickButton = startPick;
    // The lists are still empty here, so the start button begins disabled.
    updateStartButton();
}

TExpertMain::~TExpertMain() = default;

void TExpertMain::SetFolders(const QString& libraryFolder, const QString& dicFolder)
{
    // The folders must be set before the first show, because Prepare loads the library once and
    // does not come back to them. The picker gets the current values each time it opens.
    m_libraryFolder = libraryFolder;
    m_dicFolder = dicFolder;
}

void TExpertMain::SetPosition(uint32_t latitude, uint32_t longitude)
{
    // Needed before the first show as well. A zero in either value means no position, and the
    // search for near stations is then skipped.
    m_latitude = latitude;
    m_longitude = longitude;
}

void TExpertMain::SetColors(const QColor& highlight, const QColor& normal)
{
    // The colours are handed to the dialogs when they are created, so a change shows from the next
    // one opened.
    m_highlight = highlight;
    m_normal = normal;
}

void TExpertMain::Prepare()
{
    if (m_prepared)
        return;
    // Set before the work begins, so that another show event, even one arriving while a message is
    // open, does not load and fill a second time.
    m_prepared = true;
    if (m_library.Load(m_libraryFolder) != TStationLibrary::Loaded)
        QApplication::restoreOverrideCursor();
    if (m_library.IsLoaded() && m_latitude != 0 && m_longitude != 0) {
        const int code = m_library.SearchFromPoint(m_latitude, m_longitude, m_dicFolder, m_near);
        if (code == DlstinfOk) {
            // The results end at the first entry with latitude 0 or at StationNearestCount. Rows
            // are added in the same order, so list row i always stands for m_near[i].
            for (int i = 0; i < StationNearestCount && m_near[size_t(i)].Latitude != 0; ++i) {
                const TStationRec& s = m_near[size_t(i)];
                m_nearList->addTopLevelItem(new QTreeWidgetItem(
                    {StationText(s.Name), StationText(s.Kana), QString::asprintf("%-8d", s.Distance),
                     BearingWord(s.Bearing)}));
            }
            if (m_nearList->topLevelItemCount() > 0)
                m_nearList->setCurrentItem(m_nearList->topLevelItem(0));
        } else if (code == DlstinfNotFound) {
            ShowInfo(this, NoStationNear);
        } else {
            TStationLibrary::ShowCallError("StationSearchFromPoint", code);
        }
    }
    m_nearPick = {};
    // The stored start station and conditions are loaded even when the library or the search
    // failed.
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    m_start = ExpertSettings::LoadStartStation(ini);
    m_conditions = ExpertSettings::LoadConditions(ini, QDateTime::currentDateTime());
    TakeStartStation(m_start);
}

void TExpertMain::showEvent(QShowEvent* event)
{
    // Runs ahead of the base handler so that the lists are filled before the focus is placed.
    // Without a near station the focus goes to the cancel button.
    Prepare();
    QDialog::showEvent(event);
    if (m_nearList->topLevelItemCount() > 0)
        m_nearList->setFocus();
    else
        m_cancelButton->setFocus();
}

void TExpertMain::fillLines()
{
    QTreeWidgetItem* item = m_nearList->currentItem();
    const int row = item ? m_nearList->indexOfTopLevelItem(item) : -1;
    // Without a current row or a loaded library nothing can be looked up, and the lines shown stay
    // as they are.
    if (row < 0 || row >= StationSearchBufferCount || !m_library.IsLoaded()) {
        updateStartButton();
        return;
    }
    QStringList lines;
    // The list row doubles as the index into m_near, whose Serial is the key for the lines.
    const int code = m_library.Lines(m_near[size_t(row)].Serial, m_dicFolder, lines);
    if (code == DlstinfOk) {
        m_lineList->clear();
        for (const QString& line : lines)
            m_lineList->addTopLevelItem(new QTreeWidgetItem({line}));
        if (m_lineList->topLevelItemCount() > 0)
            m_lineList->setCurrentItem(m_lineList->topLevelItem(0));
    } else if (code == DlstinfNotFound) {
        ShowInfo(this, NoStationNear);
    } else {
        TStationLibrary::ShowCallError("LineList", code);
    }
    updateStartButton();
}

void TExpertMain::updateStartButton()
{
    // A launch needs a destination, at least one line listed for it and a start station with a
    // code. Whatever changes one of these three has to call this again.
    m_startButton->setEnabled(m_nearList->topLevelItemCount() > 0 && m_lineList->topLevelItemCount() > 0 &&
                              !StationText(m_start.station.Code).isEmpty());
}

void TExpertMain::TakeStartStation(const TSelectStInfo& info)
{
    // Prepare passes m_start itself, so the copy comes first and the rest works on the member.
    // Distance and bearing belong to a search around a point and mean nothing for a start station.
    m_start = info;
    m_start.station.Distance = 0;
    m_start.station.Bearing = 0;
    const QString name = StationText(m_start.station.Name);
    // A station without a name leaves the list as it was, so the first opening without stored
    // settings shows an empty one.
    if (!name.isEmpty()) {
        m_startList->clear();
        m_startList->addTopLevelItem(new QTreeWidgetItem({name, StationText(m_start.station.Kana)}));
        m_startList->setCurrentItem(m_startList->topLevelItem(0));
    }
    updateStartButton();
}

void TExpertMain::TakeNearPick(const TSelectStInfo& info)
{
    m_nearPick = info;
    int rows = m_nearList->topLevelItemCount();
    // One picked row at most, always the last.
    if (rows > 0 && m_near[size_t(rows - 1)].Bearing == PickedBearing) {
        // Taking the row out of the list hands its ownership to the caller, so it has to be
        // deleted here.
        delete m_nearList->takeTopLevelItem(rows - 1);
        m_near[size_t(rows - 1)] = {};
        --rows;
    }
    // When the buffer is full the list does not change, but the pick is already remembered for the
    // next opening of the picker.
    if (rows >= StationSearchBufferCount)
        return;
    // The entry must be in place before the row is made current, because that selection runs
    // fillLines, which reads the Serial from m_near.
    m_near[size_t(rows)] = info.station;
    m_near[size_t(rows)].Bearing = PickedBearing;
    auto* item = new QTreeWidgetItem({StationText(info.station.Name), StationText(info.station.Kana), QString(),
                                      QString()});
    m_nearList->addTopLevelItem(item);
    m_nearList->setCurrentItem(item);
    m_nearList->setFocus();
    updateStartButton();
}

void TExpertMain::pickStation(bool near)
{
    // The picker loads the library and runs its first search while it is being constructed, so the
    // wait cursor covers that and is removed before the dialog runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TExpertSelectStation picker(this, m_libraryFolder, m_dicFolder, near ? m_nearPick : m_start, m_highlight,
                                m_normal);
    SetHelpContext(&picker, m_helpContexts[0]);
    CenterForm(&picker, this);
    QApplication::restoreOverrideCursor();
    // Cancelling leaves both stations untouched, including the remembered search of the picker.
    if (ExecModal(picker) == QDialog::Accepted) {
        if (near)
            TakeNearPick(picker.Info());
        else
            TakeStartStation(picker.Info());
    }
    updateStartButton();
    (near ? m_nearList : m_startList)->setFocus();
}

void TExpertMain::editConditions()
{
    // The button stays off while the dialog is open and must be enabled again before it gets the
    // focus, since a disabled widget cannot take it.
    m_conditionButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block destroys the dialog before the button comes back to life.
        TExpertSearchCondition dialog(this, m_conditions, m_highlight, m_normal);
        SetHelpContext(&dialog, m_helpContexts[1]);
        CenterForm(&dialog, this);
        QApplication::restoreOverrideCursor();
        if (ExecModal(dialog) == QDialog::Accepted)
            m_conditions = dialog.Conditions();
    }
    m_conditionButton->setEnabled(true);
    m_conditionButton->setFocus();
}

bool TExpertMain::Launch()
{
    QTreeWidgetItem* item = m_nearList->currentItem();
    const int row = item ? m_nearList->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= StationSearchBufferCount)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The route runs from the chosen start station to the current row of the near list, which is
    // the destination.
    const QStringList arguments =
        ExpertSettings::StartArguments(m_conditions, QDate::currentDate(), m_start.station, m_near[size_t(row)]);
    // Cleared first and set again after a successful start, so that quitRouteProgram acts just
    // when the latest launch worked.
    m_launched = false;
    // The arguments are joined with blanks into one string, so no single argument may contain a
    // blank.
    const int code = ShellOpen(ProgramFolder + QStringLiteral("Exp_kick.exe"), arguments.join(u' '), QString(),
                               true);
    QApplication::restoreOverrideCursor();
    if (code != 0) {
        MessageBoxPos(this, QStringLiteral("駅すぱあとが起動できませんでした  "), ProductTitle,
                      MsgSeam::MbIconExclamation);
        return false;
    }
    m_launched = true;
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // The start station is remembered after a successful launch, not when it is picked.
    ExpertSettings::SaveStartStation(ini, m_start);
    ini.UpdateFile();
    return true;
}

void TExpertMain::quitRouteProgram()
{
    // The route program is told to quit only if this window launched it and there is a directory
    // to look up the open windows.
    if (!m_launched || !m_directory)
        return;
    const QByteArray title = Cp932::fromUnicode(QStringLiteral("駅すぱあと"));
    for (const QString& window : m_directory->TopLevelTitles()) {
        // Titles are compared as Cp932 bytes, cut to 255, and must begin with the program's name;
        // text after the name does not matter.
        if (Cp932::fromUnicode(window).left(255).startsWith(title)) {
            const QString program = ProgramFolder + QStringLiteral("Exp_kick.exe");
            ShellOpen(program, QStringLiteral("-q"), QStringLiteral("@"), true);
            // One matching window is enough, and stopping here sends the quit request once however
            // many windows match.
            break;
        }
    }
}

void TExpertMain::done(int result)
{
    // Accepting, rejecting and closing the dialog all pass through done(), so the route program is
    // told to quit on each way out.
    quitRouteProgram();
    QDialog::done(result);
}

void TExpertMain::showMap()
{
    QTreeWidgetItem* item = m_nearList->currentItem();
    const int row = item ? m_nearList->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= StationSearchBufferCount)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TMapSearchParams params;
    // Station coordinates are in 1/256 seconds and the map wants milliseconds: 32873560 * 1000 /
    // 256 is 128412343.75, which RoundHalfAway turns into a whole number. The product,
    // 32873560000, no longer fits 32 bits, hence the widening first.
    params.Latitude = quint32(RoundHalfAway(double(int64_t(m_near[size_t(row)].Latitude) * 1000) / 256));
    params.Longitude = quint32(RoundHalfAway(double(int64_t(m_near[size_t(row)].Longitude) * 1000) / 256));
    const QRect bounds = frameGeometry();
    params.Left = bounds.left();
    params.Top = bounds.top();
    // QRect's right and bottom are the last pixels inside, while the request wants the edge after
    // them: a window at 100 with width 400 has right() 499 and passes 500.
    params.Right = bounds.right() + 1;
    params.Bottom = bounds.bottom() + 1;
    QApplication::restoreOverrideCursor();
    DispatchMap(MainSettings.Map, this, m_libraryFolder, m_helpContexts[2], params, TMapCaller::Route);
}

bool TExpertMain::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterKey(event)) {
        // Enter walks through the window: from the near list to the lines, and from the other two
        // lists to the start button, or to the start station's pick button while no station code
        // is set.
        const bool hasCode = !StationText(m_start.station.Code).isEmpty();
        if (watched == m_nearList)
            m_lineList->setFocus();
        else
            (hasCode ? static_cast<QWidget*>(m_startButton) : m_startPickButton)->setFocus();
        // The key is consumed so that it does not also trigger one of the dialog's buttons.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
