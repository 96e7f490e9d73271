// The process environment, as the block of "NAME=value" entries that DOS gives
// a program: a list of C strings closed by a null pointer.
#pragma once

const char* const* processEnvironment();

// Sets NAME to `value` in the process environment, or removes it when `value` is
// nullptr: what the program sees from then on, as if the user had set it before
// starting it. False when the environment cannot take it.
bool setEnvironmentValue(const char* name, const char* value);
