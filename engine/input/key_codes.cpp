#include "engine/input/key_codes.h"

#include <SDL.h>

namespace {

bool IsLatinLetter(SDL_Keycode code) { return code >= SDLK_a && code <= SDLK_z; }

bool IsLetterKey(SDL_Scancode scancode) { return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z; }

// Asked afresh for each letter key that gives no Latin letter: the player may switch layouts at any
// time, and SDL's keymap is a table lookup.
bool LayoutHasLatinLetters() {
    for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_Z; ++scancode) {
        if (IsLatinLetter(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)))) return true;
    }
    return false;
}

}  // namespace

int64_t KeyCodeOf(const SDL_Keysym& keysym) {
    if (IsLatinLetter(keysym.sym) || !IsLetterKey(keysym.scancode) || LayoutHasLatinLetters()) return keysym.sym;
    // SDL's scancodes of the letter keys, A to Z, are in the order of the letters they give on a
    // US layout.
    return SDLK_a + (keysym.scancode - SDL_SCANCODE_A);
}
