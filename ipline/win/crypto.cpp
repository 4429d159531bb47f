#include "crypto.h"

namespace ipline {

namespace {

std::string Hex(const BYTE *bytes, DWORD n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < n; ++i) {
        // High nibble first, so the byte 0xa5 becomes "a5" and n bytes always give 2n characters.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace

CryptoProvider::CryptoProvider()
{
    // CRYPT_VERIFYCONTEXT needs no key container and CRYPT_SILENT forbids any dialog; on failure
    // provider_ is forced back to 0 so Ready() and the other methods see it.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        provider_ = 0;
}

CryptoProvider::~CryptoProvider()
{
    if (provider_)
        CryptReleaseContext(provider_, 0);
}

std::string CryptoProvider::Md5Hex(std::string_view bytes) const
{
    HCRYPTHASH hash = 0;
    if (!provider_ || !CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash))
        return std::string();
    std::string out;
    BYTE value[16];
    DWORD size = sizeof value;
    if (CryptHashData(hash, reinterpret_cast<const BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, value, &size, 0) && size == sizeof value)
        out = Hex(value, size);
    CryptDestroyHash(hash);
    return out;
}

std::string CryptoProvider::RandomHex() const
{
    BYTE bytes[8] = {};
    if (!provider_ || !CryptGenRandom(provider_, sizeof bytes, bytes)) {
        // Tokens must still differ: fall back on the clock and a counter.
        static LONG counter;
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        // The counter is bumped atomically, so two calls with the same counter reading still give
        // different values; bytes are taken low byte first.
        const ULONGLONG v = static_cast<ULONGLONG>(t.QuadPart) * 2654435761u + InterlockedIncrement(&counter);
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<BYTE>(v >> (8 * i));
    }
    return Hex(bytes, sizeof bytes);
}

} // namespace ipline
