#pragma once
// Wiring of the package manager and the protected-file reader into the
// engine: whole-file reads served from "data.pkg", and the script loader's
// protected chunks.
#include <cstddef>

namespace pack {

// Installs the engine's file-read hook: every whole-file read asks the
// package manager's archive first and falls through to the disk when the
// archive lacks the name. The host calls it once at start-up.
void installPackageFileHook();
void removePackageFileHook();

// When the setting "protected_scripts" is on, installs the script loader's
// chunk decryptor (".luac" chunks through decryptProtectedChunk); otherwise
// removes it.
void installProtectedScriptLoader();

// Both of the above: what the host calls once at start-up.
void installPackageHooks();

// The setting "protected_scripts" (off unless turned on): whether the script
// loader passes ".luac" chunks through decryptProtectedChunk.
bool protectedScriptsEnabled();

// A protected chunk (an AFLE container under the default key) in, the plain
// chunk out: a new[] buffer owned by the caller with *size bytes followed by
// at least 10 zero bytes, or null when the chunk does not open.
unsigned char* decryptProtectedChunk(const unsigned char* chunk, size_t length, size_t* size);

}  // namespace pack
