#pragma once
// The case-insensitive 32-bit string hash behind effect ids and type ids.
#include <cstdint>

// h = 0; for each byte: h = h * 16777619, then h ^= the byte with ASCII
// letters upper-cased. "" gives 0; "abc" and "ABC" give the same value.
uint32_t _Hash(const char* text);
