/*
 * Writes tunes' values into a pack's XML by editing the pack's own text, so all that no edit
 * touches stays as it was. Merger joins tunes of one name, parses the pack to find its elements
 * and uses ElementSpans to learn where each stands in the text. The record methods queue edits
 * whose offsets refer to the text as loaded, and Apply makes them in one go, so nothing may change
 * text_ between Load and Apply. A failure anywhere leaves the result without a text: either all
 * tunes are merged or none.
 */
#include "tools/handling/merge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <type_traits>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/handling_fields.h"
#include "handling/handling_schema.h"
#include "files/handling_writer.h"
#include "handling/handling_data.h"
#include "script/log_safe.h"
#include "tools/handling/tool_input.h"
#include "tools/handling/xml_spans.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace HandlingTool {

namespace {

// One field as the writer puts it: attributes (value, or x, y and z) or a text.
struct FieldText {
    std::size_t index = 0;  // its place in the record's field list
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::optional<std::string> text;
    // False for a field the tune does not set. It stays in the list nonetheless, because Record
    // uses its name to find neighbours in field order.
    bool held = true;
};

// The fields of one of the tune's records, formatted as the writer formats them.
class FieldTexts {
public:
    explicit FieldTexts(std::uint64_t absent) : absent_(absent) {}
    std::vector<FieldText> fields;

    void Float(const char* name, float value, bool) { Attributes(name, {{"value", FieldValues::FormatFloat(value)}}); }
    void Vector(const char* name, const VARN::CVector3& value, bool) {
        Attributes(name, {{"x", FieldValues::FormatFloat(value.x)},
                          {"y", FieldValues::FormatFloat(value.y)},
                          {"z", FieldValues::FormatFloat(value.z)}});
    }
    void Int(const char* name, std::int32_t value, bool) { Attributes(name, {{"value", fmt::format("{}", value)}}); }
    void Gears(const char* name, std::uint8_t value, bool) {
        Attributes(name, {{"value", fmt::format("{}", static_cast<unsigned>(value))}});
    }
    void Flags(const char* name, std::uint32_t value, bool) { Text(name, FieldValues::FormatFlags(value)); }
    void ClassName(const char* name, std::uint32_t value, bool) { Text(name, FieldValues::AIHandlingName(value)); }
    void TypeName(const char* name, std::int32_t value) {
        const std::string_view type = VARN::HandlingTypeName(value);
        Text(name, type.empty() ? "HANDLING_TYPE_UNKNOWN" : std::string(type));
    }

private:
    FieldText& Next(const char* name) {
        // Each visitor method has to come through here once per field, set or not, since the place
        // in the list picks the bit. With absent_ 5, binary 101, fields 0 and 2 are not held and
        // field 1 is. The reference is good until the next field is added.
        FieldText& field = fields.emplace_back();
        field.index = fields.size() - 1;
        field.name = name;
        field.held = (absent_ >> field.index & 1) == 0;
        return field;
    }
    void Attributes(const char* name, std::vector<std::pair<std::string, std::string>> attributes) {
        Next(name).attributes = std::move(attributes);
    }
    void Text(const char* name, std::string text) { Next(name).text = std::move(text); }

    std::uint64_t absent_;
};

struct Edit {
    // An offset into the text as loaded, not as earlier edits would leave it. A length of 0 is an
    // insertion.
    std::size_t at = 0;
    std::size_t length = 0;
    std::string text;
    std::size_t order = 0;
};

std::string_view TextOf(const XMLElement& element) {
    const char* text = element.GetText();
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Copies into `into` each field `from` holds (its bit of `fromAbsent` clear), and marks it held.
template <class Record, class Walk>
void OverlayFields(Record& into, std::uint64_t& intoAbsent, const Record& from, std::uint64_t fromAbsent,
                   const std::vector<std::string>& fromUnread, Walk&& walk) {
    // Copies by position: the walk gives a field's address in from, its distance from the start of
    // from is the offset, and the same offset is used in into. A field at offset 12 of size 4
    // moves bytes 12 to 15. This needs both records to be of one type and the fields to be plain
    // bytes that memcpy may copy.
    auto* intoBase = reinterpret_cast<std::uint8_t*>(&into);
    const auto* fromBase = reinterpret_cast<const std::uint8_t*>(&from);
    walk(from, [&](std::size_t index, const char* name, const auto* address, std::size_t size) {
        if ((fromAbsent >> index & 1) != 0 ||
            std::find(fromUnread.begin(), fromUnread.end(), name) != fromUnread.end()) {
            return;
        }
        const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(address) - fromBase);
        std::memcpy(intoBase + offset, fromBase + offset, size);
        // With intoAbsent 6, binary 110, taking field 1 leaves 4, binary 100. The mask has 64
        // bits, so a record's field numbers must stay below 64.
        intoAbsent &= ~(std::uint64_t{1} << index);
    });
}

// `into` as merging `from` after it leaves a pack's Item: what `from` sets over what `into` sets.
void Overlay(VARN::CHandlingDataItem& into, const VARN::CHandlingDataItem& from) {
    OverlayFields(static_cast<VARN::CHandlingData&>(into), into.Absent, static_cast<const VARN::CHandlingData&>(from),
                  from.Absent, from.UnreadFields, [](const auto& r, auto&& f) { HandlingFields::ForEachMainField(r, f); });
    // A name left in UnreadFields would make Definition treat the field as not held, so a field
    // that from sets is struck off. The test is the one OverlayFields makes, since the two walks
    // must agree on what is set.
    HandlingFields::ForEachMainField(static_cast<const VARN::CHandlingData&>(from),
                                     [&](std::size_t index, const char* name, const auto*, std::size_t) {
                                         const bool set = (from.Absent >> index & 1) == 0 &&
                                                          std::find(from.UnreadFields.begin(), from.UnreadFields.end(),
                                                                    name) == from.UnreadFields.end();
                                         if (set) {
                                             std::erase(into.UnreadFields, std::string(name));
                                         }
                                     });
    const auto& fromSubs = from;
    HandlingFields::ForEachSubKind(into, [&](std::string_view, auto& items) {
        using Sub = typename std::decay_t<decltype(items)>::value_type;
        HandlingFields::ForEachSubKind(fromSubs, [&](std::string_view, const auto& others) {
            // The two walks pair each kind with each kind; this test lets the body run for the
            // pair of the same type, the one whose records can be compared and copied.
            if constexpr (std::is_same_v<typename std::decay_t<decltype(others)>::value_type, Sub>) {
                for (std::size_t i = 0; i < others.size(); ++i) {
                    if (HandlingFields::RepeatsEarlier(others, i)) {
                        continue;
                    }
                    const Sub& other = others[i];
                    auto same = std::find_if(items.begin(), items.end(),
                                             [&](const Sub& mine) { return HandlingFields::SameRecord(mine, other); });
                    if (same == items.end()) {
                        items.push_back(other);
                        continue;
                    }
                    OverlayFields(*same, same->Absent, other, other.Absent, {},
                                  [](const auto& r, auto&& f) { HandlingFields::ForEachSubField(r, f); });
                    if constexpr (std::is_same_v<Sub, VARN::CCarHandlingDataItem>) {
                        for (const VARN::CAdvancedData& entry : other.AdvancedDataItems) {
                            // Advanced entries are matched by Slot and Index together. An equal
                            // pair takes the later value, a new pair is added at the end.
                            auto mine = std::find_if(same->AdvancedDataItems.begin(), same->AdvancedDataItems.end(),
                                                     [&](const VARN::CAdvancedData& m) {
                                                         return m.Slot == entry.Slot && m.Index == entry.Index;
                                                     });
                            if (mine != same->AdvancedDataItems.end()) {
                                mine->Value = entry.Value;
                            } else {
                                same->AdvancedDataItems.push_back(entry);
                            }
                        }
                    }
                }
            }
        });
    });
}

// Holds one merge: the pack's text, its parsed tree, the span of each element and the edits queued
// so far. The tree's pointers serve as keys of index_, so text, tree and spans belong together and
// are renewed together. The names it is given are views and must outlive it.
class Merger {
public:
    Merger(std::string_view pack, std::string_view packName, std::string_view tuneName)
        : text_(pack), packName_(packName), tuneName_(tuneName) {}

    // Merges the tunes in one reading of the pack: the tunes of one name first become one, the
    // later's fields over the earlier's, as merging them in turn would leave them.
    MergeResult Run(const std::vector<VARN::CHandlingDataItem>& tunes, std::size_t place) {
        MergeResult result;
        std::vector<VARN::CHandlingDataItem> combined;
        for (const VARN::CHandlingDataItem& tune : tunes) {
            // Names are compared without case, so tunes A, b and a become two: A with a laid over
            // it, and b. Each definition is thus edited for one tune, which keeps two edits from
            // falling on the same value.
            const auto same = std::find_if(combined.begin(), combined.end(), [&](const VARN::CHandlingDataItem& c) {
                return EqualsIgnoringCase(c.Name, tune.Name);
            });
            if (same != combined.end()) {
                Overlay(*same, tune);
            } else {
                combined.push_back(tune);
            }
        }
        Reset(std::string(text_));
        if (!Load(result.error)) {
            return result;
        }
        for (const VARN::CHandlingDataItem& tune : combined) {
            One(tune, place);
            if (!error_.empty()) {
                result.error = error_;
                return result;
            }
        }
        result.text = Apply();
        result.merged = true;
        return result;
    }

private:
    void Reset(const std::string& text) {
        // The copy comes first, then the view of it: text_ must point at held_, which keeps its
        // bytes until the next Reset.
        held_ = text;
        text_ = held_;
        document_.Clear();
        spans_.clear();
        index_.clear();
        definitions_.clear();
        list_ = nullptr;
        edits_.clear();
    }

    void One(const VARN::CHandlingDataItem& tune, std::size_t place) {
        std::vector<const XMLElement*> named;
        for (const XMLElement* definition : definitions_) {
            const XMLElement* name = definition->FirstChildElement("handlingName");
            if (name != nullptr && EqualsIgnoringCase(TextOf(*name), tune.Name)) {
                named.push_back(definition);
            }
        }
        // place counts from 1 among the Items of this name, in file order. With two such Items,
        // place 2 takes the second and place 3 fails. A 0 would pass this test and index before
        // the start, so MergeDefinitions turns it into 1. When no Item has the name, place plays
        // no part and the tune is appended if complete.
        if (named.size() >= place) {
            Definition(*named[place - 1], tune);
        } else if (!named.empty()) {
            Fail(fmt::format("{} holds {} Item{} named {}, not {}", packName_, named.size(), named.size() == 1 ? "" : "s",
                             LogSafe(tune.Name), place));
        } else if (!HandlingFields::SetsEveryField(tune) || !tune.UnreadFields.empty()) {
            // The game reads a field the pack's new Item lacks as 0.
            Fail(fmt::format("{} has no {}, and {} does not hold every field", packName_, LogSafe(tune.Name), tuneName_));
        } else {
            Append(tune);
        }
    }

    // Parses the pack and fills the tables the other methods rely on. True with no definitions is
    // possible: a CHandlingDataMgr without HandlingData loads, list_ stays null, and the tunes
    // then fail in One or Append.
    bool Load(std::string& error) {
        if (document_.Parse(text_.data(), text_.size()) != tinyxml2::XML_SUCCESS) {
            error = fmt::format("{} is not well-formed XML (line {}): {}", packName_, document_.ErrorLineNum(),
                                LogSafe(document_.ErrorStr() != nullptr ? document_.ErrorStr() : ""));
            return false;
        }
        const auto spans = ElementSpans(text_);
        std::vector<const XMLElement*> order;
        Walk(document_.FirstChildElement(), order);
        // The spans come from a separate scan of the text, and the two readings are tied together
        // by count and order alone. When the counts differ, span i could belong to another element
        // and edits would land in the wrong place.
        if (!spans || spans->size() != order.size()) {
            error = fmt::format("{} has markup merge cannot place values in (a document type with declarations?)",
                                packName_);
            return false;
        }
        spans_ = *spans;
        for (std::size_t i = 0; i < order.size(); ++i) {
            index_[order[i]] = i;
        }
        // The first line break in the pack decides for the whole file; a text with none gets a
        // plain newline.
        const std::size_t newline = text_.find('\n');
        eol_ = newline != std::string_view::npos && newline > 0 && text_[newline - 1] == '\r' ? "\r\n" : "\n";
        std::size_t spaced = 0;
        std::size_t tight = 0;
        // Counts how the pack writes empty tags, in a plain text search. Three with a space before
        // the slash and two without choose the spaced form; a tie chooses the tight one.
        for (std::size_t at = text_.find("/>"); at != std::string_view::npos; at = text_.find("/>", at + 2)) {
            (at > 0 && text_[at - 1] == ' ' ? spaced : tight) += 1;
        }
        selfClose_ = spaced > tight ? " />" : "/>";

        const XMLElement* root = document_.FirstChildElement();
        if (const XMLElement* single = document_.FirstChildElement("Item")) {
            definitions_.push_back(single);
            return true;
        }
        if (root != nullptr && (std::strcmp(root->Name(), "CHandlingDataMgr") == 0 || std::strcmp(root->Name(), "HandlingData") == 0)) {
            list_ = std::strcmp(root->Name(), "HandlingData") == 0 ? root : root->FirstChildElement("HandlingData");
            for (const XMLElement* e = list_ != nullptr ? list_->FirstChildElement("Item") : nullptr; e != nullptr;
                 e = e->NextSiblingElement("Item")) {
                const char* type = e->Attribute("type");
                if (type != nullptr && std::strcmp(type, "CHandlingData") == 0) {
                    definitions_.push_back(e);
                }
            }
            return true;
        }
        error = fmt::format("{} is not a handling file: its first element is not Item, CHandlingDataMgr or HandlingData",
                            packName_);
        return false;
    }

    // Lists an element before its children and those before its next sibling, the order of start
    // tags in the text, which the pairing with spans in Load depends on.
    static void Walk(const XMLElement* element, std::vector<const XMLElement*>& order) {
        for (; element != nullptr; element = element->NextSiblingElement()) {
            order.push_back(element);
            Walk(element->FirstChildElement(), order);
        }
    }

    // For elements of document_ alone: at throws std::out_of_range for one from a document the
    // writer built.
    const ElementSpan& SpanOf(const XMLElement& element) const { return spans_[index_.at(&element)]; }

    void Fail(std::string error) {
        // Keeps the first failure and does not stop the caller; Run looks at error_ after each
        // tune.
        if (error_.empty()) {
            error_ = std::move(error);
        }
    }

    // The white space before the element on its line; empty when something else precedes it.
    std::string IndentOf(std::size_t at) const {
        // Walks back to the start of the line. An element after two tabs gives the two tabs; one
        // that follows another element on its line gives an empty string, and a line inserted
        // beside it then starts at the margin.
        std::size_t lineStart = at;
        while (lineStart > 0 && text_[lineStart - 1] != '\n') {
            --lineStart;
        }
        const std::string_view before = text_.substr(lineStart, at - lineStart);
        return before.find_first_not_of(" \t") == std::string_view::npos ? std::string(before) : std::string();
    }

    // One step of the pack's indentation: its first child's indent less the element's.
    std::string UnitOf(const XMLElement& element) const {
        // With the element four spaces in and its child six, the step is two spaces. A child on
        // the same line, no child, or an indent that does not begin with the outer one, as when
        // tabs and spaces mix, falls back to two spaces.
        const std::string outer = IndentOf(SpanOf(element).start);
        if (const XMLElement* child = element.FirstChildElement()) {
            const std::string inner = IndentOf(SpanOf(*child).start);
            if (inner.size() > outer.size() && inner.starts_with(outer)) {
                return inner.substr(outer.size());
            }
        }
        return "  ";
    }

    std::string Render(const FieldText& field) const {
        if (field.text) {
            return fmt::format("<{0}>{1}</{0}>", field.name, *field.text);
        }
        std::string element = "<" + field.name;
        for (const auto& [attribute, value] : field.attributes) {
            element += fmt::format(" {}=\"{}\"", attribute, value);
        }
        return element + selfClose_;
    }

    // An element the writer built, printed in the pack's indentation and line endings.
    std::string RenderTree(const XMLElement& element, const std::string& indent, const std::string& unit) const {
        // XMLPrinter indents by four spaces a level. A line eight spaces in is thus two levels
        // deep and gets indent plus two units. Blank lines are dropped, and the result has no line
        // break at either end, so callers add their own.
        tinyxml2::XMLPrinter printer;
        element.Accept(&printer);
        const std::string_view printed(printer.CStr());
        std::string out;
        std::size_t at = 0;
        while (at < printed.size()) {
            std::size_t end = printed.find('\n', at);
            if (end == std::string_view::npos) {
                end = printed.size();
            }
            std::string_view line = printed.substr(at, end - at);
            at = end + 1;
            if (line.empty()) {
                continue;
            }
            const std::size_t spaces = std::min(line.find_first_not_of(' '), line.size());
            if (!out.empty()) {
                out += eol_;
            }
            out += indent;
            for (std::size_t depth = 0; depth < spaces / 4; ++depth) {
                out += unit;
            }
            out += line.substr(spaces);
        }
        return out;
    }

    void Insert(std::size_t at, std::string text) { edits_.push_back({at, 0, std::move(text), edits_.size()}); }
    void Replace(std::size_t from, std::size_t to, std::string text) {
        edits_.push_back({from, to - from, std::move(text), edits_.size()});
    }

    // Sets each field `fields` holds in the pack's record element, in place, or inserted where the
    // field order puts it.
    void Record(const XMLElement& record, const std::vector<FieldText>& fields, const XMLElement* first) {
        const std::string unit = UnitOf(record);
        const auto element = [&](const std::string& name) { return record.FirstChildElement(name.c_str()); };
        for (const FieldText& field : fields) {
            if (!field.held) {
                continue;
            }
            if (const XMLElement* there = element(field.name)) {
                Set(*there, field);
                continue;
            }
            const XMLElement* before = nullptr;
            // Looks back for the nearest earlier field the pack holds. If the pack has fields 0
            // and 3 and the tune sets all four, fields 1 and 2 both go in at the end of field 0,
            // and Apply's order keeps 1 before 2. The lookup sees the pack as loaded, not the
            // fields queued a moment ago.
            for (std::size_t j = field.index; j-- > 0 && before == nullptr;) {
                before = element(fields[j].name);
            }
            // handlingName for a main record, null for a sub-record. Definitions are matched by
            // their handlingName, so a main record goes no further than this.
            before = before != nullptr ? before : first;
            if (before != nullptr) {
                const ElementSpan& span = SpanOf(*before);
                Insert(span.end, eol_ + IndentOf(span.start) + Render(field));
                continue;
            }
            const XMLElement* after = nullptr;
            for (std::size_t j = field.index + 1; j < fields.size() && after == nullptr; ++j) {
                after = element(fields[j].name);
            }
            if (after != nullptr) {
                const ElementSpan& span = SpanOf(*after);
                Insert(span.start, Render(field) + eol_ + IndentOf(span.start));
            } else if (!SpanOf(record).selfClosing) {
                // No known field at all: the new one goes directly after the start tag, one step
                // further in than the record.
                Insert(SpanOf(record).startTagEnd, eol_ + IndentOf(SpanOf(record).start) + unit + Render(field));
            } else {
                Fail(fmt::format("the {} record of {} in {} is written as one empty tag; merge cannot add {} to it",
                                 record.Attribute("type") != nullptr ? record.Attribute("type") : record.Name(),
                                 LogSafe(tune_->Name), packName_, field.name));
            }
        }
    }

    // The field's value in the pack's element: each attribute's value, or the text; the element
    // written anew when it lacks one.
    void Set(const XMLElement& there, const FieldText& field) {
        const ElementSpan& span = SpanOf(there);
        if (field.text) {
            // An empty tag has no content to replace, so the element is written anew. Otherwise
            // all between the tags gives way to the new text.
            if (span.selfClosing) {
                Replace(span.start, span.end, Render(field));
            } else {
                Replace(span.startTagEnd, span.contentEnd, *field.text);
            }
            return;
        }
        // All the spans are found before an edit is queued. For a vector with x and y but no z,
        // the whole element is replaced and nothing has been queued for x and y, which would
        // otherwise overlap that replacement.
        std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::string>> values;
        for (const auto& [attribute, value] : field.attributes) {
            const auto at = AttributeValueSpan(text_, span, attribute);
            if (!at) {
                Replace(span.start, span.end, Render(field));
                return;
            }
            values.emplace_back(*at, value);
        }
        for (const auto& [at, value] : values) {
            // Compared as text, so an equal value makes no edit, and the same number spelt another
            // way is rewritten in the writer's form.
            if (text_.substr(at.first, at.second - at.first) != value) {
                Replace(at.first, at.second, value);
            }
        }
    }

    template <class Record>
    static std::vector<FieldText> TextsOf(const Record& record, std::uint64_t absent) {
        FieldTexts texts(absent);
        if constexpr (std::is_base_of_v<VARN::CHandlingData, Record>) {
            HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(record), texts);
        } else {
            HandlingFields::VisitSub(record, texts);
        }
        return std::move(texts.fields);
    }

    void Definition(const XMLElement& definition, const VARN::CHandlingDataItem& tune) {
        // Set before the record methods run, which name the tune in their errors through this
        // pointer. It points at an entry of Run's combined list, which is not changed while One
        // runs.
        tune_ = &tune;
        std::vector<FieldText> main = TextsOf(tune, tune.Absent);
        for (FieldText& field : main) {
            // A value the tune could not read is none it sets.
            field.held = field.held && std::find(tune.UnreadFields.begin(), tune.UnreadFields.end(), field.name) ==
                                           tune.UnreadFields.end();
        }
        Record(definition, main, definition.FirstChildElement("handlingName"));
        const XMLElement* sub = definition.FirstChildElement("SubHandlingData");
        HandlingFields::ForEachSubKind(tune, [&](std::string_view className, const auto& items) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!HandlingFields::RepeatsEarlier(items, i)) {
                    SubRecord(definition, sub, className, items[i]);
                }
            }
        });
    }

    template <class SubItem>
    void SubRecord(const XMLElement& definition, const XMLElement* container, std::string_view className,
                   const SubItem& item) {
        const XMLElement* entry = nullptr;
        const XMLElement* last = nullptr;
        // last follows the loop and, with no match, ends on the final entry of whatever type,
        // where a new record goes. The first match is kept, and later ones are passed over.
        for (const XMLElement* e = container != nullptr ? container->FirstChildElement("Item") : nullptr; e != nullptr;
             e = e->NextSiblingElement()) {
            last = e;
            const char* type = e->Attribute("type");
            if (entry != nullptr || type == nullptr || className != type) {
                continue;
            }
            if constexpr (std::is_same_v<SubItem, VARN::CFlyingHandlingDataItem>) {
                const XMLElement* flyingType = e->FirstChildElement(HandlingSchema::kFlyingType.name);
                // A tune record with a type needs a pack record with the same handlingType text.
                // One for which HoldsNoType is true takes the first flying record, whatever its
                // type.
                if (!HandlingFields::HoldsNoType(item) &&
                    (flyingType == nullptr || TextOf(*flyingType) != VARN::HandlingTypeName(item.handlingType))) {
                    continue;
                }
            }
            entry = e;
        }
        if (entry == nullptr) {
            NewSubRecord(definition, container, last, className, item);
            return;
        }
        Record(*entry, TextsOf(item, item.Absent), nullptr);
        if constexpr (std::is_same_v<SubItem, VARN::CCarHandlingDataItem>) {
            Advanced(*entry, item);
        }
    }

    // A record the pack's definition lacks: the writer's, after the pack's last entry.
    template <class SubItem>
    void NewSubRecord(const XMLElement& definition, const XMLElement* container, const XMLElement* last,
                      std::string_view className, const SubItem& item) {
        if (container == nullptr || last == nullptr) {
            Fail(fmt::format("{} in {} has no SubHandlingData entry to put the tune's {} beside", LogSafe(tune_->Name),
                             packName_, className));
            return;
        }
        VARN::CHandlingDataItem alone;
        alone.Name = tune_->Name;
        HandlingFields::ForEachSubKind(alone, [&](std::string_view, auto& items) {
            if constexpr (std::is_same_v<typename std::decay_t<decltype(items)>::value_type, SubItem>) {
                items.push_back(item);
            }
        });
        XMLDocument written;
        if (!BuildHandlingDocument(alone, written, "")) {
            Fail("the XML library could not build the record");
            return;
        }
        // Follows the nesting BuildHandlingDocument gives the one record in alone; a change to
        // that nesting has to be made here too.
        const XMLElement* built = written.FirstChildElement("Item")->FirstChildElement("SubHandlingData")->FirstChildElement("Item");
        const ElementSpan& span = SpanOf(*last);
        Insert(span.end, eol_ + RenderTree(*built, IndentOf(span.start), UnitOf(definition)));
    }

    void Advanced(const XMLElement& entry, const VARN::CCarHandlingDataItem& car) {
        if (car.AdvancedDataItems.empty()) {
            return;
        }
        const XMLElement* advanced = entry.FirstChildElement("AdvancedData");
        std::vector<const XMLElement*> entries;
        for (const XMLElement* e = advanced != nullptr ? advanced->FirstChildElement("Item") : nullptr; e != nullptr;
             e = e->NextSiblingElement()) {
            entries.push_back(e);
        }
        const auto number = [](const XMLElement* e, const char* name) {
            const XMLElement* child = e->FirstChildElement(name);
            const char* value = child != nullptr ? child->Attribute("value") : nullptr;
            // A missing child or attribute counts as 0, so an entry without Slot matches Slot 0. A
            // value that cannot be parsed gives nullopt, which equals no wanted number.
            return value != nullptr ? FieldValues::ParseInt(value) : std::optional<std::int32_t>(0);
        };
        // Lets equal pairs be used in turn: if tune and pack both hold Slot 0, Index 2 twice, the
        // first goes to the first and the second to the second.
        std::vector<bool> taken(entries.size(), false);
        for (const VARN::CAdvancedData& wanted : car.AdvancedDataItems) {
            bool found = false;
            for (std::size_t i = 0; i < entries.size() && !found; ++i) {
                if (!taken[i] && number(entries[i], "Slot") == wanted.Slot && number(entries[i], "Index") == wanted.Index &&
                    entries[i]->FirstChildElement("Value") != nullptr) {
                    taken[i] = found = true;
                    Set(*entries[i]->FirstChildElement("Value"),
                        FieldText{0, "Value", {{"value", FieldValues::FormatFloat(wanted.Value)}}, std::nullopt, true});
                }
            }
            if (!found) {
                Fail(fmt::format("{} in {} has no AdvancedData entry of Slot {} and Index {}; merge adds none",
                                 LogSafe(tune_->Name), packName_, wanted.Slot, wanted.Index));
            }
        }
    }

    // A definition the pack lacks, as the writer writes it, at the end of HandlingData.
    void Append(const VARN::CHandlingDataItem& tune) {
        if (list_ == nullptr || SpanOf(*list_).selfClosing) {
            Fail(fmt::format("{} has no {}, and no HandlingData list to add it to", packName_, LogSafe(tune.Name)));
            return;
        }
        XMLDocument written;
        if (!BuildHandlingDocument(tune, written, "")) {
            Fail("the XML library could not build the definition");
            return;
        }
        const ElementSpan& list = SpanOf(*list_);
        const XMLElement* lastItem = list_->LastChildElement("Item");
        const std::string unit = lastItem != nullptr ? UnitOf(*lastItem) : UnitOf(*list_);
        const std::string indent = lastItem != nullptr ? IndentOf(SpanOf(*lastItem).start) : IndentOf(list.start) + unit;
        const std::string rendered = RenderTree(*written.FirstChildElement("Item"), indent, unit);
        // Backs over the blanks before the closing tag, no further than the start tag's end. If
        // that tag stands on its own line, the definition goes in at the start of the line and the
        // tag keeps its indent. Otherwise the definition gets a line break on both sides and the
        // closing tag moves to a line of its own.
        std::size_t lineStart = list.contentEnd;
        while (lineStart > list.startTagEnd && (text_[lineStart - 1] == ' ' || text_[lineStart - 1] == '\t')) {
            --lineStart;
        }
        if (lineStart > list.startTagEnd && text_[lineStart - 1] == '\n') {
            Insert(lineStart, rendered + eol_);
        } else {
            Insert(list.contentEnd, eol_ + rendered + eol_ + IndentOf(list.start));
        }
    }

    std::string Apply() {
        // From the end, so that each edit's offsets still hold. At one offset a replacement goes
        // first, and insertions last to first, so that each lands ahead of the ones made after it.
        std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
            if (a.at != b.at) {
                return a.at > b.at;
            }
            if (a.length != b.length) {
                return a.length > b.length;
            }
            // Insertions a then b at offset 10 have orders 0 and 1: b goes in first, then a ahead
            // of it, giving ab.
            return a.order > b.order;
        });
        std::string text(text_);
        for (const Edit& edit : edits_) {
            text.replace(edit.at, edit.length, edit.text);
        }
        return text;
    }

    std::string_view text_;
    std::string held_;  // the text of the pack being placed into, once earlier tunes changed it
    std::string_view packName_;
    std::string_view tuneName_;
    XMLDocument document_;
    std::vector<ElementSpan> spans_;
    std::map<const XMLElement*, std::size_t> index_;
    std::vector<const XMLElement*> definitions_;
    // Null for a file of one definition or a pack without HandlingData.
    const XMLElement* list_ = nullptr;
    const VARN::CHandlingDataItem* tune_ = nullptr;
    std::string eol_ = "\n";
    std::string selfClose_ = "/>";
    std::vector<Edit> edits_;
    std::string error_;
};

}  // namespace

MergeResult MergeDefinitions(std::string_view pack, const std::vector<VARN::CHandlingDataItem>& tunes, std::size_t place,
                             std::string_view packName, std::string_view tuneName) {
    Merger merger(pack, packName, tuneName);
    return merger.Run(tunes, place == 0 ? 1 : place);
}

}  // namespace HandlingTool
