// Builds "Station.dic" from the committed station table: make_station_data <stations.tsv> <dic folder>.
#include "platform/FileSync.h"
#include "StationData.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// WGS84 degrees to the Tokyo datum (inverse of the map links' conversion, to about a metre).
void Wgs84ToTokyo(double& latitude, double& longitude)
{
    // Both values are copied first, because each formula needs the two original coordinates and
    // the parameters are overwritten in turn.
    const double lat = latitude;
    const double lon = longitude;
    latitude = lat + 0.00010696 * lat - 0.000017467 * lon - 0.0046020;
    longitude = lon + 0.000046047 * lat + 0.000083049 * lon - 0.010041;
}

// Converts to 1/256 second, so a degree is 921,600 units and 35.5 degrees give 32,716,800.
// Rounding keeps the error within half a unit.
uint32_t ToUnits(double degrees)
{
    return uint32_t(std::llround(degrees * 3600.0 * 256.0));
}

// Refuses text that is empty, not encodable in CP932 or longer than the field. A text of exactly
// the field's size is accepted and leaves no terminator. Bytes after the text are not touched, so
// the field must be zeroed beforehand.
bool PutText(char* field, size_t size, const QString& text)
{
    bool ok = true;
    const QByteArray bytes = Cp932::fromUnicode(text, &ok);
    if (!ok || bytes.isEmpty() || size_t(bytes.size()) > size)
        return false;
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Prints the reason and returns the exit code, so that main can end with a single return.
int Fail(const QString& text)
{
    std::fprintf(stderr, "make_station_data: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail(QStringLiteral("usage: make_station_data <stations.tsv> <dic folder>"));
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return Fail(source.errorString());
    Dlstinf::StationData data;
    QStringList lineNames;
    int lineNo = 0;
    for (const QString& line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
        ++lineNo;
        // Also drops the empty piece that split leaves after the last newline.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        bool latOk = false;
        bool lonOk = false;
        // value() gives an empty string for a missing column, so a short row fails the conversion
        // and reaches the check below rather than being indexed out of range.
        double latitude = f.value(2).toDouble(&latOk);
        double longitude = f.value(3).toDouble(&lonOk);
        if (f.size() != 5 || !latOk || !lonOk)
            return Fail(QStringLiteral("line %1: five fields with a position expected").arg(lineNo));
        Dlstinf::Station s;
        Wgs84ToTokyo(latitude, longitude);
        s.rec.Latitude = ToUnits(latitude);
        s.rec.Longitude = ToUnits(longitude);
        // Taken before the station is appended, so the first gets 1. StationData::parse refuses a
        // table where serial and position differ.
        s.rec.Serial = int32_t(data.stations.size() + 1);
        // The serial padded with zeros to six digits: 42 becomes "000042".
        const QByteArray code = QByteArray::number(s.rec.Serial).rightJustified(6, '0');
        std::memcpy(s.rec.Code, code.constData(), sizeof s.rec.Code);
        if (!PutText(s.rec.Name, sizeof s.rec.Name, f[0]) || !PutText(s.rec.Kana, sizeof s.rec.Kana, f[1]))
            return Fail(QStringLiteral("line %1: name or reading does not fit").arg(lineNo));
        for (const QString& name : f[4].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // A line gets its index when its name first appears, and later stations share it.
            // lineNames keeps the Unicode names for the lookup, data.lineNames the encoded fields;
            // both must grow together for the index to fit.
            qsizetype index = lineNames.indexOf(name);
            if (index < 0) {
                char field[StationLineNameSize] = {};
                if (!PutText(field, sizeof field, name))
                    return Fail(QStringLiteral("line %1: line name does not fit").arg(lineNo));
                lineNames.append(name);
                // The size is given so that the zero padding is kept and each name has the full
                // field width.
                data.lineNames.emplace_back(field, sizeof field);
                index = lineNames.size() - 1;
            }
            s.lines.push_back(uint16_t(index));
        }
        // The file has a fixed number of slots per station, so a longer list stops the build here.
        if (s.lines.size() > size_t(Dlstinf::MaxLinesPerStation))
            return Fail(QStringLiteral("line %1: too many lines").arg(lineNo));
        data.stations.push_back(std::move(s));
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    const std::string bytes = data.serialize();
    QString cause;
    // The size is passed along because the data contains zero bytes.
    if (!FileSync::SaveWhole(folder + QStringLiteral("/") + QLatin1String(StationDataFile),
                             QByteArray(bytes.data(), qsizetype(bytes.size())), &cause))
        return Fail(cause);
    return 0;
}
