/*
 * Draws a percentage bar on one standard error line, going back to its start with a carriage
 * return and redrawing just when the whole percent changes.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr std::uint64_t kLargeInput = 8u << 20;
constexpr int kWidth = 30;
}  // namespace

Progress::Progress(const std::string& label, std::uint64_t total)
    : label_(label), total_(total), active_(total >= kLargeInput && isatty(STDERR_FILENO)) {}

Progress::~Progress() {
    if (active_ && shown_ >= 0) std::fprintf(stderr, "\n");
}

void Progress::advance(std::uint64_t amount) {
    done_ += amount;
    if (!active_ || total_ == 0) return;
    int percent = int(done_ * 100 / total_);
    if (percent == shown_) return;
    shown_ = percent;
    // At 50 percent, 50 * 30 / 100 gives 15 filled cells and 15 blanks.
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled, "==============================",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
}
