#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qktest {

// Qt tests run without a display unless the caller chose a platform.
inline void chooseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// One QApplication for the whole test process, made before the first test and gone after the
// last, so that no widget outlives it. A test executable registers it once:
//   ::testing::AddGlobalTestEnvironment(new qktest::QtApplicationEnvironment("name"));
class QtApplicationEnvironment : public ::testing::Environment
{
public:
    explicit QtApplicationEnvironment(const char *name)
    {
        std::strncpy(name_, name, sizeof name_ - 1);
    }
    void SetUp() override
    {
        chooseOffscreenPlatform();
        application_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[32] = {};
    char *argv_[2] = {name_, nullptr};
    QApplication *application_ = nullptr;
};

// The application of a child process started with QK_TEST_CHILD (the test process has its own,
// made once for all tests).
class ChildApplication
{
public:
    ChildApplication()
    {
        chooseOffscreenPlatform();
        application_ = new QApplication(argc_, argv_);
    }
    ~ChildApplication() { delete application_; }
    ChildApplication(const ChildApplication &) = delete;
    ChildApplication &operator=(const ChildApplication &) = delete;

    int exec() { return QApplication::exec(); }

private:
    int argc_ = 1;
    char name_[16] = "qk-child";
    char *argv_[2] = {name_, nullptr};
    QApplication *application_ = nullptr;
};

// Runs Qt's event loop until the predicate holds or the time runs out; true when it held. The
// time is only a guard against a test that would otherwise hang.
inline bool runQtUntil(const std::function<bool()> &predicate, int timeoutMs = 10000)
{
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return predicate();
}

} // namespace qktest
