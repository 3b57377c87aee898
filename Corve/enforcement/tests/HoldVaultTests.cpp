/*
 * Checks that a ledger of holds survives the loss or damage of some of its three stored copies:
 * two files and a keychain item. A vault reads and merges the copies when it is built, and `save`
 * writes its ledger to all of them, so the tests save through one vault, tamper with the copies
 * and build another to see what comes back. The last test covers `isActive`, which decides by
 * uptime or by trusted date whether a hold still runs.
 */
#include "Corve/enforcement/HoldVault.hpp"

#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using corve::ClockAnchor;
using corve::ClockReading;
using corve::Date;
using corve::Difficulty;
using corve::HoldLedger;
using corve::Rule;
using corve::RuleKind;
using corve::RuleState;
using corve::UUID;
namespace json = corve::json;

namespace {

// The number goes into a single byte, so ids differ only for n from 0 to 255; 256 would give the
// same id as 0.
UUID ruleId(int n) {
    UUID id;
    id.bytes[0] = 0xA0;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

// `until` and `untilUptime` state one end on two clocks and are not checked against each other, so
// the caller has to pass a matching pair.
HoldLedger::Hold hold(int n, Date until, double untilUptime, std::string boot = "sim-boot-1") {
    Rule rule;
    rule.id = ruleId(n);
    rule.name = "Deep work " + std::to_string(n);
    rule.kind = RuleKind::session;
    rule.difficulty = Difficulty::hardcore;
    rule.endsAt = until;
    return HoldLedger::Hold{rule, RuleState{}, until, untilUptime, std::move(boot)};
}

HoldLedger ledgerOf(std::vector<HoldLedger::Hold> holds) {
    HoldLedger ledger;
    ledger.holds = std::move(holds);
    // Ties uptime 1000 to a date. The `saved` hold ends 3600 s after that date, hence its uptime
    // end of 4600.
    ledger.anchor = ClockAnchor("sim-boot-1", 1000, Date{787'500'000.0});
    return ledger;
}

// The fixture has the same name as the class under test, so the class is written
// `corve::HoldVault` throughout.
class HoldVault : public ::testing::Test {
protected:
    platform::sim::SimWorld world;
    std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    std::filesystem::path second = world.files.applicationSupportFolder() / "com.tembrook.corve.mac" / "holds.json";
    HoldLedger saved = ledgerOf({hold(1, Date{787'503'600.0}, 4600)});

    // Only the state folder is made here; the bundle folder is left for `save` to create.
    void SetUp() override { world.files.createDirectories(folder); }

    // Builds a new vault on each call, as after a restart, so `vault().ledger` shows what the
    // stored copies alone can give back.
    corve::HoldVault vault() { return corve::HoldVault(world.files, world.keychain, world.logger, folder); }
    // Saves `saved` to all three copies through a vault.
    void saveEverywhere() {
        auto v = vault();
        v.ledger = saved;
        v.save();
    }
};

} // namespace

TEST_F(HoldVault, CopiesLiveInTheStateFolderTheBundleFolderAndTheKeychain) {
    auto v = vault();
    EXPECT_EQ(v.files()[0], folder / "holds.json");
    EXPECT_EQ(v.files()[1], second);
    EXPECT_TRUE(v.ledger.holds.empty());

    saveEverywhere();
    const std::string bytes = json::encodeText(saved);
    EXPECT_EQ(world.files.read(folder / "holds.json"), bytes);
    EXPECT_EQ(world.files.read(second), bytes);
    EXPECT_EQ(world.keychain.items.at("com.tembrook.corve.mac.holds"), bytes);
    EXPECT_EQ(vault().ledger, saved);
}

TEST_F(HoldVault, AnyOneSurvivingCopyRestoresTheLedger) {
    struct Case {
        const char* name;
        bool keepFirst, keepSecond, keepKeychain;
    };
    for (const Case c :
         {Case{"only the state folder", true, false, false}, Case{"only the bundle folder", false, true, false},
          Case{"only the keychain", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // The world is shared by all three rounds, so the copies removed in the round before have
        // to be put back first.
        saveEverywhere();
        if (!c.keepFirst) std::filesystem::remove(folder / "holds.json");
        if (!c.keepSecond) std::filesystem::remove_all(second.parent_path());
        if (!c.keepKeychain) world.keychain.items.clear();
        EXPECT_EQ(vault().ledger, saved);
    }
}

TEST_F(HoldVault, ADeletedCopyAndItsFolderAreRecreatedByTheNextSave) {
    saveEverywhere();
    std::filesystem::remove(folder / "holds.json");
    std::filesystem::remove_all(second.parent_path());

    // With both files gone, this ledger can only have come from the keychain.
    auto v = vault();
    EXPECT_EQ(v.ledger, saved);
    v.save();
    EXPECT_TRUE(std::filesystem::exists(folder / "holds.json"));
    EXPECT_TRUE(std::filesystem::exists(second));
}

TEST_F(HoldVault, AMalformedCopyIsIgnoredAndTheOthersStillMerge) {
    saveEverywhere();
    world.files.writeAtomically(folder / "holds.json", "{\"holds\": [ {");
    // The keychain holds a longer hold of the same rule: the merge keeps the longest per rule.
    HoldLedger longer = ledgerOf({hold(1, Date{787'507'200.0}, 8200)});
    // This hold ends 7200 s after the anchor, against 3600 s in the bundle folder's file. Both
    // have rule id 1, so the merge must give one hold with the later end, not two.
    world.keychain.items["com.tembrook.corve.mac.holds"] = json::encodeText(longer);

    const auto v = vault();
    ASSERT_EQ(v.ledger.holds.size(), 1u);
    EXPECT_EQ(v.ledger.holds[0].until, Date{787'507'200.0});

    // Now two of the three copies are unreadable, and the shorter hold comes back from the bundle
    // folder's file alone.
    world.keychain.items["com.tembrook.corve.mac.holds"] = "not json";
    EXPECT_EQ(vault().ledger, saved);
}

TEST_F(HoldVault, TheKeychainItemIsAddedOnceThenUpdatedInPlace) {
    auto v = vault();
    v.ledger = saved;
    v.save();
    EXPECT_EQ(world.keychain.adds, 1);
    EXPECT_EQ(world.keychain.updates, 1); // the update found nothing, so the item was added

    // An empty ledger is stored like any other: the item is updated, not removed.
    v.ledger = ledgerOf({});
    v.save();
    EXPECT_EQ(world.keychain.adds, 1);
    EXPECT_EQ(world.keychain.updates, 2);
    EXPECT_EQ(world.keychain.items.at("com.tembrook.corve.mac.holds"), json::encodeText(v.ledger));
}

TEST_F(HoldVault, AKeychainThatCannotBeUpdatedIsLeftAloneAndTheFilesAreStillWritten) {
    saveEverywhere();
    const std::string before = world.keychain.items.at("com.tembrook.corve.mac.holds");
    // Unlike an item that is not found, this failure must not lead to an add, so `adds` stays at
    // the one from `saveEverywhere`.
    world.keychain.updateFailure = platform::KeychainStatus::failed;
    auto v = vault();
    v.ledger = ledgerOf({});
    v.save();
    EXPECT_EQ(world.keychain.items.at("com.tembrook.corve.mac.holds"), before);
    EXPECT_EQ(world.keychain.adds, 1);
    EXPECT_EQ(world.files.read(second), json::encodeText(v.ledger));

    // Without a keychain at all (Linux until the desktop services land) the files carry it.
    platform::sim::SimWorld bare;
    bare.keychain.available = false;
    const auto bareFolder = bare.files.applicationSupportFolder() / "Corve";
    corve::HoldVault a(bare.files, bare.keychain, bare.logger, bareFolder);
    a.ledger = saved;
    a.save();
    // A second vault over the same folder has only the two files to read from.
    EXPECT_EQ(corve::HoldVault(bare.files, bare.keychain, bare.logger, bareFolder).ledger, saved);
}

TEST_F(HoldVault, AFailingFileWriteDoesNotStopTheOtherCopies) {
    // The state folder's file has never been written in this test, so a failed write leaves no
    // file there at all.
    world.files.failingWrites.insert(folder / "holds.json");
    auto v = vault();
    v.ledger = saved;
    v.save();
    EXPECT_FALSE(std::filesystem::exists(folder / "holds.json"));
    EXPECT_EQ(world.files.read(second), json::encodeText(saved));
    EXPECT_TRUE(world.keychain.items.count("com.tembrook.corve.mac.holds"));
}

TEST_F(HoldVault, SameBootCountsUptimeOtherBootCountsTrustedTime) {
    const Date end{1000};
    // The hold ends at uptime 500 on boot-A, or at trusted date 1000 on another boot. Both ends
    // are exclusive: at exactly 500 or 1000 it is over.
    const auto h = hold(1, end, 500, "boot-A");
    struct Case {
        const char* name;
        Date now;
        ClockReading reading;
        bool active;
    };
    const Case cases[] = {
        // Same boot: only the uptime counts, whatever the wall clock or trusted time say.
        {"same boot, before the end by uptime, wall moved past", Date{5000}, ClockReading(Date{5000}, 499, "boot-A"),
         true},
        {"same boot, uptime at the end", Date{0}, ClockReading(Date{0}, 500, "boot-A"), false},
        {"same boot, past the end by uptime, wall set back", Date{0}, ClockReading(Date{0}, 501, "boot-A"), false},
        // Another boot: the uptime is meaningless, the trusted date decides.
        {"other boot, before the end", Date{999}, ClockReading(Date{999}, 9999, "boot-B"), true},
        {"other boot, at the end", Date{1000}, ClockReading(Date{1000}, 1, "boot-B"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corve::HoldVault::isActive(h, c.now, c.reading), c.active);
    }
}
