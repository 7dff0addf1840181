#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/contracts.h"

// A plain World for exercising the frame: it keeps a key-held set and an entity list and logs
// every call the frame makes, in order; it shows the labels it is given.
class RecordingWorld : public World {
public:
    EntityList& GetEntities() override {
        log.push_back("GetEntities");
        return entities;
    }
    bool IsKeyDown(int64_t code) const override {
        log.push_back("IsKeyDown " + std::to_string(code));
        return keys.contains(code);
    }
    void KeyPressed(int64_t code) override {
        log.push_back("KeyPressed " + std::to_string(code));
        if (onKeyPressed) onKeyPressed();
    }
    void MarkKeyDown(int64_t code) override {
        log.push_back("MarkKeyDown " + std::to_string(code));
        keys.insert(code);
    }
    void MarkKeyUp(int64_t code) override {
        log.push_back("MarkKeyUp " + std::to_string(code));
        keys.erase(code);
    }
    void Tick(Game&) override {
        log.push_back("Tick");
        if (onTick) onTick();
    }
    void FocusLost() override { log.push_back("FocusLost"); }
    std::vector<Label> GetLabels(const FrameState& state) const override {
        log.push_back("GetLabels");
        lastState = state;
        if (onLabels) onLabels();
        return labels;
    }

    // The calls logged since the last look, without the bookkeeping queries unless asked for.
    std::vector<std::string> TakeLog(bool withQueries = false) {
        std::vector<std::string> calls;
        for (auto& call : log) {
            if (!withQueries && (call == "GetEntities" || call == "GetLabels" || call.starts_with("IsKeyDown"))) continue;
            calls.push_back(call);
        }
        log.clear();
        return calls;
    }

    EntityList entities;
    std::vector<Label> labels;
    mutable FrameState lastState;
    std::set<int64_t> keys;
    mutable std::vector<std::string> log;
    std::function<void()> onKeyPressed;
    std::function<void()> onTick;
    // Called as a frame reads the labels, under the world lock on the render thread.
    std::function<void()> onLabels;
};
