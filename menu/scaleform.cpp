/*
 * Drives one game movie through the handle that Request stores, so Request comes before every
 * other call here.
 */
#include "menu/scaleform.h"

#include "menu/menu_natives.h"

namespace Tessel {

void ScaleformMovie::Request(const char* name) { handle_ = Natives::RequestMovie(name); }

void ScaleformMovie::CallMethod(const char* method, std::initializer_list<Arg> args) const {
    Natives::BeginMovieMethod(handle_, method);
    for (const Arg& arg : args) {
        // A null text marks an integer; Arg::Text turns null into an empty string, so a text
        // argument never lands here. Arguments reach the movie in list order.
        if (arg.text == nullptr) {
            Natives::AddMovieMethodInt(arg.value);
        } else {
            Natives::BeginMovieMethodText();
            Natives::AddTextComponent(arg.text);
            Natives::EndMovieMethodText();
        }
    }
    Natives::EndMovieMethod();
}

void ScaleformMovie::DrawFullscreen() const { Natives::DrawMovieFullscreen(handle_); }

bool ScaleformMovie::Loaded() const { return Natives::MovieLoaded(handle_); }

void ScaleformMovie::Release() { Natives::ReleaseMovie(handle_); }

}  // namespace Tessel
