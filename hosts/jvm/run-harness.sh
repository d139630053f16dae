#!/usr/bin/env bash
# run-harness.sh JAVA JAR LIBRARY SANITIZED: runs the bridge harness under -Xcheck:jni and fails on any
# JNI warning the checker prints, even when every check of the harness itself passed.
set -uo pipefail
java=$1 jar=$2 lib=$3 sanitized=${4:-OFF}
if [[ "$sanitized" == "ON" ]]; then
  # A sanitized library inside a plain JVM needs the runtimes loaded first; the JVM's own signal
  # handling and its never-freed allocations are not ours to report.
  export LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
  export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_stack_use_after_return=0"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$java" -Xcheck:jni -cp "$jar" vexel.quillBurst.HarnessTest "$lib" >"$log" 2>&1
status=$?
cat "$log"
if grep -q "WARNING in native method" "$log"; then
  echo "run-harness: the JNI checker reported warnings"
  exit 1
fi
exit $status
