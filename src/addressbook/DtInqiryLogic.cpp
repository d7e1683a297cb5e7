// The record card's logic: transfers, change test, input check, row writer, histories, unsaved input.
#include "addressbook/DtInqiryLogic.h"

#include "addressbook/AdrsTableRow.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/PrtctMemoEdt.h"
#include "core/AppSub.h"
#include "core/FontSub.h"
#include "core/HisInfo.h"
#include "core/MsgBoxPos.h"
#include "platform/TableEngine.h"

#include <cstring>
#include <optional>
#include <utility>

namespace {

// Trims while the text is still Unicode and converts afterwards. The change test, the input check
// and the writer share this step, so blanks typed at the ends of a field neither count as a change
// nor reach the table.
AnsiString TrimmedAnsi(const QString& text)
{
    return ToAnsi(TrimBlanks(text));
}

// Reduces a number to its bare digits, so "03-1234-5678" and "0312345678" both give "0312345678".
// Numbers are stored, looked up and compared in this form; hyphens exist on the card only.
AnsiString Digits(const AnsiString& text)
{
    return KeepNumberChars(text, KeepDigits);
}

AnsiString Digits(const QString& text)
{
    return KeepNumberChars(ToAnsi(text), KeepDigits);
}

QString WideOfHex(const AnsiString& stored)
{
    return NameFieldText(stored);
}

// Two stored names say the same: in plain CP932 or the "@" form, blanks at their ends aside as the card reads
// every field.
bool SameName(const AnsiString& a, const AnsiString& b)
{
    return a == b || TrimBlanks(WideOfHex(a)) == TrimBlanks(WideOfHex(b));
}

// A text field of a directory record: the bytes before the first zero, blanks trimmed.
AnsiString DirText(const char* field, int size)
{
    // The directory's fields have a fixed width, and one that is filled completely has no zero at
    // its end. The search therefore stops at size, and the whole width is taken when no zero turns
    // up.
    const void* zero = std::memchr(field, 0, size_t(size));
    const int length = zero ? int(static_cast<const char*>(zero) - field) : size;
    return TrimAnsiText(AnsiString(field, length));
}

// Copies the bytes instead of dereferencing the pointer, so the field may lie at an address that
// is not aligned for a 32-bit integer. Callers pass the record's base plus offsetof for the same
// reason.
qint32 DirInt(const void* field)
{
    qint32 value = 0;
    std::memcpy(&value, field, sizeof value);
    return value;
}

bool SameIgnoringAsciiCase(const AnsiString& a, const AnsiString& b)
{
    return TableEngine::compareIgnoringCase(a.constData(), int(a.size()), b.constData(), int(b.size())) == 0;
}

// The result counts from 1 because 0 stands for "no mark"; an unknown mark also gives 0. Turning
// it back into bytes needs SymbolMarkBytes(index - 1), and only after a test for 0.
int SymbolIndexOf(const AnsiString& mark)
{
    if (mark.isEmpty())
        return 0;
    for (int i = 0; i < int(SymbolMarks.size()); ++i)
        if (SymbolMarkBytes(i) == mark)
            return i + 1;
    return 0;
}

QString MemoFromStored(const AnsiString& stored)
{
    QString text = ToWide(stored);
    // CR LF pairs have to go first. If lone CRs were replaced before them, each pair would turn
    // into two line breaks and a memo would gain a blank line after every line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// "202403" becomes " 2024年03月", with a leading blank. Digits() turns this back into "202403",
// which is how the change test and the writer read the card's text.
QString FormatPubDate(const QString& yyyymm)
{
    if (yyyymm.isEmpty())
        return {};
    return QStringLiteral(" ") + yyyymm.left(4) + QStringLiteral("年") + yyyymm.mid(4, 2) +
           QStringLiteral("月");
}

QString FormatPostalCode(const QString& code)
{
    // Seven digits give "123-4567" and five give "123-45". Any other length passes unchanged,
    // including the three-digit code that ValidateValues accepts and a text that already has its
    // hyphen.
    if (code.size() == 5 || code.size() == 7)
        return code.left(3) + QLatin1Char('-') + code.mid(3, 4);
    return code;
}

QString FormatCardDateTime(double value, bool leadingBlank)
{
    // Zero is the stored value for "no date" and gives an empty text; without this test it would
    // be shown as a real calendar date.
    if (value == 0)
        return {};
    const QString text = FromTDateTime(value).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return leadingBlank ? QStringLiteral(" ") + text : text;
}

// Scales by 1000/256: a raw 256 becomes 1000 and a raw 1 becomes 4 (3.90625 rounded). The raw
// value is taken as unsigned and multiplied in 64 bits, because a 32-bit product would overflow
// from a raw value of about 2.1 million.
qint32 DirectoryCoordinate(qint32 raw)
{
    const qint64 product = qint64(quint32(raw)) * 1000;
    return qint32(RoundHalfAway(double(product) / 256.0));
}

AnsiString MemoToStored(const QString& memo)
{
    QString text = memo;
    // Brings the text to LF alone before writing CR LF. Replacing LF directly would turn an
    // existing CR LF into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToAnsi(text);
}

QString LinesToMemo(const QByteArrayList& lines)
{
    // Every line keeps its line break, so blank lines at the end survive the next save.
    QString memo;
    for (const QByteArray& line : lines)
        memo += ToWide(line) + QLatin1Char('\n');
    return memo;
}

// A field that cannot be decrypted becomes an empty text, so one damaged value does not keep the
// rest of the record from being shown. Exceptions other than these two types still reach the
// caller. RecordToValues asks for the exact variant for the ProtectMemo fields and for the other
// one for the MyNumber fields.
QString DecryptOrEmpty(const AnsiString& cipher, bool exact)
{
    try {
        return ToWide(exact ? DecryptFieldTextExact(cipher, FieldCipherKey)
                            : DecryptFieldText(cipher, FieldCipherKey));
    } catch (const EFieldCipherError&) {
        return {};
    } catch (const EConvertError&) {
        return {};
    }
}

// Turns a stored record into what the card shows: ciphers opened, names decoded, codes and dates
// formatted. ValuesToRecord is the way back. A field added here usually also needs its place in
// ValuesToRecord, IsModified, SetFields and ChangedStoredItems, or it will be shown but not saved,
// or saved without being noticed as changed.
TCardValues RecordToValues(const TAdrsDataRec& rec)
{
    TCardValues v;
    v.Group = rec.Group;
    v.CustomCode = rec.CustomCode.wide();
    v.Tel = rec.Tel.wide();
    // Only 3 counts as a main number. Other values all show as unchecked, and a save then stores
    // 0. IsModified compares in the same way, so such a row does not look changed merely by being
    // shown.
    v.MainNumber = rec.TelDiv == 3;
    v.Fax = rec.Fax.wide();
    // A field of blanks is not empty to FormatPubDate, which would put the year and month
    // characters around the blanks. It is therefore tested here first.
    v.PubDate = TrimBlanks(rec.PubDate.wide()).isEmpty() ? QString() : FormatPubDate(rec.PubDate.wide());
    v.Portable1 = rec.Portable1.wide();
    v.Portable2 = rec.Portable2.wide();
    v.Pos = FormatPostalCode(rec.Pos.wide());
    v.Tdfkn = rec.Tdfkn.wide();
    v.Adrs1 = rec.Adrs1.wide();
    v.Adrs2 = rec.Adrs2.wide();
    v.Adrs3 = rec.Adrs3.wide();
    v.AdrsKana = rec.AdrsKana.wide();
    v.JisCode = rec.JisCode.wide();
    v.KajoCode = rec.KajoCode.wide();
    v.Latitude = rec.Latitude;
    v.Longitude = rec.Longitude;
    v.Priv = rec.PrivCorp;
    v.MyNumber = DecryptOrEmpty(rec.MyNumber.text());
    v.CorpKanji = rec.CorpKanji.wide();
    v.CorpKana = rec.CorpKana.wide();
    v.Dptmnt = rec.Dptmnt.wide();
    v.Post = rec.Post.wide();
    v.EmployeeNo = rec.EmployeeNo.wide();
    v.NameKanji = WideOfHex(rec.NameKanji.text());
    v.NameKana = rec.NameKana.wide();
    v.Honor = rec.Honor.wide();
    v.IgnoreName = rec.IgnoreName;
    v.CodeMain = rec.CodeMain;
    v.CodeSub = rec.CodeSub;
    v.URL = rec.URL.wide();
    v.EMail1 = rec.EMail1.wide();
    v.EMail2 = rec.EMail2.wide();
    for (int i = 0; i < 5; ++i) {
        // The AdrsJoint... tables hold pointers to members, so index i picks the same person's
        // name, honorific, number and print flag. The tables must keep the same order among
        // themselves.
        v.Joint[i] = WideOfHex((rec.*AdrsJointFields[i]).text());
        v.JointHonor[i] = (rec.*AdrsJointHonorFields[i]).wide();
        v.JointMyNumber[i] = DecryptOrEmpty((rec.*AdrsJointMyNumberFields[i]).text());
        v.JointPrint[i] = rec.*AdrsJointPrintFields[i];
    }
    v.JointOwner = rec.JointOwner;
    v.JointPrintM = rec.JointPrint;
    // One stored number feeds two flags: 1 sets PrintTarget, 2 sets PrintException, and 0 leaves
    // both off.
    v.PrintTarget = rec.PrintTarget == 1;
    v.PrintException = rec.PrintTarget == 2;
    v.Sender = rec.Sender;
    for (int i = 0; i < 8; ++i)
        v.Keyword[i] = (rec.*AdrsKeywordFields[i]).wide();
    v.Note = rec.Note ? LinesToMemo(*rec.Note) : QString();
    for (int i = 0; i < 10; ++i)
        v.ProtectMemo[i] = DecryptOrEmpty((rec.*AdrsProtectMemoFields[i]).text(), true);
    v.ProtectNote = MemoFromStored(rec.ProtectNote.text());
    if (rec.ExtLink)
        for (const QByteArray& link : *rec.ExtLink)
            v.ExtLink.append(ToWide(link));
    v.SymbolIndex = SymbolIndexOf(rec.SymbolMark.text());
    v.SymbolColor = rec.SymbolColor;
    v.AddDateTime = FormatCardDateTime(rec.AddDateTime, true);
    v.UpdDateTime = FormatCardDateTime(rec.UpdDateTime, true);
    return v;
}

// Starts from a copy of empty, so whatever the directory does not supply, such as group, sender or
// keywords, keeps the value the caller chose for a blank card.
TCardValues DirectoryToValues(const TDirDetailRec& d, const TCardValues& empty)
{
    TCardValues v = empty;
    const qint32 kind = DirInt(reinterpret_cast<const char*>(&d) + offsetof(TDirDetailRec, PhoneKind));
    const QString tel = ToWide(DirText(d.Tel, sizeof d.Tel));
    // The kind decides where the single number goes: 1 fills only the fax, 2 fills telephone and
    // fax, 3 fills the telephone and marks it as the main number, and any other value fills the
    // telephone alone.
    if (kind != 1)
        v.Tel = tel;
    if (kind == 1 || kind == 2)
        v.Fax = tel;
    v.MainNumber = kind == 3;
    v.PubDate = FormatPubDate(ToWide(DirText(d.FirstListing, sizeof d.FirstListing)));
    v.Pos = FormatPostalCode(ToWide(DirText(d.PostalCode, sizeof d.PostalCode)));
    v.Tdfkn = ToWide(DirText(d.Tdfkn, sizeof d.Tdfkn));
    v.Adrs1 = ToWide(DirText(d.City, sizeof d.City));
    // The three remaining address parts are trimmed one by one and joined without a separator into
    // Adrs2. Adrs3 is cleared afterwards, even if empty brought a text for it.
    v.Adrs2 = ToWide(DirText(d.Address3, sizeof d.Address3) + DirText(d.Address4, sizeof d.Address4) +
                     DirText(d.Address5, sizeof d.Address5));
    v.Adrs3.clear();
    v.AdrsKana = ToWide(DirText(d.TdfknKana, sizeof d.TdfknKana) + DirText(d.CityKana, sizeof d.CityKana) +
                        DirText(d.Address3Kana, sizeof d.Address3Kana) +
                        DirText(d.Address4Kana, sizeof d.Address4Kana) +
                        DirText(d.Address5Kana, sizeof d.Address5Kana));
    // One code holds two: "13101002003" gives "13101" for JisCode and "002003" for KajoCode. A
    // shorter code simply leaves the second part short or empty.
    const AnsiString area = DirText(d.AreaCode, sizeof d.AreaCode);
    v.JisCode = ToWide(area.left(5));
    v.KajoCode = ToWide(area.mid(5, 6));
    const char* base = reinterpret_cast<const char*>(&d);
    v.Latitude = DirectoryCoordinate(DirInt(base + offsetof(TDirDetailRec, Latitude)));
    v.Longitude = DirectoryCoordinate(DirInt(base + offsetof(TDirDetailRec, Longitude)));
    v.Priv = DirInt(base + offsetof(TDirDetailRec, PersonFlag)) == 99;
    const AnsiString name = DirText(d.Name, sizeof d.Name);
    const AnsiString kana = DirText(d.NameKana, sizeof d.NameKana);
    // An entry fills either the person's name or the company's, never both. The company type is
    // expanded and the category read only for a company.
    if (v.Priv) {
        v.NameKanji = ToWide(name);
        v.NameKana = ToWide(kana);
    } else {
        v.CorpKanji = ExpandCompanyType(ToWide(name));
        v.CorpKana = ToWide(kana);
        // A code that is not digits or names no known category leaves the category unset.
        const AnsiString category = DirText(d.Category, sizeof d.Category);
        // "0512" gives main category 5 and sub category 12; "05" has no second half and gives 5
        // and 0; "1801" lies above 17 and leaves both as empty had them.
        bool majorOk = false;
        bool minorOk = false;
        const int major = category.left(2).toInt(&majorOk);
        const int minor = category.mid(2, 2).toInt(&minorOk);
        if (!category.isEmpty() && majorOk && major >= 1 && major <= 17) {
            v.CodeMain = major;
            v.CodeSub = minorOk ? minor : 0;
        }
    }
    return v;
}

// Builds a record from the card's values in memory. Texts are not trimmed here; SetFields does
// that for the table and IsModified on comparing. RecNo, the two dates and CodeGenre are not among
// the fields set, so they keep the defaults of a new TAdrsDataRec.
TAdrsDataRec ValuesToRecord(const TCardValues& v)
{
    TAdrsDataRec r;
    r.Group = v.Group;
    r.CustomCode = ToAnsi(v.CustomCode);
    r.Tel = ToAnsi(v.Tel);
    r.TelDiv = v.MainNumber ? 3 : 0;
    r.Fax = ToAnsi(v.Fax);
    r.PubDate = Digits(v.PubDate);
    r.Portable1 = ToAnsi(v.Portable1);
    r.Portable2 = ToAnsi(v.Portable2);
    r.Pos = Digits(v.Pos);
    r.Tdfkn = ToAnsi(v.Tdfkn);
    r.Adrs1 = ToAnsi(v.Adrs1);
    r.Adrs2 = ToAnsi(v.Adrs2);
    r.Adrs3 = ToAnsi(v.Adrs3);
    r.AdrsKana = ToAnsi(v.AdrsKana);
    r.JisCode = ToAnsi(v.JisCode);
    r.KajoCode = ToAnsi(v.KajoCode);
    r.Latitude = v.Latitude;
    r.Longitude = v.Longitude;
    r.PrivCorp = v.Priv;
    r.MyNumber = EncryptFieldText(ToAnsi(v.MyNumber), FieldCipherKey);
    r.CorpKanji = ToAnsi(v.CorpKanji);
    r.CorpKana = ToAnsi(v.CorpKana);
    r.Dptmnt = ToAnsi(v.Dptmnt);
    r.Post = ToAnsi(v.Post);
    r.EmployeeNo = ToAnsi(v.EmployeeNo);
    r.NameKanji = WideToHexText(v.NameKanji);
    r.NameKana = ToAnsi(v.NameKana);
    r.Honor = ToAnsi(v.Honor);
    r.IgnoreName = v.IgnoreName;
    r.URL = ToAnsi(v.URL);
    r.EMail1 = ToAnsi(v.EMail1);
    r.EMail2 = ToAnsi(v.EMail2);
    for (int i = 0; i < 5; ++i) {
        r.*AdrsJointFields[i] = WideToHexText(v.Joint[i]);
        r.*AdrsJointHonorFields[i] = ToAnsi(v.JointHonor[i]);
        r.*AdrsJointMyNumberFields[i] = EncryptFieldText(ToAnsi(v.JointMyNumber[i]), FieldCipherKey);
        r.*AdrsJointPrintFields[i] = v.JointPrint[i];
    }
    r.JointOwner = v.JointOwner;
    r.JointPrint = v.JointPrintM;
    // If both flags are set, the print target wins. SetFields uses the same expression; the two
    // have to stay alike.
    r.PrintTarget = v.PrintTarget ? 1 : (v.PrintException ? 2 : 0);
    r.Sender = v.Sender;
    for (int i = 0; i < 8; ++i)
        r.*AdrsKeywordFields[i] = ToAnsi(v.Keyword[i]);
    // An empty note leaves the optional unset instead of holding an empty list. IsModified relies
    // on the difference: without a stored note, any text at all counts as a change. The links
    // below are treated likewise.
    if (!v.Note.isEmpty())
        r.Note = TextToLines(MemoToStored(v.Note));
    for (int i = 0; i < 10; ++i)
        r.*AdrsProtectMemoFields[i] = EncryptFieldText(ToAnsi(v.ProtectMemo[i]), FieldCipherKey);
    r.ProtectNote = MemoToStored(v.ProtectNote);
    if (!v.ExtLink.isEmpty()) {
        QByteArrayList links;
        for (const QString& link : v.ExtLink)
            links.append(ToAnsi(link));
        r.ExtLink = links;
    }
    if (v.SymbolIndex > 0)
        r.SymbolMark = SymbolMarkBytes(v.SymbolIndex - 1);
    r.SymbolColor = v.SymbolColor;
    r.CodeMain = v.CodeMain;
    // A sub category has meaning only under a main one, so it falls to 0 when no main category is
    // chosen.
    r.CodeSub = v.CodeMain > 0 ? v.CodeSub : 0;
    return r;
}

// A blank record is not all zeros: joint printing starts switched on and the symbol has its
// default colour. Compared with a plain TAdrsDataRec, an untouched card with these presets would
// look changed.
TAdrsDataRec BlankTemplate(bool priv)
{
    TAdrsDataRec r;
    r.PrivCorp = priv;
    r.JointPrint = true;
    r.SymbolColor = DefaultSymbolColor;
    return r;
}

// Compares each value in the form a save would give it, not as displayed: numbers by their digits,
// texts without outer blanks, names decoded. So "03-1234-5678" equals a stored "0312345678". It
// returns at the first difference, so the order of the tests does not affect the result.
bool IsModified(const TCardValues& v, const TAdrsDataRec& b)
{
    const auto trimmedDiffers = [](const QString& text, const AnsiString& field) {
        return TrimmedAnsi(text) != TrimAnsiText(field);
    };
    // Encrypts the card's text and compares ciphers instead of decrypting the stored one. This
    // works only while the same text and key always give the same cipher; a cipher with a random
    // part would make every record look changed.
    const auto cipherDiffers = [](const QString& text, const AnsiString& field) {
        return EncryptFieldText(ToAnsi(text), FieldCipherKey) != field;
    };
    // Names compare decoded, because the same name can be stored as plain CP932 or in the "@" form
    // and its bytes would then differ.
    const auto nameDiffers = [](const QString& text, const AnsiString& field) {
        return TrimBlanks(text) != TrimBlanks(WideOfHex(field));
    };

    if (v.Group != b.Group || trimmedDiffers(v.CustomCode, b.CustomCode.text()))
        return true;
    if (Digits(v.Tel) != Digits(b.Tel.text()) || v.MainNumber != (b.TelDiv == 3))
        return true;
    if (Digits(v.Fax) != Digits(b.Fax.text()) || Digits(v.PubDate) != Digits(b.PubDate.text()) ||
        Digits(v.Portable1) != Digits(b.Portable1.text()) ||
        Digits(v.Portable2) != Digits(b.Portable2.text()) || Digits(v.Pos) != Digits(b.Pos.text()))
        return true;
    if (trimmedDiffers(v.Tdfkn, b.Tdfkn.text()) || trimmedDiffers(v.Adrs1, b.Adrs1.text()) ||
        trimmedDiffers(v.Adrs2, b.Adrs2.text()) || trimmedDiffers(v.Adrs3, b.Adrs3.text()) ||
        trimmedDiffers(v.AdrsKana, b.AdrsKana.text()))
        return true;
    if (ToAnsi(v.JisCode) != TrimAnsiText(b.JisCode.text()) ||
        ToAnsi(v.KajoCode) != TrimAnsiText(b.KajoCode.text()))
        return true;
    if (v.Latitude != b.Latitude || v.Longitude != b.Longitude || v.Priv != b.PrivCorp)
        return true;
    if (cipherDiffers(v.MyNumber, b.MyNumber.text()))
        return true;
    if (trimmedDiffers(v.CorpKanji, b.CorpKanji.text()) || trimmedDiffers(v.CorpKana, b.CorpKana.text()) ||
        trimmedDiffers(v.Dptmnt, b.Dptmnt.text()) || trimmedDiffers(v.Post, b.Post.text()) ||
        trimmedDiffers(v.EmployeeNo, b.EmployeeNo.text()))
        return true;
    if (nameDiffers(v.NameKanji, b.NameKanji.text()) ||
        TrimBlanks(v.NameKana) != TrimBlanks(b.NameKana.wide()))
        return true;
    if (trimmedDiffers(v.Honor, b.Honor.text()) || v.IgnoreName != b.IgnoreName)
        return true;
    // With no main category chosen, a leftover sub category is ignored, since a save would store 0
    // for it anyway.
    if (v.CodeMain != b.CodeMain || (v.CodeMain > 0 && v.CodeSub != b.CodeSub))
        return true;
    if (trimmedDiffers(v.URL, b.URL.text()) || trimmedDiffers(v.EMail1, b.EMail1.text()) ||
        trimmedDiffers(v.EMail2, b.EMail2.text()))
        return true;
    for (int i = 0; i < 5; ++i)
        if (nameDiffers(v.Joint[i], (b.*AdrsJointFields[i]).text()))
            return true;
    for (int i = 0; i < 5; ++i)
        if (trimmedDiffers(v.JointHonor[i], (b.*AdrsJointHonorFields[i]).text()))
            return true;
    for (int i = 0; i < 5; ++i)
        if (cipherDiffers(v.JointMyNumber[i], (b.*AdrsJointMyNumberFields[i]).text()))
            return true;
    if (v.JointOwner != b.JointOwner || v.JointPrintM != b.JointPrint)
        return true;
    for (int i = 0; i < 5; ++i)
        if (v.JointPrint[i] != b.*AdrsJointPrintFields[i])
            return true;
    // Checks the two flags against the one stored number. With 0 stored, either flag is a change;
    // with 1, a cleared PrintTarget is; with 2, a cleared PrintException is. Moving from target to
    // exception is thus caught by the second test.
    if (((v.PrintTarget || v.PrintException) && b.PrintTarget == 0) ||
        (!v.PrintTarget && b.PrintTarget == 1) || (!v.PrintException && b.PrintTarget == 2))
        return true;
    if (v.Sender != b.Sender)
        return true;
    for (int i = 0; i < 8; ++i)
        if (trimmedDiffers(v.Keyword[i], (b.*AdrsKeywordFields[i]).text()))
            return true;
    // Notes compare line by line: a stored note reads back without the final line break it was typed with.
    if (b.Note ? TextToLines(MemoToStored(v.Note)) != *b.Note : !v.Note.isEmpty())
        return true;
    for (int i = 0; i < 10; ++i)
        if (cipherDiffers(v.ProtectMemo[i], (b.*AdrsProtectMemoFields[i]).text()))
            return true;
    // Line breaks compare by what they say: an imported note may break its lines with LF alone.
    if (MemoFromStored(Cp932::cutAtBoundary(MemoToStored(v.ProtectNote), 1000)) !=
        MemoFromStored(b.ProtectNote.text()))
        return true;
    // Links compare by position, so reordering them is a change, while a difference in ASCII case
    // alone is not.
    if (b.ExtLink) {
        if (v.ExtLink.size() != b.ExtLink->size())
            return true;
        for (int i = 0; i < v.ExtLink.size(); ++i)
            if (!SameIgnoringAsciiCase(ToAnsi(v.ExtLink[i]), b.ExtLink->at(i)))
                return true;
    } else if (!v.ExtLink.isEmpty()) {
        return true;
    }
    const AnsiString mark = b.SymbolMark.text();
    if (mark.isEmpty() ? v.SymbolIndex != 0
                       : (v.SymbolIndex == 0 || SymbolMarkBytes(v.SymbolIndex - 1) != mark))
        return true;
    return v.SymbolColor != b.SymbolColor;
}

// Returns the first failure, with its message and the field that should get the focus; later
// fields are not looked at then. loaded may be null, and without a customCodeInUse function the
// test for a code already in use is left out. Nothing here alters the values.
TValidationResult ValidateValues(const TCardValues& v, bool isNew, const TAdrsDataRec* loaded,
                                 const std::function<bool(const AnsiString&)>& customCodeInUse)
{
    const auto fail = [](const QString& message, TCardField field) {
        return TValidationResult{false, message, field};
    };
    const AnsiString code = TrimmedAnsi(v.CustomCode);
    if (!code.isEmpty()) {
        for (const char c : code) {
            const bool allowed = c == ' ' || c == '-' || c == '/' || (c >= '0' && c <= '9') ||
                                 (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            // Characters CP932 lacks arrive as '?', which is refused here too.
            if (!allowed || !Cp932::canEncode(TrimBlanks(v.CustomCode)))
                return fail(QStringLiteral("顧客コードは、以下の半角文字で入力してください  \r\n"
                                           "　　英数字  \r\n　　スペース  \r\n　　ハイフン（ - ）  \r\n"
                                           "　　スラッシュ（ / ）  "),
                            TCardField::CustomCode);
        }
        // An unchanged code is not looked up, since the search would find the record's own row and
        // report it as a duplicate. A new record is looked up even if its code equals that of the
        // loaded one.
        const bool changed = isNew || !loaded || code != loaded->CustomCode.text();
        if (changed && customCodeInUse && customCodeInUse(code))
            return fail(
                QStringLiteral("入力した顧客コードは既に使われています  \r\n別のコードに変更してください  "),
                TCardField::CustomCode);
    }
    const auto numberOk = [](const QString& text) {
        // Strips everything but digits and hyphens and accepts the text only if nothing was lost.
        // "03 1234" becomes "031234" and is refused; blanks at the ends do no harm, and an empty
        // field passes.
        return KeepNumberChars(ToAnsi(text), KeepDigits | KeepHyphens) == TrimmedAnsi(text);
    };
    if (!numberOk(v.Tel))
        return fail(QStringLiteral("電話番号は半角数字かハイフンのみが有効です  "), TCardField::Tel);
    if (!numberOk(v.Fax))
        return fail(QStringLiteral("FAX番号は半角数字かハイフンのみが有効です  "), TCardField::Fax);
    if (!numberOk(v.Portable1))
        return fail(QStringLiteral("携帯番号は半角数字かハイフンのみが有効です  "), TCardField::Portable1);
    if (!numberOk(v.Portable2))
        return fail(QStringLiteral("携帯番号は半角数字かハイフンのみが有効です  "), TCardField::Portable2);
    const AnsiString pos = TrimmedAnsi(v.Pos);
    if (!pos.isEmpty()) {
        if (KeepNumberChars(pos, KeepDigits | KeepHyphens) != pos)
            return fail(QStringLiteral("正しい郵便番号を入力してください  "), TCardField::Pos);
        // Counts digits without the hyphen, so "123-4567" has seven and passes, while "123-456"
        // has six and is refused.
        const qsizetype digits = Digits(pos).size();
        if (digits != 3 && digits != 5 && digits != 7)
            return fail(QStringLiteral("正しい桁数の郵便番号を入力してください  "), TCardField::Pos);
    }
    // The table keeps 11 digits of a number and a reading's bytes only; more would be cut on saving.
    const struct
    {
        const QString* text;
        const char* label;
        TCardField field;
    } numbers[] = {{&v.Tel, "電話番号", TCardField::Tel},
                   {&v.Fax, "FAX番号", TCardField::Fax},
                   {&v.Portable1, "携帯番号１", TCardField::Portable1},
                   {&v.Portable2, "携帯番号２", TCardField::Portable2}};
    // Only digits count against the limit: "090-1234-5678" is 13 characters long but has 11 digits
    // and passes. Other characters were already refused above.
    for (const auto& n : numbers)
        if (Digits(*n.text).size() > AdrsNumberDigits)
            return fail(QString::fromUtf8(n.label) +
                            QStringLiteral("は%1桁以内で入力してください  ").arg(AdrsNumberDigits),
                        n.field);
    const struct
    {
        const QString* text;
        const char* label;
        int bytes;
        TCardField field;
    } readings[] = {{&v.AdrsKana, "住所カナ", 100, TCardField::AdrsKana},
                    {&v.CorpKana, "会社名カナ", 80, TCardField::CorpKana},
                    {&v.NameKana, "フリガナ", 25, TCardField::NameKana}};
    // The limit is in CP932 bytes, where a half-width kana takes one and a full-width one two. For
    // the name reading, 25 bytes therefore mean 25 half-width or 12 full-width characters, the
    // figures the message shows.
    for (const auto& r : readings)
        if (TrimmedAnsi(*r.text).size() > r.bytes)
            return fail(QString::fromUtf8(r.label) +
                            QStringLiteral("は半角%1文字（全角%2文字）以内で入力してください  ")
                                .arg(r.bytes)
                                .arg(r.bytes / 2),
                        r.field);
    return {};
}

// ---- Writer ----

TCardRecordWriter::TCardRecordWriter(Table& table, QWidget* messageOwner)
    : m_table(table), m_owner(messageOwner)
{
}

// Brings the table back to browsing after a failed write, so that a half-filled row is not left
// open for the next operation. Errors are swallowed here because the caller is already reporting
// the first one.
void TCardRecordWriter::cancelEdit()
{
    try {
        if (m_table.active() && m_table.state() != TableState::Browse)
            m_table.cancel();
    } catch (...) {
    }
}

// Drops any range and goes back to the record number order before searching; with another index
// active the key would be compared with the wrong column. On success the table stands on the row,
// and the callers edit or delete it directly.
bool TCardRecordWriter::FindRecNo(qint32 recNo)
{
    m_table.cancelRange();
    m_table.setIndexName(QString());
    return m_table.findKey({recNo});
}

// Moves the table's position and leaves the CustomCode index selected. Code that runs afterwards
// must not count on the earlier row or order; FindRecNo sets both again.
bool TCardRecordWriter::CustomCodeInUse(const AnsiString& code)
{
    m_table.cancelRange();
    m_table.setIndexName(QStringLiteral("CustomCode"));
    return m_table.findKey({QVariant(code)});
}

// Fills the current row but does not post it: the caller must have called append() or edit()
// before and must post() afterwards. loaded may be null; names are then written as typed and
// CodeGenre becomes 0.
void TCardRecordWriter::SetFields(const TCardValues& v, bool isNew, const TAdrsDataRec* loaded,
                                  const QDateTime& now)
{
    Table& t = m_table;
    // Values beyond a field's width are cut at a character boundary rather than refused by the engine.
    const auto text = [&t](const QByteArray& name, const AnsiString& value) {
        TableField field = t.fieldByName(QString::fromLatin1(name));
        // Only Alpha fields have a width to cut to; other types take the whole value. Cutting at a
        // character boundary keeps a two-byte character from being split in half at the end of the
        // field.
        field.setAnsi(field.type() == FieldType::Alpha ? Cp932::cutAtBoundary(value, field.size()) : value);
    };
    const auto number = [&t](const QByteArray& name, qint64 value) {
        t.fieldByName(QString::fromLatin1(name)).setInteger(value);
    };
    const auto flag = [&t](const QByteArray& name, bool value) {
        t.fieldByName(QString::fromLatin1(name)).setBoolean(value);
    };
    const auto numbered = [](const char* base, int n) { return QByteArray(base) + QByteArray::number(n); };
    const auto cipher = [](const QString& value) { return EncryptFieldText(ToAnsi(value), FieldCipherKey); };
    // A name the person left as the card showed it keeps the row's bytes (a leading blank, plain CP932) where
    // they say the same; else it is written as the card was given it.
    const auto name = [&](const QByteArray& fieldName, const QString& value,
                          const std::optional<AnsiString>& shown) {
        if (shown && value == WideOfHex(*shown)) {
            TableField field = t.fieldByName(QString::fromLatin1(fieldName));
            // A new row has nothing to preserve and takes over the shown bytes. An existing row is
            // touched only if its name no longer says what the card showed, which happens when the
            // person chose to overwrite another user's change.
            if (isNew || !SameName(field.asAnsi(), *shown))
                field.setAnsi(*shown);
            return;
        }
        text(fieldName, WideToHexText(TrimBlanks(value)));
    };
    // A multi-line text that still says what the row holds keeps the row's bytes: an imported memo may break
    // its lines with LF or CR alone, or end with or without a break, which the card's form would rewrite.
    const auto lines = [&](const QByteArray& fieldName, const AnsiString& value,
                           bool (*same)(const AnsiString&, const AnsiString&)) {
        // The comparison reads the row as it stands in the table now, not the loaded copy, so the
        // memo bytes being kept are the ones currently stored.
        if (!isNew && same(t.fieldByName(QString::fromLatin1(fieldName)).asAnsi(), value))
            return;
        text(fieldName, value);
    };
    // The note and the links are shown line by line; the protected note as one text.
    const auto sameLines = [](const AnsiString& a, const AnsiString& b) { return TextToLines(a) == TextToLines(b); };
    const auto sameMemo = [](const AnsiString& a, const AnsiString& b) {
        return MemoFromStored(a) == MemoFromStored(b);
    };
    const auto shownName = [loaded](const auto& field) {
        return loaded ? std::optional<AnsiString>((loaded->*field).text()) : std::nullopt;
    };

    number("Group", v.Group);
    text("CustomCode", TrimmedAnsi(v.CustomCode));
    text("Tel", Digits(v.Tel));
    number("TelDiv", v.MainNumber ? 3 : 0);
    text("Fax", Digits(v.Fax));
    text("PubDate", Digits(v.PubDate));
    text("Portable1", Digits(v.Portable1));
    text("Portable2", Digits(v.Portable2));
    text("Pos", Digits(v.Pos));
    text("Tdfkn", TrimmedAnsi(v.Tdfkn));
    text("Adrs1", TrimmedAnsi(v.Adrs1));
    text("Adrs2", TrimmedAnsi(v.Adrs2));
    text("Adrs3", TrimmedAnsi(v.Adrs3));
    text("AdrsKana", TrimmedAnsi(v.AdrsKana));
    text("JisCode", TrimmedAnsi(v.JisCode));
    text("KajoCode", TrimmedAnsi(v.KajoCode));
    number("Latitude", v.Latitude);
    number("Longitude", v.Longitude);
    flag("PrivCorp", v.Priv);
    text("MyNumber", cipher(v.MyNumber));
    text("CorpKanji", TrimmedAnsi(v.CorpKanji));
    text("CorpKana", TrimmedAnsi(v.CorpKana));
    text("Dptmnt", TrimmedAnsi(v.Dptmnt));
    text("Post", TrimmedAnsi(v.Post));
    text("EmployeeNo", TrimmedAnsi(v.EmployeeNo));
    name("NameKanji", v.NameKanji, shownName(&TAdrsDataRec::NameKanji));
    text("NameKana", TrimmedAnsi(v.NameKana));
    text("Honor", TrimmedAnsi(v.Honor));
    flag("IgnoreName", v.IgnoreName);
    text("URL", TrimmedAnsi(v.URL));
    text("EMail1", TrimmedAnsi(v.EMail1));
    text("EMail2", TrimmedAnsi(v.EMail2));
    for (int i = 0; i < 5; ++i)
        name(numbered("Joint", i + 1), v.Joint[i], shownName(AdrsJointFields[i]));
    for (int i = 0; i < 5; ++i)
        text(numbered("JointHonor", i + 1), TrimmedAnsi(v.JointHonor[i]));
    for (int i = 0; i < 5; ++i)
        text(numbered("JointMyNumber", i + 1), cipher(v.JointMyNumber[i]));
    number("JointOwner", v.JointOwner);
    flag("JointPrint", v.JointPrintM);
    for (int i = 0; i < 5; ++i)
        flag(numbered("JointPrint", i + 1), v.JointPrint[i]);
    number("PrintTarget", v.PrintTarget ? 1 : (v.PrintException ? 2 : 0));
    number("Sender", v.Sender);
    for (int i = 0; i < 8; ++i)
        text(numbered("Keyword", i + 1), TrimmedAnsi(v.Keyword[i]));
    lines("Note", MemoToStored(v.Note), sameLines);
    for (int i = 0; i < 10; ++i)
        text(numbered("ProtectMemo", i + 1), cipher(v.ProtectMemo[i]));
    // The cut comes before the comparison. Otherwise an overlong text would differ from its own
    // stored, shortened form and the row's bytes would be rewritten on every save.
    lines("ProtectNote", Cp932::cutAtBoundary(MemoToStored(v.ProtectNote), 1000), sameMemo);
    AnsiString links;
    for (const QString& link : v.ExtLink)
        links += ToAnsi(link) + "\r\n";
    lines("ExtLink", links, sameLines);
    text("SymbolMark", v.SymbolIndex > 0 ? SymbolMarkBytes(v.SymbolIndex - 1) : AnsiString());
    number("SymbolColor", v.SymbolColor);
    // The registration date is set once, when the row is created, and an update leaves it alone.
    // It is kept to whole seconds, whereas UpdDateTime takes the moment as given.
    if (isNew)
        t.fieldByName(QStringLiteral("AddDateTime")).setDateTime(TruncateToSeconds(now));
    t.fieldByName(QStringLiteral("UpdDateTime")).setDateTime(now);
    number("CodeMain", v.CodeMain);
    // Only the last two digits are stored, so 512 would become 12, and 0 is stored when there is
    // no main category.
    number("CodeSub", v.CodeMain != 0 ? v.CodeSub % 100 : 0);
    // The card's values have no genre code, so it is carried over from the loaded record; leaving
    // this out would lose it when a loaded record is saved as a new one.
    number("CodeGenre", loaded ? loaded->CodeGenre : 0);
}

// The entry for both kinds of save. It turns exceptions into results: wrDeclined after a message
// when the row vanished, wrFailed with the text in m_lastError otherwise. newRecNo is filled only
// if a row was appended, which an update can also do; m_savedAsNew tells that case apart.
int TCardRecordWriter::WriteRecord(const TCardValues& v, bool update, const TAdrsDataRec* loaded,
                                   qint32* newRecNo, const QDateTime& now)
{
    m_lastError.clear();
    m_savedAsNew = false;
    try {
        return update ? UpdateRecord(v, loaded, newRecNo, now) : AppendRecord(v, loaded, newRecNo, now);
    } catch (const RecordGoneError&) {
        // Another user deleted the row after it was found (a write without the comparison).
        cancelEdit();
        MessageBoxPos(m_owner, QStringLiteral("変更データを参照できませんでした  "), ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconStop);
        return wrDeclined;
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
    } catch (...) {
        m_lastError = QStringLiteral("unknown error");
    }
    // Reached only after an exception. The open edit is given up here, so a later search or save
    // finds the table browsing again.
    cancelEdit();
    return wrFailed;
}

int TCardRecordWriter::AppendRecord(const TCardValues& v, const TAdrsDataRec* loaded, qint32* newRecNo,
                                    const QDateTime& now)
{
    const auto message = [this](const QString& text, unsigned flags) {
        return MessageBoxPos(m_owner, text, ProductTitle, flags);
    };
    // A range still set on the table would limit what the count and the lookups below see, so it
    // is dropped first.
    m_table.cancelRange();
    // Refuses when the table already holds AdrsRecordLimit rows; with one row fewer the last
    // record is still accepted.
    if (m_table.recordCount() > AdrsRecordLimit - 1) {
        message(QStringLiteral("最大登録件数10万件に達しました  \r\nこれ以上登録できません  "),
                MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return wrDeclined;
    }
    if (CheckSameNumbers) {
        const std::array<std::pair<const QString*, QString>, 4> numbers{{
            {&v.Tel, QStringLiteral("電話番号")},
            {&v.Fax, QStringLiteral("FAX番号")},
            {&v.Portable1, QStringLiteral("携帯番号１")},
            {&v.Portable2, QStringLiteral("携帯番号２")},
        }};
        const std::array<const char*, 4> indexes{"Tel", "Fax", "Portable1", "Portable2"};
        // Each number is looked up only in its own column: a telephone number that exists
        // elsewhere as a fax number raises no question. The lookup uses bare digits because that
        // is how SetFields stores numbers, and empty numbers are skipped.
        for (int i = 0; i < 4; ++i) {
            const AnsiString digits = Digits(*numbers[i].first);
            if (digits.isEmpty())
                continue;
            m_table.setIndexName(QLatin1String(indexes[i]));
            if (!m_table.findKey({QVariant(digits)}))
                continue;
            const QString& label = numbers[i].second;
            const bool yes =
                ConfirmDuplicate
                    ? ConfirmDuplicate(label)
                    : message(QStringLiteral("既に同一の") + label +
                                  QStringLiteral("のデータが登録されています  \r\n登録しますか？  "),
                              MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) == MsgSeam::IdYes;
            if (!yes)
                return wrDeclined;
            // One confirmation covers the whole save. After a yes the remaining numbers are not
            // checked, so the person is not asked up to four times.
            break;
        }
    }
    m_table.append();
    SetFields(v, true, loaded, now);
    // post() returns the new row's key, which is its record number. It is handed out only after
    // the flush, so a caller never receives a number for a row whose writing failed.
    const qint64 key = m_table.post();
    m_table.flushBuffers();
    if (newRecNo)
        *newRecNo = qint32(key);
    return wrWritten;
}

namespace {

// A transaction of the writer's own, rolled back unless committed.
class TWriteTransaction
{
public:
    explicit TWriteTransaction(Table& table) : m_table(table) { m_table.startTransaction(); }
    ~TWriteTransaction() { rollback(); }
    TWriteTransaction(const TWriteTransaction&) = delete;
    TWriteTransaction& operator=(const TWriteTransaction&) = delete;

    void commit()
    {
        // The flag is cleared only after the commit succeeded. If commit() throws, the transaction
        // still counts as open and the destructor rolls it back.
        m_table.commit();
        m_open = false;
    }
    void rollback()
    {
        // Marks the transaction closed before rolling back, so a second call does nothing.
        // UpdateRecord depends on this: it rolls back by hand before asking a question, and the
        // destructor runs later.
        if (!std::exchange(m_open, false))
            return;
        // The destructor calls this, possibly while another exception is on its way. An exception
        // leaving it then would end the program.
        try {
            m_table.rollback();
        } catch (...) {
        }
    }

private:
    Table& m_table;
    bool m_open = true;
};

} // namespace

int TCardRecordWriter::UpdateRecord(const TCardValues& v, const TAdrsDataRec* loaded, qint32* newRecNo,
                                    const QDateTime& now)
{
    // With Shown set, the search is left to the loop below, where it happens under the lock. Only
    // without it must the row be found here, since the direct write that follows starts from the
    // current position.
    if (!loaded || (!Shown && !FindRecNo(loaded->RecNo))) {
        MessageBoxPos(m_owner, QStringLiteral("変更データを参照できませんでした  "), ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconStop);
        return wrDeclined;
    }
    // Without a shown row there is nothing to compare with, so the card's values go straight over
    // whatever the row holds.
    if (!Shown) {
        m_table.edit();
        SetFields(v, false, loaded, now);
        m_table.post();
        m_table.flushBuffers();
        return wrWritten;
    }
    // The comparison and the write hold the table's write lock together: nobody saves in between.
    TAdrsDataRec expected = *Shown;
    // Each round takes the lock anew, reads the row again and either ends or asks. Say the card
    // showed A and another user saved B: a yes makes B the expected state. If the next round still
    // finds B it writes; if it finds C, it asks again.
    for (;;) {
        TWriteTransaction transaction(m_table);
        if (!FindRecNo(loaded->RecNo)) {
            // The lock is released before the message box opens. Held any longer, it would block
            // other users for as long as the question stays unanswered.
            transaction.rollback();
            const bool again =
                AskStoredDeleted
                    ? AskStoredDeleted()
                    : MessageBoxPos(m_owner, StoredDeletedQuestion(), ProductTitle,
                                    MsgSeam::MbYesNo | MsgSeam::MbIconExclamation) == MsgSeam::IdYes;
            if (!again)
                return wrStay;
            // A limit or a declined duplicate keeps the input on the card too.
            if (AppendRecord(v, loaded, newRecNo, now) != wrWritten)
                return wrStay;
            m_savedAsNew = true;
            return wrWritten;
        }
        m_table.edit(); // the row as stored now
        TAdrsDataRec stored;
        ReadAdrsDataRec(TAdrsTableRow(m_table), stored, {});
        // Compares the row as read under the lock with the state the person knows. An empty list
        // means that nothing listed there was changed meanwhile, and the same transaction then
        // writes the row.
        const QStringList items = ChangedStoredItems(stored, expected, KeywordNames, ProtectMemoNames);
        if (items.isEmpty()) {
            SetFields(v, false, loaded, now);
            m_table.post();
            transaction.commit();
            m_table.flushBuffers();
            return wrWritten;
        }
        // The edit is given up first, then the lock, both before the question is asked. No row
        // stays open while the person decides.
        m_table.cancel();
        transaction.rollback();
        const int answer =
            AskStoredChanged
                ? AskStoredChanged(items)
                : MessageBoxPos(m_owner, StoredChangedQuestion(items), ProductTitle,
                                MsgSeam::MbYesNoCancel | MsgSeam::MbIconExclamation | MsgSeam::MbDefButton3);
        // No drops the card's input in favour of the stored row; Cancel, the default button, keeps
        // the input on the card without saving. Only yes goes on to another round.
        if (answer == MsgSeam::IdNo)
            return wrKeptStored;
        if (answer != MsgSeam::IdYes)
            return wrStay;
        // Overwrite what the person was told of; a further change meanwhile is asked about again.
        expected = std::move(stored);
    }
}

// Writes the position and the update time alone, without comparing the row with the shown one, so
// other users' changes to the remaining fields stay in place. A missing row gives wrDeclined
// without a message; other errors give wrFailed with the text in m_lastError.
int TCardRecordWriter::WritePosition(qint32 recNo, qint32 latitude, qint32 longitude, const QDateTime& now)
{
    m_lastError.clear();
    try {
        if (!FindRecNo(recNo))
            return wrDeclined;
        m_table.edit();
        m_table.fieldByName(QStringLiteral("Latitude")).setInteger(latitude);
        m_table.fieldByName(QStringLiteral("Longitude")).setInteger(longitude);
        m_table.fieldByName(QStringLiteral("UpdDateTime")).setDateTime(now);
        m_table.post();
        m_table.flushBuffers();
        return wrWritten;
    } catch (const RecordGoneError&) {
        // Deleted by another user after it was found: as if it had not been found.
        cancelEdit();
        return wrDeclined;
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    cancelEdit();
    try {
        m_table.flushBuffers();
    } catch (...) {
    }
    return wrFailed;
}

// Answers whether the row is gone afterwards, not whether this call removed it: a row that was
// missing or that somebody else deleted counts as success. error may be null and is filled only on
// failure.
bool TCardRecordWriter::DeleteRecord(qint32 recNo, QString* error)
{
    try {
        if (!FindRecNo(recNo))
            return true; // already gone: nothing is left to delete
        m_table.deleteRecord();
        m_table.flushBuffers();
        return true;
    } catch (const RecordGoneError&) {
        return true; // another user deleted it after it was found
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    cancelEdit();
    return false;
}

// ---- Histories ----

unsigned UpdateInputHistories(const TCardValues& v, const TCardHistoryLookup& histories)
{
    struct Item
    {
        const QString* text;
        TInputListKind kind;
    };
    // The card's honorific and the five joint ones share one history. Of the keywords only the
    // last three take part, each with a history of its own.
    const Item items[] = {
        {&v.Dptmnt, ilDptmnt},       {&v.Post, ilPost},           {&v.Honor, ilHonor},
        {&v.JointHonor[0], ilHonor}, {&v.JointHonor[1], ilHonor}, {&v.JointHonor[2], ilHonor},
        {&v.JointHonor[3], ilHonor}, {&v.JointHonor[4], ilHonor}, {&v.Keyword[5], ilKeyword1},
        {&v.Keyword[6], ilKeyword2}, {&v.Keyword[7], ilKeyword3},
    };
    unsigned changed = 0;
    for (const Item& item : items) {
        if (item.text->isEmpty())
            continue;
        THistoryData* history = histories ? histories(item.kind) : nullptr;
        if (!history || !history->IsLoaded())
            continue;
        const AnsiString text = ToAnsi(*item.text);
        const int found = history->IndexOf(text);
        // A text already at the top needs no write, so saving records with the same department
        // again and again leaves the history untouched and its bit unset.
        if (found == 0)
            continue;
        // The old entry goes before the new one is inserted, so a text appears once. Using C in A,
        // B, C finds it at 2, leaves A, B and ends as C, A, B.
        if (found > 0)
            history->Delete(found);
        history->Insert(0, text, HistoryNow());
        history->Save();
        // One bit for each list kind, so the caller can refill just the lists that really changed.
        changed |= 1u << item.kind;
    }
    return changed;
}

// ---- The stored row against the shown one ----

QStringList ChangedStoredItems(const TAdrsDataRec& s, const TAdrsDataRec& w, const QStringList& keywordNames,
                               const QStringList& protectMemoNames)
{
    QStringList items;
    // Several fields can share one caption, for instance CodeSub and CodeGenre. The caption is
    // added once only, so the question to the person names no item twice.
    const auto add = [&items](bool differs, const QString& caption) {
        if (differs && !items.contains(caption))
            items.append(caption);
    };
    // The numbers passed to row() are the item positions of CopyItemTexts: 3 is the telephone, 55
    // the note. If an item is inserted there, the numbers here have to move with it, or the
    // question will name the wrong item.
    const auto row = [&](int r) { return CopyItemCaption(r, keywordNames, protectMemoNames, QString()); };
    const auto phone = [](const TShortText<13>& a, const TShortText<13>& b) {
        return Digits(a.text()) != Digits(b.text());
    };
    add(s.Group != w.Group, row(0));
    add(s.CustomCode != w.CustomCode, row(1));
    add(phone(s.Tel, w.Tel), row(3));
    add(s.TelDiv != w.TelDiv, row(4));
    add(phone(s.Fax, w.Fax), row(5));
    add(s.PubDate != w.PubDate, row(6));
    add(phone(s.Portable1, w.Portable1), row(7));
    add(phone(s.Portable2, w.Portable2), row(8));
    add(s.Pos != w.Pos, row(9));
    add(s.Tdfkn != w.Tdfkn, row(10));
    add(s.Adrs1 != w.Adrs1, row(11));
    add(s.Adrs2 != w.Adrs2, row(12));
    add(s.Adrs3 != w.Adrs3, row(13));
    add(s.AdrsKana != w.AdrsKana, row(15));
    add(s.JisCode != w.JisCode || s.KajoCode != w.KajoCode, row(16));
    add(s.Latitude != w.Latitude || s.Longitude != w.Longitude, QStringLiteral("地図の位置"));
    add(s.PrivCorp != w.PrivCorp, QStringLiteral("個人／会社"));
    add(s.MyNumber != w.MyNumber, row(17));
    add(s.CorpKanji != w.CorpKanji, row(18));
    add(s.CorpKana != w.CorpKana, row(19));
    add(s.Dptmnt != w.Dptmnt, row(20));
    add(s.Post != w.Post, row(21));
    add(s.EmployeeNo != w.EmployeeNo, row(22));
    // A name says the same in plain CP932 and in the "@" form another save may have written it in.
    const auto name = [](const auto& a, const auto& b) { return !SameName(a.text(), b.text()); };
    add(name(s.NameKanji, w.NameKanji), row(23));
    add(s.NameKana != w.NameKana, row(24));
    add(s.Honor != w.Honor, row(25));
    add(s.IgnoreName != w.IgnoreName, QStringLiteral("宛名の印刷に名前を使用しない"));
    add(s.URL != w.URL, row(26));
    add(s.EMail1 != w.EMail1, row(27));
    add(s.EMail2 != w.EMail2, row(28));
    for (int i = 0; i < 5; ++i) {
        add(name(s.*AdrsJointFields[i], w.*AdrsJointFields[i]), row(29 + i));
        add(s.*AdrsJointHonorFields[i] != w.*AdrsJointHonorFields[i], row(34 + i));
        add(s.*AdrsJointMyNumberFields[i] != w.*AdrsJointMyNumberFields[i], row(39 + i));
    }
    add(s.JointOwner != w.JointOwner, row(44));
    // The main joint print flag and the five single ones are reported as one item, whichever of
    // them differs.
    bool jointPrint = s.JointPrint != w.JointPrint;
    for (int i = 0; i < 5; ++i)
        jointPrint = jointPrint || s.*AdrsJointPrintFields[i] != w.*AdrsJointPrintFields[i];
    add(jointPrint, QStringLiteral("連名印刷対象"));
    add(s.PrintTarget != w.PrintTarget, row(45));
    add(s.Sender != w.Sender, row(46));
    for (int i = 0; i < 8; ++i)
        add(s.*AdrsKeywordFields[i] != w.*AdrsKeywordFields[i], row(47 + i));
    add(s.Note != w.Note, row(55));
    for (int i = 0; i < 10; ++i)
        add(s.*AdrsProtectMemoFields[i] != w.*AdrsProtectMemoFields[i], row(56 + i));
    add(s.ProtectNote != w.ProtectNote, row(66));
    add(s.ExtLink != w.ExtLink, row(67));
    add(s.SymbolMark != w.SymbolMark || s.SymbolColor != w.SymbolColor, row(68));
    // UpdDateTime has no test in this list, so a save by another user that altered nothing but the
    // update time does not lead to a question.
    add(s.AddDateTime != w.AddDateTime, QStringLiteral("登録日時"));
    add(s.CodeMain != w.CodeMain, row(73));
    add(s.CodeSub != w.CodeSub || s.CodeGenre != w.CodeGenre, row(74));
    return items;
}

QString StoredChangedQuestion(const QStringList& items)
{
    // The meaning given to the three buttons must match how UpdateRecord treats the answers: yes
    // overwrites, no keeps the stored row, cancel returns to the card.
    return QStringLiteral("照会中のデータは、表示した後に他の利用者が変更して保存しています  \r\n") +
           QStringLiteral("変更された項目：") + items.join(QStringLiteral("、")) + QStringLiteral("  ") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("この画面の内容で上書きする場合は「はい」  ") +
           QStringLiteral("\r\n") +
           QStringLiteral("この画面での変更を破棄して保存されている内容を残す場合は「いいえ」  ") +
           QStringLiteral("\r\n") + QStringLiteral("中止する場合は「キャンセル」  ") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("を押してください  ");
}

QString StoredDeletedQuestion()
{
    return QStringLiteral("照会中のデータは、表示した後に他の利用者が削除しています  \r\n"
                          "この画面の内容を新しいデータとして登録しますか？  ");
}

// ---- Unsaved input ----

QString PendingChangesQuestion(bool recordLoaded)
{
    return (recordLoaded ? QStringLiteral("照会中のデータが変更されています  ")
                         : QStringLiteral("入力途中のデータがあります  ")) +
           QStringLiteral("\r\n\r\n") + QStringLiteral("アドレス帳に保存する場合は「はい」  ") +
           QStringLiteral("\r\n") + QStringLiteral("破棄する場合は「いいえ」  ") + QStringLiteral("\r\n") +
           QStringLiteral("中止する場合は「キャンセル」  ") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("を押してください  ");
}

QString DiscardAfterFailureQuestion()
{
    return QStringLiteral("アドレス帳に保存できませんでした  \r\n入力内容を破棄しますか？  ");
}

int ConfirmPendingChangesPolicy(const TConfirmRequest& r, quint8& skipConfirm)
{
    // The flag works once: it is cleared as it is used, so the next move or close asks again.
    if (skipConfirm) {
        skipConfirm = 0;
        return 1;
    }
    // Closing and moving between records have separate settings. With the one that applies
    // switched off, the input is let go without a question or a save.
    if (r.onClose ? !r.formClose : !r.changeData)
        return 1;
    if (!r.hasUnsavedInput || !r.hasUnsavedInput())
        return 1;
    // Without confirmation the input is saved straight away, though it still has to pass
    // validation. If a question is due but no ask function exists, it counts as cancelled and the
    // caller stays.
    if (r.confirmation) {
        const int answer = r.ask ? r.ask(PendingChangesQuestion(r.recordLoaded)) : int(MsgSeam::IdCancel);
        if (answer == MsgSeam::IdCancel)
            return 9;
        if (answer == MsgSeam::IdNo)
            return 1;
    }
    // Refused input keeps the person on the card, since moving on would lose what still has to be
    // corrected.
    if (r.validate && !r.validate())
        return 9;
    const int written = r.write ? r.write() : wrFailed;
    if (written == wrWritten) {
        if (r.afterWritten)
            r.afterWritten();
        return 0;
    }
    if (written == wrKeptStored)
        return 1; // the person let the input go for the row another user saved
    if (written == wrStay)
        return 9;
    if (written == wrFailed) {
        // The typed input is still on the card only: the user decides whether it may go. Staying without
        // a choice would keep the card, and with it the program, from ever closing.
        if (r.reportFailure)
            r.reportFailure();
        return r.askDiscard && r.askDiscard() ? 1 : 9;
    }
    // wrDeclined ends here. It counts as an attempted save, so the caller goes on, but
    // afterWritten is not run because no row was written.
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Item copy

QStringList CopyItemTexts(const TCardValues& v, const TCopyContext& c)
{
    // The position in this list is the item's number. The copy settings refer to it through
    // ItemIndex, and ChangedStoredItems and the masking below use the same numbers, so the order
    // may not change without them.
    QStringList t;
    t.reserve(CopyItemCount);
    const auto trimmed = [](const QString& s) { return TrimBlanks(s); };
    // Line breaks become tabs, which keeps a note of several lines within the single copied line.
    const auto memo = [](const QString& s) {
        QString out = s;
        out.replace(QLatin1Char('\n'), QLatin1Char('\t'));
        return out;
    };
    t << c.GroupName << trimmed(v.CustomCode) << trimmed(c.EnvMyNumber) << trimmed(v.Tel)
      << (v.MainNumber ? QStringLiteral("代表") : QString()) << trimmed(v.Fax) << trimmed(v.PubDate)
      << trimmed(v.Portable1) << trimmed(v.Portable2) << trimmed(v.Pos) << trimmed(v.Tdfkn)
      << trimmed(v.Adrs1) << trimmed(v.Adrs2) << trimmed(v.Adrs3);
    // Item 14 is the whole address, joined from items 10 to 13. It needs a statement of its own
    // because those four must already be in the list when they are read.
    t << t[10] + t[11] + t[12] + t[13];
    t << trimmed(v.AdrsKana) << trimmed(v.JisCode) << trimmed(v.MyNumber) << trimmed(v.CorpKanji)
      << trimmed(v.CorpKana) << trimmed(v.Dptmnt) << trimmed(v.Post) << trimmed(v.EmployeeNo)
      << trimmed(v.NameKanji) << trimmed(v.NameKana) << trimmed(v.Honor) << trimmed(v.URL)
      << trimmed(v.EMail1) << trimmed(v.EMail2);
    for (const QString& s : v.Joint)
        t << trimmed(s);
    for (const QString& s : v.JointHonor)
        t << trimmed(s);
    for (const QString& s : v.JointMyNumber)
        t << trimmed(s);
    t << trimmed(c.JointOwnerText);
    t << (v.PrintTarget      ? QStringLiteral("印刷対象")
          : v.PrintException ? QStringLiteral("印刷除外")
                             : QStringLiteral("指定なし"));
    t << trimmed(c.SenderText);
    for (const QString& s : v.Keyword)
        t << trimmed(s);
    t << memo(v.Note);
    for (const QString& s : v.ProtectMemo)
        t << trimmed(s);
    t << memo(v.ProtectNote);
    t << v.ExtLink.join(QLatin1Char('\t'));
    t << (v.SymbolIndex > 0 && v.SymbolIndex <= int(SymbolMarks.size())
              ? QString::fromUtf8(SymbolMarks[size_t(v.SymbolIndex - 1)])
              : QString());
    // The dates come from the loaded record rather than from the card's texts, so that date and
    // time can be given as separate items. With no record loaded, or a stored 0, the item is empty
    // but still takes its place.
    const auto date = [&c](double TAdrsDataRec::*field, const char* format) {
        if (!c.Loaded || c.Loaded->*field == 0)
            return QString();
        return FromTDateTime(c.Loaded->*field).toString(QLatin1String(format));
    };
    t << date(&TAdrsDataRec::AddDateTime, "yyyy/MM/dd") << date(&TAdrsDataRec::AddDateTime, "HH:mm:ss")
      << date(&TAdrsDataRec::UpdDateTime, "yyyy/MM/dd") << date(&TAdrsDataRec::UpdDateTime, "HH:mm:ss");
    t << trimmed(c.CatMainText) << trimmed(c.CatSubText);

    // Masking runs last, when the list is complete and the positions are final. It covers the
    // number items 2, 17 and 39 to 43 and the protected memos 56 to 66.
    if (c.Protected) {
        // There is one asterisk for each CP932 byte, so "山田" becomes "****". An empty item stays
        // empty, which shows that nothing was entered.
        const auto mask = [&t](int i) { t[i] = QString(Cp932::byteLength(t[i]), QLatin1Char('*')); };
        mask(2);
        mask(17);
        for (int i = 39; i <= 43; ++i)
            mask(i);
        for (int i = 56; i <= 66; ++i)
            mask(i);
    }
    return t;
}

QString CopyItemsText(const QStringList& texts, const TCopyItemEntries& entries, bool lastReturn)
{
    QString out;
    // The items follow the order of the settings, not that of the list. An empty item still gets
    // its comma, so "A", "" and "C" give "A,,C" and later columns do not shift; an index outside
    // the list is skipped.
    for (const TCopyItemEntry& e : entries)
        if (e.Copy && e.ItemIndex >= 0 && e.ItemIndex < texts.size())
            out += texts[e.ItemIndex] + QLatin1Char(',');
    // Each item was added with a comma behind it, so exactly one has to go. The test covers the
    // case where no item was chosen.
    if (!out.isEmpty())
        out.chop(1);
    if (lastReturn)
        out += QStringLiteral("\r\n");
    return out;
}
