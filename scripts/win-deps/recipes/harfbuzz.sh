# The harfbuzz step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_harfbuzz() {
  local src; src=$(fetch_debian harfbuzz)
  meson_cross "$build" "$src" -Dglib=disabled -Dgobject=disabled -Dcairo=disabled \
    -Dchafa=disabled -Dicu=disabled -Dfreetype=enabled -Dtests=disabled -Dintrospection=disabled \
    -Ddocs=disabled
  ninja_install "$build"
}
