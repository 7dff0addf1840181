/*
 * Feeds SDL controller, keyboard and window events to a Game and checks which key codes its world
 * is told go down, are pressed and go up. Except in the last test, events are built by hand and
 * given straight to Game::HandleEvent; the last one drives a virtual controller through SDL's
 * queue. The recording world is the witness: its log shows the order of calls, its key set what is
 * held now. Taking the log also starts it afresh, so a test that cares only about later calls
 * takes it once beforehand.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/frame/game.h"
#include "engine/input/controllers.h"
#include "tests/engine/core/recording_world.h"
#include "tests/key_events.h"
#include "tests/virtual_controller.h"

namespace {

// The letters stand for their character codes, which is how they show up in the log: w is 119, a
// is 97, s is 115.
constexpr int64_t kUp = 'w', kLeft = 'a', kDown = 's', kRight = 'd', kStart = 13, kPause = 27;

// The d-pad and the left stick share the same four codes, so one controller alone can hold a code
// from two sources. Button B, the right stick and the triggers are left out on purpose for the
// case of unbound inputs.
ControllerBinding TestBinding() {
    return {{ControllerInput::DpadUp, kUp},          {ControllerInput::DpadLeft, kLeft},
            {ControllerInput::DpadDown, kDown},      {ControllerInput::DpadRight, kRight},
            {ControllerInput::LeftStickUp, kUp},     {ControllerInput::LeftStickLeft, kLeft},
            {ControllerInput::LeftStickDown, kDown}, {ControllerInput::LeftStickRight, kRight},
            {ControllerInput::ButtonSouth, kStart},  {ControllerInput::Start, kPause}};
}

SDL_Event Button(SDL_JoystickID controller, SDL_GameControllerButton button, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = controller;
    event.cbutton.button = static_cast<uint8_t>(button);
    event.cbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// SDL's vertical axis grows downwards, so a negative LEFTY is up and a positive one is down.
SDL_Event Axis(SDL_JoystickID controller, SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = controller;
    event.caxis.axis = static_cast<uint8_t>(axis);
    event.caxis.value = value;
    return event;
}

// For a removal SDL puts the instance id in `which`, the same id that button and axis events
// carry; that is how the game can tell whose inputs to let go.
SDL_Event Unplugged(SDL_JoystickID controller) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    event.cdevice.which = controller;
    return event;
}

SDL_Event FocusLost() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return event;
}

// A frame with a world that logs what it is told, and the controls of a game like this one.
class Frame {
public:
    Frame() {
        // Game and test share this one world, so what the game tells it can be read here
        // afterwards.
        game.World = world;
        game.ControllerKeys = TestBinding();
    }

    // Goes round SDL's queue, so the events arrive in exactly the order given and nothing needs
    // draining.
    void Handle(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) game.HandleEvent(event);
    }
    std::set<int64_t> HeldKeys() const { return world->keys; }
    // The world's changes of state since the last look, leaving out its queries.
    std::vector<std::string> TakeLog() { return world->TakeLog(); }

    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    Game game;
};

const std::string kDownUp = "MarkKeyDown 119", kPressUp = "KeyPressed 119", kReleaseUp = "MarkKeyUp 119";

// Each push of a source logs MarkKeyDown, but KeyPressed comes only when the code was not held
// before, and MarkKeyUp only when its last source lets go. In the first case the key gives
// MarkKeyDown and KeyPressed, the d-pad a second MarkKeyDown, the d-pad's release nothing, and the
// key's release MarkKeyUp. A repeated Press of a held key adds one more MarkKeyDown. A stick
// moving further within one side is no new push and logs nothing.
TEST(ControllerTest, ACodeIsHeldUntilTheLastOfItsSourcesLetsGo) {
    const struct {
        const char* order;
        std::vector<SDL_Event> events;
        std::vector<std::string> calls;
    } cases[] = {
        {"key, d-pad; d-pad lets go first",
         {Press(kUp), Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, false),
          Release(kUp)},
         {kDownUp, kPressUp, kDownUp, kReleaseUp}},
        {"d-pad, key; key lets go first",
         {Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Press(kUp), Press(kUp, 1), Release(kUp),
          Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, false)},
         {kDownUp, kPressUp, kDownUp, kDownUp, kReleaseUp}},
        {"d-pad and stick of one controller",
         {Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -20000),
          Button(0, SDL_CONTROLLER_BUTTON_DPAD_UP, false), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, 0)},
         {kDownUp, kPressUp, kDownUp, kReleaseUp}},
        {"two controllers",
         {Axis(3, SDL_CONTROLLER_AXIS_LEFTY, -20000), Axis(7, SDL_CONTROLLER_AXIS_LEFTY, -32768),
          Axis(3, SDL_CONTROLLER_AXIS_LEFTY, 0), Axis(7, SDL_CONTROLLER_AXIS_LEFTY, 0)},
         {kDownUp, kPressUp, kDownUp, kReleaseUp}},
        {"a stick moving on within one side",
         {Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -9000), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -32768),
          Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -10000), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -100)},
         {kDownUp, kPressUp, kReleaseUp}},
        {"a stick across from one side to the other",
         {Axis(0, SDL_CONTROLLER_AXIS_LEFTY, 20000), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, -20000)},
         {"MarkKeyDown 115", "KeyPressed 115", "MarkKeyUp 115", kDownUp, kPressUp}},
        {"a diagonal holds both directions",
         {Axis(0, SDL_CONTROLLER_AXIS_LEFTX, -20000), Axis(0, SDL_CONTROLLER_AXIS_LEFTY, 20000)},
         {"MarkKeyDown 97", "KeyPressed 97", "MarkKeyDown 115", "KeyPressed 115"}},
        {"the buttons bound beside the directions",
         {Button(0, SDL_CONTROLLER_BUTTON_A, true), Button(0, SDL_CONTROLLER_BUTTON_START, true),
          Button(0, SDL_CONTROLLER_BUTTON_A, false)},
         {"MarkKeyDown 13", "KeyPressed 13", "MarkKeyDown 27", "KeyPressed 27", "MarkKeyUp 13"}},
        {"inputs bound to nothing",
         {Button(0, SDL_CONTROLLER_BUTTON_B, true), Axis(0, SDL_CONTROLLER_AXIS_RIGHTX, 32767),
          Axis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // A new frame for each case, since some cases end with codes still held.
        Frame frame;
        frame.Handle(c.events);
        // The whole log is compared, so a surplus call or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(frame.TakeLog(), c.calls);
    }
}

// The limit itself still counts as rest on both sides: kStickDeadZone holds nothing, one step
// beyond it holds a direction. The extremes are tried too, as -32768 has no positive counterpart
// in int16_t.
TEST(ControllerTest, TheStickSteersOnlyPastItsDeadZone) {
    Frame frame;
    const struct {
        int16_t value;
        std::set<int64_t> held;
    } cases[] = {{-32768, {kLeft}},    {-kStickDeadZone - 1, {kLeft}}, {-kStickDeadZone, {}}, {0, {}},
                 {kStickDeadZone, {}}, {kStickDeadZone + 1, {kRight}}, {32767, {kRight}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        frame.Handle({Axis(0, SDL_CONTROLLER_AXIS_LEFTX, c.value)});
        EXPECT_EQ(frame.HeldKeys(), c.held);
        // Back to the centre, because the frame is shared by all the values: a direction left held
        // would hide whether the next value pressed it by itself.
        frame.Handle({Axis(0, SDL_CONTROLLER_AXIS_LEFTX, 0)});
        EXPECT_TRUE(frame.HeldKeys().empty());
    }
}

TEST(ControllerTest, UnpluggingOrLosingTheFocusReleasesWhatControllersHeld) {
    const struct {
        const char* what;
        SDL_Event event;
        std::set<int64_t> stillHeld;
    } cases[] = {
        // The keyboard's right stays held; so does what the other controller holds.
        {"unplugging controller 1", Unplugged(1), {kRight, kPause}},
        // SDL lets go of the keys itself, with key-up events of its own.
        {"the window losing the focus", FocusLost(), {kRight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        // Controller 1 now holds up, right and down, the keyboard holds right as well, and
        // controller 2 holds kPause. Right thus has two sources and must outlive the loss of one.
        frame.Handle({Button(1, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Axis(1, SDL_CONTROLLER_AXIS_LEFTX, 32767),
                      Axis(1, SDL_CONTROLLER_AXIS_LEFTY, 32767), Press(kRight),
                      Button(2, SDL_CONTROLLER_BUTTON_START, true)});
        frame.Handle({c.event});
        EXPECT_EQ(frame.HeldKeys(), c.stillHeld);
        // What a controller let go of that way comes back with its next push, as a fresh press.
        frame.TakeLog();
        frame.Handle({Button(1, SDL_CONTROLLER_BUTTON_DPAD_UP, true)});
        // KeyPressed is the proof that the old source was forgotten: were it still counted, the
        // push would log MarkKeyDown alone.
        EXPECT_EQ(frame.TakeLog(), (std::vector<std::string>{kDownUp, kPressUp}));
    }
}

// Through SDL itself: a virtual controller plugged in, pushed and unplugged reaches the world.
TEST(ControllerTest, AControllerSdlFindsPlaysThroughTheEventQueue) {
    Frame frame;
    // With no window, SDL hands on controller input as if the game had the focus.
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        VirtualController pad;
        ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
        // Lets the game handle the controller's arrival before the first button goes down.
        frame.game.DrainEvents();

        pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
        frame.game.DrainEvents();
        EXPECT_EQ(frame.TakeLog(), (std::vector<std::string>{"MarkKeyDown 13", "KeyPressed 13"}));
        pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
        pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        frame.game.DrainEvents();
        // Three changes in one drain: the released A takes 13 away, the stick at full left holds
        // kLeft and the d-pad holds kDown.
        EXPECT_EQ(frame.HeldKeys(), (std::set<int64_t>{kLeft, kDown}));

        // A second controller plays beside the first.
        VirtualController second;
        ASSERT_TRUE(second.Plugged()) << SDL_GetError();
        frame.game.DrainEvents();
        second.SetButton(SDL_CONTROLLER_BUTTON_START, true);
        frame.game.DrainEvents();
        EXPECT_EQ(frame.HeldKeys(), (std::set<int64_t>{kLeft, kDown, kPause}));

        // The first controller goes with its stick and d-pad still pushed, so both codes must be
        // released for it, while the second one's kPause stays.
        pad.Unplug();
        frame.game.DrainEvents();
        EXPECT_EQ(frame.HeldKeys(), (std::set<int64_t>{kPause}));
    }
    // Leaving the block destroyed the second controller with Start still down; its removal reaches
    // the world only with this drain.
    frame.game.DrainEvents();
    EXPECT_TRUE(frame.HeldKeys().empty());
    // Null, as this test never creates a window.
    frame.game.CloseWindow(nullptr);
}

}  // namespace
