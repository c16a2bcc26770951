# The qtkeychain step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_qtkeychain() {
  local src; src=$(fetch_upstream qtkeychain-0.13.2.tar.gz)
  qt_cmake -S "$src" -B "$build" -DBUILD_WITH_QT6=ON -DUSE_CREDENTIAL_STORE=ON \
    -DBUILD_TEST_APPLICATION=OFF -DBUILD_TRANSLATIONS=ON
  ninja_install "$build"
}
