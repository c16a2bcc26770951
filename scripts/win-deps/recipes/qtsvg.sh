# The qtsvg step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_qtsvg() {
  local src; src=$(fetch_upstream qtsvg-everywhere-src-$qt_version.tar.gz)
  qt_cmake -S "$src" -B "$build" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  ninja_install "$build"
}
