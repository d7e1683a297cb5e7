// Window places: kept when a title bar can be taken on some screen, brought onto the primary screen
// otherwise, and given back as they were taken.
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
};

TEST(WindowPlaceTest, PlacesOffEveryScreenAreBroughtOntoThePrimaryOne)
{
    // The primary area first (with a panel at the top), a second screen to its right.
    const QList<QRect> areas = {QRect(0, 30, 1280, 994), QRect(1280, 0, 1024, 768)};
    const PlaceCase cases[] = {
        {"inside the primary area", QRect(300, 200, 400, 300), QRect(300, 200, 400, 300)},
        {"on the second screen", QRect(1500, 100, 400, 300), QRect(1500, 100, 400, 300)},
        {"hanging over the left edge by most of it", QRect(-300, 200, 400, 300), QRect(-300, 200, 400, 300)},
        {"title bar above the top", QRect(360, -28, 400, 300), QRect(440, 377, 400, 300)},
        {"under the panel", QRect(360, 10, 400, 300), QRect(440, 377, 400, 300)},
        {"below the bottom", QRect(300, 1010, 400, 300), QRect(440, 377, 400, 300)},
        {"far right of every screen", QRect(5000, 200, 400, 300), QRect(440, 377, 400, 300)},
        {"only a sliver left on screen", QRect(-380, 200, 400, 300), QRect(440, 377, 400, 300)},
        {"larger than the area", QRect(-50, -50, 1600, 1200), QRect(0, 30, 1600, 1200)},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(BroughtOnScreen(c.bounds, areas), c.expected) << c.name;
    EXPECT_EQ(BroughtOnScreen(QRect(5000, 0, 10, 10), {}), QRect(5000, 0, 10, 10)) << "no screen known";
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
