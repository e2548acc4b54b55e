// Every field of every record the fleet carries, walked as a player would: changed in its edit
// menu (or, where no row edits it, by applying a file), saved alone with "Save changes only",
// restored, applied again from the saved file and put back from "Changes". After every step the
// records are held against the simulated game: what a field stores, and where, is the game's own
// record building with the field at the new value; every other byte stays as the game loaded it.
// Rows are found by the labels the menus draw, files are read with the XML library directly, so
// nothing here leans on the plug-in's own tables of fields.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/handling_library.h"
#include "sim/world/handling_fields.h"
#include "sim/world/world.h"
#include "tests/editor/editor_game.h"
#include "tests/support/handling_game.h"
#include "tests/support/test_game.h"

namespace {

using EditorTest::EditorGame;
using EditorTest::kCancel;
using EditorTest::kRight;
using EditorTest::kSelect;
using Sim::FileFieldInfo;
using Sim::FileForm;
using Sim::RecordKind;

// ---- What the game holds ---------------------------------------------------------------------

// One record of a vehicle: the main record (no sub index) or an entry of its sub-handling array.
struct Place {
    RecordKind kind = RecordKind::Main;
    std::optional<std::size_t> sub;  // index in the definition's sub-handling entries
    int nth = 0;                     // among the edit menu's entries of the same label
};

// The bytes of a vehicle's records as the game holds them: the main record up to its
// sub-handling array, each sub-handling record whole, a car record's advanced-data entries.
struct Snapshot {
    std::vector<std::uint8_t> main;
    std::vector<std::vector<std::uint8_t>> subs;
    std::vector<std::vector<std::uint8_t>> advanced;
};

Snapshot Take(const std::uint8_t* record, const Sim::HandlingDef& def) {
    Snapshot s;
    s.main = Test::Bytes(record, Sim::Stored::SubArray);
    const std::vector<std::uint8_t*> subs = Sim::World::SubRecords(record);
    for (std::size_t i = 0; i < def.subs.size(); ++i) {
        const std::uint8_t* sub = i < subs.size() ? subs[i] : nullptr;
        s.subs.push_back(sub == nullptr ? std::vector<std::uint8_t>{} : Test::Bytes(sub, Sim::StoredBytes(def.subs[i]).size()));
        std::vector<std::uint8_t> entries;
        if (sub != nullptr && def.subs[i].kind == Sim::SubDef::Kind::Car) {
            const std::uint16_t count = Sim::Get<std::uint16_t>(sub, Sim::Stored::CarAdvancedCount);
            entries = Test::Bytes(Sim::GetPointer(sub, Sim::Stored::CarAdvanced), count * Sim::Stored::AdvancedStride);
        }
        s.advanced.push_back(entries);
    }
    return s;
}

// Where two snapshots differ, "main 0x88, sub 0 0x24", or "" when they are the same.
std::string Differences(const Snapshot& now, const Snapshot& was) {
    std::string out;
    const auto compare = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const std::string& where) {
        for (std::size_t at = 0; at < std::max(a.size(), b.size()); at += 4) {
            if (at >= a.size() || at >= b.size() || std::memcmp(a.data() + at, b.data() + at, std::min<std::size_t>(4, a.size() - at)) != 0) {
                out += fmt::format("{}{} 0x{:X}", out.empty() ? "" : ", ", where, at);
            }
        }
    };
    compare(now.main, was.main, "main");
    for (std::size_t i = 0; i < now.subs.size(); ++i) {
        compare(now.subs[i], was.subs[i], fmt::format("sub {}", i));
        compare(now.advanced[i], was.advanced[i], fmt::format("sub {} advanced", i));
    }
    return out;
}

bool FloatWords(const FileFieldInfo& f) { return f.form == FileForm::Float || f.form == FileForm::VectorComponent; }

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b)); }

// The record now holds the field at `value` as the game would store it, and every other byte as
// the game loaded it. A word the game works out only as it loads a definition keeps its own.
::testing::AssertionResult HoldsOnly(const Snapshot& now, const Snapshot& was, const Sim::HandlingDef& def,
                                     const Place& place, const FileFieldInfo& field, double value,
                                     const std::string& text = "") {
    Sim::HandlingDef changed = def;
    std::vector<std::uint8_t> expected;
    std::vector<Sim::ByteRange> words;
    if (place.sub) {
        Sim::SetFileNumber(changed.subs[*place.sub], field, value);
        expected = Sim::StoredBytes(changed.subs[*place.sub]);
        words = Sim::StoredWordsOf(def.subs[*place.sub], field);
    } else {
        if (field.form == FileForm::ClassName) {
            Sim::SetFileText(changed, field, text);
        } else {
            Sim::SetFileNumber(changed, field, value);
        }
        expected = Sim::StoredBytes(changed);
        words = Sim::StoredWordsOf(def, field);
    }
    if (words.empty()) {
        return ::testing::AssertionFailure() << "the game stores nothing for " << field.name;
    }
    Snapshot want = was;
    std::vector<std::uint8_t>& record = place.sub ? want.subs[*place.sub] : want.main;
    const std::vector<std::uint8_t>& live = place.sub ? now.subs[*place.sub] : now.main;
    std::string wrong;
    for (const Sim::ByteRange& w : words) {
        if (w.atLoadOnly) {
            continue;
        }
        bool same;
        if (FloatWords(field)) {
            const float a = Sim::Get<float>(live.data(), w.offset), b = Sim::Get<float>(expected.data(), w.offset);
            same = Near(a, b, 2e-5);
            if (!same) {
                wrong += fmt::format(" 0x{:X} holds {} where the game stores {};", w.offset, a, b);
            }
        } else {
            same = std::memcmp(live.data() + w.offset, expected.data() + w.offset, w.size) == 0;
            if (!same) {
                wrong += fmt::format(" 0x{:X} holds {:02X} where the game stores {:02X};", w.offset,
                                     fmt::join(live.begin() + w.offset, live.begin() + w.offset + w.size, ""),
                                     fmt::join(expected.begin() + w.offset, expected.begin() + w.offset + w.size, ""));
            }
        }
        // Compared above; the rest must be the game's own bytes.
        std::memcpy(record.data() + w.offset, live.data() + w.offset, w.size);
    }
    const std::string others = Differences(now, want);
    if (!wrong.empty() || !others.empty()) {
        return ::testing::AssertionFailure() << field.name << " at " << static_cast<float>(value) << ":" << wrong
                                             << (others.empty() ? "" : " and other words moved: " + others);
    }
    return ::testing::AssertionSuccess();
}

// ---- How the menus show a field ----------------------------------------------------------------

// The edit menus' label of a field: its file name, except the seat offsets, which the menu calls
// vectors. Flag words and the AI class show their value after the name.
std::string MenuLabel(const FileFieldInfo& f) {
    const std::string name(f.name);
    if (f.kind == RecordKind::Main && name.starts_with("fSeatOffsetDist")) {
        return "vec" + name.substr(1);
    }
    return name;
}

enum class Edit { Typed, Stepped, ByFile };

// How a player changes the field: a number typed on the keyboard, an integer stepped with the
// right arrow, or a file applied where no row edits it (the AI class, the special flight's mode
// and flags, which the menu only shows).
Edit HowEdited(const FileFieldInfo& f) {
    switch (f.form) {
        case FileForm::Float:
        case FileForm::VectorComponent: return Edit::Typed;
        case FileForm::Int: return f.kind == RecordKind::SpecialFlight ? Edit::ByFile : Edit::Stepped;
        case FileForm::Gears: return Edit::Stepped;
        case FileForm::Flags: return f.kind == RecordKind::SpecialFlight ? Edit::ByFile : Edit::Typed;
        case FileForm::ClassName:
        case FileForm::TypeName: return Edit::ByFile;
    }
    return Edit::ByFile;
}

bool LabelPrefixed(const FileFieldInfo& f) { return f.form == FileForm::Flags || f.form == FileForm::ClassName; }

// A drawn label is the label, or the label cut in the middle with "...".
bool Shows(const std::string& drawn, const std::string& label, bool prefix) {
    if (prefix) {
        return drawn.starts_with(label + ": ");
    }
    if (drawn == label) {
        return true;
    }
    const std::size_t dots = drawn.find("...");
    return dots != std::string::npos && label.starts_with(drawn.substr(0, dots)) && label.ends_with(drawn.substr(dots + 3)) &&
           drawn.size() < label.size() + 3;
}

// A new value for a field, clear of the old one and inside the range of its row: three quarters
// of the way towards a quarter, in round thousandths so that the typed text is the number. The
// narrowest ranges the menus give, 0 to 1 for a share and -1000 to 1000, then hold it for every
// value the fleet's records have (the largest in a row of -1000 to 1000 is 2500, giving 625.25).
double NewNumber(const FileFieldInfo& f, double old) {
    switch (f.form) {
        case FileForm::Flags: return static_cast<double>(static_cast<std::uint32_t>(old) ^ 0x00010001u);
        case FileForm::Int: return old + 1;
        default: break;
    }
    for (const double candidate : {old * 0.25 + 0.25, old * 0.5, 0.75}) {
        const double rounded = std::round(candidate * 1000.0) / 1000.0;
        if (std::fabs(rounded - old) >= 0.01 && rounded != 0.0) {
            return rounded;
        }
    }
    return old + 1;
}

std::string NewClass(const std::string& old) { return old == "TRUCK" ? "AVERAGE" : "TRUCK"; }

// ---- The file "Save changes only" writes ------------------------------------------------------

// The one child element of `parent`; any other is named in `problem`.
const tinyxml2::XMLElement* OnlyChild(const tinyxml2::XMLElement* parent, std::string& problem) {
    const tinyxml2::XMLElement* only = nullptr;
    for (const tinyxml2::XMLElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (only != nullptr) {
            problem += fmt::format(" <{}> beside <{}>;", e->Name(), only->Name());
            continue;
        }
        only = e;
    }
    return only;
}

// A SubHandlingData with nothing but the writer's placeholders holds no field.
bool OnlyPlaceholders(const tinyxml2::XMLElement* subs) {
    for (const tinyxml2::XMLElement* e = subs->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        const char* type = e->Attribute("type");
        if (type == nullptr || std::strcmp(type, "NULL") != 0 || e->FirstChildElement() != nullptr) {
            return false;
        }
    }
    return true;
}

// The file holds the handling name and the field alone, at `value` (or `text`); a vector's other
// axes at the record's own values, a flying record's type named beside its field.
::testing::AssertionResult FileHoldsOnly(const std::filesystem::path& path, const std::string& name, const Sim::HandlingDef& def,
                                         const Place& place, const FileFieldInfo& field, double value, const std::string& text) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(Test::ReadFile(path).c_str()) != tinyxml2::XML_SUCCESS) {
        return ::testing::AssertionFailure() << path << " is no XML";
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Item");
    if (root == nullptr || root->Attribute("type", "CHandlingData") == nullptr) {
        return ::testing::AssertionFailure() << "no CHandlingData Item";
    }
    std::string problem;
    const tinyxml2::XMLElement* named = root->FirstChildElement("handlingName");
    if (named == nullptr || named->GetText() == nullptr || named->GetText() != name) {
        problem += " the handling name is not " + name + ";";
    }
    const tinyxml2::XMLElement* holder = root;
    double own[3] = {0, 0, 0};  // a vector's axes as the record holds them
    const auto axes = [&](const auto& d, const std::string_view element) {
        for (const FileFieldInfo& f : Sim::FileFields(field.kind)) {
            if (f.form == FileForm::VectorComponent && f.Element() == element) {
                own[f.Attribute()[0] - 'x'] = Sim::FileNumber(d, f);
            }
        }
    };
    if (place.sub) {
        // Beside the name, only the sub-handling list, holding only this record.
        for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
            if (std::strcmp(e->Name(), "handlingName") != 0 && std::strcmp(e->Name(), "SubHandlingData") != 0) {
                problem += fmt::format(" main field <{}> saved;", e->Name());
            }
        }
        const tinyxml2::XMLElement* subs = root->FirstChildElement("SubHandlingData");
        const tinyxml2::XMLElement* item = subs == nullptr ? nullptr : OnlyChild(subs, problem);
        if (item == nullptr || item->Attribute("type", std::string(Sim::RecordClassName(field.kind)).c_str()) == nullptr) {
            return ::testing::AssertionFailure() << "no " << Sim::RecordClassName(field.kind) << " Item:" << problem;
        }
        holder = item;
        if (field.kind == RecordKind::Flying) {
            const tinyxml2::XMLElement* type = item->FirstChildElement("handlingType");
            const std::string_view wanted = Sim::HandlingTypeName(def.subs[*place.sub].flying.type);
            if (type == nullptr || type->GetText() == nullptr || type->GetText() != wanted) {
                problem += fmt::format(" the flying record's type is not named {};", wanted);
            }
        }
        axes(def.subs[*place.sub], field.Element());
    } else {
        const tinyxml2::XMLElement* subs = root->FirstChildElement("SubHandlingData");
        if (subs != nullptr && !OnlyPlaceholders(subs)) {
            problem += " a sub-handling record saved;";
        }
        axes(def, field.Element());
    }
    const char* skipped[] = {"handlingName", "SubHandlingData", "handlingType"};
    const tinyxml2::XMLElement* element = nullptr;
    for (const tinyxml2::XMLElement* e = holder->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (std::find_if(std::begin(skipped), std::end(skipped), [&](const char* s) { return std::strcmp(s, e->Name()) == 0; }) !=
            std::end(skipped)) {
            continue;
        }
        if (element != nullptr || e->Name() != field.Element()) {
            problem += fmt::format(" <{}> saved;", e->Name());
            continue;
        }
        element = e;
    }
    if (element == nullptr) {
        return ::testing::AssertionFailure() << "no <" << field.Element() << ">:" << problem;
    }
    switch (field.form) {
        case FileForm::Float:
        case FileForm::Int:
        case FileForm::Gears:
            if (!Near(element->DoubleAttribute("value", -12345.0), value, 1e-4)) {
                problem += fmt::format(" value {} where {} was set;", element->Attribute("value") ? element->Attribute("value") : "(none)", value);
            }
            break;
        case FileForm::VectorComponent:
            for (const char* axis : {"x", "y", "z"}) {
                const double wanted = axis == field.Attribute() ? value : own[axis[0] - 'x'];
                if (!Near(element->DoubleAttribute(axis, -12345.0), wanted, 1e-4)) {
                    problem += fmt::format(" {} is {} where the record holds {};", axis,
                                           element->Attribute(axis) ? element->Attribute(axis) : "(none)", wanted);
                }
            }
            break;
        case FileForm::Flags: {
            const char* t = element->GetText();
            if (t == nullptr || std::strtoul(t, nullptr, 16) != static_cast<unsigned long>(value)) {
                problem += fmt::format(" text {} where {:X} was set;", t ? t : "(none)", static_cast<std::uint32_t>(value));
            }
            break;
        }
        case FileForm::ClassName:
        case FileForm::TypeName:
            if (element->GetText() == nullptr || element->GetText() != text) {
                problem += fmt::format(" text {} where {} was set;", element->GetText() ? element->GetText() : "(none)", text);
            }
            break;
    }
    if (!problem.empty()) {
        return ::testing::AssertionFailure() << path.filename() << ":" << problem;
    }
    return ::testing::AssertionSuccess();
}

// A file that sets one field, as a modder writes one: the handling name and that element alone.
std::string OneFieldFile(const std::string& name, const Sim::HandlingDef& def, const Place& place, const FileFieldInfo& field,
                         double value, const std::string& text) {
    std::string element;
    switch (field.form) {
        case FileForm::Int: element = fmt::format("<{} value=\"{}\" />", field.name, static_cast<long long>(value)); break;
        case FileForm::Flags: element = fmt::format("<{0}>{1:X}</{0}>", field.name, static_cast<std::uint32_t>(value)); break;
        case FileForm::ClassName: element = fmt::format("<{0}>{1}</{0}>", field.name, text); break;
        default: element = fmt::format("<{} value=\"{}\" />", field.name, value); break;
    }
    std::string body = element;
    if (place.sub) {
        std::string type;
        if (field.kind == RecordKind::Flying) {
            type = fmt::format("<handlingType>{}</handlingType>", Sim::HandlingTypeName(def.subs[*place.sub].flying.type));
        }
        body = fmt::format("<SubHandlingData><Item type=\"{}\">{}{}</Item></SubHandlingData>", Sim::RecordClassName(field.kind),
                           element, type);
    }
    return fmt::format("<Item type=\"CHandlingData\"><handlingName>{}</handlingName>{}</Item>\n", name, body);
}

// ---- A car record's advanced-data entries ------------------------------------------------------

enum class AdvancedPart { Slot, Index, Value };

const char* PartLabel(AdvancedPart part) {
    return part == AdvancedPart::Slot ? "Slot ID" : part == AdvancedPart::Index ? "Index" : "Value";
}

// The car record's entries now hold what the game stores for the changed definition's entries
// (`built`): each word the change moves within a float's rounding, every other byte of every
// record as the game loaded it.
::testing::AssertionResult HoldsEntries(const Snapshot& now, const Snapshot& was, std::size_t sub,
                                        const std::vector<std::uint8_t>& built) {
    const std::vector<std::uint8_t>& live = now.advanced[sub];
    const std::vector<std::uint8_t>& own = was.advanced[sub];
    if (live.size() != built.size() || own.size() != built.size()) {
        return ::testing::AssertionFailure() << "the entries are " << live.size() << " bytes, the game's " << built.size();
    }
    Snapshot want = was;
    std::string wrong;
    for (std::size_t at = 0; at + 4 <= built.size(); at += 4) {
        if (std::memcmp(built.data() + at, own.data() + at, 4) == 0) {
            continue;  // unmoved: compared with the rest below
        }
        const float a = Sim::Get<float>(live.data(), at), b = Sim::Get<float>(built.data(), at);
        if (std::memcmp(live.data() + at, built.data() + at, 4) != 0 && !Near(a, b, 2e-5)) {
            wrong += fmt::format(" entry byte 0x{:X} holds {:08X} where the game stores {:08X};", at,
                                 Sim::Get<std::uint32_t>(live.data(), at), Sim::Get<std::uint32_t>(built.data(), at));
        }
        std::memcpy(want.advanced[sub].data() + at, live.data() + at, 4);
    }
    const std::string others = Differences(now, want);
    if (!wrong.empty() || !others.empty()) {
        return ::testing::AssertionFailure() << wrong << (others.empty() ? "" : " and other words moved: " + others);
    }
    return ::testing::AssertionSuccess();
}

// The file holds the car record's advanced data alone, `entries` as the record has them now. A
// changed value is saved as its entry alone, which a car's entry of the same slot and index
// takes; a changed slot or index no entry of the car has yet, so every entry is saved, which a
// car with as many takes by position.
::testing::AssertionResult FileHoldsEntries(const std::filesystem::path& path, const std::string& name,
                                            std::vector<Sim::AdvancedDef> entries) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(Test::ReadFile(path).c_str()) != tinyxml2::XML_SUCCESS) {
        return ::testing::AssertionFailure() << path << " is no XML";
    }
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Item");
    std::string problem;
    const tinyxml2::XMLElement* named = root == nullptr ? nullptr : root->FirstChildElement("handlingName");
    if (named == nullptr || named->GetText() == nullptr || named->GetText() != name) {
        problem += " the handling name is not " + name + ";";
    }
    const tinyxml2::XMLElement* subs = root == nullptr ? nullptr : root->FirstChildElement("SubHandlingData");
    const tinyxml2::XMLElement* car = subs == nullptr ? nullptr : OnlyChild(subs, problem);
    if (car == nullptr || car->Attribute("type", "CCarHandlingData") == nullptr) {
        return ::testing::AssertionFailure() << "no CCarHandlingData Item:" << problem;
    }
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (std::strcmp(e->Name(), "handlingName") != 0 && std::strcmp(e->Name(), "SubHandlingData") != 0) {
            problem += fmt::format(" main field <{}> saved;", e->Name());
        }
    }
    const tinyxml2::XMLElement* data = OnlyChild(car, problem);
    if (data == nullptr || std::strcmp(data->Name(), "AdvancedData") != 0) {
        return ::testing::AssertionFailure() << "no AdvancedData alone:" << problem;
    }
    std::size_t i = 0;
    for (const tinyxml2::XMLElement* e = data->FirstChildElement(); e != nullptr; e = e->NextSiblingElement(), ++i) {
        const auto number = [&](const char* part) {
            const tinyxml2::XMLElement* p = e->FirstChildElement(part);
            return p == nullptr ? -12345.0 : p->DoubleAttribute("value", -12345.0);
        };
        if (i < entries.size() && (number("Slot") != entries[i].slot || number("Index") != entries[i].index ||
                                   !Near(number("Value"), entries[i].value, 1e-4))) {
            problem += fmt::format(" entry {} is {} {} {} where the record holds {} {} {};", i, number("Slot"), number("Index"),
                                   number("Value"), entries[i].slot, entries[i].index, entries[i].value);
        }
    }
    if (i != entries.size()) {
        problem += fmt::format(" {} entries where the record has {};", i, entries.size());
    }
    if (!problem.empty()) {
        return ::testing::AssertionFailure() << path.filename() << ":" << problem;
    }
    return ::testing::AssertionSuccess();
}

// ---- The walk ---------------------------------------------------------------------------------

class FieldWalk {
public:
    // Behind Rebinder the vehicle drives on a replacement of the model's record; with "Edit
    // original?" off every step works on the replacement, and the model's own record stays as the
    // game loaded it.
    FieldWalk(const Sim::FleetModel& model, bool rebinder)
        : model_(model), def_(model.handling), g_(model.name, rebinder), tag_(rebinder ? " (replacement)" : "") {
        if (rebinder) {
            g_.World().ReplaceHandling(g_.Vehicle());
            EditOriginal = false;
            g_.Frame();
            // Rebinder's copy is its own: heavier than the model's.
            def_.mass = Sim::Get<float>(g_.Record(), Sim::Stored::Mass);
            modelRecord_ = g_.World().ModelHandling(model.name);
            modelOwn_ = Test::Bytes(modelRecord_, Sim::Stored::SubArray);
        }
        original_ = Take(g_.Record(), def_);
    }
    ~FieldWalk() {
        if (modelRecord_ != nullptr) {
            EXPECT_EQ(Test::Bytes(modelRecord_, Sim::Stored::SubArray), modelOwn_) << "the model's own record was written";
        }
    }

    EditorGame& Game() { return g_; }
    const Snapshot& Original() const { return original_; }
    Snapshot Now() { return Take(g_.Record(), def_); }
    const Sim::HandlingDef& Def() const { return def_; }

    // The records the menus reach: the main one and each sub-handling record of a kind a file
    // describes, with its place among the edit menu's entries of the same class.
    std::vector<Place> Places() const {
        std::vector<Place> places{{}};
        std::map<RecordKind, int> seen;
        for (std::size_t i = 0; i < def_.subs.size(); ++i) {
            if (const std::optional<RecordKind> kind = Sim::KindOf(def_.subs[i])) {
                places.push_back({*kind, i, seen[*kind]++});
            }
        }
        return places;
    }

    // Walks one field through the six steps; false when a step failed (the failure says which).
    bool Walk(const Place& place, const FileFieldInfo& field, int number) {
        const Edit how = HowEdited(field);
        const double old = place.sub ? Sim::FileNumber(def_.subs[*place.sub], field) : Sim::FileNumber(def_, field);
        double value = NewNumber(field, old);
        std::string text;
        if (field.form == FileForm::ClassName) {
            text = NewClass(Sim::FileText(def_, field));
            value = Sim::GameHash(text);
        }
        const std::filesystem::path library = HandlingLibraryFolder();

        // a. Changed in the menu, or by a file where no row edits it.
        if (how == Edit::ByFile) {
            const std::string set = fmt::format("SET_{}", number);
            Test::WriteFile(library / ("set " + std::to_string(number) + ".xml"), OneFieldFile(set, def_, place, field, value, text));
            if (!Apply(set)) {
                return false;
            }
            std::filesystem::remove(library / ("set " + std::to_string(number) + ".xml"));
        } else {
            if (!OpenRecordMenu(place)) {
                return false;
            }
            const int row = RowOf(MenuLabel(field), LabelPrefixed(field));
            if (row == 0) {
                return false;
            }
            g_.Highlight(row);
            if (how == Edit::Stepped) {
                g_.Step(kRight);
                // The arrow steps by one, or wraps at the row's end; the menu shows which.
                const std::string shown = EditorGame::HighlightedValue(g_.Frame());
                value = std::strtod(shown.c_str(), nullptr);
                EXPECT_NE(value, old) << field.name << " shows " << shown << " after a step";
            } else if (field.form == FileForm::Flags) {
                g_.Type(fmt::format("{:X}", static_cast<std::uint32_t>(value)));
            } else {
                g_.Type(fmt::format("{}", value));
            }
        }
        return SavedRestoredAppliedPutBack(
            number, [&] { return HoldsOnly(Now(), original_, def_, place, field, value, text); },
            [&](const std::filesystem::path& path, const std::string& name) {
                return FileHoldsOnly(path, name, def_, place, field, value, text);
            },
            MenuLabel(field));
    }

    // One part of a car record's advanced-data entry (its slot, index or value), walked as a field.
    bool WalkAdvanced(const Place& place, std::size_t entry, AdvancedPart part, int number) {
        const Sim::AdvancedDef& own = def_.subs[*place.sub].car.advanced[entry];
        const std::string label = fmt::format("[{}] {}", entry, PartLabel(part));
        if (!OpenRecordMenu(place)) {
            return false;
        }
        const int row = RowOf(label);
        if (row == 0) {
            return false;
        }
        g_.Highlight(row);
        Sim::HandlingDef changed = def_;
        Sim::AdvancedDef& now = changed.subs[*place.sub].car.advanced[entry];
        if (part == AdvancedPart::Value) {
            now.value = static_cast<float>(std::round((own.value * 0.25 + 0.25) * 1000.0) / 1000.0);
            g_.Type(fmt::format("{}", now.value));
        } else {
            g_.Step(kRight);
            const int shown = std::atoi(EditorGame::HighlightedValue(g_.Frame()).c_str());
            (part == AdvancedPart::Slot ? now.slot : now.index) = shown;
            EXPECT_NE(shown, part == AdvancedPart::Slot ? own.slot : own.index) << label << " after a step";
        }
        return SavedRestoredAppliedPutBack(
            number, [&] { return HoldsEntries(Now(), original_, *place.sub, Sim::StoredAdvancedBytes(changed.subs[*place.sub])); },
            [&](const std::filesystem::path& path, const std::string& name) {
                const std::vector<Sim::AdvancedDef>& all = changed.subs[*place.sub].car.advanced;
                return FileHoldsEntries(path, name, part == AdvancedPart::Value ? std::vector{all[entry]} : all);
            },
            label);
    }

    // Steps b to f, once the change is made: `holds` checks the records, `fileHolds` the file
    // "Save changes only" writes, and `label` is the row "Changes" lists.
    bool SavedRestoredAppliedPutBack(
        int number, const std::function<::testing::AssertionResult()>& holds,
        const std::function<::testing::AssertionResult(const std::filesystem::path&, const std::string&)>& fileHolds,
        const std::string& label) {
        const std::string name = fmt::format("WALK_{}", number), file = fmt::format("walk {}", number);
        const std::filesystem::path library = HandlingLibraryFolder();

        // b. Only its words moved, to what the game stores for the new value.
        if (!Expect(holds(), "b. changed")) {
            return false;
        }

        // c. Saved alone.
        g_.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, name, 0});
        g_.Session().AnswerKeyboard({Sim::KeyboardAnswer::Kind::Text, file, 0});
        if (!ChooseMain("Save changes only")) {
            return false;
        }
        g_.Frames(20);
        if (!Expect(g_.LastPosted() == "Saved as " + file, "c. saved: " + g_.LastPosted()) ||
            !Expect(fileHolds(library / (file + ".xml"), name), "c. the file")) {
            return false;
        }

        // d. Restored.
        if (!ChooseMain("Restore original handling") ||
            !Expect(g_.LastPosted() == "Restored original handling of " + model_.displayName, "d. restore: " + g_.LastPosted()) ||
            !Expect(Same(Now(), original_), "d. restored")) {
            return false;
        }

        // e. The saved file applied again.
        if (!Apply(name) || !Expect(holds(), "e. applied")) {
            return false;
        }
        std::filesystem::remove(library / (file + ".xml"));

        // f. Put back from "Changes", the one row there.
        if (!PutBack(label) || !Expect(Same(Now(), original_), "f. put back")) {
            return false;
        }
        return true;
    }

    // Leaves the walk of a field as the game loaded it, whatever happened.
    void Reset() {
        if (!Differences(Now(), original_).empty()) {
            ChooseMain("Restore original handling");
        }
        for (const auto& entry : std::filesystem::directory_iterator(HandlingLibraryFolder())) {
            std::filesystem::remove(entry.path());
        }
    }

private:
    static ::testing::AssertionResult Same(const Snapshot& now, const Snapshot& was) {
        const std::string d = Differences(now, was);
        return d.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "moved: " << d;
    }
    static bool Expect(const ::testing::AssertionResult& result, const std::string& step) {
        EXPECT_TRUE(result) << step;
        return static_cast<bool>(result);
    }
    static bool Expect(bool ok, const std::string& step) {
        EXPECT_TRUE(ok) << step;
        return ok;
    }

    void CloseMenu() {
        while (g_.Menu().menuLevel > 0) {
            g_.Tap(kCancel);
        }
    }

    // The labels of the current menu's rows, read once per menu by highlighting each.
    const std::vector<std::string>& Rows() {
        const std::string key = g_.Menu().currentMenu;
        auto found = rows_.find(key);
        if (found == rows_.end()) {
            const int current = g_.Menu().currentOption;
            std::vector<std::string> labels;
            for (int row = 1; row <= g_.Menu().optionCount; ++row) {
                labels.push_back(EditorGame::HighlightedText(g_.Highlight(row)));
            }
            g_.Highlight(current);
            found = rows_.emplace(key, labels).first;
        }
        return found->second;
    }
    // The number of the row labelled `label` (the nth such), or 0 after a failure.
    int RowOf(const std::string& label, bool prefix = false, int nth = 0) {
        const std::vector<std::string>& labels = Rows();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (Shows(labels[i], label, prefix) && nth-- == 0) {
                return static_cast<int>(i) + 1;
            }
        }
        ADD_FAILURE() << g_.Menu().currentMenu << " has no row " << label << " among " << ::testing::PrintToString(labels);
        return 0;
    }
    bool ChooseMain(const std::string& label) {
        g_.MainMenu();
        const int row = RowOf(label);
        if (row == 0) {
            return false;
        }
        g_.Highlight(row);
        g_.Tap(kSelect);
        g_.Frames(2);
        return true;
    }
    bool OpenRecordMenu(const Place& place) {
        if (!ChooseMain("Edit current handling")) {
            return false;
        }
        if (!place.sub) {
            return Expect(g_.Menu().currentMenu == "EditMenu", "the edit menu opens");
        }
        const int row = RowOf(std::string(Sim::RecordClassName(place.kind)), false, place.nth);
        if (row == 0) {
            return false;
        }
        g_.Highlight(row);
        g_.Tap(kSelect);
        g_.Frame();
        return Expect(g_.Menu().currentMenu.starts_with("Edit") && g_.Menu().currentMenu != "EditMenu",
                      "a sub-handling menu opens: " + g_.Menu().currentMenu);
    }
    // Applies the library entry of that handling name from the load menu, read as it opens.
    bool Apply(const std::string& name) {
        CloseMenu();
        if (!ChooseMain("Load handling") || !Expect(g_.Menu().currentMenu == "LoadMenu", "the load menu opens")) {
            return false;
        }
        for (int row = 1; row <= g_.Menu().optionCount; ++row) {
            if (EditorGame::HighlightedText(g_.Highlight(row)) == name) {
                g_.Tap(kSelect);
                return Expect(g_.LastPosted() == "Applied " + name + " handling", "applied: " + g_.LastPosted());
            }
        }
        return Expect(false, "the load menu lists " + name);
    }
    bool PutBack(const std::string& row) {
        if (!ChooseMain("Changes") || !Expect(g_.Menu().currentMenu == "ChangesMenu", "the Changes menu opens")) {
            return false;
        }
        const std::string label = row + tag_;
        const std::string shown = EditorGame::HighlightedText(g_.Highlight(1), label);
        if (!Expect(g_.Menu().optionCount == 1, fmt::format("f. Changes lists one row, not {}", g_.Menu().optionCount)) ||
            !Expect(shown == label, "f. Changes lists " + label + ", not " + shown)) {
            return false;
        }
        g_.Tap(kSelect);
        g_.Frame();
        return Expect(g_.LastPosted() == "Put back " + label + " of " + model_.displayName, "f. put back: " + g_.LastPosted());
    }

    const Sim::FleetModel& model_;
    Sim::HandlingDef def_;
    EditorGame g_;
    std::string tag_;  // what ends a "Changes" row of the record walked
    std::uint8_t* modelRecord_ = nullptr;
    std::vector<std::uint8_t> modelOwn_;
    Snapshot original_;
    std::map<std::string, std::vector<std::string>> rows_;
};

class EveryField : public ::testing::TestWithParam<std::string> {
protected:
    ~EveryField() override { GetMenu() = Tessel::Menu(); }
    void WalkAll(bool rebinder);
};

class EveryFieldBehindRebinder : public EveryField {};

const Sim::FleetModel& ModelNamed(const std::string& name) {
    for (const Sim::FleetModel& m : Sim::Fleet()) {
        if (m.name == name) {
            return m;
        }
    }
    throw std::runtime_error("no fleet model " + name);
}

void EveryField::WalkAll(bool rebinder) {
    const Sim::FleetModel& model = ModelNamed(GetParam());
    FieldWalk walk(model, rebinder);
    // The records stand as the game's own building makes them, field by field (a replacement's
    // copy of the working words the game worked out for the model's record aside).
    for (const Place& place : walk.Places()) {
        for (const FileFieldInfo& field : Sim::FileFields(place.kind)) {
            const std::vector<std::uint8_t> built =
                place.sub ? Sim::StoredBytes(walk.Def().subs[*place.sub]) : Sim::StoredBytes(walk.Def());
            const std::vector<std::uint8_t>& live = place.sub ? walk.Original().subs[*place.sub] : walk.Original().main;
            for (const Sim::ByteRange& w : place.sub ? Sim::StoredWordsOf(walk.Def().subs[*place.sub], field)
                                                     : Sim::StoredWordsOf(walk.Def(), field)) {
                if (!(rebinder && w.atLoadOnly)) {
                    ASSERT_EQ(std::memcmp(live.data() + w.offset, built.data() + w.offset, w.size), 0) << field.name;
                }
            }
        }
    }
    int number = 0;
    for (const Place& place : walk.Places()) {
        for (const FileFieldInfo& field : Sim::FileFields(place.kind)) {
            if (field.form == FileForm::TypeName) {
                continue;  // names the record a file's entry goes to; each flying field's file is checked to name it
            }
            SCOPED_TRACE(fmt::format("{} {}{}", model.name, place.sub ? std::string(Sim::RecordClassName(place.kind)) + "." : "",
                                     field.name));
            if (!walk.Walk(place, field, ++number)) {
                walk.Reset();
            }
        }
        if (place.kind != RecordKind::Car) {
            continue;
        }
        for (std::size_t entry = 0; entry < walk.Def().subs[*place.sub].car.advanced.size(); ++entry) {
            for (const AdvancedPart part : {AdvancedPart::Slot, AdvancedPart::Index, AdvancedPart::Value}) {
                SCOPED_TRACE(fmt::format("{} CCarHandlingData.AdvancedData[{}] {}", model.name, entry, PartLabel(part)));
                if (!walk.WalkAdvanced(place, entry, part, ++number)) {
                    walk.Reset();
                }
            }
        }
    }
}

TEST_P(EveryField, IsChangedSavedRestoredAppliedAndPutBackAsTheGameStoresIt) { WalkAll(false); }

TEST_P(EveryFieldBehindRebinder, IsChangedSavedRestoredAppliedAndPutBackInTheReplacement) { WalkAll(true); }

std::vector<std::string> FleetNames() {
    std::vector<std::string> names;
    for (const Sim::FleetModel& m : Sim::Fleet()) {
        names.push_back(m.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fleet, EveryField, ::testing::ValuesIn(FleetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
// The car with advanced data, the VTOL plane with its two flying records, the hover car.
INSTANTIATE_TEST_SUITE_P(Fleet, EveryFieldBehindRebinder, ::testing::Values("corsair", "heron", "skylark"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
