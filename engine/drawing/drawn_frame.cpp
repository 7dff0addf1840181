/*
 * Flattens the world into a list of shapes. RecordWorld goes through the labels first and hands
 * each entity to RecordEntity, which appends one shape or, for an unknown name, reports it and
 * leaves the list as it was.
 */
#include "engine/drawing/drawn_frame.h"

#include "engine/drawing/pixel_font.h"
#include "engine/platform/console.h"

namespace {

Color DrawnColor(const Entity& entity) {
    const Color color = entity.GetColor();
    // Resolved before recording, so an unset entity and one given the replacement colour outright
    // make equal shapes.
    return color.IsUnset() ? kUnsetColorDrawn : color;
}

}  // namespace

void RecordEntity(const Entity& entity, DrawnFrame& drawn) {
    const Color color = DrawnColor(entity);
    const std::string& shape = entity.GetShape();
    // Needs no initial value: the branch that leaves it unset returns.
    DrawnShape::Kind kind;
    if (shape == "rectangle") {
        kind = DrawnShape::Kind::Rectangle;
    } else if (shape == "circle") {
        kind = DrawnShape::Kind::Disc;
    } else {
        Print("Unknown shape '%s' for entity %s.%s\n", shape.c_str(), entity.GetEntityType().c_str(),
              entity.GetEntityName().c_str());
        return;
    }
    // A braced list reads the box in order: GetX, GetY, GetWidth, GetHeight.
    drawn.push_back({kind, color, entity.GetX(), entity.GetY(), entity.GetWidth(), entity.GetHeight()});
}

void RecordWorld(World& world, const FrameState& state, DrawnFrame& drawn) {
    drawn.clear();
    for (const Label& label : world.GetLabels(state)) RecordLabel(label, drawn);
    const EntityList entities = world.GetEntities();
    for (const auto& entity : entities) RecordEntity(*entity, drawn);
}
