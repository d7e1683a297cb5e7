// The start menu and the print-file open and save dialogs.
#include "layoutobjects/PrintDataDlg.h"

#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PrintFileSave.h"
#include "designers/PrintDataFile.h"
#include "layoutobjects/ImageFiles.h"
#include "platform/Cp932.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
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
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Finds the saved print files of one kind in that kind's folder and lets the user open, delete,
// rename or name one. A start menu offers a new file, an existing one or the last one edited.
// SetFileKind fixes folder, extension and signature and fills the list. SetCurrentFile then names
// the open file, whose row is kept from deletion and renaming. Rows carry the title on disk apart
// from the text shown, and paths are built from that stored title. The open and save dialogs share
// the list and differ in what a changed selection and OK do; neither reads or writes the document
// itself, the caller takes GetFileTitle.
const QString NotFoundMessage = QStringLiteral("ファイルが見つかりません  ");
const QString OpenFileDeleteMessage = QStringLiteral("現在開いているファイルは削除できません  ");
const QString OpenFileRenameMessage = QStringLiteral("現在開いているファイルの名前は変更できません  ");
const QString DeleteQuestion = QStringLiteral("選択中のファイルを削除します  \r\nよろしいですか？");
const QString TitleExistsMessage = QStringLiteral("指定されたファイル名は既に存在します  ");
const QString OverwriteQuestion = QStringLiteral("同名のファイルが存在します．上書きしますか？  ");
const QString DeleteFailedMessage = QStringLiteral("ファイルを削除できませんでした  ");
const QString RenameFailedMessage = QStringLiteral("ファイルの名前を変更できませんでした  ");
// Read by both the title check and the message that lists the characters, so a change here reaches
// both.
const QString ForbiddenChars = QStringLiteral("\\/:;*?\"<>|");

void inform(QWidget* owner, const QString& text)
{
    MessageBoxPos(owner, text, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
}

// Enter moves the focus on to the next control instead of pressing the default button.
bool isEnter(QEvent* event)
{
    // The filters that call this see events of every type, so the type must be tested before the
    // cast to a key event.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The last two values are the header length, used to find the preview, and the help context. A
// help context of 0 means the kind has none of its own. Kind 0 and unknown kinds get the layout
// files.
TPrintFileKind PrintFileKind(int kind)
{
    switch (kind) {
    case 1:
        return {LabelFolder, QStringLiteral(".gpa"), LabelFileSignature, 28, 92};
    case 2:
        return {CardFolder, QStringLiteral(".gpc"), CardFileSignature, 28, 100};
    case 3:
        return {DesignFolder, QStringLiteral(".gpd"), DesignFileSignature, 32, 107};
    default:
        return {LayoutFolder, QStringLiteral(".gpl"), LayoutFileSignature, 28, 0};
    }
}

// Lists the files whose opening bytes prove the kind, not just those with the right extension. One
// that cannot be opened, is too short or has another signature is left out without a message.
std::vector<TPrintFileEntry> ListPrintFiles(const TPrintFileKind& kind)
{
    QDir dir(kind.Folder);
    // The System filter also lets in entries that are not regular files, so each one still has to
    // pass the open below.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*") + kind.Extension}, QDir::Files | QDir::Hidden | QDir::System);
    std::vector<QFileInfo> sorted(files.begin(), files.end());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // All paths share one folder, so this orders by file name. Names that differ only in case may
    // compare equal and then keep the order the directory gave.
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const QFileInfo& a, const QFileInfo& b) {
        return collator.compare(a.filePath(), b.filePath()) < 0;
    });
    std::vector<TPrintFileEntry> entries;
    for (const QFileInfo& info : sorted) {
        // A "$$" name is a copy of a save in progress; a FIFO or a device is never opened.
        if (PrintFileSave::IsCopyName(info.fileName()))
            continue;
        const int fd = RegularFile::OpenForRead(info.filePath());
        if (fd < 0)
            continue;
        QFile file;
        // Once opened, the QFile owns the descriptor and closes it at the end of each turn. If the
        // open fails the descriptor is still ours to close.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            continue;
        }
        const QByteArray head = file.read(kind.Signature.size());
        // The file holds the signature with its bytes complemented, so they are turned back before
        // the comparison. The size test rejects a file shorter than the signature.
        if (head.size() != kind.Signature.size() || ComplementBytes(head) != kind.Signature)
            continue;
        const QString name = info.fileName();
        // Only the extension is cut, so "a.b.gpl" is listed as "a.b".
        entries.push_back({name.left(name.size() - kind.Extension.size()), info.lastModified().date()});
    }
    return entries;
}

// Returns the encoded image bytes, or an empty array when the file cannot be opened or the stored
// length does not fit. The lengths passed must be those of the file's kind, since the position is
// computed from them and not searched for.
QByteArray ReadPrintFilePreview(const QString& path, int signatureLength, int headerLength)
{
    QFile file;
    if (!RegularFile::OpenWhole(path, file))
        return {};
    // With a signature of 8 bytes and a header of 28, the length field is at 8 + 4 + 28 = 40 and
    // the image begins at 44. A file of 1044 bytes can then hold an image of at most 1000.
    const qint64 at = qint64(signatureLength) + 4 + headerLength;
    if (!file.seek(at))
        return {};
    const QByteArray length = file.read(4);
    if (length.size() != 4)
        return {};
    // The length is stored little-endian and signed, so a damaged file can give a negative value
    // as well as one that is too large.
    const qint32 n = qFromLittleEndian<qint32>(length.constData());
    // The stored length is checked against what the file holds before anything is allocated.
    if (n <= 0 || n > file.size() - at - 4)
        return {};
    return file.read(n);
}

bool HasForbiddenTitleChar(const QString& title)
{
    return std::any_of(title.begin(), title.end(), [](QChar c) { return ForbiddenChars.contains(c); });
}

QString ForbiddenTitleMessage()
{
    QString text = QStringLiteral("ファイル名には次の文字は使えません\r\n   ");
    for (QChar c : ForbiddenChars)
        text += c + QStringLiteral(" ");
    return text;
}

// The limit counts bytes in code page 932, where a kanji takes two, so 100 bytes hold about 50
// kanji.
QString CutTitle(const QString& title)
{
    return Cp932::cutToBytes(title, 100);
}

// ---- start menu ----

TPrintMenuDialog::TPrintMenuDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PrintMenuDialog"));
    setWindowTitle(QStringLiteral("印刷　メニュー"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    rbNew = new QRadioButton(QStringLiteral("新規に作成する"), group);
    rbOpen = new QRadioButton(QStringLiteral("既存のファイルを開く"), group);
    rbContinue = new QRadioButton(QStringLiteral("前回編集したファイルを開く"), group);
    rbNew->setObjectName(QStringLiteral("rbNew"));
    rbOpen->setObjectName(QStringLiteral("rbOpen"));
    rbContinue->setObjectName(QStringLiteral("rbContinue"));
    for (QRadioButton* b : {rbNew, rbOpen, rbContinue}) {
        groupLayout->addWidget(b);
        // The clicked signal comes only from the user, not from setChecked, which is why SetChoice
        // repaints by itself.
        connect(b, &QRadioButton::clicked, this, &TPrintMenuDialog::paintChoices);
    }
    layout->addWidget(group);
    ckbShowMenu = new QCheckBox(QStringLiteral("次回もこの画面を表示する"), this);
    ckbShowMenu->setObjectName(QStringLiteral("ckbShowMenu"));
    ckbShowMenu->setChecked(true);
    connect(ckbShowMenu, &QCheckBox::clicked, this, &TPrintMenuDialog::paintChoices);
    layout->addWidget(ckbShowMenu);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default Cancel does not take over as the default button when it gets the focus,
    // so OK stays the default.
    cancel->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (QWidget* w : std::initializer_list<QWidget*>{rbNew, rbOpen, rbContinue, ckbShowMenu})
        w->installEventFilter(this);
    SetChoice(0);
    paintChoices();
}

void TPrintMenuDialog::SetDocumentKind(int kind)
{
    static const char* const captions[] = {"宛名", "ラベル", "名刺", "文面"};
    static const char* const sides[] = {"宛名面", "ラベル", "名刺", "文面"};
    // A kind out of range takes the nearest entry, so 7 reads as 3. The two tables differ only at
    // 0, where the title says 宛名 and the button 宛名面.
    const int k = std::clamp(kind, 0, 3);
    setWindowTitle(QString::fromUtf8(captions[k]) + QStringLiteral("印刷　メニュー"));
    rbNew->setText(QStringLiteral("新規に") + QString::fromUtf8(sides[k]) + QStringLiteral("を作成する"));
}

// 0 is new, 1 is open and any other value is continue. Continue can be picked only if the caller
// preset it, so a preset of 0 or 1 also tells the menu to grey it out.
void TPrintMenuDialog::SetChoice(int choice)
{
    QRadioButton* chosen = choice == 0 ? rbNew : choice == 1 ? rbOpen : rbContinue;
    chosen->setChecked(true);
    rbContinue->setEnabled(chosen == rbContinue);
    paintChoices();
}

int TPrintMenuDialog::GetChoice() const
{
    return rbNew->isChecked() ? 0 : rbOpen->isChecked() ? 1 : 2;
}

bool TPrintMenuDialog::GetShowNextTime() const
{
    return ckbShowMenu->isChecked();
}

// Shows the checked choices in blue. The others get the application's text colour again, so this
// must run after every change of state.
void TPrintMenuDialog::paintChoices()
{
    auto paint = [](QWidget* w, bool blue) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText,
                   blue ? QColor(0, 0, 255) : QApplication::palette().windowText().color());
        w->setPalette(p);
    };
    for (QRadioButton* b : {rbNew, rbOpen, rbContinue})
        paint(b, b->isChecked());
    paint(ckbShowMenu, ckbShowMenu->isChecked());
}

bool TPrintMenuDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key. Passed on, it would reach the dialog and press the default
    // button from any of the choices.
    if (isEnter(event)) {
        // The check box is the last stop before the buttons: Enter there answers the menu.
        if (watched == ckbShowMenu)
            m_ok->click();
        else
            focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the file list ----

TPrintDataDialog::TPrintDataDialog(QWidget* owner, const QString& caption) : QDialog(owner)
{
    setWindowTitle(caption);
    lvFile = new QTreeWidget(this);
    lvFile->setObjectName(QStringLiteral("lvFile"));
    lvFile->setColumnCount(2);
    lvFile->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("日付")});
    lvFile->setColumnWidth(0, 250);
    lvFile->setColumnWidth(1, 100);
    lvFile->setRootIsDecorated(false);
    lvFile->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFile->header()->setSectionsClickable(false);
    lvFile->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selection stays visible without focus.
    QPalette p = lvFile->palette();
    // Copies the active highlight colours to the inactive group.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    lvFile->setPalette(p);
    lvFile->installEventFilter(this);

    sbtnDelete = new QPushButton(QStringLiteral("削除"), this);
    sbtnDelete->setObjectName(QStringLiteral("sbtnDelete"));
    sbtnRename = new QPushButton(QStringLiteral("名前の変更"), this);
    sbtnRename->setObjectName(QStringLiteral("sbtnRename"));
    for (QPushButton* b : {sbtnDelete, sbtnRename}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
    }
    connect(sbtnDelete, &QPushButton::clicked, this, &TPrintDataDialog::pmiDeleteClick);
    connect(sbtnRename, &QPushButton::clicked, this, &TPrintDataDialog::pmiRenameClick);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmFile"));
    QAction* del = m_popup->addAction(QStringLiteral("削除(&D)"), this, &TPrintDataDialog::pmiDeleteClick);
    del->setObjectName(QStringLiteral("pmiDelete"));
    QAction* ren =
        m_popup->addAction(QStringLiteral("名前の変更(&M)"), this, &TPrintDataDialog::pmiRenameClick);
    ren->setObjectName(QStringLiteral("pmiRename"));
    connect(lvFile, &QWidget::customContextMenuRequested, this, [this, del, ren](const QPoint& at) {
        // A click below the last row opens no menu. The row is made current first, because the
        // selection handler then sets the two buttons whose state the menu entries copy.
        if (QTreeWidgetItem* item = lvFile->itemAt(at)) {
            lvFile->setCurrentItem(item);
            del->setEnabled(sbtnDelete->isEnabled());
            ren->setEnabled(sbtnRename->isEnabled());
            m_popup->popup(lvFile->viewport()->mapToGlobal(at));
        }
    });
    // m_filling is set while code changes rows, so that only the user's own changes reach the
    // handlers.
    connect(lvFile, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            SelectionChanged();
    });
    // Turns the list's own keys on again. Without this Delete, F2 and Enter would stay off after
    // the first edit.
    connect(lvFile->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { m_editing = false; });
    connect(lvFile, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_filling && column == 0)
            lvFileEdited(item);
    });

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    // accept is virtual, so this runs the open or save dialog's own checks before the dialog
    // closes.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintDataDialog::SetFileKind(int kind)
{
    // The kind must be set before the listing, which takes its folder, extension and signature
    // from it.
    m_kind = PrintFileKind(kind);
    if (m_kind.HelpContext != 0)
        m_helpContext = m_kind.HelpContext;
    ListFiles();
}

void TPrintDataDialog::SetPaperKind(int paperKind)
{
    // Matters for kind 0, which has no help context of its own. For other kinds SetFileKind sets a
    // value too, and the later call wins.
    m_helpContext = paperKind == 1 ? 85 : 79;
}

void TPrintDataDialog::ListFiles()
{
    // Setting data and flags on a row raises itemChanged, which would otherwise be taken for a
    // rename typed by the user.
    m_filling = true;
    lvFile->clear();
    for (const TPrintFileEntry& entry : ListPrintFiles(m_kind)) {
        auto* item =
            new QTreeWidgetItem(lvFile, {entry.Title, entry.Date.toString(QStringLiteral("yyyy/MM/dd"))});
        // The title on disk is kept here because the text in column 0 changes as soon as the user
        // edits it. The old title is still needed then to find the file.
        item->setData(0, Qt::UserRole, entry.Title);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_filling = false;
    // Called once for the finished list, so that the buttons and the preview or title field match
    // it.
    SelectionChanged();
}

QString TPrintDataDialog::FilePath(const QString& title) const
{
    return m_kind.Folder + title + m_kind.Extension;
}

QString TPrintDataDialog::EntryTitle(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Selects the row whose stored title is exactly the one given; with no match nothing stays
// selected. If titles repeat, firstOnly takes the first such row, otherwise the last one ends up
// selected.
void TPrintDataDialog::SelectTitle(const QString& title, bool firstOnly)
{
    lvFile->clearSelection();
    for (int i = 0; i < lvFile->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvFile->topLevelItem(i);
        if (EntryTitle(item) != title)
            continue;
        lvFile->setCurrentItem(item);
        item->setSelected(true);
        lvFile->scrollToItem(item);
        if (firstOnly)
            break;
    }
}

void TPrintDataDialog::EnableFileButtons(const QTreeWidgetItem* item)
{
    // No row, or the row of the open file, turns both buttons off.
    const bool other = item && EntryTitle(item) != m_currentTitle;
    sbtnDelete->setEnabled(other);
    sbtnRename->setEnabled(other);
}

bool TPrintDataDialog::eventFilter(QObject* watched, QEvent* event)
{
    // While a title is edited its editor handles the keys.
    if (watched == lvFile && event->type() == QEvent::KeyPress && !m_editing) {
        // Only the open dialog sets m_enterMovesToOk. There the first Enter moves to OK and a
        // second one presses it.
        if (isEnter(event) && m_enterMovesToOk) {
            m_ok->setFocus();
            return true;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete && !lvFile->selectedItems().isEmpty()) {
            pmiDeleteClick();
            return true;
        }
        if (key == Qt::Key_F2 && !lvFile->selectedItems().isEmpty()) {
            pmiRenameClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPrintDataDialog::pmiDeleteClick()
{
    const QList<QTreeWidgetItem*> selected = lvFile->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    const QString title = EntryTitle(item);
    // The Delete key comes here without passing the button, so the open file is refused here as
    // well as by disabling the button.
    if (title == m_currentTitle) {
        inform(this, OpenFileDeleteMessage);
        return;
    }
    if (MessageBoxPos(this, DeleteQuestion, ProductTitle,
                      MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) == MsgSeam::IdNo)
        return;
    // The file goes first and its row only after success, so a failed delete leaves the list as it
    // was.
    if (!QFile::remove(FilePath(title))) {
        MessageBoxPos(this, DeleteFailedMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
        return;
    }
    delete item;
    // Tells the dialog's caller that files changed, even if the dialog is then cancelled.
    FilesChanged = true;
    SelectionChanged();
}

void TPrintDataDialog::pmiRenameClick()
{
    const QList<QTreeWidgetItem*> selected = lvFile->selectedItems();
    if (!selected.isEmpty())
        startEditing(selected.first());
}

void TPrintDataDialog::startEditing(QTreeWidgetItem* item)
{
    // Set before the editor opens, so the event filter leaves its keys alone from the start.
    m_editing = true;
    lvFile->editItem(item, 0);
}

// Runs when an edit of the title column is committed. The row already shows the new text, so every
// refusal has to restore the old title, and the file is renamed only after all the checks pass.
void TPrintDataDialog::lvFileEdited(QTreeWidgetItem* item)
{
    const QString oldTitle = EntryTitle(item);
    QString title = item->text(0).trimmed();
    auto putBack = [&](bool editAgain) {
        m_filling = true;
        item->setText(0, oldTitle);
        m_filling = false;
        // Deferred to the event loop because the current editor is still closing. Its closeEditor
        // would otherwise clear m_editing after the new edit had set it.
        if (editAgain)
            QTimer::singleShot(0, this, [this, item] { startEditing(item); });
    };
    // An unchanged or blank title counts as giving up the edit, so no message is shown.
    if (title == oldTitle || title.isEmpty()) {
        putBack(false);
        return;
    }
    // The test for an empty title covers the case where no file is open.
    if (oldTitle.compare(m_currentTitle, Qt::CaseInsensitive) == 0 && !m_currentTitle.isEmpty()) {
        inform(this, OpenFileRenameMessage);
        putBack(false);
        return;
    }
    // Cut before the checks, so that they see the name the file will really get.
    title = CutTitle(title);
    if (HasForbiddenTitleChar(title)) {
        inform(this, ForbiddenTitleMessage());
        putBack(true);
        return;
    }
    bool clash = false;
    for (int i = 0; i < lvFile->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* other = lvFile->topLevelItem(i);
        // The row itself is skipped, so changing only the case, "abc" to "ABC", is no clash within
        // the list.
        if (other != item && EntryTitle(other).compare(title, Qt::CaseInsensitive) == 0)
            clash = true;
    }
    // Never over a file that is not listed either.
    if (clash || QFileInfo::exists(FilePath(title))) {
        inform(this, TitleExistsMessage);
        putBack(true);
        return;
    }
    // QFile::rename does not overwrite an existing file, so one that appears after the check above
    // makes this fail.
    if (!QFile::rename(FilePath(oldTitle), FilePath(title))) {
        MessageBoxPos(this, RenameFailedMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconStop);
        putBack(false);
        return;
    }
    // Text and stored title must change together. Each raises itemChanged, so without the flag
    // this method would be entered again.
    m_filling = true;
    item->setText(0, title);
    item->setData(0, Qt::UserRole, title);
    m_filling = false;
    FilesChanged = true;
    SelectionChanged();
}

// ---- open ----

class TPrintDataOpenDialog::TPreviewBox : public QWidget
{
public:
    explicit TPreviewBox(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), m_image);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so the
        // rectangle is shrunk to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // Refers to the dialog's m_preview and keeps no copy. A new image there is painted without
    // being passed on, but the box has to be told to update.
    const QImage& m_image;
};

TPrintDataOpenDialog::TPrintDataOpenDialog(QWidget* owner) : TPrintDataDialog(owner, QStringLiteral("開く"))
{
    setObjectName(QStringLiteral("PrintDataOpenDialog"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlPreview"));
    m_panel->setFixedSize(194, 194);
    m_panel->setAutoFillBackground(true);
    m_paintBox = new TPreviewBox(m_preview, m_panel);
    m_paintBox->setObjectName(QStringLiteral("pbPreview"));
    // The box is in no layout and is placed by hand. It has no size until a preview is loaded.
    m_paintBox->setGeometry(0, 0, 0, 0);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("保存ファイル一覧"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("プレビュー"), this), 0, 1);
    layout->addWidget(lvFile, 1, 0);
    layout->addWidget(m_panel, 1, 1, Qt::AlignTop);
    auto* row = new QHBoxLayout;
    row->addWidget(sbtnDelete);
    row->addWidget(sbtnRename);
    row->addStretch();
    row->addWidget(m_ok);
    // The base constructor keeps no pointer to Cancel, so it is found by its object name, which
    // must stay "btnCancel".
    row->addWidget(findChild<QPushButton*>(QStringLiteral("btnCancel")));
    layout->addLayout(row, 2, 0, 1, 2);
    lvFile->setMinimumWidth(360);
    connect(lvFile, &QTreeWidget::itemDoubleClicked, this, [this] { m_ok->click(); });
    m_enterMovesToOk = true;
}

void TPrintDataOpenDialog::SetCurrentFile(const QString& title)
{
    // Set before selecting, since the selection handler compares the row with it to decide whether
    // it may be deleted or renamed.
    m_currentTitle = title;
    SelectTitle(title, false);
    lvFile->setFocus();
}

QString TPrintDataOpenDialog::GetFileTitle() const
{
    const QList<QTreeWidgetItem*> selected = lvFile->selectedItems();
    return selected.isEmpty() ? QString() : EntryTitle(selected.first());
}

void TPrintDataOpenDialog::showEvent(QShowEvent* event)
{
    // Selects the first file if SetCurrentFile found no match or was not called, so the dialog
    // opens with a preview when there are files.
    if (lvFile->selectedItems().isEmpty() && lvFile->topLevelItemCount() > 0) {
        lvFile->setCurrentItem(lvFile->topLevelItem(0));
        lvFile->topLevelItem(0)->setSelected(true);
        lvFile->setFocus();
    }
    TPrintDataDialog::showEvent(event);
}

void TPrintDataOpenDialog::SelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = lvFile->selectedItems();
    // The old preview is cleared before any early return, so it cannot remain beside another row
    // or an empty selection.
    m_preview = QImage();
    m_paintBox->setGeometry(0, 0, 0, 0);
    if (selected.isEmpty()) {
        EnableFileButtons(nullptr);
        return;
    }
    QTreeWidgetItem* item = selected.first();
    EnableFileButtons(item);
    const QString path = FilePath(EntryTitle(item));
    // The file may have been removed since it was listed. The user is told and the row is dropped.
    if (!QFileInfo::exists(path)) {
        inform(this, NotFoundMessage);
        delete item;
        return;
    }
    m_preview = DecodeJpeg(ReadPrintFilePreview(path, int(m_kind.Signature.size()), m_kind.HeaderLength));
    if (!m_preview.isNull()) {
        const QSize client = m_panel->contentsRect().size();
        // The smaller ratio keeps the proportions and fits the image in 90% of the panel; small
        // images are enlarged. In a 194 by 194 panel an image of 400 by 300 gives min(0.582,
        // 0.4365), so it is drawn at 175 by 131 and placed at 9, 31.
        const double s =
            std::min(0.9 * client.height() / m_preview.height(), 0.9 * client.width() / m_preview.width());
        // Halves round to even, as the stored sizes were computed.
        const int w = int(std::nearbyint(m_preview.width() * s));
        const int h = int(std::nearbyint(m_preview.height() * s));
        m_paintBox->setGeometry((client.width() - w) / 2, (client.height() - h) / 2, w, h);
    }
    m_paintBox->update();
}

void TPrintDataOpenDialog::accept()
{
    // With no row selected OK does nothing and the dialog stays open, so an accepted dialog has a
    // title to return.
    if (!lvFile->selectedItems().isEmpty())
        TPrintDataDialog::accept();
}

// ---- save ----

TPrintDataSaveDialog::TPrintDataSaveDialog(QWidget* owner)
    : TPrintDataDialog(owner, QStringLiteral("名前を付けて保存"))
{
    setObjectName(QStringLiteral("PrintDataSaveDialog"));
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(100);
    edTitle->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("保存ファイル一覧"), this));
    layout->addWidget(lvFile);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(sbtnDelete);
    fileButtons->addWidget(sbtnRename);
    fileButtons->addStretch();
    layout->addLayout(fileButtons);
    layout->addWidget(new QLabel(QStringLiteral("タイトル"), this));
    layout->addWidget(edTitle);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_ok);
    row->addWidget(findChild<QPushButton*>(QStringLiteral("btnCancel")));
    layout->addLayout(row);
    lvFile->setMinimumWidth(360);
}

void TPrintDataSaveDialog::SetCurrentFile(const QString& title)
{
    // Order matters here too: selecting the row fills the title field and sets the buttons against
    // this title. If the title is not listed the field keeps its text.
    m_currentTitle = title;
    SelectTitle(title, true);
    lvFile->setFocus();
    edTitle->setCursorPosition(edTitle->text().size());
}

QString TPrintDataSaveDialog::GetFileTitle() const
{
    return edTitle->text().trimmed();
}

void TPrintDataSaveDialog::SelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = lvFile->selectedItems();
    // Losing the selection leaves the field alone, so a title the user typed is not wiped.
    if (!selected.isEmpty())
        edTitle->setText(EntryTitle(selected.first()));
    EnableFileButtons(selected.isEmpty() ? nullptr : selected.first());
}

void TPrintDataSaveDialog::accept()
{
    const QString title = GetFileTitle();
    // A title of only spaces is trimmed to nothing and is ignored like an empty one.
    if (title.isEmpty())
        return;
    if (HasForbiddenTitleChar(title)) {
        inform(this, ForbiddenTitleMessage());
        edTitle->setCursorPosition(edTitle->text().size());
        edTitle->setFocus();
        return;
    }
    for (int i = 0; i < lvFile->topLevelItemCount(); ++i)
        if (EntryTitle(lvFile->topLevelItem(i)).compare(title, Qt::CaseInsensitive) == 0) {
            if (MessageBoxPos(this, OverwriteQuestion, ProductTitle,
                              MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) == MsgSeam::IdNo)
                return;
            break;
        }
    TPrintDataDialog::accept();
}

bool TPrintDataSaveDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the title field only moves to OK, so saving takes a second press. Keys in the list
    // go on to the base filter.
    if (watched == edTitle && isEnter(event)) {
        m_ok->setFocus();
        return true;
    }
    return TPrintDataDialog::eventFilter(watched, event);
}
