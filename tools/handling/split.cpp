#include "tools/handling/split.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/safe_file_name.h"

namespace fs = std::filesystem;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace HandlingTool {

namespace {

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

std::string HandlingNameOf(const XMLElement& definition) {
    const XMLElement* name = definition.FirstChildElement("handlingName");
    const char* text = name != nullptr ? name->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// Creates the file only when nothing exists at the path yet.
std::FILE* CreateNew(const fs::path& path) { return std::fopen(path.string().c_str(), "wx"); }

}  // namespace

SplitResult SplitHandlingFile(const std::string& input, const fs::path& outputFolder) {
    SplitResult result;
    XMLDocument source;
    if (source.LoadFile(input.c_str()) != tinyxml2::XML_SUCCESS) {
        result.error = FieldValues::XmlErrorDetails(source);
        return result;
    }
    result.loaded = true;

    std::vector<const XMLElement*> definitions;
    for (const XMLElement* top = source.FirstChildElement(); top != nullptr; top = top->NextSiblingElement()) {
        CollectDefinitions(*top, definitions);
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

    for (const XMLElement* definition : definitions) {
        const std::string name = HandlingNameOf(*definition);
        if (name.empty()) {
            result.problems.push_back(
                fmt::format("line {}: the definition has no handlingName and was not written", definition->GetLineNum()));
            continue;
        }
        XMLDocument copy;
        copy.InsertEndChild(definition->DeepClone(&copy));
        tinyxml2::XMLPrinter printer;
        copy.Print(&printer);
        const std::size_t size = static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);

        const std::string stem = SafeFileStem(name);
        std::FILE* file = nullptr;
        fs::path path;
        int lastError = 0;
        for (int number = 1; number <= 10000 && file == nullptr; ++number) {
            path = outputFolder / (number == 1 ? stem + ".xml" : fmt::format("{}_{}.xml", stem, number));
            errno = 0;
            file = CreateNew(path);
            lastError = errno;
            if (file == nullptr && lastError != EEXIST) {
                break;
            }
        }
        if (file == nullptr) {
            result.problems.push_back(fmt::format("{}: no new file could be created ({})", name, std::strerror(lastError)));
            continue;
        }
        const bool written = std::fwrite(printer.CStr(), 1, size, file) == size;
        if (std::fclose(file) != 0 || !written) {
            result.problems.push_back(fmt::format("{}: writing {} failed", name, path.string()));
            continue;
        }
        result.written.push_back({name, path});
    }
    return result;
}

}  // namespace HandlingTool
