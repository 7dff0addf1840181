#pragma once

// Readies the process for the frame. Call first thing in main, before the first message.
//
// Any closed standard stream (0, 1, 2) is pointed at /dev/null: otherwise the next file or
// socket opened, such as the connection to the X server, would take its number and receive the
// messages meant for standard output. SIGPIPE is ignored, so that a reader of standard output
// that went away makes a message's write fail, which the console ignores, instead of ending
// the game.
void PrepareProcess();
