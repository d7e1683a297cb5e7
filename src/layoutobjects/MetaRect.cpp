// Text frame rendering into display lists, font heights and the text frame record.
#include "layoutobjects/MetaRect.h"

#include "core/AppSub.h"
#include "core/TextAnswers.h"
#include "layoutobjects/KeyStream.h"
#include "platform/FontMeasures.h"
#include "platform/Printers.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

const TFontHeightTable FontHeightTable = {
    -24,
    -19,
    {-18, -23, -28, -34, -40},
    {-15, -18, -21, -25, -30},
    {-20, -30, -40, -47, -55},
    {-18, -23, -29, -35, -40},
    {-14, -17, -21, -25, -28},
    {2, 6, 10},
    {70, 70, 76, 68, 68, 68, 57},
    {70, 70, 76, 68, 68, 68, 57},
    {57, 57},
};

int FixedPointSize(int index)
{
    if (index >= 1 && index <= 24)
        return index + 6;
    switch (index) {
    case 25:
        return 36;
    case 26:
        return 48;
    case 27:
        return 72;
    default:
        return 0;
    }
}

int LevelHeight(const std::array<int, 5>& row, int level)
{
    return row[size_t(qBound(1, level, 5) - 1)];
}

namespace {

// A text with the share it breaks near and whether its words stay whole, as BreakNear reads them.
struct TBreakAsked
{
    QString Text;
    double Share = 0;
    bool Words = false;
    bool operator==(const TBreakAsked&) const = default;
    friend size_t qHash(const TBreakAsked& asked, size_t seed = 0)
    {
        return qHashMulti(seed, asked.Text, asked.Share, asked.Words);
    }
};

using TBreak = std::optional<std::pair<QString, QString>>;

} // namespace

QString ShiftJisForm(const QString& text)
{
    thread_local TTextAnswers<QString, QString> kept;
    return kept.Get(text, [&] { return ToWide(ToAnsi(text)); });
}

int MeasuredWidth(const TCanvas& canvas, const QString& text)
{
    return canvas.TextWidth(ShiftJisForm(text));
}

namespace {

// Words that open or close an organisation's name: a break falls before or after them, never inside them.
// The longer ones first, so that a word is matched whole before a word inside it.
const QStringList& organisationWords()
{
    static const QStringList words = [] {
        QStringList list;
        for (const char* word : {"特定非営利活動法人",
                                 "地方独立行政法人",
                                 "国立研究開発法人",
                                 "独立行政法人",
                                 "公益社団法人",
                                 "公益財団法人",
                                 "一般社団法人",
                                 "一般財団法人",
                                 "社会福祉法人",
                                 "医療法人社団",
                                 "医療法人",
                                 "学校法人",
                                 "宗教法人",
                                 "株式会社",
                                 "有限会社",
                                 "合同会社",
                                 "合資会社",
                                 "合名会社",
                                 "事務局",
                                 "事務所",
                                 "研究所",
                                 "センター",
                                 "ホールディングス",
                                 "コーポレーション",
                                 "エンジニアリング",
                                 "インターナショナル",
                                 "ソリューションズ",
                                 "ソリューション",
                                 "テクノロジーズ",
                                 "テクノロジー",
                                 "マテリアル",
                                 "システムズ",
                                 "システム",
                                 "サービス",
                                 "グループ",
                                 "協議会",
                                 "委員会",
                                 "協会",
                                 "組合",
                                 "財団",
                                 "法人",
                                 "国立",
                                 "公立",
                                 "私立",
                                 "県立",
                                 "都立",
                                 "府立",
                                 "道立",
                                 "市立",
                                 "区立",
                                 "町立",
                                 "村立"})
            list << QString::fromUtf8(word);
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return list;
    }();
    return words;
}

enum class TScript { Kanji, Katakana, Latin, Other };

TScript scriptOf(const QString& ch)
{
    const char32_t c = ch.size() == 1 ? char32_t(ch[0].unicode()) : ch.toUcs4().value(0);
    if (QChar::script(c) == QChar::Script_Han || c == U'々' || c == U'〆')
        return TScript::Kanji;
    if (QChar::script(c) == QChar::Script_Katakana || c == U'ー')
        return TScript::Katakana;
    if (QChar::script(c) == QChar::Script_Latin || QChar::isDigit(c))
        return TScript::Latin;
    return TScript::Other;
}

// How well a place between characters parts words, the better the lower: 1 a word's edge (a word of the
// list, or where kanji meet katakana or Latin letters), 2 between the two-character compounds a run of kanji
// is mostly made of (工芸|技術, never 工|芸), 3 anywhere else.
std::vector<int> findWordEdges(const QStringList& chars, const QString& text)
{
    const qsizetype n = chars.size();
    std::vector<qsizetype> offset(size_t(n + 1), 0);
    std::vector<TScript> script(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        offset[size_t(i + 1)] = offset[size_t(i)] + chars[i].size();
        script[size_t(i)] = scriptOf(chars[i]);
    }
    std::vector<int> edge(size_t(n + 1), 3);
    std::vector<bool> wordEdge(size_t(n + 1), false);
    for (qsizetype i = 0; i < n;) {
        qsizetype length = 0;
        const QStringView rest = QStringView(text).mid(offset[size_t(i)]);
        for (const QString& word : organisationWords()) {
            if (!rest.startsWith(word))
                continue;
            // The word ends where one of the text's characters ends.
            const auto end = std::find(offset.begin() + i, offset.end(), offset[size_t(i)] + word.size());
            if (end != offset.end()) {
                length = qsizetype(end - (offset.begin() + i));
                break;
            }
        }
        if (length == 0) {
            ++i;
            continue;
        }
        wordEdge[size_t(i)] = wordEdge[size_t(i + length)] = true;
        i += length;
    }
    for (qsizetype c = 1; c < n; ++c) {
        const TScript a = script[size_t(c - 1)], b = script[size_t(c)];
        if (a != b && a != TScript::Other && b != TScript::Other)
            wordEdge[size_t(c)] = true;
        if (wordEdge[size_t(c)])
            edge[size_t(c)] = 1;
    }
    // Kanji compounds pair up from the start of each run of kanji between words' edges.
    qsizetype start = 0;
    for (qsizetype c = 1; c < n; ++c) {
        if (script[size_t(c - 1)] != TScript::Kanji || wordEdge[size_t(c)]) {
            start = c;
            continue;
        }
        if (script[size_t(c)] == TScript::Kanji && (c - start) % 2 == 0)
            edge[size_t(c)] = std::min(edge[size_t(c)], 2);
    }
    return edge;
}

// Fitting a face breaks the same few texts again at every size it tries: their edges are kept by the text.
template <typename Edges, typename Find>
Edges keptEdges(QHash<QString, Edges>& kept, const QString& text, Find find)
{
    if (const auto found = kept.constFind(text); found != kept.cend())
        return *found;
    if (kept.size() >= 4096)
        kept.clear();
    return *kept.insert(text, find());
}

std::vector<int> wordEdges(const QStringList& chars)
{
    static thread_local QHash<QString, std::vector<int>> kept;
    const QString text = chars.join(QString());
    return keptEdges(kept, text, [&] { return findWordEdges(chars, text); });
}

// Where an address line parts between its words: after a place's unit (県, 市, 区, 丁目, 番地, 階, 号室, 館,
// 棟, ...), where kanji meet katakana or Latin letters, at an organisation's word, and before 字, 大字 and
// the care-of marks 気付 and 様方. A number stays with its unit (十五階, 1501号室, 第三十八号棟, Ｂ棟,
// １２Ｆ).
std::vector<bool> findAddressEdges(const QStringList& chars)
{
    const qsizetype n = chars.size();
    std::vector<bool> edge(size_t(n + 1), false), inside(size_t(n + 1), false);
    std::vector<TScript> script(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        script[size_t(i)] = scriptOf(chars[i]);
    const auto at = [&](qsizetype i, const QString& word) {
        if (i + word.size() > n)
            return false;
        for (qsizetype k = 0; k < word.size(); ++k)
            if (chars[i + k] != QString(word[k]))
                return false;
        return true;
    };
    static const QString kanjiNumerals = QStringLiteral("〇一二三四五六七八九十百千万");
    const auto numeral = [&](qsizetype i) {
        return i >= 0 && i < n && chars[i].size() == 1 &&
               (chars[i][0].isDigit() || kanjiNumerals.contains(chars[i][0]));
    };
    const auto letter = [&](qsizetype i) {
        return i >= 0 && i < n && chars[i].size() == 1 && chars[i][0].isLetter() &&
               script[size_t(i)] == TScript::Latin;
    };
    static const QStringList units = {QStringLiteral("丁目"), QStringLiteral("番地"), QStringLiteral("号室"),
                                      QStringLiteral("号棟"), QStringLiteral("号館"), QStringLiteral("番"),
                                      QStringLiteral("号"),   QStringLiteral("階"),   QStringLiteral("棟"),
                                      QStringLiteral("館"),   QStringLiteral("Ｆ"),   QStringLiteral("F")};
    const auto unitAt = [&](qsizetype i) -> qsizetype {
        for (const QString& unit : units)
            if (at(i, unit))
                return unit.size();
        return 0;
    };
    // A word: its edges are places to break, the places inside it are none.
    const auto word = [&](qsizetype from, qsizetype to) {
        edge[size_t(from)] = edge[size_t(to)] = true;
        for (qsizetype k = from + 1; k < to; ++k)
            inside[size_t(k)] = true;
    };
    for (qsizetype i = 0; i < n;) {
        if (numeral(i)) {
            qsizetype j = i;
            while (numeral(j))
                ++j;
            const bool ordinal = i > 0 && chars[i - 1] == QStringLiteral("第");
            if (ordinal)
                inside[size_t(i)] = true;
            // A number with its unit, 第 before it; a bare kanji number is a place's name (五反田).
            if (const qsizetype unit = unitAt(j); unit > 0)
                word(ordinal ? i - 1 : i, j + unit);
            i = j + unitAt(j);
            continue;
        }
        if (letter(i)) {
            qsizetype j = i;
            while (letter(j))
                ++j;
            if (at(j, QStringLiteral("棟")) || at(j, QStringLiteral("館"))) {
                word(i, j + 1);
                i = j + 1;
                continue;
            }
            i = j;
            continue;
        }
        ++i;
    }
    // 町 and 村 end a town's name as often as they stand inside one (町田, 東村山): left to the numbers after
    // them.
    static const QString places = QStringLiteral("都道府県市区郡");
    qsizetype runStart = 0;
    for (qsizetype c = 1; c < n; ++c) {
        const QString& previous = chars[c - 1];
        if (previous == u" " || previous == QStringLiteral("　"))
            runStart = c;
        // After a place's unit where a name went before it and no other unit follows (四日市市).
        if (previous.size() == 1 && places.contains(previous[0]) && c - 1 > runStart &&
            !(chars[c].size() == 1 && places.contains(chars[c][0])))
            edge[size_t(c)] = true;
        if ((previous == QStringLiteral("館") || previous == QStringLiteral("棟")) && c - 1 > runStart &&
            unitAt(c) == 0)
            edge[size_t(c)] = true;
        const TScript a = script[size_t(c - 1)], b = script[size_t(c)];
        if (a != b && a != TScript::Other && b != TScript::Other)
            edge[size_t(c)] = true;
        if ((at(c, QStringLiteral("字")) && previous != QStringLiteral("大")) ||
            at(c, QStringLiteral("大字")) || at(c, QStringLiteral("気付")) || at(c, QStringLiteral("様方")))
            edge[size_t(c)] = true;
        if (edge[size_t(c)] && !inside[size_t(c)])
            runStart = c;
    }
    for (qsizetype i = 0; i < n;) {
        qsizetype length = 0;
        for (const QString& w : organisationWords())
            if (at(i, w)) {
                length = w.size();
                break;
            }
        if (length == 0) {
            ++i;
            continue;
        }
        edge[size_t(i)] = edge[size_t(i + length)] = true;
        i += length;
    }
    for (qsizetype c = 0; c <= n; ++c)
        if (inside[size_t(c)])
            edge[size_t(c)] = false;
    return edge;
}

std::vector<bool> addressEdges(const QStringList& chars)
{
    static thread_local QHash<QString, std::vector<bool>> kept;
    return keptEdges(kept, chars.join(QString()), [&] { return findAddressEdges(chars); });
}

} // namespace

namespace {

TBreak breakNear(const QString& text, double share, bool words);
TBreak breakAddressLine(const QString& text);

} // namespace

TBreak BreakNear(const QString& text, double share, bool words)
{
    thread_local TTextAnswers<TBreakAsked, TBreak> kept;
    return kept.Get({text, share, words}, [&] { return breakNear(text, share, words); });
}

TBreak BreakAddressLine(const QString& text)
{
    thread_local TTextAnswers<QString, TBreak> kept;
    return kept.Get(text, [&] { return breakAddressLine(text); });
}

namespace {

TBreak breakNear(const QString& text, double share, bool words)
{
    const QStringList chars = SplitCharacters(text);
    const qsizetype n = chars.size();
    if (n < 4)
        return std::nullopt;
    static const QString noStart = QStringLiteral("ーッャュョァィゥェォっゃゅょぁぃぅぇぉ、。）」』－");
    const QString wideSpace = QStringLiteral("　");
    const auto digit = [&](qsizetype at) {
        return chars[at].size() == 1 && (chars[at][0].isDigit() || chars[at][0] == u'-');
    };
    const auto split = [&](qsizetype at, qsizetype skip) {
        return std::make_pair(chars.mid(0, at).join(QString()).trimmed(),
                              chars.mid(at + skip).join(QString()).trimmed());
    };
    const qsizetype target = qsizetype(n * share + 1e-9);
    // A full-width space near the place is the break itself.
    const qsizetype near = qsizetype(std::min(share, 1 - share) * n / 2 + 1e-9);
    for (qsizetype d = 0; d <= near; ++d)
        for (const qsizetype c : {target + d, target - d})
            if (c >= 2 && c <= n - 3 && chars[c] == wideSpace)
                return split(c, 1);
    const auto breakable = [&](qsizetype at) {
        return !(digit(at - 1) && digit(at)) && !noStart.contains(chars[at]) && chars[at] != u" " &&
               chars[at] != wideSpace;
    };
    if (words) {
        // A name's words stay whole: a space or a word's edge a little further from the place reads better
        // than a word cut in two, which is taken only where the text has no other place.
        const std::vector<int> edge = wordEdges(chars);
        std::optional<std::pair<qsizetype, qsizetype>> best; // place, characters dropped
        qsizetype bestCost = 0;
        for (qsizetype d = 0; d < n; ++d)
            for (const qsizetype c : {target + d, target - d}) {
                qsizetype cost = -1, skip = 0;
                if (c >= 2 && c <= n - 3 && (chars[c] == wideSpace || chars[c] == u" ")) {
                    cost = d;
                    skip = 1;
                } else if (c >= 2 && c <= n - 2 && breakable(c) && chars[c - 1] != u" " &&
                           chars[c - 1] != wideSpace) {
                    cost = edge[size_t(c)] == 3 ? d + n : d + edge[size_t(c)];
                }
                if (cost >= 0 && (!best || cost < bestCost)) {
                    best = std::make_pair(c, skip);
                    bestCost = cost;
                }
            }
        if (!best)
            return std::nullopt;
        return split(best->first, best->second);
    }
    for (qsizetype d = 0; d < n; ++d)
        for (const qsizetype c : {target + d, target - d})
            if (c >= 2 && c <= n - 2 && breakable(c))
                return split(c, 0);
    return std::nullopt;
}

} // namespace

QStringList WordParts(const QString& text)
{
    const QStringList chars = SplitCharacters(text);
    const std::vector<int> edge = wordEdges(chars);
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype c = 1; c <= chars.size(); ++c)
        if (c == chars.size() || edge[size_t(c)] == 1) {
            parts << chars.mid(from, c - from).join(QString());
            from = c;
        }
    return parts;
}

std::vector<bool> AddressWordEdges(const QString& text)
{
    return addressEdges(SplitCharacters(text));
}

namespace {

TBreak breakAddressLine(const QString& text)
{
    const QStringList chars = SplitCharacters(text);
    const qsizetype n = chars.size();
    if (n < 4)
        return std::nullopt;
    static const QString noStart = QStringLiteral("ーッャュョァィゥェォっゃゅょぁぃぅぇぉ、。）」』－");
    const auto blank = [&](qsizetype at) { return chars[at] == u" " || chars[at] == QStringLiteral("　"); };
    const auto digit = [&](qsizetype at) {
        return chars[at].size() == 1 && (chars[at][0].isDigit() || chars[at][0] == u'-');
    };
    const std::vector<bool> edge = addressEdges(chars);
    const qsizetype target = n / 2;
    // A blank near the middle is the break itself, as it is for any text.
    for (qsizetype d = 0; d <= n / 4; ++d)
        for (const qsizetype c : {target - d, target + d})
            if (c >= 1 && c <= n - 2 && blank(c) && !blank(c - 1) && !blank(c + 1))
                return std::make_pair(chars.mid(0, c).join(QString()).trimmed(),
                                      chars.mid(c + 1).join(QString()).trimmed());
    // Nearest the middle: the longer part the shorter (a line of odd length has two middles).
    for (qsizetype d = 0; d < n; ++d)
        for (const qsizetype c : {target - d, n - target + d}) {
            if (c >= 1 && c <= n - 2 && blank(c) && !blank(c - 1) && !blank(c + 1))
                return std::make_pair(chars.mid(0, c).join(QString()).trimmed(),
                                      chars.mid(c + 1).join(QString()).trimmed());
            if (c >= 2 && c <= n - 2 && edge[size_t(c)] && !blank(c) && !blank(c - 1) &&
                !(digit(c - 1) && digit(c)) && !noStart.contains(chars[c]))
                return std::make_pair(chars.mid(0, c).join(QString()), chars.mid(c).join(QString()));
        }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<QString, QString>> BreakNearMiddle(const QString& text, bool words)
{
    return BreakNear(text, 0.5, words);
}

std::optional<QStringList> BreakEvenly(const QString& text, int parts, bool words)
{
    QStringList out;
    QString rest = text;
    for (int left = parts; left > 1; --left) {
        const auto broken = BreakNear(rest, 1.0 / left, words);
        if (!broken)
            return std::nullopt;
        out << broken->first;
        rest = broken->second;
    }
    out << rest;
    return out;
}

TMetaRect::TMetaRect() : m_metafile(std::make_shared<TDisplayList>())
{
    m_font.size = 12;
}

void TMetaRect::SetFont(const TFontSpec& font, quint32 color)
{
    m_font = font;
    m_color = color;
    MarkStale();
}

void TMetaRect::SetHorizontal(bool horizontal)
{
    if (horizontal != m_horizontal) {
        m_horizontal = horizontal;
        MarkStale();
    }
}

void TMetaRect::SetPageSize(int paperLongSide)
{
    m_scaledHeight = qint32(qint64(m_baseHeight) * paperLongSide / PostcardLongSide);
    MarkStale();
}

void TMetaRect::Clear()
{
    m_metafile = std::make_shared<TDisplayList>();
    forgetMeasure();
    MarkStale();
}

void TMetaRect::UpdateFontHeight()
{
    m_scaledHeight = qint32(qint64(m_baseHeight) * PaperLongSide / PostcardLongSide);
    MarkStale();
}

void TMetaRect::Assign(const TDrawRect& source)
{
    TDrawRect::Assign(source);
    if (const auto* meta = dynamic_cast<const TMetaRect*>(&source)) {
        m_font = meta->m_font;
        m_color = meta->m_color;
        m_baseHeight = meta->m_baseHeight;
        m_scaledHeight = meta->m_scaledHeight;
        m_horizontal = meta->m_horizontal;
        m_upsideDown = meta->m_upsideDown;
    }
    MarkStale();
}

void TMetaRect::SetDesignRect(const TRect& rect)
{
    TDrawRect::SetDesignRect(rect);
    MarkResized();
}

void TMetaRect::SetScreenRect(const TRect& rect)
{
    const TRect before = GetDesignRect();
    TDrawRect::SetScreenRect(rect);
    const TRect after = GetDesignRect();
    // A move keeps the rendering.
    if (after.Width() != before.Width() || after.Height() != before.Height())
        MarkResized();
}

void TMetaRect::SetClipSide(quint8 side)
{
    TDrawRect::SetClipSide(side);
    MarkStale();
}

void TMetaRect::SetClipPos(qint32 pos)
{
    TDrawRect::SetClipPos(pos);
    if (ClipSide() != ClipNone)
        MarkStale();
}

void TMetaRect::SetFixedFontSize(int index)
{
    if (index != m_fixedSizeIndex) {
        m_fixedSizeIndex = index;
        MarkStale();
    }
}

void TMetaRect::SetUpsideDown(bool upsideDown)
{
    if (upsideDown != m_upsideDown) {
        m_upsideDown = upsideDown;
        MarkStale();
    }
}

void TMetaRect::UpdateImage(bool force)
{
    if (force) {
        // Forced where something the key cannot tell changed: the renderings kept go with it.
        Restamp();
        m_kept.Lists.clear();
        m_kept.Measures.clear();
        m_kept.ByFields.clear();
        RenderMetafile();
        return;
    }
    if (m_valid)
        return;
    // An empty frame draws nothing, and keeps nothing.
    if (GetDesignRect().IsEmpty()) {
        updateImage(std::nullopt);
        return;
    }
    // Looked up as written, copied only to be kept.
    TKeyStream out;
    updateImage(WriteRenderKey(out) ? std::optional<QByteArray>(out.View()) : std::nullopt);
}

void TMetaRect::updateImage(const std::optional<QByteArray>& key)
{
    if (key) {
        if (const auto found = m_kept.Lists.constFind(*key); found != m_kept.Lists.cend()) {
            m_metafile = *found;
            forgetMeasure();
            m_valid = true;
            return;
        }
    }
    RenderMetafile();
    if (!key || !m_valid)
        return;
    if (m_kept.Lists.size() >= KeptRenderings)
        m_kept.Lists.clear();
    // The key may be a view of a stream: the one kept is a copy.
    m_kept.Lists.insert(QByteArray(key->constData(), key->size()), m_metafile);
}

const TMetaRect::TTextMeasure& TMetaRect::measure(bool boxes)
{
    // Most keys written here find a measure kept: they are looked up as written, copied only to be kept.
    TKeyStream out;
    std::optional<QByteArray> key;
    std::optional<TFieldsKey> fields;
    if (!m_valid) {
        if (m_measureKept && (!boxes || m_measure->Boxed))
            return *m_measure;
        // A frame moved and sized again and again mostly comes back to a size it was measured at: its fields
        // as they stand are found by their stamp, without writing the key.
        const QPoint dpi = CurrentPrinterDpi();
        fields = fieldsKey(dpi);
        if (const auto found = m_kept.ByFields.constFind(*fields);
            found != m_kept.ByFields.cend() && (!boxes || found->Boxed)) {
            m_measure = *found;
            m_measureKept = true;
            return *m_measure;
        }
        if (WriteRenderKey(out))
            key = out.View();
        if (key)
            if (const auto found = m_kept.Measures.constFind(*key);
                found != m_kept.Measures.cend() && (!boxes || found->Boxed)) {
                m_measure = *found;
                m_measureKept = true;
                keepByFields(*fields);
                return *m_measure;
            }
        // The em alone reads the text as it would be drawn, without drawing it.
        if (!boxes && key)
            if (const std::optional<std::pair<double, double>> em = undrawnEmRange()) {
                m_measure = TTextMeasure{*em};
                m_measureKept = true;
                keepMeasure(*key, *fields);
                return *m_measure;
            }
        updateImage(key);
    }
    if (!m_measure || (boxes && !m_measure->Boxed)) {
        const TDisplayList& list = *m_metafile;
        TTextMeasure measure;
        measure.Boxed = boxes;
        std::optional<QRectF> box, ink;
        // A rendering's runs mostly share one font: its measures are looked up once for them.
        const QFont* lastFont = nullptr;
        std::shared_ptr<TFontMeasures> metrics;
        for (const TDisplayItem& item : list.Items()) {
            // A run of spaces alone reads nothing (as trimmed() would leave it empty).
            if (item.kind != TDisplayItem::Text ||
                std::all_of(item.text.cbegin(), item.text.cend(), [](QChar c) { return c.isSpace(); }))
                continue;
            const double mm = EmOfItemMm(item, list);
            measure.Em.first = measure.Em.first < 0 ? mm : std::min(measure.Em.first, mm);
            measure.Em.second = std::max(measure.Em.second, mm);
            if (!boxes)
                continue;
            if (!lastFont || item.font != *lastFont) {
                metrics = TFontMeasures::Of(item.font);
                lastFont = &item.font;
            }
            const QRectF run(item.position.x(), item.position.y() - metrics->Ascent(),
                             metrics->Advance(item.text), metrics->Ascent() + metrics->Descent());
            const QRectF mapped = item.transform.mapRect(run);
            box = box ? box->united(mapped) : mapped;
            // A run in its vertical forms draws other glyphs than its text's: its line box stands for them.
            const QRectF glyphs = item.verticalForms
                                      ? mapped
                                      : item.transform.mapRect(metrics->Ink(item.text).translated(item.position));
            ink = ink ? ink->united(glyphs) : glyphs;
        }
        if (box) {
            const double sx = 96.0 / list.DpiX(), sy = 96.0 / list.DpiY();
            const auto design = [sx, sy](const QRectF& r) {
                return TRect{qint32(std::floor(r.left() * sx)), qint32(std::floor(r.top() * sy)),
                             qint32(std::ceil(r.right() * sx)), qint32(std::ceil(r.bottom() * sy))};
            };
            measure.Box = design(*box);
            measure.Ink = design(*ink);
        }
        m_measure = measure;
    }
    if (key && m_valid)
        keepMeasure(*key, *fields);
    return *m_measure;
}

void TMetaRect::keepMeasure(const QByteArray& key, const TFieldsKey& fields)
{
    if (m_kept.Measures.size() >= KeptEmRanges)
        m_kept.Measures.clear();
    // The key may be a view of a stream: the one kept is a copy.
    m_kept.Measures.insert(QByteArray(key.constData(), key.size()), *m_measure);
    keepByFields(fields);
}

void TMetaRect::keepByFields(const TFieldsKey& fields)
{
    // Only a frame that writes a key keeps measures by its fields: what it reads is all in the key.
    if (m_kept.ByFields.size() >= KeptEmRanges)
        m_kept.ByFields.clear();
    m_kept.ByFields.insert(fields, *m_measure);
}

TMetaRect::TFieldsKey TMetaRect::fieldsKey(QPoint dpi) const
{
    const TRect r = GetDesignRect();
    return {m_fieldsStamp, r.Width(), r.Height(), ClipSide(), clipFromCorner(), dpi, RenderAside(dpi)};
}

qint64 TMetaRect::clipFromCorner() const
{
    const TRect r = GetDesignRect();
    if (ClipSide() == ClipLeftOf || ClipSide() == ClipRightOf)
        return qint64(ClipPos()) - r.left;
    return ClipSide() == ClipNone ? 0 : qint64(ClipPos()) - r.top;
}

QSize TMetaRect::renderSize(QPoint dpi) const
{
    const TRect design = GetDesignRect();
    return {int(RoundHalfAway(design.Width() * double(dpi.x()) / 96)),
            int(RoundHalfAway(design.Height() * double(dpi.y()) / 96))};
}

std::optional<std::pair<double, double>> TMetaRect::undrawnEmRange()
{
    // A clip takes the painter's own way of drawing text.
    if (GetDesignRect().IsEmpty() || ClipSide() != ClipNone)
        return std::nullopt;
    const QPoint dpi = CurrentPrinterDpi();
    const QSize area = renderSize(dpi);
    TTextEms ems;
    TCanvas canvas(ems, dpi.x(), dpi.y());
    canvas.SetColor(ColorRefToQColor(m_color));
    m_renderArea = area;
    RenderContent(canvas, area.width(), area.height());
    if (ems.Unread)
        return std::nullopt;
    return ems.Em;
}

std::optional<TRect> TMetaRect::TextBox()
{
    if (GetDesignRect().IsEmpty())
        return std::nullopt;
    return measure(true).Box;
}

std::optional<TRect> TMetaRect::InkBox()
{
    if (GetDesignRect().IsEmpty())
        return std::nullopt;
    return measure(true).Ink;
}

double EmOfItemMm(const TDisplayItem& item, const TDisplayList& list)
{
    return EmOfRunMm(item.font, item.transform, list.DpiY());
}

quint64 TMetaRect::NextStamp()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::optional<QByteArray> TMetaRect::RenderKey() const
{
    TKeyStream out;
    if (!WriteRenderKey(out))
        return std::nullopt;
    return out.Bytes();
}

bool TMetaRect::WriteRenderKey(TKeyStream& out) const
{
    const QPoint dpi = CurrentPrinterDpi();
    WriteRenderBase(out, dpi);
    return WriteRenderContent(out, dpi);
}

std::optional<QByteArray> TMetaRect::FieldsDigest() const
{
    if (m_digestStamp != m_fieldsStamp) {
        TKeyStream out;
        out.Fields(GetKind());
        writeLook(out);
        m_fieldsDigest =
            WriteOwnFields(out)
                ? std::optional(QCryptographicHash::hash(out.View(), QCryptographicHash::Blake2b_256))
                : std::nullopt;
        m_digestStamp = m_fieldsStamp;
    }
    return m_fieldsDigest;
}

void TMetaRect::WriteRenderBase(TKeyStream& out, QPoint dpi, bool withClip) const
{
    // A rendering stands at the frame's top left: the same size and clip render alike wherever the frame
    // stands, so that an arrangement trying the frame at many places renders each size once.
    const TRect r = GetDesignRect();
    out.Fields(GetKind(), r.Width(), r.Height());
    if (withClip)
        out.Fields(ClipSide(), clipFromCorner());
    out.Fields(dpi.x(), dpi.y());
    writeLook(out);
}

void TMetaRect::writeLook(TKeyStream& out) const
{
    out << m_font.name;
    out.Fields(m_font.charset, m_font.size, m_font.style, m_font.escapement, m_font.orientation, m_font.width,
               m_color, m_baseHeight, m_scaledHeight, m_horizontal, m_upsideDown, m_fixedSizeIndex);
}

void TMetaRect::RenderMetafile()
{
    // A frame rendered again mostly draws as many runs as last time: its list has room for them at the first.
    const size_t lastItems = m_metafile ? m_metafile->Items().size() : 0;
    m_metafile = std::make_shared<TDisplayList>();
    forgetMeasure();
    const TRect design = GetDesignRect();
    if (design.IsEmpty())
        return;
    const QPoint dpi = CurrentPrinterDpi();
    const QSize area = renderSize(dpi);
    const int w = area.width(), h = area.height();
    const int side = qMax(w, h);
    auto list = std::make_shared<TDisplayList>(QSize(side, side), dpi.x(), dpi.y());
    list->Reserve(lastItems);
    {
        QPainter painter(list.get());
        if (ClipSide() != ClipNone) {
            const int cx = int(RoundHalfAway((ClipPos() - design.left) * double(dpi.x()) / 96));
            const int cy = int(RoundHalfAway((ClipPos() - design.top) * double(dpi.y()) / 96));
            TRect clip;
            switch (ClipSide()) {
            case ClipLeftOf:
                clip = {0, 0, cx, side};
                break;
            case ClipAbove:
                clip = {0, 0, side, cy};
                break;
            case ClipRightOf:
                clip = {cx, 0, side, side};
                break;
            default:
                clip = {0, cy, side, side};
                break;
            }
            painter.setClipRect(clip.IsEmpty() ? QRect() : clip.ToQRect());
        }
        TCanvas canvas(&painter, dpi.x(), dpi.y());
        canvas.SetColor(ColorRefToQColor(m_color));
        m_renderArea = QSize(w, h);
        RenderContent(canvas, w, h);
    }
    m_metafile = std::move(list);
    m_valid = true;
}

bool TMetaRect::FitFontHeight(TCanvas& canvas, double available, double needed, bool mayGrow)
{
    if (needed <= 0)
        return true;
    const double r = available / needed;
    if (r < 0)
        return true;
    if (r >= 1 && !mayGrow)
        return true;
    const double scaled = std::trunc(canvas.FontHeight() * r);
    if (scaled >= 0)
        return false;
    canvas.SetFontHeight(int(qMax(scaled, double(INT_MIN / 2))));
    return true;
}

namespace {

// A rendering is square, its side the longer of the frame's.
void replayOnScreen(QPainter& painter, const TDisplayList& rendering, const TRect& screen, int dx, int dy)
{
    const QFont font = painter.font();
    const int side = qMax(screen.Width(), screen.Height());
    if (side > 0)
        rendering.ReplayInto(painter, QRectF(screen.left + dx, screen.top + dy, side, side));
    painter.setFont(font);
}

} // namespace

void TMetaRect::Draw(QPainter& painter, int dx, int dy)
{
    UpdateImage(false);
    replayOnScreen(painter, *m_metafile, GetScreenRect(), dx, dy);
}

void TMetaRect::DrawRendering(QPainter& painter, const TDisplayList& rendering, const TRect& design) const
{
    const double zoom = Zoom();
    replayOnScreen(painter, rendering,
                   {RoundHalfAway32(design.left * zoom), RoundHalfAway32(design.top * zoom),
                    RoundHalfAway32(design.right * zoom), RoundHalfAway32(design.bottom * zoom)},
                   0, 0);
}

void TMetaRect::Print(QPainter& painter, int dx, int dy)
{
    UpdateImage(false);
    const TRect printer = GetPrinterRect();
    painter.save();
    painter.translate(printer.left + dx, printer.top + dy);
    m_metafile->Replay(painter);
    painter.restore();
}

TFontSpec TMetaRect::FontForm(bool vertical) const
{
    TFontSpec form = m_font;
    if (vertical)
        MakeVerticalFont(form);
    else
        MakeHorizontalFont(form);
    if (m_upsideDown)
        RotateFont180(form);
    return form;
}

std::optional<double> TMetaRect::emMmAt(int height, int dpiY) const
{
    if (dpiY <= 0)
        return std::nullopt;
    return TCanvas::PixelSize(FontForm(!Horizontal()), height, dpiY) * 25.4 / dpiY;
}

std::optional<double> TMetaRect::printedEmMm(std::optional<int> height) const
{
    if (FontForm(true).width != 0 || FontForm(false).width != 0)
        return std::nullopt;
    const int dpi = CurrentPrinterDpi().y();
    return emMmAt(height.value_or(RenderHeightAt(dpi)), dpi);
}

int TMetaRect::RenderHeight(const TCanvas& canvas) const
{
    return RenderHeightAt(canvas.DpiY());
}

int TMetaRect::RenderHeightAt(int dpiY) const
{
    if (m_fixedSizeIndex > 0)
        return -int(RoundHalfAway(FixedPointSize(m_fixedSizeIndex) * double(dpiY) / 72));
    return int(std::trunc(double(dpiY) * m_scaledHeight / 96));
}

void TMetaRect::PrepareFont(TCanvas& canvas, bool vertical) const
{
    canvas.SetFontKeepHeight(FontForm(vertical));
    canvas.SetFontHeight(RenderHeight(canvas));
}

void TMetaRect::PlaceText(TCanvas& canvas, int x, int y, const QString& text) const
{
    if (m_upsideDown)
        canvas.TextOut(m_renderArea.width() - x, m_renderArea.height() - y, text);
    else
        canvas.TextOut(x, y, text);
}

void TMetaRect::PlaceTextWithAdvances(TCanvas& canvas, int x, int y, const QString& text,
                                      const QList<int>& advances) const
{
    if (m_upsideDown)
        canvas.ExtTextOut(m_renderArea.width() - x, m_renderArea.height() - y, text, advances);
    else
        canvas.ExtTextOut(x, y, text, advances);
}

void TMetaRect::ReadFields(TFrameReader& stream)
{
    TDrawRect::ReadFields(stream);
    const qint32 charset = stream.ReadInt32();
    const AnsiString name = ReadInvertedString(stream);
    const qint32 size = stream.ReadInt32();
    const qint32 style = stream.ReadInt32();
    m_color = stream.ReadUInt32();
    SetFontAttributes(&m_font, charset & 0xFF, ToWide(name), size, style);
    m_fixedSizeIndex = LoadedFileVersion >= 600 ? stream.ReadInt32In(0, MaxFixedSizeIndex) : 0;
    m_horizontal = stream.ReadByte() != 0;
    m_upsideDown = LoadedFileVersion >= 200 ? stream.ReadByte() != 0 : false;
    MarkStale();
}

void TMetaRect::SaveToStream(TFrameWriter& stream) const
{
    TDrawRect::SaveToStream(stream);
    stream.WriteInt32(m_font.charset);
    WriteInvertedString(ToAnsi(m_font.name), stream);
    stream.WriteInt32(m_font.size);
    stream.WriteInt32(GetFontStyleBits(m_font));
    stream.WriteUInt32(m_color);
    stream.WriteInt32(m_fixedSizeIndex);
    stream.WriteByte(m_horizontal ? 1 : 0);
    stream.WriteByte(m_upsideDown ? 1 : 0);
}
