# What the development programs (the tests, the benchmarks, varn-run and
# varn-lua-test) run on: the engine, the system's own code, the SDK
# stand-ins, the desktop and the content writers.
#
# By default they link the static archives, each program its own copy. With
# VARN_SHARED_RUNTIME (the sanitizer presets) those archives are one shared
# library, libvarn_runtime.so, that every program loads instead: an
# instrumented copy with debug information is some 200 MB, and twenty
# programs linking their own filled gigabytes of disk and link time. The
# device library (Classes/libvarn.so) and its Java VM twin always link the
# archives, as a phone build does.
#
#   varn_runtime        what a test or benchmark links
#   varn_runtime_whole  the same with every registration kept (programs that
#                       boot the library as the host does)
option(VARN_SHARED_RUNTIME "Development programs load one shared library of the engine and the system" OFF)

if(VARN_SHARED_RUNTIME)
  set(whole_archives varn_content varn_desktop varn_core varn_engine ${VARN_SDK_TARGETS})
  set(whole_files)
  foreach(archive ${whole_archives})
    list(APPEND whole_files $<TARGET_FILE:${archive}>)
  endforeach()
  add_library(varn_runtime SHARED ${CMAKE_CURRENT_LIST_DIR}/runtime/runtime.cpp)
  # Every member of every archive goes in (its registrations run when the
  # library loads); the archives listed again after it, through the
  # libraries' own link interface, give the programs their include folders
  # and system libraries and resolve nothing more, since the shared library
  # defines all they hold.
  target_link_options(varn_runtime PRIVATE LINKER:--whole-archive ${whole_files} LINKER:--no-whole-archive)
  target_link_libraries(varn_runtime PUBLIC ${whole_archives})
  set_target_properties(varn_runtime PROPERTIES LINK_DEPENDS "${whole_files}")
  add_library(varn_runtime_whole ALIAS varn_runtime)
else()
  add_library(varn_runtime INTERFACE)
  target_link_libraries(varn_runtime INTERFACE varn_content varn_desktop)
  add_library(varn_runtime_whole INTERFACE)
  target_link_libraries(varn_runtime_whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,varn_core>" varn_desktop)
endif()

# Each program gets its own copy of the leak checker's defaults.
foreach(runtime varn_runtime varn_runtime_whole)
  get_target_property(aliased ${runtime} ALIASED_TARGET)
  if(NOT aliased)
    target_sources(${runtime} INTERFACE ${CMAKE_CURRENT_LIST_DIR}/runtime/LeakCheckDefaults.cpp)
  endif()
endforeach()
