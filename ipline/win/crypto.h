// MD5 and random tokens from the platform's crypto API (CryptoAPI, present since
// Windows 95 OSR2 / NT 4): the digest of the registration is never hashed by hand.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <string_view>

namespace ipline {

class CryptoProvider {
public:
    CryptoProvider();
    ~CryptoProvider();
    CryptoProvider(const CryptoProvider &) = delete;
    CryptoProvider &operator=(const CryptoProvider &) = delete;

    bool Ready() const { return provider_ != 0; }
    // Lower-case hex MD5; empty when the API fails (the digest then cannot match and
    // the gateway refuses, which the line reports).
    std::string Md5Hex(std::string_view bytes) const;
    // 16 lower-case hex digits of fresh random bytes.
    std::string RandomHex() const;

private:
    HCRYPTPROV provider_ = 0;
};

} // namespace ipline
