/*
 * Builds the digest answer for a challenge. CanAnswer tells whether the challenge can be met.
 * DigestResponse hashes HA1 (rehashed with nonce and cnonce for MD5-sess) and HA2 and combines
 * them with or without the qop fields. AuthorizationValue wraps the result into the header value.
 */
#include "digest.h"

#include <cstdio>

namespace ipline {

namespace {

bool IsSess(const DigestChallenge &c) { return EqualsNoCase(c.algorithm, "MD5-sess"); }

std::string NcText(uint32_t nc)
{
    // Eight hex digits plus the terminator; nc 1 gives "00000001".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(nc));
    return text;
}

} // namespace

bool CanAnswer(const DigestChallenge &challenge)
{
    const bool algorithmOk = challenge.algorithm.empty() || EqualsNoCase(challenge.algorithm, "MD5") || IsSess(challenge);
    // A qop list that lacks "auth" cannot be answered.
    return algorithmOk && (!challenge.qopGiven || challenge.qopAuth);
}

std::string DigestResponse(const DigestChallenge &c, const DigestAnswer &a, const Md5Hex &md5)
{
    std::string ha1 = md5(a.user + ":" + c.realm + ":" + a.password);
    if (IsSess(c))
        ha1 = md5(ha1 + ":" + c.nonce + ":" + a.cnonce);
    const std::string ha2 = md5(a.method + ":" + a.uri);
    if (c.qopAuth)
        return md5(ha1 + ":" + c.nonce + ":" + NcText(a.nc) + ":" + a.cnonce + ":auth:" + ha2);
    return md5(ha1 + ":" + c.nonce + ":" + ha2);
}

std::string AuthorizationValue(const DigestChallenge &c, const DigestAnswer &a, const Md5Hex &md5)
{
    std::string v = "Digest username=\"" + a.user + "\", realm=\"" + c.realm + "\", nonce=\"" + c.nonce +
                    "\", uri=\"" + a.uri + "\", response=\"" + DigestResponse(c, a, md5) + "\"";
    // The algorithm is echoed as received; when absent, MD5 is named.
    v += ", algorithm=" + (c.algorithm.empty() ? std::string("MD5") : c.algorithm);
    // MD5-sess needs the cnonce even without qop.
    if (c.qopAuth || IsSess(c))
        v += ", cnonce=\"" + a.cnonce + "\"";
    if (c.qopAuth)
        v += ", qop=auth, nc=" + NcText(a.nc);
    if (!c.opaque.empty())
        v += ", opaque=\"" + c.opaque + "\"";
    return v;
}

} // namespace ipline
