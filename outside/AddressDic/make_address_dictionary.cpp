// Build tool: turns the committed UTF-8 address tables into "Adrs.dic" (format in AddressMaster.h), with
// the exchange areas enumerated from libphonenumber's Japanese area descriptions. Where one description
// covers more municipalities than an answer holds (03, 06), the wards of a city are one area; a prefix that
// still has too many areas fails the build.
//
// Usage: make_address_dictionary SOURCE-FOLDER POSTAL.tsv OUTPUT-FOLDER [PLACES-FILE]
// SOURCE-FOLDER holds cities.tsv, prefoffices.tsv and exchange-names.tsv. PLACES-FILE, when given, receives
// the place names of the offline map (format in src/links/MapPlaces.h).
//
// Synthetic parts, derived deterministically because no package has them: the positions of municipalities
// (around their prefectural office) and of towns (around their municipality), and the 丁目 counts of towns
// in cities and wards.
#include "platform/FileSync.h"
#include "platform/Cp932.h"

#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace {

struct Point
{
    double lat = 0, lon = 0;
};

struct Town
{
    QString postal, name, reading, office, officeReading;
    QString unit = QStringLiteral("000");
    int chome = 0;
    Point at;
};

struct City
{
    QString jis, prefName, prefReading, name, reading, generalPostal;
    QStringList districts; // first three digits of its postal codes
    Point at;
    QList<Town> towns, offices;
};

// Exchange areas a telephone number's answer holds.
constexpr int AreaBlock = 20;

int fail(const QString& message)
{
    std::fprintf(stderr, "make_address_dictionary: %s\n", qPrintable(message));
    return 1;
}

// Data lines of a UTF-8 TSV file ("#" lines are comments).
bool readTsv(const QString& path, int fields, QList<QStringList>& rows, QString& error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, in.errorString());
        return false;
    }
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        QString line = QString::fromUtf8(in.readLine());
        line.remove(u'\r').remove(u'\n');
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        if (f.size() != fields) {
            error = QStringLiteral("%1:%2: expected %3 fields").arg(path).arg(lineNo).arg(fields);
            return false;
        }
        rows.append(f);
    }
    return true;
}

uint32_t fnv(const QString& key)
{
    uint32_t h = 2166136261u;
    for (char c : key.toUtf8()) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return h;
}

Point around(const Point& centre, const QString& key, double radius)
{
    const uint32_t h = fnv(key);
    const double angle = double(h % 3600) / 10.0 * M_PI / 180.0;
    const double r = double((h / 3600) % 1000) / 1000.0 * radius;
    return {centre.lat + r * std::sin(angle),
            centre.lon + r * std::cos(angle) / std::cos(centre.lat * M_PI / 180)};
}

QByteArray raw(double degrees)
{
    return QByteArray::number(qulonglong(std::llround(degrees * 3600.0 * 256.0)));
}

int unencodable = 0;

QByteArray sj(const QString& text)
{
    bool ok = true;
    const QByteArray bytes = Cp932::fromUnicode(text, &ok);
    if (!ok)
        ++unencodable;
    return bytes;
}

// Readings as the directory spells them: small kana written full size (ｯ as ﾂ).
QString fullSizeKana(QString reading)
{
    static const char16_t small[] = u"ｧｨｩｪｫｬｭｮｯ";
    static const char16_t full[] = u"ｱｲｳｴｵﾔﾕﾖﾂ";
    for (QChar& c : reading)
        for (int i = 0; small[i]; ++i)
            if (c.unicode() == small[i])
                c = QChar(full[i]);
    return reading;
}

QString unitCode(int n)
{
    if (n <= 999)
        return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    const int k = n - 1000;
    return QChar((k < 2600 ? u'A' : u'a' - 26) + k / 100) +
           QStringLiteral("%1").arg(k % 100, 2, 10, QLatin1Char('0'));
}
constexpr int MaxUnit = 999 + 52 * 100;

// The municipality name as area descriptions give it: without county, ward and 市/町/村.
QString shortName(QString name)
{
    // Counties hold towns and villages only (郡山市 and 大和郡山市 keep their 郡).
    const int gun = name.indexOf(u'郡');
    if (gun >= 1 && (name.endsWith(u'町') || name.endsWith(u'村')))
        name = name.mid(gun + 1);
    const int shi = name.indexOf(u'市');
    if (shi > 0 && shi + 1 < name.size() && name.endsWith(u'区'))
        name = name.left(shi + 1);
    if (name.size() > 1 && (name.endsWith(u'市') || name.endsWith(u'町') || name.endsWith(u'村')))
        name.chop(1);
    return name;
}

// Area name -> municipalities: the committed table of older names first, then the municipalities whose
// short name is the area name, then those whose short name the area name contains or whose name contains it.
QStringList municipalitiesOf(const QString& area, const QHash<QString, QStringList>& table,
                             const QMap<QString, QStringList>& byShortName)
{
    if (table.contains(area))
        return table.value(area);
    if (byShortName.contains(area))
        return byShortName.value(area);
    QStringList codes;
    for (auto it = byShortName.begin(); it != byShortName.end(); ++it)
        if ((it.key().size() >= 2 && area.contains(it.key())) ||
            (area.size() >= 2 && it.key().contains(area)))
            codes += it.value();
    return codes;
}

// The wards of a designated city, or Tokyo's 23 wards, as one exchange area.
struct WardArea
{
    QString code;          // the city's code; 13100 for Tokyo's wards
    QString name, reading; // the part of the ward names before the ward ("大阪市"; empty for Tokyo)
    QStringList members;   // by code
};

// Ward areas by code: the municipalities named "市...区" grouped by city, and Tokyo's wards. A city's code
// is the one before its first ward's, rounded down to ten (大阪市北区 27127 ... 都島区 27102 -> 27100).
bool wardAreas(const std::map<QString, City>& cities, std::map<QString, WardArea>& out, QString& error)
{
    std::map<QString, WardArea> byName; // prefecture + city name -> area
    for (const auto& [jis, c] : cities) {
        if (!c.name.endsWith(u'区'))
            continue;
        const int shi = c.name.indexOf(u'市');
        if (shi < 0 && jis.startsWith(QLatin1String("13")))
            byName[c.prefName].members.append(jis);
        else if (shi > 0 && shi + 1 < c.name.size() - 1)
            byName[c.prefName + c.name.left(shi + 1)].members.append(jis);
    }
    for (auto& [key, area] : byName) {
        const City& first = cities.at(area.members.first());
        const int shi = first.name.indexOf(u'市');
        area.name = shi < 0 ? QString() : first.name.left(shi + 1);
        area.code =
            QStringLiteral("%1").arg((area.members.first().toInt() - 1) / 10 * 10, 5, 10, QLatin1Char('0'));
        // The reading of the city: what the ward readings share, up to its last ｼ.
        QString reading = first.reading;
        for (const QString& m : area.members) {
            const QString& r = cities.at(m).reading;
            int n = 0;
            while (n < reading.size() && n < r.size() && reading[n] == r[n])
                ++n;
            reading.truncate(n);
        }
        reading.truncate(area.name.isEmpty() ? 0 : reading.lastIndexOf(u'ｼ') + 1);
        area.reading = reading;
        if (area.members.size() < 2 || (!area.name.isEmpty() && area.reading.isEmpty()) ||
            cities.count(area.code) || out.count(area.code) || area.code.left(2) != first.jis.left(2)) {
            error = QStringLiteral("the wards of %1 have no code or reading of their own").arg(key);
            return false;
        }
        out[area.code] = area;
    }
    return true;
}

std::map<QString, QStringList> exchangeAreas(const std::map<QString, City>& cities,
                                             const QList<QStringList>& oldNameRows,
                                             std::map<QString, WardArea>& usedWardAreas, QString& error)
{
    using namespace i18n::phonenumbers;
    QMap<QString, QStringList> byShortName;
    QHash<QString, QString> jisByFullName, shortNameOf;
    for (const auto& [jis, c] : cities) {
        shortNameOf.insert(jis, shortName(c.name));
        byShortName[shortNameOf.value(jis)].append(jis);
        jisByFullName.insert(c.prefName + c.name, jis);
    }
    QHash<QString, QStringList> table;
    for (const QStringList& r : oldNameRows) {
        for (const QString& full : r[1].split(u','))
            if (jisByFullName.contains(full)) {
                table[r[0]].append(jisByFullName.value(full));
            } else {
                error = QStringLiteral("exchange-names.tsv: unknown municipality %1").arg(full);
                return {};
            }
    }
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    const PhoneNumberOfflineGeocoder geocoder;
    const icu::Locale japanese("ja");
    std::map<int, QStringList> candidates; // prefix -> municipalities its name may mean
    std::map<int, QString> names;          // prefix -> its area name
    std::map<int, QSet<QString>> prefsAt;  // prefix -> the prefectures of its municipalities
    // An area name comes back for many prefixes: its municipalities and their prefectures are found once.
    QHash<QString, std::pair<QStringList, QSet<QString>>> areaOfName;
    QSet<QString> unmatched;
    for (int p = 0; p < 100000; ++p) {
        PhoneNumber n;
        n.set_country_code(81);
        n.set_national_number(uint64_t(p) * 10000);
        // A number has a type only when it is valid.
        const auto type = util->GetNumberType(n);
        if (type != PhoneNumberUtil::FIXED_LINE && type != PhoneNumberUtil::FIXED_LINE_OR_MOBILE)
            continue;
        const QString name = QString::fromStdString(geocoder.GetDescriptionForNumber(n, japanese));
        if (name.isEmpty())
            continue;
        auto area = areaOfName.find(name);
        if (area == areaOfName.end()) {
            const QStringList codes = municipalitiesOf(name, table, byShortName);
            QSet<QString> prefs;
            for (const QString& code : codes)
                prefs.insert(code.left(2));
            area = areaOfName.insert(name, {codes, prefs});
        }
        if (area->first.isEmpty())
            unmatched.insert(name);
        candidates[p] = area->first;
        prefsAt[p] = area->second;
        names[p] = name;
    }
    // A name found in several prefectures (府中) takes the prefecture of the nearest prefix, by number, whose
    // name is found in one prefecture only: neighbouring numbers serve neighbouring places.
    std::map<int, QString> certain;
    for (const auto& [p, codes] : candidates)
        if (prefsAt.at(p).size() == 1)
            certain[p] = codes.first().left(2);
    // Areas in the order a user expects: the municipality the area is named after first, then by code.
    std::map<int, QStringList> fine; // five-digit prefix -> municipalities
    QSet<QString> covered;
    for (const auto& [p, codes] : candidates) {
        QStringList chosen = codes;
        const QSet<QString>& prefs = prefsAt.at(p);
        if (prefs.size() > 1) {
            auto after = certain.lower_bound(p);
            auto before = after;
            QString pref;
            while (pref.isEmpty() && (after != certain.end() || before != certain.begin())) {
                const bool takeBefore =
                    before != certain.begin() &&
                    (after == certain.end() || p - std::prev(before)->first <= after->first - p);
                const QString& candidate = takeBefore ? (--before)->second : (after++)->second;
                if (prefs.contains(candidate))
                    pref = candidate;
            }
            chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                        [&](const QString& code) { return code.left(2) != pref; }),
                         chosen.end());
        }
        const QString& name = names.at(p);
        std::stable_sort(chosen.begin(), chosen.end(), [&](const QString& a, const QString& b) {
            const bool an = shortNameOf.value(a) == name, bn = shortNameOf.value(b) == name;
            return an != bn ? an : a < b;
        });
        fine[p] = chosen;
        for (const QString& code : chosen)
            covered.insert(code);
    }
    // A municipality that no area is named after joins the areas of the municipality of its prefecture that
    // shares the most postal districts with it (then the first two digits of one, then the nearest code),
    // after the named ones and only where the block of 20 areas has room; when none has, the next best.
    std::map<QString, std::vector<int>> areasOf; // municipality -> the prefixes that list it
    for (const auto& [p, codes] : fine)
        for (const QString& code : codes)
            areasOf[code].push_back(p);
    for (const auto& [jis, c] : cities) {
        if (covered.contains(jis))
            continue;
        // (0, -shared districts) before (1, -shared first two digits) before (2, 0); then by code.
        std::vector<std::tuple<int, int, QString>> ranked;
        for (const auto& [other, o] : cities) {
            if (QStringView(other).left(2) != QStringView(jis).left(2) || !covered.contains(other))
                continue;
            int shared3 = 0, shared2 = 0;
            for (QStringView d : c.districts)
                for (QStringView od : o.districts) {
                    shared3 += d.left(3) == od.left(3) ? 1 : 0;
                    shared2 += d.left(2) == od.left(2) ? 1 : 0;
                }
            ranked.emplace_back(shared3 ? 0 : shared2 ? 1 : 2, shared3 ? -shared3 : -shared2, other);
        }
        std::sort(ranked.begin(), ranked.end());
        for (const auto& [tier, shared, other] : ranked) {
            bool joined = false;
            for (int p : areasOf[other])
                if (fine[p].size() < AreaBlock) {
                    fine[p].append(jis);
                    areasOf[jis].push_back(p);
                    joined = true;
                }
            if (joined)
                break;
        }
    }
    // Where the areas outnumber the records of an answer, the wards of a city (all of them on the list) are
    // one area, in the place of the first of them. (A list that was full had no room for joining
    // municipalities, so this changes no other list.)
    std::map<QString, WardArea> wards;
    if (!wardAreas(cities, wards, error))
        return {};
    for (auto& prefixAreas : fine) {
        QStringList& codes = prefixAreas.second;
        if (codes.size() <= AreaBlock)
            continue;
        for (const auto& entry : wards) {
            const QString& code = entry.first;
            const WardArea& area = entry.second;
            if (!std::all_of(area.members.begin(), area.members.end(),
                             [&](const QString& m) { return codes.contains(m); }))
                continue;
            qsizetype at = 0;
            while (!area.members.contains(codes[at]))
                ++at;
            codes.removeIf([&](const QString& m) { return area.members.contains(m); });
            codes.insert(at, code);
            usedWardAreas[code] = area;
        }
    }
    // The table keeps the granularity of the area descriptions: the shortest prefix under which every
    // valid prefix of five digits has the same areas.
    std::map<QString, QSet<QString>> listsUnder; // prefix -> the distinct area lists below it
    for (const auto& [p, codes] : fine) {
        const QString digits = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        const QString list = codes.join(u',');
        for (int n = 1; n <= 5; ++n)
            listsUnder[digits.left(n)].insert(list);
    }
    std::map<QString, QStringList> exchange;
    for (const auto& [p, codes] : fine) {
        const QString digits = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        int n = 1;
        while (n < 5 && listsUnder[digits.left(n)].size() > 1)
            ++n;
        exchange[digits.left(n)] = codes;
    }
    QSet<QString> inArea;
    for (const auto& [digits, codes] : exchange) {
        if (codes.size() > AreaBlock) {
            error =
                QStringLiteral("the exchange prefix 0%1 has %2 areas, more than the %3 an answer holds: %4")
                    .arg(digits)
                    .arg(codes.size())
                    .arg(AreaBlock)
                    .arg(codes.join(u','));
            return {};
        }
        for (const QString& code : codes)
            for (const QString& m :
                 usedWardAreas.count(code) ? usedWardAreas.at(code).members : QStringList{code})
                inArea.insert(m);
    }
    if (inArea.size() != int(cities.size()))
        std::printf("  %lld municipalities lie in no exchange area\n",
                    qlonglong(cities.size() - inArea.size()));
    QStringList unmatchedList(unmatched.begin(), unmatched.end());
    std::sort(unmatchedList.begin(), unmatchedList.end());
    if (!unmatchedList.isEmpty())
        std::printf("  area names without a municipality: %s\n", qPrintable(unmatchedList.join(u' ')));
    return exchange;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace i18n::phonenumbers;
    if (argc != 4 && argc != 5)
        return fail(QStringLiteral(
            "usage: make_address_dictionary SOURCE-FOLDER POSTAL.tsv OUTPUT-FOLDER [PLACES-FILE]"));
    const QDir source(QFile::decodeName(argv[1]));
    const QString postalPath = QFile::decodeName(argv[2]);
    const QString output = QFile::decodeName(argv[3]);
    QString error;

    QList<QStringList> officeRows, cityRows, postalRows, oldNameRows;
    if (!readTsv(source.filePath(QStringLiteral("prefoffices.tsv")), 3, officeRows, error) ||
        !readTsv(source.filePath(QStringLiteral("cities.tsv")), 6, cityRows, error) ||
        !readTsv(postalPath, 6, postalRows, error) ||
        !readTsv(source.filePath(QStringLiteral("exchange-names.tsv")), 2, oldNameRows, error))
        return fail(error);
    if (officeRows.size() != 47)
        return fail(QStringLiteral("prefoffices.tsv: expected 47 prefectures"));
    QList<Point> prefOffice;
    for (const QStringList& r : officeRows)
        prefOffice.append({r[1].toDouble(), r[2].toDouble()});

    std::map<QString, City> cities;
    for (const QStringList& r : cityRows) {
        const int pref = r[0].left(2).toInt();
        if (r[0].size() != 5 || pref < 1 || pref > 47)
            return fail(QStringLiteral("cities.tsv: bad code %1").arg(r[0]));
        City& c = cities[r[0]];
        c = {r[0], r[1], fullSizeKana(r[2]), r[3], fullSizeKana(r[4]), QString(), r[5].split(u','), {},
             {},   {}};
        // Municipalities spread within about 15 km of their prefectural office (synthetic).
        c.at = around(prefOffice[pref - 1], r[0], 0.15);
    }
    for (const QStringList& r : postalRows) {
        auto it = cities.find(r[1]);
        if (it == cities.end() || r[0].size() != 7)
            return fail(QStringLiteral("postal row %1 of an unknown municipality %2").arg(r[0], r[1]));
        Town t;
        t.postal = r[0];
        t.name = r[2];
        t.reading = fullSizeKana(r[3]);
        t.office = r[4];
        (r[4].isEmpty() ? it->second.towns : it->second.offices).append(t);
    }

    // Floors of a building keep their own postal codes and share the building's oaza unit; rows that repeat
    // a name, reading and code are one town.
    static const QRegularExpression floorRow(QStringLiteral("^(.+?)(?:[０-９]+階|（[^）]*階[^）]*）)$"));
    int floors = 0, repeated = 0;
    for (auto& [jis, c] : cities) {
        QSet<QString> names, seen;
        for (const Town& t : c.towns)
            names.insert(t.name);
        c.towns.erase(std::remove_if(c.towns.begin(), c.towns.end(),
                                     [&](const Town& t) {
                                         const QString key = t.postal + u'\t' + t.name + u'\t' + t.reading;
                                         const bool again = seen.contains(key);
                                         seen.insert(key);
                                         repeated += again ? 1 : 0;
                                         return again;
                                     }),
                      c.towns.end());
        QHash<QString, QString> buildingOf;
        for (const Town& t : c.towns) {
            const auto m = floorRow.match(t.name);
            if (m.hasMatch() && names.contains(m.captured(1))) {
                buildingOf.insert(t.name, m.captured(1));
                ++floors;
            }
        }
        // Reading order, except that the floors of a building follow it in the order of their codes (which
        // is floor order: 1階, 2階, ..., 10階).
        QHash<QString, QString> readingOf;
        for (const Town& t : c.towns)
            readingOf.insert(t.name, t.reading);
        // The keys are made once per town, not at every comparison.
        using Key = std::tuple<QString, QString, QString, QString>;
        std::vector<std::pair<Key, qsizetype>> keyed;
        keyed.reserve(size_t(c.towns.size()));
        for (qsizetype i = 0; i < c.towns.size(); ++i) {
            const Town& t = c.towns[i];
            const QString building = buildingOf.value(t.name);
            keyed.emplace_back(building.isEmpty()
                                   ? std::make_tuple(t.reading, t.name, QString(), t.postal)
                                   : std::make_tuple(readingOf.value(building), building, t.postal, t.postal),
                               i);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<Town> sorted;
        sorted.reserve(c.towns.size());
        for (const auto& entry : keyed)
            sorted.append(std::move(c.towns[entry.second]));
        c.towns = std::move(sorted);
        // Oaza units in reading order; the rows of one name, and the floors of a building, share their unit,
        // and the units after it are its 丁目.
        QHash<QString, QString> unitOf;
        int next = 1;
        const bool urban = c.name.endsWith(u'区') || c.name.endsWith(u'市');
        for (Town& t : c.towns) {
            if (t.name.isEmpty()) {
                c.generalPostal = t.postal;
                t.at = c.at;
                continue;
            }
            // Synthetic 丁目 counts for plain urban town names.
            const uint32_t h = fnv(QStringLiteral("chome") + jis + t.name);
            static const QRegularExpression plain(QStringLiteral("^[^字（、０-９0-9]{1,6}$"));
            if (urban && plain.match(t.name).hasMatch() && h % 3 != 0)
                t.chome = 1 + int((h / 3) % 6);
            const QString oaza = buildingOf.value(t.name, t.name);
            if (!unitOf.contains(oaza)) {
                unitOf.insert(oaza, unitCode(next));
                next += 1 + t.chome;
            }
            t.unit = unitOf.value(oaza);
            t.at = around(c.at, jis + oaza, 0.02);
        }
        if (next - 1 > MaxUnit)
            return fail(QStringLiteral("%1 has more oazas and 丁目 than the unit codes hold").arg(jis));
        // An office lies where the last town of its name lies.
        QHash<QString, Point> townAt;
        for (const Town& t : c.towns)
            townAt.insert(t.name, t.at);
        for (Town& o : c.offices) {
            o.unit = unitOf.value(o.name, QStringLiteral("000"));
            o.at = townAt.value(o.name, c.at);
        }
    }

    // Exchange areas: every valid fixed-line prefix of five digits after the trunk 0, named by
    // libphonenumber.
    std::map<QString, WardArea> wardAreasUsed;
    std::map<QString, QStringList> exchange = exchangeAreas(cities, oldNameRows, wardAreasUsed, error);
    if (!error.isEmpty())
        return fail(error);

    if (!QDir().mkpath(output))
        return fail(QStringLiteral("cannot create %1").arg(output));
    FileSync::WholeFile out(QDir(output).filePath(QStringLiteral("Adrs.dic")));
    if (!out.Open())
        return fail(QStringLiteral("cannot write %1: %2").arg(out.FileName(), out.ErrorString()));
    QByteArray text = "TOVAREL ADRS 1\n";
    QList<const City*> firstOfPref(48, nullptr);
    for (const auto& [jis, c] : cities)
        if (!firstOfPref[jis.left(2).toInt()])
            firstOfPref[jis.left(2).toInt()] = &c;
    for (int p = 1; p <= 47; ++p) {
        const City* c = firstOfPref[p];
        if (!c)
            return fail(QStringLiteral("no municipality in prefecture %1").arg(p));
        text += "P\t" + QByteArray::number(p).rightJustified(2, '0') + '\t' + sj(c->prefName) + '\t' +
                sj(c->prefReading) + '\t' + raw(prefOffice[p - 1].lat) + '\t' + raw(prefOffice[p - 1].lon) +
                '\n';
    }
    qsizetype townCount = 0, officeCount = 0;
    for (const auto& [jis, c] : cities) {
        text += "C\t" + sj(jis) + '\t' + sj(c.name) + '\t' + sj(c.reading) + '\t' + raw(c.at.lat) + '\t' +
                raw(c.at.lon) + '\t' + sj(c.generalPostal) + '\n';
        for (const Town& t : c.towns)
            text += "T\t" + sj(jis) + '\t' + sj(t.unit) + '\t' + sj(t.postal) + '\t' + sj(t.name) + '\t' +
                    sj(t.reading) + '\t' + QByteArray::number(t.chome) + '\t' + raw(t.at.lat) + '\t' +
                    raw(t.at.lon) + '\n';
        for (const Town& o : c.offices)
            text += "O\t" + sj(jis) + '\t' + sj(o.unit) + '\t' + sj(o.postal) + '\t' + sj(o.name) + '\t' +
                    sj(o.reading) + '\t' + sj(o.office) + "\t\t" + raw(o.at.lat) + '\t' + raw(o.at.lon) +
                    '\n';
        townCount += c.towns.size();
        officeCount += c.offices.size();
    }
    // Ward areas: their wards in the order of the ward readings.
    for (const auto& entry : wardAreasUsed) {
        const QString& code = entry.first;
        const WardArea& area = entry.second;
        QStringList members = area.members;
        std::stable_sort(members.begin(), members.end(), [&](const QString& a, const QString& b) {
            return cities.at(a).reading.mid(area.reading.size()) <
                   cities.at(b).reading.mid(area.reading.size());
        });
        text += "A\t" + code.toLatin1() + '\t' + sj(area.name) + '\t' + sj(area.reading) + '\t' +
                members.join(u',').toLatin1() + '\n';
    }
    for (const auto& [digits, codes] : exchange)
        if (!codes.isEmpty())
            text += "X\t" + digits.toLatin1() + '\t' + codes.join(u',').toLatin1() + '\n';
    if (!out.Write(text) || !out.Commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(out.FileName(), out.ErrorString()));
    if (argc == 5) {
        const auto ms = [](double degrees) {
            return QByteArray::number(qlonglong(std::llround(degrees * 3600000.0)));
        };
        QByteArray places = "TOVAREL PLACES 1\n";
        for (int p = 1; p <= 47; ++p)
            places += "P\t" + firstOfPref[p]->prefName.toUtf8() + '\t' + ms(prefOffice[p - 1].lat) + '\t' +
                      ms(prefOffice[p - 1].lon) + '\n';
        for (const auto& [jis, c] : cities)
            places += "C\t" + c.name.toUtf8() + '\t' + ms(c.at.lat) + '\t' + ms(c.at.lon) + '\n';
        const QString placesPath = QFile::decodeName(argv[4]);
        QDir().mkpath(QFileInfo(placesPath).absolutePath());
        QString cause;
        if (!FileSync::SaveWhole(placesPath, places, &cause))
            return fail(QStringLiteral("cannot write %1: %2").arg(placesPath, cause));
    }

    std::printf(
        "make_address_dictionary: %zu municipalities, %lld towns (%d floors, %d repeated rows dropped), "
        "%lld large offices, %zu exchange prefixes; %d texts without a CP932 form\n",
        cities.size(), qlonglong(townCount), floors, repeated, qlonglong(officeCount), exchange.size(),
        unencodable);
    return 0;
}
