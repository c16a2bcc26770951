# The fribidi step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_fribidi() {
  local src; src=$(fetch_debian fribidi)
  meson_cross "$build" "$src" -Ddocs=false
  ninja_install "$build"
}
