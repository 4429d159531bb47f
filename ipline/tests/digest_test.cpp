/*
 * Checks the digest helpers against fixed answers, with every hash computed by TestMd5Hex passed
 * in as the hashing function. The first test proves that MD5 against the RFC 1321 suite. Later
 * tests run ParseDigestChallenge, CanAnswer, DigestResponse and AuthorizationValue on published
 * worked examples, the qop-less and MD5-sess forms, the fields of the Authorization value, and
 * challenges the line must refuse.
 */
#include "digest.h"

#include <gtest/gtest.h>

#include "md5_for_tests.h"

namespace ipline {
namespace {

// RFC 1321 appendix A.5: the test MD5 itself must be right before it judges anything.
TEST(TestMd5, Rfc1321Suite)
{
    const struct {
        const char *in, *hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TestMd5Hex(c.in), c.hex);
    }
}

// One published example: the challenge header value, the inputs of the answer, and the expected
// 32-hex-digit response.
struct DigestCase {
    const char *name;
    const char *challenge;
    const char *user, *password, *method, *uri, *cnonce;
    // The nonce count; it enters the hash and header as eight hex digits, so 1 becomes 00000001.
    uint32_t nc;
    const char *response;
};

// Worked examples of the RFCs and forms a gateway sends.
const DigestCase kCases[] = {
    // RFC 2617 section 3.5.
    {"rfc2617", "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
     "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b", 1, "6629fae49393a05397450978507c4ef1"},
    // RFC 7616 section 3.9.1, MD5.
    {"rfc7616", "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
     "Mufasa", "Circle of Life", "GET", "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1,
     "8ca523f5e9506fed4657c9700eebdbec"},
};

// Parsing and CanAnswer are asserted first, because a response computed from an unparsed or
// refused challenge would prove nothing. The RFC 7616 case also shows that a qop list with a space
// after the comma is still answered with auth.
TEST(Digest, WorkedExamples)
{
    for (const DigestCase &c : kCases) {
        SCOPED_TRACE(c.name);
        DigestChallenge ch;
        ASSERT_TRUE(ParseDigestChallenge(c.challenge, ch));
        ASSERT_TRUE(CanAnswer(ch));
        // DigestAnswer takes nc before cnonce, the reverse of DigestCase's field order.
        DigestAnswer a{c.user, c.password, c.method, c.uri, c.nc, c.cnonce};
        EXPECT_EQ(DigestResponse(ch, a, TestMd5Hex), c.response);
    }
}

// Without qop (RFC 2069 form): MD5(HA1:nonce:HA2), no nc or cnonce in the header.
TEST(Digest, WithoutQopUsesTheShortForm)
{
    DigestChallenge ch;
    ASSERT_TRUE(ParseDigestChallenge("Digest realm=\"hgw\", nonce=\"abc\"", ch));
    // nc 1 and cnonce xyz are given, but without qop neither enters the hash or the header.
    DigestAnswer a{"201", "pw", "REGISTER", "sip:192.168.1.1", 1, "xyz"};
    const std::string ha1 = TestMd5Hex("201:hgw:pw");
    const std::string ha2 = TestMd5Hex("REGISTER:sip:192.168.1.1");
    EXPECT_EQ(DigestResponse(ch, a, TestMd5Hex), TestMd5Hex(ha1 + ":abc:" + ha2));
    const std::string v = AuthorizationValue(ch, a, TestMd5Hex);
    EXPECT_EQ(v.find("nc="), std::string::npos) << v;
    EXPECT_EQ(v.find("cnonce="), std::string::npos) << v;
    EXPECT_NE(v.find("uri=\"sip:192.168.1.1\""), std::string::npos) << v;
}

TEST(Digest, Md5SessHashesTheSessionKey)
{
    DigestChallenge ch;
    // MD5-sess with qop auth: HA1 becomes MD5(MD5(u:r:p):nonce:cnonce), and nc 2 appears in the
    // final hash as 00000002.
    ASSERT_TRUE(ParseDigestChallenge("Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess, qop=\"auth\"", ch));
    DigestAnswer a{"u", "p", "REGISTER", "sip:h", 2, "c"};
    const std::string ha1 = TestMd5Hex(TestMd5Hex("u:r:p") + ":n:c");
    const std::string ha2 = TestMd5Hex("REGISTER:sip:h");
    EXPECT_EQ(DigestResponse(ch, a, TestMd5Hex), TestMd5Hex(ha1 + ":n:00000002:c:auth:" + ha2));
}

TEST(Digest, AuthorizationCarriesEveryFieldTheServerNeeds)
{
    DigestChallenge ch;
    ASSERT_TRUE(ParseDigestChallenge("Digest realm=\"hgw\", nonce=\"n1\", opaque=\"op\", qop=\"auth\"", ch));
    DigestAnswer a{"201", "secret", "REGISTER", "sip:192.168.1.1", 10, "cn"};
    const std::string v = AuthorizationValue(ch, a, TestMd5Hex);
    // The header must carry algorithm=MD5 even though the challenge named none. qop is unquoted,
    // nc 10 is written as 0000000a, and opaque is echoed back.
    for (const char *part : {"Digest username=\"201\"", "realm=\"hgw\"", "nonce=\"n1\"", "uri=\"sip:192.168.1.1\"",
                             "qop=auth", "nc=0000000a", "cnonce=\"cn\"", "opaque=\"op\"", "algorithm=MD5"}) {
        EXPECT_NE(v.find(part), std::string::npos) << part << " in " << v;
    }
    // Only hashes of the password may appear, never the password text itself.
    EXPECT_EQ(v.find("secret"), std::string::npos) << "the password itself never leaves";
}

// SHA-256 and a qop of auth-int alone are refused. The algorithm name is matched regardless of
// case and quoting, and a qop list is accepted as long as it includes auth.
TEST(Digest, WhatTheLineCannotAnswer)
{
    const struct {
        const char *challenge;
        bool answerable;
    } cases[] = {
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256, qop=\"auth\"", false},
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", false},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=md5", true},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=\"MD5\", qop=\"auth-int,auth\"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.challenge);
        DigestChallenge ch;
        ASSERT_TRUE(ParseDigestChallenge(c.challenge, ch));
        EXPECT_EQ(CanAnswer(ch), c.answerable);
    }
}

} // namespace
} // namespace ipline
