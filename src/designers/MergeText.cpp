// Name and text forms shared by the merges of the designer documents.
#include "designers/MergeText.h"

#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/FontSub.h"

namespace MergeText {

// Turns the raw fields of an address row into the texts that frames and the customer barcode take.
// Split leaves the space on the surname, so surname and given name can be put together again by
// plain concatenation, and a name without a space counts as a given name alone. MergeSenderJoints
// builds on Split and JointText, while MergeSenderContact places what SenderContactText prepares.
TNameParts Split(const QString& name)
{
    const QString normal = NormalizeNameSpacing(name);
    const int space = normal.indexOf(u' ');
    if (space < 0)
        return {QString(), normal};
    return {normal.left(space + 1), normal.mid(space + 1)};
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString FullWidth(const AnsiString& text)
{
    return ToWide(ToFullWidth(text));
}

QString DecodedName(const TMergeRow& row, const QString& field)
{
    const AnsiString text = row.Text(field);
    try {
        return ToFullWidthW(HexTextToWide(text));
    } catch (const EConvertError&) {
        return ToFullWidthW(ToWide(text));
    }
}

QString Numbered(const char* field, int i)
{
    return QString::fromLatin1(field) + QString::number(i);
}

// The surname must carry its trailing space as Split returns it, or an equal surname would compare
// as different. With a name line present, a shared surname is replaced by a leading space, which
// MergeSenderJoints reads as the sign of a shared surname.
QString JointText(const TNameParts& joint, const QString& surname, bool haveNameLine)
{
    if (!IsBlank(joint.Surname) && joint.Surname != surname)
        return joint.Surname + joint.Given;
    return haveNameLine ? QStringLiteral(" ") + joint.Given : surname + joint.Given;
}

void AppendJoint(TNameRect* name, const QString& text, const QString& honorific)
{
    // The old count is also the index of the new line.
    const int n = name->GetJointCount();
    name->SetJointCount(n + 1);
    name->SetJointName(n, text);
    name->SetJointHonorific(n, honorific);
}

// With joint names together, same-surname persons go two to a line. For 山田 太郎 with 花子, 一郎 and 次郎,
// the name becomes 山田 太郎・花子, then 一郎 opens a joint line and 次郎 joins it. previousJoined stops a
// third person from joining the same line.
void MergeSenderJoints(const TMergeRow& row, TNameRect* frame, const QString& surname, bool together)
{
    bool previousJoined = false;
    for (int i = 1; i <= 5; ++i) {
        // A person left out here does not touch previousJoined, so the pairing continues across
        // the gap.
        if (!row.Flag(Numbered("JointPrint", i)) || row.Text(Numbered("Joint", i)).isEmpty())
            continue;
        const QString text =
            JointText(Split(DecodedName(row, Numbered("Joint", i))), surname, !frame->Name().isEmpty());
        const QString note = FullWidth(row.Text(Numbered("Note", i)));
        const int joints = frame->GetJointCount();
        // Without a name, the first printed person becomes the name line. JointText was told so
        // and has put the surname in front.
        if (frame->Name().isEmpty()) {
            frame->SetName(text);
            if (!together)
                frame->SetNote(note);
        } else if (text.startsWith(u' ') && together && !previousJoined) {
            const QString given = QStringLiteral("・") + text.trimmed();
            if (joints > 0)
                frame->SetJointName(joints - 1, frame->GetJointName(joints - 1) + given);
            else
                frame->SetName(frame->Name() + given);
            previousJoined = true;
        } else {
            AppendJoint(frame, text, QString());
            if (!together)
                frame->SetJointNote(joints, note);
            previousJoined = false;
        }
    }
}

AnsiString BarcodeAddressText(const TMergeRow& row)
{
    const AnsiString adrs1 = row.Text("Adrs1"), adrs2 = row.Text("Adrs2"), adrs3 = row.Text("Adrs3");
    // A line ending in its floor keeps it: the next line (a care-of name, say) would read 階 as the start of
    // a name, and the floor would drop out of the bars.
    const auto join = [](const QString& first, const QString& second, bool runsOn) {
        return !runsOn && !second.isEmpty() && first.endsWith(u'階')
                   ? first + QStringLiteral("　") + second
                   : JoinAddressLines(first, second, runsOn);
    };
    QString address = JoinAddressLines(ToWide(row.Text("Tdfkn")), ToWide(adrs1));
    // Running on is judged from the two stored fields and the width of the earlier one, not from
    // the address joined so far.
    address = join(address, ToWide(adrs2), AddressLineRunsOn(adrs1, AddressLineWidths[0], adrs2));
    address = join(address, ToWide(adrs3), AddressLineRunsOn(adrs2, AddressLineWidths[1], adrs3));
    return ToAnsi(address);
}

std::optional<TContactText> SenderContactText(const TMergeRow& row, int n, bool kanji, bool vertical)
{
    AnsiString bytes = row.Text(Numbered("Addition", n));
    if (bytes.isEmpty())
        return std::nullopt;
    QString heading = ToWide(row.Text(Numbered("Head", n)));
    const QString upper = heading.toUpper();
    // The heading is compared before it is widened below, since a full-width TEL would no longer
    // match.
    if (upper == "TEL" || upper == "FAX" || upper == "TEL/FAX" || heading == QStringLiteral("携帯"))
        bytes = HyphenatePhoneText(bytes);
    QString text = ToWide(bytes);
    const bool webOrMail = heading.contains(QStringLiteral("メール")) || heading.contains("E-Mail") ||
                           upper.contains("MAIL") || upper.contains("HP") || upper.contains("URL");
    // Web and mail entries skip the whole block, so both their heading and text keep the row's
    // character widths, digits and dashes.
    if (!webOrMail) {
        heading = ToFullWidthW(heading);
        text = ToFullWidthW(text);
        if (kanji)
            text = DigitsToKanji(text);
        if (vertical)
            text = ReplaceDashes(text, 0);
    }
    return TContactText{heading, text};
}

void MergeSenderContact(const TMergeRow& row, TAdditionRect* item, int n, bool kanji, bool vertical)
{
    const std::optional<TContactText> contact = SenderContactText(row, n, kanji, vertical);
    if (contact)
        item->SetHeading(contact->Heading);
    // Without a contact the text is emptied, while the heading keeps its earlier value.
    item->SetText(contact ? contact->Text : QString());
}

} // namespace MergeText
