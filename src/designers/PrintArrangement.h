// The places frames take for one printed record: a family sender's joint names share the sender's band with
// its address and contacts line by line, without changing the designed layout.
#pragma once

#include "core/Canvas.h"
#include "designers/LabelArrangement.h"
#include "layoutobjects/MetaRect.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TAddressRect;
class TDrawRect;
class TLayoutDocument;
class TCorpRect;
class TMetaRect;
class TNameRect;

// One frame of a band: its rect and the text heights its content needs across its lines (0 when empty).
struct TBandFrame
{
    TRect Rect;
    double Units = 0;
};

// The frames' rects when the rows they stand in (frames overlapping across, side by side along) divide the
// band's across extent so that every row's lines get the same text height, each row keeping its margins on
// both sides; an empty row gives its room up. acrossX: the lines stand side by side along x (vertical
// writing). None when no row has content or the margins take the whole band.
std::optional<std::vector<TRect>> ShareBand(const std::vector<TBandFrame>& frames, bool acrossX, int margin);

// Adds to a list the frames it does not hold yet.
void AppendFrames(std::vector<TDrawRect*>& to, const std::vector<TDrawRect*>& frames);
void AppendFrames(std::vector<TDrawRect*>& to, std::initializer_list<TDrawRect*> frames);
// Of the designed rects after the first before, keeps only the frames that moved, adding them to moved; false
// when none did.
bool KeepMovedFrames(std::vector<std::pair<TDrawRect*, TRect>>& designed, size_t before,
                     std::vector<TDrawRect*>& moved);

struct TDisplayItem;
class TDisplayList;
// The em in mm of a text item of a rendering.
double emOf(const TDisplayItem& item, const TDisplayList& list);
// The least and the largest em in mm of the text a frame draws; -1 when it draws none.
std::pair<double, double> EmRangeMm(TMetaRect& frame);
double SmallestEmMm(TMetaRect& frame);
// The frame's rect narrowed across about its middle so that its text reads no larger than target mm, yet not
// below floor mm; the frame keeps its rect. None where it would not narrow.
std::optional<TRect> NarrowedAcross(TMetaRect& frame, bool acrossX, double target, double floor);
// Whether a frame that draws no text where it stands has text to draw: given ample room, it draws some.
bool DropsText(TMetaRect& frame);

// Of the parts of a frame beside the barcode's quiet zone, in their order, the one where its text reads
// largest, and of those about as large the roomiest; none without parts. emOf measures a part (-1 where it
// draws nothing); with a cap, the most the text reads wherever it stands, a part is measured only where the
// choice needs it.
std::optional<size_t> LargestPart(const std::vector<TRect>& parts, const std::function<double(size_t)>& emOf,
                                  std::optional<double> cap);

// The shown text frames that print below their readable size as they stand, or nothing at all.
std::vector<TMetaRect*> FramesBelowFloor(TLayoutDocument& document);

// The recipient's addressee, the text that leads its side: the name frame, or in the manual set, where a
// company's record prints no person's name, the company line that carries the honorific (事務局 御中).
TMetaRect* RecipientAddressee(TLayoutDocument& document);

// Whether the sender's block (its address lines, company, department, title and name) reads apart: a text
// that does not follow the one before it in its line or in the next, or stands beyond a line's step from it.
bool SenderBlockParted(TLayoutDocument& document);
// The widest gap between two of the sender's block texts that follow one another, in ems of the larger; 0
// where fewer than two print.
double SenderBlockSpread(TLayoutDocument& document);
// Whether the sender's contacts that print stand apart from its block: none within a few ems of its texts.
bool SenderContactsApart(TLayoutDocument& document);

// The sender's frames of the shown set: its postal code, name, company lines, address lines and contacts.
std::vector<TMetaRect*> SenderBandFrames(TLayoutDocument& document);

// Everything the sender band's arrangement reads, as bytes: the face's size, set, printer resolution and
// largest barcode size; each sender frame whole (place, design, merged content); every other frame of the
// face that draws by its place within the band's reach (to one side across, by its near side), or, standing
// behind nearer frames across from the sender wherever the band may reach, by its place along alone; the
// barcode's designed place, size and quiet zone, shown or not. Equal keys arrange alike. Hashed.
QByteArray SenderBandKey(TLayoutDocument& document);

// Where the band's frames stand after the arrangement: rects by index in the shown set, and the sender name's
// company ratios where the arrangement changed them.
struct TSenderBandPlaces
{
    std::vector<std::pair<size_t, TRect>> Rects;
    std::optional<std::array<double, 3>> Ratios;
    // Stacked at the floor's room where grown into the free room across it would read larger.
    bool StackedShort = false;
};

// The band's places by key, the latest few kept; safe to use from several threads. Counted as found or
// searched unless looked up only to be taken in another's stead.
std::optional<TSenderBandPlaces> FindSenderBand(const QByteArray& key, bool counted = true);
void KeepSenderBand(const QByteArray& key, TSenderBandPlaces places);
// Forgets every kept band (tests compare a kept band with one searched anew) and the counts, the bands'
// rounds and balances kept across arrangements, and the arranged faces kept, which hold bands too.
void ForgetSenderBands();
// Forgets the arranged faces kept by what their arrangement reads.
void ForgetArrangedFaces();
// How often a band was looked for and found kept, and how often not (and then searched), since the bands were
// last forgotten.
struct TSenderBandCounts
{
    size_t Found = 0;
    size_t Searched = 0;
    // A band searched at the barcode's own size, then beside the larger sizes' zones, and kept as searched
    // at its own size: how often its places were put back rather than searched again.
    size_t PutBack = 0;
    // A keeping of the band out of the quiet zone that set its frames as one weighed before in the same
    // search: how often its share was taken as that one's rather than made again.
    size_t Alike = 0;
    // A band's rounds of sharing or its lines' balance answered by one made from the same members on another
    // face, size or record rather than made again.
    size_t SharesTaken = 0;
    // A band's growth across answered by one made from the same members beside the same frames on another
    // face, size or record rather than made again.
    size_t GrowthsTaken = 0;
    // A band searched with its stacked rows grown, taken as searched without where that search found no
    // stacked rows to grow (TSenderBandPlaces::StackedShort): how often.
    size_t Ungrown = 0;
    // A band's growth searched, then made again as the one weighed best: how often, and how often it then
    // read other than weighed.
    size_t GrowthsRepeated = 0;
    size_t GrowthsOffWeighed = 0;
    // A weighing of the face's arrangements that kept one it read before: how often that one was put back
    // rather than arranged again.
    size_t WeighedPutBack = 0;
    // A search's best keeping, shared in full while weighed: how often its frames were put back as that share
    // left them rather than shared again.
    size_t BestPutBack = 0;
    // A lying envelope's sender block stacked in each way while weighed: how often the best stacking's places
    // were put back rather than stacked again.
    size_t StackedPutBack = 0;
    // A step of the recipient's after the sender's band answered by one made on a face that read alike
    // (another weighing, size or record) rather than made again.
    size_t RecipientStepsTaken = 0;
};
TSenderBandCounts SenderBandCounts();
// Whether such a band's places are put back (the default) or searched again; tests compare the two.
void PutBackOwnSearches(bool on);
bool OwnSearchesPutBack();
void CountOwnSearchPutBack();
// Whether a keeping that sets the band's frames as one before did takes that one's share (the default) or
// shares the band again; tests compare the two.
void ShareAlikeKeepings(bool on);
bool AlikeKeepingsShared();
void CountAlikeKeeping();
// Whether a band searched with its stacked rows grown takes the one searched without where that found none
// to grow (the default), or is searched again; tests compare the two.
void TakeUngrownBands(bool on);
bool UngrownBandsTaken();
void CountUngrownBand();
void CountGrowthRepeated(bool asWeighed);
// Whether a weighing puts back the arrangement it keeps (the default) or arranges it again; tests compare the
// two.
void PutBackWeighedFaces(bool on);
bool WeighedFacesPutBack();
void CountWeighedFacePutBack();
// Whether a band search puts back its best keeping as weighed (the default) or shares it again; tests compare
// the two.
void PutBackBestKeepings(bool on);
bool BestKeepingsPutBack();
void CountBestKeepingPutBack();
// Whether keeping a lying envelope's sender together puts back the best stacking of its block as weighed (the
// default) or stacks it again; tests compare the two.
void PutBackStackedBlocks(bool on);
bool StackedBlocksPutBack();
void CountStackedBlockPutBack();
// Whether a band's rounds and balance made on one face are taken on another from the same members (the
// default) or made again; tests compare the two.
void KeepBandShares(bool on);
bool BandSharesKept();
// Whether the recipient's steps after the sender's band made on one face are taken on another that reads
// alike (the default) or made again; tests compare the two.
void KeepRecipientSteps(bool on);
bool RecipientStepsKept();
void CountRecipientStepTaken();

class TPrintArrangement
{
public:

    // Arranges the merged record's frames; answers every frame whose rect changed since the last call. A face
    // arranged before from the same frames, paper and printer takes the places kept for it.
    std::vector<TDrawRect*> Arrange(TLayoutDocument& document);
    // Puts the designed rects back; answers the frames it moved.
    std::vector<TDrawRect*> Restore();
    // Forgets the bands' rounds and balances kept across arrangements (ForgetSenderBands does).
    static void ForgetBandShares();

private:
    // The passes, in their order.
    void arrangeFace(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The key of what the arrangement of the face as it stands reads; none where a frame cannot write it.
    std::optional<QByteArray> faceKey(TLayoutDocument& document) const;
    // Puts the frames where the arrangement kept under the key put them; false where none is kept.
    bool replayFace(TLayoutDocument& document, const QByteArray& key, std::vector<TDrawRect*>& moved);
    // Keeps under the key where the arrangement put the frames.
    void keepFace(TLayoutDocument& document, const QByteArray& key) const;
    // Gives the frames their share of the band they stand in; false, with nothing moved, when the band is not
    // theirs alone or cannot be shared.
    bool share(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band,
               std::vector<TDrawRect*>& moved);
    // The rects share gives the frames as they stand, none where it cannot share them.
    static std::optional<std::vector<TRect>>
    sharedRects(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band);
    // The recipient's lines share their band where one reads below its floor; anew: wherever they then read
    // larger than as they stand.
    void shareRecipientLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved, bool anew = false);
    // The recipient's address lines print at the size the smallest of them reads at in its own frame: where
    // the arrangement moved them, a line the group holds below its own size gives the line that holds the
    // group the room across it does not read in, within the lines' joint extent, where the group then reads
    // larger and the addressee still leads it.
    void balanceAddressLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // balanceAddressLines past its first checks, on the placed grouped lines that draw.
    void balanceLinesOf(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                        std::vector<TAddressRect*> lines);
    // The name gives delta of its room across on the side before or after it to the lines whose edge stands
    // at edge there; false, with nothing moved, where it would be left too narrow.
    bool nameGivesEdge(TMetaRect& name, const TRect& nameRect, const std::vector<TMetaRect*>& lines,
                       bool acrossX, bool before, qint32 edge, qint32 delta);
    void widenIntoName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    void capToName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    void growName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The recipient's addressee, which gave room to its lines or to the barcode's quiet zone before the
    // sender's band was placed, takes the room the band then left free beside it, up to what it read as
    // designed.
    void regainName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Where the addressee's title stands in a row of lines beside the name and reads smaller than it: whether
    // it stands before the name across; nullopt where it does not.
    std::optional<bool> titleBesideName(TLayoutDocument& document, TMetaRect& name, TMetaRect& title);
    // The lines of the title's row (their edge towards the name where the title's is) grow to the name's edge
    // where nothing else draws in between; false, with nothing moved, where they cannot.
    bool titleRowToName(TLayoutDocument& document, TMetaRect& name, TMetaRect& title, bool before);
    // The addressee's title that the lying envelope's rounds left smaller than its share gave it takes the
    // free room between its row and the name, where it then reads larger and nothing reads smaller.
    void regainTitle(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The addressee's title's row takes the free room between it and the name (titleRowToName), kept where
    // the title then reads larger, no line nor the name smaller and the name still leading.
    void titleRowTakesRoom(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The recipient's lines beside the addressee, reading smaller than designed where they shared their band
    // with a line below its floor, take room from the addressee's edge towards them up to reading as
    // designed, as far as the addressee takes the room back from the free room beyond it and reads no
    // smaller. Where widenIntoName gave the lines room (the least over their floor), they take it as far as
    // the addressee still leads them and their least times its largest em is no smaller than that widening
    // left: the addressee gives room where the lines gain no less than it loses. Beside a title among the
    // lines that reads smaller than the name, the room is read a step at a time, and a larger step than the
    // least that lifts the lines is taken where no recipient text reads smaller by it.
    void regainLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // regainLines past its first checks: the lines beside the addressee, on one side of it (before), the em
    // they take room up to and the least they read at now.
    void regainLinesOf(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                       const std::vector<TMetaRect*>& lines, bool before, double target, double least);
    // The recipient's steps after the sender's band, kept across faces, sizes and records by what they read:
    // every frame (its place and fields; the sender's frames and the barcode not at all where the steps
    // cannot reach them), and the arrangement's own state they read. A step found is put back as it left the
    // frames; else it runs (run, on a list of the frames it moves) and is kept.
    enum class TRecipientStep : char { RegainLines = 'r', BalanceLines = 'b' };
    void keptRecipientStep(TLayoutDocument& document, TRecipientStep step, std::vector<TDrawRect*>& moved,
                           const std::function<void(std::vector<TDrawRect*>&)>& run);
    // The step's key over frames (arrangedFrames); none where a frame cannot write its fields.
    std::optional<QByteArray> recipientStepKey(TLayoutDocument& document, TRecipientStep step,
                                               const std::vector<TDrawRect*>& frames) const;
    // Widens the recipient's addressee frame across into the free room beside it, so that its lines' part
    // grows by the factor scale times over where there is room; None, with nothing moved, when there is none.
    enum class TGrowth;
    TGrowth growNameAcross(TLayoutDocument& document, TMetaRect& name, double factor, int scale);
    // Grows a line by the scale (1 to 16 times its step) that takes its shortfall furthest down, where any
    // does; true when it grew.
    bool growByBestScale(const std::function<TGrowth(int)>& grow, const std::function<double()>& shortOf);
    // Lengthens the recipient's addressee frame along over the frames beside it in its row that print
    // nothing for this record, kept where its text then reads larger; true when it did.
    bool lengthenName(TLayoutDocument& document, TMetaRect& name);
    void arrangeSender(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The sender's contacts, one reading below the sender's floor where its long e-mail address or URL could
    // break onto further lines, share their rows by the lines each sets at the floor, taking the free room
    // across after their rows (then before them) where the rows lack it; kept where the least reads larger
    // and none reads smaller than it did, or than the sender's address where that is smaller.
    void contactsToFloor(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The sender's contacts take the room across beside them that the caps on its names and lines freed,
    // where the least of them then reads larger and none smaller.
    void contactsTakeCappedRoom(TLayoutDocument& document,
                                const std::vector<std::pair<TDrawRect*, TRect>>& uncapped,
                                std::vector<TDrawRect*>& moved);
    // The sender's contacts standing one after another in one line of the band share its length by their
    // texts, in the same order, where the smaller of them then reads larger.
    void shareContactLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The sender's reading order restored; contacts it moved to another line then share the length the
    // contacts stood over again, line by line, where the least of them then reads larger and no more texts
    // read out of order. A grid of contacts still read out of order, or that its lines shared again would
    // set out of order, is divided at the same places in every line.
    void orderSharedContacts(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Searches the sender band's places for the barcode's quiet zone as it stands; answers the least em in mm
    // the sender then reads once the zone is cleared.
    double searchSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The same, and beside the quiet zones of the larger sizes too; keeps the places that read largest.
    void searchBesideBarcode(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // What a band's search reads beyond the other frames' places, with the places: every frame's place in
    // the shown set, the company ratios kept and the sender name's, the contacts' breaking, the barcode's
    // size and the lists the arrangement keeps to put the design back.
    struct TBandStart
    {
        using TRatios = std::array<double, 3>;
        std::vector<std::pair<TDrawRect*, TRect>> Places;
        std::vector<std::pair<TNameRect*, TRatios>> Ratios;
        std::optional<TRatios> NameRatios;
        std::vector<bool> Breaks;
        int BarcodeSize = -1;
        size_t Designed = 0, Broken = 0, Wrapped = 0;
        bool operator==(const TBandStart&) const = default;
        static std::optional<TRatios> ratiosOf(const TNameRect* name);
    };
    TBandStart bandStart(TLayoutDocument& document, const TNameRect* name) const;
    // Where a search or share left the band: the moves since `base`, the shown set's places and the ratios;
    // put back as it stood rather than made again.
    struct TBandLeft
    {
        std::vector<std::pair<TDrawRect*, TRect>> Moves;
        std::vector<std::pair<TDrawRect*, TRect>> Places;
        std::vector<std::pair<TNameRect*, TBandStart::TRatios>> Ratios;
        std::optional<TBandStart::TRatios> NameRatios;
    };
    TBandLeft bandLeft(TLayoutDocument& document, const TNameRect* name, size_t base) const;
    void putBandBack(const TBandLeft& left, TNameRect* name, std::vector<TDrawRect*>& moved);
    // The least em in mm the sender reads once the quiet zone is cleared; nothing stays moved.
    double clearedSenderLeast(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Puts the sender band's frames where the search for the same key put them, the band searched beside the
    // barcode and kept under its key first where none has been yet.
    void placeSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Puts the sender band's frames where the search for the same key put them; false where none has yet.
    bool replaySenderBand(TLayoutDocument& document, const QByteArray& key, std::vector<TDrawRect*>& moved);
    // Puts the sender band's frames at the places a search left them.
    void putSenderBand(TLayoutDocument& document, const TSenderBandPlaces& places,
                       std::vector<TDrawRect*>& moved);
    // Keeps under the key where the search put the band's frames, from their rects at its start.
    void keepSenderBand(TLayoutDocument& document, const QByteArray& key, const std::vector<TRect>& started);
    // How a sender band beside the barcode's quiet zone keeps out of it: across, only the frames reaching
    // into the zone, every frame cut at the zone's edge, or the whole band drawn together into the room
    // beside it; or along, the whole band drawn together into its length past the zone; or its lines set
    // anew in columns around the zone (foldBand).
    enum class TZoneKeeping { Reaching, Cut, DrawnIn, Past, Folded };
    // Shares the sender's band, its frames kept out of the barcode's quiet zone as asked where the zone
    // stands beside the band. Answers whether that moved a frame the zone did not reach. alike, asked once
    // the frames keep out of the zone (a fold aside), stops the share there where it answers true: the
    // share from where the frames then stand is known.
    bool shareSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved, TZoneKeeping keeping,
                         const std::function<bool()>& alike = {});
    // One share of the sender's band, step by step.
    class TBandShare;
    // The company lines of a band's names (the first nameCount members) that stand in one column share its
    // length by their texts.
    void shareCompanyColumn(const std::vector<std::pair<TDrawRect*, double>>& band, size_t nameCount);
    void orderCompanyLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // A title that does not stand directly before the sender's name takes the start of the name's line (its
    // column in vertical writing, its row in horizontal); the company lines it stood with share its room.
    void titleBeforeName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // A title standing in the line just before the name's (a column of its own after a fold) moves to the
    // start of the name's line where both fit there reading as large as they do.
    void titleOntoNameLine(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The same for any name and title; the others' texts may not stand between their lines, and the name may
    // read smaller down to nameFloor mm (0: no smaller than it does). True when the title moved.
    bool titleOntoLine(TLayoutDocument& document, TNameRect* name, TCorpRect* title,
                       const std::vector<TMetaRect*>& others, double nameFloor,
                       std::vector<TDrawRect*>& moved);
    // The name following a title it shares a line with takes the length the title gives up as far as it then
    // reads no larger than most mm (or than it did); -1: as far as the title's end.
    void closeTitleOnName(TLayoutDocument& document, std::vector<TDrawRect*>& moved, double most);
    // The sender reads in order: orderSenderLines, titleByName and contactsBySender in turn.
    void restoreReadingOrder(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The sender's lines read out of order (a contact before the department, contacts not in their items'
    // order) are set again in the order of their items, each line keeping its width.
    void orderSenderLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Where the sender's block reads apart, its frames are stacked a line each in reading order; toContacts
    // lets the block go down to contacts that cannot come up to it (the face's last resort).
    void keepSenderTogether(TLayoutDocument& document, bool toContacts, std::vector<TDrawRect*>& moved);
    // Stacks the block's frames in rows over the address's length (with the contacts, over the sender's
    // whole length, the contacts after the name), from where the block starts to the nearest frame past it.
    // Answers the least em in mm it then reads, -1 where it does not fit or still reads apart.
    // contactsTogether tells whether the contacts then stand with the block; toContacts lets the block go
    // to contacts that cannot follow it.
    double stackSenderBlock(TLayoutDocument& document, bool withContacts, bool toContacts,
                            bool& contactsTogether, std::vector<TDrawRect*>& moved);
    // The contacts that kept their places while the block was stacked, where they now stand apart from it,
    // move as one across to follow its last line; where they cannot and toContacts, the block moves across
    // to stand before their first. False where they stay apart.
    bool contactsFollowStack(TLayoutDocument& document, const std::vector<TMetaRect*>& stack,
                             const std::vector<TMetaRect*>& contacts, const std::vector<TRect>& others,
                             bool toContacts, std::vector<TDrawRect*>& moved);
    // A title that stands far from its name in the line before (a reply face's department row) takes the
    // start of the name's line, the name reading smaller where it must yet still leading the lines beside it.
    void titleByName(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // The sender's contacts that stand apart from its name and address move beside them, keeping their size
    // and their places among themselves, where nothing stands there.
    void contactsBySender(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Text frames that reach into the customer barcode's quiet zone give it up on one side; with senderOnly,
    // the sender's alone.
    void clearBarcode(TLayoutDocument& document, std::vector<TDrawRect*>& moved, bool senderOnly = false);
    enum class TGrowth { None, Grown, AllRoom };
    // Widens the band across into the free room beside it on the face, so that its lines' part grows by
    // the factor scale times over where there is room; None, with nothing moved, when there is none.
    TGrowth growBand(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band,
                     bool acrossX, double factor, int scale);
    // Lengthens a vertical band along into the free room of the face before and after it, up to the
    // customer barcode's place under the stamp, its frames stretched in proportion so that its lines keep
    // their order; the lines' length grows by the factor, scale times over, where there is room.
    TGrowth growBandAlong(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band,
                          double factor, int scale);
    // Sets the band's text frames a row each, one under another in reading order, over the part of its length
    // from alongFrom to alongTo, growing across into the free room its lines need at linesMm; the lines each
    // then wants follow their new length.
    void stackBand(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, double>>& band, bool acrossX,
                   qint32 alongFrom, qint32 alongTo, double linesMm);
    // Sets a vertical band's text frames anew in columns from its right edge leftwards, in reading order (the
    // address lines, the company lines, the name, the contacts), each column reaching from the band's foot
    // up to the frames above it there (the quiet zone) or to the stamp's corner; company lines and contacts
    // stand one after another in a column as long as it holds them. The largest size up to largestMm that
    // fits; false, with nothing moved, where none does.
    bool foldBand(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band,
                  double largestMm, std::vector<TDrawRect*>& moved);
    // Narrows the frame across its lines, about its middle, so that its text reads no larger than target
    // mm, yet not below floor mm; true when it changed.
    bool capAcross(TMetaRect& frame, double target, double floor = 0);
    // Shortens the frame along its lines, its start kept, so that its text reads no larger than target mm;
    // false, with nothing changed, where it would then read below floor mm.
    bool capAlong(TMetaRect& frame, double target, double floor);
    // Widens a frame that reads below target by a pixel or two across into the free room beside it, or else
    // narrows it by as much within its own room, where it then reads larger and no larger than target; true
    // when it did.
    bool widenTowards(TLayoutDocument& document, TMetaRect& frame, double target);
    // Caps the frame across, or along where that reads larger and nothing that draws follows it in its row.
    bool capFinely(TLayoutDocument& document, TMetaRect& frame, double target, double floor);
    // Sets the frame's design rect, its design as it stood kept the first time for the restore.
    void redesign(TDrawRect& frame, const TRect& to);
    // Puts back the company ratios of one name frame, or of all.
    void restoreRatios(const TNameRect* only = nullptr);
    // Puts back the rects of every share after the first count.
    void undo(size_t count);
    // The last steps of Arrange but keepSizes: checks the face against what every print promises and
    // restores it.
    void keepFacePromises(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // weighContactBreaks, and again with a stacked band's rows grown into the free room across where the band
    // was stacked short of its lines' designed size; the face kept where the sender reads larger and keeps
    // the promises it kept.
    void arrangeSenderWeighed(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // arrangeSender and keepFacePromises, the band weighed with long contacts broken and with them on one
    // line where a contact breaks; the face kept where the sender reads larger, the recipient no smaller, or,
    // the sender's least alike, where no text of the face reads smaller and some reads larger.
    void weighContactBreaks(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Whether a contact that prints would read below the sender's floor on one line, as it stands.
    bool contactBreaks(TLayoutDocument& document);
    // Where the face stands, so that a weighing can go back to it.
    struct TMark
    {
        std::vector<std::pair<TDrawRect*, TRect>> Places;
        size_t Designed = 0, Ratios = 0, Broken = 0, Wrapped = 0;
    };
    TMark mark(TLayoutDocument& document) const;
    // What the sender's arrangement left on the face: every frame's place, the lists that put the design back
    // with the company ratios, breaks and wraps they hold as it left them, and what its caps weighed against.
    // A weighing that keeps an arrangement it read before puts it back rather than arranging it again.
    struct TSenderArranged
    {
        std::vector<std::pair<TDrawRect*, TRect>> Places, Designed;
        std::vector<std::pair<TNameRect*, std::array<double, 3>>> Ratios, RatiosSet;
        std::vector<TMetaRect*> Broken;
        std::vector<std::pair<TMetaRect*, double>> Wrapped;
        double CappedBelowName = -1, CappedBelowAddress = -1;
        bool SenderBelowAddress = false;
    };
    TSenderArranged senderArranged(TLayoutDocument& document) const;
    // Puts such an arrangement back on the face rolled back to where it started from.
    void putBack(const TSenderArranged& arranged, std::vector<TDrawRect*>& moved);
    // Puts a weighing's kept arrangement back where weighings put theirs back (counted); false where they
    // arrange it again instead.
    bool putBackKept(const TSenderArranged& arranged, std::vector<TDrawRect*>& moved);
    // The rect a frame stood at before the arrangement first moved it; nullopt where it has not moved it.
    std::optional<TRect> rectBeforeMoves(const TDrawRect* frame) const;
    // Whether the recipient's addressee leads the address and company lines beside it (true without one).
    bool addresseeLeads(TLayoutDocument& document);
    void rollBack(const TMark& mark, std::vector<TDrawRect*>& moved);
    // The recipient's pass: its lines share their band, the quiet zone takes its room, the addressee grows
    // and the lines keep below it. On a lying envelope whose lines' rounds gave the addressee room, weighed
    // again with the addressee left out of the rounds (it grows into free room afterwards), and kept where
    // that reads larger with nothing smaller.
    void arrangeRecipient(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    struct TFaceReading
    {
        double Sender = -1, Recipient = -1, Addressee = -1;
    };
    TFaceReading faceReading(TLayoutDocument& document);
    // On a lying envelope whose lines' rounds took room from the address lines that the sender's caps then
    // held the sender below, or from the addressee, the face is arranged again with fewer rounds, down to
    // none, and kept where the least of its recipient's and sender's texts then reads larger, the addressee
    // no smaller; or, where the rounds took the addressee's room, where the addressee reads larger by more
    // than that least and the recipient's lines' least lose, no floor or lead lost.
    void weighRounds(TLayoutDocument& document, const TMark& before, std::vector<TDrawRect*>& moved);
    // The least em in mm of the recipient's address lines that read at their floor or above; -1 for none.
    double addressLinesLeast(TLayoutDocument& document);
    // The addressee line reads AddresseeLead times the recipient's address and company lines beside it: where
    // it does not, it takes the free room of the face along and across its line, broken at its blank where
    // that reads larger, and the lines beside it step down, none below its floor.
    void keepAddresseeLead(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Lengthens the recipient's addressee frame along into the free room of the face before and after it, so
    // that its length grows by the factor scale times over where there is room; None, with nothing moved,
    // when there is none.
    TGrowth growNameAlong(TLayoutDocument& document, TMetaRect& name, double factor, int scale);
    // A smaller barcode, or none, reads no smaller than any larger size the paper offers: the whole face is
    // arranged at each larger size, and where one reads larger (its smallest sender or recipient text, the
    // other no smaller) the face takes its places; the barcode keeps the size the print asked for.
    void keepSizes(TLayoutDocument& document, std::vector<TDrawRect*>& moved);
    // Where keepSizes took a larger size's face: the sender's band goes back to this face's own (its places
    // and name ratios) where it then stands clear of every frame and of the quiet zone, reads larger, nothing
    // reads smaller and no floor or reading order is lost; else the face stays as taken.
    void keepOwnSenderBand(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, TRect>>& places,
                           const std::vector<std::pair<TDrawRect*, TRect>>& designed,
                           const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& ratios,
                           const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& designedRatios,
                           std::vector<TDrawRect*>& moved);

    // Where keepSizes took a larger size's face for a face without the barcode: the recipient's frames go back
    // to this face's own (places, company ratios, broken and wrapped lines), the larger size's quiet zone
    // having cut their room, where they then stand clear of every other frame that draws (a sender's line
    // giving up the blank end it reaches into them with), every text reads as large as on the face taken, each
    // of the recipient's at both ends of its sizes and one larger (or the addressee's largest smaller, though
    // no smaller than before it grew back, where the recipient's least times it reads larger), no more frames
    // fall below their floor and the addressee leads and the sender reads in order as they did. True where it
    // kept them.
    struct TOwnRecipient
    {
        const std::vector<std::pair<TDrawRect*, TRect>>& Places;
        const std::vector<std::pair<TDrawRect*, TRect>>& Designed;
        const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& Ratios;
        const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& DesignedRatios;
        const std::vector<TMetaRect*>& Broken;
        const std::vector<std::pair<TMetaRect*, double>>& Wrapped;
        // The addressee's largest em on the larger size's face, before it grew back.
        double TakenAddressee;
    };
    bool keepOwnRecipient(TLayoutDocument& document, const TOwnRecipient& own, std::vector<TDrawRect*>& moved);
    // Some frames of a face taken from a larger size's, to put back to this face's own: their places and the
    // company ratios of their names as taken (to go back to), and the ratios this face gave them.
    struct TOwnFrames
    {
        std::vector<std::pair<TDrawRect*, TRect>> Taken;
        std::vector<std::pair<TNameRect*, std::array<double, 3>>> TakenRatios, OwnRatios;
    };
    TOwnFrames ownFrames(const std::vector<TDrawRect*>& frames,
                         const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& ratios) const;
    // Sets the frames to this face's places, else as designed, and its ratios.
    void setOwn(const TOwnFrames& frames, const std::vector<std::pair<TDrawRect*, TRect>>& places) const;
    // Keeps them: their designed rects and ratios go back with the face's.
    void keepOwnDesigned(const TOwnFrames& frames, const std::vector<std::pair<TDrawRect*, TRect>>& designed,
                         const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& designedRatios);
    static void restoreTaken(const TOwnFrames& frames);

    std::vector<std::pair<TDrawRect*, TRect>> m_designed;
    // The company ratios of name frames as designed.
    std::vector<std::pair<TNameRect*, std::array<double, 3>>> m_ratios;
    // The addressee's company lines, or its name frame's firm line, broken at their full-width space for the
    // print, kept whole as designed.
    std::vector<TMetaRect*> m_broken;
    // The addressee's lines set to break over further lines so that they lead, kept as designed.
    std::vector<TMetaRect*> m_wrapped;
    // The largest em in mm the recipient's addressee read as designed, before the recipient's pass; -1 where
    // it drew nothing.
    double m_addresseeDesigned = -1;
    // The least em in mm each of the recipient's lines read as designed, before the recipient's pass.
    std::vector<std::pair<TMetaRect*, double>> m_linesDesigned;
    // The name's largest em and its lines' least em in mm as widenIntoName left them where it gave the lines
    // room; none where it gave none.
    struct TWidened
    {
        double Name = -1, Lines = -1;
        bool operator==(const TWidened&) const = default;
    };
    std::optional<TWidened> m_nameWidened;
    // What the recipient's pass leaves for the steps after it to read; and as the face's first pass left it,
    // which every pass from the design without a limit to its rounds leaves alike (weighRounds).
    struct TRecipientRead
    {
        bool RoundsMovedAddressee = false;
        std::optional<TWidened> NameWidened;
        double TitleBeforeRounds = -1;
        bool operator==(const TRecipientRead&) const = default;
    };
    TRecipientRead recipientRead() const;
    TRecipientRead m_firstPassRead;
    // Arranges the face at a larger size for keepSizes, which it then leaves out.
    bool m_atLargerSize = false;
    // The sender's band is weighed with each contact on one line (arrangeSenderWeighed).
    bool m_contactsOneLine = false;
    // A horizontal band stacked at the floor's room takes the free room across (arrangeSenderWeighed), and
    // whether a band placed since this was last cleared was stacked so and would read larger grown.
    bool m_stackedGrown = false;
    bool m_stackedShort = false;
    // The addressee's em in mm the sender's caps weigh against where it reads larger than as it stands (the
    // size it regains once the band is placed); -1 for as it stands.
    double m_capsNameEm = -1;
    // The addressee's em the last caps weighed against, where one of them held a sender frame; else -1.
    double m_cappedBelowName = -1;
    // The lines' shares the sender band's balance answered while the band is searched, by what it reads:
    // every frame's place on the face and the band's members with their shares. No frame's content changes
    // during the search, so a search that shares the band from the same places again takes the answer kept.
    struct TBalancedLines
    {
        std::vector<double> Units;
        std::vector<TDrawRect*> Moved;
    };
    std::map<QByteArray, TBalancedLines> m_balanced;
    // The band's rounds of sharing answered while it is searched, by what they read: the balance's inputs and
    // the names' weights, the least each line keeps and the lead. The answer holds the shares of the band,
    // the rects the rounds left and the frames they moved; kept and forgotten with m_balanced.
    struct TSharedRounds
    {
        std::vector<double> Units;
        std::vector<std::pair<TDrawRect*, TRect>> Designed;
        std::vector<TRect> Placed;
        std::vector<TDrawRect*> Moved;
        // What the members read as the rounds left them, where they were measured then: a member the answer
        // puts back there renders by the same key.
        std::vector<std::pair<TMetaRect*, TMetaRect::TTextMeasure>> Measured;
    };
    // An answer is shared by the search's own and those kept across arrangements, never changed once made.
    std::map<QByteArray, std::shared_ptr<const TSharedRounds>> m_rounds;
    // The band's growths across answered while it is searched, by the rounds' inputs: the least the band then
    // reads and the growth's places, shares and moved frames; kept and forgotten with m_balanced.
    struct TGrownAcross
    {
        double Least = -1;
        TSharedRounds Rounds;
    };
    std::map<QByteArray, std::shared_ptr<const TGrownAcross>> m_grown;
    // The same answers kept across arrangements by what they read of the band's members alone (the latest
    // few, safe to use from several threads): a band searched on the next record, at another barcode size or
    // in the other weighing shares its members from the same places again.
    static std::optional<TBalancedLines> findBalancedLines(const QByteArray& key);
    static void keepBalancedLines(const QByteArray& key, const TBalancedLines& answer);
    static std::shared_ptr<const TSharedRounds> findSharedRounds(const QByteArray& key);
    static void keepSharedRounds(const QByteArray& key, std::shared_ptr<const TSharedRounds> answer);
    static std::shared_ptr<const TGrownAcross> findGrownAcross(const QByteArray& key);
    static void keepGrownAcross(const QByteArray& key, std::shared_ptr<const TGrownAcross> answer);
    // The lines' rounds on a lying envelope leave the addressee's share as it is (arrangeRecipient).
    bool m_addresseeOutOfRounds = false;
    // The lines' rounds moved the addressee's share.
    bool m_roundsMovedAddressee = false;
    // The addressee's title em as the last sharing gave it before its rounds, where the rounds left it smaller;
    // -1 else.
    double m_titleBeforeRounds = -1;
    // The most rounds the lines' sharing takes (weighRounds; -1: no fewer than it would), and the most any
    // sharing of the face took.
    int m_roundsLimit = -1;
    int m_roundsTaken = 0;
    // The sender's caps held its names or lines below the recipient's address lines (not only below the
    // addressee).
    bool m_senderBelowAddress = false;
    // The least em in mm of the recipient's address lines the last caps weighed against (-1: none), and the
    // least they weigh against where those lines read larger once the face is arranged (-1: as they stand).
    double m_cappedBelowAddress = -1;
    double m_capsAddressEm = -1;
    // The rect the sender's frames are held within across before their caps (arrangeFace); none else.
    std::optional<TRect> m_senderHeld;
    // capFinely shortens a line past a text a band's gap or more further along its row (arrangeFace weighs
    // the face so), and whether such a text held a line narrowed since this was last cleared.
    bool m_shortenPastFar = false;
    bool m_heldByFarFollower = false;
    // Re-divides a label wherever that reads larger, not only where its design reads too small (keepSizes).
    bool m_labelLarger = false;
    // Shares a label's room where its addressee can lead first (arrangeFace).
    bool m_labelLeadFirst = false;
    // Whether a label may trade the least its fields' share reads at, or its own, for the addressee, and
    // whether it did (keepSizes arranges the face again without it where it then reads smaller than a larger
    // size's).
    TLabelFieldsTrade m_labelFieldsTrade;
};
