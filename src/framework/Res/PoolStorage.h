#pragma once
/// Storage of GameObjectPool that allocates only while it grows: a first-in-first-out ring of
/// objects and an open-addressing set of object addresses. Steady-state use (as many objects
/// returned as taken) allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GameObject.h"

namespace OFramework::Res {

/// First in, first out. Holds its objects strongly, so an address in an ObjectSet beside it can
/// never be reused by a new object while it is queued.
class ObjectQueue {
public:
    bool empty() const { return _count == 0; }
    std::size_t size() const { return _count; }

    void push(std::shared_ptr<Engine::GameObject> go) {
        if (_count == _ring.size()) Grow();
        _ring[(_head + _count) % _ring.size()] = std::move(go);
        ++_count;
    }
    /// The oldest object, removed. The queue must not be empty.
    std::shared_ptr<Engine::GameObject> pop() {
        auto go = std::move(_ring[_head]);
        _head = (_head + 1) % _ring.size();
        --_count;
        return go;
    }
    /// The i-th oldest object.
    const std::shared_ptr<Engine::GameObject>& at(std::size_t i) const {
        return _ring[(_head + i) % _ring.size()];
    }

private:
    void Grow() {
        std::vector<std::shared_ptr<Engine::GameObject>> bigger(_ring.empty() ? 8
                                                                              : _ring.size() * 2);
        for (std::size_t i = 0; i < _count; ++i)
            bigger[i] = std::move(_ring[(_head + i) % _ring.size()]);
        _ring = std::move(bigger);
        _head = 0;
    }

    std::vector<std::shared_ptr<Engine::GameObject>> _ring;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

/// A set of addresses: linear probing, at most half full, backward-shift removal.
class ObjectSet {
public:
    std::size_t size() const { return _count; }
    bool contains(const void* p) const {
        if (_slots.empty()) return false;
        for (std::size_t i = Home(p);; i = Next(i)) {
            if (_slots[i] == p) return true;
            if (!_slots[i]) return false;
        }
    }
    /// False when it was already there.
    bool insert(const void* p) {
        if ((_count + 1) * 2 > _slots.size()) Rehash(_slots.empty() ? 16 : _slots.size() * 2);
        std::size_t i = Home(p);
        for (; _slots[i]; i = Next(i))
            if (_slots[i] == p) return false;
        _slots[i] = p;
        ++_count;
        return true;
    }
    /// False when it was not there.
    bool erase(const void* p) {
        if (_slots.empty()) return false;
        std::size_t i = Home(p);
        for (; _slots[i] != p; i = Next(i))
            if (!_slots[i]) return false;
        // Pull later members of the probe run back over the hole, so lookups never stop early.
        std::size_t hole = i;
        for (std::size_t j = Next(i); _slots[j]; j = Next(j)) {
            std::size_t home = Home(_slots[j]);
            bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                _slots[hole] = _slots[j];
                hole = j;
            }
        }
        _slots[hole] = nullptr;
        --_count;
        return true;
    }

private:
    std::size_t Home(const void* p) const {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        bits *= 0x9E3779B97F4A7C15ull;  // Fibonacci hashing spreads aligned addresses
        return static_cast<std::size_t>(bits >> 32) & (_slots.size() - 1);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & (_slots.size() - 1); }
    void Rehash(std::size_t capacity) {
        std::vector<const void*> old = std::move(_slots);
        _slots.assign(capacity, nullptr);
        _count = 0;
        for (const void* p : old)
            if (p) insert(p);
    }

    std::vector<const void*> _slots;
    std::size_t _count = 0;
};

}  // namespace OFramework::Res
