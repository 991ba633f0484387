#!/usr/bin/env bash
# Installs the Debian packages and npm modules the build and the tests need, when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  mold  # links the sanitizer builds several times faster than ld
  xz-utils  # the fuzz targets' packed corpora
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev
  libglib2.0-dev shared-mime-info adwaita-icon-theme xdg-utils
  libical-dev  # the calendar export writes iCalendar
  libfluidsynth-dev timgm6mb-soundfont  # the ringtone player renders MIDI to WAV with a GM sound font
  chromium
  fonts-noto-cjk  # the labels and pages are Chinese: without a CJK font they show as boxes
  # Peers the tests run; a test whose peer is missing fails and names the package.
  obexftp gammu libwbxml2-utils imagemagick iproute2
  apache2-utils  # ab: the load tool of the server's abuse test
  python3 python3-vobject libxml2-utils  # read the contact, calendar and message exports back
  bsdutils  # script: phonaria-tool restore asked its question on a terminal
  # The Debian package and its test: build tools, validators of the desktop files, manual pages.
  debhelper dpkg-dev desktop-file-utils appstream man-db groff-base curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from another source than Debian (with its own npm): only the commands matter.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--with-npm" ] && [ -f tests/e2e/package-lock.json ]; then
  (cd tests/e2e && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund; })
fi
