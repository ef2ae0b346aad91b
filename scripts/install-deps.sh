#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed only when something has to be installed.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config ccache python3
  clang libclang-rt-14-dev lld clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libsqlite3-dev libsqlitecpp-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  zlib1g-dev libminizip-dev
  libicu-dev
  libcairo2-dev libpango1.0-dev libpng-dev libjpeg62-turbo-dev libqrencode-dev
  liblitehtml-dev libgumbo-dev duktape-dev
  fonts-liberation fonts-wqy-microhei fonts-font-awesome
  libthrift-dev libboost-dev
  libxml2-dev libasio-dev libidn-dev prosody
  libsdl2-dev xvfb libxtst-dev tzdata
  espeak-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
