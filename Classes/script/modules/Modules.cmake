# Lua extension modules linked into varn_core: Debian's Lua 5.1 module
# archives, and LuaSocket's script modules compiled in as a generated source.
# Included from Classes/CMakeLists.txt after varn_core exists.

# Static where Debian's archive is position-independent; cjson's and lfs's
# archives are not, so those two come in as their shared objects.
set(VARN_LUA_MODULE_ARCHIVES "")
foreach(lib zlib socket mime md5 des56)
  find_library(VARN_LUA51_${lib} NAMES liblua5.1-${lib}.a REQUIRED)
  list(APPEND VARN_LUA_MODULE_ARCHIVES ${VARN_LUA51_${lib}})
endforeach()
foreach(lib cjson filesystem)
  find_library(VARN_LUA51_SO_${lib} NAMES liblua5.1-${lib}.so REQUIRED)
  list(APPEND VARN_LUA_MODULE_ARCHIVES ${VARN_LUA51_SO_${lib}})
endforeach()

set(VARN_LUASOCKET_DIR /usr/share/lua/5.1 CACHE PATH "Folder of LuaSocket's Lua modules")
set(luasocket_modules
  ltn12=${VARN_LUASOCKET_DIR}/ltn12.lua
  mime=${VARN_LUASOCKET_DIR}/mime.lua
  socket.ftp=${VARN_LUASOCKET_DIR}/socket/ftp.lua
  socket.headers=${VARN_LUASOCKET_DIR}/socket/headers.lua
  socket.http=${VARN_LUASOCKET_DIR}/socket/http.lua
  socket.mbox=${VARN_LUASOCKET_DIR}/socket/mbox.lua
  socket.smtp=${VARN_LUASOCKET_DIR}/socket/smtp.lua
  socket.tp=${VARN_LUASOCKET_DIR}/socket/tp.lua
  socket.url=${VARN_LUASOCKET_DIR}/socket/url.lua
  socket=${VARN_LUASOCKET_DIR}/socket.lua)
set(luasocket_files "")
foreach(entry ${luasocket_modules})
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  list(APPEND luasocket_files ${path})
endforeach()
set(embedded_source ${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedLuaChunks.cpp)
string(REPLACE ";" "|" luasocket_arg "${luasocket_modules}")
add_custom_command(OUTPUT ${embedded_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${embedded_source} "-DMODULES=${luasocket_arg}"
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedLuaChunks.cmake
  DEPENDS ${luasocket_files} ${CMAKE_CURRENT_LIST_DIR}/EmbedLuaChunks.cmake
  COMMENT "Embedding LuaSocket's Lua modules"
  VERBATIM)
target_sources(varn_core PRIVATE ${embedded_source})

# LuaJIT ahead of the module archives: they must bind to its Lua API and
# not pull in their own copies of the compatibility functions.
target_link_libraries(varn_core PUBLIC PkgConfig::LUAJIT ${VARN_LUA_MODULE_ARCHIVES} PkgConfig::ZLIB)
