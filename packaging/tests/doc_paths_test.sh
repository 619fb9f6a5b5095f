#!/usr/bin/env bash
# Every path of the repository that the README and docs/*.md name exists: a folder or file
# written in the text (`results/analysis/estimators.h`, `platform/posix_*.cpp`) and every
# relative link. Paths under the build tree, the system's and the user's are not the
# repository's and are left alone. Each missing path is named with its document and line.
set -euo pipefail

root=${1:?the source tree}
cd "$root"

# The repository's top-level folders: a path in the text names one of them first.
tops=$(find . -mindepth 1 -maxdepth 1 -type d ! -name .git ! -name 'build*' -printf '%f\n' | sed 's/\./\\./g' | paste -sd '|')

# True when the path, or some file its glob matches, exists.
exists() {
    local match
    for match in $1; do
        [ -e "$match" ] && return 0
    done
    return 1
}

problems=""
for document in README.md docs/*.md; do
    folder=$(dirname "$document")
    # Paths in the text, not preceded by a character that would make them part of a longer path
    # (build/bin/..., /usr/share/man/...). Trailing punctuation ends the sentence, not the path.
    while read -r line path; do
        path=${path%%[.,:;]}
        exists "$path" || problems+="$document:$line: $path does not exist"$'\n'
    done < <(grep -noE "(^|[^A-Za-z0-9_./\$~-])($tops)/[A-Za-z0-9_.*/-]*" "$document" |
             sed -E 's/^([0-9]+):[^A-Za-z0-9_.]?/\1 /')
    # Relative links, from the document's folder; an anchor names a place in the file.
    while read -r line target; do
        case $target in
            http://* | https://* | mailto:*) continue ;;
        esac
        [ -e "$folder/$target" ] || problems+="$document:$line: $target does not exist"$'\n'
    done < <(grep -noE '\]\([^)#[:space:]]+(#[^)]*)?\)' "$document" | sed -E 's/^([0-9]+):\]\(([^)#]*).*/\1 \2/')
done
if [ -n "$problems" ]; then
    printf '%s' "$problems"
    exit 1
fi
