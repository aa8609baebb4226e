/*
 * Gives editor tests a scratch folder, registered component classes and helpers that write input
 * files into it. SetUp creates the folder and TearDown resets the static engine state before
 * removing the folder with all that was written.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Templates.hpp"
#include "stone/PlatformCourse.hpp"

namespace qr::test {

// The editor's operations on files in a fresh folder of their own, with every component class
// registered and the scene left empty after each test.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    RegisterAllComponents();
    // The suite name and process id keep test processes that run at the same time out of each
    // other's files. Tests of one suite in one process reuse the name, so each must remove the
    // folder.
    _dir = std::filesystem::temp_directory_path() /
           (std::string("quarry-") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override {
    Application::SetPlaying(true);
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
    std::filesystem::remove_all(_dir);
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = (_dir / name).string();
    FileSystem::WriteTextAtomic(path, text);
    return path;
  }
  std::string Write(const std::string& name, const nlohmann::json& j) { return WriteText(name, j.dump()); }
  std::string Path(const std::string& name) const { return (_dir / name).string(); }
  std::filesystem::path _dir;
};

}  // namespace qr::test
