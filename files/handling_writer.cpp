#include "files/handling_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/handling_fields.h"
#include "script/log.h"
#include "script/log_safe.h"
#include "script/safe_file.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// A main field whose NaN the game keeps for "not in its file".
bool UnsetWhenNaN(const char* name) {
    const HandlingSchema::Field* field = HandlingSchema::FindIn(HandlingSchema::kMain, name);
    return field != nullptr && field->unsetWhenNaN;
}

// Appends one child element per field to a record element, but for the fields `absent` marks
// (bit i for the i-th field visited): a file of some fields leaves the others out.
class FieldWriter {
public:
    explicit FieldWriter(XMLElement* record, std::uint64_t absent = 0) : record_(record), absent_(absent) {}

    void Float(const char* name, float value, bool) {
        if (Held()) {
            PutFloat(name, value);
        }
    }

    void Vector(const char* name, const VARN::CVector3& value, bool) {
        if (!Held()) {
            return;
        }
        XMLElement* element = Add(name);
        element->SetAttribute("x", FieldValues::FormatFloat(value.x).c_str());
        element->SetAttribute("y", FieldValues::FormatFloat(value.y).c_str());
        element->SetAttribute("z", FieldValues::FormatFloat(value.z).c_str());
    }

    void Int(const char* name, std::int32_t value, bool) {
        if (Held()) {
            Add(name)->SetAttribute("value", fmt::format("{}", value).c_str());
        }
    }

    void Gears(const char* name, std::uint8_t value, bool) {
        if (Held()) {
            Add(name)->SetAttribute("value", fmt::format("{}", static_cast<unsigned>(value)).c_str());
        }
    }

    void Flags(const char* name, std::uint32_t value, bool) {
        if (Held()) {
            Add(name)->SetText(FieldValues::FormatFlags(value).c_str());
        }
    }

    void ClassName(const char* name, std::uint32_t value, bool) {
        if (Held()) {
            Add(name)->SetText(FieldValues::AIHandlingName(value));
        }
    }

    // Written whenever the item holds one: the type says which of the vehicle's records the entry
    // is for, and one the file did not name stays unnamed (the vehicle's first flying record).
    void TypeName(const char* name, std::int32_t value) {
        if (!Held()) {
            return;
        }
        const std::string_view type = VARN::HandlingTypeName(value);
        Add(name)->SetText(type.empty() ? "HANDLING_TYPE_UNKNOWN" : std::string(type).c_str());
    }

    XMLElement* Add(const char* name) { return record_->InsertNewChildElement(name); }

protected:
    // Whether the next field goes into the file.
    bool Held() { return (absent_ >> index_++ & 1) == 0; }
    void PutFloat(const char* name, float value) { Add(name)->SetAttribute("value", FieldValues::FormatFloat(value).c_str()); }

private:
    XMLElement* record_;
    std::uint64_t absent_;
    std::size_t index_ = 0;
};

// The main record's fields, except that the two fields older files lack are left out when not a
// number. At zero they are written: a file without them leaves the vehicle's own values there,
// and 0 is what the vehicle saved had.
class MainFieldWriter : public FieldWriter {
public:
    using FieldWriter::FieldWriter;

    void Float(const char* name, float value, bool) {
        if (!Held()) {
            return;
        }
        if (std::isnan(value) && UnsetWhenNaN(name)) {
            return;
        }
        PutFloat(name, value);
    }
};

template <class SubItem>
void WriteSubItem(XMLElement& container, const SubItem& sub, std::string_view className) {
    XMLElement* entry = container.InsertNewChildElement("Item");
    entry->SetAttribute("type", std::string(className).c_str());
    FieldWriter writer(entry, sub.Absent);
    HandlingFields::VisitSub(sub, writer);
    if constexpr (std::is_same_v<SubItem, VARN::CCarHandlingDataItem>) {
        if (!sub.AdvancedDataItems.empty()) {
            XMLElement* advanced = entry->InsertNewChildElement("AdvancedData");
            for (const VARN::CAdvancedData& data : sub.AdvancedDataItems) {
                XMLElement* advancedEntry = advanced->InsertNewChildElement("Item");
                advancedEntry->SetAttribute("type", "CAdvancedData");
                FieldWriter advancedWriter(advancedEntry);
                HandlingFields::VisitAdvanced(data, advancedWriter);
            }
        }
    }
}

// Prints the document and puts it in place in one step, so that a failed write (a full disk, a
// file-size limit, a folder that turned read-only) leaves the old file as it was. Empty `failure`
// with a false result means the file could not be created: the document then holds the
// library's own error for that.
bool SaveDocument(XMLDocument& document, const std::string& path, bool onlyNew, std::string& failure) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating null, which must not reach the file: "<a/>" gives 5, so 4
    // bytes are written. The test for zero keeps the subtraction from wrapping.
    const std::size_t size = static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    const std::string_view bytes(printer.CStr(), size);
    const SafeFile::Outcome outcome = onlyNew ? SafeFile::WriteNewFile(path, bytes, SafeFile::Mode::Text)
                                              : SafeFile::WriteFile(path, bytes, SafeFile::Mode::Text);
    if (outcome) {
        return true;
    }
    if (outcome.status == SafeFile::Status::CreateFailed && !outcome.temporary.empty()) {
        // The library's own open of the same name fails the same way and names the failure.
        if (document.SaveFile(outcome.temporary.c_str()) == tinyxml2::XML_SUCCESS) {
            // The library could create the file after all, so its copy is removed and the first
            // attempt's error is reported; the result stays false.
            std::remove(outcome.temporary.c_str());
            failure = LogSafe(outcome.error);
        }
        // When the library's save failed too, `failure` is still empty here, which sends the
        // caller to the document for the details.
        return false;
    }
    failure = LogSafe(outcome.error);
    return false;
}

// Finds the first value the writer would put into the file in a form the reader refuses: an
// infinite or NaN number ("inf", "nan"). The two fields the writer leaves out at NaN are left
// out here too.
// Fields an item does not hold are not written, so they are not looked at.
class UnreadableValueFinder {
public:
    explicit UnreadableValueFinder(std::uint64_t absent = 0) : absent_(absent) {}
    void Float(const char* name, float value, bool) { Check(name, std::isfinite(value)); }
    void Vector(const char* name, const VARN::CVector3& value, bool) {
        Check(name, std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z));
    }
    void Int(const char*, std::int32_t, bool) { ++index_; }
    void Gears(const char*, std::uint8_t, bool) { ++index_; }
    void Flags(const char*, std::uint32_t, bool) { ++index_; }
    void ClassName(const char*, std::uint32_t, bool) { ++index_; }
    void TypeName(const char*, std::int32_t) { ++index_; }

    std::string found;

protected:
    void Check(const char* name, bool readable) {
        const bool held = (absent_ >> index_++ & 1) == 0;
        if (held && !readable && found.empty()) {
            found = name;
        }
    }
    void Skip() { ++index_; }

private:
    std::uint64_t absent_;
    std::size_t index_ = 0;
};

class UnreadableMainValueFinder : public UnreadableValueFinder {
public:
    using UnreadableValueFinder::UnreadableValueFinder;
    void Float(const char* name, float value, bool required) {
        if (std::isnan(value) && UnsetWhenNaN(name)) {
            Skip();
            return;
        }
        UnreadableValueFinder::Float(name, value, required);
    }
};

}  // namespace

std::string UnreadableField(const VARN::CHandlingDataItem& item) {
    UnreadableMainValueFinder main(item.Absent);
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), main);
    if (!main.found.empty()) {
        return main.found;
    }
    std::string found;
    HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
        for (const auto& subItem : items) {
            UnreadableValueFinder sub(subItem.Absent);
            HandlingFields::VisitSub(subItem, sub);
            if constexpr (std::is_same_v<std::decay_t<decltype(subItem)>, VARN::CCarHandlingDataItem>) {
                for (const VARN::CAdvancedData& data : subItem.AdvancedDataItems) {
                    UnreadableValueFinder entry;
                    HandlingFields::VisitAdvanced(data, entry);
                    sub.found = sub.found.empty() ? entry.found : sub.found;
                }
            }
            if (found.empty() && !sub.found.empty()) {
                found = fmt::format("{}.{}", className, sub.found);
            }
        }
    });
    return found;
}

bool BuildHandlingDocument(const VARN::CHandlingDataItem& item, XMLDocument& document, std::string_view fileName) {
    document.InsertEndChild(document.NewComment(" Generated by Varnwright "));
    XMLElement* root = document.NewElement("Item");
    if (root == nullptr) {
        Logger::Write(LogLevel::Error, "[Write] Error creating root element [Item]");
        Logger::Writef(LogLevel::Error, "[Write] Error details: %s", FieldValues::XmlErrorDetails(document).c_str());
        return false;
    }
    root->SetAttribute("type", "CHandlingData");
    document.InsertEndChild(root);

    MainFieldWriter mainWriter(root, item.Absent);
    mainWriter.Add("handlingName")->SetText(item.Name.c_str());
    HandlingFields::VisitMain(static_cast<const VARN::CHandlingData&>(item), mainWriter);

    XMLElement* sub = root->InsertNewChildElement("SubHandlingData");
    bool anySub = false;
    HandlingFields::ForEachSubKind(item, [&](std::string_view, const auto& items) { anySub = anySub || !items.empty(); });
    if (!anySub) {
        Logger::Write(LogLevel::Debug, fmt::format("[Write] [{}] {}", fileName, "No SubHandlingData"));
        for (int i = 0; i < 3; ++i) {
            sub->InsertNewChildElement("Item")->SetAttribute("type", "NULL");
        }
    } else {
        HandlingFields::ForEachSubKind(item, [&](std::string_view className, const auto& items) {
            for (const auto& subItem : items) {
                Logger::Write(LogLevel::Debug, fmt::format("[Write] [{}] Writing {}", LogSafe(VARN::ShownHandlingName(item.Name)), className));
                WriteSubItem(*sub, subItem, className);
            }
        });
    }
    return true;
}

bool WriteHandlingFile(const VARN::CHandlingDataItem& item, const std::string& path, bool onlyNew) {
    const std::string fileName = LogSafe(FieldValues::FileNameOf(path));
    Logger::Writef(LogLevel::Debug, "[Write] Writing handling file [%s]", fileName.c_str());

    XMLDocument document;
    if (!BuildHandlingDocument(item, document, fileName)) {
        return false;
    }

    std::string failure;
    if (!SaveDocument(document, path, onlyNew, failure)) {
        Logger::Writef(LogLevel::Error, "[Write] Can't load file [%s]", LogSafe(path).c_str());
        const std::string details = failure.empty() ? FieldValues::XmlErrorDetails(document) : failure;
        Logger::Writef(LogLevel::Error, "[Write] Error details: %s", details.c_str());
        return false;
    }
    Logger::Writef(LogLevel::Debug, "[Write] Finished writing [%s]", fileName.c_str());
    return true;
}
