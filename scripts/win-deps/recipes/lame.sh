# The lame step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

# lame's symbol list names lame_init_old, which is static in its source; a Windows link exports
# from the list and stops at it. Only the library is built (spotDL's mp3 output goes through
# ffmpeg's libmp3lame encoder).
build_lame() {
  local src; src=$(fetch_debian lame)
  sed -i '/^lame_init_old$/d' "$src/include/libmp3lame.sym"
  (cd "$build" && "$src/configure" --host=$mingw --prefix="$prefix" CC=$mingw-gcc-posix \
    --enable-shared --disable-static --disable-frontend --disable-gtktest && make -j "$jobs" \
    && make install)
  rm -rf "$prefix/share/doc/lame" "$prefix/share/man/man1/lame.1"
}
