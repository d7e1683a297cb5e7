/*
 * Stores the records of an import file in the address book inside one table transaction, and
 * reports what became of them. Run reads a record, has it prepared, and passes it to AppendRecord
 * or UpdateRecord, which return a result code instead of throwing for faults of that one record.
 * Refused records go to the error file, while stored ones add their texts to the held histories
 * and, when something was cut, dropped or unmatched, a line to the note file. Histories and a held
 * note file are made permanent after the commit, and dropped if the table loses the run, so
 * neither speaks of records the book lacks.
 */
#include "dataexchange/ImportRun.h"

#include "addressbook/KeywdEdt.h"
#include "addressbook/PrtctMemoEdt.h"
#include "core/HisInfo.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Letters, digits, blank, hyphen and slash pass. The test runs byte by byte, so a double-byte
// CP932 character fails at its lead byte, which lies outside ASCII.
bool allowedCodeChar(char c)
{
    return c == ' ' || c == '-' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

// Items feeding each history list, in the order they are fed.
struct THistoryFeed
{
    int item;
    int list;
};
// Several items may feed one list, and what is fed later ends nearer the front. For list 2, a
// record with texts in items 26 and 40 leaves the text of item 40 ahead of that of item 26.
constexpr std::array<THistoryFeed, 11> HistoryFeeds{
    {{21, 0}, {22, 1}, {26, 2}, {36, 2}, {37, 2}, {38, 2}, {39, 2}, {40, 2}, {60, 3}, {61, 4}, {62, 5}}};

// Separates a completed code that belongs to another address from the remaining misfits, so the
// error file can tell the user which of the two happened.
int PostalErrorCode(const EImportPostalError& e)
{
    return e.Fit == TPostalFit::OtherAddress ? ImportError::PostalElsewhere : ImportError::PostalUnknown;
}

// The record's field: a longer code is refused, never cut to another code.
constexpr int CustomCodeWidth = decltype(TAdrsDataRec::CustomCode)::Capacity;

} // namespace

// Joins one phrase for each kind of note that is present, so empty notes give an empty string. Cut
// items are listed by caption alone; dropped and lost ones also quote the text concerned.
QString ImportNotesReason(const TImportNotes& notes)
{
    QStringList parts;
    if (!notes.cutItems.isEmpty()) {
        QStringList items;
        for (const int item : notes.cutItems)
            items << ImportItemCaption(item, KeywordNames, ProtectMemoNames);
        parts << QStringLiteral("長すぎて切り詰めた項目：") + items.join(QStringLiteral("、"));
    }
    if (notes.groupUnmatched)
        parts << QStringLiteral("グループ名が一致しない");
    if (notes.senderUnmatched)
        parts << QStringLiteral("差出人が一致しない");
    const auto quoted = [](const QList<TImportNoteText>& texts) {
        QStringList items;
        for (const TImportNoteText& t : texts)
            items << ImportItemCaption(t.item, KeywordNames, ProtectMemoNames) + QStringLiteral("「") +
                         t.text + QStringLiteral("」");
        return items.join(QStringLiteral("、"));
    };
    if (!notes.dropped.isEmpty())
        parts << QStringLiteral("番号の後ろを取り込まなかった項目：") + quoted(notes.dropped);
    if (!notes.lost.isEmpty())
        parts << QStringLiteral("Shift-JISにない文字を「?」にした項目：") + quoted(notes.lost);
    return parts.join(QStringLiteral("／"));
}

// Refusals other than the four telephone ones fall to the postal length code, so a new refusal
// kind needs its own case here or it is reported as a postal code of wrong length.
int ImportErrorCode(const EImportValueError& e)
{
    switch (e.Refusal) {
    case TImportRefusal::PhoneExponent:
        return ImportError::PhoneExponent;
    case TImportRefusal::PhoneNoZero:
        return ImportError::PhoneNoZero;
    case TImportRefusal::PhoneInvalid:
        return ImportError::PhoneInvalid;
    case TImportRefusal::PhoneNotFirst:
        return ImportError::PhoneNotFirst;
    default:
        return ImportError::PostalLength;
    }
}

// Append and update have separate codes for the same fault, and these share a text here. The notes
// matter for UpdateUnmatched alone; the other codes ignore them.
QString ImportErrorReason(int code, const TImportNotes& notes)
{
    switch (code) {
    case ImportError::EndMark:
        return QStringLiteral("ファイルの終わりを表す文字（0x1A）が途中にある");
    case ImportError::PhoneInvalid:
        return QStringLiteral("電話番号が正しい番号でない（桁数が合わないなど）");
    case ImportError::PhoneNotFirst:
        return QStringLiteral("電話番号の前に別の数字がある（内線番号など）");
    case ImportError::UpdateUnmatched:
        // UpdateRecord returns this code when at least one of the two flags is set, so the last
        // branch can name the sender without testing its flag.
        return (notes.groupUnmatched && notes.senderUnmatched ? QStringLiteral("グループ名と差出人")
                : notes.groupUnmatched                        ? QStringLiteral("グループ名")
                                                              : QStringLiteral("差出人")) +
               QStringLiteral("が一致せず、ほかに更新する内容も無い");
    case ImportError::ColumnCount:
        return QStringLiteral("１件目と項目数が不一致");
    case ImportError::OpenQuote:
        return QStringLiteral("「\"」が閉じられていない");
    case ImportError::TooLong:
        return QStringLiteral("１件が1MBを超えている");
    case ImportError::PostalUnknown:
        return QStringLiteral("郵便番号が６桁で、先頭に０を補った番号が郵便番号データに無い");
    case ImportError::PostalElsewhere:
        return QStringLiteral("郵便番号が６桁で、先頭に０を補った番号が住所の郵便番号と一致しない");
    case ImportError::PhoneExponent:
        return QStringLiteral("電話番号が指数形式（3.12346E+08など）で、番号が読めない");
    case ImportError::PhoneNoZero:
        return QStringLiteral("電話番号の先頭に０が無く、０を補っても正しい番号にならない");
    case ImportError::PostalLength:
        return QStringLiteral("郵便番号が７桁でなく、住所からも補完できない");
    case ImportError::CodeTooLong:
        return QStringLiteral("顧客コードが%1文字を超えている").arg(CustomCodeWidth);
    case ImportError::AppendBadCode:
    case ImportError::UpdateBadCode:
        return QStringLiteral("顧客コードに使用不可な文字が含まれていた");
    case ImportError::AppendCodeUsed:
    case ImportError::UpdateCodeUsed:
        return QStringLiteral("同じ顧客コードのデータが登録済み");
    case ImportError::AppendRefused:
        return QStringLiteral("アドレス帳登録失敗");
    case ImportError::UpdateSame:
        return QStringLiteral("内容が同じなので更新の必要が無い");
    case ImportError::UpdateNoMatch:
        return QStringLiteral("突き合わす項目と一致するデータが無い");
    case ImportError::UpdateRefused:
        return QStringLiteral("アドレス帳更新失敗");
    default:
        return QStringLiteral("その他のエラー");
    }
}

// Holds a text once per list, at the place of its latest use. An earlier copy is blanked rather
// than removed, because the index stores positions in the order list and a removal would shift
// them. Feeding A, B, A leaves "", B, A with A at position 2.
void TImportHistories::put(int list, const AnsiString& text)
{
    // A list that is null gets nothing held, which is also what keeps Save from using its null
    // pointer.
    if (!m_lists[std::size_t(list)] || TrimAnsiText(text).isEmpty())
        return;
    THeld& held = m_held[std::size_t(list)];
    const auto found = held.at.constFind(text);
    if (found != held.at.constEnd())
        held.order[*found].clear();
    held.at.insert(text, held.order.size());
    held.order.push_back(text);
}

void TImportHistories::Add(const TImportLine& line)
{
    for (const THistoryFeed& feed : HistoryFeeds)
        put(feed.list, line.Item(feed.item));
}

// Moves the held texts into the history lists and empties the holder. Each text goes in at the
// front, so the last one fed ends as the newest: holding A then B puts B at 0 and A at 1. Returns
// false when any list could not be saved; the others are still tried.
bool TImportHistories::Save()
{
    bool ok = true;
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        THistoryData* history = m_lists[i];
        bool changed = false;
        for (const AnsiString& text : m_held[i].order) {
            // Blanked slots are earlier copies of a text that comes again further on.
            if (text.isEmpty())
                continue;
            const int at = history->IndexOf(text);
            // The text already heads the list, so it needs no move and does not by itself cause a
            // save.
            if (at == 0)
                continue;
            // The old entry goes first, so the insert below moves the text instead of doubling it.
            if (at > 0)
                history->Delete(at);
            history->Insert(0, text, 0);
            changed = true;
        }
        // Emptied before the save is tried, so the texts of a failed save are not offered again by
        // a later call.
        m_held[i] = {};
        if (!changed)
            continue;
        try {
            // The save stands left of the && so that it runs even after an earlier list has
            // failed.
            ok = history->Save() && ok;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

void TImportHistories::Drop()
{
    m_held = {};
}

// Extends the reason with where the record starts and with a cause, then writes the line. A
// fileLine of 0 or an empty cause leaves that part out.
void TImportErrorFile::Write(qint64 lineNumber, int code, const AnsiString& line, qint64 fileLine,
                             const QString& cause, const QString* wideLine, const TImportNotes& notes)
{
    QString reason = ImportErrorReason(code, notes);
    if (fileLine > 0)
        reason += QStringLiteral("（ファイルの%1行目から）").arg(fileLine);
    if (!cause.isEmpty())
        reason += QStringLiteral("（") + cause + QStringLiteral("）");
    WriteText(lineNumber, reason, line, wideLine);
}

// Appends one line of number, reason and record text, opening and closing the file each time.
// Throws EImportReadError with the system's cause when the file cannot be opened or the line
// cannot be written.
void TImportErrorFile::WriteText(qint64 lineNumber, const QString& reason, const AnsiString& line,
                                 const QString* wideLine)
{
    // A Unicode file takes the record's own wide text where given, else the CP932 text converted.
    // A CP932 file takes the bytes as read and converts the reason alone.
    AnsiString out = m_unicode ? (QString::number(lineNumber) + QLatin1Char(',') + reason + QLatin1Char(',') +
                                  (wideLine ? *wideLine : ToWide(line)) + QStringLiteral("\r\n"))
                                     .toUtf8()
                               : AnsiString::number(lineNumber) + ',' + ToAnsi(reason) + ',' + line + "\r\n";
    // The byte-order mark belongs at the very start of the file, so it goes before the first line
    // only.
    if (m_unicode && !m_written)
        out.prepend("\xEF\xBB\xBF");
    // The first write empties what an earlier run left, and later ones append. O_NOFOLLOW makes
    // the open fail when the last part of the path is a symbolic link.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (m_written ? O_APPEND : O_TRUNC);
    const int fd = ::open(QFile::encodeName(writtenPath()).constData(), flags, 0600);
    if (fd < 0)
        throw EImportReadError(FileSync::CauseText(errno).toStdString());
    // The mode given to open applies only to a file it creates; this also narrows one that already
    // existed to its owner.
    if (!m_written)
        ::fchmod(fd, 0600);
    m_written = true;
    // A line the disc cannot take whole is taken back, so the file holds whole lines only.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (!FileSync::WriteAll(fd, out)) {
        // Saved at once, because the truncation and the close below may overwrite errno before the
        // message is made.
        const int error = errno;
        if (end >= 0)
            static_cast<void>(::ftruncate(fd, end) == 0);
        ::close(fd);
        throw EImportReadError(FileSync::CauseText(error).toStdString());
    }
    ::close(fd);
}

// Puts a held file's lines under its final name. Returns true when there is nothing to move,
// either because the file is not held or because no line was written; false means the lines have
// been dropped.
bool TImportErrorFile::Keep()
{
    if (!m_held || !m_written)
        return true;
    // The lines reach the disc before they take the name: after a crash the file is the old one or the new
    // one whole.
    const int fd = ::open(QFile::encodeName(writtenPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || !FileSync::RenameOver(writtenPath(), m_path)) {
        Drop();
        return false;
    }
    // The rename is an entry in the folder, so the folder is synced as well for the new name to
    // last through a crash.
    FileSync::SyncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

// Discards the written lines of a held file; a file that is not held stays as it is. Clearing the
// flag makes the next write start anew, with truncation and byte-order mark.
void TImportErrorFile::Drop()
{
    if (!m_held)
        return;
    FileSync::Remove(writtenPath());
    m_written = false;
}

// Returns 0 when the code may be stored, -1 for a character not allowed, -3 when it is too long
// and -2 when another record has it. The tests run in that order, so a long code with a bad
// character gives -1. An empty code passes and is not looked up, so any number of records may have
// none.
int CheckCustomCode(const AnsiString& item2, std::optional<qint32> ownRecNo, TImportTable& table)
{
    const AnsiString code = TrimAnsiText(item2);
    if (code.isEmpty())
        return 0;
    if (!std::all_of(code.cbegin(), code.cend(), allowedCodeChar))
        return -1;
    // Cut, it would be another code: two that share their start would become one.
    if (code.size() > CustomCodeWidth)
        return -3;
    const std::optional<qint32> found = table.FindCustomCode(code);
    // An update may keep its own code: finding the record itself is no clash. An append passes no
    // number, so whatever is found counts as one.
    if (!found || (ownRecNo && *found == *ownRecNo))
        return 0;
    return -2;
}

// Checks the code, builds the record and adds it to the table, turning the record's own faults
// into result codes. The count and the histories change only after the table has accepted the
// record.
int TImportRun::AppendRecord(const TImportLine& line)
{
    m_notes.Clear();
    // Tested before the record is examined, so at the limit even a faulty record gives Stop, which
    // makes Run end the import instead of writing a refusal.
    if (m_tableCount >= ImportRecordLimit)
        return ImportError::Stop;
    try {
        switch (CheckCustomCode(line.Item(ImportItem::CustomCode), std::nullopt, m_table)) {
        case -1:
            return ImportError::AppendBadCode;
        case -2:
            return ImportError::AppendCodeUsed;
        case -3:
            return ImportError::CodeTooLong;
        default:
            break;
        }
        const TAdrsDataRec rec =
            BuildAppendRecord(line.itemTexts, m_settings.options, m_lookups, line.wideTexts, &m_notes);
        if (!m_table.Append(rec))
            return ImportError::AppendRefused;
        ++m_tableCount;
        m_histories.Add(line);
        return ImportError::Stored;
    } catch (const EImportReadError&) {
        // A failure of reading or of the commit concerns the whole run. These clauses stand before
        // the general one, which would otherwise turn such a failure into a refusal of this record
        // and let the run go on.
        throw;
    } catch (const EImportCommitError&) {
        throw;
    } catch (const EImportPostalError& e) {
        return PostalErrorCode(e);
    } catch (const EImportValueError& e) {
        // Kept for Run, which names the item in the error file when the code is a telephone
        // refusal.
        m_refusedItem = e.Item;
        return ImportErrorCode(e);
    } catch (const std::exception&) {
        return ImportError::Other;
    }
}

// Finds the record by its number or its customer code, changes the mapped fields and stores it. A
// record that ends with nothing to change is reported as refused rather than written again.
int TImportRun::UpdateRecord(const TImportLine& line)
{
    m_notes.Clear();
    try {
        std::optional<qint32> recNo;
        if (m_settings.matchByRecNo) {
            bool ok = false;
            const qint32 key = line.matchKey.toInt(&ok);
            // A key that is no whole number, such as "12a" or an empty one, matches nothing.
            if (!ok)
                return ImportError::UpdateNoMatch;
            if (m_table.ReadRecord(key))
                recNo = key;
        } else if (TrimAnsiText(line.matchKey).size() > CustomCodeWidth) {
            return ImportError::CodeTooLong; // its first characters would find another record
        } else if (!line.matchKey.isEmpty()) {
            recNo = m_table.FindCustomCode(line.matchKey);
        }
        if (!recNo)
            return ImportError::UpdateNoMatch;
        // With matching by number, the file's code may differ from the record's, so it is checked
        // against the others, with this record's own number exempt.
        if (m_settings.matchByRecNo) {
            switch (CheckCustomCode(line.Item(ImportItem::CustomCode), recNo, m_table)) {
            case -1:
                return ImportError::UpdateBadCode;
            case -2:
                return ImportError::UpdateCodeUsed;
            case -3:
                return ImportError::CodeTooLong;
            default:
                break;
            }
        }
        std::optional<TAdrsDataRec> rec = m_table.ReadRecord(*recNo);
        if (!rec)
            return ImportError::Other;
        // False means that no field was changed. When a group or sender name found no match, that
        // is given as the reason, since "same content" would hide it from the user.
        if (!ApplyUpdateFields(line.itemTexts, m_mapping, m_lookups, *rec, line.wideTexts, &m_notes))
            return m_notes.groupUnmatched || m_notes.senderUnmatched ? ImportError::UpdateUnmatched
                                                                     : ImportError::UpdateSame;
        if (!m_table.Update(*rec))
            return ImportError::UpdateRefused;
        m_histories.Add(line);
        return ImportError::Stored;
    } catch (const EImportReadError&) {
        throw;
    } catch (const EImportCommitError&) {
        throw;
    } catch (const EImportPostalError& e) {
        return PostalErrorCode(e);
    } catch (const EImportValueError& e) {
        m_refusedItem = e.Item;
        return ImportErrorCode(e);
    } catch (const std::exception&) {
        return ImportError::Other;
    }
}

// A refused record is written out and the run goes on; a failure of the device, the table or the
// error file ends the reading. Such a failure is returned as text in the result, not thrown to the
// caller.
TImportRunResult TImportRun::Run(QIODevice& file,
                                 const std::function<void(const TImportRunResult&)>& progress)
{
    TImportRunResult result;
    TImportRecordReader reader(file, m_settings.encoding);
    TImportRecord record;
    TImportLine line;
    // The file's own text of the line, for files whose text CP932 may not hold.
    const auto wideLine = [&]() -> const QString* {
        // Null makes WriteText convert the CP932 text itself if its file is Unicode.
        return m_settings.encoding == TImportEncoding::Cp932 ? nullptr : &line.wideLine;
    };
    bool open = false;
    qint64 tableCountBefore = 0;
    const auto writeError = [&](int code) {
        ++result.refusedCount;
        // For these three refusals the user has to find the place in the file itself, so the
        // starting line is given.
        const bool located =
            code == ImportError::OpenQuote || code == ImportError::TooLong || code == ImportError::EndMark;
        // A telephone refusal names the item: four items share the reason.
        const bool phone = code == ImportError::PhoneExponent || code == ImportError::PhoneNoZero ||
                           code == ImportError::PhoneInvalid || code == ImportError::PhoneNotFirst;
        try {
            m_errors.Write(result.readCount, code, line.line, located ? line.fileLine : 0,
                           phone ? QString::fromUtf8(ImportItemTable(m_refusedItem).caption) : QString(),
                           wideLine(), m_notes);
        } catch (...) {
            // Rethrown, so the run ends here: going on would refuse records without a trace.
            // Records stored before it are still committed.
            result.errorFileCut = true;
            throw;
        }
    };
    // The note file is the user's list to look through: failing to write it does not stop the run.
    const auto writeNote = [&](qint64 number, const AnsiString& text) {
        // After the first failed write no more notes are tried, and the result says that the list
        // is cut short.
        if (!m_noteFile || m_notes.Empty() || result.noteFileCut)
            return;
        try {
            m_noteFile->WriteText(number, ImportNotesReason(m_notes), text, wideLine());
        } catch (const std::exception&) {
            result.noteFileCut = true;
        }
    };
    // The table kept nothing of the run: no line counts as stored, and the report says the book is unchanged.
    const auto loseRun = [&](const QString& cause) {
        // Clears the tallies of stored records and puts the table count back. The read and refused
        // counts stay, as does the error file, because those records were refused in any case.
        open = false;
        result.doneCount = 0;
        result.runLost = true;
        result.cutItems.clear();
        result.lostItems.clear();
        result.droppedItems.clear();
        result.groupUnmatched = {};
        result.senderUnmatched = {};
        m_tableCount = tableCountBefore;
        return tr("取り込んだ内容はアドレス帳に保存できませんでした（%1）  \r\n"
                  "アドレス帳は取り込み前のままです")
            .arg(cause);
    };
    // The notes a killed run left are not this run's.
    if (m_noteFile)
        m_noteFile->Drop();
    try {
        // Another process writing the book makes these fail too: they belong to the run's failures.
        m_tableCount = tableCountBefore = m_table.RecordCount();
        // One transaction for the whole run: a run that is killed or loses its table leaves the book as it
        // was, never a part of the file that a second run would add again.
        m_table.Begin();
        open = true;
        // The reader passes blank records over, so the one skipped is the first record with
        // content, even when empty lines stand before it.
        if (m_settings.skipFirst)
            reader.ReadRecord(record);
        while (reader.ReadRecord(record)) {
            ++result.readCount;
            PrepareImportLine(record, m_settings.columnCount, m_settings.matchColumn, m_mapping, line);
            // A record refused during preparation keeps its code and does not reach the table.
            int code = line.errorCode;
            if (code == 0) {
                try {
                    code = m_settings.update ? UpdateRecord(line) : AppendRecord(line);
                } catch (const EImportCommitError& e) {
                    result.failure = loseRun(QString::fromLocal8Bit(e.what()));
                    break;
                }
            }
            if (code == ImportError::Stop) {
                // The record that met the limit was not taken in, so it moves from the read count
                // to the unread one. If four more follow it, unreadCount ends at 5.
                --result.readCount;
                result.limitReached = true;
                result.firstUnreadLine = line.fileLine;
                result.unreadCount = 1;
                while (reader.ReadRecord(record))
                    ++result.unreadCount;
                break;
            }
            if (code == ImportError::Stored) {
                ++result.doneCount;
                for (const int item : line.lostItems) {
                    // Item numbers start at 1 and the texts at index 0. These notes are added
                    // before writeNote below, so that its line includes them.
                    m_notes.lost.append({item, TrimBlanks(line.wideTexts[std::size_t(item - 1)])});
                    result.lostItems[item].Add(result.readCount);
                }
                for (const int item : m_notes.cutItems)
                    result.cutItems[item].Add(result.readCount);
                for (const TImportNoteText& dropped : m_notes.dropped)
                    result.droppedItems[dropped.item].Add(result.readCount);
                if (m_notes.groupUnmatched)
                    result.groupUnmatched.Add(result.readCount);
                if (m_notes.senderUnmatched)
                    result.senderUnmatched.Add(result.readCount);
                writeNote(result.readCount, line.line);
            } else {
                writeError(code);
            }
            KillPoint::Reached("import-line");
            // Called for refused records as well as stored ones, with the running totals.
            if (progress)
                progress(result);
        }
    } catch (const std::exception& e) {
        result.failure = QString::fromLocal8Bit(e.what());
    }
    // What was stored before a failure stays stored.
    if (open) {
        try {
            open = false;
            m_table.Commit();
        } catch (const std::exception& e) {
            const QString lost = loseRun(QString::fromLocal8Bit(e.what()));
            // An earlier failure is kept in front of the lost commit. If the error file could not
            // be written and the commit then fails too, the user sees both causes.
            result.failure =
                result.failure.isEmpty() ? lost : result.failure + QStringLiteral("  \r\n") + lost;
        }
    }
    // The notes speak of stored lines: a run the table lost leaves the note file of the run before.
    if (m_noteFile && (result.runLost || !m_noteFile->Keep()))
        m_noteFile->Drop();
    KillPoint::Reached("import-committed");
    result.errorFileWritten = m_errors.Written();
    result.noteFileWritten = m_noteFile && m_noteFile->Written();
    // The histories wait until the outcome of the table is known. Save runs even when the run has
    // already failed, because its stored records were kept; its own failure is reported only if
    // there is no earlier one.
    if (result.runLost)
        m_histories.Drop();
    else if (!m_histories.Save() && result.failure.isEmpty())
        result.failure = tr("入力履歴を保存できませんでした");
    return result;
}
