/*
 * Checks a handling file's XML against the field lists the reader itself walks and collects a
 * line-numbered list of problems. LintHandlingText parses the text, gathers the elements that
 * count as definitions and passes those matching the wanted name to a Linter, which compares their
 * children with a RecordKind table and test-parses the values. ReportUnread then walks the whole
 * document for definitions outside the read places, so it must run after the definitions are
 * gathered and the Linter has noted the Items already reported. Problems are sorted by line at the
 * end.
 */
#include "tools/handling/lint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <type_traits>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/handling_fields.h"
#include "handling/handling_schema.h"
#include "files/handling_reader.h"
#include "files/xml_structure.h"
#include "handling/handling_data.h"
#include "script/joaat.h"
#include "script/log_safe.h"
#include "tools/handling/tool_input.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace HandlingTool {

namespace {

// How a field's value is written in the XML, which decides the check Value makes: a value
// attribute for Float, Int and Gears, three attributes for Vector, element text for the other
// three.
enum class Form { Float, Vector, Int, Gears, Flags, ClassName, TypeName };

struct Field {
    // Kept as a pointer, not a copy: the name handed to the collector has to outlive the static
    // tables below.
    const char* name;
    Form form;
};

// The names and forms of a record's fields, from the one list the reader walks.
class FormCollector {
public:
    // In the order the walk visits them. The collector looks at no value and ignores the reference
    // and the flag it is passed, so a default-made record is enough to fill it.
    std::vector<Field> fields;
    template <class T> void Float(const char* name, T&, bool) { fields.push_back({name, Form::Float}); }
    template <class T> void Vector(const char* name, T&, bool) { fields.push_back({name, Form::Vector}); }
    template <class T> void Int(const char* name, T&, bool) { fields.push_back({name, Form::Int}); }
    template <class T> void Gears(const char* name, T&, bool) { fields.push_back({name, Form::Gears}); }
    template <class T> void Flags(const char* name, T&, bool) { fields.push_back({name, Form::Flags}); }
    template <class T> void ClassName(const char* name, T&, bool) { fields.push_back({name, Form::ClassName}); }
    template <class T> void TypeName(const char* name, T&) { fields.push_back({name, Form::TypeName}); }
};

struct RecordKind {
    std::string_view className;
    std::vector<Field> fields;
    std::vector<std::string_view> extras;  // elements of the record besides its fields
};

template <class Record>
RecordKind KindOf(std::string_view className, std::vector<std::string_view> extras) {
    // Nothing is read from this record: it gives the walk something to visit, and its type picks
    // the branch below. The three branches exist because the main record, the AdvancedData entry
    // and the sub-records each have their own Visit function.
    Record record{};
    FormCollector collector;
    if constexpr (std::is_base_of_v<VARN::CHandlingData, Record>) {
        HandlingFields::VisitMain(record, collector);
    } else if constexpr (std::is_same_v<Record, VARN::CAdvancedData>) {
        HandlingFields::VisitAdvanced(record, collector);
    } else {
        HandlingFields::VisitSub(record, collector);
    }
    return {className, std::move(collector.fields), std::move(extras)};
}

const RecordKind& MainKind() {
    // Built on the first call and kept, so the returned reference stays valid and later
    // definitions reuse it. handlingName and SubHandlingData are extras: known elements that carry
    // no value for Value to check, yet still count when one is given twice.
    static const RecordKind kind = KindOf<VARN::CHandlingData>("CHandlingData", {"handlingName", "SubHandlingData"});
    return kind;
}

const RecordKind& AdvancedKind() {
    static const RecordKind kind = KindOf<VARN::CAdvancedData>("CAdvancedData", {});
    return kind;
}

// The sub-handling kinds the reader takes, by their type attribute.
const std::vector<RecordKind>& SubKinds() {
    static const std::vector<RecordKind> kinds = [] {
        std::vector<RecordKind> all;
        VARN::CHandlingDataItem item;
        HandlingFields::ForEachSubKind(item, [&](std::string_view className, auto& items) {
            using Sub = typename std::decay_t<decltype(items)>::value_type;
            all.push_back(KindOf<Sub>(className, std::is_same_v<Sub, VARN::CCarHandlingDataItem>
                                                     ? std::vector<std::string_view>{"AdvancedData"}
                                                     : std::vector<std::string_view>{}));
        });
        return all;
    }();
    return kinds;
}

// Records of the game that the plug-in does not edit: no problem, and rewrite and merge keep them.
constexpr std::array<std::string_view, 3> kKeptTypes = {"CVehicleWeaponHandlingData", "CBaseSubHandlingData",
                                                        "CTrainHandlingData"};

std::string_view TextOf(const XMLElement& element) {
    // Takes the first child node alone, so an element that opens with a comment or a child element
    // gives an empty text even when text follows. The view points into the parsed document and
    // dies with it.
    const tinyxml2::XMLNode* first = element.FirstChild();
    const tinyxml2::XMLText* text = first != nullptr ? first->ToText() : nullptr;
    return text != nullptr && text->Value() != nullptr ? std::string_view(text->Value()) : std::string_view();
}

std::string Shown(std::string_view text) {
    return LogSafe(text.substr(0, 64));
}

// Compares definitions with the record tables and appends to a list the caller owns, which must
// outlive it. Definition sets where_ for the messages of the methods under it, so the private
// checks are reached through Definition.
class Linter {
public:
    explicit Linter(std::vector<LintProblem>& problems) : problems_(problems) {}

    void Error(const XMLElement& at, std::string text) { problems_.push_back({at.GetLineNum(), true, std::move(text)}); }
    void Warning(const XMLElement& at, std::string text) {
        problems_.push_back({at.GetLineNum(), false, std::move(text)});
    }

    // One definition: its main record and its sub-handling records.
    void Definition(const XMLElement& item) {
        const XMLElement* name = item.FirstChildElement("handlingName");
        const std::string_view nameText = name != nullptr ? TextOf(*name) : std::string_view();
        if (nameText.empty()) {
            Error(item, "the Item has no handlingName: it is skipped");
            return;
        }
        // Counted before Record runs, so a definition over the limit is not walked field by field
        // and yields a single error.
        if (XmlStructure::MoreTagsThan(item, kMaxHandlingFileNodes)) {
            Error(item, fmt::format("{} holds more than {} tags: it is skipped", Shown(nameText), kMaxHandlingFileNodes));
            return;
        }
        where_ = fmt::format("Item {}", Shown(nameText));
        Record(item, MainKind());
        // The first SubHandlingData counts; a second one has been warned about in Record, where it
        // is an extra of the main kind.
        if (const XMLElement* sub = item.FirstChildElement("SubHandlingData")) {
            SubHandling(*sub);
        }
    }

    std::set<const XMLElement*> reported;  // Items reported as never read

private:
    void Record(const XMLElement& record, const RecordKind& kind) {
        // The first element of each known name, extras included. Unknown names are left out, so an
        // unknown element repeated is reported each time it occurs.
        std::vector<const XMLElement*> seen;
        for (const XMLElement* e = record.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            const std::string_view name = e->Name();
            const auto field = std::find_if(kind.fields.begin(), kind.fields.end(),
                                            [&](const Field& f) { return name == f.name; });
            const bool extra = std::find(kind.extras.begin(), kind.extras.end(), name) != kind.extras.end();
            if (field == kind.fields.end() && !extra) {
                Unknown(*e, kind);
                continue;
            }
            const auto earlier = std::find_if(seen.begin(), seen.end(),
                                              [&](const XMLElement* s) { return name == s->Name(); });
            if (earlier != seen.end()) {
                Warning(*e, fmt::format("{} is given twice in {} of {}: the first, on line {}, is used", Shown(name),
                                        kind.className, where_, (*earlier)->GetLineNum()));
                continue;
            }
            seen.push_back(e);
            if (field != kind.fields.end()) {
                Value(*e, *field);
            }
        }
        // Looked for once the children are done, because an element that is missing has no line of
        // its own: the warning takes the record's line.
        if (kind.className == "CFlyingHandlingData" && record.FirstChildElement(HandlingSchema::kFlyingType.name) == nullptr) {
            Warning(record, fmt::format("the CFlyingHandlingData of {} has no handlingType: it applies to the vehicle's "
                                        "first flying record",
                                        where_));
        }
        if (kind.className == "CCarHandlingData") {
            if (const XMLElement* advanced = record.FirstChildElement("AdvancedData")) {
                Advanced(*advanced);
            }
        }
    }

    void Unknown(const XMLElement& e, const RecordKind& kind) {
        std::vector<std::string_view> known(kind.extras.begin(), kind.extras.end());
        for (const Field& f : kind.fields) {
            known.push_back(f.name);
        }
        // The extras are among the names tried, so a misspelt SubHandlingData is caught too. A
        // near miss counts as an error, a name near nothing as a warning.
        const std::string near = NearestName(e.Name(), known);
        if (!near.empty()) {
            Error(e, fmt::format("{} is not a field of {}; did you mean {}?", Shown(e.Name()), kind.className, near));
        } else {
            Warning(e, fmt::format("{} is not a field of {} that Varnwright edits: the plug-in passes over it, rewrite "
                                   "and merge keep it",
                                   Shown(e.Name()), kind.className));
        }
    }

    void Value(const XMLElement& e, const Field& field) {
        // Checks one attribute by running the parser that fits its form and dropping the result. A
        // missing attribute and an unreadable one give separate messages, and each is an error at
        // the element's line.
        const auto number = [&](const char* attribute, bool integer, bool isUnsigned) {
            const char* text = e.Attribute(attribute);
            if (text == nullptr) {
                Error(e, fmt::format("{} has no {} attribute: the vehicle keeps its own value", field.name, attribute));
                return;
            }
            const bool read = integer ? (isUnsigned ? FieldValues::ParseUnsigned(text).has_value()
                                                    : FieldValues::ParseInt(text).has_value())
                                      : FieldValues::ParseFloat(text).has_value();
            if (!read) {
                Error(e, fmt::format("{} {}=\"{}\" is not a number that fits: the vehicle keeps its own value",
                                     field.name, attribute, Shown(text)));
            }
        };
        switch (field.form) {
        case Form::Float: number("value", false, false); break;
        case Form::Int: number("value", true, false); break;
        case Form::Gears: number("value", true, true); break;
        case Form::Vector:
            for (const char* axis : {"x", "y", "z"}) {
                number(axis, false, false);
            }
            break;
        case Form::Flags:
            if (!FieldValues::ParseHex(TextOf(e))) {
                Error(e, fmt::format("{} \"{}\" is not a hexadecimal number: the vehicle keeps its own value", field.name,
                                     Shown(TextOf(e))));
            }
            break;
        case Form::ClassName:
            if (!FieldValues::IsKnownAIHandling(Joaat(TextOf(e)))) {
                Error(e, fmt::format("{} \"{}\" is not an AI class the game knows (AVERAGE, CRAP, SPORTS_CAR, TRUCK)",
                                     field.name, Shown(TextOf(e))));
            }
            break;
        case Form::TypeName:
            if (!VARN::HandlingTypeFromName(TextOf(e))) {
                Error(e, fmt::format("{} \"{}\" is not a handling type: the record fits no vehicle's", field.name,
                                     Shown(TextOf(e))));
            }
            break;
        }
    }

    void SubHandling(const XMLElement& container) {
        // Reading begins at the first Item, whatever its type. With no Item at all, first is null
        // and the loop runs to the end, warning about each child.
        const XMLElement* first = container.FirstChildElement("Item");
        for (const XMLElement* e = container.FirstChildElement(); e != first; e = e->NextSiblingElement()) {
            Warning(*e, fmt::format("{} before the first Item of SubHandlingData is never read", Shown(e->Name())));
        }
        std::vector<std::pair<std::string, const XMLElement*>> records;  // kind (and flying type), first element
        // From the first Item on, each sibling is taken as an entry whatever its tag, which is why
        // no name is passed to NextSiblingElement.
        for (const XMLElement* entry = first; entry != nullptr; entry = entry->NextSiblingElement()) {
            const char* type = entry->Attribute("type");
            if (type == nullptr) {
                Error(*entry, fmt::format("a SubHandlingData entry of {} has no type: it is skipped", where_));
                continue;
            }
            const std::string_view typeText(type);
            if (typeText == "NULL" ||
                std::find(kKeptTypes.begin(), kKeptTypes.end(), typeText) != kKeptTypes.end()) {
                continue;
            }
            if (typeText == "CHandlingData") {
                // Noted in reported so that ReportUnread, which would find this Item again, leaves
                // it out.
                reported.insert(entry);
                Error(*entry, fmt::format("a CHandlingData Item inside the SubHandlingData of {} is never read",
                                          where_));
                continue;
            }
            const auto kind = std::find_if(SubKinds().begin(), SubKinds().end(),
                                           [&](const RecordKind& k) { return k.className == typeText; });
            if (kind == SubKinds().end()) {
                UnknownType(*entry, typeText);
                continue;
            }
            // Two records clash when their keys are equal. A flying record adds its handlingType
            // to the class name, so two flying records of different types stand side by side; for
            // the other kinds the key is the class name. One without handlingType adds a line
            // break instead, which keeps it apart from one whose handlingType is there but empty.
            std::string key(kind->className);
            if (kind->className == "CFlyingHandlingData") {
                const XMLElement* flyingType = entry->FirstChildElement(HandlingSchema::kFlyingType.name);
                key += flyingType != nullptr ? std::string(TextOf(*flyingType)) : std::string("\n");
            }
            const auto earlier = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.first == key; });
            if (earlier != records.end()) {
                Warning(*entry, fmt::format("a second {} in {}: the vehicle takes the first, on line {}",
                                            kind->className, where_, earlier->second->GetLineNum()));
            } else {
                records.emplace_back(key, entry);
            }
            // A second record of a kind is still checked field by field, after its warning.
            Record(*entry, *kind);
        }
    }

    void UnknownType(const XMLElement& entry, std::string_view type) {
        std::vector<std::string_view> known;
        for (const RecordKind& kind : SubKinds()) {
            // Case is tried before distance: ccarhandlingdata differs from CCarHandlingData in
            // four letters, beyond the two NearestName allows, yet is the same name but for case.
            if (EqualsIgnoringCase(kind.className, type)) {
                Error(entry, fmt::format("{} is not a sub-handling type (names are case-sensitive); did you mean {}? The "
                                         "record is skipped",
                                         Shown(type), kind.className));
                return;
            }
            known.push_back(kind.className);
        }
        const std::string near = NearestName(type, known);
        Error(entry, near.empty() ? fmt::format("{} is not a sub-handling type: the record is skipped", Shown(type))
                                  : fmt::format("{} is not a sub-handling type; did you mean {}? The record is skipped",
                                                Shown(type), near));
    }

    void Advanced(const XMLElement& advanced) {
        const XMLElement* first = advanced.FirstChildElement("Item");
        for (const XMLElement* e = advanced.FirstChildElement(); e != first; e = e->NextSiblingElement()) {
            Warning(*e, fmt::format("{} before the first Item of AdvancedData is never read", Shown(e->Name())));
        }
        for (const XMLElement* entry = first; entry != nullptr; entry = entry->NextSiblingElement()) {
            // Fresh for each entry: a repeat counts within one entry, not across the list, where
            // Index and Value come back in entry after entry.
            std::vector<const XMLElement*> seen;
            for (const XMLElement* e = entry->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
                const std::string_view name = e->Name();
                const auto field = std::find_if(AdvancedKind().fields.begin(), AdvancedKind().fields.end(),
                                                [&](const Field& f) { return name == f.name; });
                if (field == AdvancedKind().fields.end()) {
                    Unknown(*e, AdvancedKind());
                } else if (std::find_if(seen.begin(), seen.end(), [&](const XMLElement* s) { return name == s->Name(); }) !=
                           seen.end()) {
                    Warning(*e, fmt::format("{} is given twice in an AdvancedData entry: the first is used", Shown(name)));
                } else {
                    seen.push_back(e);
                    Value(*e, *field);
                }
            }
            // A Slot left out is 0, as the game's own files leave it.
            if (entry->FirstChildElement("Index") == nullptr) {
                Error(*entry, "the AdvancedData entry has no Index: it reads as 0");
            }
            if (entry->FirstChildElement("Value") == nullptr) {
                Error(*entry, "the AdvancedData entry has no Value: the vehicle keeps its own");
            }
        }
    }

    std::vector<LintProblem>& problems_;
    std::string where_;
};

// No name wanted matches every definition. A wanted name is compared without regard to case, and
// an Item lacking handlingName then matches nothing, so its error shows in an unfiltered run
// alone.
bool MatchesItem(const XMLElement& definition, const std::optional<std::string>& item) {
    if (!item) {
        return true;
    }
    const XMLElement* name = definition.FirstChildElement("handlingName");
    return name != nullptr && EqualsIgnoringCase(TextOf(*name), *item);
}

bool Inside(const XMLElement* element, const std::set<const XMLElement*>& definitions) {
    // Climbs from the element itself, so a definition counts as inside itself. The document node
    // at the top gives null from ToElement, which the set does not hold.
    for (const tinyxml2::XMLNode* at = element; at != nullptr; at = at->Parent()) {
        if (definitions.count(at->ToElement()) != 0) {
            return true;
        }
    }
    return false;
}

// Reports CHandlingData Items that are neither in read nor already in reported. With filtered set,
// it keeps to those below a matched definition. It goes into every element, reported ones too, so
// a definition nested in an unread one gets its own error; pack chooses the wording.
void ReportUnread(const tinyxml2::XMLNode& parent, const std::set<const XMLElement*>& read,
                  const std::set<const XMLElement*>& matched, bool filtered, Linter& linter, bool pack) {
    for (const XMLElement* e = parent.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        const char* type = e->Attribute("type");
        if (std::strcmp(e->Name(), "Item") == 0 && type != nullptr && std::strcmp(type, "CHandlingData") == 0 &&
            read.count(e) == 0 && linter.reported.count(e) == 0 && (!filtered || Inside(e, matched))) {
            linter.Error(*e, pack ? std::string("this Item is never read: the game reads the Items of HandlingData alone")
                                  : std::string("this Item is never read: a file of one definition is read at its first "
                                                "Item alone"));
        }
        ReportUnread(*e, read, matched, filtered, linter, pack);
    }
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string_view>& known) {
    std::string best;
    // One above the largest distance taken: a candidate has to be strictly nearer, so distances 1
    // and 2 pass, and of two equally near names the earlier in known wins.
    std::size_t bestDistance = 3;
    for (const std::string_view candidate : known) {
        const std::size_t longer = std::max(name.size(), candidate.size());
        const std::size_t shorter = std::min(name.size(), candidate.size());
        // The distance is at least the difference in length, so a pair three letters apart is
        // dropped without filling a row. As bestDistance shrinks, the test grows stricter. A
        // candidate equal to the name is skipped, as there is nothing to suggest.
        if (longer - shorter >= bestDistance || candidate == name) {
            continue;
        }
        // Levenshtein distance, row by row.
        std::vector<std::size_t> row(candidate.size() + 1);
        // Against an empty prefix of name, reaching j letters of the candidate costs j insertions.
        // For name ab and candidate b the row starts 0 1, becomes 1 1 after a and 2 1 after b, and
        // its last cell, 1, is the distance.
        for (std::size_t j = 0; j < row.size(); ++j) {
            row[j] = j;
        }
        for (std::size_t i = 1; i <= name.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= candidate.size(); ++j) {
                // Kept before the cell is overwritten: in the next column it is the cell up and to
                // the left, which the substitution step needs.
                const std::size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (name[i - 1] == candidate[j - 1] ? 0u : 1u)});
                diagonal = above;
            }
        }
        if (row.back() < bestDistance) {
            bestDistance = row.back();
            best = std::string(candidate);
        }
    }
    return best;
}

std::vector<LintProblem> LintHandlingText(std::string_view text, const std::optional<std::string>& item) {
    std::vector<LintProblem> problems;
    XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        const char* reason = document.ErrorStr();
        problems.push_back({document.ErrorLineNum(), true,
                            fmt::format("the XML is not well-formed: {}", LogSafe(reason != nullptr ? reason : ""))});
        return problems;
    }
    Linter linter(problems);
    const XMLElement* root = document.FirstChildElement();
    std::vector<const XMLElement*> definitions;
    bool pack = false;
    if (root == nullptr) {
        problems.push_back({1, true, "the file holds no element"});
        return problems;
    }
    if (const XMLElement* single = document.FirstChildElement("Item")) {
        definitions.push_back(single);
    } else if (std::strcmp(root->Name(), "CHandlingDataMgr") == 0 || std::strcmp(root->Name(), "HandlingData") == 0) {
        pack = true;
        // The list is either the root itself or the first HandlingData below CHandlingDataMgr.
        // When it is missing, the loop below gets a null start and definitions stays empty.
        const XMLElement* list = std::strcmp(root->Name(), "HandlingData") == 0 ? root : root->FirstChildElement("HandlingData");
        if (list == nullptr) {
            linter.Error(*root, "CHandlingDataMgr holds no HandlingData: nothing is read");
        }
        for (const XMLElement* e = list != nullptr ? list->FirstChildElement() : nullptr; e != nullptr;
             e = e->NextSiblingElement()) {
            const char* type = e->Attribute("type");
            const std::string_view typeText = type != nullptr ? std::string_view(type) : std::string_view();
            if (std::strcmp(e->Name(), "Item") != 0) {
                if (!item) {
                    linter.Warning(*e, fmt::format("{} in HandlingData is not an Item: it is never read", Shown(e->Name())));
                }
            } else if (typeText == "CHandlingData") {
                definitions.push_back(e);
            } else if (!item && std::find(kKeptTypes.begin(), kKeptTypes.end(), typeText) == kKeptTypes.end()) {
                const std::string near = NearestName(typeText, {"CHandlingData"});
                // Both tests are needed: CHandlingDat is one letter off and found by distance,
                // while chandlingdata differs in three letters, one too many for NearestName, and
                // is found by the case-blind comparison.
                if (!near.empty() || EqualsIgnoringCase(typeText, "CHandlingData")) {
                    linter.Error(*e, fmt::format("type {} is not CHandlingData (names are case-sensitive): the Item is "
                                                 "skipped",
                                                 Shown(typeText)));
                } else {
                    linter.Warning(*e, fmt::format("an Item of type {} in HandlingData is not a definition: it is "
                                                   "skipped",
                                                   type != nullptr ? Shown(typeText) : std::string("(none)")));
                }
            }
        }
    } else {
        linter.Error(*root, fmt::format("the file's first element is <{}>, not Item, CHandlingDataMgr or HandlingData: "
                                        "nothing is read",
                                        Shown(root->Name())));
        return problems;
    }
    std::set<const XMLElement*> read(definitions.begin(), definitions.end());
    std::set<const XMLElement*> matched;
    for (const XMLElement* definition : definitions) {
        if (MatchesItem(*definition, item)) {
            matched.insert(definition);
            linter.Definition(*definition);
        }
    }
    if (!pack && !item) {
        // pack is false here just when a top-level Item was found, so definitions is not empty and
        // front is valid. The loop also catches later Items with no type, which ReportUnread
        // passes over, and notes each to spare it a second error.
        for (const XMLElement* e = definitions.front()->NextSiblingElement("Item"); e != nullptr;
             e = e->NextSiblingElement("Item")) {
            linter.Error(*e, "this Item is never read: a file of one definition is read at its first Item alone");
            linter.reported.insert(e);
        }
    }
    ReportUnread(document, read, matched, item.has_value(), linter, pack);
    // Stable, so problems on one line stay in the order they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const LintProblem& a, const LintProblem& b) { return a.line < b.line; });
    return problems;
}

}  // namespace HandlingTool
