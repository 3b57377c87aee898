// The design bundle: where it is looked for, what a missing one does, and what it holds.
#include "CorveDesign/resource_bundle_accessor.hpp"
#include "CorveDesign/tools/GrainTexture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace corve;
namespace fs = std::filesystem;

namespace {

// Builds a throwaway application layout per test, so the lookup order is checked on known folders
// and not on the places of the running process.
class BundleLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and the removal clears what an
        // aborted run with the same id left behind.
        root_ = fs::path(::testing::TempDir()) / ("bundle-lookup-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* dir : {"app/Contents/Resources", "app/Contents/MacOS", "lib"})
            fs::create_directories(root_ / dir);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path place(const char* folder) {
        fs::path bundle = root_ / folder / std::string(kDesignBundleName);
        fs::create_directories(bundle / "Fonts");
        return bundle;
    }
    // Same order as designBundleCandidates: resources, code, executable. Passing false makes the
    // first entry empty, as when there is no resource folder.
    std::vector<std::optional<fs::path>> candidates(bool withResources = true) const {
        return {withResources ? std::optional(root_ / "app/Contents/Resources") : std::nullopt, root_ / "lib",
                root_ / "app/Contents/MacOS"};
    }

    fs::path root_;
};

// Bundles are added from the lowest precedence to the highest and none is removed, so each new one
// must win over those already present.
TEST_F(BundleLookup, resourcesComeFirstThenTheCodesFolderThenTheExecutables) {
    const fs::path beside = place("app/Contents/MacOS");
    EXPECT_EQ(detail::findDesignBundle(candidates()), beside);
    const fs::path code = place("lib");
    EXPECT_EQ(detail::findDesignBundle(candidates()), code);
    const fs::path resources = place("app/Contents/Resources");
    EXPECT_EQ(detail::findDesignBundle(candidates()), resources);
    // No resource folder: the next candidates are tried.
    EXPECT_EQ(detail::findDesignBundle(candidates(false)), code);
}

TEST_F(BundleLookup, aMissingBundleIsNoBundle) {
    EXPECT_EQ(detail::findDesignBundle(candidates()), std::nullopt);
    EXPECT_EQ(detail::findDesignBundle({std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
    // A file of the bundle's name is not a bundle.
    std::ofstream(root_ / "lib" / std::string(kDesignBundleName)) << "x";
    EXPECT_EQ(detail::findDesignBundle(candidates()), std::nullopt);
    // The places of this process: the executable's folder is always among them.
    const auto mine = detail::designBundleCandidates();
    // The count is asserted first because the next line indexes the third entry.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_TRUE(mine[2].has_value());
}

TEST_F(BundleLookup, filesOfASubfolderByExtensionInNameOrder) {
    const fs::path bundle = place("lib");
    // "b" is written before "a" to exercise the sort, and "c.TTF" shows that the extension is
    // compared with its case.
    for (const char* name : {"b.ttf", "a.ttf", "notes.txt", "c.TTF"}) std::ofstream(bundle / "Fonts" / name) << "x";
    fs::create_directories(bundle / "Fonts" / "d.ttf"); // a folder, not a file
    const DesignBundle b(bundle);
    EXPECT_EQ(b.urls("ttf", "Fonts"), (std::vector<fs::path>{bundle / "Fonts/a.ttf", bundle / "Fonts/b.ttf"}));
    EXPECT_TRUE(b.urls("ttf", "Missing").empty());
    EXPECT_EQ(b.url("notes", "txt", "Fonts"), bundle / "Fonts/notes.txt");
    EXPECT_EQ(b.url("grain", "png", "Textures"), std::nullopt);
}

// Uses the process's real lookup, so it needs the built bundle in one of the three places.
TEST(DesignBundle, theBuiltBundleIsBesideTheTestWithItsGrain) {
    const DesignBundle* bundle = designResourceBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle, designResourceBundle()); // looked up once
    EXPECT_TRUE(fs::is_directory(bundle->root() / "Shaders"));
    const auto grain = bundle->url("grain", "png", "Textures");
    ASSERT_TRUE(grain.has_value());
    std::ifstream in(*grain, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares whole files byte for byte: a change to the pixels or to the encoder fails here
    // until the bundled grain is built again.
    EXPECT_EQ(bytes, grain::encodeGreyPng(grain::pixels(), grain::kTileSize, grain::kTileSize));
}

} // namespace
