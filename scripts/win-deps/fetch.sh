# Fetching the sources: Debian's source and binary packages through a private apt, upstream
# tarballs from shared/. Sourced by scripts/windows-deps.

work_dir() { echo "$cache/work-$key"; }

# apt with a source list, state and cache of its own: the system's configuration stays as it is.
apt_dir="$cache/apt"
apt_private() {
  apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
    -o APT::Sandbox::User=root "$@"
}
apt_updated=0
apt_update() {
  [ $apt_updated = 1 ] && return
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || die "no $keyring (package debian-archive-keyring): cannot check Debian's sources"
  cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  say "reading Debian's source index"
  apt_private update -qq >&2 || die "apt-get update of the deb-src list in $apt_dir failed: no Debian source archive, no build from source"
  apt_updated=1
}

debian_pin() {
  local entry
  for entry in "${debian_sources[@]}"; do
    [ "${entry%%=*}" = "$1" ] && { echo "${entry#*=}"; return; }
  done
  die "no pinned Debian source package $1"
}

# Some mirrors serve a security update's own files but neither its .dsc nor the .orig tarball it
# shares with the release. Then each file the signed index names is fetched by apt's helper,
# from its place or else from the same path in the release's pool, checked against the index's
# sha256.
fetch_debian_files() {
  local name="$1" version="$2" dl="$3" uri file size sum place
  while read -r uri file size sum; do
    uri=${uri//\'/}
    [ ! -f "$dl/$file" ] || continue
    for place in "$uri" "${uri/\/debian-security\/pool\/updates\//\/debian\/pool\/}"; do
      /usr/lib/apt/apt-helper -qq download-file "$place" "$dl/$file" "$sum" >/dev/null 2>&1 && break
      rm -f "$dl/$file"
    done
    [ -f "$dl/$file" ] || [[ "$file" == *.dsc ]] || die "could not fetch $file of $name $version (sha256 ${sum#SHA256:})"
  done < <(apt_private source --print-uris -qq "$name=$version")
}

# Unpacks what fetch_debian_files got: by dpkg-source when the .dsc came, else as dpkg-source
# unpacks a 3.0 (quilt) package: the .orig tarball, debian/ over it, then its series of patches.
unpack_debian_files() {
  local name="$1" version="$2" dl="$3" dir="$4" upstream patch
  if [ -f "$dl/${name}_$(no_epoch "$version").dsc" ]; then
    dpkg-source -x "$dl/${name}_$(no_epoch "$version").dsc" "$dir" >&2; return
  fi
  upstream=$(no_epoch "$version"); upstream=${upstream%-*}
  mkdir -p "$dir"
  tar -xf "$(ls "$dl/${name}_$upstream.orig.tar."* | grep -v '\.asc$' | head -n1)" -C "$dir" --strip-components=1
  tar -xf "$(ls "$dl/${name}_$(no_epoch "$version").debian.tar."* | head -n1)" -C "$dir"
  [ -f "$dir/debian/patches/series" ] || return 0
  while read -r patch _; do
    [ -n "$patch" ] && [[ "$patch" != \#* ]] || continue
    patch -d "$dir" -p1 -s <"$dir/debian/patches/$patch" >&2
  done <"$dir/debian/patches/series"
}

# Fetches a Debian source package and unpacks it with dpkg-source, which applies Debian's
# patches; a skipped patch is taken out again. Prints the source folder.
fetch_debian() {
  local name="$1" version dir dl entry patch
  version=$(debian_pin "$name")
  dir="$(work_dir)/src/$name-$(no_epoch "$version")"
  if [ ! -d "$dir" ]; then
    apt_update
    dl="$(work_dir)/src/download"
    mkdir -p "$dl"
    say "$name: fetching Debian source $version"
    rm -rf "$dir.tmp"
    if (cd "$dl" && apt_private source -qq --download-only "$name=$version") >&2 2>&1; then
      dpkg-source -x "$dl/${name}_$(no_epoch "$version").dsc" "$dir.tmp" >&2
    else
      say "$name: apt-get source $name=$version failed; fetching its files one by one"
      fetch_debian_files "$name" "$version" "$dl"
      unpack_debian_files "$name" "$version" "$dl" "$dir.tmp"
    fi
    for entry in "${skipped_patches[@]}"; do
      [ "${entry%%:*}" = "$name" ] || continue
      patch=${entry#*:}
      say "$name: taking out Debian patch $patch"
      patch -d "$dir.tmp" -R -p1 -s <"$dir.tmp/debian/patches/$patch" >&2
    done
    mv -T "$dir.tmp" "$dir"
  fi
  echo "$dir"
}

upstream_file() {
  local entry sha file
  for entry in "${upstream_sources[@]}"; do
    sha=${entry%%=*}; file=${entry#*=}
    [ "$file" = "$1" ] || continue
    local path="$shared/win-deps/src/$file"
    [ -f "$path" ] || die "no $path: the upstream source of $file comes from shared/win-deps/src/"
    [ "$(sha256_of "$path")" = "$sha" ] || die "$path does not have the pinned sha256 $sha"
    echo "$path"; return
  done
  die "no pinned upstream file $1"
}

# Unpacks an upstream tarball (one top folder) and prints the folder.
fetch_upstream() {
  local file="$1" dir
  dir="$(work_dir)/src/${file%.tar.gz}"
  if [ ! -d "$dir" ]; then
    local tarball; tarball=$(upstream_file "$file")
    mkdir -p "$dir.tmp"
    tar -xzf "$tarball" -C "$dir.tmp" --strip-components=1
    mv -T "$dir.tmp" "$dir"
  fi
  echo "$dir"
}
