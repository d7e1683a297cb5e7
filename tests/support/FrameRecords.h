// Frames in tests: the file version loads read as, a frame saved to bytes, a rectangle's sides, the text a
// frame drew.
#pragma once

#include "layoutobjects/DrawRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/MetaRect.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <tuple>
#include <vector>

// Loads within the scope read records as written by the given file version.
struct VersionScope
{
    explicit VersionScope(int version) { LoadedFileVersion = version; }
    ~VersionScope() { LoadedFileVersion = CurrentFileVersion; }
};

inline QByteArray saved(const TDrawRect& frame)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    frame.SaveToStream(writer);
    return bytes;
}

inline std::tuple<int, int, int, int> Sides(const TRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// The text items a frame drew, in drawing order.
inline std::vector<const TDisplayItem*> texts(const TMetaRect& frame)
{
    std::vector<const TDisplayItem*> out;
    for (const TDisplayItem& item : frame.Metafile().Items()) {
        if (item.kind == TDisplayItem::Text)
            out.push_back(&item);
    }
    return out;
}

// The drawn text by rows, top to bottom, each row left to right.
inline QStringList rows(const TMetaRect& frame)
{
    std::map<int, std::map<double, QString>> byY;
    for (const TDisplayItem* item : texts(frame))
        byY[qRound(item->DevicePosition().y())][item->DevicePosition().x()] += item->text;
    QStringList out;
    for (const auto& [y, line] : byY) {
        QString text;
        for (const auto& [x, t] : line)
            text += t;
        out << text;
    }
    return out;
}
