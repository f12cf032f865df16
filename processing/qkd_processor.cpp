/*
 * Reduces a run to the lines nearest to multiples of the increment. Construction drops comment
 * lines, checks the record rate and copies every line's scaled speed into pairs_, which the later
 * steps read instead of the file. Process then repairs spikes if asked, splits pairs_ at the peak,
 * lets grid choose lines for each part, writes the grid speeds back through setSpeed and deletes
 * the rest. The numbers in pairs_ are not renewed after that deletion, so it has to come last and
 * an object serves for one Process call.
 */
#include "processing/qkd_processor.h"

#include <algorithm>
#include <cmath>

namespace QKD_PROCESSOR {

namespace {

constexpr std::size_t MinimumLines = 100;
constexpr double MinimumRate = 100.0;
constexpr std::uint16_t SecondChannel = 202;

// Values ascending, anything that is no number last: a strict weak order for every float.
bool valueLess(const Pair &a, const Pair &b)
{
    if (std::isnan(a.value))
        return false;
    return std::isnan(b.value) || a.value < b.value;
}

std::vector<Pair> sortedCopy(const std::vector<Pair> &part)
{
    std::vector<Pair> sorted = part;
    // Stable, so equal speeds stay in line order and the last element is the latest line of a flat
    // peak.
    std::stable_sort(sorted.begin(), sorted.end(), valueLess);
    return sorted;
}

// The percent change from a to b, as a magnitude.
double change(double a, double b)
{
    return std::fabs((b - a) / a * 100.0);
}

// A base the percent change can be taken from.
bool usableBase(double a)
{
    return a != 0.0 && std::isfinite(a);
}

} // namespace

QKDProcessor::QKDProcessor(QKD_HANDLER::QKDFile &file, std::uint16_t rpmIncrement,
                           std::uint16_t speedChannel, std::uint16_t counterChannel,
                           double noisePercent, bool coastDown)
    : file_(file), increment_(rpmIncrement), speedChannel_(speedChannel),
      counterChannel_(counterChannel), coastDown_(coastDown)
{
    using namespace QKD_HANDLER;
    if (speedChannel < FIRST_FREQ || speedChannel > LAST_FREQ || counterChannel < FIRST_SPEC
        || counterChannel > LAST_SPEC)
        throw InvalidChannel();

    noise_ = (noisePercent - 120.0) / -2.0;

    QKDLines &lines = file_.Lines();
    lines.DeleteIf([](std::size_t, const QKDLine &line) { return line.IsComment(); });

    const std::size_t count = lines.Count();
    if (count < MinimumLines)
        throw InvalidRecordRate();
    const Channel &second = file_.Channels()[SecondChannel];
    const double t1 = second.GetValue(lines[1]);
    double t100 = second.GetValue(lines[MinimumLines]);
    // The seconds wrap at 60: 59.50 to 0.50 becomes 59.50 to 60.50, an interval of 1.00.
    if (t100 < t1)
        t100 += 60.0; // a minute change
    const double interval = t100 - t1;
    if (!(interval > 0.0))
        throw InvalidRecordRate();
    const double rate = double(MinimumLines) / interval;
    // An interval of 1.05 s gives 95.2 + 9.5 and passes; 1.2 s gives 83.3 + 8.3 and throws. The
    // negated form also rejects a rate that is no number.
    if (!(rate + rate * 0.1 >= MinimumRate))
        throw InvalidRecordRate();

    const float counter = file_.Channels()[counterChannel_].GetValue(lines[1]);
    // A counter of 2 gives scale 30, so a channel value of 50 counts as 1500. Zero or a non-finite
    // counter leaves the speed unscaled, which also keeps setSpeed's division valid.
    scale_ = (counter == 0.0f || !std::isfinite(counter)) ? 60.0f / 60.0f : 60.0f / counter;

    const Channel &speed = file_.Channels()[speedChannel_];
    pairs_.reserve(count);
    lineList_.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) {
        pairs_.push_back({static_cast<std::uint32_t>(i), speed.GetValue(lines[i]) * scale_});
        lineList_.push_back(static_cast<std::uint32_t>(i));
    }
    coastDown_ = coastDown_ && pairs_.back().value < pairs_.front().value;
    // The formula gives 60 for 0 percent, which would start the rejection, hence the reset.
    if (noisePercent == 0.0)
        noise_ = 0.0;
}

void QKDProcessor::setSpeed(std::uint32_t line, double value)
{
    file_.Channels()[speedChannel_].SetValue(static_cast<float>(value / scale_),
                                             file_.Lines()[line]);
}

void QKDProcessor::Process()
{
    if (noise_ >= 10.0)
        rejectNoise();
    if (increment_ == 0)
        return;

    // Split at the peak: the last of the pairs sorted by value.
    const std::vector<Pair> sorted = sortedCopy(pairs_);
    // Line n sits at index n - 1, so the rising part ends with the peak line itself. A speed that
    // is no number sorts last, becomes the peak and makes grid return nothing.
    const std::uint32_t peak = sorted.back().line;
    rising_.assign(pairs_.begin(), pairs_.begin() + peak);
    falling_.assign(pairs_.begin() + peak, pairs_.end());

    std::vector<Pair> result = grid(rising_);
    if (result.empty())
        throw InvalidRpmIncrement();
    if (coastDown_) {
        const std::vector<Pair> down = grid(falling_);
        if (down.empty())
            throw InvalidRpmIncrement();
        result.insert(result.end(), down.begin(), down.end());
    }

    // Indexed by the numbers before deletion, which are also those DeleteIf passes in.
    std::vector<bool> keep(file_.Lines().Count() + 1, false);
    for (const Pair &pair : result) {
        setSpeed(pair.line, pair.value);
        keep[pair.line] = true;
    }
    lineList_.erase(std::remove_if(lineList_.begin(), lineList_.end(),
                                   [&](std::uint32_t line) { return keep[line]; }),
                    lineList_.end());
    file_.Lines().DeleteIf([&](std::size_t number, const QKD_HANDLER::QKDLine &) {
        return !keep[number];
    });
    // A line chosen for two grid values is kept once but counted twice in result, so the counts
    // differ.
    if (file_.Lines().Count() != result.size())
        throw InvalidRpmIncrement();
}

std::vector<Pair> QKDProcessor::grid(const std::vector<Pair> &part) const
{
    std::vector<Pair> out;
    if (part.empty())
        return out;
    const std::vector<Pair> sorted = sortedCopy(part);
    const double lo = sorted.front().value;
    const double hi = sorted.back().value;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return out;
    double g = increment_;
    // Stops at the first multiple not below lo. For speeds 1234 to 1500 and increment 100 the grid
    // is 1300 and 1400; hi itself is excluded, so a constant part yields nothing.
    while (g < lo && g < hi)
        g += increment_;
    g = std::trunc(g);
    while (g < hi) {
        // Bisection for neighbours a <= g <= b.
        std::size_t ilo = 0;
        std::size_t ihi = sorted.size() - 1;
        while (ihi - ilo > 1) {
            const std::size_t mid = (ilo + ihi) / 2;
            if (g <= sorted[mid].value)
                ihi = mid;
            else
                ilo = mid;
        }
        const double a = sorted[ilo].value;
        const double b = sorted[ihi].value;
        // A tie goes to the lower speed: for 1300 between 1290 and 1310, the line of 1290.
        const std::uint32_t line = (g - a <= b - g) ? sorted[ilo].line : sorted[ihi].line;
        out.push_back({line, static_cast<float>(g)});
        g += increment_;
    }
    return out;
}

void QKDProcessor::rejectNoise()
{
    const std::size_t n = pairs_.size();
    std::size_t j = 1;
    // Skips a flat start, since a mean near zero would make the limit reject ordinary changes.
    for (; j < n; ++j) {
        const double a = pairs_[j - 1].value;
        if (usableBase(a) && change(a, pairs_[j].value) >= 0.01)
            break;
    }
    if (j >= n)
        return;
    std::size_t count = 1;
    double sum = change(pairs_[j - 1].value, pairs_[j].value);
    double mean = sum;
    for (std::size_t i = j + 1; i < n;) {
        const double a = pairs_[i - 1].value;
        if (!usableBase(a)) {
            ++i; // a change from 0 (or from no number) is not measured
            continue;
        }
        const double e = change(a, pairs_[i].value);
        // With factor 10 and a mean change of 0.2 percent the limit is 2.2 percent. Only accepted
        // changes enter the mean.
        const double limit = mean * noise_ + mean;
        if (e <= limit) {
            ++count;
            sum += e;
            mean = sum / double(count);
            ++i;
        } else {
            const std::size_t k = repair(i, mean, limit);
            i += k + 1;
        }
    }
}

// Overwrites pairs from i on, in pairs_ and in the file, until one lies within the limit of the
// expected speed r; that one is overwritten too. Returns how many were rewritten. A change that is
// no number skips the loop, so just that pair takes r.
std::size_t QKDProcessor::repair(std::size_t i, double mean, double limit)
{
    const std::size_t n = pairs_.size();
    double r = pairs_[i - 1].value;
    double e = change(r, pairs_[i].value);
    std::size_t k = 0;
    while (e > limit) {
        pairs_[i].value = static_cast<float>(r);
        setSpeed(pairs_[i].line, r);
        repaired_.push_back(pairs_[i].line);
        // The mean is in percent: 2000 with a mean of 0.5 becomes 2010.
        r = r + r * mean * 0.01;
        ++k;
        ++i;
        if (i == n)
            return k;
        e = change(r, pairs_[i].value);
    }
    pairs_[i].value = static_cast<float>(r);
    setSpeed(pairs_[i].line, r);
    repaired_.push_back(pairs_[i].line);
    return k + 1;
}

} // namespace QKD_PROCESSOR
