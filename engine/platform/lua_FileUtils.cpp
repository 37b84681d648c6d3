/*
 * Exposes the file look-up singleton to Lua as the class FileUtils. Scripts fetch the instance
 * with getInstance and call the rest on it. Member functions are bound directly; lambdas stand in
 * where an argument is optional or the C++ function is static, and those ignore the instance they
 * are given.
 */
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// FileUtils: file look-up through the search paths and the writable folder (a plain
/// singleton: its userdata is not tracked).
void bindFileUtils(lua_State* L) {
    Module(L).klass<FileUtils>("FileUtils")
        .fn("getInstance", [] { return &FileUtils::instance(); })
        .fn("fullPathForFilename", &FileUtils::fullPathForFilename)
        .method("addSearchPath",
                [](FileUtils* self, const std::string& path, std::optional<bool> front) {
                    // A missing argument becomes false, so the path goes behind the existing ones
                    // unless the script asks for the front.
                    self->addSearchPath(path, front.value_or(false));
                })
        .fn("getSearchPaths", &FileUtils::getSearchPaths)
        .fn("setSearchPaths", &FileUtils::setSearchPaths)
        .fn("purgeCachedEntries", &FileUtils::purgeCachedEntries)
        .fn("isFileExist", &FileUtils::isFileExist)
        .fn("isAbsolutePath", &FileUtils::isAbsolutePath)
        .fn("getStringFromFile", &FileUtils::getStringFromFile)
        .fn("getWritablePath", &FileUtils::getWritablePath)
        .fn("getResourceRoot", &FileUtils::getResourceRoot)
        .method("isDirectoryExist", [](FileUtils*, const std::string& dir) { return FileUtils::isDirectoryExist(dir); })
        .method("createDirectory", [](FileUtils*, const std::string& dir) { return FileUtils::createDirectory(dir); })
        .method("removeDirectory", [](FileUtils*, const std::string& dir) { return FileUtils::removeDirectory(dir); })
        .method("removeFile", [](FileUtils*, const std::string& path) { return FileUtils::removeFile(path); })
        .method("writeStringToFile", [](FileUtils*, const std::string& data, const std::string& path) {
            // Scripts give the data first and the path second, the reverse of the C++ call. The
            // length comes from size(), so a zero byte inside the data does not end the file
            // early.
            return FileUtils::writeFileAtomically(path, data.data(), data.size());
        });
}

}  // namespace engine::script
