# The mpv step of scripts/windows-deps (sourced by it): builds into $prefix ($qt_prefix or
# $deps_prefix) from $build, a fresh folder.

build_mpv() {
  local src; src=$(fetch_debian mpv)
  meson_cross "$build" "$src" -Dlibmpv=true -Dcplayer=false -Dbuild-date=false -Dlua=disabled \
    -Djavascript=disabled -Dlibarchive=disabled -Dlibbluray=disabled -Duchardet=disabled \
    -Drubberband=disabled -Dlcms2=disabled -Dvapoursynth=disabled -Dlibplacebo=disabled \
    -Dvulkan=disabled -Dshaderc=disabled -Dspirv-cross=disabled -Dd3d11=disabled \
    -Ddirect3d=disabled -Dgl=disabled -Degl-angle=disabled -Dd3d-hwaccel=disabled \
    -Dd3d9-hwaccel=disabled -Djpeg=disabled -Dzimg=disabled -Dzlib=enabled -Diconv=disabled \
    -Dlibavdevice=disabled -Dmanpage-build=disabled -Dwasapi=enabled -Dcplugins=disabled
  ninja_install "$build"
}
