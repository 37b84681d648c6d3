#pragma once
// Unpacking of update packages (zip) with minizip. Every entry name is
// checked before anything is written: a package with one entry that is
// absolute or climbs out of the destination is refused whole. The number
// of entries and the bytes written are bounded (a small package can claim
// or inflate to any size): past a bound the unpacking stops, TooLarge.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class UnzipStatus { Ok, CannotOpen, UnsafeEntry, ReadError, WriteError, TooLarge };

struct UnzipLimits {
    uint64_t maxTotalBytes = 1ull << 30;  // all entries inflated together
    uint64_t maxEntries = 20000;
};

// The limits for a package of `packageBytes`, from the settings
// "update_max_unpacked_mb" (default 1024) and "update_max_unpack_ratio"
// (default 100): the smaller of the two bounds, and "update_max_entries"
// (default 20000).
UnzipLimits unzipLimitsFor(uint64_t packageBytes);

// Called after each entry with (entries done, entries in the archive).
using UnzipProgress = std::function<void(int done, int total)>;

// True for a relative name made of ordinary path parts: no leading '/',
// no "..", no drive ("C:"), no backslash, no control byte, no empty name.
bool isSafeArchiveEntryName(const std::string& name);

// Unpacks `zipPath` into `destDir` (created when missing). On failure
// `error` names the entry or the reason.
UnzipStatus unzipArchive(const std::string& zipPath, const std::string& destDir, const UnzipProgress& progress,
                         std::string* error, const UnzipLimits& limits = UnzipLimits());

}  // namespace engine
