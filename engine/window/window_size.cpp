#include "engine/window/window_size.h"

#include <algorithm>

WindowSize FittedWindowSize(WindowSize wanted, WindowSize usable, WindowSize decorations) {
    if (wanted.width <= 0 || wanted.height <= 0) return wanted;
    const WindowSize room{usable.width - decorations.width, usable.height - decorations.height};
    if (wanted.width <= room.width && wanted.height <= room.height) return wanted;
    WindowSize fitted{0, 0};
    if (room.width > 0 && room.height > 0) {
        // Whichever side limits it: as wide as the room, or as high.
        if (room.width * wanted.height <= room.height * wanted.width) {
            fitted = {room.width, room.width * wanted.height / wanted.width};
        } else {
            fitted = {room.height * wanted.width / wanted.height, room.height};
        }
    }
    if (fitted.width < kSmallestWindow.width || fitted.height < kSmallestWindow.height) {
        // The smallest window of the wanted shape that is no smaller than kSmallestWindow.
        const int64_t byWidth = kSmallestWindow.width * wanted.height;
        const int64_t byHeight = kSmallestWindow.height * wanted.width;
        fitted = byWidth >= byHeight ? WindowSize{kSmallestWindow.width, (byWidth + wanted.width - 1) / wanted.width}
                                     : WindowSize{(byHeight + wanted.height - 1) / wanted.height, kSmallestWindow.height};
    }
    return fitted;
}
