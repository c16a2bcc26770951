# Packaging a staged prefix, rebuilding steps on top of a base, a build from source. Sourced by
# scripts/windows-deps.

# Makes the staged prefix work from wherever it is unpacked or moved; the folders its parts were
# installed into follow it.
package() {
  local p="$1" f old; shift
  local olds=("$@")
  say "packaging: relocation edits, strip"
  rm -f "$p"/lib/*.la
  for f in "$p/bin" "$p/plugins"; do
    [ ! -d "$f" ] || find "$f" -name '*.dll' -exec $mingw-strip --strip-unneeded {} +
  done
  for f in "$p"/lib/pkgconfig/*.pc "$p"/share/pkgconfig/*.pc; do
    [ -f "$f" ] || continue
    sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e "s|-L/usr/$mingw/lib -lz|-lz|g" "$f"
    for old in "${olds[@]}"; do sed -i "s|$old|\${prefix}|g" "$f"; done
  done
  # Qt 6.4.2 leaves a generator expression's end in this file's flags.
  f="$p/lib/pkgconfig/Qt6Platform.pc"
  [ ! -f "$f" ] || sed -i -e 's/-D_UNICODE>/-DUNICODE -D_UNICODE/' -e 's/-DUNICODE -DUNICODE /-DUNICODE /' "$f"
  f="$p/lib/cmake/harfbuzz/harfbuzz-config.cmake"
  if [ -f "$f" ]; then
    sed -i -e '/^set(_harfbuzz_prefix /d' \
      -e "1i get_filename_component(_harfbuzz_prefix \"\${CMAKE_CURRENT_LIST_DIR}/../../..\" ABSOLUTE)" "$f"
    for old in "${olds[@]}"; do sed -i "s|$old|\${_harfbuzz_prefix}|g" "$f"; done
  fi
  f="$p/bin/taglib-config.cmd"
  if [ -f "$f" ]; then
    for old in "${olds[@]}"; do
      sed -i -e "s|$old/lib|%~dp0..\\\\lib|g" -e "s|$old/include/taglib|%~dp0..\\\\include\\\\taglib|g" \
        -e "s|$old/include|%~dp0..\\\\include|g" -e "s|$old|%~dp0..|g" "$f"
    done
  fi
  # The Qt toolchain file loads the mingw one beside it, which finds the prefix from its place.
  if [ -f "$p/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    sed -e "s|^set(CMAKE_FIND_ROOT_PATH .*|get_filename_component(_win_deps_prefix \"\${CMAKE_CURRENT_LIST_DIR}/../../..\" ABSOLUTE)\nset(CMAKE_FIND_ROOT_PATH /usr/$mingw \"\${_win_deps_prefix}\")|" \
      "$work/mingw.cmake" >"$p/lib/cmake/Qt6/mingw-w64-x86_64-posix.toolchain.cmake"
    sed -i "s|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file \"\${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-posix.toolchain.cmake\")|" \
      "$p/lib/cmake/Qt6/qt.toolchain.cmake"
  fi
  local left
  for old in "${olds[@]}"; do
    left=$(grep -rlI --exclude='*.prl' --exclude='*.pri' --exclude=target_qt.conf \
      --exclude=QtBuildInternalsExtra.cmake -F "$old" "$p" || true)
    [ -z "$left" ] || say "packaging: these files still name $old: $left"
  done
}

build_tools_present() {
  local p missing=()
  for p in "${build_tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  say "installing the build tools: ${missing[*]}"
  local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"; } >&2 \
    || die "could not install the build tools (${missing[*]}) from Debian: no build from source"
}

warn_binary_versions() {
  local entry name want have
  for entry in "${debian_binaries[@]}"; do
    name=${entry%%=*}; want=${entry#*=}
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null || true)
    [ "$have" = "$want" ] || say "warning: $name is $have here, the recipe pins $want"
  done
}

# The Qt prefix and the deps prefix side by side in one, with the copied parts added.
merge() {
  local both
  both=$(comm -12 <(cd "$qt_prefix" && find . ! -type d | sort) <(cd "$deps_prefix" && find . ! -type d | sort))
  [ -z "$both" ] || die "the Qt and the deps prefix both have: $both"
  say "merging the Qt prefix, the deps prefix and ${copied_parts[*]}"
  prefix="$work/win-deps"
  rm -rf "$prefix"; mkdir -p "$prefix"
  cp -a "$qt_prefix/." "$deps_prefix/." "$prefix/"
  build_runtime; build_zlib; build_nlohmann; build_translations
}

# The manifest's section on the steps a run built: each with its version, key, time and build
# step, then the keys of every step the prefix now holds (what the next run reads).
manifest_section() {
  local title="$1" name; shift
  echo
  echo "## $title"
  echo
  echo "By \`scripts/windows-deps\` on $(date -u +%Y-%m-%dT%H:%M:%SZ), $jobs jobs. Rebuilt, in order:"
  for name in "$@"; do
    echo
    echo "### $name $(library_version "$name")"
    echo "- key \`${step_keys[$name]}\`; built in $(cat "$work/done/$name" 2>/dev/null || echo '?') s"
    echo '```bash'
    declare -f "build_$name"
    echo '```'
  done
  echo
  echo "Keys of the prefix's libraries (a library whose key is not the recipe's is rebuilt on top of it):"
  echo
  print_keys
}

# Runs the given steps on a copy of the base (shared/'s prefix or a cached one) into the cache.
# The copy is in the work folder of this key, so an interrupted rebuild resumes after its last
# finished step.
rebuild_on_base() {
  local dest="$1" total=$# i=0 name base_sha="" manifest_text
  shift; total=$#
  local steps=("$@")
  work=$(work_dir)
  local staged="$work/win-deps" wanted="$base"
  [ "$base" != shared ] || wanted="shared $(manifest_tarball_sha "$manifest")"
  if [ ! -f "$work/base" ] || [ "$(cat "$work/base")" != "$wanted" ] || [ ! -d "$staged" ]; then
    rm -rf "$work"; mkdir -p "$work/done"
    if [ "$base" = shared ]; then
      unpack_shared
      mv -T "$unpacked" "$staged"
      rm -rf "$unpack_tmp"; trap - EXIT
      cat "$manifest" >"$staged/MANIFEST.md"
    else
      say "copying $base"
      cp -a "$base" "$staged"
      rm -f "$staged/.tavix-win-deps"
    fi
    echo "$wanted" >"$work/base"
  fi
  [ "$base" != shared ] || base_sha=$(manifest_tarball_sha "$manifest")
  qt_prefix=$staged; deps_prefix=$staged
  build_tools_present
  warn_binary_versions
  toolchain_files
  for name in "${steps[@]}"; do
    i=$((i + 1))
    if [ -f "$work/done/$name" ]; then
      say "[$i/$total] $name: built before"; continue
    fi
    run_step "$name" $i $total
    echo "$step_seconds" >"$work/done/$name"
  done
  prefix=$staged
  package "$staged" "$staged"
  manifest_text=$(manifest_section "Rebuilt on top of $base_label" "${steps[@]}")
  printf '%s\n' "$manifest_text" >>"$staged/MANIFEST.md"
  publish "$staged" "rebuilt ${steps[*]} on top of $base_label" "$dest" "$base_sha"
  rm -rf "$work"
}

build_from_source() {
  local dest="$1" total=${#libraries[@]} i=0 name manifest_text
  work=$(work_dir); qt_prefix="$work/qt"; deps_prefix="$work/deps"
  say "building the prefix from source in $work (about 3.5 CPU-hours; $jobs jobs)"
  build_tools_present
  warn_binary_versions
  mkdir -p "$work/done" "$qt_prefix" "$deps_prefix"
  toolchain_files
  for name in "${libraries[@]}"; do
    i=$((i + 1))
    if [ -f "$work/done/$name" ]; then
      say "[$i/$total] $name: built before"; continue
    fi
    run_step "$name" $i $total
    echo "$step_seconds" >"$work/done/$name"
  done
  merge
  package "$prefix" "$qt_prefix" "$deps_prefix"
  manifest_text=$(manifest_section "Built from source" "${libraries[@]}")
  { echo "# tavix-win-deps-mingw64-posix, built from Debian's sources"; printf '%s\n' "$manifest_text"; } \
    >"$prefix/MANIFEST.md"
  publish "$prefix" "built from source by scripts/windows-deps" "$dest"
  rm -rf "$work"
}
