// What one printed face must show, by whose it is, for reading a print's words back: a firm addressed with
// 御中 alone has the company line that carries it as its addressee.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FaceWords {

// A size as the check prints it.
inline std::string Mm(double mm)
{
    return QString::number(mm, 'f', 2).toStdString() + " mm";
}

// The recipient's address, company lines and addressee, the sender's texts (on a reply face, the sender's are
// its addressee's), and the postal codes, which are nobody's text: a digit of one is not taken for a digit of
// an address or a contact.
struct Texts
{
    qint32 key = 0;
    QStringList address, company, addressee, sender, postal;
    QString careOf;
    // The recipient's postal code, the first of postal; empty where it has none.
    QString recipientPostal;
    // The recipient's address fields as stored, blanks and all (the prefecture with the first line).
    QStringList addressFields;
    // How many of the sender's texts, from the first, are its block: company, department, title, name and
    // address; the rest are its joint names and contacts.
    int senderBlock = 0;
    // How many of those, from the first, are its company lines and name (the address lines follow).
    int senderNames = 0;
    // On a reply face, the sender's texts that are its addressee (its name, or a firm's last company line,
    // which 行 follows) and the address and company lines that addressee leads.
    QStringList replyAddressee, replyLed;
};

// Whether one text holds a word: a reply face's addressee ends with 行.
inline bool TextHolds(const QString& one, const QString& word)
{
    return one.contains(word) || (one + QStringLiteral("行")).contains(word);
}

// The kinds that hold a word (0 address, 1 company, 2 addressee, 3 sender, 4 postal), each with the word's
// text among its kind's, -1 where the word stands in more than one of them or runs over two. A word of
// dashes alone tells no text: the print hyphenates telephone numbers, which are stored as digits, so a
// contact's dash would otherwise be taken for the one text that holds a dash (a URL's); a number the print
// hyphenated as one word (06-6475-6084) is the text's that holds its digits.
inline std::vector<std::pair<int, int>> WordOwners(const QString& word, const Texts& t)
{
    std::vector<std::pair<int, int>> owners;
    const QStringList* lists[] = {&t.address, &t.company, &t.addressee, &t.sender, &t.postal};
    const bool dashes = std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'-'; });
    for (int i = 0; i < 5; ++i) {
        // Texts of a kind read on into one another (a name and its honorific), and a reply face's
        // addressee ends with 行.
        const QString joined = lists[i]->join(QString());
        const QString ended = lists[i]->join(QStringLiteral("行")) + QStringLiteral("行");
        if (!joined.contains(word) && !ended.contains(word))
            continue;
        // A text printed twice (one URL as two contacts) holds its words as one text: the first. Postal codes
        // alike stay apart: the recipient's and the sender's.
        int text = -1;
        for (qsizetype k = 0; k < lists[i]->size() && !dashes; ++k)
            if (TextHolds(lists[i]->at(k), word)) {
                if (text >= 0 && (i == 4 || lists[i]->at(k) != lists[i]->at(text))) {
                    text = -1;
                    break;
                }
                if (text < 0)
                    text = int(k);
            }
        owners.push_back({i, text});
    }
    if (owners.empty() && word.contains(u'-') && word.front().isDigit() && word.back().isDigit() &&
        std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'-' || c.isDigit(); }))
        return WordOwners(QString(word).remove(u'-'), t);
    return owners;
}

// The text a word is measured as, by its kind (0 address, 1 company, 2 addressee, 3 sender) and its place
// among the kind's: the one kind that holds it, its place -1 where more than one of the kind's texts (not
// alike) hold it or it runs over two. On a label (label: the face is a sheet's piece) the recipient's postal
// code is measured too, as (4, 0): the arrangement sizes it as a line. None where the word could be more than
// one kind's or is none's (another postal code, 行, a word run over two texts of different kinds).
inline std::optional<std::pair<int, int>> MeasuredAs(const QString& word, const Texts& t, bool label)
{
    const std::vector<std::pair<int, int>> owners = WordOwners(word, t);
    if (owners.size() != 1)
        return std::nullopt;
    if (owners.front().first < 4)
        return owners.front();
    if (label && owners.front().second == 0 && !t.recipientPostal.isEmpty())
        return owners.front();
    return std::nullopt;
}

// The texts of a kind that a word runs over where none of them holds it alone (an address whose lines the
// print reads on into one line): those its one place in the kind's texts read on touches. Empty where one
// text holds it, where it stands at more than one place, or nowhere.
inline std::vector<int> RunOverTexts(const QString& word, const QStringList& texts)
{
    std::vector<int> over;
    if (word.isEmpty() || std::any_of(texts.begin(), texts.end(), [&](const QString& one) {
            return one.contains(word);
        }))
        return over;
    const QString joined = texts.join(QString());
    const qsizetype at = joined.indexOf(word);
    if (at < 0 || joined.indexOf(word, at + 1) >= 0)
        return over;
    qsizetype from = 0;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        const qsizetype to = from + texts[k].size();
        if (from < at + word.size() && to > at && to > from)
            over.push_back(int(k));
        from = to;
    }
    return over;
}

// The one text that holds a column's run of glyphs, as its kind (0 to 3) and its place among the kind's; none
// where no one text does. A run that texts of one kind read on hold at one place (a title and the name under
// it) is the text's that its glyph at `at` (its place in the run, in UTF-16 units) falls in. A telephone
// number is stored without the dashes the print sets in it.
inline std::optional<std::pair<int, int>> RunOwner(const QString& run, const Texts& t, qsizetype at = -1)
{
    // The run as printed and without its dashes, each read once.
    const QString undashed = QString(run).remove(u'-');
    const std::vector<std::pair<int, int>> owners = WordOwners(run, t);
    const std::pair<QString, std::vector<std::pair<int, int>>> read[] = {
        {run, owners}, {undashed, undashed.size() < run.size() ? WordOwners(undashed, t) : owners}};
    for (const auto& [text, owners] : read)
        if (owners.size() == 1 && owners.front().first < 4 && owners.front().second >= 0)
            return owners.front();
    const QStringList* lists[] = {&t.address, &t.company, &t.addressee, &t.sender};
    for (const auto& [text, owners] : read) {
        if (at < 0 || at >= run.size() || owners.size() != 1 || owners.front().first >= 4)
            continue;
        const QStringList& texts = *lists[owners.front().first];
        if (RunOverTexts(text, texts).empty())
            continue;
        // The glyph's place in the kind's texts read on; a dash the print set stands with what follows it.
        const qsizetype place = texts.join(QString()).indexOf(text) + at -
                                (text.size() < run.size() ? run.left(at).count(u'-') : 0);
        qsizetype from = 0;
        for (qsizetype k = 0; k < texts.size(); from += texts[k].size(), ++k)
            if (place >= from && place < from + texts[k].size())
                return std::pair(owners.front().first, int(k));
    }
    return std::nullopt;
}

// Whether an addressee whose largest em is addressee mm leads lines whose largest is led mm (1.1 times) as a
// print holds it: a thousandth's allowance, no more (the words' heights go by whole printer pixels, so a
// pixel short of the lead reads a few thousandths short). True where the lines print nothing.
inline bool AddresseeLeads(double addressee, double led)
{
    return led <= 0 || addressee * 1.001 >= 1.1 * led;
}

// Whether a reply face's addressee leads (1.1 times) the address and company lines beside it, by the ems of
// the words it prints: a word that both the addressee's and the led texts hold is neither's. True where
// either prints none.
inline bool ReplyAddresseeLeads(const std::vector<std::pair<QString, double>>& words, const Texts& t)
{
    const QString addressee = t.replyAddressee.join(QStringLiteral("行")) + QStringLiteral("行");
    const QString led = t.replyLed.join(QString());
    double most = 0, ledMost = 0;
    for (const auto& [word, em] : words) {
        const bool inAddressee = addressee.contains(word), inLed = led.contains(word);
        if (inAddressee && !inLed)
            most = std::max(most, em);
        else if (inLed && !inAddressee)
            ledMost = std::max(ledMost, em);
    }
    return most <= 0 || ledMost <= 0 || most >= 1.1 * ledMost - 0.01;
}

// A firm addressed with 御中 alone: the company line that carries it is the addressee, whose lead over the
// address and the other company line a print keeps.
inline void FirmAddressee(Texts& t)
{
    if (t.addressee != QStringList{QStringLiteral("御中")})
        return;
    t.company.removeAll(QString());
    if (!t.company.isEmpty())
        t.addressee.prepend(t.company.takeLast());
}

// The widest gap that parts boxes into groups standing apart: boxes within reach of each other are joined,
// the first box's group is the block and every box outside it is parted from it by its nearest gap; 0
// where all stand together. Gaps and reach in the boxes' unit.
inline double PartedBy(const std::vector<QRectF>& boxes, double reach)
{
    const auto gap = [](const QRectF& a, const QRectF& b) {
        const double dx = qMax(0.0, qMax(a.left() - b.right(), b.left() - a.right()));
        const double dy = qMax(0.0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
        return std::hypot(dx, dy);
    };
    if (boxes.size() < 2)
        return 0;
    std::vector<bool> joined(boxes.size(), false);
    joined[0] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = 0; j < boxes.size() && !joined[i]; ++j)
                if (joined[j] && gap(boxes[i], boxes[j]) <= reach)
                    joined[i] = grew = true;
    }
    double parted = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (joined[i])
            continue;
        double nearest = std::numeric_limits<double>::max();
        for (size_t j = 0; j < boxes.size(); ++j)
            if (joined[j])
                nearest = qMin(nearest, gap(boxes[i], boxes[j]));
        parted = qMax(parted, nearest);
    }
    return parted;
}

// A word placed on a face as one kind's, and its em, in the unit of its box.
struct PlacedWord
{
    QRectF box;
    double em = 0;
};

// Of the kinds that hold a word alike (a department both the sender and the recipient print), the one whose
// words placed on the face stand nearest it, nearer by more than an em than any other's; -1 where none does
// or no kind has a word placed. A gap counts in the placed word's ems (scaled to the word's): a text stands
// among words of its own size, so an addressee's glyph two and a half ems from the rest of its name is the
// name's, not a sender's line a sixth its size standing half as far (seven of the line's ems). Boxes in one
// unit, em in it too.
inline int NearestKind(const QRectF& word, const std::vector<std::pair<int, std::vector<PlacedWord>>>& placed,
                       double em)
{
    const auto gap = [](const QRectF& a, const QRectF& b) {
        const double dx = qMax(0.0, qMax(a.left() - b.right(), b.left() - a.right()));
        const double dy = qMax(0.0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
        return std::hypot(dx, dy);
    };
    int kind = -1;
    double nearest = std::numeric_limits<double>::max(), next = nearest;
    for (const auto& [k, words] : placed)
        for (const PlacedWord& other : words) {
            if (other.em <= 0)
                continue;
            const double g = gap(word, other.box) * em / other.em;
            if (g < nearest) {
                if (k != kind)
                    next = nearest;
                nearest = g;
                kind = k;
            } else if (k != kind) {
                next = qMin(next, g);
            }
        }
    return kind >= 0 && next - nearest > em ? kind : -1;
}

// A word placed on a face as one kind's: its text, its place among the kind's texts (-1 where more than one
// of them holds it) and where it stands.
struct TakenWord
{
    QString text;
    int index = -1;
    PlacedWord at;
};

// Of the kinds that hold a word alike, the one whose placed words stand nearest it (NearestKind): for a kind
// with one text that holds it, that text's words where they print (a name both print, 小林, beside the rest
// of its name), else the kind's. A text's words are those taken as its own and those its kind took without a
// text that it holds: a FAX's 9 stands among digits that its TEL holds too, not only by the letters FAX.
// A recipient's kind with no word placed (a company line that is the shared word alone) stands among the
// recipient's other words.
inline int OwningKind(const QString& word, const QRectF& box, double em, const Texts& t,
                      const std::array<std::vector<TakenWord>, 4>& placed)
{
    const QStringList* lists[] = {&t.address, &t.company, &t.addressee, &t.sender};
    std::vector<std::pair<int, std::vector<PlacedWord>>> near;
    for (const auto& [kind, index] : WordOwners(word, t)) {
        if (kind >= 4)
            continue;
        std::vector<PlacedWord> own, all;
        for (const TakenWord& w : placed[size_t(kind)]) {
            all.push_back(w.at);
            if (index < 0)
                continue;
            if (w.index == index || (w.index < 0 && TextHolds(lists[kind]->at(index), w.text)))
                own.push_back(w.at);
        }
        if (all.empty() && kind < 3)
            for (int other = 0; other < 3; ++other)
                for (const TakenWord& w : placed[size_t(other)])
                    all.push_back(w.at);
        near.push_back({kind, own.empty() ? all : own});
    }
    return NearestKind(box, near, em);
}

// Two builds printing a face alike read the same ems; sizes step by whole pixels of the design (a pixel is
// 1.6 % of a 16 mm name), so an addressee is smaller than another build's only past this share.
constexpr double AddresseeNoise = 0.02;

// A face's addressee as a print shows it: the least em of its name lines (a firm's, its 御中 line), the
// largest em of the address and company lines it leads, where it has a care-of, whether that stands on a
// line of its own as the face's frames tell, or what is wrong with where it stands as its words tell, and
// whether the addressee leads.
struct Addressee
{
    double em = 0, led = 0;
    bool careOfKept = false;
    std::string careOfTold;
    bool leads = true;
};

// A face with a larger barcode than the one compared: its choice's name and the least recipient line each
// build prints on it.
struct LargerFace
{
    std::string choice;
    double mine = 0, theirs = 0;
};

// Whether this build's addressee reads smaller than the other build's past the noise and, where it does, the
// promise that needs it (empty where none): this build's face without the barcode or with a smaller one
// (earlier: its choice's name and addressee) reads as small already; the face reads its least recipient line
// (least: this build's, the other's) as large as with a larger barcode where the other build read it smaller
// than its own face with that barcode (a smaller barcode, or none, reads no smaller than a larger one); the
// address grew and the addressee stands at its lead over it; the addressee leads where the other build's
// did not, and its least line (a title) stands no larger than the lines it leads, held with them; this
// build sets the care-of on a line of its own where the other does not; its least recipient line reads
// larger than the other's by more than the addressee lost, the addressee leading; or (a label, ample: the
// least line a label keeps as room to spare, 0 elsewhere) its least recipient line stands at or above ample
// where the other's stood short of it, larger past the noise, the addressee leading.
inline std::optional<std::string> AddresseeSmaller(const Addressee& mine, const Addressee& theirs,
                                                   const std::vector<std::pair<std::string, double>>& earlier,
                                                   std::pair<double, double> least = {},
                                                   const std::vector<LargerFace>& larger = {},
                                                   double ample = 0)
{
    if (mine.em <= 0 || theirs.em <= 0 || mine.em >= theirs.em * (1 - AddresseeNoise))
        return std::nullopt;
    std::string sizes; // the nearest smaller choice that reads as small
    for (const auto& [choice, em] : earlier)
        if (em > 0 && em < theirs.em * (1 - AddresseeNoise))
            sizes = "sizes (" + Mm(em) + " with " + choice + ")";
    if (!sizes.empty())
        return sizes;
    // The promise holds here and not on the other build's face: this face's least line grew to the larger
    // barcode's, where the other's stayed below its own.
    const auto [here, there] = least;
    for (const LargerFace& face : larger)
        if (here > 0 && there > 0 && face.mine > 0 && face.theirs > 0 && here >= face.mine - 0.01 &&
            there < face.theirs - 0.01 && here > there + 0.01)
            return "sizes (the least line " + Mm(here) + " as with " + face.choice + ", the other build's " +
                   Mm(there) + " below its " + Mm(face.theirs) + ")";
    // The lead bounds the addressee from below only: it tells only where the addressee stands at its lead
    // over an address that grew, not where it fell further than that.
    if (mine.led > theirs.led * (1 + AddresseeNoise) && mine.em >= 1.1 * mine.led - 0.01 &&
        mine.em <= 1.1 * mine.led * (1 + AddresseeNoise))
        return "leads (the address grew from " + Mm(theirs.led) + " to " + Mm(mine.led) + ", the addressee " +
               QString::number(mine.em / mine.led, 'f', 2).toStdString() + "x it)";
    if (mine.leads && !theirs.leads && mine.led > 0 && mine.em <= mine.led * (1 + AddresseeNoise))
        return "leads (the other build's addressee did not lead; its least line " + Mm(mine.em) +
               " held with the lines it leads, " + Mm(mine.led) + ")";
    if (mine.careOfKept && !theirs.careOfTold.empty())
        return "careof (" + theirs.careOfTold + ")";
    // The face's least recipient line reads larger than the other build's past the noise, the addressee still
    // leading: the room it took from the addressee went to the least text, where the least gained more than
    // the addressee lost (the least times the addressee no smaller).
    if (mine.leads && here > 0 && there > 0 && here > there * (1 + AddresseeNoise) &&
        here * mine.em >= there * theirs.em)
        return "legible (the least recipient line " + Mm(here) + " against " + Mm(there) +
               ", the addressee leading)";
    if (ample > 0 && mine.leads && there > 0 && here >= ample - 0.01 && there < ample - 0.01 &&
        here > there * (1 + AddresseeNoise))
        return "legible (the least recipient line " + Mm(here) + ", ample, against " + Mm(there) +
               " short of " + Mm(ample) + ", the addressee leading)";
    return std::string();
}

// A face with a larger barcode than the one compared: its choice's name, the least em this build prints there
// of the text found smaller, and each build's least recipient and sender texts here and there (of the
// texts it prints on both).
struct LargerLeasts
{
    std::string choice;
    double text = 0;
    std::array<double, 2> mineHere{}, mine{}, theirsHere{}, theirs{};
};

// Whether a recipient's or sender's text this build prints smaller than the other build (here: its least
// em) is needed by a larger barcode's face: this build reads it as small there and keeps the face's least
// recipient and sender texts no smaller than there, where the other build read one of them smaller than its
// own face with that barcode (a smaller barcode, or none, reads no smaller than a larger one). Empty where
// none is.
inline std::string SmallerAsALargerFace(double here, const std::vector<LargerLeasts>& larger)
{
    const char* const kinds[] = {"recipient", "sender"};
    for (const LargerLeasts& face : larger) {
        if (here <= 0 || face.text <= 0 || face.text > here + 0.01)
            continue;
        bool kept = true;
        for (size_t k = 0; k < 2; ++k)
            kept = kept && (face.mine[k] <= 0 || face.mineHere[k] >= face.mine[k] - 0.01);
        for (size_t k = 0; kept && k < 2; ++k)
            if (face.theirsHere[k] > 0 && face.theirsHere[k] < face.theirs[k] - 0.01)
                return "sizes (as with " + face.choice + ", the other build's " + kinds[k] + " " +
                       Mm(face.theirsHere[k]) + " below its " + Mm(face.theirs[k]) + ")";
    }
    return std::string();
}

// The sender reads clearly below the addressee: its largest em at most this share of the addressee's.
constexpr double SenderBelowAddressee = 0.85;

// Whether a text's em stands held at a bound from below: no further below it than the step a frame narrowed
// across takes, a pixel of the design (25.4/96 mm; sizes across step by whole pixels of a frame's width), or
// 3 % of the bound where that is more.
inline bool HeldBelow(double em, double bound)
{
    return em >= bound - std::max(0.03 * bound, 25.4 / 96);
}

// Whether a smaller sender is needed by that bound on this build's face: its largest text stands at the bound
// (within a pixel step, 3 %) of this build's addressee, which the other build's sender (theirLeast, its least
// em) passes, while on the other build's face its sender stood clear below its own addressee. Empty where
// it is not.
inline std::string SenderHeldByAddressee(double mySenderMost, double myAddressee, double theirLeast,
                                         double theirSenderMost, double theirAddressee)
{
    const double ceiling = SenderBelowAddressee * myAddressee;
    if (myAddressee <= 0 || theirAddressee <= 0 || mySenderMost <= 0 || mySenderMost < 0.97 * ceiling ||
        mySenderMost > ceiling * 1.001 || theirLeast <= ceiling ||
        theirSenderMost >= 0.97 * SenderBelowAddressee * theirAddressee)
        return std::string();
    return "sender (below 0.85x the addressee, " + Mm(myAddressee) + ", where the other build's was " +
           Mm(theirAddressee) + ")";
}

// A card prints its names and company lines no smaller than its address lines. Where this build's address
// (its largest line) stands at its names' least (within a pixel step) while the other build's reads above its
// own names, that order needs the smaller address. Empty where it does not.
inline std::string AddressHeldByNames(double myNames, double myAddress, double theirNames, double theirAddress)
{
    if (myNames <= 0 || myAddress <= 0 || theirNames <= 0 || theirAddress <= 0 ||
        myAddress > myNames * 1.001 || !HeldBelow(myAddress, myNames) || theirAddress <= theirNames + 0.01)
        return std::string();
    return "order (the card's address no larger than its names, " + Mm(myNames) +
           ", where the other build's reads " + Mm(theirAddress) + " beside " + Mm(theirNames) + ")";
}

} // namespace FaceWords
