#include "app/command_line.h"

#include <algorithm>
#include <vector>

size_t editDistance(std::string_view a, std::string_view b) {
    // Three rows of the usual table: the one before the previous is what a swap reaches back to.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string shellWord(std::string_view word) {
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-_./,:=+@%").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string_view CommandLine::nearestOption(std::string_view typed) const {
    // Compared without their dashes, so that "-headless" and "headless" find "--headless".
    auto bare = [](std::string_view s) {
        while (!s.empty() && s.front() == '-') s.remove_prefix(1);
        return s;
    };
    std::string_view word = bare(typed);
    if (word.empty()) return {};
    std::string_view best;
    size_t bestDistance = 0;
    for (const OptionSpec& option : options_) {
        std::string_view name = bare(option.name);
        // A one-letter option is never the one meant by a longer word.
        if (name.size() < 2) continue;
        size_t distance = editDistance(word, name);
        // Near enough: about one slip in three letters, and at least one allowed.
        size_t allowed = std::max<size_t>(1, std::min<size_t>(3, name.size() / 3));
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = option.name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string CommandLine::seeHelp() const { return "; see '" + std::string(program_) + " --help'"; }

Argument CommandLine::next() {
    Argument a;
    if (index_ >= argc_) return a;
    std::string_view text = argv_[index_++];
    a.text = text;
    if (operandsOnly_ || text.size() < 2 || text[0] != '-') {
        a.kind = ArgumentKind::operand;  // "-" alone is an operand: standard input or output to whoever takes it
        return a;
    }
    if (text == "--") {
        operandsOnly_ = true;
        return next();
    }
    // Only a long option carries its value after '=': "-o=x" would be ambiguous
    // with a file named "=x".
    std::string_view name = text;
    bool inlineValue = false;
    std::string_view value;
    if (text.starts_with("--")) {
        size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            name = text.substr(0, equals);
            value = text.substr(equals + 1);
            inlineValue = true;
        }
    }
    auto known = std::find_if(options_.begin(), options_.end(), [&](const OptionSpec& o) { return o.name == name; });
    if (known == options_.end()) {
        a.kind = ArgumentKind::error;
        a.error = "unknown option '" + std::string(name) + "'";
        std::string_view near = nearestOption(name);
        if (!near.empty()) a.error += " (did you mean '" + std::string(near) + "'?)";
        a.error += seeHelp();
        return a;
    }
    a.name = known->name;
    if (!known->takesValue) {
        if (inlineValue) {
            a.kind = ArgumentKind::error;
            a.error = "option '" + std::string(name) + "' takes no value (" + std::string(text) + ")" + seeHelp();
            return a;
        }
        a.kind = ArgumentKind::option;
        return a;
    }
    a.kind = ArgumentKind::option;
    if (inlineValue) {
        a.hasValue = true;
        a.value = value;
    } else if (index_ < argc_) {
        a.hasValue = true;
        a.value = argv_[index_++];
    }
    return a;
}
