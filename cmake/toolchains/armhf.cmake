# Cross build for 32-bit ARM Linux, hard float (arm-linux-gnueabihf): Debian's
# cross compiler, the :armhf libraries of the multiarch folders, and qemu-arm
# to run what the build and the tests start (scripts/install-armhf sets the
# machine up).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VARN_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE ${VARN_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${VARN_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VARN_TARGET_TRIPLE}-g++)

# Plain qemu-arm: the target's loader and libraries are the ones Debian
# installs for armhf under /lib and /usr/lib/arm-linux-gnueabihf (a -L
# prefix on top of them breaks fork and threads).
find_program(VARN_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARN_QEMU_ARM})

# pkg-config's armhf personality, plus the folder of the development files
# that cannot be installed beside their amd64 twins (see scripts/install-armhf).
set(PKG_CONFIG_EXECUTABLE ${VARN_TARGET_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for the target")
set(VARN_ARMHF_EXTRA /opt/varn-armhf CACHE PATH "Extracted armhf development files")
if(EXISTS ${VARN_ARMHF_EXTRA}/usr/lib/${VARN_TARGET_TRIPLE}/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} ${VARN_ARMHF_EXTRA}/usr/lib/${VARN_TARGET_TRIPLE}/pkgconfig)
endif()

# Programs are the build machine's; libraries, headers and packages the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
