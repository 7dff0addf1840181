/*
 * Builds key-down and key-up events by value, ready to hand to a game's HandleEvent; fields not
 * set here, such as the scancode and the modifiers, stay zero.
 */
#pragma once

#include <SDL.h>

// Synthetic SDL keyboard events, as SDL's event queue delivers them.
inline SDL_Event KeyEvent(uint32_t type, uint8_t state, SDL_Keycode code, uint8_t repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.state = state;
    event.key.repeat = repeat;
    event.key.keysym.sym = code;
    return event;
}

inline SDL_Event Press(SDL_Keycode code, uint8_t repeat = 0) {
    return KeyEvent(SDL_KEYDOWN, SDL_PRESSED, code, repeat);
}

inline SDL_Event Release(SDL_Keycode code) { return KeyEvent(SDL_KEYUP, SDL_RELEASED, code); }
