# Input filter of the reference build (cmake/reference.cmake): turns the headers' plain //
# comments into the documentation comments the generator reads, line for line (line numbers
# stay as in the source).
#
# - A comment block whose last line lies directly above a line of code documents that code:
#   its lines become /// lines. Blocks followed by a blank line (section titles) stay plain.
# - The block at the top of a file, directly above "#pragma once", documents the file: the
#   pragma line becomes "/// @file".
# - A comment after a declaration, an enumerator or an empty body on the same line ("int x;
#   // ...", "X() {} // ...") documents it.
# - A block above two or more one-line declarations (two constants, a type and the function
#   that takes it) documents each of them: the ones after the first copy its documentation
#   ("///< @copydoc first"), unless they carry comments of their own.
# - A comment after a forward declaration ("class TPixmap; // ...") stays plain: the class is
#   not documented, and the comment would go to the next declaration that is.
# - A handle's constructor from a shared pointer to the engine's object (inside class XRef,
#   "XRef(const std::shared_ptr<...>& ...)") is how the engine makes handles, not a program:
#   it is left out of the reference, with the comment above it.
# - The objects behind the handles are the engine's and the platform's own and their classes
#   are named on no page: a handle alias ("using SurfaceRef = std::shared_ptr<TSurface>;",
#   from any of the files named in the variable `headers`) shows its object as "unspecified",
#   and a declaration that spells the alias's shared pointer out shows the alias's name.

# The handle aliases of the headers: alias[spelling] = name, for "std::shared_ptr<...>" types
# written out in full.
function read_aliases(files,    n, i, list, line, spelling) {
    n = split(files, list, " ")
    for (i = 1; i <= n; ++i) {
        while ((getline line < list[i]) > 0) {
            if (!match(line, /^using [A-Za-z_][A-Za-z_0-9]* = std::shared_ptr<[^<>]*>;/)) continue
            spelling = line
            sub(/^using [A-Za-z_][A-Za-z_0-9]* = /, "", spelling)
            sub(/;.*$/, "", spelling)
            sub(/^using /, "", line)
            sub(/ = .*$/, "", line)
            alias[spelling] = line
        }
        close(list[i])
    }
}

# The line with the handles' objects hidden (see above).
function hide_objects(line,    spelling, name, i) {
    if (match(line, /^using [A-Za-z_][A-Za-z_0-9]* = std::shared_ptr<[^<>]*>;/)) {
        spelling = substr(line, RSTART, RLENGTH)
        name = spelling
        sub(/<(const )?[^<>]*>;$/, "", name)
        sub(/^.*</, "", spelling)
        sub(/>;$/, "", spelling)
        sub(/^const /, "const !", spelling)
        sub(/[^ !]*$/, "unspecified>;", spelling)
        sub(/!/, "", spelling)
        return name "<" spelling substr(line, RSTART + RLENGTH)
    }
    for (spelling in alias) {
        while ((i = index(line, spelling)) > 0)
            line = substr(line, 1, i - 1) alias[spelling] substr(line, i + length(spelling))
    }
    return line
}

# The name a one-line declaration declares: a type alias's, a function's, or a variable's;
# "" for anything else.
function declared_name(line) {
    sub(/\/\/.*/, "", line)
    if (match(line, /^[ \t]*using[ \t]+[A-Za-z_][A-Za-z_0-9]*/)) {
        line = substr(line, RSTART, RLENGTH)
        sub(/^[ \t]*using[ \t]+/, "", line)
        return line
    }
    if (line ~ /^[ \t]*(class|struct|enum|return|typedef)[ \t]/) return ""
    sub(/[ \t]*[(=;].*$/, "", line)
    if (!match(line, /[A-Za-z_][A-Za-z_0-9]*$/)) return ""
    return substr(line, RSTART, RLENGTH)
}

# Whether the line's braces do not pair up (it opens or closes a body).
function unbalanced(line) {
    sub(/\/\/.*/, "", line)
    return gsub(/\{/, "{", line) != gsub(/\}/, "}", line)
}

function flush(as_doc,    i, line) {
    for (i = 1; i <= pending; ++i) {
        line = block[i]
        if (as_doc && line !~ /^[ \t]*\/\/\//) sub(/\/\//, "///", line)
        print line
    }
    pending = 0
}

BEGIN {
    read_aliases(headers)
}

{
    sub(/\r$/, "")
}

/^[ \t]*\/\// {
    block[++pending] = $0
    next
}

{
    if ($0 ~ /^class [A-Za-z_][A-Za-z_0-9]*/) {
        handle_class = $0
        sub(/^class /, "", handle_class)
        sub(/[^A-Za-z_0-9].*$/, "", handle_class)
    }
    engine_made = handle_class != "" && index($0, handle_class "(const std::shared_ptr<") > 0 &&
                  $0 ~ /^[ \t]+[A-Za-z_]/
    forward = $0 ~ /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z_0-9]*;/
    if (pending > 0) {
        if (!seen_code && $0 ~ /^[ \t]*#[ \t]*pragma[ \t]+once/) {
            flush(1)
            print "/// @file"
            seen_code = 1
            next
        }
        documented = $0 ~ /^[ \t]*[^ \t#}]/ && !engine_made
        flush(documented)
        # The first declaration under the block, when it is a whole one on its line.
        first = documented && $0 ~ /;[ \t]*(\/\/.*)?$/ ? declared_name($0) : ""
    } else if (first != "" && $0 ~ /;[ \t]*$/ && !unbalanced($0) && declared_name($0) != "") {
        $0 = $0 " ///< @copydoc " first
    } else {
        first = ""
    }
    if ($0 !~ /[^ \t]/ || unbalanced($0)) first = ""
    if ($0 ~ /[^ \t]/) seen_code = 1
    if ($0 !~ /"/ && $0 !~ /\/\/\// && !forward && !engine_made &&
        match($0, /([;,]|\{\})[ \t]*\/\/[ \t]?/)) {
        $0 = substr($0, 1, RSTART + (substr($0, RSTART, 1) == "{")) " ///< " \
             substr($0, RSTART + RLENGTH)
    }
    if ($0 !~ /^[ \t]*\/\//) $0 = hide_objects($0)
    if (engine_made) {
        sub(/[ \t]*\/\/.*$/, "")
        $0 = "/** @cond */ " $0 " /** @endcond */"
    }
    print
}

END {
    flush(0)
}
