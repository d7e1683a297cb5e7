// Print-file preamble, document settings record and the default frames file.
#include "designers/PrintDataFile.h"

#include "core/FontSub.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QtEndian>

// The complement is its own inverse, so the same call encodes a signature on writing and decodes
// it on reading: 'P' (0x50) is stored as 0xAF and comes back as 0x50.
QByteArray ComplementBytes(const QByteArray& bytes)
{
    QByteArray out = bytes;
    for (char& c : out)
        c = char(~quint8(c));
    return out;
}

// The index is clamped to the table, so a stray value from a file still gives a ratio: 3 gives
// 0.7, 9 gives 0.5 and -1 gives 1.0.
double CompanyLineRatio(int index)
{
    static constexpr double ratios[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5};
    return ratios[qBound(0, index, 5)];
}

// Reads little-endian whatever the host's byte order. The offset is not checked: four bytes from
// it must lie within the record.
qint32 TLayoutSettings::Int(int offset) const
{
    return qFromLittleEndian<qint32>(m_bytes.data() + offset);
}

void TLayoutSettings::SetInt(int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, m_bytes.data() + offset);
}

QString TLayoutSettings::Honorific(int offset) const
{
    // The length byte comes from the file, so it is capped at the 10 text bytes that the 11-byte
    // field can hold; a larger value would read into the next field.
    const int length = qMin(int(Byte(offset)), 10);
    return ToWide(AnsiString(m_bytes.data() + offset + 1, length));
}

void TLayoutSettings::SetHonorific(int offset, const QString& text)
{
    // Cut at a character boundary, so a two-byte character that would straddle the tenth byte is
    // dropped whole.
    const AnsiString bytes = Cp932::cutAtBoundary(ToAnsi(text), 10);
    // The whole field is zeroed first, so no bytes of a longer earlier text remain behind a
    // shorter one; records are compared and saved byte for byte.
    std::fill(m_bytes.begin() + offset, m_bytes.begin() + offset + 11, '\0');
    SetByte(offset, quint8(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + offset + 1);
}

void TLayoutSettings::SetDefaults(bool withPicture)
{
    using namespace LayoutSettingsField;
    // Fields not set below stay zero, whatever the record held before.
    Clear();
    for (int level :
         {AddressLevel, NameLevel, AdditionLevel, SenderAddressLevel, SenderNameLevel, SenderAdditionLevel})
        SetInt(level, 3);
    SetInt(CompanyRatio, 3);
    SetInt(DepartmentRatio, 4);
    SetInt(TitleRatio, 5);
    SetByte(WidenSpacing, 1);
    SetHonorific(DefaultHonorific, QStringLiteral("様"));
    SetHonorific(CompanyHonorific, QStringLiteral("御中"));
    SetHonorific(TitleHonorific, QStringLiteral("様"));
    SetHonorific(SenderHonorific, QStringLiteral("行"));
    if (!withPicture) {
        SetInt(RecipientPostalMark, 2);
        SetInt(SenderPostalMark, 1);
    }
}

void TLayoutSettings::SetBytes(const QByteArray& bytes)
{
    // The copy below takes LayoutSettingsSize bytes without looking at the size, and the assertion
    // is absent from release builds, so callers must pass exactly that many.
    Q_ASSERT(bytes.size() == LayoutSettingsSize);
    std::copy(bytes.begin(), bytes.begin() + LayoutSettingsSize, m_bytes.begin());
}

qsizetype ReadPrintFilePreamble(const QByteArray& bytes, const QByteArray& signature, int headerSize,
                                TPrintFilePreamble& out)
{
    // A read past the end throws and becomes -1 below. The fields read before the failure stay in
    // out, so callers should use it only when the result is not negative.
    try {
        TFrameReader reader(bytes);
        if (ComplementBytes(reader.ReadBytes(signature.size())) != signature)
            return -1;
        out.Version = reader.ReadInt32();
        // Set as soon as the version is known, so it stays changed even when a later part of the
        // preamble fails.
        LoadedFileVersion = out.Version;
        out.Header = reader.ReadBytes(headerSize);
        const qint32 previewLength = reader.ReadInt32();
        // The length is signed in the file; a negative one is refused before it reaches ReadBytes.
        if (previewLength < 0)
            return -1;
        out.Preview = reader.ReadBytes(previewLength);
        out.Settings.SetBytes(reader.ReadBytes(LayoutSettingsSize));
        return reader.Position();
    } catch (const EFrameStreamError&) {
        return -1;
    }
}

// Writes the parts in the order ReadPrintFilePreamble takes them. The header's size is not stored,
// so the reader has to be given the size that was written here.
QByteArray WritePrintFilePreamble(const QByteArray& signature, const TPrintFilePreamble& preamble)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    writer.WriteBytes(ComplementBytes(signature));
    writer.WriteInt32(preamble.Version);
    writer.WriteBytes(preamble.Header);
    writer.WriteInt32(qint32(preamble.Preview.size()));
    writer.WriteBytes(preamble.Preview);
    writer.WriteBytes(preamble.Settings.Bytes());
    return bytes;
}

TDefaultRects::TDefaultRects() : Text(std::make_unique<TWordRect>()), Figure(std::make_unique<TFigureRect>())
{
}

void LoadDefaultRects(const QString& path, TDefaultRects& rects)
{
    QFile file;
    if (!RegularFile::OpenWhole(path, file)) {
        TFontSpec font = rects.Text->Font();
        SetFontAttributes(&font, ShiftJisCharset, QStringLiteral("ＭＳ Ｐゴシック"), 12, 0);
        rects.Text->SetFont(font, 0);
        return;
    }
    const QByteArray bytes = file.readAll();
    TFrameReader reader(bytes);
    try {
        // Bytes with another signature skip the block and reach the SetFont at the end with the
        // prototypes untouched.
        if (ComplementBytes(reader.ReadBytes(DefaultRectsSignature.size())) == DefaultRectsSignature) {
            LoadedFileVersion = reader.ReadInt32();
            rects.Text->LoadFromStream(reader);
            rects.Figure->LoadFromStream(reader);
            // What follows belongs to the message-side designer.
            if (LoadedFileVersion >= CurrentFileVersion)
                rects.Tail = bytes.mid(reader.Position());
        }
    } catch (const EFrameStreamError&) {
        // Silent: the prototypes keep what was read so far.
    }
    // Reached after a full read, a foreign signature and damage alike, so a colour stored in the
    // file does not survive loading.
    rects.Text->SetFont(rects.Text->Font(), 0);
}

QByteArray EncodeDefaultRects(const TDefaultRects& rects)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    writer.WriteBytes(ComplementBytes(DefaultRectsSignature));
    // Stamped with the current version even when an older file was loaded; the loader keeps a tail
    // only from this version on, so the tail written below is found again.
    writer.WriteInt32(CurrentFileVersion);
    rects.Text->SaveToStream(writer);
    rects.Figure->SaveToStream(writer);
    writer.WriteBytes(rects.Tail);
    return bytes;
}

bool SaveDefaultRects(const QString& path, const TDefaultRects& rects)
{
    // Nothing to write counts as success. Changed is not reset here, since rects is const; that is
    // left to the caller.
    if (!rects.Changed)
        return true;
    return FileSync::SaveWhole(path, EncodeDefaultRects(rects));
}
