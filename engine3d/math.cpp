#include "engine3d/math.h"

void buildSineTable() {}
