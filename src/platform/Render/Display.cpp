/*
 * Runs the engine's frame loop against a window, and draws single screens into memory for PNG
 * files. Each windowed turn drains the SDL queue first, so that input and a new size reach Input
 * and Screen before the engine frame runs; then the draw list is built and rendered, and the pacer
 * sleeps. Both ways of drawing share DrawFrame and set Screen's size before it, because
 * BuildDrawList is handed no size.
 */
#include "platform/Render/Display.h"

#include <SDL2/SDL.h>

#include <exception>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Render/OffscreenRenderer.h"
#include "platform/Render/PointerEvents.h"
#include "platform/Render/WindowRenderer.h"
#include "platform/Runtime.h"
#include "platform/UI/Input.h"
#include "platform/UI/Screen.h"

namespace Engine::Render {

namespace {

void ForwardPointer(const PointerSample& sample) {
    Input::PushPointer(sample);
}

// Pointer mapping and Screen take the same letter-box in one step; if only one changed, presses
// would land beside what is drawn.
void ApplyLayout(WindowRenderer& window, PointerEvents& pointers) {
    const WindowLayout& l = window.UpdateLayout();
    pointers.SetLayout(l);
    Screen::SetSize(l.boxW, l.boxH);
}

/// Handles the pending window events; false once the window is to close.
bool PumpEvents(WindowRenderer& window, PointerEvents& pointers,
                std::vector<PointerSample>& samples) {
    // A close only clears this flag, so the events queued behind it are still handled.
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == window.windowId()) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ApplyLayout(window, pointers);
            // The window system may have lost what was presented: draw the next frame anew.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                window.Invalidate();
        }
        if (e.type == SDL_RENDER_TARGETS_RESET) window.TexturesLost(false);
        if (e.type == SDL_RENDER_DEVICE_RESET) window.TexturesLost(true);
        if (e.type == SDL_MOUSEWHEEL && e.wheel.which != SDL_TOUCH_MOUSEID) {
            // A flipped wheel reports reversed signs, so a y of 2 is pushed as -2.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::PushScroll(Vector2{e.wheel.preciseX * flip, e.wheel.preciseY * flip});
        }
        // Map appends, so without this the samples of the event before would be pushed twice.
        samples.clear();
        pointers.Map(e, samples);
        for (const auto& s : samples) ForwardPointer(s);
    }
    return open;
}

}  // namespace

void FramePacer::Wait() {
    const int fps = Application::targetFrameRate();
    const auto now = std::chrono::steady_clock::now();
    if (fps <= 0) {
        // A positive rate set later then starts a new schedule instead of going on from an old
        // deadline.
        started_ = false;
        return;
    }
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / fps));
    // Deadlines follow from the last deadline, not from now, so a late wake-up does not add up
    // over frames. At 50 fps with the last deadline at 100 ms, work done at 112 sleeps until 120;
    // done at 125, it does not sleep and the next deadline is 145.
    next_ = started_ ? next_ + frame : now + frame;
    started_ = true;
    if (next_ > now) {
        std::this_thread::sleep_until(next_);
    } else {
        next_ = now;
    }
}

WindowRunResult Display::RunWindowed(Runtime& runtime, const WindowRunOptions& options) {
    WindowRunResult result;
    auto window = WindowRenderer::Open(result.error);
    if (!window) return result;
    result.opened = true;

    PointerEvents pointers;
    ApplyLayout(*window, pointers);
    std::vector<PointerSample> samples;
    UI::DrawList list;
    FramePacer pacer;
    // A frame count of 0 opens the window but runs nothing.
    while (!options.frames || result.frames < *options.frames) {
        if (!PumpEvents(*window, pointers, samples)) {
            result.closed = true;
            break;
        }
        // A manual clock is stepped by the nominal frame time, however long the frame really took;
        // without a target rate the step is 1/60 s.
        if (runtime.manualClock()) {
            const int fps = Application::targetFrameRate();
            runtime.Step(fps > 0 ? 1.0 / fps : 1.0 / 60.0);
        } else {
            runtime.RunFrame();
        }
        ++result.frames;
        DrawFrame(*window, list);
        pacer.Wait();
    }
    return result;
}

void Display::DrawFrame(IRenderer& renderer, UI::DrawList& scratch) {
    if (!renderer.drawsFrames()) return;
    scratch.Clear();
    UI::BuildDrawList(scratch);
    renderer.Render(scratch);
}

bool Display::RenderToPng(int w, int h, const std::string& path, std::string& error) {
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
        error = "the screen size must be from 1 to " + std::to_string(kMaxSize) + " pixels";
        return false;
    }
    if (Screen::width() != w || Screen::height() != h) Screen::SetSize(w, h);
    // The target's constructor throws when SDL refuses; callers get that as `error`.
    try {
        OffscreenRenderer target(w, h);
        UI::DrawList list;
        DrawFrame(target, list);
        return target.SavePng(path, error);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace Engine::Render
