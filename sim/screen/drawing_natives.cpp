// The drawing natives: texts and their width, rectangles, sprites and their dictionaries, the
// button movie, the screen, HUD hiding, frame time, sounds and the feature switch. Each call
// lands in the frame's record; nothing is painted here (renderer.cpp paints from the record).
#include <string>

#include "sim/screen/fonts.h"
#include "sim/screen/game_ui.h"
#include "sim/host/session.h"

namespace Sim {

namespace {

std::string TextOf(const NativeCall& call, std::size_t i) {
    const char* text = call.Text(i);
    return text != nullptr ? text : "";
}

Rgba ColorOf(const NativeCall& call, std::size_t first) {
    return {call.I32(first), call.I32(first + 1), call.I32(first + 2), call.I32(first + 3)};
}

// What the game shows for a control's button: a key or a pad button token, by control number.
const char* ButtonToken(int control) {
    switch (control) {
        case 172: return "t_Up";
        case 173: return "t_Down";
        case 174: return "t_Left";
        case 175: return "t_Right";
        case 176: return "t_Enter";
        case 177: return "t_Backspace";
        case 201: return "t_Enter";
        case 202: return "t_Esc";
        case 206: return "t_E";
        default: return "t_?";
    }
}

// The method call being built, with the movie it goes to.
struct MethodInProgress {
    int handle = 0;
    bool open = false;
    MovieMethod method;
};

}  // namespace

void RegisterDrawingNatives(Session& session) {
    NativeRegistry& natives = session.Natives();
    GameUi& ui = session.Ui();
    auto method = std::make_shared<MethodInProgress>();

    // ---- Texts -----------------------------------------------------------------------------
    // Wrap range for the next text.
    natives.Register(0x63145D9C883A1A70, [&ui](NativeCall& call) {
        ui.text.NextStyle().wrapStart = call.Float(0);
        ui.text.NextStyle().wrapEnd = call.Float(1);
    });
    // Alignment for the next text: 0 centre, 1 left, 2 right.
    natives.Register(0x4E096588B13FFECA, [&ui](NativeCall& call) {
        const int code = call.I32(0);
        ui.text.NextStyle().align = code == 0 ? TextAlign::Centre : code == 2 ? TextAlign::Right : TextAlign::Left;
    });
    // An extra style option of the next text that nothing in the simulated picture shows.
    natives.Register(0xC02F4DBFB51D988B, [](NativeCall& call) { (void)call.I32(0); });
    // Font for the next text.
    natives.Register(0x66E0276CC5F6B9DA, [&ui](NativeCall& call) { ui.text.NextStyle().font = call.I32(0); });
    // Scale for the next text: the second value is the one the game uses.
    natives.Register(0x07C837F9A01C34C9, [&ui](NativeCall& call) {
        (void)call.Float(0);
        ui.text.NextStyle().scale = call.Float(1);
    });
    // Colour for the next text.
    natives.Register(0xBE6B23FFA53FB442, [&ui](NativeCall& call) { ui.text.NextStyle().color = ColorOf(call, 0); });
    // Begins a displayed text.
    natives.Register(0x25FBB336DF1804CB, [&ui](NativeCall& call) {
        (void)call.Text(0);
        ui.text.Begin(TextCommand::Kind::Display);
    });
    // Adds a text component to whichever command is open: a displayed text, a width query, a
    // movie's text argument or a feed entry.
    natives.Register(0x6C188BE134E074AA, [&ui](NativeCall& call) { ui.text.Add(call.Text(0)); });
    // Ends and draws the displayed text at (x, y).
    natives.Register(0xCD015E5BB0D96A57, [&session, &ui](NativeCall& call) {
        (void)call.Slot(2);
        if (ui.text.Open() != TextCommand::Kind::Display) {
            return;  // no displayed text begun: the game draws nothing
        }
        TextDraw draw;
        draw.text = ui.text.End();
        const TextCommand::Style style = ui.text.TakeStyle();
        draw.font = style.font;
        draw.scale = style.scale;
        draw.color = style.color;
        draw.align = style.align;
        draw.wrapStart = style.wrapStart;
        draw.wrapEnd = style.wrapEnd;
        draw.x = call.Float(0);
        draw.y = call.Float(1);
        session.Recording().draws.push_back(std::move(draw));
    });
    // Begins a width query.
    natives.Register(0x54CE8AC98E120CAB, [&ui](NativeCall& call) {
        (void)call.Text(0);
        ui.text.Begin(TextCommand::Kind::Width);
    });
    // Ends the width query: the text's width at the font and scale set, in screen widths,
    // measured with the faces the renderer draws with.
    natives.Register(0x85F061DA64ED2F67, [&ui](NativeCall& call) {
        (void)call.Slot(0);
        if (ui.text.Open() != TextCommand::Kind::Width) {
            call.ReturnFloat(0.0f);
            return;
        }
        const std::string text = ui.text.End();
        const TextCommand::Style style = ui.text.TakeStyle();
        call.ReturnFloat(Fonts::TextWidth(text, style.font, style.scale, ui.screen.width, ui.screen.height));
    });

    // ---- Rectangles and sprites ------------------------------------------------------------
    natives.Register(0x3A618A217E5154F0, [&session](NativeCall& call) {
        (void)call.Slot(8);
        session.Recording().draws.push_back(
            RectDraw{call.Float(0), call.Float(1), call.Float(2), call.Float(3), ColorOf(call, 4)});
    });
    // Whether the texture dictionary is loaded.
    natives.Register(0x0145F696AAAAD2E4, [&session, &ui](NativeCall& call) {
        call.ReturnBool(ui.textures.Loaded(TextOf(call, 0), session.Frame()));
    });
    // Requests the texture dictionary.
    natives.Register(0xDFA2EF8E04127DD5, [&session, &ui](NativeCall& call) {
        (void)call.Slot(1);
        ui.textures.Request(TextOf(call, 0), session.Frame());
    });
    natives.Register(0xE7FFAE5EBF23D890, [&session, &ui](NativeCall& call) {
        // The game reads its last two arguments, which its own scripts pass as 0, whatever they are.
        (void)call.Slot(12);
        SpriteDraw draw;
        draw.dict = TextOf(call, 0);
        draw.name = TextOf(call, 1);
        draw.x = call.Float(2);
        draw.y = call.Float(3);
        draw.width = call.Float(4);
        draw.height = call.Float(5);
        draw.heading = call.Float(6);
        draw.color = ColorOf(call, 7);
        draw.dictLoaded = ui.textures.Loaded(draw.dict, session.Frame());
        session.Recording().draws.push_back(std::move(draw));
    });

    // ---- Screen and drawing alignment ------------------------------------------------------
    // Screen width and height in pixels, into two 32-bit integers.
    natives.Register(0x873C9F3104101DD3, [&ui](NativeCall& call) {
        if (auto* width = call.Pointer<std::int32_t>(0)) {
            *width = ui.screen.width;
        }
        if (auto* height = call.Pointer<std::int32_t>(1)) {
            *height = ui.screen.height;
        }
    });
    // Aspect ratio of the picture (0) or of the physical display (1).
    natives.Register(0xF1307EF624A80D87, [&ui](NativeCall& call) {
        const float picture = ui.screen.Aspect();
        call.ReturnFloat(call.Bool(0) ? ui.screen.physicalAspect.value_or(picture) : picture);
    });
    // Safe zone size: the full screen.
    natives.Register(0xBAF107B6BB2C97F0, [](NativeCall& call) { call.ReturnFloat(1.0f); });
    natives.Register(0xB8A850F20A067EB6, [&session](NativeCall& call) {
        GfxAlign align;
        align.horizontal = call.I32(0);
        align.vertical = call.I32(1);
        session.Recording().draws.push_back(align);
    });
    natives.Register(0xF5A2C681787E579D, [&session](NativeCall& call) {
        GfxAlign align;
        align.horizontal = -1;  // offsets only
        align.offsetX = call.Float(0);
        align.offsetY = call.Float(1);
        align.sizeX = call.Float(2);
        align.sizeY = call.Float(3);
        session.Recording().draws.push_back(align);
    });
    natives.Register(0xE3A3DB414A373DAB, [&session](NativeCall&) {
        GfxAlign align;
        align.reset = true;
        session.Recording().draws.push_back(align);
    });

    // ---- HUD, frame time, sounds, feature switch --------------------------------------------
    natives.Register(0xD46923FC481CA285, [&session](NativeCall&) { session.Recording().helpTextHidden = true; });
    natives.Register(0x6806C51AD12B83B8, [&session](NativeCall& call) {
        session.Recording().hiddenHudComponents.push_back(call.I32(0));
    });
    // Duration of the last frame in seconds.
    natives.Register(0x15C40837039FFAF7, [&session](NativeCall& call) {
        call.ReturnFloat(static_cast<float>(session.Options().frameMs / 1000.0));
    });
    // The game timer: milliseconds of game time.
    natives.Register(0x9CD27B0045628463, [&session](NativeCall& call) {
        call.ReturnInt(static_cast<std::int32_t>(session.NowMs()));
    });
    // A frontend sound: id, name, sound set, a flag.
    natives.Register(0x67C540AA08E4A6F5, [&session](NativeCall& call) {
        (void)call.Slot(3);
        session.Recording().sounds.push_back({call.I32(0), TextOf(call, 1), TextOf(call, 2)});
    });
    natives.Register(0x51669F7D1FB53D9F, [&session, &ui](NativeCall& call) {
        ui.featureSwitch = call.Bool(0);
        session.Recording().featureSwitch.push_back(ui.featureSwitch);
    });

    // ---- The button movie --------------------------------------------------------------------
    natives.Register(0x11FE353CF9733E6F, [&session, &ui](NativeCall& call) {
        call.ReturnInt(ui.movies.Request(TextOf(call, 0), session.Frame()));
    });
    natives.Register(0x85F01B8D5B90570E, [&session, &ui](NativeCall& call) {
        call.ReturnBool(ui.movies.Loaded(call.I32(0), session.Frame()));
    });
    // Begins a method call on a movie; false for a handle the game does not know.
    natives.Register(0xF6E48914C7A8694E, [&ui, method](NativeCall& call) {
        const int handle = call.I32(0);
        method->handle = handle;
        method->open = ui.movies.Name(handle) != nullptr;
        method->method = MovieMethod{TextOf(call, 1), {}};
        call.ReturnBool(method->open);
    });
    natives.Register(0xC3D0841A0CC546A6, [method](NativeCall& call) {
        if (method->open) {
            method->method.args.emplace_back(call.I32(0));
        }
    });
    natives.Register(0x80338406F3475E55, [&ui](NativeCall& call) {
        (void)call.Text(0);
        ui.text.Begin(TextCommand::Kind::MovieArgument);
    });
    natives.Register(0x362E2D3FE93A9959, [&ui, method](NativeCall&) {
        if (ui.text.Open() != TextCommand::Kind::MovieArgument) {
            return;
        }
        std::string text = ui.text.End();
        if (method->open) {
            method->method.args.emplace_back(std::move(text));
        }
    });
    natives.Register(0xC6796A8FFA375E53, [&ui, method](NativeCall&) {
        if (method->open) {
            ui.movies.Pending(method->handle).push_back(std::move(method->method));
        }
        method->open = false;
        method->method = {};
    });
    // Draws the movie full screen with a colour.
    natives.Register(0x0DF606929C105BE1, [&session, &ui](NativeCall& call) {
        (void)call.Slot(5);
        const int handle = call.I32(0);
        const std::string* name = ui.movies.Name(handle);
        if (name == nullptr) {
            return;
        }
        MovieDraw draw;
        draw.movie = *name;
        draw.handle = handle;
        draw.loaded = ui.movies.Loaded(handle, session.Frame());
        draw.color = ColorOf(call, 1);
        draw.methods = std::move(ui.movies.Pending(handle));
        ui.movies.Pending(handle).clear();
        session.Recording().draws.push_back(std::move(draw));
    });
    // Releases the movie: the handle variable is cleared.
    natives.Register(0x1D132D614DD86811, [&ui](NativeCall& call) {
        if (auto* handle = call.Pointer<std::int32_t>(0)) {
            ui.movies.Release(*handle);
            *handle = 0;
        }
    });
    // The button token of a control: (2, control, 0).
    natives.Register(0x0499D7B09FC9B407, [](NativeCall& call) {
        (void)call.Slot(2);
        call.ReturnText(ButtonToken(call.I32(1)));
    });
}

}  // namespace Sim
