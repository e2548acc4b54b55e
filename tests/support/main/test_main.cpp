// The main of every test program: each test runs in an empty working directory of its own,
// removed after it, so that nothing a test or an earlier run left in the directory ctest starts
// from (a "Varnwright" folder, a stray log) can change what the plug-in finds through a relative
// path, and nothing a test writes through one outlives it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class OwnWorkingDirectory : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        std::string pattern = (fs::temp_directory_path() / "varnwright-cwd-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            std::cerr << "cannot make a working directory of its own from " << pattern << "\n";
            std::abort();
        }
        folder_ = pattern;
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(folder_, error);
    }

private:
    fs::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new OwnWorkingDirectory);
    return RUN_ALL_TESTS();
}
