#include "tests/platform_qt/qt_test_support.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] ::testing::Environment *const qtEnvironment
        = ::testing::AddGlobalTestEnvironment(new qktest::QtApplicationEnvironment("viewer"));

// The windows' sizes and pixels follow the fonts, so the tests run on the fonts that
// tests/viewer/fonts.conf pins (CTest hands it over in FONTCONFIG_FILE), not on whichever the
// machine happens to have installed.
TEST(GuiEnvironment, TheWindowsSeeOnlyThePinnedLiberationFonts)
{
    ASSERT_TRUE(qEnvironmentVariable("FONTCONFIG_FILE").endsWith(QStringLiteral("/fonts.conf")))
            << "run the viewer's tests through ctest, which pins their fonts";

    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // Qt lists the generic families beside the faces; every name ends at a Liberation face.
    for (const QString &family : families) {
        EXPECT_TRUE(QFontInfo(QFont(family)).family().startsWith(QStringLiteral("Liberation ")))
                << family.toStdString();
    }

    const struct
    {
        QFont font;
        const char *family;
    } cases[] = {
            {QFontDatabase::systemFont(QFontDatabase::FixedFont), "Liberation Mono"},
            {QFontDatabase::systemFont(QFontDatabase::GeneralFont), "Liberation Sans"},
            {QApplication::font(), "Liberation Sans"},
            {QFont(QStringLiteral("Arial")), "Liberation Sans"},
            {QFont(QStringLiteral("sans-serif")), "Liberation Sans"},
            {QFont(QStringLiteral("Times New Roman")), "Liberation Serif"},
            {QFont(QStringLiteral("serif")), "Liberation Serif"},
            {QFont(QStringLiteral("Courier New")), "Liberation Mono"},
            {QFont(QStringLiteral("monospace")), "Liberation Mono"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font.family().toStdString());
        EXPECT_EQ(QFontInfo(c.font).family().toStdString(), c.family);
    }
}

} // namespace
