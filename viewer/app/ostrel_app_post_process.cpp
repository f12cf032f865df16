// The Post Process command of the main menu: the sheet run on the data window's shown test.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/post_process_command.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"

void ostrelApp::AddPostProcessCommand()
{
    commands_.Add(
            cmd::CM_POSTPROCESS, [this](int) { CmPostProcess(); },
            [this] { return document_ && document_->IsSavedFileShown(); });
}

PostProcessCommand &ostrelApp::PostProcess()
{
    if (!postProcess_)
        postProcess_ = std::make_shared<PostProcessCommand>(library_, *document_);
    return *postProcess_;
}

void ostrelApp::CmPostProcess()
{
    if (!document_)
        return;
    PostProcessCommand::Viewer viewer;
    viewer.view = [this](const std::string &path) { return ViewTestData(path.c_str()); };
    // As the data window's view request does it: the path checked, then viewed.
    viewer.showAgain = [this](const std::string &path) { OnViewFile(0, path.c_str()); };
    PostProcess().PostProcessTestData(frame_, lastFolder_, viewer);
}
