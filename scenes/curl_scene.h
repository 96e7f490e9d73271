// The curling landscape with black fog and the depth bend.
#pragma once
void curlSceneStart();
