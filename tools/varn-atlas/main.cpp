// varn-atlas: packs a folder of PNG frames into one atlas image and its
// sprite-frame property list, trimming transparent borders:
//   varn-atlas <frames folder> <output folder> [image name] [plist name]
// writes <output>/actor.png and <output>/actor.plist by default (all the
// files or none); the frame names are the PNG file names.
//   varn-atlas --effect [--fps N] [--blend normal|add|overlay] [--name TEXT] <frames folder> <output folder>
// makes a combined-effect folder: "eff.png", "eff.plist" and "eff.json",
// whose frames are the PNGs in file-name order.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "OutputFiles.h"
#include "content/ani/AtlasPacker.h"
#include "content/ani/ComEffectWriterJson.h"
#include "engine/image/Image.h"
#include "engine/platform/DirectoryList.h"
#include "engine/renderer/gl/Texture2D.h"

namespace {

// Runs one packing job straight through main: the command line is parsed, the output names are
// checked, the frames are loaded as RGBA, packed and encoded, and only then are files written and
// committed. All results stay in memory until the write loop, so a bad frame or an oversized atlas
// ends the run before any output is touched. The helpers hand back a reason or an exit status, and
// main returns 1 through fail or 2 through usage. The outputs must be added in the same order as
// their contents are gathered, because writing goes by index.
constexpr int kMaxWidth = 2048;
constexpr int kPadding = 2;

const char* const kUsage =
    "usage: varn-atlas [--force] [--quiet] <frames folder> <output folder> [image name] [plist name]\n"
    "       varn-atlas [--force] [--quiet] --effect [--fps N] [--blend normal|add|overlay] [--name TEXT]\n"
    "                  <frames folder> <output folder>\n"
    "       (-o FOLDER may stand for the output folder)\n"
    "Packs the PNG frames (.png or .PNG) of a folder into one trimmed atlas image and its\n"
    "sprite-frame plist (default actor.png and actor.plist). With --effect it makes a\n"
    "combined-effect folder: eff.png, eff.plist and eff.json (frames in file-name order, fps\n"
    "default 24, blend default normal). The files are all written or none; the output\n"
    "folder is made when missing and may not lie inside the frames folder; names stay\n"
    "inside the output folder; existing files are kept unless --force.\n"
    "Exit status: 0 written, 1 bad frames or a refused output, 2 bad usage.\n";

// Returns the exit status as well as printing, so a caller can end the run with a single return
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "varn-atlas: %s\n", message.c_str());
    return 1;
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Compares the last four characters in lower case, so ".Png" matches too. The size test asks for
// something before the extension: ".png" alone has 4 characters and is refused, "a.png" has 5 and
// passes.
bool hasPngExtension(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which a plain char above 127 may have, hence the
    // unsigned char step.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

// The initial values are the defaults of a run. The fps, blend and name fields are read only when
// effect is set; without it they are parsed and checked but change nothing.
struct Options {
    bool effect = false;
    int fps = 24;
    std::string blend = "normal";
    std::string name;
    std::string output;  // -o
    bool force = false;
    bool quiet = false;
    std::vector<std::string> positional;
};

// False (with the reason) for an unknown option or a bad value.
bool parse(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like, so "-o --force" names a folder
        // "--force". Advancing i keeps the loop from reading the value again as an argument of its
        // own.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                *error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--effect") {
            o->effect = true;
        } else if (arg == "--force") {
            o->force = true;
        } else if (arg == "--quiet") {
            o->quiet = true;
        } else if (arg == "-o") {
            const char* v = value("a folder");
            if (!v) return false;
            o->output = v;
        } else if (arg == "--fps") {
            const char* v = value("a number");
            if (!v) return false;
            char* end = nullptr;
            long fps = std::strtol(v, &end, 10);
            // A character left at end refuses "24x". An empty text parses as 0 and falls to the
            // lower bound, and a number too big for long is clamped by strtol and falls to the
            // upper one. The range also lets the value fit an int.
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
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            // A lone "-" and an empty argument land here too, since an option needs a dash and at
            // least one more character.
            o->positional.push_back(arg);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before parse, which would refuse --help as an unknown option.
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-atlas", kUsage)) return 0;
    Options options;
    std::string error;
    if (!parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "varn-atlas: %s\n", error.c_str());
        return usage();
    }
    // -o takes the output folder's place among the positional arguments.
    if (!options.output.empty()) {
        // The insertion below goes after the first element, so there has to be one. For example
        // "-o out frames a.png" becomes frames, out, a.png.
        if (options.positional.empty()) return usage();
        options.positional.insert(options.positional.begin() + 1, options.output);
    }
    const size_t count = options.positional.size();
    // Counted after -o has been merged in. An effect has fixed file names and takes exactly two
    // arguments; a plain atlas takes two to four.
    if (count < 2 || count > (options.effect ? 2u : 4u)) return usage();
    const std::string input = options.positional[0], output = options.positional[1];
    const std::string imageName = options.effect ? "eff.png" : count > 2 ? options.positional[2] : "actor.png";
    const std::string plistName = options.effect ? "eff.plist" : count > 3 ? options.positional[3] : "actor.plist";
    varn_output::OutputSet outputs(output, options.force);
    // Declaring the frames folder as an input makes check refuse outputs inside it, where a
    // written atlas could be taken for a frame by a later run.
    outputs.addInput(input);
    outputs.add(imageName);
    outputs.add(plistName);
    if (options.effect) outputs.add("eff.json");
    if (!outputs.check(&error)) return fail(error + "; nothing written");

    std::vector<std::string> names, files;
    std::string listError;
    if (!engine::listDirectory(input, &names, &listError)) return fail(listError);
    for (const std::string& name : names) {
        // With an error code the test returns false instead of throwing, so an entry that cannot
        // be examined is skipped, as is a folder named like a PNG.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(input + "/" + name, ec)) continue;
        // A PNG with the atlas image's own name is not taken as a frame; by default that leaves
        // out "actor.png".
        if (hasPngExtension(name) && name != imageName) files.push_back(name);
    }
    if (files.empty()) return fail("no PNG frames in " + input);
    // The order is by bytes, not by number: "10.png" sorts before "2.png", so numbered frames need
    // leading zeros to play in sequence.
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
            // Each RGB triple is copied and followed by 255. Two pixels are 6 bytes: i takes 0 and
            // 3, stops at 6, and leaves 8 bytes.
            for (size_t i = 0; i + 2 < frame.image.pixels.size(); i += 3) {
                rgba.insert(rgba.end(), frame.image.pixels.begin() + static_cast<long>(i),
                            frame.image.pixels.begin() + static_cast<long>(i) + 3);
                rgba.push_back(255);
            }
            frame.image.pixels.swap(rgba);
            // Has to change together with the pixels, or the buffer would be read with the wrong
            // pixel size.
            frame.image.channels = 4;
        }
        frames.push_back(std::move(frame));
    }
    an::PackedAtlas atlas;
    // Only the width is limited here, so the height is known, and can be refused, only after
    // packing.
    if (!an::PackAtlas(frames, kMaxWidth, kPadding, &atlas, &error)) return fail(error);
    // The runtime makes no texture larger than this: refuse here, not at load.
    if (atlas.image.width > engine::Texture2D::kMaxSide || atlas.image.height > engine::Texture2D::kMaxSide)
        return fail("the atlas would be " + std::to_string(atlas.image.width) + "x" + std::to_string(atlas.image.height) +
                    ", larger than the " + std::to_string(engine::Texture2D::kMaxSide) + "x" +
                    std::to_string(engine::Texture2D::kMaxSide) +
                    " pixels the runtime loads; nothing written (use smaller frames, or split them into several "
                    "actors)");
    std::vector<uint8_t> png;
    if (!engine::encodePNG(atlas.image.pixels.data(), atlas.image.width, atlas.image.height, 4, 0, &png))
        return fail("cannot encode the atlas image");
    // The strings serve as byte buffers with a length, so zero bytes in the PNG survive and one
    // loop can write every output.
    std::vector<std::string> texts = {std::string(png.begin(), png.end()), an::AtlasPlistText(atlas, imageName)};
    if (options.effect) {
        an::tagComEffData data;
        data.name = options.name;
        data.imgs = files;
        // The names listed are the same sorted ones given to the packed frames. The count fits
        // because of the earlier kMaxFrames test.
        data.fr = static_cast<int32_t>(files.size());
        data.fps = options.fps;
        data.blend = options.blend;
        texts.push_back(an::ComEffectJsonText(data));
    }
    // Index i is the one add returned: 0 the image, 1 the plist, 2 the JSON. Returning early drops
    // the set uncommitted, which removes the temporaries.
    for (size_t i = 0; i < texts.size(); ++i)
        if (!outputs.write(i, texts[i].data(), texts[i].size(), &error)) return fail(error + "; nothing written");
    if (!outputs.commit(&error)) return fail(error + "; nothing written");
    // Printed after the commit, so the line appears only once the files are in place.
    if (!options.quiet)
        std::printf("%zu frames into %dx%d %s\n", frames.size(), atlas.image.width, atlas.image.height, imageName.c_str());
    return 0;
}
