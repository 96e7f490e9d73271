#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {
const OptionSpec options[] = {{"--headless", false}, {"--max-frames", true}, {"--wav", true},
                              {"--fullscreen", false}, {"-o", true},          {"-V", false}};

std::vector<Argument> read(std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    CommandLine line("prog", static_cast<int>(args.size()), args.data(), options);
    std::vector<Argument> out;
    for (Argument a = line.next(); a.kind != ArgumentKind::end; a = line.next()) out.push_back(a);
    return out;
}
}

TEST(CommandLine, ValuesComeAfterAnEqualsSignOrAsTheNextArgument) {
    std::vector<Argument> a = read({"--max-frames=10", "--wav", "-", "--wav=", "--wav=a=b.wav", "-o", "x", "-V",
                                    "song.s3m", "--", "--headless"});
    ASSERT_EQ(8u, a.size());
    EXPECT_EQ("--max-frames", a[0].name);
    EXPECT_TRUE(a[0].hasValue);
    EXPECT_EQ("10", a[0].value);
    EXPECT_EQ("-", a[1].value);  // the next argument whatever it looks like
    EXPECT_TRUE(a[2].hasValue);
    EXPECT_EQ("", a[2].value);   // given, and empty: the program says what it needs
    EXPECT_EQ("a=b.wav", a[3].value);
    EXPECT_EQ("x", a[4].value);
    EXPECT_EQ(ArgumentKind::option, a[5].kind);
    EXPECT_EQ(ArgumentKind::operand, a[6].kind);
    EXPECT_EQ("song.s3m", a[6].text);
    EXPECT_EQ(ArgumentKind::operand, a[7].kind);  // after "--" nothing is an option
    EXPECT_EQ("--headless", a[7].text);

    std::vector<Argument> last = read({"--wav"});
    ASSERT_EQ(1u, last.size());
    EXPECT_EQ(ArgumentKind::option, last[0].kind);
    EXPECT_FALSE(last[0].hasValue);
}

TEST(CommandLine, AnUnknownOptionIsAnsweredInOneLineWithTheNearestName) {
    struct Case {
        const char* typed;
        const char* error;
    } cases[] = {
        {"--max-frame", "unknown option '--max-frame' (did you mean '--max-frames'?); see 'prog --help'"},
        {"--max-frame=10", "unknown option '--max-frame' (did you mean '--max-frames'?); see 'prog --help'"},
        {"--haedless", "unknown option '--haedless' (did you mean '--headless'?); see 'prog --help'"},
        {"-headless", "unknown option '-headless' (did you mean '--headless'?); see 'prog --help'"},
        {"--fulscreen", "unknown option '--fulscreen' (did you mean '--fullscreen'?); see 'prog --help'"},
        {"--frobnicate", "unknown option '--frobnicate'; see 'prog --help'"},
        {"-v", "unknown option '-v'; see 'prog --help'"},  // one letter: no guess at '-V' or '-o'
        {"-o=x", "unknown option '-o=x'; see 'prog --help'"},
        {"--headless=yes", "option '--headless' takes no value (--headless=yes); see 'prog --help'"},
    };
    for (const Case& c : cases) {
        std::vector<Argument> a = read({c.typed});
        ASSERT_EQ(1u, a.size()) << c.typed;
        EXPECT_EQ(ArgumentKind::error, a[0].kind) << c.typed;
        EXPECT_EQ(c.error, a[0].error);
    }
}

TEST(CommandLine, EditDistanceCountsASwapAsOneSlip) {
    EXPECT_EQ(0u, editDistance("wav", "wav"));
    EXPECT_EQ(1u, editDistance("max-frame", "max-frames"));
    EXPECT_EQ(1u, editDistance("haedless", "headless"));
    EXPECT_EQ(3u, editDistance("", "abc"));
    EXPECT_EQ(3u, editDistance("kitten", "sitting"));
}

TEST(CommandLine, ShellWordsAreQuotedOnlyWhenTheyNeedIt) {
    EXPECT_EQ("song.s3m", shellWord("song.s3m"));
    EXPECT_EQ("'my song.s3m'", shellWord("my song.s3m"));
    EXPECT_EQ("'it'\\''s.s3m'", shellWord("it's.s3m"));
    EXPECT_EQ("''", shellWord(""));
}
