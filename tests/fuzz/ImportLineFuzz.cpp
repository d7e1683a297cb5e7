// Fuzz target: the import file reader; the file is checked and its encoding detected (UTF-16 included), the
// first record fixes the columns, every later record (RFC 4180 or the older export's lines) is prepared
// against a mapping of all columns; records stay within their bounds, a record refused for an open quote or
// its length is its first line alone, no record is blank, the end-of-file mark 0x1A ends the file only before
// line ends and marks and refuses the whole record that holds it elsewhere (a quoted field's lines included),
// one-line items hold no line break, the address lines fit their fields and cut no character, telephone items
// keep digits and drop only what follows a number, and the counter counts them alike.
#include "FuzzSupport.h"

#include "dataexchange/ImportConvert.h"
#include "dataexchange/ImportReader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = Fuzz::Bytes(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TImportFileCheck check = CheckImportFile(device);
    const TImportEncoding encoding = check.encoding;
    Fuzz::Check(device.pos() == 0);
    Fuzz::Check(check.undecodable >= 0 && check.characters >= 0);
    TImportRecordReader reader(device, encoding, true);
    TImportRecord record;
    if (!reader.ReadRecord(record))
        return 0;
    const auto checkRecord = [&](const TImportRecord& r) {
        // A record too long may be refused for its length first.
        Fuzz::Check(r.text.contains('\x1A')
                        ? r.problem == TImportRecord::EndMark || r.problem == TImportRecord::TooLong
                        : r.problem != TImportRecord::EndMark);
        if (encoding == TImportEncoding::Cp932)
            Fuzz::Check(r.text.size() <= ImportRecordMaxBytes);
        if (r.problem != TImportRecord::Fine) {
            Fuzz::Check(r.fields.isEmpty());
            Fuzz::Check(r.problem == TImportRecord::EndMark ||
                        (!r.text.contains('\r') && !r.text.contains('\n')));
            return;
        }
        Fuzz::Check(!IsBlankImportRecord(r));
        Fuzz::Check(r.fields.size() == std::min<qint64>(r.Columns(), ImportMaxColumns + 1));
        Fuzz::Check(r.rawFields.size() == r.fields.size());
        if (encoding != TImportEncoding::Cp932)
            Fuzz::Check(r.wideFields.size() == r.fields.size() && r.lostFields.size() == r.fields.size());
    };
    checkRecord(record);
    if (record.problem != TImportRecord::Fine || record.Columns() > ImportMaxColumns)
        return 0;
    const QList<AnsiString> preview = record.rawFields;
    const int columns = int(preview.size());

    TImportMapping mapping;
    for (int item = 1; item <= ImportItemCount; ++item)
        mapping.SetPart(item, 1, (item - 1) % columns, preview[(item - 1) % columns]);
    mapping.AddConstant(ImportItem::Note, QStringLiteral("\t定数"));

    TImportLookups lookups;
    lookups.today = QDate(2024, 1, 1);
    lookups.now = QDateTime(lookups.today, QTime(12, 0));
    TImportLine prepared;
    // The file lines a record takes: the next record starts after all of them, never inside a quoted field.
    const auto lineEnds = [](const AnsiString& text) {
        qint64 n = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            n += text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
        return n;
    };
    qint64 records = 1;
    qint64 line = record.line + lineEnds(record.text);
    while (reader.ReadRecord(record)) {
        ++records;
        checkRecord(record);
        Fuzz::Check(record.line > line);
        line = record.line + lineEnds(record.text);
        PrepareImportLine(record, columns, columns - 1, mapping, prepared);
        if (prepared.errorCode != 0) {
            Fuzz::Check(record.problem != TImportRecord::Fine || record.Columns() > columns);
            continue;
        }
        // Completion only appends commas.
        Fuzz::Check(prepared.line.startsWith(record.text) &&
                    prepared.line.size() - record.text.size() <= columns - 1);
        for (int item = 1; item <= ImportItemCount; ++item)
            if (!IsMultiLineImportItem(item))
                Fuzz::Check(!prepared.Item(item).contains('\r') && !prepared.Item(item).contains('\n'));
        // The address lines fit their fields and end on a whole character; only blanks at a cut are lost.
        const TImportAddress address =
            SplitImportAddress(prepared.Item(10), prepared.Item(11), prepared.Item(12));
        const auto whole = [](const AnsiString& line, int width) {
            return line.size() <= width &&
                   (line.isEmpty() || !Cp932::isLeadByteAt(line, int(line.size()) - 1));
        };
        Fuzz::Check(whole(address.adrs1, AddressLineWidths[0]) && whole(address.adrs2, AddressLineWidths[1]));
        if (!address.cut3) {
            const auto bytes = [](const AnsiString& text) { return text.size() - text.count(' '); };
            Fuzz::Check(bytes(address.tdfkn + address.adrs1 + address.adrs2 + address.adrs3) <=
                        bytes(TrimAnsiText(prepared.Item(10)) + TrimAnsiText(prepared.Item(11)) +
                              TrimAnsiText(prepared.Item(12))));
        }
        try {
            TImportNotes notes;
            const TAdrsDataRec rec =
                BuildAppendRecord(prepared.itemTexts, {}, lookups, prepared.wideTexts, &notes);
            // Only telephone items drop what follows their number, and what they keep is digits.
            for (const TImportNoteText& dropped : notes.dropped)
                Fuzz::Check(
                    (dropped.item == 3 || dropped.item == 5 || dropped.item == 7 || dropped.item == 8) &&
                    !dropped.text.isEmpty());
            const AnsiString tel = rec.Tel.text();
            Fuzz::Check(std::all_of(tel.cbegin(), tel.cend(), [](char c) { return c >= '0' && c <= '9'; }));
            TAdrsDataRec stored = rec;
            ApplyUpdateFields(prepared.itemTexts, mapping, lookups, stored, prepared.wideTexts);
        } catch (const EConvertError&) {
            // a coordinate that is no number refuses the line
        } catch (const EImportPostalError&) {
            // so does a 6-digit postal code that nothing completes
        } catch (const EImportValueError&) {
            // and a telephone number or postal code that cannot be read
        }
    }
    QBuffer again(&bytes);
    again.open(QIODevice::ReadOnly);
    Fuzz::Check(CountImportLines(again, encoding, false) == records);
    return 0;
}
