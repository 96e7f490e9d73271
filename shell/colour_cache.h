// The nearest palette colour search with its cache.
#pragma once
void initColourCache();
