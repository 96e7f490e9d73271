// The opening flight over the fogged landscape.
#pragma once
void openingSceneStart();
void openingSceneEnd();
