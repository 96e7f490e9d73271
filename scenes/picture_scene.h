// The picture scene: three tall one-colour pictures shown one after another
// over the bump-lit backdrop, each with two dark drop shadows, a turned echo
// and a small inset window onto backdropImage, each with its own palette and
// each brought in by a fade from white. It draws the same composition every
// frame; nothing moves between slide changes.
#pragma once
#include <cstdint>

#include "shell/mask_image.h"

struct PictureSlide {
    MaskImage* image;       // writable: allocImageColour stores its colour index in it
    int16_t x, y;           // the image's top-left on the screen
    int32_t backdropWindow; // row * 320 + column of a 44x60 window of backdropImage
    int32_t screenWindow;   // row * 320 + column where that window is shown
    uint8_t* palette;       // 0..63 relief, 64 shadow, 65.. inset window, 240 the image
};

constexpr int pictureSlideCount = 3;
constexpr int insetWidth = 44, insetHeight = 60;

extern PictureSlide pictureSlides[pictureSlideCount];
extern PictureSlide* currentPictureSlide;
extern int nextPictureSlideIndex;  // 0 at program start, never reset

// (17,63): screens cleared, the renderer installed, slide 0's palette to the fader.
void pictureSceneStart();
// (17,63), (18,31), (18,63): the next slide, its image given colour 240 of its palette.
void nextPictureSlide();
// Every frame: the composition into the ScreenBuffer, rows 10..189 to the screen.
void pictureSceneRender();
