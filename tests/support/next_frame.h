#pragma once
// Running code inside a frame of a bare simulated session, as a script would.

#include <functional>

#include <gtest/gtest.h>

#include "sim/host/session.h"

namespace Test {

// Runs `body` inside the session's next frame (between the frame's start and end) and returns
// that frame's record; the session must not have failed.
inline const Sim::FrameRecord& InNextFrame(Sim::Session& session, const std::function<void()>& body) {
    session.At(session.Frame() + 1, body);
    session.RunFrame();
    EXPECT_FALSE(session.Failed()) << session.Error();
    return session.LastRecord();
}

}  // namespace Test
