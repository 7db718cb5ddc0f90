// progress_bar.cpp — the progress line on a terminal.
#include "cli/progress_bar.h"

#include <unistd.h>

#include <string>

namespace {

// Redraws one terminal line in place as pages finish. It stays silent for a single page or when
// the stream is not a terminal. advance() must not be called more than total times, or the
// unfilled width goes negative.
constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(int total, std::FILE* stream)
    : total_(total), stream_(stream), enabled_(total > 1 && isatty(fileno(stream))) {
    draw();
}

ProgressBar::~ProgressBar() { hide(); }

void ProgressBar::advance() {
    ++done_;
    draw();
}

void ProgressBar::hide() {
    if (!drawn_)
        return;
    // Returns to the line start and erases to its end.
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
    drawn_ = false;
}

void ProgressBar::draw() {
    if (!enabled_)
        return;
    // Rounds down: 3 of 7 pages fill 12 of 30.
    const int filled = total_ > 0 ? done_ * kBarWidth / total_ : kBarWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
    std::fprintf(stream_, "\r[%s] %*d/%d pages", bar.c_str(), static_cast<int>(std::to_string(total_).size()), done_,
                 total_);
    std::fflush(stream_);
    drawn_ = true;
}
