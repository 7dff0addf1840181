#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "engine/engine.h"
#include "zarvex/best_score.h"

class Chaser;
class Player;
class Point;

// The game's world: the entity list, the key-held set, the pause and death flags and the three
// entities the rules reach by name. Plain single-threaded code: the frame's lock guards it.
class ZarvexWorld final : public World {
public:
    EntityList& GetEntities() override;
    bool IsKeyDown(int64_t code) const override;
    // Return starts, unpauses and restarts a dead run; Escape toggles the pause.
    void KeyPressed(int64_t code) override;
    void MarkKeyDown(int64_t code) override;
    void MarkKeyUp(int64_t code) override;
    void Tick(Game& game) override;
    // Pauses a run going on, as Escape does; a paused or dead one stays as it is.
    void FocusLost() override;
    // What the window says in this state: see ZarvexLabels.
    std::vector<Label> GetLabels(const FrameState& state) const override;

    // Ends the run and prints the final score. Called by whatever touched the player.
    void Died();
    // Replaces the cast with a fresh one and drops every enemy. Keys held stay held.
    void Restart();
    // Asks for `sound` to be heard, where the world has somewhere to ask.
    void Hear(int64_t sound, int64_t step = 0);

    EntityList Entities;
    std::unordered_set<int64_t> KeysDown;
    std::shared_ptr<::Player> Player;  // first in Entities
    std::shared_ptr<::Point> Point;    // third in Entities
    std::shared_ptr<::Chaser> Chaser;  // second in Entities
    bool IsPaused = false;
    bool IsDied = false;
    bool IsStarted = false;  // the first run has begun
    // The best score of every run so far, and whether the run that ended last set it.
    int64_t BestScore = 0;
    bool IsNewBest = false;
    // Where the sounds of the rules go; none: the world is silent.
    SoundCues* Sounds = nullptr;
    // Where a new best is kept, by work asked of the frame; either missing: it is not kept.
    std::shared_ptr<BestScoreFile> BestFile;
    WorkRequests* Work = nullptr;

private:
    bool IsRunning() const { return !IsPaused && !IsDied; }
    // The sound of a run that was running or not before a key, and restarted by it or not.
    void HearChange(bool wasRunning, bool restarted);
};

// A paused, living world with a fresh cast and no keys held, whose sounds go to `sounds`.
std::shared_ptr<ZarvexWorld> NewZarvexWorld(SoundCues* sounds = nullptr);

// The game only ever hands its entities a ZarvexWorld. Debug builds check that; release builds
// pay nothing for it.
ZarvexWorld& ZarvexWorldOf(World& world);
