#!/usr/bin/env bash
# Installs the Debian packages Vantu needs to build and test. Safe to run again:
# packages already present are left alone and nothing is fetched for them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libpcre2-dev libicu-dev zlib1g-dev liblzma-dev libbz2-dev
  libcurl4-openssl-dev ca-certificates libgmp-dev libyaml-dev
  libcairo2-dev fonts-dejavu-core
  libcurl4 libcairo2  # opened at run time by their sonames, so no link records them
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 openssl git strace
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
