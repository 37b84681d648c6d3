function love.conf(t)
    t.identity = "varn-peer-bench"
    t.window.title = "peer"
    t.window.width = 1136
    t.window.height = 640
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
