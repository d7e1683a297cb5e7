// Batch edit of the selected rows of the address list.
#include "addressbook/BatchChg.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListRows.h"
#include "addressbook/AdrsListServices.h"
#include "addressbook/DtInqiry.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/CategoryNames.h"
#include "core/CstmClr.h"
#include "core/DialogSub.h"
#include "core/HisInfo.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "platform/TableEngine.h"
#include "search/ConAdrsDicClass.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The fields a run reads and writes; their positions are looked up once per run.
enum TRunField {
    // The order must match RunFieldNames, because Run resolves the names in array order and
    // EditRow uses these values as positions in m_fields.
    rfGroup,
    rfJisCode,
    rfKajoCode,
    rfTdfkn,
    rfAdrs1,
    rfAdrs2,
    rfAdrs3,
    rfPrivCorp,
    rfIgnoreName,
    rfCodeMain,
    rfCodeSub,
    rfPrintTarget,
    rfSender,
    rfKeyword1, // to rfKeyword1 + 7
    // Leaves room for the eight keywords: rfKeyword1 is 13, so this is 21, the position of
    // "SymbolMark" in RunFieldNames.
    rfSymbolMark = rfKeyword1 + 8,
    rfSymbolColor,
    rfUpdDateTime,
    RunFieldCount
};
// RunFieldCount sizes the array, so a value added to the enum without a name here would leave a
// null pointer at the end.
const char* const RunFieldNames[RunFieldCount] = {
    "Group",    "JisCode",  "KajoCode",   "Tdfkn",      "Adrs1",       "Adrs2",
    "Adrs3",    "PrivCorp", "IgnoreName", "CodeMain",   "CodeSub",     "PrintTarget",
    "Sender",   "Keyword1", "Keyword2",   "Keyword3",   "Keyword4",    "Keyword5",
    "Keyword6", "Keyword7", "Keyword8",   "SymbolMark", "SymbolColor", "UpdDateTime"};

// Writes the value when the field holds another one; true when it wrote.
bool SetIfDiffers(TableField f, qint64 value)
{
    // The result tells EditRow whether the row needs posting at all; a row where no call writes
    // keeps its old UpdDateTime.
    if (f.asInteger() == value)
        return false;
    f.setInteger(value);
    return true;
}
// A plain int argument would convert equally well to qint64 and to bool and make the call
// ambiguous, so callers cast numbers to qint64.
bool SetIfDiffers(TableField f, bool value)
{
    if (f.asBoolean() == value)
        return false;
    f.setBoolean(value);
    return true;
}
bool SetIfDiffers(TableField f, const AnsiString& value)
{
    // A null field reads as empty text, so writing empty text over null counts as no change.
    if (f.asAnsi() == value)
        return false;
    f.setAnsi(value);
    return true;
}

} // namespace

// Run edits the selected rows through EditRow and collects the changed ones as pending while a
// transaction is open. Only after CommitBatch succeeds does Count report them; when the
// transaction is lost, ReplayBatch edits them again without one. An empty convert function is
// allowed and leaves the codes of rows with an address as they are.
TBatchChangeRun::TBatchChangeRun(Table& table, const TBatchChoice& choice, TBatchConvert convert)
    : m_table(table), m_choice(choice), m_convert(std::move(convert))
{
}

// Answers from m_converted when the address was met before in this run, so 300 rows at one address
// cost a single search. Failed searches are remembered too. If m_convert throws, nothing is stored
// and the exception reaches the caller.
bool TBatchChangeRun::Convert(const AnsiString& address, AnsiString& jisCode, AnsiString& blockCode)
{
    auto it = m_converted.find(address);
    if (it == m_converted.end()) {
        TConverted c;
        c.found = m_convert && m_convert(address, c.jisCode, c.blockCode);
        it = m_converted.insert(address, c);
    }
    jisCode = it->jisCode;
    blockCode = it->blockCode;
    return it->found;
}

// Edits one row and posts it only if some chosen field really differs. Missing, Unchanged and
// PostFailed come back as results, while an exception raised during the field changes cancels the
// edit and is passed on, which is how a dictionary error reaches Run. The caller must have
// resolved m_fields and selected the primary index.
TBatchChangeRun::TRowResult TBatchChangeRun::EditRow(qint32 recNo, TWritten& written)
{
    if (!m_table.findKey({recNo}))
        return TRowResult::Missing;
    const auto& f = m_choice.flags;
    const TAdrsDataRec& v = m_choice.values;
    const auto field = [this](int which) { return m_table.field(m_fields[size_t(which)]); };
    m_table.edit();
    // Collected with |=, which still evaluates its right side when changed is already true. A
    // short-circuiting || would skip the writes after the first difference.
    bool changed = false;
    try {
        if (f[biGroup])
            changed |= SetIfDiffers(field(rfGroup), qint64(v.Group));
        if (f[biCodes]) {
            AnsiString address;
            // The lookup address is the four parts joined without separators, each trimmed first,
            // so padding in a part neither splits the address nor makes a blank row look filled.
            for (const int part : {rfTdfkn, rfAdrs1, rfAdrs2, rfAdrs3})
                address += TrimAnsiText(field(part).asAnsi());
            if (!address.isEmpty()) {
                AnsiString jis, block;
                // When the address is not found, both codes stay as they are; they are replaced
                // only by a successful search.
                if (m_convert && Convert(address, jis, block)) {
                    changed |= SetIfDiffers(field(rfJisCode), jis);
                    changed |= SetIfDiffers(field(rfKajoCode), block);
                }
            } else {
                // A row without any address cannot have codes, so old ones are cleared.
                changed |= SetIfDiffers(field(rfJisCode), AnsiString());
                changed |= SetIfDiffers(field(rfKajoCode), AnsiString());
            }
        }
        if (f[biPrivCorp])
            changed |= SetIfDiffers(field(rfPrivCorp), v.PrivCorp);
        if (f[biIgnoreName])
            changed |= SetIfDiffers(field(rfIgnoreName), v.IgnoreName);
        if (f[biCategory]) {
            // A new major code takes its minor code along without a comparison, as the row counts
            // as changed anyway. With the major code equal, the minor code decides: 3/1 edited to
            // 3/2 writes only CodeSub, and 3/2 edited to 3/2 writes nothing.
            if (SetIfDiffers(field(rfCodeMain), qint64(v.CodeMain))) {
                field(rfCodeSub).setInteger(v.CodeSub);
                changed = true;
            } else {
                changed |= SetIfDiffers(field(rfCodeSub), qint64(v.CodeSub));
            }
        }
        if (f[biPrintTarget])
            changed |= SetIfDiffers(field(rfPrintTarget), qint64(v.PrintTarget));
        if (f[biSender])
            changed |= SetIfDiffers(field(rfSender), qint64(v.Sender));
        for (int k = 0; k < 8; ++k)
            if (f[size_t(biKeyword1 + k)])
                changed |= SetIfDiffers(field(rfKeyword1 + k), (v.*AdrsKeywordFields[size_t(k)]).text());
        if (f[biSymbolMark])
            changed |= SetIfDiffers(field(rfSymbolMark), v.SymbolMark.text());
        if (f[biSymbolColor])
            changed |= SetIfDiffers(field(rfSymbolColor), qint64(v.SymbolColor));
    } catch (...) {
        // The row must not stay in edit mode when the exception leaves, since the table is shared
        // with other users.
        m_table.cancel();
        throw;
    }
    // Leaves the edit without a post, so the row gets no new time stamp.
    if (!changed) {
        m_table.cancel();
        return TRowResult::Unchanged;
    }
    try {
        written.updDateTime = Clock();
        field(rfUpdDateTime).setDateTime(written.updDateTime);
        // The codes are read back from the row because they may come from the converter or be the
        // old ones; Count hands them on in place of those in the choice.
        written.jisCode = field(rfJisCode).asAnsi();
        written.kajoCode = field(rfKajoCode).asAnsi();
        m_table.post();
    } catch (const std::exception&) {
        // The row is already reported as failed, so a second error from cancel is swallowed and
        // the run can go on with the next row.
        try {
            m_table.cancel();
        } catch (const std::exception&) {
        }
        return TRowResult::PostFailed;
    }
    return TRowResult::Changed;
}

// Ends the open batch either way, which is why m_inBatch is cleared first. On false the
// transaction has been rolled back where one was still open, and the caller has to replay the
// pending rows.
bool TBatchChangeRun::CommitBatch()
{
    m_inBatch = false;
    try {
        m_table.commit();
        return true;
    } catch (const std::exception&) {
        try {
            if (m_table.inTransaction())
                m_table.rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Enters a final result in the outcome. Missing and Unchanged leave no trace here, so the row's
// slot in recNos stays 0. Changed rows of a batch must come here only after the commit, because
// OnChanged tells others about them.
void TBatchChangeRun::Count(TBatchOutcome& out, const TPending& p, TRowResult result, const TWritten& written)
{
    if (result == TRowResult::Changed) {
        out.recNos[p.slot] = p.recNo;
        ++out.changed;
        if (OnChanged) {
            // Starts from the values chosen for the whole run and adds what belongs to this row.
            // Fields that were not chosen also carry the dialog's values, so the receiver has to
            // go by the flags.
            TAdrsDataRec handed = m_choice.values;
            handed.RecNo = p.recNo;
            handed.JisCode = written.jisCode;
            handed.KajoCode = written.kajoCode;
            handed.UpdDateTime = ToTDateTime(written.updDateTime);
            OnChanged(p.index, handed);
        }
    } else if (result == TRowResult::PostFailed) {
        ++out.failedPosts;
    }
}

// The batch's writes are gone: its rows are edited again one by one, each committed on its own.
void TBatchChangeRun::ReplayBatch(TBatchOutcome& out)
{
    m_inBatch = false;
    try {
        // An engine that has already dropped the transaction has nothing to roll back; the refresh
        // then brings the table up to date before the rows are read again.
        if (m_table.inTransaction())
            m_table.rollback();
        else
            m_table.refresh();
    } catch (const std::exception&) {
    }
    // The list is copied and cleared before the edits, so none of these rows can be counted a
    // second time by a later settle.
    const QList<TPending> pending = m_pending;
    m_pending.clear();
    m_pendingWritten.clear();
    for (const TPending& p : pending) {
        TWritten written;
        // The row is looked up and compared afresh. If it has gone or already holds the values by
        // now, Count adds nothing for it.
        const TRowResult result = EditRow(p.recNo, written);
        Count(out, p, result, written);
    }
}

// Takes the selected rows in list order and answers how many changed, which ones, and why it
// stopped early if it did. Rows finished before a missing row or a dictionary error stay changed.
// The table is left on the primary index, so a caller that needs another one must restore it.
TBatchOutcome TBatchChangeRun::Run(const TAddressListRows& rows)
{
    TBatchOutcome out;
    // EditRow finds rows by RecNo alone, which needs the primary index and no range narrowing it.
    m_table.cancelRange();
    m_table.setIndexName(QString());
    m_fields.clear();
    for (const char* name : RunFieldNames) {
        const int index = m_table.fieldIndex(QLatin1String(name));
        // Checked before the first row, so a table lacking one of the fields fails with nothing
        // written.
        if (index < 0)
            throw TableError(
                TableErrorCode::UnknownField,
                QStringLiteral("%1: no field \"%2\"").arg(m_table.tableName(), QLatin1String(name)));
        m_fields.push_back(index);
    }
    m_converted.clear();
    const int first = rows.GetFirstSelectedIndex();
    const int last = rows.GetLastSelectedIndex();
    // A BatchSize of 1 or less means no transactions: each post stands on its own and is counted
    // at once.
    bool batching = BatchSize > 1;
    QElapsedTimer batchTimer;
    // Rows of the open batch: counted only once the batch is committed.
    auto settle = [&] {
        // With no batch open there is nothing to commit, so the final call after the loop may come
        // at any time.
        if (!m_inBatch)
            return;
        const QList<TPending> pending = m_pending;
        const QList<TWritten> written = m_pendingWritten;
        if (!CommitBatch()) {
            // After one failed commit the rest of the run goes without transactions, and the rows
            // of this batch are redone that way first.
            batching = false;
            ReplayBatch(out);
            return;
        }
        m_pending.clear();
        m_pendingWritten.clear();
        for (int i = 0; i < pending.size(); ++i)
            Count(out, pending[i], TRowResult::Changed, written[i]);
    };
    // A negative first index means no selection; the loop is skipped and the outcome reports no
    // change.
    if (first >= 0) {
        for (int index = first; index <= last; ++index) {
            // The span from first to last may hold unselected rows between selected ones.
            if (!rows.IsSelected(index))
                continue;
            // The slot is the size of recNos before the append, so each selected row has its own
            // place. With RecNos 5, 8 and 9 selected and 8 unchanged, the list ends as 5, 0, 9.
            const TPending p{int(out.recNos.size()), index, qint32(rows.GetRecNo(index))};
            out.recNos.append(0);
            if (batching && !m_inBatch) {
                try {
                    m_table.startTransaction();
                    m_inBatch = true;
                    batchTimer.start();
                } catch (const std::exception&) {
                    // Failing to open a transaction does not stop the run; this row and the
                    // following ones are written singly.
                    batching = false;
                }
            }
            TWritten written;
            TRowResult result;
            try {
                result = EditRow(p.recNo, written);
            } catch (const EDictionaryError& e) {
                // Only leaves the loop. The settle after it still commits the rows edited so far.
                out.end = TBatchOutcome::ConverterError;
                out.message = e.Message();
                break;
            }
            if (result == TRowResult::Missing) {
                out.end = TBatchOutcome::RowMissing;
                break;
            }
            if (!m_inBatch) {
                Count(out, p, result, written);
                continue;
            }
            // A changed row waits for the commit. An unchanged or failed one has nothing to
            // commit, so it is counted at once and is not part of a replay.
            if (result == TRowResult::Changed) {
                m_pending.append(p);
                m_pendingWritten.append(written);
            } else {
                Count(out, p, result, written);
            }
            // An engine that gave up the transaction kept nothing of the batch.
            if (!m_table.inTransaction()) {
                batching = false;
                ReplayBatch(out);
            } else if (m_pending.size() >= BatchSize && batchTimer.elapsed() >= BatchMillis) {
                // Both limits must be reached: a batch holds at least BatchSize changed rows and
                // has been open for at least BatchMillis. Fast rows therefore make larger batches,
                // and slow ones still fill up to BatchSize.
                settle();
            }
        }
    }
    // Commits the last, partly filled batch, also after an early stop.
    settle();
    if (out.changed > 0) {
        try {
            // A failed flush is not reported, as the changes are already posted and counted.
            m_table.flushBuffers();
        } catch (const std::exception&) {
        }
    }
    return out;
}

// ---- the dialog ----

TBatchChange::TBatchChange(const TAddressListRows& rows, TCardAddressBook& book, Table& table,
                           QWidget* parent)
    : QDialog(parent), m_rows(rows), m_book(book), m_table(table)
{
    setObjectName(QStringLiteral("BatchChange"));
    setWindowTitle(QStringLiteral("アドレス帳の一括編集"));
    SetHelpContext(this, 66);
    // Must come before UpdateEnabled, which reads and sets nearly all the controls created here.
    BuildControls();
    UpdateEnabled();
}

void TBatchChange::BuildControls()
{
    // In the order of the batch items: the index of a box is also its index in the choice's flags
    // and its row in the grid.
    static const char* const boxNames[BatchItemCount] = {
        "chkGroup",    "chkJisCode",  "chkPrivCorp", "chkIgnoreName", "chkCategory",   "chkPrintTarget",
        "chkSender",   "chkKeyword1", "chkKeyword2", "chkKeyword3",   "chkKeyword4",   "chkKeyword5",
        "chkKeyword6", "chkKeyword7", "chkKeyword8", "chkSymbolMark", "chkSymbolColor"};
    const QString captions[7] = {QStringLiteral("グループ"),
                                 QStringLiteral("市町村コードを取得"),
                                 QStringLiteral("個人と会社の切り替え"),
                                 QStringLiteral("宛名の印刷に名前を使用しない"),
                                 QStringLiteral("カテゴリ"),
                                 QStringLiteral("印刷指定"),
                                 QStringLiteral("差出人")};
    auto* enter = new TEnterMovesFocus(this);
    for (int i = 0; i < BatchItemCount; ++i) {
        QString caption;
        // The first seven captions are fixed. Keywords use the user's names, and one without an
        // entry gets a full-width number: the third keyword adds 2 to 0xFF11, giving "キーワード３".
        if (i < 7)
            caption = captions[i];
        else if (i < biSymbolMark)
            caption = KeywordNames.value(i - biKeyword1,
                                         QStringLiteral("キーワード%1").arg(QChar(0xFF11 + i - biKeyword1)));
        else
            caption = i == biSymbolMark ? QStringLiteral("シンボルマーク") : QStringLiteral("シンボル色");
        chkItem[size_t(i)] = Named<QCheckBox>(this, boxNames[i], caption);
        PaintCheckedBlue(chkItem[size_t(i)]);
        connect(chkItem[size_t(i)], &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
        enter->addNext(chkItem[size_t(i)]);
    }
    const auto pair = [enter](QRadioButton*& a, const char* an, const QString& at, QRadioButton*& b,
                              const char* bn, const QString& bt) {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(box);
        for (auto [r, n, t] : {std::tuple{&a, an, at}, std::tuple{&b, bn, bt}}) {
            *r = Named<QRadioButton>(box, n, t);
            PaintCheckedBlue(*r);
            group->addButton(*r);
            h->addWidget(*r);
            enter->addNext(*r);
        }
        // The first button of a pair is the default, and Choice reads only this one; the second
        // stands for false.
        a->setChecked(true);
        h->addStretch(1);
        return box;
    };

    cbxGroup = Named<QComboBox>(this, "cbxGroup");
    // The item data carries the group number, with 0 for none, so Choice does not depend on the
    // texts shown.
    cbxGroup->addItem(QStringLiteral("指定しない"), 0);
    for (int g = 1; g <= 10; ++g)
        cbxGroup->addItem(QStringLiteral("%1： %2").arg(g, 2).arg(GroupNames.value(g)), g);
    QWidget* privBox =
        pair(rbPriv, "rbPriv", QStringLiteral("個人"), rbCorp, "rbCorp", QStringLiteral("会社"));
    QWidget* ignoreBox = pair(rbIgnoreName, "rbIgnoreName", QStringLiteral("チェックする"), rbUseName,
                              "rbUseName", QStringLiteral("チェックしない"));
    cbxCatMain = Named<QComboBox>(this, "cbxCatMain");
    cbxCatMain->addItem(QStringLiteral("指定しない"), 0);
    for (const CodedName& entry : MajorCategoryNames)
        cbxCatMain->addItem(entry.name, entry.code);
    cbxCatSub = Named<QComboBox>(this, "cbxCatSub");
    // Connected only after the list is filled. Adding the first item changes the current index,
    // and UpdateEnabled would then touch controls that do not exist yet.
    connect(cbxCatMain, &QComboBox::currentIndexChanged, this, [this] {
        FillCategorySub();
        UpdateEnabled();
    });
    auto* catBox = new QWidget;
    {
        auto* h = new QHBoxLayout(catBox);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("大分類：")));
        h->addWidget(cbxCatMain, 1);
        h->addWidget(new QLabel(QStringLiteral("小分類：")));
        h->addWidget(cbxCatSub, 1);
    }
    auto* printBox = new QWidget;
    {
        auto* h = new QHBoxLayout(printBox);
        h->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(printBox);
        rbPrintTarget = Named<QRadioButton>(printBox, "rbPrintTarget", QStringLiteral("印刷対象"));
        rbPrintException = Named<QRadioButton>(printBox, "rbPrintException", QStringLiteral("印刷除外"));
        rbPrintNone = Named<QRadioButton>(printBox, "rbPrintNone", QStringLiteral("指定なし"));
        for (QRadioButton* r : {rbPrintTarget, rbPrintException, rbPrintNone}) {
            PaintCheckedBlue(r);
            group->addButton(r);
            h->addWidget(r);
            enter->addNext(r);
        }
        rbPrintTarget->setChecked(true);
        h->addStretch(1);
    }
    cbxSender = Named<QComboBox>(this, "cbxSender");
    cbxSender->addItem(QStringLiteral("標準"), 0);
    for (const TCardSender& s : m_book.Senders())
        cbxSender->addItem(s.title, s.recNo);
    for (int k = 0; k < 5; ++k) {
        edtKeyword[size_t(k)] =
            Named<QLineEdit>(this, QStringLiteral("edtKeyword%1").arg(k + 1).toLatin1().constData());
        LimitAnsiBytes(edtKeyword[size_t(k)], 100);
        SetImeMode(edtKeyword[size_t(k)], KeywordInputModes.value(k, imHira));
        enter->addNext(edtKeyword[size_t(k)]);
    }
    // Keywords 6 to 8 are combo boxes offering earlier input. Index k here is keyword k + 6, so k
    // = 0 takes input mode 5 and the flag biKeyword1 + 5.
    for (int k = 0; k < 3; ++k) {
        QComboBox* c =
            Named<QComboBox>(this, QStringLiteral("cbxKeyword%1").arg(k + 6).toLatin1().constData());
        c->setEditable(true);
        LimitAnsiBytes(c->lineEdit(), 100);
        if (THistoryData* history = ModuleCardData().InputHistory(TInputListKind(ilKeyword1 + k)))
            if (history->IsLoaded())
                for (int i = 0; i < history->Count(); ++i)
                    c->addItem(ToWide(history->GetText(i)));
        // Adding history items makes the first one current and shows its text. The field must
        // start empty, or that text would be written to the rows.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        SetImeMode(c, KeywordInputModes.value(5 + k, imHira));
        cbxKeyword[size_t(k)] = c;
        enter->addNext(c);
    }
    cbxSymbolMark = Named<QComboBox>(this, "cbxSymbolMark");
    // This entry takes index 0, so the marks start at 1 and Choice subtracts 1 again.
    cbxSymbolMark->addItem(QStringLiteral("指定しない"));
    for (const char* mark : SymbolMarks)
        cbxSymbolMark->addItem(QString::fromUtf8(mark));
    pnlSymbolColor = Named<QFrame>(this, "pnlSymbolColor");
    pnlSymbolColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlSymbolColor->setFixedSize(40, 20);
    // Without this the frame would not paint the Window colour that UpdateEnabled puts in its
    // palette.
    pnlSymbolColor->setAutoFillBackground(true);
    bbtnSymbolColor = Named<QToolButton>(this, "bbtnSymbolColor");
    bbtnSymbolColor->setToolTip(QStringLiteral("色の変更"));
    SetButtonPicture(bbtnSymbolColor, QStringLiteral("COLORSET"));
    connect(bbtnSymbolColor, &QToolButton::clicked, this, [this] { bbtnSymbolColorClick(); });
    auto* colorBox = new QWidget;
    {
        auto* h = new QHBoxLayout(colorBox);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(pnlSymbolColor);
        h->addWidget(bbtnSymbolColor);
        h->addStretch(1);
    }
    for (QComboBox* c : {cbxGroup, cbxCatMain, cbxCatSub, cbxSender, cbxSymbolMark})
        enter->addNext(c);

    auto* grid = new QGridLayout;
    // One value control per item, in item order. The codes have none, as their values are computed
    // from each row's address.
    QWidget* widgets[BatchItemCount] = {
        cbxGroup,      nullptr,       privBox,       ignoreBox,     catBox,        printBox,
        cbxSender,     edtKeyword[0], edtKeyword[1], edtKeyword[2], edtKeyword[3], edtKeyword[4],
        cbxKeyword[0], cbxKeyword[1], cbxKeyword[2], cbxSymbolMark, colorBox};
    for (int i = 0; i < BatchItemCount; ++i) {
        grid->addWidget(chkItem[size_t(i)], i, 0);
        if (widgets[i])
            grid->addWidget(widgets[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    btnStart = MakeButton(this, "btnStart", QStringLiteral("開始"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(ButtonRow({btnStart, btnCancel}));
    setMinimumWidth(560);
}

// Rebuilds the minor list for the chosen major category. Major codes count from 1 and the lists
// from 0, so major 3 uses list 2; with 0, nothing chosen, the list stays empty.
void TBatchChange::FillCategorySub()
{
    cbxCatSub->clear();
    const int major = cbxCatMain->currentData().toInt();
    if (major > 0 && major <= MajorCategoryCount)
        for (const CodedName& entry : MinorCategoryLists[size_t(major - 1)])
            cbxCatSub->addItem(entry.name, entry.code);
    cbxCatSub->setCurrentIndex(cbxCatSub->count() > 0 ? 0 : -1);
}

// Brings the controls in line with the checkboxes; it runs after construction, on each toggle, on
// a new major category and on a new colour.
void TBatchChange::UpdateEnabled()
{
    const auto on = [this](int item) { return chkItem[size_t(item)]->isChecked(); };
    cbxGroup->setEnabled(on(biGroup));
    rbPriv->setEnabled(on(biPrivCorp));
    rbCorp->setEnabled(on(biPrivCorp));
    rbIgnoreName->setEnabled(on(biIgnoreName));
    rbUseName->setEnabled(on(biIgnoreName));
    cbxCatMain->setEnabled(on(biCategory));
    // A minor category has a meaning only under a major one, so it needs both the check and a
    // major code above 0.
    cbxCatSub->setEnabled(on(biCategory) && cbxCatMain->currentData().toInt() > 0);
    for (QRadioButton* r : {rbPrintTarget, rbPrintException, rbPrintNone})
        r->setEnabled(on(biPrintTarget));
    cbxSender->setEnabled(on(biSender));
    for (int k = 0; k < 5; ++k)
        edtKeyword[size_t(k)]->setEnabled(on(biKeyword1 + k));
    for (int k = 0; k < 3; ++k)
        cbxKeyword[size_t(k)]->setEnabled(on(biKeyword1 + 5 + k));
    cbxSymbolMark->setEnabled(on(biSymbolMark));
    bbtnSymbolColor->setEnabled(on(biSymbolColor));
    // The swatch shows the kept colour only while its item is checked.
    QPalette p = pnlSymbolColor->palette();
    p.setColor(QPalette::Window, on(biSymbolColor) ? ColorFromValue(m_symbolColor)
                                                   : QApplication::palette().color(QPalette::Button));
    pnlSymbolColor->setPalette(p);
    // Start needs at least one checked item, so a run is not started with nothing to change.
    bool any = false;
    for (QCheckBox* c : chkItem)
        any |= c->isChecked();
    btnStart->setEnabled(any);
}

// Collects the values of all items, checked or not; the flags decide which of them the run writes.
TBatchChoice TBatchChange::Choice() const
{
    TBatchChoice c;
    for (int i = 0; i < BatchItemCount; ++i)
        c.flags[size_t(i)] = chkItem[size_t(i)]->isChecked();
    TAdrsDataRec& v = c.values;
    v.Group = cbxGroup->currentData().toInt();
    v.PrivCorp = rbPriv->isChecked();
    v.IgnoreName = rbIgnoreName->isChecked();
    v.CodeMain = cbxCatMain->currentData().toInt();
    // Only the last two digits of the list's code go into the record, so 302 becomes 2. Without a
    // major category the minor code is 0.
    v.CodeSub = v.CodeMain > 0 && cbxCatSub->currentIndex() >= 0 ? cbxCatSub->currentData().toInt() % 100 : 0;
    v.PrintTarget = rbPrintTarget->isChecked() ? 1 : rbPrintException->isChecked() ? 2 : 0;
    v.Sender = cbxSender->currentData().toInt();
    for (int k = 0; k < 8; ++k) {
        const QString text = k < 5 ? edtKeyword[size_t(k)]->text() : cbxKeyword[size_t(k - 5)]->currentText();
        // The fields limit typing already; the cut at 100 bytes makes sure of it without splitting
        // a two-byte character, so the text may end at 99 bytes.
        v.*AdrsKeywordFields[size_t(k)] = Cp932::cutAtBoundary(TrimAnsiText(ToAnsi(text)), 100);
    }
    v.SymbolMark = SymbolMarkBytes(cbxSymbolMark->currentIndex() - 1);
    v.SymbolColor = m_symbolColor;
    return c;
}

void TBatchChange::bbtnSymbolColorClick()
{
    qint32 color = m_symbolColor;
    // Puts the colour dialog 15 pixels inside this window's corner but keeps it on the screen.
    // QRect::right is the last column, hence the + 1: with right at 1919 and a dialog 400 wide, x
    // is at most 1520.
    const auto place = [this](QWidget* dialog) {
        QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        if (area.isValid()) {
            at.setX(std::max(0, std::min(at.x(), area.right() + 1 - dialog->frameGeometry().width())));
            at.setY(std::max(0, std::min(at.y(), area.bottom() + 1 - dialog->frameGeometry().height())));
        }
        dialog->move(at);
    };
    // The dialog works on a copy, so cancelling it leaves the kept colour as it was.
    if (ExecuteColorDialog(this, color, place)) {
        m_symbolColor = color;
        UpdateEnabled();
    }
}

void TBatchChange::btnStartClick()
{
    if (MessageBoxPos(
            this, QStringLiteral("一覧で選択したデータを、設定した内容で変更します  \r\nよろしいですか？  "),
            ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // Taken once after the confirmation; the run and the callback below both work from this one
    // choice.
    const TBatchChoice choice = Choice();
    std::optional<TContinualAdrsSearch> converter;
    if (choice.flags[biCodes]) {
        try {
            // The dictionaries are opened only when codes are wanted, and before any row is
            // touched. If that fails, the dialog stays open and nothing has changed.
            converter.emplace(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        } catch (const EDictionaryError& e) {
            MessageBoxPos(this, e.Message(), ProductTitle, MsgSeam::MbIconStop);
            return;
        }
    }
    TBusyCursor busy;
    TBatchConvert convert;
    // The function refers to the local converter, which outlives the run. Without a converter it
    // stays empty.
    if (converter)
        convert = [&converter](const AnsiString& address, AnsiString& jis, AnsiString& block) {
            if (converter->Search(address) != 0)
                return false;
            const TAdrsConvResultRec& r = converter->GetResult(false);
            jis = FieldText(r.JisCode);
            block = FieldText(r.BlockCode);
            return true;
        };
    // Run switches the shared table to the primary index, so the current one is remembered and
    // restored afterwards.
    const QString keptIndex = m_table.indexName();
    TBatchChangeRun run(m_table, choice, convert);
    run.BatchSize = BatchSize;
    run.Clock = Clock;
    run.OnChanged = [this, &choice](int index, const TAdrsDataRec& handed) {
        // The inquiry window is updated only if it is open and shows this very row, and it is
        // given the flags to tell which values apply.
        if (DataInquiry && DataInquiry->isVisible() && m_book.GetCurrentIndex() == index)
            DataInquiry->ApplyBatchChange(handed, choice.flags);
    };
    TBatchOutcome out;
    try {
        out = run.Run(m_rows);
    } catch (const std::exception& e) {
        out.end = TBatchOutcome::ConverterError;
        out.message = QString::fromUtf8(e.what());
    }
    try {
        m_table.setIndexName(keptIndex);
    } catch (const std::exception&) {
    }
    // Comes before the messages, and also after an early stop, since the rows changed until then
    // are kept. Entries of 0 in the list stand for selected rows that were not changed.
    if (out.changed > 0)
        m_book.NotifyRecordsEdited(out.recNos);
    if (out.end == TBatchOutcome::RowMissing)
        MessageBoxPos(this, QStringLiteral("アドレス帳が読み出せませんでした  "), ProductTitle,
                      MsgSeam::MbIconInformation);
    else if (out.end == TBatchOutcome::ConverterError)
        MessageBoxPos(this, out.message, ProductTitle, MsgSeam::MbIconStop);
    if (out.failedPosts > 0)
        MessageBoxPos(this, QStringLiteral("%1件のデータを変更できませんでした  ").arg(out.failedPosts),
                      ProductTitle, MsgSeam::MbIconExclamation);
    // The dialog closes as accepted even when the run stopped early or some rows failed; the
    // messages above have reported that.
    accept();
}

void RegisterBatchChange()
{
    RegisterListCommand(TListCommand::BatchChange, [](TAddressList& list) {
        // The list serves as the source of the selected rows, as the address book to notify and as
        // the parent window.
        TBatchChange dialog(list, list, ModuleCardData().AdrsTable(), &list);
        CenterForm(&dialog, &list);
        TListCommandResult result;
        // Accepted means that a run took place, not that a row was changed.
        result.ok = dialog.exec() == QDialog::Accepted;
        return result;
    });
}
