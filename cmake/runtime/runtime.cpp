// The shared development runtime (cmake/Runtime.cmake) is made of whole
// archives; a library target needs one source of its own.
