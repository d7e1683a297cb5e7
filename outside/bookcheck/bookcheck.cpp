// bookcheck: prints generated books on every paper, set and barcode choice and tells each broken promise.
// Measured on the frames as the print loop merged each record: sizes, reading order, joint names' lines, 行,
// 様方 lines, overlap, the quiet zone and the bars; on the PDF pages (pdftotext): every character of the
// records and senders.
#include "LayoutRenderDocument.h"

#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "designers/FloorCheck.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/MessageSeam.h"
#include "platform/TableEngine.h"
#include "support/BookGenerator.h"
#include "support/CareOfPlace.h"
#include "support/FaceWords.h"
#include "support/PrintMeasure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

using namespace PrintMeasure;
using BookGenerator::Book;

constexpr double RecipientFloor = 2.0;
constexpr double SmallFloor = 1.5; // the sender's texts and the additional items
// A label's least recipient line with room to spare, times its floor.
constexpr double AmpleLeast = 1.5;
// How much smaller than the recipient's address the sender's texts read at most.
constexpr double SenderBelowAddress = 0.97;
// How far, in ems of the title, its glyphs may stand from its name's.
constexpr double TitleReach = 2.0;
// How far, in ems of its largest text, a text of the sender's block may stand from the rest of it.
constexpr double BlockReach = 2.0;
// How far, in ems of the larger text, a sender's nearest contact may stand from its name and address.
constexpr double ContactReach = 4.0;

// What one printed face looks like on its frames.
struct FaceLook
{
    double senderLeast = 0, recipientLeast = 0;
    double addressee = 0;    // the addressee line's largest em
    double address = 0;      // the largest em of the address lines
    double company = 0;      // the largest em of the company lines beside the addressee
    bool belowFloor = false; // a text below its floor
    std::vector<std::pair<const TDrawRect*, Glyph>> glyphs;
    QString bars; // the barcode's bars as F, A, D, T; empty without
    bool barcodeShown = false;
    QRectF barsMm;
    std::vector<std::string> order; // broken reading order, told
    std::string reply;              // a reply face without 行, told
    std::string careOf;             // a care-of line run on, told
    std::string words;              // an address line ending inside a word, told
    std::vector<std::string> names; // joint names whose lines stand unevenly, told
    QString signature;              // the glyphs as placed
};

bool Contains(const auto& list, const TDrawRect* frame)
{
    return std::find(list.begin(), list.end(), frame) != list.end();
}

QString Bare(QString text)
{
    return text.remove(u' ').remove(QChar(0x3000));
}

using FaceWords::Mm;

// Across the lines in their order (right to left in vertical writing) and along a line.
struct Axes
{
    bool vertical;
    double across(const QRectF& r) const { return vertical ? -r.center().x() : r.center().y(); }
    double along(const QRectF& r) const { return vertical ? r.center().y() : r.center().x(); }
    // Whether a reads before b: an earlier line, or the same line (within half an em) further along.
    bool before(const Glyph& a, const Glyph& b) const
    {
        const double em = qMax(a.em, b.em);
        if (qAbs(across(a.box) - across(b.box)) < em / 2)
            return along(a.box) < along(b.box);
        return across(a.box) < across(b.box);
    }
};

// The sender's items in reading order: address, company, department, title, name, then each contact frame.
struct SenderItem
{
    int rank; // 0 address, 1 company, 2 department, 3 title, 4 name, 5.. contacts
    std::string what;
    Glyph first, last;
    double from, to; // the extent along the lines
    QRectF box;      // where its glyphs stand
    std::vector<Glyph> glyphs;
};

// The gap between two boxes in mm, 0 where they touch or overlap.
double GapMm(const QRectF& a, const QRectF& b)
{
    const double dx = qMax(0.0, qMax(a.left() - b.right(), b.left() - a.right()));
    const double dy = qMax(0.0, qMax(a.top() - b.bottom(), b.top() - a.bottom()));
    return std::hypot(dx, dy);
}

double LargestEm(const std::vector<Glyph>& glyphs)
{
    double em = 0;
    for (const Glyph& g : glyphs)
        em = qMax(em, g.em);
    return em;
}

// Which of the sender's texts may hold a run of its name frame: 1 company, 2 department, 3 title, 4 the
// names, in that order.
std::vector<int> RunOwners(const QString& run, const BookGenerator::Sender& s)
{
    std::vector<int> owners;
    const QString text = Bare(run);
    if (text.isEmpty())
        return owners;
    const QString lines[] = {Bare(s.company), Bare(s.department), Bare(s.title)};
    for (int i = 0; i < 3; ++i)
        if (!lines[i].isEmpty() && lines[i].contains(text))
            owners.push_back(i + 1);
    // On a reply face the name ends with 行.
    QString person = text;
    if (person.size() > 1 && person.endsWith(QChar(0x884C)))
        person.chop(1);
    bool name = Bare(s.name).contains(person);
    for (const QString& joint : s.joints)
        name = name || Bare(joint).contains(person);
    if (name)
        owners.push_back(4);
    return owners;
}

// The owner of each of the name frame's runs, -1 for none. A run that more than one text holds (部長 長谷川湊
// set a glyph a run: 長 is the title's and the name's) is the first of those texts, in the frame's order,
// that the runs before it have not filled yet, the runs only one text holds counted first; -1 where all of
// them are filled.
std::vector<int> RunsOwners(const std::vector<QString>& runs, const BookGenerator::Sender& s)
{
    const QString texts[] = {Bare(s.company), Bare(s.department), Bare(s.title),
                             Bare(s.name) + Bare(s.joints.join(QString()))};
    std::array<qsizetype, 4> filled{};
    std::vector<int> owners(runs.size(), -1);
    std::vector<std::vector<int>> candidates;
    for (size_t i = 0; i < runs.size(); ++i) {
        candidates.push_back(RunOwners(runs[i], s));
        if (candidates.back().size() == 1) {
            owners[i] = candidates.back().front();
            filled[size_t(owners[i] - 1)] += Bare(runs[i]).size();
        }
    }
    for (size_t i = 0; i < runs.size(); ++i)
        if (candidates[i].size() > 1)
            for (const int owner : candidates[i])
                if (filled[size_t(owner - 1)] + Bare(runs[i]).size() <= texts[owner - 1].size()) {
                    owners[i] = owner;
                    filled[size_t(owner - 1)] += Bare(runs[i]).size();
                    break;
                }
    return owners;
}

// reply: the face prints the sender as its addressee, in the recipient's frames.
void CheckSenderOrder(TLayoutDocument& document, const BookGenerator::Sender& s, bool reply, FaceLook& look)
{
    const TSimpleSet& ss = document.Simple();
    const TDetailedSet& d = document.Detailed();
    std::vector<SenderItem> items;
    bool vertical = false;
    const auto add = [&](int rank, const std::string& what, const std::vector<Glyph>& glyphs) {
        if (glyphs.empty())
            return;
        Axes axes{vertical};
        Glyph first = glyphs.front(), last = glyphs.front();
        double from = 1e9, to = -1e9;
        QRectF box = glyphs.front().box;
        for (const Glyph& g : glyphs) {
            if (axes.before(g, first))
                first = g;
            if (axes.before(last, g))
                last = g;
            const QRectF& b = g.box;
            from = qMin(from, vertical ? b.top() : b.left());
            to = qMax(to, vertical ? b.bottom() : b.right());
            box = box.united(b);
        }
        for (SenderItem& item : items)
            if (item.rank == rank) {
                if (axes.before(first, item.first))
                    item.first = first;
                if (axes.before(item.last, last))
                    item.last = last;
                item.from = qMin(item.from, from);
                item.to = qMax(item.to, to);
                item.box = item.box.united(box);
                item.glyphs.insert(item.glyphs.end(), glyphs.begin(), glyphs.end());
                return;
            }
        items.push_back({rank, what, first, last, from, to, box, glyphs});
    };
    TNameRect* name =
        document.DetailedSet ? (reply ? d.Name : d.SenderName) : (reply ? ss.Name : ss.SenderName);
    if (!name || !name->Visible())
        return;
    vertical = !name->Horizontal();
    const char* const ranks[] = {"address", "company", "department", "title", "name"};
    // The detailed set prints the names alone in the name frame, the company lines in frames of their own: a
    // run of a name that the title also holds (院長 長谷川) is the name's.
    const std::vector<GlyphRun> runs = FrameRuns(*name);
    std::vector<QString> texts;
    for (const GlyphRun& run : runs)
        texts.push_back(run.text);
    const std::vector<int> owners = RunsOwners(texts, s);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int owner = document.DetailedSet && !Bare(runs[i].text).isEmpty() ? 4 : owners[i];
        if (owner > 0)
            add(owner, ranks[owner], runs[i].glyphs);
    }
    if (document.DetailedSet) {
        const auto& corps = reply ? d.Corp : d.SenderCorp;
        for (int i = 0; i < 3; ++i)
            if (corps[size_t(i)] && corps[size_t(i)]->Visible())
                add(i + 1, ranks[i + 1], FrameGlyphs(*corps[size_t(i)]));
        for (TAddressRect* line : reply ? d.Address : d.SenderAddress)
            if (line && line->Visible() && line->Horizontal() != vertical)
                add(0, "address", FrameGlyphs(*line));
    } else if (TAddressRect* address = reply ? ss.Address : ss.SenderAddress;
               address && address->Visible() && address->Horizontal() != vertical) {
        add(0, "address", FrameGlyphs(*address));
    }
    // Each contact frame by the contact it prints (the frames of a grid need not stand in the items' order);
    // contacts written the other way (a line below a vertical block) have no place among the columns.
    const auto plain = [](const QString& text) {
        QString out;
        for (const QChar c : text.normalized(QString::NormalizationForm_KC))
            if (!c.isSpace() && c.category() != QChar::Punctuation_Dash && c != QChar(0x30FC) &&
                c != QChar(0x2212))
                out += c;
        return out;
    };
    // Contacts written the other way stand apart from the order but not from the sender.
    std::vector<SenderItem> across;
    const auto contacts = [&](const auto& frames) {
        for (TAdditionRect* frame : frames) {
            if (!frame || !frame->Visible())
                continue;
            if (frame->Horizontal() == vertical) {
                const std::vector<Glyph> glyphs = FrameGlyphs(*frame);
                if (glyphs.empty())
                    continue;
                QRectF box = glyphs.front().box;
                for (const Glyph& g : glyphs)
                    box = box.united(g.box);
                across.push_back({5, "a contact", glyphs.front(), glyphs.back(), 0, 0, box, glyphs});
                continue;
            }
            QString text;
            std::vector<Glyph> glyphs;
            for (GlyphRun& run : FrameRuns(*frame)) {
                text += run.text;
                glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
            }
            text = plain(text);
            // The contact the frame merged, where it prints it; else the longest contact it prints (a URL
            // may begin with another contact's whole URL, and two contacts may print the same text).
            qsizetype k = frame->ItemKind() - AdditionSenderContact1;
            if (k < 0 || k >= s.contacts.size() || !text.contains(plain(s.contacts[k]))) {
                k = -1;
                for (qsizetype i = 0; i < s.contacts.size(); ++i)
                    if (text.contains(plain(s.contacts[i])) &&
                        (k < 0 || plain(s.contacts[i]).size() > plain(s.contacts[k]).size()))
                        k = i;
            }
            if (k >= 0 && !glyphs.empty())
                add(5 + int(k), "contact " + std::to_string(k + 1), glyphs);
        }
    };
    // A reply face prints no contacts.
    if (!reply && document.DetailedSet)
        contacts(d.Contacts);
    else if (!reply)
        contacts(ss.Contacts);
    Axes axes{vertical};
    std::sort(items.begin(), items.end(),
              [&](const SenderItem& a, const SenderItem& b) { return axes.before(a.first, b.first); });
    // An item read before one it follows, in the same run of lines (their extents along overlap). Blocks side
    // by side (their lines at the same height across, a lying envelope's) read one after the other along: of
    // the sender's own lines, the one an item follows must not stand further along. Within one line, the
    // items follow one another along.
    const auto acrossFrom = [&](const QRectF& r) { return vertical ? -r.right() : r.top(); };
    const auto acrossTo = [&](const QRectF& r) { return vertical ? -r.left() : r.bottom(); };
    const auto at = [](const SenderItem& item) {
        return Mm(item.first.box.x()) + "," + Mm(item.first.box.y());
    };
    for (size_t j = 0; j < items.size(); ++j)
        for (size_t i = j + 1; i < items.size(); ++i) {
            const SenderItem &a = items[j], &b = items[i];
            if (b.rank >= a.rank)
                continue;
            const bool runTogether = b.from < a.to && a.from < b.to;
            const bool sideBySide = !runTogether && a.rank < 5 && acrossFrom(a.box) < acrossTo(b.box) &&
                                    acrossFrom(b.box) < acrossTo(a.box);
            bool swapped = runTogether || (sideBySide && b.from >= a.to);
            for (const Glyph& ga : a.glyphs)
                for (const Glyph& gb : b.glyphs)
                    swapped = swapped ||
                              (qAbs(axes.across(ga.box) - axes.across(gb.box)) < qMax(ga.em, gb.em) / 2 &&
                               axes.along(ga.box) < axes.along(gb.box));
            if (swapped)
                look.order.push_back(a.what + " at " + at(a) + " before " + b.what + " at " + at(b));
        }
    // The title directly before the name: in the same line with nothing between, or ending the line before;
    // its glyphs within TitleReach of the name's.
    const auto title =
        std::find_if(items.begin(), items.end(), [](const SenderItem& i) { return i.rank == 3; });
    const auto person =
        std::find_if(items.begin(), items.end(), [](const SenderItem& i) { return i.rank == 4; });
    if (title != items.end() && person != items.end()) {
        const Glyph& t = title->last;
        const Glyph& n = person->first;
        const double em = qMax(t.em, n.em);
        const double step = axes.across(n.box) - axes.across(t.box);
        // A title set in two short lines at the head of its name's line stands in that line.
        const double titleFrom = axes.vertical ? -title->box.right() : title->box.top(),
                     titleTo = axes.vertical ? -title->box.left() : title->box.bottom();
        const bool headed = titleFrom < axes.across(n.box) && axes.across(n.box) < titleTo;
        const double titleEnd = axes.vertical ? title->box.bottom() : title->box.right();
        const bool sameLine = (qAbs(step) < em / 2 && axes.along(n.box) > axes.along(t.box)) ||
                              (headed && axes.along(n.box) > titleEnd);
        const bool lineBefore = step >= em / 2 && step < 2.5 * em;
        bool between = false;
        for (const SenderItem& item : items)
            if (item.rank != 3 && item.rank != 4 && axes.before(t, item.first) && axes.before(item.first, n))
                between = true;
        const double gap = GapMm(title->box, person->box);
        // A name set evenly over its line stands its own glyphs apart: its title may stand as far from it.
        std::vector<const Glyph*> spread;
        for (const Glyph& g : person->glyphs)
            spread.push_back(&g);
        std::sort(spread.begin(), spread.end(),
                  [&](const Glyph* a, const Glyph* b) { return axes.before(*a, *b); });
        double within = 0;
        for (size_t k = 1; k < spread.size(); ++k)
            if (qAbs(axes.across(spread[k]->box) - axes.across(spread[k - 1]->box)) < spread[k]->em / 2)
                within = qMax(within, GapMm(spread[k - 1]->box, spread[k]->box));
        const double reach = qMax(TitleReach * LargestEm(title->glyphs), within);
        if ((!sameLine && !lineBefore) || between || gap > reach)
            look.order.push_back("the title " + Mm(gap) + " from its name" +
                                 (between ? " with another item between" : ""));
    }
    // The contacts stand together with the sender's name and address: the nearest of them within
    // ContactReach ems of those, or, where the sender's own lines stand further apart, within half as much
    // again as their widest gap (the contacts among themselves may stand in blocks side by side).
    std::vector<const SenderItem*> block, listed;
    for (const SenderItem& item : items)
        (item.rank < 5 ? block : listed).push_back(&item);
    for (const SenderItem& item : across)
        listed.push_back(&item);
    if (block.empty() || listed.empty())
        return;
    double spread = 0;
    for (const SenderItem* a : block) {
        double nearest = -1;
        for (const SenderItem* b : block)
            if (a != b)
                nearest = nearest < 0 ? GapMm(a->box, b->box) : qMin(nearest, GapMm(a->box, b->box));
        spread = qMax(spread, nearest);
    }
    double nearest = 1e9, reach = 0;
    const SenderItem* closest = nullptr;
    for (const SenderItem* c : listed)
        for (const SenderItem* b : block)
            if (const double gap = GapMm(c->box, b->box); gap < nearest) {
                nearest = gap;
                closest = c;
                reach = qMax(ContactReach * qMax(LargestEm(c->glyphs), LargestEm(b->glyphs)), 1.5 * spread);
            }
    if (nearest > reach)
        look.order.push_back("the contacts stand " + Mm(nearest) + " from the sender's name and address (" +
                             closest->what + " at " + at(*closest) + ")");
}

// A person's name with joint names sets each name on a line of its own, the lines evenly apart: told where
// one stands much nearer its neighbour than the others do.
std::string JointLines(TNameRect& name, const char* whose)
{
    if (!name.Visible() || name.NameKind() != NameKindPerson || name.GetJointCount() == 0)
        return {};
    const Axes axes{!name.Horizontal()};
    std::vector<Glyph> glyphs = FrameGlyphs(name);
    std::sort(glyphs.begin(), glyphs.end(),
              [&](const Glyph& a, const Glyph& b) { return axes.across(a.box) < axes.across(b.box); });
    // Each line as the extent across of its glyphs' ink.
    std::vector<std::pair<double, double>> lines;
    double last = 0;
    for (const Glyph& g : glyphs) {
        const QRectF& b = g.box;
        const double from = axes.vertical ? -b.right() : b.top(), to = axes.vertical ? -b.left() : b.bottom();
        if (lines.empty() || axes.across(b) - last > LargestEm(glyphs) / 2)
            lines.push_back({from, to});
        lines.back() = {qMin(lines.back().first, from), qMax(lines.back().second, to)};
        last = axes.across(b);
    }
    if (lines.size() < 3)
        return {};
    std::vector<double> pitches;
    for (size_t i = 1; i < lines.size(); ++i)
        pitches.push_back((lines[i].first + lines[i].second - lines[i - 1].first - lines[i - 1].second) / 2);
    const auto [least, most] = std::minmax_element(pitches.begin(), pitches.end());
    if (*least >= 0.75 * *most)
        return {};
    std::string told = std::string("the lines of the ") + whose + "'s names stand";
    for (const double pitch : pitches)
        told += " " + Mm(pitch);
    return told + " apart";
}

// Whether the care-of words (様方, 気付 and the words before them, after a building in the same field too)
// begin a line of their own in the address frames, on as few lines as hold them, the line following the
// address's lines at their pitch and beginning where they begin.
std::string CareOfLine(TLayoutDocument& document, const QString& careOf)
{
    bool vertical = false;
    const std::vector<CareOfPlace::Piece> pieces = CareOfPlace::AddressPieces(document, vertical);
    return CareOfPlace::Check(pieces, vertical, careOf);
}

// Whether an address line ends inside a word of the record's address fields (raw, with their blanks).
std::string AddressCut(TLayoutDocument& document, const QStringList& fields)
{
    bool vertical = false;
    const std::vector<CareOfPlace::Piece> pieces = CareOfPlace::AddressPieces(document, vertical);
    return CareOfPlace::CutWord(pieces, vertical, fields);
}

// The reply face's addressee ends with 行: the last glyph of a frame that is not the sender's own (the
// generated senders hold no 行 of their own), in the paper's writing direction.
std::string ReplyEnds(const FaceLook& look, const std::vector<const TDrawRect*>& senderFrames, bool vertical)
{
    std::map<const TDrawRect*, std::vector<Glyph>> byFrame;
    for (const auto& [frame, glyph] : look.glyphs)
        if (!Contains(senderFrames, frame))
            byFrame[frame].push_back(glyph);
    std::string told = "no 行 after the sender's name";
    for (const auto& [frame, glyphs] : byFrame) {
        const auto mark =
            std::find_if(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.ch == U'行'; });
        if (mark == glyphs.end())
            continue;
        const Axes axes{vertical};
        const Glyph* last = &glyphs.front();
        for (const Glyph& g : glyphs)
            if (axes.before(*last, g))
                last = &g;
        if (last->ch == U'行')
            return {};
        told = "行 does not end its line: " +
               QString::fromUcs4(reinterpret_cast<const char32_t*>(&last->ch), 1).toStdString() + " at " +
               Mm(last->box.x()) + "," + Mm(last->box.y());
    }
    return told;
}

FaceLook LookAtFace(TLayoutDocument& document, const BookGenerator::Sender* sender, const QString& careOf,
                    bool reply, const QStringList& addressFields = {})
{
    FaceLook look;
    const TSimpleSet& s = document.Simple();
    const TDetailedSet& d = document.Detailed();
    std::vector<const TDrawRect*> senderFrames = {s.SenderName, d.SenderName, s.SenderAddress, s.SenderPostal,
                                                  d.SenderPostal};
    senderFrames.insert(senderFrames.end(), d.SenderAddress.begin(), d.SenderAddress.end());
    senderFrames.insert(senderFrames.end(), d.SenderCorp.begin(), d.SenderCorp.end());
    senderFrames.insert(senderFrames.end(), d.Contacts.begin(), d.Contacts.end());
    senderFrames.insert(senderFrames.end(), s.Contacts.begin(), s.Contacts.end());
    const auto least = [](double& at, double em) { at = at > 0 ? qMin(at, em) : em; };
    QString signature;
    for (TDrawRect* frame : document.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (!text || !frame->Visible())
            continue;
        const std::vector<Glyph> glyphs = FrameGlyphs(*text);
        for (const Glyph& g : glyphs) {
            look.glyphs.push_back({frame, g});
            signature += QStringLiteral("%1:%2,%3,%4;")
                             .arg(g.ch)
                             .arg(g.box.x(), 0, 'f', 2)
                             .arg(g.box.y(), 0, 'f', 2)
                             .arg(g.em, 0, 'f', 3);
        }
        if (glyphs.empty() || dynamic_cast<TPosRect*>(frame))
            continue;
        double largest = 0;
        for (const Glyph& g : glyphs)
            largest = qMax(largest, g.em);
        const bool small = Contains(senderFrames, frame) || dynamic_cast<TAdditionRect*>(frame);
        for (const Glyph& g : glyphs) {
            least(small ? look.senderLeast : look.recipientLeast, g.em);
            look.belowFloor = look.belowFloor || g.em < (small ? SmallFloor : RecipientFloor) - 0.005;
        }
        if (small)
            continue;
        const auto* corp = dynamic_cast<const TCorpRect*>(frame);
        const bool addressee = frame == s.Name || frame == d.Name ||
                               (corp && Contains(d.Corp, frame) && !corp->Honorific().isEmpty());
        if (addressee)
            look.addressee = qMax(look.addressee, largest);
        else if (dynamic_cast<TAddressRect*>(frame))
            look.address = qMax(look.address, largest);
        else if (corp)
            look.company = qMax(look.company, largest);
    }
    look.signature = signature;
    const TBarcodeRect* barcode = document.DetailedSet ? d.Barcode : s.Barcode;
    if (barcode && barcode->Visible()) {
        look.barcodeShown = true;
        look.barsMm = BarsMm(*barcode);
        for (const TBarKind kind : barcode->Bars())
            look.bars += kind == TBarKind::Long    ? u'F'
                         : kind == TBarKind::Upper ? u'A'
                         : kind == TBarKind::Lower ? u'D'
                                                   : u'T';
    }
    if (sender)
        CheckSenderOrder(document, *sender, reply, look);
    for (const auto& [frame, whose] :
         {std::pair(document.DetailedSet ? d.SenderName : s.SenderName, "sender"),
          std::pair(document.DetailedSet ? d.Name : s.Name, "addressee")})
        if (frame && document.StackingIndex(frame) >= 0)
            if (std::string told = JointLines(*frame, whose); !told.empty())
                look.names.push_back(told);
    if (reply)
        look.reply = ReplyEnds(look, senderFrames, document.Paper.Direction == 0);
    if (!careOf.isEmpty())
        look.careOf = CareOfLine(document, careOf);
    if (!addressFields.isEmpty())
        look.words = AddressCut(document, addressFields);
    return look;
}

// A paper as the paper lists tell it apart: its name, how it lies and how it is written.
std::string PaperName(const TPaperFormat& format)
{
    const int d = format.Direction;
    QString way;
    switch (format.Kind) {
    case PaperPostcard:
        way = d == 0 ? QStringLiteral("縦書き") : QStringLiteral("横書き");
        break;
    case PaperEnvelope:
        way = d == 0   ? QStringLiteral("縦置き・縦書き")
              : d == 1 ? QStringLiteral("縦置き・横書き")
                       : QStringLiteral("横置き・横書き");
        break;
    case PaperLabel:
        way = d == 0 ? QStringLiteral("縦置き") : QStringLiteral("横置き");
        break;
    default:
        way = d == 0   ? QStringLiteral("縦置き・横書き")
              : d == 1 ? QStringLiteral("横置き・横書き")
                       : QStringLiteral("横置き・縦書き");
        break;
    }
    return (Cp932::toUnicode(format.Name) + u' ' + way).toStdString();
}

// The checker's run over one book.
class Checker
{
public:
    // Every job prints on printer, the PDF printer writing into the folder jobs.
    Checker(const Book& book, TMemoryAddressList& list, TMemorySenders& senders, TLayoutContext context,
            TPrinter& printer, QString jobs)
        : m_book(book), m_list(list), m_senders(senders), m_context(context), m_printer(printer),
          m_jobs(std::move(jobs))
    {
        LoadLayoutFormats(LayoutFormatPath(), m_formats);
    }
    size_t PaperCount() const { return m_formats.Formats.size(); }
    bool oneWay = true;
    QString keep;
    // Another build's bin folder to print every cell with as well, and the folder of the book's files.
    QString against, tables;

    void CheckPaper(int paper, bool manual, const std::vector<int>& choices)
    {
        const TPaperFormat& format = m_formats.Formats[size_t(paper)];
        m_paper = paper;
        m_paperName = PaperName(format);
        m_label = format.Kind == PaperLabel;
        m_set = manual ? "manual" : "automatic";
        m_careOfKept.clear();
        // The least ems by choice, by record (or by sender where the face prints as shown).
        std::map<int, std::map<qint32, std::pair<double, double>>> least;
        // With --against, the faces of this build and the other by choice.
        std::map<int, std::pair<PrintedFaces, PrintedFaces>> printed;
        for (const int choice : choices) {
            m_choice = choice < 0 ? "off" : std::to_string(BarcodeSizes[size_t(choice)]);
            QString error;
            std::unique_ptr<TLayoutDocument> document = NewToolLayout(m_context, paper, manual, &error);
            if (!document) {
                std::printf("ERROR paper=%d %s\n", paper, error.toUtf8().constData());
                return;
            }
            if (choice >= 0 &&
                (!BarcodeRefusal(*document, choice).isEmpty() || !ShowPaperBarcode(*document, choice)))
                continue;
            ++m_layouts;
            const bool label = format.Kind == PaperLabel, card = format.Kind == PaperCard;
            const bool reply = !label && !card && format.Count1 < 5;
            const bool withSender = card || reply || (!label && (manual ? format.Count2 > 9 : true));
            const bool merges = MakePrintClient(*document)->MergesRecords();
            if (merges)
                PrintBook(*document, withSender, least[choice]);
            else
                for (const BookGenerator::Sender& s : m_book.senders)
                    PrintShown(*document, s, reply, card, least[choice]);
            if (!against.isEmpty()) {
                const std::optional<TLabelGrid> grid = MakePrintClient(*document)->Grid(96, 96);
                const TAddressRect* address =
                    document->DetailedSet ? document->Detailed().Address[0] : document->Simple().Address;
                PrintAgainst(paper, manual, choice, merges, withSender, reply, label,
                             merges && grid && grid->Faces() > 0 ? grid : std::nullopt,
                             address && !address->Horizontal(), printed);
            }
        }
        CompareAgainst(printed);
        // No smaller barcode, or none, leaves a face worse than a larger one.
        for (auto smaller = least.begin(); smaller != least.end(); ++smaller)
            for (auto larger = std::next(smaller); larger != least.end(); ++larger)
                for (const auto& [key, ems] : smaller->second) {
                    const auto other = larger->second.find(key);
                    if (other == larger->second.end())
                        continue;
                    const auto name = [](int c) {
                        return c < 0 ? std::string("off") : std::to_string(BarcodeSizes[size_t(c)]) + "pt";
                    };
                    m_choice = name(smaller->first);
                    const char* const what[] = {"sender", "recipient"};
                    const double mine[] = {ems.first, ems.second},
                                 theirs[] = {other->second.first, other->second.second};
                    for (int i = 0; i < 2; ++i)
                        if (mine[i] > 0 && theirs[i] > 0 && mine[i] < theirs[i] - 0.01)
                            Broken(key, "sizes",
                                   std::string("the ") + what[i] + " at " + Mm(mine[i]) + " with " +
                                       name(smaller->first) + ", at " + Mm(theirs[i]) + " with " +
                                       name(larger->first));
                }
    }

    void Summary() const
    {
        std::printf("SUMMARY seed=%u layouts=%d faces=%d pages=%d broken=%d\n", m_book.seed, m_layouts,
                    m_faces, m_pages, m_brokenTotal);
        std::string kinds;
        for (const char* kind : {"sizes", "leads", "order", "names", "reply", "careof", "words", "oneway",
                                 "text", "apart", "quiet", "barcode", "floor"}) {
            const auto found = m_broken.find(kind);
            kinds +=
                std::string(" ") + kind + "=" + std::to_string(found == m_broken.end() ? 0 : found->second);
        }
        std::printf("BROKEN-BY-KIND%s\n", kinds.c_str());
        std::printf("BELOW-FLOOR with-notice=%d without-notice=%d\n", m_noticed, m_unnoticed);
        if (!against.isEmpty())
            std::printf("AGAINST %s faces=%d smaller=%d needed-by-a-promise=%d\n",
                        against.toUtf8().constData(), m_compared, m_smaller, m_smallerNeeded);
    }
    int BrokenTotal() const { return m_brokenTotal; }
    // The counts so far, after each paper, so that a long run cut short still tells what it saw.
    void Progress(int paper) const
    {
        std::printf("DONE paper=%d \"%s\" layouts=%d faces=%d pages=%d broken=%d below-floor-with-notice=%d "
                    "without-notice=%d\n",
                    paper, m_paperName.c_str(), m_layouts, m_faces, m_pages, m_brokenTotal, m_noticed,
                    m_unnoticed);
        std::fflush(stdout);
    }

private:
    void Broken(qint32 record, const char* promise, const std::string& values)
    {
        ++m_broken[promise];
        ++m_brokenTotal;
        std::printf("BROKEN seed=%u paper=%d \"%s\" set=%s barcode=%s record=%d promise=%s %s\n", m_book.seed,
                    m_paper, m_paperName.c_str(), m_set.c_str(), m_choice.c_str(), record, promise,
                    values.c_str());
        std::fflush(stdout);
    }

    // The promises of one face as the print loop merged it.
    // leads: the face has an addressee that leads (a card is its sender's own: it has none).
    // barcode: what the face's customer barcode carries (empty: none given), null where nothing is known.
    void CheckFace(qint32 key, const FaceLook& look, const QString* barcode, bool leads = true)
    {
        ++m_faces;
        if (leads && look.addressee <= 0) {
            Broken(key, "leads", "no addressee line");
        } else if (leads) {
            for (const auto& [em, what] :
                 {std::pair(look.address, "address"), std::pair(look.company, "company line")})
                if (em > 0 && !FaceWords::AddresseeLeads(look.addressee, em))
                    Broken(key, "leads",
                           "the addressee at " + Mm(look.addressee) + " beside the " + what + " at " +
                               Mm(em) + " (" + QString::number(look.addressee / em, 'f', 3).toStdString() +
                               "x)");
        }
        for (const std::string& order : look.order)
            Broken(key, "order", order);
        if (!look.reply.empty())
            Broken(key, "reply", look.reply);
        if (!look.careOf.empty())
            Broken(key, "careof", look.careOf);
        if (!look.words.empty())
            Broken(key, "words", look.words);
        for (const std::string& names : look.names)
            Broken(key, "names", names);
        if (look.barcodeShown) {
            for (const auto& [frame, glyph] : look.glyphs)
                if (InQuietZone(look.barsMm, glyph.box)) {
                    Broken(key, "quiet",
                           "a glyph of kind " + std::to_string(int(frame->GetKind())) + " at " +
                               Mm(glyph.box.x()) + "," + Mm(glyph.box.y()));
                    break;
                }
            if (barcode) {
                const Decoded decoded = DecodeBars(look.bars);
                if (barcode->isEmpty() ? !look.bars.isEmpty() : (!decoded.ok || decoded.data != *barcode))
                    Broken(key, "barcode",
                           "bars read " + (decoded.ok ? decoded.data.toStdString() : std::string("nothing")) +
                               ", the record's code " +
                               (barcode->isEmpty() ? std::string("none") : barcode->toStdString()));
            }
        }
        for (size_t i = 0; i < look.glyphs.size(); ++i)
            for (size_t j = i + 1; j < look.glyphs.size(); ++j) {
                const auto& [f, a] = look.glyphs[i];
                const auto& [g, b] = look.glyphs[j];
                if (f != g && a.box.adjusted(0.05, 0.05, -0.05, -0.05).intersects(b.box)) {
                    Broken(key, "apart",
                           "glyphs of two frames meet at " + Mm(a.box.x()) + "," + Mm(a.box.y()));
                    i = look.glyphs.size();
                    break;
                }
            }
    }

    // Every character the page's records and senders store prints on it.
    void CheckCharacters(const PdfWords& pdf, const std::vector<QStringList>& expected,
                         const std::vector<qint32>& firstRecord)
    {
        std::vector<std::map<uint, int>> printed(pdf.pages.size());
        for (const PdfWord& word : pdf.words)
            for (const auto& [c, n] : PrintedCharacterCounts(word.text))
                printed[size_t(word.page)][c] += n;
        for (size_t page = 0; page < expected.size() && page < printed.size(); ++page) {
            std::map<uint, int> want;
            for (const QString& text : expected[page])
                for (const auto& [c, n] : PrintedCharacterCounts(text))
                    want[c] += n;
            QString missing;
            for (const auto& [c, n] : want) {
                const auto found = printed[page].find(c);
                if (found == printed[page].end() || found->second < n)
                    missing += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            }
            if (!missing.isEmpty())
                Broken(firstRecord[page], "text",
                       "page " + std::to_string(page + 1) + " lacks " + missing.toStdString());
        }
        if (pdf.pages.size() != expected.size())
            Broken(firstRecord.empty() ? 0 : firstRecord[0], "text",
                   std::to_string(pdf.pages.size()) + " pages for " + std::to_string(expected.size()));
    }

    // The smallest em of each of a face's texts as a build prints them from the book files, by whose text
    // (0 address, 1 company, 2 addressee, 3 sender; 4 a label's postal code, the recipient's) and its place
    // among them, and whether the addressee leads. Texts that only one of the builds prints (a build showing
    // contacts the other leaves out) are compared with nothing.
    struct Printed
    {
        std::map<std::pair<int, int>, double> texts;
        bool leads = true;
        // On a reply face, whether its addressee (the sender's) leads its address and company lines.
        bool replyLeads = true;
        // The sender's largest em and the least of the recipient's address, 0 where none prints.
        double senderMost = 0, addressLeast = 0;
        // The largest em of the address and company lines the addressee leads.
        double ledMost = 0;
        // Where the face has a care-of: what is wrong with where it stands, empty where nothing is.
        std::optional<std::string> careOf;
        // Where an address line ends inside a word of its fields, told; empty where none does.
        std::string cut;
        // Where the sender's address, company, department, title and name stand (mm), by text, and the
        // largest em among them.
        std::map<int, QRectF> senderBlock;
        double senderBlockEm = 0;
        // On a face printed as shown that is not a reply face (a card): how many of the sender's texts, from
        // the first, are its company lines and name, and how many more its address lines.
        int cardNames = 0, cardAddress = 0;

        // A card's names' least em and its address lines' largest (each line's least), 0 where none prints.
        std::pair<double, double> CardNamesAndAddress() const
        {
            double names = 0, address = 0;
            for (const auto& [text, em] : texts) {
                if (text.first != 3 || text.second >= cardNames + cardAddress)
                    continue;
                if (text.second < cardNames)
                    names = names > 0 ? qMin(names, em) : em;
                else
                    address = qMax(address, em);
            }
            return {names, address};
        }

        // The widest gap (mm) that parts the sender's block into groups standing apart: its texts joined
        // where they stand within BlockReach ems of each other; 0 where the block stands together.
        double BlockParted() const
        {
            std::vector<QRectF> boxes;
            for (const auto& [text, box] : senderBlock)
                boxes.push_back(box);
            return FaceWords::PartedBy(boxes, BlockReach * senderBlockEm);
        }

        // The smallest text of the recipient's (sender false) or the sender's that the other face prints too;
        // 0 where there is none.
        double Least(bool sender, const Printed& other) const
        {
            double at = 0;
            for (const auto& [text, em] : texts)
                if ((text.first == 3) == sender && other.texts.count(text))
                    at = at > 0 ? qMin(at, em) : em;
            return at;
        }

        // The addressee's smallest text that the other face prints too; 0 where there is none.
        double AddresseeLeast(const Printed& other) const
        {
            double at = 0;
            for (const auto& [text, em] : texts)
                if (text.first == 2 && other.texts.count(text))
                    at = at > 0 ? qMin(at, em) : em;
            return at;
        }
    };
    using PrintedFaces = std::map<qint32, Printed>;

    // Prints the book with a build's layoutrender into pdf; false and the reason where it fails.
    static bool RenderWith(const QString& folder, const QStringList& args, const QString& pdf, QString* error)
    {
        QProcess p;
        p.start(folder + QStringLiteral("/layoutrender"), args + QStringList{QStringLiteral("--pdf"), pdf});
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = folder + QStringLiteral("/layoutrender ") + args.join(u' ') + QStringLiteral(": ") +
                     QString::fromLocal8Bit(p.readAllStandardError()).simplified();
            return false;
        }
        return true;
    }

    // A text as the PDF's words show it: compatibility forms folded, blanks left out, every dash one.
    static QString Plain(const QString& text) { return CareOfPlace::Fold(text); }

    using FaceTexts = FaceWords::Texts;

    // The recipient's address fields as stored, blanks and all: the prefecture with the first line.
    static QStringList AddressFields(const TMemoryRow& row)
    {
        const auto field = [&](const char* name) {
            const QVariant v = row.Fields.value(QLatin1String(name));
            return v.typeId() == QMetaType::QByteArray ? HexTextToWide(v.toByteArray()) : v.toString();
        };
        QStringList fields = {field("Tdfkn") + field("Adrs1"), field("Adrs2"), field("Adrs3")};
        fields.removeAll(QString());
        return fields;
    }

    static FaceTexts TextsOf(const BookGenerator::Recipient* r, const BookGenerator::Sender* s, qint32 key,
                             bool reply = false)
    {
        FaceTexts t;
        t.key = key;
        if (r) {
            const auto field = [&](const char* name) {
                const QVariant v = r->row.Fields.value(QLatin1String(name));
                return Plain(v.typeId() == QMetaType::QByteArray ? HexTextToWide(v.toByteArray())
                                                                 : v.toString());
            };
            t.address << field("Tdfkn") + field("Adrs1") << field("Adrs2") << field("Adrs3");
            t.company << field("CorpKanji") << field("Dptmnt");
            const QStringList known = t.address + t.company;
            for (const QString& text : r->texts)
                if (!known.contains(Plain(text)) &&
                    Plain(text) != Plain(r->row.Fields.value(QStringLiteral("Pos")).toString()))
                    t.addressee << Plain(text);
            FaceWords::FirmAddressee(t);
            t.postal << Plain(r->row.Fields.value(QStringLiteral("Pos")).toString());
            t.recipientPostal = t.postal.front();
            t.careOf = r->careOf;
            t.addressFields = AddressFields(r->row);
        } else if (s) {
            // A face printed as shown (a card, a reply face) has the sender's address as its own.
            t.addressFields = AddressFields(s->row);
        }
        if (s) {
            for (const QString& text : SenderTexts(*s, true, 4))
                (text != s->postal ? t.sender : t.postal) << Plain(text);
            QStringList block = QStringList{s->company, s->department, s->title, s->name} + s->address;
            block.removeAll(QString());
            t.senderBlock = int(block.size());
            t.senderNames = int(QStringList{s->company, s->department, s->title, s->name}.size()) -
                            int(QStringList{s->company, s->department, s->title, s->name}.count(QString()));
            if (reply && !r) {
                // The reply face's addressee: the name where one prints, else the firm's last company line.
                QStringList lines = {Plain(s->company), Plain(s->department)};
                lines.removeAll(QString());
                if (!s->name.isEmpty() && t.sender.contains(Plain(s->name)))
                    t.replyAddressee << Plain(s->name);
                else if (!lines.isEmpty())
                    t.replyAddressee << lines.takeLast();
                for (const QString& line : s->address)
                    t.replyLed << Plain(line);
                t.replyLed << lines;
            }
        }
        for (QStringList* list : {&t.address, &t.company, &t.addressee, &t.sender, &t.postal})
            list->removeAll(QString());
        return t;
    }

    // The faces of a printed PDF measured: the faces in print order, perPage of them a page; vertical: the
    // address is written in columns; label: a sheet of labels, whose recipient's postal code is measured.
    static PrintedFaces Measure(const PdfWords& pdf, const std::vector<FaceTexts>& faces, size_t perPage,
                                bool vertical, const std::optional<TLabelGrid>& grid, bool label)
    {
        PrintedFaces out;
        const auto least = [](double& at, double em) { at = at > 0 ? qMin(at, em) : em; };
        std::map<qint32, std::array<double, 4>> largest;
        // A reply face's sender's words with their ems.
        std::map<qint32, std::vector<std::pair<QString, double>>> replyWords;
        // Where each face's own address words stand, in points.
        std::map<const FaceTexts*, QRectF> addressArea;
        // The words taken as a face's, in points, by face and kind.
        std::map<const FaceTexts*, std::array<std::vector<FaceWords::TakenWord>, 4>> placed;
        std::vector<std::pair<const PdfWord*, const FaceTexts*>> waiting;
        const auto take = [&](const PdfWord& word, const QString& text, const FaceTexts* face, int owner,
                              int index) {
            const double em = WordEmMm(word);
            // A label's postal code counts with the recipient's texts and stands among none of them.
            if (owner == 4) {
                least(out[face->key].texts[{owner, index}], em);
                return;
            }
            const FaceWords::PlacedWord at = {word.box, em * 72 / 25.4};
            placed[face][size_t(owner)].push_back({text, index, at});
            if (owner == 0 || (owner == 3 && face->address.isEmpty() &&
                               CareOfPlace::Fold(face->addressFields.join(QString())).contains(text))) {
                const double margin = 2 * em * 72 / 25.4;
                QRectF& area = addressArea[face];
                area = area.united(word.box.adjusted(-margin, -margin, margin, margin));
            }
            Printed& p = out[face->key];
            if (face->key < 0 && face->replyAddressee.isEmpty() && face->address.isEmpty()) {
                p.cardNames = face->senderNames;
                p.cardAddress = face->senderBlock - face->senderNames;
            }
            if (owner == 3 && !face->replyAddressee.isEmpty())
                replyWords[face->key].push_back({text, em});
            if (index >= 0)
                least(p.texts[{owner, index}], em);
            // A word that runs over texts of its kind (address lines read on into one) is each of theirs.
            const QStringList* kinds[] = {&face->address, &face->company, &face->addressee, &face->sender};
            for (const int over :
                 index < 0 && owner < 4 ? FaceWords::RunOverTexts(text, *kinds[owner]) : std::vector<int>())
                least(p.texts[{owner, over}], em);
            if (owner == 0)
                least(p.addressLeast, em);
            if (owner == 3 && index >= 0 && index < face->senderBlock) {
                QRectF& box = p.senderBlock[index];
                box = box.united(QRectF(word.box.topLeft() * 25.4 / 72, word.box.size() * 25.4 / 72));
                p.senderBlockEm = qMax(p.senderBlockEm, em);
            }
            double& most = largest[face->key][size_t(owner)];
            most = qMax(most, em);
        };
        // Runs of glyphs down the columns and along the rows, each glyph's place in its run.
        std::vector<qsizetype> columnPlaces, rowPlaces;
        const std::vector<QString> columns = ColumnRuns(pdf.words, &columnPlaces);
        const std::vector<QString> rows = RowRuns(pdf.words, &rowPlaces);
        for (size_t w = 0; w < pdf.words.size(); ++w) {
            const PdfWord& word = pdf.words[w];
            const QString text = Plain(word.text);
            if (text.isEmpty() || text == QStringLiteral("〒"))
                continue;
            // The faces of the word's page; a word belongs to the one face whose texts hold it.
            const FaceTexts* face = nullptr;
            int owner = -1, index = -1;
            size_t from = size_t(word.page) * perPage, to = size_t(word.page + 1) * perPage;
            // On a sheet the word is the face's whose piece it stands on: another face's texts may hold it
            // too (a number of an address, a sender's line).
            if (const std::optional<size_t> piece = grid ? PieceOf(word.box.center(), *grid) : std::nullopt) {
                from += *piece;
                to = from + 1;
            }
            // A glyph of a column (else a row) whose run one text alone holds is that text's, though other
            // texts hold the glyph too (a FAX number whose digits the other FAX and the postal code print);
            // so is a glyph of a run read on over texts of one kind that its place in the run falls in (a
            // name under its title).
            const auto runOwner = [&](const QString& printed, qsizetype place) {
                const QString run = Plain(printed);
                const qsizetype at = Plain(printed.left(place)).size();
                const FaceTexts* runFace = nullptr;
                std::pair<int, int> owns;
                for (size_t i = from; !run.isEmpty() && i < faces.size() && i < to; ++i)
                    if (const std::optional<std::pair<int, int>> o = FaceWords::RunOwner(run, faces[i], at)) {
                        if (runFace)
                            return std::pair<const FaceTexts*, std::pair<int, int>>();
                        runFace = &faces[i];
                        owns = *o;
                    }
                return std::pair(runFace, owns);
            };
            auto [runFace, runOwns] = runOwner(columns[w], columnPlaces[w]);
            if (!runFace)
                std::tie(runFace, runOwns) = runOwner(rows[w], rowPlaces[w]);
            if (runFace) {
                take(word, text, runFace, runOwns.first, runOwns.second);
                continue;
            }
            // A word that two kinds of one face hold alike waits for the words placed around it.
            const FaceTexts* shared = nullptr;
            size_t sharing = 0;
            for (size_t i = from; i < faces.size() && i < to; ++i) {
                if (const std::optional<std::pair<int, int>> o =
                        FaceWords::MeasuredAs(text, faces[i], label)) {
                    if (face) {
                        face = nullptr;
                        break;
                    }
                    face = &faces[i];
                    std::tie(owner, index) = *o;
                } else if (const std::vector<std::pair<int, int>> owners =
                               FaceWords::WordOwners(text, faces[i]);
                           owners.size() > 1) {
                    shared = owners.back().first < 4 ? &faces[i] : nullptr;
                    ++sharing;
                }
            }
            if (!face && shared && sharing == 1)
                waiting.push_back({&word, shared});
            if (!face)
                continue;
            take(word, text, face, owner, index);
        }
        // Each waiting word is the kind's whose placed words stand nearest it.
        for (const auto& [word, face] : waiting) {
            const QString text = Plain(word->text);
            const int kind = FaceWords::OwningKind(text, word->box, WordEmMm(*word) * 72 / 25.4, *face,
                                                   placed[face]);
            for (const auto& [k, index] : FaceWords::WordOwners(text, *face))
                if (k == kind)
                    take(*word, text, face, k, index);
        }
        for (auto& [key, p] : out) {
            const std::array<double, 4>& most = largest[key];
            p.leads = most[2] <= 0 || (FaceWords::AddresseeLeads(most[2], most[0]) &&
                                       FaceWords::AddresseeLeads(most[2], most[1]));
            p.senderMost = most[3];
            p.ledMost = qMax(most[0], most[1]);
        }
        for (const FaceTexts& face : faces)
            if (const auto words = replyWords.find(face.key); words != replyWords.end() && out.count(face.key))
                out[face.key].replyLeads = FaceWords::ReplyAddresseeLeads(words->second, face);
        // The care-of among the words of the face's address: those its address holds, standing where its own
        // words stand (a glyph of the address may be a company's or another face's too), along the whole page
        // where the face has it alone; the postal code's digits are left out.
        for (size_t i = 0; i < faces.size(); ++i) {
            const FaceTexts& face = faces[i];
            const auto area = addressArea.find(&face);
            if (area == addressArea.end() || !out.count(face.key))
                continue;
            const int page = int(i / perPage);
            const QRectF where = perPage == 1 && size_t(page) < pdf.pages.size()
                                     ? CareOfPlace::AlongLines(area->second, pdf.pages[size_t(page)], vertical)
                                     : area->second;
            const QString address = face.address.isEmpty()
                                        ? CareOfPlace::Fold(face.addressFields.join(QString()))
                                        : face.address.join(QString());
            const std::vector<CareOfPlace::Piece> pieces =
                CareOfPlace::AddressWords(pdf.words, page, where, address, face.postal.join(QString()));
            if (!face.careOf.isEmpty())
                out[face.key].careOf = CareOfPlace::Check(pieces, vertical, face.careOf);
            out[face.key].cut = CareOfPlace::CutWord(pieces, vertical, face.addressFields);
        }
        return out;
    }

    // The cell printed by both builds, measured face by face; kept by choice for the comparison after the
    // paper's last choice. reply: each sender prints once, alone in its table; label: a sheet of labels.
    void PrintAgainst(int paper, bool manual, int choice, bool merges, bool withSender, bool reply,
                      bool label, const std::optional<TLabelGrid>& grid, bool vertical,
                      std::map<int, std::pair<PrintedFaces, PrintedFaces>>& printed)
    {
        const size_t perPage = grid ? size_t(grid->Faces()) : 1;
        QStringList args = {QStringLiteral("--new"), QString::number(paper)};
        if (manual)
            args << QStringLiteral("--manual");
        if (choice >= 0)
            args << QStringLiteral("--barcode") << QString::number(BarcodeSizes[size_t(choice)]);
        std::vector<std::pair<QString, std::vector<FaceTexts>>> books;
        if (merges) {
            std::vector<FaceTexts> faces;
            for (const BookGenerator::Recipient& r : m_book.recipients)
                faces.push_back(
                    TextsOf(&r, withSender ? &BookGenerator::SenderOf(m_book, r) : nullptr, r.row.RecNo()));
            books.push_back({tables, faces});
        } else {
            for (const BookGenerator::Sender& s : m_book.senders) {
                // A table of this sender alone: both builds show it whichever sender they begin with.
                BookGenerator::Book alone = m_book;
                alone.senders = {s};
                alone.defaultSender = s.row.RecNo();
                alone.recipients.resize(1);
                const QString folder = tables + QStringLiteral("-sender%1").arg(s.row.RecNo());
                QString error;
                if (!BookGenerator::WriteBook(alone, folder, &error)) {
                    Broken(-s.row.RecNo(), "text", "cannot write the sender's book: " + error.toStdString());
                    return;
                }
                books.push_back({folder, {TextsOf(nullptr, &s, -s.row.RecNo(), reply)}});
            }
        }
        for (const auto& [folder, faces] : books) {
            const QStringList bookArgs =
                args + QStringList{QStringLiteral("--adrs"), folder + "/Adrs.DB", QStringLiteral("--sender"),
                                   folder + "/Sender.DB"};
            PrintedFaces both[2];
            const QString builds[2] = {QCoreApplication::applicationDirPath(), against};
            for (int b = 0; b < 2; ++b) {
                const QString pdf = m_jobs + QStringLiteral("/against%1.pdf").arg(b);
                QFile::remove(pdf);
                QString error;
                if (!RenderWith(builds[b], bookArgs, pdf, &error)) {
                    Broken(faces.front().key, "text", error.toStdString());
                    return;
                }
                both[b] = Measure(ReadPdfWordsOf(pdf, &error), faces, perPage, vertical, grid, label);
                QFile::remove(pdf);
            }
            for (auto& [key, p] : both[0])
                printed[choice].first[key] = p;
            for (auto& [key, p] : both[1])
                printed[choice].second[key] = p;
        }
    }

    // Every face whose smallest recipient or sender text this build prints smaller than the other, with the
    // promise that needs it where one does: a smaller barcode's face (or none) where this build sets the text
    // smaller still, an addressee that did not lead, a care-of that did not stand on a line of its own, or
    // sender's texts the other build left out.
    void CompareAgainst(const std::map<int, std::pair<PrintedFaces, PrintedFaces>>& printed)
    {
        const auto name = [](int c) {
            return c < 0 ? std::string("off") : std::to_string(BarcodeSizes[size_t(c)]);
        };
        for (const auto& [choice, builds] : printed) {
            m_choice = name(choice);
            for (const auto& [key, mine] : builds.first) {
                const auto found = builds.second.find(key);
                if (found == builds.second.end())
                    continue;
                ++m_compared;
                const Printed& theirs = found->second;
                bool careOfSmaller = false; // the recipient's text smaller as its care-of line needs
                for (const bool sender : {false, true}) {
                    const char* what = sender ? "sender" : "recipient";
                    const double a = mine.Least(sender, theirs), b = theirs.Least(sender, mine);
                    if (a <= 0 || b <= 0 || a >= b - 0.01)
                        continue;
                    std::string needed;
                    for (const auto& [smaller, other] : printed) {
                        if (smaller >= choice)
                            break;
                        const auto face = other.first.find(key);
                        const double least =
                            face == other.first.end() ? 0 : face->second.Least(sender, theirs);
                        if (least > 0 && least < b - 0.01)
                            needed = "sizes (" + Mm(least) + " with " + name(smaller) + ")";
                    }
                    // This build reads the face as with a larger barcode where the other read it smaller than
                    // its own face with that barcode.
                    if (needed.empty())
                        needed = FaceWords::SmallerAsALargerFace(
                            a, LargerLeasts(printed, choice, key, mine, theirs,
                                            [&](const Printed& m) { return m.Least(sender, theirs); }));
                    if (needed.empty() && what == std::string("recipient") && !theirs.leads && mine.leads)
                        needed = "leads (the addressee did not lead)";
                    // A reply face's addressee is the sender's.
                    if (needed.empty() && sender && key < 0 && !theirs.replyLeads && mine.replyLeads)
                        needed = "leads (the reply face's addressee did not lead)";
                    // The care-of kept here as its frames tell (a PDF's words do not tell where a frame
                    // ends, to which a line may be stepped).
                    const auto kept = m_careOfKept[m_choice].find(key);
                    const bool mineKept =
                        mine.careOf &&
                        (mine.careOf->empty() || (kept != m_careOfKept[m_choice].end() && kept->second));
                    // An address line kept from ending inside a word where the other build cut one.
                    // On a face printed as shown the address is the sender's.
                    if (needed.empty() && (!sender || key < 0) && !theirs.cut.empty() && mine.cut.empty())
                        needed = "words (" + theirs.cut + ")";
                    if (needed.empty() && !sender && theirs.careOf && !theirs.careOf->empty() && mineKept) {
                        needed = "careof (" + *theirs.careOf + ")";
                        careOfSmaller = true;
                    }
                    // The sender reads smaller than the recipient's address (by SenderBelowAddress): held
                    // there, at most a pixel step below, where the other build's sender stands above it.
                    const double ceiling = SenderBelowAddress * mine.addressLeast;
                    if (needed.empty() && sender && careOfSmaller && mine.addressLeast >= RecipientFloor &&
                        FaceWords::HeldBelow(mine.senderMost, ceiling) && theirs.senderMost > ceiling)
                        needed = "careof (the sender below the recipient's address, " +
                                 Mm(mine.addressLeast) + ", which the care-of line sets smaller)";
                    if (needed.empty() && sender)
                        needed = FaceWords::SenderHeldByAddressee(mine.senderMost, mine.AddresseeLeast(theirs), b,
                                                                  theirs.senderMost, theirs.AddresseeLeast(mine));
                    if (needed.empty() && sender && mine.cardNames > 0 && mine.cardAddress > 0) {
                        const auto [myNames, myAddress] = mine.CardNamesAndAddress();
                        const auto [theirNames, theirAddress] = theirs.CardNamesAndAddress();
                        needed = FaceWords::AddressHeldByNames(myNames, myAddress, theirNames, theirAddress);
                    }
                    // Reading order over size: the other build parts the sender's block, this one keeps it.
                    if (const double parted = theirs.BlockParted();
                        needed.empty() && sender && parted > 0 && mine.BlockParted() <= 0)
                        needed = "order (the other build parts the sender's block by " + Mm(parted) + ")";
                    if (needed.empty() && sender) {
                        int left = 0;
                        for (const auto& [text, em] : mine.texts)
                            left += text.first == 3 && !theirs.texts.count(text) ? 1 : 0;
                        if (left > 0)
                            needed = "text (the other build leaves out " + std::to_string(left) +
                                     " of the sender's texts)";
                    }
                    ++m_smaller;
                    if (!needed.empty())
                        ++m_smallerNeeded;
                    std::printf("SMALLER seed=%u paper=%d \"%s\" set=%s barcode=%s record=%d %s this=%s "
                                "against=%s%s\n",
                                m_book.seed, m_paper, m_paperName.c_str(), m_set.c_str(), m_choice.c_str(),
                                key, what, Mm(a).c_str(), Mm(b).c_str(),
                                needed.empty() ? "" : (" needed-by=" + needed).c_str());
                    std::fflush(stdout);
                }
                CompareAddressee(printed, choice, key, mine, theirs);
            }
        }
    }

    // Each face with a larger barcode than choice that both builds print: this build's em there of the text
    // compared (textOf), and both builds' least recipient and sender texts here and there.
    static std::vector<FaceWords::LargerLeasts>
    LargerLeasts(const std::map<int, std::pair<PrintedFaces, PrintedFaces>>& printed, int choice, qint32 key,
                 const Printed& mine, const Printed& theirs,
                 const std::function<double(const Printed&)>& textOf)
    {
        std::vector<FaceWords::LargerLeasts> larger;
        for (const auto& [size, other] : printed) {
            const auto there = other.first.find(key), theirsThere = other.second.find(key);
            if (size <= choice || there == other.first.end() || theirsThere == other.second.end())
                continue;
            const Printed& m = there->second;
            const Printed& t = theirsThere->second;
            larger.push_back({std::to_string(BarcodeSizes[size_t(size)]),
                              textOf(m),
                              {mine.Least(false, m), mine.Least(true, m)},
                              {m.Least(false, mine), m.Least(true, mine)},
                              {theirs.Least(false, t), theirs.Least(true, t)},
                              {t.Least(false, theirs), t.Least(true, theirs)}});
        }
        return larger;
    }

    // The face's addressee against the other build's (its smallest text may fall while the address keeps the
    // least of the face): a SMALLER line past the measuring noise.
    void CompareAddressee(const std::map<int, std::pair<PrintedFaces, PrintedFaces>>& printed, int choice,
                          qint32 key, const Printed& mine, const Printed& theirs)
    {
        const auto look = [&](const Printed& p, const Printed& other) {
            FaceWords::Addressee a;
            a.em = p.AddresseeLeast(other);
            a.led = p.ledMost;
            a.careOfTold = p.careOf ? *p.careOf : std::string();
            a.leads = p.leads;
            return a;
        };
        FaceWords::Addressee here = look(mine, theirs);
        const auto kept = m_careOfKept[m_choice].find(key);
        here.careOfKept =
            mine.careOf && (mine.careOf->empty() || (kept != m_careOfKept[m_choice].end() && kept->second));
        // This build's addressee without the barcode and with the smaller ones.
        std::vector<std::pair<std::string, double>> earlier;
        for (const auto& [smaller, other] : printed) {
            if (smaller >= choice)
                break;
            const auto face = other.first.find(key);
            if (face != other.first.end())
                earlier.push_back(
                    {smaller < 0 ? std::string("off") : std::to_string(BarcodeSizes[size_t(smaller)]),
                     face->second.AddresseeLeast(theirs)});
        }
        // Both builds' least recipient line here and with each larger barcode.
        std::vector<FaceWords::LargerFace> larger;
        for (const auto& [bigger, other] : printed) {
            if (bigger <= choice)
                continue;
            const auto a = other.first.find(key), b = other.second.find(key);
            if (a != other.first.end() && b != other.second.end())
                larger.push_back({std::to_string(BarcodeSizes[size_t(bigger)]),
                                  a->second.Least(false, b->second), b->second.Least(false, a->second)});
        }
        // A label keeps its least line ample (room to spare) rather than trade it below for the addressee.
        std::optional<std::string> needed = FaceWords::AddresseeSmaller(
            here, look(theirs, mine), earlier, {mine.Least(false, theirs), theirs.Least(false, mine)}, larger,
            m_label ? AmpleLeast * RecipientFloor : 0);
        if (!needed)
            return;
        // As a larger barcode's face, where the other build read a text here below its own face there.
        if (needed->empty())
            needed = FaceWords::SmallerAsALargerFace(
                here.em, LargerLeasts(printed, choice, key, mine, theirs,
                                      [&](const Printed& m) { return m.AddresseeLeast(theirs); }));
        ++m_smaller;
        if (!needed->empty())
            ++m_smallerNeeded;
        std::printf(
            "SMALLER seed=%u paper=%d \"%s\" set=%s barcode=%s record=%d addressee this=%s against=%s%s\n",
            m_book.seed, m_paper, m_paperName.c_str(), m_set.c_str(), m_choice.c_str(), key,
            Mm(here.em).c_str(), Mm(look(theirs, mine).em).c_str(),
            needed->empty() ? "" : (" needed-by=" + *needed).c_str());
        std::fflush(stdout);
    }

    // contacts: how many of the sender's contacts the face shows.
    static QStringList SenderTexts(const BookGenerator::Sender& s, bool joints, int contacts)
    {
        QStringList texts = {s.company, s.department, s.title, s.name, s.postal};
        texts << s.address;
        if (joints)
            texts << s.joints;
        texts << s.contacts.mid(0, contacts);
        return texts;
    }

    // The file the next job prints into: the folder's first job file, which nothing holds yet.
    QString NextPdf()
    {
        const QString pdf = m_jobs + QStringLiteral("/job-1.pdf");
        QFile::remove(pdf);
        return pdf;
    }
    // Keeps a printed PDF under its paper, set and choice in the folder of --keep, or drops it.
    void Done(const QString& pdf, const QString& what = {})
    {
        if (!keep.isEmpty())
            QFile::rename(
                pdf, keep + QStringLiteral("/paper%1-%2-%3%4.pdf")
                                .arg(m_paper)
                                .arg(QString::fromStdString(m_set), QString::fromStdString(m_choice), what));
        QFile::remove(pdf);
    }

    void CountFloor(bool below, bool noticed)
    {
        if (below)
            ++(noticed ? m_noticed : m_unnoticed);
    }

    // A face printed once as shown (a card, a reply face), with one sender as the default.
    void PrintShown(TLayoutDocument& document, const BookGenerator::Sender& s, bool reply, bool card,
                    std::map<qint32, std::pair<double, double>>& least)
    {
        // The face shows the shown record's sender, or the default one.
        TMemoryRow& shown = m_list.Rows.front();
        const QVariant own = shown.Fields.value(QStringLiteral("Sender"));
        shown.Fields.insert(QStringLiteral("Sender"), s.row.RecNo());
        const qint32 defaultSender = m_senders.Default;
        m_senders.Default = s.row.RecNo();
        document.SenderRecNo = s.row.RecNo();
        document.Remerge();
        const auto restore = qScopeGuard([&] {
            shown.Fields.insert(QStringLiteral("Sender"), own);
            m_senders.Default = defaultSender;
        });
        const QString pdf = NextPdf();
        TPrintSettings settings;
        settings.RecNos = {m_list.Rows.front().RecNo()};
        const std::unique_ptr<TPrintClient> client = MakePrintClient(document);
        const TPrintResult result = RunPrintJob(*client, m_printer, settings, {});
        if (!result.Ok) {
            Broken(s.row.RecNo(), "text", "the print failed: " + result.Error.toStdString());
            return;
        }
        m_pages += result.Pages;
        client->ArrangeShown();
        const FaceLook look = LookAtFace(document, card ? nullptr : &s, {}, reply);
        client->EndArrangement();
        const qint32 key = -s.row.RecNo(); // senders count as negative records
        CheckFace(key, look, reply ? &s.barcode : nullptr, !card);
        least[key] = {look.senderLeast, look.recipientLeast};
        if (look.belowFloor) {
            const bool noticed = PrintsBelowFloor(document, settings.RecNos);
            CountFloor(true, noticed);
            if (!noticed)
                Broken(key, "floor", "a text below its floor without the notice");
        }
        QString error;
        const PdfWords words = ReadPdfWordsOf(pdf, &error);
        Done(pdf, QStringLiteral("-sender%1").arg(s.row.RecNo()));
        const QStringList texts = SenderTexts(s, card, 0);
        std::vector<QStringList> expected(size_t(qMax(1, result.Pages)), texts);
        CheckCharacters(words, expected, std::vector<qint32>(expected.size(), key));
    }

    // The book merged record by record on the paper, as the wizard prints it.
    void PrintBook(TLayoutDocument& document, bool withSender,
                   std::map<qint32, std::pair<double, double>>& least)
    {
        const QString pdf = NextPdf();
        TPrintSettings settings;
        for (const TMemoryRow& row : m_list.Rows)
            settings.RecNos.push_back(row.RecNo());
        std::map<qint32, FaceLook> looks;
        const auto recipient = [&](qint32 recNo) -> const BookGenerator::Recipient* {
            return recNo >= 1 && size_t(recNo) <= m_book.recipients.size()
                       ? &m_book.recipients[size_t(recNo - 1)]
                       : nullptr;
        };
        const auto lookAt = [&](qint32 recNo, TLayoutDocument& merged) {
            const BookGenerator::Recipient* r = recipient(recNo);
            const BookGenerator::Sender* s = r && withSender ? &BookGenerator::SenderOf(m_book, *r) : nullptr;
            looks[recNo] = LookAtFace(merged, s, r ? r->careOf : QString(), false,
                                      r ? AddressFields(r->row) : QStringList());
        };
        TLookingClient client(MakePrintClient(document), document, lookAt);
        const TPrintResult result = RunPrintJob(client, m_printer, settings, {});
        if (!result.Ok) {
            Broken(0, "text", "the print failed: " + result.Error.toStdString());
            return;
        }
        m_pages += result.Pages;
        QString error;
        const PdfWords words = ReadPdfWordsOf(pdf, &error);
        if (!error.isEmpty())
            Broken(0, "text", error.toStdString());
        Done(pdf);
        for (const auto& [recNo, look] : looks) {
            const BookGenerator::Recipient* r = recipient(recNo);
            CheckFace(recNo, look, r ? &r->barcode : nullptr);
            if (r && !r->careOf.isEmpty())
                m_careOfKept[m_choice][recNo] = look.careOf.empty();
            least[recNo] = {look.senderLeast, look.recipientLeast};
            if (look.belowFloor) {
                const bool noticed = PrintsBelowFloor(document, {recNo});
                CountFloor(true, noticed);
                if (!noticed)
                    Broken(recNo, "floor", "a text below its floor without the notice");
            }
        }
        // One face prints one way: the first records printed alone, last first, print as they did in the
        // book.
        if (oneWay) {
            TPrintSettings again;
            for (size_t i = qMin<size_t>(2, m_list.Rows.size()); i-- > 0;)
                again.RecNos.push_back(m_list.Rows[i].RecNo());
            std::map<qint32, QString> signatures;
            TLookingClient alone(MakePrintClient(document), document,
                                 [&](qint32 recNo, TLayoutDocument& merged) {
                                     signatures[recNo] = LookAtFace(merged, nullptr, {}, false).signature;
                                 });
            const QString scratch = NextPdf();
            RunPrintJob(alone, m_printer, again, {});
            QFile::remove(scratch);
            for (const auto& [recNo, signature] : signatures)
                if (signature != looks[recNo].signature)
                    Broken(recNo, "oneway", "printed alone it does not print as in the book");
        }
        // The records of each page: one a page, or a sheet's faces in turn.
        const std::optional<TLabelGrid> grid = MakePrintClient(document)->Grid(96, 96);
        const size_t perPage = grid && grid->Faces() > 0 ? size_t(grid->Faces()) : 1;
        std::vector<QStringList> expected((m_list.Rows.size() + perPage - 1) / perPage);
        std::vector<qint32> first(expected.size(), 0);
        for (size_t i = 0; i < m_list.Rows.size(); ++i) {
            const BookGenerator::Recipient* r = recipient(m_list.Rows[i].RecNo());
            if (!r)
                continue;
            if (i % perPage == 0)
                first[i / perPage] = m_list.Rows[i].RecNo();
            expected[i / perPage] << r->texts;
            if (withSender)
                expected[i / perPage]
                    << SenderTexts(BookGenerator::SenderOf(m_book, *r), true, document.DetailedSet ? 4 : 2);
        }
        CheckCharacters(words, expected, first);
    }

    const Book& m_book;
    TMemoryAddressList& m_list;
    TMemorySenders& m_senders;
    TLayoutContext m_context;
    TPrinter& m_printer;
    QString m_jobs;
    TStandardFormats m_formats;
    int m_paper = 0;
    bool m_label = false;
    std::string m_paperName, m_set, m_choice;
    int m_compared = 0, m_smaller = 0, m_smallerNeeded = 0;
    // By barcode choice and record: whether this build's frames keep the record's care-of on a line of its
    // own.
    std::map<std::string, std::map<qint32, bool>> m_careOfKept;
    int m_layouts = 0, m_faces = 0, m_pages = 0, m_brokenTotal = 0, m_noticed = 0, m_unnoticed = 0;
    std::map<std::string, int> m_broken;
};

// A list of numbers from "a,b,c" and ranges "a-b"; false where one is not a number.
bool Numbers(const QString& text, std::vector<int>& out)
{
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split(u'-');
        bool okA = false, okB = true;
        const int a = range[0].toInt(&okA);
        const int b = range.size() == 2 ? range[1].toInt(&okB) : a;
        if (!okA || !okB || range.size() > 2 || b < a)
            return false;
        for (int i = a; i <= b; ++i)
            out.push_back(i);
    }
    return true;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "bookcheck: %s\n", text.toUtf8().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int messages = 0;
    MsgSeam::SetHandler([&messages](const MsgSeam::Request& request) {
        if (++messages <= 5)
            std::fprintf(stderr, "bookcheck: %s\n", request.text.simplified().toUtf8().constData());
        return int(MsgSeam::IdOk);
    });
    QCommandLineParser options;
    options.addOptions({{"seed", "The book's seed (default: a fresh one, printed first).", "N"},
                        {"records", "Recipients in the book (default 12).", "N"},
                        {"senders", "Senders in the book (default 5).", "N"},
                        {"papers", "Paper indexes, e.g. 0,6-11 (default all).", "LIST"},
                        {"sets", "automatic, manual or both (default both).", "SET"},
                        {"barcodes", "Barcode choices among off,8,9,10,11 (default all).", "LIST"},
                        {"no-oneway", "Leave out printing the first records again alone."},
                        {"keep", "Keep the book and the PDFs in this folder.", "DIR"},
                        {"against",
                         "Another build's bin folder: print every cell with its layoutrender too "
                         "and tell the faces whose smallest text is smaller here.",
                         "DIR"}});
    if (!options.parse(app.arguments()) || !options.positionalArguments().isEmpty())
        return fail(options.errorText().isEmpty()
                        ? QStringLiteral("usage: bookcheck [--seed N] [--records N] "
                                         "[--senders N] [--papers LIST] [--sets SET] "
                                         "[--barcodes LIST] [--no-oneway] [--against DIR]")
                        : options.errorText());
    bool ok = true;
    const quint32 seed = options.isSet("seed") ? options.value("seed").toUInt(&ok) : std::random_device()();
    if (!ok)
        return fail(QStringLiteral("--seed takes a number"));
    const int records = options.isSet("records") ? options.value("records").toInt(&ok) : 12;
    if (!ok || records < 1 || records > 1000)
        return fail(QStringLiteral("--records takes a number from 1 to 1000"));
    const int senderCount = options.isSet("senders") ? options.value("senders").toInt(&ok) : 5;
    if (!ok || senderCount < 1 || senderCount > 100)
        return fail(QStringLiteral("--senders takes a number from 1 to 100"));
    std::vector<int> choices;
    for (const QString& choice : options.value("barcodes").isEmpty()
                                     ? QStringList{"off", "8", "9", "10", "11"}
                                     : options.value("barcodes").split(u',', Qt::SkipEmptyParts)) {
        const auto size = std::find(BarcodeSizes.begin(), BarcodeSizes.end(), choice.toInt());
        if (choice == QStringLiteral("off"))
            choices.push_back(-1);
        else if (size != BarcodeSizes.end())
            choices.push_back(int(size - BarcodeSizes.begin()));
        else
            return fail(QStringLiteral("--barcodes takes off, 8, 9, 10 and 11"));
    }
    std::sort(choices.begin(), choices.end());
    const QString sets = options.value("sets");
    if (!sets.isEmpty() && sets != u"automatic" && sets != u"manual" && sets != u"both")
        return fail(QStringLiteral("--sets takes automatic, manual or both"));
    std::printf("SEED %u\n", seed);
    std::fflush(stdout);

    QTemporaryDir work;
    UseToolFolders(work.path());
    LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
    // The barcode library stays loaded across the layouts: each layout's last barcode frame would unload it.
    if (LoadBarcodeLibrary(ProgramFolder) != 0)
        return fail(QStringLiteral("the barcode library does not load"));
    TableSession::global().addPassword(TablePassword);

    const Book book = BookGenerator::Generate(seed, records, senderCount);
    const QString tables = work.filePath(QStringLiteral("book"));
    QString error;
    if (!BookGenerator::WriteBook(book, tables, &error))
        return fail(QStringLiteral("cannot write the book: %1").arg(error));
    TMemoryAddressList list;
    TMemorySenders senders;
    if (!ReadTableRows(tables + QStringLiteral("/Adrs.DB"), list.Rows, &error) ||
        !ReadSenderTable(tables + QStringLiteral("/Sender.DB"), senders, &error))
        return fail(QStringLiteral("cannot read the book: %1").arg(error));
    if (list.Rows.size() != book.recipients.size())
        return fail(QStringLiteral("the book reads back %1 records of %2")
                        .arg(list.Rows.size())
                        .arg(book.recipients.size()));

    // The printer settings are those of the PDF printer: it is the current printer before they are read, and
    // each layout sets its paper on it.
    TPrinter* printer = UsePdfPrinter(work.filePath(QStringLiteral("jobs")), true);
    TPrinterInfo printerInfo(work.filePath(QStringLiteral("Layout.pi")));
    TLayoutContext context;
    context.Printer = &printerInfo;
    context.AddressList = &list;
    context.Senders = &senders;
    Checker checker(book, list, senders, context, *printer, work.filePath(QStringLiteral("jobs")));
    checker.oneWay = !options.isSet("no-oneway");
    checker.tables = tables;
    if (options.isSet("against")) {
        checker.against = QDir(options.value("against")).absolutePath();
        if (!QFileInfo(checker.against + QStringLiteral("/layoutrender")).isExecutable())
            return fail(
                QStringLiteral("--against takes a bin folder with layoutrender: %1").arg(checker.against));
    }
    if (options.isSet("keep")) {
        checker.keep = QDir(options.value("keep")).absolutePath();
        QDir().mkpath(checker.keep);
        for (const char* file : {"Adrs.DB", "Sender.DB", "Sender.ini"})
            QFile::copy(tables + u'/' + QLatin1String(file), checker.keep + u'/' + QLatin1String(file));
    }
    std::vector<int> papers;
    if (options.isSet("papers") ? !Numbers(options.value("papers"), papers) : false)
        return fail(QStringLiteral("--papers takes indexes such as 0,6-11"));
    if (papers.empty())
        for (size_t p = 0; p < checker.PaperCount(); ++p)
            papers.push_back(int(p));
    for (const int paper : papers) {
        if (paper < 0 || size_t(paper) >= checker.PaperCount())
            return fail(QStringLiteral("no paper of index %1").arg(paper));
        for (const bool manual : {false, true})
            if (sets.isEmpty() || sets == u"both" || (sets == u"manual") == manual)
                checker.CheckPaper(paper, manual, choices);
        checker.Progress(paper);
    }
    checker.Summary();
    FreeBarcodeLibrary();
    FreeHyphenLibrary();
    return checker.BrokenTotal() > 0 ? 1 : 0;
}
