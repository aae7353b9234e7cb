// SPDX-License-Identifier: GPL-3.0-or-later
// The engine list and what is derived from it: every row that names an engine finds one, and the
// turns of an engine with a limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engines/Engines.h"
#include "pipeline/SourceKinds.h"
#include "pipeline/Targets.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;

TEST(EngineTable, EveryNamedEngineIsListedOnce) {
    std::set<std::string_view> ids;
    for (const EngineDescriptor* engine : AllEngines()) {
        EXPECT_TRUE(ids.insert(engine->id).second) << engine->id;
        EXPECT_NE(engine->routine, nullptr) << engine->id;
        EXPECT_EQ(FindEngine(engine->id), engine);
    }
    // A target or a source kind naming an engine nobody declared would plan steps that cannot
    // start.
    for (const Target& target : kTargets)
        EXPECT_TRUE(FindEngine(target.engineId)) << target.cliName;
    for (const SourceKind& kind : kSourceKinds) {
        if (kind.decoding == SourceDecoding::Decoder) {
            EXPECT_TRUE(FindEngine(kind.decoder)) << kind.decoder;
        }
    }
    EXPECT_EQ(FindEngineRoutine("ENCMP3lame"), nullptr);
}

// A step waiting for its turn wakes when a turn is given back or when it is cancelled, never by
// looking again later.
TEST(EngineTable, ATurnWaitsForTheLimitAndAnswersACancel) {
    const EngineDescriptor& engine = kEncMp3GoGoEngine;
    ASSERT_EQ(engine.maxAtOnce, 1);
    StepSignals first, second, third;
    auto held = std::make_unique<EngineTurn>(engine, first);
    ASSERT_TRUE(*held);

    std::atomic<int32_t> secondEnded{0}, secondGotTurn{0};
    std::thread waiter([&] {
        const EngineTurn turn(engine, second);
        secondGotTurn.store(turn ? 1 : 0);
        secondEnded.store(1);
    });
    std::atomic<int32_t> thirdGotTurn{0};
    std::thread next([&] {
        const EngineTurn turn(engine, third);
        thirdGotTurn.store(turn ? 1 : 0);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(secondEnded.load(), 0) << "ran past a limit of one";
    CancelStep(second);
    waiter.join();
    EXPECT_EQ(secondGotTurn.load(), 0);

    held.reset();
    next.join();
    EXPECT_EQ(thirdGotTurn.load(), 1);
    // An engine without a limit never waits.
    const EngineTurn free1(kEncMp3BladeEngine, first), free2(kEncMp3BladeEngine, second);
    EXPECT_TRUE(free1 && free2);
}

}  // namespace
}  // namespace vlk
