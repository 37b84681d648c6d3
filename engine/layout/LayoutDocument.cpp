/*
 * Turns the text of a layout document into a Document tree of nodes, properties and animation
 * sequences, and holds the easing curve for values between key frames. parseDocument sets up a
 * Parser that reads forward one line at a time: each line is split into tokens, its first token
 * picks the branch, and blocks run until their 'end'. Problems are added to a list of diagnostics
 * and parsing goes on with the next usable line, so a Document can come back partly filled. Only
 * an oversized text or a bad header stops the work at once. Callers therefore have to look at the
 * diagnostics as well as the result.
 */
#include "engine/layout/LayoutDocument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace engine::layout {

// These strings are the kind words of the file format as well as message text: kindFromName finds
// a kind by comparing against them. Changing one changes which files parse.
const char* kindName(PropKind kind) {
    switch (kind) {
        case PropKind::Integer: return "int";
        case PropKind::IntegerLabeled: return "intlabel";
        case PropKind::Float: return "float";
        case PropKind::FloatScale: return "floatscale";
        case PropKind::Check: return "check";
        case PropKind::Point: return "point";
        case PropKind::Position: return "position";
        case PropKind::Size: return "size";
        case PropKind::Scale: return "scale";
        case PropKind::Degrees: return "degrees";
        case PropKind::Color: return "color";
        case PropKind::Opacity: return "opacity";
        case PropKind::Blend: return "blend";
        case PropKind::SpriteFrame: return "frame";
        case PropKind::Texture: return "texture";
        case PropKind::String: return "string";
        case PropKind::Font: return "font";
        case PropKind::LayoutFile: return "layout";
        case PropKind::Callback: return "callback";
    }
    // Reached only by a value that is none of the enumerators, since each listed case returns.
    return "?";
}

// Serves both directions like kindName: trackPropertyFromName searches these words, and
// parseTrackKey puts them in its messages.
const char* trackPropertyName(TrackProperty property) {
    switch (property) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Opacity: return "opacity";
        case TrackProperty::Color: return "color";
        case TrackProperty::Visible: return "visible";
        case TrackProperty::Frame: return "frame";
    }
    return "?";
}

// Maps the fraction of time passed between two key frames to the fraction of the value change.
// With rate 2 and t 0.5, In gives 0.25 and Out gives 0.75; a rate of 1 makes In, Out and InOut the
// same as Linear.
float applyEasing(Easing easing, float rate, float t) {
    // Keeps the bases of the powers below from going negative, where a fractional rate would give
    // NaN.
    t = std::clamp(t, 0.f, 1.f);
    // Written as a negated test so that a NaN rate also falls back to 1, which 'rate <= 0' would
    // let through.
    if (!(rate > 0)) rate = 1;
    switch (easing) {
        case Easing::Linear: return t;
        // Holds the first key's value for the whole interval and jumps only when t reaches 1.
        case Easing::Instant: return t < 1 ? 0.f : 1.f;
        case Easing::In: return std::pow(t, rate);
        case Easing::Out: return 1 - std::pow(1 - t, rate);
        // Two half-size curves that meet at 0.5 when t is 0.5. With rate 2, t 0.25 gives u 0.5 and
        // a result of 0.125, while t 0.75 gives u 1.5 and a result of 0.875.
        case Easing::InOut: {
            const float u = t * 2;
            return u < 1 ? 0.5f * std::pow(u, rate) : 1 - 0.5f * std::pow(2 - u, rate);
        }
    }
    return t;
}

// Splits on spaces, tabs and carriage returns, so files with CRLF line ends read the same. Quoting
// is not recorded in the result: "end" in quotes and a bare end give equal tokens. On failure the
// tokens read before the open quote stay in the list, so the caller must not use them.
bool tokenizeLine(const std::string& line, std::vector<std::string>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Only a '#' outside quotes gets here; inside a quoted string it is an ordinary
            // character.
            break;
        } else if (c == '"') {
            std::string token;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') { closed = true; break; }
                // A backslash makes the next character literal, except that n and t become newline
                // and tab; this is how a quote or a backslash gets into a string. The test on i
                // keeps a backslash at the very end of the line from reading past it.
                if (d == '\\' && i < n) {
                    char e = line[i++];
                    token += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    token += d;
                }
            }
            if (!closed) {
                *error = "unterminated string";
                return false;
            }
            // Pushed even when empty, so "" counts as a token and can stand for an empty string
            // value.
            tokens->push_back(std::move(token));
        } else {
            // A bare word also ends at '#', so abc#note yields abc and the rest is a comment. A
            // quote inside a bare word does not end it: a"b is one token.
            size_t j = i;
            while (j < n && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#') ++j;
            tokens->push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

namespace {

// Accepts a token only if the whole of it is a finite number that fits a float. On failure the
// output is left as it was.
bool toFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses trailing text such as 12abc. The limit of 3.0e38 lies just under the
    // largest float, so 1e39, fine as a double, is refused before the cast.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    *out = static_cast<float>(v);
    return true;
}

// Judges the value and not the spelling: 2.0 and 1e3 pass, 2.5 does not. The result stays a float
// because the number arrays of values and key frames hold floats.
bool toInt(const std::string& s, float* out) {
    float v = 0;
    if (!toFloat(s, &v) || v != std::trunc(v) || std::fabs(v) > 2147483647.0f) return false;
    *out = v;
    return true;
}

// Accepts exactly these two lower-case words; 1, yes or True are refused.
bool toCheck(const std::string& s, bool* out) {
    if (s == "true") { *out = true; return true; }
    if (s == "false") { *out = false; return true; }
    return false;
}

// Shared by 'assign' lines, callback properties and callback keys, so the three accept the same
// two words.
bool toTarget(const std::string& s, CallbackTarget* out) {
    if (s == "owner") { *out = CallbackTarget::Owner; return true; }
    if (s == "root") { *out = CallbackTarget::Root; return true; }
    return false;
}

bool kindFromName(const std::string& s, PropKind* out) {
    // A new kind needs an entry here as well as in kindName and in the switch of parseValue;
    // without this entry its word is reported as unknown.
    static const PropKind all[] = {
        PropKind::Integer, PropKind::IntegerLabeled, PropKind::Float, PropKind::FloatScale, PropKind::Check,
        PropKind::Point, PropKind::Position, PropKind::Size, PropKind::Scale, PropKind::Degrees,
        PropKind::Color, PropKind::Opacity, PropKind::Blend, PropKind::SpriteFrame, PropKind::Texture,
        PropKind::String, PropKind::Font, PropKind::LayoutFile, PropKind::Callback,
    };
    for (PropKind k : all) {
        if (s == kindName(k)) { *out = k; return true; }
    }
    return false;
}

bool trackPropertyFromName(const std::string& s, TrackProperty* out) {
    // As with the kinds, a track property missing from this list cannot be named in a file, even
    // if trackPropertyName knows it.
    static const TrackProperty all[] = {TrackProperty::Position, TrackProperty::Scale, TrackProperty::Rotation,
                                        TrackProperty::Opacity, TrackProperty::Color, TrackProperty::Visible,
                                        TrackProperty::Frame};
    for (TrackProperty p : all) {
        if (s == trackPropertyName(p)) { *out = p; return true; }
    }
    return false;
}

// Recursive descent over lines. tokens_ holds the current line only and each next() replaces it,
// so a reference such as 'head' must not be read after a call that may advance. Every block parser
// starts with its opening line current and returns with its 'end' line current, or at the end of
// the text.
class Parser {
public:
    Parser(const std::string& text, std::vector<Diagnostic>* diagnostics) : text_(text), diag_(diagnostics) {}

    Document run() {
        Document doc;
        if (text_.size() > kMaxFileBytes) {
            report(0, "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
            return doc;
        }
        if (!readHeader(&doc)) return doc;
        while (next()) {
            const std::string& head = tokens_[0];
            if (head == "node") {
                if (doc.root) {
                    report(line_, "a second root node (a file has one root)");
                    // The whole block has to be consumed; otherwise each of its lines, down to the
                    // 'end', would be reported here as unexpected.
                    skipBlock(true);
                    continue;
                }
                // Stays null when the node's own header is refused, in which case a later 'node'
                // block can still become the root.
                doc.root = parseNode(0, &doc.nodeCount);
            } else if (head == "sequence") {
                parseSequence(&doc);
            } else {
                report(line_, "unexpected '" + head + "' (expected 'node' or 'sequence')");
            }
        }
        if (!doc.root) report(0, "the file has no root node");
        return doc;
    }

private:
    void report(int line, std::string message) { diag_->push_back({line, std::move(message)}); }

    // Reads the next line with tokens; false at the end of the text.
    bool next() {
        // Lines that cannot be split are reported and passed over here, so callers see only lines
        // with at least one token and may read tokens_[0] freely after a true result.
        std::string error;
        while (pos_ < text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string::npos) end = text_.size();
            const std::string line = text_.substr(pos_, end - pos_);
            // May end up one past the size when the last line has no newline; the loop test then
            // ends the reading.
            pos_ = end + 1;
            // Counts blank, comment and faulty lines too, so the reported numbers match the lines
            // of the text.
            ++line_;
            // toFloat measures a token with c_str(), which a NUL would cut short, and names would
            // carry it along unseen.
            if (line.find('\0') != std::string::npos) {
                report(line_, "a NUL byte in the line");
                continue;
            }
            if (!tokenizeLine(line, &tokens_, &error)) {
                report(line_, error);
                continue;
            }
            if (!tokens_.empty()) return true;
        }
        // Leaves no stale tokens behind: after a false result tokens_[0] does not exist, which is
        // why callers test next() first.
        tokens_.clear();
        return false;
    }

    // Blank and comment lines may come before the header, because next() skips them. A false
    // result makes run() return the empty document at once.
    bool readHeader(Document* doc) {
        if (!next() || tokens_[0] != "layout") {
            report(line_, "not a layout file (the first line must be 'layout " + std::to_string(kFormatVersion) + "')");
            return false;
        }
        float version = 0;
        if (tokens_.size() != 2 || !toInt(tokens_[1], &version) || version < 1) {
            report(line_, "bad format version");
            return false;
        }
        // Older versions are accepted and read by the same rules; only a newer one is refused.
        if (version > kFormatVersion) {
            report(line_, "format version " + tokens_[1] + " is newer than this reader (" +
                              std::to_string(kFormatVersion) + ")");
            return false;
        }
        doc->version = static_cast<int>(version);
        return true;
    }

    // Skips to the 'end' that closes the block just opened (nested blocks
    // count); `nodeLike` blocks nest 'node', sequences nest their channels.
    void skipBlock(bool nodeLike) {
        // The opening line counts as the first level. For a node holding one child the depth goes
        // 1, 2, 1, 0, and the parent's 'end' is the last line consumed. Running out of text ends
        // the loop without a report from here.
        int depth = 1;
        while (depth > 0 && next()) {
            const std::string& head = tokens_[0];
            if (head == "end") --depth;
            else if (nodeLike && head == "node") ++depth;
            else if (!nodeLike && (head == "track" || head == "callbacks" || head == "sounds")) ++depth;
        }
    }

    // Returns null when the node is refused, with its block already skipped, so the caller can
    // carry on with the next line. The count is shared by the whole tree through the pointer,
    // while depth is that of this branch, with the root at 0.
    std::unique_ptr<NodeDecl> parseNode(int depth, size_t* count) {
        const int openLine = line_;
        // Also bounds the recursion, since each nested node is one more call of this function.
        if (depth >= kMaxNodeDepth) {
            report(line_, "nodes nested deeper than " + std::to_string(kMaxNodeDepth));
            skipBlock(true);
            return nullptr;
        }
        if (*count >= kMaxNodes) {
            report(line_, "more than " + std::to_string(kMaxNodes) + " nodes");
            skipBlock(true);
            return nullptr;
        }
        auto node = std::make_unique<NodeDecl>();
        node->line = line_;
        // Two tokens give only a class, four give a class and an id after 'as'. Three tokens, as
        // in 'node CLASS as', are refused.
        if (tokens_.size() == 2 || (tokens_.size() == 4 && tokens_[2] == "as")) {
            node->className = tokens_[1];
            if (tokens_.size() == 4) node->id = tokens_[3];
        } else {
            report(line_, "expected 'node CLASS [as ID]'");
            skipBlock(true);
            return nullptr;
        }
        // Counted only once the header is accepted, so refused nodes do not use up the limit.
        ++*count;
        while (true) {
            if (!next()) {
                report(line_, "the file ends inside the node opened at line " + std::to_string(openLine) +
                                  " ('end' expected)");
                // The part read so far is kept. Each enclosing node then meets the end of the text
                // too and reports its own missing 'end', so three open nodes give three messages.
                return node;
            }
            const std::string& head = tokens_[0];
            if (head == "end") {
                if (tokens_.size() != 1) report(line_, "'end' takes nothing after it");
                return node;
            } else if (head == "node") {
                if (auto child = parseNode(depth + 1, count)) node->children.push_back(std::move(child));
            } else if (head == "prop") {
                PropDecl prop;
                prop.line = line_;
                // Only the kind has to be present here, as parseValue reads it without a check. A
                // missing value is left to parseValue, whose message names the kind and the number
                // expected.
                if (tokens_.size() < 3) {
                    report(line_, "expected 'prop NAME KIND VALUE...'");
                    continue;
                }
                prop.name = tokens_[1];
                std::string error;
                if (!parseValue(2, &prop.value, &error)) {
                    report(line_, "property '" + prop.name + "': " + error);
                    // A bad line costs only that property; the node and its other lines are kept.
                    continue;
                }
                node->props.push_back(std::move(prop));
            } else if (head == "custom") {
                CustomDecl custom;
                custom.line = line_;
                std::string error;
                if (tokens_.size() < 4) {
                    report(line_, "expected 'custom NAME KIND VALUE'");
                    continue;
                }
                custom.name = tokens_[1];
                if (!parseValue(2, &custom.value, &error)) {
                    report(line_, "custom value '" + custom.name + "': " + error);
                    continue;
                }
                // The value has parsed correctly by now, but only these four kinds can be custom
                // values, so for example a color is refused here.
                const PropKind k = custom.value.kind;
                if (k != PropKind::Integer && k != PropKind::Float && k != PropKind::Check && k != PropKind::String) {
                    report(line_, "custom value '" + custom.name + "': only int, float, check and string are kept");
                    continue;
                }
                node->customs.push_back(std::move(custom));
            } else if (head == "assign") {
                AssignDecl assign;
                assign.line = line_;
                if (tokens_.size() != 3 || !toTarget(tokens_[1], &assign.target)) {
                    report(line_, "expected 'assign owner|root NAME'");
                    continue;
                }
                assign.name = tokens_[2];
                node->assigns.push_back(std::move(assign));
            } else {
                report(line_, "unexpected '" + head + "' in a node");
            }
        }
    }

    // Value tokens from `first` (the kind) on; the whole rest of the line.
    bool parseValue(size_t first, PropValue* v, std::string* error) {
        if (!kindFromName(tokens_[first], &v->kind)) {
            *error = "unknown kind '" + tokens_[first] + "'";
            return false;
        }
        // Counts the tokens after the kind. In 'prop p position 10 20 percent' the kind is token
        // 2, so n is 3, a[0] is 10 and a[2] is percent.
        const size_t n = tokens_.size() - first - 1;
        const std::string* a = tokens_.data() + first + 1;
        // Must come first in each chain below: the other helpers index the tokens without a check
        // of their own, and && stops before them when the count is wrong.
        auto arity = [&](size_t lo, size_t hi) {
            if (n >= lo && n <= hi) return true;
            *error = std::string("kind '") + kindName(v->kind) + "' takes " + std::to_string(lo) +
                     (hi > lo ? " to " + std::to_string(hi) : "") + " value" + (hi > 1 ? "s" : "") + ", not " +
                     std::to_string(n);
            return false;
        };
        // Stops at the first bad token, which can leave the value half filled; callers drop the
        // value when parsing fails.
        auto numbers = [&](size_t count, bool integers) {
            for (size_t i = 0; i < count; ++i) {
                if (!(integers ? toInt(a[i], &v->numbers[i]) : toFloat(a[i], &v->numbers[i]))) {
                    *error = "'" + a[i] + "' is not " + (integers ? "an integer" : "a number");
                    return false;
                }
            }
            return true;
        };
        // The unit is optional, and without it the value's initial unit stays. 'abs' is valid
        // everywhere, 'percent' only for positions and sizes, 'scaled' only for scales and scaled
        // floats.
        auto unit = [&](size_t index, bool percent) {
            if (index >= n) return true;
            if (a[index] == "abs") v->unit = Unit::Absolute;
            else if (percent && a[index] == "percent") v->unit = Unit::Percent;
            else if (!percent && a[index] == "scaled") v->unit = Unit::Scaled;
            else {
                *error = "unknown unit '" + a[index] + "'";
                return false;
            }
            return true;
        };
        // Works on the numbers already stored, so it has to run after numbers().
        auto byteRange = [&](size_t count) {
            for (size_t i = 0; i < count; ++i) {
                if (v->numbers[i] < 0 || v->numbers[i] > 255) {
                    *error = "'" + a[i] + "' is outside 0 … 255";
                    return false;
                }
            }
            return true;
        };
        switch (v->kind) {
            case PropKind::Integer:
            case PropKind::IntegerLabeled:
                return arity(1, 1) && numbers(1, true);
            case PropKind::Float:
            case PropKind::Degrees:
                return arity(1, 1) && numbers(1, false);
            case PropKind::FloatScale:
                return arity(1, 2) && numbers(1, false) && unit(1, false);
            case PropKind::Check:
                if (!arity(1, 1)) return false;
                if (!toCheck(a[0], &v->check)) {
                    *error = "'" + a[0] + "' is not true or false";
                    return false;
                }
                return true;
            case PropKind::Point:
                return arity(2, 2) && numbers(2, false);
            case PropKind::Position:
            case PropKind::Size:
                return arity(2, 3) && numbers(2, false) && unit(2, true);
            case PropKind::Scale:
                return arity(2, 3) && numbers(2, false) && unit(2, false);
            case PropKind::Color:
                return arity(3, 3) && numbers(3, true) && byteRange(3);
            case PropKind::Opacity:
                return arity(1, 1) && numbers(1, true) && byteRange(1);
            case PropKind::Blend:
                if (!arity(2, 2) || !numbers(2, true)) return false;
                // Only the sign is checked; whether a number names an existing blend factor is not
                // tested here.
                for (size_t i = 0; i < 2; ++i) {
                    if (v->numbers[i] < 0) {
                        *error = "'" + a[i] + "' is not a blend factor (0 or more)";
                        return false;
                    }
                }
                return true;
            case PropKind::SpriteFrame:
                if (!arity(2, 2)) return false;
                v->text[0] = a[0];
                v->text[1] = a[1];
                return true;
            case PropKind::Texture:
            case PropKind::String:
            case PropKind::Font:
            case PropKind::LayoutFile:
                if (!arity(1, 1)) return false;
                v->text[0] = a[0];
                return true;
            case PropKind::Callback:
                if (!arity(2, 2)) return false;
                if (!toTarget(a[0], &v->target)) {
                    *error = "the callback target must be owner or root, not '" + a[0] + "'";
                    return false;
                }
                v->text[0] = a[1];
                return true;
        }
        return false;
    }

    // The header is read in full before any key, because keyTime measures every key against the
    // duration. If the text ends inside the block, the sequence is still added with what was read.
    void parseSequence(Document* doc) {
        SequenceDecl seq;
        seq.line = line_;
        const int openLine = line_;
        bool ok = tokens_.size() >= 4 && tokens_[2] == "length" && toFloat(tokens_[3], &seq.duration) &&
                  seq.duration >= 0;
        // The options may come in either order. For 'sequence a length 2 next b autoplay' the
        // inner ++i consumes b, so a sequence whose name is autoplay can also follow 'next'. A
        // 'next' with no name after it refuses the header.
        for (size_t i = 4; ok && i < tokens_.size(); ++i) {
            if (tokens_[i] == "autoplay") seq.autoplay = true;
            else if (tokens_[i] == "next" && i + 1 < tokens_.size()) seq.next = tokens_[++i];
            else ok = false;
        }
        if (!ok) {
            report(line_, "expected 'sequence NAME length SECONDS [autoplay] [next NAME]'");
            skipBlock(false);
            return;
        }
        seq.name = tokens_[1];
        while (true) {
            if (!next()) {
                report(line_, "the file ends inside the sequence opened at line " + std::to_string(openLine));
                break;
            }
            const std::string& head = tokens_[0];
            if (head == "end") break;
            if (head == "track") {
                TrackDecl track;
                track.line = line_;
                if (tokens_.size() != 3 || !trackPropertyFromName(tokens_[2], &track.property)) {
                    report(line_, "expected 'track ID PROPERTY' with PROPERTY one of position scale rotation "
                                  "opacity color visible frame");
                    // Without a known property the keys cannot be interpreted, so the track's
                    // lines are passed over up to its 'end'.
                    skipChannel();
                    continue;
                }
                track.nodeId = tokens_[1];
                parseKeys([&] {
                    Keyframe key;
                    if (parseTrackKey(seq, track.property, &key)) {
                        // Equal times are allowed and keep their file order, which permits a jump
                        // at one moment. With keys at 0, 2, 1 and 3 the key at 1 is dropped and 3
                        // is compared with 2.
                        if (!track.keys.empty() && key.time < track.keys.back().time) {
                            report(line_, "key frames out of time order");
                        } else {
                            track.keys.push_back(std::move(key));
                        }
                    }
                });
                // Tracks that reach the document have at least one key, in time order. The report
                // uses the track's opening line because line_ has moved on to its end.
                if (track.keys.empty()) report(track.line, "track '" + track.nodeId + "' has no key frame");
                else seq.tracks.push_back(std::move(track));
            } else if (head == "callbacks") {
                parseKeys([&] {
                    CallbackKey key;
                    key.line = line_;
                    if (tokens_.size() != 4 || !keyTime(seq, &key.time) || !toTarget(tokens_[2], &key.target)) {
                        report(line_, "expected 'key TIME owner|root NAME'");
                        return;
                    }
                    key.name = tokens_[3];
                    seq.callbacks.push_back(std::move(key));
                });
            } else if (head == "sounds") {
                parseKeys([&] {
                    SoundKey key;
                    key.line = line_;
                    // Pitch, pan and gain come all together or not at all; without them the key
                    // keeps its initial values.
                    const bool arity = tokens_.size() == 3 || tokens_.size() == 6;
                    if (!arity || !keyTime(seq, &key.time) ||
                        (tokens_.size() == 6 && (!toFloat(tokens_[3], &key.pitch) || !toFloat(tokens_[4], &key.pan) ||
                                                 !toFloat(tokens_[5], &key.gain)))) {
                        report(line_, "expected 'key TIME \"FILE\" [PITCH PAN GAIN]'");
                        return;
                    }
                    key.file = tokens_[2];
                    seq.sounds.push_back(std::move(key));
                });
            } else {
                report(line_, "unexpected '" + head + "' in a sequence");
            }
        }
        // Callback and sound keys may be written in any order and are sorted here, unlike track
        // keys, which must already be in order. The stable sort lets keys at the same time fire in
        // the order they were written.
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        std::stable_sort(seq.callbacks.begin(), seq.callbacks.end(), byTime);
        std::stable_sort(seq.sounds.begin(), seq.sounds.end(), byTime);
        doc->sequences.push_back(std::move(seq));
    }

    // Stops at the first 'end', which is enough because a channel has no blocks inside it.
    void skipChannel() {
        while (next() && tokens_[0] != "end") {
        }
    }

    // Runs the loop common to tracks, callbacks and sounds. onKey is called with the key's line in
    // tokens_ and decides itself whether to keep it; it must not call next(), or the line after
    // the key would be lost to this loop.
    template <class F>
    void parseKeys(F onKey) {
        const int openLine = line_;
        while (true) {
            if (!next()) {
                report(line_, "the file ends inside the channel opened at line " + std::to_string(openLine));
                return;
            }
            if (tokens_[0] == "end") return;
            if (tokens_[0] != "key") {
                report(line_, "expected 'key' or 'end'");
                continue;
            }
            onKey();
        }
    }

    // Both ends of the sequence are allowed: with length 2, keys at 0 and 2 pass and 2.5 fails.
    // Key and length are both read by toFloat, so the same digits compare equal. It reports a time
    // out of range but not a missing or malformed one, which callers must report.
    bool keyTime(const SequenceDecl& seq, float* time) {
        if (tokens_.size() < 2 || !toFloat(tokens_[1], time)) return false;
        if (*time < 0 || *time > seq.duration) {
            report(line_, "key time " + tokens_[1] + " outside the sequence's length");
            return false;
        }
        return true;
    }

    // Reads one key in the shape its property needs. On a false result the problem has been
    // reported and the caller drops the key.
    bool parseTrackKey(const SequenceDecl& seq, TrackProperty property, Keyframe* key) {
        key->line = line_;
        if (tokens_.size() < 2) {
            report(line_, "expected 'key TIME VALUE...'");
            return false;
        }
        if (!keyTime(seq, &key->time)) {
            // Tells the two failures of keyTime apart: an out-of-range time already has its
            // message, so only text that is not a number is reported here.
            if (!toFloat(tokens_[1], &key->time)) report(line_, "'" + tokens_[1] + "' is not a time");
            return false;
        }
        size_t count = 0;
        bool integers = false;
        // Sets how many numbers follow the time and whether they are whole numbers from 0 to 255.
        // Visible and frame keys take no numbers and return before the count is used.
        switch (property) {
            case TrackProperty::Position:
            case TrackProperty::Scale: count = 2; break;
            case TrackProperty::Rotation: count = 1; break;
            case TrackProperty::Opacity: count = 1; integers = true; break;
            case TrackProperty::Color: count = 3; integers = true; break;
            case TrackProperty::Visible:
            case TrackProperty::Frame: break;
        }
        size_t i = 2;
        const std::string what = trackPropertyName(property);
        if (property == TrackProperty::Visible) {
            if (tokens_.size() != 3 || !toCheck(tokens_[2], &key->check)) {
                report(line_, "a visible key takes true or false");
                return false;
            }
            // A truth value has nothing between its two states, so it switches at the key; naming
            // an easing on such a key is refused by the token count above.
            key->easing = Easing::Instant;
            return true;
        }
        if (property == TrackProperty::Frame) {
            if (tokens_.size() != 4) {
                report(line_, "a frame key takes \"SHEET\" \"NAME\"");
                return false;
            }
            key->sheet = tokens_[2];
            key->frame = tokens_[3];
            key->easing = Easing::Instant;
            return true;
        }
        if (tokens_.size() < i + count) {
            report(line_, "a " + what + " key takes " + std::to_string(count) + " value(s)");
            return false;
        }
        for (size_t k = 0; k < count; ++k, ++i) {
            if (!(integers ? toInt(tokens_[i], &key->values[k]) : toFloat(tokens_[i], &key->values[k]))) {
                report(line_, "'" + tokens_[i] + "' is not " + (integers ? "an integer" : "a number"));
                return false;
            }
            if (integers && (key->values[k] < 0 || key->values[k] > 255)) {
                report(line_, "'" + tokens_[i] + "' is outside 0 … 255");
                return false;
            }
        }
        // From here i points at the first token after the values. In 'key 0.5 10 20 inout 2' the
        // values are tokens 2 and 3, the easing is token 4 and the rate token 5. A rate cannot
        // stand without an easing, since a number in that place is read as an unknown easing.
        if (i < tokens_.size()) {
            const std::string& e = tokens_[i++];
            if (e == "linear") key->easing = Easing::Linear;
            else if (e == "instant") key->easing = Easing::Instant;
            else if (e == "in") key->easing = Easing::In;
            else if (e == "out") key->easing = Easing::Out;
            else if (e == "inout") key->easing = Easing::InOut;
            else {
                report(line_, "unknown easing '" + e + "'");
                return false;
            }
            if (i < tokens_.size()) {
                if (!toFloat(tokens_[i], &key->rate) || key->rate <= 0) {
                    report(line_, "the easing rate must be a positive number");
                    return false;
                }
                ++i;
            }
        }
        // Refuses leftover tokens, so a third number on a position key is not silently ignored.
        if (i != tokens_.size()) {
            report(line_, "unexpected '" + tokens_[i] + "' after the key's value");
            return false;
        }
        return true;
    }

    // Held by reference, so the text must outlive the parser; parseDocument keeps the parser
    // within its own call.
    const std::string& text_;
    std::vector<Diagnostic>* diag_;
    size_t pos_ = 0;
    int line_ = 0;
    std::vector<std::string> tokens_;
};

}  // namespace

// Diagnostics are appended and the list is not cleared first. A null pointer is allowed: the
// messages then go to a local list, declared before the parser that points to it, and are dropped
// on return.
Document parseDocument(const std::string& text, std::vector<Diagnostic>* diagnostics) {
    std::vector<Diagnostic> local;
    Parser parser(text, diagnostics ? diagnostics : &local);
    return parser.run();
}

}  // namespace engine::layout
