// Figures taken in turns: every side run once per turn, the sides taking turns at going first so that each
// meets the same state of caches and disc; the first run is kept beside the median and the spread.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct TurnFigures
{
    std::vector<double> runs; // in the order they ran

    double First() const { return runs.empty() ? 0 : runs.front(); }
    double Min() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
    double Max() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
    double Median() const
    {
        if (runs.empty())
            return 0;
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // "first / median (min-max)", each with the given printf format.
    std::string Text(const char* format = "%.1f") const
    {
        const auto one = [format](double v) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, format, v);
            return std::string(buffer);
        };
        return one(First()) + " / " + one(Median()) + " (" + one(Min()) + "-" + one(Max()) + ")";
    }
};

// Milliseconds one call of run takes.
inline double TimeMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs every side once per turn; in odd turns the sides go in reverse order. Each side answers its own
// figure (so that it can leave its setting up out of the time).
inline std::vector<TurnFigures> InTurns(int turns, const std::vector<std::function<double()>>& sides)
{
    std::vector<TurnFigures> figures(sides.size());
    for (int turn = 0; turn < turns; ++turn)
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = turn % 2 ? sides.size() - 1 - k : k;
            figures[side].runs.push_back(sides[side]());
        }
    return figures;
}

// The ratio of two sides' medians and its spread over the turns (each turn's own ratio).
inline std::string RatioText(const TurnFigures& a, const TurnFigures& b)
{
    TurnFigures ratios;
    for (size_t i = 0; i < std::min(a.runs.size(), b.runs.size()); ++i)
        ratios.runs.push_back(b.runs[i] > 0 ? a.runs[i] / b.runs[i] : 0);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%.2fx (turns %.2f-%.2f, first %.2f)",
                  b.Median() > 0 ? a.Median() / b.Median() : 0, ratios.Min(), ratios.Max(), ratios.First());
    return buffer;
}
