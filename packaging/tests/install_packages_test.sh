#!/usr/bin/env bash
# The set-up of the README's two commands, against stand-ins for the package tools: dpkg-query
# answers from a table of installed packages, and apt-get, sudo and cmake only record how they
# were called (apt-get also marks what it installed). Each case runs a copy of the scripts on a
# small list of packages, with PATH reaching the stand-ins alone, so nothing is ever installed
# and no network is needed. Checked: what is called when all is present (nothing), that exactly
# the missing packages are asked for, and the message and status 1 where nothing can install.
# Arguments: the scripts folder of the source tree.
set -euo pipefail
scripts=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A list of three packages, with what the real list may hold besides: comments, a blank line.
cat >"$work/packages" <<'EOF'
# What needs it, the package, why.
benchmarks  cmake   builds

benchmarks  g++     compiles
tests       strace  traces
EOF

# The stand-ins, which need bash alone. The table of installed packages holds dpkg-query's
# answers, "STATUS NAME" a line.
mkdir "$work/stand-ins"
cat >"$work/stand-ins/dpkg-query" <<'EOF'
#!/bin/bash
result=0
for name in "$@"; do
    case $name in -*) continue ;; esac
    found=
    while read -r status package; do
        [ "$package" != "$name" ] || found=$status
    done <"$INSTALLED"
    if [ -n "$found" ]; then
        echo "$found $name"
    else
        echo "dpkg-query: no packages found matching $name" >&2
        result=1
    fi
done
exit $result
EOF
cat >"$work/stand-ins/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
[ -z "${APT_GET_FAILS-}" ] || exit 100
if [ "$1" = install ]; then
    for name in "$@"; do
        case $name in install | -*) ;; *) echo "installed $name" >>"$INSTALLED" ;; esac
    done
fi
EOF
# sudo that runs without a password, and one that needs a password it cannot ask for.
cat >"$work/stand-ins/sudo" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$CALLS"
[ "$1" != -n ] || exit 0
exec "$@"
EOF
cat >"$work/stand-ins/sudo-password" <<'EOF'
#!/bin/bash
echo "sudo $*" >>"$CALLS"
echo "sudo: a password is required" >&2
exit 1
EOF
cat >"$work/stand-ins/cmake" <<'EOF'
#!/bin/bash
echo "cmake $*" >>"$CALLS"
EOF
printf '#!/bin/bash\necho "$USER_ID"\n' >"$work/stand-ins/id"
chmod +x "$work"/stand-ins/*
# The scripts also run bash and dirname, the real ones.
dirname=$(command -v dirname)

# A case: the command (the script and its argument), the user id, the installed packages
# (STATUS:NAME, or NAME for an installed one), the tools on PATH, the expected status, the
# expected calls (";" between them) and a text the output must hold ("-": no output at all).
all="cmake g++ strace"
install="apt-get install -y --no-install-recommends"
by_hand="apt-get update && apt-get install"
cases=(
    "all present, as root|install-packages tests|0|$all|dpkg-query apt-get sudo|0||-"
    "all present, as a user without sudo|install-packages tests|1000|$all|dpkg-query apt-get|0||-"
    "only the benchmarks' packages present, for them|install-packages benchmarks|1000|cmake g++|dpkg-query apt-get|0||-"
    "as root: exactly the missing ones, removed ones too|install-packages tests|0|config-files:cmake strace|dpkg-query apt-get sudo|0|apt-get update;$install cmake g++|installing the missing Debian packages: cmake g++"
    "the tests' own package|install-packages tests|0|cmake g++|dpkg-query apt-get|0|apt-get update;$install strace|packages: strace"
    "a user with sudo installs through it, saying so|install-packages benchmarks|1000|cmake|dpkg-query apt-get sudo|0|sudo -n true;sudo apt-get update;apt-get update;sudo $install g++;$install g++|through sudo"
    "a user without sudo|install-packages tests|1000|g++|dpkg-query apt-get|1||$by_hand cmake strace"
    "a user whose sudo wants a password, and no terminal|install-packages benchmarks|1000|g++|dpkg-query apt-get sudo-password|1|sudo -n true|$by_hand cmake"
    "no dpkg-query: not Debian or Ubuntu|install-packages benchmarks|0||apt-get sudo|1||cmake g++"
    "no apt-get|install-packages tests|0|cmake g++|dpkg-query sudo|1||apt-get is not on PATH"
    "apt-get fails|install-packages benchmarks|0|cmake|dpkg-query apt-get|1|apt-get update|apt-get update ended with status 100"
    "the list is missing|install-packages benchmarks|0|$all|dpkg-query apt-get|1||cannot read the list of packages"
    "run-benchmarks builds nothing where nothing can install|run-benchmarks|1000|cmake|dpkg-query apt-get|1||$by_hand g++"
    "run-benchmarks with all present: the workflow alone|run-benchmarks|1000|cmake g++|dpkg-query apt-get sudo|0|cmake --workflow --preset benchmarks|"
    "test-all builds nothing where nothing can install|test-all|1000|cmake g++|dpkg-query apt-get|1||$by_hand strace"
)

failures=0
row=0
for case in "${cases[@]}"; do
    row=$((row + 1))
    IFS='|' read -r name command user installed tools status calls text <<<"$case"
    dir=$work/$row
    mkdir -p "$dir/tree/scripts" "$dir/bin"
    cp "$scripts/install-packages" "$scripts/run-benchmarks" "$scripts/test-all" "$dir/tree/scripts/"
    [[ $name == "the list is missing" ]] || cp "$work/packages" "$dir/tree/scripts/packages"
    for package in $installed; do
        [[ $package == *:* ]] && echo "${package%%:*} ${package#*:}" || echo "installed $package"
    done >"$dir/installed"
    : >"$dir/calls"
    for tool in $tools id cmake; do
        ln -s "$work/stand-ins/$tool" "$dir/bin/${tool%-password}"
    done
    ln -s "$dirname" "$dir/bin/dirname"
    ln -s "$BASH" "$dir/bin/bash"
    read -r script argument <<<"$command"
    set +e
    output=$(env -i PATH="$dir/bin" INSTALLED="$dir/installed" CALLS="$dir/calls" USER_ID="$user" \
                 APT_GET_FAILS="$([[ $name == "apt-get fails" ]] && echo 1)" \
                 "$BASH" "$dir/tree/scripts/$script" $argument 2>&1 </dev/null)
    actual_status=$?
    set -e
    actual_calls=$(IFS=';'; mapfile -t lines <"$dir/calls"; echo "${lines[*]}")
    problems=()
    [ "$actual_status" = "$status" ] || problems+=("status $actual_status, not $status")
    [ "$actual_calls" = "$calls" ] || problems+=("called '$actual_calls', not '$calls'")
    if [ "$text" = - ]; then
        [ -z "$output" ] || problems+=("printed something")
    elif [[ $output != *"$text"* ]]; then
        problems+=("the output lacks '$text'")
    fi
    if [ ${#problems[@]} -ne 0 ]; then
        failures=$((failures + 1))
        printf 'FAILED: %s (%s): ' "$name" "$command"
        (IFS=';'; echo "${problems[*]}")
        printf '%s\n' "$output" | sed 's/^/    /'
    fi
done

[ $failures -eq 0 ] || exit 1
echo "the set-up asks for exactly what is missing, and stops where it cannot install"
