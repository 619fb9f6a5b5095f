#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and uses it as a person would on another machine:
# the prefix holds exactly the programs, pages and documents it should (nothing of the tests or
# yardsticks), `man` finds every build's page, and the installed orvane and veskar run from a
# folder outside the build tree, with a PATH that reaches nothing of it.
# Arguments: the cmake command, the build tree, the list of files the prefix must hold.
set -euo pipefail
cmake=$1 build=$2 expected=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) > "$work/installed.txt"
if ! diff -u "$expected" "$work/installed.txt"; then
    echo "the prefix does not hold what it should (- missing, + not expected)"
    exit 1
fi

# Nothing installed may point back into the build tree, neither a run path nor a file name. A
# debug build's debug information names the folder it was compiled in; that alone is left out.
for program in "$prefix"/bin/*; do
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
        echo "$program carries a run path"
        exit 1
    fi
    objcopy --strip-debug "$program" "$work/without-debug-information"
    if grep -q --binary-files=text -F "$build" "$work/without-debug-information"; then
        echo "$program names the build tree"
        exit 1
    fi
done
if grep -rl --binary-files=text -F "$build" "$prefix/share"; then
    echo "the files above name the build tree"
    exit 1
fi

# Every build reaches its program's page through `man` (man-db), as `man orvane-v3` does.
for link in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$link" .1.gz)
    program=${name%%-*}
    page=$(man -M "$prefix/share/man" -w "$name")
    if [ "$(readlink -f "$page")" != "$(readlink -f "$prefix/share/man/man1/$program.1.gz")" ]; then
        echo "man $name finds $page instead of the page of $program"
        exit 1
    fi
    if ! MANWIDTH=80 man -M "$prefix/share/man" "$name" 2>&1 | grep -q "^${program^^}(1)"; then
        echo "man $name does not show the page of $program"
        exit 1
    fi
done

mkdir -p "$work/drives/d" "$work/elsewhere"
cd "$work/elsewhere"
installed_path=$prefix/bin:/usr/bin:/bin

set +e
orvane_output=$(env -i PATH="$installed_path" ORVANE_DRIVES="$work/drives" orvane d 1 0 2>&1)
orvane_status=$?
veskar_output=$(env -i PATH="$installed_path" veskar 2>&1)
veskar_status=$?
set -e

if [ $orvane_status -ne 0 ] || ! grep -q '^Total transfer rate was:' <<<"$orvane_output"; then
    echo "the installed orvane ended with status $orvane_status:"
    echo "$orvane_output"
    exit 1
fi
if [ -e "$work/drives/d/ORVANE.\$\$\$" ]; then
    echo "the installed orvane left its scratch file behind"
    exit 1
fi
if [ $veskar_status -ne 0 ] || ! grep -q '^   Total:' <<<"$veskar_output"; then
    echo "the installed veskar ended with status $veskar_status:"
    echo "$veskar_output"
    exit 1
fi
echo "installed and ran orvane and veskar from $prefix"
