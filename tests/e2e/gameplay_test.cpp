#include <regex>

#include "tests/e2e/game_window.h"

namespace {

class GameplayTest : public GameWindowTest {
protected:
    // Waits until the player is drawn and satisfies `where`; gives its box.
    template <typename Predicate>
    Bounds WaitForPlayer(Predicate where, std::chrono::milliseconds within = 3s) {
        const Image image = x.CaptureUntil(
            window, [&](const Image& shown) { return !PlayerIn(shown).Empty() && where(PlayerIn(shown)); },
            Deadline::In(within));
        return PlayerIn(image);
    }
};

TEST_F(GameplayTest, ReturnStartsEscapePausesAndSAndTheLeftArrowSteer) {
    Launch();
    const Bounds start = WaitForPlayer([](const Bounds& b) { return b.left == 0 && b.top == 0; });
    ASSERT_EQ(start.left, 0);
    SleepFor(300ms);
    EXPECT_EQ(PlayerIn(x.Capture(window)).left, 0) << "moved before Return";

    x.Tap("Return");
    const Bounds moving = WaitForPlayer([](const Bounds& b) { return b.left >= 60; });
    EXPECT_GE(moving.left, 60);
    EXPECT_EQ(moving.top, 0);

    x.Tap("Escape");
    SleepFor(100ms);
    const Bounds paused = PlayerIn(x.Capture(window));
    SleepFor(300ms);
    EXPECT_EQ(PlayerIn(x.Capture(window)).left, paused.left) << "moved while paused";

    x.Tap("Escape");
    x.Press("s");
    const Bounds down = WaitForPlayer([](const Bounds& b) { return b.top >= 60; });
    x.Release("s");
    EXPECT_GE(down.top, 60);
    EXPECT_GT(down.left, paused.left - 1);

    x.Press("Left");
    const Bounds left = WaitForPlayer([&](const Bounds& b) { return b.left <= down.left - 60; });
    x.Release("Left");
    EXPECT_LE(left.left, down.left - 60) << "the left arrow did not steer left";
    CloseAndExpectQuit();
}

TEST_F(GameplayTest, LeftAloneThePlayerIsCaughtAndReturnStartsAFreshRun) {
    Launch();
    x.Tap("Return");
    ASSERT_TRUE(game->WaitForOutput("Press RETURN to restart\n", Deadline::In(20s))) << game->Output();

    // The final score is the number of points scored before the death.
    const std::string output = game->Output();
    const std::string beforeDeath = output.substr(0, output.find("\n### Died."));
    const size_t scores = CountIn(beforeDeath, "Score: ");
    std::smatch finalScore;
    ASSERT_TRUE(std::regex_search(output, finalScore, std::regex("### Died. Final score: (\\d+)\n")));
    EXPECT_EQ(std::stoul(finalScore[1]), scores);

    // Everything stands still after the death.
    const Bounds dead = PlayerIn(x.Capture(window));
    SleepFor(200ms);
    EXPECT_EQ(PlayerIn(x.Capture(window)).left, dead.left);

    // Return starts the new run at once and Escape, right after it, holds it a few ticks from its
    // start: a run left going would carry the chaser out of its corner within a second, which a
    // busy machine can take to show a frame.
    x.Tap("Return");
    x.Tap("Escape");
    const auto freshRun = [](const Image& shown) {
        const Bounds player = PlayerIn(shown);
        const Bounds chaser = BoundsOf(shown, kOrange);
        return player.top == 0 && player.left < 300 && chaser.right >= 1200 && chaser.bottom >= 640 &&
               BoundsOf(shown, kRed).Empty();
    };
    const Image fresh = x.CaptureUntil(window, freshRun, Deadline::In(5s));
    const Bounds player = PlayerIn(fresh);
    EXPECT_EQ(player.top, 0);
    EXPECT_LT(player.left, 300);
    EXPECT_GE(BoundsOf(fresh, kOrange).right, 1200);
    EXPECT_GE(BoundsOf(fresh, kOrange).bottom, 640);
    EXPECT_TRUE(BoundsOf(fresh, kRed).Empty()) << "enemies survived the restart";
    x.Tap("Escape");
    const Bounds later = WaitForPlayer([&](const Bounds& b) { return b.left > player.left + 30; });
    EXPECT_GT(later.left, player.left + 30) << "the new run does not go on";
    CloseAndExpectQuit();
}

}  // namespace
