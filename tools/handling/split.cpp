#include "tools/handling/split.h"

#include <array>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/safe_file_name.h"
#include "files/handling_reader.h"
#include "files/xml_structure.h"
#include "script/safe_file.h"
#include "tools/handling/tool_input.h"

namespace fs = std::filesystem;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace HandlingTool {

namespace {

// An Item ends the descent whatever its type. The test is made on children of parent, so a top
// element that is itself an Item is not collected.
void CollectDefinitions(const XMLElement& parent, std::vector<const XMLElement*>& found) {
    for (const XMLElement* child = parent.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "Item") == 0) {
            const char* type = child->Attribute("type");
            if (type != nullptr && std::strcmp(type, "CHandlingData") == 0) {
                found.push_back(child);
            }
            continue;
        }
        CollectDefinitions(*child, found);
    }
}


// Whether `path` is a regular file (not a link) that holds `bytes`, as the split's own earlier
// file for a definition does; written in text mode, so line ends may be the platform's.
bool SameContent(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::is_regular_file(status)) {
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > bytes.size() * 2) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = held.find("\r\n"); at != std::string::npos; at = held.find("\r\n", at)) {
        held.erase(at, 1);
    }
    return held == bytes;
}

// A name of white space alone is none: written out, the XML library reads it back as no text, so
// the file would hold a definition nothing can name.
std::string HandlingNameOf(const XMLElement& definition) {
    const XMLElement* name = definition.FirstChildElement("handlingName");
    const char* text = name != nullptr ? name->GetText() : nullptr;
    if (text == nullptr || std::string_view(text).find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return "";
    }
    return text;
}

}  // namespace

SplitResult SplitHandlingFile(const std::string& input, const fs::path& outputFolder) {
    SplitResult result;
    XMLDocument source;
    const std::optional<std::string> read = ReadToolInput(input, result.error);
    if (!read) {
        return result;
    }
    const std::string& text = *read;
    // The limits of a pack in the library: the game's own data fits them.
    if (const auto problem = XmlStructure::Problem(text, {kMaxHandlingPackNodes, kMaxHandlingFileAttributes})) {
        result.error = *problem;
        return result;
    }
    if (source.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        result.error = FieldValues::XmlErrorDetails(source);
        return result;
    }
    result.loaded = true;

    std::vector<const XMLElement*> definitions;
    for (const XMLElement* top = source.FirstChildElement(); top != nullptr; top = top->NextSiblingElement()) {
        const char* type = top->Attribute("type");
        if (std::strcmp(top->Name(), "Item") == 0 && type != nullptr && std::strcmp(type, "CHandlingData") == 0) {
            definitions.push_back(top);  // a file of one definition
        } else {
            CollectDefinitions(*top, definitions);
        }
    }
    if (definitions.empty()) {
        return result;
    }
    std::error_code error;
    fs::create_directories(outputFolder, error);
    if (!fs::is_directory(outputFolder, error)) {
        result.error = fmt::format("cannot create the folder {}", outputFolder.string());
        return result;
    }

    // The next number to try for each file stem: a pack of thousands of one name does not try
    // every taken name again for each of them.
    std::map<std::string, int> nextNumber;
    for (const XMLElement* definition : definitions) {
        const std::string name = HandlingNameOf(*definition);
        if (name.empty()) {
            result.problems.push_back(
                fmt::format("line {}: the definition has no handlingName and was not written", definition->GetLineNum()));
            continue;
        }
        if (XmlStructure::MoreTagsThan(*definition, kMaxHandlingFileNodes)) {
            result.problems.push_back(fmt::format("line {}: {} holds more than {} tags and was not written",
                                                  definition->GetLineNum(), name, kMaxHandlingFileNodes));
            continue;
        }
        XMLDocument copy;
        copy.InsertEndChild(definition->DeepClone(&copy));
        tinyxml2::XMLPrinter printer;
        copy.Print(&printer);
        const std::size_t size = static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);

        // The whole definition is written beside its final name first, and only a complete file
        // takes a name, never one that exists already.
        const std::string stem = SafeFileStem(name);
        const std::string_view bytes(printer.CStr(), size);
        std::optional<SafeFile::TemporaryFile> temporary;
        fs::path path;
        SafeFile::Outcome placed{SafeFile::Status::TargetExists, "every name is taken", {}};
        bool already = false;
        int& number = nextNumber.try_emplace(stem, 1).first->second;
        for (const int last = number + 10000; number <= last; ++number) {
            path = outputFolder / (number == 1 ? stem + ".xml" : fmt::format("{}_{}.xml", stem, number));
            if (SameContent(path, bytes)) {
                already = true;
                break;
            }
            if (!temporary) {
                temporary.emplace(SafeFile::TemporaryFile::Write(outputFolder.string(), stem, bytes, SafeFile::Mode::Text));
                if (!temporary->Ready()) {
                    break;
                }
            }
            placed = temporary->PlaceAs(path.string(), Platform::ExistingFile::Keep);
            if (placed.status != SafeFile::Status::TargetExists) {
                break;
            }
        }
        if (already) {
            ++number;
            ++result.kept;
            continue;
        }
        if (temporary && !temporary->Ready()) {
            result.problems.push_back(fmt::format("{}: {}", name, temporary->Result().error));
            continue;
        }
        if (placed) {
            ++number;
        }
        if (!placed) {
            result.problems.push_back(fmt::format("{}: no new file could be created ({})", name, placed.error));
            continue;
        }
        result.written.push_back({name, path});
    }
    return result;
}

}  // namespace HandlingTool
