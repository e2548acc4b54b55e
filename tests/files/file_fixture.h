#pragma once
// A fresh folder with the log pointed into it, for the handling file tests.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/log.h"
#include "sim/host/install.h"
#include "tests/support/handling_xml.h"
#include "tests/support/test_game.h"

namespace FilesTest {

namespace fs = std::filesystem;

using ::Test::HandlingXml;
using ::Test::RequiredMainFields;
using ::Test::WithSubHandling;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = Sim::MakeTempFolder("varnwright-files");
        Logger::SetFile((folder_ / "test.log").string());
        Logger::SetMinLevel(LogLevel::Debug);
        Logger::Clear();
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    const fs::path& Folder() const { return folder_; }
    // Writes a file in the test's folder and gives its path as the reader takes it.
    std::string Put(const std::string& name, const std::string& text) {
        ::Test::WriteFile(folder_ / name, text);
        return (folder_ / name).string();
    }
    std::vector<std::string> Log() const { return ::Test::ReadLines(folder_ / "test.log"); }
    // Log lines whose message (after the level tag) is exactly `message`.
    std::vector<std::string> LogLines(LogLevel level, const std::string& message) const {
        const std::string expected = "[" + std::string(Logger::LevelName(level)) + "] " + message;
        std::vector<std::string> found;
        for (const std::string& line : Log()) {
            if (line.size() > 15 && line.compare(15, std::string::npos, expected) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Log lines of this level or above.
    std::vector<std::string> LinesAtLeast(LogLevel level) const {
        std::vector<std::string> found;
        for (const std::string& line : Log()) {
            for (int l = static_cast<int>(level); l <= static_cast<int>(LogLevel::Fatal); ++l) {
                if (line.find("[" + std::string(Logger::LevelName(static_cast<LogLevel>(l))) + "]") == 15) {
                    found.push_back(line);
                }
            }
        }
        return found;
    }

private:
    fs::path folder_;
};

}  // namespace FilesTest
