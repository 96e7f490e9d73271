// The five deforming spheres under a moving light.
#pragma once
void blobSceneStart();
void blobLogoOn();
void blobSceneEnd();
