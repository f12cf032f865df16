#include "viewer/document/save_current_data.h"

#include "viewer/core/view_rules.h"
#include "viewer/document/qkcomm.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "qklib/control_block.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// QKBuildQKDFile may write a short text back into its path buffer.
constexpr std::size_t BuildPathBufferSize = 261;

void showFailure(view::RecordedFileStage stage, const std::string &path, std::int32_t code)
{
    platform::messageBox(view::RecordedFileFailureText(stage, path, code),
                         view::RecordedFileCaption,
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void removeFile(const std::string &suitePath)
{
    std::error_code ignored;
    std::filesystem::remove(platform::nativePath(suitePath), ignored);
}

} // namespace

std::int16_t WriteLoadedTestAsQKD(const MX610 &binding, const std::string &rawPath,
                                  const std::string &qkdPath)
{
    const std::int32_t saved = binding.SaveMemoryToDDFFile(rawPath.c_str());
    if (saved != 0) {
        removeFile(qkdPath);
        showFailure(view::RecordedFileStage::WriteRaw, rawPath, saved);
        return savecurrent::RawWriteFailed;
    }
    std::string buffer = qkdPath;
    buffer.resize(std::max(qkdPath.size() + 1, BuildPathBufferSize), '\0');
    const std::int32_t built = binding.BuildQKDFile(buffer.data(), rawPath.c_str(), 0, 0, nullptr);
    if (built != 0) {
        // The build never leaves a partial file, but a QKD file of an earlier run would
        // otherwise stand for this one.
        removeFile(qkdPath);
        showFailure(view::RecordedFileStage::Build, qkdPath, built);
        return savecurrent::BuildFailed;
    }
    return 0;
}

std::int16_t SaveCurrentDataToFile(std::string &name, const MX610 &binding, QWidget *owner)
{
    QKLoadStoredDataComm comm(owner, &binding);
    binding.PauseCurrentData();
    std::string path;
    if (binding.GetSystemType() == qklib::ControlBlock::SystemTypeNoController)
        path = regparam::Read(binding, regparam::ExampleMemoryData);

    std::int16_t result = 0;
    std::string resultPath;
    const std::int16_t code = comm.Run(path.empty() ? nullptr : path.c_str());
    if (!view::IsLoadSuccess(code)) {
        comm.ShowError(comm.MessageId(code), code, std::string(view::LoadFailureCaption));
        result = savecurrent::LoadFailed;
    } else if (!path.empty()) {
        resultPath = path;
    } else {
        const std::string temp = regparam::Read(binding, regparam::Temp);
        if (temp.empty()) {
            // Joining with an empty folder would write into the root folder.
            showFailure(view::RecordedFileStage::NoTempFolder, {}, 0);
            result = savecurrent::RawWriteFailed;
        } else {
            const std::string base = view::JoinSuitePath(temp, name);
            result = WriteLoadedTestAsQKD(binding, base + ".DDF", base + ".QKD");
            if (result == 0)
                resultPath = base + ".QKD";
        }
    }
    binding.ResumeCurrentData();
    if (result == 0)
        name = resultPath;
    return result;
}
