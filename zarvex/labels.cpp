#include "zarvex/labels.h"

#include <algorithm>
#include <string>

#include "zarvex/field_size.h"
#include "zarvex/player.h"
#include "zarvex/world.h"

namespace {

// Dot sizes, in field units: a character is 5 dots wide and 7 high.
constexpr int64_t kTitleSize = 12;
constexpr int64_t kHeadlineSize = 6;
constexpr int64_t kPromptSize = 4;
constexpr int64_t kSmallSize = 3;
// The corner labels' distance from the field's sides. At the top they keep below the lane where
// the player starts, along the top edge, and where the chaser catches a player pinned there.
constexpr int64_t kMargin = 12;
constexpr int64_t kTopLabelsY = 48;

Label Centred(std::string text, int64_t y, int64_t size, Color color = kWordsColor) {
    const int64_t x = (kFieldWidth - LabelWidth(text, size)) / 2;
    return {std::move(text), x, y, size, color};
}

Label AtTheRight(std::string text, int64_t y, int64_t size) {
    const int64_t x = kFieldWidth - kMargin - LabelWidth(text, size);
    return {std::move(text), x, y, size, kWordsColor};
}

// "PRESS RETURN TO START", with the controller's button where one is plugged in.
std::string Prompt(const std::string& what, const FrameState& state) {
    return state.controllerConnected ? "PRESS RETURN OR A TO " + what : "PRESS RETURN TO " + what;
}

}  // namespace

std::vector<Label> ZarvexLabels(const ZarvexWorld& world, const FrameState& state) {
    std::vector<Label> labels;
    if (!world.IsStarted) {
        labels.push_back(Centred("ZARVEX", 180, kTitleSize, kTitleColor));
        labels.push_back(Centred(Prompt("START", state), 330, kPromptSize));
        labels.push_back(
            Centred("STEER: W A S D OR ARROWS   PAUSE: ESC   FULLSCREEN: F11   SOUND: M", 420, kSmallSize));
    } else {
        const int64_t score = world.Player->Points;
        labels.push_back({"SCORE " + std::to_string(score), kMargin, kTopLabelsY, kSmallSize, kWordsColor});
        labels.push_back(AtTheRight("BEST " + std::to_string(std::max(score, world.BestScore)), kTopLabelsY, kSmallSize));
        if (world.IsDied) {
            labels.push_back(Centred("FINAL SCORE " + std::to_string(score), 270, kHeadlineSize, kTitleColor));
            if (world.IsNewBest) labels.push_back(Centred("NEW BEST", 340, kPromptSize));
            labels.push_back(Centred(Prompt("RESTART", state), 400, kPromptSize));
        } else if (world.IsPaused) {
            labels.push_back(Centred("PAUSED", 280, kHeadlineSize, kTitleColor));
            labels.push_back(Centred(state.controllerConnected ? "PRESS ESC, RETURN OR START TO GO ON"
                                                               : "PRESS ESC OR RETURN TO GO ON",
                                     360, kPromptSize));
        }
    }
    if (state.soundMuted) {
        labels.push_back({"SOUND OFF", kMargin, kFieldHeight - kMargin - LabelHeight(kSmallSize), kSmallSize, kWordsColor});
    }
    return labels;
}
