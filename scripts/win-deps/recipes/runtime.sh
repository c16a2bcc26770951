# The runtime step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_runtime() {
  local gcc_dir=/usr/lib/gcc/$mingw/12-posix
  mkdir -p "$prefix/bin"
  cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" /usr/$mingw/lib/libwinpthread-1.dll \
    "$prefix/bin/"
}
