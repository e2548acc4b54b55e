#include "editor/edit_steps.h"

#include <iterator>

#include <fmt/format.h>

#include "editor/menu_instance.h"
#include "handling/handling_history.h"
#include "script/joaat.h"

namespace {

// Kept from frame to frame: a held key's frames format into storage that is already there.
struct Noted {
    const VARN::CHandlingData* record = nullptr;
    std::string kept;  // "fMass 1450 -> "
    std::string rest;  // "1455"
    std::uint64_t key = 0;
    bool any = false;
    // Where the last change was made: a highlight moved off that row, or another menu, comes
    // between it and the next.
    std::int32_t option = 0;
    std::string menu;
};

Noted& Current() {
    static Noted noted = [] {
        Noted made;
        // A field name and two values of any length a field shows: no frame grows them.
        made.kept.reserve(96);
        made.rest.reserve(48);
        made.menu.reserve(64);
        return made;
    }();
    return noted;
}

// The field, on the record it was changed in: the same name in another record is another field.
std::uint64_t KeyOf(const std::string& name) {
    const auto record = reinterpret_cast<std::uintptr_t>(Current().record);
    return (static_cast<std::uint64_t>(record) << 16) ^ (static_cast<std::uint64_t>(Joaat(name)) | 1);
}

template <typename Value>
void Note(const std::string& name, Value before, Value after, const char* format) {
    Noted& noted = Current();
    noted.any = true;
    noted.key = KeyOf(name);
    noted.kept.assign(name);
    noted.kept += ' ';
    fmt::format_to(std::back_inserter(noted.kept), fmt::runtime(format), before);
    noted.kept += " -> ";
    noted.rest.clear();
    fmt::format_to(std::back_inserter(noted.rest), fmt::runtime(format), after);
}

}  // namespace

void BeginEdits(std::uint32_t model, VARN::CHandlingData& record) {
    Noted& noted = Current();
    const Tessel::Menu& menu = GetMenu();
    if (menu.currentOption != noted.option || menu.currentMenu != noted.menu) {
        HandlingHistory::CloseStep();
    }
    noted.record = &record;
    noted.any = false;
    HandlingHistory::Begin(model, {&record, nullptr});
}

void NoteEdit(const std::string& name, float before, float after) { Note(name, before, after, "{}"); }
void NoteEdit(const std::string& name, std::int32_t before, std::int32_t after) { Note(name, before, after, "{}"); }
void NoteFlagsEdit(const std::string& name, std::uint32_t before, std::uint32_t after) {
    Note(name, before, after, "{:X}");
}

void EndEdits() {
    Noted& noted = Current();
    if (noted.any) {
        const Tessel::Menu& menu = GetMenu();
        noted.option = menu.currentOption;
        noted.menu.assign(menu.currentMenu);
        HandlingHistory::Commit(noted.kept, noted.rest, noted.key);
    } else {
        // A change no row named (none should come): a step of its own all the same.
        static const std::string kEdit = "Edit";
        HandlingHistory::Commit(kEdit);
    }
    noted.any = false;
}
