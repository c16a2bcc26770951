# The freetype step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_freetype() {
  local src; src=$(fetch_debian freetype)
  meson_cross "$build" "$src" -Dbrotli=disabled -Dbzip2=disabled -Dharfbuzz=disabled \
    -Dpng=disabled -Dzlib=system -Dtests=disabled
  ninja_install "$build"
}
