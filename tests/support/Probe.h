#pragma once
// A value that counts its live instances, to show when a coroutine frame or a captured state
// is destroyed (and that it is destroyed exactly once).

namespace TestSupport {

struct Probe {
    explicit Probe(int& live) : live_(live) { ++live_; }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { --live_; }
    int& live_;
};

}  // namespace TestSupport
