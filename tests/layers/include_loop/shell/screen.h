// Closes a loop with palette.h through fade.cpp.
#pragma once
#include "shell/fade.h"
