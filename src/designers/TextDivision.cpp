// Text frames sharing a room across by the lines they need, measured on their renderings.
#include "designers/TextDivision.h"

#include "designers/BandSpans.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A little above the floor, so that a text rounded to pixels still reads at it.
constexpr double Headroom = 1.04;
constexpr int MaxRounds = 12;
// A card's contacts read at most this share of its address's size.
constexpr double ContactShare = 0.97;
// The names lead the other texts by this much where the room allows.
constexpr double DivisionNameLead = 1.2;

bool nameFamily(TTextRole role)
{
    return role != TTextRole::Postal && role != TTextRole::Line && role != TTextRole::Contact;
}

bool lineRole(TTextRole role)
{
    return role == TTextRole::Line || role == TTextRole::Contact;
}

bool companyLine(TTextRole role)
{
    return role == TTextRole::Company || role == TTextRole::Department || role == TTextRole::Title;
}

size_t companyIndex(TTextRole role)
{
    return size_t(int(role) - int(TTextRole::Company));
}

// The text heights a frame wants across: each address line, each name with its company lines, one for the
// others.
double memberWantedUnits(const TMetaRect* frame)
{
    if (const auto* address = dynamic_cast<const TAddressRect*>(frame)) {
        double units = 0;
        for (int i = 0; i < 3; ++i)
            units += address->GetLine(i).isEmpty() ? 0 : 1.1;
        return units;
    }
    if (const auto* name = dynamic_cast<const TNameRect*>(frame)) {
        const bool company = name->NameKind() == NameKindCompany;
        double units = name->Name().isEmpty() ? 0 : 1.125 * (1 + (company ? 0 : name->GetJointCount()));
        if (company)
            for (const QString& line :
                 {name->Company(), name->GetCorpLine(0), name->GetCorpLine(1), name->GetCorpLine(2)})
                units += line.isEmpty() ? 0 : 0.8;
        return units;
    }
    return 1;
}

struct TMember
{
    TDividedText text;
    double weight = 0;
    double least = -1; // the least em in mm; -1 when it draws nothing
    double most = -1;
};

void measureMember(TMember& member)
{
    const auto [least, most] = EmRangeMm(*member.text.Frame);
    member.least = least;
    member.most = most;
}

TTextScore score(const std::vector<TMember>& members)
{
    double least = 100;
    double lines = 0;
    double names = 100;
    double address = 100;
    double contacts = 0;
    // The least and the largest em of each company line.
    std::array<std::pair<double, double>, 3> corp{{{100, 0}, {100, 0}, {100, 0}}};
    for (const TMember& m : members) {
        if (m.weight <= 0)
            continue;
        // A text that draws nothing reads at none.
        least = std::min(least, std::max(m.least, 0.0) / m.text.FloorMm);
        if (m.least < 0)
            continue;
        if (m.text.Role == TTextRole::Line)
            address = std::min(address, m.least);
        if (m.text.Role == TTextRole::Contact)
            contacts = std::max(contacts, m.most);
        if (lineRole(m.text.Role))
            lines = std::max(lines, m.most);
        else if (nameFamily(m.text.Role))
            names = std::min(names, m.least);
        if (companyLine(m.text.Role)) {
            auto& [low, high] = corp[companyIndex(m.text.Role)];
            low = std::min(low, m.least);
            high = std::max(high, m.most);
        }
    }
    bool order = names + 0.001 >= lines && (address == 100 || contacts <= address * ContactShare + 0.001);
    for (size_t i = 1; i < corp.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            order = order &&
                    (corp[i].second == 0 || corp[j].first == 100 || corp[j].first + 0.001 >= corp[i].second);
    return {std::min(least, 1.0), order, least};
}

class TDivision
{
public:
    TDivision(const TRect& room, bool acrossX, const std::vector<TDividedText>& texts,
              const std::vector<TDividedText>& fixed)
        : m_acrossX(acrossX), m_across(acrossOf(room, acrossX)), m_along(alongOf(room, acrossX))
    {
        for (const TDividedText& text : texts)
            m_members.push_back({text, HasText(text.Frame) ? memberWantedUnits(text.Frame) : 0});
        for (const TDividedText& text : fixed) {
            m_fixed.push_back({text, 1});
            measureMember(m_fixed.back());
        }
        // In the designed order across: down the room, or from right to left in vertical writing; frames side
        // by side along each take a line of their own. The company lines read in their own order in the places
        // they take.
        std::stable_sort(m_members.begin(), m_members.end(), [&](const TMember& a, const TMember& b) {
            const TSpan sa = acrossOf(a.text.Frame->GetDesignRect(), m_acrossX);
            const TSpan sb = acrossOf(b.text.Frame->GetDesignRect(), m_acrossX);
            return m_acrossX ? sa.from + sa.to > sb.from + sb.to : sa.from + sa.to < sb.from + sb.to;
        });
        std::vector<size_t> places;
        std::vector<TMember> lines;
        for (size_t i = 0; i < m_members.size(); ++i)
            if (companyLine(m_members[i].text.Role)) {
                places.push_back(i);
                lines.push_back(m_members[i]);
            }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TMember& a, const TMember& b) { return a.text.Role < b.text.Role; });
        for (size_t i = 0; i < places.size(); ++i)
            m_members[places[i]] = lines[i];
    }

    TTextScore Divide()
    {
        if (m_members.empty())
            return {0, false, 0};
        TTextScore best{-1, false, -1};
        std::vector<double> bestWeights;
        std::vector<std::pair<double, double>> bestEms, bestKept;
        std::vector<std::pair<std::vector<double>, TKept>> outOfOrder;
        for (int round = 0; round < MaxRounds; ++round) {
            apply();
            const TTextScore now = scored();
            // Rounds that score alike (the least text held where it stands) differ in the texts above it: a
            // later one is kept where no text reads smaller and one reads larger, as shared and as printed,
            // their order kept (an address line narrowed to the other's size may read a pixel step below it).
            bool tieLarger = false;
            if (now == best && readLarger(ems(), bestEms)) {
                if (bestKept.empty())
                    bestKept = keptEms(bestWeights);
                const std::vector<double> weights = this->weights();
                const std::vector<std::pair<double, double>> kept = keptEms(weights);
                tieLarger = readLarger(kept, bestKept);
                if (tieLarger)
                    bestKept = kept;
            }
            if (now > best || tieLarger) {
                if (now > best)
                    bestKept.clear();
                best = now;
                bestEms = ems();
                bestWeights = weights();
            }
            // A round whose lines read a little larger than the names scores out of order, yet prints in
            // order once they are narrowed to them: weighed as it prints too.
            if (!std::get<1>(now)) {
                const std::vector<double> weights = this->weights();
                outOfOrder.push_back({weights, keptReading(weights)});
            }
            if (!adjustWeights())
                break;
        }
        // Such a round is kept where, as printed, it reads no worse than the best round and no text smaller,
        // one larger.
        if (!outOfOrder.empty()) {
            TKept chosen = keptReading(bestWeights);
            for (const auto& [weights, kept] : outOfOrder)
                if (kept.Score >= chosen.Score && readLarger(kept.Ems, chosen.Ems)) {
                    chosen = kept;
                    bestWeights = weights;
                }
        }
        for (size_t i = 0; i < m_members.size(); ++i)
            m_members[i].weight = bestWeights[i];
        apply();
        keepOrder();
        return scored();
    }

    // The texts narrowed where they stand to keep their order, none moved.
    TTextScore KeepInPlace()
    {
        for (TMember& m : m_members)
            measureMember(m);
        keepOrder();
        return scored();
    }

private:
    // Whether members read no smaller anywhere at the ems given (each member's least and largest, in order)
    // than at than, and larger somewhere.
    static bool readLarger(const std::vector<std::pair<double, double>>& at,
                           const std::vector<std::pair<double, double>>& than)
    {
        bool larger = false;
        for (size_t i = 0; i < at.size(); ++i) {
            if (at[i].first < than[i].first - 0.001 || at[i].second < than[i].second - 0.001)
                return false;
            larger = larger || at[i].first > than[i].first + 0.001 || at[i].second > than[i].second + 0.001;
        }
        return larger;
    }

    std::vector<double> weights() const
    {
        std::vector<double> out;
        for (const TMember& m : m_members)
            out.push_back(m.weight);
        return out;
    }

    struct TKept
    {
        TTextScore Score;
        std::vector<std::pair<double, double>> Ems;
    };

    // The score and ems the members print at shared by the weights given, their order kept; the members are
    // left shared by their own weights as before.
    TKept keptReading(const std::vector<double>& weights)
    {
        const std::vector<double> own = this->weights();
        for (size_t i = 0; i < m_members.size(); ++i)
            m_members[i].weight = weights[i];
        apply();
        keepOrder();
        TKept out{scored(), ems()};
        for (size_t i = 0; i < m_members.size(); ++i)
            m_members[i].weight = own[i];
        apply();
        return out;
    }

    std::vector<std::pair<double, double>> keptEms(const std::vector<double>& weights)
    {
        return keptReading(weights).Ems;
    }

    std::vector<std::pair<double, double>> ems() const
    {
        std::vector<std::pair<double, double>> out;
        for (const TMember& m : m_members)
            out.push_back({m.least, m.most});
        return out;
    }

    TTextScore scored() const
    {
        std::vector<TMember> all = m_members;
        all.insert(all.end(), m_fixed.begin(), m_fixed.end());
        return score(all);
    }

    TRect make(TSpan across, TSpan along) const { return rectOf(m_acrossX, across, along); }

    // Each member's extent across at the given height of a weight unit. Equal weights take equal extents, so
    // that lines alike (a TEL and a FAX line) read at one size: the pixels the rounding leaves go to whole
    // sets of equal weight, the larger fractions first, and what none can take stays blank at the far end.
    std::vector<qint32> shareExtents(double unitHeight) const
    {
        std::vector<qint32> extents(m_members.size(), 0);
        std::vector<size_t> filled;
        double left = 0;
        for (size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].weight > 0) {
                const double exact = m_members[i].weight * unitHeight;
                extents[i] = qint32(std::floor(exact));
                left += exact - extents[i];
                filled.push_back(i);
            }
        qint32 spare = qint32(std::round(left));
        const auto fraction = [&](size_t i) { return m_members[i].weight * unitHeight - extents[i]; };
        std::stable_sort(filled.begin(), filled.end(),
                         [&](size_t a, size_t b) { return fraction(a) > fraction(b); });
        std::vector<bool> given(m_members.size(), false);
        for (const size_t i : filled) {
            if (given[i])
                continue;
            std::vector<size_t> alike;
            for (const size_t j : filled)
                if (std::abs(m_members[j].weight - m_members[i].weight) <= 1e-9 * m_members[i].weight)
                    alike.push_back(j);
            for (const size_t j : alike)
                given[j] = true;
            if (qint32(alike.size()) > spare)
                continue;
            for (const size_t j : alike)
                ++extents[j];
            spare -= qint32(alike.size());
        }
        return extents;
    }

    // Shares the room across by the weights: lines of one text height, an empty frame none. A frame's margins
    // are blank: the rects overlap by them, their text a small gap apart.
    void apply()
    {
        double units = 0;
        int filled = 0;
        for (const TMember& m : m_members)
            if (m.weight > 0) {
                units += m.weight;
                ++filled;
            }
        if (units <= 0)
            return;
        const double room = double(m_across.to - m_across.from) - double(TextGap) * (filled - 1);
        const std::vector<qint32> extents = shareExtents(room / units);
        qint32 at = m_acrossX ? m_across.to : m_across.from;
        for (size_t i = 0; i < m_members.size(); ++i) {
            TMember& m = m_members[i];
            if (m.weight <= 0) {
                m.text.Frame->SetDesignRect(TRect{});
                continue;
            }
            const qint32 extent = extents[i];
            const TSpan text = m_acrossX ? TSpan{at - extent, at} : TSpan{at, at + extent};
            at = m_acrossX ? text.from - TextGap : text.to + TextGap;
            m.text.Frame->SetDesignRect(make({text.from - FrameMargin, text.to + FrameMargin}, m_along));
        }
        for (TMember& m : m_members)
            measureMember(m);
    }

    // A text reads about in proportion to its share: those below the floor, and names and company lines
    // below what they must lead, grow; the others give room up. False when every text is settled.
    bool adjustWeights()
    {
        double lines = 0;
        double contacts = 0;
        double others = 0; // the largest text but the names
        std::array<double, 3> corp{};
        for (const TMember& m : m_members) {
            if (m.weight <= 0 || m.least < 0)
                continue;
            if (m.text.Role != TTextRole::Name)
                others = std::max(others, m.most);
            if (lineRole(m.text.Role))
                lines = std::max(lines, m.most);
            if (m.text.Role == TTextRole::Contact)
                contacts = std::max(contacts, m.most);
            if (companyLine(m.text.Role))
                corp[companyIndex(m.text.Role)] = std::max(corp[companyIndex(m.text.Role)], m.most);
        }
        bool settled = true;
        for (TMember& m : m_members) {
            if (m.weight <= 0)
                continue;
            double need = m.least > 0 ? m.text.FloorMm * Headroom / m.least : 2.0;
            if (m.least > 0 && nameFamily(m.text.Role)) {
                need = std::max(need, lines * 1.01 / m.least);
                // A company line leads the lines after it.
                for (int after = int(m.text.Role) + 1; after <= int(TTextRole::Title); ++after)
                    need = std::max(need, corp[companyIndex(TTextRole(after))] * 1.01 / m.least);
            }
            if (m.least > 0 && m.text.Role == TTextRole::Line)
                need = std::max(need, contacts / ContactShare / m.least);
            // The name's own size is its largest text (its company lines in a name frame read smaller).
            if (m.most > 0 && m.text.Role == TTextRole::Name)
                need = std::max(need, others * DivisionNameLead / m.most);
            const double factor = std::clamp(need, 0.6, 1.8);
            if (factor > 1.0 || factor < 0.95) {
                m.weight *= factor;
                settled = false;
            }
        }
        return !settled;
    }

    // Narrows a text across, about its middle, so that it reads no larger than target, yet not below its
    // floor.
    void narrowTo(TMember& m, double target)
    {
        if (m.most <= target * 1.001)
            return;
        if (const std::optional<TRect> narrowed =
                NarrowedAcross(*m.text.Frame, m_acrossX, target, m.text.FloorMm))
            m.text.Frame->SetDesignRect(*narrowed);
        measureMember(m);
    }

    // Where the shares could not set it, each company line keeps to the one before it, the lines to the
    // names' size, the address lines to one size and a card's contacts below its address; the room they do not need stays blank about them.
    // The company lines first: a line narrowed to the one before it may read a pixel step below it.
    void keepOrder()
    {
        for (const TTextRole role : {TTextRole::Department, TTextRole::Title}) {
            double before = 100;
            for (const TMember& m : m_members)
                if (m.weight > 0 && m.least > 0 && companyLine(m.text.Role) && int(m.text.Role) < int(role))
                    before = std::min(before, m.least);
            if (before == 100)
                continue;
            for (TMember& m : m_members)
                if (m.weight > 0 && m.least > 0 && m.text.Role == role)
                    narrowTo(m, std::max(before, m.text.FloorMm));
        }
        double names = 100;
        for (const TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && nameFamily(m.text.Role))
                names = std::min(names, m.least);
        if (names == 100)
            return;
        double address = 100;
        for (TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && m.text.Role == TTextRole::Line) {
                narrowTo(m, std::max(names, m.text.FloorMm));
                address = std::min(address, m.least);
            }
        // One address reads at one size over its frames.
        double addressLines = 100;
        for (const TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && dynamic_cast<const TAddressRect*>(m.text.Frame))
                addressLines = std::min(addressLines, m.least);
        for (TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && dynamic_cast<const TAddressRect*>(m.text.Frame))
                narrowTo(m, std::max(addressLines, m.text.FloorMm));
        for (TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && m.text.Role == TTextRole::Contact)
                narrowTo(m, std::max(std::min(names, address * ContactShare), m.text.FloorMm));
    }

    const bool m_acrossX;
    const TSpan m_across;
    const TSpan m_along;
    std::vector<TMember> m_members;
    std::vector<TMember> m_fixed;
};

} // namespace

bool TextsRead(const TTextScore& score)
{
    return std::get<0>(score) >= 1.0 - 0.0025 && std::get<1>(score);
}

bool HasText(const TMetaRect* frame)
{
    if (const auto* postal = dynamic_cast<const TPosRect*>(frame))
        return !postal->Text().isEmpty();
    if (const auto* address = dynamic_cast<const TAddressRect*>(frame))
        return !(address->GetLine(0) + address->GetLine(1) + address->GetLine(2)).isEmpty();
    if (const auto* name = dynamic_cast<const TNameRect*>(frame))
        return !(name->Name() + name->Company() + name->GetCorpLine(0) + name->GetCorpLine(1) +
                 name->GetCorpLine(2))
                    .isEmpty();
    if (const auto* corp = dynamic_cast<const TCorpRect*>(frame))
        return !corp->Text().isEmpty();
    if (const auto* item = dynamic_cast<const TAdditionRect*>(frame))
        return !(item->Text() + item->FollowingText()).isEmpty();
    return false;
}

TTextScore ScoreTexts(const std::vector<TDividedText>& texts)
{
    std::vector<TMember> members;
    for (const TDividedText& text : texts) {
        if (text.Frame->GetDesignRect().IsEmpty() || !HasText(text.Frame))
            continue;
        members.push_back({text, 1});
        measureMember(members.back());
    }
    return score(members);
}

TRect RoomBeside(const TRect& room, const TRect& kept, bool acrossX)
{
    TSpan across = acrossOf(room, acrossX), along = alongOf(room, acrossX);
    TSpan& side = acrossX ? along : across;
    const TSpan own = acrossX ? alongOf(kept, acrossX) : acrossOf(kept, acrossX);
    if ((own.from + own.to) / 2 < (side.from + side.to) / 2)
        side.from = std::max(side.from, own.to);
    else
        side.to = std::min(side.to, own.from);
    return rectOf(acrossX, across, along);
}

TTextScore DivideTexts(const TRect& room, bool acrossX, const std::vector<TDividedText>& texts,
                       const std::vector<TDividedText>& fixed)
{
    return TDivision(room, acrossX, texts, fixed).Divide();
}

TTextScore KeepTextsInOrder(bool acrossX, const std::vector<TDividedText>& texts,
                            const std::vector<TDividedText>& fixed)
{
    return TDivision(TRect{}, acrossX, texts, fixed).KeepInPlace();
}
