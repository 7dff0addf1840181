#pragma once

// Makes a broken connection to the X server end the game as a lost Wayland compositor does: a
// report on standard error and status 2, instead of Xlib's own words and status 1; and so a
// request the server refuses. Does nothing unless SDL has loaded Xlib. Call as soon as SDL's X11
// driver has opened its connection, in SDL_Init.
void ReportLostXServer();
