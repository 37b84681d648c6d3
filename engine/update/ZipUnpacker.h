#pragma once
// Unpacking of update packages (zip) with minizip. Every entry name is
// checked before anything is written: a package with one entry that is
// absolute or climbs out of the destination is refused whole.
#include <functional>
#include <string>

namespace engine {

enum class UnzipStatus { Ok, CannotOpen, UnsafeEntry, ReadError, WriteError };

// Called after each entry with (entries done, entries in the archive).
using UnzipProgress = std::function<void(int done, int total)>;

// True for a relative name made of ordinary path parts: no leading '/',
// no "..", no drive ("C:"), no backslash, no control byte, no empty name.
bool isSafeArchiveEntryName(const std::string& name);

// Unpacks `zipPath` into `destDir` (created when missing). On failure
// `error` names the entry or the reason.
UnzipStatus unzipArchive(const std::string& zipPath, const std::string& destDir, const UnzipProgress& progress,
                         std::string* error);

}  // namespace engine
