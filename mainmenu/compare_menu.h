#pragma once
// The compare menu, "CompareMenu", opened from the load menu: the fields that applying the
// highlighted file would write with another value than the vehicle's, one row each, labelled as
// the edit menus label them, "VEHICLE -> FILE" in the files' units, in record order. Enter on a
// row applies that field alone. The load menu's "Differs from this vehicle in N fields" counts the
// same rows, so the two always agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handling/handling_data.h"
#include "handling/handling_item.h"
#include "handling/original_handling.h"
#include "mainmenu/changes_menu.h"

inline constexpr const char* kCompareMenuName = "CompareMenu";

// What applying a file would change on a record: the file applied to copies of the record and its
// sub-handling records, by the apply's own code, compared field by field with the record.
class FileComparison {
public:
    // Compares `item` with `record` as it stands; reuses its storage.
    void Compare(const VARN::CHandlingData& record, const VARN::CHandlingDataItem& item);
    // The fields that differ, in record order.
    const std::vector<FieldChange>& Rows() const { return rows_; }
    // A row's label and its "VEHICLE -> FILE" value.
    void Describe(const VARN::CHandlingData& record, const FieldChange& row, std::string& label,
                  std::string& value) const;
    // Writes the file's value of the row's field alone into `record`, with the words stored
    // beside it, and moves the live vehicle's centre of mass when that was the field.
    void ApplyField(VARN::CHandlingData& record, const FieldChange& row, std::int32_t vehicle) const;

private:
    OriginalHandlingCopy applied_;
    std::vector<FieldChange> rows_;
};

// Opens the compare menu on a copy of `item`, from the load menu.
void OpenCompareMenu(const VARN::CHandlingDataItem& item);

// The menu function of "CompareMenu".
void UpdateCompareMenu();

// Drops the compared file, as a fresh process starts.
void ForgetCompareMenu();
