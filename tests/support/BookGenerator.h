// Seeded books of every kind of recipient and sender (persons, joint names, firms, organisations, care-of
// lines, buildings, kanji numerals, 大字/字, representative codes, fields at their limits), in memory and as
// "Adrs.DB" and "Sender.DB".
#pragma once

#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "designers/DesignerData.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/TableEngine.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace BookGenerator {

// A recipient and what its face must show: the texts it prints as stored, its care-of line and the data its
// customer barcode carries (empty where its postal code is a representative one and no barcode is given).
struct Recipient
{
    TMemoryRow row;
    QString kind;
    QStringList texts;
    QString careOf;
    QString barcode;
};

// A sender and the texts it prints: its names and company lines, its address and its contacts in item order
// (head and value).
struct Sender
{
    TMemoryRow row;
    QString kind;
    QString company, department, title, name;
    QStringList joints; // as printed beside the name: given names alone where the surname is the sender's
    QStringList address;
    QStringList contacts;
    QString postal;
    QString barcode; // what a reply face's customer barcode carries
};

struct Book
{
    quint32 seed = 0;
    std::vector<Recipient> recipients;
    std::vector<Sender> senders;
    qint32 defaultSender = 0;
};

namespace Detail {

struct Place
{
    const char *postal, *prefecture, *city, *town;
    bool rural;
};

// Towns of the address dictionary's fixture; the rural ones take 大字/字 addresses.
inline const Place Places[] = {{"9300021", "富山県", "富山市", "今木町", false},
                               {"1010054", "東京都", "千代田区", "神田錦町", false},
                               {"9392244", "富山県", "富山市", "西塩野", true},
                               {"1020092", "東京都", "千代田区", "隼町", false},
                               {"9302224", "富山県", "富山市", "田尻西", true},
                               {"9000028", "沖縄県", "那覇市", "垣花町", false},
                               {"9300126", "富山県", "富山市", "呉羽東町", false},
                               {"1010029", "東京都", "千代田区", "神田相生町", false},
                               {"9393513", "富山県", "富山市", "水橋大正町", false},
                               {"9020069", "沖縄県", "那覇市", "松島", false},
                               {"2270054", "神奈川県", "横浜市青葉区", "しらとり台", false},
                               {"2510025", "神奈川県", "藤沢市", "鵠沼石上", false},
                               {"2250012", "神奈川県", "横浜市青葉区", "あざみ野南", false},
                               {"2520823", "神奈川県", "藤沢市", "菖蒲沢", true},
                               {"2520822", "神奈川県", "藤沢市", "葛原", true},
                               {"9000005", "沖縄県", "那覇市", "天久", false},
                               {"1010052", "東京都", "千代田区", "神田小川町", false},
                               {"2270041", "神奈川県", "横浜市青葉区", "上谷本町", false},
                               {"2270053", "神奈川県", "横浜市青葉区", "さつきが丘", false},
                               {"2510035", "神奈川県", "藤沢市", "片瀬海岸", false},
                               {"9010146", "沖縄県", "那覇市", "具志", true},
                               {"2580201", "神奈川県", "足柄上郡山北町", "中川", true}};

// Representative codes of the same municipalities: no customer barcode is given for them.
inline const Place Representatives[] = {{"1000000", "東京都", "千代田区", "神田須田町", false},
                                        {"2270000", "神奈川県", "横浜市青葉区", "荏田町", false},
                                        {"2510000", "神奈川県", "藤沢市", "辻堂", false},
                                        {"9390000", "富山県", "富山市", "八尾町", false},
                                        {"9000000", "沖縄県", "那覇市", "首里", false}};

// Surnames, among them 𠮷 (outside Shift-JIS), 髙, 﨑 and 辻, and one-character ones.
inline const char* const Surnames[] = {
    "佐藤", "鈴木", "髙橋", "田中",   "渡辺",   "伊藤",     "山本", "中村", "小林", "𠮷田", "山﨑", "辻",
    "森",   "林",   "宮﨑", "長谷川", "小鳥遊", "勅使河原", "髙木", "𠮷川", "辻本", "東",   "岡",   "五十嵐"};
inline const char* const Givens[] = {
    "太郎",       "花子",   "一郎",   "美咲",           "健",     "由美", "誠", "彩",
    "大輔",       "直子",   "翔太",   "結衣",           "蒼",     "陽翔", "桜", "慎之介",
    "左衛門之丞", "美智子", "龍之介", "千代之丞五郎太", "恵理香", "聡",   "葵", "湊"};
inline const char* const Honorifics[] = {"様", "様", "様", "様", "殿", "先生"};
inline const char* const LegalForms[] = {"株式会社",     "有限会社",           "合同会社",     "一般社団法人",
                                         "一般財団法人", "特定非営利活動法人", "医療法人社団", "学校法人",
                                         "社会福祉法人", "独立行政法人"};
inline const char* const NameParts[] = {"ひまわり",     "みちのく",   "しまなみ",     "北陸",
                                        "東都",         "ソラノ",     "ミドリ",       "光栄",
                                        "中央",         "白鷺",       "駿河湾",       "泉州",
                                        "アドバンスト", "マリン",     "伝統工芸",     "総合",
                                        "精機",         "電機",       "物産",         "設計",
                                        "印刷",         "運輸",       "建設",         "食品",
                                        "サイクリング", "観光推進",   "振興",         "研究所",
                                        "協議会",       "機構",       "テクノロジー", "ソリューションズ",
                                        "ならびに",     "後継者育成", "工房",         "商事"};
inline const char* const Departments[] = {
    "総務部",     "営業部",     "開発部",     "経理部",         "企画室",         "事務局", "人事課",
    "広報企画課", "第一営業部", "品質保証課", "東日本営業本部", "海洋観測事業部", "寺務所"};
inline const char* const Titles[] = {"部長",      "課長", "主任", "代表取締役",
                                     "理事長",    "院長", "店主", "上席執行役員　兼　技術開発統括本部長",
                                     "事務局次長"};
inline const char* const Buildings[] = {
    "パークハイツ", "グランメゾン", "見本ビル", "サンシャインマンション", "ビジネスプラザ", "レジデンス",
    "コーポ",       "タワー",       "会館"};
inline const char* const Kanji[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
inline const char* const Digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

class Dice
{
public:
    explicit Dice(quint32 seed) : m_engine(seed) {}
    int operator()(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_engine)); }
    bool chance(int percent) { return (*this)(100) < percent; }
    template <size_t N> QString pick(const char* const (&list)[N])
    {
        return QString::fromUtf8(list[(*this)(int(N))]);
    }

private:
    std::mt19937 m_engine;
};

// A number in full-width digits, or in kanji numerals (十二, 二十一, 百五, 千二百三).
inline QString Number(int n, bool kanji)
{
    if (!kanji) {
        QString s;
        for (const QChar c : QString::number(n))
            s += QString::fromUtf8(Digits[c.digitValue()]);
        return s;
    }
    QString s;
    if (n >= 1000) {
        if (n / 1000 > 1)
            s += QString::fromUtf8(Kanji[n / 1000]);
        s += QStringLiteral("千");
        n %= 1000;
    }
    if (n >= 100) {
        if (n / 100 > 1)
            s += QString::fromUtf8(Kanji[n / 100]);
        s += QStringLiteral("百");
        n %= 100;
    }
    if (n >= 10) {
        if (n / 10 > 1)
            s += QString::fromUtf8(Kanji[n / 10]);
        s += QStringLiteral("十");
        n %= 10;
    }
    if (n > 0)
        s += QString::fromUtf8(Kanji[n]);
    return s;
}

// A company name of about length characters (2 to 40): a legal form before or after a name made of parts.
inline QString CompanyName(Dice& dice, int length)
{
    if (length <= 3)
        return QString::fromUtf8(dice.chance(50) ? "丸正" : "東邦堂").left(length);
    const QString form = dice.pick(LegalForms);
    QString name;
    while (name.size() + form.size() < length)
        name += dice.pick(NameParts);
    const QString blank = dice.chance(30) ? QStringLiteral("　") : QString();
    return (dice.chance(70) ? form + blank + name : name + form).left(40);
}

struct Address
{
    QString prefecture, line1, line2, line3, postal, number;
};

// An address with its barcode's address number: blocks in digits or kanji numerals, 大字/字 in the country,
// a building with its floor or room. The first line holds 16 characters (its field's 32 bytes): the blocks
// begin the second line where they do not fit.
inline Address MakeAddress(Dice& dice, bool representative)
{
    const Place& p = representative ? Representatives[dice(int(std::size(Representatives)))]
                                    : Places[dice(int(std::size(Places)))];
    Address a;
    a.postal = QString::fromLatin1(p.postal);
    a.prefecture = QString::fromUtf8(p.prefecture);
    const QString city = QString::fromUtf8(p.city), town = QString::fromUtf8(p.town);
    const bool kanji = dice.chance(35);
    QString place, blocks;
    if (p.rural && dice.chance(70)) {
        const int lot = 1 + dice(999);
        place = city + QStringLiteral("大字") + town;
        blocks = QStringLiteral("字") + QString::fromUtf8(dice.chance(50) ? "中島" : "南割") +
                 Number(lot, kanji) + QStringLiteral("番地");
        a.number = QString::number(lot);
    } else {
        const int chome = 1 + dice(9), ban = 1 + dice(30), go = 1 + dice(40);
        place = city + town;
        blocks = Number(chome, kanji) + QStringLiteral("丁目") + Number(ban, kanji) + QStringLiteral("番") +
                 Number(go, kanji) + QStringLiteral("号");
        a.number = QStringLiteral("%1-%2-%3").arg(chome).arg(ban).arg(go);
    }
    // Each draw is a statement of its own: the order of operands is the compiler's, and a seed must make one
    // book.
    const auto buildingName = [&dice] {
        const QString kind = dice.pick(Buildings);
        return dice.pick(NameParts) + kind;
    };
    QString building;
    switch (dice(4)) {
    case 0: {
        const int floor = 2 + dice(30);
        building = buildingName() + Number(floor, kanji) + QStringLiteral("階");
        a.number += QStringLiteral("-%1").arg(floor);
        break;
    }
    case 1: {
        const int hundreds = 1 + dice(15);
        const int room = hundreds * 100 + 1 + dice(9);
        building = buildingName() + QStringLiteral("　") + Number(room, false) + QStringLiteral("号室");
        a.number += QStringLiteral("-%1").arg(room);
        break;
    }
    case 2:
        building = buildingName();
        break;
    default:
        break;
    }
    if (place.size() + blocks.size() <= 16) {
        a.line1 = place + blocks;
        a.line2 = building;
    } else {
        a.line1 = place;
        a.line2 = building.isEmpty() ? blocks : blocks + QStringLiteral("　") + building;
    }
    // The symbol holds 13 places after the postal code.
    a.number = a.number.left(13);
    return a;
}

inline QString PersonName(Dice& dice, QString* surname = nullptr)
{
    const QString s = dice.pick(Surnames);
    if (surname)
        *surname = s;
    return s + u' ' + dice.pick(Givens);
}

// Whether a text is stored as hex text (outside Shift-JIS), as the card stores such names.
inline QVariant NameValue(const QString& name)
{
    if (ToWide(ToAnsi(name)) == name)
        return name;
    return QVariant(WideToHexText(name));
}

inline QString Bare(QString text)
{
    return text.remove(u' ').remove(QChar(0x3000));
}

inline Recipient MakeRecipient(Dice& dice, qint32 recNo, qint32 senderNo)
{
    Recipient r;
    TMemoryRow& row = r.row;
    row.Fields.insert(QStringLiteral("RecNo"), recNo);
    row.Fields.insert(QStringLiteral("Sender"), senderNo);
    const bool representative = dice.chance(6);
    const Address a = MakeAddress(dice, representative);
    row.Fields.insert(QStringLiteral("Pos"), a.postal);
    row.Fields.insert(QStringLiteral("Tdfkn"), a.prefecture);
    row.Fields.insert(QStringLiteral("Adrs1"), a.line1);
    r.texts << a.postal << a.prefecture + a.line1;
    QString line2 = a.line2, line3;
    const int kind = dice(7);
    // A person may live in another's house (様方) or be reached through a firm (気付).
    if (kind <= 1 && dice.chance(30)) {
        // Address lines hold Shift-JIS alone: a name outside it is written with its common form there.
        QString host = PersonName(dice).replace(u' ', QChar(0x3000));
        if (ToWide(ToAnsi(host)) != host)
            host.replace(QString::fromUtf8("\U00020BB7"), QStringLiteral("吉"));
        r.careOf = host + QStringLiteral("様方");
        (line2.isEmpty() ? line2 : line3) = r.careOf;
    }
    if (!line2.isEmpty())
        row.Fields.insert(QStringLiteral("Adrs2"), line2), r.texts << line2;
    if (!line3.isEmpty())
        row.Fields.insert(QStringLiteral("Adrs3"), line3), r.texts << line3;
    r.barcode = representative ? QString() : a.postal + a.number;

    const auto company = [&](int longest) {
        const int length = dice.chance(25) ? 2 + dice(6) : 6 + dice(longest - 5);
        const QString corp = CompanyName(dice, length);
        row.Fields.insert(QStringLiteral("CorpKanji"), corp);
        r.texts << corp;
    };
    const auto department = [&] {
        QString d = dice.pick(Departments);
        if (dice.chance(30))
            d += QStringLiteral("　") + dice.pick(Departments);
        row.Fields.insert(QStringLiteral("Dptmnt"), d);
        r.texts << d;
    };
    switch (kind) {
    case 0:
    case 1: {
        r.kind = QStringLiteral("person");
        QString surname;
        const QString name = PersonName(dice, &surname);
        row.Fields.insert(QStringLiteral("PrivCorp"), true);
        row.Fields.insert(QStringLiteral("NameKanji"), NameValue(name));
        row.Fields.insert(QStringLiteral("JointPrint"), true);
        r.texts << name;
        if (dice.chance(20)) {
            const QString honor = dice.pick(Honorifics);
            row.Fields.insert(QStringLiteral("Honor"), honor);
            r.texts << honor;
        } else {
            r.texts << QStringLiteral("様");
        }
        const int joints = dice.chance(50) ? dice(5) : 0;
        for (int i = 1; i <= joints; ++i) {
            // Of the same surname the given name alone, of another the whole name.
            QString jointSurname;
            const QString joint = dice.chance(70) ? dice.pick(Givens) : PersonName(dice, &jointSurname);
            row.Fields.insert(QStringLiteral("Joint%1").arg(i), NameValue(joint));
            row.Fields.insert(QStringLiteral("JointPrint%1").arg(i), true);
            // A joint name of the owner's own surname prints its given name alone.
            r.texts << (jointSurname == surname ? joint.section(u' ', 1) : joint);
        }
        break;
    }
    case 2: {
        r.kind = QStringLiteral("firm person");
        company(40);
        if (dice.chance(70))
            department();
        if (dice.chance(60)) {
            const QString title = dice.pick(Titles);
            row.Fields.insert(QStringLiteral("Post"), title);
            r.texts << title;
        }
        const QString name = PersonName(dice);
        row.Fields.insert(QStringLiteral("PrivCorp"), false);
        row.Fields.insert(QStringLiteral("NameKanji"), NameValue(name));
        r.texts << name << QStringLiteral("様");
        break;
    }
    case 3:
    case 4: {
        r.kind = QStringLiteral("firm 御中");
        company(40);
        row.Fields.insert(QStringLiteral("PrivCorp"), false);
        r.texts << QStringLiteral("御中");
        break;
    }
    case 5: {
        r.kind = QStringLiteral("firm department 御中");
        company(40);
        department();
        row.Fields.insert(QStringLiteral("PrivCorp"), false);
        r.texts << QStringLiteral("御中");
        break;
    }
    default: {
        r.kind = QStringLiteral("firm title");
        company(30);
        const QString title = dice.pick(Titles);
        row.Fields.insert(QStringLiteral("Post"), title);
        row.Fields.insert(QStringLiteral("PrivCorp"), false);
        r.texts << title << QStringLiteral("様");
        break;
    }
    }
    return r;
}

// Contacts in item order: heads with their values, long URLs and mail addresses among them.
inline QStringList MakeContacts(Dice& dice, TMemoryRow& row, const QString& domain)
{
    QStringList out;
    const int count = dice(5);
    for (int i = 1; i <= count; ++i) {
        QString head, value;
        const auto digits = [&](const char* prefix, int n) {
            QString s = QString::fromLatin1(prefix);
            while (s.size() < n)
                s += QChar(u'0' + dice(10));
            return s;
        };
        switch (dice(6)) {
        case 0:
            head = QStringLiteral("TEL"), value = digits("03", 10);
            break;
        case 1:
            head = QStringLiteral("FAX"), value = digits("06", 10);
            break;
        case 2:
            head = QStringLiteral("携帯"), value = digits("090", 11);
            break;
        case 3:
            head = dice.chance(50) ? QStringLiteral("E-Mail") : QStringLiteral("メール");
            value = (dice.chance(50) ? QStringLiteral("info") : QStringLiteral("contact.desk.office")) +
                    u'@' + domain;
            break;
        case 4:
            head = QStringLiteral("URL");
            value = QStringLiteral("https://www.") + domain +
                    (dice.chance(50) ? QStringLiteral("/") : QStringLiteral("/company/access/index.html"));
            break;
        default:
            head = QStringLiteral("TEL"), value = digits("0", 10);
            break;
        }
        row.Fields.insert(QStringLiteral("Head%1").arg(i), head);
        row.Fields.insert(QStringLiteral("Addition%1").arg(i), value);
        row.Fields.insert(QStringLiteral("AdditionPrint%1").arg(i), true);
        out << head + value;
    }
    return out;
}

// A text without 行, which the reply face puts after the sender's addressee line.
inline QString NoGyou(const std::function<QString()>& make)
{
    QString text = make();
    while (text.contains(QStringLiteral("行")))
        text = make();
    return text;
}

inline Sender MakeSender(Dice& dice, qint32 recNo)
{
    Sender s;
    TMemoryRow& row = s.row;
    row.Fields.insert(QStringLiteral("RecNo"), recNo);
    const Address a = MakeAddress(dice, false);
    row.Fields.insert(QStringLiteral("Pos"), a.postal);
    row.Fields.insert(QStringLiteral("Tdfkn"), a.prefecture);
    row.Fields.insert(QStringLiteral("Adrs1"), a.line1);
    s.postal = a.postal;
    s.barcode = a.postal + a.number;
    s.address << a.prefecture + a.line1;
    if (!a.line2.isEmpty()) {
        row.Fields.insert(QStringLiteral("Adrs2"), a.line2);
        s.address << a.line2;
    }
    const QString domain = dice.chance(40) ? QStringLiteral("example.jp")
                                           : QStringLiteral("long-company-name-of-the-sender.example.co.jp");
    row.Fields.insert(QStringLiteral("NamePrint"), true);
    switch (dice(4)) {
    case 0: {
        s.kind = QStringLiteral("person");
        row.Fields.insert(QStringLiteral("Title"), QStringLiteral("自宅"));
        row.Fields.insert(QStringLiteral("SelectInfo"), 1);
        QString surname;
        s.name = PersonName(dice, &surname);
        row.Fields.insert(QStringLiteral("Name"), NameValue(s.name));
        const int joints = dice(5);
        for (int i = 1; i <= joints; ++i) {
            const bool same = dice.chance(60);
            const QString given = dice.pick(Givens);
            QString jointSurname = surname;
            const QString joint = same ? surname + u' ' + given : PersonName(dice, &jointSurname);
            row.Fields.insert(QStringLiteral("Joint%1").arg(i), NameValue(joint));
            row.Fields.insert(QStringLiteral("JointPrint%1").arg(i), true);
            s.joints << (jointSurname == surname ? joint.section(u' ', 1) : joint);
        }
        break;
    }
    case 1:
    case 2: {
        // A firm with its person, or a sole proprietor with a shop name.
        const bool shop = dice.chance(30);
        s.kind = shop ? QStringLiteral("shop") : QStringLiteral("firm");
        row.Fields.insert(QStringLiteral("Title"), QStringLiteral("会社"));
        row.Fields.insert(QStringLiteral("SelectInfo"), 2);
        s.company = shop ? QStringLiteral("屋号　") + dice.pick(NameParts) + QStringLiteral("堂")
                         : NoGyou([&] { return CompanyName(dice, 4 + dice(37)); });
        if (!shop && dice.chance(70))
            s.department = dice.pick(Departments);
        if (dice.chance(70))
            s.title = shop ? QStringLiteral("店主") : NoGyou([&] { return dice.pick(Titles); });
        s.name = PersonName(dice);
        row.Fields.insert(QStringLiteral("Name"), NameValue(s.name));
        break;
    }
    default: {
        // An organisation without a person's name: a temple's office, an association's secretariat.
        s.kind = QStringLiteral("organisation");
        row.Fields.insert(QStringLiteral("Title"), QStringLiteral("団体"));
        row.Fields.insert(QStringLiteral("SelectInfo"), 2);
        s.company = dice.chance(40) ? QStringLiteral("宗教法人　白鷺山　慈眼院")
                                    : NoGyou([&] { return CompanyName(dice, 6 + dice(30)); });
        if (dice.chance(70))
            s.department = dice.pick(Departments);
        break;
    }
    }
    if (!s.company.isEmpty())
        row.Fields.insert(QStringLiteral("Corp"), s.company);
    if (!s.department.isEmpty())
        row.Fields.insert(QStringLiteral("Dptmnt"), s.department);
    if (!s.title.isEmpty())
        row.Fields.insert(QStringLiteral("Post"), s.title);
    s.contacts = MakeContacts(dice, row, domain);
    return s;
}

// Care-of lines that follow a building in one field (and a section after them), with the words that must
// begin a line of their own and the address number the building adds.
struct CareOfAfterBuilding
{
    const char *field, *careOf, *number;
};
inline const CareOfAfterBuilding CareOfsAfterBuildings[] = {
    {"グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付",
     "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付",
     "38-25-2501"},
    {"第2郵便ハウス 501 サウスウィングタワー北館15階 1501号室 総務部気付", "総務部気付", "2-501-15-1501"},
    {"神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付", "山本建設株式会社気付",
     "12-1205"},
    // The blank inside the host's name does not end the care-of words; the firm before the host is not
    // part of them.
    {"ノースゲートビルディング二十二階　株式会社なにわ企画　高橋　誠様方", "高橋誠様方", "22"},
    // The section the mail is for goes on after the care-of words.
    {"ノースポートビル二十三階　受付センター気付　営業部", "受付センター気付　営業部", "23"}};

// Replaces a recipient's stored text and the text its face must show.
inline void SetText(Recipient& r, const char* field, const QString& value)
{
    const QString key = QLatin1String(field);
    const QString old = r.row.Fields.value(key).toString();
    if (!old.isEmpty())
        r.texts.removeOne(old);
    if (value.isEmpty()) {
        r.row.Fields.remove(key);
    } else {
        r.row.Fields.insert(key, value);
        r.texts << value;
    }
}

// Replaces the recipient's address; the barcode stays absent for a representative code.
inline void SetAddress(Recipient& r, const QString& postal, const QString& prefecture, const QString& line1,
                       const QString& line2, const QString& number)
{
    const auto field = [&](const char* name) { return r.row.Fields.value(QLatin1String(name)).toString(); };
    r.texts.removeOne(field("Pos"));
    r.texts.removeOne(field("Tdfkn") + field("Adrs1"));
    r.row.Fields.insert(QStringLiteral("Pos"), postal);
    r.row.Fields.insert(QStringLiteral("Tdfkn"), prefecture);
    r.row.Fields.insert(QStringLiteral("Adrs1"), line1);
    r.texts << postal << prefecture + line1;
    SetText(r, "Adrs2", line2);
    SetText(r, "Adrs3", QString());
    r.careOf.clear();
    r.barcode = postal + number.left(13);
}

// Cases beyond the everyday ones, drawn from a dice of their own so that the rest of a seed's book stays as
// it was: a care-of after a building in one field, an address at the fields' limits, 千 and 百 in a lot
// number, Latin letters and an Ｆ floor in a building, a firm of 45 characters, a household of three other
// surnames, and a care-of line (様方 or 気付) for any kind of recipient.
inline void Widen(Dice& dice, Recipient& r)
{
    const int roll = dice(100);
    const bool person = r.kind == QLatin1String("person");
    const QString number = r.barcode.mid(7);
    if (roll < 8) {
        const CareOfAfterBuilding& c = CareOfsAfterBuildings[dice(int(std::size(CareOfsAfterBuildings)))];
        if (!r.careOf.isEmpty() && r.row.Fields.value(QStringLiteral("Adrs2")).toString() == r.careOf)
            SetText(r, "Adrs2", QString());
        SetText(r, "Adrs3", QString::fromUtf8(c.field));
        r.careOf = QString::fromUtf8(c.careOf);
        if (!r.barcode.isEmpty())
            r.barcode = (r.barcode.left(7) + number + u'-' + QLatin1String(c.number)).left(20);
    } else if (roll < 12) {
        // 32, 100 and 116 bytes: every line as long as its field holds.
        SetAddress(r, QStringLiteral("2250012"), QStringLiteral("神奈川県"),
                   QStringLiteral("横浜市青葉区あざみ野南二丁目三番"),
                   QStringLiteral(
                       "十一号　グランドパレスあざみ野南サウスウィングタワー北館東ウイング第三十八号棟二十五"
                       "階二千五百一号室"),
                   QStringLiteral("2-3-11-38-25-2501"));
        SetText(r, "Adrs3",
                QStringLiteral(
                    "株式会社ミドリ総合研究所　東日本営業本部　海洋観測事業部　品質保証課　分析センター"
                    "材料研究グループ　総合受付窓口気付"));
        r.careOf = QStringLiteral("総合受付窓口気付");
    } else if (roll < 18) {
        const int lot = 100 + dice(2900);
        const QString blocks = QStringLiteral("字") + QString::fromUtf8(dice.chance(50) ? "中島" : "南割") +
                               Number(lot, true) + QStringLiteral("番地");
        SetAddress(r, QStringLiteral("9392244"), QStringLiteral("富山県"), QStringLiteral("富山市大字西塩野"),
                   blocks, QString::number(lot));
    } else if (roll < 24) {
        const int chome = 1 + dice(9), ban = 1 + dice(30), go = 1 + dice(40);
        const QString blocks = Number(chome, false) + QStringLiteral("丁目") + Number(ban, false) +
                               QStringLiteral("番") + Number(go, false) + QStringLiteral("号");
        const QString at = QStringLiteral("%1-%2-%3").arg(chome).arg(ban).arg(go);
        // Ｂ棟 is a building named by its letter, ２１Ｆ a floor.
        const struct
        {
            const char *building, *number;
        } buildings[] = {{"Ｂ棟　３０５号室", "B305"},
                         {"ＪＰタワー　２１Ｆ", "-21"},
                         {"見本ビル　５Ｆ", "-5"},
                         {"サンシャインマンションＢ棟　１２Ｆ", "B12"}};
        const auto& b = buildings[dice(int(std::size(buildings)))];
        SetAddress(r, QStringLiteral("1010054"), QStringLiteral("東京都"), QStringLiteral("千代田区神田錦町"),
                   blocks + QStringLiteral("　") + QString::fromUtf8(b.building),
                   at + QLatin1String(b.number));
    } else if (roll < 30 && !person && r.row.Fields.contains(QStringLiteral("CorpKanji"))) {
        SetText(r, "CorpKanji",
                QStringLiteral(
                    "学校法人　東都中央ならびに駿河湾総合ソリューションズ後継者育成振興学園附属病院看護専"
                    "門学校"));
        SetText(r, "Dptmnt", QStringLiteral("看護学部　国際交流センター"));
    } else if (roll < 36 && person && !r.row.Fields.contains(QStringLiteral("Joint1"))) {
        // Three surnames other than the owner's.
        const QString own = r.row.Fields.value(QStringLiteral("NameKanji")).typeId() == QMetaType::QByteArray
                                ? HexTextToWide(r.row.Fields.value(QStringLiteral("NameKanji")).toByteArray())
                                : r.row.Fields.value(QStringLiteral("NameKanji")).toString();
        int i = 0;
        for (const char* other : {"𠮷田 葵", "髙橋 湊", "山﨑 桜", "宮﨑 蒼", "髙木 陽翔"}) {
            const QString joint = QString::fromUtf8(other);
            if (i == 3 || joint.section(u' ', 0, 0) == own.section(u' ', 0, 0))
                continue;
            ++i;
            r.row.Fields.insert(QStringLiteral("Joint%1").arg(i), NameValue(joint));
            r.row.Fields.insert(QStringLiteral("JointPrint%1").arg(i), true);
            r.texts << joint;
        }
    } else if (roll < 46 && r.careOf.isEmpty() && !r.row.Fields.contains(QStringLiteral("Adrs3"))) {
        // 様方 and 気付 for persons and firms alike, on a line of its own.
        QString host = dice.chance(50)
                           ? CompanyName(dice, 6 + dice(10)) + QStringLiteral("気付")
                           : PersonName(dice).replace(u' ', QChar(0x3000)) + QStringLiteral("様方");
        if (ToWide(ToAnsi(host)) != host)
            host.replace(QString::fromUtf8("\U00020BB7"), QStringLiteral("吉"));
        r.careOf = host;
        SetText(r, r.row.Fields.contains(QStringLiteral("Adrs2")) ? "Adrs3" : "Adrs2", host);
    }
}

// Senders beyond the generated ones: a company whose lines run long, organisations without a person, and
// contacts past 63 characters.
inline void WidenSender(Dice& dice, Sender& s)
{
    const int roll = dice(100);
    if (roll >= 45)
        return;
    TMemoryRow& row = s.row;
    const auto contacts = [&](const std::vector<std::pair<QString, QString>>& items) {
        for (int i = 1; i <= 4; ++i)
            for (const char* field : {"Head%1", "Addition%1", "AdditionPrint%1"})
                row.Fields.remove(QString::fromLatin1(field).arg(i));
        s.contacts.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            row.Fields.insert(QStringLiteral("Head%1").arg(i + 1), items[i].first);
            row.Fields.insert(QStringLiteral("Addition%1").arg(i + 1), items[i].second);
            row.Fields.insert(QStringLiteral("AdditionPrint%1").arg(i + 1), true);
            s.contacts << items[i].first + items[i].second;
        }
    };
    if (roll >= 33) {
        contacts({{QStringLiteral("E-Mail"),
                   QStringLiteral("contact.desk.office.of.the.secretariat@long-company-name-examples.jp")},
                  {QStringLiteral("URL"), QStringLiteral("https://www.marutaka-seiki.example.co.jp")}});
        return;
    }
    for (const char* field :
         {"Name", "Corp", "Dptmnt", "Post", "Joint1", "Joint2", "Joint3", "Joint4", "Joint5", "JointPrint1",
          "JointPrint2", "JointPrint3", "JointPrint4", "JointPrint5"})
        row.Fields.remove(QLatin1String(field));
    s.joints.clear();
    s.name.clear();
    s.title.clear();
    s.department.clear();
    row.Fields.insert(QStringLiteral("SelectInfo"), 2);
    row.Fields.insert(QStringLiteral("Title"), QStringLiteral("会社"));
    if (roll < 15) {
        s.kind = QStringLiteral("firm");
        s.company = QStringLiteral("丸髙精機株式会社");
        s.department = QStringLiteral("東日本営業本部　第二営業部");
        s.title = QStringLiteral("代表取締役社長");
        s.name = QStringLiteral("長谷部 喜代治郎");
        row.Fields.insert(QStringLiteral("Name"), NameValue(s.name));
        contacts({{QStringLiteral("TEL"), QStringLiteral("0312345678")},
                  {QStringLiteral("FAX"), QStringLiteral("0312345679")},
                  {QStringLiteral("URL"), QStringLiteral("https://www.marutaka-seiki.example.co.jp")}});
    } else {
        s.kind = QStringLiteral("organisation");
        row.Fields.insert(QStringLiteral("Title"), QStringLiteral("団体"));
        if (roll < 25) {
            s.company = QStringLiteral("特定非営利活動法人　ふるさと里山ネットワーク");
            s.department = QStringLiteral("事務局");
        } else {
            s.company = QStringLiteral("一般財団法人　伝統工芸ならびに後継者育成振興財団");
        }
    }
    row.Fields.insert(QStringLiteral("Corp"), s.company);
    if (!s.department.isEmpty())
        row.Fields.insert(QStringLiteral("Dptmnt"), s.department);
    if (!s.title.isEmpty())
        row.Fields.insert(QStringLiteral("Post"), s.title);
}

inline void SetField(Table& t, const QString& name, const QVariant& value)
{
    TableField field = t.fieldByName(name);
    if (value.typeId() == QMetaType::QByteArray)
        field.setAnsi(value.toByteArray());
    else if (value.typeId() == QMetaType::QString)
        field.setAnsi(ToAnsi(value.toString()));
    else if (value.typeId() == QMetaType::Bool)
        field.setBoolean(value.toBool());
    else
        field.setInteger(value.toLongLong());
}

} // namespace Detail

// The book of a seed: records recipients and senders senders (at least one), each recipient writing with one
// of them or the default; the same seed gives the same book on every run.
inline Book Generate(quint32 seed, int records, int senders)
{
    Detail::Dice dice(seed);
    Book book;
    book.seed = seed;
    senders = qMax(1, senders);
    Detail::Dice wider(seed ^ 0x9E3779B9u);
    for (int i = 0; i < senders; ++i) {
        book.senders.push_back(Detail::MakeSender(dice, i + 1));
        Detail::WidenSender(wider, book.senders.back());
    }
    book.defaultSender = 1 + dice(senders);
    for (int i = 0; i < records; ++i) {
        book.recipients.push_back(
            Detail::MakeRecipient(dice, i + 1, dice.chance(30) ? 0 : 1 + dice(senders)));
        Detail::Widen(wider, book.recipients.back());
    }
    return book;
}

// The sender a recipient's face prints: its own, else the default.
inline const Sender& SenderOf(const Book& book, const Recipient& r)
{
    const qint32 no = qint32(r.row.Number(QStringLiteral("Sender")));
    for (const Sender& s : book.senders)
        if (s.row.RecNo() == no)
            return s;
    for (const Sender& s : book.senders)
        if (s.row.RecNo() == book.defaultSender)
            return s;
    return book.senders.front();
}

// Writes folder + "Adrs.DB", "Sender.DB" and "Sender.ini" (the default sender) through the table engine; the
// recipients' RecNo are the table's, in order from 1 in a new table. False and the reason when it cannot.
inline bool WriteBook(const Book& book, const QString& folder, QString* error)
{
    try {
        QDir().mkpath(folder);
        const QString adrs = folder + QStringLiteral("/Adrs.DB"),
                      sender = folder + QStringLiteral("/Sender.DB");
        for (const QString& path : {adrs, sender})
            if (QFileInfo::exists(path))
                QFile::remove(path);
        Table::createTable(adrs, AdrsTableDef(), TablePassword);
        Table::createTable(sender, SenderTableDef(), TablePassword);
        TableSession session;
        session.addPassword(TablePassword);
        const auto write = [&](const QString& path, const auto& rows, bool autoRecNo) {
            Table t(session);
            t.setTableName(path);
            t.open();
            for (const auto& item : rows) {
                t.append();
                for (auto it = item.row.Fields.constBegin(); it != item.row.Fields.constEnd(); ++it)
                    if (!(autoRecNo && it.key() == QStringLiteral("RecNo")))
                        Detail::SetField(t, it.key(), it.value());
                t.post();
            }
            t.close();
        };
        write(adrs, book.recipients, true);
        write(sender, book.senders, false);
        TMemIniFile ini(folder + QStringLiteral("/Sender.ini"));
        ini.WriteInteger(QStringLiteral("SENDER"), QStringLiteral("Default"), book.defaultSender);
        return ini.UpdateFile(error);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace BookGenerator
