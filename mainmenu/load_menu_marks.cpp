#include "mainmenu/load_menu_marks.h"

#include <fmt/format.h>

#include <string_view>
#include <unordered_map>

#include "mainmenu/autoload_apply.h"
#include "memory/current_handling.h"
#include "editor/flag_table_natives.h"
#include "editor/flags_editor.h"
#include "editor/edit_menu.h"
#include "editor/menu_instance.h"
#include "prompt/value_entry.h"
#include "files/autoload_marks.h"
#include "files/handling_library.h"
#include "menu/menu.h"

namespace {

constexpr std::int32_t kSpaceKey = 0x20;
// Models named in an overview's line; a file marked for thousands names the rest by their count.
constexpr std::size_t kMostNamedModels = 8;

std::string MarkName(const Autoload::Mark& mark) { return mark.item.empty() ? mark.file : ShownMarkName(mark.item); }

// The overview's line of the highlighted entry and what it was made for: made again when the
// highlight, the library or the marks change, not every frame.
struct ModelsLine {
    const VARN::CHandlingDataItem* item = nullptr;
    std::uint64_t generation = ~std::uint64_t{0};
    const void* libraryData = nullptr;
    std::size_t librarySize = 0;
    std::uint64_t marksVersion = ~std::uint64_t{0};
    std::string line;
};

ModelsLine& KeptModelsLine() {
    static ModelsLine kept;
    return kept;
}

// The marks of each file, in the marks' order, made again when the marks change: a highlight
// moving over a library of files marked thousands of times looks at its own file's marks only.
const std::vector<std::size_t>& MarksOfFile(const std::string& file) {
    struct Index {
        std::uint64_t marksVersion = ~std::uint64_t{0};
        std::unordered_map<std::string_view, std::vector<std::size_t>> byFile;  // views of the marks' names
    };
    static Index index;
    static const std::vector<std::size_t> kNone;
    if (index.marksVersion != Autoload::MarksVersion()) {
        index.byFile.clear();
        const std::vector<Autoload::Mark>& marks = Autoload::Marks();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            index.byFile[marks[i].file].push_back(i);
        }
        index.marksVersion = Autoload::MarksVersion();
    }
    const auto at = index.byFile.find(file);
    return at != index.byFile.end() ? at->second : kNone;
}

std::string MakeModelsLine(const VARN::CHandlingDataItem& item) {
    const std::uint32_t place = LibraryPlaceAmongSameNamed(item);
    bool firstOfFile = false;
    for (const VARN::CHandlingDataItem& other : HandlingLibrary()) {
        if (other.FileName == item.FileName) {
            firstOfFile = &other == &item;
            break;
        }
    }
    std::string models;
    std::size_t named = 0;
    std::size_t more = 0;
    const std::vector<Autoload::Mark>& marks = Autoload::Marks();
    for (const std::size_t i : MarksOfFile(item.FileName)) {
        const Autoload::Mark& mark = marks[i];
        const bool means = mark.item.empty() ? firstOfFile : mark.item == item.Name && mark.place == place;
        if (!means) {
            continue;
        }
        if (named == kMostNamedModels) {
            ++more;
            continue;
        }
        models += (models.empty() ? "" : ", ") + ModelDisplayName(mark.model);
        ++named;
    }
    if (models.empty()) {
        return {};
    }
    if (more != 0) {
        models += fmt::format(" and {} more", more);
    }
    return fmt::format("Applied automatically to: {}", models);
}

}  // namespace

const VARN::CHandlingDataItem* MarkedEntryFor(std::uint32_t model) {
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    return mark != nullptr ? MarkedEntry(*mark) : nullptr;
}

void ShowMarkButton(Tessel::Menu& menu) { menu.LegendButton(kFlagToggleControl, "Mark or unmark (Space)"); }

bool MarkKeyPressed() {
    // Both asked every frame: the space key's release is only seen by a check while it is down.
    const bool space = SpaceKeyReleased();
    const bool button = Natives::ControlPressedThisFrame(kFlagToggleControl);
    // Space as the select key applies the entry; marking it too would leave no way to apply alone.
    const bool spaceSelects = GetMenu().input.Key(Tessel::NavKey::Select) == kSpaceKey;
    return (space && !spaceSelects) || button;
}

const std::string& LoadRowLabel(const VARN::CHandlingDataItem& item, const std::string& shown,
                                const VARN::CHandlingDataItem* marked) {
    // Compares addresses, not names: two entries with the same name stay distinct, and `item` must
    // be the library's own element, since a copy would never count as marked.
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
    const Autoload::Mark* old = Autoload::MarkOf(model);
    const bool unmark = old != nullptr && MarkedEntry(*old) == &item;
    if (unmark) {
        if (Autoload::ChangeMark(model, {}, {}) == Autoload::Change::SaveFailed) {
            Notify("Couldn't save the mark, see Varnwright.log");
        } else {
            Notify(fmt::format("{} will no longer be applied to every {}", item.Name, modelName));
        }
        return;
    }
    if (RefusedInEnhancedEdition()) {
        return;
    }
    std::string replaced;
    if (old != nullptr) {
        replaced = MarkName(*old);
        if (replaced == item.Name) {
            replaced = fmt::format("{} ({})", replaced, old->file);
        }
    }
    switch (Autoload::ChangeMark(model, item.FileName, item.Name, LibraryPlaceAmongSameNamed(item))) {
        case Autoload::Change::TooLarge:
            Notify(fmt::format("Couldn't mark {}: {} would grow past {} KiB", item.Name, Autoload::kMarksFileName,
                               Autoload::kMaxMarksFileBytes / 1024));
            return;
        case Autoload::Change::SaveFailed: {
            // The mark holds for this run: its apply follows the error in one notification.
            const std::string failed = "Couldn't save the mark, see Varnwright.log";
            if (!ApplyMarkedHandling(failed)) {
                Notify(failed);
            }
            return;
        }
        case Autoload::Change::Saved:
            break;
    }
    const std::string marked =
        replaced.empty() ? fmt::format("{} will be applied to every {}", item.Name, modelName)
                         : fmt::format("{} will be applied to every {} instead of {}", item.Name, modelName, replaced);
    // Applied at once, and said in the same notification: a second one would replace the first.
    if (!ApplyMarkedHandling(marked)) {
        Notify(marked);
    }
}

void MarkWithoutEntryRow(Tessel::Menu& menu, std::uint32_t model, bool markPressed) {
    const Autoload::Mark* mark = Autoload::MarkOf(model);
    if (mark == nullptr) {
        return;
    }
    const MarkTarget& target = MarkedTarget(*mark);
    if (target.entry != nullptr) {
        return;
    }
    // Made when the mark or what it names changes; a steady frame allocates nothing.
    struct Row {
        std::uint64_t marksVersion = ~std::uint64_t{0};
        std::uint64_t generation = ~std::uint64_t{0};
        std::uint32_t model = 0;
        std::string label;
        Tessel::Details details;
    };
    static Row row;
    if (row.marksVersion != Autoload::MarksVersion() || row.generation != HandlingLibraryGeneration() ||
        row.model != model) {
        row.label = fmt::format("{} (auto, missing)", MarkName(*mark));
        row.details = {fmt::format("Marked for this model in {}, but {}. Space or the toggle button clears the mark.", mark->file,
                                   target.problem)};
        row.marksVersion = Autoload::MarksVersion();
        row.generation = HandlingLibraryGeneration();
        row.model = model;
    }
    if (menu.Option(row.label, row.details).Highlighted && markPressed) {
        const std::string name = MarkName(*mark);
        if (Autoload::ChangeMark(model, {}, {}) == Autoload::Change::SaveFailed) {
            Notify("Couldn't save the mark, see Varnwright.log");
        } else {
            Notify(fmt::format("{} will no longer be applied to every {}", name, ModelDisplayName(model)));
        }
    }
}

void AddMarkedModelsLine(std::vector<std::string>& overview, const VARN::CHandlingDataItem& item) {
    ModelsLine& kept = KeptModelsLine();
    const std::vector<VARN::CHandlingDataItem>& library = HandlingLibrary();
    if (kept.item != &item || kept.generation != HandlingLibraryGeneration() || kept.libraryData != library.data() ||
        kept.librarySize != library.size() || kept.marksVersion != Autoload::MarksVersion()) {
        kept.line = MakeModelsLine(item);
        kept.item = &item;
        kept.generation = HandlingLibraryGeneration();
        kept.libraryData = library.data();
        kept.librarySize = library.size();
        kept.marksVersion = Autoload::MarksVersion();
    }
    if (!kept.line.empty()) {
        overview.push_back(kept.line);
    }
}
