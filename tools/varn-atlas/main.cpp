// varn-atlas: packs a folder of PNG frames into one atlas image and its
// sprite-frame property list, trimming transparent borders:
//   varn-atlas <frames folder> <output folder> [image name] [plist name]
// writes <output>/actor.png and <output>/actor.plist by default; the frame
// names are the PNG file names.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ani/AtlasPacker.h"
#include "engine/image/Image.h"
#include "engine/platform/DirectoryList.h"
#include "engine/platform/FileUtils.h"

namespace {

constexpr int kMaxWidth = 2048;
constexpr int kPadding = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "varn-atlas: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: varn-atlas <frames folder> <output folder> [image name] [plist name]\n");
        return 2;
    }
    const std::string input = argv[1], output = argv[2];
    const std::string imageName = argc > 3 ? argv[3] : "actor.png";
    const std::string plistName = argc > 4 ? argv[4] : "actor.plist";

    std::vector<std::string> names, files;
    std::string listError;
    if (!engine::listDirectory(input, &names, &listError)) return fail(listError);
    for (const std::string& name : names) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(input + "/" + name, ec)) continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name != imageName) files.push_back(name);
    }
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
    engine::FileUtils::createDirectory(output);
    if (!engine::savePNG(output + "/" + imageName, atlas.image.pixels.data(), atlas.image.width, atlas.image.height, 4,
                         false))
        return fail("cannot write " + output + "/" + imageName);
    const std::string plist = an::AtlasPlistText(atlas, imageName);
    if (!engine::FileUtils::writeFileAtomically(output + "/" + plistName, plist.data(), plist.size()))
        return fail("cannot write " + output + "/" + plistName);
    std::printf("%zu frames into %dx%d %s\n", frames.size(), atlas.image.width, atlas.image.height, imageName.c_str());
    return 0;
}
