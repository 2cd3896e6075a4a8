// The command headers read as text: every function declared at file scope of an
// engine/commands/commands_*.h header, with the comment line above it and its parameters.
// CommandDocs checks the comments with it, and the command layer's test that every command taking a
// handle is in its null-and-freed table lists the commands with it.
//
// Declarations may span several lines and hold default arguments with parentheses, braces,
// strings and comments of their own. Anything inside braces (class, struct, enum or namespace
// bodies, inline function bodies) is skipped; an inline function defined at file scope counts
// as a declaration. A declaration is documented when a // comment line (/// included) lies
// directly above its first line: a blank line, a preprocessor line or code between them breaks
// the link, and a comment at the end of a code line documents nothing.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace commandheaders {

// A function declared (or defined) at file scope of a header.
struct Declaration {
    int line = 0; // the line its declaration starts on, from 1
    std::string name;
    bool documented = false;
    // The text between the parameter list's parentheses, comments and literals' contents
    // dropped, each run of spaces and line breaks one space (read by TakesHandle, not compared).
    std::string parameters = {};

    friend bool operator==(const Declaration& a, const Declaration& b) {
        return a.line == b.line && a.name == b.name && a.documented == b.documented;
    }
    friend std::ostream& operator<<(std::ostream& out, const Declaration& d) {
        return out << d.line << ": " << d.name << (d.documented ? " (documented)" : "");
    }
};

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

inline bool IsCommentLine(std::string_view line) {
    return Trim(line).starts_with("//");
}

// The code of one line: comments removed and the contents of string and character literals
// dropped (their quotes kept), so that neither is taken for code. in_block carries an open
// block comment from one line to the next.
inline std::string CodeOf(std::string_view line, bool& in_block) {
    std::string code;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (in_block) {
            if (c == '*' && next == '/') {
                in_block = false;
                ++i;
            }
            continue;
        }
        if (c == '/' && next == '/') break;
        if (c == '/' && next == '*') {
            in_block = true;
            code += ' ';
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            for (++i; i < line.size() && line[i] != c; ++i) {
                if (line[i] == '\\') ++i;
            }
            code += c;
            code += c;
            continue;
        }
        code += c;
    }
    return code;
}

// The name of the function whose head the statement is (a declaration up to its ';', or a
// definition up to its '{') and its parameter text, or an empty name when the statement
// declares something else.
struct FunctionHead {
    std::string name;
    std::string parameters;
};

inline FunctionHead FunctionHeadOf(std::string s) {
    // Attributes may hold parentheses of their own.
    for (std::size_t at; (at = s.find("[[")) != std::string::npos;) {
        const std::size_t end = s.find("]]", at);
        s.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    std::string_view rest = Trim(s);
    // A leading template parameter list.
    if (rest.starts_with("template") && !IsIdentifierChar(rest.size() > 8 ? rest[8] : ' ')) {
        rest = Trim(rest.substr(8));
        int angles = 0;
        std::size_t i = 0;
        for (; i < rest.size(); ++i) {
            if (rest[i] == '<') ++angles;
            if (rest[i] == '>' && --angles == 0) break;
        }
        rest = Trim(rest.substr(std::min(i + 1, rest.size())));
    }
    std::size_t word_end = 0;
    while (word_end < rest.size() && IsIdentifierChar(rest[word_end])) ++word_end;
    static constexpr std::string_view kNotFunctions[] = {
        "using", "typedef", "class", "struct", "union", "enum", "namespace", "static_assert",
    };
    if (std::ranges::find(kNotFunctions, rest.substr(0, word_end)) != std::end(kNotFunctions))
        return {};
    // The parameter list is the first '(' outside template argument lists; an '=' before it
    // makes the statement a variable with an initialiser.
    int angles = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < rest.size() && open == std::string_view::npos; ++i) {
        const char c = rest[i];
        if (c == '<') ++angles;
        if (c == '>' && angles > 0) --angles;
        if (angles > 0) continue;
        if (c == '=') return {};
        if (c == '(') open = i;
    }
    if (open == std::string_view::npos) return {};
    std::size_t end = open;
    while (end > 0 && std::isspace(static_cast<unsigned char>(rest[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && (IsIdentifierChar(rest[begin - 1]) || rest[begin - 1] == ':')) --begin;
    std::string name(rest.substr(begin, end - begin));
    while (name.starts_with(':')) name.erase(0, 1);
    static constexpr std::string_view kKeywords[] = {"decltype", "alignas",  "sizeof",
                                                     "alignof",  "noexcept", "operator"};
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) ||
        std::ranges::find(kKeywords, std::string_view(name)) != std::end(kKeywords))
        return {};
    int parens = 0;
    std::size_t close = open;
    for (; close < rest.size(); ++close) {
        if (rest[close] == '(') ++parens;
        if (rest[close] == ')' && --parens == 0) break;
    }
    std::string parameters;
    for (const char c : Trim(rest.substr(open + 1, close - open - 1))) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (!space || !parameters.ends_with(' ')) parameters += space ? ' ' : c;
    }
    return {name, parameters};
}

// Every function declared or defined at file scope of the header text, in order.
inline std::vector<Declaration> FileScopeFunctions(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        std::string_view line = text.substr(from, to - from);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        from = to + 1;
    }

    std::vector<Declaration> found;
    bool in_block = false;
    bool directive = false; // a preprocessor line continued with a backslash
    int depth = 0;          // braces open around the current position
    int parens = 0;         // parentheses open in the current statement
    std::string statement;
    Declaration current; // line 0: no statement started
    const auto finish = [&] {
        if (current.line != 0) {
            FunctionHead head = FunctionHeadOf(statement);
            current.name = std::move(head.name);
            current.parameters = std::move(head.parameters);
            if (!current.name.empty()) found.push_back(current);
        }
        statement.clear();
        current = Declaration{};
        parens = 0;
    };

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string code = CodeOf(lines[n], in_block);
        const std::string_view trimmed = Trim(code);
        if (directive || trimmed.starts_with('#')) {
            directive = trimmed.ends_with('\\');
            continue;
        }
        bool code_before = false; // code earlier on this line
        for (const char c : code) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (current.line != 0) statement += ' ';
                continue;
            }
            if (depth > 0) {
                if (c == '{') ++depth;
                if (c == '}') --depth;
                code_before = true;
                continue;
            }
            if (current.line == 0) {
                current.line = int(n) + 1;
                current.documented = !code_before && n > 0 && IsCommentLine(lines[n - 1]);
            }
            code_before = true;
            if (c == '{' && parens == 0) {
                finish();
                depth = 1;
                continue;
            }
            statement += c;
            if (c == '(') ++parens;
            if (c == ')') --parens;
            if (c == ';' && parens == 0) finish();
        }
        if (current.line != 0) statement += ' ';
    }
    return found;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine/commands/commands_*.h headers under the source tree `root`, sorted by name.
inline std::vector<std::filesystem::path> CommandHeaders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> headers;
    for (const auto& entry : std::filesystem::directory_iterator(root / "engine" / "commands")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("commands_") && name.ends_with(".h")) headers.push_back(entry.path());
    }
    std::ranges::sort(headers);
    return headers;
}

// The platform's program-facing headers: those engine/commands/commands.h, the one header a
// program includes, brings in, sorted by name.
inline std::vector<std::filesystem::path>
PlatformCommandHeaders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> headers;
    std::istringstream lines(ReadFile(root / "engine" / "commands" / "commands.h"));
    static constexpr std::string_view kInclude = "#include \"platform/";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kInclude)) continue;
        const std::size_t end = line.find('"', kInclude.size());
        headers.push_back(root / "platform" / line.substr(kInclude.size(), end - kInclude.size()));
    }
    std::ranges::sort(headers);
    return headers;
}

// True when one of the declaration's parameters is a handle: a type of engine/handles.h or of
// the platform, whose names end in "Ref" (EntityRef, SurfaceRef, ImageRef...), or a shared
// pointer (the platform's `std::shared_ptr<const TPixmap>`).
inline bool TakesHandle(const Declaration& d) {
    const std::string& p = d.parameters;
    if (p.find("shared_ptr<") != std::string::npos) return true;
    for (std::size_t at = p.find("Ref"); at != std::string::npos; at = p.find("Ref", at + 1)) {
        const bool word_ends = at + 3 == p.size() || !IsIdentifierChar(p[at + 3]);
        if (word_ends && at > 0 && IsIdentifierChar(p[at - 1])) return true;
    }
    return false;
}

// The pieces of a parameter list or of a call's arguments, at commas outside brackets, trimmed;
// empty pieces left out.
inline std::vector<std::string> Pieces(std::string_view text) {
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (const char c : text) {
        if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
    }
    std::vector<std::string> kept;
    for (const std::string& p : pieces)
        if (!Trim(p).empty()) kept.emplace_back(Trim(p));
    return kept;
}

// What a table of calls ("Name(a, b)", each as written) gives: the names called, and each place
// (command, argument from 0) given one of the `handles` variables.
struct CalledPlaces {
    std::set<std::string> names;
    std::set<std::pair<std::string, std::size_t>> places;
};
template <class Call>
CalledPlaces HandlePlacesOf(const std::vector<Call>& calls, const std::set<std::string>& handles) {
    CalledPlaces called;
    for (const Call& c : calls) {
        const std::string call = c.call;
        const std::size_t open = call.find('(');
        const std::string name = call.substr(0, open);
        called.names.insert(name);
        const std::vector<std::string> args =
            Pieces(std::string_view(call).substr(open + 1, call.rfind(')') - open - 1));
        for (std::size_t i = 0; i < args.size(); ++i)
            if (handles.contains(args[i])) called.places.insert({name, i});
    }
    return called;
}

// A line for each handle place of the declaration (shown as `at`) that `nulled` does not hold.
inline std::string
HandlePlacesNotNulled(const Declaration& d, const std::string& at,
                      const std::set<std::pair<std::string, std::size_t>>& nulled,
                      const std::string& table) {
    std::string problems;
    const std::vector<std::string> params = Pieces(d.parameters);
    for (std::size_t i = 0; i < params.size(); ++i) {
        Declaration one;
        one.parameters = params[i];
        if (TakesHandle(one) && !nulled.contains({d.name, i}))
            problems += at + ": no row of " + table + " gives its handle " + std::to_string(i + 1) +
                        " (" + params[i] + ") a null one\n";
    }
    return problems;
}

} // namespace commandheaders
