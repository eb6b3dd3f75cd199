// Saved progress: key texts, device tiers, the completion reward and the vehicle purchase.
#include "game/core/Progress.h"

#include <gtest/gtest.h>

#include "../../engine/EngineFixture.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"
#include "game/front_end/Mainmenu.h"

namespace {

class ProgressTest : public EngineTest {};

// The number goes straight after the prefix with no padding or separator. The pick-and-drop prefix
// itself ends in a 2, so level 3 gives "Level_23" and level 10 gives "Level_210".
TEST_F(ProgressTest, KeyTextsAppendPlainDecimalDigits) {
  EXPECT_EQ(game::track_level_key(0), "Level0");
  EXPECT_EQ(game::pick_drop_level_key(3), "Level_23");
  EXPECT_EQ(game::pick_drop_level_key(10), "Level_210");
  EXPECT_EQ(game::vehicle_key(12), "Vehicle12");
}

// Keys that were never written read as zero. A level counts as set only when its value is exactly
// 1, so the 2 stored first must still read as not set.
TEST_F(ProgressTest, FreshStoreReadsZeroAndOnlyOneMarksProgress) {
  auto& store = eng().store();
  EXPECT_EQ(store.get_int("TotalCash"), 0);
  EXPECT_EQ(store.get_float("VolumeValue"), 0.0f);
  EXPECT_FALSE(game::is_set("Level0"));
  store.set_int("Level0", 2);
  EXPECT_FALSE(game::is_set("Level0"));
  store.set_int("Level0", 1);
  EXPECT_TRUE(game::is_set("Level0"));
}

TEST_F(ProgressTest, DeviceTierBands) {
  // The pairs sit on both sides of each edge: 5001 MB is the lowest tier 2, 2051 to 5000 MB give
  // tier 1, and 2050 MB or less gives tier 0.
  const std::pair<int, int> cases[] = {{8000, 2}, {5001, 2}, {5000, 1}, {4999, 1}, {2051, 1},
                                       {2050, 0}, {2049, 0}, {512, 0}};
  for (auto [mb, tier] : cases) {
    // Both outputs start at a value that is no tier, so a result left over from the previous pair
    // cannot pass for a fresh one.
    Mainmenu::camfar = -7;
    eng().platform().quality_level = -7;
    eng().platform().memory_mb = mb;
    game::apply_device_tier();
    EXPECT_EQ(Mainmenu::camfar, tier) << mb;
    EXPECT_EQ(eng().platform().quality_level, tier) << mb;
  }
}

// The text is filled before the 1000 is added, so it shows 2500 while the store already holds
// 3500. The level key being 1 does not stop a second payment.
TEST_F(ProgressTest, CompletionShowsTheBalanceBeforePayingAndPaysEveryTime) {
  auto& o = scene().create_object("Coins");
  auto& text = add<engine::Text>(o);
  engine::CompRef<engine::Text> coins;
  coins = text;
  eng().store().set_int("TotalCash", 2500);
  game::pay_completion("Level4", coins);
  EXPECT_EQ(text.text, "2500");
  EXPECT_EQ(eng().store().get_int("TotalCash"), 3500);
  EXPECT_EQ(eng().store().get_int("Level4"), 1);
  game::pay_completion("Level4", coins);
  EXPECT_EQ(eng().store().get_int("TotalCash"), 4500);

  // A balance near the top stops there instead of wrapping round to a debt.
  eng().store().set_int("TotalCash", 2147483000);
  // 2147483000 plus 1000 would pass the largest 32-bit int by 353, so the sum is held at
  // 2147483647.
  game::pay_completion("Level4", coins);
  EXPECT_EQ(eng().store().get_int("TotalCash"), 2147483647);
  eng().store().set_int("TotalCash", 4500);

  // With no cash text the key is written and the step ends before the reward.
  engine::CompRef<engine::Text> none;
  EXPECT_THROW(game::pay_completion("Level5", none), engine::MissingReference);
  EXPECT_EQ(eng().store().get_int("Level5"), 1);
  EXPECT_EQ(eng().store().get_int("TotalCash"), 4500);
}

// Having exactly the price is enough and leaves 0. One below is refused, and then neither the cash
// nor the vehicle key changes.
TEST_F(ProgressTest, PurchaseAtThePriceOneBelowAndWhenOwned) {
  auto& store = eng().store();
  store.set_int("TotalCash", 2999);
  EXPECT_EQ(game::buy_vehicle(1, 3000), game::Purchase::cash_short);
  EXPECT_EQ(store.get_int("TotalCash"), 2999);
  EXPECT_EQ(store.get_int("Vehicle1"), 0);
  store.set_int("TotalCash", 3000);
  EXPECT_EQ(game::buy_vehicle(1, 3000), game::Purchase::bought);
  EXPECT_EQ(store.get_int("TotalCash"), 0);
  EXPECT_EQ(store.get_int("Vehicle1"), 1);
  // With 5000 in hand the price could be paid, so the refusal can only come from ownership, and it
  // must cost nothing.
  store.set_int("TotalCash", 5000);
  EXPECT_EQ(game::buy_vehicle(1, 3000), game::Purchase::already_owned);
  EXPECT_EQ(store.get_int("TotalCash"), 5000);
  store.set_int("Vehicle2", 7);  // not 1: not owned
  EXPECT_EQ(game::buy_vehicle(2, 0), game::Purchase::bought);
}

}  // namespace
