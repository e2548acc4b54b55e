#include "plugin/entry.h"

#include <optional>
#include <string>

#include "mainmenu/autoload_apply.h"
#include "mainmenu/load_menu.h"
#include "editor/field_search.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "handling/handling_history.h"
#include "handling/original_handling.h"
#include "menu/keyboard.h"
#include "perf/run_results.h"
#include "perf/runs_csv.h"
#include "plugin/drive_sampling.h"
#include "plugin/script_main.h"
#include "script/data_folder.h"
#include "script/host.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/version.h"

namespace {

void Attach(void* module) {
    if (!SetupDataFolder(module)) {
        return;
    }
    const int gameVersion = getGameVersion();
    // What a bug report needs first: the log keeps these at the top of every file it starts.
    Logger::WriteHeader(LogLevel::Info, std::string("Varnwright ") + kProgramVersion + " (built " + BuildDate() + " " +
                                            BuildTime() + ")");
    const std::optional<GameBuild> build = HookGameBuild();
    Logger::WriteHeader(LogLevel::Info, "Game version " + GameVersionName(gameVersion) +
                                            (build ? " (build " + GameBuildName(*build) + ")" : "") +
                                            (IsEnhancedEdition(gameVersion) ? " (the Enhanced edition)" : ""));
    Logger::WriteHeader(LogLevel::Info, "Data folder [" + LogSafe(GetDataFolder()) + "]");
    if (gameVersion < GameVersion::VER_1_0_1604_0_STEAM) {
        Logger::Write(LogLevel::Warning, "Unsupported game version! Update your game.");
    }
    scriptRegister(static_cast<HostModule>(module), ScriptMain);
    keyboardHandlerRegister(OnKeyboardMessage);
}

void Detach(void* module) {
    scriptUnregister(static_cast<HostModule>(module));
    keyboardHandlerUnregister(OnKeyboardMessage);
    // What was kept of this run's records and files goes with the library; a host that loads
    // it again starts a new run.
    // Before anything of the library goes: a scan's worker may still be reading.
    StopHandlingScanAtUnload();
    ForgetOriginalHandling();
    HandlingHistory::Forget();
    ForgetAppliedHandling();
    Autoload::ForgetMarks();
    ForgetLoadMenu();
    ForgetFieldSearches();
    ForgetDrive();
    Perf::Results().Clear();
    Perf::SetRunsFolder({});
}

}  // namespace

extern "C" int DllMain(void* module, std::uint32_t reason, void* /*reserved*/) {
    Logger::SetMinLevel(LogLevel::Debug);
    switch (reason) {
        case EntryReason::ProcessAttach:
            Attach(module);
            break;
        case EntryReason::ProcessDetach:
            Detach(module);
            break;
        default:
            break;
    }
    return 1;
}
