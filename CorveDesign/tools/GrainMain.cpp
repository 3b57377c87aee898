// design_grain OUT: writes the design bundle's grain texture to OUT.

#include "CorveDesign/tools/GrainTexture.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: design_grain OUT\n");
        return 2;
    }
    const auto png =
        corve::grain::encodeGreyPng(corve::grain::pixels(), corve::grain::kTileSize, corve::grain::kTileSize);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // The close is tested first so that the file is closed even after a short write. Buffered
    // bytes may reach the disk only then, so a full disk can show up here.
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
