// Narrowing conditions: the row test and the byte codec of "Search.lst" and the saved patterns.
#include "addressbook/NarrowDown.h"

#include "platform/MessageSeam.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <string_view>

// Tests address rows against a set of narrowing conditions and converts that set to and from bytes
// in a file. MatchesNarrowDown joins the items by AND or OR; each item passes through
// NarrowDownItemMatches, which rejects malformed ones and then picks the text, choice, year-month
// or category test by kind. Text is compared as CP932 bytes, and a match counts only where it
// starts and ends on character boundaries. The load and save functions wrap the stream reader and
// writer, which have to agree on field order and byte order.
qint32 NarrowDownKindOfRow(int row)
{
    if (row < 0 || row >= int(NarrowDownItemTable.size()))
        return -1;
    switch (NarrowDownItemTable[row].inputKind) {
    case 0:
    case 1:
        return TNarrowDownItem::TextTest;
    case 2:
        return TNarrowDownItem::FixedChoice;
    case 3:
        return TNarrowDownItem::YearMonthRange;
    case 4:
        return TNarrowDownItem::Category;
    default:
        return -1;
    }
}

namespace {

// True when the walk over sub from its start ends exactly at its end (no dangling lead byte).
bool EndsOnBoundary(const AnsiString& sub)
{
    // A lead byte at the very end pushes pos one past the size: the single byte 0x83 gives pos 2
    // against size 1, so the result is false. An empty string counts as whole.
    qsizetype pos = 0;
    while (pos < sub.size())
        pos += Cp932::isLeadByteValue(quint8(sub[pos])) ? 2 : 1;
    return pos == sub.size();
}

// sub occurs at byte pos of text, pos being a character boundary, and ends on a boundary of text.
bool OccursAt(const AnsiString& sub, const AnsiString& text, qsizetype pos, bool subWhole)
{
    // Must precede memcmp, which would otherwise read past the end of text. Callers make sure that
    // pos is not negative.
    if (pos + sub.size() > text.size())
        return false;
    if (std::memcmp(text.constData() + pos, sub.constData(), size_t(sub.size())) != 0)
        return false;
    // Equal bytes from a common boundary walk alike, so the end is a boundary when sub's own walk ends
    // whole, or when the text ends there as well.
    return subWhole || pos + sub.size() == text.size();
}

AnsiString FieldText(const TAdrsRow& row, const char* name)
{
    return TrimAnsiText(row.FieldBytes(name));
}

// The row's text for a text test, or nullopt when the row has no text to test.
std::optional<AnsiString> RowText(int item, const TAdrsRow& row, const TNarrowDownContext& context)
{
    // Indexed by item number, so the empty strings hold places and must stay. Items 8 and 10 are
    // built separately below, and 2 and 9 belong to ChoiceMatches.
    static const char* const fields[] = {
        "CustomCode", "Tel",       "",         "Fax",      "",          "Portable1", "Portable2",
        "Pos",        "",          "",         "",         "CorpKanji", "Dptmnt",    "Post",
        "EmployeeNo", "NameKanji", "URL",      "EMail1",   "EMail2",    "Joint1",    "Joint2",
        "Joint3",     "Joint4",    "Joint5",   "Keyword1", "Keyword2",  "Keyword3",  "Keyword4",
        "Keyword5",   "Keyword6",  "Keyword7", "Keyword8", "Note"};
    static_assert(std::size(fields) == 33);
    // The four parts are trimmed and joined without a separator, so a search text may run across
    // two of them, and "begins with" refers to the start of the first part that is not empty.
    if (item == 8) {
        return FieldText(row, "Tdfkn") + FieldText(row, "Adrs1") + FieldText(row, "Adrs2") +
               FieldText(row, "Adrs3");
    }
    if (item == 10) {
        // nullopt differs from an empty text: it makes the test fail even when the condition looks
        // for empty fields.
        if (!context.decipher)
            return std::nullopt;
        return context.decipher(row.FieldBytes("MyNumber"));
    }
    if (item < 0 || item >= int(std::size(fields)) || fields[item][0] == '\0')
        return std::nullopt;
    return FieldText(row, fields[item]);
}

bool TextTestMatches(const TNarrowDownItem& item, const TAdrsRow& row, const TNarrowDownContext& context)
{
    // Checked before RowText, so the number is not deciphered for a user outside admin mode, and
    // even a test for an empty field returns false.
    if (item.item == 10 && context.adminPasswordSet && !context.adminMode)
        return false;
    const std::optional<AnsiString> text = RowText(item.item, row, context);
    if (!text)
        return false;
    // An empty search text selects rows whose field is empty, whatever the condition says.
    if (item.text.isEmpty())
        return text->isEmpty();
    switch (item.condition) {
    case TNarrowDownItem::BeginsWith:
        return OccursAt(item.text, *text, 0, EndsOnBoundary(item.text));
    case TNarrowDownItem::Contains:
        return AnsiPosAtBoundary(item.text, *text) >= 0;
    case TNarrowDownItem::EndsWith: {
        const qsizetype start = text->size() - item.text.size();
        // A start on the second byte of a character is refused: "ソ" is 0x83 0x5C, so a search for
        // the single byte 0x5C must not match its end. The search text can also be longer than the
        // field, which makes start negative.
        if (start < 0 || Cp932::isTrailByteAt(*text, int(start)))
            return false;
        // Passing true is enough because the match ends where the text itself ends.
        return OccursAt(item.text, *text, start, true);
    }
    default:
        return false;
    }
}

bool ChoiceMatches(const TNarrowDownItem& item, const TAdrsRow& row)
{
    // A value1 other than 0 or 1 fails cases 2 and 9 for every row. The caller applies negate
    // afterwards, which turns such a failure into a match.
    switch (item.item) {
    case 2: {
        const bool main = row.FieldInt("TelDiv") == 3;
        return (main && item.value1 == 0) || (!main && item.value1 == 1);
    }
    case 9: {
        const bool priv = row.FieldBool("PrivCorp");
        return (priv && item.value1 == 0) || (!priv && item.value1 == 1);
    }
    case 33: {
        const AnsiString mark = SymbolMarkBytes(item.value1);
        // Without the isEmpty test, a choice that has no mark would match every row whose mark is
        // blank.
        return !mark.isEmpty() && row.FieldBytes("SymbolMark") == mark;
    }
    default:
        return false;
    }
}

bool YearMonthMatches(const TNarrowDownItem& item, const TAdrsRow& row)
{
    bool ok = false;
    const int yearMonth = FieldText(row, "PubDate").toInt(&ok);
    // Both ends are included. An empty or non-numeric field clears ok and does not match, and a
    // range with value1 above value2 matches nothing.
    return ok && item.value1 <= yearMonth && yearMonth <= item.value2;
}

bool CategoryMatches(const TNarrowDownItem& item, const TAdrsRow& row)
{
    // value1 packs both codes as main * 100 + sub: 305 means main 3 and sub 5, while 300 means
    // main 3 with any sub code.
    if (row.FieldInt("CodeMain") != item.value1 / 100)
        return false;
    return item.value1 % 100 == 0 || row.FieldInt("CodeSub") == item.value1 % 100;
}

} // namespace

qsizetype AnsiPosAtBoundary(const AnsiString& sub, const AnsiString& text)
{
    // string_view would find an empty needle at position 0; here it counts as not found.
    if (sub.isEmpty())
        return -1;
    const bool subWhole = EndsOnBoundary(sub);
    // Byte search finds candidates fast; a character walk that only moves forward tells whether a
    // candidate starts on a boundary.
    const std::string_view haystack(text.constData(), size_t(text.size()));
    const std::string_view needle(sub.constData(), size_t(sub.size()));
    // Carries over from one candidate to the next, so the text is walked at most once however many
    // candidates are rejected.
    qsizetype walk = 0;
    size_t from = 0;
    for (;;) {
        const size_t found = haystack.find(needle, from);
        if (found == std::string_view::npos)
            return -1;
        const qsizetype hit = qsizetype(found);
        // The walk may overshoot a candidate that lies inside a character. With text 0x83 0x5C and
        // needle 0x5C, hit is 1 but walk jumps from 0 to 2, so the candidate is dropped.
        while (walk < hit)
            walk += Cp932::isLeadByteValue(quint8(text[walk])) ? 2 : 1;
        if (walk == hit && OccursAt(sub, text, hit, subWhole))
            return hit;
        // Moves on by one byte, not by the needle's length, because a real match may overlap the
        // rejected candidate.
        from = found + 1;
    }
}

namespace {

// An item the row test can evaluate: a known row, the kind of that row, a condition in range.
bool IsValidItem(const TNarrowDownItem& item)
{
    if (item.item < 0 || item.item >= int(NarrowDownItemTable.size()))
        return false;
    // The kind is stored beside the row number and may disagree with it in a file. Without this
    // check a text test could run on a row meant for a choice.
    if (item.kind != NarrowDownKindOfRow(item.item))
        return false;
    if (item.condition < TNarrowDownItem::NotUsed || item.condition > TNarrowDownItem::EndsWith)
        return false;
    // NotUsed is accepted with an empty text, because TextTestMatches then ignores the condition.
    if (item.kind == TNarrowDownItem::TextTest && !item.text.isEmpty() &&
        item.condition == TNarrowDownItem::NotUsed)
        return false;
    return true;
}

} // namespace

bool NarrowDownItemMatches(const TNarrowDownItem& item, const TAdrsRow& row,
                           const TNarrowDownContext& context)
{
    // Items a file may hold that this program cannot evaluate never match.
    if (!IsValidItem(item))
        return false;
    switch (item.kind) {
    case TNarrowDownItem::TextTest:
        return TextTestMatches(item, row, context);
    case TNarrowDownItem::FixedChoice:
        // The inequality flips the result when negate is set. Only choices and categories honour
        // negate; text and range tests ignore it. Invalid items have already returned false above,
        // so negate cannot turn them into matches.
        return ChoiceMatches(item, row) != item.negate;
    case TNarrowDownItem::YearMonthRange:
        return YearMonthMatches(item, row);
    case TNarrowDownItem::Category:
        return CategoryMatches(item, row) != item.negate;
    default:
        return false;
    }
}

bool MatchesNarrowDown(const TNarrowDownCondition& condition, const TAdrsRow& row,
                       const TNarrowDownContext& context)
{
    // Needed as a case of its own: with no items and andFlag false, the loop below would fall
    // through to false and hide every row.
    if (condition.items.isEmpty() || context.disabled)
        return true;
    for (const TNarrowDownItem& item : condition.items) {
        const bool result = NarrowDownItemMatches(item, row, context);
        // For AND the first false decides, for OR the first true. If no item decides, all results
        // equalled andFlag, so that is the answer.
        if (result != condition.andFlag)
            return result;
    }
    return condition.andFlag;
}

bool WriteNarrowDownCondition(QDataStream& out, const TNarrowDownCondition& condition)
{
    // Any item that was read is written back as it was; only what the byte layout cannot hold is refused.
    if (condition.items.size() > 255)
        return false;
    // All items are checked before the first byte goes out, so a refusal leaves the stream
    // untouched.
    for (const TNarrowDownItem& item : condition.items) {
        if (item.item < 0 || item.item > 255 || item.kind < 0 || item.kind > 255 || item.condition < -128 ||
            item.condition > 127)
            return false;
    }
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint8(condition.items.size());
    for (const TNarrowDownItem& item : condition.items) {
        // The layout is item, kind, a payload that depends on the kind, condition, negate. A text
        // item of 3 bytes takes 1 + 1 + 4 + 3 + 1 + 1 = 11 bytes; with the count and the AND flag
        // the whole condition is 13.
        out << quint8(item.item) << quint8(item.kind);
        switch (item.kind) {
        case TNarrowDownItem::TextTest:
            out << qint32(item.text.size());
            if (!item.text.isEmpty())
                out.writeRawData(item.text.constData(), int(item.text.size()));
            break;
        case TNarrowDownItem::FixedChoice:
        case TNarrowDownItem::Category:
            out << item.value1;
            break;
        case TNarrowDownItem::YearMonthRange:
            out << item.value1 << item.value2;
            break;
        }
        out << qint8(item.condition) << quint8(item.negate ? 1 : 0);
    }
    out << quint8(condition.andFlag ? 1 : 0);
    // The stream keeps its first error, so this one check covers all the writes above.
    return out.status() == QDataStream::Ok;
}

bool ReadNarrowDownCondition(QDataStream& in, TNarrowDownCondition& condition)
{
    // Parsing goes into a local list and condition is filled only at the end, so every failure
    // leaves it empty rather than half read.
    condition.clear();
    in.setByteOrder(QDataStream::LittleEndian);
    const auto ok = [&in] { return in.status() == QDataStream::Ok; };

    quint8 count = 0;
    in >> count;
    if (!ok())
        return false;
    QList<TNarrowDownItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        TNarrowDownItem item;
        quint8 number = 0;
        quint8 kind = 0;
        in >> number >> kind;
        if (!ok())
            return false;
        item.item = number;
        item.kind = kind;
        switch (item.kind) {
        case TNarrowDownItem::TextTest: {
            qint32 length = 0;
            in >> length;
            // Checked before resize, so a damaged length of two billion fails at once instead of
            // allocating that much memory.
            if (!ok() || length < 0 || !in.device() || length > in.device()->bytesAvailable())
                return false;
            item.text.resize(length);
            if (length > 0 && in.readRawData(item.text.data(), length) != length)
                return false;
            break;
        }
        case TNarrowDownItem::FixedChoice:
        case TNarrowDownItem::Category:
            in >> item.value1;
            break;
        case TNarrowDownItem::YearMonthRange:
            in >> item.value1 >> item.value2;
            break;
        default:
            break; // other kinds carry nothing, and never match
        }
        qint8 match = 0;
        quint8 negate = 0;
        in >> match >> negate;
        // Also covers the value1 and value2 reads above, since a failed read stays in the stream's
        // status.
        if (!ok())
            return false;
        // Read as signed, matching the writer: byte 0xFF comes back as -1.
        item.condition = match;
        item.negate = negate != 0;
        items.append(item);
    }
    quint8 andFlag = 0;
    in >> andFlag;
    if (!ok())
        return false;
    condition.items = items;
    condition.andFlag = andFlag != 0;
    return true;
}

bool LoadNarrowDownFile(const QString& fileName, TNarrowDownCondition& condition)
{
    // After any failure the condition is empty, and MatchesNarrowDown then lets every row through.
    condition.clear();
    QFile file;
    if (!RegularFile::OpenWhole(fileName, file))
        return false;
    QByteArray bytes = file.readAll();
    // The buffer reads from bytes without taking ownership, so bytes has to outlive it. Being in
    // memory, it also gives the reader an exact bytesAvailable for its length check.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    TNarrowDownCondition loaded;
    // Only a short read is damage; bytes after the AND flag are left alone.
    if (!ReadNarrowDownCondition(in, loaded))
        return false;
    condition = loaded;
    return true;
}

namespace {

void ShowSaveFailure(QWidget* owner)
{
    MsgSeam::Request request;
    request.owner = owner;
    request.text = QStringLiteral("絞り込み条件が保存できませんでした  ");
    request.caption = QStringLiteral("Tovarel");
    request.flags = MsgSeam::MbOk | MsgSeam::MbIconStop;
    MsgSeam::Show(request);
}

} // namespace

bool SaveNarrowDownFile(const QString& fileName, const TNarrowDownCondition& condition, QWidget* owner)
{
    // An empty condition is represented by having no file, so saving one deletes the file; a file
    // that is already absent counts as success.
    if (condition.items.isEmpty()) {
        // A file left behind would bring the old narrowing back on the next start.
        if (QFile::exists(fileName) && !QFile::remove(fileName)) {
            ShowSaveFailure(owner);
            return false;
        }
        return true;
    }
    QByteArray bytes;
    {
        // Encodes in memory first, so a condition the layout cannot hold is refused while the
        // existing file is still untouched. The scope ends the stream before bytes is handed on.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        if (!WriteNarrowDownCondition(out, condition)) {
            ShowSaveFailure(owner);
            return false;
        }
    }
    if (!FileSync::SaveWhole(fileName, bytes)) {
        ShowSaveFailure(owner);
        return false;
    }
    return true;
}
