#pragma once

// Blocks, files and answers for the tests of the channel order dialogs: a loaded test whose
// channels the dialogs name, test group, QKD and QKP files holding a block, and the file
// dialog and question answered by the test.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/channel_order_texts.h"
#include "viewer/core/display_groups.h"
#include "viewer/core/view_rules.h"
#include "viewer/dialogs/channel_select_dialog.h"
#include "viewer/dialogs/msg_dialog1.h"

#include "platform/files.h"
#include "support/byte_order.h"

#include <QListWidget>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace ordertest {

namespace fs = std::filesystem;
using Block = std::array<std::uint8_t, ChannelOrderBlockSize>;

constexpr std::size_t GroupBlockOffset = 619;
constexpr std::size_t GroupRecordSize = 3748;

// A version 102 test group file holding the block, every other byte marked.
inline std::string testGroupFile(const Block &block)
{
    std::string bytes(GroupRecordSize, '\0');
    for (std::size_t i = 8; i < GroupRecordSize; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    bytes.replace(0, 8, std::string("TGP1413\0", 8));
    qkbytes::writeLE16(bytes.data(), 8, 102);
    bytes.replace(GroupBlockOffset, block.size(),
                  std::string(reinterpret_cast<const char *>(block.data()), block.size()));
    return bytes;
}

// The pages of a copy of a block, for reading blocks that the test does not keep.
class PagesOf
{
public:
    explicit PagesOf(const Block &block)
        : block_(block)
        , pages_(block_)
    { }
    const channelorder::EditablePages *operator->() const { return &pages_; }

private:
    Block block_;
    channelorder::EditablePages pages_;
};

// In a channel choice shown: picks the one channel whose name line holds the text and takes it
// with OK; false when not exactly one does.
inline bool pickChannel(CHANNEL_SELECT &chooser, const QString &text)
{
    const auto found = chooser.NameList()->findItems(text, Qt::MatchContains);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    if (found.size() != 1)
        return false;
    chooser.NameList()->setCurrentItem(found.front());
    chooser.accept();
    return chooser.result() == QDialog::Accepted;
}

// One question as the test saw it, and what it did with it.
struct Question
{
    std::string caption;
    std::string message;
    bool cancelIsDefault = false;
};

class ChannelOrderTest : public viewertest::ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        CHANNEL_SELECT::ResetSharedChoices();
        qkd = writeTest("Power", 20, &test);
        document = std::make_unique<TestDocument>(*Mx610);
        ASSERT_EQ(document->Load(qkd.string().c_str(), true), 0);
    }

    void TearDown() override
    {
        document.reset();
        CHANNEL_SELECT::ResetSharedChoices();
        ViewerTest::TearDown();
    }

    // The library's default pages.
    static Block defaults()
    {
        Block block {};
        EXPECT_EQ(Mx610->ReadChannelOrder(nullptr, reinterpret_cast<char *>(block.data())), 0);
        return block;
    }

    // The library's default pages with one page renamed and one of its slot lists showing
    // count slots, the channels given from slot 0 on.
    static Block defaultsWithPage(int page, const std::string &name, channelorder::SlotList list,
                                  int count, std::initializer_list<std::uint16_t> channels)
    {
        Block block = defaults();
        channelorder::EditablePages pages(block);
        pages.SetName(page, name);
        pages.SetCount(list, page, count);
        int slot = 0;
        for (const std::uint16_t channel : channels)
            pages.SetListChannel(list, page, slot++, channel);
        return block;
    }

    // The block a file holds, as the library reads it.
    static Block blockOf(const fs::path &path)
    {
        Block block {};
        EXPECT_EQ(Mx610->ReadChannelOrder(path.string().c_str(),
                                          reinterpret_cast<char *>(block.data())),
                  0)
                << path;
        return block;
    }

    static std::string bytesOf(const fs::path &path)
    {
        return platform::readWholeFile(path).value_or("<unreadable>");
    }

    // The caption of a channel's button for the loaded test.
    static std::string caption(std::uint16_t channel)
    {
        return channelordertext::ChannelButtonCaption(
                view::LibraryText(Mx610->GetChannelName(channel, 1)), channel);
    }

    void setSessionFile(const std::string &path)
    {
        ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Session File", path));
    }

    // A QKD or QKP file of the test with the library's default pages.
    fs::path writeDataFile(const std::string &name)
    {
        const fs::path path = suite() / "Data" / name;
        std::ofstream(path, std::ios::binary) << test.image;
        return path;
    }

    // The file dialog answered with the path (cancelled when empty); what it was asked with is
    // kept.
    FileListDialogRunner fileDialog(const std::string &path)
    {
        return [this, path](OpenFileData &data, const std::string &title, bool several,
                            std::vector<std::string> &chosen) {
            fileTitles.push_back(title);
            fileFilters.push_back(data.filter);
            fileFolders.push_back(data.initialFolder);
            EXPECT_FALSE(several);
            if (path.empty())
                return false;
            chosen = {path};
            data.fileName = path;
            return true;
        };
    }

    // The question answered OK or Cancel, after browsing once when asked to.
    std::function<bool(MSG_DIALOG1 &)> confirm(bool ok, bool browse = false)
    {
        return [this, ok, browse](MSG_DIALOG1 &dialog) {
            Question asked {dialog.windowTitle().toStdString(), dialog.Message(),
                            dialog.CancelButton()->isDefault()};
            EXPECT_EQ(dialog.MessageText().toStdString(), dialog.Message());
            if (browse) {
                dialog.BrowseButton()->click();
                asked.message += "\n--browsed--\n" + dialog.Message();
            }
            questions.push_back(asked);
            return ok;
        };
    }

    hosttest::TestFile test;
    fs::path qkd;
    std::unique_ptr<TestDocument> document;
    std::vector<std::string> fileTitles;
    std::vector<std::string> fileFilters;
    std::vector<std::string> fileFolders;
    std::vector<Question> questions;
};

} // namespace ordertest
