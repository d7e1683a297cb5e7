// Picture file codecs: our own BMP reader and writer, JPEG through libjpeg, and the resolution in their headers.
#include "layoutobjects/ImageFiles.h"

#include "core/AppSub.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Decodes BMP and JPEG bytes held in memory to RGB888 images, encodes images to both formats and
// reads a resolution out of their headers. ReadBmp takes the bytes apart itself: header fields
// first, then masks or palette, then the rows, with sizes checked before the pixels are touched.
// u32At and u16At check no bounds, so a caller must first have proved that the offset lies inside
// the bytes. JPEG goes through libjpeg, whose fatal errors come back by longjmp into DecodeJpeg or
// EncodeJpeg, which then clean up and return an empty result.
quint32 u32At(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16At(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Shift and width of one colour mask of a bit-field BMP.
struct TChannel
{
    int shift = 0;
    quint32 max = 0;
    quint32 mask = 0;

    explicit TChannel(quint32 m) : mask(m)
    {
        // An empty mask would make the loop below run for ever; max stays 0 and Value gives 0 for
        // that channel.
        if (!m)
            return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        max = m;
    }
    uchar Value(quint32 pixel) const
    {
        if (!max)
            return 0;
        // Scales the field to 0..255 by its own maximum. Mask 0x7C00 has shift 10 and max 31, so a
        // field of 31 gives 255 and one of 16 gives 131. The product is 64-bit because a wide mask
        // times 255 would overflow 32 bits.
        return uchar(quint64((pixel & mask) >> shift) * 255 / max);
    }
};

} // namespace

qint64 BmpFileLength(const QByteArray& bytes)
{
    // 18 bytes are the 14-byte file header and the size field of the info header after it.
    if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M')
        return -1;
    const qint64 length = u32At(bytes, 2);
    if (length < 18 || length > bytes.size())
        return -1;
    return length;
}

int BmpDpi(const QByteArray& bytes)
{
    if (bytes.size() < 42 || u32At(bytes, 14) != 40)
        return 72;
    // Pixels per metre to dots per inch: 3780 gives 96.012, rounded to 96. A field of 0 falls back
    // to 72 in the next line.
    const qint64 dpi = RoundHalfAway(double(u32At(bytes, 38)) / 1000.0 * 25.4);
    return dpi <= 0 || dpi > 1000000 ? 72 : int(dpi);
}

QImage ReadBmp(const QByteArray& bytes)
{
    // 26 bytes hold the file header and the smallest info header, the 12-byte one, so its fields
    // can be read without further checks.
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const qint64 size = bytes.size();
    // A file header may claim less than the file holds, never more.
    const qint64 claimed = u32At(bytes, 2);
    if (claimed > size)
        return {};
    const qint64 headerSize = u32At(bytes, 14);
    qint64 width, height;
    int bits;
    quint32 compression = 0;
    qint64 colours = 0;
    int entryBytes;
    // The 12-byte header has 16-bit sizes and 3-byte palette entries. Headers of 40 bytes and more
    // have 32-bit sizes and 4-byte entries, and must fit in the bytes before their fields are
    // read.
    if (headerSize == 12) {
        width = u16At(bytes, 18);
        height = qint16(u16At(bytes, 20));
        bits = u16At(bytes, 24);
        entryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= size - 14) {
        width = qint32(u32At(bytes, 18));
        height = qint32(u32At(bytes, 22));
        bits = u16At(bytes, 28);
        compression = u32At(bytes, 30);
        colours = u32At(bytes, 46);
        entryBytes = 4;
    } else {
        return {};
    }
    // A negative height marks rows stored from the top down. The sign is kept here before qAbs
    // drops it.
    const bool topDown = height < 0;
    height = qAbs(height);
    // With both sides at most 65535 the size products further down stay far inside 64 bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    // Plain pixels, or bit fields for 16 and 32 bits; run-length data is not read.
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return {};
    qint64 paletteAt = 14 + headerSize;
    // The defaults when the file brings no masks: five bits per channel for 16-bit pixels, and one
    // byte per channel for 32-bit pixels below.
    quint32 masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == 3) {
        // The masks follow a 40-byte header; longer headers hold them in the same place.
        if (14 + 40 + 12 > size)
            return {};
        // A header shorter than 52 bytes does not include the three masks, so they lie after it
        // and push the earliest place for pixels on to byte 66.
        if (headerSize < 52)
            paletteAt = 14 + 40 + 12;
        for (int i = 0; i < 3; ++i)
            masks[i] = u32At(bytes, 14 + 40 + 4 * i);
    }
    QList<QRgb> palette;
    if (bits <= 8) {
        const qint64 maxColours = qint64(1) << bits;
        if (colours <= 0 || colours > maxColours)
            colours = maxColours;
        // Old files cut the table short: read what the bytes hold.
        const qint64 available = (size - paletteAt) / entryBytes;
        colours = qMin(colours, qMax<qint64>(available, 0));
        for (qint64 i = 0; i < colours; ++i) {
            const char* e = bytes.constData() + paletteAt + i * entryBytes;
            palette.append(qRgb(uchar(e[2]), uchar(e[1]), uchar(e[0])));
        }
        // Fills the table up to its full size with black, so that an index taken from the pixels
        // always has an entry even when the file's table is short.
        palette.resize(maxColours, qRgb(0, 0, 0));
        paletteAt += colours * entryBytes;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    qint64 pixelsAt = u32At(bytes, 10);
    // An offset that points into the headers or past the end is replaced by the first byte after
    // the palette.
    if (pixelsAt < paletteAt || pixelsAt > size)
        pixelsAt = paletteAt;
    // Both checks must come before the image is created: the first keeps the row reads below
    // inside the bytes, the second bounds the allocation.
    if (rowBytes * height > size - pixelsAt || width * 3 * height > MaxDecodedImageBytes)
        return {};

    QImage image(int(width), int(height), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (qint64 y = 0; y < height; ++y) {
        const uchar* src =
            reinterpret_cast<const uchar*>(bytes.constData()) + pixelsAt + rowBytes * (topDown ? y : height - 1 - y);
        uchar* dst = image.scanLine(int(y));
        for (qint64 x = 0; x < width; ++x, dst += 3) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const qint64 bit = x * bits;
                // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 shifts by 4 and
                // takes the high half of the byte, x = 1 shifts by 0 and takes the low half.
                const int index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                const QRgb c = palette[index];
                dst[0] = uchar(qRed(c));
                dst[1] = uchar(qGreen(c));
                dst[2] = uchar(qBlue(c));
                break;
            }
            case 16:
            case 32: {
                const quint32 p = bits == 16 ? quint32(qFromLittleEndian<quint16>(src + x * 2))
                                             : qFromLittleEndian<quint32>(src + x * 4);
                dst[0] = red.Value(p);
                dst[1] = green.Value(p);
                dst[2] = blue.Value(p);
                break;
            }
            default:
                // The file stores blue, green, red, and RGB888 wants red first.
                dst[0] = src[x * 3 + 2];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3];
            }
        }
    }
    return image;
}

// Builds the file in one zero-filled buffer of 54 header bytes and the padded rows. Fields not
// written below, such as compression and the colour counts, and the padding at the row ends rely
// on that zero fill.
QByteArray WriteBmp(const QImage& source, int dpi)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const qint64 rowBytes = (qint64(image.width()) * 3 + 3) / 4 * 4;
    const qint64 pixelBytes = rowBytes * image.height();
    QByteArray out(54 + pixelBytes, '\0');
    char* p = out.data();
    // The inverse of BmpDpi: 96 dpi gives 3779.5, stored as 3780, which reads back as 96.
    const quint32 ppm = quint32(RoundHalfAway(dpi / 25.4 * 1000.0));
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(out.size()), p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(image.width(), p + 18);
    qToLittleEndian<qint32>(image.height(), p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    qToLittleEndian<quint32>(quint32(pixelBytes), p + 34);
    qToLittleEndian<quint32>(ppm, p + 38);
    qToLittleEndian<quint32>(ppm, p + 42);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* src = image.constScanLine(y);
        // The positive height in the header means bottom-up rows, so image row 0 goes to the end
        // of the buffer.
        uchar* dst = reinterpret_cast<uchar*>(p) + 54 + rowBytes * (image.height() - 1 - y);
        for (int x = 0; x < image.width(); ++x) {
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    return out;
}

int JfifDpi(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    const auto be16 = [&](qint64 at) { return qFromBigEndian<quint16>(bytes.constData() + at); };
    // Starts behind the two bytes of the start-of-image marker.
    qint64 at = 2;
    while (at + 2 <= size) {
        const quint16 marker = be16(at);
        at += 2;
        if (marker == 0xFFE0) {
            // Skips the length (2), the identifier (5), the version (2) and the unit (1), which
            // leaves at on the horizontal density and the unit in the byte before it.
            at += 10;
            if (at + 2 > size)
                return 72;
            const int density = be16(at);
            // Unit 0 gives only the pixels' aspect, of a picture meant for the screen; unit 2 counts per cm.
            const quint8 unit = quint8(bytes[at - 1]);
            if (unit == 0)
                return ScreenDpi;
            if (density == 0)
                return 72;
            // Per centimetre to per inch: 118 gives 299.72, rounded to 300.
            return unit == 2 ? int(RoundHalfAway(density * 2.54)) : density;
        }
        if (marker == 0xFFDA || marker == 0xFFD9 || at + 2 > size)
            return 72;
        const quint16 length = be16(at);
        if (length < 2)
            return 72;
        // The length counts its own two bytes but not the marker, so this lands on the next
        // marker. A length below 2 would leave the scan inside the length field.
        at += length;
    }
    return 72;
}

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return: we jump back to the caller.
struct TJpegErrors
{
    // Must stay the first member: jpegErrorExit gets a pointer to the manager and casts it to the
    // whole struct to reach jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->jump, 1);
}

// Keeps libjpeg from printing to stderr. Warnings are still counted in num_warnings, which
// DecodeJpeg checks.
void jpegSilent(j_common_ptr) {}

void setUpErrors(TJpegErrors& errors)
{
    // Fills in the default handlers and clears the warning count, so our own handlers must be set
    // after it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.output_message = jpegSilent;
}

} // namespace

// No object with a destructor is created between setjmp and the calls that may jump.
QImage DecodeJpeg(const QByteArray& bytes)
{
    QImage image;
    if (bytes.size() < 4)
        return image;
    jpeg_decompress_struct info;
    TJpegErrors errors;
    setUpErrors(errors);
    info.err = &errors.manager;
    // Must be set before the first libjpeg call that can fail, since jpegErrorExit jumps here.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    // The header alone gives the size, so an oversized picture is turned down before libjpeg sets
    // up its decoding buffers.
    if (qint64(info.image_width) * 3 * info.image_height > MaxDecodedImageBytes) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // A truncated file decodes to the end with filler data and raises only warnings, so this count
    // is what tells it from a whole one.
    const long warnings = errors.manager.num_warnings;
    jpeg_destroy_decompress(&info);
    if (warnings > 0)
        return QImage();
    return image;
}

QByteArray EncodeJpeg(const QImage& source, int quality)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return {};
    jpeg_compress_struct info;
    TJpegErrors errors;
    setUpErrors(errors);
    info.err = &errors.manager;
    // libjpeg allocates the output with malloc and leaves it to us to free. The null start makes
    // the free in the error branch harmless when nothing was allocated yet.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, which therefore has to be set before, and resets
    // the quality, which is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the bytes out before the buffer is freed. The length is final only after
    // jpeg_finish_compress has flushed the output.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return out;
}
