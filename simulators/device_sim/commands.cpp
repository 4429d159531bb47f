/*
 * Turns one command line into one reply string for the simulated device. run strips the line end,
 * takes the first word as the verb and dispatches on it. The sending verbs go through run_send,
 * which builds a list of Pieces (bytes plus a pause after each) and hands them to the Device's
 * send queue, waiting for them to be written unless the command came through async. history,
 * queries, hostlines and dtrlog go through run_answers to the HostAnswers responder, when one was
 * given; the other verbs read or change the device, its receive log and the cable's lines
 * directly.
 */
#include "commands.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "records.h"
#include "replay.h"

namespace devsim {

namespace {

// Longest wait or pause a command may ask for.
constexpr long kMaxWaitMs = 600000;

// Splits off the first space-separated word and puts everything after the one space that ends it
// into *rest, so further blanks stay in rest: "send  a" gives "send" and " a". Only leading spaces
// are skipped, not tabs; for an empty or all-space text both results are empty.
std::string first_word(const std::string& text, std::string* rest) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest->clear();
        return "";
    }
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) {
        rest->clear();
        return text.substr(start);
    }
    *rest = text.substr(end + 1);
    return text.substr(start, end - start);
}

// Accepts only 1 to 9 plain digits, so there is no sign or blank and atol cannot overflow; *out is
// written before the cap is checked, so "700000" sets *out and still returns false.
bool parse_ms(const std::string& text, long* out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *out = std::atol(text.c_str());
    return *out <= kMaxWaitMs;
}

// "frame", "frame,rxover", "0x0009": CE_* flags of a line error.
bool parse_line_error(const std::string& text, std::uint32_t* out) {
    static const struct { const char* name; std::uint32_t flag; } names[] = {
        {"break", CABLE_CE_BREAK}, {"frame", CABLE_CE_FRAME}, {"parity", CABLE_CE_RXPARITY},
        {"rxover", CABLE_CE_RXOVER}, {"overrun", CABLE_CE_OVERRUN}, {"txfull", CABLE_CE_TXFULL},
        {"ioe", CABLE_CE_IOE}, {"mode", CABLE_CE_MODE}, {"pto", CABLE_CE_PTO}, {"dns", CABLE_CE_DNS},
    };
    // Only spaces around the whole text are trimmed; a blank next to a comma makes that name
    // unknown, so "frame, rxover" is refused.
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    if (t.empty()) return false;
    std::uint32_t flags = 0;
    // The hex form takes 1 to 8 digits after a lowercase "0x", so it always fits in 32 bits; any
    // bits pass, named or not. "0X1" goes to the name path and fails there.
    if (t.rfind("0x", 0) == 0) {
        if (t.size() < 3 || t.size() > 10 || t.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            return false;
        flags = static_cast<std::uint32_t>(std::strtoul(t.c_str() + 2, nullptr, 16));
    } else {
        std::size_t at = 0;
        // Walks the comma-separated names; an empty name, as from a trailing comma or ",,",
        // matches nothing and refuses the whole text. A repeated name just ORs the same flag
        // again.
        while (at <= t.size()) {
            std::size_t comma = t.find(',', at);
            std::string name = t.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            bool known = false;
            for (const auto& n : names)
                if (name == n.name) {
                    flags |= n.flag;
                    known = true;
                }
            if (!known) return false;
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    *out = flags;
    // No flags counts as failure, so "0x0" is refused although it parses.
    return flags != 0;
}

// Splits on any whitespace and drops empty words, unlike first_word, which keeps the rest of the
// line as typed.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Splits bytes into `count` pieces of nearly equal size (the first ones are
// one byte longer), each followed by `pause_ms` except the last.
std::vector<Piece> split_evenly(const Bytes& bytes, std::size_t count, int pause_ms) {
    // count is clamped to 1..bytes.size() (1 for no bytes), so no piece is empty unless all are.
    // Example: 18 bytes in 4 pieces gives base 4, extra 2, and pieces of 5, 5, 4 and 4 bytes.
    if (count < 1) count = 1;
    if (count > bytes.size()) count = bytes.empty() ? 1 : bytes.size();
    std::vector<Piece> pieces;
    std::size_t base = bytes.size() / count, extra = bytes.size() % count, at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t len = base + (i < extra ? 1 : 0);
        // Only the last piece has no pause, so pauses lie between pieces and the job ends with its
        // last byte.
        pieces.push_back(Piece{Bytes(bytes.begin() + at, bytes.begin() + at + len), i + 1 < count ? pause_ms : 0});
        at += len;
    }
    return pieces;
}

}  // namespace

const char* Commands::help_text() {
    return "send TEXT | sendhex HEX | sendsplit MS PIECE|PIECE... | "
           "record FAMILY|TYPE NUMBER [pieces=N] [pause=MS] [at=MMDDhhmm] | build FAMILY|TYPE NUMBER [at=MMDDhhmm] | "
           "async <send command> | drain MS | rx | rxtext | clear | wait COUNT MS | waitfor MS TEXT | "
           "lines | settings | dtr 0|1 | rts 0|1 | lineerror FLAGS | unplug | plug | waitopen MS | waitclosed MS | now | sleep MS | echo TEXT | "
           "history add NUMBER [at=MMDDhhmm] | history clear | history answer 0|1 | "
           "history ring N FAMILY|TYPE NUMBER | queries | hostlines | dtrlog | "
           "replay FILE [speed=X|max] | atanswer on [CMD,CMD...] | atanswer off | quit";
}

// Builds the pieces for one of the four sending verbs and queues them as one job; with wait it
// returns once the send loop has written the whole job, without it (async) as soon as the job is
// queued. The reply after OK is the byte count, for sendsplit also the piece count, and for record
// the whole record escaped.
std::string Commands::run_send(const std::string& verb, const std::string& args, bool wait) {
    std::vector<Piece> pieces;
    std::string reply_text;
    if (verb == "send") {
        auto bytes = decode_escaped(args);
        if (!bytes) return "ERR bad escape in text";
        pieces.push_back(Piece{*bytes, 0});
        reply_text = std::to_string(bytes->size());
    } else if (verb == "sendhex") {
        auto bytes = decode_hex(args);
        if (!bytes) return "ERR bad hex";
        pieces.push_back(Piece{*bytes, 0});
        reply_text = std::to_string(bytes->size());
    } else if (verb == "sendsplit") {
        std::string rest;
        long pause = 0;
        // The pause is the single first word; the rest is split into pieces, each decoded on its
        // own, so one bad escape refuses the whole command before anything is queued.
        if (!parse_ms(first_word(args, &rest), &pause)) return "ERR usage: sendsplit PAUSE_MS PIECE|PIECE...";
        std::size_t total = 0;
        for (const std::string& p : split_pieces(rest)) {
            auto bytes = decode_escaped(p);
            if (!bytes) return "ERR bad escape in piece";
            total += bytes->size();
            pieces.push_back(Piece{*bytes, static_cast<int>(pause)});
        }
        // The pause belongs only between pieces; clearing the last one's lets the job count as
        // done as soon as its bytes are written.
        pieces.back().pause_after_ms = 0;
        reply_text = std::to_string(total) + " in " + std::to_string(pieces.size()) + " pieces";
    } else {  // record
        std::vector<std::string> w = words(args);
        if (w.size() < 2) return "ERR usage: record FAMILY|TYPE NUMBER [pieces=N] [pause=MS] [at=MMDDhhmm]";
        auto family = parse_family(w[0]);
        if (!family) return "ERR unknown family or type " + w[0];
        // A lone "-" gives an empty number, since an empty word cannot be typed as an argument.
        std::string number = w[1] == "-" ? "" : w[1];
        long count = 1, pause = 0;
        Stamp stamp = stamp_now();
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string& o = w[i];
            // pieces= reuses parse_ms for its digits and is then held to 1..1000; an option whose
            // prefix matches but whose value fails its check falls through to the bad-option
            // error.
            if (o.rfind("pieces=", 0) == 0 && parse_ms(o.substr(7), &count) && count >= 1 && count <= 1000) continue;
            if (o.rfind("pause=", 0) == 0 && parse_ms(o.substr(6), &pause)) continue;
            if (o.rfind("at=", 0) == 0 && parse_stamp(o.substr(3))) {
                stamp = *parse_stamp(o.substr(3));
                continue;
            }
            return "ERR bad option " + o;
        }
        Bytes record = build_record(*family, number, stamp);
        // The reply carries the whole record escaped, however it was split into pieces.
        pieces = split_evenly(record, static_cast<std::size_t>(count), static_cast<int>(pause));
        reply_text = encode_escaped(record);
    }
    // send fails when the device end is unplugged or, with wait, when the job is not finished
    // within send's timeout; both give this reply.
    if (!device_.send(std::move(pieces), wait)) return "ERR sending timed out";
    return "OK " + reply_text;
}

// Serves the verbs that reach the HostAnswers responder. Each log verb takes one copy of its log
// and formats from it, so the count and the entries agree while the responder keeps logging.
std::string Commands::run_answers(const std::string& verb, const std::string& args) {
    if (!answers_) return "ERR no answers installed";
    if (verb == "queries") {
        // "OK <count>" then "<ms>:<record>" per query, in order.
        std::string out;
        const auto queries = answers_->queries();
        for (const HistoryQuery& q : queries) out += " " + std::to_string(q.time_ms) + ":" + std::to_string(q.record);
        return "OK " + std::to_string(queries.size()) + out;
    }
    if (verb == "hostlines") {
        // "OK <count>" then "<ms>:<dtr>:<escaped line>" per line (blanks as \s).
        std::string out;
        const auto lines = answers_->lines();
        for (const HostLine& l : lines) {
            std::string text = encode_escaped(Bytes(l.text.begin(), l.text.end()));
            std::string escaped;
            // Spaces are replaced with \s so that each entry stays one space-free word and the
            // reply can be split on spaces.
            for (char c : text) escaped += c == ' ' ? std::string("\\s") : std::string(1, c);
            out += " " + std::to_string(l.time_ms) + ":" + (l.dtr ? "1" : "0") + ":" + escaped;
        }
        return "OK " + std::to_string(lines.size()) + out;
    }
    if (verb == "dtrlog") {
        // "OK <count>" then "<ms>:<0|1>" per change of the host's DTR.
        std::string out;
        const auto changes = answers_->dtr_changes();
        for (const DtrChange& c : changes) out += " " + std::to_string(c.time_ms) + ":" + (c.high ? "1" : "0");
        return "OK " + std::to_string(changes.size()) + out;
    }
    // history ...
    std::vector<std::string> w = words(args);
    if (w.size() == 1 && w[0] == "clear") {
        answers_->clear_calls();
        return "OK";
    }
    if (w.size() == 2 && w[0] == "answer" && (w[1] == "0" || w[1] == "1")) {
        answers_->set_answering(w[1] == "1");
        return "OK";
    }
    if (w.size() == 4 && w[0] == "ring") {
        // atoi gives 0 for a non-number, which the 1..99 check refuses; the family is tried by
        // name first and then as a type number through family_of_type.
        const int record = std::atoi(w[1].c_str());
        std::optional<Family> family = parse_family(w[2]);
        if (!family) family = family_of_type(std::atoi(w[2].c_str()));
        if (record < 1 || record > 99 || !family) return "ERR usage: history ring N FAMILY|TYPE NUMBER";
        StoredCall call;
        call.number = w[3] == "-" ? "" : w[3];
        // The ringing call's stamp is always the current time; ring has no at= option.
        call.stamp = stamp_now();
        answers_->ring_before(record, *family, call);
        return "OK";
    }
    if ((w.size() == 2 || w.size() == 3) && w[0] == "add") {
        StoredCall call;
        call.number = w[1] == "-" ? "" : w[1];
        call.stamp = stamp_now();
        if (w.size() == 3) {
            auto s = w[2].rfind("at=", 0) == 0 ? parse_stamp(w[2].substr(3)) : std::nullopt;
            if (!s) return "ERR bad option " + w[2];
            call.stamp = *s;
        }
        // The number field of a history reply is 20 characters wide, so longer numbers are
        // refused; this check comes after the stamp, so a bad option is reported first.
        if (call.number.size() > 20) return "ERR number longer than 20";
        answers_->add_call(call);
        // The count after adding is also the record number this call will be queried as, since
        // record 1 is the first stored call.
        return "OK " + std::to_string(answers_->call_count());
    }
    return "ERR usage: history add NUMBER [at=MMDDhhmm] | history clear | history answer 0|1 | "
           "history ring N FAMILY|TYPE NUMBER";
}

// Strips any trailing CR and LF, so lines from a script or the socket parse the same whatever
// their line end.
std::string Commands::run(const std::string& raw_line) {
    std::string line = raw_line;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string args;
    std::string verb = first_word(line, &args);

    // Blank lines and lines whose first word starts with # get a bare OK, which lets script files
    // carry comments.
    if (verb.empty() || verb[0] == '#') return "OK";
    if (verb == "help") return std::string("OK ") + help_text();
    if (verb == "quit") {
        quit_ = true;
        return "OK bye";
    }
    if (verb == "now") return "OK " + std::to_string(device_.now_ms());
    if (verb == "echo") return "OK " + args;

    // The plain sending verbs wait for their bytes to be written; async uses the same builder
    // without waiting, so the following commands run while it is being sent.
    if (verb == "send" || verb == "sendhex" || verb == "sendsplit" || verb == "record")
        return run_send(verb, args, true);
    if (verb == "async") {
        std::string inner_args;
        std::string inner = first_word(args, &inner_args);
        if (inner != "send" && inner != "sendhex" && inner != "sendsplit" && inner != "record")
            return "ERR async takes send, sendhex, sendsplit or record";
        return run_send(inner, inner_args, false);
    }
    // Builds a record like record does but only returns it escaped; nothing is sent, so it works
    // while unplugged too.
    if (verb == "build") {
        std::vector<std::string> w = words(args);
        if (w.size() < 2 || w.size() > 3) return "ERR usage: build FAMILY|TYPE NUMBER [at=MMDDhhmm]";
        auto family = parse_family(w[0]);
        if (!family) return "ERR unknown family or type " + w[0];
        Stamp stamp = stamp_now();
        if (w.size() == 3) {
            auto s = w[2].rfind("at=", 0) == 0 ? parse_stamp(w[2].substr(3)) : std::nullopt;
            if (!s) return "ERR bad option " + w[2];
            stamp = *s;
        }
        return "OK " + encode_escaped(build_record(*family, w[1] == "-" ? "" : w[1], stamp));
    }

    if (verb == "replay") {
        // replay FILE [speed=X]: queued like async; "drain" waits for its end.
        std::vector<std::string> w = words(args);
        double speed = 1;
        if (w.empty() || w.size() > 2 ||
            (w.size() == 2 && (w[1].rfind("speed=", 0) != 0 || !parse_speed(w[1].substr(6), &speed))))
            return "ERR usage: replay FILE [speed=X|max] (X from 0.01 to 1000)";
        ReplayPlan plan;
        std::string error = plan_replay(w[0], speed, &plan);
        if (!error.empty()) return "ERR " + error;
        // The plan's counts are copied before its pieces are moved into the queue. The whole
        // replay is one job, so drain waits for its end.
        const std::size_t chunks = plan.chunks, bytes = plan.bytes;
        const long long span = plan.span_ms;
        if (!device_.send(std::move(plan.pieces), false)) return "ERR sending timed out";
        return "OK " + std::to_string(chunks) + " chunks, " + std::to_string(bytes) + " bytes over " +
               std::to_string(span) + " ms";
    }

    long ms = 0;
    if (verb == "drain") {
        if (!parse_ms(args, &ms)) return "ERR usage: drain MS";
        // drain waits for every job queued up to this moment, async ones and responder replies
        // included; jobs queued later are not waited for.
        return device_.drain(static_cast<int>(ms)) ? "OK" : "ERR timeout";
    }
    if (verb == "sleep") {
        if (!parse_ms(args, &ms)) return "ERR usage: sleep MS";
        // sleep blocks only this command runner; the device's threads keep receiving, answering
        // and sending meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return "OK";
    }

    // clear empties the receive log and the responder's three logs, but keeps its stored calls and
    // whatever is still queued to send.
    if (verb == "clear") {
        device_.rx_clear();
        if (answers_) answers_->clear_logs();
        return "OK";
    }
    if (verb == "atanswer") {
        // atanswer on [CMD,CMD...] | atanswer off
        std::vector<std::string> w = words(args);
        if (!answers_) return "ERR no answers installed";
        if (w.size() == 1 && w[0] == "off") {
            answers_->set_at_answers(false, {});
            return "OK";
        }
        if ((w.size() == 1 || w.size() == 2) && w[0] == "on") {
            std::vector<std::string> ok;
            std::string list = w.size() == 2 ? w[1] : "";
            std::size_t at = 0;
            // The list is split on commas, skipping empty entries; the reply counts them plus the
            // bare "AT" that is always answered, so "atanswer on ATZ,ATE0" gives "OK 3".
            while (at < list.size()) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                if (comma > at) ok.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
            answers_->set_at_answers(true, ok);
            return "OK " + std::to_string(ok.size() + 1);
        }
        return "ERR usage: atanswer on [CMD,CMD...] | atanswer off";
    }
    if (verb == "history" || verb == "queries" || verb == "hostlines" || verb == "dtrlog")
        return run_answers(verb, args);
    if (verb == "rx") {
        // "OK <total bytes>" then one "<ms>:<hex>" per chunk as it arrived.
        std::string out;
        std::size_t total = 0;
        for (const RxChunk& c : device_.rx_chunks()) {
            out += " " + std::to_string(c.time_ms) + ":" + encode_hex(c.bytes);
            total += c.bytes.size();
        }
        return "OK " + std::to_string(total) + out;
    }
    if (verb == "rxtext") {
        Bytes all;
        for (const RxChunk& c : device_.rx_chunks()) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
        return "OK " + encode_escaped(all);
    }
    if (verb == "wait") {
        std::vector<std::string> w = words(args);
        long count = 0;
        // Both numbers pass parse_ms, so COUNT is at most 600000 bytes.
        if (w.size() != 2 || !parse_ms(w[0], &count) || !parse_ms(w[1], &ms)) return "ERR usage: wait COUNT MS";
        bool ok = device_.wait_rx_size(static_cast<std::size_t>(count), static_cast<int>(ms));
        // Replies with the log size reached, whether or not the wait succeeded; the size counts
        // bytes since the last clear, less chunks dropped at the log's cap.
        return (ok ? "OK " : "ERR timeout ") + std::to_string(device_.rx_size());
    }
    if (verb == "waitfor") {
        std::string text;
        // TEXT is everything after the time, blanks included, decoded as escaped text; an empty
        // needle is refused.
        if (!parse_ms(first_word(args, &text), &ms)) return "ERR usage: waitfor MS TEXT";
        auto needle = decode_escaped(text);
        if (!needle || needle->empty()) return "ERR bad text";
        auto t = device_.wait_rx_contains(*needle, static_cast<int>(ms));
        // The reply is the arrival time of the chunk that completed the first match, which may
        // span several reads.
        return t ? "OK " + std::to_string(*t) : "ERR timeout";
    }

    if (verb == "lines") {
        HostLines l = device_.lines();
        return "OK open=" + std::to_string(l.open) + " dtr=" + std::to_string(l.dtr) + " rts=" + std::to_string(l.rts) +
               " devdtr=" + std::to_string(l.device_dtr) + " devrts=" + std::to_string(l.device_rts);
    }
    if (verb == "dtr" || verb == "rts") {
        if (args != "0" && args != "1") return "ERR usage: " + verb + " 0|1";
        if (verb == "dtr") device_.set_dtr(args == "1");
        else device_.set_rts(args == "1");
        return "OK";
    }
    if (verb == "lineerror") {
        // lineerror NAME[,NAME...] or a hex value: one line error at the host end.
        std::uint32_t flags = 0;
        if (!parse_line_error(args, &flags)) return "ERR usage: lineerror break|frame|parity|rxover|overrun|txfull|ioe|mode|pto|dns[,...] | 0xHHHH";
        device_.raise_line_error(flags);
        return "OK " + std::to_string(flags);
    }
    if (verb == "unplug") {
        return device_.unplug() ? "OK" : "ERR unplugged already";
    }
    if (verb == "plug") {
        std::string error = device_.plug();
        return error.empty() ? "OK" : "ERR " + error;
    }
    if (verb == "settings") {
        cable_settings s{};
        std::uint32_t count = device_.host_settings(s);
        // When cable_settings_load returns 0 only that count is shown, since no settings fields
        // are printed then.
        if (count == 0) return "OK sets=0";
        return "OK baud=" + std::to_string(s.baud) + " data=" + std::to_string(s.data_bits) +
               " parity=" + std::string(1, static_cast<char>(s.parity)) + " stop=" + std::to_string(s.stop_bits) +
               " rtscts=" + std::to_string(s.rtscts) + " sets=" + std::to_string(count);
    }
    if (verb == "waitopen" || verb == "waitclosed") {
        if (!parse_ms(args, &ms)) return "ERR usage: " + verb + " MS";
        // waitopen and waitclosed share one wait; the verb chooses whether the host end must
        // become held or released.
        return device_.wait_host_open(verb == "waitopen", static_cast<int>(ms)) ? "OK" : "ERR timeout";
    }
    return "ERR unknown command " + verb;
}

}  // namespace devsim
