#include "plugin/script_main.h"

// The spine calls into every subsystem's start-up; nothing below it calls back up here.
#include "mainmenu/autoload_apply.h"
#include "editor/menu_instance.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "info/info_update.h"
#include "memory/current_handling.h"
#include "memory/vehicle_offsets.h"
#include "menu/phone_block.h"
#include "plugin/menu_tick.h"
#include "plugin/startup_scan.h"
#include "script/cheats.h"
#include "script/data_folder.h"
#include "script/host.h"
#include "script/joaat.h"
#include "script/paths.h"
#include "script/version.h"

namespace {

// The downloads run in the background; a reload asked for while they run is that same update.
void ReloadInfo() { Info::StartUpdate(); }

// The file's MenuX names the menu's left edge; the menu is placed by its centre.
void LoadMenuSettings() {
    Tessel::Menu& menu = GetMenu();
    menu.settings.LoadSettings(menu.input, menu);
    menu.menuX += menu.menuWidth * 0.5f;
}

// Every step can run again: the host may restart its scripts in the same process.
void Startup() {
    // An update the scripts' last run left behind would install into this run's state.
    Info::StopUpdate();
    SetupRebinder();
    const ScanPatternSet found(StartupImagePatterns(CachedGameVersion()));
    ScanVehicleOffsets(found);

    Tessel::Menu& menu = GetMenu();
    // Every opening picks up new handling files and edited menu settings.
    menu.onOpen = [] {
        ScanHandlingFiles();
        LoadMenuSettings();
    };
    menu.onClose = [] {};
    menu.settings.path = JoinPath(GetDataFolder(), Tessel::kSettingsFileName);
    if (menu.phoneBlockGlobal == 0) {
        menu.phoneBlockGlobal =
            Tessel::FindPhoneBlockGlobal(found.Find(kSelectorGlobalsCell), found.Find(kSelectorProgramTable));
    }
    // Closed, also when the host restarted the scripts while the menu was open: an open level
    // without its menu would block the game's controls with nothing to close it but the key.
    menu.menuLevel = 0;
    menu.currentMenu = Tessel::kClosedMenuName;
    menu.menuHistory[0] = Tessel::kClosedMenuName;
    LoadMenuSettings();

    ReloadInfo();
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
        ApplyMarkedHandling();
        if (CheatJustEntered(Joaat(kReloadCheat))) {
            ReloadInfo();
        }
        Info::FinishUpdate();
        scriptWait(0);
    }
}
