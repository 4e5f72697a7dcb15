-- Shared by the server load scripts: POST form bodies and a one-line summary that
-- bench/server_load.sh collects.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

function summary_line(summary, latency)
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write +
                 summary.errors.status + summary.errors.timeout
  io.write(string.format("RESULT requests_per_s=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, errors))
end

-- With several server processes (BENCH_PORTS holds more than one port), each wrk thread takes
-- the next port in turn, the way a round-robin balancer hands out connections.
local ports = {}
for port in string.gmatch(os.getenv("BENCH_PORTS") or "", "%d+") do
  table.insert(ports, port)
end
if #ports > 1 then
  local next_port = 0
  function setup(thread)
    local addresses = wrk.lookup("127.0.0.1", ports[next_port % #ports + 1])
    thread.addr = addresses[1]
    next_port = next_port + 1
  end
end
