# Sourced by test.sh: the desktop key ring for the credential-store integration test.  A
# private session bus with an unlocked gnome-keyring-daemon (test password); its address goes
# to the tests as QB_KEYRING_BUS, so only the test that asks for the real store uses it.
qb_start_keyring() {
  local dir="$STATE/keyring"
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  local out
  out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || return 1
  local address pid
  address=$(echo "$out" | sed -n 1p)
  pid=$(echo "$out" | sed -n 2p)
  PIDS+=("$pid")
  (export DBUS_SESSION_BUS_ADDRESS="$address" HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" \
      XDG_RUNTIME_DIR="$dir/run"
   printf 'quillbox-test' | exec gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$dir/log" 2>&1) &
  PIDS+=($!)
  # The daemon is ready once it owns the Secret Service name on the bus.
  local i
  for i in $(seq 1 50); do
    if DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q 'boolean true'; then
      export QB_KEYRING_BUS="$address"
      echo "keyring: session bus $address"
      return 0
    fi
    sleep 0.1
  done
  cat "$dir/log"
  return 1
}
qb_start_keyring
