#!/usr/bin/env bash
# The package as users get it: built by scripts/make-deb from this build,
# unpacked with dpkg-deb -x into a root of the test's own, and run from there:
# the demo, analyze on a tone, the LV2 bundles through lilv; then lintian,
# desktop-file-validate and appstreamcli on what it holds, every option of
# every --help named in its manual page, and the bash completion.
#   Usage: deb.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "${1:?usage: deb.sh BUILD_FOLDER}")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(realpath "$here/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(bash "$source_dir/scripts/make-deb" "$build" "$work/out") || fail "make-deb"
[ -f "$deb" ] || fail "make-deb printed $deb, which is not a file"

# Control data: the program's version, dependencies found by dpkg-shlibdeps.
version=$("$build/host/lumo-tuner" --version | awk '{print $NF}')
[ "$(dpkg-deb -f "$deb" Package)" = lumo-strobe-tuner ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), program says $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libcairo2 libsndfile1 libjack; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/lumo-tuner
for path in usr/lib/lumo-tuner/LumoStrobeTunerAU.component usr/lib/lv2/LumoStrobeTuner.lv2 \
    usr/lib/lv2/LumoStrobeTunerUI.lv2 usr/share/doc/lumo-strobe-tuner/copyright \
    usr/share/icons/hicolor/48x48/apps/org.lumo.StrobeTuner.png usr/share/man/man1/lumo-tuner.1.gz; do
    [ -e "$root/$path" ] || fail "the package lacks /$path"
done

# Run from the unpacked root, far from the build folder.
mkdir "$work/run"
(cd "$work/run" && "$program" demo >demo.txt 2>&1) || fail "demo from the package: $(tail -3 "$work/run/demo.txt")"
[ -s "$work/run/lumo-demo/sheet.png" ] || fail "the packaged demo wrote no sheet"
grep -q "E4" "$work/run/demo.txt" || fail "the packaged demo's timeline: $(cat "$work/run/demo.txt")"
sox -n -r 48000 -c 1 -b 16 "$work/run/tone.wav" synth 1 sine 445 vol 0.5
timeline=$("$program" analyze "$work/run/tone.wav") || fail "analyze from the package"
grep -Eq 'A4 +\+19\.6' <<<"$timeline" || fail "the packaged analyze read: $timeline"
listed=$(LV2_PATH=$root/usr/lib/lv2 lv2ls)
[ "$(grep -c '^urn:lumo:strobe-tuner#' <<<"$listed")" = 2 ] || fail "lv2ls in the package lists: $listed"
# Read whole before grep: grep -q stops early, and the writer's SIGPIPE would fail the pipeline.
info=$(LV2_PATH=$root/usr/lib/lv2 lv2info 'urn:lumo:strobe-tuner#mono')
grep -q 'LumoStrobeTunerUI' <<<"$info" || fail "lv2info finds no UI for the packaged plug-in: $info"

# What Debian's tools say of it.
desktop-file-validate "$root/usr/share/applications/org.lumo.StrobeTuner.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.lumo.StrobeTuner.metainfo.xml" >"$work/as.txt" 2>&1 ||
    fail "appstreamcli: $(cat "$work/as.txt")"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.txt")"

# Every option a command's --help names stands in its manual page.
commands=$("$program" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | grep -vx help)
[ -n "$commands" ] || fail "no commands in --help"
for command in "" $commands; do
    page=$root/usr/share/man/man1/lumo-tuner${command:+-$command}.1.gz
    [ -f "$page" ] || fail "no manual page for '${command:-lumo-tuner}'"
    text=$(zcat "$page" | sed 's/\\-/-/g')
    # shellcheck disable=SC2086
    for option in $("$program" $command --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
        grep -qF -- "$option" <<<"$text" || fail "lumo-tuner${command:+-$command}(1) does not name $option"
    done
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || true
    [ -z "$warnings" ] || fail "groff on lumo-tuner${command:+-$command}(1): $warnings"
done

# The bash completion, as bash-completion runs it, against the packaged program.
complete_words() {
    PATH=$root/usr/bin:$PATH bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        _lumo_tuner lumo-tuner "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/lumo-tuner" "$@"
}
[ "$(complete_words lumo-tuner an)" = analyze ] || fail "completing 'an': $(complete_words lumo-tuner an)"
grep -qx -- --tuning <<<"$(complete_words lumo-tuner analyze --tu)" || fail "completing '--tu'"
grep -qx -- --audio <<<"$(complete_words lumo-tuner live --au)" || fail "completing live's '--au'"
words=$(complete_words lumo-tuner analyze --tuning Kir)
grep -q "^Kirnberger" <<<"$words" || fail "completing a temperament: $words"
if command -v zsh >/dev/null; then
    zsh -n "$root/usr/share/zsh/vendor-completions/_lumo-tuner" || fail "zsh completion does not parse"
fi
echo "package $(basename "$deb") built, unpacked, run and validated"
