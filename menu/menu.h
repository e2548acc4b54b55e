#pragma once
// Tessel, the plug-in's immediate-mode menu library.
//
// Contents
//   1. Color, Result, Details, ValueCallback
//   2. Menu: the frame protocol (ProcessInput, a menu function's calls, EndFrame)
//   3. Menu: option calls
//   4. Menu: navigation between menus
//   5. Menu: state kept between frames, settings, layout constants
//   6. Menu: drawing (private)
//
// Nothing about the options is kept between frames: every frame the owner calls ProcessInput,
// then the menu function of the menu shown (Title, Subtitle, options in display order), then
// EndFrame. Each option call counts itself, queues its drawing and returns what the player did
// to it this frame. Drawing is deferred into five layers that EndFrame runs and empties.
// Tessel reaches the game only through the host's natives and the platform's key state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "menu/navigation.h"
#include "menu/settings.h"

namespace Tessel {

// ---- 1. Value types -------------------------------------------------------------------------

// A colour, each component 0..255 (passed on to the game as it is).
struct Color {
    std::int32_t R = 0;
    std::int32_t G = 0;
    std::int32_t B = 0;
    std::int32_t A = 0;
};

// What the player did to an option this frame.
struct Result {
    // Highlighted and the select input fired.
    bool Accepted = false;
    // The option changed its bound value (value options only).
    bool Changed = false;
    // This option is the highlighted row.
    bool Highlighted = false;
};

// Detail lines shown under the menu while an option is highlighted.
using Details = std::vector<std::string>;

// Of a detail or side-panel text, only this many first bytes are ever wrapped and drawn: more
// than fills the screen. A longer text is cut, and its last line shown ends with "...".
inline constexpr std::size_t kMostShownTextBytes = 4096;

// Decimals a float option shows for its step: 0.1, 0.01 and 1 show 2; 0.001 shows 3, down to 6.
int DecimalsForStep(float step);

// A label ending in this mark keeps it when the label is cut to fit its row: the name is cut,
// the mark stays.
inline constexpr const char* kLabelMark = " *";

// A closing note in parentheses, " (original)", of at most this many bytes with its space, is
// kept too: it says which of two rows alike the row is.
inline constexpr std::size_t kMostKeptNoteBytes = 16;

// The end of `label` that a cut keeps: kLabelMark, a closing short note, or nothing.
std::string_view KeptLabelEnd(std::string_view label);

// The accept action of a value option: a function or lambda taking the value by reference and
// returning whether it changed it. It does not own the callable, which only has to live for the
// option call it is passed to.
template <typename T>
class ValueCallback {
public:
    ValueCallback() = default;
    ValueCallback(std::nullptr_t) {}
    ValueCallback(bool (*function)(T&)) : function_(function) {}
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, ValueCallback> && !std::is_pointer_v<std::decay_t<F>> &&
                 std::is_invocable_r_v<bool, F&, T&>)
    ValueCallback(F&& callable)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          thunk_([](void* object, T& value) -> bool { return (*static_cast<std::remove_reference_t<F>*>(object))(value); }) {}

    explicit operator bool() const { return function_ != nullptr || thunk_ != nullptr; }
    bool operator()(T& value) const { return function_ != nullptr ? function_(value) : thunk_(object_, value); }

private:
    bool (*function_)(T&) = nullptr;
    void* object_ = nullptr;
    bool (*thunk_)(void*, T&) = nullptr;
};

// One deferred drawing operation, with copies of everything it draws (texts live in the menu's
// per-frame text store, referred to by offset).
struct DrawStep {
    enum class Kind : std::uint8_t { Text, Rect, Sprite };
    Kind kind = Kind::Text;
    std::int32_t font = 0;
    std::int32_t alignment = 0;  // 0 centre, 1 left, 2 right
    std::uint32_t text = 0;      // text, or the sprite's dictionary
    std::uint32_t name = 0;      // the sprite's texture name
    float x = 0, y = 0, width = 0, height = 0, scale = 0, heading = 0;
    float wrapStart = 0, wrapEnd = 0;  // right-aligned texts
    Color color;
};

// The closed state's menu name; no menu function has it.
inline constexpr const char* kClosedMenuName = "reserved_nomenu";
// The menu OpenMenu enters.
inline constexpr const char* kRootMenuName = "mainmenu";
// Entries of menuHistory, so the deepest level below the closed state.
inline constexpr int kMenuHistorySize = 255;

class Menu {
public:
    Menu();

    // ---- 2. Frame protocol ------------------------------------------------------------------

    // The key check: first call of every frame, also while the menu is closed.
    void ProcessInput();
    // Whether `name` is the menu shown now (exact, case-sensitive).
    bool IsCurrentMenu(std::string_view name) const;
    // Header with the texture at titleTextureIndex; restarts the frame's option numbering.
    void Title(const std::string& title);
    // Header with the given texture; the text is fitted to the menu's width first.
    void Title(const std::string& title, const std::string& textureDict, const std::string& textureName);
    // Header with an explicit text scale.
    void Title(const std::string& title, const std::string& textureDict, const std::string& textureName,
               float textScale);
    // Strip under the header.
    void Subtitle(const std::string& text);
    // Last call of every frame: footer, details, the five layers, blocking and the button legend.
    void EndFrame();
    // One more button in this frame's legend, after the menu's own: a game control and what it
    // does in the current menu (a text that lives as long as the program). A menu asks for it in
    // every frame it draws, after its title.
    void LegendButton(std::int32_t control, const char* action);
    // Brings the highlighted option within the options declared this frame (the remembered
    // option of a list that got shorter, or 0); true when it moved. The owner then runs the
    // menu function once more, so the frame draws its highlight; EndFrame clamps too.
    bool ClampHighlight();

    // ---- 3. Option calls ----------------------------------------------------------------------

    // Plain row; the colour, when given, tints this row's highlight bar.
    Result Option(const std::string& text, const Details& details = {}, std::optional<Color> color = std::nullopt);
    // Row that enters `menuName` when accepted; later options of the frame see no press.
    Result MenuOption(const std::string& text, const std::string& menuName, const Details& details = {});
    // Row with a check box; accepting toggles `value`.
    Result BoolOption(const std::string& text, bool& value, const Details& details = {});
    // Integer row: left and right step by 1, wrapping at min and max; `onAccept` runs on select.
    Result IntOption(const std::string& text, std::int32_t& value, std::int32_t min, std::int32_t max,
                     ValueCallback<std::int32_t> onAccept = {}, const Details& details = {});
    // Float row: left and right step by `step`, wrapping at min and max; `onAccept` runs on select.
    Result FloatOption(const std::string& text, float& value, float min, float max, float step,
                       ValueCallback<float> onAccept = {}, const Details& details = {});
    // Plain row with `value` at its right end, where a value option shows its value (without
    // arrows, at most 63 bytes of it); the label ends left of it.
    Result TextOption(const std::string& text, const std::string& value, const Details& details = {});
    // The numbers of the first and the last option row this frame can show; the highlighted one is
    // among them. A long list calls its options for these rows alone and counts the others with
    // SkipOptions, so that its frame costs what its visible rows cost.
    std::int32_t FirstShownOption() const;
    std::int32_t LastShownOption() const;
    // Counts `count` plain rows outside the shown ones, as that many Option calls would, drawing
    // nothing.
    void SkipOptions(std::int32_t count);
    // Side panel beside the menu for the highlighted option: text, "!IMG:" and "!SPR:" lines.
    void OptionPlusPanel(const std::vector<std::string>& extras, const std::string& title);

    // ---- 4. Navigation ------------------------------------------------------------------------

    // One level deeper, into `name`, at the option last highlighted there (else 1).
    void EnterMenu(const std::string& name);
    // One level up, remembering the option highlighted here.
    void GoBack();
    // Opens at "mainmenu" when closed; sizes the menu for the screen, then runs onOpen.
    void OpenMenu();

    // Footer, option background, position text, scroll arrows and details panel; run by EndFrame.
    void drawMenuDetails();
    // Shrinks the title's scale from `largest` until it fits the menu (at most 50 steps), then
    // wraps it over several lines if it still does not.
    void ShrinkTitleToFit(std::string& title, float& textScale, float largest);

    // ---- 5. State ---------------------------------------------------------------------------

    std::string imagePrefix = "!IMG:";
    std::string spritePrefix = "!SPR:";
    float highlightY = 0.0f;
    // Horizontal centre and top of the menu, screen fractions.
    float menuX = 0.0f;
    float menuY = 0.0f;
    // Cheat text that opens the menu; empty for none.
    std::string cheatString;
    Color titleTextColor{255, 255, 255, 255};
    Color titleRectColor{255, 255, 255, 255};
    std::int32_t titleFont = 1;
    Color optionsTextColor{255, 255, 255, 255};
    Color optionsRectColor{0, 0, 0, 255};
    Color highlightedTextColor{0, 0, 0, 255};
    Color scrollerColor{255, 255, 255, 255};
    std::int32_t optionsFont = 0;
    bool smoothScrolling = false;
    // Fraction of the distance still left after one second of sliding.
    float smoothFactor = 0.00001f;
    // Script global written while the menu is open; 0 for none.
    std::uint16_t phoneBlockGlobal = 0;
    NavigationInput input;
    SettingsFile settings;
    std::function<void()> onOpen;
    std::function<void()> onClose;

    std::vector<DrawStep> backgroundSpriteLayer;
    std::vector<DrawStep> backgroundRectLayer;
    std::vector<DrawStep> highlightLayer;
    std::vector<DrawStep> foregroundSpriteLayer;
    std::vector<DrawStep> textLayer;
    std::vector<std::string> highlightedDetails;

    // Layout, screen fractions; only menuWidth changes (on every opening, for the aspect ratio).
    static constexpr float textMargin = 0.005f;
    static constexpr float valueMargin = 0.015f;
    float menuWidth = 0.225f;
    static constexpr float baseMenuWidth = 0.225f;
    static constexpr float optionHeight = 0.035f;
    static constexpr float optionTextSize = 0.45f;
    static constexpr float rowCenterOffset = 0.0175f;
    static constexpr float titleHeight = 0.1f;
    static constexpr float titleTextSize = 1.15f;
    static constexpr float titleTextOffset = 0.015f;
    static constexpr float titleCenterOffset = 0.05f;
    static constexpr float subtitleHeight = 0.035f;
    static constexpr float subtitleCenterOffset = 0.0175f;
    static constexpr float subtitleTextSize = 0.45f;
    static constexpr float detailLineHeight = 0.025f;

    // Option rows shown at once.
    std::int32_t maxDisplay = 10;
    float runningHeight = 0.0f;
    std::int32_t optionCount = 0;
    // 1-based number of the highlighted option.
    std::int32_t currentOption = 0;
    bool optionPressed = false;
    bool leftPressed = false;
    bool rightPressed = false;
    std::array<std::string, kMenuHistorySize> menuHistory;
    std::string currentMenu;
    // Per menu name, the option highlighted when it was last left.
    std::unordered_map<std::string, std::int32_t> lastSelection;
    // Depth of nesting; 0 while closed.
    std::int32_t menuLevel = 0;
    float headerHeight = 0.0f;
    std::uint64_t lastActionTime = 0;
    std::vector<std::int32_t> repeatDelays{240, 120, 75, 40, 20, 10};
    std::int32_t initialDelay = 240;
    std::int32_t repeatDelay = 240;
    bool controllerEnabled = true;
    std::array<std::string, 5> textureNames{"", "gradient_nav", "interaction_bgd", "gradient_bgd", "gradient_nav"};
    std::array<std::string, 5> textureDicts{"", "commonmenu", "commonmenu", "commonmenu", "commonmenu"};
    std::int32_t titleTextureIndex = 2;
    std::int32_t optionsTextureIndex = 3;
    std::int32_t highlightTextureIndex = 4;

private:
    // ---- 6. Drawing ---------------------------------------------------------------------------

    // Where the row just numbered stands this frame.
    struct Row {
        std::int32_t number = 0;
        bool highlighted = false;
        bool visible = false;
        float top = 0.0f;
    };

    Row NextRow();
    Row lastRow_;
    // Empties the five layers, the details and the frame's texts.
    void ClearFrameDrawing();

    float Left() const { return menuX - menuWidth * 0.5f; }
    float Right() const { return menuX + menuWidth * 0.5f; }
    // The width a panel's text lines may take: they start one margin in from the panel's left
    // edge, so they must end one margin short of its right edge to stay inside it.
    float TextRoom() const { return menuWidth - 2.0f * textMargin; }
    // Where a header's text of this scale stands: shrunk it moves down to stay centred, and each
    // extra line moves it up.
    float TitleTextY(std::string_view title, float scale) const;
    // Option text scale as measured: font 0 is drawn at three quarters.
    float MeasureScale() const { return optionTextSize * (optionsFont == 0 ? 0.75f : 1.0f); }

    std::uint32_t StoreText(const char* text, std::size_t length);
    std::uint32_t StoreText(const std::string& text) { return StoreText(text.data(), text.size()); }
    const char* StoredText(std::uint32_t offset) const { return frameTexts_.data() + offset; }

    // Queue the primitives.
    void drawText(std::vector<DrawStep>& layer, const char* text, std::size_t length, std::int32_t font, float x,
                  float y, float scale, Color color, std::int32_t alignment);
    void drawText(std::vector<DrawStep>& layer, const std::string& text, std::int32_t font, float x, float y,
                  float scale, Color color, std::int32_t alignment) {
        drawText(layer, text.data(), text.size(), font, x, y, scale, color, alignment);
    }
    void drawRect(float x, float y, float width, float height, Color color);
    void drawSprite(std::vector<DrawStep>& layer, const std::string& dict, const std::string& name, float x, float y,
                    float width, float height, float heading, Color color);
    void RunStep(const DrawStep& step) const;

    float getTextWidth(const char* text, std::size_t length, float scale, std::int32_t font);
    float getTextWidth(const std::string& text, float scale, std::int32_t font) {
        return getTextWidth(text.data(), text.size(), scale, font);
    }
    std::vector<std::string> splitIntoLines(float maxWidth, const std::string& text, float scale, std::int32_t font);
    // `text` cut in the middle to fit the row less `reserved` (the width a value at the row's
    // right end takes): as many of its first and last characters as fit around "...", so that
    // labels alike at the start still differ at their ends, with a closing kLabelMark kept; the
    // text when it fits whole.
    void FitOptionText(const std::string& text, std::string& out, float reserved = 0.0f);

    // A value option's value, formatted and measured by the row it belongs to only once the row
    // turns out visible, so that the label can be fitted left of it.
    struct PendingValue {
        bool active = false;
        bool isFloat = false;
        float floatValue = 0.0f;
        std::int32_t intValue = 0;
        int decimals = 0;
        bool arrows = false;
        const std::string* text = nullptr;  // shown as it is, instead of a number
    };
    void PrepareValue(const PendingValue& value);
    // Draws the value prepared for the row just declared.
    void drawOptionValue(bool highlighted);
    void drawMenuDetails(const std::vector<std::string>& details, std::size_t count, float y);

    // A text wrapped into lines once and kept while the text and the layout stay the same, so
    // that a frame costs no width queries for it. At most `lineLimit` lines; when the text has
    // more (or is longer than kMostShownTextBytes), or when it fills them and `moreFollows`
    // (other texts of the panel that then find no room), the last one ends with "...".
    struct WrappedText {
        std::string source;  // the text's shown part, as wrapped
        bool cut = false;    // the text went on past kMostShownTextBytes
        bool valid = false;
        float maxWidth = 0.0f;
        float scale = 0.0f;
        std::int32_t font = 0;
        std::size_t lineLimit = 0;
        bool moreFollows = false;
        std::string lines;                // the lines, back to back
        std::vector<std::uint32_t> ends;  // where each line ends in `lines`
    };
    const WrappedText& Wrapped(std::vector<WrappedText>& cache, std::size_t slot, const std::string& text,
                               float maxWidth, float scale, std::int32_t font, std::size_t lineLimit,
                               bool moreFollows);
    // Shortens `line` until it fits `maxWidth` with "..." after it, and appends the dots.
    void EndWithDots(std::string& line, float maxWidth, float scale, std::int32_t font);
    void drawOptionPlusExtras(const std::vector<std::string>& extras, const std::string& title);
    void drawOptionPlusTitle(const std::string& title);
    void drawOptionPlusText(const std::string& text, std::size_t slot, bool moreFollows, float& height);
    void drawOptionPlusImage(const std::string& line, float& height);
    void drawOptionPlusSprite(const std::string& line, float& height);
    void drawFormatError(const std::string& line, float& height);
    void drawInstructionalButtons();

    // Input (the key actions) and the closing paths.
    void RunKeyActions(std::uint64_t now);
    void CloseFromAnyLevel();
    void CloseFromFirstLevel();
    void WritePhoneBlockGlobal(std::uint64_t value) const;
    void BlockGameWhileOpen() const;

    // Scratch storage reused from frame to frame, so that a steady frame allocates nothing.
    std::string frameTexts_;   // texts of this frame's draw steps, each ended by a NUL
    std::string fittedText_;   // option texts as shortened for their row
    std::string fitTrial_;     // a shortening being measured
    std::string titleText_;    // titles as fitted
    std::string measured_;     // the text of a width query
    std::string lineText_;     // the line being wrapped
    std::string scratchLine_;  // extras lines as drawn
    std::string scratchDict_;
    // The highlighted option's details: the first highlightedDetailCount_ entries of
    // highlightedDetails, whose strings are kept from frame to frame for their storage.
    std::size_t highlightedDetailCount_ = 0;
    std::vector<WrappedText> detailWraps_;  // per detail line of the panel under the menu
    std::vector<WrappedText> extraWraps_;   // per text line of the side panel
    std::vector<std::uint32_t> characterStarts_;
    std::string buttonTexts_[7];  // the legend's texts, copied from the game at once
    std::int32_t legendControl_ = -1;  // the current menu's own legend button, or -1
    const char* legendAction_ = "";
    char valueText_[64] = {};  // value texts; a float's widest fixed form is 47 characters
    PendingValue pendingValue_;
    std::size_t valueLength_ = 0;
    float valueWidth_ = 0.0f;       // of the value text, measured once
    float valueArrowWidth_ = 0.0f;  // 0 without arrows
};

}  // namespace Tessel
