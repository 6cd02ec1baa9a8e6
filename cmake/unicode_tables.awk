# Writes the header of the tables that src/unicode.cpp looks characters up
# in, from the files of the Unicode Character Database named on the
# command line (UnicodeData.txt last), to standard output. POSIX awk.
#
# Every property comes from the files; the rules that combine them are
# those of src/unicode.h, which the header's types are declared in.

BEGIN {
    FS = ";"
    # What src/unicode.h calls the values.
    split("asItIs byCodePoint joiner nonJoiner selector ideographicSelector", drawnName, " ")
    joiningName["U"] = "none"; joiningName["L"] = "left"; joiningName["R"] = "right"
    joiningName["D"] = "dual"; joiningName["T"] = "transparent"; joiningName["C"] = "causing"
    classes = 0; ranges = 0; decompositions = 0; variations = 0
}

function fail(message) {
    print "unicode_tables.awk: " FILENAME ":" FNR ": " message > "/dev/stderr"
    failed = 1
    exit 1
}

function hex(text,   value, i, digit) {
    value = 0
    text = toupper(text)
    if (text == "") {
        fail("a code point is missing")
    }
    for (i = 1; i <= length(text); i++) {
        digit = index("0123456789ABCDEF", substr(text, i, 1))
        if (digit == 0) {
            fail("not a code point: " text)
        }
        value = value * 16 + digit - 1
    }
    return value
}

function trim(text) {
    sub(/^[ \t]+/, "", text)
    sub(/[ \t]+$/, "", text)
    return text
}

# The first and last code point of "XXXX" or "XXXX..YYYY", in first and last.
function span(field,   ends) {
    field = trim(field)
    if (split(field, ends, /\.\./) == 2) {
        first = hex(ends[1])
        last = hex(ends[2])
    } else {
        first = last = hex(field)
    }
}

# Sets table[point] to value for every point of the span in field.
function mark(table, field, value,   point) {
    span(field)
    for (point = first; point <= last; point++) {
        table[point] = value
    }
}

# The file's own name, and the line without its comment, in fields.
{
    file = FILENAME
    sub(/.*\//, "", file)
    if (FNR == 1) {
        if (match($0, /-[0-9]+\.[0-9]+\.[0-9]+/)) {
            version[file] = substr($0, RSTART + 1, RLENGTH - 1)
        }
    }
    line = $0
    sub(/#.*/, "", line)
    if (trim(line) == "") {
        next
    }
    fields = split(line, field, ";")
    for (i = 1; i <= fields; i++) {
        field[i] = trim(field[i])
    }
}

file == "DerivedCoreProperties.txt" && field[2] == "Default_Ignorable_Code_Point" {
    mark(ignorable, field[1], 1)
}
file == "PropList.txt" && field[2] == "Noncharacter_Code_Point" { mark(noncharacter, field[1], 1) }
file == "PropList.txt" && field[2] == "Variation_Selector" { mark(selector, field[1], 1) }
file == "PropList.txt" && field[2] == "Join_Control" { mark(joinControl, field[1], 1) }
file == "PropList.txt" && field[2] == "Unified_Ideograph" { mark(ideograph, field[1], 1) }
file == "DerivedNormalizationProps.txt" && field[2] == "NFC_QC" { mark(normalizes, field[1], 1) }
file == "DerivedNormalizationProps.txt" && field[2] == "Full_Composition_Exclusion" {
    mark(excluded, field[1], 1)
}
file == "DerivedJoiningType.txt" { mark(joining, field[1], field[2]) }
file == "GraphemeBreakProperty.txt" && field[2] == "Extend" { mark(extend, field[1], 1) }
file == "emoji-data.txt" && field[2] == "Extended_Pictographic" { mark(pictographic, field[1], 1) }
# The selectors of ideographic variation sequences are a block of their own.
file == "Blocks.txt" && field[2] == "Variation Selectors Supplement" { mark(ideographic, field[1], 1) }

# A variation sequence: a base and a selector, in that order.
file == "StandardizedVariants.txt" || file == "emoji-variation-sequences.txt" {
    if (split(field[1], sequence, " ") != 2) {
        fail("not a base and a selector: " field[1])
    }
    variation[++variations] = "V(0x" sequence[1] ", 0x" sequence[2] ")"
    variationKey[variations] = hex(sequence[1]) * 4096 + hex(sequence[2]) % 4096
    if (hex(sequence[1]) >= 1048576) {
        fail("a base past the 20 bits that src/unicode.cpp gives it: " sequence[1])
    }
}

# UnicodeData.txt: a character a line, or the first and last of a range.
file == "UnicodeData.txt" {
    point = hex(field[1])
    if (field[2] ~ /, Last>$/) {
        for (filled = rangeStart + 1; filled <= point; filled++) {
            category[filled] = field[3]
            combining[filled] = field[4]
        }
    }
    rangeStart = point
    category[point] = field[3]
    combining[point] = field[4]
    if (field[2] == "ZERO WIDTH JOINER") {
        zwj = point
    } else if (field[2] == "ZERO WIDTH NON-JOINER") {
        zwnj = point
    }
    # A canonical decomposition: one or two code points, without a <tag>.
    if (field[6] != "" && field[6] !~ /^</) {
        parts = split(field[6], to, " ")
        decomposition[++decompositions] = point
        decomposedFirst[decompositions] = "0x" to[1]
        decomposedSecond[decompositions] = parts == 2 ? "0x" to[2] : "0"
        composes[decompositions] = parts == 2
    }
}

# How `point` is drawn before its neighbours are looked at: by its code
# point when it is invisible (ignorable by default, a control, a format
# character, a separator of lines or paragraphs, a surrogate, unassigned, a
# noncharacter), a space other than U+0020, or the blank Braille pattern,
# which no font draws other than blank.
function drawn(point,   general) {
    if (point == zwj) {
        return 3
    }
    if (point == zwnj) {
        return 4
    }
    if (point in selector) {
        return point in ideographic ? 6 : 5
    }
    general = point in category ? category[point] : "Cn"
    if (point in ignorable || point in noncharacter || general ~ /^(Cc|Cf|Zl|Zp|Cs|Cn)$/ ||
        (general == "Zs" && point != 32) || point == 10240) {
        return 2
    }
    return 1
}

# The flags of src/unicode.h that `point` has, as a C++ expression.
function flags(point,   value) {
    value = ""
    if (point in pictographic) value = value " | kPictographic"
    if (point in extend) value = value " | kExtend"
    if (point in ideograph) value = value " | kIdeograph"
    if (point in normalizes) value = value " | kNormalizes"
    if (point in category && category[point] ~ /^M/) value = value " | kMark"
    return value == "" ? "0" : substr(value, 4)
}

# Sorts order[1..n] by key[order[i]], a Shell sort.
function sortBy(order, key, n,   gap, i, j, moved) {
    for (gap = int(n / 2); gap > 0; gap = int(gap / 2)) {
        for (i = gap + 1; i <= n; i++) {
            moved = order[i]
            for (j = i; j > gap && key[order[j - gap]] > key[moved]; j -= gap) {
                order[j] = order[j - gap]
            }
            order[j] = moved
        }
    }
}

function classOf(point,   key, type) {
    type = point in joining ? joining[point] : "U"
    if (!(type in joiningName)) {
        fail(sprintf("U+%04X: unknown joining type %s", point, type))
    }
    key = drawn(point) "," (point in combining ? combining[point] + 0 : 0) "," type "," flags(point)
    if (!(key in classId)) {
        classId[key] = classes
        classKey[classes++] = key
    }
    return classId[key]
}

END {
    if (failed) {
        exit 1
    }
    if (zwj == "" || zwnj == "" || !(zwj in joinControl) || !(zwnj in joinControl)) {
        FILENAME = "UnicodeData.txt"
        fail("the zero width joiner and non-joiner are not found as join controls")
    }
    # A variation sequence is looked up by its selector's last 12 bits.
    for (point in selector) {
        if ((point % 4096) in selectorLow) {
            FILENAME = "PropList.txt"
            fail(sprintf("two variation selectors end in the same 12 bits: U+%04X", point))
        }
        selectorLow[point % 4096] = 1
    }
    for (point = 0; point <= 1114111; point++) {
        id = classOf(point)
        if (point == 0 || id != previous) {
            rangeFirst[++ranges] = point
            rangeClass[ranges] = id
            previous = id
        }
    }

    print "// Generated by cmake/unicode_tables.awk from the Unicode Character Database"
    print "// " version["DerivedCoreProperties.txt"] " (Debian: unicode-data); do not edit."
    print "#pragma once"
    print ""
    print "namespace unicode::tables {"
    print ""
    print "inline constexpr char kVersion[] = \"" version["DerivedCoreProperties.txt"] "\";"
    print ""
    print "// Every combination of properties that some character has."
    print "inline constexpr Properties kClasses[] = {"
    for (id = 0; id < classes; id++) {
        split(classKey[id], part, ",")
        printf "    {Drawn::%s, %d, Joining::%s, %s},\n", drawnName[part[1]], part[2],
               joiningName[part[3]], part[4]
    }
    print "};"
    print ""
    print "// The first code point of each run of characters of one class, and the class."
    print "inline constexpr std::uint32_t kRanges[] = {"
    for (i = 1; i <= ranges; i++) {
        printf "    R(0x%04X, %d),\n", rangeFirst[i], rangeClass[i]
    }
    print "};"
    print ""
    print "// Each base and selector that a variation sequence names, in order."
    print "inline constexpr std::uint32_t kVariations[] = {"
    for (i = 1; i <= variations; i++) {
        order[i] = i
    }
    sortBy(order, variationKey, variations)
    for (i = 1; i <= variations; i++) {
        if (i == 1 || variationKey[order[i]] != variationKey[order[i - 1]]) {
            print "    " variation[order[i]] ","
        }
    }
    print "};"
    print ""
    print "// Each canonical decomposition, a level deep, in the order of the characters."
    print "inline constexpr std::uint64_t kDecompositions[] = {"
    for (i = 1; i <= decompositions; i++) {
        printf "    D(0x%04X, %s, %s),\n", decomposition[i], decomposedFirst[i], decomposedSecond[i]
    }
    print "};"
    print ""
    print "// The primary composites, as places in kDecompositions, in the order of"
    print "// the pairs they are composed of."
    print "inline constexpr std::uint16_t kCompositions[] = {"
    composites = 0
    for (i = 1; i <= decompositions; i++) {
        if (composes[i] && !(decomposition[i] in excluded)) {
            pair[++composites] = i
            pairKey[i] = hex(substr(decomposedFirst[i], 3)) * 2097152 + \
                         hex(substr(decomposedSecond[i], 3))
        }
    }
    sortBy(pair, pairKey, composites)
    for (i = 1; i <= composites; i++) {
        printf "    %d,\n", pair[i] - 1
    }
    print "};"
    print ""
    print "}  // namespace unicode::tables"
}
