#include "engine/core/base_entity.h"

bool BaseEntity::AabbEntity(const Entity& entity2) const {
    // Separate statements fix the order in which the other entity is asked.
    const int64_t x = entity2.GetX();
    const int64_t y = entity2.GetY();
    const int64_t width = entity2.GetWidth();
    const int64_t height = entity2.GetHeight();
    return AabbRaw(x, y, width, height);
}

// Deliberately asymmetric: a box touching the asker's right or bottom edge overlaps, one touching
// its left or top edge does not. The game's contact rules depend on which entity asks.
bool BaseEntity::AabbRaw(int64_t x, int64_t y, int64_t width, int64_t height) const {
    return x <= X + Width && X < x + width && y <= Y + Height && Y < y + height;
}

void BaseEntity::KeyPressed(int64_t /*code*/) {}

void BaseEntity::Tick(World& /*world*/) {}
