#!/usr/bin/env bash
# Configures and builds into build/ (ccache keeps rebuilds on a fresh checkout short).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/verdalis-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Worktrees and fresh clones in other folders share cache entries.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
BUILD_DIR="${BUILD_DIR:-build}"
# A folder configured with other options (an older scripts/test) is configured again, so its
# build is what the options say.
options="-DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_EXTRA_ARGS:-}"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$options" != "$(cat "$BUILD_DIR/.cmake-options" 2>/dev/null)" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" -G Ninja $options
  echo "$options" > "$BUILD_DIR/.cmake-options"
fi
# When files come or go (a merge, a new class), Qt's moc step may not notice on its own:
# make it scan again.
sources=$( (git ls-files -co --exclude-standard src tests 2>/dev/null || find src tests -type f) | sort | md5sum)
if [ "$sources" != "$(cat "$BUILD_DIR/.source-list" 2>/dev/null)" ]; then
  find "$BUILD_DIR" -path '*_autogen/timestamp' -delete
fi
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}"
echo "$sources" > "$BUILD_DIR/.source-list"
