/*
 * Runs the child function that the command line asks for, or else the tests.
 */
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    bool ranChild = false;
    int code = qktest::runChildIfAsked(argc, argv, &ranChild);
    if (ranChild)
        return code;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
