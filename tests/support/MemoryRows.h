// A record of the in-memory address list or sender table, field by field.
#pragma once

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
