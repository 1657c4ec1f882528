#!/usr/bin/env bash
# Test traffic of the agent against iperf3, both over loopback in one run: paced accuracy at
# 1000, 10000 and 100000 packets/s, and the unlimited rate at payloads of 64 and 1400 bytes
# as a ratio to iperf3 at the same datagram size (the agent's payload plus its 56 bytes of
# header and trailer). Prints its table; never fails.
#
#   bench/flow_bench.sh [path of daskel]     (default: build/bin/daskel)
#
# RUN_SECONDS (default 5) is the length of each run, PAYLOAD (default 1200) the paced runs'
# payload. The command-line source and sink runs of the agent are measured from their result
# reports; iperf3 from its JSON reports.
set -u
here=$(cd "$(dirname "$0")" && pwd)
daskel=$(realpath -m "${1:-$here/../build/bin/daskel}")
seconds=${RUN_SECONDS:-5}
paced_payload=${PAYLOAD:-1200}
sink_port=19800
source_port=19801
iperf_port=19802
# shellcheck source=flows/lib.sh
. "$here/flows/lib.sh"

if [ ! -x "$daskel" ]; then
  echo "flow_bench: no agent at $daskel (build it first, or name it)"
  exit 0
fi
if ! command -v iperf3 >/dev/null; then
  echo "flow_bench: iperf3 is not installed (scripts/install-deps.sh installs it)"
  exit 0
fi

echo "daskel: $daskel; $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Paced: payload $paced_payload bytes (datagram $((paced_payload + 56))), $seconds s per run; lost = sent - received"
printf '%-9s | %-44s | %-44s\n' "" "daskel" "iperf3"
printf '%-9s | %10s %8s %14s %8s | %10s %8s %14s %8s\n' "target/s" "achieved/s" "error" "lost" "ooseq" \
  "achieved/s" "error" "lost" "ooo"
for rate in 1000 10000 100000; do
  read -r a_tx _ a_sent a_recv a_ooo <<<"$(agent_run "$rate" "$paced_payload" $((rate * seconds)))"
  read -r i_tx _ i_sent i_recv i_ooo <<<"$(iperf_run "$rate" $((paced_payload + 56)))"
  awk -v r="$rate" -v at="$a_tx" -v as="$a_sent" -v ar="$a_recv" -v ao="$a_ooo" \
      -v it="$i_tx" -v is="$i_sent" -v ir="$i_recv" -v io="$i_ooo" 'BEGIN {
    printf "%-9d | %10.1f %+7.2f%% %6d (%5.2f%%) %8d | %10.1f %+7.2f%% %6d (%5.2f%%) %8d\n", r,
      at, (at - r) * 100 / r, as - ar, (as > 0 ? (as - ar) * 100 / as : 0), ao,
      it, (it - r) * 100 / r, is - ir, (is > 0 ? (is - ir) * 100 / is : 0), io }'
done

echo
echo "Unlimited: $seconds s per run; packets/s sent by the source and received by the sink"
printf '%-8s %-9s | %-21s | %-21s | %-17s\n' "" "" "daskel" "iperf3" "ratio daskel/iperf3"
printf '%-8s %-9s | %10s %10s | %10s %10s | %8s %8s\n' "payload" "datagram" "sent/s" "received/s" "sent/s" \
  "received/s" "sent" "received"
for payload in 64 1400; do
  datagram=$((payload + 56))
  read -r a_tx a_rx _ <<<"$(agent_run $((4294967295 / datagram)) "$payload" 0)"
  read -r i_tx i_rx _ <<<"$(iperf_run 0 "$datagram")"
  awk -v p="$payload" -v d="$datagram" -v at="$a_tx" -v ar="$a_rx" -v it="$i_tx" -v ir="$i_rx" 'BEGIN {
    printf "%-8d %-9d | %10.0f %10.0f | %10.0f %10.0f | %8.2f %8.2f\n", p, d, at, ar, it, ir,
      (it > 0 ? at / it : 0), (ir > 0 ? ar / ir : 0) }'
done
echo
echo "Targets: paced rates within +-1% with no loss up to 100000/s; unlimited rate at least iperf3's."
