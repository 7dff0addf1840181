/*
 * Checks the way from the command line to the window that opens. Parsing gives either window
 * options or a text to print instead of playing, along with an exit status. Choosing then lays
 * those options over what was saved last time. Both steps are tested as plain functions on tables
 * of cases, without opening a window.
 */
#include "engine/window/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OptionsTest, EachOptionIsReadAndAnythingElseIsAnErrorWithTheUsage) {
    // The limits are tried from both sides: 320x180 is taken and 319x180 refused. Help before an
    // unknown option still counts as help, with status 0, while errors give 2. The usage names the
    // program without its folder, and the twenty nines are more than 64 bits hold.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool fullscreen;
        std::optional<WindowSize> size;
        int status;
        const char* saysFirst;  // the start of what it prints instead of playing, or nothing
    } cases[] = {
        {"nothing", {"/usr/games/zarvex"}, false, std::nullopt, 0, nullptr},
        {"fullscreen", {"zarvex", "--fullscreen"}, true, std::nullopt, 0, nullptr},
        {"a window", {"zarvex", "--window", "960x540"}, false, WindowSize{960, 540}, 0, nullptr},
        {"a window, joined", {"zarvex", "--window=960x540", "--fullscreen"}, true, WindowSize{960, 540}, 0, nullptr},
        {"the smallest window", {"zarvex", "--window", "320x180"}, false, WindowSize{320, 180}, 0, nullptr},
        {"help", {"/usr/games/zarvex", "--help", "--bogus"}, false, std::nullopt, 0, "Usage: zarvex [OPTION]..."},
        {"version", {"zarvex", "--version"}, false, std::nullopt, 0, "zarvex 1.2.3\n"},
        {"unknown", {"zarvex", "--bogus"}, false, std::nullopt, 2, "zarvex: unknown option '--bogus'\nUsage:"},
        {"not an option", {"zarvex", "play"}, false, std::nullopt, 2, "zarvex: unknown option 'play'\n"},
        {"a window without a size", {"zarvex", "--window"}, false, std::nullopt, 2, "zarvex: --window needs a size"},
        {"too small", {"zarvex", "--window", "319x180"}, false, std::nullopt, 2, "zarvex: '319x180' is not a window"},
        {"too large", {"zarvex", "--window", "16385x900"}, false, std::nullopt, 2, "zarvex: '16385x900' is not"},
        {"no height", {"zarvex", "--window", "960x"}, false, std::nullopt, 2, "zarvex: '960x' is not"},
        {"not numbers", {"zarvex", "--window", "wide"}, false, std::nullopt, 2, "zarvex: 'wide' is not"},
        {"a sign", {"zarvex", "--window", "+960x540"}, false, std::nullopt, 2, "zarvex: '+960x540' is not"},
        {"overflowing", {"zarvex", "--window", "99999999999999999999x540"}, false, std::nullopt, 2, "zarvex: '9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedOptions parsed = ParseOptions(c.arguments, "1.2.3");
        EXPECT_EQ(parsed.status, c.status);
        // No text means that the game plays, and then the window options count. Where there is a
        // text, the table's fullscreen and size are not compared.
        if (c.saysFirst == nullptr) {
            // The text after the check is evaluated when the check fails, and then there is a
            // value to read.
            EXPECT_FALSE(parsed.instead.has_value()) << *parsed.instead;
            EXPECT_EQ(parsed.window.fullscreen, c.fullscreen);
            EXPECT_EQ(parsed.window.size, c.size);
        } else {
            // Ends the test here if there is no text, since the next lines read it.
            ASSERT_TRUE(parsed.instead.has_value());
            EXPECT_TRUE(parsed.instead->starts_with(c.saysFirst)) << *parsed.instead;
            // An error is one line, then the usage.
            if (c.status != 0) {
                EXPECT_NE(parsed.instead->find("\nUsage: zarvex"), std::string::npos);
            }
        }
    }
}

TEST(OptionsTest, MuteIsAnOptionOfItsOwn) {
    EXPECT_TRUE(ParseOptions({"zarvex", "--mute", "--fullscreen"}, "1.2.3").window.mute);
    EXPECT_FALSE(ParseOptions({"zarvex", "--fullscreen"}, "1.2.3").window.mute);
    // The spaces around the name look for the option's own entry in the help.
    EXPECT_NE(ParseOptions({"zarvex", "--help"}, "1.2.3").instead->find("  --mute "), std::string::npos);
}

TEST(OptionsTest, TheCommandLineWinsOverTheSavedChoice) {
    const WindowChoice saved{{1000, 562}, true};
    const struct {
        const char* name;
        std::optional<WindowChoice> saved;
        // The fields are size, fullscreen and mute. A false here means not asked for, so it cannot
        // turn off a saved mute.
        WindowOptions options;
        WindowChoice expected;
    } cases[] = {
        {"nothing saved, nothing asked", std::nullopt, {}, {}},
        {"saved, nothing asked", saved, {}, saved},
        {"a size asked for is a window", saved, {WindowSize{960, 540}, false}, {{960, 540}, false}},
        {"fullscreen asked for", WindowChoice{{1000, 562}, false}, {std::nullopt, true}, {{1000, 562}, true}},
        {"both", std::nullopt, {WindowSize{960, 540}, true}, {{960, 540}, true}},
        {"muted as saved", WindowChoice{{1000, 562}, false, true}, {}, {{1000, 562}, false, true}},
        {"--mute over a saved sound", saved, {std::nullopt, false, true}, {{1000, 562}, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A size asked for also decides against a saved fullscreen: 960x540 over a saved
        // fullscreen gives a window. Fullscreen asked for alone keeps the saved 1000x562, the size
        // to go back to.
        EXPECT_EQ(ChooseWindow(c.saved, c.options), c.expected);
    }
}

}  // namespace
