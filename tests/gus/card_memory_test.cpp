// Card memory: first-fit placement, the upload's layout and its guards.
#include <gtest/gtest.h>

#include <vector>

#include "gus/card_memory.h"
#include "gus/device_select.h"
#include "gus/driver.h"
#include "music/card_hooks.h"
#include "gf1/gf1_card.h"
#include "platform/card_ports.h"

namespace {
// Runs registerSample against an emulated card and checks both the bytes that land in card memory
// and the entries left in cardBlockTable and sampleRegistry. SetUp routes the driver's port access
// to the card and empties the allocation state, so the first sample of a test starts at block 1.
// Blocks are 32 bytes, which is why the tests look for that sample at memory offset 32. The
// driver's tables and soundReady are globals that outlive a test, so they are cleared or put back
// around each one.
class CardMemoryTest : public ::testing::Test {
protected:
    Gf1Card card{0x240};
    PortBlock* previous = nullptr;
    uint8_t savedReady = 0;
    void SetUp() override {
        gusPort = 0x240;
        previous = setPortBlock(&card);
        savedReady = soundReady;
        soundReady = 1;  // the driver is active: registering uploads
        freeAllCardMemory();
        for (auto& s : cardBlockTable) s = CardBlockSlot{};
    }
    void TearDown() override {
        soundReady = savedReady;
        // The card is a member of the fixture, so the old port block must be back before the
        // fixture is destroyed, or the driver would keep a pointer to a dead card.
        setPortBlock(previous);
    }
    // Source data padded as the loader pads it: readable bytes past the end.
    static std::vector<uint8_t> data(size_t n, uint8_t first = 0x81) {
        std::vector<uint8_t> d(n + 32, 0x55);
        // Values count up and wrap at 256, so a byte stored one place off shows up as a mismatch.
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(first + i);
        return d;
    }
};

TEST_F(CardMemoryTest, SlotsNineDownToOneArePackedWithOneFreeBlockBetween) {
    std::vector<std::vector<uint8_t>> sources;
    for (int slot = 9; slot >= 1; --slot) {
        const uint32_t length = 100u * slot;
        sources.push_back(data(length));
        ASSERT_TRUE(registerSample(slot, 0, length, sources.back().data(), length, length));
    }
    EXPECT_EQ(cardBlockTable[9].startBlock, 1u);
    for (int slot = 8; slot >= 1; --slot) {
        // endBlock is the first block after the sample, and the + 1 leaves that one free. Slot 9
        // has 900 bytes: 967 >> 5 = 30 blocks, start 1, end 31, so slot 8 starts at 32.
        EXPECT_EQ(cardBlockTable[slot].startBlock, cardBlockTable[slot + 1].endBlock + 1) << slot;
        EXPECT_EQ(cardBlockTable[slot].endBlock - cardBlockTable[slot].startBlock, (100u * slot + 4 + 63) >> 5);
    }
}

TEST_F(CardMemoryTest, OneByteReservesTwoBlocksAndFreeAllStartsOver) {
    auto d = data(1);
    ASSERT_TRUE(registerSample(3, 0, 1, d.data(), 1, 1));
    EXPECT_EQ(cardBlockTable[3].startBlock, 1u);
    EXPECT_EQ(cardBlockTable[3].endBlock, 3u);  // (1 + 4 + 63) >> 5 = 2 blocks
    ASSERT_TRUE(registerSample(4, 0, 1, d.data(), 1, 1));
    EXPECT_EQ(cardBlockTable[4].startBlock, 4u);
    freeAllCardMemory();
    ASSERT_TRUE(registerSample(5, 0, 1, d.data(), 1, 1));
    EXPECT_EQ(cardBlockTable[5].startBlock, 1u);
}

TEST_F(CardMemoryTest, SampleWithoutLoopIsFollowedBySilenceNotByTheByteAfterIt) {
    auto d = data(10, 0x00);  // 0x55 after the sample: a -43 step on the card, were it copied
    // A sample without a loop passes its length as both loop start and last byte.
    ASSERT_TRUE(registerSample(1, 0, 10, d.data(), 10, 10));
    const uint8_t* m = card.memory() + 32;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m[i], uint8_t(i ^ 0x80)) << i;
    for (int i = 10; i < 17; ++i) EXPECT_EQ(m[i], 0) << i;  // the tail, then its repeat and the zeros
    // The voice plays on to index 14 and loops over the zeros at 13 and 14.
    EXPECT_EQ(sampleRegistry[1].lastByte, 14u);
    EXPECT_EQ(sampleRegistry[1].loopStart, 13u);
}

TEST_F(CardMemoryTest, LoopedSampleEndsAtItsLoopEnd) {
    auto d = data(100, 0x10);
    // Here the last byte is an inclusive index: 59 is played, and source bytes 60 to 99 must not
    // appear on the card.
    ASSERT_TRUE(registerSample(1, sampleLooped, 100, d.data(), 20, 59));  // loop 20..60
    const uint8_t* m = card.memory() + 32;
    EXPECT_EQ(m[59], uint8_t((0x10 + 59) ^ 0x80));
    EXPECT_EQ(m[60], m[59]);  // the last byte once more
    for (int i = 61; i < 66; ++i) EXPECT_EQ(m[i], 0);
    EXPECT_EQ(sampleRegistry[1].loopStart, 20u);
    EXPECT_EQ(sampleRegistry[1].lastByte, 59u);
}

TEST_F(CardMemoryTest, UploadAcrossA64KBoundaryUpdatesTheHighAddressBits) {
    auto big = data(65280);  // 2042 blocks from block 1: the next sample starts at 0xFF80
    ASSERT_TRUE(registerSample(2, 0, 65280, big.data(), 65280, 65280));
    auto d = data(200, 0x20);
    ASSERT_TRUE(registerSample(1, 0, 200, d.data(), 200, 200));
    const uint32_t base = 32 * cardBlockTable[1].startBlock;
    ASSERT_LT(base, 0x10000u);
    // The base is 0xFF80, so 128 bytes lie below the boundary and 72 above. With stale high
    // address bits those 72 would wrap to address 0, which the block 0 check below catches.
    ASSERT_GT(base + 200, 0x10000u);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(card.memory()[base + i], uint8_t((0x20 + i) ^ 0x80)) << i;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(card.memory()[i], 0) << "block 0 overwritten at " << i;
}

TEST_F(CardMemoryTest, SixteenBitSamplesAreWordsWithTheirSignBitInverted) {
    std::vector<uint8_t> d = {0x00, 0x80, 0xFF, 0xFF, 0x34, 0x12};
    d.resize(d.size() + 32, 0);
    // Length, loop start and last byte count words here, not bytes: three words, looping from 0 to
    // 2.
    ASSERT_TRUE(registerSample(1, sample16Bit | sampleLooped, 3, d.data(), 0, 2));
    const uint8_t* m = card.memory() + 32;
    // 0x8000, 0xFFFF and 0x1234 become 0x0000, 0x7FFF and 0x9234, low byte first; the last word is
    // then repeated and five zero words follow.
    const uint8_t want[] = {0x00, 0x00, 0xFF, 0x7F, 0x34, 0x92, 0x34, 0x92, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(m[i], want[i]) << i;
}

TEST_F(CardMemoryTest, SamplesThatCannotBePlacedSafelyAreRejected) {
    auto d = data(100);
    const struct {
        const char* what;
        uint32_t slot, length;
        uint16_t flags;
        uint32_t loopStart, lastByte;
    } cases[] = {
        {"empty", 1, 0, 0, 0, 0},
        {"slot past the table", 2048, 100, 0, 100, 100},
        {"loop end beyond the sample", 1, 100, sampleLooped, 10, 100},
        {"last byte beyond the sample", 1, 100, 0, 101, 101},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a nonzero endBlock can only come from the call under test.
        cardBlockTable[1] = CardBlockSlot{};
        EXPECT_FALSE(registerSample(c.slot, c.flags, c.length, d.data(), c.loopStart, c.lastByte)) << c.what;
        EXPECT_EQ(cardBlockTable[1].endBlock, 0u) << c.what;
    }
}

TEST_F(CardMemoryTest, FullCardRejectsTheSampleWithoutWriting) {
    std::vector<uint8_t> big((cardBlocks - 40) * 32u + 32, 0x90);
    // This length takes exactly cardBlocks - 40 blocks, leaving about 40 free: too few for 5000
    // bytes (158 blocks), enough for 500 (17 blocks).
    const uint32_t bigLength = (cardBlocks - 40) * 32u - 64;
    ASSERT_TRUE(registerSample(2, 0, bigLength, big.data(), bigLength, bigLength));
    auto d = data(5000);
    // The whole memory is compared, so a stray write anywhere counts, not just one behind the
    // first sample.
    std::vector<uint8_t> before(card.memory(), card.memory() + Gf1Card::memorySize);
    EXPECT_FALSE(registerSample(1, 0, 5000, d.data(), 5000, 5000));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), card.memory()));
    // What fits still goes in, behind the first.
    EXPECT_TRUE(registerSample(3, 0, 500, d.data(), 500, 500));
    EXPECT_EQ(cardBlockTable[3].startBlock, cardBlockTable[2].endBlock + 1);
    EXPECT_LE(cardBlockTable[3].endBlock, cardBlocks + 1);
}
}  // namespace
