#include "engine/frame/game.h"

#include <SDL.h>

#include <string>
#include <thread>

#include "engine/drawing/draw.h"
#include "engine/drawing/field_mapping.h"
#include "engine/frame/event_wait.h"
#include "engine/frame/pacing.h"
#include "engine/input/key_codes.h"
#include "engine/platform/clock.h"
#include "engine/platform/console.h"
#include "engine/platform/display_probe.h"
#include "engine/platform/fatal.h"
#include "engine/platform/sdl_version.h"
#include "engine/platform/video_driver.h"
#include "engine/platform/wayland_connection.h"
#include "engine/platform/wayland_seat.h"
#include "engine/platform/x11_connection.h"
#include "engine/presenters/presenter.h"
#include "engine/window/state_file.h"

namespace {

// SDL 3 has no headless fallback: where it finds no display, SDL_Init itself fails.
[[noreturn]] void ExitAfterFailedInit() {
    const std::string failure = SdlFailureReport("SDL_Init failed", SDL_GetError());
    if (!DisplayServerReachable()) ExitWithMessage("no display available (" + failure + ")");
    ExitWithMessage(failure);
}

// SDL 2 falls back to these drivers when it finds no display, and the game would then run with no
// window and no way to quit but a signal.
bool IsHeadlessDriver(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

// The video driver asked for by name, or nullptr. SDL_GetHint also answers from the
// SDL_VIDEODRIVER environment variable; SDL before 2.0.22 has the variable but no name for the hint.
const char* VideoDriverAskedFor() {
#if SDL_VERSION_ATLEAST(2, 0, 22)
    return SDL_GetHint(SDL_HINT_VIDEODRIVER);
#else
    return SDL_GetHint("SDL_VIDEODRIVER");
#endif
}

// A Wayland compositor with no input devices at all announces no seat: a kiosk with only a game
// controller plugged in, say. An SDL that dies in SDL_Init there is kept away from it. SDL 2
// takes X11 wherever an X server answers, XWayland included, and the compositor is asked only
// where SDL would take Wayland: asked for by name, or with no X server to take.
void RefuseSeatlessWaylandWhereSdlWouldCrash() {
    if (!SdlWaylandCrashesWithoutASeat()) return;
    const char* asked = VideoDriverAskedFor();
    const bool waylandAsked = asked != nullptr && std::string(asked) == "wayland";
    if (asked != nullptr && !waylandAsked) return;
    if (!waylandAsked && XServerReachable()) return;
    if (!WaylandServerReachable() || WaylandCompositorHasASeat()) return;
    const std::string remedy = waylandAsked && XServerReachable()
                                   ? "plug in a keyboard or mouse, or play on X11 (SDL_VIDEODRIVER=x11)"
                                   : "plug in a keyboard or mouse, or play on an X server";
    ExitWithMessage("the Wayland compositor has no input seat, without which SDL " + LinkedSdlVersion() +
                    " cannot start: " + remedy);
}

void RefuseHeadlessFallback() {
    const std::string driver = CurrentVideoDriverName();
    // A driver asked for by name is honoured.
    if (IsHeadlessDriver(driver) && VideoDriverAskedFor() == nullptr) {
        ExitWithMessage("no display available (SDL fell back to its '" + driver + "' video driver)");
    }
}

// SDL reads this hint when the window surface is first fetched. On X11, without a GPU, SDL's
// default routes the surface through software OpenGL, which costs several milliseconds per
// frame; writing to the X server directly costs a fraction of one. Other drivers, Wayland's
// among them, have no direct surface and need the default. Normal priority leaves the user's
// environment the last word.
void PreferDirectSurfaceOnX11() {
    if (CurrentVideoDriverName() == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace

void Game::Start() {
    CreateWindow();
    // Started with the game: a thread that started at the first work asked of it would show as
    // memory that the game took in the middle of a run.
    worker.Begin();
    // A fatal failure on the render thread ends the compositor's watch and the sound device's
    // thread before SDL shuts down.
    SetCleanUpBeforeSdlQuit(
        [](void* game) {
            static_cast<Game*>(game)->compositorWatch.Stop();
            return static_cast<Game*>(game)->sound.Close();
        },
        this);
    std::thread renderThread([this] { loopRender(); });
    loopTick();
    renderThread.join();
}

void Game::CreateWindow() {
    // Interrupt, hang-up and termination signals keep their default action instead of becoming
    // quit events; the override priority wins over SDL_NO_SIGNAL_HANDLERS in the environment.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);

    RefuseSeatlessWaylandWhereSdlWouldCrash();
    // SDL's X11 driver keeps the handlers it finds in SDL_Init for its last requests, in SDL_Quit.
    if (XServerReachable()) ReportLostXServer();
    // The controllers and the sound start once the first frame shows: a game without either
    // still plays.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) ExitAfterFailedInit();
    RefuseHeadlessFallback();
    // SDL's X11 driver opens its connection in SDL_Init, and its window creation already talks
    // over it. It put a handler of its own for refused requests in place there, which the game's
    // replaces; it sets none for a broken connection, then or later.
    if (CurrentVideoDriverName() == "x11") ReportLostXServer();
    PreferDirectSurfaceOnX11();

    const std::string title = WindowTitle.empty() ? "Pravik Alpha" : WindowTitle;
    int32_t width = static_cast<int32_t>(WindowWidth);
    int32_t height = static_cast<int32_t>(WindowHeight);
    if (width == 0) width = 800;
    if (height == 0) height = 600;
    fieldWidth = width;
    fieldHeight = height;

    const WindowSize wanted = Opening.size.width > 0 && Opening.size.height > 0 ? Opening.size : WindowSize{width, height};
    Window = playerWindow.Open(title, wanted, Opening.fullscreen);
    if (wl_display* const display = WaylandDisplayOf(Window); display != nullptr) {
        compositorWatch.Start(display, [](const std::string& reason) { ExitWithMessage(reason); });
    }
    if (!SoundEffects.empty()) sound.Open(SoundEffects, title);
    sound.SetMuted(Opening.muted);
}

void Game::StartAfterTheFirstFrame() {
    // SDL's scan for controllers, haptics and sensors; a game without them still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC | SDL_INIT_SENSOR) != 0) {
        ReportToStandardError(
            SdlFailureReport("no game controllers: SDL's controller support did not start", SDL_GetError()));
    }
    // Only now: the controllers' start adds to SDL's hints, which SDL 2's audio reads as it starts.
    sound.LetGo();
}

void Game::Tick() {
    ChangeTheWorld([this] {
        World->Tick(*this);
        const EntityList entities = World->GetEntities();
        for (const auto& entity : entities) entity->Tick(*World);
    });
}

void Game::Render() {
    if (!presenter) presenter = NewPresenter(Window, {fieldWidth, fieldHeight});
    presenter->BeginFrame();
    std::vector<SoundCue> heard;
    const FrameState state{sound.Muted(), controllers.AnyOpen()};
    {
        const std::lock_guard lock(WorldLock);
        RecordWorld(*World, state, drawn);
        heard = Sounds.TakeAll();
    }
    sound.Play(heard);
    // A frame that shows what the screen holds already is not drawn at all, and one that
    // changes a little is drawn only where it changes.
    const Canvas canvas = presenter->CanvasFor(drawn);
    sound.Settle(canvas.surface == nullptr);
    if (canvas.surface == nullptr) return;
    DrawChanges(canvas.surface, drawn, canvas.field, canvas.redraw);
    presenter->Present(drawn);
    ++FramesShown;
}

void Game::HearTheWorld() {
    std::vector<SoundCue> heard;
    {
        const std::lock_guard lock(WorldLock);
        heard = Sounds.TakeAll();
    }
    sound.Play(heard);
}

void Game::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // SDL's Wayland driver sends one when the compositor goes away: a fatal failure.
            if (const std::string lost = WindowConnectionFailure(Window); !lost.empty()) {
                ExitWithMessageAfterCleanUp(lost, Window);
            }
            Print("Quit\n");
            Quit = true;
            return;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window.event);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKeyEvent(event.key);
            return;
        case SDL_CONTROLLERDEVICEADDED:
            controllers.Open(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            HandleControllerRemoved(event.cdevice.which);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HandleControllerButton(event.cbutton);
            return;
        case SDL_CONTROLLERAXISMOTION:
            HandleControllerAxis(event.caxis);
            return;
        case SDL_AUDIODEVICEREMOVED:
            if (event.adevice.iscapture == 0) sound.DeviceRemoved(event.adevice.which);
            return;
        default:
            return;
    }
}

void Game::HandleKeyEvent(const SDL_KeyboardEvent& key) {
    // Press and release are told apart by the key state alone. SDL repeats key-down events while
    // a key is held; only the first one after a release counts as a press.
    if (playerWindow.HandleKey(key)) return;
    // M mutes for the player, whatever the game makes of the key; what the world asked to hear
    // before it is heard as the mute was then.
    if (key.state == SDL_PRESSED && key.repeat == 0 && key.keysym.sym == SDLK_m) {
        HearTheWorld();
        sound.SetMuted(!sound.Muted());
    }
    const int64_t pressed = KeyCodeOf(key.keysym);
    const auto bound = KeyboardKeys.find(pressed);
    const int64_t code = bound == KeyboardKeys.end() ? pressed : bound->second;
    // The key is the source, so that two keys bound to one code hold it until both are let go.
    SetHeld({kKeyboardDevice, static_cast<int32_t>(pressed)}, code, key.state == SDL_PRESSED);
}

void Game::HandleControllerButton(const SDL_ControllerButtonEvent& button) {
    const std::optional<ControllerInput> input = InputOfButton(button.button);
    if (input) SetControllerInput(button.which, *input, button.state == SDL_PRESSED);
}

void Game::HandleControllerAxis(const SDL_ControllerAxisEvent& axis) {
    const std::optional<AxisDirections> directions = DirectionsOfAxis(axis.axis);
    if (!directions) return;
    // A diagonal holds one direction on each axis, and the world's priority decides between them.
    // A stick flicked across one axis lets go of the side it left before it holds the other.
    if (axis.value > kStickDeadZone) {
        SetControllerInput(axis.which, directions->Negative, false);
        SetControllerInput(axis.which, directions->Positive, true);
    } else {
        SetControllerInput(axis.which, directions->Positive, false);
        SetControllerInput(axis.which, directions->Negative, axis.value < -kStickDeadZone);
    }
}

void Game::HandleControllerRemoved(int32_t instanceId) {
    ReleaseCodes(held.ReleaseController(instanceId));
    controllers.Close(instanceId);
}

void Game::SetControllerInput(int32_t instanceId, ControllerInput input, bool pushed) {
    const auto bound = ControllerKeys.find(input);
    if (bound == ControllerKeys.end()) return;
    const InputSource source{instanceId, static_cast<int32_t>(input)};
    // A stick moving within one side reports every step; only crossing into it or out counts.
    if (held.Holds(source) == pushed) return;
    SetHeld(source, bound->second, pushed);
}

void Game::SetHeld(InputSource source, int64_t code, bool pressed) {
    ChangeTheWorld([&] {
        if (pressed) {
            PressFrom(source, code);
        } else {
            ReleaseFrom(source, code);
        }
    });
}

void Game::PressFrom(InputSource source, int64_t code) {
    held.Hold(source, code);
    // A code that another source holds already is marked again and makes no press.
    const bool wasKeyPressed = World->IsKeyDown(code);
    World->MarkKeyDown(code);
    if (wasKeyPressed) return;
    World->KeyPressed(code);
    // Fetched only now: KeyPressed may have replaced the whole list.
    const EntityList entities = World->GetEntities();
    for (const auto& entity : entities) entity->KeyPressed(code);
}

void Game::ReleaseFrom(InputSource source, int64_t code) {
    held.Release(source);
    if (!held.IsHeld(code)) World->MarkKeyUp(code);
}

void Game::ReleaseCodes(const std::vector<int64_t>& codes) {
    if (codes.empty()) return;
    const std::lock_guard lock(WorldLock);
    for (const int64_t code : codes) World->MarkKeyUp(code);
}

void Game::HandleWindowEvent(uint8_t what) {
    // Without a compositing window manager, X keeps no copy of a covered window: uncovered, its
    // area is blank until the game hands on a frame, even one that shows nothing new. On Wayland,
    // libdecor redraws the title bar when the window is shown or gains or loses the focus, in a
    // subsurface whose new state takes effect only with a commit of the game's surface: until
    // then the screen shows, and the pointer meets, the old title bar.
    const bool pictureLost = what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SIZE_CHANGED ||
                             what == SDL_WINDOWEVENT_RESIZED || what == SDL_WINDOWEVENT_SHOWN ||
                             what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_FOCUS_LOST;
    if (pictureLost && presenter) presenter->ShowNextFrameAnew();
    if (what == SDL_WINDOWEVENT_SIZE_CHANGED) playerWindow.Resized();
    if (what == SDL_WINDOWEVENT_FOCUS_LOST) {
        // SDL lets go of the keys itself when the window loses the focus, and hears no
        // controller until it has the focus again.
        ReleaseCodes(held.ReleaseControllers());
        // A player who switches windows comes back to a paused run. Changing fullscreen is no
        // such switch, though window managers may move the focus away and back for it.
        if (playerWindow.ChangingFullscreen()) {
            focusLossPending = true;
        } else {
            LoseFocus();
        }
    }
    if (what == SDL_WINDOWEVENT_FOCUS_GAINED) focusLossPending = false;
}

void Game::LoseFocus() {
    ChangeTheWorld([this] { World->FocusLost(); });
}

void Game::SettleFocusLoss() {
    if (!focusLossPending || playerWindow.ChangingFullscreen()) return;
    focusLossPending = false;
    LoseFocus();
}

void Game::loopTick() {
    while (!Quit) {
        const int64_t last_tick = MonotonicMillis();
        Tick();
        ++Ticks;
        const int64_t current_tick = MonotonicMillis();
        const int64_t next_tick_ms = PauseAfterPass(current_tick - last_tick);
        ticks.Ticked(current_tick + next_tick_ms);
        if (next_tick_ms > 0) SleepMillis(next_tick_ms);
    }
    ticks.Stopped();
}

// A pass draws the world as the last tick left it, and waits for the next tick, so that each
// tick's result reaches the screen as it is done; the ticks set the pace. A frame that the screen
// was not ready for is drawn when the screen calls for it, or with the next tick's result where
// that is due soon after. The first frame is
// drawn at once, before SDL's scan for controllers and the sound's start, and a quit that comes
// during the wait still gets its pass.
void Game::loopRender() {
    SDL_Window* const window = Window;
    for (bool first = true; !Quit; first = false) {
        if (!first) HandleEventsUntilTheNextTick();
        DrainEvents();
        ticksDrawn = ticks.Done();
        Render();
        ++Renders;
        if (first) StartAfterTheFirstFrame();
    }
    CloseWindow(window);
}

void Game::HandleEventsUntilTheNextTick() {
    // A tick done while the last frame was drawn is drawn at once.
    if (ticks.Done() > ticksDrawn) return;
    // Each event is handled as it comes: a key pressed now is in the world before the tick.
    const int64_t due = ticks.NextDue();
    SDL_Event event;
    while (!Quit && MonotonicMillis() < due) {
        if (WaitForEvent(event, due)) HandleEvent(event);
        // The screen called for a frame that it was not ready for at the last pass: it is drawn
        // now, unless the next tick is due within half a pass. That tick's result is drawn then,
        // the world a tick fresher for the compositor's next repaint, a refresh after its call;
        // and the frames stay within one and a half refreshes of each other at 60 Hz.
        if (presenter && presenter->HeldFrameReady() && due - MonotonicMillis() > kPassPeriodMs / 2) return;
    }
    if (Quit) return;
    // A tick takes well under a millisecond; one that is late, or a tick loop that has ended, is
    // not waited for longer than a pass.
    ticks.WaitForTickAfter(ticksDrawn, MonotonicMillis() + kPassPeriodMs);
}

void Game::CloseWindow(SDL_Window* window) {
    WindowChoice kept = playerWindow.Choice();
    kept.muted = sound.Muted();
    SaveWindowChoice(WindowStateFile, kept);
    controllers.CloseAll();
    const bool soundEnded = sound.Close();
    compositorWatch.Stop();
    presenter.reset();
    SDL_DestroyWindow(window);
    Window = nullptr;
    // Where a sound server never answered, SDL_Quit is skipped: the end of the process, right
    // after, frees what it would. Only what SDL keeps for this thread would be lost before that,
    // with the thread, so it is freed here.
    if (soundEnded) {
        SDL_Quit();
    } else {
        SDL_TLSCleanup();
    }
}

void Game::DrainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    SettleFocusLoss();
}
