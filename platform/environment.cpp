#include "platform/environment.h"

#include <cstdlib>

extern "C" char** environ;

const char* const* processEnvironment() {
    static const char* const empty[] = {nullptr};
    return environ ? environ : empty;
}

bool setEnvironmentValue(const char* name, const char* value) {
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}
