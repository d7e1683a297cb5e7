// A company sender of the print tests: a long company name, a department of two lines, a title, the person's
// name and TEL and FAX, each written in characters none of the others uses.
#pragma once

#include "support/MemoryRows.h"
#include "support/PdfWords.h"

#include <QRegularExpression>

namespace CompanySender {
inline const QString Company = QStringLiteral("株式会社ひまわり住宅設計工房総合研究所");
inline const QString Department = QStringLiteral("東日本営業本部　第一営業部企画課");
inline const QString Title = QStringLiteral("主任技師長");
inline const QString Person = QStringLiteral("青木 蓮");
inline const QStringList Address = {QStringLiteral("神奈川県横浜市西区みなとみらい２丁目３番５号"),
                                    QStringLiteral("クイーンズタワー１２０５")};
} // namespace CompanySender

inline TMemoryRow FirmSenderRow(qint32 recNo = 8)
{
    return MemoryRow({{"RecNo", recNo},
                      {"Title", "company"},
                      {"Name", CompanySender::Person},
                      {"Corp", CompanySender::Company},
                      {"Dptmnt", CompanySender::Department},
                      {"Post", CompanySender::Title},
                      {"Pos", "2206012"},
                      {"Tdfkn", "神奈川県"},
                      {"Adrs1", "横浜市西区みなとみらい２丁目３番５号"},
                      {"Adrs2", "クイーンズタワー１２０５"},
                      {"Head1", "TEL"},
                      {"Addition1", "0452221205"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0452221206"},
                      {"AdditionPrint2", true},
                      {"SelectInfo", 2},
                      {"NamePrint", true}});
}

// The kinds of a sender's printed words, each told by characters that only its texts use; a postal code is
// seven digits behind its mark, every other word an address or contact line.
enum class SenderTextKind { Company, Department, Title, Name, Line, Postal };

inline SenderTextKind KindOfSenderWord(const QString& word, const QString& company, const QString& department,
                                       const QString& title, const QString& names)
{
    const QSet<uint> chars = PrintedCharacters(word);
    if (chars.intersects(PrintedCharacters(company)))
        return SenderTextKind::Company;
    if (chars.intersects(PrintedCharacters(department)))
        return SenderTextKind::Department;
    if (chars.intersects(PrintedCharacters(title)))
        return SenderTextKind::Title;
    if (chars.intersects(PrintedCharacters(names)))
        return SenderTextKind::Name;
    static const QRegularExpression postal(QStringLiteral("^〒?[0-9０-９]{3}[-－]?[0-9０-９]{4}$"));
    return postal.match(word).hasMatch() ? SenderTextKind::Postal : SenderTextKind::Line;
}
