#!/usr/bin/env bash
# Runs unzip_bench several times and prints, for each archive, the medians
# over the runs of the engine's, Info-ZIP unzip's and cp -R's times and of
# the two ratios, with the machine's load average before every run. With a
# second unzip_bench (an older build, say) the two are run alternately and
# both are shown, so that they meet the same load.
#   bench/unzip/run_bench.sh [RUNS [OTHER_UNZIP_BENCH]]
# The native build is expected in build/native (RelWithDebInfo or Release).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-5}
other=${2:-}
bench=$root/build/native/bench/unzip/unzip_bench
out=$(mktemp -d /tmp/zavirev-unzipbench-XXXXXX)
trap 'rm -rf "$out"' EXIT
echo "$(nproc) processors"
for ((i = 1; i <= runs; i++)); do
  for b in "$bench" ${other:+"$other"}; do
    tag=this; [ "$b" = "$bench" ] || tag=other
    echo "run $i $tag: load average $(cut -d' ' -f1-3 /proc/loadavg)"
    "$b" --benchmark_format=json >"$out/$tag-$i.json" 2>/dev/null
  done
done
python3 - "$out" <<'PY'
import glob, json, os, statistics, sys
out = sys.argv[1]
rows = {}
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    tag = os.path.basename(path).split("-")[0]
    for b in json.load(open(path))["benchmarks"]:
        rows.setdefault((b["name"].split("/")[0], tag), []).append(b)
keys = ["engine_s", "unzip_s", "copy_s", "ratio_engine_over_copy", "ratio_unzip_over_engine"]
print("%-24s %-6s %4s " % ("benchmark", "build", "runs") + " ".join("%24s" % k for k in keys))
for (name, tag), bs in sorted(rows.items()):
    med = [statistics.median(b[k] for b in bs) for k in keys]
    print("%-24s %-6s %4d " % (name, tag, len(bs)) + " ".join("%24.3f" % m for m in med))
PY
