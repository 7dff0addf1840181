/*
 * Checks the labels a world gives for its state, score and best. WorldIn sets the world's flags
 * directly, and GetLabels turns them, with the frame's mute and controller flags, into labels. One
 * test compares their texts in order; the other measures each label's box and dots against the
 * field and two screen sizes.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/drawing/field_mapping.h"
#include "engine/drawing/pixel_font.h"
#include "tests/zarvex/zarvex_test.h"
#include "zarvex/field_size.h"

// What the window says in each state of the world, and where.

namespace {

using LabelsTest = ZarvexTest;

enum class State { BeforeTheFirstRun, Running, Paused, Dead, DeadWithANewBest };

// Before the first run the world is paused as well as not started, so only IsStarted tells that
// state from Paused. The flags are set by hand and no tick runs, so IsNewBest does not follow from
// the score and best passed in.
std::shared_ptr<ZarvexWorld> WorldIn(State state, int64_t score, int64_t best) {
    auto world = NewZarvexWorld();
    world->BestScore = best;
    world->Player->Points = score;
    world->IsStarted = state != State::BeforeTheFirstRun;
    world->IsPaused = state == State::BeforeTheFirstRun || state == State::Paused;
    world->IsDied = state == State::Dead || state == State::DeadWithANewBest;
    world->IsNewBest = state == State::DeadWithANewBest;
    return world;
}

std::vector<std::string> TextsOf(const std::vector<Label>& labels) {
    std::vector<std::string> texts;
    for (const Label& label : labels) texts.push_back(label.text);
    return texts;
}

// Score and best are the same in all the cases of the table, so the texts differ by state and
// frame alone. In a frame's braces the first flag mutes the sound, which adds SOUND OFF at the
// end; the second is a controller, which turns RETURN into RETURN OR A in the prompt.
TEST_F(LabelsTest, EachStateSaysWhatThePlayerCanDo) {
    const std::string controls = "STEER: W A S D OR ARROWS   PAUSE: ESC   FULLSCREEN: F11   SOUND: M";
    const struct {
        const char* name;
        State state;
        FrameState frame;
        std::vector<std::string> texts;
    } cases[] = {
        {"before the first run", State::BeforeTheFirstRun, {}, {"ZARVEX", "PRESS RETURN TO START", controls}},
        {"before, with a controller",
         State::BeforeTheFirstRun,
         {false, true},
         {"ZARVEX", "PRESS RETURN OR A TO START", controls}},
        {"before, muted", State::BeforeTheFirstRun, {true, false}, {"ZARVEX", "PRESS RETURN TO START", controls, "SOUND OFF"}},
        {"running", State::Running, {}, {"SCORE 7", "BEST 40"}},
        {"running, muted", State::Running, {true, false}, {"SCORE 7", "BEST 40", "SOUND OFF"}},
        {"paused", State::Paused, {}, {"SCORE 7", "BEST 40", "PAUSED", "PRESS ESC OR RETURN TO GO ON"}},
        {"paused, with a controller",
         State::Paused,
         {false, true},
         {"SCORE 7", "BEST 40", "PAUSED", "PRESS ESC, RETURN OR START TO GO ON"}},
        {"dead", State::Dead, {}, {"SCORE 7", "BEST 40", "FINAL SCORE 7", "PRESS RETURN TO RESTART"}},
        {"dead, with a controller",
         State::Dead,
         {false, true},
         {"SCORE 7", "BEST 40", "FINAL SCORE 7", "PRESS RETURN OR A TO RESTART"}},
        {"dead with a new best",
         State::DeadWithANewBest,
         {},
         {"SCORE 7", "BEST 40", "FINAL SCORE 7", "NEW BEST", "PRESS RETURN TO RESTART"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextsOf(WorldIn(c.state, 7, 40)->GetLabels(c.frame)), c.texts);
    }
    // A run above the best shows its own score as the best.
    EXPECT_EQ(TextsOf(WorldIn(State::Running, 41, 40)->GetLabels({})), (std::vector<std::string>{"SCORE 41", "BEST 41"}));
}

// Every label in every state, at the scores that make them widest, lies inside the field apart
// from the others, with the centred ones centred; every character is one of the font's; and the
// smallest dot is a whole pixel at least on the smallest screen, and exactly three at 4K.
TEST_F(LabelsTest, EveryLabelFitsTheFieldApartAndIsReadableOnEveryScreen) {
    const FieldMapping smallest = MapField(kFieldWidth, kFieldHeight, 800, 480);
    const FieldMapping fourK = MapField(kFieldWidth, kFieldHeight, 3840, 2160);
    for (const State state : {State::BeforeTheFirstRun, State::Running, State::Paused, State::Dead, State::DeadWithANewBest}) {
        // The best stays at 9'999'999 throughout and no score exceeds it, so the best label is at
        // its widest even beside a one-digit score.
        for (const int64_t score : {int64_t{0}, int64_t{9}, int64_t{9'999'999}}) {
            // The two extremes: the shorter prompts with no extra label, then SOUND OFF together
            // with the longer controller prompts.
            for (const FrameState frame : {FrameState{false, false}, FrameState{true, true}}) {
                SCOPED_TRACE("state " + std::to_string(int(state)) + ", score " + std::to_string(score) +
                             (frame.soundMuted ? ", muted with a controller" : ""));
                const std::vector<Label> labels = WorldIn(state, score, 9'999'999)->GetLabels(frame);
                for (size_t i = 0; i < labels.size(); ++i) {
                    const Label& label = labels[i];
                    SCOPED_TRACE(label.text);
                    const int64_t width = LabelWidth(label.text, label.size);
                    EXPECT_GE(label.x, 0);
                    EXPECT_GE(label.y, 0);
                    EXPECT_LE(label.x + width, kFieldWidth);
                    EXPECT_LE(label.y + LabelHeight(label.size), kFieldHeight);
                    const int64_t leftMargin = label.x;
                    const int64_t rightMargin = kFieldWidth - label.x - width;
                    // The corner labels lie 12 in from the side; the rest are centred.
                    if (leftMargin != 12 && rightMargin != 12) {
                        // An odd remainder cannot be halved: 979 spare units split into 489 and
                        // 490.
                        EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "not centred";
                    }
                    for (const char character : label.text) EXPECT_TRUE(FontHas(character)) << character;
                    // Comparing with the earlier labels alone still covers each pair once.
                    for (size_t j = 0; j < i; ++j) {
                        const Label& other = labels[j];
                        // Boxes that share an edge count as apart: a label ending at x 150 may
                        // have a neighbour starting at 150.
                        const bool apart = label.x + width <= other.x ||
                                           other.x + LabelWidth(other.text, other.size) <= label.x ||
                                           label.y + LabelHeight(label.size) <= other.y ||
                                           other.y + LabelHeight(other.size) <= label.y;
                        EXPECT_TRUE(apart) << "over " << other.text;
                    }
                    // A fresh list for each label, since the dots below are measured with this
                    // label's size.
                    DrawnFrame drawn;
                    RecordLabel(label, drawn);
                    for (const DrawnShape& dot : drawn) {
                        // Measured as one square of label.size at the shape's place, not with the
                        // shape's own width, so a wide shape cannot hide a dot that is too thin.
                        const auto edges = smallest.EdgesOf(dot.x, dot.y, label.size, label.size);
                        EXPECT_GE(edges.right - edges.left, 1);
                        EXPECT_GE(edges.bottom - edges.top, 1);
                        const auto sharp = fourK.EdgesOf(dot.x, dot.y, dot.width, dot.height);
                        // One field unit is three pixels at this size, so a shape 2 units wide
                        // must come out exactly 6 wide.
                        EXPECT_EQ(sharp.right - sharp.left, 3 * dot.width);
                    }
                }
            }
        }
    }
}

}  // namespace
