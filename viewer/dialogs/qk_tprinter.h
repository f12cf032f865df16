#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The viewer's printer object: which printer the user chose in Print Setup. The viewer never
// prints through it; its choice is handed to the printer program through a print value.
class QKTPrinter
{
public:
    // Runs the system's printer selection on the current printer's name; the chosen printer's
    // name, or nothing when cancelled. Tests put in their own.
    using Chooser = std::function<std::optional<std::string>(QWidget *parent,
                                                             const std::string &current)>;

    // Starts on the stored printer while it exists, else on the default printer.
    explicit QKTPrinter(const std::string &storedName);

    // The printer's name, and where it is (its location, or "local" without one); both empty
    // when the system has no printer.
    const std::string &DeviceName() const { return device_; }
    const std::string &PortName() const { return port_; }
    // Whether the user chose a printer since the viewer started.
    bool Chosen() const { return chosen_; }

    // The printer selection with the parent as owner; true when a printer was chosen.
    bool Setup(QWidget *parent);
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

private:
    void Select(const std::string &name);

    std::string device_;
    std::string port_;
    bool chosen_ = false;
    Chooser chooser_;
};
