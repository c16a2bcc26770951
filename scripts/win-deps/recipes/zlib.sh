# The zlib step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_zlib() {
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  cp /usr/$mingw/lib/zlib1.dll "$prefix/bin/"
  cp /usr/$mingw/lib/libz.dll.a "$prefix/lib/"
  cp /usr/$mingw/include/zlib.h /usr/$mingw/include/zconf.h "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library (Debian libz-mingw-w64-dev $(no_epoch "${debian_binaries[0]#*=}") binaries)
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}
