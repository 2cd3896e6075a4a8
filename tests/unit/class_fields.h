// The engine's class headers read as text: for each class or struct defined at file scope of a
// header (or in a namespace there), its base classes and the names of its per-instance fields
// (its non-static data members). The copy tests hold the fields they read against it, so a field
// added to a class whose copies take fields in groups fails a test until it is in the copy
// tests' tables, whatever its size.
//
// Comments, preprocessor lines and the contents of literals are dropped first
// (commandheaders::CodeOf), the rest is cut into tokens. A class body is cut into member
// statements (at ';', or at the end of a function body); each is read as declaration specifiers
// then declarators. Static, constexpr and friend members, aliases, templates, functions and
// nested types declare no field; every other statement must read as fields, bit-fields
// (named or not, with or without an initialiser), arrays, pointers to functions or arrays,
// fields of a type defined in the statement (a named or unnamed struct, union or enum) and the
// members of an anonymous struct or union. A statement the reader cannot read in full is not
// skipped: it is kept in `unreadable` with its line, and the check that uses the reader fails on
// it.
#pragma once

#include "tests/unit/command_headers.h"

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace classfields {

struct ClassFields {
    std::vector<std::string> bases;      // as written, without access keywords or spaces
    std::vector<std::string> fields;     // in declaration order
    std::vector<std::string> unreadable; // "line N: statement" for each statement not read
};

struct Token {
    std::string text;
    int line = 0;
};
using Tokens = std::vector<Token>;

inline bool IsWord(const std::string& t) {
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t.front())) || t.front() == '_');
}

// The code of the text as tokens: words, numbers and punctuation ("::", "->", "&&", "||",
// "<<", "<=", ">=", "==", "!=", "..." kept whole; '>' always alone, so that ">>" closes two
// template brackets).
inline Tokens TokensOf(std::string_view text) {
    Tokens tokens;
    bool in_block = false, continued = false;
    int line = 0;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        const std::string_view raw = text.substr(from, to - from);
        from = to + 1;
        ++line;
        const bool directive =
            continued || (!in_block && commandheaders::Trim(raw).starts_with('#'));
        continued = directive && commandheaders::Trim(raw).ends_with('\\');
        const std::string code = commandheaders::CodeOf(raw, in_block);
        if (directive) continue;
        for (std::size_t i = 0; i < code.size();) {
            const char c = code[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            if (commandheaders::IsIdentifierChar(c)) {
                const bool number = std::isdigit(static_cast<unsigned char>(c));
                while (j < code.size() &&
                       (commandheaders::IsIdentifierChar(code[j]) || (number && code[j] == '.')))
                    ++j;
            } else {
                for (std::string_view op :
                     {"...", "::", "->", "&&", "||", "<<", "<=", ">=", "==", "!="}) {
                    if (code.compare(i, op.size(), op) == 0) {
                        j = i + op.size();
                        break;
                    }
                }
            }
            tokens.push_back({code.substr(i, j - i), line});
            i = j;
        }
    }
    return tokens;
}

// The index of the bracket that closes the one at `open` ('(', '[' or '{'), or `end`.
inline std::size_t Closing(const Tokens& t, std::size_t open, std::size_t end) {
    std::vector<char> stack;
    for (std::size_t i = open; i < end; ++i) {
        const std::string& s = t[i].text;
        if (s == "(" || s == "[" || s == "{") stack.push_back(s[0]);
        if (s == ")" || s == "]" || s == "}") {
            if (stack.empty()) return end;
            stack.pop_back();
            if (stack.empty()) return i;
        }
    }
    return end;
}

// The index after the '>' that closes the template brackets opened at `open`, or `end`.
inline std::size_t AfterAngles(const Tokens& t, std::size_t open, std::size_t end) {
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        const std::string& s = t[i].text;
        if (s == "(" || s == "[" || s == "{") {
            i = Closing(t, i, end);
            continue;
        }
        if (s == "<") ++depth;
        if (s == ">" && --depth == 0) return i + 1;
        if (s == ";") return end;
    }
    return end;
}

// In an expression, whether the '<' at `at` opens template arguments (`std::array<int, 2>{}`)
// rather than comparing (`a < b, c`): it follows a name, what it encloses could be types or
// constants, and what follows its '>' is a call, a brace or a scope.
inline bool OpensTemplateArguments(const Tokens& t, std::size_t at, std::size_t end) {
    if (at == 0 || !IsWord(t[at - 1].text)) return false;
    int depth = 0;
    for (std::size_t i = at; i < end; ++i) {
        const std::string& s = t[i].text;
        if (s == "(" || s == "[") {
            i = Closing(t, i, end);
            continue;
        }
        if (s == "<") {
            ++depth;
            continue;
        }
        if (s == ">") {
            if (--depth > 0) continue;
            return i + 1 < end &&
                   (t[i + 1].text == "(" || t[i + 1].text == "{" || t[i + 1].text == "::");
        }
        if (!IsWord(s) && !std::isdigit(static_cast<unsigned char>(s[0])) && s != "::" &&
            s != "," && s != "*" && s != "&")
            return false;
    }
    return false;
}

// The index of the end of the expression that starts at `i`: the next ',' outside brackets, or
// also the next '=' or '{' when `bit_width` (the width of a bit-field ends at its initialiser).
inline std::size_t ExpressionEnd(const Tokens& t, std::size_t i, std::size_t end, bool bit_width) {
    while (i < end) {
        const std::string& s = t[i].text;
        if (s == ",") return i;
        if (bit_width && (s == "=" || s == "{")) return i;
        if (s == "(" || s == "[" || s == "{") {
            i = Closing(t, i, end) + 1;
            continue;
        }
        if (s == "<" && OpensTemplateArguments(t, i, end)) {
            i = AfterAngles(t, i, end);
            continue;
        }
        ++i;
    }
    return end;
}

inline bool SkipAttributes(const Tokens& t, std::size_t& i, std::size_t end) {
    while (i + 1 < end && t[i].text == "[" && t[i + 1].text == "[") i = Closing(t, i, end) + 1;
    return i < end;
}

// A name at `i` with its scopes and template arguments (`std::vector<Brush>`, `::X`); returns
// its last part, and moves `i` past it.
inline std::string QualifiedName(const Tokens& t, std::size_t& i, std::size_t end) {
    std::string last;
    if (i < end && t[i].text == "::") ++i;
    while (i < end && IsWord(t[i].text)) {
        last = t[i].text;
        ++i;
        if (i < end && t[i].text == "<") i = AfterAngles(t, i, end);
        if (i + 1 < end && t[i].text == "::" && IsWord(t[i + 1].text))
            ++i;
        else
            break;
    }
    return last;
}

inline void ReadBody(const Tokens& t, std::size_t begin, std::size_t end,
                     const std::string& class_name, ClassFields& out);

// What one member statement (the tokens [begin, end), without its ';') declares as fields, added
// to `out`; a statement it cannot read goes to `out.unreadable`.
inline void ReadMember(const Tokens& t, std::size_t begin, std::size_t end,
                       const std::string& class_name, ClassFields& out) {
    std::size_t i = begin;
    if (!SkipAttributes(t, i, end)) return;
    const auto unreadable = [&] {
        std::string text;
        for (std::size_t k = begin; k < end; ++k) text += (k > begin ? " " : "") + t[k].text;
        out.unreadable.push_back("line " + std::to_string(t[begin].line) + ": " + text);
    };
    static const std::set<std::string> kNoField = {
        "static",   "constexpr", "consteval",     "constinit", "using",  "typedef",  "friend",
        "template", "virtual",   "static_assert", "explicit",  "inline", "operator", "~"};
    if (kNoField.contains(t[i].text)) return;
    for (std::size_t k = i; k < end; ++k) {
        if (t[k].text == "operator") return; // an operator or a conversion: a function
    }
    static const std::set<std::string> kBuiltIn = {
        "void", "bool", "char",  "char8_t", "char16_t", "char32_t", "wchar_t", "short",
        "int",  "long", "float", "double",  "signed",   "unsigned", "auto"};
    static const std::set<std::string> kQualifier = {"const", "volatile", "mutable", "typename"};
    bool have_type = false;
    std::string type_name;
    while (i < end) {
        const std::string& s = t[i].text;
        if (kQualifier.contains(s)) {
            ++i;
        } else if (s == "[" && i + 1 < end && t[i + 1].text == "[") {
            SkipAttributes(t, i, end);
        } else if (s == "alignas" || (s == "decltype" && !have_type)) {
            if (i + 1 >= end || t[i + 1].text != "(") return unreadable();
            i = Closing(t, i + 1, end) + 1;
            have_type = have_type || s == "decltype";
        } else if (kBuiltIn.contains(s)) {
            have_type = true;
            ++i;
        } else if (have_type) {
            break;
        } else if (s == "struct" || s == "class" || s == "union" || s == "enum") {
            const bool is_enum = s == "enum";
            const bool may_be_anonymous = s == "struct" || s == "union";
            ++i;
            if (is_enum && i < end && (t[i].text == "class" || t[i].text == "struct")) ++i;
            SkipAttributes(t, i, end);
            const std::string name = QualifiedName(t, i, end);
            if (i < end && t[i].text == "final") ++i;
            if (i < end && t[i].text == ":") { // bases or the enum's type, up to the body
                while (i < end && t[i].text != "{") ++i;
                if (i == end) return is_enum ? void() : unreadable(); // enum E : int;
            }
            std::size_t body = end;
            if (i < end && t[i].text == "{") {
                body = i;
                i = Closing(t, i, end);
                if (i == end) return unreadable();
                ++i;
            }
            if (i == end) { // no declarator: a type, or an anonymous struct's or union's members
                if (name.empty() && may_be_anonymous && body != end)
                    ReadBody(t, body + 1, Closing(t, body, end), class_name, out);
                else if (name.empty())
                    unreadable();
                return;
            }
            have_type = true;
        } else if (IsWord(s) || s == "::") {
            type_name = QualifiedName(t, i, end);
            have_type = true;
        } else {
            return unreadable();
        }
    }
    if (!have_type) return unreadable();

    // The declarators, each with its array bounds, bit width and initialiser.
    static const std::set<std::string> kPointer = {"*", "&", "&&", "const", "volatile"};
    std::vector<std::string> names;
    for (bool first = true;; first = false) {
        while (i < end && kPointer.contains(t[i].text)) ++i;
        std::string name;
        if (i < end && t[i].text == "(") {
            const std::size_t close = Closing(t, i, end);
            if (close == end) return unreadable();
            std::size_t k = i + 1;
            // A pointer to a member (`T::*`) or a plain pointer or reference, then the name.
            while (k + 1 < close && IsWord(t[k].text) && t[k + 1].text == "::") k += 2;
            if (k < close && (t[k].text == "*" || t[k].text == "&" || t[k].text == "&&")) {
                while (k < close && kPointer.contains(t[k].text)) ++k;
                if (k >= close || !IsWord(t[k].text)) return unreadable();
                name = t[k++].text;
                while (k < close && t[k].text == "[") k = Closing(t, k, close) + 1;
                if (k != close) return unreadable();
                i = close + 1;
                // What it points to: a function's parameters and qualifiers, or array bounds.
                if (i < end && t[i].text == "(") {
                    i = Closing(t, i, end) + 1;
                    while (i < end && (t[i].text == "const" || t[i].text == "noexcept")) ++i;
                }
            } else if (first && type_name == class_name) {
                return; // a constructor
            } else {
                return unreadable();
            }
        } else if (i < end && IsWord(t[i].text)) {
            name = t[i++].text;
            if (i < end && t[i].text == "(") {
                if (first) return; // a member function
                return unreadable();
            }
        } else if (!(i < end && t[i].text == ":")) { // else an unnamed bit-field
            return unreadable();
        }
        while (i < end && t[i].text == "[") {
            i = Closing(t, i, end);
            if (i == end) return unreadable();
            ++i;
        }
        if (i < end && t[i].text == ":") i = ExpressionEnd(t, i + 1, end, true);
        if (i < end && t[i].text == "=") {
            i = ExpressionEnd(t, i + 1, end, false);
        } else if (i < end && t[i].text == "{") {
            i = Closing(t, i, end);
            if (i == end) return unreadable();
            ++i;
        }
        if (!name.empty()) names.push_back(name);
        if (i == end) break;
        if (t[i].text != ",") return unreadable();
        ++i;
    }
    for (std::string& name : names) out.fields.push_back(std::move(name));
}

// Whether the statement [begin, end) so far is the head of a function (its body follows).
inline bool IsFunctionHead(const Tokens& t, std::size_t begin, std::size_t end,
                           const std::string& class_name) {
    ClassFields probe;
    ReadMember(t, begin, end, class_name, probe);
    if (!probe.fields.empty() || !probe.unreadable.empty()) return false;
    int open = 0; // a brace inside the parameters (a default argument) is no body
    bool parameters = false;
    for (std::size_t k = begin; k < end; ++k) {
        if (t[k].text == "(") {
            parameters = true;
            ++open;
        }
        if (t[k].text == ")") --open;
    }
    return parameters && open == 0;
}

// The member statements of a class body [begin, end) (between its braces) read into `out`.
inline void ReadBody(const Tokens& t, std::size_t begin, std::size_t end,
                     const std::string& class_name, ClassFields& out) {
    std::size_t start = begin;
    for (std::size_t i = begin; i < end;) {
        const std::string& s = t[i].text;
        if (s == ";") {
            ReadMember(t, start, i, class_name, out);
            start = ++i;
            continue;
        }
        if (s == ":" && i == start + 1 &&
            (t[start].text == "public" || t[start].text == "protected" ||
             t[start].text == "private")) {
            start = ++i;
            continue;
        }
        if (s == "{") {
            const std::size_t close = Closing(t, i, end);
            std::size_t k = start;
            SkipAttributes(t, k, i);
            const bool type = k < i && (t[k].text == "struct" || t[k].text == "class" ||
                                        t[k].text == "union" || t[k].text == "enum");
            if (!type && IsFunctionHead(t, start, i, class_name)) {
                // A function body (after a constructor's initialisers, whose braces follow a
                // name): the statement ends with it.
                bool initialiser = false;
                for (std::size_t p = start, depth = 0; p < i; ++p) {
                    if (t[p].text == "(") ++depth;
                    if (t[p].text == ")") --depth;
                    if (depth == 0 && t[p].text == ":") initialiser = true;
                }
                const bool member_brace =
                    initialiser && i > start && (IsWord(t[i - 1].text) || t[i - 1].text == ">");
                if (!member_brace) {
                    start = i = close + 1;
                    continue;
                }
            }
            i = close + 1; // a nested type's body or a brace initialiser: in the statement
            continue;
        }
        ++i;
    }
    if (start < end) {
        out.unreadable.push_back("line " + std::to_string(t[start].line) + ": " + t[start].text +
                                 " ... without its ';'");
    }
}

// Every class and struct defined at file scope of the header text (namespaces seen through), by
// name.
inline std::map<std::string, ClassFields> ClassesOf(std::string_view text) {
    const Tokens t = TokensOf(text);
    std::map<std::string, ClassFields> classes;
    for (std::size_t i = 0; i < t.size();) {
        const std::string& s = t[i].text;
        if (s == "namespace") { // its body is read as file scope
            while (i < t.size() && t[i].text != "{" && t[i].text != ";") ++i;
            ++i;
            continue;
        }
        if (s == "{") {
            i = Closing(t, i, t.size()) + 1;
            continue;
        }
        if (s == "enum") { // enum class Name: not a class
            i += 2;
            continue;
        }
        if ((s == "struct" || s == "class") && i + 1 < t.size() && IsWord(t[i + 1].text)) {
            std::size_t j = i + 1;
            SkipAttributes(t, j, t.size());
            const std::string name = t[j].text;
            ++j;
            if (j < t.size() && t[j].text == "final") ++j;
            std::vector<std::string> bases;
            if (j < t.size() && t[j].text == ":") {
                bases.emplace_back();
                for (++j; j < t.size() && t[j].text != "{" && t[j].text != ";";) {
                    if (t[j].text == "<") {
                        const std::size_t after = AfterAngles(t, j, t.size());
                        for (; j < after; ++j) bases.back() += t[j].text;
                        continue;
                    }
                    if (t[j].text == ",") {
                        bases.emplace_back();
                    } else if (t[j].text != "public" && t[j].text != "protected" &&
                               t[j].text != "private" && t[j].text != "virtual") {
                        bases.back() += t[j].text;
                    }
                    ++j;
                }
            }
            if (j < t.size() && t[j].text == "{") {
                const std::size_t close = Closing(t, j, t.size());
                ClassFields& found = classes[name];
                found = {};
                found.bases = bases;
                ReadBody(t, j + 1, close, name, found);
                i = close + 1;
                continue;
            }
            i = j;
            continue;
        }
        ++i;
    }
    return classes;
}

} // namespace classfields
