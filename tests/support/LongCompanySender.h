// A company sender at the length people have: a long company name, a long department and title, an address of
// four lines and four contacts; the print tests and the print benchmarks share it.
#pragma once

#include "support/MemoryRows.h"

inline TMemoryRow LongCompanySenderRow(qint32 recNo = 1)
{
    return MemoryRow({{"RecNo", recNo},
                      {"Title", "company"},
                      {"Name", "北村 信之"},
                      {"Corp", "株式会社北陸アドバンストマテリアルソリューションズ"},
                      {"Dptmnt", "先端複合材料研究開発センター"},
                      {"Post", "上席執行役員 兼 技術開発統括本部長"},
                      {"Pos", "9200031"},
                      {"Tdfkn", "石川県"},
                      {"Adrs1", "金沢市広岡三丁目１番１号"},
                      {"Adrs2", "金沢パークビルディング十二階"},
                      {"Adrs3", "北陸先端技術交流プラザ内　第三研究棟"},
                      {"Head1", "TEL"},
                      {"Addition1", "0762001234"},
                      {"AdditionPrint1", true},
                      {"Head2", "FAX"},
                      {"Addition2", "0762001235"},
                      {"AdditionPrint2", true},
                      {"Head3", "携帯"},
                      {"Addition3", "09012345678"},
                      {"AdditionPrint3", true},
                      {"Head4", "E-Mail"},
                      {"Addition4", "kitamura@hokuriku-adv.example.jp"},
                      {"AdditionPrint4", true},
                      {"SelectInfo", 2},
                      {"NamePrint", true}});
}
