/*
 * Prepares a game folder on disk from a plug-in file, its shipped data and a generated hash cache,
 * and makes temporary folders. Failed copies, writes or folder creation surface as exceptions.
 */
#include "sim/host/install.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "sim/host/session.h"
#include "sim/world/world.h"

namespace Sim {

namespace fs = std::filesystem;

fs::path InstallPlugin(const fs::path& gameFolder, const fs::path& pluginFile, const fs::path& shippedData) {
    fs::create_directories(gameFolder);
    const fs::path installed = gameFolder / "Varnwright.asi";
    if (!pluginFile.empty()) {
        fs::copy_file(pluginFile, installed, fs::copy_options::overwrite_existing);
    }
    // With an error code the test doesn't throw: a missing data folder just means nothing to copy.
    std::error_code ec;
    if (!shippedData.empty() && fs::is_directory(shippedData, ec)) {
        const fs::path dataFolder = gameFolder / "Varnwright";
        fs::create_directories(dataFolder);
        // Files already there are kept, unlike the plug-in itself, which is replaced.
        fs::copy(shippedData, dataFolder, fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    return installed;
}

fs::path InstallCarvaultCache(const fs::path& gameFolder) {
    const fs::path cache = gameFolder / "Carvault" / "hashes.cache";
    fs::create_directories(cache.parent_path());
    std::ofstream out(cache, std::ios::binary | std::ios::trunc);
    for (const FleetModel& model : Fleet()) {
        out << GameHash(model.handling.name) << ' ' << model.handling.name << '\n';
        out << GameHash(model.name) << ' ' << model.name << '\n';
    }
    // Flushing first brings out errors still hidden in the buffer; a failed open ends here too.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + cache.string());
    }
    return cache;
}

fs::path MakeTempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so the pattern then holds the path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    return pattern;
}

}  // namespace Sim
