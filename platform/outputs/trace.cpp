/*
 * Turns each traced event into one JSON line and appends it to a single OutputFile, which gets the
 * trace's name when closeTrace commits it. The trace functions go through put, which drops the
 * line unless a trace is open and no write has failed. The first failure is reported and sets
 * `lost`, and closeTrace then discards the file.
 */
#include "platform/outputs/trace.h"

#include <cstdio>
#include <string>

#include "platform/outputs/files.h"

namespace {
OutputFile traceOut;
bool tracing = false;
bool lost = false;

// Names and file names here are the program's own, but escape them anyway so a
// line is always valid JSON.
std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void traceFailed() {
    if (lost) return;
    lost = true;
    reportLostOutput("--trace: writing " + traceOut.path() + " failed (" + traceOut.errorText() +
                     "); the trace is not kept");
}

void put(const std::string& line) {
    if (!tracing || lost) return;
    if (!traceOut.write(line.data(), line.size())) traceFailed();
}

// Leaves the object open after a comma, so the caller must add a field and the closing brace.
std::string frameField(uint32_t frame) { return "{\"frame\":" + std::to_string(frame) + ","; }
}

bool openTrace(const char* path) {
    tracing = traceOut.open(path);
    lost = false;
    return tracing;
}

const char* traceError() { return traceOut.errorText(); }

void traceScriptRow(uint32_t frame, uint32_t entry, std::string_view action, uint32_t order, uint32_t row) {
    put(frameField(frame) + "\"entry\":" + std::to_string(entry) + ",\"action\":" + jsonString(action) +
        ",\"order\":" + std::to_string(order) + ",\"row\":" + std::to_string(row) + "}\n");
}

void traceCapture(uint32_t frame, std::string_view file) {
    put(frameField(frame) + "\"capture\":" + jsonString(file) + "}\n");
}

void traceCount(uint32_t frame, std::string_view name, uint64_t value) {
    put(frameField(frame) + jsonString(name) + ":" + std::to_string(value) + "}\n");
}

void traceEnd(uint32_t frame, std::string_view how) { put(frameField(frame) + "\"end\":" + jsonString(how) + "}\n"); }

bool closeTrace() {
    if (!tracing) return true;
    // Cleared first, so later events are dropped and a second close returns true without
    // committing again.
    tracing = false;
    if (lost) {
        traceOut.discard();
        return false;
    }
    // Buffered bytes are flushed here, so a full disk may show only now.
    if (!traceOut.commit()) {
        traceFailed();
        return false;
    }
    return true;
}
