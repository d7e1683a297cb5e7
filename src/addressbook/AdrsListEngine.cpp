// The address list engine: shown rows, their order and texts, the selection, senders and notifications.
#include "addressbook/AdrsListEngine.h"

#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "platform/TableEngine.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

// ---- fixed tables ----

const std::array<TAddressSortDef, 17> AddressSortTable{{
    {"登録順", ""},
    {"顧客コード順", "CustomCode"},
    {"電話番号順", "Tel"},
    {"郵便番号順", "Pos"},
    {"住所順", "Adrs"},
    {"会社名順", "CorpKana"},
    {"従業員番号順", "EmployeeNo"},
    {"名前順", "NameKana"},
    {"キーワード１順", "Keyword1"},
    {"キーワード２順", "Keyword2"},
    {"キーワード３順", "Keyword3"},
    {"キーワード４順", "Keyword4"},
    {"キーワード５順", "Keyword5"},
    {"キーワード６順", "Keyword6"},
    {"キーワード７順", "Keyword7"},
    {"キーワード８順", "Keyword8"},
    {"カテゴリ順", "Category"},
}};

// Gives an empty caption for a sort type outside the table, so a bad stored value shows no text
// instead of reading past the array.
QString AddressSortCaption(int sortType, const QStringList& keywordNames)
{
    if (sortType < 0 || sortType >= int(AddressSortTable.size()))
        return {};
    // Sort types 8 to 15 are the eight keyword orders and prefer the user's own keyword name. Sort
    // type 9 looks at keywordNames[1]: if that is "趣味" the caption is "趣味順"; if it is empty or the
    // list is too short, the fixed caption is used.
    if (sortType >= 8 && sortType <= 15 && sortType - 8 < keywordNames.size() &&
        !keywordNames[sortType - 8].isEmpty())
        return keywordNames[sortType - 8] + QStringLiteral("順");
    return QString::fromUtf8(AddressSortTable[size_t(sortType)].caption);
}

// ---- duplicate view ----

void TDupliKeys::Reserve(size_t rows)
{
    m_rows.reserve(rows);
    // 48 or 32 bytes a row is only an estimate to save reallocations; longer keys still fit
    // because the string grows.
    m_bytes.reserve(rows * (m_twoKeys ? 48 : 32));
}

// Copies the keys of one row into the shared byte buffer. A row whose keys are both empty is left
// out, so rows without data are not listed as duplicates of each other. With a single key in use,
// key2 is ignored.
void TDupliKeys::Add(qint32 recNo, const AnsiString& key1, const AnsiString& key2)
{
    const AnsiString& second = m_twoKeys ? key2 : AnsiString();
    if (key1.isEmpty() && second.isEmpty())
        return;
    // The row must be recorded before its bytes are appended, because At is the buffer size at
    // this moment. With 10 bytes stored, keys "03" and "ab" give At 10 and lengths 2 and 2.
    // Offsets stay valid when the buffer moves while growing; pointers would not.
    m_rows.push_back({recNo, quint32(m_bytes.size()), quint32(key1.size()), quint32(second.size())});
    m_bytes.append(key1.constData(), size_t(key1.size()));
    m_bytes.append(second.constData(), size_t(second.size()));
}

// The returned view points into the byte buffer, so it must not be kept across a later Add or
// Reserve.
std::string_view TDupliKeys::Key1(size_t i) const
{
    const Row& r = m_rows[i];
    return std::string_view(m_bytes).substr(r.At, r.Length1);
}

std::string_view TDupliKeys::Key2(size_t i) const
{
    const Row& r = m_rows[i];
    // The second key starts right behind the first; no separator is stored, the two lengths alone
    // tell them apart.
    return std::string_view(m_bytes).substr(r.At + r.Length1, r.Length2);
}

// Returns the record numbers of rows whose keys occur more than once, equal rows side by side.
// Runs follow the byte order of their keys, and rows within a run follow the order they were
// added. Records 1 to 4 with keys b, a, b, a come out as 2, 4, 1, 3; a key that occurs once is
// dropped.
std::vector<qint32> DuplicateRuns(const TDupliKeys& keys)
{
    const size_t n = keys.Size();
    const auto same = [&](size_t a, size_t b) {
        return keys.Key1(a) == keys.Key1(b) && keys.Key2(a) == keys.Key2(b);
    };
    // Only rows that share a hash can share their keys: they alone are sorted by their bytes.
    std::vector<std::pair<size_t, quint32>> hashes(n);
    const std::hash<std::string_view> hash;
    // The factor 31 makes the order of the two keys count in the hash. A collision costs only some
    // extra sorting, since the keys themselves are compared later.
    for (size_t i = 0; i < n; ++i)
        hashes[i] = {hash(keys.Key1(i)) * 31 + hash(keys.Key2(i)), quint32(i)};
    std::sort(hashes.begin(), hashes.end());
    std::vector<quint32> candidates;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && hashes[j].first == hashes[i].first)
            ++j;
        if (j - i > 1)
            for (size_t k = i; k < j; ++k)
                candidates.push_back(hashes[k].second);
        i = j;
    }
    // std::sort does not keep the order of equal elements, so the row index is the last criterion;
    // it holds the rows of a run in the order they were added.
    std::sort(candidates.begin(), candidates.end(), [&](quint32 a, quint32 b) {
        if (const int c = keys.Key1(a).compare(keys.Key1(b)))
            return c < 0;
        if (const int c = keys.Key2(a).compare(keys.Key2(b)))
            return c < 0;
        return a < b;
    });
    std::vector<qint32> out;
    for (size_t i = 0; i < candidates.size();) {
        size_t j = i + 1;
        while (j < candidates.size() && same(candidates[i], candidates[j]))
            ++j;
        // A run of one is a row that merely shared its hash with a different key, so it is not a
        // duplicate.
        if (j - i > 1)
            for (size_t k = i; k < j; ++k)
                out.push_back(keys.At(candidates[k]).RecNo);
        i = j;
    }
    return out;
}

namespace {

// A row the list walks or draws that cannot be read: deleted by another user meanwhile, or in a damaged
// table. The list passes over it; reading it for the card says which.
bool unreadableRow(const TableError& e)
{
    return e.code() == TableErrorCode::RecordGone || e.code() == TableErrorCode::Damaged;
}

// Maps the chosen view to the stored group: 0 lets each row pass, 1 passes rows with group 0, and
// a higher value passes the group one below it, so view 4 shows group 3.
bool GroupPasses(int viewGroup, qint32 group)
{
    if (viewGroup == 0)
        return true;
    if (viewGroup == 1)
        return group == 0;
    return group == viewGroup - 1;
}

} // namespace

// ---- cell texts ----

namespace {

QString TrimmedField(const TAdrsRow& row, const char* name)
{
    return ToWide(TrimAnsiText(row.FieldBytes(name)));
}

QByteArray Numbered(const char* base, int n)
{
    return QByteArray(base) + QByteArray::number(n);
}

QString PhoneText(const TAdrsRow& row, const char* name, const TAdrsCellContext& context)
{
    const AnsiString digits = TrimAnsiText(row.FieldBytes(name));
    // The hyphenation function is optional and is not called for an empty number; without it the
    // digits appear as stored.
    if (digits.isEmpty() || !context.Hyphenate)
        return ToWide(digits);
    return ToWide(TrimAnsiText(context.Hyphenate(digits)));
}

// Shows a number that is stored enciphered. Without a decipher function the cell stays empty, so
// the stored bytes are not displayed.
QString NumberText(const TAdrsRow& row, const char* name, const TAdrsCellContext& context,
                   TCellPurpose purpose)
{
    const AnsiString stored = row.FieldBytes(name);
    const QString plain = context.Decipher ? ToWide(context.Decipher(stored)) : QString();
    // When an admin password is set and admin mode is off, the number becomes one asterisk per
    // character: 12 digits show as 12 asterisks. A word search gets empty text instead, so it can
    // match neither the digits nor the asterisks. An empty result stays empty and is not masked.
    if (!plain.isEmpty() && context.AdminPasswordSet && !context.AdminMode)
        return purpose == TCellPurpose::WordSearch ? QString() : QString(plain.size(), QLatin1Char('*'));
    return plain;
}

QString NameText(const TAdrsRow& row, const char* name)
{
    try {
        // Names go through HexTextToWide before trimming, unlike the other text fields, which are
        // trimmed as bytes and then widened.
        return TrimBlanks(HexTextToWide(row.FieldBytes(name)));
    } catch (const std::exception&) {
        return {}; // a damaged stored name shows nothing rather than stopping the list
    }
}

QString DateTimeText(const TAdrsRow& row, const char* name, const char* format)
{
    const QDateTime value = row.FieldDateTime(name);
    return value.isValid() ? value.toString(QLatin1String(format)) : QString();
}

} // namespace

// Turns one column item of the given row into its text. The item numbers are those kept in the
// column records, so renumbering a case changes what existing columns show. An unknown item,
// including the -1 of an absent column, gives an empty text. Errors from reading the row are left
// to the caller, except in the name cells.
QString AddressListCellText(int item, const TAdrsRow& row, int position, const TAdrsCellContext& context,
                            TCellPurpose purpose)
{
    switch (item) {
    case 0:
        // position counts from zero while the shown number counts from one. It is the place in the
        // current list, so it changes with sorting and filtering.
        return QString::number(position + 1);
    case 1: {
        const qint32 group = row.FieldInt("Group");
        // Stored groups count from 1 and the names from 0: group 3 shows GroupNames[2]. Group 0,
        // or a group without a name, leaves the cell empty.
        return group >= 1 && group <= context.GroupNames.size() ? context.GroupNames[group - 1] : QString();
    }
    case 2:
        return TrimmedField(row, "CustomCode");
    case 3:
        return PhoneText(row, "Tel", context);
    case 4:
        return row.FieldInt("TelDiv") == 3 ? QStringLiteral("代表") : QString();
    case 5:
        return PhoneText(row, "Fax", context);
    case 6: {
        const QString date = TrimmedField(row, "PubDate");
        if (date.isEmpty())
            return date;
        // Takes the year from the first four characters and the month from the next two:
        // "20240115" becomes "2024年01月".
        return date.left(4) + QStringLiteral("年") + date.mid(4, 2) + QStringLiteral("月");
    }
    case 7:
        return PhoneText(row, "Portable1", context);
    case 8:
        return PhoneText(row, "Portable2", context);
    case 9: {
        const QString pos = TrimmedField(row, "Pos");
        // "1234567" becomes "123-4567" and "12345" becomes "123-45". Text of another length is
        // shown as stored.
        return pos.size() == 5 || pos.size() == 7 ? pos.left(3) + QLatin1Char('-') + pos.mid(3) : pos;
    }
    case 10:
        return TrimmedField(row, "Tdfkn") + TrimmedField(row, "Adrs1") + TrimmedField(row, "Adrs2") +
               TrimmedField(row, "Adrs3");
    case 11:
        return TrimmedField(row, "AdrsKana");
    case 12:
        return row.FieldBool("PrivCorp") ? QStringLiteral("個人") : QStringLiteral("会社");
    case 13:
        return NumberText(row, "MyNumber", context, purpose);
    case 14:
        return TrimmedField(row, "CorpKanji");
    case 15:
        return TrimmedField(row, "CorpKana");
    case 16:
        return TrimmedField(row, "Dptmnt");
    case 17:
        return TrimmedField(row, "Post");
    case 18:
        return TrimmedField(row, "EmployeeNo");
    case 19:
        return NameText(row, "NameKanji");
    case 20:
        return TrimmedField(row, "NameKana");
    case 21:
        return TrimmedField(row, "URL");
    case 22:
        return TrimmedField(row, "EMail1");
    case 23:
        return TrimmedField(row, "EMail2");
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
        // Items 24 to 28 read Joint1 to Joint5. The temporary field name lives until the full
        // expression ends, so its constData stays valid during the call.
        return NameText(row, Numbered("Joint", item - 23).constData());
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
        // Items 29 to 33 read JointMyNumber1 to JointMyNumber5 and follow the same masking as
        // MyNumber.
        return NumberText(row, Numbered("JointMyNumber", item - 28).constData(), context, purpose);
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
        // Items 34 to 41 read Keyword1 to Keyword8; item 36, for example, is Keyword3.
        return TrimmedField(row, Numbered("Keyword", item - 33).constData());
    case 42:
        return TrimmedField(row, "Note");
    case 43: {
        // A word search gets no text here, since the attached colour digits would otherwise match
        // words the user cannot see in the cell.
        if (purpose == TCellPurpose::WordSearch)
            return {};
        const QString mark = TrimmedField(row, "SymbolMark");
        if (mark.isEmpty())
            return mark;
        // The colour travels inside the cell text as eight hex digits: mark "★" with colour 255
        // gives "★,$000000FF". The unsigned cast keeps a negative stored value at eight digits.
        // SplitSymbolCellText takes the text apart again, so the two must keep the same format.
        const quint32 color = quint32(row.FieldInt("SymbolColor"));
        return mark + QStringLiteral(",$") +
               QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
    }
    case 44:
        return DateTimeText(row, "AddDateTime", "yyyy/MM/dd hh:mm:ss");
    case 45:
        return DateTimeText(row, "AddDateTime", "yyyy/MM/dd");
    case 46:
        return DateTimeText(row, "AddDateTime", "hh:mm:ss");
    case 47:
        return DateTimeText(row, "UpdDateTime", "yyyy/MM/dd hh:mm:ss");
    case 48:
        return DateTimeText(row, "UpdDateTime", "yyyy/MM/dd");
    case 49:
        return DateTimeText(row, "UpdDateTime", "hh:mm:ss");
    case 50:
        return context.MajorCategoryName ? TrimBlanks(context.MajorCategoryName(row.FieldInt("CodeMain")))
                                         : QString();
    case 51:
        // A minor category is looked up with both codes, the main one as well as its own.
        return context.MinorCategoryName
                   ? TrimBlanks(context.MinorCategoryName(row.FieldInt("CodeMain"), row.FieldInt("CodeSub")))
                   : QString();
    default:
        return {};
    }
}

// Separates the mark from the colour appended by AddressListCellText. The mark is always set, but
// color is written only when the result is true; after false it keeps the caller's value.
bool SplitSymbolCellText(const QString& text, QString& mark, QColor& color)
{
    // The search runs from the end, so a mark that itself contains ",$" stays whole.
    const qsizetype comma = text.lastIndexOf(QStringLiteral(",$"));
    if (comma < 0) {
        mark = text;
        return false;
    }
    bool ok = false;
    const quint32 value = text.mid(comma + 2).toUInt(&ok, 16);
    mark = text.left(comma);
    // The lowest byte is red, then green, then blue: 000000FF gives pure red and 00FF0000 pure
    // blue. The top byte is ignored.
    if (ok)
        color = QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    return ok;
}

// ---- the engine ----

TAdrsListEngine::TAdrsListEngine(Table& adrsTable)
    : m_table(&adrsTable), m_row(adrsTable), m_columns(DefaultAddressColumns())
{
    // The engine keeps a pointer to the table and a row reader on it, so the table must outlive
    // the engine. These two functions are fetched once here and then used for cells, filtering and
    // card reads alike.
    m_cellContext.Hyphenate = AdrsHyphenateFunc();
    m_cellContext.Decipher = AdrsDecipherFunc();
}

TAdrsListEngine::~TAdrsListEngine() = default;

// A null observer or one already listed is ignored, so nobody is told twice. The list holds plain
// pointers and deletes none of them: an observer must be removed before it is destroyed.
void TAdrsListEngine::AddObserver(TAdrsListObserver* observer)
{
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void TAdrsListEngine::RemoveObserver(TAdrsListObserver* observer)
{
    m_observers.removeAll(observer);
}

int TAdrsListEngine::margin() const
{
    return ScaleByDpi(6, 1);
}

int TAdrsListEngine::textWidth(const QString& text) const
{
    // With no view port attached, widths are measured in the application font, so columns can be
    // built before a view exists.
    if (m_viewPort)
        return m_viewPort->TextWidth(text);
    return QFontMetrics(QGuiApplication::font()).horizontalAdvance(text);
}

// ---- columns ----

void TAdrsListEngine::SetColumns(const TAddressColumns& columns)
{
    // Replaces only the records. The visible columns and cached texts still belong to the old ones
    // until RefreshList runs with rebuildColumns set.
    m_columns = columns;
}

// Collects the shown columns as indexes into m_columns, in record order. With records 0 and 2
// shown, visible column 1 is record 2. Fit widths start at the caption's width and grow later as
// RowTexts builds rows.
void TAdrsListEngine::BuildColumns()
{
    m_visibleColumns.clear();
    m_columnFitWidths.clear();
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].shown)
            continue;
        // The index goes in before the width is measured, because the caption is looked up through
        // m_visibleColumns.
        m_visibleColumns.push_back(int(i));
        m_columnFitWidths.push_back(textWidth(VisibleColumnCaption(int(m_visibleColumns.size()) - 1)) +
                                    2 * margin());
    }
}

// Restarts the fit widths at the caption widths when the columns themselves stay. Widths gained
// from earlier rows are dropped, as those rows may be gone from the list.
void TAdrsListEngine::MeasureColumnCaptions()
{
    m_columnFitWidths.assign(m_visibleColumns.size(), 0);
    for (size_t c = 0; c < m_visibleColumns.size(); ++c)
        m_columnFitWidths[c] = textWidth(VisibleColumnCaption(int(c))) + 2 * margin();
}

const TAddressColumnRec* TAdrsListEngine::visibleRec(int column) const
{
    // The records may have been replaced since the columns were built; such columns read as absent.
    if (column < 0 || column >= GetVisibleColumnCount())
        return nullptr;
    const int record = m_visibleColumns[size_t(column)];
    return record < m_columns.size() ? &m_columns[record] : nullptr;
}

// Returns -1 for an absent column, which the caption and cell text functions turn into empty text.
int TAdrsListEngine::GetVisibleColumnItem(int column) const
{
    const TAddressColumnRec* rec = visibleRec(column);
    return rec ? rec->item : -1;
}

QString TAdrsListEngine::VisibleColumnCaption(int column) const
{
    const int item = GetVisibleColumnItem(column);
    return item < 0 ? QString() : AddressListColumnCaption(item, m_keywordNames);
}

int TAdrsListEngine::VisibleColumnWidth(int column) const
{
    const TAddressColumnRec* rec = visibleRec(column);
    return rec ? rec->width : 0;
}

// The width covers the caption and just those rows whose texts have been built since the last
// refresh, not the whole list.
int TAdrsListEngine::ColumnFitWidth(int column) const
{
    if (column < 0 || column >= int(m_columnFitWidths.size()))
        return 0;
    return m_columnFitWidths[size_t(column)];
}

void TAdrsListEngine::ColumnResized(int column, int width)
{
    if (!visibleRec(column))
        return;
    // The width is stored in the column record, so it survives a rebuild of the visible columns.
    m_columns[m_visibleColumns[size_t(column)]].width = width;
    if (m_viewPort)
        m_viewPort->RowsRepaint();
}

// Stores the fit width and returns it for the caller to apply. Unlike ColumnResized it asks for no
// repaint, and 0 means there is no such column.
int TAdrsListEngine::FitColumn(int column)
{
    if (!visibleRec(column))
        return 0;
    const int width = ColumnFitWidth(column);
    m_columns[m_visibleColumns[size_t(column)]].width = width;
    return width;
}

// ---- view state ----

void TAdrsListEngine::SetDuplicateItems(int first, int second)
{
    // The first item decides whether the duplicate view is on; with 0 the second is dropped too.
    // (0, 3) becomes {0, 0} and (2, 9) becomes {2, 4}. The change shows only after a reload.
    first = std::clamp(first, 0, 4);
    m_duplicateItems = {first, first == 0 ? 0 : std::clamp(second, 0, 4)};
}

// Pulls values into range and loads nothing, so the state can be set before the first RefreshList.
// The Choose functions instead refuse bad values and reload at once.
void TAdrsListEngine::SetViewState(int viewGroup, int sortType, bool sortDir)
{
    m_viewGroup = std::clamp(viewGroup, 0, 11);
    m_sortType = std::clamp(sortType, 0, int(AddressSortTable.size()) - 1);
    m_sortDir = sortDir;
}

void TAdrsListEngine::changeViewAndReload()
{
    RefreshList(false, true, false);
    // RefreshList has moved m_currentIndex to the kept record's new place. If that record is no
    // longer listed the index is -1, which SelectIndex clamps to the first row.
    SelectIndex(m_currentIndex, false, true);
    // Told explicitly, because SelectIndex reports RefreshData only when the first selected index
    // changes. After a new order the same index can stand for another record.
    for (TAdrsListObserver* o : m_observers)
        o->RefreshData();
}

void TAdrsListEngine::ChooseGroup(int viewGroup)
{
    if (viewGroup == m_viewGroup || viewGroup < 0 || viewGroup > 11)
        return;
    m_viewGroup = viewGroup;
    changeViewAndReload();
}

void TAdrsListEngine::ChooseSortType(int sortType)
{
    if (sortType == m_sortType || sortType < 0 || sortType >= int(AddressSortTable.size()))
        return;
    m_sortType = sortType;
    // A newly chosen order starts ascending; FlipSortDir then turns it round.
    m_sortDir = true;
    changeViewAndReload();
}

void TAdrsListEngine::FlipSortDir()
{
    m_sortDir = !m_sortDir;
    changeViewAndReload();
}

// Suspending the search keeps both conditions and only changes the reported state, so switching it
// back on brings back the earlier one. Narrowing is looked at before duplicates in both branches.
TNarrowPanelState TAdrsListEngine::NarrowPanelState() const
{
    const bool narrowing = !m_narrowCondition.items.isEmpty();
    const bool duplicates = m_duplicateItems[0] != 0;
    if (m_disableSearch) {
        if (narrowing)
            return TNarrowPanelState::NarrowingSuspended;
        return duplicates ? TNarrowPanelState::DuplicatesSuspended : TNarrowPanelState::None;
    }
    if (narrowing)
        return TNarrowPanelState::Narrowing;
    return duplicates ? TNarrowPanelState::Duplicates : TNarrowPanelState::None;
}

QString NarrowPanelText(TNarrowPanelState state)
{
    switch (state) {
    case TNarrowPanelState::Narrowing:
        return QStringLiteral("絞り込み中");
    case TNarrowPanelState::Duplicates:
        return QStringLiteral("重複表示中");
    case TNarrowPanelState::NarrowingSuspended:
        return QStringLiteral("絞り込み無効");
    case TNarrowPanelState::DuplicatesSuspended:
        return QStringLiteral("重複表示無効");
    default:
        return {};
    }
}

// A suspended state gets a darker shade of its active colour. With no state the result is an
// invalid QColor.
QColor NarrowPanelColor(TNarrowPanelState state)
{
    switch (state) {
    case TNarrowPanelState::Narrowing:
        return QColor(175, 255, 175);
    case TNarrowPanelState::Duplicates:
        return QColor(175, 255, 255);
    case TNarrowPanelState::NarrowingSuspended:
        return QColor(143, 191, 143);
    case TNarrowPanelState::DuplicatesSuspended:
        return QColor(143, 191, 191);
    default:
        return {};
    }
}

// ---- loading ----

TNarrowDownContext TAdrsListEngine::narrowContext() const
{
    // The filter gets the same admin flags and decipher function as the cells. It is a copy made
    // once per walk, so rows of one list are judged by one state.
    TNarrowDownContext context;
    context.disabled = m_disableSearch;
    context.adminPasswordSet = m_cellContext.AdminPasswordSet;
    context.adminMode = m_cellContext.AdminMode;
    context.decipher = m_cellContext.Decipher;
    return context;
}

bool TAdrsListEngine::passesGroup(qint32 group) const
{
    return GroupPasses(m_viewGroup, group);
}

void TAdrsListEngine::loadNormalList(Table& t, qint32 keepRecNo, std::vector<qint32>& list, int& current)
{
    // The walk fills only the caller's list and current. current becomes the place of keepRecNo in
    // the new list, or stays -1 when that record did not pass the filters.
    current = -1;
    TAdrsTableRow row(t);
    t.setIndexName(QString::fromLatin1(AddressSortTable[size_t(m_sortType)].index));
    const bool narrowing = !m_narrowCondition.items.isEmpty() && !m_disableSearch;
    const TNarrowDownContext context = narrowContext();
    // The record count is an upper bound, since filters can only leave rows out.
    list.reserve(size_t(t.recordCount()));
    auto take = [&] {
        try {
            // The cheaper group test comes before the narrowing condition, and the field is not
            // read at all when every group is shown. A return here skips just this row, as take is
            // called once per record.
            if (m_viewGroup != 0 && !passesGroup(row.FieldInt("Group")))
                return;
            if (narrowing && !MatchesNarrowDown(m_narrowCondition, row, context))
                return;
        } catch (const TableError& e) {
            if (!unreadableRow(e))
                throw;
            return; // deleted by another user during the walk, or damaged
        }
        const qint32 recNo = qint32(t.currentKey());
        // Compared before push_back, while the list size still equals the index this record is
        // about to get.
        if (recNo == keepRecNo)
            current = int(list.size());
        list.push_back(recNo);
    };
    // Descending order walks the same index backwards, so rows with equal keys also appear in
    // reverse.
    if (m_sortDir) {
        for (t.first(); !t.eof(); t.next())
            take();
    } else {
        for (t.last(); !t.bof(); t.prior())
            take();
    }
}

void TAdrsListEngine::loadDuplicateList(Table& t, qint32 keepRecNo, std::vector<qint32>& list, int& current)
{
    // With the search suspended the duplicate view is off too, and the normal list is shown.
    if (m_disableSearch) {
        loadNormalList(t, keepRecNo, list, current);
        return;
    }
    current = -1;
    // The walk's order decides only the order inside a run of equal keys. The chosen sort type and
    // direction play no part, since DuplicateRuns orders the runs by their keys.
    t.setIndexName(QString());
    // The fields are found once for the whole walk.
    auto field = [&t](const char* name) { return t.field(t.fieldIndex(QLatin1String(name))); };
    const TableField group = field("Group");
    const TableField tel = field("Tel");
    const TableField address[] = {field("Tdfkn"), field("Adrs1"), field("Adrs2"), field("Adrs3")};
    const TableField corpKanji = field("CorpKanji");
    const TableField nameKanji = field("NameKanji");
    AnsiString joined; // the address's parts, in one buffer for the whole walk
    // Builds the key of the current row for one duplicate item: 1 is the telephone, 2 the joined
    // address, 3 the company, 4 the name. Stored bytes are used untrimmed, so two values must
    // match exactly.
    auto key = [&](int item) -> AnsiString {
        switch (item) {
        case 1:
            return tel.asAnsi();
        case 2:
            // The buffer is emptied for each key, otherwise the previous row's address would
            // remain in front. The four parts are joined without a separator, so an address
            // divided differently between the fields still matches.
            joined.truncate(0);
            for (const TableField& f : address)
                joined += f.asAnsi();
            return joined;
        case 3:
            return corpKanji.asAnsi();
        case 4:
            return nameKanji.asAnsi();
        default:
            return {};
        }
    };
    // Rows outside the group shown and rows with no keys take no part; the rest keep the walk's order.
    TDupliKeys keys(m_duplicateItems[1] != 0);
    keys.Reserve(size_t(t.recordCount()));
    for (t.first(); !t.eof(); t.next()) {
        try {
            if (!GroupPasses(m_viewGroup, qint32(group.asInteger())))
                continue;
            // Both keys are built before Add runs, so a row that fails while being read leaves
            // nothing behind in keys.
            keys.Add(qint32(t.currentKey()), key(m_duplicateItems[0]),
                     m_duplicateItems[1] != 0 ? key(m_duplicateItems[1]) : AnsiString());
        } catch (const TableError& e) {
            if (!unreadableRow(e))
                throw;
            continue; // deleted by another user during the walk, or damaged
        }
    }
    list = DuplicateRuns(keys);
    // The kept record can be found only now, because its place is unknown until the runs are
    // sorted. It may be missing if it has no duplicate.
    if (keepRecNo >= 0) {
        const auto it = std::find(list.begin(), list.end(), keepRecNo);
        if (it != list.end())
            current = int(it - list.begin());
    }
}

// Rebuilds what the list shows. Selection, focus and cached texts are dropped even without a
// reload; only reload walks the table again and may change the rows. keepScroll returns the view
// to its former top row.
void TAdrsListEngine::RefreshList(bool rebuildColumns, bool reload, bool keepScroll)
{
    int top = -1;
    // The top row is read before the lists change, while the view and the rows still agree.
    if (keepScroll && !m_recNoList.empty() && m_viewPort)
        top = m_viewPort->TopIndex();
    if (m_host)
        m_host->SetBusy(true);
    // Runs after success and failure alike. The view is reset first so that it knows the new row
    // count before it scrolls, and the busy state ends last.
    auto finish = [&] {
        if (m_viewPort)
            m_viewPort->RowsReset();
        if (m_host)
            m_host->ShowCounts(GetSelectedCount(), GetRecordCount());
        // The old top is limited to the last row: with top 90 and 50 rows left, the view scrolls
        // to row 49.
        if (keepScroll && top >= 0 && !m_recNoList.empty() && m_viewPort)
            m_viewPort->ScrollToTop(std::min(top, GetRecordCount() - 1));
        if (m_host) {
            m_host->EnableRecordActions(!m_recNoList.empty());
            if (m_host->CardExists() && m_host->CardWalksList())
                m_host->CardUpdateNavigation();
        }
        // An empty list can have no selection, and afterSelectionReport tells observers nothing
        // without one, so they learn of it here.
        if (m_recNoList.empty())
            for (TAdrsListObserver* o : m_observers)
                o->UpdateDataRange();
        if (m_host)
            m_host->SetBusy(false);
    };
    try {
        if (rebuildColumns)
            BuildColumns();
        else
            MeasureColumnCaptions();

        // The record to keep must be noted before the list is cleared. It is the current row's
        // record or, if no row is current, the one loaded in the card.
        qint32 keepRecNo = -1;
        if (m_currentIndex >= 0)
            keepRecNo = GetRecNo(m_currentIndex);
        else if (m_host && m_host->CardExists())
            keepRecNo = m_host->CardLoadedRecNo();

        // Clearing the items reports a change of every row: the selection and the focus go.
        m_clearing = true;
        // While m_clearing is set, RowTexts returns null, so a view that asks for texts in between
        // gets none.
        std::fill(m_selectionBits.begin(), m_selectionBits.end(), false);
        m_selectedCount = 0;
        m_focusedIndex = -1;
        // Texts go even if the rows stay, because an entry holds one text per visible column and
        // the columns may just have been rebuilt.
        for (auto& texts : m_rowTextCache)
            texts.reset();
        m_clearing = false;

        if (reload) {
            std::vector<qint32> list;
            int current = -1;
            // The members are emptied before the walk and filled from the locals after it, so a
            // walk that fails leaves an empty list and not half of one.
            m_recNoList.clear();
            m_rowTextCache.clear();
            m_selectionBits.clear();
            m_currentIndex = -1;
            // The walk gets a table object of its own, open only for the walk: it reads in blocks just the
            // fields this filter needs, and the shared object's row lookups never pay for a change of
            // index. Nothing is held open that would stand in the way of an exclusive open later.
            Table walker;
            walker.setDatabaseName(m_table->databaseName());
            walker.setTableName(m_table->tableName());
            walker.setIndexName(QString::fromLatin1(AddressSortTable[size_t(m_sortType)].index));
            walker.open();
            if (m_duplicateItems[0] == 0)
                loadNormalList(walker, keepRecNo, list, current);
            else
                loadDuplicateList(walker, keepRecNo, list, current);
            m_recNoList = std::move(list);
            m_currentIndex = current;
            // The three lists share one index per row, so they are resized together; code that
            // checks an index against the record count relies on it.
            m_rowTextCache.assign(m_recNoList.size(), std::nullopt);
            m_selectionBits.assign(m_recNoList.size(), false);
        }
    } catch (...) {
        m_clearing = false;
        // Whatever was loaded, the three per-row lists stay the same length.
        m_rowTextCache.assign(m_recNoList.size(), std::nullopt);
        m_selectionBits.assign(m_recNoList.size(), false);
        m_selectedCount = 0;
        // The view and the busy state are put right before the error goes on to the caller.
        finish();
        throw;
    }
    finish();
}

// ---- accessors ----

bool TAdrsListEngine::IsSelected(int index) const
{
    return index >= 0 && index < GetRecordCount() && m_selectionBits[size_t(index)];
}

// Keeps m_selectedCount in step with the bits. An unchanged bit returns early, so selecting a row
// twice counts it once. The caller must have checked the index.
void TAdrsListEngine::setBit(int index, bool on)
{
    // This relies on std::vector<bool> access, where auto holds a proxy that writes through. With
    // plain elements it would be a copy and the assignment would be lost.
    auto bit = m_selectionBits[size_t(index)];
    if (bit == on)
        return;
    bit = on;
    m_selectedCount += on ? 1 : -1;
}

void TAdrsListEngine::SetItemSelected(int index, bool on)
{
    if (index < 0 || index >= GetRecordCount())
        return;
    // Selecting a row also moves the focus to it; deselecting leaves the focus where it was.
    if (on)
        m_focusedIndex = index;
    setBit(index, on);
    afterSelectionReport();
}

// Returns -1 for an index outside the list, so callers can pass m_currentIndex unchecked.
qint32 TAdrsListEngine::GetRecNo(int index) const
{
    return index >= 0 && index < GetRecordCount() ? m_recNoList[size_t(index)] : -1;
}

// A linear search, since the list follows the sort order and not the record numbers. Negative
// numbers are refused, as -1 stands for no record.
int TAdrsListEngine::IndexOfRecNo(qint32 recNo) const
{
    if (recNo < 0)
        return -1;
    const auto it = std::find(m_recNoList.begin(), m_recNoList.end(), recNo);
    return it == m_recNoList.end() ? -1 : int(it - m_recNoList.begin());
}

int TAdrsListEngine::GetFirstSelectedIndex() const
{
    if (m_selectedCount == 0)
        return -1;
    const auto it = std::find(m_selectionBits.begin(), m_selectionBits.end(), true);
    return it == m_selectionBits.end() ? -1 : int(it - m_selectionBits.begin());
}

int TAdrsListEngine::GetLastSelectedIndex() const
{
    if (m_selectedCount == 0)
        return -1;
    for (int i = GetRecordCount() - 1; i >= 0; --i)
        if (m_selectionBits[size_t(i)])
            return i;
    return -1;
}

// -1 is accepted and means no current row; other values outside the list are ignored. Selection
// and focus do not change.
void TAdrsListEngine::SetCurrentIndex(int index)
{
    if (index >= -1 && index <= GetRecordCount() - 1)
        m_currentIndex = index;
}

bool TAdrsListEngine::IsAtFirst() const
{
    // An index of -1 counts as being at the first row, so there is nothing to step back to.
    return m_recNoList.empty() || m_currentIndex <= 0;
}

bool TAdrsListEngine::IsAtLast() const
{
    // With rows present, an index of -1 is not at the last row, so ReadNextRecord from there reads
    // row 0.
    return m_recNoList.empty() || m_currentIndex >= GetRecordCount() - 1;
}

bool TAdrsListEngine::ReadAddressRecord(qint32 recNo, TAdrsDataRec& rec)
{
    const TRecordRead read = ReadAddressRecordQuietly(m_row, recNo, rec, m_cellContext.Hyphenate);
    if (read == TRecordRead::Read) {
        // The record was asked for by number and not by its place in the list, so no row is
        // current afterwards.
        m_currentIndex = -1;
        return true;
    }
    // Deleted by another user: the list drops the row too.
    if (read == TRecordRead::Gone)
        RefreshList(false, true, true);
    ShowUnreadableRecord(m_host ? m_host->OwnerWindow() : nullptr, read);
    return false;
}

// Reads the row's record and, only if that succeeds, makes it the current and sole selected row.
// On failure the position stays, and the caller decides whether to reload, tell the user or try
// again.
TRecordRead TAdrsListEngine::readRowAt(int index, TAdrsDataRec& rec)
{
    const TRecordRead read = ReadAddressRecordQuietly(m_row, GetRecNo(index), rec, m_cellContext.Hyphenate);
    if (read != TRecordRead::Read)
        return read;
    m_currentIndex = index;
    SelectIndex(index, true, true);
    return read;
}

// Moves to the row that target names and passes silently over records deleted meanwhile. target is
// a function because it must be worked out again after each reload. From row 2, a vanished row 3
// is dropped by the reload, and the next turn reads the row that has moved up to 3.
bool TAdrsListEngine::readMove(const std::function<int()>& target, TAdrsDataRec& rec)
{
    // Each record gone reloads the list without the vanished row, so the list shrinks on every turn.
    for (int turns = GetRecordCount(); turns >= 0; --turns) {
        const int index = target();
        if (index < 0 || index >= GetRecordCount())
            return false;
        const TRecordRead read = readRowAt(index, rec);
        if (read == TRecordRead::Read)
            return true;
        if (read == TRecordRead::Damaged) {
            // A reload would list the record again: the damage is told instead.
            ShowUnreadableRecord(m_host ? m_host->OwnerWindow() : nullptr, read);
            return false;
        }
        RefreshList(false, true, true);
    }
    return false;
}

// Reads exactly the row asked for. Unlike readMove it does not go on to another when the record is
// gone: it tells the user and returns false.
bool TAdrsListEngine::ReadRecordAt(int index, TAdrsDataRec& rec)
{
    if (m_recNoList.empty() || index < 0 || index >= GetRecordCount())
        return false;
    const TRecordRead read = readRowAt(index, rec);
    if (read == TRecordRead::Read)
        return true;
    // Deleted by another user: the list drops the row and says so.
    if (read == TRecordRead::Gone)
        RefreshList(false, true, true);
    ShowUnreadableRecord(m_host ? m_host->OwnerWindow() : nullptr, read);
    return false;
}

bool TAdrsListEngine::ReadFirstRecord(TAdrsDataRec& rec)
{
    return readMove([] { return 0; }, rec);
}

bool TAdrsListEngine::ReadPriorRecord(TAdrsDataRec& rec)
{
    // A target of -1 makes readMove return false without a message, so stepping past the end is
    // quiet.
    return readMove([this] { return IsAtFirst() ? -1 : m_currentIndex - 1; }, rec);
}

bool TAdrsListEngine::ReadNextRecord(TAdrsDataRec& rec)
{
    return readMove([this] { return IsAtLast() ? -1 : m_currentIndex + 1; }, rec);
}

bool TAdrsListEngine::ReadLastRecord(TAdrsDataRec& rec)
{
    return readMove([this] { return GetRecordCount() - 1; }, rec);
}

void TAdrsListEngine::SelectIndex(int index, bool clearOthers, bool makeVisible)
{
    // Resetting the remembered first row makes the next selection count as a change, even if it is
    // again row 0.
    if (m_recNoList.empty()) {
        m_lastFirstSelected = -1;
        return;
    }
    // An index outside the list is clamped, so -1 selects the first row.
    index = std::clamp(index, 0, GetRecordCount() - 1);
    if (clearOthers && m_selectedCount > 0) {
        // The bits are cleared directly and not through AllSelectionCleared, so observers get one
        // report for the whole change.
        std::fill(m_selectionBits.begin(), m_selectionBits.end(), false);
        m_selectedCount = 0;
    }
    m_focusedIndex = index;
    setBit(index, true);
    afterSelectionReport();
    if (makeVisible && m_viewPort)
        m_viewPort->MakeVisible(index);
}

// ---- selection reports ----

void TAdrsListEngine::afterSelectionReport()
{
    // The common end of each selection change: counts, observers, then a repaint. With nothing
    // selected only the counts and the view are updated, and observers are not called.
    if (m_host)
        m_host->ShowCounts(GetSelectedCount(), GetRecordCount());
    if (m_selectedCount > 0) {
        for (TAdrsListObserver* o : m_observers)
            o->UpdateDataRange();
        const int first = GetFirstSelectedIndex();
        // UpdateDataRange goes out with each report, RefreshData only when the first selected row
        // moves. With rows 3 and 5 selected, adding 7 sends just the range; deselecting 3 makes 5
        // the first and sends both.
        if (first != m_lastFirstSelected) {
            m_lastFirstSelected = first;
            for (TAdrsListObserver* o : m_observers)
                o->RefreshData();
        }
    }
    m_nextWordIndex = -1;
    if (m_viewPort)
        m_viewPort->RowsRepaint();
}

// Moves the focus without touching the selection, so only a repaint follows and observers hear
// nothing. -1 removes the focus.
void TAdrsListEngine::FocusIndex(int index)
{
    if (index >= -1 && index < GetRecordCount()) {
        m_focusedIndex = index;
        if (m_viewPort)
            m_viewPort->RowsRepaint();
    }
}

// Takes over a change of one row; unlike SetItemSelected it does not move the focus.
void TAdrsListEngine::ItemSelectionChanged(int index, bool selected)
{
    if (index < 0 || index >= GetRecordCount())
        return;
    setBit(index, selected);
    afterSelectionReport();
}

void TAdrsListEngine::AllSelectionCleared()
{
    std::fill(m_selectionBits.begin(), m_selectionBits.end(), false);
    m_selectedCount = 0;
    afterSelectionReport();
}

void TAdrsListEngine::RangeSelectionChanged(int from, int to, bool newSelected)
{
    if (m_recNoList.empty())
        return;
    // The ends may come in either order and may lie outside the list: 7 to 2 in a list of 5 rows
    // covers rows 2 to 4. A range wholly outside changes no bit.
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, GetRecordCount() - 1);
    for (int i = from; i <= to; ++i)
        setBit(i, newSelected);
    // One report covers the whole range, so observers are not called once per row.
    afterSelectionReport();
}

void TAdrsListEngine::SelectRange(int from, int to, int focusIndex)
{
    if (m_recNoList.empty())
        return;
    // The focus is set first because the report at the end repaints. Rows selected before stay
    // selected, as the range is only added.
    if (focusIndex >= 0 && focusIndex < GetRecordCount())
        m_focusedIndex = focusIndex;
    RangeSelectionChanged(from, to, true);
}

// ---- senders ----

void TAdrsListEngine::LoadSenderList()
{
    if (m_senderSource) {
        Table* sender = m_senderSource->OpenSender();
        if (sender) {
            // The old list is cleared only once the table is open, so senders already loaded stay
            // when it cannot be opened.
            m_senderList.clear();
            try {
                sender->setIndexName(QString());
                const int title = sender->fieldIndex(QStringLiteral("Title"));
                for (sender->first(); !sender->eof(); sender->next())
                    m_senderList.push_back(
                        {ToWide(TrimAnsiText(sender->field(title).asAnsi())), qint32(sender->currentKey())});
            } catch (...) {
                // The table is closed on this path too before the error goes on, so a failed read
                // does not leave it open.
                m_senderSource->CloseSender();
                throw;
            }
            m_senderSource->CloseSender();
        }
    }
    // An open card refreshes its senders even when no new list was read.
    if (m_host && m_host->CardExists())
        m_host->CardRefreshSenders();
}

QString TAdrsListEngine::GetSenderTitle(int i) const
{
    return i >= 0 && i < GetSenderCount() ? m_senderList[size_t(i)].Title : QString();
}

qint32 TAdrsListEngine::GetSenderRecNo(int i) const
{
    return i >= 0 && i < GetSenderCount() ? m_senderList[size_t(i)].RecNo : -1;
}

bool TAdrsListEngine::SetRecordSender(qint32 recNo, qint32 senderRecNo)
{
    // FindRecNo moves the shared table to the record, and the edit below applies to that position.
    // Nothing may move the table in between.
    if (!m_row.FindRecNo(recNo))
        return false;
    Table& t = *m_table;
    t.edit();
    try {
        t.fieldByName(QStringLiteral("Sender")).setInteger(senderRecNo);
        t.post();
    } catch (const TableError&) {
        t.cancel(); // the list keeps showing the old value
        return false;
    }
    t.flushBuffers();
    // The card is updated only if it walks this list and shows this very record; otherwise it
    // would display another record's sender.
    if (m_host && m_host->CardExists() && m_host->CardWalksList() && m_currentIndex >= 0 &&
        GetRecNo(m_currentIndex) == recNo)
        m_host->CardSetRecordSender(senderRecNo);
    return true;
}

// Deletes the records in batches and reports which are gone. m_recNoList is not touched and
// observers are not called, so the rows stay listed until the caller reloads and notifies.
TAdrsListEngine::TDeleteResult TAdrsListEngine::DeleteRecords(const QList<qint32>& recNos,
                                                              const std::function<void(int)>& progress)
{
    TDeleteResult result;
    Table& t = *m_table;
    for (qsizetype from = 0; from < recNos.size(); from += DeleteBatchSize) {
        const qsizetype to = std::min(recNos.size(), from + DeleteBatchSize);
        // One commit per batch instead of one per row; a batch whose commit fails keeps all its rows.
        bool batch = false;
        // If no transaction can be started, batch stays false: the rows are still deleted, one by
        // one, and no commit follows.
        try {
            t.startTransaction();
            batch = true;
        } catch (const std::exception&) {
        }
        QList<qint32> deleted;
        int failed = 0;
        for (qsizetype i = from; i < to; ++i) {
            try {
                // A record that cannot be found counts neither as deleted nor as failed, as there
                // is nothing left to delete.
                if (!m_row.FindRecNo(recNos[i]))
                    continue;
                t.deleteRecord();
                deleted.append(recNos[i]);
            } catch (const RecordGoneError&) {
                // another user deleted it after it was found: gone as asked
            } catch (const std::exception&) {
                // One failed row does not stop the batch; the cancel drops its pending state
                // before the next row is looked up.
                ++failed;
                try {
                    t.cancel();
                } catch (const std::exception&) {
                }
            }
        }
        if (batch) {
            try {
                t.commit();
            } catch (const std::exception&) {
                try {
                    t.rollback();
                } catch (const std::exception&) {
                }
                // A failed commit turns the batch's deletions into failures: with 47 deleted and 3
                // failed, the result is 50 failed. The count must be taken before the list is
                // cleared.
                failed += int(deleted.size());
                deleted.clear();
            }
        }
        result.deleted += deleted;
        result.failed += failed;
        // Progress counts the requested records handled so far, including those that failed or
        // were not found, so it ends at recNos.size().
        if (progress)
            progress(int(to));
    }
    return result;
}

// Observers are told only that something was edited; the record numbers are not passed on.
void TAdrsListEngine::NotifyRecordsEdited(const QList<qint32>&)
{
    for (TAdrsListObserver* o : m_observers)
        o->RefreshDataAfterEdit();
}

void TAdrsListEngine::NotifyRecordsDeleted(const QList<qint32>&)
{
    for (TAdrsListObserver* o : m_observers)
        o->RefreshDataAfterDelete();
}

// ---- row texts ----

const QStringList* TAdrsListEngine::RowTexts(int index)
{
    // Returns the row's texts, read from the table on first request and then from the cache. The
    // pointer leads into the cache and is valid only until the next RefreshList. Null means a bad
    // index, a list being cleared or an unreadable row.
    if (m_clearing || index < 0 || index >= GetRecordCount())
        return nullptr;
    std::optional<QStringList>& entry = m_rowTextCache[size_t(index)];
    if (entry)
        return &*entry;
    // A failure is not cached, so the next request looks for the record again.
    if (!m_row.FindRecNo(m_recNoList[size_t(index)]))
        return nullptr;
    QStringList texts;
    texts.reserve(GetVisibleColumnCount());
    std::vector<QString> cells;
    try {
        // The cells are read before a width is touched, so a row that fails halfway changes
        // neither the fit widths nor the cache.
        for (int c = 0; c < GetVisibleColumnCount(); ++c)
            cells.push_back(AddressListCellText(GetVisibleColumnItem(c), m_row, index, m_cellContext));
    } catch (const TableError& e) {
        if (!unreadableRow(e))
            throw;
        return nullptr;
    }
    const int m2 = 2 * margin();
    for (int c = 0; c < GetVisibleColumnCount(); ++c) {
        QString text = std::move(cells[size_t(c)]);
        if (!text.isEmpty()) {
            QString shown = text;
            QColor unused;
            // The symbol column is measured without its colour suffix, which is not part of the
            // visible mark. The cached text keeps the suffix so the colour can still be taken from
            // it.
            if (GetVisibleColumnItem(c) == 43)
                SplitSymbolCellText(text, shown, unused);
            const int width = textWidth(shown) + m2;
            // Widths only grow here; a refresh sets them back to the captions.
            if (size_t(c) < m_columnFitWidths.size() && width > m_columnFitWidths[size_t(c)])
                m_columnFitWidths[size_t(c)] = width;
        }
        texts.append(std::move(text));
    }
    entry = std::move(texts);
    return &*entry;
}

// Returns a copy of the text, which stays usable after the cache is reset. An unreadable row or a
// bad column gives an empty text.
QString TAdrsListEngine::CellText(int index, int column)
{
    const QStringList* texts = RowTexts(index);
    return texts && column >= 0 && column < texts->size() ? texts->at(column) : QString();
}

// Looks only at the cache and does not read the table, so it costs nothing to ask.
bool TAdrsListEngine::HasRowTexts(int index) const
{
    return index >= 0 && index < GetRecordCount() && m_rowTextCache[size_t(index)].has_value();
}

// Reads the texts afresh for a search, as they differ from the shown ones: masked numbers and
// symbols come back empty. They are kept out of the cache and do not affect the fit widths. The
// result has one text per visible column; nullopt marks a row that cannot be read.
std::optional<QStringList> TAdrsListEngine::WordSearchTexts(int index)
{
    if (index < 0 || index >= GetRecordCount() || !m_row.FindRecNo(m_recNoList[size_t(index)]))
        return std::nullopt;
    QStringList texts;
    try {
        for (int c = 0; c < GetVisibleColumnCount(); ++c)
            texts.append(AddressListCellText(GetVisibleColumnItem(c), m_row, index, m_cellContext,
                                             TCellPurpose::WordSearch));
    } catch (const TableError& e) {
        if (!unreadableRow(e))
            throw;
        return std::nullopt;
    }
    return texts;
}

namespace {

// Lets the engine read senders through the data module while knowing only the source interface. It
// holds a reference, so the data module must outlive it.
class TDataModuleSenderSource : public TSenderTableSource
{
public:
    explicit TDataModuleSenderSource(TDMQuenrid215& dm) : m_dm(dm) {}
    // Null tells LoadSenderList that the table did not open; it then keeps the old list and does
    // not call CloseSender.
    Table* OpenSender() override { return m_dm.OpenSender() ? m_dm.SenderTable() : nullptr; }
    void CloseSender() override { m_dm.CloseSender(); }

private:
    TDMQuenrid215& m_dm;
};

} // namespace

// The caller owns the returned source, but not the data module behind it.
std::unique_ptr<TSenderTableSource> DataModuleSenderSource(TDMQuenrid215& dataModule)
{
    return std::make_unique<TDataModuleSenderSource>(dataModule);
}
