// The route front end over the automation objects of the route program 乗換案内.
#include "links/NorikaeRoute.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "links/Automation.h"
#include "links/MapSearch.h"
#include "links/RouteGeometry.h"
#include "links/RouteWidgets.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Norikae {

// Hands a departure and a destination station to an external route search through automation
// objects, and keeps the departure in the main settings file between runs. ConnectRouteServer and
// SetPosition must come before the main window is shown, because showing runs Prepare once to
// detect nearby stations and load the saved departure. The picker offers another way to choose
// either station, by a text search through its own automation object. The first rows of the near
// list match m_near index for index, and a picked station follows them; Launch and showMap depend
// on that order. Automation errors are caught here and end in a message.
TNearStationRec MakeNearStation(const QString& name, int32_t latitude, int32_t longitude,
                                uint32_t recordLatitude, uint32_t recordLongitude)
{
    TNearStationRec rec;
    rec.latitude = latitude;
    rec.longitude = longitude;
    // The limit counts CP932 bytes, not characters. Eighteen double-byte characters take 36 bytes,
    // so the kept name has 17 of them, 34 bytes; ShownName then cuts at 33 bytes and leaves 16.
    rec.name = Cp932::cutAtBoundary(Cp932::fromUnicode(name), KeptNameBytes);
    // The record's position comes first and the station second, here and for the bearing, so the
    // direction runs from the record to the station.
    rec.distance =
        RouteGeometry::DistanceMetres(int32_t(recordLatitude), int32_t(recordLongitude), latitude, longitude);
    rec.bearing =
        RouteGeometry::GetBearing(recordLatitude, recordLongitude, uint32_t(latitude), uint32_t(longitude));
    return rec;
}

// Trimming comes after the cut, so a blank left at the cut end goes as well. The list and Launch
// both use this text, so a detected destination is searched under the name the user saw.
QString ShownName(const QByteArray& name)
{
    return Cp932::toUnicode(Cp932::cutAtBoundary(name, ShownNameBytes)).trimmed();
}

// Missing entries give empty texts and index 0, which TakeStartStation treats as no departure. The
// index is not checked here; SetInfo compares it with the rows really found.
TSelectStInfo LoadStartStation(const TMemIniFile& ini)
{
    TSelectStInfo info;
    info.Name = ini.ReadString(StartSection, QStringLiteral("Name"), QString());
    info.Index = ini.ReadInteger(StartSection, QStringLiteral("Index"), 0);
    info.Station = ini.ReadString(StartSection, QStringLiteral("Station"), QString());
    return info;
}

// Changes only the ini object; Launch calls UpdateFile afterwards to write it out.
void SaveStartStation(TMemIniFile& ini, const TSelectStInfo& info)
{
    ini.WriteString(StartSection, QStringLiteral("Name"), info.Name.trimmed());
    ini.WriteInteger(StartSection, QStringLiteral("Index"), info.Index);
    ini.WriteString(StartSection, QStringLiteral("Station"), info.Station.trimmed());
}

} // namespace Norikae

using namespace Norikae;

namespace {

const QString NotStarted = QStringLiteral("乗換案内が起動できませんでした  ");

void ShowStop(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
}

// A Qt list can have a current item that is not selected, so both are tested. The result is -1
// when nothing is chosen.
int CurrentRow(const QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->indexOfTopLevelItem(item) : -1;
}

// Sets the current item and the selected flag, because CurrentRow asks for both. The item must
// already be in the list.
void SelectOnly(QTreeWidget* list, QTreeWidgetItem* item)
{
    list->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

// ---- Candidate picker ----

TNorikaeSelectStation::TNorikaeSelectStation(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("駅選択"));
    auto* group = new QGroupBox(QStringLiteral(" 駅検索： "));
    m_search = new QLineEdit;
    m_search->setMaxLength(22);
    SetImeMode(m_search, imHira);
    auto* row = new QHBoxLayout(group);
    row->addWidget(m_search);
    m_list = MakeRouteList({QStringLiteral("駅名")}, {220});
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_cancel = new QPushButton(QStringLiteral("キャンセル"));
    PlaceStationChoice(*this, group, m_list, m_ok, m_cancel);

    // accept is virtual, so OK reaches the override below, which fills m_info before the dialog
    // closes.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the OK button and so takes the same path as pressing it.
    connect(m_list, &QTreeWidget::itemDoubleClicked, m_ok, &QPushButton::click);
    // The filter takes Enter in these two widgets to move the focus, before the dialog could treat
    // it as a press of its default button.
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
}

TNorikaeSelectStation::~TNorikaeSelectStation() = default;

// Walks a chain of objects: the development object, its Init, then EkiKouho, then EkiHenkan. A
// null object, a negative Init result or an exception breaks the chain, so m_candidates alone
// tells whether it worked. Call this before SetInfo, since a search without m_candidates finds
// nothing.
bool TNorikaeSelectStation::ConnectSdk()
{
    try {
        m_sdk = CreateAutomationObject(SdkProgId);
        if (m_sdk &&
            m_sdk->invoke(QStringLiteral("Init"), {QString(), QStringLiteral("9.99"), QString()}).toInt() >=
                0) {
            if (const auto kouho = AutomationObjectOf(m_sdk->invoke(QStringLiteral("EkiKouho"))))
                m_candidates = AutomationObjectOf(kouho->invoke(QStringLiteral("EkiHenkan")));
        }
    } catch (const EAutomationError&) {
        m_candidates = nullptr;
    }
    if (m_candidates)
        return true;
    m_sdk = nullptr;
    // The owner is the parent window because the picker itself is not on screen yet when
    // pickStation connects.
    MessageBoxPos(parentWidget(), NotStarted, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
    return false;
}

// Repeats the earlier search to restore the earlier choice, since only the text and row number are
// kept. The new result may be shorter: index 5 with 3 rows selects row 0.
void TNorikaeSelectStation::SetInfo(const TSelectStInfo& info)
{
    m_info = info;
    if (info.Name.isEmpty())
        return;
    m_search->setText(info.Name);
    SearchCandidates();
    const int rows = m_list->topLevelItemCount();
    if (rows > 0)
        SelectOnly(m_list, m_list->topLevelItem(info.Index >= 0 && info.Index < rows ? info.Index : 0));
}

void TNorikaeSelectStation::SearchCandidates()
{
    m_list->clear();
    if (!m_candidates)
        return;
    try {
        // This call runs the search inside the candidate object; the count and the list entries
        // read next belong to it, so the order matters.
        m_candidates->invoke(QStringLiteral("GetEkiKouho"), {m_search->text()});
        const int count = m_candidates->invoke(QStringLiteral("EkiKouhoCount")).toInt();
        for (int i = 0; i < count; ++i) {
            const QString text =
                m_candidates->invoke(QStringLiteral("EkiKouhoList"), {i}).toString().trimmed();
            m_list->addTopLevelItem(new QTreeWidgetItem({text}));
        }
    } catch (const EAutomationError&) {
        // An error can come midway through the rows, so the partial list is dropped rather than
        // offered.
        m_list->clear();
        ShowStop(this, NotStarted);
        return;
    }
    if (m_list->topLevelItemCount() > 0) {
        // Row 0 is the default choice; SetInfo moves the selection afterwards when it has an index
        // to restore.
        SelectOnly(m_list, m_list->topLevelItem(0));
        m_list->setFocus();
    }
}

// Enter steps through the dialog: from the search box to the results, then to OK, so that a
// further Enter confirms. With a blank search text or no selected row it goes to Cancel instead. A
// search without results leaves the focus in the box for another try.
bool TNorikaeSelectStation::eventFilter(QObject* watched, QEvent* event)
{
    if (!IsEnterKey(event))
        return QDialog::eventFilter(watched, event);
    if (watched == m_search) {
        if (m_search->text().trimmed().isEmpty()) {
            m_cancel->setFocus();
        } else {
            SearchCandidates();
            if (m_list->topLevelItemCount() > 0)
                m_list->setFocus();
        }
        return true;
    }
    if (watched == m_list) {
        (CurrentRow(m_list) >= 0 ? m_ok : m_cancel)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNorikaeSelectStation::accept()
{
    // OK without a selected row counts as a cancel, so callers that see Accepted can rely on a
    // chosen row. m_info is changed only past this point.
    const int row = CurrentRow(m_list);
    if (row < 0) {
        reject();
        return;
    }
    m_info.Name = m_search->text().trimmed();
    // The row number has meaning only together with the search text, which is why both are stored
    // for the next SetInfo.
    m_info.Index = row;
    m_info.Station = m_list->topLevelItem(row)->text(0).trimmed();
    QDialog::accept();
}

// ---- Main window ----

TNorikaeMain::TNorikaeMain(QWidget* owner) : QDialog(owner), m_programFolder(ProgramFolder)
{
    setWindowTitle(QStringLiteral("乗換案内"));
    auto* nearGroup = new QGroupBox(QStringLiteral(" 最寄駅情報： "));
    m_nearList = MakeRouteList({QStringLiteral("駅名"), QStringLiteral("距離（ｍ）"), QStringLiteral("方角")},
                               {220, 80, 50});
    m_nearPickButton = new QPushButton(QStringLiteral("駅選択"));
    m_mapButton = new QPushButton(QStringLiteral("地図"));
    auto* nearGrid = new QGridLayout(nearGroup);
    nearGrid->addWidget(new QLabel(QStringLiteral("最寄駅：")), 0, 0);
    nearGrid->addWidget(m_nearList, 1, 0, 3, 1);
    nearGrid->addWidget(m_nearPickButton, 1, 1);
    nearGrid->addWidget(m_mapButton, 2, 1);

    auto* startGroup = new QGroupBox(QStringLiteral(" 出発駅情報： "));
    m_startList = MakeRouteList({QStringLiteral("駅名")}, {350});
    m_startList->setMaximumHeight(60);
    m_startPickButton = new QPushButton(QStringLiteral("駅選択"));
    auto* startRow = new QHBoxLayout(startGroup);
    startRow->addWidget(m_startList);
    startRow->addWidget(m_startPickButton, 0, Qt::AlignTop);

    m_startButton = new QPushButton(QStringLiteral("起動"));
    m_cancelButton = new QPushButton(QStringLiteral("キャンセル"));
    PlaceRouteMain(*this, nearGroup, startGroup, nullptr, m_startButton, m_cancelButton);

    connect(m_nearPickButton, &QPushButton::clicked, this, [this] { pickStation(true); });
    connect(m_startPickButton, &QPushButton::clicked, this, [this] { pickStation(false); });
    connect(m_mapButton, &QPushButton::clicked, this, &TNorikaeMain::showMap);
    connect(m_startButton, &QPushButton::clicked, this, &TNorikaeMain::Launch);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_nearList->installEventFilter(this);
    m_startList->installEventFilter(this);
}

TNorikaeMain::~TNorikaeMain() = default;

// The program counts as installed only when the server object exists, its JrailPath is not blank
// and the detector can be created. An exception at any of these steps has the same result as a
// missing object.
bool TNorikaeMain::ConnectRouteServer()
{
    bool installed = false;
    try {
        m_server = CreateAutomationObject(RouteServerProgId);
        installed = m_server && !m_server->invoke(QStringLiteral("JrailPath")).toString().trimmed().isEmpty();
        if (installed) {
            m_detector = CreateAutomationObject(NodeDetectorProgId);
            installed = m_detector != nullptr;
        }
    } catch (const EAutomationError&) {
        installed = false;
    }
    if (installed)
        return true;
    // Both objects are released together, so Prepare skips the detection and Launch returns false.
    m_server = m_detector = nullptr;
    ApplicationMessageBox(QStringLiteral("乗換案内がインストールされていません  "),
                          MsgSeam::MbOk | MsgSeam::MbIconInformation);
    return false;
}

// Only stores the values. Prepare reads them a single time, so a call after the first showing
// starts no new detection.
void TNorikaeMain::SetPosition(uint32_t latitude, uint32_t longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
}

void TNorikaeMain::searchNearStations()
{
    m_near.clear();
    try {
        // The detector takes signed coordinates, hence the casts from the record's unsigned
        // values.
        QVariantList detect{NearStationCount, int32_t(m_latitude), int32_t(m_longitude), NearRadiusMetres};
        m_detector->invokeByRef(QStringLiteral("DetectNearNodes"), detect);
        // The detector may find fewer stations than asked for, and a larger answer is capped to
        // the same number.
        const int count = std::min(m_detector->invoke(QStringLiteral("NodeCount")).toInt(), NearStationCount);
        for (int i = 0; i < count; ++i) {
            // GetNodeInfo fills the list in place: slot 0 carries the station index in, slot 1
            // brings the name back, and slots 3 and 4 the latitude and longitude.
            QVariantList info{i, QString(), QString(), 0, 0};
            m_detector->invokeByRef(QStringLiteral("GetNodeInfo"), info);
            // Throwing here sends a short answer down the same path as a failed call, before the
            // slots are read.
            if (info.size() < 5)
                throw EAutomationError("GetNodeInfo answered too few values");
            m_near.push_back(MakeNearStation(info[1].toString(), info[3].toInt(), info[4].toInt(), m_latitude,
                                             m_longitude));
        }
    } catch (const EAutomationError&) {
        // A detector that fails leaves the list empty; a station can still be picked.
        m_near.clear();
        ShowStop(this, NotStarted);
        return;
    }
    // Rows are added only once every station has been read, so row i shows m_near[i] and a failure
    // leaves no half-filled list.
    for (const TNearStationRec& s : m_near)
        m_nearList->addTopLevelItem(new QTreeWidgetItem(
            {ShownName(s.name), QString::asprintf("%-8d", s.distance), BearingWord(s.bearing)}));
    if (m_near.empty()) {
        MessageBoxPos(this, QStringLiteral("半径10km以内に駅は見つかりませんでした  "), ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    SelectOnly(m_nearList, m_nearList->topLevelItem(0));
    m_nearList->setFocus();
}

void TNorikaeMain::Prepare()
{
    if (m_prepared)
        return;
    // Set before the work starts, so a second showing neither repeats the detection nor overwrites
    // stations chosen meanwhile.
    m_prepared = true;
    // A coordinate of 0 means the record has no position; the detection is then skipped without a
    // message.
    if (m_detector && m_latitude != 0 && m_longitude != 0)
        searchNearStations();
    m_nearPick = {};
    m_start = {};
    TakeStartStation(LoadStartStation(TMemIniFile(DataRootFolder + MainSettingsFileName)));
}

void TNorikaeMain::showEvent(QShowEvent* event)
{
    // The lists must be filled before the focus is chosen: it goes to the near list when that has
    // a row, else to Cancel.
    Prepare();
    QDialog::showEvent(event);
    if (m_nearList->topLevelItemCount() > 0)
        m_nearList->setFocus();
    else
        m_cancelButton->setFocus();
}

// Replaces the single row of the departure list. With no saved station m_start is still taken
// over, but no row is added, and Launch refuses to run without a selected one.
void TNorikaeMain::TakeStartStation(const TSelectStInfo& info)
{
    m_start = info;
    const QString station = info.Station.trimmed();
    if (station.isEmpty())
        return;
    m_startList->clear();
    auto* item = new QTreeWidgetItem({station});
    m_startList->addTopLevelItem(item);
    SelectOnly(m_startList, item);
}

void TNorikaeMain::TakeNearPick(const TSelectStInfo& info)
{
    m_nearPick = info;
    const QString station = info.Station.trimmed();
    if (station.isEmpty())
        return;
    // One picked row at most, after the detected ones.
    const int detected = int(m_near.size());
    // Rows past the detected ones are earlier picks. With 3 detected stations the pick sits in row
    // 3, and a new pick removes that row and takes its place. takeTopLevelItem hands over
    // ownership, so the item is deleted here.
    while (m_nearList->topLevelItemCount() > detected)
        delete m_nearList->takeTopLevelItem(detected);
    // Distance and bearing stay blank because the picker supplies a name without coordinates.
    auto* item = new QTreeWidgetItem({station, QString(), QString()});
    m_nearList->addTopLevelItem(item);
    SelectOnly(m_nearList, item);
    m_nearList->setFocus();
}

int TNorikaeMain::selectedNearRow() const
{
    return CurrentRow(m_nearList);
}

void TNorikaeMain::pickStation(bool near)
{
    // The wait cursor covers connecting and the first search. It has to be restored on both ways
    // out, and before the modal run, or the picker would be used under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TNorikaeSelectStation picker(this);
    if (!picker.ConnectSdk()) {
        QApplication::restoreOverrideCursor();
        return;
    }
    CenterForm(&picker, this);
    SetHelpContext(&picker, m_helpContexts[0]);
    // The picker starts from the last choice for the same list, so its search text and row come
    // back.
    picker.SetInfo(near ? m_nearPick : m_start);
    QApplication::restoreOverrideCursor();
    if (ExecModal(picker) == QDialog::Accepted) {
        if (near)
            TakeNearPick(picker.Info());
        else
            TakeStartStation(picker.Info());
    }
    (near ? m_nearList : m_startList)->setFocus();
}

bool TNorikaeMain::Launch()
{
    // Needs a selected row in both lists and a connected server; otherwise it returns false
    // without a message.
    const int row = selectedNearRow();
    if (row < 0 || CurrentRow(m_startList) < 0 || !m_server)
        return false;
    TBusyCursor busy;
    // A row below m_near.size() is a detected station, anything after it is the pick. With 3
    // detected, row 2 reads m_near[2] and row 3 reads m_nearPick.
    const QString destination =
        row < int(m_near.size()) ? ShownName(m_near[size_t(row)].name) : m_nearPick.Station.trimmed();
    try {
        // All six slots of both properties are emptied first, so entries from an earlier search
        // cannot mix with this one. Slot 0 then takes the departure and slot 1 the destination.
        for (int i = 0; i < 6; ++i) {
            m_server->putIndexed(QStringLiteral("KensakuEki"), i, QString());
            m_server->putIndexed(QStringLiteral("KensakuRosen"), i, QString());
        }
        m_server->putIndexed(QStringLiteral("KensakuEki"), 0, m_start.Station.trimmed());
        m_server->putIndexed(QStringLiteral("KensakuEki"), 1, destination);
        m_server->invoke(QStringLiteral("DoKensaku"));
    } catch (const EAutomationError&) {
        ShowStop(this, NotStarted);
        return false;
    }
    // Reached only when the search call raised no error, so a failed launch leaves the remembered
    // departure as it was.
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    SaveStartStation(ini, m_start);
    ini.UpdateFile();
    return true;
}

void TNorikaeMain::showMap()
{
    const int row = selectedNearRow();
    // A picked station has no coordinates, so the map opens only for detected rows.
    if (row < 0 || row >= int(m_near.size()))
        return;
    TMapSearchParams params;
    params.Latitude = uint32_t(m_near[size_t(row)].latitude);
    params.Longitude = uint32_t(m_near[size_t(row)].longitude);
    DispatchMap(MainSettings.Map, this, m_programFolder, m_helpContexts[1], params, TMapCaller::Route);
}

// Enter moves from the near list to the departure list, and from there to the start button, or to
// the station choice while no departure is set. It moves the focus only and launches nothing by
// itself.
bool TNorikaeMain::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterKey(event)) {
        if (watched == m_nearList)
            m_startList->setFocus();
        else
            (m_start.Station.trimmed().isEmpty() ? m_startPickButton : m_startButton)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
