// The window's first size: 320N x 240N for --scale N, made smaller by whole
// steps when the screen cannot hold it, so the title bar and the picture's
// edges are never off the screen.
#pragma once

// Room kept for the window's frame and title bar, which are not known before
// the window exists.
constexpr int windowFrameWidth = 32;
constexpr int windowFrameHeight = 64;

// The largest scale from 1 to `scale` whose window fits a usable screen area
// of `width` x `height` (0 x 0: unknown, `scale` as asked).
constexpr int windowScaleThatFits(int scale, int width, int height) {
    if (width <= 0 || height <= 0) return scale;
    while (scale > 1 && (320 * scale + windowFrameWidth > width || 240 * scale + windowFrameHeight > height)) --scale;
    return scale;
}
