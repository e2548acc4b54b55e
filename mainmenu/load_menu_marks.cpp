#include "mainmenu/load_menu_marks.h"

#include <fmt/format.h>

#include "mainmenu/autoload_apply.h"
#include "editor/flag_table_natives.h"
#include "editor/flags_editor.h"
#include "prompt/value_entry.h"
#include "files/autoload_marks.h"
#include "menu/menu.h"

const VARN::CHandlingDataItem* MarkedEntryFor(std::uint32_t model) {
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    return mark != nullptr ? MarkedEntry(*mark) : nullptr;
}

void ShowMarkButton(Tessel::Menu& menu) { menu.LegendButton(kFlagToggleControl, "Mark or unmark (Space)"); }

bool MarkKeyPressed() {
    // Both asked every frame: the space key's release is only seen by a check while it is down.
    const bool space = SpaceKeyReleased();
    const bool button = Natives::ControlPressedThisFrame(kFlagToggleControl);
    return space || button;
}

const std::string& LoadRowLabel(const VARN::CHandlingDataItem& item, const std::string& shown,
                                const VARN::CHandlingDataItem* marked) {
    if (&item != marked) {
        return shown;
    }
    static std::string label;
    label = shown + " (auto)";
    return label;
}

void ToggleMark(const VARN::CHandlingDataItem& item, std::uint32_t model) {
    // autoload.json takes plain file names only; a mark it would not read back is not made.
    if (!Autoload::IsPlainFileName(item.FileName)) {
        Notify(fmt::format("Couldn't mark {}: its file name can't be kept", item.FileName));
        return;
    }
    const std::string modelName = ModelDisplayName(model);
    const bool unmark = MarkedEntryFor(model) == &item;
    const bool saved = unmark ? Autoload::ChangeMark(model, {}, {}) : Autoload::ChangeMark(model, item.FileName, item.Name);
    if (!saved) {
        Notify("Couldn't save the mark, see Varnwright.log");
    } else if (unmark) {
        Notify(fmt::format("{} will no longer be applied to every {}", item.Name, modelName));
    } else {
        Notify(fmt::format("{} will be applied to every {}", item.Name, modelName));
    }
}

void AddMarkedModelsLine(std::vector<std::string>& overview, const VARN::CHandlingDataItem& item) {
    std::string models;
    for (const Autoload::Mark& mark : Autoload::Marks()) {
        if (mark.file == item.FileName && MarkedEntry(mark) == &item) {
            models += (models.empty() ? "" : ", ") + ModelDisplayName(mark.model);
        }
    }
    if (!models.empty()) {
        overview.push_back(fmt::format("Applied automatically to: {}", models));
    }
}
