#include "engine/platform/fatal.h"

#include <gtest/gtest.h>

namespace {

TEST(FatalReportTest, SaysWhatFailedAndWhyEvenWhenSdlGivesNoReason) {
    const struct {
        const char* sdlError;
        const char* report;
    } cases[] = {
        {"No available video device", "SDL_Init failed: No available video device"},
        {"", "SDL_Init failed (SDL gave no reason)"},
        {nullptr, "SDL_Init failed (SDL gave no reason)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdlError != nullptr ? c.sdlError : "(null)");
        EXPECT_EQ(SdlFailureReport("SDL_Init failed", c.sdlError), c.report);
    }
}

// The report goes to standard error under the running program's own name, whatever program
// the frame is part of.
TEST(FatalReportTest, EndsTheProcessWithStatus2AndTheProgramsName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithMessage("no display available"), testing::ExitedWithCode(2),
                "^engine_tests: no display available\n$");
}

}  // namespace
