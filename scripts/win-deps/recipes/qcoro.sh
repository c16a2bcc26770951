# The qcoro step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

# Without the export patch, GCC does not export the nested classes of an exported class, and
# every co_await on a timer, reply or device fails to link.
build_qcoro() {
  local src; src=$(fetch_upstream qcoro-0.8.0.tar.gz)
  if [ ! -f "$src/.mingw-export-applied" ]; then
    patch -d "$src" -p1 -s <"$(upstream_file qcoro-mingw-export-nested.patch)"
    touch "$src/.mingw-export-applied"
  fi
  qt_cmake -S "$src" -B "$build" -DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF
  ninja_install "$build"
}
