// A record of the in-memory address list or sender table, field by field.
#pragma once

#include "core/AppSub.h"
#include "designers/DesignerData.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

inline TMemoryRow MemoryRow(std::initializer_list<std::pair<const char*, QVariant>> fields)
{
    TMemoryRow row;
    for (const auto& [name, value] : fields)
        row.Fields.insert(QString::fromLatin1(name), value);
    return row;
}

// A family sender: 𠮷田 花子 (outside CP932, stored as hex text) with the joint names 健一 and 髙﨑 桜, an
// address in two lines and four contacts.
inline TMemoryRow FamilySenderRow(qint32 recNo = 7)
{
    return MemoryRow({{"RecNo", recNo},
                      {"Name", WideToHexText(QStringLiteral("𠮷田 花子"))},
                      {"Joint1", "健一"},
                      {"JointPrint1", true},
                      {"Joint2", "髙﨑 桜"},
                      {"JointPrint2", true},
                      {"Pos", "9080908"},
                      {"Tdfkn", "沖縄県"},
                      {"Adrs1", "島尻郡渡嘉敷村９８９"},
                      {"Adrs2", "渡嘉敷ハイツ８０９号"},
                      {"Head1", "TEL"},
                      {"Addition1", "0989890909"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0989890990"},
                      {"AdditionPrint2", true},
                      {"Head3", "携帯"},
                      {"Addition3", "09098980808"},
                      {"AdditionPrint3", true},
                      {"Head4", "E-Mail"},
                      {"Addition4", "hanako@example.jp"},
                      {"AdditionPrint4", true},
                      {"SelectInfo", 1},
                      {"NamePrint", true}});
}
