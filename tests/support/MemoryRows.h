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

// A builder's firm as sender: a long company name, a department of two lines, a title of more than six
// characters and the owner's name, with TEL and FAX. Its digits are 0, 8 and 9 only.
inline TMemoryRow CompanySenderRow(qint32 recNo = 8)
{
    return MemoryRow({{"RecNo", recNo},
                      {"Name", WideToHexText(QStringLiteral("森田 健司"))},
                      {"SelectInfo", 2},
                      {"NamePrint", true},
                      {"Corp", "有限会社みどり台工務店一級建築士事務所"},
                      {"Dptmnt", "設計部　第二設計課"},
                      {"Post", "代表取締役社長"},
                      {"Pos", "9980890"},
                      {"Tdfkn", "長野県"},
                      {"Adrs1", "松本市中央九丁目８番９号"},
                      {"Adrs2", "みどり台ビル８階"},
                      {"Head1", "TEL"},
                      {"Addition1", "0989890800"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0989890808"},
                      {"AdditionPrint2", true}});
}

// A person at the limits of the fields: a 15-character name with three long joint names and an address whose
// lines reach their limits.
inline TMemoryRow FieldLimitRow(qint32 recNo = 2)
{
    return MemoryRow({{"RecNo", recNo},
                      {"PrivCorp", true},
                      {"NameKanji", "勘解由小路 左衛門之丞三郎兵衛尉"},
                      {"JointPrint", true},
                      {"Joint1", "勘解由小路 右京之介次郎兵衛"},
                      {"JointPrint1", true},
                      {"Joint2", "勘解由小路 美智子江理香奈"},
                      {"JointPrint2", true},
                      {"Joint3", "勘解由小路 千代之丞五郎太"},
                      {"JointPrint3", true},
                      {"Pos", "0600003"},
                      {"Tdfkn", "北海道"},
                      {"Adrs1", "札幌市中央区北三条西二十一丁目１"},
                      {"Adrs2", "北海道大学北キャンパス総合研究棟第二号館西側別棟四階四〇三号室国際交流推進"
                                "センター分室内第七研究室内"},
                      {"Adrs3", "一般財団法人北海道地域文化振興財団気付　国際交流事業部　観光振興担当　第三"
                                "事業推進グループ宛（総務課文書係受付窓口）"}});
}

// A long-named association: a 40-character company with a 30-character department and a 17-character title.
inline TMemoryRow AssociationRow(qint32 recNo = 3)
{
    return MemoryRow({{"RecNo", recNo},
                      {"PrivCorp", false},
                      {"NameKanji", "森 昭"},
                      {"CorpKanji", "一般社団法人日本国際観光振興ならびに地域文化交流推進協議会東日本統括支部事務局"},
                      {"Dptmnt", "国際観光振興部　地域文化交流推進課　東日本広域連携推進担当係"},
                      {"Post", "東日本統括支部事務局次長兼総務担当"},
                      {"Pos", "9800814"},
                      {"Tdfkn", "宮城県"},
                      {"Adrs1", "仙台市青葉区本町二丁目１番"},
                      {"Adrs2", "仙台本町ビル３階"}});
}
