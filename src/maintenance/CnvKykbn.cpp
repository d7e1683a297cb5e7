// The telephone prefix conversion of the current book and the sender records.
#include "maintenance/CnvKykbn.h"

#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "maintenance/TableTools.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Rewrites by the first characters alone, so it expects a number already stripped of blanks. The
// old third character is dropped and a new prefix goes in front, which makes the mobile branches
// one character longer and leaves later characters, separators included, as they are.
QString ConvertPrefix(const QString& text)
{
    // The upper bound keeps finished mobile numbers out: one that has grown from 10 to 11
    // characters is not converted again. It also means no result is longer than 11, the width of
    // the sender table's fields.
    if (text.size() < 4 || text.size() > 10)
        return text;
    const QStringView head = QStringView(text).left(3);
    // The second digit survives behind the new prefix: 0301234567 becomes 090 + 3 + 1234567, that
    // is 09031234567.
    for (const char* old : {"010", "020", "030", "040", "080"})
        if (head == QLatin1String(old))
            return QStringLiteral("090") + text[1] + text.mid(3);
    // Tested before the 06 rule below, so a number starting with 060 is handled here whatever its
    // length: 0601234567 becomes 07061234567.
    if (head == QLatin1String("050") || head == QLatin1String("060"))
        return QStringLiteral("070") + text[1] + text.mid(3);
    // A 6 is inserted after the area code: 061234567 (9) becomes 0661234567 (10). The length test
    // stops that result from gaining another 6 on a second run.
    if (text.startsWith(QLatin1String("06")) && text.size() < 10)
        return QStringLiteral("066") + text.mid(2);
    return text;
}

// The last digit of the old area code turns into 8: 0720212345 becomes 0728212345, with the length
// unchanged. The result no longer starts with 0720, so repeating the step does nothing. Before
// 2000, and for a bare 0720, the text comes back as it was.
QString ConvertArea0720(const QString& text, const QDate& today)
{
    if (today >= QDate(2000, 1, 1) && text.size() > 4 && text.startsWith(QLatin1String("0720")))
        return QStringLiteral("0728") + text.mid(4);
    return text;
}

// Returns nothing when there is nothing to write, so callers can tell an untouched field from a
// converted one. The two steps can be chained because no prefix made by ConvertPrefix starts with
// 0720; at most one of them changes a number.
std::optional<QString> ConvertPhoneNumber(const QString& text, const QDate& today)
{
    const QString trimmed = TrimBlanks(text);
    if (!trimmed.startsWith(QLatin1Char('0')))
        return std::nullopt;
    // The comparison is with the trimmed text, so a field that merely has blanks around its number
    // does not count as changed. A converted number is stored without them.
    const QString result = TrimBlanks(ConvertArea0720(ConvertPrefix(trimmed), today));
    if (result == trimmed)
        return std::nullopt;
    return result;
}

// Supplies the rule that ConvertInBatches applies to the listed fields of a record. The date for
// the 0720 rule comes from now, so one run uses a single date even if it passes midnight.
int ConvertPhoneFields(Table& table, const QStringList& fields, const QString& stamp, const QDateTime& now,
                       const std::function<void()>& step, const std::function<void(qint64 key)>& posted)
{
    const QDate today = now.date();
    const auto rule = [&today](QList<AnsiString>& values) {
        bool changed = false;
        for (AnsiString& value : values)
            if (const auto number = ConvertPhoneNumber(ToWide(value), today)) {
                value = ToAnsi(*number);
                changed = true;
            }
        // One converted field is enough to report the record as changed; its other values stay in
        // the list as they were read.
        return changed;
    };
    return ConvertInBatches(table, fields, stamp, now, rule, step, posted);
}

namespace {

// Used both to write the stamp and to compare it with the book's UpdDateTime as text, so the two
// sides must keep the same format down to the millisecond.
const QLatin1String StampFormat("yyyy-MM-dd hh:mm:ss.zzz");
constexpr qsizetype PendingLimit = 1 << 20;
constexpr qsizetype PhoneWidth = 11; // Tel and Fax of the sender table

QString pendingPath()
{
    return DataFolder + QLatin1String(KykbnPendingFileName);
}

// Only the text toPercentEncoding makes of some bytes decodes, so that a decoded file encodes to itself.
std::optional<QByteArray> decodePercent(const QByteArray& text)
{
    QByteArray bytes = QByteArray::fromPercentEncoding(text);
    if (bytes.toPercentEncoding() != text)
        return std::nullopt;
    return bytes;
}

// Accepts just the spelling that QByteArray::number produces: 7 passes, while 007 and +7 are
// refused.
std::optional<qint64> decodeNumber(const QByteArray& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || QByteArray::number(n) != text)
        return std::nullopt;
    return n;
}

// The rest of line after "name ", or nothing when line is not of that name.
std::optional<QByteArray> valueOf(const QByteArray& line, const char* name)
{
    const QByteArray head = QByteArray(name) + ' ';
    if (!line.startsWith(head))
        return std::nullopt;
    return line.mid(head.size());
}

} // namespace

// Writes one item per line with blanks between the parts. Percent-encoding keeps blanks and line
// ends out of the values, which lets the decoder split on them. An empty fax still leaves its
// separating blank, so a Sender line has three parts after splitting.
QByteArray EncodeKykbnPending(const TKykbnPending& pending)
{
    QByteArray out = "Kykbn 1\n";
    out += "Stamp " + pending.stamp.toLatin1() + '\n';
    out += "Book " + pending.bookFolder.toUtf8().toPercentEncoding() + '\n';
    out += "BookRecNo " + QByteArray::number(pending.bookRecNo) + '\n';
    for (const TKykbnPending::TSender& sender : pending.senders)
        out += "Sender " + QByteArray::number(sender.recNo) + ' ' + sender.tel.toPercentEncoding() + ' ' +
               sender.fax.toPercentEncoding() + '\n';
    out += "End\n";
    return out;
}

// Reads strictly what EncodeKykbnPending writes, in the same line order, and returns nothing at
// the first deviation. The values are later written into the sender table, so a doubtful file is
// rejected whole rather than used in part.
std::optional<TKykbnPending> DecodeKykbnPending(const QByteArray& bytes)
{
    if (bytes.size() > PendingLimit || !bytes.endsWith('\n'))
        return std::nullopt;
    // The final line end is taken off first; otherwise the split would yield an empty last element
    // and the test for End would fail. Five lines is the minimum: heading, Stamp, Book, BookRecNo
    // and End, with no senders.
    const QList<QByteArray> lines = bytes.first(bytes.size() - 1).split('\n');
    // A file without its last line was cut short.
    if (lines.size() < 5 || lines.first() != "Kykbn 1" || lines.last() != "End")
        return std::nullopt;
    TKykbnPending pending;
    const auto stamp = valueOf(lines[1], "Stamp");
    if (!stamp)
        return std::nullopt;
    pending.stamp = QString::fromLatin1(*stamp);
    // The stamp must print back to the same text, because SettleCutKykbn compares it as a string.
    const QDateTime when = QDateTime::fromString(pending.stamp, StampFormat);
    if (!when.isValid() || when.toString(StampFormat) != pending.stamp)
        return std::nullopt;
    const auto folderText = valueOf(lines[2], "Book");
    const auto folder = folderText ? decodePercent(*folderText) : std::nullopt;
    if (!folder)
        return std::nullopt;
    pending.bookFolder = QString::fromUtf8(*folder);
    // The name is joined to AdrsFolder to form a path, so it has to be valid UTF-8 and pass as a
    // plain folder name.
    if (pending.bookFolder.toUtf8() != *folder || !IsPlainFolderName(pending.bookFolder))
        return std::nullopt;
    const auto recNoText = valueOf(lines[3], "BookRecNo");
    const auto recNo = recNoText ? decodeNumber(*recNoText) : std::nullopt;
    // -1 stands for a run that changed no book record; otherwise the key must be positive.
    if (!recNo || (*recNo != -1 && *recNo <= 0))
        return std::nullopt;
    pending.bookRecNo = *recNo;
    for (qsizetype i = 4; i < lines.size() - 1; ++i) {
        const auto rest = valueOf(lines[i], "Sender");
        if (!rest)
            return std::nullopt;
        const QList<QByteArray> parts = rest->split(' ');
        if (parts.size() != 3)
            return std::nullopt;
        const auto key = decodeNumber(parts[0]);
        const auto tel = decodePercent(parts[1]);
        const auto fax = decodePercent(parts[2]);
        if (!key || *key <= 0 || !tel || !fax || tel->size() > PhoneWidth || fax->size() > PhoneWidth)
            return std::nullopt;
        // A record number may occur once, so two lines cannot give different values for the same
        // sender.
        for (const TKykbnPending::TSender& other : pending.senders)
            if (other.recNo == *key)
                return std::nullopt;
        pending.senders.append({*key, *tel, *fax});
    }
    return pending;
}

// Finishes or discards a conversion that ended between its two commits. Without a pending file it
// returns silently. Otherwise it decides from the book whether the first commit went through, and
// then either writes the saved sender values or leaves both tables alone. The pending file is
// removed in each outcome except a table error.
void SettleCutKykbn(QWidget* owner)
{
    const QString path = pendingPath();
    // A file whose save was cut short was never in place: nothing was committed after it.
    FileSync::RemoveTemporaries(path);
    if (!FileSync::Exists(path))
        return;
    const QString head = QStringLiteral("前回の局番変換は途中で終了していました  \r\n");
    const auto tell = [&](const QString& text, unsigned icon) {
        MessageBoxPos(owner, head + text, ProductTitle, icon);
    };
    const auto done = [&path] {
        FileSync::Remove(path);
        FileSync::SyncFolder(DataFolder);
    };
    // The pending file is dropped here too, so the user is told once and not at each start. The
    // message names the backup folder as the way back to the old data.
    const auto refuse = [&] {
        tell(QStringLiteral("どこまで変換されたか確認できないため、データは変更していません  \r\n"
                            "変換前のデータは次のフォルダーにあります  \r\n\r\n  ") +
                 BackupWorkFolder(TBackupWork::ConvertKykbn) + QStringLiteral("  "),
             MsgSeam::MbIconExclamation);
        done();
    };

    std::optional<TKykbnPending> pending;
    QFile file(path);
    // One byte more than the limit is read, so an oversized file reaches the decoder as too long
    // instead of being cut to an acceptable size.
    if (file.open(QIODevice::ReadOnly))
        pending = DecodeKykbnPending(file.read(PendingLimit + 1));
    file.close();
    const QString bookPath =
        pending ? AdrsFolder + pending->bookFolder + QStringLiteral("/Adrs.DB") : QString();
    if (!pending || !QFileInfo(bookPath).isFile())
        return refuse();

    // Stays true when bookRecNo is -1: the book then holds no changed record to check, and the
    // sender values are written in any case.
    bool committed = true;
    try {
        // The book's commit came first: a record the run changed tells by its stamp whether it went through.
        if (pending->bookRecNo > 0) {
            Table book;
            book.setTableName(bookPath);
            book.open();
            if (!book.findKey({pending->bookRecNo}))
                return refuse();
            // One record can answer for the whole book because the run's changes were held in a
            // single transaction. A differing stamp is taken to mean that the book was never
            // committed, and so neither was the sender table, whose commit comes later.
            committed = book.fieldByName(QStringLiteral("UpdDateTime")).asDateTime().toString(StampFormat) ==
                        pending->stamp;
        }
        if (committed) {
            // The values are whole: writing them over a finished run changes nothing.
            Table sender;
            sender.setTableName(OtherFolder + QStringLiteral("Sender.DB"));
            sender.open();
            sender.startTransaction();
            try {
                for (const TKykbnPending::TSender& record : pending->senders) {
                    // A sender that no longer exists is skipped; the others are still completed.
                    if (!sender.findKey({record.recNo}))
                        continue;
                    TableField tel = sender.fieldByName(QStringLiteral("Tel"));
                    TableField fax = sender.fieldByName(QStringLiteral("Fax"));
                    if (tel.asAnsi() == record.tel && fax.asAnsi() == record.fax)
                        continue;
                    sender.edit();
                    tel.setAnsi(record.tel);
                    fax.setAnsi(record.fax);
                    sender.post();
                }
                sender.commit();
            } catch (const TableError&) {
                // The sender changes go in together or not at all. The error is passed on to the
                // outer handler, which keeps the pending file.
                if (sender.inTransaction())
                    sender.rollback();
                throw;
            }
            // Must come before done(): once the pending file is gone, nothing else could repeat
            // these writes.
            sender.flushBuffers();
        }
    } catch (const TableError& e) {
        // The file stays: the next start tries again.
        tell(QStringLiteral(
                 "差出人データの変換を完了できませんでした  \r\n次回の起動時にもう一度行います  \r\n\r\n") +
                 e.message() + QStringLiteral("  "),
             MsgSeam::MbIconStop);
        return;
    }
    done();
    tell(committed ? QStringLiteral("差出人データの変換を完了しました  ")
                   : QStringLiteral("アドレス帳と差出人データは変換前のままです  "),
         MsgSeam::MbIconInformation);
}

TConvertKykbn::TConvertKykbn(QWidget* owner, std::function<bool()> closeChildren)
    : TConvertToolDialog(
          owner, std::move(closeChildren), QStringLiteral("ConvertKykbn"), QStringLiteral("局番変換"), 143,
          {QStringLiteral("アドレス帳データの局番変換を行います"),
           QStringLiteral("１．大阪府の 「06」 地域の電話番号を 9 桁から 10 桁に変換します"),
           QStringLiteral("２．携帯電話やPHSの電話番号を 10 桁から 11 桁に変換します"),
           QStringLiteral("３．大阪府と京都府の 「0720-xx」 局番を 「072-8xx」 局番に変換します"),
           QStringLiteral("開かれている画面はすべて閉じて作業を行います"),
           QStringLiteral("変換対象データは 「backup.kyk」 というフォルダー下にバックアップが作成されます")})
{
}

// The safety copy comes before Convert, and if it fails the data is not touched. The inner block
// ends the busy cursor before the closing message appears.
void TConvertKykbn::btnConvertClick()
{
    if (!ConfirmToolRun(
            this,
            QStringLiteral("アドレス帳に登録してあるデータの局番変換を行います  \r\nよろしいですか？  "),
            m_closeChildren))
        return;
    bool done = false;
    {
        const TBusyCursor busy;
        done = MakeSafetyCopy(this, TBackupWork::ConvertKykbn, {CurrentAdrsIndex}, true) && Convert();
    }
    if (!done)
        return;
    ShowConvertDone(QStringLiteral("局番変換"), m_counts.processed, m_counts.converted);
}

// Converts the book and then the sender table, each in its own transaction, and commits them in
// that order. The pending file bridges the gap between the commits. Returns false after a table
// error, which it has already shown to the user, or silently when the book cannot be opened.
bool TConvertKykbn::Convert()
{
    TDMQuenrid215* dm = DMQuenrid215;
    m_counts = {};
    if (!dm || !dm->OpenAdrs())
        return false;
    Table& book = *dm->AdrsTable();
    const QString index = book.indexName();
    const QString failure = QStringLiteral("局番変換ができませんでした");
    bool ok = true;
    bool bookCommitted = false; // and the sender records' values are waiting in the pending file
    try {
        book.setIndexName(QString());
        m_counts.processed = book.recordCount();
        int senderCount = 0;
        // Opened here just to count its records, so that the progress total is known before the
        // first step. It is opened again after the book has been converted.
        if (dm->OpenSender()) {
            senderCount = dm->SenderTable()->recordCount();
            dm->CloseSender();
            m_counts.processed += senderCount;
        }
        StartProgress(m_counts.processed);
        const auto step = [this] { StepProgress(); };
        const QDateTime now = QDateTime::currentDateTime();
        // Both tables' changes are held until both are converted. The book commits first; the file written
        // before tells the next start how to finish the sender records should the run end between.
        book.startTransaction();
        qint64 bookKey = -1;
        m_counts.converted =
            ConvertPhoneFields(book,
                               {QStringLiteral("Tel"), QStringLiteral("Fax"), QStringLiteral("Portable1"),
                                QStringLiteral("Portable2")},
                               QStringLiteral("UpdDateTime"), now, step, [&bookKey](qint64 key) {
                                   // Keeps the first changed record's key; that one is enough for
                                   // SettleCutKykbn to look up the stamp.
                                   if (bookKey < 0)
                                       bookKey = key;
                               });
        if (senderCount > 0 && !dm->OpenSender()) {
            m_counts.processed -= senderCount; // left out of both counts
            senderCount = 0;
        }
        // With no sender records to convert, one commit covers the whole run and no pending file
        // is needed.
        if (senderCount == 0) {
            KillPoint::Reached("convert-commit");
            book.commit();
        } else {
            Table& sender = *dm->SenderTable();
            try {
                sender.setIndexName(QString());
                sender.startTransaction();
                QList<qint64> senderKeys;
                m_counts.converted +=
                    ConvertPhoneFields(sender, {QStringLiteral("Tel"), QStringLiteral("Fax")}, QString(), now,
                                       step, [&senderKeys](qint64 key) { senderKeys.append(key); });
                // If no sender number changed, losing the second commit would lose nothing, so no
                // file is written.
                const bool pending = !senderKeys.isEmpty();
                if (pending) {
                    TKykbnPending record;
                    record.stamp = now.toLocalTime().toString(StampFormat);
                    record.bookFolder = QDir(book.databaseName()).dirName();
                    record.bookRecNo = bookKey;
                    // The values are read back inside the open transaction, so the file receives
                    // the converted numbers in full, not instructions for converting them again.
                    for (const qint64 key : senderKeys)
                        if (sender.findKey({key}))
                            record.senders.append({key, sender.fieldByName(QStringLiteral("Tel")).asAnsi(),
                                                   sender.fieldByName(QStringLiteral("Fax")).asAnsi()});
                    QString cause;
                    // Nothing has been committed at this point. The exception makes the handlers
                    // below roll back both tables, so the book is never committed without a record
                    // of the outstanding sender changes.
                    if (!FileSync::SaveWhole(pendingPath(), EncodeKykbnPending(record), &cause))
                        throw TableError(TableErrorCode::General, cause);
                }
                KillPoint::Reached("convert-commit");
                book.commit();
                // Set only when a pending file exists, since the error message uses it to promise
                // completion at the next start.
                bookCommitted = pending;
                KillPoint::Reached("convert-sender-commit");
                sender.commit();
                sender.flushBuffers();
                if (pending) {
                    // Removed only after the sender commit and flush; earlier removal would leave
                    // an interrupted run with no means of finishing.
                    FileSync::Remove(pendingPath());
                    FileSync::SyncFolder(DataFolder);
                }
            } catch (...) {
                // Undoes and closes the sender table for any exception, then passes it on; the
                // book's rollback is left to the outer handler.
                if (sender.inTransaction())
                    sender.rollback();
                dm->CloseSender();
                throw;
            }
            dm->CloseSender();
        }
        book.flushBuffers();
    } catch (const TableError& e) {
        // Once the book has been committed there is no open transaction, so a later sender error
        // leaves its converted numbers in place.
        if (book.inTransaction())
            book.rollback();
        ShowToolError(this,
                      bookCommitted
                          ? failure + QStringLiteral("  \r\n差出人データの変換は次回の起動時に完了します")
                          : failure,
                      e.message());
        ok = false;
    }
    try {
        book.setIndexName(index);
    } catch (const TableError&) {
        // the list reloads its order itself
    }
    dm->CloseAdrs();
    return ok;
}
