#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "core/testing/mutation_sweep.h"
#include "kv/Types.h"
#include "plugins/input/record_file.h"
#include "plugins/input/tests/input_fixture.h"

using namespace kv::input::test;
using kv::input::MAX_RECORD_FRAME;
using kv::dinput::fake::FakeDevice;

namespace {

constexpr uint8_t SCAN_A = 0x1E;

uint32_t Packed(uint32_t type, uint32_t modifiers, uint32_t character)
{
    return character << 16 | modifiers << 8 | type;
}

// A pressed in frame 5, released in frame 6, as a run from its start records it.
const std::vector<uint8_t> PRESS_AND_RELEASE = {
    17, 0, 0, 0, 'E', 'v', 'e', 'n', 't', ' ', 'r', 'e', 'c', 'o', 'r', 'd', ' ', 'f', 'i', 'l', 'e',
    6, 0, 0, 0, EVENT_RELEASED, 0, 'a', 0, KEY_A, 0, 0, 0, // newest first
    5, 0, 0, 0, EVENT_PRESSED, 0, 'a', 0, KEY_A, 0, 0, 0,
};

class RecordingTest : public InputFixture {
protected:
    void Start()
    {
        keyboard = fake.AddKeyboard();
        StartWithHandler();
    }
    // Runs frames until the frame counter reaches last; the frames that saw events.
    std::vector<uint32_t> RunTo(uint32_t last)
    {
        std::vector<uint32_t> frames;
        while (frame < last) {
            const size_t before = handler.events.size();
            input->Update();
            ++frame;
            for (size_t i = before; i < handler.events.size(); ++i)
                frames.push_back(frame);
        }
        return frames;
    }

    FakeDevice* keyboard = nullptr;
    uint32_t frame = 0;
};

} // namespace

TEST_F(RecordingTest, RecordedRunIsSavedByteForByteNewestFirst)
{
    Start();
    input->StartRecording();
    RunTo(4);
    keyboard->SetKey(SCAN_A, true);
    RunTo(5);
    keyboard->SetKey(SCAN_A, false);
    RunTo(8);
    IStream* file = Stream();
    EXPECT_EQ(input->SaveRecording(file), 0);
    EXPECT_EQ(Content(file), PRESS_AND_RELEASE);
    // The list went out with the save.
    IStream* again = Stream();
    input->SaveRecording(again);
    EXPECT_EQ(Content(again).size(), 21u);
}

TEST_F(RecordingTest, SavedStreamLoadsBackAndReplaysOnceItsFramesHaveCome)
{
    Start();
    input->StartRecording();
    keyboard->SetKey(SCAN_A, true);
    RunTo(2);
    keyboard->SetKey(SCAN_A, false);
    RunTo(3);
    IStream* file = Stream();
    input->SaveRecording(file);
    ASSERT_EQ(file->Seek(0, STREAM_SEEK_BEGIN), 0);
    handler.events.clear();
    EXPECT_EQ(input->LoadRecording(file), 0);
    EXPECT_EQ(RunTo(4), (std::vector<uint32_t>{4, 4, 4}));
    ASSERT_EQ(handler.events.size(), 3u);
    EXPECT_EQ(+handler.events[2].type, EVENT_RELEASED);
}

TEST_F(RecordingTest, PlaybackReplaysInTheRecordedFramesInsteadOfPolling)
{
    Start();
    IStream* file = Stream(PRESS_AND_RELEASE);
    EXPECT_EQ(input->LoadRecording(file), 0);
    keyboard->SetKey(0x30, true); // B is held, but the devices are not polled
    EXPECT_EQ(RunTo(4), std::vector<uint32_t>{});
    EXPECT_EQ(keyboard->reads, 0);
    EXPECT_EQ(RunTo(5), std::vector<uint32_t>{5});
    EXPECT_FALSE(Logged("Input: Playback end"));
    EXPECT_EQ(RunTo(6), std::vector<uint32_t>{6});
    EXPECT_EQ(CountLogged("Input: Playback end"), 1);
    EXPECT_EQ(keyboard->reads, 0);
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(+handler.events[0].type, EVENT_PRESSED);
    EXPECT_EQ(+handler.events[0].value, KEY_A);
    EXPECT_EQ(+handler.events[0].character, u'a');
    EXPECT_EQ(+handler.events[1].type, EVENT_RELEASED);
    // From the next frame on the devices are polled again.
    EXPECT_EQ(RunTo(7), std::vector<uint32_t>{7});
    EXPECT_EQ(+handler.events.back().value, KEY_B);
}

TEST_F(RecordingTest, RecordingLoadedLateReplaysEveryEventWhoseFrameHasCome)
{
    Start();
    RunTo(10);
    IStream* file = Stream(PRESS_AND_RELEASE);
    input->LoadRecording(file);
    EXPECT_EQ(RunTo(11), (std::vector<uint32_t>{11, 11}));
    EXPECT_TRUE(Logged("Input: Playback end"));
    keyboard->SetKey(SCAN_A, true);
    EXPECT_EQ(RunTo(12), std::vector<uint32_t>{12});
}

TEST_F(RecordingTest, PackedWordSplitsIntoTypeModifiersAndCharacter)
{
    Start();
    IStream* file = Stream(RecordFile({{1, Packed(EVENT_PRESSED, MOD_LSHIFT, 65), uint32_t(KEY_A)}}));
    input->LoadRecording(file);
    RunTo(1);
    ASSERT_EQ(handler.events.size(), 1u);
    const SInputEvent& event = handler.events[0];
    EXPECT_EQ(+event.type, EVENT_PRESSED);
    EXPECT_EQ(+event.modifiers, MOD_LSHIFT);
    EXPECT_EQ(+event.character, 65);
    EXPECT_EQ(+event.value, KEY_A);
    EXPECT_EQ(+event.deviceIndex, 0u);
    EXPECT_EQ(+event.hatValue, 0.0f);
    EXPECT_EQ(+event.spare, 0u);
    EXPECT_EQ(+event.callback, nullptr);
}

TEST_F(RecordingTest, SaveAfterPlaybackWritesOnlyTheRecordedEvents)
{
    Start();
    input->StartRecording();
    keyboard->SetKey(SCAN_A, true);
    RunTo(1);
    keyboard->SetKey(SCAN_A, false);
    EXPECT_EQ(input->SaveRecording(nullptr), 0); // stops, keeps the event
    RunTo(2);                                    // the release is not recorded

    IStream* playback = Stream(RecordFile({{4, EVENT_PRESSED, uint32_t(KEY_Q)}, {3, EVENT_PRESSED, uint32_t(KEY_W)}}));
    input->LoadRecording(playback);
    EXPECT_EQ(RunTo(4), (std::vector<uint32_t>{3, 4}));

    IStream* saved = Stream();
    input->SaveRecording(saved);
    EXPECT_EQ(Content(saved), RecordFile({{1, Packed(EVENT_PRESSED, 0, 'a'), uint32_t(KEY_A)}}));
}

TEST_F(RecordingTest, NewLoadReplacesThePreviousPlayback)
{
    Start();
    IStream* first = Stream(RecordFile({{2, EVENT_PRESSED, uint32_t(KEY_Q)}}));
    IStream* second = Stream(RecordFile({{3, EVENT_PRESSED, uint32_t(KEY_W)}}));
    input->LoadRecording(first);
    input->LoadRecording(second);
    EXPECT_EQ(RunTo(3), std::vector<uint32_t>{3});
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(+handler.events[0].value, KEY_W);
}

TEST_F(RecordingTest, HostileRecordFilesAreRefusedOrCutAtTheLastWholeRecord)
{
    Start();
    auto withTagLength = [](uint32_t length) {
        std::vector<uint8_t> bytes = RecordFile({{1, EVENT_PRESSED, uint32_t(KEY_Q)}});
        bytes[0] = uint8_t(length);
        bytes[1] = uint8_t(length >> 8);
        bytes[2] = uint8_t(length >> 16);
        bytes[3] = uint8_t(length >> 24);
        return bytes;
    };
    std::vector<uint8_t> truncated = RecordFile({{1, EVENT_PRESSED, uint32_t(KEY_Q)}, {1, EVENT_PRESSED, uint32_t(KEY_W)}});
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> halfRecord = RecordFile({{1, EVENT_PRESSED, uint32_t(KEY_Q)}});
    halfRecord.resize(halfRecord.size() - 6);
    constexpr uint32_t NEVER = 0xFFFFFFFF;
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
        size_t replayed;
    };
    const SCase cases[] = {
        {"empty", {}, RESULT_INVALID_PARAMETER, 0},
        {"two bytes", {17, 0}, RESULT_INVALID_PARAMETER, 0},
        {"tag length beyond the file", withTagLength(0x7FFFFFF0), RESULT_INVALID_PARAMETER, 0},
        {"tag length one past the file", withTagLength(17 + 12 + 1), RESULT_INVALID_PARAMETER, 0},
        {"negative tag length", withTagLength(0xFFFFFFFF), RESULT_INVALID_PARAMETER, 0},
        // Without a whole record, or with an oldest event the frame counter
        // never reaches, nothing would ever be replayed.
        {"tag only", RecordFile({}), RESULT_INVALID_PARAMETER, 0},
        {"half a record", halfRecord, RESULT_INVALID_PARAMETER, 0},
        {"tag covering the records", withTagLength(17 + 12), RESULT_INVALID_PARAMETER, 0},
        {"frame 0xFFFFFFFF only", RecordFile({{NEVER, EVENT_PRESSED, uint32_t(KEY_Q)}}), RESULT_INVALID_PARAMETER, 0},
        {"oldest event at frame 0xFFFFFFFF",
         RecordFile({{1, EVENT_PRESSED, uint32_t(KEY_W)}, {NEVER, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        // Frames that go backwards, or an event no recording reaches, would
        // hold the playback at that event while no device is read.
        {"frames going backwards",
         RecordFile({{2, EVENT_PRESSED, uint32_t(KEY_W)}, {3, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"newer event at frame 0xFFFFFFFF",
         RecordFile({{NEVER, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"newer event at frame 0xFFFFFFFE",
         RecordFile({{0xFFFFFFFE, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"newer event at frame 0x80000000",
         RecordFile({{0x80000000, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"newer event at frame 0x7FFFFFFF",
         RecordFile({{0x7FFFFFFF, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"oldest event at frame 0x7FFFFFFF", RecordFile({{0x7FFFFFFF, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         RESULT_INVALID_PARAMETER, 0},
        {"events of one frame", RecordFile({{1, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}}),
         0, 2},
        {"incomplete last record", truncated, 0, 1},
    };
    for (const SCase& c : cases) {
        handler.events.clear();
        IStream* file = Stream(c.bytes);
        EXPECT_EQ(input->LoadRecording(file), c.result) << c.what;
        RunTo(frame + 3);
        EXPECT_EQ(handler.events.size(), c.replayed) << c.what;
        // Without playback the keyboard is read.
        keyboard->reads = 0;
        RunTo(frame + 1);
        EXPECT_EQ(keyboard->reads, 1) << c.what;
    }
    EXPECT_EQ(input->LoadRecording(nullptr), RESULT_INVALID_PARAMETER);
}

TEST_F(RecordingTest, EventsUpToTheLastFrameARecordingReachesLoad)
{
    Start();
    const auto reaching = [](uint32_t last) {
        return RecordFile({{last, EVENT_PRESSED, uint32_t(KEY_W)}, {1, EVENT_PRESSED, uint32_t(KEY_Q)}});
    };
    EXPECT_EQ(input->LoadRecording(Stream(reaching(MAX_RECORD_FRAME + 1))), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(input->LoadRecording(Stream(reaching(MAX_RECORD_FRAME))), 0);
    EXPECT_EQ(RunTo(3), std::vector<uint32_t>{1});
    EXPECT_EQ(keyboard->reads, 0);
}

TEST_F(RecordingTest, RefusedRecordFileLeavesThePlaybackThatWasOn)
{
    Start();
    IStream* playing = Stream(RecordFile({{3, EVENT_PRESSED, uint32_t(KEY_W)}}));
    ASSERT_EQ(input->LoadRecording(playing), 0);
    IStream* tagOnly = Stream(RecordFile({}));
    EXPECT_EQ(input->LoadRecording(tagOnly), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(RunTo(3), std::vector<uint32_t>{3});
    EXPECT_EQ(keyboard->reads, 0);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(+handler.events[0].value, KEY_W);
}

TEST_F(RecordingTest, DamagedRecordFilesAreRefusedOrReplayWithoutLeaving)
{
    Start();
    const std::vector<uint8_t> valid = RecordFile({{5, EVENT_PRESSED, uint32_t(KEY_Q)},
                                                   {2, Packed(EVENT_RELEASED, MOD_LSHIFT, 65), uint32_t(KEY_A)},
                                                   {1, EVENT_PRESSED, uint32_t(KEY_W)}});
    // One event replayed in the next frame, after which the devices are polled.
    const std::vector<uint8_t> oneEvent = RecordFile({{0, EVENT_PRESSED, uint32_t(KEY_Q)}});
    const auto load = [&](const std::vector<uint8_t>& bytes) {
        IStream* file = kv::core::StaticMemory().CreateMemoryStream(0, 256, "record");
        if (!bytes.empty())
            file->Write(bytes.data(), int32_t(bytes.size()));
        file->Seek(0, STREAM_SEEK_BEGIN);
        const int32_t result = input->LoadRecording(file);
        file->Release();
        return result;
    };
    const kv::test::SSweepReport report =
        kv::test::RunMutationSweep(valid, {}, [&](const std::vector<uint8_t>& bytes) {
            const bool loaded = load(bytes) == 0;
            RunTo(frame + 8);
            // A short recording takes the place of what the input left, so
            // that every input starts from the same playback.
            EXPECT_EQ(load(oneEvent), 0);
            RunTo(frame + 1);
            handler.events.clear();
            return loaded;
        });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}
