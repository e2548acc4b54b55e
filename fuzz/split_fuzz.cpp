// Arbitrary bytes as a container file for `split`. Splitting never crashes, writes only files it
// names, each a whole XML document with one Item of type CHandlingData that carries the name it
// was written for, and leaves no temporary file behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <tinyxml2.h>

#include "fuzz/fuzz_support.h"
#include "tools/handling/split.h"

namespace {

namespace fs = std::filesystem;

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / ("varnwright-fuzz-split-" + std::to_string(getpid()));
        fs::create_directories(path);
        // Gone with the run, however many inputs it took.
        std::atexit([] {
            std::error_code error;
            fs::remove_all(WorkFolder(), error);
        });
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::CheckEveryLogLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = WorkFolder() / "input.meta";
    const fs::path output = WorkFolder() / "out";
    std::error_code error;
    // Output left by the previous input would upset the file count below. The error code overload
    // keeps a failed removal from throwing.
    fs::remove_all(output, error);
    std::FILE* file = std::fopen(input.c_str(), "wb");
    Fuzz::Require(file != nullptr, "the input file is created");
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the split reads the whole input.
    std::fclose(file);

    const HandlingTool::SplitResult result = HandlingTool::SplitHandlingFile(input.string(), output);
    std::size_t files = 0;
    // If the split made no output folder, the constructor sets the error and the loop is skipped,
    // leaving a count of 0 that must match an empty result.
    for (fs::directory_iterator it(output, error), end; !error && it != end; it.increment(error)) {
        ++files;
        Fuzz::Require(it->path().extension() == ".xml", "only .xml files are left");
    }
    Fuzz::Require(files == result.written.size(), "every file left is one the split names");
    for (const HandlingTool::SplitFile& written : result.written) {
        tinyxml2::XMLDocument document;
        Fuzz::Require(document.LoadFile(written.path.c_str()) == tinyxml2::XML_SUCCESS, "a written file is XML");
        const tinyxml2::XMLElement* root = document.RootElement();
        Fuzz::Require(root != nullptr && std::string(root->Name()) == "Item", "its root is an Item");
        // With a second argument, Attribute returns null when the value differs, not just when the
        // attribute is absent.
        Fuzz::Require(root->Attribute("type", "CHandlingData") != nullptr, "of type CHandlingData");
        const tinyxml2::XMLElement* name = root->FirstChildElement("handlingName");
        // GetText is null for an empty element, so it is tested before the string comparison.
        Fuzz::Require(name != nullptr && name->GetText() != nullptr && written.handlingName == name->GetText(),
                      "with the name it was written for");
    }
    return 0;
}
