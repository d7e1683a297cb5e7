// The address-book choice dialog and the book-list commands behind it.
#include "addressbook/AdrsSel.h"

#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Limit in CP932 bytes, not characters: a full-width character takes two, so 100 bytes hold the 50
// full-width characters the message below speaks of.
constexpr int MaxNameBytes = 100;
const QString NameTooLongText = QStringLiteral("アドレス帳の名前の長さは全角で５０文字分までです  ");
// Shared by the name test and by the message that lists these characters, so the two stay in step.
const QString ForbiddenChars = QStringLiteral("\\/:;*?\"<>|");

bool holdsForbiddenChar(const QString& name)
{
    for (const QChar c : name)
        if (ForbiddenChars.contains(c))
            return true;
    return false;
}

// Whether an entry of AdrsFolder answers to name: book folders compare without regard to case.
bool folderTaken(const QString& name)
{
    // Hidden and system entries are listed too, since they occupy a name just as well as a visible
    // folder does.
    const QStringList entries =
        QDir(AdrsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (TMemIniFile::SameName(entry, name))
            return true;
    return false;
}

// A symbolic link whose target is gone reports exists() as false, so links are asked for
// separately. CreateBook relies on the answer to decide whether a folder may be removed again
// after a failure.
bool pathExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// The in-place editor of a book's name: the typed text goes to the dialog's checks instead of the item.
class TBookNameDelegate : public QStyledItemDelegate
{
public:
    TBookNameDelegate(TAddressSelect* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}

    // The text the next editor opens with in place of the item's own.
    QString presetText;
    // One-shot flag: bookNameEdited sets it just before it reopens the editor, and setEditorData
    // clears it, so a later rename starts from the item's own text again.
    bool hasPreset = false;

    // Keeps the standard line edit and gives it an object name and the dialog's input method mode
    // for Japanese text.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("edtRename"));
        SetImeMode(editor, imHira);
        return editor;
    }

    // A preset takes precedence over the item's text, so the user goes on from the shortened or
    // restored name after a refused one. The function is const in the base class, hence the cast
    // to use up the flag.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && hasPreset) {
            edit->setText(presetText);
            const_cast<TBookNameDelegate*>(this)->hasPreset = false;
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // Leaves the model untouched: the item goes on showing the old name until bookNameEdited has
    // accepted the new one. Row and text are copied here because neither the index nor the editor
    // can be relied on once the deferred call runs.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return;
        // Checked once the editor has gone: the checks show messages and may open the editor again.
        const int row = index.row();
        const QString text = edit->text();
        QPointer<TAddressSelect> dialog = m_dialog;
        // With the dialog as context object, the pending call is dropped when the dialog is
        // destroyed first.
        QTimer::singleShot(0, m_dialog, [dialog, row, text] {
            if (dialog)
                dialog->bookNameEdited(row, text);
        });
    }

private:
    TAddressSelect* m_dialog;
};

// ---- TAddressBookChoice ----

void TAddressBookChoice::info(const QString& text) const
{
    MessageBoxPos(m_owner, text, ProductTitle, MsgSeam::MbIconInformation);
}

// Asks a yes/no question under the product title; defaultButton is or-ed into the flags, so a
// caller can make No the preselected answer.
int TAddressBookChoice::ask(const QString& text, unsigned defaultButton) const
{
    return MessageBoxPos(m_owner, text, ProductTitle,
                         MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | defaultButton);
}

QString TAddressBookChoice::ForbiddenCharsMessage()
{
    QString text = QStringLiteral("アドレス帳には次の文字は使えません\r\n");
    for (const QChar c : ForbiddenChars)
        text += u' ' + QString(c);
    return text + QStringLiteral("   ");
}

// Tells whether a name can serve as both a folder name and an entry in the settings files, showing
// the reason itself when it can't. Emptiness, length and duplicates are left to the callers, as
// creating and renaming react to them differently.
bool TAddressBookChoice::nameAllowed(const QString& name) const
{
    if (name.startsWith(u'.')) {
        info(QStringLiteral("' . ' で始まる名前は指定できません  "));
        return false;
    }
    // A book's name becomes its folder's name: one plain name directly under the books' folder.
    if (holdsForbiddenChar(name) || !IsPlainFolderName(name)) {
        info(ForbiddenCharsMessage());
        return false;
    }
    // The name is kept in CP932 settings files: a character they cannot hold would turn into another name.
    if (!Cp932::canEncode(name)) {
        info(QStringLiteral("アドレス帳の名前に使えない文字が含まれています  "));
        return false;
    }
    return true;
}

// Rebuilds the visible rows from AdrsFolderList, leaving out entries in state 1, which await
// deletion. Each row keeps its position in the full list, because rows and list positions drift
// apart once an entry is hidden: with the second of three books deleted, row 1 carries Index 2.
// The rows must be rebuilt whenever that list is reordered.
void TAddressBookChoice::FillBookList()
{
    m_items.clear();
    for (int i = 0; i < AdrsFolderList.size(); ++i)
        if (AdrsFolderList[i].State != 1)
            m_items.append({AdrsFolderList[i].Name, i});
}

// Looks a name up among the visible books without regard to case and returns its row, or -1. The
// row given as except is passed over, which lets a book be renamed to its own name in different
// case.
int TAddressBookChoice::FindItem(const QString& name, int except) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (i != except && TMemIniFile::SameName(m_items[i].Name, name))
            return i;
    return -1;
}

// The row of the current book; when it isn't in the list, FindItem's -1 is raised to 0 and the
// first row is taken. An empty list gives -1.
int TAddressBookChoice::InitialRow() const
{
    if (m_items.isEmpty())
        return -1;
    return std::max(0, FindItem(BookName));
}

// Appends one operation to a section of the pending-operations file. Entries are numbered from 1
// and "Count" holds the last number: with Count=2, the call writes Count=3 and stores the value
// under key "3". Returns false when the file can't be read or written, and callers must then leave
// the book list as it was.
bool RecordPendingOperation(const QString& section, const QString& value, QString* error)
{
    TMemIniFile op(AdrsFolder + AdrsOpFileName);
    // Stops here when the file could not be loaded: counting would start again at 1 and the update
    // could lose operations recorded earlier.
    if (!op.LoadedOk()) {
        if (error)
            *error = QStringLiteral("読み込めません: ") + op.FileName();
        return false;
    }
    const QString countKey = QStringLiteral("Count");
    // A missing or negative count is taken as 0, so the first entry gets number 1.
    const int count = std::max(0, op.ReadInteger(section, countKey, 0)) + 1;
    op.WriteInteger(section, countKey, count);
    op.WriteString(section, QString::number(count), value);
    return op.UpdateFile(error);
}

// Marks a book for deletion and returns the row to select next: -2 when nothing was changed (bad
// row, current book, answer other than Yes, or failed record), -1 when no book is left. The folder
// itself isn't touched here; the deletion is just recorded.
int TAddressBookChoice::DeleteItem(int row)
{
    if (row < 0 || row >= m_items.size())
        return -2;
    const QString name = m_items[row].Name;
    if (TMemIniFile::SameName(name, BookName)) {
        info(QStringLiteral("現在編集中のアドレス帳は削除できません  "));
        return -2;
    }
    // No is the default button, so a hasty Enter doesn't delete the book.
    if (ask(QStringLiteral("アドレス帳 '") + name + QStringLiteral("' を削除します  \r\nよろしいですか？  "),
            MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return -2;
    for (TAdrsFolderInfo& entry : AdrsFolderList) {
        if (entry.State == 1 || !TMemIniFile::SameName(entry.Name, name))
            continue;
        QString error;
        // The folder is recorded rather than the shown name, since the two differ for a book
        // renamed or created under a substitute folder. Recording comes before the entry is
        // changed, so a failure leaves the list as it was.
        if (!RecordPendingOperation(QStringLiteral("DELETE"), entry.Folder, &error)) {
            MessageBoxPos(m_owner, QStringLiteral("アドレス帳を削除できませんでした  \r\n") + error,
                          ProductTitle, MsgSeam::MbIconExclamation);
            return -2;
        }
        // The entry stays in AdrsFolderList with its Folder: CreateBook has to see that this
        // folder is still occupied. FillBookList hides it from now on.
        entry.Name.clear();
        entry.State = 1;
        break;
    }
    FillBookList();
    if (m_items.isEmpty())
        return -1;
    // Keeps the selection at the same place, or on the new last row: deleting row 4 of five books
    // leaves four, and min(4, 3) selects row 3.
    return std::min(row, int(m_items.size()) - 1);
}

// Takes the text typed for a row and either records the new name or says how to go on. With
// rnReopen, reopenText holds the text the editor should come back with; the other results leave it
// unset. The folder keeps its old name for now: just the pending operation, the list entry and the
// row change.
TAddressBookChoice::TRenameResult TAddressBookChoice::RenameItem(int row, const QString& text,
                                                                 QString* reopenText)
{
    if (row < 0 || row >= m_items.size())
        return rnRefused;
    const QString oldName = m_items[row].Name;
    // Blanks around a name would make a book whose name cannot be seen.
    const QString name = TrimBlanks(text);
    // Compared exactly, with case, so "abc" to "ABC" counts as a real change. The raw text is
    // compared as well, so closing the editor without typing is no change even if the old name has
    // blanks around it.
    if (text == oldName || name == oldName)
        return rnUnchanged;
    if (name.isEmpty()) {
        info(QStringLiteral("空白の名前に変更することはできません  "));
        return rnRefused;
    }
    if (!nameAllowed(name))
        return rnRefused;
    if (TMemIniFile::SameName(oldName, BookName)) {
        info(QStringLiteral("現在編集中のアドレス帳の名前は変更できません  "));
        return rnRefused;
    }
    // Measured in CP932 bytes, after nameAllowed has made sure the name can be encoded. The editor
    // reopens with the part that fits.
    if (Cp932::byteLength(name) > MaxNameBytes) {
        info(NameTooLongText);
        *reopenText = Cp932::cutToBytes(name, MaxNameBytes);
        return rnReopen;
    }
    // The row itself is excluded, otherwise a change of case alone would be taken for a duplicate.
    if (FindItem(name, row) >= 0) {
        info(QStringLiteral("指定された名前のアドレス帳は既に存在します  "));
        *reopenText = oldName;
        return rnReopen;
    }
    QString error;
    // The '/' can separate the two names because neither nameAllowed nor the folder-name rules let
    // a new name contain it. List and row are changed after the record has succeeded.
    if (!RecordPendingOperation(QStringLiteral("RENAME"), oldName + u'/' + name, &error)) {
        MessageBoxPos(m_owner, QStringLiteral("アドレス帳の名前を変更できませんでした  \r\n") + error,
                      ProductTitle, MsgSeam::MbIconExclamation);
        return rnRefused;
    }
    TAdrsFolderInfo& entry = AdrsFolderList[m_items[row].Index];
    entry.Name = name;
    // State 2 marks a rename still to be carried out. Folder isn't changed, so CreateBook can tell
    // that the old folder is still in use.
    entry.State = 2;
    m_items[row].Name = name;
    return rnAccepted;
}

// Exchanges a row with the one delta rows away and returns its new row, or -1 at either end of the
// list or without a valid row.
int TAddressBookChoice::MoveItem(int row, int delta)
{
    const int other = row + delta;
    if (row < 0 || row >= m_items.size() || other < 0 || other >= m_items.size())
        return -1;
    // Swapping goes through Index, so hidden entries keep their places: if rows 0 and 1 stand at
    // positions 0 and 2, those two are exchanged and the deleted entry at 1 stays. The stored
    // indexes are then renewed by the refill.
    AdrsFolderList.swapItemsAt(m_items[row].Index, m_items[other].Index);
    FillBookList();
    return other;
}

// The comparison must come before the assignment, since it needs the previous book. BookChanged is
// 0 when the same book was chosen again, in whatever case.
void TAddressBookChoice::choose(const QString& name)
{
    BookChanged = TMemIniFile::SameName(name, BookName) ? 0 : 1;
    BookName = name;
}

// Creates a book, or offers to open one that already has the name, and tells the dialog whether to
// close or where to put the focus. The folder and its table are made first, then a pending rename
// if one is needed, and last the list entry; each failure ends the work before the book is listed
// or chosen.
TAddressBookChoice::TOkResult TAddressBookChoice::CreateBook(const QString& text)
{
    QString name = TrimBlanks(text);
    if (name.isEmpty()) {
        info(QStringLiteral("作成するアドレス帳の名前を入力してください  "));
        return okFocusEdit;
    }
    if (!nameAllowed(name))
        return okFocusEdit;
    if (Cp932::byteLength(name) > MaxNameBytes) {
        info(NameTooLongText);
        return okFocusEdit;
    }

    const int existing = FindItem(name);
    if (existing >= 0) {
        if (ask(QStringLiteral("アドレス帳 '") + m_items[existing].Name +
                    QStringLiteral("' は存在します  \r\n開きますか？  "),
                0) != MsgSeam::IdYes)
            return okFocusEdit;
        // Continues with the spelling in the list, not the typed one, as the match ignores case.
        // The book's folder may have another name, so it is taken from the list entry; mkpath
        // recreates it if it has gone and succeeds if it is there.
        name = m_items[existing].Name;
        const QString folder = AdrsFolderList[m_items[existing].Index].Folder;
        if (!QDir().mkpath(AdrsFolder + folder)) {
            info(QStringLiteral("アドレス帳を作成できませんでした  "));
            return okFocusList;
        }
        choose(name);
        return okClose;
    }

    // A folder still waiting to be deleted or renamed away cannot take the new book: it gets a folder of
    // its own that takes the book's name at the next start.
    bool folderBusy = false;
    // Folders are compared here, not names: after "Home" is renamed to "Work", no book is called
    // "Home", yet its folder is still occupied. State 0 entries don't count as busy.
    for (const TAdrsFolderInfo& entry : AdrsFolderList)
        if (TMemIniFile::SameName(entry.Folder, name) && entry.State != 0)
            folderBusy = true;
    QString folder = name;
    if (folderBusy)
        for (int n = 1;; ++n) {
            // Tries numbered names until one is free on disk. In the example, a new "Home" gets
            // the folder "Home（1）", or "Home（2）" if that exists as well.
            folder = name + QStringLiteral("（%1）").arg(n);
            if (!folderTaken(folder))
                break;
        }

    // The folder comes first: a book is recorded only once it has somewhere to live.
    if (AdrsFolder.isEmpty()) {
        info(QStringLiteral("アドレス帳を作成できませんでした  "));
        return okFocusList;
    }
    const QString path = AdrsFolder + folder;
    // Must be asked before mkpath, after which the path exists in either case.
    const bool existed = pathExists(path);
    if (!QDir().mkpath(path)) {
        info(QStringLiteral("アドレス帳を作成できませんでした  "));
        return okFocusList;
    }
    // The book's table is made here: a book that cannot hold a record is no book, and nothing of it stays.
    const auto undo = [&] {
        // Just a folder made by this call is removed; one that was there before may hold the
        // user's data and stays.
        if (!existed)
            QDir(path).removeRecursively();
    };
    QString cause;
    if (!CreateBookTableFile(folder, &cause)) {
        undo();
        info(QStringLiteral("アドレス帳を作成できませんでした  \r\n") + cause + QStringLiteral("  "));
        return okFocusEdit;
    }
    if (folderBusy) {
        QString error;
        // Records the move from the substitute folder to the book's own name, for instance
        // "Home（1）/Home". If that fails, the new folder is taken back, because the book would not
        // get its proper folder name.
        if (!RecordPendingOperation(QStringLiteral("RENAME"), folder + u'/' + name, &error)) {
            undo();
            info(QStringLiteral("アドレス帳を作成できませんでした  "));
            return okFocusList;
        }
        // State 2 because the rename is still to come; a book in a folder of its own name starts
        // with state 0.
        AdrsFolderList.append({name, folder, 2});
    } else {
        AdrsFolderList.append({name, folder, 0});
    }
    choose(name);
    return okClose;
}

// Chooses the book of the row. The dialog passes -1 when nothing is selected, which brings the
// request to pick a book.
TAddressBookChoice::TOkResult TAddressBookChoice::OpenBook(int row)
{
    if (row < 0 || row >= m_items.size()) {
        info(QStringLiteral("アドレス帳を選択してください  "));
        return okFocusList;
    }
    choose(m_items[row].Name);
    return okClose;
}

// ---- TAddressSelect ----

TAddressSelect::TAddressSelect(QWidget* owner) : QDialog(owner), m_choice(this)
{
    setObjectName(QStringLiteral("AddressSelect"));
    SetHelpContext(this, 41);

    m_rbNew = new QRadioButton(QStringLiteral("新しいアドレス帳を作成する："), this);
    m_rbNew->setObjectName(QStringLiteral("rbNew"));
    m_edtNew = new QLineEdit(this);
    m_edtNew->setObjectName(QStringLiteral("edtNew"));
    // Counts characters, not bytes, so 100 full-width characters still fit in the field at 200
    // bytes; the byte limit is applied in CreateBook.
    m_edtNew->setMaxLength(100);
    SetImeMode(m_edtNew, imHira);
    m_rbOpen = new QRadioButton(QStringLiteral("既存のアドレス帳を開く："), this);
    m_rbOpen->setObjectName(QStringLiteral("rbOpen"));
    m_lvAdrs = new QListWidget(this);
    m_lvAdrs->setObjectName(QStringLiteral("lvAdrs"));
    m_lvAdrs->setSelectionMode(QAbstractItemView::SingleSelection);
    // Restricts in-place editing to the edit key and the rename action, leaving the double click
    // free to confirm the dialog.
    m_lvAdrs->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_delegate = new TBookNameDelegate(this);
    m_lvAdrs->setItemDelegate(m_delegate);
    m_lvAdrs->setMinimumSize(260, 200);
    PaintCheckedBlue(m_rbNew);
    PaintCheckedBlue(m_rbOpen);

    const QIcon glyphs[4] = {ButtonPicture(QStringLiteral("DELETE")), ButtonPicture(QStringLiteral("RENAME")),
                             ButtonPicture(QStringLiteral("UP")), ButtonPicture(QStringLiteral("DOWN"))};
    const auto makeAction = [this](const char* name, const QString& caption, const QIcon& icon) {
        auto* action = new QAction(icon, caption, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    m_actDelete = makeAction("actDelete", QStringLiteral("削除"), glyphs[0]);
    m_actRename = makeAction("actRename", QStringLiteral("名前の変更"), glyphs[1]);
    m_actUp = makeAction("actUp", QStringLiteral("上に移動"), glyphs[2]);
    m_actDown = makeAction("actDown", QStringLiteral("下に移動"), glyphs[3]);
    connect(m_actDelete, &QAction::triggered, this, &TAddressSelect::actDeleteExecute);
    connect(m_actRename, &QAction::triggered, this, &TAddressSelect::actRenameExecute);
    connect(m_actUp, &QAction::triggered, this, &TAddressSelect::actUpExecute);
    connect(m_actDown, &QAction::triggered, this, &TAddressSelect::actDownExecute);

    m_pmAdrs = new QMenu(this);
    m_pmAdrs->setObjectName(QStringLiteral("pmAdrs"));
    // The menu and the side buttons share the same four actions, so updateActions enables or
    // disables both at once.
    m_pmAdrs->addActions({m_actDelete, m_actRename, m_actUp, m_actDown});

    auto* side = new QVBoxLayout;
    const std::pair<const char*, QAction*> sideButtons[] = {{"bbtnDelete", m_actDelete},
                                                            {"bbtnRename", m_actRename},
                                                            {"bbtnUp", m_actUp},
                                                            {"bbtnDown", m_actDown}};
    for (const auto& [name, action] : sideButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Clicking a side button doesn't take the focus, so the list keeps it while books are
        // moved or deleted; Tab still reaches the button.
        button->setFocusPolicy(Qt::TabFocus);
        side->addWidget(button);
    }
    side->addStretch();

    m_btnOk = MakeButton(this, "btnOk", QStringLiteral("OK"), true);
    m_btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_rbNew, 0, 0, 1, 2);
    grid->addWidget(m_edtNew, 1, 0);
    grid->addWidget(m_rbOpen, 2, 0, 1, 2);
    grid->addWidget(m_lvAdrs, 3, 0);
    grid->addLayout(side, 3, 1);
    grid->setColumnMinimumWidth(1, 110);
    auto* buttons = ButtonRow({m_btnOk, m_btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    auto* keys = new TEnterMovesFocus(this);
    keys->addTarget(m_rbNew, m_edtNew);
    keys->addTarget(m_rbOpen, m_lvAdrs);
    keys->addTarget(m_edtNew, m_btnOk);
    keys->addTarget(m_lvAdrs, m_btnOk);

    m_edtNew->installEventFilter(this);
    m_lvAdrs->installEventFilter(this);
    // Mouse events arrive at the list's viewport, focus events at the list itself, so both are
    // filtered.
    m_lvAdrs->viewport()->installEventFilter(this);
    connect(m_rbNew, &QRadioButton::clicked, this, [this] {
        if (isVisible())
            focusEdit();
    });
    connect(m_rbOpen, &QRadioButton::clicked, this, [this] {
        if (isVisible())
            focusList();
    });
    // Current row and selection can change independently and updateActions depends on both, hence
    // the two connections.
    connect(m_lvAdrs, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    connect(m_lvAdrs, &QListWidget::itemSelectionChanged, this, [this] { updateActions(); });
    connect(m_lvAdrs, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_rbOpen->isChecked() && !m_lvAdrs->selectedItems().isEmpty())
            m_btnOk->click();
    });
    connect(m_btnOk, &QPushButton::clicked, this, &TAddressSelect::btnOkClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TAddressSelect::reject);

    // Must run before SetMode, which looks at the row count to decide whether opening is possible.
    FillBookList();
    resize(sizeHint());
    CenterForm(this, owner);
}

// Rebuilds the list widget in the order of m_choice's items, so a widget row can be handed to
// m_choice unchanged. Clearing loses the selection; callers select a row afterwards. Without books
// the open choice is disabled.
void TAddressSelect::FillBookList()
{
    m_choice.FillBookList();
    m_lvAdrs->clear();
    for (const TAddressBookChoice::TItem& item : m_choice.Items()) {
        auto* row = new QListWidgetItem(item.Name, m_lvAdrs);
        row->setData(Qt::UserRole, item.Index);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    const bool any = m_lvAdrs->count() > 0;
    m_rbOpen->setEnabled(any);
    m_lvAdrs->setEnabled(any);
    QPalette pal = m_lvAdrs->palette();
    // The colours come from the application's palette, not the list's own, so the normal
    // background returns once there are books again.
    pal.setColor(QPalette::Base,
                 QApplication::palette(m_lvAdrs).color(any ? QPalette::Base : QPalette::Button));
    m_lvAdrs->setPalette(pal);
    updateActions();
}

// Mode 0 shows the dialog for creating, 1 for switching; 9 looks like 1 but makes done() ask
// before cancelling. Without books, 1 and 9 fall back to creating, while m_mode stays 9 and the
// question remains. BookName must be set beforehand, as it fills the name field.
void TAddressSelect::SetMode(int mode)
{
    m_mode = mode;
    int shown = mode == 9 ? 1 : mode;
    if (shown == 1 && m_lvAdrs->count() == 0)
        shown = 0;
    if (shown == 0) {
        setWindowTitle(QStringLiteral("アドレス帳の作成"));
        m_rbNew->setChecked(true);
        m_edtNew->setText(m_choice.BookName);
    } else {
        setWindowTitle(QStringLiteral("アドレス帳の切り替え"));
        m_rbOpen->setChecked(true);
    }
}

// Selects the current book and sets the focus on first display. Spontaneous events, such as
// restoring a minimized window, are skipped so they don't undo the user's selection.
void TAddressSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    selectRow(m_choice.InitialRow());
    const auto focusFirst = [this] {
        if (m_rbOpen->isChecked())
            focusList();
        else
            focusEdit();
    };
    focusFirst();
    // Again once the window has been activated: activation may focus the edit as if by Tab, which
    // selects its text.
    QTimer::singleShot(0, this, focusFirst);
}

// Makes a row current, selected and visible. An invalid row, such as the -1 for an empty list,
// just refreshes the actions.
void TAddressSelect::selectRow(int row)
{
    if (row < 0 || row >= m_lvAdrs->count()) {
        updateActions();
        return;
    }
    QListWidgetItem* item = m_lvAdrs->item(row);
    m_lvAdrs->setCurrentItem(item);
    item->setSelected(true);
    m_lvAdrs->scrollToItem(item);
    updateActions();
}

// Checks the create choice along with the focus, so that OK acts on the field the user is in.
void TAddressSelect::focusEdit()
{
    m_rbNew->setChecked(true);
    TEnterMovesFocus::focusWithCaretAtEnd(m_edtNew);
}

// Does nothing while the list is disabled, so the open choice can't become checked without any
// book.
void TAddressSelect::focusList()
{
    if (!m_lvAdrs->isEnabled())
        return;
    m_rbOpen->setChecked(true);
    m_lvAdrs->setFocus(Qt::OtherFocusReason);
}

void TAddressSelect::updateActions()
{
    const int count = m_lvAdrs->count();
    // The current row can outlast the selection, so it counts only while something is selected.
    const int row = m_lvAdrs->selectedItems().isEmpty() ? -1 : m_lvAdrs->currentRow();
    const bool selected = count > 0 && row >= 0;
    m_actDelete->setEnabled(selected);
    m_actRename->setEnabled(selected);
    m_actUp->setEnabled(selected && row > 0);
    m_actDown->setEnabled(selected && row < count - 1);
}

// Keeps the radio buttons in step with the focus and handles mouse buttons on the list: a click on
// empty space doesn't lose the selection, and a right press selects the item under the mouse
// before opening the menu.
bool TAddressSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edtNew)
            m_rbNew->setChecked(true);
        else if (watched == m_lvAdrs)
            m_rbOpen->setChecked(true);
    } else if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
               watched == m_lvAdrs->viewport() && !m_inListPress) {
        // The list handles the button first (on empty space it clears the selection); then the focused
        // item is selected again.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) {
            // The event is sent to the list from here and passes this filter a second time; the
            // flag lets that inner pass through. Without it the filter would call itself
            // endlessly.
            m_inListPress = true;
            QCoreApplication::sendEvent(watched, event);
            m_inListPress = false;
        }
        if (m_lvAdrs->selectedItems().isEmpty() && m_lvAdrs->currentItem())
            m_lvAdrs->currentItem()->setSelected(true);
        if (mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress) {
            if (QListWidgetItem* item = m_lvAdrs->itemAt(mouse->position().toPoint()))
                selectRow(m_lvAdrs->row(item));
            // On empty space the menu opens as well and applies to the book still selected.
            m_pmAdrs->popup(mouse->globalPosition().toPoint());
        }
        updateActions();
        // The list has already had the event, or is not meant to get it in the case of the right
        // button, so it must not be delivered again.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A result of -2 means nothing was changed and the selection stays. With -1 the last book has
// gone, and selectRow just refreshes the actions.
void TAddressSelect::actDeleteExecute()
{
    if (m_lvAdrs->selectedItems().isEmpty())
        return;
    const int next = m_choice.DeleteItem(m_lvAdrs->currentRow());
    if (next == -2)
        return;
    FillBookList();
    selectRow(next);
}

void TAddressSelect::actRenameExecute()
{
    if (QListWidgetItem* item = m_lvAdrs->currentItem(); item && item->isSelected())
        m_lvAdrs->editItem(item);
}

// Runs from the event loop after the editor has closed. On a refusal or an unchanged name nothing
// needs undoing, because the delegate didn't write the text to the item.
void TAddressSelect::bookNameEdited(int row, const QString& text)
{
    QString reopen;
    switch (m_choice.RenameItem(row, text, &reopen)) {
    case TAddressBookChoice::rnAccepted:
        m_lvAdrs->item(row)->setText(m_choice.Items()[row].Name);
        break;
    case TAddressBookChoice::rnReopen:
        // The preset has to be in place before editItem, which fills the new editor at once.
        m_delegate->presetText = reopen;
        m_delegate->hasPreset = true;
        selectRow(row);
        m_lvAdrs->editItem(m_lvAdrs->item(row));
        break;
    default:
        break;
    }
}

// Refilling drops the selection, so the moved book is selected at its new row; repeated moves then
// act on the same book.
void TAddressSelect::actUpExecute()
{
    const int row = m_choice.MoveItem(m_lvAdrs->currentRow(), -1);
    if (row < 0)
        return;
    FillBookList();
    selectRow(row);
    m_lvAdrs->setFocus();
}

void TAddressSelect::actDownExecute()
{
    const int row = m_choice.MoveItem(m_lvAdrs->currentRow(), +1);
    if (row < 0)
        return;
    FillBookList();
    selectRow(row);
    m_lvAdrs->setFocus();
}

// Hands the work to CreateBook or OpenBook, which show their own messages, and turns the result
// into closing or focus.
void TAddressSelect::btnOkClick()
{
    TAddressBookChoice::TOkResult result;
    if (m_rbNew->isChecked()) {
        result = m_choice.CreateBook(m_edtNew->text());
    } else {
        const int row = m_lvAdrs->selectedItems().isEmpty() ? -1 : m_lvAdrs->currentRow();
        result = m_choice.OpenBook(row);
    }
    switch (result) {
    case TAddressBookChoice::okClose:
        done(mrOk);
        break;
    case TAddressBookChoice::okFocusEdit:
        focusEdit();
        break;
    case TAddressBookChoice::okFocusList:
        // The list is disabled while there are no books, for instance when creating the first one
        // fails; the name field then takes the focus.
        if (m_lvAdrs->isEnabled())
            focusList();
        else
            focusEdit();
        break;
    }
}

// Leads into done(), so the question in mode 9 is asked for these ways out too.
void TAddressSelect::reject()
{
    // Esc, the cancel button and the close box all come here.
    done(mrCancel);
}

// Accepting passes straight through; other results become mrCancel. In mode 9 the user must first
// confirm, with No preselected, and any answer but Yes returns before QDialog::done, which keeps
// the dialog open.
void TAddressSelect::done(int result)
{
    if (result != mrOk) {
        if (m_mode == 9 &&
            MessageBoxPos(this,
                          QStringLiteral("キャンセルした場合アドレス帳が開けませんので  \r\nTovarel "
                                         "を終了することになります  \r\nよろしいですか？  "),
                          ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) !=
                MsgSeam::IdYes)
            return;
        result = mrCancel;
    }
    QDialog::done(result);
}
