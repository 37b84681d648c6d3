// The script classes CAPackageManager and CResPackManager as the game's
// scripts call them.
#include <gtest/gtest.h>

#include <memory>

#include "PackTestSupport.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaStack.h"
#include "pack/AFile.h"
#include "content/pack/APkgWriter.h"
#include "pack/CAPackageManager.h"
#include "pack/CResPackManager.h"
#include "pack/PackageFileHook.h"
#include "script/luaVarn.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

class PackScript : public ::testing::Test {
protected:
    void SetUp() override {
        packageKey();
        engine::FileUtils::instance().setSearchPaths({dir.path()});
        engine::FileUtils::instance().purgeCachedEntries();
        dir.write("data.pkg", archiveOf({{"cfg.txt", "alpha"}, {"nul.bin", std::string("ab\0cd", 5)}}));
        dir.write("res.pkg", archiveOf({{"x.png", "x of res"}}));
        engine::script::Module m(stack->getLuaState());
        varn::bindCAPackageManager(m);
        varn::bindCResPackManager(m);
    }
    void TearDown() override {
        CAPackageManager::Release();
        CResPackManager::Release();
        engine::FileUtils::instance().setSearchPaths({});
    }
    int run(const std::string& code) { return stack->executeString(code.c_str()); }
    varn_test::ScratchDir dir;
    std::unique_ptr<engine::LuaStack> stack{engine::LuaStack::create()};
};

}  // namespace

TEST_F(PackScript, PackageManagerFromScripts) {
    varn_test::LogCapture log;
    // The 0 passed to GetFileData fills the place of the C++ size reference; the real size comes
    // back as a second result. It counts the whole file, so for nul.bin it is 5 while the string
    // has two characters.
    EXPECT_EQ(run("local m = CAPackageManager:sharedAPackageManager()\n"
                  "local text, size = m:GetFileData('cfg.txt', 0)\n"
                  "assert(text == 'alpha' and size == 5, text)\n"
                  "local cut, full = m:GetFileData('nul.bin', 0)\n"
                  "assert(cut == 'ab' and full == 5)\n"  // the string stops at its first NUL
                  "local none, zero = m:GetFileData('none', 0)\n"
                  "assert(none == '' and zero == 0)\n"
                  "assert(m:isFileExist('cfg.txt') and not m:isFileExist('none'))\n"
                  "CAPackageManager:Release()\n"
                  "local again = CAPackageManager:sharedAPackageManager()\n"
                  "return (again:GetFileData('cfg.txt', 0)) == 'alpha' and 1 or 0"),
              1);
    // The call without a name raises an error, so the script never gets to its return and the
    // result is 0.
    EXPECT_EQ(run("CAPackageManager:sharedAPackageManager():isFileExist() return 1"), 0);
    EXPECT_TRUE(log.contains("error in function 'isFileExist'"));
}

TEST_F(PackScript, RegistryFromScripts) {
    varn_test::LogCapture log;
    // The last line turns the answer round: a registry that still finds x.png gives 0, a new one
    // gives 1. This works because 0 counts as true in Lua, so "and 0 or 1" does not fall through
    // to 1.
    EXPECT_EQ(run("local r = CResPackManager:sharedResPackManager()\n"
                  "assert(r:RegisterResPackage('res.pkg'))\n"
                  "assert(not r:RegisterResPackage('missing.pkg'))\n"
                  "local d, n = r:GetFileData('pkg:res.pkg:x.png', 0)\n"
                  "assert(d == 'x of res' and n == 8)\n"
                  "assert(r:isFileExist('x.png') and r:GetFileExistedInResPkgName('x.png') == 'res.pkg')\n"
                  "assert(r:GetFileExistedInResPkgName('y.png') == '')\n"
                  "CResPackManager:Release()\n"
                  "return CResPackManager:sharedResPackManager():isFileExist('x.png') and 0 or 1"),
              1);
    EXPECT_TRUE(log.contains("CResPackManager::RegisterResPackage Register res package ok! pkg: res.pkg"));
}

// Handles kept across Release() act on the instance of the moment (they
// reached the freed manager before).
TEST_F(PackScript, HandlesKeptAcrossReleaseReachTheCurrentManager) {
    // Both handles are fetched once and used again after the release. Their results differ because
    // the package manager loads data.pkg by itself, while the registry knows only what has been
    // registered since it was made.
    EXPECT_EQ(run("local p = CAPackageManager:sharedAPackageManager()\n"
                  "local r = CResPackManager:sharedResPackManager()\n"
                  "assert(r:RegisterResPackage('res.pkg'))\n"
                  "CAPackageManager:Release() CResPackManager:Release()\n"
                  "assert(p:isFileExist('cfg.txt'), 'the package is opened again')\n"
                  "assert((p:GetFileData('cfg.txt', 0)) == 'alpha')\n"
                  "assert(r:GetFileExistedInResPkgName('x.png') == '', 'a new registry knows no package')\n"
                  "assert(not r:isFileExist('x.png'))\n"
                  "return 1"),
              1);
}

TEST(ProtectedScripts, LuacChunksOpenOnlyWhenSwitchedOn) {
    const std::string code = "protectedRan = 42";
    Bytes container;
    // The content is plain Lua source, so the .luac name used below does not mean bytecode.
    ASSERT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(code.data()), code.size(), afileKey(),
                                     container));
    std::unique_ptr<engine::LuaStack> stack(engine::LuaStack::create());
    lua_State* L = stack->getLuaState();

    // The setting is looked at when this is called. A change takes effect only with another call,
    // which is why each change below is followed by one.
    pack::installProtectedScriptLoader();  // off in the development settings
    EXPECT_FALSE(engine::LuaStack::hasChunkDecryptor());

    engine::Settings::instance().set("protected_scripts", "true");
    pack::installProtectedScriptLoader();
    ASSERT_TRUE(engine::LuaStack::hasChunkDecryptor());
    // A successful load leaves the compiled function on the Lua stack, and the lua_pcall after it
    // takes it off again.
    ASSERT_EQ(stack->loadChunk(container.data(), container.size(), "scripts/a.luac"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(stack->executeString("return protectedRan"), 42);
    // While the loader is on, a .luac chunk that is not a protected container is refused, even if
    // it is valid Lua. The error left on the stack is popped next.
    EXPECT_NE(stack->loadChunk(reinterpret_cast<const unsigned char*>("x = 1"), 5, "scripts/b.luac"), 0);
    lua_pop(L, 1);

    // The decryptor is static to LuaStack and not tied to this stack, so it would stay on for
    // later tests.
    engine::Settings::instance().set("protected_scripts", "false");
    pack::installProtectedScriptLoader();
    EXPECT_FALSE(engine::LuaStack::hasChunkDecryptor());
}
