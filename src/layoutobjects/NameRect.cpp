// Name frame: the person and company layouts on the rendering canvas, its setters and its record.
#include "layoutobjects/NameRect.h"

#include "core/AppSub.h"
#include "layoutobjects/KeyStream.h"
#include "platform/Printers.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

const QString One = QStringLiteral("一");
const QChar WideSpace(0x3000);

int characterCount(const QString& text)
{
    return int(CharacterCount(text));
}

// The most wraps the company lines of a name frame take before they shrink instead.
constexpr int MaxCompanyWraps = 4;

// Surname (before the first half-width space, empty without one) and given name.
std::pair<QString, QString> splitName(const QString& name)
{
    const qsizetype space = name.indexOf(u' ');
    if (space < 0)
        return {QString(), name};
    return {name.left(space), name.mid(space + 1)};
}

// The height a firm's company, department or title line takes at the name's height: its ratio of it, cut to
// whole pixels, and the least the canvas draws where that leaves none (a height of none would set the
// canvas's default size, larger than the line's room).
int corpLineHeight(int name, double ratio)
{
    const int height = int(name * ratio);
    return height != 0 ? height : name < 0 ? -1 : 1;
}

// Runs fn with the canvas at another font height and restores the height.
template <class Fn> auto atHeight(TCanvas& canvas, int height, Fn fn)
{
    const int before = canvas.FontHeight();
    canvas.SetFontHeight(height);
    auto result = fn();
    canvas.SetFontHeight(before);
    return result;
}

// Advances that put every half-width space's end at column and step every other character by pitch.
QList<int> spacedAdvances(const QStringList& chars, int column, int pitch)
{
    QList<int> advances;
    int sum = 0;
    for (const QString& ch : chars) {
        const int advance = ch == u" " ? column - sum : pitch;
        advances << advance;
        sum += advance;
    }
    return advances;
}

} // namespace

std::optional<std::pair<QString, QString>> BreakAtFullWidthSpace(const QString& text)
{
    const QStringList chars = SplitCharacters(text);
    const int middle = int(chars.size()) / 2;
    int best = -1;
    for (int i = 0; i < int(chars.size()); ++i) {
        if (chars[i] != QString(WideSpace))
            continue;
        // On equal distance the space before the middle wins: it is met first.
        if (best < 0 || std::abs(i - middle) < std::abs(best - middle))
            best = i;
    }
    if (best < 0)
        return std::nullopt;
    const QString first = chars.mid(0, best).join(QString());
    const QString second = chars.mid(best + 1).join(QString());
    if (characterCount(first) < 3 || characterCount(second) < 3)
        return std::nullopt;
    return std::make_pair(first, second);
}

TLineArea::TLineArea(const TCanvas& canvas, int w, int h, bool vertical)
    : vertical(vertical), mx(RoundHalfAway32(4 * canvas.DpiX() / 96.0)),
      my(RoundHalfAway32(4 * canvas.DpiY() / 96.0))
{
    s = vertical ? h - 2 * my : w - 2 * mx;
    l = vertical ? w - 2 * mx : h - 2 * my;
}

QPoint TLineArea::At(int along, int across) const
{
    return vertical ? QPoint(across, my + along) : QPoint(mx + along, across);
}

void SetCanvasWidthFactor(TCanvas& canvas, double factor)
{
    TFontSpec font = canvas.Font();
    font.width = 0;
    if (factor != 1.0 && factor > 0) {
        canvas.SetFontKeepHeight(font);
        font.width = qMax(1, RoundHalfAway32(factor * QFontMetricsF(canvas.QtFont()).averageCharWidth()));
    }
    canvas.SetFontKeepHeight(font);
}

namespace {

// Three-quarter width at full height: along a row the characters narrow, in a column they narrow across it.
void setHonorificWidth(TCanvas& canvas, bool vertical, double factor)
{
    if (vertical)
        canvas.SetUprightWidth(factor);
    else if (factor != 1.0 || canvas.Font().width != 0)
        SetCanvasWidthFactor(canvas, factor);
}

} // namespace

TNameRect::TNameRect()
{
    TNameRect::UpdateFontHeight();
}

QString TNameRect::storedName(const QString& text, bool ignore) const
{
    if (ignore || ShiftJisForm(text).contains(u' '))
        return text;
    return NormalizeNameSpacing(text);
}

void TNameRect::SetNameKind(quint8 kind)
{
    if (kind != m_nameKind) {
        m_nameKind = kind;
        MarkStale();
    }
}

void TNameRect::SetName(const QString& text)
{
    m_name = storedName(text, m_ignoreName);
    MarkStale();
}

void TNameRect::SetHonorific(const QString& text)
{
    if (text == m_honorific)
        return;
    m_honorific = text;
    if (m_honorificPrinted)
        MarkStale();
    else
        Restamp();
}

void TNameRect::SetNote(const QString& text)
{
    if (text != m_note) {
        m_note = text;
        MarkStale();
    }
}

void TNameRect::SetJointCount(int count)
{
    const size_t size = size_t(qMax(0, count));
    if (size != m_joints.size()) {
        m_joints.resize(size);
        MarkStale();
    }
}

QString TNameRect::GetJointName(int index) const
{
    return index >= 0 && index < GetJointCount() ? m_joints[size_t(index)].name : QString();
}

void TNameRect::SetJointName(int index, const QString& text)
{
    if (index < 0 || index >= GetJointCount())
        return;
    m_joints[size_t(index)].name = storedName(text, false);
    MarkStale();
}

QString TNameRect::GetJointHonorific(int index) const
{
    return index >= 0 && index < GetJointCount() ? m_joints[size_t(index)].honorific : QString();
}

void TNameRect::SetJointHonorific(int index, const QString& text)
{
    if (index < 0 || index >= GetJointCount() || m_joints[size_t(index)].honorific == text)
        return;
    m_joints[size_t(index)].honorific = text;
    MarkStale();
}

QString TNameRect::GetJointNote(int index) const
{
    return index >= 0 && index < GetJointCount() ? m_joints[size_t(index)].note : QString();
}

void TNameRect::SetJointNote(int index, const QString& text)
{
    if (index < 0 || index >= GetJointCount() || m_joints[size_t(index)].note == text)
        return;
    m_joints[size_t(index)].note = text;
    MarkStale();
}

void TNameRect::SetNameAlign(quint8 align)
{
    if (align != m_nameAlign) {
        m_nameAlign = align;
        MarkStale();
    }
}

void TNameRect::SetIgnoreName(bool ignore)
{
    if (ignore != m_ignoreName) {
        m_ignoreName = ignore;
        MarkStale();
    }
}

void TNameRect::SetCompany(const QString& text)
{
    if (text != m_company) {
        m_company = text;
        MarkStale();
    }
}

QString TNameRect::GetCorpLine(int index) const
{
    return index >= 0 && index < 3 ? m_corpLines[size_t(index)] : QString();
}

void TNameRect::SetCorpLine(int index, const QString& text)
{
    if (index < 0 || index >= 3 || m_corpLines[size_t(index)] == text)
        return;
    m_corpLines[size_t(index)] = text;
    MarkStale();
}

void TNameRect::SetCompanyRatio(double ratio)
{
    if (ratio != m_companyRatio) {
        m_companyRatio = ratio;
        MarkStale();
    }
}

void TNameRect::SetDepartmentRatio(double ratio)
{
    if (ratio != m_departmentRatio) {
        m_departmentRatio = ratio;
        MarkStale();
    }
}

void TNameRect::SetTitleRatio(double ratio)
{
    if (ratio != m_titleRatio) {
        m_titleRatio = ratio;
        MarkStale();
    }
}

void TNameRect::SetWidenSpacing(bool widen)
{
    if (widen != m_widenSpacing) {
        m_widenSpacing = widen;
        MarkStale();
    }
}

void TNameRect::SetCorpBreak(bool corpBreak)
{
    if (corpBreak != m_corpBreak) {
        m_corpBreak = corpBreak;
        MarkStale();
    }
}

void TNameRect::SetWrapBelowMm(double mm)
{
    if (mm != m_wrapBelowMm) {
        m_wrapBelowMm = mm;
        MarkStale();
    }
}

void TNameRect::SetHonorificPrinted(bool printed)
{
    if (printed != m_honorificPrinted) {
        m_honorificPrinted = printed;
        MarkStale();
    }
}

void TNameRect::Clear()
{
    TMetaRect::Clear();
    m_name.clear();
    m_honorific.clear();
    m_note.clear();
    m_joints.clear();
    m_company.clear();
    m_corpLines = {};
    m_ignoreName = false;
}

void TNameRect::UpdateFontHeight()
{
    const auto& row = m_sender && !m_inBlock ? FontHeightTable.nameSender : FontHeightTable.nameRecipient;
    SetBaseHeight(LevelHeight(row, m_level));
    TMetaRect::UpdateFontHeight();
}

void TNameRect::Assign(const TDrawRect& source)
{
    TMetaRect::Assign(source);
    if (const auto* name = dynamic_cast<const TNameRect*>(&source)) {
        m_honorificPrinted = name->m_honorificPrinted;
        m_level = name->m_level;
    }
}

void TNameRect::ReadFields(TFrameReader& stream)
{
    TMetaRect::ReadFields(stream);
    m_honorificPrinted = LoadedFileVersion >= 200 ? stream.ReadByte() != 0 : true;
    m_level = LoadedFileVersion >= 500 ? stream.ReadInt32() : DefaultSizeLevel;
    // A name is always fitted to its frame.
    SetFixedFontSize(0);
}

void TNameRect::SaveToStream(TFrameWriter& stream) const
{
    TMetaRect::SaveToStream(stream);
    stream.WriteByte(m_honorificPrinted ? 1 : 0);
    stream.WriteInt32(m_level);
}

bool TNameRect::WriteRenderContent(TKeyStream& out, QPoint) const
{
    out << m_nameKind << m_name << m_honorific << m_note << quint32(m_joints.size());
    for (const TJointName& joint : m_joints)
        out << joint.name << joint.honorific << joint.note;
    out << m_nameAlign << m_ignoreName << m_company << m_corpLines[0] << m_corpLines[1] << m_corpLines[2]
        << m_companyRatio << m_departmentRatio << m_titleRatio << m_sender << m_level << m_inBlock
        << m_wrapBelowMm << m_corpBreak << m_honorificPrinted << m_widenSpacing;
    return true;
}

std::optional<double> TNameRect::LargestEmMm() const
{
    // The names, their honorifics and the firm's lines print at the prepared height or one FitFontHeight
    // shrank from it, a note at two thirds of it, a company, department or title line at its ratio of it or
    // less. A character height (negative) prints at its own pixel size, so the ratio scales the em alike.
    const int prepared = RenderHeightAt(CurrentPrinterDpi().y());
    if (prepared >= 0)
        return std::nullopt;
    std::optional<double> largest = printedEmMm();
    for (const double ratio : {m_companyRatio, m_departmentRatio, m_titleRatio}) {
        const std::optional<double> line = printedEmMm(corpLineHeight(prepared, ratio));
        if (!largest || !line)
            return std::nullopt;
        largest = std::max(*largest, *line);
    }
    return largest;
}

void TNameRect::RenderContent(TCanvas& canvas, int w, int h)
{
    const TLineArea area(canvas, w, h, !Horizontal());
    if (area.IsEmpty())
        return;
    if (m_nameKind == NameKindCompany)
        renderCompany(canvas, area);
    else
        renderPerson(canvas, area);
}

std::optional<double> TNameRect::LeastEmCapMm() const
{
    const int dpi = CurrentPrinterDpi().y();
    const int prepared = RenderHeightAt(dpi);
    if (!Horizontal() || dpi <= 0 || prepared >= 0)
        return std::nullopt;
    // In horizontal lines a run's em is its font's pixel size, whatever width factor or turn it takes.
    const auto em = [&](int height) { return emMmAt(height, dpi).value_or(0); };
    const double designed = em(prepared);
    // Both renderings start at the prepared height and only fit it down (FitFontHeight never grows it
    // here), so every line they draw reads at most its designed size. A person's names, honorifics and
    // notes draw at the fitted height or two thirds of it.
    if (m_nameKind != NameKindCompany)
        return designed;
    // A firm's name and honorific draw at the fitted height r; its company, department and title lines at
    // their ratios of r, each ratio only ever shrunk to fit. While every one of those lines has a height at
    // the first fit, every one that is not empty draws (the short title beside the name too), so the least
    // reads no larger than the least of their designed sizes. Where one line's height truncates to none at
    // that r they are all left out, and the name draws at that r or less.
    const std::array<QString, 4> lines = {m_company, m_corpLines[0], m_corpLines[1], m_corpLines[2]};
    const std::array<double, 4> ratios = {m_companyRatio, m_departmentRatio, m_departmentRatio, m_titleRatio};
    std::optional<double> least;
    double leftOut = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        // The largest name height, no larger than the prepared one, at which the line has none.
        if (ratios[i] > 0) {
            int n = int(std::min(-double(prepared), std::ceil(1 / ratios[i])));
            while (n > 0 && int(-n * ratios[i]) != 0)
                --n;
            if (n > 0)
                leftOut = std::max(leftOut, em(-n));
        } else {
            leftOut = designed;
        }
        // Blank lines draw no run that reads.
        if (lines[i].trimmed().isEmpty())
            continue;
        const double at = em(corpLineHeight(prepared, std::max(0.0, ratios[i])));
        least = least ? std::min(*least, at) : at;
    }
    if (!least)
        return designed;
    return std::max(*least, leftOut);
}

void TNameRect::renderPerson(TCanvas& canvas, const TLineArea& area)
{
    struct Line
    {
        QString text;
        QString honorific;
        QString note;
        bool surnameOnly = false;
    };
    std::vector<Line> names{{m_name, m_honorific, m_note}};
    if (names[0].text.isEmpty())
        return;
    const bool joint = m_nameKind == NameKindPerson;
    if (joint) {
        for (const TJointName& j : m_joints)
            names.push_back({j.name, j.honorific, j.note});
    }
    const int s = area.s;
    PrepareFont(canvas, area.vertical);
    const int prepared = canvas.FontHeight();

    // The lines as set: one a name, or wrapped, each surname on a line of its own above its given name,
    // which starts a step in.
    std::vector<Line> lines;
    bool wrapped = false;
    int ls = 0;
    int lg = 0;
    QString honorific;
    QString note;
    // A long honorific is set at three-quarter width and full height: shorter along a row, as long down a
    // column.
    auto honorificWidth = [&](const QString& text) {
        return characterCount(text) > 2 && !area.vertical
                   ? RoundHalfAway32(MeasuredWidth(canvas, text) * 3 / 4.0)
                   : MeasuredWidth(canvas, text);
    };
    // The column the given names start at.
    auto givenColumn = [&](int tw, int d) {
        if (wrapped)
            return tw + d;
        return ls > 0 ? (tw + d) * ls + canvas.TextWidth(" ") : 0;
    };
    auto required = [&] {
        const int tw = canvas.TextWidth(One);
        const int d = RoundHalfAway32(tw / 6.0);
        int e = givenColumn(tw, d) + tw * lg + (lg - 1) * d;
        if (!honorific.isEmpty())
            e += RoundHalfAway32(tw / 3.0) + honorificWidth(honorific);
        if (!note.isEmpty())
            e += RoundHalfAway32(MeasuredWidth(canvas, note) * 2 / 3.0) + RoundHalfAway32(tw / 6.0);
        int surnames = 0;
        for (const Line& line : lines)
            if (line.surnameOnly)
                surnames = qMax(surnames, characterCount(line.text));
        return qMax(e, tw * surnames + (surnames - 1) * d);
    };
    // Sets the lines and fits the canvas's font to them; false when nothing can be drawn.
    auto setLines = [&](bool wrap) {
        wrapped = wrap;
        lines.clear();
        for (const Line& name : names) {
            const auto [surname, given] = splitName(name.text);
            if (wrap && !surname.isEmpty()) {
                lines.push_back({surname, {}, {}, true});
                lines.push_back({QStringLiteral(" ") + given, name.honorific, name.note});
            } else {
                lines.push_back(wrap ? Line{QStringLiteral(" ") + given, name.honorific, name.note} : name);
            }
        }
        ls = 0;
        lg = 0;
        for (const Line& line : lines) {
            if (line.surnameOnly)
                continue;
            const auto [surname, given] = splitName(line.text);
            ls = qMax(ls, characterCount(surname));
            lg = qMax(lg, characterCount(given));
        }
        canvas.SetFontHeight(prepared);
        const int n = int(lines.size()) - 1;
        const int th = canvas.TextHeight();
        if (!FitFontHeight(canvas, area.l, th * (n + 1) + (th / 8) * n, false))
            return false;
        honorific = m_honorificPrinted ? names[0].honorific : QString();
        note = names[0].note;
        for (size_t i = 1; i < names.size(); ++i) {
            if (m_honorificPrinted &&
                MeasuredWidth(canvas, names[i].honorific) > MeasuredWidth(canvas, honorific))
                honorific = names[i].honorific;
            if (MeasuredWidth(canvas, names[i].note) > MeasuredWidth(canvas, note))
                note = names[i].note;
        }
        const int E = required();
        return E <= s || FitFontHeight(canvas, s, E, false);
    };
    const bool fitted = setLines(false);
    // Names that would print below a readable size wrap between surname and given name when that reads
    // larger.
    const double floorMm = FloorMm(m_sender && !m_inBlock);
    const bool surnames = std::any_of(names.begin(), names.end(),
                                      [](const Line& name) { return !splitName(name.text).first.isEmpty(); });
    if (surnames && (!fitted || -canvas.FontHeight() < floorMm * canvas.DpiY() / 25.4)) {
        const int plain = fitted ? canvas.FontHeight() : 0;
        if (!setLines(true) || canvas.FontHeight() >= plain) {
            if (!fitted || !setLines(false))
                return;
        }
    } else if (!fitted) {
        return;
    }

    int TH = canvas.TextHeight();
    const int TW = canvas.TextWidth(One);
    int d = RoundHalfAway32(TW / 6.0);
    const int F = required();
    const int spaced = lg + (wrapped ? 0 : ls);
    if (m_widenSpacing && !wrapped) {
        if (honorific.isEmpty())
            d += spaced < 2 ? s - F : (s - F) / (spaced - 1);
        else if (spaced > 1)
            d += (s - F) / spaced;
    }
    // Spread characters still read as one name only up to half an em apart.
    d = qMin(d, qMax(RoundHalfAway32(TW / 6.0), TW / 2));
    const int g0 = givenColumn(TW, d);
    const int no = RoundHalfAway32(TW / 6.0) + TW * lg + g0 + (lg - 1) * d;
    // The honorifics follow the notes (whose room the required length holds) rather than cover them.
    const int notePart = joint && !note.isEmpty() ? RoundHalfAway32(MeasuredWidth(canvas, note) * 2 / 3.0) +
                                                        RoundHalfAway32(TW / 6.0)
                                                  : 0;
    const int ho = (TW + d) * lg + g0 + RoundHalfAway32(TW / 3.0) - RoundHalfAway32(TW / 6.0) + notePart;
    const int I = TW * lg + (lg - 1) * d;

    // Across positions: a block centred in l, the name first.
    const int count = int(lines.size());
    const int m = TH / 8;
    const int pitch = TH + m;
    const int dir = area.vertical ? -1 : 1;
    int middle;
    int middlePos;
    if (count % 2 == 1) {
        middle = count / 2;
        middlePos = area.vertical ? (area.l - TH) / 2 + area.mx + TH : (area.l - TH) / 2 + area.my;
    } else {
        middle = count / 2 - 1;
        middlePos = area.vertical ? (area.l + m) / 2 + area.mx + TH : (area.l - m) / 2 + area.my - TH;
    }
    auto across = [&](int i) { return middlePos + dir * (i - middle) * pitch; };

    for (int i = 0; i < count; ++i) {
        const Line& line = lines[size_t(i)];
        const QStringList chars = SplitCharacters(line.text);
        const int b = line.surnameOnly ? lg : characterCount(splitName(line.text).second);
        const int space = int(chars.indexOf(QStringLiteral(" ")));
        int k = 0;
        int e = d;
        if (b != lg) {
            switch (m_nameAlign) {
            case 2:
                k = I - TW * b - (b - 1) * d;
                break;
            case 3:
                k = (I - TW * b - (b - 1) * d) / 2;
                break;
            case 0:
                if (b == 1)
                    k = (I - TW) / 2;
                else
                    e = (I - TW * b) / (b - 1);
                break;
            default:
                break;
            }
        }
        QList<int> advances;
        int sum = 0;
        for (int c = 0; c < int(chars.size()); ++c) {
            int advance;
            if (chars[c] == u" ")
                advance = g0 + k - sum;
            else if (c < space || b == lg || m_nameAlign != 0)
                advance = TW + d;
            else
                advance = TW + e;
            advances << advance;
            sum += advance;
        }
        const QPoint start = area.At(0, across(i));
        PlaceTextWithAdvances(canvas, start.x(), start.y(), line.text, advances);

        const QString& lineHonorific = line.honorific;
        if (m_honorificPrinted && !lineHonorific.isEmpty()) {
            const bool narrow = characterCount(lineHonorific) > 2;
            setHonorificWidth(canvas, area.vertical, narrow ? 0.75 : 1.0);
            const QPoint at = area.At(ho, across(i));
            PlaceText(canvas, at.x(), at.y(), lineHonorific);
            setHonorificWidth(canvas, area.vertical, 1.0);
        }
    }

    const int noteHeight = int(qint64(canvas.FontHeight()) * 2 / 3);
    if (!joint || note.isEmpty() || noteHeight == 0)
        return;
    canvas.SetFontHeight(noteHeight);
    const int o = (TH - canvas.TextHeight()) / 2;
    for (int i = 0; i < count; ++i) {
        const QString& lineNote = lines[size_t(i)].note;
        if (lineNote.isEmpty())
            continue;
        const QPoint at = area.At(no, across(i) + dir * o);
        PlaceText(canvas, at.x(), at.y(), lineNote);
    }
}

void TNameRect::renderCompany(TCanvas& canvas, const TLineArea& area)
{
    const int s = area.s;
    const int l = area.l;
    const QString name = m_name;
    struct Item
    {
        QString first;
        QString second; // the part after a break
        bool title = false;
        QStringList middle; // lines between first and second of a line wrapped to stay readable
        bool wrapped = false;
    };
    std::array<Item, 4> items = {Item{m_company}, Item{m_corpLines[0]}, Item{m_corpLines[1]},
                                 Item{m_corpLines[2], {}, true}};
    bool allEmpty = name.isEmpty();
    int a = 0;
    for (const Item& item : items) {
        if (!item.first.isEmpty()) {
            allEmpty = false;
            ++a;
        }
    }
    if (allEmpty)
        return;
    const std::array<double, 4> ratios = {m_companyRatio, m_departmentRatio, m_departmentRatio, m_titleRatio};
    const bool shortTitle = !items[3].first.isEmpty() && characterCount(items[3].first) <= 6;

    PrepareFont(canvas, area.vertical);
    if (!FitFontHeight(canvas, l, canvas.TextHeight(), false))
        return;
    int r = canvas.FontHeight();
    // Where a line has no height at the name's first fit, the firm's lines are left out.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].first.isEmpty() && int(r * ratios[i]) == 0)
            a = 0;
    }
    if (a == 0) {
        for (Item& item : items)
            item.first.clear();
    }
    const bool hasShortTitle = shortTitle && a > 0;
    // The block's items: the non-empty ones, without a short title.
    auto inBlock = [&](size_t i) { return !items[i].first.isEmpty() && !(i == 3 && shortTitle); };
    auto widthAt = [&](int height, const QString& text) {
        return atHeight(canvas, height, [&] { return MeasuredWidth(canvas, text); });
    };
    auto oneAt = [&](int height) { return widthAt(height, One); };
    auto heightAt = [&](int height) { return atHeight(canvas, height, [&] { return canvas.TextHeight(); }); };

    const auto [surname, given] = splitName(name);
    const int ls = characterCount(surname);
    const int lg = characterCount(given);
    const QString honorific = m_honorificPrinted ? m_honorific : QString();
    auto honorificPart = [&] {
        return honorific.isEmpty()
                   ? 0
                   : RoundHalfAway32(canvas.TextWidth(One) / 3.0) + MeasuredWidth(canvas, honorific);
    };
    auto required = [&] {
        const int tw = canvas.TextWidth(One);
        const int sp = m_ignoreName ? 0 : RoundHalfAway32(tw / 6.0);
        int g = tw * (ls + lg) + sp * (ls + lg - 1) + (ls > 0 ? canvas.TextWidth(" ") : 0) + honorificPart();
        if (a > 0)
            g += tw / 2;
        if (hasShortTitle)
            g += widthAt(corpLineHeight(canvas.FontHeight(), ratios[3]), items[3].first);
        return g;
    };
    const bool plainLine = m_ignoreName && name.contains(WideSpace);
    QString nameFirst = name;
    QString nameSecond;
    QString nameMiddle; // a third line between the two where a firm's long line wraps over three
    const int acrossFit = canvas.FontHeight();
    if (!plainLine) {
        const int G = required();
        if (G > s && !FitFontHeight(canvas, s, G, false))
            return;
    }
    r = canvas.FontHeight();

    if (m_corpBreak) {
        const int tw = canvas.TextWidth(One);
        if (plainLine && s < MeasuredWidth(canvas, name) + (a > 0 ? tw / 2 : 0) + honorificPart() - 2 * tw) {
            if (const auto parts = BreakAtFullWidthSpace(name)) {
                nameFirst = parts->first;
                nameSecond = parts->second;
            }
        }
        int v = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!inBlock(i))
                continue;
            Item& item = items[i];
            const int hi = corpLineHeight(r, ratios[i]);
            const int wi = widthAt(hi, item.first);
            const int twi = oneAt(hi);
            const bool longer = item.title ? s < wi - twi : s < wi + v - twi;
            if (longer) {
                if (const auto parts = BreakAtFullWidthSpace(item.first)) {
                    item.first = parts->first;
                    item.second = parts->second;
                }
            }
            if (!item.title)
                v += tw / 4;
        }
    }

    // A firm's line that must lead would not fit its length at that size on one line: it breaks in two.
    const auto oneLine = [&] {
        return plainLine
                   ? MeasuredWidth(canvas, name) + (a > 0 ? canvas.TextWidth(One) / 2 : 0) + honorificPart()
                   : required();
    };
    if (m_ignoreName && m_wrapBelowMm > 0 && canvas.FontHeight() < 0 &&
        oneLine() * (m_wrapBelowMm * canvas.DpiY() / 25.4) / -canvas.FontHeight() > s) {
        // At its blank, or between its words where that leaves a shorter longest line.
        auto parts = BreakAtFullWidthSpace(name);
        const auto words = BreakNearMiddle(name, true);
        const auto longest = [](const std::pair<QString, QString>& p) {
            return std::max(characterCount(p.first), characterCount(p.second));
        };
        if (!parts || (words && longest(*words) < longest(*parts)))
            parts = words;
        if (parts) {
            nameFirst = parts->first;
            nameSecond = parts->second;
            // Where the longer of two lines still would not fit at that size, three lines of about a third.
            const int tw = canvas.TextWidth(One);
            const int two = qMax(MeasuredWidth(canvas, nameFirst), MeasuredWidth(canvas, nameSecond)) + tw +
                            honorificPart() + (a > 0 ? tw / 2 : 0);
            if (two * (m_wrapBelowMm * canvas.DpiY() / 25.4) / -canvas.FontHeight() > s) {
                // Between its words, or between characters where that leaves a shorter longest line.
                const auto longestOf = [](const QStringList& lines) {
                    int most = 0;
                    for (const QString& line : lines)
                        most = std::max(most, characterCount(line));
                    return most;
                };
                auto thirds = BreakEvenly(name, 3, true);
                const auto even = BreakEvenly(name, 3, false);
                if (!thirds || (even && longestOf(*even) < longestOf(*thirds)))
                    thirds = even;
                if (thirds) {
                    nameFirst = thirds->at(0);
                    nameMiddle = thirds->at(1);
                    nameSecond = thirds->at(2);
                }
            }
            // The lines fit from the size the frame's width allows, not the one line's.
            canvas.SetFontHeight(acrossFit);
            r = acrossFit;
        }
    }

    auto blockHeight = [&](int rr, const std::array<double, 4>& rs) {
        const int th = heightAt(rr);
        int hb = th + (nameSecond.isEmpty() ? 0 : th) + (nameMiddle.isEmpty() ? 0 : th);
        bool first = true;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!inBlock(i))
                continue;
            const int thi = heightAt(corpLineHeight(rr, rs[i]));
            hb += thi + (first ? th / 4 : th / 16);
            first = false;
            if (!items[i].second.isEmpty())
                hb += thi * (1 + int(items[i].middle.size()));
        }
        return hb;
    };
    auto join = [](QString& first, QString& second) {
        first += WideSpace + second;
        second.clear();
    };

    // A company line that would print below a readable size wraps over further lines, as long as that reads
    // larger and the name stays readable.
    const double floorMm = FloorMm(m_sender && !m_inBlock);
    const double floorPx = floorMm * canvas.DpiY() / 25.4;
    const int unwrapped = r;
    std::array<double, 4> adjusted = ratios;
    std::optional<std::pair<std::array<Item, 4>, int>> before; // the items and height before the last wrap
    size_t wrappedItem = 0;
    for (int round = 0;; ++round) {
        r = unwrapped;
        for (;;) {
            canvas.SetFontHeight(r);
            int tw = canvas.TextWidth(One);
            if (!nameSecond.isEmpty()) {
                const int need =
                    qMax(qMax(MeasuredWidth(canvas, nameFirst), MeasuredWidth(canvas, nameSecond)),
                         MeasuredWidth(canvas, nameMiddle)) +
                    tw + honorificPart() + (a > 0 ? tw / 2 : 0);
                if (!FitFontHeight(canvas, s, need, false))
                    return;
            } else if (plainLine) {
                // An unbroken plain line shrinks like any name rather than running out of the frame.
                const int G = required();
                if (G > s && !FitFontHeight(canvas, s, G, false))
                    return;
            }
            const int hb = blockHeight(canvas.FontHeight(), ratios);
            if (hb > l && !FitFontHeight(canvas, l, hb, false))
                return;
            const int rPrime = canvas.FontHeight();
            tw = canvas.TextWidth(One);

            // Rejoin the broken line that would be narrowest joined, if it then fits.
            int best = -2; // -1 the name line, 0-3 an item
            int bestWidth = 0;
            if (!nameSecond.isEmpty() && nameMiddle.isEmpty()) {
                const int joined = MeasuredWidth(canvas, nameFirst) + MeasuredWidth(canvas, nameSecond) - tw +
                                   honorificPart();
                if (joined < s) {
                    best = -1;
                    bestWidth = joined;
                }
            }
            int indent = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const Item& item = items[i];
                if (!inBlock(i) || item.second.isEmpty() || item.wrapped)
                    continue;
                const int hi = corpLineHeight(rPrime, ratios[i]);
                const int joined = widthAt(hi, item.first) + widthAt(hi, item.second) - oneAt(hi) +
                                   (item.title ? 0 : indent);
                if (!item.title)
                    indent += tw / 4;
                if (joined < s && (best == -2 || joined < bestWidth)) {
                    best = int(i);
                    bestWidth = joined;
                }
            }
            if (best == -1) {
                join(nameFirst, nameSecond);
                continue;
            }
            if (best >= 0) {
                join(items[size_t(best)].first, items[size_t(best)].second);
                continue;
            }
            r = rPrime;
            break;
        }

        canvas.SetFontHeight(r);
        const int TW = canvas.TextWidth(One);
        // Ratios shrunk so that every item fits the line.
        adjusted = ratios;
        {
            int indent = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                if (!inBlock(i))
                    continue;
                // Widths at the name's height, so that their ratio to s is the item's size ratio.
                const Item& item = items[i];
                int width;
                if (item.second.isEmpty()) {
                    width = MeasuredWidth(canvas, item.first);
                } else {
                    width = 0;
                    for (const QString& line : QStringList{item.first, item.second} + item.middle)
                        width = qMax(width, MeasuredWidth(canvas, line + One));
                }
                if (!item.title)
                    width += indent;
                const double fit = double(s) / (width + TW);
                if (fit < adjusted[i]) {
                    adjusted[i] = fit;
                    if (i == 0) {
                        adjusted[1] = qMin(adjusted[1], fit);
                        adjusted[2] = qMin(adjusted[2], fit);
                    } else if (i == 1) {
                        adjusted[2] = qMin(adjusted[2], fit);
                    } else if (i == 2) {
                        adjusted[1] = qMin(adjusted[1], fit);
                    }
                }
                if (!item.title)
                    indent += TW / 4;
            }
            // A line that shrank to fit leads the lines after it no less: the lines keep the order of their
            // ratios.
            for (size_t i = 1; i < items.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (ratios[i] <= ratios[j])
                        adjusted[i] = std::min(adjusted[i], adjusted[j]);
        }

        // The smallest company line below the floor wraps once more; a wrap that reads no larger, or that
        // sets the name below the floor, is taken back.
        if (before) {
            const bool larger = -corpLineHeight(r, adjusted[wrappedItem]) > -before->second && -r >= floorPx;
            if (!larger) {
                // Once more without it, then no further wrap.
                items = before->first;
                before.reset();
                round = MaxCompanyWraps;
                continue;
            }
        }
        if (round >= MaxCompanyWraps)
            break;
        std::optional<size_t> smallest;
        for (size_t i = 0; i < items.size(); ++i) {
            const int hi = corpLineHeight(r, adjusted[i]);
            if (inBlock(i) && -hi < floorPx && (!smallest || hi > corpLineHeight(r, adjusted[*smallest])))
                smallest = i;
        }
        if (!smallest)
            break;
        Item& item = items[*smallest];
        QStringList lines{item.first};
        lines << item.middle;
        if (!item.second.isEmpty())
            lines << item.second;
        qsizetype longest = 0;
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (characterCount(lines[i]) > characterCount(lines[longest]))
                longest = i;
        const auto broken = BreakNearMiddle(lines[longest], true);
        if (!broken)
            break;
        before = std::make_pair(items, corpLineHeight(r, adjusted[*smallest]));
        wrappedItem = *smallest;
        lines[longest] = broken->first;
        lines.insert(longest + 1, broken->second);
        item.first = lines.front();
        item.second = lines.back();
        item.middle = lines.mid(1, lines.size() - 2);
        item.wrapped = true;
    }
    canvas.SetFontHeight(r);
    const int TH = canvas.TextHeight();
    const int TW = canvas.TextWidth(One);
    const int hb = blockHeight(r, adjusted);
    const int dir = area.vertical ? -1 : 1;
    const int blockStart = area.vertical ? area.mx + l - (l - hb) / 2 : (l - hb) / 2 + area.my;
    int c = blockStart;
    const int gap16 = TW / 16;
    const int step = TW / 4;
    int v = 0;
    auto place = [&](int along, int acrossPos, const QString& text) {
        const QPoint at = area.At(along, acrossPos);
        PlaceText(canvas, at.x(), at.y(), text);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (!inBlock(i))
            continue;
        const Item& item = items[i];
        const int hi = corpLineHeight(r, adjusted[i]);
        canvas.SetFontHeight(hi);
        const int thi = canvas.TextHeight();
        if (item.title && a > 1)
            c += dir * (step - gap16);
        place(item.title ? 0 : v, c, item.first);
        c += dir * (thi + gap16);
        for (const QString& line : item.middle) {
            place(item.title ? 0 : v, c, line);
            c += dir * thi;
        }
        if (!item.second.isEmpty()) {
            place(s - MeasuredWidth(canvas, item.second) - canvas.TextWidth(One), c, item.second);
            c += dir * thi;
        }
        v += step;
    }
    canvas.SetFontHeight(r);

    const int nameAcross = blockStart + dir * (hb - TH);
    int nameStart = a > 0 ? TW / 2 : 0;
    if (hasShortTitle) {
        canvas.SetFontHeight(corpLineHeight(r, adjusted[3]));
        const int titleAcross =
            nameAcross + dir * (RoundHalfAway32(TH / 2.0) - RoundHalfAway32(canvas.TextHeight() / 2.0));
        place(0, titleAcross, items[3].first);
        nameStart = MeasuredWidth(canvas, items[3].first) + TW / 2;
        canvas.SetFontHeight(r);
    }
    if (!nameSecond.isEmpty()) {
        if (!nameMiddle.isEmpty()) {
            place(nameStart, nameAcross - 2 * dir * TH, nameFirst);
            place(nameStart, nameAcross - dir * TH, nameMiddle);
        } else {
            place(nameStart, nameAcross - dir * TH, nameFirst);
        }
        place(s - MeasuredWidth(canvas, nameSecond) - honorificPart(), nameAcross, nameSecond);
        if (!honorific.isEmpty())
            place(s - MeasuredWidth(canvas, honorific), nameAcross, honorific);
        return;
    }
    if (nameFirst.isEmpty())
        return;
    int f = m_ignoreName ? 0 : RoundHalfAway32(TW / 6.0);
    const int G = required();
    if (m_widenSpacing) {
        if (honorific.isEmpty())
            f += ls + lg < 2 ? s - G : (s - G) / (ls + lg - 1);
        else if (ls + lg > 1)
            f += (s - G) / (ls + lg);
    }
    f = qMin(f, qMax(m_ignoreName ? 0 : RoundHalfAway32(TW / 6.0), TW / 2));
    const int g0 = ls > 0 ? canvas.TextWidth(" ") + (f + TW) * ls : 0;
    const QPoint at = area.At(nameStart, nameAcross);
    PlaceTextWithAdvances(canvas, at.x(), at.y(), nameFirst,
                          spacedAdvances(SplitCharacters(nameFirst), g0, f + TW));
    if (!honorific.isEmpty())
        place(nameStart + RoundHalfAway32(TW / 3.0) + g0 + (f + TW) * lg -
                  (m_ignoreName ? 0 : RoundHalfAway32(TW / 6.0)),
              nameAcross, honorific);
}
