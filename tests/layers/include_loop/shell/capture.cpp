// Uses the loop without being on it.
#include "shell/screen.h"
