// A fresh engine per test with a scene made in code or loaded from the test data.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"

// Gives each test its own engine, built in SetUp and destroyed in TearDown, and steps it by a
// fixed 1/60 s per frame however long the frame really takes. A derived fixture that overrides
// SetUp has to call this one before it uses scene(), eng() or add().
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ClassRegistry::instance().reset_statics();
    engine::EngineConfig cfg;
    cfg.data_dir = data_dir();
    eng_ = std::make_unique<engine::Engine>(cfg);
    // Without a data directory an empty scene is adopted, so that scene() has something to
    // dereference.
    if (cfg.data_dir.empty()) eng_->adopt_scene(std::make_unique<engine::Scene>("Test", 0));
  }
  void TearDown() override { eng_.reset(); }
  virtual std::filesystem::path data_dir() const { return {}; }

  engine::Scene& scene() { return *eng_->scene(); }
  engine::Engine& eng() { return *eng_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng_->step(1.0 / 60.0);
  }
  template <class T>
  T& add(engine::GameObject& o) {
    // A registered class is made by its registry entry, so the cast below relies on that entry
    // making a T.
    const engine::ClassInfo* info = engine::ClassRegistry::instance().find_by_key(engine::type_key<T>());
    auto& c = o.add_component(info ? info->make() : std::make_unique<T>());
    scene().queue_start(c);
    return static_cast<T&>(c);
  }

  std::unique_ptr<engine::Engine> eng_;
};
