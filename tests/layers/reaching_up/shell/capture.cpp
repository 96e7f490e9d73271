// A shell file that includes a timeline header: the include check must refuse it.
#include "platform/outputs/files.h"
#include "timeline/fader.h"
