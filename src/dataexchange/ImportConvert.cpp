/*
 * Turns the texts of one imported row into the fields of an address record. BuildAppendRecord
 * fills a new record from the row, while ApplyUpdateFields writes the mapped items into an
 * existing record and tells whether anything changed. Both number the items from 1, read them at
 * index item - 1, and share the converters for telephones, postal codes, addresses, names and
 * dates. A value that cannot be stored is refused by an exception, which ends the work on that
 * row; a cut text or an unmatched name goes into the optional TImportNotes and the work goes on.
 * Lists, checks, completion and the clock come in through TImportLookups, so the results depend on
 * what the caller puts there.
 */
#include "dataexchange/ImportConvert.h"

#include "core/FontSub.h"

#include <QRegularExpression>

#include <string_view>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

namespace {

// Widths of the table's phone and month fields.
constexpr int PhoneWidth = 11;
constexpr int PubDateWidth = 6;

AnsiString trim(const AnsiString& text)
{
    return TrimAnsiText(text);
}
AnsiString cut(const AnsiString& text, int n)
{
    return TruncateMbcs(text, n);
}

// Cut to n bytes; a cut that drops more than blanks is noted for the item.
AnsiString noteCut(TImportNotes* notes, int item, const AnsiString& text, int n)
{
    // The comparison below relies on the cut text being the front part of the original. Without
    // notes the text is cut all the same, just without a record of it.
    AnsiString out = cut(text, n);
    if (notes && out.size() < text.size() && !trim(text.mid(out.size())).isEmpty())
        notes->Cut(item);
    return out;
}

// The words are UTF-8 literals, so each is converted to the table's encoding before the
// comparison. The match is exact in case, width and blanks, which is why callers pass trimmed
// text.
bool oneOf(const AnsiString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text == ToAnsi(QString::fromUtf8(w)))
            return true;
    return false;
}

// A name item's wide text: as read when the file was UTF-8, else decoded from its CP932 text.
QString wideItem(const TImportTexts& texts, const std::vector<QString>& wide, int item, bool trimmed)
{
    // The wide texts may be missing or shorter than the row, so the index is tested first. Item
    // 24, for instance, is looked for at index 23.
    const std::size_t at = std::size_t(item - 1);
    if (at < wide.size())
        return trimmed ? TrimBlanks(wide[at]) : wide[at];
    return ToWide(trimmed ? trim(texts[at]) : texts[at]);
}

// A joint name as an update writes it: trailing blanks dropped, leading ones kept as the append keeps them
// (a half-width one places or joins the name in print).
QString jointText(QString text)
{
    // Every code unit up to 0x20 counts as a blank here, control characters included. A trailing
    // ideographic space (U+3000) lies above that limit and stays.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 0x20)
        --end;
    text.truncate(end);
    return text;
}

// The width n applies to the encoded text, not to the characters of the name, so a name is cut
// well before it has n characters.
AnsiString hexName(const QString& text, int n, int item = 0, TImportNotes* notes = nullptr)
{
    return noteCut(notes, item, WideToHexText(text), n);
}

AnsiString encipher(const AnsiString& text, int plainMax, int cipherMax, int item, TImportNotes* notes)
{
    // The plain text is cut first, so that a note tells of lost input and not of lost cipher text.
    // An empty text stays empty instead of being enciphered, which keeps an unused field
    // recognisable as empty.
    const AnsiString plain = noteCut(notes, item, text, plainMax);
    return plain.isEmpty() ? AnsiString() : cut(EncryptFieldText(plain, FieldCipherKey), cipherMax);
}

// Index of the first equal name, or else of the first that differs only in character width; -1 for none.
template <class Names, class Name> int nameIndex(const AnsiString& text, const Names& names, Name nameOf)
{
    // The exact pass runs over the whole list before widths are ignored. If a full-width "ＡＢＣ"
    // stands at 0 and a half-width "ABC" at 1, the text "ABC" gives 1, not 0. Of equal names the
    // first wins.
    for (int i = 0; i < int(names.size()); ++i)
        if (nameOf(names[i]) == text)
            return i;
    const AnsiString half = ToHalfWidth(text);
    for (int i = 0; i < int(names.size()); ++i)
        if (ToHalfWidth(nameOf(names[i])) == half)
            return i;
    return -1;
}

int groupIndex(const AnsiString& text, const QStringList& names, TImportNotes* notes)
{
    // The position in the list is itself the group number that gets stored. For -1 the append
    // falls back to group 0, while the update keeps the stored group.
    const int at = nameIndex(text, names, [](const QString& n) { return ToAnsi(n); });
    if (at < 0 && notes)
        notes->groupUnmatched = true;
    return at;
}

std::optional<qint32> senderRecNo(const AnsiString& title, const TImportLookups& lookups, TImportNotes* notes)
{
    const int at =
        nameIndex(title, lookups.senders, [](const auto& s) -> const AnsiString& { return s.first; });
    // Nothing is returned for an unknown title, so that the caller can tell it from a found
    // sender. What is stored for a match is the record number paired with the title, not its place
    // in the list.
    if (at < 0) {
        if (notes)
            notes->senderUnmatched = true;
        return std::nullopt;
    }
    return lookups.senders[at].second;
}

bool isMajor(const TImportLookups& l, int code)
{
    // The code checks are optional functions; without one no code is accepted.
    return l.isMajorCode && l.isMajorCode(code);
}
bool isMinor(const TImportLookups& l, int major, int code)
{
    // The code expected here is the combined one: callers pass major * 100 + minor, so major 3
    // with minor 7 is asked for as 307.
    return l.isMinorCode && l.isMinorCode(major, code);
}

// Digits of the text as a number, or -1 when there are none or too many.
int digitsValue(const AnsiString& text)
{
    const AnsiString d = ImportDigits(text);
    bool ok = false;
    // Nine digits always fit an int, so longer texts are refused by their length alone. An empty
    // digit text fails in toInt and also ends as -1, which leaves 0 free as a real value.
    const int v = d.size() <= 9 ? d.toInt(&ok) : -1;
    return ok ? v : -1;
}

std::array<QString, 5> storedJoints(const TAdrsDataRec& rec)
{
    // Reads the joint names back from the record, so an update must call this after it has written
    // the new names.
    std::array<QString, 5> out;
    for (int k = 0; k < 5; ++k)
        out[k] = TrimBlanks(HexTextToWide((rec.*AdrsJointFields[k]).text())); // t is trimmed too
    return out;
}

} // namespace

AnsiString ImportDigits(const AnsiString& text)
{
    return KeepNumberChars(text, KeepDigits);
}

AnsiString ImportPhoneDigits(const AnsiString& text)
{
    // Blanks and widths are settled before the test for +81, so that a prefix in full-width
    // characters or after a blank can be recognised.
    const AnsiString t = trim(ToHalfWidth(text));
    if (!t.startsWith("+81"))
        return ImportDigits(t);
    // International form: the country code stands for the leading 0 ("+81 (0)3 ..." keeps its own).
    const AnsiString rest = ImportDigits(t.mid(3));
    // "+81 3-1234-5678" leaves 312345678 and becomes 0312345678. A bare "+81" gives "0", which is
    // not empty and therefore still goes through the number check in ImportPhone.
    return rest.startsWith('0') ? rest : "0" + rest;
}

AnsiString RenumberPhone(const AnsiString& d)
{
    // The rewriting is for short, older numbers; one with 11 digits already has the new length and
    // passes unchanged.
    if (d.size() < 4 || d.size() > 10)
        return d;
    // The second digit of the old prefix moves behind the new one, making the number a digit
    // longer: 0301234567 becomes 090 + 3 + 1234567, that is 09031234567. The prefixes 050 and 060
    // go to 070 in the same way.
    const AnsiString head = d.left(3);
    if (head == "010" || head == "020" || head == "030" || head == "040" || head == "080")
        return "090" + d.mid(1, 1) + d.mid(3);
    if (head == "050" || head == "060")
        return "070" + d.mid(1, 1) + d.mid(3);
    // The length test keeps a complete ten-digit 06 number as it is. The nine digits 061234567
    // become 0661234567.
    if (d.startsWith("06") && d.size() < 10)
        return "066" + d.mid(2);
    return d;
}

AnsiString Convert0720Prefix(const AnsiString& d, const QDate& today)
{
    // The date is passed in, not read from the clock here. From 2000 on, 0720123456 becomes
    // 0728123456; the length stays the same, and a bare 0720 is left alone.
    if (today >= QDate(2000, 1, 1) && d.size() > 4 && d.startsWith("0720"))
        return "0728" + d.mid(4);
    return d;
}

bool IsExponentNumber(const AnsiString& text)
{
    // The pattern spans the whole cell, so "9.01235E+10" matches but a number with a note behind
    // it does not. Such a text has lost its last digits, and the telephone number cannot be
    // recovered from it.
    static const QRegularExpression exponent(QStringLiteral("^[0-9]+(\\.[0-9]*)?[eE][+-]?[0-9]+$"));
    return exponent.match(QString::fromLatin1(trim(ToHalfWidth(text)))).hasMatch();
}

namespace {

bool isJapanesePhone(const std::string& digits)
{
    using namespace i18n::phonenumbers;
    // JP serves twice: as the default region for a number written without a country code, and as
    // the region the parsed number must belong to. A text that does not parse counts as invalid.
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    return util.Parse(digits, "JP", &number) == PhoneNumberUtil::NO_PARSING_ERROR &&
           util.IsValidNumberForRegion(number, "JP");
}

// The cell with full-width forms, the ideographic space and the dashes an input method types as their
// half-width forms, one character for one, so that a position in it is one in the cell.
QString phoneForms(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        // The full-width range is shifted as a block: U+FF13 gives 0xFF13 - 0xFF01 + 0x21 = 0x33,
        // the digit 3. Replacing instead of inserting or removing is what lets FindImportPhone
        // take the rest from the original cell.
        const char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E)
            ch = QChar(char16_t(c - 0xFF01 + 0x21));
        else if (c == 0x3000)
            ch = u' ';
        else if (c == 0x30FC || c == 0xFF70 || (c >= 0x2010 && c <= 0x2015) || c == 0x2212)
            ch = u'-';
    }
    return out;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit also accepts digits of other scripts, which could not be appended to the
    // plain char string in firstNumberByGroups.
    return c >= u'0' && c <= u'9';
}

// Characters that stand inside one written number.
bool isNumberMark(QChar c)
{
    return c == u'-' || c == u' ' || c == u'(' || c == u')' || c == u'.';
}

// The matcher runs numbers joined by a slash-like sign or a tilde into one candidate that is no number:
// the shortest run of digit groups from the cell's first digit, joined only by the marks inside a number,
// that is a valid number. Its end in the cell, or nothing.
std::optional<std::pair<AnsiString, qsizetype>> firstNumberByGroups(const QString& forms)
{
    // Text before the first digit is skipped, whatever it is; a plus sign counts only if it stands
    // directly before that digit.
    qsizetype i = 0;
    while (i < forms.size() && !isAsciiDigit(forms[i]))
        ++i;
    if (i == forms.size())
        return std::nullopt;
    const bool international = i > 0 && forms[i - 1] == u'+';
    std::string digits;
    for (; i < forms.size(); ++i) {
        if (isAsciiDigit(forms[i])) {
            // The digits pile up over the groups. More than 13 of them are too many for a number,
            // and the search gives up.
            digits += char(forms[i].unicode());
            if (digits.size() > 13)
                return std::nullopt;
            // A number may end only where a digit group ends, so nothing is tested in the middle
            // of a group.
            if (i + 1 < forms.size() && isAsciiDigit(forms[i + 1]))
                continue;
            // A copy is tested, so that the digits gathered so far can still grow with the next
            // group.
            std::string national = digits;
            if (international) {
                // After a plus only Japan's country code is accepted. It is removed and a 0 put in
                // its place unless one was written: 81312345678 becomes 0312345678.
                if (national.rfind("81", 0) != 0)
                    return std::nullopt;
                national.erase(0, 2);
                if (national.empty() || national[0] != '0')
                    national.insert(0, 1, '0');
            }
            // For "03-1234-5678/9" the groups give 03, then 031234, then 0312345678. The last is
            // valid, so the search ends right behind it and "/9" is left as the rest. Shorter runs
            // are tried first, which keeps a following number out.
            if (national.size() > 2 && national[0] == '0' && isJapanesePhone(national))
                return std::make_pair(AnsiString::fromStdString(national), i + 1);
        } else if (!isNumberMark(forms[i])) {
            // Any other sign ends the search, since the digits behind it belong to something else.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

bool IsValidImportPhone(const AnsiString& d, const TImportLookups& lookups)
{
    // The caller's check has the first word. It may answer yes or no, or return nothing and so
    // leave the decision to the numbering plan below.
    if (lookups.validPhone)
        if (const std::optional<bool> valid = lookups.validPhone(d))
            return *valid;
    // The leading 0 is tested separately because the library also accepts a national number
    // written without it.
    return d.startsWith('0') && !d.startsWith("00") && isJapanesePhone(d.toStdString());
}

std::optional<TImportPhoneMatch> FindImportPhone(const QString& text, bool* laterNumber)
{
    using namespace i18n::phonenumbers;
    // Reset first, so that a true value on return speaks of this cell and not of an earlier one.
    if (laterNumber)
        *laterNumber = false;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    const QString forms = phoneForms(text);
    const std::string utf8 = forms.toStdString();
    // The matcher reports only valid numbers and gives up after five failed candidates, which
    // bounds the time a long note can take.
    PhoneNumberMatcher matcher(util, utf8, "JP", PhoneNumberMatcher::VALID, 5);
    PhoneNumberMatch match;
    // A number of another country counts as no match here, and the cell gets a second chance with
    // the search by groups.
    if (!matcher.HasNext() || !matcher.Next(&match) || match.number().country_code() != 81) {
        const auto found = firstNumberByGroups(forms);
        if (!found)
            return std::nullopt;
        return TImportPhoneMatch{found->first, text.mid(found->second).trimmed()};
    }
    // A digit before the match: the cell's first number is no valid one, and the second is not its number.
    const QString before = QString::fromStdString(utf8.substr(0, std::size_t(match.start())));
    // Returning nothing here keeps the second number from being stored in place of a faulty first
    // one; laterNumber lets ImportPhone give that as the reason for the refusal.
    if (std::any_of(before.cbegin(), before.cend(), isAsciiDigit)) {
        if (laterNumber)
            *laterNumber = true;
        return std::nullopt;
    }
    std::string national;
    util.GetNationalSignificantNumber(match.number(), &national);
    // An extension the matcher took in ("ext.12", "#12") is no part of the number: it goes with the rest.
    const QString raw = QString::fromStdString(match.raw_string());
    // "03-1234-5678 ext.12" has 12 digits, 2 of them in the extension, so 10 belong to the number.
    qsizetype digits = std::count_if(raw.cbegin(), raw.cend(), [](QChar c) { return c.isDigit(); }) -
                       qsizetype(match.number().extension().size());
    // Walks over as many digits as the number has. In that example it stops behind the 8, and
    // "ext.12" becomes part of the rest.
    qsizetype end = 0;
    for (; end < raw.size() && digits > 0; ++end)
        if (raw[end].isDigit())
            --digits;
    // The national significant number comes without its leading 0, so that is put back. The match
    // position counts UTF-8 bytes, whereas the rest is cut from the original text in QString
    // units; the length of the text before the match converts one into the other.
    return TImportPhoneMatch{'0' + AnsiString::fromStdString(national),
                             text.mid(before.size() + end).trimmed()};
}

AnsiString ImportPhone(const AnsiString& text, int item, const TImportLookups& lookups, TImportNotes* notes)
{
    // This comes before the digits are gathered, because those of "9.01235E+10" would otherwise
    // run together into a false number.
    if (IsExponentNumber(text))
        throw EImportValueError(TImportRefusal::PhoneExponent, item);
    // The two mobile items skip the renumbering and the 0720 rule, and are checked as written.
    const bool mobile = item == 7 || item == 8;
    // The rules, then the numbering plan: a number too short or too long is never stored.
    const auto rules = [&](const AnsiString& digits, TImportRefusal refusal) {
        // The check sees the converted number, not the typed one, so an old number passes if its
        // present form is valid. The renumbering comes first and the 0720 rule works on its
        // result.
        const AnsiString number =
            mobile ? digits : cut(Convert0720Prefix(cut(RenumberPhone(digits), 13), lookups.today), 13);
        if (!IsValidImportPhone(number, lookups))
            throw EImportValueError(refusal, item);
        return number;
    };
    const AnsiString d = cut(ImportPhoneDigits(text), 13);
    // A cell without digits is no error and gives an empty number; the update then decides between
    // clearing the field and keeping it.
    if (d.isEmpty())
        return d;
    // A cell with an extension, a second number or a note after the number: its digits run together are
    // nobody's number. Searching a cell for its numbers is slow; a lone number, as most cells hold, needs
    // none.
    const AnsiString half = trim(ToHalfWidth(text));
    const auto only = [&](std::string_view marks) {
        return std::all_of(half.cbegin(), half.cend(), [&](char c) {
            return (c >= '0' && c <= '9') || marks.find(c) != std::string_view::npos;
        });
    };
    // A blank is not among the marks here, as it may separate two numbers. A cell with blanks, or
    // with more than 11 digits, is searched first.
    const bool lone = only("-()+.") && ImportDigits(half).size() <= PhoneWidth;
    if (!lone) {
        bool laterNumber = false;
        if (const std::optional<TImportPhoneMatch> found = FindImportPhone(ToWide(text), &laterNumber)) {
            // A number found inside a cell passes the same conversion and check as a lone one, and
            // only then is the rest noted as dropped.
            const AnsiString number = rules(found->digits, TImportRefusal::PhoneInvalid);
            if (notes && !found->rest.isEmpty())
                notes->dropped.append({item, found->rest});
            return number;
        }
        // The order matters: a valid number behind a faulty one gets its own refusal before the
        // general one can apply.
        if (laterNumber)
            throw EImportValueError(TImportRefusal::PhoneNotFirst, item);
        // Beside the digits only what a written number holds: they are one number, checked below.
        if (!only("-()+. "))
            throw EImportValueError(TImportRefusal::PhoneInvalid, item);
    }
    // What arrives here is a lone number, or one with blanks that the search did not recognise. An
    // international number already has its 0 from ImportPhoneDigits.
    if (d.startsWith('0'))
        return rules(d, TImportRefusal::PhoneInvalid);
    // No Japanese number starts with 1 to 9: a spreadsheet took the 0 for a number's leading zero. The 0 put
    // back is a guess; renumbering on top of it would make up a number (6904-5934 is no Osaka number), so
    // the number is kept only as it reads with its 0.
    const AnsiString restored = cut('0' + d, 13);
    if (!IsValidImportPhone(restored, lookups))
        throw EImportValueError(TImportRefusal::PhoneNoZero, item);
    return restored;
}

AnsiString ImportMyNumber(const AnsiString& text, int item, TImportNotes* notes)
{
    // Full-width digits are made half-width before everything but digits is dropped. A cell
    // without digits leaves the field empty.
    return encipher(ImportDigits(ToHalfWidth(text)), 13, 34, item, notes);
}

AnsiString ImportProtectMemo(const AnsiString& text, int item, TImportNotes* notes)
{
    // The text is taken as it stands, blanks included, and enciphered after the cut to 60 bytes.
    return encipher(text, 60, 130, item, notes);
}

qint32 ImportCoordinate(const AnsiString& text)
{
    const AnsiString t = trim(text);
    // 0 stands for "no coordinate". Texts of 11 or more characters become 0 unparsed, whatever
    // they contain.
    if (t.isEmpty() || t == "0" || t.size() >= 11)
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // A shorter text that is not a whole number, such as "35.68", is refused by an exception and
    // not taken as 0.
    if (!ok)
        throw EConvertError("'" + t.toStdString() + "' is not a valid integer value");
    // At most 10 characters arrive here, so a negative value has no more than nine digits and
    // fits. Only the upper end needs the test: 2147483648 gives 0.
    return v <= 2147483647 ? qint32(v) : 0;
}

std::optional<QByteArrayList> ImportLines(const AnsiString& text)
{
    // No text means no value at all, which is different from a list holding one empty line.
    // Otherwise each tab starts a new line, so "a\t" gives "a" and an empty one.
    if (text.isEmpty())
        return std::nullopt;
    return text.split('\t');
}

AnsiString ImportProtectNote(const AnsiString& text, TImportNotes* notes)
{
    // The cut comes after the replacement, so each line break counts as two of the 1000 bytes.
    return noteCut(notes, ImportItem::ProtectNote, AnsiString(text).replace('\t', "\r\n"), 1000);
}

AnsiString ImportSymbolMark(const AnsiString& text)
{
    const AnsiString t = trim(text);
    // Only a mark from the fixed list is stored; any other text leaves the record without one.
    for (const char* mark : SymbolMarks)
        if (t == ToAnsi(QString::fromUtf8(mark)))
            return t;
    return {};
}

qint32 ImportSymbolColor(const AnsiString& text)
{
    constexpr qint32 Fallback = 8380223;
    bool ok = false;
    const AnsiString t = trim(text);
    // Checking each character keeps out signs and a 0x prefix, which toUInt might accept. The cast
    // to uchar is needed because isxdigit is undefined for negative values, and bytes of Japanese
    // text can be negative as char.
    const bool hex = !t.isEmpty() && t.size() <= 8 &&
                     std::all_of(t.cbegin(), t.cend(), [](char c) { return std::isxdigit(uchar(c)); });
    // Up to eight hex digits fit 32 bits: "FF" gives 255, while "FFFFFFFF" becomes -1 in the
    // signed result. An empty or unreadable text gets the fallback.
    const quint32 v = hex ? t.toUInt(&ok, 16) : 0;
    return ok ? qint32(v) : Fallback;
}

TImportAddress SplitImportAddress(const AnsiString& item10, const AnsiString& item11,
                                  const AnsiString& item12)
{
    TImportAddress a;
    // A cut line runs on into the next: cut at a blank, never inside a number or a word in Latin letters.
    const auto splitAt = [](const AnsiString& text, int n, AnsiString& head) {
        auto [first, rest] = CutAddressLine(text, n);
        head = first;
        return rest;
    };
    AnsiString overflow;
    const AnsiString first = trim(item10);
    // With item 10 empty there is neither a prefecture nor an overflow, and the second line starts
    // with item 11 itself.
    if (!first.isEmpty()) {
        AnsiString rest;
        SplitPrefecture(first, a.tdfkn, rest);
        a.tdfkn = cut(a.tdfkn, 8);
        overflow = splitAt(rest, AddressLineWidths[0], a.adrs1);
        a.overflow1 = !overflow.isEmpty();
    }
    // The overflow goes in front with nothing between: "B201" left over and "Heights" in item 11
    // make "B201Heights". The flags record that a line spilled, so that an update also writes the
    // next line when its item is not mapped.
    overflow = splitAt(overflow + trim(item11), AddressLineWidths[1], a.adrs2);
    a.overflow2 = !overflow.isEmpty();
    // The notes are local because this function only finds out about the cut. The callers report
    // it, the update only if it really writes the third line.
    TImportNotes notes;
    a.adrs3 = noteCut(&notes, 12, overflow + trim(item12), 116);
    a.cut3 = !notes.Empty();
    return a;
}

int ImportJointOwner(const QString& t, const QString& name, const std::array<QString, 5>& joints)
{
    // 0 is the main person, 1 to 5 a joint name, and -1 a text that fits nobody. The main name is
    // tested first, so it wins over a joint with the same name.
    if (t.isEmpty() || t == name || t == u"本人" || t == u"0")
        return 0;
    static const QString fullDigits = QStringLiteral("１２３４５");
    for (int k = 1; k <= 5; ++k) {
        // An empty joint cannot be chosen, not even by its number: "2" or "連名２" gives 2 only if
        // the second joint has a name.
        const QString& joint = joints[k - 1];
        if (!joint.isEmpty() &&
            (t == joint || t == QStringLiteral("連名") + fullDigits.at(k - 1) || t == QString::number(k)))
            return k;
    }
    return -1;
}

std::optional<QDateTime> ImportTimestamp(const AnsiString& date, const AnsiString& time, bool requireTime)
{
    const AnsiString d = ImportDigits(date);
    AnsiString t = ImportDigits(time);
    // The digits are read by position, so month and day need two each: "2024/1/5" has only six
    // digits and gives nothing. Digits beyond the eighth are ignored.
    if (d.size() < 8)
        return std::nullopt;
    // A missing or short time becomes midnight for an append; an update asks for a full time and
    // otherwise gets nothing.
    if (t.size() < 6) {
        if (requireTime)
            return std::nullopt;
        t = "000000";
    }
    const QDate day(d.left(4).toInt(), d.mid(4, 2).toInt(), d.mid(6, 2).toInt());
    const QTime clock(t.left(2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt());
    // Rejects what has enough digits but does not exist, such as 30 February or hour 25.
    if (!day.isValid() || !clock.isValid())
        return std::nullopt;
    return QDateTime(day, clock);
}

AnsiString ImportPostalDigits(const AnsiString& text, const AnsiString& address,
                              const TImportLookups& lookups)
{
    // Spreadsheets write full-width digits as readily as half-width ones, and a code they took for a number
    // with its decimals: 600001.0 is 060-0001, not 600-0010.
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+)\\.0+$"));
    const AnsiString half = trim(ToHalfWidth(text));
    const QRegularExpressionMatch number = decimal.match(QString::fromLatin1(half));
    const AnsiString digits = number.hasMatch() ? number.captured(1).toLatin1() : ImportDigits(half);
    // Only six digits are taken for a code that lost its leading 0. Other lengths go back
    // unchanged, and the callers refuse those that are neither empty nor seven digits long.
    if (digits.size() != 6)
        return digits;
    const AnsiString code = '0' + digits;
    // The restored 0 is a guess that the address has to confirm. Without a lookup function it
    // counts as an unknown code and is refused.
    const TPostalFit fit =
        lookups.postalFit ? lookups.postalFit(code, trim(address)) : TPostalFit::UnknownCode;
    if (fit != TPostalFit::Fits)
        throw EImportPostalError(fit);
    return code;
}

// Builds the record in an order that matters: the address is split before the postal code is
// checked against it, completion runs before the code's length is judged, and the joint names are
// in place before the owner is sought. A refused value throws, so no partial record is returned.
TAdrsDataRec BuildAppendRecord(const TImportTexts& texts, const TImportOptions& options,
                               const TImportLookups& lookups, const TImportWideTexts& wide,
                               TImportNotes* notes)
{
    const auto name = [&](int item, bool trimmed) { return wideItem(texts, wide, item, trimmed); };
    const auto text = [&](int item) -> const AnsiString& { return texts[std::size_t(item - 1)]; };
    const auto trimmed = [&](int item) { return trim(text(item)); };
    // The item's trimmed text cut to its field, the cut noted.
    const auto fit = [&](int item, int n) { return noteCut(notes, item, trimmed(item), n); };
    const auto phone = [&](int item) {
        return noteCut(notes, item, ImportPhone(text(item), item, lookups, notes), PhoneWidth);
    };
    TAdrsDataRec rec;

    // An unknown group name gives -1, which is raised to group 0; the note keeps the miss visible.
    rec.Group = qMax(0, trimmed(1).isEmpty() ? 0 : groupIndex(trimmed(1), lookups.groupNames, notes));
    // Longer codes are refused before (the run's check), never cut here.
    rec.CustomCode = cut(trimmed(2), decltype(rec.CustomCode)::Capacity);
    rec.Tel = phone(3);
    rec.TelDiv = oneOf(trimmed(4), {"代表", "代表電話"}) ? 3 : 0;
    rec.Fax = phone(5);
    rec.PubDate = cut(ImportDigits(text(6)), PubDateWidth);
    rec.Portable1 = phone(7);
    rec.Portable2 = phone(8);

    const TImportAddress address = SplitImportAddress(text(10), text(11), text(12));
    rec.Tdfkn = trim(address.tdfkn);
    rec.Adrs1 = trim(address.adrs1);
    rec.Adrs2 = trim(address.adrs2);
    rec.Adrs3 = trim(address.adrs3);
    if (address.cut3 && notes)
        notes->Cut(12);
    rec.AdrsKana = fit(13, 100);

    const AnsiString whole = WholeImportAddress(address);
    AnsiString postal = ImportPostalDigits(text(9), whole, lookups);
    AnsiString jis = trimmed(14);
    AnsiString kajo;
    rec.Latitude = ImportCoordinate(text(15));
    rec.Longitude = ImportCoordinate(text(16));
    const bool postalDone = postal.size() == 7;
    const bool jisDone = ImportDigits(jis).size() == 5;
    // One coordinate alone is not enough; both must differ from 0 to count as given.
    const bool coordsDone = rec.Latitude != 0 && rec.Longitude != 0;
    // Completion needs an address and at least one gap. Postal code, municipality and coordinates
    // are then judged separately, so what the file supplied in full stays.
    if (!options.noCompletion && lookups.complete && !whole.isEmpty() &&
        !(postalDone && jisDone && coordsDone)) {
        if (const std::optional<TImportCompletion> found = lookups.complete(whole)) {
            // A town under several codes gets none: the file's own code stands then.
            const AnsiString completed = ImportDigits(found->postal.left(9));
            if (!postalDone && !completed.isEmpty())
                postal = completed;
            // The block code has no item of its own and comes only from here. If the file brought
            // a five-digit municipality code, the block code therefore stays empty.
            if (!jisDone) {
                jis = trim(found->municipality);
                kajo = trim(found->block);
            }
            // Both coordinates are replaced together, so that a single one from the file is not
            // paired with one from another source.
            if (!coordsDone) {
                rec.Latitude = found->latitude;
                rec.Longitude = found->longitude;
            }
        }
    }
    // Judged only now, because completion may have replaced a code of the wrong length. One that
    // is still neither empty nor seven digits long refuses the row.
    if (!postal.isEmpty() && postal.size() != 7)
        throw EImportValueError(TImportRefusal::PostalLength, 9);
    rec.Pos = postal;
    rec.JisCode = trim(cut(jis, 5));
    rec.KajoCode = trim(cut(kajo, 6));

    // Anything but the listed company words makes a private entry, an empty cell included.
    rec.PrivCorp = !oneOf(trimmed(17), {"会社", "法人", "0"});
    // The company rule can overrule item 17, but with privCorpFirst only where that item is empty.
    // A filled company name then makes every such row a company, or with allCompany off only those
    // without a personal name.
    if (options.companyRule && !trimmed(19).isEmpty() && (!options.privCorpFirst || trimmed(17).isEmpty()))
        rec.PrivCorp = options.allCompany ? false : !trimmed(24).isEmpty();
    rec.MyNumber = ImportMyNumber(text(18), 18, notes);
    rec.CorpKanji = fit(19, 112);
    rec.CorpKana = fit(20, 80);
    rec.Dptmnt = fit(21, 100);
    rec.Post = fit(22, 50);
    rec.EmployeeNo = fit(23, 15);
    rec.NameKanji = hexName(name(24, true), 75, 24, notes);
    rec.NameKana = fit(25, 25);
    rec.Honor = fit(26, 10);
    rec.IgnoreName = oneOf(trimmed(27), {"印刷しない", "未印刷", "1"});
    rec.URL = fit(28, 128);
    rec.EMail1 = fit(29, 64);
    rec.EMail2 = fit(30, 64);

    std::array<QString, 5> joints;
    for (int k = 1; k <= 5; ++k) {
        // The stored joint name keeps its leading blanks, while the trimmed form beside it serves
        // to find the owner.
        rec.*AdrsJointFields[k - 1] = hexName(name(30 + k, false), 55, 30 + k, notes);
        joints[k - 1] = name(30 + k, true);
        // Without a name the title, number and print flag of this joint are not read, so they
        // cannot stay behind without a person.
        if (trimmed(30 + k).isEmpty())
            continue;
        rec.*AdrsJointHonorFields[k - 1] = trim(fit(35 + k, 10));
        rec.*AdrsJointMyNumberFields[k - 1] = ImportMyNumber(text(40 + k), 40 + k, notes);
        rec.*AdrsJointPrintFields[k - 1] = oneOf(trimmed(47 + k), {"印刷", "1"});
    }
    rec.JointPrint = oneOf(trimmed(47), {"印刷", "1"});
    // An owner that fits nobody falls back to the main person. The owner's print flag is then
    // switched on whatever the file said: owner 2 turns on the second joint's. This has to follow
    // the loop, which sets those flags from the file.
    rec.JointOwner = qMax(0, ImportJointOwner(ToWide(trimmed(46)), name(24, true), joints));
    (rec.JointOwner == 0 ? rec.JointPrint : rec.*AdrsJointPrintFields[rec.JointOwner - 1]) = true;

    rec.PrintTarget = oneOf(trimmed(53), {"印刷対象", "1"})   ? 1
                      : oneOf(trimmed(53), {"印刷除外", "2"}) ? 2
                                                              : 0;
    // Both an empty cell and an unknown sender give 0; only the unknown one is noted.
    rec.Sender = trimmed(54).isEmpty() ? 0 : senderRecNo(trimmed(54), lookups, notes).value_or(0);
    for (int k = 0; k < 8; ++k)
        rec.*AdrsKeywordFields[k] = noteCut(notes, 55 + k, text(55 + k), 100);
    rec.Note = ImportLines(text(63));
    for (int k = 0; k < 10; ++k)
        rec.*AdrsProtectMemoFields[k] = ImportProtectMemo(text(64 + k), 64 + k, notes);
    rec.ProtectNote = ImportProtectNote(text(74), notes);
    rec.ExtLink = ImportLines(text(75));
    rec.SymbolMark = ImportSymbolMark(text(76));
    rec.SymbolColor = ImportSymbolColor(text(77));
    // A missing or unusable date gives the time of the run, in whole seconds. The update time is
    // always that of the run.
    const std::optional<QDateTime> added = ImportTimestamp(text(78), text(79), false);
    rec.AddDateTime = ToTDateTime(added.value_or(TruncateToSeconds(lookups.now)));
    rec.UpdDateTime = ToTDateTime(lookups.now);

    // The minor code depends on an accepted major one. Major 3 and minor 7 are looked up as 307
    // but stored as 3 and 7; minor 0 is possible, whereas the -1 for "no digits" is not.
    const int major = digitsValue(text(80));
    rec.CodeMain = major > 0 && isMajor(lookups, major) ? major : 0;
    const int minor = digitsValue(text(81));
    if (rec.CodeMain > 0 && minor >= 0 && isMinor(lookups, rec.CodeMain, rec.CodeMain * 100 + minor))
        rec.CodeSub = minor;
    return rec;
}

namespace {

// Writes a value and notes whether it changed.
class TUpdateWriter
{
public:
    template <class F, class V> void operator()(F& field, const V& value)
    {
        // Comparing first is what lets a row with the same contents count as no change.
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    }
    // The value is brought into the field's own type before the comparison, so that it is compared
    // in the form in which it would be stored.
    template <int N> void operator()(TShortText<N>& field, const AnsiString& value)
    {
        (*this)(field, TShortText<N>(value));
    }
    bool changed = false;
};

// true / false for the two word lists, nothing for any other text.
std::optional<bool> flagWord(const AnsiString& t, std::initializer_list<const char*> yes,
                             std::initializer_list<const char*> no)
{
    if (oneOf(t, yes))
        return true;
    if (oneOf(t, no))
        return false;
    // Nothing means that the caller leaves the stored flag alone. Where an empty cell should mean
    // no, the caller puts "" into the second list.
    return std::nullopt;
}

} // namespace

// Items that are not mapped leave their fields alone, apart from address lines that receive an
// overflow and the details of joints without a name. Values are written one after another, so
// after an exception the record may already hold some of the row and must not be stored.
bool ApplyUpdateFields(const TImportTexts& texts, const TImportMapping& mapping,
                       const TImportLookups& lookups, TAdrsDataRec& rec, const TImportWideTexts& wide,
                       TImportNotes* notes)
{
    const auto name = [&](int item) { return wideItem(texts, wide, item, true); };
    const auto text = [&](int item) -> const AnsiString& { return texts[std::size_t(item - 1)]; };
    const auto trimmed = [&](int item) { return trim(text(item)); };
    const auto set = [&](int item) { return mapping.IsSet(item); };
    TUpdateWriter write;
    // A text field gets the trimmed text; what its width does not take is noted.
    const auto fit = [&](int item, auto& field) {
        write(field, noteCut(notes, item, trimmed(item), std::remove_reference_t<decltype(field)>::Capacity));
    };
    // A telephone text without any digit says nothing of the number: the stored one stays.
    const auto phone = [&](int item, auto& field) {
        const AnsiString number = ImportPhone(text(item), item, lookups, notes);
        // A truly empty cell goes on to the write and clears the stored number.
        if (number.isEmpty() && !trimmed(item).isEmpty())
            return;
        write(field, noteCut(notes, item, number, PhoneWidth));
    };

    if (set(1)) {
        // An empty cell moves the entry to group 0; an unknown name gives -1 and keeps the stored
        // group.
        const int g = trimmed(1).isEmpty() ? 0 : groupIndex(trimmed(1), lookups.groupNames, notes);
        if (g >= 0)
            write(rec.Group, g);
    }
    if (set(2))
        write(rec.CustomCode, trimmed(2));
    if (set(3))
        phone(3, rec.Tel);
    if (set(4))
        write(rec.TelDiv, oneOf(trimmed(4), {"代表", "代表電話"}) ? 3 : 0);
    if (set(5))
        phone(5, rec.Fax);
    if (set(6)) {
        const AnsiString d = ImportDigits(text(6));
        // Year and month must be complete and real: "2024-13" and "2024-5" both leave the stored
        // month as it is.
        if (d.size() > 5 && QDate(d.left(4).toInt(), d.mid(4, 2).toInt(), 1).isValid())
            write(rec.PubDate, d.left(6));
    }
    if (set(7))
        phone(7, rec.Portable1);
    if (set(8))
        phone(8, rec.Portable2);
    // Split even if no address item is mapped, since the flags and the postal check below use the
    // result.
    const TImportAddress address = SplitImportAddress(text(10), text(11), text(12));
    if (set(9)) {
        const AnsiString postal = ImportPostalDigits(text(9), WholeImportAddress(address), lookups);
        if (!postal.isEmpty() && postal.size() != 7)
            throw EImportValueError(TImportRefusal::PostalLength, 9);
        // An empty cell clears the code, but a text without any digit leaves the stored one.
        if (!postal.isEmpty() || trimmed(9).isEmpty())
            write(rec.Pos, postal);
    }
    if (set(10)) {
        write(rec.Tdfkn, trim(address.tdfkn));
        write(rec.Adrs1, trim(address.adrs1));
    }
    // The second line is also written when only item 10 is mapped but spilled over; otherwise the
    // end of the address would be lost. The third line follows the same rule.
    if (set(11) || address.overflow1)
        write(rec.Adrs2, trim(address.adrs2));
    if (set(12) || address.overflow2) {
        write(rec.Adrs3, trim(address.adrs3));
        if (address.cut3 && notes)
            notes->Cut(12);
    }
    if (set(13))
        fit(13, rec.AdrsKana);
    if (set(14))
        write(rec.JisCode, trimmed(14));
    if (set(15))
        write(rec.Latitude, ImportCoordinate(text(15)));
    if (set(16))
        write(rec.Longitude, ImportCoordinate(text(16)));
    // Only the listed words change the flag. Unlike in the append, an empty or unknown text keeps
    // what is stored.
    if (set(17))
        if (const auto v = flagWord(trimmed(17), {"個人", "1"}, {"会社", "法人", "0"}))
            write(rec.PrivCorp, *v);
    if (set(18))
        write(rec.MyNumber, ImportMyNumber(text(18), 18, notes));
    if (set(19))
        fit(19, rec.CorpKanji);
    if (set(20))
        fit(20, rec.CorpKana);
    if (set(21))
        fit(21, rec.Dptmnt);
    if (set(22))
        fit(22, rec.Post);
    if (set(23))
        fit(23, rec.EmployeeNo);
    if (set(24))
        write(rec.NameKanji, hexName(name(24), 75, 24, notes));
    if (set(25))
        fit(25, rec.NameKana);
    if (set(26))
        fit(26, rec.Honor);
    if (set(27))
        if (const auto v = flagWord(trimmed(27), {"印刷しない", "未印刷", "1"}, {"印刷する", "0"}))
            write(rec.IgnoreName, *v);
    if (set(28))
        fit(28, rec.URL);
    if (set(29))
        fit(29, rec.EMail1);
    if (set(30))
        fit(30, rec.EMail2);

    for (int k = 1; k <= 5; ++k) {
        if (set(30 + k))
            write(rec.*AdrsJointFields[k - 1],
                  hexName(jointText(wideItem(texts, wide, 30 + k, false)), 55, 30 + k, notes));
        // This tests the record after the write, so it covers a name just cleared as well as one
        // that was already empty. Title, number and print flag go with the name, and their items
        // are not read.
        if ((rec.*AdrsJointFields[k - 1]).isEmpty()) {
            write(rec.*AdrsJointHonorFields[k - 1], AnsiString());
            write(rec.*AdrsJointMyNumberFields[k - 1], AnsiString());
            write(rec.*AdrsJointPrintFields[k - 1], false);
            continue;
        }
        if (set(35 + k))
            fit(35 + k, rec.*AdrsJointHonorFields[k - 1]);
        if (set(40 + k))
            write(rec.*AdrsJointMyNumberFields[k - 1], ImportMyNumber(text(40 + k), 40 + k, notes));
        // An empty cell is listed under no and switches the flag off; an unknown word keeps it.
        if (set(47 + k))
            if (const auto v = flagWord(trimmed(47 + k), {"印刷", "1"}, {"", "0"}))
                write(rec.*AdrsJointPrintFields[k - 1], *v);
    }
    // Comes after the names are written, so the text is compared with the updated ones. An empty
    // cell or a text that fits nobody keeps the stored owner.
    if (set(46) && !trimmed(46).isEmpty()) {
        const int owner =
            ImportJointOwner(ToWide(trimmed(46)), HexTextToWide(rec.NameKanji.text()), storedJoints(rec));
        if (owner >= 0)
            write(rec.JointOwner, owner);
    }
    if (set(47))
        if (const auto v = flagWord(trimmed(47), {"印刷", "1"}, {"", "0"}))
            write(rec.JointPrint, *v);
    if (set(53)) {
        const AnsiString t = trimmed(53);
        const int target = oneOf(t, {"指定なし", "0"})   ? 0
                           : oneOf(t, {"印刷対象", "1"}) ? 1
                           : oneOf(t, {"印刷除外", "2"}) ? 2
                                                         : -1;
        // The value -1 marks an unknown word, which an empty cell is too, and keeps the stored
        // setting.
        if (target >= 0)
            write(rec.PrintTarget, target);
    }
    if (set(54)) {
        // An empty cell sets sender 0, while an unknown title gives nothing and keeps the stored
        // sender.
        const std::optional<qint32> s = trimmed(54).isEmpty() ? 0 : senderRecNo(trimmed(54), lookups, notes);
        if (s)
            write(rec.Sender, *s);
    }
    for (int k = 0; k < 8; ++k)
        if (set(55 + k))
            fit(55 + k, rec.*AdrsKeywordFields[k]);
    if (set(63))
        write(rec.Note, ImportLines(text(63)));
    for (int k = 0; k < 10; ++k)
        if (set(64 + k))
            write(rec.*AdrsProtectMemoFields[k], ImportProtectMemo(text(64 + k), 64 + k, notes));
    if (set(74)) {
        // The note takes the field's form before the comparison, so that an unchanged note is not
        // counted as a change.
        TZeroText<1000> note;
        note = ImportProtectNote(text(74), notes);
        write(rec.ProtectNote, note);
    }
    if (set(75))
        write(rec.ExtLink, ImportLines(text(75)));
    if (set(76))
        write(rec.SymbolMark, ImportSymbolMark(text(76)));
    if (set(77))
        write(rec.SymbolColor, ImportSymbolColor(text(77)));
    // Date and time must both be mapped and complete, so a stored time is not replaced by
    // midnight.
    if (set(78) && set(79))
        if (const auto added = ImportTimestamp(text(78), text(79), true))
            write(rec.AddDateTime, ToTDateTime(*added));
    // The codes change as a pair or not at all. Here the whole text must be a number, so "12a" is
    // ignored although the append would read 12 from it.
    if (set(80) && set(81)) {
        bool ok1 = false, ok2 = false;
        const int major = trimmed(80).toInt(&ok1);
        const int minor = trimmed(81).toInt(&ok2);
        if (ok1 && ok2 && isMajor(lookups, major) && isMinor(lookups, major, major * 100 + minor)) {
            if (rec.CodeMain != major)
                write(rec.CodeMain, major);
            write(rec.CodeSub, minor);
        }
    }
    // The update time moves only if some field really changed, so importing the same file again
    // leaves it alone.
    if (write.changed)
        rec.UpdDateTime = ToTDateTime(lookups.now);
    return write.changed;
}
