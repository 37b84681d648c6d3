// varn-atlas: packs a folder of PNG frames into one atlas image and its
// sprite-frame property list, trimming transparent borders:
//   varn-atlas <frames folder> <output folder> [image name] [plist name]
// writes <output>/actor.png and <output>/actor.plist by default; the frame
// names are the PNG file names.
//   varn-atlas --effect [--fps N] [--blend normal|add|overlay] [--name TEXT] <frames folder> <output folder>
// makes a combined-effect folder: "eff.png", "eff.plist" and "eff.json",
// whose frames are the PNGs in file-name order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ani/AtlasPacker.h"
#include "ani/ComEffectWriterJson.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"

namespace {

// Turns PNG files into an atlas on disk in one pass. parse fills Options, then main lists and
// sorts the files, loads each as four-channel pixels, has PackAtlas lay them out and writes the
// results. The sorted name list sets the order of the frames and, in effect mode, of the images in
// the JSON. No output is written until all frames have loaded and been packed. The exit code is 0
// on success, 1 for a failure with files or packing and 2 for wrong arguments.
constexpr int kMaxWidth = 2048;
constexpr int kPadding = 2;

const char* const kUsage =
    "usage: varn-atlas <frames folder> <output folder> [image name] [plist name]\n"
    "       varn-atlas --effect [--fps N] [--blend normal|add|overlay] [--name TEXT] <frames folder> <output folder>\n"
    "Packs the PNG frames of a folder into one trimmed atlas image and its sprite-frame plist\n"
    "(default actor.png and actor.plist). With --effect it makes a combined-effect folder:\n"
    "eff.png, eff.plist and eff.json (frames in file-name order, fps default 24, blend default normal).\n";

// Returns the exit code, so that main can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "varn-atlas: %s\n", message.c_str());
    return 1;
}

// Goes to standard error, as it answers a mistake; the text asked for with --help goes to standard
// output.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

struct Options {
    bool effect = false;
    int fps = 24;
    std::string blend = "normal";
    std::string name;
    std::vector<std::string> positional;
};

// False (with the reason) for an unknown option or a bad value.
bool parse(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not see it again: in
        // "--fps 30 in out" i goes from 1 to 2 and the loop continues with "in". The argument is
        // taken whatever it looks like, even if it starts with dashes.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                *error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--effect") {
            o->effect = true;
        } else if (arg == "--fps") {
            const char* v = value("a number");
            if (!v) return false;
            char* end = nullptr;
            long fps = std::strtol(v, &end, 10);
            // *end is set when characters are left over, as in "24x". An empty text parses as 0
            // and a number too large for long is clamped to its limit, so the range check refuses
            // both.
            if (*end || fps < 1 || fps > 1000) {
                *error = std::string("--fps ") + v + ": not a frame rate (1 to 1000)";
                return false;
            }
            o->fps = static_cast<int>(fps);
        } else if (arg == "--blend") {
            const char* v = value("a mode");
            if (!v) return false;
            o->blend = v;
            if (o->blend != "normal" && o->blend != "add" && o->blend != "overlay") {
                *error = "--blend " + o->blend + ": not one of normal, add, overlay";
                return false;
            }
        } else if (arg == "--name") {
            const char* v = value("a text");
            if (!v) return false;
            o->name = v;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            // Only two dashes mark an option, so an argument such as "-x" ends up here as a folder
            // or file name.
            o->positional.push_back(arg);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Looked for before parse, so help is given even when other arguments are wrong.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Options options;
    std::string error;
    if (!parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "varn-atlas: %s\n", error.c_str());
        return usage();
    }
    const size_t count = options.positional.size();
    // Effect mode has fixed file names and takes exactly the two folders; otherwise one or two
    // names may follow them.
    if (count < 2 || count > (options.effect ? 2u : 4u)) return usage();
    const std::string input = options.positional[0], output = options.positional[1];
    const std::string imageName = options.effect ? "eff.png" : count > 2 ? options.positional[2] : "actor.png";
    const std::string plistName = options.effect ? "eff.plist" : count > 3 ? options.positional[3] : "actor.plist";

    std::error_code ec;
    std::vector<std::string> files;
    // With ec the iterator does not throw if the folder cannot be opened: the loop has nothing to
    // visit and the error is reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(input, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        // The ending is matched in lower case only, and ".png" alone is no frame. Leaving out
        // imageName keeps the atlas of an earlier run from being packed into the new one when both
        // folders are the same.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name != imageName) files.push_back(name);
    }
    if (ec) return fail("cannot read " + input + ": " + ec.message());
    if (files.empty()) return fail("no PNG frames in " + input);
    // Directory order is unspecified, so sorting makes the result repeatable. Names compare
    // character by character: "f10.png" comes before "f2.png", so numbered frames need leading
    // zeros.
    std::sort(files.begin(), files.end());
    if (options.effect && files.size() > static_cast<size_t>(an::ComEffectParserJson::kMaxFrames))
        return fail(input + ": more than " + std::to_string(an::ComEffectParserJson::kMaxFrames) + " frames");

    std::vector<an::AtlasFrameInput> frames;
    for (const std::string& name : files) {
        an::AtlasFrameInput frame;
        frame.name = name;
        std::string loadError;
        if (!engine::loadImageFile(input + "/" + name, &frame.image, &loadError)) return fail(name + ": " + loadError);
        if (frame.image.channels != 4) {  // RGB frames: opaque alpha
            std::vector<uint8_t> rgba;
            // Copies three bytes and adds a fourth, so two pixels grow from 6 bytes to 8. The test
            // on i + 2 keeps the copy from reading past the end if the last group is incomplete.
            // savePNG below is told to expect four channels.
            for (size_t i = 0; i + 2 < frame.image.pixels.size(); i += 3) {
                rgba.insert(rgba.end(), frame.image.pixels.begin() + static_cast<long>(i),
                            frame.image.pixels.begin() + static_cast<long>(i) + 3);
                rgba.push_back(255);
            }
            frame.image.pixels.swap(rgba);
            frame.image.channels = 4;
        }
        // Moved to avoid copying the pixels; frame is not used again in this round.
        frames.push_back(std::move(frame));
    }
    an::PackedAtlas atlas;
    if (!an::PackAtlas(frames, kMaxWidth, kPadding, &atlas, &error)) return fail(error);
    engine::FileUtils::createDirectory(output);
    if (!engine::savePNG(output + "/" + imageName, atlas.image.pixels.data(), atlas.image.width, atlas.image.height, 4,
                         false))
        return fail("cannot write " + output + "/" + imageName);
    const std::string plist = an::AtlasPlistText(atlas, imageName);
    if (!engine::FileUtils::writeFileAtomically(output + "/" + plistName, plist.data(), plist.size()))
        return fail("cannot write " + output + "/" + plistName);
    if (options.effect) {
        an::tagComEffData data;
        data.name = options.name;
        // The same file names that were given to the frames, so the JSON and the atlas name each
        // image alike.
        data.imgs = files;
        data.fr = static_cast<int32_t>(files.size());
        data.fps = options.fps;
        data.blend = options.blend;
        const std::string json = an::ComEffectJsonText(data);
        if (!engine::FileUtils::writeFileAtomically(output + "/eff.json", json.data(), json.size()))
            return fail("cannot write " + output + "/eff.json");
    }
    std::printf("%zu frames into %dx%d %s\n", frames.size(), atlas.image.width, atlas.image.height, imageName.c_str());
    return 0;
}
