#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// One QApplication for the whole test process, made before the first test and gone after the
// last, so that no widget outlives it.
class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qktest::chooseOffscreenPlatform();
        application_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "platform_qt";
    char *argv_[2] = {name_, nullptr};
    QApplication *application_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const qtEnvironment
        = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
