# The nlohmann step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_nlohmann() {
  mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/share/pkgconfig"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  cat >"$prefix/share/pkgconfig/nlohmann_json.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include

Name: nlohmann_json
Description: JSON for Modern C++
Version: 3.11.2
Cflags: -I\${includedir}
EOF
}
