// The class-field reader that the copy guard stands on, held to each form a field's declaration
// takes: every field read, nothing taken for a field that is not one, and a statement it cannot
// read reported with its line rather than passed over.
#include "tests/unit/class_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One case for the reader: a label printed on failure, the member declarations placed inside
// `struct S { ... }`, and the field names expected from them.
struct Snippet {
    const char* what;
    const char* body; // the members of `struct S`
    // The names are expected in declaration order. The list is empty where the body holds only
    // members that are not fields, such as statics, aliases or functions.
    std::vector<std::string> fields;
};

TEST(ClassFieldReader, ReadsEveryFormOfFieldDeclaration) {
    const std::vector<Snippet> snippets = {
        {"plain fields and a list", "int a; float b = 1.0f, c{2};", {"a", "b", "c"}},
        {"pointers, references and arrays", "const T* p, &r = *p, m[4][4];", {"p", "r", "m"}},
        {"a template type", "std::map<int, std::vector<float>> by_id;", {"by_id"}},
        {"a brace initialiser with a call", "Vec v{Make(1, 2)};", {"v"}},
        {"a bit-field", "unsigned flags : 3;", {"flags"}},
        {"bit-fields in one statement", "unsigned a : 1, b : 2;", {"a", "b"}},
        {"a bit-field with an initialiser", "bool lit : 1 = true;", {"lit"}},
        {"a bit-field with a brace initialiser", "int level : 4 {3};", {"level"}},
        {"an unnamed bit-field beside a named one", "int : 0; int x : 2;", {"x"}},
        {"alignas", "alignas(16) float matrix[16];", {"matrix"}},
        {"a decltype type", "decltype(kTable) table;", {"table"}},
        {"a pointer to a function", "void (*on_end)(int, float) = nullptr;", {"on_end"}},
        {"a pointer to a member function", "int (S::*getter)() const;", {"getter"}},
        {"a pointer to an array", "float (*rows)[4];", {"rows"}},
        {"an enum defined with its field",
         "enum class Mode : int { A, B } mode = Mode::A;",
         {"mode"}},
        {"a plain enum with two fields", "enum { kOff, kOn } state, last;", {"state", "last"}},
        {"an unnamed struct with its field", "struct { float x, y; } at;", {"at"}},
        {"a named struct with its field", "struct Pair { int a; } pair{};", {"pair"}},
        {"an anonymous union's members",
         "union { float m[16]; float rows[4][4]; };",
         {"m", "rows"}},
        {"a type named by its kind", "class TMesh* mesh; struct Limit limit;", {"mesh", "limit"}},
        {"a comparison in an initialiser", "bool a = 1 < 2, b;", {"a", "b"}},
        {"template arguments in an initialiser",
         "std::array<int, 2> p = std::array<int, 2>{1, 2}, q;",
         {"p", "q"}},
        {"a shift in an initialiser", "unsigned bits = 1u << 3, more;", {"bits", "more"}},
        {"mutable and attributes", "[[no_unique_address]] mutable Cursor cursor;", {"cursor"}},
        {"qualified after the type", "int const limit = 3;", {"limit"}},
        {"members that are no fields",
         "static int count; static constexpr int kMax = 4; using Id = int; typedef int Old;"
         "friend class T; S(); S(const S&) = delete; ~S(); virtual void F() const = 0;"
         "explicit S(int); operator bool() const; S& operator=(const S&); struct Inner;"
         "enum class Kind { A }; template <class U> void G(U); static_assert(true);"
         "int Get() const { return a; }",
         {}},
        {"functions with bodies between fields",
         "int a; S() : a(1), b{2} { int local; } int b; void F() { struct L { int z; }; }",
         {"a", "b"}},
        {"access labels", "public: int a; protected: int b; private: int c;", {"a", "b", "c"}},
        {"comments and literals",
         "int a; // int ghost;\n /* int b; */ const char* s = \"x;y\";",
         {"a", "s"}},
    };
    for (const Snippet& s : snippets) {
        const auto classes =
            classfields::ClassesOf(std::string("struct S {\n") + s.body + "\n};\n");
        ASSERT_TRUE(classes.contains("S")) << s.what;
        // The whole vector is compared at once, so an extra name, a missing name or a wrong order
        // all fail. The label and body are streamed so the failing snippet can be named.
        EXPECT_EQ(classes.at("S").fields, s.fields) << s.what << ": " << s.body;
        // A right field list is not enough on its own. Every case must also leave the unreadable
        // list empty, so a form the reader only half parses and reports still fails here.
        EXPECT_TRUE(classes.at("S").unreadable.empty())
            << s.what << ": " << ::testing::PrintToString(classes.at("S").unreadable);
    }
}

TEST(ClassFieldReader, WhatItCannotReadItReportsWithItsLine) {
    // Each entry pairs a label with a body and has no expected fields. Only the report is checked,
    // not what was read around the bad statement.
    const std::vector<std::pair<const char*, const char*>> snippets = {
        {"a macro that declares", "FIELD(int, hidden);"},
        {"a macro before a field", "int a;\nDECLARE_FIELDS(x, y)\nint b;"},
        {"a stray token", "int a b;"},
        {"a type and no name", "int;"},
        {"an unbalanced bracket", "int a[3;"},
        {"no type", "* p;"},
        {"a statement cut off", "int a; int b"},
    };
    for (const auto& [what, body] : snippets) {
        const auto classes = classfields::ClassesOf(std::string("struct S {\n") + body + "\n};");
        ASSERT_TRUE(classes.contains("S")) << what;
        const auto& unreadable = classes.at("S").unreadable;
        // Only the first report is checked for its "line " prefix. How many reports one bad body
        // produces is left open here.
        ASSERT_FALSE(unreadable.empty()) << what << ": " << body;
        EXPECT_TRUE(unreadable.front().starts_with("line ")) << unreadable.front();
    }
    // The line named is the statement's own.
    const auto classes = classfields::ClassesOf("struct S {\n  int a;\n\n  FIELD(x);\n};");
    ASSERT_EQ(classes.at("S").unreadable.size(), 1u);
    EXPECT_TRUE(classes.at("S").unreadable[0].starts_with("line 4: FIELD"))
        << classes.at("S").unreadable[0];
}

TEST(ClassFieldReader, ReadsBasesAndSkipsWhatIsNoClass) {
    const auto classes = classfields::ClassesOf(
        "namespace n {\n"
        "class TBase;\n"
        "enum class Colour : int { Red };\n"
        "inline int F() { struct Local { int z; }; return 0; }\n"
        "class TMesh final : public TEntity, private std::enable_shared_from_this<TMesh> {\n"
        "  int a;\n"
        "};\n"
        "} // namespace n\n");
    // The source holds a forward declaration, an enum, a function with a local struct and TMesh.
    // Only TMesh is counted as a class, so neither the declaration, the enum nor the struct inside
    // a function body is collected.
    ASSERT_EQ(classes.size(), 1u);
    // TMesh is declared inside namespace n but is looked up by its bare name.
    const auto& mesh = classes.at("TMesh");
    // Base names drop the access keywords and keep template arguments whole, and `final` is not
    // taken as a base.
    EXPECT_EQ(mesh.bases,
              (std::vector<std::string>{"TEntity", "std::enable_shared_from_this<TMesh>"}));
    EXPECT_EQ(mesh.fields, std::vector<std::string>{"a"});
}

} // namespace
