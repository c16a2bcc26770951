# The keys of the steps, the cached and prebuilt prefixes they describe, and how a prefix is
# chosen, published and unpacked. Sourced by scripts/windows-deps.

# Each step has a key: a hash of its pinned version, its build step as bash holds it (options,
# source fixes), the helpers every build step uses, and the keys of the steps it builds on. A
# prefix records the key of every step it holds; a step whose key it does not record is rebuilt
# on top of it, and so is every step built on that one.
step_needs() {
  case "$1" in
    taglib|freetype) echo zlib ;;
    harfbuzz) echo freetype ;;
    libass) echo fribidi freetype harfbuzz ;;
    ffmpeg) echo lame zlib ;;
    mpv) echo ffmpeg libass zlib ;;
    qtsvg|qcoro|qtkeychain) echo qtbase ;;
  esac
}

step_text() {
  local name="$1" entry
  echo "$name $(library_version "$name")"
  declare -f "build_$name"
  case "$name" in
    qtbase) declare -f qtbase_fixes qtbase_feature_on ;;
    qtsvg|qcoro|qtkeychain) printf '%s\n' "${upstream_sources[@]}" ;;
  esac
  for entry in "${skipped_patches[@]}"; do
    [ "${entry%%:*}" != "$name" ] || echo "skipped $entry"
  done
  declare -f toolchain_files cmake_cross qt_cmake meson_cross ninja_install
}

declare -A step_keys=()
compute_keys() {
  local name need
  for name in "${all_steps[@]}"; do
    step_keys[$name]=$( { step_text "$name"
      for need in $(step_needs "$name"); do echo "needs $need ${step_keys[$need]:?$need before $name}"; done
    } | sha256sum | cut -c1-16)
  done
}

# The cache folder's name: the Qt version (for people reading the folder names) and a hash of
# every step's key.
cache_key() {
  local name digest
  digest=$(for name in "${all_steps[@]}"; do echo "$name ${step_keys[$name]}"; done | sha256sum | cut -c1-16)
  echo "qt$qt_version-mingw64-posix-$digest"
}

# The keys as a MANIFEST.md records them, one step a line.
print_keys() {
  local name
  for name in "${all_steps[@]}"; do echo "- key $name ${step_keys[$name]}"; done
}

# The keys the recipe gave the prebuilt archives made before their MANIFEST.md recorded any,
# by the archive's sha256.
known_archive_keys() {
  case "$1" in
    e9743e13b00c3bc7588789114f504608a4d1f75ae0be0bec4e12bdc2171a55de) cat <<'KEYS' ;;
runtime 7e20d5014a67e40e
zlib 85bc7e7c5ba78240
nlohmann db885c69dad0881c
sqlite3 b6449ee9c72b54b0
taglib 4482828084a04959
fribidi 57ee200ee7efb0e5
freetype c70c4f15f1927ca0
harfbuzz 5d108e2dbb57cdec
libass 073c819031d62d8f
ffmpeg b18e19117155e280
mpv ff4842dae9a75758
qtbase 0e2d7e3deb67a1d5
qtsvg 59ee5c7d2223abd3
qcoro 3ba1bc56fd6ceac5
qtkeychain 26e6f331d11bef86
KEYS
  esac
}

# "NAME KEY" lines for the steps a manifest's prefix holds: its own records (a later line
# overrides an earlier one, so a section appended for a rebuild holds), else the known ones.
manifest_keys() {
  local manifest="$1" found
  found=$(sed -nE 's/^- key ([a-z0-9]+) ([0-9a-f]{16})$/\1 \2/p' "$manifest")
  [ -n "$found" ] || found=$(known_archive_keys "$(manifest_tarball_sha "$manifest")")
  printf '%s\n' "$found" | awk 'NF == 2 { key[$1] = $2 } END { for (n in key) print n, key[n] }'
}

# The same for a prefix in the cache, from the record publish writes.
prefix_keys() {
  sed -nE 's/^lib ([a-z0-9]+) ([0-9a-f]{16})$/\1 \2/p' "$1/.tavix-win-deps" 2>/dev/null || true
}

# The steps to run on top of a prefix holding the given keys ("NAME KEY" lines on stdin), in
# order.
plan_steps() {
  local -A have=()
  local name k
  while read -r name k; do [ -z "$name" ] || have[$name]=$k; done
  for name in "${all_steps[@]}"; do
    [ "${have[$name]:-}" = "${step_keys[$name]}" ] || echo "$name"
  done
}

# Rough CPU-seconds of each step (ffmpeg's configure and the links run on one core), for saying
# how long a rebuild takes.
step_cpu_seconds() {
  case "$1" in
    qtbase) echo 9000 ;; qtsvg) echo 400 ;; qcoro) echo 250 ;; qtkeychain) echo 60 ;;
    ffmpeg) echo 500 ;; mpv) echo 160 ;; harfbuzz) echo 250 ;; taglib) echo 200 ;;
    sqlite3) echo 90 ;; libass) echo 30 ;; lame) echo 40 ;; freetype) echo 50 ;;
    fribidi) echo 20 ;; *) echo 1 ;;
  esac
}
plan_minutes() {
  local name total=0
  for name in "$@"; do total=$((total + $(step_cpu_seconds "$name"))); done
  echo $(( (total / jobs + 59) / 60 ))
}

# The keys of the prebuilt prefix in shared/ ("NAME KEY" lines), when there is one that can be
# the base: a tarball and a manifest giving its sha256.
shared_base_keys() {
  [ -f "$manifest" ] && [ -f "$tarball" ] && [ -n "$(manifest_tarball_sha "$manifest")" ] || return 1
  manifest_keys "$manifest"
}

# Picks the base that leaves the least to build: shared/'s prebuilt prefix (the one every
# clone and CI has), else a prefix in the cache built or unpacked before. Sets base (a folder,
# or "shared"), base_label and plan (the steps to run on it); fails when there is none.
choose_base() {
  local best_cost=-1 cost candidate keys steps name
  base="" plan=()
  if keys=$(shared_base_keys); then
    mapfile -t steps < <(plan_steps <<<"$keys")
    base=shared; plan=("${steps[@]}")
    best_cost=0
    for candidate in "${steps[@]}"; do best_cost=$((best_cost + $(step_cpu_seconds "$candidate"))); done
  fi
  for candidate in "$cache"/qt*-mingw64-posix-*; do
    [ -f "$candidate/.tavix-win-deps" ] && [ "$candidate" != "$dest" ] || continue
    keys=$(prefix_keys "$candidate")
    [ -n "$keys" ] || continue
    mapfile -t steps < <(plan_steps <<<"$keys")
    cost=0
    for name in "${steps[@]}"; do cost=$((cost + $(step_cpu_seconds "$name"))); done
    if [ $best_cost -lt 0 ] || [ $cost -lt $best_cost ]; then
      base=$candidate; plan=("${steps[@]}"); best_cost=$cost
    fi
  done
  [ -n "$base" ] || return 1
  if [ "$base" = shared ]; then base_label="the prebuilt prefix in $shared/win-deps"; else base_label="$base"; fi
}

# Whether shared/'s prefix can be the base; says what a run would rebuild on top of it.
check_manifest() {
  local keys steps
  keys=$(shared_base_keys) \
    || { say "no prebuilt prefix in $shared/win-deps (its tarball, and a MANIFEST.md giving its sha256)"; return 1; }
  mapfile -t steps < <(plan_steps <<<"$keys")
  if [ ${#steps[@]} -eq ${#all_steps[@]} ]; then
    say "$manifest records none of the recipe's keys: a run would build everything from source"
    return 1
  fi
  if [ ${#steps[@]} -eq 0 ]; then
    say "$manifest records the keys of every step: a run unpacks it as it is"
  else
    say "a run rebuilds ${steps[*]} on top of it (about $(plan_minutes "${steps[@]}") min with $jobs jobs)"
  fi
}

manifest_tarball_sha() {
  sed -nE "s/^([0-9a-f]{64})  $tarball_name.*/\1/p" "$1" | head -n1
}

# The sha256 of shared/'s tarball a cached prefix was made from, if it was.
recorded_base_sha() {
  sed -nE -e 's/^base sha256 ([0-9a-f]{64})$/\1/p' \
    -e 's/^how unpacked from .*\(sha256 ([0-9a-f]{64})\)$/\1/p' "$1/.tavix-win-deps" | head -n1
}

# Whether shared/ now holds a prebuilt prefix other than the one a cached prefix was made from.
prebuilt_changed() {
  local now
  [ -f "$manifest" ] && [ -f "$tarball" ] || return 1
  now=$(manifest_tarball_sha "$manifest")
  [ -n "$now" ] && [ "$now" != "$1" ]
}

# The pinned versions as a MANIFEST.md names them, one a line.
manifest_pins() {
  local entry
  for entry in "${debian_sources[@]}"; do echo "\`${entry%%=*}\` $(no_epoch "${entry#*=}")"; done
  for entry in "${debian_binaries[@]}"; do echo "${entry%%=*} ${entry#*=}"; done
  for entry in "${upstream_sources[@]}"; do echo "${entry%%=*}  src/${entry#*=}"; done
}

# Writes how the prefix was made into it (with the keys of the steps it holds), then moves it
# into place by renames, so a prefix in the cache is always whole. One it replaces is moved
# aside first and removed after.
publish() {
  local staged="$1" how="$2" dest="$3" base_sha="${4:-}" old="" name
  { printf 'key %s\nmade %s\nhow %s\n' "$key" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$how"
    [ -z "$base_sha" ] || echo "base sha256 $base_sha"
    for name in "${all_steps[@]}"; do echo "lib $name ${step_keys[$name]}"; done
  } >"$staged/.tavix-win-deps"
  if [ -e "$dest" ]; then
    old=$(mktemp -d "$cache/.old-XXXXXX")
    mv -T "$dest" "$old/prefix" 2>/dev/null || true
  fi
  if ! mv -T "$staged" "$dest" 2>/dev/null; then
    [ -f "$dest/.tavix-win-deps" ] || die "could not move the prefix into $dest"
  fi
  [ -z "$old" ] || rm -rf "$old"
}

# Unpacks shared/'s tarball, checked against the sha256 its manifest gives, into a new folder
# of the cache: sets unpack_tmp (that folder, removed on exit), unpacked (the prefix in it)
# and unpacked_sha.
unpack_shared() {
  local want got
  want=$(manifest_tarball_sha "$manifest")
  [ -n "$want" ] || die "$manifest gives no sha256 for $tarball_name"
  got=$(sha256_of "$tarball")
  [ "$got" = "$want" ] || die "$tarball has sha256 $got, but the manifest says $want: refusing it (a damaged copy?); scripts/windows-deps --from-source builds the prefix instead"
  say "unpacking $tarball"
  mkdir -p "$cache"
  unpack_tmp=$(mktemp -d "$cache/.unpack-XXXXXX")
  trap 'rm -rf "$unpack_tmp"' EXIT
  tar -xJf "$tarball" -C "$unpack_tmp" || die "could not unpack $tarball"
  [ -f "$unpack_tmp/win-deps/lib/cmake/Qt6/qt.toolchain.cmake" ] \
    || die "$tarball holds no win-deps/lib/cmake/Qt6/qt.toolchain.cmake"
  unpacked="$unpack_tmp/win-deps" unpacked_sha=$got
}

unpack_prebuilt() {
  local dest="$1"
  unpack_shared
  publish "$unpacked" "unpacked from $tarball (sha256 $unpacked_sha)" "$dest" "$unpacked_sha"
  rm -rf "$unpack_tmp"
  trap - EXIT
}
