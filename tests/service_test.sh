#!/usr/bin/env bash
# The example service as cmake --install writes it: systemd takes it, its
# sandbox is tight (systemd-analyze security), every system call a run
# makes passes its filter, and its command lines, run as systemd runs them
# in a scratch board, rewrite the week's table on a night without the day's
# log while the service still fails. Exits 77 (skipped) without systemd's
# tools, saying which.
set -Eeuo pipefail
export LC_ALL=C
# libfaketime comes before the sanitizer in a sanitized binary's libraries.
export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0}

build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
unit=$prefix/share/doc/tallyboard/examples/tallyboard.service
highest_exposure=1.5
fake_time=""
for library in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$library" ] && fake_time=$library
done
[ -n "$fake_time" ] || { echo "libfaketime is not installed (Debian package faketime)"; exit 1; }

# One logical line per setting: systemd joins a line that ends in a
# backslash to the next, the backslash made a blank.
unit_values() {
  sed -e ':join' -e '/\\$/{N;s/\\\n/ /;b join' -e '}' "$unit" | sed -n "s/^$1=//p"
}

check_sandbox() {
  systemd-analyze verify --man=no "$unit" "${unit%.service}.timer"
  local exposure
  exposure=$(systemd-analyze security --offline=true "$unit" | sed -n 's/.*Overall exposure level for tallyboard.service: \([0-9.]*\).*/\1/p')
  echo "overall exposure $exposure (at most $highest_exposure)"
  awk -v e="$exposure" -v most="$highest_exposure" 'BEGIN { exit !(e != "" && e <= most) }' || {
    systemd-analyze security --offline=true "$unit" | grep -v '^✓'
    exit 1
  }
  # A oneshot service has no start timeout of its own: one held run would
  # keep the timer from every later night.
  case "$(unit_values TimeoutStartSec)" in
    "" | infinity | 0) echo "no bound on a run's time (TimeoutStartSec=)"; exit 1 ;;
  esac
}

# The filter's groups, each expanded to its calls; then the unit's
# SystemCallFilter= lines applied in order: the first allows only what it
# names, each later one adds (or with ~ takes away) its calls.
allowed_calls() {
  systemd-analyze syscall-filter >"$scratch/groups" 2>/dev/null
  local line
  unit_values SystemCallFilter | while IFS= read -r line; do
    local sign=+
    [ "${line#\~}" != "$line" ] && sign=- line=${line#\~}
    for name in $line; do echo "$sign $name"; done
  done | awk '
    NR == FNR { if (/^@/) group = $1; else if (/^    [^#]/) member[group] = member[group] " " $1; next }
    function expand(name, into,   m, n, i) {
      if (name !~ /^@/) { into[name] = 1; return }
      n = split(member[name], m, " ")
      for (i = 1; i <= n; i++) expand(m[i], into)
    }
    { delete these; expand($2, these); for (c in these) if ($1 == "+") allowed[c] = 1; else delete allowed[c] }
    END { for (c in allowed) print c }' "$scratch/groups" - | sort -u
}

make_board() {
  local board=$1
  rm -rf "$board"
  mkdir -p "$board/home/bbs/logs" "$board/home/bbs/gfiles"
  printf 'an old table\r\n' >"$board/home/bbs/gfiles/WEEK.ASC"
  printf 'an old chart\r\n' >"$board/home/bbs/gfiles/TODAY.ASC"
}

add_log() {
  printf '++ (0012) user42 Logon 3 - Node 1\r\n' >"$1/home/bbs/logs/$2.LOG"
}

in_directory() { (cd "$1" && "${@:2}"); }

# ProtectSystem=strict with ProtectHome=read-only, as systemd's private
# mount namespace makes them for a run: the board, which stands for the
# whole file system here, read-only but for the directories ReadWritePaths=
# names, each bound writable first and kept so under the read-only bind.
# The run starts in WorkingDirectory= only once the mounts stand, as a
# directory entered before them would still be the writable one.
cat >"$scratch/sandboxed" <<'EOF'
#!/bin/sh
set -e
board=$1 writable=$2 directory=$3
shift 3
for path in $writable; do mount --bind "$path" "$path"; done
mount --rbind "$board" "$board"
mount -o remount,bind,ro "$board"
cd "$directory"
exec "$@"
EOF
chmod +x "$scratch/sandboxed"
sandboxed() {
  [ "$(unit_values ProtectSystem)" = strict ] && [ "$(unit_values ProtectHome)" = read-only ] || {
    echo "the sandbox this test makes is no longer the unit's: ProtectSystem=strict, ProtectHome=read-only" >&2
    exit 1
  }
  local writable
  writable=$(unit_values ReadWritePaths | sed "s#/home/bbs#$board/home/bbs#g" | tr '\n' ' ')
  unshare --mount --propagation private "$scratch/sandboxed" "$board" "$writable" "$@"
}

# Each ExecStart= line in turn, as systemd runs them: in WorkingDirectory=
# (through "sandboxed" when it is given after the board), with the paths of
# the board moved into the scratch board; the service fails at the first
# line that fails and runs no line after it. Sets service_status to 0 or 1,
# as systemd would see the service end.
run_service() {
  local board=$1 start=${2:-in_directory} directory command stdout=/dev/stdout
  [ "$(unit_values StandardOutput)" = null ] && stdout=/dev/null
  service_status=0
  directory=$(unit_values WorkingDirectory)
  while IFS= read -r command; do
    # systemd expands $NAME itself and passes $$ on as $.
    if grep -q '\$[^$]' <<<"${command//\$\$/}"; then
      echo "the test does not expand variables in: $command" >&2; exit 1
    fi
    command=${command//\$\$/\$}
    command=${command//\/home\/bbs/$board\/home\/bbs}
    local ignore_failure=false
    [ "${command#-}" != "$command" ] && ignore_failure=true command=${command#-}
    eval "set -- $command"
    "$start" "$board$directory" env LD_PRELOAD="$fake_time" FAKETIME="@$night" "$@" >"$stdout" ||
      $ignore_failure || { service_status=1; break; }
  done < <(unit_values ExecStart)
}

check_syscalls() {
  local board=$scratch/syscalls
  make_board "$board"
  for back in 1 2 3 4 5 6 7; do add_log "$board" "$(date -d "-$back day" +%m%d%y)"; done
  local directory command
  directory=$(unit_values WorkingDirectory)
  command=$(unit_values ExecStart | head -n 1)
  command=${command//\$\$/\$}
  command=${command//\/home\/bbs/$board\/home\/bbs}
  eval "set -- $command"
  (cd "$board$directory" && strace -f -qq -o "$scratch/trace" "$@" >/dev/null)
  rm "$board/home/bbs/logs/$(date -d yesterday +%m%d%y).LOG"
  (cd "$board$directory" && strace -f -qq -o "$scratch/trace-failed" "$@" >/dev/null 2>&1) || true
  sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' "$scratch/trace" "$scratch/trace-failed" | sort -u >"$scratch/used"
  allowed_calls >"$scratch/allowed"
  local refused
  refused=$(comm -23 "$scratch/used" "$scratch/allowed")
  [ -z "$refused" ] || { echo "system calls the unit's filter refuses:" $refused; exit 1; }
  echo "every one of the $(wc -l <"$scratch/used") system calls of a run passes the filter"
}

check_night_without_log() {
  local board=$scratch/night night='1994-12-22 00:05:00'
  make_board "$board"
  for day in 121594 121694 121794 121894 121994 122094 122194; do add_log "$board" "$day"; done
  run_service "$board" 2>"$scratch/errors"
  [ "$service_status" -eq 0 ] || { echo "failed with every log there:"; cat "$scratch/errors"; exit 1; }
  [ ! -s "$scratch/errors" ] || { echo "stderr with every log there:"; cat "$scratch/errors"; exit 1; }
  grep -aq '12-21-1994' "$board/home/bbs/gfiles/TODAY.ASC"
  grep -aEq 'Wed 12-21 [^0-9]*1  +0' "$board/home/bbs/gfiles/WEEK.ASC"

  make_board "$board"
  for day in 121594 121694 121794 121894 121994 122094; do add_log "$board" "$day"; done
  run_service "$board" 2>"$scratch/errors"
  cat "$scratch/errors"
  [ "$service_status" -ne 0 ] || { echo "the service did not fail without the day's log"; exit 1; }
  grep -q 'No Log file Found. (no 122194.LOG in' "$scratch/errors"
  grep -q 'an old chart' "$board/home/bbs/gfiles/TODAY.ASC"
  grep -aEq 'Wed 12-21 [^0-9]*-  +-  +-' "$board/home/bbs/gfiles/WEEK.ASC" || {
    echo "the week's table was not rewritten:"; cat "$board/home/bbs/gfiles/WEEK.ASC"; exit 1
  }
  echo "without the day's log the service fails, and the week's table is written all the same"
}

# A bulletin that is a link into another directory (the board's own text
# directory here) is replaced where the link leads: outside ReadWritePaths=
# the sandbox refuses it, as README warns, and with that directory added
# there, as README says, the run writes it.
check_bulletin_linked_elsewhere() {
  local board=$scratch/linked night='1994-12-22 00:05:00' unit_as_installed=$unit
  make_board "$board"
  for day in 121594 121694 121794 121894 121994 122094 122194; do add_log "$board" "$day"; done
  mkdir "$board/home/bbs/text"
  printf 'an old chart\r\n' >"$board/home/bbs/text/TODAY.ANS"
  ln -s ../text/TODAY.ANS "$board/home/bbs/gfiles/TODAY.ANS"
  run_service "$board" sandboxed 2>"$scratch/errors"
  cat "$scratch/errors"
  [ "$service_status" -ne 0 ] || { echo "the sandbox let the run write outside ReadWritePaths="; exit 1; }
  grep -qxF 'tallyboard: Cannot write bulletin TODAY.ANS: Read-only file system.' "$scratch/errors"
  grep -q 'an old chart' "$board/home/bbs/text/TODAY.ANS"

  unit=$scratch/with-text/tallyboard.service
  mkdir -p "${unit%/*}"
  sed 's#^ReadWritePaths=.*#& /home/bbs/text#' "$unit_as_installed" >"$unit"
  run_service "$board" sandboxed 2>"$scratch/errors"
  unit=$unit_as_installed
  [ "$service_status" -eq 0 ] || { echo "failed with the link's directory writable:"; cat "$scratch/errors"; exit 1; }
  grep -aq '12-21-1994' "$board/home/bbs/text/TODAY.ANS"
  [ -L "$board/home/bbs/gfiles/TODAY.ANS" ]
  echo "a bulletin linked into another directory is written once ReadWritePaths= names that directory too"
}

check_night_without_log
skipped=""
if unshare --mount true 2>/dev/null; then
  check_bulletin_linked_elsewhere
else
  skipped="the sandbox's mounts need a private mount namespace, which only root may make"
  echo "skipped a bulletin linked out of the sandbox: $skipped"
fi
missing=""
for tool in systemd-analyze strace; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  echo "skipped the sandbox's checks: not installed here:$missing (Debian packages systemd, strace)"
  exit 77
fi
check_sandbox
if grep -q __asan_init <<<"$(nm "$prefix/bin/tallyboard")"; then
  echo "not checking the system calls of a sanitized binary: its runtime makes calls of its own, and LeakSanitizer cannot run under strace"
else
  check_syscalls
fi
[ -z "$skipped" ] || exit 77
