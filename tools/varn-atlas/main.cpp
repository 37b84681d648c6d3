// varn-atlas: packs a folder of PNG frames into one atlas image and its
// sprite-frame property list, trimming transparent borders:
//   varn-atlas <frames folder> <output folder> [image name] [plist name]
// writes <output>/actor.png and <output>/actor.plist by default (both or
// neither); the frame names are the PNG file names.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "ani/AtlasPacker.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Texture2D.h"

namespace {

constexpr int kMaxWidth = 2048;
constexpr int kPadding = 2;

const char* const kUsage =
    "usage: varn-atlas <frames folder> <output folder> [image name] [plist name]\n"
    "  packs the folder's PNG frames (.png or .PNG) into one trimmed atlas image and its\n"
    "  property list, by default actor.png and actor.plist; both are written or neither\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "varn-atlas: %s\n", message.c_str());
    return 1;
}

bool hasPngExtension(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Writes every file or none: each goes to a temporary beside it, the files
// it replaces are kept aside until all are in place, and put back when a
// step fails. Empty on success, else the reason.
std::string writeAll(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& f : files) {
        struct stat st;
        if (::stat(f.first.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "cannot write " + f.first + ": a folder is there";
    }
    size_t written = 0;
    std::string error;
    for (; written < files.size(); ++written) {
        const auto& f = files[written];
        if (!engine::FileUtils::writeFileAtomically(f.first + ".new", f.second.data(), f.second.size())) {
            error = "cannot write " + f.first + ": " + std::strerror(errno);
            break;
        }
    }
    size_t placed = 0;
    for (; error.empty() && placed < files.size(); ++placed) {
        const std::string& path = files[placed].first;
        if (exists(path) && std::rename(path.c_str(), (path + ".old").c_str()) != 0) {
            error = "cannot replace " + path + ": " + std::strerror(errno);
            break;
        }
        if (std::rename((path + ".new").c_str(), path.c_str()) != 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            std::rename((path + ".old").c_str(), path.c_str());
            break;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i].first;
        if (!error.empty() && i < placed) {
            engine::FileUtils::removeFile(path);
            std::rename((path + ".old").c_str(), path.c_str());
        }
        engine::FileUtils::removeFile(path + ".new");
        engine::FileUtils::removeFile(path + ".old");
    }
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-atlas", kUsage)) return 0;
    if (argc < 3 || argc > 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string input = argv[1], output = argv[2];
    const std::string imageName = argc > 3 ? argv[3] : "actor.png";
    const std::string plistName = argc > 4 ? argv[4] : "actor.plist";

    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(input, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        if (hasPngExtension(name) && name != imageName) files.push_back(name);
    }
    if (ec) return fail("cannot read " + input + ": " + ec.message());
    if (files.empty()) return fail("no PNG frames in " + input);
    std::sort(files.begin(), files.end());

    std::vector<an::AtlasFrameInput> frames;
    for (const std::string& name : files) {
        an::AtlasFrameInput frame;
        frame.name = name;
        std::string error;
        if (!engine::loadImageFile(input + "/" + name, &frame.image, &error)) return fail(name + ": " + error);
        if (frame.image.channels != 4) {  // RGB frames: opaque alpha
            std::vector<uint8_t> rgba;
            for (size_t i = 0; i + 2 < frame.image.pixels.size(); i += 3) {
                rgba.insert(rgba.end(), frame.image.pixels.begin() + static_cast<long>(i),
                            frame.image.pixels.begin() + static_cast<long>(i) + 3);
                rgba.push_back(255);
            }
            frame.image.pixels.swap(rgba);
            frame.image.channels = 4;
        }
        frames.push_back(std::move(frame));
    }
    an::PackedAtlas atlas;
    std::string error;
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
    if (!engine::FileUtils::createDirectory(output))
        return fail("cannot make " + output + ": " + std::strerror(errno));
    const std::string failed = writeAll({{output + "/" + imageName, std::string(png.begin(), png.end())},
                                         {output + "/" + plistName, an::AtlasPlistText(atlas, imageName)}});
    if (!failed.empty()) return fail(failed + "; nothing written");
    std::printf("%zu frames into %dx%d %s\n", frames.size(), atlas.image.width, atlas.image.height, imageName.c_str());
    return 0;
}
