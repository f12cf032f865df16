#pragma once

#include <memory>
#include <string>

class GaugeWindow;
class MX610;
class MessageQueue;
class QWidget;

// What the viewer's commands use of the Lumaro filter: its setup dialog, and one saved file
// processed with a progress window, the run's failures shown as boxes. A client lives for one
// command; while one is alive, a client made meanwhile (from work served during a run)
// processes nothing, so only the outermost run ever runs.
class LumaroOwlClient
{
public:
    // Not quiet; nothing is reloaded after a run.
    LumaroOwlClient(QWidget *owner, const MX610 &library);
    // quiet: no boxes. With reload, reloadPath is loaded again after every run (the run leaves
    // the processed file as the library's loaded test), and a failed reload is reported.
    LumaroOwlClient(QWidget *owner, const MX610 &library, bool quiet, bool reload,
                    std::string reloadPath);
    ~LumaroOwlClient();
    LumaroOwlClient(const LumaroOwlClient &) = delete;
    LumaroOwlClient &operator=(const LumaroOwlClient &) = delete;

    // "Lumaro Setup", modal over the owner.
    void RunLumaroSetup();
    // True when the file was processed. Nothing is done while the filter is off, and by any
    // client but the first one alive.
    bool ProcessWithLumaro(const std::string &path);

    // The progress callback of a run: the shared progress window follows the step, and the
    // windows are repainted; nothing else is served until the run ends.
    static void LumaroProgress(const int *step, const int *count);

    int InstanceNumber() const { return instance_; }
    // The clients alive, and the shared progress window (null while none is shown).
    static int LivingClients();
    static GaugeWindow *ProgressWindow();

private:
    void ReloadProcessedFile();

    QWidget *owner_;
    const MX610 &library_;
    bool quiet_ = false;
    bool reload_ = false;
    std::string reloadPath_;
    int instance_ = 0;
};
