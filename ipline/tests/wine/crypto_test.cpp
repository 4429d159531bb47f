// The platform's MD5 (CryptoAPI) as the line uses it, with RFC 1321's suite and the
// digest examples of RFC 2617 and RFC 7616 computed through it.
#include <gtest/gtest.h>

#include "crypto.h"
#include "digest.h"

namespace ipline {
namespace {

TEST(CryptoMd5, Rfc1321Suite)
{
    CryptoProvider crypto;
    // Without a provider every Md5Hex call returns an empty string, so the suite stops here rather
    // than reporting four mismatches.
    ASSERT_TRUE(crypto.Ready());
    const struct {
        const char *in, *hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        // Labels any failure with its input, so a mismatch names the vector.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(crypto.Md5Hex(c.in), c.hex);
    }
}

TEST(CryptoMd5, DigestExamples)
{
    CryptoProvider crypto;
    // Adapts the provider to the callable that DigestResponse takes; it captures crypto by
    // reference, so crypto must outlive md5.
    const Md5Hex md5 = [&](std::string_view b) { return crypto.Md5Hex(b); };
    const struct {
        const char *challenge, *user, *password, *cnonce, *response;
    } cases[] = {
        {"Digest realm=\"testrealm@host.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"", "Mufasa",
         "Circle Of Life", "0a4f113b", "6629fae49393a05397450978507c4ef1"},
        {"Digest realm=\"http-auth@example.org\", qop=\"auth\", algorithm=MD5, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\"",
         "Mufasa", "Circle of Life", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "8ca523f5e9506fed4657c9700eebdbec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.challenge);
        DigestChallenge ch;
        // A failed parse ends the whole test, not just this case.
        ASSERT_TRUE(ParseDigestChallenge(c.challenge, ch));
        // Both examples share method GET and URI /dir/index.html; only the user, password, cnonce
        // and challenge differ.
        EXPECT_EQ(DigestResponse(ch, DigestAnswer{c.user, c.password, "GET", "/dir/index.html", 1, c.cnonce}, md5),
                  c.response);
    }
}

TEST(CryptoRandom, TokensDiffer)
{
    CryptoProvider crypto;
    const std::string a = crypto.RandomHex(), b = crypto.RandomHex();
    // 8 random bytes as hex give 16 characters; two successive tokens must differ even through the
    // clock fallback.
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
}

} // namespace
} // namespace ipline
