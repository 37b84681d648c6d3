// LeakSanitizer's defaults for every development program (tests, benchmarks,
// varn-run, varn-lua-test): compiled into each executable, since the checker
// takes them only from the program itself, not from a library it loads (the
// sanitizer's own default comes first there). In builds without the
// sanitizers nothing calls them.
//
// Mesa's software rasteriser keeps a few allocations for the life of the
// process (LLVM and ICU tables), and the checker stumbles over the
// thread-local blocks of the driver it loads (it misreads one as a range
// near address zero and its tracer crashes), so thread-local storage is not
// scanned and the loader's own blocks that this reveals are suppressed with
// the driver's.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:libicuuc\nleak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libglapi\n"
           "leak:libdrm\nleak:kms_swrast_dri\nleak:add_to_global_resize\nleak:_dlerror_run\n"
           "leak:_dl_exception_create\nleak:_dl_map_object_deps\nleak:dl_open_worker\nleak:libSDL2\nleak:libX11\nleak:libdbus\n"
           // the sound device probe (SDL audio through PulseAudio or ALSA)
           "leak:libpulse\nleak:libasound\n";
}
