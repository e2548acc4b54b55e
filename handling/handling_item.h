#pragma once
// The editor's own value copies of handling definitions, in the units of the handling files.
//
// Contents
//   1. The eight sub-items
//   2. SharedText
//   3. CHandlingDataItem
//
// Each item derives from the game-layout mirror of its record, so every file field sits at the
// same offset as in the game's record; but the value is in file units (degrees, km/h, front
// shares between 0 and 1). Fields without a file counterpart (derived values, not-used room, the
// name hash, table and array pointers, counts) stay zero in every item the editor builds.
//
// Items are plain values: zero-filled on construction, deep-copied, and on a move the source's
// strings and vectors are left empty. Unlike game records they carry no game virtual table, so
// an item answers its handling type with its own GetHandlingType(); VARN::GetHandlingType(ptr)
// is for game records and refuses items at compile time.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "handling/handling_data.h"

namespace VARN {

// Each item says which file fields it holds in a word named Absent: bit i set means the record's
// i-th field, in the order of its schema table (handling/handling_schema.h), was not in the
// file, so applying the item keeps the vehicle's own value for it. Every table has fewer than 64
// fields. An item taken from a vehicle, and one read from a complete file, have it 0.

// ---- 1. Sub-items -------------------------------------------------------------------------

// A bike sub-handling record in file units.
struct CBikeHandlingDataItem : CBikeHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_BIKE; }
};

// A flying or vertical-flying record; its type is its own handlingType field (0 when a file
// named no known type).
struct CFlyingHandlingDataItem : CFlyingHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return handlingType; }
};

// A special-flight record.
struct CSpecialFlightHandlingDataItem : CSpecialFlightHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_SPECIALFLIGHT; }
};

// A boat record.
struct CBoatHandlingDataItem : CBoatHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_BOAT; }
};

// A seaplane record.
struct CSeaPlaneHandlingDataItem : CSeaPlaneHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_SEAPLANE; }
};

// A submarine record.
struct CSubmarineHandlingDataItem : CSubmarineHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_SUBMARINE; }
};

// A trailer record.
struct CTrailerHandlingDataItem : CTrailerHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    std::int32_t GetHandlingType() const { return HANDLING_TYPE_TRAILER; }
};

// A car record. Its advanced data lives only in AdvancedDataItems; the inherited AdvancedData
// pointer and count stay zero.
struct CCarHandlingDataItem : CCarHandlingData {
    std::uint64_t Absent = 0;  // the fields the file does not hold, as above
    // The entries the file holds: every entry of a complete file; of a file that sets only
    // some fields, the entries it sets, each whole.
    std::vector<CAdvancedData> AdvancedDataItems;

    CCarHandlingDataItem() = default;
    CCarHandlingDataItem(const CCarHandlingDataItem&) = default;
    // Takes the advanced data over and leaves the source's vector empty.
    CCarHandlingDataItem(CCarHandlingDataItem&& other) noexcept;
    CCarHandlingDataItem& operator=(const CCarHandlingDataItem&) = default;
    CCarHandlingDataItem& operator=(CCarHandlingDataItem&& other) noexcept;
    ~CCarHandlingDataItem() = default;

    std::int32_t GetHandlingType() const { return HANDLING_TYPE_CAR; }
};

// Items have no game table to ask; their own GetHandlingType() answers.
std::int32_t GetHandlingType(const CBikeHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CFlyingHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CSpecialFlightHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CBoatHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CSeaPlaneHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CSubmarineHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CTrailerHandlingDataItem*) = delete;
std::int32_t GetHandlingType(const CCarHandlingDataItem*) = delete;

// ---- 2. SharedText ------------------------------------------------------------------------

// A text that never changes once made, shared by every copy: all the definitions of one file
// hold its description, and a pack may hold thousands of definitions and a megabyte of
// description. Alongside the text it keeps the text with ASCII letters lowered, made once, so
// that a search never folds it again.
class SharedText {
public:
    // Implicit both ways: a description is given and read wherever a string was.
    SharedText() = default;
    SharedText(std::string text);
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? text_->text : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    // The text with the ASCII letters A to Z lowered, byte for byte as long as the text.
    std::string_view Folded() const { return text_ ? std::string_view(text_->folded) : std::string_view(); }

    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    // What tells one made text from another: equal for copies of one, null for the empty text.
    const void* Identity() const { return text_.get(); }

    friend bool operator==(const SharedText& a, std::string_view b) { return std::string_view(a.str()) == b; }

private:
    struct Held {
        std::string text;
        std::string folded;
    };
    static const std::string& Empty();

    std::shared_ptr<const Held> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

// The most bytes of a handling name from a file that a text (a row, a notification, a log line)
// shows: a name is a few dozen characters, and one of a hostile file's half a million would make
// each of them as large, and every frame that draws it as slow.
inline constexpr std::size_t kMostShownNameBytes = 64;
// The name as texts show it: cut where a character begins and ended with "..." when longer.
std::string ShownHandlingName(std::string_view name);

// ---- 3. CHandlingDataItem -----------------------------------------------------------------

// One handling definition: the main record in file units, where it came from, and its
// sub-records. Wherever the eight vectors are walked, it is in the order declared here.
struct CHandlingDataItem : CHandlingData {
    std::string Name;         // the handling name; empty means "no usable definition"
    std::string FileName;     // file it was read from, with extension, without folders
    SharedText Description;   // the file's optional description, one for all its definitions
    // Main fields the file holds but that could not be read (missing or not a number); they
    // read as 0, and applying the item leaves them as the vehicle has them.
    std::vector<std::string> UnreadFields;
    std::uint64_t Absent = 0;  // the main fields the file does not hold, as above
    // The AIHandling text as the file wrote it, for showing a name the game does not know (the
    // record keeps only its hash); empty for a definition taken from the game, and for a text of
    // more than 64 bytes.
    std::string AIHandlingText;
    std::vector<CBikeHandlingDataItem> BikeItems;
    std::vector<CFlyingHandlingDataItem> FlyingItems;
    std::vector<CSpecialFlightHandlingDataItem> SpecialFlightItems;
    std::vector<CBoatHandlingDataItem> BoatItems;
    std::vector<CSeaPlaneHandlingDataItem> SeaPlaneItems;
    std::vector<CSubmarineHandlingDataItem> SubmarineItems;
    std::vector<CTrailerHandlingDataItem> TrailerItems;
    std::vector<CCarHandlingDataItem> CarItems;

    CHandlingDataItem() = default;
    CHandlingDataItem(const CHandlingDataItem&) = default;
    // Copies the record fields, takes strings and vectors over and leaves the source's empty.
    CHandlingDataItem(CHandlingDataItem&& other) noexcept;
    CHandlingDataItem& operator=(const CHandlingDataItem&) = default;
    CHandlingDataItem& operator=(CHandlingDataItem&& other) noexcept;
    ~CHandlingDataItem() = default;

    // How many sub-items the eight vectors hold together.
    std::size_t SubItemCount() const;

private:
    void TakeOver(CHandlingDataItem& other) noexcept;
};

}  // namespace VARN
