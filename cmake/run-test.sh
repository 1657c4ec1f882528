#!/usr/bin/env bash
# Runs one test in a home of its own: run-test.sh <home folder> <test program> [args...]
set -e
home=$1; shift
rm -rf "$home"
mkdir -p "$home/tmp" "$home/config"
export HOME="$home" TMPDIR="$home/tmp" XDG_CONFIG_HOME="$home/config"
export QT_QPA_PLATFORM=offscreen
unset SV_DEBUG SV_NOTICE SV_AGENTS SV_MOCK SV_CONFIG
exec "$@"
