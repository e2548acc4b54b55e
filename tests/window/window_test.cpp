// The window as a person uses it, under a virtual X server: keys pressed into the window through
// the server, its pixels read back from the server.
//
// 1. In this process: the menu key opens the menu, and the window shows the frame exactly as the
//    painter paints it. The session says which frame the window put on the screen before and
//    after the pixels were read, so the picture is compared with the painter's own pictures of
//    those frames (at a steady menu they are all the same).
// 2. Text typed while the on-screen keyboard is open shows in the keyboard's own field.
// 3. A game controller (SDL's virtual one) holds the game's controls, and the menu's controller
//    combination from the settings file opens the menu.
// 4. The program itself, `varnwright-sim --window`: the menu key, Return on "Edit current
//    handling" and Right on its first field step fMass; closing the window ends the run with the
//    report, which lists the handling word the keys changed in the world's memory.
//
// Nothing waits a fixed time for the game: every step waits for what it needs (a frame shown, a
// key seen, the picture changed and then steady) with a generous limit, so a loaded machine makes
// the test slower, not wrong.
#include <SDL.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "sim/programs/input_script.h"
#include "sim/host/install.h"
#include "sim/screen/renderer.h"
#include "sim/window/window.h"
#include "tests/support/test_game.h"
#include "tests/window/x_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMenuKey = 219;  // VK_OEM_4, the menu's default key
constexpr auto kLimit = 60s;   // for anything the game or the server has to do

// Where the test leaves its pictures, for a person to look at.
fs::path PictureFolder() { return fs::path(VARN_BIN_DIR).parent_path() / "window-test"; }

// How many pixels of the picture area differ from the painter's picture.
std::size_t Differences(const ::Test::Grab& grab, const Sim::Window::Area& area, const Sim::Picture& picture) {
    std::size_t different = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (grab.At(area.x + x, area.y + y) != (picture.pixels[static_cast<std::size_t>(y) * picture.width + x] &
                                                   0xFFFFFFu)) {
                ++different;
            }
        }
    }
    return different;
}

// The picture area of a grab, without the help line (its frame number changes every frame).
std::vector<std::uint32_t> PicturePart(const ::Test::Grab& grab) {
    const Sim::Window::Area area = Sim::Window::PictureArea(grab.width, grab.height, 1920, 1080);
    std::vector<std::uint32_t> part;
    part.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            part.push_back(grab.At(area.x + x, area.y + y));
        }
    }
    return part;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display_.Name().empty()) << display_.Error();
    }
    ::Test::VirtualDisplay display_;
};

TEST_F(WindowTest, TheMenuKeyPressedIntoTheWindowOpensTheMenuAndTheWindowShowsThePaintersPicture) {
    setenv("DISPLAY", display_.Name().c_str(), 1);
    ::Test::TestGame game;
    game.Load();
    Sim::Session& session = game.Session();

    // What the game saw, noted as each frame ends (on this thread, between frames).
    std::atomic<std::uint64_t> shown{0}, keyFrame{0}, menuFrame{0};
    std::atomic<bool> focused{false}, grabbed{false};
    std::mutex recordsMutex;
    std::map<std::uint64_t, Sim::FrameRecord> records;
    session.OnFrameEnd([&](const Sim::FrameRecord& record) {
        focused = session.WindowFocused();
        if (keyFrame == 0 && session.KeyDown(kMenuKey)) {
            keyFrame = record.frame;
        }
        if (keyFrame != 0 && menuFrame == 0 && record.DrewAnything()) {
            menuFrame = record.frame;
        }
        if (menuFrame != 0 && records.size() < 4000) {
            std::lock_guard lock(recordsMutex);
            records.emplace(record.frame, record);
        }
    });

    // The person, on a thread of its own, through the X server.
    std::string failure;
    ::Test::Grab before, grab;
    std::uint64_t firstShown = 0, lastShown = 0;
    std::thread person([&] {
        ::Test::XClient x(display_.Name());
        if (!x.Connected()) {
            failure = "cannot connect to " + display_.Name();
            return;
        }
        unsigned long window = 0;
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = what;
            }
            return ok;
        };
        const bool ok =
            step(::Test::WaitUntil([&] { return (window = x.FindWindow(Sim::Window::kTitle)) != 0; }, kLimit),
                 "the window did not appear") &&
            // A second of frames first: the plug-in starts its menu within the first frames.
            step(::Test::WaitUntil([&] { return shown >= 60; }, kLimit), "the window showed no frames") &&
            step((x.Focus(window), ::Test::WaitUntil([&] { return focused.load(); }, kLimit)),
                 "the game did not get the window's focus") &&
            step((before = x.Capture(window), !before.pixels.empty()), "cannot read the window's pixels") &&
            step((x.Key(XK_bracketleft, true), ::Test::WaitUntil([&] { return keyFrame > 0; }, kLimit)),
                 "the game did not see the menu key go down") &&
            step((x.Key(XK_bracketleft, false), ::Test::WaitUntil([&] { return menuFrame > 0; }, kLimit)),
                 "the menu did not open") &&
            step(::Test::WaitUntil([&] { return shown >= menuFrame + 10; }, kLimit),
                 "the window showed no frame after the menu opened");
        if (ok) {
            firstShown = shown;
            grab = x.Capture(window);
            lastShown = shown;
            grabbed = true;
        }
        if (window != 0) {
            x.RequestClose(window);
        } else {
            // No window to close through the server: end the run all the same.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });

    Sim::Window::WindowOptions options;
    options.frames = 20000;  // a safety net: the person closes the window long before
    options.onShown = [&](std::uint64_t frame) { shown = frame; };
    const Sim::Window::WindowRun run = Sim::Window::PlayInWindow(session, options);
    person.join();
    ASSERT_TRUE(run.ran) << run.error << session.Error();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(run.closed);
    ASSERT_TRUE(grabbed);
    grab.Save(PictureFolder() / "window-menu-open.png");
    before.Save(PictureFolder() / "window-before-menu-key.png");

    // The grab shows one of the frames on the screen while it was read (a frame put on the
    // screen just then may be counted only after); at a steady menu they are all alike.
    const Sim::Window::Area area = Sim::Window::PictureArea(grab.width, grab.height, 1920, 1080);
    ASSERT_EQ(area.width, 1280);
    ASSERT_EQ(area.height, 720);
    Sim::RenderOptions paint;
    paint.width = area.width;
    paint.height = area.height;
    std::uint64_t matched = 0;
    std::size_t fewest = SIZE_MAX;
    std::lock_guard lock(recordsMutex);
    for (std::uint64_t frame = firstShown; frame <= lastShown + 2 && matched == 0; ++frame) {
        const auto it = records.find(frame);
        if (it == records.end()) {
            break;  // the run ended before that frame
        }
        const Sim::Picture picture = Sim::RenderFrame(it->second, paint);
        const std::size_t different = Differences(grab, area, picture);
        if (different < fewest) {
            fewest = different;
            Sim::WritePng(picture, PictureFolder() / "painter-menu-open.png");
        }
        if (different == 0) {
            matched = frame;
        }
    }
    EXPECT_NE(matched, 0u) << "the window's pixels (" << (PictureFolder() / "window-menu-open.png")
                           << ") differ from the painter's picture of every frame shown while they were read, "
                           << firstShown << " to " << lastShown << ", in " << fewest << " pixels at least";
    if (matched != 0) {
        // That frame is the opened menu, on its first option.
        const Sim::FrameRecord& record = records.at(matched);
        EXPECT_NE(record.FindText("Varnwright"), nullptr);
        EXPECT_NE(record.FindText("Edit current handling"), nullptr);
    }
    // And the menu changed what the window showed.
    EXPECT_NE(PicturePart(before), PicturePart(grab));
    // The person's input, recorded as a script that --input reads.
    EXPECT_NE(run.input.find("down VK_OEM_4"), std::string::npos) << run.input;
    EXPECT_NO_THROW(Sim::ParseInputScript(run.input)) << run.input;
}

// Typing while the on-screen keyboard is open: the keyboard's own field shows the text, as the
// painter paints a field holding it.
TEST_F(WindowTest, TextTypedIntoTheOnScreenKeyboardShowsInItsField) {
    setenv("DISPLAY", display_.Name().c_str(), 1);
    ::Test::TestGame game;
    game.Load();
    Sim::Session& session = game.Session();
    session.Ui().keyboard.Open(Sim::KeyboardPrompt{1, "FMMC_KEY_TIP8", "", 64, session.Frame()});

    std::atomic<std::uint64_t> shown{0};
    std::atomic<bool> focused{false};
    std::mutex recordsMutex;
    std::map<std::uint64_t, Sim::FrameRecord> records;
    session.OnFrameEnd([&](const Sim::FrameRecord& record) {
        focused = session.WindowFocused();
        std::lock_guard lock(recordsMutex);
        if (records.size() < 4000) {
            records.emplace(record.frame, record);
        }
    });

    std::string failure;
    ::Test::Grab before, grab;
    std::uint64_t firstShown = 0, lastShown = 0;
    std::thread person([&] {
        ::Test::XClient x(display_.Name());
        if (!x.Connected()) {
            failure = "cannot connect to " + display_.Name();
            return;
        }
        unsigned long window = 0;
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = what;
            }
            return ok;
        };
        std::vector<std::uint32_t> last;
        const bool ok =
            step(::Test::WaitUntil([&] { return (window = x.FindWindow(Sim::Window::kTitle)) != 0; }, kLimit),
                 "the window did not appear") &&
            step(::Test::WaitUntil([&] { return shown >= 60; }, kLimit), "the window showed no frames") &&
            step((x.Focus(window), ::Test::WaitUntil([&] { return focused.load(); }, kLimit)),
                 "the game did not get the window's focus") &&
            step((before = x.Capture(window), !before.pixels.empty()), "cannot read the window's pixels") &&
            step((x.Key(XK_a, true), x.Key(XK_a, false), x.Key(XK_b, true), x.Key(XK_b, false), true), "") &&
            // The field changes once the text is in, and then stays.
            step(::Test::WaitUntil([&] { return PicturePart(x.Capture(window)) != PicturePart(before); }, kLimit),
                 "the window did not change as the keys were typed") &&
            step(::Test::WaitUntil(
                     [&] {
                         std::vector<std::uint32_t> now = PicturePart(x.Capture(window));
                         const bool steady = now == last;
                         last = std::move(now);
                         return steady;
                     },
                     kLimit),
                 "the window's picture did not settle");
        if (ok) {
            firstShown = shown;
            grab = x.Capture(window);
            lastShown = shown;
        }
        if (window != 0) {
            x.RequestClose(window);
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });

    Sim::Window::WindowOptions options;
    options.frames = 20000;  // a safety net: the person closes the window long before
    options.onShown = [&](std::uint64_t frame) { shown = frame; };
    const Sim::Window::WindowRun run = Sim::Window::PlayInWindow(session, options);
    person.join();
    ASSERT_TRUE(run.ran) << run.error << session.Error();
    ASSERT_TRUE(failure.empty()) << failure;
    grab.Save(PictureFolder() / "window-keyboard-typed.png");

    const Sim::Window::Area area = Sim::Window::PictureArea(grab.width, grab.height, 1920, 1080);
    Sim::RenderOptions paint;
    paint.width = area.width;
    paint.height = area.height;
    Sim::RenderOptions typed = paint;
    typed.keyboardText = "ab";
    std::uint64_t matched = 0;
    std::lock_guard lock(recordsMutex);
    for (std::uint64_t frame = firstShown; frame <= lastShown + 2 && matched == 0; ++frame) {
        const auto it = records.find(frame);
        if (it == records.end()) {
            break;
        }
        ASSERT_TRUE(it->second.keyboard.has_value()) << frame;
        if (Differences(grab, area, Sim::RenderFrame(it->second, typed)) == 0) {
            matched = frame;
            // The painting of the keyboard as it opened, empty, is not what the window shows.
            EXPECT_NE(Differences(grab, area, Sim::RenderFrame(it->second, paint)), 0u);
        }
    }
    EXPECT_NE(matched, 0u) << "the window (" << (PictureFolder() / "window-keyboard-typed.png")
                           << ") shows no frame from " << firstShown << " to " << lastShown
                           << " as the painter paints it with \"ab\" in the keyboard's field";
}

// A game controller (a virtual one, as SDL offers it to tests) holds the game's controls; with a
// combination in the menu's settings, RB held and the D-pad's right pressed open the menu.
TEST_F(WindowTest, AControllersButtonsHoldTheGamesControlsAndItsCombinationOpensTheMenu) {
    setenv("DISPLAY", display_.Name().c_str(), 1);
    ::Test::TestGame game;
    ::Test::WriteFile(game.ModuleDataFolder() / "settings_menu.ini",
                      "[MENU]\nControllerButton1 = 206\nControllerButton2 = 190\n");
    game.Load();
    Sim::Session& session = game.Session();

    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc pad;
    SDL_zero(pad);
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "virtual pad";
    const int device = SDL_JoystickAttachVirtualEx(&pad);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();

    std::atomic<std::uint64_t> shown{0}, menuFrame{0};
    std::atomic<bool> focused{false}, rbHeld{false}, rightHeld{false}, padMethod{false}, accelerating{false};
    std::atomic<float> steering{0.0f};
    session.OnFrameEnd([&](const Sim::FrameRecord& record) {
        focused = session.WindowFocused();
        steering = session.Ui().controls.Value(59);
        accelerating = session.Ui().controls.Held(71);
        rbHeld = session.Ui().controls.Held(206);
        rightHeld = session.Ui().controls.Held(190) && session.Ui().controls.Held(175);
        padMethod = padMethod || (rbHeld && session.Ui().inputMethod == 0);
        if (menuFrame == 0 && record.DrewAnything()) {
            menuFrame = record.frame;
        }
    });
    std::string failure;
    std::thread person([&] {
        ::Test::XClient x(display_.Name());
        unsigned long window = 0;
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = what;
            }
            return ok;
        };
        auto button = [&](SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down); };
        step(x.Connected(), "cannot connect to the display") &&
            step(::Test::WaitUntil([&] { return (window = x.FindWindow(Sim::Window::kTitle)) != 0; }, kLimit),
                 "the window did not appear") &&
            step(::Test::WaitUntil([&] { return shown >= 60; }, kLimit), "the window showed no frames") &&
            // SDL passes a controller's buttons on while its window has the focus.
            step((x.Focus(window), ::Test::WaitUntil([&] { return focused.load(); }, kLimit)),
                 "the game did not get the window's focus") &&
            step((button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true),
                  ::Test::WaitUntil([&] { return rbHeld.load(); }, kLimit)),
                 "RB held no control") &&
            step((button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true),
                  ::Test::WaitUntil([&] { return rightHeld.load(); }, kLimit)),
                 "the D-pad's right held no control") &&
            step(::Test::WaitUntil([&] { return menuFrame > 0; }, kLimit), "the combination did not open the menu") &&
            step((button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false),
                  ::Test::WaitUntil([&] { return !rbHeld && !rightHeld; }, kLimit)),
                 "letting go of the buttons did not let go of their controls") &&
            // The left stick half left steers half left; the right trigger, an axis too, accelerates
            // and leaves the steering alone.
            step((SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -16384),
                  ::Test::WaitUntil([&] { return std::fabs(steering + 0.5f) < 0.01f; }, kLimit)),
                 "the left stick did not steer") &&
            step((SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000),
                  ::Test::WaitUntil([&] { return accelerating.load(); }, kLimit)),
                 "the right trigger did not accelerate") &&
            step(std::fabs(steering + 0.5f) < 0.01f, "the trigger moved the steering") &&
            step((SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0),
                  // A trigger's raw axis runs from -32768 (at rest) to 32767.
                  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768),
                  ::Test::WaitUntil([&] { return steering == 0.0f && !accelerating; }, kLimit)),
                 "the stick and the trigger at rest still drive");
        if (window != 0) {
            x.RequestClose(window);
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    Sim::Window::WindowOptions options;
    options.frames = 20000;
    options.onShown = [&](std::uint64_t frame) { shown = frame; };
    const Sim::Window::WindowRun run = Sim::Window::PlayInWindow(session, options);
    person.join();
    ASSERT_TRUE(run.ran) << run.error << session.Error();
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(padMethod) << "the game did not report the controller as the input method";
    EXPECT_NE(run.input.find("button-down 206"), std::string::npos) << run.input;
    EXPECT_NE(run.input.find("button-up 190"), std::string::npos) << run.input;
    EXPECT_NE(run.input.find("stick 59 -0.50"), std::string::npos) << run.input;
    EXPECT_NE(run.input.find("stick 59 0.00"), std::string::npos) << run.input;
}

// The program under test, started with the virtual display, its report in a file.
class SimProgram {
public:
    SimProgram(const std::string& display, const fs::path& folder) : report_(folder / "report.txt") {
        const std::string game = (folder / "Game").string(), appData = (folder / "AppData").string();
        fs::create_directories(folder / "AppData");
        const std::string program = std::string(VARN_BIN_DIR) + "/varnwright-sim";
        const char* argv[] = {program.c_str(), "--window",  "--game-folder", game.c_str(), "--appdata",
                              appData.c_str(), "--frames", "20000",         nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) {
                env.emplace_back(*e);
            }
        }
        env.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, report_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (folder / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SimProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // Waits for the program to end; its exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds limit) {
        int status = 0;
        const bool ended = ::Test::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Report() const { return ::Test::ReadFile(report_); }

private:
    pid_t pid_ = -1;
    fs::path report_;
};

TEST_F(WindowTest, KeysPressedIntoTheProgramsWindowStepAValueAndClosingItPrintsTheReport) {
    const fs::path folder = Sim::MakeTempFolder("varnwright-window-test");
    SimProgram program(display_.Name(), folder);
    ASSERT_TRUE(program.Started());
    ::Test::XClient x(display_.Name());
    ASSERT_TRUE(x.Connected());

    unsigned long window = 0;
    ASSERT_TRUE(::Test::WaitUntil([&] { return (window = x.FindWindow(Sim::Window::kTitle)) != 0; }, kLimit))
        << "the window did not appear; " << ::Test::ReadFile(folder / "errors.txt");
    x.Focus(window);
    auto picture = [&] { return PicturePart(x.Capture(window)); };
    // Steady: the same picture twice, a third of a second apart; then a moment more, past the
    // menu's 240 ms between two actions.
    auto steady = [&](const char* what) {
        std::vector<std::uint32_t> last = picture();
        const bool ok = ::Test::WaitUntil(
            [&] {
                std::this_thread::sleep_for(300ms);
                std::vector<std::uint32_t> now = picture();
                const bool same = now == last;
                last = std::move(now);
                return same;
            },
            kLimit);
        std::this_thread::sleep_for(700ms);
        EXPECT_TRUE(ok) << what << ": the picture did not settle";
        return last;
    };
    // A tap as a person's, a tenth of a second long, then the picture has to change.
    auto tap = [&](unsigned long keysym, const char* what) {
        const std::vector<std::uint32_t> reference = steady(what);
        x.Key(keysym, true);
        std::this_thread::sleep_for(100ms);
        x.Key(keysym, false);
        const bool changed = ::Test::WaitUntil([&] { return picture() != reference; }, kLimit);
        EXPECT_TRUE(changed) << what << ": the window's picture did not change";
        return changed;
    };
    // The first picture is up, and the plug-in has had a second of frames to start.
    ASSERT_TRUE(::Test::WaitUntil(
        [&] {
            const std::vector<std::uint32_t> p = picture();
            return !p.empty() && std::any_of(p.begin(), p.end(), [](std::uint32_t c) { return c != 0; });
        },
        kLimit));
    std::this_thread::sleep_for(1s);
    const bool played = tap(XK_bracketleft, "the menu key") && tap(XK_Return, "Return on Edit current handling") &&
                        tap(XK_Right, "Right on fMass");
    steady("the stepped value");
    x.Capture(window).Save(PictureFolder() / "window-fmass-stepped.png");
    x.RequestClose(window);
    const int status = program.Wait(kLimit);
    const std::string report = program.Report();
    ASSERT_EQ(status, 0) << report << ::Test::ReadFile(folder / "errors.txt");
    ASSERT_TRUE(played) << report;
    EXPECT_NE(report.find("Window:        closed;"), std::string::npos) << report;
    const std::size_t changes = report.find("Handling memory changed by the run:");
    ASSERT_NE(changes, std::string::npos) << report;
    EXPECT_NE(report.find("(fMass): 1450 -> ", changes), std::string::npos) << report;
    EXPECT_NE(report.find("down VK_OEM_4"), std::string::npos) << report;
    EXPECT_NE(report.find("down RIGHT"), std::string::npos) << report;
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace
