#pragma once
// A scaleform movie of the game, driven by method calls: the menu's button legend.

#include <cstdint>
#include <initializer_list>

namespace Tessel {

class ScaleformMovie {
public:
    // One method argument: an integer or a text (which must outlive the call).
    struct Arg {
        const char* text = nullptr;
        std::int32_t value = 0;
    };
    static Arg Int(std::int32_t value) { return {nullptr, value}; }
    static Arg Text(const char* text) { return {text != nullptr ? text : "", 0}; }

    // Asks the game for the movie; the handle is valid from now on, the movie loads later.
    void Request(const char* name);
    void CallMethod(const char* method, std::initializer_list<Arg> args = {}) const;
    void DrawFullscreen() const;
    bool Loaded() const;
    // Tells the game the movie is no longer needed.
    void Release();

private:
    std::int32_t handle_ = 0;
};

}  // namespace Tessel
