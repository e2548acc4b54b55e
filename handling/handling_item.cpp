/*
 * Builds shared texts with their search form, shortens long names for display, and moves handling
 * definitions from one item to another. A text is filled in completely before it is published as
 * const, so later copies share one block and nothing writes to it again. The moves of both item
 * types copy the plain record fields through the base class and exchange the owned members for
 * empty ones.
 */
#include "handling/handling_item.h"

#include <ostream>
#include <utility>

namespace VARN {

SharedText::SharedText(std::string text) {
    if (text.empty()) {
        return;  // the empty text holds nothing, so that every empty one is alike
    }
    auto held = std::make_shared<Held>();
    // The folded copy has to be made before the text is moved away below.
    held->folded = text;
    for (char& c : held->folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    held->text = std::move(text);
    text_ = std::move(held);
}

const std::string& SharedText::Empty() {
    // Being static, it outlives every caller, so str() can return a reference even when no text is
    // held.
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

std::string ShownHandlingName(std::string_view name) {
    if (name.size() <= kMostShownNameBytes) {
        return std::string(name);
    }
    std::size_t cut = kMostShownNameBytes;
    // name[cut] is the first byte left out; while it is a UTF-8 continuation byte (10xxxxxx), the
    // cut would split a character. With a two-byte character at bytes 63 and 64, cut goes from 64
    // to 63, and the result is 63 bytes plus the dots.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut)) + "...";
}

// Being noexcept lets a growing vector move its items instead of copying them.
CCarHandlingDataItem::CCarHandlingDataItem(CCarHandlingDataItem&& other) noexcept
    : CCarHandlingData(other), Absent(other.Absent), AdvancedDataItems(std::exchange(other.AdvancedDataItems, {})) {}

CCarHandlingDataItem& CCarHandlingDataItem::operator=(CCarHandlingDataItem&& other) noexcept {
    if (this != &other) {
        CCarHandlingData::operator=(other);
        Absent = other.Absent;
        AdvancedDataItems = std::exchange(other.AdvancedDataItems, {});
    }
    return *this;
}

// The source keeps its record fields, but its emptied Name marks it as unusable.
CHandlingDataItem::CHandlingDataItem(CHandlingDataItem&& other) noexcept : CHandlingData(other) {
    TakeOver(other);
}

CHandlingDataItem& CHandlingDataItem::operator=(CHandlingDataItem&& other) noexcept {
    if (this != &other) {
        CHandlingData::operator=(other);
        TakeOver(other);
    }
    return *this;
}

// std::exchange leaves each source member empty, which a plain move does not promise for strings.
void CHandlingDataItem::TakeOver(CHandlingDataItem& other) noexcept {
    // A member added to the item needs a line here too: otherwise move construction leaves it at
    // its default and move assignment keeps the target's old value.
    Name = std::exchange(other.Name, {});
    FileName = std::exchange(other.FileName, {});
    Description = std::exchange(other.Description, {});
    UnreadFields = std::exchange(other.UnreadFields, {});
    Absent = std::exchange(other.Absent, 0);
    AIHandlingText = std::exchange(other.AIHandlingText, {});
    BikeItems = std::exchange(other.BikeItems, {});
    FlyingItems = std::exchange(other.FlyingItems, {});
    SpecialFlightItems = std::exchange(other.SpecialFlightItems, {});
    BoatItems = std::exchange(other.BoatItems, {});
    SeaPlaneItems = std::exchange(other.SeaPlaneItems, {});
    SubmarineItems = std::exchange(other.SubmarineItems, {});
    TrailerItems = std::exchange(other.TrailerItems, {});
    CarItems = std::exchange(other.CarItems, {});
}

// Advanced-data entries inside the car items are not counted.
std::size_t CHandlingDataItem::SubItemCount() const {
    return BikeItems.size() + FlyingItems.size() + SpecialFlightItems.size() + BoatItems.size() +
           SeaPlaneItems.size() + SubmarineItems.size() + TrailerItems.size() + CarItems.size();
}

}  // namespace VARN
