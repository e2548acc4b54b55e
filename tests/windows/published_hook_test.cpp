// The plug-in against the hook's published export table, under Wine: beside this program lies a
// ScriptHookV.dll whose export list is made from that table alone (published_hook.cpp), and
// nothing of script/host_exports.def. Windows' loader refuses a DLL with an import it cannot
// resolve; Wine's puts a stub in place of a missing one, so the first test asks the stand-in for
// every import by name, as Windows would.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "win_test_paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names a PE file imports by name from `dll`, read from the file itself.
std::vector<std::string> ImportedNames(const fs::path& file, const std::string& dll) {
    const std::string image = ReadAll(file);
    auto at = [&](std::size_t offset, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset) throw std::runtime_error("outside the file");
        return image.data() + offset;
    };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0, sizeof dos), sizeof dos);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, at(static_cast<std::size_t>(dos.e_lfanew), sizeof nt), sizeof nt);
    const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                 nt.FileHeader.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva) {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            std::memcpy(&s, at(sections + i * sizeof s, sizeof s), sizeof s);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
                return static_cast<std::size_t>(rva - s.VirtualAddress + s.PointerToRawData);
            }
        }
        throw std::runtime_error("an address outside every section");
    };
    auto text = [&](DWORD rva) { return std::string(at(fileOffset(rva), 1)); };

    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (std::size_t d = fileOffset(directory.VirtualAddress);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        std::memcpy(&descriptor, at(d, sizeof descriptor), sizeof descriptor);
        if (descriptor.Name == 0) break;
        if (_stricmp(text(descriptor.Name).c_str(), dll.c_str()) != 0) continue;
        const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (std::size_t t = fileOffset(thunks);; t += sizeof(std::uint64_t)) {
            std::uint64_t thunk;
            std::memcpy(&thunk, at(t, sizeof thunk), sizeof thunk);
            if (thunk == 0) break;
            if (thunk & IMAGE_ORDINAL_FLAG64) {
                char ordinal[16];
                std::snprintf(ordinal, sizeof ordinal, "#%u", static_cast<unsigned>(thunk & 0xFFFF));
                names.push_back(ordinal);
            } else {
                names.push_back(text(static_cast<DWORD>(thunk) + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
            }
        }
    }
    return names;
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class PublishedHook : public ::testing::Test {
protected:
    void SetUp() override {
        // The build's plug-in lies in the folder above this program's.
        built = fs::path(WinTest::ExeFolder()).parent_path() / "Varnwright.asi";
        gameFolder = fs::path(WinTest::ExeFolder()) / "games" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        fs::remove_all(gameFolder, ec);
        // A local data folder would take the log; the plug-in tests leave none, nor does this.
        char local[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
        ASSERT_FALSE(fs::exists(fs::path(local) / "Varnwright"));
        fs::create_directories(gameFolder);
        fs::copy_file(built, gameFolder / "Varnwright.asi");
        // The hook beside this program, the one the plug-in's import will find.
        hook = LoadLibraryA((WinTest::ExeFolder() + "\\ScriptHookV.dll").c_str());
    }

    void TearDown() override {
        if (hook != nullptr) FreeLibrary(hook);
    }

    fs::path built;
    fs::path gameFolder;
    HMODULE hook = nullptr;
};

TEST_F(PublishedHook, EveryNameThePlugInImportsFromTheHookIsOneTheHookExports) {
    ASSERT_NE(hook, nullptr) << GetLastError();
    const std::vector<std::string> imports = ImportedNames(built, "ScriptHookV.dll");
    EXPECT_FALSE(imports.empty());
    for (const std::string& name : imports) {
        std::printf("imported from ScriptHookV.dll: %s\n", name.c_str());
        EXPECT_NE(GetProcAddress(hook, name.c_str()), nullptr)
            << "Varnwright.asi imports " << name << ", which the hook does not export: Windows would refuse to load it";
    }
}

TEST_F(PublishedHook, LoadsThePlugInWhoseAttachWritesTheStartUpLines) {
    ASSERT_NE(hook, nullptr) << GetLastError();
    HMODULE plugin = LoadLibraryA((gameFolder / "Varnwright.asi").string().c_str());
    ASSERT_NE(plugin, nullptr) << "LoadLibrary failed with error " << GetLastError();
    const std::vector<std::string> lines = ReadLines(gameFolder / "Varnwright" / "Varnwright.log");
    for (const std::string& line : lines) std::printf("log: %s\n", line.c_str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] \[ INFO  \] Varnwright v3\.0\.0 \(built [A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d\))")))
        << lines[0];
    // A hook without the build export (the published table has none): the number alone.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] \[ INFO  \] Game version VER_1_0_1604_0_STEAM)")))
        << lines[1];
    EXPECT_EQ(lines[2].substr(15), "[ INFO  ] Data folder [" + (gameFolder / "Varnwright").string() + "]");
    EXPECT_TRUE(FreeLibrary(plugin));
}

}  // namespace
