// The handler table against std::map: ids made in order and released in a
// scrambled one (runs that wrap around the end, removals from the middle of
// a run), with the table shrinking back as the handlers go.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/script/HandlerTable.h"

using engine::script::HandlerTable;

namespace {

TEST(HandlerTable, AgreesWithAMapThroughGrowthChurnAndShrinking) {
    HandlerTable table;
    std::map<int, int> expected;
    std::mt19937 random(7);
    int nextId = 1;
    auto check = [&] {
        ASSERT_EQ(table.size(), expected.size());
        for (const auto& [id, ref] : expected) {
            int* slot = table.find(id);
            ASSERT_NE(slot, nullptr) << id;
            ASSERT_EQ(*slot, ref) << id;
        }
    };
    for (int round = 0; round < 40; ++round) {
        // ids far apart collide on their low bits, as on a long-lived state
        const int made = 1 + int(random() % 300);
        for (int i = 0; i < made; ++i) {
            const int id = nextId;
            nextId += (random() % 4 == 0) ? 1024 : 1;
            table.insert(id, id * 3);
            expected[id] = id * 3;
        }
        check();
        for (auto it = expected.begin(); it != expected.end();) {
            if (random() % 3 != 0) {
                table.erase(it->first);
                it = expected.erase(it);
            } else {
                ++it;
            }
        }
        check();
        EXPECT_EQ(table.find(nextId), nullptr);  // never made
    }
    for (const auto& [id, ref] : expected) table.erase(id);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_LE(table.capacity(), 32u) << "the table shrinks as handlers go";
    EXPECT_EQ(table.find(1), nullptr);
    EXPECT_EQ(table.find(0), nullptr);
    table.erase(12345);  // unknown: nothing
}

}  // namespace
