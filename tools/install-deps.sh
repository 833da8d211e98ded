#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need; with --tsan also
# the clang toolchain, libomp and its Archer tool for the ThreadSanitizer build; with --bench
# also the peer programs the benchmarks time in the same runs (luminance-hdr-cli, enfuse).
# Does nothing when all of them are present already.
set -euo pipefail

packages=(
  cmake g++ make pkgconf ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libfltk1.3-dev libsigc++-2.0-dev libvigraimpex-dev libopenexr-dev
  libtiff-dev libjpeg-dev libpng-dev liblcms2-dev libfreetype-dev libfontconfig-dev
  nlohmann-json3-dev libboost-dev libssl-dev gettext
  dcraw libimage-exiftool-perl xdg-utils pfstools
  xvfb xauth x11-utils xdotool imagemagick libmagickcore-6.q16-6-extra
  fonts-dejavu-core fonts-wqy-zenhei locales
)
case "${1:-}" in
  --tsan) packages+=(clang-14 libomp-14-dev libclang-rt-14-dev) ;;
  --bench) packages+=(luminance-hdr enfuse) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
