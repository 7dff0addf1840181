#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/player_watch.h"

namespace {

using namespace std::chrono_literals;

// A keyboard layout and the keys that steer under it, by their keysyms there: on a Latin layout
// the keys labelled W, A, S and D, wherever the layout puts them; on one without Latin letters
// the keys at the places of W, A, S and D on a US keyboard.
struct Layout {
    const char* name;  // and variant, as setxkbmap takes them
    const char* variant;
    const char* up;
    const char* left;
    const char* down;
    const char* right;
};

const Layout kLayouts[] = {
    // AZERTY: W and A are where a US keyboard has Z and Q.
    {"fr", "", "w", "a", "s", "d"},
    // Dvorak: W, A, S and D are all elsewhere but A, and the W place gives a comma.
    {"us", "dvorak", "w", "a", "s", "d"},
    // No Latin letters: the W, A, S and D places give ц, ф, ы and в.
    {"ru", "", "Cyrillic_tse", "Cyrillic_ef", "Cyrillic_yeru", "Cyrillic_ve"},
    {"gr", "", "Greek_finalsmallsigma", "Greek_alpha", "Greek_sigma", "Greek_delta"},
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name << ' ' << layout.variant; }

std::string NameOf(const ::testing::TestParamInfo<Layout>& info) {
    return std::string(info.param.name) + info.param.variant;
}

// Loads the layout into the X server's keyboard, as a desktop's settings do, and waits until
// the server has it.
void LoadLayout(const std::string& display, const Layout& layout) {
    std::vector<std::string> command{"setxkbmap", "-display", display, "-layout", layout.name};
    if (*layout.variant != '\0') command.insert(command.end(), {"-variant", layout.variant});
    HelperProcess setxkbmap(command, {});
    for (const Deadline deadline = Deadline::In(10s); setxkbmap.Running();) {
        ASSERT_FALSE(deadline.Passed()) << "setxkbmap did not finish";
        SleepFor(10ms);
    }
}

// The run goes down, up, right and left in turn, each key held from one hold of the run to the
// next; a key that gave the game a code it does not steer by would leave the player going the
// old way.
template <typename Watch>
class LayoutPlay : public Watch, public ::testing::WithParamInterface<Layout> {
protected:
    void SteersAllFourWays() {
        const Layout& layout = GetParam();
        // A connection made after the layout came reads the server's new keymap.
        XClient keys(this->server.Display());
        const auto escape = [&] { keys.Tap("Escape"); };
        Bounds from = this->WaitForPlayer();
        keys.Press(layout.down);
        Bounds held = this->StepAndHold([&] { keys.Tap("Return"); }, escape);
        EXPECT_GT(held.top, from.top) << "Return did not start the run, or " << layout.down << " did not steer down";
        keys.Release(layout.down);

        const struct {
            const char* key;
            int across, down;  // the way the player must go, one of them 0
        } turns[] = {{layout.up, 0, -1}, {layout.right, 1, 0}, {layout.left, -1, 0}};
        for (const auto& turn : turns) {
            SCOPED_TRACE(turn.key);
            keys.Press(turn.key);
            from = std::exchange(held, this->StepAndHold(escape, escape));
            EXPECT_TRUE((held.left - from.left) * turn.across > 0 || (held.top - from.top) * turn.down > 0)
                << turn.key << " did not steer\n"
                << this->game->Output();
            keys.Release(turn.key);
        }
    }
};

class X11LayoutTest : public LayoutPlay<PlayerOnX11> {
protected:
    void SetUp() override {
        LoadLayout(server.Display(), GetParam());
        Launch();
    }
};

TEST_P(X11LayoutTest, TheKeysOfTheLayoutSteer) {
    SteersAllFourWays();
    CloseAndExpectQuit();
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11LayoutTest, ::testing::ValuesIn(kLayouts), NameOf);

// Weston's X11 backend takes its keymap from the X server it runs in, so the layout is loaded
// there before Weston starts.
class WaylandLayoutTest : public LayoutPlay<PlayerOnWayland> {
protected:
    void SetUp() override {
        LoadLayout(server.Display(), GetParam());
        DesktopTest::SetUp();
        LaunchOnWayland({{"DISPLAY", std::nullopt}});
    }
};

TEST_P(WaylandLayoutTest, TheKeysOfTheLayoutSteer) {
    SteersAllFourWays();
    ClickTheCloseButtonAndExpectQuit();
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandLayoutTest, ::testing::ValuesIn(kLayouts), NameOf);

}  // namespace
