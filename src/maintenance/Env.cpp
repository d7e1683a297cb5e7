// The settings dialog and the files it writes.
#include "maintenance/Env.h"

#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/CstmClr.h"
#include "core/DataFolderUse.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "maintenance/BackupCopy.h"
#include "maintenance/HDDInst.h"
#include "maintenance/UpdDlg.h"
#include "platform/Cp932.h"
#include "platform/DiskSpace.h"
#include "platform/IniFile.h"
#include "platform/SystemPaths.h"
#include "platform/FileSync.h"
#include "platform/PathBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString EnvSection = QStringLiteral("ENVIRONMENT");
// Indexed by page number, like the captions, m_nodes, the builders in the constructor and the
// array of first fields in eventFilter. A page added or moved must take the same position in all
// of them.
const int PageHelpContexts[EnvironmentPageCount] = {2, 5, 6, 7, 8, 9, 10};

QString mainSettingsPath()
{
    return DataRootFolder + MainSettingsFileName;
}

QString withoutFinalSlash(QString path)
{
    // The size check keeps the root: "/data//" becomes "/data", while "/" stays "/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

int info(QWidget* owner, const QString& text, unsigned icon = MsgSeam::MbIconInformation)
{
    return MessageBoxPos(owner, text, ProductTitle, icon);
}

QGroupBox* group(QWidget* parent, const QString& caption, QLayout* contents)
{
    auto* box = new QGroupBox(caption, parent);
    box->setLayout(contents);
    return box;
}

// The parts are stacked from the top and the closing stretch takes the spare height, so the groups
// keep their own size. The page has no parent here; the stacked widget takes ownership when the
// constructor adds it.
QWidget* page(const QString& name, std::initializer_list<QWidget*> parts)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(8, 8, 8, 8);
    for (QWidget* part : parts)
        layout->addWidget(part);
    layout->addStretch(1);
    return w;
}

} // namespace

// ---- the dialog's memory and the checks ----

TEnvironmentMemory ReadEnvironmentMemory(const QString& iniPath)
{
    const TMemIniFile ini(iniPath);
    TEnvironmentMemory memory;
    const int tab = ini.ReadInteger(EnvSection, QStringLiteral("InitTab"), 0);
    // A stored page outside 0 to EnvironmentPageCount - 1 opens the first page, so the value can
    // index m_nodes and PageHelpContexts.
    memory.initTab = (tab < 0 || tab >= EnvironmentPageCount) ? 0 : tab;
    // Blank entries are skipped, so gaps in the numbering close up. Duplicates are judged after
    // decoding and adding the final slash: a folder stored once with the slash and once without it
    // is one entry, at its first position.
    for (int i = 1; i <= DataPathHistoryCount; ++i) {
        const QString path = ini.ReadString(EnvSection, QStringLiteral("DataPath%1").arg(i), QString());
        if (path.trimmed().isEmpty())
            continue;
        const QString folder = SystemPaths::WithSlash(DecodeDataPath(path));
        if (!memory.dataPaths.contains(folder))
            memory.dataPaths.append(folder);
    }
    return memory;
}

bool WriteEnvironmentMemory(const QString& iniPath, const TEnvironmentMemory& memory)
{
    // The dialog's memory never creates the settings file: where there is none yet, nothing is
    // written and the answer is false.
    if (!QFileInfo(iniPath).isFile())
        return false;
    TMemIniFile ini(iniPath);
    if (!ini.LoadedOk())
        return false;
    ini.WriteInteger(EnvSection, QStringLiteral("InitTab"), memory.initTab);
    // All old path keys go before the new ones are written; otherwise a list that became shorter
    // would leave its former higher numbers behind, to be read back next time.
    for (const QString& key : ini.ReadSection(EnvSection))
        if (key.startsWith(QStringLiteral("DataPath"), Qt::CaseInsensitive))
            ini.DeleteKey(EnvSection, key);
    for (int i = 0; i < DataPathHistoryCount && i < memory.dataPaths.size(); ++i)
        ini.WriteString(EnvSection, QStringLiteral("DataPath%1").arg(i + 1),
                        EncodeDataPath(memory.dataPaths[i]));
    return ini.UpdateFile();
}

QStringList PushDataPath(QStringList list, const QString& folder)
{
    // Moves a known folder to the front instead of listing it twice: pushing C onto A, B, C gives
    // C, A, B. The list may grow past DataPathHistoryCount here; WriteEnvironmentMemory stores the
    // first ones up to that count.
    list.removeAll(folder);
    list.prepend(folder);
    return list;
}

QString CheckDataFolderText(const QString& text)
{
    // Returns the message for the first rule the text breaks, or an empty string when it may be
    // used. The length and network checks look at the cleaned path with its final slash, the same
    // form btnSetClick goes on to store.
    if (text.isEmpty())
        return QStringLiteral("フォルダーを指定してください  ");
    const QString folder = SystemPaths::WithSlash(QDir::cleanPath(text));
    if (!SystemPaths::IsAbsolutePath(text))
        return QStringLiteral("指定したフォルダーは無効です  ");
    // The start-up takes a longer stored folder for a damaged one, so it is never stored.
    if (folder.size() > DataPathMax)
        return QStringLiteral("指定したフォルダーは無効です  \r\nフォルダー名が長すぎます（%1文字まで）  ")
            .arg(DataPathMax);
    if (DiskSpace::IsNetworkFolder(folder))
        return QStringLiteral("ハードディスクドライブか  \r\nリムーバブルドライブを指定してください  ");
    return QString();
}

std::optional<int> ParseHisCount(const QString& text)
{
    // One or two characters, each from 0 to 9, so toInt cannot fail or overflow. A sign or a blank
    // is refused too: "+5" gives nothing, "05" gives 5.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = text.toInt();
    if (value > HisCountMax)
        return std::nullopt;
    return value;
}

QStringList MapSearchKinds(int map)
{
    // The stored search kind is a bare index into these lists, so its meaning depends on the map:
    // index 1 is the telephone number for map 0 and the address for others, and the Google list
    // has no index 1.
    if (map == 0)
        return {QStringLiteral("緯度・経度を優先"), QStringLiteral("電話番号を優先")};
    if (map == MapSoftGoogle)
        return {QStringLiteral("住所から検索")};
    return {QStringLiteral("緯度・経度を優先"), QStringLiteral("住所を優先")};
}

const QStringList& MyNumberLabels()
{
    static const QStringList labels = {QStringLiteral("共通マイナンバー"),
                                       QStringLiteral("自分のマイナンバー"), QStringLiteral("自社法人番号")};
    return labels;
}

bool WriteMainSettingsFile(QString* error)
{
    // Starts from the present contents of the file, so keys not written below, such as the
    // ENVIRONMENT section of the dialog's memory, stay. The values come from the globals, which
    // btnSetClick must therefore have set before it gets here.
    TMemIniFile ini(mainSettingsPath());
    // A file that exists but could not be read must not be replaced by one holding these keys alone.
    if (!ini.LoadedOk()) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(ini.FileName());
        return false;
    }
    const TMainSettings& s = MainSettings;
    const QString base = QStringLiteral("BASE");
    ini.WriteString(base, QStringLiteral("CD"), DiscFolder);
    ini.WriteString(base, QStringLiteral("DataPath"), EncodeDataPath(DataFolder));
    ini.WriteString(base, QStringLiteral("AdrsName"), CurrentAdrsName);
    const QString operation = QStringLiteral("OPERATION");
    ini.WriteInteger(operation, QStringLiteral("HisCount"), s.HisCount);
    ini.WriteBool(operation, QStringLiteral("ViewSplash"), s.ViewSplash);
    const QString address = QStringLiteral("ADDRESS");
    ini.WriteBool(address, QStringLiteral("ChangeData"), s.ChangeData);
    ini.WriteBool(address, QStringLiteral("FormClose"), s.FormClose);
    ini.WriteBool(address, QStringLiteral("Confirmation"), s.Confirmation);
    ini.WriteBool(address, QStringLiteral("OutOfTarget"), s.OutOfTarget);
    ini.WriteBool(address, QStringLiteral("SameNum"), s.SameNum);
    const QString view = QStringLiteral("VIEW");
    ini.WriteBool(view, QStringLiteral("BGPaint"), s.BGPaint);
    ini.WriteInteger(view, QStringLiteral("BGColor"), s.BGColor);
    const QString cooperate = QStringLiteral("COOPERATE");
    ini.WriteInteger(cooperate, QStringLiteral("Map"), s.Map);
    ini.WriteInteger(cooperate, QStringLiteral("MapSearchKind"), s.MapSearchKind);
    ini.WriteInteger(cooperate, QStringLiteral("Root"), s.Root);
    ini.WriteBool(QStringLiteral("UPDATE"), QStringLiteral("UpdateCheck"), s.UpdateCheck);
    ini.WriteString(QStringLiteral("MYNUMBER"), QStringLiteral("MyNumberLabel"), s.MyNumberLabel);
    return ini.UpdateFile(error);
}

bool WriteMyNumberFile()
{
    const QString path = DataRootFolder + MyNumberFileName;
    // No number means no file: an existing one is removed, and one that is already absent counts
    // as success.
    if (MyNumberData.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    const QByteArray bytes = ScrambleText(MyNumberData);
    // Mode 0600 gives the file read and write permission for its owner alone.
    return FileSync::SaveWhole(path, bytes, nullptr, 0600);
}

// ---- TEnvironment ----

TEnvironment::TEnvironment(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Environment"));
    setWindowTitle(QStringLiteral("環境設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Must come before the pages are built: buildBasePage fills the folder list from
    // m_memory.dataPaths, and the last line of the set-up opens m_memory.initTab.
    m_memory = ReadEnvironmentMemory(mainSettingsPath());

    tvEnv = Named<QTreeWidget>(this, "tvEnv");
    tvEnv->setHeaderHidden(true);
    tvEnv->setFixedWidth(170);
    tvEnv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const char* captions[EnvironmentPageCount] = {
        "基本設定", "動作", "アドレス帳", "表示", "連携ソフト・サービス", "アップデート", "マイナンバー"};
    for (int i = 0; i < EnvironmentPageCount; ++i) {
        // Page 2, the address book, hangs under node 1, which the loop has already made by then.
        // m_nodes stays a flat list in page order, so its index is the page number whatever the
        // shape of the tree.
        QTreeWidgetItem* item = i == 2 ? new QTreeWidgetItem(m_nodes[1]) : new QTreeWidgetItem(tvEnv);
        item->setText(0, QString::fromUtf8(captions[i]));
        m_nodes.append(item);
    }
    tvEnv->expandAll();
    // The tree stays fully expanded.
    connect(tvEnv, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    tvEnv->setItemsExpandable(false);
    tvEnv->installEventFilter(this);

    m_pages = Named<QStackedWidget>(this, "pgcEnv");
    // The order of the builders gives the page numbers; a braced list is evaluated from left to
    // right. The builders also create the fields that the Enter targets below point to, so they
    // have to run first.
    for (QWidget* p : {buildBasePage(), buildOperationPage(), buildAddressPage(), buildViewPage(),
                       buildCooperatePage(), buildUpdatePage(), buildMyNumberPage()})
        m_pages->addWidget(p);
    // Keeps page and help context in step with the tree. The index is -1 when the tree has no
    // current item, and then the page shown stays.
    connect(tvEnv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int index = int(m_nodes.indexOf(item));
        if (index < 0)
            return;
        m_pages->setCurrentIndex(index);
        SetHelpContext(this, PageHelpContexts[index]);
    });

    btnSet = MakeButton(this, "btnSet", QStringLiteral("設定"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(btnSet, &QPushButton::clicked, this, &TEnvironment::btnSetClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(tvEnv);
    body->addWidget(m_pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(ButtonRow({btnSet, btnCancel}));

    // Where Enter leads from each field. edtHisCount is absent because eventFilter handles its
    // Enter key, which must check the number before the focus may move on.
    auto* enter = new TEnterMovesFocus(this);
    enter->addTarget(cbxDrive, cbxDataPath);
    // Decided when Enter is pressed: an empty path leads to the browse button, a filled one to
    // "設定".
    enter->addTarget(cbxDataPath, [this]() -> QWidget* {
        return cbxDataPath->currentText().trimmed().isEmpty() ? static_cast<QWidget*>(bbtnBrowseDataPath)
                                                              : btnSet;
    });
    for (QWidget* w : std::initializer_list<QWidget*>{chkViewSplash, chkChangeData, chkFormClose,
                                                      chkConfirmation, chkOutOfTarget, chkSameNum, cbxMapSoft,
                                                      cbxMapSearchKind, cbxRootSoft, cbxMyNumberLabel})
        enter->addNext(w);
    enter->addTarget(chkBGPaint, btnSet);
    enter->addTarget(chkUpdate, btnSet);

    ShowPage(m_memory.initTab);
    resize(640, 420);
}

TEnvironment::~TEnvironment()
{
    // Runs however the dialog was closed, so the last page is remembered after a cancel as well;
    // the folder list differs from the one read only after a successful "設定". m_pages still exists
    // here, because QWidget deletes the children after this body has ended.
    m_memory.initTab = CurrentPage();
    WriteEnvironmentMemory(mainSettingsPath(), m_memory);
}

QWidget* TEnvironment::buildBasePage()
{
    cbxDrive = Named<TPathComboBox>(nullptr, "cbxDrive");
    cbxDrive->setMinimumWidth(260);
    bbtnDriveUpdate = MakeButton(nullptr, "bbtnDriveUpdate", QStringLiteral("更新"));
    bbtnHDDInstall = MakeButton(nullptr, "bbtnHDDInstall", QStringLiteral("電話帳データのインストール"));
    SetButtonPicture(bbtnDriveUpdate, QStringLiteral("CD_DRIVE"));
    SetButtonPicture(bbtnHDDInstall, QStringLiteral("HDDINSTALL"));
    connect(bbtnDriveUpdate, &QPushButton::clicked, this, &TEnvironment::bbtnDriveUpdateClick);
    connect(bbtnHDDInstall, &QPushButton::clicked, this, &TEnvironment::bbtnHDDInstallClick);
    // Needs cbxDrive, which it fills and in which it selects the current drive.
    fillDrives();
    auto* drive = new QGridLayout;
    drive->addWidget(cbxDrive, 0, 0);
    drive->addWidget(bbtnDriveUpdate, 0, 1);
    drive->addWidget(bbtnHDDInstall, 1, 0, 1, 2, Qt::AlignLeft);

    auto* dataPath = Named<TPathComboBox>(nullptr, "cbxDataPath");
    dataPath->setPathEditable();
    cbxDataPath = dataPath;
    // Text typed into the box does not join its list; a folder enters the history through
    // PushDataPath once btnSetClick has accepted it.
    cbxDataPath->setInsertPolicy(QComboBox::NoInsert);
    // This limits the typing but does not replace the length check of CheckDataFolderText: a text
    // of exactly DataPathMax characters without a final slash becomes one character too long when
    // the slash is added.
    cbxDataPath->lineEdit()->setMaxLength(DataPathMax);
    cbxDataPath->addItems(m_memory.dataPaths);
    // Kept and shown without the final slash; btnSetClick puts the slash back before it compares
    // the chosen folder with this one.
    m_startDataPath = withoutFinalSlash(DataFolder);
    SetPathText(cbxDataPath->lineEdit(), m_startDataPath);
    bbtnBrowseDataPath = MakeButton(nullptr, "bbtnBrowseDataPath", QStringLiteral("参照"));
    SetButtonPicture(bbtnBrowseDataPath, QStringLiteral("FOLDER"));
    connect(bbtnBrowseDataPath, &QPushButton::clicked, this, &TEnvironment::bbtnBrowseDataPathClick);
    auto* data = new QHBoxLayout;
    data->addWidget(cbxDataPath, 1);
    data->addWidget(bbtnBrowseDataPath);

    return page(QStringLiteral("tabstBase"), {group(nullptr, QStringLiteral("検索データドライブ"), drive),
                                              group(nullptr, QStringLiteral("データ保存フォルダー"), data)});
}

QWidget* TEnvironment::buildOperationPage()
{
    chkViewSplash = Named<QCheckBox>(nullptr, "chkViewSplash",
                                     QStringLiteral("アプリケーション起動時にスプラッシュ画面を表示する"));
    chkViewSplash->setChecked(MainSettings.ViewSplash);
    PaintCheckedBlue(chkViewSplash);
    auto* start = new QVBoxLayout;
    start->addWidget(chkViewSplash);

    edtHisCount = Named<QLineEdit>(nullptr, "edtHisCount");
    edtHisCount->setMaxLength(2);
    edtHisCount->setFixedWidth(40);
    edtHisCount->setAlignment(Qt::AlignRight);
    // m_hisCount is the last accepted number. The text of the edit may differ from it while the
    // user types, until edtHisCountExit or stepHisCount brings the two together.
    m_hisCount = MainSettings.HisCount;
    edtHisCount->setText(QString::number(m_hisCount));
    edtHisCount->installEventFilter(this);
    m_hisUp = ArrowButton(nullptr, "udHisCountUp", Qt::UpArrow);
    m_hisDown = ArrowButton(nullptr, "udHisCountDown", Qt::DownArrow);
    connect(m_hisUp, &QToolButton::clicked, this, [this] { stepHisCount(1); });
    connect(m_hisDown, &QToolButton::clicked, this, [this] { stepHisCount(-1); });
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_hisUp);
    arrows->addWidget(m_hisDown);
    auto* history = new QHBoxLayout;
    history->addWidget(new QLabel(QStringLiteral("保存する検索履歴数")));
    history->addWidget(edtHisCount);
    history->addLayout(arrows);
    history->addStretch(1);

    return page(QStringLiteral("tabstOperation"),
                {group(nullptr, QStringLiteral("起動時"), start),
                 group(nullptr, QStringLiteral("名称住所検索・カテゴリ検索"), history)});
}

QWidget* TEnvironment::buildAddressPage()
{
    auto box = [](const char* name, const QString& caption, bool checked) {
        auto* b = Named<QCheckBox>(nullptr, name, caption);
        b->setChecked(checked);
        PaintCheckedBlue(b);
        return b;
    };
    chkChangeData = box("chkChangeData", QStringLiteral("別のデータを照会する時"), MainSettings.ChangeData);
    chkFormClose = box("chkFormClose", QStringLiteral("画面を閉じる時"), MainSettings.FormClose);
    chkConfirmation =
        box("chkConfirmation", QStringLiteral("保存前に確認メッセージを表示する"), MainSettings.Confirmation);
    chkOutOfTarget = box("chkOutOfTarget", QStringLiteral("検索した直後のデータは登録保存の対象にしない"),
                         MainSettings.OutOfTarget);
    chkSameNum = box("chkSameNum", QStringLiteral("登録時に同じ電話番号のデータが存在するかチェックする"),
                     MainSettings.SameNum);
    for (QCheckBox* b : {chkChangeData, chkFormClose})
        connect(b, &QCheckBox::toggled, this, &TEnvironment::updateAutoSaveBoxes);
    // The boxes were ticked before the signals were connected, so the first state of the dependent
    // boxes has to be set by hand.
    updateAutoSaveBoxes();

    auto* autoSave = new QVBoxLayout;
    autoSave->addWidget(chkChangeData);
    autoSave->addWidget(chkFormClose);
    autoSave->addWidget(chkConfirmation);
    autoSave->addWidget(chkOutOfTarget);
    auto* same = new QVBoxLayout;
    same->addWidget(chkSameNum);
    return page(QStringLiteral("tabstAddress"),
                {group(nullptr, QStringLiteral("詳細画面での自動保存"), autoSave),
                 group(nullptr, QStringLiteral("同一電話番号チェック"), same)});
}

QWidget* TEnvironment::buildViewPage()
{
    chkBGPaint = Named<QCheckBox>(nullptr, "chkBGPaint",
                                  QStringLiteral("データ照会画面の参照先となる一覧の背景に色をつける"));
    chkBGPaint->setChecked(MainSettings.BGPaint);
    PaintCheckedBlue(chkBGPaint);
    pnlBGColor = Named<QLabel>(nullptr, "pnlBGColor");
    pnlBGColor->setFixedSize(80, 24);
    pnlBGColor->setFrameShape(QFrame::Box);
    pnlBGColor->setAutoFillBackground(true);
    bbtnBGColor = MakeButton(nullptr, "bbtnBGColor", QString());
    bbtnBGColor->setToolTip(QStringLiteral("色の変更"));
    SetButtonPicture(bbtnBGColor, QStringLiteral("COLORSET"));
    bbtnResetColor = MakeButton(nullptr, "bbtnResetColor", QString());
    bbtnResetColor->setToolTip(QStringLiteral("色の初期化"));
    SetButtonPicture(bbtnResetColor, QStringLiteral("COLORDELETE"));
    // Sets the value and the sample together. The lambda is captured by value in the reset
    // button's slot, so it outlives this method.
    auto setColor = [this](int value) {
        m_bgColor = value;
        QPalette p = pnlBGColor->palette();
        p.setColor(QPalette::Window, ColorFromValue(value));
        pnlBGColor->setPalette(p);
    };
    setColor(MainSettings.BGColor);
    connect(bbtnBGColor, &QPushButton::clicked, this, &TEnvironment::bbtnBGColorClick);
    // A freshly made TMainSettings holds the built-in default, so the reset goes back to that
    // colour and not to the one last saved.
    connect(bbtnResetColor, &QPushButton::clicked, this, [setColor] { setColor(TMainSettings().BGColor); });
    auto enableColors = [this](bool on) {
        bbtnBGColor->setEnabled(on);
        bbtnResetColor->setEnabled(on);
    };
    connect(chkBGPaint, &QCheckBox::toggled, this, enableColors);
    enableColors(chkBGPaint->isChecked());

    auto* colors = new QHBoxLayout;
    colors->addWidget(pnlBGColor);
    colors->addWidget(bbtnBGColor);
    colors->addWidget(bbtnResetColor);
    colors->addStretch(1);
    auto* list = new QVBoxLayout;
    list->addWidget(chkBGPaint);
    list->addLayout(colors);
    return page(QStringLiteral("tabstView"), {group(nullptr, QStringLiteral("一覧背景色"), list)});
}

QWidget* TEnvironment::buildCooperatePage()
{
    cbxMapSoft = Named<QComboBox>(nullptr, "cbxMapSoft");
    cbxMapSoft->addItems(MapSoftNames());
    cbxMapSoft->setMaxVisibleItems(11);
    // Has to precede fillMapSearchKinds, which picks its list by the current index of this box.
    cbxMapSoft->setCurrentIndex(MainSettings.Map);
    cbxMapSearchKind = Named<QComboBox>(nullptr, "cbxMapSearchKind");
    fillMapSearchKinds();
    const int kind = MainSettings.MapSearchKind;
    // The first fill leaves the box without a choice, since its former index was -1; the stored
    // kind is selected here. A kind the current map's list does not reach leaves the box empty: 1
    // with the Google list, which has index 0 alone.
    cbxMapSearchKind->setCurrentIndex(kind < cbxMapSearchKind->count() ? kind : -1);
    // activated comes from a choice made by the user and not from setCurrentIndex, so the
    // selection made above is not disturbed.
    connect(cbxMapSoft, &QComboBox::activated, this, &TEnvironment::fillMapSearchKinds);
    cbxRootSoft = Named<QComboBox>(nullptr, "cbxRootSoft");
    cbxRootSoft->addItems(RootSoftNames());
    cbxRootSoft->setCurrentIndex(MainSettings.Root);

    auto* map = new QGridLayout;
    map->addWidget(cbxMapSoft, 0, 0);
    map->addWidget(cbxMapSearchKind, 0, 1);
    map->setColumnStretch(0, 1);
    auto* root = new QHBoxLayout;
    root->addWidget(cbxRootSoft, 1);
    return page(QStringLiteral("tabstCooperate"),
                {group(nullptr, QStringLiteral("使用する地図ソフト・サービス／検索方法"), map),
                 group(nullptr, QStringLiteral("使用する路線検索ソフト"), root)});
}

QWidget* TEnvironment::buildUpdatePage()
{
    chkUpdate =
        Named<QCheckBox>(nullptr, "chkUpdate", QStringLiteral("起動時に最新アップデートの確認をする"));
    chkUpdate->setChecked(MainSettings.UpdateCheck);
    PaintCheckedBlue(chkUpdate);
    bbtnUpdate = MakeButton(nullptr, "bbtnUpdate", QStringLiteral("アップデートの確認"));
    SetButtonPicture(bbtnUpdate, QStringLiteral("COMM"));
    connect(bbtnUpdate, &QPushButton::clicked, this, &TEnvironment::bbtnUpdateClick);
    auto* update = new QVBoxLayout;
    update->addWidget(chkUpdate);
    update->addWidget(bbtnUpdate, 0, Qt::AlignLeft);
    return page(QStringLiteral("tabstUpdate"),
                {group(nullptr, QStringLiteral("アップデートの設定"), update)});
}

QWidget* TEnvironment::buildMyNumberPage()
{
    auto* intro =
        new QLabel(QStringLiteral("Tovarelをご利用になられるお客様のマイナンバー/法人番号を登録します"));
    intro->setWordWrap(true);
    cbxMyNumberLabel = Named<QComboBox>(nullptr, "cbxMyNumberLabel");
    cbxMyNumberLabel->setEditable(true);
    cbxMyNumberLabel->setInsertPolicy(QComboBox::NoInsert);
    cbxMyNumberLabel->addItems(MyNumberLabels());
    // A label of the user's own is added behind the fixed ones and selected: with three fixed
    // labels it gets index 3. An empty label selects nothing and leaves the edit blank.
    int labelIndex = int(MyNumberLabels().indexOf(MainSettings.MyNumberLabel));
    if (labelIndex < 0 && !MainSettings.MyNumberLabel.isEmpty()) {
        cbxMyNumberLabel->addItem(MainSettings.MyNumberLabel);
        labelIndex = cbxMyNumberLabel->count() - 1;
    }
    cbxMyNumberLabel->setCurrentIndex(labelIndex);
    if (labelIndex < 0)
        cbxMyNumberLabel->setEditText(QString());
    CutOnLeave(cbxMyNumberLabel->lineEdit(), 22);

    edtMyNumber = Named<QLineEdit>(nullptr, "edtMyNumber");
    edtMyNumber->setMaxLength(13);
    // Keeps typed and pasted input to digits; text set by code does not pass through the
    // validator, though the maximum length of 13 applies to it as well.
    edtMyNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,13}")), edtMyNumber));
    SetImeMode(edtMyNumber, imClose);
    // A stored number that cannot be decrypted shows as an empty edit. btnSetClick repeats the
    // attempt to tell this case from a number the user has cleared.
    try {
        edtMyNumber->setText(ToWide(DecryptFieldText(MyNumberData, FieldCipherKey)));
    } catch (const EFieldCipherError&) {
        edtMyNumber->clear();
    }
    imgMyNumberStatus = Named<QLabel>(nullptr, "imgMyNumberStatus");
    imgMyNumberStatus->setFixedSize(20, 20);
    lblMyNumberCount = Named<QLabel>(nullptr, "lblMyNumberCount");
    lblMyNumberNotice =
        Named<QLabel>(nullptr, "lblMyNumberNotice",
                      QStringLiteral("※管理者モードでなければ「マイナンバー/法人番号」は編集できません"));
    // With an administrator password set and the administrator mode off, the number can be neither
    // read nor changed here. The mask, character 42 being the asterisk, affects the display alone:
    // text() still gives the real digits, so saving the other settings keeps the number.
    const bool masked = !AdminPassword.isEmpty() && !AdminMode;
    lblMyNumberNotice->setVisible(masked);
    if (masked) {
        edtMyNumber->setReadOnly(true);
        edtMyNumber->setEchoMode(QLineEdit::Password);
        edtMyNumber->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    connect(edtMyNumber, &QLineEdit::textChanged, this, &TEnvironment::edtMyNumberChange);
    // The text was set before the signal was connected, so the first check is made by hand.
    edtMyNumberChange();

    auto* grid = new QGridLayout;
    grid->addWidget(intro, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("表示名：")), 1, 0);
    grid->addWidget(cbxMyNumberLabel, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("マイナンバー/法人番号：")), 2, 0);
    grid->addWidget(edtMyNumber, 2, 1);
    grid->addWidget(imgMyNumberStatus, 2, 2);
    grid->addWidget(lblMyNumberCount, 2, 3);
    grid->addWidget(lblMyNumberNotice, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    return page(QStringLiteral("tabstMyNumber"),
                {group(nullptr, QStringLiteral("マイナンバー/法人番号の設定"), grid)});
}

void TEnvironment::fillDrives()
{
    cbxDrive->clear();
    for (int i = 0; i < DriveCount && i < DriveList.size(); ++i) {
        const QString& drive = DriveList[i];
        const std::optional<QString> label = SystemPaths::DriveVolumeLabel(drive);
        const QString trimmed = label ? label->trimmed() : QString();
        // The caption is for the user, for example the drive followed by its volume label in
        // brackets; the item data holds the bare drive. Comparisons and btnSetClick use the data,
        // so a changed label does not matter.
        cbxDrive->addItem(trimmed.isEmpty() ? drive : drive + QStringLiteral(" [") + trimmed + u']', drive);
    }
    // Without a match for DiscFolder the first drive is selected, and "設定" would store that one;
    // with no drives at all the index is -1.
    int chosen = cbxDrive->count() > 0 ? 0 : -1;
    for (int i = 0; i < cbxDrive->count(); ++i)
        if (cbxDrive->itemData(i).toString() == DiscFolder) {
            chosen = i;
            break;
        }
    cbxDrive->setCurrentIndex(chosen);
}

void TEnvironment::bbtnDriveUpdateClick()
{
    // Network drives are looked for as well when SearchDriveExtend is set. The list is filled
    // again even when nothing was found, so drives that are gone disappear from the box.
    CollectDrives(MainSettings.SearchDriveExtend ? (dfCdRom | dfRemote) : dfCdRom);
    if (DriveCount == 0)
        info(this, QStringLiteral("使用可能なCD-ROMドライブが検出できませんでした  \r\n"
                                  "ディスクを使用した検索を利用できません  "));
    fillDrives();
}

void TEnvironment::fillMapSearchKinds()
{
    const int previous = cbxMapSearchKind->currentIndex();
    cbxMapSearchKind->clear();
    cbxMapSearchKind->addItems(MapSearchKinds(cbxMapSoft->currentIndex()));
    // Keeps the position where the new list allows it and otherwise takes its last entry: index 1
    // becomes 0 when the Google list with its single entry comes in. No choice, -1, stays no
    // choice.
    cbxMapSearchKind->setCurrentIndex(std::min(previous, cbxMapSearchKind->count() - 1));
}

void TEnvironment::updateAutoSaveBoxes()
{
    // The two options belong to automatic saving, so they can be changed while at least one of its
    // occasions is ticked. Disabling a box does not clear its tick, and btnSetClick stores the
    // tick either way.
    const bool on = chkChangeData->isChecked() || chkFormClose->isChecked();
    chkConfirmation->setEnabled(on);
    chkOutOfTarget->setEnabled(on);
}

void TEnvironment::edtHisCountEnter()
{
    // Taken when the focus arrives: the value edtHisCountExit returns to if the text left behind
    // is no valid number.
    m_hisCountBefore = m_hisCount;
}

bool TEnvironment::edtHisCountExit()
{
    // Accepts the text or puts the former number back. False tells the Enter handling in
    // eventFilter to leave the focus where it is.
    const std::optional<int> value = ParseHisCount(edtHisCount->text());
    if (!value) {
        m_hisCount = m_hisCountBefore;
        edtHisCount->setText(QString::number(m_hisCount));
        return false;
    }
    m_hisCount = *value;
    return true;
}

void TEnvironment::stepHisCount(int delta)
{
    // A step starts from what stands in the edit, even before it was accepted: 12 typed over 5
    // goes to 13 with one step up. Text that is no valid number is ignored and the last accepted
    // number is stepped.
    if (const std::optional<int> typed = ParseHisCount(edtHisCount->text()))
        m_hisCount = *typed;
    // A step past either end stops there: from 3, Page Down gives 0 and not -7.
    m_hisCount = std::clamp(m_hisCount + delta, 0, HisCountMax);
    // The stepped value is accepted at once, so invalid text typed afterwards falls back to it and
    // not to the value from before the steps.
    m_hisCountBefore = m_hisCount;
    edtHisCount->setText(QString::number(m_hisCount));
    edtHisCount->selectAll();
}

void TEnvironment::edtMyNumberChange()
{
    const QString text = edtMyNumber->text();
    // Empty counts as valid, since having no number is allowed. 12 digits are checked as an
    // individual number and 13 as a corporate one; every other length is invalid, so the field is
    // tinted while the user is still typing.
    bool valid = text.isEmpty();
    if (text.size() == 12)
        valid = CheckMyNumber(ToAnsi(text), MyNumberIndividual) == MyNumberOk;
    else if (text.size() == 13)
        valid = CheckMyNumber(ToAnsi(text), MyNumberCorporate) == MyNumberOk;
    QPalette p = edtMyNumber->palette();
    // The normal colour comes from the dialog's palette: that of the edit may still carry the tint
    // of the previous check.
    p.setColor(QPalette::Base, valid ? palette().color(QPalette::Base) : ColorFromValue(0xDFDFFF));
    edtMyNumber->setPalette(p);
    const QString picture = !valid || text.isEmpty() ? QString()
                            : text.size() == 12      ? QStringLiteral("MYNUMBERPRIV")
                                                     : QStringLiteral("MYNUMBERCORP");
    imgMyNumberStatus->setPixmap(picture.isEmpty() ? QPixmap() : ButtonPicture(picture).pixmap(16, 16));
    imgMyNumberStatus->setProperty("picture", picture);
    lblMyNumberCount->setText(text.isEmpty() ? QString()
                                             : QString::number(text.size()) + QStringLiteral("桁"));
    // The digit count helps while the number is not valid yet, for example "7桁"; a valid one shows
    // its picture instead. 12 digits that fail the check show the count without a picture.
    lblMyNumberCount->setVisible(!valid);
}

void TEnvironment::bbtnBrowseDataPathClick()
{
    const QString typed = cbxDataPath->currentText().trimmed();
    // The folder dialog starts at the typed path when that is an existing absolute folder, and
    // otherwise at DataRootFolder. The same variable brings back the choice; after a cancel the
    // edit is left alone.
    QString folder = SystemPaths::IsAbsolutePath(typed) && QFileInfo(typed).isDir() ? typed : DataRootFolder;
    if (SelectFolder(folder, this, QStringLiteral("データの保存先を指定してください"), false, true)) {
        SetPathText(cbxDataPath->lineEdit(), folder);
        cbxDataPath->lineEdit()->setCursorPosition(int(folder.size()));
    }
}

void TEnvironment::bbtnHDDInstallClick()
{
    THDDInstall install(this);
    CenterForm(&install, this);
    install.exec();
}

void TEnvironment::bbtnBGColorClick()
{
    qint32 color = m_bgColor;
    // Opens the colour dialog 15 pixels in from this dialog's corner and then moves it into the
    // usable area of the screen. The left and top limits are applied last, so a dialog larger than
    // the area keeps its upper left corner in view.
    const auto place = [this](QWidget* dialog) {
        QRect box = dialog->frameGeometry();
        box.moveTopLeft(frameGeometry().topLeft() + QPoint(15, 15));
        if (QScreen* screen = this->screen()) {
            const QRect work = screen->availableGeometry();
            box.moveLeft(std::max(work.left(), std::min(box.left(), work.right() - box.width())));
            box.moveTop(std::max(work.top(), std::min(box.top(), work.bottom() - box.height())));
        }
        dialog->move(box.topLeft());
    };
    if (ExecuteColorDialog(this, color, place)) {
        // Changes the dialog's own value and its sample; MainSettings.BGColor follows in
        // btnSetClick, so a cancel of the settings drops the new colour.
        m_bgColor = color;
        QPalette p = pnlBGColor->palette();
        p.setColor(QPalette::Window, ColorFromValue(color));
        pnlBGColor->setPalette(p);
    }
}

void TEnvironment::bbtnUpdateClick()
{
    auto update = std::make_unique<TUpdateDialog>();
    {
        // Lives for the four steps of this block, each of which ends the check with its own
        // message when it fails. The block ends before the question, so the hourglass does not
        // stay over it.
        TBusyCursor hourglass;
        if (!update->CheckInternet()) {
            info(this, update->LastMessage(), MsgSeam::MbIconExclamation);
            return;
        }
        if (!update->ConnectAndCheck()) {
            info(this, UpdateCheckFailureText(QStringLiteral("アップデートの確認がおこなえません"),
                                              update->LastCode(), update->LastMessage()));
            return;
        }
        if (!update->FindUpdates()) {
            info(this, QStringLiteral("最新のプログラムを使用しています  "));
            return;
        }
        // Only a set its signed file list vouches for is offered.
        if (!update->VerifyUpdates()) {
            info(this, UpdateCheckFailureText(QStringLiteral("アップデートの確認がおこなえません"),
                                              update->LastCode(), update->LastMessage()));
            return;
        }
    }
    QString question = QStringLiteral(
        "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n");
    if (update->RestartNeeded())
        question += QStringLiteral("※自動的にアプリケーションが再起動されます  \r\n\r\n");
    question +=
        QStringLiteral("※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
                       "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n　ことがあります  ");
    // Any answer but Yes ends here, before anything is downloaded.
    if (info(this, question, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    TBusyCursor hourglass;
    if (!update->DownloadUpdates()) {
        info(this, UpdateDownloadFailureText(update->LastCode()), MsgSeam::MbIconExclamation);
        return;
    }
    // Keeps the user from operating the settings while the updater runs. The dialog is enabled
    // again before it is brought to the front, so that it can take input there.
    setEnabled(false);
    const int result = update->RunUpdater();
    setEnabled(true);
    ForceForegroundWindow(this);
    // 1 means the updater could not be started, 9 that it was cancelled. After 0 with a restart
    // needed the dialog closes through reject, so changes made on its pages are not stored. Other
    // results end without a message.
    if (result == 1)
        info(this,
             QStringLiteral("アップデートプログラムが起動できませんでした  "
                            "\r\n\r\n再度アップデートの確認をお試しいただくか  "
                            "\r\nMorvaneのWebサイトから直接ダウンロードしてください  "),
             MsgSeam::MbIconStop);
    else if (result == 9)
        info(this, QStringLiteral("アップデートを中止しました  "));
    else if (result == 0 && update->RestartNeeded()) {
        RestartRequested = true;
        reject();
    }
}

int TEnvironment::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TEnvironment::ShowPage(int page)
{
    // Sets the page and the help context itself as well, because currentItemChanged does not come
    // when the item already is the current one.
    if (page < 0 || page >= EnvironmentPageCount)
        page = 0;
    tvEnv->setCurrentItem(m_nodes[page]);
    m_pages->setCurrentIndex(page);
    SetHelpContext(this, PageHelpContexts[page]);
}

void TEnvironment::refuseDataFolder(const QString& text)
{
    // The folder page comes first: the edit cannot take the focus while another page hides it.
    ShowPage(0);
    info(this, text);
    TEnterMovesFocus::focusWithCaretAtEnd(cbxDataPath);
}

// Checks everything first and changes the program's settings last. Each early return lies before
// the block that assigns the globals, so after a refusal the dialog stays open and the running
// settings are as before. A new rule that can refuse belongs above that block.
void TEnvironment::btnSetClick()
{
    TBusyCursor hourglass;
    // The history count as it stands when "設定" is pressed while its edit has the focus.
    if (edtHisCount->hasFocus())
        edtHisCountExit();

    QString folder = TrimBlanks(cbxDataPath->currentText());
    const QString refused = CheckDataFolderText(folder);
    if (!refused.isEmpty()) {
        refuseDataFolder(refused);
        return;
    }
    // The same form CheckDataFolderText has judged: "/a/b/../c" becomes "/a/c/". The edit shows
    // the result, so the questions that follow refer to what the user sees.
    folder = SystemPaths::WithSlash(QDir::cleanPath(folder));
    SetPathText(cbxDataPath->lineEdit(), folder);
    if (!QFileInfo(folder).isDir()) {
        ShowPage(0);
        if (info(this, QStringLiteral("指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  "),
                 MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes) {
            TEnterMovesFocus::focusWithCaretAtEnd(cbxDataPath);
            return;
        }
        // mkpath also creates missing parent folders; the second test makes sure that a folder
        // really stands there afterwards.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            info(this, QStringLiteral("フォルダーが作成できませんでした  "), MsgSeam::MbIconStop);
            cbxDataPath->setFocus();
            return;
        }
    }

    // The limit of 22 counts bytes of the CP932 text, where a full-width character takes two, so
    // 11 of those fit. The cut is made here too, since the label's edit may not have lost the
    // focus yet.
    const QString label = ToWide(TruncateMbcs(ToAnsi(cbxMyNumberLabel->currentText()), 22));
    const QString number = edtMyNumber->text();
    const QByteArray numberData =
        number.isEmpty() ? QByteArray() : EncryptFieldText(ToAnsi(number), FieldCipherKey);
    // Paths name folders exactly: letter case makes another folder here.
    const bool dataFolderChanged = folder != SystemPaths::WithSlash(m_startDataPath);
    // These comparisons need the old values and so must stay above the assignments to
    // MainSettings; made later they would all find no change.
    const bool hisCountChanged = m_hisCount != MainSettings.HisCount;
    const bool listColorChanged =
        chkBGPaint->isChecked() != MainSettings.BGPaint || m_bgColor != MainSettings.BGColor;
    const bool linkSoftChanged =
        cbxMapSoft->currentIndex() != MainSettings.Map || cbxRootSoft->currentIndex() != MainSettings.Root;
    // A stored number that could not be read stays while the edit was left empty.
    bool keepStoredNumber = false;
    if (number.isEmpty() && !MyNumberData.isEmpty()) {
        // A trial run: if the stored number can be decrypted, the user has seen it and cleared it,
        // and it is dropped; if it throws, the edit was empty from the start.
        try {
            DecryptFieldText(MyNumberData, FieldCipherKey);
        } catch (const EFieldCipherError&) {
            keepStoredNumber = true;
        }
    }
    const QByteArray newNumberData = keepStoredNumber ? MyNumberData : numberData;
    const bool myNumberChanged = label != MainSettings.MyNumberLabel || newNumberData != MyNumberData;

    // Just a notice; the empty label is stored all the same.
    if (label.isEmpty())
        info(this, QStringLiteral(
                       "マイナンバーの表示名を設定しない場合  \r\n「共通マイナンバー」と表示されます  "));

    if (dataFolderChanged) {
        // The new folder is this copy's from now on: not while another copy restores or packs there.
        if (!DataFolderUse::Hold(folder)) {
            refuseDataFolder(DataFolderUse::BusyText());
            return;
        }
        // Two different texts can name one folder. Dropping either would then let go of the folder
        // still in use, so both calls of Drop below ask this first.
        const bool sameFolder = SameFolder(folder, DataFolder);
        // The hook can still refuse the change; the hold just taken on the new folder is then
        // given back and DataFolder stays. Without a hook the change goes ahead.
        if (m_dataFolderChangeHook && !m_dataFolderChangeHook()) {
            if (!sameFolder)
                DataFolderUse::Drop(folder);
            return;
        }
        // Given up after the hook has agreed, and while DataFolder still names the old folder; the
        // assignment further down replaces it.
        if (!sameFolder)
            DataFolderUse::Drop(DataFolder);
        CurrentAdrsName = DefaultAdrsName;
    }

    const QString drive = cbxDrive->currentIndex() >= 0 ? cbxDrive->currentData().toString() : QString();
    DiscFolder = drive;
    DataFolder = folder;
    // Takes no argument, so the new DataFolder has to be in place before the call.
    SetDataSubFolders();
    MainSettings.ViewSplash = chkViewSplash->isChecked();
    MainSettings.HisCount = m_hisCount;
    MainSettings.ChangeData = chkChangeData->isChecked();
    MainSettings.FormClose = chkFormClose->isChecked();
    MainSettings.Confirmation = chkConfirmation->isChecked();
    MainSettings.OutOfTarget = chkOutOfTarget->isChecked();
    MainSettings.SameNum = chkSameNum->isChecked();
    MainSettings.BGPaint = chkBGPaint->isChecked();
    MainSettings.BGColor = m_bgColor;
    MainSettings.Map = cbxMapSoft->currentIndex();
    MainSettings.MapSearchKind = cbxMapSearchKind->currentIndex();
    MainSettings.Root = cbxRootSoft->currentIndex();
    MainSettings.UpdateCheck = chkUpdate->isChecked();
    MainSettings.MyNumberLabel = label;
    MyNumberData = newNumberData;

    // Writes from the globals, hence after the assignments. A failed write is reported, but the
    // dialog still closes as accepted and the new settings hold for this session.
    WriteMainSettings();
    DataFolderChanged = dataFolderChanged;
    HisCountChanged = hisCountChanged;
    ListColorChanged = listColorChanged;
    LinkSoftChanged = linkSoftChanged;
    MyNumberChanged = myNumberChanged;
    // This changes the list in memory; the destructor writes it to the settings file, after
    // WriteMainSettings has finished with the same file.
    m_memory.dataPaths = PushDataPath(m_memory.dataPaths, DataFolder);
    accept();
}

void TEnvironment::WriteMainSettings()
{
    // The two files are independent: a failure of the first does not keep the second from being
    // written, and each has its own message.
    if (!WriteMainSettingsFile())
        info(this, QStringLiteral("環境設定が保存できませんでした  "), MsgSeam::MbIconStop);
    if (!WriteMyNumberFile())
        info(this, QStringLiteral("マイナンバーの保存できませんでした  "), MsgSeam::MbIconStop);
}

bool TEnvironment::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvEnv && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The first field of each page, in page order. Returning true keeps Enter from going
            // on to the dialog, where it would press the default button.
            QWidget* first[EnvironmentPageCount] = {cbxDrive,   edtHisCount, chkChangeData,   chkBGPaint,
                                                    cbxMapSoft, chkUpdate,   cbxMyNumberLabel};
            TEnterMovesFocus::focusWithCaretAtEnd(first[CurrentPage()]);
            return true;
        }
    }
    if (watched == edtHisCount) {
        // The focus events are noted and then passed on, as the edit needs them itself; the keys
        // handled below end here.
        if (event->type() == QEvent::FocusIn)
            edtHisCountEnter();
        else if (event->type() == QEvent::FocusOut)
            edtHisCountExit();
        else if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_PageUp:
                stepHisCount(10);
                return true;
            case Qt::Key_PageDown:
                stepHisCount(-10);
                return true;
            case Qt::Key_Up:
                stepHisCount(1);
                return true;
            case Qt::Key_Down:
                stepHisCount(-1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // An invalid number is put back and the focus stays for another try; a valid one
                // lets it move on. The key is consumed in both cases, so Enter does not press "設定"
                // from this field.
                if (edtHisCountExit())
                    TEnterMovesFocus::focusWithCaretAtEnd(TEnterMovesFocus::nextInTabOrder(edtHisCount));
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
