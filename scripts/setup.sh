#!/usr/bin/env bash
# Installs every Debian package Pelnor needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev libqt6printsupport6 libgl1-mesa-dev
  qt6-translations-l10n fonts-noto-cjk xvfb xauth openbox x11-utils
  socat expect python3-serial
  neovim python3-pytest python3-pytest-xdist python3-labgrid ser2net
  python3-setuptools python3-wheel python3-pip python3-venv
  desktop-file-utils appstream shared-mime-info librsvg2-bin help2man libxml2-utils dpkg-dev lintian
  tshark sigrok-cli
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  # tshark asks whether non-root users may capture: no, and without asking.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# An unprivileged user for the file-safety test, which plants links as another
# user when the tests run as root (CI).
if [ "$(id -u)" -eq 0 ] && ! getent passwd pelnor-probe >/dev/null; then
  useradd --system --no-create-home --shell /usr/sbin/nologin pelnor-probe
fi
