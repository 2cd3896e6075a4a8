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

{
    sub(/\r$/, "")
}

/^[ \t]*\/\// {
    block[++pending] = $0
    next
}

{
    if (pending > 0) {
        if (!seen_code && $0 ~ /^[ \t]*#[ \t]*pragma[ \t]+once/) {
            flush(1)
            print "/// @file"
            seen_code = 1
            next
        }
        documented = $0 ~ /^[ \t]*[^ \t#}]/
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
    if ($0 !~ /"/ && $0 !~ /\/\/\// && match($0, /([;,]|\{\})[ \t]*\/\/[ \t]?/)) {
        $0 = substr($0, 1, RSTART + (substr($0, RSTART, 1) == "{")) " ///< " \
             substr($0, RSTART + RLENGTH)
    }
    print
}

END {
    flush(0)
}
