#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the suite.
# Idempotent: does nothing (and prints nothing) when everything is present.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
    libqt5serialport5-dev libqt5svg5-dev libqt5opengl5-dev
    qttranslations5-l10n
    libqwt-qt5-dev libkf5archive-dev libeigen3-dev zlib1g-dev
    libbenchmark-dev libxcb1-dev
    python3 python3-numpy python3-scipy
    xvfb xauth x11-utils openbox imagemagick poppler-utils fonts-dejavu-core
    texlive-latex-base texlive-latex-recommended
)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-deps: missing packages (${missing[*]}) and no root rights to install them" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
