#pragma once
// A main window's model on a scripted platform with its view, an output
// folder below a temporary folder, and short sources to list.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "app/MainForm.h"
#include "app/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"

namespace velmora::test {

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.file("out"));
    form.SetOutputFolder(dir.file("out"));
  }
  // A copy of the short source named `name` in the temporary folder.
  std::string Source(const std::string &name) {
    const std::string path = dir.file(name);
    std::filesystem::copy_file(ShortViewSource(), path);
    return path;
  }
  static void RunEventLoop() { QApplication::processEvents(); }

  TempDir dir;
  TScriptedPlatform platform;
  TRegistryStore registry{dir.file("registry.ini")};
  TForm1 form{platform, registry, dir.path().string()};
  TMainWindowView window{form};
};

}  // namespace velmora::test
