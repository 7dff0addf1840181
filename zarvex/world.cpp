/*
 * Holds a run's state and turns key presses, focus loss and fatal contacts into changes of it. A
 * run is going on while it is neither paused nor dead; the entities move themselves, so the
 * world's own tick is empty. Handlers note whether the run was going before they touch a flag, and
 * the sound follows from the difference.
 */
#include "zarvex/world.h"

#include <cassert>
#include <cinttypes>

#include "zarvex/chaser.h"
#include "zarvex/key_codes.h"
#include "zarvex/labels.h"
#include "zarvex/player.h"
#include "zarvex/point.h"
#include "zarvex/sounds.h"

EntityList& ZarvexWorld::GetEntities() { return Entities; }

bool ZarvexWorld::IsKeyDown(int64_t code) const { return KeysDown.contains(code); }

void ZarvexWorld::KeyPressed(int64_t code) {
    const bool wasRunning = IsRunning();
    bool restarted = false;
    if (code == kKeyReturn) {
        // One press both unpauses and restarts a dead, paused run.
        IsPaused = false;
        if (IsDied) {
            Restart();
            IsDied = false;
            IsNewBest = false;
            restarted = true;
        }
    } else if (code == kKeyEscape) {
        IsPaused = !IsPaused;
    }
    HearChange(wasRunning, restarted);
}

void ZarvexWorld::HearChange(bool wasRunning, bool restarted) {
    // A restart needs its own flag: with IsStarted already true, a dead run coming alive would
    // otherwise sound like an unpause. Escape on a dead run matches no branch and stays silent.
    if (restarted || (!IsStarted && IsRunning())) {
        IsStarted = true;
        Hear(kSoundStart);
    } else if (!wasRunning && IsRunning()) {
        Hear(kSoundUnpause);
    } else if (wasRunning && !IsRunning()) {
        Hear(kSoundPause);
    }
}

void ZarvexWorld::MarkKeyDown(int64_t code) { KeysDown.insert(code); }

void ZarvexWorld::MarkKeyUp(int64_t code) { KeysDown.erase(code); }

void ZarvexWorld::Tick(Game& /*game*/) {}

void ZarvexWorld::FocusLost() {
    const bool wasRunning = IsRunning();
    if (!IsDied) IsPaused = true;
    HearChange(wasRunning, false);
}

std::vector<Label> ZarvexWorld::GetLabels(const FrameState& state) const { return ZarvexLabels(*this, state); }

void ZarvexWorld::Died() {
    IsDied = true;
    Hear(kSoundDeath);
    Print("\n### Died. Final score: %" PRId64 "\n\nPress RETURN to restart\n", Player->Points);
    // A tie is no new best: with 7 kept, a run of 7 stops here and one of 8 goes on.
    if (Player->Points <= BestScore) return;
    BestScore = Player->Points;
    IsNewBest = true;
    // Kept at once, not at quit: a game killed afterwards keeps it too.
    if (BestFile && Work) Work->Ask([file = BestFile, score = BestScore] { file->Keep(score); });
}

// Leaves the pause and death flags to the caller.
void ZarvexWorld::Restart() {
    Player = NewPlayer();
    Chaser = NewChaser();
    Point = NewPoint();
    Entities = EntityList{Player, Chaser, Point};
}

void ZarvexWorld::Hear(int64_t sound, int64_t step) {
    if (Sounds != nullptr) Sounds->Play(sound, step);
}

std::shared_ptr<ZarvexWorld> NewZarvexWorld(SoundCues* sounds) {
    auto world = std::make_shared<ZarvexWorld>();
    world->Sounds = sounds;
    world->Restart();
    // The first Return or Escape lifts this pause and so begins the first run.
    world->IsPaused = true;
    return world;
}

ZarvexWorld& ZarvexWorldOf(World& world) {
    assert(dynamic_cast<ZarvexWorld*>(&world) != nullptr);
    return static_cast<ZarvexWorld&>(world);
}
