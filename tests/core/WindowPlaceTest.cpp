// Window places: fitted wholly onto the screen they open on, and given back as they were taken.
#include "core/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct PlaceCase
{
    const char* name;
    QRect bounds;
    QRect expected;
    QSize minimum = {};
};

TEST(WindowPlaceTest, APlaceIsFittedWhollyOntoTheScreenItOpensOn)
{
    // The primary area first (with a panel at the top), a second screen to its right; client areas in a frame
    // of 4 pixels with a 24-pixel title bar.
    const QList<QRect> areas = {QRect(0, 30, 1280, 994), QRect(1280, 0, 1024, 768)};
    const QMargins frame(4, 24, 4, 4);
    const PlaceCase cases[] = {
        {"inside the primary area", QRect(300, 200, 400, 300), QRect(300, 200, 400, 300)},
        {"on the second screen", QRect(1500, 100, 400, 300), QRect(1500, 100, 400, 300)},
        {"frame touching the edges", QRect(4, 54, 1272, 966), QRect(4, 54, 1272, 966)},
        {"hanging over the left edge", QRect(-300, 200, 400, 300), QRect(4, 200, 400, 300)},
        {"title bar above the top", QRect(360, -28, 400, 300), QRect(360, 54, 400, 300)},
        {"under the panel", QRect(360, 40, 400, 300), QRect(360, 54, 400, 300)},
        {"over the bottom", QRect(300, 900, 400, 300), QRect(300, 720, 400, 300)},
        {"across both screens, mostly on the second", QRect(1200, 100, 400, 300), QRect(1284, 100, 400, 300)},
        {"off the second screen's bottom", QRect(1500, 700, 400, 300), QRect(1500, 464, 400, 300)},
        {"far right of every screen", QRect(5000, 200, 400, 300), QRect(440, 387, 400, 300)},
        {"far above every screen", QRect(300, -2000, 400, 300), QRect(440, 387, 400, 300)},
        // Saved on a larger screen: moved and shrunk to the area, frame and all.
        {"larger than the second screen", QRect(1400, 100, 1900, 1000), QRect(1284, 24, 1016, 740)},
        {"larger than the primary area", QRect(-50, -50, 1600, 1200), QRect(4, 54, 1272, 966)},
        {"wider only", QRect(100, 100, 2000, 300), QRect(4, 100, 1272, 300)},
        // A window that cannot shrink below its minimum keeps its top left corner on the area.
        {"minimum larger than the area", QRect(1400, 100, 1900, 1000), QRect(1284, 24, 1200, 900),
         QSize(1200, 900)},
        {"minimum within the area", QRect(1400, 100, 1900, 1000), QRect(1284, 24, 1016, 740),
         QSize(700, 500)},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(FittedOnScreen(c.bounds, areas, frame, c.minimum), c.expected) << c.name;
    EXPECT_EQ(FittedOnScreen(QRect(5000, 0, 10, 10), {}), QRect(5000, 0, 10, 10)) << "no screen known";
    EXPECT_EQ(FittedOnScreen(QRect(-300, 600, 400, 300), {QRect(0, 0, 1024, 768)}), QRect(0, 468, 400, 300))
        << "no frame";
}

TEST(WindowPlaceTest, APlacedWindowGivesBackItsPlaceWhetherOrNotItExists)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place(area.left() + 123, area.top() + 77, 321, 222);
    for (const bool created : {false, true}) {
        QWidget window;
        if (created)
            window.winId();
        PlaceWindow(&window, place);
        window.show();
        EXPECT_EQ(WindowBounds(&window), place) << "created first: " << created;
        window.showMaximized();
        EXPECT_EQ(WindowBounds(&window), place) << "maximised, created first: " << created;
    }
}

} // namespace
