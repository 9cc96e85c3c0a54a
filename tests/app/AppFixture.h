// The fixture of the application-shell tests on the fake platform and the recording fake driver:
// the fake driver registered as "OPENGL32.DLL" (not loaded: the application loads it), the timer,
// the frame-rate counters and the demo's animation time back at program start, and input
// injection. Also a guard on every OpenGL slot that notes calls after the driver is unloaded, and
// a temporary folder holding the sample content.
#pragma once

#include "app/Application.h"
#include "app/DemoApplication.h"
#include "app/FrameWnd.h"
#include "core/AppTimer.h"
#include "gl/Driver.h"
#include "gl/fake/FakeGL.h"
#include "platform/fake/FakePlatform.h"
#include "support/TempFolder.h"
#include "support/TestWindow.h"
#include "tools/Sample.h"
#include "tools/content/KnxWriter.h"
#include "tools/content/MesData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
        ForgetAppTimer();
        CApplication::framesCounted = 0;
        CApplication::lastRateTime = 0.0f;
        CDemoApplication::lastAnimationTime = 0.0f;
        mainWindow = nullptr;
        appActive = 0;
        PlatformRegisterModule("OPENGL32.DLL", fakegl::Exports());
    }
    void TearDown() override {
        FreeGLDriver();
        ForgetAppTimer();
    }

    // A plain window and its device context, for tests of the application without FrameWnd.
    HDC MakeWindow() { return GetDC(MakeTestWindow("APPTEST", 800, 600)); }

    // The fake platform's calls whose text starts with one of the prefixes, in order.
    static std::vector<std::string> PlatformCalls(const std::vector<std::string>& prefixes) {
        std::vector<std::string> found;
        for (const std::string& call : FakePlatformCalls())
            for (const std::string& prefix : prefixes)
                if (call.compare(0, prefix.size(), prefix) == 0) {
                    found.push_back(call);
                    break;
                }
        return found;
    }
};

// Every slot of the table wrapped by a guard that notes calls made while no driver is loaded.
inline std::vector<std::string> lateCalls;

template <int Slot, typename F> struct Guard;
template <int Slot, typename R, typename... A> struct Guard<Slot, R(APIENTRY*)(A...)> {
    static inline vorn::GLProc inner = nullptr;
    static R APIENTRY          Call(A... args) {
                 if (!driverLoaded)
            lateCalls.push_back(vorn::glSlotNames[Slot]);
        return vorn::ProcAs<R(APIENTRY*)(A...)>(inner)(args...);
    }
};

inline void GuardEverySlot() {
#define GUARD_SLOT(ret, name, params, types)                                                       \
    if (vorn::GetGLSlot(vorn::GLSlot_##name)) {                                                    \
        using G = Guard<vorn::GLSlot_##name, vorn::PFN_##name>;                                    \
        G::inner = vorn::GetGLSlot(vorn::GLSlot_##name);                                           \
        vorn::SetGLSlot(vorn::GLSlot_##name, vorn::ProcAs<vorn::GLProc>(&G::Call));                \
    }
    VORN_GL_ALL_FUNCTIONS(GUARD_SLOT)
#undef GUARD_SLOT
}

// Writes 2.KNX in the working folder: the sample's animation without its last track, so that one
// of the sample scene's seven nodes has no keys and the animation does not fit the scene.
inline void WriteSampleAnimationWithoutLastTrack() {
    MesScene     scene;
    KnxAnimation animation;
    BuildSampleScene(&scene);
    BuildSampleAnimation(scene, &animation);
    animation.tracks.pop_back();
    std::string problem;
    ASSERT_TRUE(WriteKnx("2.KNX", animation, &problem)) << problem;
}

// A folder under the system's temporary folder holding the sample content (the scene, its
// animation and its textures), removed with everything in it when the object goes. Enter makes it
// the working folder until the object goes.
class SampleFolder : public TempFolder {
public:
    SampleFolder() : TempFolder("vorn-demo") {
        if (path.empty())
            return;
        std::vector<std::string> written;
        if (!WriteSample(path, &written, &problem))
            ADD_FAILURE() << "the sample could not be written: " << problem;
    }
    ~SampleFolder() {
        std::error_code ignored;
        if (!previous.empty())
            std::filesystem::current_path(previous, ignored);
    }
    void Enter() {
        if (previous.empty())
            previous = std::filesystem::current_path().string();
        std::filesystem::current_path(path);
    }

    std::string problem;

private:
    std::string previous;
};

// The fixture in a fresh copy of the sample content as the working folder, the performance
// counter counting milliseconds from 10 s.
class SampleAppFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        sample.Enter();
        FakeSetPerformanceFrequency(1000);
        FakeSetPerformanceCounter(10000);
    }

    SampleFolder sample;
};
