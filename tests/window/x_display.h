#pragma once
// A virtual X server (Xvfb) for one test, and a client of it that does what a person and a window
// manager do to a window: find it by its title, give it the keyboard focus, press keys into it
// (XTest, so that they come through the server as a keyboard's do), read its pixels back from the
// server, and ask it to close.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace Test {

// Waits until `condition` holds, checking every few milliseconds; false when `limit` passed first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Xvfb on a free display number, 1600x900 at 24 bits, for the life of the object.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start (then Error() says why).
    const std::string& Name() const { return name_; }
    const std::string& Error() const { return error_; }

private:
    pid_t pid_ = -1;
    // Holds what the server prints, so that a server that did not start can say why.
    std::filesystem::path folder_;
    std::string name_;
    std::string error_;
};

// A window's pixels as the X server has them: rows top to bottom, each pixel 0x00RRGGBB.
struct Grab {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Writes it as a PNG.
    void Save(const std::filesystem::path& file) const;
};

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool Connected() const { return display_ != nullptr; }

    // The top-level window with this title that is mapped and viewable, or 0.
    unsigned long FindWindow(const std::string& title);
    void Focus(unsigned long window);
    // Presses or lets go of the key with this keysym (XK_bracketleft ...), through XTest.
    void Key(unsigned long keysym, bool down);
    // The window's pixels, read back from the server; empty when it cannot be read.
    Grab Capture(unsigned long window);
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void RequestClose(unsigned long window);

private:
    Display* display_ = nullptr;
};

}  // namespace Test
