/*
 * Edits the list of plotted files and recounts it through a library that can hold one test at a
 * time. The commands change paths or flags in slots_ and end in Recount, which loads the shown
 * overlays one by one, counts them and then puts slot 0's file back. LoadFile sets libraryMoved_
 * and ReloadMainFile clears it, so a load made outside Recount is noticed by the next count. While
 * that flag is clear, slot 0 is counted from whatever test the library holds, so its file must be
 * loaded before a command runs. ReadFromStore fills the slots without counting them.
 */
#include "viewer/document/overlay_slots.h"

#include "viewer/core/view_rules.h"
#include "viewer/document/qkcomm.h"
#include "viewer/resources/string_table.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "support/path.h"
#include "support/registry_values.h"

#include <algorithm>

namespace overlay {
namespace {

// The message shown when the string table has no text for a load code.
constexpr int GenericErrorId = 25040;

std::string OstrelKeyPath()
{
    return std::string(SuiteRootKey) + "\\" + std::string(OstrelSettingsKey);
}

// A stored path read whole, whatever its length: a path cut to a buffer would name another
// file. A missing value is written empty, as every reader of the store writes its default.
std::string ReadStoredPath(const platform::RegistryKey &key, const std::string &name)
{
    bool written = false;
    // The length of 1 matters: it stores an empty string as its terminator alone, where a view
    // made from the literal without a length would hold no bytes.
    key.setValueIfAbsent(name, platform::RegString, std::string_view("\0", 1), &written);
    platform::RegValue value;
    // A value of another type is read as empty, which leaves the slot free.
    if (key.readValue(name, &value) != platform::RegStatus::Ok
        || value.type != platform::RegString)
        return {};
    // Ends the path at its first null; without one, find gives npos and substr keeps the whole
    // data.
    return value.data.substr(0, value.data.find('\0'));
}

} // namespace

OverlayLibrary BoundOverlayLibrary(const MX610 &library)
{
    return {
            [&library](const char *path) { return library.LoadStoredData(path, 0); },
            [&library] { return library.GetNumQKLIBLoadedDataLines(); },
            [&library] { return library.GetNumLoadedCommentLines(); },
    };
}

bool IsRecordedPath(std::string_view path)
{
    return platform::equalsIgnoringCase(path, RecordedPath);
}

bool IsRawDataPath(std::string_view path)
{
    const std::string extension = PathExtension(path, false);
    // "012" passes, while "12" and "0123" fail on their length.
    return extension.size() == 3 && extension[0] == '0';
}

std::string OverlayValueName(int slot)
{
    return "Overlay " + std::to_string(slot);
}

std::string SlotMenuText(const FileSlot &slot)
{
    std::string text;
    for (char c : PathName(slot.path)) {
        text += c;
        if (c == '&')
            text += '&';
    }
    if (slot.loadFailed)
        text += NotLoadedMark;
    return text;
}

std::string LoadFailureText(std::int32_t code)
{
    // Both the message lookup and the text use the low 16 bits, read as signed: 65535 becomes -1.
    const auto shortCode = static_cast<std::int16_t>(code);
    const char *format = LoadViewerString(LoadStoredDataMessageId(shortCode));
    if (format == nullptr)
        format = LoadViewerString(GenericErrorId);
    // With neither message in the table the format is empty, so the formatter never gets a null
    // pointer.
    return FormatCommMessage(format != nullptr ? format : "", shortCode);
}

std::string ProposedOverlayName(std::string_view lastSaveName)
{
    if (lastSaveName.empty() || platform::equalsIgnoringCase(lastSaveName, "error"))
        return {};
    return std::string(lastSaveName);
}

OverlaySlots::OverlaySlots(OverlayLibrary library)
    : library_(std::move(library))
{ }

void OverlaySlots::ReadFromStore(const std::string &mainPath)
{
    // Emptied before the store is opened, so that the early return below leaves nine free, hidden
    // slots and not the previous list.
    slots_ = {};
    slots_[0].path = mainPath;
    slots_[0].shown = true;
    // A store that cannot be written still gives the list it holds.
    const platform::RegistryKey root = platform::RegistryKey::classesRoot();
    platform::RegistryKey key;
    // Write access is tried first because ReadStoredPath writes the values it finds missing.
    if (root.createKey(OstrelKeyPath(), platform::RegAccess::ReadWrite, &key)
                != platform::RegStatus::Ok
        && root.openKey(OstrelKeyPath(), platform::RegAccess::Read, &key)
                != platform::RegStatus::Ok)
        return;
    for (int i = 1; i < SlotCount; ++i)
        slots_[static_cast<std::size_t>(i)].path = ReadStoredPath(key, OverlayValueName(i));
}

bool OverlaySlots::WriteToStore() const
{
    bool all = true;
    // The write stands left of &&, so after one failure the remaining values are still written.
    for (int i = 1; i < SlotCount; ++i)
        all = SetSuiteRegString(OstrelSettingsKey, OverlayValueName(i),
                                slots_[static_cast<std::size_t>(i)].path)
                && all;
    return all;
}

int OverlaySlots::FindSlot(std::string_view path) const
{
    // Starts at 1, so the main file may also be held as an overlay and 0 is free to mean "none".
    for (int i = 1; i < SlotCount; ++i) {
        if (slots_[static_cast<std::size_t>(i)].path == path)
            return i;
    }
    return 0;
}

bool OverlaySlots::AddFiles(const std::vector<std::string> &paths)
{
    std::size_t taken = paths.size();
    if (taken > static_cast<std::size_t>(MaxOverlays)) {
        const std::string count = std::to_string(MaxOverlays);
        platform::messageBox("The maximum number of overlay files allowed is " + count
                                     + ". Only the first " + count
                                     + " files you selected will be plotted.",
                             TooManyCaption, platform::MB_OK | platform::MB_ICONINFORMATION);
        taken = MaxOverlays;
    }
    // Each new file enters at slot 1, so choosing A, B, C leaves C in slot 1, B in 2 and A in 3. A
    // path chosen twice is found by FindSlot the second time and not added again.
    for (std::size_t n = 0; n < taken; ++n) {
        const std::string &path = paths[n];
        if (path.empty())
            continue;
        if (const int found = FindSlot(path); found != 0) {
            slots_[static_cast<std::size_t>(found)].shown = true;
            continue;
        }
        if (IsRawDataPath(path)) {
            // The library reads only QKD files: a raw file would be an overlay that draws
            // nothing. Its load tells the user why; a QKD file under such a name still loads.
            const std::int32_t code = LoadFile(path);
            // Whatever the outcome, this load replaced the main file's test; libraryMoved_ now
            // tells Recount to bring it back before counting slot 0.
            if (!view::IsLoadSuccess(code)) {
                platform::messageBox(LoadFailureText(code) + "\n" + path, view::LoadFailureCaption,
                                     platform::MB_OK | platform::MB_ICONEXCLAMATION);
                continue;
            }
        }
        // Moves slots 1 to 8 into 2 to 9, starting from the end because the ranges overlap: a
        // forward move would overwrite slot 2 before it was read. Slot 0 is outside the range.
        std::move_backward(slots_.begin() + 1, slots_.end() - 1, slots_.end());
        slots_[1] = FileSlot {true, 0, 0, path, false};
    }
    return Recount();
}

bool OverlaySlots::Toggle(int slot)
{
    // Only a slot with a file has a menu item; a free one stays hidden, as Toggle All keeps it.
    if (slot >= 0 && slot < SlotCount) {
        FileSlot &chosen = slots_[static_cast<std::size_t>(slot)];
        // Slot 0 flips even with an empty path; an index out of range changes nothing but still
        // recounts.
        if (slot == 0 || !chosen.path.empty())
            chosen.shown = !chosen.shown;
    }
    return Recount();
}

bool OverlaySlots::ToggleAll()
{
    // Slot 0 counts on both sides though its flag is not changed here. With three files half is 1:
    // one shown turns the overlays on, two shown turn them off.
    const bool show = CountShownFiles() <= CountFiles() / 2;
    // Only slots with a file take the flag: a free slot shown would show its next file at once.
    for (int i = 1; i < SlotCount; ++i) {
        FileSlot &slot = slots_[static_cast<std::size_t>(i)];
        slot.shown = !slot.path.empty() && show;
    }
    return Recount();
}

bool OverlaySlots::ClearAll()
{
    for (int i = 1; i < SlotCount; ++i)
        slots_[static_cast<std::size_t>(i)] = FileSlot {};
    return Recount();
}

bool OverlaySlots::MainFileChanged(const std::string &path)
{
    // The file is not loaded here, and the slot's shown flag is kept.
    slots_[0].path = path;
    slots_[0].loadFailed = false;
    return Recount();
}

std::int32_t OverlaySlots::LoadFile(const std::string &path)
{
    // Set before the outcome is known: a failed load is also taken to have displaced slot 0's
    // test.
    libraryMoved_ = true;
    return library_.load(IsRecordedPath(path) ? nullptr : path.c_str());
}

void OverlaySlots::CountLoaded(FileSlot &slot) const
{
    // The library answers -1 comment lines with nothing loaded; no count is below 0.
    slot.lines = std::max<std::int32_t>(library_.lineCount(), 0);
    const std::int32_t comments = std::max<std::int32_t>(library_.commentLineCount(), 0);
    // 120 lines with 20 comment lines give 100 data lines; more comments than lines give 0.
    slot.dataLines = std::max<std::int32_t>(slot.lines - comments, 0);
}

bool OverlaySlots::Recount()
{
    mostLines_ = 0;
    mostDataLines_ = 0;
    shownFiles_ = 0;

    bool reloaded = true;
    FileSlot &main = slots_[0];
    // A load since the last count (a refused raw file) left another test loaded.
    if (libraryMoved_)
        reloaded = ReloadMainFile(true);
    // Counted even when hidden, so slot 0's own numbers are current; only the totals below depend
    // on the flag.
    CountLoaded(main);
    if (main.shown) {
        mostLines_ = main.lines;
        mostDataLines_ = main.dataLines;
        shownFiles_ = 1;
    }

    for (int i = 1; i < SlotCount; ++i) {
        FileSlot &slot = slots_[static_cast<std::size_t>(i)];
        // A hidden overlay is not loaded and keeps the counts and failure mark of its last count.
        if (slot.path.empty() || !slot.shown)
            continue;
        const std::int32_t code = LoadFile(slot.path);
        slot.loadFailed = !view::IsLoadSuccess(code);
        // Zeroed because the library's counts would not be this file's.
        if (slot.loadFailed) {
            slot.lines = 0;
            slot.dataLines = 0;
        } else {
            CountLoaded(slot);
        }
        mostLines_ = std::max(mostLines_, slot.lines);
        mostDataLines_ = std::max(mostDataLines_, slot.dataLines);
        // A file that failed still counts as shown.
        ++shownFiles_;
    }

    // The reload stands left of &&, so it runs even after the first one failed; passing reloaded
    // as tellUser then keeps it silent.
    if (libraryMoved_)
        reloaded = ReloadMainFile(reloaded) && reloaded;
    return reloaded;
}

bool OverlaySlots::ReloadMainFile(bool tellUser)
{
    FileSlot &main = slots_[0];
    // Cleared ahead of the return as well: without a path there is no file to go back to.
    libraryMoved_ = false;
    if (main.path.empty())
        return true;
    // The data window reads the loaded test: it must be its file again.
    const std::int32_t code = LoadFile(main.path);
    // LoadFile has just set the flag, but what it loaded is slot 0's own file.
    libraryMoved_ = false;
    main.loadFailed = !view::IsLoadSuccess(code);
    if (!main.loadFailed)
        return true;
    // Told once per count: a second failure of the same file says nothing new.
    if (tellUser)
        platform::messageBox(LoadFailureText(code) + "\n" + main.path, view::LoadFailureCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return false;
}

int OverlaySlots::CountFiles() const
{
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                          [](const FileSlot &s) { return !s.path.empty(); }));
}

int OverlaySlots::CountShownFiles() const
{
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const FileSlot &s) {
        return !s.path.empty() && s.shown;
    }));
}

std::vector<OverlayMenuItem> OverlaySlots::MenuItems() const
{
    std::vector<OverlayMenuItem> items;
    for (int i = 1; i < SlotCount; ++i) {
        const FileSlot &slot = slots_[static_cast<std::size_t>(i)];
        // The id follows the slot and not the place in the menu: slot 3 is 2553 even when slots 1
        // and 2 are free.
        if (!slot.path.empty())
            items.push_back({FirstToggleId - 1 + i, SlotMenuText(slot), slot.shown});
    }
    return items;
}

} // namespace overlay
