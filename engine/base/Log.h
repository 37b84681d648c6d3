#pragma once
// The engine's printf-style log. Lines go to standard error (the Android log
// on the device) and to an optional sink that tests use to read them back.
#include <functional>
#include <string>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a failed assertion as "<file> function:<function> line:<line>",
// followed by the message on its own line. Execution goes on.
void logAssertion(const char* file, const char* function, int line, const char* message);

using LogSink = std::function<void(const std::string& line)>;
// Replaces the sink (an empty function removes it); returns the previous one.
LogSink setLogSink(LogSink sink);
// Silences standard error (the sink still sees every line).
void setLogQuiet(bool quiet);

}  // namespace engine

#define VARN_ASSERT(cond, msg)                                                  \
    do {                                                                        \
        if (!(cond)) ::engine::logAssertion(__FILE__, __func__, __LINE__, msg); \
    } while (0)
