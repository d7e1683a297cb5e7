// Font values, full/half-width mapping and the merge-time text rewrites.
#include "core/FontSub.h"

#include "core/AppSub.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>

#include <mutex>
#include <string_view>

namespace {

// Document face names and the installed faces drawn in their place, best first.
struct FaceSubstitution
{
    const char16_t* documentFace;
    // The first name must be the Latin one, since IsGothicFace tests it for the whole entry.
    const char16_t* installedFaces[2];
};

// Faces that get substitutes of their own, for fonts that name them directly instead of through a
// document face.
const char16_t* const InstalledFaces[] = {u"IPAMincho", u"IPAPMincho", u"IPAGothic", u"IPAPGothic"};

const FaceSubstitution FaceSubstitutions[] = {
    {u"ＭＳ 明朝", {u"IPAMincho", u"IPA明朝"}},
    {u"ＭＳ Ｐ明朝", {u"IPAPMincho", u"IPA P明朝"}},
    {u"ＭＳ ゴシック", {u"IPAGothic", u"IPAゴシック"}},
    {u"ＭＳ Ｐゴシック", {u"IPAPGothic", u"IPA Pゴシック"}},
    {u"ＭＳ ＵＩ Gothic", {u"IPAPGothic", u"IPA Pゴシック"}},
    {u"MS Mincho", {u"IPAMincho", u"IPA明朝"}},
    {u"MS PMincho", {u"IPAPMincho", u"IPA P明朝"}},
    {u"MS Gothic", {u"IPAGothic", u"IPAゴシック"}},
    {u"MS PGothic", {u"IPAPGothic", u"IPA Pゴシック"}},
    {u"MS UI Gothic", {u"IPAPGothic", u"IPA Pゴシック"}},
};

// Gothic faces look for a missing character in this Gothic face first, so that it keeps the row's style.
const QString GothicVariantFontFace = QStringLiteral("Noto Sans CJK JP");

bool IsGothicFace(const QString& installedFace)
{
    // Matches the Latin spelling only; a name such as "IPAゴシック" would not be recognised.
    return installedFace.contains(QLatin1String("Gothic"));
}

QString stripVerticalMark(const QString& name)
{
    // A leading "@" marks the vertical-writing variant of a face; the same face without it is used
    // for lookup and horizontal text.
    return name.startsWith(u'@') ? name.mid(1) : name;
}

// Escapement and orientation are kept in 0..3599 tenths of a degree.
int turnBy1800(int angle)
{
    // 900 becomes 2700 and 2700 becomes 900, so a value within the range stays within it.
    return angle < 1800 ? angle + 1800 : angle - 1800;
}

// Replaces one occurrence at a time and searches again from where a new occurrence could start, so that a
// replacement that completes a new occurrence with its neighbours is replaced as well (as a restart from the
// beginning would). The replacement must not contain the pattern.
QString replaceRepeatedly(QString text, QStringView pattern, QStringView replacement)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = text.indexOf(pattern, from);
        if (pos < 0)
            return text;
        text.replace(pos, pattern.size(), replacement.toString());
        // For a pattern of 3 units found at 5 the search resumes at 3: a new occurrence can use at
        // most the two units before the replacement, and everything earlier has been searched
        // already.
        from = qMax<qsizetype>(0, pos - pattern.size() + 1);
    }
}

// Half-width katakana U+FF61..U+FF9F with their full-width forms and the composed voiced (゛) and
// semi-voiced (゜) forms where the letter has them.
struct KanaWidthPair
{
    char16_t half;
    char16_t full;
    // 0 where the letter has no such form: 0xFF76 has only a voiced one (0x30AC), 0xFF8A has both
    // (0x30D0 and 0x30D1).
    char16_t voiced;
    char16_t semiVoiced;
};

// The rows must stay in code order without gaps, because halfKana uses the distance from 0xFF61 as
// the index: 0xFF76 is row 21.
const KanaWidthPair KanaWidthTable[] = {
    {0xFF61, 0x3002, 0, 0},           {0xFF62, 0x300C, 0, 0},           {0xFF63, 0x300D, 0, 0},
    {0xFF64, 0x3001, 0, 0},           {0xFF65, 0x30FB, 0, 0},           {0xFF66, 0x30F2, 0, 0},
    {0xFF67, 0x30A1, 0, 0},           {0xFF68, 0x30A3, 0, 0},           {0xFF69, 0x30A5, 0, 0},
    {0xFF6A, 0x30A7, 0, 0},           {0xFF6B, 0x30A9, 0, 0},           {0xFF6C, 0x30E3, 0, 0},
    {0xFF6D, 0x30E5, 0, 0},           {0xFF6E, 0x30E7, 0, 0},           {0xFF6F, 0x30C3, 0, 0},
    {0xFF70, 0x30FC, 0, 0},           {0xFF71, 0x30A2, 0, 0},           {0xFF72, 0x30A4, 0, 0},
    {0xFF73, 0x30A6, 0x30F4, 0},      {0xFF74, 0x30A8, 0, 0},           {0xFF75, 0x30AA, 0, 0},
    {0xFF76, 0x30AB, 0x30AC, 0},      {0xFF77, 0x30AD, 0x30AE, 0},      {0xFF78, 0x30AF, 0x30B0, 0},
    {0xFF79, 0x30B1, 0x30B2, 0},      {0xFF7A, 0x30B3, 0x30B4, 0},      {0xFF7B, 0x30B5, 0x30B6, 0},
    {0xFF7C, 0x30B7, 0x30B8, 0},      {0xFF7D, 0x30B9, 0x30BA, 0},      {0xFF7E, 0x30BB, 0x30BC, 0},
    {0xFF7F, 0x30BD, 0x30BE, 0},      {0xFF80, 0x30BF, 0x30C0, 0},      {0xFF81, 0x30C1, 0x30C2, 0},
    {0xFF82, 0x30C4, 0x30C5, 0},      {0xFF83, 0x30C6, 0x30C7, 0},      {0xFF84, 0x30C8, 0x30C9, 0},
    {0xFF85, 0x30CA, 0, 0},           {0xFF86, 0x30CB, 0, 0},           {0xFF87, 0x30CC, 0, 0},
    {0xFF88, 0x30CD, 0, 0},           {0xFF89, 0x30CE, 0, 0},           {0xFF8A, 0x30CF, 0x30D0, 0x30D1},
    {0xFF8B, 0x30D2, 0x30D3, 0x30D4}, {0xFF8C, 0x30D5, 0x30D6, 0x30D7}, {0xFF8D, 0x30D8, 0x30D9, 0x30DA},
    {0xFF8E, 0x30DB, 0x30DC, 0x30DD}, {0xFF8F, 0x30DE, 0, 0},           {0xFF90, 0x30DF, 0, 0},
    {0xFF91, 0x30E0, 0, 0},           {0xFF92, 0x30E1, 0, 0},           {0xFF93, 0x30E2, 0, 0},
    {0xFF94, 0x30E4, 0, 0},           {0xFF95, 0x30E6, 0, 0},           {0xFF96, 0x30E8, 0, 0},
    {0xFF97, 0x30E9, 0, 0},           {0xFF98, 0x30EA, 0, 0},           {0xFF99, 0x30EB, 0, 0},
    {0xFF9A, 0x30EC, 0, 0},           {0xFF9B, 0x30ED, 0, 0},           {0xFF9C, 0x30EF, 0, 0},
    {0xFF9D, 0x30F3, 0, 0},           {0xFF9E, 0x309B, 0, 0},           {0xFF9F, 0x309C, 0, 0},
};

// These two marks are also the last rows of the table, so a mark that cannot be combined still has
// a full-width form of its own.
constexpr char16_t HalfVoicedMark = 0xFF9E;
constexpr char16_t HalfSemiVoicedMark = 0xFF9F;
constexpr char16_t IdeographicSpace = 0x3000;

// Full-width character -> its half-width spelling (one or two units).
const QHash<char16_t, QString>& halfWidthForms()
{
    // Built on first use from the same table the other direction reads, so the two mappings cannot
    // drift apart.
    static const QHash<char16_t, QString> forms = [] {
        QHash<char16_t, QString> h;
        for (const KanaWidthPair& k : KanaWidthTable) {
            h.insert(k.full, QString(QChar(k.half)));
            // A composed letter becomes two units: 0x30AC is written as 0xFF76 followed by 0xFF9E.
            if (k.voiced)
                h.insert(k.voiced, QString(QChar(k.half)) + QChar(HalfVoicedMark));
            if (k.semiVoiced)
                h.insert(k.semiVoiced, QString(QChar(k.half)) + QChar(HalfSemiVoicedMark));
        }
        return h;
    }();
    return forms;
}

const KanaWidthPair* halfKana(char16_t c)
{
    // The bounds are the first and last rows, which keeps the index below inside the table.
    if (c < KanaWidthTable[0].half || c > HalfSemiVoicedMark)
        return nullptr;
    return &KanaWidthTable[c - KanaWidthTable[0].half];
}

// Maps CP932 text through a wide mapping; undecodable text, or a result CP932 cannot hold, leaves it as it
// was.
AnsiString mapAnsi(const AnsiString& text, QString (*mapping)(const QString&))
{
    const QString wide = Cp932::toUnicode(text);
    // A replacement character means that some bytes were lost in decoding; converting back would
    // write the loss into the text.
    if (wide.contains(QChar::ReplacementCharacter))
        return text;
    bool ok = true;
    const AnsiString mapped = Cp932::fromUnicode(mapping(wide), &ok);
    return ok ? mapped : text;
}

struct CompanyType
{
    // Contains none of its own spellings, and neither abbreviation contains it, as
    // replaceRepeatedly requires in order to end.
    const char16_t* fullWord;
    const char16_t* fullWidthAbbreviation;
    const char16_t* halfWidthAbbreviation;
    // Within each width the spelling with both brackets comes first. If "（株" were tried before
    // "（株）", the closing bracket would be left behind.
    const char16_t* spellings[6];
};

const CompanyType CompanyTypes[] = {
    {u"株式会社", u"（株）", u"(株)", {u"（株）", u"（株", u"株）", u"(株)", u"(株", u"株)"}},
    {u"有限会社", u"（有）", u"(有)", {u"（有）", u"（有", u"有）", u"(有)", u"(有", u"有)"}},
    {u"合資会社", u"（資）", u"(資)", {u"（資）", u"（資", u"資）", u"(資)", u"(資", u"資)"}},
    {u"合名会社", u"（名）", u"(名)", {u"（名）", u"（名", u"名）", u"(名)", u"(名", u"名)"}},
    {u"相互会社", u"（相）", u"(相)", {u"（相）", u"（相", u"相）", u"(相)", u"(相", u"相)"}},
    {u"財団法人", u"（財）", u"(財)", {u"（財）", u"（財", u"財）", u"(財)", u"(財", u"財)"}},
    {u"社団法人", u"（社）", u"(社)", {u"（社）", u"（社", u"社）", u"(社)", u"(社", u"社)"}},
    {u"宗教法人", u"（宗）", u"(宗)", {u"（宗）", u"（宗", u"宗）", u"(宗)", u"(宗", u"宗)"}},
    {u"学校法人", u"（学）", u"(学)", {u"（学）", u"（学", u"学）", u"(学)", u"(学", u"学)"}},
};

// The position is the digit's value. isAddressDigit also searches it as a terminated string.
const char16_t KanjiDigits[] = u"〇一二三四五六七八九";
const char16_t Dashes[] = {0xFF0D, 0x2015, 0x2010};
// Chosen by the index of ReplaceDashes, which accepts exactly these two positions.
const char16_t DashReplacements[] = {0x30FC, u'の'};

} // namespace

void InstallFontSubstitutions()
{
    static std::once_flag once;
    // ToQFont calls this for every font it makes; the tables are entered only once per process.
    std::call_once(once, [] {
        for (const FaceSubstitution& s : FaceSubstitutions) {
            QStringList faces;
            for (const char16_t* face : s.installedFaces)
                faces << QString::fromUtf16(face);
            // The order is the order of preference: for "ＭＳ ゴシック" it is IPAGothic, IPAゴシック, the
            // Gothic variant face and last VariantFontFace.
            if (IsGothicFace(faces.first()))
                faces << GothicVariantFontFace;
            QFont::insertSubstitutions(QString::fromUtf16(s.documentFace), faces << VariantFontFace);
        }
        for (const char16_t* face : InstalledFaces) {
            const QString name = QString::fromUtf16(face);
            if (IsGothicFace(name))
                QFont::insertSubstitution(name, GothicVariantFontFace);
            QFont::insertSubstitution(name, VariantFontFace);
        }
    });
}

QStringList JapaneseDocumentFaces()
{
    QStringList faces;
    // The first character tells the spellings apart: names starting with the full-width "Ｍ" are
    // returned, those starting with the ASCII "M" are not. That gives five of the ten entries.
    for (const FaceSubstitution& s : FaceSubstitutions)
        if (s.documentFace[0] > 0x7F)
            faces << QString::fromUtf16(s.documentFace);
    return faces;
}

QFont ToQFont(const TFontSpec& font, const QPaintDevice* device)
{
    // The substitutions must be registered before the font is matched, or the document's face name
    // would be looked up without them.
    InstallFontSubstitutions();
    QFont f;
    // The fall-back face stands behind every face, so Japanese text never ends up without glyphs; the
    // variant face follows through the substitutions.
    f.setFamilies({stripVerticalMark(font.name), FallbackFontFace});
    // QFont does not accept a point size of 0 or less.
    f.setPointSize(qMax(1, font.size));
    f.setBold(font.style & FontStyleBold);
    f.setItalic(font.style & FontStyleItalic);
    f.setUnderline(font.style & FontStyleUnderline);
    f.setStrikeOut(font.style & FontStyleStrikeOut);
    // A width of 0 means the face's natural width. A QFont takes no absolute character width, so
    // any other width is turned into a stretch percentage.
    if (font.width > 0) {
        // Measured after size and style are set, since both affect the average width, and on the
        // device when one is given, because its resolution counts.
        const int natural =
            device ? QFontMetrics(f, device).averageCharWidth() : QFontMetrics(f).averageCharWidth();
        // A wanted width of 6 over a natural 8 gives a stretch of 75. The bounds are the range
        // QFont accepts, and the test avoids dividing by zero.
        if (natural > 0)
            f.setStretch(qBound(1, int(RoundHalfAway(font.width * 100.0 / natural)), 4000));
    }
    return f;
}

// Entries are appended; whatever the list already holds stays in front of them.
void EnumFontNames(QList<TFontNameEntry>& names, bool fixedPitchOnly, bool includeSymbol)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.startsWith(u'@') || !QFontDatabase::isScalable(family) ||
            QFontDatabase::isPrivateFamily(family))
            continue;
        if (fixedPitchOnly && !QFontDatabase::isFixedPitch(family))
            continue;
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        int charset;
        // The first match decides: a face with both Japanese and Latin counts as Japanese, and
        // symbol faces are considered only when they have neither. A face that matches nothing is
        // left out.
        if (systems.contains(QFontDatabase::Japanese))
            charset = ShiftJisCharset;
        else if (systems.contains(QFontDatabase::Latin))
            charset = AnsiCharset;
        else if (includeSymbol && systems.contains(QFontDatabase::Symbol))
            charset = SymbolCharset;
        else
            continue;
        names.append({family, charset});
    }
}

bool SetFontAttributes(TFontSpec* font, int charset, const QString& faceName, int size, int styleBits)
{
    if (!font)
        return false;
    // Width, escapement and orientation keep their values, so an earlier rotation or width
    // survives a change of face.
    font->charset = charset;
    font->name = faceName;
    font->size = size;
    // Bits outside the four known styles are dropped here, and GetFontStyleBits masks with the
    // same set.
    font->style = styleBits & (FontStyleBold | FontStyleItalic | FontStyleUnderline | FontStyleStrikeOut);
    return true;
}

int GetFontStyleBits(const TFontSpec& font)
{
    return font.style & (FontStyleBold | FontStyleItalic | FontStyleUnderline | FontStyleStrikeOut);
}

int GetFontStyleBits(const QFont& font)
{
    // Gives the same bits as the TFontSpec overload, so the results of the two can be compared.
    return (font.bold() ? FontStyleBold : 0) | (font.italic() ? FontStyleItalic : 0) |
           (font.underline() ? FontStyleUnderline : 0) | (font.strikeOut() ? FontStyleStrikeOut : 0);
}

void MakeVerticalFont(TFontSpec& font)
{
    // Only Japanese faces get the vertical mark, and the test for an existing one keeps a second
    // call from adding another.
    if (font.charset == ShiftJisCharset && !font.name.startsWith(u'@'))
        font.name.prepend(u'@');
    // 270 degrees in tenths. The value is set, not added, so an earlier rotation is lost.
    font.escapement = 2700;
    font.orientation = 2700;
}

void MakeHorizontalFont(TFontSpec& font)
{
    // The mark is removed whatever the character set, and the rotation goes back to zero,
    // including one made by RotateFont180.
    font.name = stripVerticalMark(font.name);
    font.escapement = 0;
    font.orientation = 0;
}

void SetFontWidthFactor(TFontSpec& font, double factor, const QPaintDevice* device)
{
    // Both factors stand for the natural width, which is stored as 0.
    if (factor == 0.0 || factor == 1.0) {
        font.width = 0;
        return;
    }
    // A width that is already set is the base, so factors build up: 10 with 0.5 gives 5, and a
    // second call gives 3.
    int current = font.width;
    if (current <= 0) {
        // No width is set on this path, so ToQFont applies no stretch and the measured average is
        // the natural one.
        const QFont f = ToQFont(font, device);
        current = device ? QFontMetrics(f, device).averageCharWidth() : QFontMetrics(f).averageCharWidth();
    }
    // Adding 0.5 rounds a positive result to the nearest whole number: 0.8 * 7 = 5.6 is stored as
    // 6.
    font.width = int(factor * current + 0.5);
}

void RotateFont180(TFontSpec& font)
{
    // Both angles turn together; a second call brings back the first position.
    font.escapement = turnBy1800(font.escapement);
    font.orientation = turnBy1800(font.orientation);
}

QString ToFullWidthW(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The space needs its own case because its full-width form lies outside the block that
        // holds the other ASCII characters.
        if (c == u' ') {
            out += QChar(IdeographicSpace);
        } else if (c >= 0x21 && c <= 0x7E) {
            // The two blocks run in parallel, so a fixed offset is enough: "A" (0x41) becomes
            // 0xFF21.
            out += QChar(char16_t(c - 0x21 + 0xFF01));
        } else if (const KanaWidthPair* k = halfKana(c)) {
            // At the end of the text 0 stands for the next character and matches neither mark.
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            // 0xFF76 followed by 0xFF9E becomes the single 0x30AC, and the extra step of i skips
            // the mark. After a letter without a voiced form the mark stays and is converted by
            // itself in the next round.
            if (next == HalfVoicedMark && k->voiced) {
                out += QChar(k->voiced);
                ++i;
            } else if (next == HalfSemiVoicedMark && k->semiVoiced) {
                out += QChar(k->semiVoiced);
                ++i;
            } else {
                out += QChar(k->full);
            }
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString ToHalfWidthW(const QString& text)
{
    const QHash<char16_t, QString>& forms = halfWidthForms();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == IdeographicSpace) {
            out += u' ';
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            // The reverse of the offset in ToFullWidthW: 0xFF21 becomes "A" (0x41).
            out += QChar(char16_t(c - 0xFF01 + 0x21));
        } else if (auto it = forms.constFind(c); it != forms.constEnd()) {
            // May add two units for one character, so the result can be longer than the input.
            out += *it;
        } else {
            out += ch;
        }
    }
    return out;
}

AnsiString ToFullWidth(const AnsiString& text)
{
    // The byte length can grow: "ABC" takes 3 bytes before and 6 after, which matters for fields
    // limited in bytes.
    return mapAnsi(text, ToFullWidthW);
}

AnsiString ToHalfWidth(const AnsiString& text)
{
    return mapAnsi(text, ToHalfWidthW);
}

QString RemovePrefectureNames(const QString& text)
{
    QString out = text;
    // A name is removed wherever it occurs, not only at the start of the text.
    for (const QString& name : PrefectureNames())
        out = replaceRepeatedly(std::move(out), name, u"");
    return out;
}

QString ExpandCompanyType(const QString& text)
{
    QString out = text;
    for (const CompanyType& type : CompanyTypes) {
        // The spellings are tried in table order, so "（株）" is replaced whole and the forms with
        // one bracket only catch what remains.
        for (const char16_t* spelling : type.spellings)
            out = replaceRepeatedly(std::move(out), QStringView(spelling), QStringView(type.fullWord));
    }
    return out;
}

QString AbbreviateCompanyType(const QString& text, bool fullWidth)
{
    QString out = text;
    for (const CompanyType& type : CompanyTypes) {
        // Only the full word is looked for; an abbreviation already in the text keeps its width.
        const char16_t* abbreviation = fullWidth ? type.fullWidthAbbreviation : type.halfWidthAbbreviation;
        out = replaceRepeatedly(std::move(out), QStringView(type.fullWord), QStringView(abbreviation));
    }
    return out;
}

QString DigitsToKanji(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        // Only full-width digits are changed, one for one: "１０" becomes "一〇", not "十", and
        // half-width digits stay as they are.
        if (ch.unicode() >= 0xFF10 && ch.unicode() <= 0xFF19)
            ch = QChar(KanjiDigits[ch.unicode() - 0xFF10]);
    }
    return out;
}

namespace {

// Digits in any of the forms an address line holds them: half and full width, and the kanji digits the
// kanji-numeral option writes.
bool isAddressDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= QChar(0xFF10) && c <= QChar(0xFF19)) ||
           std::u16string_view(KanjiDigits).find(c.unicode()) != std::u16string_view::npos;
}

bool isLatinLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xFF21 && u <= 0xFF3A) ||
           (u >= 0xFF41 && u <= 0xFF5A);
}

} // namespace

bool KeepAddressLinesApart(const QString& first, const QString& second)
{
    // The empty tests come first because back() and front() need at least one character. "1-2" and
    // "3F" stay apart, while "1-2" and "ビル" may touch.
    return !first.isEmpty() && !second.isEmpty() && isAddressDigit(first.back()) &&
           (isAddressDigit(second.front()) || isLatinLetter(second.front()));
}

QString JoinAddressLines(const QString& first, const QString& second)
{
    // Without the space, "1-2" and "301" would run together as "1-2301".
    return KeepAddressLinesApart(first, second) ? first + QStringLiteral("　") + second : first + second;
}

QString JoinAddressLines(const QString& first, const QString& second, bool runsOn)
{
    // With runsOn the digit test is skipped, so "12" and "3" become "123".
    return runsOn ? first + second : JoinAddressLines(first, second);
}

QString ReplaceDashes(const QString& text, int index)
{
    // Any other index means no replacement, and the test keeps the lookup below inside the
    // two-element table.
    if (index < 0 || index > 1)
        return text;
    QString out = text;
    for (QChar& ch : out) {
        // Only the three listed code units are replaced; the ASCII hyphen and a long vowel mark
        // already in the text stay.
        if (std::find(std::begin(Dashes), std::end(Dashes), ch.unicode()) != std::end(Dashes))
            ch = QChar(DashReplacements[index]);
    }
    return out;
}
