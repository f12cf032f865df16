#pragma once

#include "viewer/core/display_groups.h"
#include "viewer/dialogs/channel_pages_dialog.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class MX610;

namespace Ui {
class SpecDisplayDialog;
}

// "Plot Specification Display Configuration": each page's name and the specification channels
// its plot shows. It edits a block that its creator owns; Apply hands the block on at once and
// Save writes it into a test group, QKD or QKP file.
class CONST_DIALOG : public ChannelPagesDialog
{
    Q_OBJECT

public:
    // filePath: the file that Save writes into (a test group, QKD or QKP file, any other path
    // standing for the active test group).
    CONST_DIALOG(QWidget *parent, std::span<std::uint8_t, ChannelOrderBlockSize> block,
                 const MX610 &library, std::int32_t source, std::string filePath);
    ~CONST_DIALOG() override;

    void SaveSpecOrderToFile() { SaveToFile(); }

private:
    std::unique_ptr<Ui::SpecDisplayDialog> ui_;
};
