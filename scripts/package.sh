#!/usr/bin/env bash
# Builds the Debian package from the tree with the standard tools (debian/): a copy of the
# checked-in and new files under build/package/src, the package beside it as
# build/package/phonaria_<version>_<arch>.deb. Prints how long the build took.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in dpkg-buildpackage dh dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
out=build/package
src=$out/src
rm -rf "$src" "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
mkdir -p "$src"
# The same folder every time, so the compiler cache finds its earlier results.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"
# debhelper gives the build a fresh $HOME: name the compiler cache's folder, or it starts empty.
if command -v ccache >/dev/null; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi
start=$(date +%s)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) noautodbgsym" dpkg-buildpackage -b -us -uc --no-sign >../build.log 2>&1) ||
  { tail -n 40 "$out/build.log" >&2; exit 1; }
echo "package: built $(ls "$out"/*.deb) in $(( $(date +%s) - start )) s"
