/*
 * Stores load handles in a tree keyed by path segments and gives them back to the loaders they
 * came with. Each step down strips one leading segment, so a node is called with a path that still
 * begins with its own key. AddHandle creates missing nodes on the way down, while Release prunes
 * inactive ones as the recursion unwinds. Handles and children being released leave their node
 * before a loader runs.
 */
#include "framework/Res/AAResHandler.h"

#include <exception>
#include <utility>
#include <vector>

#include "framework/PDebug.h"

namespace OFramework::Res {

std::string_view FirstSegment(std::string_view path) {
    // Without a slash, find returns npos and substr keeps the whole path, so "BVB" yields "BVB",
    // while "/A" yields an empty segment.
    return path.substr(0, path.find('/'));
}

std::string_view AfterFirstSegment(std::string_view path) {
    auto slash = path.find('/');
    // "A" and "A/" both yield an empty result here; only HasMoreSegments tells them apart.
    return slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
}

bool HasMoreSegments(std::string_view path) {
    return path.find('/') != std::string_view::npos;
}

AAResHandler::AAResHandler(std::string key) : _key(std::move(key)) {}

void AAResHandler::Give(Filed& filed) {
    if (!filed.loader) return;
    // One loader failing to give a handle back must not keep the others.
    try {
        filed.loader->Release(std::move(filed.handle));
    } catch (...) {
        PDebug::LogError("Release of a load handle failed: {0}",
                         Engine::ExceptionText(std::current_exception()));
    }
}

void AAResHandler::AddHandle(std::string_view path, LoadHandle handle,
                             std::shared_ptr<IAssetLoader> loader) {
    if (path.empty() || FirstSegment(path) != _key) return;
    if (HasMoreSegments(path)) {
        std::string_view rest = AfterFirstSegment(path);
        // "A/" names no node below A: nothing to file it under (and no empty child to leave).
        if (rest.empty()) return;
        std::string_view next = FirstSegment(rest);
        auto it = _children.find(next);
        if (it == _children.end())
            it = _children
                     .emplace(std::string(next), std::make_unique<AAResHandler>(std::string(next)))
                     .first;
        // The child checks its key against the start of the path, so it gets `rest`, not the full
        // path. "A/B/C" on A becomes "B/C" on B and "C" on C, where the handle is queued.
        it->second->AddHandle(rest, std::move(handle), std::move(loader));
        return;
    }
    _handles.push_back(Filed{std::move(handle), std::move(loader)});
}

void AAResHandler::Release(std::string_view path) {
    if (path.empty() || FirstSegment(path) != _key) return;
    if (HasMoreSegments(path)) {
        std::string_view rest = AfterFirstSegment(path);
        auto it = _children.find(FirstSegment(rest));
        if (it == _children.end()) return;
        it->second->Release(rest);
        // Looked up again: a loader's Release may have reached into the tree meanwhile.
        it = _children.find(FirstSegment(rest));
        // This runs at each level after the deeper call returns, so a chain emptied at its end
        // disappears link by link up to this node.
        if (it != _children.end() && !it->second->IsActive()) _children.erase(it);
        return;
    }
    if (!_handles.empty()) {
        Filed oldest = std::move(_handles.front());
        _handles.pop_front();
        Give(oldest);
        return;
    }
    // Reached only when the queue is empty. With two handles at "A" and one at "A/B", the first
    // two releases of "A" take its own handles and the third clears "A/B".
    auto children = std::move(_children);
    _children.clear();
    for (auto& [segment, child] : children) child->ReleaseAllHandles();
}

void AAResHandler::ReleaseAllHandles() {
    // Taken out first, so a loader reaching back into the tree finds a consistent node.
    auto handles = std::move(_handles);
    // A moved-from container has unspecified contents, so it is emptied explicitly.
    _handles.clear();
    auto children = std::move(_children);
    _children.clear();
    for (auto& filed : handles) Give(filed);
    for (auto& [segment, child] : children) child->ReleaseAllHandles();
}

const AAResHandler* AAResHandler::FindChild(std::string_view key) const {
    auto it = _children.find(key);
    return it == _children.end() ? nullptr : it->second.get();
}

const AAResHandler* AAResHandler::FindNode(std::string_view path) const {
    if (path.empty() || FirstSegment(path) != _key) return nullptr;
    if (!HasMoreSegments(path)) return this;
    std::string_view rest = AfterFirstSegment(path);
    const AAResHandler* child = FindChild(FirstSegment(rest));
    return child ? child->FindNode(rest) : nullptr;
}

}  // namespace OFramework::Res
