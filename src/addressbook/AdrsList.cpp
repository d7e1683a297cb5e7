// The address list window: creation, the deferred start, opening and switching books, the commands of its
// menus and tool bar, the status panels, the closing of its children and the settings it saves.
#include "addressbook/AdrsList.h"

#include "addressbook/AdrsSch.h"
#include "addressbook/AdrsSel.h"
#include "addressbook/DtInqiry.h"
#include "addressbook/DupliSch.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/HdrSel.h"
#include "addressbook/Inquiry.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/PrtctMemoEdt.h"
#include "addressbook/WordSch.h"
#include "core/WindowPlace.h"
#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/DBInfo.h"
#include "core/Main.h"
#include "core/MainSettings.h"
#include "core/ButtonPictures.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/PrivateMessages.h"
#include "core/ShellSub.h"
#include "core/StartupServices.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

// Keeps one address book on screen by pairing a list engine with a view and replacing both when
// the table beneath them changes. Actions made from one table drive the menus, popups, tool
// buttons and shortcuts; a triggered action runs a handler here or a registered command, whose
// result decides whether the list is reloaded, the record card told and the followers refreshed.
// Between books the engine stands on a placeholder table, so a book is released before its table
// is freed and the next one is created, opened and attached. The first showing posts a start-up
// event that opens the book. The current book's name and index, the group and keyword names and
// the admin mode are globals shared with the dialogs.
QPointer<TAddressList> AddressList;

namespace {

// The column lists stored under [HEADER] must have exactly this many entries to be used, and
// DefaultAddressColumns() is indexed up to this number less one.
constexpr int ColumnCount = 52;

// One action: its name, caption, hint ("short|long"), shortcut, the registered window it opens (-1: the
// list's own command) and whether it needs rows.
struct TActionDef
{
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    // A value of zero or more makes UpdateActions ask HasListCommand before it offers the action,
    // so a command nobody registered stays greyed instead of doing nothing when clicked.
    int command;
    // True ties the action to a list with at least one row; the test is on the row count, not on
    // the selection, so handlers that need a selected row test for it themselves.
    bool rows;
};

constexpr int Own = -1;

// The name is the key that ties everything together: it becomes the object name, and Action()
// finds the action by it for the handlers, menus and buttons. A new entry therefore also needs a
// handler in BuildActions and a place in BuildMenus, and a renamed one has to be changed in those
// places too.
const TActionDef ActionDefs[] = {
    {"actCreate", "アドレス帳の新規作成(&C)...", "アドレス帳の新規作成|新しくアドレス帳を作成します", "", Own,
     false},
    {"actOpen", "開く(&O)...", "開く|別のアドレス帳を開きます", "", Own, false},
    {"actEditGroup", "グループ名の設定(&G)...", "グループ名の設定|アドレス帳のグループ項目の名称を設定します",
     "", Own, false},
    {"actAdrsCopy", "他のアドレス帳にコピー(&A)...",
     "他のアドレス帳にコピー|アドレス帳データを別のアドレス帳にコピーします", "", Own, true},
    {"actImportFile", "テキストファイルの取り込み(&I)...",
     "テキストファイルの取り込み|テキストファイルの内容をアドレス帳に取り込みます", "",
     int(TListCommand::ImportFile), false},
    {"actExportFile", "テキストファイルの出力(&E)...",
     "テキストファイルの出力|アドレス帳データをテキストファイル出力します", "", int(TListCommand::ExportFile),
     true},
    {"actMarkExport", "マークファイルの出力(&M)",
     "マークファイルの出力|緯度経度情報の保存されているアドレス帳データをマークファイルとして出力します", "",
     int(TListCommand::MarkExport), true},
    {"actExit", "Tovarelの終了(&X)", "Tovarel の終了|Tovarel を終了します", "", Own, false},
    {"actInquiry", "照会(&I)...", "照会|選択しているアドレス帳データを照会します", "Ctrl+I", Own, true},
    {"actDelete", "削除(&D)", "削除|選択しているアドレス帳データを削除します", "Del", Own, true},
    {"actBatchChange", "一括編集(&B)...", "一括編集|選択しているアドレス帳データの内容を一括で編集します", "",
     int(TListCommand::BatchChange), true},
    {"actNameAdrsSearch", "名称住所検索(&A)...", "名称住所検索|名称と住所から検索します", "Ctrl+S",
     int(TListCommand::NameAdrsSearch), false},
    {"actCategorySearch", "カテゴリ検索(&C)...", "カテゴリ検索|業種カテゴリと住所から検索します", "Ctrl+C",
     int(TListCommand::CategorySearch), false},
    {"actNumerSearch", "番号検索(&N)...", "番号検索|電話番号や郵便番号などから検索します", "Ctrl+N", Own,
     false},
    {"actWordSearch", "一覧内のワード検索(&W)...",
     "一覧内のワード検索|アドレス帳一覧に表示されている内容を対象に、指定した文字列を検索します", "Ctrl+W",
     Own, false},
    {"actWordNext", "次の候補を検索(&S)", "次の候補を検索|ワード検索の次の候補を検索します", "F3", Own,
     false},
    {"actAdrsSearch", "アドレス帳の絞り込み(&S)...",
     "アドレス帳の絞り込み|一覧表示するアドレス帳データを絞り込みます", "Ctrl+F", Own, false},
    {"actDuplicateSearch", "重複データの表示(&D)...",
     "重複データの表示|指定した項目内容が重複しているデータのみを一覧表示します", "Ctrl+D", Own, false},
    {"actDisableSearch", "絞り込みと重複表示の無効化(&N)",
     "絞り込みと重複表示の無効化|アドレス帳の絞り込みや重複データの表示を一時的に解除します", "", Own, false},
    {"actCancelSearch", "絞り込みと重複表示の解除(&C)",
     "絞り込みと重複表示の解除|アドレス帳の絞り込みや重複データの表示を解除します", "", Own, false},
    {"actKeywordEdit", "キーワード項目の設定(&K)...", "キーワード項目の設定|キーワード項目の設定します", "",
     Own, false},
    {"actProtectMemoEdit", "保護メモ項目の設定(&P)...", "保護メモ項目の設定|保護メモ項目の設定します", "",
     Own, false},
    {"actViewColumn", "表示項目の設定(&V)...", "表示項目の設定|一覧に表示する項目を設定します", "", Own,
     false},
    {"actInitColumn", "項目幅の初期化(&I)",
     "項目幅の初期化|一覧に表示できる項目の表示幅を初期の状態に戻します", "", Own, false},
    {"actReload", "一覧の再表示(&R)", "一覧の再表示|アドレス帳の一覧を表示し直します", "F5", Own, false},
    {"actLayoutPrint", "宛名印刷(&A)...", "宛名印刷|宛名印刷をします", "", int(TListCommand::LayoutPrint),
     false},
    {"actLabelPrint", "ラベル印刷(&B)...", "ラベル印刷|ラベル印刷をします", "", int(TListCommand::LabelPrint),
     false},
    {"actCardPrint", "名刺印刷(&C)...", "名刺印刷|名刺印刷をします", "", int(TListCommand::CardPrint), false},
    {"actDesignPrint", "文面印刷(&D)...", "文面印刷|文面印刷をします", "", int(TListCommand::DesignPrint),
     false},
    {"actListPrint", "一覧表印刷(&L)...", "一覧表印刷|アドレス帳データの一覧を印刷します", "",
     int(TListCommand::ListPrint), true},
    {"actEnvironment", "環境設定(&E)...", "環境設定|実行環境を設定します", "Ctrl+E",
     int(TListCommand::Environment), false},
    {"actBackup", "バックアップ(&B)...", "バックアップ|データのバックアップを取ります", "",
     int(TListCommand::Backup), false},
    {"actRestore", "復元(&R)...", "復元|バックアップしたデータを復元します", "", int(TListCommand::Restore),
     false},
    {"actOptimize", "データの最適化(&O)...", "データの最適化|データベースを最適化します", "",
     int(TListCommand::Optimize), true},
    {"actConvertKykbn", "局番変換(&K)...", "局番変換|アドレス帳データの局番を変換します", "",
     int(TListCommand::ConvertKykbn), true},
    {"actConvertAdrsPos", "住所・郵便番号変換(&A)...",
     "住所・郵便番号変換|アドレス帳データの住所と郵便番号を変換します", "", int(TListCommand::ConvertAdrsPos),
     true},
    {"actRepairIndex", "インデックス修復(&I)...",
     "インデックス修復|インデックスが破損したり古くなったりしたアドレス帳データを修復します", "",
     int(TListCommand::RepairIndex), true},
    {"actSwitchAdminMode", "管理者モードへの移行(&S)...",
     "管理者モードへの移行を行います。管理者モードではマイナンバー/法人番号の閲覧・編集が可能になります。",
     "", Own, false},
    {"actTopic", "Tovarel 操作ガイド(&H)", "Tovarel 操作ガイド|Tovarel の操作ガイドを表示します", "", Own,
     false},
    {"actInfo", "お知らせ(&I)", "お知らせ|製品情報などのお知らせを表示します", "", int(TListCommand::Info),
     false},
    {"actVersion", "バージョン情報(&A)", "バージョン情報|バージョン情報を表示します", "",
     int(TListCommand::Version), false},
};

// The eleven actions that need rows (the engine's refresh switches them).
const char* const RecordActions[] = {"actAdrsCopy",     "actExportFile",     "actMarkExport", "actInquiry",
                                     "actDelete",       "actBatchChange",    "actListPrint",  "actOptimize",
                                     "actConvertKykbn", "actConvertAdrsPos", "actRepairIndex"};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Gives the part before the bar, used as the tool tip. "開く|別のアドレス帳を開きます" yields "開く"; a hint
// without a bar is returned whole by both this and longHint.
QString shortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// A comma list of whole numbers; nothing when an entry is not one.
std::optional<QList<int>> numberList(const QString& text)
{
    // An empty text splits into one empty part, which is not a number, so a missing ini key gives
    // nothing rather than an empty list. Spaces around a number are accepted: "3, 0" gives 3 and
    // 0, while "3,,0" gives nothing.
    QList<int> numbers;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        numbers.append(n);
    }
    return numbers;
}

// Each call builds a separate object on the same file. A caller that changes something has to call
// UpdateFile on its own object, as writeAdrsName and SaveStartOptions do.
TMemIniFile mainSettings()
{
    return TMemIniFile(DataRootFolder + MainSettingsFileName);
}

void writeAdrsName()
{
    TMemIniFile ini = mainSettings();
    ini.WriteString(QStringLiteral("BASE"), QStringLiteral("AdrsName"), CurrentAdrsName);
    ini.UpdateFile();
}

// Gives the position of the first book with exactly this name, or -1 when the list has none.
// Callers test for the negative value before they index AdrsFolderList.
int indexOfBook(const QString& name)
{
    for (int i = 0; i < AdrsFolderList.size(); ++i)
        if (AdrsFolderList[i].Name == name)
            return i;
    return -1;
}

// The panel's light background colours.
void paintPanel(QLabel* panel, const QString& text, const QColor& color)
{
    // An empty text also takes the colour away, back to the application's window colour, so a
    // panel with nothing to say does not stay tinted from its last state.
    panel->setText(text);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, text.isEmpty() ? QApplication::palette().color(QPalette::Window) : color);
    panel->setPalette(p);
}

} // namespace

// ---- [HEADER] ----

TAddressColumns ReadHeaderSettings(const TMemIniFile& ini)
{
    // The three stored lists are checked one by one, but widths and visibility are looked at only
    // when the order is good, because they are stored by position and mean nothing without it. A
    // bad order therefore brings back the default order, widths and visibility together; a bad
    // width list costs the widths alone.
    const TAddressColumns defaults = DefaultAddressColumns();
    const QString section = QStringLiteral("HEADER");
    const std::optional<QList<int>> order =
        numberList(ini.ReadString(section, QStringLiteral("HeaderIndex"), {}));
    bool orderOk = order && order->size() == ColumnCount;
    if (orderOk) {
        // Only a permutation of the items names every column once; anything else would show a column
        // twice and lose another.
        std::set<int> seen;
        for (int item : *order)
            if (item < 0 || item >= ColumnCount || !seen.insert(item).second)
                orderOk = false;
    }
    std::optional<QList<int>> widths;
    std::optional<QList<int>> shown;
    if (orderOk) {
        // One negative or unreadable width drops the whole width list, and the columns then take
        // their default widths while the stored order stays in use.
        widths = numberList(ini.ReadString(section, QStringLiteral("HeaderWidth"), {}));
        if (widths && (widths->size() != ColumnCount ||
                       std::any_of(widths->cbegin(), widths->cend(), [](int w) { return w < 0; })))
            widths.reset();
        // The visibility list is read more leniently than the others: an entry other than "1"
        // counts as hidden, and the list is ignored only when its length is wrong.
        const QStringList views = ini.ReadString(section, QStringLiteral("HeaderView"), {}).split(u',');
        if (views.size() == ColumnCount) {
            shown = QList<int>();
            for (const QString& v : views)
                shown->append(v.trimmed() == QStringLiteral("1") ? 1 : 0);
        }
    }
    TAddressColumns columns;
    for (int i = 0; i < ColumnCount; ++i) {
        // The position i picks the stored width and visibility, the item picks the defaults. With
        // an order that starts 2,0,1 and widths that start 80,120,60, the first column shows item
        // 2 at width 80; without usable widths it would take the default width of item 2, not that
        // of item 0.
        const int item = orderOk ? (*order)[i] : i;
        const TAddressColumnRec& def = defaults[item];
        TAddressColumnRec rec;
        rec.item = item;
        rec.tableRow = item;
        // Widths are kept in the ini unscaled: they are scaled with 1 on the way in and with 0 on
        // the way out in WriteHeaderSettings. Using the same direction twice would make the
        // columns drift with each start on a scaled screen.
        rec.width = ScaleByDpi(widths ? (*widths)[i] : def.width, 1);
        rec.shown = shown ? (*shown)[i] != 0 : def.shown;
        columns.append(rec);
    }
    return columns;
}

void WriteHeaderSettings(TMemIniFile& ini, const TAddressColumns& columns)
{
    // The three lists are filled in one pass, so entry n of each describes the same displayed
    // column. ReadHeaderSettings relies on this, and hidden columns are written too, since it
    // rejects a list that is too short.
    QStringList items, widths, views;
    for (const TAddressColumnRec& rec : columns) {
        items.append(QString::number(rec.item));
        widths.append(QString::number(ScaleByDpi(rec.width, 0)));
        views.append(rec.shown ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const QString section = QStringLiteral("HEADER");
    ini.WriteString(section, QStringLiteral("HeaderIndex"), items.join(u','));
    ini.WriteString(section, QStringLiteral("HeaderWidth"), widths.join(u','));
    ini.WriteString(section, QStringLiteral("HeaderView"), views.join(u','));
}

// ---- creation ----

TAddressList::TAddressList(QWidget* owner) : QDialog(owner), m_noTable(std::make_unique<Table>())
{
    // The global pointer and the window registration are set before anything else is built, so
    // code reached from the steps below already finds this window.
    AddressList = this;
    SetCardListWindow(lsAddressList, this);
    setObjectName(QStringLiteral("AddressList"));
    // A top-level window of its own with a taskbar entry, not a dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setWindowTitle(ProductTitle);
    setMinimumSize(520, 260);
    SetHelpContext(this, HelpContext);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The order of the build steps matters. Menus and tool buttons look their actions up by name,
    // so the actions come first; the tool bar hangs m_pmSearch and m_pmPrint on two of its
    // buttons, so the menus come before it.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    m_layout->addWidget(m_tbarTool);
    BuildStatusBar();
    // The layout now holds the tool bar at position 0 and the status bar at 1. AttachTable inserts
    // the list view at position 1, which puts it between the two.
    m_layout->addWidget(m_stbarInfo);

    ReadBounds();
    // Creates the first engine, standing on the placeholder table. The loading steps below write
    // their values straight into m_engine, so they cannot run before this line.
    AttachTable(nullptr);
    LoadViewSettings();
    LoadNarrowDown();
    ReadDupliSearch();
    FillSortCombo();
    FillGroupCombo();
    SetSortDirGlyph();
    UpdateSortControls();
    Action(QStringLiteral("actWordNext"))->setEnabled(false);
    // Only the columns are built here; no book is open yet, and the start-up event reads the
    // records later. The status panels must exist by now, because RefreshList ends by filling
    // them.
    RefreshList(true, false, false);
    UpdateActions();
    UpdateStatusPanels();
}

TAddressList::~TAddressList()
{
    // The card and the copy window go before the list they read.
    delete DataInquiry.data();
    delete AddressCopy.data();
    // Follower windows take themselves off the list as they go: they go while the list and its engine stand.
    QList<QPointer<QWidget>> followers;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<TAddressListFollower*>(child))
            followers.append(child);
    for (const QPointer<QWidget>& follower : followers)
        delete follower.data();
    // Reads the columns, the sort choice and the conditions from the engine and the bounds from
    // the window, so it has to run while both still exist.
    WriteSettingsOnDestroy();
    SetCardListWindow(lsAddressList, nullptr);
    // The view goes before the engine it shows.
    delete m_lvAddress;
    m_lvAddress = nullptr;
    m_engine.reset();
}

QAction* TAddressList::NewAction(const char* name, const QString& caption, const QString& hint,
                                 const QKeySequence& shortcut)
{
    // The window is the parent, and Action() searches direct children only, so an action made with
    // another parent would not be found by name.
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(shortHint(hint));
    action->setStatusTip(longHint(hint));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Adding the action to the window itself makes its shortcut work without depending on a menu
    // that holds it.
    addAction(action);
    return action;
}

QAction* TAddressList::Action(const QString& name) const
{
    // Returns null for an unknown name. The callers here use the result without a test, so a
    // misspelled name shows up as a crash while the window is built.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TAddressList::BuildActions()
{
    // Every action is created before the first handler is connected, since the connections below
    // find the actions by name.
    for (const TActionDef& def : ActionDefs)
        NewAction(def.name, utf8(def.caption), utf8(def.hint),
                  QKeySequence(QString::fromLatin1(def.shortcut)));

    auto on = [this](const char* name, auto handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    // The data repeats the number the handler passes on: 0 for creating a book and 1 for opening
    // one. actAddressSelectExecute gives it to the selection dialog as its mode.
    Action(QStringLiteral("actCreate"))->setData(0);
    Action(QStringLiteral("actOpen"))->setData(1);
    on("actCreate", [this] { actAddressSelectExecute(0); });
    on("actOpen", [this] { actAddressSelectExecute(1); });
    on("actEditGroup", [this] { actEditGroupExecute(); });
    on("actAdrsCopy", [this] { actAdrsCopyExecute(); });
    on("actImportFile", [this] { actImportFileExecute(); });
    on("actExportFile", [this] { RunListCommand(TListCommand::ExportFile, *this); });
    on("actMarkExport", [this] { RunListCommand(TListCommand::MarkExport, *this); });
    on("actExit", [this] { actExitExecute(); });
    on("actInquiry", [this] { actInquiryExecute(); });
    on("actDelete", [this] { actDeleteExecute(); });
    on("actBatchChange", [this] { actBatchChangeExecute(); });
    on("actNameAdrsSearch", [this] { RunListCommand(TListCommand::NameAdrsSearch, *this); });
    on("actCategorySearch", [this] { RunListCommand(TListCommand::CategorySearch, *this); });
    on("actNumerSearch", [this] { actNumerSearchExecute(); });
    on("actWordSearch", [this] { actWordSearchExecute(); });
    on("actWordNext", [this] { actWordNextExecute(); });
    on("actAdrsSearch", [this] { actAdrsSearchExecute(); });
    on("actDuplicateSearch", [this] { actDuplicateSearchExecute(); });
    // A checkable action has already flipped its check mark when triggered arrives, so the handler
    // reads the new state with isChecked instead of toggling one itself.
    Action(QStringLiteral("actDisableSearch"))->setCheckable(true);
    on("actDisableSearch", [this] { actDisableSearchExecute(); });
    on("actCancelSearch", [this] { actCancelSearchExecute(); });
    on("actKeywordEdit", [this] { actKeywordEditExecute(); });
    on("actProtectMemoEdit", [this] { actProtectMemoEditExecute(); });
    on("actViewColumn", [this] { actViewColumnExecute(); });
    on("actInitColumn", [this] { actInitColumnExecute(); });
    on("actReload", [this] { actReloadExecute(); });
    on("actLayoutPrint", [this] { actDesignerExecute(TListCommand::LayoutPrint, 1); });
    on("actLabelPrint", [this] { actDesignerExecute(TListCommand::LabelPrint, 2); });
    on("actCardPrint", [this] { actDesignerExecute(TListCommand::CardPrint, 3); });
    on("actDesignPrint", [this] { actDesignerExecute(TListCommand::DesignPrint, 4); });
    on("actListPrint", [this] { actListPrintExecute(); });
    on("actEnvironment", [this] { actEnvironmentExecute(); });
    on("actBackup", [this] {
        RunListCommand(TListCommand::Backup, *this);
        FocusList();
    });
    on("actRestore", [this] { actRestoreExecute(); });
    on("actOptimize", [this] { actMaintenanceExecute(TListCommand::Optimize); });
    on("actConvertKykbn", [this] { actMaintenanceExecute(TListCommand::ConvertKykbn); });
    on("actConvertAdrsPos", [this] { actMaintenanceExecute(TListCommand::ConvertAdrsPos); });
    on("actRepairIndex", [this] { actMaintenanceExecute(TListCommand::RepairIndex); });
    on("actSwitchAdminMode", [this] { actSwitchAdminModeExecute(); });
    on("actTopic", [this] { actTopicExecute(); });
    on("actInfo", [this] { actInfoExecute(); });
    on("actVersion", [this] { RunListCommand(TListCommand::Version, *this); });
    // The hidden action keeps its place in the file menu's list. The separators on both sides of
    // it do not show up as a double line, because QMenu collapses neighbouring separators by
    // default.
    Action(QStringLiteral("actMarkExport"))->setVisible(false);
}

void TAddressList::BuildMenus()
{
    m_mmMain = new QMenuBar(this);
    m_mmMain->setObjectName(QStringLiteral("mmMain"));
    m_layout->setMenuBar(m_mmMain);
    // Fills a menu from action names, "-" standing for a separator. The same action object goes
    // into several menus, so its state and text are shared and need no copying.
    auto fill = [this](QMenu* menu, const QStringList& names) {
        for (const QString& name : names) {
            if (name == u'-')
                menu->addSeparator();
            else
                menu->addAction(Action(name));
        }
        // The states are worked out again just before the menu opens, which catches changes that
        // did not call UpdateActions, such as a command registered in the meantime.
        connect(menu, &QMenu::aboutToShow, this, &TAddressList::UpdateActions);
    };
    auto menu = [&](const char* objectName, const char* caption, const QStringList& names) {
        QMenu* m = m_mmMain->addMenu(utf8(caption));
        m->setObjectName(QString::fromLatin1(objectName));
        fill(m, names);
        return m;
    };
    menu("mniFile", "ファイル(&F)",
         {"actCreate", "actOpen", "actEditGroup", "-", "actAdrsCopy", "actImportFile", "actExportFile", "-",
          "actMarkExport", "-", "actExit"});
    menu("mniEdit", "編集(&E)", {"actInquiry", "actDelete", "-", "actBatchChange"});
    menu("mniSearch", "検索(&S)",
         {"actNameAdrsSearch", "actCategorySearch", "actNumerSearch", "-", "actWordSearch", "actWordNext"});
    menu("mniView", "表示(&V)",
         {"actAdrsSearch", "actDuplicateSearch", "actDisableSearch", "actCancelSearch", "-", "actKeywordEdit",
          "actProtectMemoEdit", "actViewColumn", "actInitColumn", "-", "actReload"});
    menu("mniPrint", "印刷(&P)",
         {"actLayoutPrint", "actLabelPrint", "actCardPrint", "actDesignPrint", "-", "actListPrint"});
    menu("mniOption", "オプション(&O)",
         {"actEnvironment", "-", "actBackup", "actRestore", "-", "actOptimize", "actConvertKykbn",
          "actConvertAdrsPos", "actRepairIndex", "-", "actSwitchAdminMode"});
    menu("mniHelp", "ヘルプ(&H)", {"actTopic", "-", "actInfo", "-", "actVersion"});

    // The row popup shows no shortcuts: its items stand in for the actions without theirs.
    m_pmAdrs = new QMenu(this);
    m_pmAdrs->setObjectName(QStringLiteral("pmAdrs"));
    // The empty name stands for a separator. Each item copies text, hint and state from its
    // action, follows later state changes, and hands a click on to the action, so the handler
    // stays connected in one place. The text is copied once: a later change of the action's
    // caption does not reach the popup.
    for (const char* name : {"actInquiry", "actDelete", "", "actBatchChange"}) {
        if (!*name) {
            m_pmAdrs->addSeparator();
            continue;
        }
        QAction* source = Action(QString::fromLatin1(name));
        auto* item = new QAction(source->text(), m_pmAdrs);
        // Skips the three letters "act", so "actInquiry" gives an item named "pmiInquiry".
        item->setObjectName(QStringLiteral("pmi") + QString::fromLatin1(name + 3));
        item->setStatusTip(source->statusTip());
        item->setEnabled(source->isEnabled());
        connect(source, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, source, &QAction::trigger);
        m_pmAdrs->addAction(item);
    }
    connect(m_pmAdrs, &QMenu::aboutToShow, this, &TAddressList::UpdateActions);
    m_pmColumn = new QMenu(this);
    m_pmColumn->setObjectName(QStringLiteral("pmColumn"));
    fill(m_pmColumn, {"actViewColumn", "-", "actInitColumn"});
    m_pmSearch = new QMenu(this);
    m_pmSearch->setObjectName(QStringLiteral("pmSearch"));
    fill(m_pmSearch, {"actAdrsSearch", "actDuplicateSearch", "actDisableSearch", "actCancelSearch"});
    m_pmPrint = new QMenu(this);
    m_pmPrint->setObjectName(QStringLiteral("pmPrint"));
    fill(m_pmPrint,
         {"actLayoutPrint", "actLabelPrint", "actCardPrint", "actDesignPrint", "-", "actListPrint"});
}

void TAddressList::BuildToolBar()
{
    m_tbarTool = new QToolBar(this);
    m_tbarTool->setObjectName(QStringLiteral("tbarTool"));
    m_tbarTool->setMovable(false);
    m_tbarTool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tbarTool->setIconSize(QSize(24, 24));

    // Tool buttons keep captions of their own; they follow their action's state and hints.
    auto button = [&](const char* objectName, const char* caption, QAction* action, const char* picture) {
        auto* b = new QToolButton(m_tbarTool);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setText(utf8(caption));
        SetButtonPicture(b, QLatin1String(picture));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // A click on the tool bar must not take the keyboard from the list, where the arrow keys
        // and the search for the next word are used.
        b->setFocusPolicy(Qt::NoFocus);
        if (action) {
            b->setToolTip(action->toolTip());
            b->setStatusTip(action->statusTip());
            b->setEnabled(action->isEnabled());
            connect(action, &QAction::enabledChanged, b, &QWidget::setEnabled);
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
        }
        m_tbarTool->addWidget(b);
        return b;
    };
    button("tbtnNameAdrsSearch", "名称検索", Action(QStringLiteral("actNameAdrsSearch")), "NAMESCH");
    button("tbtnCategorySearch", "ｶﾃｺﾞﾘ検索", Action(QStringLiteral("actCategorySearch")), "CTGRYSCH");
    button("tbtnNumerSearch", "番号検索", Action(QStringLiteral("actNumerSearch")), "NUMSCH");
    m_tbarTool->addSeparator();
    button("tbtnInquiry", "照会", Action(QStringLiteral("actInquiry")), "INQUIRY");
    button("tbtnDelete", "削除", Action(QStringLiteral("actDelete")), "DELETE");
    m_tbarTool->addSeparator();
    QToolButton* search =
        button("tbtnAdrsSearch", "絞り込み", Action(QStringLiteral("actAdrsSearch")), "NARROW");
    // This button does two things: its face runs the narrowing action and its arrow opens the
    // menu. The print button below has no action of its own and opens its menu wherever it is
    // clicked.
    search->setMenu(m_pmSearch);
    search->setPopupMode(QToolButton::MenuButtonPopup);
    QToolButton* print = button("tbtnPrint", "印刷", nullptr, "PRINT");
    print->setToolTip(QStringLiteral("印刷"));
    print->setStatusTip(QStringLiteral("アドレス帳データを元に印刷処理をします"));
    print->setMenu(m_pmPrint);
    print->setPopupMode(QToolButton::InstantPopup);
    m_tbarTool->addSeparator();

    auto* panel = new QWidget(m_tbarTool);
    panel->setObjectName(QStringLiteral("pnlViewChoice"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(3);
    auto* lblGroup = new QLabel(QStringLiteral("グループ："), panel);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    m_cbxGroup = new QComboBox(panel);
    m_cbxGroup->setObjectName(QStringLiteral("cbxGroup"));
    m_cbxGroup->setMaxVisibleItems(12);
    m_cbxGroup->setMinimumContentsLength(16);
    m_cbxGroup->setToolTip(QStringLiteral("表示グループ"));
    m_cbxGroup->setStatusTip(QStringLiteral("表示するアドレス帳グループを指定します"));
    m_sbtnEditGroup = new QToolButton(panel);
    m_sbtnEditGroup->setObjectName(QStringLiteral("sbtnEditGroup"));
    SetButtonPicture(m_sbtnEditGroup, QStringLiteral("EDIT"));
    m_sbtnEditGroup->setAutoRaise(true);
    m_sbtnEditGroup->setToolTip(Action(QStringLiteral("actEditGroup"))->toolTip());
    m_sbtnEditGroup->setStatusTip(Action(QStringLiteral("actEditGroup"))->statusTip());
    connect(m_sbtnEditGroup, &QToolButton::clicked, Action(QStringLiteral("actEditGroup")),
            &QAction::trigger);
    auto* lblSort = new QLabel(QStringLiteral("表示順："), panel);
    lblSort->setObjectName(QStringLiteral("lblSort"));
    m_cbxSort = new QComboBox(panel);
    m_cbxSort->setObjectName(QStringLiteral("cbxSort"));
    m_cbxSort->setMaxVisibleItems(17);
    m_cbxSort->setMinimumContentsLength(16);
    m_cbxSort->setToolTip(QStringLiteral("表示順"));
    m_cbxSort->setStatusTip(QStringLiteral("アドレス帳データの表示順を指定します"));
    m_sbtnSortDirection = new QToolButton(panel);
    m_sbtnSortDirection->setObjectName(QStringLiteral("sbtnSortDirection"));
    m_sbtnSortDirection->setAutoRaise(true);
    grid->addWidget(lblGroup, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_cbxGroup, 0, 1);
    grid->addWidget(m_sbtnEditGroup, 0, 2);
    grid->addWidget(lblSort, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_cbxSort, 1, 1);
    grid->addWidget(m_sbtnSortDirection, 1, 2);
    m_tbarTool->addWidget(panel);

    // The engine reloads on a new choice; a table that fails keeps the list whole and is told.
    auto choose = [this](const std::function<void()>& change) {
        try {
            change();
        } catch (const std::exception& e) {
            UpdateStatusPanels();
            MessageBoxPos(this, UnreadableTableText(e), ProductTitle, MsgSeam::MbIconStop);
        }
        SetSortDirGlyph();
        FocusList();
    };
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling the combos or setting them from the engine does not start a reload.
    connect(m_cbxGroup, qOverload<int>(&QComboBox::activated), this,
            [this, choose](int index) { choose([this, index] { m_engine->ChooseGroup(index); }); });
    connect(m_cbxSort, qOverload<int>(&QComboBox::activated), this,
            [this, choose](int index) { choose([this, index] { m_engine->ChooseSortType(index); }); });
    connect(m_sbtnSortDirection, &QToolButton::clicked, this,
            [this, choose] { choose([this] { m_engine->FlipSortDir(); }); });

    // The expanding spacer takes the free width and pushes the exit button to the right end of the
    // bar.
    auto* spacer = new QWidget(m_tbarTool);
    spacer->setObjectName(QStringLiteral("pnlSpacer"));
    spacer->setMinimumWidth(1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_tbarTool->addWidget(spacer);
    button("tbtnExit", "終了", Action(QStringLiteral("actExit")), "EXIT");
}

void TAddressList::BuildStatusBar()
{
    m_stbarInfo = new QStatusBar(this);
    m_stbarInfo->setObjectName(QStringLiteral("stbarInfo"));
    m_stbarInfo->setSizeGripEnabled(true);
    // A width of 0 makes the panel the stretching one that shows hints; other widths are scaled
    // and fixed, and go in as permanent widgets on the right, which temporary messages do not
    // cover.
    auto panel = [this](const char* name, int width) {
        auto* label = new QLabel(m_stbarInfo);
        label->setObjectName(QString::fromLatin1(name));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Without this the label would not paint its own window colour, and the tint that
        // paintPanel puts in the palette would stay invisible.
        label->setAutoFillBackground(true);
        if (width > 0) {
            label->setFixedWidth(ScaleByDpi(width, 1));
            m_stbarInfo->addPermanentWidget(label);
        } else {
            m_stbarInfo->addWidget(label, 1);
        }
        return label;
    };
    m_pnlHint = panel("pnlHint", 0);
    m_pnlAdminMode = panel("pnlAdminMode", 76);
    m_pnlAdminMode->setAlignment(Qt::AlignCenter);
    m_pnlNarrowState = panel("pnlNarrowState", 84);
    m_pnlNarrowState->setAlignment(Qt::AlignCenter);
    m_pnlSelectedCount = panel("pnlSelectedCount", 108);
    m_pnlShownCount = panel("pnlShownCount", 108);
}

// Stored bounds are unscaled, so the screen size is brought to the same measure before the default
// place is centred. At a scale of one on a 1280 by 1024 screen the default 960 by 572 window
// starts at (1280-960)/2 = 160 and (1024-572)/2 = 226. The size is held at 520 by 260 or more, the
// minimum set in the constructor.
void TAddressList::ReadBounds()
{
    const TMemIniFile ini = mainSettings();
    const QString section = QStringLiteral("ADRS LIST");
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), 960);
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), 572);
    QSize screen(1280, 1024);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry().size();
    const int left =
        ini.ReadInteger(section, QStringLiteral("Left"), (ScaleByDpi(screen.width(), 0) - width) / 2);
    const int top =
        ini.ReadInteger(section, QStringLiteral("Top"), (ScaleByDpi(screen.height(), 0) - height) / 2);
    PlaceWindow(this, QRect(ScaleByDpi(left, 1), ScaleByDpi(top, 1), std::max(ScaleByDpi(width, 1), 520),
                            std::max(ScaleByDpi(height, 1), 260)));
}

// A value outside 0 to 4 counts as 0, meaning no item. The second item is used only together with
// a first: a stored pair of 5 and 3 becomes 0 and 0, so the duplicate view stays off, while 2 and
// 9 becomes 2 and 0.
void TAddressList::ReadDupliSearch()
{
    const TMemIniFile ini = mainSettings();
    const QString section = QStringLiteral("DUPLI SEARCH");
    auto item = [&](const char* key) {
        const int value = ini.ReadInteger(section, QString::fromLatin1(key), 0);
        return value < 0 || value > 4 ? 0 : value;
    };
    const int first = item("Item1");
    m_engine->SetDuplicateItems(first, first == 0 ? 0 : item("Item2"));
}

// Brings the saved view into the current engine without reading records; the caller refreshes the
// list and the combos afterwards. Values out of range fall back to the first choice, since the
// group and the sort type later serve as combo indexes.
void TAddressList::LoadViewSettings()
{
    const TMemIniFile ini(AdrsListIniPath());
    // The value is the position in the group combo, not a group number: 0 shows all, 1 shows the
    // rows without a group, and group n stands at n + 1, so 2 means group 1.
    int viewGroup = ini.ReadInteger(QStringLiteral("GROUP"), QStringLiteral("ViewGroup"), 0);
    if (viewGroup < 0 || viewGroup > 11)
        viewGroup = 0;
    int sortType = ini.ReadInteger(QStringLiteral("SORT"), QStringLiteral("SortType"), 0);
    if (sortType < 0 || sortType >= int(AddressSortTable.size()))
        sortType = 0;
    const bool sortDir = ini.ReadBool(QStringLiteral("SORT"), QStringLiteral("SortDir"), true);
    ReadItemNameSettings(ini);
    m_engine->SetColumns(ReadHeaderSettings(ini));
    m_engine->SetViewState(viewGroup, sortType, sortDir);
    m_engine->SetKeywordNames(::KeywordNames);
}

// Reads everything from the engine rather than from the combos or the view, which makes the engine
// the one place where the view settings live. LoadViewSettings is its counterpart and uses the
// same keys.
void TAddressList::SaveViewSettings()
{
    TMemIniFile ini(AdrsListIniPath());
    WriteHeaderSettings(ini, m_engine->Columns());
    ini.WriteInteger(QStringLiteral("GROUP"), QStringLiteral("ViewGroup"), m_engine->ViewGroup());
    ini.WriteInteger(QStringLiteral("SORT"), QStringLiteral("SortType"), m_engine->SortType());
    ini.WriteBool(QStringLiteral("SORT"), QStringLiteral("SortDir"), m_engine->SortDir());
    ini.UpdateFile();
}

// Depends on DataFolder, so after a change of folder it has to run again, as ReopenDataFolder
// does. The two actions are offered when either the narrowing has items or a duplicate item is
// set, because both of them act on both kinds of view.
void TAddressList::LoadNarrowDown()
{
    TNarrowDownCondition condition;
    LoadNarrowDownFile(DataFolder + QString::fromLatin1(NarrowDownFileName), condition);
    m_engine->SetNarrowCondition(condition);
    const bool any = !condition.items.isEmpty() || m_engine->DuplicateItems()[0] != 0;
    Action(QStringLiteral("actDisableSearch"))->setEnabled(any);
    Action(QStringLiteral("actCancelSearch"))->setEnabled(any);
}

void TAddressList::SaveNarrowDown()
{
    SaveNarrowDownFile(DataFolder + QString::fromLatin1(NarrowDownFileName), m_engine->NarrowCondition(),
                       this);
}

void TAddressList::WriteSettingsOnDestroy()
{
    // The table object itself stays with the data module until it frees its tables.
    auto dropTableReference = [this] {
        if (m_adrsOpen && DMQuenrid215)
            DMQuenrid215->CloseAdrs();
        m_adrsOpen = false;
    };
    // Without a root folder the settings have no place to go, so only the table is closed. The
    // checks on DataFolder and AdrsFolder below do the same for the files kept in those folders.
    if (DataRootFolder.isEmpty()) {
        dropTableReference();
        return;
    }
    TMemIniFile main = mainSettings();
    const std::array<int, 2> dupli = m_engine->DuplicateItems();
    main.WriteInteger(QStringLiteral("DUPLI SEARCH"), QStringLiteral("Item1"), dupli[0]);
    main.WriteInteger(QStringLiteral("DUPLI SEARCH"), QStringLiteral("Item2"), dupli[1]);
    if (!DataFolder.isEmpty()) {
        SaveNarrowDown();
        SaveViewSettings();
    }
    if (!AdrsFolder.isEmpty())
        SaveAddressBookOrder();
    // A maximized or minimized window keeps its normal place; being maximized is not kept.
    const QRect r = WindowBounds(this);
    const QString section = QStringLiteral("ADRS LIST");
    main.WriteInteger(section, QStringLiteral("Left"), ScaleByDpi(r.x(), 0));
    main.WriteInteger(section, QStringLiteral("Top"), ScaleByDpi(r.y(), 0));
    main.WriteInteger(section, QStringLiteral("Width"), ScaleByDpi(r.width(), 0));
    main.WriteInteger(section, QStringLiteral("Height"), ScaleByDpi(r.height(), 0));
    main.UpdateFile();
    dropTableReference();
}

// ---- the table and the list ----

void TAddressList::AttachTable(Table* table)
{
    // Swaps in a new engine for the given table, or for the placeholder when it is null. Columns,
    // view state, conditions and keyword names are carried over from the old engine, so changing
    // books does not lose them; records are not read here, the caller refreshes the list.
    auto engine = std::make_unique<TAdrsListEngine>(table ? *table : *m_noTable);
    if (m_engine) {
        engine->SetColumns(m_engine->Columns());
        engine->SetViewState(m_engine->ViewGroup(), m_engine->SortType(), m_engine->SortDir());
        engine->SetNarrowCondition(m_engine->NarrowCondition());
        const std::array<int, 2> dupli = m_engine->DuplicateItems();
        engine->SetDuplicateItems(dupli[0], dupli[1]);
        engine->SetDisableSearch(m_engine->DisableSearch());
        engine->SetKeywordNames(m_engine->KeywordNames());
    }
    // From here on the engine can report to this window, for example through ShowCounts and
    // EnableRecordActions.
    engine->SetHost(this);
    m_senderSource.reset();
    if (DMQuenrid215) {
        m_senderSource = DataModuleSenderSource(*DMQuenrid215);
        engine->SetSenderSource(m_senderSource.get());
    }
    // Observers belong to an engine and would be lost with the old one. m_followers is kept beside
    // it for this reason: each follower is registered again on the new engine.
    engine->AddObserver(&m_copyObserver);
    for (TAddressListFollower* f : m_followers)
        engine->AddObserver(f);

    // The view refers to the engine object itself. That object stays where it is when the owning
    // pointer is moved to m_engine below, so the reference remains valid.
    auto* view = new TAdrsListView(*engine, this);
    view->SetSearchWord(m_searchWord);
    connect(view, &TAdrsListView::rowDoubleClicked, this, [this](int) { actInquiryExecute(); });
    connect(view, &TAdrsListView::rowsPopup, this, [this](const QPoint& at) { m_pmAdrs->popup(at); });
    connect(view, &TAdrsListView::columnsPopup, this, [this](const QPoint& at) { m_pmColumn->popup(at); });
    // The old view is removed before m_engine is assigned, because that assignment destroys the
    // old engine the view was drawing from. The new view takes the old one's place in the layout;
    // the first time, it is inserted between the tool bar and the status bar.
    if (m_lvAddress) {
        // The layout hands back the old view's item: it is ours to delete.
        delete m_layout->replaceWidget(m_lvAddress, view);
        delete m_lvAddress;
    } else {
        m_layout->insertWidget(1, view, 1);
    }
    m_lvAddress = view;
    m_engine = std::move(engine);
    // The context lives in the engine, so a fresh engine has none until this call. It goes through
    // m_engine and therefore has to follow the assignment.
    UpdateCellContext();
}

// Closes the book and puts the list back on the placeholder table. It must run before a table is
// freed, because the engine holds a reference to it. A second call does nothing more: the flag is
// already false and the engine already stands on the placeholder.
void TAddressList::ReleaseTable()
{
    if (m_adrsOpen && DMQuenrid215)
        DMQuenrid215->CloseAdrs();
    m_adrsOpen = false;
    if (m_engine && &m_engine->AdrsTable() != m_noTable.get()) {
        AttachTable(nullptr);
        RefreshList(true, false, false);
    }
}

// Copies what the cells need from the globals into the engine. These are copies, so the method has
// to run again after the group names, the admin mode or the engine change; the category names are
// looked up through functions at drawing time instead.
void TAddressList::UpdateCellContext()
{
    TAdrsCellContext& context = m_engine->CellContext();
    // Entry 0 is dropped, so the name of group 1 lands at index 0 of the context.
    context.GroupNames = GroupNames.mid(1);
    context.AdminPasswordSet = !AdminPassword.isEmpty();
    context.AdminMode = AdminMode;
    context.MajorCategoryName = [](int major) { return GetMajorCategoryName(major); };
    context.MinorCategoryName = [](int major, int minor) { return GetMinorCategoryName(major, minor); };
}

void TAddressList::RefreshList(bool rebuildColumns, bool reload, bool keepScroll)
{
    // A table that cannot be read ends in a message instead of an exception in the caller. The
    // panels are updated in both cases, so the counts fit whatever the engine now holds. A caller
    // cannot tell the two cases apart, as nothing is returned.
    try {
        // Without a book there is nothing to read: the list stays empty.
        m_engine->RefreshList(rebuildColumns, reload && m_adrsOpen, keepScroll);
    } catch (const std::exception& e) {
        MessageBoxPos(this, UnreadableTableText(e), ProductTitle, MsgSeam::MbIconStop);
    }
    UpdateStatusPanels();
}

void TAddressList::SelectIndex(int index, bool clearOthers, bool makeVisible)
{
    m_engine->SelectIndex(index, clearOthers, makeVisible);
}

void TAddressList::AddFollower(TAddressListFollower* follower)
{
    // A null or an already known follower is ignored; registering one twice would give it two
    // notifications for each change.
    if (!follower || m_followers.contains(follower))
        return;
    m_followers.append(follower);
    m_engine->AddObserver(follower);
}

void TAddressList::RemoveFollower(TAddressListFollower* follower)
{
    m_followers.removeAll(follower);
    // Followers take themselves off while they are being destroyed, so the engine is tested before
    // it is used.
    if (m_engine)
        m_engine->RemoveObserver(follower);
}

// The search position is taken from the engine, moved on by the shared search function and put
// back, so the next call goes on from there. It is written back even when nothing was found.
bool TAddressList::FindNextWord()
{
    int next = m_engine->NextWordIndex();
    const bool found = ::FindNextWord(*this, m_searchWord, next, this);
    m_engine->SetNextWordIndex(next);
    return found;
}

void TAddressList::FocusList()
{
    // Focus is given only to a visible window; handlers can therefore call this at their end
    // without caring whether the window has been closed in the meantime.
    if (m_lvAddress && isVisible())
        m_lvAddress->setFocus();
}

QStringList TAddressList::KeywordNames() const
{
    return ::KeywordNames;
}

// Gives the earlier inputs offered for one row of the narrowing dialog. Row 12 takes the
// DptmntHistory list, row 13 the PostHistory list and rows 29 to 31 the three keyword lists 0 to
// 2, so row 30 reads keyword list 1. Other rows, a missing data module or a list that is not
// loaded give an empty result.
QList<AnsiString> TAddressList::HistoryEntries(int narrowRow) const
{
    QList<AnsiString> entries;
    if (!DMQuenrid215)
        return entries;
    THistoryData* list = nullptr;
    if (narrowRow == 12)
        list = DMQuenrid215->DptmntHistory();
    else if (narrowRow == 13)
        list = DMQuenrid215->PostHistory();
    else if (narrowRow >= 29 && narrowRow <= 31)
        list = DMQuenrid215->KeywordHistories(narrowRow - 29);
    if (list && list->IsLoaded())
        for (int i = 0; i < list->Count(); ++i)
            entries.append(list->GetText(i));
    return entries;
}

// ---- host ----

void TAddressList::ShowCounts(int selected, int shown)
{
    m_pnlSelectedCount->setText(QStringLiteral("選択件数： %1").arg(selected));
    m_pnlShownCount->setText(QStringLiteral("表示件数： %1").arg(shown));
}

// The passed state is ignored: UpdateActions works it out from the row count, together with the
// other conditions an action may have.
void TAddressList::EnableRecordActions(bool)
{
    UpdateActions();
}

// Calls may nest. Two calls with true followed by one with false leave the wait cursor on; the
// second false restores it. Only the outermost pair touches Qt's cursor stack, and a surplus false
// is ignored, so each true needs exactly one false on every path out.
void TAddressList::SetBusy(bool on)
{
    if (on) {
        if (m_busy++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busy > 0 && --m_busy == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void TAddressList::setStartupChecking(bool on)
{
    // The flag is set first, since UpdateSortControls and UpdateActions below read it to decide
    // what to switch off or back on.
    m_startupChecking = on;
    for (QWidget* w : std::initializer_list<QWidget*>{m_cbxGroup, m_lvAddress})
        if (w)
            w->setEnabled(!on);
    if (m_cbxSort)
        UpdateSortControls();
    m_pnlHint->setText(on ? QStringLiteral("お知らせ情報を確認しています　（Esc キーで中止）") : QString());
    UpdateActions();
}

// Works out each action's state afresh from the row count, the registered commands and the current
// conditions. Because nothing is remembered between calls, it can be called at will, and is: on
// showing, before menus open and after commands. Popup items and tool buttons follow through
// enabledChanged.
void TAddressList::UpdateActions()
{
    const bool rows = m_engine && m_engine->GetRecordCount() > 0;
    for (const TActionDef& def : ActionDefs) {
        QAction* action = Action(QString::fromLatin1(def.name));
        bool enabled = def.rows ? rows : true;
        // Until the start has its answer only the exit is offered.
        if (m_startupChecking && qstrcmp(def.name, "actExit") != 0)
            enabled = false;
        if (def.command >= 0)
            enabled = enabled && HasListCommand(TListCommand(def.command));
        const QString name = QString::fromLatin1(def.name);
        // Copying and the record card need more than rows: their availability functions must agree
        // as well. The number search is in the same group as the inquiry because it opens the same
        // card, though it does not need a row.
        if (name == u"actAdrsCopy")
            enabled = enabled && AddressCopyAvailable();
        else if (name == u"actInquiry" || name == u"actNumerSearch")
            enabled = enabled && RecordCardAvailable();
        else if (name == u"actSwitchAdminMode")
            enabled =
                !AdminPassword.isEmpty() && (AdminMode || HasListCommand(TListCommand::SwitchAdminMode));
        else if (name == u"actTopic")
            enabled = !MainForm.isNull();
        else if (name == u"actWordNext")
            enabled = !m_searchWord.isEmpty();
        else if (name == u"actDisableSearch" || name == u"actCancelSearch")
            enabled = m_engine &&
                      (!m_engine->NarrowCondition().items.isEmpty() || m_engine->DuplicateItems()[0] != 0);
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
    }
}

void TAddressList::UpdateStatusPanels()
{
    // The admin panel is blank outside admin mode, and paintPanel then gives it the plain window
    // colour. The narrowing panel takes its text and colour from the engine's state, so a
    // suspended condition can look different from an active one.
    paintPanel(m_pnlAdminMode, AdminMode ? QStringLiteral("管理者モード") : QString(), QColor(255, 191, 191));
    const TNarrowPanelState state = m_engine->NarrowPanelState();
    paintPanel(m_pnlNarrowState, NarrowPanelText(state), NarrowPanelColor(state));
    ShowCounts(m_engine->GetSelectedCount(), m_engine->GetRecordCount());
}

// The list is tinted only while the card shows one of its rows and the setting is on; otherwise
// the empty optional clears the colour. It has to be called after the card or the setting changes,
// since it looks at both only at that moment.
void TAddressList::UpdateListColor()
{
    std::optional<QColor> color;
    if (MainSettings.BGPaint && CardShowsListRow()) {
        // The colour is stored with red in the lowest byte. 0x00C0FFFF gives red 0xFF, green 0xFF
        // and blue 0xC0, a light yellow.
        const int v = MainSettings.BGColor;
        color = QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    m_lvAddress->SetBackgroundColor(color);
    m_lvAddress->viewport()->update();
}

// ---- combos ----

void TAddressList::FillGroupCombo()
{
    // Two fixed entries stand before the groups, so group 1 has index 2; the index chosen here is
    // what the engine takes as its view group. Names beyond the end of GroupNames fall back to the
    // default name.
    m_cbxGroup->clear();
    m_cbxGroup->addItem(QStringLiteral("すべて"));
    m_cbxGroup->addItem(QStringLiteral("未指定のみ"));
    for (int i = 1; i <= GroupCount; ++i)
        m_cbxGroup->addItem(
            QStringLiteral("%1： %2").arg(i, 2).arg(GroupNames.value(i, DefaultGroupName(i))));
    m_cbxGroup->setCurrentIndex(m_engine->ViewGroup());
    // Called here because new group names change the cells as well as the combo: whoever refills
    // the combo after a change of names also gets the cells' copy renewed.
    UpdateCellContext();
}

void TAddressList::FillSortCombo()
{
    // Keyword names appear in the captions, so this has to run again when they change. The order
    // follows AddressSortTable, which lets the combo index serve directly as the engine's sort
    // type.
    m_cbxSort->clear();
    for (int i = 0; i < int(AddressSortTable.size()); ++i)
        m_cbxSort->addItem(AddressSortCaption(i, ::KeywordNames));
    m_cbxSort->setCurrentIndex(m_engine->SortType());
}

void TAddressList::SetSortDirGlyph()
{
    const bool ascending = m_engine->SortDir();
    SetButtonPicture(m_sbtnSortDirection, ascending ? QStringLiteral("UP") : QStringLiteral("DOWN"));
    // Keeps the name of the picture readable from outside, as the picture itself does not tell
    // which direction it shows.
    m_sbtnSortDirection->setProperty("glyph", ascending ? QStringLiteral("UP") : QStringLiteral("DOWN"));
    m_sbtnSortDirection->setToolTip(ascending ? QStringLiteral("表示方向： 昇順")
                                              : QStringLiteral("表示方向： 降順"));
    m_sbtnSortDirection->setStatusTip(QStringLiteral("指定中の表示順の昇順と降順を切り替えます"));
    // Sets the combo back to the engine's sort type too. After a change that failed in the middle,
    // the combo thus shows what the engine holds rather than what was clicked.
    m_cbxSort->setCurrentIndex(m_engine->SortType());
}

void TAddressList::UpdateSortControls()
{
    // The duplicate view orders by its keys: the sort choice means nothing while it is on (not suspended).
    const bool buttonFace = m_engine->DuplicateItems()[0] != 0 && !m_engine->DisableSearch();
    const bool enabled = !buttonFace && !m_startupChecking;
    m_cbxSort->setEnabled(enabled);
    m_sbtnSortDirection->setEnabled(enabled);
    QPalette p = m_cbxSort->palette();
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Base, buttonFace ? app.color(QPalette::Button) : app.color(QPalette::Base));
    p.setColor(QPalette::Button, buttonFace ? app.color(QPalette::Button) : app.color(QPalette::Base));
    m_cbxSort->setPalette(p);
}

// ---- events ----

bool TAddressList::event(QEvent* event)
{
    if (event->type() == MsgAddressListStart) {
        WMStartup();
        return true;
    }
    // Hints from menus, buttons and combos arrive here from the child widgets. They are shown only
    // while this window is active, but the event counts as handled either way.
    if (event->type() == QEvent::StatusTip) {
        if (isActiveWindow())
            m_pnlHint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // Once the window is inactive, the empty tip that would clear the old hint is not shown any
    // more, so the panel is cleared here.
    if (event->type() == QEvent::WindowDeactivate)
        m_pnlHint->clear();
    return QDialog::event(event);
}

void TAddressList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdateActions();
    // A show event comes again after a hide, so the flag limits the start to the first one. The
    // start is posted rather than called, which lets the window appear before the messages,
    // dialogs and reading begin.
    if (!m_started) {
        m_started = true;
        QCoreApplication::postEvent(this, new QEvent(MsgAddressListStart));
    }
}

void TAddressList::reject()
{
    // Escape and the window's close button both run actExit.
    actExitExecute();
}

void TAddressList::keyPressEvent(QKeyEvent* event)
{
    // Esc while the start-up asks the server gives up the asking, not the program.
    if (m_startupChecking && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        RunListCommand(TListCommand::CancelStartupNotices, *this);
        event->accept();
        return;
    }
    // Other keys, and Escape outside the check, go to QDialog, which turns Escape into reject and
    // so into the ordinary exit.
    QDialog::keyPressEvent(event);
}

void TAddressList::done(int result)
{
    // A child asking whether to keep its work answers first: the quit waits, and goes on only when the
    // child may go (a close of it now would come back at once as done, and its work would be lost).
    if (QWidget* asking = ChildAsking()) {
        // One waiting quit is enough. Without the flag, each further click on the close button
        // while the question is open would hang up another callback, and the exit would run
        // several times.
        if (!m_quitWaiting) {
            m_quitWaiting = true;
            // The answer comes later, after this method has returned. When the child may go, done
            // starts again from the top with the same result, so a second child with a question
            // gets its turn; the visibility test drops a quit whose window is already closed.
            AfterLeaveQuestion(asking, this, [this, result](bool mayGo) {
                m_quitWaiting = false;
                if (mayGo && isVisible())
                    done(result);
            });
        }
        return;
    }
    // The close query: every modeless child must have closed first.
    if (!CloseChildWindows())
        return;
    // The check is still running further up the call stack, inside WMStartup. The flag tells that
    // method, when its command returns, not to go on and open a book.
    if (m_startupChecking) {
        m_closedWhileChecking = true;
        RunListCommand(TListCommand::CancelStartupNotices, *this);
    }
    QDialog::done(result);
}

void TAddressList::actExitExecute()
{
    done(QDialog::Rejected);
}

// ---- start-up and books ----

void TAddressList::WMStartup()
{
    repaint();
    // The notices and the update offer come first; a started updater ends the program at once.
    if (HasListCommand(TListCommand::StartupNotices)) {
        setStartupChecking(true);
        const TListCommandResult notices = RunListCommand(TListCommand::StartupNotices, *this);
        setStartupChecking(false);
        // Closed while the server was asked: the program ends without the book.
        if (m_closedWhileChecking)
            return;
        if (notices.updaterStarted) {
            actExitExecute();
            return;
        }
        // The command may have changed the start options in MainSettings, so they are written
        // before the book is opened.
        SaveStartOptions();
    }
    // One message at most is shown, and the first condition that holds decides: a first run is
    // reported as such even when the data path was reset too.
    QString text;
    if (FirstRun)
        text = QStringLiteral("使用するアドレス帳を指定するために  \r\nアドレス帳の作成画面に入ります  ");
    else if (DataPathReset)
        text = QStringLiteral(
            "データ保存フォルダーが切り替わりました  \r\n新しく開くアドレス帳を指定してください  ");
    else if (AdrsNameDefaulted)
        text = QStringLiteral("開くアドレス帳を指定してください  ");
    if (!text.isEmpty())
        MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
    // Asks for a book when the path was reset or the name is just a default; otherwise the book
    // named in CurrentAdrsName is opened without a question.
    OpenAddressBook(DataPathReset || AdrsNameDefaulted);
    m_startupDone = true;
}

// Opens the book named in CurrentAdrsName, after asking for one when choose is true. Returning
// false leaves the list on the placeholder table: the name is not in the book list, or connecting
// or opening failed. Cancelling the choice ends the program, since there would be no book to show.
bool TAddressList::OpenAddressBook(bool choose)
{
    if (choose) {
        TAddressSelect select(this);
        select.BookName() = CurrentAdrsName;
        select.SetMode(9);
        CenterForm(&select, this);
        if (select.exec() != TAddressSelect::mrOk) {
            actExitExecute();
            return false;
        }
        CurrentAdrsName = select.BookName();
        writeAdrsName();
    }
    CurrentAdrsIndex = indexOfBook(CurrentAdrsName);
    setWindowTitle(ProductTitle + QStringLiteral(" - ") + CurrentAdrsName);
    // The engine is taken off the old table before the data module creates the new one.
    ReleaseTable();

    TDMQuenrid215* dm = DMQuenrid215;
    if (!dm || CurrentAdrsIndex < 0)
        return false;
    dm->InitDatabase();
    if (!dm->Connect())
        return false;
    dm->CreateAdrsTable(AdrsFolderList[CurrentAdrsIndex].Folder);
    if (!dm->OpenAdrs())
        return false;
    // Set before the refresh, as RefreshList reads records only while this flag is true.
    m_adrsOpen = true;
    dm->CreateSenderTable();
    dm->CreateCategoryTables();
    // The new engine must be in place before the group names are loaded and the list is read:
    // FillGroupCombo writes the names into its cell context, and the first drawing uses them.
    AttachTable(dm->AdrsTable());

    LoadGroupFile(CurrentGroupFilePath());
    FillGroupCombo();
    RefreshList(true, true, false);
    SelectIndex(0, false, false);
    LoadSenderList();
    UpdateListColor();
    return true;
}

// Lets the user create or pick a book and then changes over to it. The old book stays open if the
// dialog is cancelled, if the same book was kept, or if a child window refuses to close; the last
// test comes at the end so that children are closed only for a real change.
void TAddressList::actAddressSelectExecute(int tag)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAddressSelect select(this);
    select.BookName() = CurrentAdrsName;
    select.SetMode(tag);
    CenterForm(&select, this);
    QApplication::restoreOverrideCursor();
    const int result = select.exec();
    // The dialog may have reordered, deleted or added books whatever closed it: the open book's entry is
    // found again by its name.
    CurrentAdrsIndex = indexOfBook(CurrentAdrsName);
    if (result != TAddressSelect::mrOk || !select.BookChanged() || !CloseChildWindows())
        return;

    // From here to the matching call at the end there is no early return; a new one would have to
    // undo the busy state, or the wait cursor would stay.
    SetBusy(true);
    TDMQuenrid215* dm = DMQuenrid215;
    // Releasing comes before freeing: the engine still refers to the table until ReleaseTable has
    // replaced it.
    ReleaseTable();
    if (dm)
        dm->FreeAdrsTable();
    CurrentAdrsName = select.BookName();
    writeAdrsName();
    CurrentAdrsIndex = indexOfBook(CurrentAdrsName);
    setWindowTitle(ProductTitle + QStringLiteral(" - ") + CurrentAdrsName);
    // If the new name is not found or the book does not open, the list stays empty on the
    // placeholder table, while the title and the saved name already belong to the new choice.
    if (dm && CurrentAdrsIndex >= 0) {
        dm->CreateAdrsTable(AdrsFolderList[CurrentAdrsIndex].Folder);
        if (dm->OpenAdrs()) {
            m_adrsOpen = true;
            AttachTable(dm->AdrsTable());
            LoadGroupFile(CurrentGroupFilePath());
            FillGroupCombo();
            RefreshList(true, true, false);
            SelectIndex(0, false, false);
            LoadSenderList();
            FocusList();
        }
    }
    SetBusy(false);
}

// Moves the window to another data folder. Conditions are read anew from that folder, the list
// lets go of its table, and then the data module is taken down from its tables to the database.
// OpenAddressBook builds the database and connection again, so the teardown has to be complete
// before it.
void TAddressList::ReopenDataFolder()
{
    TNarrowDownCondition none;
    m_engine->SetNarrowCondition(none);
    Action(QStringLiteral("actDisableSearch"))->setChecked(false);
    m_engine->SetDisableSearch(false);
    LoadNarrowDown();
    ReleaseTable();
    StartupServices().CopyDefaultHistories();
    ::LoadAddressBookList(false);
    if (TDMQuenrid215* dm = DMQuenrid215) {
        dm->FreeCategoryTables();
        dm->FreeSenderTable();
        dm->FreeAdrsTable();
        dm->Disconnect();
        dm->FreeDatabase();
    }
    // The saved view comes from the new folder and goes into the placeholder engine; AttachTable
    // carries it over to the engine of the book opened below.
    LoadViewSettings();
    FillSortCombo();
    SetSortDirGlyph();
    UpdateSortControls();
    OpenAddressBook(true);
    UpdateStatusPanels();
}

// Gives the window that has an unanswered question about leaving, or null. Children that do not
// exist are left out before the test.
QWidget* TAddressList::ChildAsking() const
{
    QList<QWidget*> windows;
    for (int child = 0; child < ListChildCount; ++child)
        if (QWidget* window = ChildWindow(TListChild(child)))
            windows.append(window);
    return LeaveQuestionAsker(windows);
}

bool TAddressList::CloseChildWindows()
{
    // A child still asking whether to keep its work stays; so does everything else.
    if (ChildAsking())
        return false;
    // Windows are closed one after another, and the first refusal stops the round with false.
    // Those already closed are not reopened, so a caller that gets false must simply give up its
    // command.
    for (TListChild child :
         {TListChild::NameAdrsSearch, TListChild::CategorySearch, TListChild::DataInquiry,
          TListChild::AddressCopy, TListChild::FileExport, TListChild::MarkExport, TListChild::ListPrint}) {
        QWidget* window = ChildWindow(child);
        if (!window)
            continue;
        // Closing may destroy the window. The guard tells a window that is gone, which counts as
        // closed, from one that still stands and has refused.
        QPointer<QWidget> guard(window);
        // A window that refuses (a search running, unsaved input) stays; so does the program.
        if (!window->close() && guard)
            return false;
    }
    // The designers carry the kinds 1 to 4, so 0 spares none of them.
    return CloseDesignWindows(0);
}

// Closes the design windows except the one of the given kind. With kind 2 the layout, card and
// design forms are closed and the label form stays. Returns false at the first one that refuses or
// has a question open.
bool TAddressList::CloseDesignWindows(int kind)
{
    const std::pair<TListChild, int> designers[] = {{TListChild::LayoutForm, 1},
                                                    {TListChild::LabelForm, 2},
                                                    {TListChild::CardForm, 3},
                                                    {TListChild::DesignForm, 4}};
    for (const auto& [child, childKind] : designers) {
        if (childKind == kind)
            continue;
        QWidget* window = ChildWindow(child);
        if (!window)
            continue;
        if (LeaveQuestionOpen(window))
            return false;
        QPointer<QWidget> guard(window);
        if (!window->close() && guard)
            return false;
    }
    return true;
}

// ---- commands ----

void TAddressList::actEditGroupExecute()
{
    // The dialog is given the active window when that is the list or the record card, and null
    // otherwise. The card matters here because it reaches this method through EditGroupNames.
    QWidget* active = QApplication::activeWindow();
    QWidget* other = nullptr;
    if (active == this || (active && active == ChildWindow(TListChild::DataInquiry)))
        other = active;
    TGruopEdit edit(this, other);
    if (edit.exec() == QDialog::Accepted && edit.GroupsChanged) {
        // FillGroupCombo comes first, as it also renews the names in the cell context that the
        // refreshed list draws with. The records are not read again; the rebuild drops the
        // selection's place, so the first selected index is noted and set again.
        FillGroupCombo();
        const int first = GetFirstSelectedIndex();
        RefreshList(true, false, true);
        SelectIndex(first, false, false);
        TellCard(&TDataInquiry::RefreshGroups);
        for (TAddressListFollower* f : m_followers)
            f->RefreshPreview();
    }
    // Started from the card, the edit leaves the keyboard with the card; the list takes the focus
    // only if its own window is active.
    if (QApplication::activeWindow() == this)
        FocusList();
}

void TAddressList::actDeleteExecute()
{
    if (GetSelectedCount() == 0)
        return;
    // The second button, No, is the default, so a stray Enter does not delete.
    if (MessageBoxPos(this, QStringLiteral("選択したデータを削除します  \r\nよろしいですか？  "),
                      ProductTitle,
                      MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return;
    SetBusy(true);
    // Everything that depends on row positions is read before the deletion. Record numbers are
    // collected instead of indexes, as the engine deletes by record number and indexes shift when
    // rows go. With nothing found, first is -1 and the loop does not start.
    const int first = GetFirstSelectedIndex();
    const qint32 currentRecNo = GetRecNo(GetCurrentIndex());
    QList<qint32> selected;
    for (int i = first; i >= 0 && i < GetRecordCount(); ++i)
        if (IsSelected(i))
            selected.append(GetRecNo(i));
    // Small deletions finish before the progress would show.
    QProgressDialog progress(QStringLiteral("削除しています..."), QString(), 0, int(selected.size()), this);
    progress.setWindowTitle(ProductTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Events are handled between records so that the progress is painted. User input is held back,
    // since a click could otherwise start another command while records are being deleted.
    const TAdrsListEngine::TDeleteResult result = m_engine->DeleteRecords(selected, [&progress](int done) {
        progress.setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress.close();
    // A failing flush does not stop the steps below: the deletions are already counted in result,
    // and the list still has to show them.
    try {
        m_engine->AdrsTable().flushBuffers();
    } catch (const std::exception&) {
    }
    // If the card's record was among those deleted, the current row is given up first and then the
    // card is closed without asking about changes to a record that is gone.
    if (currentRecNo >= 0 && result.deleted.contains(currentRecNo)) {
        SetCurrentIndex(-1);
        CardCloseDeleted();
    }
    if (!result.deleted.isEmpty()) {
        RefreshList(false, true, true);
        // Selects the row that has moved up into the place of the first deleted one. After
        // deleting rows 4, 6 and 7, index 4 is selected, which was row 5 before.
        SelectIndex(first, false, true);
        // Comes after the refresh, so whoever is told about the deleted records finds a list that
        // no longer holds them.
        NotifyRecordsDeleted(result.deleted);
    }
    // Ends the busy state before the message, which would otherwise appear under a wait cursor.
    SetBusy(false);
    if (result.failed > 0)
        MessageBoxPos(this, QStringLiteral("%1件のデータを削除できませんでした  ").arg(result.failed),
                      ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
}

void TAddressList::actWordSearchExecute()
{
    // The dialog edits a copy, so cancelling keeps the former word. Confirming an empty word is a
    // way to switch the marking off: the view gets the empty word and nothing is searched.
    QString word = m_searchWord;
    if (!ExecuteWordSearch(this, word))
        return;
    m_searchWord = word;
    Action(QStringLiteral("actWordNext"))->setEnabled(!word.isEmpty());
    m_lvAddress->SetSearchWord(word);
    m_lvAddress->viewport()->update();
    if (word.isEmpty())
        return;
    // Starts the search over from the beginning; actWordNextExecute leaves the position alone and
    // goes on from the last hit.
    m_engine->SetNextWordIndex(-1);
    if (!FindNextWord())
        MessageBoxPos(this, QStringLiteral("指定した文字列は見つかりませんでした  "), ProductTitle,
                      MsgSeam::MbIconInformation);
}

void TAddressList::actWordNextExecute()
{
    if (!m_searchWord.isEmpty())
        FindNextWord();
}

// The common end of the commands that change which records are shown. The set of rows changes, so
// records are read again and the scroll position is not kept; the current row is then selected and
// brought into sight, and the followers read their data anew.
void TAddressList::RefreshAfterNarrowing()
{
    RefreshList(false, true, false);
    SelectIndex(GetCurrentIndex(), false, true);
    for (TAddressListFollower* f : m_followers)
        f->RefreshData();
    UpdateActions();
    UpdateStatusPanels();
}

void TAddressList::actAdrsSearchExecute()
{
    TNarrowDownCondition condition = m_engine->NarrowCondition();
    if (!ExecuteAddressSearch(this, *this, condition))
        return;
    // Reached only after the dialog was confirmed; until then the changes were in a copy.
    m_engine->SetNarrowCondition(condition);
    // Confirming a new condition ends a suspension, or the condition would have no effect.
    // Changing the check mark from code does not emit triggered, so actDisableSearchExecute does
    // not run and the engine is told separately.
    Action(QStringLiteral("actDisableSearch"))->setChecked(false);
    m_engine->SetDisableSearch(false);
    UpdateSortControls();
    // Narrowing and the duplicate view exclude each other, and the one confirmed last wins.
    // actDuplicateSearchExecute clears the narrowing in the same way.
    if (m_engine->DuplicateItems()[0] != 0)
        m_engine->SetDuplicateItems(0, 0);
    RefreshAfterNarrowing();
}

void TAddressList::actDuplicateSearchExecute()
{
    const std::array<int, 2> items = m_engine->DuplicateItems();
    TDuplicatePair pair{items[0], items[1]};
    if (!ExecuteDuplicateSearch(this, pair))
        return;
    m_engine->SetDuplicateItems(pair.first, pair.second);
    Action(QStringLiteral("actDisableSearch"))->setChecked(false);
    m_engine->SetDisableSearch(false);
    UpdateSortControls();
    // The narrowing is given up only when a duplicate item was really chosen. Confirming the
    // dialog with no item switches the duplicate view off and leaves the narrowing as it was.
    if (m_engine->DuplicateItems()[0] != 0 && !m_engine->NarrowCondition().items.isEmpty()) {
        TNarrowDownCondition none;
        m_engine->SetNarrowCondition(none);
    }
    RefreshAfterNarrowing();
}

void TAddressList::actDisableSearchExecute()
{
    // Suspends the conditions or brings them back without deleting them: the engine keeps both and
    // merely ignores them while the flag is set.
    const bool checked = Action(QStringLiteral("actDisableSearch"))->isChecked();
    m_engine->SetDisableSearch(checked);
    UpdateSortControls();
    RefreshAfterNarrowing();
}

void TAddressList::actCancelSearchExecute()
{
    // Unlike the suspension, this throws both conditions away. The check mark decides whether a
    // reload is needed: with the conditions suspended, the rows on screen are already the right
    // ones.
    TNarrowDownCondition none;
    m_engine->SetNarrowCondition(none);
    m_engine->SetDuplicateItems(0, 0);
    UpdateSortControls();
    QAction* disable = Action(QStringLiteral("actDisableSearch"));
    if (disable->isChecked()) {
        // The list already shows everything of the group.
        disable->setChecked(false);
        m_engine->SetDisableSearch(false);
    } else {
        RefreshAfterNarrowing();
    }
    UpdateActions();
    UpdateStatusPanels();
}

void TAddressList::actKeywordEditExecute()
{
    TKeywordEdit edit(this);
    CenterForm(&edit, this);
    if (edit.exec() == QDialog::Accepted) {
        if (edit.NamesChanged) {
            // The engine holds its own copy of the names and the sort captions contain them, so
            // both are renewed before the columns are rebuilt. No records are read, as only
            // headings changed. The card and the followers are told last.
            m_engine->SetKeywordNames(::KeywordNames);
            FillSortCombo();
            const int first = GetFirstSelectedIndex();
            RefreshList(true, false, true);
            SelectIndex(first, false, false);
            TellCard(&TDataInquiry::ApplyKeywordNames);
            for (TAddressListFollower* f : m_followers)
                f->UpdateKeywordNames();
        }
        // The input modes concern the card's fields alone, so a change of modes without new names
        // leaves the list untouched.
        if (edit.ModesChanged)
            TellCard(&TDataInquiry::ApplyKeywordInputModes);
    }
    FocusList();
}

// The counterpart of actKeywordEditExecute, but here the list is not rebuilt: only the card and
// the followers are told about new names.
void TAddressList::actProtectMemoEditExecute()
{
    TProtectMemoEdit edit(this);
    CenterForm(&edit, this);
    if (edit.exec() == QDialog::Accepted) {
        if (edit.NamesChanged) {
            TellCard(&TDataInquiry::ApplyProtectMemoNames);
            for (TAddressListFollower* f : m_followers)
                f->UpdateProtectMemoNames();
        }
        if (edit.ModesChanged)
            TellCard(&TDataInquiry::ApplyProtectMemoInputModes);
    }
    FocusList();
}

void TAddressList::actViewColumnExecute()
{
    QList<TAddressColumnRec> columns = m_engine->Columns();
    if (!ExecuteHeaderSelect(this, *this, columns))
        return;
    // The engine gets the edited copy first and the rebuild then follows it. The first selected
    // index is read in between, before the rebuild, and selected again afterwards.
    m_engine->SetColumns(columns);
    const int first = GetFirstSelectedIndex();
    RefreshList(true, false, true);
    SelectIndex(first, false, false);
    for (TAddressListFollower* f : m_followers)
        f->UpdateListLayoutTemplate();
    FocusList();
}

// Resets the width of the shown columns alone. Their order and visibility stay, and a hidden
// column keeps the width it had. The default is scaled in the same direction as the stored widths
// in ReadHeaderSettings.
void TAddressList::actInitColumnExecute()
{
    TAddressColumns columns = m_engine->Columns();
    for (TAddressColumnRec& rec : columns)
        if (rec.shown && rec.item >= 0 && rec.item < int(AddressListColumnTable.size()))
            rec.width = ScaleByDpi(AddressListColumnTable[size_t(rec.item)].defaultWidth, 1);
    m_engine->SetColumns(columns);
    RefreshList(true, false, true);
}

// Reads the records again but keeps the scroll position, and selects by index, not by record: if
// rows were added or removed above it, the selection rests on a different record.
void TAddressList::actReloadExecute()
{
    const int first = GetFirstSelectedIndex();
    RefreshList(false, true, true);
    SelectIndex(first, false, false);
    FocusList();
}

void TAddressList::actImportFileExecute()
{
    // An import may change the table beneath the children, so they have to close first, and one
    // refusal cancels it. Afterwards the list starts at its first row, while a cancelled import
    // leaves it as it was.
    if (!CloseChildWindows())
        return;
    if (RunListCommand(TListCommand::ImportFile, *this).ok) {
        RefreshList(false, true, false);
        SelectIndex(0, false, false);
    }
    FocusList();
}

void TAddressList::actBatchChangeExecute()
{
    if (QWidget* card = ChildWindow(TListChild::DataInquiry))
        card->close();
    if (RunListCommand(TListCommand::BatchChange, *this).ok) {
        // The index is noted before the reload, which puts the edited rows through the sort order
        // and the conditions again.
        const int first = GetFirstSelectedIndex();
        RefreshList(false, true, true);
        SelectIndex(first, false, true);
        for (TAddressListFollower* f : m_followers)
            f->RefreshData();
    }
    FocusList();
}

// The design window of the wanted kind may stay open, and the command is run for it too; windows
// of the other kinds must close first, so one kind is open at a time.
void TAddressList::actDesignerExecute(TListCommand command, int kind)
{
    if (CloseDesignWindows(kind))
        RunListCommand(command, *this);
}

void TAddressList::actListPrintExecute()
{
    if (TPrinterList::Instance().Count() == 0) {
        MessageBoxPos(this, QStringLiteral("プリンターがインストールされていません  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        return;
    }
    RunListCommand(TListCommand::ListPrint, *this);
}

// Applies the changed settings by the flags the dialog returns. A started updater and a changed
// data path come first and end the handling, the latter because ReopenDataFolder loads the whole
// window again; the remaining flags are independent of one another.
void TAddressList::actEnvironmentExecute()
{
    const TListCommandResult result = RunListCommand(TListCommand::Environment, *this);
    if (result.updaterStarted) {
        QCoreApplication::processEvents();
        actExitExecute();
        return;
    }
    if (!result.ok)
        return;
    if (result.dataPathChanged) {
        ReopenDataFolder();
        return;
    }
    if (result.hisCountChanged)
        for (TAddressListFollower* f : m_followers)
            f->ApplyHistoryCount();
    if (result.viewColorChanged) {
        for (TAddressListFollower* f : m_followers)
            f->UpdateResultColor();
        UpdateListColor();
    }
    if (result.linkProgramChanged)
        TellCard(&TDataInquiry::UpdateLinkHints);
    if (result.myNumberChanged)
        TellCard(&TDataInquiry::ShowOwnNumber);
}

void TAddressList::actRestoreExecute()
{
    const TListCommandResult result = RunListCommand(TListCommand::Restore, *this);
    if (result.ok) {
        ::LoadAddressBookList(false);
        TDMQuenrid215* dm = DMQuenrid215;
        // When the restored data lies in another folder, the list is released and the data module
        // taken down as in ReopenDataFolder, and a book has to be chosen. Otherwise reconnecting
        // is enough, and the current book is looked up again because the reloaded book list may
        // have a different order.
        if (result.changeDataPath) {
            ReleaseTable();
            StartupServices().CopyDefaultHistories();
            if (dm) {
                dm->FreeCategoryTables();
                dm->FreeSenderTable();
                dm->FreeAdrsTable();
                dm->Disconnect();
                dm->FreeDatabase();
            }
            OpenAddressBook(true);
        } else if (dm) {
            dm->Disconnect();
            dm->Connect();
            CurrentAdrsIndex = indexOfBook(CurrentAdrsName);
            RefreshList(false, true, false);
            SelectIndex(0, false, false);
        }
    }
    FocusList();
}

// The tool's result decides on the reload; an index repair counts only when something was really
// repaired. The sender list is loaded again after the ConvertKykbn command alone.
void TAddressList::actMaintenanceExecute(TListCommand command)
{
    const TListCommandResult result = RunListCommand(command, *this);
    if (result.ok && (command != TListCommand::RepairIndex || result.repaired)) {
        RefreshList(false, true, false);
        SelectIndex(0, false, false);
        if (command == TListCommand::ConvertKykbn)
            LoadSenderList();
    }
    // The tool's dialog took the keyboard with it when it closed, and its list view may be a new one.
    activateWindow();
    FocusList();
}

void TAddressList::actSwitchAdminModeExecute()
{
    QAction* action = Action(QStringLiteral("actSwitchAdminMode"));
    // Leaving the admin mode asks nothing, while entering needs the registered command to succeed.
    // The caption of the action tells which of the two the next click will do.
    if (AdminMode) {
        action->setText(QStringLiteral("管理者モードへの移行(&A)..."));
        AdminMode = false;
    } else {
        if (!RunListCommand(TListCommand::SwitchAdminMode, *this).ok)
            return;
        action->setText(QStringLiteral("管理者モードを終了(&A)"));
        AdminMode = true;
    }
    // The flag is copied into the cell context before the reload, so the rows are drawn under the
    // new mode. The card is told separately, as it does not draw through the engine.
    UpdateCellContext();
    actReloadExecute();
    UpdateStatusPanels();
    TellCard(&TDataInquiry::ApplyProtection);
}

void TAddressList::actInfoExecute()
{
    const TListCommandResult result = RunListCommand(TListCommand::Info, *this);
    if (!result.ok)
        return;
    // The two options are optional values: one that the dialog did not set leaves the current
    // setting alone. The file is written with both in either case.
    if (result.noticeAtStart)
        MainSettings.Info = *result.noticeAtStart;
    if (result.updateCheckAtStart)
        MainSettings.UpdateCheck = *result.updateCheckAtStart;
    SaveStartOptions();
}

void TAddressList::SaveStartOptions()
{
    TMemIniFile ini = mainSettings();
    ini.WriteBool(QStringLiteral("BASE"), QStringLiteral("Info"), MainSettings.Info);
    ini.WriteBool(QStringLiteral("UPDATE"), QStringLiteral("UpdateCheck"), MainSettings.UpdateCheck);
    ini.UpdateFile();
}

void TAddressList::actTopicExecute()
{
    if (MainForm)
        MainForm->HelpHandler(0);
}

// ---- the record card ----

QWidget* TAddressList::ChildWindow(TListChild child) const
{
    if (child == TListChild::DataInquiry)
        return DataInquiry.data();
    if (child == TListChild::AddressCopy)
        return AddressCopy.data();
    return ListChildWindow(child);
}

void TAddressList::actAdrsCopyExecute()
{
    ShowAddressCopy(this, *this);
}

bool TAddressList::CardExists() const
{
    return !DataInquiry.isNull();
}

// The card can also show records from another source. Only when it walks this list may the list's
// current row be taken for the record in the card.
bool TAddressList::CardWalksList() const
{
    return DataInquiry && DataInquiry->ListSource() == lsAddressList;
}

qint32 TAddressList::CardLoadedRecNo() const
{
    // Gives -1 when there is no card, the same value that stands for no row elsewhere in this
    // class.
    return DataInquiry ? DataInquiry->GetLoadedRecNo() : -1;
}

void TAddressList::CardUpdateNavigation()
{
    if (DataInquiry)
        DataInquiry->UpdateNavigation();
}

void TAddressList::CardRefreshSenders()
{
    if (DataInquiry)
        DataInquiry->RefreshSenders();
}

void TAddressList::CardSetRecordSender(qint32 senderRecNo)
{
    if (DataInquiry)
        DataInquiry->SetRecordSender(senderRecNo);
}

bool TAddressList::CardShowsListRow() const
{
    return CardWalksList() && GetCurrentIndex() >= 0;
}

void TAddressList::CardCloseDeleted()
{
    if (!CardWalksList())
        return;
    // The skip is set before closing, so the card does not offer to save changes to a record that
    // has just been deleted.
    DataInquiry->SetSkipConfirm(1);
    DataInquiry->close();
}

// Takes the step as a pointer to a card method without arguments and does nothing when there is no
// card, which spares the callers the test.
void TAddressList::TellCard(void (TDataInquiry::*step)())
{
    if (DataInquiry)
        (DataInquiry->*step)();
}

bool TAddressList::MoveAndRead(TCardMove move, TCardItem& item)
{
    // Rows of this list are records of the address book, so the flag is cleared before the record
    // is read into item.address. The result tells whether a record was read in the wanted
    // direction.
    item.isDirectory = false;
    switch (move) {
    case cmFirst:
        return ReadFirstRecord(item.address);
    case cmPrior:
        return ReadPriorRecord(item.address);
    case cmNext:
        return ReadNextRecord(item.address);
    case cmLast:
        return ReadLastRecord(item.address);
    }
    return false;
}

QList<TCardSender> TAddressList::Senders() const
{
    QList<TCardSender> senders;
    for (int i = 0; i < GetSenderCount(); ++i)
        senders.append({GetSenderTitle(i), GetSenderRecNo(i)});
    return senders;
}

bool TAddressList::EditGroupNames()
{
    actEditGroupExecute();
    // Reports true whether or not a name was changed; the card learns of a change through TellCard
    // inside the edit itself.
    return true;
}

namespace {

// The card, created with the list as owner when missing, restored when minimized.
TDataInquiry* ensureCard(TAddressList* list)
{
    if (!DataInquiry)
        DataInquiry = new TDataInquiry(list, ModuleCardData(), list);
    if (DataInquiry->isMinimized())
        DataInquiry->showNormal();
    return DataInquiry;
}

} // namespace

void TAddressList::actInquiryExecute()
{
    if (GetRecordCount() == 0 || GetSelectedCount() == 0)
        return;
    // Only the focused row stays selected.
    const int focused = GetFocusedIndex();
    // Runs from the end and stops as soon as one row is left. With rows 2, 5 and 8 selected and
    // the focus on 5, it drops 8 and then 2. If the focus is on an unselected row, 8 and 5 go and
    // row 2 remains, so there is still a row to show.
    for (int i = GetRecordCount() - 1; i >= 0 && GetSelectedCount() > 1; --i)
        if (i != focused && IsSelected(i))
            SetItemSelected(i, false);
    const int first = GetFirstSelectedIndex();

    bool saved = false;
    if (DataInquiry) {
        // The card already shows this row, so it is merely brought to the front. Loading the
        // record again would overwrite input that has not been saved.
        if (CardWalksList() && first == GetCurrentIndex()) {
            ForceForegroundWindow(DataInquiry);
            return;
        }
        // The card may hold changes to another record. An answer of 9 gives up the inquiry and
        // leaves the card as it is; 0 is taken as saved and leads to the reload at the end.
        const int answer = DataInquiry->ConfirmPendingChanges(0, 0);
        if (answer == 9)
            return;
        saved = answer == 0;
    }
    TAdrsDataRec rec;
    // The record is read before the card is made, so a failed read does not leave an empty card
    // behind. The source is set before the record is shown, and the local copy is cleared as soon
    // as the card has been given the record.
    if (ReadRecordAt(first, rec)) {
        TDataInquiry* card = ensureCard(this);
        card->SetListSource(lsAddressList);
        card->ShowAddressRecord(rec);
        ClearAdrsDataRec(&rec);
        card->show();
        card->raise();
        card->activateWindow();
    }
    // Saving may have changed what the list shows, so it is read again with the scroll position
    // kept, and the current row is selected once more.
    if (saved) {
        RefreshList(false, true, true);
        SelectIndex(GetCurrentIndex(), false, false);
    }
    // Comes last, because whether the list is tinted depends on the card's source and the current
    // row, and both may have changed above.
    UpdateListColor();
}

void TAddressList::actNumerSearchExecute()
{
    // The number search has no window of its own: it takes the record card, makes it if needed and
    // starts it on a new record instead of one from the list.
    TDataInquiry* card = ensureCard(this);
    card->NewRecord();
    card->show();
    card->raise();
    card->activateWindow();
}
