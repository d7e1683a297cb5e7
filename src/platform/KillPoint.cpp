// Fault injection for crash tests: SIGKILL at the step the environment names.
#include "platform/KillPoint.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Holds the step to die at and counts the calls that name it; the environment is read once, at the
// first call of Reached.
struct TKillAt
{
    std::string step;
    long at = 0;
    std::atomic<long> seen{0};
};

TKillAt& killAt()
{
    static TKillAt* value = [] {
        auto* v = new TKillAt;
        if (const char* text = std::getenv("TOVAREL_KILL_AT")) {
            const char* colon = std::strrchr(text, ':');
            if (colon) {
                // Cut at the last colon, so a step may contain colons itself: "a:b:3" gives step
                // "a:b" and count 3.
                v->step.assign(text, size_t(colon - text));
                v->at = std::strtol(colon + 1, nullptr, 10);
            }
        }
        return v;
    }();
    return *value;
}

} // namespace

void KillPoint::Reached(const char* step)
{
    TKillAt& k = killAt();
    if (k.at <= 0 || k.step != step)
        return;
    if (++k.seen == k.at)
        std::raise(SIGKILL);
}
