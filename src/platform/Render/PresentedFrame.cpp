#include "platform/Render/PresentedFrame.h"

#include <cstring>

namespace Engine::Render {

namespace {

bool SameCommand(const UI::DrawCommand& a, const UI::DrawCommand& b) {
    return a.texture == b.texture && a.clip == b.clip && a.clipX == b.clipX && a.clipY == b.clipY &&
           a.clipW == b.clipW && a.clipH == b.clipH && a.vertices.size() == b.vertices.size() &&
           a.indices.size() == b.indices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(),
                       a.vertices.size() * sizeof(UI::DrawVertex)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(int)) == 0;
}

long long VersionOf(const UI::DrawCommand& cmd) {
    return cmd.texture ? static_cast<long long>(cmd.texture->version()) : 0;
}

}  // namespace

bool PresentedFrame::Same(const UI::DrawList& list) const {
    if (!valid_ || list.commands.size() != list_.commands.size()) return false;
    const Color a = list.clearColor, b = list_.clearColor;
    if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const auto& cmd = list.commands[i];
        if (!SameCommand(cmd, list_.commands[i]) || VersionOf(cmd) != versions_[i]) return false;
    }
    return true;
}

void PresentedFrame::Remember(const UI::DrawList& list) {
    list_ = list;
    versions_.resize(list.commands.size());
    for (size_t i = 0; i < list.commands.size(); ++i) versions_[i] = VersionOf(list.commands[i]);
    valid_ = true;
}

}  // namespace Engine::Render
