/*
 * Reads one XML file whole, gathers pointers to the handling definitions in it and writes each
 * named one to a new file of its own. The pointers lead into the parsed source document, so that
 * document has to stay alive and unchanged until the last definition is copied. Trouble with the
 * input or the output folder ends the run through result.error, while trouble with a single
 * definition goes to result.problems and the loop carries on.
 */
#include "tools/handling/split.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "files/field_values.h"
#include "files/safe_file_name.h"
#include "files/handling_reader.h"
#include "files/xml_structure.h"
#include "script/safe_file.h"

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

std::string HandlingNameOf(const XMLElement& definition) {
    const XMLElement* name = definition.FirstChildElement("handlingName");
    // GetText gives null for an element without text, so an empty handlingName ends up as "" just
    // like a missing one.
    const char* text = name != nullptr ? name->GetText() : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

SplitResult SplitHandlingFile(const std::string& input, const fs::path& outputFolder) {
    SplitResult result;
    XMLDocument source;
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        // Loads by name to get the XML library's own account of the failure; the plain message
        // covers the case where this second try succeeds.
        source.LoadFile(input.c_str());
        result.error = source.Error() ? FieldValues::XmlErrorDetails(source) : fmt::format("cannot open {}", input);
        return result;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The game's own data runs to megabytes, so only the attributes on one element are limited:
    // the XML library's cost grows with their square.
    if (const auto problem = XmlStructure::Problem(text, {0, kMaxHandlingFileAttributes})) {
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
        CollectDefinitions(*top, definitions);
    }
    if (definitions.empty()) {
        return result;
    }
    std::error_code error;
    // The error of this call is passed over because the is_directory test below decides.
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
        // A tinyxml2 node belongs to one document, so the clone is made inside copy before it is
        // inserted there.
        copy.InsertEndChild(definition->DeepClone(&copy));
        tinyxml2::XMLPrinter printer;
        copy.Print(&printer);
        // CStrSize counts the closing null: 101 means 100 characters to write.
        const std::size_t size = static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);

        // The whole definition is written beside its final name first, and only a complete file
        // takes a name, never one that exists already.
        const std::string stem = SafeFileStem(name);
        SafeFile::TemporaryFile temporary = SafeFile::TemporaryFile::Write(
            outputFolder.string(), stem, std::string_view(printer.CStr(), size), SafeFile::Mode::Text);
        if (!temporary.Ready()) {
            result.problems.push_back(fmt::format("{}: {}", name, temporary.Result().error));
            continue;
        }
        fs::path path;
        SafeFile::Outcome placed;
        // Two definitions with stem "a" become a.xml and a_2.xml. Only a taken name leads to
        // another try; success or a different failure ends the loop.
        for (int number = 1; number <= 10000; ++number) {
            path = outputFolder / (number == 1 ? stem + ".xml" : fmt::format("{}_{}.xml", stem, number));
            placed = temporary.PlaceAs(path.string(), Platform::ExistingFile::Keep);
            if (placed.status != SafeFile::Status::TargetExists) {
                break;
            }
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
