// varn-shot-diff: compares two screenshots for a visual regression check.
//   varn-shot-diff A.png B.png [--tolerance T] [-o DIFF.png] [--force] [--quiet]
// Exit codes: 0 the same (within the tolerance), 1 they differ (or their
// sizes do), 2 bad command line or an image that cannot be read.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../ToolCommon.h"
#include "content/image/ShotDiff.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"

namespace {

// kCannotCompare also covers a refused or failed difference image, so a status of 1 means that
// both images were read and found unlike.
constexpr int kSame = 0, kDiffer = 1, kCannotCompare = 2;

const char* const kUsage =
    "usage: varn-shot-diff A.png B.png [--tolerance T] [-o DIFF.png] [--force] [--quiet]\n"
    "Compares two screenshots pixel by pixel. A pixel differs when one of its channels\n"
    "(red, green, blue, alpha) is more than T apart (default 0, at most 255). Prints how\n"
    "many pixels differ and the largest channel difference; -o writes a difference image\n"
    "(differing pixels red over a dimmed grey of A; an existing file only with --force).\n"
    "Exit codes: 0 the same, 1 they differ or their sizes do, 2 bad command line or an\n"
    "image that cannot be read.\n";

// Returns the status so that a caller can print and leave in one statement.
int cannotCompare(const std::string& message) {
    std::fprintf(stderr, "varn-shot-diff: %s\n", message.c_str());
    return kCannotCompare;
}

// Fills *image on success; on failure *error gets the path and the reason, and on success it is
// left alone.
bool readImage(const std::string& path, engine::Image* image, std::string* error) {
    std::string reason;
    size_t size = 0;
    unsigned char* data = engine::FileUtils::instance().getFileData(path, "rb", &size);
    if (!data) {
        *error = path + ": cannot be read";
        return false;
    }
    const bool ok = engine::decodeImage(data, size, image, &reason);
    // The file buffer belongs to this function and is released before the result is looked at, so
    // a failed decode does not leak it.
    delete[] data;
    if (!ok) *error = path + ": " + reason;
    return ok;
}

// Any failure of stat counts as absent, including a link whose target is missing; a directory
// counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-shot-diff", kUsage)) return kSame;
    std::string paths[2], output;
    int pathCount = 0, tolerance = 0;
    bool quiet = false, force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // One test for both options that take a value, which is why the branches below may read
        // argv[++i] without looking at argc again.
        if ((arg == "--tolerance" || arg == "-o") && i + 1 >= argc)
            return cannotCompare(arg + " needs a value\n" + kUsage);
        if (arg == "--tolerance") {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // An empty argument has no first character, "12px" leaves end at the "p", and a number
            // too large for long comes back as the largest long, which is above 255. What passes
            // therefore fits an int.
            if (!*argv[i] || *end || value < 0 || value > 255)
                return cannotCompare(std::string("--tolerance takes a whole number 0 … 255, not '") + argv[i] + "'");
            tolerance = static_cast<int>(value);
        } else if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--force") {
            force = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Unlike a path, a lone "-" is refused here too.
            return cannotCompare("unknown option " + arg + "\n" + kUsage);
        } else if (pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            return cannotCompare(std::string("more than two images given\n") + kUsage);
        }
    }
    if (pathCount != 2) return cannotCompare(std::string("two images are needed\n") + kUsage);
    // --force does not lift this refusal: it permits replacing an older file, not one of the two
    // inputs.
    if (!output.empty() && (output == paths[0] || output == paths[1]))
        return cannotCompare("the difference image " + output + " would replace an image being compared");
    // Asked before the images are decoded, so a refused output costs no work.
    if (!output.empty() && exists(output) && !force)
        return cannotCompare(output + " exists (--force replaces it)");

    engine::Image images[2];
    std::string error;
    for (int i = 0; i < 2; ++i)
        if (!readImage(paths[i], &images[i], &error)) return cannotCompare(error);

    // The last argument is true only with -o, the one case in which diff.image is read below.
    const content::ShotDiff diff = content::compareShots(images[0], images[1], tolerance, !output.empty());
    // Shots of unlike size end here with status 1: no pixel count, no difference image even with
    // -o, and the line is printed in spite of --quiet.
    if (!diff.sameSize) {
        std::printf("sizes differ: %s is %dx%d, %s is %dx%d\n", paths[0].c_str(), images[0].width, images[0].height,
                    paths[1].c_str(), images[1].width, images[1].height);
        return kDiffer;
    }
    // Written even when no pixel differs. The size of the first image serves for both, since
    // unlike sizes have already returned.
    if (!output.empty() &&
        !engine::savePNG(output, diff.image.data(), images[0].width, images[0].height, 4, false))
        return cannotCompare("cannot write the difference image " + output);
    // --quiet silences only the equal case; a difference is still reported.
    if (!quiet || diff.differing)
        std::printf("%llu of %llu pixels differ (largest channel difference %d, tolerance %d)\n",
                    static_cast<unsigned long long>(diff.differing), static_cast<unsigned long long>(diff.pixels),
                    diff.largestDifference, tolerance);
    return diff.differing ? kDiffer : kSame;
}
