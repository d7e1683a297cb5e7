// Tests of the embedded map windows over the offline map: positioning, copy, print, pictures.
#include "links/MapViews.h"

#include "links/MapPlaces.h"

#include "core/MainSettings.h"
#include "platform/Printers.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Tokyo station on the Tokyo datum.
const TMapPoint Tokyo{128452000 - 11650, 503437000 + 11650};

// Only the search kind, the point and the address are set; other fields keep their defaults. A
// default point with an empty address stands for a record with nothing to find. The address is
// decoded as UTF-8, so Japanese literals can be passed as they are.
TMapSearchParams viewRequest(int kind, TMapPoint p, const char* address)
{
    TMapSearchParams params;
    params.SearchKind = kind;
    params.Latitude = p.lat;
    params.Longitude = p.lon;
    params.Address = QString::fromUtf8(address);
    return params;
}

// Saves a picture of widget where TOVAREL_SHOT_DIR names a folder (for looking at it).
void shot(QWidget& widget, const char* name)
{
    // qgetenv gives an empty array when the variable is not set, so an ordinary run writes no
    // pictures.
    const QByteArray dir = qgetenv("TOVAREL_SHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name));
}

class MapViewsTest : public ::testing::Test
{
protected:
    // ProgramFolder is a global, so it is set before each test of this fixture, ahead of any view
    // or map the test creates. MapPlacesTest below parses bytes it supplies itself and does
    // without the fixture.
    void SetUp() override { ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR); }
};

TEST_F(MapViewsTest, ProAtlasOpensOnTheSmallestAreaHoldingTheRecord)
{
    // Stops here when no land outlines were loaded, before the position checks can fail for that
    // less obvious reason.
    ASSERT_FALSE(LandRings().isEmpty());
    TProAtlasView view;
    view.resize(720, 560);
    view.SetSearchParams(viewRequest(0, Tokyo, ""));
    view.PositionMap();
    // Tokyo lies in both 関東 and 中部; 関東 shows it at the smaller scale.
    EXPECT_EQ(view.AreaBox()->currentText(), QStringLiteral("関東"));
    EXPECT_EQ(view.Current(), Tokyo);
    const QPoint marker = view.Map()->PositionToPixel(Tokyo);
    // QRect::center() rounds down for even sizes: a width of 720 gives (0 + 719) / 2 = 359. The
    // added pixel makes it 360, half the width, which is where the map puts its centre position.
    EXPECT_EQ(marker, view.Map()->rect().center() + QPoint(1, 1)) << marker.x() << "," << marker.y();
    // Position() is read through the TMapAdaptor base, and the exact milliseconds must come back.
    // The MapFan view further down hands back a rounded position instead.
    EXPECT_EQ(*static_cast<TMapAdaptor&>(view).Position(), std::make_pair(Tokyo.lat, Tokyo.lon));
    view.show();
    shot(view, "proatlas-tokyo.png");

    // Nothing to find: the first area at its own centre.
    TProAtlasView none;
    // Kind 1 looks for the address first, but here both the address and the coordinates are empty,
    // so neither can choose an area.
    none.SetSearchParams(viewRequest(1, {}, ""));
    none.PositionMap();
    EXPECT_EQ(none.AreaBox()->currentIndex(), 0);
    EXPECT_EQ(none.Current(), none.Map()->Centre());
}

TEST_F(MapViewsTest, PlaceNamesFollowTheLayerWithoutOverlapping)
{
    TMapControl map;
    map.resize(640, 480);
    map.CentreOn(Tokyo);
    // Asks the map for its labels on each call, so the same lambda serves after every SetLayer.
    const auto texts = [&] {
        QStringList out;
        for (const TMapLabel& l : map.PlaceLabels())
            out << l.Text;
        return out;
    };
    // Checks the labels of the current layer: each box must lie inside the map without its lowest
    // 36 pixel rows, and no two boxes may touch the same pixels. On this map of 480 rows the boxes
    // have to stay within rows 0 to 443. Running j only up to i tests each pair once.
    const auto apart = [&] {
        const QList<TMapLabel> labels = map.PlaceLabels();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(map.rect().adjusted(0, 0, 0, -36).contains(labels[i].Box)) << labels[i].Text.toStdString();
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].Box.intersects(labels[j].Box))
                    << labels[i].Text.toStdString() << " / " << labels[j].Text.toStdString();
        }
    };

    // Wide: prefectures only, Tokyo's among them.
    map.SetLayer(1600000);
    EXPECT_TRUE(texts().contains(QStringLiteral("東京都")));
    EXPECT_TRUE(texts().contains(QStringLiteral("神奈川県")));
    EXPECT_FALSE(texts().contains(QStringLiteral("千代田区")));
    apart();

    // Detailed: municipalities, the wards around the centre among them, thinned where they would overlap.
    map.SetLayer(100000);
    const QStringList detailed = texts();
    EXPECT_FALSE(detailed.contains(QStringLiteral("東京都")));
    const QStringList wards = {"千代田区", "中央区", "港区", "新宿区", "文京区", "台東区", "墨田区", "江東区",
                               "品川区", "目黒区", "大田区", "世田谷区", "渋谷区", "中野区", "杉並区", "豊島区",
                               "北区", "荒川区", "板橋区", "練馬区", "足立区", "葛飾区", "江戸川区"};
    // One ward is enough, because thinning decides which of the crowded names survive, and that
    // may shift with the font.
    EXPECT_TRUE(std::any_of(wards.cbegin(), wards.cend(), [&](const QString& w) { return detailed.contains(w); }))
        << detailed.join(u' ').toStdString();
    shot(map, "map-names-100000.png");
    apart();

    // Between them both kinds, crowded: thinned so that no name covers another.
    map.SetLayer(400000);
    const QStringList middle = texts();
    EXPECT_TRUE(middle.contains(QStringLiteral("東京都")));
    // Counts the places of both kinds whose pixel falls inside the map, as an upper bound for the
    // labels. Fewer labels than this shows that some were dropped; more than 10 shows that apart()
    // is not passing on a nearly empty list.
    qsizetype inView = 0;
    for (const TMapPlace& place : MapPlaces())
        inView += map.rect().contains(map.PositionToPixel(place.Position));
    EXPECT_GT(middle.size(), 10);
    EXPECT_LT(middle.size(), inView);
    apart();
    shot(map, "map-names-400000.png");

    // A label sits at its place's pixel.
    for (const TMapPlace& place : MapPlaces())
        if (place.Name == middle.value(0))
            EXPECT_EQ(map.PlaceLabels().constFirst().Anchor, map.PositionToPixel(place.Position));
}

TEST(MapPlacesTest, BrokenFilesGiveNoPlaces)
{
    // A file is a header line, then one tab-separated line for each place: P or C for the kind,
    // the name, the latitude and the longitude in milliseconds.
    const QByteArray good = "TOVAREL PLACES 1\nP\t東京都\t128441628\t503428248\nC\t港区\t1\t2\n";
    const QList<TMapPlace> places = ReadMapPlaces(good);
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].PlaceKind, TMapPlace::Prefecture);
    EXPECT_EQ(places[0].Name, QStringLiteral("東京都"));
    EXPECT_EQ(places[0].Position, (TMapPoint{128441628, 503428248}));
    EXPECT_EQ(places[1].PlaceKind, TMapPlace::Municipality);
    // One bad line empties the whole result; it is not just skipped. The cases are an empty file,
    // another header number, an unknown kind, an empty name, a missing longitude, a negative
    // latitude, a longitude of 700000000 (about 194 degrees, beyond 180) and a blank line at the
    // end. In that last case the good row read before it is dropped too.
    for (const char* bad : {"", "TOVAREL PLACES 2\n", "TOVAREL PLACES 1\nX\ta\t1\t2\n",
                            "TOVAREL PLACES 1\nC\t\t1\t2\n", "TOVAREL PLACES 1\nC\ta\t1\n",
                            "TOVAREL PLACES 1\nC\ta\t-1\t2\n", "TOVAREL PLACES 1\nC\ta\t1\t700000000\n",
                            "TOVAREL PLACES 1\nC\ta\t1\t2\n\n"})
        EXPECT_TRUE(ReadMapPlaces(bad).isEmpty()) << bad;
}

TEST_F(MapViewsTest, CopyTakesTheRangeWhicheverWayItWasDragged)
{
    TProAtlasView view;
    view.resize(720, 560);
    view.SetSearchParams(viewRequest(0, Tokyo, ""));
    view.PositionMap();
    view.show();
    TMapControl* map = view.Map();
    // Emits the map's signals directly instead of sending mouse events. The range button has to be
    // checked again for each drag, because finishing a range releases it.
    const auto drag = [&](QPoint from, QPoint to) {
        view.ClipButton()->setChecked(true);
        emit map->mousePressedAt(from, Qt::LeftButton);
        emit map->mouseMovedTo(to);
        emit map->mouseReleasedAt(to);
    };
    drag({300, 200}, {100, 80});
    ASSERT_TRUE(view.RangeShown());
    EXPECT_FALSE(view.ClipButton()->isChecked());
    // The start and end points are sorted on each axis, and the larger ones are exclusive: 300 -
    // 100 = 200 wide and 200 - 80 = 120 high.
    EXPECT_EQ(view.CopyRegion(), QRect(100, 80, 200, 120));
    view.actCopyExecute();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(200, 120));
    const QString text = data->text();
    // The second corner is the last pixel inside the range, (299, 199), not the point (300, 200)
    // where the drag began.
    EXPECT_EQ(text, MapCornerText(map->PixelToPosition({100, 80}), map->PixelToPosition({299, 199})));
    EXPECT_TRUE(text.startsWith(QStringLiteral("左上 北緯 : 37度"))) << text.toStdString();
    shot(view, "proatlas-range.png");

    drag({100, 80}, {300, 200});
    EXPECT_EQ(view.CopyRegion(), QRect(100, 80, 200, 120));
    // A click without the range button removes the range.
    emit map->mousePressedAt({5, 5}, Qt::LeftButton);
    EXPECT_FALSE(view.RangeShown());
    // With no range shown, the copy covers the whole map.
    EXPECT_EQ(view.CopyRegion(), map->rect());
}

TEST_F(MapViewsTest, MapFanScaleFollowsWhatThePlaceOffers)
{
    TMapFanView land;
    land.resize(720, 560);
    land.SetSearchParams(viewRequest(0, Tokyo, ""));
    land.PositionMap();
    // The position checked below differs slightly from Tokyo itself: 1/256 second is 3.90625
    // milliseconds, so the round trip cannot keep every millisecond. The expected values therefore
    // go through the same two conversions.
    EXPECT_EQ(land.ScaleIndex(), 11);
    land.show();
    shot(land, "mapfan-tokyo.png");
    // Handed back through the control's unit of 1/256 second.
    EXPECT_EQ(*static_cast<TMapAdaptor&>(land).Position(),
              std::make_pair(From256thsToMilliseconds(MillisecondsTo256ths(Tokyo.lat)),
                             From256thsToMilliseconds(MillisecondsTo256ths(Tokyo.lon))));

    // At sea only the first eight scales: the most detailed of them.
    TMapFanView sea;
    // The point is 118800000 / 3600000 = 33 degrees north and 511200000 / 3600000 = 142 degrees
    // east.
    sea.SetSearchParams(viewRequest(0, {118800000, 511200000}, ""));
    sea.PositionMap();
    EXPECT_EQ(sea.ScaleIndex(), 7);
    // Kind 0 without coordinates and an address that is not found: the map stays where it was.
    TMapFanView stays;
    // Taken before the request is set, so a move by either SetSearchParams or PositionMap would
    // show.
    const TMapPoint before = stays.Map()->Centre();
    stays.SetSearchParams(viewRequest(0, {}, "どこにもない場所"));
    stays.PositionMap();
    EXPECT_EQ(stays.Map()->Centre(), before);
}

TEST_F(MapViewsTest, PrintGoesThroughTheChosenPrinter)
{
    QTemporaryDir out;
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(QStringLiteral("PDF"), out.path(), true, 300));
    // The list takes ownership of the printers; the 0 selects the PDF printer, which writes into
    // the temporary folder.
    TPrinterList::Instance().SetPrinters(std::move(printers), 0);
    TProAtlasView view;
    view.resize(720, 560);
    view.SetSearchParams(viewRequest(0, Tokyo, ""));
    view.PositionMap();
    view.show();
    MessageRecorder messages;
    // The answer and the dialog handler must be in place before the print click, since both the
    // setup dialog and the message box are modal and would otherwise wait for a user.
    messages.answer(MsgSeam::IdOk);
    ModalDriver driver;
    driver.on("PrinterSetupDialog", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    view.sbtnPrintClick();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("印刷しました"));
    const QStringList pdfs = QDir(out.path()).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    // The PDF is copied out while the temporary folder still exists; QTemporaryDir deletes it at
    // the end of the test.
    const QByteArray dir = qgetenv("TOVAREL_SHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(out.filePath(pdfs[0]), QString::fromLocal8Bit(dir) + QStringLiteral("/proatlas-print.pdf"));

    // An empty list with index -1 means no printer at all. It also drops the PDF printer, whose
    // folder is about to go.
    TPrinterList::Instance().SetPrinters({}, -1);
    MessageRecorder none;
    none.answer(MsgSeam::IdOk);
    view.sbtnPrintClick();
    EXPECT_EQ(none.last().text, QStringLiteral("プリンターがインストールされていません"));
}

} // namespace
