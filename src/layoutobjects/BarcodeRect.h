// The customer barcode frame: its fixed sizes, the wrapper of the barcode library, and the frame that loads
// the library's picture of a postal code and address.
#pragma once

#include "layoutobjects/DrawRect.h"

#include <QImage>

#include <array>
#include <vector>

constexpr quint8 KindBarcode = 9;

// Bar heights of the four sizes in points.
constexpr std::array<qint32, 4> BarcodeSizes = {8, 9, 10, 11};

// Height and length of size index i in design pixels.
int BarcodeHeight(int sizeIndex);
int BarcodeLength(int sizeIndex);
// The printed symbol: the bar pitch is 0.12 mm per point, a bar half the pitch wide, a long bar three
// pitches, a half bar two and a timing bar one.
double BarcodePitchMm(int sizeIndex);
// Length in mm of a symbol of barCount bars, from the first bar's edge to the last bar's.
double BarcodeSymbolLengthMm(int sizeIndex, int barCount = 67);
// Clear space the symbol needs on each side, in mm.
constexpr double BarcodeQuietZoneMm = 2.0;
// What a size needs along the paper in 0.1 mm: its frame's length or its symbol with the quiet zones,
// whichever is longer, rounded up.
int BarcodeSpan(int sizeIndex);
// The largest size whose span is less than available; false (index untouched) when none fits.
bool FitBarcodeSize(int available, int* sizeIndex);

// The bars of a symbol in reading order.
enum class TBarKind : quint8 { Long, Upper, Lower, Timing };
// The bars the library drew in its picture (a vertical one is turned back first); empty when it shows none.
std::vector<TBarKind> BarcodeBarsOf(const QImage& picture, bool vertical);

// The address as the library gets it: full width, cut to 255 bytes on a character boundary.
AnsiString BarcodeAddress(const AnsiString& address);

// Results of the library wrapper besides the library's own codes.
constexpr int BarcodeLoadError = 101;
constexpr int BarcodeEntryPointError = 102;
constexpr int BarcodeNotLoaded = 103;

// One reference on "Dlbarckj.dll" in programFolder: 0, 101 (shown; the reference stays counted) or 102
// (shown; no reference).
int LoadBarcodeLibrary(const QString& programFolder);
void FreeBarcodeLibrary();
// Writes the barcode BMP; an empty bmpPath means dicFolder + "Barcode.bmp". 0 on success.
int CreateAddressBarcode(const AnsiString& postal, const AnsiString& address, bool vertical,
                         const QString& programFolder, const QString& dicFolder, const QString& bmpPath);

// A reference on the barcode library taken by one frame; a copy holds none of its own.
class TBarcodeLibraryRef
{
public:
    TBarcodeLibraryRef() = default;
    TBarcodeLibraryRef(const TBarcodeLibraryRef&) {}
    TBarcodeLibraryRef& operator=(const TBarcodeLibraryRef&) { return *this; }
    ~TBarcodeLibraryRef();
    // Loads on the first call only, so a failure is shown once.
    void Take(const QString& programFolder);

private:
    bool m_tried = false;
    bool m_taken = false;
};

class TBarcodeRect : public TFrameClass<TBarcodeRect, TDrawRect>
{
public:
    TBarcodeRect() = default;

    quint8 GetKind() const override { return KindBarcode; }
    void SetDesignRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    void Draw(QPainter& painter, int dx, int dy) override;
    void Print(QPainter& painter, int dx, int dy) override;
    void SaveToStream(TFrameWriter& stream) const override;
    qint16 GetCursorAt(int, int) const override { return CursorDefault; }

    // Makes the picture; any failure leaves it empty without a message.
    void MakeBarcode(const AnsiString& postal, const AnsiString& address, const QString& programFolder,
                     const QString& dicFolder, const QString& workFolder);
    void ClearImage()
    {
        m_image = QImage();
        m_bars.clear();
    }
    const QImage& Image() const { return m_image; }
    const std::vector<TBarKind>& Bars() const { return m_bars; }
    int SizeIndex() const { return m_sizeIndex; }
    void SetSizeIndex(int index);
    bool Horizontal() const { return m_horizontal != 0; }
    // Takes effect at the next SetDesignRect.
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal ? 1 : 0; }
    // The bars as they print, centred on the frame, with the clear space they need on every side
    // (BarcodeQuietZoneMm), in design units rounded outward.
    TRect ClearRect() const;
    // The page is turned upside down: the picture turns a half turn, and so does every later one.
    void Rotate180();
    bool PageTurned() const { return m_pageTurned; }

protected:
    void ReadFields(TFrameReader& stream) override;
    const TBarcodeRect* asBarcode() const override { return this; }

private:
    // The bars at their true size, centred on rect; pixels per mm on each axis.
    void drawBars(QPainter& painter, const TRect& rect, double perMmX, double perMmY) const;

    TBarcodeLibraryRef m_library;
    QImage m_image;
    std::vector<TBarKind> m_bars;
    quint8 m_sizeIndex = 0;
    quint8 m_horizontal = 1;
    bool m_explicitRect = false;
    bool m_pageTurned = false;
};
