#pragma once
// What a GUI description file would build, measured before anything is
// built: the controls it makes, each copy of a template counted as the
// controls the copy makes, and the deepest nesting its elements reach with
// every copy's own depth added where it lands.

#include <cstdint>

struct IConfigNode;

namespace kv::gui {

// The most controls one loaded file may make. A template copied into a
// template doubles what each copy makes; the budget keeps a few hundred
// bytes of file from making millions of controls.
constexpr uint64_t MAX_FILE_CONTROLS = 65536;

struct SFileMeasure {
    uint64_t controls = 0; // held at MAX_FILE_CONTROLS + 1 once past it
    int32_t deepest = 0;   // as the nesting of the file's own elements counts
};

// The document's measure. Reads the document and the templates already
// made; changes nothing. The document's own elements nest no deeper than
// one past MAX_CONTROL_DEPTH (the caller checks that first).
SFileMeasure MeasureDescription(IConfigNode* document);

} // namespace kv::gui
