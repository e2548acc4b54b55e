/*
 * Converts handling numbers between file units and a game record's words, as each table entry
 * directs. ReadFields fills an item through SnapshotValue and ShownValue; WriteFields goes back
 * through StoreValue, which also sets the word derived from the field. Item and record share the
 * same offsets, so one entry serves both sides. No state is kept between calls. StoreValue leaves
 * the traction curve's span alone, so code that stores one end of the curve by itself must call
 * StoreSpan afterwards.
 */
#include "handling/handling_schema.h"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "handling/finite_ratio.h"
#include "script/log.h"

namespace HandlingSchema {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;


// `value` when finite, else 0, said where the report says; the name of what was computed is
// made only then, so that an edit frame allocates nothing.
float Finite(float value, const Report& report, std::string_view before, std::string_view name,
             std::string_view after = {}) {
    if (std::isfinite(value)) {
        return value;
    }
    std::string what;
    what.append(before).append(name).append(after);
    // The view points into the local string, so the callback must not keep it after returning.
    if (report.tell != nullptr) {
        report.tell(what);
    }
    return FiniteValue(value, report.context, what);
}

}  // namespace

const Field& NoSuchField() { return kMain[0]; }

const Field* FindIn(std::span<const Field> table, std::string_view name) {
    for (const Field& f : table) {
        if (name == f.name) {
            return &f;
        }
    }
    return nullptr;
}

// Component 1 of a vector lies 4 bytes past its offset. The component is not checked against the
// field's size: keep it below 3 for a vector and 0 for a float.
float ItemValue(const Field& field, const void* item, std::size_t component) {
    return FloatAt(item, field.offset + component * sizeof(float));
}

float ShownValue(const Field& field, const void* record, std::size_t component) {
    const float word = FloatAt(record, field.offset + component * sizeof(float));
    switch (field.unit) {
    case Unit::Scaled: return word * field.factor;
    case Unit::Degrees: return static_cast<float>(static_cast<double>(word) * kDegreesPerRadian);
    case Unit::FrontShare: return word * 0.5f;
    case Unit::DriveBias: {
        const float rear = FloatAt(record, field.derivedOffset);
        // The own word alone is ambiguous: front 1 with rear 1 is an even split and reads 0.5,
        // while front 1 with rear 0 is pure front drive and reads 1.
        if (word == 1.0f && rear == 0.0f) {
            return 1.0f;
        }
        if (word == 0.0f && rear == 1.0f) {
            return 0.0f;
        }
        return word * 0.5f;
    }
    case Unit::AsStored: break;
    }
    return word;
}

float SnapshotValue(const Field& field, const void* record, std::string_view tag) {
    if (field.derived != Derived::Percent) {
        return ShownValue(field, record);
    }
    // The field's own word is ignored here: a ratio of 1.25 reads as 80 whatever that word holds.
    const float ratio = FloatAt(record, field.derivedOffset);
    const float value = 100.0f / ratio;
    if (std::isfinite(value)) {
        return value;
    }
    Logger::Write(LogLevel::Warning, fmt::format("[Get handling] [{}] Submerged ratio {} gives no percentage; {} read as 0",
                                                 tag, ratio, field.name));
    return 0.0f;
}

std::optional<float> StoredWordOf(const Field& field, float value) {
    switch (field.unit) {
    // StoreValue and SameStored both come through this multiplication, so a comparison rounds
    // exactly as the store does. With factor 10, a file value of 1.5 becomes about 0.15.
    case Unit::Scaled: return value * (1.0f / field.factor);
    case Unit::Degrees: return static_cast<float>(static_cast<double>(value) * kRadiansPerDegree);
    case Unit::FrontShare: return value + value;
    default: return std::nullopt;
    }
}

// The derived offset does not move with the component, so a vector field cannot have a derived
// word of its own per component; the tables give vectors none.
void StoreValue(const Field& field, void* record, float value, const Report& report, std::size_t component) {
    float& word = FloatAt(record, field.offset + component * sizeof(float));
    switch (field.unit) {
    case Unit::AsStored: word = value; break;
    case Unit::Scaled:
    case Unit::Degrees: word = *StoredWordOf(field, value); break;
    case Unit::DriveBias:
        if (value == 1.0f || value == 0.0f) {
            const bool front = value == 1.0f;
            word = front ? 1.0f : 0.0f;
            FloatAt(record, field.derivedOffset) = front ? 0.0f : 1.0f;
            return;
        }
        // Any other bias is stored as a plain share: 0.3 gives front 0.6 and rear 1.4.
        [[fallthrough]];
    case Unit::FrontShare:
        // Doubling a huge share gives an infinite word, which neither the game's physics nor a
        // handling file can take.
        word = Finite(value + value, report, "2 * ", field.name);
        FloatAt(record, field.derivedOffset) = Finite((1.0f - value) * 2.0f, report, "2 * (1 - ", field.name, ")");
        return;
    }
    switch (field.derived) {
    // The inverse follows the converted word, not the file number: a 40 degree lock is stored as
    // about 0.698 radians, and its inverse as about 1.432.
    case Derived::Inverse: FloatAt(record, field.derivedOffset) = Finite(1.0f / word, report, "1 / ", field.name); break;
    case Derived::Percent: FloatAt(record, field.derivedOffset) = Finite(100.0f / value, report, "100 / ", field.name); break;
    case Derived::Scaled: FloatAt(record, field.derivedOffset) = value * field.derivedFactor; break;
    case Derived::None:
    case Derived::RearShare: break;
    }
}

bool SameStored(const Field& field, float a, float b) {
    switch (field.unit) {
    case Unit::Scaled:
        // Two numbers may round to one own word and still differ in the derived word, so both are
        // compared.
        return *StoredWordOf(field, a) == *StoredWordOf(field, b) &&
               (field.derived != Derived::Scaled || a * field.derivedFactor == b * field.derivedFactor);
    case Unit::Degrees: return *StoredWordOf(field, a) == *StoredWordOf(field, b);
    // NaN equals nothing, itself included, so two NaN values count as different.
    default: return a == b;
    }
}

void StoreSpan(void* record, const Report& report) {
    const float max = FloatAt(static_cast<const void*>(record), kTractionCurveMax.offset);
    const float min = FloatAt(static_cast<const void*>(record), kTractionCurveMin.offset);
    // Ends of 2.5 and 2.0 give 2; equal ends divide by zero and take the reporting path below.
    if (const float span = 1.0f / (max - min); std::isfinite(span)) {
        FloatAt(record, kSpanOffset) = span;
        return;
    }
    const std::string what = fmt::format("1 / ({} - {})", kTractionCurveMax.name, kTractionCurveMin.name);
    if (report.tell != nullptr) {
        report.tell(what);
    }
    FloatAt(record, kSpanOffset) = FiniteValue(1.0f / (max - min), report.context, what);
}

void CopyWords(const Field& field, void* to, const void* from) {
    std::memcpy(static_cast<std::uint8_t*>(to) + field.offset, static_cast<const std::uint8_t*>(from) + field.offset,
                field.size);
}

// Only own words are filled in; the item's derived words and span stay as they were, and
// WriteFields never reads them.
void ReadFields(std::span<const Field> table, void* item, const void* record, std::string_view tag) {
    for (const Field& f : table) {
        switch (f.form) {
        case Form::Float: FloatAt(item, f.offset) = SnapshotValue(f, record, tag); break;
        case Form::Vector:
            for (std::size_t c = 0; c < 3; ++c) {
                FloatAt(item, f.offset + c * sizeof(float)) = ShownValue(f, record, c);
            }
            break;
        default: CopyWords(f, item, record); break;
        }
    }
}

void WriteFields(std::span<const Field> table, void* record, const void* item, const Report& report) {
    for (const Field& f : table) {
        switch (f.form) {
        case Form::Float: StoreValue(f, record, FloatAt(item, f.offset), report); break;
        case Form::Vector:
            for (std::size_t c = 0; c < 3; ++c) {
                StoreValue(f, record, FloatAt(item, f.offset + c * sizeof(float)), report, c);
            }
            break;
        default: CopyWords(f, record, item); break;
        }
        // The maximum comes earlier in the table, so both ends are new by now; at the maximum, the
        // span would still use the old minimum.
        if (f.span == SpanEnd::Min) {
            StoreSpan(record, report);
        }
    }
}

}  // namespace HandlingSchema
