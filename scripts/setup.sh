#!/usr/bin/env bash
# Installs every Debian package Toveld needs to build, test and run.
# Idempotent and non-interactive; safe to run on a fresh machine or again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libxerces-c-dev libcurl4-openssl-dev libsqlite3-dev zlib1g-dev
  libminizip-dev libboost-regex-dev libloki-dev libstemmer-dev libicu-dev
  libssl-dev unixodbc-dev libsqliteodbc sqlite3 libjemalloc-dev
  openjdk-17-jdk-headless libtomcat9-java
  libgtest-dev libgmock-dev libbenchmark-dev
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
