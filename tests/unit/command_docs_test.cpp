// Every command has a comment of its own: each free function declared at file scope of an
// engine/commands/commands_*.h header, or of a platform header that engine/commands/commands.h
// includes, must have a // comment line directly above its first line (a
// comment block whose last line touches the declaration). The rule is deliberately strict:
// - One comment documents one declaration. A block above a group (EntityX, EntityY, EntityZ)
//   documents only the first of them; each of the others needs its own line. The reference
//   build (cmake/reference.cmake) attaches a comment to the one declaration below it, so a
//   shared block would leave the rest of the group undocumented there too.
// - A blank line or a preprocessor line between the comment and the declaration breaks the
//   link, as does a comment at the end of a code line (including the declaration's own line).
//   A declaration that starts on a line after other code has no line of its own above it.
// - Only // comments count (/// included): the headers use no other kind.
// The parser (tests/unit/command_headers.h) is shared with the command layer's test.
#include "tests/unit/command_headers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using commandheaders::CommandHeaders;
using commandheaders::Declaration;
using commandheaders::FileScopeFunctions;
using commandheaders::PlatformCommandHeaders;
using commandheaders::ReadFile;
using commandheaders::TakesHandle;

// ---- The parser, on header snippets ----

struct ParseCase {
    const char* what;
    const char* text;
    std::vector<Declaration> expected;
};

TEST(CommandDocs, ParserFindsFileScopeFunctionsAndTheirComments) {
    const ParseCase cases[] = {
        {"one documented, one not, a /// comment",
         "// Does a.\n"
         "void A(int x);\n"
         "void B();\n"
         "/// Does c.\n"
         "int C(const EntityRef& e);\n",
         {{2, "A", true}, {3, "B", false}, {5, "C", true}}},
        {"a comment over a group documents its first declaration only",
         "// Position along x, y and z.\n"
         "float X(const EntityRef& e);\n"
         "float Y(const EntityRef& e);\n"
         "float Z(const EntityRef& e);\n",
         {{2, "X", true}, {3, "Y", false}, {4, "Z", false}}},
        {"multi-line declaration with default arguments, strings and a comment inside",
         "// Loads frames.\n"
         "TextureRef LoadAnimTexture(const std::string& file, int flags,\n"
         "                           int w = (1 << 4), const std::string& sep = \");{\",\n"
         "                           // a comment inside the list: );\n"
         "                           Box b = {}, int n = 1);\n"
         "void After();\n",
         {{2, "LoadAnimTexture", true}, {6, "After", false}}},
        {"a blank line or a preprocessor line breaks the link",
         "// ---- Section ----\n"
         "\n"
         "void A();\n"
         "// About B.\n"
         "#if 1\n"
         "void B();\n"
         "#endif\n",
         {{3, "A", false}, {6, "B", false}}},
        {"comments at the end of code lines document nothing",
         "void A(); // about A\n"
         "// About B.\n"
         "void B(); void C();\n"
         "int D(\n"
         "    int x); // about D\n"
         "void E();\n",
         {{1, "A", false}, {3, "B", true}, {3, "C", false}, {4, "D", false}, {6, "E", false}}},
        {"bodies are skipped; a function defined at file scope counts",
         "class K {\n"
         "  public:\n"
         "    void Member();\n"
         "};\n"
         "enum E { kOne, kTwo };\n"
         "struct S { int f(int); } ;\n"
         "namespace detail { void Hidden(); }\n"
         "// Inline.\n"
         "inline int Twice(int x) { return 2 * x; }\n"
         "int Undocumented() {\n"
         "    return Twice(0);\n"
         "}\n",
         {{9, "Twice", true}, {10, "Undocumented", false}}},
        {"attributes, templates and return types holding parentheses",
         "// Old.\n"
         "[[deprecated(\"use B\")]] int A(int x);\n"
         "// Generic.\n"
         "template <class T>\n"
         "T Max(T a, T b);\n"
         "// A handler.\n"
         "std::function<void(int)> Handler(const std::string& name);\n",
         {{2, "A", true}, {4, "Max", true}, {7, "Handler", true}}},
        {"no function declared",
         "// Header comment.\n"
         "#pragma once\n"
         "#include \"engine/handles.h\"\n"
         "#define TWICE(x) \\\n"
         "    Twice(x);\n"
         "using Fn = void (*)(int);\n"
         "typedef int (*Old)(int);\n"
         "inline constexpr int kSize = Compute(3);\n"
         "static_assert(sizeof(int) == 4);\n"
         "class Forward;\n"
         "/* void Commented();\n"
         "   void AlsoCommented(); */\n"
         "// void LineCommented();\n"
         "template <class T> struct Box { T get(); };\n",
         {}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(FileScopeFunctions(c.text), c.expected) << c.what;
    }
}

// The parameter text, and which declarations take a handle: a parameter whose type's name ends
// in "Ref", not a name that merely holds it.
TEST(CommandDocs, ParserReadsTheParametersAndFindsHandles) {
    const std::vector<Declaration> found =
        FileScopeFunctions("void A(const EntityRef& entity, int mode);\n"
                           "TextureRef B(const std::string& file = \"x(Ref)\", int flags);\n"
                           "void C(float x, float y, const EntityRef& src,\n"
                           "       const EntityRef& dest);\n"
                           "void D(int Refs, int preferred);\n"
                           "int E(const PreparedTextureRef& prepared);\n"
                           "std::function<void(const MeshRef&)> F(int x);\n"
                           "void G();\n");
    const std::vector<std::pair<std::string, bool>> expected = {
        {"const EntityRef& entity, int mode", true},
        {"const std::string& file = \"\", int flags", false},
        {"float x, float y, const EntityRef& src, const EntityRef& dest", true},
        {"int Refs, int preferred", false},
        {"const PreparedTextureRef& prepared", true},
        {"int x", false},
        {"", false},
    };
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i].name);
        EXPECT_EQ(found[i].parameters, expected[i].first);
        EXPECT_EQ(TakesHandle(found[i]), expected[i].second);
    }
}

// ---- The command headers ----

TEST(CommandDocs, EveryCommandHasACommentOfItsOwn) {
    const std::filesystem::path root = LAPIZ_SOURCE_DIR;
    std::vector<std::filesystem::path> headers = CommandHeaders(root);
    ASSERT_FALSE(headers.empty()) << "no engine/commands/commands_*.h under " << root;
    // The platform's commands that commands.h brings to a program, held to the same rule.
    const std::vector<std::filesystem::path> platform = PlatformCommandHeaders(root);
    ASSERT_FALSE(platform.empty()) << "no platform header in engine/commands/commands.h";
    headers.insert(headers.end(), platform.begin(), platform.end());

    std::string missing;
    for (const std::filesystem::path& header : headers) {
        const std::string shown = std::filesystem::relative(header, root).generic_string();
        const std::string text = ReadFile(header);
        ASSERT_FALSE(text.empty()) << shown << " cannot be read";
        const std::vector<Declaration> declarations = FileScopeFunctions(text);
        // A header whose commands the parser no longer sees must not pass as documented.
        EXPECT_FALSE(declarations.empty()) << shown << ": no function declarations found";
        for (const Declaration& d : declarations) {
            if (!d.documented)
                missing += shown + ":" + std::to_string(d.line) + ": " + d.name + "\n";
        }
    }
    EXPECT_TRUE(missing.empty()) << "Commands without a comment line directly above them:\n"
                                 << missing;
}

} // namespace
