// The executables' command lines.
#pragma once
#include <string>

#include "platform/run_options.h"

enum class Command { runShow, help, version, exportAssets, usageError };

struct ParsedCommand {
    Command command = Command::runShow;
    std::string exportDir;  // --export-assets DIR
    std::string error;      // one line naming the option, for usageError
};

// Fills `options` from argv; nothing is touched outside it.
ParsedCommand parseMorvikOptions(int argc, const char* const* argv, RunOptions& options);

// --sound: the card at the settings the README gives, as ULTRASND would name it.
inline constexpr char soundCardSettings[] = "240,1,1,11,7";

extern const char morvikHelp[];
extern const char morvikVersion[];
