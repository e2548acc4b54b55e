#pragma once
// A handling definition's fields by the names the handling files give them, record by record:
// the main record and each kind of sub-handling record, every field with the form a file writes
// it in, read and set in file units on the game's definitions. A vector's components are
// name.x, name.y, name.z. Which stored bytes a field decides is asked of the game's own record
// building (StoredWordsOf), never written down beside it, so a test that walks the fields holds
// a record against what the game would store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/handling_records.h"

namespace Sim {

// The records a handling file describes: the main record and the kinds of sub-handling record.
enum class RecordKind { Main, Bike, Flying, Boat, SeaPlane, Submarine, Trailer, Car, SpecialFlight };

// How a file writes a field.
enum class FileForm {
    Float,            // value="1.5"
    VectorComponent,  // one of the x, y, z attributes of a vector element
    Int,              // value="12", a signed integer
    Gears,            // value="6", kept in one byte
    Flags,            // element text: a 32-bit word in hexadecimal
    ClassName,        // element text: the AI class, stored as its hash
    TypeName,         // element text: a handling type's name
};

struct FileFieldInfo {
    std::string_view name;  // "fMass", "vecCentreOfMassOffset.x", "handlingType"
    FileForm form;
    RecordKind kind;
    // The game's definition member, reached through these (the definition of the field's kind).
    double (*get)(const void* def);
    void (*set)(void* def, double value);

    // The element a file holds the field in, and the attribute holding its value: "x", "y" or
    // "z" for a vector component, "value" for a number, "" for a field written as the element's
    // text.
    std::string_view Element() const;
    std::string_view Attribute() const;
    bool IsText() const { return form == FileForm::Flags || form == FileForm::ClassName || form == FileForm::TypeName; }
};

// Every field of a record kind, in the order the game's files give them.
std::span<const FileFieldInfo> FileFields(RecordKind kind);
// The field of that name (as FileFieldInfo::name), or null.
const FileFieldInfo* FindFileField(RecordKind kind, std::string_view name);

// The class a file's Item names the record by: "CHandlingData", "CBikeHandlingData", ...
std::string_view RecordClassName(RecordKind kind);
// The kind of a sub-handling entry; nothing for a null entry and for the kinds no file
// describes (a train's, a weapon's).
std::optional<RecordKind> KindOf(const SubDef& sub);
// A handling type's name as the files give it ("HANDLING_TYPE_FLYING"); "" for another number.
std::string_view HandlingTypeName(int type);

// A field's value in file units: degrees, km/h, front shares, an integer's or a flag word's
// number, a class name's hash, a type name's number. The sub-handling forms take the entry whose
// kind the field is of (any other gives 0 and sets nothing).
double FileNumber(const HandlingDef& def, const FileFieldInfo& field);
double FileNumber(const SubDef& sub, const FileFieldInfo& field);
void SetFileNumber(HandlingDef& def, const FileFieldInfo& field, double value);
void SetFileNumber(SubDef& sub, const FileFieldInfo& field, double value);
// A class name's text: the AI class a file names (what the game hashes).
std::string FileText(const HandlingDef& def, const FileFieldInfo& field);
// A class name set by its text (the main record's AIHandling); false for any other field.
bool SetFileText(HandlingDef& def, const FileFieldInfo& field, const std::string& text);

// A span of a stored record's bytes.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
    // A word the game works out for itself as it loads a definition (the inverse mass, a working
    // copy of the brake force) and never takes from a changed field afterwards.
    bool atLoadOnly = false;
};

// The stored bytes a field decides, in offset order: the game builds the record with the field at
// several values and the bytes that moved are the field's, a word derived from it (an inverse, a
// rear share, the traction curve's span from either end) among them. `def` or `sub` gives the
// other fields' values.
std::vector<ByteRange> StoredWordsOf(const HandlingDef& def, const FileFieldInfo& field);
std::vector<ByteRange> StoredWordsOf(const SubDef& sub, const FileFieldInfo& field);

// The record as the game stores it: the main record's bytes up to its sub-handling array, or the
// whole sub-handling record (a car's without its advanced-data entries).
std::vector<std::uint8_t> StoredBytes(const HandlingDef& def);
std::vector<std::uint8_t> StoredBytes(const SubDef& sub);
// A car record's advanced-data entries as the game stores them, back to back; empty for an entry
// of another kind.
std::vector<std::uint8_t> StoredAdvancedBytes(const SubDef& sub);

// Sets a numeric main field, in file units (integers take the value's whole part); the menu's
// names of the seat offsets ("vecSeatOffsetDistX") are taken too. False for a name the definition
// has no number for.
bool SetFileField(HandlingDef& def, std::string_view name, float value);
// The value of a numeric main field, in file units; nothing for an unknown name.
std::optional<float> FileField(const HandlingDef& def, std::string_view name);

}  // namespace Sim
