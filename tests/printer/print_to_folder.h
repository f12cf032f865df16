#pragma once

#include "printer/print_support.h"
#include "tests/common/session_fixture.h"
#include "tests/printer/gui_application.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>

namespace qktest {

// A session whose print jobs are written as PDFs into its folder out/ (QK_PRINT_TO_FILE); the
// variable is put back as it was afterwards.
class PrintToFolderTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ensureGuiApplication();
        m_out = workDir() / "out";
        std::filesystem::create_directories(m_out);
        m_savedTarget = qgetenv(QKPrintToFileVariable);
        m_hadTarget = qEnvironmentVariableIsSet(QKPrintToFileVariable);
        qputenv(QKPrintToFileVariable, QByteArray::fromStdString(m_out.string()));
    }

    void TearDown() override
    {
        if (m_hadTarget)
            qputenv(QKPrintToFileVariable, m_savedTarget);
        else
            qunsetenv(QKPrintToFileVariable);
        SessionTest::TearDown();
    }

    const std::filesystem::path &out() const { return m_out; }

private:
    std::filesystem::path m_out;
    QByteArray m_savedTarget;
    bool m_hadTarget = false;
};

} // namespace qktest
