# Shared by the bench scripts: a private X server with openbox and a private sound server with
# a null sink, a private session bus, all under one runtime folder that is removed on exit. Source
# it; it sets DISPLAY, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR, and points every
# peer of the program at an unreachable loopback port (nothing may leave the machine).
bench_runtime=$(mktemp -d /tmp/tavix-bench-XXXXXX)
chmod 700 "$bench_runtime"
export XDG_RUNTIME_DIR="$bench_runtime"
bench_pids=()
# The servers' own ends are no failure of the benchmark: it keeps its status.
bench_cleanup() {
  local status=$?
  set +e
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${bench_pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$bench_runtime"
  exit "$status"
}
trap bench_cleanup EXIT

bench_start_x() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$bench_runtime/display" 2>/dev/null &
  bench_pids+=($!)
  for _ in $(seq 100); do [ -s "$bench_runtime/display" ] && break; sleep 0.05; done
  [ -s "$bench_runtime/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$bench_runtime/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  bench_pids+=($!)
  sleep 0.5
}

bench_start_pulse() {
  mkdir -p "$bench_runtime/pulse/home"
  HOME="$bench_runtime/pulse/home" PULSE_RUNTIME_PATH="$bench_runtime/pulse" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --log-target=stderr --log-level=error \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$bench_runtime/pulse/native" \
    -L "module-null-sink sink_name=tavix_null" 2>"$bench_runtime/pulse/log" &
  bench_pids+=($!)
  export PULSE_SERVER="unix:$bench_runtime/pulse/native"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "bench: the sound server did not start" >&2; cat "$bench_runtime/pulse/log" >&2; exit 1
}

# A desktop has a session bus: without one, Qt and libsecret autolaunch a bus of their own on first
# use, a cost no user pays.
bench_start_bus() {
  dbus-daemon --session --nofork --address="unix:path=$bench_runtime/bus" >/dev/null 2>&1 &
  bench_pids+=($!)
  for _ in $(seq 100); do [ -S "$bench_runtime/bus" ] && break; sleep 0.05; done
  [ -S "$bench_runtime/bus" ] || { echo "bench: the session bus did not start" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$bench_runtime/bus"
}

for peer in HOSTED_SERVICE MUSIC_SERVER LRCLIB SPOTIFY_WEB SPOTIFY_API SPOTIFY_ACCOUNTS YOUTUBE \
  YOUTUBE_IMAGES WEB_SEARCH; do
  export "TAVIX_ENDPOINT_$peer=http://127.0.0.1:9"
done

# Installs Debian packages the benchmarks compare against (never the test script's business).
bench_need() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The median of the numbers on stdin.
bench_median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench_tone_flac FILE SECONDS: a 440 Hz tone, 16-bit stereo at 44.1 kHz, as FLAC.
bench_tone_flac() {
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=$2" \
    -ac 2 -sample_fmt s16 -c:a flac "$1"
}
