/*
 * Checks the caption, text and style that ShowProblemBox hands to the message box. A recorder
 * catches the requests, so the tests can compare them afterwards.
 */
#include "platform/message_box.h"
#include "support/problem_box.h"
#include "tests/common/message_box_recorder.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

TEST(ProblemBox, CaptionCarriesTheErrorCodeUnlessItIsZero)
{
    struct Case
    {
        int code;
        std::string caption;
    };
    const std::vector<Case> cases {
            {0, "Ostrel"},
            {7, "Ostrel - Error Code: 7"},
            {-2, "Ostrel - Error Code: -2"},
    };
    qktest::MessageBoxRecorder recorder;
    for (const Case &c : cases)
        ShowProblemBox("Ostrel", "p", "d", "s", platform::MB_OK, c.code);
    // The requests are kept in call order, so box i belongs to case i.
    const auto boxes = recorder.requests();
    // Fatal, because the loop below indexes the boxes by the number of cases.
    ASSERT_EQ(boxes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(boxes[i].caption, cases[i].caption);
}

TEST(ProblemBox, BodyHasTheThreeParagraphsAndTheContactLineAndTheBoxIsTaskModal)
{
    qktest::MessageBoxRecorder recorder;
    // Text is the caller's bytes: 0xB0 is a degree sign in the suite's code page.
    ShowProblemBox("Ostrel", "The file cannot be read.", "Channel 3 at 20\xB0, 12%s",
                   "Check the file.\nTry again.", platform::MB_OKCANCEL | platform::MB_ICONERROR,
                   12);

    const auto boxes = recorder.requests();
    ASSERT_EQ(boxes.size(), 1u);
    // The "%s" in the details must come out unchanged, which shows that the caller's text is not
    // used as a format string.
    EXPECT_EQ(boxes[0].text,
              "PROBLEM:\nThe file cannot be read.\n\n"
              "DETAILS:\nChannel 3 at 20\xB0, 12%s\n\n"
              "SOLUTION:\nCheck the file.\nTry again.\n\n"
                      + std::string(serviceContactLine()));
    // The caller passes the buttons and the icon; the task-modal flag is added to them.
    EXPECT_EQ(boxes[0].style,
              platform::MB_OKCANCEL | platform::MB_ICONERROR | platform::MB_TASKMODAL);
    // The text above is compared with this same function, so an empty contact line would pass
    // there unnoticed.
    EXPECT_FALSE(serviceContactLine().empty());
}

} // namespace
