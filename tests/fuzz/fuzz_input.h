// A fuzz input read piece by piece. Every read past the end gives what is left (zeros,
// an empty or shorter piece), so a target decodes any input, however short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : p_(data), left_(size) {}

    size_t Left() const { return left_; }

    // The next byte; false, and out unchanged, at the end.
    bool Byte(uint8_t &out)
    {
        if (left_ == 0)
            return false;
        out = *p_++;
        --left_;
        return true;
    }
    // The next byte, 0 at the end.
    uint8_t Byte()
    {
        uint8_t out = 0;
        Byte(out);
        return out;
    }
    // A value of the next sizeof(T) bytes in host order; missing bytes are zeros.
    template <typename T> T Take()
    {
        T value{};
        Fill(reinterpret_cast<uint8_t *>(&value), sizeof value);
        return value;
    }
    // Up to n bytes into out; the rest of out stays as it was.
    void Fill(uint8_t *out, size_t n)
    {
        const size_t take = n < left_ ? n : left_;
        if (take)
            std::memcpy(out, p_, take);
        p_ += take;
        left_ -= take;
    }
    // Up to n bytes.
    std::string Bytes(size_t n)
    {
        const size_t take = n < left_ ? n : left_;
        std::string s(reinterpret_cast<const char *>(p_), take);
        p_ += take;
        left_ -= take;
        return s;
    }
    // A length byte (0 at the end), then up to that many bytes.
    std::string Piece() { return Bytes(Byte()); }
    // Everything not read yet.
    std::string Rest() { return Bytes(left_); }
    // An entry of a table, chosen by the next byte.
    template <typename T, size_t N> const T &Pick(const T (&table)[N]) { return table[Byte() % N]; }

private:
    const uint8_t *p_;
    size_t left_;
};
