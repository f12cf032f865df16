/*
 * Maps a command id and a snapshot of the viewer's facts to the state of its menu item or button.
 * CommandEnable tests the screen range first and then switches on the id; it reads its arguments
 * and changes nothing, so equal facts give equal states. The choice of helper matters: enabledWhen
 * leaves the check mark unset, while checkedBy sets it even when the value is false, which is a
 * different answer from unset.
 */
#include "viewer/core/command_enable.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"

namespace cmdenable {

namespace {

CommandState enabledWhen(bool enabled)
{
    CommandState state;
    state.enabled = enabled;
    return state;
}

CommandState checkedBy(bool enabled, bool checked)
{
    CommandState state;
    state.enabled = enabled;
    state.checked = checked;
    return state;
}

} // namespace

bool Savable(const ViewerFacts &facts)
{
    // The live link is needed in both cases. With status 101 and no remote lines, system type 99
    // is savable and type 5 is not; with another status neither is.
    return facts.linkStatus == LiveLinkStatus
            && (facts.remoteLineCount > 0 || facts.systemType == NoControllerSystemType);
}

CommandState CommandEnable(int id, const ViewerFacts &facts)
{
    using namespace cmd;
    const bool live = facts.linkStatus == LiveLinkStatus;
    const bool lines = facts.lineCount != 0;
    if (id >= CM_SCREEN_FIRST && id <= CM_SCREEN_LAST) {
        // The id range and pageChannels must keep the same length: 2309 - 2300 = 9 is the last
        // index of its ten elements.
        const int page = id - CM_SCREEN_FIRST;
        return enabledWhen(facts.applicationExists && facts.labelShown
                           && facts.pageChannels[static_cast<std::size_t>(page)] > 0);
    }
    switch (id) {
    case CM_TESTDESCRIPTION:
    case CM_CLOSEDATA:
    case CM_PRINT:
    case CM_PRINTSETUP:
    case CM_NOACTION:
    case CM_TILEVERTICAL:
        return enabledWhen(facts.labelShown);
    case CM_PLOT:
        // Enabling and checking are independent: with the label empty and the plot window open,
        // the item is disabled but still checked.
        return checkedBy(facts.labelShown, facts.plotWindowOpen);
    case CM_EXPORT:
        return enabledWhen(lines);
    case CM_AUTODATAREFRESH:
        return checkedBy(live, facts.autoRefresh);
    case CM_PROMPTBEFOREPRINT:
        return checkedBy(true, facts.promptBeforePrint);
    case CM_AUTOOPEN:
        return checkedBy(true, facts.autoOpenData);
    case CM_AUTOOVERLAY:
        return checkedBy(true, facts.autoOverlayData);
    case CM_PROMPTDELETEFILES:
        return checkedBy(true, facts.promptDeleteAveraged);
    case CM_SAVECURRENT:
    case CM_SAVEANDVIEW:
    case CM_PRINTCURRENT:
    case CM_SAVEANDPRINT:
    case CM_SAVEPRINTANDVIEW:
    case CM_SAVEANDOVERLAY:
    case CM_OVERLAYCURRENT:
    case CM_PLAYBACKCURRENT:
    case CM_SAVEANDVIEW_TB:
        return enabledWhen(Savable(facts));
    case CM_SAVEAS:
    case CM_POSTPROCESS:
        return enabledWhen(facts.savedFileShown);
    case CM_LUMAROSETUP:
        // Stays enabled with the flag off, whereas CM_LUMARO needs it on.
        return checkedBy(true, facts.lumaroEnabled);
    case CM_LUMARO:
        return enabledWhen(facts.lumaroEnabled);
    case CM_VIEWCURRENT:
    case CM_VIEWCURRENT_TB:
        return enabledWhen(live);
    case CM_PLAYBACK_TB:
        // Either source will do here, unlike CM_PLAYBACKCURRENT, which needs Savable.
        return enabledWhen(facts.savedFileShown || Savable(facts));
    case CM_DATABASE:
    case CM_DATABASE_TB:
        return enabledWhen(facts.databaseOn);
    case CM_PROMPTBEFORESAVE:
        return checkedBy(true, facts.promptBeforeSave);
    case CM_PROMPTDATABASE:
        return checkedBy(facts.databaseOn, facts.addToDatabasePrompt);
    case CM_AVERAGECOLUMNS:
    case CM_COLUMNS_TB:
        return checkedBy(lines, facts.columnWindowOpen);
    case CM_COMMUNICATIONS:
        return enabledWhen(facts.userAccessComms && live);
    case CM_CHANNELORDER: {
        CommandState state;
        state.enabled = facts.shiftHeld || facts.labelShown;
        // The text is set in both cases because an unset text keeps the item's present one, so the
        // factory defaults wording would stay after Shift is released.
        state.text = std::string(facts.shiftHeld ? appcmd::FactoryDefaultsMenuText
                                                 : appcmd::ChannelOrderMenuText);
        return state;
    }
    case CM_SPECIFICATIONS:
        return enabledWhen(facts.plotWindowOpen);
    case CM_PLOTWHENVIEWING:
        return checkedBy(true, facts.plotWhenViewing);
    default:
        return {};
    }
}

} // namespace cmdenable
