#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/label.h"

class Entity;
class Game;

// The world's ordered entities: tick order and draw order. Every pass copies it once and walks
// the copy, so whatever is appended or replaced during a pass is seen by the next one.
using EntityList = std::vector<std::shared_ptr<Entity>>;

// The game's world as the frame sees it. The frame calls every operation with the world lock
// held; no implementation may lock on its own.
//
// A key `code`, here and in Entity, is the SDL key code of the key's event (SDL_Keycode, widened):
// a letter key is its lower-case ASCII code, Return 13, Escape 27. Games name their keys in that
// numbering.
class World {
public:
    virtual ~World() = default;

    // The world's own list, not a copy. Called after the world's Tick, once per frame and after
    // each fresh key press. Either thread.
    virtual EntityList& GetEntities() = 0;
    // Whether `code` is in the key-held set. Called on every key-down event (render thread) and
    // by entities during their Tick (tick thread).
    virtual bool IsKeyDown(int64_t code) const = 0;
    // A key went down that was not held. Called once per physical press. Render thread.
    virtual void KeyPressed(int64_t code) = 0;
    // Adds `code` to the key-held set. Called on every key-down event, repeats included. Render thread.
    virtual void MarkKeyDown(int64_t code) = 0;
    // Removes `code` from the key-held set. Called on every key-up event. Render thread.
    virtual void MarkKeyUp(int64_t code) = 0;
    // The world's own step, once per tick before any entity's Tick. Tick thread.
    virtual void Tick(Game& game) = 0;
    // The window lost the keyboard focus to another window: the player has turned away. Not
    // called for a focus that moves while fullscreen changes. Render thread.
    virtual void FocusLost() = 0;
    // The words to show beside the entities, for the frame's `state` now. Drawn beneath every
    // entity, so that no word hides a shape. Called with the entities, once per frame. Render thread.
    virtual std::vector<Label> GetLabels(const FrameState& state) const = 0;
};

// One drawable, tickable object of the world. Called only with the world lock held.
class Entity {
public:
    virtual ~Entity() = default;

    // Whether this entity, as the asker, overlaps `entity2`'s box. Called by entity kinds. Tick thread.
    virtual bool AabbEntity(const Entity& entity2) const = 0;
    // Whether this entity, as the asker, overlaps the given box. Called by AabbEntity.
    virtual bool AabbRaw(int64_t x, int64_t y, int64_t width, int64_t height) const = 0;
    // The fill colour. Called when drawing. Render thread.
    virtual Color GetColor() const = 0;
    // Shown only in the frame's message about a shape it cannot draw. Render thread.
    virtual const std::string& GetEntityName() const = 0;
    // Likewise.
    virtual const std::string& GetEntityType() const = 0;
    // Height in pixels. Called when drawing and by other entities' AabbEntity.
    virtual int64_t GetHeight() const = 0;
    // "rectangle" or "circle"; anything else is reported instead of drawn. Render thread.
    virtual const std::string& GetShape() const = 0;
    // Horizontal velocity in pixels per tick.
    virtual int64_t GetVelX() const = 0;
    // Vertical velocity in pixels per tick.
    virtual int64_t GetVelY() const = 0;
    // Width in pixels. Called when drawing and by other entities' AabbEntity.
    virtual int64_t GetWidth() const = 0;
    // Left edge in window pixels. Called when drawing and by other entities' AabbEntity.
    virtual int64_t GetX() const = 0;
    // Top edge in window pixels, y growing downwards. Likewise.
    virtual int64_t GetY() const = 0;
    // A fresh key press, after the world's KeyPressed. Render thread.
    virtual void KeyPressed(int64_t code) = 0;
    // One step, once per tick in list order, with the world the game runs. Tick thread.
    virtual void Tick(World& world) = 0;
};
