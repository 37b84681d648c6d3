-- Start-up script of the platform test game. Whatever reaches the scripts
-- from the platform is sent straight back to the Java side through the
-- bridge, so that the Java test program sees both directions.
local bridge = VeZOVAZOvazudu:getInstance()
platformTest = { messages = {} }

local function hex(s)
    return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

-- A JSON message from the Java shell: echoed unchanged, then its bytes in hex.
function onJsonToLua(json)
    platformTest.messages[#platformTest.messages + 1] = json
    bridge:onJsonToNative(json)
    bridge:onJsonToNative("hex:" .. hex(json))
end

function onActionResult(code, message)
    bridge:onJsonToNative("action:" .. code .. ":" .. message)
end

function onGameStart()
    bridge:onJsonToNative("started")
end
