#!/usr/bin/env bash
# Installs every Debian package (and the npm test oracles) that building, running and testing need.
# Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config            # build
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  qt6-base-dev libgl-dev libfontconfig-dev     # the window
  zlib1g-dev                                   # the icon, drawn as a PNG by assets/draw_tiles
  dpkg-dev lintian desktop-file-utils xdotool  # the Debian package, its checks, clicks on the installed board
  appstream                                    # appstreamcli, which checks the package's metainfo
  man-db                                       # man, which reads the package's pages
  file                                         # cpack's DEB generator sorts the files with it
  fonts-ipafont-gothic fonts-liberation fonts-dejavu-core  # substitutes for the form's fonts
  gnugo socat                                  # the opponent and the virtual cable
  cgoban libxcb1-dev                           # a GMP board nobody here wrote, and reading its picture back
  leela-zero                                   # a second GTP engine for the bridge tests (on the CPU)
  xvfb xauth x11-utils                         # X servers of the tests' own (Xvfb, xwininfo), screenshots
  clang libclang-rt-14-dev                     # the protocol fuzzer
  valgrind procps psmisc
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The test oracles: an SGF reader and Sabaki's dead-stone guess (also when an older install lacks it).
if [ -f tests/oracles/package.json ] && [ ! -d tests/oracles/node_modules/@sabaki/deadstones ]; then
  (cd tests/oracles && npm install --no-audit --no-fund --loglevel=error)
fi
