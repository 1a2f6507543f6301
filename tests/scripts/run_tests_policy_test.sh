#!/usr/bin/env bash
# The test run's rerun policy against small test projects: a plain failure gets one rerun, and one
# that passes then is named at the end; a test whose first run crashed fails the run even when its
# rerun would pass.
# Usage: run_tests_policy_test.sh PATH_TO_RUN_TESTS
set -uo pipefail
run_tests=${1:?the path of scripts/run-tests}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A project of the tests named, each a shell command; a marker file lets a test behave otherwise
# on its second run.
project() {
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(policy NONE)'
    echo 'enable_testing()'
    while [ $# -gt 0 ]; do
      echo "add_test(NAME $1 COMMAND sh -c \"$2\")"
      shift 2
    done
  } >"$dir/CMakeLists.txt"
  cmake -S "$dir" -B "$dir/build" >/dev/null || exit 1
  echo "$dir/build"
}

pass='exit 0'
flaky='if [ -f flaky ]; then exit 0; fi; touch flaky; exit 1'
crashes_once='if [ -f crashed ]; then exit 0; fi; touch crashed; kill -ABRT \$\$'
segfaults_once='if [ -f segv ]; then exit 0; fi; touch segv; kill -SEGV \$\$'
always_fails='exit 1'

check() {
  local name=$1 dir=$2 expected_status=$3
  shift 3
  local output status
  output=$(cd "$dir" && "$run_tests" 2>&1)
  status=$?
  if [ "$status" -ne "$expected_status" ]; then
    echo "FAIL $name: exit $status, expected $expected_status"
    echo "$output" | tail -20
    failures=$((failures + 1))
  fi
  local line
  for line in "$@"; do
    if ! grep -qxF -- "$line" <<<"$output"; then
      echo "FAIL $name: no line \"$line\" in:"
      echo "$output" | tail -20
      failures=$((failures + 1))
    fi
  done
}

check "a crash on the first run fails the run whatever the rerun would do" \
  "$(project crash Pass "$pass" Flaky.Once "$flaky" Aborts.Once "$crashes_once" Segfaults.Once "$segfaults_once")" 1 \
  "  Aborts.Once (Subprocess aborted)" "  Segfaults.Once (SEGFAULT)" \
  "run-tests: passed only on their rerun (a fault to find, not noise):" "  Flaky.Once"
check "a plain failure that passes on its rerun passes the run and is named" \
  "$(project flaky Pass "$pass" Flaky.Once "$flaky")" 0 \
  "run-tests: passed only on their rerun (a fault to find, not noise):" "  Flaky.Once"
check "a failure that holds fails the run" \
  "$(project holds Pass "$pass" Always.Fails "$always_fails")" 1 \
  "run-tests: failed twice:" "  Always.Fails"
check "a green run is green" "$(project green Pass "$pass")" 0

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
