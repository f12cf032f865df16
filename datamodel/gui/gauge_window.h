#pragma once

#include <QProgressBar>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

// The gauge of the progress window: shows its title as its text, whatever the value.
class GaugeBar : public QProgressBar
{
    Q_OBJECT
public:
    GaugeBar(const QString &title, QWidget *parent);
    QString text() const override { return title_; }

private:
    QString title_;
};

// The progress window: a small captioned window "In Process" without window menu or close
// button, a little above the middle of the screen, holding one horizontal gauge that shows the
// title given. Values outside the range set last are ignored, so a caller can pass its own
// counts without clamping. Like every widget it appears when shown; the gauge lives and goes
// with it.
class GaugeWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 400;
    static constexpr int Height = 100;
    static constexpr int GaugeId = 1850;

    // parent may be null; title is Windows-1252 bytes; topmost keeps the window above others.
    GaugeWindow(QWidget *parent, std::string_view title, bool topmost);
    ~GaugeWindow() override;

    void SetRange(std::int16_t minimum, std::int16_t maximum);
    void SetValue(int value);

    GaugeBar *Gauge() const { return gauge_; }
    const std::string &Title() const { return title_; }
    std::int16_t Minimum() const { return minimum_; }
    std::int16_t Maximum() const { return maximum_; }

private:
    GaugeBar *gauge_ = nullptr;
    std::string title_;
    // The gauge's own range until the owner sets one.
    std::int16_t minimum_ = 0;
    std::int16_t maximum_ = 100;
};
