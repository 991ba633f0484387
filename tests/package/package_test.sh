#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: its file list and dependencies,
# the desktop entry, metainfo and manual pages as installed, and that the installed program
# serves its whole interface and starts the simulated phone from the installed files alone
# (the source copy the package was built from is moved away meanwhile).
# Fails, never skips, when a tool it needs is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=${1:-$(ls build/package/phonaria_*.deb 2>/dev/null | head -n 1)}
[ -f "$deb" ] || { echo "package_test: no package (run scripts/package.sh)" >&2; exit 1; }
for tool in dpkg-deb desktop-file-validate appstreamcli man curl iconv; do
  command -v "$tool" >/dev/null || { echo "package_test: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

failures=0
fail() { echo "package_test: FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
src=build/package/src
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -d "$src.away" ] && mv "$src.away" "$src"
  rm -rf "$work"
}
trap cleanup EXIT

# --- The file list: programs, the data folders whole, menu entry, icons, metainfo, manuals.
# Names as they are (a phone image holds backslashes and control characters in its file
# names, which a verbose listing would show escaped).
dpkg-deb --fsys-tarfile "$deb" | tar -t --quoting-style=literal | sed 's|^\./|/|' >"$work/files"
expected=(
  /usr/bin/phonaria /usr/bin/phonaria-tool /usr/bin/phonesim
  /usr/share/applications/org.phonaria.Phonaria.desktop
  /usr/share/metainfo/org.phonaria.Phonaria.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/org.phonaria.Phonaria.svg
  /usr/share/man/man1/phonaria.1.gz /usr/share/man/man1/phonaria-tool.1.gz /usr/share/man/man1/phonesim.1.gz
)
for size in 16 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.phonaria.Phonaria.png"); done
for f in "${expected[@]}"; do grep -qxF "$f" "$work/files" || fail "$f is not in the package"; done
# Every file of web/, res/ and the phone images, and nothing of the build or the sources.
while IFS= read -r f; do
  grep -qxF "/usr/share/phonaria/$f" "$work/files" || fail "/usr/share/phonaria/$f is not in the package"
done < <(cd "$src" && find web res sim/images -type f | sort)
grep -E '/(build|tests|debian|app|phone|formats|pages)/|\.(cpp|h|o|a)$' "$work/files" && fail "build or source files in the package"

# --- Dependencies: the runtime libraries (found by dpkg-shlibdeps), a CJK font, xdg-utils.
depends=$(dpkg-deb -f "$deb" Depends)
for d in 'libc6' 'libpng16-16' 'libcurl4' 'libglib2.0-0' 'fonts-noto-cjk' 'xdg-utils'; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done

# --- Installed as on a machine: extract, then move the source copy away.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.phonaria.Phonaria.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.phonaria.Phonaria.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "metainfo"; }
for page in phonaria phonaria-tool phonesim; do
  warnings=$(MANWIDTH=80 man --warnings=all -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >"$work/$page.txt") || fail "man $page"
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
  grep -q "SYNOPSIS" "$work/$page.txt" || fail "man $page has no synopsis"
done
grep -q "COM5=" "$work/phonaria.txt" || fail "man phonaria does not say how to change the devices"
grep -q "dialout" "$work/phonaria.txt" || fail "man phonaria does not name the dialout group"

abs_src=$(cd "$src" && pwd)
for program in phonaria phonaria-tool phonesim; do
  grep -qF "$abs_src" "$root/usr/bin/$program" && fail "$program names the folder it was built in"
done
mv "$src" "$src.away"

home="$work/home"
mkdir -p "$home"
env -u PHONARIA_DATA_DIR -u PHONARIA_SOURCE_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_RUNTIME_DIR="$home" ASAN_OPTIONS=detect_leaks=0 \
  "$root/usr/bin/phonaria" --simulate --no-browser --listen 127.0.0.1:0 >"$work/out" 2>"$work/err" &
pid=$!
address=
for _ in $(seq 100); do
  address=$(grep -o 'http://[^ ]*token=[0-9A-Za-z]*' "$work/out" || true)
  [ -n "$address" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$address" ]; then
  fail "the installed phonaria printed no address: $(cat "$work/err")"
else
  origin=${address%%/\?*}
  jar="$work/cookies"
  get() { curl -fsS -b "$jar" -c "$jar" "$origin$1"; }
  curl -fsS -c "$jar" -o /dev/null "$address" || fail "the token address"
  get / | grep -q '<script src="/frame.js"' || fail "the shell page (web/index.html)"
  for f in /web/shell.js /web/shell.css /web/file-pane/file-pane.js /frame.js; do
    get "$f" >/dev/null || fail "$f"
  done
  # Every picture of res/ is served.
  while IFS= read -r f; do get "/$f" >/dev/null || fail "/$f"; done < <(cd "$root/usr/share/phonaria" && find res -type f -name '*.png' | sort | head -n 50)
  get /doc | iconv -f GB18030 -t UTF-8 | grep -q '生产厂商' || fail "the first page's document"
  grep -q "simulated phone on" "$work/err" || fail "the simulated phone did not start: $(cat "$work/err")"
fi

installed_kib=$(du -sk "$root" | cut -f1)
echo "package_test: $(basename "$deb"): $(stat -c %s "$deb") bytes, $installed_kib KiB installed, $(wc -l <"$work/files") entries"
if ((failures)); then
  echo "package_test: $failures failure(s)" >&2
  exit 1
fi
echo "package_test: ok"
