#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks it as a user and a
# distribution would: lintian reports no error and no warning, the control fields carry our
# name and version, every file lies under /usr, the package holds exactly what the install rules
# install (and its lintian overrides), stripping left every program's loaded image byte for byte
# as built, orvane and veskar link the C library alone, and the unpacked programs run. Prints
# `dpkg-deb -I` and lintian's report.
# Arguments: the cmake and cpack commands, the build tree, the package name, the version, and
# what orvane and veskar may link: "c-library" (the C library alone) or "any" (a sanitizer build).
set -euo pipefail
cmake=$1 cpack=$2 build=$3 package=$4 version=$5 program_libraries=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; exit 1; }
debs=("$work"/cpack/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "cpack made no single .deb:"; ls "$work/cpack"; exit 1
fi
deb=${debs[0]}

echo "==== dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
failures=()
[ "$(field Package)" = "$package" ] || failures+=("Package is '$(field Package)', not $package")
[ "$(field Version)" = "$version" ] || failures+=("Version is '$(field Version)', not $version")
[ -n "$(field Maintainer)" ] || failures+=("no Maintainer")
[ "$(field Section)" = utils ] || failures+=("Section is '$(field Section)'")
grep -q 'libc6' <<<"$(field Depends)" || failures+=("Depends lacks the C library: '$(field Depends)'")
grep -q 'libstdc++6' <<<"$(field Depends)" || failures+=("Depends lacks benchlog's C++ runtime: '$(field Depends)'")
for library in libsqlite3-0 libpq5 libnettle8; do
    grep -q "$library" <<<"$(field Depends)" || failures+=("Depends lacks $library of benchlog history's store: '$(field Depends)'")
done

# Lintian as the archive runs it; overrides come from the package itself.
echo "==== lintian $(basename "$deb")"
set +e
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err"
lintian_status=$?
set -e
cat "$work/lintian.txt"
grep -v 'running with root privileges is not recommended' "$work/lintian.err" || true
if [ $lintian_status -ne 0 ] || grep -qE '^[EW]: ' "$work/lintian.txt"; then
    failures+=("lintian reported errors or warnings (status $lintian_status)")
fi
echo "==== lintian: $(grep -c '' "$work/lintian.txt") lines of findings"

root=$work/root
dpkg-deb -x "$deb" "$root"
if (cd "$root" && find . -mindepth 1 -maxdepth 1 | grep -v '^\./usr$'); then
    failures+=("the package holds files outside /usr (above)")
fi
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | LC_ALL=C sort) >"$work/packaged.txt"

# The install manifest of an install to /usr, staged; the package adds only its lintian overrides.
DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr >/dev/null
# The manifest's last line has no line end.
{ cat "$build/install_manifest.txt"; echo; echo "/usr/share/lintian/overrides/$package"; } |
    sed "s|^$work/stage||" | grep -v '^$' | LC_ALL=C sort >"$work/manifest.txt"
if ! diff -u "$work/manifest.txt" "$work/packaged.txt"; then
    failures+=("the package's files differ from the install manifest (- manifest only, + package only)")
fi

# Stripping removes symbols and notes only: every program's loaded image (code and data) is the
# one the build made, so the packaged benchmarks time exactly the tested instructions.
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    objcopy -O binary "$build/bin/$name" "$work/built.image"
    objcopy -O binary "$program" "$work/packaged.image"
    if ! cmp -s "$work/built.image" "$work/packaged.image"; then
        failures+=("$name: the packaged program's loaded image differs from the built one")
    fi
    if readelf -S "$program" | grep -qE '\.symtab|\.comment'; then
        failures+=("$name is not stripped")
    fi
    # As docs/design.md says; benchlog links the C++ runtime too.
    if [ "$program_libraries" = c-library ] && [[ $name == orvane* || $name == veskar* ]]; then
        libraries=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
        [ "$libraries" = "libc.so.6 " ] || failures+=("$name links ${libraries}and not the C library alone")
    fi
done

zcat "$root/usr/share/doc/$package/changelog.gz" | head -1 | grep -q "^$package ($version) " ||
    failures+=("the changelog's latest entry is not $package ($version)")

mkdir -p "$work/drives/d" "$work/elsewhere"
cd "$work/elsewhere"
set +e
orvane_output=$(env -i PATH=/usr/bin:/bin ORVANE_DRIVES="$work/drives" "$root/usr/bin/orvane" d 1 1 2>&1)
orvane_status=$?
veskar_output=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/veskar" 2>&1)
veskar_status=$?
set -e
if [ $orvane_status -ne 0 ] || ! grep -q 'TESTS COMPLETE, SEE LOG FILE' <<<"$orvane_output" ||
   ! grep -q '^Total transfer rate was:' "$work/drives/d/ORVANE.LOG"; then
    failures+=("the packaged orvane's log run failed (status $orvane_status): $orvane_output")
fi
if [ $veskar_status -ne 0 ] || ! grep -q '^   Total:' <<<"$veskar_output"; then
    failures+=("the packaged veskar failed (status $veskar_status): $veskar_output")
fi

if [ ${#failures[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${failures[@]}"
    exit 1
fi
echo "the package passes lintian, holds what the install rules install, and its programs run"
