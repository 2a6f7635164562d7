#pragma once
// Counts every global operator new of the benchmark executable, so a benchmark can report the
// allocations of the work it measures.

namespace BenchSupport {

/// Allocations made by this process so far.
long long AllocationCount();

}  // namespace BenchSupport
