#!/usr/bin/env bash
# What `cmake --install` puts on a user's system, checked from the build tree:
# the files land where a desktop looks for them, the desktop entry and the
# metainfo pass their validators, the manual pages render without a warning
# and name every command and option pelorin-cli and pelorin-vsynth know, and
# the bash completion offers them.
#
#   packaging_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$1
source=$2
cli=$build/tools/cli/pelorin-cli
vsynth=$build/tools/vsynth/pelorin-vsynth
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== cmake --install into a staging root"
stage=$work/stage
if ! DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
fi
app=io.github.pelorin.Pelorin
expected=(
    usr/bin/pelorin usr/bin/pelorin-cli usr/bin/pelorin-vsynth
    usr/share/applications/$app.desktop
    usr/share/metainfo/$app.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app.svg
    usr/share/man/man1/pelorin.1.gz usr/share/man/man1/pelorin-cli.1.gz usr/share/man/man1/pelorin-vsynth.1.gz
    usr/share/bash-completion/completions/pelorin-cli
    usr/share/doc/pelorin/copyright usr/share/doc/pelorin/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app.png")
done
for file in "${expected[@]}"; do
    [ -f "$stage/$file" ] || fail "not installed: /$file"
done
for size in 16 32 48 64 128 256; do
    png=$stage/usr/share/icons/hicolor/${size}x$size/apps/$app.png
    # Width and height from the PNG header: the theme folder must hold its size.
    dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x$size" ] || fail "$png is $dims, not ${size}x$size"
done
for program in pelorin pelorin-cli pelorin-vsynth; do
    [ -x "$stage/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done

echo "== desktop entry and metainfo validate"
desktop-file-validate "$stage/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$app" "$stage/usr/share/applications/$app.desktop" || fail "the desktop entry's icon is not $app"
grep -qx "Categories=Audio;Midi;AudioVideo;" "$stage/usr/share/applications/$app.desktop" ||
    fail "the desktop entry's categories are not Audio;Midi;AudioVideo"
# --no-net: the screenshot is only on the web once the tree is published.
appstreamcli validate --no-net "$stage/usr/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
version=$("$build/app/pelorin" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$stage/usr/share/metainfo/$app.metainfo.xml" ||
    fail "the metainfo has no release notes for $version (pelorin --version)"

echo "== manual pages render without warnings"
for page in pelorin pelorin-cli pelorin-vsynth; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$stage/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# Options as roff writes them: every "-" escaped.
roff_option() {
    printf '%s' "${1//-/\\-}"
}
page_source() {
    zcat "$stage/usr/share/man/man1/$1.1.gz"
}

# Options as usage texts write them: -o, --seed, after a blank, "[" or "|".
options_in() {
    grep -oE '(^|[][ |])-{1,2}[a-z][a-z-]*' | tr -d '[]| ' | sort -u
}

# pelorin-cli --help names the commands, each at the start of a line after two
# spaces; pelorin-cli COMMAND --help names that command's options.
usage=$("$cli" --help)
commands=()
while IFS= read -r line; do
    [[ $line =~ ^\ \ ([a-z][a-z-]*)(\ |$) ]] && commands+=("${BASH_REMATCH[1]}")
done <<<"$usage"
[ ${#commands[@]} -ge 7 ] || fail "found only ${#commands[@]} commands in pelorin-cli --help"
declare -A command_options=()
all_options=$(options_in <<<"$usage")
for command in "${commands[@]}"; do
    help=$("$cli" "$command" --help) || fail "pelorin-cli $command --help failed"
    command_options[$command]=$(options_in <<<"$help" | tr '\n' ' ')
    all_options+=$'\n'$(options_in <<<"$help")
done
all_options=$(sort -u <<<"$all_options")

echo "== the manual pages name every command and option"
cli_page=$(page_source pelorin-cli)
commands_section=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' <<<"$cli_page")
for command in "${commands[@]}"; do
    grep -qE "^\.B $command( |$)" <<<"$commands_section" ||
        fail "pelorin-cli.1 has no entry for the command '$command' under COMMANDS"
done
for option in $all_options; do
    grep -qF -- "$(roff_option "$option")" <<<"$cli_page" || fail "pelorin-cli.1 does not mention $option"
done
vsynth_page=$(page_source pelorin-vsynth)
for option in $("$vsynth" --help | grep -oE '(^|[][ |])-{1,2}[a-z][a-z-]*' | tr -d '[]| ' | sort -u); do
    grep -qF -- "$(roff_option "$option")" <<<"$vsynth_page" || fail "pelorin-vsynth.1 does not mention $option"
done

echo "== bash completion"
# The completion as bash-completion loads it, with a pelorin-cli whose
# `ports` lists devices whose names need quoting.
fake=$work/fake-cli
cat >"$fake" <<'EOF'
#!/bin/sh
if [ "$1 $2" = "randomize --help" ]; then
    printf 'usage: pelorin-cli randomize\n\nSections for --lock: osc lfo1 lfo2 amp-env\n'
    exit 0
fi
[ "$1" = ports ] || exit 1
printf 'in\tJACK\tpelorin-vsynth:Pelorin Virtual NL3\n'
printf 'out\tJACK\tpelorin-vsynth-in:Pelorin Virtual NL3\n'
printf 'in\tALSA\tMidi Through:Midi Through Port-0 14:0\n'
printf 'out\tALSA\tMidi Through:Midi Through Port-0 14:0\n'
EOF
chmod +x "$fake"
mkdir "$work/files" && touch "$work/files/sound.syx"

# Completes LINE (the cursor at its end) as readline would hand it to the
# completion: words split at unescaped blanks, each colon a word of its own.
# Prints the candidates sorted, one a line.
complete_line() {
    bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        compopt() { :; }
        line=${2/#pelorin-cli/$3}
        words=() word=
        for ((i = 0; i < ${#line}; i++)); do
            c=${line:i:1}
            if [[ $c == "\\" ]]; then word+=${line:i:2}; i=$((i + 1))
            elif [[ $c == " " ]]; then words+=("$word"); word=
            elif [[ $c == ":" ]]; then words+=("$word" ":"); word=
            else word+=$c; fi
        done
        words+=("$word")
        COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1))
        COMP_LINE=$line COMP_POINT=${#line}
        _pelorin_cli pelorin-cli "${words[-1]}" "${words[-2]}"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort
    ' complete "$stage/usr/share/bash-completion/completions/pelorin-cli" "$1" "$fake" | sed '/^$/d'
}

expect_completion() {
    local line=$1 expected got
    shift
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort)
    got=$(cd "$work/files" && complete_line "$line")
    [ "$got" = "$expected" ] || fail "completing '$line': expected [$(echo $expected)], got [$(echo $got)]"
}

# The section names for --lock come from the line the completion reads.
grep -qE '^Sections for --lock: [a-z]' <<<"$("$cli" randomize --help)" ||
    fail "pelorin-cli randomize --help has no line 'Sections for --lock: ...', which the completion reads"

# The commands of --help, each with the options its own --help names.
for command in "${commands[@]}"; do
    offered=$(cd "$work/files" && complete_line "pelorin-cli $command -")
    for option in ${command_options[$command]} --help --version; do
        grep -qx -- "$option" <<<"$offered" || fail "completion of 'pelorin-cli $command -' does not offer $option"
    done
done
offered=$(complete_line "pelorin-cli ")
for command in "${commands[@]}"; do
    grep -qx "$command" <<<"$offered" || fail "completion of 'pelorin-cli ' does not offer the command $command"
done

# A repeated option is an error, so one already given is not offered again.
offered=$(complete_line "pelorin-cli randomize --seed 1 --count 2 --")
grep -qx -- --date <<<"$offered" && ! grep -qxE -- '--seed|--count' <<<"$offered" ||
    fail "completing 'pelorin-cli randomize --seed 1 --count 2 --' offers [$(echo $offered)]"

expect_completion "pelorin-cli ra" randomize
expect_completion "pelorin-cli --v" --version
expect_completion "pelorin-cli randomize --morph wheel,ve" wheel,velocity
expect_completion "pelorin-cli randomize --count " ""
expect_completion "pelorin-cli randomize --from sound.syx --lock 11-15,lf" 11-15,lfo1 11-15,lfo2
expect_completion "pelorin-cli randomize --from sound.syx --lock " amp-env lfo1 lfo2 osc
expect_completion "pelorin-cli decode " sound.syx
expect_completion "pelorin-cli decode --" --help --json --version
expect_completion "pelorin-cli randomize -o so" sound.syx
expect_completion "pelorin-cli send sound.syx --out " \
    'Midi\ Through:Midi\ Through\ Port-0\ 14:0' 'pelorin-vsynth-in:Pelorin\ Virtual\ NL3'
expect_completion "pelorin-cli receive --out x --in pelorin-vsynth:Pe" 'Pelorin\ Virtual\ NL3'
expect_completion "pelorin-cli receive --in Midi\\ Through:Midi\\ Through\\ Port-0\\ 14:" '0'
expect_completion "pelorin-cli ports -" --help --version
expect_completion "pelorin-cli unknown -" ""
expect_completion "pelorin-cli library " backup categorize duplicates export import list lists map merge remake repair show similar star tag tags unstar
expect_completion "pelorin-cli library merge " sound.syx

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "All packaging checks passed"
