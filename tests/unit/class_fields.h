// The engine's class headers read as text: for each class or struct defined at file scope of a
// header, its base classes and the names of its per-instance fields (its non-static data
// members). The copy tests hold the fields they read against it, so a field added to a class
// whose copies take fields in groups fails a test until it is in the copy tests' tables, whatever
// its size.
//
// Comments and the contents of literals are dropped first (commandheaders::CodeOf). In a class
// body, a statement that ends in ';' at the body's own level declares fields unless it is a
// function (a '(' before any initialiser), a static or constexpr member, a type, an alias, a
// friend or an access label; the braces of member function bodies and nested types are skipped,
// a brace initialiser of a field is not.
#pragma once

#include "tests/unit/command_headers.h"

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace classfields {

struct ClassFields {
    std::vector<std::string> bases;  // as written, without access keywords
    std::vector<std::string> fields; // in declaration order
};

// The statement's pieces split at commas outside brackets of every kind.
inline std::vector<std::string> SplitTopLevel(std::string_view s) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (const char c : s) {
        if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

inline bool StartsWithWord(std::string_view s, std::string_view word) {
    return s.starts_with(word) &&
           (s.size() == word.size() || !commandheaders::IsIdentifierChar(s[word.size()]));
}

// The names a member statement (without its ';') declares as fields, none for anything else.
inline std::vector<std::string> FieldNames(std::string_view statement) {
    std::string_view s = commandheaders::Trim(statement);
    for (std::string_view skip :
         {"static", "constexpr", "using", "typedef", "friend", "template", "enum", "struct",
          "class", "union", "virtual", "explicit", "static_assert", "operator"}) {
        if (StartsWithWord(s, skip)) return {};
    }
    // Operators (assignment included) are functions.
    for (std::size_t at = s.find("operator"); at != std::string_view::npos;
         at = s.find("operator", at + 1)) {
        const bool word_starts = at == 0 || !commandheaders::IsIdentifierChar(s[at - 1]);
        if (word_starts && (at + 8 == s.size() || !commandheaders::IsIdentifierChar(s[at + 8])))
            return {};
    }
    // The declarators end at their initialiser: '=' or a brace outside template brackets.
    std::vector<std::string> names;
    for (const std::string& piece : SplitTopLevel(s)) {
        std::string_view p = commandheaders::Trim(piece);
        int angles = 0;
        std::size_t end = p.size();
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] == '<') ++angles;
            if (p[i] == '>' && angles > 0) --angles;
            if (angles == 0 && (p[i] == '=' || p[i] == '{')) {
                end = i;
                break;
            }
            if (angles == 0 && p[i] == '(') return {}; // a function or constructor
        }
        p = commandheaders::Trim(p.substr(0, end));
        // Array bounds after the name.
        while (p.ends_with(']')) {
            const std::size_t open = p.rfind('[');
            if (open == std::string_view::npos) return {};
            p = commandheaders::Trim(p.substr(0, open));
        }
        std::size_t begin = p.size();
        while (begin > 0 && commandheaders::IsIdentifierChar(p[begin - 1])) --begin;
        const std::string name(p.substr(begin));
        if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return {};
        names.push_back(name);
    }
    return names;
}

// Every class and struct defined at file scope of the header text, by name.
inline std::map<std::string, ClassFields> ClassesOf(std::string_view text) {
    std::map<std::string, ClassFields> classes;
    bool in_block = false;
    int depth = 0;                  // braces open
    int skip_to = -1;               // while >= 0: skipping a block until depth comes back to it
    std::string statement;          // at file scope or at the level of a class body
    ClassFields* current = nullptr; // the class whose body is open at depth 1
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        const std::string code = commandheaders::CodeOf(text.substr(from, to - from), in_block);
        from = to + 1;
        if (commandheaders::Trim(code).starts_with('#')) continue;
        for (const char c : code) {
            if (skip_to >= 0) {
                if (c == '{') ++depth;
                if (c == '}' && --depth == skip_to) skip_to = -1;
                continue;
            }
            if (c == '{') {
                const std::string_view head = commandheaders::Trim(statement);
                const bool type = StartsWithWord(head, "class") || StartsWithWord(head, "struct");
                if (depth == 0 && type) {
                    // class Name : public A, B {  (a final or an attribute is not expected)
                    std::string_view rest = commandheaders::Trim(head.substr(head.find(' ')));
                    std::size_t name_end = 0;
                    while (name_end < rest.size() &&
                           commandheaders::IsIdentifierChar(rest[name_end]))
                        ++name_end;
                    ClassFields& found = classes[std::string(rest.substr(0, name_end))];
                    found = {};
                    const std::size_t colon = rest.find(':', name_end);
                    if (colon != std::string_view::npos) {
                        for (const std::string& base : SplitTopLevel(rest.substr(colon + 1))) {
                            std::string_view b = commandheaders::Trim(base);
                            for (std::string_view word :
                                 {"public", "protected", "private", "virtual"}) {
                                if (StartsWithWord(b, word))
                                    b = commandheaders::Trim(b.substr(word.size()));
                            }
                            found.bases.emplace_back(b);
                        }
                    }
                    current = &found;
                    statement.clear();
                    ++depth;
                    continue;
                }
                if (depth == 1 && current && !type && !StartsWithWord(head, "enum") &&
                    !StartsWithWord(head, "union") && head.find('(') == std::string_view::npos) {
                    // A field's brace initialiser: part of the statement.
                    statement += c;
                    ++depth;
                    continue;
                }
                // A function body, a nested type or a block outside any class: skipped whole
                // (a type's name stays in the statement, which its ';' then drops).
                skip_to = depth;
                ++depth;
                if (!type && !StartsWithWord(head, "enum") && !StartsWithWord(head, "union"))
                    statement.clear();
                continue;
            }
            if (c == '}') {
                --depth;
                if (depth == 0) current = nullptr;
                if (depth >= 1)
                    statement += c;
                else
                    statement.clear();
                continue;
            }
            if (c == ';') {
                if (depth == 1 && current) {
                    for (std::string& name : FieldNames(statement))
                        current->fields.push_back(std::move(name));
                }
                statement.clear();
                continue;
            }
            if (c == ':' && depth == 1 && current) {
                // An access label ends where its colon is ("public:"), a scope does not ("::").
                const std::string_view head = commandheaders::Trim(statement);
                if (head == "public" || head == "protected" || head == "private") {
                    statement.clear();
                    continue;
                }
            }
            statement += c;
        }
        statement += ' ';
    }
    return classes;
}

} // namespace classfields
