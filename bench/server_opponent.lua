-- The opponent request of the friend battle, over the races and a spread of levels.
package.path = package.path .. ";" .. os.getenv("BENCH_DIR") .. "/?.lua"
require("server_common")

-- The requests repeat after 3,000 (3 races, 500 levels, 1,000 askers), so they are formatted
-- once: building each one anew in Lua cost wrk more CPU than the fastest servers spend on it,
-- and wrk's cores became the ceiling of the measurement.
local requests = {}
for counter = 1, 3000 do
  local race = counter % 3 + 1
  local level = 1 + (counter * 7919) % 500
  requests[counter] = wrk.format(nil, "/game/GetEnemy.php", nil,
    "race=" .. race .. "&level=" .. level .. "&gameid=bench-asker-" .. (counter % 1000) .. "&temp=1")
end

local counter = 0
request = function()
  counter = counter % #requests + 1
  return requests[counter]
end

done = function(summary, latency, requests) summary_line(summary, latency) end
