// The WAV-file output: what the mixer produced, frame for frame.
#include <sndfile.h>

#include <cstring>

#include "fmodex/output.h"

namespace fmodex {

// Closing has to happen here: in the base destructor end() would no longer reach this class, and
// the file would stay open.
WavFileOutput::~WavFileOutput() { close(); }

bool WavFileOutput::begin(const OutputFormat& format) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = format.sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path_.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    file_ = f;
    return true;
}

void WavFileOutput::consume(const float* frames, int count) {
    // The count is in stereo frames, not single floats, as sf_writef_float expects.
    if (file_) sf_writef_float(static_cast<SNDFILE*>(file_), frames, count);
}

void WavFileOutput::end() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
}

}  // namespace fmodex
