// The text export writer.
#include "dataexchange/ExportWriter.h"

#include "core/AppSub.h"

namespace {

// Turns address records into comma-separated CP932 lines. WriteRecords walks a range and hands
// each row to BuildRecordLine, which asks ExportValue for the text of each layout entry, joins and
// quotes by column, and encodes the finished line once. Characters CP932 lacks are counted on the
// way and reported through the replacements record. Errors travel as exceptions: a protected field
// that cannot be deciphered or a failed write ends the pass. TExportTextFile is the output side,
// used in the order Open, WriteLine, Commit.
QString Trimmed(const TAdrsRow& row, const char* name)
{
    return ToWide(TrimAnsiText(row.FieldBytes(name)));
}

QByteArray Numbered(const char* base, int n)
{
    return QByteArray(base) + QByteArray::number(n);
}

QString Phone(const TAdrsRow& row, const char* name, bool hyphenate, const TExportContext& context)
{
    const AnsiString digits = TrimAnsiText(row.FieldBytes(name));
    // Hyphens need the caller's flag for this field, the general option and a Hyphenate function;
    // if one is absent, the stored number goes out unchanged.
    if (digits.isEmpty() || !hyphenate || !context.Options.EditHyphen || !context.Hyphenate)
        return ToWide(digits);
    return ToWide(TrimAnsiText(context.Hyphenate(digits)));
}

QString Name(const TAdrsRow& row, const char* name)
{
    try {
        return TrimBlanks(HexTextToWide(row.FieldBytes(name)));
    } catch (const EConvertError&) {
        return ToWide(TrimAnsiText(row.FieldBytes(name))); // not in the Unicode form after all
    }
}

// A joint name keeps its leading blanks: a half-width one puts the name at the given-name column or joins it
// to the line before it in print, and the import keeps it.
QString JointName(const TAdrsRow& row, const char* name)
{
    QString text;
    try {
        text = HexTextToWide(row.FieldBytes(name));
    } catch (const EConvertError&) {
        text = ToWide(row.FieldBytes(name));
    }
    qsizetype end = text.size();
    // Cuts the end only, and only characters up to U+0020: " A " becomes " A", while a full-width
    // blank at the end stays.
    while (end > 0 && text[end - 1].unicode() <= 0x20)
        --end;
    return text.left(end);
}

QString Protected(const TAdrsRow& row, const char* name)
{
    try {
        return ToWide(DecryptFieldText(row.FieldBytes(name), FieldCipherKey));
    } catch (const std::exception&) {
        // Every decipher failure becomes one error with the record number, so the caller can name
        // the record and no wrong or empty value is exported in its place.
        throw EExportDecipherError(row.FieldInt("RecNo"));
    }
}

QString Memo(const TAdrsRow& row, const char* name)
{
    AnsiString text = row.FieldBytes(name);
    // Keeps a memo on one line of the output. A lone CR or LF is not replaced; BuildRecordLine
    // puts such a value in quotes.
    text.replace("\r\n", "\t");
    return ToWide(text);
}

// A null date-time is the zero date 1899/12/30 00:00:00. In UTC, so formatting asks no time zone.
QDateTime DateTimeOf(const TAdrsRow& row, const char* name)
{
    const std::optional<qint64> ms = row.FieldWallClock(name);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC)
              : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

} // namespace

QString ExportValue(int item, const TAdrsRow& row, const TExportContext& context)
{
    const TExportOptions& o = context.Options;
    // The case numbers are the indexes of ExportItemTable and must change together with it.
    // Numbered fields are reached by subtraction: item 12 reads Adrs2, item 30 Joint1, item 63
    // ProtectMemo1.
    switch (item) {
    case 0:
        return QString::number(row.FieldInt("RecNo"));
    case 1: {
        const qint32 group = row.FieldInt("Group");
        // A number outside 1 to 10 gives an empty value, not an error.
        return group >= 1 && group <= 10 ? context.GroupNames.value(group) : QString();
    }
    case 2:
        return Trimmed(row, "CustomCode");
    case 3:
        return Phone(row, "Tel", o.EditTel, context);
    case 4:
        return row.FieldInt("TelDiv") == 3 ? QStringLiteral("代表") : QString();
    case 5:
        return Phone(row, "Fax", o.EditFax, context);
    case 6: {
        const QString date = Trimmed(row, "PubDate");
        // "202404" becomes "2024/04"; characters after the sixth are dropped.
        return date.isEmpty() ? date : date.left(4) + QLatin1Char('/') + date.mid(4, 2);
    }
    case 7:
        return Phone(row, "Portable1", o.EditPortable1, context);
    case 8:
        return Phone(row, "Portable2", o.EditPortable2, context);
    case 9: {
        const QString pos = Trimmed(row, "Pos");
        // "1234567" becomes "123-4567" and "12345" becomes "123-45". Other lengths go out as
        // stored, among them a code that already has its hyphen, with 8 characters.
        if (o.EditHyphen && o.EditPos && (pos.size() == 5 || pos.size() == 7))
            return pos.left(3) + QLatin1Char('-') + pos.mid(3);
        return pos;
    }
    case 10:
        return Trimmed(row, "Tdfkn");
    case 11:
    case 12:
    case 13:
        // The QByteArray is a temporary that lives until the whole return expression is done, so
        // the pointer holds during the call. Kept in a variable, the pointer alone would outlive
        // its bytes.
        return Trimmed(row, Numbered("Adrs", item - 10).constData());
    case 14:
        return Trimmed(row, "AdrsKana");
    case 15:
        return Trimmed(row, "JisCode");
    case 16:
        return row.FieldBool("PrivCorp") ? QStringLiteral("個人") : QStringLiteral("会社");
    case 17:
        return Protected(row, "MyNumber");
    case 18:
        return Trimmed(row, "CorpKanji");
    case 19:
        return Trimmed(row, "CorpKana");
    case 20:
        return Trimmed(row, "Dptmnt");
    case 21:
        return Trimmed(row, "Post");
    case 22:
        return Trimmed(row, "EmployeeNo");
    case 23:
        return Name(row, "NameKanji");
    case 24:
        return Trimmed(row, "NameKana");
    case 25:
        return Trimmed(row, "Honor");
    case 26:
        return row.FieldBool("IgnoreName") ? QStringLiteral("印刷しない") : QStringLiteral("印刷する");
    case 27:
        return Trimmed(row, "URL");
    case 28:
    case 29:
        return Trimmed(row, Numbered("EMail", item - 27).constData());
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
        return JointName(row, Numbered("Joint", item - 29).constData());
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        return Trimmed(row, Numbered("JointHonor", item - 34).constData());
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
        return Protected(row, Numbered("JointMyNumber", item - 39).constData());
    case 45: {
        const qint32 owner = row.FieldInt("JointOwner");
        // 0 stands for the record's own name and 1 to 5 for a joint name. These go through Name
        // and not JointName, as the blanks that matter for printing have no use here.
        if (owner == 0)
            return Name(row, "NameKanji");
        return owner >= 1 && owner <= 5 ? Name(row, Numbered("Joint", owner).constData()) : QString();
    }
    case 46:
        return row.FieldBool("JointPrint") ? QStringLiteral("印刷") : QString();
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
        return row.FieldBool(Numbered("JointPrint", item - 46).constData()) ? QStringLiteral("印刷")
                                                                            : QString();
    case 52:
        switch (row.FieldInt("PrintTarget")) {
        case 0:
            return QStringLiteral("指定なし");
        case 1:
            return QStringLiteral("印刷対象");
        case 2:
            return QStringLiteral("印刷除外");
        default:
            return {};
        }
    case 53: {
        const qint32 sender = row.FieldInt("Sender");
        // The title lookup may be unset; it is then skipped, as it is for sender numbers below 1.
        return sender >= 1 && context.SenderTitle ? context.SenderTitle(sender) : QString();
    }
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
        return Trimmed(row, Numbered("Keyword", item - 53).constData());
    case 62:
        return Memo(row, "Note");
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
        return Protected(row, Numbered("ProtectMemo", item - 62).constData());
    case 73:
        return Memo(row, "ProtectNote");
    case 74:
        return Memo(row, "ExtLink");
    case 75:
        return Trimmed(row, "SymbolMark");
    case 76:
        // The cast keeps negative values to eight digits: -1 gives FFFFFFFF, and 255 gives
        // 000000FF.
        return QStringLiteral("%1")
            .arg(quint32(row.FieldInt("SymbolColor")), 8, 16, QLatin1Char('0'))
            .toUpper();
    case 77:
        return DateTimeOf(row, "AddDateTime").toString(QStringLiteral("yyyy/MM/dd"));
    case 78:
        return DateTimeOf(row, "AddDateTime").toString(QStringLiteral("HH:mm:ss"));
    case 79:
        return DateTimeOf(row, "UpdDateTime").toString(QStringLiteral("yyyy/MM/dd"));
    case 80:
        return DateTimeOf(row, "UpdDateTime").toString(QStringLiteral("HH:mm:ss"));
    case 81:
        return context.MajorCategoryName ? TrimBlanks(context.MajorCategoryName(row.FieldInt("CodeMain")))
                                         : QString();
    case 82:
        // At least two digits: 5 gives "05", 123 stays "123".
        return QString::asprintf("%.2d", row.FieldInt("CodeMain"));
    case 83:
        // The minor category is looked up with both codes, the major one first.
        return context.MinorCategoryName
                   ? TrimBlanks(context.MinorCategoryName(row.FieldInt("CodeMain"), row.FieldInt("CodeSub")))
                   : QString();
    case 84:
        return QString::asprintf("%.2d", row.FieldInt("CodeSub"));
    default:
        return {};
    }
}

AnsiString BuildHeaderLine(const TExportLayout& layout, const TExportContext& context)
{
    AnsiString line;
    const AnsiString plus = ToAnsi(QStringLiteral("＋"));
    bool first = true;
    for (const TExportEntry& e : layout.Entries()) {
        // A comma starts a new column and the full-width plus joins captions within one: company
        // name and department in one column give 会社名＋部署. The values of such a column are joined
        // without any sign in BuildRecordLine.
        if (!first)
            line += e.Column != 0 ? AnsiString(",") : plus;
        first = false;
        line += StripSpaces(ExportItemCaption(e.Item, context.KeywordNames, context.ProtectMemoNames));
    }
    return line;
}

QString ExportLossReason(const TExportLineLoss& loss, qint32 recNo, const TExportContext& context)
{
    QStringList items;
    for (const auto& [item, value] : loss.Values) {
        QString text = ExportItemCaption(item, context.KeywordNames, context.ProtectMemoNames);
        // For a protected item only the caption is named, so its deciphered text does not get into
        // the message.
        if (!IsProtectedExportItem(item))
            text += QStringLiteral("「") + value + QStringLiteral("」");
        items << text;
    }
    // arg() works on the fixed text before the items are added, so a "%1" inside a value is left
    // alone.
    return QStringLiteral("レコード番号 %1：Shift-JISにない文字を「?」にした項目：").arg(recNo) +
           items.join(QStringLiteral("、"));
}

AnsiString BuildRecordLine(const TExportLayout& layout, const TAdrsRow& row, const TExportContext& context,
                           TExportLineLoss* loss)
{
    const bool quote = context.Options.BindDblQuote;
    // pending gathers the values of the open column and line holds the finished ones, because
    // quoting is decided for a column as a whole.
    QString line;
    QString pending;
    const auto close = [&] {
        // Without the option a value is written as it is, unless it holds a separator or a line break or
        // starts with a quote (after blanks): read back, such a line would split or join wrongly.
        const QStringView lead = QStringView(pending).trimmed();
        if (quote || pending.contains(QLatin1Char(',')) || pending.contains(QLatin1Char('\r')) ||
            pending.contains(QLatin1Char('\n')) || lead.startsWith(QLatin1Char('"'))) {
            // Inner quotes are doubled before the outer pair is added: a,"b" becomes "a,""b""".
            // The other branch writes a quote in the middle of a value as it is.
            pending.replace(QLatin1Char('"'), QLatin1String("\"\""));
            line += QLatin1Char('"') + pending + QLatin1Char('"');
        } else {
            line += pending;
        }
        pending.clear();
    };
    bool first = true;
    for (const TExportEntry& e : layout.Entries()) {
        // A new start finishes the column before it; a joined entry just adds to pending.
        if (!first && e.Column != 0) {
            close();
            line += QLatin1Char(',');
        }
        first = false;
        const QString value = ExportValue(e.Item, row, context);
        pending += value;
        // Tested value by value, since in the joined line the item a character came from could no
        // longer be told.
        if (loss && !Cp932::canEncode(value)) {
            loss->Values.append({e.Item, value});
            // One "?" per character, a pair of surrogates being one.
            for (qsizetype i = 0; i < value.size(); ++i) {
                // The pair is tested as a unit and then stepped over as a whole: "A" followed by
                // one character outside the basic plane and CP932 counts 1, not 2. A lone
                // surrogate is tested by itself.
                const bool pair =
                    value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate();
                if (!Cp932::canEncode(value.mid(i, pair ? 2 : 1)))
                    ++loss->Characters;
                i += pair ? 1 : 0;
            }
        }
    }
    // The last column has no following entry to close it. An empty layout skips this and gives an
    // empty line, even with the quote option on.
    if (!first)
        close();
    return Cp932::fromUnicode(line);
}

int WriteRecords(const TExportLayout& layout, const TExportContext& context, const TRecordRange& range,
                 const TAddressListRows& rows, TAdrsTableCursor& cursor,
                 const std::function<void(const AnsiString&)>& writeLine, const std::function<void()>& step,
                 TExportReplacements* replacements)
{
    // Written before the read batch begins and not counted in the result.
    if (context.Options.OutHeader)
        writeLine(BuildHeaderLine(layout, context));
    int written = 0;
    // Read transactions of a thousand rows each, ended however the pass ends: one lock and header check per
    // batch rather than per row, and other writers of the book wait no longer than a batch.
    struct TReadBatch
    {
        explicit TReadBatch(TAdrsTableCursor& c) : cursor(c) { cursor.BeginReadBatch(); }
        ~TReadBatch() { cursor.EndReadBatch(); }
        TAdrsTableCursor& cursor;
    } batch(cursor);
    constexpr int BatchRows = 1000;
    WalkRecordRange(range, rows, cursor, [&] {
        TExportLineLoss loss;
        // If a field cannot be deciphered, the exception leaves here before this record's line is
        // written; the lines before it have already gone to writeLine.
        const AnsiString line = BuildRecordLine(layout, cursor, context, &loss);
        writeLine(line);
        // Counted after the write, so Note gets the number of the record's line starting at 1,
        // without the header.
        ++written;
        if (replacements && loss.Characters > 0) {
            ++replacements->Lines;
            replacements->Characters += loss.Characters;
            if (replacements->Note)
                replacements->Note(written, cursor.FieldInt("RecNo"), line, loss);
        }
        // After rows 1000, 2000 and so on the batch is changed. One is open at all other times, so
        // the destructor has a batch to end even when the count is an exact multiple.
        if (written % BatchRows == 0) {
            cursor.EndReadBatch();
            cursor.BeginReadBatch();
        }
        // Runs after each record, with its line already written and counted.
        if (step)
            step();
        return true;
    });
    return written;
}

// ---- the output file ----

bool TExportTextFile::Open(bool append, QString* error)
{
    if (m_file.Open(append))
        return true;
    if (error)
        *error = m_file.ErrorString();
    return false;
}

void TExportTextFile::WriteLine(const AnsiString& line)
{
    // Throws instead of answering false because the writeLine callback of WriteRecords returns
    // nothing; an exception is the way to stop the walk. If the text fails, the line end is not
    // tried.
    if (!m_file.Write(line) || !m_file.Write("\r\n", 2))
        throw EExportWriteError(m_file.ErrorString().toStdString());
}

bool TExportTextFile::Commit(QString* error)
{
    // Lines that all went through WriteLine do not prove a finished output: this last step
    // decides, and its reason goes to error when the caller passes one.
    if (m_file.Commit())
        return true;
    if (error)
        *error = m_file.ErrorString();
    return false;
}
