// The record-size steps with a recording I/O policy: every call the program makes, in order,
// with the clock readings that bound each timed span. Shows that a span holds exactly its seek
// and its transfers, at the right sizes and offsets, and that failures end a step as they should.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "disk/record_size_step.h"

namespace {

// The order must match the names array in describe, which is indexed by these values.
enum class Call { Clock, Status, Open, Seek, Write, Read, WriteAt, ReadAt, Close, Delete, Obtain, Release };

// One recorded call. A field that does not apply to a call keeps its default, so expected and
// recorded events can be built with only the leading fields.
struct Event {
    Call call;
    std::string text{};        // status text or file name
    std::size_t size = 0;      // transfer or block size
    std::int64_t offset = -1;  // positioned transfers
    int fill = -1;             // the byte every written byte holds, -2 when they differ

    // Compares all fields, so a transfer of the right size at a wrong offset or with a wrong fill
    // is a mismatch.
    bool operator==(const Event&) const = default;
};

// Leaves out fields that still hold their defaults. An offset of 0 is printed, because -1 is the
// value that means none.
std::string describe(const Event& event)
{
    static const char* const names[] = {"clock", "status", "open", "seek", "write", "read",
                                        "writeAt", "readAt", "close", "delete", "obtain", "release"};
    std::ostringstream text;
    text << names[static_cast<int>(event.call)];
    if (!event.text.empty())
        text << " \"" << event.text << "\"";
    if (event.size != 0)
        text << " size " << event.size;
    if (event.offset >= 0)
        text << " offset " << event.offset;
    if (event.fill != -1)
        text << " fill " << event.fill;
    return text.str();
}

// What the recording policy saw, and the faults it is told to inject.
struct Recording {
    std::vector<Event> events;
    double clockMs = 100.0;  // advanced by 1 per transfer or seek, so an elapsed time counts calls
    bool failOpen = false;
    int failObtain = -1;      // the n-th block request (from 0) comes back empty
    int shortWriteAt = -1;    // the n-th sequential write (from 0) moves one byte less
    int shortReadAt = -1;
    bool randomFails = false;  // every positioned transfer fails
    // Block requests so far, refused ones included; obtainBlock compares it with failObtain.
    int obtained = 0;
    std::vector<std::vector<unsigned char>> blocks;  // kept to the end: a failed step releases nothing
    int writes = 0;
    int reads = 0;
};

// Global because the policy's functions are all static and have no object to keep state in. It has
// to be reset before each run, or events and counters pile up.
Recording recording;

// Needs at least one byte, since it reads bytes[0] in any case. A uniform block gives 0 to 255, so
// the result never collides with the -1 that means no fill.
int fillOf(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 1; i < size; ++i)
        if (bytes[i] != bytes[0])
            return -2;
    return bytes[0];
}

// Stands in for the real platform as the template argument of runRecordSizeStep. Each function
// records its call first and then returns success or the injected fault, so failed calls appear in
// the event list too.
struct RecordingIo {
    using File = int;

    static double readClock()
    {
        // Reading the clock does not advance it, so the difference between two readings is exactly
        // the number of seeks and transfers between them.
        recording.events.push_back({Call::Clock});
        return recording.clockMs;
    }
    static void printStatus(const char* text) { recording.events.push_back({Call::Status, text}); }
    static bool openScratchFile(const char* name, File& file)
    {
        recording.events.push_back({Call::Open, name});
        // The value is arbitrary: no function here looks at the handle it is given.
        file = 7;
        return !recording.failOpen;
    }
    // The one function that leaves no event, so the expected lists say nothing about when it is
    // called.
    static bool scratchFileInUse() { return false; }
    static long seekToStart(File)
    {
        recording.events.push_back({Call::Seek, "", 0, 0});
        recording.clockMs += 1;
        return 0;
    }
    static long writeRecord(File, const void* record, std::size_t size)
    {
        recording.events.push_back({Call::Write, "", size, -1, fillOf(record, size)});
        recording.clockMs += 1;
        // The count goes up on each write, whatever the outcome. With shortWriteAt at 3 the fourth
        // write returns size - 1; the default -1 never matches, as counting starts at 0.
        return static_cast<long>(recording.writes++ == recording.shortWriteAt ? size - 1 : size);
    }
    static long readRecord(File, void*, std::size_t size)
    {
        // No fill is recorded, because the fake leaves the caller's buffer untouched.
        recording.events.push_back({Call::Read, "", size});
        recording.clockMs += 1;
        return static_cast<long>(recording.reads++ == recording.shortReadAt ? size - 1 : size);
    }
    static long writeRecordAt(File, const void* record, std::size_t size, std::int64_t offset)
    {
        recording.events.push_back({Call::WriteAt, "", size, offset, fillOf(record, size)});
        recording.clockMs += 1;
        return recording.randomFails ? -1 : static_cast<long>(size);
    }
    static long readRecordAt(File, void*, std::size_t size, std::int64_t offset)
    {
        recording.events.push_back({Call::ReadAt, "", size, offset});
        recording.clockMs += 1;
        return recording.randomFails ? -1 : static_cast<long>(size);
    }
    static void closeScratchFile(File&) { recording.events.push_back({Call::Close}); }
    static void deleteScratchFile(const char* name) { recording.events.push_back({Call::Delete, name}); }
    static void* obtainBlock(std::size_t bytes)
    {
        recording.events.push_back({Call::Obtain, "", bytes});
        if (recording.obtained++ == recording.failObtain)
            return nullptr;
        // The address stays valid as more blocks are added: when the outer vector grows, the inner
        // vectors are moved and keep their storage.
        return recording.blocks.emplace_back(bytes).data();
    }
    // Records the size of the block released, so the order of the releases shows.
    static void releaseBlock(void* block)
    {
        // Stays 0 when the pointer matches no block handed out, which then differs from the
        // expected release.
        std::size_t size = 0;
        for (const std::vector<unsigned char>& obtained : recording.blocks)
            if (obtained.data() == block)
                size = obtained.size();
        recording.events.push_back({Call::Release, "", size});
    }
};

// The generator rule written out again here, so a fault in the shared one cannot hide itself.
struct ReferenceGenerator {
    std::uint32_t state = 1;
    int next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the rule relies on. From state 1 the new
        // state is 1103527590, and its bits 16 to 30 give 16838.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Takes the generator by reference so that draws continue across calls. For 2048 records of 512
// bytes the divisor is 15: 16838 gives record 1122 and offset 574464, while a draw of 31051 gives
// 2070 and is refused.
std::vector<std::int64_t> expectedOffsets(ReferenceGenerator& generator, int recordSize, int recordCount)
{
    std::vector<std::int64_t> offsets;
    const int divisor = 32767 / recordCount;
    while (static_cast<int>(offsets.size()) < recordCount) {
        const int candidate = generator.next() / divisor;
        // Record 0 is refused as well as numbers past the end. A refused draw still advances the
        // generator, so the loop may draw more often than there are records.
        if (candidate >= 1 && candidate < recordCount)
            offsets.push_back(static_cast<std::int64_t>(recordSize) * candidate);
    }
    return offsets;
}

// Every call of one complete step, in the order it must happen.
std::vector<Event> expectedStep(int recordSize, int recordCount, const std::vector<std::int64_t>& offsets)
{
    const std::size_t size = static_cast<std::size_t>(recordSize);
    std::vector<Event> events;
    events.push_back({Call::Open, "d:\\ORVANE.$$$"});
    // The record buffer is obtained before the first pass, the record order only after both
    // sequential passes. Hence failObtain 0 hits the buffer and 1 the order.
    events.push_back({Call::Obtain, "", size});
    events.push_back({Call::Status, "\nSequential write test...\n"});
    events.push_back({Call::Clock});
    events.push_back({Call::Seek, "", 0, 0});
    for (int i = 0; i < recordCount; ++i)
        events.push_back({Call::Write, "", size, -1, 0x5A});
    // Status lines and block requests lie outside the pairs of clock readings, so console output
    // and allocation are never timed.
    events.push_back({Call::Clock});
    events.push_back({Call::Status, "Sequential read test...\n"});
    events.push_back({Call::Clock});
    events.push_back({Call::Seek, "", 0, 0});
    for (int i = 0; i < recordCount; ++i)
        events.push_back({Call::Read, "", size});
    events.push_back({Call::Clock});
    // Four bytes per record number: 2048 records need 8192 bytes.
    events.push_back({Call::Obtain, "", static_cast<std::size_t>(recordCount) * 4});
    events.push_back({Call::Status, "Random write test...\n"});
    events.push_back({Call::Clock});
    // The fill differs from the 0x5A of the sequential pass, so a buffer that was not refilled
    // would be noticed.
    for (std::int64_t offset : offsets)
        events.push_back({Call::WriteAt, "", size, offset, 0xA5});
    events.push_back({Call::Clock});
    events.push_back({Call::Status, "Random read test...\n"});
    events.push_back({Call::Clock});
    // The random read visits the same offsets in the same order as the random write.
    for (std::int64_t offset : offsets)
        events.push_back({Call::ReadAt, "", size, offset});
    events.push_back({Call::Clock});
    // The buffer goes before the order, and the file is closed before it is deleted.
    events.push_back({Call::Release, "", size});
    events.push_back({Call::Release, "", static_cast<std::size_t>(recordCount) * 4});
    events.push_back({Call::Close});
    events.push_back({Call::Delete, "d:\\ORVANE.$$$"});
    return events;
}

::testing::AssertionResult sameEvents(const std::vector<Event>& actual, const std::vector<Event>& expected)
{
    // Reports the first difference within the common length; the lengths are compared only
    // afterwards, so a list that merely ends early is reported by its count.
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        if (!(actual[i] == expected[i]))
            return ::testing::AssertionFailure()
                   << "call " << i << " is " << describe(actual[i]) << ", expected " << describe(expected[i]);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " calls, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

class RecordSizeSteps : public ::testing::Test {
protected:
    // GoogleTest renews the fixture for each test but not the global recording.
    void SetUp() override { recording = Recording{}; }

    bool runStep(int stepIndex)
    {
        return runRecordSizeStep<RecordingIo>(stepIndex, settings, testFileName, table, generator);
    }

    RunSettings settings{'d', 1, 0};
    // Starts empty, yet the expected open names d:\ORVANE.$$$, so the step itself has to put the
    // name together from the settings.
    char testFileName[driveFileNameSize] = {};
    // The table and the generator live across runStep calls: slotIndex goes on from step to step,
    // and so does the random sequence.
    PassTable table;
    Lcg generator;
};

TEST_F(RecordSizeSteps, WholeRunMakesExactlyTheTimedTransfers)
{
    ReferenceGenerator reference;
    std::vector<Event> expected;
    for (int stepIndex = 0; stepIndex < recordSizeStepCount; ++stepIndex) {
        // Record sizes run from 512 to 16384 bytes, which for 1 MB means 2048 down to 64 records.
        const int recordSize = 512 << stepIndex;
        const int recordCount = 1048576 / recordSize;
        // Must be drawn before the reference state is set to 1994 below. The first step therefore
        // draws from state 1 and each later one from 1994.
        const std::vector<Event> step = expectedStep(recordSize, recordCount, expectedOffsets(reference, recordSize, recordCount));
        expected.insert(expected.end(), step.begin(), step.end());
        reference.state = 1994;  // the random write's reseed, after this step's order was drawn
        ASSERT_TRUE(runStep(stepIndex)) << "step " << stepIndex;
    }
    EXPECT_TRUE(sameEvents(recording.events, expected));

    // The fake clock advances once per seek or transfer: each span counted exactly its own calls.
    EXPECT_EQ(table.slotIndex, 24);
    for (int slot = 0; slot < passSlotCount; ++slot) {
        const int stepIndex = slot / 4;
        const PassKind kind = static_cast<PassKind>(slot % 4);
        const double recordCount = 1048576 >> (9 + stepIndex);
        const bool sequential = kind == SequentialWrite || kind == SequentialRead;
        // A sequential span holds one seek besides its transfers, 2049 ticks for 512-byte records;
        // a random span has no seek and takes 2048.
        EXPECT_EQ(table.slots[slot].elapsedMs, sequential ? recordCount + 1 : recordCount) << "slot " << slot;
        EXPECT_EQ(table.slots[slot].byteCount, sequential ? 4194304.0 : 1048576.0) << "slot " << slot;
    }
    // Slot 14 is step 3, pass 2: 512 << 3 is 4096, and 1048576 / 4096 is 256.
    EXPECT_EQ(table.slots[14].elapsedMs, 256.0) << "slot 14 is the random write of 4096-byte records";
}

// 10485760 bytes in records of 512 make 20480 writes.
TEST_F(RecordSizeSteps, TenMegabytesFillEveryRecordCount)
{
    settings.fileSizeMB = 10;
    ASSERT_TRUE(runStep(0));
    int writes = 0;
    for (const Event& event : recording.events)
        writes += event.call == Call::Write ? 1 : 0;
    EXPECT_EQ(writes, 20480);
    EXPECT_EQ(table.slots[0].byteCount, 41943040.0);
    EXPECT_EQ(table.slots[2].byteCount, 10485760.0);
}

struct FailureCase {
    const char* row;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*inject)(Recording&);
    Event lastCall;         // the last call the step makes
    const char* message;    // printed just before the step gives up, or null
    int completedSlots;
    bool stepCompletes;
};

// completedSlots tells how far the step got: 0 up to the sequential write, 1 when the read fails,
// 2 when the order cannot be obtained. Failed random transfers do not end the step, so all four
// slots are filled and the last call is the normal delete.
const FailureCase failureCases[] = {
    {"scratch file cannot be opened", [](Recording& r) { r.failOpen = true; },
     {Call::Status, "\nERROR OPENING TEST FILE...\n"}, "\nERROR OPENING TEST FILE...\n", 0, false},
    {"no memory for the record buffer", [](Recording& r) { r.failObtain = 0; },
     {Call::Status, "\nNOT ENOUGH MEMORY FOR TEST BUFFERS...\n"}, "\nNOT ENOUGH MEMORY FOR TEST BUFFERS...\n", 0, false},
    {"short sequential write", [](Recording& r) { r.shortWriteAt = 3; },
     {Call::Status, "\nERROR WRITING TO TEST FILE...\n"}, "\nERROR WRITING TO TEST FILE...\n", 0, false},
    {"short sequential read", [](Recording& r) { r.shortReadAt = 0; },
     {Call::Status, "\nERROR READING FROM TEST FILE...\n"}, "\nERROR READING FROM TEST FILE...\n", 1, false},
    {"no memory for the record order", [](Recording& r) { r.failObtain = 1; },
     {Call::Status, "\nNOT ENOUGH MEMORY FOR TEST BUFFERS...\n"}, "\nNOT ENOUGH MEMORY FOR TEST BUFFERS...\n", 2, false},
    {"random transfers fail", [](Recording& r) { r.randomFails = true; },
     {Call::Delete, "d:\\ORVANE.$$$"}, nullptr, 4, true},
};

TEST_F(RecordSizeSteps, FailuresEndTheStepAsTheyShould)
{
    for (const FailureCase& row : failureCases) {
        // SetUp runs once per test, not per row, so recording and table are renewed here, before
        // the fault goes in. The generator is left to run on, which is harmless because this test
        // compares no offsets.
        recording = Recording{};
        table = PassTable{};
        row.inject(recording);
        EXPECT_EQ(runStep(0), row.stepCompletes) << row.row;
        ASSERT_FALSE(recording.events.empty()) << row.row;
        EXPECT_EQ(describe(recording.events.back()), describe(row.lastCall)) << row.row;
        EXPECT_EQ(table.slotIndex, row.completedSlots) << row.row;

        int transfers = 0;
        int closes = 0;
        for (const Event& event : recording.events) {
            transfers += event.call == Call::WriteAt || event.call == Call::ReadAt ? 1 : 0;
            // Closes and deletes share one counter, as a failed step may make neither.
            closes += event.call == Call::Close || event.call == Call::Delete ? 1 : 0;
        }
        if (row.stepCompletes) {
            EXPECT_EQ(transfers, 2 * 2048) << row.row << ": the random passes go on after failed transfers";
            // The slot is credited with the full file size even though each transfer returned -1.
            EXPECT_EQ(table.slots[2].byteCount, 1048576.0) << row.row;
            EXPECT_EQ(table.slots[3].byteCount, 1048576.0) << row.row;
        } else {
            // The scratch file stays as it is, for the ending process to close.
            EXPECT_EQ(closes, 0) << row.row;
        }
    }
}

TEST_F(RecordSizeSteps, ShortWriteStopsAtThatRecord)
{
    recording.shortWriteAt = 3;
    EXPECT_FALSE(runStep(0));
    int writes = 0;
    for (const Event& event : recording.events)
        writes += event.call == Call::Write ? 1 : 0;
    // Three whole writes and the short one. A pass that ignored the result would go on to 2048.
    EXPECT_EQ(writes, 4);
}

}  // namespace
