// The shared library's translation unit of its own: the entries that the
// Java shell calls come from varn_core, linked in whole.
namespace varn {
const char* libraryVersion();
}
extern "C" __attribute__((visibility("default"))) const char* varn_library_version() {
    return varn::libraryVersion();
}
