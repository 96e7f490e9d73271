#include "platform/trace.h"

#include <cstdio>
#include <string>

namespace {
std::FILE* traceOut = nullptr;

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
}

bool openTrace(const char* path) {
    traceOut = std::fopen(path, "w");
    return traceOut != nullptr;
}

void traceScriptRow(uint32_t frame, uint32_t entry, std::string_view action, uint32_t order, uint32_t row) {
    if (!traceOut) return;
    std::fprintf(traceOut, "{\"frame\":%u,\"entry\":%u,\"action\":%s,\"order\":%u,\"row\":%u}\n", frame, entry,
                 jsonString(action).c_str(), order, row);
}

void traceCapture(uint32_t frame, std::string_view file) {
    if (!traceOut) return;
    std::fprintf(traceOut, "{\"frame\":%u,\"capture\":%s}\n", frame, jsonString(file).c_str());
}

void traceCount(uint32_t frame, std::string_view name, uint64_t value) {
    if (!traceOut) return;
    std::fprintf(traceOut, "{\"frame\":%u,%s:%llu}\n", frame, jsonString(name).c_str(),
                 static_cast<unsigned long long>(value));
}

void traceEnd(uint32_t frame, std::string_view how) {
    if (!traceOut) return;
    std::fprintf(traceOut, "{\"frame\":%u,\"end\":%s}\n", frame, jsonString(how).c_str());
}

void closeTrace() {
    if (traceOut) std::fclose(traceOut);
    traceOut = nullptr;
}
