// varn-run --record: every window event the events format has a word for
// becomes a line that the events reader takes back as the same event at the
// same frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../runner/LifeCycle.h"
#include "../../runner/SessionRecorder.h"
#include "support/TestSupport.h"

namespace {

using engine::WindowEvent;

// Writes the table through the recorder, closes it with finish, then loads the file with
// EventScript and compares entry by entry. Two cases share frame 1, two share frame 6 and two
// share frame 8, so the order within a frame is checked as well as the frame number.
TEST(SessionRecorder, EveryRecordedEventReadsBackAtItsFrame) {
    struct Case {
        int frame;
        WindowEvent event;
        const char* name;
    } cases[] = {
        {0, {WindowEvent::TouchBegan, 10.4f, 20.6f, {}}, "touch-began"},
        {1, {WindowEvent::TouchMoved, 11, 22, {}}, "touch-moved"},
        {1, {WindowEvent::TouchEnded, 12, 23, {}}, "touch-ended"},
        {2, {WindowEvent::FocusLost, 0, 0, {}}, "focus-lost"},
        {3, {WindowEvent::FocusGained, 0, 0, {}}, "focus-gained"},
        {4, {WindowEvent::Minimized, 0, 0, {}}, "minimize"},
        {5, {WindowEvent::Restored, 0, 0, {}}, "restore"},
        {6, {WindowEvent::KeyBack, 0, 0, {}}, "back"},
        {6, {WindowEvent::KeyMenu, 0, 0, {}}, "menu"},
        {7, {WindowEvent::TextInput, 0, 0, "Ann é"}, "text"},
        {8, {WindowEvent::DeleteBackward, 0, 0, {}}, "delete"},
        {8, {WindowEvent::Return, 0, 0, {}}, "return"},
        {9, {WindowEvent::Quit, 0, 0, {}}, "quit"},
    };
    varn_test::ScratchDir dir;
    varn_runner::SessionRecorder recorder;
    recorder.begin(dir.file("session.events"), 1136, 640, 0);
    for (const Case& c : cases) recorder.record(c.frame, c.event);
    // This event is missing from the table on purpose. The size check below passes only if the
    // recorder leaves it out, and finish must still report success.
    recorder.record(9, {WindowEvent::TextInput, 0, 0, "a # b"});  // the format cannot hold it
    std::string error;
    ASSERT_TRUE(recorder.finish(&error)) << error;

    varn_runner::EventScript script;
    ASSERT_TRUE(script.load(dir.file("session.events"), &error)) << error;
    const std::vector<varn_runner::ScriptedEvent>& read = script.events();
    // Has to be an ASSERT: the loop indexes both lists with the same i, and the lines after it
    // read entries 0 and 9.
    ASSERT_EQ(read.size(), std::size(cases));
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].frame, cases[i].frame) << i;
        EXPECT_EQ(read[i].name, cases[i].name) << i;
    }
    // Rounded to nearest, not cut off: 10.4 gives 10 and 20.6 gives 21.
    EXPECT_EQ(read[0].x, 10);
    EXPECT_EQ(read[0].y, 21) << "positions in whole pixels";
    // Index 9 is the "text" row, so inserting a case above it moves this number.
    EXPECT_EQ(read[9].text, "Ann é");
}

}  // namespace
