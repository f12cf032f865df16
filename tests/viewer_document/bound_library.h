#pragma once

#include "viewer/core/viewer_globals.h"

#include "datamodel/mx610.h"
#include "support/registry_values.h"
#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace viewtest {

// The interface library bound as the viewer binds it, in a session and settings store of the
// test's own, with an active system "Demo" whose folders are in the test's work folder. Tests
// replace single exports of the binding by fakes to script what the library answers.
class BoundLibraryTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        temp_ = workDir() / "Temp";
        std::filesystem::create_directories(temp_);
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Demo"));
        ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Type", "Motrel"));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Temp", temp_.string()));
        ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
        binding_ = std::make_unique<MX610>();
        ASSERT_NE(binding_->GetHandle(), 0u) << "the interface library did not bind";
        Mx610 = binding_.get();
    }

    void TearDown() override
    {
        Mx610 = nullptr;
        binding_.reset();
        SessionTest::TearDown();
    }

    MX610 &binding() { return *binding_; }
    const std::filesystem::path &temp() const { return temp_; }

    qktest::MessageBoxRecorder boxes;

private:
    std::unique_ptr<MX610> binding_;
    std::filesystem::path temp_;
};

} // namespace viewtest
