// progress_bar.h — one line on standard error that shows how many pages are done.
//
//   ProgressBar(total, stream)   draws only when the stream is a terminal and more than
//                                one page is to be done
//   advance()                    one more page done; redraws the line
//   hide()                       clears the line, before other text goes to the terminal
//   ~ProgressBar                 clears the line for good
//
// "[##########----------]  12/40 pages"; the bar is redrawn in place with a carriage
// return, so nothing of it stays on the screen or in the scrollback once the run is over.
#pragma once

#include <cstdio>

class ProgressBar {
public:
    ProgressBar(int total, std::FILE* stream);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void advance();
    void hide();
    bool shown() const { return enabled_; }

private:
    void draw();

    int total_;
    int done_ = 0;
    std::FILE* stream_;
    bool enabled_;
    bool drawn_ = false;
};
