/*
 * Holds a fixed table that gives, for each native hash, the number of argument slots the game
 * reads, and compares the calls a registry has counted against it. FindNativeDeclaration searches
 * the table. The two reporting functions take the called hashes from CalledHashes, look each one
 * up and turn every disagreement into a line of text. A hash with a row can appear only in
 * ArgumentCountMismatches and a hash without one only in UndeclaredNativesCalled, so it takes both
 * lists to judge a run. The registry is only read and the table is constant, so the checks can be
 * repeated at any point.
 */
#include "sim/host/native_declarations.h"

#include <algorithm>
#include <array>

#include "sim/host/natives.h"

namespace Sim {

namespace {

// By area. Out-parameters are one slot each (an address); a vector
// passed by value is three (x, y, z).
constexpr std::array kDeclarations = {
    // Script core, cheats and text hashes.
    NativeDeclaration{0x557E43C447E700A8, 1, "has the cheat just been entered", "hash"},
    NativeDeclaration{0xD24D37CC275948CC, 1, "hash of a text", "text"},

    // Controls, sound, frame and screen.
    NativeDeclaration{0xE2587F8CBBD87B1D, 2, "is the control held (also while disabled)", "pad, control"},
    NativeDeclaration{0x91AEF906BCA88877, 2, "did the control just go down", "pad, control"},
    NativeDeclaration{0x305C8DCD79DA8B0F, 2, "did the control just come up", "pad, control"},
    NativeDeclaration{0x50F940259D3841E6, 2, "controller query of a control", "pad, control"},
    NativeDeclaration{0xFE99B66D079CF6BC, 3, "disable a control this frame", "pad, control, disable"},
    NativeDeclaration{0x51669F7D1FB53D9F, 1, "game feature switch", "on"},
    NativeDeclaration{0x67C540AA08E4A6F5, 4, "play a frontend sound", "sound id, sound name, sound set, 0"},
    NativeDeclaration{0x15C40837039FFAF7, 0, "duration of the last frame", ""},
    NativeDeclaration{0x9CD27B0045628463, 0, "game timer", ""},
    NativeDeclaration{0xF3A21BCD95725A4A, 2, "is the control pressed", "pad, control"},
    NativeDeclaration{0xEC3C9B8D5327B563, 2, "value of a control", "pad, control"},
    NativeDeclaration{0xF1307EF624A80D87, 1, "aspect ratio", "physical"},
    NativeDeclaration{0x873C9F3104101DD3, 2, "screen resolution", "address of width, address of height"},
    NativeDeclaration{0xBAF107B6BB2C97F0, 0, "safe zone size", ""},

    // Texts.
    NativeDeclaration{0x63145D9C883A1A70, 2, "text wrap range", "start x, end x"},
    NativeDeclaration{0x4E096588B13FFECA, 1, "text alignment", "alignment"},
    NativeDeclaration{0xC02F4DBFB51D988B, 1, "centred text", "centred"},
    NativeDeclaration{0x66E0276CC5F6B9DA, 1, "text font", "font"},
    NativeDeclaration{0x07C837F9A01C34C9, 2, "text scale", "scale, size"},
    NativeDeclaration{0xBE6B23FFA53FB442, 4, "text colour", "red, green, blue, alpha"},
    NativeDeclaration{0x25FBB336DF1804CB, 1, "begin a displayed text", "format"},
    NativeDeclaration{0x6C188BE134E074AA, 1, "add a text to the command", "text"},
    NativeDeclaration{0xCD015E5BB0D96A57, 3, "end and draw the displayed text", "x, y, 0"},
    NativeDeclaration{0x54CE8AC98E120CAB, 1, "begin a text width query", "format"},
    NativeDeclaration{0x85F061DA64ED2F67, 1, "end the text width query", "with font"},
    NativeDeclaration{0x7B5280EBA9840C72, 1, "localised text of a label", "label"},

    // Shapes, textures, script drawing.
    NativeDeclaration{0x3A618A217E5154F0, 9, "draw a rectangle", "x, y, width, height, red, green, blue, alpha, 0"},
    NativeDeclaration{0x0145F696AAAAD2E4, 1, "is the texture dictionary loaded", "dictionary"},
    NativeDeclaration{0xDFA2EF8E04127DD5, 2, "request a texture dictionary", "dictionary, 0"},
    NativeDeclaration{0xE7FFAE5EBF23D890, 13, "draw a sprite",
                      "dictionary, name, x, y, width, height, heading, red, green, blue, alpha, 0, 0"},
    NativeDeclaration{0xB8A850F20A067EB6, 2, "align script drawing", "horizontal, vertical"},
    NativeDeclaration{0xF5A2C681787E579D, 4, "script drawing offsets and scales", "x, y, width, height"},
    NativeDeclaration{0xE3A3DB414A373DAB, 0, "reset the script drawing alignment", ""},

    // HUD.
    NativeDeclaration{0xD46923FC481CA285, 0, "hide the help text this frame", ""},
    NativeDeclaration{0x6806C51AD12B83B8, 1, "hide a HUD component this frame", "component"},

    // Scaleform movies and button tokens.
    NativeDeclaration{0x11FE353CF9733E6F, 1, "request a scaleform movie", "movie name"},
    NativeDeclaration{0xF6E48914C7A8694E, 2, "begin a movie method call", "handle, method name"},
    NativeDeclaration{0xC3D0841A0CC546A6, 1, "add an integer argument", "value"},
    NativeDeclaration{0x80338406F3475E55, 1, "begin a text argument", "format"},
    NativeDeclaration{0x362E2D3FE93A9959, 0, "end the text argument", ""},
    NativeDeclaration{0xC6796A8FFA375E53, 0, "end the method call", ""},
    NativeDeclaration{0x0DF606929C105BE1, 6, "draw a movie full screen", "handle, red, green, blue, alpha, 0"},
    NativeDeclaration{0x85F01B8D5B90570E, 1, "is the movie loaded", "handle"},
    NativeDeclaration{0x1D132D614DD86811, 1, "release a movie", "address of the handle"},
    NativeDeclaration{0x0499D7B09FC9B407, 3, "button token of a control", "pad, control, 0"},

    // On-screen keyboard and notification feed.
    NativeDeclaration{0x00DC833F2568DBF6, 8, "open the on-screen keyboard",
                      "keyboard type, title label, description, default text, text 2, text 3, text 4, "
                      "maximum length"},
    NativeDeclaration{0x2BDD44CC428A7EAE, 0, "input-method query", ""},
    NativeDeclaration{0x0CF2B696BBF945AE, 0, "on-screen keyboard status", ""},
    NativeDeclaration{0x8362B09B91893647, 0, "on-screen keyboard result", ""},
    NativeDeclaration{0xBE4390CB40B3E627, 1, "remove a notification", "notification id"},
    NativeDeclaration{0x202709F4C58A0424, 1, "begin a feed entry", "format"},
    NativeDeclaration{0x2ED7843F8F801023, 2, "post the feed entry", "blink, 0"},

    // Player, ped and vehicle.
    NativeDeclaration{0xA5EDC40EF369B48D, 0, "local player index", ""},
    NativeDeclaration{0x43A66C31C68491C0, 1, "ped of a player", "player"},
    NativeDeclaration{0xD80958FC74E988A6, 0, "the player's ped", ""},
    NativeDeclaration{0x9A9112A0FE9A4713, 2, "vehicle the ped is in", "ped, last vehicle"},
    NativeDeclaration{0x7239B21A38F536BA, 1, "does the entity exist", "entity"},
    NativeDeclaration{0x9F47B058362C84B5, 1, "model of an entity", "entity"},
    NativeDeclaration{0xB215AAC32D25D019, 1, "display-name label of a vehicle model", "model"},
    NativeDeclaration{0xD8FA3908D7B86904, 4, "set the centre-of-mass offset", "vehicle, x, y, z"},

    // The handling overlay.
    NativeDeclaration{0x03E8D3D5F549087A, 3, "model dimensions", "model, address of minimum, address of maximum"},
    NativeDeclaration{0x1899F328B0E12848, 4, "world position of an offset from an entity", "entity, x, y, z"},
    NativeDeclaration{0xFB71170B7E76ACBA, 2, "bone index by name", "entity, bone name"},
    NativeDeclaration{0x44A8FCB8ED227738, 2, "world position of a bone", "entity, bone index"},
    NativeDeclaration{0x2274BC1C4885E333, 4, "offset from an entity of a world position", "entity, x, y, z"},
    NativeDeclaration{0x6B7256074AE34680, 10, "draw a line in the world",
                      "x, y, z, x, y, z, red, green, blue, alpha"},

    // A moving vehicle, and the game's estimates from its handling.
    NativeDeclaration{0xD5037BA82E12416F, 1, "entity speed", "entity"},
    NativeDeclaration{0x9A8D700A51CB7B0D, 2, "entity velocity, in the world or relative to it", "entity, relative"},
    NativeDeclaration{0xB104CD1BABF302E2, 1, "is the vehicle on all wheels", "vehicle"},
    NativeDeclaration{0x53AF99BAA671CA47, 1, "estimated top speed of the vehicle", "vehicle"},
    NativeDeclaration{0x5DD35C8D074E57AE, 1, "acceleration of the vehicle", "vehicle"},
    NativeDeclaration{0xAD7E85FC227197C4, 1, "braking of the vehicle", "vehicle"},
    NativeDeclaration{0xA132FB5370554DB0, 1, "traction of the vehicle", "vehicle"},

    // Respawn: models, entities, the new vehicle.
    NativeDeclaration{0x35B9E0803292B641, 1, "is the model in the archives", "model"},
    NativeDeclaration{0x19AAC8F07BFEC53E, 1, "is the model a vehicle", "model"},
    NativeDeclaration{0x963D27A58DF860AC, 1, "request a model", "model"},
    NativeDeclaration{0x98A4EB5D89A0C952, 1, "has the model loaded", "model"},
    NativeDeclaration{0xE532F5D78798DAAB, 1, "release a model", "model"},
    NativeDeclaration{0x3FEF770D40960D5A, 2, "entity position", "entity, alive"},
    NativeDeclaration{0xE83D4F9BA2A38914, 1, "entity heading", "entity"},
    NativeDeclaration{0xAFBD61CC738D9EB9, 2, "entity rotation", "entity, rotation order"},
    NativeDeclaration{0x8524A8B0171D5E07, 6, "set the entity rotation", "entity, x, y, z, rotation order, 0"},
    NativeDeclaration{0x4805D2B1D8CF94A9, 1, "entity velocity", "entity"},
    NativeDeclaration{0x1C99BB7B6E96D16F, 4, "set the entity velocity", "entity, x, y, z"},
    NativeDeclaration{0x0A7B270912999B3C, 1, "is the entity a mission entity", "entity"},
    NativeDeclaration{0xAD738C3085FE7E11, 3, "make the entity a mission entity", "entity, 1, by this script"},
    NativeDeclaration{0xB736A491E64A32CF, 1, "vehicle no longer needed", "address of the vehicle"},
    NativeDeclaration{0xEA386986E786A54F, 1, "delete a vehicle", "address of the vehicle"},
    NativeDeclaration{0xAF35D0D2583051B0, 8, "create a vehicle", "model, x, y, z, heading, networked, 1, 0"},
    NativeDeclaration{0xF75B0D629E1C063D, 3, "put a ped into a vehicle", "ped, vehicle, seat"},
    NativeDeclaration{0x2497C4717C8B881E, 4, "engine on", "vehicle, on, at once, 0"},
    NativeDeclaration{0x79D3B596FE44EE8B, 2, "set the dirt level", "vehicle, level"},
    NativeDeclaration{0x7CE1CCB9B293020E, 1, "number plate text", "vehicle"},
    NativeDeclaration{0x95A88F0B409CDA47, 2, "set the number plate text", "vehicle, text"},
    NativeDeclaration{0x1F2AA07F00B3217A, 2, "set the modification kit", "vehicle, kit"},

    // Respawn: the look carried over, read and applied.
    NativeDeclaration{0xA19435F193E081AC, 3, "colours", "vehicle, address of primary, address of secondary"},
    NativeDeclaration{0x4F1D4BE3A7F24601, 3, "set the colours", "vehicle, primary, secondary"},
    NativeDeclaration{0xF095C0405307B21B, 1, "is the primary colour custom", "vehicle"},
    NativeDeclaration{0xB64CF2CCA9D95F52, 4, "custom primary colour",
                      "vehicle, address of red, address of green, address of blue"},
    NativeDeclaration{0x55E1D2758F34E437, 1, "clear the custom primary colour", "vehicle"},
    NativeDeclaration{0x7141766F91D15BEA, 4, "set the custom primary colour", "vehicle, red, green, blue"},
    NativeDeclaration{0x910A32E7AAD2656C, 1, "is the secondary colour custom", "vehicle"},
    NativeDeclaration{0x8389CD56CA8072DC, 4, "custom secondary colour",
                      "vehicle, address of red, address of green, address of blue"},
    NativeDeclaration{0x5FFBDEEC3E8E2009, 1, "clear the custom secondary colour", "vehicle"},
    NativeDeclaration{0x36CED73BFED89754, 4, "set the custom secondary colour", "vehicle, red, green, blue"},
    NativeDeclaration{0x3BC4245933A166F7, 3, "pearlescent and wheel colours",
                      "vehicle, address of pearlescent, address of wheel"},
    NativeDeclaration{0x2036F561ADD12E33, 3, "set the pearlescent and wheel colours", "vehicle, pearlescent, wheel"},
    NativeDeclaration{0x772960298DA26FDB, 2, "modification", "vehicle, type"},
    NativeDeclaration{0xB3924ECD70E095DC, 2, "modification variation", "vehicle, type"},
    NativeDeclaration{0x6AF0636DDEDCB6DD, 4, "set a modification", "vehicle, type, index, variation"},
    NativeDeclaration{0x84B233A8C8FC8AE7, 2, "is the toggle modification on", "vehicle, type"},
    NativeDeclaration{0x2A1F4F37F95BAD08, 3, "toggle a modification", "vehicle, type, on"},
    NativeDeclaration{0xB3ED1BFB4BE636DC, 1, "wheel type", "vehicle"},
    NativeDeclaration{0x487EB21CC7295BA1, 2, "set the wheel type", "vehicle, type"},
    NativeDeclaration{0x0EE21293DAD47C95, 1, "window tint", "vehicle"},
    NativeDeclaration{0x57C51E6BAD752696, 2, "set the window tint", "vehicle, tint"},
    NativeDeclaration{0x678B9BB8C3F58FEB, 1, "can the tyres burst", "vehicle"},
    NativeDeclaration{0xEB9DC3C7D8596C46, 2, "set whether the tyres can burst", "vehicle, can burst"},
    NativeDeclaration{0x2BB9230590DA5E8A, 1, "livery", "vehicle"},
    NativeDeclaration{0x60BF608F1B8CD1B6, 2, "set the livery", "vehicle, livery"},
    NativeDeclaration{0xB635392A4938B3C3, 4, "tyre smoke colour",
                      "vehicle, address of red, address of green, address of blue"},
    NativeDeclaration{0xB5BA80F839791C0F, 4, "set the tyre smoke colour", "vehicle, red, green, blue"},
    NativeDeclaration{0xE8D65CA700C9A693, 4, "modification paint 1",
                      "vehicle, address of paint type, address of colour, address of pearlescent"},
    NativeDeclaration{0x43FEB945EE7F85B8, 4, "set modification paint 1", "vehicle, paint type, colour, pearlescent"},
    NativeDeclaration{0x81592BE4E3878728, 3, "modification paint 2", "vehicle, address of paint type, address of colour"},
    NativeDeclaration{0x816562BADFDEC83E, 3, "set modification paint 2", "vehicle, paint type, colour"},
    NativeDeclaration{0x1262D55792428154, 2, "does the extra exist", "vehicle, extra"},
    NativeDeclaration{0xD2E6822DBFD6C8BD, 2, "is the extra on", "vehicle, extra"},
    NativeDeclaration{0x7EE3A3C5E4A40CC9, 3, "set an extra", "vehicle, extra, disable"},
    NativeDeclaration{0x8C4B92553E4766A5, 2, "is the neon light on", "vehicle, side"},
    NativeDeclaration{0x2AA720E4287BF269, 3, "set a neon light", "vehicle, side, on"},
    NativeDeclaration{0x7619EEE8C886757F, 4, "neon colour", "vehicle, address of red, address of green, address of blue"},
    NativeDeclaration{0x8E0A582209A62695, 4, "set the neon colour", "vehicle, red, green, blue"},
    NativeDeclaration{0x3DFF319A831E0CDB, 1, "headlight colour", "vehicle"},
    NativeDeclaration{0xE41033B25D003A07, 2, "set the headlight colour", "vehicle, colour"},
    NativeDeclaration{0xF11BC2DD9A3E7195, 1, "number-plate style", "vehicle"},
    NativeDeclaration{0x9088EB5A43FFB0A1, 2, "set the number-plate style", "vehicle, style"},
    NativeDeclaration{0x7D1464D472D32136, 2, "interior colour", "vehicle, address of colour"},
    NativeDeclaration{0xF40DD601A65F7F19, 2, "set the interior colour", "vehicle, colour"},
    NativeDeclaration{0xB7635E80A5C31BFF, 2, "dashboard colour", "vehicle, address of colour"},
    NativeDeclaration{0x6089CDF6A57F326C, 2, "set the dashboard colour", "vehicle, colour"},
};

}  // namespace

// The span views the constant table itself, which lives as long as the program, so a caller may
// keep it or pointers into it. Its length follows the initialiser list, so a new row needs no
// count changed elsewhere. The rows come in the table's order, by area, and not by hash.
std::span<const NativeDeclaration> NativeDeclarations() { return kDeclarations; }

// Returns a pointer into the constant table, never a copy, so it stays valid and is not the
// caller's to free. For 0xE7FFAE5EBF23D890 it gives the row with 13 slots; for a hash without a
// row it gives null, which both reporting functions below depend on.
const NativeDeclaration* FindNativeDeclaration(std::uint64_t hash) {
    // The scan is linear because the rows are grouped by area; a binary search would miss rows
    // unless the table were sorted by hash. The first match wins, so if a hash were entered twice,
    // the later row would have no effect here.
    const auto it = std::find_if(kDeclarations.begin(), kDeclarations.end(),
                                 [hash](const NativeDeclaration& d) { return d.hash == hash; });
    // The end iterator points at no row, so it has to be told apart before the dereference that
    // turns an iterator into a plain pointer.
    return it != kDeclarations.end() ? &*it : nullptr;
}

namespace {

// The hashes the registry saw called, in ascending order.
std::vector<std::uint64_t> CalledHashes(const NativeRegistry& natives) {
    // A copy of the keys, since the registry's map is unordered and handed out as const, so it
    // can't be sorted in place.
    std::vector<std::uint64_t> hashes;
    // CountCall makes an entry for a hash the first time it is counted, with or without a handler.
    // Each hash therefore comes up once here, however many calls it had, and a native that was
    // registered but never counted does not come up at all.
    for (const auto& entry : natives.PushedSlots()) {
        // Only the hash is taken; the slot counts stay in the registry, where
        // ArgumentCountMismatches looks them up again by this key.
        hashes.push_back(entry.first);
    }
    // An unordered map promises no order of iteration. Sorting makes the reports list the same
    // calls in the same order on every run, so two outputs can be compared line by line.
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

}  // namespace

// Works through the counts of each called hash and reports every count that differs from the
// declared one, so a native called with two different wrong counts gives two lines. If the sprite
// native 0xE7FFAE5EBF23D890 was called five times with 13 slots and three times with 12, its
// counts are 12 to 3 and 13 to 5. The first gives a line saying that 3 calls pushed 12 slots where
// the game reads 13, and the second gives none.
std::vector<std::string> ArgumentCountMismatches(const NativeRegistry& natives) {
    std::vector<std::string> lines;
    // The hashes are a sorted copy, so the lines come out in ascending order of hash.
    for (const std::uint64_t hash : CalledHashes(natives)) {
        const NativeDeclaration* declared = FindNativeDeclaration(hash);
        // Without a row there is no count to compare with, and the code below reads through this
        // pointer. Such a hash is left to UndeclaredNativesCalled, so an empty result here does
        // not mean that every called native is declared.
        if (declared == nullptr) {
            continue;
        }
        // The hash was taken from the keys of this same map, so at() finds it; operator[] is not
        // available on a const map. The inner map is ordered by slot count, so several lines for
        // one native run from the fewest slots to the most.
        for (const auto& [slots, calls] : natives.PushedSlots().at(hash)) {
            // The test is for equality, so a call with too many slots is reported just like one
            // with too few. A vector passed by value counts as three: 0x1899F328B0E12848 takes an
            // entity and x, y, z, which makes 4, and a call that pushed the vector as one slot
            // would show up with 2.
            if (slots != declared->slots) {
                // The description and the argument names are plain C strings appended to a
                // std::string, so neither may be null in a row; the defaults in the declaration
                // are empty strings for that reason. A native without arguments ends its line with
                // "reads 0 ()". The number of calls tells one odd call from a wrapper that is
                // wrong each time.
                lines.push_back("native " + HashText(hash) + " (" + declared->what + "): " + std::to_string(calls) +
                                " call(s) pushed " + std::to_string(slots) + " argument slots; the game reads " +
                                std::to_string(declared->slots) + " (" + declared->arguments + ")");
            }
        }
    }
    // Empty when every declared native was called with its declared count, and also when nothing
    // was called, so a caller that needs proof of a call has to ask the registry's counts as well.
    return lines;
}

// The counterpart of ArgumentCountMismatches: it reports exactly the hashes which that function
// skips, and takes no notice of how many slots their calls pushed.
std::vector<std::string> UndeclaredNativesCalled(const NativeRegistry& natives) {
    std::vector<std::string> lines;
    for (const std::uint64_t hash : CalledHashes(natives)) {
        // The table decides, not the registry's handlers. A native that has a handler but no row
        // is reported too, so whoever registers a new native must also add its declaration once
        // something calls it.
        if (FindNativeDeclaration(hash) == nullptr) {
            // The hash is all there is to name the native by, since its description would come
            // from the missing row. A hash called a thousand times still gives a single line.
            lines.push_back("native " + HashText(hash) + " was called but the game declares no such native");
        }
    }
    // In ascending order of hash, like the other report, and empty when each called hash has a
    // row.
    return lines;
}

}  // namespace Sim
