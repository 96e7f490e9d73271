// The run trace (--trace FILE): one JSON object a line, for tests and tools.
//   {"frame":F,"entry":K,"action":"name","order":O,"row":R}
//   {"frame":F,"capture":"capture.tga"}
//   {"frame":F,"droppedTriangles":N}   (triangles past the 4000th of a frame, whole run)
//   {"frame":F,"end":"script"}  (or "escape"; --max-frames ends as Escape does)
// F counts frames from the start of the show loop, the first frame being 1; 0
// during start-up.
#pragma once
#include <cstdint>
#include <string_view>

// The trace is written whole or not at all (platform/outputs/files.h). False when the
// file cannot be created; traceError says why.
bool openTrace(const char* path);
const char* traceError();
void traceScriptRow(uint32_t frame, uint32_t entry, std::string_view action, uint32_t order, uint32_t row);
void traceCapture(uint32_t frame, std::string_view file);
void traceCount(uint32_t frame, std::string_view name, uint64_t value);
void traceEnd(uint32_t frame, std::string_view how);
// Puts the finished trace in place; false (after a message) when it was lost.
bool closeTrace();
