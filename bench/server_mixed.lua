-- Four opponent requests to one team upload (a full team: the stat record and ten companions).
package.path = package.path .. ";" .. os.getenv("BENCH_DIR") .. "/?.lua"
require("server_common")

local companions = {}
for i = 0, 9 do
  companions[#companions + 1] = string.format(
    '{"nItemId":%d,"nRaceId":%d,"nRaceType":%d,"nChrLevel":40,"nGrade":3,"nStep":1,"nReborn":0,' ..
    '"nName":%d,"nAttack":1234.5,"bBuy":true,"bAttackMode":true,"nPriceType":1,"nPrice":500,' ..
    '"nCooltime":5}', i, i, i % 3 + 1, i)
end
local skill = '{"arFriendList":[' .. table.concat(companions, ",") ..
              '],"bFirstFriend":true,"bPatch":false,"nFrGenId":10,"TIME_FLAG":1700000000}'
local stat = '{"nImgId":3,"nClass":0,"nStep":1,"nGrade":4,"nHPMax":25000,"nHPNow":25000,' ..
             '"nLevel":120,"nAttack":4100.5,"nReborn":0,"TIME_FLAG":1700000000}'

local function encode(text)
  return (text:gsub("[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end
local team = "&statdata=" .. encode(stat) .. "&frienddata=" .. encode(skill) ..
             "&buffstr=1.5%230%230%232%230%230&g_date=1700000000"

local counter = 0
request = function()
  counter = counter + 1
  if counter % 5 == 0 then
    local id = counter % 5000
    return wrk.format(nil, "/game/InsertData.php", nil,
      "gameid=bench-player-" .. id .. "&name=Bench%20" .. id .. "&race=" .. (id % 3 + 1) ..
      "&level=" .. (1 + id % 500) .. team)
  end
  local race = counter % 3 + 1
  local level = 1 + (counter * 7919) % 500
  return wrk.format(nil, "/game/GetEnemy.php", nil,
    "race=" .. race .. "&level=" .. level .. "&gameid=bench-asker&temp=1")
end

done = function(summary, latency, requests) summary_line(summary, latency) end
