# The qtbase step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

# Qt's own tools come from Debian's Qt of the same version on the build machine. Tablet events
# and dynamic GL are off: the tablet header is not in Debian's tarball, and dynamic GL needs the
# OpenGL that is off. Should either still come out on, the older source fixes are applied.
build_qtbase() {
  local src; src=$(fetch_debian qt6-base)
  local configure=(cmake -G Ninja -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_testlib=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
    -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_glib=OFF -DFEATURE_icu=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF)
  "${configure[@]}"
  qtbase_fixes "$src"
  ninja_install "$build"
}

qtbase_feature_on() { grep -q "^QT_FEATURE_$1:INTERNAL=ON" "$build/CMakeCache.txt"; }

qtbase_fixes() {
  local src="$1"
  if qtbase_feature_on tabletevent && [ ! -f "$src/src/3rdparty/wintab/wintab.h" ]; then
    say "qtbase: tablet events stayed on; adding the wintab headers from Wine"
    mkdir -p "$src/src/3rdparty/wintab"
    cp /usr/include/wine/wine/windows/pktdef.h "$src/src/3rdparty/wintab/"
    # Wine's header uses Winelib macros; mingw has none.
    { sed -n '1,/^#define __WINE_WINTAB_H/p' /usr/include/wine/wine/windows/wintab.h
      cat <<'EOF'
#ifndef API
# define API WINAPI
#endif
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(func) func##W
# else
#  define WINELIB_NAME_AW(func) func##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
EOF
      sed -n '/^#define __WINE_WINTAB_H/,$p' /usr/include/wine/wine/windows/wintab.h | tail -n +2
    } >"$src/src/3rdparty/wintab/wintab.h"
  fi
  if qtbase_feature_on dynamicgl && ! qtbase_feature_on opengl; then
    say "qtbase: dynamic GL stayed on without OpenGL; guarding its uses"
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
      "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
  fi
}
