// The process environment, as the block of "NAME=value" entries that DOS gives
// a program: a list of C strings closed by a null pointer.
#pragma once

const char* const* processEnvironment();
