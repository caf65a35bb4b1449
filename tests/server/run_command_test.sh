#!/bin/sh
# Does what the README's run command does, in a temporary prefix: installs
# the build, registers the server, runs it, waits for its start banner,
# stops it with SIGTERM and expects exit code 0.
# Usage: run_command_test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill -KILL "$server" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/toveld" -RegServer
"$prefix/bin/toveld" >"$prefix/stdout" &
server=$!

banner='***************** Brevora Server Starting *****************'
tries=0
until grep -qF "$banner" "$prefix/logs/Toveld.log" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then
    echo "no start banner in $prefix/logs/Toveld.log" >&2
    exit 1
  fi
  sleep 0.1
done

kill -TERM "$server"
status=0
wait "$server" || status=$?
server=
if [ "$status" -ne 0 ]; then
  echo "toveld ended with $status after SIGTERM" >&2
  exit 1
fi
grep -qx 'Service started' "$prefix/stdout"
for folder in collections temp; do
  test -d "$prefix/$folder"
done
echo "toveld registered, ran and stopped with exit code 0"
