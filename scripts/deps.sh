#!/usr/bin/env bash
# The one list of Debian 12 packages the project needs to build, run and test.
# Installs only what is missing, so repeated runs are quick.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the linker (CMakeLists.txt): several times faster than ld on the large sanitized libraries
  mold
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev qt6-pdf-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-image-formats-plugins
  qt6-l10n-tools qt6-translations-l10n qt6-qpa-plugins libqt6sql6-sqlite
  libgl1-mesa-dev libxkbcommon-dev
  # libraries
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libssl-dev libargon2-dev
  zlib1g-dev libpugixml-dev libqrencode-dev libexiv2-dev libcrypt-dev libgcrypt20-dev
  # image transform encoders: libpng (animated PNG chunks written by us), turbojpeg, libwebp
  libpng-dev libturbojpeg0-dev libwebp-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the exiv2 command line reads back written metadata in the image tests
  exiv2
  # QR images read back (zbarimg) and encrypted PDF fixtures made (qpdf) by the file tools' tests
  zbar-tools qpdf
  # password vault interoperability (keepassxc-cli, pykeepass) and the fuzz target
  keepassxc python3-pykeepass clang
  # running headless: X server, session bus, keyring, screenshots
  xvfb xauth x11-utils libxcb1-dev dbus dbus-x11 gnome-keyring libsecret-tools imagemagick xdotool
  # opening files and links from the program (QDesktopServices hands them to xdg-open); the
  # navigator starts a linked ".desktop" application with "gio launch"
  xdg-utils libglib2.0-bin
  # fonts: CJK text and the icon font
  fonts-noto-cjk fonts-noto-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm build the drawing editor page (scripts/build-canvas-host), and the program runs
# the regular-expression tool's searches in Node.js (its RegExp is the ECMAScript one); a newer
# Node.js installed another way (which carries its own npm) counts as well.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
