# The taglib step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_taglib() {
  local src; src=$(fetch_debian taglib)
  cmake_cross -S "$src" -B "$build" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
    -DWITH_ZLIB=ON
  ninja_install "$build"
}
