#include "editor/field_search.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "editor/menu_instance.h"
#include "menu/text_search.h"
#include "prompt/value_entry.h"

namespace {

constexpr const char* kSearchLabel = "Search";

const Tessel::Details kSearchDetails = {"Type a text: only the rows whose name holds it are listed.",
                                        "An empty text lists them all."};

struct FieldSearch {
    std::string text;
    std::string label = kSearchLabel;  // "Search", or "Search: TEXT" while a text is in use
    Tessel::TextSearch matcher;
};

// By menu name; a menu's entry is made the first time it shows, not in a steady frame.
std::unordered_map<std::string, std::unique_ptr<FieldSearch>>& Searches() {
    static std::unordered_map<std::string, std::unique_ptr<FieldSearch>> searches;
    return searches;
}

FieldSearch& Current() {
    const std::string& menu = GetMenu().currentMenu;
    auto& searches = Searches();
    auto at = searches.find(menu);
    if (at == searches.end()) {
        at = searches.emplace(menu, std::make_unique<FieldSearch>()).first;
    }
    return *at->second;
}

// The search of the menu whose row ran last: the rows of a frame ask it without a lookup.
FieldSearch* g_shown = nullptr;

}  // namespace

void FieldSearchRow() {
    FieldSearch& search = Current();
    g_shown = &search;
    if (!GetMenu().Option(search.label, kSearchDetails).Accepted) {
        return;
    }
    // A cancelled keyboard leaves the filter as it was.
    if (const std::optional<std::string> typed = PromptTextOrCancel(search.text)) {
        search.text = *typed;
        search.matcher.Set(search.text);
        search.label = search.text.empty() ? kSearchLabel : std::string(kSearchLabel) + ": " + search.text;
        if (search.text.empty()) {
            Notify("Search cleared");
        }
    }
}

bool FieldShown(std::string_view name) {
    FieldSearch& search = g_shown != nullptr ? *g_shown : Current();
    return search.matcher.Empty() || search.matcher.In(name);
}

void ForgetFieldSearches() {
    g_shown = nullptr;
    Searches().clear();
}
