// Packed playback against the engine's generic timed actions: randomised
// actors (every channel and flag, colour on the sprites below a container,
// sub-action windows in every play mode, effect tracks) are played by two
// nodes side by side, one on each path, through the same plays, speed
// changes, pauses and stops. Every part must hold the same state after every
// frame, bit for bit, and the end and effect call-backs must come in the
// same order at the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"
#include "play_Fixture.h"

using play_test::PlayFixture;

namespace {

// A 64-bit linear congruential generator that returns the top 31 bits of its state. The seed alone
// fixes the sequence, so adding, removing or reordering a draw changes the actor and scenario that
// each later draw builds.
struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    // Both ends are included, and hi must not be below lo: with hi equal to lo - 1 the modulus
    // would be zero.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    // Compares a number from 0 to 99, so 0 percent never happens and 100 percent always does.
    bool chance(int percent) { return range(0, 99) < percent; }
};

// These names must match the nodes in actorJson, nested ones included, because tracks are keyed by
// them and run() checks the count against the node's own dictionary.
const std::vector<std::string> kParts = {"p0", "p1", "p2", "p3", "box", "in0", "in1", "eff_fx"};
const std::vector<std::string> kFrames = {"a.png", "b.png"};

std::string num(Rng& r, int lo, int hi) { return std::to_string(r.range(lo, hi)); }

// Builds one key frame. Most channels are left out at random, so the two paths must also agree on
// what a missing key means. Rotations go past a full turn and scales can be zero or negative, for
// example cX from -2.5 to 3.5.
std::string frameJson(Rng& r, int frameIndex, bool subs) {
    std::string f = "{\"fi\": " + std::to_string(frameIndex) + ", \"v\": " + (r.chance(80) ? "1" : "0");
    if (r.chance(60)) f += ", \"x\": " + num(r, -50, 50) + ", \"y\": " + num(r, -50, 50);
    if (r.chance(50)) f += ", \"cX\": " + num(r, -2, 3) + ".5, \"cY\": " + num(r, 0, 3);
    if (r.chance(50)) f += ", \"r\": " + num(r, -400, 400);
    if (r.chance(25)) f += ", \"kX\": " + num(r, -200, 200) + ", \"kY\": " + num(r, -200, 200);
    f += ", \"a\": " + (r.chance(70) ? std::string("100") : num(r, 0, 100));
    if (r.chance(25)) {
        f += ", \"cm\": " + num(r, 0, 1) + ", \"rd\": " + num(r, 0, 100) + ", \"g\": " + num(r, 0, 100) +
             ", \"b\": " + num(r, 0, 100) + ", \"ra\": " + num(r, -50, 50) + ", \"ga\": " + num(r, -50, 50) +
             ", \"ba\": " + num(r, -50, 50) + ", \"aa\": " + num(r, -50, 50);
    }
    if (r.chance(20)) f += ", \"tt\": 1";
    // Only frames of the main actions name a sub-action, so sub-actions never nest. The window may
    // run past the end: ff 12 with fn 15 asks for more than the 20 frames a sub-action can have at
    // most. The other branch writes the same window keys without "sub", which makes an effect
    // frame.
    if (subs && r.chance(15)) {
        f += ", \"sub\": \"s" + num(r, 0, 1) + "\", \"ff\": " + num(r, 0, 12) + ", \"fn\": " + num(r, 1, 15) +
             ", \"lp\": " + num(r, 0, 2);
    } else if (r.chance(15)) {
        f += ", \"ff\": " + num(r, 0, 5) + ", \"fn\": " + num(r, 1, 5) + ", \"lp\": " + num(r, 0, 2);
    }
    return f + "}";
}

// Tracks on a random choice of parts; key frames mostly in order.
std::string tracksJson(Rng& r, int length, bool subs) {
    std::string tracks;
    for (const std::string& name : kParts) {
        if (!r.chance(70)) continue;
        std::string keys;
        // A track may begin after frame 0, so there is a stretch before its first key. In a short
        // action that start can even lie beyond the last frame.
        int fi = r.chance(60) ? 0 : r.range(1, 6);
        const int count = r.range(1, 6);
        for (int k = 0; k < count; ++k) {
            keys += (k ? ", " : "") + frameJson(r, fi, subs);
            // One step in twenty goes back by 0 to 2 frames, which gives duplicate, unordered or
            // even negative indices. The max keeps the range valid for lengths below 3, where
            // length / 3 is 0: length 2 always steps by 1, length 30 by 1 to 10.
            fi += r.chance(5) ? -r.range(0, 2) : r.range(1, std::max(1, length / 3));
        }
        tracks += (tracks.empty() ? "" : ", ") + ("\"" + name + "\": [") + keys + "]";
    }
    return tracks;
}

// The node tree is the same for every seed; the frame rate, action lengths and tracks vary. The
// actions a0 to a2 and the sub-actions s0 and s1 are the names that run() and frameJson pick from,
// so the counts here and the ranges there must change together.
std::string actorJson(Rng& r) {
    const std::string nodes = R"(
    {"name": "p0", "img": "a.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "p1", "img": "b.png", "v": 0, "type": 1, "x": 3, "y": 4, "cX": 1, "cY": 1},
    {"name": "p2", "img": "a.png", "v": 1, "type": 1, "cX": 2, "cY": 1, "r": 30},
    {"name": "p3", "img": "b.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "box", "img": "", "v": 1, "type": 1, "cX": 1, "cY": 1, "chilren": [
        {"name": "in0", "img": "a.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
        {"name": "in1", "img": "b.png", "v": 1, "type": 1, "cX": 1, "cY": 1}]},
    {"name": "eff_fx", "img": "a.png", "v": 0, "type": 1, "cX": 1, "cY": 1})";
    std::string actions, subs;
    for (int i = 0; i < 3; ++i) {
        const int length = r.range(2, 30);
        actions += (i ? ", " : "") + ("\"a" + std::to_string(i) + "\": {\"name\": \"a" + std::to_string(i) +
                                      "\", \"fr\": " + std::to_string(length) + ", \"data\": {" +
                                      tracksJson(r, length, true) + "}}");
    }
    for (int i = 0; i < 2; ++i) {
        const int length = r.range(1, 20);
        subs += (i ? ", " : "") + ("\"s" + std::to_string(i) + "\": {\"name\": \"s" + std::to_string(i) +
                                   "\", \"fr\": " + std::to_string(length) + ", \"data\": {" +
                                   tracksJson(r, length, false) + "}}");
    }
    return R"({"ver": "1.0", "fps": )" + num(r, 8, 30) + R"(, "type": "ani", "arm": {"name": "d", "nodes": [)" +
           nodes + "]}, \"ani\": {\"actions\": {" + actions + "}}, \"ani_sub\": {" + subs + "}}";
}

// Call-backs that act on their node, as games do: an end replays an action
// or stops the node, an effect pauses it (from inside the frame's pass).
an::CCAniNode* gNodes[2];
// Counted per node, first index the node and second 0 for ends and 1 for effects. As each node
// reacts to its own count, both react alike as long as their call-backs arrive in the same order.
int gCalls[2][2];
int hook(lua_State* L) {
    const char* tag = luaL_checkstring(L, 1);  // "A.done", "B.eff", ...
    const int node = tag[0] == 'A' ? 0 : 1;
    const bool done = std::strstr(tag, "done") != nullptr;
    an::CCAniNode* n = gNodes[node];
    if (!n) return 0;
    const int count = ++gCalls[node][done ? 0 : 1];
    // The 1st, 4th and 7th end replay a1, a0 and a1, the 2nd, 5th and 8th stop the node, and the
    // 3rd does nothing. The replay passes no handlers, so it adds nothing to the logs.
    if (done && count % 3 == 1) n->play("a" + std::to_string(count % 2), 0, 0);
    else if (done && count % 3 == 2) n->stop();
    else if (!done && count % 4 == 0) n->pause();
    return 0;
}

// Stricter than ==: 0 and -0 count as different, while two NaNs with the same bits count as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field a frame can change, of the part and everything below it.
std::string differences(engine::Node* a, engine::Node* b, const std::string& name) {
    std::string out;
    auto check = [&](const char* what, float x, float y) {
        // Flags and colour bytes reach this as floats, which hold them exactly. The message prints
        // six decimals, so two values that differ only in their last bits can look the same in it.
        if (!sameBits(x, y)) out += name + "." + what + ": " + std::to_string(x) + " vs " + std::to_string(y) + "\n";
    };
    check("x", a->getPositionX(), b->getPositionX());
    check("y", a->getPositionY(), b->getPositionY());
    check("scaleX", a->getScaleX(), b->getScaleX());
    check("scaleY", a->getScaleY(), b->getScaleY());
    check("rotationX", a->getRotationX(), b->getRotationX());
    check("rotationY", a->getRotationY(), b->getRotationY());
    check("visible", a->isVisible(), b->isVisible());
    check("opacity", a->getOpacity(), b->getOpacity());
    check("red", a->getColor().r, b->getColor().r);
    check("green", a->getColor().g, b->getColor().g);
    check("blue", a->getColor().b, b->getColor().b);
    check("offsetR", a->getAdditiveColor().r, b->getAdditiveColor().r);
    check("offsetG", a->getAdditiveColor().g, b->getAdditiveColor().g);
    check("offsetB", a->getAdditiveColor().b, b->getAdditiveColor().b);
    check("offsetA", a->getAdditiveColor().a, b->getAdditiveColor().a);
    const auto& ca = a->getChildren();
    const auto& cb = b->getChildren();
    // Children are paired by index, so unequal counts end the comparison here, before cb[i] could
    // be read out of range.
    if (ca.size() != cb.size()) return out + name + ": child counts differ\n";
    for (size_t i = 0; i < ca.size(); ++i) out += differences(ca[i], cb[i], name + "/" + std::to_string(i));
    return out;
}

}  // namespace

class Differential : public PlayFixture {
protected:
    // A handler appending "<frame>:<tag>:<arguments>" to the global list `log`.
    int logger(const std::string& log, const std::string& tag) {
        // The chunk empties the list and returns the handler, which pcall leaves on the stack for
        // registerHandler. An entry looks like "12:A.done", followed by the arguments if there are
        // any. It is written before hook runs, so a reaction such as a replay cannot put its own
        // entries ahead of it.
        const std::string code = log + " = {}; return function(...) local t = {frame, '" + tag +
                                 "'} for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end " +
                                 log + "[#" + log + " + 1] = table.concat(t, ':') if hooked then hook('" + tag + "') end end";
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        const int handler = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
        return handler;
    }
    // Reads the list back in call order, counting from 1 as Lua does, and leaves the stack as it
    // found it.
    std::vector<std::string> entries(const char* log) {
        std::vector<std::string> out;
        lua_getglobal(L, log);
        const size_t n = lua_objlen(L, -1);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, static_cast<int>(i));
            out.push_back(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    void setFrame(int frame) {
        lua_pushinteger(L, frame);
        lua_setglobal(L, "frame");
    }

    // One actor, one scenario; returns the number of frames compared.
    int run(uint64_t seed) {
        Rng r{seed};
        const std::string folder = writeActor("d" + std::to_string(seed), actorJson(r), kFrames);
        // Preprocessing is tried only together with the cache. Both nodes get the same pair of
        // flags and the same folder, so the playback path is the one thing that differs.
        const bool cache = r.chance(70), preprocess = cache && r.chance(30);
        an::CCAniNode* packed = addNode(folder, -1, -1, cache, preprocess);
        an::CCAniNode* generic = nullptr;
        if (packed) {
            // The default is read when a node is created, so it is off just for the second node
            // and back on for the next scenario. The two packedPlayback checks below confirm that
            // each node took its intended path.
            an::CCAniNode::setDefaultPackedPlayback(false);
            generic = addNode(folder, -1, -1, cache, preprocess);
            an::CCAniNode::setDefaultPackedPlayback(true);
        }
        EXPECT_TRUE(packed && generic);
        if (!packed || !generic) return 0;
        gNodes[0] = packed;
        gNodes[1] = generic;
        // Counters left from the last seed would shift which call-back replays, stops or pauses.
        std::memset(gCalls, 0, sizeof gCalls);
        lua_pushcfunction(L, hook);
        lua_setglobal(L, "hook");
        lua_pushboolean(L, r.chance(50));
        lua_setglobal(L, "hooked");
        EXPECT_TRUE(packed->packedPlayback());
        EXPECT_FALSE(generic->packedPlayback());
        // The generic node's dictionary: the packed one keeps its compact part table.
        std::vector<std::string> names = generic->nodes()->allKeys();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names.size(), kParts.size());

        // The longest step, 0.25 s, covers 7.5 animation frames at 30 fps before any speed-up, so
        // several keys and effect frames can fall within one update.
        const float steps[] = {1.0f / 60, 1.0f / 30, 0.05f, 0.1f, 1.0f / 24, 0.25f};
        const float speeds[] = {0.5f, 1, 1.5f, 2, 3};
        int frames = 0;
        for (int frame = 0; frame < 160; ++frame) {
            // Set before the calls and the step, so a call-back fired by either is logged under
            // this frame.
            setFrame(frame);
            // The same calls on both nodes.
            auto both = [&](auto&& f) {
                f(packed, "A");
                f(generic, "B");
            };
            if (frame == 0 || r.chance(6)) {
                const std::string action = "a" + num(r, 0, 2);
                const bool withHandlers = r.chance(80);
                both([&](an::CCAniNode* n, const std::string& tag) {
                    // The frame number in the list name keeps the plays of one scenario apart, for
                    // example logA12 and effB12.
                    n->play(action, withHandlers ? logger("log" + tag + std::to_string(frame), tag + ".done") : 0,
                            withHandlers ? logger("eff" + tag + std::to_string(frame), tag + ".eff") : 0);
                });
                if (withHandlers) plays.push_back(std::to_string(frame));
            }
            if (r.chance(4)) {
                const float s = speeds[r.range(0, 4)];
                both([&](an::CCAniNode* n, const std::string&) { n->setSpeed(s); });
            }
            if (r.chance(2)) {
                const float s = speeds[r.range(0, 4)];
                both([&](an::CCAniNode* n, const std::string&) { n->setBaseSpeed(s); });
            }
            if (r.chance(4)) both([&](an::CCAniNode* n, const std::string&) { n->pause(); });
            if (r.chance(6)) both([&](an::CCAniNode* n, const std::string&) { n->resume(); });
            if (r.chance(1)) both([&](an::CCAniNode* n, const std::string&) { n->stop(); });
            step(steps[r.range(0, 5)]);
            pool.drain();
            for (const std::string& name : names) {
                const std::string diff = differences(part(packed, name), part(generic, name), name);
                if (!diff.empty()) {
                    // Stops at the first differing frame, since later ones would mostly repeat the
                    // same difference. The short frame count then also fails the total in the test
                    // below.
                    ADD_FAILURE() << "seed " << seed << ", frame " << frame << ":\n" << diff;
                    return frames;
                }
            }
            ++frames;
        }
        // Read only after the last frame, because a play's handlers can fire many frames after the
        // play itself.
        for (const std::string& at : plays) {
            for (const char* kind : {"log", "eff"}) {
                const std::vector<std::string> a = entries((kind + std::string("A") + at).c_str());
                std::vector<std::string> b = entries((kind + std::string("B") + at).c_str());
                // Turns "12:B.done" into "12:A.done", so that the node's letter is not itself a
                // difference.
                for (std::string& e : b) e.replace(e.find(":B.") + 1, 1, "A");
                EXPECT_EQ(a, b) << "seed " << seed << ", " << kind << " handlers of the play at frame " << at;
                calls += a.size();
            }
        }
        plays.clear();
        // Cleared before the nodes are removed, so a call-back that fires during removal finds no
        // node in hook and returns.
        gNodes[0] = gNodes[1] = nullptr;
        packed->removeFromParent();
        generic->removeFromParent();
        return frames;
    }

    std::vector<std::string> plays;
    size_t calls = 0;
};

// Forty seeds of 160 frames must give 6400 compared frames. The call count guards against a pass
// in which the logs match only because they are empty.
TEST_F(Differential, PackedTracksPlayAsTheEngineActions) {
    int frames = 0;
    const int kSeeds = 40;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) frames += run(seed);
    EXPECT_EQ(frames, kSeeds * 160);  // every scenario ran to its end
    EXPECT_GT(calls, 100u);           // and the call-backs were exercised
}
