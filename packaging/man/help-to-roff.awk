# Turns the help texts of encoder-setup into roff for its manual page; run by
# write-manual (which says how the template names the parts).
# Roff text: backslashes kept, option names with real minus signs, `code` in bold,
# a line never starting as a request.
function text(s,    word, start, length_) {
    gsub(/\\/, "\\e", s)
    while (match(s, /`[^`]*`/)) {
        # options() matches too: the quote's place is kept first.
        start = RSTART
        length_ = RLENGTH
        word = substr(s, start + 1, length_ - 2)
        s = substr(s, 1, start - 1) "\\fB" options(word) "\\fR" substr(s, start + length_)
    }
    s = options(s)
    if (substr(s, 1, 1) == "." || substr(s, 1, 1) == "\047") s = "\\&" s
    return s
}
# Every word that starts with - or -- is an option: its hyphens become \-.
function options(s,    out, head) {
    out = ""
    while (match(s, /(^|[ (\[,])--?[A-Za-z][A-Za-z0-9-]*/)) {
        head = substr(s, RSTART, RLENGTH)
        gsub(/-/, "\\-", head)
        out = out substr(s, 1, RSTART - 1) head
        s = substr(s, RSTART + RLENGTH)
    }
    return out s
}
# An item's term: options and names in bold, placeholders (<FILE>, SERIAL) in italics.
function term(s,    n, parts, i, p, out, sep) {
    n = split(s, parts, / /)
    out = ""
    for (i = 1; i <= n; i++) {
        p = parts[i]
        sep = ""
        if (p ~ /,$/) { sep = ","; p = substr(p, 1, length(p) - 1) }
        if (p ~ /^<.*>$/) p = "\\fI" substr(p, 2, length(p) - 2) "\\fR"
        else if (p ~ /^[A-Z][A-Z_]*$/) p = "\\fI" p "\\fR"
        else { gsub(/-/, "\\-", p); p = "\\fB" p "\\fR" }
        out = out (i > 1 ? " " : "") p sep
    }
    return out
}
# The usage line as a synopsis: the program by its name, options in bold,
# placeholders in italics, brackets as they are.
function synopsis(s,    n, parts, i, p, out, opening, closing) {
    sub(/^Usage: +/, "", s)
    n = split(s, parts, / +/)
    out = ".B encoder\\-setup"
    for (i = 2; i <= n; i++) {
        p = parts[i]
        opening = ""; closing = ""
        while (p ~ /^\[/) { opening = opening "["; p = substr(p, 2) }
        while (p ~ /\]$/) { closing = closing "]"; p = substr(p, 1, length(p) - 1) }
        if (p ~ /^-/) { gsub(/-/, "\\-", p); p = "\\fB" p "\\fR" }
        else p = "\\fI" p "\\fR"
        out = out "\n" opening p closing
    }
    return out
}
# One help text: its usage line, its description and its headings, each
# heading with its items (term, then description over one or more lines).
function load(file, key,    line, heading, item, m) {
    heading = ""
    while ((getline line < file) > 0) {
        if (line ~ /^Usage: /) { part[key, "usage"] = synopsis(line); continue }
        if (line ~ /^[A-Z][^:]*:$/) {
            heading = substr(line, 1, length(line) - 1)
            headings[key, heading] = 1
            part[key, heading] = ""
            item = 0
            continue
        }
        if (line ~ /^ *$/) continue
        if (heading == "") { part[key, "description"] = part[key, "description"] text(line) "\n"; continue }
        if (match(line, /^  [^ ]([^ ]| [^ ])*  +/)) {
            m = substr(line, 3, RLENGTH - 2)
            sub(/ +$/, "", m)
            part[key, heading] = part[key, heading] (part[key, heading] == "" ? "" : "\n") ".TP\n" term(m) "\n" \
                text(substr(line, RLENGTH + 1))
            item = 1
            continue
        }
        if (item && line ~ /^   +[^ ]/) {
            sub(/^ +/, "", line)
            part[key, heading] = part[key, heading] " " text(line)
            continue
        }
        printf "write-manual: cannot place this line of the help under %s: %s\n", heading, line > "/dev/stderr"
        failed = 1
    }
    close(file)
    if (!((key, "usage") in part)) { print "write-manual: no usage line in the help" > "/dev/stderr"; failed = 1 }
}
BEGIN {
    load(helpfile, "HELP")
    load(clifile, "CLI")
}
{ gsub(/@VERSION@/, version); gsub(/@DATE@/, date) }
/^@(HELP|CLI) [^@]+@$/ {
    key = substr($0, 2, index($0, " ") - 2)
    name = substr($0, index($0, " ") + 1)
    name = substr(name, 1, length(name) - 1)
    if (!((key, name) in part)) {
        printf "write-manual: the help has no part \"%s %s\"\n", key, name > "/dev/stderr"
        failed = 1
        next
    }
    placed[key, name] = 1
    s = part[key, name]
    sub(/\n$/, "", s)
    print s
    next
}
{ print }
END {
    for (k in headings) {
        split(k, pair, SUBSEP)
        if (!(k in placed)) {
            printf "write-manual: the template does not place the help part \"%s %s\"\n", pair[1], pair[2] > "/dev/stderr"
            failed = 1
        }
    }
    exit failed
}
