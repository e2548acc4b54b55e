#include "files/handling_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/handling_fields.h"
#include "files/xml_structure.h"
#include "script/joaat.h"
#include "script/log.h"
#include "script/log_safe.h"

namespace fs = std::filesystem;

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Formats with the fmt library into a buffer on the stack, and only when the line will be
// written; the format is compiled (FMT_COMPILE), as a file's parse writes some eighty such lines.
// Not a reused thread-local buffer: a thread-local with a destructor makes MinGW's runtime pin the
// library, which then could never be unloaded.
template <class Format, class... Args>
void LogFormatted(LogLevel level, const Format& format, const Args&... args) {
    if (!Logger::Enabled(level)) {
        return;
    }
    fmt::memory_buffer buffer;
    fmt::format_to(fmt::appender(buffer), format, args...);
    Logger::Write(level, std::string_view(buffer.data(), buffer.size()));
}

// The text form: the first child when it is text, the empty text otherwise.
std::string_view TextOf(const XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    const tinyxml2::XMLText* text = first != nullptr ? first->ToText() : nullptr;
    const char* value = text != nullptr ? text->Value() : nullptr;
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The first child element of each name, found without walking the record's children once per
// field: a main record has some sixty children and reading it asks for each of them by name.
class ChildIndex {
public:
    explicit ChildIndex(const XMLElement* record) : record_(record) {
        std::size_t count = 0;
        for (const XMLElement* e = record != nullptr ? record->FirstChildElement() : nullptr; e != nullptr;
             e = e->NextSiblingElement()) {
            if (++count > kMaxIndexed) {
                return;  // an unusual record: searched child by child
            }
            const char* name = e->Name();
            for (std::size_t slot = Hash(name) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
                if (slots_[slot] == nullptr) {
                    slots_[slot] = e;
                    break;
                }
                if (std::strcmp(slots_[slot]->Name(), name) == 0) {
                    if (seconds_[slot] == nullptr) {
                        seconds_[slot] = e;  // a later element of a name already indexed
                    }
                    break;
                }
            }
        }
        indexed_ = true;
    }

    const XMLElement* Find(const char* name) const {
        if (!indexed_) {
            return record_ != nullptr ? record_->FirstChildElement(name) : nullptr;
        }
        for (std::size_t slot = Hash(name) & (kSlots - 1); slots_[slot] != nullptr; slot = (slot + 1) & (kSlots - 1)) {
            if (std::strcmp(slots_[slot]->Name(), name) == 0) {
                return slots_[slot];
            }
        }
        return nullptr;
    }

    // The second element of the name, when there is one.
    const XMLElement* Second(const char* name) const {
        if (!indexed_) {
            const XMLElement* first = record_ != nullptr ? record_->FirstChildElement(name) : nullptr;
            return first != nullptr ? first->NextSiblingElement(name) : nullptr;
        }
        for (std::size_t slot = Hash(name) & (kSlots - 1); slots_[slot] != nullptr; slot = (slot + 1) & (kSlots - 1)) {
            if (std::strcmp(slots_[slot]->Name(), name) == 0) {
                return seconds_[slot];
            }
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kMaxIndexed = kSlots / 2;

    static std::size_t Hash(const char* name) {
        std::uint32_t h = 2166136261u;
        for (; *name != '\0'; ++name) {
            h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
        }
        return h;
    }

    const XMLElement* record_;
    std::array<const XMLElement*, kSlots> slots_{};
    std::array<const XMLElement*, kSlots> seconds_{};
    bool indexed_ = false;
};

// Reads the fields of one record element; every field form of the field lists.
class FieldReader {
public:
    FieldReader(const XMLElement* record, const XMLDocument& document, std::string_view fileName)
        : children_(record), document_(document), fileName_(fileName) {}

    void Float(const char* name, float& out, bool) {
        out = 0.0f;
        const XMLElement* element = Element(name);
        if (NotHeld(element)) {
            return;
        }
        if (const auto value = FloatAttribute(element, "value")) {
            out = *value;
            LogValue(name, *value);
        } else {
            ReportUnreadable(name, Reason(element, "value"));
        }
    }

    void Vector(const char* name, VARN::CVector3& out, bool) {
        const XMLElement* element = Element(name);
        if (NotHeld(element)) {
            out.x = out.y = out.z = 0.0f;
            return;
        }
        const auto x = FloatAttribute(element, "x");
        const auto y = FloatAttribute(element, "y");
        const auto z = FloatAttribute(element, "z");
        out.x = x.value_or(0.0f);
        out.y = y.value_or(0.0f);
        out.z = z.value_or(0.0f);
        if (x && y && z) {
            if (Logger::Enabled(LogLevel::Debug)) {
                LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] {}: {}, {}, {}"), name, out.x, out.y, out.z);
            }
        } else {
            ReportUnreadable(name, Reason(element, !x ? "x" : !y ? "y" : "z"));
        }
    }

    void Int(const char* name, std::int32_t& out, bool) {
        out = 0;
        const XMLElement* element = Element(name);
        if (NotHeld(element)) {
            return;
        }
        const char* text = Attribute(element, "value");
        if (const auto value = text != nullptr ? FieldValues::ParseInt(text) : std::nullopt) {
            out = *value;
            LogValue(name, *value);
        } else {
            ReportUnreadable(name, Reason(element, "value"));
        }
    }

    void Gears(const char* name, std::uint8_t& out, bool) {
        out = 0;
        const XMLElement* element = Element(name);
        if (NotHeld(element)) {
            return;
        }
        const char* text = Attribute(element, "value");
        if (const auto value = text != nullptr ? FieldValues::ParseUnsigned(text) : std::nullopt) {
            out = static_cast<std::uint8_t>(*value & 0xFF);
            LogValue(name, *value);
        } else {
            ReportUnreadable(name, Reason(element, "value"));
        }
    }

    void Flags(const char* name, std::uint32_t& out, bool required) {
        out = 0;
        if (NotHeld(Element(name))) {
            return;
        }
        const std::string_view text = Text(name, required);
        if (const auto value = FieldValues::ParseHex(text)) {
            out = *value;
            if (Logger::Enabled(LogLevel::Debug)) {
                LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] {}: {}"), name, FieldValues::FormatFlags(*value));
            }
        } else {
            // A real file held this 214 times: the line says where each one is.
            LogFormatted(LogLevel::Warning, FMT_COMPILE("    Failed to convert hex value. (element {}{}{})"), name,
                         where_.empty() ? "" : " of ", where_);
            MarkUnread(name);
        }
    }

    void ClassName(const char* name, std::uint32_t& out, bool required) {
        if (NotHeld(Element(name))) {
            out = 0;
            return;
        }
        const std::string_view text = Text(name, required);
        out = Joaat(text);
        // Real class names are a word; a longer text is shown by its hash, and a pack of them
        // holds no copies.
        if (classText_ != nullptr && text.size() <= kMostClassTextBytes) {
            *classText_ = std::string(text);
        }
        if (Logger::Enabled(LogLevel::Debug)) {
            LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] {}: {}"), name, LogSafe(text));
        }
    }

    // The type names the record rather than tuning it: one that names no type is an error, as the
    // record then fits no vehicle's. A flying record without the element is the vehicle's first
    // flying record, whatever its type: the game's own files always name it, hand-made ones may not.
    void TypeName(const char* name, std::int32_t& out) {
        if (NotHeld(Element(name))) {
            out = 0;
            LogFormatted(LogLevel::Warning,
                         FMT_COMPILE("[Parse] [{}] {} has no {}: it applies to the vehicle's first flying record, whose "
                                     "type stays"),
                         fileName_, where_, name);
            return;
        }
        const std::string_view text = Text(name, false);
        if (const auto type = VARN::HandlingTypeFromName(text)) {
            out = *type;
            LogValue(name, *type);
        } else {
            out = 0;
            LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] [{}] Unrecognized handlingType '{}'"), fileName_, LogSafe(text));
        }
    }

    // The text of a text-form field; a missing element reads as empty.
    std::string_view Text(const char* name, bool required) {
        const XMLElement* element = Element(name);
        if (element == nullptr) {
            if (required) {
                ReportUnreadable(name, "the element is missing");
            }
            return {};
        }
        return TextOf(*element);
    }

private:
    // Whether a field's element is missing from a record whose missing fields are tracked; the
    // vehicle keeps its own value for those, so they are neither read nor reported.
    bool NotHeld(const XMLElement* element) {
        const std::size_t index = index_++;
        current_ = index;
        if (element != nullptr) {
            WarnTwice(*element);
        }
        if (element != nullptr || absent_ == nullptr) {
            return false;
        }
        *absent_ |= std::uint64_t{1} << index;
        return true;
    }

    const XMLElement* Element(const char* name) const {
        return children_.Find(name);
    }

    static const char* Attribute(const XMLElement* element, const char* attribute) {
        return element != nullptr ? element->Attribute(attribute) : nullptr;
    }

    static std::optional<float> FloatAttribute(const XMLElement* element, const char* attribute) {
        const char* text = Attribute(element, attribute);
        return text != nullptr ? FieldValues::ParseFloat(text) : std::nullopt;
    }

    // "[Parse] name: value", most of a parse's lines, put together in place: a number's shortest
    // form takes at most 15 characters.
    template <class T>
    static void LogValue(const char* name, T value) {
        static_assert(std::is_arithmetic_v<T>);
        if (!Logger::Enabled(LogLevel::Debug)) {
            return;
        }
        constexpr std::string_view kPrefix = "[Parse] ";
        char line[128];
        const std::size_t nameSize = std::strlen(name);
        if (nameSize > sizeof line - kPrefix.size() - 2 - 32) {
            LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] {}: {}"), name, value);
            return;
        }
        char* at = std::copy(kPrefix.begin(), kPrefix.end(), line);
        at = std::copy_n(name, nameSize, at);
        *at++ = ':';
        *at++ = ' ';
        at = fmt::format_to(at, FMT_COMPILE("{}"), value);
        Logger::Write(LogLevel::Debug, std::string_view(line, static_cast<std::size_t>(at - line)));
    }

    // Why a field could not be read; the XML library has nothing to say, as the file parsed.
    static std::string Reason(const XMLElement* element, const char* attribute) {
        if (element == nullptr) {
            return "the element is missing";
        }
        const char* text = element->Attribute(attribute);
        if (text == nullptr) {
            return fmt::format("the element has no attribute {}", attribute);
        }
        return fmt::format("{} '{}' is not a number that fits", attribute, LogSafe(std::string_view(text).substr(0, 64)));
    }

    // A field that is there but holds no value is reported whether or not a file must hold it,
    // and the vehicle keeps its own value for it: 0 would be a value the file never gave.
    void ReportUnreadable(const char* name, const std::string& reason) {
        Logger::Writef(LogLevel::Error, "[Parse] Error reading element [%s]", name);
        LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] Error details: {}{}{}"), reason, where_.empty() ? "" : ", in ",
                     where_);
        MarkUnread(name);
    }

    // The field just visited holds no usable value: named, and in a sub-handling record, which
    // keeps no list of names, not set (the main record's write looks its names up).
    void MarkUnread(const char* name) {
        if (absent_ != nullptr && !unreadPrefix_.empty() && current_ < 64) {
            *absent_ |= std::uint64_t{1} << current_;
        }
        NoteUnread(name);
    }

    void NoteUnread(const char* name) {
        if (unread_ == nullptr) {
            return;
        }
        const std::string named = unreadPrefix_.empty() ? std::string(name) : unreadPrefix_ + "." + name;
        if (std::find(unread_->begin(), unread_->end(), named) == unread_->end()) {
            unread_->push_back(named);
        }
    }

    // The game reads the first element of a name and passes over the others; a second one with
    // another value is a modder's edit that never took effect.
    void WarnTwice(const XMLElement& element) {
        const XMLElement* second = children_.Second(element.Name());
        if (second == nullptr) {
            return;
        }
        LogFormatted(LogLevel::Warning,
                     FMT_COMPILE("[Parse] [{}] {} is given twice{}{} (lines {} and {}): the first is used"), fileName_,
                     element.Name(), where_.empty() ? "" : " in ", where_, element.GetLineNum(), second->GetLineNum());
    }

public:
    // Collects the names of fields that could not be read from here on; with a prefix, as
    // "CCarHandlingData.fCastor".
    void CollectUnread(std::vector<std::string>* names, std::string prefix = {}) {
        unread_ = names;
        unreadPrefix_ = std::move(prefix);
    }
    // Marks the fields the record does not hold in `absent`, one bit per field in visiting order.
    void TrackAbsent(std::uint64_t* absent) {
        absent_ = absent;
        index_ = 0;
    }
    // Keeps the class name's text as written.
    void KeepClassText(std::string* text) { classText_ = text; }
    // Where the record is, for the lines about it: "Item [ADDER]".
    void SetWhere(std::string where) { where_ = std::move(where); }

private:
    static constexpr std::size_t kMostClassTextBytes = 64;
    std::vector<std::string>* unread_ = nullptr;
    std::uint64_t* absent_ = nullptr;
    std::size_t index_ = 0;
    std::size_t current_ = 64;
    std::string unreadPrefix_;
    std::string* classText_ = nullptr;
    std::string where_;

    ChildIndex children_;
    const XMLDocument& document_;
    std::string_view fileName_;
};

void LogParse(std::string_view fileName, std::string_view what) {
    if (Logger::Enabled(LogLevel::Debug)) {
        LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] [{}] {}"), fileName, what);
    }
}

// One advanced-data entry, or nothing when its Index or Value cannot be had: the vehicle then keeps
// the entry as it is. A missing Slot is 0, as the game's own files leave it out.
std::optional<VARN::CAdvancedData> ReadAdvancedEntry(const XMLElement& entry, std::size_t number,
                                                    std::string_view where, std::vector<std::string>& unread) {
    VARN::CAdvancedData data;
    const auto fail = [&](const char* name, std::string_view reason) {
        Logger::Writef(LogLevel::Error, "[Parse] Error reading element [%s]", name);
        LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] Error details: {}, in AdvancedData entry {} of {}"), reason,
                     number, where);
        unread.push_back(fmt::format("CCarHandlingData.AdvancedData[{}].{}", number - 1, name));
        return std::nullopt;
    };
    const auto attribute = [&](const char* name) -> std::optional<std::string_view> {
        const XMLElement* element = entry.FirstChildElement(name);
        const char* text = element != nullptr ? element->Attribute("value") : nullptr;
        if (text == nullptr) {
            return std::nullopt;
        }
        return std::string_view(text);
    };
    if (const XMLElement* slot = entry.FirstChildElement("Slot")) {
        const char* text = slot->Attribute("value");
        const auto value = text != nullptr ? FieldValues::ParseInt(text) : std::nullopt;
        if (!value) {
            return fail("Slot", "the Slot is not a number that fits");
        }
        data.Slot = *value;
    }
    // An entry without its Index reads as the first, as it always has; it is reported.
    const auto index = attribute("Index");
    const auto indexValue = index ? FieldValues::ParseInt(*index) : std::nullopt;
    if (!indexValue) {
        Logger::Write(LogLevel::Error, "[Parse] Error reading element [Index]");
        LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] Error details: {}, in AdvancedData entry {} of {}"),
                     index ? "the Index is not a number that fits" : "the entry has no Index value", number, where);
    }
    data.Index = indexValue.value_or(0);
    const auto value = attribute("Value");
    const auto valueValue = value ? FieldValues::ParseFloat(*value) : std::nullopt;
    if (!valueValue) {
        return fail("Value", value ? "the Value is not a number that fits" : "the entry has no Value value");
    }
    data.Value = *valueValue;
    return data;
}

template <class SubItem>
void ReadSubEntry(const XMLElement& entry, std::string_view className, std::vector<SubItem>& out,
                  std::vector<std::string>& unread, const XMLDocument& document, std::string_view fileName,
                  const std::string& where) {
    if (Logger::Enabled(LogLevel::Debug)) {
        LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] [{}] Parsing {}"), fileName, className);
    }
    SubItem sub;
    FieldReader reader(&entry, document, fileName);
    reader.TrackAbsent(&sub.Absent);
    reader.CollectUnread(&unread, std::string(className));
    const std::string subWhere = fmt::format("{} of {}", className, where);
    reader.SetWhere(subWhere);
    HandlingFields::VisitSub(sub, reader);
    if constexpr (std::is_same_v<SubItem, VARN::CCarHandlingDataItem>) {
        if (const XMLElement* advanced = entry.FirstChildElement("AdvancedData")) {
            LogParse(fileName, "Parsing CCarHandlingData->AdvancedData");
            std::size_t number = 0;
            for (const XMLElement* a = advanced->FirstChildElement("Item"); a != nullptr; a = a->NextSiblingElement()) {
                if (const auto data = ReadAdvancedEntry(*a, ++number, subWhere, unread)) {
                    sub.AdvancedDataItems.push_back(*data);
                }
            }
        }
    }
    // The vehicle has one record of a kind (of a flying type), and the write takes the first
    // entry for it.
    out.push_back(std::move(sub));
    if (HandlingFields::RepeatsEarlier(out, out.size() - 1)) {
        LogFormatted(LogLevel::Warning,
                     FMT_COMPILE("[Parse] [{}] A second {} in {} (line {}): the vehicle takes the first one"), fileName,
                     className, where, entry.GetLineNum());
    }
}

void ReadSubHandling(const XMLElement& container, VARN::CHandlingDataItem& item, const XMLDocument& document,
                     std::string_view fileName, const std::string& where) {
    LogParse(fileName, "Parsing SubHandlingData");
    for (const XMLElement* entry = container.FirstChildElement("Item"); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* type = entry->Attribute("type");
        const std::string_view typeText = type != nullptr ? std::string_view(type) : std::string_view();
        if (type != nullptr && typeText == "NULL") {
            continue;
        }
        bool known = false;
        HandlingFields::ForEachSubKind(item, [&](std::string_view className, auto& items) {
            if (!known && type != nullptr && typeText == className) {
                known = true;
                ReadSubEntry(*entry, className, items, item.UnreadFields, document, fileName, where);
            }
        });
        if (!known && Logger::Enabled(LogLevel::Debug)) {
            LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] [{}] {} {}"), fileName, "Unknown SubHandlingData member",
                                                       type != nullptr ? LogSafe(typeText) : std::string("nullptr"));
        }
    }
}

// Whether the text's first element is the game's own container, CHandlingDataMgr, or the
// HandlingData list within it standing alone, as some mod packs have it. Markup before
// it is skipped as the structure check and the XML library skip it; a wrong guess only chooses
// the other limits, which the caller checks again once the document is parsed.
bool StartsWithContainer(std::string_view text) {
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        at = 3;
    }
    while (true) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos || text[at] != '<') {
            return false;
        }
        const auto past = [&](std::string_view close) {
            const std::size_t end = text.find(close, at + 2);
            return end == std::string_view::npos ? text.size() : end + close.size();
        };
        if (text.substr(at, 4) == "<!--") {
            at = past("-->");
        } else if (text.substr(at, 2) == "<?") {
            at = past("?>");
        } else if (text.substr(at, 2) == "<!") {
            at = past(">");
        } else {
            for (const std::string_view container : {std::string_view("<CHandlingDataMgr"), std::string_view("<HandlingData")}) {
                const std::size_t next = at + container.size();
                if (text.substr(at, container.size()) == container && next < text.size() &&
                    std::string_view(" \t\r\n>/").find(text[next]) != std::string_view::npos) {
                    return true;
                }
            }
            return false;
        }
    }
}

// Why `text` is more than a file of one definition may hold, or nothing.
std::optional<std::string> SingleFileProblem(const std::string& text) {
    if (text.size() > kMaxHandlingFileBytes) {
        return fmt::format("the file is larger than {} bytes", kMaxHandlingFileBytes);
    }
    return XmlStructure::Problem(text, {kMaxHandlingFileNodes, kMaxHandlingFileAttributes});
}

// Loads the file into `document`; on failure, the reason for the error details line. Only a
// regular file is opened (a pipe or a device would wait for a writer forever), and only one within
// the size and structure a handling file can have: a file of one definition is held to the
// limits of one, a file in the game's layout (when `packs`) to those of a pack. `text` keeps
// what was read, for the check of a file whose layout is known only once it is parsed.
std::string LoadDocument(const std::string& path, XMLDocument& document, bool packs, std::string& text,
                         bool& packLimits) {
    packLimits = false;
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return fs::is_directory(status) ? "the path is a folder, not a file" : "the path is not a regular file";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The library's own attempt fails the same way and gives the error its usual name.
        document.LoadFile(path.c_str());
        return document.Error() ? FieldValues::XmlErrorDetails(document) : "the file cannot be opened";
    }
    // The buffer is as large as the file says it is, not as large as a file may be: filling a
    // megabyte for every file of a large library would cost more than reading them.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        return "the file cannot be read";
    }
    const std::size_t mostBytes = packs ? kMaxHandlingPackBytes : kMaxHandlingFileBytes;
    if (static_cast<std::uintmax_t>(size) > mostBytes) {
        return fmt::format("the file is larger than {} bytes", mostBytes);
    }
    // One byte more than announced shows a file that grew meanwhile.
    text.assign(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        return "the file cannot be read";
    }
    if (text.size() > mostBytes) {
        return fmt::format("the file is larger than {} bytes", mostBytes);
    }
    packLimits = packs && StartsWithContainer(text);
    if (!packLimits) {
        if (const auto problem = SingleFileProblem(text)) {
            return *problem;
        }
    } else if (const auto problem = XmlStructure::Problem(text, {kMaxHandlingPackNodes, kMaxHandlingFileAttributes})) {
        return *problem;
    }
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return FieldValues::XmlErrorDetails(document);
    }
    return {};
}


// A file's description, read at its first definition and shared by all of them: a pack's
// thousands of definitions would otherwise each hold a copy of up to a megabyte.
struct FileDescription {
    bool read = false;
    const XMLElement* meta = nullptr;
    bool missing = false;
    VARN::SharedText text;
};

// Gives the item its file's description; a missing one is reported for every definition, as
// each definition is read on its own.
void Describe(VARN::CHandlingDataItem& item, const XMLDocument& document, std::string_view fileName,
              FileDescription& description) {
    if (!description.read) {
        description.read = true;
        description.meta = document.FirstChildElement("VARN");
        if (description.meta != nullptr) {
            FieldReader metaReader(description.meta, document, fileName);
            description.text = std::string(metaReader.Text("description", HandlingFields::kRequired));
            description.missing = description.meta->FirstChildElement("description") == nullptr;
        }
    } else if (description.missing) {
        // A reader of no element reports the field without walking the VARN element again.
        FieldReader(nullptr, document, fileName).Text("description", HandlingFields::kRequired);
    }
    if (description.meta != nullptr) {
        item.Description = description.text;
    }
}

// Reads one definition from its Item element; the default item when its handlingName is empty.
VARN::CHandlingDataItem ReadDefinition(const XMLElement& root, const XMLDocument& document,
                                       const std::string& rawFileName, std::string_view fileName,
                                       FileDescription& description) {
    VARN::CHandlingDataItem item;
    FieldReader mainReader(&root, document, fileName);
    item.Name = std::string(mainReader.Text("handlingName", HandlingFields::kRequired));
    if (item.Name.empty()) {
        return {};
    }
    item.FileName = rawFileName;
    Describe(item, document, fileName, description);
    if (Logger::Enabled(LogLevel::Debug)) {
        LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] Reading handling [{}]"), LogSafe(item.Name));
    }

    const std::string where = fmt::format("Item [{}]", LogSafe(item.Name));
    mainReader.SetWhere(where);
    mainReader.CollectUnread(&item.UnreadFields);
    mainReader.TrackAbsent(&item.Absent);
    mainReader.KeepClassText(&item.AIHandlingText);
    HandlingFields::VisitMain(static_cast<VARN::CHandlingData&>(item), mainReader);

    if (const XMLElement* sub = root.FirstChildElement("SubHandlingData")) {
        ReadSubHandling(*sub, item, document, fileName, where);
    }
    if (!HandlingFields::SetsEveryField(item)) {
        const HandlingFields::FieldTally tally = HandlingFields::TallyFields(item);
        LogFormatted(LogLevel::Info, FMT_COMPILE("[Parse] [{}] Sets {} of {} fields: the vehicle keeps its own for the other {}"),
                     fileName, tally.set, tally.total, tally.total - tally.set);
    }
    LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] Finished parsing [{}]"), fileName);
    return item;
}

// The definitions of a file in the game's layout: every Item of type "CHandlingData" in its
// HandlingData list (`data`), each held to the tags one definition may have. `positions` gets
// each one's place among the list's Items, whose lines begin with one naming that place.
std::vector<VARN::CHandlingDataItem> ReadContainer(const XMLElement* data, const XMLDocument& document,
                                                   const std::string& rawFileName, std::string_view fileName,
                                                   std::vector<std::size_t>* positions) {
    std::vector<VARN::CHandlingDataItem> items;
    FileDescription description;
    std::size_t position = 0;
    for (const XMLElement* entry = data != nullptr ? data->FirstChildElement("Item") : nullptr; entry != nullptr;
         entry = entry->NextSiblingElement("Item")) {
        ++position;
        if (Logger::Enabled(LogLevel::Debug)) {
            LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] [{}] Item {}"), fileName, position);
        }
        const char* type = entry->Attribute("type");
        if (type == nullptr || std::string_view(type) != "CHandlingData") {
            if (Logger::Enabled(LogLevel::Debug)) {
                LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] [{}] Item {} is not CHandlingData but {}, skipping"),
                             fileName, position, type != nullptr ? LogSafe(type) : std::string("nullptr"));
            }
            continue;
        }
        if (XmlStructure::MoreTagsThan(*entry, kMaxHandlingFileNodes)) {
            LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] [{}] Item {} holds more than {} tags, skipping"), fileName,
                         position, kMaxHandlingFileNodes);
            continue;
        }
        VARN::CHandlingDataItem item = ReadDefinition(*entry, document, rawFileName, fileName, description);
        if (item.Name.empty()) {
            LogFormatted(LogLevel::Warning, FMT_COMPILE("[Parse] [{}] Item {} has no handlingName, skipping"), fileName,
                         position);
            continue;
        }
        items.push_back(std::move(item));
        if (positions != nullptr) {
            positions->push_back(position);
        }
    }
    if (items.empty()) {
        LogFormatted(LogLevel::Error, FMT_COMPILE("[Parse] [{}] No usable CHandlingData Item in HandlingData"), fileName);
    }
    return items;
}

// ReadHandlingFile, and with `packs` ReadHandlingEntries.
std::vector<VARN::CHandlingDataItem> ReadFile(const std::string& path, bool packs, std::vector<std::size_t>* positions) {
    const std::string rawFileName(FieldValues::FileNameOf(path));
    const std::string fileName = LogSafe(rawFileName);
    const std::string safePath = LogSafe(path);
    LogFormatted(LogLevel::Debug, FMT_COMPILE("[Parse] Reading handling file [{}]"), fileName);
    // The first line names the file at once; the rest of its lines, often a hundred, reach the
    // log together when the file is done, in one write instead of one each.
    Logger::Batch batch;
    // A pack of thousands of faulty Items would otherwise write their faults by the megabyte.
    const Logger::ProblemLimit limit(kMostProblemLinesPerFile, fmt::format("[Parse] [{}] ", fileName));

    XMLDocument document;
    std::string loadFailure;
    std::string text;
    bool packLimits = false;
    try {
        loadFailure = LoadDocument(path, document, packs, text, packLimits);
    } catch (const std::bad_alloc&) {
        loadFailure = "the file is too big to be read";
    }
    const XMLElement* root = loadFailure.empty() ? document.FirstChildElement("Item") : nullptr;
    if (root != nullptr && packLimits) {
        // Held to the limits of a pack so far, but read as a file of one definition.
        if (const auto problem = SingleFileProblem(text)) {
            loadFailure = *problem;
            root = nullptr;
        }
    }
    std::string().swap(text);
    if (!loadFailure.empty()) {
        Logger::Writef(LogLevel::Error, "[Parse] Can't load file [%s]", safePath.c_str());
        Logger::Writef(LogLevel::Error, "[Parse] Error details: %s", loadFailure.c_str());
        return {};
    }
    if (root == nullptr) {
        const XMLElement* container = document.FirstChildElement();
        const std::string_view rootName = container != nullptr ? container->Name() : "";
        if (packs && rootName == "CHandlingDataMgr") {
            return ReadContainer(container->FirstChildElement("HandlingData"), document, rawFileName, fileName, positions);
        }
        if (packs && rootName == "HandlingData") {
            return ReadContainer(container, document, rawFileName, fileName, positions);
        }
        Logger::Writef(LogLevel::Error, "[Parse] Error during reading file [%s]", safePath.c_str());
        // The document parsed, so the XML library has no error to give: the reason is the layout.
        const std::string reason =
            container == nullptr
                ? std::string("the file holds no element")
                : fmt::format("the file's first element is <{}>, not Item{}", LogSafe(rootName.substr(0, 64)),
                              packs ? ", CHandlingDataMgr or HandlingData" : "");
        Logger::Writef(LogLevel::Error, "[Parse] Error details: %s", reason.c_str());
        return {};
    }
    std::vector<VARN::CHandlingDataItem> items;
    FileDescription description;
    VARN::CHandlingDataItem item = ReadDefinition(*root, document, rawFileName, fileName, description);
    if (!item.Name.empty()) {
        items.push_back(std::move(item));
        if (positions != nullptr) {
            positions->push_back(1);
        }
    }
    return items;
}

}  // namespace

VARN::CHandlingDataItem ReadHandlingFile(const std::string& path) {
    std::vector<VARN::CHandlingDataItem> items = ReadFile(path, false, nullptr);
    return items.empty() ? VARN::CHandlingDataItem() : std::move(items.front());
}

std::vector<VARN::CHandlingDataItem> ReadHandlingEntries(const std::string& path, std::vector<std::size_t>* positions) {
    return ReadFile(path, true, positions);
}
