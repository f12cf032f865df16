/*
 * Registers the Qt application environment that GoogleTest sets up before the viewer tests run.
 */
#include "tests/platform_qt/qt_test_support.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] ::testing::Environment *const qtEnvironment = ::testing::AddGlobalTestEnvironment(
        new qktest::QtApplicationEnvironment("viewer"));

} // namespace
