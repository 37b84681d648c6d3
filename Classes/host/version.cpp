// The library's own version text, for logs and the desktop host.
namespace varn {
const char* libraryVersion() { return "0.1"; }
}  // namespace varn
