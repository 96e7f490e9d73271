// The three picture slides over the bump-lit backdrop.
#pragma once
void pictureSceneStart();
void nextPictureSlide();
