# Sourced by test.sh: DNS-SD for the device-discovery test.  avahi-daemon on a private D-Bus
# system bus, restricted to the loopback interface, and avahi-publish announcing one test
# device whose sync server the test itself runs on 127.0.0.1.  The daemon gets a private
# /run/avahi-daemon (a mount namespace of its own), so it neither meets a system daemon nor
# another run on the same machine; the device name carries a random part for the same reason.
# Exported for the test: QB_AVAHI_BUS (the bus address; the test sets DBUS_SYSTEM_BUS_ADDRESS
# from it), QB_AVAHI_RECORD (the announced record name), QB_AVAHI_PORT (where the test's sync
# server must listen) and QB_AVAHI_PAIRING (the device's pairing number).
# Waits up to 5 s for a line holding TEXT in FILE, written by the process PID; 1 when it does not
# come (the file is shown then).
qb_wait_for_line() {
  local file=$1 text=$2 pid=$3 i
  for i in $(seq 1 100); do
    grep -q "$text" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "$text" "$file" 2>/dev/null && return 0
  cat "$file"
  return 1
}

qb_start_avahi() {
  local dir="$STATE/avahi"
  # The daemon needs a mount namespace of its own for its runtime folder, which takes root: on a
  # machine where the tests run as another user it is not started, and the test that needs it
  # says why it is skipped.
  if [ "$(id -u)" -ne 0 ]; then
    echo "avahi: not started: avahi-daemon needs root here (a private /run/avahi-daemon); the DNS-SD test is skipped"
    return 0
  fi
  mkdir -p "$dir" /run/avahi-daemon 2>/dev/null
  command -v avahi-daemon >/dev/null && command -v avahi-publish >/dev/null && command -v unshare >/dev/null \
    || { echo "avahi: avahi-daemon, avahi-publish or unshare is missing"; return 1; }

  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="org.freedesktop.Avahi"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  cat >"$dir/avahi-daemon.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF

  local out address pid
  out=$(dbus-daemon --config-file="$dir/bus.conf" --fork --nopidfile --print-address=1 --print-pid=1) || return 1
  address=$(echo "$out" | sed -n 1p)
  pid=$(echo "$out" | sed -n 2p)
  PIDS+=("$pid")

  DBUS_SYSTEM_BUS_ADDRESS="$address" unshare -m sh -c \
    'mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon -f "$1" --no-drop-root --no-chroot --no-rlimits --no-proc-title' \
    avahi "$dir/avahi-daemon.conf" >"$dir/daemon.log" 2>&1 &
  PIDS+=($!)
  qb_wait_for_line "$dir/daemon.log" 'Server startup complete' "${PIDS[-1]}" || return 1

  # The device: a 31-byte name, its 8-byte identifier, the check of its pairing number (the
  # MD5 digest of the number's two low bytes, digest bytes 8 to 15 in upper-case hex).
  local pairing=$(( (RANDOM % 60000) + 1000 ))
  local name id check record port
  name=$(printf '%-31s' "QB Test $RANDOM$RANDOM")
  id=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n' | tr 'a-f' 'A-F')
  check=$(printf "$(printf '\\x%02x\\x%02x' $((pairing & 255)) $(((pairing >> 8) & 255)))" | md5sum \
    | cut -c17-32 | tr 'a-f' 'A-F')
  record="$name$id$check"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') \
    || return 1
  DBUS_SYSTEM_BUS_ADDRESS="$address" avahi-publish -s "$record" _bwrpc._tcp "$port" >"$dir/publish.log" 2>&1 &
  PIDS+=($!)
  qb_wait_for_line "$dir/publish.log" 'Established under name' "${PIDS[-1]}" || return 1

  export QB_AVAHI_BUS="$address" QB_AVAHI_RECORD="$record" QB_AVAHI_PORT="$port" QB_AVAHI_PAIRING="$pairing"
  echo "avahi: system bus $address, device \"$record\" on port $port"
  return 0
}
qb_start_avahi
