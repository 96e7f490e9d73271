// The rippling surface, coarse and then refined.
#pragma once
void surfaceSceneStart();
void surfaceSceneRefine();
void surfaceSceneEnd();
