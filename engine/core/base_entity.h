#pragma once

#include <cstdint>
#include <string>

#include "engine/core/contracts.h"

// The record every entity kind starts from: it answers every getter from its fields and does
// nothing on a tick or a key press. Kinds override what differs, usually only Tick.
class BaseEntity : public Entity {
public:
    bool AabbEntity(const Entity& entity2) const override;
    bool AabbRaw(int64_t x, int64_t y, int64_t width, int64_t height) const override;
    ::Color GetColor() const override { return Color; }
    const std::string& GetEntityName() const override { return EntityName; }
    const std::string& GetEntityType() const override { return EntityType; }
    int64_t GetHeight() const override { return Height; }
    const std::string& GetShape() const override { return Shape; }
    int64_t GetVelX() const override { return VelX; }
    int64_t GetVelY() const override { return VelY; }
    int64_t GetWidth() const override { return Width; }
    int64_t GetX() const override { return X; }
    int64_t GetY() const override { return Y; }
    void KeyPressed(int64_t code) override;
    void Tick(World& world) override;

    int64_t X = 0;       // left edge, window pixels
    int64_t Y = 0;       // top edge, window pixels, y grows downwards
    int64_t Width = 0;   // pixels
    int64_t Height = 0;  // pixels
    int64_t VelX = 0;    // pixels per tick
    int64_t VelY = 0;    // pixels per tick
    std::string EntityName;
    std::string EntityType;
    ::Color Color;
    std::string Shape;  // "rectangle" or "circle"
};
