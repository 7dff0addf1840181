#pragma once

#include "engine/contracts.h"

struct SDL_Surface;

// Draws every entity of `world` onto `surface` in list order, later ones covering earlier ones.
// The caller holds the world lock; the surface may be the window's or an offscreen one.
void DrawEntities(SDL_Surface* surface, World& world);

// Draws one entity: a "rectangle" over its box, a "circle" as a disc of one-pixel-high spans,
// anything else reported on the console instead.
void DrawEntity(SDL_Surface* surface, const Entity& entity);
