# The build steps' shared helpers (the toolchain files, the CMake and Meson calls), each
# library's version, and how one step runs. Sourced by scripts/windows-deps; the recipes are
# in recipes/, one a library.

mingw=x86_64-w64-mingw32
toolchain_files() {
  cat >"$work/mingw.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $mingw-gcc-posix)
set(CMAKE_CXX_COMPILER $mingw-g++-posix)
set(CMAKE_RC_COMPILER $mingw-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$mingw $qt_prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  cat >"$work/cross.meson" <<EOF
[binaries]
c = '$mingw-gcc-posix'
cpp = '$mingw-g++-posix'
ar = '$mingw-ar'
strip = '$mingw-strip'
windres = '$mingw-windres'
pkgconfig = 'pkg-config'
[properties]
pkg_config_libdir = '$deps_prefix/lib/pkgconfig'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON "$@"
}
qt_cmake() {
  "$prefix/bin/qt-cmake" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON "$@"
}
meson_cross() {
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" meson setup --cross-file "$work/cross.meson" \
    --prefix="$prefix" --libdir=lib --buildtype=release --default-library=shared "$@"
}
ninja_install() { ninja -C "$1" -j "$jobs" && ninja -C "$1" install; }

library_version() {
  case "$1" in
    runtime) echo "${debian_binaries[2]#*=}" ;;
    zlib) echo "${debian_binaries[0]#*=}" ;;
    nlohmann) echo "${debian_binaries[1]#*=}" ;;
    translations) echo "${debian_binaries[3]#*=}" ;;
    qtbase) debian_pin qt6-base ;;
    qtsvg) echo "$qt_version" ;;
    qcoro) echo 0.8.0 ;;
    qtkeychain) echo 0.13.2 ;;
    *) debian_pin "$1" ;;
  esac
}

# One step's work.
step_body() { "build_$1"; }

# Runs one build step with its output in a log; on failure shows the log's end.
run_step() {
  local name="$1" index="$2" total="$3" started log
  build="$work/build/$name"; log="$work/logs/$name.log"
  case "$qt_libraries" in *" $name "*) prefix=$qt_prefix ;; *) prefix=$deps_prefix ;; esac
  rm -rf "$build"; mkdir -p "$build" "$work/logs"
  say "[$index/$total] $name $(library_version "$name"): building (log: $log)"
  started=$(date +%s)
  # In the background so that errexit holds inside the step.
  (step_body "$name") >"$log" 2>&1 &
  if ! wait $!; then
    tail -n 30 "$log" >&2
    die "building $name failed; the whole log is $log"
  fi
  step_seconds=$(($(date +%s) - started))
  say "[$index/$total] $name: done in $step_seconds s"
}
