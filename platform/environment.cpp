#include "platform/environment.h"

extern "C" char** environ;

const char* const* processEnvironment() {
    static const char* const empty[] = {nullptr};
    return environ ? environ : empty;
}
