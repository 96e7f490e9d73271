// --help is where each program's options are written first; its man page, the
// README's table of them and the shell completions must name the same ones, so that adding, renaming or
// dropping an option in one place and not the others fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {
using Names = std::set<std::string>;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file name of the running test's own: CTest runs the cases side by side in one folder.
std::string ownFile(const std::string& what) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." + what;
}

// Standard output and the exit status of a shell command; stderr goes to `errFile`.
std::string runCommand(const std::string& command, int& status, const std::string& errFile = "/dev/null") {
    std::string outFile = ownFile("out");
    status = std::system((command + " >" + outFile + " 2>" + errFile + " </dev/null").c_str());
    return readFile(outFile);
}

// The program's path, quoted for the shell.
std::string program(const std::string& name) {
    const char* bin = std::getenv("MORVIK_BIN");
    std::string path = "'";
    path += bin ? bin : ".";
    path += "/";
    path += name;
    path += "'";
    return path;
}

// An option as the help, the pages and the completions write it: a dash or two
// and a name, after a space or one of the marks that the formats put around it.
const std::regex optionToken(R"((?:^|[\s,/`"'(){*])(--?[A-Za-z0-9][A-Za-z0-9-]*))");

void addTokens(const std::string& text, Names& names) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), optionToken); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
}

// The options of a --help text: the lines indented by two spaces that start with
// a dash, each naming one option or a short and a long form ("-V, --version").
Names helpOptions(const std::string& help) {
    Names names;
    std::istringstream in(help);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, std::regex(R"(^  (-[^\s,]+)(, (-[^\s,]+))?)")))
            for (int group : {1, 3})
                if (m[group].matched) {
                    std::string token = " ";
                    token += m[group].str();
                    addTokens(token, names);
                }
    return names;
}

// The lines of a man page's section, roff's "\-" read as a dash.
std::vector<std::string> manSection(const std::string& page, const std::string& section) {
    std::vector<std::string> lines;
    std::istringstream in(std::regex_replace(page, std::regex(R"(\\-)"), "-"));
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH ")) inside = line == ".SH " + section;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// The options of a man page: the tags of its OPTIONS section (the line after each .TP).
Names manOptions(const std::string& page) {
    Names names;
    std::vector<std::string> lines = manSection(page, "OPTIONS");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP") addTokens(lines[i + 1], names);
    return names;
}

// The options of the README's table for `name`: the first cell of each row under
// the heading "Options of `name`".
Names readmeOptions(const std::string& readme, const std::string& name) {
    Names names;
    std::istringstream in(readme);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) inside = line.ends_with("Options of `" + name + "`");
        else if (inside && line.starts_with("| `")) addTokens(line.substr(1, line.find('|', 1) - 1), names);
    }
    return names;
}

// The options a completion offers for `name`: in the bash file, the words of the
// `flags=` and `valued=` lines of the program's function; in the zsh file, the
// option descriptions of the program's `_arguments` call.
Names bashOptions(const std::string& script, const std::string& name) {
    Names names;
    std::istringstream in(script);
    std::string function = "_";
    function += std::regex_replace(name, std::regex("-"), "_");
    function += "() {";
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("() {") != std::string::npos) inside = line == function;
        else if (inside && std::regex_search(line, std::regex(R"(^\s+local (flags|valued)=)")))
            addTokens(line.substr(line.find('"')), names);
    }
    return names;
}

Names zshOptions(const std::string& script, const std::string& name) {
    Names names;
    std::istringstream in(script);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == name + ")") inside = true;
        else if (line == "  ;;") inside = false;
        else if (inside && line.starts_with("    '") && line.find('[') != std::string::npos)
            addTokens(line.substr(0, line.find('[')), names);  // an option's description, not an operand's
    }
    return names;
}

std::string list(const Names& names) {
    std::string s;
    for (const std::string& n : names) s += " " + n;
    return s.empty() ? " (none)" : s;
}

// What `a` names and `b` does not.
Names missingFrom(const Names& a, const Names& b) {
    Names out;
    for (const std::string& n : a)
        if (!b.count(n)) out.insert(n);
    return out;
}

std::set<int> exitCodes(const std::string& text) {
    std::set<int> codes;
    std::regex number(R"(\b(\d{1,3})\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        codes.insert(std::stoi((*it)[1]));
    return codes;
}
}

TEST(Docs, HelpManPageAndReadmeNameTheSameOptions) {
    const std::string readme = readFile(MORVIK_SOURCE_DIR "/README.md");
    for (const std::string name : {"morvik", "morvik-s3m"}) {
        int status = 0;
        Names help = helpOptions(runCommand(program(name) + " --help", status));
        ASSERT_EQ(0, status) << name;
        ASSERT_GE(help.size(), 3u) << name << " --help lists no options";
        Names man = manOptions(readFile(MORVIK_SOURCE_DIR "/docs/man/" + name + ".1"));
        Names table = readmeOptions(readme, name);
        Names bash = bashOptions(readFile(MORVIK_SOURCE_DIR "/dist/completion/morvik.bash"), name);
        Names zsh = zshOptions(readFile(MORVIK_SOURCE_DIR "/dist/completion/_morvik"), name);
        EXPECT_EQ(help, man) << name << ": in --help, not in docs/man/" << name << ".1:" << list(missingFrom(help, man))
                             << "\n  in the man page, not in --help:" << list(missingFrom(man, help));
        EXPECT_EQ(help, table) << name << ": in --help, not in README.md's \"Options of `" << name
                               << "`\":" << list(missingFrom(help, table))
                               << "\n  in the README, not in --help:" << list(missingFrom(table, help));
        EXPECT_EQ(help, bash) << name << ": in --help, not in dist/completion/morvik.bash:" << list(missingFrom(help, bash))
                              << "\n  in the completion, not in --help:" << list(missingFrom(bash, help));
        EXPECT_EQ(help, zsh) << name << ": in --help, not in dist/completion/_morvik:" << list(missingFrom(help, zsh))
                             << "\n  in the completion, not in --help:" << list(missingFrom(zsh, help));
    }
}

// The exit statuses are listed once, at the end of morvik's --help; the man page
// gives the same codes.
TEST(Docs, TheManPageGivesTheExitStatusesOfHelp) {
    int status = 0;
    std::string help = runCommand(program("morvik") + " --help", status);
    size_t table = help.find("exit status:");
    ASSERT_NE(std::string::npos, table);
    std::string codes;
    std::istringstream in(help.substr(table));
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, std::regex(R"(^  (\d[\d, ]*\d|\d))"))) codes += std::string(m[1]) + " ";
    std::string page;
    for (const std::string& line : manSection(readFile(MORVIK_SOURCE_DIR "/docs/man/morvik.1"), "EXIT STATUS"))
        if (line.starts_with(".B")) page += line + " ";
    EXPECT_EQ(exitCodes(codes), exitCodes(page)) << "help: " << codes << "\nman page: " << page;
}

TEST(Docs, TheManPagesRenderWithoutWarnings) {
    for (const std::string name : {"morvik", "morvik-s3m"}) {
        const std::string page = MORVIK_BINARY_DIR "/man/" + name + ".1";
        int status = 0;
        std::string text = runCommand("groff -ww -man -Tutf8 -P-bcou '" + page + "'", status, ownFile("err"));
        EXPECT_EQ(0, status) << "groff is needed (scripts/install-deps.sh installs groff-base)";
        EXPECT_EQ("", readFile(ownFile("err"))) << page;
        EXPECT_NE(std::string::npos, text.find("SYNOPSIS")) << page;
        EXPECT_EQ(std::string::npos, text.find("@PROJECT_VERSION@")) << page;
    }
}
