/*
 * Works out the caller text of an incoming INVITE. Privacy values are checked first; then the
 * P-Asserted-Identity entries (tel: ones ahead of the rest), the first Remote-Party-ID entry and
 * the From header are gathered in that order. FromIdentity tries each in turn: payphone category
 * parameters, the anonymous host, marker words in the user part, the user part's digits and
 * finally the display name. The first identity that yields a number or a letter gives the text,
 * and "O" is the result when none does.
 */
#include "caller_id.h"

#include <cstring>

namespace ipline {

namespace {

constexpr std::size_t kMaxCallerText = 20;

// None means the identity gives no answer and the next identity is tried; Number carries digits,
// Letter a one-character reason.
enum class Verdict { None, Number, Letter };

struct Decision {
    Verdict verdict = Verdict::None;
    std::string text;
};

Decision Letter(char letter) { return Decision{Verdict::Letter, std::string(1, letter)}; }

// Lower case, without blanks and the separators people put into these words.
std::string Normalised(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '/' || c == '"')
            continue;
        // Only ASCII letters are lowered; UTF-8 bytes pass unchanged, so the Japanese markers
        // match byte for byte.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// The reason letter a word stands for, or 0.
char MarkerLetter(const std::string &word)
{
    static const struct {
        const char *marker; // normalised
        char letter;
    } kMarkers[] = {
        {"coinlinepayphone", 'C'},
        {"payphone", 'C'},
        {"coinline", 'C'},
        {"\xE5\x85\xAC\xE8\xA1\x86\xE9\x9B\xBB\xE8\xA9\xB1", 'C'}, // "公衆電話"
        {"anonymous", 'P'},
        {"withheld", 'P'},
        {"restricted", 'P'},
        {"private", 'P'},
        {"\xE9\x9D\x9E\xE9\x80\x9A\xE7\x9F\xA5", 'P'}, // "非通知"
        {"unavailable", 'O'},
        {"unknown", 'O'},
        {"interactionwithotherservice", 'O'},
        {"outofarea", 'O'},
        {"\xE8\xA1\xA8\xE7\xA4\xBA\xE5\x9C\x8F\xE5\xA4\x96", 'O'}, // "表示圏外"
        {"\xE9\x80\x9A\xE7\x9F\xA5\xE4\xB8\x8D\xE5\x8F\xAF\xE8\x83\xBD", 'O'}, // "通知不可能"
    };
    const std::string n = Normalised(word);
    if (n.empty())
        return 0;
    // Substring match in table order, so the first matching entry wins across letters: "Anonymous
    // Payphone" normalises to "anonymouspayphone" and gives 'C', since the 'C' entries come before
    // the 'P' ones.
    for (const auto &m : kMarkers)
        if (n.find(m.marker) != std::string::npos)
            return m.letter;
    return 0;
}

// Parameter names were lowered by the parser; cpc is compared without case, isup-oli as an exact
// string, so "027" does not match.
bool IsPayphoneCategory(const Params &params)
{
    const std::string *cpc = FindParam(params, "cpc");
    if (cpc && EqualsNoCase(*cpc, "payphone"))
        return true;
    const std::string *oli = FindParam(params, "isup-oli");
    return oli && (*oli == "27" || *oli == "29" || *oli == "70");
}

// The digits of a number-like user part, or "" when it is not a number.
std::string NumberDigits(const std::string &user)
{
    // Only the part before the first ';' counts, so "0312345678;cpc=payphone" yields "0312345678".
    const std::string number = user.substr(0, user.find(';'));
    std::string digits;
    bool plus = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        // A '+' counts only as the first character and separators are dropped; any other character
        // makes the whole user part no number, including '\0', which strchr would find as its
        // terminator.
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '+' && i == 0)
            plus = true;
        else if (!std::strchr("-.() ", c) || c == '\0')
            return std::string();
    }
    // A user part of only "+" or separators has no digits and is no number.
    if (digits.empty())
        return digits;
    if (plus)
        digits = digits.compare(0, 2, "81") == 0 ? "0" + digits.substr(2) : "010" + digits;
    // Cut after the prefix is applied, so the prefix takes part of the 20.
    if (digits.size() > kMaxCallerText)
        digits.resize(kMaxCallerText);
    return digits;
}

Decision FromIdentity(const NameAddr &who)
{
    SipUri uri;
    // With an unparseable URI only the display name can decide.
    if (!ParseUri(who.uri, uri))
        return MarkerLetter(who.display) ? Letter(MarkerLetter(who.display)) : Decision();
    // A payphone category, in the URI's or the header's parameters, beats any digits.
    if (IsPayphoneCategory(uri.params) || IsPayphoneCategory(who.params))
        return Letter('C');
    // tel: numbers carry cpc in the user part's parameters as well.
    {
        // In a sip: URI the user part keeps its own ';' parameters, since ParseUri splits host
        // parameters off only after the '@'.
        const std::size_t semi = uri.user.find(';');
        Params userParams;
        if (semi != std::string::npos) {
            // Parameters of the user part ("0312345678;cpc=payphone"); malformed ones are ignored.
            std::string rest = uri.user.substr(semi);
            NameAddr probe;
            // The rest is put behind a dummy name-addr so that ParseNameAddr splits it as header
            // parameters; when that parse fails, the parameters are ignored.
            if (ParseNameAddr("<sip:x@y>" + rest, probe) && IsPayphoneCategory(probe.params))
                return Letter('C');
        }
    }
    // Checked before the user part, so an anonymous host wins even over digits.
    if (EqualsNoCase(uri.host, "anonymous.invalid"))
        return Letter('P');
    if (const char letter = MarkerLetter(uri.user.substr(0, uri.user.find(';'))))
        return Letter(letter);
    const std::string digits = NumberDigits(uri.user);
    if (!digits.empty())
        return Decision{Verdict::Number, digits};
    // The display name is looked at only when the user part held neither a marker nor a number.
    if (const char letter = MarkerLetter(who.display))
        return Letter(letter);
    return Decision();
}

} // namespace

std::string CallerText(const SipMessage &invite)
{
    // Values splits each Privacy header at commas and this loop splits at ';', so every element of
    // every Privacy header is seen; empty elements are skipped and anything but "none" makes the
    // caller withheld.
    for (const std::string &privacy : invite.Values("privacy")) {
        // "Privacy: id;user" lists several values separated by ';'.
        std::size_t s = 0;
        for (;;) {
            const std::size_t e = privacy.find(';', s);
            const std::string_view v = TrimBlanks(std::string_view(privacy).substr(s, e == std::string::npos ? std::string::npos : e - s));
            if (!v.empty() && !EqualsNoCase(v, "none"))
                return "P";
            if (e == std::string::npos)
                break;
            s = e + 1;
        }
    }

    std::vector<NameAddr> identities;
    {
        // P-Asserted-Identity: a tel: entry first, as it is the number proper.
        std::vector<NameAddr> asserted;
        for (const std::string &v : invite.Values("p-asserted-identity")) {
            NameAddr a;
            if (ParseNameAddr(v, a))
                asserted.push_back(a);
        }
        // Two passes move every tel: entry ahead while keeping the received order inside each
        // group; entries that do not parse are dropped.
        for (const NameAddr &a : asserted)
            if (LowerAscii(a.uri.substr(0, 4)) == "tel:")
                identities.push_back(a);
        for (const NameAddr &a : asserted)
            if (LowerAscii(a.uri.substr(0, 4)) != "tel:")
                identities.push_back(a);
    }
    // Only the first entry is used; privacy values other than full or uri let it through as an
    // ordinary identity, and an unparseable entry is skipped.
    const std::vector<std::string> rpid = invite.Values("remote-party-id");
    if (!rpid.empty()) {
        NameAddr r;
        if (ParseNameAddr(rpid.front(), r)) {
            const std::string *privacy = FindParam(r.params, "privacy");
            if (privacy && (EqualsNoCase(*privacy, "full") || EqualsNoCase(*privacy, "uri")))
                return "P";
            identities.push_back(r);
        }
    }
    // Header gives the first From header whole, without splitting at commas.
    if (const std::string *from = invite.Header("from")) {
        NameAddr f;
        if (ParseNameAddr(*from, f))
            identities.push_back(f);
    }

    for (const NameAddr &who : identities) {
        const Decision d = FromIdentity(who);
        if (d.verdict != Verdict::None)
            return d.text;
    }
    return "O";
}

} // namespace ipline
