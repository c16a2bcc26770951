# The libass step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_libass() {
  local src; src=$(fetch_debian libass)
  (cd "$build" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" "$src/configure" --host=$mingw \
    --prefix="$prefix" CC=$mingw-gcc-posix --enable-shared --disable-static --disable-fontconfig \
    --enable-directwrite && make -j "$jobs" && make install)
}
