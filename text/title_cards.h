// The four still title cards between the show's chapters. Each is a script
// action that composes its picture once, straight into the VisibleScreen, and
// hands its palette to the fader; the script's next rows fade it in from
// black and out again later, and no SceneRenderer runs while it is shown.
//
// Each card is drawn element by element in a fixed order (later elements over
// earlier ones), and leaves the font settings it changed (letterSpacing,
// turnedLineStep, rowStretch) and fadeSpeed changed: the next card draws
// with what this one left.
#pragma once

// (4,0): "1  morvik zero", "2  dream", "3  dawn" beside the winged emblem.
void showChapterTitle();
// (5,0): "the kelmoor" under a ring of discs over the night backdrop.
void showSubtitleTitle();
// (10,0): "origin of destination" over the opening landscape's reflection.
void showOriginTitle();
// (24,0): "morvik o part 2" over the backdrop and its bump-lit reflection.
void showPartTitle();
