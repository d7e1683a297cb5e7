// Sender row to sender-block item texts.
#include "designers/SenderMerge.h"

#include "designers/MergeText.h"

#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "layoutobjects/DrawRect.h"
#include "layoutobjects/SenderRect.h"

using namespace LayoutSettingsField;
using namespace MergeText;

namespace {

// Expects the decoded full name in out.Name and replaces it with what prints: the sender's own
// name if flagged, then up to five joint names, each needing both its flag and a text.
void PersonName(const TMergeRow& row, bool together, TSenderItemTexts& out)
{
    // Split before the name is cleared, because the joint names are built against the own surname
    // even when the own name itself does not print.
    const TNameParts own = Split(out.Name);
    out.Name.clear();
    if (row.Flag("NamePrint"))
        out.Name = own.Surname + own.Given;
    bool previousJoined = false;
    for (int k = 1; k <= 5; ++k) {
        if (!row.Flag(Numbered("JointPrint", k)) || row.Text(Numbered("Joint", k)).isEmpty())
            continue;
        const QString text =
            JointText(Split(DecodedName(row, Numbered("Joint", k))), own.Surname, !out.Name.isEmpty());
        const QString note = FullWidth(row.Text(Numbered("Note", k)));
        // With the own name left out, the first printed joint name takes its place, and its note
        // becomes the main note unless names are set together.
        if (out.Name.isEmpty()) {
            out.Name = text;
            if (!together)
                out.Note = note;
        } else if (text.startsWith(u' ') && together && !previousJoined) {
            // A joint text with a leading space goes onto the line before it, one per line at
            // most. With the own name N and joints " A", " B", " C", the lines become "N・A" and "
            // B・C": B starts a new line because A was just joined, and C may join again.
            QString& line = out.Joints.empty() ? out.Name : out.Joints.back().Name;
            line += QStringLiteral("・") + text.trimmed();
            previousJoined = true;
        } else {
            out.Joints.push_back({text, together ? QString() : note});
            previousJoined = false;
        }
    }
}

// The simple set shows a company without a name by its most specific line.
void CompanyInNamePlace(TSenderItemTexts& out)
{
    // Decided before a line is moved in, so the flag stays true although the name is filled below,
    // and also when all three lines are empty.
    out.IgnoreName = out.Name.isEmpty();
    if (!out.IgnoreName)
        return;
    // Tried from title to company. With a department and a company but no title, the department
    // moves into the name and the company stays; the moved line is cleared so that it does not
    // print twice.
    for (QString* line : {&out.Title, &out.Department, &out.Company})
        if (!line->isEmpty()) {
            out.Name = *line;
            line->clear();
            return;
        }
}

void Contacts(const TMergeRow& row, const TLayoutSettings& settings, bool vertical, TSenderItemTexts& out)
{
    int given = 0;
    // The first two flagged contacts take the simple set's two places: flags on 2 and 4 give kinds
    // 20 and 22. A third flagged one is left out.
    for (int k = 1; k <= 4 && given < 2; ++k)
        if (row.Flag(Numbered("AdditionPrint", k)))
            out.SimpleAdditionKinds[size_t(given++)] = quint8(18 + k);
    // All four are stored under their own number, whichever set is shown, so ApplySenderItemTexts
    // can find them by item kind.
    for (int k = 1; k <= 4; ++k)
        if (const std::optional<TContactText> contact =
                SenderContactText(row, k, settings.Byte(KanjiNumerals) != 0, vertical))
            out.Contacts[size_t(k - 1)] = {contact->Heading, contact->Text};
}

} // namespace

TSenderItemTexts SenderItemTexts(const TMergeRow& row, const TLayoutSettings& settings, bool simpleSet,
                                 qint32 paperDirection)
{
    TSenderItemTexts out;
    // Direction 0 is vertical setting, the only one in which the mode 0 dash replacement is
    // applied below.
    const bool vertical = paperDirection == 0;

    out.Postal = FullWidth(row.Text("Pos"));
    const qint32 mark = settings.Int(SenderPostalMark);
    // With mark 1, seven digits such as 1234567 become 〒123-4567; mark 2 leaves out the 〒. The
    // hyphen goes in first, as position 3 counts from the first digit. Codes of three characters
    // or fewer get no hyphen.
    if (mark == 1 || mark == 2) {
        if (out.Postal.size() > 3)
            out.Postal.insert(3, u'-');
        if (mark == 1)
            out.Postal.prepend(QStringLiteral("〒"));
    }

    const std::array<AnsiString, 3> stored =
        AddressLinesForPrint(row.Text("Adrs1"), row.Text("Adrs2"), row.Text("Adrs3"));
    out.AddressLines = {FullWidth(row.Text("Tdfkn") + stored[0]), FullWidth(stored[1]), FullWidth(stored[2])};
    // The order counts: each conversion works on the result of the one before, so the vertical
    // dash pass sees only what the mode 1 replacement has left.
    for (QString& line : out.AddressLines) {
        if (settings.Byte(HidePrefecture))
            line = RemovePrefectureNames(line);
        if (settings.Byte(KanjiNumerals))
            line = DigitsToKanji(line);
        if (settings.Byte(HyphenToNo))
            line = ReplaceDashes(line, 1);
        if (vertical)
            line = ReplaceDashes(line, 0);
    }

    out.Name = DecodedName(row, "Name");
    out.NameKind = quint8(row.Number("SelectInfo"));
    // For any other kind than these two, the decoded name stays as it is and the company lines
    // stay unset.
    if (out.NameKind == NameKindPerson) {
        PersonName(row, settings.Byte(JointNamesTogether) != 0, out);
        out.NameAlign = settings.Byte(SenderNameAlign);
    } else if (out.NameKind == NameKindCompany) {
        out.Company = FullWidth(row.Text("Corp"));
        out.Department = FullWidth(row.Text("Dptmnt"));
        out.Title = FullWidth(row.Text("Post"));
        if (simpleSet)
            CompanyInNamePlace(out);
    }

    const qint32 form = settings.Int(CompanyForm);
    const bool kanji = settings.Byte(KanjiNumerals) != 0;
    // Runs after CompanyInNamePlace, so a company line moved into the name is converted once, as a
    // name line. A form other than 1 or 2 leaves company types as entered.
    auto convert = [&](QString& text, bool nameLine) {
        if (form == 1)
            text = AbbreviateCompanyType(text, nameLine);
        else if (form == 2)
            text = ExpandCompanyType(text);
        if (kanji)
            text = DigitsToKanji(text);
        if (vertical)
            text = ReplaceDashes(text, 0);
    };
    convert(out.Name, true);
    for (TSenderJointLine& joint : out.Joints)
        convert(joint.Name, true);
    for (QString* line : {&out.Company, &out.Department, &out.Title})
        convert(*line, false);
    out.WidenSpacing = settings.Byte(WidenSpacing) != 0;
    out.CorpBreak = settings.Byte(CompanyBreak) != 0;

    Contacts(row, settings, vertical, out);
    return out;
}

// Fills only the set the block currently shows. The texts should have been built for that same
// set, since the simple one may have had a company line moved into its name.
void ApplySenderItemTexts(TSenderRect& block, const TSenderItemTexts& texts, bool additionsFromRow)
{
    block.ClearItems();
    const bool simple = block.SimpleLayout();
    block.GetPostal(simple)->SetText(texts.Postal);
    for (int i = 0; i < 3; ++i) {
        if (simple)
            block.GetSimpleAddress()->SetLine(i, texts.AddressLines[size_t(i)]);
        else
            block.GetAddressLine(i)->SetLine(0, texts.AddressLines[size_t(i)]);
    }
    TNameRect* name = block.GetName(simple);
    name->SetHonorific(QString());
    name->SetNameKind(texts.NameKind);
    name->SetIgnoreName(texts.IgnoreName);
    name->SetName(texts.Name);
    name->SetNote(texts.Note);
    // The count is set before the loop, which then writes each joint name and note by its index.
    name->SetJointCount(int(texts.Joints.size()));
    for (int i = 0; i < int(texts.Joints.size()); ++i) {
        name->SetJointName(i, texts.Joints[size_t(i)].Name);
        name->SetJointNote(i, texts.Joints[size_t(i)].Note);
    }
    // For other kinds the name frame keeps the alignment it already has.
    if (texts.NameKind == NameKindPerson)
        name->SetNameAlign(texts.NameAlign);
    name->SetWidenSpacing(texts.WidenSpacing);
    // In the simple set the name frame carries the company lines itself; in the detailed set they
    // go to frames of their own.
    if (simple) {
        name->SetCompany(texts.Company);
        name->SetCorpLine(0, texts.Department);
        name->SetTitle(texts.Title);
        name->SetCorpBreak(texts.CorpBreak);
    } else {
        const std::pair<TCorpRect*, const QString*> lines[] = {{block.GetCompany(), &texts.Company},
                                                                {block.GetCorpLine(0), &texts.Department},
                                                                {block.GetTitle(), &texts.Title}};
        for (const auto& [item, text] : lines) {
            item->SetText(*text);
            item->SetCorpBreak(texts.CorpBreak);
        }
    }

    std::vector<TAdditionRect*> items;
    if (simple) {
        for (int i = 0; i < 2; ++i) {
            const quint8 kind = texts.SimpleAdditionKinds[size_t(i)];
            // Without this the block keeps its own choice of contacts and their visibility. With
            // it, kind 0 hides the item but leaves its kind alone.
            if (additionsFromRow) {
                if (kind != 0)
                    block.GetSimpleAddition(i)->SetItemKind(kind);
                block.SetSimpleAdditionVisible(i, kind != 0);
            }
            items.push_back(block.GetSimpleAddition(i));
        }
    } else {
        for (int i = 0; i < 4; ++i)
            items.push_back(block.GetContact(i));
    }
    for (TAdditionRect* item : items) {
        // Kinds 19 to 22 stand for contacts 1 to 4, so kind 20 takes Contacts[1]. An item of
        // another kind is passed over and stays as ClearItems left it.
        const int k = item->ItemKind() - 18;
        if (k < 1 || k > 4)
            continue;
        const TSenderContactText& contact = texts.Contacts[size_t(k - 1)];
        // An empty contact leaves the item's heading alone, while its text is set in either case.
        if (!contact.Text.isEmpty())
            item->SetHeading(contact.Heading);
        item->SetText(contact.Text);
    }
}

const TMergeRow* ShowSenderData(TSenderRect& block, TSenderSource* senders, const TLayoutSettings& settings,
                                const TSenderMergePolicy& policy)
{
    // Cleared before the search, so when null is returned the block shows no earlier sender's
    // texts.
    block.ClearItems();
    const std::vector<qint32> recNos = senders ? senders->SenderRecNos() : std::vector<qint32>();
    if (recNos.empty())
        return nullptr;
    const TMergeRow* row = nullptr;
    // A record number asked for is final: if it is not found, there is no falling back to the
    // title or the first sender.
    if (policy.RecNo != 0) {
        row = senders->LocateSender(policy.RecNo);
    } else {
        // Without a number, the first sender whose title equals the block's is taken.
        for (qint32 recNo : recNos) {
            const TMergeRow* candidate = senders->LocateSender(recNo);
            if (candidate && candidate->Text("Title") == block.SenderTitle()) {
                row = candidate;
                break;
            }
        }
        if (!row) {
            row = senders->LocateSender(recNos.front());
            // The block takes over the title of the sender it fell back to, so the next call can
            // match by title.
            if (row)
                block.SetSenderTitle(row->Text("Title"));
        }
    }
    if (!row)
        return nullptr;
    // VerticalDashes is passed on as paper direction 0, which is how SenderItemTexts recognises
    // vertical setting.
    ApplySenderItemTexts(block,
                         SenderItemTexts(*row, settings, block.SimpleLayout(), policy.VerticalDashes ? 0 : 1),
                         policy.AdditionsFromRow);
    return row;
}
