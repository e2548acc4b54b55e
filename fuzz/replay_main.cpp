// Runs a fuzz target over files and folders of inputs without libFuzzer, so that every seed and
// every input a crash was found with is checked on each test run, in every build. The scratch
// files a target makes in the temporary folder go into a folder of the replay's own, removed when
// it ends, so a test run leaves nothing in the system's temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

// The replay's own temporary folder, made where the system's is and named to it in TMPDIR for
// everything the target asks of the temporary folder; removed on the way out.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "varnwright-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || setenv("TMPDIR", pattern.c_str(), 1) != 0) {
            std::fprintf(stderr, "cannot make a temporary folder of its own from %s\n", pattern.c_str());
            std::exit(1);
        }
        folder_ = pattern;
    }
    ~OwnTemporaryFolder() {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

private:
    fs::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
    const OwnTemporaryFolder temporary;
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(path);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs\n", inputs.size());
    return 0;
}
