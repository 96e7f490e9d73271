#include "show/script.h"

#include "engine3d/pipeline.h"
#include "scenes/blob_scene.h"
#include "scenes/curl_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/picture_scene.h"
#include "scenes/surface_scene.h"
#include "text/closing_scene.h"
#include "text/title_cards.h"
#include "timeline/fader.h"

#define ACTION(name) name, #name

// The whole show, row by row. Rows that share a position run on consecutive
// frames, in this order.
const TimelineEntry showScript[scriptLength] = {
    {0, 0, ACTION(openingSceneStart)},       // 0  the flight over the fogged landscape
    {0, 0, ACTION(bendOff)},                 // 1
    {3, 48, ACTION(fadeOut)},                // 2
    {4, 0, ACTION(openingSceneEnd)},         // 3
    {4, 0, ACTION(showChapterTitle)},        // 4  first title card
    {4, 0, ACTION(fadeInFromBlack)},         // 5
    {4, 39, ACTION(fadeOut)},                // 6
    {5, 0, ACTION(showSubtitleTitle)},       // 7  second title card
    {5, 0, ACTION(fadeInFromBlack)},         // 8
    {5, 39, ACTION(fadeOut)},                // 9
    {6, 0, ACTION(blobSceneStart)},          // 10 the deforming spheres
    {6, 0, ACTION(fadeInFromBlack)},         // 11
    {8, 0, ACTION(blobLogoOn)},              // 12
    {9, 32, ACTION(fadeOutToBlack)},         // 13
    {10, 0, ACTION(blobSceneEnd)},           // 14
    {10, 0, ACTION(showOriginTitle)},        // 15 the origin card
    {10, 0, ACTION(fadeInFromBlack)},        // 16
    {12, 0, ACTION(surfaceSceneStart)},      // 17 the rippling surface
    {12, 0, ACTION(fadeInFromWhite)},        // 18
    {13, 44, ACTION(fadeOutToBlack)},        // 19
    {14, 0, ACTION(surfaceSceneRefine)},     // 20 the same surface, refined
    {14, 0, ACTION(fadeInFromBlack)},        // 21
    {17, 39, ACTION(fadeOutToBlack)},        // 22
    {17, 62, ACTION(surfaceSceneEnd)},       // 23
    {17, 63, ACTION(pictureSceneStart)},     // 24 the three picture slides
    {17, 63, ACTION(nextPictureSlide)},      // 25
    {17, 63, ACTION(fadeInFromWhite)},       // 26
    {18, 31, ACTION(nextPictureSlide)},      // 27
    {18, 31, ACTION(fadeInFromWhite)},       // 28
    {18, 63, ACTION(nextPictureSlide)},      // 29
    {18, 63, ACTION(fadeInFromWhite)},       // 30
    {19, 32, ACTION(curlSceneStart)},        // 31 the curling landscape
    {19, 32, ACTION(bendOn)},                // 32
    {19, 32, ACTION(fadeInFromBlack)},       // 33
    {23, 42, ACTION(fadeOut)},               // 34
    {24, 0, ACTION(showPartTitle)},          // 35 the part-two card
    {24, 0, ACTION(fadeInFromBlack)},        // 36
    {25, 42, ACTION(fadeOut)},               // 37
    {26, 0, ACTION(composeClosingPicture)},  // 38 the closing card
    {26, 0, ACTION(fadeInFromBlack)},        // 39
    {26, 0, ACTION(closingRevealStart)},     // 40
    {27, 0, ACTION(closingVanishStart)},     // 41
    {27, 60, nullptr, "end"},                // 42 end of the script
};
