#!/usr/bin/env bash
# Installs what building and testing quarn needs on a Debian machine, when
# it is missing. Run as root (or with sudo available).
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
           libopenmpi-dev openmpi-bin libeigen3-dev gfortran python3 \
           python3-gemmi python3-biopython python3-numpy ghostscript gnuplot-nox dssp; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
