#pragma once
// A one-line progress bar on standard error, shown only on a terminal and
// only for inputs large enough to take a moment.
#include <cstdint>
#include <string>

class Progress {
public:
    Progress(const std::string& label, std::uint64_t total);
    ~Progress();
    void advance(std::uint64_t amount);

private:
    std::string label_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    int shown_ = -1;
    bool active_;
};
