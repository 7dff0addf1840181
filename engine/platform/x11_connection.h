#pragma once

// Makes a broken connection to the X server end the game as a lost Wayland compositor does: a
// report on standard error and status 2, instead of Xlib's own words and status 1; and so a
// request the server refuses. Call before SDL_Init where an X server may be used, since SDL's X11
// driver keeps the handler it finds for its last requests in SDL_Quit; and again once SDL_Init
// has started that driver, which sets a handler of its own. Loads Xlib where it is installed.
void ReportLostXServer();
