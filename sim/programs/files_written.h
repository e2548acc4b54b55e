#pragma once
// Which files a run wrote into a folder (the game's folder, for the demo and the tests): a
// listing taken at the start, compared with the folder as it is now.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Sim {

class FolderWatch {
public:
    // Lists the folder (and everything below it) as it is now.
    explicit FolderWatch(std::filesystem::path folder);

    struct Written {
        std::string path;  // relative to the folder, with '/' separators
        std::uintmax_t size = 0;
        bool created = false;  // false: it existed and changed
    };
    // Files created or changed since the listing, by path.
    std::vector<Written> Changes() const;

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::string content;
    };
    static std::map<std::string, Seen> List(const std::filesystem::path& folder);

    std::filesystem::path folder_;
    std::map<std::string, Seen> before_;
};

}  // namespace Sim
