#pragma once
// The input record file the input system saves and loads, and the replay
// tool writes: a length-counted tag, then one record per event, newest
// first, each its frame, its packed word and its value as 32-bit integers
// in the stream's (little-endian) order. Device index, hat value, spare and
// callback are not stored.

#include <cstdint>

#include "kv/IStream.h"
#include "kv/InputEvent.h"

namespace kv::input {

// The tag's text; readers skip it by its length without comparing it.
constexpr char RECORD_FILE_TAG[] = "Event record file";

// The last frame a record's event may be stamped with. The recorder stamps
// each event with the input system's frame counter, which starts at 0 and
// grows by one a pass of the main loop; in a window the loop is not held to
// the display's refresh and runs at hundreds of passes a second or more, so
// this allows a day of recording at 1000 frames a second (over 16 days at
// 60). Since a record's frames never go backwards, no wait between two of
// its events, nor before its first, is longer, and a replay reaches its end
// by this frame at the latest.
constexpr uint32_t MAX_RECORD_FRAME = 24u * 60 * 60 * 1000;

// The tag that opens the file. Write results are not used.
void WriteRecordTag(IStream* stream);

// One record: the frame, type | modifiers << 8 | character << 16, and the
// value. Write results are not used.
void WriteRecord(IStream* stream, uint32_t frame, const SInputEvent& event);

// The event a record's packed word and value stand for; every field the file
// does not hold is 0.
SInputEvent RecordedEvent(uint32_t packed, int32_t value);

} // namespace kv::input
