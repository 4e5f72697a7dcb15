-- The sealed clock check (getCurrentTime) of the platform service; the sealed body is made once
-- by bench/server_load.sh with the server's pass phrase and given in BENCH_BODY_FILE.
package.path = package.path .. ";" .. os.getenv("BENCH_DIR") .. "/?.lua"
require("server_common")

local file = io.open(os.getenv("BENCH_BODY_FILE"), "r")
local body = file:read("*a")
file:close()

request = function()
  return wrk.format(nil, "/platform", nil, body)
end

done = function(summary, latency, requests) summary_line(summary, latency) end
