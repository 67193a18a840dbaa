#pragma once
// GUI description files: the table-driven dispatch of their sections, the
// class table with its templates, and controls made by class or by cloning
// a template.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct IConfigNode;

namespace kv::gui {

class CGuiControl;

struct SGuiTemplate {
    SGuiTemplate* previous;
    SGuiTemplate* next;
    CGuiControl* control;
};

struct SGuiClassEntry {
    const char* name; // the element name
    CGuiControl* (*factory)();
    const char* scriptClass;
    uint32_t classCode;
    SGuiTemplate* templates; // newest first
    int32_t counter;         // of automatic names
    // The templates of each name, oldest first, so that a file of many
    // templates finds the newest of a name in one step. Templates go in
    // and out newest first, so the newest of a name is always the last.
    std::unordered_map<std::string, std::vector<SGuiTemplate*>> templatesByName;
};

// The class table, ended by an entry without name.
SGuiClassEntry* ClassTable();
// The entry of the element name, or of the class code; null for none.
SGuiClassEntry* ClassNamed(const char* name);
SGuiClassEntry* ClassOfCode(uint32_t classCode);
// The newest template of the class with the name; null for none.
SGuiTemplate* FindTemplate(const SGuiClassEntry* entry, const char* templateName);
// The control becomes the newest template of the class.
void AddTemplate(SGuiClassEntry* entry, CGuiControl* control);
// The templates of the class newer than kept (all of them for null)
// destroyed.
void DropTemplatesUntil(SGuiClassEntry* entry, const SGuiTemplate* kept);
// Every template destroyed and every name counter back at 0.
void ResetClassTable();

enum SectionNodeKind : int32_t {
    SECTION_INSTRUCTION = 1,
    SECTION_ELEMENT = 2,
};

// The node's name is the given one.
bool NameIs(IConfigNode* node, const char* name);

// 0 goes on with the next node; anything else ends the dispatch.
using SectionHandler = int32_t (*)(IConfigNode* node, void* data, void* user);

struct SSectionEntry {
    const char* name; // "" matches any name of the kind
    int32_t kind;
    SectionHandler handler;
    void* data;
};

// Hands the node and each following sibling to the first entry of the
// table (ended by an entry without name) that takes it; 0, or the first
// non-zero handler result.
int32_t DispatchSections(IConfigNode* node, const SSectionEntry* table, void* user);

// The controls of the node and its following siblings under the parent;
// the last one made at that level.
CGuiControl* CreateControlsFromNode(IConfigNode* node, CGuiControl* parent, bool templateMode);

// A clone of the named template of the class, else a new control of the
// class, created with the flags; null for a class outside the table.
CGuiControl* CreateControlOfClass(uint32_t flags, uint32_t classCode, CGuiControl* parent, const char* templateName,
                                  const char* name);

// IGui::LoadFile's work: 0 whether or not the file could be read.
int32_t LoadDescriptionFile(const char* fileName);

} // namespace kv::gui
