// The list's page settings, rows per page, item values and page drawing.
#include "dataexchange/ListPrintPage.h"

#include "core/AppSub.h"
#include "core/CstmClr.h"
#include "core/FontSub.h"
#include "dataexchange/ExportWriter.h"
#include "platform/IniFile.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

// Reads and writes the settings of a printed list, builds the text of each item from an address
// row and lays the records out as pages. TListPageDrawer::drawPage does the layout for printing,
// preview and counting alike; when dry it paints nothing, so page breaks agree. It returns the
// record the next page starts with and carries the running number in a member, so pages have to be
// taken in order from page 1. PrintListPages counts all pages before drawing, as a page may show
// the total, while TListPageCounter counts in timed steps. Settings out of range fall back to
// their default instead of being clamped.
int ReadRanged(const TMemIniFile& ini, const QString& section, const char* key, int def, int low, int high)
{
    const int v = ini.ReadInteger(section, QLatin1String(key), def);
    return v < low || v > high ? def : v;
}

QString Key(const char* base, int n)
{
    return QLatin1String(base) + QString::number(n);
}

int HalfAway(int v)
{
    // The half is taken as a real number and then rounded, where integer division would cut an odd
    // line height. CountRowsPerPage and the drawer both get their row gap from here, so the two
    // stay in step.
    return int(RoundHalfAway(v / 2.0));
}

int AlignFlag(int align)
{
    // Columns, title, date and page number share this coding, and a value other than 1 or 2 means
    // left.
    return align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

// Rectangles as the page routine keeps them: right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A text that fits its column's characters is narrowed to the column at most this far before it breaks.
constexpr qreal NarrowestScale = 0.5;

bool IsHyphen(QChar c)
{
    // Besides the ASCII hyphen these are the Unicode hyphen, the en dash and the full-width
    // hyphen-minus.
    return c == u'-' || c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0xFF0D);
}

// Lines of the cell's text from the top of rect, pitch apart, each on the font's own baseline (a character
// drawn from a fall-back face with a taller line would otherwise push its line below the rest of the row);
// lines that do not fit the rect's height are left out.
void DrawCell(QPainter& p, const QRect& rect, int align, const TListCellLines& cell, int pitch)
{
    if (cell.Lines.isEmpty() || rect.width() <= 0 || pitch <= 0)
        return;
    const qreal ascent = QFontMetricsF(p.font(), p.device()).ascent();
    // At least one line is drawn even when the rect is lower than the pitch. A rect of 150 with a
    // pitch of 50 takes three lines.
    const int count = std::min(int(cell.Lines.size()), std::max(1, rect.height() / pitch));
    QTextOption option{Qt::Alignment(align)};
    option.setWrapMode(QTextOption::NoWrap);
    p.save();
    // The sides cut exactly at the column, but the clip reaches one pitch further down so that
    // descenders of the last line are not lost.
    p.setClipRect(rect.adjusted(0, 0, 0, pitch), Qt::IntersectClip);
    p.translate(rect.topLeft());
    // The scale narrows the text horizontally from the cell's left edge; height and baseline stay
    // as they are, so narrowed cells line up with the rest of the row.
    p.scale(cell.Scale, 1);
    for (int i = 0; i < count; ++i) {
        QTextLayout layout(cell.Lines[i], p.font(), p.device());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // The layout works in unscaled units, so its width is enlarged to match: a cell of 200
            // at scale 0.8 is laid out 250 wide and painted 200 wide. Without this, centred and
            // right-aligned texts would land too far left.
            line.setLineWidth(rect.width() / cell.Scale);
            line.setPosition(QPointF(0, i * pitch + ascent - line.ascent()));
        }
        layout.endLayout();
        layout.draw(&p, QPointF());
    }
    p.restore();
}

// The export's value rule where the printed text is the same.
int ExportItemOf(int item)
{
    // The map is built once, at the first call. Items left at -1 are the ones ListPrintItemValue
    // builds itself or leaves empty: 0, 1, 5, 11, 15, 31 to 35, 44 to 55 and 57 to 62.
    static const std::array<int, ListPrintItemCount> map = [] {
        std::array<int, ListPrintItemCount> m;
        m.fill(-1);
        const std::pair<int, int> same[] = {{2, 1},   {3, 2},   {4, 3},   {6, 5},   {7, 6},
                                            {8, 7},   {9, 8},   {10, 9},  {12, 14}, {13, 15},
                                            {14, 16}, {21, 23}, {22, 24}, {23, 27}, {24, 28},
                                            {25, 29}, {56, 75}, {63, 81}, {64, 83}};
        for (auto [list, exp] : same)
            m[size_t(list)] = exp;
        for (int i = 0; i < 5; ++i) {
            m[size_t(16 + i)] = 18 + i; // company to employee number
            m[size_t(26 + i)] = 30 + i; // joint names
        }
        for (int i = 0; i < 8; ++i)
            m[size_t(36 + i)] = 54 + i; // keywords
        return m;
    }();
    return item >= 0 && item < ListPrintItemCount ? map[size_t(item)] : -1;
}

QString Trimmed(const TAdrsRow& row, const char* name)
{
    // The blanks are trimmed from the stored bytes, before the conversion to wide text.
    return ToWide(TrimAnsiText(row.FieldBytes(name)));
}

QString OneLine(const TAdrsRow& row, const char* name)
{
    AnsiString text = row.FieldBytes(name);
    // A line break inside the field becomes one blank, since a cell does its own wrapping. Just
    // the CR LF pair is replaced; a lone CR or LF stays in the text.
    text.replace("\r\n", " ");
    return ToWide(text);
}

QString PageDateTimeText(const TAdrsRow& row, const char* name, const QString& format)
{
    QDateTime value = row.FieldDateTime(name);
    // A missing or unreadable date prints as 1899/12/30 00:00:00, day zero of OLE dates, not as an
    // empty cell.
    if (!value.isValid())
        value = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    return value.toString(format);
}

QByteArray ProtectedField(int item)
{
    // The item must have passed IsProtectedListItem, because anything outside the three tests ends
    // at ProtectNote, which is meant for item 55. Item 33 gives JointMyNumber3 and item 45 gives
    // ProtectMemo1.
    if (item == 15)
        return "MyNumber";
    if (item >= 31 && item <= 35)
        return "JointMyNumber" + QByteArray::number(item - 30);
    if (item >= 45 && item <= 54)
        return "ProtectMemo" + QByteArray::number(item - 44);
    return "ProtectNote";
}

} // namespace

void ReadListPrintLayout(const TMemIniFile& ini, TListPrintLayout& l, TListPrintColumns& columns)
{
    const QString& s = ListPrintLayoutSection;
    // If one of the three lists is missing or unreadable, the layout has no columns; the other
    // settings are still read.
    columns = ParseListPrintColumns(ini.ReadString(s, QStringLiteral("ItemNo"), {}),
                                    ini.ReadString(s, QStringLiteral("ItemSize"), {}),
                                    ini.ReadString(s, QStringLiteral("ItemAlign"), {}))
                  .value_or(TListPrintColumns{});
    l.IgnoreTdfkn = ini.ReadBool(s, QStringLiteral("IgnoreTdfkn"), false);
    // The limit of 200 counts bytes of the ANSI text, so a title of double-byte characters holds
    // about half as many.
    l.Title = ToWide(TruncateMbcs(ToAnsi(ini.ReadString(s, QStringLiteral("Title"), {})), 200));
    l.TitlePosX = ReadRanged(ini, s, "TitlePosX", 1, 0, 2);
    l.ViewDate = ini.ReadBool(s, QStringLiteral("ViewDate"), true);
    l.DatePosX = ReadRanged(ini, s, "DatePosX", 2, 0, 2);
    l.DatePosY = ReadRanged(ini, s, "DatePosY", 0, 0, 1);
    l.ViewPage = ini.ReadBool(s, QStringLiteral("ViewPage"), true);
    l.PageType = ReadRanged(ini, s, "PageType", 0, 0, 5);
    l.PagePosX = ReadRanged(ini, s, "PagePosX", 1, 0, 2);
    l.PagePosY = ReadRanged(ini, s, "PagePosY", 1, 0, 1);
    l.FontName = TrimBlanks(ini.ReadString(s, QStringLiteral("FontName"), {}));
    if (l.FontName.isEmpty())
        l.FontName = ListPrintDefaultFont;
    // The file stores the distance from the smallest size, not the size in points, and
    // WriteListPrintLayout subtracts the same constant. A stored value out of range gives the
    // smallest size plus 2.
    l.FontSize = ListPrintMinFontSize +
                 ReadRanged(ini, s, "FontSize", 2, 0, ListPrintMaxFontSize - ListPrintMinFontSize);
    l.FontStyle = ReadRanged(ini, s, "FontStyle", 0, 0, 3);
    l.FontCharset = ini.ReadInteger(s, QStringLiteral("FontCharset"), 128) == 0 ? 0 : 128;
    // Lines per record are stored from zero: 0 to 2 in the file mean 1 to 3 lines.
    l.RowCount = 1 + ReadRanged(ini, s, "iRowCount", 0, 0, 2);
    // Offsets are in tenths of a millimetre, so 500 is 50 mm; drawPage turns them into dots by
    // dividing by 254.
    l.OffsetX = ReadRanged(ini, s, "OffsetX", 0, 0, 500);
    l.OffsetY = ReadRanged(ini, s, "OffsetY", 0, 0, 500);
    for (int i = 0; i < 6; ++i) {
        l.Line[size_t(i)] = ini.ReadBool(s, Key("Line", i + 1), false);
        const int type = ini.ReadInteger(s, Key("LineType", i + 1), 0);
        l.LineType[size_t(i)] = type < 0 || type > 5 ? 0 : type;
    }
    l.HorzInterval = ReadRanged(ini, s, "HorzInterval", 1, 1, 20);
    l.HeaderColor = ini.ReadInteger(s, QStringLiteral("HeaderColor"), 0xFFFFFF);
    l.HeaderColorExists = ini.ReadBool(s, QStringLiteral("HeaderColorExists"), false);
    // A count beyond the limit reads as 0, which drops all record colours, and not as the largest
    // count. A colour missing within the count becomes white.
    const int count = ReadRanged(ini, s, "ColorCount", 0, 0, ListPrintMaxColors);
    l.Colors.clear();
    for (int i = 1; i <= count; ++i)
        l.Colors.append(ini.ReadInteger(s, Key("Color", i), 0xFFFFFF));
    // Copies lives in another section than the rest of the layout, here and in
    // WriteListPrintLayout.
    l.Copies = ReadRanged(ini, ListPrintSection, "Copies", 1, 1, 100);
}

void WriteListPrintLayout(TMemIniFile& ini, const TListPrintLayout& l, const TListPrintColumns& columns)
{
    // Keys and offsets mirror ReadListPrintLayout and have to change together with it. The
    // layout's Date is not stored, so it must be set separately before a page is drawn.
    const QString& s = ListPrintLayoutSection;
    const auto keys = ListPrintColumnKeys(columns);
    ini.WriteString(s, QStringLiteral("ItemNo"), keys[0]);
    ini.WriteString(s, QStringLiteral("ItemSize"), keys[1]);
    ini.WriteString(s, QStringLiteral("ItemAlign"), keys[2]);
    ini.WriteBool(s, QStringLiteral("IgnoreTdfkn"), l.IgnoreTdfkn);
    ini.WriteString(s, QStringLiteral("Title"), TrimBlanks(l.Title));
    ini.WriteInteger(s, QStringLiteral("TitlePosX"), l.TitlePosX);
    ini.WriteBool(s, QStringLiteral("ViewDate"), l.ViewDate);
    ini.WriteInteger(s, QStringLiteral("DatePosX"), l.DatePosX);
    ini.WriteInteger(s, QStringLiteral("DatePosY"), l.DatePosY);
    ini.WriteBool(s, QStringLiteral("ViewPage"), l.ViewPage);
    ini.WriteInteger(s, QStringLiteral("PageType"), l.PageType);
    ini.WriteInteger(s, QStringLiteral("PagePosX"), l.PagePosX);
    ini.WriteInteger(s, QStringLiteral("PagePosY"), l.PagePosY);
    ini.WriteString(s, QStringLiteral("FontName"), TrimBlanks(l.FontName));
    ini.WriteInteger(s, QStringLiteral("FontSize"), l.FontSize - ListPrintMinFontSize);
    ini.WriteInteger(s, QStringLiteral("FontStyle"), l.FontStyle);
    ini.WriteInteger(s, QStringLiteral("FontCharset"), l.FontCharset);
    ini.WriteInteger(s, QStringLiteral("iRowCount"), l.RowCount - 1);
    ini.WriteInteger(s, QStringLiteral("OffsetX"), l.OffsetX);
    ini.WriteInteger(s, QStringLiteral("OffsetY"), l.OffsetY);
    for (int i = 0; i < 6; ++i) {
        ini.WriteBool(s, Key("Line", i + 1), l.Line[size_t(i)]);
        ini.WriteInteger(s, Key("LineType", i + 1), l.LineType[size_t(i)]);
    }
    ini.WriteInteger(s, QStringLiteral("HorzInterval"), l.HorzInterval);
    ini.WriteInteger(s, QStringLiteral("HeaderColor"), l.HeaderColor);
    ini.WriteBool(s, QStringLiteral("HeaderColorExists"), l.HeaderColorExists);
    // Colours beyond the count go, so that a shorter list leaves nothing behind.
    for (int i = 1; i <= ListPrintMaxColors; ++i)
        ini.DeleteKey(s, Key("Color", i));
    ini.WriteInteger(s, QStringLiteral("ColorCount"), int(l.Colors.size()));
    for (int i = 0; i < l.Colors.size(); ++i)
        ini.WriteInteger(s, Key("Color", i + 1), l.Colors[i]);
    ini.WriteInteger(ListPrintSection, QStringLiteral("Copies"), l.Copies);
}

void TRuleLines::Press(int k, int selected)
{
    // Pressing a line that is on with another type changes the type and keeps the line. With type
    // 2 on, pressing with 4 gives type 4, and pressing with 4 again switches it off. A line that
    // is off is switched on with the selected type.
    if (On[size_t(k)] && Type[size_t(k)] != selected) {
        Type[size_t(k)] = selected;
        return;
    }
    On[size_t(k)] = !On[size_t(k)];
    Type[size_t(k)] = selected;
}

void TRuleLines::None()
{
    // The types are kept, but Press and Group set a new one when they switch a line on.
    On.fill(false);
}

void TRuleLines::Group(std::initializer_list<int> lines, int selected)
{
    // The group goes off just when each of its lines is on with the selected type. If three of
    // four are on, or one has another type, the press brings all of them to the same state: on,
    // with that type.
    const bool allOn = std::all_of(lines.begin(), lines.end(),
                                   [&](int k) { return On[size_t(k)] && Type[size_t(k)] == selected; });
    for (int k : lines) {
        On[size_t(k)] = !allOn;
        Type[size_t(k)] = selected;
    }
}

void TRuleLines::Outer(int selected)
{
    Group({lrTop, lrBottom, lrLeft, lrRight}, selected);
}

void TRuleLines::Inner(int selected)
{
    Group({lrInnerHorz, lrInnerVert}, selected);
}

bool ParseMarginText(const QString& raw, int& tenths)
{
    // Text is brought to the form of digits with one decimal before it is read: "12" becomes
    // "12.0" and gives 120, "12." also gives 120, and ".5" gives 5. Full-width digits are refused.
    QString text = raw.trimmed();
    bool hasDigit = false;
    for (QChar ch : text) {
        if (ch >= u'0' && ch <= u'9')
            hasDigit = true;
        else if (ch != u'.')
            return false;
    }
    if (!hasDigit)
        return false;
    const qsizetype period = text.indexOf(u'.');
    if (period < 0) {
        if (text.size() > 2)
            return false;
        text += QStringLiteral(".0");
    } else if (period == text.size() - 1) {
        if (text.size() > 3)
            return false;
        text += u'0';
    }
    // Exactly one period with one digit behind it is left as valid, so "1.23" and "1..2" fail
    // here. Removing the period then gives tenths directly: "12.5" becomes 125.
    const qsizetype at = text.indexOf(u'.');
    if (text.indexOf(u'.', at + 1) >= 0 || text.size() - at - 1 != 1)
        return false;
    bool ok = false;
    const int value = QString(text).remove(u'.').toInt(&ok);
    // tenths is written just on success, so the caller's value survives a bad entry. "50.0" is the
    // largest accepted.
    if (!ok || value < 0 || value > 500)
        return false;
    tenths = value;
    return true;
}

int RuleThickness(int type, int dpi)
{
    // Widths are in dots at 96 dpi and scale with the device: type 2 at 600 dpi is 3 * 6.25 =
    // 18.75, rounded to 19. An unknown type gets the thickness of type 0.
    static constexpr int px96[6] = {1, 2, 3, 1, 2, 1};
    return int(RoundHalfAway(px96[type >= 0 && type < 6 ? type : 0] * (dpi / 96.0)));
}

int CountRowsPerPage(const TListPrintLayout& l, int dpiY, int pageBottom, int y0)
{
    // The same integer division as in ListPrintFont, so a line here has the height in dots that
    // the drawer uses.
    const auto points = [dpiY](int pt) { return pt * dpiY / 72; };
    int a = pageBottom - y0;
    const int s = l.FontSize;
    const int c = points(s);
    const int g = HalfAway(c);
    bool nothingAbove = true;
    if (!TrimBlanks(l.Title).isEmpty()) {
        // Integer division works in steps of two points: size 9 gives 9 / 2 * 3 = 12, and two
        // lines of 12 points are set aside for the title.
        a -= 2 * points(s / 2 * 3);
        nothingAbove = false;
    }
    if (l.ViewDate) {
        if (l.DatePosY == 0) {
            a -= c + g;
            nothingAbove = false;
        } else {
            a -= c;
        }
    }
    if (l.ViewPage) {
        if (l.PagePosY == 0)
            nothingAbove = false;
        // Date and page number on the same edge share one line when their horizontal positions
        // differ, so nothing more is taken off. At the same position one is put under the other,
        // which costs one more line but no second gap.
        if (l.ViewDate && l.DatePosY == l.PagePosY) {
            if (l.DatePosX == l.PagePosX)
                a -= c;
        } else {
            a -= l.PagePosY == 0 ? c + g : c;
        }
    }
    // With nothing above the heading, drawPage moves down by half a gap plus the upper part of the
    // top rule, and the same amount is taken off here.
    if (nothingAbove) {
        a -= g / 2;
        if (l.Line[lrTop])
            a -= (RuleThickness(l.LineType[lrTop], dpiY) - 1) / 2;
    }
    a -= c + g;
    // The gap under the last record may run half over the end, since just the bottom rule has to
    // fit there. With a height of 6600, lines of 100, gaps of 50, one line per record and no
    // title, date, page number or rules, 6600 - 25 - 150 + 25 = 6450 is left, which makes 43
    // records.
    a += g / 2;
    if (l.Line[lrBottom])
        a -= RuleThickness(l.LineType[lrBottom], dpiY) / 2;
    const int perRecord = c * l.RowCount + g;
    return perRecord > 0 && a > 0 ? a / perRecord : 0;
}

int ListPageCount(int targetCount, int rowsPerPage)
{
    // Rounds up: 41 records at 20 per page need 3 pages. This takes each record at its normal
    // height, so where long texts wrap, the page count comes from TListPageDrawer::CountPages.
    return rowsPerPage > 0 ? (targetCount + rowsPerPage - 1) / rowsPerPage : 0;
}

QString PageNumberText(int pageType, int n, int total)
{
    // Types 3 to 5 show the total, which is why pages are counted before the first is printed.
    // Type 0 and unknown types use the default.
    switch (pageType) {
    case 1:
        return QStringLiteral("- %1 -").arg(n);
    case 2:
        return QStringLiteral("%1 ページ").arg(n);
    case 3:
        return QStringLiteral("Page. %1 / %2").arg(n).arg(total);
    case 4:
        return QStringLiteral("- %1 / %2 -").arg(n).arg(total);
    case 5:
        return QStringLiteral("%1 / %2 ページ").arg(n).arg(total);
    default:
        return QStringLiteral("Page. %1").arg(n);
    }
}

QString ListDateText(const QDate& date)
{
    // Month and day are padded with blanks, not zeros, so the parts keep their places: 2024/ 3/ 5.
    return QString::asprintf("%4d/%2.d/%2.d", date.year(), date.month(), date.day());
}

QString ListPrintItemValue(int item, const TAdrsRow& row, const TListValueContext& context)
{
    // Items with an export rule are settled here first, so what follows handles just the numbers
    // ExportItemOf leaves at -1.
    if (const int exportItem = ExportItemOf(item); exportItem >= 0) {
        TExportContext c;
        c.GroupNames = context.GroupNames;
        c.Hyphenate = context.Hyphenate;
        c.MajorCategoryName = context.MajorCategoryName;
        c.MinorCategoryName = context.MinorCategoryName;
        return ExportValue(exportItem, row, c);
    }
    // All protected items except 55 are decrypted, and a failure leaves this function as an
    // exception; TListPageDrawer::value decides what becomes of it.
    if (IsProtectedListItem(item)) {
        const QByteArray field = ProtectedField(item);
        QString text = item == 55
                           ? OneLine(row, field.constData())
                           : ToWide(DecryptFieldText(row.FieldBytes(field.constData()), FieldCipherKey));
        // One asterisk stands for each character, so the length stays visible and an empty field
        // stays empty.
        if (context.MaskProtected && !text.isEmpty())
            text = QString(text.size(), QLatin1Char('*'));
        return text;
    }
    switch (item) {
    case 5:
        return row.FieldInt("TelDiv") == 3 ? QStringLiteral("○") : QString();
    case 11: {
        // The run-on tests take the untrimmed bytes of the single fields against their widths, not
        // the text joined so far, so leaving out Tdfkn does not affect how the lines are joined.
        const QString first = (context.IgnoreTdfkn ? QString() : Trimmed(row, "Tdfkn")) + Trimmed(row, "Adrs1");
        const auto runsOn = [&](const char* line, const char* next, int width) {
            return AddressLineRunsOn(row.FieldBytes(line), width, row.FieldBytes(next));
        };
        const QString two = JoinAddressLines(first, Trimmed(row, "Adrs2"),
                                             runsOn("Adrs1", "Adrs2", AddressLineWidths[0]));
        return JoinAddressLines(two, Trimmed(row, "Adrs3"), runsOn("Adrs2", "Adrs3", AddressLineWidths[1]));
    }
    case 44:
        return OneLine(row, "Note");
    case 57:
        return PageDateTimeText(row, "AddDateTime", QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case 58:
        return PageDateTimeText(row, "AddDateTime", QStringLiteral("yyyy/MM/dd"));
    case 59:
        return PageDateTimeText(row, "AddDateTime", QStringLiteral("HH:mm:ss"));
    case 60:
        return PageDateTimeText(row, "UpdDateTime", QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case 61:
        return PageDateTimeText(row, "UpdDateTime", QStringLiteral("yyyy/MM/dd"));
    case 62:
        return PageDateTimeText(row, "UpdDateTime", QStringLiteral("HH:mm:ss"));
    // Item 0 ends here, and so does item 1, whose number depends on the position in the list and
    // is made by drawPage.
    default:
        return {};
    }
}

// ---- drawing ----

int HalfWidthChars(const QString& text)
{
    int chars = 0;
    // Going through UCS-4 counts a surrogate pair as one character. Printable ASCII and half-width
    // katakana count 1 and everything else 2, so "ABｱ東" is 5.
    for (const char32_t c : text.toUcs4())
        chars += (c >= 0x20 && c < 0x7F) || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
    return chars;
}

TListCellLines ListCellLines(const QFont& font, QPaintDevice* device, const QString& text, int chars, int width)
{
    TListCellLines cell;
    if (text.isEmpty())
        return cell;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine whole = layout.createLine();
    layout.endLayout();
    const qreal natural = whole.naturalTextWidth();
    // A column without width is not broken up either; DrawCell draws nothing for such a rect.
    if (natural <= width || width <= 0) {
        cell.Lines << text;
        return cell;
    }
    // A text within its column's characters: the face draws it wider than the column's half-width
    // characters (proportional Latin letters and digits), so it is narrowed rather than broken.
    if (HalfWidthChars(text) <= chars && natural * NarrowestScale <= width) {
        cell.Lines << text;
        cell.Scale = width / natural;
        return cell;
    }
    // All pieces are measured on the one unbroken line, as the difference of two cursor positions,
    // so no piece needs a layout of its own.
    const auto x = [&](int position) { return whole.cursorToX(position); };
    const int n = int(text.size());
    // Where a line may end: the text's line-break opportunities (between words, between ideographs, never
    // inside a number) and after a hyphen; failing those, any character boundary.
    std::vector<int> breaks, characters;
    QTextBoundaryFinder lineFinder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = lineFinder.toNextBoundary(); at > 0 && at < n; at = lineFinder.toNextBoundary())
        breaks.push_back(int(at));
    for (int i = 0; i + 1 < n; ++i)
        if (IsHyphen(text[i]) && !IsHyphen(text[i + 1]))
            breaks.push_back(i + 1);
    // The hyphen places were added behind the others and may repeat them. The search below takes
    // the last fitting entry as the longest line, which needs ascending order.
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    // Grapheme boundaries keep combining marks and surrogate pairs together when a word has to be
    // cut.
    QTextBoundaryFinder characterFinder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characterFinder.toNextBoundary(); at > 0 && at < n;
         at = characterFinder.toNextBoundary())
        characters.push_back(int(at));
    // A line's width without the blanks it ends with.
    const auto lineWidth = [&](int from, int to) {
        while (to > from && text[to - 1].isSpace())
            --to;
        return x(to) - x(from);
    };
    int from = 0;
    while (from < n) {
        if (lineWidth(from, n) <= width) {
            cell.Lines << text.mid(from).trimmed();
            break;
        }
        int end = -1;
        for (const int at : breaks)
            if (at > from && lineWidth(from, at) <= width)
                end = at;
        if (end < 0)
            for (const int at : characters)
                if (at > from && (end < 0 || lineWidth(from, at) <= width))
                    end = at;
        // No boundary is left when the rest is a single character wider than the column; it gets a
        // line of its own and the loop ends.
        if (end < 0)
            end = n;
        cell.Lines << text.mid(from, end - from).trimmed();
        from = end;
        // Blanks at a break belong to neither line and would otherwise indent the next one.
        while (from < n && text[from].isSpace())
            ++from;
    }
    return cell;
}

QFont ListPrintFont(const TListPrintLayout& layout, int dpiY)
{
    TFontSpec spec;
    SetFontAttributes(&spec, layout.FontCharset, TrimBlanks(layout.FontName), layout.FontSize,
                      layout.FontStyle);
    QFont font = ToQFont(spec);
    // The size is set in dots of the target, replacing the one from the font attributes: 9 points
    // at 600 dpi are 75. The lower limit of 1 is needed because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, layout.FontSize * dpiY / 72));
    // Unhinted advances are the same on every device: the window counts pages on its own picture with the
    // widths the printer's page will have.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRect ListPrintArea(QSize paper, QRect printable, int dpiX, int dpiY)
{
    const int mx = int(RoundHalfAway(ListPrintPaperMargin * dpiX / 254.0));
    const int my = int(RoundHalfAway(ListPrintPaperMargin * dpiY / 254.0));
    // The larger of the printer's own margin and the fixed paper margin applies on each side: if
    // the printer can start at dot 100 and the margin comes to 118, the area starts at 118.
    // Margins that overlap give an empty area, not a negative one.
    const int left = std::max(printable.left(), mx);
    const int top = std::max(printable.top(), my);
    const int right = std::min(printable.left() + printable.width(), paper.width() - mx);
    const int bottom = std::min(printable.top() + printable.height(), paper.height() - my);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QRect ListPrintArea(const TPrinterInfo& printer)
{
    // The rect is in dots from the paper's corner, with the unprintable strips taken off all four
    // sides.
    const QRect printable(printer.OffsetX, printer.OffsetY,
                          printer.PhysicalWidth - printer.OffsetX - printer.RightMargin,
                          printer.PhysicalHeight - printer.OffsetY - printer.BottomMargin);
    return ListPrintArea(QSize(printer.PhysicalWidth, printer.PhysicalHeight), printable, printer.DpiX,
                         printer.DpiY);
}

TListPageDrawer::TListPageDrawer(const TListPageSource& source, QPainter& painter, QRect area, int dpiX,
                                 int dpiY)
    : m_src(source), m_layout(*source.Layout), m_painter(painter), m_area(area), m_dpiX(dpiX), m_dpiY(dpiY)
{
    m_base = ListPrintFont(m_layout, dpiY);
    // The line is the font's em: what the rows per page count with, and what the faces of the documents
    // give as their cell height (the installed faces add leading to theirs).
    m_h = m_base.pixelSize();
    // The advance of one half-width katakana is the unit of column widths, so a column of 20 is 20
    // of these wide whatever the font.
    m_w = QFontMetrics(m_base, painter.device()).horizontalAdvance(QStringLiteral("ｳ"));
    m_g = HalfAway(m_h);
}

QString TListPageDrawer::value(int item, const TAdrsRow& row) const
{
    if (!m_preview)
        return ListPrintItemValue(item, row, m_src.Values);
    try {
        // In the preview a field that cannot be decrypted leaves an empty cell. While printing or
        // counting the exception passes through and ends the run.
        return ListPrintItemValue(item, row, m_src.Values);
    } catch (const EFieldCipherError&) {
        return {}; // the print run reports it
    }
}

QList<int> TListPageDrawer::columnRights() const
{
    // The chosen face and size stay: a table wider than the page is cut at its right edge, and the window
    // says so before printing.
    QList<int> rights;
    int used = 0;
    for (int i = 0; i < m_src.Columns->size(); ++i) {
        // Columns are one character apart, and the edges are measured from the left of the first
        // cell. Widths 4, 20 and 13 with a character of 10 give 40, 250 and 390.
        used += (*m_src.Columns)[i].Width + (i > 0 ? 1 : 0);
        rights.append(m_w * used);
    }
    return rights;
}

void TListPageDrawer::DrawRule(int k, QRect& rect)
{
    // For a line that is off, rect comes back unchanged. Otherwise it is narrowed to the dots the
    // rule covers, also when nothing is painted, and the caller places bands and vertical rules by
    // it.
    if (!m_layout.Line[size_t(k)])
        return;
    const int type = m_layout.LineType[size_t(k)];
    // This relies on the numbering of the lines: the horizontal ones, the inner one included, must
    // not be above lrBottom.
    const bool horizontal = k <= lrBottom;
    const int t = RuleThickness(type, horizontal ? m_dpiY : m_dpiX);
    QPen pen(Qt::black, 1);
    // Dashes run along the line, so their unit comes from the other resolution than the thickness.
    // At 600 dpi the unit is 6 dots.
    const qreal unit = std::max(1, (horizontal ? m_dpiX : m_dpiY) / 96);
    if (type == 3 || type == 4)
        pen.setDashPattern({unit, unit});
    else if (type == 5)
        pen.setDashPattern({6 * unit, 3 * unit, unit, 3 * unit});
    // Qt's default square cap would lengthen each dash into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    const int left = rect.left(), top = rect.top();
    const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    if (horizontal) {
        const int centre = top + (bottom - top) / 2;
        // An even thickness puts its extra dot below the centre: with the centre at 100, a
        // thickness of 2 covers 100 and 101 and one of 3 covers 99 to 101.
        const int from = centre - (t - 1) / 2, to = centre + t / 2;
        // A thick rule is made of lines one dot wide, because Qt measures dash patterns in pen
        // widths and a wide pen would stretch them. The half dot puts each line on the centre of
        // its row.
        for (int row = from; row <= to && !m_dry; ++row)
            m_painter.drawLine(QPointF(left, row + 0.5), QPointF(right, row + 0.5));
        rect = Edges(left, from, right, to + 1);
    } else {
        int from, to;
        // The outer rules keep to the outer edge of their strip, and the inner one is centred in
        // the blank character between two columns.
        if (k == lrLeft) {
            from = left;
            to = left + t - 1;
        } else if (k == lrInnerVert) {
            const int x = left + (right - left) / 2;
            from = x - (t - 1) / 2;
            to = x + t / 2;
        } else {
            from = right - t;
            to = right - 1;
        }
        for (int col = from; col <= to && !m_dry; ++col)
            m_painter.drawLine(QPointF(col + 0.5, top), QPointF(col + 0.5, bottom));
        rect = Edges(from, top, to + 1, bottom);
    }
    m_painter.setPen(QPen(Qt::black));
}

int TListPageDrawer::DrawPage(int first, int page, int total)
{
    m_preview = false;
    // Page 1 restarts the running number; later pages continue from the page handled before, so
    // they must follow in order.
    if (page <= 1)
        m_numbered = 0;
    return drawPage(first, page, total);
}

int TListPageDrawer::CountPages()
{
    // These values describe an empty range, which gives zero pages if RangeIndexBounds leaves them
    // as they are.
    int first = 0, last = -1;
    RangeIndexBounds(m_src.Range, *m_src.Rows, first, last);
    int pages = 0;
    while (first <= last && m_src.RowsPerPage > 0) {
        const int next = LayOutPage(first, ++pages);
        // A page that does not move forward would repeat for ever.
        if (next <= first)
            break;
        first = next;
    }
    // The count used up the running number, so it is set back for the drawing that follows.
    m_numbered = 0;
    return pages;
}

int TListPageDrawer::LayOutPage(int first, int page)
{
    m_preview = false;
    if (page <= 1)
        m_numbered = 0;
    m_dry = true;
    // The total is passed as 0 because it is not known yet; it goes just into the page number's
    // text, which is not drawn here.
    const int next = drawPage(first, page, 0);
    m_dry = false;
    return next;
}

void TListPageDrawer::DrawPreviewPage(int page, int total)
{
    m_preview = true;
    m_painter.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(m_area).adjusted(0.5, 0.5, -0.5, -0.5));
    int first = 0, last = -1;
    RangeIndexBounds(m_src.Range, *m_src.Rows, first, last);
    // The earlier pages are laid out unseen, so that the preview's page holds what the printed one does.
    m_numbered = 0;
    m_dry = true;
    // Page breaks and running numbers depend on all earlier records, so a preview of page 3 first
    // lays out pages 1 and 2.
    for (int p = 1; p < page && first <= last && m_src.RowsPerPage > 0; ++p)
        first = drawPage(first, p, total);
    m_dry = false;
    drawPage(first, std::max(page, 1), total);
}

int TListPageDrawer::drawPage(int first, int page, int total)
{
    const TListPrintLayout& l = m_layout;
    const TListPrintColumns& columns = *m_src.Columns;
    QPainter& p = m_painter;
    const bool draw = !m_dry;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black));
    // The offsets move the left and top edges alone; the right and bottom edges of the area stay,
    // so a larger offset leaves less room.
    const QPoint margin(int(RoundHalfAway(l.OffsetX * m_dpiX / 254.0)),
                        int(RoundHalfAway(l.OffsetY * m_dpiY / 254.0)));
    const int x0 = m_area.left() + margin.x();
    const int y0 = m_area.top() + margin.y();
    const int pageRight = m_area.left() + m_area.width();
    const int pageBottom = m_area.top() + m_area.height();
    int y = y0;

    if (!l.Title.isEmpty()) {
        QFont title = m_base;
        // The title is a third larger than the list: 75 dots become 100. It takes two of its own
        // line heights and is centred in them.
        title.setPixelSize(m_base.pixelSize() / 3 * 4);
        title.setBold(true);
        title.setItalic(l.FontStyle & FontStyleItalic);
        const int th = QFontMetrics(title, p.device()).height();
        p.setFont(title);
        if (draw)
            p.drawText(Edges(x0, y, pageRight, y + 2 * th),
                       Qt::TextSingleLine | Qt::AlignVCenter | AlignFlag(l.TitlePosX), l.Title);
        y += 2 * th;
    }
    p.setFont(m_base);
    const int h = m_h, w = m_w, g = m_g;
    const int topLine = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignTop;

    if (l.ViewDate) {
        const QString text = ListDateText(l.Date);
        if (l.DatePosY == 1) {
            // With the page number in the same bottom corner, the date moves up one line to leave
            // the last one free.
            int top = pageBottom - h;
            if (l.ViewPage && l.PagePosY == 1 && l.PagePosX == l.DatePosX)
                top -= h;
            if (draw)
                p.drawText(Edges(x0, top, pageRight, pageBottom), topLine | AlignFlag(l.DatePosX), text);
        } else {
            if (draw)
                p.drawText(Edges(x0, y, pageRight, y + h), topLine | AlignFlag(l.DatePosX), text);
            // A date that is alone at the top takes a line and a gap. With the page number at the
            // same position it takes just the line, and at another position nothing, because the
            // page number is then drawn beside it and moves y for both.
            if (!l.ViewPage || l.PagePosY == 1)
                y += h + g;
            else if (l.PagePosX == l.DatePosX)
                y += h;
        }
    }
    if (l.ViewPage) {
        const QString text = PageNumberText(l.PageType, page, total);
        if (l.PagePosY == 1) {
            if (draw)
                p.drawText(Edges(x0, pageBottom - h, pageRight, pageBottom), topLine | AlignFlag(l.PagePosX),
                           text);
        } else {
            if (draw)
                p.drawText(Edges(x0, y, pageRight, y + h), topLine | AlignFlag(l.PagePosX), text);
            y += h + g;
        }
    }
    // A preview without columns shows just the title, date and page number.
    if (m_preview && columns.isEmpty())
        return first;

    const int leftInset = l.Line[lrLeft] ? w * 2 / 3 : 0;
    const int rightInset = l.Line[lrRight] ? w * 2 / 3 : 0;
    // Nothing stands above the heading, so it moves down far enough for its half gap and the upper
    // part of the top rule to stay inside the area.
    if (y == y0) {
        y += g / 2;
        if (l.Line[lrTop])
            y += (RuleThickness(l.LineType[lrTop], m_dpiY) - 1) / 2;
    }
    const int cellsRight = pageRight - rightInset;
    const QList<int> cellRights = columnRights();
    // The right edge of the table, used by bands and horizontal rules. A table wider than the page
    // ends at the page's edge.
    const int R =
        std::min(x0 + leftInset + (cellRights.isEmpty() ? 0 : cellRights.last()) + rightInset, pageRight);
    // A cell starts one character after the edge of the column before it, and a cell that crosses
    // the page's edge is cut there. Heading and records both use these two functions, which keeps
    // them aligned.
    const auto cellLeft = [&](int i) { return x0 + leftInset + (i == 0 ? 0 : cellRights[i - 1] + w); };
    const auto cellRight = [&](int i) { return std::min(x0 + leftInset + cellRights[i], cellsRight); };

    // Heading row.
    if (l.HeaderColorExists && draw)
        p.fillRect(Edges(x0, y - g / 2, R, y + h + g / 2), ColorFromValue(l.HeaderColor));
    int lastCellRight = x0 + leftInset;
    for (int i = 0; i < columns.size(); ++i) {
        // Columns that would start beyond the page's edge are left out, and lastCellRight keeps
        // the edge of the last one shown, where the right rule goes.
        if (cellLeft(i) > cellsRight)
            break;
        if (columns[i].ItemNo != 0 && draw)
            DrawCell(p, Edges(cellLeft(i), y, cellRight(i), y + h), AlignFlag(columns[i].Align),
                     {{ListPrintHeading(columns[i].ItemNo, *m_src.Catalogue)}}, h);
        lastCellRight = cellRight(i);
    }
    const int headBottom = y + h;
    // Without a top rule, vertical rules and the first colour band begin in the middle of the gaps
    // around the heading. The top rule, when on, is drawn above and below the heading and moves
    // both starts to its own edges.
    int rulesTop = y - g / 2;
    int bandTop = headBottom + g - g / 2;
    if (l.Line[lrTop]) {
        QRect upper = Edges(x0, y - g, R, y);
        DrawRule(lrTop, upper);
        rulesTop = upper.top();
        QRect lower = Edges(x0, headBottom, R, headBottom + g);
        DrawRule(lrTop, lower);
        bandTop = lower.bottom() + 1;
    }
    y = headBottom + g;

    // Records. A record's cells wrap over as many lines as its longest text needs, at least the layout's
    // lines; the page holds what fits in the height of its rows per page.
    int rangeFirst = 0, last = -1;
    RangeIndexBounds(m_src.Range, *m_src.Rows, rangeFirst, last);
    const int rowsPerPage = m_src.RowsPerPage;
    const int rowsTop = y;
    // The page's height for records in dots: 43 rows with lines of 100 and gaps of 50 give 6450. A
    // record that wraps to three lines uses 350 of it in place of 150, so the page holds fewer
    // records.
    const int budget = std::max(0, rowsPerPage) * (h * l.RowCount + g);
    // The tallest record an empty page can take, here (6450 - 50) / 100 = 64 lines. DrawCell
    // leaves out what goes beyond.
    const int mostLines = std::max(l.RowCount, (budget - g) / std::max(h, 1));
    const bool bySelection = m_src.Range.DataSelect == dsList;
    int j = 0;
    int index = first;
    for (; index <= last && rowsPerPage > 0; ++index) {
        if (bySelection && !m_src.Rows->IsSelected(index))
            continue;
        const int recNo = m_src.Rows->GetRecNo(index);
        // Rows without a record are passed over without being counted, so numbers, colours and
        // rule intervals have no gaps.
        if (recNo < 0 || !m_src.Cursor || !m_src.Cursor->FindRecNo(recNo))
            continue;
        QList<TListCellLines> cells;
        int lines = l.RowCount;
        for (int i = 0; i < columns.size() && cellLeft(i) < cellsRight; ++i) {
            const ListPrintColumn& c = columns[i];
            // The number counts records printed so far, on earlier pages and on this one, and not
            // the index in the list.
            const QString text =
                c.ItemNo == 1 ? QString::number(m_numbered + j + 1) : value(c.ItemNo, *m_src.Cursor);
            cells.append(ListCellLines(m_base, p.device(), text, c.Width, cellRight(i) - cellLeft(i)));
            lines = std::max(lines, int(cells.last().Lines.size()));
        }
        lines = std::min(lines, mostLines);
        // The first record of a page is accepted whatever its height, which guarantees that each
        // page moves forward.
        if (j > 0 && (y - rowsTop) + lines * h + g > budget)
            break; // the next page starts with this record
        if (j > 0) {
            // The rule separates groups of HorzInterval records: with 5 it comes before the sixth
            // and the eleventh. The count starts anew on each page.
            if (l.Line[lrInnerHorz] && j % l.HorzInterval == 0) {
                QRect rule = Edges(x0, y - g, R, y);
                DrawRule(lrInnerHorz, rule);
                bandTop = rule.bottom() + 1;
            } else {
                // Without a rule the band starts in the middle of the gap, where the band of the
                // record above ends.
                bandTop = y - g / 2;
            }
        }
        const int rowBottom = y + h * lines;
        if (draw) {
            // The band is painted before the texts, or it would cover them. Colours are taken in
            // turn from the first one on each page.
            if (!l.Colors.isEmpty())
                p.fillRect(Edges(x0, bandTop, R, rowBottom + g / 2),
                           ColorFromValue(l.Colors[j % l.Colors.size()]));
            for (int i = 0; i < cells.size(); ++i)
                DrawCell(p, Edges(cellLeft(i), y, cellRight(i), rowBottom), AlignFlag(columns[i].Align),
                         cells[i], h);
        }
        y = rowBottom + g;
        ++j;
    }
    // Carried over to the next page's running numbers; m_pageRecords is what PageRecords reports
    // to the page counter.
    m_numbered += j;
    m_pageRecords = j;

    int rulesBottom = y - g / 2;
    if (l.Line[lrBottom]) {
        QRect rule = Edges(x0, y - g, R, y);
        DrawRule(lrBottom, rule);
        rulesBottom = rule.bottom();
    }
    if (l.Line[lrLeft]) {
        QRect rule = Edges(x0, rulesTop, x0 + leftInset, rulesBottom);
        DrawRule(lrLeft, rule);
    }
    if (l.Line[lrRight]) {
        QRect rule = Edges(lastCellRight, rulesTop, lastCellRight + rightInset, rulesBottom);
        DrawRule(lrRight, rule);
    }
    if (l.Line[lrInnerVert]) {
        for (int i = 0; i + 1 < columns.size(); ++i) {
            const int right = cellRight(i);
            // A column cut at the page's edge is the last one visible, so no rule follows it.
            if (right >= cellsRight)
                break;
            QRect rule = Edges(right, rulesTop, right + w, rulesBottom);
            DrawRule(lrInnerVert, rule);
        }
    }
    // The index of the record that no longer fitted, or last + 1 when the range is finished;
    // callers end or go on by this value.
    return index;
}

TListPageCounter::TListPageCounter(const TListPageSource& source, const TPrinterInfo& printer)
    : m_layout(*source.Layout), m_columns(*source.Columns), m_source(source)
{
    // The source is pointed at the counter's own layout and columns, as the counting goes on over
    // several calls to Step.
    m_source.Layout = &m_layout;
    m_source.Columns = &m_columns;
    // Without rows, resolution or room for a record there is nothing to lay out; Step then returns
    // true at once and no drawer is made.
    m_done = source.RowsPerPage <= 0 || printer.DpiX <= 0 || printer.DpiY <= 0 || !source.Rows;
    if (m_done)
        return;
    RangeIndexBounds(m_source.Range, *m_source.Rows, m_first, m_last);
    m_done = m_first > m_last;
    // Pages are laid out without drawing: any device does, the page font's advances being unhinted.
    m_device = QImage(1, 1, QImage::Format_RGB32);
    // The order matters: the painter needs the image, and the drawer needs the painter.
    m_painter = std::make_unique<QPainter>(&m_device);
    m_drawer = std::make_unique<TListPageDrawer>(m_source, *m_painter, ListPrintArea(printer), printer.DpiX,
                                                 printer.DpiY);
}

TListPageCounter::~TListPageCounter() = default;

bool TListPageCounter::Step(int budgetMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_done) {
        const int next = m_drawer->LayOutPage(m_first, ++m_pages);
        m_mostRecords = std::max(m_mostRecords, m_drawer->PageRecords());
        m_done = next <= m_first || next > m_last;
        m_first = next;
        // The time is checked after a page, so each call lays out at least one page even with a
        // budget of 0, and repeated calls reach the end.
        if (timer.elapsed() >= budgetMs)
            break;
    }
    return m_done;
}

int TListPageCounter::RecordsPerPage() const
{
    // The range's only page says nothing of what a full page holds.
    const int rows = std::max(0, m_source.RowsPerPage);
    // Once the first page has overflowed, the largest count of a page is meaningful. If 12 records
    // fill the range's one page where 43 rows fit, the answer stays 43, as it does before the
    // first step.
    return m_pages > 1 || (m_pages == 1 && !m_done) ? m_mostRecords : rows;
}

bool ListColumnsFitPage(const TListPrintLayout& layout, const TListPrintColumns& columns, int pageWidth,
                        int dpiX, int dpiY)
{
    const int w = QFontMetrics(ListPrintFont(layout, dpiY)).horizontalAdvance(QStringLiteral("ｳ"));
    // The same sum as in columnRights: all widths plus one character between neighbours. The
    // insets for the outer rules and the left offset must match drawPage, or the answer would not
    // agree with where the table is cut.
    qint64 chars = std::max(0, int(columns.size()) - 1);
    for (const ListPrintColumn& c : columns)
        chars += c.Width;
    const int insets = (layout.Line[lrLeft] ? w * 2 / 3 : 0) + (layout.Line[lrRight] ? w * 2 / 3 : 0);
    const int margin = int(RoundHalfAway(layout.OffsetX * dpiX / 254.0));
    return chars * w + insets <= pageWidth - margin;
}

TListPrintResult PrintListPages(const TListPageSource& source, TPrinter& printer, QString* outputFile)
{
    printer.SetCopies(source.Layout->Copies);
    std::unique_ptr<TPrintJob> job = printer.BeginJob(QStringLiteral("一覧表データ"));
    if (!job)
        return lpJobFailed;
    bool finished = false;
    try {
        QPainter& painter = job->Painter();
        // The area is worked out from the paper's corner, while the painter starts at the
        // printable corner, so the offset is taken off again below.
        const QPoint offset = printer.PhysicalOffset();
        const QRect area = ListPrintArea(printer.PhysicalSize(), QRect(offset, printer.PageSize()),
                                         printer.DpiX(), printer.DpiY());
        TListPageDrawer drawer(source, painter, area.translated(-offset), printer.DpiX(), printer.DpiY());
        // Long texts take more lines than the layout's: the pages are counted as they will be drawn.
        const int totalPages = drawer.CountPages();
        int first = 0, last = -1;
        RangeIndexBounds(source.Range, *source.Rows, first, last);
        for (int page = 1; page <= totalPages; ++page) {
            // Each page starts with the record the page before it returned. A new page is
            // requested between pages and not after the last, which would add an empty sheet.
            first = drawer.DrawPage(first, page, totalPages);
            if (page < totalPages && !job->NewPage())
                break;
        }
        finished = true;
    } catch (...) {
        // The job is closed before the exception goes on to the caller, who reports the error.
        job->Finish();
        throw;
    }
    // Finish stands first so that it is called in either case.
    const bool ok = job->Finish() && finished;
    if (outputFile)
        *outputFile = job->OutputFile();
    return ok ? lpOk : lpJobFailed;
}
