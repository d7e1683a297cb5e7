// The address and postal-code conversion of the current book.
#include "maintenance/CnvAdPos.h"

#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "maintenance/Dladcvor.h"
#include "maintenance/Dlzpcvor.h"
#include "maintenance/TableTools.h"
#include "search/DicWrapper.h"
#include "search/PosDicClass.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Widths of the book's fields.
constexpr int TdfknWidth = 8, Adrs2Width = 100, Adrs3Width = 116, PosWidth = 7, JisCodeWidth = 5,
              AdrsKanaWidth = 100;

AnsiString cut(const AnsiString& text, int width)
{
    return Cp932::cutAtBoundary(text, width);
}

// Whether r ends with the characters of tail, letters compared without regard to case.
bool endsWith(const AnsiString& r, const AnsiString& tail)
{
    const qsizetype start = r.size() - tail.size();
    if (tail.isEmpty() || start < 0 || Cp932::charStart(r, int(start)) != start)
        return false;
    return ToWide(r.mid(start)).compare(ToWide(tail), Qt::CaseInsensitive) == 0;
}

// The length of the end of the converted rest r that Adrs3 keeps: Adrs3 stays when it ends the rest and the
// part before it fits; -1 when it does not stay.
qsizetype keptTail(const TAdrsPosFields& record, const AnsiString& r)
{
    if (!record.Adrs3.isEmpty())
        for (const AnsiString& tail : {record.Adrs3, ToFullWidth(record.Adrs3)})
            if (endsWith(r, tail) && r.size() - tail.size() <= Adrs2Width)
                return tail.size();
    return -1;
}

// Adrs2 and Adrs3 from the converted rest.
void splitRest(TAdrsPosFields& record, const AnsiString& r)
{
    if (const qsizetype tail = keptTail(record, r); tail >= 0) {
        record.Adrs2 = r.left(r.size() - tail);
        return;
    }
    record.Adrs2 = cut(r, Adrs2Width);
    record.Adrs3 = cut(r.mid(record.Adrs2.size()), Adrs3Width);
}

bool isDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// Whether text ends with a house number: digits or kanji numerals, with 番地, 番, 号 or 丁目 after them.
bool endsWithNumber(QStringView text)
{
    for (const QStringView unit : {u"番地", u"丁目", u"番", u"号"})
        if (text.endsWith(unit)) {
            text.chop(unit.size());
            break;
        }
    if (text.isEmpty())
        return false;
    const QChar last = text.back();
    return isDigit(last) || QStringView(u"〇一二三四五六七八九十百千").contains(last);
}

// Whether text goes on with the number before it (more digits, a dash, の, 番, 号, 丁目, ...) or begins with a
// blank.
bool continuesNumber(QStringView text)
{
    if (text.isEmpty())
        return true;
    const QChar first = text.front();
    return isDigit(first) || QStringView(u"-－‐―ー−のノ之番号丁条地階 　").contains(first);
}

// Where the converted rest joins a field of the record that ended with a house number to one that began
// with what follows it (a building), last first; a place the rest keeps as the start of Adrs3 is none.
QList<qsizetype> numberBreaks(const TAdrsPosFields& record, const AnsiString& rest)
{
    const AnsiString tdfkn = ToFullWidth(record.Tdfkn), adrs1 = ToFullWidth(record.Adrs1),
                     adrs2 = ToFullWidth(record.Adrs2), adrs3 = ToFullWidth(record.Adrs3);
    const AnsiString whole = tdfkn + adrs1 + adrs2 + adrs3;
    const qsizetype start = rest.isEmpty() ? -1 : whole.lastIndexOf(rest);
    if (start < 0 || Cp932::charStart(whole, int(start)) != start ||
        !TrimAnsiText(whole.mid(start + rest.size())).isEmpty())
        return {};
    const qsizetype limit = rest.size() - std::max<qsizetype>(keptTail(record, rest), 0);
    QList<qsizetype> breaks;
    for (const qsizetype end : {tdfkn.size() + adrs1.size() + adrs2.size(), tdfkn.size() + adrs1.size()}) {
        const qsizetype at = end - start;
        if (at <= 0 || at >= limit || breaks.contains(at))
            continue;
        if (endsWithNumber(ToWide(rest.left(at))) && !continuesNumber(ToWide(rest.mid(at))))
            breaks.append(at);
    }
    return breaks;
}

// text with a full-width blank put at each of breaks (last first) that lies inside it.
AnsiString withBlanks(AnsiString text, const QList<qsizetype>& breaks)
{
    for (const qsizetype at : breaks)
        if (at > 0 && at < text.size())
            text.insert(at, ToAnsi(QStringLiteral("　")));
    return text;
}

// The library reads the rest up to a name it cannot read (a building's in kanji). The reading the record
// had goes on from where it holds the library's reading once, and where that is no number cut in two.
AnsiString readingOfRest(const AnsiString& library, const AnsiString& had)
{
    const qsizetype at = had.indexOf(library);
    if (library.isEmpty() || at < 0 || had.indexOf(library, at + 1) >= 0 ||
        Cp932::charStart(had, int(at)) != at)
        return library;
    const qsizetype end = at + library.size();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (end < had.size() && digit(library.back()) && digit(had[end]))
        return library;
    return had.mid(at);
}

// Adrs2 and Adrs3 from the converted rest, keeping apart what the record kept apart after a house number:
// the last such part goes to Adrs3 on a line of its own when Adrs3 is free and both fit, and a blank stands
// before each other one.
void splitRestAtBreaks(TAdrsPosFields& record, const TAdrsPosFields& before, const AnsiString& rest)
{
    QList<qsizetype> breaks = numberBreaks(before, rest);
    if (!breaks.isEmpty() && keptTail(before, rest) < 0) {
        const qsizetype at = breaks.front();
        const AnsiString head = withBlanks(rest.left(at), breaks.mid(1));
        if (head.size() <= Adrs2Width && rest.size() - at <= Adrs3Width) {
            record.Adrs2 = head;
            record.Adrs3 = rest.mid(at);
            return;
        }
    }
    splitRest(record, withBlanks(rest, breaks));
}

} // namespace

namespace {

// The answers of a library function per distinct request: a book repeats its addresses, and the libraries
// answer the same request the same way while their dictionaries stay loaded.
template <typename Request, typename Result>
class TAnswerCache
{
public:
    bool answer(const Request& request, Result& result, bool (*call)(const Request&, Result&, int&))
    {
        const QByteArray key(reinterpret_cast<const char*>(&request), sizeof request);
        if (const auto it = m_answers.constFind(key); it != m_answers.cend()) {
            result = it->second;
            return it->first;
        }
        int rc = 0;
        const bool ok = call(request, result, rc);
        if (m_answers.size() >= MaxAnswers)
            m_answers.clear();
        m_answers.insert(key, {ok, result});
        return ok;
    }

private:
    static constexpr qsizetype MaxAnswers = 20000;
    QHash<QByteArray, std::pair<bool, Result>> m_answers;
};

} // namespace

AnsiString ConvDicFolder(QString* problem)
{
    const QString folder = ProgramFolder + QStringLiteral("AddConv/");
    TFolderFieldFault fault = TFolderFieldFault::None;
    const AnsiString text = FolderFieldText(folder, ConvDicFolderMax, &fault);
    if (problem && fault != TFolderFieldFault::None)
        *problem = FolderFieldFaultText(QStringLiteral("住所変換辞書"), folder, fault, ConvDicFolderMax);
    return text;
}

TAdrsPosCalls LibraryAdrsPosCalls(const std::function<bool(const AnsiString&)>& keepPostalCode)
{
    TAdrsPosCalls calls;
    calls.cvtAdrs = [cache = std::make_shared<TAnswerCache<TCvtAdrsRequest, TCvtAdrsResult>>()](
                        const TCvtAdrsRequest& q, TCvtAdrsResult& r) { return cache->answer(q, r, CallCvtAdrs); };
    calls.yAdrsTo = [cache = std::make_shared<TAnswerCache<TYAdrsToRequest, TYAdrsToResult>>()](
                        const TYAdrsToRequest& q, TYAdrsToResult& r) { return cache->answer(q, r, CallYAdrsTo); };
    calls.keepPostalCode = keepPostalCode;
    calls.folder = ConvDicFolder();
    return calls;
}

bool ConvertRecord(TAdrsPosFields& record, const TAdrsPosCalls& calls)
{
    const TAdrsPosFields before = record;
    AnsiString a = record.Tdfkn + record.Adrs1 + record.Adrs2 + record.Adrs3;
    if (a.isEmpty())
        return false;
    a = ToFullWidth(a);
    AnsiString overflow;
    if (a.size() > CvtAdrsMaxAddress) {
        const AnsiString head = cut(a, CvtAdrsMaxAddress);
        overflow = a.mid(head.size());
        a = head;
    }

    TCvtAdrsRequest request{};
    SetField(request.Address, a);
    SetField(request.Folder, calls.folder);
    TCvtAdrsResult converted{};
    const bool cvtOk = calls.cvtAdrs && calls.cvtAdrs(request, converted);
    // Only an address the library moved to another municipality is rewritten: one it gives back as it was
    // keeps its parts, widths and reading as the user wrote them.
    bool moved = false;
    if (cvtOk) {
        const AnsiString whole = FieldText(converted.Address);
        moved = ToWide(whole).trimmed() != ToWide(a).trimmed();
        if (moved) {
            record.Tdfkn = cut(FieldText(converted.Prefecture), TdfknWidth);
            record.Adrs1 = FieldText(converted.City);
            splitRestAtBreaks(record, before, FieldText(converted.Rest) + overflow);
        }
        a = whole;
    }

    TYAdrsToRequest lookup{};
    SetField(lookup.Address, a);
    SetField(lookup.Folder, calls.folder);
    TYAdrsToResult found{};
    if (calls.yAdrsTo && calls.yAdrsTo(lookup, found)) {
        if (cvtOk) {
            record.JisCode = cut(FieldText(found.JisCode), JisCodeWidth);
            if (moved || TrimAnsiText(record.AdrsKana).isEmpty())
                record.AdrsKana =
                    cut(TrimAnsiText(FieldText(found.PrefReading) + FieldText(found.CityReading) +
                                     readingOfRest(FieldText(found.RestReading), before.AdrsKana)),
                        AdrsKanaWidth);
        }
        const AnsiString p = FieldText(found.PostalCode);
        // A code too wide for the field is no postal code of ours.
        if (p != record.Pos && p.size() <= PosWidth &&
            !(calls.keepPostalCode && calls.keepPostalCode(record.Pos)))
            record.Pos = p;
    }
    return !(record == before);
}

bool KeepPostalCode(TPosSearch& search, const AnsiString& pos)
{
    if (ToWide(pos).size() != 7 || KeepNumberChars(pos, 1).size() != 7)
        return false;
    try {
        return search.Search(pos) == 0 && search.GetCity(0).OfficeCount != 0;
    } catch (const std::exception&) {
        return true; // unknown: the code is kept
    }
}

TConvertAdrsPos::TConvertAdrsPos(QWidget* owner, std::function<bool()> closeChildren)
    : TConvertToolDialog(
          owner, std::move(closeChildren), QStringLiteral("ConvertAdrsPos"),
          QStringLiteral("住所・郵便番号変換"), 144,
          {QStringLiteral("アドレス帳データの住所・郵便番号変換を行います"),
           QStringLiteral("1996年4月から2017年1月までの期間に、市区郡町村の合併・編入などにより"),
           QStringLiteral("変更された住所と郵便番号を一括変換します"),
           QStringLiteral("開かれている画面はすべて閉じて作業を行います"),
           QStringLiteral("変換対象データは 「backup.cap」 というフォルダー下にバックアップが作成されます")})
{
}

void TConvertAdrsPos::btnConvertClick()
{
    if (!ConfirmToolRun(
            this,
            QStringLiteral(
                "アドレス帳に登録してあるデータの住所・郵便番号変換を行います  \r\nよろしいですか？  "),
            m_closeChildren))
        return;
    bool done = false;
    {
        const TBusyCursor busy;
        // Both libraries and the postal-code dictionary first: a run without them would change addresses
        // without their codes, or overwrite codes it must keep. The loaders and the dictionary say why.
        struct Libraries
        {
            ~Libraries()
            {
                FreeDladcvor();
                FreeDlzpcvor();
            }
        } libraries;
        std::unique_ptr<TPosSearch> posSearch;
        // Libraries handed a folder they cannot read would answer false to every record.
        if (QString problem; ConvDicFolder(&problem).isEmpty()) {
            MessageBoxPos(this, problem, ProductTitle, MsgSeam::MbIconStop);
            return;
        }
        if (LoadDladcvor() != ConvLibOk || LoadDlzpcvor() != ConvLibOk)
            return;
        try {
            posSearch = std::make_unique<TPosSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        } catch (const EDictionaryError& e) {
            MessageBoxPos(this, e.Message(), ProductTitle, MsgSeam::MbIconStop);
            return;
        }
        const TAdrsPosCalls calls = LibraryAdrsPosCalls(
            [&posSearch](const AnsiString& pos) { return KeepPostalCode(*posSearch, pos); });
        done = MakeSafetyCopy(this, TBackupWork::ConvertAdrsPos, {CurrentAdrsIndex}, false) && Convert(calls);
    }
    if (!done)
        return;
    ShowConvertDone(QStringLiteral("住所・郵便番号変換"), m_counts.processed, m_counts.converted);
}

bool TConvertAdrsPos::Convert(const TAdrsPosCalls& calls)
{
    TDMQuenrid215* dm = DMQuenrid215;
    m_counts = {};
    if (!dm || !dm->OpenAdrs())
        return false;
    Table& book = *dm->AdrsTable();
    const QString index = book.indexName();
    bool ok = true;
    try {
        book.setIndexName(QString());
        m_counts.processed = book.recordCount();
        StartProgress(m_counts.processed);
        const QDateTime now = QDateTime::currentDateTime();
        m_counts.converted = ConvertBookRecords(book, calls, now, [this] { StepProgress(); });
    } catch (const TableError& e) {
        ShowToolError(this, QStringLiteral("住所・郵便番号変換ができませんでした"), e.message());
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

int ConvertBookRecords(Table& table, const TAdrsPosCalls& calls, const QDateTime& now,
                       const std::function<void()>& step)
{
    const auto rule = [&calls](QList<AnsiString>& v) {
        TAdrsPosFields r{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
        if (!ConvertRecord(r, calls))
            return false;
        v = {r.Tdfkn, r.Adrs1, r.Adrs2, r.Adrs3, r.Pos, r.JisCode, r.AdrsKana};
        return true;
    };
    return ConvertInBatches(table,
                            {QStringLiteral("Tdfkn"), QStringLiteral("Adrs1"), QStringLiteral("Adrs2"),
                             QStringLiteral("Adrs3"), QStringLiteral("Pos"), QStringLiteral("JisCode"),
                             QStringLiteral("AdrsKana")},
                            QStringLiteral("UpdDateTime"), now, rule, step);
}
