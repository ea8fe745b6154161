/*
 * Feeds tables of shown and real progress to creepScanProgress and creepUpdatePercent and checks
 * the value to show next. Real progress is taken at once, and while it stands still the display
 * creeps on up to a ceiling.
 */
#include "ui/KQWIProgressCreep.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(KQWIProgressCreepTest, BarsJumpToRealProgressAndCreepUpToTheirCeiling)
{
    struct ScanCase
    {
        const char* what;
        double shown;
        float real;
        double expected;
    };
    const ScanCase scans[] = {
        {"jumps to real progress", 0.1, 0.5f, 0.5}, {"creeps while real stands", 0.5, 0.5f, 0.51},
        {"stops at 0.9", 0.9, 0.85f, 0.9},          {"never above 0.9 before the end", 0.2, 0.95f, 0.9},
        {"shows 1.0 at the end", 0.9, 1.0f, 1.0},
    };
    for (const ScanCase& c : scans) {
        SCOPED_TRACE(c.what);
        // A tolerance, because decimal steps such as 0.51 have no exact binary form.
        EXPECT_NEAR(c.expected, creepScanProgress(c.shown, c.real), 1e-6);
    }

    struct UpdateCase
    {
        const char* what;
        uint64_t shown;
        uint64_t real;
        uint64_t expected;
    };
    // With real at 0 the ceiling is 0 + 90, so 88 + 2 just reaches it and 90 stays.
    const UpdateCase updates[] = {
        {"jumps to real", 10, 40, 40},
        {"creeps by two", 40, 40, 42},
        {"at most real + 90", 90, 0, 90},
        {"creep below the cap", 88, 0, 90},
    };
    for (const UpdateCase& c : updates) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, creepUpdatePercent(c.shown, c.real));
    }
}
