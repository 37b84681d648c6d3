#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AniTestSupport.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"

// World's start-up steps for the animation system, as the host calls them.
// In a child process: shutting the pool down must not touch other tests.
TEST(AniHostHooksDeathTest, StartUpMakesThePoolAndABinaryManagerAndShutdownFreesThem) {
    EXPECT_EXIT(
        {
            an::xaniStrs::Free();
            varn::HostServices& s = varn::hostServices();
            bool ok = s.initAniStrings() && s.initAniManager(an::PARSER_XANI);
            an::xaniManager* manager = varn::Singleton<an::xaniManager>::Peek();
            an::AniData* data = manager ? manager->GetAniData(ani_test::dataDir("hero").c_str()) : nullptr;
            ok = ok && data && std::string(data->Name()) == "hero";
            ok = ok && !s.initAniStrings();  // the pool is in use now
            ok = ok && !s.initAniManager(5);
            s.shutdownAni();
            ok = ok && !varn::Singleton<an::xaniManager>::Peek() && !varn::Singleton<an::xaniStrs>::Peek();
            ok = ok && s.initAniStrings();  // empty again
            s.shutdownAni();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
