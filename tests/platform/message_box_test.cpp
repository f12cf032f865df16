/*
 * Checks where message boxes and debug text go and which button a box answers with, first through
 * the default sinks, which write to stderr, and then through sinks that a test puts in. A call
 * goes to the sink set at that moment, so the tests share that setting and have to undo their
 * changes: recorders put back what they replaced when they go out of scope, and stderr is captured
 * only while the default is in place. The threaded test checks that this handover loses no box.
 */
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "tests/common/message_box_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace platform;

TEST(MessageBoxTest, DefaultSinkWritesBoxAndAnswersDefaultButton)
{
    // The group in the style gives the list of buttons and MB_DEFBUTTONn the place in it:
    // MB_YESNOCANCEL with MB_DEFBUTTON2 takes the second of Yes, No, Cancel, hence IDNO. A place
    // past the last button falls back to the first one. Icon and modality bits leave the answer
    // alone.
    struct Case
    {
        std::uint32_t style;
        int answer;
    } cases[] = {
            {MB_OK, IDOK},
            {MB_OK | MB_DEFBUTTON2, IDOK}, // one button only
            {MB_OKCANCEL, IDOK},
            {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, IDCANCEL},
            {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDYES},
            {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
            {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL, IDCANCEL},
            {MB_YESNO | MB_DEFBUTTON2 | MB_ICONHAND, IDNO},
            {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
            {MB_RETRYCANCEL | MB_ICONASTERISK, IDRETRY},
            {0xE | MB_DEFBUTTON2, IDOK}, // an unknown group shows OK alone
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        int answer = messageBox("Unable to Load Stored Data", "Ostrel", c.style);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << std::hex << c.style;
        EXPECT_NE(written.find("Ostrel"), std::string::npos) << written;
        EXPECT_NE(written.find("Unable to Load Stored Data"), std::string::npos) << written;
    }
}

TEST(MessageBoxTest, RecorderKeepsRequestsAndAnswersFromItsScript)
{
    qktest::MessageBoxRecorder recorder;
    // Neither scripted answer is the default of its box, which would be IDYES and IDOK, so the
    // answers below can only come from the script, taken in order.
    recorder.answerWith({IDNO, IDCANCEL});
    // Bytes of the suite's code page and line breaks arrive unconverted.
    const std::string text = "Error obtaining QKLIB32.DLL runtime address\r\nfor function "
                             "QKGetPBDraw \xB0"
                             "C";
    EXPECT_EQ(messageBox(text, "Dll load error", MB_YESNO), IDNO);
    EXPECT_EQ(messageBox("second", "two", MB_OKCANCEL | MB_ICONHAND), IDCANCEL);
    // With the script used up, the default button answers.
    EXPECT_EQ(messageBox("third", "three", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);

    auto requests = recorder.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, text);
    EXPECT_EQ(requests[0].caption, "Dll load error");
    EXPECT_EQ(requests[0].style, MB_YESNO);
    EXPECT_EQ(requests[1].caption, "two");
    EXPECT_EQ(requests[1].style, MB_OKCANCEL | MB_ICONHAND);
    EXPECT_EQ(requests[2].text, "third");
    EXPECT_EQ(recorder.pendingAnswers(), 0u);
}

TEST(MessageBoxTest, RecordersNestAndRestoreTheSinkTheyReplaced)
{
    int customCalls = 0;
    // IDRETRY is no button of an MB_OK box, so getting it back further down proves that this sink
    // answered and not a recorder or the default.
    MessageBoxSink custom = [&customCalls](const MessageBoxRequest &) {
        ++customCalls;
        return IDRETRY;
    };
    EXPECT_FALSE(setMessageBoxSink(custom)) << "the default sink is reported as empty";
    {
        qktest::MessageBoxRecorder outer;
        {
            qktest::MessageBoxRecorder inner;
            messageBox("to inner", "", MB_OK);
            EXPECT_EQ(inner.requests().size(), 1u);
        }
        // The inner recorder is gone by now and has put the outer one back; a box that still went
        // elsewhere would leave the outer list empty.
        messageBox("to outer", "", MB_OK);
        ASSERT_EQ(outer.requests().size(), 1u);
        EXPECT_EQ(outer.requests()[0].text, "to outer");
    }
    EXPECT_EQ(messageBox("to custom", "", MB_OK), IDRETRY);
    EXPECT_EQ(customCalls, 1);

    // An empty function brings the default back.
    EXPECT_TRUE(setMessageBoxSink(nullptr));
    testing::internal::CaptureStderr();
    EXPECT_EQ(messageBox("to stderr", "", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
    EXPECT_EQ(customCalls, 1);
}

TEST(MessageBoxTest, SinkMayRaiseBoxesAndThreadsMayRaiseThemWhileItIsReplaced)
{
    // A real box runs a nested event loop, in which another box may be raised.
    qktest::MessageBoxRecorder recorder;
    {
        // The box "outer" calls messageBox again from inside the sink, and the inner call enters
        // the same sink and gets IDNO, which becomes the outer answer. A plain mutex held during
        // the sink call would hang here.
        MessageBoxSink reentrant = [](const MessageBoxRequest &request) {
            return request.text == "outer" ? messageBox("inner", "", MB_YESNO) : IDNO;
        };
        MessageBoxSink previous = setMessageBoxSink(reentrant);
        EXPECT_EQ(messageBox("outer", "", MB_OK), IDNO) << "the inner box did not run";
        setMessageBoxSink(previous);
    }

    constexpr int threads = 4;
    constexpr int boxesEach = 200;
    std::atomic<int> answered {0};
    std::atomic<int> swappedIn {0};
    std::atomic<bool> stop {false};
    // Only this thread changes the sink during the run, so what it puts back in each pass is the
    // recorder's sink that it took out.
    std::thread swapper([&stop, &swappedIn] {
        while (!stop) {
            MessageBoxSink previous = setMessageBoxSink([&swappedIn](const MessageBoxRequest &) {
                ++swappedIn;
                return IDOK;
            });
            setMessageBoxSink(previous);
        }
    });
    std::vector<std::thread> raisers;
    for (int t = 0; t < threads; ++t) {
        raisers.emplace_back([&answered] {
            for (int i = 0; i < boxesEach; ++i) {
                if (messageBox("busy", "", MB_OK) == IDOK)
                    ++answered;
            }
        });
    }
    // The raisers are joined before stop is set, so the sink keeps changing for as long as boxes
    // are raised.
    for (auto &thread : raisers)
        thread.join();
    stop = true;
    swapper.join();
    EXPECT_EQ(answered.load(), threads * boxesEach);
    // Every box reached either the recorder or the swapper's sink: none was lost or fell back to
    // the default while the sink changed hands.
    EXPECT_EQ(recorder.requests().size() + swappedIn.load(), std::size_t(threads * boxesEach));
}

TEST(DebugOutputTest, TextReachesSinkUnchangedAndDefaultEndsTheLine)
{
    {
        qktest::DebugOutputRecorder recorder;
        debugOutput("Error loading QKLIB32.DLL");
        // The length is given because the text holds a NUL; built from the literal alone, the view
        // would end after "a".
        debugOutput(std::string_view("a\0b\xE9\r\n", 6));
        auto texts = recorder.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "Error loading QKLIB32.DLL");
        EXPECT_EQ(texts[1], std::string("a\0b\xE9\r\n", 6));
    }
    testing::internal::CaptureStderr();
    debugOutput("first");
    debugOutput("second\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nsecond\n");

    std::vector<std::string> seen;
    setDebugOutputSink([&seen](std::string_view text) { seen.emplace_back(text); });
    debugOutput("to sink");
    // The sink refers to the local vector, so it has to be taken out before the test returns.
    EXPECT_TRUE(setDebugOutputSink({}));
    testing::internal::CaptureStderr();
    debugOutput("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    EXPECT_EQ(seen, std::vector<std::string> {"to sink"});
}

} // namespace
