// varn-layout: checks layout files before the game runs and prints them.
//   varn-layout check FILE... [--search DIR]...   every class, property, image,
//       sub-file and timeline resolvable; the problems, one per line
//   varn-layout tree FILE [--search DIR]...       the node tree and the timelines
// Images and sub-files are looked up beside each file, then in the --search
// folders. Scroll views are checked as the game builds them (CCScrollViewExt).
// Exit status: 0 when no problem was found, 1 otherwise, 2 for bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "effects/CCScrollViewExt.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutDocument.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/FileUtils.h"
#include "engine/base/Ref.h"

namespace {

using namespace engine;

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: varn-layout check FILE... [--search DIR]... [--quiet]\n"
                 "       varn-layout tree FILE [--search DIR]...\n"
                 "check: reads each layout file as the game would and lists every problem\n"
                 "       (unknown classes, properties of the wrong kind, missing images and\n"
                 "       sub-files, cycles, malformed timelines) as FILE:LINE: reason.\n"
                 "tree:  prints the file's node tree with its properties and timelines.\n"
                 "--quiet leaves out the count of problems at the end. It writes no file.\n"
                 "Exit status: 0 no problem found, 1 problems (or an unreadable file), 2 bad usage.\n");
}

// Formats a value by its kind, which decides how many numbers or texts are read. Kinds not listed
// fall to the default and show their first text in quotes.
std::string valueText(const layout::PropValue& v) {
    using layout::PropKind;
    // Room enough for the longest case, three numbers: %g writes at most 13 characters for a
    // double.
    char buffer[128];
    switch (v.kind) {
        case PropKind::Check: return v.check ? "true" : "false";
        case PropKind::Integer:
        case PropKind::IntegerLabeled:
        case PropKind::Float:
        case PropKind::FloatScale:
        case PropKind::Degrees:
        // %g keeps six significant digits and drops trailing zeros: 0.50 prints as 0.5, and
        // 1234567 as 1.23457e+06.
        case PropKind::Opacity: std::snprintf(buffer, sizeof buffer, "%g", v.numbers[0]); return buffer;
        case PropKind::Point:
        case PropKind::Position:
        case PropKind::Size:
        case PropKind::Scale:
        case PropKind::Blend: std::snprintf(buffer, sizeof buffer, "%g %g", v.numbers[0], v.numbers[1]); return buffer;
        case PropKind::Color:
            std::snprintf(buffer, sizeof buffer, "%g %g %g", v.numbers[0], v.numbers[1], v.numbers[2]);
            return buffer;
        case PropKind::SpriteFrame: return "\"" + v.text[0] + "\" \"" + v.text[1] + "\"";
        case PropKind::Callback:
            return std::string(v.target == layout::CallbackTarget::Owner ? "owner " : "root ") + v.text[0];
        default: return "\"" + v.text[0] + "\"";
    }
}

// Prints a node, then its properties, its assignments and its children, each level two spaces
// further in: at depth 2 the class name follows four spaces.
void printNode(const layout::NodeDecl& node, int depth) {
    const std::string pad(size_t(depth) * 2, ' ');
    std::printf("%s%s%s\n", pad.c_str(), node.className.c_str(), node.id.empty() ? "" : (" #" + node.id).c_str());
    for (const auto& p : node.props) {
        std::printf("%s  .%s (%s) = %s\n", pad.c_str(), p.name.c_str(), layout::kindName(p.value.kind),
                    valueText(p.value).c_str());
    }
    for (const auto& a : node.assigns) {
        std::printf("%s  -> %s.%s\n", pad.c_str(), a.target == layout::CallbackTarget::Owner ? "owner" : "root",
                    a.name.c_str());
    }
    for (const auto& c : node.children) printNode(*c, depth + 1);
}

// Works on the parsed document alone and builds no nodes. Whatever was parsed is printed even when
// there are diagnostics; those go to stderr, so the tree on stdout stays clear of them. The status
// is 0 only with a root and no diagnostics.
int tree(const std::string& file) {
    const std::string text = FileUtils::instance().getStringFromFile(file);
    std::vector<layout::Diagnostic> diagnostics;
    layout::Document doc = layout::parseDocument(text, &diagnostics);
    if (doc.root) printNode(*doc.root, 0);
    for (const auto& s : doc.sequences) {
        std::printf("sequence %s: %g s%s%s\n", s.name.c_str(), s.duration, s.autoplay ? ", autoplay" : "",
                    s.next.empty() ? "" : (", then " + s.next).c_str());
        for (const auto& t : s.tracks) {
            std::printf("  %s.%s: %zu key frames\n", t.nodeId.c_str(), layout::trackPropertyName(t.property), t.keys.size());
        }
        if (!s.callbacks.empty()) std::printf("  callbacks: %zu\n", s.callbacks.size());
        if (!s.sounds.empty()) std::printf("  sounds: %zu\n", s.sounds.size());
    }
    for (const auto& d : diagnostics) std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), d.line, d.message.c_str());
    return diagnostics.empty() && doc.root ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--version") {
        std::printf("varn-layout %s\n", VARN_VERSION);
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    std::vector<std::string> files;
    FileUtils& fileUtils = FileUtils::instance();
    bool quiet = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--version") {
            std::printf("varn-layout %s\n", VARN_VERSION);
            return 0;
        } else if (args[i] == "--quiet") {
            quiet = true;
        } else if (args[i] == "--search" && i + 1 < args.size()) {
            fileUtils.addSearchPath(args[++i]);
        } else if (args[i] == "--help") {
            usage(stdout);
            return 0;
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "varn-layout: unknown option %s\n", args[i].c_str());
            usage(stderr);
            return 2;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty() || (command != "check" && command != "tree") || (command == "tree" && files.size() != 1)) {
        usage(stderr);
        return 2;
    }
    engine::setLogQuiet(true);  // the problems are printed below, once each
    if (command == "tree") return tree(files[0]);

    engine::AutoreleasePool pool;
    int problems = 0;
    for (const std::string& file : files) {
        LayoutReader* reader = varn::CCBProxyExt::create()->createCCBReader();
        reader->setCheckOnly(true);
        Node* root = reader->readNodeGraphFromFile(file, nullptr, Size(1136, 640));
        for (const std::string& e : reader->errors()) std::printf("%s\n", e.c_str());
        problems += int(reader->errors().size());
        if (!root && reader->errors().empty()) {
            std::printf("%s: no node\n", file.c_str());
            ++problems;
        }
        pool.drain();
    }
    if (problems && !quiet) std::fprintf(stderr, "varn-layout: %d problem%s\n", problems, problems == 1 ? "" : "s");
    return problems ? 1 : 0;
}
