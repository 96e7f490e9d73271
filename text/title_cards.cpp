#include "text/title_cards.h"

// Not built yet: these steps and actions do nothing.
void showChapterTitle() {}
void showSubtitleTitle() {}
void showOriginTitle() {}
void showPartTitle() {}
