// morvik_compose SCORE OUTPUT.s3m
// Turns the show's score into its S3M module, synthesising the instruments.
// The same score always gives the same bytes.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/music/instruments.h"
#include "tools/music/s3m_write.h"
#include "tools/music/score.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvik_compose SCORE OUTPUT.s3m\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvik_compose: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    music::Song song;
    std::string error;
    if (!music::readScore(text.str(), song, error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<music::Sample> samples;
    std::vector<std::string> names;
    for (const auto& ins : song.instruments) {
        const music::Voice* v = music::findVoice(ins.name);
        samples.push_back(v->make());
        names.push_back(v->title);
    }
    std::vector<uint8_t> module;
    if (!music::writeS3m(song, samples, names, module, error)) {
        std::fprintf(stderr, "morvik_compose: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "morvik_compose: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
