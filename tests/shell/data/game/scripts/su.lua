-- Start-up script of the shell test game: it records what reaches the
-- scripts from the Java shell (start, pause, resume, touches, keys, the GL
-- context coming back) in shellTest.log, which the Java test program reads.
shellTest = { log = {}, starts = 0, pauses = 0, resumes = 0, foreground = 0 }

local function note(text)
    shellTest.log[#shellTest.log + 1] = text
end

function shellTest.text()
    return table.concat(shellTest.log, " ")
end

function shellTest.take()
    local text = shellTest.text()
    shellTest.log = {}
    return text
end

function onGameStart()
    shellTest.starts = shellTest.starts + 1
    local scene = Scene:create()
    -- A red picture over the whole design area, when the test wrote one.
    if FileUtils:getInstance():isFileExist("red.png") then
        local sprite = Sprite:create("red.png")
        sprite:setScale(200)
        sprite:setPosition(568, 320)
        scene:addChild(sprite)
    end
    local layer = Layer:create()
    layer:setTouchEnabled(true)
    layer:registerScriptTouchHandler(function(event, x, y, id)
        note(string.format("%s:%d@%d,%d", event, id, x, y))
        return true
    end)
    layer:setKeypadEnabled(true)
    layer:registerScriptKeypadHandler(function(key) note(key) end)
    scene:addChild(layer)
    shellTest.observer = Node:create()
    shellTest.observer:retain()
    NotificationCenter:getInstance():addObserver(shellTest.observer, "event_come_to_foreground", function()
        shellTest.foreground = shellTest.foreground + 1
    end)
    Director:getInstance():runWithScene(scene)
end

function onGamePause()
    shellTest.pauses = shellTest.pauses + 1
    note("pause")
end

function onGameResume()
    shellTest.resumes = shellTest.resumes + 1
    note("resume")
end
