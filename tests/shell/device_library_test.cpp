// What the phone loads: the device library needs no desktop library, shows
// the Java VM only its JNI entries, carries no tool code, and loads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines readelf prints for `options` on the library (readelf reads ELF
// files of any architecture, so a cross build checks its own library).
std::vector<std::string> readelf(const std::string& options) {
    const std::string command = "readelf -W " + options + " '" VARN_DEVICE_LIBRARY "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buf[4096];
    while (fgets(buf, sizeof buf, pipe)) lines.emplace_back(buf);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// Names of the symbols the library defines and exports (dynamic table,
// global or weak binding, default visibility, defined in a section).
std::vector<std::string> exportedSymbols() {
    std::vector<std::string> names;
    for (const std::string& line : readelf("--dyn-syms")) {
        std::istringstream in(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        if (!(in >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
        if ((bind == "GLOBAL" || bind == "WEAK") && vis == "DEFAULT" && ndx != "UND" && ndx != "Ndx")
            names.push_back(name.substr(0, name.find('@')));
    }
    return names;
}

TEST(DeviceLibrary, NeedsNoDesktopLibrary) {
    std::vector<std::string> needs;
    for (const std::string& line : readelf("-d"))
        if (line.find("(NEEDED)") != std::string::npos) needs.push_back(line);
    ASSERT_FALSE(needs.empty()) << "no dynamic section read";
    for (const std::string& need : needs) {
        EXPECT_EQ(need.find("SDL"), std::string::npos) << need;
        EXPECT_EQ(need.find("libX11"), std::string::npos) << need;
    }
}

TEST(DeviceLibrary, ExportsOnlyTheJniEntries) {
    const std::vector<std::string> names = exportedSymbols();
    const std::regex jniEntry("JNI_OnLoad|Java_[A-Za-z0-9_]+");
    bool loadHook = false;
    for (const std::string& name : names) {
        EXPECT_TRUE(std::regex_match(name, jniEntry)) << "exported beyond the JNI entries: " << name;
        loadHook = loadHook || name == "JNI_OnLoad";
    }
    EXPECT_TRUE(loadHook);
    EXPECT_GE(names.size(), 15u) << "the renderer's, the bridge's and the web view's entries";
}

TEST(DeviceLibrary, CarriesNoToolOrDesktopCode) {
    // The full symbol table of the unstripped library names every function kept.
    const char* const foreign[] = {"APkgWriter", "AtlasPacker", "AniWriterXani", "AniWriterJson", "AniCompare",
                                   "ComEffectWriter", "HeadlessEGLContext", "SDLWindowContext", "SdlOutput",
                                   "SDL_"};
    size_t symbols = 0;
    for (const std::string& line : readelf("-s")) {
        ++symbols;
        for (const char* name : foreign) EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
    EXPECT_GT(symbols, 1000u) << "the symbol table was read";
}

TEST(DeviceLibrary, LoadsWithEveryNeedResolved) {
    void* library = dlopen(VARN_DEVICE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "JNI_OnLoad"), nullptr);
    EXPECT_EQ(dlsym(library, "luaopen_luaVarn"), nullptr) << "the binding module's opener stays inside";
    dlclose(library);
}

}  // namespace
