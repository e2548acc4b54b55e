#include "plugin/script_main.h"

#include <optional>
#include <utility>

// The spine calls into every subsystem's start-up; nothing below it calls back up here.
#include "mainmenu/autoload_apply.h"
#include "editor/menu_instance.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "info/info_update.h"
#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "menu/phone_block.h"
#include "perf/runs_csv.h"
#include "plugin/drive_sampling.h"
#include "plugin/menu_tick.h"
#include "plugin/startup_scan.h"
#include "prompt/value_entry.h"
#include "script/cheats.h"
#include "script/data_folder.h"
#include "script/host.h"
#include "script/joaat.h"
#include "script/log.h"
#include "script/paths.h"
#include "script/platform.h"
#include "script/version.h"

namespace {

constexpr const char* kEnhancedEditionNotice =
    "Varnwright does not support the game's Enhanced edition yet; nothing was changed";

// The downloads run in the background; a reload asked for while they run is that same update.
void ReloadInfo() { Info::StartUpdate(); }

// The file's MenuX names the menu's left edge; the menu is placed by its centre.
void LoadMenuSettings() {
    Tessel::Menu& menu = GetMenu();
    menu.settings.LoadSettings(menu.input, menu);
    menu.menuX += menu.menuWidth * 0.5f;
}

// Told once a run, at the first opening of the menu: the log is not where a player looks.
bool g_enhancedEditionTold = false;

// Every step can run again: the host may restart its scripts in the same process.
void Startup() {
    // An update the scripts' last run left behind would install into this run's state.
    Info::StopUpdate();
    SetupRebinder();
    // The Enhanced edition's code and memory are laid out unlike the ones the patterns, offsets
    // and thresholds were made for: a match there could steer writes anywhere. Without a scan
    // every offset is unknown, so no menu, apply or mark reaches the game's memory, and the
    // phone-block global is never written.
    const bool enhanced = IsEnhancedEdition(CachedGameVersion());
    std::optional<ScanPatternSet> found;
    if (enhanced) {
        ForgetVehicleOffsets();
        Logger::Write(LogLevel::Warning,
                      "The game's Enhanced edition is not supported yet: no pattern scan, the game's memory is left alone");
    } else {
        found.emplace(StartupImagePatterns(CachedGameVersion()));
        ScanVehicleOffsets(*found);
    }

    Tessel::Menu& menu = GetMenu();
    g_enhancedEditionTold = false;
    // Every opening picks up new handling files and edited menu settings. The files are read on a
    // worker: the opening shows the library as last read, the next frames the new one.
    menu.onOpen = [enhanced] {
        StartHandlingScan();
        LoadMenuSettings();
        if (enhanced && !std::exchange(g_enhancedEditionTold, true)) {
            Notify(kEnhancedEditionNotice);
        }
    };
    menu.onClose = [] {};
    menu.settings.path = JoinPath(GetDataFolder(), Tessel::kSettingsFileName);
    if (enhanced) {
        menu.phoneBlockGlobal = 0;
    } else if (menu.phoneBlockGlobal == 0) {
        menu.phoneBlockGlobal =
            Tessel::FindPhoneBlockGlobal(found->Find(kSelectorGlobalsCell), found->Find(kSelectorProgramTable));
    }
    // Closed, also when the host restarted the scripts while the menu was open: an open level
    // without its menu would block the game's controls with nothing to close it but the key.
    menu.menuLevel = 0;
    menu.currentMenu = Tessel::kClosedMenuName;
    menu.menuHistory[0] = Tessel::kClosedMenuName;
    LoadMenuSettings();

    ReloadInfo();
    Perf::SetRunsFolder(GetDataFolder());
    ForgetDrive();
    // Last, so that the library is there before the first frame of the menu. Every file is read
    // and logged at start-up, even when the host restarts the scripts of a library it kept.
    ForgetHandlingFileCache();
    ScanHandlingFiles();
    Autoload::LoadMarks();
}

}  // namespace

void ScriptMain() {
    Startup();
    for (;;) {
        UpdateMenu();
        // A key mended in the file works without reopening the menu, or restarting the game when
        // the old key cannot open it.
        if (GetMenu().settings.ChangedOnDisk(Platform::TickCount64())) {
            LoadMenuSettings();
        }
        ApplyMarkedHandling();
        // After the menu and the marks: a change they made this frame starts the new handling's
        // runs from this frame on.
        SampleDrive();
        if (CheatJustEntered(Joaat(kReloadCheat))) {
            ReloadInfo();
        }
        Info::FinishUpdate();
        FinishHandlingScan();
        scriptWait(0);
    }
}
