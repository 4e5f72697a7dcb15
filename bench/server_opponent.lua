-- The opponent request of the friend battle, over the races and a spread of levels.
package.path = package.path .. ";" .. os.getenv("BENCH_DIR") .. "/?.lua"
require("server_common")

local counter = 0
request = function()
  counter = counter + 1
  local race = counter % 3 + 1
  local level = 1 + (counter * 7919) % 500
  return wrk.format(nil, "/game/GetEnemy.php", nil,
    "race=" .. race .. "&level=" .. level .. "&gameid=bench-asker-" .. (counter % 1000) .. "&temp=1")
end

done = function(summary, latency, requests) summary_line(summary, latency) end
