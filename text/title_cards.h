// The title cards over the bump-lit backdrop.
#pragma once
void showChapterTitle();
void showSubtitleTitle();
void showOriginTitle();
void showPartTitle();
