#pragma once

#include <cstdint>

// GL calls the engine issued, counted by wrappers that stand in front of the GL library in this
// benchmark only.
std::uint64_t& GLCalls();
