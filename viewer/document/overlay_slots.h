#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class MX610;

// The plot window's ten file slots: slot 0 the file the data window shows, slots 1 to 9 the
// overlays (slot 1 the one added last), with the line counts the plot sizes itself by, the
// overlay list in the settings store and the texts of the Overlay menu. No window here: the
// plot window runs the commands and shows what this answers. The interface library holds one
// loaded test per process, so counting a file means loading it; the library's calls come in
// through OverlayLibrary, so the slots are tested without the library.
namespace overlay {

inline constexpr int SlotCount = 10;
inline constexpr int MaxOverlays = 9;
// The menu item of overlay slot i is FirstToggleId - 1 + i (2551 to 2559).
inline constexpr int FirstToggleId = 2551;
// The path that stands for the current test (the controller's data), in any case.
inline constexpr std::string_view RecordedPath = "Recorded";
// Marks a slot whose file did not load at its last count.
inline constexpr std::string_view NotLoadedMark = " (not loaded)";
inline constexpr std::string_view TooManyCaption = "TOO MANY FILES SELECTED";
inline constexpr std::string_view OpenTitle = "Overlay Test(s)...";

// The library's answers a count needs.
struct OverlayLibrary
{
    // Makes the file the loaded test: QKLoadStoredData(path, 0), a null path the current test.
    std::function<std::int32_t(const char *path)> load;
    // The loaded test's lines, comment lines included.
    std::function<std::int32_t()> lineCount;
    // The loaded test's comment lines; -1 with nothing loaded.
    std::function<std::int32_t()> commentLineCount;
};

// The calls through the binding, which must outlive the answer.
OverlayLibrary BoundOverlayLibrary(const MX610 &library);

struct FileSlot
{
    bool shown = false;
    std::int32_t lines = 0; // comment lines included, at the last count
    std::int32_t dataLines = 0;
    std::string path; // empty: the slot is free
    bool loadFailed = false; // the file did not load at its last count
};

// The current test's stand-in, compared ignoring case.
bool IsRecordedPath(std::string_view path);
// A raw recorded-data file: an extension of "0" and two more characters (the "*.0??" filter).
bool IsRawDataPath(std::string_view path);
// "Overlay 1" to "Overlay 9", the value under Applications\Ostrel that keeps a slot's path.
std::string OverlayValueName(int slot);
// A slot's menu text: the file's name without folder and extension, "&" doubled so that the
// menu shows it rather than taking it for a mnemonic, and NotLoadedMark when it failed.
std::string SlotMenuText(const FileSlot &slot);
// The text of a failed load, as the viewer's load boxes show it: the string-table message of
// the library's code.
std::string LoadFailureText(std::int32_t code);
// The name the overlay open dialog proposes: "Last Save FName" unless it is empty or "error"
// (in any case).
std::string ProposedOverlayName(std::string_view lastSaveName);

struct OverlayMenuItem
{
    int id = 0;
    std::string text;
    bool checked = false;
};

class OverlaySlots
{
public:
    explicit OverlaySlots(OverlayLibrary library);

    const FileSlot &Slot(int index) const { return slots_.at(static_cast<std::size_t>(index)); }
    const std::array<FileSlot, SlotCount> &Slots() const { return slots_; }

    // The window's set-up: every slot emptied, slot 0 the main file and shown, slots 1 to 9
    // from "Overlay 1" to "Overlay 9" (a missing value written empty), hidden. No count yet.
    void ReadFromStore(const std::string &mainPath);
    // The window's end: the nine values from slots 1 to 9, empty for a free slot. False when a
    // value could not be written.
    bool WriteToStore() const;

    // The first of slots 1 to 9 holding exactly this path (the file system tells case apart);
    // 0 when none.
    int FindSlot(std::string_view path) const;

    // Files chosen in the overlay open dialog, in the dialog's order. More than nine: the user
    // is told and the first nine are taken. A file already held is shown; a raw recorded-data
    // file that the library does not load is refused with the load's message; any other file
    // goes to slot 1, shown, the others moving down one (slot 9's file dropped). Then Recount.
    bool AddFiles(const std::vector<std::string> &paths);

    // The commands; each ends with Recount, whose answer they give.
    // Flips a slot's shown flag (slot 0 is "Main file..."); a free overlay slot stays hidden.
    bool Toggle(int slot);
    bool ToggleAll();
    bool ClearAll();
    bool MainFileChanged(const std::string &path);

    // Counts the shown files. Slot 0 from the test loaded now (the data window's); each shown
    // overlay loaded in turn and counted, 0 when it fails to load (and marked); the most lines,
    // most data lines and shown files found; then slot 0 loaded again when anything else was
    // loaded (also first, when a refused file was loaded since). False when a reload of slot 0
    // failed, which the user is told.
    bool Recount();

    std::int32_t MostLines() const { return mostLines_; }
    std::int32_t MostDataLines() const { return mostDataLines_; }
    std::int32_t ShownFiles() const { return shownFiles_; }
    // Slots holding a path, and those of them shown.
    int CountFiles() const;
    int CountShownFiles() const;

    // The Overlay menu: the items of slots 1 to 9 with a path in slot order, before "Toggle
    // &All"; a separator after them when at least two slots (slot 0 counted) hold a path, which
    // is also when Toggle All and Clear All are enabled.
    std::vector<OverlayMenuItem> MenuItems() const;
    bool HasOverlaySeparator() const { return CountFiles() >= 2; }
    bool CanToggleOrClearAll() const { return CountFiles() >= 2; }
    std::string MainFileMenuText() const { return SlotMenuText(slots_[0]); }

private:
    std::int32_t LoadFile(const std::string &path);
    void CountLoaded(FileSlot &slot) const;
    // Slot 0's file loaded again; a failure marks the slot and, when tellUser, is told.
    bool ReloadMainFile(bool tellUser);

    OverlayLibrary library_;
    std::array<FileSlot, SlotCount> slots_ {};
    std::int32_t mostLines_ = 0;
    std::int32_t mostDataLines_ = 0;
    std::int32_t shownFiles_ = 0;
    // Something other than slot 0's file was loaded since slot 0 was last loaded.
    bool libraryMoved_ = false;
};

} // namespace overlay
