#!/usr/bin/env bash
# Installs every prerequisite of the build, the tests and the demo on a Debian 12 machine.
# Run as root. Idempotent: when everything is present it only checks and returns.
set -euo pipefail

# Debian package names, and one file each package is known to install (cheap presence check).
packages=(
  "wine:/usr/bin/wine"
  "wine32:i386:/usr/lib/wine/wine"
  "wine64:/usr/lib/wine/wine64"
  "g++-mingw-w64-i686:/usr/bin/i686-w64-mingw32-g++-posix"
  "g++-mingw-w64-x86-64:/usr/bin/x86_64-w64-mingw32-g++-posix"
  "binutils-mingw-w64-i686:/usr/bin/i686-w64-mingw32-windres"
  "libz-mingw-w64-dev:/usr/i686-w64-mingw32/lib/libz.a"
  "zlib1g-dev:/usr/include/zlib.h"
  "python3:/usr/bin/python3"
  "cmake:/usr/bin/cmake"
  "make:/usr/bin/make"
  "g++:/usr/bin/g++"
  "clang:/usr/bin/clang++"
  "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "googletest:/usr/src/googletest/CMakeLists.txt"
  "xvfb:/usr/bin/Xvfb"
  "xauth:/usr/bin/xauth"
  "python3-pyftpdlib:/usr/lib/python3/dist-packages/pyftpdlib/__init__.py"
  "openssl:/usr/bin/openssl"
  "imagemagick:/usr/bin/convert-im6.q16"
  "x11-apps:/usr/bin/xwd"
  "clang-format:/usr/bin/clang-format"
  "nsis:/usr/bin/makensis"
  # Chinese, Japanese and Korean glyphs for the translated wizard pages under Wine.
  "fonts-noto-cjk:/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
)

missing=()
for entry in "${packages[@]}"; do
  file=${entry##*:}
  name=${entry%:*}
  [ -e "$file" ] || missing+=("$name")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all prerequisites present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "bootstrap: done"
