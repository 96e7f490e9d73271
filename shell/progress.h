// The start-up console texts and the progress bar's mark.
#pragma once

extern const char bannerText[];
extern const char progressLine[];   // "Evaluating highly complex equations [..............]"
constexpr int progressDots = 14;

// One "o" over the dot under the cursor; the cursor moves one column right.
void printProgressMark();
