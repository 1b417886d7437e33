# Sourced by run.sh and test.sh: installs what is missing on Debian 12 and
# provides configure() and build() for a CMake build directory of the
# repository.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_missing PACKAGE...: installs those of the Debian packages that are missing.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing g++ cmake ninja-build qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev \
  clang-format-14 fonts-liberation fonts-dejavu-core xvfb xauth

# configure DIR [cmake options...]: a CMake build directory of the repository.
configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
}

# build DIR [cmake options...]: configure once, then build every target.
build() {
  configure "$@"
  cmake --build "$root/$1" -j"$(nproc)"
}
