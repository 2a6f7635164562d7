#pragma once
/// AAResHandler: one node of the resource manager's handle tree. A node stands for one path
/// segment; the handles of loads of exactly its path wait in a first-in-first-out queue, and the
/// next segments are child nodes. Loading "BVB/Prefabs/UI/GamePage" twice builds the chain
/// BVB → Prefabs → UI → GamePage with two handles queued at GamePage.
///
/// Each operation takes a path that starts with this node's key ("BVB/Prefabs/…" on the BVB
/// node); a path that does not is ignored. Handles go back to the loader that produced them.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Res/IAssetLoader.h"

namespace OFramework::Res {

class AAResHandler {
public:
    explicit AAResHandler(std::string key);
    AAResHandler(const AAResHandler&) = delete;
    AAResHandler& operator=(const AAResHandler&) = delete;

    const std::string& key() const { return _key; }
    /// True while the node has children or queued handles.
    bool IsActive() const { return !_children.empty() || !_handles.empty(); }

    /// Files `handle` at the node `path` names, creating the nodes on the way. A null loader
    /// files the handle without anyone to give it back to.
    void AddHandle(std::string_view path, LoadHandle handle, std::shared_ptr<IAssetLoader> loader);

    /// Releases by path: at a node with queued handles, the oldest one (one release per load);
    /// at a node without, every handle below it, removing its children. Children left inactive
    /// on the way are removed; this node itself stays.
    void Release(std::string_view path);

    /// Releases every queued handle of this node and of every node below it, then forgets them
    /// all.
    void ReleaseAllHandles();

    /// Handles queued at this node (not below it).
    std::size_t HandleCount() const { return _handles.size(); }
    std::size_t ChildCount() const { return _children.size(); }
    /// The child for segment `key`, or null.
    const AAResHandler* FindChild(std::string_view key) const;
    /// The node at `path` (which starts with this node's key), or null.
    const AAResHandler* FindNode(std::string_view path) const;

private:
    struct Filed {
        LoadHandle handle;
        std::shared_ptr<IAssetLoader> loader;
    };
    static void Give(Filed& filed);

    std::string _key;
    std::deque<Filed> _handles;
    std::map<std::string, std::unique_ptr<AAResHandler>, std::less<>> _children;
};

/// The first segment of a slash path ("BVB" of "BVB/Prefabs"), and what follows the first '/'
/// (empty when there is none).
std::string_view FirstSegment(std::string_view path);
std::string_view AfterFirstSegment(std::string_view path);
bool HasMoreSegments(std::string_view path);

}  // namespace OFramework::Res
