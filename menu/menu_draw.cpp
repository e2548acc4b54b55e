// Tessel's drawing: the primitives behind the five layers, text measuring, fitting and wrapping,
// the footer, the details and extras panels, and the button legend.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "menu/menu.h"
#include "menu/menu_natives.h"
#include "menu/scaleform.h"
#include "script/host.h"

namespace Tessel {

namespace {

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
// 16:9 as a fraction. drawOptionPlusImage shifts its picture sideways only when the aspect is
// above this.
constexpr float kWideAspect = 1.7777778f;

// These are std::string objects because drawSprite takes its names by const std::string reference;
// a literal would build a temporary string at each call. kNoTexture stands in when a texture index
// lies outside the arrays.
const std::string kCommonMenu = "commonmenu";
const std::string kArrowLeft = "arrowleft";
const std::string kArrowRight = "arrowright";
const std::string kNoTexture;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Words are split at every space: two in a row give an empty word, a trailing one no extra
// word. A word starts a new line when it would make the line wider than the maximum; lines keep
// their trailing space, and a first word wider than the maximum leaves an empty first line. With
// `breakWords`, a word wider than a whole line (a file name has no spaces) is broken between
// characters instead, filling the line it starts on and the next ones, so that no line runs past
// the maximum; a line so narrow that no character fits takes one anyway. At most `lineLimit`
// lines are emitted; true when the text had more.
template <typename Measure, typename Emit>
bool WrapWordsUpTo(std::string_view text, float maxWidth, std::size_t lineLimit, std::string& line, Measure&& measure,
                   Emit&& emit, bool breakWords = false) {
    line.clear();
    std::size_t emitted = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t wordStart = start;
        const std::size_t wordEnd = space == std::string_view::npos ? text.size() : space;
        start = space == std::string_view::npos ? text.size() : space + 1;
        const bool last = start >= text.size();
        const float wordWidth = wordEnd > wordStart ? measure(text.data() + wordStart, wordEnd - wordStart) : 0.0f;
        const float lineWidth = line.empty() ? 0.0f : measure(line.data(), line.size());
        if (breakWords && wordWidth > maxWidth) {
            // Whether the line with the word's bytes [at, end) appended fits.
            const auto fits = [&](std::size_t at, std::size_t end) {
                const std::size_t had = line.size();
                line.append(text, at, end - at);
                const bool fit = measure(line.data(), line.size()) <= maxWidth;
                line.resize(had);
                return fit;
            };
            std::size_t at = wordStart;
            while (!fits(at, wordEnd)) {
                // The longest run of whole characters from `at` that fits, found by halving.
                std::size_t good = at;
                std::size_t bad = wordEnd;
                while (bad - good > 1) {
                    std::size_t mid = good + (bad - good) / 2;
                    while (mid > good && IsContinuationByte(text[mid])) {
                        --mid;
                    }
                    if (mid == good) {
                        mid = good + 1;
                        while (mid < bad && IsContinuationByte(text[mid])) {
                            ++mid;
                        }
                        if (mid >= bad) {
                            break;
                        }
                    }
                    (fits(at, mid) ? good : bad) = mid;
                }
                if (good == at && line.empty()) {
                    good = at + 1;  // not one character fits: one goes anyway
                    while (good < wordEnd && IsContinuationByte(text[good])) {
                        ++good;
                    }
                }
                line.append(text, at, good - at);
                at = good;
                if (emitted == lineLimit) {
                    return true;
                }
                emit(line);
                ++emitted;
                line.clear();
            }
            line.append(text, at, wordEnd - at);
        } else {
            if (wordWidth + lineWidth > maxWidth) {
                if (emitted == lineLimit) {
                    return true;
                }
                emit(line);
                ++emitted;
                line.clear();
            }
            line.append(text, wordStart, wordEnd - wordStart);
        }
        line += ' ';
        if (last) {
            if (emitted == lineLimit) {
                return true;
            }
            emit(line);
        }
    }
    return false;
}

// Every line of the text, wrapped as above.
template <typename Measure, typename Emit>
void WrapWords(std::string_view text, float maxWidth, std::string& line, Measure&& measure, Emit&& emit) {
    // The highest size_t value works as no limit, so the result that reports remaining text is of
    // no use here and is dropped.
    WrapWordsUpTo(text, maxWidth, std::numeric_limits<std::size_t>::max(), line, measure, emit);
}

// Where a text of `size` bytes may be cut without splitting a character: at most `limit`.
std::size_t CharacterBoundary(const std::string& text, std::size_t limit) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to the byte
    // that starts one. With a three-byte character at 4095 and a limit of 4096, the result is
    // 4095. A text no longer than the limit is returned at its full size.
    std::size_t at = std::min(limit, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---- Primitives --------------------------------------------------------------------------------

std::uint32_t Menu::StoreText(const char* text, std::size_t length) {
    // An offset is handed out rather than a pointer because a later append may move the buffer.
    // The NUL lets StoredText give the natives a C string. Offsets hold until the frame's texts
    // are emptied.
    const auto offset = static_cast<std::uint32_t>(frameTexts_.size());
    frameTexts_.append(text, length);
    frameTexts_.push_back('\0');
    return offset;
}

void Menu::drawText(std::vector<DrawStep>& layer, const char* text, std::size_t length, std::int32_t font, float x,
                    float y, float scale, Color color, std::int32_t alignment) {
    DrawStep step;
    step.kind = DrawStep::Kind::Text;
    step.text = StoreText(text, length);
    step.font = font;
    step.alignment = alignment;
    step.x = x;
    step.y = y;
    step.scale = scale;
    step.color = color;
    // With menuX 0.5 and menuWidth 0.225 the right edge is 0.6125, so an inset of 0.0075 puts the
    // wrap end at 0.605. The other alignments leave both wrap fields at 0, and RunStep does not
    // read them.
    if (alignment == 2) {
        // Right-aligned texts end at the wrap end; x is their inset from the menu's right edge.
        step.wrapStart = Left();
        step.wrapEnd = Right() - x;
    }
    layer.push_back(step);
}

// Unlike text and sprites, rectangles take no layer argument: they all go into
// backgroundRectLayer. The rows and strips drawn with it pass the centre of the rectangle, not its
// corner.
void Menu::drawRect(float x, float y, float width, float height, Color color) {
    DrawStep step;
    step.kind = DrawStep::Kind::Rect;
    step.x = x;
    step.y = y;
    step.width = width;
    step.height = height;
    step.color = color;
    backgroundRectLayer.push_back(step);
}

void Menu::drawSprite(std::vector<DrawStep>& layer, const std::string& dict, const std::string& name, float x,
                      float y, float width, float height, float heading, Color color) {
    DrawStep step;
    step.kind = DrawStep::Kind::Sprite;
    // A sprite step uses two entries of the text store, the dictionary in the text field and the
    // texture in the name field. Both are copies, so callers may reuse their strings at once.
    step.text = StoreText(dict);
    step.name = StoreText(name);
    step.x = x;
    step.y = y;
    step.width = width;
    step.height = height;
    step.heading = heading;
    step.color = color;
    layer.push_back(step);
}

// Turns one queued step into native calls. The step's offsets point into the frame's text store,
// so it has to run before that store is emptied. The text settings apply to the next text, which
// is why they are all set before BeginDisplayedText.
void Menu::RunStep(const DrawStep& step) const {
    const Color& c = step.color;
    switch (step.kind) {
        case DrawStep::Kind::Text:
            if (step.alignment == 2) {
                Natives::SetNextTextWrap(step.wrapStart, step.wrapEnd);
            }
            Natives::SetNextTextAlignment(step.alignment);
            Natives::SetNextTextFont(step.font);
            // Font 0 draws larger than the others at the same scale.
            Natives::SetNextTextScale(0.0f, step.font == 0 ? step.scale * 0.75f : step.scale);
            Natives::SetNextTextColor(c.R, c.G, c.B, c.A);
            Natives::BeginDisplayedText();
            Natives::AddTextComponent(StoredText(step.text));
            Natives::EndDisplayedText(step.x, step.y + (step.font == 0 ? 0.003f : 0.0f));
            break;
        case DrawStep::Kind::Rect:
            Natives::DrawRectangle(step.x, step.y, step.width, step.height, c.R, c.G, c.B, c.A);
            break;
        case DrawStep::Kind::Sprite: {
            const char* dict = StoredText(step.text);
            if (Natives::TextureDictionaryLoaded(dict)) {
                Natives::DrawSpriteNative(dict, StoredText(step.name), step.x, step.y, step.width, step.height,
                                          step.heading, c.R, c.G, c.B, c.A);
            } else {
                // Shows from a later frame on, once the game has loaded it.
                Natives::RequestTextureDictionary(dict);
            }
            break;
        }
    }
}

// The copy into measured_ ends the text with a NUL, as callers often pass a piece from the middle
// of a longer string. The scale is used as given, without RunStep's three quarters for font 0;
// option texts therefore pass MeasureScale(), 0.45 * 0.75 = 0.3375 for that font.
float Menu::getTextWidth(const char* text, std::size_t length, float scale, std::int32_t font) {
    measured_.assign(text, length);
    Natives::BeginTextWidthQuery();
    Natives::AddTextComponent(measured_.c_str());
    Natives::SetNextTextFont(font);
    Natives::SetNextTextScale(scale, scale);
    return Natives::EndTextWidthQuery();
}

std::vector<std::string> Menu::splitIntoLines(float maxWidth, const std::string& text, float scale,
                                              std::int32_t font) {
    // Nothing is cached here, so each call measures every word again; texts shown frame after
    // frame go through Wrapped instead. It shares lineText_ with the other wrapping methods.
    std::vector<std::string> lines;
    WrapWords(
        text, maxWidth, lineText_,
        [&](const char* part, std::size_t length) { return getTextWidth(part, length, scale, font); },
        [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

const Menu::WrappedText& Menu::Wrapped(std::vector<WrappedText>& cache, std::size_t slot, const std::string& text,
                                       float maxWidth, float scale, std::int32_t font, std::size_t lineLimit,
                                       bool moreFollows) {
    if (cache.size() <= slot) {
        cache.resize(slot + 1);
    }
    WrappedText& wrapped = cache[slot];
    const std::size_t shown = CharacterBoundary(text, kMostShownTextBytes);
    const bool cut = shown < text.size();
    if (wrapped.valid && wrapped.cut == cut && wrapped.maxWidth == maxWidth && wrapped.scale == scale &&
        wrapped.font == font && wrapped.lineLimit == lineLimit && wrapped.moreFollows == moreFollows &&
        wrapped.source.size() == shown &&
        text.compare(0, shown, wrapped.source) == 0) {
        return wrapped;
    }
    wrapped.valid = true;
    wrapped.cut = cut;
    wrapped.maxWidth = maxWidth;
    wrapped.scale = scale;
    wrapped.font = font;
    wrapped.lineLimit = lineLimit;
    wrapped.moreFollows = moreFollows;
    wrapped.source.assign(text, 0, shown);
    wrapped.lines.clear();
    wrapped.ends.clear();
    const bool more = WrapWordsUpTo(
        wrapped.source, maxWidth, lineLimit, lineText_,
        [&](const char* part, std::size_t length) { return getTextWidth(part, length, scale, font); },
        [&](const std::string& line) {
            wrapped.lines += line;
            wrapped.ends.push_back(static_cast<std::uint32_t>(wrapped.lines.size()));
        },
        true);
    const bool full = wrapped.ends.size() == lineLimit;
    if ((more || cut || (moreFollows && full)) && !wrapped.ends.empty()) {
        const std::size_t lastStart = wrapped.ends.size() > 1 ? wrapped.ends[wrapped.ends.size() - 2] : 0;
        scratchLine_.assign(wrapped.lines, lastStart, std::string::npos);
        EndWithDots(scratchLine_, maxWidth, scale, font);
        wrapped.lines.resize(lastStart);
        wrapped.lines += scratchLine_;
        wrapped.ends.back() = static_cast<std::uint32_t>(wrapped.lines.size());
    }
    return wrapped;
}

// Trailing spaces go first so that the dots touch the last word. The method overwrites
// characterStarts_ and fittedText_, so a caller must not rely on either across the call. If not
// even the dots fit, the line still becomes "...".
void Menu::EndWithDots(std::string& line, float maxWidth, float scale, std::int32_t font) {
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    // Whole characters only; the longest start that fits with the dots, found by halving.
    characterStarts_.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            characterStarts_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const std::size_t count = characterStarts_.size();
    // Turns a number of characters into a number of bytes. For "né", three bytes with starts {0,
    // 1}, one character gives 1 and two give 3, the full size, as no start follows the last
    // character.
    auto prefixLength = [&](std::size_t characters) -> std::size_t {
        return characters < count ? characterStarts_[characters] : line.size();
    };
    auto fits = [&](std::size_t characters) {
        fittedText_.assign(line, 0, prefixLength(characters));
        fittedText_ += "...";
        return getTextWidth(fittedText_, scale, font) <= maxWidth;
    };
    std::size_t kept = count;
    if (!fits(count)) {
        std::size_t good = 0;
        std::size_t bad = count;
        // Keeps good as a length that fits, with 0 taken on trust, and bad as one that does not.
        // With 5 characters of which 3 fit, it tries 2, 3 and 4 and ends with good 3 and bad 4.
        // This relies on the width growing with the length.
        while (bad - good > 1) {
            const std::size_t middle = good + (bad - good) / 2;
            (fits(middle) ? good : bad) = middle;
        }
        kept = good;
    }
    line.resize(prefixLength(kept));
    line += "...";
}

// ---- Fitting -----------------------------------------------------------------------------------

std::string_view KeptLabelEnd(std::string_view label) {
    if (label.ends_with(kLabelMark)) {
        return kLabelMark;
    }
    if (!label.ends_with(')')) {
        return {};
    }
    const std::size_t open = label.rfind(" (");
    if (open == std::string_view::npos || open == 0 || label.size() - open > kMostKeptNoteBytes) {
        return {};
    }
    return label.substr(open);
}

void Menu::FitOptionText(const std::string& text, std::string& out, float reserved) {
    const float limit = menuWidth - 2.0f * textMargin - reserved;
    const float scale = MeasureScale();
    if (getTextWidth(text, scale, optionsFont) <= limit) {
        out = text;
        return;
    }
    const std::string_view mark = KeptLabelEnd(text);
    const std::size_t bodyLength = text.size() - mark.size();
    // Whole characters are removed, never a part of one, so the shortened text stays valid UTF-8.
    characterStarts_.clear();
    for (std::size_t i = 0; i < bodyLength; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            characterStarts_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const std::size_t count = characterStarts_.size();
    auto start = [&](std::size_t character) -> std::size_t {
        return character < count ? characterStarts_[character] : bodyLength;
    };
    // `kept` characters: the larger half from the start, the rest from the end.
    auto build = [&](std::size_t kept, std::string& into) {
        const std::size_t head = kept - kept / 2;
        into.assign(text, 0, start(head));
        into += "...";
        into.append(text, start(count - kept / 2), bodyLength - start(count - kept / 2));
        into += mark;
    };
    // The most characters that fit; found by halving, so a very long text costs a few queries.
    std::size_t fits = 0;
    std::size_t tooWide = count;
    while (tooWide - fits > 1) {
        const std::size_t middle = fits + (tooWide - fits) / 2;
        build(middle, fitTrial_);
        if (getTextWidth(fitTrial_, scale, optionsFont) <= limit) {
            fits = middle;
        } else {
            tooWide = middle;
        }
    }
    build(fits, out);
}

// Works in three stages, each used only if the one before left the title too wide: smaller steps
// of scale, then several lines, then a proportional cut of the scale. Both the title and textScale
// are results; the value textScale comes in with is not read.
void Menu::ShrinkTitleToFit(std::string& title, float& textScale, float largest) {
    const float limit = menuWidth - 2.0f * textMargin;
    float scale = largest;
    float width = getTextWidth(title, largest, titleFont);
    // The floor is 1.15 * 0.5 = 0.575. Starting from 1.15, the 50 steps end first, at about 0.65;
    // starting from 0.8, the floor ends the loop. A start at or below the floor is not shrunk here
    // at all.
    for (int reductions = 0; width > limit && scale > titleTextSize * 0.5f && reductions < 50; ++reductions) {
        scale -= 0.01f;
        width = getTextWidth(title, scale, titleFont);
    }
    if (width > limit) {
        // The wrapping reads the title through a string_view, so the result is built in a string
        // of its own and moved into the title only after the last line is out.
        std::string wrapped;
        float widest = 0.0f;
        WrapWords(
            title, limit, lineText_,
            [&](const char* part, std::size_t length) { return getTextWidth(part, length, scale, titleFont); },
            [&](const std::string& line) {
                // A word too wide for any line leaves an empty line before it: no line of its own.
                if (line.empty()) {
                    return;
                }
                widest = std::max(widest, getTextWidth(line, scale, titleFont));
                wrapped += line;
                wrapped += '\n';
            });
        if (!wrapped.empty()) {
            wrapped.pop_back();  // no line feed after the last line
        }
        title = std::move(wrapped);
        // A word wider than the header on its own (a long one-word title) is read whole only
        // smaller still: the scale the widest line fits at, as the width goes with the scale,
        // then a few steps down for the rounding of the measure.
        if (widest > limit && widest > 0.0f) {
            // For a limit of 0.215 and a widest line of 0.43, a scale of 0.65 becomes 0.325. The
            // loop below then takes at most ten steps of 0.01 and starts none once the scale is
            // down to 0.02.
            scale *= limit / widest;
            for (int steps = 0; steps < 10 && scale > 0.02f && getTextWidth(title, scale, titleFont) > limit; ++steps) {
                scale -= 0.01f;
            }
        }
    }
    textScale = scale;
}

// ---- Rows ----------------------------------------------------------------------------------------

void Menu::PrepareValue(const PendingValue& value) {
    if (value.text != nullptr) {
        valueLength_ = std::min<std::size_t>(value.text->size(), sizeof valueText_ - 1);
        std::copy_n(value.text->data(), valueLength_, valueText_);
        valueText_[valueLength_] = '\0';
        valueWidth_ = getTextWidth(valueText_, valueLength_, MeasureScale(), optionsFont);
        valueArrowWidth_ = 0.0f;
        return;
    }
    const auto shown = value.isFloat ? fmt::format_to_n(valueText_, sizeof valueText_ - 1, "{:.{}f}", value.floatValue,
                                                        value.decimals)
                                     : fmt::format_to_n(valueText_, sizeof valueText_ - 1, "{}", value.intValue);
    valueLength_ = std::min<std::size_t>(shown.size, sizeof valueText_ - 1);
    valueWidth_ = getTextWidth(valueText_, valueLength_, MeasureScale(), optionsFont);
    valueArrowWidth_ = value.arrows ? 0.025f / Natives::ScreenAspect() : 0.0f;
}

// Reads lastRow_ and the fields PrepareValue filled, so both must belong to the row just declared.
// For a row out of view it returns before it touches the value fields, which may then still hold
// another row's value.
void Menu::drawOptionValue(bool highlighted) {
    const Row& row = lastRow_;
    if (!row.visible) {
        return;
    }
    const char* text = valueText_;
    const std::size_t length = valueLength_;
    const float textWidth = valueWidth_;
    const float arrowWidth = valueArrowWidth_;
    if (arrowWidth > 0.0f) {
        const Color arrowColor = highlighted ? kBlack : kWhite;
        // Sprites are placed by their centres. With a text 0.03 wide and arrows 0.014 wide, the
        // right arrow's centre is 0.015 from the edge and the left one's 0.059, which leaves
        // exactly 0.03 between them.
        drawSprite(foregroundSpriteLayer, kCommonMenu, kArrowLeft, Right() - valueMargin - textWidth - arrowWidth,
                   row.top + 0.0175f, arrowWidth, 0.025f, 0.0f, arrowColor);
        drawSprite(foregroundSpriteLayer, kCommonMenu, kArrowRight, Right() - valueMargin, row.top + 0.0175f,
                   arrowWidth, 0.025f, 0.0f, arrowColor);
    }
    // Between the two arrows: it ends where the right arrow begins, and the left arrow ends
    // where it begins, on any screen (the arrows' width follows the aspect, the margin not).
    // Without arrows it ends half a margin from the edge.
    const float inset = arrowWidth > 0.0f ? valueMargin + arrowWidth * 0.5f : valueMargin * 0.5f;
    drawText(textLayer, text, length, optionsFont, inset, row.top, optionTextSize,
             highlighted ? highlightedTextColor : optionsTextColor, 2);
}

// ---- Footer and details ------------------------------------------------------------------------

void Menu::drawMenuDetails() {
    const std::int32_t visible = std::max(0, std::min(maxDisplay, optionCount));
    // A list longer than maxDisplay puts the footer below that many rows: 14 options with 10 shown
    // give 10 * 0.035 = 0.35 under the header. A shorter list takes the height its rows have
    // reached.
    const float footer = optionCount > maxDisplay
                             ? menuY + headerHeight + static_cast<float>(maxDisplay) * optionHeight
                             : menuY + runningHeight;
    const float footerCenter = footer + rowCenterOffset;
    drawRect(menuX, footerCenter, menuWidth, optionHeight, kBlack);

    char position[32];
    // Two 32-bit numbers with signs and the separator need at most 25 characters, so the text fits
    // the buffer and written.size is its real length. There is no NUL, hence the length passed on.
    const auto written = fmt::format_to_n(position, sizeof position - 1, "{} / {}", currentOption, optionCount);
    drawText(textLayer, position, written.size, optionsFont, valueMargin * 0.5f, footer, optionTextSize,
             titleTextColor, 2);

    const auto options = static_cast<std::size_t>(optionsTextureIndex);
    // The sign is tested as well because a negative index turns into a huge size_t. Checking
    // textureDicts alone is enough, as textureNames has the same five entries.
    const bool known = optionsTextureIndex >= 0 && options < textureDicts.size();
    drawSprite(backgroundSpriteLayer, known ? textureDicts[options] : kNoTexture,
               known ? textureNames[options] : kNoTexture, menuX,
               menuY + headerHeight + static_cast<float>(visible) * optionHeight * 0.5f, menuWidth,
               static_cast<float>(visible) * optionHeight, 0.0f, optionsRectColor);

    // The panel begins 0.0233 below the footer's centre. The footer ends 0.0175 below it, so a gap
    // of about 0.006 stays between the two.
    if (highlightedDetailCount_ > 0) {
        drawMenuDetails(highlightedDetails, highlightedDetailCount_, footerCenter + optionHeight * 0.6666667f);
    }

    // One right-pointing texture serves both directions: a heading of 90 turns it down, 270 turns
    // it up.
    auto arrow = [&](float y, float heading) {
        drawSprite(foregroundSpriteLayer, kCommonMenu, kArrowRight, menuX, y, 0.016f, 0.026f, heading, titleTextColor);
    };
    // The first option shows only the way down and the last only the way up; between them both
    // arrows stand 0.007 above and below the footer's centre. The test for 1 comes first, so a
    // list with a single option takes that branch.
    if (currentOption == 1) {
        arrow(footer + 0.0175f, 90.0f);
    } else if (currentOption != optionCount) {
        arrow(footer + 0.0105f, 270.0f);
        arrow(footer + 0.0245f, 90.0f);
    } else {
        arrow(footer + 0.0175f, 270.0f);
    }
}

namespace {

// Lines of `height` that fit between `top` and the screen's bottom edge; a screen holds a few
// dozen, whatever the settings file puts the menu at.
std::size_t LinesThatFit(float top, float height) {
    // A top of 0.79 with lines of 0.025 gives 8.4, so 8 lines. A top at or below the screen's edge
    // gives 0. The cap is applied before the conversion, so a menu placed far above the screen
    // cannot produce a huge count.
    const float room = (1.0f - top) / height;
    constexpr float kMostLines = 64.0f;
    return room >= 1.0f ? static_cast<std::size_t>(std::min(room, kMostLines)) : 0;
}

}  // namespace

void Menu::drawMenuDetails(const std::vector<std::string>& details, std::size_t count, float y) {
    const float scale = MeasureScale();
    std::size_t lines = 0;
    // Wrapped once per text, and only what the screen can show: a huge note costs a frame no
    // more than a short one.
    const std::size_t room = LinesThatFit(y, detailLineHeight);
    // All details share one supply of lines: if 5 fit and the first text takes 3, the second is
    // wrapped to at most 2. Once none is left the loop ends, and the text that used the last line
    // carries the dots for those after it.
    for (std::size_t i = 0; i < count && lines < room; ++i) {
        const WrappedText& wrapped = Wrapped(detailWraps_, i, details[i], TextRoom(), scale, optionsFont, room - lines,
                                             i + 1 < count);
        std::size_t start = 0;
        // drawText copies each line into the frame's text store, so the cached text may be wrapped
        // anew later without harm to steps already queued.
        for (const std::uint32_t end : wrapped.ends) {
            drawText(textLayer, wrapped.lines.data() + start, end - start, optionsFont, Left() + textMargin,
                     y + static_cast<float>(lines) * detailLineHeight, optionTextSize, optionsTextColor, 1);
            ++lines;
            start = end;
        }
    }
    drawRect(menuX, y, menuWidth, optionHeight * 0.0625f, kBlack);
    // The panel is its lines plus 0.035 - 0.025 = 0.01 of padding; three lines make 0.085.
    const float height = optionHeight - detailLineHeight + static_cast<float>(lines) * detailLineHeight;
    const auto options = static_cast<std::size_t>(optionsTextureIndex);
    const bool known = optionsTextureIndex >= 0 && options < textureDicts.size();
    drawSprite(backgroundSpriteLayer, known ? textureDicts[options] : kNoTexture,
               known ? textureNames[options] : kNoTexture, menuX, y + height * 0.5f, menuWidth, height, 0.0f,
               optionsRectColor);
}

// ---- Extras panel ------------------------------------------------------------------------------

void Menu::drawOptionPlusExtras(const std::vector<std::string>& extras, const std::string& title) {
    // One menu width from the menu's centre, so the side panel's left edge coincides with the
    // menu's right edge.
    const float x = menuX + menuWidth;
    drawOptionPlusTitle(title);
    // An exact comparison of floats: the strip appears only when headerHeight holds precisely this
    // sum.
    if (headerHeight == titleHeight + subtitleHeight) {
        drawRect(x, menuY + subtitleCenterOffset + titleHeight, menuWidth, subtitleHeight, kBlack);
    }
    // The height used so far, below the header. Each of the line methods starts at it and adds
    // what it took, so the order of the extras is the order on screen.
    float height = 0.0f;
    std::size_t texts = 0;
    for (const std::string& line : extras) {
        // What starts below the screen cannot be seen: the rest of a long list costs nothing.
        if (menuY + headerHeight + height >= 1.0f) {
            break;
        }
        if (StartsWith(line, imagePrefix)) {
            drawOptionPlusImage(line, height);
        } else if (StartsWith(line, spritePrefix)) {
            drawOptionPlusSprite(line, height);
        } else {
            // Only text lines take a cache slot, so pictures between them leave no gaps. The
            // address comparison tells whether any entry follows, a picture included.
            drawOptionPlusText(line, texts++, &line != &extras.back(), height);
        }
    }
    const auto options = static_cast<std::size_t>(optionsTextureIndex);
    const bool known = optionsTextureIndex >= 0 && options < textureDicts.size();
    // Queued last because the loop had to add up the height first. It goes into the background
    // layer, apart from the texts and sprites queued before it.
    drawSprite(backgroundSpriteLayer, known ? textureDicts[options] : kNoTexture,
               known ? textureNames[options] : kNoTexture, x, menuY + headerHeight + height * 0.5f, menuWidth, height,
               0.0f, optionsRectColor);
}

void Menu::drawOptionPlusTitle(const std::string& title) {
    const float x = menuX + menuWidth;
    // A copy, since ShrinkTitleToFit may rewrite the title with line feeds. TitleTextY needs the
    // fitted text and the final scale, so the fitting has to come before the drawing.
    std::string fitted = title;
    float scale = titleTextSize;
    ShrinkTitleToFit(fitted, scale, titleTextSize);
    // Placed as the menu's own header text is, so a shrunk or wrapped title stays centred.
    drawText(textLayer, fitted, titleFont, x, TitleTextY(fitted, scale), scale, titleTextColor, 0);
    const auto index = static_cast<std::size_t>(titleTextureIndex);
    const bool known = titleTextureIndex >= 0 && index < textureDicts.size();
    // The header's texture turned half round.
    drawSprite(backgroundSpriteLayer, known ? textureDicts[index] : kNoTexture,
               known ? textureNames[index] : kNoTexture, x, menuY + titleCenterOffset, menuWidth, titleHeight, 180.0f,
               titleRectColor);
}

void Menu::drawOptionPlusText(const std::string& text, std::size_t slot, bool moreFollows, float& height) {
    const float scale = MeasureScale();
    const float lineHeight = optionHeight * 0.8f;
    const float top = menuY + headerHeight + height;
    // The caller has made sure that the top is on screen, but less than a full line may be left,
    // as at 0.985. One line is then granted anyway, so the text is drawn cut off by the edge
    // rather than dropped.
    const std::size_t room = std::max<std::size_t>(LinesThatFit(top, lineHeight), 1);
    const WrappedText& wrapped = Wrapped(extraWraps_, slot, text, TextRoom(), scale, optionsFont, room, moreFollows);
    std::size_t lines = 0;
    std::size_t start = 0;
    for (const std::uint32_t end : wrapped.ends) {
        drawText(textLayer, wrapped.lines.data() + start, end - start, optionsFont, Right() + textMargin,
                 top + static_cast<float>(lines) * lineHeight, optionTextSize, optionsTextColor, 1);
        ++lines;
        start = end;
    }
    // Lines stand 0.035 * 0.8 = 0.028 apart, so three add 0.084. An empty text has no lines and
    // takes no height.
    height += static_cast<float>(lines) * lineHeight;
}

void Menu::drawFormatError(const std::string& line, float& height) {
    scratchLine_ = "Format error: ";
    scratchLine_ += line;
    drawText(textLayer, scratchLine_, optionsFont, Right() + textMargin, menuY + headerHeight + height, optionTextSize,
             optionsTextColor, 1);
    height += optionHeight;
}

void Menu::drawOptionPlusImage(const std::string& line, float& height) {
    // Expects the form "!IMG:12W640H480": id 12, 640 wide, 480 high. The caller has already
    // matched the prefix, so skipping its length stays inside the string.
    int id = 0;
    int width = 0;
    int imageHeight = 0;
    // A zero or negative size would divide by zero and lose the rest of the panel's layout.
    if (std::sscanf(line.c_str() + imagePrefix.size(), "%dW%dH%d", &id, &width, &imageHeight) != 3 || width <= 0 ||
        imageHeight <= 0) {
        drawFormatError(line, height);
        return;
    }
    const float drawWidth = menuWidth - 2.0f * textMargin;
    // Still measured in the unit of the width: 640 by 480 at 0.215 wide gives 0.16125. The aspect
    // is handed to drawTexture separately and multiplied in below for the layout.
    const float drawHeight = drawWidth / static_cast<float>(width) * static_cast<float>(imageHeight);
    const float top = menuY + headerHeight + height + textMargin;
    // Half of what the safe zone leaves out: a size of 0.9 gives 0.05 on each side.
    const float safe = (1.0f - Natives::SafeZoneSize()) * 0.5f;
    const float aspect = Natives::AspectRatio(false);
    const float physical = Natives::AspectRatio(true);
    const float left = Right() + textMargin;
    float x = left;
    if (aspect > kWideAspect) {
        x += (aspect - kWideAspect) / (2.0f * aspect);
    }
    float posX = x + safe;
    float sizeX = drawWidth;
    if (physical > aspect) {
        // A display wider than the game's picture.
        const float k = aspect / physical;
        // Replaces the position computed above instead of adding to it: it starts from left again,
        // without the shift for wide aspects. With an aspect half the physical one, k is 0.5 and
        // the width is halved.
        posX = k * (left + safe + 1.0f);
        sizeX = drawWidth * k;
    }
    // Passed on at once and not queued as a DrawStep, unlike the other parts of the panel.
    drawTexture(id, 0, -9999, 60, sizeX, drawHeight, 0.0f, 0.0f, posX, top + safe, 0.0f, aspect, 1.0f, 1.0f, 1.0f,
                1.0f);
    height += 2.0f * textMargin + aspect * drawHeight;
}

void Menu::drawOptionPlusSprite(const std::string& line, float& height) {
    char dict[128] = {};
    char name[128] = {};
    int width = 0;
    int spriteHeight = 0;
    // Expects "!SPR:dict name W64H32". Blanks separate the two names, so neither can contain one,
    // and the width of 127 leaves room for the NUL in each buffer.
    if (std::sscanf(line.c_str() + spritePrefix.size(), "%127s %127s W%dH%d", dict, name, &width, &spriteHeight) != 4 ||
        width <= 0 || spriteHeight <= 0) {
        drawFormatError(line, height);
        return;
    }
    const float aspect = Natives::AspectRatio(false);
    const float drawWidth = menuWidth - 2.0f * textMargin;
    // Here the aspect is multiplied in at once, as the sprite's height is a fraction of the
    // screen's height: 64 by 32 at 0.215 wide gives about 0.191 at 16:9.
    const float drawHeight = drawWidth / static_cast<float>(width) * static_cast<float>(spriteHeight) * aspect;
    scratchDict_ = dict;
    scratchLine_ = name;
    drawSprite(foregroundSpriteLayer, scratchDict_, scratchLine_, Right() + textMargin + drawWidth / 2.0f,
               menuY + headerHeight + height + textMargin + drawHeight / 2.0f, drawWidth, drawHeight, 0.0f,
               titleTextColor);
    height += 2.0f * textMargin + drawHeight;
}

// ---- Button legend -------------------------------------------------------------------------------

void Menu::drawInstructionalButtons() {
    // Texts from the game are valid only until its next call: copy each at once.
    auto copy = [](std::string& into, const char* text) { into.assign(text != nullptr ? text : ""); };
    copy(buttonTexts_[0], Natives::ControlButtonToken(176));
    copy(buttonTexts_[1], Natives::LocalisedLabel("HUD_INPUT2"));
    copy(buttonTexts_[2], Natives::ControlButtonToken(177));
    copy(buttonTexts_[3], Natives::LocalisedLabel("HUD_INPUT3"));
    copy(buttonTexts_[4], Natives::ControlButtonToken(172));
    copy(buttonTexts_[5], Natives::ControlButtonToken(173));

    using Arg = ScaleformMovie;
    ScaleformMovie movie;
    movie.Request("instructional_buttons");
    movie.CallMethod("CLEAR_ALL");
    movie.CallMethod("TOGGLE_MOUSE_BUTTONS", {Arg::Int(0)});
    movie.CallMethod("CREATE_CONTAINER");
    movie.CallMethod("SET_DATA_SLOT", {Arg::Int(0), Arg::Text(buttonTexts_[0].c_str()), Arg::Text(buttonTexts_[1].c_str())});
    movie.CallMethod("SET_DATA_SLOT", {Arg::Int(1), Arg::Text(buttonTexts_[2].c_str()), Arg::Text(buttonTexts_[3].c_str())});
    // Up (control 172) moves to the previous option, down (173) to the next.
    movie.CallMethod("SET_DATA_SLOT", {Arg::Int(2), Arg::Text(buttonTexts_[4].c_str()), Arg::Text("Previous option")});
    movie.CallMethod("SET_DATA_SLOT", {Arg::Int(3), Arg::Text(buttonTexts_[5].c_str()), Arg::Text("Next option")});
    if (legendControl_ >= 0) {
        copy(buttonTexts_[6], Natives::ControlButtonToken(legendControl_));
        movie.CallMethod("SET_DATA_SLOT", {Arg::Int(4), Arg::Text(buttonTexts_[6].c_str()), Arg::Text(legendAction_)});
        legendControl_ = -1;
    }
    movie.CallMethod("DRAW_INSTRUCTIONAL_BUTTONS", {Arg::Int(-1)});
    movie.DrawFullscreen();
    if (movie.Loaded()) {
        movie.Release();
    }
}

}  // namespace Tessel
