/*
 * Starts a private X server for a test and acts on its windows as an outside client.
 * VirtualDisplay spawns Xvfb, learns the display number through a pipe and offers it as a name,
 * which an XClient then connects to. FindWindow yields the window id that the focus, capture and
 * close calls take. Those calls use the connection unchecked, so Connected() has to hold first.
 * Requests that return nothing end in XSync, so the server has processed them when the method
 * returns.
 */
#include "tests/window/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "sim/host/install.h"
#include "sim/screen/renderer.h"

extern char** environ;

namespace Test {

// The condition is tested before the clock, so it runs at least once even with a zero limit, and
// one that comes true during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

VirtualDisplay::VirtualDisplay() {
    int ready[2];
    if (pipe(ready) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Xvfb picks a free display number and writes it to the descriptor once it takes clients.
    const std::string fd = std::to_string(ready[1]);
    // -noreset keeps the server running when its last client disconnects, so one display can serve
    // several clients in turn. The depth of 24 gives the pixel layout Capture relies on.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    folder_ = Sim::MakeTempFolder("varnwright-xvfb");
    const std::string output = (folder_ / "xvfb.txt").string();
    // Standard output is opened first and then duplicated onto standard error, so both share one
    // file offset and neither overwrites the other.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that exits early makes read()
    // return 0, and the loop below stops at once instead of running to its deadline.
    close(ready[1]);
    if (spawned != 0) {
        // Keeps the destructor from signalling or waiting for a process that was never started.
        pid_ = -1;
        close(ready[0]);
        error_ = std::string("cannot start Xvfb (scripts/setup.sh installs it): ") + std::strerror(spawned);
        return;
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The number may arrive in pieces, so reading goes on until the newline: "9" and then "9\n"
    // give ":99". Polling one second at a time lets the deadline be checked while the pipe is
    // silent.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        if (poll(&wait, 1, 1000) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        std::ifstream said(folder_ / "xvfb.txt");
        error_ = "Xvfb did not say which display it serves; it printed: " +
                 std::string(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
        // pid_ stays set here, so the destructor still stops and reaps the server.
        return;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        // Waiting after the signal reaps the child and ensures it has ended before the folder
        // holding its output is removed.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

void Grab::Save(const std::filesystem::path& file) const {
    Sim::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(pixels.size());
    for (std::uint32_t p : pixels) {
        // A grabbed pixel has a zero top byte; setting it makes the picture opaque, so 0x00123456
        // becomes 0xFF123456.
        picture.pixels.push_back(p | 0xFF000000u);
    }
    std::filesystem::create_directories(file.parent_path());
    Sim::WritePng(picture, file);
}

XClient::XClient(const std::string& display) { display_ = XOpenDisplay(display.c_str()); }

XClient::~XClient() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

// Looks only at direct children of the root, so a window reparented into a window manager's frame
// would not be found. The title must match byte for byte as UTF-8.
unsigned long XClient::FindWindow(const std::string& title) {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        // The length counts 32-bit units, so up to 4096 bytes of the title are read.
        if (XGetWindowProperty(display_, children[i], netName, 0, 1024, False, utf8, &type, &format, &items, &after,
                               &value) == Success &&
            value != nullptr) {
            XWindowAttributes attributes;
            if (std::string(reinterpret_cast<char*>(value), items) == title &&
                XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(value);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void XClient::Focus(unsigned long window) {
    // X accepts only a viewable window as the focus, a state FindWindow has already checked.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void XClient::Key(unsigned long keysym, bool down) {
    // A keycode names a physical key without modifiers, so a keysym that needs Shift takes a
    // separate press of Shift.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
}

Grab XClient::Capture(unsigned long window) {
    Grab grab;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return grab;
    }
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return grab;
    }
    grab.width = attributes.width;
    grab.height = attributes.height;
    grab.pixels.resize(static_cast<std::size_t>(grab.width) * grab.height);
    // A 24-bit TrueColor visual: red, green and blue masks 0xFF0000, 0xFF00, 0xFF.
    for (int y = 0; y < grab.height; ++y) {
        for (int x = 0; x < grab.width; ++x) {
            // Rows are packed without padding: in a window 800 wide, x 5 and y 2 land at index
            // 1605. The mask clears anything above the 24 colour bits, as Grab promises.
            grab.pixels[static_cast<std::size_t>(y) * grab.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(image);
    return grab;
}

void XClient::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the message to the client that created the window, which
    // decides itself whether to close.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

}  // namespace Test
