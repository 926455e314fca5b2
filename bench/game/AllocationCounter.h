#pragma once

// Number of global operator new calls so far in this program (benchmarks only).
long AllocationCount();
