#pragma once

#include "support/byte_order.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <cstdint>
#include <string>
#include <vector>

// Generated QKD files for the host's and the program's tests: a realistic engine run whose
// channel order block gives each of the ten pages its own channels.
namespace hosttest {

constexpr std::size_t PageSize = 309;

struct Page
{
    std::string name;
    std::vector<std::uint16_t> channels; // at most 9
};

inline std::string channelOrderBlock(const std::vector<Page> &pages)
{
    std::string block(qktestdata::QkdChannelOrderSize, '\0');
    for (std::size_t p = 0; p < pages.size() && p < 10; ++p) {
        char *page = block.data() + p * PageSize;
        qkbytes::writeFieldText(page, 0, 100, pages[p].name);
        qkbytes::writeLE16(page, 100, static_cast<std::uint16_t>(pages[p].channels.size()));
        for (std::size_t i = 0; i < pages[p].channels.size(); ++i)
            qkbytes::writeLE16(page, 104 + 17 * i, pages[p].channels[i]);
    }
    return block;
}

struct TestFile
{
    qktestdata::TestData data;
    std::vector<Page> pages;
    std::string image;
};

// A run of `lines` lines whose page g holds three configured channels of their own.
inline TestFile engineTest(std::uint32_t lines, const std::string &comments = "Power run")
{
    qktestdata::Options options;
    options.lineCount = lines;
    options.commentEvery = lines > 40 ? 40 : 0;
    TestFile test {qktestdata::generateEngineRun(options), {}, {}};
    std::vector<std::uint16_t> configured;
    for (const qktestdata::Channel &channel : test.data.channels) {
        if (channel.type <= 2 && !channel.name.empty())
            configured.push_back(channel.number);
    }
    for (int p = 0; p < 10; ++p) {
        Page page {"Group " + std::to_string(p + 1), {}};
        for (int i = 0; i < 3 && !configured.empty(); ++i)
            page.channels.push_back(configured[(3 * p + i) % configured.size()]);
        test.pages.push_back(page);
    }
    qktestdata::QkdSections sections;
    sections.config = test.data.config;
    sections.comments = comments;
    sections.data = test.data.rawFile();
    sections.channelOrder = channelOrderBlock(test.pages);
    test.image = qktestdata::qkdImage(sections);
    return test;
}

} // namespace hosttest
