// The narrowing dialog of the address list and the named condition patterns kept in "Search.ptn".
#include "addressbook/AdrsSch.h"

#include "core/ButtonPictures.h"
#include "core/PDFHelp.h"
#include "core/DialogSub.h"
#include "core/AppSub.h"
#include "core/CategoryNames.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "platform/IniFile.h"
#include "platform/MessageSeam.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---- "Search.ptn" ----

std::optional<QByteArray> EncodeSearchPatterns(const QList<TSearchPattern>& patterns)
{
    // The count is stored in a single byte, so a longer list is refused here instead of being cut
    // down by the quint8 cast below.
    if (patterns.size() > MaxSearchPatterns)
        return std::nullopt;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // DecodeSearchPatterns sets the same byte order. QDataStream defaults to big-endian, so both
    // sides have to state it and change together.
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(patterns.size());
    for (const TSearchPattern& pattern : patterns) {
        if (pattern.name.size() > 255)
            return std::nullopt;
        // Each pattern is a length byte, the bare name bytes, then its condition. A name of "ABC"
        // is written as 3, 'A', 'B', 'C'. A name above 255 bytes would not fit the length byte and
        // fails the whole list, so no partial list is returned.
        out << quint8(pattern.name.size());
        // writeRawData adds no prefix of its own, whereas streaming a QByteArray with << would put
        // a 32-bit length in front and break the layout.
        out.writeRawData(pattern.name.constData(), int(pattern.name.size()));
        if (!WriteNarrowDownCondition(out, pattern.condition))
            return std::nullopt;
    }
    // A stream error stays set once it occurs, so one check after the loop covers all the writes
    // above.
    if (out.status() != QDataStream::Ok)
        return std::nullopt;
    return bytes;
}

// Reads back what EncodeSearchPatterns writes. Damage is not reported: reading stops at the first
// pattern that cannot be read in full, and the ones before it are returned.
QList<TSearchPattern> DecodeSearchPatterns(const QByteArray& bytes)
{
    QList<TSearchPattern> patterns;
    // QBuffer wants a pointer to a non-const array, so it is given this copy of the const
    // argument.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setByteOrder(QDataStream::LittleEndian);
    quint8 count = 0;
    in >> count;
    // Empty input fails already at the count byte and gives an empty list.
    if (in.status() != QDataStream::Ok)
        return patterns;
    for (int i = 0; i < count; ++i) {
        quint8 length = 0;
        in >> length;
        // The length is checked against the bytes that are left before the name is resized. A
        // length of 200 with 10 bytes remaining ends the loop here.
        if (in.status() != QDataStream::Ok || length > buffer.bytesAvailable())
            break;
        TSearchPattern pattern;
        pattern.name.resize(length);
        if (length > 0 && in.readRawData(pattern.name.data(), length) != length)
            break;
        // A pattern whose condition cannot be read is dropped together with its name. Nothing in
        // the layout marks where the next pattern begins, so the loop cannot skip ahead to it.
        if (!ReadNarrowDownCondition(in, pattern.condition))
            break;
        patterns.append(pattern);
    }
    return patterns;
}

void TSearchPatternStore::Load()
{
    // The list is emptied first, so a file that cannot be opened leaves no patterns rather than
    // those of an earlier load.
    m_patterns.clear();
    QFile file;
    if (!RegularFile::OpenWhole(m_fileName, file))
        return;
    m_patterns = DecodeSearchPatterns(file.readAll());
}

// The names come in the order of m_patterns. The pattern combo is filled from this list, and
// PatternView uses a store index as a combo index, so the order must stay the same.
QStringList TSearchPatternStore::Names() const
{
    QStringList names;
    for (const TSearchPattern& pattern : m_patterns)
        names.append(ToWide(pattern.name));
    return names;
}

// Both sides are trimmed before comparing, so blanks around a typed or stored name make no
// difference. The first match wins, and -1 means there is none.
int TSearchPatternStore::IndexOf(const AnsiString& name) const
{
    const AnsiString trimmed = TrimAnsiText(name);
    for (int i = 0; i < m_patterns.size(); ++i) {
        if (TrimAnsiText(m_patterns[i].name) == trimmed)
            return i;
    }
    return -1;
}

namespace {

void ShowPatternSaveFailure(QWidget* owner)
{
    ListToolMessage(owner, QStringLiteral("パターンが保存できませんでした  "),
                    MsgSeam::MbOk | MsgSeam::MbIconStop);
}

} // namespace

// Stores a condition under a name and writes the whole file at once. A name already present keeps
// its place in the list and only its condition is replaced; a new name goes to the end. The user
// is told of a failure here or in Write, so callers need not show a message of their own.
bool TSearchPatternStore::Save(const AnsiString& name, const TNarrowDownCondition& condition, QWidget* owner)
{
    const AnsiString trimmed = TrimAnsiText(name);
    const int index = IndexOf(trimmed);
    if (index >= 0) {
        m_patterns[index].condition = condition;
    } else {
        // The count byte cannot hold a 256th pattern; wrapping it would lose every pattern on the next read.
        if (m_patterns.size() >= MaxSearchPatterns) {
            ListToolMessage(owner,
                            QStringLiteral("条件パターンは%1個まで保存できます  \r\n"
                                           "不要なパターンを削除すると保存できるようになります  ")
                                .arg(MaxSearchPatterns),
                            MsgSeam::MbOk | MsgSeam::MbIconExclamation);
            return false;
        }
        m_patterns.append(TSearchPattern{trimmed, condition});
    }
    return Write(owner);
}

// A name that is not stored counts as success, since there is nothing to remove and the file need
// not be written.
bool TSearchPatternStore::Remove(const AnsiString& name, QWidget* owner)
{
    const int index = IndexOf(name);
    if (index < 0)
        return true;
    m_patterns.removeAt(index);
    return Write(owner);
}

// Brings the file into line with m_patterns and returns false after telling the user that it could
// not.
bool TSearchPatternStore::Write(QWidget* owner)
{
    // An empty list is represented by having no file at all, which Load reads back as an empty
    // list. A file that is already absent is therefore success.
    if (m_patterns.isEmpty()) {
        if (QFile::exists(m_fileName) && !QFile::remove(m_fileName)) {
            ShowPatternSaveFailure(owner);
            return false;
        }
        return true;
    }
    // Encoding is finished before the file is touched, so a list that cannot be encoded leaves the
    // existing file as it was.
    const std::optional<QByteArray> bytes = EncodeSearchPatterns(m_patterns);
    if (!bytes || !FileSync::SaveWhole(m_fileName, *bytes)) {
        ShowPatternSaveFailure(owner);
        return false;
    }
    return true;
}

// ---- conditions and their rows ----

namespace {

// Tells for which rows BuildNarrowDownItem strips hyphens from the typed text. The numbers are
// positions in NarrowDownItemTable, so a change to the order of that table has to be repeated
// here.
bool IsHyphenFreeRow(int row)
{
    return row == 1 || row == 3 || row == 5 || row == 6 || row == 7;
}

// Gives the kind of input field a row uses: 0 plain text, 1 text with history, 2 fixed choice, 3
// year and month range, 4 category. A row outside the table, such as the -1 of a combo without a
// selection, gives -1 and falls into the default branch of the callers' switches.
int InputKindOf(int row)
{
    if (row < 0 || row >= int(NarrowDownItemTable.size()))
        return -1;
    return NarrowDownItemTable[row].inputKind;
}

const QStringList& ConditionNames()
{
    // The position in this list is the number kept in an item's condition field, and it also fills
    // the combo. Reordering the entries would change the meaning of conditions that are already
    // stored.
    static const QStringList names{QStringLiteral("前方一致"), QStringLiteral("あいまい"),
                                   QStringLiteral("後方一致")};
    return names;
}

} // namespace

// Turns the plain values of the item panel into a condition item. It touches no widget:
// PanelCondition gathers the input, and LoadPanelFrom goes the opposite way.
TNarrowDownItem BuildNarrowDownItem(const TNarrowDownPanelInput& input)
{
    TNarrowDownItem item;
    item.item = input.row;
    switch (InputKindOf(input.row)) {
    case 0:
    case 1:
        item.kind = TNarrowDownItem::TextTest;
        // Unicode rows keep their text in the form WideToHexText produces instead of passing it
        // through ToAnsi. NarrowDownRowTexts and LoadPanelFrom have to undo this with
        // HexTextToWide for the same rows.
        if (IsNarrowDownUnicodeRow(input.row)) {
            item.text = WideToHexText(input.text);
        } else {
            // With row 5, "12-34" becomes "1234". Text made up of hyphens only ends up empty and
            // is then handled as a blank below.
            QString text = input.text;
            if (IsHyphenFreeRow(input.row))
                text.remove(QLatin1Char('-'));
            item.text = ToAnsi(text);
        }
        break;
    case 2:
        item.kind = TNarrowDownItem::FixedChoice;
        item.value1 = input.choice;
        break;
    case 3:
        item.kind = TNarrowDownItem::YearMonthRange;
        // Year and month are packed into one number that sorts by date: 2024 and 3 give 202403.
        // Dividing by 100 gives the year back and the remainder the month.
        item.value1 = input.fromYear * 100 + input.fromMonth;
        item.value2 = input.toYear * 100 + input.toMonth;
        // A range entered backwards is turned round, so 202405 to 202401 is stored as 202401 to
        // 202405 and value1 is never above value2.
        if (item.value2 < item.value1)
            std::swap(item.value1, item.value2);
        break;
    case 4:
        item.kind = TNarrowDownItem::Category;
        item.value1 = input.categoryCode;
        break;
    default:
        break;
    }
    // A match type is kept only for text that is not empty. Empty text is a condition too, shown
    // in the list as a blank, and there the choice of match type has no meaning.
    if (!item.text.isEmpty() && input.conditionShown) {
        // A combo without a selection reports -1, which becomes 0 here, so the stored value stays
        // within ConditionNames.
        item.condition = std::clamp(input.conditionIndex, 0, 2);
        item.negate = false;
    } else {
        item.condition = TNarrowDownItem::NotUsed;
        // The tick counts only while the check box is on show, because a tick made for an earlier
        // row can survive out of sight after the user moves to another one.
        item.negate = input.notShown && input.notChecked;
    }
    return item;
}

// A category code is the major number times 100 plus the minor one. Code 305 gives the names of
// major 3 and minor 5 joined by a hyphen; 300 has no minor part and gives the major name alone.
QString NarrowDownCategoryCaption(int code)
{
    const int major = code / 100;
    const int minor = code % 100;
    QString caption = GetMajorCategoryName(major);
    if (minor != 0)
        caption += QLatin1Char('-') + GetMinorCategoryName(major, minor);
    return caption;
}

// Makes the three column texts for one condition in the list. The address list is needed for its
// keyword names, which go into the item captions.
TNarrowDownRowTexts NarrowDownRowTexts(const TNarrowDownItem& item, const TAddressListView& list)
{
    TNarrowDownRowTexts texts;
    texts.name = NarrowDownItemCaption(item.item, list.KeywordNames());
    switch (item.kind) {
    case TNarrowDownItem::TextTest:
        if (item.text.isEmpty()) {
            texts.content = QStringLiteral("＜空白＞");
        } else if (IsNarrowDownUnicodeRow(item.item)) {
            try {
                texts.content = HexTextToWide(item.text);
            } catch (const std::exception&) {
                texts.content = ToWide(item.text); // a damaged pattern still shows what it holds
            }
        } else {
            texts.content = ToWide(item.text);
        }
        break;
    case TNarrowDownItem::FixedChoice:
        // value() returns an empty string for an index outside the list, so a stored choice that
        // does not exist shows as blank instead of failing.
        texts.content = NarrowDownChoiceList(item.item).value(item.value1);
        break;
    case TNarrowDownItem::YearMonthRange:
        // The packed numbers are split again: 202403 and 202412 show as 2024年03月～2024年12月.
        texts.content = QString::asprintf("%.4d年%.2d月～%.4d年%.2d月", item.value1 / 100, item.value1 % 100,
                                          item.value2 / 100, item.value2 % 100);
        break;
    case TNarrowDownItem::Category:
        texts.content = NarrowDownCategoryCaption(item.value1);
        break;
    default:
        break;
    }
    // The third column shows either the match type or the exclusion word. The match type is tested
    // first, and BuildNarrowDownItem never sets both.
    if (item.condition >= 0 && item.condition <= 2)
        texts.condition = ConditionNames()[item.condition];
    else if (item.negate)
        texts.condition = QStringLiteral("以外");
    return texts;
}

// ---- the dialog ----

namespace {

QFrame* Panel(QWidget* parent, const char* name)
{
    auto* panel = Named<QFrame>(parent, name);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

} // namespace

TAddressSearch::TAddressSearch(QWidget* owner, TAddressListView& list)
    : QDialog(owner), m_list(list), m_patterns(DataFolder + QLatin1String(SearchPatternFileName))
{
    setObjectName(QStringLiteral("AddressSearch"));
    // The widgets and their connections have to exist before anything below fills them or reads
    // from them.
    BuildWindow();

    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // 0 is the simple view and is also the default when nothing has been stored; other values give
    // the advanced view.
    m_viewType = ini.ReadInteger(QStringLiteral("ADRS SCH"), QStringLiteral("ViewType"), 0);

    // The combo takes its names from the store, so the store is loaded first.
    LoadPatterns();
    RefillPatternCombo();

    const QStringList keywordNames = m_list.KeywordNames();
    for (int row = 0; row < int(NarrowDownItemTable.size()); ++row)
        m_cbxItem->addItem(NarrowDownItemCaption(row, keywordNames));
    m_cbxItem->setMaxVisibleItems(10);
    // The signal connected in BuildWindow may already have run ChooseItem(0) while the combo was
    // being filled. The direct call then finds the row shown and returns at once.
    m_cbxItem->setCurrentIndex(0);
    ChooseItem(0);

    m_cbxCondition->addItems(ConditionNames());
    m_cbxCondition->setCurrentIndex(0);
    m_chkNot->setChecked(false);
    m_rbtnAnd->setChecked(true);
    UpdateButtons();
    ApplyViewType(); // sized once the item panel shows only its first row's fields
}

// The view type is stored here, so it is kept whichever way the dialog was closed, cancelling
// included. The settings are read anew before this one value is changed and written back.
TAddressSearch::~TAddressSearch()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ini.WriteInteger(QStringLiteral("ADRS SCH"), QStringLiteral("ViewType"), m_viewType);
    ini.UpdateFile();
}

// Creates the widgets, the Enter key order and the signal connections. Lists whose content depends
// on the item or on stored patterns are left empty for the constructor and ChooseItem to fill.
void TAddressSearch::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    // The window keeps to the size its layout asks for, so it shrinks and grows as ApplyViewType
    // hides and shows panels, and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_enter = new TEnterMovesFocus(this);

    // Pattern row.
    m_pnlPattern = Panel(this, "pnlPattern");
    {
        auto* row = new QHBoxLayout(m_pnlPattern);
        row->addWidget(new QLabel(QStringLiteral("条件パターン："), m_pnlPattern));
        m_cbxPattern = Named<QComboBox>(m_pnlPattern, "cbxPattern");
        m_cbxPattern->setEditable(true);
        // Without NoInsert, pressing Enter would add the typed text as a combo entry, and the
        // entries would no longer match the patterns in the store by index.
        m_cbxPattern->setInsertPolicy(QComboBox::NoInsert);
        m_cbxPattern->setMinimumWidth(220);
        // The limit is in ANSI bytes, not characters, because the pattern file stores the name's
        // byte length in a single byte.
        LimitAnsiBytes(m_cbxPattern->lineEdit(), MaxPatternNameBytes);
        row->addWidget(m_cbxPattern, 1);
        m_btnPatternView = MakeButton(m_pnlPattern, "btnPatternView", QStringLiteral("表示"));
        m_btnPatternSave = MakeButton(m_pnlPattern, "btnPatternSave", QStringLiteral("保存"));
        m_btnPatternDelete = MakeButton(m_pnlPattern, "btnPatternDelete", QStringLiteral("削除"));
        SetButtonPicture(m_btnPatternView, QStringLiteral("VIEW"));
        SetButtonPicture(m_btnPatternSave, QStringLiteral("SAVE"));
        SetButtonPicture(m_btnPatternDelete, QStringLiteral("DELETE"));
        row->addWidget(m_btnPatternView);
        row->addWidget(m_btnPatternSave);
        row->addWidget(m_btnPatternDelete);
    }
    root->addWidget(m_pnlPattern);

    // Item panel: one condition.
    m_pnlItem = Panel(this, "pnlItem");
    {
        auto* grid = new QGridLayout(m_pnlItem);
        grid->addWidget(new QLabel(QStringLiteral("項目："), m_pnlItem), 0, 0);
        m_cbxItem = Named<QComboBox>(m_pnlItem, "cbxItem");
        grid->addWidget(m_cbxItem, 0, 1, Qt::AlignLeft);
        grid->addWidget(new QLabel(QStringLiteral("内容："), m_pnlItem), 1, 0);
        auto* content = new QHBoxLayout;
        m_edtText = Named<QLineEdit>(m_pnlItem, "edtText");
        m_edtWideText = Named<QLineEdit>(m_pnlItem, "edtWideText");
        m_cbxHistory = Named<QComboBox>(m_pnlItem, "cbxHistory");
        m_cbxHistory->setEditable(true);
        m_cbxHistory->setInsertPolicy(QComboBox::NoInsert);
        m_cbxChoice = Named<QComboBox>(m_pnlItem, "cbxChoice");
        m_pnlRange = Panel(m_pnlItem, "pnlRange");
        auto* range = new QHBoxLayout(m_pnlRange);
        range->setContentsMargins(0, 0, 0, 0);
        m_cbxFromYear = Named<QComboBox>(m_pnlRange, "cbxFromYear");
        m_cbxFromMonth = Named<QComboBox>(m_pnlRange, "cbxFromMonth");
        m_cbxToYear = Named<QComboBox>(m_pnlRange, "cbxToYear");
        m_cbxToMonth = Named<QComboBox>(m_pnlRange, "cbxToMonth");
        range->addWidget(m_cbxFromYear);
        range->addWidget(m_cbxFromMonth);
        range->addWidget(new QLabel(QStringLiteral("～"), m_pnlRange));
        range->addWidget(m_cbxToYear);
        range->addWidget(m_cbxToMonth);
        m_cbxMajor = Named<QComboBox>(m_pnlItem, "cbxMajor");
        m_cbxMinor = Named<QComboBox>(m_pnlItem, "cbxMinor");
        for (QWidget* w : {static_cast<QWidget*>(m_edtText), static_cast<QWidget*>(m_edtWideText),
                           static_cast<QWidget*>(m_cbxHistory)})
            w->setMinimumWidth(360);
        // The fields of all input kinds share this one row. They start hidden, and ChooseItem
        // shows just those that the chosen item needs.
        content->addWidget(m_edtText);
        content->addWidget(m_edtWideText);
        content->addWidget(m_cbxHistory);
        content->addWidget(m_cbxChoice);
        content->addWidget(m_pnlRange);
        content->addWidget(m_cbxMajor);
        content->addWidget(m_cbxMinor);
        content->addStretch(1);
        grid->addLayout(content, 1, 1);
        for (QWidget* w : std::initializer_list<QWidget*>{m_edtText, m_edtWideText, m_cbxHistory, m_cbxChoice,
                                                          m_pnlRange, m_cbxMajor, m_cbxMinor})
            w->hide();
        m_cbxItem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_lblCondition = Named<QLabel>(m_pnlItem, "lblCondition");
        m_lblCondition->setText(QStringLiteral("条件："));
        grid->addWidget(m_lblCondition, 2, 0);
        auto* conditionRow = new QHBoxLayout;
        m_cbxCondition = Named<QComboBox>(m_pnlItem, "cbxCondition");
        m_chkNot = Named<QCheckBox>(m_pnlItem, "chkNot");
        m_chkNot->setText(QStringLiteral("以外を検索"));
        conditionRow->addWidget(m_cbxCondition);
        conditionRow->addWidget(m_chkNot);
        conditionRow->addStretch(1);
        grid->addLayout(conditionRow, 2, 1);
        grid->setColumnStretch(1, 1);
    }
    root->addWidget(m_pnlItem);

    // Condition list and its buttons.
    m_pnlCondition = Panel(this, "pnlCondition");
    {
        auto* row = new QHBoxLayout(m_pnlCondition);
        m_lvCondition = Named<QTreeWidget>(m_pnlCondition, "lvCondition");
        m_lvCondition->setColumnCount(3);
        m_lvCondition->setHeaderLabels(
            {QStringLiteral("項目名"), QStringLiteral("内容"), QStringLiteral("条件")});
        m_lvCondition->setRootIsDecorated(false);
        // Several rows may be selected for deleting, while UpdateButtons allows a change only when
        // exactly one is.
        m_lvCondition->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_lvCondition->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_lvCondition->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_lvCondition->setColumnWidth(0, 130);
        m_lvCondition->setColumnWidth(1, 260);
        m_lvCondition->setMinimumSize(520, 200);
        row->addWidget(m_lvCondition, 1);
        auto* buttons = new QVBoxLayout;
        m_btnListAdd = MakeButton(m_pnlCondition, "btnListAdd", QStringLiteral("追加"));
        m_btnListUpdate = MakeButton(m_pnlCondition, "btnListUpdate", QStringLiteral("変更"));
        m_btnListDelete = MakeButton(m_pnlCondition, "btnListDelete", QStringLiteral("削除"));
        m_btnListClear = MakeButton(m_pnlCondition, "btnListClear", QStringLiteral("クリア"));
        SetButtonPicture(m_btnListAdd, QStringLiteral("LISTADD"));
        SetButtonPicture(m_btnListUpdate, QStringLiteral("LISTUPD"));
        SetButtonPicture(m_btnListDelete, QStringLiteral("LISTDEL"));
        SetButtonPicture(m_btnListClear, QStringLiteral("LISTCLEAR"));
        buttons->addWidget(m_btnListAdd);
        buttons->addWidget(m_btnListUpdate);
        buttons->addWidget(m_btnListDelete);
        buttons->addWidget(m_btnListClear);
        buttons->addStretch(1);
        row->addLayout(buttons);
    }
    root->addWidget(m_pnlCondition);

    // AND/OR choice.
    m_pnlAndOr = Panel(this, "pnlAndOr");
    {
        auto* row = new QHBoxLayout(m_pnlAndOr);
        // The two radio buttons exclude each other because they share a parent widget, so checking
        // one is enough to clear the other.
        m_rbtnAnd = Named<QRadioButton>(m_pnlAndOr, "rbtnAnd");
        m_rbtnAnd->setText(QStringLiteral("すべて一致"));
        m_rbtnOr = Named<QRadioButton>(m_pnlAndOr, "rbtnOr");
        m_rbtnOr->setText(QStringLiteral("いずれかが一致"));
        row->addWidget(m_rbtnAnd);
        row->addWidget(m_rbtnOr);
        row->addStretch(1);
    }
    root->addWidget(m_pnlAndOr);

    // Bottom buttons.
    m_pnlBottom = Panel(this, "pnlBottom");
    {
        auto* row = new QHBoxLayout(m_pnlBottom);
        // The caption is left empty here because ApplyViewType sets it to name the view the button
        // leads to.
        m_btnSwitchView = MakeButton(m_pnlBottom, "btnSwitchView", QString());
        row->addWidget(m_btnSwitchView);
        row->addStretch(1);
        m_btnSearch = MakeButton(m_pnlBottom, "btnSearch", QStringLiteral("絞り込む"));
        m_btnSearch->setDefault(true);
        m_btnRelease = MakeButton(m_pnlBottom, "btnRelease", QStringLiteral("絞り込みの解除"));
        m_btnCancel = MakeButton(m_pnlBottom, "btnCancel", QStringLiteral("キャンセル"));
        row->addWidget(m_btnSearch);
        row->addWidget(m_btnRelease);
        row->addWidget(m_btnCancel);
    }
    root->addWidget(m_pnlBottom);

    PaintCheckedBlue(m_chkNot);
    PaintCheckedBlue(m_rbtnAnd);
    PaintCheckedBlue(m_rbtnOr);

    // Enter moves on.
    m_enter->addTarget(m_cbxPattern, m_cbxItem);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_cbxItem, m_edtText, m_edtWideText, m_cbxHistory, m_cbxChoice,
                                         m_cbxFromYear, m_cbxFromMonth, m_cbxToYear, m_cbxToMonth})
        m_enter->addNext(w);
    // The target is given as a function because m_viewType can change while the dialog is open. A
    // fixed pointer would keep the answer that held when the window was built.
    const auto afterCondition = [this]() -> QWidget* { return m_viewType == 0 ? m_btnSearch : nullptr; };
    m_enter->addTarget(m_cbxCondition, afterCondition);
    m_enter->addTarget(m_chkNot, afterCondition);
    m_enter->addTarget(m_lvCondition,
                       [this]() -> QWidget* { return m_rbtnOr->isChecked() ? m_rbtnOr : m_rbtnAnd; });
    m_enter->addTarget(m_rbtnAnd, m_btnSearch);
    m_enter->addTarget(m_rbtnOr, m_btnSearch);

    connect(m_cbxItem, &QComboBox::currentIndexChanged, this, [this](int row) { ChooseItem(row); });
    connect(m_cbxMajor, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the combo reports index -1, which is ignored. A major whose minor names are
        // already listed is skipped too, so the minor selection is not reset without need.
        const int major = m_cbxMajor->itemData(index).toInt();
        if (index >= 0 && major != m_shownMajor)
            FillMinorCategories(major);
    });
    connect(m_lvCondition, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_lvCondition, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A row number in the list is also the index into m_items. Every method that changes one
        // of the two has to change the other in the same way.
        const QList<int> rows = SelectedRows();
        if (!rows.isEmpty())
            LoadPanelFrom(m_items[rows.first()]);
    });
    connect(m_btnListAdd, &QPushButton::clicked, this, [this] { ListAdd(); });
    connect(m_btnListUpdate, &QPushButton::clicked, this, [this] { ListUpdate(); });
    connect(m_btnListDelete, &QPushButton::clicked, this, [this] { ListDelete(); });
    connect(m_btnListClear, &QPushButton::clicked, this, [this] { ListClear(); });
    connect(m_btnPatternView, &QPushButton::clicked, this, [this] { PatternView(); });
    connect(m_btnPatternSave, &QPushButton::clicked, this, [this] { PatternSave(); });
    connect(m_btnPatternDelete, &QPushButton::clicked, this, [this] { PatternDelete(); });
    connect(m_btnSearch, &QPushButton::clicked, this, [this] { Narrow(); });
    connect(m_btnRelease, &QPushButton::clicked, this, [this] { Release(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSwitchView, &QPushButton::clicked, this, [this] { SwitchView(); });
}

// Shows or hides the advanced panels and fits the window to what is left. Visibility and captions
// come first, since the layout has to be worked out from them before the window is resized and
// then centred.
void TAddressSearch::ApplyViewType()
{
    const bool advanced = m_viewType != 0;
    m_pnlPattern->setVisible(advanced);
    m_pnlCondition->setVisible(advanced);
    m_pnlAndOr->setVisible(advanced);
    setWindowTitle(advanced ? QStringLiteral("絞り込み - 高度な設定") : QStringLiteral("絞り込み"));
    m_btnSwitchView->setText(advanced ? QStringLiteral("通常の設定方法に戻す")
                                      : QStringLiteral("高度な設定方法に切り替える"));
    SetHelpContext(this, HelpTopic());
    if (QLayout* root = layout())
        root->activate();
    adjustSize();
    CenterForm(this, parentWidget());
}

void TAddressSearch::SwitchView()
{
    // The listed conditions are left alone when switching, so they are there again on the way back
    // to the advanced view.
    m_viewType = m_viewType != 0 ? 0 : 1;
    ApplyViewType();
    m_cbxItem->setFocus();
}

// Prepares the item panel for one row: shows the fields of its input kind, empties or fills them,
// and decides whether the match type or the exclusion box is offered.
void TAddressSearch::ChooseItem(int row)
{
    // Choosing the row already shown does nothing, so what was typed there stays. This test also
    // ends the nested call that setCurrentIndex sets off below, which is why m_shownItem is set
    // before the combo is moved.
    if (row < 0 || row >= int(NarrowDownItemTable.size()) || row == m_shownItem)
        return;
    m_shownItem = row;
    if (m_cbxItem->currentIndex() != row)
        m_cbxItem->setCurrentIndex(row); // re-enters with the row already shown

    const TNarrowDownItemDef& def = NarrowDownItemTable[row];
    for (QWidget* w : std::initializer_list<QWidget*>{m_edtText, m_edtWideText, m_cbxHistory, m_cbxChoice,
                                                      m_pnlRange, m_cbxMajor, m_cbxMinor})
        w->hide();
    bool conditionShown = false;
    bool notShown = false;
    bool labelShown = true;
    switch (def.inputKind) {
    case 0:
        if (IsNarrowDownUnicodeRow(row)) {
            m_edtWideText->clear();
            // This limit counts characters, whereas LimitAnsiBytes in the other branch counts
            // bytes. Without a limit in the table, 32767 is used, which is also the default of
            // QLineEdit.
            m_edtWideText->setMaxLength(def.maxLength > 0 ? def.maxLength : 32767);
            m_edtWideText->show();
        } else {
            m_edtText->clear();
            LimitAnsiBytes(m_edtText, def.maxLength);
            m_edtText->show();
        }
        conditionShown = true;
        break;
    case 1:
        m_cbxHistory->clear();
        for (const AnsiString& entry : m_list.HistoryEntries(row))
            m_cbxHistory->addItem(ToWide(entry));
        // No history entry is preselected, so a field the user leaves alone reads as empty text
        // and not as the first entry.
        m_cbxHistory->setCurrentIndex(-1);
        m_cbxHistory->clearEditText();
        LimitAnsiBytes(m_cbxHistory->lineEdit(), def.maxLength);
        m_cbxHistory->show();
        conditionShown = true;
        break;
    case 2:
        m_cbxChoice->clear();
        m_cbxChoice->addItems(NarrowDownChoiceList(row));
        m_cbxChoice->setCurrentIndex(0);
        m_chkNot->setChecked(false);
        m_cbxChoice->show();
        notShown = true;
        break;
    case 3:
        // The years run from newest to oldest and carry their number as item data. Code that reads
        // or sets them has to go by that data, not by the position.
        for (QComboBox* year : {m_cbxFromYear, m_cbxToYear}) {
            year->clear();
            for (int y = NarrowDownLastYear; y >= NarrowDownFirstYear; --y)
                year->addItem(QStringLiteral("%1年").arg(y), y);
        }
        for (QComboBox* month : {m_cbxFromMonth, m_cbxToMonth}) {
            month->clear();
            for (int m = 1; m <= 12; ++m)
                month->addItem(QStringLiteral("%1月").arg(m));
        }
        // The range starts out at its widest, from January of the first year to December of the
        // last; month index 11 is December.
        m_cbxFromYear->setCurrentIndex(m_cbxFromYear->findData(NarrowDownFirstYear));
        m_cbxFromMonth->setCurrentIndex(0);
        m_cbxToYear->setCurrentIndex(m_cbxToYear->findData(NarrowDownLastYear));
        m_cbxToMonth->setCurrentIndex(11);
        m_pnlRange->show();
        // A range offers neither a match type nor the exclusion box, so the label in front of them
        // goes as well.
        labelShown = false;
        break;
    case 4: {
        // Clearing and refilling the combo would otherwise fire its change handler for passing
        // selections. With signals held back, the minor list has to be filled by the direct call
        // below.
        const QSignalBlocker block(m_cbxMajor);
        m_cbxMajor->clear();
        for (const CodedName& entry : MajorCategoryNames)
            m_cbxMajor->addItem(entry.name, entry.code);
        m_cbxMajor->setCurrentIndex(m_cbxMajor->findData(1));
        FillMinorCategories(1);
        m_cbxMajor->show();
        m_cbxMinor->show();
        notShown = true;
        break;
    }
    default:
        break;
    }
    // PanelCondition reads these visibility settings back to decide whether the match type and the
    // tick count, so they are more than appearance.
    m_cbxCondition->setVisible(conditionShown);
    m_chkNot->setVisible(notShown);
    m_lblCondition->setVisible(labelShown);
    // Fields were hidden and shown before the window is on screen, when no layout hears of it.
    for (QLayout* sub : m_pnlItem->findChildren<QLayout*>())
        sub->invalidate();
    // The nested layouts are invalidated before the panel's own, and the root is activated last so
    // that it works with fresh sizes.
    m_pnlItem->layout()->invalidate();
    m_pnlItem->updateGeometry();
    if (QLayout* root = layout())
        root->activate();
}

void TAddressSearch::FillMinorCategories(int major)
{
    m_shownMajor = major;
    m_cbxMinor->clear();
    // The first entry stands for the whole major category and carries a code with minor part 0:
    // for major 3 that is 300.
    m_cbxMinor->addItem(QStringLiteral("指定しない"), major * 100);
    // Major numbers start at 1 and the lists at 0. A major outside the range leaves just the
    // unspecified entry.
    if (major >= 1 && major <= MajorCategoryCount) {
        for (const CodedName& entry : MinorCategoryLists[major - 1])
            m_cbxMinor->addItem(entry.name, entry.code);
    }
    m_cbxMinor->setCurrentIndex(0);
}

// Reads the item panel into plain values and lets BuildNarrowDownItem make the condition from
// them. The panel is left unchanged.
TNarrowDownItem TAddressSearch::PanelCondition() const
{
    TNarrowDownPanelInput input;
    input.row = m_cbxItem->currentIndex();
    switch (InputKindOf(input.row)) {
    case 0:
        input.text = IsNarrowDownUnicodeRow(input.row) ? m_edtWideText->text() : m_edtText->text();
        break;
    case 1:
        input.text = m_cbxHistory->currentText();
        break;
    case 2:
        input.choice = std::max(0, m_cbxChoice->currentIndex());
        break;
    case 3:
        input.fromYear = m_cbxFromYear->currentData().toInt();
        // Months are read by position, and position 0 is January, hence the added 1.
        input.fromMonth = m_cbxFromMonth->currentIndex() + 1;
        input.toYear = m_cbxToYear->currentData().toInt();
        input.toMonth = m_cbxToMonth->currentIndex() + 1;
        break;
    case 4:
        // The minor entry's code already contains the major number, so the major combo need not be
        // read.
        input.categoryCode = m_cbxMinor->currentData().toInt();
        break;
    default:
        break;
    }
    // isHidden reports what was set on the widget itself. isVisible would also be false while the
    // window or a parent panel is not on screen, and the settings would then be lost.
    input.conditionShown = !m_cbxCondition->isHidden();
    input.conditionIndex = m_cbxCondition->currentIndex();
    input.notShown = !m_chkNot->isHidden();
    input.notChecked = m_chkNot->isChecked();
    return BuildNarrowDownItem(input);
}

void TAddressSearch::LoadPanelFrom(const TNarrowDownItem& item)
{
    // The row has to be chosen before any value is set, because ChooseItem empties or refills the
    // fields when the row changes.
    ChooseItem(item.item);
    switch (item.kind) {
    case TNarrowDownItem::TextTest:
        if (IsNarrowDownUnicodeRow(item.item)) {
            try {
                m_edtWideText->setText(HexTextToWide(item.text));
            } catch (const std::exception&) {
                // Text that cannot be converted back appears as it is stored, matching what
                // NarrowDownRowTexts shows in the list.
                m_edtWideText->setText(ToWide(item.text));
            }
        } else if (InputKindOf(item.item) == 1) {
            m_cbxHistory->setEditText(ToWide(item.text));
        } else {
            m_edtText->setText(ToWide(item.text));
        }
        break;
    case TNarrowDownItem::FixedChoice:
        m_cbxChoice->setCurrentIndex(item.value1);
        break;
    case TNarrowDownItem::YearMonthRange:
        // 202403 is split into year 2024, looked up by its data, and month index 2, which is
        // March.
        m_cbxFromYear->setCurrentIndex(m_cbxFromYear->findData(item.value1 / 100));
        m_cbxFromMonth->setCurrentIndex(item.value1 % 100 - 1);
        m_cbxToYear->setCurrentIndex(m_cbxToYear->findData(item.value2 / 100));
        m_cbxToMonth->setCurrentIndex(item.value2 % 100 - 1);
        break;
    case TNarrowDownItem::Category: {
        const int major = item.value1 / 100;
        m_cbxMajor->setCurrentIndex(m_cbxMajor->findData(major));
        // The combo's change handler has normally filled the minor list by now. It ignores index
        // -1, though, so for a major that is not in the combo the list is filled here. The minor
        // code can be looked up only afterwards.
        if (major != m_shownMajor)
            FillMinorCategories(major);
        m_cbxMinor->setCurrentIndex(m_cbxMinor->findData(item.value1));
        break;
    }
    default:
        break;
    }
    // A condition without a match type, such as one for blank text, puts the combo back on its
    // first entry.
    m_cbxCondition->setCurrentIndex(item.condition < 0 ? 0 : item.condition);
    m_chkNot->setChecked(item.negate);
}

// Replaces the conditions held by the dialog and rebuilds the rows from them. It is used for the
// caller's condition at the start and for a stored pattern in PatternView.
void TAddressSearch::SetCondition(const TNarrowDownCondition& condition)
{
    m_items = condition.items;
    m_lvCondition->clear();
    for (const TNarrowDownItem& item : m_items)
        AppendRow(item);
    (condition.andFlag ? m_rbtnAnd : m_rbtnOr)->setChecked(true);
    UpdateButtons();
    // The first condition is also put into the item panel, which is the one place where the simple
    // view can show it.
    if (!m_items.isEmpty())
        LoadPanelFrom(m_items.first());
    // The button follows the condition set here. UpdateButtons does not touch it, so adding or
    // deleting rows leaves its state alone.
    m_btnRelease->setEnabled(!m_items.isEmpty());
}

// Returns the listed conditions only. What stands in the item panel counts once ListAdd,
// ListUpdate or Narrow has taken it into m_items.
void TAddressSearch::GetCondition(TNarrowDownCondition& condition) const
{
    condition.items = m_items;
    condition.andFlag = m_rbtnAnd->isChecked();
}

void TAddressSearch::AppendRow(const TNarrowDownItem& item)
{
    // Constructing the item with the tree as parent appends it and gives the tree ownership. The
    // caller adds the matching entry to m_items.
    new QTreeWidgetItem(m_lvCondition);
    SetRowTexts(m_lvCondition->topLevelItemCount() - 1, item);
}

void TAddressSearch::SetRowTexts(int index, const TNarrowDownItem& item)
{
    QTreeWidgetItem* row = m_lvCondition->topLevelItem(index);
    const TNarrowDownRowTexts texts = NarrowDownRowTexts(item, m_list);
    row->setText(0, texts.name);
    row->setText(1, texts.content);
    row->setText(2, texts.condition);
}

// The rows come in ascending order. ListDelete depends on that when it walks them backwards and
// when it takes the first one as the lowest.
QList<int> TAddressSearch::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_lvCondition->topLevelItemCount(); ++i) {
        if (m_lvCondition->topLevelItem(i)->isSelected())
            rows.append(i);
    }
    return rows;
}

// Sets the button states from m_items and the selection. Selection changes call it through the
// signal, but code that changes m_items has to call it itself.
void TAddressSearch::UpdateButtons()
{
    const int count = int(m_items.size());
    const int selected = int(SelectedRows().size());
    m_btnPatternSave->setEnabled(count > 0);
    m_btnListAdd->setEnabled(count < MaxNarrowDownItems);
    m_btnListUpdate->setEnabled(selected == 1);
    m_btnListDelete->setEnabled(selected >= 1);
    m_btnListClear->setEnabled(count > 0);
}

void TAddressSearch::ListAdd()
{
    const TNarrowDownItem item = PanelCondition();
    // A condition equal to one already listed is left out without a message, and so is one beyond
    // the maximum.
    if (m_items.size() >= MaxNarrowDownItems || m_items.contains(item))
        return;
    m_items.append(item);
    AppendRow(item);
    QTreeWidgetItem* row = m_lvCondition->topLevelItem(m_lvCondition->topLevelItemCount() - 1);
    // The old selection is dropped so that the new row is the only one selected, and the change
    // button can act on it straight away.
    m_lvCondition->clearSelection();
    m_lvCondition->setCurrentItem(row);
    row->setSelected(true);
    m_lvCondition->scrollToItem(row);
    UpdateButtons();
    // In the simple view the list is hidden, so it is given the focus in the advanced view only.
    if (m_viewType != 0)
        m_lvCondition->setFocus();
}

QList<int> TAddressSearch::RowsToActOn()
{
    // With nothing listed the item panel takes the focus; with nothing selected, the list does.
    if (m_items.isEmpty()) {
        m_cbxItem->setFocus();
        return {};
    }
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        m_lvCondition->setFocus();
    return rows;
}

void TAddressSearch::ListUpdate()
{
    const QList<int> rows = RowsToActOn();
    if (rows.isEmpty())
        return;
    const TNarrowDownItem item = PanelCondition();
    // This covers both an unchanged condition and one that equals another row, so a change cannot
    // bring in a duplicate.
    if (m_items.contains(item))
        return;
    m_items[rows.first()] = item;
    SetRowTexts(rows.first(), item);
    UpdateButtons();
}

void TAddressSearch::ListDelete()
{
    const QList<int> rows = RowsToActOn();
    if (rows.isEmpty())
        return;
    // Deletion goes from the highest row down so that the remaining row numbers stay valid. With
    // rows 1 and 3 selected, removing 1 first would move the old row 3 to position 2.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        m_items.removeAt(*it);
        // takeTopLevelItem hands the item over to the caller, which then has to delete it.
        delete m_lvCondition->takeTopLevelItem(*it);
    }
    const int count = m_lvCondition->topLevelItemCount();
    if (count > 0) {
        // The row that moved up into the first gap is selected, or the last row if there is none.
        // Deleting rows 1 and 3 of five selects row 1; deleting row 4 of five selects row 3.
        QTreeWidgetItem* row = m_lvCondition->topLevelItem(std::min(rows.first(), count - 1));
        m_lvCondition->setCurrentItem(row);
        row->setSelected(true);
    }
    UpdateButtons();
}

// Empties the conditions and their rows but not the item panel. Narrow depends on this when it
// clears first and reads the panel afterwards.
void TAddressSearch::ListClear()
{
    m_items.clear();
    m_lvCondition->clear();
    UpdateButtons();
}

void TAddressSearch::LoadPatterns()
{
    m_patterns.Load();
}

void TAddressSearch::SavePatterns()
{
    m_patterns.Write(this);
}

// The name is converted and trimmed in the same way as stored names are compared, so a name of
// blanks only counts as empty.
AnsiString TAddressSearch::PatternName() const
{
    return TrimAnsiText(ToAnsi(m_cbxPattern->currentText()));
}

void TAddressSearch::RefillPatternCombo()
{
    // The typed text is picked up before clear(), which would wipe it. It is then either selected
    // as an entry or put back as free text.
    const QString typed = m_cbxPattern->currentText();
    const QSignalBlocker block(m_cbxPattern);
    m_cbxPattern->clear();
    m_cbxPattern->addItems(m_patterns.Names());
    const int index = m_cbxPattern->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_cbxPattern->setCurrentIndex(index);
    if (index < 0)
        m_cbxPattern->setEditText(typed);
    const bool any = !m_patterns.Patterns().isEmpty();
    m_btnPatternView->setEnabled(any);
    m_btnPatternDelete->setEnabled(any);
}

void TAddressSearch::PatternView()
{
    const AnsiString name = PatternName();
    if (name.isEmpty()) {
        ListToolMessage(this, QStringLiteral("表示したいパターン名を入力してください  "),
                        MsgSeam::MbOk | MsgSeam::MbIconInformation);
        m_cbxPattern->setFocus();
        return;
    }
    const int index = m_patterns.IndexOf(name);
    if (index < 0) {
        ListToolMessage(this, QStringLiteral("指定したパターン名は保存されていません  "),
                        MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    // Combo entries and stored patterns share the same order, so the index found in the store
    // selects the matching entry.
    m_cbxPattern->setCurrentIndex(index);
    // The pattern replaces all conditions listed so far, along with the choice between matching
    // all and matching any.
    SetCondition(m_patterns.Patterns()[index].condition);
}

void TAddressSearch::PatternSave()
{
    const AnsiString name = PatternName();
    if (name.isEmpty()) {
        ListToolMessage(this, QStringLiteral("保存するにはパターン名を入力してください  "),
                        MsgSeam::MbOk | MsgSeam::MbIconInformation);
        m_cbxPattern->setFocus();
        return;
    }
    TNarrowDownCondition condition;
    // The listed conditions and the all-or-any choice are saved; the item panel is not part of it.
    GetCondition(condition);
    // Save shows its own messages, so its result is not needed here, and the combo is refilled
    // from the store either way.
    m_patterns.Save(name, condition, this);
    RefillPatternCombo();
}

void TAddressSearch::PatternDelete()
{
    const AnsiString name = PatternName();
    if (name.isEmpty()) {
        ListToolMessage(this, QStringLiteral("削除したいパターン名を入力してください  "),
                        MsgSeam::MbOk | MsgSeam::MbIconInformation);
        m_cbxPattern->setFocus();
        return;
    }
    if (ListToolMessage(this, QStringLiteral("選択しているパターンを削除します  \r\nよろしいですか？  "),
                        MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // A name that is not stored ends here without a message, after the user has confirmed.
    if (m_patterns.IndexOf(name) < 0)
        return;
    m_patterns.Remove(name, this);
    RefillPatternCombo();
    m_cbxPattern->setFocus();
}

void TAddressSearch::Narrow()
{
    if (m_viewType == 0) {
        // The simple view's single condition becomes the whole condition.
        ListClear();
        // Conditions left over from the advanced view have just been removed, so this one stands
        // alone and the all-or-any setting makes no difference. In the advanced view the list is
        // accepted as it stands, without the panel's content.
        const TNarrowDownItem item = PanelCondition();
        m_items.append(item);
        AppendRow(item);
    }
    accept();
}

// Runs the dialog on the caller's condition. When it returns false, the condition is unchanged.
// When it returns true, it holds the new one, which has no items if the user chose to lift the
// narrowing.
bool ExecuteAddressSearch(QWidget* owner, TAddressListView& list, TNarrowDownCondition& condition)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAddressSearch dialog(owner, list);
    CenterForm(&dialog, owner);
    dialog.SetCondition(condition);
    // The wait cursor covers building and filling the dialog and has to be gone before exec()
    // hands control to the user.
    QApplication::restoreOverrideCursor();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetCondition(condition);
    return true;
}

// Lifting the narrowing is accepted like a search, only with no conditions, so the caller receives
// true and an empty list.
void TAddressSearch::Release()
{
    ListClear();
    accept();
}
