# Helpers of flow_bench.sh: one agent run (command-line sink and source), one iperf3 run,
# and the values they report.

# The value of a "Name = value" line in flow block 0 of an agent result report.
report_value() {
  awk -F'=' -v name="$2" '/^Flow /{block++} block == 1 && index($1, name) == 1 {gsub(/ /, "", $2); print $2; exit}' "$1"
}

# The number after "key": in the named block of the top-level "end" part of an iperf3 JSON
# report (its intervals have "end" keys of their own, one level deeper).
json_value() {
  awk -v block="\"$2\":" -v key="\"$3\":" '
    /^\t"end":/ {end = 1}
    end && index($0, block) {inside = 1}
    inside && index($0, key) {sub(/.*":[ \t]*/, ""); sub(/,.*/, ""); print; exit}' "$1"
}

# Waits up to $2 seconds for process $1, then stops it (the agent writes its report on SIGTERM).
finish_process() {
  local pid=$1 limit=$2 waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt $((limit * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# agent_run <rate> <payload> <frames or 0 for a run of $seconds> -> "sent_pps received_pps sent received out_of_sequence"
agent_run() {
  local rate=$1 payload=$2 frames=$3 dir
  dir=$(mktemp -d)
  local limit=0
  [ "$frames" -gt 0 ] && limit=$((frames * (payload + 56)))
  (cd "$dir" && exec "$daskel" -a "$sink_port" -m sink -l "$limit" -d $((seconds + 30)) -w sink.txt >sink.log 2>&1) &
  local sink=$!
  sleep 0.5
  if [ "$frames" -gt 0 ]; then
    (cd "$dir" && "$daskel" -a "$source_port" -m source -t "127.0.0.1:$sink_port" -r "$rate" -s "$payload" \
      -l "$frames" -w source.txt >source.log 2>&1)
  else
    (cd "$dir" && exec "$daskel" -a "$source_port" -m source -t "127.0.0.1:$sink_port" -r "$rate" -s "$payload" \
      -l 2147483647 -w source.txt >source.log 2>&1) &
    local source=$!
    sleep "$seconds"
    finish_process "$source" 0
  fi
  finish_process "$sink" 3
  local tx rx start end rx_start rx_end ooseq
  tx=$(report_value "$dir/source.txt" "TX Data Packets")
  start=$(report_value "$dir/source.txt" "TX Start Tstamp")
  end=$(report_value "$dir/source.txt" "TX End Tstamp")
  rx=$(report_value "$dir/sink.txt" "RX Data Packets")
  rx_start=$(report_value "$dir/sink.txt" "RX Start Tstamp")
  rx_end=$(report_value "$dir/sink.txt" "RX End Tstamp")
  ooseq=$(report_value "$dir/sink.txt" "RX OOSEQ Pkt Num")
  rm -rf "$dir"
  awk -v tx="${tx:-0}" -v rx="${rx:-0}" -v s="${start:-0}" -v e="${end:-0}" -v rs="${rx_start:-0}" -v re="${rx_end:-0}" -v o="${ooseq:-0}" \
    'BEGIN {printf "%.1f %.1f %d %d %d\n", (e > s ? (tx - 1) * 1e6 / (e - s) : 0), (re > rs ? (rx - 1) * 1e6 / (re - rs) : 0), tx, rx, o}'
}

# iperf_run <rate or 0 for unlimited> <datagram bytes> -> "sent_pps received_pps sent received out_of_order"
iperf_run() {
  local rate=$1 size=$2 dir
  dir=$(mktemp -d)
  iperf3 -s -p "$iperf_port" -1 --json >"$dir/server.json" 2>&1 &
  local server=$!
  sleep 0.5
  # -w 1M: the socket buffers the agent asks for (1 MiB each way, which Linux doubles).
  iperf3 -c 127.0.0.1 -p "$iperf_port" -u -b $((rate * size * 8)) -l "$size" -w 1M -t "$seconds" --json \
    >"$dir/client.json" 2>&1
  finish_process "$server" 5
  local sent secs expected lost received_secs ooo
  sent=$(json_value "$dir/client.json" sum_sent packets)
  secs=$(json_value "$dir/client.json" sum_sent seconds)
  expected=$(json_value "$dir/server.json" sum packets)
  lost=$(json_value "$dir/server.json" sum lost_packets)
  received_secs=$(json_value "$dir/server.json" sum seconds)
  ooo=$(json_value "$dir/server.json" udp out_of_order)
  rm -rf "$dir"
  awk -v n="${sent:-0}" -v t="${secs:-0}" -v x="${expected:-0}" -v l="${lost:-0}" -v rt="${received_secs:-0}" \
      -v o="${ooo:-0}" \
    'BEGIN {printf "%.1f %.1f %d %d %d\n", (t > 0 ? n / t : 0), (rt > 0 ? (x - l) / rt : 0), n, x - l, o}'
}
