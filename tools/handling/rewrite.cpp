/*
 * Turns a parsed handling definition back into XML text without losing the elements the parser has
 * no field for. The writer first builds a fresh document from the record; the source element is
 * then walked beside it and whatever the writer does not know is cloned across. That happens once
 * for the main record and once for each sub-record, which is paired with its written counterpart
 * by type and by order within that type. A separate lookup finds a definition by its position,
 * counted from 1, in either a lone Item document or a HandlingData list.
 */
#include "tools/handling/rewrite.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include <tinyxml2.h>

#include "files/handling_fields.h"
#include "files/handling_writer.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace HandlingTool {

namespace {

// The names the writer writes in a record of the list the visitor walks.
class Names {
public:
    // These are views, not copies, so the visited names and the extras must outlive the list;
    // string literals do.
    std::vector<std::string_view> names;
    template <class T> void Float(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void Vector(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void Int(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void Gears(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void Flags(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void ClassName(const char* name, T&, bool) { names.emplace_back(name); }
    template <class T> void TypeName(const char* name, T&) { names.emplace_back(name); }
};

bool Known(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Copies each child of `from` that is no field of `known` into `to`, after the copy of the known
// element before it (or first, after `first` when given).
void CopyUnknown(const XMLElement& from, XMLElement& to, const std::vector<std::string_view>& known,
                 XMLNode* first) {
    // The clone has to be made in the target's document, because tinyxml2 refuses to insert a node
    // that belongs to another one.
    XMLDocument& document = *to.GetDocument();
    XMLNode* after = first;
    for (const XMLElement* e = from.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (Known(known, e->Name())) {
            if (XMLElement* written = to.FirstChildElement(e->Name())) {
                // A known element the writer left out does not move the anchor, so the unknowns
                // after it follow the last element that was placed.
                after = written;
            }
            continue;
        }
        XMLNode* copy = e->DeepClone(&document);
        // The copy becomes the new anchor, which keeps neighbours in order: for source A, X, Y, B
        // with X and Y unknown, X goes after A and Y after X.
        after = after != nullptr ? to.InsertAfterChild(after, copy) : to.InsertFirstChild(copy);
    }
}

template <class Record>
std::vector<std::string_view> NamesOf(std::vector<std::string_view> extras) {
    // The values do not matter here; a default record is enough to make the visitor call out its
    // names.
    Record record{};
    Names names;
    if constexpr (std::is_base_of_v<VARN::CHandlingData, Record>) {
        HandlingFields::VisitMain(record, names);
    } else {
        HandlingFields::VisitSub(record, names);
    }
    names.names.insert(names.names.end(), extras.begin(), extras.end());
    return names.names;
}

}  // namespace

std::string RewrittenText(const VARN::CHandlingDataItem& read, const XMLElement& source) {
    VARN::CHandlingDataItem item = read;
    // A main field that could not be read is left out rather than written as the 0 it reads as.
    HandlingFields::ForEachMainField(static_cast<const VARN::CHandlingData&>(item),
                                     [&](std::size_t index, const char* name, const auto*, std::size_t) {
                                         if (std::find(item.UnreadFields.begin(), item.UnreadFields.end(), name) !=
                                             item.UnreadFields.end()) {
                                             // One bit per main field, by index: field 3 sets 0x8.
                                             // The shift is done in 64 bits, so an index must stay
                                             // below 64.
                                             item.Absent |= std::uint64_t{1} << index;
                                         }
                                     });
    XMLDocument document;
    if (!BuildHandlingDocument(item, document, "")) {
        return {};
    }
    XMLElement* root = document.FirstChildElement("Item");
    CopyUnknown(source, *root,
                NamesOf<VARN::CHandlingData>({"handlingName", "SubHandlingData"}), root->FirstChildElement("handlingName"));

    XMLElement* written = root->FirstChildElement("SubHandlingData");
    const XMLElement* entries = source.FirstChildElement("SubHandlingData");
    if (entries != nullptr && written != nullptr) {
        // The writer puts the records kind by kind, each kind in the file's order.
        std::vector<std::pair<std::string, std::size_t>> seen;
        for (const XMLElement* entry = entries->FirstChildElement("Item"); entry != nullptr;
             entry = entry->NextSiblingElement()) {
            const char* type = entry->Attribute("type");
            const std::string_view typeText = type != nullptr ? type : "";
            // True once the entry is accounted for. A NULL entry starts that way, so it is neither
            // paired nor cloned.
            bool edited = typeText == "NULL";
            HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
                using Sub = typename std::decay_t<decltype(items)>::value_type;
                if (edited || typeText != className) {
                    return;
                }
                // Set before the search, so an entry of a known kind is not also cloned whole
                // below.
                edited = true;
                auto counted = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == className; });
                if (counted == seen.end()) {
                    seen.emplace_back(std::string(className), 0);
                    // The insertion may have moved the vector's storage, so the iterator is taken
                    // afresh.
                    counted = seen.end() - 1;
                }
                std::size_t nth = counted->second++;
                for (XMLElement* out = written->FirstChildElement("Item"); out != nullptr; out = out->NextSiblingElement("Item")) {
                    const char* outType = out->Attribute("type");
                    // The countdown runs only on a type match. With source types A, B, A the third
                    // entry has nth 1, so it passes the first written A and stops at the second.
                    if (outType != nullptr && className == outType && nth-- == 0) {
                        const bool car = std::is_same_v<Sub, VARN::CCarHandlingDataItem>;
                        // AdvancedData counts as known for cars, so the source's element is not
                        // cloned in as an unknown one.
                        CopyUnknown(*entry, *out, NamesOf<Sub>(car ? std::vector<std::string_view>{"AdvancedData"}
                                                                   : std::vector<std::string_view>{}),
                                    nullptr);
                        break;
                    }
                }
            });
            if (!edited) {
                // An entry of a kind the visitor does not list is kept whole, after the entries
                // already there.
                written->InsertEndChild(entry->DeepClone(&document));
            }
        }
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize includes the terminating null, which must not end up in the string.
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

const XMLElement* DefinitionElement(const XMLDocument& document, std::size_t position) {
    if (const XMLElement* single = document.FirstChildElement("Item")) {
        return position == 1 ? single : nullptr;
    }
    const XMLElement* root = document.FirstChildElement();
    if (root == nullptr) {
        return nullptr;
    }
    const XMLElement* list = std::strcmp(root->Name(), "HandlingData") == 0 ? root : root->FirstChildElement("HandlingData");
    std::size_t place = 0;
    for (const XMLElement* e = list != nullptr ? list->FirstChildElement("Item") : nullptr; e != nullptr;
         e = e->NextSiblingElement("Item")) {
        // Only Item elements count. Position 0 matches nothing, as the count is raised before it
        // is compared, and a position past the end gives null.
        if (++place == position) {
            return e;
        }
    }
    return nullptr;
}

}  // namespace HandlingTool
