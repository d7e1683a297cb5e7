// The list-print items, column lists and templates.
#include "dataexchange/ListPrintItems.h"

#include "core/AppSub.h"
#include "platform/IniFile.h"
#include "platform/FileSync.h"

#include <set>

// Keeps the catalogue of printable items and turns column layouts into text and back, for a single
// layout and for named templates. An item's number is its index in this table, and stored layouts
// hold that number, so moving an entry changes what saved layouts print and what the number ranges
// further down select. BuildItemTable makes a copy with the user's names filled in, which supplies
// default widths and the captions used as headings. Template files pass through ReadTemplates and
// ParseListPrintColumns; TListPrintTemplateStore then puts built-in layouts in front of the custom
// ones, and its methods must step over them.
const std::array<TListPrintItemDef, ListPrintItemCount> ListPrintItemTable{{
    {"＜空白＞", 2, 0, ""},
    {"＜通番＞", 4, 0, "No."},
    {"グループ", 12, 0, nullptr},
    {"顧客コード", 20, 0, "顧CD"},
    {"電話番号", 13, 0, "TEL"},
    {"代表電話", 4, 1, "代表"},
    {"FAX番号", 13, 0, "FAX"},
    {"初期掲載年月", 8, 0, "初期掲載"},
    {"携帯番号１", 13, 0, "携帯1"},
    {"携帯番号２", 13, 0, "携帯2"},
    {"郵便番号", 8, 0, "〒"},
    {"住所", 50, 0, nullptr},
    {"住所カナ", 30, 0, nullptr},
    {"市町村コード", 5, 0, "住CD"},
    {"個人会社区分", 4, 0, "個会"},
    {"マイナンバー", 13, 0, nullptr},
    {"会社名", 50, 0, nullptr},
    {"会社名カナ", 30, 0, nullptr},
    {"部署", 40, 0, nullptr},
    {"役職", 30, 0, nullptr},
    {"従業員番号", 15, 0, nullptr},
    {"名前", 14, 0, nullptr},
    {"名前カナ", 14, 0, nullptr},
    {"URL", 50, 0, "URL"},
    {"メールアドレス１", 30, 0, "E-Mail1"},
    {"メールアドレス２", 30, 0, "E-Mail2"},
    {"連名１", 8, 0, "連名1"},
    {"連名２", 8, 0, "連名2"},
    {"連名３", 8, 0, "連名3"},
    {"連名４", 8, 0, "連名4"},
    {"連名５", 8, 0, "連名5"},
    {"連名マイナンバー１", 13, 0, "連名ﾏｲﾅﾝﾊﾞｰ1"},
    {"連名マイナンバー２", 13, 0, "連名ﾏｲﾅﾝﾊﾞｰ2"},
    {"連名マイナンバー３", 13, 0, "連名ﾏｲﾅﾝﾊﾞｰ3"},
    {"連名マイナンバー４", 13, 0, "連名ﾏｲﾅﾝﾊﾞｰ4"},
    {"連名マイナンバー５", 13, 0, "連名ﾏｲﾅﾝﾊﾞｰ5"},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"備考", 60, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"", 30, 0, nullptr},
    {"保護フリーメモ", 60, 0, nullptr},
    {"シンボル", 5, 1, "ｼﾝﾎﾞﾙ"},
    {"登録日時", 19, 0, nullptr},
    {"登録日付", 10, 0, nullptr},
    {"登録時刻", 8, 0, nullptr},
    {"更新日時", 19, 0, nullptr},
    {"更新日付", 10, 0, nullptr},
    {"更新時刻", 8, 0, nullptr},
    {"大分類名", 30, 0, nullptr},
    {"小分類名", 40, 0, nullptr},
}};

namespace {

// Both ranges must cover the table entries whose caption is empty: 36 to 43 for keywords and 45 to
// 54 for protected memos, with the note at 44 between them.
constexpr int FirstListKeywordItem = 36;
constexpr int FirstProtectMemoItem = 45;

// ReadTemplates and TemplateFileBytes share these keys, so a change to one of them makes existing
// template files unreadable.
const QString ItemNoKey = QStringLiteral("ItemNo");
const QString ItemSizeKey = QStringLiteral("ItemSize");
const QString ItemAlignKey = QStringLiteral("ItemAlign");

} // namespace

TItemCatalogue BuildItemTable(const QStringList& keywordNames, const QStringList& protectMemoNames)
{
    // The catalogue keeps the table's order and length, so an item number indexes both. A name
    // list that is too short gives empty captions, because value() returns an empty string beyond
    // the end.
    TItemCatalogue catalogue;
    catalogue.reserve(ListPrintItemCount);
    for (int item = 0; item < ListPrintItemCount; ++item) {
        const TListPrintItemDef& def = ListPrintItemTable[size_t(item)];
        QString caption = QString::fromUtf8(def.caption);
        if (item >= FirstListKeywordItem && item < FirstListKeywordItem + 8)
            caption = keywordNames.value(item - FirstListKeywordItem);
        else if (item >= FirstProtectMemoItem && item < FirstProtectMemoItem + 10)
            caption = protectMemoNames.value(item - FirstProtectMemoItem);
        catalogue.append({caption, def.width, def.align});
    }
    return catalogue;
}

QString ListPrintHeading(int item, const TItemCatalogue& catalogue)
{
    if (item < 0 || item >= ListPrintItemCount)
        return {};
    // An empty heading and a null one differ: item 0 has "" and prints nothing, while null falls
    // back to the catalogue's caption. That is how a keyword column gets the user's own name above
    // it.
    const char* heading = ListPrintItemTable[size_t(item)].heading;
    return heading ? QString::fromUtf8(heading) : TrimBlanks(catalogue.value(item).Caption);
}

bool IsProtectedListItem(int item)
{
    // ListPrintItemValue uses this test before it calls ProtectedField, so both must cover the
    // same numbers. Item 44, the ordinary note, stays outside.
    return item == 15 || (item >= 31 && item <= 35) || (item >= 45 && item <= 55);
}

bool HasProtectedColumn(const TListPrintColumns& columns)
{
    return std::any_of(columns.begin(), columns.end(),
                       [](const ListPrintColumn& c) { return IsProtectedListItem(c.ItemNo); });
}

std::optional<TListPrintColumns> ParseListPrintColumns(const QString& itemNo, const QString& itemSize,
                                                       const QString& itemAlign)
{
    if (itemNo.isEmpty() || itemSize.isEmpty() || itemAlign.isEmpty())
        return std::nullopt;
    // The values are wide text: a comma is never the second byte of a double-byte character here.
    const qsizetype commas = itemNo.count(QLatin1Char(','));
    // The entry count is one more than the comma count, so 99 commas make the 100 columns allowed
    // and 100 commas are refused. Equal counts also let one index run through all three lists
    // below.
    if (itemSize.count(QLatin1Char(',')) != commas || itemAlign.count(QLatin1Char(',')) != commas ||
        commas >= MaxListPrintColumns)
        return std::nullopt;
    const QStringList numbers[3] = {itemNo.split(QLatin1Char(',')), itemSize.split(QLatin1Char(',')),
                                    itemAlign.split(QLatin1Char(','))};
    TListPrintColumns columns;
    std::set<int> used;
    for (qsizetype i = 0; i <= commas; ++i) {
        int values[3];
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            // Blanks around a number are accepted, but an empty entry as in "3,,4" is not a number
            // and rejects the whole layout, even where the item itself would have been dropped.
            values[k] = numbers[k][i].trimmed().toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        const int item = values[0];
        // The range test comes first, so just valid items enter the set. Item 0 is a spacer and
        // may repeat: items "3,0,3,0,99" leave 3, 0, 0. If no item survives, the result is an
        // empty layout, not nullopt.
        if (item < 0 || item >= ListPrintItemCount || (item != 0 && !used.insert(item).second))
            continue;
        columns.append({item, std::clamp(values[1], 1, 999), std::clamp(values[2], 0, 2)});
    }
    return columns;
}

std::array<QString, 3> ListPrintColumnKeys(const TListPrintColumns& columns)
{
    // An empty layout gives three empty strings, which ParseListPrintColumns answers with nullopt,
    // so it does not survive being stored and read again.
    QStringList parts[3];
    for (const ListPrintColumn& c : columns) {
        parts[0].append(QString::number(c.ItemNo));
        parts[1].append(QString::number(c.Width));
        parts[2].append(QString::number(c.Align));
    }
    return {parts[0].join(QLatin1Char(',')), parts[1].join(QLatin1Char(',')),
            parts[2].join(QLatin1Char(','))};
}

int ListPrintItemOfListColumn(int c)
{
    // The address list has no column for the blank item 0, item 13 or the protected items 45 to
    // 55, so the offset grows at each gap: 11 gives 12, 12 gives 14, 42 gives 44 and 43 gives 56.
    if (c == 0)
        return 1;
    if (c >= 1 && c <= 11)
        return c + 1;
    if (c >= 12 && c <= 42)
        return c + 2;
    if (c >= 43 && c <= 51)
        return c + 13;
    return -1;
}

TListPrintColumns ListColumnsLayout(const QList<int>& shownColumnItems, const TItemCatalogue& catalogue)
{
    TListPrintColumns columns;
    for (int c : shownColumnItems) {
        const int item = ListPrintItemOfListColumn(c);
        // No two list columns map to the same item, so the second test catches a list column that
        // was passed twice.
        if (item < 0 || std::any_of(columns.begin(), columns.end(),
                                    [item](const ListPrintColumn& k) { return k.ItemNo == item; }))
            continue;
        const TItemFormat format = catalogue.value(item);
        columns.append({item, format.Width, format.Align});
    }
    // Too wide for a portrait A4 page: the wide text columns give up width, and their texts wrap.
    int total = std::max(0, int(columns.size()) - 1);
    int wide = 0;
    for (const ListPrintColumn& c : columns) {
        total += c.Width;
        if (c.Width > ListPrintNarrowestTextColumn)
            wide += c.Width;
    }
    // The excess is shared in proportion to width and rounded up, so the cuts cover it unless a
    // column reaches the lower limit. Widths 14, 50, 50 and 60 with three gaps make 177, which is
    // 53 too many; the wide columns total 160 and lose 17, 17 and 20, leaving 123. If the limit
    // stops enough of the cuts, the layout stays wider than the page.
    const int excess = total - ListPrintPortraitChars;
    if (excess > 0 && wide > 0)
        for (ListPrintColumn& c : columns)
            if (c.Width > ListPrintNarrowestTextColumn)
                c.Width -=
                    std::min(c.Width - ListPrintNarrowestTextColumn, (excess * c.Width + wide - 1) / wide);
    return columns;
}

void ReadTemplates(const TMemIniFile& ini, TListPrintTemplates& target)
{
    for (const QString& section : ini.ReadSections()) {
        // The limit counts what target already holds. A section that cannot be parsed takes no
        // place, so a readable one further down can still get in.
        if (target.size() >= MaxListPrintTemplates)
            return;
        const QString itemNo = ini.ReadString(section, ItemNoKey, QString());
        const QString itemSize = ini.ReadString(section, ItemSizeKey, QString());
        const QString itemAlign = ini.ReadString(section, ItemAlignKey, QString());
        if (auto columns = ParseListPrintColumns(itemNo, itemSize, itemAlign))
            target.append({section, *columns});
    }
}

void ReadTemplateFile(const QString& path, TListPrintTemplates& target)
{
    const TMemIniFile ini(path);
    ReadTemplates(ini, target);
}

QByteArray TemplateFileBytes(const TListPrintTemplates& templates)
{
    // The ini object serves here to format the text; the caller gets the bytes and does the
    // writing.
    TMemIniFile ini(QString{});
    for (const TListPrintTemplate& t : templates) {
        const auto keys = ListPrintColumnKeys(t.Columns);
        ini.WriteString(t.Name, ItemNoKey, keys[0]);
        ini.WriteString(t.Name, ItemSizeKey, keys[1]);
        ini.WriteString(t.Name, ItemAlignKey, keys[2]);
    }
    return ini.ToBytes();
}

// ---- the two lists ----

void TListPrintTemplateStore::Load(const QString& standardFile, const QString& customFile,
                                   const TListPrintColumns& listColumns, const TListPrintColumns& lastLayout)
{
    Standard.clear();
    Custom.clear();
    ReadTemplateFile(standardFile, Standard);
    ReadTemplateFile(customFile, Custom);
    // Names the program keeps for itself never come from the file.
    Custom.removeIf([](const TListPrintTemplate& t) {
        return t.Name == LastLayoutTemplateName || t.Name == ListLayoutTemplateName;
    });
    // The second prepend puts the last layout at index 0 and moves the list layout to 1; without a
    // last layout the list layout is at 0. HasLastLayout has to agree with this, since
    // BuiltInCount and ListLayoutIndex derive from it. The reserved names must be removed before
    // this point, or the built-in entries would go too.
    Custom.prepend({ListLayoutTemplateName, listColumns});
    HasLastLayout = !lastLayout.isEmpty();
    if (HasLastLayout)
        Custom.prepend({LastLayoutTemplateName, lastLayout});
}

int TListPrintTemplateStore::IndexOf(const QString& name) const
{
    // The comparison is exact, including case, and the search covers the built-in entries, so the
    // result is an index into the whole custom list.
    for (int i = 0; i < Custom.size(); ++i)
        if (Custom[i].Name == name)
            return i;
    return -1;
}

TListPrintTemplateStore::TSaveResult TListPrintTemplateStore::Save(const QString& rawName, int selectedIndex,
                                                                   const TListPrintColumns& columns)
{
    const QString name = TrimBlanks(rawName);
    if (name.isEmpty())
        return SaveNoName;
    if (name == LastLayoutTemplateName || name == ListLayoutTemplateName)
        return SaveReservedName;
    // An existing name is handled before the limit is checked, so a template can be replaced when
    // ten are stored. A match at another index than the selected one changes nothing and is
    // reported, which leaves the decision to overwrite with the caller.
    const int index = IndexOf(name);
    if (index >= 0) {
        if (index != selectedIndex)
            return SaveOtherExists;
        Custom[index].Columns = columns;
        return SaveReplaced;
    }
    if (!CanSave())
        return SaveFull;
    Custom.append({name, columns});
    return SaveAdded;
}

TListPrintTemplateStore::TDeleteResult TListPrintTemplateStore::FindForDelete(const QString& rawName,
                                                                              int& index) const
{
    // This method looks up and removes nothing: Deleted means that index names a user template the
    // caller may remove. For a reserved name index is left untouched, and for an unknown name it
    // becomes -1.
    const QString name = TrimBlanks(rawName);
    if (name == LastLayoutTemplateName || name == ListLayoutTemplateName)
        return DeleteReservedName;
    index = IndexOf(name);
    return index < 0 || IsBuiltIn(index) ? DeleteNotFound : Deleted;
}

QByteArray TListPrintTemplateStore::CustomFileBytes() const
{
    // Built-in entries are left out because Load makes them anew and discards their names when
    // they come from a file.
    return TemplateFileBytes(Custom.mid(BuiltInCount()));
}

bool TListPrintTemplateStore::WriteCustomFile(const QString& path, QString* error) const
{
    return FileSync::SaveWhole(path, CustomFileBytes(), error);
}
