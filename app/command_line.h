// The command line as both programs read it: options written `--name value` or
// `--name=value`, an unknown option answered in one line that names the nearest
// real one, and words that are not options handed back to the program, which
// knows what it expects of them.
#pragma once
#include <span>
#include <string>
#include <string_view>

struct OptionSpec {
    std::string_view name;  // as typed: "--max-frames", "-V", "-o"
    bool takesValue;
};

enum class ArgumentKind {
    end,      // nothing left
    option,   // one of the program's options: `name`, and `value` if it takes one
    operand,  // a word that is not an option (`text`); everything after "--" is one
    error,    // an unknown option, or a value given to an option that takes none: `error`
};

struct Argument {
    ArgumentKind kind = ArgumentKind::end;
    std::string_view name;   // the option's name in the program's table
    std::string_view text;   // the argument as typed
    bool hasValue = false;   // the option takes a value and one was there
    std::string_view value;  // after '=' or the next argument (may be empty: `--wav=`)
    std::string error;       // one line, without the program's name in front
};

class CommandLine {
public:
    // `program` names the program in answers ("see 'morvik --help'").
    CommandLine(std::string_view program, int argc, const char* const* argv, std::span<const OptionSpec> options)
        : program_(program), argc_(argc), argv_(argv), options_(options) {}

    // The next argument. An option that takes a value takes it here: the text after
    // '=', else the next argument whatever it looks like (so `--wav -` names
    // standard output).
    Argument next();

    // The nearest of the program's option names to `typed` (a mistyped option, or a
    // word missing its dashes), or empty when none is near enough to be meant.
    std::string_view nearestOption(std::string_view typed) const;

    // "; see 'PROGRAM --help'", to end an answer with.
    std::string seeHelp() const;

private:
    std::string_view program_;
    int argc_;
    const char* const* argv_;
    std::span<const OptionSpec> options_;
    int index_ = 1;
    bool operandsOnly_ = false;  // after "--"
};

// Optimal string alignment distance: insertions, deletions, substitutions and
// swaps of two neighbouring characters each count one.
size_t editDistance(std::string_view a, std::string_view b);

// `word` as the shell reads it back: bare when it holds only plain characters,
// otherwise in single quotes.
std::string shellWord(std::string_view word);
