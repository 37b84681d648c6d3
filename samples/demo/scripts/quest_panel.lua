-- The demo's quest panel: a screen read from a layout file through
-- CCBProxyExt (its list is a CCScrollViewExt in a clipped panel), whose
-- timeline slides it in; once shown, a scripted drag scrolls the list and
-- lets it glide on. Text rows are bars until the label kind is wired.
local M = {}

function M.add(layer)
    local director = Director:getInstance()
    local owner = {}
    local proxy = CCBProxyExt:create()
    local reader = proxy:createCCBReader()

    function owner:onPanelShown()
        local list = self.list
        list:setContentOffset(list:minContainerOffset())  -- the top of the list
        -- A drag up through the list's middle, one move a frame, then release.
        local x, y = 568, 380
        local steps = { CallFunc:create(function() director:injectTouch("began", 91, Point(x, y)) end) }
        for i = 1, 8 do
            steps[#steps + 1] = DelayTime:create(1 / 60)
            steps[#steps + 1] = CallFunc:create(function() director:injectTouch("moved", 91, Point(x, y + i * 14)) end)
        end
        steps[#steps + 1] = CallFunc:create(function() director:injectTouch("ended", 91, Point(x, y + 8 * 14)) end)
        list:runAction(Sequence:create(steps))
    end

    local root = proxy:readCCBFromFile("layouts/quest_panel.layout", reader, owner)
    if not root then
        print("quest panel: " .. table.concat(reader:getErrors(), "; "))
        return nil
    end
    layer:addChild(root, 10)
    return owner
end

return M
