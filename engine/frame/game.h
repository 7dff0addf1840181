#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/contracts.h"
#include "engine/frame/tick_signal.h"
#include "engine/frame/work_requests.h"
#include "engine/input/controller_binding.h"
#include "engine/input/controllers.h"
#include "engine/input/held_inputs.h"
#include "engine/input/key_binding.h"
#include "engine/platform/compositor_watch.h"
#include "engine/platform/worker.h"
#include "engine/presenters/presenter.h"
#include "engine/sound/sound_cues.h"
#include "engine/sound/sound_effect.h"
#include "engine/sound/sound_output.h"
#include "engine/window/game_window.h"
#include "engine/window/window_choice.h"

struct SDL_Window;
struct SDL_KeyboardEvent;
struct SDL_ControllerButtonEvent;
struct SDL_ControllerAxisEvent;
union SDL_Event;

// The frame: owns the window and runs the tick loop (on the thread that calls Start) and the
// render loop (on a thread of its own). The caller fills in the window settings and the world,
// keeps the record alive until Start returns, and never touches it while Start runs.
class Game {
public:
    // Opens the window, starts the render thread, runs the tick loop on this thread and returns
    // once the game has quit and the render thread has shut SDL down. Call once, on the main thread.
    void Start();
    // Initialises SDL's video, opens the window and readies the sound; a failure of the video
    // ends the process with status 2.
    void CreateWindow();
    // Starts SDL's game controllers and lets the sound start, neither of which the first frame
    // waits for; a failure is reported and played without. Render thread, once the first frame
    // has been drawn.
    void StartAfterTheFirstFrame();
    // The render loop's last steps: lets go of what frames reached the screen through, destroys
    // `window` and shuts SDL down. Render thread.
    void CloseWindow(SDL_Window* window);
    // One simulation step: the world's Tick, then every entity's Tick. Takes the world lock.
    void Tick();
    // Records what the world's labels and entities would draw and, if that changes what the
    // screen shows or the screen lost its picture, draws the frame and hands it to the screen.
    // The world lock is held only while the labels and entities are read.
    void Render();
    // Handles every queued SDL event in queue order, a quit event included, then a focus loss
    // that waited for a change of fullscreen to settle. Render thread.
    void DrainEvents();
    // Handles one SDL event: a quit event sets Quit; a key event, or a controller's bound button or
    // stick, updates the world under the lock; a window event after which the window needs its
    // picture anew has the next frame shown; a controller plugged in or out is opened or closed; a
    // sound device gone away is let go of.
    void HandleEvent(const SDL_Event& event);

    // The field the world's coordinates run over, and the size the window opens at where the
    // screen has room for it; frames map the field onto the window at whatever size it has.
    int64_t WindowWidth = 0;   // pixels; 0 selects 800
    int64_t WindowHeight = 0;  // pixels; 0 selects 600
    std::string WindowTitle;   // UTF-8; empty selects "Pravik Alpha"
    // How the window opens: at this size where the screen has room for it (0 by 0: the field's
    // size), and in fullscreen or not. Set before Start.
    WindowChoice Opening;
    // Where the window's size and fullscreen are kept for the next start when the game ends;
    // empty keeps nothing. Set before Start.
    std::string WindowStateFile;
    // The key codes a game controller's inputs give the world. Set before Start.
    ControllerBinding ControllerKeys;
    // Keyboard keys that stand for other keys, as a second key for one action. Set before Start.
    KeyBinding KeyboardKeys;
    // The game's sounds, which the world asks for by their index here; none opens no sound device.
    // Set before Start.
    std::vector<SoundEffect> SoundEffects;
    // What the world asks to hear. Its code adds to it under the world lock.
    SoundCues Sounds;
    // What the world asks to have done off both loops. Its code adds to it under the world lock;
    // all of it is done before the game is destroyed.
    WorkRequests Work;
    SDL_Window* Window = nullptr;
    std::shared_ptr<::World> World;
    std::atomic<bool> Quit = false;
    std::string Test;
    int64_t Ticks = 0;    // completed ticks; tick thread only
    int64_t Renders = 0;  // completed frames; render thread only
    // Frames handed to the screen, the others showing nothing new. Counted by the render thread,
    // read by whoever watches the game.
    std::atomic<int64_t> FramesShown = 0;

    // Makes a whole tick, the handling of one key or controller input and the entity pass of a
    // frame mutually exclusive. Never held while sleeping, polling events or presenting.
    std::mutex WorldLock;

private:
    // Runs `change` under the world lock, then hands what the world asked to have done meanwhile
    // to the worker, outside the lock.
    template <typename Change>
    void ChangeTheWorld(Change change) {
        std::vector<WorkRequests::Job> work;
        {
            const std::lock_guard lock(WorldLock);
            change();
            work = Work.TakeAll();
        }
        worker.Do(std::move(work));
    }
    void loopTick();
    void loopRender();
    // The render loop's wait between passes: handles SDL's events as they come until the next
    // tick is due, then waits for that tick to be done; or until the screen calls for a frame it
    // was not ready for at the last pass, where the next tick is not due soon. Render thread.
    void HandleEventsUntilTheNextTick();
    void HandleWindowEvent(uint8_t what);
    // Tells the world that the window lost the focus, under the world lock.
    void LoseFocus();
    // A focus loss that came while fullscreen was changing counts once the change has settled,
    // unless the window has had the focus back by then (a focus gained clears it).
    void SettleFocusLoss();
    void HandleKeyEvent(const SDL_KeyboardEvent& key);
    // Plays what the world has asked to hear since the last time, taken under the world lock.
    void HearTheWorld();
    void HandleControllerButton(const SDL_ControllerButtonEvent& button);
    void HandleControllerAxis(const SDL_ControllerAxisEvent& axis);
    void HandleControllerRemoved(int32_t instanceId);
    // A bound controller input pushed or let go; one that is already so does nothing.
    void SetControllerInput(int32_t instanceId, ControllerInput input, bool pushed);
    // `source` starts or stops holding `code`, under the world lock.
    void SetHeld(InputSource source, int64_t code, bool pressed);
    // The same, with the world lock held.
    void PressFrom(InputSource source, int64_t code);
    void ReleaseFrom(InputSource source, int64_t code);
    // Releases in the world the codes that their last controller let go of.
    void ReleaseCodes(const std::vector<int64_t>& codes);

    // The world's coordinates run over the window size asked for; frames map them onto the
    // window's pixels. Set by CreateWindow, before the render thread starts.
    int64_t fieldWidth = 0;
    int64_t fieldHeight = 0;
    // The window's own keys and state; opened by CreateWindow, then render thread only.
    GameWindow playerWindow;
    // Ends the game where its Wayland compositor goes away; started by CreateWindow, stopped by
    // the render thread before the window closes.
    CompositorWatch compositorWatch;
    bool focusLossPending = false;  // render thread only
    // Made by the first Render and destroyed before the window; render thread only.
    std::unique_ptr<Presenter> presenter;
    // What the pass in progress recorded, kept to reuse its memory; render thread only.
    DrawnFrame drawn;
    // What holds each key code the world has down, and the controllers that can; render thread
    // only.
    HeldInputs held;
    OpenControllers controllers;
    // Opened by CreateWindow, then render thread only.
    SoundOutput sound;
    // The tick loop's word to the render loop; and how many ticks were done when the render
    // thread last read the world (render thread only).
    TickSignal ticks;
    int64_t ticksDrawn = 0;
    // Does what the world asked in Work; destroyed first, once it is all done.
    Worker worker;
};
