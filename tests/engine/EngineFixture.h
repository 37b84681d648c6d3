#pragma once
// A fresh director with a running scene per test, torn down afterwards.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace varn_test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::destroyInstance();
        director = engine::Director::getInstance();
        director->setFixedDeltaTime(0);
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override { engine::Director::destroyInstance(); }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
};

}  // namespace varn_test
