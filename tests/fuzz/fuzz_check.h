// What every fuzz target shares: a check that stops the run with a report when a
// property does not hold, and inputs copied into heap blocks of their exact size, so
// that a read one byte past the end is an AddressSanitizer report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// A property, checked elsewhere, does not hold: what says which.
[[noreturn]] inline void FuzzBroken(const char *what)
{
    std::fprintf(stderr, "property does not hold: %s\n", what);
    std::abort();
}

// A block of exactly size bytes holding a copy of data (a null-free block for 0).
class ExactBlock {
public:
    ExactBlock(const void *data, size_t size) : bytes_(new char[size ? size : 1]), size_(size)
    {
        if (size)
            std::memcpy(bytes_.get(), data, size);
    }
    explicit ExactBlock(const std::string &text) : ExactBlock(text.data(), text.size()) {}
    char *data() { return bytes_.get(); }
    const char *data() const { return bytes_.get(); }
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(bytes_.get()); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
};
