#!/usr/bin/env bash
# Runs every command example of the README (its indented blocks) and of the
# manual page (its .EX blocks) in a scratch board: /home/bbs with ten days
# of logs in logs/ and old bulletins in gfiles/, moved into a scratch
# directory, and the binary under test standing for /usr/bin/tallyboard and
# /usr/local/bin/tallyboard, at 00:05 on 22 December 1994.
#
# What a block is follows from its text: a script (#!) is run as the
# board's event runs it, a crontab line as cron runs it (in the home
# directory, with cron's PATH), both once on a full board and once on a
# night without the day's log; any other block is a sysop's command lines,
# run at a shell in the home directory, and must succeed. A block that
# cannot run in a scratch board has a marker in the lines before it, which
# this test reports:
#   README:       <!-- example: not run, REASON -->
#   manual page:  .\" example: not run, REASON
# and "example: output" marks what a run shows, which no shell can run: it
# must be what the command block right before it printed on the full board
# (stdout, then stderr, the board at /home/bbs again, CR LF as LF), or, after no command,
# a line that the crontab lines and scripts said on a night without the
# day's log. The manual page's are folded to fit the page, and not compared.
# "example: log FILE" marks lines of a log: the first lines of FILE in the
# source tree, each ending there with CR LF as the board writes them.
# "example: install" marks the recipes for cmake --install, run with the
# test's build tree as build-release and the prefixes moved into the board,
# as root pastes them (this test runs as root in CI); "example: package" the
# Debian package's, run as root in a copy of the system.
# Every manual page example is also one of the README's, and the README's
# scripts and crontab lines are all in the manual page.
set -euo pipefail
export LC_ALL=C
binary=$(realpath "$1")
source=$2
build=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fake_time=""
for library in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$library" ] && fake_time=$library
done
[ -n "$fake_time" ] || { echo "libfaketime is not installed (Debian package faketime)"; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0}

# Each block to $scratch/blocks/<where>-<n>, its marker (if any) beside it.
mkdir "$scratch/blocks"
awk -v out="$scratch/blocks/README" '
  function close_block() { if (open) { close(file); open = 0 } }
  /^<!-- example: .* -->$/ { marker = $0; sub(/^<!-- example: /, "", marker); sub(/ -->$/, "", marker); next }
  /^    / && (open || blank) {
    if (!open) {
      n++; file = sprintf("%s-%02d", out, n); open = 1
      if (marker != "") { print marker > (file ".marker"); close(file ".marker") }
      marker = ""
    }
    print substr($0, 5) > file; next
  }
  { close_block(); blank = ($0 == "") }
  BEGIN { blank = 1 }' "$source/README.md"
awk -v out="$scratch/blocks/manual" '
  /^\.\\" example: / { marker = $0; sub(/^\.\\" example: /, "", marker); next }
  /^\.EX$/ {
    n++; file = sprintf("%s-%02d", out, n); inside = 1
    if (marker != "") { print marker > (file ".marker"); close(file ".marker") }
    marker = ""; next
  }
  /^\.EE$/ { inside = 0; close(file); next }
  inside {
    gsub(/\\-/, "-"); gsub(/\\\(dq/, "\""); gsub(/\\\(aq/, "\047"); gsub(/\\&/, ""); gsub(/\\e/, "\\")
    print > file
  }' "$source/man/tallyboard.1"

is_crontab() { grep -Eq '^([0-9*,/-]+ ){5}' "$1"; }
is_script() { head -c 2 "$1" | grep -q '^#!'; }
# A crontab line folded to fit the page goes on in its indented lines.
unfolded() {
  if is_crontab "$1"; then awk 'NR > 1 && /^ / { sub(/^ +/, " "); line = line $0; next } { if (NR > 1) print line; line = $0 } END { print line }' "$1"
  else cat "$1"; fi
}

make_board() {
  board=$scratch/board
  rm -rf "$board"
  mkdir -p "$board/home/bbs/logs" "$board/home/bbs/gfiles" "$board/bin"
  local day
  for day in 1212 1213 1214 1215 1216 1217 1218 1219 1220 1221; do
    [ "$day" = "${1:-}" ] && continue
    printf '++ (0012) user42 Logon 3 - Node 1\r\nD- (0012) user42 FILE.ZIP\r\n' >"$board/home/bbs/logs/${day}94.LOG"
  done
  printf 'an old chart\r\n' >"$board/home/bbs/gfiles/TODAY.ASC"
  printf 'an old chart\r\n' >"$board/home/bbs/gfiles/TODAY.ANS"
  printf 'an old table\r\n' >"$board/home/bbs/gfiles/WEEK.ASC"
  ln -s "$binary" "$board/bin/tallyboard"
}

# The example's text with the board and the binary moved into the scratch
# directory; as a sysop's commands they may also call tallyboard by name.
placed() {
  unfolded "$1" | sed -e "s#/usr/local/bin/tallyboard#$binary#g; s#/usr/bin/tallyboard#$binary#g" \
    -e "s#/home/bbs#$board/home/bbs#g"
}

# An install recipe's prefixes moved into the board; it runs as pasted into
# a root shell on a Debian without sudo, where a "sudo" is not found.
placed_install() {
  echo 'sudo() { echo "sudo: command not found" >&2; return 127; }'
  unfolded "$1" | sed -e "s#/usr/local#$board/usr/local#g; s#/opt/tb#$board/opt/tb#g"
}

at_night() {
  env -i HOME="$board/home/bbs" LOGNAME=bbs SHELL=/bin/sh PATH="$1" LD_PRELOAD="$fake_time" \
    FAKETIME="@1994-12-22 00:05:00" ASAN_OPTIONS="$ASAN_OPTIONS" "${@:2}"
}

# Runs the block as its kind runs it; sets status, and the output in
# $scratch/out (stdout and stderr, as cron mails them) and $scratch/err.
run_block() {
  local block=$1
  status=0
  if is_crontab "$block"; then
    local command
    command=$(placed "$block" | sed -E 's/^([^ ]+ ){5}//')
    (cd "$board/home/bbs" && at_night /usr/bin:/bin /bin/sh -c "$command") >"$scratch/out" 2>"$scratch/err" || status=$?
    cat "$scratch/err" >>"$scratch/out"
  elif is_script "$block"; then
    placed "$block" >"$scratch/event"
    chmod +x "$scratch/event"
    (cd "$board/home/bbs" && at_night /usr/bin:/bin "$scratch/event") >/dev/null 2>"$scratch/err" || status=$?
    cp "$scratch/err" "$scratch/out"
  else
    (cd "$board/home/bbs" && at_night "$board/bin:/usr/bin:/bin" /bin/sh -e -c "$(placed "$block")") \
      >"$scratch/printed" 2>"$scratch/err" || status=$?
    cp "$scratch/err" "$scratch/out"
    cat "$scratch/err" >>"$scratch/printed"
  fi
}

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A full board: the day's chart and the week's table are written, and the
# job is silent, so cron mails nothing.
night_with_every_log() {
  local block=$1 name=$2
  make_board
  run_block "$block"
  [ "$status" -eq 0 ] || fail "$name: exit status $status on a full board: $(cat "$scratch/out")"
  [ ! -s "$scratch/out" ] || fail "$name: said on a full board: $(cat "$scratch/out")"
  grep -aq '12-21-1994' "$board/home/bbs/gfiles/TODAY.ASC" || fail "$name: the day's chart was not written"
  grep -aEq 'Wed 12-21 [^0-9]*1 +0 +0 +0 +1 ' "$board/home/bbs/gfiles/WEEK.ASC" ||
    fail "$name: the week's table was not written"
}

# No log for the day: the week's table is rewritten with its "-" row, the
# day's chart is kept, and the failure is reported.
night_without_the_days_log() {
  local block=$1 name=$2
  make_board 1221
  run_block "$block"
  grep -q 'No Log file Found. (no 122194.LOG in' "$scratch/out" || fail "$name: the missing log was not reported"
  sed "s#$board##g" "$scratch/out" >>"$scratch/night-reports"
  if is_script "$block"; then
    [ "$status" -ne 0 ] || fail "$name: the event script exits 0 without the day's log"
  fi
  grep -aq 'an old chart' "$board/home/bbs/gfiles/TODAY.ASC" || fail "$name: the day's chart was replaced"
  grep -aEq 'Wed 12-21 [^0-9]*- +- +-' "$board/home/bbs/gfiles/WEEK.ASC" ||
    fail "$name: the week's table was not rewritten without the day's log"
}

# Only the shared directories the README names may stay after a removal.
may_stay='^(usr|usr/local|usr/local/bin|usr/local/share|usr/local/share/man|usr/local/share/man/man1|usr/local/share/doc|opt)$'

run_install_recipe() {
  local block=$1 name=$2
  make_board
  mkdir "$board/src"
  ln -s "$build" "$board/src/build-release"
  (cd "$board/src" && env -i HOME="$board/home/bbs" PATH=/usr/bin:/bin /bin/sh -e -c "$(placed_install "$block")") \
    >"$scratch/out" 2>&1 || fail "$name: $(cat "$scratch/out")"
  local left
  left=$(cd "$board" && find usr opt 2>/dev/null | grep -Ev "$may_stay" || true)
  [ -z "$left" ] || fail "$name: left behind: $left"
}

# The package recipe as root pastes it, in a source tree, against a copy of
# this system: / and the build tree each under an overlay in a private
# mount namespace, chrooted into, so that the package cpack makes and what
# dpkg installs and removes are thrown away with the namespace. Its lines
# but the last install, the last removes.
cat >"$scratch/in-a-copy-of-the-system" <<'EOF'
#!/bin/sh
set -e
copy=$1 build=$2
shift 2
mount -t tmpfs tmpfs "$copy"
mkdir "$copy/upper" "$copy/work" "$copy/root" "$copy/build-upper" "$copy/build-work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$copy/upper,workdir=$copy/work" "$copy/root"
mkdir -p "$copy/root$build"
mount -t overlay overlay -o "lowerdir=$build,upperdir=$copy/build-upper,workdir=$copy/build-work" "$copy/root$build"
mount --rbind /dev "$copy/root/dev"
mount -t proc proc "$copy/root/proc"
exec chroot "$copy/root" "$@"
EOF
chmod +x "$scratch/in-a-copy-of-the-system"

run_package_recipe() {
  local block=$1 name=$2
  if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
    echo "$name: not run: a copy of the system to install into needs root"
    return 1
  fi
  local recipe
  recipe=$(echo 'sudo() { echo "sudo: command not found" >&2; return 127; }'
    echo 'mkdir /tallyboard-source && cd /tallyboard-source'
    echo "ln -s '$build' build-release"
    head -n -1 "$block"
    echo '[ "$(/usr/bin/tallyboard --version)" = "tallyboard 1.0.0" ] || { echo "not installed"; exit 1; }'
    echo 'man -w tallyboard >/dev/null'
    tail -n 1 "$block"
    echo '! [ -e /usr/bin/tallyboard ] || { echo "not removed"; exit 1; }')
  mkdir -p "$scratch/system"
  unshare --mount --propagation private "$scratch/in-a-copy-of-the-system" "$scratch/system" "$build" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ASAN_OPTIONS="$ASAN_OPTIONS" /bin/sh -e -c "$recipe" \
    >"$scratch/out" 2>&1 || fail "$name: $(cat "$scratch/out")"
}

ran=0
after_the_nights=()
: >"$scratch/night-reports"
for block in "$scratch"/blocks/*[0-9]; do
  name=$(basename "$block")
  marker=$(cat "$block.marker" 2>/dev/null || true)
  # Only the block right after a command shows what it printed.
  command_before=${printed_by:-}
  printed_by=""
  [ "$marker" != output ] || printed_by=$command_before
  case "$marker" in
    "not run, "*)
      # Pasted into a root shell on a Debian without sudo, such a line fails.
      if grep -Eq '(^|[;&|(]) *sudo ' "$block"; then fail "$name: sudo is not found on a Debian without it"; fi
      echo "$name: not run: ${marker#not run, }"; continue ;;
    output)
      if [ "${name%%-*}" = manual ]; then
        echo "$name: not run: the output of a run, folded to fit the page"
      elif [ -n "$printed_by" ]; then
        sed -e "s#$board##g" -e 's/\r$//' "$scratch/printed-by-command" >"$scratch/shown"
        cmp -s "$block" "$scratch/shown" || fail "$name: not what $printed_by printed: $(diff "$block" "$scratch/shown")"
        echo "$name: what $printed_by printed"
      else
        after_the_nights+=("$block")
      fi
      printed_by=""
      continue ;;
    "log "*)
      log=$source/${marker#log }
      lines=$(wc -l <"$block")
      if ! cmp -s "$block" <(head -n "$lines" "$log" | tr -d '\r'); then
        fail "$name: not the first lines of ${marker#log }"
      elif [ "$(head -n "$lines" "$log" | grep -c $'\r$')" -ne "$lines" ]; then
        fail "$name: lines of ${marker#log } that do not end with CR LF"
      fi
      echo "$name: the start of ${marker#log }"; continue ;;
    install) run_install_recipe "$block" "$name"; echo "$name: install recipe run" ;;
    package) run_package_recipe "$block" "$name" || continue; echo "$name: package installed and removed" ;;
    "") if is_crontab "$block" || is_script "$block"; then
          night_with_every_log "$block" "$name"
          night_without_the_days_log "$block" "$name"
          echo "$name: $(is_script "$block" && echo event script || echo crontab line) run on a full board and without the day's log"
        else
          make_board
          run_block "$block"
          [ "$status" -eq 0 ] || fail "$name: exit status $status: $(cat "$scratch/out")"
          cp "$scratch/printed" "$scratch/printed-by-command"
          printed_by=$name
          echo "$name: run"
        fi ;;
    *) fail "$name: unknown marker: $marker"; continue ;;
  esac
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || fail "no example found to run"
for block in "${after_the_nights[@]}"; do
  if [ "$(wc -l <"$block")" -eq 1 ] && grep -qxF -f "$block" "$scratch/night-reports"; then
    echo "$(basename "$block"): what a night without the day's log said"
  else
    fail "$(basename "$block"): the output of no command, nor what a night without the day's log said: $(cat "$block")"
  fi
done

# The same examples in both documents.
among() {
  local block=$1 candidate
  for candidate in "${@:2}"; do
    cmp -s <(unfolded "$block") <(unfolded "$candidate") && return 0
  done
  return 1
}
for page in "$scratch"/blocks/manual-*[0-9]; do
  [ "$(cat "$page.marker" 2>/dev/null)" != output ] || continue
  among "$page" "$scratch"/blocks/README-*[0-9] ||
    fail "$(basename "$page") is not among the README's examples: $(unfolded "$page")"
done
for readme in "$scratch"/blocks/README-*[0-9]; do
  is_crontab "$readme" || is_script "$readme" || continue
  among "$readme" "$scratch"/blocks/manual-*[0-9] || fail "$(basename "$readme") is not in the manual page: $(cat "$readme")"
done
echo "$ran examples run"
[ "$failures" -eq 0 ]
