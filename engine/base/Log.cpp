/*
 * Formats messages and writes them to standard error and the sink, with one mutex guarding both
 * outputs and their settings.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex g_logMutex;
LogSink g_sink;
bool g_quiet = false;

// The sink runs with the lock held, so it must not call log or the setters, which take the same
// mutex.
void emit(const char* text) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_quiet) std::fprintf(stderr, "%s\n", text);
    if (g_sink) g_sink(text);
}
}  // namespace

void log(const char* format, ...) {
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n excludes the terminator: 1023 characters fit, 1024 go to the heap buffer.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        emit(small);
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    emit(big.data());
}

void logAssertion(const char* file, const char* function, int line, const char* message) {
    log("%s function:%s line:%d", file, function, line);
    if (message && *message) log("%s", message);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::swap(g_sink, sink);
    return sink;
}

void setLogQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_quiet = quiet;
}

}  // namespace engine
