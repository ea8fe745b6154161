#!/usr/bin/env bash
# Runs one command with a private system bus and a real polkitd, then stops both.
#
#   system-bus.sh [--root DIR] [--approve USER BUNDLE] [--] COMMAND [ARGS...]
#
# Everything happens in a private mount namespace: a sandbox folder is bind-mounted over
# /usr/share/polkit-1/actions (polkitd reads its actions only there) and over /run/dbus (setuid
# programs such as pkexec ignore DBUS_SYSTEM_BUS_ADDRESS and use the fixed socket), so the
# machine's own rights and bus are never touched. The command sees:
#   OV_SYSTEM_ROOT           the sandbox root; the bus's service and policy folders lie inside it
#   DBUS_SYSTEM_BUS_ADDRESS  the private bus
#   OV_TEST_USER             an ordinary user for the refused cases
#   OV_TEST_ATTACKERS        four more ordinary users, blank-separated, who play other local users
#   OV_APPROVED_USER         the user of --approve, when given
# The ordinary users are system users without a home, created when missing.
#
#   --root DIR             the sandbox root is DIR, an existing folder that is kept afterwards,
#                          instead of a fresh one that is removed at the end
#   --approve USER BUNDLE  approves as an administrator would, for USER alone: every action of
#                          the helper (com.orvanta.ov-installationhelper.*) and, through pkexec,
#                          the installation and removal tools of the application bundle BUNDLE
#                          (a relative BUNDLE lies below the sandbox root). USER is created like
#                          the ordinary users when missing. The polkit rule lies in a sandbox
#                          folder bind-mounted over /etc/polkit-1/rules.d, so it exists inside the
#                          namespace only.
# Needs root; exits 77 (skipped) otherwise. Listing gtest cases needs no services.
set -euo pipefail

arguments=("$@")
givenRoot=
approveUser=
approveBundle=
while [ $# -gt 0 ]; do
  case "$1" in
  --root)
    [ $# -ge 2 ] && [ -d "$2" ] || { echo "system-bus: --root needs an existing folder" >&2; exit 2; }
    givenRoot=$(cd "$2" && pwd)
    shift 2
    ;;
  --approve)
    [ $# -ge 3 ] || { echo "system-bus: --approve needs a user and a bundle" >&2; exit 2; }
    approveUser=$2
    approveBundle=$3
    shift 3
    ;;
  --)
    shift
    break
    ;;
  *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--root DIR] [--approve USER BUNDLE] [--] COMMAND [ARGS...]" >&2; exit 2; }

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

if [ "$(id -u)" -ne 0 ]; then
  echo "system-bus: needs root (bus activation as root, polkitd, private mounts); skipped" >&2
  exit 77
fi

if [ -z "${OV_BUS_NAMESPACE:-}" ]; then
  if ! unshare --mount --propagation private -- true 2>/dev/null; then
    echo "system-bus: no private mount namespace here (unshare --mount); skipped" >&2
    exit 77
  fi
  # The namespace left behind, where nothing may be mounted.
  OV_BUS_NAMESPACE=$(readlink /proc/self/ns/mnt)
  export OV_BUS_NAMESPACE
  exec unshare --mount --propagation private -- "$0" "${arguments[@]}"
fi
if [ "$(readlink /proc/self/ns/mnt)" = "$OV_BUS_NAMESPACE" ]; then
  echo "system-bus: still in the mount namespace it was to leave; nothing mounted" >&2
  exit 1
fi

testUser=kqhelpertest
attackers="kqattacker1 kqattacker2 kqattacker3 kqattacker4"
# Another run may be creating the same users meanwhile.
ensureUser() {
  if ! id "$1" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1" \
      2>/dev/null || id "$1" >/dev/null
  fi
}
for user in $testUser $attackers; do
  ensureUser "$user"
done

if [ -n "$givenRoot" ]; then
  sandbox=$givenRoot
else
  sandbox=$(mktemp -d /tmp/kqbus-XXXXXX)
  chmod 755 "$sandbox"
fi
busPid=
polkitPid=

stopServices() {
  # The helper started by bus activation runs until the bus goes; end it with its bus.
  if [ -n "$busPid" ]; then
    for pid in $(pgrep -P "$busPid" 2>/dev/null || true); do kill "$pid" 2>/dev/null || true; done
  fi
  [ -n "$polkitPid" ] && kill "$polkitPid" 2>/dev/null || true
  [ -n "$busPid" ] && kill "$busPid" 2>/dev/null || true
  [ -n "$polkitPid" ] && wait "$polkitPid" 2>/dev/null || true
  [ -n "$busPid" ] && wait "$busPid" 2>/dev/null || true
  umount /usr/share/polkit-1/actions 2>/dev/null || true
  umount /run/dbus 2>/dev/null || true
  if [ -n "$approveUser" ]; then
    umount /etc/polkit-1/rules.d 2>/dev/null || true
  fi
  [ -n "$givenRoot" ] || rm -rf "$sandbox"
}
# The services end with this script even when it is killed outright (--pdeathsig).
trap stopServices EXIT
trap 'exit 130' INT TERM

mkdir -p "$sandbox/run/dbus" "$sandbox/usr/share/dbus-1/system-services" \
  "$sandbox/usr/share/dbus-1/system.d" "$sandbox/usr/share/polkit-1/actions"
chmod -R 755 "$sandbox/run" "$sandbox/usr"
# polkitd's own actions (pkexec's among them) stay available inside the sandbox.
cp /usr/share/polkit-1/actions/*.policy "$sandbox/usr/share/polkit-1/actions/" 2>/dev/null || true

cat >"$sandbox/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$sandbox/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$sandbox/usr/share/dbus-1/system-services</servicedir>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
    <allow send_destination="org.freedesktop.PolicyKit1"/>
  </policy>
  <!-- polkitd changes to its own user after start. -->
  <policy user="polkitd">
    <allow own="org.freedesktop.PolicyKit1"/>
    <allow send_interface="org.freedesktop.PolicyKit1.AuthenticationAgent"/>
  </policy>
  <includedir>$sandbox/usr/share/dbus-1/system.d</includedir>
</busconfig>
EOF

if [ -n "$approveUser" ]; then
  ensureUser "$approveUser"
  case "$approveBundle" in
  /*) ;;
  *) approveBundle="$sandbox/$approveBundle" ;;
  esac
  mkdir -p "$sandbox/etc/polkit-1/rules.d"
  chmod 755 "$sandbox/etc" "$sandbox/etc/polkit-1" "$sandbox/etc/polkit-1/rules.d"
  # The user and the bundle's own tools by their exact paths; pkexec shows a tool that
  # throughPkexec (platform/security) starts through env with the system root by its command line.
  tools="$approveBundle/Contents/Library"
  cat >"$sandbox/etc/polkit-1/rules.d/50-kitloom-approve.rules" <<EOF
polkit.addRule(function (action, subject) {
    if (subject.user != "$approveUser")
        return polkit.Result.NOT_HANDLED;
    if (action.id.indexOf("com.orvanta.ov-installationhelper.") == 0)
        return polkit.Result.YES;
    if (action.id != "org.freedesktop.policykit.exec")
        return polkit.Result.NOT_HANDLED;
    var tools = ["$tools/Commands/launchctl", "$tools/Commands/security",
                 "$tools/Executables/OV-InstallationHelperRemover"];
    var words = (action.lookup("command_line") || "").split(" ");
    if (words[0] == "/usr/bin/env" && words[1] == "OV_SYSTEM_ROOT=$sandbox")
        words = words.slice(2);
    return tools.indexOf(words[0]) >= 0 ? polkit.Result.YES : polkit.Result.NOT_HANDLED;
});
EOF
  chmod 644 "$sandbox/etc/polkit-1/rules.d/50-kitloom-approve.rules"
  mount --bind "$sandbox/etc/polkit-1/rules.d" /etc/polkit-1/rules.d
fi

mkdir -p /run/dbus
mount --bind "$sandbox/usr/share/polkit-1/actions" /usr/share/polkit-1/actions
mount --bind "$sandbox/run/dbus" /run/dbus

export OV_SYSTEM_ROOT=$sandbox
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$sandbox/run/dbus/system_bus_socket"
export OV_TEST_USER=$testUser
export OV_TEST_ATTACKERS=$attackers
if [ -n "$approveUser" ]; then
  export OV_APPROVED_USER=$approveUser
fi

setpriv --pdeathsig TERM -- dbus-daemon --config-file="$sandbox/bus.conf" --nofork --nopidfile --nosyslog 2>"$sandbox/dbus.log" &
busPid=$!
for _ in $(seq 100); do
  [ -S "$sandbox/run/dbus/system_bus_socket" ] && break
  sleep 0.05
done
[ -S "$sandbox/run/dbus/system_bus_socket" ] || { echo "system-bus: dbus-daemon did not start" >&2; exit 1; }

setpriv --pdeathsig TERM -- /usr/lib/polkit-1/polkitd --no-debug >"$sandbox/polkitd.log" 2>&1 &
polkitPid=$!
for _ in $(seq 200); do
  if dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.05
done
if ! kill -0 "$polkitPid" 2>/dev/null; then
  echo "system-bus: polkitd did not start:" >&2
  cat "$sandbox/polkitd.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
