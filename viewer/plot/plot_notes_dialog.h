#pragma once

#include "viewer/core/plot_notes_texts.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MX610;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class PlotNotesDialog;
}

// Thrown by PlotNotesDlg when it is given no files.
class EmptyFileList
{
};

// How the notes dialog reads and writes a file's comments block (5280 bytes): the library's
// code, 0 when done.
struct NotesLibrary
{
    std::function<std::int32_t(const char *path, char *block)> read;
    std::function<std::int32_t(const char *path, const char *block)> write;
};
// The calls through the binding, which must outlive the answer.
NotesLibrary BoundNotesLibrary(const MX610 &library);

// "Test Description Notes": the test description of each file the plot shows, one at a time,
// read and written back through the library. It opens where it was last closed, or centred.
class PlotNotesDlg : public QDialog
{
    Q_OBJECT

public:
    using ShiftHeld = std::function<bool()>;

    // Throws EmptyFileList for an empty list. shiftHeld tells whether Shift is down as the
    // dialog opens (the keyboard's state when empty).
    PlotNotesDlg(QWidget *parent, std::vector<std::string> paths, NotesLibrary library,
                 ShiftHeld shiftHeld = {});
    ~PlotNotesDlg() override;

    int Execute();
    void done(int result) override;

    QListWidget *FileList() const;
    QPlainTextEdit *NotesField() const;
    QPushButton *CloseButton() const;
    QPushButton *SaveButton() const;
    const std::vector<std::string> &Paths() const { return paths_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Place();
    void LoadSelected();
    void NotesEdited();
    void SaveSelected();

    std::unique_ptr<Ui::PlotNotesDialog> ui_;
    std::vector<std::string> paths_;
    NotesLibrary library_;
    ShiftHeld shiftHeld_;
    std::string storedX_;
    std::string storedY_;
    plotnotes::NotesBuffer buffer_;
    bool placed_ = false;
    bool loading_ = false;
};
