# The machine the build is for: its Debian architecture, its JDK, the
# command that runs its programs on this machine, and its file offsets.

# Debian's architecture name of the target (amd64, armhf, ...).
set(varn_deb_arches x86_64-linux-gnu=amd64 arm-linux-gnueabihf=armhf aarch64-linux-gnu=arm64
  i386-linux-gnu=i386)
set(VARN_TARGET_DEB_ARCH "")
foreach(entry ${varn_deb_arches})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 triple)
  if(triple STREQUAL "${CMAKE_LIBRARY_ARCHITECTURE}")
    list(GET pair 1 VARN_TARGET_DEB_ARCH)
  endif()
endforeach()

# The target's OpenJDK (JNI headers, and the Java VM the platform tests run).
set(VARN_TARGET_JDK "")
if(VARN_TARGET_DEB_ARCH AND EXISTS /usr/lib/jvm/java-17-openjdk-${VARN_TARGET_DEB_ARCH}/include/jni.h)
  set(VARN_TARGET_JDK /usr/lib/jvm/java-17-openjdk-${VARN_TARGET_DEB_ARCH})
endif()

# Prefix of every command line that starts one of the build's own programs
# outside CMake's knowledge (a test starting a tool or a copy of itself):
# empty for a native build, the emulator for a cross build.
set(VARN_TARGET_RUN "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(VARN_TARGET_RUN ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# 32-bit targets: 64-bit file offsets and directory cookies, or readdir and
# stat fail with EOVERFLOW on large file systems. Bionic before API 24 lacks
# parts of the 64-bit interface; its readdir is 64-bit anyway.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND (NOT ANDROID OR ANDROID_PLATFORM_LEVEL GREATER_EQUAL 24))
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()

# Sections per function and per object, so that a shared library can leave
# out what its exported entries never reach.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# A library the Java VM loads: only the load hook and the JNI entries are
# exported (Classes/host/device_exports.map), unreached code is dropped,
# functions whose code is identical and whose address nobody takes are kept
# once (gold's safe folding: the bindings' template instances repeat a lot),
# and every symbol it uses must resolve at link time.
set(VARN_DEVICE_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/../Classes/host/device_exports.map)
function(varn_device_library target)
  target_link_options(${target} PRIVATE -Wl,--version-script=${VARN_DEVICE_EXPORTS_MAP}
    -Wl,--gc-sections -Wl,--no-undefined -fuse-ld=gold -Wl,--icf=safe)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${VARN_DEVICE_EXPORTS_MAP})
endfunction()
