#!/usr/bin/env bash
# The packed corpus of a fuzz target: fuzz/corpora/<target>.tar.xz holds what fuzzing grew beyond
# the plain inputs of fuzz/seeds/<target> (hand-written seeds and regression-* inputs), minimised.
#   fuzz-corpus.sh unpack TARGET DIR      extracts the archive into DIR (made if missing)
#   fuzz-corpus.sh repack TARGET DIR...   merges the inputs of the DIRs that cover more than the
#                                         seeds into a fresh folder (libFuzzer -merge=1) and packs
#                                         it as the new archive; needs the fuzz build
# The archive is packed reproducibly (sorted names, fixed time and owner, single-threaded xz), so
# packing an unchanged corpus gives the same bytes and git sees no change.
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:?unpack or repack}
name=${2:?target name}
shift 2
archive="fuzz/corpora/$name.tar.xz"
seeds="fuzz/seeds/$name"

case "$command" in
  unpack)
    dir=${1:?folder}
    mkdir -p "$dir"
    # A new target has no grown corpus yet: its seeds are all it starts from.
    if [ -f "$archive" ]; then tar -xJf "$archive" -C "$dir" --no-same-owner; fi
    ;;
  repack)
    target=$(ls build/fuzz/fuzz/*/"$name")
    merged="build/fuzz/merge/$name"
    rm -rf "$merged"
    mkdir -p "$merged" "$seeds" fuzz/corpora
    # The seeds go in first: -merge=1 keeps all of the first folder and adds from the others only
    # inputs that cover something it does not, so the archive never repeats what the seeds cover.
    cp -R "$seeds"/. "$merged"/
    "$target" -merge=1 -rss_limit_mb=2048 "$merged" "$@" > "build/fuzz/merge/$name.log" 2>&1 || {
      tail -n 40 "build/fuzz/merge/$name.log" >&2
      echo "merging the corpus of $name failed: build/fuzz/merge/$name.log" >&2
      exit 1
    }
    shopt -s nullglob
    for seed in "$seeds"/*; do rm -f "$merged/${seed##*/}"; done
    (cd "$merged" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort) |
      tar -C "$merged" --verbatim-files-from --files-from=- --mtime=@0 --owner=0 --group=0 \
        --numeric-owner --mode=a=r,u+w --format=gnu -cf - | xz -9e -T1 > "$archive.new"
    mv "$archive.new" "$archive"
    echo "$name: $(find "$merged" -type f | wc -l) inputs packed, $(stat -c %s "$archive") bytes"
    ;;
  *) echo "unknown command $command" >&2; exit 2 ;;
esac
