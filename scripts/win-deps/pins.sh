# What scripts/windows-deps builds: the pinned versions and the order of the steps. Sourced by it.

qt_version=6.4.2
# Debian source packages, as `apt-get source` takes them (epoch included).
debian_sources=(
  qt6-base=6.4.2+dfsg-10
  taglib=1.13-2+deb12u1
  sqlite3=3.40.1-2+deb12u2
  fribidi=1.0.8-2.1
  freetype=2.12.1+dfsg-5+deb12u4
  harfbuzz=6.0.0+dfsg-3
  libass=1:0.17.1-1+deb12u1
  lame=3.100-6
  ffmpeg=7:5.1.9-0+deb12u1
  mpv=0.35.1-4
)
# Debian binary packages whose files are copied in as they are.
debian_binaries=(
  libz-mingw-w64-dev=1.2.13+dfsg-1
  nlohmann-json3-dev=3.11.2-2
  gcc-mingw-w64-x86-64-posix-runtime=12.2.0-14+deb12u1+25.2+b1
  qt6-translations-l10n=6.4.2-1
)
# Upstream sources in shared/win-deps/src/, by their sha256.
upstream_sources=(
  603dd64692978d60e3e5b3cd37c27bf95a2fce7e2b1a14248f555cbbd9a2d94b=qtsvg-everywhere-src-6.4.2.tar.gz
  49b9e04c88e035edac571f18ba23a6cb3cf575de3b798894f320d9414d5c6d40=qcoro-0.8.0.tar.gz
  8ef588d049dca60f857a9036bce31f96f9310fa38892338a487f1245c234c9e8=qcoro-mingw-export-nested.patch
  a281d1663dc7d85039a63e130daed30162128213719dd11e7817cf7b69be14f3=qtkeychain-0.13.2.tar.gz
)
# Debian patches left out of the cross build: each is for Debian's Linux packaging alone.
# taglib: builds against Debian's system utf8cpp headers, which a mingw build does not see; the
# library's own copy of the same headers is used instead.
skipped_patches=(
  taglib:0001-Use-system-libutf8cpp-library.patch
)
# The order of a full build; each name has a build_NAME function below. Qt's modules go into a
# prefix of their own and the rest into another, merged at the end with the files copied in
# (runtime, zlib, nlohmann): in one prefix, Qt SVG would take zlib's header instead of Qt's own.
libraries=(sqlite3 taglib fribidi freetype harfbuzz libass lame ffmpeg mpv qtbase qtsvg qcoro qtkeychain)
qt_libraries=" qtbase qtsvg qcoro qtkeychain "
copied_parts=(runtime zlib nlohmann translations)
# Every step, in the order a rebuild on top of a prefix runs them.
all_steps=("${copied_parts[@]}" "${libraries[@]}")
# Debian packages a build from source needs on the build machine.
build_tools=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
  libz-mingw-w64 debian-archive-keyring
  cmake ninja-build meson nasm pkgconf make perl python3 tcl patch xz-utils dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  nlohmann-json3-dev libwine-dev qt6-translations-l10n
)
