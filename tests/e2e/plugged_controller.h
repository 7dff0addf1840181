#pragma once

#include <string>

#include "tests/e2e/harness.h"

// The test's end of a virtual game controller plugged into the game's own SDL by a helper loaded
// into the game (plug_controller.cpp). Each call returns once the game's SDL has taken it up, so
// a tap's press and release come to the game as two events; a failure throws with the helper's
// words.
class PluggedController {
public:
    // What the game's environment needs to load the helper, listening on a socket in `folder`.
    static Environment GameEnvironment(const TemporaryFolder& folder);

    // Connects to the helper of a game started with that environment.
    explicit PluggedController(const TemporaryFolder& folder);
    ~PluggedController();
    PluggedController(const PluggedController&) = delete;
    PluggedController& operator=(const PluggedController&) = delete;

    // Plugs a controller in, and returns once the game has opened it.
    void Plug();
    // Unplugs it, and returns once the game has closed it.
    void Unplug();
    // SDL's names: "a", "start", "dpdown", ...; "leftx", "lefty", ...
    void Button(const std::string& name, bool pressed);
    void Tap(const std::string& name);
    void Axis(const std::string& name, int value);

private:
    void Send(const std::string& command);

    int connection = -1;
};
