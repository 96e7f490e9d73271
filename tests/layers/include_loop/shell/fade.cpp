#include "shell/fade.h"

#include "shell/palette.h"
