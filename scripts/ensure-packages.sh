#!/usr/bin/env bash
# Installs the Debian packages Lumora needs that are missing (when run as
# root), or names the one apt command to run. Sourced by run.sh and test.sh.

LUMORA_PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont libfreetype-dev libfontconfig-dev
  libturbojpeg0-dev libpng-dev zlib1g-dev libavcodec-dev libavformat-dev libswscale-dev
  libswresample-dev libimgui-dev fonts-ipafont-gothic fonts-ipafont-mincho xdg-utils
)
LUMORA_TEST_PACKAGES=(libgtest-dev libbenchmark-dev nlohmann-json3-dev xvfb xauth clang libclang-rt-14-dev vorbis-tools)

# ensure_packages NAME... : installs whichever of the named packages is missing.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null || true
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Lumora needs these packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}
