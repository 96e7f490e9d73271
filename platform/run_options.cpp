/*
 * Defines the single options object, which starts with the header's defaults.
 */
#include "platform/run_options.h"

RunOptions runOptions;
