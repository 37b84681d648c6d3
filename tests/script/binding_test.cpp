// The typed binding helper on a small class bound here: argument checks and
// their error texts, overload fall-through, invalid self, handlers from Lua
// functions, tracked objects and value copies.
#include <algorithm>

#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/base/Values.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ScriptHandlers.h"
#include "support/TestSupport.h"

using namespace engine;
using varn_test::ScriptFixture;

namespace {

// Reference-counted class the tests bind to Lua. Its methods record what they were given instead
// of acting on it, so a test can tell from the fields, or from Lua, whether and how the native
// side was reached.
class Actor : public Ref {
public:
    // Hands the one reference to the autorelease pool. Unless someone retains the actor, the next
    // `pool.drain()` destroys it, which the lifetime tests rely on.
    static Actor* create() {
        auto* a = new Actor();
        a->autorelease();
        return a;
    }
    // The actor owns the handlers it stored and gives them back here. The engine can be gone by
    // then: the fixture's TearDown removes it before draining the pool, so actors still pooled die
    // after it. Slots that were not filled pass their default id.
    ~Actor() override {
        if (ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine()) {
            engine->releaseHandler(handlers[0].id);
            engine->releaseHandler(handlers[1].id);
        }
        // Counts heroes too, since Hero derives from Actor.
        ++destroyed;
    }

    // Takes over both handlers; the destructor releases them. `lastPlayed` doubles as proof that
    // the call got past the argument checks.
    bool play(const std::string& name, script::Handler onEnd, script::Handler onEffect) {
        lastPlayed = name;
        handlers[0] = onEnd;
        handlers[1] = onEffect;
        return true;
    }
    // Runs only the first handler, without arguments, and passes its result on: a Lua function
    // returning 3 makes this return 3. Needs an active script engine, which it does not check for.
    int finish() {
        return ScriptEngineManager::instance().getScriptEngine()->executeWithArgs(handlers[0].id, nullptr);
    }
    void setSpeed(float s) { speed = s; }
    float getSpeed() const { return speed; }
    Vec2 position() const { return pos; }
    void setPosition(const Vec2& p) { pos = p; }
    // Returns its argument unchanged, so Lua sees just the conversion to int: 7.9 arrives as 7,
    // -7.9 as -7 and '12' as 12.
    int level(int n) const { return n; }

    std::string lastPlayed;
    script::Handler handlers[2];
    float speed = 1;
    // Differs from the (5, 6) set later, so a position read before the change shows whether Lua
    // got a copy.
    Vec2 pos{1, 2};
    // Names the overload that ran, with the arguments it received.
    std::string variant;
    // Shared by the whole process; Binding::SetUp sets it back to 0 so that each test counts from
    // there.
    static int destroyed;
};
int Actor::destroyed = 0;

// Second level of the hierarchy, for inherited functions, casts and the choice of the most derived
// class. `power` is bound for Hero alone, so calling it shows which class an object was given.
class Hero : public Actor {
public:
    static Hero* createHero() {
        auto* h = new Hero();
        h->autorelease();
        return h;
    }
    int power() const { return 9000; }
};

// Overloads registered in this order: the first one's error is reported.
Actor* createFromFolder(const std::string& folder, script::Handler h, bool a, bool b, int x, int y) {
    // The sum shows that the last two numbers arrived: folder 'hero' with 2 and 3 gives
    // "six:hero:5". The booleans only take part in matching the overload.
    Actor* actor = Actor::create();
    actor->variant = "six:" + folder + ":" + std::to_string(x + y);
    actor->handlers[0] = h;
    return actor;
}
Actor* createFromTwoFolders(const std::string& f1, const std::string& f2, script::Handler h, bool a, bool b, int x,
                            int y) {
    // Stores its handler in the first slot like the six-argument variant, so the actor's
    // destructor releases it as well.
    Actor* actor = Actor::create();
    actor->variant = "seven:" + f1 + "+" + f2;
    actor->handlers[0] = h;
    return actor;
}

// Not reset between tests, and temporaries made while a Probe is passed around count too, so tests
// compare differences and not totals.
int g_probesDestroyed = 0;
// The destructor is what makes the binding give this type a `__gc` metamethod; value types such as
// Point, which own nothing, get none.
struct Probe {  // a value type with a destructor that counts
    int v = 0;
    ~Probe() { ++g_probesDestroyed; }
};

// A parameter type whose checks are counted: which overloads a call tried.
int g_countedChecks = 0;
struct Counted {
    int v;
};

// The one instance lives as long as the process and keeps its value between tests. The values test
// expects the first two bumps to return 1 and 2, so a bump in an earlier test would break it.
struct Counter {  // a plain (not reference-counted) singleton
    int value = 0;
    static Counter& instance() {
        static Counter c;
        return c;
    }
};

}  // namespace

namespace engine::script {
// Must stand before `bindTestClasses`, whose `arity` overloads use it, and inside the binding's
// own namespace; hence the unnamed namespace is closed above and opened again below.
template <>
struct Arg<Counted> {
    // Counts failed checks as well as passed ones. `lua_isnumber` also accepts strings that read
    // as numbers.
    static bool check(lua_State* L, int i) {
        ++g_countedChecks;
        return lua_isnumber(L, i) != 0;
    }
    static const char* expected() { return "number"; }
    // Leaves the counter alone, so reading an argument after its check does not count twice.
    static Counted get(lua_State* L, int i) { return {int(lua_tonumber(L, i))}; }
};
}  // namespace engine::script

namespace {

// Registers everything the tests call. It runs on the fixture's state, on a second state and once
// more under a recorder, so it keeps nothing between calls. Order matters: errors quote the first
// overload registered, and the recorder test finds Hero as the second class. Adding or removing a
// registration changes the counts that test expects.
void bindTestClasses(lua_State* L) {
    script::Module m(L);
    // In a method call self is argument #1, so error texts number the first argument written in
    // Lua as #2. Class functions called with a colon shift the same way, the class being #1.
    m.klass<Actor>("Actor").base<Ref>()
        .fn("create", &createFromFolder)
        .fn("create", &createFromTwoFolders)
        .fn("createPlain", &Actor::create)
        .fn("play", &Actor::play)
        .fn("finish", &Actor::finish)
        .fn("setSpeed", &Actor::setSpeed)
        .fn("getSpeed", &Actor::getSpeed)
        .fn("position", &Actor::position)
        .fn("setPosition", &Actor::setPosition)
        .fn("level", &Actor::level)
        .method("variant", [](Actor* a) { return a->variant; })
        .method("loadEvent", [](Actor* a, const std::string& id, const std::string& label) {
            // Chosen by argument count: ('e1', 'L') gives "two:e1L", while 'e1' alone goes to the
            // variant below.
            a->variant = "two:" + id + label;
        })
        .method("loadEvent", [](Actor* a, const std::string& id) { a->variant = "one:" + id; })
        .method("scaled", [](Actor* a, float factor, std::optional<float> extra) {
            // A missing or nil `extra` counts as 1. With speed 1, scaled(2) is 2 and scaled(2, 3)
            // is 6.
            return a->speed * factor * extra.value_or(1);
        })
        .constant("kMaxSpeed", 8);
    // The base must be named for a hero to answer to `getSpeed` and for `Hero:createPlain()` to be
    // found.
    m.klass<Hero>("Hero").base<Actor>().fn("createHero", &Hero::createHero).fn("power", &Hero::power);
    m.klass<Counter>("Counter")
        .fn("getInstance", [] { return &Counter::instance(); })
        .method("bump", [](Counter* c) { return ++c->value; });
    // Counts the arguments that arrive as real pointers; a destroyed actor arrives as null, so one
    // live and one dead give 1.
    m.fn("addActors", [](Actor* a, Actor* b) { return (a ? 1 : 0) + (b ? 1 : 0); });
    // Shadowed for numbers: the string variant below is tried first and accepts them, so
    // describe(5) answers "string". This one still supplies the error text when neither fits.
    m.fn("describe", [](int n) { return "int"; });
    m.fn("describe", [](const std::string& s) { return "string"; });
    m.fn("pair", [](int n) { return std::make_pair(n, std::string("second")); });
    // Three overloads taking one, one or two, and four arguments. Three arguments fit none of
    // them, which the error test uses.
    m.fn("arity", [](Counted a) { return a.v; });
    // The factor 10 keeps the two arguments apart in the result: (5, 2) gives 5 + 20 = 25.
    m.fn("arity", [](Counted a, std::optional<Counted> b) { return a.v + 10 * b.value_or(Counted{0}).v; });
    m.fn("arity", [](Counted a, Counted b, Counted c, Counted d) { return a.v + b.v + c.v + d.v; });
    // `new` also serves the short form, so Probe(3) and Probe.new(Probe, 3) both build a value.
    m.value<Probe>("Probe").field("v", &Probe::v).fn("new", [](int v) { return Probe{v}; });
    // std::map sorts its keys, so the result does not depend on the order in which Lua walks the
    // table.
    m.fn("joinMap", [](const std::map<std::string, std::string>& entries) {
        std::string joined;
        for (const auto& e : entries) joined += e.first + "=" + e.second + ";";
        return joined;
    });
    m.fn("squares", [](const std::vector<int>& in) {
        std::vector<int> out;
        for (int v : in) out.push_back(v * v);
        return out;
    });
    // The explicit length 3 keeps the zero byte and what follows; built from the literal alone,
    // the string would end after "a".
    m.fn("rawBytes", [] { return script::Bytes{std::string("a\0b", 3)}; });
    m.constant("kTestConstant", 13);
}

class Binding : public ScriptFixture {
protected:
    // The base must run first, since it sets the `L` the classes are bound to.
    void SetUp() override {
        ScriptFixture::SetUp();
        bindTestClasses(L);
        Actor::destroyed = 0;
    }
};

}  // namespace

TEST_F(Binding, PlayWithAnExtraArgumentReportsItAndDoesNotPlay) {
    // The retain keeps the actor alive for the raw pointer read below; the `release` at the end of
    // the test balances it.
    run("a = Actor:createPlain(); a:retain()");
    std::string error = runError("a:play('attack', function() end, function() end, 4)");
    EXPECT_EQ(error, "error in function 'play'.\n     argument #5 is 'number'; 'no value' expected.\n");
    // `lastPlayed` is not bound, so Lua reads nil whatever its value. The field itself has to be
    // read through the native pointer.
    run("assert(a.lastPlayed == nil)");
    lua_getglobal(L, "a");
    // Goes through Ref because the box holds the object as its Ref base; the conversion to Actor
    // then starts from the right type.
    auto* actor = static_cast<Actor*>(static_cast<Ref*>(script::toBox(L, -1)->ptr));
    lua_pop(L, 1);
    EXPECT_EQ(actor->lastPlayed, "") << "the native operation was not called";
    EXPECT_EQ(script::handlerCount(L), 0) << "a rejected call makes no handlers";
    actor->release();
}

TEST_F(Binding, ArgumentMismatchReports) {
    run("a = Actor:createPlain()");
    struct Case {
        const char* call;
        const char* report;
    };
    // A call with a dot passes no class or self, so the written arguments start at #1.
    // `Hero.power` on a plain Actor shows that a base object is refused where a derived one is
    // needed.
    const Case cases[] = {
        {"a:play('x', nil, function() end)", "argument #3 is 'nil'; 'function' expected."},
        {"a:play('x', function() end)", "argument #4 is 'no value'; 'function' expected."},
        {"a:play({}, function() end, function() end)", "argument #2 is 'table'; 'string' expected."},
        {"a:setSpeed('fast')", "argument #2 is 'string'; 'number' expected."},
        {"a:scaled(2, 'much')", "argument #3 is 'string'; 'number' expected."},
        {"a:scaled(2, true)", "argument #3 is 'boolean'; 'number' expected."},
        {"a:setPosition(Size:new(1, 2))", "argument #2 is 'Size'; 'Point' expected."},
        {"Actor.play(Counter:getInstance(), 'x', print, print)", "argument #1 is 'Counter'; 'Actor' expected."},
        {"Actor.createPlain()", "argument #1 is 'no value'; 'Actor' expected."},
        {"Hero.power(Actor:createPlain())", "argument #1 is 'Actor'; 'Hero' expected."},
        // A class function called on an instance says so, naming the call to make.
        {"a:createPlain()", "argument #1 is a 'Actor' object, but 'createPlain' is a function of the class: "
                            "call it as Actor:createPlain(...)."},
        // A nil where no overload takes one names what a value there must be.
        {"Sprite:create(nil)", "argument #2 is 'nil'; 'string' expected."},
        {"a:setSpeed(1, nil)", "argument #3 is 'nil'; 'no value' expected."},
    };
    for (const Case& c : cases) {
        std::string error = runError(c.call);
        EXPECT_EQ(error.rfind("error in function '", 0), 0u) << c.call << "\n" << error;
        // The line breaks around the report make it match a whole line, so extra text at either
        // end fails the test.
        EXPECT_NE(error.find(std::string("\n     ") + c.report + "\n"), std::string::npos) << c.call << "\n" << error;
    }
    // Several rejected calls did pass valid functions; none of them may leave a handler behind.
    EXPECT_EQ(script::handlerCount(L), 0);
}

TEST_F(Binding, OverloadsFallThroughAndReportTheFirstRegistered) {
    run("six = Actor:create('hero', function() end, true, false, 2, 3)\n"
        "seven = Actor:create('hero', 'skin', function() end, true, false, 2, 3)\n"
        "assert(six:variant() == 'six:hero:5', six:variant())\n"
        "assert(seven:variant() == 'seven:hero+skin', seven:variant())");
    // Neither matches: the first-registered (six-argument) variant's error.
    std::string error = runError("Actor:create('hero', 'skin')");
    // The class is #1 and 'hero' #2, so 'skin' is #3, where the six-argument variant wants its
    // function.
    EXPECT_EQ(error, "error in function 'create'.\n     argument #3 is 'string'; 'function' expected.\n");

    run("a = Actor:createPlain() a:loadEvent('e1') one = a:variant() a:loadEvent('e1', 'L') two = a:variant()");
    EXPECT_EQ(globalString("one"), "one:e1");
    EXPECT_EQ(globalString("two"), "two:e1L");

    run("r1 = describe(5) r2 = describe('x')");
    EXPECT_EQ(globalString("r1"), "string") << "numbers read as strings: the last-registered variant wins";
    EXPECT_EQ(globalString("r2"), "string");
    EXPECT_NE(runError("describe(nil)").find("argument #1 is 'nil'; 'number' expected."), std::string::npos);
}

TEST_F(Binding, OnlyOverloadsTheArgumentCountFitsAreChecked) {
    // `checks` is how many Counted arguments were examined. arity(5) needs one: overloads the
    // count rules out are skipped, and the absent optional is not checked.
    struct Case { const char* call; int result; int checks; };
    const Case cases[] = {
        {"arity(5)", 5, 1},          // (a, optional b): the four-argument one is not tried first
        {"arity(5, 2)", 25, 2},
        {"arity(1, 2, 3, 4)", 10, 4},
    };
    for (const Case& c : cases) {
        g_countedChecks = 0;
        run(std::string("result = ") + c.call);
        EXPECT_EQ(globalNumber("result"), c.result) << c.call;
        EXPECT_EQ(g_countedChecks, c.checks) << c.call;
    }
    // A count no overload takes still reports the first-registered one.
    EXPECT_EQ(runError("arity(1, 2, 3)"),
              "error in function 'arity'.\n     argument #2 is 'number'; 'no value' expected.\n");
}

TEST_F(Binding, InvalidSelfAndDestroyedObjects) {
    EXPECT_EQ(runError("Actor.setSpeed(nil, 2)"), "invalid 'self' in function 'setSpeed'");
    // `b` is a second name for the same userdata, so both must turn invalid when the actor dies.
    run("a = Actor:createPlain() a:setSpeed(3) b = a");
    pool.drain();  // nothing retained it: the actor is gone
    EXPECT_EQ(Actor::destroyed, 1);
    EXPECT_EQ(runError("a:setSpeed(2)"), "invalid 'self' in function 'setSpeed'");
    EXPECT_EQ(runError("b:getSpeed()"), "invalid 'self' in function 'getSpeed'");
    run("assert(tolua.isnull(a)) assert(rawequal(a, b))");
    // A destroyed object passed as an argument arrives as null.
    run("c = Actor:createPlain() assert(addActors(c, a) == 1)");
    // The failing calls above must leave nothing on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Binding, TrackedObjectIdentityAndAutorelease) {
    Actor* actor = Actor::create();
    // Pushing the same object twice must give the same userdata, so that Lua can compare objects
    // and use them as table keys.
    script::pushRef(L, actor, &script::classInfo<Actor>());
    script::pushRef(L, actor, &script::classInfo<Actor>());
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(actor->referenceCount(), 1u) << "pushing does not retain";
    // Takes one of the two pushed values off the stack; the pop below removes the other.
    lua_setglobal(L, "pushed");
    lua_pop(L, 1);
    // The count goes to 2 here, the drain takes it to 1 and the script's `release` to 0.
    run("pushed:setSpeed(4) keep = pushed keep:retain()");
    EXPECT_EQ(actor->getSpeed(), 4);
    pool.drain();
    EXPECT_EQ(Actor::destroyed, 0) << "the script's retain keeps it alive";
    run("keep:release()");
    EXPECT_EQ(Actor::destroyed, 1);

    // Giving up the reference the pool still holds is refused (the drain
    // would free a dead object otherwise).
    {
        varn_test::LogCapture capture;
        // The only reference of `extra` belongs to the pool, so both calls are refused and the
        // drain destroys it once, bringing the total to 2.
        run("extra = Actor:createPlain() extra:release() extra:autorelease()");
        EXPECT_TRUE(capture.contains("release refused"));
        EXPECT_TRUE(capture.contains("autorelease refused"));
        pool.drain();
        EXPECT_EQ(Actor::destroyed, 2);
    }
    EXPECT_EQ(runError("pushed:getSpeed()"), "invalid 'self' in function 'getSpeed'");
    // Destroyed objects must leave the tracking table even while a global such as `pushed` still
    // names them.
    EXPECT_EQ(script::trackedObjectCount(L), 0u);

    // The most derived registered class is used, and a base push upgrades.
    Hero* hero = Hero::createHero();
    // Pushed as a plain Ref on purpose: the binding has to find Hero from the object itself.
    script::pushRef(L, hero, &script::classInfo<Ref>());
    lua_setglobal(L, "h");
    run("assert(tolua.type(h) == 'Hero') assert(h:power() == 9000) assert(h:getSpeed() == 1)");
    run("x = Actor:createPlain() assert(tolua.cast(x, 'Hero') == nil) assert(rawequal(tolua.cast(h, 'Actor'), h))");
    // The class name is required; the report names the helper.
    EXPECT_EQ(runError("tolua.cast(h)"),
              "error in function 'tolua.cast'.\n     argument #2 is 'no value'; 'string' expected.\n");
    EXPECT_EQ(runError("tolua.cast(h, {})"),
              "error in function 'tolua.cast'.\n     argument #2 is 'table'; 'string' expected.\n");
}

TEST_F(Binding, CoroutinesSeeTheSameObjectsAndHandlers) {
    // The handler is made and run inside the coroutine, whose lua_State differs from the main one.
    // Both actors are retained and released in Lua, which leaves each with the pool's reference
    // until the drain.
    run("main = Actor:createPlain() main:retain()\n"
        "co = coroutine.wrap(function()\n"
        "  local inner = Actor:createPlain() inner:retain()\n"
        "  main:play('co', function() return 5 end, function() end)\n"
        "  coroutine.yield(inner)\n"
        "  return main:finish()\n"
        "end)\n"
        "fromCo = co() result = co()\n"
        "assert(tolua.type(fromCo) == 'Actor' and result == 5, tostring(result))\n"
        "main:release() fromCo:release()");
    pool.drain();
    EXPECT_EQ(Actor::destroyed, 2);
    EXPECT_EQ(script::handlerCount(L), 0);
}

TEST_F(Binding, HandlersFromLuaFunctionsAreOwnedByTheReceiver) {
    run("a = Actor:createPlain() a:retain() ended = 0\n"
        "a:play('walk', function() ended = ended + 1 return 3 end, function() end)");
    EXPECT_EQ(script::handlerCount(L), 2);
    // `finish` runs the first handler only, so `ended` is 1 although two handlers are held.
    run("result = a:finish()");
    EXPECT_EQ(globalNumber("result"), 3);
    EXPECT_EQ(globalNumber("ended"), 1);
    run("a:release()");
    pool.drain();
    EXPECT_EQ(Actor::destroyed, 1);
    EXPECT_EQ(script::handlerCount(L), 0) << "the actor released its handlers";
}

TEST_F(Binding, ValueCopiesAreCollectedWithTheirUserdata) {
    run("kept = Probe(3) do local dropped = Probe(4) end");
    run("assert(kept.v == 3)");
    // Taken after both values exist, so destructors of temporaries made while building them are
    // left out.
    int before = g_probesDestroyed;
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(g_probesDestroyed, before + 1) << "the dropped copy's destructor ran once";
    run("kept = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(g_probesDestroyed, before + 2);
    // Copies that own nothing need no collector; they stay usable all the same.
    run("assert(getmetatable(Probe(1)).__gc ~= nil)\n"
        "for _, v in ipairs({Point(1, 2), Size(3, 4), Rect(1, 2, 3, 4), Color4F(1, 0, 0, 1)}) do\n"
        "  assert(getmetatable(v).__gc == nil, tolua.type(v))\n"
        "end\n"
        "local p = Point(7, 8) collectgarbage() assert(p.x == 7 and p.y == 8)");
}

TEST_F(Binding, ValuesStaticsOptionalsAndConstants) {
    // `p` is read before the position changes and must stay (1, 2); writing p.x must not reach the
    // actor either. Numeric strings are accepted as numbers, and the integer key 3 is left out of
    // the string map.
    run("a = Actor:createPlain() p = a:position() a:setPosition(Point(5, 6)) q = a:position()\n"
        "assert(p.x == 1 and p.y == 2, 'a copy, not a view') assert(q.x == 5 and q.y == 6)\n"
        "p.x = 10 assert(a:position().x == 5)\n"
        "assert(a:position() == Point(5, 6) and a:position() ~= Point(5, 7) and Size(1, 2) == Size(1, 2))\n"
        "assert(a:scaled(2) == 2 and a:scaled(2, 3) == 6 and a:scaled(2, nil) == 2 and a:scaled('2', '3') == 6)\n"
        "assert(a:level(7.9) == 7 and a:level(-7.9) == -7 and a:level('12') == 12)\n"
        "assert(Actor.kMaxSpeed == 8 and kTestConstant == 13)\n"
        "local n, s = pair(4) assert(n == 4 and s == 'second')\n"
        "assert(Counter:getInstance():bump() == 1 and Counter:getInstance():bump() == 2)\n"
        "assert(joinMap({b = '2', a = 1, [3] = 'skipped'}) == 'a=1;b=2;')\n"
        "local sq = squares({1, 2, 3}) assert(#sq == 3 and sq[3] == 9)\n"
        "assert(#rawBytes() == 3)\n"
        "assert(Hero:createPlain() ~= nil, 'static functions are inherited')");
    EXPECT_NE(runError("Actor.createPlain(5)").find("argument #1 is 'number'; 'Actor' expected."), std::string::npos);
    // A copy outlives its owner.
    run("a = nil collectgarbage()");
    // It is the drain that destroys the actor; clearing the global only drops Lua's userdata.
    pool.drain();
    run("assert(q.x == 5) r = Rect(0, 0, 10, 10) assert(r:containsPoint(q)) assert(r.size.width == 10)");
}

TEST_F(Binding, CallsAlternatingBetweenStatesUseEachStatesOwnClasses) {
    // What a call learns of one state (its class tables, its metatables) must
    // not leak into another open at the same time, nor into a later one.
    auto check = [](lua_State* state, int v) {
        std::string code = "local p = Probe(" + std::to_string(v) + ") local q = Probe.new(Probe, 0)\n"
                           "assert(p.v == " + std::to_string(v) + " and getmetatable(p) == getmetatable(q))\n"
                           "assert(Actor:createPlain() ~= nil and Hero:createPlain() ~= nil)\n"
                           "local ok, e = pcall(Actor.createPlain, {})\n"
                           "assert(not ok and e:find(\"argument #1 is 'table'; 'Actor' expected.\", 1, true), e)\n"
                           "coroutine.wrap(function() assert(Probe(7).v == 7 and getmetatable(Probe(8)) == getmetatable(p)\n"
                           "                           and Actor:createPlain() ~= nil) end)()";
        ASSERT_EQ(luaL_loadstring(state, code.c_str()), 0) << lua_tostring(state, -1);
        ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << lua_tostring(state, -1);
    };
    // The second round opens a state after the first was closed. It may get the same address, so
    // anything remembered by address alone would show up as stale.
    for (int round = 0; round < 2; ++round) {
        lua_State* other = luaL_newstate();
        luaL_openlibs(other);
        bindTestClasses(other);
        for (int i = 0; i < 3; ++i) {
            check(L, i);
            check(other, 10 + i);
        }
        lua_close(other);
        // The fixture's state must still work after the other has closed.
        check(L, 20 + round);
    }
    // The three actors made by each check belong to the pool and not to a state, so those made
    // through `other` outlive it until here.
    pool.drain();
}

// What the script reference is made of: each registration recorded with
// its file and the script-side texts of its native argument and result types.
TEST_F(Binding, RegistrationsAreRecordedWithTheirFileAndTypes) {
    script::ReferenceRecorder recorder;
    script::setReferenceRecorder(&recorder);
    // SetUp has bound these classes to `L` already; binding them again is what feeds the recorder.
    bindTestClasses(L);
    // Cleared before the first assertion, which could leave the test early with the binding still
    // pointing at this local object.
    script::setReferenceRecorder(nullptr);

    using Kind = script::MemberRecord::Kind;
    struct Expected {
        const char* name;
        Kind kind;
        const char* arguments;
        const char* results;
    };
    const Expected expected[] = {
        {"create", Kind::ClassFunction, "string, function, boolean, boolean, number, number", "Actor"},
        {"play", Kind::Method, "string, function, function", "boolean"},
        {"setPosition", Kind::Method, "Point", ""},
        {"scaled", Kind::Method, "number, number?", "number"},
        {"kMaxSpeed", Kind::ClassConstant, "", "8"},
        {"getInstance", Kind::ClassFunction, "", "Counter"},
        {"addActors", Kind::Global, "Actor, Actor", "number"},
        {"pair", Kind::Global, "number", "number, string"},
        {"v", Kind::Field, "", "number"},
        {"joinMap", Kind::Global, "{string=string}", "string"},
        {"squares", Kind::Global, "{number}", "{number}"},
        {"rawBytes", Kind::Global, "", "string"},
        {"kTestConstant", Kind::GlobalConstant, "", "13"},
    };
    // Every registration of bindTestClasses, overloads each once.
    ASSERT_EQ(recorder.members.size(), 32u);
    ASSERT_EQ(recorder.classes.size(), 4u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // Finds the first record of a name, so "create" is compared with the six-argument variant.
        auto it = std::find_if(recorder.members.begin(), recorder.members.end(),
                               [&](const script::MemberRecord& m) { return m.name == e.name; });
        ASSERT_NE(it, recorder.members.end());
        EXPECT_EQ(it->kind, e.kind);
        EXPECT_EQ(it->file, "tests/script/binding_test.cpp");
        // A record carries either a function that produces the text or the text itself; the
        // function is used when it is set.
        EXPECT_EQ(it->arguments ? it->arguments() : it->argumentText, e.arguments);
        EXPECT_EQ(it->results ? it->results() : it->resultText, e.results);
    }
    EXPECT_EQ(recorder.classes[1].cls->name, "Hero");
    EXPECT_EQ(recorder.classes[1].cls->base->name, "Actor");
    EXPECT_EQ(recorder.classes[1].file, "tests/script/binding_test.cpp");
}
