// Runs the morvik executable for a whole-show test.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

// Runs the program through the shell and turns what it leaves behind into values a test can
// compare. runMorvik waits for the exit, then picks up the redirected output with readAll, while
// readTrace parses a trace file whose name the caller passed in the arguments. Runs that share a
// tag overwrite each other's output files.
struct MorvikRun {
    int status = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// A file that can't be opened reads as an empty string, just like an empty one.
inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `args` is appended to the command line as it stands; `env` goes in front (e.g.
// "ULTRASND=240,1,1,11,7"). Without env, ULTRASND is removed.
inline MorvikRun runMorvik(const std::string& args, const std::string& env = "", const std::string& tag = "run") {
    const char* bin = std::getenv("MORVIK_BIN");
    std::string exe = std::string(bin ? bin : ".") + "/morvik";
    std::string out = tag + ".stdout", err = tag + ".stderr";
    // env removes ULTRASND before it applies assignments, so one given in `env` still takes
    // effect.
    std::string cmd = "env -u ULTRASND " + env + " '" + exe + "' " + args + " >" + out + " 2>" + err + " </dev/null";
    MorvikRun r;
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = readAll(out);
    r.err = readAll(err);
    return r;
}

// Keys the line lacks keep -1 or an empty string: {"frame":10728,"end":"script"} gives frame
// 10728, end "script" and entry -1.
struct TraceLine {
    std::string text;
    long frame = -1;
    long entry = -1;
    std::string action, end, capture;
    long order = -1, row = -1;
};

inline std::vector<TraceLine> readTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string s;
    // Digits must follow the colon directly; anything else counts as a missing key.
    auto num = [](const std::string& s, const char* key) {
        std::smatch m;
        std::regex re(std::string("\"") + key + "\":(\\d+)");
        return std::regex_search(s, m, re) ? std::stol(m[1]) : -1L;
    };
    auto str = [](const std::string& s, const char* key) {
        std::smatch m;
        std::regex re(std::string("\"") + key + "\":\"([^\"]*)\"");
        return std::regex_search(s, m, re) ? std::string(m[1]) : std::string();
    };
    while (std::getline(in, s)) {
        TraceLine t;
        t.text = s;
        t.frame = num(s, "frame");
        t.entry = num(s, "entry");
        t.order = num(s, "order");
        t.row = num(s, "row");
        t.action = str(s, "action");
        t.end = str(s, "end");
        t.capture = str(s, "capture");
        lines.push_back(t);
    }
    return lines;
}
